#pragma once

#include <cstdint>
#include <vector>

#include <wx/ffile.h>
#include <wx/string.h>

// The raw capture: every byte received from the port, appended to a file as
// it arrives, so that the pictures can be made again later from the file
// (trvdecode). Bytes are collected per tick and written by Flush.
class RawCapture {
 public:
  // Opens `path` for appending; false when it cannot be opened (GetError
  // says why). An open capture of another file is closed first; the same
  // file stays open.
  bool Open(const wxString& path);
  // The port has opened: captures into `path`, or into nothing when it is
  // empty (an open capture is closed). False when the file cannot be opened
  // (GetError says why).
  bool Follow(const wxString& path);
  // Writes what is pending and closes the file.
  void Close();
  bool IsOpen() const { return file_.IsOpened(); }
  const wxString& GetPath() const { return path_; }

  // Takes bytes to be written by the next Flush.
  void Append(const uint8_t* bytes, int count);
  // Writes the pending bytes to the file and hands them to the system.
  // False when that failed (the bytes are dropped; GetError says why). A file
  // that was removed while open (no name links to it any more) is replaced
  // first by a new file at the same path, which gets the bytes.
  bool Flush();
  // True once after a Flush found the file removed and started a new one.
  bool TakeRemovedFile();
  // The system's reason for the last failure.
  const wxString& GetError() const { return error_; }
  // True for the first failure since the capture was set up by Follow: the
  // user is told once, and reception goes on.
  bool TakeFailureToReport();

 private:
  wxFFile file_;
  wxString path_;
  std::vector<uint8_t> pending_;
  // The open file has no name left: whatever goes into it is lost.
  bool FileRemoved() const;

  wxString error_;
  bool failureReported_ = false;
  bool removedFile_ = false;
};
