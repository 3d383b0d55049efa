#include "app/window_menu.h"

#include <algorithm>

#include <wx/menu.h>

#include "app/image_window.h"
#include "app/main_menu_bar.h"

void WindowMenu::Fill(const std::vector<ImageWindow*>& pictures, const ImageWindow* front) {
  while (menu_->GetMenuItemCount() > 0)
    menu_->Destroy(menu_->FindItemByPosition(menu_->GetMenuItemCount() - 1));
  listed_.clear();
  menu_->Append(ID_CLOSE_ALL_SAVED, MainMenuText(ID_CLOSE_ALL_SAVED));
  if (pictures.empty()) return;
  menu_->AppendSeparator();
  const int n = static_cast<int>(pictures.size());
  const auto found = std::find(pictures.begin(), pictures.end(), front);
  const int at = found == pictures.end() ? 0 : static_cast<int>(found - pictures.begin());
  const int first = std::clamp(at - kListed / 2, 0, std::max(0, n - kListed));
  const int last = std::min(n, first + kListed);
  for (int i = first; i < last; ++i) {
    ImageWindow* picture = pictures[static_cast<size_t>(i)];
    wxString text = ImageWindow::TabTextFor(picture->GetTitle());
    text.Replace("&", "&&");
    const int id = ID_WINDOW_FIRST + static_cast<int>(listed_.size());
    menu_->AppendCheckItem(id, text)->Check(picture == front);
    listed_.emplace_back(picture);
  }
}

ImageWindow* WindowMenu::PictureOf(int id) const {
  const int index = id - ID_WINDOW_FIRST;
  if (index < 0 || index >= static_cast<int>(listed_.size())) return nullptr;
  return listed_[static_cast<size_t>(index)].get();
}
