#include "app/picture_file_opening.h"

#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mdi.h>

#include "app/app_context.h"
#include "app/image_window.h"
#include "dump/compact_pixels.h"

namespace {

uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Where `image` has an alpha channel (the PNG loader gives one to every
// kind of transparency), its colours become those it shows on white paper.
void PutOnWhite(wxImage& image) {
  const size_t pixels = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  if (!alpha) return;
  for (size_t i = 0; i < pixels; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      unsigned char& v = rgb[i * 3 + c];
      v = static_cast<unsigned char>((v * alpha[i] + 255 * (255 - alpha[i]) + 127) / 255);
    }
  }
}

}  // namespace

wxBitmapType PictureFileTypeOf(const wxString& path) {
  unsigned char head[18] = {};
  {
    wxLogNull quiet;
    wxFile file;
    if (!file.Open(path, wxFile::read) || file.Read(head, sizeof head) != sizeof head)
      return wxBITMAP_TYPE_INVALID;
  }
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::memcmp(head, kPng, sizeof kPng) == 0) return wxBITMAP_TYPE_PNG;
  if (head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff) return wxBITMAP_TYPE_JPEG;
  // "BM" alone could begin a line of text; the size of the header behind the
  // file header is one of the few a BMP file has.
  if (head[0] == 'B' && head[1] == 'M') {
    switch (LittleEndian32(head + 14)) {
      case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124:
        return wxBITMAP_TYPE_BMP;
      default:
        break;
    }
  }
  return wxBITMAP_TYPE_INVALID;
}

int32_t PictureFileBitsPerPixel(int colourCount) {
  if (colourCount <= 2) return 1;
  if (colourCount <= 4) return 2;
  if (colourCount <= 16) return 4;
  if (colourCount <= 256) return 8;
  return 24;
}

ImageWindow* OpenPictureFile(wxMDIParentFrame* frame, AppContext& context, const wxString& path,
                             wxBitmapType type, wxString* problem) {
  wxFileName name(path);
  name.MakeAbsolute();
  const wxString full = name.GetFullPath();
  wxImage image;
  {
    wxLogNull quiet;  // the reason is reported with the file's name
    if (!wxImage::FindHandler(type)) wxInitAllImageHandlers();
    if (!image.LoadFile(full, type) || !image.IsOk() || image.GetWidth() <= 0 ||
        image.GetHeight() <= 0) {
      *problem = wxString::Format(_("%s cannot be read as a picture."), full);
      return nullptr;
    }
  }
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  PutOnWhite(image);
  const int32_t bitsPerPixel = PictureFileBitsPerPixel(static_cast<int>(image.CountColours(256)));
  CompactPixels pixels;
  try {
    pixels = CompactPixels::FromRgb(image.GetData(), width, height);
  } catch (const std::bad_alloc&) {
    // A picture far larger than the memory: said, instead of the end of
    // the program.
    *problem = wxString::Format(_("%s is too large for the memory (%d x %d pixels)."), full,
                                static_cast<int>(width), static_cast<int>(height));
    return nullptr;
  }
  image.Destroy();

  // The window and its copy of the pixels, and what the screen is drawn
  // from: the same share a finished picture from the line holds.
  const uint64_t cost = kPictureWindowCost + pixels.Size() + uint64_t{4} * width * height;
  std::optional<PictureBudget::Share> share = context.budget.Take(cost);
  if (!share) {
    auto size = [](uint64_t bytes) { return wxFileName::GetHumanReadableSize(wxULongLong(bytes)); };
    *problem = wxString::Format(
        _("%s is not opened: unsaved pictures fill the picture memory (needs %s, %s left)."),
        full, size(cost), size(context.budget.Left()));
    return nullptr;
  }
  auto* window = new ImageWindow(frame, full, std::move(pixels), bitsPerPixel);
  window->HoldBudgetShare(std::move(*share));
  window->SetSaved(true);
  window->Show();
  window->Activate();
  return window;
}
