#include "app/connection.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "serial/serialport.h"

namespace {

constexpr size_t kDrainBlock = 1024;
constexpr int kDrainEmptyPolls = 5;
constexpr int kDrainPollMs = 100;

}  // namespace

Connection::Connection(wxWindow* owner) : owner_(owner), port_(new wxSerialPort) {}

Connection::~Connection() { delete port_; }

bool Connection::IsOpen() const { return port_->IsOpen() != 0; }

bool Connection::Open(ConnectionSettings& settings) {
  if (IsOpen()) return true;
  SerialSettings line;
  line.baudRate = 19200;
  line.parity = PARITY_NONE;
  line.wordLength = 8;
  line.stopBits = 1;
  line.rtsCts = 1;
  line.xonXoff = 0;
#ifdef __WINDOWS__
  // Windows names devices in UTF-16; the serial library takes UTF-8 there.
  const wxScopedCharBuffer device = settings.portName.utf8_str();
#else
  const wxScopedCharBuffer device = settings.portName.fn_str();
#endif
  if (port_->Open(device.data(), &line) < 0) return false;
  settings.baudRate = settings.olderModel ? 38400 : 115200;
  port_->SetBaudRate(settings.baudRate);
  char stale[kDrainBlock];
  while (port_->Read(stale, sizeof stale) > 0) {
  }
  return true;
}

bool Connection::OpenOrReport(ConnectionSettings& settings) {
  if (Open(settings)) return true;
  wxMessageBox(wxString::Format(_("Cannot open %s\nPlease check the parameter\nfor the connection!"),
                                settings.portName),
               wxMessageBoxCaptionStr, wxOK | wxCENTRE, owner_);
  return false;
}

void Connection::DrainAndClose() {
  if (!IsOpen()) return;
  char discard[kDrainBlock];
  int countdown = kDrainEmptyPolls;
  do {
    port_->Read(discard, sizeof discard);
    int waiting = 0;
    if (port_->Ioctl(SER_REQ_GET_INPUT_COUNT, &waiting) < 0) waiting = 0;
    if (waiting == 0) --countdown;
    SleepMilliseconds(kDrainPollMs);
  } while (countdown > 0);
  CloseNow();
}

void Connection::CloseNow() { port_->Close(); }

void Connection::ReportLost(const wxString& portName) {
  wxMessageBox(wxString::Format(_("The connection to the port %s was lost: the device is no "
                                  "longer there.\n\nThe pictures received so far are kept. Check "
                                  "the cable or plug the adapter back in, then open the "
                                  "connection again."),
                                portName),
               _("Connection lost"), wxOK | wxICON_ERROR | wxCENTRE, owner_);
}
