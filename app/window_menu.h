#pragma once

#include <vector>

#include <wx/weakref.h>

#include "app/command_ids.h"

class ImageWindow;
class wxMenu;

// The Window menu: Close All Saved, then the open pictures by the text of
// their tabs, the one in front checked; each entry sends an id of its own
// from ID_WINDOW_FIRST. It is filled when it opens: a list kept up to date
// with every picture that comes and goes would cost more with every picture
// open.
class WindowMenu {
 public:
  // At most this many pictures are listed: those around the one in front,
  // in the order the user steps through them.
  static constexpr int kListed = 30;
  static_assert(kListed <= ID_WINDOW_LAST - ID_WINDOW_FIRST + 1, "an id for every entry");

  // Fills `menu`, which must outlive this object.
  explicit WindowMenu(wxMenu* menu) : menu_(menu) {}

  wxMenu* Menu() const { return menu_; }
  // Lists `pictures`, `front` checked.
  void Fill(const std::vector<ImageWindow*>& pictures, const ImageWindow* front);
  // The picture of the entry `id` as the last Fill listed it; null when
  // `id` is no entry or its picture has gone since.
  ImageWindow* PictureOf(int id) const;

 private:
  wxMenu* menu_;
  std::vector<wxWeakRef<ImageWindow>> listed_;
};
