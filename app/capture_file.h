#pragma once

#include <cstdint>

#include <wx/string.h>

class ReceiveSession;

// What reading one capture file gave.
struct CaptureFileResult {
  bool readable = true;      // false: `error` says why the file could not be read
  wxString error;
  int32_t pictures = 0;      // picture windows of complete dumps
  int32_t incomplete = 0;    // picture windows of dumps broken or cut off, as far as they came
  int32_t brokenFrames = 0;  // frames the stream broke (the scan went on behind each)
  bool cutOff = false;       // the file ends inside a dump
};

// Feeds the captured stream in `path` (a terminal log, a raw capture, a
// simulator's output) through `session` as if it arrived on the line: every
// dump opens a picture window; a broken frame keeps its window as far as it
// came, marked incomplete, and the scan goes on behind it. A CR directly
// before an LF counts as part of the line end, as terminal logs write it. A
// dump cut off at the end of the file keeps what arrived of it, marked
// incomplete too. `session` should be fresh: one stream, one receiver.
CaptureFileResult FeedCaptureFile(const wxString& path, ReceiveSession& session);
