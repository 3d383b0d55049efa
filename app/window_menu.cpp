/*
 * Keeps a menu in step with the open pictures and turns an entry's id back into its picture. Fill
 * builds a new list, compares it with listed_ and remakes the items only on a difference. An
 * item's id is ID_WINDOW_FIRST plus its index in listed_, so list and items must change together.
 */
#include "app/window_menu.h"

#include <algorithm>

#include <wx/menu.h>

#include "app/image_window.h"
#include "app/main_menu_bar.h"

WindowMenu::WindowMenu(wxMenu* menu) : menu_(menu) {
  menu_->Append(ID_CLOSE_ALL_SAVED, MainMenuText(ID_CLOSE_ALL_SAVED));
}

void WindowMenu::Fill(const std::vector<ImageWindow*>& pictures, const ImageWindow* front) {
  const int n = static_cast<int>(pictures.size());
  const auto found = std::find(pictures.begin(), pictures.end(), front);
  const int at = found == pictures.end() ? 0 : static_cast<int>(found - pictures.begin());
  // Centres the listed range on the front picture, held within the list: with 50 pictures and the
  // front at 40, 40 - 15 = 25 is clamped to 20, so 20 to 49 are listed.
  const int first = std::clamp(at - kListed / 2, 0, std::max(0, n - kListed));
  const int last = std::min(n, first + kListed);
  std::vector<Entry> entries;
  for (int i = first; i < last; ++i) {
    ImageWindow* picture = pictures[static_cast<size_t>(i)];
    wxString text = ImageWindow::TabTextFor(picture->GetTitle());
    // A single & would mark a shortcut letter in the menu label.
    text.Replace("&", "&&");
    entries.push_back(Entry{picture, text, picture == front});
  }
  const bool same = entries.size() == listed_.size() &&
                    std::equal(entries.begin(), entries.end(), listed_.begin(),
                               [](const Entry& a, const Entry& b) {
                                 // The weak reference of a destroyed picture reads null, so its
                                 // old entry cannot match a new picture at the same address.
                                 return a.picture.get() == b.picture.get() && a.text == b.text &&
                                        a.front == b.front;
                               });
  if (same) return;
  // Close All Saved stays; the separator and the entries are made again.
  while (menu_->GetMenuItemCount() > 1)
    menu_->Destroy(menu_->FindItemByPosition(menu_->GetMenuItemCount() - 1));
  listed_ = std::move(entries);
  if (listed_.empty()) return;
  menu_->AppendSeparator();
  for (size_t i = 0; i < listed_.size(); ++i) {
    menu_->AppendCheckItem(ID_WINDOW_FIRST + static_cast<int>(i), listed_[i].text)
        ->Check(listed_[i].front);
  }
}

ImageWindow* WindowMenu::PictureOf(int id) const {
  const int index = id - ID_WINDOW_FIRST;
  if (index < 0 || index >= static_cast<int>(listed_.size())) return nullptr;
  return listed_[static_cast<size_t>(index)].picture.get();
}
