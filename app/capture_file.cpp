/*
 * Replays a capture file into a receive session, block by block through a line-end filter. At the
 * end of the file the filter hands over its rest before the session is closed off and its counts
 * are copied. A file that cannot be opened returns before the session is touched.
 */
#include "app/capture_file.h"

#include <vector>

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "app/receive_session.h"
#include "dump/crlf_filter.h"

CaptureFileResult FeedCaptureFile(const wxString& path, ReceiveSession& session) {
  CaptureFileResult result;
  wxFile file;
  {
    wxLogNull quiet;  // the reason is reported with the file's name
    if (!file.Open(path, wxFile::read)) {
      result.readable = false;
      result.error = wxSysErrorMsgStr(wxSysErrorCode());
      return result;
    }
  }
  CrLfFilter filter;
  std::vector<uint8_t> block(64 * 1024);
  int64_t base = 0;
  for (;;) {
    const ssize_t n = file.Read(block.data(), block.size());
    if (n == wxInvalidOffset) {
      // No early return here: blocks fed before the failure still count, so an unreadable result
      // can carry pictures.
      result.readable = false;
      result.error = wxSysErrorMsgStr(wxSysErrorCode());
      break;
    }
    if (n == 0) {
      const std::vector<uint8_t>& rest = filter.Finish(base);
      session.FeedBlock(rest.data(), static_cast<int32_t>(rest.size()));
      break;
    }
    const std::vector<uint8_t>& bytes = filter.Filter(block.data(), static_cast<size_t>(n), base);
    session.FeedBlock(bytes.data(), static_cast<int32_t>(bytes.size()));
    base += n;
  }
  // Asked before Abandon ends the dump in progress.
  result.cutOff = session.IsInsideDump();
  // A dump the file cut off keeps what arrived, as when the line goes quiet.
  session.Abandon();
  result.pictures = session.GetWindowsOpened();
  result.brokenFrames = session.GetBrokenFrames();
  return result;
}
