#include "settings/make_folder.h"

#include <filesystem>
#include <system_error>

#include <wx/intl.h>

wxString MakeFolder(const wxString& folder) {
#ifdef __WINDOWS__
  const std::filesystem::path path(folder.wc_str());
#else
  const std::filesystem::path path(folder.fn_str().data());
#endif
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // A file of that name makes no error on every system: asked once more.
  if (!error && !std::filesystem::is_directory(path, error) && !error)
    error = std::make_error_code(std::errc::not_a_directory);
  if (!error) return wxString();
  return wxString::Format(_("The folder %s cannot be made: %s."), folder,
                          wxString(error.message().c_str(), wxConvLocal));
}
