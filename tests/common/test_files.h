#pragma once

// Small file and shell helpers for tests that look at files from outside:
// whole files as strings, directory listings, command lines for the shell.

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testfiles {

#ifndef _WIN32
// A fresh directory below /tmp, removed with everything in it when the
// object goes.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
    EXPECT_FALSE(path_.empty()) << "cannot create a directory below /tmp";
  }
  ~ScopedTempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
#endif

// Runs `body` with the file descriptor `fd` (1 for standard output, 2 for
// standard error) sent into a temporary file; returns what `body` wrote there.
inline std::string CaptureOutput(int fd, const std::function<void()>& body) {
  FILE* stream = fd == 1 ? stdout : stderr;
  std::fflush(stream);
  FILE* capture = std::tmpfile();
  if (capture == nullptr) {
    ADD_FAILURE() << "no temporary file for the captured output";
    body();
    return {};
  }
  const int saved = dup(fd);
  dup2(fileno(capture), fd);
#ifdef _WIN32
  // What the program writes, without the CR a text-mode stream adds.
  const int mode = _setmode(fd, _O_BINARY);
#endif
  body();
  std::fflush(stream);
#ifdef _WIN32
  _setmode(fd, mode);
#endif
  dup2(saved, fd);
  close(saved);
  std::rewind(capture);
  std::string text;
  char buf[1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, capture)) > 0) text.append(buf, n);
  std::fclose(capture);
  return text;
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
  ASSERT_TRUE(out.good()) << path;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The names in `dir` without "." and "..", sorted.
inline std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// `s` as one word for the shell, whatever bytes it holds.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Debian's interpreter, where python3-pil lives, even if another python3
// comes first on the path.
inline std::string Python() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

}  // namespace testfiles
