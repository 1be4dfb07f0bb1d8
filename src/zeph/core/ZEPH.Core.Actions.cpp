/*
 * Lets plugins create and use actions and menu items through interfaces, with VCL components doing
 * the work behind adapters. The components are owned by a single manager, which finds them by
 * their published ID and localizes them when the language changes. The core creates adapters
 * through the procs registered in AfterConstruction; RegisterExtension then localizes an object
 * and loads its hotkeys, and UnregisterExtension saves and releases them. Actions and items can
 * also be freed by their owner first, so links are released early and adapters check whether their
 * object still exists.
 */
#include "zeph/core/ZEPH.Core.Actions.h"

#include <memory>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Hotkeys.h"
#include "zeph/core/ZEPH.Core.Images.h"
#include "zeph/core/ZEPH.Core.h"

namespace {
const String SectionCommon = u"Common";
TZEPHServiceActionManager* GActionManager = nullptr;

// Answers null both for a null object and for one without the interface. Callers that must tell
// these apart also test the original pointer, as SetGlyph and SetParent do.
template <InterfaceType I>
IPtr<I> Query(IInterface* Object) {
  IPtr<I> result;
  if (Object) Supports(Object, result);
  return result;
}

// Property 8 of actions and 6, 7 of menu items: null clears, an object without the event
// interface leaves the handler and answers the query's failure.
void SetEventHandler(IPtr<IZEPHActionEvent>& Handler, IInterface* Value, HRESULT& Result) {
  if (!Value) {
    Handler = nullptr;
    return;
  }
  void* obj = nullptr;
  HRESULT r = S_OK;
  if (!TryQueryInterface(Value, IIDOf<IZEPHActionEvent>(), &obj, r)) {
    Result = r;
    return;
  }
  // The query has already added a reference, which Adopt takes over without adding another.
  Handler = IPtr<IZEPHActionEvent>::Adopt(static_cast<IZEPHActionEvent*>(obj));
}

void CallHandler(const IPtr<IZEPHActionEvent>& Handler, IInterface* Self) {
  if (!Handler) return;
  // The handler may release the last outside reference to the sender or replace the handler
  // property. The two local references keep both objects alive until the call returns.
  IPtr<IInterface> keep(Self);
  IPtr<IZEPHActionEvent> handler = Handler;
  handler->OnExecute(Self);
}
}  // namespace

TZEPHServiceActionManager* ActionManager() {
  // Raised before StartActionManager has stored the manager and again once StopActionManager has
  // begun, so actions and items cannot be created outside that time.
  if (!GActionManager) throw Exception(u"FZEPHActionManager is nil");
  return GActionManager;
}

// ---- TZEPHAction ---------------------------------------------------------------------------------

void TZEPHAction::BeforeDestruction() {
  // Links are released while the action is still whole, before the base starts taking it down.
  TZCLObjectLinks::Release(this);
  TAction::BeforeDestruction();
}

void TZEPHAction::DeclareProperties(TClassDeclaration<TZEPHAction>& D) {
  // Publishing ID is more than a streaming matter: FindByID and the adapter's property map both
  // look it up by name.
  D.Property(u"ID", &TZEPHAction::GetID, &TZEPHAction::SetID);
}

void TZEPHAction::Localize(const String&, const String&) {
  // Both parameters are ignored. An ID of Play reads the keys Play, Play.g and Play.h in the
  // common section for caption, category and hint, with the present texts as defaults. Without an
  // ID there is no key and the texts stay.
  if (FID.empty()) return;
  SetCaption(LangGet(SectionCommon, FID, GetCaption()));
  SetCategory(LangGet(SectionCommon, FID + u".g", GetCategory()));
  SetHint(LangGet(SectionCommon, FID + u".h", GetHint()));
}

// ---- TZEPHMenuItem -------------------------------------------------------------------------------

void TZEPHMenuItem::BeforeDestruction() {
  TZCLObjectLinks::Release(this);
  TZCLMenuItem::BeforeDestruction();
}

void TZEPHMenuItem::DeclareProperties(TClassDeclaration<TZEPHMenuItem>& D) {
  D.Property(u"ID", &TZEPHMenuItem::GetID, &TZEPHMenuItem::SetID);
  D.Property(u"Style", &TZEPHMenuItem::GetStyle, &TZEPHMenuItem::SetStyle).Default(0);
}

// The style is not stored but derived from two flags: 2 for a radio item, 1 for auto check,
// otherwise 0. The radio flag wins if both are set.
Integer TZEPHMenuItem::GetStyle() const {
  if (GetRadioItem()) return 2;
  return GetAutoCheck() ? 1 : 0;
}

void TZEPHMenuItem::SetStyle(Integer Value) {
  // Both flags are cleared first so that the styles exclude each other. A value other than 1 or 2
  // gives a plain item: writing 5 reads back as 0.
  SetAutoCheck(false);
  SetRadioItem(false);
  if (Value == 1) SetAutoCheck(true);
  if (Value == 2) SetRadioItem(true);
}

void TZEPHMenuItem::Localize(const String&, const String&) {
  // Separator lines have a caption only to mark them as such, so it must not be translated.
  if (IsLine()) return;
  String def = GetCaption();
  if (TBasicAction* action = GetAction()) {
    // The basic action class declares no caption, so it is looked up by name at run time. A
    // caption found there replaces the item's own as default, and is used directly when the item
    // has no ID.
    if (PPropInfo info = GetPropInfo(action, u"Caption")) {
      const String caption = GetStrProp(action, info);
      if (!caption.empty()) def = caption;
    }
  }
  SetCaption(FID.empty() ? def : LangGet(SectionCommon, FID, def));
}

// ---- action views --------------------------------------------------------------------------------

TZEPHActionCustomAdapter::TZEPHActionCustomAdapter(TPersistent* AObject, TStreamOwnership AOwnership)
    : TZEPHMappedObjectAdapter(AObject, AOwnership) {
  // With a null object this maps nothing useful yet, so TZEPHActionAdapter repeats the call after
  // it has set its action.
  MapActionProperties();
}

void TZEPHActionCustomAdapter::MapActionProperties() {
  TObject* action = GetLinkedObject();
  MapProperty(4, u"Enabled", action);
  MapProperty(3, u"Category", action);
  MapProperty(1, u"ID", action);
  MapProperty(2, u"Caption", action);
}

TZEPHAction* TZEPHActionCustomAdapter::GetAction() const { return static_cast<TZEPHAction*>(FObject); }

void TZEPHActionCustomAdapter::BeforeDestruction() {
  // Several views can exist for one action. The event is cleared only if it still points to this
  // view, so that a short-lived view does not disconnect the one that handles execution.
  if (TZEPHAction* action = GetAction())
    if (action->GetOnExecute() == TNotifyEvent(this, &TZEPHActionCustomAdapter::ExecuteHandler))
      action->SetOnExecute(nullptr);
  TZEPHMappedObjectAdapter::BeforeDestruction();
}

void TZEPHActionCustomAdapter::Localize(const String& Section, const String& Name) {
  if (TZEPHAction* action = GetAction()) action->Localize(Section, Name);
}

void TZEPHActionCustomAdapter::ExecuteHandler(TObject*) { CallHandler(FHandler, static_cast<IZEPHAction*>(this)); }

IPtr<IInterface> TZEPHActionCustomAdapter::DoGetValueAsObject(Integer PropertyID) {
  // The handler is kept in the view and not in the action, which is why 8 is answered here and not
  // mapped to a property.
  if (PropertyID == 8) return IPtr<IInterface>(FHandler.get());
  return TZEPHMappedObjectAdapter::DoGetValueAsObject(PropertyID);
}

void TZEPHActionCustomAdapter::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID == 8)
    SetEventHandler(FHandler, Value, Result);
  else
    TZEPHMappedObjectAdapter::DoSetValueAsObject(PropertyID, Value, Result);
}

// Starts without an object and holds the action only by reference: the manager owns it as a
// component and FreeAction frees it explicitly. The action must exist before it gets a hotkey
// item, and both must exist before their properties are mapped.
TZEPHActionAdapter::TZEPHActionAdapter() : TZEPHActionCustomAdapter(nullptr, soReference) {
  FManager = HotkeysManager();
  auto* action = new TZEPHAction(ActionManager());
  FHotkeyItem = FManager->AddAction(action);
  SetObject(action);
  action->SetOnExecute(TNotifyEvent(this, &TZEPHActionAdapter::ExecuteHandler));
  MapActionProperties();
  MapProperty(5, u"HotkeyLocalDefault", FHotkeyItem);
  MapProperty(6, u"HotkeyGlobal1Default", FHotkeyItem);
  MapProperty(7, u"HotkeyGlobal2Default", FHotkeyItem);
}

void TZEPHActionAdapter::BeforeDestruction() {
  // When the extension was unregistered before, FreeAction has already run and this call returns
  // at once.
  FreeAction();
  TZEPHActionCustomAdapter::BeforeDestruction();
}

void TZEPHActionAdapter::LoadHotkeys() {
  if (!FHotkeyItem || !GetAction()) return;
  // The ID is taken over here and not in the constructor, because a plugin sets it only after
  // creating the action. Without an ID there is no name under which hotkeys could be stored.
  FHotkeyItem->SetID(GetAction()->GetID());
  if (FHotkeyItem->GetID().empty()) return;
  if (TZCLIniFile* ini = CoreConfigGetIniFile()) FHotkeyItem->LoadFromIni(ini);
}

// The local shortcut lives in the action: with the action gone there is nothing to save.
void TZEPHActionAdapter::SaveHotkeys() {
  // Tests the item's ID, the one LoadHotkeys copied, and not the action's.
  if (!FHotkeyItem || !GetAction() || FHotkeyItem->GetID().empty()) return;
  if (TZCLIniFile* ini = CoreConfigGetIniFile()) FHotkeyItem->SaveToIni(ini);
}

void TZEPHActionAdapter::FreeAction() {
  TZEPHHotkeyItem* item = FHotkeyItem;
  // Cleared before anything is freed, so a repeated or nested call finds nothing left to do.
  FHotkeyItem = nullptr;
  if (!item) return;
  if (TZEPHAction* action = GetAction()) {
    // The hotkey manager must let go of the action while the pointer is still valid.
    FManager->RemoveAction(action);
    Free(action);
  } else {
    // The service freed the action first: the item must not outlive it in the manager.
    FManager->GetItems()->Remove(item);
  }
}

// ---- menu item views -----------------------------------------------------------------------------

TZEPHMenuItem* TZEPHCustomMenuItemAdapter::GetItem() const { return static_cast<TZEPHMenuItem*>(FObject); }

HRESULT TZEPHCustomMenuItemAdapter::DeleteChildren() {
  const HRESULT r = CheckState();
  if (r < 0) return r;
  // Exceptions must not cross the interface to a plugin, so they end here as an error code.
  try {
    DoDeleteChildren();
  } catch (...) {
    return E_UNEXPECTED;
  }
  return S_OK;
}

void TZEPHCustomMenuItemAdapter::DoDeleteChildren() {
  auto* item = static_cast<TMenuItem*>(FObject);
  // Runs backwards because unregistering a child removes it from this item and shifts those behind
  // it.
  for (Integer i = item->GetCount() - 1; i >= 0; --i) {
    // One call may remove more than one child. If four children shrink to two at index 3, index 2
    // is skipped and the loop goes on at 1.
    if (i >= item->GetCount()) continue;
    void* obj = nullptr;
    if (TZEPHCoreAdaptersMap::QueryAdapter(item->GetItem(i), IIDOf<IZEPHMenuItem>(), &obj) < 0 || !obj) continue;
    auto child = IPtr<IZEPHMenuItem>::Adopt(static_cast<IZEPHMenuItem*>(obj));
    // UnregisterExtension detaches the item it is given and deletes its children in turn, which is
    // how nested levels are reached. Children without the menu item interface are passed over
    // above and stay.
    TZEPHCore::Instance()->UnregisterServiceExtension(IIDOf<IZEPHServiceMenuManager>(), child.get());
  }
}

Integer TZEPHCustomMenuItemAdapter::GetDPI() {
  if (CheckState() < 0) return 0;
  const Integer dpi = static_cast<TZCLMenuItem*>(FObject)->GetCurrentDpi();
  // An item that reports no DPI of its own gets the system value; 0 is answered only when the
  // adapter's state check fails.
  return dpi > 0 ? dpi : GetSystemDPI();
}

// An item made here is owned by the adapter, while the constructor below only refers to an item
// that exists already and leaves its lifetime to others.
TZEPHMenuItemAdapter::TZEPHMenuItemAdapter() : TZEPHCustomMenuItemAdapter(nullptr, soOwned) {
  Attach(new TZEPHMenuItem(ActionManager()));
}

TZEPHMenuItemAdapter::TZEPHMenuItemAdapter(TZEPHMenuItem* AItem) : TZEPHCustomMenuItemAdapter(nullptr, soReference) {
  Attach(AItem);
}

void TZEPHMenuItemAdapter::Attach(TZEPHMenuItem* item) {
  SetObject(item);
  // Takes over both events of the item, so handlers set on it earlier are replaced.
  item->OnClick = TNotifyEvent(this, &TZEPHMenuItemAdapter::ClickHandler);
  item->OnShow = TNotifyEvent(this, &TZEPHMenuItemAdapter::ShowHandler);
  const std::pair<Integer, const Char*> map[] = {{1, u"Action"},    {13, u"Checked"}, {14, u"Default"},
                                                 {4, u"Enabled"},   {2, u"ID"},       {3, u"Caption"},
                                                 {15, u"ShortCut"}, {5, u"Style"},    {12, u"Visible"}};
  // Properties 6, 7, 10 and 11 are missing from the map because they need code of their own in
  // DoGetValueAsObject and DoSetValueAsObject.
  for (const auto& [id, name] : map) MapProperty(id, name, item);
}

void TZEPHMenuItemAdapter::BeforeDestruction() {
  // The item leaves its parent first, and an error in doing so must not stop the destruction.
  try {
    SetParent(nullptr);
  } catch (...) {
  }
  if (TZEPHMenuItem* item = GetItem()) {
    // An item held by reference can outlive the adapter, and its events would then call a
    // destroyed object.
    item->OnClick = nullptr;
    item->OnShow = nullptr;
  }
  TZEPHCustomMenuItemAdapter::BeforeDestruction();
}

void TZEPHMenuItemAdapter::Localize(const String& Section, const String& Name) {
  if (TZEPHMenuItem* item = GetItem()) item->Localize(Section, Name);
}

void TZEPHMenuItemAdapter::ClickHandler(TObject*) { CallHandler(FClickHandler, static_cast<IZEPHMenuItem*>(this)); }
void TZEPHMenuItemAdapter::ShowHandler(TObject*) { CallHandler(FShowHandler, static_cast<IZEPHMenuItem*>(this)); }

IPtr<IInterface> TZEPHMenuItemAdapter::DoGetValueAsObject(Integer PropertyID) {
  switch (PropertyID) {
    case 6:
      return IPtr<IInterface>(FClickHandler.get());
    case 7:
      return IPtr<IInterface>(FShowHandler.get());
    case 11:
      return IPtr<IInterface>(FParent.get());
    case 10: {
      TZCLSkinImage* image = GetItem()->GetGlyph()->GetCurrentImage();
      if (!image || image->Empty()) return nullptr;
      // Each read paints the glyph into a new bitmap, so the caller gets a separate image. The
      // holder frees the bitmap when the function is left, also by an exception.
      TObjectHolder<TBitmap> bitmap(Create<TBitmap>());
      image->SaveToBitmap(bitmap.Get());
      return IPtr<IInterface>(static_cast<IZEPHImage*>(Create<TZEPHImageAdapter>(bitmap.Get())));
    }
    default:
      return TZEPHCustomMenuItemAdapter::DoGetValueAsObject(PropertyID);
  }
}

void TZEPHMenuItemAdapter::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  switch (PropertyID) {
    case 6:
      SetEventHandler(FClickHandler, Value, Result);
      return;
    case 7:
      SetEventHandler(FShowHandler, Value, Result);
      return;
    case 10:
      SetGlyph(Value);
      return;
    case 11:
      SetParent(Value);
      return;
    default:
      TZEPHCustomMenuItemAdapter::DoSetValueAsObject(PropertyID, Value, Result);
  }
}

void TZEPHMenuItemAdapter::SetGlyph(IInterface* Value) {
  IPtr<IZEPHImage> image = Query<IZEPHImage>(Value);
  // Null is a valid value and clears the glyph, whereas an object that is not an image raises
  // before the glyph has been touched.
  if (Value && !image) throw EInvalidCast(u"Invalid class typecast");
  TObjectHolder<TBitmap> bitmap(image ? TZEPHImageHelper::ToBitmap(image.get()) : nullptr);
  TZCLGlyph* glyph = GetItem()->GetGlyph();
  glyph->SetOverriden(true);
  if (bitmap) {
    IPtr<IZEPHDPIAware> aware = Query<IZEPHDPIAware>(image.get());
    // An image that cannot tell its DPI is taken as drawn for 96, the Windows base value at 100
    // percent scaling.
    glyph->GetImageSet()->AssignBitmap(bitmap.Get(), aware ? aware->GetDPI() : 96);
  } else {
    glyph->GetImageSet()->Clear();
  }
}

// The new parent is checked before the item leaves its old one, so a refused parent leaves the
// item where it was.
void TZEPHMenuItemAdapter::SetParent(IInterface* Value) {
  IPtr<IZEPHMenuItem> parent = Query<IZEPHMenuItem>(Value);
  if (Value && !parent) throw EInvalidCast(TMenuItem::StaticClass()->ClassName());
  // Setting the same parent again changes nothing, so the item keeps its position among its
  // siblings.
  if (parent.get() == FParent.get()) return;
  TZEPHMenuItem* item = GetItem();
  TMenuItem* newParent = nullptr;
  if (parent) {
    newParent = static_cast<TMenuItem*>(AdapterGetObjectChecked(parent.get(), TMenuItem::StaticClass()));
    if (item && !MenuItemCanBeChildOf(item, newParent)) throw Exception(u"This menu cannot be a parent");
  }
  // A VCL menu item can have only one parent, so Remove must come before Add.
  if (item && item->GetParent()) item->GetParent()->Remove(item);
  if (item && newParent) newParent->Add(item);
  // The interface is kept so that reading property 11 gives back the very object that was set.
  FParent = parent;
}

// ---- TZEPHServiceActionManager -------------------------------------------------------------------

TZEPHServiceActionManager::TZEPHServiceActionManager() : TComponent(nullptr), FBuiltInMenus(new TZCLStringList()) {
  LangFile();
  // The listener entry must be removed in the destructor with the same interface, or a language
  // change would call a destroyed manager.
  LangAddListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
}

TZEPHServiceActionManager::~TZEPHServiceActionManager() {
  LangRemoveListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  Free(FBuiltInMenus);
}

void TZEPHServiceActionManager::AfterConstruction() {
  TComponent::AfterConstruction();
  TZEPHCore* core = TZEPHCore::Instance();
  // Registration waits until the object is fully built, since the core may use the service from
  // then on. The two procs run only on request, and their adapters need the global manager, which
  // is stored after creation has finished.
  core->RegisterService(static_cast<IZEPHServiceActionManager*>(this));
  core->RegisterCreateObjectProc(IIDOf<IZEPHAction>(), [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHAction*>(Create<TZEPHActionAdapter>()));
  });
  core->RegisterCreateObjectProc(IIDOf<IZEPHMenuItem>(), [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHMenuItem*>(Create<TZEPHMenuItemAdapter>()));
  });
}

void TZEPHServiceActionManager::BeforeDestruction() {
  // Asks for an existing core only, so shutting down late does not create a new one.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    core->UnregisterService(static_cast<IZEPHServiceActionManager*>(this));
  TComponent::BeforeDestruction();
}

void TZEPHServiceActionManager::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Limited to components this manager owns; their links must go before the memory does, whoever
  // frees them.
  if (Operation == opRemove && AComponent->GetOwner() == this) TZCLObjectLinks::Release(AComponent);
}

HRESULT TZEPHServiceActionManager::GetBuiltIn(Integer MenuID, IPtr<IZEPHMenuItem>& Item) {
  Item = nullptr;
  try {
    for (Integer i = 0; i < FBuiltInMenus->GetCount(); ++i)
      if (reinterpret_cast<NativeInt>(FBuiltInMenus->GetObjects(i)) == MenuID) {
        Item = Query<IZEPHMenuItem>(FBuiltInMenus->GetInterfaces(i));
        return S_OK;
      }
    return E_INVALIDARG;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHServiceActionManager::GetByID(IZEPHString* ID, IPtr<IZEPHMenuItem>& Item) {
  void* obj = nullptr;
  const HRESULT r = FindByID(ID, IIDOf<IZEPHMenuItem>(), &obj);
  // Item is set in either case and is null on failure, so no earlier value stays behind. Adopt
  // takes over the reference that FindByID returned.
  Item = r >= 0 && obj ? IPtr<IZEPHMenuItem>::Adopt(static_cast<IZEPHMenuItem*>(obj)) : nullptr;
  return r;
}

HRESULT TZEPHServiceActionManager::GetByID(IZEPHString* ID, IPtr<IZEPHAction>& Action) {
  void* obj = nullptr;
  const HRESULT r = FindByID(ID, IIDOf<IZEPHAction>(), &obj);
  Action = r >= 0 && obj ? IPtr<IZEPHAction>::Adopt(static_cast<IZEPHAction*>(obj)) : nullptr;
  return r;
}

HRESULT TZEPHServiceActionManager::FindByID(IZEPHString* ID, const TGUID& IID, void** Obj) {
  try {
    const String text = PluginStringText(ID);
    // Components without an ID have an empty one, so an empty search text would match the first of
    // them.
    if (text.empty()) return E_INVALIDARG;
    for (Integer i = 0; i < GetComponentCount(); ++i) {
      TComponent* component = GetComponent(i);
      PPropInfo info = GetPropInfo(component, u"ID");
      // IDs are not checked for duplicates: the first match in component order gives the answer,
      // and the search does not go on if its adapter lacks the interface.
      if (info && GetStrProp(component, info) == text) return TZEPHCoreAdaptersMap::QueryAdapter(component, IID, Obj);
    }
    return E_INVALIDARG;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Modifiers is a sum of bits and only the low byte of Key counts: 5 is 1 + 4, so it gives Ctrl and
// Shift, and a key of 0x141 becomes 0x41.
Cardinal TZEPHServiceActionManager::MakeHotkey(Integer Modifiers, Integer Key) {
  THotkeyModifiers set;
  if (Modifiers & 1) set.Include(hkmCtrl);
  if (Modifiers & 2) set.Include(hkmAlt);
  if (Modifiers & 4) set.Include(hkmShift);
  if (Modifiers & 8) set.Include(hkmWin);
  return THotkey::Make(static_cast<Byte>(Key & 0xFF), set);
}

void TZEPHServiceActionManager::RegisterExtension(IInterface* Extension) {
  // Runs when the ID has been set, which both steps need. Either interface may be absent, and that
  // step is then left out.
  if (auto localizable = Query<IZCLLocalizableComponent>(Extension)) localizable->Localize(String(), String());
  if (auto action = Query<IZEPHActionInternal>(Extension)) action->LoadHotkeys();
}

void TZEPHServiceActionManager::UnregisterExtension(IInterface* Extension) {
  if (auto item = Query<IZEPHMenuItem>(Extension)) {
    // Property 11 is the parent, so the item leaves its menu before its own children are deleted.
    item->SetValueAsObject(11, nullptr);
    item->DeleteChildren();
  }
  if (auto action = Query<IZEPHActionInternal>(Extension)) {
    // Saving must come first, because the local shortcut is stored in the action that FreeAction
    // destroys.
    action->SaveHotkeys();
    action->FreeAction();
  }
}

void TZEPHServiceActionManager::LanguageChanged() {
  // Covers actions and menu items alike, as both are components of the manager; others without the
  // interface are skipped.
  for (Integer i = 0; i < GetComponentCount(); ++i)
    if (auto localizable = Query<IZCLLocalizableComponent>(GetComponent(i))) localizable->Localize(String(), String());
}

// ---- unit ----------------------------------------------------------------------------------------

namespace {
void StartActionManager() {
  // A second start keeps the running manager and the components in it.
  if (!GActionManager) GActionManager = Create<TZEPHServiceActionManager>();
}

void StopActionManager() {
  TZEPHServiceActionManager* manager = GActionManager;
  // The global is cleared before the manager is freed, so code that runs during its destruction
  // gets an exception from ActionManager and not a half-destroyed object.
  GActionManager = nullptr;
  Free(manager);
}
}  // namespace

void ActionsInitialize() {
  RegisterPropertiesLazily<TZEPHAction>();
  RegisterPropertiesLazily<TZEPHMenuItem>();
  // Earlier entries for the two classes are removed first, so the mapped adapters take their
  // place.
  TZEPHCoreAdaptersMap::Unregister(TZEPHAction::StaticClass());
  TZEPHCoreAdaptersMap::Unregister(TZEPHMenuItem::StaticClass());
  TZEPHCoreAdaptersMap::RegisterMapped(TZEPHAction::StaticClass(), TZEPHActionCustomAdapter::StaticClass());
  TZEPHCoreAdaptersMap::RegisterMapped(TZEPHMenuItem::StaticClass(), TZEPHCustomMenuItemAdapter::StaticClass());
  // Only the procs are registered here; the manager itself is created when the core runs the start
  // proc.
  TZEPHCore::Instance()->RegisterStartStopProcs(&StartActionManager, &StopActionManager);
}

// Covers the case that the stop proc has not run; after it has, only a null pointer is left to
// free.
void ActionsFinalize() { StopActionManager(); }
