#pragma once

// A program the test starts as a child process, its standard output and
// error going to files, and what tests ask of such a run: wait for its end,
// end it as a desktop session would, read what it wrote, list its windows.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/command_output.h"
#include "tests/common/test_files.h"

namespace testprogram {

class ChildProgram {
 public:
  // Runs `path` with the words `argv` (argv[0] first: what the program sees
  // as its own path) in `cwd` (unchanged when empty). `env` entries are
  // "NAME=value", or "-NAME" to remove a variable. Output goes to `out`
  // and `err`.
  ChildProgram(const std::string& path, const std::vector<std::string>& argv,
               const std::vector<std::string>& env, const std::string& cwd, std::string out,
               std::string err)
      : out_(std::move(out)), err_(std::move(err)) {
    pid_ = fork();
    if (pid_ != 0) return;
    for (const std::string& e : env) {
      if (e[0] == '-')
        unsetenv(e.c_str() + 1);
      else
        putenv(strdup(e.c_str()));
    }
    const int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> words;
    for (const std::string& a : argv) words.push_back(const_cast<char*>(a.c_str()));
    words.push_back(nullptr);
    execv(path.c_str(), words.data());
    _exit(127);
  }
  ~ChildProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Waits up to `ms` for the program to end; its wait status, or -1.
  int Wait(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  // Ends it as a desktop session would (SIGTERM) and waits up to `ms`; its
  // wait status, or -1.
  int Terminate(int ms) {
    kill(pid_, SIGTERM);
    return Wait(ms);
  }

  pid_t pid() const { return pid_; }
  std::string Out() const { return testfiles::ReadFile(out_); }
  std::string Err() const { return testfiles::ReadFile(err_); }
  // The names of its visible windows, one a line.
  std::string WindowNames() const {
    return testfiles::CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                                    " --name . getwindowname %@ 2>/dev/null");
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string out_, err_;
};

}  // namespace testprogram
