/*
 * Turns the bound state, the mouse and the enabled flag into one texture frame, and turns presses,
 * holds and resting drags into clicks and bound actions. Changes of these inputs end in
 * UpdateFrame, which asks ZSEButtonFrame for the index and either switches at once or fades back
 * to the normal look. A left press may start the hold timer; its first tick sets the flag that
 * makes Click ignore the release that follows. Because a click may destroy the control, the
 * release handler and the destructor share a liveness flag through FAlive.
 */
#include "zse/controls/ZSE.Controls.Buttons.h"

#include "vcl/VCL.Controls.h"
#include "zcl/base/ZCL.Timers.h"
#include "zse/engine/ZSE.Animations.h"

namespace {
const String PinAction = u"Action";
const String PinActionOnHold = u"ActionOnHold";
const String PinState = u"State";
const String PinFlashing = u"Flashing";
const String PinActionOnLongClick = u"ActionOnLongClick";
constexpr Cardinal HoldDelay = 1000;
constexpr Cardinal HoldRepeat = 100;
constexpr Cardinal DragOverDelay = 1000;
}  // namespace

// Disabled wins over pressed and pressed over hot. With State 2, 4 frames per state, 12 frames and
// a hot button, 12 is not below 4 * 3, so the base is 8 and the result 9; with 11 frames the base
// drops to 0 and the result is 1.
Integer ZSEButtonFrame(Integer State, Integer FramesPerState, Integer FrameCount, bool Enabled, bool Pressed,
                       bool Hot) {
  // The product with State + 1 is taken in 64 bits because a bound state can be any integer; State
  // * d is computed only after that check shows it fits below FrameCount.
  const Integer d = std::max(FramesPerState, 1);
  Integer sub = 0, needs = 0;
  if (!Enabled)
    sub = 3, needs = 4;
  else if (Pressed)
    sub = 2, needs = 3;
  else if (Hot)
    sub = 1, needs = 2;
  // A negative state has no frames of its own either.
  const Integer base = State < 0 || Int64(FrameCount) < Int64(d) * (Int64(State) + 1) ? 0 : State * d;
  // A look without a frame falls back to normal, not to a lesser look: with 2 frames per state a
  // pressed button shows offset 0 even while hot.
  return base + (d >= needs ? sub : 0);
}

// ---- button-like control -----------------------------------------------------------------------

TZSEButtonLikeControl::TZSEButtonLikeControl(TComponent* AOwner) : TZSECustomSingleLineTextDisplay(AOwner, false) {
  SetCursor(crHandPoint);
}

TZSEButtonLikeControl::~TZSEButtonLikeControl() {
  TZSEAnimations::Stop(this);
  // FAlive points at a local of a MouseUp that is still on the stack; clearing it tells that call
  // not to touch the object again.
  if (FAlive) *FAlive = false;
}

void TZSEButtonLikeControl::DeclareProperties(TClassDeclaration<TZSEButtonLikeControl>& D) {
  using T = TZSEButtonLikeControl;
  D.Property(u"AllowFading", &T::GetAllowFading, &T::SetAllowFading).Default(true);
}

void TZSEButtonLikeControl::SetFramesPerStateValue(Integer Value) {
  // UpdateFrame and GetStateFont divide by this value, so it must never reach 0.
  Value = std::max(Value, 1);
  if (Value == FFramesPerState) return;
  FFramesPerState = Value;
  UpdateFrame();
  // UpdateFrame returns early when the index stays the same, so the repaint is requested here as
  // well.
  Invalidate();
}

void TZSEButtonLikeControl::SetPressed(bool Value) {
  if (Value == FPressed) return;
  FPressed = Value;
  UpdateFrame();
}

// Leaves at once when the index is unchanged, so callers may call it freely on a mere suspicion of
// change.
void TZSEButtonLikeControl::UpdateFrame() {
  // An empty skin counts as 0 frames, which forces the base to 0 but keeps the sub-state, so the
  // caption font still follows hot and pressed without a texture.
  const Integer frames = GetSkin()->IsEmpty() ? 0 : GetSkin()->GetFrameCount();
  // A true Flashing pin gives the hot look without the mouse.
  const bool hot = GetBindings()->GetDataAsBooleanDef(PinFlashing, false) || IsHotControl();
  const Integer frame = ZSEButtonFrame(GetBindings()->GetDataAsIntegerDef(PinState, 0), FFramesPerState, frames,
                                       GetEnabled(), FPressed, hot);
  if (frame == FFrameIndex) return;
  // A fade still running would be drawn by DrawCore in place of the new frame.
  TZSEAnimations::Stop(this);
  // The base is a multiple of FFramesPerState, so the remainder is the look: frame 9 with 4 per
  // state gives 1, hot.
  const Integer sub = frame % FFramesPerState;
  // Hot, pressed and disabled looks appear at once; a control being destroyed starts no new
  // animation.
  if (sub != 0 || !CanAnimate() || GetComponentState().Contains(csDestroying)) {
    FFrameIndex = frame;
    FrameChanged(sub);
  } else {
    // Back to the normal look: fade from what is shown now.
    auto* animation = new TZSEAnimation(this, new TZCLAnimatorCrossFade(), -1, ateLinear);
    const TRect r = GetClientRect();
    // Must run before FFrameIndex changes, since DrawBackground reads that field; the second frame
    // is painted after the change for the same reason.
    animation->GetFrame1()->PaintIntoBounds(r, [this](TZSERenderBuffer* B, const TRect&) { DrawCore(B); });
    FFrameIndex = frame;
    FrameChanged(sub);
    animation->GetFrame2()->PaintIntoBounds(r, [this](TZSERenderBuffer* B, const TRect&) { DrawCore(B); });
    animation->Run();
  }
  Invalidate();
}

void TZSEButtonLikeControl::DoChanged(Byte Flags) {
  TZSECustomSingleLineTextDisplay::DoChanged(Flags);
  if (Flags & ZSEControlChangeEnabled) {
    // Set directly rather than through SetPressed, because UpdateFrame has to run for the new
    // enabled flag whether or not the button was pressed.
    FPressed = false;
    UpdateFrame();
  }
}

void TZSEButtonLikeControl::DrawCore(TZSERenderBuffer* Target) {
  // A running animation replaces background and text together, as both were painted into its
  // frames.
  if (!TZSEAnimations::Draw(this, Target, GetClientRect())) TZSECustomSingleLineTextDisplay::DrawCore(Target);
}

void TZSEButtonLikeControl::DrawBackground(TZSERenderBuffer* Target) {
  if (!GetSkin()->IsEmpty()) Target->DrawTexture(GetClientRect(), GetSkin(), FFrameIndex, 255);
}

void TZSEButtonLikeControl::MouseEnter(const TPoint& P) {
  TZSECustomSingleLineTextDisplay::MouseEnter(P);
  UpdateFrame();
}

void TZSEButtonLikeControl::MouseLeave(const TPoint& P) {
  TZSECustomSingleLineTextDisplay::MouseLeave(P);
  UpdateFrame();
}

void TZSEButtonLikeControl::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  // The pressed look is set before the inherited handler runs, so whatever that handler triggers
  // already sees the button pressed.
  if (Button == mbLeft) SetPressed(true);
  TZSECustomSingleLineTextDisplay::MouseDown(Button, Shift, P);
}

void TZSEButtonLikeControl::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  // The click may free the control.
  bool alive = true;
  // Releases can nest when a click handler processes messages, so the enclosing call's flag is
  // kept and put back afterwards.
  bool* outer = FAlive;
  FAlive = &alive;
  try {
    TZSECustomSingleLineTextDisplay::MouseUp(Button, Shift, P);
  } catch (...) {
    if (alive) FAlive = outer;
    throw;
  }
  if (!alive) {
    // The destructor clears just the innermost flag; passing it outward lets the enclosing release
    // stop too.
    if (outer) *outer = false;
    return;
  }
  // Without this the member would keep pointing at a local that is about to vanish, and the
  // destructor would write through it.
  FAlive = outer;
  SetPressed(false);
}

// ---- custom button -----------------------------------------------------------------------------

void TZSECustomButton::DeclareProperties(TClassDeclaration<TZSECustomButton>& D) {
  using T = TZSECustomButton;
  D.Property(u"FramesPerState", &T::GetFramesPerState, &T::SetFramesPerState).Default(4);
}

bool TZSECustomButton::HasPopupMenu(Integer Button) {
  if (!GetPopupMenu()) return false;
  // Without anything else to do on a click, the left button opens the menu too.
  IPtr<IZSEBindingServiceMenu> menu;
  // Only the success of GetMenuService counts; the returned service is not used. HasAction is
  // virtual, and TZSEButton's bindings also count a long click action, so such a button keeps its
  // left press for that.
  if (Button == 0)
    return !GetOnClick() && !GetBindings()->HasAction() && !GetBindings()->GetMenuService(menu);
  return Button == 1;
}

void TZSECustomButton::RegisterPins() {
  TZSEButtonLikeControl::RegisterPins();
  if (TZSEBindings* bindings = PinBindings()) {
    // The cast relies on the handler's owner being the button that registered it.
    const auto updateFrame = [](TComponent* Owner) { static_cast<TZSECustomButton*>(Owner)->UpdateFrame(); };
    bindings->RegisterPinHandler(PinFlashing, updateFrame);
    bindings->RegisterPinHandler(PinState, updateFrame);
  }
}

// ---- fonts -------------------------------------------------------------------------------------

void TZSEButtonFonts::DeclareProperties(TClassDeclaration<TZSEButtonFonts>& D) {
  using T = TZSEButtonFonts;
  // The indexes must match the sub-state offsets of ZSEButtonFrame, because GetStateFont uses that
  // offset as the font index.
  D.Property(u"Normal", 0, &T::GetFontAt, &T::SetFontAt);
  D.Property(u"Hot", 1, &T::GetFontAt, &T::SetFontAt);
  D.Property(u"Pressed", 2, &T::GetFontAt, &T::SetFontAt);
  D.Property(u"Disabled", 3, &T::GetFontAt, &T::SetFontAt);
}

// ---- button ------------------------------------------------------------------------------------

bool TZSEButtonBindings::HasAction() {
  return TZSECustomDisplayBindings::HasAction() || HasActionService(PinActionOnLongClick);
}

TZSEButton::TZSEButton(TComponent* AOwner)
    : TZSECustomButton(AOwner),
      FFonts(Create<TZSEButtonFonts>(this, TZSEOptionsChangeEvent(this, &TZSEButton::FontsChanged))) {
  GetSkin()->SetSupportedValues(TZSETextureAssignedValues{atavHitTest, atavCover, atavMask, atavColor});
  InitAlignments(taCenter, taVerticalCenter);
  InitStaticTemplate();
}

TZSEButton::~TZSEButton() {
  // Both timers call back into the button, so they go before the fonts and the inherited part.
  FreeHoldTimer();
  Free(FDragOverTimer);
  Free(FFonts);
}

void TZSEButton::DeclareProperties(TClassDeclaration<TZSEButton>& D) {
  using T = TZSEButton;
  D.Property(u"Caption", &T::GetCaption, &T::SetCaption).Default(String());
  // The caption is the template; it is stored once, as the caption.
  D.Property(u"Template", &T::GetTemplate, &T::SetCaption).Stored(false);
  D.Property(u"DisplayText", &T::GetDisplayText).Stored(false);
  // The default here, the constructor's InitAlignments and SetSchemaDefaults state the same
  // alignment and have to be changed together.
  D.Property(u"Alignment", &T::GetAlignment, &T::SetAlignment).Default(taCenter);
  D.Property(u"AlignmentVertical", &T::GetAlignmentVertical, &T::SetAlignmentVertical).Default(taVerticalCenter);
  D.Property(u"ClickOnDragOver", &T::GetClickOnDragOver, &T::SetClickOnDragOver).Default(false);
  D.Property(u"Fonts", &T::GetFonts, &T::SetFonts);
}

TZSECustomBindings* TZSEButton::CreateBindings() { return Create<TZSEButtonBindings>(this); }

void TZSEButton::RegisterPins() {
  TZSECustomButton::RegisterPins();
  if (TZSEBindings* bindings = PinBindings()) {
    bindings->RegisterPin(PinActionOnHold, 1);
    bindings->RegisterPin(PinActionOnLongClick, 1);
  }
}

void TZSEButton::FontsChanged(TZSEOptionsPersistent*) {
  TextChanged();
  Invalidate();
}

void TZSEButton::SetSchemaDefaults() {
  TZSECustomButton::SetSchemaDefaults();
  SetAlignment(taCenter);
  SetAlignmentVertical(taVerticalCenter);
  FClickOnDragOver = false;
  SetCaption(String());
}

// ZSEButtonFrame adds at most 3, so the index stays within 0 to 3 even when a state has more
// frames; with 1 frame per state it is always the normal font.
TZSEFont* TZSEButton::GetStateFont() { return FFonts->GetFont(GetFrameIndex() % GetFramesPerState()); }

// UpdateFrame calls this after storing the new index, so GetStateFont already returns the new
// look's font when the text is measured.
void TZSEButton::FrameChanged(Integer SubState) {
  TZSECustomButton::FrameChanged(SubState);
  // Another look with another size or weight measures the caption anew.
  if (FFonts->HasVaryingMetrics()) TextChanged();
}

void TZSEButton::GetHint(const TPoint& P, TZSEHintData& Data) {
  TZSECustomButton::GetHint(P, Data);
  // When the left button opens a menu, MouseDown starts no hold timer, so a hold hint would
  // promise nothing.
  if (HasContextMenu(0)) return;
  IPtr<IZSEBindingServiceHint> hint;
  if (GetBindings()->GetService(PinActionOnHold, hint) || GetBindings()->GetService(PinActionOnLongClick, hint))
    Data.HoldActionText = hint->GetHint();
}

void TZSEButton::Click() {
  // Once a tick has fired, the release is the end of a hold and not a click; the next press clears
  // the flag.
  if (!FHoldFired) TZSECustomButton::Click();
}

void TZSEButton::FreeHoldTimer() { FreeAndNil(FHoldTimer); }

bool TZSEButton::IsHolding() const { return FHoldTimer && FHoldTimer->GetEnabled(); }

void TZSEButton::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  FreeHoldTimer();
  FHoldFired = false;
  TZSECustomButton::MouseDown(Button, Shift, P);
  if (Button != mbLeft || Shift.Contains(ssDouble) || HasContextMenu(0)) return;
  TZSECustomBindings* bindings = GetBindings();
  const IPtr<IInterface> hold = bindings->GetActionService(PinActionOnHold);
  const IPtr<IInterface> longClick = bindings->GetActionService(PinActionOnLongClick);
  // Past this point a missing long click means hold is set, so the comparison below never matches
  // two nulls.
  if (!hold && !longClick) return;
  // A hold action that is the click action repeats at once; anything else waits for a long press.
  Cardinal interval = HoldDelay;
  // The services are compared by identity. With the same action on both pins and a press of about
  // 350 ms, ticks run it near 100, 200 and 300 ms and the release adds no click; otherwise the
  // first tick comes near 1000 ms and the next ones 100 ms apart.
  if (!longClick && hold.get() == bindings->GetActionService(PinAction).get()) interval = HoldRepeat;
  FHoldTimer = Create<TZCLTimer>(TNotifyEvent(this, &TZSEButton::HoldTick), interval, true, false);
}

void TZSEButton::HoldTick(TObject*) {
  if (!GetEnabled() || !IsPressedControl()) {
    // A timer is not freed inside its own tick; the next press or the release frees it.
    FHoldTimer->SetEnabled(false);
    SetPressed(false);
    return;
  }
  if (!FHoldFired) {
    // Set before any action runs, so a release handled during the action is already recognised as
    // the end of a hold.
    FHoldFired = true;
    FHoldTimer->SetInterval(HoldRepeat);
    // The long click gets one chance per press: if the pointer is off the button at the first
    // tick, it is skipped.
    if (IsHotControl()) GetBindings()->ExecuteAction(PinActionOnLongClick);
  }
  // Off the button the actions pause; the timer keeps running.
  if (IsHotControl()) GetBindings()->ExecuteAction(PinActionOnHold);
}

void TZSEButton::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  // Comes first because the inherited call may destroy the button, after which no member may be
  // used.
  FreeHoldTimer();
  TZSECustomButton::MouseUp(Button, Shift, P);
}

void TZSEButton::DragEnter(TObject*) {
  // A repeated enter does not restart a countdown in progress; a timer that has already fired is
  // disabled and gets replaced.
  if (!FClickOnDragOver || (FDragOverTimer && FDragOverTimer->GetEnabled())) return;
  FreeAndNil(FDragOverTimer);
  FDragOverTimer = Create<TZCLTimer>(TNotifyEvent(this, &TZSEButton::DragOverTick), DragOverDelay, true, false);
}

void TZSEButton::DragLeave(TObject*) { FreeAndNil(FDragOverTimer); }

void TZSEButton::DragOverTick(TObject*) {
  // Disabled before the click, so one rest gives one click and no member is needed once the click
  // has run. DragLeave or the next DragEnter frees the timer.
  FDragOverTimer->SetEnabled(false);
  Click();
}

void ControlsButtonsInitialization() {
  RegisterPropertiesLazily<TZSEButtonLikeControl>();
  RegisterPropertiesLazily<TZSECustomButton>();
  RegisterPropertiesLazily<TZSEButtonFonts>();
  RegisterPropertiesLazily<TZSEButton>();
  RegisterPropertiesLazily<TZSESwitch>();
  // The base classes above register properties only; the two concrete classes are also registered
  // as classes, and the finalization must list the same ones.
  RegisterClasses({TZSEButton::StaticClass(), TZSESwitch::StaticClass()});
}

void ControlsButtonsFinalization() { UnRegisterClasses({TZSEButton::StaticClass(), TZSESwitch::StaticClass()}); }
