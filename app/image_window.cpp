#include "app/image_window.h"

#include <algorithm>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>

#include "app/command_ids.h"
#include "dump/raster_decoder.h"

namespace {

// A window without a font and colours of its own asks the theme for them
// each time a DC is made for it, which on GTK is an expensive style query;
// a picture being received is repainted many times a second. Fixing the
// values the theme gives now changes nothing visible.
void FixThemeAttributes(wxWindow* window) {
  window->SetOwnFont(window->GetFont());
  window->SetOwnForegroundColour(window->GetForegroundColour());
  window->SetOwnBackgroundColour(window->GetBackgroundColour());
}

// Shows the owner's bitmap at its natural size; scroll bars appear when the
// picture is larger than the window. Paints only: decoding happens when data
// arrives, never here.
class PictureCanvas : public wxScrolledCanvas {
 public:
  explicit PictureCanvas(ImageWindow* owner)
      : wxScrolledCanvas(owner, wxID_ANY, wxPoint(0, 0), owner->GetClientSize(),
                         wxHSCROLL | wxVSCROLL | wxBORDER_NONE, "picture"),
        owner_(owner) {
    SetBackgroundColour(*wxWHITE);
    // The paint handler covers every pixel itself: no separate erase pass.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    FixThemeAttributes(this);
    SetScrollRate(8, 8);
    if (owner->GetBitmap().IsOk()) SetVirtualSize(owner->GetBitmap().GetSize());
    Bind(wxEVT_PAINT, &PictureCanvas::OnPaint, this);
  }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    const wxBitmap& bitmap = owner_->GetBitmap();
    const wxSize picture = bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
    if (bitmap.IsOk()) dc.DrawBitmap(bitmap, 0, 0, false);
    // White right of and below the picture, where the window is larger.
    const wxRect visible(CalcUnscrolledPosition(wxPoint(0, 0)), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    if (visible.GetRight() >= picture.x)
      dc.DrawRectangle(picture.x, visible.y, visible.GetRight() - picture.x + 1, visible.height);
    if (visible.GetBottom() >= picture.y)
      dc.DrawRectangle(visible.x, picture.y, std::min(picture.x, visible.GetRight() + 1) - visible.x,
                       visible.GetBottom() - picture.y + 1);
  }

  ImageWindow* owner_;
};

}  // namespace

wxBEGIN_EVENT_TABLE(ImageWindow, wxMDIChildFrame)
  EVT_CLOSE(ImageWindow::OnClose)
  EVT_SIZE(ImageWindow::OnSize)
wxEND_EVENT_TABLE()

ImageWindow::ImageWindow(wxMDIParentFrame* parent, wxWindowID id, const wxString& title,
                         const wxPoint& pos, const wxSize& size, int32_t bitsPerPixel,
                         int32_t byteSize) {
  // Created here rather than in the initialiser list, so that events sent
  // while the window comes up already find the members initialised (the
  // ones without a value of their own are set in the class).
  Create(parent, id, title, pos, size, wxDEFAULT_FRAME_STYLE, "frame");
  SetName("Canvas");

  capacity_ = std::max<int32_t>(byteSize, 0);
  bitsPerPixel_ = bitsPerPixel;
  data_.assign(static_cast<size_t>(capacity_), 0);

  SetBackgroundColour(*wxWHITE);
  // Every repaint of the picture passes through this window too.
  FixThemeAttributes(this);

  width_ = size.GetWidth();
  height_ = size.GetHeight();
  decoder_ = std::make_unique<RasterDecoder>(width_, height_, bitsPerPixel_);

  // Pixels that have not arrived yet show white.
  if (width_ > 0 && height_ > 0 && bitmap_.Create(width_, height_) && bitmap_.IsOk()) {
    wxMemoryDC dc(bitmap_);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
  }

  canvas_ = new PictureCanvas(this);
}

ImageWindow::~ImageWindow() = default;

void ImageWindow::SetData(const uint8_t* bytes, uint32_t length) {
  if (data_.empty()) return;  // nothing to hold, or the dump is over
  const uint32_t n = std::min(length, static_cast<uint32_t>(capacity_));
  // A dump's bytes only ever grow at the end, and the decoder never looks
  // back at those it has seen: only the new ones are copied, so a dump costs
  // its size once rather than once per block (which made large pictures
  // quadratic).
  if (n > filled_ && bytes) std::memcpy(data_.data() + filled_, bytes + filled_, n - filled_);
  // Bytes beyond the new copy read as 0; only a shorter copy than the last
  // one leaves any behind.
  if (n < filled_) std::memset(data_.data() + n, 0, filled_ - n);
  if (n != filled_) saved_ = false;
  filled_ = n;
}

std::pair<int32_t, int32_t> ImageWindow::DecodeInto() {
  if (!decoder_ || !bitmap_.IsOk() || data_.empty()) return {0, 0};
  const RasterDecoder::Rows rows = decoder_->Decode(data_.data(), filled_);
  const int32_t first = std::max(rows.first, 0);
  const int32_t last = std::min(rows.last, std::min(height_, decoder_->Height()));
  if (first >= last || decoder_->Width() != width_) return {0, 0};
  if (staleFirst_ >= staleLast_) {
    staleFirst_ = first;
    staleLast_ = last;
  } else {
    staleFirst_ = std::min(staleFirst_, first);
    staleLast_ = std::max(staleLast_, last);
  }
  return {first, last};
}

void ImageWindow::UpdateBitmap() const {
  if (staleFirst_ >= staleLast_ || !decoder_ || !bitmap_.IsOk()) return;
  // Only the rows that changed go into the bitmap, as one strip.
  const size_t rowBytes = static_cast<size_t>(width_) * 3;
  wxImage strip(width_, staleLast_ - staleFirst_,
                const_cast<unsigned char*>(decoder_->Pixels() + rowBytes * staleFirst_), true);
  const wxBitmap stripBitmap(strip);
  wxMemoryDC dc(bitmap_);
  dc.DrawBitmap(stripBitmap, 0, staleFirst_, false);
  dc.SelectObject(wxNullBitmap);
  staleFirst_ = staleLast_ = 0;
}

const wxBitmap& ImageWindow::GetBitmap() const {
  UpdateBitmap();
  return bitmap_;
}

void ImageWindow::Render() {
  const auto rows = DecodeInto();
  if (rows.first >= rows.second || !canvas_) return;
  const wxPoint topLeft = canvas_->CalcScrolledPosition(wxPoint(0, rows.first));
  canvas_->RefreshRect(wxRect(topLeft, wxSize(width_, rows.second - rows.first)), false);
}

void ImageWindow::EndOfData() {
  UpdateBitmap();  // the decoder's pixels go with it
  std::vector<uint8_t>().swap(data_);
  filled_ = 0;
  decoder_.reset();
  receiving_ = false;
  budgetShare_.ShrinkTo(FinishedPictureCost(width_, height_));
}

void ImageWindow::OnSize(wxSizeEvent&) {
  const wxSize client = GetClientSize();
  if (!sizeAdjusted_ && bitmap_.IsOk() && client != bitmap_.GetSize()) {
    sizeAdjusted_ = true;
    SetClientSize(bitmap_.GetSize());
  }
  // The event stops here, so the canvas is laid out by hand.
  if (canvas_) canvas_->SetSize(wxRect(wxPoint(0, 0), GetClientSize()));
}

void ImageWindow::OnClose(wxCloseEvent& event) {
  if (!saved_ && event.CanVeto()) {
    const int answer = wxMessageBox(
        _("This is an unsaved image!\nIf you close the image, it will be lost!\nReally close?"),
        _("Really close?"), wxYES_NO | wxNO_DEFAULT, this);
    if (answer != wxYES) {
      event.Veto();
      return;
    }
  }
  // Whichever picture closes, the frame stops drawing the dump in progress.
  wxCommandEvent cancel(wxEVT_MENU, ID_CANCEL_RECEIVE);
  cancel.SetEventObject(this);
  if (wxMDIParentFrame* frame = GetMDIParent()) frame->GetEventHandler()->ProcessEvent(cancel);
  Destroy();
}
