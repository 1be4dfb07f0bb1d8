/*
 * Keeps the program-wide look and behaviour: target DPI, dark mode, colour scheme, accent colour,
 * default font and hint pause. Setters for DPI and colour scheme notify the listeners directly,
 * while dark mode and the native scheme go through UpdateSystemSettings, which rereads the
 * registry and reports all differences in one set of flags. The listener list and the default font
 * are made on first use and released by Finalize. The platform application may be absent, so the
 * code that uses it checks for null.
 */
#include "zcl/ui/ZCL.UI.Application.h"

#include "os/OS.Messages.h"
#include "os/OS.Registry.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.Defaults.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Registry.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {

constexpr Integer DefaultHideHintPause = 10000;
const String ThemesKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const String DwmKey = u"Software\\Microsoft\\Windows\\DWM\\";

TZCLListenerList* GListeners = nullptr;
TFont* GDefaultFont = nullptr;
// The hint pause when there is no platform application (tests, shutdown).
Integer GHideHintPause = DefaultHideHintPause;

void ReadSystemTheme(bool& AppsDark, bool& SystemDark) {
  HKEY key = nullptr;
  if (RegistryOpenKeyForReading(HKEY_CURRENT_USER, ThemesKey, key)) {
    // The registry stores "light" flags, so 0 means dark, and a missing value counts as light.
    AppsDark = RegistryReadInteger(key, u"AppsUseLightTheme", 1) == 0;
    SystemDark = RegistryReadInteger(key, u"SystemUsesLightTheme", 1) == 0;
    RegistryCloseKey(key);
  } else {
    // Without the key, the brightness of the window background decides for both.
    AppsDark = SystemDark = TZCLColors::IsDark(ColorToRGB(clWindow));
  }
}

TAlphaColor ReadAccentColor() {
  HKEY key = nullptr;
  if (!RegistryOpenKeyForReading(HKEY_CURRENT_USER, DwmKey, key)) return 0x00010203;
  // The cast to unsigned keeps the shifts below free of sign extension when the top byte is 0x80
  // or more.
  const Cardinal value = static_cast<Cardinal>(RegistryReadInteger(key, u"AccentColor", 0));
  RegistryCloseKey(key);
  // Stored as 0xAABBGGRR.
  return TAlphaColorHelper::FromARGB(Byte(value >> 24), Byte(value), Byte(value >> 8), Byte(value >> 16));
}

}  // namespace

void TZCLApplication::LoadSettings(TZCLIniFile* Ini, const String& Section) {
  SetTargetDPI(Ini->ReadInteger(Section, u"TargetDPI", 0));
  Integer darkMode = 0;
  // Read as text so that an unreadable entry falls back to 0; the clamp then keeps the cast within
  // the three enum values.
  if (!TryStrToInt(Ini->ReadString(Section, u"DarkMode", String()), darkMode)) darkMode = 0;
  SetDarkMode(static_cast<TZCLBoolean>(std::clamp(darkMode, 0, 2)));
  // Only the low two bytes count. A hue of 0 is no recolouring, whatever the intensity says; an
  // intensity beyond 100 takes the default, as the tint's byte arithmetic would overflow on it.
  const Integer schema = Ini->ReadInteger(Section, u"ColorSchema", 0);
  // The hue is the low byte and the intensity the next one: 0x3C78 is hue 120 at intensity 60.
  const Byte hue = Byte(schema), intensity = Byte(schema >> 8);
  SetColorSchema(hue == 0 || intensity > 100 ? TZCLColorSchema::Default() : TZCLColorSchema::Create(hue, intensity));
  // Must follow SetColorSchema, which switches the native scheme off when the colours change. If
  // it is on, the accent colour then replaces the scheme just loaded.
  SetUseNativeColorSchema(Ini->ReadBool(Section, u"UseNativeColorSchema", false));
  FCatchExceptions = Ini->ReadBool(Section, u"CatchExceptions", true);
  // A pause of 0 or less turns hints off.
  SetHideHintPause(Ini->ReadInteger(Section, u"HideHintPause", DefaultHideHintPause));
}

// The last argument of each call is the default that LoadSettings assumes; the two must stay in
// step.
void TZCLApplication::SaveSettings(TZCLIniFile* Ini, const String& Section) {
  Ini->WriteIntegerDef(Section, u"DarkMode", static_cast<Integer>(FDarkMode), 0);
  Ini->WriteIntegerDef(Section, u"ColorSchema",
                       FColorSchema.IsAssigned() ? FColorSchema.Hue | (FColorSchema.Intensity << 8) : 0, 0);
  Ini->WriteIntegerDef(Section, u"TargetDPI", FTargetDPI, 0);
  Ini->WriteIntegerDef(Section, u"HideHintPause", GetHideHintPause(), DefaultHideHintPause);
  Ini->WriteBoolDef(Section, u"CatchExceptions", FCatchExceptions, true);
  Ini->WriteBoolDef(Section, u"UseNativeColorSchema", FUseNativeColorSchema, false);
}

void TZCLApplication::SetTargetDPI(Integer Value) {
  // 0 is kept because it means "follow the monitor". Other values are limited, so 72 becomes 96.
  if (Value != 0) Value = std::clamp(Value, 96, 480);
  if (Value == FTargetDPI) return;
  FTargetDPI = Value;
  Changed(ZCLAppChangeTargetDPI);
}

Integer TZCLApplication::GetTargetDPI(TCustomForm* Form) {
  if (FTargetDPI != 0) return FTargetDPI;
  return Form ? GetWindowMonitorDPI(Form) : GetSystemDPI();
}

void TZCLApplication::SetDarkMode(TZCLBoolean Value) {
  if (Value == FDarkMode) return;
  FDarkMode = Value;
  // Listeners hear of the mode only if the effective result differs: going from Default to True on
  // a dark system raises no dark mode flag.
  UpdateSystemSettings();
}

void TZCLApplication::SetColorSchema(const TZCLColorSchema& Value) {
  if (Value == FColorSchema) return;
  FColorSchema = Value;
  // Picking a different scheme ends the following of the accent colour, which would otherwise
  // overwrite it at the next system update.
  FUseNativeColorSchema = false;
  Changed(ZCLAppChangeColorSchema);
}

void TZCLApplication::SetUseNativeColorSchema(bool Value) {
  if (Value == FUseNativeColorSchema) return;
  FUseNativeColorSchema = Value;
  // Switching off keeps the current colours, so there is nothing to report.
  if (Value) UpdateSystemSettings();
}

Integer TZCLApplication::GetHideHintPause() {
  return Application ? Application->GetHintHidePause() : GHideHintPause;
}

void TZCLApplication::SetHideHintPause(Integer Value) {
  // Kept here as well, so the value can still be read when there is no platform application.
  GHideHintPause = Value;
  if (Application) {
    Application->SetHintHidePause(Value);
    Application->SetShowHint(Value > 0);
  }
}

TFont* TZCLApplication::GetDefaultFont() {
  if (!GDefaultFont) GDefaultFont = new TFont;
  return GDefaultFont;
}

void TZCLApplication::SetDefaultFont(const String& Name, Integer Height) {
  // A face name holds 31 characters at most, as the platform's font data does.
  constexpr size_t FaceNameLength = 31;
  String name = Name;
  Integer height = Height;
  if (TZCLFontSubstitution substitute = TZCLFontCache::GetSubstitution()) substitute(name, height);
  // The height is given for 96 DPI and scaled after the substitution, which therefore sees
  // unscaled heights. At 144 DPI, -12 becomes -18.
  height = MulDiv(height, GetSystemDPI(), 96);
  TFontDefaults& defaults = TFontDefaults::Current();
  defaults.Name = name.substr(0, FaceNameLength);
  defaults.Height = height;
  // The shared font may already be in use, so it is updated along with the defaults.
  GetDefaultFont()->SetName(defaults.Name);
  GetDefaultFont()->SetHeight(height);
}

// Compares the system's state with the stored fields and updates them all before the single
// notification, so that listeners see a consistent state.
void TZCLApplication::UpdateSystemSettings() {
  bool appsDark = false, systemDark = false;
  ReadSystemTheme(appsDark, systemDark);
  const bool dark = FDarkMode == TZCLBoolean::Default ? appsDark : FDarkMode == TZCLBoolean::True;
  const TAlphaColor accent = ReadAccentColor();

  Byte flags = 0;
  if (accent != FAccentColor) {
    FAccentColor = accent;
    flags |= ZCLAppChangeAccentColor;
  }
  // Comes after the accent update, since the scheme is derived from the stored accent colour.
  if (FUseNativeColorSchema) {
    const TZCLColorSchema schema = TZCLColorSchema::FromColor(FAccentColor);
    if (!(schema == FColorSchema)) {
      FColorSchema = schema;
      flags |= ZCLAppChangeColorSchema;
    }
  }
  if (systemDark != FDarkModeSystem) {
    FDarkModeSystem = systemDark;
    flags |= ZCLAppChangeSystemDarkTheme;
  }
  if (dark != FDarkModeActive) {
    FDarkModeActive = dark;
    flags |= ZCLAppChangeDarkMode;
    // A scheme in use is reported as changed too, so listeners that watch only that flag also
    // refresh on a mode switch.
    if (FColorSchema.IsAssigned()) flags |= ZCLAppChangeColorSchema;
  }
  if (flags) Changed(flags);
}

void TZCLApplication::Changed(Byte Flags) {
  if (!GListeners || Flags == 0) return;
  GListeners->Enum<IZCLApplicationListener>(
      [Flags](const IPtr<IZCLApplicationListener>& Listener) { Listener->Changed(Flags); });
}

void TZCLApplication::ListenerAdd(IZCLApplicationListener* Listener) {
  if (!GListeners) GListeners = new TZCLListenerList(4096);
  GListeners->Add(IPtr<IInterface>(Listener));
}

void TZCLApplication::ListenerRemove(IZCLApplicationListener* Listener) {
  if (!GListeners) return;
  GListeners->Remove(IPtr<IInterface>(Listener));
  // The list goes with its last listener; ListenerAdd makes a new one when needed.
  if (GListeners->Count() == 0) {
    Free(GListeners);
    GListeners = nullptr;
  }
}

HWND TZCLApplication::GetHandle() {
  if (!Application) return nullptr;
  TCustomForm* main = Application->GetMainForm();
  // The main form stands for the program only when it owns the taskbar button. HandleAllocated is
  // asked first because GetHandle would create the window.
  if (main && Application->GetMainFormOnTaskBar() && main->HandleAllocated()) return main->GetHandle();
  return Application->GetHandle();
}

bool TZCLApplication::IsMinimized() {
  HWND window = GetHandle();
  return window && IsIconic(window);
}

void TZCLApplication::Restore() {
  if (IsMinimized()) SendMessage(GetHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
}

void TZCLApplication::Terminate() {
  TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
  // Closing the main form lets its own close handling run; without a window, the message loop is
  // ended directly. Both messages are posted, so the call returns at once.
  if (main && main->HandleAllocated())
    PostMessage(main->GetHandle(), WM_CLOSE, 0, 0);
  else
    PostQuitMessage(0);
}

bool TZCLApplication::IsTerminating() {
  // A missing application counts as terminating.
  return !Application || Application->GetComponentState().Contains(csDestroying);
}

void TZCLApplication::BeginModal(TZCLModalToken& Token, HWND Keep) {
  // A token still active is ended first; otherwise its window list would be overwritten and those
  // windows would stay disabled.
  EndModal(Token);
  if (Application) Application->ModalStarted();
  Token.Active = true;
  Token.Windows = DisableTaskWindows(Keep);
}

void TZCLApplication::EndModal(TZCLModalToken& Token) {
  if (!Token.Active) return;
  // The list is moved out and the token reset before any window is enabled, so a nested or
  // repeated EndModal does nothing.
  const std::vector<HWND> windows = std::move(Token.Windows);
  Token = TZCLModalToken();
  EnableTaskWindows(windows);
  if (Application) Application->ModalFinished();
}

void TZCLApplication::Initialize() {
  FCatchExceptions = true;
  UpdateSystemSettings();
}

void TZCLApplication::Finalize() {
  delete GDefaultFont;
  // With both pointers null, a late ListenerRemove or Changed simply returns.
  GDefaultFont = nullptr;
  Free(GListeners);
  GListeners = nullptr;
}
