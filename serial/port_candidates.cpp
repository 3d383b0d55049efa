/*
 * Turns lists of device names into the ordered list a port search tries. Both builders put com1 to
 * com9 first, then the system's devices in number order, then the optional port if it is new. They
 * differ in what makes two names the same port: the POSIX builder compares the paths
 * wxSerialPort::DevicePath gives and also drops consoles, while the Windows builder compares keys
 * that ignore letter case and the spelling of COM names. The description root is separate from
 * both, one string shared by the whole process through its setter and getter.
 */
#include "serial/port_candidates.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <tuple>

#include "serial/serialport.h"

namespace {

// The number after `prefix` in `entry`, or -1 when `entry` is not `prefix`
// followed by digits only.
long DeviceNumber(const std::string& entry, const std::string& prefix) {
  // The name must be longer than the prefix: "ttyUSB" alone has no number, and std::stol would
  // throw on the empty rest.
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string rest = entry.substr(prefix.size());
  // At most five digits, so std::stol cannot overflow; "ttyUSB123456" is passed over.
  if (rest.size() > 5) return -1;
  if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return std::stol(rest);
}

std::vector<std::string> NumberedDevices(const std::vector<std::string>& devEntries,
                                         const std::string& prefix) {
  std::vector<long> numbers;
  for (const std::string& entry : devEntries) {
    const long n = DeviceNumber(entry, prefix);
    if (n >= 0) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  // The paths are rebuilt from the numbers, so "ttyUSB1" and "ttyUSB01" would both become
  // /dev/ttyUSB1; it is listed once.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<std::string> paths;
  for (long n : numbers) paths.push_back("/dev/" + prefix + std::to_string(n));
  return paths;
}

std::string UpperCase(std::string text) {
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// What identifies a Windows port: "COMn" for every spelling of a COM port,
// else the name in capitals (Windows names ignore letter case).
std::string WindowsPortKey(const std::string& name) {
  // Any spelling that yields the number 3 gets the key "COM3"; a result of 0 or less leaves the
  // name itself as the key.
  const int number = wxSerialPort::ComPortNumber(name.c_str(), true);
  return number > 0 ? "COM" + std::to_string(number) : UpperCase(name);
}

// Natural order: the text before the trailing digits, then the digits as a
// number, then the whole name, letter case ignored.
std::tuple<std::string, unsigned long long, std::string> NaturalKey(const std::string& name) {
  const std::string upper = UpperCase(name);
  size_t digits = upper.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1]))) --digits;
  unsigned long long number = 0;
  // Eighteen digits always fit the 64-bit number. For a longer run only the first eighteen count,
  // and the whole name in the key settles ties.
  for (size_t i = digits; i < upper.size() && i < digits + 18; ++i)
    number = number * 10 + static_cast<unsigned long long>(upper[i] - '0');
  // "com2" gives ("COM", 2, "COM2") and "COM10" gives ("COM", 10, "COM10"), so the tuple
  // comparison puts COM2 first, where plain text order would not.
  return std::make_tuple(upper.substr(0, digits), number, upper);
}

}  // namespace

std::vector<std::string> BuildPortCandidates(const std::string& activeConsoles,
                                             const std::vector<std::string>& devEntries,
                                             const std::string& portOption) {
  std::vector<std::string> consolePaths;
  std::istringstream consoles(activeConsoles);
  for (std::string name; consoles >> name;) consolePaths.push_back("/dev/" + name);
  // Names are turned into paths before the comparison: with "tty0 ttyS0" active, "com1" stands for
  // /dev/ttyS0 and is left out.
  const auto isConsole = [&](const std::string& name) {
    const std::string path = wxSerialPort::DevicePath(name.c_str());
    return std::find(consolePaths.begin(), consolePaths.end(), path) != consolePaths.end();
  };

  std::vector<std::string> all;
  for (int i = 1; i <= 9; ++i) all.push_back("com" + std::to_string(i));
  for (const std::string& path : NumberedDevices(devEntries, "ttyUSB")) all.push_back(path);
  for (const std::string& path : NumberedDevices(devEntries, "ttyACM")) all.push_back(path);

  std::vector<std::string> candidates;
  for (const std::string& name : all)
    if (!isConsole(name)) candidates.push_back(name);

  if (!portOption.empty() && !isConsole(portOption)) {
    const std::string optionPath = wxSerialPort::DevicePath(portOption.c_str());
    // The search covers paths, not spellings, so an option that gives the path of com2 is not
    // added a second time.
    const bool known = std::any_of(all.begin(), all.end(), [&](const std::string& name) {
      return wxSerialPort::DevicePath(name.c_str()) == optionPath;
    });
    if (!known) candidates.push_back(portOption);
  }
  return candidates;
}

std::vector<std::string> BuildWindowsPortCandidates(const std::vector<std::string>& listedPorts,
                                                    const std::string& portOption) {
  std::vector<std::string> candidates;
  std::vector<std::string> keys;
  // The first spelling of a port wins: after "com3" a listed "COM3" has the same key and is
  // dropped. The order of the calls below is therefore the search order as well as the order of
  // preference.
  const auto add = [&](const std::string& name) {
    const std::string key = WindowsPortKey(name);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    keys.push_back(key);
    candidates.push_back(name);
  };

  for (int i = 1; i <= 9; ++i) add("com" + std::to_string(i));
  std::vector<std::string> listed;
  for (const std::string& name : listedPorts)
    if (!name.empty()) listed.push_back(name);
  // Names that differ only in letter case have equal keys; the stable sort keeps them as listed,
  // and add then takes the first.
  std::stable_sort(listed.begin(), listed.end(), [](const std::string& a, const std::string& b) {
    return NaturalKey(a) < NaturalKey(b);
  });
  for (const std::string& name : listed) add(name);
  if (!portOption.empty()) add(portOption);
  return candidates;
}

namespace {
std::string& DescriptionRoot() {
  // Created empty on first use, so the root can be set or read even while other static objects are
  // being initialised.
  static std::string root;
  return root;
}
}  // namespace

void SetPortDescriptionRoot(const std::string& root) { DescriptionRoot() = root; }

// The reference is to the shared string itself, so a later SetPortDescriptionRoot shows through
// it; copy the value to keep it.
const std::string& PortDescriptionRoot() { return DescriptionRoot(); }
