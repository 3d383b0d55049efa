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
  // The com names stand for the built-in ports, com1 for /dev/ttyS0 up to com9 for /dev/ttyS8.
  // That is why a console on ttyS4 removes com5 below, and why a ttyS1 among the device names adds
  // nothing.
  const std::vector<std::string> coms = {"com1", "com2", "com3", "com4", "com5",
                                      "com6", "com7", "com8", "com9"};
  // Takes its list by value, so `coms` stays whole for the other rows and calls can be nested.
  auto without = [&](std::vector<std::string> v, const std::string& name) {
    v.erase(std::remove(v.begin(), v.end(), name), v.end());
    return v;
  };
  auto plus = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
  };
  // `consoles` is text with names separated by blanks, with or without a final newline; `dev`
  // holds bare names without /dev/; an empty `option` means no port was given.
  struct Case {
    const char* what;
    std::string consoles;
    std::vector<std::string> dev;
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
  // Comparing whole vectors checks order and repeats as well as membership: ttyUSB10, ttyUSB2 and
  // ttyUSB0 must come out as 0, 2, 10, where plain text order would give 0, 10, 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildPortCandidates(c.consoles, c.dev, c.option), c.expected);
  }
}

// The Windows list, built from given registry names; portable, so it runs
// here too.
TEST(PortCandidates, WindowsListFromTheRegistryAndTheCommandLine) {
  const std::vector<std::string> coms = {"com1", "com2", "com3", "com4", "com5",
                                         "com6", "com7", "com8", "com9"};
  auto plus = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
  };
  struct Case {
    const char* what;
    std::vector<std::string> listed;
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
      {"a listed command-line port is not repeated", {"COM12"}, "com12", plus(coms, {"COM12"})},
      {"nor in the device form", {"COM12"}, "\\\\.\\COM12", plus(coms, {"COM12"})},
      {"nor one of the first nine", {}, "COM3", coms},
      {"nor with a leading zero taken for a number", {}, "com03", plus(coms, {"com03"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildWindowsPortCandidates(c.listed, c.option), c.expected);
  }
}

// Zero means "not a com port". Numbers from 1 to 9999 without leading zeros are read, so com9999
// gives 9999 while com10000, com0 and com01 give 0.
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
  EXPECT_EQ(0, wxSerialPort::ComPortNumber(nullptr, true));
}

TEST(PortCandidates, ThisMachinesConsoleIsNeverACandidate) {
  // Builds the list only; nothing is opened.
  std::ifstream active("/sys/class/tty/console/active");
  std::string consoles;
  // An unreadable or empty list leaves nothing to compare, so the test is skipped rather than
  // passed.
  if (!active || !std::getline(active, consoles)) GTEST_SKIP() << "no console information";
  // The option names the first console too: it must be left out as well.
  std::istringstream names(consoles);
  std::string first;
  names >> first;
  const std::vector<std::string> candidates = DefaultPortCandidates("/dev/" + first);
  // Reading a lone name such as "tty0" runs into the end of the text. The state is reset and the
  // stream rewound so that the loop checks the first name again along with the rest.
  names.clear();
  names.seekg(0);
  for (std::string name; names >> name;) {
    const std::string path = "/dev/" + name;
    // Candidates are mapped to device paths first; otherwise com1 would differ from /dev/ttyS0 as
    // text and a console listed under its com name would go unnoticed.
    for (const std::string& c : candidates) EXPECT_NE(wxSerialPort::DevicePath(c.c_str()), path) << c;
  }
}

// What the port list says about each device, from a sysfs and /dev tree of
// the test's own.
TEST(PortCandidates, USBAdaptersAreDescribedFromSysfsAndTheirByIdNames) {
  testfiles::ScopedTempDir dir("grabix-sysfs");
  fakesysfs::Build(dir.path());
  const std::string byId = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  // The by-id name is added only when the port was not itself named by that link. Without maker
  // and product, the vendor and product ids stand in, as in 2341:0043. ttyS0 has a device file but
  // no sysfs entry, and ttyUSB7 has neither, so both descriptions are empty.
  const struct {
    std::string device;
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
    // The root goes in twice: as part of the device path, and alone so that sysfs is looked up in
    // the same tree instead of the machine's own.
    EXPECT_EQ(c.description, DescribePort(dir.path() + c.device, dir.path()));
  }
}

}  // namespace
