#pragma once
// Runs a save in a child process that stops part way through its writes, to show what a kill or a
// full disk leaves on the disk. The child's files cannot grow past a limit (RLIMIT_FSIZE): needs no
// privileges, no preloaded library and no file system of its own.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

enum class TSaveEnd { Saved, Refused, Killed };

inline const char* SaveEndName(TSaveEnd End) {
  switch (End) {
    case TSaveEnd::Saved: return "saved";
    case TSaveEnd::Refused: return "refused";
    default: return "killed";
  }
}

// A forked child has only the thread that forked: a lock another thread held at that moment (the
// sanitizers' allocator takes one on a thread's exit, for one) stays held in the child for good, and
// the child's first allocation waits forever. So the fork waits, 2 s at most, until every other
// thread of the process sleeps; a child that hangs all the same is ended by its alarm and run again.
inline void WaitForOtherThreadsAsleep() {
  const std::string self = std::to_string(gettid());
  for (int round = 0; round < 2000; ++round) {
    bool asleep = true;
    if (DIR* tasks = opendir("/proc/self/task")) {
      while (const dirent* entry = readdir(tasks)) {
        const std::string tid = entry->d_name;
        if (tid == "." || tid == ".." || tid == self) continue;
        std::ifstream stat("/proc/self/task/" + tid + "/stat");
        std::string line;
        std::getline(stat, line);
        // "tid (name) S ...": the name may hold anything, the state follows its last ')'.
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'S') asleep = false;
      }
      closedir(tasks);
    }
    if (asleep) return;
    usleep(1000);
  }
}

// Runs Save in a forked child whose files cannot grow past Limit bytes. With Kill, the child dies
// at its first write past the limit (SIGXFSZ), as a process killed between two writes; without, that
// write fails (EFBIG) as on a full disk and the save goes on with the error. Saved: Save returned
// true; Refused: it returned false or raised.
inline TSaveEnd RunSaveWithSizeLimit(uint64_t Limit, bool Kill, const std::function<bool()>& Save) {
  constexpr unsigned ChildSeconds = 60;
  std::fflush(nullptr);
  WaitForOtherThreadsAsleep();
  const pid_t child = fork();
  if (child == 0) {
    alarm(ChildSeconds);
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
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    static int hung = 0;
    if (++hung <= 3) {  // stuck on a lock it inherited
      std::fprintf(stderr, "the save's child process hung; it runs again\n");
      return RunSaveWithSizeLimit(Limit, Kill, Save);
    }
    ADD_FAILURE() << "the save's child process hung " << hung << " times";
    return TSaveEnd::Refused;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) return TSaveEnd::Killed;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? TSaveEnd::Saved : TSaveEnd::Refused;
  ADD_FAILURE() << "the save ended with status " << status;
  return TSaveEnd::Refused;
}

// The limits to stop a write of Size bytes at: every byte of the first few and the last few, and
// about Points in between.
inline std::vector<uint64_t> SaveFaultLimits(uint64_t Size, uint64_t Points = 40) {
  std::set<uint64_t> limits;
  for (uint64_t at = 0; at <= Size + 1; at += Size / Points + 1) limits.insert(at);
  for (uint64_t at = 0; at < 4; ++at) limits.insert({at, Size + 1 - std::min(Size + 1, at)});
  return {limits.begin(), limits.end()};
}

// A folder that cannot be written to, with the files Prepare writes into it first. A process that
// is not root gets a folder without write permission; root, which ignores that, a small file
// system mounted read-only (Available is false where it may not mount).
class TReadOnlyFolder {
 public:
  TReadOnlyFolder(const std::string& Path, const std::function<void()>& Prepare) : FPath(Path) {
    mkdir(Path.c_str(), 0755);
    if (geteuid() != 0) {
      Prepare();
      FAvailable = chmod(Path.c_str(), 0555) == 0;
      return;
    }
    if (mount("tmpfs", Path.c_str(), "tmpfs", 0, "size=4m") != 0) return;
    FMounted = true;
    Prepare();
    FAvailable = mount("tmpfs", Path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m") == 0;
  }
  ~TReadOnlyFolder() {
    if (FMounted)
      umount(FPath.c_str());
    else
      chmod(FPath.c_str(), 0755);
  }
  TReadOnlyFolder(const TReadOnlyFolder&) = delete;
  TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;
  bool Available() const { return FAvailable; }

 private:
  std::string FPath;
  bool FMounted = false;
  bool FAvailable = false;
};
