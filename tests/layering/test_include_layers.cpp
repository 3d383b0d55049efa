// The folders are layers, and includes point only down: every
// `#include "folder/..."` in the sources must name a folder that its own
// folder may use, and the bottom layers include no wxWidgets header at all.
// Checked over the source tree itself, so a wrong include fails here with the
// file and line, before it can grow into a cycle.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Which folders the sources of each folder may include (their own included).
// resources/ holds pictures compiled in; tests/ holds the tests' helpers.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"dump", {"dump"}},
    {"serial", {"serial"}},
    {"awx", {"awx"}},
    {"imagefile", {"imagefile"}},
    {"settings", {"settings", "awx", "imagefile", "dump", "serial", "resources"}},
    {"app", {"app", "settings", "awx", "imagefile", "dump", "serial", "resources"}},
    {"tools", {"tools", "dump", "serial", "imagefile"}},
    {"fuzz", {"dump"}},
    {"bench", {"bench", "app", "settings", "awx", "imagefile", "dump", "serial", "resources", "tests"}},
};

// Folders whose code must build without the toolkit.
const std::set<std::string> kWithoutToolkit = {"dump", "serial", "fuzz"};

struct Include {
  std::string file;  // relative to the source tree
  int line;
  std::string target;  // what the directive names
  bool quoted;         // "..." rather than <...>
};

std::vector<Include> IncludesOf(const fs::path& root, const fs::path& file) {
  static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (std::regex_search(text, m, directive))
      out.push_back({fs::relative(file, root).generic_string(), line, m[2], m[1] == "\""});
  }
  return out;
}

std::vector<fs::path> SourcesBelow(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(entry.path());
  }
  return files;
}

// The problems with one include of a file in `folder`; empty when it is fine.
std::string Check(const std::string& folder, const Include& inc) {
  if (!inc.quoted) {
    if (kWithoutToolkit.count(folder) && inc.target.rfind("wx/", 0) == 0)
      return "the toolkit in a layer that must not use it";
    return "";
  }
  const auto slash = inc.target.find('/');
  if (slash == std::string::npos) return "include by the path from the top";
  const std::string to = inc.target.substr(0, slash);
  if (!kAllowed.at(folder).count(to)) return folder + "/ may not include " + to + "/";
  return "";
}

fs::path SourceDir() {
  const char* dir = std::getenv("GRABIX_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path();
}

TEST(Layering, EveryIncludePointsDown) {
  const fs::path root = SourceDir();
  ASSERT_FALSE(root.empty()) << "GRABIX_SOURCE_DIR is not set";
  int checked = 0;
  for (const auto& [folder, allowed] : kAllowed) {
    ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
    for (const fs::path& file : SourcesBelow(root / folder)) {
      for (const Include& inc : IncludesOf(root, file)) {
        ++checked;
        const std::string problem = Check(folder, inc);
        EXPECT_EQ(problem, "") << inc.file << ":" << inc.line << ": #include " << inc.target;
      }
    }
  }
  EXPECT_GT(checked, 100) << "the scan found hardly any includes: wrong source directory?";
}

// A new folder of sources must get its row in the table above.
TEST(Layering, EverySourceFolderIsInTheTable) {
  const fs::path root = SourceDir();
  ASSERT_FALSE(root.empty()) << "GRABIX_SOURCE_DIR is not set";
  const std::set<std::string> notLayers = {"tests", "resources", "build", "cmake", "doc",
                                           "scripts"};
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name[0] == '.' || notLayers.count(name) ||
        name.rfind("build", 0) == 0)
      continue;
    if (SourcesBelow(entry.path()).empty()) continue;
    EXPECT_TRUE(kAllowed.count(name)) << name << "/ holds sources but is no layer of the table";
  }
}

// The checker itself, on made-up includes: it must catch what it is for.
TEST(Layering, CheckerCatchesWrongDirections) {
  const struct {
    const char* folder;
    const char* target;
    bool quoted;
    bool ok;
  } cases[] = {
      {"app", "settings/settings_dialog.h", true, true},
      {"settings", "app/app_state.h", true, false},
      {"awx", "app/command_ids.h", true, false},
      {"awx", "resources/toolbar/quit.xpm", true, false},
      {"dump", "app/command_ids.h", true, false},
      {"tools", "app/image_window.h", true, false},
      {"tools", "imagefile/image_file_writer.h", true, true},
      {"dump", "wx/image.h", false, false},
      {"serial", "wx/string.h", false, false},
      {"awx", "wx/bitmap.h", false, true},
      {"dump", "cstdint", false, true},
      {"app", "main_frame.h", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " -> " + c.target);
    EXPECT_EQ(Check(c.folder, {"x", 1, c.target, c.quoted}).empty(), c.ok);
  }
}

}  // namespace
