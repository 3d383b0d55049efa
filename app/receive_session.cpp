#include "app/receive_session.h"

#include <algorithm>
#include <chrono>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/mdi.h>

#include "app/app_context.h"
#include "app/receive_status_bar.h"
#include "serial/serialport.h"

namespace {

constexpr size_t kReceiveBlock = 1024;
constexpr size_t kReadBlocks = 8;

}  // namespace

ReceiveSession::ReceiveSession(wxMDIParentFrame* frame, ReceiveStatusBar* statusBar,
                               AppContext& context)
    : frame_(frame), statusBar_(statusBar), context_(context) {
  receiver_.SetHeaderCheck([this](const DumpHeader& header) { return AdmitDump(header); });
}

bool ReceiveSession::AdmitDump(const DumpHeader& header) {
  // A share left from a dump that ended before its window opened.
  pendingShare_.Reset();
  const uint64_t cost = ReceivingPictureCost(header.width, header.height, header.byteSize);
  std::optional<PictureBudget::Share> share = Budget().Take(cost);
  if (!share) {
    refused_ = true;
    refusedCost_ = cost;
    return false;
  }
  pendingShare_ = std::move(*share);
  return true;
}

void ReceiveSession::ReportRefusal() {
  refused_ = false;
  const DumpHeader& header = receiver_.Header();
  auto size = [](uint64_t bytes) { return wxFileName::GetHumanReadableSize(wxULongLong(bytes)); };
  // Saved pictures gave back what they could: what is left is held by
  // pictures that would be lost without it.
  wxString text = wxString::Format(
      _("Picture %d x %d refused: unsaved pictures fill the picture memory (needs %s, %s left). "
        "Turn on auto-save, use Save All or close pictures to make room."),
      static_cast<int>(header.width), static_cast<int>(header.height), size(refusedCost_),
      size(Budget().Left()));
  if (context_.connection.rawCapture)
    text += " " + _("Its bytes are kept in the raw capture file.");
  statusBar_->SetStatusText(text, 0);
}

PictureBudget& ReceiveSession::Budget() const { return context_.budget; }

ReceiveSession::TickResult ReceiveSession::Tick(SerialPortBase& port) {
  // A message box opened during a tick runs its own event loop, in which the
  // timer keeps firing: those ticks must not run the loop a second time.
  if (inTick_) return kTickDone;
  inTick_ = true;
  TickResult result = kTickDone;
  // The receiver takes blocks of kReceiveBlock bytes; the port is
  // read several blocks at a time, since every system call counts at twenty
  // ticks a second.
  uint8_t buffer[kReadBlocks * kReceiveBlock];
  inputLeft_ = false;
  const auto workEnds = std::chrono::steady_clock::now() + kMaxTickWork;
  while (port.IsOpen()) {
    if (std::chrono::steady_clock::now() >= workEnds) {
      // The line brings bytes as fast as they are handled, or faster: the
      // rest waits in the port's queue for the next tick, and the window
      // answers meanwhile.
      inputLeft_ = true;
      break;
    }
    const int n = port.Read(reinterpret_cast<char*>(buffer), sizeof buffer);
    if (n <= 0) {
      if (n < 0 && port.IsDeviceGone()) result = kDeviceGone;
      break;
    }
    for (int at = 0; at < n && port.IsOpen(); at += static_cast<int>(kReceiveBlock)) {
      const uint8_t* block = buffer + at;
      const int count = std::min(n - at, static_cast<int>(kReceiveBlock));
      if (sink_) sink_(block, count);
      FeedBlock(block, count);
    }
  }
  // The blocks of one tick are drawn and counted on the gauge once, after
  // the last of them: one repaint request per tick however many blocks came.
  FlushPendingRender();
  inTick_ = false;
  return result;
}

void ReceiveSession::FeedBlock(const uint8_t* bytes, int32_t count,
                               const DumpEventHandler& observer) {
  FeedDumpBlock(receiver_, bytes, count, [&](DumpReceiver::FeedResult event, int32_t offset) {
    switch (event) {
      case DumpReceiver::kInData: {
        if (!dumpHasWindow_) CreatePictureForDump();
        if (!cancelled_ && currentImage_) {
          // Within a tick only the bytes are taken over; the tick draws them
          // when it has read all there was.
          uint32_t length = 0;
          const uint8_t* data = receiver_.GetData(length);
          currentImage_->SetData(data, length);
          renderPending_ = true;
          if (!inTick_) FlushPendingRender();
        }
        break;
      }
      case DumpReceiver::kComplete:
        // A dump that began and ended within this block has no window yet.
        if (!dumpHasWindow_) CreatePictureForDump();
        if (!cancelled_ && currentImage_) {
          RefreshCurrentImage();
          wxWeakRef<ImageWindow> done = currentImage_;
          done->Origin().received = wxDateTime::Now();
          EndCurrentDump();
          statusBar_->SetGaugeValue(0);
          if (onPictureComplete_ && done) onPictureComplete_(done.get());
          break;
        }
        EndCurrentDump();
        statusBar_->SetGaugeValue(0);
        break;
      case DumpReceiver::kFrameError: {
        if (refused_) {
          ReportRefusal();
        } else if (!dumpHasWindow_) {
          // A dump cut off within the block that began its data: what came
          // of it still gets its window.
          uint32_t length = 0;
          if (receiver_.GetData(length) && length > 0) {
            CreatePictureForDump();
            if (currentImage_) RefreshCurrentImage();
          }
        }
        // The partial picture stays as far as it came, and so does the gauge.
        if (!cancelled_ && currentImage_) MarkIncomplete(*currentImage_);
        EndCurrentDump();
        break;
      }
      case DumpReceiver::kOutsideData:
        break;
    }
    return observer ? observer(event, offset) : true;
  });
}

void ReceiveSession::CreatePictureForDump() {
  cancelled_ = false;
  // Picture numbers keep counting for the whole run, across connections and
  // capture files.
  const int32_t number = context_.nextPictureNumber++;
  const wxString title = wxString::Format("%i %s", static_cast<int>(number), _("unnamed"));
  const DumpHeader& header = receiver_.Header();
  auto* image = new ImageWindow(frame_, frame_->GetId(), title, wxDefaultPosition,
                                wxSize(header.width, header.height), header.bitsPerPixel,
                                header.byteSize);
  image->HoldBudgetShare(std::move(pendingShare_));
  image->Origin().number = number;
  image->Origin().headerText = wxString::FromUTF8(header.headerText.c_str());
  image->Origin().port = source_.empty() ? context_.connection.portName : source_;
  if (!context_.picturesStartFitted) image->GetCanvas()->ZoomActualSize();
  image->Show();
  image->Activate();
  currentImage_ = image;
  dumpHasWindow_ = true;
  drawnThisDump_ = false;
  ++windowsOpened_;
}

void ReceiveSession::FlushPendingRender() {
  if (!renderPending_) return;
  if (cancelled_ || !currentImage_) {
    renderPending_ = false;
    return;
  }
  // The first rows of a dump show at once, and so do its last (the end of
  // the dump draws them whatever the time); in between the picture grows
  // on the screen ten times a second, every other tick, which still looks
  // smooth and halves what drawing costs while a dump arrives. The bytes
  // are the window's already: a later tick draws them, also when no more
  // come. The gauge takes every tick's share and shows it with the picture.
  const auto now = std::chrono::steady_clock::now();
  const bool draw = !drawnThisDump_ || now - lastDrawAt_ >= kMinDrawGap;
  if (draw) {
    drawnThisDump_ = true;
    lastDrawAt_ = now;
    renderPending_ = false;
    currentImage_->Render();
  }
  uint32_t length = 0;
  receiver_.GetData(length);
  const int32_t byteSize = receiver_.Header().byteSize;
  const uint64_t share =
      byteSize > 0 ? uint64_t{length} * 100u / static_cast<uint64_t>(byteSize) : 100u;
  statusBar_->SetGaugeValue(static_cast<int>(std::min<uint64_t>(share, 100u)), draw);
}

uint32_t ReceiveSession::RefreshCurrentImage() {
  uint32_t length = 0;
  const uint8_t* data = receiver_.GetData(length);
  currentImage_->SetData(data, length);
  currentImage_->Render();
  return length;
}

void ReceiveSession::EndCurrentDump() {
  // Bytes taken over but not drawn yet belong to the picture as it stays.
  if (renderPending_ && !cancelled_ && currentImage_) currentImage_->Render();
  renderPending_ = false;
  if (currentImage_) currentImage_->EndOfData();
  currentImage_ = nullptr;
  dumpHasWindow_ = false;
  // A dump that ended before its window opened gives its memory back.
  pendingShare_.Reset();
}

ImageWindow* ReceiveSession::Abandon() {
  ImageWindow* cut = dumpHasWindow_ ? currentImage_.get() : nullptr;
  receiver_.Reset();
  EndCurrentDump();
  statusBar_->SetGaugeValue(0);
  return cut;
}

void ReceiveSession::MarkIncomplete(ImageWindow& image) {
  image.SetTitle(wxString::Format(_("%s (incomplete)"), image.GetTitle()));
  ++windowsIncomplete_;
}

void ReceiveSession::Cancel() { cancelled_ = true; }
