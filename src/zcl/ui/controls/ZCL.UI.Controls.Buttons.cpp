/*
 * Implements push buttons that leave layout, state and painting to sub-class objects, so that one
 * control can hold a main part and a separate arrow part. The control forwards mouse, key, focus,
 * enabled and caption changes to its sub-class, which keeps a set of flags, derives one visual
 * state from them and repaints through the owner when that state changes. A completed press raises
 * the sub-class's OnClick, which leads back to the control's Click and from there to the action,
 * the modal result or a drop-down menu. The style supplies text colours and texture frames, picked
 * by state and part. Style and main sub-class are made in AfterConstruction, so code that can run
 * earlier tests them for null. Rectangles are cached by Calculate, which has to run again whenever
 * bounds, caption, images or kind change.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"

#include "os/OS.Text.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.Menus.h"
#include "vcl/VCL.Messages.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.ImageList.h"

// ---- style ----------------------------------------------------------------------------------

void TZCLStyleButton::DeclareProperties(TClassDeclaration<TZCLStyleButton>& D) {
  // The number is the index handed to the shared getter and setter, and must match the GetColor(n)
  // calls in InitializeResources. Colours and textures are numbered separately, so Texture can
  // also use 0.
  D.Property(u"ColorText", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorTextHover", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorTextPressed", 2, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorTextDisabled", 3, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"Texture", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

void TZCLStyleButton::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"Buttons.Colors.Text", false);
  GetColor(1)->InitializeAsRef(u"Buttons.Colors.TextHover", false);
  GetColor(2)->InitializeAsRef(u"Buttons.Colors.TextPressed", false);
  GetColor(3)->InitializeAsRef(u"Buttons.Colors.TextDisabled", false);
  InitializeTextures();
}

void TZCLStyleButton::InitializeTextures() { GetTexture()->InitializeDefault(u"Buttons.Textures.Button"); }

// Normal and focused have no colour of their own and take the default branch to ColorText.
TColor TZCLStyleButton::GetTextColor(TZCLButtonState State) {
  TColor result;
  switch (State) {
    case bstHover: result = GetColorTextHover()->GetAsColor(); break;
    case bstPressed: result = GetColorTextPressed()->GetAsColor(); break;
    case bstDisabled: result = GetColorTextDisabled()->GetAsColor(); break;
    default: result = GetColorText()->GetAsColor(); break;
  }
  // A state colour left at clDefault falls back to the normal text colour, so a skin need not
  // define all four.
  if (result == clDefault) result = GetColorText()->GetAsColor();
  return result;
}

void TZCLStyleButton::Draw(TCanvas* Canvas, const TRect& R, TZCLButtonState State, Integer Part) {
  // Frames lie in runs of five, one frame for each state and one run for each part. A state with
  // value 3 in part 2 uses frame 3 + 5 * 2 = 13. Adding a state to the enumeration would shift the
  // frames of the later parts.
  GetTexture()->Draw(Canvas, R, State + 5 * Part, true, 255);
}

void TZCLStyleButton::DrawCheckMark(TCanvas* Canvas, const TRect& R, TZCLButtonState State,
                                    TCheckBoxState CheckState) {
  // Here the check state selects the run of five instead of the part: unchecked starts at frame 0,
  // checked at 5 and grayed at 10.
  GetTexture()->Draw(Canvas, R, State + 5 * Integer(CheckState), true, 255);
}

// ---- sub-class ------------------------------------------------------------------------------

TZCLCustomButtonSubClass::TZCLCustomButtonSubClass(IZCLButtonOwner* AOwner) : FOwner(AOwner) {}

TZCLCustomButtonSubClass::~TZCLCustomButtonSubClass() = default;

// Runs while the object is still whole. Animations hold painters bound to this sub-class, so they
// have to go first; releasing the links is what lets the weak reference in Release notice that the
// sub-class has been destroyed.
void TZCLCustomButtonSubClass::BeforeDestruction() {
  RemoveAnimations(this);
  TZCLObjectLinks::Release(this);
  inherited::BeforeDestruction();
}

// The plain layout gives the whole area to the button face and leaves the text and focus
// rectangles untouched; TZCLButtonSubClass replaces it to fill those too.
void TZCLCustomButtonSubClass::Calculate(const TRect& R) {
  FBounds = R;
  FButtonRect = R;
}

// The order of the tests is the priority of the flags. Disabled beats everything, and a button
// that is both focused and hovered shows as hover. Down looks the same as pressed, and default
// looks the same as focused.
TZCLButtonState TZCLCustomButtonSubClass::CalculateState() {
  if (!HasFlag(bfEnabled)) return bstDisabled;
  if (HasFlag(bfPressed) || HasFlag(bfDown)) return bstPressed;
  if (HasFlag(bfHover)) return bstHover;
  if (HasFlag(bfFocused) || HasFlag(bfDefault)) return bstFocused;
  return bstNormal;
}

// Uses the cached FState, not a fresh CalculateState, so text and background agree even while
// UpdateState is drawing the frames of an animation.
TColor TZCLCustomButtonSubClass::GetTextColor() { return GetStyle()->GetTextColor(FState); }

bool TZCLCustomButtonSubClass::IsTransparent() {
  TZCLSkinImage* image = GetStyle()->GetTexture()->GetCurrentImage();
  // With no current image the part counts as opaque.
  return image && image->HasAlpha();
}

TSize TZCLCustomButtonSubClass::GetFrameSize() { return GetStyle()->GetTexture()->GetFrameSize(); }

void TZCLCustomButtonSubClass::PrepareCanvas(TCanvas* Canvas) {
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetFont()->SetColor(GetTextColor());
  // The brush must end up clear, so that text is drawn over the button face without filling a box
  // behind it.
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
}

void TZCLCustomButtonSubClass::DrawContent(TCanvas* Canvas) {
  if (FCaption.empty()) return;
  PrepareCanvas(Canvas);
  UINT flags = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
  flags |= FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER;
  // Draws with a copy, which keeps the rectangle cached by Calculate unchanged whatever the call
  // does with its argument.
  TRect r = FTextRect;
  CanvasDrawText(Canvas, r, FCaption, flags);
}

void TZCLCustomButtonSubClass::DrawFocusRect(TCanvas* Canvas) { DrawDottedFrame(Canvas, FFocusRect, GetTextColor()); }

void TZCLCustomButtonSubClass::Draw(TCanvas* Canvas) {
  HRGN saved = nullptr;
  // When the clip region cannot be set there is nothing to draw and nothing to restore, so this
  // returns before the try block.
  if (!ClipRegionPush(Canvas->GetHandle(), FBounds, saved)) return;
  try {
    AssignCanvasFont(Canvas, GetFont());
    // A running animation paints the background itself; only when there is none is the current
    // state drawn directly. Focus frame and content go on top in both cases.
    if (!AnimationManager()->Draw(this, Canvas, FButtonRect)) DrawBackground(Canvas, FButtonRect);
    if (HasFlag(bfFocused)) DrawFocusRect(Canvas);
    DrawContent(Canvas);
  } catch (...) {
    // The canvas handle outlives this call, so the old clip region has to be put back on an
    // exception as well as on the normal path.
    ClipRegionPop(Canvas->GetHandle(), saved);
    throw;
  }
  ClipRegionPop(Canvas->GetHandle(), saved);
}

void TZCLCustomButtonSubClass::Click() {
  if (OnClick) OnClick(this);
}

void TZCLCustomButtonSubClass::Invalidate() { FOwner->InvalidateRect(FBounds); }

// For changes that can move things inside the button: the owner lays out again first, and the
// repaint then uses the new rectangles.
void TZCLCustomButtonSubClass::Refresh() {
  FOwner->ButtonOwnerRecalculate();
  Invalidate();
}

void TZCLCustomButtonSubClass::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Refresh();
}

void TZCLCustomButtonSubClass::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Refresh();
}

void TZCLCustomButtonSubClass::SetFlag(TZCLButtonFlag Flag, bool Value) {
  // An unchanged flag ends here, which lets callers set flags on every mouse move without causing
  // repaints.
  if (HasFlag(Flag) == Value) return;
  if (Value)
    FFlags.Include(Flag);
  else
    FFlags.Exclude(Flag);
  // Losing the focus releases a pressed button without a click.
  if (Flag == bfFocused && !Value) FFlags.Exclude(bfPressed);
  UpdateState();
}

void TZCLCustomButtonSubClass::UpdateState() {
  const TZCLButtonState state = CalculateState();
  if (state == FState) return;
  // Only leaving hover for normal or focused fades; entering hover, pressing and disabling switch
  // at once. An empty rectangle, as before the first layout, gives nothing to animate.
  if (CanAnimate() && UIAnimationsEnabled && !FButtonRect.IsEmpty() && FState == bstHover &&
      (state == bstNormal || state == bstFocused)) {
    auto* animation = new TZCLBitmapAnimation(this, FButtonRect, new TZCLAnimatorFadeOut());
    // DrawBackground reads FState, so the order matters: the start frame is taken while FState is
    // still hover, then FState changes, then the end frame is taken. Setting FState earlier would
    // make both frames the same.
    animation->DrawStartFrame(TZCLBitmapAnimation::TPainter(this, &TZCLCustomButtonSubClass::DrawBackground));
    FState = state;
    animation->DrawEndFrame(TZCLBitmapAnimation::TPainter(this, &TZCLCustomButtonSubClass::DrawBackground));
    animation->Run();
  }
  FState = state;
  StateChanged();
  Invalidate();
}

// Space only presses the button; the click comes when the key is released, as with the mouse.
void TZCLCustomButtonSubClass::KeyDown(Word Key) {
  if (Key == VK_SPACE) SetFlag(bfPressed, true);
}

void TZCLCustomButtonSubClass::KeyUp(Word Key) {
  // Escape drops the pressed flag directly, so the Space release that follows finds nothing
  // pressed and makes no click.
  if (Key == VK_ESCAPE)
    SetFlag(bfPressed, false);
  else if (Key == VK_SPACE)
    Release(true);
}

void TZCLCustomButtonSubClass::MouseDown(TMouseButton Button, const TPoint& P) {
  // The flag is assigned, not just set: a press with another button, or outside the bounds, clears
  // a press already in progress.
  SetFlag(bfPressed, HasFlag(bfEnabled) && FBounds.Contains(P) && Button == TMouseButton::Left);
}

void TZCLCustomButtonSubClass::MouseMove(TShiftState Shift, const TPoint& P) {
  // Hover needs the left button up, so dragging across the button with it held does not light it.
  // The pressed flag is not touched here and stays set when the pointer leaves.
  SetFlag(bfHover, HasFlag(bfEnabled) && FBounds.Contains(P) && !Shift.Contains(ssLeft));
}

void TZCLCustomButtonSubClass::MouseUp(TMouseButton Button, const TPoint& P) {
  // A release outside the bounds, or of another button, still ends the press but makes no click.
  Release(Button == TMouseButton::Left && FBounds.Contains(P));
}

// Common end of mouse and keyboard presses. Without a press that began here it does nothing, so a
// mouse button pressed elsewhere and released over this one does not click.
void TZCLCustomButtonSubClass::Release(bool AClick) {
  if (!HasFlag(bfPressed)) return;
  // The click handler may free the button (and this sub-class with it).
  TZCLCustomButtonSubClass* self = nullptr;
  TZCLObjectLinks::RegisterWeakReference(this, self);
  try {
    if (AClick) Click();
  } catch (...) {
    if (self) TZCLObjectLinks::UnregisterWeakReference(self);
    throw;
  }
  // A null self means the handler destroyed this object, so no member may be touched from here on.
  if (!self) return;
  TZCLObjectLinks::UnregisterWeakReference(self);
  // Cleared only after the handler returns, so the button looks pressed while its click is being
  // handled.
  SetFlag(bfPressed, false);
}

// ---- button sub-class -----------------------------------------------------------------------

void TZCLButtonSubClass::Calculate(const TRect& R) {
  // Space is handed out in a fixed order, each step shrinking what is left: arrow from the right,
  // image from the left, text last. For a 120 by 25 button with offsets of 3 on each side, the
  // focus frame spans 3 to 117 across and the content 4 to 116.
  FBounds = R;
  FButtonRect = R;
  TRect content = R;
  const TRect offsets = GetStyle()->GetTexture()->GetContentOffsets();
  content.Left += offsets.Left;
  content.Top += offsets.Top;
  content.Right -= offsets.Right;
  content.Bottom -= offsets.Bottom;
  FFocusRect = content;
  content.Inflate(-1, -1);
  // Both are reset first because the steps below return early when there is no arrow or image, and
  // DrawContent takes a non-empty FImageRect as the sign that there is one to draw.
  FArrowRect = TRect();
  FImageRect = TRect();
  CalculateArrowRect(content);
  CalculateImageRect(content);
  CalculateTextRect(content);
}

void TZCLButtonSubClass::CalculateArrowRect(TRect& R) {
  if (!HasArrow) return;
  FArrowRect = R;
  // Part 2 is the separate arrow part, whose arrow gets the whole content area. Elsewhere the
  // arrow is a strip at the right: with S leaving sizes as they are and R.Right at 116, it spans
  // 104 to 111 and the text must end by 99.
  if (Part != 2) {
    FArrowRect.Right -= S(5);
    FArrowRect.Left = FArrowRect.Right - S(7);
  }
  R.Right = FArrowRect.Left - S(5);
  // Leaves no width for a caption in the arrow part.
  if (Part == 2) R.Right = R.Left;
}

// The glyph belongs to the owner and is fetched through its interface on each call, so nothing is
// cached here. Owners without that interface simply have no glyph.
TZCLGlyph* TZCLButtonSubClass::GetGlyph() {
  IPtr<IZCLGlyph> glyph;
  if (Supports(static_cast<IInterface*>(FOwner), glyph)) return glyph->GetGlyph();
  return nullptr;
}

void TZCLButtonSubClass::CalculateImageRect(TRect& R) {
  if (Part == 2) return;
  TZCLGlyph* glyph = GetGlyph();
  TCustomImageList* images = GetImages();
  // A non-empty glyph wins over the image list. DrawContent repeats this choice, and the two must
  // agree or the image is drawn in a rectangle sized for the other source.
  const bool hasGlyph = glyph && !glyph->IsEmpty();
  if (!hasGlyph && !(images && ImageIndex >= 0)) return;
  const TSize size = hasGlyph ? glyph->GetFrameSize() : GetImageListSize(images, GetDPI());
  // With a caption the image stays at the left edge, whatever the text alignment; without one it
  // is centred. For content from 4 to 116 and a 16 wide image, that is a left edge of 4 or of 4 +
  // (112 - 16) / 2 = 52.
  if (!FCaption.empty()) {
    FImageRect = TRect(R.Left, R.Top, R.Left + size.cx, R.Top + size.cy);
    FImageRect.Offset(0, (R.Height() - size.cy) / 2);
  } else {
    FImageRect = TRect(R.Left, R.Top, R.Left + size.cx, R.Top + size.cy);
    FImageRect.Offset((R.Width() - size.cx) / 2, (R.Height() - size.cy) / 2);
  }
  // The caption is aligned in what remains to the right of the image, not in the whole button.
  R.Left = FImageRect.Right + S(5);
}

void TZCLButtonSubClass::CalculateTextRect(const TRect& R) {
  FTextRect = R;
  FTextRect.Left += S(1);
  FTextRect.Right -= S(1);
}

void TZCLButtonSubClass::DrawBackground(TCanvas* Canvas, const TRect& R) { GetStyle()->Draw(Canvas, R, FState, Part); }

void TZCLButtonSubClass::DrawContent(TCanvas* Canvas) {
  inherited::DrawContent(Canvas);
  if (HasArrow) {
    const Integer w = S(7), h = S(3);
    const TPoint origin(FArrowRect.Left + (FArrowRect.Width() - w) / 2, FArrowRect.Top + (FArrowRect.Height() - h) / 2);
    const TColor colour = GetTextColor();
    // The inherited call leaves the brush clear when it draws a caption and does not touch it when
    // there is none, so the fill is set up afresh here.
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->GetBrush()->SetColor(colour);
    Canvas->GetPen()->SetColor(colour);
    // A triangle pointing down. With w = 7 and h = 3 its corners are (0,0), (6,0) and (3,3) from
    // the origin.
    Canvas->Polygon({origin, TPoint(origin.X + w - 1, origin.Y), TPoint(origin.X + (w - 1) / 2, origin.Y + h)});
  }
  if (!FImageRect.IsEmpty()) {
    const bool enabled = FState != bstDisabled;
    TZCLGlyph* glyph = GetGlyph();
    if (glyph && !glyph->IsEmpty())
      glyph->Draw(Canvas, FImageRect, enabled, 255);
    else
      DrawImageListItem(Canvas, FImageRect, GetImages(), ImageIndex, enabled);
  }
}

// ---- custom button --------------------------------------------------------------------------

const TMessageTable& TZCLCustomButton::MessageTable() {
  // Built once and chained to the parent's table. An entry here takes the place of the inherited
  // handler, so each handler passes the message on itself when the parent should still see it.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLCustomButton::CMEnabledChanged),
                                    VCL_MESSAGE(CM_TEXTCHANGED, &TZCLCustomButton::CMTextChanged),
                                    VCL_MESSAGE(CM_HINTSHOW, &TZCLCustomButton::CMHintShow),
                                    VCL_MESSAGE(WM_LBUTTONDOWN, &TZCLCustomButton::WMLButtonDown)});
  return table;
}

TZCLCustomButton::TZCLCustomButton(TComponent* AOwner) : TZCLCustomControl(AOwner), TDragDropSupport(this) {
  SetCursor(crHandPoint);
  SetFocusOnClick(true);
  SetDoubleBuffered(true);
  SetTabStop(true);
  // The sub-class makes the clicks; quick second clicks arrive as single clicks.
  TControlStyle style = GetControlStyle();
  style.Exclude(csClickEvents);
  style.Exclude(csDoubleClicks);
  SetControlStyle(style);
  // The sub-class does not exist yet at this point, which is one reason BoundsChanged tests for
  // it.
  SetBounds(GetLeft(), GetTop(), 120, 25);
}

void TZCLCustomButton::AfterConstruction() {
  // CreateStyle and CreateSubClass are overridden by descendants, and a virtual call from the
  // constructor would not reach those overrides. The style comes first because layout and drawing
  // read it, and the first Calculate comes last because it needs both.
  FStyle = CreateStyle();
  FSubClass = CreateSubClass();
  FSubClass->OnClick = TZCLCustomButtonSubClass::TClickEvent(this, &TZCLCustomButton::SubClassClick);
  inherited::AfterConstruction();
  Calculate(GetClientRect());
}

TZCLCustomButton::~TZCLCustomButton() {
  // The sub-class goes before the style that it draws with.
  Free(FSubClass);
  FSubClass = nullptr;
  Free(FStyle);
  FStyle = nullptr;
}

// The defaults are the constructor's, so that a button saved with the other value reads back so.
void TZCLCustomButton::DeclareProperties(TClassDeclaration<TZCLCustomButton>& D) {
  using C = TZCLCustomButton;
  D.Publish(u"Action");
  D.Property(u"Alignment", &C::GetAlignment, &C::SetAlignment).Default(taCenter);
  D.Publish(u"Caption");
  D.Publish(u"Cursor").Default(crHandPoint);
  D.Publish(u"DoubleBuffered").Default(true);
  D.Property(u"DragCursor", &C::GetDragCursor, &C::SetDragCursor).Type(TypeInfoTCursor()).Default(crDrag);
  D.Property(u"DragKind", &C::GetDragKind, &C::SetDragKind).Default(dkDrag);
  D.Property(u"DragMode", &C::GetDragMode, &C::SetDragMode).Default(dmManual);
  D.Property(u"FocusOnClick", &TZCLCustomControl::GetFocusOnClick, &TZCLCustomControl::SetFocusOnClick).Default(true);
  D.Publish(u"Font");
  D.Publish(u"ParentColor");
  D.Property(u"ParentBiDiMode", &C::GetParentBiDiMode, &C::SetParentBiDiMode).Default(true);
  D.Publish(u"ParentFont");
  D.Publish(u"PopupMenu");
  D.Property(u"ResourceCollection", &TZCLCustomControl::GetResourceCollection,
             &TZCLCustomControl::SetResourceCollection);
  D.Property(u"ShowCaption", &C::GetShowCaption, &C::SetShowCaption).Default(true);
  D.Property(u"Style", &C::GetStyle, &C::SetStyle);
  D.Publish(u"TabStop").Default(true);
  for (const Char* event : {u"OnClick", u"OnContextPopup", u"OnMouseDown", u"OnMouseEnter", u"OnMouseLeave",
                            u"OnMouseMove", u"OnMouseUp"})
    D.Publish(event);
  D.Event(u"OnDragDrop", &C::OnDragDrop);
  D.Event(u"OnDragOver", &C::OnDragOver);
  D.Event(u"OnEndDock", &C::OnEndDock);
  D.Event(u"OnEndDrag", &C::OnEndDrag);
  D.Event(u"OnStartDock", &C::OnStartDock);
  D.Event(u"OnStartDrag", &C::OnStartDrag);
}

// With DragMode dmAutomatic the press begins a drag instead of pressing the button.
void TZCLCustomButton::WMLButtonDown(TMessage& Message) {
  // When a drag begins, the inherited handler is skipped, so no MouseDown reaches the sub-class
  // and it never becomes pressed.
  if (!BeginAutoDrag()) InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomButton::SubClassClick(TZCLCustomButtonSubClass*) { Click(); }

void TZCLCustomButton::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  // The control keeps its caption; only the sub-class is given an empty one. That also makes the
  // layout centre the image, and hint and accelerator key still work from the real text.
  if (FSubClass) FSubClass->SetCaption(FShowCaption ? GetCaption() : String());
}

// Copies the values into the button's own style object; the caller keeps ownership of Value.
void TZCLCustomButton::SetStyle(TZCLStyleButton* Value) { FStyle->Assign(Value); }

void TZCLCustomButton::Calculate(const TRect& R) {
  if (FSubClass) FSubClass->Calculate(R);
}

void TZCLCustomButton::BoundsChanged() {
  inherited::BoundsChanged();
  if (FSubClass) Calculate(GetClientRect());
}

void TZCLCustomButton::Paint() {
  if (FSubClass) FSubClass->Draw(GetCanvas());
}

void TZCLCustomButton::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  if (FStyle) FStyle->SetTargetDPI(Value);
}

void TZCLCustomButton::ResourceChanged() {
  inherited::ResourceChanged();
  FullRefresh();
}

void TZCLCustomButton::UpdateTransparency() {
  // Must be set before the inherited call, which then works with the current value.
  SetTransparent(FSubClass && FSubClass->IsTransparent());
  inherited::UpdateTransparency();
}

void TZCLCustomButton::FocusChanged() {
  inherited::FocusChanged();
  // In the designer the button never shows as focused. Elsewhere, losing the focus also cancels a
  // press, through SetFlag.
  if (!GetComponentState().Contains(csDesigning) && FSubClass) FSubClass->SetFlag(bfFocused, Focused());
  Invalidate();
}

void TZCLCustomButton::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (FSubClass) FSubClass->SetFlag(bfEnabled, GetEnabled());
}

void TZCLCustomButton::CMTextChanged(TMessage& Message) {
  if (FSubClass) FSubClass->SetCaption(FShowCaption ? GetCaption() : String());
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomButton::CMHintShow(TMessage& Message) {
  // No hint while the button is held down.
  if (FSubClass && FSubClass->HasFlag(bfPressed)) {
    Message.Result = 1;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomButton::DoGetHint(const TPoint& Point, String& Hint) {
  // With the caption hidden, its text serves as the hint, unless a hint has already been given.
  if (!FShowCaption && Hint.empty()) Hint = GetCaption();
  inherited::DoGetHint(Point, Hint);
}

bool TZCLCustomButton::DialogChar(TMessage& Message) {
  // Tests the control's caption, so the accelerator works even while the caption is hidden. The
  // click goes straight to Click, so the button is not shown pressed.
  if (IsAccel(static_cast<Char>(Message.WParam), GetCaption()) && CanFocus()) {
    SetFocus();
    Click();
    return true;
  }
  return false;
}

void TZCLCustomButton::MouseLeave() {
  inherited::MouseLeave();
  if (!FSubClass) return;
  // The bounds start at the client origin, so (-1, -1) always lies outside them and this clears
  // the hover flag.
  FSubClass->MouseMove(TShiftState(), TPoint(-1, -1));
  FSubClass->Invalidate();
}

void TZCLCustomButton::KeyDown(Word& Key, TShiftState Shift) {
  // Key is passed by reference and the inherited call comes first, so a key changed there reaches
  // the sub-class in its changed form.
  inherited::KeyDown(Key, Shift);
  if (FSubClass) FSubClass->KeyDown(Key);
}

void TZCLCustomButton::KeyUp(Word& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  if (FSubClass) FSubClass->KeyUp(Key);
}

void TZCLCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (FSubClass) FSubClass->MouseDown(Button, TPoint(X, Y));
}

void TZCLCustomButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  if (FSubClass) FSubClass->MouseMove(Shift, TPoint(X, Y));
}

void TZCLCustomButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // This may raise the click, whose handler may free the button, so nothing that uses the button
  // may be added after it.
  if (FSubClass) FSubClass->MouseUp(Button, TPoint(X, Y));
}

// ---- simple button --------------------------------------------------------------------------

const TMessageTable& TZCLSimpleButton::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_DIALOGKEY, &TZCLSimpleButton::CMDialogKey),
                                    VCL_MESSAGE(CM_FOCUSCHANGED, &TZCLSimpleButton::CMFocusChanged)});
  return table;
}

TZCLSimpleButton::TZCLSimpleButton(TComponent* AOwner)
    : TZCLCustomButton(AOwner), FGlyph(Create<TZCLGlyph>(static_cast<TObject*>(this))), FImageChangeLink(new TChangeLink) {
  FImageChangeLink->OnChange = TNotifyEvent(this, &TZCLSimpleButton::ImagesChanged);
}

TZCLSimpleButton::~TZCLSimpleButton() {
  Free(FImageChangeLink);
  Free(FGlyph);
}

void TZCLSimpleButton::BeforeDestruction() {
  // Detaches from the image list while the change link still exists; the destructor frees the
  // link, and the list must not be left holding it.
  SetImages(nullptr);
  inherited::BeforeDestruction();
}

void TZCLSimpleButton::DeclareProperties(TClassDeclaration<TZCLSimpleButton>& D) {
  D.Property(u"Cancel", &TZCLSimpleButton::GetCancel, &TZCLSimpleButton::SetCancel).Default(false);
  D.Property(u"Default", &TZCLSimpleButton::GetDefault, &TZCLSimpleButton::SetDefault).Default(false);
  D.Property(u"Down", &TZCLSimpleButton::GetDown, &TZCLSimpleButton::SetDown).Default(false);
  D.Property(u"Glyph", &TZCLSimpleButton::GetGlyphProperty, &TZCLSimpleButton::SetGlyph)
      .Stored(&TZCLSimpleButton::IsGlyphStored);
  D.Property(u"ImageIndex", &TZCLSimpleButton::GetImageIndex, &TZCLSimpleButton::SetImageIndex)
      .Stored(&TZCLSimpleButton::IsImageIndexStored);
  D.Property(u"Images", &TZCLSimpleButton::GetImagesProperty, &TZCLSimpleButton::SetImages);
  D.Property(u"ModalResult", &TZCLSimpleButton::GetModalResult, &TZCLSimpleButton::SetModalResult).Default(0);
}

TZCLStyleButton* TZCLSimpleButton::CreateStyle() { return Create<TZCLStyleButton>(static_cast<TObject*>(this)); }

TZCLCustomButtonSubClass* TZCLSimpleButton::CreateSubClass() { return new TZCLButtonSubClass(this); }

// An empty glyph is reported as none, which lets the layout fall back to the image list.
TZCLGlyph* TZCLSimpleButton::GetGlyph() { return FGlyph && !FGlyph->IsEmpty() ? FGlyph : nullptr; }

void TZCLSimpleButton::SetGlyph(TZCLGlyph* Value) { FGlyph->Assign(Value); }

bool TZCLSimpleButton::IsGlyphStored() const { return !FGlyph->IsEmpty(); }

// With an action attached, the index is saved only when it differs from the action's; otherwise
// only when it is not the default of -1.
bool TZCLSimpleButton::IsImageIndexStored() const {
  auto* action = dynamic_cast<TCustomAction*>(GetAction());
  if (action) return action->GetImageIndex() != FImageIndex;
  return FImageIndex != -1;
}

void TZCLSimpleButton::SetImageIndex(Integer Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  if (FImages) FullRefresh();
}

// The list is not owned. Its change link keeps the picture current, and the free notification lets
// Notification clear the pointer when the list is destroyed. Both are removed from the old list
// before the new one is taken.
void TZCLSimpleButton::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImageChangeLink);
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink);
    FImages->FreeNotification(this);
  }
  FullRefresh();
}

void TZCLSimpleButton::ImagesChanged(TObject*) { FullRefresh(); }

void TZCLSimpleButton::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

void TZCLSimpleButton::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  FGlyph->SetTargetDPI(Value);
}

void TZCLSimpleButton::Calculate(const TRect& R) {
  // The sub-class holds its own copy of the index and reads it during layout, so the copy has to
  // be refreshed before the inherited Calculate.
  if (auto* sub = dynamic_cast<TZCLButtonSubClass*>(FSubClass)) sub->ImageIndex = FImageIndex;
  inherited::Calculate(R);
}

void TZCLSimpleButton::SetDefault(bool Value) {
  if (FDefault == Value) return;
  FDefault = Value;
  if (!HandleAllocated()) return;
  if (TCustomForm* form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->GetActiveControl()));
}

void TZCLSimpleButton::PerformClick() { TControl::Click(); }

// Every route to a click ends here: sub-class, accelerator and dialog key. The modal result is
// read after PerformClick, so a handler can still change it.
void TZCLSimpleButton::Click() {
  if (!GetEnabled()) return;
  PerformClick();
  if (FModalResult != 0)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
}

void TZCLSimpleButton::CMDialogKey(TMessage& Message) {
  const TShiftState shift = KeyDataToShiftState(Message.LParam);
  const bool plain = !shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
  const Word key = static_cast<Word>(Message.WParam);
  // Enter clicks the focused or default button and Escape the one marked Cancel, in both cases
  // only without Shift, Ctrl or Alt. A result of 1 marks the key as handled; other keys go on to
  // the parent class.
  if (plain && CanFocus() &&
      ((key == VK_RETURN && (FSubClass->HasFlag(bfFocused) || FSubClass->HasFlag(bfDefault))) ||
       (key == VK_ESCAPE && FCancel))) {
    Click();
    Message.Result = 1;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLSimpleButton::CMFocusChanged(TMessage& Message) {
  auto* focused = reinterpret_cast<TWinControl*>(Message.LParam);
  // A focused button of this family takes over Enter, so a default button gives up its flag
  // meanwhile. With OK as default and another such button focused, OK loses bfDefault; when the
  // focus moves to an edit box, OK gets it back.
  if (dynamic_cast<TZCLSimpleButton*>(focused))
    FSubClass->SetFlag(bfDefault, FDefault && focused == this);
  else
    FSubClass->SetFlag(bfDefault, FDefault);
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLSimpleButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  inherited::ActionChange(Sender, CheckDefaults);
  // With CheckDefaults set, the action's index is taken only if the button still has -1, so an
  // index chosen for the button itself survives.
  if (auto* action = dynamic_cast<TCustomAction*>(Sender))
    if (!CheckDefaults || FImageIndex == -1) SetImageIndex(action->GetImageIndex());
}

bool TZCLSimpleButtonActionLink::IsImageIndexLinked() {
  auto* button = dynamic_cast<TZCLSimpleButton*>(FClient);
  // The link holds only while both indexes are equal. Once the button gets an index of its own,
  // later changes in the action no longer overwrite it.
  return inherited::IsImageIndexLinked() && button && button->GetImageIndex() == CustomAction()->GetImageIndex();
}

void TZCLSimpleButtonActionLink::SetImageIndex(Integer Value) {
  // The static cast relies on IsImageIndexLinked having already checked the client's type.
  if (IsImageIndexLinked()) static_cast<TZCLSimpleButton*>(FClient)->SetImageIndex(Value);
}

void TZCLSimpleButtonActionLink::ActionChange(TBasicAction* Action, bool CheckDefaults) {
  inherited::ActionChange(Action, CheckDefaults);
  if (auto* button = dynamic_cast<TZCLSimpleButton*>(FClient)) button->ActionChange(Action, CheckDefaults);
}

// ---- button ---------------------------------------------------------------------------------

const TMessageTable& TZCLButton::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLButton::CMEnabledChanged)});
  return table;
}

TZCLButton::TZCLButton(TComponent* AOwner) : TZCLSimpleButton(AOwner), FArrowSubClass(new TZCLButtonSubClass(this)) {
  // Part 2 selects the arrow's texture frames and layout. The main sub-class uses part 1 beside a
  // separate arrow and part 0 when it fills the whole button.
  FArrowSubClass->Part = 2;
  FArrowSubClass->HasArrow = true;
  FArrowSubClass->OnClick = TZCLCustomButtonSubClass::TClickEvent(this, &TZCLButton::DropDownClick);
}

TZCLButton::~TZCLButton() { Free(FArrowSubClass); }

void TZCLButton::DeclareProperties(TClassDeclaration<TZCLButton>& D) {
  D.Property(u"DropDownMenu", &TZCLButton::GetDropDownMenu, &TZCLButton::SetDropDownMenu);
  D.Property(u"Kind", &TZCLButton::GetKind, &TZCLButton::SetKind).Default(sbkNormal);
  D.Event(u"OnDropDownClick", &TZCLButton::OnDropDownClick);
}

void TZCLButton::SetDropDownMenu(TPopupMenu* Value) {
  if (FDropDownMenu == Value) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = Value;
  // The menu is not owned; the free notification lets Notification drop the pointer when the menu
  // is destroyed.
  if (FDropDownMenu) FDropDownMenu->FreeNotification(this);
}

void TZCLButton::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDropDownMenu) FDropDownMenu = nullptr;
}

void TZCLButton::SetKind(TZCLButtonKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  UpdateTransparency();
  FullRefresh();
}

// Lays out both parts itself instead of calling the inherited version. With sbkDropDownButton, a
// width of 120 and a frame width of 15, the main part spans 0 to 105 and the arrow part 105 to
// 120. In the other kinds the arrow part has no width, and sbkDropDown draws its arrow inside the
// main part.
void TZCLButton::Calculate(const TRect& R) {
  TRect rest = R;
  const Integer arrowWidth = FKind == sbkDropDownButton ? FStyle->GetTexture()->GetFrameWidth() : 0;
  TRect arrow(rest.Right - arrowWidth, rest.Top, rest.Right, rest.Bottom);
  rest.Right = arrow.Left;
  if (FArrowSubClass) {
    FArrowSubClass->HasArrow = true;
    FArrowSubClass->Calculate(arrow);
  }
  if (auto* sub = dynamic_cast<TZCLButtonSubClass*>(FSubClass)) {
    sub->ImageIndex = FImageIndex;
    sub->HasArrow = FKind == sbkDropDown;
    sub->Part = FKind == sbkDropDownButton ? 1 : 0;
    sub->Calculate(rest);
  }
}

void TZCLButton::Paint() {
  inherited::Paint();
  if (FArrowSubClass && FKind == sbkDropDownButton) FArrowSubClass->Draw(GetCanvas());
}

void TZCLButton::UpdateTransparency() {
  bool transparent = FSubClass && FSubClass->IsTransparent();
  if (FKind == sbkDropDownButton && FArrowSubClass) transparent = transparent || FArrowSubClass->IsTransparent();
  SetTransparent(transparent);
  // Calls TZCLCustomControl directly, because the version in TZCLCustomButton would set the
  // transparency again from the main part alone.
  TZCLCustomControl::UpdateTransparency();
}

void TZCLButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // Both parts are told of the press, and each tests the point against its own bounds, so only the
  // one under the pointer becomes pressed.
  if (FKind == sbkDropDownButton) FArrowSubClass->MouseDown(Button, TPoint(X, Y));
}

void TZCLButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FKind == sbkDropDownButton) FArrowSubClass->MouseMove(Shift, TPoint(X, Y));
  inherited::MouseMove(Shift, X, Y);
}

void TZCLButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The arrow part's click may free the button.
  TZCLButton* self = nullptr;
  TZCLObjectLinks::RegisterWeakReference(this, self);
  if (FKind == sbkDropDownButton) FArrowSubClass->MouseUp(Button, TPoint(X, Y));
  // The weak reference in Release protects only the sub-class; this one is needed because the
  // inherited call below uses the button itself.
  if (!self) return;
  TZCLObjectLinks::UnregisterWeakReference(self);
  inherited::MouseUp(Button, Shift, X, Y);
}

void TZCLButton::MouseLeave() {
  // Both parts have to lose their hover, and the inherited method reaches only the main one.
  FArrowSubClass->MouseMove(TShiftState(), TPoint(-1, -1));
  inherited::MouseLeave();
}

void TZCLButton::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  FArrowSubClass->SetFlag(bfEnabled, GetEnabled());
}

void TZCLButton::KeyUp(Word& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  if (FKind == sbkDropDownButton && IsDropDownKey(Key, Shift)) {
    // Plays a full Space press on the arrow part, so the keyboard takes the same path through
    // Release to DropDownClick as the mouse does.
    FArrowSubClass->KeyDown(VK_SPACE);
    FArrowSubClass->KeyUp(VK_SPACE);
  }
}

void TZCLButton::PerformClick() {
  // The menu stands in for a click only when there is a menu and the click has no other purpose:
  // no handler, no action and no modal result.
  if (OnClick || GetAction() || FModalResult != 0 || !FDropDownMenu) {
    inherited::PerformClick();
    return;
  }
  if (FKind == sbkDropDownButton) {
    for (Integer i = 0; i < FDropDownMenu->GetItems()->GetCount(); ++i) {
      TMenuItem* item = FDropDownMenu->GetItems()->GetItem(i);
      // On a split button the main part runs the menu's default item. Without such an item, or in
      // the other kinds, the menu opens instead.
      if (item->GetDefault()) {
        item->Click();
        return;
      }
    }
  }
  DropDownMenu();
}

void TZCLButton::DropDownClick(TZCLCustomButtonSubClass*) {
  // A handler replaces the menu; the two never both run.
  if (OnDropDownClick)
    OnDropDownClick(this);
  else
    DropDownMenu();
}

void TZCLButton::DropDownMenu() {
  if (!FDropDownMenu) return;
  FDropDownMenu->SetPopupComponent(this);
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  IPtr<IZCLPopup> popup;
  // A menu that supports IZCLPopup gets the button's whole screen rectangle and can place itself
  // around it. An ordinary menu opens one pixel below the button: with the top at 200 and a height
  // of 25, at 226.
  if (Supports(static_cast<TObject*>(FDropDownMenu), popup))
    popup->PopupAt(TRect(origin.X, origin.Y, origin.X + GetWidth(), origin.Y + GetHeight()));
  else
    FDropDownMenu->Popup(origin.X, origin.Y + GetHeight() + 1);
}

void RegisterButtonClasses() {
  RegisterPropertiesLazily<TZCLStyleButton>();
  // TZCLCustomButton has its properties registered but is left out of the class list below, which
  // names only the style and the two finished buttons.
  RegisterPropertiesLazily<TZCLCustomButton>();
  RegisterPropertiesLazily<TZCLSimpleButton>();
  RegisterPropertiesLazily<TZCLButton>();
  RegisterClasses({TZCLStyleButton::StaticClass(), TZCLSimpleButton::StaticClass(), TZCLButton::StaticClass()});
  RegisterActionLinkClass(TZCLSimpleButton::StaticClass(), TZCLSimpleButtonActionLink::StaticClass());
}
