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
  const std::string optionKey = portOption.empty() ? std::string() : WindowsPortKey(portOption);
  const auto add = [&](const std::string& name) {
    const std::string key = WindowsPortKey(name);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    keys.push_back(key);
    // What the user typed is what the list and the status line show.
    candidates.push_back(key == optionKey ? portOption : name);
  };

  for (int i = 1; i <= 9; ++i) add("COM" + std::to_string(i));
  std::vector<std::string> listed;
  for (const std::string& name : listedPorts)
    if (!name.empty()) listed.push_back(name);
  std::stable_sort(listed.begin(), listed.end(), [](const std::string& a, const std::string& b) {
    return NaturalKey(a) < NaturalKey(b);
  });
  for (const std::string& name : listed) add(name);
  if (!portOption.empty()) add(portOption);
  return candidates;
}

bool SameWindowsPort(const std::string& a, const std::string& b) {
  return WindowsPortKey(a) == WindowsPortKey(b);
}

namespace {

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// `name` without a trailing "(COMn)": the list puts the port's name first.
std::string WithoutComName(const std::string& name) {
  const std::string text = Trimmed(name);
  if (text.empty() || text.back() != ')') return text;
  const size_t open = text.rfind('(');
  if (open == std::string::npos) return text;
  const std::string inside = text.substr(open + 1, text.size() - open - 2);
  if (wxSerialPort::ComPortNumber(inside.c_str(), false) == 0) return text;
  return Trimmed(text.substr(0, open));
}

bool ContainsIgnoringCase(const std::string& text, const std::string& part) {
  return UpperCase(text).find(UpperCase(part)) != std::string::npos;
}

// The value after `tag` ("VID_") in one of `fields` (in capitals), in lower
// case as sysfs gives USB ids; empty when none has it.
std::string IdField(const std::vector<std::string>& fields, const std::string& tag) {
  for (const std::string& field : fields)
    if (field.size() > tag.size() && field.compare(0, tag.size(), tag) == 0) {
      std::string value = field.substr(tag.size());
      for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return value;
    }
  return std::string();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// What an instance id tells of the device: its USB ids and its serial number.
struct InstanceIds {
  std::string vendor;
  std::string product;
  std::string serial;
};

InstanceIds ReadInstanceId(const std::string& instanceId) {
  InstanceIds ids;
  const std::vector<std::string> parts = Split(instanceId, '\\');
  if (parts.size() != 3) return ids;
  const std::string bus = UpperCase(parts[0]);
  if (bus == "USB") {
    const std::vector<std::string> fields = Split(UpperCase(parts[1]), '&');
    ids.vendor = IdField(fields, "VID_");
    ids.product = IdField(fields, "PID_");
    // Windows numbers the instance itself ('&') where the device reports no
    // serial number, and for each interface of a composite device (MI_nn).
    if (parts[2].find('&') == std::string::npos && !ids.vendor.empty())
      ids.serial = Trimmed(parts[2]);
  } else if (bus == "FTDIBUS") {
    // "VID_0403+PID_6001+A50285BIA": the FTDI driver appends the channel
    // letter of the chip to the serial number.
    const std::vector<std::string> fields = Split(parts[1], '+');
    std::vector<std::string> upper;
    for (const std::string& field : fields) upper.push_back(UpperCase(field));
    ids.vendor = IdField(upper, "VID_");
    ids.product = IdField(upper, "PID_");
    if (fields.size() >= 3 && fields[2].size() > 1)
      ids.serial = Trimmed(fields[2].substr(0, fields[2].size() - 1));
  }
  return ids;
}

}  // namespace

std::string DescribeWindowsPort(const WindowsPortDevice& device) {
  std::string name = WithoutComName(device.friendlyName);
  if (name.empty()) name = WithoutComName(device.deviceDescription);
  std::string maker = Trimmed(device.maker);
  if (!maker.empty() && maker.front() == '(') maker.clear();  // "(Standard port types)"
  std::string product = Trimmed(device.busDescription);
  if (!product.empty() && UpperCase(product) == UpperCase(name)) product.clear();
  const InstanceIds ids = ReadInstanceId(Trimmed(device.instanceId));

  // Maker and product as the Linux list joins them.
  if (!name.empty() && !maker.empty() && ContainsIgnoringCase(name, maker)) maker.clear();
  std::string adapter = product;
  if (!maker.empty() && UpperCase(product).compare(0, maker.size(), UpperCase(maker)) != 0)
    adapter = product.empty() ? maker : maker + " " + product;

  // A maker alone is the driver's, not the device's.
  if (product.empty() && ids.serial.empty()) adapter.clear();

  std::vector<std::string> details;
  if (name.empty()) {
    name = adapter;
    if (name.empty() && !ids.vendor.empty() && !ids.product.empty())
      name = "USB " + ids.vendor + ":" + ids.product;
  } else if (!adapter.empty()) {
    details.push_back(adapter);
  }
  if (!ids.serial.empty()) details.push_back(ids.serial);
  if (name.empty()) {
    if (details.empty()) return std::string();
    name = details.front();
    details.erase(details.begin());
  }
  std::string text = name;
  for (size_t i = 0; i < details.size(); ++i) text += (i == 0 ? " (" : ", ") + details[i];
  if (!details.empty()) text += ")";
  return text;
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
