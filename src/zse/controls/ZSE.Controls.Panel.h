#pragma once
// Controls that hold or animate pictures: the panel (a control container of its own, "IsActive"
// while the pointer is over it), the animator (cycles its texture's frames on a timer) and the
// gauge (a bar or frame sequence whose shown value follows its target at limited speed).

#include <vector>

#include "zse/controls/ZSE.Controls.h"
#include "zcl/base/ZCL.Timers.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"

class TZSEPanel : public TZSEControl,
                  public TZSEBindingProviderDelegate,
                  public IZSEControlContainer,
                  public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZSEPanel, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEBindingProvider, IZSEControlContainer, IZSEBindingServiceDataBoolean)
 public:
  explicit TZSEPanel(TComponent* AOwner);
  ~TZSEPanel() override;
  static void DeclareProperties(TClassDeclaration<TZSEPanel>& D);

  bool GetHitTestByChildren() const { return FHitTestByChildren; }
  void SetHitTestByChildren(bool Value) { FHitTestByChildren = Value; }
  bool GetIsActive() const { return FIsActive; }

  // IZSEControlContainer (children are placed in the panel's rectangle, in its parent's coordinates)
  void AddControl(TZSECustomVisualItem* Control) override;
  void RemoveControl(TZSECustomVisualItem* Control) override;
  void ControlPlacementChanged(TZSECustomVisualItem*) override {}
  const std::vector<TZSECustomVisualItem*>& GetControls() const override { return FControls; }
  bool MoveControl(TZSECustomVisualItem* Control, Integer Index) override;
  TRect GetControlsArea() override { return GetBounds(); }
  // IZSEBindingServiceDataBoolean ("IsActive")
  bool GetBooleanValue() override { return FIsActive; }

  bool HasChild(TZSECustomVisualItem* Item, bool Recursive) const override;
  void BoundsChanged() override;
  void DpiChanged() override;
  void ApplyColorSchema(const TZCLColorSchema& Schema) override;
  void LocalizationChanged() override;
  void SkinLoaded() override;
  void DrawContent(TZSERenderBuffer* Target) override;
  Integer GetBackdropMargin() override;
  bool HitTestControl(const TPoint& P, Byte Flags) override;
  // The child under P (or that child's own child), which the hit lands on.
  TZSECustomVisualItem* HitTestChild(const TPoint& P, Byte Flags) override;
  // The child hit at a point of the panel's parent, else null.
  TZSECustomVisualItem* ChildAt(const TPoint& P, Byte Flags);
  void MouseEnter(const TPoint& P) override;
  void MouseLeave(const TPoint& P) override;
  void Load(TZCLXMLNode* Node, TZSESchema* Schema) override;
  void Save(TZCLXMLNode* Node, TZSESchema* Schema) override;

 protected:
  void RegisterPins() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetActive(bool Value);
  bool FHitTestByChildren = false;
  bool FIsActive = false;
  TZSEControls FControls{this};
};

class TZSEAnimator : public TZSEControl, public TZSEBindingProviderDelegate, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEAnimator, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEBindingProvider, IZSEBindingServiceDataInteger)
 public:
  explicit TZSEAnimator(TComponent* AOwner);
  ~TZSEAnimator() override;
  static void DeclareProperties(TClassDeclaration<TZSEAnimator>& D);

  Integer GetAnimationInterval() const { return FTimer ? static_cast<Integer>(FTimer->GetInterval()) : 0; }
  // Below 1 stops the animation; below 250 ms the timer is high-resolution.
  void SetAnimationInterval(Integer Value);
  bool GetAnimationReversed() const { return FAnimationReversed; }
  void SetAnimationReversed(bool Value) { FAnimationReversed = Value; }
  Integer GetFrameIndex() const { return FFrameIndex; }
  // Kept within the frames; -1 without frames.
  void SetFrameIndex(Integer Value);
  Integer GetFrames() const;
  TZCLTimer* GetTimer() const { return FTimer; }
  // One tick: the next frame (the previous one when reversed).
  void Step(TObject* = nullptr);

  void DrawBackground(TZSERenderBuffer* Target) override;
  void TextureChanged() override;
  // Only the buttons it has a use for, so that a decorative animation leaves presses to what
  // lies under it: both with mouse handlers; else left for a menu or an action, right for a menu.
  Byte GetHandledMouseButtons() override;
  // IZSEBindingServiceDataInteger ("AnimationFrameIndex")
  Integer GetIntegerValue() override { return FFrameIndex; }

 protected:
  void DoChanged(Byte Flags) override;
  void RegisterPins() override;

 private:
  void UpdateTimer();
  bool FAnimationReversed = false;
  Integer FFrameIndex = 0;
  TZCLTimer* FTimer = nullptr;  // owned; only while an interval is set
};

enum TZSEGaugeKind : Byte { gkHorizontal, gkHorizontalI, gkVertical, gkSequence };
ZCL_ENUM(TZSEGaugeKind, gkHorizontal, gkHorizontalI, gkVertical, gkSequence);

class TZSEGauge : public TZSEControl {
  ZCL_CLASS(TZSEGauge, TZSEControl)
 public:
  explicit TZSEGauge(TComponent* AOwner);
  ~TZSEGauge() override;
  static void DeclareProperties(TClassDeclaration<TZSEGauge>& D);

  TAlphaColor GetColorProgress() const { return FColorProgress->GetValue(); }
  void SetColorProgress(TAlphaColor Value);
  TZCLResourceColor* GetColorProgressResource() const { return FColorProgress; }
  void SetColorProgressResource(TZCLResourceColor* Value);
  TZSEGaugeKind GetKind() const { return FKind; }
  void SetKind(TZSEGaugeKind Value);
  // The target, 0..100; the shown value moves toward it.
  Double GetPosition() const { return FTarget; }
  void SetPosition(Double Value);
  Double GetShownPosition() const { return FShown; }
  Double GetReactionSpeedLevelDown() const { return FSpeedDown; }
  void SetReactionSpeedLevelDown(Double Value);
  Double GetReactionSpeedLevelUp() const { return FSpeedUp; }
  void SetReactionSpeedLevelUp(Double Value);
  bool IsMoving() const { return FTimer->GetEnabled(); }
  // One 30 ms tick.
  void Step(TObject* = nullptr);
  // The part the progress covers at the shown value.
  TRect ProgressRect();

  void DrawBackground(TZSERenderBuffer* Target) override;

 protected:
  void RegisterPins() override;

 private:
  Double NextValue() const;
  TZCLResourceColor* FColorProgress;  // owned
  TZSEGaugeKind FKind = gkHorizontal;
  Double FShown = 0;
  Double FSpeedDown = 100;
  Double FSpeedUp = 100;
  Double FTarget = 0;
  TZCLTimer* FTimer;  // owned
};

void ControlsPanelInitialization();
void ControlsPanelFinalization();
