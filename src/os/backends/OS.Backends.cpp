#include "os/backends/OS.Backends.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "os/OS.Backend.h"
#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "os/backends/OS.SoundTheme.h"
#include "os/backends/dbus/OS.DBusFileChooser.h"
#include "os/backends/dbus/OS.DBusLauncher.h"
#include "os/backends/dbus/OS.DBusLogind.h"
#include "os/backends/dbus/OS.DBusPortal.h"
#include "os/backends/dbus/OS.DBusSession.h"
#include "os/backends/dbus/OS.DBusTray.h"
#include "os/backends/headless/OS.Headless.h"
#include "os/backends/sdl/OS.Sdl.h"

namespace {

bool NonEmpty(const char* Value) { return Value && *Value; }

std::atomic<void (*)(const String&)> GDisplayUnavailable{nullptr};

// Before the display's thread starts, so that no thread reads the environment as it changes.
void KeepComposeTableCache() {
  const char* home = std::getenv("HOME");
  const bool realUser = geteuid() != 0 && getuid() == geteuid() && getgid() == getegid();
  const bool homeCache = NonEmpty(home) && DirectoryExists(UTF8ToString(home) + u"/.compose-cache");
  const String folder =
      ComposeTableCacheFolder(std::getenv("XCOMPOSECACHE"), home, realUser, homeCache,
                              GetUserFolder(TUserFolder::Cache), ChangeFileExt(ExtractFileName(GetModuleFileName()), u""));
  // X checks the table it finds against the compose file and writes it again when stale.
  if (!folder.empty() && ForceDirectories(folder)) setenv("XCOMPOSECACHE", StringToUTF8(folder).c_str(), 0);
}

}  // namespace

TDisplayBackendKind ChooseDisplayBackend(const char* BackendVariable, bool HaveDisplay, String& Error) {
  Error.clear();
  if (NonEmpty(BackendVariable)) {
    if (std::strcmp(BackendVariable, "headless") == 0) return TDisplayBackendKind::Headless;
    if (std::strcmp(BackendVariable, "sdl") == 0) return TDisplayBackendKind::Sdl;
    Error = u"unknown ZEPHSE_BACKEND value \"" + UTF8ToString(BackendVariable) + u"\" (use headless or sdl)";
    return TDisplayBackendKind::None;
  }
  if (HaveDisplay) return TDisplayBackendKind::Sdl;
  Error = u"no display available (DISPLAY/WAYLAND_DISPLAY not set); set ZEPHSE_BACKEND=headless to run without one";
  return TDisplayBackendKind::None;
}

String ComposeTableCacheFolder(const char* CacheVariable, const char* Home, bool RealUser, bool HomeCacheExists,
                               const String& CacheFolder, const String& ProgramName) {
  if (!RealUser || !NonEmpty(Home) || NonEmpty(CacheVariable) || HomeCacheExists || CacheFolder.empty() ||
      ProgramName.empty())
    return String();
  return IncludeTrailingPathDelimiter(CacheFolder) + ProgramName + u"/compose";
}

TDisplayBackendKind InstallDisplayBackendForProgram(String& Error) {
  const bool haveDisplay = NonEmpty(std::getenv("DISPLAY")) || NonEmpty(std::getenv("WAYLAND_DISPLAY"));
  const TDisplayBackendKind kind = ChooseDisplayBackend(std::getenv("ZEPHSE_BACKEND"), haveDisplay, Error);
  switch (kind) {
    case TDisplayBackendKind::Headless: {
      THeadlessConfig config = THeadlessConfig::Single(USER_DEFAULT_SCREEN_DPI);
      config.ManualClock = false;  // nobody advances a manual clock in the program: timers must run
      InstallHeadlessBackend(config);
      return kind;
    }
    case TDisplayBackendKind::Sdl: {
      // SDL asks libdbus for the session bus as it starts (input methods, the screen saver), and
      // the hosts below do too: where there is none to find, neither searches for one. Kept until
      // SDL has started.
      auto noSearch = std::make_shared<TNoSessionBusSearch>();
      KeepComposeTableCache();
      // The desktop's services are there from the start, for the units that ask at theirs.
      InstallTrayHost(CreateDBusTrayHost());  // none without a session bus: icons then show nowhere
      InstallFileChooserHost(CreateDBusFileChooserHost());  // without a portal our own dialog opens
      InstallAppearanceHost(CreateDBusAppearanceHost());  // without a portal: what the environment says
      // Without logind power actions fail. Looked for at the first power call: the system bus
      // is no part of the start.
      InstallPowerHostAtFirstUse([] { return CreateLogindPowerHost(); });
      InstallTaskbarHost(CreateDBusLauncherHost());       // without a session bus no task-bar progress
      InstallMessageBeepSink(CreateSoundThemeSinkAtFirstBeep());  // the bell where it cannot open
      // The display opens beside the units' start; the backend is installed where the program
      // first needs it.
      StartDisplayBackend(
          [](String& Reason, std::vector<TMonitorDesc>& Monitors) {
            const bool opened = OpenSdlDisplay(&Reason);
            if (opened) Monitors = SdlMonitors();
            ReleaseSdlThreadData();  // the thread ends here
            if (opened) return true;
            const char* display = std::getenv("DISPLAY");
            if (!NonEmpty(display)) display = std::getenv("WAYLAND_DISPLAY");
            Reason = u"cannot open the display " + UTF8ToString(NonEmpty(display) ? display : "") + u" (" + Reason +
                     u"); set ZEPHSE_BACKEND=headless to run without one";
            return false;
          },
          [noSearch]() mutable {
            noSearch.reset();
            InstallOpenedSdlBackend();
          },
          [](const String& Reason) {
            if (auto* unavailable = GDisplayUnavailable.load())
              unavailable(Reason);
            else
              std::fprintf(stderr, "%s\n", StringToUTF8(Reason).c_str());
            // Nothing of the user's is open yet, and nothing can be shown: the start ends here.
            std::fflush(nullptr);
            std::_Exit(1);
          });
      return kind;
    }
    case TDisplayBackendKind::None:
      break;
  }
  return TDisplayBackendKind::None;
}

void SetDisplayErrorHandlers(void (*Refused)(const String& Text), void (*Lost)(),
                             void (*Unavailable)(const String& Text)) {
  SetSdlDisplayErrorHandlers(Refused, Lost);
  GDisplayUnavailable = Unavailable;
}
