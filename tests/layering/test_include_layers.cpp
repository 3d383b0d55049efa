// The folders are layers, and includes point only down: every
// `#include "folder/..."` in the sources must name a folder that its own
// folder may use, and the bottom layers include no wxWidgets header at all.
// Checked over the source tree itself, so a wrong include fails here with the
// file and line, before it can grow into a cycle.
//
// The table below is the rule in one place. The build enforces it (a target
// sees only its own folder and those of the libraries it links) and each
// folder's CMakeLists.txt states it; both are checked against the table, so
// none of the three can say something else unnoticed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Which folders the sources of each folder may include (their own included).
// resources/ holds pictures compiled in; tests/ holds the tests' helpers.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"base", {"base"}},
    {"dump", {"dump"}},
    {"serial", {"serial"}},
    {"awx", {"awx"}},
    {"imagefile", {"imagefile"}},
    {"porttext", {"porttext", "serial"}},
    {"settings", {"settings", "awx", "serial", "resources"}},
    {"app", {"app", "settings", "awx", "imagefile", "porttext", "dump", "serial", "base",
             "resources"}},
    {"tools", {"tools", "dump", "serial", "imagefile", "porttext", "base"}},
    {"fuzz", {"fuzz", "dump"}},
    {"bench", {"bench", "app", "settings", "awx", "imagefile", "porttext", "dump", "serial", "base",
               "resources", "tests"}},
};

// Folders whose code must build without the toolkit.
const std::set<std::string> kWithoutToolkit = {"base", "dump", "serial", "fuzz"};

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

fs::path BinaryDir() {
  const char* dir = std::getenv("GRABIX_BINARY_DIR");
  return dir ? fs::path(dir) : fs::path();
}

std::string Joined(const std::set<std::string>& folders) {
  std::string s;
  for (const std::string& f : folders) s += (s.empty() ? "" : " ") + f;
  return s;
}

// What the build gives the targets of each layer to include: the folders
// below <build>/layers/ on their include paths, together over all targets of
// the layer, from the build's own list (see the top CMakeLists.txt). A layer
// this configuration leaves out maps to nothing; one without targets is
// absent.
std::map<std::string, std::optional<std::set<std::string>>> BuildLayers(const fs::path& build,
                                                                        std::string* error) {
  std::map<std::string, std::optional<std::set<std::string>>> layers;
  std::ifstream in(build / "layers" / "include-folders.txt");
  if (!in) {
    *error = "no layers/include-folders.txt in " + build.string();
    return layers;
  }
  const std::string prefix = (build / "layers").generic_string() + "/";
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string folder, target, dirs;
    words >> folder >> target;
    std::getline(words >> std::ws, dirs);
    if (target == "-") {
      layers[folder] = std::nullopt;
      continue;
    }
    std::optional<std::set<std::string>>& slot = layers[folder];
    if (!slot) slot.emplace();
    std::set<std::string>& seen = *slot;
    std::istringstream list(dirs);
    for (std::string dir; std::getline(list, dir, ';');) {
      if (dir.rfind(prefix, 0) == 0) seen.insert(dir.substr(prefix.size()));
    }
  }
  return layers;
}

// The folders a CMakeLists.txt names in its "May include:" sentence (up to
// the first ';' or '.'), as "name/".
std::set<std::string> StatedFolders(const fs::path& cmakeLists, bool* found) {
  std::ifstream in(cmakeLists);
  std::string text, line;
  bool inComment = false;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) != 0) {
      if (inComment) break;
      continue;
    }
    const std::string body = line.substr(1);
    const auto at = body.find("May include:");
    if (at != std::string::npos) {
      inComment = true;
      text = body.substr(at + 12);
    } else if (inComment) {
      text += " " + body;
    }
  }
  *found = inComment;
  text = text.substr(0, text.find_first_of(";."));
  std::set<std::string> folders;
  static const std::regex folder(R"(([a-z]+)/)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), folder);
       it != std::sregex_iterator(); ++it) {
    folders.insert((*it)[1]);
  }
  return folders;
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

// The build gives every layer exactly what the table allows: a forbidden
// include does not compile, and nothing the table allows is kept from it.
TEST(Layering, TheBuildGivesEachLayerItsRowOfTheTable) {
  const fs::path build = BinaryDir();
  ASSERT_FALSE(build.empty()) << "GRABIX_BINARY_DIR is not set";
  std::string error;
  const auto layers = BuildLayers(build, &error);
  ASSERT_EQ(error, "");
  for (const auto& [folder, allowed] : kAllowed) {
    SCOPED_TRACE(folder);
    const auto it = layers.find(folder);
    ASSERT_NE(it, layers.end()) << "the build has no target of this layer";
    if (!it->second) continue;  // not built in this configuration
    EXPECT_EQ(Joined(*it->second), Joined(allowed));
  }
}

// Each folder's CMakeLists.txt says in words what its row says.
TEST(Layering, EachCMakeListsSaysWhatItsRowSays) {
  const fs::path root = SourceDir();
  ASSERT_FALSE(root.empty()) << "GRABIX_SOURCE_DIR is not set";
  for (const auto& [folder, allowed] : kAllowed) {
    SCOPED_TRACE(folder + "/CMakeLists.txt");
    bool found = false;
    std::set<std::string> stated = StatedFolders(root / folder / "CMakeLists.txt", &found);
    ASSERT_TRUE(found) << "no \"May include:\" comment";
    stated.insert(folder);
    EXPECT_EQ(Joined(stated), Joined(allowed));
  }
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
      {"settings", "app/app_context.h", true, false},
      {"awx", "app/command_ids.h", true, false},
      {"awx", "resources/toolbar/quit.xpm", true, false},
      {"dump", "app/command_ids.h", true, false},
      {"tools", "app/image_window.h", true, false},
      {"tools", "imagefile/image_file_writer.h", true, true},
      {"tools", "base/name_template.h", true, true},
      {"base", "dump/dump_receiver.h", true, false},
      {"base", "wx/string.h", false, false},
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
