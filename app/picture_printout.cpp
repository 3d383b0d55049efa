#include "app/picture_printout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>

namespace {

// `image` enlarged `factor` times, every pixel a sharp block of factor x
// factor pixels (wxImage's own nearest scaling rounds unevenly).
wxImage EnlargeSharp(const wxImage& image, int factor) {
  if (!image.IsOk() || factor <= 1) return image;
  const int w = image.GetWidth(), h = image.GetHeight();
  wxImage out(w * factor, h * factor, false);
  const unsigned char* src = image.GetData();
  unsigned char* dst = out.GetData();
  const size_t outRow = static_cast<size_t>(w) * factor * 3;
  for (int y = 0; y < h; ++y) {
    unsigned char* row = dst + static_cast<size_t>(y) * factor * outRow;
    unsigned char* p = row;
    for (int x = 0; x < w; ++x, src += 3) {
      for (int k = 0; k < factor; ++k, p += 3) {
        p[0] = src[0];
        p[1] = src[1];
        p[2] = src[2];
      }
    }
    for (int k = 1; k < factor; ++k) std::memcpy(row + k * outRow, row, outRow);
  }
  return out;
}

// A picture is enlarged to at least this width with sharp pixels before the
// printer scales it the rest of the way: whatever the printer's scaling does
// to the edges then stays below the width of a hair.
constexpr int kSharpWidth = 1600;

}  // namespace

PicturePrintout::PicturePrintout(const wxImage& picture, const wxString& caption)
    : wxPrintout(caption), picture_(picture), caption_(caption) {}

void PicturePrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  *minPage = *maxPage = *pageFrom = *pageTo = 1;
}

bool PicturePrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (dc == nullptr || page != 1 || !picture_.IsOk()) return false;
  // One logical unit is one printer dot, in the preview as well.
  MapScreenSizeToDevice();
  double baseX = 1.0, baseY = 1.0;
  dc->GetUserScale(&baseX, &baseY);

  int pageW = 0, pageH = 0;
  GetPageSizePixels(&pageW, &pageH);
  int ppiX = 0, ppiY = 0;
  GetPPIPrinter(&ppiX, &ppiY);
  if (ppiY <= 0) ppiY = 72;
  // Margins of 15 mm, the caption 10 points high with a line's room below.
  const int margin = static_cast<int>(ppiY * 15 / 25.4);
  const int lineHeight = std::max(1, ppiY * 10 / 72);

  wxFont font(wxFontInfo().Family(wxFONTFAMILY_SWISS));
  font.SetPixelSize(wxSize(0, lineHeight));
  dc->SetFont(font);
  dc->SetTextForeground(*wxBLACK);
  dc->SetBackgroundMode(wxTRANSPARENT);
  wxCoord textW = 0, textH = 0;
  dc->GetTextExtent(caption_, &textW, &textH);
  dc->DrawText(caption_, std::max(margin, (pageW - textW) / 2), margin);

  const int top = margin + textH + lineHeight;
  const int availW = pageW - 2 * margin;
  const int availH = pageH - top - margin;
  const int picW = picture_.GetWidth(), picH = picture_.GetHeight();
  if (availW <= 0 || availH <= 0) return true;
  double scale = std::min(static_cast<double>(availW) / picW, static_cast<double>(availH) / picH);
  if (scale >= 1.0) scale = std::floor(scale);  // whole printer dots per pixel: sharp blocks
  scale_ = scale;
  const int drawW = static_cast<int>(picW * scale), drawH = static_cast<int>(picH * scale);
  pictureArea_ = wxRect((pageW - drawW) / 2, top + (availH - drawH) / 2, drawW, drawH);

  wxImage image = picture_;
  if (scale >= 1.0) {
    // Sharp blocks made here; the printer only has to stretch them further.
    const int k = std::clamp(static_cast<int>(std::ceil(static_cast<double>(kSharpWidth) / picW)), 1,
                             std::max(1, static_cast<int>(scale)));
    if (k > 1) image = EnlargeSharp(picture_, k);
  } else {
    image = picture_.Scale(std::max(1, drawW), std::max(1, drawH), wxIMAGE_QUALITY_HIGH);
  }
  const wxBitmap bitmap(image);
  const double user = static_cast<double>(drawW) / image.GetWidth();
  dc->SetUserScale(baseX * user, baseY * user);
  dc->DrawBitmap(bitmap, static_cast<wxCoord>(std::lround(pictureArea_.x / user)),
                 static_cast<wxCoord>(std::lround(pictureArea_.y / user)), false);
  dc->SetUserScale(baseX, baseY);
  return true;
}
