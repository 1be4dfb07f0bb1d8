/*
 * Runs a private X server, a window manager and command-line X tools as child processes, and turns
 * xwd dumps into RGB pixels. TXvfb::Start has to succeed first: StartWindowManager needs its
 * process, and both the window manager and Export use the display name it learns. All children are
 * made by Spawn, whose exit status 127 tells the callers that the program could not be run.
 * EndChild sets a process id to -1 once the child is reaped, which makes Stop repeatable. ParseXwd
 * needs no server and fills a TXwdImage that SavePpm can write out.
 */
#include "support/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Forks and executes Args with DISPLAY set; the child's standard output goes to StdoutFd (or
// /dev/null when -1) and ExtraFd, when given, stays open in the child as fd 3.
pid_t Spawn(const std::vector<std::string>& Args, const std::string& Display, int StdoutFd, int ExtraFd) {
  std::vector<char*> argv;
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child's environment is built here: between fork and exec only async-signal-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.emplace_back(*e);
  // Both display variables were dropped above, so an empty Display leaves the child with none, and
  // a child cannot reach the Wayland session the tests run in.
  if (!Display.empty()) env.push_back("DISPLAY=" + Display);
  std::vector<char*> envp;
  // The pointers are taken only when env is complete, because a later push_back could move the
  // strings.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  // The parent leaves here with the child's id, or with -1 when fork failed.
  if (pid != 0) return pid;
  const int devNull = open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDERR_FILENO);
    dup2(StdoutFd >= 0 ? StdoutFd : devNull, STDOUT_FILENO);
  }
  if (ExtraFd >= 0) dup2(ExtraFd, 3);
  // An inherited pipe end left open in the child would keep a reader from ever seeing the end of
  // the data.
  for (int fd = ExtraFd >= 0 ? 4 : 3; fd < 1024; ++fd) close(fd);
  execvpe(argv[0], argv.data(), envp.data());
  // _exit skips the exit handlers and buffered output that the child copied from the test program.
  _exit(127);
}

// Ends a child with SIGTERM and waits for it; one that does not end within moments is killed.
void EndChild(pid_t& Pid) {
  // kill treats 0 and -1 as whole groups of processes, so an id that names no child must not get
  // through.
  if (Pid <= 0) return;
  kill(Pid, SIGTERM);
  // 200 rounds of 10 ms give the child about two seconds. A successful waitpid also reaps it.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
      Pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(Pid, SIGKILL);
  waitpid(Pid, nullptr, 0);
  Pid = -1;
}

uint32_t Be32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

// Scales the masked bits of a pixel value to 0..255.
uint32_t Channel(uint32_t Value, uint32_t Mask) {
  // Without this, a mask of 0 would leave the search for its lowest bit without an end.
  if (!Mask) return 0;
  int shift = 0;
  while (!((Mask >> shift) & 1)) ++shift;
  // For the mask 0xF800 the shift is 11 and max is 31, so a field of 31 becomes 255 and one of 16
  // becomes 4080 / 31 = 131.
  const uint32_t max = Mask >> shift;
  return ((Value & Mask) >> shift) * 255 / max;
}

bool Fail(std::string* Error, const char* Reason) {
  if (Error) *Error = Reason;
  return false;
}

}  // namespace

bool TXvfb::Start(std::string& Error, int Width, int Height, int TimeoutMs) {
  // A second Start first ends the server and window manager of the one before.
  Stop();
  int fds[2];
  if (pipe(fds) != 0) {
    Error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const std::string screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
  // -displayfd: the server picks a free display number and writes it to fd 3 once it listens.
  FPid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-br", "-ac", "-noreset"}, "",
               -1, fds[1]);
  // With the parent's copy closed, the read end reports the end of the data as soon as the server
  // dies, instead of waiting out the time limit.
  close(fds[1]);
  if (FPid < 0) {
    close(fds[0]);
    Error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  // The number may arrive in pieces, so reading goes on to the newline. The time left is worked
  // out anew each round, which makes TimeoutMs a limit for the whole wait.
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the server ended without answering
    number.append(buffer, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  const size_t end = number.find('\n');
  if (end == std::string::npos || end == 0) {
    // Ended, or hung: either way it goes; an exit status of 127 means it could not be run.
    int status = 0;
    // A child that has already ended keeps its exit status despite the signal, so 127 can still be
    // told from a server that hung.
    kill(FPid, SIGTERM);
    waitpid(FPid, &status, 0);
    FPid = -1;
    Error = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed (scripts/setup.sh --x11)"
                                                            : "Xvfb did not start";
    return false;
  }
  // The answer "99\n" becomes ":99".
  FDisplay = ":" + number.substr(0, end);
  return true;
}

bool TXvfb::StartWindowManager(std::string& Error, int TimeoutMs) {
  if (FPid <= 0) {
    Error = "no server";
    return false;
  }
  // Openbox runs its start-up command once it manages the screen: that command leaves a mark.
  char mark[] = "/tmp/zephse-wm-XXXXXX";
  const int fd = mkstemp(mark);
  if (fd < 0) {
    Error = std::string("mkstemp: ") + std::strerror(errno);
    return false;
  }
  close(fd);
  // mkstemp only supplied an unused name. The file has to go, since its return is the sign that
  // openbox is ready.
  unlink(mark);
  FWindowManager = Spawn({"openbox", "--sm-disable", "--startup", std::string("touch ") + mark}, FDisplay, -1, -1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (access(mark, F_OK) != 0) {
    int status = 0;
    // waitpid has reaped the child when it returns its id, so the id is dropped lest Stop signal a
    // process that is no longer ours. After a failed fork status is still 0, which gives the
    // general message.
    if (FWindowManager < 0 || waitpid(FWindowManager, &status, WNOHANG) == FWindowManager) {
      FWindowManager = -1;
      Error = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "openbox is not installed (scripts/setup.sh --x11)"
                                                              : "openbox did not start";
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      EndChild(FWindowManager);
      Error = "openbox did not start";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  unlink(mark);
  return true;
}

void TXvfb::Stop() {
  // The window manager goes first, while the server it is connected to still runs.
  EndChild(FWindowManager);
  EndChild(FPid);
  FDisplay.clear();
}

// Changes this process's own environment, so it affects connections opened by default name and
// children started afterwards.
void TXvfb::Export() const {
  setenv("DISPLAY", FDisplay.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
}

int RunX11Tool(const std::string& Display, const std::vector<std::string>& Args, std::string* Output) {
  int fds[2] = {-1, -1};
  if (Output && pipe(fds) != 0) return -1;
  const pid_t pid = Spawn(Args, Display, Output ? fds[1] : -1, -1);
  // The tool must hold the only write end, or the read loop below would never see the end of the
  // output.
  if (Output) close(fds[1]);
  if (pid < 0) {
    if (Output) close(fds[0]);
    return -1;
  }
  if (Output) {
    Output->clear();
    char buffer[65536];
    // The output is drained before waiting for the tool: one that fills the pipe would block and
    // never exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      Output->append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // -1 covers a tool ended by a signal as well as one that could not be run; other results are its
  // own exit status.
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

uint32_t PixelRgb(uint32_t Value, uint32_t RedMask, uint32_t GreenMask, uint32_t BlueMask) {
  return Channel(Value, RedMask) << 16 | Channel(Value, GreenMask) << 8 | Channel(Value, BlueMask);
}

bool ParseXwd(const uint8_t* Data, size_t Size, TXwdImage& Image, std::string* Error) {
  // Emptied first, so a rejected dump leaves no old picture.
  Image = TXwdImage();
  constexpr size_t HeaderFields = 25;
  if (!Data || Size < HeaderFields * 4) return Fail(Error, "truncated header");
  uint32_t h[HeaderFields];
  for (size_t i = 0; i < HeaderFields; ++i) h[i] = Be32(Data + i * 4);
  const uint32_t headerSize = h[0], version = h[1], format = h[2], width = h[4], height = h[5];
  const uint32_t byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12], visualClass = h[13];
  const uint32_t redMask = h[14], greenMask = h[15], blueMask = h[16], colors = h[19];
  if (version != 7) return Fail(Error, "not an xwd version 7 dump");
  if (format != 2) return Fail(Error, "not a Z pixmap");
  if (visualClass != 4 && visualClass != 5) return Fail(Error, "not a true-colour visual");
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return Fail(Error, "unsupported pixel size");
  if (width == 0 || height == 0 || width > 32768 || height > 32768) return Fail(Error, "bad image size");
  // Computed in 64 bits, as are the offsets below, so that sizes taken from the data cannot wrap
  // round and pass the checks.
  if (uint64_t(bytesPerLine) < uint64_t(width) * (bitsPerPixel / 8)) return Fail(Error, "bad line length");
  if (headerSize < HeaderFields * 4) return Fail(Error, "bad header size");
  // The pixels follow the header and a table of 12 bytes per colour: a header of 107 bytes with
  // 256 colours puts them at 107 + 3072 = 3179.
  const uint64_t pixelsAt = uint64_t(headerSize) + uint64_t(colors) * 12;
  if (pixelsAt + uint64_t(bytesPerLine) * height > Size) return Fail(Error, "truncated pixels");
  const size_t bytes = bitsPerPixel / 8;
  Image.Width = static_cast<int>(width);
  Image.Height = static_cast<int>(height);
  Image.Pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* line = Data + pixelsAt + uint64_t(bytesPerLine) * y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = line + x * bytes;
      // Built byte by byte, so neither this machine's byte order nor alignment matters. The bytes
      // 11 22 33 (hex) give 0x332211 when the least significant comes first, else 0x112233.
      uint32_t value = 0;
      for (size_t b = 0; b < bytes; ++b)
        value |= uint32_t(p[b]) << (byteOrder == 0 ? 8 * b : 8 * (bytes - 1 - b));  // 0: LSB first
      Image.Pixels[size_t(y) * width + x] = PixelRgb(value, redMask, greenMask, blueMask);
    }
  }
  return true;
}

bool SavePpm(const TXwdImage& Image, const std::string& Path) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", Image.Width, Image.Height);
  for (uint32_t p : Image.Pixels) {
    // PPM wants red, green and blue as single bytes in that order, which the casts cut out of
    // 0xRRGGBB.
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}
