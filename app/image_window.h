#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/mdi.h>
#include <wx/scrolwin.h>

#include "app/picture_budget.h"

class RasterDecoder;

// Where a picture came from: what file names and saved files say about it.
struct PictureOrigin {
  int32_t number = 0;     // as in the window's first title
  wxString headerText;    // the dump's header, between "@BMP" and "DATA"
  wxString port;          // the serial port it arrived on
  wxDateTime received;    // when its last byte arrived; invalid until then
};

// One received screen dump in an MDI child window. It keeps its own copy of
// the dump's bytes, decodes them into its bitmap while they arrive and shows
// the bitmap in a scrollable canvas. Closing it unsaved asks first; every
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

  // The picture with every pixel decoded so far.
  const wxBitmap& GetBitmap() const;
  // True when a file holds the picture as it is now; new data makes it
  // false again.
  bool IsSaved() const { return saved_; }
  void SetSaved(bool value) { saved_ = value; }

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

 private:
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);

  // Copies the decoded rows that are not in the bitmap yet into it.
  void UpdateBitmap() const;

  // Rows are decoded block by block but reach the bitmap only when someone
  // looks at it (a paint, a save, the clipboard): one conversion per repaint
  // instead of one per block.
  mutable wxBitmap bitmap_;
  mutable int32_t staleFirst_ = 0;
  mutable int32_t staleLast_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> data_;
  int32_t capacity_ = 0;
  uint32_t filled_ = 0;
  int32_t bitsPerPixel_ = 0;
  std::unique_ptr<RasterDecoder> decoder_;  // column, row and cursor live here
  bool sizeAdjusted_ = false;
  bool saved_ = false;
  bool receiving_ = true;
  wxScrolledCanvas* canvas_ = nullptr;
  PictureOrigin origin_;
  PictureBudget::Share budgetShare_;

  wxDECLARE_EVENT_TABLE();
};
