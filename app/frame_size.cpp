#include "app/frame_size.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/toplevel.h>

namespace {

// A picture of the older instrument is 320 x 240; a GTK MDI page adds its
// tab row and borders around it, and the button bar sits above the pages.
constexpr int kPageMarginX = 16;
constexpr int kPageMarginY = 48;
constexpr int kToolbarAllowance = 48;
const wxSize kSmallestPicture(320, 240);
// With no size given the frame opens room for a 640 x 480 picture.
const wxSize kDefaultPicture(640, 480);

}  // namespace

void FitFrameToPictures(wxTopLevelWindow* frame, const wxSize& size, int statusWidth) {
  // Never less than the smallest picture: squeezed below that, the menu
  // bar, the status bar's fields and a picture's scroll bars get less room
  // than they need, and GTK complains on standard error about each.
  frame->SetMinClientSize(
      wxSize(kSmallestPicture.x + kPageMarginX, kSmallestPicture.y + kPageMarginY + kToolbarAllowance));
  const wxSize page = size == wxDefaultSize ? kDefaultPicture : kSmallestPicture;
  wxSize wanted(page.x + kPageMarginX, page.y + kPageMarginY + kToolbarAllowance);
  const wxSize client = frame->GetClientSize();
  wanted.x = std::max(wanted.x, client.x);
  wanted.y = std::max(wanted.y, client.y);
  if (size == wxDefaultSize) {
    wanted.x = std::max(wanted.x, statusWidth);
    const int display = wxDisplay::GetFromWindow(frame);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
    const wxSize decorations = frame->GetSize() - client;
    const int smallestY = kSmallestPicture.y + kPageMarginY + kToolbarAllowance;
    wanted.x = std::max(std::min(wanted.x, area.width - decorations.x),
                        kSmallestPicture.x + kPageMarginX);
    wanted.y = std::max(std::min(wanted.y, area.height - decorations.y), smallestY);
  }
  if (wanted != client) frame->SetClientSize(wanted);
}
