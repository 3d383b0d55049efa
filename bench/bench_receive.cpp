// End-to-end receive benchmark, in one process under a display (run it with
// xvfb-run): a 640 x 480 x 8 dump is written to a pseudo-terminal and drained
// by the main frame's real 50 ms receive tick into a real picture window.
//
// Prints, per dump:
//   cpu_ms        CPU time of the GUI thread (tick, parsing, decoding, bitmap
//                 updates, painting, event loop); the writer thread playing the
//                 instrument is not counted, nor the X server's own work
//   line_ms       the dump's transmission time at 921600 baud (92,160 bytes/s)
//   cpu_share_pct cpu_ms / line_ms in percent; the target is below 2 %
// The same dump paced like the line (4608 bytes every 50 ms) shows the cost
// at the real rate, where every tick repaints; the idle benchmark gives the
// share of that which the open port costs with nothing arriving.
// The literal baseline renders the same dump the naive way (pen plus one
// DrawPoint per pixel on a memory DC, whole bitmap blitted after every
// 1024-byte block) and reports how many times faster the real path is.
// The memory benchmark reports the peak resident set with 20 picture windows
// of 640 x 480 open.

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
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

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "dump/dump_receiver.h"
#include "app/image_window.h"
#include "dump/raster_decoder.h"
#include "tests/app/receive_test_support.h"

namespace {

constexpr double kLineBytesPerSecond = 921600.0 / 10.0;  // 8N1: 10 bits per byte
constexpr int kWidth = 640;
constexpr int kHeight = 480;

const std::string& Wire() {
  static const std::string wire = testdump::RandomDump(kWidth, kHeight, 8, 2024).Encode();
  return wire;
}

double LineMs() { return Wire().size() / kLineBytesPerSecond * 1000.0; }

double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the toolkit's event loop (which sleeps while there is nothing to do)
// until `done` holds or the time is up.
class LoopExit : public wxTimer {
 public:
  LoopExit(std::function<bool()> done, wxEventLoopBase* loop, wxLongLong deadline)
      : done_(std::move(done)), loop_(loop), deadline_(deadline) {}
  void Notify() override {
    if (done_() || wxGetLocalTimeMillis() > deadline_) loop_->Exit();
  }

 private:
  std::function<bool()> done_;
  wxEventLoopBase* loop_;
  wxLongLong deadline_;
};

bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs) {
  wxGUIEventLoop loop;
  LoopExit check(done, &loop, wxGetLocalTimeMillis() + timeoutMs);
  check.Start(250);
  loop.Run();
  check.Stop();
  return done();
}

struct Receiving {
  testdump::PtyInstrument pty;
  MainFrame* frame = nullptr;

  Receiving() {
    TheConnectionSettings().portName = wxString::FromUTF8(pty.Path());
    frame = new MainFrame("TRV Screendump Utility", wxDefaultPosition, wxDefaultSize);
    frame->Show();
    RunLoopUntil([] { return false; }, 100);
    wxCommandEvent open(wxEVT_MENU, ID_OPEN_PORT);
    frame->GetEventHandler()->ProcessEvent(open);
  }
  ~Receiving() {
    CloseAllPictures();
    frame->Destroy();
    wxTheApp->ProcessIdle();
  }

  void CloseAllPictures() {
    for (ImageWindow* w : frame->GetImageWindows()) w->Destroy();
    wxTheApp->ProcessIdle();
  }

  // Sends one dump (in `chunk`-byte writes, `pauseMs` apart; 0 for full
  // speed) and runs the event loop until its window holds the whole picture.
  bool ReceiveOne(size_t chunk, int pauseMs) {
    const size_t before = frame->GetImageWindows().size();
    pty.WriteAsync(Wire(), chunk, pauseMs);
    const bool ok = RunLoopUntil(
        [&] {
          return pty.AsyncDone() && pty.Pending() == 0 && !frame->GetCurrentImage() &&
                 frame->GetImageWindows().size() == before + 1;
        },
        60000);
    pty.Join();
    return ok && frame->IsPortOpen();
  }
};

double g_realCpuMsPerDump = 0;

void ReportShare(benchmark::State& state, double cpuMs, int dumps) {
  const double perDump = cpuMs / dumps;
  state.counters["cpu_ms"] = perDump;
  state.counters["line_ms"] = LineMs();
  state.counters["cpu_share_pct"] = perDump / LineMs() * 100.0;
}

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
    for (int i = 0; i < 20; ++i) {
      if (!r.ReceiveOne(Wire().size(), 0)) {
        state.SkipWithError("a dump did not arrive");
        return;
      }
    }
    state.counters["windows"] = static_cast<double>(r.frame->GetImageWindows().size());
    state.counters["rss_before_MiB"] = before / 1024.0;
    state.counters["rss_20_windows_MiB"] = StatusKb("VmRSS") / 1024.0;
    state.counters["peak_rss_MiB"] = StatusKb("VmHWM") / 1024.0;
    state.counters["per_window_MiB"] = (StatusKb("VmRSS") - before) / 1024.0 / 20.0;
  }
}
// Registered first, so that the peak is not set by the other benchmarks.
BENCHMARK(BM_PeakMemoryTwentyWindows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Receives the dump once per iteration, written to the pseudo-terminal in
// pieces of `piece` bytes, `pauseMs` apart, and reports the GUI thread's CPU
// time as a share of the line time. Returns the CPU milliseconds per dump,
// or a negative value when a dump did not arrive.
double MeasureReceive(benchmark::State& state, size_t piece, int pauseMs) {
  Receiving r;
  double cpuMs = 0;
  int dumps = 0;
  for (auto _ : state) {
    const double start = ThreadCpuMs();
    if (!r.ReceiveOne(piece, pauseMs)) {
      state.SkipWithError("the dump did not arrive");
      return -1;
    }
    cpuMs += ThreadCpuMs() - start;
    ++dumps;
    state.PauseTiming();
    r.CloseAllPictures();
    state.ResumeTiming();
  }
  ReportShare(state, cpuMs, dumps);
  return cpuMs / dumps;
}

// The dump written as fast as the pseudo-terminal takes it.
void BM_ReceiveDumpFullSpeed(benchmark::State& state) {
  const double msPerDump = MeasureReceive(state, Wire().size(), 0);
  if (msPerDump >= 0) g_realCpuMsPerDump = msPerDump;
}
BENCHMARK(BM_ReceiveDumpFullSpeed)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dump paced like a line at 921600 baud: 4608 bytes every 50 ms.
void BM_ReceiveDumpAtLineRate(benchmark::State& state) { MeasureReceive(state, 4608, 50); }
BENCHMARK(BM_ReceiveDumpAtLineRate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The open port with nothing arriving, for as long as a dump takes at
// 921600 baud: what the 50 ms tick and the toolkit's event loop cost alone.
void BM_IdleOpenPort(benchmark::State& state) {
  Receiving r;
  double cpuMs = 0;
  int spans = 0;
  for (auto _ : state) {
    const double start = ThreadCpuMs();
    RunLoopUntil([] { return false; }, static_cast<int>(LineMs()));
    cpuMs += ThreadCpuMs() - start;
    ++spans;
  }
  ReportShare(state, cpuMs, spans);
}
BENCHMARK(BM_IdleOpenPort)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The naive rendering: the same blocks, each copied whole into a cleared
// buffer, each new pixel drawn with its own pen and DrawPoint through a
// memory DC, and the whole bitmap copied to the window after every block.
void BM_LiteralDrawPointRender(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "baseline", wxDefaultPosition, wxSize(700, 560));
  auto* window = new wxWindow(frame, wxID_ANY);
  frame->Show();
  RunLoopUntil([] { return false; }, 100);
  const std::string& wire = Wire();
  double cpuMs = 0;
  int dumps = 0;
  for (auto _ : state) {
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
      data.resize(static_cast<size_t>(receiver.header.byteSize));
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
    cpuMs += ThreadCpuMs() - start;
    ++dumps;
  }
  const double perDump = cpuMs / dumps;
  state.counters["cpu_ms"] = perDump;
  state.counters["cpu_share_pct"] = perDump / LineMs() * 100.0;
  if (g_realCpuMsPerDump > 0) state.counters["real_path_x_faster"] = perDump / g_realCpuMsPerDump;
  // The naive way is also the memory-hungry one; it runs last, so the
  // process peak now is its own.
  state.counters["peak_rss_MiB"] = StatusKb("VmHWM") / 1024.0;
  frame->Destroy();
  wxTheApp->ProcessIdle();
}
BENCHMARK(BM_LiteralDrawPointRender)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp());
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "bench_receive needs a display; run it under xvfb-run\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr());
  wxInitAllImageHandlers();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (wxWindow* w : wxTopLevelWindows) w->Destroy();
  wxTheApp->ProcessIdle();
  wxEntryCleanup();
  return 0;
}
