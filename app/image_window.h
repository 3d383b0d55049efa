#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/scrolwin.h>

#include "app/picture_budget.h"

class RasterDecoder;
class wxDC;

// Where a picture came from: what file names and saved files say about it.
struct PictureOrigin {
  int32_t number = 0;     // as in the window's first title
  wxString headerText;    // the dump's header, between "@BMP" and "DATA"
  wxString port;          // the serial port it arrived on
  wxDateTime received;    // when its last byte arrived; invalid until then
};

// A frame of pictures that knows itself which one is in front. On GTK the
// toolkit finds the active child by a walk over all pages, and it asks for it
// on every menu and update-UI event: with many pictures open that walk was
// most of the program's idle time. A picture tells its frame, if the frame
// is one of these, when it comes to the front and when it goes.
class PictureFrontTracker {
 public:
  virtual void PictureActivated(wxMDIChildFrame* picture) = 0;
  virtual void PictureGone(wxMDIChildFrame* picture) = 0;

 protected:
  ~PictureFrontTracker() = default;
};

// One received screen dump in an MDI child window. It keeps its own copy of
// the dump's bytes, decodes them into its bitmap while they arrive and shows
// the bitmap in a scrollable canvas, centred on a neutral grey, at a zoom of
// its own (whole factors with sharp pixels, or fitted to the window) and in
// its own colours or printable ones. Closing it unsaved asks first; every
// close tells the parent frame (ID_CANCEL_RECEIVE) so that the reception in
// progress stops drawing.
class ImageWindow : public wxMDIChildFrame {
 public:
  // size is the picture's width and height; byteSize the raster size the
  // header announced (the capacity of the data copy).
  ImageWindow(wxMDIParentFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
              const wxSize& size, int32_t bitsPerPixel, int32_t byteSize);
  ~ImageWindow() override;

  // Takes a copy of the first `length` received bytes, at most the capacity.
  // `bytes` must begin with the bytes of the previous call (a dump only grows):
  // only those beyond the last copy are copied. The decoder goes on where the
  // previous Render stopped. A copy that
  // differs in length from the last one changes the picture: a save made
  // before no longer holds it.
  void SetData(const uint8_t* bytes, uint32_t length);

  // Decodes the bytes that arrived since the last call into the bitmap and
  // has the changed rows repainted.
  void Render();

  // Decodes the new bytes into the picture without touching the screen.
  // Returns the rows [first, last) that changed (first >= last: none).
  std::pair<int32_t, int32_t> DecodeInto();

  // The dump is over (complete, broken or abandoned): frees the data copy
  // and the decoder's working buffers. The picture stays, and is final from
  // now on.
  void EndOfData();
  // The dump of this picture is still arriving (EndOfData not called yet).
  bool IsReceiving() const { return receiving_; }

  // The picture with every pixel decoded so far, in its own colours.
  const wxBitmap& GetBitmap() const;
  // The picture as the window shows it, at its own size: in printable
  // colours while those are on (what Save As, Copy and Print take).
  const wxBitmap& GetShownBitmap() const;
  wxImage GetShownImage() const;

  // Zoom. Whole factors from kMinZoom to kMaxZoom draw every picture pixel
  // as a sharp block; Fit to Window takes the largest whole factor that
  // fits, or scales a picture larger than the window down smoothly, and
  // follows the window's size. A new window fits.
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 8;
  void ZoomIn();
  void ZoomOut();
  void ZoomActualSize();
  void ZoomToFit();
  bool IsFitToWindow() const { return fit_; }
  // The scale the picture is drawn at: a whole factor, or below 1 when a
  // large picture is fitted down.
  double GetZoom() const;
  // The zoom for the status bar: "3x", "63%", with "Fit" while fitted.
  wxString GetZoomLabel() const;
  // Where the picture is drawn, in the canvas's client coordinates.
  wxRect GetPictureRect() const;

  // Drags the picture out of the window as a PNG file (as the window shows
  // it, at its own size) to a file manager or an editor. The file is
  // written first, into DragOutFolder(), and stays until the program ends,
  // since the target may read it any time after the drop. Returns what the
  // target did (wxDragError when the file could not be written).
  wxDragResult DragOut();
  // The folder of the files dragged out; removed with them at exit.
  static wxString DragOutFolder();

  // `image` enlarged `factor` times, every pixel a sharp block of
  // factor x factor pixels (wxImage's own nearest scaling rounds unevenly).
  static wxImage EnlargeSharp(const wxImage& image, int factor);

  // Paints `area` of the canvas (unscrolled coordinates, the DC prepared):
  // the picture at its zoom and the grey around it.
  void PaintPicture(wxDC& dc, const wxRect& area) const;

  // Printable colours (see dump/printable_colours.h) for this window.
  void SetPrintable(bool on);
  bool IsPrintable() const { return printable_; }
  // True when a file holds the picture as it is now; new data makes it
  // false again.
  bool IsSaved() const { return saved_; }
  void SetSaved(bool value) { saved_ = value; }

  // When the picture's dump began to arrive.
  const wxDateTime& GetArrivalTime() const { return arrival_; }
  // Where the picture came from; the receive loop fills it in.
  const PictureOrigin& GetOrigin() const { return origin_; }
  PictureOrigin& Origin() { return origin_; }

  // The window holds `share` of the pictures' memory budget from now on:
  // all of it while the dump arrives, the bitmap's part after EndOfData, and
  // nothing once the window is gone.
  void HoldBudgetShare(PictureBudget::Share share) { budgetShare_ = std::move(share); }
  uint64_t GetBudgetShare() const { return budgetShare_.Bytes(); }

  int32_t GetCapacity() const { return capacity_; }
  uint32_t GetFilled() const { return filled_; }
  int32_t GetBitsPerPixel() const { return bitsPerPixel_; }
  // The scrolled window that shows the picture.
  wxScrolledCanvas* GetCanvas() const { return canvas_; }

  // Idle time: on GTK a finished picture behind others is left out (its
  // window and canvas), so that an idle pass does not cost more with every
  // picture open. It catches up when it comes to the front.
  bool SendIdleEvents(wxIdleEvent& event) override;

  // The theme's font and colours, asked of the theme once for all pictures.
  wxVisualAttributes GetDefaultAttributes() const override;

 private:
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);

  // Brings the bitmap up to the decoder's picture (made if there is none);
  // a finished picture's decoder goes then.
  void UpdateBitmap() const;
  // Copies the decoded rows that are not in the bitmap yet into it.
  void CopyStaleRowsToBitmap() const;
  // The decoder holds the whole picture, at the window's size (white where
  // nothing arrived yet).
  bool DecoderHoldsPicture() const;
  // The screen is drawn from the decoder's pixels (they are still the
  // picture, and it shows in its own colours).
  bool DrawsFromDecoder() const;
  // Brings the shown image (and its bitmap) up to the picture's state.
  void UpdateShown() const;
  // Picture size on the screen at the current zoom.
  wxSize ScaledSize() const;
  // The canvas takes the new zoom: scroll area and a full repaint.
  void ApplyZoom();

  // Rows are decoded block by block but reach the bitmap only when someone
  // needs it (a save, the clipboard, printing; a repaint where the screen is
  // not drawn from the decoder): one conversion then instead of one per
  // block.
  mutable wxBitmap bitmap_;
  mutable int32_t staleFirst_ = 0;
  mutable int32_t staleLast_ = 0;
  // Rows [0, arrivedRows_) hold decoded pixels; those below are still white.
  int32_t arrivedRows_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> data_;
  int32_t capacity_ = 0;
  uint32_t filled_ = 0;
  int32_t bitsPerPixel_ = 0;
  // Column, row and cursor live here, and the decoded pixels: while the dump
  // arrives, and after it until the picture's bitmap is made.
  mutable std::unique_ptr<RasterDecoder> decoder_;
  bool sizeAdjusted_ = false;
  bool saved_ = false;
  bool receiving_ = true;
  wxScrolledCanvas* canvas_ = nullptr;
  bool tracked_ = false;  // the frame is a PictureFrontTracker
  PictureOrigin origin_;
  PictureBudget::Share budgetShare_;

  // Counts the changes of the picture, so that what is made from it is
  // made again only when it changed.
  mutable uint64_t version_ = 0;
  // The picture as shown at its own size (printable or not), and what was
  // scaled from it, each with the version it was made from.
  mutable wxImage shownImage_;
  mutable uint64_t shownVersion_ = ~uint64_t{0};
  mutable bool shownPrintable_ = false;
  mutable wxBitmap shownBitmap_;
  mutable uint64_t shownBitmapVersion_ = ~uint64_t{0};
  mutable wxBitmap scaledDown_;
  mutable uint64_t scaledDownVersion_ = ~uint64_t{0};
  mutable bool scaledDownPrintable_ = false;
  // Rows of the picture that changed since scaledDown_ was made from it
  // (first >= last: none): a picture that arrives is reduced row by row.
  mutable int32_t unscaledFirst_ = 0;
  mutable int32_t unscaledLast_ = 0;
  bool fit_ = true;
  int zoom_ = 1;  // the whole factor while not fitted
  wxSize scrollArea_;  // the canvas's scroll area as last set
  bool printable_ = false;
  wxDateTime arrival_ = wxDateTime::Now();

  wxDECLARE_EVENT_TABLE();
};
