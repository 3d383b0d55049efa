/*
 * Takes the port through opening, receiving, draining, loss and reopening, one step per receive
 * tick. Tick calls Step, which looks at closing_, a connection under way, the open port and
 * waiting_ in that order, and then brings the raw capture up to date. Open serves both the first
 * opening and the retries after a loss; a network port only begins there, and StepConnecting
 * finishes it in later ticks. network_ is a second view of port_, so it also decides which failure
 * texts apply. openErrno_ carries the reason of a failed open to the message methods.
 */
#include "app/connection.h"

#include <cerrno>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/notice_dialog.h"

#include "porttext/network_port_text.h"
#include "serial/network_port.h"
#include "serial/port_device.h"
#include "serial/serialport.h"

namespace {

constexpr size_t kDrainBlock = 1024;
// The first poll is due at once, so a quiet line closes after about 400 ms: polls at 0, 100, 200,
// 300 and 400 ms.
constexpr int kDrainEmptyPolls = 5;
constexpr int kDrainPollMs = 100;

// A holder whose program name is not known is given by its number alone, such as "process 4312".
wxString ProcessText(const SerialOpenRefusal& refusal) {
  if (refusal.program.empty())
    return wxString::Format(_("process %ld"), refusal.pid);
  return wxString::Format(_("%s (process %ld)"), wxString::FromUTF8(refusal.program), refusal.pid);
}

}  // namespace

// What the port found out itself comes before errno, as it can name the program in the way. Only
// kNone goes on to errno, where 0 gives an empty text and a code without a case of its own gets
// the system's wording.
wxString DescribeOpenFailure(int error, const SerialOpenRefusal& refusal) {
  switch (refusal.reason) {
    case SerialOpenRefusal::kConsole:
      return _("The device is the system console: opening it would change the console's line "
               "settings.");
    case SerialOpenRefusal::kHeldByProcess:
      return wxString::Format(_("The device is busy: another program holds it open: %s."),
                              ProcessText(refusal));
    case SerialOpenRefusal::kLockFile:
      return wxString::Format(_("The device is busy: it is locked by another program: %s."),
                              ProcessText(refusal));
    case SerialOpenRefusal::kNone:
      break;
  }
  switch (error) {
    case 0:
      return wxString();
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return _("There is no such device.");
    case EACCES:
    case EPERM:
      return _("Permission denied. Serial ports usually belong to the group \"dialout\": add "
               "your user to it (for example with \"sudo adduser $USER dialout\") and log in "
               "again.");
    case EBUSY:
      return _("The device is busy: another program holds it.");
    case ENOTTY:
      return _("The device is not a serial port.");
    case EINVAL:
      return _("The device does not take the line settings.");
    default:
      return wxSysErrorMsgStr(static_cast<unsigned long>(error));
  }
}

Connection::Connection(wxWindow* owner) : owner_(owner), port_(new wxSerialPort) {}

Connection::~Connection() {
  port_.reset();
  // The weak references turn null when a notice is gone, so one the user has already closed is not
  // destroyed again.
  if (lostNotice_) lostNotice_->Destroy();
  if (captureNotice_) captureNotice_->Destroy();
}

bool Connection::IsOpen() const { return port_->IsOpen() != 0; }

bool Connection::IsConnecting() const { return network_ && network_->IsOpening(); }

// Replaces the device only when the kind changes between serial and network; another name of the
// same kind keeps the object, since the name is passed at opening. The old device is destroyed
// here, so Open calls this only once it knows the port is neither open nor connecting.
void Connection::UsePortFor(const wxString& portName) {
  const bool network = IsNetworkPortName(portName.utf8_str());
  if ((network_ != nullptr) == network) return;
  port_ = MakePortDevice(portName.utf8_str());
  network_ = dynamic_cast<wxNetworkPort*>(port_.get());
}

// A port that is open or connecting is left as it is, so a changed port name or model flag takes
// effect only after a close. The raw capture is the exception: it follows the settings on an open
// port too.
bool Connection::Open(ConnectionSettings& settings) {
  if (closing_) CloseNow();
  if (IsOpen()) {
    FollowCapture(settings);
    return true;
  }
  if (IsConnecting()) return true;
  UsePortFor(settings.portName);
  // The instrument's rate from the start: it may send the moment the port
  // is open.
  const int baudRate = settings.olderModel ? 38400 : 115200;
  SerialSettings line;
  line.baudRate = baudRate;
  line.parity = PARITY_NONE;
  line.wordLength = 8;
  line.stopBits = 1;
  line.rtsCts = 1;
  line.xonXoff = 0;
  if (network_) {
    // The connection is made in the background of the ticks.
    errno = 0;
    if (network_->BeginOpen(settings.portName.utf8_str(), &line) != 0) {
      openErrno_ = errno;
      return false;
    }
    openErrno_ = 0;
    // Kept apart from the settings, which can change before the connection is made; StepConnecting
    // writes this rate back.
    connectingBaud_ = baudRate;
    settings.baudRate = baudRate;
    return true;
  }
#ifdef __WINDOWS__
  // Windows names devices in UTF-16; the serial library takes UTF-8 there.
  const wxScopedCharBuffer device = settings.portName.utf8_str();
#else
  const wxScopedCharBuffer device = settings.portName.fn_str();
#endif
  // Cleared so that an open that fails without setting errno leaves 0, which gives no reason,
  // rather than the code of some earlier error.
  errno = 0;
  if (port_->Open(device.data(), &line) < 0) {
    openErrno_ = errno;
    return false;
  }
  openErrno_ = 0;
  settings.baudRate = baudRate;
  FollowCapture(settings);
  return true;
}

// An empty path stands for no capture wanted, so switching the raw capture off goes through the
// same call as switching it on.
void Connection::FollowCapture(const ConnectionSettings& settings) {
  if (!capture_.Follow(settings.rawCapture ? settings.rawCapturePath : wxString()))
    ReportCaptureFailure(wxString::Format(_("The capture file\n%s\ncannot be opened:\n%s"),
                                          settings.rawCapturePath, capture_.GetError()));
}

// TakeFailureToReport gates the notice, so Tick can call this after each failed flush without
// bringing the same failure up again.
void Connection::ReportCaptureFailure(const wxString& what) {
  if (!capture_.TakeFailureToReport()) return;
  ShowCaptureNotice(what);
}

void Connection::ShowCaptureNotice(const wxString& what) {
  ShowNotice(&captureNotice_, _("Raw capture"),
             what + "\n\n" + _("Reception goes on; the pictures are not affected."),
             wxART_WARNING);
}

// An open notice gets a new text only; its title and icon stay, so each weak reference must serve
// one kind of notice. Destroy on a top-level window takes effect later, so a notice on its way out
// can still be referenced: IsBeingDeleted makes a new one open instead of writing into the old.
void Connection::ShowNotice(wxWeakRef<NoticeDialog>* notice, const wxString& title,
                            const wxString& text, const wxArtID& icon) {
  if (*notice && !(*notice)->IsBeingDeleted()) {
    (*notice)->SetMessage(text);
    return;
  }
  auto* shown = new NoticeDialog(owner_, title, text, icon);
  shown->Show();
  *notice = shown;
}

wxString Connection::OpenFailureReason() const {
  if (network_)
    return NetworkFailureText(network_->GetOpenRefusal(), openErrno_, network_->GetOpenTimeout());
  // The cast relies on a port that is not a network port being a wxSerialPort; network_ must be
  // tested first, as above.
  return DescribeOpenFailure(openErrno_, static_cast<wxSerialPort&>(*port_).GetOpenRefusal());
}

wxString Connection::OpenWarning() const {
  if (!network_ || !IsOpen()) return wxString();
  const int warnings = network_->GetWarnings();
  const bool dtr = (warnings & NETWORK_WARN_DTR_NOT_CONFIRMED) != 0;
  const bool rts = (warnings & NETWORK_WARN_RTS_NOT_CONFIRMED) != 0;
  if (dtr && rts) return _("the server did not confirm DTR and RTS");
  if (dtr) return _("the server did not confirm DTR");
  if (rts) return _("the server did not confirm RTS");
  return wxString();
}

wxString Connection::OpenFailureMessage(const wxString& portName) const {
  wxString text = wxString::Format(
      _("Cannot open %s\nPlease check the parameter\nfor the connection!"), portName);
  if (network_) {
    const wxString reason = OpenFailureReason();
    if (!reason.empty()) text += "\n\n" + reason;
    return text;
  }
  const SerialOpenRefusal& refusal = static_cast<wxSerialPort&>(*port_).GetOpenRefusal();
  const wxString device = wxString::FromUTF8(refusal.devicePath);
  // The device path is shown even when no reason follows.
  if (!device.empty()) text += "\n\n" + wxString::Format(_("Device: %s"), device);
  const wxString reason = DescribeOpenFailure(openErrno_, refusal);
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

bool Connection::OpenOrReport(ConnectionSettings& settings) {
  if (Open(settings)) return true;
  wxMessageBox(OpenFailureMessage(settings.portName), wxMessageBoxCaptionStr, wxOK | wxCENTRE,
               owner_);
  return false;
}

// A second call during a drain returns early, so it can neither restart the count of polls nor
// push back the time limit. The port stays open, and Step sends the ticks to ContinueClose from
// here on.
void Connection::BeginClose() {
  if (!IsOpen() || closing_) return;
  closing_ = true;
  emptyPollsLeft_ = kDrainEmptyPolls;
  drainStart_ = Clock::now();
  nextPoll_ = drainStart_;
}

bool Connection::ContinueClose() {
  if (!closing_) return false;
  if (!IsOpen()) {
    closing_ = false;
    return true;
  }
  const Clock::time_point now = Clock::now();
  if (now >= nextPoll_) {
    // A queue found empty at a poll counts; bytes that keep arriving keep
    // the drain going, but not for longer than kMaxDrainMs.
    int waiting = 0;
    // Asked before the reads below, which would empty the queue and make a busy line look quiet. A
    // query that fails counts as empty, so the drain can still end. Empty polls add up; they need
    // not follow one another.
    if (port_->Ioctl(SER_REQ_GET_INPUT_COUNT, &waiting) < 0) waiting = 0;
    if (waiting == 0) --emptyPollsLeft_;
    nextPoll_ = now + std::chrono::milliseconds(kDrainPollMs);
  }
  // Whatever is waiting is read every tick, so the driver's queue never
  // fills and holds the instrument back; but not past the drain's limit, which
  // a line faster than the reads would otherwise keep this step from reaching.
  char discard[kDrainBlock];
  int n = 0;
  const Clock::time_point limit = drainStart_ + std::chrono::milliseconds(kMaxDrainMs);
  while (Clock::now() < limit && (n = port_->Read(discard, sizeof discard)) > 0) {
    capture_.Append(reinterpret_cast<const uint8_t*>(discard), n);
  }
  // n stays 0 when the limit left no time for a read, so only a read that failed leads to the
  // question whether the device is gone.
  const bool gone = n < 0 && port_->IsDeviceGone();
  // `now` dates from the start of this step, while the reads check a fresh clock. A step begun at
  // 1950 ms may read until 2000 ms and still find the limit not reached here; the next step then
  // closes the port.
  if (emptyPollsLeft_ <= 0 || gone ||
      now - drainStart_ >= std::chrono::milliseconds(kMaxDrainMs)) {
    CloseNow();
    return true;
  }
  return false;
}

Connection::Outcome Connection::Tick(ConnectionSettings& settings,
                                     const std::function<bool(SerialPortBase&)>& receive) {
  const Outcome outcome = Step(settings, receive);
  // What arrived in this tick is in the capture file before the next.
  const bool flushed = capture_.Flush();
  if (capture_.TakeRemovedFile())
    ShowCaptureNotice(wxString::Format(
        _("The capture file\n%s\nwas removed while it was being written. The bytes received "
          "from then on go into a new file of that name."),
        capture_.GetPath()));
  if (!flushed)
    ReportCaptureFailure(wxString::Format(
        _("Received bytes could not be written to the capture file\n%s:\n%s"), capture_.GetPath(),
        capture_.GetError()));
  // Comes after the flush, so the bytes of the last step are handed over first. A wait for the
  // device keeps the capture open across the loss.
  if (!IsOpen() && !waiting_) capture_.Close();
  return outcome;
}

Connection::Outcome Connection::StepConnecting(ConnectionSettings& settings) {
  // No waiting: the window answers while the server takes its time.
  errno = 0;
  const int result = network_->ContinueOpen(0);
  if (result == NETWORK_OPEN_IN_PROGRESS) return Outcome::kIdle;
  if (result != 0) {
    openErrno_ = errno;
    return Outcome::kOpenFailed;
  }
  openErrno_ = 0;
  settings.baudRate = connectingBaud_;
  FollowCapture(settings);
  return Outcome::kOpened;
}

// The order of the tests matters. A draining port is still open, so closing_ comes first, or its
// bytes would go to `receive` instead of being dropped. A connection under way comes before
// waiting_, since a retry may have begun it.
Connection::Outcome Connection::Step(ConnectionSettings& settings,
                                     const std::function<bool(SerialPortBase&)>& receive) {
  if (closing_) return ContinueClose() ? Outcome::kClosed : Outcome::kIdle;
  if (IsConnecting()) {
    const Outcome outcome = StepConnecting(settings);
    if (!waiting_) return outcome;
    // An attempt while the device is waited for: a failure waits on.
    if (outcome != Outcome::kOpened) return Outcome::kIdle;
    waiting_ = false;
    if (lostNotice_) lostNotice_->Destroy();
    return Outcome::kReopened;
  }
  if (IsOpen()) {
    if (receive(*port_)) return Outcome::kIdle;
    // The close must come first: WaitForDevice does nothing while the port is open.
    CloseNow();
    WaitForDevice();
    return Outcome::kLost;
  }
  if (!waiting_) return Outcome::kIdle;
  const Clock::time_point now = Clock::now();
  if (now < nextAttempt_) return Outcome::kIdle;
  // Counted from now and not from the time that was due, so ticks that come late do not lead to a
  // burst of attempts.
  nextAttempt_ = now + std::chrono::seconds(1);
  if (now - waitStart_ >= kMaxWaitForDevice) {
    waiting_ = false;
    return Outcome::kGaveUp;
  }
  // For a network port, true may mean only that the connection has begun. waiting_ then stays set,
  // and the branch for connecting above reports kReopened once it is made.
  if (!Open(settings) || IsConnecting()) return Outcome::kIdle;
  waiting_ = false;
  // The notice of the loss is news no more.
  if (lostNotice_) lostNotice_->Destroy();
  return Outcome::kReopened;
}

namespace {

// A name that does not parse counts as no socket port and gets the line with the baud rate.
bool IsSocketPort(const wxString& portName) {
  NetworkPortName name;
  return wxNetworkPort::ParseName(portName.utf8_str(), &name) && name.scheme == NetworkPortName::kSocket;
}

wxString StatusLine(const ConnectionSettings& settings, const wxString& port,
                    const wxString& state) {
  // The server's configuration sets a raw port's line, whatever is asked.
  if (IsSocketPort(settings.portName))
    return wxString::Format(_("%s (line as the server sets it) %s"), port, state);
  return wxString::Format("8N1 %li %s %s", static_cast<long>(settings.baudRate), port, state);
}

// "connecting to HOST:PORT...".
wxString ConnectingState(const wxString& portName) {
  const int scheme = portName.Find("://");
  const wxString target = scheme == wxNOT_FOUND ? portName : portName.Mid(scheme + 3);
  return wxString::Format(_("connecting to %s..."), target);
}

}  // namespace

// Later tests override earlier ones. A retry during a wait still reads as waiting, so the line
// does not change its text with each attempt. `fits` is asked about the whole line built with each
// shortened name, not about the name alone.
wxString Connection::StatusText(const ConnectionSettings& settings, const TextFits& fits) const {
  wxString state = IsOpen() ? _("connect") : _("disconnect");
  if (IsOpen() && closing_) state = _("closing the connection...");
  if (IsConnecting() && !waiting_) state = ConnectingState(settings.portName);
  if (!IsOpen() && waiting_) state = _("waiting for the device...");
  // The state is what the line is read for: the port name gives way.
  const wxString port =
      fits ? ShortenInMiddle(settings.portName,
                             [&](const wxString& name) { return fits(StatusLine(settings, name, state)); })
           : settings.portName;
  return StatusLine(settings, port, state);
}

std::vector<wxString> Connection::StatusTexts(const ConnectionSettings& settings) {
  std::vector<wxString> lines;
  for (const wxString& state : {_("connect"), _("disconnect"), _("closing the connection..."),
                                _("waiting for the device...")})
    lines.push_back(StatusLine(settings, settings.portName, state));
  // Only a network port can be seen connecting; a serial port is open or has failed by the time
  // Open returns.
  if (IsNetworkPortName(settings.portName.utf8_str()))
    lines.push_back(StatusLine(settings, settings.portName, ConnectingState(settings.portName)));
  return lines;
}

// The first attempt is due one second from now, and a further call starts the full waiting time
// afresh.
void Connection::WaitForDevice() {
  if (IsOpen()) return;
  waiting_ = true;
  waitStart_ = Clock::now();
  nextAttempt_ = waitStart_ + std::chrono::seconds(1);
}

// Only an attempt that belongs to the wait is closed; a connection begun outside a wait goes on.
bool Connection::StopWaiting() {
  const bool was = waiting_;
  // An attempt under way goes too.
  if (waiting_ && IsConnecting()) port_->Close();
  waiting_ = false;
  return was;
}

// lossTold_ is not set back by closing or reopening, so the answer is true once in the life of the
// object.
bool Connection::TakeFirstLoss() {
  const bool first = !lossTold_;
  lossTold_ = true;
  return first;
}

// Clearing closing_ keeps later ticks from going on with a drain of a closed port. waiting_ is
// left to StopWaiting and Step.
void Connection::CloseNow() {
  closing_ = false;
  port_->Close();
}

// Both texts share lostNotice_, which Step destroys when the port is open again; the kind of port
// only chooses the advice given.
void Connection::ReportLost(const wxString& portName) {
  if (network_) {
    ShowNotice(&lostNotice_, _("Connection lost"),
               wxString::Format(_("The connection to the port %s was lost: the server ended "
                                  "it or cannot be reached.\n\nThe pictures received so far "
                                  "are kept. The port is connected again by itself as soon as "
                                  "the server answers (a click on the plug stops waiting)."),
                                portName),
               wxART_ERROR);
    return;
  }
  ShowNotice(&lostNotice_, _("Connection lost"),
             wxString::Format(_("The connection to the port %s was lost: the device is no "
                                "longer there.\n\nThe pictures received so far are kept. Check "
                                "the cable or plug the adapter back in: the port is opened "
                                "again by itself as soon as the device is back (a click on the "
                                "plug stops waiting)."),
                              portName),
             wxART_ERROR);
}
