// trvdecode: turns TRV screen dumps into picture files, without a display:
// from captured serial streams, or live from the serial port.
//
//   trvdecode [-o DIR] [-f png|bmp|jpg] [-t TEMPLATE] [--strict] [--printable]
//             [--keep-incomplete] FILE...
//   trvdecode --port PORT [--baud N] [--count N] [-r FILE] [picture options]
//
// Each FILE ("-" for standard input) is one byte stream, scanned with the same
// receiver and decoder the program uses on the serial line.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

#include "base/command_line_words.h"
#include "base/name_template.h"
#include "imagefile/rgb_file_writer.h"
#include "dump/capture_scan.h"
#include "dump/dump_receiver.h"
#include "dump/header_comment.h"
#include "dump/printable_colours.h"
#include "dump/raster_decoder.h"
#include "porttext/network_port_text.h"
#include "serial/network_port.h"
#include "serial/port_device.h"
#include "serial/serialport.h"
#include "tools/tool_common.h"

namespace {

// --- the file system, in UTF-8 names on Windows and in bytes elsewhere ------
#ifdef _WIN32
std::wstring Wide(const std::string& utf8) {
  return wxString::FromUTF8(utf8.c_str()).ToStdWstring();
}

int OpenForReading(const std::string& path) {
  if (path == "-") {
    _setmode(_fileno(stdin), _O_BINARY);  // a capture is bytes, not text
    return _fileno(stdin);
  }
  return _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int ReadSome(int fd, uint8_t* buf, size_t size) { return _read(fd, buf, static_cast<unsigned>(size)); }
void CloseFile(int fd) { _close(fd); }
// 1: a directory, 0: something else, -1: nothing there (errno set).
int DirectoryAt(const std::string& path) {
  struct _stat64 st;
  if (_wstat64(Wide(path).c_str(), &st) != 0) return -1;
  return (st.st_mode & _S_IFDIR) ? 1 : 0;
}
int MakeDirectory(const std::string& path) { return _wmkdir(Wide(path).c_str()); }
constexpr char kSeparators[] = "/\\";
constexpr char kSeparator = '\\';  // the one printed paths use
#else
int OpenForReading(const std::string& path) {
  return path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
int ReadSome(int fd, uint8_t* buf, size_t size) { return static_cast<int>(read(fd, buf, size)); }
void CloseFile(int fd) { close(fd); }
int DirectoryAt(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? 1 : 0;
}
int MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777); }
constexpr char kSeparators[] = "/";
constexpr char kSeparator = '/';
#endif

// Exit statuses.
constexpr int kExitPictures = 0;          // at least one picture written, nothing failed
constexpr int kExitNoDump = 1;            // the input held no complete dump
constexpr int kExitFailure = kExitUsage;  // usage error, unreadable input, unwritable output,
                                          // a port that cannot be opened or did not come back,
                                          // memory exhausted

// The instrument's line: 8 data bits, no parity, one stop bit, RTS/CTS.
constexpr long kDefaultBaud = 115200;
// How often a port that went away is tried again, and for how long.
constexpr int kReopenIntervalMs = 1000;
constexpr int64_t kMaxWaitForDeviceMs = 3600 * 1000;
// How long the port is left alone when it had nothing to read.
constexpr int kIdlePollMs = 20;

// The file-name template of the pictures of captured streams.
constexpr char kFileNameTemplate[] = "dump-{n:4}";

wxString Usage() {
  return wxString::Format(
      _("Usage: trvdecode [-o DIR] [-f png|bmp|jpg] [-t TEMPLATE] [--strict]\n"
        "                 [--printable] [--keep-incomplete] FILE...\n"
        "       trvdecode --port PORT [--baud N] [--count N] [-r FILE] [-o DIR]\n"
        "                 [-f FMT] [-t TEMPLATE] [--printable] [--keep-incomplete]\n"
        "Decodes the screen dumps of a TRV instrument into picture files: from streams\n"
        "captured from its serial line (for example with a terminal program's log), or\n"
        "live from the serial port it is connected to.\n"
        "\n"
        "  -o DIR    write the pictures into DIR (created if missing; default: the\n"
        "            current directory)\n"
        "  -f FMT    picture format: png (default), bmp or jpg\n"
        "  -t TEMPLATE  file names by TEMPLATE (without the extension), with the fields\n"
        "            {n} (the picture's number; {n:4} with 4 digits), {date}, {time},\n"
        "            {w}, {h}, {b} (width, height, bits per pixel) and {port};\n"
        "            default: %s for files, %s with --port\n"
        "  --strict  take the bytes exactly as the instrument sends them: a CR before\n"
        "            an LF breaks a frame (always so with --port)\n"
        "  --printable  write the pictures in printable colours: the background\n"
        "            becomes white and the other colours keep their hue with their\n"
        "            lightness turned round (light lines print dark)\n"
        "  --keep-incomplete  write a dump that breaks off (a broken frame, or the\n"
        "            end of the input inside it) as far as it came, with \"-incomplete\"\n"
        "            after its name; without it such a dump is skipped\n"
        "  --help    show this text and exit\n"
        "\n"
        "Receiving from a port:\n"
        "  --port PORT  receive from PORT (a device such as /dev/ttyUSB0, or COM3 on\n"
        "            Windows) at 8N1 with RTS/CTS handshake, until Ctrl+C, SIGTERM or\n"
        "            --count; each dump is written the moment its last byte arrives;\n"
        "            PORT may be a serial device server's port too: rfc2217://HOST:PORT\n"
        "            (the line settings go to the server) or socket://HOST:PORT (raw\n"
        "            TCP, the line as the server is configured)\n"
        "  --baud N  the line rate (default 115200; the older model TRV-S sends at\n"
        "            38400)\n"
        "  --count N  end after N complete pictures\n"
        "  -r FILE   append every byte received to FILE (a raw capture)\n"
        "A port that goes away (an adapter unplugged, a connection lost) is opened\n"
        "again once a second, for up to an hour. An existing file is never replaced:\n"
        "\"-2\", \"-3\", ... is added to the name.\n"
        "\n"
        "Each FILE, or - for standard input, is scanned for dumps. A CR directly before\n"
        "an LF counts as part of the line end, as terminal logs write it. Every complete\n"
        "dump becomes DIR/dump-0001.png, dump-0002.png, ... numbered across all files;\n"
        "existing files of these names are replaced. A broken frame is reported with\n"
        "its byte offset and scanning goes on; its dump is skipped unless\n"
        "--keep-incomplete is given.\n"
        "\n"
        "Exit status: 0 when pictures were written, 1 when the input held no complete\n"
        "dump, 2 on a usage error, a file that cannot be read or written, a port that\n"
        "cannot be opened or did not come back within an hour, or when the memory runs\n"
        "out."),
      kFileNameTemplate, kDefaultNameTemplate);
}

struct Format {
  const char* name;       // as given with -f, and the file extension
  RgbFileFormat format;
};
const Format kFormats[] = {
    {"png", RgbFileFormat::kPng},
    {"bmp", RgbFileFormat::kBmp},
    {"jpg", RgbFileFormat::kJpeg},
};

// How the pictures are made and named.
struct PictureOptions {
  std::string dir;  // "" for the current directory
  const Format* format = &kFormats[0];
  std::string nameTemplate;
  bool printable = false;
  bool keepIncomplete = false;  // dumps that break off are written as far as they came
  // Whatever stands under a picture's name gives way; else a free name is
  // found beside it.
  bool replaceExisting = true;
};

// Scans streams for dumps and writes their pictures: a captured file whole,
// or a port's bytes as they arrive.
class Converter {
 public:
  explicit Converter(const PictureOptions& options) : options_(options) {}

  // Scans one stream. Returns false when it could not be read or a picture
  // could not be made or written; the latter stops the whole run.
  bool ScanFile(const std::string& path, bool strict);

  // A stream fed block by block: BeginStream, FeedStream for each block,
  // EndStream. `name` is shown in messages, `port` fills the {port} field.
  // `stopAfter` complete pictures (0: no limit) end the stream.
  void BeginStream(const wxString& name, const std::string& port, bool strict, long stopAfter);
  // False when the stream must end: a picture could not be made or written,
  // or the pictures asked for are written.
  bool FeedStream(const uint8_t* bytes, size_t count);
  // The stream has ended; a dump it was inside is reported with `cutOff` (a
  // format with the stream's name and the byte offset) and handled as an
  // incomplete one. False when that picture could not be made or written.
  bool EndStream(const wxString& cutOff);

  bool WriteFailed() const { return writeFailed_; }
  // Pictures of complete dumps written.
  int CompletePictures() const { return completePictures_; }

 private:
  bool OnEvent(DumpReceiver::FeedResult event, int64_t offset);
  // Writes the dump the receiver holds: complete, or (`incomplete`) as far
  // as it came. False when the run must stop.
  bool WritePicture(bool incomplete);
  bool MakePicture(bool incomplete);
  // With --keep-incomplete, the dump that broke off in the receiver, if its
  // data had begun.
  bool KeepIncomplete();
  // The path of the next picture.
  std::string PicturePath(const DumpHeader& h, bool incomplete);

  const PictureOptions& options_;
  int pictures_ = 0;             // files written, for their numbers
  int completePictures_ = 0;
  bool writeFailed_ = false;

  // The stream being scanned.
  std::unique_ptr<DumpReceiver> receiver_;
  std::unique_ptr<CaptureScan> scan_;
  CaptureEventHandler handler_;
  wxString source_;
  std::string port_;
  long stopAfter_ = 0;
};

void Converter::BeginStream(const wxString& name, const std::string& port, bool strict,
                            long stopAfter) {
  // One receiver per stream: header values never carry over between files.
  receiver_ = std::make_unique<DumpReceiver>();
  scan_ = std::make_unique<CaptureScan>(*receiver_);
  scan_->strict = strict;
  handler_ = [this](DumpReceiver::FeedResult event, int64_t offset) {
    return OnEvent(event, offset);
  };
  source_ = name;
  port_ = port;
  stopAfter_ = stopAfter;
}

bool Converter::OnEvent(DumpReceiver::FeedResult event, int64_t offset) {
  if (event == DumpReceiver::kComplete) {
    if (!WritePicture(false)) return false;
    return stopAfter_ <= 0 || completePictures_ < stopAfter_;
  }
  if (event == DumpReceiver::kFrameError) {
    Error(wxString::Format(_("%s: frame error at byte offset %lld"), source_,
                           static_cast<long long>(offset)));
    return KeepIncomplete();
  }
  return true;
}

bool Converter::FeedStream(const uint8_t* bytes, size_t count) {
  return ScanCaptureBlock(*scan_, bytes, count, handler_);
}

bool Converter::EndStream(const wxString& cutOff) {
  // A scan stopped by its handler ended with the picture that reached the
  // count, or with one that failed: nothing behind it was examined.
  bool ok = !writeFailed_;
  if (!scan_->stopped) ok = FinishCaptureScan(*scan_, handler_);
  if (ok && !scan_->stopped && scan_->insideDump) {
    Error(wxString::Format(cutOff, source_, static_cast<long long>(scan_->streamBytes)));
    ok = KeepIncomplete();
  }
  scan_.reset();
  receiver_.reset();
  return ok;
}

bool Converter::ScanFile(const std::string& path, bool strict) {
  const bool isStdin = path == "-";
  const wxString name = isStdin ? _("standard input") : wxString::FromUTF8(path.c_str());
  const int fd = OpenForReading(path);
  if (fd < 0) {
    Error(wxString::Format(_("cannot read %s: %s"), name, SystemError(errno)));
    return false;
  }

  BeginStream(name, std::string(), strict, 0);
  std::vector<uint8_t> block(64 * 1024);
  bool readFailed = false;
  bool ok = true;
  for (;;) {
    const int n = ReadSome(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error(wxString::Format(_("cannot read %s: %s"), name, SystemError(errno)));
      readFailed = true;
      break;
    }
    if (n == 0) break;
    // A handler that stops the scan could not make or write a picture.
    ok = FeedStream(block.data(), static_cast<size_t>(n));
    if (!ok) break;
  }
  if (!isStdin) CloseFile(fd);
  if (readFailed || !ok) {
    scan_.reset();
    receiver_.reset();
    return false;
  }
  return EndStream(_("%s: the input ends inside a dump (byte offset %lld)"));
}

bool Converter::KeepIncomplete() {
  uint32_t length = 0;
  if (!options_.keepIncomplete || !receiver_->GetData(length) || length == 0) return true;
  return WritePicture(true);
}

bool Converter::WritePicture(bool incomplete) {
  // A large picture needs its pixels twice (decoder and image): where memory
  // is short, say so and stop rather than crash.
  bool made = false;
  try {
    made = MakePicture(incomplete);
  } catch (const std::bad_alloc&) {
  }
  if (!made) {
    Error(wxString::Format(_("%s: out of memory for a picture of %d x %d pixels"), source_,
                           receiver_->Header().width, receiver_->Header().height));
    writeFailed_ = true;
  }
  return made && !writeFailed_;
}

std::string Converter::PicturePath(const DumpHeader& h, bool incomplete) {
  NameFields fields;
  fields.number = pictures_;
  const std::time_t now = std::time(nullptr);
  std::tm local {};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  fields.year = local.tm_year + 1900;
  fields.month = local.tm_mon + 1;
  fields.day = local.tm_mday;
  fields.hour = local.tm_hour;
  fields.minute = local.tm_min;
  fields.second = local.tm_sec;
  fields.width = h.width;
  fields.height = h.height;
  fields.bitsPerPixel = h.bitsPerPixel;
  fields.port = port_;
  std::string stem = ExpandNameTemplate(options_.nameTemplate, fields);
  if (incomplete) stem += "-incomplete";
  const std::string prefix = options_.dir.empty() ? std::string() : options_.dir + kSeparator;
  if (options_.replaceExisting) return prefix + stem + "." + options_.format->name;
  // A name that cannot even be looked at counts as free: the write then
  // says why it fails, where counting on would never end.
  return prefix + FreeFileName(stem, options_.format->name, [&prefix](const std::string& name) {
           return DirectoryAt(prefix + name) != -1;
         });
}

// False only when memory ran out; a write that fails is reported here and
// recorded in writeFailed_.
bool Converter::MakePicture(bool incomplete) {
  const DumpHeader& h = receiver_->Header();
  uint32_t length = 0;
  const uint8_t* data = receiver_->GetData(length);

  // The receiver only takes data for dumps whose header passed its limits, so
  // the decoder's picture is the announced size; what did not arrive is white.
  RasterDecoder decoder(h.width, h.height, h.bitsPerPixel);
  decoder.Decode(data, length);
  if (decoder.Width() == 0) return true;  // nothing a picture could hold

  const size_t pixels = static_cast<size_t>(decoder.Width()) * decoder.Height();
  std::vector<uint8_t> printed;
  const uint8_t* rgb = decoder.Pixels();
  if (options_.printable) {
    printed.assign(rgb, rgb + pixels * 3);
    MakePrintable(printed.data(), pixels);
    rgb = printed.data();
  }

  ++pictures_;
  if (!incomplete) ++completePictures_;
  const std::string path = PicturePath(h, incomplete);
  const wxString shown = wxString::FromUTF8(path.c_str());

  wxString error;
  // A PNG file keeps the dump's header, as the program's own files do.
  const std::string header = HeaderComment(h.headerText);
  ImageFileText text;
  if (!header.empty()) text.emplace_back("Comment", header);
  if (!WriteRgbFile(rgb, decoder.Width(), decoder.Height(), path, options_.format->format, &error,
                    ExistingImageFile::kReplace, text)) {
    Error(wxString::Format(_("cannot write %s: %s"), shown, error));
    writeFailed_ = true;
    return true;
  }
  const wxString depth = wxString::Format(
      wxPLURAL("%d bit per pixel", "%d bits per pixel", h.bitsPerPixel), h.bitsPerPixel);
  if (incomplete) {
    Print(stdout, wxString::Format(_("%s: %d x %d pixels, %s, incomplete (%u of %d bytes)"), shown,
                                   h.width, h.height, depth, static_cast<unsigned>(length),
                                   h.byteSize));
  } else {
    Print(stdout, wxString::Format(_("%s: %d x %d pixels, %s"), shown, h.width, h.height, depth));
  }
  if (h.bitsPerPixel != 1 && h.bitsPerPixel != 3 && h.bitsPerPixel != 8) {
    Error(wxString::Format(_("%s: %d bits per pixel is not a known layout; %s is blank"), source_,
                           h.bitsPerPixel, shown));
  }
  return true;
}

// --- receiving from a port -------------------------------------------------

// Set by Ctrl+C, SIGTERM and the like: the reception ends at the next step,
// never in the middle of writing a picture.
volatile std::sig_atomic_t g_stopRequested = 0;

#ifdef _WIN32
// Set once main has finished, for a console that is being closed.
volatile LONG g_receptionFinished = 0;

BOOL WINAPI StopOnConsoleEvent(DWORD event) {
  g_stopRequested = 1;
  // Closing the console, logging off and shutting down end the process as
  // soon as this returns: the reception gets a moment to end cleanly first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    for (int i = 0; i < 40 && g_receptionFinished == 0; ++i) Sleep(100);
  }
  return TRUE;
}
#else
extern "C" void StopOnSignal(int) { g_stopRequested = 1; }
#endif

void StopReceivingOnSignals() {
#ifdef _WIN32
  SetConsoleCtrlHandler(StopOnConsoleEvent, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = StopOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // a sleep that the signal interrupts ends at once
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored by whoever started us stays ignored.
    if (sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signo, &action, nullptr);
  }
#endif
}

void SleepMs(int ms) {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(ms));
#else
  struct timespec t {};
  t.tv_sec = ms / 1000;
  t.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  nanosleep(&t, nullptr);  // a signal ends it early, which is what it is for
#endif
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Why a port could not be opened, for the user.
wxString OpenFailureReason(const wxSerialPort& port, int error) {
  const SerialOpenRefusal& refusal = port.GetOpenRefusal();
  const wxString holder =
      refusal.program.empty()
          ? wxString::Format(_("process %ld"), refusal.pid)
          : wxString::Format(_("%s (process %ld)"), wxString::FromUTF8(refusal.program), refusal.pid);
  switch (refusal.reason) {
    case SerialOpenRefusal::kConsole:
      return _("the device is the system console");
    case SerialOpenRefusal::kHeldByProcess:
      return wxString::Format(_("another program holds it open: %s"), holder);
    case SerialOpenRefusal::kLockFile:
      return wxString::Format(_("it is locked by another program: %s"), holder);
    case SerialOpenRefusal::kNone:
      break;
  }
  if (error == EINVAL) return _("the device does not take the line settings");
  return SystemError(error);
}

// The device the bytes come from, open with the instrument's line settings
// (8N1, RTS/CTS, `baud`); null with the reason in *why. A network port is
// opened a step at a time so that a stop request ends the wait, and never
// for longer than the port's own limit; with a stop request the result is
// null and *why empty. `warnings` gets the network port's warning bits.
std::unique_ptr<wxIOBase> OpenDevice(const std::string& name, long baud, wxString* why,
                                     int* warnings) {
  SerialSettings line;
  line.baudRate = static_cast<int32_t>(baud);
  line.parity = PARITY_NONE;
  line.wordLength = 8;
  line.stopBits = 1;
  line.rtsCts = 1;
  line.xonXoff = 0;
  *warnings = 0;
  why->clear();
  // Windows device names are UTF-8 for the serial library, as the words are.
  std::unique_ptr<SerialPortBase> device = MakePortDevice(name.c_str());
  errno = 0;
  if (auto* net = dynamic_cast<wxNetworkPort*>(device.get())) {
    if (net->BeginOpen(name.c_str(), &line) == 0) {
      int result;
      do {
        if (g_stopRequested) {
          net->Close();
          return nullptr;
        }
        result = net->ContinueOpen(100);
      } while (result == NETWORK_OPEN_IN_PROGRESS);
      if (result == 0) {
        *warnings = net->GetWarnings();
        return device;
      }
    }
    const int error = errno;
    *why = NetworkFailureText(net->GetOpenRefusal(), error, net->GetOpenTimeout());
    if (why->empty()) *why = SystemError(error != 0 ? error : EIO);  // never empty: that means a stop
    return nullptr;
  }
  auto* port = static_cast<wxSerialPort*>(device.get());
  if (port->Open(name.c_str(), &line) < 0) {
    *why = OpenFailureReason(*port, errno);
    return nullptr;
  }
  return device;
}

// Every byte received, appended to a file as it arrives.
struct RawCaptureFile {
  FILE* file = nullptr;
  wxString shown;
  bool failureReported = false;

  bool Open(const std::string& path) {
    shown = wxString::FromUTF8(path.c_str());
#ifdef _WIN32
    file = _wfopen(Wide(path).c_str(), L"abN");
#else
    file = std::fopen(path.c_str(), "abe");
#endif
    return file != nullptr;
  }
  // Writes `bytes` through to the system; a failure is told once and
  // reception goes on.
  void Append(const uint8_t* bytes, size_t count) {
    if (file == nullptr) return;
    errno = 0;
    if ((std::fwrite(bytes, 1, count, file) != count || std::fflush(file) != 0) &&
        !failureReported) {
      Error(wxString::Format(_("cannot write %s: %s (reception goes on)"), shown,
                             SystemError(errno != 0 ? errno : EIO)));
      failureReported = true;
    }
  }
  ~RawCaptureFile() {
    if (file != nullptr) std::fclose(file);
  }
};

struct PortOptions {
  std::string port;
  long baud = kDefaultBaud;
  long count = 0;  // complete pictures to end after; 0: no limit
  std::string rawPath;
};

wxString LineText(const PortOptions& o) {
  const wxString shown = wxString::FromUTF8(o.port.c_str());
  NetworkPortName net;
  wxNetworkPort::ParseName(o.port.c_str(), &net);
  if (net.scheme == NetworkPortName::kSocket) return wxString::Format(_("receiving from %s"), shown);
  return wxString::Format(_("receiving from %s at %ld baud, 8N1, RTS/CTS"), shown, o.baud);
}

// Says that the port is open, and the first time what a network server does
// unlike a local port: the same lines at every reconnect would only repeat.
class OpenNotice {
 public:
  explicit OpenNotice(const PortOptions& o) : o_(o) {}
  void Tell(int warnings) {
    const wxString shown = wxString::FromUTF8(o_.port.c_str());
    Error(LineText(o_));
    NetworkPortName net;
    wxNetworkPort::ParseName(o_.port.c_str(), &net);
    if (net.scheme == NetworkPortName::kSocket && !socketTold_) {
      Error(wxString::Format(
          _("%s: a raw TCP port carries bytes only: the line's rate and handshake are those "
            "the server is configured with"),
          shown));
      socketTold_ = true;
    }
    const bool dtr = (warnings & NETWORK_WARN_DTR_NOT_CONFIRMED) != 0;
    const bool rts = (warnings & NETWORK_WARN_RTS_NOT_CONFIRMED) != 0;
    if ((dtr || rts) && !linesTold_) {
      const wxString lines = dtr && rts ? _("DTR and RTS") : dtr ? wxString("DTR") : wxString("RTS");
      Error(wxString::Format(
          _("%s: warning: the server did not confirm %s (the data flows all the same)"), shown,
          lines));
      linesTold_ = true;
    }
  }

 private:
  const PortOptions& o_;
  bool socketTold_ = false;
  bool linesTold_ = false;
};

// Receives from the port until a stop is asked for, the pictures asked for
// are written, a picture cannot be written, or the port stays away for too
// long. Returns the exit status.
int ReceiveFromPort(Converter& converter, const PortOptions& o) {
  const wxString shown = wxString::FromUTF8(o.port.c_str());
  RawCaptureFile raw;
  if (!o.rawPath.empty() && !raw.Open(o.rawPath)) {
    Error(wxString::Format(_("cannot write %s: %s"), raw.shown, SystemError(errno)));
    return kExitFailure;
  }
  wxString why;
  int warnings = 0;
  OpenNotice notice(o);
  std::unique_ptr<wxIOBase> device = OpenDevice(o.port, o.baud, &why, &warnings);
  if (!device && g_stopRequested) {
    Error(_("no complete dump received"));
    return kExitNoDump;
  }
  if (!device) {
    Error(wxString::Format(_("cannot open %s: %s"), shown, why));
    return kExitFailure;
  }
  notice.Tell(warnings);

  const wxString stopped = _("%s: stopped inside a dump (byte offset %lld)");
  converter.BeginStream(shown, o.port, true, o.count);
  bool streaming = true;
  bool ok = true;
  bool gaveUp = false;
  int64_t waitStart = 0;
  int64_t nextAttempt = 0;
  std::vector<uint8_t> block(64 * 1024);
  while (!g_stopRequested) {
    if (device) {
      const int n = device->Read(reinterpret_cast<char*>(block.data()), block.size());
      if (n > 0) {
        raw.Append(block.data(), static_cast<size_t>(n));
        if (!converter.FeedStream(block.data(), static_cast<size_t>(n))) break;
        continue;
      }
      if (n == 0) {
        SleepMs(kIdlePollMs);
        continue;
      }
      // The device went away (or fails for good): what it had begun is cut
      // off, and it is opened again once it is back.
      device.reset();
      streaming = false;
      if (!converter.EndStream(_("%s: the device went away inside a dump (byte offset %lld)"))) {
        ok = false;
        break;
      }
      Error(wxString::Format(_("%s: waiting for the device..."), shown));
      waitStart = NowMs();
      nextAttempt = waitStart + kReopenIntervalMs;
      continue;
    }
    const int64_t now = NowMs();
    if (now >= nextAttempt) {
      if (now - waitStart >= kMaxWaitForDeviceMs) {
        Error(wxString::Format(_("%s did not come back within an hour: %s"), shown, why));
        gaveUp = true;
        break;
      }
      nextAttempt = now + kReopenIntervalMs;
      device = OpenDevice(o.port, o.baud, &why, &warnings);
      if (device) {
        notice.Tell(warnings);
        converter.BeginStream(shown, o.port, true, o.count);
        streaming = true;
        continue;
      }
    }
    SleepMs(static_cast<int>(std::min<int64_t>(kIdlePollMs * 5, nextAttempt - now)));
  }
  if (streaming && !converter.WriteFailed()) {
    // Ended by a signal or by --count: a dump in progress is cut off here.
    if (!converter.EndStream(stopped)) ok = false;
  }
  if (!ok || gaveUp || converter.WriteFailed()) return kExitFailure;
  if (converter.CompletePictures() > 0) return kExitPictures;
  Error(_("no complete dump received"));
  return kExitNoDump;
}

// Ends the program as the signal would have, but without the half-written
// picture: its temporary file is hidden and would stay behind.
extern "C" void RemoveUnfinishedPicture(int signo) {
  RemoveImageFileInProgress();
  signal(signo, SIG_DFL);
  raise(signo);
}

void RemoveUnfinishedPictureOnSignals() {
#ifdef _WIN32
  // The only ending signals Windows raises for a console program.
  for (int signo : {SIGINT, SIGTERM}) signal(signo, RemoveUnfinishedPicture);
#else
  struct sigaction action {};
  action.sa_handler = RemoveUnfinishedPicture;
  sigemptyset(&action.sa_mask);
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored by whoever started us stays ignored.
    if (sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signo, &action, nullptr);
  }
#endif
}

// Creates `dir` and its missing parents.
bool MakeDirectories(const std::string& dir, int& error) {
  const int kind = DirectoryAt(dir);
  if (kind == 1) return true;
  if (kind == 0) {
    error = ENOTDIR;
    return false;
  }
  const std::string::size_type slash = dir.find_last_of(kSeparators);
  // Stop at the root and, on Windows, at a drive ("C:").
  if (slash != std::string::npos && slash > 0 && dir[slash - 1] != ':') {
    if (!MakeDirectories(dir.substr(0, slash), error)) return false;
  }
  if (MakeDirectory(dir) != 0 && errno != EEXIST) {
    error = errno;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The toolkit's base library only: no display is opened or needed.
  const ToolStartup startup("trvdecode", argc, argv);
  if (!startup.IsOk()) return kExitFailure;

  const std::vector<std::string> args = CommandLineWords(argc, argv);
  PictureOptions pictures;
  PortOptions port;
  bool baudGiven = false, countGiven = false;
  std::string nameTemplate;
  bool templateGiven = false;
  std::vector<std::string> files;
  bool strict = false;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--strict") {
      strict = true;
    } else if (arg == "--printable") {
      pictures.printable = true;
    } else if (arg == "--keep-incomplete") {
      pictures.keepIncomplete = true;
    } else if (arg == "--help" || arg == "-h") {
      Print(stdout, Usage());
      return 0;
    } else if (arg == "-o" || arg == "-f" || arg == "-t" || arg == "-r" || arg == "--port" ||
               arg == "--baud" || arg == "--count") {
      const wxString shown = wxString::FromUTF8(arg.c_str());
      if (i + 1 >= args.size()) {
        return UsageError(wxString::Format(_("option %s needs a value"), shown));
      }
      const std::string value = args[++i];
      const wxString shownValue = wxString::FromUTF8(value.c_str());
      if (arg == "-o") {
        if (value.empty()) return UsageError(_("option -o needs a directory"));
        std::string dir = value;
        // The paths the tool prints use one separator, the system's own.
        std::replace_if(dir.begin(), dir.end(),
                        [](char c) { return std::strchr(kSeparators, c) != nullptr; }, kSeparator);
        while (dir.size() > 1 && dir.back() == kSeparator) dir.pop_back();
        pictures.dir = dir;
      } else if (arg == "-f") {
        pictures.format = nullptr;
        for (const Format& f : kFormats) {
          if (value == f.name) pictures.format = &f;
        }
        if (pictures.format == nullptr) {
          return UsageError(
              wxString::Format(_("unknown picture format '%s' (use png, bmp or jpg)"), shownValue));
        }
      } else if (arg == "-t") {
        if (value.empty()) return UsageError(_("option -t needs a template"));
        const std::string unknown = UnknownNameField(value);
        if (!unknown.empty()) {
          return UsageError(wxString::Format(
              _("the template %s has the unknown field %s (known: {n} {n:4} {date} {time} {w} "
                "{h} {b} {port})"),
              shownValue, wxString::FromUTF8(unknown.c_str())));
        }
        nameTemplate = value;
        templateGiven = true;
      } else if (arg == "-r") {
        if (value.empty()) return UsageError(_("option -r needs a file"));
        port.rawPath = value;
      } else if (arg == "--port") {
        if (value.empty()) return UsageError(_("option --port needs a port"));
        port.port = value;
      } else if (arg == "--baud") {
        if (!ParseLong(value, 50, 4000000, port.baud)) {
          return UsageError(wxString::Format(
              _("invalid line rate '%s' (a number of bits per second, 50 to 4000000)"),
              shownValue));
        }
        baudGiven = true;
      } else {
        if (!ParseLong(value, 1, 1000000000L, port.count)) {
          return UsageError(
              wxString::Format(_("invalid count '%s' (a whole number from 1)"), shownValue));
        }
        countGiven = true;
      }
    } else {
      return UsageError(wxString::Format(_("unknown option '%s'"), wxString::FromUTF8(arg.c_str())));
    }
  }
  const bool live = !port.port.empty();
  if (live && !files.empty()) return UsageError(_("give either --port or input files, not both"));
  if (!live && (baudGiven || countGiven || !port.rawPath.empty())) {
    return UsageError(_("--baud, --count and -r apply to --port only"));
  }
  if (!live && files.empty()) return UsageError(_("no input file given"));
  pictures.nameTemplate =
      templateGiven ? nameTemplate : std::string(live ? kDefaultNameTemplate : kFileNameTemplate);
  // A service started again after a restart must not overwrite what it
  // received before.
  pictures.replaceExisting = !live;

  if (!pictures.dir.empty()) {
    int error = 0;
    if (!MakeDirectories(pictures.dir, error)) {
      Error(wxString::Format(_("cannot create the directory %s: %s"),
                             wxString::FromUTF8(pictures.dir.c_str()), SystemError(error)));
      return kExitFailure;
    }
  }
  if (pictures.dir == ".") pictures.dir.clear();

  Converter converter(pictures);
  if (live) {
    wxSerialPort::UseSharedLockFiles();  // as grabix does
    StopReceivingOnSignals();
    const int status = ReceiveFromPort(converter, port);
#ifdef _WIN32
    g_receptionFinished = 1;
#endif
    return status;
  }

  RemoveUnfinishedPictureOnSignals();
  bool failed = false;
  for (const std::string& file : files) {
    if (!converter.ScanFile(file, strict)) failed = true;
    if (converter.WriteFailed()) break;
  }
  if (failed) return kExitFailure;
  if (converter.CompletePictures() > 0) return kExitPictures;
  // An exit status alone leaves the user guessing at a file of the wrong kind.
  Error(_("no complete dump found"));
  return kExitNoDump;
}
