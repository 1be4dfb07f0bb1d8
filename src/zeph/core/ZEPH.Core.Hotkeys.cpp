/*
 * Packs keys and modifiers into shortcut codes and keeps one local and two global shortcuts per
 * action. AddAction makes an item that takes the action's present shortcut as its local default;
 * LoadFromIni sets the values through the public setters, so a global one can reach the registrar
 * at once. An item finds the registrar through its owner list and the manager, so these must be
 * alive while items change or are destroyed. HotkeysManager() asks the core for the manager at
 * each call and stores nothing.
 */
#include "zeph/core/ZEPH.Core.Hotkeys.h"

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.ActnList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zeph/core/ZEPH.Core.h"

namespace {
// Indexed by THotkeyModifier, so the order must match the enumeration: 0 is Win, 3 is Shift.
constexpr Cardinal ModifierMasks[] = {ZEPH_HOTKEY_WIN, ZEPH_HOTKEY_ALT, ZEPH_HOTKEY_CTRL, ZEPH_HOTKEY_SHIFT};
const String SectionLocal = u"Hotkeys";
const String SectionGlobal = u"Global Hotkeys";
Integer GHotkeyNextID = 0;

// A local shortcut is the action's 16-bit code; anything wider would lose its Win bit.
TShortCut LocalShortCut(Cardinal Value) { return Value > 0xFFFF ? 0 : static_cast<TShortCut>(Value); }
}  // namespace

// ---- THotkey -----------------------------------------------------------------------------------

Cardinal THotkey::Make(Byte Key, THotkeyModifiers Modifiers) {
  // Key 0x41 with Ctrl and Shift gives 0x41 + 0x4000 + 0x2000 = 0x6041.
  Cardinal result = Key;
  for (Integer i = 0; i < 4; ++i)
    if (Modifiers.Contains(static_cast<THotkeyModifier>(i))) result |= ModifierMasks[i];
  return result;
}

void THotkey::Split(Cardinal ShortCut, Byte& Key, THotkeyModifiers& Modifiers) {
  // 0x18041 splits into key 0x41 with Win and Alt; bits outside the key byte and the four masks
  // are dropped.
  Key = static_cast<Byte>(ShortCut & 0xFF);
  Modifiers.Clear();
  for (Integer i = 0; i < 4; ++i)
    if (ShortCut & ModifierMasks[i]) Modifiers.Include(static_cast<THotkeyModifier>(i));
}

Integer THotkey::NextID() { return ++GHotkeyNextID; }

// ---- TZEPHHotkeyItem ---------------------------------------------------------------------------

TZEPHHotkeyItem::TZEPHHotkeyItem(TCustomAction* AAction, TZEPHHotkeyItems* AOwner) : FAction(AAction), FOwner(AOwner) {
  // The action keeps its shortcut: a non-zero one differs from the initial default 0, so only the
  // default changes.
  SetHotkeyLocalDefault(FAction ? FAction->GetShortCut() : 0);
  FGlobalID1 = THotkey::NextID();
  FGlobalID2 = THotkey::NextID();
}

TZEPHHotkeyItem::~TZEPHHotkeyItem() {
  // Both numbers are passed whether or not they were registered, so a registrar must accept ones
  // it does not hold.
  if (TZEPHHotkeyRegistrar* registrar = Registrar()) {
    registrar->Unregister(FGlobalID1);
    registrar->Unregister(FGlobalID2);
  }
}

void TZEPHHotkeyItem::DeclareProperties(TClassDeclaration<TZEPHHotkeyItem>& D) {
  D.Property(u"ID", &TZEPHHotkeyItem::GetID, &TZEPHHotkeyItem::SetID);
  D.Property(u"HotkeyGlobal1", &TZEPHHotkeyItem::GetHotkeyGlobal1, &TZEPHHotkeyItem::SetHotkeyGlobal1);
  D.Property(u"HotkeyGlobal1Default", &TZEPHHotkeyItem::GetHotkeyGlobal1Default,
             &TZEPHHotkeyItem::SetHotkeyGlobal1Default);
  D.Property(u"HotkeyGlobal2", &TZEPHHotkeyItem::GetHotkeyGlobal2, &TZEPHHotkeyItem::SetHotkeyGlobal2);
  D.Property(u"HotkeyGlobal2Default", &TZEPHHotkeyItem::GetHotkeyGlobal2Default,
             &TZEPHHotkeyItem::SetHotkeyGlobal2Default);
  D.Property(u"HotkeyLocal", &TZEPHHotkeyItem::GetHotkeyLocal, &TZEPHHotkeyItem::SetHotkeyLocal);
  D.Property(u"HotkeyLocalDefault", &TZEPHHotkeyItem::GetHotkeyLocalDefault, &TZEPHHotkeyItem::SetHotkeyLocalDefault);
}

TZEPHHotkeyRegistrar* TZEPHHotkeyItem::Registrar() const {
  // Null when the item has no owner, the owner no manager or the manager no registrar; global
  // values are then stored but not registered.
  return FOwner && FOwner->GetManager() ? FOwner->GetManager()->GetRegistrar() : nullptr;
}

String TZEPHHotkeyItem::GetID() const {
  if (!FID.empty() || !FAction) return FID;
  return FAction->GetName();
}

void TZEPHHotkeyItem::SetID(const String& Value) {
  FID = Value;
  // "Play[1]=x" becomes "Play_1__x".
  for (Char& c : FID)
    if (c == u'[' || c == u'=' || c == u']') c = u'_';
}

// The identifier and the defaults must be set first, as they give the key names and the values for
// missing keys. An item "Play" uses "Play" and "Play2" in the global section and "Play" in the
// local one.
void TZEPHHotkeyItem::LoadFromIni(TZCLIniFile* Ini) {
  const String id = GetID();
  SetHotkeyGlobal1(static_cast<Cardinal>(Ini->ReadInteger(SectionGlobal, id, Integer(FHotkeyGlobal1Default))));
  SetHotkeyGlobal2(static_cast<Cardinal>(Ini->ReadInteger(SectionGlobal, id + u"2", Integer(FHotkeyGlobal2Default))));
  SetHotkeyLocal(static_cast<Cardinal>(Ini->ReadInteger(SectionLocal, id, Integer(FHotkeyLocalDefault))));
}

void TZEPHHotkeyItem::SaveToIni(TZCLIniFile* Ini) {
  const String id = GetID();
  Ini->WriteIntegerDef(SectionGlobal, id, Integer(FHotkeyGlobal1), Integer(FHotkeyGlobal1Default));
  Ini->WriteIntegerDef(SectionGlobal, id + u"2", Integer(FHotkeyGlobal2), Integer(FHotkeyGlobal2Default));
  // Read from the action, so a shortcut changed there directly is saved as well.
  Ini->WriteIntegerDef(SectionLocal, id, Integer(GetHotkeyLocal()), Integer(FHotkeyLocalDefault));
}

void TZEPHHotkeyItem::SetGlobal(Cardinal& Field, Integer ID, Cardinal Value) {
  if (Field == Value) return;
  TZEPHHotkeyRegistrar* registrar = Registrar();
  // The old shortcut goes first, because the new one uses the same number; this happens even while
  // suspended.
  if (registrar) registrar->Unregister(ID);
  Field = Value;
  if (!registrar || Value == 0) return;
  // The value is already stored here, so suspension holds back only the registration. A registrar
  // was found through FOwner and its manager, so neither is null.
  if (FOwner->GetManager()->GetSuspended() || registrar->GetSuspended()) return;
  Byte key;
  THotkeyModifiers modifiers;
  THotkey::Split(Value, key, modifiers);
  registrar->Register(ID, key, modifiers);
}

Cardinal TZEPHHotkeyItem::GetHotkeyLocal() const { return FAction ? FAction->GetShortCut() : 0; }

void TZEPHHotkeyItem::SetHotkeyLocal(Cardinal Value) {
  // Ctrl with key 0x41 is 0x4041 and is kept; with Win added it is 0x14041, above 0xFFFF, and the
  // action gets no shortcut.
  if (FAction) FAction->SetShortCut(LocalShortCut(Value));
}

// The current value follows a new default only while it still is the old, non-zero default.
void TZEPHHotkeyItem::SetHotkeyGlobal1Default(Cardinal Value) {
  if (Value == FHotkeyGlobal1Default) return;
  // With default and value both 0x4041, a new default 0x4042 changes both, while a value of 0 or
  // 0x4043 stays. On a fresh item the first default leaves the value at 0 until LoadFromIni finds
  // no stored key.
  if (FHotkeyGlobal1 == FHotkeyGlobal1Default && FHotkeyGlobal1 != 0) SetHotkeyGlobal1(Value);
  FHotkeyGlobal1Default = Value;
}

void TZEPHHotkeyItem::SetHotkeyGlobal2Default(Cardinal Value) {
  if (Value == FHotkeyGlobal2Default) return;
  if (FHotkeyGlobal2 == FHotkeyGlobal2Default && FHotkeyGlobal2 != 0) SetHotkeyGlobal2(Value);
  FHotkeyGlobal2Default = Value;
}

void TZEPHHotkeyItem::SetHotkeyLocalDefault(Cardinal Value) {
  // Narrowed before the comparisons, so a default with Win counts as 0.
  Value = LocalShortCut(Value);
  if (Value == FHotkeyLocalDefault) return;
  const Cardinal current = GetHotkeyLocal();
  if (current == FHotkeyLocalDefault && current != 0) SetHotkeyLocal(Value);
  FHotkeyLocalDefault = Value;
}

// ---- TZEPHHotkeyItems --------------------------------------------------------------------------

bool TZEPHHotkeyItems::FindByAction(TCustomAction* Action, TZEPHHotkeyItem*& Item) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if ((*this)[i]->GetAction() == Action) {
      Item = (*this)[i];
      return true;
    }
  Item = nullptr;
  return false;
}

bool TZEPHHotkeyItems::RemoveByAction(TCustomAction* Action) {
  TZEPHHotkeyItem* item;
  if (!FindByAction(Action, item)) return false;
  Remove(item);
  return true;
}

// ---- TZEPHHotkeysManager -----------------------------------------------------------------------

TZEPHHotkeysManager::TZEPHHotkeysManager(TZEPHHotkeyRegistrar* ARegistrar)
    : FRegistrar(ARegistrar), FActionList(new TActionList(nullptr)), FItems(new TZEPHHotkeyItems(this)) {}

TZEPHHotkeysManager::~TZEPHHotkeysManager() {
  // The items go first: their destructors still reach the registrar through this manager, so the
  // registrar must outlive it.
  Free(FItems);
  Free(FActionList);
}

TZEPHHotkeyItem* TZEPHHotkeysManager::AddAction(TCustomAction* Action) {
  auto* item = new TZEPHHotkeyItem(Action, FItems);
  FItems->Add(item);
  // Action must not be null here, although an item by itself accepts that.
  Action->SetActionList(FActionList);
  return item;
}

void TZEPHHotkeysManager::RemoveAction(TCustomAction* Action) {
  // An action that has since moved to another list stays there.
  if (Action->GetActionList() == FActionList) Action->SetActionList(nullptr);
  FItems->RemoveByAction(Action);
}

TZEPHHotkeysManager* HotkeysManager() {
  IPtr<IZEPHHotkeysManagerProvider> provider;
  void* obj = nullptr;
  // QueryInterface hands out a counted reference; Adopt takes it over, and it is released when the
  // provider goes out of scope.
  if (TZEPHCore::Instance()->QueryInterface(IIDOf<IZEPHHotkeysManagerProvider>(), &obj) == S_OK && obj)
    provider = IPtr<IZEPHHotkeysManagerProvider>::Adopt(static_cast<IZEPHHotkeysManagerProvider*>(obj));
  TZEPHHotkeysManager* manager = provider ? provider->GetHotkeysManager() : nullptr;
  // Also raised when a provider exists but returns null.
  if (!manager) throw Exception(u"Hotkeys Manager not registered");
  return manager;
}

void HotkeysInitialize() { RegisterPropertiesLazily<TZEPHHotkeyItem>(); }
