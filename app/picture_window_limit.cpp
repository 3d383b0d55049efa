#include "app/picture_window_limit.h"

#include <vector>

#include <wx/app.h>

#include "app/image_window.h"

PictureWindowLimit::PictureWindowLimit(wxMDIParentFrame* frame, const PictureSettings& settings)
    : frame_(frame), settings_(settings) {}

int32_t PictureWindowLimit::PictureArrived(const ImageWindow* arrived) {
  const int32_t limit = settings_.KeepAtMost();
  if (limit <= 0 || frame_ == nullptr) return 0;
  // In the order they arrived. Where child frames are top-level windows
  // (Windows), one closed before waits for idle time to be deleted: it is no
  // longer open.
  std::vector<ImageWindow*> open;
  for (ImageWindow* image : PictureWindowsOf(*frame_)) {
    if (!image->IsBeingDeleted() && !wxPendingDelete.Member(image)) open.push_back(image);
  }
  int32_t excess = static_cast<int32_t>(open.size()) - limit;
  int32_t closed = 0;
  for (size_t i = 0; excess > 0 && i < open.size(); ++i) {
    ImageWindow* image = open[i];
    if (image == arrived || !image->IsSaved() || image->IsReceiving()) continue;
    image->Close(true);  // saved: no question
    --excess;
    ++closed;
  }
  return closed;
}
