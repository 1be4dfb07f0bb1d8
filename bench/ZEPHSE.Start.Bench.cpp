// The editor's start on the headless backend, as the program makes it (src/app/Main.cpp), until
// the main window's first frame is drawn, with a saved profile: once with a new skin from the
// default template and once with a 5 MB project as the last project. Each sample is a fresh
// process of zephse_start_child (ZEPHSE.Start.Child.cpp, linked as the program is) in a program
// folder of its own; its stages: the process until main, the units, the core, the data modules,
// the main window (with the last project read and parsed inside it), the engine's load, the
// desktop's rebuild, the checksum snapshot, showing the window and its first paint. Goal: the
// first frame within 250 ms, with the 5 MB project within 200 ms. No library does this work to
// set beside it, so each stage has a row of its own and the stage table gives its share;
// "peak_MB" is the process's peak resident memory, "page_faults" the pages it touched for the
// first time.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rtl/RTL.Types.h"
#include "support/StageBench.h"
#include "zephse/project/ZEPHSE.Project.Format.h"

extern char** environ;

namespace {

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the start program with Args; its standard output in Out. False when it failed.
bool RunChild(const std::vector<std::string>& Args, std::string& Out, double& Forked) {
  std::vector<std::string> args{ZEPHSE_START_CHILD};
  args.insert(args.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return false;
  Forked = NowMs();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) Out.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A program folder with the languages the program carries and a saved profile.
struct TProgramFolder {
  std::string Path;
  std::string Error;

  TProgramFolder(const std::string& Name, bool WithProject) {
    Path = std::filesystem::temp_directory_path().string() + "/zephse-start-bench-" + std::to_string(getpid()) + "-" +
           Name;
    std::error_code ec;
    std::filesystem::create_directories(Path + "/Langs", ec);
    std::filesystem::copy(ZEPHSE_LANGS_DIR, Path + "/Langs", std::filesystem::copy_options::recursive, ec);
    const std::string project = WithProject ? Path + "/Big" + StringToUTF8(TZEPHSEProjectFormat::GetExtension()) : "";
    std::string out;
    double forked;
    if (!RunChild({"--prepare-profile", Path, project}, out, forked)) Error = "the profile could not be prepared";
  }
  ~TProgramFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};

// One start's stages from the child's stamps: the boundaries that are there, in the order taken.
stagebench::TSample SampleStart(TProgramFolder& Folder) {
  stagebench::TSample s;
  if (!Folder.Error.empty()) {
    s.Error = Folder.Error;
    return s;
  }
  std::string out;
  double forked = 0;
  if (!RunChild({"--start", Folder.Path}, out, forked)) {
    s.Error = "the start failed";
    return s;
  }
  std::map<std::string, double> at;
  double peakKb = 0, faults = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind, name;
    double value = 0;
    words >> kind;
    if (kind == "peak_kb") words >> peakKb;
    if (kind == "page_faults") words >> faults;
    if (kind != "stamp") continue;
    words >> name >> value;
    at[name] = value;
  }
  if (!at.count("painted") || !at.count("loading")) {
    s.Error = "the start drew no frame or loaded no skin";
    return s;
  }
  // Process, units, core, data modules, main window, engine, desktop rebuild, checksum, show,
  // first paint. Without a last project the new skin is made in the message loop after the window
  // is shown: its reading counts to the first paint, the rest to its stages.
  const bool inWindow = at["loading"] < at["main_window"];
  const double load = at["rebuilt"] - at["loading"];
  s.Ms = {at["main"] - forked,
          at["units"] - at["main"],
          at["core"] - at["units"],
          at["data_modules"] - at["core"],
          (inWindow ? at["loading"] : at["main_window"]) - at["data_modules"],
          at["loaded"] - at["loading"],
          at["rebuilt"] - at["loaded"],
          inWindow ? at["main_window"] - at["rebuilt"] : 0,
          at["shown"] - at["main_window"],
          at["painted"] - at["shown"] - (inWindow ? 0 : load)};
  s.Extra["peak_MB"] = peakKb / 1024;
  s.Extra["page_faults"] = faults;
  return s;
}

const std::vector<std::string> StartStages = {"process", "units",           "core",     "data_modules", "main_window",
                                              "engine",  "desktop_rebuild", "checksum", "show",         "first_paint"};

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<TProgramFolder> saved, last;
  stagebench::Add("start/new_skin", StartStages, 5, 250.0, [&] {
    if (!saved) saved = std::make_unique<TProgramFolder>("saved", false);
    return SampleStart(*saved);
  });
  stagebench::Add("start/last_project_5MB", StartStages, 5, 200.0, [&] {
    if (!last) last = std::make_unique<TProgramFolder>("last", true);
    return SampleStart(*last);
  });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  stagebench::PrintTable();
  benchmark::Shutdown();
  return 0;
}
