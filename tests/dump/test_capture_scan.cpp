// The capture scan: dumps, broken frames and a cut-off end found in a captured
// stream, with CR LF line ends taken as LF unless the scan is strict.
//
// Every case is scanned whole, one byte per block and at seeded random split
// points, with a receiver of the scan's own and with one fed from outside (as
// the program's receive session feeds its own); the outcome (frame ends with
// their stream offsets and dumps, counts, a cut-off end) must be the same
// every way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dump/capture_scan.h"
#include "dump/dump_receiver.h"
#include "tests/common/dump_frames.h"
#include "tests/dump/stream_splits.h"

namespace {

using dumpframes::Frame;
using dumpframes::FrameStart;
using dumpframes::Hex;
using streamsplits::Printable;

struct End {
  bool complete = false;  // a dump (true) or a broken frame (false)
  int64_t offset = 0;     // stream offset of the byte that ended the frame
  std::string data;       // a dump's raster bytes

  bool operator==(const End& o) const {
    return complete == o.complete && offset == o.offset && data == o.data;
  }
};

struct Outcome {
  std::vector<End> ends;
  int32_t completeDumps = 0;
  int32_t brokenFrames = 0;
  int64_t streamBytes = 0;
  bool cutOff = false;

  bool operator==(const Outcome& o) const {
    return ends == o.ends && completeDumps == o.completeDumps && brokenFrames == o.brokenFrames &&
           streamBytes == o.streamBytes && cutOff == o.cutOff;
  }
};

std::string Describe(const Outcome& o) {
  std::string s;
  char line[160];
  for (const End& e : o.ends) {
    std::snprintf(line, sizeof line, "  %s at %lld, %zu bytes\n", e.complete ? "dump" : "broken",
                  static_cast<long long>(e.offset), e.data.size());
    s += line;
  }
  std::snprintf(line, sizeof line, "  %d complete, %d broken, %lld bytes%s\n", o.completeDumps,
                o.brokenFrames, static_cast<long long>(o.streamBytes), o.cutOff ? ", cut off" : "");
  return s + line;
}

enum class Receiver { kOwn, kFedFromOutside };

// Scans `in` in blocks of the given sizes (the last block takes the rest).
Outcome Scan(const std::string& in, bool strict, const std::vector<size_t>& blocks,
             Receiver kind) {
  DumpReceiver receiver;
  // Outside: the events reach the holder of the receiver first, then the scan.
  int holderEvents = 0;
  CaptureScan scan =
      kind == Receiver::kOwn
          ? CaptureScan(receiver)
          : CaptureScan(
                [&](const uint8_t* bytes, int32_t count, const DumpEventHandler& handler) {
                  return FeedDumpBlock(receiver, bytes, count,
                                       [&](DumpReceiver::FeedResult event, int32_t offset) {
                                         if (event != DumpReceiver::kInData) ++holderEvents;
                                         return handler(event, offset);
                                       });
                },
                [&] { return receiver.InsideDump(); });
  scan.strict = strict;

  Outcome out;
  int64_t lastData = -1;
  const CaptureEventHandler handler = [&](DumpReceiver::FeedResult event, int64_t offset) {
    EXPECT_GE(offset, 0);
    EXPECT_LT(offset, static_cast<int64_t>(in.size()));
    if (event == DumpReceiver::kInData) {
      // Where blocks end differs from split to split; it only moves on.
      EXPECT_GT(offset, lastData);
      lastData = offset;
      return true;
    }
    End e;
    e.complete = event == DumpReceiver::kComplete;
    e.offset = offset;
    uint32_t length = 0;
    const uint8_t* data = receiver.GetData(length);
    if (e.complete && data) e.data.assign(reinterpret_cast<const char*>(data), length);
    out.ends.push_back(e);
    return true;
  };
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(in.data());
  size_t pos = 0;
  for (size_t bi = 0; pos < in.size(); ++bi) {
    const size_t len = bi < blocks.size() ? std::min(blocks[bi], in.size() - pos) : in.size() - pos;
    EXPECT_TRUE(ScanCaptureBlock(scan, bytes + pos, len, handler));
    pos += len;
  }
  EXPECT_TRUE(FinishCaptureScan(scan, handler));
  out.completeDumps = scan.completeDumps;
  out.brokenFrames = scan.brokenFrames;
  out.streamBytes = scan.streamBytes;
  out.cutOff = scan.insideDump;
  if (kind == Receiver::kFedFromOutside) {
    EXPECT_EQ(holderEvents, static_cast<int>(out.ends.size())) << "the holder saw every frame end";
  }
  return out;
}

// Scans `in` every way and returns the outcome, which must be the same for all.
Outcome ScanEveryWay(const std::string& in, bool strict) {
  SCOPED_TRACE("input: " + Printable(in) + (strict ? " (strict)" : ""));
  const Outcome whole = Scan(in, strict, streamsplits::Whole(), Receiver::kOwn);
  auto same = [&](const char* how, const std::vector<size_t>& blocks, Receiver kind) {
    SCOPED_TRACE(how);
    const Outcome other = Scan(in, strict, blocks, kind);
    EXPECT_TRUE(other == whole) << "whole:\n" << Describe(whole) << how << ":\n" << Describe(other);
  };
  same("whole, receiver fed from outside", streamsplits::Whole(), Receiver::kFedFromOutside);
  same("one byte per block", streamsplits::Bytewise(in.size()), Receiver::kOwn);
  same("one byte per block, receiver fed from outside", streamsplits::Bytewise(in.size()),
       Receiver::kFedFromOutside);
  for (unsigned seed = 1; seed <= 5; ++seed) {
    const std::string how = "random splits, seed " + std::to_string(seed);
    same(how.c_str(), streamsplits::RandomSplits(in.size(), seed),
         seed % 2 ? Receiver::kOwn : Receiver::kFedFromOutside);
  }
  return whole;
}

// Every LF gets a CR before it, as a terminal program's log writes line ends.
std::string WithCrLf(const std::string& in) {
  std::string out;
  for (char c : in) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

int64_t At(const std::string& in, const std::string& what, size_t from = 0) {
  const size_t at = in.find(what, from);
  return at == std::string::npos ? -1 : static_cast<int64_t>(at);
}
int64_t Last(const std::string& in) { return static_cast<int64_t>(in.size()) - 1; }

End Dump(int64_t offset, std::string data) { return End{true, offset, std::move(data)}; }
End Broken(int64_t offset) { return End{false, offset, {}}; }

const std::string kSmall("\x81\x42\x00\xFF\x18\x24\x42\x81", 8);  // 8 x 8 x 1
const std::string kDump = Frame("\nx=8\ny=8\nb=1\n", Hex(kSmall));
const std::string kOther("\x5A\xA5\x0F\xF0\x33\xCC\x3C\xC3", 8);
const std::string kDump2 = Frame("\nx=8\ny=8\nb=1\n", Hex(kOther));

struct ScanCase {
  const char* name;
  std::string input;
  bool strict;
  std::vector<End> ends;
  bool cutOff;
};

std::vector<ScanCase> Cases() {
  std::vector<ScanCase> cases;
  cases.push_back({"a dump as the instrument sends it", kDump, false,
                   {Dump(Last(kDump), kSmall)}, false});
  cases.push_back({"the same, strict", kDump, true, {Dump(Last(kDump), kSmall)}, false});
  {
    const std::string log = WithCrLf("ATZ\nOK\n" + kDump + kDump2);
    cases.push_back({"a terminal log: CR LF is a line end; offsets count the CRs", log, false,
                     {Dump(At(log, "@END") + 5, kSmall), Dump(Last(log), kOther)}, false});
    // Strict: the CR after "@BMP" breaks the first frame; hunting again, the
    // "@" of "@END" is taken for a frame that "E" breaks; so for the second.
    const int64_t second = At(log, "@BMP", size_t(At(log, "@BMP")) + 1);
    cases.push_back({"a terminal log, strict: every CR breaks its frame", log, true,
                     {Broken(At(log, "@BMP") + 4), Broken(At(log, "@END") + 1),
                      Broken(second + 4), Broken(At(log, "@END", size_t(second)) + 1)},
                     false});
  }
  {
    // A CR that no LF follows is a byte of the stream, and breaks the data.
    const std::string in = FrameStart("x=8y=8b=1") + "81\r42" + "\n@END\n" + kDump;
    cases.push_back({"a lone CR in the data breaks the frame; the scan goes on", in, false,
                     {Broken(At(in, "\r")), Broken(At(in, "@END") + 1), Dump(Last(in), kSmall)},
                     false});
  }
  {
    // CR CR LF: the first CR is followed by a CR, not an LF.
    const std::string in = "@BMPx=8\r\r\ny=8b=1DATA\n";
    cases.push_back({"CR CR LF keeps the first CR", in, false, {Broken(4 + 3)}, false});
  }
  {
    const std::string cut = WithCrLf(FrameStart("\nx=8\ny=8\nb=1\n")) + Hex(kSmall).substr(0, 7);
    cases.push_back({"the stream ends in the data: cut off", cut, false, {}, true});
    cases.push_back({"cut off, strict", cut, true, {Broken(At(cut, "\r"))}, false});
    cases.push_back({"the stream ends in a header: cut off", "noise\n@BMPx=8", false, {}, true});
    cases.push_back({"a lone @ at the end: cut off", "\r\n@", false, {}, true});
  }
  {
    // A CR held back at the end of the stream is fed when it ends.
    const std::string in = FrameStart("x=8y=8b=1") + "8142\r";
    cases.push_back({"a CR at the very end breaks the frame it ends", in, false,
                     {Broken(Last(in))}, false});
    const std::string after = kDump + "\r";
    cases.push_back({"a CR at the very end outside a frame is nothing", after, false,
                     {Dump(Last(kDump), kSmall)}, false});
  }
  {
    // A dump cut off by the next one: that one's "@" breaks the first.
    const std::string first = WithCrLf(FrameStart("\nx=8\ny=8\nb=1\n")) + "8142";
    const std::string in = first + WithCrLf(kDump2);
    cases.push_back({"a dump cut off by the next", in, false,
                     {Broken(static_cast<int64_t>(first.size())), Dump(Last(in), kOther)},
                     false});
  }
  {
    const std::string broken = "@BMPx=8y=8b=1DATA\n0z";
    const std::string in = broken + kDump + FrameStart("x=8y=8b=1");
    cases.push_back({"broken, complete, cut off", in, false,
                     {Broken(At(in, "z")), Dump(At(in, "@END") + 4, kSmall)}, true});
  }
  cases.push_back({"empty", "", false, {}, false});
  cases.push_back({"only CRs and LFs", "\r\r\n\n\r", false, {}, false});
  return cases;
}

TEST(CaptureScan, CasesGiveTheSameOutcomeForEverySplit) {
  for (const ScanCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome got = ScanEveryWay(c.input, c.strict);
    Outcome expected;
    expected.ends = c.ends;
    for (const End& e : c.ends) ++(e.complete ? expected.completeDumps : expected.brokenFrames);
    expected.streamBytes = static_cast<int64_t>(c.input.size());
    expected.cutOff = c.cutOff;
    EXPECT_TRUE(got == expected) << "input: " << Printable(c.input) << "\nexpected:\n"
                                 << Describe(expected) << "got:\n"
                                 << Describe(got);
  }
}

// A handler that returns false stops the scan at that frame's end: nothing
// behind it is scanned, later blocks neither, and the end is not reported
// as cut off.
TEST(CaptureScan, AHandlerThatStopsEndsTheScan) {
  const std::string in = WithCrLf(kDump + kDump2);
  for (size_t block : {in.size(), size_t{1}, size_t{7}}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    DumpReceiver receiver;
    CaptureScan scan(receiver);
    std::vector<int64_t> seen;
    const CaptureEventHandler stopAtFirst = [&](DumpReceiver::FeedResult event, int64_t offset) {
      if (event != DumpReceiver::kComplete) return true;
      seen.push_back(offset);
      return false;
    };
    bool stoppedIn = false;
    size_t pos = 0;
    for (; pos < in.size(); pos += block) {
      const size_t len = std::min(block, in.size() - pos);
      const bool scanned = ScanCaptureBlock(scan, reinterpret_cast<const uint8_t*>(in.data()) + pos,
                                            len, stopAtFirst);
      if (!stoppedIn && !scanned) {
        stoppedIn = true;
        EXPECT_LE(pos, static_cast<size_t>(At(in, "@END") + 5));
        EXPECT_GT(pos + len, static_cast<size_t>(At(in, "@END") + 5)) << "stopped in its block";
      }
      EXPECT_EQ(scanned, !stoppedIn);
    }
    EXPECT_FALSE(FinishCaptureScan(scan, stopAtFirst));
    EXPECT_EQ(seen, std::vector<int64_t>{At(in, "@END") + 5});
    EXPECT_EQ(scan.completeDumps, 1);
    EXPECT_TRUE(scan.stopped);
  }
}

}  // namespace
