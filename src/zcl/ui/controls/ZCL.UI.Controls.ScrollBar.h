/*
 * Builds a scroll bar from three co-operating layers. TZCLScrollBar is the windowed host and
 * passes its range, kind and small step through to a TZCLScrollBarSubClass, which holds those
 * values together with the hot and the pressed part. The sub-class knows its host as an
 * IZCLScrollBar and its looks as an IZCLScrollBarAppearance, so it depends on neither the control
 * nor the style class. A scroll request comes back to the host through ScrollBarScroll, which
 * hands it to the control's virtual Scroll with a position that can still be changed.
 */
#pragma once
// The scroll bar: a sub-class that keeps the range, lays out the arrows, thumb and tracks,
// repeats held presses, drags the thumb and draws through an appearance; the scroll-box style
// that is the appearance of the library's own bars; and the scroll bar control.

#include "os/OS.ScrollBars.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// spNone means no part, and it is the starting value of both the hot and the pressed part in the
// sub-class.
enum TZCLScrollBarPart : Byte { spNone, spButtonBack, spButtonForward, spThumb, spTrackBack, spTrackForward };

// What the sub-class needs from its host beyond a plain control. TZCLScrollBar implements it, and
// another control can host a bar by doing the same.
struct IZCLScrollBar : IZCLControl {
  RTL_INTERFACE(IZCLScrollBar, IZCLControl, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7102}")
  virtual bool ScrollBarAllowAnimation() = 0;
  // Position is a reference, so the host may change the proposed value and the caller sees the
  // result.
  virtual void ScrollBarScroll(TScrollCode Code, Integer& Position) = 0;
};

// Sizes and painting of a bar, asked per kind, so that one object can serve a horizontal and a
// vertical bar. It keeps no state of a particular bar: the rectangle, the part and its state come
// in with the call.
struct IZCLScrollBarAppearance : virtual IInterface {
  RTL_INTERFACE(IZCLScrollBarAppearance, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7103}")
  virtual Integer GetForwardButtonSize(TScrollBarKind Kind) = 0;
  virtual Integer GetBackButtonSize(TScrollBarKind Kind) = 0;
  virtual Integer GetBarThickness(TScrollBarKind Kind) = 0;
  virtual TRect GetThumbOutsets() = 0;
  virtual Integer GetThumbSize(TScrollBarKind Kind) = 0;
  virtual bool IsThumbResizable(TScrollBarKind Kind) = 0;
  virtual void DrawBackground(TCanvas* Canvas, const TRect& R, TScrollBarKind Kind) = 0;
  virtual void DrawPart(TCanvas* Canvas, const TRect& R, TZCLScrollBarPart Part, TZCLButtonState State,
                        TScrollBarKind Kind) = 0;
};

// A style that is itself the appearance, so it can be given to a sub-class directly. Its textures
// are numbered slots, read through the getters below.
class TZCLStyleScrollBox : public TZCLStyle, public IZCLScrollBarAppearance {
  ZCL_CLASS(TZCLStyleScrollBox, TZCLStyle)
  RTL_INTERFACES(TZCLStyle, IZCLScrollBarAppearance)
 public:
  using TZCLStyle::TZCLStyle;
  static void DeclareProperties(TClassDeclaration<TZCLStyleScrollBox>& D);
  // The slots come in pairs, with the even number for horizontal and the odd one for vertical:
  // background 0 and 1, buttons 2 and 3, thumb 4 and 5. A vertical thumb is therefore slot 5. Slot
  // 6, the size grip area, has no kind.
  TZCLResourceTexture* GetTextureBackground(TScrollBarKind Kind) { return GetTexture(Kind == sbHorizontal ? 0 : 1); }
  TZCLResourceTexture* GetTextureButtons(TScrollBarKind Kind) { return GetTexture(Kind == sbHorizontal ? 2 : 3); }
  TZCLResourceTexture* GetTextureThumb(TScrollBarKind Kind) { return GetTexture(Kind == sbHorizontal ? 4 : 5); }
  TZCLResourceTexture* GetTextureSizeGripArea() { return GetTexture(6); }

  Integer GetForwardButtonSize(TScrollBarKind Kind) override;
  // Both arrows share one size, so a change to GetForwardButtonSize moves the two ends of the bar
  // alike.
  Integer GetBackButtonSize(TScrollBarKind Kind) override { return GetForwardButtonSize(Kind); }
  Integer GetBarThickness(TScrollBarKind Kind) override;
  TRect GetThumbOutsets() override { return TRect(); }
  Integer GetThumbSize(TScrollBarKind Kind) override;
  bool IsThumbResizable(TScrollBarKind Kind) override;
  void DrawBackground(TCanvas* Canvas, const TRect& R, TScrollBarKind Kind) override;
  void DrawPart(TCanvas* Canvas, const TRect& R, TZCLScrollBarPart Part, TZCLButtonState State,
                TScrollBarKind Kind) override;

 protected:
  void InitializeResources() override;
};

// One drawn part with its own rectangle and button state. The sub-class has three of them, for the
// two arrows and the thumb; the tracks have no item and are given as rectangles by GetTrackBack
// and GetTrackForward.
class TZCLScrollBarViewInfoItem : public TZCLUnknownObject, public IZCLAnimateControl {
  ZCL_CLASS(TZCLScrollBarViewInfoItem, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLAnimateControl)
 public:
  TZCLScrollBarViewInfoItem(TZCLScrollBarSubClass* ASubClass, TZCLScrollBarPart APart);
  void BeforeDestruction() override;
  void Animate() override;
  void UpdateState();
  void Draw(TCanvas* Canvas);
  TRect Bounds;
  TZCLScrollBarPart GetPart() const { return FPart; }
  TZCLButtonState GetState() const { return FState; }

 private:
  void DrawInState(TCanvas* Canvas, const TRect& R);
  TZCLScrollBarSubClass* FSubClass;
  TZCLScrollBarPart FPart;
  TZCLButtonState FState = bstNormal;
};

class TZCLScrollBarSubClass : public TZCLUnknownObject {
  ZCL_CLASS(TZCLScrollBarSubClass, TZCLUnknownObject)
 public:
  TZCLScrollBarSubClass(IZCLScrollBar* AOwner, IZCLScrollBarAppearance* AAppearance, TScrollBarKind AKind);
  ~TZCLScrollBarSubClass() override;

  void Calculate(const TRect& R);
  void Draw(TCanvas* Canvas);
  TZCLScrollBarPart HitTest(const TPoint& P);
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void MouseMove(Integer X, Integer Y);
  void MouseUp(TMouseButton Button, Integer X, Integer Y);
  // Asks for a repaint without forcing it at once. The hot part is left as it is here.
  void MouseEnter() { Invalidate(false); }
  void MouseLeave();
  void Scroll(TScrollCode Code);
  bool SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APage, bool Redraw = true);
  // The host's bounds with the bar's thickness from the appearance.
  TRect AdjustBounds(const TRect& R);
  void EndPress();
  void Invalidate(bool UpdateNow);

  const TRect& GetBounds() const { return FBounds; }
  TZCLScrollBarViewInfoItem* GetButtonBack() const { return FButtonBack; }
  TZCLScrollBarViewInfoItem* GetButtonForward() const { return FButtonForward; }
  TZCLScrollBarViewInfoItem* GetThumb() const { return FThumb; }
  // The two track rectangles are returned by value and have no field of their own, unlike the
  // bounds of the items.
  TRect GetTrackBack() const;
  TRect GetTrackForward() const;
  TZCLScrollBarPart GetHotPart() const { return FHotPart; }
  TZCLScrollBarPart GetPressedPart() const { return FPressedPart; }
  TScrollBarKind GetKind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  Integer GetMax() const { return FMax; }
  Integer GetMin() const { return FMin; }
  Integer GetPage() const { return FPage; }
  Integer GetPosition() const { return FPosition; }
  Word GetSmallChange() const { return FSmallChange; }
  // Keeps the step at 1 or more. The type is unsigned, so 0 is the one value that gets raised; a
  // step of 0 would leave the position where it is.
  void SetSmallChange(Word Value) { FSmallChange = Value < 1 ? 1 : Value; }
  IZCLScrollBar* GetOwner() const { return FOwner; }
  IZCLScrollBarAppearance* GetAppearance() const { return FAppearance; }
  // Swaps the pointer and nothing else: no layout or repaint is started here, so the bounds still
  // follow the former sizes until Calculate runs again.
  void SetAppearance(IZCLScrollBarAppearance* Value) { FAppearance = Value; }
  TZCLTimer* GetTimer() const { return FTimer; }

 private:
  void CalculateThumb();
  Integer ClampPosition(Integer Value) const;
  void DragThumbTo(Integer X, Integer Y);
  Integer PositionFromThumb() const;
  void TimerTick(TObject* Sender);
  void UpdateItemStates();
  // Along the bar: the start and end coordinates of a rectangle.
  Integer Start(const TRect& R) const { return FKind == sbHorizontal ? R.Left : R.Top; }
  // Together with Start this lets the same arithmetic serve both kinds. For a rectangle with Left
  // 10, Top 0, Right 50 and Bottom 16, a horizontal bar runs from 10 to 50 and a vertical one from
  // 0 to 16.
  Integer End(const TRect& R) const { return FKind == sbHorizontal ? R.Right : R.Bottom; }
  static TScrollCode PartCode(TZCLScrollBarPart Part);

  TRect FBounds;
  TZCLScrollBarViewInfoItem* FButtonForward;
  TZCLScrollBarViewInfoItem* FButtonBack;
  TZCLScrollBarViewInfoItem* FThumb;
  TZCLScrollBarPart FHotPart = spNone;
  TZCLScrollBarPart FPressedPart = spNone;
  TScrollBarKind FKind;
  // A plain pointer back to the host, so the host has to live at least as long as the sub-class
  // uses it.
  IZCLScrollBar* FOwner;
  TPoint FDownPoint;
  TPoint FThumbDownPos;
  // A new bar runs from 0 to 100, stands at 0, and has a page of 0 and a small step of 1.
  Integer FMax = 100;
  Integer FMin = 0;
  Integer FPage = 0;
  Integer FPosition = 0;
  Word FSmallChange = 1;
  IZCLScrollBarAppearance* FAppearance;
  Integer FMinThumbSize = 0;
  TZCLTimer* FTimer;
};

using TScrollEvent = TDelegate<void(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos)>;

// The control keeps no copy of kind, range, page or position. Its getters read them from FSubClass
// without a null check, so they may be called once the sub-class exists and not before.
class TZCLScrollBar : public TZCLCustomControl, public IZCLScrollBar {
  ZCL_CLASS(TZCLScrollBar, TZCLCustomControl)
  RTL_INTERFACES(TZCLCustomControl, IZCLScrollBar)
  VCL_MESSAGES()
 public:
  explicit TZCLScrollBar(TComponent* AOwner);
  // Takes the style from the caller, with AOwnsStyle to say whether it belongs to the bar.
  TZCLScrollBar(TComponent* AOwner, TScrollBarKind AKind, TZCLStyleScrollBox* AStyle, bool AOwnsStyle);
  ~TZCLScrollBar() override;
  static void DeclareProperties(TClassDeclaration<TZCLScrollBar>& D);

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  TScrollBarKind GetKind() const { return FSubClass->GetKind(); }
  void SetKind(TScrollBarKind Value);
  Word GetSmallChange() const { return FSubClass->GetSmallChange(); }
  void SetSmallChange(Word Value) { FSubClass->SetSmallChange(Value); }
  TZCLStyleScrollBox* GetStyle() const { return FStyle; }
  // Copies the settings of Value into the style in use. The FStyle pointer stays the same, and
  // Value remains the caller's.
  void SetStyle(TZCLStyleScrollBox* Value) { FStyle->Assign(Value); }
  Integer GetPosition() const { return FSubClass->GetPosition(); }
  void SetPosition(Integer Value);
  Integer GetMax() const { return FSubClass->GetMax(); }
  Integer GetMin() const { return FSubClass->GetMin(); }
  Integer GetPage() const { return FSubClass->GetPage(); }
  bool SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APage, bool Redraw = true);
  // The minimum, maximum, page and position fields of the platform's record.
  bool SetScrollParams(const SCROLLINFO& Info, bool Redraw = true);
  TZCLScrollBarSubClass* GetSubClass() const { return FSubClass; }
  TScrollEvent OnScroll;

  // IZCLControl
  Integer GetCurrentDpi() override { return GetCurrentPPI(); }
  bool IsControlEnabled() override { return GetEnabled(); }
  // The class name in front is needed: this method has the same name and parameter, so an
  // unqualified call would call itself without end.
  void InvalidateRect(const TRect& Rect) override { TZCLCustomControl::InvalidateRect(Rect); }
  void UpdateControl() override { Update(); }
  TPoint ControlClientToScreen(const TPoint& Point) override { return ClientToScreen(Point); }
  TPoint ControlScreenToClient(const TPoint& Point) override { return ScreenToClient(Point); }
  // IZCLScrollBar
  bool ScrollBarAllowAnimation() override { return UIAnimationsEnabled; }
  // The sub-class comes in through the interface and leaves through the virtual Scroll, so a
  // descendant overrides Scroll alone to see the requests.
  void ScrollBarScroll(TScrollCode Code, Integer& Position) override { Scroll(Code, Position); }
  void MouseEnter() override;
  void MouseLeave() override;

 protected:
  virtual void Scroll(TScrollCode Code, Integer& Position);
  void Initialize();
  void BoundsChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) override;
  void Paint() override;
  void SetTargetDPI(Integer Value) override;
  void UpdateTransparency() override;
  void CMCancelMode(TMessage& Message);
  void CMEnabledChanged(TMessage& Message);
  void CMVisibleChanged(TMessage& Message);
  void CNScroll(TMessage& Message);

 private:
  TZCLStyleScrollBox* FStyle = nullptr;
  bool FOwnsStyle = true;
  TZCLScrollBarSubClass* FSubClass = nullptr;
};

void RegisterScrollBarClasses();
