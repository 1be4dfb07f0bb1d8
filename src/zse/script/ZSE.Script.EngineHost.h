#pragma once
// The script host of the running skin engine: what skin scripts reach through IZSEScriptHost,
// answered by the skin manager (objects by name, dock sites, skin loading), its theme (styles
// and resources), the skin's custom settings, the program's dialogs and the form docking.
//
// The unit's initialisation installs one host for the process; until a skin manager exists the
// host finds nothing.

#include "rtl/RTL.Objects.h"
#include "zse/script/ZSE.Script.Host.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZSEScriptEngineHost : public TObject, public IZSEScriptHost {
  ZCL_CLASS(TZSEScriptEngineHost, TObject)
 public:
  // Drops the skin loads it queued and not yet run.
  ~TZSEScriptEngineHost() override;

  TComponent* FindObject(StringView Name) override;
  TObject* FindThemeStyle(StringView Name) override;
  TObject* FindResource(StringView Name) override;
  void BeginUpdateResources() override;
  void EndUpdateResources() override;
  // Outside the designer the load is queued after the running script. In the designer the
  // engine holds the edited project, which a package must not replace: nothing is queued.
  bool ApplySkin(StringView SkinName) override;
  void ShowMessage(const String& Message) override;
  bool ExecuteColorPicker(TObject* ColorResource) override;
  bool ExecuteFontPicker(TObject* FontResource) override;
  Variant ConfigGet(StringView Key) override;
  // In the designer no settings are saved when the skin unloads, so a change goes into the skin's
  // settings file once the script is done; otherwise it is saved with the other settings.
  void ConfigSet(StringView Key, const Variant& Value) override;
  bool Dock(TObject* Form, StringView DockSiteName) override;
  bool Undock(TObject* Form) override;
  bool IsFadingEnabled() override;
  bool CopyToClipboard(TObject* Obj) override;
  void SetVisualParent(TObject* Obj, TObject* Parent) override;

 private:
  // The running skin's manager; null before one exists (never creates it).
  static TZSEManager* Manager();
  // The custom settings into the skin's settings file.
  static void WriteCustomSettings();
};

// Unit hooks: install the host, and take it out again when it is still the one installed.
void ScriptEngineHostInitialize();
void ScriptEngineHostFinalize();
