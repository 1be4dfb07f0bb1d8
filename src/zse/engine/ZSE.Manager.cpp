#include "zse/engine/ZSE.Manager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

#include "os/OS.Files.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.ErrorDialog.h"
#include "zse/engine/ZSE.Expressions.h"
#include "zse/engine/ZSE.Forms.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Types.h"

std::function<void(const String& Text)> ZSEShowLoadError = [](const String& Text) { ShowErrorDialog(Text, nullptr); };

namespace {

TZSEManager* GManager = nullptr;

// Depth-first among the components Root owns.
TComponent* FindOwned(TComponent* Root, const String& Name) {
  for (Integer i = 0; i < Root->GetComponentCount(); ++i) {
    TComponent* c = Root->GetComponent(i);
    if (zcSameText(c->GetName(), Name)) return c;
    if (TComponent* found = FindOwned(c, Name)) return found;
  }
  return nullptr;
}

// Whether the program's colour schema has been another than the default since an engine first
// listened for it. Until then no element carries a schema, and the default applied to elements
// a load has just made leaves every one of them as it is.
bool GColorSchemaChanged = false;

void NoteColorSchema() {
  if (!(TZCLApplication::GetColorSchema() == TZCLColorSchema::Default())) GColorSchemaChanged = true;
}

// The node at Path below the document, or null; nothing is created.
TZCLXMLNode* FindPath(TZCLXMLNode* Document, const TZCLXMLNodePath& Path) {
  TZCLXMLNode* node = nullptr;
  return Document->TryFindNodeByPath(Path, node, false) ? node : nullptr;
}

}  // namespace

TZSEManager* SkinManager() {
  if (!GManager) GManager = Create<TZSEManager>();
  return GManager;
}

void ZSEManagerFinalize() {
  TZSEScriptedValues::Clear();
  // The manager stays reachable while it frees its forms, which leave its lists.
  Free(GManager);
  GManager = nullptr;
}

// ---- values set by scripts in design mode --------------------------------------------------------

namespace {
// A property's value: its text (the form the schema stores), or the component it refers to.
struct TScriptedValue {
  String Text;
  TComponent* Ref = nullptr;
};

struct TScriptedEntry {
  TComponent* Root;  // null for a theme resource, which lives as long as its item
  TObject* Object;
  PPropInfo Prop;
  bool IsRef;
  TScriptedValue Designed, Run;
  bool Gone = false;  // freed while a build held the designed values
};

std::vector<TScriptedEntry> GScripted;
TZCLComponentFreeNotifier* GScriptedNotifier = nullptr;
bool GScriptedSwapping = false;

bool SameValue(const TScriptedValue& A, const TScriptedValue& B) { return A.Ref == B.Ref && A.Text == B.Text; }

bool ReadValue(TObject* Object, PPropInfo Prop, bool IsRef, TScriptedValue& Value) {
  if (IsRef) {
    Value.Ref = dynamic_cast<TComponent*>(GetObjectProp(Object, Prop));
    return true;
  }
  return TRTTI::TryGetPropValueAsString(Object, Prop, Value.Text);
}

void WriteValue(const TScriptedEntry& Entry, const TScriptedValue& Value) {
  if (Entry.IsRef)
    SetObjectProp(Entry.Object, Entry.Prop, Value.Ref);
  else
    TRTTI::SetPropValueFromString(Entry.Object, Entry.Prop, Value.Text);
}

void Watch(TComponent* Component) {
  if (!Component) return;
  if (!GScriptedNotifier) {
    GScriptedNotifier = Create<TZCLComponentFreeNotifier>(nullptr);
    GScriptedNotifier->OnFreeNotification = TZCLFreeNotificationEvent([](TObject*, TComponent* Gone) {
      for (TScriptedEntry& e : GScripted) e.Gone = e.Gone || e.Root == Gone || e.Object == Gone;
      // Entries stay in place while a build holds the designed values: it puts the others back.
      if (!GScriptedSwapping) std::erase_if(GScripted, [](const TScriptedEntry& E) { return E.Gone; });
      for (TScriptedEntry& e : GScripted) {
        if (e.Designed.Ref == Gone) e.Designed.Ref = nullptr;
        if (e.Run.Ref == Gone) e.Run.Ref = nullptr;
      }
    });
  }
  Component->FreeNotification(GScriptedNotifier);
}

// A theme resource has no free notification: it is alive while an item of the theme holds it.
bool Alive(const TScriptedEntry& Entry) {
  if (Entry.Root) return true;
  TZCLResourceCollectionItems* items = SkinManager()->GetTheme()->GetItems();
  for (Integer i = 0; i < items->GetCount(); ++i)
    if (items->GetItem(i)->GetItemResource() == Entry.Object) return true;
  return false;
}

bool IsThemeResource(TObject* Object) {
  TScriptedEntry probe{nullptr, Object, nullptr, false, {}, {}, false};
  return dynamic_cast<TZCLResource*>(Object) && Alive(probe);
}
}  // namespace

void TZSEScriptedValues::Change(TObject* Root, TObject* Object, PPropInfo Prop, const std::function<void()>& Write) {
  if (!TZSEDesigner::IsDesigning() || GScriptedSwapping || !Object || !Prop) {
    Write();
    return;
  }
  auto* root = dynamic_cast<TComponent*>(Root);
  if (!root && !IsThemeResource(Root)) {
    Write();
    return;
  }
  bool isRef = false;
  if (Prop->PropType->Kind == tkClass) {
    TClass propClass = GetObjectPropClass(Prop);
    isRef = propClass && propClass->InheritsFrom(TComponent::StaticClass());
    if (!isRef) {
      // A resource property is written through its resource's value (colours, numbers).
      TObject* resource = GetObjectProp(Object, Prop);
      PPropInfo value = resource ? GetPropInfo(resource, u"Value") : nullptr;
      if (!value || value->PropType->Kind == tkClass) {
        Write();
        return;
      }
      Object = resource;
      Prop = value;
    }
  }
  auto it = std::find_if(GScripted.begin(), GScripted.end(),
                         [&](const TScriptedEntry& E) { return E.Object == Object && E.Prop == Prop; });
  TScriptedValue current;
  if (!ReadValue(Object, Prop, isRef, current)) {
    Write();
    return;
  }
  if (it == GScripted.end()) {
    Watch(root);
    Watch(dynamic_cast<TComponent*>(Object));
    Watch(current.Ref);
    GScripted.push_back({root, Object, Prop, isRef, current, current, false});
    it = std::prev(GScripted.end());
  } else if (!SameValue(current, it->Run)) {
    // The designer set it since the script did: that is the design now.
    it->Designed = current;
    Watch(current.Ref);
  }
  Write();
  // Found again: the write may have run other scripts or freed what an entry named.
  it = std::find_if(GScripted.begin(), GScripted.end(),
                    [&](const TScriptedEntry& E) { return E.Object == Object && E.Prop == Prop; });
  if (it == GScripted.end()) return;
  if (ReadValue(Object, Prop, isRef, it->Run))
    Watch(it->Run.Ref);
  else
    GScripted.erase(it);
}

void TZSEScriptedValues::WithDesignedValues(const std::function<void()>& Work) {
  if (GScripted.empty() || GScriptedSwapping) {
    Work();
    return;
  }
  // A property the designer has set since the script did is the designer's from now on.
  std::erase_if(GScripted, [](const TScriptedEntry& E) {
    TScriptedValue current;
    return !Alive(E) || !ReadValue(E.Object, E.Prop, E.IsRef, current) || !SameValue(current, E.Run);
  });
  GScriptedSwapping = true;
  std::vector<TScriptedEntry*> swapped;
  for (TScriptedEntry& e : GScripted) {
    try {
      WriteValue(e, e.Designed);
      swapped.push_back(&e);
    } catch (const Exception&) {
    }
  }
  TScopeGuard restore([&] {
    for (auto it = swapped.rbegin(); it != swapped.rend(); ++it) try {
        if (!(*it)->Gone) WriteValue(**it, (*it)->Run);
      } catch (const Exception&) {
      }
    GScriptedSwapping = false;
    std::erase_if(GScripted, [](const TScriptedEntry& E) { return E.Gone; });
  });
  Work();
}

void TZSEScriptedValues::Clear() {
  GScripted.clear();
  FreeAndNil(GScriptedNotifier);
}

// ---- manager -----------------------------------------------------------------------------------

TZSEManager::TZSEManager(TComponent* AOwner)
    : TComponent(AOwner),
      FDetails(Create<TZSESkinDetails>()),
      FFonts(Create<TZSESkinFonts>()),
      FManifest(Create<TZSESkinManifest>()),
      FTheme(Create<TZSESkinTheme>(nullptr)),
      FLocalizations(new TZSECustomLocalizations()),
      FProviders(new TZSECustomProviders()),
      FCustomSettings(Create<TZSECustomSettings>()) {
  TZSESkinTheme::SetCurrent(FTheme);
  // Skin controls, popup menus and the package builder read the loaded skin's manifest.
  TZSESkinManifest::SetCurrent(FManifest);
  NoteColorSchema();
  TZCLApplication::ListenerAdd(this);
  LangAddListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  FTheme->ListenerAdd(this);
  TZSEScene::OnRegisterInMenuChanged = {this, &TZSEManager::RegisterInMenuChanged};
}

TZSEManager::~TZSEManager() {
  TZSEScene::OnRegisterInMenuChanged = nullptr;
  FToolbarForms.clear();
  ToolbarFormsChanged();
  FTheme->ListenerRemove(this);
  LangRemoveListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  TZCLApplication::ListenerRemove(this);
  Clear();
  if (TZSESkinTheme::GetCurrent() == FTheme) TZSESkinTheme::SetCurrent(nullptr);
  if (TZSESkinManifest::GetCurrent() == FManifest) TZSESkinManifest::SetCurrent(nullptr);
  Free(FCustomSettings);
  delete FProviders;
  delete FLocalizations;
  Free(FTheme);
  Free(FManifest);
  Free(FFonts);
  Free(FDetails);
  if (GManager == this) GManager = nullptr;
}

TZSEManager* TZSEManager::Instance() { return GManager; }

TObject* TZSEManager::FindObject(const String& Name) {
  if (Name.empty()) return nullptr;
  if (TComponent* c = FindComponent(Name)) return c;
  if (TComponent* c = TZSEBindingProviders::Find(Name)) return c;
  for (Integer i = 0; i < TZSEBindingProviders::List()->GetCount(); ++i)
    if (TComponent* c = FindOwned(TZSEBindingProviders::List()->GetItems(i), Name)) return c;
  if (TZSEBaseForm* main = GetMainForm())
    if (TComponent* c = FindOwned(main, Name)) return c;
  for (Integer i = 0; i < FProviders->GetCount(); ++i)
    if (zcSameText(FProviders->GetItems(i)->GetName(), Name)) return FProviders->GetItems(i);
  for (Integer i = 0; i < FProviders->GetCount(); ++i)
    if (TComponent* c = FindOwned(FProviders->GetItems(i), Name)) return c;
  if (TZSEBaseForm* form = FindForm(Name)) return form;
  for (TZSEBaseForm* form : FForms)
    if (auto* skinForm = dynamic_cast<TZSEForm*>(form)) {
      TZSELayoutCustomItem* item = nullptr;
      if (skinForm->GetLayout()->FindItem(Name, item)) return item;
    }
  return OnFindObject ? OnFindObject(Name) : nullptr;
}

TZSEBaseForm* TZSEManager::FindForm(const String& Name) const {
  for (TZSEBaseForm* form : FForms)
    if (zcSameText(form->GetName(), Name)) return form;
  return nullptr;
}

bool TZSEManager::FindControl(const String& Name, TComponent*& Control) const {
  for (TComponent* c : FControls)
    if (SameText(c->GetName(), Name)) {
      Control = c;
      return true;
    }
  Control = nullptr;
  return false;
}

String TZSEManager::GenerateUniqueName(const String& Base) {
  if (!FindObject(Base)) return Base;
  for (Integer i = 1;; ++i) {
    const String name = Base + IntToStr(i);
    if (!FindObject(name)) return name;
  }
}

String TZSEManager::GenerateName(TComponent* Component) { return GenerateUniqueName(SchemaGetClassName(Component)); }

void TZSEManager::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  TComponent::ValidateRename(AComponent, CurName, NewName);
  // Unnamed (and a component leaving the manager is renamed to nothing) never clashes.
  if (NewName.empty()) return;
  // Every element of a load comes here: names of another length, most of them, are told apart
  // without the call (zcSameText's own first test).
  for (TZSEBaseForm* form : FForms)
    if (form->GetName().size() == NewName.size() && form != AComponent && zcSameText(form->GetName(), NewName))
      throw EComponentError(u"A component named %s already exists", {NewName});
}

TZSEScene* TZSEManager::CreateForm(const String& Name) {
  TObjectHolder<TZSEScene> form(Create<TZSEScene>(nullptr));
  form->SetCreatedBySkinManager(true);
  FCreatedForms.push_back(form.Get());
  TScopeGuard unlist([this] { FCreatedForms.pop_back(); });
  ValidateRename(form.Get(), String(), Name);
  form->SetName(Name);
  // In design mode the desktop hosts every skin form; one of its own would show as a window
  // beside the editor.
  if (TWinControl* parent = TZSEDesigner::GetFormsParent()) form->SetParent(parent);
  unlist.Dismiss();
  return form.Release();
}

TComponent* TZSEManager::CreateProvider(const String& Name, TClass Class) {
  auto* provider = Class->Create<TComponent>(static_cast<TComponent*>(nullptr));
  TScopeGuard freeProvider([&] { Free(provider); });
  provider->SetName(Name);
  freeProvider.Dismiss();
  FOwnedProviders.push_back(provider);
  FProviders->Add(provider);
  provider->FreeNotification(this);
  return provider;
}

void TZSEManager::UpdateProviderActions() {
  std::vector<TBasicAction*> actions;
  for (TComponent* provider : FOwnedProviders)
    if (auto* action = dynamic_cast<TBasicAction*>(provider)) actions.push_back(action);
  // An update may free a provider: those gone are skipped.
  for (TBasicAction* action : actions)
    if (std::find(FOwnedProviders.begin(), FOwnedProviders.end(), action) != FOwnedProviders.end()) action->Update();
}

void TZSEManager::RegisterForm(TZSEBaseForm* Form) {
  if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end()) FForms.push_back(Form);
  FDockSitesStamp = 0;
}

void TZSEManager::ReorderForms(const std::vector<TZSEBaseForm*>& Order) {
  std::vector<TZSEBaseForm*> listed;
  for (TZSEBaseForm* form : Order)
    if (std::find(FForms.begin(), FForms.end(), form) != FForms.end() &&
        std::find(listed.begin(), listed.end(), form) == listed.end())
      listed.push_back(form);
  auto next = listed.begin();
  for (TZSEBaseForm*& slot : FForms)
    if (std::find(listed.begin(), listed.end(), slot) != listed.end()) slot = *next++;
  FDockSitesStamp = 0;
}

void TZSEManager::UnregisterForm(TZSEBaseForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  FDockSitesStamp = 0;
  FCreatedForms.erase(std::remove(FCreatedForms.begin(), FCreatedForms.end(), Form), FCreatedForms.end());
  FMenuForms.erase(std::remove(FMenuForms.begin(), FMenuForms.end(), Form), FMenuForms.end());
  if (std::find(FToolbarForms.begin(), FToolbarForms.end(), Form) != FToolbarForms.end()) {
    FToolbarForms.erase(std::remove(FToolbarForms.begin(), FToolbarForms.end(), Form), FToolbarForms.end());
    ToolbarFormsChanged();
  }
}

void TZSEManager::UpdateMenuForms(TZSEBaseForm* Form, bool Listed) {
  const auto it = std::find(FMenuForms.begin(), FMenuForms.end(), Form);
  if (Listed && it == FMenuForms.end())
    FMenuForms.push_back(Form);
  else if (!Listed && it != FMenuForms.end())
    FMenuForms.erase(it);
}

void TZSEManager::RegisterInMenuChanged(TObject* Sender) {
  if (auto* scene = dynamic_cast<TZSEScene*>(Sender)) UpdateMenuForms(scene, scene->GetRegisterInMenu());
}

void TZSEManager::UpdateToolbarForms(TZSEBaseForm* Form) {
  const bool listed = std::find(FToolbarForms.begin(), FToolbarForms.end(), Form) != FToolbarForms.end();
  const bool toolbar = Form->GetToolBar()->GetDocked() && !Form->GetComponentState().Contains(csDestroying);
  if (listed == toolbar) return;
  if (toolbar)
    FToolbarForms.push_back(Form);
  else
    FToolbarForms.erase(std::remove(FToolbarForms.begin(), FToolbarForms.end(), Form), FToolbarForms.end());
  ToolbarFormsChanged();
}

void TZSEManager::ToolbarFormsChanged() {
  if (!FToolbarForms.empty()) {
    if (!FFloatArrowTimer) FFloatArrowTimer = new TZCLTimer({this, &TZSEManager::FloatArrowTick}, 100, true);
    return;
  }
  if (FFloatArrowTimer) {
    TZCLTimer* timer = FFloatArrowTimer;
    FFloatArrowTimer = nullptr;
    Free(timer);
  }
  if (FFloatArrow) FFloatArrow->Release();
}

void TZSEManager::FloatArrowTick(TObject*) {
  if (TZCLMenuLoop::IsActive()) return;
  TPoint cursor;
  GetCursorPos(cursor);
  TMonitor* monitor = Screen ? Screen->MonitorFromPoint(cursor) : nullptr;
  const Integer dpi = monitor ? monitor->GetPixelsPerInch() : 96;
  TZSEScreenEdgePlacement place;
  TZSEBaseForm* match = nullptr;
  // The pointer on the edge's last pixel counts also when the theme has no arrow image.
  if (TZSEToolbarHelper::GetEdgeAtPoint(cursor, std::max(1, FTheme->GetFloatArrowSize(dpi)), place))
    for (TZSEBaseForm* form : FToolbarForms) {
      // Hidden as a toolbar: docked at an edge, its window not shown.
      if (form->GetVisible() || form->GetToolBar()->GetEdge() != place.Edge) continue;
      if (form->GetToolBar()->GetResolvedMonitor() != place.MonitorIndex) continue;
      match = form;
      break;
    }
  if (!match) {
    if (FFloatArrow) FFloatArrow->Release();
    return;
  }
  if (!FFloatArrow) {
    FFloatArrow = new TZSEFloatArrowImpl(this);
    FFloatArrow->FreeNotification(this);
  }
  if (FFloatArrow->GetTarget() == match) return;
  // The theme's arrow for the form's edge, at the form's DPI: the arrow takes its size from it.
  TZCLSkinImageSetItem* arrow = FFloatArrow->GetImage();
  if (TZCLSkinImage* image = FTheme->GetFloatArrowImage(match->GetToolBar()->GetEdge(), match->GetCurrentDpi())) {
    arrow->Assign(image);
    if (!dynamic_cast<TZCLSkinImageSetItem*>(image)) arrow->SetDPI(96);
  } else {
    arrow->Clear();
  }
  FFloatArrow->Show(match);
}

void TZSEManager::RegisterControl(TComponent* Control) {
  if (FControlSet.insert(Control).second) FControls.push_back(Control);
}

namespace {
// Both lists hold a control once, and a skin's controls go last first: searched from the end,
// one leaving is found at once instead of after a pass over every control of the skin.
void EraseListed(std::vector<TComponent*>& List, TComponent* Item) {
  const auto it = std::find(List.rbegin(), List.rend(), Item);
  if (it != List.rend()) List.erase(std::next(it).base());
}
}  // namespace

void TZSEManager::UnregisterControl(TComponent* Control) {
  if (FControlSet.erase(Control)) EraseListed(FControls, Control);
  EraseListed(FLoadingControls, Control);
}

bool TZSEManager::IsCreatedForm(TZSEBaseForm* Form) const {
  return std::find(FCreatedForms.begin(), FCreatedForms.end(), Form) != FCreatedForms.end();
}

namespace {
void CollectSites(TZSELayoutCustomItem* Item, std::vector<TZSELayoutDockSite*>& Sites) {
  if (auto* site = dynamic_cast<TZSELayoutDockSite*>(Item)) Sites.push_back(site);
  for (Integer i = 0; i < Item->GetCount(); ++i) CollectSites(Item->GetItem(i), Sites);
}
}  // namespace

std::vector<TZSELayoutDockSite*> TZSEManager::GetDockSites() const {
  // Taken from the layouts again once any of them changed: a site leaves with its layout, never
  // dangling here. Each form's settings ask while the layouts stay as they are.
  const UInt64 stamp = TZSELayoutCustomItem::GetStructureStamp();
  if (FDockSitesStamp != stamp) {
    FDockSites.clear();
    for (TZSEBaseForm* form : FForms)
      if (auto* skinForm = dynamic_cast<TZSEForm*>(form)) CollectSites(skinForm->GetLayout(), FDockSites);
    FDockSitesStamp = stamp;
  }
  return FDockSites;
}

bool TZSEManager::FindDockSite(TZSEBaseForm* Form, TZSELayoutDockSite*& Site) const {
  for (TZSELayoutDockSite* site : GetDockSites())
    if (site->IsDefault(Form) && site->CanAccept(Form)) {
      Site = site;
      return true;
    }
  Site = nullptr;
  return false;
}

void TZSEManager::CollectDockSites(TZSEBaseForm* Form, TZSEBaseForm* Holder,
                                   std::vector<TZSELayoutDockSite*>& List) const {
  if (!Holder || !Holder->GetVisible()) return;
  for (TZSELayoutDockSite* site : GetDockSites())
    if (site->GetForm() == Holder && site->CanAccept(Form)) List.push_back(site);
}

void TZSEManager::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FFloatArrow) FFloatArrow = nullptr;
  if (std::find(FOwnedProviders.begin(), FOwnedProviders.end(), AComponent) != FOwnedProviders.end()) {
    FOwnedProviders.erase(std::remove(FOwnedProviders.begin(), FOwnedProviders.end(), AComponent),
                          FOwnedProviders.end());
    FProviders->Remove(AComponent);
  }
}

// ---- loading and saving ----

void TZSEManager::LoadSkin(const TZSESkinPackage& Package, bool ShowErrors) {
  if (FLoaded && Package == FPackage && (Package.IsDefault() ? 0 : Package.GetAge()) == FPackageStamp) return;
  try {
    TObjectHolder<TZSESkinLoader> loader(Create<TZSESkinLoader>(this));
    loader->LoadPackage(Package);
  } catch (const Exception& e) {
    if (ShowErrors && (Package.IsDefault() || Package.Exists()) && ZSEShowLoadError) {
      // The stack where the error was raised follows the message (when it was captured).
      const String trace = e.GetStackTrace();
      const String text = trace.empty() ? e.GetMessage() : e.GetMessage() + u"\r\n" + trace;
      ZSEShowLoadError(Format(u"Can't load skin \"%s\": %s", {Package.GetName(), text}));
    }
  }
}

void TZSEManager::LoadFromSkin(TZSESkin* Skin) {
  TObjectHolder<TZSESkinLoader> loader(Create<TZSESkinLoader>(this));
  loader->LoadSkin(Skin);
}

void TZSEManager::SaveToSkin(TZSESkin* Skin) {
  TObjectHolder<TZSESkinBuilder> builder(Create<TZSESkinBuilder>(this));
  TZSEScriptedValues::WithDesignedValues([&] { builder->Build(Skin); });
}

void TZSEManager::UnloadSkin() {
  FUnloading = true;
  const bool release = ZCLSkinImageSetPackReleasedItems;
  ZCLSkinImageSetPackReleasedItems = false;
  try {
    NotifyUnloading();
    Clear();
  } catch (...) {
    FUnloading = false;
    ZCLSkinImageSetPackReleasedItems = release;
    throw;
  }
  FUnloading = false;
  ZCLSkinImageSetPackReleasedItems = release;
}

namespace {
// A control is reached from the providers' owners and from the engine's list, and its subclass
// answers for it: each is reset once, since a reset rebuilds its styles and lays its view out.
void ResetSchemaDefaults(TComponent* Component, std::unordered_set<IZSESchemaDefaults*>& Reset) {
  IPtr<IZSESchemaDefaults> defaults;
  if (Supports(Component, defaults) && Reset.insert(defaults.get()).second) defaults->SetSchemaDefaults();
  for (Integer i = 0; i < Component->GetComponentCount(); ++i) ResetSchemaDefaults(Component->GetComponent(i), Reset);
}
}  // namespace

void TZSEManager::Clear() {
  FLoaded = false;
  TZSEScriptedValues::Clear();
  while (!FOwnedProviders.empty()) {
    TComponent* provider = FOwnedProviders.back();
    FOwnedProviders.pop_back();
    FProviders->Remove(provider);
    Free(provider);
  }
  FProviders->Clear();
  while (!FCreatedForms.empty()) {
    TZSEBaseForm* form = FCreatedForms.back();
    UnregisterForm(form);
    Free(form);
  }
  FLocalizations->Clear();
  RemoveTexts();
  FDetails->Clear();
  FManifest->Reset();
  FFonts->Clear();
  TZSEExpressionGlobalVariables::Clear();
  if (!FUnloading) {
    std::unordered_set<IZSESchemaDefaults*> reset;
    for (Integer i = 0; i < TZSEBindingProviders::List()->GetCount(); ++i)
      ResetSchemaDefaults(TZSEBindingProviders::List()->GetItems(i), reset);
    for (TComponent* c : FControls) ResetSchemaDefaults(c, reset);
  }
}

void TZSEManager::NotifyUnloading() {
  FLoaded = false;
  Broadcast(ZSEMessageNotify, ZSEFormNotifySkinUnloading, 0);
  // Looked up in a set: a pass over the loading list per control is quadratic in a skin's controls.
  std::unordered_set<TComponent*> loading(FLoadingControls.begin(), FLoadingControls.end());
  for (TComponent* c : std::vector<TComponent*>(FControls))
    if (auto* item = TZSECustomVisualItem::AsVisualItem(c); item && loading.insert(c).second) {
      FLoadingControls.push_back(c);
      item->BeginSkinLoad();
    }
}

void TZSEManager::NotifyLoaded() {
  // Only the controls that entered the loading state leave it: one created during the load
  // never entered it.
  const std::vector<TComponent*> loading = std::move(FLoadingControls);
  FLoadingControls.clear();
  for (TComponent* c : loading)
    if (FControlSet.count(c))
      if (auto* item = TZSECustomVisualItem::AsVisualItem(c)) item->EndSkinLoad();
  FLoadErrorText.clear();
  FLoaded = true;
  Broadcast(ZSEMessageNotify, ZSENotifyLoaded, 0);
  Broadcast(ZSEMessageNotify, ZSENotifyLoadEnd, 0);
  Broadcast(ZSEMessageNotify, ZSEFormNotifySkinLoaded, 0);
  if (!FLoadErrorText.empty()) throw EZSEException(FLoadErrorText);
}

void TZSEManager::GetDPI(Integer DPI, bool IgnoreForcedScaleFactor, Integer& RenderDPI, Integer& DisplayScale,
                         Integer& RenderScale) const {
  // The design desktop zooms by the DPI it gives the forms: they draw at it, with no zoom of their own
  // (a zoom buffer would scale the content a second time).
  if (TZSEDesigner::IsDesigning()) {
    RenderDPI = DPI;
    DisplayScale = 1;
    RenderScale = 1;
    return;
  }
  if (FScaleFactor != 0 && !IgnoreForcedScaleFactor)
    DPI = ScaleFactorToDPI(static_cast<TZSEScalingFactor>(FScaleFactor));
  FManifest->GetScaling(DPI, RenderDPI, DisplayScale, RenderScale);
}

void TZSEManager::ScaleFont(TFont* Font) const {
  if (FTextScale == 100) return;
  // The height is taken as a 96-DPI one: a positive (cell) height, or 0, becomes its character
  // height first.
  FontSetHeightForDPI(Font, Font->GetHeight(), static_cast<Integer>(std::lround(FTextScale * 96 / 100.0)));
}

// ---- settings ----

TZCLIniFile* TZSEManager::OpenSettings() {
  TZCLIniFile* ini = FPackage.CreateSettingsFile();
  if (ini->ReadString(u"!", u"ID", String()) != FManifest->GetID() || !ini->ExistsKey(u"!", u"ID")) ini->Clear();
  return ini;
}

void TZSEManager::SaveSettings() {
  if (!FLoaded || !FPackage.Exists()) return;
  TObjectHolder<TZCLIniFile> ini(FPackage.CreateSettingsFile());
  ini->Clear();
  ini->WriteString(u"!", u"ID", FManifest->GetID());
  FProviders->ConfigSave(ini.Get());
  for (TZSEBaseForm* form : FForms) form->SaveSettings(ini.Get());
  FSharedSettings = ini->ReadSection(u"shared");
  FCustomSettings->ConfigSave(ini.Get());
  ini->UpdateFile();
}

void TZSEManager::LoadSettings() {
  TObjectHolder<TZCLIniFile> ini(OpenSettings());
  FCustomSettings->ConfigLoad(ini.Get());
  ini->WriteSection(u"shared", FSharedSettings);
  FProviders->ConfigLoad(ini.Get());
  for (auto it = FForms.rbegin(); it != FForms.rend(); ++it) (*it)->LoadSettings(ini.Get());
  ini->UpdateFile();
}

// ---- notices ----

void TZSEManager::Broadcast(UINT Msg, WPARAM WParam, LPARAM LParam, bool Synchronous) {
  if (Application && Application->GetComponentState().Contains(csDestroying)) return;
  // A form may go away while it is told; walk a copy and skip the ones already gone.
  const std::vector<TZSEBaseForm*> forms = FForms;
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if (std::find(FForms.begin(), FForms.end(), *it) != FForms.end()) SendToForm(*it, Msg, WParam, LParam, Synchronous);
}

void TZSEManager::SendToForm(TZSEBaseForm* Form, UINT Msg, WPARAM WParam, LPARAM LParam, bool Synchronous) {
  try {
    if (Msg == ZSEMessageNotify && Synchronous)
      Form->Notify(static_cast<Integer>(WParam), static_cast<NativeInt>(LParam));
    else if (Synchronous)
      Form->Perform(Msg, WParam, LParam);
    else if (Form->HandleAllocated())
      PostMessage(Form->GetHandle(), Msg, WParam, LParam);
  } catch (const Exception& e) {
    // One form's failure must not keep the notice from the others.
    FLoadErrorText = e.GetMessage();
  }
}

void TZSEManager::ApplicationActivated(bool Active) {
  const Byte state = Active ? 1 : 0;
  if (state == FAppActive) return;
  FAppActive = state;
  MSG msg;
  while (PeekMessage(msg, nullptr, ZSEMessageAppActivate, ZSEMessageAppActivate, PM_REMOVE)) {
  }
  Broadcast(ZSEMessageAppActivate, state, 0);
}

void TZSEManager::ApplyLocalizations() {
  // The skin's texts join the program's language: the default language first, then the current
  // one (or the default again), each overwriting what is there. Those of an earlier apply go
  // first, so that a text the skin no longer has does not stay.
  RemoveTexts();
  TZCLIniFile* def = nullptr;
  TZCLIniFile* current = nullptr;
  const bool hasDefault = FLocalizations->FindDefault(def);
  const bool hasCurrent = FLocalizations->GetCurrent(current);
  if (hasDefault) MergeTexts(def);
  if (hasCurrent) MergeTexts(current);
  if (hasDefault || hasCurrent) Broadcast(ZSEMessageNotify, ZSENotifyLocalization, 0);
}

void TZSEManager::LanguageChanged() {
  // The language was read anew: none of the skin's texts is in it, nothing is to be put back.
  FReplacedTexts.clear();
  ApplyLocalizations();
}

void TZSEManager::MergeTexts(TZCLIniFile* Source) {
  TZCLLocalization* lang = LangFile();
  for (Integer i = 0; i < Source->GetSectionCount(); ++i) {
    const String section = Source->GetSectionName(i);
    if (!lang->ExistsSection(section)) FReplacedTexts.push_back({section, String(), String(), false});
    TZCLStringList keys;
    Source->ReadKeys(section, &keys);
    for (Integer k = 0; k < keys.GetCount(); ++k) {
      const String key = keys.GetStrings(k);
      // As stored, line breaks not decoded: they are written back so.
      String value, before;
      Source->TZCLIniFile::ReadValue(section, key, value);
      const bool existed = lang->TZCLIniFile::ReadValue(section, key, before);
      FReplacedTexts.push_back({section, key, before, existed});
      lang->WriteString(section, key, value);
    }
  }
}

void TZSEManager::RemoveTexts() {
  if (FReplacedTexts.empty()) return;
  TZCLLocalization* lang = LangFile();
  for (auto it = FReplacedTexts.rbegin(); it != FReplacedTexts.rend(); ++it)
    if (it->Key.empty())
      lang->DeleteSection(it->Section);
    else if (it->Existed)
      lang->WriteString(it->Section, it->Key, it->Value);
    else
      lang->DeleteKey(it->Section, it->Key);
  FReplacedTexts.clear();
}

void TZSEManager::ApplyColoration() {
  if (!FManifest->GetAllowColoration()) return;
  const TZCLColorSchema schema = TZCLApplication::GetColorSchema();
  FTheme->ApplyColorSchema(schema);
  for (TZSEBaseForm* form : FForms)
    if (auto* skinForm = dynamic_cast<TZSEForm*>(form)) skinForm->GetLayout()->ApplyColorSchema(schema);
}

void TZSEManager::Changed(Byte Changes) {
  if (Changes & ZCLAppChangeColorSchema) {
    GColorSchemaChanged = true;
    ApplyColoration();
  }
  if (Changes & ZCLAppChangeDarkMode) Broadcast(ZSEMessageNotify, ZSEFormNotifyColorsApplied, 0);
}

void TZSEManager::ResourceChanged(TObject*, TZCLResource*) { Broadcast(ZSEMessageNotify, ZSENotifyThemeChanged, 0); }

// ---- loader ------------------------------------------------------------------------------------

void TZSESkinLoader::Stage(Integer, Single) {}

void TZSESkinLoader::ClearEngine() { FManager->Clear(); }

TZSESkinLoader::TZSESkinLoader(TZSEManager* AManager) : FManager(AManager), FGluedForms(new TZSEGluedForms()) {}

TZSESkinLoader::~TZSESkinLoader() = default;

void TZSESkinLoader::BeginLoad() {
  // Modal for the load: message handlers that would reach half-built forms hold back.
  if (Application) Application->ModalStarted();
  FModal = Application != nullptr;
  FSavedImageRelease = ZCLSkinImageSetPackReleasedItems;
  FSavedFormAnimations = TZSEBaseForm::GetAnimationsEnabled();
  FSavedToolbarSlide = TZSEFormToolBar::GetSlideEnabled();
  ZCLSkinImageSetPackReleasedItems = false;
  // The brushes and pens of the last skin's colours are of no use to the next one.
  TZCLCairoRender::FlushCaches();
  TZSEBaseForm::SetAnimationsEnabled(false);
  TZSEFormToolBar::SetSlideEnabled(false);
  // The windows glued to the main window, kept by name across the load.
  FGluedForms->Clear();
  if (TZSEBaseForm* main = FManager->GetMainForm()) FGluedForms->Rebuild(main);
  if (!TZSEDesigner::IsDesigning()) FManager->SaveSettings();
  // A minimized program comes back so that the new skin's windows are placed and painted for real.
  if (Application && Application->GetMainFormOnTaskBar()) {
    TCustomForm* main = Application->GetMainForm();
    if (main && main->GetVisible()) TZCLApplication::Restore();
  }
  FManager->NotifyUnloading();
}

void TZSESkinLoader::EndLoad() {
  try {
    for (TZSEBaseForm* form : std::vector<TZSEBaseForm*>(FManager->FForms)) form->Notify(ZSENotifyLoaded);
    FManager->LoadSettings();
    ReleaseLayouts();
    TZSEManager* manager = FManager;
    FGluedForms->Validate([manager](const String& Name) -> TComponent* { return manager->FindForm(Name); });
    FGluedForms->RestorePositions();
    FGluedForms->Clear();
    FManager->NotifyLoaded();
  } catch (...) {
    RestoreSwitches();
    throw;
  }
  RestoreSwitches();
}

void TZSESkinLoader::ReleaseLayouts() {
  const std::vector<TZSEForm*> held = std::move(FHeldLayouts);
  FHeldLayouts.clear();
  std::exception_ptr failure;
  for (TZSEForm* form : held) {
    if (std::find(FManager->FForms.begin(), FManager->FForms.end(), form) == FManager->FForms.end()) continue;
    try {
      // The changes gathered lay the form out; else a fit the hold kept back.
      TZSELayout* layout = form->GetLayout();
      layout->EndUpdate();
      if (layout->GetFitPending()) form->FitLayout();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TZSESkinLoader::RestoreSwitches() {
  // After a failure: the load's first error is the one raised.
  try {
    ReleaseLayouts();
  } catch (...) {
  }
  if (FModal && Application) Application->ModalFinished();
  FModal = false;
  ZCLSkinImageSetPackReleasedItems = FSavedImageRelease;
  TZSEBaseForm::SetAnimationsEnabled(FSavedFormAnimations);
  TZSEFormToolBar::SetSlideEnabled(FSavedToolbarSlide);
}

// Runs Body between BeginLoad and EndLoad; EndLoad runs whatever happens, and the first error is
// the one returned.
std::exception_ptr TZSESkinLoader::Bracket(const std::function<void()>& Body) {
  try {
    BeginLoad();
  } catch (...) {
    RestoreSwitches();
    throw;
  }
  std::exception_ptr failure;
  try {
    Body();
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    EndLoad();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  return failure;
}

void TZSESkinLoader::LoadPackage(const TZSESkinPackage& Package) {
  TZSESkinPackage package = Package;
  const std::exception_ptr failure = Bracket([&] {
    TObjectHolder<TZSESkin> skin(Create<TZSESkin>());
    ClearEngine();
    TZSESkinManager::LoadFromPackage(package, skin.Get(), FManager->OnProgress);
    const Word read = skin->GetDetails()->GetVersion().Number;
    if (!TZSESkinManager::UpgradeVersion(SkinEngineVersion, skin.Get())) RaiseUnsupportedVersion(read);
    if (read != SkinEngineVersion && !package.IsDefault()) {
      TZSESkinFormatClass current = nullptr;
      if (SkinFormats()->Find(TZSESkinSignature::Make("ZCS5", 0), current))
        TZSESkinManager::SaveToPackage(package, skin.Get(), current);
    }
    FManager->FPackage = package;
    FManager->FPackageStamp = package.IsDefault() ? 0 : package.GetAge();
    DoLoad(skin.Get());
  });
  if (failure) {
    if (!package.IsDefault()) {
      TObjectHolder<TZSESkinLoader> fallback(Create<TZSESkinLoader>(FManager));
      fallback->LoadPackage(TZSESkinPackage());
    }
    std::rethrow_exception(failure);
  }
  if (FManager->OnSkinLoaded) FManager->OnSkinLoaded();
}

void TZSESkinLoader::LoadSkin(TZSESkin* Skin) {
  const std::exception_ptr failure = Bracket([&] {
    ClearEngine();
    FManager->FPackage = TZSESkinPackage();
    FManager->FPackageStamp = 0;
    DoLoad(Skin);
  });
  if (failure) std::rethrow_exception(failure);
  if (FManager->OnSkinLoaded) FManager->OnSkinLoaded();
}

namespace {
// The names of the forms the loaded skin set up (properties or layout). A form the program keeps
// across loads (one registered with the manager, not created by a load) goes back to its defaults
// before the next skin loads, and to an empty layout when that skin has none for it, as a first
// load finds it: else it would keep the previous skin's size, caption and content.
std::vector<String> GSkinSetForms;

bool Contains(const std::vector<String>& Names, const String& Name) {
  return std::any_of(Names.begin(), Names.end(), [&](const String& N) { return SameText(N, Name); });
}
}  // namespace

namespace {
// A fault in the skin's data is reported with the name of the file it is in.
template <class F>
void InSkinFile(const String& FileName, F&& Body) {
  try {
    Body();
  } catch (Exception& E) {
    E.SetMessage(FileName + u": " + E.GetMessage());
    throw;
  }
}
}  // namespace

void TZSESkinLoader::DoLoad(TZSESkin* Skin) {
  TZCLProgressCalculator progress(FManager->OnProgress);
  for (int i = 0; i < 4; ++i) progress.AddStage(1);
  progress.BeginProcess();
  TObjectHolder<TZCLXMLDocument> document(Skin->GetResources()->LoadDocument(u"Schema"));
  FManager->FFonts->LoadFromSkin(Skin);
  FManager->FDetails->Assign(Skin->GetDetails());
  TObjectHolder<TZSESchema> schema(Create<TZSESchema>(Skin->GetResources()));

  const String schemaFile = u"Schema" + SkinFileKindToExt(sfkDocument);
  InSkinFile(schemaFile, [&] {
    TZCLXMLNode* root = FindPath(document.Get(), {u"skin"});
    if (root) FManager->FManifest->LoadFromXML(root);
    if (TZCLXMLNode* variables = FindPath(document.Get(), {u"skin", u"variables"}))
      for (Integer i = 0; i < variables->GetCount(); ++i) {
        TZCLXMLNode* v = variables->GetNode(i);
        TZSEExpressionGlobalVariables::SetValue(v->GetAttributes()->GetValue(u"name"),
                                                v->GetAttributes()->GetValueAsVariant(u"value"));
      }
  });
  {
    TObjectHolder<TZCLIniFile> ini(FManager->OpenSettings());
    FManager->FCustomSettings->ConfigLoad(ini.Get());
  }

  progress.NextStage();
  if (TZCLXMLNode* localizations = FindPath(document.Get(), {u"skin", u"localizations"})) {
    FManager->FLocalizations->SetDefaultName(localizations->GetAttributes()->GetValue(u"default"));
    for (Integer i = 0; i < localizations->GetCount(); ++i) {
      const String name = localizations->GetNode(i)->GetNodeValue();
      TZCLIniFile* ini = FManager->FLocalizations->Add(name);
      Skin->GetResources()->LoadIniFile(name, ini);
    }
  }
  FManager->ApplyLocalizations();

  progress.NextStage();
  InSkinFile(schemaFile, [&] { FManager->FTheme->LoadFromXML(schema.Get(), document.Get()); });
  progress.SetStageProgress(100.0f / 3);
  // What the skin before set up goes back to its defaults first: this skin's elements set their
  // own values again, and an element without properties leaves them.
  const std::vector<String> previous = std::move(GSkinSetForms);
  GSkinSetForms.clear();
  for (const String& name : previous) {
    TZSEBaseForm* form = FManager->FindForm(name);
    IPtr<IZSESchemaDefaults> defaults;
    if (auto* main = dynamic_cast<TZSEMainScene*>(form))
      main->SetMainSchemaDefaults();
    else if (Supports(form, defaults))
      defaults->SetSchemaDefaults();
  }
  InSkinFile(schemaFile, [&] {
    if (TZCLXMLNode* forms = FindPath(document.Get(), {u"skin", u"forms"})) LoadForms(forms, schema.Get());
    progress.SetStageProgress(200.0f / 3);
    if (TZCLXMLNode* providers = FindPath(document.Get(), {u"skin", u"providers"}))
      LoadProviders(providers, schema.Get());
  });
  progress.SetStageProgress(100.0f);

  progress.NextStage();
  std::vector<TZSEForm*> layouts;
  for (TZSEBaseForm* form : FManager->FForms)
    if (auto* f = dynamic_cast<TZSEForm*>(form)) layouts.push_back(f);
  for (size_t i = 0; i < layouts.size(); ++i) {
    layouts[i]->GetLayout()->BeginUpdate();
    FHeldLayouts.push_back(layouts[i]);
    const String& name = layouts[i]->GetName();
    TZSESkinFile* file = nullptr;
    if (Skin->GetFiles()->Find(name, sfkDocument, file)) {
      // Noted first: a layout that fails half-way is set back by the next load all the same.
      if (!Contains(GSkinSetForms, name)) GSkinSetForms.push_back(name);
      InSkinFile(file->GetFileName(), [&] { layouts[i]->GetLayout()->LoadFromSkin(schema.Get()); });
    } else if (Contains(previous, name)) {
      TObjectHolder<TZCLXMLDocument> empty(Create<TZCLXMLDocument>());
      layouts[i]->GetLayout()->LoadFromXML(empty->Add(u"layout"), schema.Get());
    }
    progress.SetStageProgress(static_cast<Int64>(i), static_cast<Int64>(layouts.size()));
  }
  TZSEManager* manager = FManager;
  schema->ResolveReferences(
      [manager](const String& Name) { return dynamic_cast<TComponent*>(manager->FindObject(Name)); });
  document.Reset();
  // The theme outlives loads: it takes the schema whatever its elements do.
  NoteColorSchema();
  if (GColorSchemaChanged)
    FManager->ApplyColoration();
  else if (FManager->FManifest->GetAllowColoration())
    FManager->FTheme->ApplyColorSchema(TZCLApplication::GetColorSchema());
  progress.EndProcess();
}

void TZSESkinLoader::LoadForms(TZCLXMLNode* Forms, TZSESchema* Schema) {
  std::vector<TZCLXMLNode*> pending;
  for (Integer i = 0; i < Forms->GetCount(); ++i) pending.push_back(Forms->GetNode(i));
  for (bool loaded = true; loaded && !pending.empty();) {
    loaded = false;
    for (auto it = pending.begin(); it != pending.end();) {
      const String master = (*it)->GetAttributes()->GetValue(u"master");
      TZSEBaseForm* masterForm = master.empty() ? nullptr : FManager->FindForm(master);
      if (master.empty() || masterForm) {
        LoadForm(*it, masterForm, Schema);
        it = pending.erase(it);
        loaded = true;
      } else {
        ++it;
      }
    }
  }
  for (TZCLXMLNode* element : pending) LoadForm(element, nullptr, Schema);
}

void TZSESkinLoader::LoadForm(TZCLXMLNode* Element, TZSEBaseForm* Master, TZSESchema* Schema) {
  const String name = Element->GetAttributes()->GetValue(u"name");
  TZSEBaseForm* form = FManager->FindForm(name);
  if (!form) {
    TZSEScene* scene = nullptr;
    try {
      scene = FManager->CreateForm(name);
      scene->Notify(ZSEFormNotifySkinUnloading);
      scene->SetMasterForm(Master);
      scene->HandleNeeded();
    } catch (const Exception&) {
      Free(scene);
      return;
    }
    form = scene;
  }
  IPtr<IZSESchemaStoring> storing;
  if (!Supports(form, storing)) throw EInvalidOperation(ClassName() + u">" + form->GetName());
  // Noted first: a form that fails half-way is set back by the next load all the same.
  GSkinSetForms.push_back(name);
  storing->Load(Element, Schema);
}

void TZSESkinLoader::LoadProviders(TZCLXMLNode* Providers, TZSESchema* Schema) {
  for (Integer i = 0; i < Providers->GetCount(); ++i) {
    TZCLXMLNode* element = Providers->GetNode(i);
    TClass cls = nullptr;
    if (!SchemaResolveClass(element, TComponent::StaticClass(), cls)) continue;
    TComponent* provider = FManager->CreateProvider(element->GetAttributes()->GetValue(u"name"), cls);
    Schema->Load(provider, element);
  }
}

// ---- builder -----------------------------------------------------------------------------------

void TZSESkinBuilder::Stage(Integer, Single) {}

String TZSESkinBuilder::CalculateID(TZSESkin* Skin) {
  std::vector<TZSESkinFile*> files;
  TZSESkinFiles* all = Skin->GetFiles();
  for (Integer i = 0; i < all->GetCount(); ++i) {
    const TZSESkinFileKind kind = all->GetItem(i)->GetKind();
    if (kind == sfkImage || kind == sfkImageSet || kind == sfkDocument || kind == sfkScript)
      files.push_back(all->GetItem(i));
  }
  std::stable_sort(files.begin(), files.end(), [](TZSESkinFile* A, TZSESkinFile* B) {
    return CompareText(A->GetFileName(), B->GetFileName()) < 0;
  });
  TZCLHashState state;
  TZCLHashMD5::Initialize(state);
  for (TZSESkinFile* file : files) {
    IZCLStreamContainer* data = file->GetData().get();
    if (!data) continue;
    TStream* stream = data->LockStream();
    try {
      TZCLHashMD5::UpdateFromStream(state, stream, nullptr);
    } catch (...) {
      data->UnlockStream();
      throw;
    }
    data->UnlockStream();
  }
  std::array<Byte, 16> digest{};
  TZCLHashMD5::Finalize(state, digest);
  return LowerCase(TZCLHexcode::Encode(digest.data(), 16));
}

void TZSESkinBuilder::Build(TZSESkin* Skin) {
  Skin->GetDetails()->Assign(FManager->FDetails);
  Skin->GetDetails()->SetVersion(SkinEngineVersion);
  TZCLProgressCalculator progress(FManager->OnProgress);
  for (int i = 0; i < 4; ++i) progress.AddStage(1);
  progress.BeginProcess();
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  TObjectHolder<TZSESchema> schema(Create<TZSESchema>(Skin->GetResources()));
  FManager->FFonts->SaveToSkin(Skin);

  // Fonts, the document, the layouts and the store are the four stages.
  progress.NextStage();
  TZCLXMLNode* root = document->FindNodeByPath({u"skin"}, true);
  FManager->FTheme->SaveToXML(schema.Get(), document.Get());
  TZCLXMLNode* variables = document->FindNodeByPath({u"skin", u"variables"}, true);
  TZSEExpressionGlobalVariables::Enum([&](const String& Name, const Variant& Value) {
    TZCLXMLNode* v = variables->Add(u"variable");
    v->GetAttributes()->AddString(u"name", Name);
    v->GetAttributes()->SetValueAsVariant(u"value", Value);
  });
  TZCLXMLNode* forms = document->FindNodeByPath({u"skin", u"forms"}, true);
  for (TZSEBaseForm* form : FManager->FForms) {
    IPtr<IZSESchemaCustomStoring> custom;
    if (Supports(form, custom) && !custom->IsStored()) continue;
    IPtr<IZSESchemaStoring> storing;
    if (!Supports(form, storing)) throw EInvalidOperation(ClassName() + u">" + form->GetName());
    TZCLXMLNode* element = forms->Add(u"form");
    element->GetAttributes()->AddString(u"name", form->GetName());
    if (form->GetMasterForm()) element->GetAttributes()->AddString(u"master", form->GetMasterForm()->GetName());
    storing->Save(element, schema.Get());
  }
  TZCLXMLNode* providers = document->FindNodeByPath({u"skin", u"providers"}, true);
  for (Integer i = 0; i < FManager->FProviders->GetCount(); ++i) {
    TComponent* provider = FManager->FProviders->GetItems(i);
    TZCLXMLNode* element = providers->Add(u"provider");
    element->GetAttributes()->AddString(u"name", provider->GetName());
    element->GetAttributes()->AddString(u"class", SchemaGetClassName(provider));
    schema->Save(provider, element);
  }
  TZCLXMLNode* localizations = document->FindNodeByPath({u"skin", u"localizations"}, true);
  localizations->GetAttributes()->SetValue(u"default", FManager->FLocalizations->GetDefaultName());
  for (Integer i = 0; i < FManager->FLocalizations->GetCount(); ++i) {
    localizations->Add(u"item")->SetNodeValue(FManager->FLocalizations->GetNames(i));
    Skin->GetResources()->SaveIniFile(FManager->FLocalizations->GetNames(i), FManager->FLocalizations->GetFiles(i));
  }
  root->GetAttributes()->SetValueAsInteger(u"target", SkinEngineVersion);

  progress.NextStage();
  std::vector<TZSEForm*> layouts;
  for (TZSEBaseForm* form : FManager->FForms)
    if (auto* f = dynamic_cast<TZSEForm*>(form)) layouts.push_back(f);
  for (size_t i = 0; i < layouts.size(); ++i) {
    layouts[i]->GetLayout()->SaveToSkin(schema.Get());
    progress.SetStageProgress(static_cast<Int64>(i), static_cast<Int64>(layouts.size()));
  }

  progress.NextStage();
  const String id = FManager->FManifest->GetID();
  FManager->FManifest->SetID(String());
  FManager->FManifest->SaveToXML(root);
  if (Skin->GetResources()->NeedsIdentity()) {
    Skin->GetResources()->SaveSchema(u"Schema", document.Get());
    FManager->FManifest->SetID(CalculateID(Skin));
    FManager->FManifest->SaveToXML(root);
  } else {
    // A fingerprint writes the schema once, without an identity, and leaves the loaded skin's.
    FManager->FManifest->SetID(id);
  }
  Skin->GetResources()->SaveSchema(u"Schema", document.Get());
  progress.EndProcess();
}
