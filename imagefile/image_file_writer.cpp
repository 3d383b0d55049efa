#include "imagefile/image_file_writer.h"

#include <cerrno>
#include <string>

#include <wx/file.h>
#include <wx/imagpng.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

namespace {

constexpr int kJpegQuality = 95;

bool WriteNative(const wxImage& image, const NativePath& path, wxString* error, wxBitmapType type,
                 ExistingImageFile existing, const ImageFileText& text) {
  auto fail = [&](const wxString& why) {
    if (error) *error = why;
    return false;
  };

  if (!image.IsOk()) return fail(_("There is no picture to save."));

  if (type == wxBITMAP_TYPE_ANY) {
    const wxString extension = ExtensionOf(path);
    wxImageHandler* handler =
        extension.empty() ? nullptr : wxImage::FindHandler(extension, wxBITMAP_TYPE_ANY);
    if (!handler) {
      return fail(wxString::Format(
          _("No picture format is known for the file name extension \"%s\"."), extension));
    }
    type = handler->GetType();
  }

  return WriteWholeFile(path, existing, [&](int fd, int* writeErrno) {
    wxLogNull quiet;  // the reason is reported to the user, once, by the caller
    wxImage copy(image);
    if (type == wxBITMAP_TYPE_JPEG) copy.SetOption(wxIMAGE_OPTION_QUALITY, kJpegQuality);
    // Every instrument layout has at most 192 colours: as an 8-bit palette
    // the file is lossless, far smaller and many times faster to compress
    // than 24-bit colour. A picture with more colours is written in full
    // colour by the handler itself.
    if (type == wxBITMAP_TYPE_PNG) copy.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_PALETTE);
    wxFile file(fd);
    bool written = false;
    try {
      wxFileOutputStream stream(file);  // borrows the descriptor
      errno = 0;
      if (type == wxBITMAP_TYPE_PNG && !text.empty()) {
        // The handler writes no text chunks: the file is encoded in memory
        // and gets them on the way to the disk.
        wxMemoryOutputStream encoded;
        written = copy.SaveFile(encoded, type);
        if (written) {
          std::string png(static_cast<size_t>(encoded.GetLength()), '\0');
          encoded.CopyTo(&png[0], png.size());
          png = AddPngText(png, text);
          written = stream.WriteAll(png.data(), png.size()) &&
                    stream.GetLastError() == wxSTREAM_NO_ERROR;
        }
      } else {
        written = copy.SaveFile(stream, type) && stream.GetLastError() == wxSTREAM_NO_ERROR;
      }
      if (!written) *writeErrno = file.GetLastError() != 0 ? file.GetLastError() : errno;
    } catch (...) {
      file.Detach();
      throw;
    }
    file.Detach();
    return written;
  }, error);
}
}  // namespace

bool WriteImageFile(const wxImage& image, const wxString& path, wxString* error, wxBitmapType type,
                    ExistingImageFile existing, const ImageFileText& text) {
  return WriteNative(image, NativeFromString(path), error, type, existing, text);
}

bool WriteImageFile(const wxImage& image, const std::string& path, wxString* error, wxBitmapType type,
                    ExistingImageFile existing, const ImageFileText& text) {
  return WriteNative(image, NativeFromBytes(path), error, type, existing, text);
}

