// The port search's view of a POSIX machine: its consoles and its /dev.

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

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

bool SamePortName(const std::string& a, const std::string& b) { return a == b; }

namespace {

std::string ReadAttribute(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  if (!in || !std::getline(in, text)) return std::string();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t'))
    text.pop_back();
  return text;
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Maker, product and serial number of the USB device above the terminal
// `name` in sysfs; empty when it is no USB device.
std::string UsbDescription(const std::string& root, const std::string& name) {
  if (name.empty()) return std::string();
  std::string dir = Resolved(root + "/sys/class/tty/" + name + "/device");
  const std::string top = Resolved(root + "/sys");
  if (dir.empty() || top.empty()) return std::string();
  // The interface sits below the USB device, which has the ids.
  for (int depth = 0; depth < 8 && dir.size() > top.size(); ++depth) {
    if (access((dir + "/idVendor").c_str(), R_OK) == 0) {
      const std::string maker = ReadAttribute(dir + "/manufacturer");
      const std::string product = ReadAttribute(dir + "/product");
      const std::string serial = ReadAttribute(dir + "/serial");
      std::string text;
      if (!maker.empty() && product.compare(0, maker.size(), maker) != 0) text = maker;
      if (!product.empty()) text += (text.empty() ? "" : " ") + product;
      if (text.empty())
        text = "USB " + ReadAttribute(dir + "/idVendor") + ":" + ReadAttribute(dir + "/idProduct");
      if (!serial.empty()) text += " (" + serial + ")";
      return text;
    }
    dir = dir.substr(0, dir.find_last_of('/'));
  }
  return std::string();
}

}  // namespace

std::string DescribePort(const std::string& devicePath, const std::string& root) {
  const std::string device = Resolved(devicePath);
  // The kernel's name: the device's own (ttyUSB0), or, for a link, where
  // it leads.
  std::string usb = UsbDescription(root, BaseName(devicePath));
  if (usb.empty() && !device.empty()) usb = UsbDescription(root, BaseName(device));

  std::vector<std::string> byId;
  const std::string byIdDir = root + "/dev/serial/by-id";
  if (DIR* dir = opendir(byIdDir.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      if (!device.empty() && Resolved(byIdDir + "/" + entry->d_name) == device &&
          BaseName(devicePath) != entry->d_name)
        byId.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(byId.begin(), byId.end());

  std::string text = usb;
  for (const std::string& name : byId) text += (text.empty() ? "" : ", ") + name;
  return text;
}
