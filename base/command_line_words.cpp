#include "base/command_line_words.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#ifdef _WIN32
namespace {

std::vector<std::string> WideWords() {
  std::vector<std::string> words;
  int n = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return words;
  for (int i = 0; i < n; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) {
      words.push_back("\xff");
      continue;
    }
    std::string word(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, &word[0], size, nullptr,
                        nullptr);
    word.resize(static_cast<size_t>(size) - 1);
    words.push_back(std::move(word));
  }
  LocalFree(wide);
  return words;
}

}  // namespace
#endif

std::vector<std::string> CommandLineWords(int argc, char** argv) {
#ifdef _WIN32
  std::vector<std::string> wide = WideWords();
  if (static_cast<int>(wide.size()) == argc) return wide;
#endif
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i] ? argv[i] : "");
  return words;
}
