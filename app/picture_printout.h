#pragma once

#include <wx/image.h>
#include <wx/prntbase.h>

// One picture on one page: centred, as wide as the page allows (a whole
// number of printer dots per picture pixel where it is at least one, so the
// pixels stay sharp blocks), with a caption line of its title and date above
// it. The same printout serves printing and the preview.
class PicturePrintout : public wxPrintout {
 public:
  // `picture` as it is to be printed (at its own size); `caption` the line
  // above it.
  PicturePrintout(const wxImage& picture, const wxString& caption);

  bool HasPage(int page) override { return page == 1; }
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
  bool OnPrintPage(int page) override;

  // Where the picture went on the last page drawn, in printer dots (the page
  // is GetPageSizePixels), and the printer dots per picture pixel.
  wxRect GetPictureArea() const { return pictureArea_; }
  double GetScale() const { return scale_; }

 private:
  wxImage picture_;
  wxString caption_;
  wxRect pictureArea_;
  double scale_ = 0;
};
