#include "app/image_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/region.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "app/command_ids.h"
#include "awx/awx_classic_scroll_bars.h"
#include "awx/awx_draw_at_once.h"
#include "awx/awx_draw_pixels.h"
#include "awx/awx_theme_attributes.h"
#include "dump/printable_colours.h"
#include "dump/raster_decoder.h"
#include "imagefile/image_file_writer.h"

namespace {

// The scroll bars of the picture need room of their own: given less (a page
// not laid out yet, a very small frame), GTK cannot place them and complains
// (Gtk-CRITICAL ... gtk_box_gadget_distribute ... GtkScrollbar). The picture
// area is never made smaller than this in either direction; a smaller page
// simply clips it.
constexpr int kSmallestCanvasSide = 64;

wxRect CanvasRect(const wxSize& client) {
  return wxRect(0, 0, std::max(client.x, kSmallestCanvasSide),
                std::max(client.y, kSmallestCanvasSide));
}

// The grey around a picture that is smaller than its window: neutral, so
// that neither a dark screen nor a printable white one blends into it.
const wxColour kSurround(128, 128, 128);

// Shows the owner's picture at the owner's zoom, centred; scroll bars appear
// when the zoomed picture is larger than the window. Paints only: decoding
// happens when data arrives, never here.
class PictureCanvas : public wxScrolledCanvas {
 public:
  PictureCanvas(ImageWindow* owner, const wxSize& size)
      : wxScrolledCanvas(owner, wxID_ANY, wxPoint(0, 0), size,
                         wxHSCROLL | wxVSCROLL | wxBORDER_NONE, "picture"),
        owner_(owner) {
    SetBackgroundColour(kSurround);
    // The paint handler covers every pixel itself: no separate erase pass.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    awxUseClassicScrollBars(this);
    SetScrollRate(8, 8);
    Bind(wxEVT_PAINT, &PictureCanvas::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PictureCanvas::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &PictureCanvas::OnLeftUp, this);
    Bind(wxEVT_MOTION, &PictureCanvas::OnMotion, this);
  }

  // Asked for by every DC made for the canvas (many a second while a dump
  // arrives): the theme is asked once.
  wxVisualAttributes GetDefaultAttributes() const override {
    return awxThemeAttributesOnce<wxScrolledCanvas>(this);
  }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    // Only what needs painting: a block of new rows must not cost a
    // repaint of the whole zoomed picture.
    wxRect area = GetUpdateRegion().GetBox();
    if (area.IsEmpty()) area = wxRect(GetClientSize());
    area.SetPosition(CalcUnscrolledPosition(area.GetPosition()));
    owner_->PaintPicture(dc, area);
  }

  void OnLeftDown(wxMouseEvent& event) {
    pressedAt_ = event.GetPosition();
    pressed_ = true;
    event.Skip();
  }
  void OnLeftUp(wxMouseEvent& event) {
    pressed_ = false;
    event.Skip();
  }
  // A press moved far enough carries the picture out as a file.
  void OnMotion(wxMouseEvent& event) {
    event.Skip();
    if (!pressed_ || !event.LeftIsDown()) return;
    const wxPoint moved = event.GetPosition() - pressedAt_;
    const int dx = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this));
    const int dy = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this));
    if (std::abs(moved.x) < dx && std::abs(moved.y) < dy) return;
    pressed_ = false;
    owner_->DragOut();
  }

  ImageWindow* owner_;
  wxPoint pressedAt_;
  bool pressed_ = false;
};

// Removes the files dragged out, and their folder, when the program ends.
struct DragOutCleanup {
  std::string folder;
  ~DragOutCleanup() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
  }
};
DragOutCleanup g_dragOutCleanup;

// Tells the frame, once the current event is done, that the picture in front
// or its zoom may have changed (the frame shows the zoom in its status bar).
void TellViewChanged(wxMDIChildFrame* window) {
  wxMDIParentFrame* frame = window->GetMDIParent();
  if (!frame || frame->IsBeingDeleted()) return;
  wxCommandEvent changed(wxEVT_MENU, ID_PICTURE_VIEW_CHANGED);
  frame->GetEventHandler()->AddPendingEvent(changed);
}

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

  width_ = size.GetWidth();
  height_ = size.GetHeight();
  decoder_ = std::make_unique<RasterDecoder>(width_, height_, bitsPerPixel_);

  // Pixels that have not arrived yet show white. The decoder's picture
  // starts white, and the bitmap is made from it when someone needs one.
  if (DecoderHoldsPicture()) {
    staleFirst_ = 0;
    staleLast_ = height_;
  } else if (width_ > 0 && height_ > 0 && bitmap_.Create(width_, height_) && bitmap_.IsOk()) {
    wxMemoryDC dc(bitmap_);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
  }

  tracked_ = dynamic_cast<PictureFrontTracker*>(parent) != nullptr;
  wxSize pageSize = GetClientSize();
#ifdef __WXGTK__
  // On GTK every picture is a page of one notebook, so a new one gets the
  // size of the page in front. Made at that size, its canvas is not resized
  // again once the page is laid out: each resize of the canvas during a
  // layout pass asks for another one, and each pass walks every page.
  if (tracked_) {
    wxMDIChildFrame* front = parent->GetActiveChild();
    if (front && front != this) pageSize = front->GetClientSize();
  }
#endif
  canvas_ = new PictureCanvas(this, CanvasRect(pageSize).GetSize());
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (event.GetActive()) {
      if (auto* tracker = dynamic_cast<PictureFrontTracker*>(GetMDIParent()))
        tracker->PictureActivated(this);
      TellViewChanged(this);
    }
    event.Skip();
  });
  canvas_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // A fitted picture follows the window's size.
    if (fit_) ApplyZoom();
    event.Skip();
  });
  ApplyZoom();
}

ImageWindow::~ImageWindow() {
  // Before the toolkit removes the page and brings another one to the
  // front. Looked up now: while the frame itself is being destroyed (and
  // its pictures with it) it is no longer a tracker.
  if (auto* tracker = dynamic_cast<PictureFrontTracker*>(GetMDIParent())) tracker->PictureGone(this);
  // Another picture comes in front, or none.
  TellViewChanged(this);
}

wxVisualAttributes ImageWindow::GetDefaultAttributes() const {
  // Every repaint of the picture passes through this window too.
  return awxThemeAttributesOnce<wxMDIChildFrame>(this);
}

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
  if (!DecoderHoldsPicture() || data_.empty()) return {0, 0};
  const RasterDecoder::Rows rows = decoder_->Decode(data_.data(), filled_);
  const int32_t first = std::max(rows.first, 0);
  const int32_t last = std::min(rows.last, std::min(height_, decoder_->Height()));
  if (first >= last || decoder_->Width() != width_) return {0, 0};
  auto grow = [first, last](int32_t& from, int32_t& to) {
    from = from < to ? std::min(from, first) : first;
    to = std::max(to, last);
  };
  grow(staleFirst_, staleLast_);
  grow(unscaledFirst_, unscaledLast_);
  arrivedRows_ = std::max(arrivedRows_, last);
  return {first, last};
}

bool ImageWindow::DecoderHoldsPicture() const {
  return decoder_ && width_ > 0 && decoder_->Width() == width_ && decoder_->Height() == height_;
}

bool ImageWindow::DrawsFromDecoder() const {
  // While the dump arrives (and on GTK after it, until someone needs the
  // bitmap) the decoder holds the whole picture, white where nothing came:
  // the screen is drawn from its pixels.
  return DecoderHoldsPicture() && !printable_;
}

void ImageWindow::UpdateBitmap() const {
  if (staleFirst_ < staleLast_ && DecoderHoldsPicture()) CopyStaleRowsToBitmap();
  // A finished picture is kept once: once its bitmap is made, in the bitmap.
  if (!receiving_ && bitmap_.IsOk()) decoder_.reset();
}

void ImageWindow::CopyStaleRowsToBitmap() const {
  const size_t rowBytes = static_cast<size_t>(width_) * 3;
  if (!bitmap_.IsOk() || 3 * int64_t{staleLast_ - staleFirst_} >= height_) {
    // Much of the picture is new (at the end of a dump drawn straight to the
    // screen, all of it): the bitmap is made anew from the decoder's picture
    // in one copy, rather than a strip converted and drawn into it.
    const wxImage whole(width_, height_, const_cast<unsigned char*>(decoder_->Pixels()), true);
    bitmap_ = wxBitmap(whole);
  } else {
    // Only the rows that changed go into the bitmap, as one strip.
    wxImage strip(width_, staleLast_ - staleFirst_,
                  const_cast<unsigned char*>(decoder_->Pixels() + rowBytes * staleFirst_), true);
    const wxBitmap stripBitmap(strip);
    wxMemoryDC dc(bitmap_);
    dc.DrawBitmap(stripBitmap, 0, staleFirst_, false);
    dc.SelectObject(wxNullBitmap);
  }
  staleFirst_ = staleLast_ = 0;
  ++version_;
}

void ImageWindow::UpdateShown() const {
  UpdateBitmap();
  if (shownVersion_ == version_ && shownPrintable_ == printable_ && shownImage_.IsOk()) return;
  if (!bitmap_.IsOk()) return;
  shownImage_ = bitmap_.ConvertToImage();
  if (printable_ && shownImage_.IsOk()) {
    MakePrintable(shownImage_.GetData(),
                  static_cast<size_t>(shownImage_.GetWidth()) * shownImage_.GetHeight());
  }
  shownVersion_ = version_;
  shownPrintable_ = printable_;
  shownBitmapVersion_ = ~uint64_t{0};
}

const wxBitmap& ImageWindow::GetShownBitmap() const {
  if (!printable_) return GetBitmap();
  UpdateShown();
  if (shownBitmapVersion_ != shownVersion_ && shownImage_.IsOk()) {
    shownBitmap_ = wxBitmap(shownImage_);
    shownBitmapVersion_ = shownVersion_;
  }
  return shownBitmap_;
}

wxImage ImageWindow::GetShownImage() const {
  UpdateShown();
  return shownImage_.Copy();
}

double ImageWindow::GetZoom() const {
  if (!fit_) return zoom_;
  if (width_ <= 0 || height_ <= 0 || !canvas_) return 1.0;
  // Fitted, there are no scroll bars: the whole canvas is the view.
  const wxSize view = canvas_->GetSize();
  const double fx = static_cast<double>(view.x) / width_;
  const double fy = static_cast<double>(view.y) / height_;
  const double f = std::min(fx, fy);
  if (f >= 1.0) return std::min<double>(kMaxZoom, std::floor(f));
  return f > 0.0 ? f : 1.0;
}

wxString ImageWindow::GetZoomLabel() const {
  const double z = GetZoom();
  const wxString factor = z >= 1.0 ? wxString::Format("%dx", static_cast<int>(z))
                                   : wxString::Format("%d%%", static_cast<int>(z * 100.0));
  return fit_ ? wxString::Format(_("Fit %s"), factor) : factor;
}

wxSize ImageWindow::ScaledSize() const {
  const double z = GetZoom();
  if (z >= 1.0) return wxSize(width_ * static_cast<int>(z), height_ * static_cast<int>(z));
  return wxSize(std::max(1, static_cast<int>(width_ * z)), std::max(1, static_cast<int>(height_ * z)));
}

wxRect ImageWindow::GetPictureRect() const {
  const wxSize scaled = ScaledSize();
  const wxSize view = canvas_ ? canvas_->GetClientSize() : scaled;
  const wxPoint at(std::max(0, (view.x - scaled.x) / 2), std::max(0, (view.y - scaled.y) / 2));
  if (!canvas_) return wxRect(at, scaled);
  return wxRect(canvas_->CalcScrolledPosition(at), scaled);
}

void ImageWindow::ApplyZoom() {
  if (!canvas_) return;
  // Fitted, the picture never needs scrolling. The scroll area is set only
  // when it changes: on GTK every new scroll area queues a new layout of
  // the frame's picture area, which walks every page (a fitted picture
  // follows each size event of its window, the first one included).
  const wxSize scrollArea = fit_ ? wxSize(1, 1) : ScaledSize();
  if (fit_ && canvas_->GetViewStart() != wxPoint(0, 0)) canvas_->Scroll(0, 0);
  if (scrollArea != scrollArea_) {
    scrollArea_ = scrollArea;
    canvas_->SetVirtualSize(scrollArea);
  }
  canvas_->Refresh(false);
  TellViewChanged(this);
}

void ImageWindow::ZoomIn() {
  const double z = GetZoom();
  zoom_ = std::min(kMaxZoom, z < 1.0 ? 1 : static_cast<int>(z) + 1);
  fit_ = false;
  ApplyZoom();
}

void ImageWindow::ZoomOut() {
  const double z = GetZoom();
  if (z < 1.0) return;  // fitted down already: smaller would not help
  zoom_ = std::max(kMinZoom, static_cast<int>(z) - 1);
  fit_ = false;
  ApplyZoom();
}

void ImageWindow::ZoomActualSize() {
  zoom_ = 1;
  fit_ = false;
  ApplyZoom();
}

void ImageWindow::ZoomToFit() {
  fit_ = true;
  ApplyZoom();
}

void ImageWindow::SetPrintable(bool on) {
  if (printable_ == on) return;
  printable_ = on;
  if (canvas_) canvas_->Refresh(false);
}

wxString ImageWindow::DragOutFolder() {
  static const wxString folder = wxFileName(wxFileName::GetTempDir(),
                                            wxString::Format("grabix-drag-%lu", wxGetProcessId()))
                                     .GetFullPath();
  return folder;
}

wxDragResult ImageWindow::DragOut() {
  const wxImage picture = GetShownImage();
  if (!picture.IsOk()) return wxDragNone;
  const wxString folder = DragOutFolder();
  {
    wxLogNull quiet;  // a folder that cannot be made shows as a failed write
    if (!wxDirExists(folder)) wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  }
  g_dragOutCleanup.folder = folder.utf8_string();
  // The file is named after the window: its counter, or the name it was
  // saved under. Characters a file name cannot hold become "_".
  wxString name = wxFileName(GetTitle()).GetName();
  const wxString forbidden = "\\/:*?\"<>|";
  for (wxString::iterator it = name.begin(); it != name.end(); ++it) {
    const wxUniChar c = *it;
    if (forbidden.Find(c) != wxNOT_FOUND || c.GetValue() < 32) *it = '_';
  }
  if (name.empty()) name = "picture";
  const wxString path = wxFileName(folder, name, "png").GetFullPath();
  wxString error;
  if (!WriteImageFile(picture, path, &error, wxBITMAP_TYPE_PNG, ExistingImageFile::kReplace)) {
    wxLogWarning(_("The picture could not be written for dragging:\n%s"), error);
    return wxDragError;
  }
  wxFileDataObject data;
  data.AddFile(path);
  wxDropSource source(data, canvas_ ? static_cast<wxWindow*>(canvas_) : this);
  return source.DoDragDrop(wxDrag_CopyOnly);
}

wxImage ImageWindow::EnlargeSharp(const wxImage& image, int factor) {
  if (!image.IsOk() || factor <= 1) return image;
  const int w = image.GetWidth(), h = image.GetHeight();
  wxImage out(w * factor, h * factor, false);
  const unsigned char* src = image.GetData();
  unsigned char* dst = out.GetData();
  const size_t outRow = static_cast<size_t>(w) * factor * 3;
  for (int y = 0; y < h; ++y) {
    unsigned char* row = dst + static_cast<size_t>(y) * factor * outRow;
    unsigned char* p = row;
    for (int x = 0; x < w; ++x, src += 3) {
      for (int k = 0; k < factor; ++k, p += 3) {
        p[0] = src[0];
        p[1] = src[1];
        p[2] = src[2];
      }
    }
    for (int k = 1; k < factor; ++k) std::memcpy(row + k * outRow, row, outRow);
  }
  return out;
}

void ImageWindow::PaintPicture(wxDC& dc, const wxRect& area) const {
  const wxSize scaled = ScaledSize();
  const wxSize view = canvas_ ? canvas_->GetClientSize() : scaled;
  const wxRect picture(wxPoint(std::max(0, (view.x - scaled.x) / 2), std::max(0, (view.y - scaled.y) / 2)),
                       scaled);
  // Grey around the picture, where the window is larger.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kSurround));
  wxRegion surround(area);
  surround.Subtract(picture);
  for (wxRegionIterator it(surround); it; ++it) dc.DrawRectangle(it.GetRect());

  wxRect part = area.Intersect(picture);
  if (part.IsEmpty()) return;
  const bool fromDecoder = DrawsFromDecoder();
  const double z = GetZoom();
  if (z >= 1.0) {
    // At a whole factor (1 included): the picture rows under `part`, each
    // pixel a sharp block of z x z screen pixels.
    const int f = static_cast<int>(z);
    const int y0 = (part.y - picture.y) / f;
    const int y1 = std::min(height_, (part.GetBottom() - picture.y) / f + 1);
    if (y0 >= y1) return;
    if (fromDecoder) {
      // Rows that have not arrived are white: no need to hand them over.
      const int arrived = std::clamp(arrivedRows_, y0, y1);
      if (y0 < arrived) {
        awxDrawRgbRows(dc, decoder_->Pixels() + static_cast<size_t>(y0) * width_ * 3, width_,
                       arrived - y0, wxPoint(picture.x, picture.y + y0 * f), f);
      }
      if (arrived < y1) {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(picture.x, picture.y + arrived * f, picture.width, (y1 - arrived) * f);
      }
      return;
    }
    const wxBitmap& bitmap = GetShownBitmap();
    if (!bitmap.IsOk()) return;
    if (f == 1) {
      dc.DrawBitmap(bitmap, picture.GetPosition(), false);
      return;
    }
    // Stretched with the nearest pixel, straight from the bitmap.
    const int x0 = (part.x - picture.x) / f;
    const int x1 = std::min(width_, (part.GetRight() - picture.x) / f + 1);
    if (x0 >= x1) return;
    wxMemoryDC source;
    source.SelectObjectAsSource(bitmap);
    dc.StretchBlit(picture.x + x0 * f, picture.y + y0 * f, (x1 - x0) * f, (y1 - y0) * f, &source,
                   x0, y0, x1 - x0, y1 - y0, wxCOPY, false);
    return;
  }
  // Fitted down: a smooth reduction, made whole when the window's size or
  // the colours changed; while the picture arrives only the rows of the
  // reduction that the new rows fall into are made again (the whole of a
  // large picture on every repaint made its reception crawl). The rows come
  // from the decoder while it holds the picture, from the bitmap after.
  auto sourceRows = [this, fromDecoder](int first, int last) -> wxImage {
    if (fromDecoder) {
      return wxImage(width_, last - first,
                     const_cast<unsigned char*>(decoder_->Pixels()) + static_cast<size_t>(first) * width_ * 3,
                     true);
    }
    const wxBitmap& bitmap = GetShownBitmap();
    if (!bitmap.IsOk()) return wxImage();
    if (first == 0 && last == height_) return bitmap.ConvertToImage();
    return bitmap.GetSubBitmap(wxRect(0, first, width_, last - first)).ConvertToImage();
  };
  // The shown bitmap first: it may change the picture's version.
  if (!fromDecoder && !GetShownBitmap().IsOk()) return;
  const bool whole = !scaledDown_.IsOk() || scaledDown_.GetSize() != scaled ||
                     scaledDownPrintable_ != printable_ ||
                     (printable_ && scaledDownVersion_ != version_);
  if (whole) {
    const wxImage all = sourceRows(0, height_);
    if (!all.IsOk()) return;
    scaledDown_ = wxBitmap(all.Scale(scaled.x, scaled.y, wxIMAGE_QUALITY_HIGH));
  } else if (unscaledFirst_ < unscaledLast_) {
    // A reduced row blends the picture rows around it: one more on
    // either side.
    const double ry = static_cast<double>(scaled.y) / height_;
    const int d0 = std::max(0, static_cast<int>(std::floor(unscaledFirst_ * ry)) - 1);
    const int d1 = std::min(scaled.y, static_cast<int>(std::ceil(unscaledLast_ * ry)) + 1);
    const int s0 = std::max(0, static_cast<int>(std::floor(d0 / ry)));
    const int s1 = std::min(height_, static_cast<int>(std::ceil(d1 / ry)));
    if (d0 < d1 && s0 < s1) {
      const wxImage rows = sourceRows(s0, s1);
      if (rows.IsOk()) {
        const wxBitmap reduced(rows.Scale(scaled.x, d1 - d0, wxIMAGE_QUALITY_HIGH));
        wxMemoryDC into(scaledDown_);
        into.DrawBitmap(reduced, 0, d0, false);
        into.SelectObject(wxNullBitmap);
      }
    }
  }
  scaledDownVersion_ = version_;
  scaledDownPrintable_ = printable_;
  unscaledFirst_ = unscaledLast_ = 0;
  dc.DrawBitmap(scaledDown_, picture.GetPosition(), false);
}

const wxBitmap& ImageWindow::GetBitmap() const {
  UpdateBitmap();
  return bitmap_;
}

void ImageWindow::Render() {
  const auto rows = DecodeInto();
  if (rows.first >= rows.second || !canvas_) return;
  if (printable_) {
    // New rows may change which colour is the background.
    canvas_->Refresh(false);
    return;
  }
  // Only the changed rows, as they show at the zoom.
  const wxRect picture = GetPictureRect();
  const double z = GetZoom();
  // Reduced, a row on the screen blends the picture rows around it: the
  // rows next to the changed ones change too.
  const int margin = z < 1.0 ? 1 : 0;
  const int top = static_cast<int>(std::floor(rows.first * z)) - margin;
  const int bottom = static_cast<int>(std::ceil(rows.second * z)) + margin;
  const wxRect strip =
      wxRect(picture.x, picture.y + top, picture.width, bottom - top).Intersect(wxRect(canvas_->GetClientSize()));
  if (strip.IsEmpty()) return;
  // A repaint request would have the toolkit redraw its window tree under
  // the strip, in a frame of its own, many times a second while a dump
  // arrives: the new rows are drawn onto the canvas at once instead. A
  // canvas not on the screen (a page behind another) shows them when it is
  // painted next.
  if (!awxCanDrawAtOnce(canvas_)) {
    canvas_->RefreshRect(strip, false);
    return;
  }
  if (z >= 1.0 && DrawsFromDecoder()) {
    // At a whole factor the strip goes to the screen straight from the
    // decoder's pixels; the bitmap takes them when someone looks at it.
    const int f = static_cast<int>(z);
    awxDrawRgbRowsAtOnce(canvas_, decoder_->Pixels() + static_cast<size_t>(rows.first) * width_ * 3,
                         width_, rows.second - rows.first,
                         wxPoint(picture.x, picture.y + rows.first * f), f, strip);
    return;
  }
  wxClientDC dc(canvas_);
  canvas_->DoPrepareDC(dc);
  const wxRect area(canvas_->CalcUnscrolledPosition(strip.GetPosition()), strip.GetSize());
  dc.SetClippingRegion(area);
  PaintPicture(dc, area);
}

void ImageWindow::EndOfData() {
  std::vector<uint8_t>().swap(data_);
  filled_ = 0;
  receiving_ = false;
  // Where the screen is drawn from the decoder's pixels as cheaply as from
  // a bitmap, they stay the picture until someone needs its bitmap (a save,
  // the clipboard, printing): the end of a dump then costs no copy of the
  // whole picture, and its repaints no conversion of the bitmap. Elsewhere,
  // or when a bitmap was made while the dump arrived, the bitmap is brought
  // up to date now and the decoder goes.
  const bool pixelsStay = kAwxRgbRowsDrawnDirectly && DecoderHoldsPicture() && !bitmap_.IsOk();
  if (!pixelsStay) {
    UpdateBitmap();
    decoder_.reset();
  }
  budgetShare_.ShrinkTo(FinishedPictureCost(width_, height_));
}

bool ImageWindow::SendIdleEvents(wxIdleEvent& event) {
#ifdef __WXGTK__
  // On GTK a picture behind is a hidden page. (Elsewhere pictures behind
  // may well be on the screen.)
  wxMDIParentFrame* frame = GetMDIParent();
  if (tracked_ && frame && !receiving_ && frame->GetActiveChild() != this) return false;
#endif
  return wxMDIChildFrame::SendIdleEvents(event);
}

void ImageWindow::OnSize(wxSizeEvent&) {
#ifndef __WXGTK__
  // A free MDI child takes its picture's size once. On GTK a picture is a
  // page and takes the page's size: asking for another would only shrink it
  // until the next layout pass, and its first paint would show the picture
  // where it does not stay.
  const wxSize client = GetClientSize();
  const wxSize own(width_, height_);
  if (!sizeAdjusted_ && (DecoderHoldsPicture() || bitmap_.IsOk()) && client != own) {
    sizeAdjusted_ = true;
    SetClientSize(own);
  }
#endif
  // The event stops here, so the canvas is laid out by hand.
  if (canvas_) {
    canvas_->SetSize(CanvasRect(GetClientSize()));
  }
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
