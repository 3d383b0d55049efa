#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <type_traits>  // wx/weakref.h relies on it
#include <utility>

#include <wx/weakref.h>

#include "app/image_window.h"
#include "app/picture_budget.h"
#include "dump/dump_receiver.h"

struct AppContext;
class ReceiveStatusBar;
class wxMDIParentFrame;
class SerialPortBase;

// The data path of the program, in one place:
//   port --Read--> Tick --Feed--> DumpReceiver --bytes--> ImageWindow
//                                                          (decoder, bitmap)
// Every receive tick reads what the port has, hands it to the receiver and
// acts on what the receiver reports: the first data byte of a dump opens a
// picture window, every block draws into it and moves the gauge, the end of
// the dump (complete or broken) lets go of the window, and the bytes behind
// it are fed again since they may already be the next dump.
class ReceiveSession {
 public:
  // Picture windows become children of `frame`; progress shows on
  // `statusBar`. The pictures' memory is taken from the context's budget,
  // their numbers from its counter and their port from its connection. All
  // three must outlive the session.
  ReceiveSession(wxMDIParentFrame* frame, ReceiveStatusBar* statusBar, AppContext& context);

  enum TickResult { kTickDone, kDeviceGone };
  // Reads and feeds block by block until the port has nothing more. A
  // read that fills less than asked for does not mean that: a terminal
  // hands on what the line brought in pieces. kDeviceGone when the
  // device went away for good (the caller closes the connection); a passing
  // read error just ends the tick. A tick also ends after kMaxTickWork with
  // input still waiting (StoppedWithInputLeft), so that a line faster than
  // the program cannot keep the window from answering. A tick that starts while another runs
  // (from a message box's event loop) does nothing.
  TickResult Tick(SerialPortBase& port);

  // Hands one block to the receiver and acts on what it reports
  // (FeedDumpBlock: bytes behind a finished or broken dump are fed again).
  // Each event then goes to `observer` too, if there is one.
  void FeedBlock(const uint8_t* bytes, int32_t count, const DumpEventHandler& observer = {});

  // The connection closed: the dump in progress is abandoned where it is
  // (its picture stays as far as it came) and the gauge goes back to zero.
  // Returns the window of the dump that was cut off, or null when no dump's
  // data had begun (or its window is gone); the caller marks it (see
  // MarkIncomplete).
  ImageWindow* Abandon();
  // `image` holds a dump that ended before its end (a broken frame, a line
  // or file that stopped inside it): its title says so, "N unnamed
  // (incomplete)". It stays unsaved, and is never saved by itself.
  void MarkIncomplete(ImageWindow& image);

  // The pictures say they came from `source` (a capture file's name), not
  // from the connection's port.
  void SetSource(const wxString& source) { source_ = source; }

  // Every block Tick reads goes to `sink` too, before it is fed.
  void SetByteSink(std::function<void(const uint8_t*, int)> sink) { sink_ = std::move(sink); }
  // The user stopped the picture being received: it is drawn no further
  // (the caller decides what happens to the gauge and the window).
  void Cancel();

  // Called when a picture's dump arrived complete and was drawn to its last
  // pixel (not for one whose drawing was cancelled, nor for a broken one);
  // its origin then holds the time of reception.
  void SetPictureCompleteHandler(std::function<void(ImageWindow*)> handler) {
    onPictureComplete_ = std::move(handler);
  }

  // The budget the pictures' memory is counted against.
  PictureBudget& Budget() const;

  // The window of the dump being received, or null.
  ImageWindow* GetCurrentImage() const { return currentImage_.get(); }
  // What this session has seen: picture windows opened; and whether the
  // stream stands inside a dump now (cut off if it ends here).
  int32_t GetWindowsOpened() const { return windowsOpened_; }
  // Of those, the ones marked incomplete.
  int32_t GetWindowsIncomplete() const { return windowsIncomplete_; }
  bool IsInsideDump() const { return receiver_.InsideDump(); }
  bool IsCancelled() const { return cancelled_; }
  // The last tick ended at kMaxTickWork with input still waiting on the
  // port; the next tick goes on with it.
  bool StoppedWithInputLeft() const { return inputLeft_; }

  // The longest a tick reads and feeds before it lets the event loop run.
  static constexpr std::chrono::milliseconds kMaxTickWork{100};

 private:
  // Opens the window for the dump whose data has begun.
  void CreatePictureForDump();
  // Copies the received bytes into the current picture and draws them.
  // Returns how many raster bytes were received so far.
  uint32_t RefreshCurrentImage();
  // Draws the bytes taken over since the last draw and moves the gauge.
  void FlushPendingRender();
  // Forgets the current picture after its dump ended.
  void EndCurrentDump();
  // Takes the memory for the dump whose header `header` is, or refuses it.
  bool AdmitDump(const DumpHeader& header);
  // Tells the user that the last header was refused.
  void ReportRefusal();

  wxMDIParentFrame* frame_;
  ReceiveStatusBar* statusBar_;
  AppContext& context_;
  wxString source_;  // empty: the connection's port
  DumpReceiver receiver_;
  wxWeakRef<ImageWindow> currentImage_;
  bool cancelled_ = false;
  // A window was opened for the dump being received (it may be closed by
  // now); a dump gets at most one window.
  bool dumpHasWindow_ = false;
  bool inTick_ = false;
  bool inputLeft_ = false;
  std::function<void(const uint8_t*, int)> sink_;
  int32_t windowsOpened_ = 0;
  int32_t windowsIncomplete_ = 0;
  // The budget share of the admitted dump until its window takes it.
  PictureBudget::Share pendingShare_;
  // The header the budget refused last, until the refusal is reported.
  bool refused_ = false;
  uint64_t refusedCost_ = 0;
  std::function<void(ImageWindow*)> onPictureComplete_;
  // Bytes were handed to the current picture but not drawn yet.
  bool renderPending_ = false;
  // When the current picture was drawn last, if it was: in the middle of a
  // dump it is drawn no more often than every kMinDrawGap.
  static constexpr std::chrono::milliseconds kMinDrawGap{90};
  bool drawnThisDump_ = false;
  std::chrono::steady_clock::time_point lastDrawAt_;
};
