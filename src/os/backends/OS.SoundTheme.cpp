#include "os/backends/OS.SoundTheme.h"

#include <dlfcn.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "os/OS.Desktop.h"

namespace {

struct ca_context;
using TCreate = int (*)(ca_context**);
using TDestroy = int (*)(ca_context*);
using TPlay = int (*)(ca_context*, uint32_t, ...);  // properties as name, value pairs; null ends them
using TStrError = const char* (*)(int);

// The library and one context for the process; both live as long as a sink refers to them.
class TSoundTheme {
 public:
  // The library stays loaded: its sound drivers keep process-wide state that outlives a context.
  ~TSoundTheme() {
    if (FContext) FDestroy(FContext);
  }

  bool Open(const std::string& Library) {
    FLibrary = dlopen(Library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FLibrary) return false;
    auto create = reinterpret_cast<TCreate>(dlsym(FLibrary, "ca_context_create"));
    FDestroy = reinterpret_cast<TDestroy>(dlsym(FLibrary, "ca_context_destroy"));
    FPlay = reinterpret_cast<TPlay>(dlsym(FLibrary, "ca_context_play"));
    FStrError = reinterpret_cast<TStrError>(dlsym(FLibrary, "ca_strerror"));
    return create && FDestroy && FPlay && create(&FContext) == 0 && FContext;
  }

  void Play(UINT Type) {
    // The library serialises calls on one context itself; a sound plays without blocking.
    const int result = FPlay(FContext, 0, "event.id", detail::SoundThemeEvent(Type), "event.description",
                             "message sound", "application.name", "ZEPHSE", static_cast<const char*>(nullptr));
    if (result != 0)
      OutputDebugString(u"message sound not played: " +
                        UTF8ToString(FStrError ? FStrError(result) : std::to_string(result).c_str()));
  }

 private:
  void* FLibrary = nullptr;
  ca_context* FContext = nullptr;
  TDestroy FDestroy = nullptr;
  TPlay FPlay = nullptr;
  TStrError FStrError = nullptr;
};

}  // namespace

namespace detail {
const char* SoundThemeEvent(UINT Type) {
  switch (Type) {
    case MB_SOUNDHAND:
      return "dialog-error";
    case MB_SOUNDQUESTION:
      return "dialog-question";
    case MB_SOUNDEXCLAMATION:
      return "dialog-warning";
    case MB_SOUNDASTERISK:
      return "dialog-information";
    default:
      return "bell";
  }
}
}  // namespace detail

TMessageBeepSink CreateSoundThemeSink(const std::string& Library) {
  auto theme = std::make_shared<TSoundTheme>();
  if (!theme->Open(Library.empty() ? "libcanberra.so.0" : Library)) {
    OutputDebugString(u"no message sounds: the sound-theme library cannot be opened");
    return nullptr;
  }
  return [theme](UINT Type) { theme->Play(Type); };
}

TMessageBeepSink CreateSoundThemeSinkAtFirstBeep(const std::string& Library) {
  struct TState {
    std::once_flag Opened;
    TMessageBeepSink Sounds;
  };
  auto state = std::make_shared<TState>();
  return [state, Library](UINT Type) {
    std::call_once(state->Opened, [&] { state->Sounds = CreateSoundThemeSink(Library); });
    if (state->Sounds) {
      state->Sounds(Type);
      return;
    }
    // What a beep does with no sink: the terminal bell, where someone sees the terminal.
    if (isatty(STDERR_FILENO)) (void)!write(STDERR_FILENO, "\a", 1);
  };
}
