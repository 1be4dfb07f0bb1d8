#pragma once
// What the desktop session serves beside windows: power actions (logging off, shutting down,
// sleeping), the appearance the user chose (colour scheme, accent colour, contrast) and the
// debug log. The services are hosts that the program installs (logind, the settings portal);
// without them power requests fail and the appearance is what the environment says.

#include <functional>
#include <memory>

#include "os/OS.Types.h"

// ---- debug log ----------------------------------------------------------------------------------

// One line for whoever debugs the program: standard error when ZEPHSE_DEBUG is set, else nowhere.
// Any thread.
void OutputDebugString(StringView Text);

// ---- power actions ------------------------------------------------------------------------------

// ExitWindowsEx flags.
inline constexpr UINT EWX_LOGOFF = 0x00;
inline constexpr UINT EWX_SHUTDOWN = 0x01;
inline constexpr UINT EWX_REBOOT = 0x02;
inline constexpr UINT EWX_FORCE = 0x04;
inline constexpr UINT EWX_POWEROFF = 0x08;
inline constexpr UINT EWX_FORCEIFHUNG = 0x10;

enum class TPowerAction { PowerOff, Reboot, LogOff, Suspend, Hibernate };

// Carries power actions out. Calls come from the thread that asked, one at a time.
class TPowerHost {
 public:
  virtual ~TPowerHost() = default;
  // True when the session's manager took the request. Force: the request must not wait for
  // programs that refuse to end.
  virtual bool Request(TPowerAction Action, bool Force) = 0;
};

// The layer owns the host; null removes it. Returns the previous one.
std::unique_ptr<TPowerHost> InstallPowerHost(std::unique_ptr<TPowerHost> Host);
// The host that Make returns, made at the first power call (EnableShutdownPrivilege included)
// rather than now: finding one may ask a bus. Replaces the installed host.
void InstallPowerHostAtFirstUse(std::function<std::unique_ptr<TPowerHost>()> Make);

// Whether this process may ask for power actions: TRUE when a power host is installed.
BOOL EnableShutdownPrivilege();
// Logs off (EWX_LOGOFF), powers off (EWX_SHUTDOWN, EWX_POWEROFF) or restarts (EWX_REBOOT);
// EWX_FORCE and EWX_FORCEIFHUNG force. FALSE without a host or when the request was refused.
BOOL ExitWindowsEx(UINT Flags, DWORD Reason);
// Sleeps, or hibernates when Hibernate is set. FALSE without a host or when refused.
BOOL SetSuspendState(BOOL Hibernate, BOOL Force, BOOL WakeupEventsDisabled);

// ---- file chooser -------------------------------------------------------------------------------

// Whether the user has the desktop's file chooser show hidden files: the GTK file chooser's
// "show-hidden" setting (GTK 4's or GTK 3's), as gsettings reads it from the desktop's store.
// Without the tool or the setting they are not shown. Runs a tool: ask once per listing.
bool GetDesktopShowsHiddenFiles();

// ---- appearance ---------------------------------------------------------------------------------

enum class TColorScheme { Unknown, NoPreference, Dark, Light };

struct TDesktopAppearance {
  TColorScheme Scheme = TColorScheme::Unknown;
  bool HasAccent = false;
  TColorRef Accent = 0;  // 0x00BBGGRR, when HasAccent
  bool HighContrast = false;

  bool operator==(const TDesktopAppearance&) const = default;
};

// What the desktop told; all unknown until a host reports. The registry's desktop-settings
// values answer from it. Any thread.
TDesktopAppearance GetDesktopAppearance();
// A host reports the desktop's appearance (any thread). When it differs from before, every
// top-level window is sent WM_SYSCOLORCHANGE, as after a change of the system's colours.
void SetDesktopAppearance(const TDesktopAppearance& Appearance);

// The frame the window manager draws around a top-level window: dark or light, where the manager
// takes the hint (the GTK theme variant of the window). Only DWMWA_USE_IMMERSIVE_DARK_MODE (a BOOL)
// is known; E_INVALIDARG for other attributes, sizes or windows. UI thread.
inline constexpr DWORD DWMWA_USE_IMMERSIVE_DARK_MODE = 20;
HRESULT DwmSetWindowAttribute(HWND Window, DWORD Attribute, const void* Value, DWORD Size);
HRESULT DwmGetWindowAttribute(HWND Window, DWORD Attribute, void* Value, DWORD Size);

// Watches the desktop's appearance and reports it through SetDesktopAppearance while it lives.
class TAppearanceHost {
 public:
  virtual ~TAppearanceHost() = default;
};

// The layer owns the host; null removes it. Returns the previous one.
std::unique_ptr<TAppearanceHost> InstallAppearanceHost(std::unique_ptr<TAppearanceHost> Host);
