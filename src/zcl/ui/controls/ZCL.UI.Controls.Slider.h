/*
 * Splits a track-bar control into settings, geometry and interaction. Three option objects hold
 * behaviour, label and value settings; each keeps a pointer back to the slider, and setters that
 * affect the layout pass a change kind, which the slider takes in OptionsChanged. A view info
 * object, specialised by orientation, turns the options and the shown value into rectangles, and
 * turns a mouse point back into a relative place on the track. The slider holds the position,
 * routes range changes and user input through its own setters, and keeps a separate value during a
 * drag, so the shown value and the stored position can differ.
 */
#pragma once
// The slider: an owner-drawn track bar for a floating-point value with a textured track and
// thumb, tick marks, a default-value mark the user can snap or reset to, and optional labels
// for the minimum, the maximum and the current value; horizontal or vertical, optionally
// reversed and paginated.

#include <vector>

#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

enum TZCLOrientation : Byte { oHorizontal, oVertical };
// The enumerators are repeated by hand in the macro, so a new one has to be added in both places.
ZCL_ENUM(TZCLOrientation, oHorizontal, oVertical);
enum TZCLSliderLabelsLayout : Byte { sllAroundEdges, sllAfterTrackBar, sllBeforeTrackBar };
ZCL_ENUM(TZCLSliderLabelsLayout, sllAroundEdges, sllAfterTrackBar, sllBeforeTrackBar);

// Change kinds of the option objects: 1 and 2 recalculate the slider, others only repaint.
inline constexpr TZCLPersistentChanges SliderChangeLabels = 1;
inline constexpr TZCLPersistentChanges SliderChangeLayout = 2;

class TZCLSliderOptions : public TZCLCustomOptionsPersistent {
  ZCL_CLASS(TZCLSliderOptions, TZCLCustomOptionsPersistent)
 public:
  explicit TZCLSliderOptions(TZCLSlider* AOwner) : FOwner(AOwner) {}
  static void DeclareProperties(TClassDeclaration<TZCLSliderOptions>& D);
  bool GetImmediateUpdate() const { return FImmediateUpdate; }
  // Stored without a change notification, since it alters no geometry. It decides how later
  // position changes and drags behave, including which value GetShownValue returns in the middle
  // of a drag.
  void SetImmediateUpdate(bool Value) { FImmediateUpdate = Value; }
  bool GetMagnetToDefaultValue() const { return FMagnetToDefaultValue; }
  void SetMagnetToDefaultValue(bool Value) { FMagnetToDefaultValue = Value; }
  // 1..5, in 96-DPI pixels.
  Integer GetMarkSize() const { return FMarkSize; }
  void SetMarkSize(Integer Value);
  bool GetMarkVisible() const { return FMarkVisible; }
  void SetMarkVisible(bool Value) { SetBooleanField(FMarkVisible, Value, SliderChangeLayout); }
  // The inset of the track inside the thumb's area, in 96-DPI pixels.
  Integer GetTrackAreaOffset() const { return FTrackAreaOffset; }
  void SetTrackAreaOffset(Integer Value) { SetIntegerField(FTrackAreaOffset, Value, SliderChangeLayout); }

 protected:
  void DoAssign(TPersistent* Source) override;
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  bool FImmediateUpdate = true;
  bool FMagnetToDefaultValue = false;
  Integer FMarkSize = 3;
  bool FMarkVisible = true;
  Integer FTrackAreaOffset = 5;
  TZCLSlider* FOwner;
};

class TZCLSliderOptionsLabels : public TZCLCustomOptionsPersistent {
  ZCL_CLASS(TZCLSliderOptionsLabels, TZCLCustomOptionsPersistent)
 public:
  // These indexes address both FTexts and FWidths, which have three elements each. The getters use
  // the index directly as a subscript, so callers must pass one of these three values.
  enum : Integer { CurrentValueIndex = 0, MaxValueIndex = 1, MinValueIndex = 2 };
  explicit TZCLSliderOptionsLabels(TZCLSlider* AOwner) : FOwner(AOwner) {}
  static void DeclareProperties(TClassDeclaration<TZCLSliderOptionsLabels>& D);
  String GetText(Integer Index) const { return FTexts[size_t(Index)]; }
  void SetText(Integer Index, const String& Value);
  Integer GetWidth(Integer Index) const { return FWidths[size_t(Index)]; }
  void SetWidth(Integer Index, Integer Value);
  TZCLSliderLabelsLayout GetLayout() const { return FLayout; }
  void SetLayout(TZCLSliderLabelsLayout Value);
  // CurrentValue holds "%": a format of one floating-point argument.
  bool IsCurrentValueFormat() const { return FCurrentValueIsFormat; }
  // Either text is enough, and widths play no part. With only a maximum text set this is true;
  // with only a current value text it is false, while HasLabels is still true.
  bool HasRangeLabels() const { return !FTexts[MaxValueIndex].empty() || !FTexts[MinValueIndex].empty(); }
  bool HasLabels() const { return HasRangeLabels() || !FTexts[CurrentValueIndex].empty(); }

 protected:
  void DoAssign(TPersistent* Source) override;
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  String FTexts[3];
  Integer FWidths[3] = {0, 0, 0};
  TZCLSliderLabelsLayout FLayout = sllAroundEdges;
  // Derived from the current value text, so whatever changes that text has to bring this flag up
  // to date as well.
  bool FCurrentValueIsFormat = false;
  TZCLSlider* FOwner;
};

class TZCLSliderOptionsValue : public TZCLCustomOptionsPersistent {
  ZCL_CLASS(TZCLSliderOptionsValue, TZCLCustomOptionsPersistent)
 public:
  explicit TZCLSliderOptionsValue(TZCLSlider* AOwner) : FOwner(AOwner) {}
  static void DeclareProperties(TClassDeclaration<TZCLSliderOptionsValue>& D);
  Single GetDefault() const { return FDefault; }
  // The value is kept as given, even outside Min..Max. Such a value is how a slider without a
  // default is expressed, so clamping it here would create a default nobody asked for.
  void SetDefault(Single Value) { FDefault = Value; }
  Single GetMax() const { return FMax; }
  void SetMax(Single Value);
  Single GetMin() const { return FMin; }
  void SetMin(Single Value);
  Single GetPage() const { return FPage; }
  // Zero and negative pages are raised to 0.01, so an input of -5 is stored as 0.01. This keeps
  // the page usable as a step and as a divisor.
  void SetPage(Single Value) { SetSingleField(FPage, std::max(Value, 0.01f), SliderChangeLayout); }
  bool GetPaginate() const { return FPaginate; }
  void SetPaginate(bool Value) { SetBooleanField(FPaginate, Value, SliderChangeLayout); }
  bool GetReverse() const { return FReverse; }
  void SetReverse(bool Value) { SetBooleanField(FReverse, Value, SliderChangeLayout); }
  Single GetSmallChange() const { return FSmallChange; }
  void SetSmallChange(Single Value) { FSmallChange = Value; }
  // Both ends count as inside. With the initial values, -1 lies below 0 and the result is false; a
  // default of 0 or 100 gives true. The range alone decides, so moving Min or Max can change the
  // answer without the default being touched.
  bool HasDefault() const { return FMin <= FDefault && FDefault <= FMax; }
  // This and the tests below compare with the initial values of the fields. Change a field's
  // initial value and its test together, otherwise a value that differs from the new default could
  // be taken for the default and left out. The exact comparison works because these constants are
  // exact in single precision.
  bool IsDefaultStored() const { return FDefault != -1; }
  bool IsMaxStored() const { return FMax != 100; }
  bool IsMinStored() const { return FMin != 0; }
  bool IsPageStored() const { return FPage != 10; }
  bool IsSmallChangeStored() const { return FSmallChange != 1; }
  // This is zero when Max equals Min, so code that divides by it has to deal with that case first.
  Single GetRange() const { return FMax - FMin; }
  // Paginated, then clamped to Min..Max.
  Single Validate(Single Value) const;

 protected:
  void DoAssign(TPersistent* Source) override;
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  // Lies outside the initial range of 0 to 100, so a new slider starts without a default value.
  Single FDefault = -1;
  Single FMax = 100;
  Single FMin = 0;
  Single FPage = 10;
  bool FPaginate = false;
  bool FReverse = false;
  Single FSmallChange = 1;
  TZCLSlider* FOwner;
};

class TZCLStyleSlider : public TZCLStyleContent {
  ZCL_CLASS(TZCLStyleSlider, TZCLStyleContent)
 public:
  using TZCLStyleContent::TZCLStyleContent;
  static void DeclareProperties(TClassDeclaration<TZCLStyleSlider>& D);
  // The numbers are slots in the style's resource list and have to agree with what
  // InitializeResources sets up.
  TZCLResourceColor* GetColorMark() { return GetColor(6); }
  TZCLResourceColor* GetColorMarkDisabled() { return GetColor(7); }
  TZCLResourceColor* GetColorRangeLabel() { return GetColor(8); }
  TZCLResourceColor* GetColorDefaultValue() { return GetColor(9); }
  // The qualification is required: the GetTexture without arguments declared here hides the
  // inherited one, so a plain GetTexture(0) would not compile. The thumb texture needs it for the
  // same reason.
  TZCLResourceTexture* GetTexture() { return TZCLStyle::GetTexture(0); }
  TZCLResourceTexture* GetTextureThumb() { return TZCLStyle::GetTexture(1); }

 protected:
  void InitializeResources() override;
};

struct TZCLSliderLabel {
  TRect Rect;
  Integer Alignment = 0;  // 0 left, 1 right, 2 centre
  String Text;
  TColor Color = clWindowText;
  TSize Size;
};

// The geometry of the last calculation, in client coordinates. One routine serves both
// orientations: "along" is the direction the thumb moves (x when horizontal), "across" the other.
class TZCLSliderViewInfo : public TObject {
  ZCL_CLASS(TZCLSliderViewInfo, TObject)
 public:
  // The orientation is fixed for the object's lifetime, as there is no setter; a slider that
  // changes orientation needs a new view info.
  TZCLSliderViewInfo(TZCLSlider* ASlider, bool AHorizontal) : FSlider(ASlider), FHorizontal(AHorizontal) {}

  // Rect is passed by reference, so an implementation can take the labels' space out of it and
  // leave the remainder for the thumb area.
  virtual void PlaceLabels(TRect& Rect) = 0;
  void SetThumbArea(const TRect& Rect);
  // The thumb travels only the free length, not the whole area. In an area 200 pixels long with a
  // thumb of 20, the travel is 180 pixels.
  void CalculateThumb(Single Relative);
  void CalculateTicks(Single Step);
  void CalculateTrack();
  Integer GetThumbSize();
  // The thumb area's length less the thumb.
  Integer GetFreeLength();
  void CalculateAutoSize(Integer& Width, Integer& Height);
  virtual void Calculate();
  // The reverse direction of CalculateThumb. It takes client coordinates, so it has meaning only
  // against geometry that has already been calculated.
  Single RelativeFromPoint(Integer X, Integer Y);
  // The wanted width and height with padding and labels.
  TSize MeasureSize();

  // These public fields are results, not live values: after a change to the options, size or
  // position they stay stale until the next calculation.
  TRect DefaultValueMark;
  TZCLSliderLabel CurrentValueLabel, LabelA, LabelB;
  TRect ThumbArea, ThumbRect, TrackRect;
  std::vector<TRect> Ticks;

 protected:
  // Grows Size (width, height) by the labels of sizes C (current value), A and B.
  virtual void AddLabelSizes(TSize& Size, const TSize& C, const TSize& A, const TSize& B) = 0;
  void CalculateDefaultValueMark();
  void CalculateLabelSizes();
  Integer MarkExtent();
  // Option sizes such as MarkSize and TrackAreaOffset are in 96-DPI pixels while the rectangles
  // are in client pixels, so the two must not be mixed unconverted.
  Integer Scale(Integer Value);
  // A rectangle from its edges along and across the slider.
  TRect AxisRect(Integer AlongStart, Integer AcrossStart, Integer AlongEnd, Integer AcrossEnd) const;
  // For a rectangle with left 10, top 20, right 110 and bottom 50, a horizontal slider gets an
  // along start of 10, a length of 100 and across edges 20 and 50. A vertical one gets 20, a
  // length of 30 and across edges 10 and 110.
  Integer AlongStart(const TRect& R) const { return FHorizontal ? R.Left : R.Top; }
  Integer AcrossStart(const TRect& R) const { return FHorizontal ? R.Top : R.Left; }
  Integer AcrossEnd(const TRect& R) const { return FHorizontal ? R.Bottom : R.Right; }
  Integer AlongLength(const TRect& R) const { return FHorizontal ? R.Width() : R.Height(); }
  // Moves the edges across the slider inwards by Inset on both sides.
  void InsetAcross(TRect& R, Integer Inset) const;
  TZCLSlider* FSlider;
  bool FHorizontal;
};

// Only label placement and label sizes differ by orientation; the rest of the geometry is shared
// through the along and across helpers of the base class.
class TZCLSliderHorizontalViewInfo : public TZCLSliderViewInfo {
  ZCL_CLASS(TZCLSliderHorizontalViewInfo, TZCLSliderViewInfo)
 public:
  explicit TZCLSliderHorizontalViewInfo(TZCLSlider* ASlider) : TZCLSliderViewInfo(ASlider, true) {}
  void PlaceLabels(TRect& Rect) override;

 protected:
  void AddLabelSizes(TSize& Size, const TSize& C, const TSize& A, const TSize& B) override;
};

class TZCLSliderVerticalViewInfo : public TZCLSliderViewInfo {
  ZCL_CLASS(TZCLSliderVerticalViewInfo, TZCLSliderViewInfo)
 public:
  explicit TZCLSliderVerticalViewInfo(TZCLSlider* ASlider) : TZCLSliderViewInfo(ASlider, false) {}
  void PlaceLabels(TRect& Rect) override;

 protected:
  void AddLabelSizes(TSize& Size, const TSize& C, const TSize& A, const TSize& B) override;
};

using TZCLSliderGetHintEvent = TDelegate<void(TObject* Sender, Single Value, String& Hint)>;

class TZCLSlider : public TZCLContainer {
  ZCL_CLASS(TZCLSlider, TZCLContainer)
  VCL_MESSAGES()
 public:
  explicit TZCLSlider(TComponent* AOwner);
  ~TZCLSlider() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLSlider>& D);

  TZCLOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TZCLOrientation Value);
  Single GetPosition() const { return FPosition; }
  // Fires OnChange only with ImmediateUpdate.
  void SetPosition(Single Value);
  Integer GetPositionAsInteger() const;
  bool IsPositionStored() const { return FPosition != 0; }
  TZCLSliderOptions* GetOptions() const { return FOptions; }
  // The contents are assigned to the slider's own object and the pointer stays the same, so the
  // caller keeps ownership of Value. The other option setters and the style setter work alike.
  void SetOptions(TZCLSliderOptions* Value) { FOptions->Assign(Value); }
  TZCLSliderOptionsLabels* GetOptionsLabels() const { return FOptionsLabels; }
  void SetOptionsLabels(TZCLSliderOptionsLabels* Value) { FOptionsLabels->Assign(Value); }
  TZCLSliderOptionsValue* GetOptionsValue() const { return FOptionsValue; }
  void SetOptionsValue(TZCLSliderOptionsValue* Value) { FOptionsValue->Assign(Value); }
  // The cast is unchecked and relies on CreateStyle returning a TZCLStyleSlider, so an override in
  // a derived class must return that type or a descendant.
  TZCLStyleSlider* GetSliderStyle() const { return static_cast<TZCLStyleSlider*>(GetStyle()); }
  void SetSliderStyle(TZCLStyleSlider* Value) { GetStyle()->Assign(Value); }
  TZCLSliderViewInfo* GetViewInfo() const { return FViewInfo; }
  bool GetDragging() const { return FDragging; }
  Integer GetThumbState() const { return FThumbState; }
  // The value the thumb shows: the drag value while dragging without ImmediateUpdate.
  Single GetShownValue() const;
  // The value at a client point, validated and snapped to the default when magnetic.
  Single ValueFromPoint(Integer X, Integer Y);
  TZCLHintWindow* GetHintWindow() const { return FHintWindow; }
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

  // Recalculates the view info (not while being destroyed).
  virtual void Calculate();
  void OptionsChanged(TZCLPersistentChanges Changes);
  // Sends the present position through the common setter again, so that it can be fitted to the
  // new limits, for example a position of 80 when Max drops to 50. Notify is false, so a change of
  // range does not report itself as a user's change.
  void ValueRangeChanged() { SetPositionCore(FPosition, false); }

  TNotifyEvent OnChange;
  TZCLCustomDrawEvent OnDrawBackground;
  TZCLCustomDrawEvent OnDrawThumb;
  TZCLSliderGetHintEvent OnGetHint;

 protected:
  // A virtual call made in a base constructor does not reach overrides in derived classes, so
  // these creation hooks can be customised only if they are called once construction is complete.
  virtual TZCLSliderOptions* CreateOptions() { return new TZCLSliderOptions(this); }
  virtual TZCLSliderOptionsLabels* CreateOptionsLabels() { return new TZCLSliderOptionsLabels(this); }
  virtual TZCLSliderOptionsValue* CreateOptionsValue() { return new TZCLSliderOptionsValue(this); }
  virtual TZCLSliderViewInfo* CreateViewInfo();
  virtual void DrawThumb(TCanvas* Canvas, const TRect& R);
  virtual void DrawBackground(TCanvas* Canvas, const TRect& R);
  TZCLStyleBackground* CreateStyle() override;

  void BoundsChanged() override;
  void Paint() override;
  void FocusChanged() override;
  void DoGetHint(const TPoint& Point, String& Hint) override;
  void MouseLeave() override;
  bool MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void CMEnabledChanged(TMessage& Message);
  // Windows asks here which keys the control wants. Without a claim to the arrow keys, dialog
  // navigation would use them to move the focus.
  void WMGetDlgCode(TMessage& Message);
  void WMCancelMode(TMessage& Message);
  // Windows also sends this when the control gives up the capture itself, so an ordinary button
  // release passes through here too. FReleasing tells that case from a capture taken away in the
  // middle of a drag.
  void WMCaptureChanged(TMessage& Message);
  void WMLButtonUp(TMessage& Message);

 private:
  // Keeps storing the position apart from reporting it: Notify lets each caller decide whether
  // OnChange may fire.
  void SetPositionCore(Single Value, bool Notify);
  void ApplyMouseValue(Single Value);
  void Step(Integer Direction, Single Amount);
  void ShowValueHint(Single Value, bool Timed);
  void HideValueHint();
  void HintTimerTick(TObject* Sender);
  void UpdateThumbState(const TPoint& P);
  // Ends a drag as a button release does (the drag value becomes the position).
  void EndDrag();
  void CancelDrag();

  TZCLOrientation FOrientation = oVertical;
  Single FPosition = 0;
  // Takes the thumb's value during a drag without ImmediateUpdate. If the position is 20 and the
  // thumb is dragged to 60, GetShownValue gives 60 while GetPosition still gives 20; EndDrag then
  // makes the position 60.
  Single FDragValue = 0;
  Integer FThumbState = 0;
  bool FDragging = false;
  bool FReleasing = false;  // inside the left button's release, which lets the capture go first
  TZCLHintWindow* FHintWindow = nullptr;  // owned, made on first use
  TZCLTimer* FHintTimer = nullptr;        // owned, made on first use
  // The option and view info pointers are null until their creation hooks have run. The option
  // setters above dereference them without a test, so they must not be called earlier.
  TZCLSliderOptions* FOptions = nullptr;
  TZCLSliderOptionsValue* FOptionsValue = nullptr;
  TZCLSliderOptionsLabels* FOptionsLabels = nullptr;
  TZCLSliderViewInfo* FViewInfo = nullptr;
};

void RegisterSliderClasses();
