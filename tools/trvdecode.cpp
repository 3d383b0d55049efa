// trvdecode: turns captured serial streams of TRV screen dumps into picture
// files, without a display.
//
//   trvdecode [-o DIR] [-f png|bmp|jpg] FILE...
//
// Each FILE ("-" for standard input) is one byte stream, scanned with the same
// receiver and decoder the program uses on the serial line.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/intl.h>

#include "imagefile/image_file_writer.h"
#include "dump/dump_receiver.h"
#include "dump/raster_decoder.h"
#include "tools/tool_common.h"

namespace {

// Exit statuses.
constexpr int kExitPictures = 0;          // at least one picture written, nothing failed
constexpr int kExitNoDump = 1;            // the input held no complete dump
constexpr int kExitFailure = kExitUsage;  // usage error, unreadable input, unwritable output

wxString Usage() {
  return _("Usage: trvdecode [-o DIR] [-f png|bmp|jpg] FILE...\n"
           "Decodes the screen dumps of a TRV instrument captured from its serial line\n"
           "(for example with a terminal program's log) into picture files.\n"
           "\n"
           "  -o DIR   write the pictures into DIR (created if missing; default: the\n"
           "           current directory)\n"
           "  -f FMT   picture format: png (default), bmp or jpg\n"
           "  --help   show this text and exit\n"
           "\n"
           "Each FILE, or - for standard input, is scanned for dumps. Every complete dump\n"
           "becomes DIR/dump-0001.png, dump-0002.png, ... numbered across all files;\n"
           "existing files of these names are replaced. A broken frame is reported with\n"
           "its byte offset and scanning goes on.\n"
           "\n"
           "Exit status: 0 when pictures were written, 1 when the input held no complete\n"
           "dump, 2 on a usage error or a file that cannot be read or written.");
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
  Converter(const std::string& dir, const Format& format) : dir_(dir), format_(format) {}

  // Scans one stream. Returns false when it could not be read or a picture
  // could not be written; the latter stops the whole run.
  bool ScanFile(const std::string& path);

  bool WriteFailed() const { return writeFailed_; }
  int Pictures() const { return pictures_; }

 private:
  bool WritePicture(const DumpReceiver& receiver, const wxString& source);

  std::string dir_;
  const Format& format_;
  int pictures_ = 0;
  bool writeFailed_ = false;
};

bool Converter::ScanFile(const std::string& path) {
  const bool isStdin = path == "-";
  const wxString name = isStdin ? _("standard input") : wxString::FromUTF8(path.c_str());
  const int fd = isStdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Error(wxString::Format(_("cannot read %s: %s"), name, SystemError(errno)));
    return false;
  }

  // One receiver per stream: header values never carry over between files.
  DumpReceiver receiver;
  std::vector<uint8_t> block(64 * 1024);
  int64_t base = 0;  // stream offset of the block
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error(wxString::Format(_("cannot read %s: %s"), name, SystemError(errno)));
      ok = false;
      break;
    }
    if (n == 0) break;

    const bool fed = FeedDumpBlock(
        receiver, block.data(), static_cast<int32_t>(n),
        [&](DumpReceiver::FeedResult event, int32_t offset) {
          if (event == DumpReceiver::kComplete) return WritePicture(receiver, name);
          if (event == DumpReceiver::kFrameError) {
            Error(wxString::Format(_("%s: frame error at byte offset %lld"), name,
                                   static_cast<long long>(base + offset)));
          }
          return true;
        });
    if (!fed) {  // a picture could not be written
      ok = false;
      break;
    }
    base += n;
  }
  if (!isStdin) close(fd);

  if (ok && receiver.InsideDump()) {
    Error(wxString::Format(_("%s: the input ends inside a dump (byte offset %lld)"), name,
                           static_cast<long long>(base)));
  }
  return ok;
}

bool Converter::WritePicture(const DumpReceiver& receiver, const wxString& source) {
  const DumpHeader& h = receiver.header;
  uint32_t length = 0;
  const uint8_t* data = receiver.GetData(length);

  // The receiver only completes dumps whose header passed its limits, so the
  // decoder's picture is the announced size.
  RasterDecoder decoder(h.width, h.height, h.bitsPerPixel);
  decoder.Decode(data, length);
  if (decoder.Width() == 0) return true;  // nothing a picture could hold

  wxImage image(decoder.Width(), decoder.Height(), false);
  std::memcpy(image.GetData(), decoder.Pixels(),
              static_cast<size_t>(decoder.Width()) * decoder.Height() * 3);

  ++pictures_;
  char file[64];
  std::snprintf(file, sizeof file, "dump-%04d.%s", pictures_, format_.name);
  const std::string path = dir_.empty() ? std::string(file) : dir_ + "/" + file;
  const wxString shown = wxString::FromUTF8(path.c_str());

  // The names are the tool's own: whatever stands under one gives way.
  wxString error;
  if (!WriteImageFile(image, path, &error, format_.type, ExistingImageFile::kReplace)) {
    Error(wxString::Format(_("cannot write %s: %s"), shown, error));
    writeFailed_ = true;
    return false;
  }
  const wxString depth = wxString::Format(
      wxPLURAL("%d bit per pixel", "%d bits per pixel", h.bitsPerPixel), h.bitsPerPixel);
  Print(stdout, wxString::Format(_("%s: %d x %d pixels, %s"), shown, h.width, h.height, depth));
  if (h.bitsPerPixel != 1 && h.bitsPerPixel != 3 && h.bitsPerPixel != 8) {
    Error(wxString::Format(_("%s: %d bits per pixel is not a known layout; %s is blank"), source,
                           h.bitsPerPixel, shown));
  }
  return true;
}

// Creates `dir` and its missing parents.
bool MakeDirectories(const std::string& dir, int& error) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = ENOTDIR;
    return false;
  }
  const std::string::size_type slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (!MakeDirectories(dir.substr(0, slash), error)) return false;
  }
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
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

  std::string dir;
  const Format* format = &kFormats[0];
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      Print(stdout, Usage());
      return 0;
    } else if (arg == "-o" || arg == "-f") {
      if (i + 1 >= argc) {
        return UsageError(wxString::Format(_("option %s needs a value"), arg));
      }
      const std::string value = argv[++i];
      if (arg == "-o") {
        if (value.empty()) return UsageError(_("option -o needs a directory"));
        dir = value;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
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

  Converter converter(dir == "." ? std::string() : dir, *format);
  bool failed = false;
  for (const std::string& file : files) {
    if (!converter.ScanFile(file)) failed = true;
    if (converter.WriteFailed()) break;
  }
  if (failed) return kExitFailure;
  return converter.Pictures() > 0 ? kExitPictures : kExitNoDump;
}
