/*
 * Draws the bound image within the skin's content offsets, optionally blurred, and animates the
 * change from one image to the next. The bindings empty FImageService before a refresh and fetch
 * it again afterwards, and drawing goes through AvailableImage, so a missing or inaccessible
 * service simply shows no image. An animated change takes two calls in order: ImageChanged
 * captures the current picture as frame 1 of FPrepared, then DisplayValueChanged paints the new
 * one as frame 2 and runs the animation. Between the two, DrawContent shows the captured picture.
 * Blurred pixels are cached in FBlurBuffer and rebuilt when FBlurDirty is set or the size differs.
 */
#include "zse/controls/ZSE.Controls.CoverArt.h"

#include <algorithm>
#include <utility>

#include "rtl/RTL.Exceptions.h"
#include "zcl/graphics/ZCL.Graphics.Blend.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"

namespace {
const String PinDisplayValue = u"DisplayValue";
}

void TZSECoverArtDisplayBindings::BeforeRefresh() {
  if (OwnerDestroying()) return;
  // The cast holds because CreateBindings makes these bindings for a TZSECoverArtDisplay owner.
  // Letting go of the service here keeps a repaint during the refresh from drawing through the old
  // binding.
  static_cast<TZSECoverArtDisplay*>(GetOwnerComponent())->FImageService = nullptr;
}

void TZSECoverArtDisplayBindings::AfterRefresh() {
  if (OwnerDestroying()) return;
  GetService(PinDisplayValue, static_cast<TZSECoverArtDisplay*>(GetOwnerComponent())->FImageService);
}

TZSECoverArtDisplay::TZSECoverArtDisplay(TComponent* AOwner)
    : TZSECustomDisplay(AOwner), FPaperSlide(Create<TZSEPaperSlideAnimationOptions>()) {
  TZSETextureAssignedValues values = GetSkin()->GetSupportedValues();
  values.Include(atavColor);
  GetSkin()->SetSupportedValues(values);
}

TZSECoverArtDisplay::~TZSECoverArtDisplay() {
  DropPrepared();
  Free(FBlurFilter);
  Free(FBlurBuffer);
  Free(FPaperSlide);
}

void TZSECoverArtDisplay::BeforeDestruction() {
  // The animation, the prepared frames and the service are let go while the display is still
  // whole, before the inherited teardown starts.
  TZSEAnimations::Stop(this);
  DropPrepared();
  FImageService = nullptr;
  TZSECustomDisplay::BeforeDestruction();
}

void TZSECoverArtDisplay::DeclareProperties(TClassDeclaration<TZSECoverArtDisplay>& D) {
  using T = TZSECoverArtDisplay;
  D.Property(u"Animation", &T::GetAnimation, &T::SetAnimation).Default(cdaNone);
  D.Property(u"AnimationTime", &T::GetAnimationTime, &T::SetAnimationTime).Default(1000);
  D.Property(u"AnimationTransitionMode", &T::GetAnimationTransitionMode, &T::SetAnimationTransitionMode)
      .Default(ateLinear);
  D.Property(u"AnimationOptionsPaperSlide", &T::GetAnimationOptionsPaperSlide, &T::SetAnimationOptionsPaperSlide);
  D.Property(u"AutoAdjustContentBounds", &T::GetAutoAdjustContentBounds, &T::SetAutoAdjustContentBounds).Default(false);
  D.Property(u"BlurLevel", &T::GetBlurLevel, &T::SetBlurLevel).Default(0);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
}

void TZSECoverArtDisplay::SetAnimation(TZSECoverArtDisplayAnimation Value) {
  FAnimation = Value;
  // A leftover FPrepared would keep DrawContent on the captured old picture. Switching between two
  // other modes keeps it, so the new mode applies from the next ImageChanged.
  if (Value == cdaNone) DropPrepared();
}

// Milliseconds, from none to five seconds; an animation already prepared keeps the time it was
// created with.
void TZSECoverArtDisplay::SetAnimationTime(Integer Value) { FAnimationTime = std::clamp(Value, 0, 5000); }

void TZSECoverArtDisplay::SetAutoAdjustContentBounds(bool Value) {
  if (Value == FAutoAdjustContentBounds) return;
  FAutoAdjustContentBounds = Value;
  Invalidate();
}

void TZSECoverArtDisplay::SetBlurLevel(Integer Value) {
  Value = std::clamp(Value, 0, 100);
  if (Value == FBlurLevel) return;
  FBlurLevel = Value;
  // At level 0 DrawImage paints straight from the service, so neither the filter nor the buffer is
  // kept.
  if (Value == 0) {
    FreeAndNil(FBlurBuffer);
    FreeAndNil(FBlurFilter);
  } else {
    if (!FBlurFilter) FBlurFilter = Create<TZCLBlurFilter>();
    // A 0 by 0 buffer matches no drawable rectangle, so the first DrawImage replaces it with one
    // of the right size.
    if (!FBlurBuffer) FBlurBuffer = TZSERenderBuffer::New(0, 0);
    FBlurFilter->SetRadius(ZSEBlurRadius(Value));
    // The buffer holds pixels blurred with the previous radius, so it must be filled again from
    // the source image.
    FBlurDirty = true;
  }
  Invalidate();
}

TZCLDib* TZSECoverArtDisplay::GetBlurBuffer() const { return FBlurBuffer; }

TZSECustomBindings* TZSECoverArtDisplay::CreateBindings() { return Create<TZSECoverArtDisplayBindings>(this); }

IPtr<IZSEBindingServiceImage> TZSECoverArtDisplay::AvailableImage() {
  if (!FImageService || !FImageService->GetAccessible()) return nullptr;
  return FImageService;
}

TRect TZSECoverArtDisplay::GetImageRect() {
  const TRect m = GetSkin()->IsEmpty() ? TRect() : GetSkin()->GetContentOffsets();
  // The max calls keep the rectangle from inverting: with offsets of 10 on both sides, a width of
  // 100 gives 10 to 90, while a width of 15 gives 10 to 10, which is empty.
  const TRect area(m.Left, m.Top, std::max(m.Left, GetWidth() - m.Right), std::max(m.Top, GetHeight() - m.Bottom));
  if (!FAutoAdjustContentBounds) return area;
  const IPtr<IZSEBindingServiceImage> service = AvailableImage();
  if (!service) return area;
  const TSize size = service->GetImageSize();
  // An image of unknown size fills the area.
  if (size.cx <= 0 || size.cy <= 0) return area;
  return FitRect(area, size, afmProportionalStretch, true);
}

// Adds the skin's offsets back around the image, so the skin hugs an adjusted image: an image
// rectangle of 10, 60, 190, 140 with offsets of 10 gives 0, 50, 200, 150.
TRect TZSECoverArtDisplay::GetContentRect() {
  const TRect m = GetSkin()->IsEmpty() ? TRect() : GetSkin()->GetContentOffsets();
  const TRect r = GetImageRect();
  return TRect(r.Left - m.Left, r.Top - m.Top, r.Right + m.Right, r.Bottom + m.Bottom);
}

void TZSECoverArtDisplay::BoundsChanged() {
  TZSECustomDisplay::BoundsChanged();
  // Uses the service directly rather than AvailableImage, so an image that is not accessible yet
  // also learns of the size change.
  if (FImageService) FImageService->Prepare();
}

void TZSECoverArtDisplay::DropPrepared() {
  delete FPrepared;
  FPrepared = nullptr;
}

TZCLFramesAnimator* TZSECoverArtDisplay::CreateAnimator() {
  switch (FAnimation) {
    case cdaFade:
      return new TZCLAnimatorCrossFade();
    case cdaPaperSlide:
      return FPaperSlide->CreateAnimator(false);
    case cdaSlideLeftToRight:
      return new TZCLAnimatorSlideLeftToRight();
    case cdaSlideRightToLeft:
      return new TZCLAnimatorSlideRightToLeft();
    case cdaSlideTopToBottom:
      return new TZCLAnimatorSlideTopToBottom();
    case cdaSlideBottomToTop:
      return new TZCLAnimatorSlideBottomToTop();
    // cdaNone ends here as well, which is why ImageChanged rules it out before calling.
    default:
      throw EInvalidOperation(u"Atempt to create animator for unknown mode");
  }
}

void TZSECoverArtDisplay::PaintImageInto(TZSERenderBuffer* Buffer) {
  const TRect r = GetImageRect();
  // The frame starts at 0, 0 whatever the offsets are; DrawContent places it back at the image
  // rectangle.
  Buffer->PaintIntoBounds(TRect(0, 0, r.Width(), r.Height()),
                          [this](TZSERenderBuffer* B, const TRect& Bounds) { DrawImage(B, Bounds); });
}

void TZSECoverArtDisplay::ImageChanged() {
  // A second change before the new value arrives keeps the first capture, so the animation starts
  // from the picture still on screen.
  if (FPrepared || FAnimation == cdaNone || !UIAnimationsEnabled || GetImageRect().IsEmpty() || !IsActuallyVisible())
    return;
  FPrepared = new TZSEAnimation(this, CreateAnimator(), FAnimationTime, FAnimationTransitionMode);
  // FPrepared is already set here, so the capture has to go through DrawImage; DrawContent would
  // paint the unfinished frame itself.
  PaintImageInto(FPrepared->GetFrame1());
}

void TZSECoverArtDisplay::DisplayValueChanged() {
  TZSEAnimations::Stop(this);
  // Must precede painting frame 2, or DrawImage would reuse the blurred pixels of the previous
  // image.
  FBlurDirty = true;
  // The field is emptied before the animation runs, so DropPrepared can no longer delete it and
  // DrawContent moves on to the running animation.
  if (TZSEAnimation* animation = std::exchange(FPrepared, nullptr)) {
    PaintImageInto(animation->GetFrame2());
    animation->Run();
  }
  TZSECustomDisplay::DisplayValueChanged();
}

void TZSECoverArtDisplay::DrawBackground(TZSERenderBuffer* Target) {
  TZSETexture* skin = GetSkin();
  // The top byte is the alpha; a fully transparent colour is not painted.
  if (GetColor() >> 24) Target->FillRect(GetContentRect(), GetColor());
  if (skin->IsEmpty()) return;
  // Frame 1 is the look with an image and frame 0 the one without; a skin with a single frame uses
  // it for both.
  const Integer frame = AvailableImage() && skin->GetFrameCount() > 1 ? 1 : 0;
  Target->DrawTexture(GetContentRect(), skin, frame, 255);
}

void TZSECoverArtDisplay::DrawImage(TZSERenderBuffer* Target, const TRect& R) {
  // The local reference holds the service for the whole call, even if a refresh empties the member
  // meanwhile.
  IPtr<IZSEBindingServiceImage> service = AvailableImage();
  if (!service || R.IsEmpty()) return;
  if (FBlurLevel == 0 || !FBlurBuffer) {
    service->Draw(Target, R);
    return;
  }
  if (FBlurBuffer->GetWidth() != R.Width() || FBlurBuffer->GetHeight() != R.Height()) {
    Free(FBlurBuffer);
    FBlurBuffer = TZSERenderBuffer::New(R.Width(), R.Height());
    FBlurDirty = true;
  }
  // The filter runs once per image, size or level: the first draw at 100 by 100 fills and blurs
  // the buffer, and later draws at that size just copy it.
  if (FBlurDirty) {
    FBlurBuffer->Reset();
    service->Draw(FBlurBuffer, FBlurBuffer->ClientRect());
    FBlurFilter->Apply(FBlurBuffer);
    FBlurDirty = false;
  }
  Target->DrawDib(R, FBlurBuffer, 255, bmNormal);
}

void TZSECoverArtDisplay::DrawContent(TZSERenderBuffer* Target) {
  const TRect r = GetImageRect();
  // A prepared animation has one finished frame and is not running yet, so its capture is shown
  // before a running animation or the live image is considered.
  if (FPrepared) {
    Target->DrawDib(r, FPrepared->GetFrame1(), 255, bmNormal);
    return;
  }
  if (TZSEAnimations::Draw(this, Target, r)) return;
  DrawImage(Target, r);
}

void TZSECoverArtDisplay::DrawCover(TZSERenderBuffer* Target) {
  const Integer cover = GetSkin()->GetCoverFrameIndex();
  // An index outside the texture's frames, including a negative one, means no cover is drawn.
  if (cover >= 0 && cover < GetSkin()->GetFrameCount()) Target->DrawTexture(GetContentRect(), GetSkin(), cover, 255);
}

void ControlsCoverArtInitialization() {
  RegisterPropertiesLazily<TZSECoverArtDisplay>();
  RegisterClasses({TZSECoverArtDisplay::StaticClass()});
}

// Has to list the same classes as the initialization above.
void ControlsCoverArtFinalization() { UnRegisterClasses({TZSECoverArtDisplay::StaticClass()}); }
