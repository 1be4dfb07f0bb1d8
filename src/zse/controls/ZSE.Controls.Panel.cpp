/*
 * Implements three skin controls: a container that passes its events on to its children, a texture
 * animation and a progress gauge. The panel keeps its children in FControls, handles its own part
 * of a change and then walks that list; it also publishes whether the mouse is over it. The
 * animator's timer advances a frame index, which is published and drawn. The gauge keeps a target
 * and a shown value apart, and its timer moves the shown one towards the target in limited steps
 * until they meet.
 */
#include "zse/controls/ZSE.Controls.Panel.h"

#include <algorithm>
#include <cmath>

#include "rtl/RTL.Classes.Notifications.h"
#include "zcl/base/ZCL.FileFormats.XML.h"

// ---- panel -------------------------------------------------------------------------------------

TZSEPanel::TZSEPanel(TComponent* AOwner) : TZSEControl(AOwner) {
  SetControlStyle(ZSEControlStyleBackdrop);
  SetDelegateProvider(new TZSEBindingProvider(this));
  GetProvider()->RegisterService(u"IsActive", this);
  // Notification only forgets a child control, each watched.
  DeclareWatchingNotification(this);
}

TZSEPanel::~TZSEPanel() {
  FControls.Clear();
  Free(GetProvider());
}

void TZSEPanel::DeclareProperties(TClassDeclaration<TZSEPanel>& D) {
  using T = TZSEPanel;
  D.Property(u"Color", &T::GetColorResource, &T::SetColorResource);
  D.Property(u"HitTestByChildren", &T::GetHitTestByChildren, &T::SetHitTestByChildren).Default(false);
  // There is no setter: the value follows the mouse through SetActive and is not stored with the
  // skin.
  D.Property(u"IsActive", &T::GetIsActive).Stored(false);
}

void TZSEPanel::RegisterPins() {
  TZSEControl::RegisterPins();
  // The inherited pins have to be registered first, or there would be nothing to take out here.
  if (TZSEBindings* bindings = PinBindings()) bindings->UnregisterPin(u"Action");
}

void TZSEPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TZSEControl::Notification(AComponent, Operation);
  // AComponent can be any watched component, not just a child; other operations leave the list
  // alone.
  if (Operation == opRemove) FControls.Forget(AComponent);
}

void TZSEPanel::AddControl(TZSECustomVisualItem* Control) {
  if (FControls.Add(Control)) Invalidate();
}

void TZSEPanel::RemoveControl(TZSECustomVisualItem* Control) {
  if (FControls.Remove(Control)) Invalidate();
}

bool TZSEPanel::MoveControl(TZSECustomVisualItem* Control, Integer Index) {
  if (!FControls.Move(Control, Index)) return false;
  Invalidate();
  return true;
}

bool TZSEPanel::HasChild(TZSECustomVisualItem* Item, bool Recursive) const {
  return FControls.Contains(Item, Recursive);
}

void TZSEPanel::BoundsChanged() {
  TZSEControl::BoundsChanged();
  // Runs after the panel's own bounds are settled, as the children update theirs in response.
  FControls.ForEach([](TZSECustomVisualItem*, IZSEContainedControl* C) { C->UpdateControlBounds(); });
}

void TZSEPanel::DpiChanged() {
  TZSEControl::DpiChanged();
  FControls.ForEach([](TZSECustomVisualItem* C, IZSEContainedControl*) { C->TakeParentDpi(); });
}

void TZSEPanel::ApplyColorSchema(const TZCLColorSchema& Schema) {
  TZSEControl::ApplyColorSchema(Schema);
  FControls.ForEach([&](TZSECustomVisualItem* C, IZSEContainedControl*) { C->ApplyColorSchema(Schema); });
}

void TZSEPanel::LocalizationChanged() {
  TZSEControl::LocalizationChanged();
  FControls.ForEach([](TZSECustomVisualItem*, IZSEContainedControl* C) { C->ControlLanguageChanged(); });
}

void TZSEPanel::SkinLoaded() {
  TZSEControl::SkinLoaded();
  FControls.ForEach([](TZSECustomVisualItem*, IZSEContainedControl* C) { C->ControlSkinLoaded(); });
}

// For a panel at (40, 10) the origin moves by (-40, -10), so a child at (50, 30) in the parent
// lands at (10, 20) in the panel's buffer. The old origin is put back so that later drawing is not
// shifted.
void TZSEPanel::DrawContent(TZSERenderBuffer* Target) {
  // The children are placed in the parent's coordinates; the target's origin is the panel's.
  const TPoint origin = Target->MoveOrigin(-GetBounds().Left, -GetBounds().Top);
  FControls.Draw(Target);
  Target->RestoreOrigin(origin);
}

Integer TZSEPanel::GetBackdropMargin() {
  // The largest margin wins, so a child that needs more backdrop than the panel still gets it.
  return std::max(TZSEControl::GetBackdropMargin(), FControls.GetBackdropMargin());
}

TZSECustomVisualItem* TZSEPanel::ChildAt(const TPoint& P, Byte Flags) { return FControls.HitTest(P, Flags); }

// Finds the innermost item under P by asking each container in turn, and falls back to the direct
// child when nothing deeper is hit. P is handed down unchanged because children share the parent's
// coordinates.
TZSECustomVisualItem* TZSEPanel::HitTestChild(const TPoint& P, Byte Flags) {
  TZSECustomVisualItem* child = ChildAt(P, Flags);
  IPtr<IZSEContainedControl> contained;
  if (child && Supports(static_cast<TObject*>(child), contained))
    if (TZSECustomVisualItem* deeper = contained->HitTestChild(P, Flags)) return deeper;
  return child;
}

bool TZSEPanel::HitTestControl(const TPoint& P, Byte Flags) {
  // With this option the gaps between children do not count as the panel. While designing, the
  // ordinary test applies, so an empty panel can still be hit.
  if (FHitTestByChildren && !TZSEDesigner::IsDesigning()) return ChildAt(P, Flags) != nullptr;
  return TZSEControl::HitTestControl(P, Flags);
}

void TZSEPanel::SetActive(bool Value) {
  // Bound clients are told about real changes alone, not about repeated enter or leave calls.
  if (Value == FIsActive) return;
  FIsActive = Value;
  GetProvider()->Changed(u"IsActive");
}

void TZSEPanel::MouseEnter(const TPoint& P) {
  // Set before the inherited handling here and cleared after it in MouseLeave, so IsActive is true
  // during both inherited calls.
  SetActive(true);
  TZSEControl::MouseEnter(P);
}

void TZSEPanel::MouseLeave(const TPoint& P) {
  TZSEControl::MouseLeave(P);
  SetActive(false);
}

void TZSEPanel::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  // Old children go first, so loading into a used panel replaces them instead of adding to them.
  // The panel's own properties are read before the new children.
  FControls.Clear();
  TZSEControl::Load(Node, Schema);
  FControls.Load(Node, Schema);
}

void TZSEPanel::Save(TZCLXMLNode* Node, TZSESchema* Schema) {
  TZSEControl::Save(Node, Schema);
  FControls.Save(Node, Schema);
}

// ---- animator ----------------------------------------------------------------------------------

TZSEAnimator::TZSEAnimator(TComponent* AOwner) : TZSEControl(AOwner) {
  GetSkin()->SetSupportedValues(TZSETextureAssignedValues{atavMask});
  SetDelegateProvider(new TZSEBindingProvider(this));
  GetProvider()->RegisterService(u"AnimationFrameIndex", this);
}

TZSEAnimator::~TZSEAnimator() {
  // The timer goes before the provider, because a tick publishes the frame index through that
  // provider.
  Free(FTimer);
  Free(GetProvider());
}

void TZSEAnimator::DeclareProperties(TClassDeclaration<TZSEAnimator>& D) {
  using T = TZSEAnimator;
  D.Property(u"AnimationInterval", &T::GetAnimationInterval, &T::SetAnimationInterval).Default(0);
  D.Property(u"AnimationReversed", &T::GetAnimationReversed, &T::SetAnimationReversed).Default(false);
  D.Property(u"FrameIndex", &T::GetFrameIndex, &T::SetFrameIndex).Default(0);
  D.Property(u"Frames", &T::GetFrames).Stored(false);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
}

void TZSEAnimator::RegisterPins() {
  TZSEControl::RegisterPins();
  TZSEBindings* bindings = PinBindings();
  if (!bindings) return;
  bindings->RegisterPinProperty(u"AnimationInterval", u"AnimationInterval");
  bindings->RegisterPinProperty(u"AnimationReversed", u"AnimationReversed");
  bindings->RegisterPinProperty(u"AnimationFrameIndex", u"FrameIndex", 2);
}

Integer TZSEAnimator::GetFrames() const { return GetSkin()->IsEmpty() ? 0 : GetSkin()->GetFrameCount(); }

void TZSEAnimator::SetAnimationInterval(Integer Value) {
  if (Value < 1) {
    // An interval below 1 means no timer at all; the current frame stays as it is and can still be
    // set through FrameIndex.
    FreeAndNil(FTimer);
    return;
  }
  if (!FTimer) FTimer = Create<TZCLTimer>(TNotifyEvent{this, &TZSEAnimator::Step}, static_cast<Cardinal>(Value), false);
  FTimer->SetInterval(static_cast<Cardinal>(Value));
  FTimer->SetHighResolution(Value < 250);
  UpdateTimer();
}

void TZSEAnimator::UpdateTimer() {
  // A single frame needs no ticking. This is evaluated again when the interval, the texture or the
  // enabled state changes.
  if (FTimer) FTimer->SetEnabled(GetEnabled() && GetFrames() > 1);
}

void TZSEAnimator::SetFrameIndex(Integer Value) {
  const Integer n = GetFrames();
  // With 8 frames, 12 becomes 7 and -3 becomes 0. Without frames the index is -1, which
  // DrawBackground takes as nothing to draw.
  Value = n > 0 ? std::clamp(Value, 0, n - 1) : -1;
  if (Value == FFrameIndex) return;
  FFrameIndex = Value;
  GetProvider()->Changed(u"AnimationFrameIndex");
  Invalidate();
}

void TZSEAnimator::Step(TObject*) {
  const Integer n = GetFrames();
  if (n <= 0) return;
  // Adding n keeps the dividend from going negative when stepping back from 0: with 5 frames, (0 +
  // 5 - 1) % 5 = 4. Forward from 4, (4 + 5 + 1) % 5 wraps to 0.
  SetFrameIndex(FAnimationReversed ? (FFrameIndex + n - 1) % n : (FFrameIndex + n + 1) % n);
}

void TZSEAnimator::DrawBackground(TZSERenderBuffer* Target) {
  if (!GetSkin()->IsEmpty() && FFrameIndex >= 0) Target->DrawTexture(GetClientRect(), GetSkin(), FFrameIndex, 255);
}

Byte TZSEAnimator::GetHandledMouseButtons() {
  // With a mouse handler assigned the inherited set applies. Otherwise a button is claimed just
  // when it has a menu or an action to serve, so a purely decorative animation claims none.
  if (GetOnMouseDown() || GetOnMouseUp()) return TZSEControl::GetHandledMouseButtons();
  Byte buttons = 0;
  if (HasContextMenu(0) || GetBindings()->HasAction()) buttons |= 0x01;
  if (HasContextMenu(1)) buttons |= 0x02;
  return buttons;
}

void TZSEAnimator::TextureChanged() {
  TZSEControl::TextureChanged();
  // The new texture may have a different frame count, which decides whether the timer runs.
  UpdateTimer();
}

void TZSEAnimator::DoChanged(Byte Flags) {
  if (Flags & ZSEControlChangeEnabled) UpdateTimer();
  TZSEControl::DoChanged(Flags);
}

// ---- gauge -------------------------------------------------------------------------------------

namespace {
bool SameGaugeValue(Double A, Double B) {
  // The tolerance scales with the smaller magnitude but has a floor: comparing values near 50
  // allows 5e-11, and values below 1 allow 1e-12.
  const Double e = std::max(1e-12 * std::min(std::abs(A), std::abs(B)), 1e-12);
  return std::abs(A - B) <= e;
}
}  // namespace

TZSEGauge::TZSEGauge(TComponent* AOwner)
    : TZSEControl(AOwner),
      FColorProgress(Create<TZCLResourceColor>(this)),
      FTimer(Create<TZCLTimer>(TNotifyEvent{this, &TZSEGauge::Step}, 30, false, true)) {
  // Zero has no alpha, so DrawBackground skips the progress colour until one is set.
  FColorProgress->SetValue(0);
}

TZSEGauge::~TZSEGauge() {
  Free(FTimer);
  Free(FColorProgress);
}

void TZSEGauge::DeclareProperties(TClassDeclaration<TZSEGauge>& D) {
  using T = TZSEGauge;
  D.Property(u"Color", &T::GetColorResource, &T::SetColorResource);
  D.Property(u"ColorProgress", &T::GetColorProgressResource, &T::SetColorProgressResource);
  D.Property(u"Kind", &T::GetKind, &T::SetKind).Default(gkHorizontal);
  D.Property(u"Position", &T::GetPosition, &T::SetPosition).Default(0.0);
  D.Property(u"ReactionSpeedLevelDown", &T::GetReactionSpeedLevelDown, &T::SetReactionSpeedLevelDown).Default(100.0);
  D.Property(u"ReactionSpeedLevelUp", &T::GetReactionSpeedLevelUp, &T::SetReactionSpeedLevelUp).Default(100.0);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
}

void TZSEGauge::RegisterPins() {
  TZSEControl::RegisterPins();
  if (TZSEBindings* bindings = PinBindings()) bindings->RegisterPinProperty(u"DisplayValue", u"Position");
}

void TZSEGauge::SetColorProgress(TAlphaColor Value) {
  if (Value == FColorProgress->GetValue()) return;
  FColorProgress->SetValue(Value);
  Invalidate();
}

void TZSEGauge::SetColorProgressResource(TZCLResourceColor* Value) {
  FColorProgress->Assign(Value);
  Invalidate();
}

void TZSEGauge::SetKind(TZSEGaugeKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  UpdateBounds();
  Invalidate();
}

// The lower limit of 0.1 keeps each step above zero, so the shown value can reach its target; 100
// crosses the whole range in one step.
void TZSEGauge::SetReactionSpeedLevelDown(Double Value) { FSpeedDown = std::clamp(Value, 0.1, 100.0); }

void TZSEGauge::SetReactionSpeedLevelUp(Double Value) { FSpeedUp = std::clamp(Value, 0.1, 100.0); }

// One step towards the target without passing it. From 20 with up 5 and down 10, target 80 gives
// 25, target 0 gives 10 and target 22 gives 22.
Double TZSEGauge::NextValue() const { return std::min(FShown + FSpeedUp, std::max(FShown - FSpeedDown, FTarget)); }

void TZSEGauge::SetPosition(Double Value) {
  FTarget = std::isnan(Value) ? 0 : std::clamp(Value, 0.0, 100.0);
  // A target within one step is shown at once and the timer stops. With the default speeds of 100
  // that covers every change; with up speed 5, going from 20 to 50 is left to the timer.
  if (SameGaugeValue(NextValue(), FTarget)) {
    FTimer->SetEnabled(false);
    if (!SameGaugeValue(FShown, FTarget)) {
      FShown = FTarget;
      Invalidate();
    }
  } else {
    FTimer->SetEnabled(true);
  }
}

void TZSEGauge::Step(TObject*) {
  FShown = NextValue();
  if (SameGaugeValue(FShown, FTarget)) {
    // Takes the exact target, so rounding left over from repeated steps does not remain in the
    // shown value.
    FShown = FTarget;
    FTimer->SetEnabled(false);
  }
  Invalidate();
}

// The filled part for the shown value. At 30 percent of a width of 200, the default case covers 0
// to 60 and gkHorizontalI covers 140 to 200, growing from the right; gkVertical grows from the
// bottom.
TRect TZSEGauge::ProgressRect() {
  const Integer w = GetWidth(), h = GetHeight();
  switch (FKind) {
    case gkHorizontalI:
      return TRect(static_cast<Integer>(w * (100 - FShown) / 100), 0, w, h);
    case gkVertical:
      return TRect(0, static_cast<Integer>(h * (100 - FShown) / 100), w, h);
    default:
      return TRect(0, 0, static_cast<Integer>(w * FShown / 100), h);
  }
}

void TZSEGauge::DrawBackground(TZSERenderBuffer* Target) {
  TZSETexture* skin = GetSkin();
  const TRect all = GetClientRect();
  const TRect progress = ProgressRect();
  // Plain colours are used without a texture, or when its single frame is the mask and leaves no
  // picture to draw.
  const bool colours = skin->IsEmpty() || (skin->GetFrameCount() == 1 && skin->GetMaskFrameIndex() == 0);
  if (colours) {
    if (GetColor() >> 24) {
      // The rest: the control without the progress part.
      TRect rest = all;
      if (FKind == gkHorizontalI)
        rest.Right = progress.Left;
      else if (FKind == gkVertical)
        rest.Bottom = progress.Top;
      else
        rest.Left = progress.Right;
      // The two colours fill separate areas, so a translucent progress colour does not blend with
      // the one behind it.
      Target->FillRectClipped(all, GetColor(), rest);
    }
    if (FColorProgress->GetValue() >> 24) Target->FillRectClipped(all, FColorProgress->GetValue(), progress);
    return;
  }
  if (FKind == gkSequence) {
    // With 11 frames, 45 percent gives 4.5 and so frame 4; the last frame appears at 100.
    Target->DrawTexture(all, skin, static_cast<Integer>((skin->GetFrameCount() - 1) * FShown / 100), 255);
    return;
  }
  Target->DrawTexture(all, skin, 0, 255);
  // Frame 1 is laid out over the full control and merely clipped, so its picture is uncovered
  // rather than stretched as the value grows.
  Target->DrawTextureClipped(all, skin, 1, progress);
}

void ControlsPanelInitialization() {
  RegisterPropertiesLazily<TZSEPanel>();
  RegisterPropertiesLazily<TZSEAnimator>();
  RegisterPropertiesLazily<TZSEGauge>();
  RegisterClasses({TZSEPanel::StaticClass(), TZSEAnimator::StaticClass(), TZSEGauge::StaticClass()});
}

void ControlsPanelFinalization() {
  UnRegisterClasses({TZSEPanel::StaticClass(), TZSEAnimator::StaticClass(), TZSEGauge::StaticClass()});
}
