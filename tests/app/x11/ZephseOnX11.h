#pragma once
// Helpers of the display tests that run zephse on a private X server and drive it as a user
// does: windows found by name, input through xdotool, the screen read back from the server.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "app/x11/X11Desktop.h"
#include "support/Xvfb.h"

// The program's private servers, started on first use: a bare one and one with a window
// manager. Null, with the reason in SkipReason, when that server cannot start.
TXvfb* Desktop(bool WindowManager, std::string& SkipReason);

// Polls an outside process's state (nothing here to wait on) until Done or TimeoutMs passed.
inline bool PollUntil(const std::function<bool()>& Done, int TimeoutMs = 60000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct TX11Window {
  std::string Id, Geometry;
  long X = -1, Y = -1, Width = -1, Height = -1;
};

// Reads where the window Window.Id lies on the screen.
inline bool ReadGeometry(const std::string& Display, TX11Window& Window) {
  long g[4] = {};
  if (!WindowGeometry(Display, std::stoul(Window.Id), g)) return false;
  Window.X = g[0];
  Window.Y = g[1];
  Window.Width = g[2];
  Window.Height = g[3];
  Window.Geometry = "X=" + std::to_string(g[0]) + " Y=" + std::to_string(g[1]) + " WIDTH=" + std::to_string(g[2]) +
                    " HEIGHT=" + std::to_string(g[3]);
  return true;
}

// The first window whose name matches the regular expression Name, with its place on the screen.
inline bool FindWindow(const std::string& Display, const std::string& Name, TX11Window& Window, int TimeoutMs = 60000) {
  const bool found = PollUntil(
      [&] {
        std::string out;
        if (RunX11Tool(Display, {"xdotool", "search", "--onlyvisible", "--name", Name}, &out) != 0) return false;
        Window.Id = out.substr(0, out.find('\n'));
        // A window that closed since the search (the progress dialog before the main window) is
        // looked for again.
        return !Window.Id.empty() && ReadGeometry(Display, Window);
      },
      TimeoutMs);
  return found;
}

// The window named Name that stays: an operation's progress dialog carries the program's name too
// and shows only while the operation runs (opening a project that then fails), so a window counts
// once the same one is found again after a moment.
inline bool FindStayingWindow(const std::string& Display, const std::string& Name, TX11Window& Window,
                              int TimeoutMs = 30000) {
  return PollUntil(
      [&] {
        TX11Window again;
        if (!FindWindow(Display, Name, Window, 1000)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return FindWindow(Display, Name, again, 1000) && again.Id == Window.Id && ReadGeometry(Display, Window);
      },
      TimeoutMs);
}

inline std::string ReadText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the text file at Path (UTF-8 or UTF-16LE, as the program writes its configuration)
// holds the ASCII text Text.
inline bool FileHasText(const std::string& Path, const std::string& Text) {
  std::string wide;
  for (char c : Text) wide += {c, '\0'};
  const std::string content = ReadText(Path);
  return content.find(Text) != std::string::npos || content.find(wide) != std::string::npos;
}

// The program keeps its profile beside itself: a copy in a folder of its own starts with an
// empty profile. The language files go with it, as they lie beside an installed program. Returns
// the copy's path.
inline std::string CopyProgram(const std::string& Folder) {
  const std::string program = ZEPHSE_PROGRAM;
  const std::string copy = Folder + program.substr(program.rfind('/'));
  std::filesystem::create_directories(Folder);
  // A link where the file system allows one: an optimised program with its debug information is
  // half a gigabyte, and each case of a display run takes its own.
  std::error_code error;
  std::filesystem::remove(copy, error);
  std::filesystem::create_hard_link(program, copy, error);
  if (error) std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path langs = std::filesystem::path(program).parent_path() / "Langs";
  if (std::filesystem::is_directory(langs))
    std::filesystem::copy(langs, Folder + "/Langs",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// The configuration file of the program Program.
inline std::string ConfigFile(const std::string& Program) {
  return Program.substr(0, Program.rfind('/')) + "/Profile" + Program.substr(Program.rfind('/')) + ".ini";
}

// A profile with the editor's settings section makes no first start, whose language question
// would wait for an answer before the window shows.
inline void KnownProfile(const std::string& Program = ZEPHSE_PROGRAM) {
  const std::string config = ConfigFile(Program);
  if (FileHasText(config, "[SkinEditor]")) return;
  std::filesystem::create_directories(config.substr(0, config.rfind('/')));
  std::ofstream(config, std::ios::app) << "\r\n[SkinEditor]\r\n";
}
