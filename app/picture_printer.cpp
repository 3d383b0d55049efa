/*
 * Wraps a picture and its caption in a PicturePrintout and hands it to the printer or to a preview
 * window. Both paths start from the same kept print settings; of the two, only a successful print
 * stores settings back.
 */
#include "app/picture_printer.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/print.h>

#include "app/image_window.h"
#include "app/picture_printout.h"

namespace {

// The line above a printed picture: its title and when it arrived.
wxString PrintCaption(const ImageWindow& image) {
  return image.GetTitle() + "    " + image.GetArrivalTime().FormatDate() + " " +
         image.GetArrivalTime().FormatTime();
}

}  // namespace

bool PicturePrinter::Print(ImageWindow* image, bool prompt) {
  if (!image) return false;
  PicturePrintout printout(image->GetPicture().GetShownImage(), PrintCaption(*image));
  wxPrintDialogData data(printData_);
  wxPrinter printer(&data);
  const bool printed = printer.Print(owner_, &printout, prompt);
  if (printed) printData_ = printer.GetPrintDialogData().GetPrintData();
  // Print also returns false when the user cancels the dialog; only a real printer error gets a
  // message.
  if (!printed && wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    wxMessageBox(_("The picture could not be printed."), _("Print"), wxOK | wxICON_ERROR | wxCENTRE,
                 owner_);
  }
  return printed;
}

void PicturePrinter::Preview(ImageWindow* image) {
  if (!image) return;
  const wxString caption = PrintCaption(*image);
  const wxImage picture = image->GetPicture().GetShownImage();
  wxPrintDialogData data(printData_);
  // One printout draws the preview, the other prints from it. The preview owns both, hence
  // separate heap objects, and deleting it frees them.
  auto* preview = new wxPrintPreview(new PicturePrintout(picture, caption),
                                     new PicturePrintout(picture, caption), &data);
  if (!preview->IsOk()) {
    delete preview;
    wxMessageBox(_("The print preview could not be made."), _("Print Preview"),
                 wxOK | wxICON_ERROR | wxCENTRE, owner_);
    return;
  }
  // From here the frame owns the preview and deletes it on closing.
  auto* frame = new wxPreviewFrame(preview, owner_, _("Print Preview"), wxDefaultPosition,
                                   wxSize(800, 700));
  frame->Centre();
  // Creates the canvas and control bar, so it must come before Show and GetCanvas.
  frame->Initialize();
  frame->Show();
  // The keys go to the preview from the start: Escape closes it.
  if (wxWindow* page = preview->GetCanvas()) page->SetFocus();
}
