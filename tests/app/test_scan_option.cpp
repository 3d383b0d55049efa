// The option scanner on its own, and side by side with the C library's getopt
// (POSIX mode) on the inputs where the two are meant to agree.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/scan_option.h"
#include "tests/common/test_files.h"

namespace {

// What one scan delivered, written as text so that a failure shows it whole:
// each call as "letter" or "letter=argument" (with "(null)" for a missing
// argument), '?' and the letter for unknown letters, then "| next=<index>".
struct ScanResult {
  std::string calls;
  int next = 0;
  std::string stderrText;
};

// Words are copied into writable storage without a terminating null entry,
// so reading past the last word shows up under the address sanitizer.
class Words {
 public:
  explicit Words(const std::vector<std::string>& words) : storage_(words) {
    for (std::string& w : storage_) pointers_.push_back(&w[0]);
  }
  int argc() const { return static_cast<int>(pointers_.size()); }
  char* const* argv() { return pointers_.data(); }
  const char* word(int i) const { return pointers_[i]; }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

// `unknown` is the letter the scanner reports for '?'.
std::string Describe(int letter, const char* argument, bool takesArgument, char unknown) {
  std::string out(1, static_cast<char>(letter));
  if (letter == '?') out += unknown;
  if (takesArgument) out += std::string("=") + (argument ? argument : "(null)");
  return out + " ";
}

bool TakesArgument(const char* options, int letter) {
  const char* p = std::strchr(options, letter);
  return letter != '?' && letter != ':' && p != nullptr && p[1] == ':';
}

// Runs ScanOption from a fresh state until it reports the end, capturing what
// it writes to standard error.
ScanResult RunScanner(const std::vector<std::string>& words, const char* options) {
  Words w(words);
  optionArgument = nullptr;
  nextWord = 0;
  clusterPos = nullptr;

  ScanResult r;
  r.stderrText = testfiles::CaptureOutput(2, [&] {
    for (int guard = 0; guard < 64; ++guard) {
      const int c = ScanOption(w.argc(), w.argv(), options);
      if (c == -1) break;
      if (TakesArgument(options, c) && optionArgument != nullptr) {
        // The argument must point into the words themselves, never at a copy.
        bool inside = false;
        for (int i = 0; i < w.argc(); ++i) {
          const char* word = w.word(i);
          inside = inside || (optionArgument >= word && optionArgument <= word + std::strlen(word));
        }
        EXPECT_TRUE(inside) << "argument does not point into the words";
      }
      if (!TakesArgument(options, c)) {
        EXPECT_EQ(optionArgument, nullptr) << "letter " << char(c);
      }
      if (c != '?') {
        EXPECT_EQ(optionLetter, static_cast<char>(c));
      }
      r.calls += Describe(c, optionArgument, TakesArgument(options, c), optionLetter);
    }
  });
  r.next = nextWord;
  return r;
}

#ifndef _WIN32
// The same scan with the C library's getopt in POSIX mode, in a child process
// so that its hidden state starts fresh for every case.
ScanResult RunGetopt(const std::vector<std::string>& words, const char* options) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv("POSIXLY_CORRECT", "1", 1);
    optind = 0;  // full re-initialisation, which also reads POSIXLY_CORRECT
    opterr = 0;
    Words w(words);
    std::vector<char*> argv(w.argv(), w.argv() + w.argc());
    argv.push_back(nullptr);  // getopt expects the conventional terminator
    std::string out;
    for (int guard = 0; guard < 64; ++guard) {
      const int c = getopt(w.argc(), argv.data(), options);
      if (c == -1) break;
      out += Describe(c, optarg, TakesArgument(options, c), static_cast<char>(optopt));
    }
    out += "|" + std::to_string(optind);
    if (write(fds[1], out.data(), out.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ScanResult r;
  const size_t bar = text.rfind('|');
  r.calls = text.substr(0, bar);
  r.next = std::atoi(text.c_str() + bar + 1);
  return r;
}
#endif

struct Case {
  std::vector<std::string> words;
  const char* options;
  const char* calls;  // as Describe writes them
  int next;           // nextWord after the end
  bool likeGetopt;    // getopt gives the same letters, arguments and index
};

const char kStartup[] = "cdD:hl:p:";

const Case kCases[] = {
    // plain options, separate and attached arguments, end at a non-option word
    {{"prog", "-c", "-l", "2", "file"}, kStartup, "c l=2 ", 4, true},
    {{"prog", "-cdl2"}, kStartup, "c d l=2 ", 2, true},
    {{"prog", "-l2", "-D", "1", "-p", "/dev/ttyUSB0"}, kStartup, "l=2 D=1 p=/dev/ttyUSB0 ", 6, true},
    {{"prog", "-cl", "2", "-d"}, kStartup, "c l=2 d ", 4, true},
    // the argument word is taken whatever it looks like
    {{"prog", "-l", "-c"}, kStartup, "l=-c ", 3, true},
    {{"prog", "-l", "--"}, kStartup, "l=-- ", 3, true},
    // no options at all, lone "-", "--"
    {{"prog"}, kStartup, "", 1, true},
    {{"prog", "file", "-c"}, kStartup, "", 1, true},
    {{"prog", "-"}, kStartup, "", 1, true},
    {{"prog", "--", "-c"}, kStartup, "", 2, true},
    {{"prog", "-c", "--", "-d"}, kStartup, "c ", 3, true},
    {{"prog", "-c", "-", "-d"}, kStartup, "c ", 2, true},
    // unknown letters: reported, and the rest of the cluster goes on
    {{"prog", "-x"}, kStartup, "?x ", 2, true},
    {{"prog", "-cxd", "-l", "1"}, kStartup, "c ?x d l=1 ", 4, true},
    {{"prog", "-:"}, kStartup, "?: ", 2, true},
    // an option that wants an argument as the last word: returned without one
    // (getopt reports an error here instead)
    {{"prog", "-l"}, kStartup, "l=(null) ", 3, false},
    {{"prog", "-c", "-D"}, kStartup, "c D=(null) ", 4, false},
};

TEST(ScanOption, CasesAndAgreementWithGetopt) {
  for (const Case& c : kCases) {
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    SCOPED_TRACE("words: " + words);
    const ScanResult mine = RunScanner(c.words, c.options);
    EXPECT_EQ(mine.calls, c.calls);
    EXPECT_EQ(mine.next, c.next);
#ifndef _WIN32
    // Windows has no getopt to compare with; the expected values still hold.
    if (c.likeGetopt) {
      const ScanResult libc = RunGetopt(c.words, c.options);
      EXPECT_EQ(mine.calls, libc.calls) << "differs from getopt";
      EXPECT_EQ(mine.next, libc.next) << "index differs from getopt's optind";
    }
#endif
  }
}

TEST(ScanOption, UnknownLetterMessageNamesProgramAndLetter) {
  EXPECT_EQ(RunScanner({"./grabix", "-x"}, kStartup).stderrText,
            "./grabix: unknown option -x\n");
  EXPECT_EQ(RunScanner({"prog", "-cxyd"}, kStartup).stderrText,
            "prog: unknown option -x\nprog: unknown option -y\n");
  EXPECT_EQ(RunScanner({"prog", "-c", "-l", "2"}, kStartup).stderrText, "");
}

TEST(ScanOption, StateIsNotResetBetweenCalls) {
  // A scan that has ended keeps reporting the end.
  Words w({"prog", "-c", "file"});
  optionArgument = nullptr;
  nextWord = 0;
  clusterPos = nullptr;
  EXPECT_EQ(ScanOption(w.argc(), w.argv(), kStartup), 'c');
  EXPECT_EQ(ScanOption(w.argc(), w.argv(), kStartup), -1);
  EXPECT_EQ(ScanOption(w.argc(), w.argv(), kStartup), -1);
  EXPECT_EQ(nextWord, 2);
  EXPECT_EQ(optionArgument, nullptr);
}

}  // namespace
