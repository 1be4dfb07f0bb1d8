/*
 * Draws transitions between two off-screen frames, and animates the opacity and the sliding of
 * whole forms. A frame transition either mixes both buffers into a third or has its animator place
 * them inside a clipped rectangle, and drawing code reaches it by looking its element up in the
 * animation manager. The form fade turns its option bits, application activity and mouse state
 * into one target alpha, then approaches it by elapsed time. The slide moves a form by an offset
 * around showing or hiding it, and steps a running fade along so that both advance together.
 */
#include "zse/engine/ZSE.Animations.h"

#include <algorithm>
#include <cmath>

#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Colors.h"
#include "os/OS.Timers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.RenderBuffer.h"

// ---- TZSEAnimation --------------------------------------------------------------------------------------

TZSEAnimation::TZSEAnimation(IZCLAnimateControl* ASource, TZCLFramesAnimator* AAnimator, Integer ADuration,
                             TZCLAnimationTransitionMode Mode)
    : TZCLFrameBasedAnimation(ASource, static_cast<Cardinal>(ADuration < 0 ? ZCLDefaultAnimationDuration : ADuration),
                              AAnimator, Mode) {
  // Both frames start at zero size, so CanAnimate refuses until they have been filled.
  FFrame1 = TZSERenderBuffer::New(0, 0);
  FFrame2 = TZSERenderBuffer::New(0, 0);
}

TZSEAnimation::~TZSEAnimation() {
  Free(FWork);
  Free(FFrame2);
  Free(FFrame1);
}

void TZSEAnimation::Initialize() {
  inherited::Initialize();
  // Only the pointers change places, no pixels are copied; the destructor frees both frames
  // whichever way round they ended up.
  if (GetAnimator()->NeedSwapFrames()) std::swap(FFrame1, FFrame2);
}

bool TZSEAnimation::CanAnimate() {
  if (FFrame1->Empty() || FFrame2->Empty()) return false;
  // A cross-fade mixes the buffers byte by byte and so needs equal sizes; other animators get a
  // rectangle for each frame and can take different ones.
  if (dynamic_cast<TZCLAnimatorCrossFade*>(GetAnimator())) return FFrame1->Size() == FFrame2->Size();
  return true;
}

void TZSEAnimation::DrawAt(TZSERenderBuffer* Renderer, const TRect& Rect, Single Progress) {
  if (dynamic_cast<TZCLAnimatorCrossFade*>(GetAnimator())) {
    if (FFrame1->Empty() || FFrame1->Size() != FFrame2->Size()) return;
    // Created on the first cross-fade draw and kept for the following ones; the destructor frees
    // it.
    if (!FWork) FWork = TZSERenderBuffer::New(0, 0);
    FWork->Resize(FFrame1->GetWidth(), FFrame1->GetHeight());
    FFrame1->BeginAccess();
    FFrame2->BeginAccess();
    FWork->BeginAccess();
    const TZCLByteTable& m = TZCLColors::PremultiplyTable();
    // Weight of the second frame in 255ths; the first gets the rest. Progress 0.25 gives 63.75,
    // rounded to 64, which leaves 191 for the first frame.
    const Integer a = static_cast<Integer>(std::lround(std::clamp(Progress, 0.0f, 1.0f) * 255));
    const Byte* first = reinterpret_cast<const Byte*>(FFrame1->GetColors());
    const Byte* second = reinterpret_cast<const Byte*>(FFrame2->GetColors());
    Byte* out = reinterpret_cast<Byte*>(FWork->GetColors());
    // Four bytes a pixel: alpha is mixed by the same weights as the colour channels.
    const Integer bytes = FFrame1->GetColorCount() * 4;
    // Both weights add up to 255, so the sum never exceeds a byte.
    for (Integer i = 0; i < bytes; ++i) out[i] = static_cast<Byte>(m[first[i]][255 - a] + m[second[i]][a]);
    FWork->EndAccess();
    // The mix already holds both weights, so it is drawn once at full opacity.
    Renderer->DrawDib(Rect, FWork, 255, TZCLBlendMode{});
    return;
  }
  TZSERenderBufferClipState clip{};
  // The animator may place a frame partly outside Rect, and the clip keeps that part from being
  // painted. When the push fails nothing is drawn and there is nothing to pop.
  if (!Renderer->ClipPush(Rect, clip)) return;
  try {
    TRect r1, r2;
    Byte a1 = 0, a2 = 0;
    GetAnimator()->Calculate(Progress, FFrame1->Size(), Rect, r1, r2, a1, a2);
    Renderer->DrawDib(r1, FFrame1, a1, TZCLBlendMode{});
    Renderer->DrawDib(r2, FFrame2, a2, TZCLBlendMode{});
  } catch (...) {
    // The clip has to be restored on this path too, or later drawing would stay limited to Rect.
    Renderer->ClipPop(clip);
    throw;
  }
  Renderer->ClipPop(clip);
}

// ---- TZSEPaperSlideAnimationOptions ---------------------------------------------------------------------

void TZSEPaperSlideAnimationOptions::DeclareProperties(TClassDeclaration<TZSEPaperSlideAnimationOptions>& D) {
  using T = TZSEPaperSlideAnimationOptions;
  // Declared in the order skins store them (a reader takes them in any order); the inspector
  // lists them by name.
  D.Property(u"BackgroundOffsetInPercents", &T::GetBackgroundOffsetInPercents, &T::SetBackgroundOffsetInPercents)
      .Default(0);
  D.Property(u"BackgroundOpacity", &T::GetBackgroundOpacity, &T::SetBackgroundOpacity).Default(255);
  D.Property(u"Direction", &T::GetDirection, &T::SetDirection).Default(samLeftToRight);
  D.Property(u"ForegroundOpacity", &T::GetForegroundOpacity, &T::SetForegroundOpacity).Default(255);
}

void TZSEPaperSlideAnimationOptions::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TZSEPaperSlideAnimationOptions*>(Source);
  // A source of another class, or null, leaves the options as they are.
  if (!s) return;
  FDirection = s->FDirection;
  FBackgroundOffsetInPercents = s->FBackgroundOffsetInPercents;
  FBackgroundOpacity = s->FBackgroundOpacity;
  FForegroundOpacity = s->FForegroundOpacity;
}

void TZSEPaperSlideAnimationOptions::SetBackgroundOffsetInPercents(Integer Value) {
  FBackgroundOffsetInPercents = std::clamp(Value, -200, 200);
}

void TZSEPaperSlideAnimationOptions::SetBackgroundOpacity(Integer Value) { FBackgroundOpacity = std::clamp(Value, 0, 255); }

void TZSEPaperSlideAnimationOptions::SetForegroundOpacity(Integer Value) { FForegroundOpacity = std::clamp(Value, 0, 255); }

// Converts the stored integers to the fractions the animators take: opacity 51 becomes 0.2, an
// offset of -50 percent becomes -0.5. A direction that matches none of the cases slides bottom to
// top.
TZCLFramesAnimator* TZSEPaperSlideAnimationOptions::CreateAnimator(bool Reversed) const {
  const Single background = FBackgroundOpacity / 255.0f, foreground = FForegroundOpacity / 255.0f;
  const Single offset = FBackgroundOffsetInPercents / 100.0f;
  switch (FDirection) {
    case samLeftToRight:
      return new TZCLAnimatorPaperSlideLeftToRight(Reversed, background, foreground, offset);
    case samRightToLeft:
      return new TZCLAnimatorPaperSlideRightToLeft(Reversed, background, foreground, offset);
    case samTopToBottom:
      return new TZCLAnimatorPaperSlideTopToBottom(Reversed, background, foreground, offset);
    default:
      return new TZCLAnimatorPaperSlideBottomToTop(Reversed, background, foreground, offset);
  }
}

// ---- TZSEAnimations -------------------------------------------------------------------------------------

bool TZSEAnimations::Find(IZCLAnimateControl* Element, TZSEAnimation*& Animation) {
  TZCLAnimation* found = nullptr;
  Animation = nullptr;
  if (!AnimationManager()->Find(Element, found)) return false;
  // The manager may hold an animation of another kind for this element; the cast then gives null
  // and the result is false.
  Animation = dynamic_cast<TZSEAnimation*>(found);
  return Animation != nullptr;
}

// False means that no frame animation exists for Element, so the caller has to paint it in the
// normal way.
bool TZSEAnimations::Draw(IZCLAnimateControl* Element, TZSERenderBuffer* Renderer, const TRect& Rect) {
  TZSEAnimation* animation = nullptr;
  if (!Find(Element, animation)) return false;
  animation->Draw(Renderer, Rect);
  return true;
}

void TZSEAnimations::Stop(TObject* Element) { AnimationManager()->RemoveOwner(Element); }

void ZSEAnimationsInitialize() {
  RegisterPropertiesLazily<TZSEPaperSlideAnimationOptions>();
  RegisterClass(TZSEPaperSlideAnimationOptions::StaticClass());
}

// ---- TZSEFormAlphaBlendAnimation ------------------------------------------------------------------------

namespace {
Int64 NowMs() { return static_cast<Int64>(GetClock().NowMs()); }
}  // namespace

TZSEFormAlphaBlendAnimation::TZSEFormAlphaBlendAnimation(TZSEBaseForm* AForm) : FForm(AForm) {
  FApplicationActive = Application && Application->GetActive();
}

// The timer's handler points at this object, so the timer must not outlive it.
TZSEFormAlphaBlendAnimation::~TZSEFormAlphaBlendAnimation() { StopTimer(); }

// Only the outermost call recalculates, and only if something changed meanwhile. A surplus call
// would bring the count to -1, so it is set back to 0.
void TZSEFormAlphaBlendAnimation::EndUpdate() {
  if (--FUpdateCount > 0) return;
  FUpdateCount = 0;
  if (FPendingChange) Recalculate();
}

void TZSEFormAlphaBlendAnimation::Changed() {
  if (FUpdateCount > 0)
    FPendingChange = true;
  else
    Recalculate();
}

void TZSEFormAlphaBlendAnimation::SetOptions(Byte Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  Changed();
}

void TZSEFormAlphaBlendAnimation::SetValue(Integer Value) {
  // Clamped before the comparison, so 120 while the value is already 100 counts as no change.
  Value = std::clamp(Value, 0, 100);
  if (Value == FValue) return;
  FValue = Value;
  Changed();
}

void TZSEFormAlphaBlendAnimation::SetApplicationActive(bool Value) {
  if (Value == FApplicationActive) return;
  FApplicationActive = Value;
  Changed();
}

void TZSEFormAlphaBlendAnimation::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
}

void TZSEFormAlphaBlendAnimation::MouseEnter() {
  if (FMouseInside) return;
  FMouseInside = true;
  Changed();
}

void TZSEFormAlphaBlendAnimation::MouseLeave() {
  if (!FMouseInside) return;
  FMouseInside = false;
  Changed();
}

void TZSEFormAlphaBlendAnimation::Recalculate() {
  FPendingChange = false;
  // Bit 2 makes the form opaque while the application is active, bit 4 while the mouse is inside;
  // a disabled animation is opaque regardless of the options. Otherwise the percentage in FValue
  // decides.
  const bool opaque = ((FOptions & 2) && FApplicationActive) || ((FOptions & 4) && FMouseInside) || !FEnabled;
  SetAlpha(opaque ? 255 : PercentToAlpha(FValue));
}

void TZSEFormAlphaBlendAnimation::SetAlpha(Byte Target) {
  StopTimer();
  // Starting from the alpha the form has now lets a fade that is reversed halfway continue from
  // there without a jump.
  const Byte current = FForm ? FForm->GetAlphaValue() : FTargetAlpha;
  if (Target == current) return;
  FStartAlpha = current;
  FTargetAlpha = Target;
  FStartTime = NowMs();
  FEndTime = FStartTime + FDuration;
  // Bit 1 asks for a gradual change; without it, or with a zero duration, the target is set at
  // once.
  if ((FOptions & 1) && FDuration != 0)
    FTimer = new TZCLTimer(TNotifyEvent(this, &TZSEFormAlphaBlendAnimation::TimerTick), 1);
  else
    SetAlphaImmediately(Target);
}

// Works from the clock, not from a count of calls, so extra calls from the slide do not speed the
// fade up.
void TZSEFormAlphaBlendAnimation::Step() {
  const Int64 now = NowMs();
  if (now >= FEndTime) {
    SetAlphaImmediately(FTargetAlpha);
    return;
  }
  const double t = static_cast<double>(now - FStartTime) / static_cast<double>(FEndTime - FStartTime);
  // From 255 to 55, a quarter of the way gives 191.25 + 13.75 = 205. Fractions are cut off, but
  // the end branch sets the exact target.
  const Byte alpha = static_cast<Byte>(std::trunc(FStartAlpha * (1 - t) + FTargetAlpha * t));
  if (FForm) FForm->SetAlphaValue(alpha);
}

void TZSEFormAlphaBlendAnimation::SetAlphaImmediately(Byte Alpha) {
  StopTimer();
  FTargetAlpha = Alpha;
  if (FForm) FForm->SetAlphaValue(Alpha);
}

void TZSEFormAlphaBlendAnimation::StopTimer() {
  if (!FTimer) return;
  TZCLTimer* timer = FTimer;
  // Cleared before the timer is freed, so a nested call finds nothing left to free.
  FTimer = nullptr;
  Free(timer);
}

// ---- TZSEFormShowHideAnimation --------------------------------------------------------------------------

TZSEFormShowHideAnimation::TZSEFormShowHideAnimation(TZSEBaseForm* AForm)
    : TZCLAnimation(nullptr, 250, ateLinear), FForm(AForm) {
  // Run still uses the object after the animation has ended and can be called again, so it must
  // not free itself.
  SetFreeOnTerminate(false);
}

void TZSEFormShowHideAnimation::Run(bool AShow, Byte ADirection) {
  FShow = AShow;
  FDirection = ADirection;
  if (!FForm->UseLayeredWindow() && !FForm->GetParent()) {
    // Region-shaped windows show and hide at once.
    FForm->SetSlideOffset(TPoint());
    FForm->SetVisible(AShow);
    if (AShow) FForm->UpdateContent(true);
    return;
  }
  // Puts the form at its starting offset before it becomes visible; otherwise a form being shown
  // would first appear at its final place.
  ApplyProgress(0);
  if (AShow) {
    FForm->UpdateContent(true);
    FForm->SetVisible(true);
  }
  if (GetDuration() != 0 && !FForm->GetParent()) RunImmediate();
  // Sets the exact end position, also when the run was skipped for a zero duration or a parented
  // form.
  ApplyProgress(100);
  // Hiding comes before the offset is reset, or the form would flash back at its original place.
  if (!AShow) FForm->SetVisible(false);
  FForm->SetSlideOffset(TPoint());
}

// Directions 0 and 1 slide along the width, the others along the height; 0 and 2 give positive
// offsets. Showing runs from the full offset to none, hiding the other way: a 400 pixel wide form
// shown with direction 1 is at -300 after 25 percent.
void TZSEFormShowHideAnimation::ApplyProgress(Integer Percent) {
  const Integer size = FDirection <= 1 ? FForm->GetWidth() : FForm->GetHeight();
  const float sign = FDirection == 0 || FDirection == 2 ? 1.0f : -1.0f;
  const float part = FShow ? 1.0f - Percent / 100.0f : Percent / 100.0f;
  const Integer offset = static_cast<Integer>(sign * static_cast<float>(size) * part);
  // The slide runs to its end before the timers do: a fade begun with it moves along.
  if (TZSEFormAlphaBlendAnimation* fade = FForm->GetAlphaBlendAnimation(); fade && fade->IsRunning()) fade->Step();
  FForm->SetSlideOffset(FDirection <= 1 ? TPoint(offset, 0) : TPoint(0, offset));
}

// Progress is rounded to whole percents, so a form 1000 pixels wide moves in steps of 10 pixels.
void TZSEFormShowHideAnimation::Animate() { ApplyProgress(static_cast<Integer>(std::lround(GetProgress() * 100))); }
