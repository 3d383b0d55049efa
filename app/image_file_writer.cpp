/*
 * Saves a picture so that the target is replaced in one step or not at all. The checks come first,
 * then the picture is encoded into a hidden temporary file, flushed to disk and renamed. Each
 * failure after the temporary file exists removes it again, and each failure passes through one
 * lambda that fills in the reason if the caller wants it.
 */
#include "app/image_file_writer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace {

constexpr int kJpegQuality = 95;

wxString SystemError(int code) { return wxSysErrorMsgStr(static_cast<unsigned long>(code)); }

}  // namespace

bool WriteImageFile(const wxImage& image, const wxString& path, wxString* error) {
  auto fail = [&](const wxString& why) {
    if (error) *error = why;
    return false;
  };

  if (!image.IsOk()) return fail(_("There is no picture to save."));

  const wxString extension = wxFileName(path).GetExt().Lower();
  wxImageHandler* handler =
      extension.empty() ? nullptr : wxImage::FindHandler(extension, wxBITMAP_TYPE_ANY);
  if (!handler) {
    return fail(wxString::Format(_("No picture format is known for the file name extension \"%s\"."),
                                 extension));
  }

  // Replace the file a symbolic link names rather than the link itself.
  std::string target(path.fn_str());
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return fail(SystemError(EISDIR));
    // With a null buffer realpath allocates the result, which must be freed here. If it fails, the
    // path is used as given.
    if (char* resolved = realpath(target.c_str(), nullptr)) {
      target = resolved;
      free(resolved);
    }
  }

  std::string directory = target;
  const size_t slash = directory.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // The trailing slash is kept: "/tmp/a.png" gives "/tmp/" and a temporary "/tmp/.a.png.XXXXXX",
  // while a bare "a.png" gives "./.a.png.XXXXXX". Staying in one directory matters because rename
  // cannot cross file systems.
  directory = slash == std::string::npos ? std::string(".") : directory.substr(0, slash + 1);
  if (directory.empty()) directory = "/";
  std::string temporary = directory + (directory.back() == '/' ? "" : "/") + "." + name + ".XXXXXX";

  const int fd = mkstemp(temporary.data());
  if (fd < 0) return fail(SystemError(errno));

  // A new file gets the usual permissions, a replaced one keeps its own.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);

  bool written;
  int writeErrno = 0;
  {
    wxLogNull quiet;  // the reason is reported to the user below, once
    wxImage copy(image);
    if (handler->GetType() == wxBITMAP_TYPE_JPEG) copy.SetOption(wxIMAGE_OPTION_QUALITY, kJpegQuality);
    wxFile file(fd);  // owns fd from here on
    wxFileOutputStream stream(file);
    // Cleared so that an encoder failure without a system error leaves 0 and gets the general
    // message.
    errno = 0;
    written = copy.SaveFile(stream, handler->GetType()) && stream.GetLastError() == wxSTREAM_NO_ERROR;
    if (!written) writeErrno = errno;
    // Flushed before the rename, so the target's name does not come to stand for data not yet on
    // disk; it needs the descriptor still open.
    if (written && fsync(fd) != 0) {
      written = false;
      writeErrno = errno;
    }
    file.Close();
  }
  if (!written) {
    unlink(temporary.c_str());
    return fail(writeErrno != 0 ? SystemError(writeErrno) : _("The picture could not be encoded."));
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    // Saved first, since unlink may overwrite errno.
    const int renameErrno = errno;
    unlink(temporary.c_str());
    return fail(SystemError(renameErrno));
  }
  return true;
}
