/*
 * Answers the calls of skin scripts by passing them on to the skin manager, its theme and
 * settings, the dialogs and the forms. The calls that need the manager look it up afresh, so a
 * missing one gives null, false or no effect instead of an error. Work that would disturb the
 * running script, such as a skin load or a settings write, is queued for the main loop under the
 * host's own pointer, and the destructor drops what is still waiting. The two hooks at the end
 * create, install and free the single instance.
 */
#include "zse/script/ZSE.Script.EngineHost.h"

#include "os/OS.Files.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.ColorPicker.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FontPicker.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Types.h"

namespace {

TZSEScriptEngineHost* GEngineHost = nullptr;

template <class T>
T* CastOrRaise(TObject* Obj) {
  // Null passes through as null; only an object of the wrong class raises.
  if (!Obj) return nullptr;
  auto* result = dynamic_cast<T*>(Obj);
  if (!result)
    throw EInvalidCast(u"Invalid class typecast: %s is not %s", {Obj->ClassName(), T::StaticClass()->ClassName()});
  return result;
}

HWND MainFormWindow() {
  TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
  return main ? main->GetHandle() : nullptr;
}

}  // namespace

TZSEScriptEngineHost::~TZSEScriptEngineHost() { TZCLMainThread::RemoveQueuedFor(this); }

TZSEManager* TZSEScriptEngineHost::Manager() { return TZSEManager::Instance(); }

TComponent* TZSEScriptEngineHost::FindObject(StringView Name) {
  TZSEManager* manager = Manager();
  return manager ? dynamic_cast<TComponent*>(manager->FindObject(String(Name))) : nullptr;
}

TObject* TZSEScriptEngineHost::FindThemeStyle(StringView Name) {
  TZSEManager* manager = Manager();
  if (!manager) return nullptr;
  TZSESkinTheme* theme = manager->GetTheme();
  if (SameText(Name, u"Theme:ContextMenu")) return theme->GetStyleMenu();
  if (SameText(Name, u"Theme:Hint")) return theme->GetStyleHint();
  if (SameText(Name, u"Theme:Misc")) return theme->GetStyleMisc();
  return nullptr;
}

TObject* TZSEScriptEngineHost::FindResource(StringView Name) {
  TZSEManager* manager = Manager();
  if (!manager) return nullptr;
  TZCLResourceCollectionItem* item = manager->GetTheme()->GetItems()->FindItem(String(Name));
  return item ? item->GetItemResource() : nullptr;
}

// Pair each call with EndUpdateResources while the same theme is current, since both look the
// theme up when called.
void TZSEScriptEngineHost::BeginUpdateResources() {
  if (TZSEManager* manager = Manager()) manager->GetTheme()->GetItems()->BeginUpdate();
}

void TZSEScriptEngineHost::EndUpdateResources() {
  if (TZSEManager* manager = Manager()) manager->GetTheme()->GetItems()->EndUpdate();
}

// True tells that the package exists, not that it is loaded: the load runs later. The queued
// procedure holds its own copy of the package, as the local one is gone by then.
bool TZSEScriptEngineHost::ApplySkin(StringView SkinName) {
  TZSESkinPackage package;
  if (!TZSESkinManager::FindPackageByName(String(SkinName), package)) return false;
  // In the editor the engine holds the skin being designed, which a load would throw away: it
  // stays, and the script still learns that the skin it named exists, as in the player.
  if (TZSEDesigner::IsDesigning()) return true;
  // The skin that runs the script must outlive it: the load waits for the main loop.
  TZCLMainThread::QueueProc([package] { SkinManager()->LoadSkin(package, true); }, this);
  return true;
}

void TZSEScriptEngineHost::ShowMessage(const String& Message) {
  TCustomForm* active = Screen ? Screen->GetActiveForm() : nullptr;
  // The active form gives caption and owner window; with none, the application's title is used and
  // the box has no owner.
  const String caption = active ? active->GetCaption() : (Application ? Application->GetTitle() : String());
  ShowMessageBox(active ? active->GetHandle() : nullptr, LocalizeSkinText(Message), caption, 0);
}

bool TZSEScriptEngineHost::ExecuteColorPicker(TObject* ColorResource) {
  TZCLResourceColor* resource = CastOrRaise<TZCLResourceColor>(ColorResource);
  if (!resource) return false;
  TAlphaColor color = resource->GetValue();
  // The callback refers to the local color, so it reads the value current at the moment it runs
  // and must not run after Execute has returned.
  return TZCLColorPickerDialog::Execute(color, resource->GetAllowAlpha(), MainFormWindow(), String(),
                                        [resource, &color] { resource->SetValue(color); });
}

bool TZSEScriptEngineHost::ExecuteFontPicker(TObject* FontResource) {
  TZCLResourceFont* resource = CastOrRaise<TZCLResourceFont>(FontResource);
  if (!resource) return false;
  // The dialog gets a scratch font, filled from the resource and copied back by the callback. The
  // holder frees it on return, so the callback must not outlive the call.
  TObjectHolder<TFont> font(Create<TFont>());
  resource->AssignTo(font.Get());
  TFont* f = font.Get();
  return TZCLFontPickerDialog::Execute(f, MainFormWindow(), [resource, f] { resource->Assign(f); });
}

Variant TZSEScriptEngineHost::ConfigGet(StringView Key) {
  TZSEManager* manager = Manager();
  return manager ? manager->GetCustomSettings()->GetValueAsVariant(Key) : Null();
}

void TZSEScriptEngineHost::ConfigSet(StringView Key, const Variant& Value) {
  TZSEManager* manager = Manager();
  if (!manager) return;
  manager->GetCustomSettings()->SetValueAsVariant(Key, Value);
  if (!TZSEDesigner::IsDesigning()) return;
  // After the running script and the load around it, which writes the settings file it opened.
  TZCLMainThread::RemoveQueuedFor(this);
  // While designing, ApplySkin queues nothing, so the call above drops just an earlier write:
  // three changes in one script end in one write with the final values.
  TZCLMainThread::QueueProc([] { WriteCustomSettings(); }, this);
}

void TZSEScriptEngineHost::WriteCustomSettings() {
  TZSEManager* manager = Manager();
  // Checked again here because this runs from the queue, when the manager or its package may have
  // changed.
  if (!manager || !manager->GetPackage().Exists()) return;
  // The file keeps the other sections as they are; the identity makes the next load read it. A
  // file that cannot be written keeps the setting for this session only.
  try {
    ForceDirectories(ExtractFilePath(manager->GetPackage().GetSettingsFileName()));
    TObjectHolder<TZCLIniFile> ini(manager->OpenSettings());
    ini->WriteString(u"!", u"ID", manager->GetManifest()->GetID());
    manager->GetCustomSettings()->ConfigSave(ini.Get());
    ini->UpdateFile();
  } catch (const Exception&) {
  }
}

bool TZSEScriptEngineHost::Dock(TObject* Form, StringView DockSiteName) {
  auto* form = dynamic_cast<TZSEForm*>(Form);
  TZSEManager* manager = Manager();
  if (!form || !manager) return false;
  try {
    // Stays null when the named object is no dock site, and the call then returns false. An empty
    // name leaves the choice to the manager.
    TZSELayoutDockSite* site = nullptr;
    if (!DockSiteName.empty())
      site = dynamic_cast<TZSELayoutDockSite*>(manager->FindObject(String(DockSiteName)));
    else
      manager->FindDockSite(form, site);
    if (!site) return false;
    // The form's own docking: the same checks, restore and hand-over as the form's menu.
    form->Dock(site);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TZSEScriptEngineHost::Undock(TObject* Form) {
  auto* form = dynamic_cast<TZSEForm*>(Form);
  if (!form) return false;
  try {
    TZSELayoutDockSite* site = form->GetDockSite();
    if (!site || !site->CanRelease()) return false;
    form->UndockCentered();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TZSEScriptEngineHost::IsFadingEnabled() { return UIAnimationsEnabled; }

bool TZSEScriptEngineHost::CopyToClipboard(TObject* Obj) {
  IPtr<IZSEHandlerCopyToClipboard> handler;
  if (!Supports(Obj, handler)) return false;
  handler->CopyToClipboard();
  return true;
}

void TZSEScriptEngineHost::SetVisualParent(TObject* Obj, TObject* Parent) {
  TClass controlClass = ZSEControlBaseClass();
  // Controls and layout items take different parents. A control returns here even without the
  // container interface, so it does not fall through to the layout branch.
  if (controlClass && Obj->InheritsFrom(controlClass)) {
    IPtr<IZSEContainedControl> control;
    if (Supports(Obj, control)) control->SetContainer(CastOrRaise<TZSECustomVisualItem>(Parent));
    return;
  }
  // A scene stands for its layout, so the item goes under that layout. A null parent passes both
  // casts and is handed on as null; an object of another class raises.
  if (auto* item = dynamic_cast<TZSELayoutCustomItem*>(Obj)) {
    if (auto* scene = dynamic_cast<TZSEScene*>(Parent))
      item->SetParent(scene->GetLayout());
    else
      item->SetParent(CastOrRaise<TZSELayoutCustomItem>(Parent));
  }
}

void ScriptEngineHostInitialize() {
  if (GEngineHost) return;
  GEngineHost = Create<TZSEScriptEngineHost>();
  SetScriptHost(GEngineHost);
}

void ScriptEngineHostFinalize() {
  if (!GEngineHost) return;
  // Taken out before it is freed, so ScriptHost does not go on returning a freed host; a different
  // host installed since then stays.
  if (ScriptHost() == GEngineHost) SetScriptHost(nullptr);
  Free(GEngineHost);
  GEngineHost = nullptr;
}
