#include "app/image_window.h"

#include <algorithm>
#include <utility>

#include <wx/clipbrd.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/command_ids.h"
#include "app/picture_context_menu.h"
#include "app/picture_drag.h"
#include "app/shortened_text.h"
#include "awx/awx_draw_pixels.h"
#include "awx/awx_theme_attributes.h"

namespace {

// Tells the frame, once the current event is done, that the picture in front
// or its zoom may have changed (the frame shows the zoom in its status bar).
void TellViewChanged(wxMDIChildFrame* window) {
  wxMDIParentFrame* frame = window->GetMDIParent();
  if (!frame || frame->IsBeingDeleted()) return;
  wxCommandEvent changed(wxEVT_MENU, ID_PICTURE_VIEW_CHANGED);
  frame->GetEventHandler()->AddPendingEvent(changed);
}

}  // namespace

wxBEGIN_EVENT_TABLE(ImageWindow, awxMDIChildFrame)
  EVT_CLOSE(ImageWindow::OnClose)
  EVT_SIZE(ImageWindow::OnSize)
wxEND_EVENT_TABLE()

ImageWindow::ImageWindow(wxMDIParentFrame* parent, wxWindowID id, const wxString& title,
                         const wxPoint& pos, const wxSize& size, int32_t bitsPerPixel,
                         int32_t byteSize)
    : picture_(size.GetWidth(), size.GetHeight(), bitsPerPixel, byteSize) {
  Init(parent, id, title, pos, size);
}

ImageWindow::ImageWindow(wxMDIParentFrame* parent, const wxString& title, CompactPixels pixels,
                         int32_t bitsPerPixel)
    : picture_(std::move(pixels), bitsPerPixel) {
  Init(parent, parent->GetId(), title, wxDefaultPosition,
       wxSize(picture_.Width(), picture_.Height()));
}

void ImageWindow::Init(wxMDIParentFrame* parent, wxWindowID id, const wxString& title,
                       const wxPoint& pos, const wxSize& size) {
  // Created here rather than in the initialiser list, so that events sent
  // while the window comes up already find the members initialised.
  Create(parent, id, title, pos, size, wxDEFAULT_FRAME_STYLE, "frame");
  SetName("Canvas");
  // MSW gives a child frame without icons the system's default one in its
  // title; a picture shows the program's own.
  SetIcons(parent->GetIcons());
  // No background colour of its own: the canvas covers the whole window and
  // paints every pixel (see PictureCanvas).

  // At the size it gets as a page, where pictures are pages: its canvas is
  // then not resized again once the page is laid out.
  canvas_ = new PictureCanvas(this, picture_, PictureCanvas::PlaceIn(InitialContentSize()).GetSize());
  canvas_->SetOnViewChanged([this] { TellViewChanged(this); });
  canvas_->SetOnDragStart([this] { DragOut(); });
  canvas_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
    // At the pointer, over the frame, once the press is over: on GTK a
    // menu opened over the canvas of a page did not show (it ended at once).
    CallAfter([this] { ShowPictureContextMenu(this, GetMDIParent(), wxDefaultPosition); });
  });
  picture_.SetOnViewUsed([this] {
    UpdateShare();
    if (PictureBudget* budget = Budget()) budget->ViewUsed(this);
  });
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (event.GetActive()) TellViewChanged(this);
    event.Skip();
  });
  TellViewChanged(this);
}

ImageWindow::~ImageWindow() {
  // The picture outlives this body (members go after it): it reports no
  // more to a window that is gone.
  picture_.SetOnViewUsed({});
  if (PictureBudget* budget = Budget()) budget->Leave(this);
  // Another picture comes in front, or none.
  TellViewChanged(this);
}

void ImageWindow::HoldBudgetShare(PictureBudget::Share share) {
  if (PictureBudget* budget = Budget()) budget->Leave(this);
  budgetShare_ = std::move(share);
  if (PictureBudget* budget = Budget()) {
    budget->Enter(this);
    if (!IsReceiving()) UpdateShare();
    UpdateGiveBack();
  }
}

void ImageWindow::UpdateShare() {
  // While the dump arrives the share is what was taken for all of it.
  if (IsReceiving()) return;
  budgetShare_.Set(kPictureWindowCost + picture_.HeldBytes() + (canvas_ ? canvas_->HeldBytes() : 0));
}

void ImageWindow::UpdateGiveBack() {
  if (PictureBudget* budget = Budget())
    budget->SetCanGiveBack(this, saved_ && !IsReceiving() && !picture_.HasGivenBack());
}

void ImageWindow::SetSaved(bool value) {
  saved_ = value;
  // Unsaved, the picture is counted whole again.
  if (!saved_ && picture_.HasGivenBack()) {
    picture_.TakeBack();
    UpdateShare();
  }
  UpdateGiveBack();
}

void ImageWindow::GiveBack() {
  PictureBudget* budget = Budget();
  if (!budget) return;
  picture_.GiveBack(budget->Spill());
  // The view goes too, also that of the picture in front: a new picture is
  // about to take its place, and a repaint before makes it again.
  DropView();
}

void ImageWindow::DropView() {
  picture_.DropView();
  if (canvas_) canvas_->DropScaledDown();
  if (PictureBudget* budget = Budget()) budget->ViewDropped(this);
  UpdateShare();
}

wxVisualAttributes ImageWindow::GetDefaultAttributes() const {
  // Every repaint of the picture passes through this window too.
  return awxThemeAttributesOnce<wxMDIChildFrame>(this);
}

void ImageWindow::SetData(const uint8_t* bytes, uint32_t length) {
  if (picture_.SetData(bytes, length)) SetSaved(false);
}

void ImageWindow::Render() {
  const Picture::Rows rows = picture_.Decode();
  if (canvas_) canvas_->ShowNewRows(rows);
}

void ImageWindow::EndOfData() {
  // Where the screen is drawn from the decoder's pixels as cheaply as from
  // a bitmap, they stay the picture until someone needs its bitmap (a save,
  // the clipboard, printing): the end of a dump then costs no copy of the
  // whole picture, and its repaints no conversion of the bitmap.
  const bool wasReceiving = IsReceiving();
  picture_.EndOfData(kAwxRgbRowsDrawnDirectly);
  UpdateShare();
  if (PictureBudget* budget = Budget()) {
    // The picture just finished is in front: its view is the newest.
    if (wasReceiving && picture_.HasView()) budget->ViewUsed(this);
    UpdateGiveBack();
  }
}

void ImageWindow::SetPrintable(bool on) {
  if (picture_.IsPrintable() == on) return;
  picture_.SetPrintable(on);
  if (canvas_) canvas_->ShowNewColours();
}

void ImageWindow::CopyToClipboard() const {
  const wxBitmap& bitmap = picture_.GetShownBitmap();
  if (!bitmap.IsOk() || !wxTheClipboard->Open()) return;
  // A copy of its own: the window may still be drawing into its bitmap.
  wxTheClipboard->SetData(new wxBitmapDataObject(
      bitmap.GetSubBitmap(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()))));
  wxTheClipboard->Close();
}

wxDragResult ImageWindow::DragOut() {
  return DragPictureOut(picture_.GetShownImage(), GetTitle(),
                        canvas_ ? static_cast<wxWindow*>(canvas_) : this);
}

void ImageWindow::SetTitle(const wxString& title) {
  const bool changed = title != GetTitle();
  awxMDIChildFrame::SetTitle(title);
  if (changed) TellViewChanged(this);
}

void ImageWindow::RunCommand(int id) {
  wxMDIParentFrame* frame = GetMDIParent();
  if (!frame) return;
  BringToFront();
  wxCommandEvent command(wxEVT_MENU, id);
  command.SetEventObject(this);
  frame->GetEventHandler()->ProcessEvent(command);
}

wxString ImageWindow::DescribeForStatus() const {
  return DescribeForStatus(picture_.Width(), picture_.Height(), picture_.BitsPerPixel(), arrival_,
                           origin_.port);
}

wxString ImageWindow::DescribeForStatus(int32_t width, int32_t height, int32_t bitsPerPixel,
                                        const wxDateTime& arrival, const wxString& source) {
  // A name under /dev/serial/by-id/ is as long as the rest together; its
  // start and end tell adapters apart.
  constexpr size_t kSourceChars = 24;
  wxString text = wxString::Format(_("%d x %d, %d bpp"), static_cast<int>(width),
                                   static_cast<int>(height), static_cast<int>(bitsPerPixel));
  if (arrival.IsValid()) text += ", " + arrival.Format("%X");
  if (!source.empty()) {
    text += ", " + ShortenInMiddle(source, [](const wxString& s) { return s.length() <= kSourceChars; });
  }
  return text;
}

void ImageWindow::OnSize(wxSizeEvent&) {
  // A free MDI child takes its picture's size once. A picture that is a
  // page takes the page's size: asking for another would only shrink it
  // until the next layout pass, and its first paint would show the picture
  // where it does not stay.
  const wxSize client = GetClientSize();
  const wxSize own(picture_.Width(), picture_.Height());
  if (!ChildrenArePages() && !sizeAdjusted_ && own.x > 0 && own.y > 0 && client != own) {
    sizeAdjusted_ = true;
    SetClientSize(own);
  }
  // The event stops here, so the canvas is laid out by hand.
  if (canvas_) canvas_->SetSize(PictureCanvas::PlaceIn(GetClientSize()));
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

std::vector<ImageWindow*> PictureWindowsOf(const wxMDIParentFrame& frame) {
  std::vector<ImageWindow*> images;
  // A window's children are distinct: only the second list can repeat one
  // of the first (a search per picture made this the square of their number).
  auto collect = [&images](const wxWindowList& children, size_t known) {
    for (wxWindow* child : children) {
      auto* image = dynamic_cast<ImageWindow*>(child);
      if (image && image->GetName() == "Canvas" &&
          std::find(images.begin(), images.begin() + known, image) == images.begin() + known) {
        images.push_back(image);
      }
    }
  };
  // On GTK the pictures are pages of the client window; elsewhere they may
  // be children of the frame itself.
  if (wxMDIClientWindowBase* client = frame.GetClientWindow()) collect(client->GetChildren(), 0);
  collect(frame.GetChildren(), images.size());
  return images;
}
