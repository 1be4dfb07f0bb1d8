/*
 * Keeps menu items as a tree of numbered commands, and converts shortcuts and caption hotkeys
 * between keys and text. Each item takes a command number on construction and gives it back on
 * destruction; a WM_COMMAND sent to the command window is looked up by that number and clicks the
 * item. A click runs the item's own handler or its linked action, and the action link passes
 * action changes on to properties the item has not overridden. Structural and state changes climb
 * the parent chain to the root item, whose menu raises OnChange. MenusInit installs the hooks
 * through which controls reach popup menus, and MenusFin removes them.
 */
#include "vcl/VCL.Menus.h"

#include <algorithm>
#include <unordered_map>

#include "os/OS.Input.h"
#include "os/OS.Messages.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Classes.Notifications.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.ImgList.h"

// ---- shortcuts ----------------------------------------------------------------------------------

namespace {

struct TKeyName {
  Word Key;
  const Char* Name;
};

// Holds only the keys KeyToText cannot compute; digits, letters, numpad digits and function keys
// are derived from their codes. TextToShortCut builds its reverse map through KeyToText, so a name
// added here works in both directions.
constexpr TKeyName GKeyNames[] = {
    {VK_BACK, u"BkSp"},
    {VK_TAB, u"Tab"},
    {VK_RETURN, u"Enter"},
    {VK_PAUSE, u"Pause"},
    {VK_CAPITAL, u"Caps Lock"},
    {VK_ESCAPE, u"Esc"},
    {VK_SPACE, u"Space"},
    {VK_PRIOR, u"PgUp"},
    {VK_NEXT, u"PgDn"},
    {VK_END, u"End"},
    {VK_HOME, u"Home"},
    {VK_LEFT, u"Left"},
    {VK_UP, u"Up"},
    {VK_RIGHT, u"Right"},
    {VK_DOWN, u"Down"},
    {VK_SNAPSHOT, u"Print Screen"},
    {VK_INSERT, u"Ins"},
    {VK_DELETE, u"Del"},
    {VK_APPS, u"Apps"},
    {VK_MULTIPLY, u"Num *"},
    {VK_ADD, u"Num +"},
    {VK_SUBTRACT, u"Num -"},
    {VK_DECIMAL, u"Num Del"},
    {VK_DIVIDE, u"Num /"},
    {VK_NUMLOCK, u"Num Lock"},
    {VK_SCROLL, u"Scroll Lock"},
    {VK_OEM_1, u";"},
    {VK_OEM_PLUS, u"="},
    {VK_OEM_COMMA, u","},
    {VK_OEM_MINUS, u"-"},
    {VK_OEM_PERIOD, u"."},
    {VK_OEM_2, u"/"},
    {VK_OEM_3, u"`"},
    {VK_OEM_4, u"["},
    {VK_OEM_5, u"\\"},
    {VK_OEM_6, u"]"},
    {VK_OEM_7, u"'"},
};

bool StartsWithText(StringView Text, StringView Prefix) {
  // The length test comes first, so the prefix comparison never runs on a text shorter than the
  // prefix.
  return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}

}  // namespace

// Packs the key into the low byte beside the modifier flags. A key code above 0xFF would spill
// into the other bits, so it gives 0, the value used throughout for "no shortcut"; stray bits in
// Modifiers are masked off.
TShortCut ShortCut(Word Key, TShortCut Modifiers) {
  if (Key & 0xFF00) return 0;
  return TShortCut(Key | (Modifiers & (scShift | scCtrl | scAlt)));
}

void ShortCutToKey(TShortCut ShortCut, Word& Key, TShortCut& Modifiers) {
  Key = ShortCut & 0xFF;
  Modifiers = ShortCut & (scShift | scCtrl | scAlt);
}

// Computed ranges are tried before the table. Numpad 3 gives u'0' + 3 and so "Num 3", and the
// fifth function key gives 4 + 1 and so "F5". An empty result means the key has no name, which
// callers use as their test.
String KeyToText(Word Key) {
  if (Key >= '0' && Key <= '9') return String(1, Char(Key));
  if (Key >= 'A' && Key <= 'Z') return String(1, Char(Key));
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return u"Num " + String(1, Char(u'0' + (Key - VK_NUMPAD0)));
  if (Key >= VK_F1 && Key <= VK_F24) return u"F" + IntToStr(Key - VK_F1 + 1);
  for (const TKeyName& name : GKeyNames)
    if (name.Key == Key) return name.Name;
  return String();
}

String ShortCutToText(TShortCut ShortCut) {
  // A key without a name makes the whole text empty, so modifiers are never shown alone.
  const String name = KeyToText(ShortCut & 0xFF);
  if (name.empty()) return String();
  String result;
  if (ShortCut & scShift) result += u"Shift+";
  if (ShortCut & scCtrl) result += u"Ctrl+";
  if (ShortCut & scAlt) result += u"Alt+";
  return result + name;
}

// Strips modifier prefixes in any order and any letter case, then looks up the remainder as a key
// name. "ctrl+Num +" loses its first five characters and leaves "Num +", which is found whole
// because the text is never split at plus signs. A text with modifiers only, or with an unknown
// name, gives 0.
TShortCut TextToShortCut(StringView Text) {
  TShortCut modifiers = 0;
  for (;;) {
    if (StartsWithText(Text, u"Shift+")) {
      modifiers |= scShift;
      Text.remove_prefix(6);
    } else if (StartsWithText(Text, u"Ctrl+")) {
      modifiers |= scCtrl;
      Text.remove_prefix(5);
    } else if (StartsWithText(Text, u"Alt+")) {
      modifiers |= scAlt;
      Text.remove_prefix(4);
    } else {
      break;
    }
  }
  if (Text.empty()) return 0;
  // Key names (upper-cased) to keys, built once.
  static const std::unordered_map<String, Word> keys = [] {
    std::unordered_map<String, Word> result;
    // Runs upwards from 1, and emplace keeps an existing entry, so if two codes had the same name
    // the lower one would win.
    for (Word key = 1; key <= 0xFF; ++key)
      if (String name = KeyToText(key); !name.empty()) result.emplace(UpperCase(name), key);
    return result;
  }();
  auto it = keys.find(UpperCase(Text));
  return it == keys.end() ? 0 : TShortCut(it->second | modifiers);
}

TShortCut KeyMessageToShortCut(Word CharCode, LPARAM KeyData) {
  TShortCut modifiers = 0;
  // GetKeyState returns a negative value while the key is down. Alt is read from the message
  // instead: bit 29 of a key message's LPARAM is set while Alt is held.
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= scShift;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= scCtrl;
  if (KeyData & 0x20000000) modifiers |= scAlt;
  return ShortCut(CharCode, modifiers);
}

// Drops single ampersands and turns a doubled one into a literal one, so "Save && E&xit" becomes
// "Save & Exit". A lone ampersand at the end is dropped too.
String StripHotkey(StringView Text) {
  String result;
  result.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&') {
      if (i + 1 < Text.size() && Text[i + 1] == u'&') {
        result += u'&';
        ++i;
      }
      continue;
    }
    result += Text[i];
  }
  return result;
}

// Returns the upper-cased character after the first single ampersand, or 0 if there is none.
// Doubled ampersands are skipped as a pair, so "Save && E&xit" gives X. The bound i + 1 < size
// leaves out a trailing ampersand and also copes with an empty text.
Char GetHotkey(StringView Text) {
  for (size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != u'&') continue;
    if (Text[i + 1] == u'&') {
      ++i;
      continue;
    }
    const String c = AnsiUpperCase(Text.substr(i + 1, 1));
    return c.empty() ? Text[i + 1] : c[0];
  }
  return 0;
}

bool IsAccel(Word VK, StringView Text) {
  const Char hotkey = GetHotkey(Text);
  if (hotkey == 0 || VK == 0) return false;
  // The key code can be compared as a character because the virtual key codes of letters and
  // digits equal their upper-case ASCII codes.
  return SameText(String(1, hotkey), String(1, Char(VK)));
}

// ---- command numbers and their window ---------------------------------------------------------

namespace {

constexpr const Char* GCommandWindowClass = u"ZephseMenuCommands";

// Maps live command numbers to their items without owning them. Next is where the search for a
// free number resumes; 0 is never handed out.
struct TCommandRegistry {
  std::unordered_map<Word, TMenuItem*> Items;
  Word Next = 1;
  HWND Window = nullptr;
};
// Null until first use and again after MenusFin, so ReleaseCommand and FindMenuItemByCommand test
// it rather than create a registry just to find nothing.
TCommandRegistry* GCommands = nullptr;

TCommandRegistry& Commands() {
  if (!GCommands) GCommands = new TCommandRegistry;
  return *GCommands;
}

Word AllocateCommand(TMenuItem* Item) {
  TCommandRegistry& registry = Commands();
  // There are 0xFFFF non-zero Word values. Refusing at that count guarantees that the search below
  // finds a free number and ends.
  if (registry.Items.size() >= 0xFFFF) throw EMenuError(u"Too many menu items");
  while (registry.Next == 0 || registry.Items.count(registry.Next)) ++registry.Next;
  // Counting on, rather than reusing the lowest free number, keeps a released number out of use
  // until the counter comes round, so a command still queued for a freed item does not soon hit a
  // new one. After 65535 the counter wraps to 0, which the loop above skips.
  const Word command = registry.Next++;
  registry.Items.emplace(command, Item);
  return command;
}

// Erases the entry only if it still belongs to Item. An item releases its number twice, in
// BeforeDestruction and in its destructor, and by the second call the number may have been given
// to another item.
void ReleaseCommand(Word Command, const TMenuItem* Item) {
  if (!GCommands) return;
  auto it = GCommands->Items.find(Command);
  if (it != GCommands->Items.end() && it->second == Item) GCommands->Items.erase(it);
}

LRESULT CommandWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // For WM_COMMAND, a zero LParam and a zero high word mark a menu choice, with the command number
  // in the low word. Control notifications and accelerators fall through to DefWindowProc.
  if (Msg == WM_COMMAND && LParam == 0 && HIWORD(WParam) == 0) {
    // An item freed since the command was posted is no longer found: the command is dropped.
    if (TMenuItem* item = FindMenuItemByCommand(LOWORD(WParam))) {
      // A failing command is reported like any failing window procedure.
      try {
        item->Click();
      } catch (...) {
        if (!ControlHooks().HandleException) throw;
        ControlHooks().HandleException(nullptr);  // the item may be gone: no sender
      }
    }
    return 0;
  }
  return DefWindowProc(Window, Msg, WParam, LParam);
}

}  // namespace

TMenuItem* FindMenuItemByCommand(Word Command) {
  if (!GCommands) return nullptr;
  auto it = GCommands->Items.find(Command);
  return it == GCommands->Items.end() ? nullptr : it->second;
}

// Creates the message-only window on first request and again if the stored handle no longer names
// a window. The class outlives the window, so it is registered only when GetClassInfo does not
// find it.
HWND MenuCommandWindow() {
  TCommandRegistry& registry = Commands();
  if (registry.Window && IsWindow(registry.Window)) return registry.Window;
  WNDCLASS cls;
  if (!GetClassInfo(nullptr, GCommandWindowClass, cls)) {
    cls.lpfnWndProc = CommandWindowProc;
    cls.lpszClassName = GCommandWindowClass;
    RegisterClass(cls);
  }
  registry.Window = CreateWindowEx(0, GCommandWindowClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE);
  return registry.Window;
}

// ---- TMenuActionLink ----------------------------------------------------------------------------

void TMenuActionLink::AssignClient(TObject* AClient) { FClient = dynamic_cast<TMenuItem*>(AClient); }

// A property counts as linked while the item's value still equals the action's. Once the item is
// given a different value, the link stops driving that property; the other tests below follow the
// same rule.
bool TMenuActionLink::IsAutoCheckLinked() {
  return inherited::IsAutoCheckLinked() && FClient->GetAutoCheck() == CustomAction()->GetAutoCheck();
}
bool TMenuActionLink::IsCaptionLinked() {
  return inherited::IsCaptionLinked() && FClient->GetCaption() == CustomAction()->GetCaption();
}
bool TMenuActionLink::IsCheckedLinked() {
  return inherited::IsCheckedLinked() && FClient->GetChecked() == CustomAction()->GetChecked();
}
bool TMenuActionLink::IsEnabledLinked() {
  return inherited::IsEnabledLinked() && FClient->GetEnabled() == CustomAction()->GetEnabled();
}
bool TMenuActionLink::IsHelpContextLinked() {
  return inherited::IsHelpContextLinked() && FClient->GetHelpContext() == CustomAction()->GetHelpContext();
}
bool TMenuActionLink::IsHintLinked() {
  return inherited::IsHintLinked() && FClient->GetHint() == CustomAction()->GetHint();
}
bool TMenuActionLink::IsGroupIndexLinked() {
  return inherited::IsGroupIndexLinked() && FClient->GetGroupIndex() == CustomAction()->GetGroupIndex();
}
bool TMenuActionLink::IsImageIndexLinked() {
  return inherited::IsImageIndexLinked() && FClient->GetImageIndex() == CustomAction()->GetImageIndex();
}
bool TMenuActionLink::IsShortCutLinked() {
  return inherited::IsShortCutLinked() && FClient->GetShortCut() == CustomAction()->GetShortCut();
}
bool TMenuActionLink::IsVisibleLinked() {
  return inherited::IsVisibleLinked() && FClient->GetVisible() == CustomAction()->GetVisible();
}
bool TMenuActionLink::IsOnExecuteLinked() {
  return inherited::IsOnExecuteLinked() && FAction && FClient->OnClick == FAction->GetOnExecute();
}

// The linked test compares the item with the action's current value, so these setters have to run
// before the action stores its new value. Afterwards the two would differ and the change would be
// taken for an override on the item.
void TMenuActionLink::SetAutoCheck(bool Value) {
  if (IsAutoCheckLinked()) FClient->SetAutoCheck(Value);
}
void TMenuActionLink::SetCaption(const String& Value) {
  if (IsCaptionLinked()) FClient->SetCaption(Value);
}
void TMenuActionLink::SetChecked(bool Value) {
  if (IsCheckedLinked()) FClient->SetChecked(Value);
}
void TMenuActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) FClient->SetEnabled(Value);
}
void TMenuActionLink::SetGroupIndex(Integer Value) {
  // Tested once for both assignments: after the first one the item may no longer match the action,
  // and a second test could fail halfway. The item holds a Byte, so 300 becomes 255, while 0 or
  // less also ends radio behaviour.
  if (!IsGroupIndexLinked()) return;
  FClient->SetGroupIndex(Byte(std::clamp(Value, 0, 255)));
  FClient->SetRadioItem(Value > 0);
}
void TMenuActionLink::SetHelpContext(Integer Value) {
  if (IsHelpContextLinked()) FClient->SetHelpContext(Value);
}
void TMenuActionLink::SetHint(const String& Value) {
  if (IsHintLinked()) FClient->SetHint(Value);
}
void TMenuActionLink::SetImageIndex(Integer Value) {
  if (IsImageIndexLinked()) FClient->SetImageIndex(Value);
}
void TMenuActionLink::SetShortCut(TShortCut Value) {
  if (IsShortCutLinked()) FClient->SetShortCut(Value);
}
void TMenuActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) FClient->SetVisible(Value);
}
void TMenuActionLink::SetOnExecute(const TNotifyEvent& Value) {
  if (IsOnExecuteLinked()) FClient->OnClick = Value;
}

// ---- TMenuItem ----------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
  FCommand = AllocateCommand(this);
  // Notification reacts to removals only: a menu's items need not hear of each insertion around.
  DeclareRemovalNotification(this);
}

TMenuItem::~TMenuItem() {
  // Repeats the release made in BeforeDestruction; when that has already run, there is no entry
  // left for this item and nothing happens.
  ReleaseCommand(FCommand, this);
  Free(FActionLink);
  Free(FSubMenuImagesLink);
  Free(FBitmap);
}

// Leaves the parent first so that its list never holds a dying item, then frees the children,
// whose own BeforeDestruction needs this item's list intact. Clearing the images through the
// setter also detaches the change link before the destructor frees it.
void TMenuItem::BeforeDestruction() {
  if (FParent) FParent->Remove(this);
  Clear();
  inherited::BeforeDestruction();
  FreeAndNil(FActionLink);
  SetSubMenuImages(nullptr);
  ReleaseCommand(FCommand, this);
}

// A disabled item ignores the click. An OnClick that differs from the action's OnExecute takes
// precedence; if they are the same, the call goes through the action link, so the action itself is
// executed rather than just its handler.
void TMenuItem::Click() {
  if (!FEnabled) return;
  // When AutoCheck is linked to the action, the item does not toggle itself here. A radio item can
  // only be switched on by a click; it goes off when another item of its group is checked.
  if (FAutoCheck && !(FActionLink && FActionLink->IsAutoCheckLinked())) SetChecked(FRadioItem ? true : !FChecked);
  TBasicAction* action = GetAction();
  // The handler may free this item: nothing of it is used after the call.
  if (OnClick && (!action || !(OnClick == action->GetOnExecute())))
    OnClick(this);
  else if (FActionLink)
    FActionLink->Execute(this);
  else if (OnClick)
    OnClick(this);
}

void TMenuItem::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

TMenuItem* TMenuItem::GetItem(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EMenuError(u"Menu index out of range");
  return FItems[size_t(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(GetCount(), Item); }

// Every check comes before the list is touched, so a throw leaves the tree as it was. A null item
// is ignored, and an item that has a parent must be removed from it first. An index equal to the
// count appends.
void TMenuItem::Insert(Integer Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError(u"Menu inserted twice");
  // Inserting an ancestor would close a loop in the parent chain, and the walks to the root in
  // GetParentMenu and MenuChanged would never end.
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) throw EMenuError(u"A menu item cannot be inserted into itself");
  if (Index < 0 || Index > GetCount()) throw EMenuError(u"Menu index out of range");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  MenuChanged(true);
}

// Only detaches the child and does not free it; afterwards it has no parent and can be inserted
// elsewhere.
void TMenuItem::Delete(Integer Index) {
  TMenuItem* item = GetItem(Index);
  FItems.erase(FItems.begin() + Index);
  item->FParent = nullptr;
  MenuChanged(true);
}

void TMenuItem::Remove(TMenuItem* Item) {
  const Integer index = IndexOf(Item);
  if (index >= 0) Delete(index);
}

// Unlike Delete, this frees the children. The loop ends because each child's BeforeDestruction
// calls Remove on this item; taking the last one each time means no elements have to shift.
void TMenuItem::Clear() {
  while (!FItems.empty()) Free(FItems.back());  // each child leaves the list as it goes
}

Integer TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

// Searches direct children only and compares captions without hotkey marks, so "Open" finds
// "&Open".
TMenuItem* TMenuItem::Find(StringView ACaption) const {
  const String wanted = StripHotkey(ACaption);
  for (TMenuItem* item : FItems)
    if (AnsiSameText(StripHotkey(item->FCaption), wanted)) return item;
  return nullptr;
}

Integer TMenuItem::GetMenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

// Value is the position the item has after the move. With A, B, C, moving A to 2 first leaves B, C
// and then inserts at 2, giving B, C, A. The clamp to count - 1 keeps that insertion point valid
// in the shortened list. An item without a parent stays as it is.
void TMenuItem::SetMenuIndex(Integer Value) {
  if (!FParent) return;
  const Integer current = GetMenuIndex();
  Value = std::clamp(Value, 0, FParent->GetCount() - 1);
  if (Value == current) return;
  auto& siblings = FParent->FItems;
  siblings.erase(siblings.begin() + current);
  siblings.insert(siblings.begin() + Value, this);
  MenuChanged(true);
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  return root->FMenu;
}

// The nearest ancestor with SubMenuImages decides, then the menu's own images. The search starts
// at the parent because an item's SubMenuImages apply to its children, not to itself.
TCustomImageList* TMenuItem::GetImageList() const {
  for (const TMenuItem* p = FParent; p; p = p->FParent)
    if (p->FSubMenuImages) return p->FSubMenuImages;
  TMenu* menu = GetParentMenu();
  return menu ? menu->GetImages() : nullptr;
}

void TMenuItem::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  MenuChanged(true);
}

void TMenuItem::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  MenuChanged(true);
}

void TMenuItem::TurnSiblingsOff() {
  if (!FParent) return;
  // Iterates over a copy because SetChecked notifies the menu, and an OnChange handler may alter
  // the sibling list. The calls do not recurse further, since only switching on turns siblings
  // off.
  for (TMenuItem* sibling : std::vector<TMenuItem*>(FParent->FItems))
    if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex) sibling->SetChecked(false);
}

void TMenuItem::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  // While loading, siblings are left alone so that the order in which items are read does not
  // change their checked states.
  if (Value && FRadioItem && !GetComponentState().Contains(csLoading)) TurnSiblingsOff();
  MenuChanged(false);
}

void TMenuItem::SetRadioItem(bool Value) {
  if (FRadioItem == Value) return;
  FRadioItem = Value;
  if (FChecked && FRadioItem) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetGroupIndex(Byte Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  if (FChecked && FRadioItem) TurnSiblingsOff();
  MenuChanged(false);
}

void TMenuItem::SetAutoCheck(bool Value) {
  if (FAutoCheck == Value) return;
  FAutoCheck = Value;
  MenuChanged(false);
}

// Writes the siblings' fields directly instead of through the setter, so moving the default
// produces a single change notification.
void TMenuItem::SetDefault(bool Value) {
  if (FDefault == Value) return;
  // One default item per level.
  if (Value && FParent)
    for (TMenuItem* sibling : FParent->FItems) sibling->FDefault = false;
  FDefault = Value;
  MenuChanged(true);
}

void TMenuItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  MenuChanged(false);
}

void TMenuItem::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  MenuChanged(true);
}

void TMenuItem::SetHint(const String& Value) { FHint = Value; }

void TMenuItem::SetHelpContext(Integer Value) { FHelpContext = Value; }

void TMenuItem::SetImageIndex(TImageIndex Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  MenuChanged(true);
}

void TMenuItem::SetBreak(TMenuBreak Value) {
  if (FBreak == Value) return;
  FBreak = Value;
  MenuChanged(true);
}

// Creates the bitmap on first access, so reading the property never gives null. HasBitmap looks at
// the field instead and can be asked without creating one.
TBitmap* TMenuItem::GetBitmap() {
  if (!FBitmap) FBitmap = Create<TBitmap>();
  return FBitmap;
}

void TMenuItem::SetBitmap(TBitmap* Value) {
  if (!Value) {
    FreeAndNil(FBitmap);
  } else {
    GetBitmap()->Assign(Value);
  }
  MenuChanged(true);
}

bool TMenuItem::HasBitmap() const { return FBitmap && !FBitmap->GetEmpty(); }

// The change link is created for the first list and then kept for later ones. No change is
// reported while the item is being destroyed.
void TMenuItem::SetSubMenuImages(TCustomImageList* Value) {
  if (FSubMenuImages == Value) return;
  if (Value && !FSubMenuImagesLink) {
    FSubMenuImagesLink = Create<TChangeLink>();
    FSubMenuImagesLink->OnChange = {this, &TMenuItem::SubMenuImagesChange};
  }
  ChangeImageList(FSubMenuImages, Value, FSubMenuImagesLink, this);
  if (!GetComponentState().Contains(csDestroying)) MenuChanged(true);
}

void TMenuItem::SubMenuImagesChange(TObject*) { MenuChanged(true); }

TBasicAction* TMenuItem::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

// Replaces the action and keeps the free notifications in step: the old action no longer reports
// to this item, the new one does, and Notification then drops the action when it is freed. Setting
// null removes only the link, so the values taken from the action, OnClick included, stay on the
// item.
void TMenuItem::SetAction(TBasicAction* Value) {
  TBasicAction* old = GetAction();
  if (old == Value) return;
  if (old) old->RemoveFreeNotification(this);
  if (!Value) {
    FreeAndNil(FActionLink);
    return;
  }
  if (!FActionLink) {
    FActionLink = Create<TMenuActionLink>(this);
    FActionLink->OnChange = {this, &TMenuItem::DoActionChange};
  }
  FActionLink->SetAction(Value);
  // An action that is still loading fills only properties at their defaults. Once it is loaded,
  // assigning it overwrites all the copied ones.
  ActionChange(Value, Value->GetComponentState().Contains(csLoading));
  Value->FreeNotification(this);
}

void TMenuItem::DoActionChange(TObject* Sender) {
  if (Sender == GetAction()) ActionChange(Sender, false);
}

// With CheckDefaults set, a value is taken only where the item still has its default: an empty
// caption takes the action's, while one already set stays. For Enabled and Visible the default is
// true, hence the tests without negation. An action that is not a TCustomAction changes nothing.
void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action) return;
  if (!CheckDefaults || !FAutoCheck) SetAutoCheck(action->GetAutoCheck());
  if (!CheckDefaults || FCaption.empty()) SetCaption(action->GetCaption());
  if (!CheckDefaults || !FChecked) SetChecked(action->GetChecked());
  if (!CheckDefaults || FEnabled) SetEnabled(action->GetEnabled());
  if (!CheckDefaults || FHelpContext == 0) SetHelpContext(action->GetHelpContext());
  if (!CheckDefaults || FHint.empty()) SetHint(action->GetHint());
  if (!CheckDefaults || !FRadioItem) SetRadioItem(action->GetGroupIndex() > 0);
  if (!CheckDefaults || FGroupIndex == 0) SetGroupIndex(Byte(std::clamp(action->GetGroupIndex(), 0, 255)));
  if (!CheckDefaults || FImageIndex == -1) SetImageIndex(action->GetImageIndex());
  if (!CheckDefaults || FShortCut == 0) SetShortCut(action->GetShortCut());
  if (!CheckDefaults || FVisible) SetVisible(action->GetVisible());
  if (!CheckDefaults || !OnClick) OnClick = action->GetOnExecute();
}

// Climbs to the root, since only the root item carries the menu pointer; items in no menu notify
// nobody. Source is null when the root itself changed, as when a top-level item is added. Rebuild
// is false for state such as Checked or Enabled, and true for changes to structure or appearance.
void TMenuItem::MenuChanged(bool Rebuild) {
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  if (root->FMenu) root->FMenu->MenuChanged(root->FMenu, root == this ? nullptr : this, Rebuild);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Both pointers must be dropped while the component is going away, or later clicks and image
  // lookups would use a freed object.
  if (AComponent == GetAction()) SetAction(nullptr);
  if (AComponent == FSubMenuImages) SetSubMenuImages(nullptr);
}

void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Works on a copy in case Proc changes the list, and reports only the items owned by Root.
  for (TMenuItem* item : std::vector<TMenuItem*>(FItems))
    if (item->GetOwner() == Root) Proc(item);
}

// A top-level item names the menu as its parent rather than the root item. SetParentComponent does
// the reverse and adds to the root when given a menu.
TComponent* TMenuItem::GetParentComponent() const {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  // The old parent has to be left first because Insert throws for an item that has one. Null or a
  // component of another type leaves the item detached.
  if (FParent) FParent->Remove(this);
  if (auto* menu = dynamic_cast<TMenu*>(Value))
    menu->GetItems()->Add(this);
  else if (auto* item = dynamic_cast<TMenuItem*>(Value))
    item->Add(this);
}

void TMenuItem::SetChildOrder(TComponent* Child, Integer Order) {
  if (auto* item = dynamic_cast<TMenuItem*>(Child); item && item->FParent == this) item->SetMenuIndex(Order);
}

// A value that still matches the action is not stored, because the action supplies it; the tests
// below do the same for their properties.
bool TMenuItem::IsCaptionStored() const { return !FActionLink || !FActionLink->IsCaptionLinked(); }
bool TMenuItem::IsCheckedStored() const { return !FActionLink || !FActionLink->IsCheckedLinked(); }
bool TMenuItem::IsEnabledStored() const { return !FActionLink || !FActionLink->IsEnabledLinked(); }
bool TMenuItem::IsHintStored() const { return !FActionLink || !FActionLink->IsHintLinked(); }
bool TMenuItem::IsImageIndexStored() const { return !FActionLink || !FActionLink->IsImageIndexLinked(); }
bool TMenuItem::IsShortCutStored() const { return !FActionLink || !FActionLink->IsShortCutLinked(); }
bool TMenuItem::IsVisibleStored() const { return !FActionLink || !FActionLink->IsVisibleLinked(); }
bool TMenuItem::IsAutoCheckStored() const { return !FActionLink || !FActionLink->IsAutoCheckLinked(); }
bool TMenuItem::IsOnClickStored() const { return !FActionLink || !FActionLink->IsOnExecuteLinked(); }

// GroupIndex, HelpContext and RadioItem have no stored test tied to the action, so only their
// defaults decide whether they are written.
void TMenuItem::DeclareProperties(TClassDeclaration<TMenuItem>& D) {
  D.Property(u"Action", &TMenuItem::GetAction, &TMenuItem::SetAction);
  D.Property(u"AutoCheck", &TMenuItem::GetAutoCheck, &TMenuItem::SetAutoCheck)
      .Default(false)
      .Stored(&TMenuItem::IsAutoCheckStored);
  // Stored asks HasBitmap because the getter creates an empty bitmap as soon as it is read.
  D.Property(u"Bitmap", &TMenuItem::GetBitmap, &TMenuItem::SetBitmap).Stored(&TMenuItem::HasBitmap);
  D.Property(u"Break", &TMenuItem::GetBreak, &TMenuItem::SetBreak).Default(mbNone);
  D.Property(u"Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption).Stored(&TMenuItem::IsCaptionStored);
  D.Property(u"Checked", &TMenuItem::GetChecked, &TMenuItem::SetChecked)
      .Default(false)
      .Stored(&TMenuItem::IsCheckedStored);
  D.Property(u"Default", &TMenuItem::GetDefault, &TMenuItem::SetDefault).Default(false);
  D.Property(u"Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled)
      .Default(true)
      .Stored(&TMenuItem::IsEnabledStored);
  D.Property(u"GroupIndex", &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex).Default(0);
  D.Property(u"HelpContext", &TMenuItem::GetHelpContext, &TMenuItem::SetHelpContext).Default(0);
  D.Property(u"Hint", &TMenuItem::GetHint, &TMenuItem::SetHint).Stored(&TMenuItem::IsHintStored);
  D.Property(u"ImageIndex", &TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex)
      .Type(TypeInfoTImageIndex())
      .Default(-1)
      .Stored(&TMenuItem::IsImageIndexStored);
  D.Property(u"RadioItem", &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem).Default(false);
  D.Property(u"ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut)
      .Type(TypeInfoTShortCut())
      .Default(0)
      .Stored(&TMenuItem::IsShortCutStored);
  D.Property(u"SubMenuImages", &TMenuItem::GetSubMenuImages, &TMenuItem::SetSubMenuImages);
  D.Property(u"Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible)
      .Default(true)
      .Stored(&TMenuItem::IsVisibleStored);
  D.Event(u"OnClick", &TMenuItem::OnClick).Stored(&TMenuItem::IsOnClickStored);
}

// ---- TMenu --------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  FImageChangeLink = Create<TChangeLink>();
  FImageChangeLink->OnChange = {this, &TMenu::ImageListChange};
  DeclareRemovalNotification(this);
}

TMenu::~TMenu() { Free(FImageChangeLink); }

void TMenu::AfterConstruction() {
  inherited::AfterConstruction();
  // The root item is owned by the menu and never shown as an entry itself. Its FMenu is what
  // GetParentMenu and MenuChanged find at the top of the parent chain, so it must be set before
  // items are added.
  FItems = CreateMenuItem();
  FItems->FMenu = this;
}

TMenuItem* TMenu::CreateMenuItem() { return Create<TMenuItem>(this); }

void TMenu::SetImages(TCustomImageList* Value) {
  if (!ChangeImageList(FImages, Value, FImageChangeLink, this)) return;
  MenuChanged(this, nullptr, true);
}

void TMenu::ImageListChange(TObject*) { MenuChanged(this, nullptr, true); }

// Returns true once the command belongs to this menu, even if the item is disabled and Click does
// nothing.
bool TMenu::DispatchCommand(Word ACommand) {
  if (!FItems) return false;
  TMenuItem* item = FindItem(ACommand, fkCommand);
  if (!item) return false;
  item->Click();
  return true;
}

// Searches depth first in menu order, using its own stack instead of recursion. Children are
// pushed in reverse so that the first is popped first: A with children A1 and A2, followed by B,
// is visited as A, A1, A2, B. The root is not tested, fkHandle finds nothing, and a zero shortcut
// never matches.
TMenuItem* TMenu::FindItem(NativeUInt Value, TFindItemKind Kind) const {
  if (Kind == fkHandle || !FItems) return nullptr;
  std::vector<TMenuItem*> stack(FItems->FItems.rbegin(), FItems->FItems.rend());
  while (!stack.empty()) {
    TMenuItem* item = stack.back();
    stack.pop_back();
    if (Kind == fkCommand && item->GetCommand() == Value) return item;
    if (Kind == fkShortCut && item->GetShortCut() != 0 && item->GetShortCut() == Value) return item;
    stack.insert(stack.end(), item->FItems.rbegin(), item->FItems.rend());
  }
  return nullptr;
}

// Tries only the first item that has the shortcut. False means the key was not used, which is also
// the answer when that item or any item above it is disabled.
bool TMenu::IsShortCut(TShortCut ShortCut) {
  if (ShortCut == 0) return false;
  TMenuItem* item = FindItem(ShortCut, fkShortCut);
  if (!item) return false;
  std::vector<TMenuItem*> path;
  for (TMenuItem* p = item; p && p != FItems; p = p->FParent) path.push_back(p);
  // From the top level down: each level may update from its action and must be enabled.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    (*it)->InitiateAction();
    // Tested after InitiateAction because updating the action may have just changed Enabled.
    if (!(*it)->GetEnabled()) return false;
  }
  item->Click();
  return true;
}

void TMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  if (FItems) FItems->GetChildren(Proc, Root);
}

void TMenu::SetChildOrder(TComponent* Child, Integer Order) {
  if (FItems) FItems->SetChildOrder(Child, Order);
}

void TMenu::MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild) {
  const TComponentState state = GetComponentState();
  // Loading and teardown change many items in a row, so listeners hear of neither.
  if (state.Contains(csLoading) || state.Contains(csDestroying)) return;
  if (OnChange) OnChange(Sender, Source, Rebuild);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) SetImages(nullptr);
  if (AComponent == FItems) FItems = nullptr;  // the root item goes with the menu
}

void TMenu::DeclareProperties(TClassDeclaration<TMenu>& D) {
  D.Property(u"Images", &TMenu::GetImages, &TMenu::SetImages);
  D.Event(u"OnChange", &TMenu::OnChange);
}

// ---- TPopupMenu ---------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) { DeclareRemovalNotification(this); }

// A function-local static is built on first call, so the hooks can be set regardless of the order
// in which units initialise.
TMenuHooks& MenuHooks() {
  static TMenuHooks hooks;
  return hooks;
}

// The point is stored before OnPopup runs, so the handler can read it, and OnPopup runs before the
// menu is shown, so it can still change the items. Without a display hook, only the top-level
// items' actions are updated. If OnPopup throws, OnClose is not raised.
void TPopupMenu::Popup(Integer X, Integer Y) {
  FPopupPoint = TPoint(X, Y);
  DoPopup(this);
  if (!MenuHooks().ShowPopupMenu) {
    TMenuItem* root = GetItems();
    for (Integer i = 0; i < root->GetCount(); ++i) root->GetItem(i)->InitiateAction();
  } else {
    // The close event runs on both paths: a menu's OnClose undoes what its OnPopup prepared.
    try {
      MenuHooks().ShowPopupMenu(this);
    } catch (...) {
      DoClose();
      throw;
    }
  }
  DoClose();
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::DoClose() {
  if (OnClose) OnClose(this);
}

// Asks the new component to report its destruction and withdraws the request from the old one, so
// FPopupComponent never outlives what it points to.
void TPopupMenu::SetPopupComponent(TComponent* Value) {
  if (FPopupComponent == Value) return;
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = Value;
  if (FPopupComponent) FPopupComponent->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Clears the field directly: the component is already being removed, so there is no notification
  // left to withdraw.
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DeclareProperties(TClassDeclaration<TPopupMenu>& D) {
  D.Property(u"Alignment", &TPopupMenu::GetAlignment, &TPopupMenu::SetAlignment).Default(paLeft);
  D.Property(u"AutoPopup", &TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
  D.Event(u"OnClose", &TPopupMenu::OnClose);
  D.Event(u"OnPopup", &TPopupMenu::OnPopup);
}

namespace {
// The control hooks through which controls use their popup menus.
bool PopupMenuIsShortCut(TComponent* Component, TMessage& Message) {
  // The cast turns null or a component that is not a menu into "not handled". The message's WParam
  // and LParam go to the menu's overload that takes the key code and key data.
  auto* menu = dynamic_cast<TMenu*>(Component);
  return menu && menu->IsShortCut(Word(Message.WParam), Message.LParam);
}

bool PopupMenuPopup(TControl* Control, TComponent* Component, TPoint ScreenPoint) {
  auto* menu = dynamic_cast<TPopupMenu*>(Component);
  // False tells the control that no menu was shown, either because the component is no popup menu
  // or because AutoPopup is off.
  if (!menu || !menu->GetAutoPopup()) return false;
  // Set before Popup so that an OnPopup handler can tell which control the menu was opened for.
  menu->SetPopupComponent(Control);
  menu->Popup(ScreenPoint.X, ScreenPoint.Y);
  return true;
}
}  // namespace

namespace detail {
void MenusInit() {
  ControlHooks().PopupMenuIsShortCut = PopupMenuIsShortCut;
  ControlHooks().PopupMenuPopup = PopupMenuPopup;
  Commands();
  RegisterPropertiesLazily<TMenuItem>();
  RegisterPropertiesLazily<TMainMenu>();
  RegisterPropertiesLazily<TPopupMenu>();
  RegisterClass(TMenuItem::StaticClass());
  RegisterClass(TMainMenu::StaticClass());
  RegisterClass(TPopupMenu::StaticClass());
}

// Removes the hooks first so that controls stop calling in, then destroys the window while the
// registry its procedure reads still exists. With the pointer null again, items freed later find
// no registry and their release does nothing.
void MenusFin() {
  ControlHooks().PopupMenuIsShortCut = nullptr;
  ControlHooks().PopupMenuPopup = nullptr;
  if (!GCommands) return;
  if (GCommands->Window && IsWindow(GCommands->Window)) DestroyWindow(GCommands->Window);
  delete GCommands;
  GCommands = nullptr;
}
}  // namespace detail
