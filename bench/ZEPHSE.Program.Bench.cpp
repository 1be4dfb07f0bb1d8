// The editor's start as a user feels it, measured from outside: the real zephse (SDL backend), a
// Qt 6 program of the same shape (zephse_qt_shape_peer) and a bare SDL window (zephse_sdl_floor,
// the floor) are started in turn on one private Xvfb, and each start is timed from the launch to
// its first window's mapping, to that window's first drawn frame (its middle line shows more than
// the one colour of a background), to the main window's first frame (a program may show a smaller window first, as the
// editor its progress dialog while it loads) and to the first answered click: a click on the first
// menu of the main window's bar sent at once after the main window's first frame, answered when the
// menu's popup window is mapped and drawn. The editor starts from a copy of the program in a folder
// of its own (its profile lies beside it): with a saved profile and a new skin, with a 5 MB skin as
// the last project, and the very first start (empty profile: the language question, whose window
// and frame count). Rounds alternate the programs; the first round only warms the caches. Each
// row's time is the median of the ten counted rounds (an iteration each); the ratios set the main
// window's first frame and the first click beside the peer's and the floor's (at least the peer's
// speed, within three times the floor) and the 5 MB project's first click beside a start without a
// project (within 1.5 times); the stage table gives each start's steps. The last step's row also
// gives what the start took of the processors (its median): the program's time on them, all its
// threads; its main thread's (the UI thread) and the time that thread was ready but waited for a
// processor; and the server's. Pinned to two processors, a start that waits for them is bound by
// its own work, one that does not by its waits.
// Skips without Xvfb or XTest; the peer's rows are left out without Qt 6.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/BenchRatio.h"
#include "support/StageBench.h"
#include "support/Xvfb.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int ScreenWidth = 1600, ScreenHeight = 1000;
constexpr int WindowWidth = 1280, WindowHeight = 800;  // the editor's own first size
constexpr int Rounds = 11;                             // the first one warms up
constexpr int TimeoutMs = 60000;
// A main window is at least half the editor's first size: smaller ones (progress, questions) come
// before it.
constexpr int MainMinWidth = WindowWidth / 2, MainMinHeight = WindowHeight / 2;

double MsSince(Clock::time_point T) { return std::chrono::duration<double, std::milli>(Clock::now() - T).count(); }

// One start's figures, milliseconds from the launch; a negative figure was not reached.
struct TStart {
  double Mapped = -1, Frame = -1, MainFrame = -1, Click = -1;
  double PeakMb = 0;
  // Processor time to the end of the timing: the program's (all threads), its main thread's (the
  // UI thread) with the time that thread was ready but waited for a processor, and the server's.
  double CpuMs = 0, UiCpuMs = 0, UiWaitMs = 0, ServerCpuMs = 0;
  std::string Error;
};

// The server as the benchmark watches it: the top-level windows' mappings and the screen's pixels.
class TScreen {
 public:
  bool Open(const std::string& Name, std::string& Error) {
    FDisplay = XOpenDisplay(Name.c_str());
    if (!FDisplay) return Error = "cannot open X display " + Name, false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(FDisplay, &event, &error, &major, &minor))
      return Error = "the X server has no XTest extension", false;
    XSelectInput(FDisplay, DefaultRootWindow(FDisplay), SubstructureNotifyMask);
    // A window may be gone by the time it is looked at (a program's short-lived helper windows).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return true;
  }
  ~TScreen() {
    if (FDisplay) XCloseDisplay(FDisplay);
  }

  // A top-level window mapped since the last call, with its place: Popup asks for any (a menu),
  // otherwise for one that is not override-redirect, of at least 100 x 60.
  bool NextMapped(bool Popup, XWindowAttributes& Window) {
    Window.root = 0;
    while (XPending(FDisplay)) {
      XEvent e;
      XNextEvent(FDisplay, &e);
      if (e.type != MapNotify || e.xmap.event != DefaultRootWindow(FDisplay)) continue;
      // A program's menu may be an override-redirect window or one of its own kind: after the
      // click any window counts.
      if (!Popup && e.xmap.override_redirect) continue;
      if (!XGetWindowAttributes(FDisplay, e.xmap.window, &Window)) continue;
      if (Popup || (Window.width >= 100 && Window.height >= 60)) {
        if (!Popup) FLastMapped = e.xmap.window;
        return true;
      }
    }
    return false;
  }
  void Drain() {
    XSync(FDisplay, False);
    for (XWindowAttributes ignored; NextMapped(false, ignored) || NextMapped(true, ignored);) {
    }
  }

  // Whether the window shows a drawn frame: anything but black where the frame is one fill (the
  // floor's), else more than one colour on its middle line (one GetImage round trip), or for a
  // small window (a dialog, a popup, whose middle line may cross only space) anywhere in it. A
  // window may map with a background of one colour (the editor's is its frame's middle) that shows
  // until the server has copied the frame, 20 ms for a first 4 MB frame here: not the frame yet.
  bool Drawn(const XWindowAttributes& W, bool OneFill, bool Small) {
    const int x = std::max(0, W.x), y = std::max(0, W.y + W.height / 2);
    const int width = std::min(W.width, ScreenWidth - x);
    if (width <= 0 || y >= ScreenHeight) return false;
    unsigned long first = 0;
    bool drawn = Shows(x, y, width, 1, OneFill, first);
    if (!drawn && !OneFill && Small && first != 0) {
      const int top = std::max(0, W.y), height = std::min(W.y + W.height, ScreenHeight) - top;
      drawn = height > 0 && Shows(x, top, width, height, OneFill, first);
    }
    return drawn;
  }

  // The main window NextMapped found last, where it is now (a program may move its window once mapped).
  bool Refresh(XWindowAttributes& Window) { return XGetWindowAttributes(FDisplay, FLastMapped, &Window) != 0; }

  void Click(int X, int Y) {
    XTestFakeMotionEvent(FDisplay, -1, X, Y, CurrentTime);
    XTestFakeButtonEvent(FDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(FDisplay, 1, False, CurrentTime);
    XFlush(FDisplay);
  }
  void Park() {
    XTestFakeMotionEvent(FDisplay, -1, ScreenWidth - 1, ScreenHeight - 1, CurrentTime);
    XSync(FDisplay, False);
  }

 private:
  // Whether the screen's area shows anything but black (OneFill), else more than one colour; First
  // gets its first pixel.
  bool Shows(int X, int Y, int Width, int Height, bool OneFill, unsigned long& First) {
    XImage* image = XGetImage(FDisplay, DefaultRootWindow(FDisplay), X, Y, Width, Height, AllPlanes, ZPixmap);
    if (!image) return false;
    First = XGetPixel(image, 0, 0) & 0xFFFFFF;
    bool shows = OneFill && First != 0;
    for (int j = 0; j < Height && !shows; ++j)
      for (int i = 0; i < Width && !shows; ++i) {
        const unsigned long pixel = XGetPixel(image, i, j) & 0xFFFFFF;
        shows = OneFill ? pixel != 0 : pixel != First;
      }
    XDestroyImage(image);
    return shows;
  }

  Display* FDisplay = nullptr;
  Window FLastMapped = 0;
};

struct TProgram {
  std::string Name;               // the rows' middle part
  std::vector<std::string> Args;  // the command line
  std::vector<std::string> Env;   // added to the environment
  bool Click = true;              // the start ends with a click on the first menu
  bool OneFill = false;           // its windows are drawn in one colour each (the floor)
  std::string Folder;             // the editor's copy: its profile is removed before each start (first start)
};

std::string GDisplay;
TScreen* GScreen = nullptr;
pid_t GServer = -1;

// A thread's time on a processor and its time ready but waiting for one, in milliseconds, from the
// scheduler's counts in nanoseconds (the clock ticks of /proc/<pid>/stat are too coarse for a
// start); zeros when unreadable. The main thread's of a process without Thread.
struct TThreadTimes {
  double RunMs = 0, WaitMs = 0;
};
TThreadTimes ThreadTimes(pid_t Pid, pid_t Thread = 0) {
  char path[96];
  if (Thread)
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/schedstat", static_cast<int>(Pid), static_cast<int>(Thread));
  else
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(Pid));
  TThreadTimes t;
  FILE* f = std::fopen(path, "r");
  if (!f) return t;
  unsigned long long run = 0, wait = 0;
  if (std::fscanf(f, "%llu %llu", &run, &wait) == 2) t = {double(run) / 1e6, double(wait) / 1e6};
  std::fclose(f);
  return t;
}

// Starts Program and times it; the process is killed once timed (its shut-down is no part of it).
TStart TimeStart(const TProgram& Program) {
  TStart s;
  if (!Program.Folder.empty()) {
    std::error_code ec;
    fs::remove_all(Program.Folder + "/Profile", ec);
  }
  GScreen->Park();
  GScreen->Drain();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + GDisplay);
  env.insert(env.end(), Program.Env.begin(), Program.Env.end());
  std::vector<char*> argv, envp;
  std::vector<std::string> args = Program.Args;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const double serverCpu = ThreadTimes(GServer).RunMs;
  const Clock::time_point launch = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return s.Error = "fork failed", s;
  if (pid == 0) {
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  XWindowAttributes main{}, popup{};
  bool mapped = false, popupMapped = false;
  auto isMain = [](const XWindowAttributes& W) { return W.width >= MainMinWidth && W.height >= MainMinHeight; };
  while (s.Error.empty()) {
    if (MsSince(launch) > TimeoutMs) {
      s.Error = Program.Name +
                (s.Mapped < 0      ? " mapped no window"
                 : s.Frame < 0     ? " drew no frame"
                 : s.MainFrame < 0 ? " drew no main window"
                                   : " answered no click") +
                " within a minute";
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      s.Error = Program.Name + " ended while it started";
      break;
    }
    if (!mapped && GScreen->NextMapped(false, main)) mapped = true, s.Mapped = MsSince(launch);
    if (mapped && s.Frame < 0) {
      // The first window may be gone before it is seen drawn (a short progress dialog): the one
      // mapped after it stands in.
      for (XWindowAttributes next; GScreen->NextMapped(false, next);) main = next;
      if (GScreen->Refresh(main) && GScreen->Drawn(main, Program.OneFill, !isMain(main))) {
        s.Frame = MsSince(launch);
        if (!Program.Click) break;
      }
    }
    if (s.Frame >= 0 && s.MainFrame < 0) {
      // Windows mapped after the first one: the main window is the last one of its size.
      for (XWindowAttributes next; GScreen->NextMapped(false, next);) main = next;
      if (isMain(main) && GScreen->Refresh(main) && GScreen->Drawn(main, Program.OneFill, false)) {
        s.MainFrame = MsSince(launch);
        // The first menu's caption: the bar's left end, in its middle.
        GScreen->Click(main.x + 18, main.y + 10);
      }
    }
    if (s.MainFrame >= 0 && !popupMapped && GScreen->NextMapped(true, popup)) popupMapped = true;
    if (popupMapped && GScreen->Drawn(popup, Program.OneFill, true)) {
      s.Click = MsSince(launch);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  s.ServerCpuMs = ThreadTimes(GServer).RunMs - serverCpu;
  const TThreadTimes ui = ThreadTimes(pid, pid);
  s.UiCpuMs = ui.RunMs;
  s.UiWaitMs = ui.WaitMs;
  kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  s.PeakMb = double(usage.ru_maxrss) / 1024;
  auto ms = [](const timeval& T) { return double(T.tv_sec) * 1000 + double(T.tv_usec) / 1000; };
  s.CpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  return s;
}

// The rounds' figures per program and step.
std::map<std::string, std::vector<TStart>> GTaken;
std::string GSkip;

double MedianOf(const std::string& Program, double TStart::*Step) {
  std::vector<double> v;
  for (const TStart& s : GTaken[Program])
    if (s.*Step >= 0) v.push_back(s.*Step);
  return stagebench::Median(v);
}

void Row(benchmark::State& State, const std::string& Program, double TStart::*Step) {
  const auto& taken = GTaken[Program];
  // Each counted start is an iteration; the median of them stands for every one.
  const double ms = MedianOf(Program, Step);
  for (auto _ : State) State.SetIterationTime(ms / 1000);
  if (!GSkip.empty())
    State.SkipWithError(GSkip.c_str());
  else if (taken.empty() || ms <= 0)
    State.SkipWithError(("no start of " + Program + " got that far").c_str());
  else if (Step == &TStart::Click || (Step == &TStart::Frame && Program == "zephse_first_start")) {
    // Where the start ends: its memory, and the processor time it and the server took to get there.
    if (Step == &TStart::Click) State.counters["peak_MB"] = MedianOf(Program, &TStart::PeakMb);
    State.counters["cpu_ms"] = MedianOf(Program, &TStart::CpuMs);
    State.counters["ui_cpu_ms"] = MedianOf(Program, &TStart::UiCpuMs);
    State.counters["ui_wait_ms"] = MedianOf(Program, &TStart::UiWaitMs);
    State.counters["server_cpu_ms"] = MedianOf(Program, &TStart::ServerCpuMs);
  }
}

// The program to start: this build's, or another build's named in ZEPHSE_BENCH_PROGRAM (to set an
// earlier build beside this one); its languages lie beside it.
std::string Editor() {
  const char* other = std::getenv("ZEPHSE_BENCH_PROGRAM");
  return other && *other ? other : ZEPHSE_PROGRAM;
}

// A copy of the program in Folder with its languages: its profile lies beside it.
bool CopyProgram(const std::string& Folder, std::string& Copy) {
  std::error_code ec;
  fs::create_directories(Folder, ec);
  Copy = Folder + "/zephse";
  fs::create_hard_link(Editor(), Copy, ec);
  if (ec) fs::copy_file(Editor(), Copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::copy(fs::path(Editor()).parent_path() / "Langs", Folder + "/Langs",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return !ec;
}

// The saved profile of a session that made a new skin, or with Project, wrote that 5 MB skin and
// closed with it as the last project (the start benchmark's child prepares it as the editor does).
bool PrepareProfile(const std::string& Folder, const std::string& Project) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    execl(ZEPHSE_START_CHILD, ZEPHSE_START_CHILD, "--prepare-profile", Folder.c_str(), Project.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::vector<std::pair<std::string, double TStart::*>> Steps = {{"mapped", &TStart::Mapped},
                                                                     {"first_frame", &TStart::Frame},
                                                                     {"main_frame", &TStart::MainFrame},
                                                                     {"first_click", &TStart::Click}};

}  // namespace

// The ratios: a speed ratio is the peer's time over ours: the main window at least 1.25 times as
// fast as the Qt 6 peer's, "within 1.5 times the floor" is a ratio of at least 1/1.5, "the 5 MB
// project's first click within 1.25 times a start without one" one of at least 1/1.25.
#define PROGRAM_ROW(Program, Step) "BM_Program/" Program "/" Step "/iterations:10/manual_time"
ZEPHSE_BENCH_RATIO(PROGRAM_ROW("zephse", "main_frame"), PROGRAM_ROW("qt_peer", "main_frame"), 1.25);
ZEPHSE_BENCH_RATIO(PROGRAM_ROW("zephse", "first_click"), PROGRAM_ROW("qt_peer", "first_click"), 1.25);
ZEPHSE_BENCH_RATIO(PROGRAM_ROW("zephse_first_start", "first_frame"), PROGRAM_ROW("qt_peer", "main_frame"), 1.25);
ZEPHSE_BENCH_RATIO(PROGRAM_ROW("zephse", "main_frame"), PROGRAM_ROW("sdl_floor", "main_frame"), 1 / 1.5);
ZEPHSE_BENCH_RATIO(PROGRAM_ROW("zephse", "first_click"), PROGRAM_ROW("sdl_floor", "first_click"), 1 / 1.5);
ZEPHSE_BENCH_RATIO(PROGRAM_ROW("zephse_last_project_5MB", "first_click"), PROGRAM_ROW("zephse", "first_click"),
                   1 / 1.25);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Outlives the connection, so that the server ends last.
  static TXvfb server;
  static TScreen screen;
  std::string error;
  const std::string base = fs::temp_directory_path().string() + "/zephse-program-bench-" + std::to_string(getpid());
  std::vector<TProgram> programs;
  if (!server.Start(error, ScreenWidth, ScreenHeight)) {
    GSkip = "Xvfb cannot start: " + error;
  } else if (!screen.Open(server.Display(), error)) {
    GSkip = error;
  } else {
    GDisplay = server.Display();
    GScreen = &screen;
    GServer = server.Pid();
    const std::string size[] = {std::to_string(WindowWidth), std::to_string(WindowHeight)};
    programs.push_back({"sdl_floor", {ZEPHSE_SDL_FLOOR, size[0], size[1]}, {}, true, true, ""});
#ifdef ZEPHSE_QT_SHAPE_PEER
    programs.push_back({"qt_peer", {ZEPHSE_QT_SHAPE_PEER, size[0], size[1]}, {"QT_QPA_PLATFORM=xcb"}, true, false, ""});
#endif
    const std::vector<std::string> sdl = {"ZEPHSE_BACKEND=sdl"};
    std::string copy;
    // A saved profile and a new skin.
    if (PrepareProfile(base + "/saved", "") && CopyProgram(base + "/saved", copy))
      programs.push_back({"zephse", {copy}, sdl, true, false, ""});
    else
      GSkip = "the editor's saved profile could not be prepared";
    const std::string project = base + "/last/Big.zcs5proj";
    if (PrepareProfile(base + "/last", project) && CopyProgram(base + "/last", copy))
      programs.push_back({"zephse_last_project_5MB", {copy}, sdl, true, false, ""});
    else
      GSkip = "the editor's profile with a 5 MB last project could not be prepared";
    // The very first start: no profile, the language question.
    if (CopyProgram(base + "/first", copy))
      programs.push_back({"zephse_first_start", {copy}, sdl, false, false, base + "/first"});
  }
  if (GSkip.empty()) {
    for (int round = 0; round < Rounds && GSkip.empty(); ++round)
      for (const TProgram& p : programs) {
        TStart s = TimeStart(p);
        std::fprintf(stderr,
                     "round %d %-24s mapped %7.1f  frame %7.1f  main %7.1f  click %7.1f ms  peak %.1f MB  "
                     "cpu %.0f ms (main thread %.0f, waited %.0f), server %.0f ms %s\n",
                     round, p.Name.c_str(), s.Mapped, s.Frame, s.MainFrame, s.Click, s.PeakMb, s.CpuMs, s.UiCpuMs,
                     s.UiWaitMs, s.ServerCpuMs, s.Error.c_str());
        if (!s.Error.empty()) {
          GSkip = s.Error;
          break;
        }
        if (round > 0) GTaken[p.Name].push_back(s);
      }
  } else {
    std::fprintf(stderr, "skipping the whole-program benchmarks: %s\n", GSkip.c_str());
  }
  const char* names[] = {"sdl_floor", "qt_peer", "zephse", "zephse_last_project_5MB", "zephse_first_start"};
  for (const char* name : names) {
    const bool first = std::strcmp(name, "zephse_first_start") == 0;
    for (const auto& [step, field] : Steps) {
      if (first && (field == &TStart::Click || field == &TStart::MainFrame)) continue;
#ifndef ZEPHSE_QT_SHAPE_PEER
      if (std::strcmp(name, "qt_peer") == 0) continue;
#endif
      const std::string program = name;
      double TStart::*f = field;
      benchmark::RegisterBenchmark(("BM_Program/" + program + "/" + step).c_str(),
                                   [program, f](benchmark::State& st) { Row(st, program, f); })
          ->Iterations(Rounds - 1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  RunSpecifiedBenchmarksWithRatios();
  // The stage table: each start's steps as the time since the step before.
  for (const char* name : names) {
    if (GTaken[name].empty()) continue;
    auto w = std::make_unique<stagebench::TWork>();
    w->Name = std::string("program/") + name;
    const bool first = std::strcmp(name, "zephse_first_start") == 0;
    w->Stages = first ? std::vector<std::string>{"mapped", "first_frame"}
                      : std::vector<std::string>{"mapped", "first_frame", "main_frame", "first_click"};
    for (const TStart& s : GTaken[name]) {
      stagebench::TSample sample;
      sample.Ms = {s.Mapped, s.Frame - s.Mapped};
      if (!first) sample.Ms.insert(sample.Ms.end(), {s.MainFrame - s.Frame, s.Click - s.MainFrame});
      w->Taken.push_back(sample);
    }
    w->Done = true;
    stagebench::Works().push_back(std::move(w));
  }
  stagebench::PrintTable();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
