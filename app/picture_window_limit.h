#pragma once

#include <cstdint>

#include "settings/picture_settings.h"

class ImageWindow;
class wxMDIParentFrame;

// "Keep at most N pictures open": when a picture has arrived and the frame
// holds more picture windows than the settings allow, the oldest saved ones
// close, without a question since a file holds each. A window that is not
// saved never closes by itself, nor does the one being received or the one
// that just arrived. With no limit set nothing is looked at, so a new
// picture costs the same however many came before; with one, the windows
// looked at are the ones the limit keeps plus the unsaved ones.
class PictureWindowLimit {
 public:
  // `frame` holds the picture windows; `settings` gives the limit each time
  // a picture arrives, so a change in the settings dialog counts from the
  // next picture on. Both must outlive the object.
  PictureWindowLimit(wxMDIParentFrame* frame, const PictureSettings& settings);

  // `arrived` came in complete (and was saved already, if auto-save is on).
  // Returns how many windows were closed.
  int32_t PictureArrived(const ImageWindow* arrived);

 private:
  wxMDIParentFrame* frame_;
  const PictureSettings& settings_;
};
