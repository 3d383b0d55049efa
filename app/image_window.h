#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/datetime.h>
#include <wx/dnd.h>
#include <wx/mdi.h>

#include "app/picture.h"
#include "app/picture_budget.h"
#include "app/picture_canvas.h"
#include "awx/awx_mdi_child_frame.h"

// Where a picture came from: what file names and saved files say about it.
struct PictureOrigin {
  int32_t number = 0;     // as in the window's first title
  wxString headerText;    // the dump's header, between "@BMP" and "DATA"
  wxString port;          // the serial port it arrived on, or the capture file it came from
  wxDateTime received;    // when its last byte arrived; invalid until then
};

// One received screen dump in an MDI child window: it owns the picture (the
// dump's bytes and pixels, see app/picture.h) and shows it on a canvas (zoom
// and painting, see app/picture_canvas.h). The window itself holds what the
// user sees of it as a document: its title, whether it is saved, the question
// before an unsaved one closes, where it came from, and its share of the
// pictures' memory: what it really holds, which a saved picture gives back
// when the budget needs room (its compact copy moves to the budget's spill
// store, see app/picture_budget.h). Every close tells the parent frame
// (ID_CANCEL_RECEIVE) so that the reception in progress stops drawing.
class ImageWindow : public awxMDIChildFrame, private PictureBudget::Holder {
 public:
  // size is the picture's width and height; byteSize the raster size the
  // header announced.
  ImageWindow(wxMDIParentFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
              const wxSize& size, int32_t bitsPerPixel, int32_t byteSize);
  // A window of a finished picture of `pixels` (see Picture's constructor
  // of a finished picture).
  ImageWindow(wxMDIParentFrame* parent, const wxString& title, CompactPixels pixels,
              int32_t bitsPerPixel);
  ~ImageWindow() override;

  // The first `length` received bytes of the dump (see Picture::SetData);
  // a copy that changes the picture makes a save made before out of date.
  void SetData(const uint8_t* bytes, uint32_t length);
  // Decodes the bytes that arrived since the last call and shows the rows
  // that changed.
  void Render();
  // The dump is over (complete, broken or abandoned): the picture is final,
  // and the window keeps the budget share of a finished picture.
  void EndOfData();
  // The dump of this picture is still arriving (EndOfData not called yet).
  bool IsReceiving() const { return picture_.IsReceiving(); }

  const Picture& GetPicture() const { return picture_; }
  // The scrolled window that shows the picture, with its zoom.
  PictureCanvas* GetCanvas() const { return canvas_; }

  // Printable colours (see dump/printable_colours.h) for this window.
  void SetPrintable(bool on);
  bool IsPrintable() const { return picture_.IsPrintable(); }
  // True when a file holds the picture as it is now; new data makes it
  // false again. A saved, finished picture may give its memory back; one
  // that becomes unsaved takes its compact copy back into memory.
  bool IsSaved() const { return saved_; }
  void SetSaved(bool value);

  // Puts the picture on the clipboard as the window shows it (printable
  // colours or not), at its own size.
  void CopyToClipboard() const;
  // Drags the picture out as a PNG file named after the window (see
  // DragPictureOut).
  wxDragResult DragOut();

  // The frame hears of a new title (its Window menu lists the titles).
  void SetTitle(const wxString& title) override;

  // Runs the frame's command `id` on this picture, which comes to the front
  // first (the choices of its context menu).
  void RunCommand(int id);

  // What the status line says of the picture: its size, bits per pixel,
  // the time its dump began to arrive (in the locale's format) and where
  // it came from, e.g. "640 x 480, 8 bpp, 14:03:22, /dev/ttyUSB0". A long
  // source is shortened in its middle.
  wxString DescribeForStatus() const;
  // The same for any picture; an invalid `arrival` or an empty `source` is
  // left out.
  static wxString DescribeForStatus(int32_t width, int32_t height, int32_t bitsPerPixel,
                                    const wxDateTime& arrival, const wxString& source);

  // When the picture's dump began to arrive.
  const wxDateTime& GetArrivalTime() const { return arrival_; }
  // Where the picture came from; the receive loop fills it in.
  const PictureOrigin& GetOrigin() const { return origin_; }
  PictureOrigin& Origin() { return origin_; }

  // The window holds `share` of the pictures' memory budget from now on:
  // all of it while the dump arrives, what the finished picture and the
  // window hold after EndOfData, and nothing once the window is gone.
  void HoldBudgetShare(PictureBudget::Share share);
  uint64_t GetBudgetShare() const { return budgetShare_.Bytes(); }

  // A finished picture behind others is left out of idle passes, so that an
  // idle pass does not cost more with every picture open.
  bool SitsOutIdleWhileBehind() const override { return !IsReceiving(); }

  // The theme's font and colours, asked of the theme once for all pictures.
  wxVisualAttributes GetDefaultAttributes() const override;

 private:
  // The window around the picture, once the picture is made.
  void Init(wxMDIParentFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
            const wxSize& size);
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);

  // PictureBudget::Holder: the compact copy goes to the spill store, and
  // the view with it; or the view alone.
  void GiveBack() override;
  void DropView() override;
  // The share follows what the finished picture and the window hold.
  void UpdateShare();
  // Tells the budget whether the picture could give its memory back.
  void UpdateGiveBack();
  PictureBudget* Budget() const { return budgetShare_.Budget(); }

  Picture picture_;
  PictureCanvas* canvas_ = nullptr;
  bool sizeAdjusted_ = false;
  bool saved_ = false;
  PictureOrigin origin_;
  PictureBudget::Share budgetShare_;
  wxDateTime arrival_ = wxDateTime::Now();

  wxDECLARE_EVENT_TABLE();
};

// The picture windows of `frame`, in the order the user steps through them.
std::vector<ImageWindow*> PictureWindowsOf(const wxMDIParentFrame& frame);
