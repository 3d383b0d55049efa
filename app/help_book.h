#pragma once

#include <memory>

#include <wx/string.h>

class wxHtmlHelpController;
class wxWindow;

// The program's help book (a zip of HTML pages) in the toolkit's help
// viewer. The book is loaded once, when the frame is made; the viewer keeps
// its window settings in the default configuration, which goes with the
// book.
class HelpBook {
 public:
  // Loads the book at `path`; empty: there is none.
  explicit HelpBook(const wxString& path);
  ~HelpBook();
  HelpBook(const HelpBook&) = delete;
  HelpBook& operator=(const HelpBook&) = delete;

  // Shows the book's contents, or tells the user over `owner` that it could
  // not be loaded.
  void Show(wxWindow* owner);

 private:
  wxString path_;
  std::unique_ptr<wxHtmlHelpController> controller_;
  bool loaded_ = false;
};
