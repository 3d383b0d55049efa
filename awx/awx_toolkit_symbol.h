#pragma once

// A function of the C libraries the toolkit runs on (GTK, GDK, GLib, cairo),
// looked up in the running program: they are loaded already, but the
// program has no development headers of its own for them. Null where the
// function is not there. Only where the toolkit is such a library (GTK).

#include <dlfcn.h>

template <typename Fn>
Fn awxToolkitFunction(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}
