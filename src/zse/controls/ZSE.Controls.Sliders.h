#pragma once
// Sliders: controls that show and set the percentage of the slider service bound to their pin
// "Action" (a scroll service is presented as a slider) by dragging, clicking, the wheel and a
// right click that restores the default.

#include "zse/controls/ZSE.Controls.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Slider.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

// The value at P along a track L long with a thumb S long: 0..100, 0 when the thumb fills it.
Single ZSESliderMap(Integer P, Integer L, Integer S);
// Progress rounded down to a multiple of Segmentation pixels (none for 0 or less).
Integer ZSESliderSegmented(Integer Length, Integer Segmentation);

// A scroll service as a slider: the position runs over the scrollable part of the range.
class TZSEBindingActionScrollToSliderAdapter : public TInterfacedObject, public IZSEBindingServiceActionSlider {
  ZCL_CLASS(TZSEBindingActionScrollToSliderAdapter, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEBindingServiceActionSlider)
 public:
  explicit TZSEBindingActionScrollToSliderAdapter(IPtr<IZSEBindingServiceActionScroll> AScroll)
      : FScroll(std::move(AScroll)) {}
  String GetValueText(Single) override { return String(); }
  bool GetImmediateChanging() override { return true; }
  Single GetPosition() override;
  bool GetDefaultPosition(Single&) override { return false; }
  Single GetStep() override;
  void SetPosition(Single Value) override;

 private:
  IPtr<IZSEBindingServiceActionScroll> FScroll;
};

class TZSECustomSlider : public TZSEControl, public IZSEHandlerMouseWheel, public IZSEHandlerSpecialActionOnRMC {
  ZCL_CLASS(TZSECustomSlider, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEHandlerMouseWheel, IZSEHandlerSpecialActionOnRMC)
 public:
  explicit TZSECustomSlider(TComponent* AOwner);
  ~TZSECustomSlider() override;
  static void DeclareProperties(TClassDeclaration<TZSECustomSlider>& D);

  // The service's position, 0 without one; writing clamps to 0..100 (NaN reads 0).
  Single GetPosition();
  void SetPosition(Single Value);
  const IPtr<IZSEBindingServiceActionSlider>& GetService() const { return FService; }
  // Takes the slider (else scroll) service of pin "Action"; Take false drops it.
  void ReadService(bool Take);
  bool GetTracking() const { return (FState & StateTracking) != 0; }
  Single GetTrackedPosition() const { return FTrackedPosition; }
  // The value drawn: the tracked one while dragging a service that applies on release.
  Single GetDrawnPosition();

  virtual bool PositionFromPoint(Integer X, Integer Y, Single& Value) = 0;
  // Near the service's default (5 or less away) a value becomes the default.
  virtual void SnapValue(Single& Value);
  virtual String ValueText(Single Value);
  // Where the position hint stands (screen): the top centre.
  virtual TPoint HintAnchor(const TPoint& P);
  // The value under P when the base has no hint; the default's text as the context hint.
  using TZSEControl::GetHint;
  void GetHint(const TPoint& P, TZSEHintData& Data) override;
  // The hint of the value at P (control pixels), shown above the anchor.
  void ShowPositionHint(const TPoint& P);
  void HidePositionHint();
  bool IsPositionHintShown() const;
  // The wheel shows the position hint for 500 ms after the last notch.
  bool IsWheelHintVisible() const { return FWheelHintVisible; }

  void Click() override;
  Integer GetDragMode(const TPoint&) override { return 1; }
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseWheel(TShiftState Shift, bool Up) override;
  void TextureChanged() override;
  void Dispatch(TMessage& Message) override;

 protected:
  static constexpr Byte StateTracking = 1;
  static constexpr Byte StateSelf = 2;
  static constexpr Byte StateWheel = 4;
  static constexpr Byte StatePassing = 8;
  TZSECustomBindings* CreateBindings() override;
  void RegisterPins() override;
  void DoChanged(Byte Flags) override;
  void SetPositionFromMouse(Single Value);
  void StopTracking();
  TPoint FThumbOffset;

 private:
  void HideWheelHint();
  void WheelHintTick(TObject*);
  bool FWheelHintVisible = false;
  Integer FWheelHintCountdown = 0;
  TZCLTimer* FWheelHintTimer = nullptr;  // owned while the wheel hint shows
  TZSEHintWindow* FHintWindow = nullptr;  // owned; created on first use
  Single FTrackedPosition = 0;
  Byte FState = 0;
  IPtr<IZSEBindingServiceActionSlider> FService;
};

class TZSECustomTrackingSlider : public TZSECustomSlider, public IZCLAnimateControl {
  ZCL_CLASS(TZSECustomTrackingSlider, TZSECustomSlider)
  RTL_INTERFACES(TZSECustomSlider, IZCLAnimateControl)
 public:
  explicit TZSECustomTrackingSlider(TComponent* AOwner);
  ~TZSECustomTrackingSlider() override;
  void BeforeDestruction() override;
  // IZCLAnimateControl: the thumb's fade.
  void Animate() override { Invalidate(); }
  // Horizontally the hint follows the pointer along the top edge.
  TPoint HintAnchor(const TPoint& P) override;
  // The thumb may stand out of the control; it hits where its texture does.
  bool HitTestControl(const TPoint& P, Byte Flags) override;
  static void DeclareProperties(TClassDeclaration<TZSECustomTrackingSlider>& D);

  TAlphaColor GetColorProgress() const { return FColorProgress->GetValue(); }
  void SetColorProgress(TAlphaColor Value);
  TZCLResourceColor* GetColorProgressResource() const { return FColorProgress; }
  void SetColorProgressResource(TZCLResourceColor* Value);
  TZCLOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TZCLOrientation Value);
  TZSESkinFillMode GetProgressFillingMode() const { return FProgressFillingMode; }
  void SetProgressFillingMode(TZSESkinFillMode Value);
  Integer GetSegmentation() const { return FSegmentation; }
  void SetSegmentation(Integer Value) { FSegmentation = std::max(Value, 0); }
  TZSETexture* GetSkinThumb() const { return FSkinThumb; }
  Integer GetSkinThumbCenterOffset() const { return FSkinThumbCenterOffset; }
  void SetSkinThumbCenterOffset(Integer Value);

  // The thumb's centre along the axis for a value.
  virtual Integer CenterFromValue(Single Value);
  virtual TRect ThumbRect(Integer Center);
  // Whether a frame of the look changes with the hover state (the skin's frames 2 and 3).
  virtual bool HasHotFrames();
  // The progress part and the rest at a value (control coordinates).
  void SplitAt(Single Value, TRect& Progress, TRect& Rest);
  bool PositionFromPoint(Integer X, Integer Y, Single& Value) override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  void DrawContent(TZSERenderBuffer* Target) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseLeave(const TPoint& P) override;
  void DpiChanged() override;

 protected:
  void RecalculateThumbOffset();
  Integer ThumbFrame();
  // Content offsets of the track scaled, and the thumb's content length along the axis.
  TRect TrackMargins();
  Integer ThumbLength();
  Byte FHover = 0;  // 1 over the control, 2 over the thumb
  void SetHover(Byte Value);

 private:
  void ThumbChanged(TObject*, TZSETexture*) { TextureChanged(); }
  TZCLResourceColor* FColorProgress;  // owned
  TZCLOrientation FOrientation = oHorizontal;
  TZSESkinFillMode FProgressFillingMode = pfmOverlay;
  Integer FSegmentation = 0;
  TZSETexture* FSkinThumb;  // owned
  Integer FSkinThumbCenterOffset = 0;
};

class TZSESlider : public TZSECustomTrackingSlider {
  ZCL_CLASS(TZSESlider, TZSECustomTrackingSlider)
 public:
  using TZSECustomTrackingSlider::TZSECustomTrackingSlider;
};

// A knob: one frame of Skin per value step, the value under the pointer read from the grey
// levels of the last frame, the mask.
class TZSESliderMasked : public TZSECustomSlider {
  ZCL_CLASS(TZSESliderMasked, TZSECustomSlider)
 public:
  explicit TZSESliderMasked(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZSESliderMasked>& D);
  Integer GetAnimationFrameCount() const;
  Integer GetMaskFrameIndex() const { return GetAnimationFrameCount(); }
  // The frame of value V.
  Integer FrameFromValue(Single V) const;
  TZSESizeLimits GetSizeLimits() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  bool PositionFromPoint(Integer X, Integer Y, Single& Value) override;
};

void ControlsSlidersInitialization();
void ControlsSlidersFinalization();
