// Where the program's folder dialogs start on Windows, run under Wine: the
// user's Pictures folder (the known folder, in the profile), and a folder
// used before while it is there, whatever characters its name has.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/string.h>

#include "settings/user_folders.h"

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(value, n) : std::wstring();
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(UserFolders, StartInThePicturesFolderOfTheProfile) {
  wxInitializer toolkit;
  ASSERT_TRUE(toolkit.IsOk());
  const std::wstring profile = Env(L"USERPROFILE");
  ASSERT_FALSE(profile.empty());
  // The prefix keeps the known folder where Windows puts it by default.
  const std::wstring pictures = profile + L"\\Pictures";
  ASSERT_TRUE(IsFolder(pictures)) << wxString(pictures).utf8_string();
  EXPECT_EQ(PicturesFolder().ToStdWstring(), pictures);

  wchar_t cwd[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
  EXPECT_NE(PicturesFolder().ToStdWstring(), std::wstring(cwd));

  // A folder used before, with characters outside the ANSI code page.
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring used = std::wstring(temp) + L"grabix-Pr\u00fcfung-\u6e2c\u5b9a";
  CreateDirectoryW(used.c_str(), nullptr);
  ASSERT_TRUE(IsFolder(used));
  const struct {
    std::wstring folder;
    std::wstring start;
  } cases[] = {
      {used, used},
      {used + L"\\gone", pictures},
      {L"", pictures},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(wxString(c.folder).utf8_string());
    EXPECT_EQ(StartFolderFor(c.folder).ToStdWstring(), c.start);
  }
  RemoveDirectoryW(used.c_str());
}

}  // namespace
