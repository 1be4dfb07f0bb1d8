#pragma once
// Skin actions: actions of the UI framework that are also providers. "Action" runs the action,
// tells whether it is usable, gives its hint and pops up its menu; "State" is an integer state for
// multi-state buttons. An action tied to a player command or a Boolean player property by number
// runs the command or toggles the property through the core messages and follows the player.

#include "vcl/VCL.ActnList.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zse/providers/ZSE.Providers.Forward.h"

class TZSECustomAction : public TAction, public IZEPHMessageHook {
  ZCL_CLASS(TZSECustomAction, TAction)
  RTL_INTERFACES(TAction, IZEPHMessageHook)
 public:
  using TAction::TAction;
  void BeforeDestruction() override;

  // Below 4096 a player command, 4096..8192 a player property holding a Boolean; 0 none. A
  // property makes the action AutoCheck; the action follows the player from then on.
  Integer GetCommandID() const { return FCommandID; }
  void SetCommandID(Integer Value);
  bool IsPropertyTied() const;

  // Without a command, OnExecute; else nothing unless enabled: a property is toggled, a command
  // sent. True when it ran.
  bool Execute() override;
  // With a command: Enabled, without OnUpdate.
  bool Update() override;

  // IZEPHMessageHook: 8193 (command) or 8199 (property) for the action's number.
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;
  // Data: the value of a received message, or null to ask the player.
  virtual void RefreshState(const void* Data);

 protected:
  // Checked flips (a checked member of a group stays checked), then the property is written;
  // a refused write reads the player's value back. True when written.
  bool Toggle();

 private:
  Integer FCommandID = 0;
};

// The menu of an action: kind 0 (a plain press) only for an action that does nothing else.
class TZSEActionMenu : public TZCLUnknownObject, public IZSEBindingServiceMenu, public IZSEBindingServiceHint {
  ZCL_CLASS(TZSEActionMenu, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceMenu, IZSEBindingServiceHint)
 public:
  TZSEActionMenu(TZSEAction* AAction, TZCLPopupMenu* AMenu);
  ~TZSEActionMenu() override;
  TZCLPopupMenu* GetMenu() const { return FMenu; }

  bool CanShow(Integer Kind) override;
  bool Show(Integer Kind, const TPoint& Point, const TRect& R, TComponent* Element) override;
  String GetHint() override;

 private:
  TZSEAction* FAction;
  TZCLPopupMenu* FMenu;
};

using TZSEActionGetHintEvent = TDelegate<void(TObject* Sender, String& Hint)>;

class TZSEAction : public TZSECustomAction, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TZSEAction, TZSECustomAction)
  RTL_INTERFACES(TZSECustomAction, IZSEBindingProvider)
 public:
  explicit TZSEAction(TComponent* AOwner);
  ~TZSEAction() override;
  void BeforeDestruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEAction>& D);

  TZSEBindingProvider* GetBinding() const { return GetProvider(); }
  // Checked (0 or 1) while AutoCheck, else the stored value.
  Integer GetStateIndex() const;
  void SetStateIndex(Integer Value);
  TZCLPopupMenu* GetPopupMenu() const;
  void SetPopupMenu(TZCLPopupMenu* Value);
  TZSEActionMenu* GetActionMenu() const { return FActionMenu; }
  // Hint (Caption when empty), OnGetHint, then the shortcut.
  String GetActionHint();

  TNotifyEvent OnDblClick;
  TZSEActionGetHintEvent OnGetHint;

 protected:
  // Announces every service.
  void Change() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  Integer FStateIndex = 0;
  TZSEActionMenu* FActionMenu = nullptr;  // owned
};

// A blinking action: the host calls Flash, "Flashing" follows.
class TZSEFlashingAction : public TZSEAction {
  ZCL_CLASS(TZSEFlashingAction, TZSEAction)
 public:
  explicit TZSEFlashingAction(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZSEFlashingAction>& D);
  bool GetFlashingIsHot() const { return FFlashingIsHot; }
  virtual void Flash();

 private:
  bool FFlashingIsHot = false;
};

void ProvidersActionsInitialization();
void ProvidersActionsFinalization();
