// Latency from the line to the screen, measured from outside the program's
// drawing code: the main frame receives 320 x 240 x 8 dumps from a
// pseudo-terminal, paced like the line at 921600 baud (4608 bytes every
// 50 ms, each dump after a random pause of 0-50 ms so that it falls at any
// phase of the 50 ms heartbeat), while a second thread with an X connection
// of its own reads the picture's first and last row back from the screen
// (XGetImage of the root window every 0.5 ms) until every pixel of the row
// shows its colour. The benchmark starts its own X server (Xvfb).
//
// Per dump:
//   first: write of the first data byte  -> first row complete on screen
//   last:  write of the dump's last byte -> last row complete on screen
// printed as min / median / p95 / max over the dumps, once with the port's
// input waking the receive loop (the program as it is) and once with ticks
// from the 50 ms heartbeat alone. The goal is a p95 under 15 ms for both.
// Arguments after the benchmark library's own: none; the number of dumps per
// mode is the benchmark's argument (30).

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/receive_timer.h"
#include "bench/bench_display.h"
#include "bench/bench_frame.h"

namespace {

using benchdisplay::MonotonicMs;
using benchdisplay::Series;
using benchframe::Receiving;
using benchframe::RunLoopUntil;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr size_t kLineChunk = 4608;  // bytes per 50 ms at 921600 baud
constexpr int kChunkPauseMs = 50;

// Where a picture window shows its picture on the screen: the top-left
// corner and the whole zoom factor (a new window fits its picture in).
struct Placement {
  wxPoint origin;
  int step = 1;
  bool operator==(const Placement& o) const { return origin == o.origin && step == o.step; }
};

Placement PlacementOf(ImageWindow* image) {
  Placement p;
  p.origin = image->GetCanvas()->ClientToScreen(image->GetCanvas()->GetPictureRect().GetPosition());
  p.step = std::max(1, static_cast<int>(image->GetCanvas()->GetZoom()));
  return p;
}

// One row of the picture as it must look on the screen: a strip of
// `pixels.size()` blocks `step` wide, read in the middle of each block.
struct RowProbe {
  int x = 0, y = 0, step = 1;
  std::vector<unsigned long> pixels;
};

RowProbe ProbeFor(const testdump::Dump& dump, int row, const Placement& at) {
  RowProbe probe;
  probe.x = at.origin.x;
  probe.y = at.origin.y + row * at.step + at.step / 2;
  probe.step = at.step;
  for (int x = 0; x < dump.width; ++x) {
    const testcolours::Colour c = testdump::ExpectedPixel(dump, x, row, dump.raster.size());
    probe.pixels.push_back((static_cast<unsigned long>(c.r) << 16) | (c.g << 8) | c.b);
  }
  return probe;
}

// Reads rows back from the screen over an X connection of its own.
class ScreenReader {
 public:
  ScreenReader() : display_(XOpenDisplay(nullptr)) {
    if (display_) root_ = DefaultRootWindow(display_);
  }
  ~ScreenReader() {
    if (display_) XCloseDisplay(display_);
  }
  bool Ok() const { return display_ != nullptr; }

  bool Shows(const RowProbe& probe) {
    XImage* image =
        XGetImage(display_, root_, probe.x, probe.y,
                  static_cast<unsigned>(probe.pixels.size() * probe.step), 1, AllPlanes, ZPixmap);
    if (!image) return false;
    bool same = true;
    for (size_t i = 0; same && i < probe.pixels.size(); ++i) {
      const int x = static_cast<int>(i) * probe.step + probe.step / 2;
      same = (XGetPixel(image, x, 0) & 0xFFFFFF) == probe.pixels[i];
    }
    XDestroyImage(image);
    return same;
  }

 private:
  Display* display_;
  Window root_ = 0;
};

struct Sample {
  double firstMs = -1;
  double lastMs = -1;
};

// Sends one dump paced like the line and watches its first and last row
// appear. The GUI thread runs the event loop meanwhile.
Sample MeasureDump(Receiving& r, const testdump::Dump& dump, const Placement& at,
                   std::mt19937& random) {
  const std::string wire = dump.Encode();
  const size_t firstData = dump.Header().size();
  const RowProbe firstRow = ProbeFor(dump, 0, at);
  const RowProbe lastRow = ProbeFor(dump, dump.height - 1, at);
  const int pauseMs = std::uniform_int_distribution<int>(0, 49)(random);

  std::atomic<double> firstSent{-1}, lastSent{-1};
  std::atomic<bool> writerDone{false}, watchDone{false};
  Sample sample;
  double firstSeen = -1, lastSeen = -1;

  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    for (size_t at = 0; at < wire.size(); at += kLineChunk) {
      const std::string chunk = wire.substr(at, kLineChunk);
      // Both times are taken as the write begins, which counts the write
      // itself in the latency (a write may block until the program read).
      const bool hasFirst = at <= firstData && firstData < at + chunk.size();
      const bool isLast = at + kLineChunk >= wire.size();
      const double now = MonotonicMs();
      if (hasFirst) firstSent = now;
      if (isLast) lastSent = now;
      if (!r.pty.Write(chunk) || isLast) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kChunkPauseMs));
    }
    writerDone = true;
  });
  std::thread watcher([&] {
    ScreenReader screen;
    const double giveUp = MonotonicMs() + 20000;
    while (screen.Ok() && MonotonicMs() < giveUp) {
      const double now = MonotonicMs();
      if (firstSeen < 0) {
        if (screen.Shows(firstRow)) firstSeen = now;
      } else if (screen.Shows(lastRow)) {
        lastSeen = now;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    watchDone = true;
  });
  RunLoopUntil([&] { return writerDone && watchDone && !r.frame->GetCurrentImage(); }, 30000);
  writer.join();
  watcher.join();
  if (firstSeen >= 0 && firstSent >= 0) sample.firstMs = firstSeen - firstSent;
  if (lastSeen >= 0 && lastSent >= 0) sample.lastMs = lastSeen - lastSent;
  return sample;
}

std::string Quartet(const Series& s) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.1f / %.1f / %.1f / %.1f", s.Min(), s.Median(),
                s.Percentile(95), s.Max());
  return buffer;
}

// state.range(0): 1 with the port's input waking the loop, 0 with the
// heartbeat alone; state.range(1): dumps.
void BM_LineToScreenLatency(benchmark::State& state) {
  const bool wake = state.range(0) != 0;
  const int dumps = static_cast<int>(state.range(1));
  ReceiveTimer::SetWakeOnInput(wake);
  Series first, last;
  int lost = 0;
  for (auto _ : state) {
    Receiving r;
    // Where pictures show: every picture page sits at the same place.
    if (!r.ReceiveOne(testdump::RandomDump(kWidth, kHeight, 8, 1).Encode(), 65536, 0)) {
      state.SkipWithError("the first dump did not arrive");
      break;
    }
    const Placement at = PlacementOf(r.frame->GetPictureWindows().back());
    r.CloseAllPictures();
    std::mt19937 random(99);
    for (int i = 0; i < dumps; ++i) {
      RunLoopUntil([] { return false; }, 200);  // the closed picture leaves the screen
      const testdump::Dump dump = testdump::RandomDump(kWidth, kHeight, 8, 100 + i);
      const Sample s = MeasureDump(r, dump, at, random);
      const auto images = r.frame->GetPictureWindows();
      const bool samePlace = !images.empty() && PlacementOf(images.back()) == at;
      if (s.firstMs < 0 || s.lastMs < 0 || !samePlace) {
        std::printf("  dump %d not measured:%s%s%s\n", i, s.firstMs < 0 ? " first row" : "",
                    s.lastMs < 0 ? " last row" : "", samePlace ? "" : " window moved");
        ++lost;
      } else {
        first.Add(s.firstMs);
        last.Add(s.lastMs);
      }
      r.CloseAllPictures();
    }
  }
  ReceiveTimer::SetWakeOnInput(true);
  std::printf("  %-22s %2zu dumps: last byte -> last row %s ms; first data byte -> first row "
              "%s ms (min / median / p95 / max)%s\n",
              wake ? "input wakes the loop," : "heartbeat only,", last.values.size(),
              Quartet(last).c_str(), Quartet(first).c_str(),
              lost ? (", " + std::to_string(lost) + " not seen").c_str() : "");
  state.counters["last_p50_ms"] = last.Median();
  state.counters["last_p95_ms"] = last.Percentile(95);
  state.counters["first_p50_ms"] = first.Median();
  state.counters["first_p95_ms"] = first.Percentile(95);
  state.counters["not_seen"] = lost;
}
BENCHMARK(BM_LineToScreenLatency)
    ->Args({1, 30})
    ->Args({0, 30})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchdisplay::OwnXServer xserver;
  if (!xserver.Ok()) {
    std::fprintf(stderr, "bench_latency could not start Xvfb\n");
    return 1;
  }
  return benchframe::RunWindowBenchmarks("bench_latency", xserver, argc, argv);
}
