#include "app/capture_file.h"

#include <vector>

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "app/receive_session.h"
#include "dump/capture_scan.h"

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
  CaptureScan scan(
      [&session](const uint8_t* bytes, int32_t count, const DumpEventHandler& handler) {
        session.FeedBlock(bytes, count, handler);
        return true;
      },
      [&session] { return session.IsInsideDump(); });
  // The session acts on every event itself; the scan counts them.
  const CaptureEventHandler goOn = [](DumpReceiver::FeedResult, int64_t) { return true; };
  std::vector<uint8_t> block(64 * 1024);
  for (;;) {
    const ssize_t n = file.Read(block.data(), block.size());
    if (n == wxInvalidOffset) {
      result.readable = false;
      result.error = wxSysErrorMsgStr(wxSysErrorCode());
      break;
    }
    if (n == 0) {
      FinishCaptureScan(scan, goOn);
      break;
    }
    ScanCaptureBlock(scan, block.data(), static_cast<size_t>(n), goOn);
  }
  result.cutOff = scan.insideDump;
  // A dump the file cut off keeps what arrived, as when the line goes quiet.
  if (ImageWindow* cut = session.Abandon()) session.MarkIncomplete(*cut);
  result.incomplete = session.GetWindowsIncomplete();
  result.pictures = session.GetWindowsOpened() - result.incomplete;
  result.brokenFrames = scan.brokenFrames;
  return result;
}
