#pragma once
// The cover-art display: the image of the image service bound to "DisplayValue", blurred on
// request, with an animated transition from the old image to the new one.

#include "zse/controls/ZSE.Controls.Displays.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"

enum TZSECoverArtDisplayAnimation : Byte {
  cdaNone,
  cdaFade,
  cdaPaperSlide,
  cdaSlideLeftToRight,
  cdaSlideRightToLeft,
  cdaSlideTopToBottom,
  cdaSlideBottomToTop
};
ZCL_ENUM(TZSECoverArtDisplayAnimation, cdaNone, cdaFade, cdaPaperSlide, cdaSlideLeftToRight, cdaSlideRightToLeft,
         cdaSlideTopToBottom, cdaSlideBottomToTop);

// Holds the display's image service while the links are in place: dropped before they are
// refreshed, taken from pin "DisplayValue" after.
class TZSECoverArtDisplayBindings : public TZSECustomDisplayBindings {
  ZCL_CLASS(TZSECoverArtDisplayBindings, TZSECustomDisplayBindings)
 public:
  using TZSECustomDisplayBindings::TZSECustomDisplayBindings;

 protected:
  void BeforeRefresh() override;
  void AfterRefresh() override;
};

class TZSECoverArtDisplay : public TZSECustomDisplay,
                            public IZSEBindingClientDisplay,
                            public IZSEBindingClientImage,
                            public IZCLAnimateControl {
  ZCL_CLASS(TZSECoverArtDisplay, TZSECustomDisplay)
  RTL_INTERFACES(TZSECustomDisplay, IZSEBindingClientDisplay, IZSEBindingClientImage, IZCLAnimateControl)
 public:
  explicit TZSECoverArtDisplay(TComponent* AOwner);
  ~TZSECoverArtDisplay() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZSECoverArtDisplay>& D);

  TZSECoverArtDisplayAnimation GetAnimation() const { return FAnimation; }
  void SetAnimation(TZSECoverArtDisplayAnimation Value);
  Integer GetAnimationTime() const { return FAnimationTime; }
  // Clamped to 0..5000 ms.
  void SetAnimationTime(Integer Value);
  TZCLAnimationTransitionMode GetAnimationTransitionMode() const { return FAnimationTransitionMode; }
  void SetAnimationTransitionMode(TZCLAnimationTransitionMode Value) { FAnimationTransitionMode = Value; }
  TZSEPaperSlideAnimationOptions* GetAnimationOptionsPaperSlide() const { return FPaperSlide; }
  void SetAnimationOptionsPaperSlide(TZSEPaperSlideAnimationOptions* Value) { FPaperSlide->Assign(Value); }
  bool GetAutoAdjustContentBounds() const { return FAutoAdjustContentBounds; }
  void SetAutoAdjustContentBounds(bool Value);
  Integer GetBlurLevel() const { return FBlurLevel; }
  // Clamped to 0..100; 0 frees the blur buffer.
  void SetBlurLevel(Integer Value);

  // The image service reached through "DisplayValue" that has an image, else null.
  IPtr<IZSEBindingServiceImage> AvailableImage();
  // The image service of "DisplayValue" while linked, with or without an image.
  IZSEBindingServiceImage* GetImageService() const { return FImageService.get(); }
  // The content area: the local rectangle less the texture's content offsets.
  TRect GetImageRect();
  bool HasPreparedTransition() const { return FPrepared != nullptr; }
  TZCLDib* GetBlurBuffer() const;

  // IZSEBindingClientDisplay
  TSize GetDisplaySize() override { return GetImageRect().Size(); }
  // IZSEBindingClientImage: the image is about to change.
  void ImageChanged() override;
  // IZCLAnimateControl
  void Animate() override { Invalidate(); }

  // The image rectangle widened by the texture's content margins.
  TRect GetContentRect() override;
  void BoundsChanged() override;
  void DisplayValueChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  void DrawContent(TZSERenderBuffer* Target) override;
  void DrawCover(TZSERenderBuffer* Target) override;
  TCursor GetCursorAt(const TPoint&) override { return GetBindings()->HasAction() ? -21 : 0; }

 protected:
  TZSECustomBindings* CreateBindings() override;

 private:
  friend class TZSECoverArtDisplayBindings;
  TZCLFramesAnimator* CreateAnimator();
  void DrawImage(TZSERenderBuffer* Target, const TRect& R);
  void PaintImageInto(TZSERenderBuffer* Buffer);
  void DropPrepared();

  TZSECoverArtDisplayAnimation FAnimation = cdaNone;
  Integer FAnimationTime = 1000;
  TZCLAnimationTransitionMode FAnimationTransitionMode = ateLinear;
  TZSEPaperSlideAnimationOptions* FPaperSlide;  // owned
  bool FAutoAdjustContentBounds = false;
  Integer FBlurLevel = 0;
  TZSEAnimation* FPrepared = nullptr;       // owned until it starts
  TZSERenderBuffer* FBlurBuffer = nullptr;  // owned; only while blurred
  bool FBlurDirty = true;
  TZCLBlurFilter* FBlurFilter = nullptr;  // owned; only while blurred
  IPtr<IZSEBindingServiceImage> FImageService;
};

void ControlsCoverArtInitialization();
void ControlsCoverArtFinalization();
