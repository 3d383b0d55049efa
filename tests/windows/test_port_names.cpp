// Windows port names, run under Wine: a port keeps the spelling the user
// typed through the candidate list, the port choice and the settings page,
// and a port's entry in the device information becomes its description.
// The settings page case needs GRABIX_TEST_COM, a COM port whose far end
// answers (scripts/wine-serial-test.sh), and a display.

#include <gtest/gtest.h>

#include <windows.h>

#include <devpropdef.h>
#include <setupapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/string.h>

#include "serial/port_candidates.h"
#include "settings/connection_page.h"
#include "settings/connection_settings.h"
#include "settings/serial_port_choice.h"
#include "settings/serial_port_search.h"

namespace {

class PortNames : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static wxChar name[] = L"windows_test_port_names";
    static wxChar* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    ASSERT_TRUE(wxEntryStart(argc, argv));
    wxInitAllImageHandlers();
  }
  static void TearDownTestSuite() { wxEntryCleanup(); }

  void SetUp() override { frame_ = new wxFrame(nullptr, wxID_ANY, "ports"); }
  void TearDown() override { frame_->Destroy(); }

  wxFrame* frame_ = nullptr;
};

const char* const kSpellings[] = {"COM5", "com5", "Com5"};

TEST_F(PortNames, ATypedPortKeepsItsSpellingInTheCandidates) {
  for (const char* typed : kSpellings) {
    SCOPED_TRACE(typed);
    const std::vector<std::string> candidates = DefaultPortCandidates(typed);
    ASSERT_GE(candidates.size(), 9u);
    EXPECT_EQ(candidates[0], "COM1");
    EXPECT_EQ(candidates[4], typed);
    int same = 0;
    for (const std::string& c : candidates) same += SameWindowsPort(c, typed) ? 1 : 0;
    EXPECT_EQ(same, 1);
    const std::vector<wxString> shown = PortCandidates(wxString::FromUTF8(typed));
    ASSERT_EQ(shown.size(), candidates.size());
    EXPECT_EQ(shown[4].utf8_string(), typed);
    // The label starts with the name as typed, whatever the system knows.
    EXPECT_EQ(PortLabel(typed).utf8_string().compare(0, 4, typed), 0) << PortLabel(typed);
  }
}

TEST_F(PortNames, TheChoiceFindsAPortInAnyLetterCase) {
  auto* choice = new SerialPortChoice(frame_, wxID_ANY, {});
  wxArrayString ports;
  ports.Add("COM5");
  ports.Add("COM12");
  choice->SetPorts(ports);
  const struct {
    const char* asked;
    bool found;
    const char* selected;
  } cases[] = {
      {"com5", true, "COM5"},
      {"\\\\.\\com12", true, "COM12"},
      {"COM6", false, ""},
      {"COM50", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    choice->SetSelection(wxNOT_FOUND);
    EXPECT_EQ(c.found, choice->SelectPort(c.asked));
    EXPECT_EQ(choice->GetSelectedPort().utf8_string(), c.selected);
  }
}

// The settings page as the settings dialog makes it: the port search over
// the candidates of the typed name, a real port found, that name chosen.
TEST_F(PortNames, TheSettingsPageKeepsTheTypedSpelling) {
  const char* env = std::getenv("GRABIX_TEST_COM");
  if (!env || !SameWindowsPort(env, "COM5"))
    GTEST_SKIP() << "GRABIX_TEST_COM is not COM5 (see scripts/wine-serial-test.sh)";
  for (const char* typed : kSpellings) {
    SCOPED_TRACE(typed);
    auto* page = new ConnectionPage(frame_, wxID_ANY, PortCandidates(typed));
    ConnectionSettings settings;
    settings.portName = typed;
    settings.portChosen = true;
    ASSERT_TRUE(page->SetSettings(settings));
    auto* choice = dynamic_cast<SerialPortChoice*>(page->FindWindow(ID_CONN_PORT));
    ASSERT_NE(choice, nullptr);
    // The search found the port, under the typed name, and once.
    int entries = 0;
    for (unsigned i = 0; i < choice->GetCount(); ++i) {
      const wxString label = choice->GetString(i);
      SCOPED_TRACE(label.utf8_string());
      EXPECT_FALSE(label.Contains("not found"));
      if (label.Upper().StartsWith("COM5")) {
        ++entries;
        EXPECT_EQ(label.utf8_string(), PortLabel(typed).utf8_string());
      }
    }
    EXPECT_EQ(entries, 1);
    ConnectionSettings chosen;
    ASSERT_TRUE(page->GetSettings(chosen));
    EXPECT_EQ(chosen.portName.utf8_string(), typed);
    EXPECT_TRUE(chosen.portChosen);
    page->Destroy();
  }
}

// GUID_DEVCLASS_PORTS and DEVPKEY_Device_BusReportedDeviceDesc.
const GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const DEVPROPKEY kBusReportedDeviceDesc = {
    {0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};

// In setupapi.dll since Vista; MinGW's header does not declare it.
extern "C" __declspec(dllimport) BOOL WINAPI SetupDiSetDevicePropertyW(
    HDEVINFO set, PSP_DEVINFO_DATA device, const DEVPROPKEY* key, DEVPROPTYPE type,
    const BYTE* buffer, DWORD size, DWORD flags);

// A device of the ports class registered for the test and removed again,
// as an adapter's driver leaves it: the COM name in its registry key, its
// friendly name, maker and the product its bus reported.
class RegisteredPort {
 public:
  RegisteredPort(const wchar_t* instanceId, const wchar_t* portName, const wchar_t* friendlyName,
                 const wchar_t* maker, const wchar_t* product) {
    Register(instanceId, portName, friendlyName, maker, product);
  }
  ~RegisteredPort() {
    if (registered_) SetupDiRemoveDevice(set_, &device_);
    if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
  }
  RegisteredPort(const RegisteredPort&) = delete;
  RegisteredPort& operator=(const RegisteredPort&) = delete;

  // The call that failed, with its error; empty when the device is there.
  const std::string& Failure() const { return failure_; }

 private:
  void Register(const wchar_t* instanceId, const wchar_t* portName, const wchar_t* friendlyName,
                const wchar_t* maker, const wchar_t* product) {
    set_ = SetupDiCreateDeviceInfoList(&kPortsClass, nullptr);
    if (set_ == INVALID_HANDLE_VALUE) return Fail("SetupDiCreateDeviceInfoList");
    device_.cbSize = sizeof device_;
    // One left by a run that did not finish goes first.
    if (SetupDiOpenDeviceInfoW(set_, instanceId, nullptr, 0, &device_)) {
      SetupDiRemoveDevice(set_, &device_);
      SetupDiDeleteDeviceInfo(set_, &device_);
    }
    device_ = SP_DEVINFO_DATA{};
    device_.cbSize = sizeof device_;
    if (!SetupDiCreateDeviceInfoW(set_, instanceId, &kPortsClass, nullptr, nullptr, 0, &device_))
      return Fail("SetupDiCreateDeviceInfo");
    if (!SetupDiRegisterDeviceInfo(set_, &device_, 0, nullptr, nullptr, nullptr))
      return Fail("SetupDiRegisterDeviceInfo");
    registered_ = true;
    if (!SetText(SPDRP_FRIENDLYNAME, friendlyName) || !SetText(SPDRP_MFG, maker))
      return Fail("SetupDiSetDeviceRegistryProperty");
    if (!SetupDiSetDevicePropertyW(set_, &device_, &kBusReportedDeviceDesc, DEVPROP_TYPE_STRING,
                                   reinterpret_cast<const BYTE*>(product), Bytes(product), 0))
      return Fail("SetupDiSetDeviceProperty");
    HKEY key = SetupDiCreateDevRegKeyW(set_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr,
                                       nullptr);
    if (key == INVALID_HANDLE_VALUE) return Fail("SetupDiCreateDevRegKey");
    const LONG status = RegSetValueExW(key, L"PortName", 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(portName), Bytes(portName));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
      SetLastError(static_cast<DWORD>(status));
      return Fail("RegSetValueEx PortName");
    }
    failure_.clear();
  }
  void Fail(const char* call) {
    failure_ = std::string(call) + " failed, error " + std::to_string(GetLastError());
  }
  static DWORD Bytes(const wchar_t* text) {
    return static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
  }
  bool SetText(DWORD property, const wchar_t* text) {
    return SetupDiSetDeviceRegistryPropertyW(set_, &device_, property,
                                             reinterpret_cast<const BYTE*>(text), Bytes(text));
  }

  HDEVINFO set_ = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA device_{};
  bool registered_ = false;
  std::string failure_ = "SetupDiCreateDeviceInfoList failed";
};

TEST_F(PortNames, APortsDeviceInformationDescribesIt) {
  RegisteredPort port(L"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", L"COM7",
                      L"USB Serial Port (COM7)", L"FTDI", L"FT232R USB UART");
  ASSERT_EQ(port.Failure(), "");
  const std::string description = "USB Serial Port (FTDI FT232R USB UART, A50285BI)";
  for (const char* name : {"\\\\.\\COM7", "COM7", "com7"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DescribePort(name, ""), description);
  }
  // The label leads with the name as typed; the friendly name's own COM
  // name is not repeated.
  EXPECT_EQ(PortLabel("com7").utf8_string(), "com7 \xe2\x80\x94 " + description);
  // Another port's device says nothing about this one.
  EXPECT_EQ(DescribePort("\\\\.\\COM17", ""), "");
}

}  // namespace
