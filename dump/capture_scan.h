#pragma once

// Scanning a captured stream for screen dumps (a terminal program's log, a
// raw capture, a simulator's output) block by block as it is read, the way
// the program's Open Capture and trvdecode read one.
//
// A CR directly before an LF counts as part of the line end, as terminal logs
// write it, unless the scan is strict (the bytes exactly as the instrument
// sends them: such a CR breaks the frame). Every frame end is reported with
// its offset in the stream as it was read; a broken frame is counted and the
// scan goes on behind it; a stream that ends inside a dump is noticed.
//
// The state is the caller's: one CaptureScan per stream, handed to
// ScanCaptureBlock for every block read and to FinishCaptureScan once the
// stream has ended. The outcome does not depend on where the blocks end.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "dump/crlf_filter.h"
#include "dump/dump_receiver.h"

// Receives what a scan finds, in stream order: the end of a frame, kComplete
// (the receiver holds the whole dump) or kFrameError, `streamOffset` being
// the offset of the byte that ended it in the stream as it was read (every CR
// counted); or kInData when a block ends inside a data section, at the last
// byte fed. The receiver is seen as the event left it (see FeedDumpBlock).
// Returning false stops the scan; the result is ignored for kInData.
using CaptureEventHandler =
    std::function<bool(DumpReceiver::FeedResult event, int64_t streamOffset)>;

// How a scan's bytes reach the receiver, as FeedDumpBlock(receiver, bytes,
// count, handler) does: every event goes to `handler`, and the result is
// FeedDumpBlock's.
using DumpBlockFeed =
    std::function<bool(const uint8_t* bytes, int32_t count, const DumpEventHandler& handler)>;

// The state of one scan. The caller sets `strict` before the first block and
// reads the results; the rest is the scan's own.
struct CaptureScan {
  // A scan that feeds `receiver` (which must outlive it) through FeedDumpBlock.
  explicit CaptureScan(DumpReceiver& receiver);
  // A scan that feeds through `feedBlock` a receiver that something else
  // holds (and acts on the events too); `askInsideDump` gives that
  // receiver's InsideDump().
  CaptureScan(DumpBlockFeed feedBlock, std::function<bool()> askInsideDump);

  bool strict = false;  // a CR before an LF breaks the frame

  // What the scan found so far.
  int32_t completeDumps = 0;  // kComplete events
  int32_t brokenFrames = 0;   // kFrameError events
  int64_t streamBytes = 0;    // bytes handed to ScanCaptureBlock
  // The stream stands inside a dump: one that ends here is cut off. After
  // FinishCaptureScan, whether the stream ends inside a dump.
  bool insideDump = false;
  bool stopped = false;  // the handler stopped the scan (or the receiver broke its contract)

  DumpBlockFeed feed;
  std::function<bool()> receiverInsideDump;
  CrLfFilter filter;
};

// Scans the next `count` bytes of the stream. Returns true when the whole
// block was scanned; false when the scan stopped in it (the handler returned
// false: the bytes behind that event's byte are left unexamined; or the
// receiver broke its contract) or had stopped before: a stopped scan scans
// nothing more. Null `bytes` or a count of 0 scan nothing.
bool ScanCaptureBlock(CaptureScan& scan, const uint8_t* bytes, size_t count,
                      const CaptureEventHandler& handler);

// The stream has ended: a CR held back at the end of the last block is fed
// (inside a frame it breaks the frame), and `insideDump` then says whether the
// stream ends inside a dump. Results as ScanCaptureBlock.
bool FinishCaptureScan(CaptureScan& scan, const CaptureEventHandler& handler);
