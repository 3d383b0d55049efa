// trvdecode end to end: captures in, picture files out, read back with an
// independent reader (Debian's python3-pil), exit statuses and messages.
//
// Each picture is designed here pixel by pixel and encoded into a dump, so the
// expected colours never come from the program's own decoder.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child_program.h"
#include "tests/common/dump_frames.h"
#include "tests/common/layout8_colours.h"
#include "tests/common/printable_table.h"
#include "tests/common/pty.h"
#include "tests/serial/network_peers.h"
#include "tests/tools/tool_test_support.h"

namespace {

using namespace tooltest;
using dumpframes::Frame;
using dumpframes::FrameStart;
using dumpframes::HeaderKeys;
using Rgb = testcolours::Colour;

std::string Str(const Rgb& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// --- dumps designed pixel by pixel -----------------------------------------

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// Monochrome: a set bit is black.
Picture MonoPicture(int w, int h, std::vector<uint8_t>& raster) {
  Picture p{w, h, {}};
  raster.assign(size_t(w / 8) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool black = (x * 7 + y * 3) % 5 == 0 || x == y;
      p.pixels.push_back(black ? kBlack : kWhite);
      if (black) raster[size_t(y) * (w / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return p;
}

// Three planes, 320 x 240: each channel full or off.
Picture PlanesPicture(std::vector<uint8_t>& raster) {
  Picture p{320, 240, {}};
  raster.assign(28800, 0);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int colour = (x / 10 + y / 30) % 8;  // bits: red 4, green 2, blue 1
      p.pixels.push_back(Rgb{colour & 4 ? 255 : 0, colour & 2 ? 255 : 0, colour & 1 ? 255 : 0});
      for (int plane = 0; plane < 3; ++plane) {
        if (colour & (4 >> plane)) raster[size_t(y) * 120 + plane * 40 + x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    }
  }
  return p;
}

// Packed colour. The raster size a header announces is (width x height / 8) x 8
// bytes, so width x height must be a multiple of 8 for every pixel to fit.
// The byte values used are those whose colours are known.
using testcolours::kLayout8Worked;

// `cell` pixels square cells of known colours.
Picture PackedPicture(int w, int h, int cell, std::vector<uint8_t>& raster) {
  Picture p{w, h, {}};
  raster.clear();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const testcolours::WorkedColour& k =
          kLayout8Worked[size_t(x / cell + 3 * (y / cell)) % std::size(kLayout8Worked)];
      raster.push_back(k.v);
      p.pixels.push_back(k.colour);
    }
  }
  return p;
}

// Every LF that has no CR before it gets one, as a terminal program's log
// writes line ends.
std::string WithCrLf(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out += '\r';
    out += in[i];
  }
  return out;
}

// A shell command that writes the file `name` to its standard output in
// pieces of 1 to `most` bytes, so a reader's blocks end anywhere.
std::string Trickle(const std::string& name, int most) {
  const std::string script =
      "import sys, time, random\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "rng = random.Random(4)\n"
      "i = 0\n"
      "while i < len(data):\n"
      "    n = rng.randint(1, int(sys.argv[2]))\n"
      "    sys.stdout.buffer.write(data[i:i + n]); sys.stdout.buffer.flush()\n"
      "    i += n\n"
      "    if rng.random() < 0.02: time.sleep(0.001)\n";
  return Python() + " -c " + Quote(script) + " " + Quote(name) + " " + std::to_string(most);
}

class Trvdecode : public tooltest::ToolTest {
 protected:
  Trvdecode() : ToolTest("trvdecode") {}

  // Reads picture files with PIL: format name and RGB pixels.
  std::vector<std::pair<std::string, Picture>> ReadPictures(const std::vector<std::string>& files) {
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "for f in sys.argv[1:]:\n"
        "    im = Image.open(f)\n"
        "    print(im.format, im.size[0], im.size[1], im.convert('RGB').tobytes().hex())\n";
    std::string args;
    for (const std::string& f : files) args += " " + Quote(f);
    const Result r = Shell(Python() + " -c " + Quote(script) + args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<std::string, Picture>> pictures;
    for (const std::string& line : Lines(r.out)) {
      std::istringstream in(line);
      std::string format, hex;
      Picture p;
      in >> format >> p.width >> p.height >> hex;
      for (size_t i = 0; i + 6 <= hex.size(); i += 6) {
        p.pixels.push_back(Rgb{std::stoi(hex.substr(i, 2), nullptr, 16),
                               std::stoi(hex.substr(i + 2, 2), nullptr, 16),
                               std::stoi(hex.substr(i + 4, 2), nullptr, 16)});
      }
      pictures.emplace_back(format, p);
    }
    EXPECT_EQ(pictures.size(), files.size()) << r.out;
    return pictures;
  }
};

void ExpectPicture(const Picture& got, const Picture& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.pixels.size(), want.pixels.size());
  int bad = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const Rgb g = got.At(x, y), w = want.At(x, y);
      if (!(g == w)) {
        if (++bad <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << Str(g) << ", want " << Str(w);
      }
    }
  }
  EXPECT_EQ(bad, 0);
}

// Two captures with dumps of all three layouts, noise, a broken frame, dumps
// straight after a completed dump and after a frame error in the same block,
// and a dump that straddles the converter's 64 KiB read blocks.
TEST_F(Trvdecode, CapturesBecomeNumberedPicturesWithExactPixels) {
  std::vector<uint8_t> mono, planes, packed, packed2;
  const Picture monoPic = MonoPicture(40, 24, mono);
  const Picture planesPic = PlanesPicture(planes);
  const Picture packedPic = PackedPicture(37, 16, 3, packed);
  const Picture packed2Pic = PackedPicture(16, 8, 2, packed2);

  std::string a = "modem noise ATZ\r\nOK\r\n";
  a += Frame(40, 24, 1, mono);
  a += Frame(37, 16, 8, packed);  // straight after the previous dump
  const std::string broken = FrameStart(HeaderKeys(320, 240, 3)) + "0011";
  a += broken;
  // CR LF ends the data section as a line end would; the noise behind it
  // breaks the frame where the trailer should begin.
  a += "\r\n";
  const size_t errorOffset = a.size();
  a += std::string(70000 - a.size(), '.');  // pushes the next dump across 64 KiB
  a += Frame(320, 240, 3, planes);
  WriteFile(Path("one.txt"), a);

  std::string b = FrameStart(HeaderKeys(16, 8, 8)) + "00QQ";  // broken by 'Q'
  const size_t errorOffset2 = b.size() - 2;
  b += Frame(16, 8, 8, packed2);
  WriteFile(Path("two.txt"), b);

  const Result r = Run("-o out one.txt two.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = Lines(r.out);
  ASSERT_EQ(out.size(), 4u) << r.out;
  EXPECT_EQ(out[0], "out/dump-0001.png: 40 x 24 pixels, 1 bit per pixel");
  EXPECT_EQ(out[1], "out/dump-0002.png: 37 x 16 pixels, 8 bits per pixel");
  EXPECT_EQ(out[2], "out/dump-0003.png: 320 x 240 pixels, 3 bits per pixel");
  EXPECT_EQ(out[3], "out/dump-0004.png: 16 x 8 pixels, 8 bits per pixel");
  // The first 'Q' breaks the frame; the second is skipped while hunting.
  EXPECT_EQ(Lines(r.err),
            (std::vector<std::string>{
                "trvdecode: one.txt: frame error at byte offset " + std::to_string(errorOffset),
                "trvdecode: two.txt: frame error at byte offset " + std::to_string(errorOffset2)}));

  EXPECT_EQ(ListDir(Path("out")), (std::vector<std::string>{"dump-0001.png", "dump-0002.png",
                                                            "dump-0003.png", "dump-0004.png"}));
  const auto pics = ReadPictures({Path("out/dump-0001.png"), Path("out/dump-0002.png"),
                                  Path("out/dump-0003.png"), Path("out/dump-0004.png")});
  ASSERT_EQ(pics.size(), 4u);
  for (const auto& p : pics) EXPECT_EQ(p.first, "PNG");
  ExpectPicture(pics[0].second, monoPic);
  ExpectPicture(pics[1].second, packedPic);
  ExpectPicture(pics[2].second, planesPic);
  ExpectPicture(pics[3].second, packed2Pic);

  // Each PNG file keeps its dump's header as its comment.
  const Result text = Shell(Python() + " -c " +
                            Quote("import sys\nfrom PIL import Image\n"
                                  "print(repr(Image.open(sys.argv[1]).text))") +
                            " " + Quote(Path("out/dump-0003.png")));
  EXPECT_EQ(text.out, "{'Comment': 'x=320\\ny=240\\nb=3'}\n") << text.err;
}

// --printable writes the pictures on white: a packed picture on its dark
// grey background with a row of every worked colour, read back with PIL,
// against the table of printed colours.
TEST_F(Trvdecode, PrintableWritesThePrintedColours) {
  const int width = 20, height = 6;
  std::vector<uint8_t> raster(static_cast<size_t>(width) * height, 0x00);
  size_t i = static_cast<size_t>(width) * 2;
  for (const testcolours::PrintedColour& c : testcolours::kLayout8Printed) raster[i++] = c.v;
  WriteFile(Path("cap.txt"), "noise\n" + Frame(width, height, 8, raster));

  Result r = Run("--printable -o printed cap.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  r = Run("-o plain cap.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto pics = ReadPictures({Path("printed/dump-0001.png"), Path("plain/dump-0001.png")});
  ASSERT_EQ(pics.size(), 2u);
  Picture printed{width, height, {}}, plain{width, height, {}};
  for (uint8_t v : raster) {
    printed.pixels.push_back(testcolours::Layout8PrintedWorked(v));
    plain.pixels.push_back(testcolours::Layout8ByRule(v));
  }
  ExpectPicture(pics[0].second, printed);
  ExpectPicture(pics[1].second, plain);  // without the option, the colours as sent
}

// Standard input trickled in pieces of a few bytes gives the same pictures as
// the file read in large blocks; errors name standard input.
TEST_F(Trvdecode, StandardInputInSmallPiecesGivesTheSamePictures) {
  std::vector<uint8_t> mono, packed;
  const Picture monoPic = MonoPicture(64, 10, mono);
  const Picture packedPic = PackedPicture(30, 32, 4, packed);
  std::string capture = "noise\n" + Frame(64, 10, 1, mono) + "@BMX" + Frame(30, 32, 8, packed);
  WriteFile(Path("capture.txt"), capture);

  const std::string trickle =
      "import sys, time, random\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "rng = random.Random(4)\n"
      "i = 0\n"
      "while i < len(data):\n"
      "    n = rng.randint(1, 7)\n"
      "    sys.stdout.buffer.write(data[i:i + n]); sys.stdout.buffer.flush()\n"
      "    i += n\n"
      "    if rng.random() < 0.02: time.sleep(0.001)\n";
  const Result piped = Shell(Python() + " -c " + Quote(trickle) + " capture.txt | " +
                             Quote(TrvdecodePath()) + " -o piped -");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "trvdecode: standard input: frame error at byte offset " +
                           std::to_string(capture.find("@BMX") + 3) + "\n");
  const Result whole = Run("-o whole capture.txt");
  EXPECT_EQ(whole.status, 0) << whole.err;

  ASSERT_EQ(ListDir(Path("piped")), (std::vector<std::string>{"dump-0001.png", "dump-0002.png"}));
  EXPECT_EQ(ReadFile(Path("piped/dump-0001.png")), ReadFile(Path("whole/dump-0001.png")));
  EXPECT_EQ(ReadFile(Path("piped/dump-0002.png")), ReadFile(Path("whole/dump-0002.png")));
  const auto pics = ReadPictures({Path("piped/dump-0001.png"), Path("piped/dump-0002.png")});
  ASSERT_EQ(pics.size(), 2u);
  ExpectPicture(pics[0].second, monoPic);
  ExpectPicture(pics[1].second, packedPic);
}

TEST_F(Trvdecode, BmpAndJpegFormats) {
  std::vector<uint8_t> planes, packed;
  const Picture planesPic = PlanesPicture(planes);
  const Picture packedPic = PackedPicture(64, 48, 16, packed);  // flat cells of whole JPEG blocks
  WriteFile(Path("c.txt"), Frame(320, 240, 3, planes) + Frame(64, 48, 8, packed));

  Result r = Run("-f bmp c.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).at(0), "dump-0001.bmp: 320 x 240 pixels, 3 bits per pixel");
  r = Run("-o jpeg -f jpg c.txt");
  EXPECT_EQ(r.status, 0) << r.err;

  const auto pics = ReadPictures({Path("dump-0001.bmp"), Path("dump-0002.bmp"),
                                  Path("jpeg/dump-0002.jpg")});
  ASSERT_EQ(pics.size(), 3u);
  EXPECT_EQ(pics[0].first, "BMP");
  ExpectPicture(pics[0].second, planesPic);
  ExpectPicture(pics[1].second, packedPic);
  EXPECT_EQ(pics[2].first, "JPEG");
  // Lossy and with coarser colour resolution: compare the inside of each
  // cell, away from the colour edges.
  const Picture& jpeg = pics[2].second;
  ASSERT_EQ(jpeg.width, 64);
  ASSERT_EQ(jpeg.height, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (x % 16 < 3 || x % 16 > 12 || y % 16 < 3 || y % 16 > 12) continue;
      const Rgb g = jpeg.At(x, y), w = packedPic.At(x, y);
      ASSERT_TRUE(std::abs(g.r - w.r) <= 12 && std::abs(g.g - w.g) <= 12 && std::abs(g.b - w.b) <= 12)
          << "pixel " << x << "," << y << " is " << Str(g) << ", want " << Str(w);
    }
  }
}

TEST_F(Trvdecode, ExitStatusesAndMessages) {
  std::vector<uint8_t> packed;
  PackedPicture(8, 8, 1, packed);
  WriteFile(Path("good.txt"), Frame(8, 8, 8, packed));
  WriteFile(Path("noise.txt"), "no dump here\r\n");
  const std::string cut = Frame(8, 8, 8, packed).substr(0, 40);
  WriteFile(Path("cut.txt"), cut);

  struct Case {
    const char* args;
    int status;
    const char* errContains;  // empty: no message at all
    int pictures;
  };
  const Case cases[] = {
      {"good.txt", 0, "", 1},
      {"noise.txt", 1, "trvdecode: no complete dump found", 0},
      {"cut.txt", 1, "cut.txt: the input ends inside a dump (byte offset 40)", 0},
      {"missing.txt good.txt", 2, "cannot read missing.txt: No such file or directory", 1},
      {".", 2, "cannot read .: Is a directory", 0},
      {"", 2, "no input file given", 0},
      {"-q good.txt", 2, "unknown option '-q'", 0},
      {"-f gif good.txt", 2, "unknown picture format 'gif'", 0},
      {"good.txt -o", 2, "option -o needs a value", 0},
      {"-o good.txt good.txt", 2, "cannot create the directory good.txt: Not a directory", 0},
      {"-t 'shot-{w}x{h}' good.txt", 0, "", 1},
      {"-t 'shot-{x}' good.txt", 2, "the template shot-{x} has the unknown field {x}", 0},
      {"-t '' good.txt", 2, "option -t needs a template", 0},
      {"--port ./port good.txt", 2, "give either --port or input files", 0},
      {"--count 1 good.txt", 2, "--baud, --count and -r apply to --port only", 0},
      {"-r raw.txt good.txt", 2, "--baud, --count and -r apply to --port only", 0},
      {"--port ./port --baud 0", 2, "invalid line rate '0'", 0},
      {"--port ./port --count 0", 2, "invalid count '0'", 0},
      {"--port ./no-such-port", 2, "cannot open ./no-such-port: No such file or directory", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("trvdecode ") + c.args);
    const Result r = Run(std::string("-o out ") + c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.errContains == '\0') {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    }
    EXPECT_EQ(ListDir(Path("out")).size(), size_t(c.pictures));
    std::system(("rm -rf " + Quote(Path("out"))).c_str());
  }

  const Result help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: trvdecode [-o DIR] [-f png|bmp|jpg] [-t TEMPLATE] [--strict]\n"
                           "                 [--printable] [--keep-incomplete] FILE...\n"
                           "       trvdecode --port PORT [--baud N] [--count N] [-r FILE] [-o DIR]\n",
                           0),
            0u)
      << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("A CR directly before\nan LF counts as part of the line end"), std::string::npos)
      << help.out;
}

// An existing picture is replaced whole; a picture that cannot be written
// stops the run with status 2 and leaves no temporary file behind.
TEST_F(Trvdecode, WritesAtomically) {
  std::vector<uint8_t> packed;
  const Picture pic = PackedPicture(8, 8, 2, packed);
  WriteFile(Path("c.txt"), Frame(8, 8, 8, packed) + Frame(8, 8, 8, packed));
  ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
  WriteFile(Path("out/dump-0001.png"), std::string(100000, 'x'));

  Result r = Run("-o out c.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ListDir(Path("out")), (std::vector<std::string>{"dump-0001.png", "dump-0002.png"}));
  struct stat st {};
  ASSERT_EQ(stat(Path("out/dump-0001.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "the usual permissions under umask 022";
  const auto pics = ReadPictures({Path("out/dump-0001.png")});
  ASSERT_EQ(pics.size(), 1u);
  ExpectPicture(pics[0].second, pic);

  // dump-0002.png taken by a directory: the rename fails.
  ASSERT_EQ(mkdir(Path("blocked").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("blocked/dump-0002.png").c_str(), 0755), 0);
  WriteFile(Path("blocked/dump-0002.png/keep"), "keep");
  r = Run("-o blocked c.txt c.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write blocked/dump-0002.png"), std::string::npos) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 1u) << "the run stops at the failed picture: " << r.out;
  EXPECT_EQ(ListDir(Path("blocked")), (std::vector<std::string>{"dump-0001.png", "dump-0002.png"}));
  EXPECT_EQ(ReadFile(Path("blocked/dump-0002.png/keep")), "keep");
}

// The sample capture shipped with the sources, as described by its generator.
TEST_F(Trvdecode, SampleCapture) {
  const std::string sample = SourceDir() + "/tests/data/dump/sample-capture.txt";
  ASSERT_EQ(access(sample.c_str(), R_OK), 0) << sample;
  const Result r = Run(Quote(sample));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "dump-0001.png: 64 x 32 pixels, 1 bit per pixel",
                              "dump-0002.png: 320 x 240 pixels, 3 bits per pixel",
                              "dump-0003.png: 64 x 64 pixels, 8 bits per pixel"}));
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find("frame error at byte offset"), std::string::npos) << r.err;

  const auto pics =
      ReadPictures({Path("dump-0001.png"), Path("dump-0002.png"), Path("dump-0003.png")});
  ASSERT_EQ(pics.size(), 3u);
  const Picture& mono = pics[0].second;
  EXPECT_EQ(mono.At(0, 0), kBlack);
  EXPECT_EQ(mono.At(63, 31), kBlack);
  EXPECT_EQ(mono.At(20, 10), kBlack);  // the diagonal
  EXPECT_EQ(mono.At(21, 10), kWhite);
  const Picture& bars = pics[1].second;
  const Rgb barColours[8] = {{0, 0, 0},   {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                             {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(bars.At(40 * i, 0), barColours[i]) << i;
    EXPECT_EQ(bars.At(40 * i + 39, 239), barColours[i]) << i;
  }
  const Picture& grid = pics[2].second;
  for (const testcolours::WorkedColour& k : kLayout8Worked) {
    const int x = (k.v % 16) * 4 + 1, y = (k.v / 16) * 4 + 2;
    EXPECT_EQ(grid.At(x, y), k.colour) << "value " << int(k.v) << " got " << Str(grid.At(x, y));
  }
}

// A dump cut off and followed by the next one: the "@" that opens the next
// dump breaks the cut-off frame and starts its own. Within one read, at a
// read boundary (the next dump starts the second 64 KiB block) and trickled
// through a pipe.
TEST_F(Trvdecode, ADumpRightAfterACutOffOneIsFound) {
  std::vector<uint8_t> mono, packed;
  MonoPicture(64, 40, mono);
  const Picture packedPic = PackedPicture(24, 16, 4, packed);
  const std::string cut = Frame(64, 40, 1, mono).substr(0, 300);
  const std::string next = Frame(24, 16, 8, packed);
  const std::string padding(64 * 1024 - cut.size(), '.');

  const struct {
    const char* name;
    std::string capture;
    bool piped;
  } cases[] = {
      {"within one read", cut + next, false},
      {"the next dump opens the second read", padding + cut + next, false},
      {"trickled through a pipe", cut + next, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("capture.txt"), c.capture);
    const Result r = c.piped ? Shell(Trickle("capture.txt", 5) + " | " + Quote(TrvdecodePath()) + " -o out -")
                             : Run("-o out capture.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string source = c.piped ? "standard input" : "capture.txt";
    EXPECT_EQ(r.err, "trvdecode: " + source + ": frame error at byte offset " +
                         std::to_string(c.capture.size() - next.size()) + "\n");
    ASSERT_EQ(ListDir(Path("out")), std::vector<std::string>{"dump-0001.png"});
    const auto pics = ReadPictures({Path("out/dump-0001.png")});
    ASSERT_EQ(pics.size(), 1u);
    ExpectPicture(pics[0].second, packedPic);
    std::system(("rm -rf " + Quote(Path("out"))).c_str());
  }
}

// A dump broken by noise and one cut off by the end of the input: skipped by
// default, written as far as they came with --keep-incomplete (white where
// nothing arrived), numbered among the complete ones and named so. The exit
// status counts complete dumps only.
TEST_F(Trvdecode, KeepIncompleteWritesBrokenDumpsAsFarAsTheyCame) {
  std::vector<uint8_t> mono, packed, whole;
  const Picture monoPic = MonoPicture(40, 24, mono);
  const Picture packedPic = PackedPicture(16, 8, 2, packed);
  const Picture wholePic = PackedPicture(8, 8, 1, whole);
  // 40 of 128 bytes, then noise; 3 rows of 24 (5 bytes a row), then the end.
  const std::string broken =
      FrameStart(HeaderKeys(16, 8, 8)) + dumpframes::Hex(packed.data(), 40) + "QQ\n";
  const std::string cut = FrameStart(HeaderKeys(40, 24, 1)) + dumpframes::Hex(mono.data(), 15);
  WriteFile(Path("capture.txt"), Frame(8, 8, 8, whole) + broken + Frame(8, 8, 8, whole) + cut);
  WriteFile(Path("only-broken.txt"), broken);

  // The pictures as far as they came: the first pixels, white below.
  Picture packedPart = packedPic, monoPart = monoPic;
  for (size_t i = 40; i < packedPart.pixels.size(); ++i) packedPart.pixels[i] = kWhite;
  for (size_t i = 3 * 40; i < monoPart.pixels.size(); ++i) monoPart.pixels[i] = kWhite;

  struct Case {
    const char* args;
    int status;
    std::vector<std::string> lines;
    std::vector<const Picture*> pictures;  // in the order of `lines`
  };
  const Case cases[] = {
      {"capture.txt", 0,
       {"out/dump-0001.png: 8 x 8 pixels, 8 bits per pixel",
        "out/dump-0002.png: 8 x 8 pixels, 8 bits per pixel"},
       {&wholePic, &wholePic}},
      {"--keep-incomplete capture.txt", 0,
       {"out/dump-0001.png: 8 x 8 pixels, 8 bits per pixel",
        "out/dump-0002-incomplete.png: 16 x 8 pixels, 8 bits per pixel, incomplete (40 of 128 bytes)",
        "out/dump-0003.png: 8 x 8 pixels, 8 bits per pixel",
        "out/dump-0004-incomplete.png: 40 x 24 pixels, 1 bit per pixel, incomplete (15 of 120 bytes)"},
       {&wholePic, &packedPart, &wholePic, &monoPart}},
      {"--keep-incomplete only-broken.txt", 1,
       {"out/dump-0001-incomplete.png: 16 x 8 pixels, 8 bits per pixel, incomplete (40 of 128 bytes)"},
       {&packedPart}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::system(("rm -rf " + Quote(Path("out"))).c_str());
    const Result r = Run(std::string("-o out ") + c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    ASSERT_EQ(Lines(r.out), c.lines);
    std::vector<std::string> files;
    for (const std::string& line : c.lines) files.push_back(Path(line.substr(0, line.find(':'))));
    const auto pics = ReadPictures(files);
    ASSERT_EQ(pics.size(), c.pictures.size());
    for (size_t i = 0; i < pics.size(); ++i) ExpectPicture(pics[i].second, *c.pictures[i]);
    // Each broken dump is still reported.
    EXPECT_NE(r.err.find("frame error at byte offset"), std::string::npos) << r.err;
  }
}

// Terminal logs end their lines with CR LF: by default a CR before an LF is
// part of the line end, also when a read ends between the two; --strict
// takes the bytes as the instrument sends them, and there CR is a frame error.
TEST_F(Trvdecode, CrLfLineEndsGiveTheSamePicturesUnlessStrict) {
  const std::string sample = ReadFile(SourceDir() + "/tests/data/dump/sample-capture.txt");
  ASSERT_FALSE(sample.empty());
  const std::string crlf = WithCrLf(sample);
  ASSERT_GT(crlf.size(), sample.size() + 20);
  WriteFile(Path("lf.txt"), sample);
  WriteFile(Path("crlf.txt"), crlf);

  Result r = Run("-o lf lf.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> names = {"dump-0001.png", "dump-0002.png", "dump-0003.png"};
  ASSERT_EQ(ListDir(Path("lf")), names);

  // The resent dump is broken by the text behind its data; the offset is the
  // one in the file as it was read, CRs included.
  const std::string resent = "trvdecode: crlf.txt: frame error at byte offset " +
                             std::to_string(crlf.find("-- resent --")) + "\n";
  r = Run("-o crlf crlf.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, resent);
  r = Shell(Trickle("crlf.txt", 3) + " | " + Quote(TrvdecodePath()) + " -o piped -");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "trvdecode: standard input: frame error at byte offset " +
                       std::to_string(crlf.find("-- resent --")) + "\n");
  for (const char* dir : {"crlf", "piped"}) {
    SCOPED_TRACE(dir);
    ASSERT_EQ(ListDir(Path(dir)), names);
    std::vector<std::string> files;
    for (const std::string& n : names) {
      files.push_back(Path("lf/" + n));
      files.push_back(Path(std::string(dir) + "/" + n));
    }
    const auto pics = ReadPictures(files);
    ASSERT_EQ(pics.size(), 6u);
    for (size_t i = 0; i < 6; i += 2) ExpectPicture(pics[i + 1].second, pics[i].second);
  }

  r = Run("--strict -o strict crlf.txt");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(ListDir(Path("strict")).empty());
  std::vector<std::string> errors = Lines(r.err);
  ASSERT_GE(errors.size(), 4u) << r.err;
  // Every frame is broken, and the last line says that nothing came of it.
  EXPECT_EQ(errors.back(), "trvdecode: no complete dump found");
  errors.pop_back();
  // The CR behind the first "@BMP".
  EXPECT_EQ(errors[0], "trvdecode: crlf.txt: frame error at byte offset " +
                           std::to_string(crlf.find("@BMP") + 4));
  for (const std::string& e : errors) EXPECT_NE(e.find(": frame error at byte offset "), std::string::npos) << e;
}

#if defined(__SANITIZE_ADDRESS__)
#define GRABIX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRABIX_TEST_ASAN 1
#endif
#endif

// The largest picture needs 64 MiB of raster, then 192 MiB of decoded pixels
// and the encoder's buffers: under a limit on the address space one of these
// fails, and the tool says so instead of crashing. The two limits reach the
// decoder and the encoder on our build machines.
TEST_F(Trvdecode, OutOfMemoryEndsWithAMessage) {
#ifdef GRABIX_TEST_ASAN
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  // A short data section completes the dump; the memory is sized from the header.
  WriteFile(Path("big.txt"), FrameStart(HeaderKeys(8192, 8192, 8)) + "00" + dumpframes::FrameEnd());
  const struct {
    const char* limitKiB;
    const char* err;
  } cases[] = {
      {"250000", "trvdecode: big.txt: out of memory for a picture of 8192 x 8192 pixels\n"},
      {"300000", "trvdecode: cannot write out/dump-0001.png: Cannot allocate memory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("ulimit -v ") + c.limitKiB);
    const Result r = Shell("bash -c " + Quote(std::string("ulimit -c 0; ulimit -v ") + c.limitKiB +
                                              "; exec " + Quote(TrvdecodePath()) + " -o out big.txt"));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(ListDir(Path("out")).empty());
  }
}

// Ended by a signal in the middle of writing a picture, the tool takes its
// hidden temporary file with it. Each try waits for a temporary to appear
// and sends SIGTERM; a try in which the tool finished first is repeated.
TEST_F(Trvdecode, SignalDuringAWriteLeavesNoTemporaryFile) {
  // Three 8192 x 8192 pictures, 192 MiB as BMP each.
  std::string capture;
  for (int i = 0; i < 3; ++i) capture += FrameStart(HeaderKeys(8192, 8192, 1)) + "00" + dumpframes::FrameEnd();
  WriteFile(Path("big.txt"), capture);
  auto hidden = [&] {
    std::vector<std::string> names;
    for (const std::string& n : ListDir(Path("out"))) {
      if (n[0] == '.') names.push_back(n);
    }
    return names;
  };

  bool killedWhileWriting = false;
  for (int attempt = 0; attempt < 5 && !killedWhileWriting; ++attempt) {
    std::system(("rm -rf " + Quote(Path("out"))).c_str());
    ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(TrvdecodePath().c_str(), "trvdecode", "-f", "bmp", "-o", "out", "big.txt", (char*)nullptr);
      _exit(127);
    }
    int status = 0;
    bool ended = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!ended && std::chrono::steady_clock::now() < giveUp) {
      if (!hidden().empty()) {
        kill(pid, SIGTERM);
        break;
      }
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended) {
      kill(pid, SIGTERM);  // also when the time ran out: never leave it running
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    if (WIFSIGNALED(status)) {
      killedWhileWriting = true;
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
      EXPECT_TRUE(hidden().empty()) << hidden().front();
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "attempt " << attempt;
    }
  }
  EXPECT_TRUE(killedWhileWriting) << "the tool always finished before a temporary file was seen";
}

// --- receiving from a port -------------------------------------------------

// trvdecode --port on a pseudo-terminal whose master the test holds as the
// instrument. The test lets go of the slave first (a port that another
// process holds open is refused), and the master is not inherited: the
// instrument's end must close when the test closes it.
class TrvdecodePort : public Trvdecode {
 protected:
  static void Prepare(testpty::PtyPair& pty) {
    ASSERT_TRUE(pty.ok());
    pty.CloseSlave();
    ASSERT_EQ(fcntl(pty.master(), F_SETFD, FD_CLOEXEC), 0);
  }

  // Starts trvdecode with `args` after "--port PORT", without a display, in
  // English, with its lock files in the test's directory.
  void Start(const std::string& port, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"trvdecode", "--port", port};
    argv.insert(argv.end(), args.begin(), args.end());
    child_ = std::make_unique<testprogram::ChildProgram>(
        TrvdecodePath(), argv,
        std::vector<std::string>{"-DISPLAY", "-WAYLAND_DISPLAY", "-LANGUAGE", "-LC_MESSAGES",
                                 "-LANG", "LC_ALL=C", "GRABIX_LOCK_DIR=" + dir_},
        dir_, Path("stdout.txt"), Path("stderr.txt"));
  }

  // Waits up to `ms` until `text` has appeared `times` times on standard
  // error (`onStdout`: standard output).
  bool WaitForText(const std::string& text, int times = 1, int ms = 10000, bool onStdout = false) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (Count(onStdout ? child_->Out() : child_->Err(), text) >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static int Count(const std::string& in, const std::string& text) {
    int n = 0;
    for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++n;
    return n;
  }
  // The port is open (and its stale input discarded) once it says so.
  bool WaitUntilReceiving(int times = 1) { return WaitForText(": receiving from ", times); }

  std::vector<std::string> HiddenFiles(const std::string& dir) {
    std::vector<std::string> names;
    for (const std::string& n : ListDir(dir)) {
      if (n[0] == '.') names.push_back(n);
    }
    return names;
  }

  std::unique_ptr<testprogram::ChildProgram> child_;
};

// Two dumps sent live become two pictures named by the template, pixel for
// pixel, each written as soon as its frame has ended; a broken frame between
// them gets its line. SIGINT in the middle of a third dump ends the run with
// 0, no temporary file, and a raw capture that holds every byte sent.
TEST_F(TrvdecodePort, LiveDumpsBecomePicturesUntilInterrupted) {
  testpty::PtyPair pty(true);
  Prepare(pty);
  std::vector<uint8_t> mono, packed;
  const Picture monoPic = MonoPicture(40, 24, mono);
  const Picture packedPic = PackedPicture(37, 16, 3, packed);
  Start(pty.path(), {"-o", "out", "-t", "live-{n}-{w}x{h}-{b}-{port}", "-r", "raw.txt"});
  ASSERT_TRUE(WaitUntilReceiving()) << child_->Err();
  const std::string port = "dev_pts_" + pty.path().substr(pty.path().rfind('/') + 1);

  std::string sent = "noise\n" + Frame(40, 24, 1, mono);
  ASSERT_TRUE(pty.Send(sent));
  // The first picture is there before anything else is sent.
  ASSERT_TRUE(WaitForText("live-1-40x24-1-" + port + ".png", 1, 10000, true)) << child_->Err();
  const std::string broken = FrameStart(HeaderKeys(16, 8, 8)) + "00Q";
  const std::string second = broken + Frame(37, 16, 8, packed);
  ASSERT_TRUE(pty.Send(second));
  sent += second;
  ASSERT_TRUE(WaitForText("live-2-37x16-8-" + port + ".png", 1, 10000, true)) << child_->Err();
  const std::string cut = FrameStart(HeaderKeys(40, 24, 1)) + "FFFF";
  ASSERT_TRUE(pty.Send(cut));
  sent += cut;
  // The raw capture is written as the bytes arrive.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadFile(Path("raw.txt")).size() < sent.size() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  kill(child_->pid(), SIGINT);
  const int status = child_->Wait(10000);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << child_->Err();
  EXPECT_EQ(Lines(child_->Out()),
            (std::vector<std::string>{
                "out/live-1-40x24-1-" + port + ".png: 40 x 24 pixels, 1 bit per pixel",
                "out/live-2-37x16-8-" + port + ".png: 37 x 16 pixels, 8 bits per pixel"}));
  const std::vector<std::string> err = Lines(child_->Err());
  const std::string shown = pty.path();
  EXPECT_EQ(err, (std::vector<std::string>{
                     "trvdecode: receiving from " + shown + " at 115200 baud, 8N1, RTS/CTS",
                     "trvdecode: " + shown + ": frame error at byte offset " +
                         std::to_string(sent.find(broken) + broken.size() - 1),
                     "trvdecode: " + shown + ": stopped inside a dump (byte offset " +
                         std::to_string(sent.size()) + ")"}));
  EXPECT_EQ(ListDir(Path("out")),
            (std::vector<std::string>{"live-1-40x24-1-" + port + ".png",
                                      "live-2-37x16-8-" + port + ".png"}));
  const auto pics = ReadPictures({Path("out/live-1-40x24-1-" + port + ".png"),
                                  Path("out/live-2-37x16-8-" + port + ".png")});
  ASSERT_EQ(pics.size(), 2u);
  ExpectPicture(pics[0].second, monoPic);
  ExpectPicture(pics[1].second, packedPic);
  EXPECT_EQ(ReadFile(Path("raw.txt")), sent);
}

// --count ends the run by itself; a broken dump is kept as far as it came,
// the older model's rate is set on the line, and a picture never replaces a
// file that is already there.
TEST_F(TrvdecodePort, CountEndsTheRunAndNamesStayFree) {
  testpty::PtyPair pty(true);
  Prepare(pty);
  std::vector<uint8_t> packed;
  const Picture packedPic = PackedPicture(16, 8, 2, packed);
  ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
  WriteFile(Path("out/cap-2.png"), "someone else's");
  Start(pty.path(), {"-o", "out", "-t", "cap-{n}", "--count", "1", "--keep-incomplete", "--baud",
                     "38400"});
  ASSERT_TRUE(WaitUntilReceiving()) << child_->Err();
  termios t {};
  ASSERT_EQ(tcgetattr(pty.master(), &t), 0);
  EXPECT_EQ(cfgetispeed(&t), B38400);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));

  ASSERT_TRUE(pty.Send(FrameStart(HeaderKeys(16, 8, 8)) + "0102QQ" + Frame(16, 8, 8, packed)));
  const int status = child_->Wait(10000);
  ASSERT_TRUE(WIFEXITED(status)) << status << child_->Err();
  EXPECT_EQ(WEXITSTATUS(status), 0) << child_->Err();
  EXPECT_EQ(Lines(child_->Out()),
            (std::vector<std::string>{
                "out/cap-1-incomplete.png: 16 x 8 pixels, 8 bits per pixel, incomplete (2 of 128 bytes)",
                "out/cap-2-2.png: 16 x 8 pixels, 8 bits per pixel"}));
  EXPECT_EQ(ReadFile(Path("out/cap-2.png")), "someone else's");
  const auto pics = ReadPictures({Path("out/cap-2-2.png")});
  ASSERT_EQ(pics.size(), 1u);
  ExpectPicture(pics[0].second, packedPic);
}

// The device goes away in the middle of a dump (the instrument's end closes,
// the name the port was given vanishes) and comes back under that name: the
// cut-off dump is reported, "waiting for the device..." comes once however
// long the wait, and the next dump is received.
TEST_F(TrvdecodePort, ReconnectsWhenTheDeviceComesBack) {
  const std::string link = Path("port");
  auto first = std::make_unique<testpty::PtyPair>(true);
  Prepare(*first);
  ASSERT_EQ(symlink(first->path().c_str(), link.c_str()), 0);
  std::vector<uint8_t> mono, packed;
  const Picture monoPic = MonoPicture(16, 8, mono);
  const Picture packedPic = PackedPicture(8, 8, 1, packed);
  Start(link, {"-o", "out", "-t", "p{n}", "--count", "2"});
  ASSERT_TRUE(WaitUntilReceiving()) << child_->Err();

  ASSERT_TRUE(first->Send(Frame(16, 8, 1, mono) + FrameStart(HeaderKeys(8, 8, 8)) + "0102"));
  ASSERT_TRUE(WaitForText("out/p1.png", 1, 10000, true)) << child_->Err();
  first.reset();
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_TRUE(WaitForText("waiting for the device...")) << child_->Err();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // two attempts at least

  testpty::PtyPair second(true);
  Prepare(second);
  ASSERT_EQ(symlink(second.path().c_str(), link.c_str()), 0);
  ASSERT_TRUE(WaitUntilReceiving(2)) << child_->Err();
  ASSERT_TRUE(second.Send(Frame(8, 8, 8, packed)));
  const int status = child_->Wait(10000);
  ASSERT_TRUE(WIFEXITED(status)) << status << child_->Err();
  EXPECT_EQ(WEXITSTATUS(status), 0) << child_->Err();

  EXPECT_EQ(Lines(child_->Out()),
            (std::vector<std::string>{"out/p1.png: 16 x 8 pixels, 1 bit per pixel",
                                      "out/p2.png: 8 x 8 pixels, 8 bits per pixel"}));
  const std::string err = child_->Err();
  EXPECT_EQ(Count(err, "waiting for the device..."), 1) << err;
  EXPECT_NE(err.find(link + ": the device went away inside a dump (byte offset " +
                     std::to_string(Frame(16, 8, 1, mono).size() +
                                    FrameStart(HeaderKeys(8, 8, 8)).size() + 4) +
                     ")"),
            std::string::npos)
      << err;
  EXPECT_TRUE(HiddenFiles(Path("out")).empty());
  const auto pics = ReadPictures({Path("out/p1.png"), Path("out/p2.png")});
  ASSERT_EQ(pics.size(), 2u);
  ExpectPicture(pics[0].second, monoPic);
  ExpectPicture(pics[1].second, packedPic);
}

// --- receiving through a serial device server --------------------------------

// trvdecode --port on ser2net's RFC 2217 and raw accepters (fetched by
// scripts/ser2net-fetch.sh, never installed), each in front of a
// pseudo-terminal whose master plays the instrument. ser2net's own line is
// 9600 without handshake, so the rate the pseudo-terminal has shows what
// trvdecode asked for.
class TrvdecodeNetwork : public TrvdecodePort, protected netpeers::Ser2netPair {
 protected:
  void SetUp() override {
    TrvdecodePort::SetUp();
    ASSERT_TRUE(StartServer()) << ServerErr();
  }
};

// Two dumps received live through either accepter become two pictures pixel
// for pixel, named by the template with the port made safe for a file name;
// SIGINT inside a third ends the run with 0 and no temporary file, and the
// raw capture holds exactly the bytes sent, 0xFF and Telnet-like bytes
// among them. What the server does unlike a local port is said once.
TEST_F(TrvdecodeNetwork, LiveDumpsThroughTheServer) {
  struct Case {
    std::string port;
    testpty::PtyPair* line;
    std::string opened;  // the line after "receiving from PORT"
    std::string note;    // what is said about the server
  };
  const std::vector<Case> cases = {
      {Telnet(), &telnetLine_, " at 115200 baud, 8N1, RTS/CTS",
       ": warning: the server did not confirm DTR and RTS (the data flows all the same)"},
      {Raw(), &rawLine_, "",
       ": a raw TCP port carries bytes only: the line's rate and handshake are those the "
       "server is configured with"},
  };
  std::vector<uint8_t> mono, packed;
  const Picture monoPic = MonoPicture(40, 24, mono);
  const Picture packedPic = PackedPicture(37, 16, 3, packed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const std::string out = "out-" + c.port.substr(0, c.port.find(':'));
    Start(c.port, {"-o", out, "-t", "net-{n}-{port}", "-r", out + ".raw"});
    ASSERT_TRUE(WaitUntilReceiving()) << child_->Err();
    if (c.line == &telnetLine_) {
      termios t {};
      ASSERT_EQ(tcgetattr(c.line->slave(), &t), 0);
      EXPECT_EQ(cfgetispeed(&t), B115200);
      EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    }
    std::string sent = std::string("\xff\xff\xfa\x2c\x01 \xff\xf0\r\n\x00", 12) +
                       Frame(40, 24, 1, mono);
    ASSERT_TRUE(c.line->Send(sent));
    ASSERT_TRUE(WaitForText("net-1-", 1, 10000, true)) << child_->Err();
    const std::string second = "\xff" + Frame(37, 16, 8, packed);
    ASSERT_TRUE(c.line->Send(second));
    sent += second;
    ASSERT_TRUE(WaitForText("net-2-", 1, 10000, true)) << child_->Err();
    const std::string cut = FrameStart(HeaderKeys(40, 24, 1)) + "FFFF";
    ASSERT_TRUE(c.line->Send(cut));
    sent += cut;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadFile(Path(out + ".raw")).size() < sent.size() &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));

    kill(child_->pid(), SIGINT);
    const int status = child_->Wait(10000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << child_->Err();
    // The port's name as a file name: its separators replaced, nothing of it
    // taken as folders.
    const std::string safe = c.port.substr(0, c.port.find(':')) + "___127.0.0.1_" +
                             c.port.substr(c.port.rfind(':') + 1);
    const std::vector<std::string> names = {"net-1-" + safe + ".png", "net-2-" + safe + ".png"};
    EXPECT_EQ(ListDir(Path(out)), names);
    EXPECT_EQ(Lines(child_->Out()),
              (std::vector<std::string>{out + "/" + names[0] + ": 40 x 24 pixels, 1 bit per pixel",
                                        out + "/" + names[1] + ": 37 x 16 pixels, 8 bits per pixel"}));
    EXPECT_EQ(Lines(child_->Err()),
              (std::vector<std::string>{
                  "trvdecode: receiving from " + c.port + c.opened, "trvdecode: " + c.port + c.note,
                  "trvdecode: " + c.port + ": stopped inside a dump (byte offset " +
                      std::to_string(sent.size()) + ")"}));
    const auto pics = ReadPictures({Path(out + "/" + names[0]), Path(out + "/" + names[1])});
    ASSERT_EQ(pics.size(), 2u);
    ExpectPicture(pics[0].second, monoPic);
    ExpectPicture(pics[1].second, packedPic);
    EXPECT_TRUE(ReadFile(Path(out + ".raw")) == sent) << ReadFile(Path(out + ".raw")).size()
                                                      << " of " << sent.size() << " bytes";
  }
}

// ser2net killed in the middle of a dump and started again: the connection
// lost is a device that went away, the waiting is said once, and the next
// dump through the new server is received.
TEST_F(TrvdecodeNetwork, ReconnectsWhenTheServerIsBack) {
  std::vector<uint8_t> mono, packed;
  const Picture monoPic = MonoPicture(16, 8, mono);
  const Picture packedPic = PackedPicture(8, 8, 1, packed);
  Start(Telnet(), {"-o", "out", "-t", "p{n}", "--count", "2"});
  ASSERT_TRUE(WaitUntilReceiving()) << child_->Err();
  ASSERT_TRUE(telnetLine_.Send(Frame(16, 8, 1, mono) + FrameStart(HeaderKeys(8, 8, 8)) + "0102"));
  ASSERT_TRUE(WaitForText("out/p1.png", 1, 10000, true)) << child_->Err();
  server_->Kill();
  ASSERT_TRUE(WaitForText("waiting for the device...")) << child_->Err();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // two refused attempts at least
  ASSERT_TRUE(server_->Start()) << server_->Err();
  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntilReceiving(2)) << child_->Err();
  // Attempts come once a second.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                   back)
                .count(),
            2500);
  ASSERT_TRUE(telnetLine_.Send(Frame(8, 8, 8, packed)));
  const int status = child_->Wait(10000);
  ASSERT_TRUE(WIFEXITED(status)) << status << child_->Err();
  EXPECT_EQ(WEXITSTATUS(status), 0) << child_->Err();
  EXPECT_EQ(Lines(child_->Out()),
            (std::vector<std::string>{"out/p1.png: 16 x 8 pixels, 1 bit per pixel",
                                      "out/p2.png: 8 x 8 pixels, 8 bits per pixel"}));
  const std::string err = child_->Err();
  EXPECT_EQ(Count(err, "waiting for the device..."), 1) << err;
  EXPECT_EQ(Count(err, "did not confirm DTR and RTS"), 1) << err;
  EXPECT_NE(err.find(Telnet() + ": the device went away inside a dump (byte offset " +
                     std::to_string(Frame(16, 8, 1, mono).size() +
                                    FrameStart(HeaderKeys(8, 8, 8)).size() + 4) +
                     ")"),
            std::string::npos)
      << err;
  const auto pics = ReadPictures({Path("out/p1.png"), Path("out/p2.png")});
  ASSERT_EQ(pics.size(), 2u);
  ExpectPicture(pics[0].second, monoPic);
  ExpectPicture(pics[1].second, packedPic);
}

// A port that cannot be opened ends the run with 2 and its reason, each
// within the time limit of an open; a stop request while the server keeps
// it waiting ends the run at once.
TEST_F(TrvdecodeNetwork, ReasonsWhyAPortDoesNotOpen) {
  netpeers::SilentListener silent;
  ASSERT_GT(silent.port(), 0);
  const std::string refused = "rfc2217://127.0.0.1:" + std::to_string(netpeers::FreeTcpPort());
  const std::string mute = "rfc2217://127.0.0.1:" + std::to_string(silent.port());
  struct Case {
    std::string port;
    std::string reason;
    int mostMs;
  };
  std::vector<Case> cases = {
      {refused, "connection refused (no server listens on that port)", 2000},
      {"socket://no-such-host.invalid:2000", "host not found (", 6000},
      {"rfc2217://127.0.0.1", "not a network port name (rfc2217://HOST:PORT or socket://HOST:PORT)",
       2000},
      {mute, "the server took the connection but did not answer within 5 seconds", 7000},
  };
  // Servers that hold other settings than the ones asked for.
  using netpeers::ComPortCommand;
  const std::string lines = ComPortCommand({102, 8}) + ComPortCommand({103, 1}) +
                            ComPortCommand({104, 1});
  netpeers::ScriptedRfc2217Server otherRate(ComPortCommand({101, 0, 0, 0x25, 0x80}) + lines +
                                            ComPortCommand({105, 3}));
  netpeers::ScriptedRfc2217Server noHandshake(ComPortCommand({101, 0, 1, 0xc2, 0}) + lines +
                                              ComPortCommand({105, 1}));
  cases.push_back({otherRate.Name(),
                   "the server refused the line rate: asked for 115200 baud, it answered 9600 baud",
                   2000});
  cases.push_back({noHandshake.Name(),
                   "the server refused the handshake: asked for RTS/CTS, it answered no handshake",
                   2000});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const auto start = std::chrono::steady_clock::now();
    const Result r = Run("--port " + Quote(c.port) + " -o out");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("trvdecode: cannot open " + c.port + ": " + c.reason, 0), 0u) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_LT(ms, c.mostMs);
  }

  Start(mute, {"-o", "out"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  kill(child_->pid(), SIGINT);
  const int status = child_->Wait(5000);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                   start)
                .count(),
            1000);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << child_->Err();
  EXPECT_EQ(Lines(child_->Err()), std::vector<std::string>{"trvdecode: no complete dump received"});
}

}  // namespace
