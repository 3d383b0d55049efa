// trvsim: behaves like a TRV instrument that prints its screen to its serial
// interface, so that grabix can be tried, demonstrated and tested without one.
//
//   trvsim [--port PATH | --pty LINK | --output FILE] [--baud N] [--bpp 1|3|8]
//          [--dither] [--count N] [--interval SECONDS] [IMAGE...]

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "base/command_line_words.h"
#include "dump/dump_receiver.h"
#include "tools/sim_line.h"
#include "tools/sim_picture.h"
#include "tools/sim_screens.h"
#include "tools/tool_common.h"

namespace {

// ParseOptions and Run also use -1, which is never an exit status: from ParseOptions it means
// carry on, from Run it means the run was stopped early.
constexpr int kExitOk = 0;
constexpr int kExitLineFailed = 1;
// kExitUsage (2) also ends a run with a picture that cannot be read.

constexpr int kDefaultBaud = 115200;
// Seconds between two dumps. ParseOptions replaces it with 0 when writing to a file without
// --interval.
constexpr double kDefaultLineInterval = 2.0;
// Every byte costs ten bit times on the line, so 115200 baud carries 11520 bytes per second.
constexpr int kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

// Progress goes to standard error too: standard output may carry the stream.
void Note(const wxString& text) { Error(text); }

// One translatable string. The defaults quoted in it are typed in by hand, so a change to
// kDefaultBaud, kDefaultLineInterval or the accepted --bpp values has to be repeated here.
wxString Usage() {
  return _(
      "Usage: trvsim [--port PATH | --pty LINK | --output FILE] [--baud N] [--bpp 1|3|8]\n"
      "              [--dither] [--count N] [--interval SECONDS] [IMAGE...]\n"
      "Behaves like a TRV instrument printing its screen on its serial interface:\n"
      "sends each IMAGE (PNG, BMP, JPEG, ...) as a screen dump, or three built-in\n"
      "test screens (colour bars, a monochrome grid with text, a waveform) when no\n"
      "IMAGE is given.\n"
      "\n"
      "Where the dumps go (exactly one of):\n"
      "  --pty LINK          create a pseudo-terminal and make LINK a symbolic link\n"
      "                      to it; start grabix with -p LINK and connect. Each dump\n"
      "                      is sent once a program has the line open; after the\n"
      "                      last one the line stays until the program closes it.\n"
      "                      LINK is removed on exit.\n"
      "  --port PATH         send on a serial device, 8N1 (e.g. /dev/ttyUSB0), or\n"
      "                      through a serial device server: rfc2217://HOST:PORT\n"
      "                      sets the server's line, socket://HOST:PORT sends the\n"
      "                      bytes only\n"
      "  --output FILE       write the stream to FILE, - for standard output (a\n"
      "                      capture file for trvdecode)\n"
      "\n"
      "Options:\n"
      "  --baud N            line rate (default 115200; the older model TRV-S uses\n"
      "                      38400). The bytes are paced at N / 10 per second, so a\n"
      "                      picture grows on screen as it does with the instrument.\n"
      "                      With --output the stream is written at once unless\n"
      "                      --baud is given.\n"
      "  --rtscts            hardware handshake on --port\n"
      "  --bpp 1|3|8         layout: 1 monochrome, 3 three colour planes (320 x 240,\n"
      "                      pictures scaled to fit), 8 packed colour (default 8;\n"
      "                      without it each built-in screen uses its own layout)\n"
      "  --dither            error diffusion instead of the nearest colour\n"
      "  --count N           send the set of pictures N times (default 1; 0 repeats\n"
      "                      until stopped)\n"
      "  --interval SECONDS  pause between two dumps (default 2; 0 with --output)\n"
      "  -h, --help          show this text and exit\n"
      "\n"
      "Exit status: 0 when everything was sent, 1 when the line failed, 2 on a usage\n"
      "error or a picture that cannot be read.");
}

// Filled by ParseOptions and read-only afterwards. The meaning of where follows target: the link
// to create, the device or server to send to, or the file to write.
struct Options {
  enum Target { kNone, kPty, kPort, kFile } target = kNone;
  std::string where;
  int baud = kDefaultBaud;
  // Tells an explicit --baud from the default: Run paces a file only when the rate was asked for.
  bool baudGiven = false;
  int bitsPerPixel = 0;  // 0: not given
  bool dither = false;
  bool rtsCts = false;
  // 0 repeats the set until the run is stopped.
  long count = 1;
  double interval = kDefaultLineInterval;
  // Keeps an explicit --interval from being reset to 0 for a file.
  bool intervalGiven = false;
  std::vector<std::string> images;
};

// Decimal point only, whatever the locale says.
bool ParseSeconds(const std::string& text, double& value) {
  double v = 0;
  const char* end = text.data() + text.size();
  // The fixed format takes no exponent: for "1e3" parsing stops at the e, r.ptr falls short of end
  // and the text is refused. "inf" and "nan" do parse, hence the isfinite test below. value is
  // left untouched on failure.
  const auto r = std::from_chars(text.data(), end, v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < 0 || v > 86400.0) {
    return false;
  }
  value = v;
  return true;
}

// Returns -1 when the options are fine, else the exit status.
int ParseOptions(const std::vector<std::string>& args, Options& o) {
  bool optionsEnded = false;
  // Starts at 1 because the first word is the program's own name.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    // A lone "-" counts as a picture name here; it means standard output only as the value of
    // --output, which is consumed further down.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      o.images.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help wins over anything after it, which is then not examined, but a mistake earlier on the
    // command line is reported first.
    if (arg == "-h" || arg == "--help") {
      Print(stdout, Usage());
      return kExitOk;
    }
    // --name=value or --name value
    std::string value;
    bool hasValue = false;
    const std::string::size_type eq = arg.find('=');
    // Only the first '=' splits, so --output=a=b gives the option --output and the value a=b.
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    const wxString shown = wxString::FromUTF8(arg.c_str());
    if (arg == "--dither" || arg == "--rtscts") {
      if (hasValue) return UsageError(wxString::Format(_("option %s takes no value"), shown));
      (arg == "--dither" ? o.dither : o.rtsCts) = true;
      continue;
    }
    const bool known = arg == "--port" || arg == "--pty" || arg == "--output" || arg == "--baud" ||
                       arg == "--bpp" || arg == "--count" || arg == "--interval";
    if (!known) return UsageError(wxString::Format(_("unknown option '%s'"), shown));
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        return UsageError(wxString::Format(_("option %s needs a value"), shown));
      }
      // The next word is taken as the value even if it starts with a dash, which is what makes
      // "--output -" work. Advancing i keeps it from being parsed again as an option or a picture.
      value = args[++i];
    }
    const wxString shownValue = wxString::FromUTF8(value.c_str());

    if (arg == "--port" || arg == "--pty" || arg == "--output") {
      // Repeating the same option is refused as well, since any earlier target counts.
      if (o.target != Options::kNone) {
        return UsageError(_("give only one of --port, --pty and --output"));
      }
      if (value.empty()) return UsageError(wxString::Format(_("option %s needs a path"), shown));
      o.target = arg == "--port" ? Options::kPort : arg == "--pty" ? Options::kPty : Options::kFile;
      o.where = value;
    } else if (arg == "--baud") {
      long v = 0;
      // The upper bound also keeps the value within an int for the cast below.
      if (!ParseLong(value, 50, 4000000, v)) {
        return UsageError(wxString::Format(
            _("invalid line rate '%s' (a number of bits per second, 50 to 4000000)"), shownValue));
      }
      o.baud = static_cast<int>(v);
      o.baudGiven = true;
    } else if (arg == "--bpp") {
      long v = 0;
      // The range alone would let 2 and 4 to 7 through, so the three layouts are tested one by
      // one.
      if (!ParseLong(value, 1, 8, v) || (v != 1 && v != 3 && v != 8)) {
        return UsageError(
            wxString::Format(_("invalid layout '%s' (bits per pixel: 1, 3 or 8)"), shownValue));
      }
      o.bitsPerPixel = static_cast<int>(v);
    } else if (arg == "--count") {
      if (!ParseLong(value, 0, 1000000000L, o.count)) {
        return UsageError(wxString::Format(
            _("invalid count '%s' (a whole number, 0 for no end)"), shownValue));
      }
    } else if (arg == "--interval") {
      if (!ParseSeconds(value, o.interval)) {
        return UsageError(wxString::Format(
            _("invalid interval '%s' (seconds, 0 to 86400, such as 2 or 0.5)"), shownValue));
      }
      o.intervalGiven = true;
    }
  }
  if (o.target == Options::kNone) {
    return UsageError(_("say where the dumps go: --pty LINK, --port PATH or --output FILE"));
  }
  // Done after the loop because options come in any order: --interval may follow --output.
  if (o.target == Options::kFile && !o.intervalGiven) o.interval = 0;
  if (o.target != Options::kPort && o.rtsCts) {
    return UsageError(_("--rtscts applies to --port only"));
  }
  // Must come after the default above, which is what turns a plain "--output FILE --count 0" into
  // an interval of 0.
  if (o.target == Options::kFile && o.count == 0 && o.interval <= 0) {
    return UsageError(_("--count 0 with --output needs an --interval, or the file grows without end"));
  }
  return -1;
}

// Reads one picture file as RGB; transparent parts become white, as on paper.
bool LoadPicture(const std::string& path, RgbPicture& out) {
  wxImage image;
  {
    wxLogNull quiet;  // reported once, by the caller
    if (!image.LoadFile(wxString::FromUTF8(path.c_str())) || !image.IsOk()) return false;
  }
  // Turns a mask into an alpha channel, so that the loop below has one kind of transparency to
  // blend.
  if (image.HasMask() && !image.HasAlpha()) image.InitAlpha();
  const int w = image.GetWidth(), h = image.GetHeight();
  out = RgbPicture(w, h);
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  // The cast makes the product a size_t; as an int it could overflow for a very large picture.
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    for (int c = 0; c < 3; ++c) {
      int v = rgb[i * 3 + c];
      // Blends over white, with 127 added to round to the nearest value. Black at alpha 128 gives
      // (0 + 255 * 127 + 127) / 255 = 127; alpha 0 gives 255 and alpha 255 leaves v unchanged.
      if (alpha) v = (v * alpha[i] + 255 * (255 - alpha[i]) + 127) / 255;
      out.pixels[i * 3 + c] = static_cast<uint8_t>(v);
    }
  }
  return true;
}

// Resizes to exactly w x h without regard to the aspect; FitToLayout works out proportions and
// keeps both sides at 1 or more.
RgbPicture Scaled(const RgbPicture& in, int w, int h) {
  // The final true means wxImage borrows the pixels and does not free them, so in must outlive
  // image. The const_cast holds because Scale builds a new image and leaves the source alone.
  wxImage image(in.width, in.height, const_cast<unsigned char*>(in.pixels.data()), true);
  wxImage scaled = image.Scale(w, h, wxIMAGE_QUALITY_HIGH);
  RgbPicture out(w, h);
  std::memcpy(out.pixels.data(), scaled.GetData(), out.pixels.size());
  return out;
}

// Brings a picture to a size its layout can carry: layout 3 is always
// 320 x 240 (scaled to fit, keeping the aspect, centred on black); the
// others keep their size unless it exceeds what a receiver accepts.
RgbPicture FitToLayout(const RgbPicture& in, int bitsPerPixel) {
  if (bitsPerPixel == 3) {
    if (in.width == kPlanesWidth && in.height == kPlanesHeight) return in;
    // The smaller ratio makes both sides fit: 800 x 400 gives min(0.4, 0.6) = 0.4, hence 320 x 160
    // with 40 black rows above and below.
    const double scale = std::min(static_cast<double>(kPlanesWidth) / in.width,
                                  static_cast<double>(kPlanesHeight) / in.height);
    // The lower bound matters for very long, thin pictures: 10000 x 10 scales by 0.032, and its
    // height of 0.32 would round to 0.
    const int w = std::max(1, std::min(kPlanesWidth, static_cast<int>(std::lround(in.width * scale))));
    const int h =
        std::max(1, std::min(kPlanesHeight, static_cast<int>(std::lround(in.height * scale))));
    const RgbPicture scaled = Scaled(in, w, h);
    RgbPicture out(kPlanesWidth, kPlanesHeight, 0, 0, 0);
    const int x0 = (kPlanesWidth - w) / 2, y0 = (kPlanesHeight - h) / 2;
    // Copied row by row because the rows of out are wider than those of scaled whenever there are
    // bars at the sides.
    for (int y = 0; y < h; ++y) {
      std::memcpy(out.At(x0, y0 + y), scaled.At(0, y), static_cast<size_t>(w) * 3);
    }
    return out;
  }
  // The largest side a receiver takes is a multiple of 8, so the width
  // padding never pushes a fitted picture over it.
  const int limit = static_cast<int>(kMaxDumpDimension);
  if (in.width <= limit && in.height <= limit) return in;
  // Only shrinks, as smaller pictures have returned already. The sizes below are cut down rather
  // than rounded, so they stay within the limit.
  const double scale = std::min(static_cast<double>(limit) / in.width,
                                static_cast<double>(limit) / in.height);
  return Scaled(in, std::max(1, std::min(limit, static_cast<int>(in.width * scale))),
                std::max(1, std::min(limit, static_cast<int>(in.height * scale))));
}

// One dump ready to send. main fills name and dump first, and stream for all items in a later
// pass; Run only reads them.
struct Item {
  wxString name;
  SimDump dump;
  std::string stream;
};

// Expects the screen's own layout, not the one forced by --bpp, so the colour bars keep their name
// when sent in monochrome.
wxString BuiltInName(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8:
      return _("colour bars");
    case 1:
      return _("monochrome grid");
    default:
      return _("waveform");
  }
}

wxString Describe(const Item& item) {
  // The plural form follows the bits per pixel: "1 bit", but "3 bits" and "8 bits".
  return wxString::Format(
      wxPLURAL("%s: %d x %d pixels, %d bit per pixel", "%s: %d x %d pixels, %d bits per pixel",
               item.dump.bitsPerPixel),
      item.name, item.dump.width, item.dump.height, item.dump.bitsPerPixel);
}

// Passed by Run to WaitForReader as a callback.
void SayWaiting(const SimLine& line) {
  Note(wxString::Format(_("waiting for a program to open %s (for example: grabix -p %s, then "
                          "connect)"),
                        line.Name(), line.Name()));
}

void SayLingering(const SimLine& line) {
  Note(wxString::Format(_("all dumps sent; %s stays open until the program closes it"), line.Name()));
}

// Sends the items; returns the exit status.
int Run(const Options& o, std::vector<Item>& items, SimLine& line) {
  const bool paced = o.target != Options::kFile || o.baudGiven;
  // 0 stands for no pacing. The division by it further down is guarded by paced.
  const double bytesPerSecond = paced ? static_cast<double>(o.baud) / kBitsPerByte : 0;
  const size_t total = items.size();
  // Declared outside both loops, so the pause also falls between the last picture of one round and
  // the first of the next, but not before the very first dump.
  bool first = true;
  for (long round = 1; o.count == 0 || round <= o.count; ++round) {
    for (size_t i = 0; i < total; ++i) {
      // The deadline is taken after the previous dump was sent, so the interval is a gap between
      // dumps and not a fixed period. A false result ends the run as stopped.
      if (!first && o.interval > 0 && !SleepUntil(MonotonicSeconds() + o.interval)) {
        return -1;
      }
      first = false;
      const Item& item = items[i];
      // Repeats the same item until it has gone out whole. If the reader leaves halfway, the loop
      // waits for another one and sends the stream again from its first byte.
      for (;;) {
        const SimLine::Result ready = line.WaitForReader(SayWaiting);
        if (ready == SimLine::kStopped) return -1;
        if (ready == SimLine::kFailed) {
          Error(line.Error());
          return kExitLineFailed;
        }
        wxString seconds;
        if (paced) {
          // For example, a stream of 76800 bytes at 115200 baud is announced as 6.7 s.
          seconds = wxString::Format(_(", %.1f s at %d baud"),
                                     static_cast<double>(item.stream.size()) / bytesPerSecond, o.baud);
        }
        Note(wxString::Format(_("sending %zu/%zu (%s%s)"), i + 1, total, Describe(item), seconds));
        const SimLine::Result sent = SendPaced(line, item.stream, bytesPerSecond);
        if (sent == SimLine::kOk) break;
        if (sent == SimLine::kStopped) return -1;
        if (sent == SimLine::kFailed) {
          Error(line.Error());
          return kExitLineFailed;
        }
        // Reached when the reader closed the line during the dump. Dropping what it left unread
        // keeps the next program from getting the tail of the broken dump ahead of the new one.
        line.DiscardUnread();
        Note(wxString::Format(_("%s was closed in the middle of the dump; it is sent again to the "
                                "next program that opens it"),
                              line.Name()));
      }
    }
  }
  // The lines get their chance to end properly here, and a failure at this point still counts as a
  // failed run.
  const SimLine::Result finished = line.Finish(SayLingering);
  if (finished == SimLine::kStopped) return -1;
  if (finished == SimLine::kFailed) {
    Error(line.Error());
    return kExitLineFailed;
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Base library and image handlers only: no display is opened or needed.
  const ToolStartup startup("trvsim", argc, argv);
  if (!startup.IsOk()) return kExitUsage;

  Options options;
  const int parsed = ParseOptions(CommandLineWords(argc, argv), options);
  // Help returns 0 and mistakes return a usage status; only -1 goes on.
  if (parsed >= 0) return parsed;

  // Has to precede LoadPicture: without the handlers wxImage cannot read PNG or JPEG files.
  wxInitAllImageHandlers();

  std::vector<Item> items;
  if (options.images.empty()) {
    for (TestScreen& screen : BuiltInScreens()) {
      // --bpp overrides the layout of every built-in screen; otherwise each keeps its own.
      const int bpp = options.bitsPerPixel ? options.bitsPerPixel : screen.bitsPerPixel;
      Item item;
      item.name = BuiltInName(screen.bitsPerPixel);
      item.dump = QuantisePicture(FitToLayout(screen.picture, bpp), bpp, options.dither);
      items.push_back(std::move(item));
    }
  } else {
    // Every picture is read before the first byte goes out: a bad name
    // stops the run before anything is half sent.
    const int bpp = options.bitsPerPixel ? options.bitsPerPixel : 8;
    for (const std::string& path : options.images) {
      RgbPicture picture;
      const wxString shown = wxString::FromUTF8(path.c_str());
      if (!LoadPicture(path, picture)) {
        Error(wxString::Format(_("cannot read the picture %s"), shown));
        return kExitUsage;
      }
      Item item;
      // Only the last part of the path is shown in progress notes: shots/a.png becomes a.png.
      item.name = wxFileName(shown).GetFullName();
      item.dump = QuantisePicture(FitToLayout(picture, bpp), bpp, options.dither);
      items.push_back(std::move(item));
    }
  }
  // Encoded once, before the line is opened, so repeated rounds and resends reuse the same bytes.
  for (Item& item : items) item.stream = DumpStream(item.dump);

  // Installed before the line exists, so that a stop request comes back through Run and the
  // pseudo-terminal's link can still be removed.
  InstallStopHandlers();
  wxString error;
  std::unique_ptr<SimLine> line;
  switch (options.target) {
    case Options::kPty:
      line = OpenPtyLine(options.where, error);
      if (line) Note(wxString::Format(_("%s is ready"), line->Name()));
      break;
    case Options::kPort:
      line = OpenPortLine(options.where, options.baud, options.rtsCts, error);
      break;
    default:
      line = OpenFileLine(options.where, error);
      break;
  }
  // Each opener reports failure with a null line and its reason in error.
  if (!line) {
    Error(error);
    return kExitLineFailed;
  }

  const int status = Run(options, items, *line);
  // Must happen before the raise below, which normally ends the process without running
  // destructors.
  line.reset();  // removes the pseudo-terminal's link
  // The signal is tested as well as the status, since it may arrive when Run is already returning
  // an ordinary result.
  if (status < 0 || g_stopSignal) {
    // Ends the way the signal asked, so callers see how the run ended.
    const int sig = g_stopSignal ? static_cast<int>(g_stopSignal) : SIGTERM;
    // The default action has to be restored first, or raise would just call the installed handler
    // again.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    // Reached only if the signal did not end the process; gives the shell's usual value, such as
    // 128 + 15 = 143 for SIGTERM.
    return 128 + sig;
  }
  return status;
}
