#pragma once

// What a shell command prints on its standard output, for tests and
// benchmarks that ask outside tools (xdotool, Pillow, ImageMagick).

#include <cstdio>
#include <string>

namespace testfiles {

// The command's whole standard output; empty when it cannot be started.
inline std::string CommandOutput(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace testfiles
