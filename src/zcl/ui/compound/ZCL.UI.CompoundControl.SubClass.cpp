/*
 * Receives the host's mouse, keyboard, gesture and paint calls and passes them to a tree of view
 * infos. Mouse input first refreshes one shared hit-test record, and the handlers then act on its
 * hit object through the interfaces that object supports. Changes are gathered as flags under a
 * lock count and worked off in Changed, which lays out again, refreshes the hit test and repaints.
 * The pressed and hovered objects are plain pointers into the view data, so they are dropped when
 * the structure changes. Construction holds a lock until AfterConstruction has created the
 * helpers.
 */
#include "zcl/ui/compound/ZCL.UI.CompoundControl.SubClass.h"

#include <algorithm>

#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.DragAndDrop.h"

// ---- hit test -------------------------------------------------------------------------------

void TZCLHitTestInfo::Reset() {
  // HitPoint is left as it was; UpdateHitTest writes it straight after this call. MouseLeave uses
  // Reset alone, which leaves no hit object.
  Cursor = crDefault;
  FData.clear();
  FFlags.clear();
  HintData = InitHintInfo();
  HitObject = nullptr;
}

TZCLCompoundControlDragObject* TZCLHitTestInfo::CreateDragObject() {
  IPtr<IZCLDraggableObject> draggable;
  // The hit object has first say but may decline by returning null, and then the view info is
  // asked. Null at the end means there is nothing to drag.
  if (HitObject && Supports(HitObject, draggable)) {
    if (TZCLCompoundControlDragObject* result = draggable->CreateDragObject(this)) return result;
  }
  TObject* viewInfo = GetHitObjectData(u"ViewInfo");
  if (viewInfo && Supports(viewInfo, draggable)) return draggable->CreateDragObject(this);
  return nullptr;
}

bool TZCLHitTestInfo::GetHitObjectFlag(Integer Flag) const {
  return std::find(FFlags.begin(), FFlags.end(), Flag) != FFlags.end();
}

void TZCLHitTestInfo::SetHitObjectFlag(Integer Flag, bool On) {
  // Removing the flag first keeps it in the list at most once: setting flag 3 twice leaves a
  // single 3, so one call with On false clears it.
  FFlags.erase(std::remove(FFlags.begin(), FFlags.end(), Flag), FFlags.end());
  if (On) FFlags.push_back(Flag);
}

TObject* TZCLHitTestInfo::GetHitObjectData(const String& Key) const {
  // Keys are lower-cased here and when stored, so "ViewInfo" and "viewinfo" name the same entry.
  // An absent key and a stored null both give null.
  auto it = FData.find(zcLowerCase(Key));
  return it == FData.end() ? nullptr : it->second;
}

void TZCLHitTestInfo::SetHitObjectData(const String& Key, TObject* Object) { FData[zcLowerCase(Key)] = Object; }

// ---- hint controller ------------------------------------------------------------------------

TZCLCompoundControlHintController::TZCLCompoundControlHintController(TZCLCompoundControlSubClass* ASubClass)
    : TZCLHintController(nullptr), FSubClass(ASubClass) {}

void TZCLCompoundControlHintController::Update(TZCLHitTestInfo* HitTest) {
  // HitPoint is in client coordinates, while the hint controller is given screen coordinates.
  inherited::Update(HitTest->HitObject, FSubClass->ClientToScreen(HitTest->HitPoint), HitTest->HintData);
}

TZCLHintWindow* TZCLCompoundControlHintController::CreateHintWindow(TObject* HintObject, const TZCLHintData& HintData) {
  TZCLHintWindow* window = inherited::CreateHintWindow(HintObject, HintData);
  // The base may return no window, and then there is nothing to set the font and style on.
  if (window) {
    window->SetFont(FSubClass->GetFont());
    window->AssignStyle(FSubClass->GetStyleHint());
  }
  return window;
}

TControl* TZCLCompoundControlHintController::GetOwnerControl(TObject*, const TZCLHintData&) {
  return FSubClass->GetContainer()->ContainerGetControl();
}

// ---- sub-class ------------------------------------------------------------------------------

// Marks the input being processed for the duration of one entry.
struct TZCLCompoundControlSubClass::TActionScope {
  TZCLCompoundControlSubClass* Owner;
  // The values are 1 for mouse, 2 for gesture and 3 for keyboard; 0 means no input is being
  // processed.
  TActionScope(TZCLCompoundControlSubClass* AOwner, Byte Action) : Owner(AOwner) { Owner->FCurrentAction = Action; }
  // Writes 0, not the earlier value, so scopes should follow one another and not nest. It runs on
  // exceptions too, so the mark cannot stay set.
  ~TActionScope() { Owner->FCurrentAction = 0; }
};

namespace {
IZCLCompoundControlSubClassContainer* ContainerOf(TComponent* AOwner) {
  IZCLCompoundControlSubClassContainer* result = nullptr;
  // A null owner and an owner without the interface end the same way, in the exception below.
  if (AOwner) AOwner->QueryInterface(IZCLCompoundControlSubClassContainer::IID, reinterpret_cast<void**>(&result));
  if (!result) throw Exception(u"IZCLCompoundControlSubClassContainer is not supported by specified owner");
  // The host owns the sub-class: no counted reference is kept.
  result->_Release();
  return result;
}
}  // namespace

// The comma expression checks the owner before the TComponent base is built, so an unsuitable
// owner throws before this object is attached to it. Its value is still AOwner.
TZCLCompoundControlSubClass::TZCLCompoundControlSubClass(TComponent* AOwner)
    : TComponent((ContainerOf(AOwner), AOwner)) {
  FContainer = ContainerOf(AOwner);
  // Holds the lock until the end of AfterConstruction. Until then, Changed only collects flags,
  // because the view info and helpers do not exist yet.
  BeginUpdate();
}

// The Create methods are called here and not in the constructor, so that a descendant's overrides
// are the ones that run. EndUpdate has to stay last: the pass it may start uses the drag
// controller and the hit test without null checks.
void TZCLCompoundControlSubClass::AfterConstruction() {
  inherited::AfterConstruction();
  FEnabled = true;
  FViewInfo = CreateViewInfo();
  FHitTest = CreateHitTest();
  FDragAndDropController = CreateDragAndDropController();
  FHintController = CreateHintController();
  FStyleHint = Create<TZCLStyleHint>(static_cast<TObject*>(this));
  FStyleScrollBox = CreateStyleScrollBox();
  EndUpdate();
}

TZCLCompoundControlSubClass::~TZCLCompoundControlSubClass() {
  Free(FDragAndDropController);
  Free(FHintController);
  Free(FHitTest);
  Free(FStyleHint);
  Free(FStyleScrollBox);
  Free(FViewInfo);
}

void TZCLCompoundControlSubClass::BeforeDestruction() {
  // Only mouse actions (1) block destruction. MouseUp, for example, goes on to use its fields
  // after the click handler returns.
  if (FCurrentAction == 1) throw EInvalidOperation(ClassName() + u" cannot be destroyed inside mouse action");
  OnUpdateState = nullptr;
  // From here on Changed returns at once, so nothing that happens during teardown can start a
  // layout pass.
  FDestroying = true;
  inherited::BeforeDestruction();
}

HRESULT TZCLCompoundControlSubClass::QueryInterface(const TGUID& IID, void** Obj) {
  // Own interfaces come first, then those of the base, then those of the owner. A query on the
  // sub-class can therefore be answered by its host.
  if (::detail::QueryInterfaceTable<IZCLCurrentDpi, IZCLResourceCollection, IZCLResourceChangeListener>(this, IID, Obj))
    return S_OK;
  if (inherited::QueryInterface(IID, Obj) == S_OK) return S_OK;
  if (GetOwner()) return GetOwner()->QueryInterface(IID, Obj);
  return E_NOINTERFACE;
}

TZCLCompoundControlDragAndDropController* TZCLCompoundControlSubClass::CreateDragAndDropController() {
  return new TZCLCompoundControlDragAndDropController(this);
}

TZCLCompoundControlHintController* TZCLCompoundControlSubClass::CreateHintController() {
  return new TZCLCompoundControlHintController(this);
}

TZCLHitTestInfo* TZCLCompoundControlSubClass::CreateHitTest() { return new TZCLHitTestInfo(); }

TZCLStyleScrollBox* TZCLCompoundControlSubClass::CreateStyleScrollBox() {
  return Create<TZCLStyleScrollBox>(static_cast<TObject*>(this));
}

// The scroll-box style is created late in AfterConstruction, after the view info, so a query made
// earlier gets 96.
Integer TZCLCompoundControlSubClass::GetCurrentDpi() { return FStyleScrollBox ? FStyleScrollBox->GetTargetDPI() : 96; }

TZCLCustomResourceCollection* TZCLCompoundControlSubClass::GetCollection() {
  IPtr<IZCLResourceCollection> collection;
  if (Supports(static_cast<IInterface*>(FContainer), collection)) return collection->GetCollection();
  return nullptr;
}

// The sub-class keeps its own style object and only hands Value to Assign; the pointer itself is
// not taken over.
void TZCLCompoundControlSubClass::SetStyleHint(TZCLStyleHint* Value) { FStyleHint->Assign(Value); }

void TZCLCompoundControlSubClass::SetStyleScrollBox(TZCLStyleScrollBox* Value) { FStyleScrollBox->Assign(Value); }

void TZCLCompoundControlSubClass::SetTargetDPI(Integer DPI) {
  // GetCurrentDpi reads the scroll-box style alone, so both styles are set together to stay in
  // step.
  FStyleScrollBox->SetTargetDPI(DPI);
  FStyleHint->SetTargetDPI(DPI);
}

void TZCLCompoundControlSubClass::BeginUpdate() {
  // Only the outermost lock raises the event. Two nested BeginUpdate calls and their two EndUpdate
  // calls raise it twice in all: at 0 to 1 and at 1 to 0.
  if (++FLockCount == 1 && OnUpdateState) OnUpdateState(this);
}

void TZCLCompoundControlSubClass::EndUpdate() {
  if (--FLockCount != 0) return;
  // The pending work runs before the event, so a handler that sees the lock released also finds
  // the new layout.
  Changed(FPendingChanges);
  if (OnUpdateState) OnUpdateState(this);
}

void TZCLCompoundControlSubClass::Changed(TZCLCompoundControlChanges Flags) {
  if (FDestroying) return;
  FPendingChanges |= Flags;
  // While locked, the flags stay in FPendingChanges and the outermost EndUpdate picks them up.
  if (IsUpdateLocked() || FPendingChanges == 0) return;
  // The pass holds the lock silently: OnUpdateState only reports the caller's own locks.
  TZCLCompoundControlChanges taken = 0;
  bool sizeOrStruct = false;
  // Layout code may itself call Changed. That inner call finds the lock held and only adds flags,
  // which the next round handles, so passes run one after another and do not recurse.
  while (FPendingChanges != 0) {
    ++FLockCount;
    try {
      taken = FPendingChanges;
      // Cleared before processing; clearing afterwards would also wipe flags raised during the
      // pass.
      FPendingChanges = 0;
      // Remembered over all rounds, so a size change in round one and a content change in round
      // two still give one OnCalculated call.
      sizeOrStruct = sizeOrStruct || (taken & (ChangeSize | ChangeStruct)) != 0;
      ProcessChanges(taken);
    } catch (...) {
      --FLockCount;
      throw;
    }
    --FLockCount;
  }
  if (sizeOrStruct && OnCalculated) {
    TComponent* host = GetOwner();
    const TComponentState state = host ? host->GetComponentState() : TComponentState();
    // Held back while the host is being loaded from its stream.
    if (!state.Contains(csLoading) && !state.Contains(csReading)) OnCalculated(this);
  }
}

void TZCLCompoundControlSubClass::ProcessChanges(TZCLCompoundControlChanges Flags) {
  if (Flags & ChangeStruct) {
    // A structure change may replace the objects these point to, so they are forgotten before
    // anything can use them again.
    FPressedObject = nullptr;
    FHoveredObject = nullptr;
  }
  // A change of content alone needs only the repaint below. Any other flag also needs layout, and
  // the hit test is repeated afterwards because cells may have moved under a still cursor.
  if (Flags & ~ChangeContent) {
    FDragAndDropController->ProcessChanges(Flags);
    if (FViewInfo) FViewInfo->Calculate(FBounds, Flags);
    UpdateHitTestAtCursor();
  }
  if (Flags) Invalidate();
}

void TZCLCompoundControlSubClass::RecreateViewInfo() {
  Free(FViewInfo);
  // Set to null so that code running during CreateViewInfo finds no view info and not a freed one.
  FViewInfo = nullptr;
  FViewInfo = CreateViewInfo();
  FullRefresh();
}

void TZCLCompoundControlSubClass::BeginLongOperation() {
  // Counted, so the hourglass stays until the outermost operation ends.
  if (++FLongOperationCount == 1) UpdateCursor();
}

void TZCLCompoundControlSubClass::EndLongOperation() {
  if (--FLongOperationCount == 0) UpdateCursor();
}

void TZCLCompoundControlSubClass::SetBounds(const TRect& R) {
  if (R == FBounds) return;
  FBounds = R;
  BoundsChanged();
}

void TZCLCompoundControlSubClass::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  // Being enabled affects how things are drawn, not where they are, so no layout is asked for.
  Changed(ChangeContent);
}

void TZCLCompoundControlSubClass::Draw(TCanvas* Canvas) {
  // Painting takes care of a content change.
  FPendingChanges &= ~ChangeContent;
  // Passing 0 adds no flag; it just works off layout changes still waiting before anything is
  // drawn.
  if (FPendingChanges) Changed(0);
  // Flags are still pending when an update lock is held. Painting is then skipped, as the layout
  // is out of date.
  if (FPendingChanges) return;
  if (FViewInfo) FViewInfo->Draw(Canvas);
  // Drawn after the view info so that drag feedback lies on top.
  FDragAndDropController->Draw(Canvas);
}

void TZCLCompoundControlSubClass::RepaintNow() {
  if (!IsUpdateLocked()) FContainer->UpdateControl();
}

void TZCLCompoundControlSubClass::InvalidateRect(const TRect& R) { FContainer->InvalidateRect(R); }

bool TZCLCompoundControlSubClass::IsFocused() { return FContainer->ContainerFocused(); }

TRect TZCLCompoundControlSubClass::ClientToScreenRect(const TRect& R) {
  const TPoint a = ClientToScreen(R.TopLeft());
  const TPoint b = ClientToScreen(R.BottomRight());
  return TRect(a.X, a.Y, b.X, b.Y);
}

void TZCLCompoundControlSubClass::UpdateHitTest(const TPoint& P) {
  FHitTest->Reset();
  FHitTest->HitPoint = P;
  if (FViewInfo) FViewInfo->CalculateHitTest(FHitTest);
}

void TZCLCompoundControlSubClass::UpdateHitTestAtCursor() { UpdateHitTest(ScreenToClient(GetMouseCursorPos())); }

TCursor TZCLCompoundControlSubClass::GetCursor(const TPoint& P) {
  // A long operation outranks a drag, and a drag outranks what lies under the cursor.
  if (FLongOperationCount > 0) return crHourGlass;
  if (FDragAndDropController->GetIsActive()) return FDragAndDropController->GetCursor();
  if (FEnabled && !IsUpdateLocked()) {
    // This overwrites the shared hit-test record, so a cursor query also changes what FHitTest
    // holds. The event may then replace the cursor through that record.
    UpdateHitTest(P);
    DoGetCursor(FHitTest);
    return FHitTest->Cursor;
  }
  return crDefault;
}

void TZCLCompoundControlSubClass::DoGetCursor(TZCLHitTestInfo* HitTest) {
  if (OnGetCursor) OnGetCursor(this, HitTest);
}

bool TZCLCompoundControlSubClass::DoDropSourceStart(TZCLDropSourceActions& AllowedActions) {
  // Stays false without a handler, so a drop source starts only if the event agrees.
  bool handled = false;
  if (OnDropSourceStart) OnDropSourceStart(this, handled, AllowedActions);
  return handled;
}

void TZCLCompoundControlSubClass::DoDropSourceFinish(bool Canceled, TShiftState Shift) {
  if (OnDropSourceFinish) OnDropSourceFinish(this, Canceled, Shift);
}

void TZCLCompoundControlSubClass::DoDropSourceData(TZCLDropSource* Source) {
  if (OnDropSourceData) OnDropSourceData(this, Source);
}

// Mouse.

void TZCLCompoundControlSubClass::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!FEnabled) return;
  TActionScope scope(this, 1);
  FMouseDownConsumed = false;
  // An unfinished drag and any hint are ended before the new press is looked at.
  FDragAndDropController->Cancel();
  FHintController->Cancel();
  UpdateHitTest(X, Y);
  // Kept for MouseUp, which compares it with the object under the release.
  FPressedObject = FHitTest->HitObject;
  if (Shift.Contains(ssDouble)) {
    Shift.Exclude(ssDouble);
    ProcessMouseDblClick(Button, Shift);
    // Keeps the release that follows from counting as another click. ssDouble is removed first so
    // that handlers see an ordinary press.
    FMouseDownConsumed = true;
  } else {
    // With the capture set, the release arrives even if the mouse has left the control by then.
    SetMouseCapture(true);
    ProcessMouseDown(Button, Shift);
  }
}

void TZCLCompoundControlSubClass::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (!FEnabled || IsUpdateLocked()) return;
  TActionScope scope(this, 1);
  UpdateHitTest(X, Y);
  FDragAndDropController->MouseMove(Shift, X, Y);
  if (FDragAndDropController->GetIsActive()) {
    // Stays set until the next press, so a drag that ends over its starting object does not also
    // click it.
    FMouseDownConsumed = true;
  } else {
    ProcessMouseMove(Shift, X, Y);
    if (!GetMouseCapture()) FHintController->Update(FHitTest);
  }
}

void TZCLCompoundControlSubClass::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!FEnabled) return;
  TActionScope scope(this, 1);
  UpdateHitTest(X, Y);
  // Asked before the controller learns of the release, since the drag may be over once it has.
  FMouseDownConsumed = FMouseDownConsumed || FDragAndDropController->GetIsActive();
  FDragAndDropController->MouseUp(Shift, X, Y);
  // A click needs press and release on the same object: pressing A and releasing over B clicks
  // neither. The click comes before the pressed object's own MouseUp.
  if (!FMouseDownConsumed && FPressedObject == FHitTest->HitObject) ProcessMouseClick(Button, Shift);
  ProcessMouseUp(Button, Shift);
  SetMouseCapture(false);
  FPressedObject = nullptr;
}

void TZCLCompoundControlSubClass::MouseLeave() {
  if (!FEnabled || IsUpdateLocked()) return;
  TActionScope scope(this, 1);
  FHitTest->Reset();
  FHintController->Cancel();
  SetHoveredObject(nullptr, nullptr);
  ProcessMouseLeave();
}

void TZCLCompoundControlSubClass::MouseWheel(TMouseWheelDirection Direction, TShiftState Shift) {
  if (IsUpdateLocked()) return;
  {
    TActionScope scope(this, 1);
    // Bundles all changes made by one wheel step into a single pass.
    BeginUpdate();
    try {
      ProcessMouseWheel(Direction, Shift);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  }
  // Scrolling can put another object under a still cursor, so hover is worked out again. This has
  // to follow EndUpdate, because MouseMove ignores calls while locked, and the closing of the
  // scope, because MouseMove opens its own.
  SimulateMouseMove();
}

void TZCLCompoundControlSubClass::SimulateMouseMove() {
  const TPoint p = ScreenToClient(GetMouseCursorPos());
  MouseMove(GetShiftStateFromKeyboard(), p.X, p.Y);
}

void TZCLCompoundControlSubClass::ContextPopup(const TPoint& P, bool& Handled) {
  if (!FEnabled) return;
  UpdateHitTest(P);
  if (FHitTest->GetHitObjectFlag(HitFlagScrollBar)) {
    // Scroll bars have no context menu; marking the call handled ends it here.
    Handled = true;
    return;
  }
  // The press is given up before the popup is processed, so the object pressed earlier gets no
  // later MouseUp.
  SetMouseCapture(false);
  FPressedObject = nullptr;
  ProcessContextPopup(Handled);
}

// Keyboard.

void TZCLCompoundControlSubClass::KeyDown(Word& Key, TShiftState Shift) {
  if (!FEnabled) return;
  TActionScope scope(this, 3);
  // Escape ends the drag but is still passed on to ProcessKeyDown afterwards.
  if (Key == VK_ESCAPE && FDragAndDropController->GetIsActive()) FDragAndDropController->Cancel();
  ProcessKeyDown(Key, Shift);
}

void TZCLCompoundControlSubClass::KeyPress(Char& Key) {
  if (!FEnabled) return;
  TActionScope scope(this, 3);
  ProcessKeyPress(Key);
}

void TZCLCompoundControlSubClass::Gesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (!FEnabled) return;
  TActionScope scope(this, 2);
  ProcessGesture(EventInfo, Handled);
}

void TZCLCompoundControlSubClass::KeyUp(Word& Key, TShiftState Shift) {
  if (!FEnabled) return;
  TActionScope scope(this, 3);
  ProcessKeyUp(Key, Shift);
}

// Base handlers.

void TZCLCompoundControlSubClass::ProcessMouseClick(TMouseButton Button, TShiftState) {
  if (Button != TMouseButton::Left) return;
  // One click does one thing: check box first, then expand button, and the object's own Click only
  // if neither flag is set.
  if (FHitTest->GetHitObjectFlag(HitFlagCheckBox)) {
    ToggleChecked(FHitTest->HitObject);
  } else if (FHitTest->GetHitObjectFlag(HitFlagExpandButton)) {
    ToggleExpanded(FHitTest->HitObject);
  } else {
    IPtr<IZCLClickableObject> clickable;
    if (FHitTest->HitObject && Supports(FHitTest->HitObject, clickable)) clickable->Click(FHitTest);
  }
}

void TZCLCompoundControlSubClass::ProcessMouseDblClick(TMouseButton Button, TShiftState Shift) {
  IPtr<IZCLPressableObject> pressable;
  if (FPressedObject && Supports(FPressedObject, pressable)) {
    // A double click skips ProcessMouseDown, so the object gets a full press and release here.
    pressable->MouseDown(Button, Shift, FHitTest);
    pressable->MouseUp(Button, Shift, FHitTest);
  }
  if (Button != TMouseButton::Left) return;
  if (FHitTest->GetHitObjectFlag(HitFlagExpandButton)) ToggleExpanded(FHitTest->HitObject);
  // The first click has already toggled once, on its release. An unchecked box thus becomes
  // checked and then unchecked again over a double click.
  if (FHitTest->GetHitObjectFlag(HitFlagCheckBox)) ToggleChecked(FHitTest->HitObject);
}

void TZCLCompoundControlSubClass::ProcessMouseDown(TMouseButton Button, TShiftState Shift) {
  IPtr<IZCLPressableObject> pressable;
  if (FPressedObject && Supports(FPressedObject, pressable)) pressable->MouseDown(Button, Shift, FHitTest);
  // The pressed object is told first, and only the left button can start a drag.
  if (Button == TMouseButton::Left)
    FDragAndDropController->MouseDown(Shift, FHitTest->HitPoint.X, FHitTest->HitPoint.Y);
}

void TZCLCompoundControlSubClass::ProcessMouseUp(TMouseButton Button, TShiftState Shift) {
  IPtr<IZCLPressableObject> pressable;
  if (FPressedObject && Supports(FPressedObject, pressable)) {
    // Cleared before the call so that a state calculated inside MouseUp is no longer the pressed
    // one.
    FPressedObject = nullptr;
    pressable->MouseUp(Button, Shift, FHitTest);
  }
}

void TZCLCompoundControlSubClass::ProcessMouseMove(TShiftState, Integer, Integer) {
  // Hover stays frozen during a drag.
  if (!FDragAndDropController->GetIsActive())
    SetHoveredObject(FHitTest->HitObject, FHitTest->GetHitObjectData(u"SubPart"));
}

void TZCLCompoundControlSubClass::ToggleChecked(TObject* Object) {
  BeginUpdate();
  try {
    IPtr<IZCLCheckableObject> checkable;
    // CanCheck is asked first, so an object can refuse. The surrounding lock joins the resulting
    // changes into one pass and is released on an exception too.
    if (Object && Supports(Object, checkable) && checkable->CanCheck()) checkable->SetChecked(!checkable->GetChecked());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLCompoundControlSubClass::ToggleExpanded(TObject* Object) {
  BeginUpdate();
  try {
    IPtr<IZCLExpandableObject> expandable;
    if (Object && Supports(Object, expandable)) expandable->SetExpanded(!expandable->GetExpanded());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLCompoundControlSubClass::SetHoveredObject(TObject* Object, TObject* SubPart) {
  IPtr<IZCLHotTrackObject> hot;
  if (Object != FHoveredObject) {
    TObject* previous = FHoveredObject;
    // The fields change before anyone is notified, so an object that calls CalculateState from
    // UpdateHotTrack gets the new answer: the old one is no longer hovered and the new one is.
    FHoveredObject = Object;
    FHoveredObjectSubPart = SubPart;
    if (previous && Supports(previous, hot)) hot->UpdateHotTrack(1);
    if (Object && Supports(Object, hot)) hot->UpdateHotTrack(0);
    HoveredObjectChanged();
  } else if (SubPart != FHoveredObjectSubPart) {
    FHoveredObjectSubPart = SubPart;
    // The same object with a different sub-part gets a single call with 2, not a leave and an
    // enter.
    if (Object && Supports(Object, hot)) hot->UpdateHotTrack(2);
    HoveredObjectChanged();
  }
}

TZCLButtonState TZCLCompoundControlSubClass::CalculateState(TObject* Object, TObject* SubPart) {
  if (!FEnabled) return bstDisabled;
  // A sub-part that is not the hovered one is normal even while its object is pressed. With a null
  // sub-part this test is skipped.
  if (SubPart && SubPart != FHoveredObjectSubPart) return bstNormal;
  // Pressed is tested before hover, so an object held down stays pressed when the cursor moves off
  // it.
  if (Object == FPressedObject) return bstPressed;
  if (Object == FHoveredObject) return bstHover;
  return bstNormal;
}
