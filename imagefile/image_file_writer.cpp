#include "imagefile/image_file_writer.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace {

constexpr int kJpegQuality = 95;

wxString SystemError(int code) { return wxSysErrorMsgStr(static_cast<unsigned long>(code)); }

// What follows the last dot of the file name; a leading dot only marks a
// hidden file.
wxString ExtensionOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) return wxString();
  return wxString::FromUTF8(path.c_str() + dot + 1).Lower();
}

}  // namespace

bool WriteImageFile(const wxImage& image, const wxString& path, wxString* error, wxBitmapType type,
                    ExistingImageFile existing) {
  return WriteImageFile(image, std::string(path.fn_str()), error, type, existing);
}

bool WriteImageFile(const wxImage& image, const std::string& path, wxString* error, wxBitmapType type,
                    ExistingImageFile existing) {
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

  std::string target = path;
  const bool update = existing == ExistingImageFile::kUpdate;
  struct stat st;
  const bool exists = (update ? stat(target.c_str(), &st) : lstat(target.c_str(), &st)) == 0;
  if (exists && S_ISDIR(st.st_mode)) return fail(SystemError(EISDIR));
  if (exists && update) {
    // Replace the file a symbolic link names rather than the link itself.
    if (char* resolved = realpath(target.c_str(), nullptr)) {
      target = resolved;
      free(resolved);
    }
  }

  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = directory + "." + name + ".XXXXXX";

  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(SystemError(errno));

  // mkostemp creates the file for its owner only. A new file gets the usual
  // permissions, an updated one keeps its own.
  mode_t mode;
  if (exists && update) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  int writeErrno = fchmod(fd, mode) == 0 ? 0 : errno;

  bool written = writeErrno == 0;
  if (written) {
    wxLogNull quiet;  // the reason is reported to the user, once, by the caller
    wxImage copy(image);
    if (type == wxBITMAP_TYPE_JPEG) copy.SetOption(wxIMAGE_OPTION_QUALITY, kJpegQuality);
    wxFile file(fd);
    {
      wxFileOutputStream stream(file);  // borrows the descriptor
      errno = 0;
      written = copy.SaveFile(stream, type) && stream.GetLastError() == wxSTREAM_NO_ERROR;
    }
    if (!written) writeErrno = file.GetLastError() != 0 ? file.GetLastError() : errno;
    file.Detach();
  }
  if (written && fsync(fd) != 0) {
    written = false;
    writeErrno = errno;
  }
  if (close(fd) != 0 && written) {
    written = false;
    writeErrno = errno;
  }
  if (!written) {
    unlink(temporary.c_str());
    return fail(writeErrno != 0 ? SystemError(writeErrno) : _("The picture could not be encoded."));
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int renameErrno = errno;
    unlink(temporary.c_str());
    return fail(SystemError(renameErrno));
  }
  return true;
}
