/*
 * Plays timed transitions on controls. Run puts an animation in the manager's timer list, each
 * tick recomputes its progress from the clock and calls the owner's Animate, and the owner's paint
 * code comes back through the manager's Draw, which looks the animation up by owner and data. For
 * bitmap animations a frames animator turns progress into two rectangles and two alphas, with
 * which the two stored pictures are blended. The manager is one shared object, made on demand; its
 * pointer is cleared before teardown, and code that may run late tests it first.
 */
#include "zcl/ui/ZCL.UI.Animation.h"

#include <algorithm>
#include <cmath>

#include "os/OS.Timers.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"

namespace {

TZCLAnimationManager* GManager = nullptr;

Int64 NowTicks() { return static_cast<Int64>(GetClock().NowMs()); }

// Trunc of a value in 0..255 to a byte; Round is to nearest with halves to even.
Byte TruncAlpha(Double Value) { return static_cast<Byte>(std::clamp(std::trunc(Value), 0.0, 255.0)); }
Byte RoundAlpha(Double Value) { return static_cast<Byte>(std::clamp(std::nearbyint(Value), 0.0, 255.0)); }
Integer RoundInt(Double Value) { return static_cast<Integer>(std::nearbyint(Value)); }

}  // namespace

Double AnimationEase(TZCLAnimationTransitionMode Mode, Double X) {
  switch (Mode) {
    case ateAccelerateDecelerate:
      // Nearly all the movement comes early: X = 0.5 already gives 1 - 0.5^6, about 0.98.
      return 1 - std::pow(X - 1, 6);
    case ateTanh:
      // The shift and division by tanh(3) make the curve hit 0 at X = 0 and 1 at X = 1 exactly; X
      // = 0.5 gives 0.5.
      return (std::tanh(6 * X - 3) + std::tanh(3.0)) / (2 * std::tanh(3.0));
    default:
      return X;
  }
}

// ---- TZCLAnimation ----------------------------------------------------------------------------

TZCLAnimation::TZCLAnimation(IZCLAnimateControl* AOwner, Cardinal ADuration, TZCLAnimationTransitionMode Mode)
    : FOwner(AOwner), FDuration(ADuration), FTransition(Mode) {}

// An animation may be deleted while still listed, so it takes itself out. During Finalize the
// pointer is already null and the list is left alone.
TZCLAnimation::~TZCLAnimation() {
  if (GManager) GManager->Remove(this);
}

// The times are set before the manager gets the animation, so that its first tick has a valid
// start and finish. When it cannot animate, Terminate may delete the object, so callers must not
// use the pointer after Run unless FreeOnTerminate is off.
void TZCLAnimation::Run() {
  if (CanAnimate()) {
    Initialize();
    AnimationManager()->Add(this);
  } else {
    Terminate();
  }
}

void TZCLAnimation::RunImmediate() {
  if (CanAnimate()) {
    Initialize();
    // The thread is busy for the whole duration; a manual clock stands for time passing.
    auto* manual = GetClock().IsManual() ? dynamic_cast<TManualClock*>(&GetClock()) : nullptr;
    while (!FFinished) {
      Update();
      // A manual clock stands still by itself, so without this step the loop would not end.
      if (manual && !FFinished) manual->Advance(1);
    }
  }
  Terminate();
}

// The flag is set before the last repaint, so a nested call from the owner's Animate returns at
// once. The deletion comes last because no member may be touched after it.
void TZCLAnimation::Terminate() {
  if (FTerminated) return;
  FTerminated = true;
  SetFinished(true);
  if (FFreeOnTerminate) delete this;
}

void TZCLAnimation::SetFinished(bool Value) {
  // An animation that ended through Update is already finished here, so Terminate does not repaint
  // it a second time.
  if (FFinished == Value) return;
  FCurrentTime = FFinishTime;
  FFinished = Value;
  if (!Value) {
    // A current time of 0 makes Initialize start from now instead of keeping the part already
    // played.
    FCurrentTime = 0;
    Initialize();
  }
  Update();
}

// Progress depends on the clock alone, not on the number of ticks, so late ticks skip ahead.
// Started at 1000 with a duration of 200, a tick at 1050 gives 0.25 before easing.
void TZCLAnimation::Update() {
  FCurrentTime = std::min(NowTicks(), FFinishTime);
  // Once set, the flag stays set, which lets SetFinished force the end early. With a duration of
  // 0, start and finish coincide, so the first update finishes here and the division below is not
  // reached.
  FFinished = FFinished || FCurrentTime >= FFinishTime;
  if (FFinished)
    FProgress = 1.0f;
  else
    FProgress = static_cast<Single>(AnimationEase(
        FTransition, static_cast<Double>(FCurrentTime - FStartTime) / static_cast<Double>(FFinishTime - FStartTime)));
  Animate();
}

void TZCLAnimation::Initialize() {
  const Int64 now = NowTicks();
  if (FCurrentTime != 0 && !FFinished) {
    // Restarted while running: keep the part already played.
    const Int64 elapsed = FCurrentTime - FStartTime;
    // Started at 1000, last updated at 1080 and restarted at 1500, the start moves to 1420: 80 ms
    // count as played, and the pause does not.
    FStartTime = now - elapsed;
    FCurrentTime = now;
  } else {
    FStartTime = now;
  }
  FFinishTime = FStartTime + static_cast<Int64>(FDuration);
  FTerminated = false;
  FFinished = false;
}

// Only the owner counts, not the data. Two animations without an owner compare as equal owners, so
// they replace each other too.
bool TZCLAnimation::IsCompatible(TZCLAnimation* Other) { return Other->FOwner != FOwner; }

void TZCLAnimation::Animate() {
  if (FOwner) FOwner->Animate();
}

void TZCLAnimation::Draw(TCanvas*, const TRect&) {}

// ---- frames animators -------------------------------------------------------------------------

void TZCLAnimatorCrossFade::Calculate(Single Progress, const TSize&, const TRect& Rect, TRect& Rect1, TRect& Rect2,
                                      Byte& Alpha1, Byte& Alpha2) {
  Rect1 = Rect;
  Rect2 = Rect;
  const Double p = Progress;
  // The new frame becomes opaque in the first half and the old one fades in the second, so one of
  // them is opaque at any moment. Progress 0.25 gives alphas 255 and 127, progress 0.75 gives 127
  // and 255.
  Alpha1 = TruncAlpha((1 - std::max(2 * p - 1, 0.0)) * 255);
  Alpha2 = TruncAlpha(std::min(2 * p, 1.0) * 255);
}

void TZCLAnimatorFadeIn::Calculate(Single Progress, const TSize&, const TRect& Rect, TRect& Rect1, TRect& Rect2,
                                   Byte& Alpha1, Byte& Alpha2) {
  Rect1 = Rect;
  Rect2 = Rect;
  // Frame 1 stays opaque beneath, so the background does not show through while frame 2 appears.
  Alpha1 = 255;
  Alpha2 = TruncAlpha(static_cast<Double>(Progress) * 255);
}

void TZCLAnimatorFadeOut::Calculate(Single Progress, const TSize&, const TRect& Rect, TRect& Rect1, TRect& Rect2,
                                    Byte& Alpha1, Byte& Alpha2) {
  Rect1 = Rect;
  Rect2 = Rect;
  // The frames are swapped for this animator: frame 1 is the end picture, and the start picture
  // fades away on top of it.
  Alpha1 = 255;
  Alpha2 = TruncAlpha((1 - static_cast<Double>(Progress)) * 255);
}

namespace {
void Slide(const TRect& Rect, Integer B, Integer Extent, bool Horizontal, bool OldFirst, TRect& Rect1, TRect& Rect2) {
  // OldFirst: frame 1 moves by B and frame 2 by B - Extent; else the other way round.
  const Integer d1 = OldFirst ? B : B - Extent;
  // The two offsets differ by Extent, which keeps the frames edge to edge. With B = 30, Extent =
  // 100 and OldFirst, frame 1 moves by 30 and frame 2 by -70.
  const Integer d2 = OldFirst ? B - Extent : B;
  Rect1 = Rect;
  Rect2 = Rect;
  if (Horizontal) {
    Rect1.Offset(d1, 0);
    Rect2.Offset(d2, 0);
  } else {
    Rect1.Offset(0, d1);
    Rect2.Offset(0, d2);
  }
}
}  // namespace

void TZCLAnimatorSlideLeftToRight::Calculate(Single Progress, const TSize& FrameSize, const TRect& Rect, TRect& Rect1,
                                             TRect& Rect2, Byte& Alpha1, Byte& Alpha2) {
  // The shift is scaled by the frame and the gap by the target rectangle, so frame 2 ends exactly
  // in place when both have the same width.
  Slide(Rect, RoundInt(Progress * FrameSize.cx), Rect.Width(), true, true, Rect1, Rect2);
  Alpha1 = Alpha2 = 255;
}

void TZCLAnimatorSlideRightToLeft::Calculate(Single Progress, const TSize& FrameSize, const TRect& Rect, TRect& Rect1,
                                             TRect& Rect2, Byte& Alpha1, Byte& Alpha2) {
  // B runs backwards from the full width to 0. At progress 0.25 and width 100 it is 75, putting
  // frame 1 at -25 and frame 2 at 75.
  Slide(Rect, RoundInt((1 - Progress) * FrameSize.cx), Rect.Width(), true, false, Rect1, Rect2);
  Alpha1 = Alpha2 = 255;
}

void TZCLAnimatorSlideTopToBottom::Calculate(Single Progress, const TSize& FrameSize, const TRect& Rect, TRect& Rect1,
                                             TRect& Rect2, Byte& Alpha1, Byte& Alpha2) {
  Slide(Rect, RoundInt(Progress * FrameSize.cy), Rect.Height(), false, true, Rect1, Rect2);
  Alpha1 = Alpha2 = 255;
}

void TZCLAnimatorSlideBottomToTop::Calculate(Single Progress, const TSize& FrameSize, const TRect& Rect, TRect& Rect1,
                                             TRect& Rect2, Byte& Alpha1, Byte& Alpha2) {
  Slide(Rect, RoundInt((1 - Progress) * FrameSize.cy), Rect.Height(), false, false, Rect1, Rect2);
  Alpha1 = Alpha2 = 255;
}

// An alpha within 1e-5 of 1 counts as fully opaque, and that frame is then drawn at 255
// throughout.
TZCLAnimatorPaperSlideTopToBottom::TZCLAnimatorPaperSlideTopToBottom(bool ABackward, Single AIncomingStartAlpha,
                                                                     Single AOutgoingEndAlpha, Single AOffset)
    : FOffset(AOffset),
      FIncomingStartAlpha(AIncomingStartAlpha),
      FIncomingAlphaAnimated(std::fabs(AIncomingStartAlpha - 1.0f) > 1e-5f),
      FBackward(ABackward),
      FOutgoingEndAlpha(AOutgoingEndAlpha),
      FOutgoingAlphaAnimated(std::fabs(AOutgoingEndAlpha - 1.0f) > 1e-5f) {}

void TZCLAnimatorPaperSlideTopToBottom::AfterConstruction() {
  inherited::AfterConstruction();
  FDirection = GetDirection();  // virtual: the descendant's direction is known only now
}

void TZCLAnimatorPaperSlideTopToBottom::Calculate(Single Progress, const TSize& FrameSize, const TRect& Rect,
                                                  TRect& Rect1, TRect& Rect2, Byte& Alpha1, Byte& Alpha2) {
  // A zero direction means it has not been fetched yet.
  if (FDirection == TPoint(0, 0)) FDirection = GetDirection();
  // Backward plays the same path from its far end, with a falling from 1 to 0.
  const Double a = FBackward ? 1 - static_cast<Double>(Progress) : static_cast<Double>(Progress);
  // The alpha is interpolated from the start value to 1: a start of 0.5 at a = 0.5 gives 0.75,
  // which is 191.
  Alpha1 = FIncomingAlphaAnimated ? RoundAlpha((a + FIncomingStartAlpha * (1 - a)) * 255) : 255;
  Alpha2 = FOutgoingAlphaAnimated ? RoundAlpha(((1 - a) + FOutgoingEndAlpha * a) * 255) : 255;
  // Frame 1 covers only the distance FOffset while frame 2 travels a whole frame. With FOffset
  // 0.5, height 100 and a = 0.5 going down, frame 1 sits at 25 and frame 2 at 50.
  const Single k = static_cast<Single>(FOffset * (1 - a));
  Rect1 = Rect;
  Rect1.Offset(FDirection.X * RoundInt(k * FrameSize.cx), FDirection.Y * RoundInt(k * FrameSize.cy));
  Rect2 = Rect;
  Rect2.Offset(FDirection.X * RoundInt(a * FrameSize.cx), FDirection.Y * RoundInt(a * FrameSize.cy));
}

// ---- frame-based and bitmap animations --------------------------------------------------------

TZCLFrameBasedAnimation::TZCLFrameBasedAnimation(IZCLAnimateControl* AOwner, Cardinal ADuration,
                                                 TZCLFramesAnimator* AAnimator, TZCLAnimationTransitionMode Mode)
    : TZCLAnimation(AOwner, ADuration, Mode), FAnimator(AAnimator) {}

// The animator is deleted here, so one instance must not be given to two animations.
TZCLFrameBasedAnimation::~TZCLFrameBasedAnimation() { Free(FAnimator); }

// The sign is tested before the cast to Cardinal, which would turn -1 into an enormous duration.
TZCLBitmapAnimation::TZCLBitmapAnimation(IZCLAnimateControl* AOwner, const TRect& Rect, TZCLFramesAnimator* AAnimator,
                                         Integer ADuration, TZCLAnimationTransitionMode Mode)
    : TZCLFrameBasedAnimation(AOwner, static_cast<Cardinal>(ADuration < 0 ? ZCLDefaultAnimationDuration : ADuration),
                              AAnimator, Mode),
      FFrame1(TZCLDib::CreateFromRect(Rect)),
      FFrame2(TZCLDib::CreateFromRect(Rect)) {}

TZCLBitmapAnimation::~TZCLBitmapAnimation() {
  Free(FFrame1);
  Free(FFrame2);
}

TZCLDib* TZCLBitmapAnimation::StartFrame() {
  FFrame1->Reset();
  return FFrame1;
}

TZCLDib* TZCLBitmapAnimation::EndFrame() {
  FFrame2->Reset();
  return FFrame2;
}

namespace {
void PaintFrame(TZCLDib* Frame, const TZCLBitmapAnimation::TPainter& Painter) {
  // An empty frame has nothing to paint on. Without a painter the frame is still cleared and stays
  // transparent.
  if (!Frame || Frame->Empty()) return;
  Frame->Reset();
  if (Painter) Painter(Frame->GetCanvas(), Frame->ClientRect());
}
}  // namespace

void TZCLBitmapAnimation::DrawStartFrame(const TPainter& Painter) { PaintFrame(FFrame1, Painter); }
void TZCLBitmapAnimation::DrawEndFrame(const TPainter& Painter) { PaintFrame(FFrame2, Painter); }

void TZCLBitmapAnimation::Initialize() {
  // Both pictures must be painted before Run, since after the swap StartFrame and DrawStartFrame
  // reach the other picture.
  if (GetAnimator()->NeedSwapFrames()) std::swap(FFrame1, FFrame2);
  inherited::Initialize();
}

// For an empty rectangle Run goes straight to Terminate, so the owner gets a single repaint in its
// final state.
bool TZCLBitmapAnimation::CanAnimate() { return !FFrame1->Empty() && !FFrame2->Empty(); }

void TZCLBitmapAnimation::Draw(TCanvas* Canvas, const TRect& Rect) {
  HRGN saved = nullptr;
  // Sliding frames reach beyond Rect, so drawing is clipped to it. If the clip cannot be set,
  // nothing is drawn.
  if (!ClipRegionPush(Canvas->GetHandle(), Rect, saved)) return;
  TRect rect1, rect2;
  Byte alpha1 = 0, alpha2 = 0;
  GetAnimator()->Calculate(GetProgress(), FFrame1->Size(), Rect, rect1, rect2, alpha1, alpha2);
  // Frame 1 goes first, so that frame 2 covers it; the fades and paper slides rely on this order.
  FFrame1->DrawBlend(Canvas, rect1, alpha1, false);
  FFrame2->DrawBlend(Canvas, rect2, alpha2, false);
  ClipRegionPop(Canvas->GetHandle(), saved);
}

// ---- manager ----------------------------------------------------------------------------------

TZCLAnimationManager::TZCLAnimationManager() { SetInterval(1); }

void TZCLAnimationManager::DoAdding(TZCLAnimation* const& Item) {
  // The owner's running animation gives way to the new one.
  for (Integer i = GetCount() - 1; i >= 0; --i) {
    // Terminate below calls the owner, whose code may remove further animations, so the index is
    // checked against the current count.
    if (i >= GetCount()) continue;
    TZCLAnimation* animation = GetItem(i);
    if (animation->IsCompatible(Item)) continue;
    Remove(animation);
    animation->Terminate();
  }
}

void TZCLAnimationManager::DoTimerItem(TZCLAnimation* const& Item) {
  // Item is a reference that removal from the list may disturb, so the pointer is copied first.
  TZCLAnimation* animation = Item;
  animation->Update();
  if (animation->GetFinished()) {
    // Removal comes before Terminate because that call may delete the animation.
    Remove(animation);
    animation->Terminate();
  }
}

bool TZCLAnimationManager::Find(IZCLAnimateControl* Owner, TZCLAnimation*& Animation, void* Data) {
  // Searching from the end finds the newest match first.
  for (Integer i = GetCount() - 1; i >= 0; --i) {
    TZCLAnimation* animation = GetItem(i);
    if (animation->GetOwner() == Owner && animation->GetData() == Data) {
      Animation = animation;
      return true;
    }
  }
  Animation = nullptr;
  return false;
}

bool TZCLAnimationManager::Draw(IZCLAnimateControl* Owner, TCanvas* Canvas, const TRect& Rect, void* Data) {
  TZCLAnimation* animation = nullptr;
  if (!Owner || !Find(Owner, animation, Data)) return false;
  // This paints the progress of the last update; painting does not advance the animation.
  animation->Draw(Canvas, Rect);
  return true;
}

void TZCLAnimationManager::RemoveOwner(TObject* Object) {
  IPtr<IZCLAnimateControl> owner;
  // Objects that are not animation owners are ignored, so this may be called for any object.
  if (!Object || !Supports(ZCLInterfaceOf(Object), owner)) return;
  TZCLAnimation* animation = nullptr;
  while (Find(owner.get(), animation, nullptr)) {
    // Taken out first, so that an animation that does not free itself is not found again.
    Remove(animation);
    animation->Terminate();
  }
}

void TZCLAnimationManager::Finalize() {
  TZCLAnimationManager* manager = GManager;
  if (!manager) return;
  // Cleared first, so the destructors below do not remove themselves from the list being walked.
  // The animations are deleted without Terminate, which would call their owners.
  GManager = nullptr;
  // Animations still running belong to nobody any more; their owners are gone.
  for (Integer i = manager->GetCount() - 1; i >= 0; --i) {
    TZCLAnimation* animation = manager->GetItem(i);
    if (animation->GetFreeOnTerminate()) delete animation;
  }
  Free(manager);
}

TZCLAnimationManager* AnimationManager() {
  if (!GManager) GManager = new TZCLAnimationManager();
  return GManager;
}

void RemoveAnimations(TObject* Object) {
  if (GManager) GManager->RemoveOwner(Object);
}

// Run does not consult this switch; code that honours it must test it before starting an
// animation.
bool UIAnimationsEnabled = true;
