#pragma once
// The base of every skin control: a visual item placed inside a layout container (or a panel) by
// its place info, kept in z-order in its parent's control list, painted with blending and
// flipping, and bound through the pins every control has.

#include <functional>
#include <vector>

#include "vcl/VCL.Controls.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/graphics/ZCL.Graphics.Blend.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Schema.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"

// Passes every TZCLResource reachable through Object's class-typed properties of the given
// visibilities to Proc; other non-component objects are walked into when Recursive.
void ZSEEnumResourceProperties(TObject* Object, const std::function<void(TZCLResource*)>& Proc, bool Recursive,
                               TMemberVisibilities Visibilities);

// Change flags of a control, delivered once per update lock.
constexpr Byte ZSEControlChangeEnabled = 1;
constexpr Byte ZSEControlChangeContent = 2;
constexpr Byte ZSEControlChangeParent = 4;
constexpr Byte ZSEControlChangePlacement = 8;
constexpr Byte ZSEControlChangeVisibility = 16;
constexpr Byte ZSEControlChangeOrder = 32;

// Control style bits.
constexpr Byte ZSEControlStyleFixedSize = 1;
constexpr Byte ZSEControlStyleLinked = 2;
constexpr Byte ZSEControlStyleBackdrop = 4;

// Extents are capped so that a runaway size never reaches the drawing code.
constexpr Integer ZSEControlMaxExtent = 0x3FFF;

// The largest width and height a place info keeps, at 96 DPI: what the place-info editor offers,
// and at twice that DPI still an extent that is drawn whole.
constexpr Integer ZSEPlaceInfoMaxSize = 8000;

// The size of a place info: a value beyond ZSEPlaceInfoMaxSize is kept at it.
class TZSEPlaceInfoSize : public TZCLSize {
  ZCL_CLASS(TZSEPlaceInfoSize, TZCLSize)
 public:
  explicit TZSEPlaceInfoSize(TNotifyEvent AOnChange = {}) : TZCLSize(AOnChange) {}

 protected:
  void DoValidate(TSize& AValue) override;
};

// Anchors, margins from the parent's edges and size, all at 96 DPI.
class TZSEPlaceInfo : public TZCLLockablePersistent {
  ZCL_CLASS(TZSEPlaceInfo, TZCLLockablePersistent)
 public:
  TZSEPlaceInfo();
  ~TZSEPlaceInfo() override;
  static void DeclareProperties(TClassDeclaration<TZSEPlaceInfo>& D);

  TAnchors GetAnchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  TZCLRect* GetMargins() const { return FMargins; }
  void SetMargins(TZCLRect* Value) { FMargins->Assign(Value); }
  TZCLSize* GetSize() const { return FSize; }
  void SetSize(TZCLSize* Value) { FSize->Assign(Value); }

 protected:
  void DoAssign(TPersistent* Source) override;
  void DoChanged(TZCLPersistentChanges) override {}

 private:
  void PartChanged(TObject*) { Changed(1); }
  TAnchors FAnchors;
  TZCLRect* FMargins;  // owned
  TZCLSize* FSize;     // owned
};

// The place info of a control: its changes re-place the control.
class TZSEControlPlaceInfo : public TZSEPlaceInfo {
  ZCL_CLASS(TZSEControlPlaceInfo, TZSEPlaceInfo)
 public:
  explicit TZSEControlPlaceInfo(TZSEControl* AControl) : FControl(AControl) {}
  static void DeclareProperties(TClassDeclaration<TZSEControlPlaceInfo>& D);
  TZSEControl* GetControl() const { return FControl; }
  Integer GetActualWidth() const;
  Integer GetActualHeight() const;

 protected:
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  TZSEControl* FControl;
};

// Bounds from place info and back.
class TZSEPlaceHelper {
 public:
  TZSEPlaceHelper() = delete;
  // The control's bounds inside Parent: margins and size are scaled from 96 DPI to Dpi.
  static TRect Place(const TRect& Parent, TAnchors Anchors, const TRect& Margins, const TSize& Size,
                     const TZSESizeLimits& Limits, Integer Dpi);
  // The place info that puts a control of Size at TopLeft inside Parent (anchors unchanged).
  static void Derive(TZSEPlaceInfo* Info, const TRect& Parent, const TPoint& TopLeft, TSize Size,
                     const TZSESizeLimits& Limits, Integer Dpi);

  // The designer's side. The place info is stored at 96 DPI (skin pixels) while a control is laid
  // out at its own DPI (the desktop's zoom in design): a place read back from the bounds would be
  // rounded edge by edge, so the designer reads and writes skin pixels through these, and only the
  // parent's area is converted, once.
  // Where Control's parent lays out its controls, in Control's pixels: its controls area, or its
  // bounds when it is no container; empty without a parent.
  static TRect ParentArea(TZSEControl* Control);
  // The parent's area in skin pixels, at (0, 0).
  static TRect SkinArea(TZSEControl* Control);
  static TZSESizeLimits SkinLimits(TZSEControl* Control);
  // Control's rectangle in skin pixels relative to its parent's area, as its place info puts it
  // there.
  static TRect SkinRect(TZSEControl* Control);
  // SkinRect relative to the parent's bounds, which may lie round its area.
  static TRect SkinRectInParent(TZSEControl* Control);
  // Derive in skin pixels: TopLeft relative to the parent's area.
  static void DeriveSkin(TZSEControl* Control, const TPoint& TopLeft, const TSize& Size);
};

// Stores the place info as the attributes "anchors" (0 or 1 per side, left, top, right, bottom),
// "margins" and "Size" of its property node.
class TZSEPlaceInfoSchemaAdapter : public TZSESchemaClassAdapter {
  ZCL_CLASS(TZSEPlaceInfoSchemaAdapter, TZSESchemaClassAdapter)
 public:
  static TClass AdaptedClass() { return TZSEPlaceInfo::StaticClass(); }
  static void Load(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*);
  static void Save(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*, const String&);
};

class TZSEControl : public TZSECustomVisualItem,
                    public IZSEContainedControl,
                    public IZSESchemaStoring,
                    public IZSEHandlerMouse,
                    public IZSEHandlerMouseHover,
                    public IZSEHandlerKeyboard,
                    public IZSEHandlerGestures,
                    public IZSEHandlerHint,
                    public IZSEHandlerContextMenu,
                    public IZCLCursorProvider {
  ZCL_CLASS(TZSEControl, TZSECustomVisualItem)
  RTL_INTERFACES(TZSECustomVisualItem, IZSEContainedControl, IZSESchemaStoring, IZSEHandlerMouse,
                 IZSEHandlerMouseHover, IZSEHandlerKeyboard, IZSEHandlerGestures, IZSEHandlerHint,
                 IZSEHandlerContextMenu, IZCLCursorProvider)
 public:
  using TCreateSignature = void(TComponent*);
  explicit TZSEControl(TComponent* AOwner);
  ~TZSEControl() override;
  // A linked control joins the skin manager's list of linked controls.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZSEControl>& D);

  // Visual item
  TZSESizeLimits GetSizeLimits() override;
  TComponent* GetForm() override;
  TZSECustomVisualItem* GetParent() const override { return FParent; }
  bool IsActuallyEnabled() override;
  bool IsActuallyVisible() override;
  void MakeVisible(const TRect& R, Integer Mode) override;
  void SetEnabled(bool Value) override;
  void SetVisible(bool Value) override;
  void BoundsChanged() override;
  // Passes the DPI to every published resource, then re-places and repaints.
  void DpiChanged() override;
  void BeginUpdate() override { ++FUpdateLock; }
  void EndUpdate() override;
  void SetSchemaDefaults() override;

  // The container the control belongs to; one that is no container leaves it without parent.
  // Refused (EInvalidOperation with the class name): the control itself, a non-container, a
  // control inside this one.
  void SetParent(TZSECustomVisualItem* Value);
  // Index in the parent's control list, -1 without one.
  Integer GetZOrder() const;
  void SetZOrder(Integer Value);
  bool GetAllowFading() const { return FAllowFading; }
  void SetAllowFading(bool Value) { FAllowFading = Value; }
  TZCLBlendMode GetBlendingMode() const { return FBlendingMode; }
  void SetBlendingMode(TZCLBlendMode Value);
  Integer GetBlendingModeOpacity() const { return FBlendingModeOpacity; }
  // Below 0 reads 0, above 254 reads 255.
  void SetBlendingModeOpacity(Integer Value);
  // The background colour (a resource: a value or a skin colour); 0 is transparent.
  TZCLResourceColor* GetColorResource() const { return FColor; }
  void SetColorResource(TZCLResourceColor* Value);
  TAlphaColor GetColor() const;
  void SetColor(TAlphaColor Value);
  TCursor GetCursor() const { return FCursor; }
  // Shown at once when the pointer is over the control.
  void SetCursor(TCursor Value);
  TZSEFont* GetFont() const { return FFont; }
  void SetFont(TZSEFont* Value);
  TZCLPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TZCLPopupMenu* Value);
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  bool GetFlipHorizontally() const { return FFlipHorizontally; }
  void SetFlipHorizontally(bool Value);
  bool GetFlipVertically() const { return FFlipVertically; }
  void SetFlipVertically(bool Value);
  String GetHint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }
  TZSETexture* GetSkin() const { return FSkin; }
  TZSEControlPlaceInfo* GetPlaceInfo() const { return FPlaceInfo; }
  void SetPlaceInfo(TZSEPlaceInfo* Value) { FPlaceInfo->Assign(Value); }
  Byte GetControlStyle() const { return FControlStyle; }
  bool IsLinked() const { return (FControlStyle & ZSEControlStyleLinked) != 0; }
  TZSEEventHandler* GetOnClick() const { return FOnClick; }
  void SetOnClick(TZSEEventHandler* Value) { SetHandler(FOnClick, Value); }
  TZSEEventHandler* GetOnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(TZSEEventHandler* Value) { SetHandler(FOnMouseDown, Value); }
  TZSEEventHandler* GetOnMouseUp() const { return FOnMouseUp; }
  void SetOnMouseUp(TZSEEventHandler* Value) { SetHandler(FOnMouseUp, Value); }
  TZSEEventHandler* GetOnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(TZSEEventHandler* Value) { SetHandler(FOnMouseMove, Value); }
  TZSEEventHandler* GetOnMouseEnter() const { return FOnMouseEnter; }
  void SetOnMouseEnter(TZSEEventHandler* Value) { SetHandler(FOnMouseEnter, Value); }
  TZSEEventHandler* GetOnMouseLeave() const { return FOnMouseLeave; }
  void SetOnMouseLeave(TZSEEventHandler* Value) { SetHandler(FOnMouseLeave, Value); }

  // Adds Flags to the pending set; outside an update lock they are delivered through DoChanged.
  void Changed(Byte Flags);
  // Draws at the control's place in Target (parent coordinates).
  void PaintInParent(TZSERenderBuffer* Target);
  // Draws at the origin of Target, through an off-screen buffer when flipped or blended.
  void PaintTo(TZSERenderBuffer* Target);
  // Global animations on, this control allowed to fade and not empty.
  bool CanAnimate();
  // The loaded skin's compatibility mode; undefined without a skin.
  static TZSECompatibilityMode CompatibilityMode();
  // The global state controller's focused, hot (hovered) and pressed (captured) element.
  bool IsFocusedControl() const;
  bool IsHotControl() const;
  bool IsPressedControl() const;

  virtual TRect GetContentRect() { return GetClientRect(); }
  virtual void Click();
  virtual void DrawCore(TZSERenderBuffer* Target);
  virtual void DrawBackground(TZSERenderBuffer* Target);
  virtual void DrawContent(TZSERenderBuffer*) {}
  virtual void DrawCover(TZSERenderBuffer* Target);
  virtual Integer GetBackdropMargin() { return 0; }
  // Buttons: 0 left, 1 right, 2 middle.
  bool HasContextMenu(Integer Button) override;
  virtual bool HasPopupMenu(Integer Button) { return Button == 1 && FPopupMenu; }
  virtual String GetContextMenuHint();
  virtual TComponent* GetPopupComponent(const TPoint&) { return this; }
  void ShowContextMenu(Integer Button, const TPoint& ScreenPoint) override;
  // The hint text: "%v" in Hint formats pin "Hint"; else Hint; else what pins "Hint", "Action"
  // and "ContextMenu" offer.
  String GetHintText();
  // IZSEHandlerHint: the hint and the context-menu hint; the hold hint is the descendants'.
  void GetHint(const TPoint& P, TZSEHintData& Data) override;
  // IZSEHandlerKeyboard; the base takes no keys. WantKey is the shortcut pre-check.
  void KeyChar(Char&) override {}
  void KeyDown(Word&, TShiftState) override {}
  virtual void WantKey(Word, TShiftState, bool&) {}
  void KeyDownPreview(Word Key, TShiftState Shift, bool& Handled) override { WantKey(Key, Shift, Handled); }
  void KeyUp(Word&, TShiftState) override {}
  // IZSEHandlerGestures; the base wants none.
  void Gesture(const TGestureEventInfo&) override {}
  void GetGestures(Integer& Gestures, Integer& Options) override { Gestures = Options = 0; }
  // IZCLCursorProvider
  TCursor GetCursorAt(const TPoint&) override { return FCursor; }
  // OnEnter when focused, else OnExit; a focused control is scrolled into view.
  virtual void FocusChanged();
  // Adds the control when it can take the focus.
  virtual void CollectFocusable(std::vector<TZSEControl*>& List);
  // Focuses Control when Condition holds and the state controller accepts it.
  static bool FocusIf(TZSECustomVisualItem* Control, bool Condition);
  virtual void LocalizationChanged() { Invalidate(); }
  virtual void SkinLoaded() {}
  virtual void TextureChanged();
  // P in control pixels; Flags of the hit test (ZSEHitTestHint in the hint passes).
  virtual bool HitTestContent(const TPoint& P, Byte Flags);
  virtual Byte GetHandledMouseButtons() { return 0x03; }
  virtual Integer GetDragMode(const TPoint& P);
  virtual void MouseEnter(const TPoint&) { ExecuteHandler(FOnMouseEnter, this); }
  virtual void MouseLeave(const TPoint&) { ExecuteHandler(FOnMouseLeave, this); }
  // Sets PlaceInfo.Size to one texture frame at 96 DPI.
  virtual void SizeToTexture();
  virtual void UpdateBounds();

  // IZSEContainedControl (window points)
  void DrawControl(TZSERenderBuffer* Canvas) override { PaintInParent(Canvas); }
  bool HitTestControl(const TPoint& P, Byte Flags) override;
  void SetContainer(TZSECustomVisualItem* Parent) override { SetParent(Parent); }
  bool IsLinkedControl() override { return IsLinked(); }
  void UpdateControlBounds() override { UpdateBounds(); }
  void ControlSkinLoaded() override { SkinLoaded(); }
  void ControlLanguageChanged() override { LocalizationChanged(); }
  Integer GetControlBackdropMargin() override { return GetBackdropMargin(); }
  // Placed in the empty area (0, 0, 0, 0), plus the right or bottom margin it is anchored by.
  TPoint GetControlExtent() override;
  // IZSESchemaStoring: a linked control is written as "link" with its name, the others as
  // "class" and "name"; then the published properties.
  void Load(TZCLXMLNode* Node, TZSESchema* Schema) override;
  void Save(TZCLXMLNode* Node, TZSESchema* Schema) override;
  // IZSEHandlerMouse (control points)
  TPoint LocalToScreen(const TPoint& P) override { return ClientToScreen(P); }
  TPoint ScreenToLocal(const TPoint& P) override { return ScreenToClient(P); }
  Byte GetAcceptedButtons() override { return GetHandledMouseButtons(); }
  Integer MouseHitTest(const TPoint& P) override { return GetDragMode(P); }
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  // IZSEHandlerMouseHover
  void MouseHover(bool Entered) override;

 protected:
  virtual void DoChanged(Byte Flags);
  virtual void FontChanged() { Changed(ZSEControlChangeContent); }
  void RegisterPins() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetControlStyle(Byte Value) { FControlStyle = Value; }
  // Pin "Action" re-reads the accessibility and repaints on every change.
  void RegisterRepaintingActionPin();
  TPoint GetPressPoint() const { return FPressPoint; }

 private:
  void SetHandler(TZSEEventHandler*& Field, TZSEEventHandler* Value);
  void SkinChanged(TObject*, TZSETexture*) { TextureChanged(); }
  void FontResourceChanged(TObject*, TZSEFont*) { FontChanged(); }
  IPtr<IZSEControlContainer> Container() const;

  bool FAllowFading = true;
  TZCLBlendMode FBlendingMode = bmNormal;
  Integer FBlendingModeOpacity = 255;
  TPoint FPressPoint;
  Byte FPendingChanges = 0;
  TZCLResourceColor* FColor;  // owned
  TCursor FCursor = 0;
  TZSEFont* FFont;                         // owned
  TZSERenderBuffer* FMaskBuffer = nullptr;  // owned; dropped when bounds, texture or DPI change
  TZCLPopupMenu* FPopupMenu = nullptr;
  bool FFlipHorizontally = false;
  bool FFlipVertically = false;
  String FHint;
  TZSECustomVisualItem* FParent = nullptr;
  TZSEControlPlaceInfo* FPlaceInfo;  // owned
  TZSETexture* FSkin;                // owned
  Integer FUpdateLock = 0;
  TZSEEventHandler* FOnClick = nullptr;
  TZSEEventHandler* FOnMouseDown = nullptr;
  TZSEEventHandler* FOnMouseEnter = nullptr;
  TZSEEventHandler* FOnMouseLeave = nullptr;
  TZSEEventHandler* FOnMouseMove = nullptr;
  TZSEEventHandler* FOnMouseUp = nullptr;
  Byte FControlStyle = 0;
};

// The control a hit-test record ended on, or null.
TZSEControl* ZSEControlFromHit(const TZSELayoutHitTestInfo& Info);

// Unit initialization: registers the classes above.
void ControlsInitialization();
void ControlsFinalization();
