// The candidate list a port search tries, built from given console and device
// names, and from this machine's (names only: nothing is opened).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "serial/port_candidates.h"
#include "tests/common/test_files.h"
#include "tests/serial/fake_sysfs.h"
#include "serial/serialport.h"

namespace {

// The default candidate list, built from given inputs only.
TEST(PortCandidates, BuiltFromConsolesDevicesAndTheCommandLine) {
  // Serial lines count from 1 here and from 0 in the kernel's names, so com1 is ttyS0 and com5 is
  // ttyS4. The expected lists below are these nine, less a console's port, with further ports
  // appended.
  const std::vector<std::string> coms = {"com1", "com2", "com3", "com4", "com5",
                                      "com6", "com7", "com8", "com9"};
  // Works on a copy, so coms stays whole for the next row. A name that is not in the list changes
  // nothing: a misspelt one would leave the row expecting all nine ports.
  auto without = [&](std::vector<std::string> v, const std::string& name) {
    // std::remove only moves the kept names forward and returns their new end; the erase is what
    // shortens the list.
    v.erase(std::remove(v.begin(), v.end(), name), v.end());
    return v;
  };
  // Appends in the order given. The rows compare whole lists, so that order is part of what is
  // tested: USB ports, then ACM ports, then the one from the command line.
  auto plus = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
  };
  struct Case {
    const char* what;
    // The text of the console list, names separated by blanks, with or without a line end. A name
    // such as tty0 that matches no candidate removes nothing.
    std::string consoles;
    // Bare entry names; the expected paths carry /dev/ in front. An entry counts only when digits
    // alone follow ttyUSB or ttyACM, so ttyUSBx, ttyUSB and ttyACM2a drop out, and ttyS1 adds
    // nothing because com2 already stands for it.
    std::vector<std::string> dev;
    // A com name or a device path; empty when no port was given. Both forms have to lead to the
    // same line: com3 and /dev/ttyS2 are each the third entry already, and COM1 is the console
    // ttyS0.
    std::string option;
    std::vector<std::string> expected;
  } cases[] = {
      {"no console", "", {}, "", coms},
      {"the console's port is left out", "ttyS0\n", {}, "", without(coms, "com1")},
      {"several consoles", "tty0 ttyS0 ttyS4\n", {}, "",
       without(without(coms, "com1"), "com5")},
      {"USB before ACM, each in natural order; other entries ignored", "ttyS0",
       {"ttyUSB10", "ttyACM1", "ttyUSB2", "null", "ttyACM0", "ttyUSB0", "ttyS1", "ttyUSBx",
        "ttyUSB", "ttyACM2a"},
       "",
       plus(without(coms, "com1"),
            {"/dev/ttyUSB0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyACM1"})},
      {"a USB console is left out", "ttyUSB0", {"ttyUSB0", "ttyUSB1"}, "",
       plus(coms, {"/dev/ttyUSB1"})},
      {"a port of its own from the command line comes last", "ttyS0", {"ttyUSB0"}, "/dev/pts/7",
       plus(without(coms, "com1"), {"/dev/ttyUSB0", "/dev/pts/7"})},
      {"a command-line port already listed is not repeated", "", {"ttyUSB0"}, "com3",
       plus(coms, {"/dev/ttyUSB0"})},
      {"nor under its device name", "", {"ttyUSB0"}, "/dev/ttyS2",
       plus(coms, {"/dev/ttyUSB0"})},
      {"nor a USB device named on the command line", "", {"ttyUSB0"}, "/dev/ttyUSB0",
       plus(coms, {"/dev/ttyUSB0"})},
      {"a command-line port that is the console is left out", "ttyS0", {}, "/dev/ttyS0",
       without(coms, "com1")},
      {"in any letter case", "ttyS0", {}, "COM1", without(coms, "com1")},
  };
  for (const Case& c : cases) {
    // All rows share one EXPECT line, so this text is what tells which row failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildPortCandidates(c.consoles, c.dev, c.option), c.expected);
  }
}

// The Windows list, built from given registry names; portable, so it runs
// here too.
TEST(PortCandidates, WindowsListFromTheRegistryAndTheCommandLine) {
  // Expected even when the registry lists none of them. Ports are matched without regard to letter
  // case, but the lists are compared as exact text, so the spelling of each entry counts.
  const std::vector<std::string> coms = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                         "COM6", "COM7", "COM8", "COM9"};
  auto plus = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
  };
  // Replaces one entry where it stands: a port typed on the command line keeps its place among the
  // first nine and changes only its spelling. The index counts from 0, so 4 is COM5.
  auto spelled = [](std::vector<std::string> v, size_t index, const std::string& name) {
    v[index] = name;
    return v;
  };
  struct Case {
    const char* what;
    // Names may come unsorted, repeated or empty; an empty one is dropped. Numbers are ordered by
    // value: COM100, COM12, COM10, COM20 become COM10, COM12, COM20, COM100, where a plain text
    // sort would put COM100 before COM12.
    std::vector<std::string> listed;
    // The typed form wins over the listed one: with COM12 listed and com12 typed, the list ends in
    // a single com12. A leading zero makes another name, so com03 is added although COM3 is there.
    std::string option;
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing listed", {}, "", coms},
      {"the first nine are not repeated, in any letter case", {"COM1", "COM3", "com9"}, "", coms},
      {"natural order: COM2 before COM10",
       {"COM100", "COM12", "COM10", "COM20", "COM2"}, "",
       plus(coms, {"COM10", "COM12", "COM20", "COM100"})},
      {"each port once", {"COM12", "com12", "COM12"}, "", plus(coms, {"COM12"})},
      {"names of other drivers keep their place in natural order",
       {"CNCB0", "COM11", "CNCA0", ""}, "", plus(coms, {"CNCA0", "CNCB0", "COM11"})},
      {"a command-line port of its own comes last", {"COM12"}, "COM30",
       plus(coms, {"COM12", "COM30"})},
      {"as given", {}, "\\\\.\\COM30", plus(coms, {"\\\\.\\COM30"})},
      {"a listed command-line port is not repeated, and keeps the typed spelling", {"COM12"},
       "com12", plus(coms, {"com12"})},
      {"nor in the device form", {"COM12"}, "\\\\.\\COM12", plus(coms, {"\\\\.\\COM12"})},
      {"nor one of the first nine", {}, "COM3", coms},
      {"which keeps its spelling too", {"COM5"}, "com5", spelled(coms, 4, "com5")},
      {"nor with a leading zero taken for a number", {}, "com03", plus(coms, {"com03"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildWindowsPortCandidates(c.listed, c.option), c.expected);
  }
}

TEST(PortCandidates, WindowsPortNamesIgnoreLetterCaseAndTheDeviceForm) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"COM5", "com5", true},       {"COM5", "\\\\.\\com5", true}, {"CNCA0", "cnca0", true},
      {"COM5", "COM50", false},     {"COM5", "CNCA0", false},      {"com05", "COM5", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.same, SameWindowsPort(c.a, c.b));
    // The prefix appears only in the second column, so the swapped call is the one that tries it
    // on the first argument.
    EXPECT_EQ(c.same, SameWindowsPort(c.b, c.a));
  }
}

// What the Windows port list says about a device, from what the device
// information holds for real adapters.
TEST(PortCandidates, WindowsDevicesAreDescribedFromTheirDeviceInformation) {
  const struct {
    const char* what;
    // The values stand in this order: friendly name, description, maker, product, instance id.
    // They are set by position, so a change in the order of the fields would silently mix them up.
    WindowsPortDevice device;
    // Built as name (maker product, serial number), each part left out when it is empty or already
    // said. For the first row the name loses (COM3), and the id part A50285BIA loses the driver's
    // last letter, which gives A50285BI. An id part with an ampersand, as in 5&2B1E0F2&0&2, is
    // made up by Windows and not shown as a serial number.
    std::string description;
  } cases[] = {
      {"FTDI with a serial number (the driver appends the channel letter)",
       {"USB Serial Port (COM3)", "USB Serial Port", "FTDI", "FT232R USB UART",
        "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000"},
       "USB Serial Port (FTDI FT232R USB UART, A50285BI)"},
      {"FTDI through the USB driver",
       {"USB Serial Converter (COM4)", "", "FTDI", "FT232R USB UART",
        "USB\\VID_0403&PID_6001\\A50285BI"},
       "USB Serial Converter (FTDI FT232R USB UART, A50285BI)"},
      {"Prolific without a serial number, its maker already in the name",
       {"Prolific USB-to-Serial Comm Port (COM4)", "Prolific USB-to-Serial Comm Port",
        "Prolific", "USB-Serial Controller", "USB\\VID_067B&PID_2303\\5&2B1E0F2&0&2"},
       "Prolific USB-to-Serial Comm Port (USB-Serial Controller)"},
      {"CH340",
       {"USB-SERIAL CH340 (COM5)", "USB-SERIAL CH340", "wch.cn", "USB Serial",
        "USB\\VID_1A86&PID_7523\\5&3A4B1C2&0&1"},
       "USB-SERIAL CH340 (wch.cn USB Serial)"},
      {"a built-in port: a placeholder maker, no bus",
       {"Communications Port (COM1)", "Communications Port", "(Standard port types)", "",
        "ACPI\\PNP0501\\0"},
       "Communications Port"},
      {"the COM name in the friendly name is not repeated, whatever its number",
       {"Virtual Port (com12) ", "", "", "", "ROOT\\PORTS\\0000"}, "Virtual Port"},
      {"other parentheses stay", {"Port (RS-485)", "", "", "", ""}, "Port (RS-485)"},
      {"a Bluetooth link: the driver's maker alone says nothing of the device",
       {"Standard Serial over Bluetooth link (COM6)", "Standard Serial over Bluetooth link",
        "Microsoft", "",
        "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0000\\7&1D80ECD3&0&"
        "000000000000_00000000"},
       "Standard Serial over Bluetooth link"},
      {"a product the same as the name is said once",
       {"USB Serial Device (COM8)", "", "Microsoft", "usb serial device",
        "USB\\VID_2341&PID_0043\\7563"},
       "USB Serial Device (Microsoft, 7563)"},
      {"an interface of a composite device has no serial number",
       {"USB Serial Device (COM9)", "", "", "Arduino Leonardo",
        "USB\\VID_2341&PID_8036&MI_00\\6&1A2B3C4D&0&0000"},
       "USB Serial Device (Arduino Leonardo)"},
      {"no friendly name: the description", {"", "USB Serial Port (COM3)", "", "", ""},
       "USB Serial Port"},
      {"no name at all: maker and product, as on Linux",
       {"", "", "FTDI", "FT232R USB UART", "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000"},
       "FTDI FT232R USB UART (A50285BI)"},
      {"the product naming its maker", {"", "", "FTDI", "FTDI FT232R", ""}, "FTDI FT232R"},
      {"only the ids, as on Linux", {"", "", "", "", "USB\\VID_2341&PID_0043\\7563"},
       "USB 2341:0043 (7563)"},
      {"nothing known", {"", "", "", "", ""}, ""},
      {"a maker alone", {"", "", "Microsoft", "", "ROOT\\PORTS\\0000"}, ""},
      {"blanks only", {" ", "\t", " ", " ", " "}, ""},
      {"an instance id of another form", {"", "", "", "", "USB\\VID_2341"}, ""},
      {"FTDI without a serial number", {"", "", "", "", "FTDIBUS\\VID_0403+PID_6001\\0000"},
       "USB 0403:6001"},
      {"non-ASCII names pass unchanged",
       {"USB-Seriell-Adapter (COM7)", "", "M\xc3\xbcller Me\xc3\x9ftechnik",
        "Pr\xc3\xbc" "fadapter \xe6\xb8\xac\xe5\xae\x9a", "USB\\VID_1234&PID_5678\\M\xc3\x9c" "01"},
       "USB-Seriell-Adapter (M\xc3\xbcller Me\xc3\x9ftechnik Pr\xc3\xbc" "fadapter "
       "\xe6\xb8\xac\xe5\xae\x9a, M\xc3\x9c" "01)"},
      {"a non-ASCII maker that the product names",
       {"", "", "M\xc3\xbcller", "M\xc3\xbcller Pr\xc3\xbc" "fadapter", ""},
       "M\xc3\xbcller Pr\xc3\xbc" "fadapter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.description, DescribeWindowsPort(c.device));
  }
}

// The result is the port's number, or 0 for a name that is not a COM port. 9999 is still taken and
// 10000 is not; a zero in front, a missing number or text around the name gives 0 as well.
TEST(PortCandidates, ComPortNumbersAreReadTheSameEverywhere) {
  const struct {
    const char* name;
    bool devicePrefix;
    int number;
  } cases[] = {
      {"com1", false, 1},         {"COM12", false, 12},         {"Com9999", false, 9999},
      {"com10000", false, 0},     {"com0", false, 0},           {"com01", false, 0},
      {"com", false, 0},          {"com1x", false, 0},          {"xcom1", false, 0},
      {"", false, 0},             {"\\\\.\\COM12", false, 0},   {"\\\\.\\COM12", true, 12},
      {"\\\\.\\com3", true, 3}, {"\\\\.\\CNCA0", true, 0}, {"/dev/ttyS0", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.number, wxSerialPort::ComPortNumber(c.name, c.devicePrefix));
  }
  // A null name must be answered with 0 before the prefix is looked at, hence the true.
  EXPECT_EQ(0, wxSerialPort::ComPortNumber(nullptr, true));
}

TEST(PortCandidates, ThisMachinesConsoleIsNeverACandidate) {
  // Builds the list only; nothing is opened.
  std::ifstream active("/sys/class/tty/console/active");
  std::string consoles;
  // Covers a system without this file as well as an empty one, and GTEST_SKIP leaves the test at
  // once. Past this line consoles holds the names without the line end.
  if (!active || !std::getline(active, consoles)) GTEST_SKIP() << "no console information";
  // The option names the first console too: it must be left out as well.
  std::istringstream names(consoles);
  std::string first;
  names >> first;
  // Naming the console as the option tries the second way into the list: left out as a built-in
  // port, it could still come back at the end as the command-line port.
  const std::vector<std::string> candidates = DefaultPortCandidates("/dev/" + first);
  // With a single console, reading first has already met the end of the text. The state is reset
  // and the position put back to 0 so that the loop sees every name, the first one included.
  names.clear();
  names.seekg(0);
  for (std::string name; names >> name;) {
    const std::string path = "/dev/" + name;
    // Candidates may be com names, so each is turned into its device path before comparing; a
    // console ttyS0 listed as com1 would otherwise go unnoticed.
    for (const std::string& c : candidates) EXPECT_NE(wxSerialPort::DevicePath(c.c_str()), path) << c;
  }
}

// What the port list says about each device, from a sysfs and /dev tree of
// the test's own.
TEST(PortCandidates, USBAdaptersAreDescribedFromSysfsAndTheirByIdNames) {
  testfiles::ScopedTempDir dir("grabix-sysfs");
  fakesysfs::Build(dir.path());
  // Used both as part of a description and as a device name, so the two rows below have to agree
  // on it.
  const std::string byId = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const struct {
    std::string device;
    // The by-id name is added after the description, except when the device was itself given by
    // that name. Without maker and product names the two USB ids stand in, as in 2341:0043, and a
    // device about which nothing is found gives an empty text.
    std::string description;
  } cases[] = {
      {"/dev/ttyUSB0", "FTDI FT232R USB UART (A50285BI), " + byId},
      {"/dev/serial/by-id/" + byId, "FTDI FT232R USB UART (A50285BI)"},
      {"/dev/ttyACM0", "USB 2341:0043 (7563)"},
      {"/dev/ttyS0", ""},
      {"/dev/ttyUSB7", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    // The tree's root goes in front of the device and is also passed as the second argument, so
    // that the adapters plugged into this machine play no part.
    EXPECT_EQ(c.description, DescribePort(dir.path() + c.device, dir.path()));
  }
}

}  // namespace
