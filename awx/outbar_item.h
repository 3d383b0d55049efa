#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/font.h>
#include <wx/window.h>

class wxOutBar;

// One entry of a wxOutBar: a 48 x 48 picture with a bold label under it,
// drawn through an off-screen buffer. Its geometry is in DIP: the entry
// follows its window's DPI, pictures included. The selected entry has a light blue
// background; in a dark theme the entries take the theme's list colours.
class wxOutBarItem : public wxWindow {
 public:
  // Fixed geometry of an entry in DIP, relative to its top left corner.
  static constexpr int kWidth = 120;
  static constexpr int kHeight = 70;
  static constexpr int kIconX = 28;
  static constexpr int kIconY = 2;
  static constexpr int kLabelTop = 50;
  static constexpr int kLabelWidth = 104;
  static constexpr int kLabelHeight = 20;

  // `picture` is 48 x 48 DIP (an XPM array converts to it). The size
  // argument is ignored: an entry starts 120 x 70 DIP.
  wxOutBarItem(wxOutBar* bar, wxWindowID id, const wxPoint& pos, const wxSize& size,
               const wxBitmapBundle& picture, const wxString& label);
  ~wxOutBarItem() override;

  // Where a label whose text measures `textSize` is drawn: centred on the
  // picture's centre line inside the 104 x 20 label area, or at the area's
  // left/top edge when it is wider/higher than the area. The geometry is
  // taken at `window`'s DPI (in DIP when null).
  static wxPoint LabelOrigin(const wxSize& textSize, const wxWindow* window = nullptr);

  // Background and label colours of an entry, selected or not, in the
  // current theme.
  static wxColour BackgroundColour(bool isSelected);
  static wxColour TextColour(bool isSelected);

  // Draws the whole entry into the buffer, recreating the buffer first when
  // the client size changed.
  void Render();
  // Draws picture and label into `dc`.
  void DrawContent(wxDC& dc);
  // Render, then copy the buffer to the screen.
  void Redraw();

  const wxString& GetItemLabel() const { return m_label; }
  // The off-screen image as last rendered.
  const wxBitmap& GetBuffer() const { return *m_buffer; }

  void OnEraseBackground(wxEraseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnPaint(wxPaintEvent& event);

  // Nonzero while this entry is its bar's selected entry; the bar sets it.
  int selected = 0;

 private:
  wxString m_label;
  void OnDpiChanged(wxDPIChangedEvent& event);

  wxBitmap* m_buffer = nullptr;
  wxBitmapBundle m_pictures;
  wxBitmap m_icon;  // m_pictures at the window's DPI

  wxDECLARE_EVENT_TABLE();
};
