#pragma once

// What the tests that run the command-line tools as programs share: where the
// built programs and the sources are, and a fixture that runs command lines
// in a fresh directory of its own.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "tests/common/test_files.h"

namespace tooltest {

using namespace testfiles;

// The directory of the running test executable.
inline std::string SelfDir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  const std::string self(buf, size_t(n));
  return self.substr(0, self.rfind('/'));
}

// Where the programs were built: from CTest's environment, or, run by hand,
// above the test executables.
inline std::string BinaryDir() {
  const char* bin = std::getenv("GRABIX_BINARY_DIR");
  return bin != nullptr ? std::string(bin) : SelfDir() + "/..";
}

inline std::string SourceDir() {
  if (const char* src = std::getenv("GRABIX_SOURCE_DIR")) return src;
  // Run by hand: the build directory knows its sources.
  std::ifstream cache(BinaryDir() + "/CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(cache, line);) {
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  }
  return ".";
}

inline std::string TrvdecodePath() { return BinaryDir() + "/trvdecode"; }
inline std::string TrvsimPath() { return BinaryDir() + "/trvsim"; }

// How a command line ended: its exit status (-1 when a signal ended it) and
// what it wrote.
struct Result {
  int status = -1;
  std::string out, err;
};

// Each test gets a fresh directory, removed afterwards, and runs the tool
// under test (`program`, which must be built) in it.
class ToolTest : public ::testing::Test {
 protected:
  explicit ToolTest(std::string program) : program_(std::move(program)) {}

  void SetUp() override {
    std::string tmpl = "/tmp/" + program_ + "-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    RequireBuilt(BinaryDir() + "/" + program_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf " + Quote(dir_)).c_str());
  }

  static void RequireBuilt(const std::string& path) {
    ASSERT_EQ(access(path.c_str(), X_OK), 0)
        << "build the " << path.substr(path.rfind('/') + 1) << " target: " << path;
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs a shell command line in the test directory, without a display, in
  // English and under umask 022, and collects its output. The environment
  // holds for every command of a pipeline. LC_ALL=C alone is not enough: the
  // toolkit picks the catalog's language from LANGUAGE, LC_MESSAGES or LANG
  // even then.
  Result Shell(const std::string& command) {
    const std::string out = Path("stdout.txt"), err = Path("stderr.txt");
    const std::string line = "cd " + Quote(dir_) +
                             " && umask 022 && unset DISPLAY WAYLAND_DISPLAY LANGUAGE LC_MESSAGES LANG"
                             " && export LC_ALL=C && " +
                             command + " >" + Quote(out) + " 2>" + Quote(err);
    const int raw = std::system(line.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return r;
  }

  // Runs the tool under test with `args` (a shell command line tail).
  Result Run(const std::string& args) { return Shell(Quote(BinaryDir() + "/" + program_) + " " + args); }

  std::string dir_;

 private:
  std::string program_;
};

}  // namespace tooltest
