// The port search's view of a POSIX machine: its consoles and its /dev.

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "serial/port_candidates.h"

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
