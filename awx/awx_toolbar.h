#pragma once

// The widget kit's toolbar: a plain child window that lines up child windows
// (image buttons, toggle buttons, separators) in one row, grows to hold them
// and paints its own background, flat button face or a vertical gradient
// (light, or in the shades of a dark theme). Image buttons on it take the piece of that background behind
// them, so the row looks like one surface.
//
// Sizes and m_border are in DIP; the row is laid out again when the DPI
// changes.
//
// Order of use: construct; set m_gradient and m_border; create each child
// with the toolbar as parent and pass it to AddTool in row order; Redraw.

#include <wx/bitmap.h>
#include <wx/sizer.h>
#include <wx/window.h>

class awxToolbar : public wxWindow {
 public:
  // Only for the class registry; creates no window.
  awxToolbar();
  awxToolbar(wxWindow* parent, wxWindowID id);
  ~awxToolbar() override;

  // Appends a child (created with this toolbar as parent) to the row and
  // grows the toolbar to hold it. Children keep the place given here.
  void AddTool(wxWindow* child);
  // The buttons lose a hover look whose leave event went elsewhere (to a
  // dialog that was in front, say).
  void ResetHover();
  // Re-creates the background bitmap when the size changed and paints it.
  virtual void RedrawBackground();
  // RedrawBackground, then shows the background at once and asks for a
  // paint (the only way to the screen under Wayland).
  void Redraw();
  // The piece of the background behind the window with this id; an invalid
  // bitmap while the background was never painted for a size of its own,
  // for an unknown id, or for a piece reaching outside the background.
  wxBitmap GetBackgroundSlice(wxWindowID id);

  const wxBitmap& GetBackgroundBitmap() const { return m_background ? *m_background : wxNullBitmap; }
  bool IsBackgroundReady() const { return m_backgroundReady; }

  // Colour of gradient entry `index` (0 to 13): entry i paints DIP rows i
  // and height - 1 - i, the rest of the toolbar takes entry 13. Light blue-grey
  // bands in a light theme; in a dark theme shades of its button face.
  static wxColour GradientColour(int index);
  static constexpr int kGradientSteps = 14;

  virtual void OnPaint(wxPaintEvent& event);
  virtual void OnSize(wxSizeEvent& event);
  virtual void OnEraseBackground(wxEraseEvent& event);

 protected:
  wxBitmap* m_background = nullptr;
  wxBoxSizer* m_sizer = nullptr;
  int m_width = 20;
  int m_height = 20;
  bool m_backgroundReady = false;

 public:
  // Set by the owner before children are added: buttons read m_gradient
  // when they are constructed, and m_border applies to children added later.
  bool m_gradient = false;
  int m_border = 0;

 protected:
  // Sum of the widths of the children added so far; only grows.
  int m_toolsWidth = 0;

 private:
  void DrawGradient(wxDC& dc, int w, int h);
  void OnDpiChanged(wxDPIChangedEvent& event);

  wxDECLARE_DYNAMIC_CLASS(awxToolbar);
  wxDECLARE_EVENT_TABLE();
};
