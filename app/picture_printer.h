#pragma once

#include <wx/cmndata.h>

class ImageWindow;
class wxWindow;

// Prints pictures one to a page (see app/picture_printout.h) and shows the
// page first on request. The settings of the last print are kept for the
// next.
class PicturePrinter {
 public:
  // Dialogs and the preview show over `owner`.
  explicit PicturePrinter(wxWindow* owner) : owner_(owner) {}

  // Prints `image` as it shows (printable colours or not) with its title
  // and arrival time; `prompt` shows the print dialog first. True when it
  // was printed; a failure of the printer is told.
  bool Print(ImageWindow* image, bool prompt);
  // Shows the page `image` would be printed on, in a preview window.
  void Preview(ImageWindow* image);

  wxPrintData& GetPrintData() { return printData_; }

 private:
  wxWindow* owner_;
  wxPrintData printData_;
};
