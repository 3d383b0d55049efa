#include "app/scan_option.h"

#include <cstdio>
#include <cstring>

char* optionArgument = nullptr;
int32_t nextWord = 0;
const char* clusterPos = nullptr;
char optionLetter = 0;

int ScanOption(int argc, char* const argv[], const char* options) {
  optionArgument = nullptr;
  optionLetter = 0;

  if (clusterPos == nullptr || *clusterPos == '\0') {
    if (nextWord == 0) nextWord = 1;
    if (nextWord >= argc) return -1;
    const char* word = argv[nextWord];
    if (word[0] != '-' || word[1] == '\0') return -1;
    if (std::strcmp(word, "--") == 0) {
      ++nextWord;
      return -1;
    }
    clusterPos = word + 1;
    ++nextWord;
  }

  const char letter = *clusterPos++;
  optionLetter = letter;
  // strchr would also find the terminating NUL, but letter is never NUL here:
  // the cluster was checked for its end above.
  const char* spec = std::strchr(options, letter);
  if (spec == nullptr || letter == ':') {
    std::fprintf(stderr, "%s: unknown option -%c\n", argc > 0 ? argv[0] : "", letter);
    return '?';
  }

  if (spec[1] == ':') {
    if (*clusterPos != '\0') {
      optionArgument = const_cast<char*>(clusterPos);
    } else {
      // The following word is the argument. It is consumed even when there is
      // none, so that the next call ends the scan.
      if (nextWord < argc) optionArgument = argv[nextWord];
      ++nextWord;
    }
    clusterPos = nullptr;
  }
  return static_cast<unsigned char>(letter);
}
