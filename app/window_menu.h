#pragma once

#include <vector>

#include <wx/string.h>
#include <wx/weakref.h>

#include "app/command_ids.h"

class ImageWindow;
class wxMenu;

// The Window menu: Close All Saved, then the open pictures by the text of
// their tabs, the one in front checked; each entry sends an id of its own
// from ID_WINDOW_FIRST. Its owner fills it whenever a picture comes, goes,
// comes to the front or changes its title (on GTK a menu takes its size
// before its open event, too late to fill it there); a fill that would list
// the same as the last one changes nothing.
class WindowMenu {
 public:
  // At most this many pictures are listed: those around the one in front,
  // in the order the user steps through them.
  static constexpr int kListed = 30;
  static_assert(kListed <= ID_WINDOW_LAST - ID_WINDOW_FIRST + 1, "an id for every entry");

  // Fills `menu`, which must outlive this object, with Close All Saved.
  explicit WindowMenu(wxMenu* menu);

  wxMenu* Menu() const { return menu_; }
  // Lists `pictures`, `front` checked.
  void Fill(const std::vector<ImageWindow*>& pictures, const ImageWindow* front);
  // The picture of the entry `id` as the last Fill listed it; null when
  // `id` is no entry or its picture has gone since.
  ImageWindow* PictureOf(int id) const;

 private:
  struct Entry {
    wxWeakRef<ImageWindow> picture;
    wxString text;
    bool front = false;
  };
  wxMenu* menu_;
  std::vector<Entry> listed_;
};
