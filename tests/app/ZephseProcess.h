#pragma once
// Runs the zephse program built beside the tests as a child process with a chosen environment.
// The child ends itself with SIGALRM after a minute (unless told otherwise), so that a hung
// program cannot hang a test.

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

class TZephseProcess {
 public:
  TZephseProcess() = default;
  TZephseProcess(const TZephseProcess&) = delete;
  TZephseProcess& operator=(const TZephseProcess&) = delete;
  ~TZephseProcess() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
    if (FErr >= 0) close(FErr);
  }

  // Starts the program with Args. Set holds "NAME=value" entries; names in Unset (and those Set
  // replaces) are removed from this process's environment for the child.
  bool Start(const std::vector<std::string>& Args, const std::vector<std::string>& Set = {},
             const std::vector<std::string>& Unset = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool drop = false;
      for (const std::string& u : Unset) drop = drop || u == name;
      for (const std::string& s : Set) drop = drop || s.substr(0, s.find('=')) == name;
      if (!drop) env.push_back(entry);
    }
    env.insert(env.end(), Set.begin(), Set.end());
    std::vector<std::string> args{Program};
    args.insert(args.end(), Args.begin(), Args.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return false;
    FPid = fork();
    if (FPid < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (FPid == 0) {
      dup2(fds[1], STDERR_FILENO);
      if (StdoutToo) dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      alarm(AlarmSeconds);  // survives exec
      if (!WorkDir.empty() && chdir(WorkDir.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(fds[1]);
    FErr = fds[0];
    return true;
  }

  // Waits for the program to end and returns its exit status (128 + signal when killed); its
  // standard error is in Stderr then. A program still running after TimeoutMs is killed.
  int Wait(int TimeoutMs = 30000) {
    if (FPid > 0) {
      const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, FPid, 0));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
      // Standard error is read meanwhile: a program blocked on a full pipe would never end.
      for (bool ended = pidfd < 0; !ended;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
          kill(FPid, SIGKILL);
          break;
        }
        pollfd fds[2] = {{pidfd, POLLIN, 0}, {FErr, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
        ended = (fds[0].revents & POLLIN) != 0;
        if (fds[1].revents & (POLLIN | POLLHUP)) ReadStderr(false);
      }
      if (pidfd >= 0) close(pidfd);
      while (waitpid(FPid, &FStatus, 0) < 0 && errno == EINTR) {
      }
      FPid = -1;
    }
    ReadStderr(true);
    return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : 128 + WTERMSIG(FStatus);
  }

  // True while the program runs; once it ended, Wait returns at once.
  bool Running() {
    if (FPid <= 0) return false;
    ReadStderr(false);
    if (waitpid(FPid, &FStatus, WNOHANG) != FPid) return true;
    FPid = -1;
    return false;
  }

  // Runs the program to its end; a sanitized start on a loaded machine may take most of its alarm.
  int Run(const std::vector<std::string>& Args, const std::vector<std::string>& Set = {},
          const std::vector<std::string>& Unset = {}) {
    return Start(Args, Set, Unset) ? Wait(static_cast<int>(AlarmSeconds) * 1000) : -1;
  }

  // Stderr less the lines of the sanitizers' runtime ("==<pid>==..."), which a sanitized program
  // writes of its own accord, e.g. when the machine has no symbolizer.
  std::string ProgramStderr() const {
    std::string own;
    for (size_t start = 0; start < Stderr.size();) {
      size_t end = Stderr.find('\n', start);
      end = end == std::string::npos ? Stderr.size() : end + 1;
      const std::string_view line(Stderr.data() + start, end - start);
      const size_t digits = line.starts_with("==") ? line.find_first_not_of("0123456789", 2) : 0;
      const bool runtime = digits > 2 && digits != std::string_view::npos && line.substr(digits).starts_with("==");
      if (!runtime) own.append(line);
      start = end;
    }
    return own;
  }

  // The program run; the one built beside the tests unless a test runs a copy.
  std::string Program = ZEPHSE_PROGRAM;
  // The folder the program starts in (this process's when empty); a relative Program is found there.
  std::string WorkDir;
  // Standard output goes to Stderr too (what a library prints there).
  bool StdoutToo = false;
  // The program ends itself with SIGALRM after this long.
  unsigned AlarmSeconds = 60;
  std::string Stderr;

 private:
  // Appends what the program wrote to standard error: all of it up to its end (ToEnd), or what
  // is there now.
  void ReadStderr(bool ToEnd) {
    if (FErr < 0) return;
    char buffer[4096];
    for (;;) {
      if (!ToEnd) {
        pollfd ready{FErr, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0 || !(ready.revents & (POLLIN | POLLHUP))) return;
      }
      const ssize_t n = read(FErr, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      Stderr.append(buffer, static_cast<size_t>(n));
    }
  }

  pid_t FPid = -1;
  int FStatus = 0;
  int FErr = -1;
};
