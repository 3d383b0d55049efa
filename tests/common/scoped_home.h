#pragma once

// A home folder and a configuration folder of the test's own for the span
// of one case: HOME and XDG_CONFIG_HOME point into a fresh folder while the
// object lives, and are set back as they were when it goes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/common/test_files.h"

namespace testfiles {

class ScopedHome {
 public:
  // With `configInHome` XDG_CONFIG_HOME is unset and the configuration lives
  // in home/.config, as when a desktop sets nothing.
  explicit ScopedHome(bool configInHome = false)
      : root_("grabix-home"), oldHome_(Get("HOME")), oldConfig_(Get("XDG_CONFIG_HOME")) {
    home_ = root_.path() + "/home";
    config_ = configInHome ? home_ + "/.config" : root_.path() + "/config";
    EXPECT_EQ(mkdir(home_.c_str(), 0700), 0) << home_;
    setenv("HOME", home_.c_str(), 1);
    if (configInHome)
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  ~ScopedHome() {
    Set("HOME", oldHome_);
    Set("XDG_CONFIG_HOME", oldConfig_);
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  const std::string& home() const { return home_; }
  // The fresh folder that holds home; for folders outside the home.
  const std::string& root() const { return root_.path(); }

  // Writes `text` as the user's user-dirs.dirs.
  void WriteUserDirs(const std::string& text) const {
    mkdir(config_.c_str(), 0700);
    WriteFile(config_ + "/user-dirs.dirs", text);
  }

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }

  ScopedTempDir root_;
  std::optional<std::string> oldHome_, oldConfig_;
  std::string home_, config_;
};

}  // namespace testfiles
