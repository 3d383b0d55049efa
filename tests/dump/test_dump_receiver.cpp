// DumpReceiver: frames found in a byte stream delivered in blocks of any size.
//
// Every stream case is fed whole, one byte per call and at seeded random split
// points, block by block through FeedDumpBlock, the way a reader of a capture
// does it. The outcome (dumps with their header and bytes, frame errors with
// the offset of the offending byte) must be the same for every split.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dump/dump_receiver.h"
#include "tests/common/dump_frames.h"
#include "tests/dump/stream_splits.h"

namespace {

using streamsplits::Bytewise;
using streamsplits::Printable;
using streamsplits::RandomSplits;
using streamsplits::Whole;

struct Event {
  bool complete = false;  // a dump (true) or a frame error (false)
  int64_t offset = 0;     // stream offset of the byte that ended the frame
  int32_t width = 0, height = 0, bitsPerPixel = 0, byteSize = 0;
  std::string data;  // GetData at that moment

  bool operator==(const Event& o) const {
    return complete == o.complete && offset == o.offset && width == o.width &&
           height == o.height && bitsPerPixel == o.bitsPerPixel && byteSize == o.byteSize &&
           data == o.data;
  }
};

std::string Describe(const std::vector<Event>& events) {
  std::string s;
  char line[160];
  for (const Event& e : events) {
    std::snprintf(line, sizeof line, "%s@%lld %dx%dx%d size %d data %zu bytes\n",
                  e.complete ? "dump" : "error", static_cast<long long>(e.offset), e.width,
                  e.height, e.bitsPerPixel, e.byteSize, e.data.size());
    s += line;
  }
  return s;
}

Event Snapshot(const DumpReceiver& r, bool complete, int64_t offset) {
  Event e;
  e.complete = complete;
  e.offset = offset;
  e.width = r.Header().width;
  e.height = r.Header().height;
  e.bitsPerPixel = r.Header().bitsPerPixel;
  e.byteSize = r.Header().byteSize;
  uint32_t length = 0;
  const uint8_t* data = r.GetData(length);
  if (data != nullptr) e.data.assign(reinterpret_cast<const char*>(data), length);
  return e;
}

// Feeds `in` in blocks of the given sizes (the last block takes the rest).
std::vector<Event> Run(const std::string& in, const std::vector<size_t>& blocks) {
  DumpReceiver r;
  std::vector<Event> events;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(in.data());
  int64_t lastEnd = -1;  // stream offset of the previous frame end
  size_t pos = 0;
  for (size_t bi = 0; pos < in.size(); ++bi) {
    size_t len = bi < blocks.size() ? blocks[bi] : in.size() - pos;
    if (len > in.size() - pos) len = in.size() - pos;
    const int32_t count = static_cast<int32_t>(len);
    const bool fed = FeedDumpBlock(
        r, bytes + pos, count, [&](DumpReceiver::FeedResult event, int32_t offset) {
          EXPECT_GE(offset, 0);
          EXPECT_LT(offset, count);
          if (event == DumpReceiver::kInData) {
            EXPECT_EQ(offset, count - 1) << "progress is reported at the block's end";
            EXPECT_EQ(r.State(), DumpReceiver::kStateData);
            return true;
          }
          EXPECT_TRUE(event == DumpReceiver::kComplete || event == DumpReceiver::kFrameError)
              << event;
          const int64_t end = static_cast<int64_t>(pos) + offset;
          EXPECT_GT(end, lastEnd) << "a frame ends only at a byte examined after the last end";
          lastEnd = end;
          events.push_back(Snapshot(r, event == DumpReceiver::kComplete, end));
          return true;
        });
    EXPECT_TRUE(fed) << "every byte of the block is examined";
    EXPECT_FALSE(r.State() == DumpReceiver::kStateComplete ||
                 r.State() == DumpReceiver::kStateError)
        << "the receiver is left finished";
    pos += len;
  }
  return events;
}

// Checks that every way of splitting `in` gives the same events and returns them.
std::vector<Event> RunAllSplits(const std::string& in) {
  SCOPED_TRACE("input: " + Printable(in));
  const std::vector<Event> whole = Run(in, Whole());
  {
    SCOPED_TRACE("one byte per call");
    const std::vector<Event> bytewise = Run(in, Bytewise(in.size()));
    EXPECT_TRUE(bytewise == whole) << "whole:\n" << Describe(whole) << "bytewise:\n"
                                   << Describe(bytewise);
  }
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("random splits, seed " + std::to_string(seed));
    const std::vector<Event> split = Run(in, RandomSplits(in.size(), seed));
    EXPECT_TRUE(split == whole) << "whole:\n" << Describe(whole) << "split:\n" << Describe(split);
  }
  return whole;
}

using dumpframes::Frame;
using dumpframes::Hex;

// A frame cut off after its data, for cases that break before the trailer (the
// trailer's "@E" would be a second frame error once the receiver hunts again).
std::string Head(const std::string& header, const std::string& hexData) {
  return dumpframes::FrameStart(header) + hexData;
}

std::string Pattern(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Expected event shorthand.
Event Dump(int64_t offset, int32_t w, int32_t h, int32_t b, int32_t size, std::string data) {
  Event e;
  e.complete = true;
  e.offset = offset;
  e.width = w;
  e.height = h;
  e.bitsPerPixel = b;
  e.byteSize = size;
  e.data = std::move(data);
  return e;
}
Event Error(int64_t offset, int32_t w, int32_t h, int32_t b, int32_t size, std::string data = {}) {
  Event e = Dump(offset, w, h, b, size, std::move(data));
  e.complete = false;
  return e;
}

struct StreamCase {
  const char* name;
  std::string input;
  std::vector<Event> expected;
};

// A case with one complete dump that ends at the input's last byte.
void AddDump(std::vector<StreamCase>& cases, const char* name, const std::string& input,
             int32_t w, int32_t h, int32_t b, int32_t size, const std::string& data) {
  cases.push_back({name, input, {Dump(int64_t(input.size()) - 1, w, h, b, size, data)}});
}

const std::string kStdHeader = dumpframes::HeaderKeys(320, 240, 3);
const std::string kRaster = Pattern(28800, 7);
const std::string kSmall = Pattern(16, 3);  // 16x8x1 -> 16 bytes

std::vector<StreamCase> StreamCases() {
  std::vector<StreamCase> cases;
  const std::string full = Frame(kStdHeader, Hex(kRaster));
  cases.push_back({"full 320x240x3 dump",
                   full,
                   {Dump(int64_t(full.size()) - 1, 320, 240, 3, 28800, kRaster)}});

  const std::string garbage = "noise\r\n\x01\xFF BMP DATA END\n";
  const std::string small = Frame("x=16\ny=8\nb=1\n", Hex(kSmall));
  cases.push_back({"garbage before the start is skipped",
                   garbage + small,
                   {Dump(int64_t(garbage.size() + small.size()) - 1, 16, 8, 1, 16, kSmall)}});

  AddDump(cases, "hex digits in either case", Frame("x=16y=1b=8", "aBAbabAB00ffFf"), 16, 1, 8, 16,
          std::string("\xAB\xAB\xAB\xAB\x00\xFF\xFF", 7));

  AddDump(cases, "short data section completes with what arrived; odd nibble dropped",
          Frame("x=16y=8b=1", "0102A"), 16, 8, 1, 16, "\x01\x02");

  AddDump(cases, "empty data section", Frame("x=8y=8b=1", ""), 8, 8, 1, 8, "");

  AddDump(cases, "keys in any order, unknown keys ignored, letter ends a number",
          Frame("\nq=7\nb=8zzy=2\nx=4\nmode=1\n", "0102030405060708"), 4, 2, 8, 8,
          "\x01\x02\x03\x04\x05\x06\x07\x08");

  AddDump(cases, "line feeds between key and number are skipped; leading zeros",
          Frame("x=\n\n0016\ny=0008\nb=1", Hex(kSmall)), 16, 8, 1, 16, kSmall);

  AddDump(cases, "a longer key ending in x= is matched by the substring search",
          Frame("maxx=8y=8b=1", "FF"), 8, 8, 1, 8, "\xFF");

  AddDump(cases, "height 819 becomes 820", Frame("x=80y=819b=1", ""), 80, 820, 1, 8200, "");

  // Largest valid raster: both dimensions and the size exactly at the limits.
  AddDump(cases, "limits are inclusive", Frame("x=8192y=8192b=8", "00"), 8192, 8192, 8,
          64 * 1024 * 1024, std::string(1, '\0'));

  {
    const std::string a = Frame("x=16y=8b=1", Hex(kSmall));
    const std::string b = Frame("x=8b=1", "C3");
    cases.push_back({"a missing key keeps the value of the previous dump; dumps back to back",
                     a + b,
                     {Dump(int64_t(a.size()) - 1, 16, 8, 1, 16, kSmall),
                      Dump(int64_t(a.size() + b.size()) - 1, 8, 8, 1, 8, "\xC3")}});
  }

  // Frame errors: the offset names the offending byte.
  cases.push_back({"@ followed by something else", "xx@BMQ", {Error(5, 0, 0, 0, 0)}});
  cases.push_back({"@ twice", "@@BMP", {Error(1, 0, 0, 0, 0)}});
  cases.push_back({"carriage return in the header",
                   Head("x=16\r\ny=8\nb=1\n", "00"),
                   {Error(8, 0, 0, 0, 0)}});
  cases.push_back({"space in the header", Head("x=16 y=8", "00"), {Error(8, 0, 0, 0, 0)}});
  cases.push_back({"carriage return before the final line feed",
                   "@BMPx=8y=8b=1DATA\nFF\n@END\r\n",
                   {Error(25, 8, 8, 1, 8, "\xFF")}});
  cases.push_back({"no line feed after DATA", "@BMPx=8y=8b=1DATAFF", {Error(17, 0, 0, 0, 0)}});
  cases.push_back({"broken DATA word", "@BMPx=8y=8b=1DAXA\n", {Error(15, 0, 0, 0, 0)}});
  cases.push_back({"broken end marker",
                   "@BMPx=8y=8b=1DATA\n00\n@EXD\n",
                   {Error(23, 8, 8, 1, 8, std::string(1, '\0'))}});
  cases.push_back({"non-hex byte in the data",
                   "@BMPx=8y=8b=1DATA\n0G",
                   {Error(19, 8, 8, 1, 8, "")}});
  cases.push_back({"width 0 fails at the line feed after DATA",
                   Head("x=0y=8b=1", "00"),
                   {Error(17, 0, 8, 1, 0)}});
  cases.push_back({"height 819 stays in an invalid header",
                   Head("x=0y=819b=1", ""),
                   {Error(19, 0, 819, 1, 0)}});
  cases.push_back({"a key never given fails", Head("x=8y=8", "00"), {Error(14, 8, 8, 0, 0)}});
  cases.push_back({"key without a number fails", Head("x=y=8b=1", "00"), {Error(16, 0, 8, 1, 0)}});
  cases.push_back({"width above the limit",
                   Head("x=8193y=1b=8", "00"),
                   {Error(20, 8193, 1, 8, 8192)}});
  cases.push_back({"height above the limit",
                   Head("x=8y=8193b=1", "00"),
                   {Error(20, 8, 8193, 1, 8193)}});
  cases.push_back({"raster size above the limit",
                   Head("x=8192y=8192b=9", "00"),
                   {Error(23, 8192, 8192, 9, 75497472)}});
  // 2^32 + 16 would read as 16 in 32-bit arithmetic.
  cases.push_back({"number too large for its field",
                   Head("x=4294967312y=8b=1", "00"),
                   {Error(26, 0, 8, 1, 0)}});
  cases.push_back({"huge number",
                   Head("x=8y=99999999999999999999999b=1", "00"),
                   {Error(39, 8, 0, 1, 0)}});
  // Product of two 32-bit maxima overflows 32 and nearly 64 bits.
  cases.push_back({"size that overflows 32-bit arithmetic",
                   Head("x=2147483647y=2147483647b=2147483647", "00"),
                   {Error(44, 2147483647, 2147483647, 2147483647, 0)}});
  {
    // 16 bytes announced, 17 sent: the 17th is dropped when its pair completes.
    const std::string in = Frame("x=16y=8b=1", Hex(kSmall) + "5A");
    cases.push_back({"more data than announced; its trailer is then a second frame error", in, {Error(19 + 33, 16, 8, 1, 16, kSmall), Error(19 + 33 + 3, 16, 8, 1, 16)}});
  }
  {
    // A dump cut off anywhere and followed by the next one: the "@" of the
    // next "@BMP" breaks the cut-off frame and opens the next. The broken
    // frame keeps what it received.
    const std::string next = Frame("x=8y=8b=1", "81");
    const std::string cutData = Head("x=16y=8b=1", Hex(kSmall).substr(0, 11));
    const struct {
      const char* name;
      std::string cut;
      Event error;  // at the "@" of the next dump
    } cutOff[] = {
        {"cut off in the data", cutData, Error(int64_t(cutData.size()), 16, 8, 1, 16, kSmall.substr(0, 5))},
        {"cut off after the opening @", "@", Error(1, 0, 0, 0, 0)},
        {"cut off after @B", "@B", Error(2, 0, 0, 0, 0)},
        {"cut off in the header", "@BMPx=16", Error(8, 0, 0, 0, 0)},
        {"cut off in DATA", "@BMPx=8y=8b=1DAT", Error(16, 0, 0, 0, 0)},
        {"cut off before the line feed after DATA", "@BMPx=8y=8b=1DATA", Error(17, 0, 0, 0, 0)},
        {"cut off in the end marker", "@BMPx=8y=8b=1DATA\nFF\n@EN",
         Error(24, 8, 8, 1, 8, "\xFF")},
    };
    for (const auto& c : cutOff) {
      const std::string in = c.cut + next;
      cases.push_back({c.name, in, {c.error, Dump(int64_t(in.size()) - 1, 8, 8, 1, 8, "\x81")}});
    }
  }
  {
    // The header limit counts the bytes between "@BMP" and "DATA".
    const std::string keys = "x=8y=8b=1";
    const std::string atLimit = keys + std::string(kMaxHeaderText - keys.size(), '\n');
    AddDump(cases, "header exactly at its length limit", Frame(atLimit, "5A"), 8, 8, 1, 8, "\x5A");
    cases.push_back({"header one byte beyond its length limit",
                     Head(atLimit + "\n", "5A"),
                     {Error(int64_t(4 + kMaxHeaderText), 0, 0, 0, 0)}});
  }
  {
    const std::string err = "@BMPx=8y=8b=1DATA\n0z";
    const std::string ok = Frame("x=8y=8b=1", "81");
    cases.push_back({"a dump right after a frame error is found",
                     err + ok,
                     {Error(19, 8, 8, 1, 8, ""),
                      Dump(int64_t(err.size() + ok.size()) - 1, 8, 8, 1, 8, "\x81")}});
  }
  return cases;
}

TEST(DumpReceiverStream, CasesGiveTheSameResultForEverySplit) {
  for (const StreamCase& c : StreamCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<Event> got = RunAllSplits(c.input);
    EXPECT_TRUE(got == c.expected) << "input: " << Printable(c.input) << "\nexpected:\n"
                                   << Describe(c.expected) << "got:\n"
                                   << Describe(got);
  }
}

// Garbage, broken frames and dumps of all layouts mixed in one stream.
TEST(DumpReceiverStream, MixedStreamGivesTheSameResultForEverySplit) {
  std::string in = "ATZ\r\nOK\r\n";
  in += Frame("\nx=16\ny=4\nb=1\n", Hex(Pattern(8, 1), true));
  in += "@BMPx=16\ny=4\r\n";
  in += Frame(kStdHeader, Hex(kRaster));
  in += Frame("x=7y=3b=8", Hex(Pattern(16, 2)));  // 16 bytes: 21 >> 3 * 8 = 16
  // Two starts cut off: each is broken by the "@" that opens the next.
  in += "@B@BMP";
  in += Frame("y=2", Hex(Pattern(7, 3)));  // x and b from the previous dump
  const std::vector<Event> events = RunAllSplits(in);
  ASSERT_EQ(events.size(), 7u) << Describe(events);
  EXPECT_TRUE(events[0].complete);
  EXPECT_FALSE(events[1].complete);
  EXPECT_TRUE(events[2].complete);
  EXPECT_EQ(events[2].data, kRaster);
  EXPECT_TRUE(events[3].complete);
  EXPECT_FALSE(events[4].complete);
  EXPECT_FALSE(events[5].complete);
  EXPECT_EQ(events[5].offset, events[4].offset + 4) << "at the \"@\" of the last dump";
  EXPECT_TRUE(events[6].complete);
  EXPECT_EQ(events[6].width, 7);
  EXPECT_EQ(events[6].height, 2);
  EXPECT_EQ(events[6].byteSize, 8);
  EXPECT_EQ(events[6].data, Pattern(7, 3));
}

TEST(DumpReceiver, ReturnCodeForEveryByte) {
  const std::string hex = Hex(kRaster);
  const std::string in = Frame(kStdHeader, hex);
  DumpReceiver r;
  EXPECT_FALSE(r.InsideDump()) << "hunting";
  const size_t dataStart = in.find("DATA\n") + 4;  // the line feed after DATA
  const size_t trailer = dataStart + 1 + hex.size();
  for (size_t i = 0; i < in.size(); ++i) {
    int32_t remaining = -1;
    const DumpReceiver::FeedResult code =
        r.Feed(reinterpret_cast<const uint8_t*>(&in[i]), 1, remaining);
    DumpReceiver::FeedResult expected = DumpReceiver::kOutsideData;
    if (i >= dataStart && i < trailer) expected = DumpReceiver::kInData;
    if (i == in.size() - 1) expected = DumpReceiver::kComplete;
    ASSERT_EQ(code, expected) << "byte " << i << " '" << Printable(in.substr(i, 1)) << "'";
    ASSERT_EQ(remaining, 0);
    // From the "@" that opens the frame to the line feed that ends it.
    ASSERT_EQ(r.InsideDump(), i + 1 < in.size()) << "byte " << i;
    uint32_t length = 0;
    r.GetData(length);
    if (i >= dataStart) {
      ASSERT_EQ(length, std::min<size_t>(28800, (i - dataStart) / 2));
    }
  }
  EXPECT_EQ(r.State(), DumpReceiver::kStateComplete);
  EXPECT_FALSE(r.InsideDump());
}

TEST(DumpReceiver, WholeDumpInOneBlock) {
  std::string in = Frame(kStdHeader, Hex(kRaster));
  DumpReceiver r;
  int32_t remaining = -1;
  EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), remaining),
            DumpReceiver::kComplete);
  EXPECT_EQ(remaining, 0);
  uint32_t length = 0;
  ASSERT_NE(r.GetData(length), nullptr);
  EXPECT_EQ(length, 28800u);
  EXPECT_EQ(r.Header().headerText, kStdHeader);

  // Bytes behind the final line feed are left for the caller.
  in += "@BM";
  DumpReceiver r2;
  EXPECT_EQ(r2.Feed(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), remaining),
            DumpReceiver::kComplete);
  EXPECT_EQ(remaining, 3);
  // Fed again without a reset, nothing is examined.
  EXPECT_EQ(r2.Feed(reinterpret_cast<const uint8_t*>("@BMP"), 4, remaining),
            DumpReceiver::kComplete);
  EXPECT_EQ(remaining, 4);
}

TEST(DumpReceiver, ErrorStateHoldsUntilReset) {
  DumpReceiver r;
  int32_t remaining = -1;
  const std::string in = "@X@BMPx=8y=8b=1DATA\n";
  EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), remaining),
            DumpReceiver::kFrameError);
  EXPECT_EQ(remaining, int32_t(in.size()) - 2);
  EXPECT_EQ(r.State(), DumpReceiver::kStateError);
  EXPECT_FALSE(r.InsideDump());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), remaining),
              DumpReceiver::kFrameError);
    EXPECT_EQ(remaining, int32_t(in.size()));
  }
  EXPECT_EQ(r.Feed(nullptr, 0, remaining), DumpReceiver::kFrameError);
  EXPECT_EQ(remaining, 0);
  r.Reset();
  EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(in.data() + 2), int32_t(in.size() - 2),
                   remaining),
            DumpReceiver::kInData);
  EXPECT_EQ(remaining, 0);
}

// Feed itself leaves an "@" that breaks a frame to the caller; any other
// offending byte is examined.
TEST(DumpReceiver, OnlyAnAtThatBreaksAFrameIsLeftInTheRest) {
  const struct {
    std::string in;
    int32_t remaining;
    bool left;
  } cases[] = {
      {"@B@BMP", 4, true},
      {"@BMPx=8@", 1, true},
      {"@BMPx=8y=8b=1DATA\n0F@BMP", 4, true},
      {"@BMX@BMP", 4, false},
      {"@BMPx=8y=8b=1DATA\n0F\r@BMP", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.in));
    DumpReceiver r;
    int32_t remaining = -1;
    EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(c.in.data()), int32_t(c.in.size()), remaining),
              DumpReceiver::kFrameError);
    EXPECT_EQ(remaining, c.remaining);
    EXPECT_EQ(r.OffendingByteLeft(), c.left);
    // Fed again without a reset, nothing is examined, and nothing was left.
    EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(c.in.data()), 1, remaining),
              DumpReceiver::kFrameError);
    EXPECT_EQ(remaining, 1);
    EXPECT_FALSE(r.OffendingByteLeft());
  }
}

// A header that never ends holds no more than the limit, and the frame
// error gives its memory back, not only its length.
TEST(DumpReceiver, OverlongHeaderIsAFrameErrorAndReleasesItsMemory) {
  DumpReceiver r;
  int32_t remaining = -1;
  const std::string start = "@BMP";
  ASSERT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(start.data()), 4, remaining),
            DumpReceiver::kOutsideData);
  const std::string block(64 * 1024, 'z');
  DumpReceiver::FeedResult result = DumpReceiver::kOutsideData;
  int64_t fed = 4;
  for (int i = 0; i < 32 && result == DumpReceiver::kOutsideData; ++i) {
    result = r.Feed(reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size()), remaining);
    fed += int64_t(block.size()) - remaining;
    EXPECT_LE(r.Header().headerText.size(), kMaxHeaderText);
  }
  ASSERT_EQ(result, DumpReceiver::kFrameError);
  EXPECT_EQ(fed, int64_t(4 + kMaxHeaderText + 1)) << "the first byte beyond the limit breaks it";
  EXPECT_EQ(r.Header().headerText.capacity(), std::string().capacity());

  // The receiver goes on with the next dump.
  r.Reset();
  const std::string next = Frame("x=8y=8b=1", "3C");
  EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(next.data()), int32_t(next.size()), remaining),
            DumpReceiver::kComplete);
  EXPECT_EQ(r.Header().headerText, "x=8y=8b=1");
}

TEST(DumpReceiver, BufferLivesUntilTheNextByteWhileHunting) {
  DumpReceiver r;
  int32_t remaining = 0;
  uint32_t length = 99;
  EXPECT_EQ(r.GetData(length), nullptr);
  EXPECT_EQ(length, 0u);

  const std::string in = Frame("x=8y=8b=1", "A5");
  ASSERT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), remaining),
            DumpReceiver::kComplete);
  r.Reset();
  // An empty block examines nothing: the finished dump is still readable.
  EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(in.data()), 0, remaining),
            DumpReceiver::kOutsideData);
  const uint8_t* data = r.GetData(length);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(length, 1u);
  EXPECT_EQ(data[0], 0xA5);
  EXPECT_EQ(r.Header().width, 8);  // Reset keeps the header

  EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>("z"), 1, remaining),
            DumpReceiver::kOutsideData);
  EXPECT_EQ(r.GetData(length), nullptr);
  EXPECT_EQ(length, 0u);
}

TEST(DumpReceiver, InvalidHeaderAllocatesNothing) {
  DumpReceiver r;
  int32_t remaining = 0;
  // A valid dump first, so a buffer would be visible if one were allocated.
  const std::string ok = Frame("x=8y=8b=1", "A5");
  ASSERT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(ok.data()), int32_t(ok.size()), remaining),
            DumpReceiver::kComplete);
  r.Reset();
  const std::string bad = "@BMPx=9000y=9000b=8DATA\n";
  EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(bad.data()), int32_t(bad.size()), remaining),
            DumpReceiver::kFrameError);
  uint32_t length = 1;
  EXPECT_EQ(r.GetData(length), nullptr);
  EXPECT_EQ(length, 0u);
}

// The caller's check sees the header as parsed (819 lines already made 820)
// before the raster is allocated; a refusal allocates nothing, and the next
// dump in the same stream is taken.
TEST(DumpReceiver, AHeaderTheCheckRefusesAllocatesNothing) {
  DumpReceiver r;
  std::vector<DumpHeader> asked;
  r.SetHeaderCheck([&](const DumpHeader& h) {
    asked.push_back(h);
    return h.width < 1000;
  });
  int32_t remaining = 0;
  const std::string big = "@BMP\nx=8192\ny=819\nb=1\nDATA\n";
  EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(big.data()), int32_t(big.size()), remaining),
            DumpReceiver::kFrameError);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].width, 8192);
  EXPECT_EQ(asked[0].height, 820);
  EXPECT_EQ(asked[0].byteSize, 8192 * 820 / 8);
  uint32_t length = 1;
  EXPECT_EQ(r.GetData(length), nullptr);
  EXPECT_EQ(length, 0u);

  // The refused dump's data and trailer, then a dump the check takes.
  r.Reset();
  const std::string rest = "FFFF\n@END\n" + Frame("\nx=8\ny=8\nb=1\n", "A5A5A5A5A5A5A5A5");
  std::vector<DumpReceiver::FeedResult> ends;
  FeedDumpBlock(r, reinterpret_cast<const uint8_t*>(rest.data()), int32_t(rest.size()),
                [&](DumpReceiver::FeedResult event, int32_t) {
                  ends.push_back(event);
                  if (event == DumpReceiver::kComplete) {
                    uint32_t n = 0;
                    const uint8_t* data = r.GetData(n);
                    EXPECT_EQ(n, 8u);
                    EXPECT_EQ(data ? data[7] : 0, 0xA5);
                  }
                  return true;
                });
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends.back(), DumpReceiver::kComplete);
}

// What FeedDumpBlock reported for one block, and how many bytes it examined.
using Events = std::vector<std::pair<DumpReceiver::FeedResult, int32_t>>;

struct Fed {
  Events events;
  bool whole = false;  // FeedDumpBlock's result
};

Fed FeedBlock(DumpReceiver& r, const std::string& block) {
  Fed fed;
  fed.whole = FeedDumpBlock(r, reinterpret_cast<const uint8_t*>(block.data()),
                            int32_t(block.size()),
                            [&](DumpReceiver::FeedResult event, int32_t offset) {
                                 fed.events.emplace_back(event, offset);
                                 return true;
                               });
  return fed;
}

TEST(FeedDumpBlock, ReportsEveryFrameEndThenTheProgressOfTheNextDump) {
  const std::string a = Frame("x=8y=8b=1", "A5");
  const std::string broken = "@BX";
  const std::string next = "@BMPx=8y=8b=1DATA\n0";
  const std::string block = a + broken + next;
  DumpReceiver r;
  const Fed fed = FeedBlock(r, block);
  EXPECT_TRUE(fed.whole);
  const int32_t aEnd = int32_t(a.size()) - 1;
  const Events want = {{DumpReceiver::kComplete, aEnd},
                       {DumpReceiver::kFrameError, aEnd + 3},
                       {DumpReceiver::kInData, int32_t(block.size()) - 1}};
  EXPECT_EQ(fed.events, want);
  EXPECT_EQ(r.State(), DumpReceiver::kStateData);
}

// The handler stops at the first dump (in the middle of the block) or at the
// second (at its last byte); either way the caller learns it was stopped.
TEST(FeedDumpBlock, StoppingLeavesTheRestAndAResetReceiver) {
  const std::string a = Frame("x=8y=8b=1", "A5");
  const std::string b = Frame("x=8y=8b=1", "5A");
  const std::string block = a + b;
  const struct {
    size_t stopAt;  // index of the event whose handler returns false
    int32_t offset;
    std::string data;
  } cases[] = {{0, int32_t(a.size()) - 1, "\xA5"}, {1, int32_t(block.size()) - 1, "\x5A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("stop at dump " + std::to_string(c.stopAt));
    DumpReceiver r;
    size_t calls = 0;
    std::string seen;
    const bool whole = FeedDumpBlock(
        r, reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size()),
        [&](DumpReceiver::FeedResult event, int32_t offset) {
          EXPECT_EQ(event, DumpReceiver::kComplete);
          if (calls++ < c.stopAt) return true;
          EXPECT_EQ(offset, c.offset);
          // The handler sees the frame it is told of.
          uint32_t length = 0;
          const uint8_t* data = r.GetData(length);
          if (data != nullptr) seen.assign(reinterpret_cast<const char*>(data), length);
          return false;
        });
    EXPECT_FALSE(whole);
    EXPECT_EQ(calls, c.stopAt + 1) << "no event after the stop";
    EXPECT_EQ(seen, c.data);
    EXPECT_EQ(r.State(), DumpReceiver::kStateHunting);
    if (c.stopAt != 0) continue;

    // The caller goes on with the rest.
    const Fed rest = FeedBlock(r, b);
    const Events want = {{DumpReceiver::kComplete, int32_t(b.size()) - 1}};
    EXPECT_EQ(rest.events, want);
    EXPECT_TRUE(rest.whole);
    uint32_t length = 0;
    const uint8_t* data = r.GetData(length);
    ASSERT_EQ(length, 1u);
    EXPECT_EQ(data[0], 0x5A);
  }
}

// Stopped at a frame broken by an "@", the caller has had every byte up to
// that "@", and the receiver has taken it as the start of the next frame.
TEST(FeedDumpBlock, StoppingAtAFrameBrokenByAnAtLeavesTheNextFrameOpen) {
  const std::string cut = "@BMPx=8";
  const std::string next = Frame("x=8y=8b=1", "A5");
  const std::string block = cut + next;
  DumpReceiver r;
  std::vector<int32_t> offsets;
  EXPECT_FALSE(FeedDumpBlock(r, reinterpret_cast<const uint8_t*>(block.data()),
                             int32_t(block.size()), [&](DumpReceiver::FeedResult event, int32_t offset) {
                               EXPECT_EQ(event, DumpReceiver::kFrameError);
                               offsets.push_back(offset);
                               return false;
                             }));
  EXPECT_EQ(offsets, std::vector<int32_t>{int32_t(cut.size())});
  EXPECT_EQ(r.State(), DumpReceiver::kStateAt);
  EXPECT_TRUE(r.InsideDump());
  const Fed rest = FeedBlock(r, block.substr(cut.size() + 1));
  const Events want = {{DumpReceiver::kComplete, int32_t(next.size()) - 2}};
  EXPECT_EQ(rest.events, want);
  EXPECT_TRUE(rest.whole);
}

// A receiver a caller fed directly and left finished: that frame was seen
// already, so only what the block holds is reported.
TEST(FeedDumpBlock, AFinishedReceiverIsResetWithoutReportingAgain) {
  const std::string dump = Frame("x=8y=8b=1", "C3");
  for (const std::string& before : {dump, std::string("@X"), std::string("@B@")}) {
    SCOPED_TRACE(Printable(before));
    DumpReceiver r;
    int32_t remaining = 0;
    const DumpReceiver::FeedResult end =
        r.Feed(reinterpret_cast<const uint8_t*>(before.data()), int32_t(before.size()), remaining);
    ASSERT_TRUE(end == DumpReceiver::kComplete || end == DumpReceiver::kFrameError);
    const Fed fed = FeedBlock(r, dump);
    const Events want = {{DumpReceiver::kComplete, int32_t(dump.size()) - 1}};
    EXPECT_EQ(fed.events, want);
    EXPECT_TRUE(fed.whole);
  }
}

TEST(FeedDumpBlock, NothingToFeedExaminesNothing) {
  DumpReceiver r;
  int calls = 0;
  const auto handler = [&](DumpReceiver::FeedResult, int32_t) {
    ++calls;
    return true;
  };
  EXPECT_TRUE(FeedDumpBlock(r, nullptr, 5, handler));
  EXPECT_TRUE(FeedDumpBlock(r, reinterpret_cast<const uint8_t*>("@BMP"), 0, handler));
  EXPECT_TRUE(FeedDumpBlock(r, reinterpret_cast<const uint8_t*>("@BMP"), -3, handler));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(r.State(), DumpReceiver::kStateHunting);
}

}  // namespace
