#pragma once
// Runs a save in a child process that stops part way through its writes, to show what a kill or a
// full disk leaves on the disk. The child's files cannot grow past a limit (RLIMIT_FSIZE): needs no
// privileges, no preloaded library and no file system of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>

enum class TSaveEnd { Saved, Refused, Killed };

inline const char* SaveEndName(TSaveEnd End) {
  switch (End) {
    case TSaveEnd::Saved: return "saved";
    case TSaveEnd::Refused: return "refused";
    default: return "killed";
  }
}

// Runs Save in a forked child whose files cannot grow past Limit bytes. With Kill, the child dies
// at its first write past the limit (SIGXFSZ), as a process killed between two writes; without, that
// write fails (EFBIG) as on a full disk and the save goes on with the error. Saved: Save returned
// true; Refused: it returned false or raised.
inline TSaveEnd RunSaveWithSizeLimit(uint64_t Limit, bool Kill, const std::function<bool()>& Save) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGXFSZ, Kill ? SIG_DFL : SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(Limit), static_cast<rlim_t>(Limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
    bool saved = false;
    try {
      saved = Save();
    } catch (...) {
    }
    _exit(saved ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot run the save in a child process";
    return TSaveEnd::Refused;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) return TSaveEnd::Killed;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? TSaveEnd::Saved : TSaveEnd::Refused;
  ADD_FAILURE() << "the save ended with status " << status;
  return TSaveEnd::Refused;
}

// The limits to stop a write of Size bytes at: every byte of the first few and the last few, and
// about 40 points in between.
inline std::vector<uint64_t> SaveFaultLimits(uint64_t Size) {
  std::set<uint64_t> limits;
  for (uint64_t at = 0; at <= Size + 1; at += Size / 40 + 1) limits.insert(at);
  for (uint64_t at = 0; at < 4; ++at) limits.insert({at, Size + 1 - std::min(Size + 1, at)});
  return {limits.begin(), limits.end()};
}
