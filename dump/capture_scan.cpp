/*
 * Passes a captured stream to a dump receiver block by block and turns the offset of each event
 * back into a stream offset. A strict scan feeds the bytes as they come, any other feeds what the
 * CR filter returns and asks the filter for offsets. Both paths meet in Feed, and once `stopped`
 * is set, later calls return false at once.
 */
#include "dump/capture_scan.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// FeedDumpBlock counts in int32_t: longer blocks are fed in parts.
constexpr size_t kMaxFeed = size_t{1} << 30;

// Feeds `count` bytes, whose stream offsets `where` gives, and keeps the
// scan's counts.
template <typename Where>
bool Feed(CaptureScan& scan, const uint8_t* bytes, size_t count, Where where,
          const CaptureEventHandler& handler) {
  for (size_t at = 0; at < count && !scan.stopped; at += kMaxFeed) {
    const int32_t part = static_cast<int32_t>(std::min(count - at, kMaxFeed));
    auto counting = [&](DumpReceiver::FeedResult event, int32_t offset) {
      // Counted before the handler runs, so an event that stops the scan is included.
      if (event == DumpReceiver::kComplete) ++scan.completeDumps;
      if (event == DumpReceiver::kFrameError) ++scan.brokenFrames;
      // `offset` starts again at 0 in each part: offset 5 in the second part is index 2^30 + 5 of
      // `bytes`.
      return handler(event, where(at + static_cast<size_t>(offset)));
    };
    const bool fed = scan.feed(bytes + at, part, counting);
    if (!fed) scan.stopped = true;
  }
  // Also reached with a count of 0, as when the filter returns no bytes.
  scan.insideDump = scan.receiverInsideDump();
  return !scan.stopped;
}

}  // namespace

CaptureScan::CaptureScan(DumpReceiver& receiver)
    : feed([&receiver](const uint8_t* bytes, int32_t count, const DumpEventHandler& handler) {
        return FeedDumpBlock(receiver, bytes, count, handler);
      }),
      receiverInsideDump([&receiver] { return receiver.InsideDump(); }) {}

CaptureScan::CaptureScan(DumpBlockFeed feedBlock, std::function<bool()> askInsideDump)
    : feed(std::move(feedBlock)), receiverInsideDump(std::move(askInsideDump)) {}

bool ScanCaptureBlock(CaptureScan& scan, const uint8_t* bytes, size_t count,
                      const CaptureEventHandler& handler) {
  if (scan.stopped) return false;
  if (bytes == nullptr || count == 0) return true;
  // Taken before the total grows: after 100 bytes, index 5 of this block is stream offset 105.
  const int64_t base = scan.streamBytes;
  scan.streamBytes += static_cast<int64_t>(count);
  if (scan.strict) {
    return Feed(scan, bytes, count, [base](size_t i) { return base + static_cast<int64_t>(i); },
                handler);
  }
  const std::vector<uint8_t>& kept = scan.filter.Filter(bytes, count, base);
  return Feed(scan, kept.data(), kept.size(),
              [&scan](size_t i) { return scan.filter.StreamOffset(i); }, handler);
}

bool FinishCaptureScan(CaptureScan& scan, const CaptureEventHandler& handler) {
  if (scan.stopped) return false;
  if (scan.strict) {
    // Strict scans bypass the filter, so there is nothing left to feed.
    scan.insideDump = scan.receiverInsideDump();
    return true;
  }
  const std::vector<uint8_t>& rest = scan.filter.Finish(scan.streamBytes);
  return Feed(scan, rest.data(), rest.size(),
              [&scan](size_t i) { return scan.filter.StreamOffset(i); }, handler);
}
