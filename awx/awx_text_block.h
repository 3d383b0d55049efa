#pragma once

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/control.h>

// A static multi-line text: the label is broken at spaces so that each line
// fits the control's width, line feeds are honoured, and every line is drawn
// flush left. The text is broken once, when the control is first drawn;
// later text or size changes do not break it again.
class awxTextBlock : public wxControl {
 public:
  // `size` must be given with both values positive. The off-screen image
  // follows the client size: it is made again whenever that changes.
  awxTextBlock(wxWindow* parent, wxWindowID id, const wxString& text,
               const wxPoint& pos, const wxSize& size, long style = 0,
               const wxString& name = "textBlock");
  ~awxTextBlock() override;

  // Breaks the label into lines for the current client width less 4 DIP.
  // A line ends before the word that would make it that wide or wider; a word
  // that wide by itself stands alone, whole.
  void WrapText();
  // Draws the lines into the off-screen image.
  void RenderText();

  bool IsLaidOut() const { return m_laidOut; }
  const wxArrayString& GetLines() const { return m_lines; }
  const wxBitmap& GetImage() const { return *m_image; }

  // A hint text has no frame: without one the client area is the whole
  // control, as large as the image.
  wxBorder GetDefaultBorder() const override { return wxBORDER_NONE; }

  virtual void OnEraseBackground(wxEraseEvent& event);
  virtual void OnPaint(wxPaintEvent& event);
  virtual void OnSize(wxSizeEvent& event);

 private:
  // Wraps and renders unless that happened already.
  void EnsureLaidOut();
  // Makes the image again when the client size differs from it; true if it
  // did (the new image holds no text yet).
  bool FitImage();

  wxBitmap* m_image = nullptr;
  wxArrayString m_lines;
  bool m_laidOut = false;

  wxDECLARE_EVENT_TABLE();
};
