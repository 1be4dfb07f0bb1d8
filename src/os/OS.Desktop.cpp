#include "os/OS.Desktop.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "os/OS.Backend.h"
#include "os/OS.FileAssociation.h"
#include "os/OS.Messages.h"
#include "os/OS.Windows.Internal.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Interfaces.h"

namespace {

std::mutex GPowerLock;
std::unique_ptr<TPowerHost> GPowerHost;                          // guarded by GPowerLock
std::function<std::unique_ptr<TPowerHost>()> GPowerHostMaker;  // guarded by GPowerLock; called once

// The host, made now if its making waited for the first use. GPowerLock held.
TPowerHost* PowerHost() {
  if (GPowerHostMaker) GPowerHost = std::exchange(GPowerHostMaker, nullptr)();
  return GPowerHost.get();
}

std::mutex GAppearanceLock;
TDesktopAppearance GAppearance;  // guarded by GAppearanceLock
// After the lock and the appearance: freed before them at exit, while its thread may report.
std::unique_ptr<TAppearanceHost> GAppearanceHost;

std::map<HWND, bool>& DarkFrames() {  // UI thread
  static auto* frames = new std::map<HWND, bool>;
  return *frames;
}

bool Request(TPowerAction Action, bool Force) {
  std::lock_guard lock(GPowerLock);
  TPowerHost* host = PowerHost();
  if (!host) {
    OutputDebugString(u"power action refused: no session manager");
    return false;
  }
  return host->Request(Action, Force);
}

}  // namespace

void OutputDebugString(StringView Text) {
  static const bool enabled = [] {
    const char* value = std::getenv("ZEPHSE_DEBUG");
    return value && *value && std::string_view(value) != "0";
  }();
  if (!enabled) return;
  const std::string line = StringToUTF8(String(Text)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::unique_ptr<TPowerHost> InstallPowerHost(std::unique_ptr<TPowerHost> Host) {
  std::lock_guard lock(GPowerLock);
  GPowerHostMaker = nullptr;
  std::swap(GPowerHost, Host);
  return Host;
}

void InstallPowerHostAtFirstUse(std::function<std::unique_ptr<TPowerHost>()> Make) {
  std::unique_ptr<TPowerHost> previous;  // freed outside the lock
  std::lock_guard lock(GPowerLock);
  previous = std::move(GPowerHost);
  GPowerHostMaker = std::move(Make);
}

BOOL EnableShutdownPrivilege() {
  std::lock_guard lock(GPowerLock);
  return PowerHost() ? 1 : 0;
}

BOOL ExitWindowsEx(UINT Flags, DWORD) {
  const bool force = (Flags & (EWX_FORCE | EWX_FORCEIFHUNG)) != 0;
  if (Flags & EWX_REBOOT) return Request(TPowerAction::Reboot, force);
  if (Flags & (EWX_SHUTDOWN | EWX_POWEROFF)) return Request(TPowerAction::PowerOff, force);
  return Request(TPowerAction::LogOff, force);
}

BOOL SetSuspendState(BOOL Hibernate, BOOL Force, BOOL) {
  return Request(Hibernate ? TPowerAction::Hibernate : TPowerAction::Suspend, Force != 0);
}

TDesktopAppearance GetDesktopAppearance() {
  std::lock_guard lock(GAppearanceLock);
  return GAppearance;
}

void SetDesktopAppearance(const TDesktopAppearance& Appearance) {
  {
    std::lock_guard lock(GAppearanceLock);
    if (Appearance == GAppearance) return;
    GAppearance = Appearance;
  }
  PostMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
}

bool GetDesktopShowsHiddenFiles() {
  // GTK 4's file chooser and the file manager share the first; GTK 3 programs keep the second,
  // which is asked only where the first does not exist: it is older and must not overrule it.
  for (const char16_t* schema : {u"org.gtk.gtk4.Settings.FileChooser", u"org.gtk.Settings.FileChooser"}) {
    String answer;
    if (RunTool(u"gsettings", {u"get", schema, u"show-hidden"}, answer) != 0) continue;
    while (!answer.empty() && answer.back() <= u' ') answer.pop_back();
    return answer == u"true";
  }
  return false;
}

HRESULT DwmSetWindowAttribute(HWND Window, DWORD Attribute, const void* Value, DWORD Size) {
  if (Attribute != DWMWA_USE_IMMERSIVE_DARK_MODE || !Value || Size != sizeof(BOOL) || !IsWindow(Window) ||
      (GetWindowLong(Window, GWL_STYLE) & WS_CHILD))
    return E_INVALIDARG;
  auto& frames = DarkFrames();
  std::erase_if(frames, [](const auto& Entry) { return !IsWindow(Entry.first); });  // windows gone meanwhile
  const bool dark = *static_cast<const BOOL*>(Value) != 0;
  frames[Window] = dark;
  if (detail::TWindow* w = detail::Find(Window); w && w->Native) w->Native->SetDarkFrame(dark);
  return S_OK;
}

HRESULT DwmGetWindowAttribute(HWND Window, DWORD Attribute, void* Value, DWORD Size) {
  if (Attribute != DWMWA_USE_IMMERSIVE_DARK_MODE || !Value || Size != sizeof(BOOL) || !IsWindow(Window))
    return E_INVALIDARG;
  auto it = DarkFrames().find(Window);
  *static_cast<BOOL*>(Value) = it != DarkFrames().end() && it->second ? 1 : 0;
  return S_OK;
}

std::unique_ptr<TAppearanceHost> InstallAppearanceHost(std::unique_ptr<TAppearanceHost> Host) {
  std::swap(GAppearanceHost, Host);
  return Host;
}
