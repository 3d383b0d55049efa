#pragma once

#include <cstdint>
#include <functional>

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include "app/picture.h"

class wxDC;

// Shows a picture at a zoom of its own, centred on a neutral grey; scroll
// bars appear when the zoomed picture is larger than the window. Whole
// factors from kMinZoom to kMaxZoom draw every picture pixel as a sharp
// block; Fit to Window takes the largest whole factor that fits, or scales a
// picture larger than the window down smoothly, and follows the window's
// size. A new canvas fits. It paints only: decoding happens when data
// arrives, never here.
class PictureCanvas : public wxScrolledCanvas {
 public:
  // Shows `picture`, which must outlive the canvas, at `size` to begin with.
  PictureCanvas(wxWindow* parent, const Picture& picture, const wxSize& size);

  // The canvas never gets smaller than this in either direction: GTK cannot
  // place the scroll bars in less (a page not laid out yet, a very small
  // frame) and complains. A smaller page simply clips it.
  static constexpr int kSmallestSide = 64;
  // Where a canvas goes in a window whose client area is `client`.
  static wxRect PlaceIn(const wxSize& client);

  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 8;
  void ZoomIn();
  void ZoomOut();
  void ZoomActualSize();
  void ZoomToFit();
  // One step in (or out), keeping the picture point at `at` (client
  // coordinates) under it as closely as the scroll unit allows (Ctrl and
  // the mouse wheel).
  void ZoomAround(bool in, const wxPoint& at);
  // Scrolls as the key `keyCode` asks (arrows, Page Up/Down, Home/End):
  // true when it is one of these, whether or not the view could move.
  bool ScrollByKey(int keyCode);
  bool IsFitToWindow() const { return fit_; }
  // The scale the picture is drawn at: a whole factor, or below 1 when a
  // large picture is fitted down.
  double GetZoom() const;
  // The zoom for the status bar: "3x", "63%", with "Fit" while fitted.
  wxString GetZoomLabel() const;
  // Where the picture is drawn, in client coordinates.
  wxRect GetPictureRect() const;

  // The picture's rows `rows` changed: they reach the screen at once where
  // the platform allows it, or are repainted with the next frame.
  void ShowNewRows(Picture::Rows rows);
  // The colours changed: all of it is drawn again.
  void ShowNewColours() { Refresh(false); }

  // Paints `area` of the canvas (unscrolled coordinates, the DC prepared):
  // the picture at its zoom and the grey around it.
  void PaintPicture(wxDC& dc, const wxRect& area);

  // Called when the zoom changed (the frame shows it), and when a press on
  // the picture was moved far enough to drag it out.
  void SetOnViewChanged(std::function<void()> handler) { onViewChanged_ = std::move(handler); }
  void SetOnDragStart(std::function<void()> handler) { onDragStart_ = std::move(handler); }

  // What the canvas holds of the picture (its fitted-down copy), in bytes;
  // and letting go of it (it is made again when painted).
  uint64_t HeldBytes() const;
  void DropScaledDown();

  // Asked for by every DC made for the canvas (many a second while a dump
  // arrives): the theme is asked once.
  wxVisualAttributes GetDefaultAttributes() const override;

 private:
  // The screen is drawn from the picture's RGB pixels (the decoder's, or a
  // finished picture's, made again where the screen takes them directly),
  // and it shows in its own colours.
  bool DrawsFromDecoder() const;
  // Picture size on the screen at the current zoom.
  wxSize ScaledSize() const;
  // The canvas takes the new zoom: scroll area and a full repaint.
  void ApplyZoom();
  // The fitted-down picture, made or brought up to date.
  const wxBitmap& ScaledDown(const wxSize& scaled);

  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);

  const Picture& picture_;
  bool fit_ = true;
  int zoom_ = 1;       // the whole factor while not fitted
  wxSize scrollArea_;  // the scroll area as last set
  // The picture fitted down, with the picture's version and colours it was
  // made from; rows of the picture that changed since (first >= last:
  // none), so that a picture that arrives is reduced row by row.
  wxBitmap scaledDown_;
  uint64_t scaledDownVersion_ = ~uint64_t{0};
  bool scaledDownPrintable_ = false;
  Picture::Rows unscaled_;
  std::function<void()> onViewChanged_;
  std::function<void()> onDragStart_;
  wxPoint pressedAt_;
  bool pressed_ = false;
  int wheelRotation_ = 0;  // of Ctrl and the wheel, short of a whole step
};
