/*
 * Links framework actions to the player core on one side and to skin bindings on the other. A
 * non-zero command number hooks the action into the core's messages; a message for that number
 * ends in RefreshState, which sets Checked for a property or Enabled for a command, while Execute
 * carries the user's press back to the core. TZSEAction puts a provider on top, whose "Action"
 * service forwards to the action and hands menu queries to its TZSEActionMenu. That menu object
 * exists only while a popup menu is assigned.
 */
#include "zse/providers/ZSE.Providers.Actions.h"

#include "rtl/RTL.Classes.Notifications.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zse/engine/ZSE.Bindings.h"

// ---- TZSECustomAction -----------------------------------------------------------------------------

void TZSECustomAction::BeforeDestruction() {
  // Goes through the setter so that the core hook is removed while the object is still whole; a
  // later message would reach a half-destroyed action.
  SetCommandID(0);
  inherited::BeforeDestruction();
}

bool TZSECustomAction::IsPropertyTied() const { return IsPropertyMessage(static_cast<Cardinal>(FCommandID)); }

void TZSECustomAction::SetCommandID(Integer Value) {
  if (FCommandID == Value) return;
  // The old hook goes before the new number is stored, so an action is hooked at most once however
  // often its number changes.
  if (FCommandID != 0) ProviderUnhookCore(this);
  FCommandID = 0;
  if (Value == 0) return;
  FCommandID = Value;
  // Needs FCommandID already set, since IsPropertyTied reads it. Clearing the number returns
  // earlier and leaves AutoCheck, Checked and Enabled as they were.
  SetAutoCheck(IsPropertyTied());
  ProviderHookCore(this);
  RefreshState(nullptr);
}

void TZSECustomAction::RefreshState(const void* Data) {
  if (FCommandID == 0) return;
  // A property counts as checked for any non-zero value; the present state is passed in as -1 or
  // 0, the encoding Toggle writes. A command ignores Data and asks the core again.
  if (IsPropertyTied())
    SetChecked(GetPlayerIntValue(Data, static_cast<Cardinal>(FCommandID), GetChecked() ? -1 : 0) != 0);
  else
    SetEnabled(CoreIsCommandEnabled(FCommandID));
}

void TZSECustomAction::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT&) {
  if (FCommandID == 0 || Param1 != FCommandID) return;
  // Each kind listens to one message: a command action ignores a property change even when Param1
  // equals its number.
  const Cardinal expected = IsPropertyTied() ? ZEPH_EVENT_PROPERTY_CHANGED : ZEPH_EVENT_COMMAND_STATE_CHANGED;
  if (Message == expected) RefreshState(Param2);
}

bool TZSECustomAction::Execute() {
  if (FCommandID == 0) return inherited::Execute();
  Update();
  if (!GetEnabled()) return false;
  if (IsPropertyTied()) return Toggle();
  // Only S_OK counts as having run; other success codes such as S_FALSE give false.
  return CoreSendMessage(static_cast<Cardinal>(FCommandID), 0, nullptr) == S_OK;
}

bool TZSECustomAction::Toggle() {
  // In group 0 each call flips Checked. In group 3 an unchecked action becomes checked, while a
  // checked one stays so and -1 is written again.
  if (!GetChecked() || GetGroupIndex() == 0) SetChecked(!GetChecked());
  const bool written = CorePropertySetInt(static_cast<Cardinal>(FCommandID), GetChecked() ? -1 : 0);
  // Checked was changed before the write, so a refusal must be undone by reading the player's
  // value.
  if (!written) RefreshState(nullptr);
  return written;
}

bool TZSECustomAction::Update() {
  if (FCommandID != 0) return GetEnabled();
  return inherited::Update();
}

// ---- TZSEActionMenu -------------------------------------------------------------------------------

TZSEActionMenu::TZSEActionMenu(TZSEAction* AAction, TZCLPopupMenu* AMenu) : FAction(AAction), FMenu(AMenu) {
  // The action is registered as the watcher because this object is no component;
  // TZSEAction::Notification then deletes it through SetPopupMenu(nullptr).
  FMenu->FreeNotification(FAction);
}

// Uses FMenu, so this object must be deleted before the menu is gone.
TZSEActionMenu::~TZSEActionMenu() { FMenu->RemoveFreeNotification(FAction); }

bool TZSEActionMenu::CanShow(Integer Kind) {
  // The two kinds exclude each other: with an OnExecute handler, KindAction is refused and
  // KindContext allowed. Other kinds are refused.
  if (Kind == KindAction) return !FAction->OnDblClick && !FAction->GetOnExecute() && FAction->GetCommandID() == 0;
  if (Kind == KindContext) return !CanShow(KindAction);
  return false;
}

bool TZSEActionMenu::Show(Integer Kind, const TPoint& Point, const TRect& R, TComponent* Element) {
  if (!CanShow(Kind)) return false;
  ShowPopupMenu(FMenu, true, Point, R, FAction, Element);
  return true;
}

String TZSEActionMenu::GetHint() { return FMenu->GetHint(); }

// ---- "Action" -------------------------------------------------------------------------------------

namespace {

class TZSEActionServiceBase : public TZSEBindingProviderCustomService,
                              public IZSEBindingServiceHint,
                              public IZSEBindingServiceAccessibility,
                              public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEActionServiceBase, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceHint, IZSEBindingServiceAccessibility,
                 IZSEBindingServiceAction)
 public:
  explicit TZSEActionServiceBase(TZSEAction* AAction) : TZSEBindingProviderCustomService(AAction), FAction(AAction) {}
  String GetHint() override { return FAction->GetActionHint(); }
  bool GetAccessible() override { return FAction->GetEnabled() && FAction->GetVisible(); }
  void Execute() override { FAction->Execute(); }

 protected:
  TZSEAction* FAction;
};

// The action as a service: its menu is asked through it too, while it has one.
class TZSEActionService : public TZSEActionServiceBase {
  ZCL_CLASS(TZSEActionService, TZSEActionServiceBase)
 public:
  using TZSEActionServiceBase::TZSEActionServiceBase;
  // The menu interface comes from the menu object, not from this service, so the answer changes as
  // SetPopupMenu adds or removes it.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    if (IID == IIDOf<IZSEBindingServiceMenu>()) {
      if (TZSEActionMenu* menu = FAction->GetActionMenu()) return menu->QueryInterface(IID, Obj);
      // Callers may pass a null Obj just to test for support; otherwise a refusal clears the
      // result.
      if (Obj) *Obj = nullptr;
      return E_NOINTERFACE;
    }
    return inherited::QueryInterface(IID, Obj);
  }
};

}  // namespace

// ---- TZSEAction -----------------------------------------------------------------------------------

TZSEAction::TZSEAction(TComponent* AOwner) : TZSECustomAction(AOwner) {
  // Its Notification, and the action's below it, only drop a component they watch (the popup
  // menu, the action component): the skin's actions need not hear of every element a load makes.
  DeclareWatchingNotification(this);
  // Must come first: GetBinding() returns this provider, and the registrations below, like those
  // of derived constructors, go through it.
  SetDelegateProvider(new TZSEBindingProvider(this));
  GetBinding()->RegisterService(u"Action", new TZSEActionService(this));
  // Finds its value by the published name, so the string must match the one in DeclareProperties.
  GetBinding()->RegisterService(u"State", new TZSEBindingProviderIntegerPropertyBasedService(this, u"StateIndex"));
}

TZSEAction::~TZSEAction() { Free(GetProvider()); }

void TZSEAction::BeforeDestruction() {
  // Deletes the menu object here, which also takes this action off the popup menu's notification
  // list before destruction goes on.
  SetPopupMenu(nullptr);
  inherited::BeforeDestruction();
}

void TZSEAction::DeclareProperties(TClassDeclaration<TZSEAction>& D) {
  D.Property(u"StateIndex", &TZSEAction::GetStateIndex, &TZSEAction::SetStateIndex).Default(0);
  D.Property(u"PopupMenu", &TZSEAction::GetPopupMenu, &TZSEAction::SetPopupMenu);
  D.Event(u"OnDblClick", &TZSEAction::OnDblClick);
  D.Event(u"OnGetHint", &TZSEAction::OnGetHint);
}

// With AutoCheck a checked action reports 1 even if 7 is stored; the 7 is kept and shows again
// once AutoCheck is off.
Integer TZSEAction::GetStateIndex() const { return GetAutoCheck() ? (GetChecked() ? 1 : 0) : FStateIndex; }

void TZSEAction::SetStateIndex(Integer Value) {
  if (FStateIndex == Value) return;
  FStateIndex = Value;
  Change();
}

TZCLPopupMenu* TZSEAction::GetPopupMenu() const { return FActionMenu ? FActionMenu->GetMenu() : nullptr; }

void TZSEAction::SetPopupMenu(TZCLPopupMenu* Value) {
  if (GetPopupMenu() == Value) return;
  // The old object leaves its menu's notification list before a new one registers. With no menu
  // before, this deletes null, which does nothing.
  delete FActionMenu;
  FActionMenu = Value ? new TZSEActionMenu(this, Value) : nullptr;
}

String TZSEAction::GetActionHint() {
  // With an empty Hint and the caption "Play", the handler receives "Play" and may rewrite it; the
  // shortcut is added afterwards, so the handler doesn't see it.
  String hint = GetHint().empty() ? GetCaption() : GetHint();
  if (OnGetHint) OnGetHint(this, hint);
  return ShortCutHint(hint, GetShortCut());
}

void TZSEAction::Change() {
  inherited::Change();
  // GetBinding() is the same pointer as GetProvider(), so without a provider there is nothing to
  // call.
  if (GetProvider()) GetBinding()->ChangedAll();
}

void TZSEAction::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // FActionMenu is tested before GetMenu is called on it; removal of other components leaves the
  // menu alone.
  if (Operation == opRemove && FActionMenu && AComponent == FActionMenu->GetMenu()) SetPopupMenu(nullptr);
}

// ---- TZSEFlashingAction ---------------------------------------------------------------------------

TZSEFlashingAction::TZSEFlashingAction(TComponent* AOwner) : TZSEAction(AOwner) {
  // The TZSEAction constructor has already installed the provider this relies on.
  GetBinding()->RegisterService(u"Flashing",
                                new TZSEBindingProviderBooleanPropertyBasedService(this, u"FlashingIsHot"));
}

void TZSEFlashingAction::DeclareProperties(TClassDeclaration<TZSEFlashingAction>& D) {
  D.Property(u"FlashingIsHot", &TZSEFlashingAction::GetFlashingIsHot);
}

void TZSEFlashingAction::Flash() {
  // Two calls restore the first state. Only "Flashing" is announced, so bindings to the other
  // services are not refreshed at every blink.
  FFlashingIsHot = !FFlashingIsHot;
  GetBinding()->Changed(u"Flashing");
}

void ProvidersActionsInitialization() {
  RegisterPropertiesLazily<TZSEAction>();
  RegisterPropertiesLazily<TZSEFlashingAction>();
  RegisterClasses({TZSEAction::StaticClass(), TZSEFlashingAction::StaticClass()});
}

void ProvidersActionsFinalization() {
  // Takes back the class registration only; the property declarations are not touched here.
  UnRegisterClasses({TZSEAction::StaticClass(), TZSEFlashingAction::StaticClass()});
}
