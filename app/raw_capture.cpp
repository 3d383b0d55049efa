/*
 * Buffers captured bytes in memory and appends them to a file in batches. Append only queues;
 * Flush does the writing and first checks whether the file was removed. Close flushes before it
 * closes, so switching files through Open or Follow sends queued bytes to the old file.
 */
#include "app/raw_capture.h"

#include <cerrno>
#include <cstdio>

#include <wx/log.h>

#ifdef __WINDOWS__
#include <io.h>
#include <wx/msw/wrapwin.h>
#else
#include <sys/stat.h>
#endif

bool RawCapture::Open(const wxString& path) {
  if (IsOpen() && path == path_) return true;
  Close();
  // Closing the previous file may have left its own flush error here.
  error_.clear();
  errno = 0;
  wxLogNull quiet;  // the caller tells the user, in its own words
  if (!file_.Open(path, "ab")) {
    error_ = wxSysErrorMsgStr(static_cast<unsigned long>(errno));
    return false;
  }
  path_ = path;
  return true;
}

bool RawCapture::Follow(const wxString& path) {
  if (path.empty()) {
    Close();
    return true;
  }
  if (IsOpen() && path == path_) return true;
  // Reached only when a file must be opened; following the file already open keeps the flag, so
  // its failure is not reported twice.
  failureReported_ = false;
  return Open(path);
}

bool RawCapture::TakeFailureToReport() {
  const bool first = !failureReported_;
  failureReported_ = true;
  return first;
}

void RawCapture::Close() {
  if (!IsOpen()) return;
  Flush();
  wxLogNull quiet;
  file_.Close();
}

void RawCapture::Append(const uint8_t* bytes, int count) {
  if (!IsOpen() || count <= 0) return;
  pending_.insert(pending_.end(), bytes, bytes + count);
}

// A renamed file still has a link and does not count as removed, nor does one whose query fails.
bool RawCapture::FileRemoved() const {
  const int fd = fileno(file_.fp());
#ifdef __WINDOWS__
  BY_HANDLE_FILE_INFORMATION info;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) &&
         info.nNumberOfLinks == 0;
#else
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_nlink == 0;
#endif
}

bool RawCapture::TakeRemovedFile() {
  const bool removed = removedFile_;
  removedFile_ = false;
  return removed;
}

bool RawCapture::Flush() {
  if (!IsOpen()) return true;
  wxLogNull quiet;
  errno = 0;
  if (FileRemoved()) {
    // The pending bytes, and all after them, go where the user looks.
    removedFile_ = true;
    file_.Close();
    if (!file_.Open(path_, "ab")) {
      // errno was zeroed above, so zero means no reason was given and EIO stands in.
      error_ = wxSysErrorMsgStr(static_cast<unsigned long>(errno ? errno : EIO));
      pending_.clear();
      return false;
    }
  }
  const size_t count = pending_.size();
  const bool written = count == 0 || file_.Write(pending_.data(), count) == count;
  // Dropped even after a failed write, so the buffer cannot grow while the disk stays full.
  pending_.clear();
  // The C library may still hold the bytes: a full disk shows only here.
  const bool flushed = std::fflush(file_.fp()) == 0;
  if (written && flushed) return true;
  error_ = wxSysErrorMsgStr(static_cast<unsigned long>(errno ? errno : EIO));
  clearerr(file_.fp());
  return false;
}
