// trvdecode: turns captured serial streams of TRV screen dumps into picture
// files, without a display.
//
//   trvdecode [-o DIR] [-f png|bmp|jpg] [--strict] [--printable] [--keep-incomplete] FILE...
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
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "base/command_line_words.h"
#include "imagefile/image_file_writer.h"
#include "dump/capture_scan.h"
#include "dump/dump_receiver.h"
#include "dump/header_comment.h"
#include "dump/printable_colours.h"
#include "dump/raster_decoder.h"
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
                                          // memory exhausted

wxString Usage() {
  return _("Usage: trvdecode [-o DIR] [-f png|bmp|jpg] [--strict] [--printable]\n"
           "                 [--keep-incomplete] FILE...\n"
           "Decodes the screen dumps of a TRV instrument captured from its serial line\n"
           "(for example with a terminal program's log) into picture files.\n"
           "\n"
           "  -o DIR    write the pictures into DIR (created if missing; default: the\n"
           "            current directory)\n"
           "  -f FMT    picture format: png (default), bmp or jpg\n"
           "  --strict  take the bytes exactly as the instrument sends them: a CR before\n"
           "            an LF breaks a frame\n"
           "  --printable  write the pictures in printable colours: the background\n"
           "            becomes white and the other colours keep their hue with their\n"
           "            lightness turned round (light lines print dark)\n"
           "  --keep-incomplete  write a dump that breaks off (a broken frame, or the\n"
           "            end of the input inside it) as far as it came, as\n"
           "            dump-NNNN-incomplete.png; without it such a dump is skipped\n"
           "  --help    show this text and exit\n"
           "\n"
           "Each FILE, or - for standard input, is scanned for dumps. A CR directly before\n"
           "an LF counts as part of the line end, as terminal logs write it. Every complete\n"
           "dump becomes DIR/dump-0001.png, dump-0002.png, ... numbered across all files;\n"
           "existing files of these names are replaced. A broken frame is reported with\n"
           "its byte offset and scanning goes on; its dump is skipped unless\n"
           "--keep-incomplete is given.\n"
           "\n"
           "Exit status: 0 when pictures were written, 1 when the input held no complete\n"
           "dump, 2 on a usage error, a file that cannot be read or written, or when the\n"
           "memory runs out.");
}

struct Format {
  const char* name;       // as given with -f, and the file extension
  wxBitmapType type;
};
const Format kFormats[] = {
    {"png", wxBITMAP_TYPE_PNG},
    {"bmp", wxBITMAP_TYPE_BMP},
    {"jpg", wxBITMAP_TYPE_JPEG},
};

class Converter {
 public:
  Converter(const std::string& dir, const Format& format, bool strict, bool printable,
            bool keepIncomplete)
      : dir_(dir),
        format_(format),
        strict_(strict),
        printable_(printable),
        keepIncomplete_(keepIncomplete) {}

  // Scans one stream. Returns false when it could not be read or a picture
  // could not be made or written; the latter stops the whole run.
  bool ScanFile(const std::string& path);

  bool WriteFailed() const { return writeFailed_; }
  // Pictures of complete dumps written.
  int CompletePictures() const { return completePictures_; }

 private:
  // Writes the dump the receiver holds: complete, or (`incomplete`) as far
  // as it came. False when the run must stop.
  bool WritePicture(const DumpReceiver& receiver, const wxString& source, bool incomplete);
  bool MakePicture(const DumpReceiver& receiver, const wxString& source, bool incomplete);
  // With --keep-incomplete, the dump that broke off in the receiver, if its
  // data had begun.
  bool KeepIncomplete(const DumpReceiver& receiver, const wxString& source);

  std::string dir_;
  const Format& format_;
  bool strict_ = false;  // CR LF is not a line end
  bool printable_ = false;
  bool keepIncomplete_ = false;  // dumps that break off are written as far as they came
  int pictures_ = 0;             // files written, for their numbers
  int completePictures_ = 0;
  bool writeFailed_ = false;
};

bool Converter::ScanFile(const std::string& path) {
  const bool isStdin = path == "-";
  const wxString name = isStdin ? _("standard input") : wxString::FromUTF8(path.c_str());
  const int fd = OpenForReading(path);
  if (fd < 0) {
    Error(wxString::Format(_("cannot read %s: %s"), name, SystemError(errno)));
    return false;
  }

  // One receiver per stream: header values never carry over between files.
  DumpReceiver receiver;
  CaptureScan scan(receiver);
  scan.strict = strict_;
  const CaptureEventHandler handler = [&](DumpReceiver::FeedResult event, int64_t offset) {
    if (event == DumpReceiver::kComplete) return WritePicture(receiver, name, false);
    if (event == DumpReceiver::kFrameError) {
      Error(wxString::Format(_("%s: frame error at byte offset %lld"), name,
                             static_cast<long long>(offset)));
      return KeepIncomplete(receiver, name);
    }
    return true;
  };
  std::vector<uint8_t> block(64 * 1024);
  bool ok = true;
  for (;;) {
    const int n = ReadSome(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error(wxString::Format(_("cannot read %s: %s"), name, SystemError(errno)));
      ok = false;
      break;
    }
    // A handler that stops the scan could not make or write a picture.
    ok = n == 0 ? FinishCaptureScan(scan, handler)
                : ScanCaptureBlock(scan, block.data(), static_cast<size_t>(n), handler);
    if (n == 0 || !ok) break;
  }
  if (!isStdin) CloseFile(fd);

  if (ok && scan.insideDump) {
    Error(wxString::Format(_("%s: the input ends inside a dump (byte offset %lld)"), name,
                           static_cast<long long>(scan.streamBytes)));
    ok = KeepIncomplete(receiver, name);
  }
  return ok;
}

bool Converter::KeepIncomplete(const DumpReceiver& receiver, const wxString& source) {
  uint32_t length = 0;
  if (!keepIncomplete_ || !receiver.GetData(length) || length == 0) return true;
  return WritePicture(receiver, source, true);
}

bool Converter::WritePicture(const DumpReceiver& receiver, const wxString& source,
                             bool incomplete) {
  // A large picture needs its pixels twice (decoder and image): where memory
  // is short, say so and stop rather than crash.
  bool made = false;
  try {
    made = MakePicture(receiver, source, incomplete);
  } catch (const std::bad_alloc&) {
  }
  if (!made) {
    Error(wxString::Format(_("%s: out of memory for a picture of %d x %d pixels"), source,
                           receiver.Header().width, receiver.Header().height));
    writeFailed_ = true;
  }
  return made && !writeFailed_;
}

// False only when memory ran out; a write that fails is reported here and
// recorded in writeFailed_.
bool Converter::MakePicture(const DumpReceiver& receiver, const wxString& source,
                            bool incomplete) {
  const DumpHeader& h = receiver.Header();
  uint32_t length = 0;
  const uint8_t* data = receiver.GetData(length);

  // The receiver only takes data for dumps whose header passed its limits, so
  // the decoder's picture is the announced size; what did not arrive is white.
  RasterDecoder decoder(h.width, h.height, h.bitsPerPixel);
  decoder.Decode(data, length);
  if (decoder.Width() == 0) return true;  // nothing a picture could hold

  wxImage image;
  {
    wxLogNull quiet;  // a failed allocation is reported as such below
    image.Create(decoder.Width(), decoder.Height(), false);
  }
  if (!image.IsOk() || image.GetData() == nullptr) return false;
  std::memcpy(image.GetData(), decoder.Pixels(),
              static_cast<size_t>(decoder.Width()) * decoder.Height() * 3);
  if (printable_) MakePrintable(image.GetData(), static_cast<size_t>(decoder.Width()) * decoder.Height());

  ++pictures_;
  if (!incomplete) ++completePictures_;
  char file[64];
  std::snprintf(file, sizeof file, incomplete ? "dump-%04d-incomplete.%s" : "dump-%04d.%s",
                pictures_, format_.name);
  const std::string path = dir_.empty() ? std::string(file) : dir_ + kSeparator + file;
  const wxString shown = wxString::FromUTF8(path.c_str());

  // The names are the tool's own: whatever stands under one gives way.
  wxString error;
  // A PNG file keeps the dump's header, as the program's own files do.
  const std::string header = HeaderComment(h.headerText);
  ImageFileText text;
  if (!header.empty()) text.emplace_back("Comment", header);
  if (!WriteImageFile(image, path, &error, format_.type, ExistingImageFile::kReplace, text)) {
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
    Error(wxString::Format(_("%s: %d bits per pixel is not a known layout; %s is blank"), source,
                           h.bitsPerPixel, shown));
  }
  return true;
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
  // Base library and image handlers only: no display is opened or needed.
  const ToolStartup startup("trvdecode", argc, argv);
  if (!startup.IsOk()) return kExitFailure;

  const std::vector<std::string> args = CommandLineWords(argc, argv);
  std::string dir;
  const Format* format = &kFormats[0];
  std::vector<std::string> files;
  bool strict = false;
  bool printable = false;
  bool keepIncomplete = false;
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
      printable = true;
    } else if (arg == "--keep-incomplete") {
      keepIncomplete = true;
    } else if (arg == "--help" || arg == "-h") {
      Print(stdout, Usage());
      return 0;
    } else if (arg == "-o" || arg == "-f") {
      if (i + 1 >= args.size()) {
        return UsageError(wxString::Format(_("option %s needs a value"), arg));
      }
      const std::string value = args[++i];
      if (arg == "-o") {
        if (value.empty()) return UsageError(_("option -o needs a directory"));
        dir = value;
        // The paths the tool prints use one separator, the system's own.
        std::replace_if(dir.begin(), dir.end(),
                        [](char c) { return std::strchr(kSeparators, c) != nullptr; }, kSeparator);
        while (dir.size() > 1 && dir.back() == kSeparator) dir.pop_back();
      } else {
        format = nullptr;
        for (const Format& f : kFormats) {
          if (value == f.name) format = &f;
        }
        if (format == nullptr) {
          return UsageError(
              wxString::Format(_("unknown picture format '%s' (use png, bmp or jpg)"), value));
        }
      }
    } else {
      return UsageError(wxString::Format(_("unknown option '%s'"), arg));
    }
  }
  if (files.empty()) return UsageError(_("no input file given"));

  wxImage::AddHandler(new wxPNGHandler);
  wxImage::AddHandler(new wxJPEGHandler);
  // The BMP handler is always present.

  if (!dir.empty()) {
    int error = 0;
    if (!MakeDirectories(dir, error)) {
      Error(wxString::Format(_("cannot create the directory %s: %s"), wxString::FromUTF8(dir.c_str()),
                             SystemError(error)));
      return kExitFailure;
    }
  }

  RemoveUnfinishedPictureOnSignals();
  Converter converter(dir == "." ? std::string() : dir, *format, strict, printable,
                      keepIncomplete);
  bool failed = false;
  for (const std::string& file : files) {
    if (!converter.ScanFile(file)) failed = true;
    if (converter.WriteFailed()) break;
  }
  if (failed) return kExitFailure;
  if (converter.CompletePictures() > 0) return kExitPictures;
  // An exit status alone leaves the user guessing at a file of the wrong kind.
  Error(_("no complete dump found"));
  return kExitNoDump;
}
