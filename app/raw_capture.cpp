#include "app/raw_capture.h"

#include <cerrno>
#include <cstdio>

#include <wx/log.h>

bool RawCapture::Open(const wxString& path) {
  if (IsOpen() && path == path_) return true;
  Close();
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

bool RawCapture::Flush() {
  if (!IsOpen()) return true;
  wxLogNull quiet;
  errno = 0;
  const size_t count = pending_.size();
  const bool written = count == 0 || file_.Write(pending_.data(), count) == count;
  pending_.clear();
  // The C library may still hold the bytes: a full disk shows only here.
  const bool flushed = std::fflush(file_.fp()) == 0;
  if (written && flushed) return true;
  error_ = wxSysErrorMsgStr(static_cast<unsigned long>(errno ? errno : EIO));
  clearerr(file_.fp());
  return false;
}
