#pragma once

// Self-drawn image button of the widget kit.
//
// A plain child window, not a native button: it composes its look (image,
// optional label underneath, raised or sunken frame) in a back buffer and a
// paint only copies that buffer to the screen. A click does not produce a
// button event but a menu command with the button's id, sent to the parent,
// so that a row of these buttons drives the same handlers as the menu bar.
//
// Looks by state: normal image; hot = raised frame + normal image (or the hot
// image); pressed = sunken frame + normal image moved by one pixel (or the
// pressed image); disabled = disabled image and an engraved label.
//
// Sizes are given in DIP; the button follows its window's DPI, and takes its
// pictures again at the new size when that changes (a move to a screen of
// another density on MSW).

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/window.h>

class awxButton : public wxWindow {
 public:
  enum State { STATE_NORMAL = 0, STATE_HOT = 1, STATE_PRESSED = 2, STATE_DISABLED = 3 };

  // Only for the class registry; creates no window.
  awxButton();

  // Any of the XPM arrays may be null. Without a disabled image the button
  // shows (an unaltered copy of) the normal image while disabled. With the
  // default size the button is 32 x 32 DIP.
  awxButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, const char* const* normal = nullptr,
            const char* const* hot = nullptr, const char* const* pressed = nullptr,
            const char* const* disabled = nullptr);
  // The same with pictures in several sizes (see awxPictures); any bundle
  // but `normal` may be empty.
  awxButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
            const wxBitmapBundle& normal, const wxBitmapBundle& hot = wxBitmapBundle(),
            const wxBitmapBundle& pressed = wxBitmapBundle(),
            const wxBitmapBundle& disabled = wxBitmapBundle());
  ~awxButton() override;

  virtual void Disable();
  virtual void Enable();
  // True while the button shows its pressed look.
  virtual bool IsPressed();
  virtual void OnPaint(wxPaintEvent& event);
  virtual void OnEraseBackground(wxEraseEvent& event);
  virtual void OnMouseEvent(wxMouseEvent& event);
  virtual void OnSize(wxSizeEvent& event);
  // Moves to the pressed look from outside; false when it already was pressed.
  virtual bool Press();
  // Back to the normal look from outside; false when it was not pressed.
  virtual bool Release();
  // Drops the hot look (the raised frame of a button under the pointer)
  // unless the pointer is over the button now. For the moment a window is
  // activated again: while a modal dialog ran, the leave event was lost.
  virtual void ResetHover();
  // Sets the label shown under the image and makes the button taller (and
  // wider when the label needs it).
  virtual void SetText(const wxString& text);
  // Renders the current look into the back buffer.
  virtual void Draw();

  // The native window is never disabled: true enables and false disables the
  // button's own look and input handling. Always returns true.
  bool Enable(bool enable) override;

  // Draws the current look, copies it to the screen at once where the
  // platform allows and asks for a paint (the only way to the screen under
  // Wayland); does nothing before the first paint.
  void Redraw();

  int GetState() const { return m_state; }
  bool IsButtonEnabled() const { return m_enabled; }
  bool IsReady() const { return m_ready; }
  bool IsOnToolbar() const { return m_onToolbar; }
  const wxString& GetText() const { return m_label; }
  const wxBitmap& GetBuffer() const { return HasBuffer() ? *m_buffer : wxNullBitmap; }
  wxPoint GetIconPosition() const { return wxPoint(m_iconX, m_iconY); }

 protected:
  // style 2 raised, 0 sunken; other values only fill (off a toolbar).
  void DrawFrame(wxDC& dc, int style);
  // Puts the button's own background into the buffer: the button face, or
  // the piece of the gradient toolbar behind it.
  void DrawBackground(wxDC& dc);
  // Hands the click command to the parent window.
  void SendCommand(int value);
  // A solid one-pixel pen whose lines cover both end points crisply.
  static wxPen LinePen(const wxColour& colour);
  void UpdateIconX();
  void CreateBuffer();
  // Sizes the button and takes its pictures for the window's DPI, with the
  // room the label needs.
  void FitToDpi();
  void OnDpiChanged(wxDPIChangedEvent& event);
  bool HasBuffer() const { return m_buffer && m_buffer->IsOk(); }

  int m_width = 32;
  int m_height = 32;
  int m_iconX = 0;
  int m_iconY = 0;
  bool m_enabled = true;
  int m_state = STATE_NORMAL;
  int m_savedState = STATE_NORMAL;
  wxBitmap* m_buffer = nullptr;
  wxString m_label;
  // The pictures by state in all their sizes, and at the window's DPI.
  wxBitmapBundle m_pictures[4];
  wxBitmap m_icons[4];
  // The size asked for, in DIP, before a label adds to it.
  wxSize m_dipSize{32, 32};
  bool m_ready = false;
  bool m_onToolbar = false;

 private:
  wxDECLARE_DYNAMIC_CLASS(awxButton);
  wxDECLARE_EVENT_TABLE();
};
