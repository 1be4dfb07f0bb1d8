/*
 * Implements actions, the links that tie them to controls, and the lists that hold them. A control
 * gets its link through hooks installed at startup; the link registers with the action, and the
 * action's setters push each new value through the registered links before storing it. Running an
 * action offers it first to its list, then to an application-wide handler, and last to its own
 * event. Links, actions, lists and the component that triggered an action hold plain pointers to
 * one another, so much of the code serves to clear those pointers before either side goes away.
 */
#include "vcl/VCL.ActnList.h"

#include <algorithm>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.Menus.h"

namespace {
// Process-wide state: the application's fallback handlers, and the table that decides which link
// class a control gets.
struct TActionUnitState {
  TActionHandler Execute;
  TActionHandler Update;
  // (control class, link class), in registration order.
  std::vector<std::pair<TClass, TClass>> LinkClasses;
};
// Stays null until Handlers() is first called. TContainedAction tests this pointer directly, so
// running an action does not create the state just to find it empty.
TActionUnitState* GHandlers = nullptr;

TActionUnitState& Handlers() {
  if (!GHandlers) GHandlers = new TActionUnitState;
  return *GHandlers;
}

// The control hooks through which controls make, run and read their action links.
TObject* CreateControlActionLink(TControl* Control, TBasicAction* Action) {
  // Picks the link class registered for the closest ancestor of the control. If a base class and
  // its descendant are both registered, a control of the descendant gets the descendant's link in
  // either order of registration, because a later entry replaces the best one only when it
  // inherits from it. With no match, plain TControlActionLink is used.
  TClass linkClass = TControlActionLink::StaticClass();
  TClass best = nullptr;
  for (const auto& [controlClass, cls] : Handlers().LinkClasses)
    if (Control->ClassType()->InheritsFrom(controlClass) && (!best || controlClass->InheritsFrom(best))) {
      best = controlClass;
      linkClass = cls;
    }
  // The cast holds because RegisterActionLinkClass admits only descendants of TControlActionLink.
  auto* link = static_cast<TControlActionLink*>(linkClass->Create<TBasicActionLink>(Control));
  link->SetAction(Action);
  // While the action is still loading, CheckDefaults is true, so values already set on the control
  // are not overwritten by the action's.
  link->ActionChange(Action, Action->GetComponentState().Contains(csLoading));
  return link;
}

// A null Link also ends up as nullptr here, since dynamic_cast of a null pointer gives null. The
// hooks below rely on the same thing.
TBasicAction* ActionOfControlLink(TObject* Link) {
  auto* link = dynamic_cast<TBasicActionLink*>(Link);
  return link ? link->GetAction() : nullptr;
}

bool ExecuteControlActionLink(TObject* Link, TControl* Control) {
  auto* link = dynamic_cast<TBasicActionLink*>(Link);
  return link && link->Execute(Control);
}

bool UpdateControlActionLink(TObject* Link) {
  auto* link = dynamic_cast<TBasicActionLink*>(Link);
  return link && link->Update();
}

// Without a control link there is nobody to object or to change the text, so the hint is shown as
// it stands.
bool ControlActionLinkShowHint(TObject* Link, String& HintStr) {
  auto* link = dynamic_cast<TControlActionLink*>(Link);
  return !link || link->DoShowHint(HintStr);
}
}  // namespace

// Replaces both handlers at once; an empty one switches its step off. A handler that returns true
// ends the processing before the action's own event.
void SetApplicationActionHandlers(TActionHandler Execute, TActionHandler Update) {
  Handlers().Execute = std::move(Execute);
  Handlers().Update = std::move(Update);
}

void RegisterActionLinkClass(TClass ControlClass, TClass LinkClass) {
  if (!ControlClass || !LinkClass || !LinkClass->InheritsFrom(TControlActionLink::StaticClass()))
    throw EInvalidArgument(u"An action link class of controls descends from TControlActionLink");
  // Registering a control class again replaces its link class in place, so the table holds one
  // entry per control class.
  for (auto& entry : Handlers().LinkClasses)
    if (entry.first == ControlClass) {
      entry.second = LinkClass;
      return;
    }
  Handlers().LinkClasses.emplace_back(ControlClass, LinkClass);
}

// ---- TBasicActionLink ---------------------------------------------------------------------------

void TBasicActionLink::AfterConstruction() {
  inherited::AfterConstruction();
  // Done here and not in a constructor, where a virtual call would not yet reach the AssignClient
  // of a derived link.
  AssignClient(FClientObject);
}

TBasicActionLink::~TBasicActionLink() {
  // Without this the action would keep a dead pointer in FClients and call it on its next property
  // change.
  if (FAction) FAction->UnRegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  if (!FAction) return false;
  // The action may free the client (and this link) while it runs: keep what is needed on the stack.
  TBasicAction* action = FAction;
  // Lets the handler find out which component triggered the action. It is cleared again on both
  // the normal and the throwing path, so it is set only for the length of the call.
  action->SetActionComponent(AComponent);
  bool result = false;
  try {
    result = action->Execute();
  } catch (...) {
    action->SetActionComponent(nullptr);
    throw;
  }
  action->SetActionComponent(nullptr);
  return result;
}

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (FAction == Value) return;
  // Must run while FAction still names the old action. UnRegisterChanges sets FAction to null
  // itself, and RegisterChanges below sets it again.
  if (FAction) FAction->UnRegisterChanges(this);
  FAction = Value;
  if (FAction) FAction->RegisterChanges(this);
}

void TBasicActionLink::Change() {
  if (OnChange) OnChange(FAction);
}

// ---- TBasicAction -------------------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() {
  // Detaches links still in the list at this point. BeforeDestruction normally empties it.
  for (TBasicActionLink* link : FClients) link->FAction = nullptr;
}

void TBasicAction::BeforeDestruction() {
  // Clients hear of the destruction first (they watch the action) and drop their links; links
  // still registered after that must not point at a freed action.
  inherited::BeforeDestruction();
  while (!FClients.empty()) {
    TBasicActionLink* link = FClients.back();
    FClients.pop_back();
    link->FAction = nullptr;
  }
  // Withdraws the free notification, so the component does not later notify an action that is
  // gone.
  SetActionComponent(nullptr);
}

// True means that a handler was called and says nothing about its outcome; false means that none
// is assigned.
bool TBasicAction::Execute() {
  if (!FOnExecute) return false;
  FOnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
  // Registering twice has no further effect, so a link receives each change once and a single
  // UnRegisterChanges removes it.
  if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
  Value->FAction = this;
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
  auto it = std::find(FClients.begin(), FClients.end(), Value);
  if (it == FClients.end()) return;
  FClients.erase(it);
  Value->FAction = nullptr;
}

// The free notification covers a component that is destroyed while its action runs: Notification
// then sets FActionComponent to null. The old component's notification is withdrawn before the new
// one is requested.
void TBasicAction::SetActionComponent(TComponent* Value) {
  if (FActionComponent == Value) return;
  if (FActionComponent) FActionComponent->RemoveFreeNotification(this);
  FActionComponent = Value;
  if (FActionComponent) FActionComponent->FreeNotification(this);
}

void TBasicAction::SetOnExecute(const TNotifyEvent& Value) {
  if (FOnExecute == Value) return;
  // Links are told before FOnExecute changes, because IsOnExecuteLinked compares the client's
  // OnClick with the action's current handler. After the assignment, a client still holding the
  // old handler would look as if it had its own.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(FClients)) link->SetOnExecute(Value);
  FOnExecute = Value;
  Change();
}

void TBasicAction::Change() {
  if (OnChange) OnChange(this);
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FActionComponent) FActionComponent = nullptr;
}

// OnExecute is declared with its setter so that a streamed value also reaches the links. OnUpdate
// has no followers and is a plain event.
void TBasicAction::DeclareProperties(TClassDeclaration<TBasicAction>& D) {
  D.Property(u"OnExecute", &TBasicAction::GetOnExecute, &TBasicAction::SetOnExecute);
  D.Event(u"OnUpdate", &TBasicAction::OnUpdate);
}

// ---- TContainedAction ---------------------------------------------------------------------------

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

void TContainedAction::BeforeDestruction() {
  // Leaves the list before the inherited step detaches the links, which also withdraws the list's
  // free notification.
  SetActionList(nullptr);
  inherited::BeforeDestruction();
}

// Three steps, and the first to return true ends the chain: the list's OnExecute, the application
// handler, then the action's own OnExecute. If the list marks the action as handled, the action's
// own event does not fire.
bool TContainedAction::Execute() {
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  if (GHandlers && GHandlers->Execute && GHandlers->Execute(this)) return true;
  return inherited::Execute();
}

bool TContainedAction::Update() {
  if (FActionList && FActionList->UpdateAction(this)) return true;
  if (GHandlers && GHandlers->Update && GHandlers->Update(this)) return true;
  return inherited::Update();
}

// FActionList is not written here: RemoveAction and AddAction set it together with the list's
// FActions, which keeps both sides in agreement. A null Value only takes the action out of its
// list.
void TContainedAction::SetActionList(TCustomActionList* Value) {
  if (FActionList == Value) return;
  if (FActionList) FActionList->RemoveAction(this);
  if (Value) Value->AddAction(this);
}

Integer TContainedAction::GetIndex() const {
  if (!FActionList) return -1;
  const auto& actions = FActionList->FActions;
  auto it = std::find(actions.begin(), actions.end(), this);
  return it == actions.end() ? -1 : static_cast<Integer>(it - actions.begin());
}

void TContainedAction::SetIndex(Integer Value) {
  if (!FActionList) return;
  auto& actions = FActionList->FActions;
  const Integer current = GetIndex();
  // Value is the final position. In a list of three, 10 becomes 2; moving the first action there
  // erases it, leaving two entries, and inserts it at 2, after both. The list cannot be empty
  // here, as it holds this action.
  Value = std::clamp(Value, 0, static_cast<Integer>(actions.size()) - 1);
  if (current == Value) return;
  actions.erase(actions.begin() + current);
  actions.insert(actions.begin() + Value, this);
  FActionList->Change();
}

void TContainedAction::SetCategory(const String& Value) {
  if (FCategory == Value) return;
  FCategory = Value;
  Change();
}

// Both suspended states count, whether or not the actions show as enabled meanwhile.
bool TContainedAction::Suspended() const { return FActionList && FActionList->GetState() != asNormal; }

TComponent* TContainedAction::GetParentComponent() const { return FActionList; }

void TContainedAction::SetParentComponent(TComponent* Value) {
  // A parent that is not an action list, null included, is ignored, and the action stays in its
  // present list.
  if (auto* list = dynamic_cast<TCustomActionList*>(Value)) SetActionList(list);
}

void TContainedAction::DeclareProperties(TClassDeclaration<TContainedAction>& D) {
  D.Property(u"Category", &TContainedAction::GetCategory, &TContainedAction::SetCategory);
}

// ---- TShortCutList ------------------------------------------------------------------------------

TShortCut TShortCutList::GetShortCuts(Integer Index) const { return TextToShortCut(Get(Index)); }

// Compares converted values and not the texts, so different spellings of one shortcut match. Zero
// stands for no shortcut; refusing it keeps entries whose text converts to 0 from matching.
Integer TShortCutList::IndexOfShortCut(TShortCut ShortCut) const {
  if (ShortCut == 0) return -1;
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetShortCuts(i) == ShortCut) return i;
  return -1;
}

// Stores the shortcuts as a list of texts under the name Strings. Loading replaces the current
// entries, and an empty list is not written at all. EndUpdate is called on the failing path too,
// or the list would stay in its updating state.
void TShortCutList::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineProperty(
      u"Strings",
      [this](TReader* Reader) {
        BeginUpdate();
        try {
          Clear();
          Reader->ReadListBegin();
          while (!Reader->EndOfList()) Add(Reader->ReadString());
          Reader->ReadListEnd();
        } catch (...) {
          EndUpdate();
          throw;
        }
        EndUpdate();
      },
      [this](TWriter* Writer) {
        Writer->WriteListBegin();
        for (Integer i = 0; i < GetCount(); ++i) Writer->WriteString(Get(i));
        Writer->WriteListEnd();
      },
      GetCount() > 0);
}

// ---- TCustomAction ------------------------------------------------------------------------------

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

TCustomAction::~TCustomAction() { Free(FSecondaryShortCuts); }

// Calls Fn for the registered clients that are TActionLink and passes over the others. The setters
// below call it before they store the new value, since a control link decides whether to follow by
// comparing its control with the action's old value.
template <class F>
void TCustomAction::ForEachLink(F Fn) {
  // A client may drop its link while it follows a change: walk a copy, skipping links gone meanwhile.
  const std::vector<TBasicActionLink*> clients = FClients;
  for (TBasicActionLink* client : clients) {
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) continue;
    if (auto* link = dynamic_cast<TActionLink*>(client)) Fn(link);
  }
}

bool TCustomAction::Execute() {
  if (Suspended()) return false;
  // Gives the update handlers a chance to change Enabled first, so the two checks below work on
  // the current state.
  Update();
  // With GroupIndex 0 each run toggles Checked. In group 3 an unchecked action becomes checked,
  // but a checked one stays so, as a radio item does. This happens before the handlers run, so
  // they see the new state.
  if (FEnabled && FAutoCheck && (!FChecked || FGroupIndex == 0)) SetChecked(!FChecked);
  return FEnabled && inherited::Execute();
}

void TCustomAction::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  // Example: the caption goes from "Open" to "Open file". A control still showing "Open" follows,
  // while one that was given "Load" keeps it. With FCaption assigned first, neither would match.
  ForEachLink([&](TActionLink* link) { link->SetCaption(Value); });
  FCaption = Value;
  Change();
}

void TCustomAction::SetChecked(bool Value) {
  // FChecking stops a client that reacts to the change by setting Checked on this same action
  // again.
  if (FChecking || FChecked == Value) return;
  FChecking = true;
  try {
    ForEachLink([&](TActionLink* link) { link->SetChecked(Value); });
    FChecked = Value;
    // Checking one action unchecks the others with the same positive GroupIndex in the same list.
    // Those calls pass false, so they do not walk the group again. Group 0 means no group.
    if (Value && FGroupIndex > 0 && GetActionList()) {
      for (Integer i = 0; i < GetActionList()->GetActionCount(); ++i) {
        auto* other = dynamic_cast<TCustomAction*>(GetActionList()->GetAction(i));
        if (other && other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
      }
    }
    Change();
  } catch (...) {
    // If the flag stayed set after an exception, every later SetChecked on this action would be
    // ignored.
    FChecking = false;
    throw;
  }
  FChecking = false;
}

void TCustomAction::SetEnabled(bool Value) {
  // In this state the action has to keep showing enabled, so the request is only remembered, and
  // links and OnChange hear nothing yet.
  if (GetActionList() && GetActionList()->GetState() == asSuspendedEnabled) {
    FSavedEnabled = Value;  // applies when the list leaves that state
    return;
  }
  if (FEnabled == Value) return;
  ForEachLink([&](TActionLink* link) { link->SetEnabled(Value); });
  FEnabled = Value;
  Change();
}

void TCustomAction::SetGroupIndex(Integer Value) {
  if (FGroupIndex == Value) return;
  ForEachLink([&](TActionLink* link) { link->SetGroupIndex(Value); });
  FGroupIndex = Value;
  Change();
}

void TCustomAction::SetHint(const String& Value) {
  if (FHint == Value) return;
  ForEachLink([&](TActionLink* link) { link->SetHint(Value); });
  FHint = Value;
  Change();
}

void TCustomAction::SetImageIndex(Integer Value) {
  if (FImageIndex == Value) return;
  ForEachLink([&](TActionLink* link) { link->SetImageIndex(Value); });
  FImageIndex = Value;
  Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  ForEachLink([&](TActionLink* link) { link->SetShortCut(Value); });
  FShortCut = Value;
  Change();
}

// Creates the list on first use. HasShortCut reads the field instead, so looking up a shortcut
// does not create lists.
TShortCutList* TCustomAction::GetSecondaryShortCuts() {
  if (!FSecondaryShortCuts) FSecondaryShortCuts = Create<TShortCutList>();
  return FSecondaryShortCuts;
}

void TCustomAction::SetSecondaryShortCuts(TShortCutList* Value) {
  // Null empties an existing list but keeps the object, so a pointer obtained earlier stays valid.
  // Otherwise the contents are assigned and the caller's list is not taken over.
  if (!Value && !FSecondaryShortCuts) return;
  if (!Value)
    FSecondaryShortCuts->Clear();
  else
    GetSecondaryShortCuts()->Assign(Value);
}

bool TCustomAction::HasShortCut(TShortCut ShortCut) const {
  // Zero means no shortcut; without this test it would match every action whose ShortCut is unset.
  if (ShortCut == 0) return false;
  return FShortCut == ShortCut || (FSecondaryShortCuts && FSecondaryShortCuts->IndexOfShortCut(ShortCut) >= 0);
}

void TCustomAction::SetVisible(bool Value) {
  if (FVisible == Value) return;
  ForEachLink([&](TActionLink* link) { link->SetVisible(Value); });
  FVisible = Value;
  Change();
}

void TCustomAction::SetAutoCheck(bool Value) {
  if (FAutoCheck == Value) return;
  ForEachLink([&](TActionLink* link) { link->SetAutoCheck(Value); });
  FAutoCheck = Value;
  Change();
}

void TCustomAction::SetHelpContext(Integer Value) {
  if (FHelpContext == Value) return;
  ForEachLink([&](TActionLink* link) { link->SetHelpContext(Value); });
  FHelpContext = Value;
  Change();
}

void TCustomAction::DeclareProperties(TClassDeclaration<TCustomAction>& D) {
  D.Property(u"AutoCheck", &TCustomAction::GetAutoCheck, &TCustomAction::SetAutoCheck).Default(false);
  D.Property(u"Caption", &TCustomAction::GetCaption, &TCustomAction::SetCaption);
  D.Property(u"Checked", &TCustomAction::GetChecked, &TCustomAction::SetChecked).Default(false);
  D.Property(u"Enabled", &TCustomAction::GetEnabled, &TCustomAction::SetEnabled).Default(true);
  D.Property(u"GroupIndex", &TCustomAction::GetGroupIndex, &TCustomAction::SetGroupIndex).Default(0);
  D.Property(u"HelpContext", &TCustomAction::GetHelpContext, &TCustomAction::SetHelpContext).Default(0);
  D.Property(u"Hint", &TCustomAction::GetHint, &TCustomAction::SetHint);
  D.Property(u"ImageIndex", &TCustomAction::GetImageIndex, &TCustomAction::SetImageIndex)
      .Type(TypeInfoTImageIndex())
      .Default(-1);
  D.Property(u"SecondaryShortCuts", &TCustomAction::GetSecondaryShortCuts, &TCustomAction::SetSecondaryShortCuts)
      .Stored(&TCustomAction::IsSecondaryShortCutsStored);
  D.Property(u"ShortCut", &TCustomAction::GetShortCut, &TCustomAction::SetShortCut)
      .Type(TypeInfoTShortCut())
      .Default(0);
  D.Property(u"Visible", &TCustomAction::GetVisible, &TCustomAction::SetVisible).Default(true);
}

// ---- TActionLink --------------------------------------------------------------------------------

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(FAction); }

// At this level a property counts as linked whenever the action is a TCustomAction.
// TControlActionLink narrows caption, enabled, hint and visible further by comparing values.
bool TActionLink::IsCaptionLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsCheckedLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsEnabledLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsGroupIndexLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHelpContextLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHintLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsImageIndexLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsShortCutLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsVisibleLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsAutoCheckLinked() { return CustomAction() != nullptr; }

// ---- TControlActionLink -------------------------------------------------------------------------

void TControlActionLink::AssignClient(TObject* AClient) { FClient = dynamic_cast<TControl*>(AClient); }

bool TControlActionLink::IsCaptionLinked() {
  // The inherited test comes first because it proves CustomAction() is not null before it is
  // dereferenced. A control whose caption differs from the action's counts as customized and no
  // longer follows it.
  return inherited::IsCaptionLinked() && FClient && FClient->GetCaption() == CustomAction()->GetCaption();
}
bool TControlActionLink::IsEnabledLinked() {
  return inherited::IsEnabledLinked() && FClient && FClient->GetEnabled() == CustomAction()->GetEnabled();
}
bool TControlActionLink::IsHintLinked() {
  return inherited::IsHintLinked() && FClient && FClient->GetHint() == CustomAction()->GetHint();
}
bool TControlActionLink::IsVisibleLinked() {
  return inherited::IsVisibleLinked() && FClient && FClient->GetVisible() == CustomAction()->GetVisible();
}
bool TControlActionLink::IsOnExecuteLinked() {
  // A control with a click handler of its own keeps it when the action's handler changes.
  return inherited::IsOnExecuteLinked() && FClient && FAction && FClient->OnClick == FAction->GetOnExecute();
}

void TControlActionLink::SetCaption(const String& Value) {
  if (IsCaptionLinked()) FClient->SetCaption(Value);
}
void TControlActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) FClient->SetEnabled(Value);
}
void TControlActionLink::SetHint(const String& Value) {
  if (IsHintLinked()) FClient->SetHint(Value);
}
void TControlActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) FClient->SetVisible(Value);
}

void TControlActionLink::ActionChange(TBasicAction* Action, bool CheckDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(Action);
  if (!action || !FClient) return;
  // With CheckDefaults, only values still at their default are taken over. An empty caption is
  // filled in but "Play" is kept, and an enabled control takes the action's state while a disabled
  // one stays disabled. Without it, all four values are overwritten.
  if (!CheckDefaults || FClient->GetCaption().empty()) FClient->SetCaption(action->GetCaption());
  if (!CheckDefaults || FClient->GetEnabled()) FClient->SetEnabled(action->GetEnabled());
  if (!CheckDefaults || FClient->GetHint().empty()) FClient->SetHint(action->GetHint());
  if (!CheckDefaults || FClient->GetVisible()) FClient->SetVisible(action->GetVisible());
}

bool TControlActionLink::DoShowHint(String& HintStr) {
  auto* action = CustomAction();
  // Turns "Open" into "Open (Ctrl+O)" when the action has that shortcut and the application shows
  // shortcuts in hints. An empty hint stays empty, so a shortcut alone does not produce one.
  if (action && action->GetShortCut() != 0 && !HintStr.empty() && Application && Application->GetHintShortCuts())
    HintStr += u" (" + ShortCutToText(action->GetShortCut()) + u")";
  return true;
}

// ---- TCustomActionList --------------------------------------------------------------------------

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {
  FImageChangeLink = Create<TChangeLink>();
  // A change in the image list is passed on as a change of this action list.
  FImageChangeLink->OnChange = {this, &TCustomActionList::ImageListChange};
}

TCustomActionList::~TCustomActionList() {
  Free(FImageChangeLink);
  for (TContainedAction* action : FActions) action->FActionList = nullptr;
}

void TCustomActionList::BeforeDestruction() {
  // The actions belong to the owner and outlive the list: they only leave it.
  while (!FActions.empty()) FActions.back()->SetActionList(nullptr);
  // Releases the images while FImageChangeLink still exists; the destructor frees it later.
  SetImages(nullptr);
  inherited::BeforeDestruction();
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
  if (!OnExecute) return false;
  // Starts as false, so a handler that leaves it alone lets the action go on to the application
  // handler and its own event.
  bool handled = false;
  OnExecute(Action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
  if (!OnUpdate) return false;
  bool handled = false;
  OnUpdate(Action, handled);
  return handled;
}

// When several actions share a shortcut, the first in list order wins, so SetIndex can change
// which one is found. Disabled actions are not skipped here.
TCustomAction* TCustomActionList::FindShortCut(TShortCut ShortCut) const {
  if (ShortCut == 0) return nullptr;
  for (TContainedAction* contained : FActions)
    if (auto* action = dynamic_cast<TCustomAction*>(contained); action && action->HasShortCut(ShortCut)) return action;
  return nullptr;
}

bool TCustomActionList::IsShortCut(TShortCut ShortCut) {
  if (FState != asNormal) return false;
  TCustomAction* action = FindShortCut(ShortCut);
  return action && action->HandleShortCut();
}

void TCustomActionList::UpdateActions() {
  if (FState != asNormal) return;
  // An update handler may add or remove actions. The loop walks a copy and looks each pointer up
  // in FActions before using it, so an action that has left the list is not touched.
  const std::vector<TContainedAction*> actions = FActions;
  for (TContainedAction* action : actions)
    if (std::find(FActions.begin(), FActions.end(), action) != FActions.end()) action->Update();
}

TContainedAction* TCustomActionList::GetAction(Integer Index) const {
  if (Index < 0 || Index >= GetActionCount()) throw EListError(u"List index out of bounds (%d)", {Index});
  return FActions[size_t(Index)];
}

void TCustomActionList::SetImages(TCustomImageList* Value) {
  if (!ChangeImageList(FImages, Value, FImageChangeLink, this)) return;
  Change();
}

void TCustomActionList::SetState(TActionListState Value) {
  if (FState == Value) return;
  // While suspended this way every action shows enabled; their own states come back afterwards.
  const std::vector<TContainedAction*> actions = FActions;
  if (FState == asSuspendedEnabled) {
    // Has to come before the loop: while the state is asSuspendedEnabled, SetEnabled would only
    // store the value in FSavedEnabled again.
    FState = asNormal;  // lets the restored states through to the clients
    for (TContainedAction* contained : actions)
      if (auto* action = dynamic_cast<TCustomAction*>(contained)) action->SetEnabled(action->FSavedEnabled);
  }
  if (Value == asSuspendedEnabled) {
    for (TContainedAction* contained : actions)
      if (auto* action = dynamic_cast<TCustomAction*>(contained)) {
        // Read before SetEnabled(true) overwrites it. A disabled action gets saved = false and
        // shows as enabled; on leaving the state, SetEnabled(false) restores it. FState is still
        // the old state during this loop, so the call takes full effect.
        const bool saved = action->FEnabled;
        action->SetEnabled(true);
        action->FSavedEnabled = saved;
      }
  }
  FState = Value;
  if (OnStateChange) OnStateChange(this);
}

void TCustomActionList::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Reports only actions owned by Root, so actions from another owner are left out.
  for (TContainedAction* action : std::vector<TContainedAction*>(FActions))
    if (action->GetOwner() == Root) Proc(action);
}

void TCustomActionList::AddAction(TContainedAction* Action) {
  // Does not take the action out of a list it is already in. SetActionList does that first, so use
  // it to move an action between lists.
  if (!Action || Action->FActionList == this) return;
  FActions.push_back(Action);
  Action->FActionList = this;
  // Lets Notification remove the action from FActions if it is destroyed while in the list.
  Action->FreeNotification(this);
  Change();
}

void TCustomActionList::RemoveAction(TContainedAction* Action) {
  auto it = std::find(FActions.begin(), FActions.end(), Action);
  if (it == FActions.end()) return;
  FActions.erase(it);
  Action->FActionList = nullptr;
  Action->RemoveFreeNotification(this);
  if (!GetComponentState().Contains(csDestroying)) Change();
}

void TCustomActionList::Change() {
  // No OnChange once destruction has begun, although actions leaving and images being released
  // still lead here.
  if (GetComponentState().Contains(csDestroying)) return;
  if (OnChange) OnChange(this);
}

void TCustomActionList::ImageListChange(TObject*) { Change(); }

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) {
    // The image list is itself going away, so the pointer is just dropped without passing through
    // SetImages.
    FImages = nullptr;
    Change();
  } else if (auto* action = dynamic_cast<TContainedAction*>(AComponent)) {
    RemoveAction(action);
  }
}

void TCustomActionList::SetChildOrder(TComponent* Child, Integer Order) {
  // Children that are not actions of this very list are ignored. SetIndex clamps an Order beyond
  // the end.
  if (auto* action = dynamic_cast<TContainedAction*>(Child); action && action->FActionList == this)
    action->SetIndex(Order);
}

void TCustomActionList::DeclareProperties(TClassDeclaration<TCustomActionList>& D) {
  D.Property(u"Images", &TCustomActionList::GetImages, &TCustomActionList::SetImages);
  D.Property(u"State", &TCustomActionList::GetState, &TCustomActionList::SetState).Default(asNormal);
  D.Event(u"OnChange", &TCustomActionList::OnChange);
  D.Event(u"OnExecute", &TCustomActionList::OnExecute);
  D.Event(u"OnStateChange", &TCustomActionList::OnStateChange);
  D.Event(u"OnUpdate", &TCustomActionList::OnUpdate);
}

namespace detail {
// Controls reach action links only through these function pointers, so the hooks have to be
// installed before a control is given an action. Registering the two classes lets streamed forms
// create them by name.
void ActnListInit() {
  TControlHooks& hooks = ControlHooks();
  hooks.CreateActionLink = CreateControlActionLink;
  hooks.ActionOfLink = ActionOfControlLink;
  hooks.ExecuteActionLink = ExecuteControlActionLink;
  hooks.ActionLinkShowHint = ControlActionLinkShowHint;
  hooks.UpdateActionLink = UpdateControlActionLink;
  RegisterPropertiesLazily<TAction>();
  RegisterPropertiesLazily<TActionList>();
  RegisterClass(TAction::StaticClass());
  RegisterClass(TActionList::StaticClass());
}

void ActnListFin() {
  TControlHooks& hooks = ControlHooks();
  hooks.CreateActionLink = nullptr;
  hooks.ActionOfLink = nullptr;
  hooks.ExecuteActionLink = nullptr;
  hooks.ActionLinkShowHint = nullptr;
  hooks.UpdateActionLink = nullptr;
  // The hooks are cleared first, so controls no longer call into this state. Resetting the pointer
  // to null makes contained actions skip the application step, and a later Handlers() call would
  // start with a fresh, empty state.
  delete GHandlers;
  GHandlers = nullptr;
}
}  // namespace detail
