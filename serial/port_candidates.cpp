#include "serial/port_candidates.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "serial/serialport.h"

namespace {

// The number after `prefix` in `entry`, or -1 when `entry` is not `prefix`
// followed by digits only.
long DeviceNumber(const std::string& entry, const std::string& prefix) {
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string rest = entry.substr(prefix.size());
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
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<std::string> paths;
  for (long n : numbers) paths.push_back("/dev/" + prefix + std::to_string(n));
  return paths;
}

}  // namespace

std::vector<std::string> BuildPortCandidates(const std::string& activeConsoles,
                                             const std::vector<std::string>& devEntries,
                                             const std::string& portOption) {
  std::vector<std::string> consolePaths;
  std::istringstream consoles(activeConsoles);
  for (std::string name; consoles >> name;) consolePaths.push_back("/dev/" + name);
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
    const bool known = std::any_of(all.begin(), all.end(), [&](const std::string& name) {
      return wxSerialPort::DevicePath(name.c_str()) == optionPath;
    });
    if (!known) candidates.push_back(portOption);
  }
  return candidates;
}

std::vector<std::string> DefaultPortCandidates(const std::string& portOption) {
  // A system without these files simply has fewer candidates.
  std::string consoles;
  std::ifstream active("/sys/class/tty/console/active");
  if (active) consoles.assign(std::istreambuf_iterator<char>(active), {});

  std::vector<std::string> entries;
  if (DIR* dev = opendir("/dev")) {
    while (const dirent* entry = readdir(dev)) {
      if (std::strncmp(entry->d_name, "tty", 3) == 0) entries.emplace_back(entry->d_name);
    }
    closedir(dev);
  }
  return BuildPortCandidates(consoles, entries, portOption);
}
