/*
 * Splits a button into a windowless sub-class, which keeps flags, rectangles and a drawing state,
 * and the control that hosts it. The host passes in mouse points, keys and layout rectangles. The
 * sub-class asks back through IZCLButtonOwner for font, images, style and DPI, and reports a press
 * through OnClick. The controls build up in layers: a base that hosts one sub-class, a button with
 * glyph, images and modal result, and a drop-down button that adds a second sub-class for its
 * arrow. Sub-class and style start as null pointers in the base control, so its forwarding
 * accessors are usable only once both have been created.
 */
#pragma once
// Buttons: the button sub-class (state, layout, drawing and input of one button, hosted by any
// control through IZCLButtonOwner), its style, and the button controls built on it.

#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.DragDrop.h"
#include "vcl/VCL.Forms.h"
#include "zcl/graphics/ZCL.Graphics.Render.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "vcl/VCL.Forward.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// The state a button-like part is drawn in; also the row of its texture frame.
enum TZCLButtonState : Byte { bstNormal, bstHover, bstPressed, bstDisabled, bstFocused };

// Several flags can be on together, whereas TZCLButtonState holds one value at a time;
// CalculateState returns the single state to draw.
enum TZCLButtonFlag : Byte { bfPressed, bfHover, bfEnabled, bfFocused, bfDown, bfDefault };
using TZCLButtonFlags = TSet<TZCLButtonFlag>;

// What a sub-class needs from its host. The sub-class keeps no copies of font, style or DPI but
// asks on each use, so the host must be able to answer whenever it lays out or draws the
// sub-class.
struct IZCLButtonOwner : IZCLControl {
  RTL_INTERFACE(IZCLButtonOwner, IZCLControl, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7101}")
  virtual TFont* ButtonOwnerGetFont() = 0;
  // May return null: TZCLCustomButton does so unless a descendant overrides GetImages.
  virtual TCustomImageList* ButtonOwnerGetImages() = 0;
  virtual TZCLStyleButton* ButtonOwnerGetStyle() = 0;
  // Asks the host for a new layout. It can arrive while the host is still setting the sub-class
  // up, so a host has to cope with its own pointer not being set yet.
  virtual void ButtonOwnerRecalculate() = 0;
};

// By the frame rule given at Draw, the five values of TZCLButtonState are the stride between
// parts: bstPressed (2) on part 1 is frame 2 + 5 x 1 = 7. Adding or reordering states therefore
// shifts the frames that existing textures are read from.
class TZCLStyleButton : public TZCLStyle {
  ZCL_CLASS(TZCLStyleButton, TZCLStyle)
 public:
  using TZCLStyle::TZCLStyle;
  static void DeclareProperties(TClassDeclaration<TZCLStyleButton>& D);
  // The indexes 0 to 3 are the slots that InitializeResources fills, so the two must stay in step.
  // There is no slot for bstFocused.
  TZCLResourceColor* GetColorText() { return GetColor(0); }
  TZCLResourceColor* GetColorTextHover() { return GetColor(1); }
  TZCLResourceColor* GetColorTextPressed() { return GetColor(2); }
  TZCLResourceColor* GetColorTextDisabled() { return GetColor(3); }
  // This overload hides the indexed one of the base class, so the call has to be qualified to
  // reach it.
  TZCLResourceTexture* GetTexture() { return TZCLStyle::GetTexture(0); }
  // The text colour of a state; the default colour falls back to ColorText.
  TColor GetTextColor(TZCLButtonState State);
  // Frame State + 5 x Part of the texture, fully opaque.
  virtual void Draw(TCanvas* Canvas, const TRect& R, TZCLButtonState State, Integer Part);
  virtual void DrawCheckMark(TCanvas* Canvas, const TRect& R, TZCLButtonState State, TCheckBoxState CheckState);

 protected:
  void InitializeResources() override;
  virtual void InitializeTextures();
};

// One button without a window of its own. Points and rectangles are in the client coordinates of
// the owner, so several sub-classes can share one window. It is abstract, because each concrete
// kind has to supply DrawBackground.
class TZCLCustomButtonSubClass : public TZCLUnknownObject, public IZCLObjectLinksSupport, public IZCLAnimateControl {
  ZCL_CLASS(TZCLCustomButtonSubClass, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLObjectLinksSupport, IZCLAnimateControl)
 public:
  using TCreateSignature = void(IZCLButtonOwner* AOwner);
  using TClickEvent = TDelegate<void(TZCLCustomButtonSubClass* Sender)>;

  explicit TZCLCustomButtonSubClass(IZCLButtonOwner* AOwner);
  ~TZCLCustomButtonSubClass() override;
  void BeforeDestruction() override;

  // Lays the button out inside R. The owner calls it again after anything that affects the layout
  // has changed, and sets bfEnabled beforehand, as the group box does.
  virtual void Calculate(const TRect& R);
  void Draw(TCanvas* Canvas);
  void Click();
  void Invalidate();
  void Refresh();
  virtual void KeyDown(Word Key);
  virtual void KeyUp(Word Key);
  void MouseDown(TMouseButton Button, const TPoint& P);
  void MouseMove(TShiftState Shift, const TPoint& P);
  void MouseUp(TMouseButton Button, const TPoint& P);
  bool HasFlag(TZCLButtonFlag Flag) const { return FFlags.Contains(Flag); }
  void SetFlag(TZCLButtonFlag Flag, bool Value);
  void UpdateState();
  virtual bool IsTransparent();

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  const TRect& GetBounds() const { return FBounds; }
  const TRect& GetButtonRect() const { return FButtonRect; }
  const TRect& GetFocusRect() const { return FFocusRect; }
  const TRect& GetTextRect() const { return FTextRect; }
  TZCLButtonFlags GetFlags() const { return FFlags; }
  TZCLButtonState GetState() const { return FState; }
  IZCLButtonOwner* GetOwner() const { return FOwner; }
  Integer Tag = 0;
  TClickEvent OnClick;

  // IZCLAnimateControl
  void Animate() override { Invalidate(); }

 protected:
  virtual TZCLButtonState CalculateState();
  virtual TColor GetTextColor();
  // Empty hook for descendants, so an override has no inherited work to preserve.
  virtual void StateChanged() {}
  virtual bool CanAnimate() { return true; }
  virtual void PrepareCanvas(TCanvas* Canvas);
  virtual void DrawBackground(TCanvas* Canvas, const TRect& R) = 0;
  virtual void DrawContent(TCanvas* Canvas);
  virtual void DrawFocusRect(TCanvas* Canvas);

  // This and the next two getters go to the owner each time, so a style or font replaced there is
  // picked up without telling the sub-class.
  TFont* GetFont() { return FOwner->ButtonOwnerGetFont(); }
  Integer GetDPI() { return FOwner->GetCurrentDpi(); }
  TZCLStyleButton* GetStyle() { return FOwner->ButtonOwnerGetStyle(); }
  TSize GetFrameSize();
  // Converts a design measure to the owner's current DPI; sizes used in layout go through it so
  // that they follow a DPI change.
  Integer S(Integer Value) { return ScaleByDPI(Value, GetDPI()); }

  TRect FBounds;
  TRect FButtonRect;
  TRect FFocusRect;
  TRect FTextRect;
  String FCaption;
  // A new sub-class is enabled and has no other flag set.
  TZCLButtonFlags FFlags{bfEnabled};
  // Not owned and used without a null test, so the owner must outlive the sub-class and should
  // free it in its own destructor.
  IZCLButtonOwner* FOwner;
  TZCLButtonState FState = bstNormal;
  TAlignment FAlignment = taCenter;

 private:
  void Release(bool AClick);
};

// Adds an arrow and an image beside the text. CalculateArrowRect and CalculateImageRect take the
// rectangle by reference and can cut their share from it, while CalculateTextRect can only read
// what it is given.
class TZCLButtonSubClass : public TZCLCustomButtonSubClass {
  ZCL_CLASS(TZCLButtonSubClass, TZCLCustomButtonSubClass)
 public:
  using TZCLCustomButtonSubClass::TZCLCustomButtonSubClass;
  void Calculate(const TRect& R) override;

  bool HasArrow = false;
  // -1 stands for no image.
  Integer ImageIndex = -1;
  // 0 whole button, 1 main part of a split button, 2 its arrow part.
  Byte Part = 0;
  const TRect& GetArrowRect() const { return FArrowRect; }
  const TRect& GetImageRect() const { return FImageRect; }

 protected:
  virtual void CalculateArrowRect(TRect& R);
  virtual void CalculateImageRect(TRect& R);
  virtual void CalculateTextRect(const TRect& R);
  virtual TZCLGlyph* GetGlyph();
  // Can be null, so callers need a test before using the list.
  virtual TCustomImageList* GetImages() { return FOwner->ButtonOwnerGetImages(); }
  void DrawBackground(TCanvas* Canvas, const TRect& R) override;
  void DrawContent(TCanvas* Canvas) override;

  TRect FArrowRect;
  TRect FImageRect;
};

// A windowed control that hosts one button sub-class.
class TZCLCustomButton : public TZCLCustomControl, public IZCLButtonOwner, public TDragDropSupport {
  ZCL_CLASS(TZCLCustomButton, TZCLCustomControl)
  RTL_INTERFACES(TZCLCustomControl, IZCLButtonOwner)
  VCL_MESSAGES()
 public:
  explicit TZCLCustomButton(TComponent* AOwner);
  ~TZCLCustomButton() override;
  // CreateStyle and CreateSubClass are pure virtual here, and C++ would not dispatch them to a
  // descendant from this class's constructor. Work that depends on them has to wait until the
  // whole object is constructed.
  void AfterConstruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLCustomButton>& D);

  // Forwards without a null test, so it must not be called before FSubClass exists.
  TAlignment GetAlignment() const { return FSubClass->GetAlignment(); }
  void SetAlignment(TAlignment Value) { FSubClass->SetAlignment(Value); }
  // Reading order follows the parent's; this platform lays text out left to right only, so the
  // value is kept for stored forms.
  bool GetParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool Value) { FParentBiDiMode = Value; }
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  TZCLStyleButton* GetStyle() const { return FStyle; }
  void SetStyle(TZCLStyleButton* Value);
  TZCLCustomButtonSubClass* GetSubClass() const { return FSubClass; }

  // IZCLControl
  Integer GetCurrentDpi() override { return GetCurrentPPI(); }
  bool IsControlEnabled() override { return GetEnabled(); }
  // The qualification matters: an unqualified call would find this override again and recurse
  // without end.
  void InvalidateRect(const TRect& Rect) override { TZCLCustomControl::InvalidateRect(Rect); }
  void UpdateControl() override { Update(); }
  TPoint ControlClientToScreen(const TPoint& Point) override { return ClientToScreen(Point); }
  TPoint ControlScreenToClient(const TPoint& Point) override { return ScreenToClient(Point); }
  // IZCLButtonOwner
  TFont* ButtonOwnerGetFont() override { return GetFont(); }
  // Goes through the virtual GetImages, which is how the list held by TZCLSimpleButton reaches the
  // sub-class.
  TCustomImageList* ButtonOwnerGetImages() override { return GetImages(); }
  // Goes through GetButtonStyle rather than FStyle, so a descendant can draw with another style
  // without replacing the property.
  TZCLStyleButton* ButtonOwnerGetStyle() override { return GetButtonStyle(); }
  void ButtonOwnerRecalculate() override { FullRefresh(); }
  void MouseLeave() override;

 protected:
  virtual void Calculate(const TRect& R);
  virtual TZCLStyleButton* CreateStyle() = 0;
  virtual TZCLCustomButtonSubClass* CreateSubClass() = 0;
  virtual TCustomImageList* GetImages() { return nullptr; }
  virtual TZCLStyleButton* GetButtonStyle() { return FStyle; }
  // Has the signature of TClickEvent, so it can be bound to the OnClick of the sub-class.
  void SubClassClick(TZCLCustomButtonSubClass* Sender);
  bool DialogChar(TMessage& Message) override;
  void BoundsChanged() override;
  void DoGetHint(const TPoint& Point, String& Hint) override;
  void FocusChanged() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Paint() override;
  void ResourceChanged() override;
  void SetTargetDPI(Integer Value) override;
  void UpdateTransparency() override;
  // The message handlers are not virtual: they are found through the message table, and a class
  // that handles the same message must pass it on to the inherited table itself.
  void CMEnabledChanged(TMessage& Message);
  void CMTextChanged(TMessage& Message);
  void CMHintShow(TMessage& Message);
  void WMLButtonDown(TMessage& Message);

  TZCLStyleButton* FStyle = nullptr;
  TZCLCustomButtonSubClass* FSubClass = nullptr;
  bool FShowCaption = true;
  bool FParentBiDiMode = true;
};

class TZCLSimpleButton : public TZCLCustomButton, public IZCLGlyph {
  friend class TZCLSimpleButtonActionLink;
  ZCL_CLASS(TZCLSimpleButton, TZCLCustomButton)
  RTL_INTERFACES(TZCLCustomButton, IZCLGlyph)
  VCL_MESSAGES()
 public:
  explicit TZCLSimpleButton(TComponent* AOwner);
  ~TZCLSimpleButton() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLSimpleButton>& D);
  void Click() override;

  bool GetCancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value);
  // The down state lives solely in the flags of the sub-class; the button keeps no copy that could
  // drift apart from it.
  bool GetDown() const { return FSubClass->HasFlag(bfDown); }
  void SetDown(bool Value) { FSubClass->SetFlag(bfDown, Value); }
  TZCLGlyph* GetGlyph() override;
  TZCLGlyph* GetGlyphProperty() const { return FGlyph; }
  void SetGlyph(TZCLGlyph* Value);
  bool IsGlyphStored() const;
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  bool IsImageIndexStored() const;
  // Public reader of the same field that the protected GetImages hands to the sub-class.
  TCustomImageList* GetImagesProperty() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

 protected:
  virtual void PerformClick();
  TZCLStyleButton* CreateStyle() override;
  TZCLCustomButtonSubClass* CreateSubClass() override;
  TCustomImageList* GetImages() override { return FImages; }
  void Calculate(const TRect& R) override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  // VCL calls this when another component is being removed, which is the moment to let go of plain
  // pointers such as FImages.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetTargetDPI(Integer Value) override;
  // VCL offers dialog keys such as Enter and Esc to controls through this message, so a button can
  // answer as default or cancel button without having the focus.
  void CMDialogKey(TMessage& Message);
  void CMFocusChanged(TMessage& Message);
  void ImagesChanged(TObject* Sender);

  bool FCancel = false;
  bool FDefault = false;
  TZCLGlyph* FGlyph;
  // Lets the image list report its changes to the button, since the list itself does not know the
  // controls that draw from it.
  TChangeLink* FImageChangeLink;
  Integer FImageIndex = -1;
  TCustomImageList* FImages = nullptr;
  TModalResult FModalResult = 0;
};

// Also carries the action's image index, as long as the button still shows that image.
class TZCLSimpleButtonActionLink : public TControlActionLink {
  ZCL_CLASS(TZCLSimpleButtonActionLink, TControlActionLink)
 public:
  using TControlActionLink::TControlActionLink;
  bool IsImageIndexLinked() override;
  void SetImageIndex(Integer Value) override;
  void ActionChange(TBasicAction* Action, bool CheckDefaults) override;
};

enum TZCLButtonKind : Byte { sbkNormal, sbkDropDown, sbkDropDownButton };
ZCL_ENUM(TZCLButtonKind, sbkNormal, sbkDropDown, sbkDropDownButton);

// A button with a drop-down menu, optionally split into a main part and an arrow part.
class TZCLButton : public TZCLSimpleButton {
  ZCL_CLASS(TZCLButton, TZCLSimpleButton)
 public:
  explicit TZCLButton(TComponent* AOwner);
  ~TZCLButton() override;
  static void DeclareProperties(TClassDeclaration<TZCLButton>& D);

  TPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* Value);
  TZCLButtonKind GetKind() const { return FKind; }
  void SetKind(TZCLButtonKind Value);
  TZCLButtonSubClass* GetArrowSubClass() const { return FArrowSubClass; }
  TNotifyEvent OnDropDownClick;
  // The base classes know nothing of FArrowSubClass. Input, painting, layout and enabling are
  // overridden here because two sub-classes share one window and both have to be kept up to date.
  void MouseLeave() override;

 protected:
  void Calculate(const TRect& R) override;
  void PerformClick() override;
  // Takes the sender as a sub-class, matching TClickEvent, so the arrow part can have a click
  // handler separate from the main part.
  void DropDownClick(TZCLCustomButtonSubClass* Sender);
  void DropDownMenu();
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void UpdateTransparency() override;
  void CMEnabledChanged(TMessage& Message);
  VCL_MESSAGES()

 private:
  // Hosted by the same control as FSubClass, so both parts draw with the same font and style.
  TZCLButtonSubClass* FArrowSubClass;
  // Null when no menu is assigned. The menu is a separate component and may be freed before the
  // button.
  TPopupMenu* FDropDownMenu = nullptr;
  TZCLButtonKind FKind = sbkNormal;
};

void RegisterButtonClasses();
