// End-to-end receive benchmark, in one process with an X server of its own
// (Xvfb, started by the benchmark; run it directly, no xvfb-run): screen dumps
// are written to a pseudo-terminal and drained by the main frame's real
// receive loop into real picture windows.
//
// The headline is BM_ReceiveDumpAtLineRate: a 640 x 480 x 8 dump paced like
// the line at 921600 baud (4608 bytes every 50 ms, as the instrument sends),
// three dumps. Per dump, as min / median / max over the dumps:
//   gui_ms        CPU time of the GUI thread (ticks, parsing, decoding, bitmap
//                 updates, painting, event loop); the writer thread playing
//                 the instrument is not counted
//   gui_pct       gui_ms as a share of the dump's line time (the goal: < 1 %)
//   xserver_ms    CPU time the X server spent meanwhile (from /proc of the
//                 Xvfb this benchmark started; 10 ms clock ticks)
//   total_pct     (gui_ms + xserver_ms) as a share of the line time
// The other benchmarks:
//   BM_ReceiveDumpAtLineRateHeartbeatOnly  the same with ticks from the 50 ms
//                              heartbeat alone (input on the port not waking
//                              the loop), as the program received before
//   BM_ReceiveDumpTrickle(HeartbeatOnly)  the same rate in 461-byte pieces
//                              every 5 ms, as a line whose driver hands on
//                              bytes every few milliseconds delivers them
//   BM_ReceiveDumpFullSpeed    the same dump written as fast as the pty takes it
//   BM_IdleOpenPort            the open port with nothing arriving, for a line
//                              time: what the heartbeat alone costs
//   BM_LiteralDrawPointRender  the naive rendering (a pen and one DrawPoint per
//                              pixel, the whole bitmap copied to the screen
//                              after every 1024-byte block); literal_x_paced is
//                              its CPU per dump over the paced run's median
//   BM_ReceiveSizeSweep        320x240 ... 8192x8192 (8 bits per pixel) at full
//                              speed through the same path, three passes;
//                              prints GUI-thread CPU per dump and per raster
//                              byte, the ratio of the largest to the smallest
//                              per-byte figure within each pass (also beyond
//                              the cost of a 16 x 16 dump, the fixed cost of
//                              a picture window), and the
//                              8192x8192 dump's CPU as a share of its line time
//   BM_ManyWindows/N           N picture windows open: idle CPU (GUI thread and
//                              X server, share of wall time) and the CPU per
//                              320 x 240 dump received with them open (nine
//                              dumps), and its ratio to the figure with fewer
//                              windows open in the same run
//   BM_PeakMemoryTwentyWindows peak resident set with 20 pictures of 640 x 480,
//                              and per picture what it adds against what the
//                              picture budget counts
//   BM_ResidentPerTinyWindow   resident memory a picture window of a 16 x 16
//                              dump adds (400 of them received): the fixed
//                              cost of a window the picture budget counts
//   BM_ShowGivenBackPicture    GUI CPU to bring a 640 x 480 picture to the
//                              front and paint it, for pictures that gave
//                              their memory back (made again from the spill
//                              store) and for pictures whose view was kept

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/pen.h>
#include <wx/timer.h>

#include "app/command_ids.h"
#include "app/image_window.h"
#include "app/main_frame.h"
#include "app/picture_budget.h"
#include "app/receive_timer.h"
#include "bench/bench_display.h"
#include "bench/bench_frame.h"
#include "dump/dump_receiver.h"
#include "dump/raster_decoder.h"
#include "tests/app/picture_window_support.h"
#include "tests/app/receive_test_support.h"

namespace {

using benchdisplay::Series;
using benchdisplay::ThreadCpuMs;
using benchframe::Receiving;
using benchframe::RunLoopUntil;

constexpr double kLineBytesPerSecond = 921600.0 / 10.0;  // 8N1: 10 bits per byte
constexpr int kWidth = 640;
constexpr int kHeight = 480;

benchdisplay::OwnXServer* g_xserver = nullptr;

double XServerCpuMs() { return g_xserver ? g_xserver->CpuMs() : 0; }

const std::string& WireOf(int width, int height) {
  static std::map<std::pair<int, int>, std::string> wires;
  auto found = wires.find({width, height});
  if (found == wires.end())
    found = wires.emplace(std::make_pair(width, height),
                          testdump::RandomDump(width, height, 8, 2024).Encode())
                .first;
  return found->second;
}

const std::string& Wire() { return WireOf(kWidth, kHeight); }

double LineMsOf(size_t wireBytes) { return wireBytes / kLineBytesPerSecond * 1000.0; }
double LineMs() { return LineMsOf(Wire().size()); }

// Per-dump figures of one benchmark, as counters.
struct DumpFigures {
  Series gui, xserver;

  void Report(benchmark::State& state, const char* name, double lineMs) const {
    Series guiPct, totalPct, xPct;
    for (size_t i = 0; i < gui.values.size(); ++i) {
      guiPct.Add(gui.values[i] / lineMs * 100.0);
      xPct.Add(xserver.values[i] / lineMs * 100.0);
      totalPct.Add((gui.values[i] + xserver.values[i]) / lineMs * 100.0);
    }
    state.counters["gui_ms"] = gui.Median();
    state.counters["gui_ms_min"] = gui.Min();
    state.counters["gui_ms_max"] = gui.Max();
    state.counters["gui_pct"] = guiPct.Median();
    state.counters["gui_pct_min"] = guiPct.Min();
    state.counters["gui_pct_max"] = guiPct.Max();
    state.counters["xserver_ms"] = xserver.Median();
    state.counters["xserver_pct"] = xPct.Median();
    state.counters["total_pct"] = totalPct.Median();
    state.counters["line_ms"] = lineMs;
    std::printf("  %-26s gui_ms %s  gui_pct %s  xserver_ms %s  total_pct %s (min / median / max)\n",
                name, gui.Text(1).c_str(), guiPct.Text(3).c_str(),
                xserver.Text(0).c_str(), totalPct.Text(3).c_str());
  }
};

double g_pacedGuiMs = 0;

long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t keyLength = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, keyLength, key) == 0) return std::stol(line.substr(keyLength + 1));
  }
  return -1;
}

// Twenty 640 x 480 pictures received and left open.
void BM_PeakMemoryTwentyWindows(benchmark::State& state) {
  for (auto _ : state) {
    Receiving r;
    const long before = StatusKb("VmRSS");
    const uint64_t countedBefore = r.frame->GetPictureBudget().Held();
    for (int i = 0; i < 20; ++i) {
      if (!r.ReceiveOne(Wire(), Wire().size(), 0)) {
        state.SkipWithError("a dump did not arrive");
        return;
      }
    }
    state.counters["windows"] = static_cast<double>(r.frame->GetPictureWindows().size());
    state.counters["rss_before_MiB"] = before / 1024.0;
    state.counters["rss_20_windows_MiB"] = StatusKb("VmRSS") / 1024.0;
    state.counters["peak_rss_MiB"] = StatusKb("VmHWM") / 1024.0;
    state.counters["per_window_MiB"] = (StatusKb("VmRSS") - before) / 1024.0 / 20.0;
    // What the picture budget counts for them, to hold against the above.
    state.counters["counted_per_window_MiB"] =
        (r.frame->GetPictureBudget().Held() - countedBefore) / 1048576.0 / 20.0;
  }
}
// Registered first, so that the peak is not set by the other benchmarks.
BENCHMARK(BM_PeakMemoryTwentyWindows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four hundred 16 x 16 pictures received and left open: what one window
// adds to the resident set (widgets, notebook page, toolkit and X client
// memory; the picture itself is a few hundred bytes).
void BM_ResidentPerTinyWindow(benchmark::State& state) {
  constexpr int kWindows = 400;
  const std::string& wire = WireOf(16, 16);
  for (auto _ : state) {
    Receiving r;
    // A few first, so that what every first window sets up is not counted.
    for (int i = 0; i < 10; ++i) r.ReceiveOne(wire, wire.size(), 0);
    RunLoopUntil([] { return false; }, 500);
    const long before = StatusKb("VmRSS");
    for (int i = 0; i < kWindows; ++i) {
      if (!r.ReceiveOne(wire, wire.size(), 0)) {
        state.SkipWithError("a dump did not arrive");
        return;
      }
    }
    RunLoopUntil([] { return false; }, 500);
    const double perWindowKiB = (StatusKb("VmRSS") - before) / static_cast<double>(kWindows);
    state.counters["per_window_KiB"] = perWindowKiB;
    state.counters["counted_KiB"] = kPictureWindowCost / 1024.0;
    std::printf("  a 16 x 16 picture window adds %.1f KiB resident; the budget counts %.1f KiB\n",
                perWindowKiB, kPictureWindowCost / 1024.0);
  }
}
BENCHMARK(BM_ResidentPerTinyWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight saved 640 x 480 pictures under a budget that holds two arriving:
// the older ones gave their memory back. Each is brought to the front and
// painted; the GUI thread's CPU for that, for pictures made again from the
// spill store and for pictures whose view was kept.
void BM_ShowGivenBackPicture(benchmark::State& state) {
  Series givenBack, kept, restore;
  for (auto _ : state) {
    Receiving r;
    PictureBudget& budget = r.frame->GetPictureBudget();
    budget.SetLimit(budget.Held() + 2 * ReceivingPictureCost(kWidth, kHeight, kWidth * kHeight));
    for (int i = 0; i < 8; ++i) {
      if (!r.ReceiveOne(Wire(), Wire().size(), 0)) {
        state.SkipWithError("a dump did not arrive");
        return;
      }
      r.frame->GetPictureWindows().back()->SetSaved(true);
    }
    RunLoopUntil([] { return false; }, 300);
    for (ImageWindow* w : r.frame->GetPictureWindows()) {
      const bool fromSpill = w->GetPicture().HasGivenBack() && !w->GetPicture().HasView();
      const double start = ThreadCpuMs();
      // Its pixels read back and expanded, as its first paint would.
      if (fromSpill) {
        w->GetPicture().RestorePixels();
        restore.Add(ThreadCpuMs() - start);
      }
      w->Activate();
      w->GetCanvas()->Refresh(false);
      w->GetCanvas()->Update();
      RunLoopUntil([w] { return w->GetPicture().HasView(); }, 5000, 5);
      (fromSpill ? givenBack : kept).Add(ThreadCpuMs() - start);
      RunLoopUntil([] { return false; }, 100);
    }
  }
  state.counters["given_back_ms"] = givenBack.Median();
  state.counters["kept_ms"] = kept.Median();
  state.counters["restore_ms"] = restore.Median();
  std::printf("  640 x 480 to the front: %zu given back %s ms (of which reading back and "
              "expanding %s ms), %zu kept %s ms GUI CPU (min / median / max)\n",
              givenBack.values.size(), givenBack.Text(2).c_str(), restore.Text(2).c_str(),
              kept.values.size(), kept.Text(2).c_str());
}
BENCHMARK(BM_ShowGivenBackPicture)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Receives the 640 x 480 dump once per iteration, written to the
// pseudo-terminal in pieces of `piece` bytes, `pauseMs` apart.
DumpFigures MeasureReceive(benchmark::State& state, const char* name, size_t piece,
                           int pauseMs) {
  Receiving r;
  DumpFigures figures;
  for (auto _ : state) {
    const double x0 = XServerCpuMs();
    const double start = ThreadCpuMs();
    if (!r.ReceiveOne(Wire(), piece, pauseMs)) {
      state.SkipWithError("the dump did not arrive");
      return figures;
    }
    figures.gui.Add(ThreadCpuMs() - start);
    figures.xserver.Add(XServerCpuMs() - x0);
    state.PauseTiming();
    r.CloseAllPictures();
    state.ResumeTiming();
  }
  figures.Report(state, name, LineMs());
  return figures;
}

// MeasureReceive with ticks from the 50 ms heartbeat alone (input on the
// port does not wake the loop).
void MeasureReceiveHeartbeatOnly(benchmark::State& state, const char* name, size_t piece,
                                 int pauseMs) {
  ReceiveTimer::SetWakeOnInput(false);
  MeasureReceive(state, name, piece, pauseMs);
  ReceiveTimer::SetWakeOnInput(true);
}

// The headline: the dump paced like a line at 921600 baud, 4608 bytes every
// 50 ms.
void BM_ReceiveDumpAtLineRate(benchmark::State& state) {
  const DumpFigures figures = MeasureReceive(state, "paced at line rate", 4608, 50);
  if (!figures.gui.Empty()) g_pacedGuiMs = figures.gui.Median();
}
BENCHMARK(BM_ReceiveDumpAtLineRate)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with ticks from the 50 ms heartbeat alone (input on the port does
// not wake the loop), as the program worked before it watched the port.
void BM_ReceiveDumpAtLineRateHeartbeatOnly(benchmark::State& state) {
  MeasureReceiveHeartbeatOnly(state, "paced, heartbeat only", 4608, 50);
}
BENCHMARK(BM_ReceiveDumpAtLineRateHeartbeatOnly)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same rate in small pieces, as a line whose driver hands on bytes every
// few milliseconds does (461 bytes every 5 ms): input wakes the loop far more
// often than the heartbeat would.
void BM_ReceiveDumpTrickle(benchmark::State& state) {
  MeasureReceive(state, "trickle, 461 B / 5 ms", 461, 5);
}
BENCHMARK(BM_ReceiveDumpTrickle)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReceiveDumpTrickleHeartbeatOnly(benchmark::State& state) {
  MeasureReceiveHeartbeatOnly(state, "trickle, heartbeat only", 461, 5);
}
BENCHMARK(BM_ReceiveDumpTrickleHeartbeatOnly)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The dump written as fast as the pseudo-terminal takes it.
void BM_ReceiveDumpFullSpeed(benchmark::State& state) { MeasureReceive(state, "full speed", Wire().size(), 0);
}
BENCHMARK(BM_ReceiveDumpFullSpeed)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The open port with nothing arriving, for as long as a dump takes at
// 921600 baud: what the heartbeat and the toolkit's event loop cost alone.
void BM_IdleOpenPort(benchmark::State& state) {
  Receiving r;
  DumpFigures figures;
  for (auto _ : state) {
    const double x0 = XServerCpuMs();
    const double start = ThreadCpuMs();
    RunLoopUntil([] { return false; }, static_cast<int>(LineMs()));
    figures.gui.Add(ThreadCpuMs() - start);
    figures.xserver.Add(XServerCpuMs() - x0);
  }
  figures.Report(state, "idle open port", LineMs());
}
BENCHMARK(BM_IdleOpenPort)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The naive rendering: the same blocks, each copied whole into a cleared
// buffer, each new pixel drawn with its own pen and DrawPoint through a
// memory DC, and the whole bitmap copied to the window after every block.
void BM_LiteralDrawPointRender(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "baseline", wxDefaultPosition, wxSize(700, 560));
  auto* window = new wxWindow(frame, wxID_ANY);
  frame->Show();
  RunLoopUntil([] { return false; }, 100);
  const std::string& wire = Wire();
  DumpFigures figures;
  for (auto _ : state) {
    const double x0 = XServerCpuMs();
    const double start = ThreadCpuMs();
    DumpReceiver receiver;
    wxBitmap bitmap(kWidth, kHeight);
    wxPen pen(*wxBLACK, 1, wxPENSTYLE_SOLID);
    std::vector<uint8_t> data;
    uint32_t cursor = 0;
    int column = 0, row = 0;
    for (size_t at = 0; at < wire.size(); at += 1024) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(1024, wire.size() - at));
      int32_t remaining = 0;
      const DumpReceiver::FeedResult code =
          receiver.Feed(reinterpret_cast<const uint8_t*>(wire.data() + at), n, remaining);
      if (code != DumpReceiver::kInData && code != DumpReceiver::kComplete) continue;
      uint32_t length = 0;
      const uint8_t* received = receiver.GetData(length);
      data.resize(static_cast<size_t>(receiver.Header().byteSize));
      std::memset(data.data(), 0, data.size());
      std::memcpy(data.data(), received, std::min<size_t>(length, data.size()));
      {
        wxMemoryDC dc(bitmap);
        while (cursor < length) {
          const Rgb c = Layout8Colour(data[cursor++]);
          pen.SetColour(c.r, c.g, c.b);
          dc.SetPen(pen);
          dc.DrawPoint(column, row);
          if (++column == kWidth) {
            column = 0;
            ++row;
          }
        }
        dc.SelectObject(wxNullBitmap);
      }
      wxClientDC screen(window);
      screen.DrawBitmap(bitmap, 0, 0, false);
    }
    figures.gui.Add(ThreadCpuMs() - start);
    figures.xserver.Add(XServerCpuMs() - x0);
  }
  figures.Report(state, "literal per-pixel", LineMs());
  if (g_pacedGuiMs > 0) state.counters["literal_x_paced"] = figures.gui.Median() / g_pacedGuiMs;
  std::printf("  literal per-pixel baseline: %.0f times the paced run's GUI-thread CPU\n",
              g_pacedGuiMs > 0 ? figures.gui.Median() / g_pacedGuiMs : 0.0);
  // The naive way is also the memory-hungry one; the peak now is its own,
  // as only the smaller benchmarks ran before it.
  state.counters["peak_rss_MiB"] = StatusKb("VmHWM") / 1024.0;
  frame->Destroy();
  wxTheApp->ProcessIdle();
}
BENCHMARK(BM_LiteralDrawPointRender)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Picture sizes from the older instrument's to the largest a header may
// announce, each at full speed through the real receive path.
void BM_ReceiveSizeSweep(benchmark::State& state) {
  static const int sizes[][2] = {{320, 240},   {640, 480},   {1024, 768},
                                 {2048, 2048}, {4096, 4096}, {8192, 8192}};
  constexpr int kSizes = sizeof sizes / sizeof sizes[0];
  Series cpuMs[kSizes], nsPerByte[kSizes], xMs[kSizes], marginalNs[kSizes];
  Series ratio, marginalRatio, largestPct, fixedMs;
  Receiving r;
  for (auto& size : sizes) WireOf(size[0], size[1]);  // built before any clock runs
  const std::string& tiny = WireOf(16, 16);
  for (auto _ : state) {
    // What a picture costs whatever its size (window, first paints): a
    // 16 x 16 dump, received the same way.
    const double fixedStart = ThreadCpuMs();
    if (!r.ReceiveOne(tiny, tiny.size(), 0)) {
      state.SkipWithError("a dump did not arrive");
      return;
    }
    const double fixed = ThreadCpuMs() - fixedStart;
    fixedMs.Add(fixed);
    r.CloseAllPictures();
    double lowest = 0, highest = 0, marginalLowest = 0, marginalHighest = 0;
    for (int i = 0; i < kSizes; ++i) {
      const std::string& wire = WireOf(sizes[i][0], sizes[i][1]);
      const double rasterBytes = static_cast<double>(sizes[i][0]) * sizes[i][1];
      const double x0 = XServerCpuMs();
      const double start = ThreadCpuMs();
      if (!r.ReceiveOne(wire, 65536, 0)) {
        state.SkipWithError("a dump did not arrive");
        return;
      }
      const double ms = ThreadCpuMs() - start;
      xMs[i].Add(XServerCpuMs() - x0);
      cpuMs[i].Add(ms);
      const double perByte = ms * 1e6 / rasterBytes;
      nsPerByte[i].Add(perByte);
      lowest = i == 0 ? perByte : std::min(lowest, perByte);
      highest = i == 0 ? perByte : std::max(highest, perByte);
      const double marginal = (ms - fixed) * 1e6 / rasterBytes;
      marginalNs[i].Add(marginal);
      marginalLowest = i == 0 ? marginal : std::min(marginalLowest, marginal);
      marginalHighest = i == 0 ? marginal : std::max(marginalHighest, marginal);
      if (i == kSizes - 1) largestPct.Add(ms / LineMsOf(wire.size()) * 100.0);
      state.PauseTiming();
      r.CloseAllPictures();
      state.ResumeTiming();
    }
    ratio.Add(highest / lowest);
    if (marginalLowest > 0) marginalRatio.Add(marginalHighest / marginalLowest);
  }
  std::printf("\n  Size sweep, 8 bits per pixel, full speed, %zu passes (min / median / max):\n",
              ratio.values.size());
  std::printf("  %-11s %-28s %-24s %-24s %s\n", "picture", "GUI CPU per dump [ms]",
              "per raster byte [ns]", "beyond 16x16 [ns/byte]", "X server [ms]");
  std::printf("  %-11s %s\n", "16x16", fixedMs.Text(1).c_str());
  for (int i = 0; i < kSizes; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%dx%d", sizes[i][0], sizes[i][1]);
    std::printf("  %-11s %-28s %-24s %-24s %s\n", name, cpuMs[i].Text(1).c_str(),
                nsPerByte[i].Text(2).c_str(), marginalNs[i].Text(2).c_str(),
                xMs[i].Text(0).c_str());
  }
  std::printf("  per-byte ratio largest/smallest within a pass: %s (goal: within 2)\n",
              ratio.Text(2).c_str());
  std::printf("  the same beyond the 16x16 dump's cost (the window's fixed cost): %s\n",
              marginalRatio.Text(2).c_str());
  std::printf("  8192x8192 dump's GUI CPU as share of its line time (%.0f s): %s %% (goal: < 2)\n\n",
              LineMsOf(WireOf(8192, 8192).size()) / 1000.0, largestPct.Text(3).c_str());
  state.counters["ratio_max_min"] = ratio.Median();
  state.counters["ratio_beyond_fixed"] = marginalRatio.Median();
  state.counters["pct_8192"] = largestPct.Median();
}
BENCHMARK(BM_ReceiveSizeSweep)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// N finished pictures open, as many receptions leave them (opened the way a
// dump opens its window, filled, ended and saved), then: the idle program
// for three spans of 5 s, and three 320 x 240 dumps received through the
// port with all of them open.
void BM_ManyWindows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const testdump::Dump dump = testdump::RandomDump(320, 240, 8, 7);
  const std::string& wire = WireOf(320, 240);
  Series idlePct, idleXPct, dumpMs, passesPerS;
  for (auto _ : state) {
    Receiving r;
    for (int i = 0; i < n; ++i) {
      ImageWindow* image = picturetest::NewWindow(r.frame, dump, wxString::Format("%i", i));
      picturetest::ReceiveWhole(image, dump);
      image->SetSaved(true);
      image->Show();
    }
    RunLoopUntil([] { return false; }, 1000);
    int idlePasses = 0;
    r.frame->Bind(wxEVT_IDLE, [&idlePasses](wxIdleEvent& e) {
      ++idlePasses;
      e.Skip();
    });
    std::printf("  %d windows open; idle for 3 x 5 s\n", n);
    std::fflush(stdout);
    for (int span = 0; span < 3; ++span) {
      const double x0 = XServerCpuMs();
      const double wall = benchdisplay::MonotonicMs();
      const double start = ThreadCpuMs();
      const int passes = idlePasses;
      // One look at the end: the benchmark's own timer wakes the loop once.
      RunLoopUntil([] { return false; }, 5000, 5000);
      const double elapsed = benchdisplay::MonotonicMs() - wall;
      idlePct.Add((ThreadCpuMs() - start) / elapsed * 100.0);
      idleXPct.Add((XServerCpuMs() - x0) / elapsed * 100.0);
      passesPerS.Add((idlePasses - passes) / elapsed * 1000.0);
    }
    // Nine dumps: their median stays put from run to run on a machine
    // that is busy with other work, and a dump costs little next to the
    // idle periods.
    for (int d = 0; d < 9; ++d) {
      const double start = ThreadCpuMs();
      if (!r.ReceiveOne(wire, wire.size(), 0)) {
        state.SkipWithError("a dump did not arrive");
        return;
      }
      dumpMs.Add(ThreadCpuMs() - start);
    }
  }
  state.counters["idle_gui_pct"] = idlePct.Median();
  state.counters["idle_xserver_pct"] = idleXPct.Median();
  state.counters["dump_320x240_ms"] = dumpMs.Median();
  std::printf("  %d windows: idle GUI thread %s %% of wall time, X server %s %%, idle passes "
              "%s per s; 320x240 dump received with them open: %s ms GUI CPU "
              "(min / median / max)\n",
              n, idlePct.Text(3).c_str(), idleXPct.Text(3).c_str(), passesPerS.Text(1).c_str(),
              dumpMs.Text(1).c_str());
  // The goal in one figure: a dump with many windows open costs what it
  // costs with fewer (medians of this run).
  static std::map<int, double> dumpMedians;
  dumpMedians[n] = dumpMs.Median();
  for (const auto& fewer : dumpMedians) {
    if (fewer.first >= n || fewer.second <= 0) continue;
    const double ratio = dumpMs.Median() / fewer.second;
    state.counters["dump_ratio_to_" + std::to_string(fewer.first)] = ratio;
    std::printf("  a dump with %d windows open costs %.2fx what it costs with %d (medians, this run)\n",
                n, ratio, fewer.first);
  }
}
BENCHMARK(BM_ManyWindows)->Arg(1)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchdisplay::OwnXServer xserver;
  if (!xserver.Ok()) {
    std::fprintf(stderr, "bench_receive could not start Xvfb\n");
    return 1;
  }
  g_xserver = &xserver;
  std::printf("X server: Xvfb %s, pid %d\n", xserver.Display().c_str(), static_cast<int>(xserver.Pid()));

  const int result = benchframe::RunWindowBenchmarks("bench_receive", xserver, argc, argv);
  g_xserver = nullptr;
  return result;
}
