#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace testlocale {

// Sets the locale environment for the duration of a test, as a user's
// session would, and puts the previous values back.
class LocaleEnvironment {
 public:
  explicit LocaleEnvironment(const char* name) {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
      const char* old = std::getenv(var);
      saved_.push_back({var, old ? old : "", old != nullptr});
      unsetenv(var);
    }
    setenv("LC_ALL", name, 1);
    setenv("LANG", name, 1);
  }
  ~LocaleEnvironment() {
    for (const Saved& s : saved_) {
      if (s.present)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool present;
  };
  std::vector<Saved> saved_;
};

}  // namespace testlocale
