#pragma once

// A machine's serial adapters as sysfs and udev show them, in a directory of
// the test's own: sys/devices/... with the USB devices' attributes,
// sys/class/tty/<name>/device leading there, dev/<name>, and
// dev/serial/by-id/ links. Nothing here touches a real device.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace fakesysfs {

inline void MakeDirs(const std::string& path) {
  for (size_t at = 1; at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0755);
  }
  mkdir(path.c_str(), 0755);
}

inline void Put(const std::string& path, const std::string& text) {
  std::ofstream(path) << text << "\n";
}

// Builds the tree below `root`:
//   ttyUSB0  an FTDI FT232R adapter, serial A50285BI, with its by-id link;
//            dev/ttyUSB0 links to `usbTarget` (a pseudo-terminal, say), or is
//            a plain file when that is empty
//   ttyACM0  a USB device that names neither maker nor product, serial 7563
//   ttyS0    a built-in port: in dev/ only
inline void Build(const std::string& root, const std::string& usbTarget = "") {
  const std::string usb = root + "/sys/devices/pci0000:00/0000:00:14.0/usb1";
  MakeDirs(usb + "/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0");
  Put(usb + "/1-1/idVendor", "0403");
  Put(usb + "/1-1/idProduct", "6001");
  Put(usb + "/1-1/manufacturer", "FTDI");
  Put(usb + "/1-1/product", "FT232R USB UART");
  Put(usb + "/1-1/serial", "A50285BI");
  MakeDirs(usb + "/1-2/1-2:1.0/tty/ttyACM0");
  Put(usb + "/1-2/idVendor", "2341");
  Put(usb + "/1-2/idProduct", "0043");
  Put(usb + "/1-2/serial", "7563");

  MakeDirs(root + "/sys/class/tty/ttyUSB0");
  symlink((usb + "/1-1/1-1:1.0/ttyUSB0").c_str(), (root + "/sys/class/tty/ttyUSB0/device").c_str());
  MakeDirs(root + "/sys/class/tty/ttyACM0");
  symlink((usb + "/1-2/1-2:1.0").c_str(), (root + "/sys/class/tty/ttyACM0/device").c_str());

  MakeDirs(root + "/dev/serial/by-id");
  if (usbTarget.empty())
    Put(root + "/dev/ttyUSB0", "");
  else
    symlink(usbTarget.c_str(), (root + "/dev/ttyUSB0").c_str());
  Put(root + "/dev/ttyACM0", "");
  Put(root + "/dev/ttyS0", "");
  symlink("../../ttyUSB0",
          (root + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").c_str());
}

}  // namespace fakesysfs
