/*
 * Connects a skin's form window to the skin engine by publishing its state as named services,
 * taking its visibility from a binding, and moving its properties to and from skin XML and its
 * settings to and from an INI file. After construction the scene builds its bindings and provider,
 * and small service objects then read the scene live whenever they are asked. Since the services
 * hold no copy of the state, the form's change hooks must announce each affected name through
 * NotifyServiceChanged, usually after the base class has applied the change. Skin loading relies
 * on defaults being set first, because only properties present in the XML are touched. The main
 * scene adds a script object, a night mode service and two shared settings, and runs the script
 * once its settings are loaded.
 */
#include "zse/engine/ZSE.Scene.h"

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"
#include "zse/engine/ZSE.Manager.h"

// May stay empty: TZSEMainScene then has no script object, and each use of FOnLoaded checks for
// null. It has to be set before a main scene is constructed, because the constructor is where it
// is called.
std::function<IZSESceneScript*(TComponent* Owner)> ZSESceneScriptFactory;
PTypeInfo ZSESceneScriptType = nullptr;
// Static, so this one event serves the scenes together; the sender tells which of them changed.
TNotifyEvent TZSEScene::OnRegisterInMenuChanged;

namespace {

// The "|"-separated part of Text for State, with "%s" replaced by the display name.
String FormatSceneHint(TZSEScene* Scene, String Text) {
  // Text without the placeholder bypasses Format, so other percent signs in it are left alone and
  // no display name is looked up.
  if (Text.find(u"%s") != String::npos) Text = Format(Text, {Scene->GetActualDisplayName()});
  return Text;
}

// The action text holds one part per state: State true picks part 1, false picks part 0.
String HintPart(const String& Key, bool State) { return LangExtractPart(GetActionText(u"Form", Key), State ? 1 : 0); }

// Reports the DPI with the form's scale applied: at 96 DPI and a scale of 5/4 the value is 96 * 5
// / 4 = 120. DpiApplied announces it.
class TZSESceneBindingCurrentDpiService : public TZSESceneBindingCustomService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSESceneBindingCurrentDpiService, TZSESceneBindingCustomService)
  RTL_INTERFACES(TZSESceneBindingCustomService, IZSEBindingServiceDataInteger)
 public:
  using TZSESceneBindingCustomService::TZSESceneBindingCustomService;
  Integer GetIntegerValue() override {
    return MulDiv(FScene->GetCurrentDpi(), FScene->GetScaleNumerator(), FScene->GetScaleDenominator());
  }
};

// One service in three roles: its value is the docked state, executing it flips that state, and
// its hint carries a suffix for the current state.
class TZSESceneBindingDockedService : public TZSESceneBindingCustomService,
                                      public IZSEBindingServiceDataBoolean,
                                      public IZSEBindingServiceAction,
                                      public IZSEBindingServiceHint {
  ZCL_CLASS(TZSESceneBindingDockedService, TZSESceneBindingCustomService)
  RTL_INTERFACES(TZSESceneBindingCustomService, IZSEBindingServiceDataBoolean, IZSEBindingServiceAction,
                 IZSEBindingServiceHint)
 public:
  using TZSESceneBindingCustomService::TZSESceneBindingCustomService;
  bool GetBooleanValue() override { return FScene->GetDocked(); }
  void Execute() override { SetPropValueFromString(u"Docked", FScene->GetDocked() ? u"False" : u"True"); }
  String GetHint() override { return GetActionText(u"Form", u"DockTo") + FormatStateSuffix(FScene->GetDocked()); }

 private:
  // Through the published property, as a skin's own change would go.
  void SetPropValueFromString(const String& Name, const String& Value) {
    // Looking the property up by name sends the string through RTTI conversion and the declared
    // setter, so "True" and "False" must remain valid spellings for the property's type.
    TRTTI::SetPropValueFromString(FScene, GetPropInfo(FScene, Name), Value);
  }
};

// Exposes a single bit of the window shape state as a boolean. With FBit 2, a state of 3 gives
// true (3 & 2 = 2) and a state of 1 gives false.
class TZSESceneBindingLayerStateService : public TZSESceneBindingCustomService, public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZSESceneBindingLayerStateService, TZSESceneBindingCustomService)
  RTL_INTERFACES(TZSESceneBindingCustomService, IZSEBindingServiceDataBoolean)
 public:
  TZSESceneBindingLayerStateService(TZSEScene* AScene, Byte ABit) : TZSESceneBindingCustomService(AScene), FBit(ABit) {}
  bool GetBooleanValue() override { return (FScene->GetWindowShapeState() & FBit) != 0; }

 private:
  // A mask, not a bit position.
  Byte FBit;
};

class TZSESceneBindingMasterPortService : public TZSESceneBindingCustomService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSESceneBindingMasterPortService, TZSESceneBindingCustomService)
  RTL_INTERFACES(TZSESceneBindingCustomService, IZSEBindingServiceDataInteger)
 public:
  using TZSESceneBindingCustomService::TZSESceneBindingCustomService;
  Integer GetIntegerValue() override { return SceneMasterPortValue(FScene); }
};

class TZSESceneBindingStateService : public TZSESceneBindingCustomService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSESceneBindingStateService, TZSESceneBindingCustomService)
  RTL_INTERFACES(TZSESceneBindingCustomService, IZSEBindingServiceDataInteger)
 public:
  using TZSESceneBindingCustomService::TZSESceneBindingCustomService;
  Integer GetIntegerValue() override { return SceneStateValue(FScene); }
};

// Toggles between maximized and not. The value comes from the placement kind, so a change made by
// other means than this action shows as well, once PlacementStateChanged announces it.
class TZSESceneBindingMaximizeService : public TZSESceneBindingCustomActionService {
  ZCL_CLASS(TZSESceneBindingMaximizeService, TZSESceneBindingCustomActionService)
 public:
  using TZSESceneBindingCustomActionService::TZSESceneBindingCustomActionService;
  bool DoExecute() override {
    FScene->ToggleMaximize();
    return true;
  }
  bool GetAccessible() override { return FScene->CanMaximize(); }
  String GetHintText() override { return HintPart(u"Maximize", GetValue()); }
  bool GetValue() override { return FScene->GetPlacementKind() == fpkMaximized; }
};

// The action text is the same for both states, so the state is appended as a suffix after the
// display name has been filled in.
class TZSESceneBindingStayOnTopService : public TZSESceneBindingCustomActionService {
  ZCL_CLASS(TZSESceneBindingStayOnTopService, TZSESceneBindingCustomActionService)
 public:
  using TZSESceneBindingCustomActionService::TZSESceneBindingCustomActionService;
  bool DoExecute() override {
    FScene->SetStayOnTop(!FScene->GetStayOnTop());
    return true;
  }
  String GetHint() override { return TZSESceneBindingCustomActionService::GetHint() + FormatStateSuffix(GetValue()); }
  bool GetValue() override { return FScene->GetStayOnTop(); }
};

// Pins or unpins the form while it is placed as a tool bar; in other placements the service
// reports itself as not accessible.
class TZSESceneBindingToolBarPinService : public TZSESceneBindingCustomActionService {
  ZCL_CLASS(TZSESceneBindingToolBarPinService, TZSESceneBindingCustomActionService)
 public:
  using TZSESceneBindingCustomActionService::TZSESceneBindingCustomActionService;
  bool DoExecute() override {
    TZSEFormToolBar* bar = FScene->GetToolBar();
    // Mode 1 goes to 0 and any other mode goes to 1, so the toggle does not bring back a mode
    // other than these two.
    bar->SetPinMode(bar->GetPinMode() == 1 ? 0 : 1);
    return true;
  }
  bool GetAccessible() override { return FScene->GetPlacementKind() == fpkToolBar; }
  String GetHint() override { return TZSESceneBindingCustomActionService::GetHint() + FormatStateSuffix(GetValue()); }
  bool GetValue() override { return FScene->GetToolBar()->GetPinMode() == 1; }
};

// Flips the scene's own visibility flag and picks the hint part that matches the current one. This
// is the outgoing side; the incoming one is the "Visibility" pin handled by
// SetVisibilityFromBindings.
class TZSESceneBindingVisibilityService : public TZSESceneBindingCustomActionService {
  ZCL_CLASS(TZSESceneBindingVisibilityService, TZSESceneBindingCustomActionService)
 public:
  using TZSESceneBindingCustomActionService::TZSESceneBindingCustomActionService;
  bool DoExecute() override {
    FScene->SetSceneVisible(!FScene->GetSceneVisible());
    return true;
  }
  String GetHintText() override { return HintPart(u"Visible", GetValue()); }
  // The scene's published Visible: on the design desktop its window is hidden while it is shown there.
  bool GetValue() override { return FScene->GetSceneVisible(); }
};

// Reads the application-wide dark mode, so the answer does not depend on the scene. The scene is
// only needed to announce it, in ColorsApplied.
class TZSESceneNightModeService : public TZSESceneBindingCustomService, public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZSESceneNightModeService, TZSESceneBindingCustomService)
  RTL_INTERFACES(TZSESceneBindingCustomService, IZSEBindingServiceDataBoolean)
 public:
  using TZSESceneBindingCustomService::TZSESceneBindingCustomService;
  bool GetBooleanValue() override { return TZCLApplication::IsDarkMode(); }
};

}  // namespace

// ---- services -------------------------------------------------------------------------------------

String TZSESceneBindingCustomActionService::GetHint() { return FormatSceneHint(FScene, GetHintText()); }

// The service's registered name doubles as the text key. Services whose text has one part per
// state override this; those that append a state suffix override GetHint.
String TZSESceneBindingCustomActionService::GetHintText() { return GetActionText(u"Form", GetName()); }

// Gives 0 while the form is not effectively pinned to the master form, else the side plus one, so
// that side 0 stays distinct from "not pinned": sides 0 to 3 become 1 to 4.
Integer SceneMasterPortValue(TZSEScene* Scene) {
  TZSEFormMasterFormPin* pin = Scene->GetMasterFormPin();
  if (!pin->IsEffective()) return 0;
  // Where the form sits after the screen-edge check moved it; the designer places no pinned form
  // and checks no edge, so there the side asked for is the side.
  return (TZSEDesigner::IsDesigning() ? pin->GetActualSide() : pin->GetCurrentSide()) + 1;
}

// Folds pin and placement into one number: 4 when pinned to the master form, 10 to 13 for a tool
// bar by edge, 2 minimized, 1 maximized, 0 otherwise. The pin is tested first and so wins over
// whatever the placement kind says.
Integer SceneStateValue(TZSEScene* Scene) {
  if (Scene->GetMasterFormPin()->IsEffective()) return 4;
  switch (Scene->GetPlacementKind()) {
    case fpkToolBar: {
      static const Integer edges[4] = {10, 11, 12, 13};
      // The mask keeps the index inside the four entries whatever the edge value: edge 2 gives 12,
      // and 5 would wrap to 1 and give 11.
      return edges[Scene->GetToolBar()->GetEdge() & 3];
    }
    case fpkMinimized:
      return 2;
    case fpkMaximized:
      return 1;
    default:
      return 0;
  }
}

// ---- companions --------------------------------------------------------------------------------------

TRect TZSESceneMonitor::Bounds() const {
  // Without a form or a monitor the bounds are an empty rectangle, so the published values read as
  // zero instead of failing.
  TMonitor* monitor = FForm ? FForm->GetMonitor() : nullptr;
  return monitor ? monitor->GetBoundsRect() : TRect();
}

// These values describe the screen the form is on now, hence read-only and not stored.
void TZSESceneMonitor::DeclareProperties(TClassDeclaration<TZSESceneMonitor>& D) {
  D.Property(u"Left", &TZSESceneMonitor::GetLeft).Stored(false);
  D.Property(u"Top", &TZSESceneMonitor::GetTop).Stored(false);
  D.Property(u"Width", &TZSESceneMonitor::GetWidth).Stored(false);
  D.Property(u"Height", &TZSESceneMonitor::GetHeight).Stored(false);
}

void TZSEScenePlacement::DeclareProperties(TClassDeclaration<TZSEScenePlacement>& D) {
  D.Property(u"PinnedToMaster", &TZSEScenePlacement::GetPinnedToMaster);
}

// Only a pinned placement is written. An unpinned one leaves no node, which fits Load, where the
// presence of a valid side is what turns pinning on.
bool TZSEFormPlacementSchemaAdapter::IsStored(Self, TObject* Object) {
  auto* placement = dynamic_cast<TZSEScenePlacement*>(Object);
  return placement && placement->GetPinnedToMaster()->GetPinned();
}

void TZSEFormPlacementSchemaAdapter::Load(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*) {
  auto* placement = dynamic_cast<TZSEScenePlacement*>(Object);
  if (!placement || !Node) return;
  TZCLXMLAttributes* attributes = Node->GetAttributes();
  // The default of -1 makes a missing attribute fail the range check below. Only sides 0 to 3 are
  // accepted; otherwise the pin keeps all its present values.
  const Integer side = attributes->GetValueAsInteger(u"value", -1);
  if (side < 0 || side > 3) return;
  TZSEFormMasterFormPin* pin = placement->GetPinnedToMaster();
  pin->SetPreventExceedScreenEdges(attributes->GetValueAsBoolean(u"PreventExceedScreenEdges", false));
  pin->SetSide(side);
  pin->SetMargins(attributes->GetValueAsRect(u"margins"));
  // Pinning is switched on last, so that the side, margins and edge check are already in place
  // when it takes effect.
  pin->SetPinned(true);
}

void TZSEFormPlacementSchemaAdapter::Save(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*, const String&) {
  auto* placement = dynamic_cast<TZSEScenePlacement*>(Object);
  if (!placement) return;
  TZSEFormMasterFormPin* pin = placement->GetPinnedToMaster();
  TZCLXMLAttributes* attributes = Node->GetAttributes();
  // The attribute names must match those read in Load; the pinned flag itself needs none, as a
  // stored side implies it.
  attributes->SetValueAsInteger(u"value", pin->GetSide());
  attributes->SetValueAsRect(u"margins", pin->GetMargins());
  attributes->SetValueAsBoolean(u"PreventExceedScreenEdges", pin->GetPreventExceedScreenEdges());
}

// ---- TZSEScene --------------------------------------------------------------------------------------

TZSEScene::TZSEScene(TComponent* AOwner) : TZSEForm(AOwner) {
  FPlacement = new TZSEScenePlacement(this);
  FMonitor = new TZSESceneMonitor(this);
}

void TZSEScene::AfterConstruction() {
  // CreateServices is virtual and is called here rather than in the constructor, where C++ would
  // not yet dispatch to a derived scene's override. It precedes the base call so that hooks fired
  // from there find the provider and bindings.
  CreateServices();
  TZSEForm::AfterConstruction();
}

TZSEScene::~TZSEScene() {
  // The scene owns these four objects. The provider belongs here too, although it is held by the
  // base class, because CreateServices made it.
  Free(FMonitor);
  Free(FPlacement);
  Free(GetProvider());
  Free(FBindings);
}

void TZSEScene::BeforeDestruction() {
  // Done while the object is still whole, since listeners to the menu event receive the scene as
  // sender. A scene that was not registered raises nothing.
  SetRegisterInMenu(false);
  TZSEForm::BeforeDestruction();
}

// The defaults of the border width, caption area height, display name and the two sizing hit-test
// properties equal what SetSchemaDefaults restores. Change them in both places together.
void TZSEScene::DeclareProperties(TClassDeclaration<TZSEScene>& D) {
  using T = TZSEScene;
  D.Property(u"Active", &T::GetActiveState).Stored(false);
  D.Property(u"Bindings", &T::GetBindings);
  D.Property(u"BorderWidth", &T::GetBorderWidth, &T::SetBorderWidth).Default(0);
  D.Property(u"CaptionAreaHeight", &T::GetCaptionAreaHeight, &T::SetCaptionAreaHeight).Default(0);
  D.Property(u"DisplayName", &T::GetDisplayName, &T::SetDisplayName).Default(String());
  D.Property(u"InitialSize", &T::GetInitialSize, &T::SetInitialSize);
  D.Property(u"InitialVisible", &T::GetInitialVisible, &T::SetInitialVisible).Default(true);
  D.Property(u"MagnetRectOffsets", &T::GetMagnetRectOffsets, &T::SetMagnetRectOffsets);
  D.Property(u"Monitor", &T::GetSceneMonitor).Stored(false);
  D.Property(u"Placement", &T::GetPlacement);
  D.Property(u"RegisterInMenu", &T::GetRegisterInMenu, &T::SetRegisterInMenu).Default(false);
  D.Property(u"SizingHitTestAreaTakeMagnetOffsetsIntoAccount", &T::GetSizingHitTestAreaTakeMagnetOffsetsIntoAccount,
             &T::SetSizingHitTestAreaTakeMagnetOffsetsIntoAccount)
      .Default(true);
  D.Property(u"SizingHitTestAreaWidth", &T::GetSizingHitTestAreaWidth, &T::SetSizingHitTestAreaWidth).Default(5);
  // Bound to the scene's visibility accessors, the same ones the "Visible" service and the
  // "Visibility" pin use, so all three routes agree.
  D.Property(u"Visible", &T::GetSceneVisible, &T::SetSceneVisible);
}

void TZSEScene::CreateServices() {
  FBindings = new TZSEBindings(this);
  // The handler captures the scene itself; the bindings are freed in the scene's destructor, so it
  // does not outlive its target.
  FBindings->RegisterPinHandler(u"Visibility", [this] { SetVisibilityFromBindings(); });
  // The provider has to be set before the registrations below, which fetch it through GetProvider.
  SetDelegateProvider(new TZSEBindingProvider(this));
  GetProvider()->RegisterService(u"Active", new TZSEBindingProviderBooleanPropertyBasedService(this, u"Active"));
  GetProvider()->RegisterService(u"CurrentDPI", new TZSESceneBindingCurrentDpiService(this));
  GetProvider()->RegisterService(u"Docked", new TZSESceneBindingDockedService(this));
  GetProvider()->RegisterService(u"IsLayered", new TZSESceneBindingLayerStateService(this, 2));
  GetProvider()->RegisterService(u"MasterPort", new TZSESceneBindingMasterPortService(this));
  GetProvider()->RegisterService(u"Maximize", new TZSESceneBindingMaximizeService(this));
  GetProvider()->RegisterService(u"State", new TZSESceneBindingStateService(this));
  GetProvider()->RegisterService(u"StayOnTop", new TZSESceneBindingStayOnTopService(this));
  GetProvider()->RegisterService(u"Pin", new TZSESceneBindingToolBarPinService(this));
  GetProvider()->RegisterService(u"Visible", new TZSESceneBindingVisibilityService(this));
}

// When the pin yields no data the visibility stays as it is. While designing, a bound value of
// false still shows the scene, so that it remains editable.
void TZSEScene::SetVisibilityFromBindings() {
  bool value;
  if (!FBindings->GetDataAsBoolean(u"Visibility", value)) return;
  SetSceneVisible(value || TZSEDesigner::IsDesigning());
}

void TZSEScene::NotifyServiceChanged(const String& Name) {
  // The provider is set in CreateServices, after the constructors have run; a notification that
  // comes when there is none is dropped.
  if (GetProvider()) GetProvider()->Changed(Name);
}

// These four read the placement, the tool bar or the visibility, so one placement change can alter
// several of them at once.
void TZSEScene::NotifyPlacementServices() {
  for (const char16_t* name : {u"Maximize", u"State", u"Pin", u"Visible"}) NotifyServiceChanged(name);
}

// The caption is refreshed before the event, so listeners that read it see the new text, except on
// the application's main form, whose caption is left alone.
void TZSEScene::SetDisplayName(const String& Value) {
  if (Value == FDisplayName) return;
  FDisplayName = Value;
  UpdateCaption();
  if (OnDisplayNameChanged) OnDisplayNameChanged(this);
}

// Tries the localized display name, then the action text filed under the component name, then the
// bare component name, so a named scene gets some text even if the skin and the language file
// supply none.
String TZSEScene::GetActualDisplayName() const {
  String name = LocalizeSkinText(FDisplayName);
  if (name.empty()) name = GetActionText(GetName());
  if (name.empty()) name = GetName();
  return name;
}

void TZSEScene::UpdateCaption() {
  if (Application && Application->GetMainForm() == this) return;
  const String caption = GetActualDisplayName();
  // An unchanged caption returns early, which also spares the designer a needless notification.
  if (caption == GetCaption()) return;
  SetCaption(caption);
  // The design desktop's tabs show the caption.
  TZSEDesigner::NameChanged(this);
}

void TZSEScene::WndProc(TMessage& Message) {
  TZSEForm::WndProc(Message);
  if (Message.Msg == WM_ZCL_LANGUAGECHANGED) UpdateCaption();
}

void TZSEScene::SetRegisterInMenu(bool Value) {
  if (Value == FRegisterInMenu) return;
  FRegisterInMenu = Value;
  if (OnRegisterInMenuChanged) OnRegisterInMenuChanged(this);
}

// Brings the scene to a neutral state before a skin is loaded, since Load changes only what the
// XML mentions; without this, values and binding links of the previous skin would linger.
void TZSEScene::SetSchemaDefaults() {
  SetBorderWidth(0);
  SetCaptionAreaHeight(0);
  GetInitialSize()->SetValue(TSize());
  SetSizingHitTestAreaTakeMagnetOffsetsIntoAccount(true);
  SetSizingHitTestAreaWidth(5);
  SetMagnetRectOffsets(TRect());
  FBindings->ClearLinks();
  // When the name is already empty this returns early and does not touch the caption, which is why
  // UpdateCaption is called separately afterwards.
  SetDisplayName(String());
  // The caption follows the display name, also when a skin set it itself (a form's "Caption"):
  // the next skin's tab names the form, not the skin before's.
  UpdateCaption();
  SetScaled(true);
}

void TZSEScene::SetName(const TComponentName& NewName) {
  TZSEForm::SetName(NewName);
  TZSEDesigner::NameChanged(this);
}

void TZSEScene::SetFocus() {
  TZSEForm::SetFocus();
  // Without a window, or while hidden, the scene cannot hold the system focus, so the request ends
  // with the base call.
  if (!HandleAllocated() || !GetShowing()) return;
  // The scene's own window takes the keys, not a window docked into it that had them last: the
  // scene hands them to its focused element.
  if (::GetFocus() != GetHandle()) ::SetFocus(GetHandle());
  // With the top form asked for, a docked scene is recorded as the focused control of the
  // outermost form around it.
  if (TCustomForm* form = GetParentForm(this, true)) form->SetFocusedControl(this);
}

void TZSEScene::HandleNotification(Integer Code, NativeInt Argument) {
  TZSEForm::HandleNotification(Code, Argument);
  switch (Code) {
    case ZSEFormNotifyRelayout:
      // The layout is fitted first, so bindings woken by the announcements and the repaint work
      // with the new bounds.
      FitLayout();
      NotifyPlacementServices();
      if (HandleAllocated()) Invalidate();
      break;
    case ZSEFormNotifyShowEligible:
      // The window shows as the form's rule says, without taking the activation; a form the
      // user hid stays hidden.
      if (Argument != 0 && !GetMasterForm() && FRegisterInMenu && GetLocked() && ShouldBeVisible() && !GetVisible()) {
        // UpdateVisibility is what shows the window, so the flag must be set before it. The
        // previous value is put back on both paths, otherwise an exception would leave the form
        // showing without activation from then on.
        const bool quiet = GetShowWithoutActivation();
        SetShowWithoutActivation(true);
        try {
          UpdateVisibility();
        } catch (...) {
          SetShowWithoutActivation(quiet);
          throw;
        }
        SetShowWithoutActivation(quiet);
      }
      break;
    case ZSEFormNotifyLayoutReset:
      // The remembered layout state is dropped before fitting; in the other order the fit would
      // still start from it.
      GetLayout()->ResetLayoutState();
      FitLayout();
      break;
    default:
      break;
  }
}

void TZSEScene::LayeredApplied() { NotifyServiceChanged(u"IsLayered"); }

void TZSEScene::MasterFormPinChanged() { NotifyServiceChanged(u"MasterPort"); }

void TZSEScene::PlacementStateChanged() { NotifyPlacementServices(); }

// Docking keeps the window: what depends on it is announced here, not only when a window is made.
void TZSEScene::DockedStateChanged() {
  // Called on docking and again from CreateWnd, so the two services are also announced for each
  // newly made window.
  NotifyServiceChanged(u"Docked");
  NotifyServiceChanged(u"MasterPort");
}

void TZSEScene::VisibilityApplied() { NotifyPlacementServices(); }

void TZSEScene::StayOnTopChanged() { NotifyServiceChanged(u"StayOnTop"); }

void TZSEScene::DpiApplied() {
  // The base applies the new DPI first, so bindings that read "CurrentDPI" on the announcement get
  // the new figure.
  TZSEForm::DpiApplied();
  NotifyServiceChanged(u"CurrentDPI");
}

void TZSEScene::UpdateActions() {
  inherited::UpdateActions();
  // Actions are not refreshed at design time or while the scene is not showing.
  if (GetComponentState().Contains(csDesigning) || !GetShowing()) return;
  // The actions are gathered before any is updated, so an Update that changes the component list
  // does not upset the walk by index.
  std::vector<TBasicAction*> actions;
  for (Integer i = 0; i < GetComponentCount(); ++i)
    if (auto* action = dynamic_cast<TBasicAction*>(GetComponent(i))) actions.push_back(action);
  for (TBasicAction* action : actions) action->Update();
  // Only the manager's main form refreshes the provider actions, so they are not updated again for
  // every other scene.
  if (TZSEManager* manager = TZSEManager::Instance(); manager && manager->GetMainForm() == this)
    manager->UpdateProviderActions();
}

void TZSEScene::Activate() {
  // The base runs first in both activation hooks, so that "Active" is announced once the new state
  // can be read.
  TZSEForm::Activate();
  NotifyServiceChanged(u"Active");
}

void TZSEScene::Deactivate() {
  TZSEForm::Deactivate();
  NotifyServiceChanged(u"Active");
}

void TZSEScene::CreateWnd() {
  TZSEForm::CreateWnd();
  DockedStateChanged();
}

void TZSEScene::LoadSettings(TZCLIniFile* Ini) {
  // The section is keyed by the component name, "Main.Layout" for a scene called "Main"; renaming
  // a scene therefore detaches it from its saved layout. The layout is read before the form's own
  // settings.
  GetLayout()->LoadSettingsTree(Ini, GetName() + u".Layout");
  TZSEForm::LoadSettings(Ini);
}

void TZSEScene::SaveSettings(TZCLIniFile* Ini) {
  TZSEForm::SaveSettings(Ini);
  GetLayout()->SaveSettingsTree(Ini, GetName() + u".Layout");
}

void TZSEScene::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  // Without a "properties" node nothing is changed and the values set by SetSchemaDefaults stand.
  if (TZCLXMLNode* properties = Node->FindNode(u"properties")) Schema->LoadProperties(this, properties);
}

void TZSEScene::Save(TZCLXMLNode* Node, TZSESchema* Schema) {
  TZCLXMLNode* properties = Node->Add(u"properties");
  const String path = Schema->GetObjectPath(this);
  // A name for which the class declares no property is skipped silently, so a misspelt entry in
  // the lists below would be lost without an error.
  auto store = [&](const char16_t* Name) {
    if (PPropInfo prop = GetPropInfo(this, Name)) Schema->SaveProperty(this, properties, prop, path);
  };
  // Only listed properties reach the skin: a newly declared one must be added here to be saved.
  // "Active", "Monitor" and "Visible" are left out, being runtime state.
  for (const char16_t* name :
       {u"Bindings", u"BorderWidth", u"CaptionAreaHeight", u"MagnetRectOffsets", u"Scaled",
        u"SizingHitTestAreaTakeMagnetOffsetsIntoAccount", u"SizingHitTestAreaWidth", u"DisplayName", u"InitialSize"})
    store(name);
  SaveExtraProperties(properties, Schema);
  // For a scene the skin manager created, placement, initial visibility and menu registration are
  // part of the skin; for other scenes they are not written.
  if (FCreatedBySkinManager)
    for (const char16_t* name : {u"Placement", u"InitialVisible", u"RegisterInMenu"}) store(name);
  // The node was added before it was known whether anything would be stored, so an empty one is
  // removed again.
  XMLNodeFreeIfEmpty(properties, false);
}

// Gives null when the component is not a visual item or its form is not a scene, so callers must
// check the result.
TZSEScene* TZSEScene::SceneOf(TComponent* Component) {
  TZSECustomVisualItem* item = TZSECustomVisualItem::AsVisualItem(Component);
  return item ? dynamic_cast<TZSEScene*>(item->GetForm()) : nullptr;
}

// ---- main scenes ---------------------------------------------------------------------------------------

void TZSECustomMainScene::LoadSettings(TZCLIniFile* Ini) {
  TZSEScene::LoadSettings(Ini);
  // A missing key reads as false, so loading settings without these entries clears both flags
  // rather than keeping them. The keys sit in the "shared" section, prefixed with the scene's
  // name, as in "Main.StayOnTop".
  SetStayOnTop(Ini->ReadBool(u"shared", GetName() + u".StayOnTop", false));
  SetLocked(Ini->ReadBool(u"shared", GetName() + u".Locked", false));
}

void TZSECustomMainScene::SaveSettings(TZCLIniFile* Ini) {
  TZSEScene::SaveSettings(Ini);
  Ini->WriteBool(u"shared", GetName() + u".Locked", GetLocked());
  Ini->WriteBool(u"shared", GetName() + u".StayOnTop", GetStayOnTop());
}

TZSEMainScene::TZSEMainScene(TComponent* AOwner) : TZSECustomMainScene(AOwner) {
  // The script object is made once per scene and lives as long as it does; a skin change only
  // empties it.
  if (ZSESceneScriptFactory) FOnLoaded = ZSESceneScriptFactory(this);
}

TZSEMainScene::~TZSEMainScene() { delete FOnLoaded; }

void TZSEMainScene::DeclareProperties(TClassDeclaration<TZSEMainScene>& D) {
  // Declared at the first lookup of the table, after the script engine's unit set the type.
  auto onLoaded = D.Property(u"OnLoaded", &TZSEMainScene::GetOnLoadedObject);
  // Replaces the type taken from the getter with the script engine's, when one was set; otherwise
  // the property keeps the getter's type.
  if (ZSESceneScriptType) onLoaded.Type(ZSESceneScriptType);
}

// Written only when a script object exists, so a program without a script engine adds no entry to
// the skin.
void TZSEMainScene::SaveExtraProperties(TZCLXMLNode* Node, TZSESchema* Schema) {
  if (PPropInfo prop = GetPropInfo(this, u"OnLoaded"))
    if (GetOnLoadedObject()) Schema->SaveProperty(this, Node, prop, Schema->GetObjectPath(this));
}

void TZSEMainScene::CreateServices() {
  // The base call creates the provider that the next line registers with, so it has to come first.
  TZSECustomMainScene::CreateServices();
  GetProvider()->RegisterService(u"NightMode", new TZSESceneNightModeService(this));
}

void TZSEMainScene::LoadSettings(TZCLIniFile* Ini) {
  TZSECustomMainScene::LoadSettings(Ini);
  // The script runs after the layout, form and shared settings are restored, so it sees the final
  // state and its own changes are not overwritten by them.
  if (FOnLoaded) FOnLoaded->Execute(this);
}

void TZSEMainScene::SetMainSchemaDefaults() {
  SetSchemaDefaults();
  // Clears the previous skin's script but keeps the object, which the next skin loads into.
  if (FOnLoaded) FOnLoaded->Clear();
}

void TZSEMainScene::ColorsApplied() { NotifyServiceChanged(u"NightMode"); }

void ZSESceneInitialize() {
  // Lazy registration puts off DeclareProperties until a class's table is first looked up, which
  // leaves time for ZSESceneScriptType to be set after this call.
  RegisterPropertiesLazily<TZSEFormMasterFormPin>();
  RegisterPropertiesLazily<TZSESceneMonitor>();
  RegisterPropertiesLazily<TZSEScenePlacement>();
  RegisterPropertiesLazily<TZSEScene>();
  RegisterPropertiesLazily<TZSEMainScene>();
  SchemaRegisterClassAdapter(TZSEFormPlacementSchemaAdapter::StaticClass());
}

// Undoes the adapter registration made in ZSESceneInitialize.
void ZSESceneFinalize() { SchemaUnregisterClassAdapter(TZSEFormPlacementSchemaAdapter::StaticClass()); }
