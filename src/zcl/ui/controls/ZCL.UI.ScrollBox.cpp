/*
 * Keeps content and bars in step through one number per bar: its tag holds the offset at which the
 * children now stand, while its position may already have moved on. A bar's scroll event, the
 * wheel and focus changes end in ScrollBy, which lets the bar limit the move, stores the new tag
 * and passes the real shift to ScrollContent. Layout runs the other way: AlignControls aligns the
 * children, then AlignScrollBars sizes the bars, and in the scroll box a changed range can scroll
 * the content back. The style and the parts exist only between AfterConstruction and destruction,
 * so code that may run outside that span tests them for null.
 */
#include "zcl/ui/controls/ZCL.UI.ScrollBox.h"

#include "os/OS.Windows.h"
#include "vcl/VCL.Messages.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"

// ---- bars, grip and style ---------------------------------------------------------------------

void TZCLInnerScrollBar::UpdateTransparency() {
  // Both settings are needed: the first turns off the bar's own transparency, and csOpaque
  // declares that the bar covers its whole area, so nothing behind it has to be painted first.
  SetTransparent(false);
  TControlStyle style = GetControlStyle();
  style.Include(csOpaque);
  SetControlStyle(style);
}

void TZCLSizeGrip::Paint() {
  // The style comes from the parent at each paint, so the grip keeps no pointer to it; under any
  // other kind of parent it draws nothing.
  auto* parent = dynamic_cast<TZCLCustomScrollingControl*>(GetParent());
  if (parent) parent->GetStyle()->GetTextureSizeGripArea()->Draw(GetCanvas(), GetClientRect(), 0);
}

// The indexes 0 to 3 are the color slots that InitializeResources fills and that the named getters
// read, so all three places must change together.
void TZCLScrollBoxStyle::DeclareProperties(TClassDeclaration<TZCLScrollBoxStyle>& D) {
  D.Property(u"ColorBorder1", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorBorder2", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorContent1", 2, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorContent2", 3, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZCLScrollBoxStyle::InitializeResources() {
  inherited::InitializeResources();
  // Each slot starts as a reference to a shared named color, not as a fixed value.
  GetColor(0)->InitializeAsRef(u"Common.Colors.Border1", true);
  GetColor(1)->InitializeAsRef(u"Common.Colors.Border2", true);
  GetColor(2)->InitializeAsRef(u"Common.Colors.Background1", true);
  GetColor(3)->InitializeAsRef(u"Common.Colors.Background2", true);
}

void TZCLScrollBoxStyle::DrawBorder(TCanvas* Canvas, const TRect& R, TZCLBorders Borders) {
  DrawDoubleFrameAlpha(Canvas, R, GetColorBorder1()->GetValue(), GetColorBorder2()->GetValue(), Borders);
}

void TZCLScrollBoxStyle::DrawContent(TCanvas* Canvas, const TRect& R) {
  FillGradientAlpha(Canvas, R, GetColorContent1()->GetValue(), GetColorContent2()->GetValue(), true);
}

// The top byte of a color is its alpha: 0x80FFFFFF gives 128, which is below 255 and so
// translucent. claNone and claDefault are excluded by value before their alpha is looked at. One
// translucent end of the gradient is enough to make the content count as transparent.
bool TZCLScrollBoxStyle::IsContentTransparent() {
  auto translucent = [](TAlphaColor C) { return C != claNone && C != claDefault && (C >> 24) < 255; };
  return translucent(GetColorContent1()->GetValue()) || translucent(GetColorContent2()->GetValue());
}

// ---- scrolling control ------------------------------------------------------------------------

TZCLCustomScrollingControl::TZCLCustomScrollingControl(TComponent* AOwner) : TZCLCustomInplaceContainer(AOwner) {
  TControlStyle style = GetControlStyle();
  style.Include(csAcceptsControls);
  SetControlStyle(style);
}

TZCLCustomScrollingControl::~TZCLCustomScrollingControl() { Free(FStyle); }

void TZCLCustomScrollingControl::BeforeDestruction() {
  // Before the platform frees the children; the bars draw with the style, freed last.
  auto freePart = [](auto*& Part) {
    // The field is cleared before the part is freed, so a layout or an IsScrollPart test that runs
    // during the freeing sees null and not a dying object.
    auto* part = Part;
    Part = nullptr;
    Free(part);
  };
  // The bars go before the grip. AlignControls and AlignScrollBars use the grip without a null
  // test, but only while both bars exist, so the grip must outlive at least one of them.
  freePart(FHorzScrollBar);
  freePart(FVertScrollBar);
  freePart(FSizeGrip);
  inherited::BeforeDestruction();
}

void TZCLCustomScrollingControl::AfterConstruction() {
  // The style comes first because the bars receive it when they are created. CreateStyle is
  // virtual and is called here, not in the constructor, so that a derived class's override takes
  // effect.
  FStyle = CreateStyle();
  // Not owned as components: the control frees them itself, after its content.
  FSizeGrip = Create<TZCLSizeGrip>(static_cast<TComponent*>(nullptr));
  FSizeGrip->SetAlign(alCustom);
  FSizeGrip->SetVisible(false);
  FSizeGrip->SetParent(this);
  for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
    auto* bar = Create<TZCLInnerScrollBar>(static_cast<TComponent*>(nullptr), kind,
                                           static_cast<TZCLStyleScrollBox*>(FStyle), false);
    bar->SetAlign(alCustom);
    bar->OnScroll = TScrollEvent(this, &TZCLCustomScrollingControl::Scroll);
    // The field is set only after the bar has its parent. A layout started by SetParent therefore
    // still finds a bar missing and leaves the bars unplaced.
    bar->SetParent(this);
    (kind == sbHorizontal ? FHorzScrollBar : FVertScrollBar) = bar;
  }
  inherited::AfterConstruction();
}

const TMessageTable& TZCLCustomScrollingControl::MessageTable() {
  // Linked to the base class's table, so messages not listed here still reach the inherited
  // handlers.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_NCCALCSIZE, &TZCLCustomScrollingControl::WMNCCalcSize),
                                    VCL_MESSAGE(WM_NCPAINT, &TZCLCustomScrollingControl::WMNCPaint)});
  return table;
}

TZCLScrollBoxStyle* TZCLCustomScrollingControl::CreateStyle() {
  return Create<TZCLScrollBoxStyle>(static_cast<TObject*>(this));
}

// The null test matters while the parts do not exist: without it a null control would equal the
// empty fields and count as a part.
bool TZCLCustomScrollingControl::IsScrollPart(TControl* Control) const {
  return Control && (Control == FHorzScrollBar || Control == FVertScrollBar || Control == FSizeGrip);
}

void TZCLCustomScrollingControl::SetBorders(TFormBorderStyle Value) {
  // Only bsNone turns the border off; any other style is stored as true and reads back as
  // bsSingle.
  const bool borders = Value != bsNone;
  if (FBorders == borders) return;
  FBorders = borders;
  // The frame is recalculated first because it changes the client size, by 2 pixels on each side,
  // and Realign must work with the new size.
  RecalcFrame();
  Realign();
}

void TZCLCustomScrollingControl::RecalcFrame() {
  // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE although size and position stay the same.
  // Without a handle there is no frame to recalculate yet.
  if (HandleAllocated())
    SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TZCLCustomScrollingControl::WMNCCalcSize(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // With WParam 0, LParam points to a single rectangle and not to NCCALCSIZE_PARAMS, so the cast
  // below would be wrong.
  if (!FBorders || Message.WParam == 0) return;
  auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
  // On entry rgrc[0] is the proposed window rectangle, and what is left in it becomes the client
  // area. A 200 by 100 window without other non-client parts keeps 196 by 96, which leaves room
  // for the two one-pixel frames.
  params->rgrc[0].Inflate(-2, -2);
}

void TZCLCustomScrollingControl::WMNCPaint(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (!FBorders || !HandleAllocated()) return;
  // A window DC has its origin at the window's corner, not the client area's, so the frame is
  // drawn from (0, 0) to the full width and height.
  HDC dc = GetWindowDC(GetHandle());
  if (!dc) return;
  TCanvas* canvas = Create<TCanvas>();
  // An exception from drawing is swallowed here, so the canvas is still freed and the DC released
  // below.
  try {
    canvas->SetHandle(dc);
    FStyle->DrawBorder(canvas, TRect(0, 0, GetWidth(), GetHeight()), TZCLBorders{mLeft, mTop, mRight, mBottom});
    // Detaches the DC, which belongs to the window and is given back by ReleaseDC, before the
    // canvas is freed.
    canvas->SetHandle(nullptr);
  } catch (...) {
  }
  Free(canvas);
  ReleaseDC(GetHandle(), dc);
}

void TZCLCustomScrollingControl::ResourceChanged() {
  inherited::ResourceChanged();
  // The border lies outside the client area, which a refresh leaves as it was: a switch of
  // appearance kept the other appearance's frame.
  if (FBorders && HandleAllocated() && !GetComponentState().Contains(csDestroying))
    RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TZCLCustomScrollingControl::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  // Only a visible bar takes space. With a client width of 200 and a vertical bar 17 wide, the
  // children get 183.
  if (FVertScrollBar && FVertScrollBar->GetVisible()) Rect.Right -= FVertScrollBar->GetWidth();
  if (FHorzScrollBar && FHorzScrollBar->GetVisible()) Rect.Bottom -= FHorzScrollBar->GetHeight();
}

void TZCLCustomScrollingControl::AlignControls(TControl* AControl, TRect& Rect) {
  // Twice: showing or hiding a bar changes the client area.
  for (Integer pass = 0; pass < 2; ++pass) {
    // Rect is computed afresh in each pass, so the second pass sees the bars that the first one
    // showed or hid.
    Rect = GetClientRect();
    AdjustClientRect(Rect);
    inherited::AlignControls(AControl, Rect);
    TRect r = GetClientRect();
    AdjustClientRect(r);
    if (FHorzScrollBar && FVertScrollBar) AlignScrollBars(r);
  }
  // Restacking is skipped while a scroll or a resize is running; a layout outside both puts the
  // bars and the grip back above the children.
  if (FScrollLock > 0 || !FHorzScrollBar || !FVertScrollBar) return;
  FHorzScrollBar->BringToFront();
  FVertScrollBar->BringToFront();
  FSizeGrip->BringToFront();
}

// R is the area left for the content, so its right and bottom edges are where the bars begin. Both
// tags are set to the positions here, which declares the content to be in step; a difference must
// have been scrolled away before this call.
void TZCLCustomScrollingControl::AlignScrollBars(const TRect& R) {
  const Integer step = ScaleByDPI(16, GetCurrentPPI());
  FHorzScrollBar->SetBounds(R.Left, R.Bottom, R.Width(), FHorzScrollBar->GetHeight());
  FHorzScrollBar->SetTag(FHorzScrollBar->GetPosition());
  FHorzScrollBar->SetSmallChange(Word(step));
  FVertScrollBar->SetBounds(R.Right, R.Top, FVertScrollBar->GetWidth(), R.Height());
  FVertScrollBar->SetSmallChange(Word(step));
  FVertScrollBar->SetTag(FVertScrollBar->GetPosition());
  FSizeGrip->SetBounds(R.Right, R.Bottom, FVertScrollBar->GetWidth(), FHorzScrollBar->GetHeight());
  // The corner is only left over when both bars are visible.
  FSizeGrip->SetVisible(FHorzScrollBar->GetVisible() && FVertScrollBar->GetVisible());
}

void TZCLCustomScrollingControl::Scroll(TObject* Sender, TScrollCode Code, Integer& Position) {
  // The tag still holds the old offset. With tag 100 and a new position of 130, the shift is -30:
  // the content moves left or up by 30 as the bar moves forward.
  if (Sender == FHorzScrollBar)
    ScrollBy(Integer(FHorzScrollBar->GetTag()) - Position, 0);
  else
    ScrollBy(0, Integer(FVertScrollBar->GetTag()) - Position);
  // While the thumb is dragged the repaint is forced at once, so the content follows it without
  // waiting for the queued paint.
  if (Code == scTrack) Update();
}

void TZCLCustomScrollingControl::ScrollBy(Integer DX, Integer DY) {
  // Turns a wished shift into the possible one. With tag 100 and D -30 the bar is asked for 130;
  // if it stops at 120, D becomes -20 and the tag 120, so the children move exactly as far as the
  // bar did.
  auto step = [](TZCLInnerScrollBar* Bar, Integer& D) {
    if (D == 0) return;
    const Integer tag = Integer(Bar->GetTag());
    Bar->SetPosition(tag - D);
    D = tag - Bar->GetPosition();
    Bar->SetTag(Bar->GetPosition());
  };
  step(FHorzScrollBar, DX);
  step(FVertScrollBar, DY);
  if (DX == 0 && DY == 0) return;
  // A counter and not a flag, because a resize can lead to a layout that scrolls, which nests the
  // two. It is lowered on the exception path too; otherwise AlignControls would never restack the
  // bars again.
  ++FScrollLock;
  try {
    ScrollContent(DX, DY);
  } catch (...) {
    --FScrollLock;
    throw;
  }
  --FScrollLock;
}

void TZCLCustomScrollingControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  ++FScrollLock;
  try {
    inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  } catch (...) {
    --FScrollLock;
    throw;
  }
  --FScrollLock;
}

void TZCLCustomScrollingControl::Paint() {
  bool handled = false;
  const TRect client = GetClientRect();
  // The handler runs even when the control is transparent; setting handled only suppresses the
  // style's background.
  if (OnCustomDraw) OnCustomDraw(this, GetCanvas(), client, handled);
  if (!handled && !GetTransparent()) FStyle->DrawContent(GetCanvas(), client);
}

void TZCLCustomScrollingControl::SetTargetDPI(Integer Value) {
  // The style is missing until AfterConstruction, and the DPI may be set before that.
  if (FStyle) FStyle->SetTargetDPI(Value);
  inherited::SetTargetDPI(Value);
}

void TZCLCustomScrollingControl::UpdateTransparency() {
  TControlStyle style = GetControlStyle();
  // A translucent content color counts like the Transparent property: what lies behind must be
  // painted first, so the control must not claim to be opaque.
  if (GetTransparent() || (FStyle && FStyle->IsContentTransparent()))
    style.Exclude(csOpaque);
  else
    style.Include(csOpaque);
  SetControlStyle(style);
}

// ---- scroll box -------------------------------------------------------------------------------

const TMessageTable& TZCLCustomScrollBox::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_FOCUSCHANGED, &TZCLCustomScrollBox::CMFocusChanged)});
  return table;
}

void TZCLCustomScrollBox::EndUpdate() {
  // Only the call that brings the count to zero lays out; a surplus call is ignored and cannot
  // make the count negative.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Realign();
}

TSize TZCLCustomScrollBox::CalculateContentSize() {
  if (!GetHorzScrollBar() || !GetVertScrollBar()) return TSize();
  // Children stand shifted by the scroll offset, so adding the position restores content
  // coordinates. At position 40, a child with left -40 and width 100 ends at 100, whatever the
  // scrolling.
  const Integer x = GetHorzScrollBar()->GetPosition(), y = GetVertScrollBar()->GetPosition();
  Integer rightSum = 0, bottomSum = 0, maxRight = 0, maxBottom = 0;
  for (TControl* c : GetControls()) {
    // Bars and grip are children too; counting them would let them enlarge the content they
    // measure.
    if (IsScrollPart(c) || !c->GetVisible()) continue;
    const TAlign align = c->GetAlign();
    const TAnchors anchors = c->GetAnchors();
    if (align == alRight) rightSum += c->GetWidth();
    if (align == alBottom) bottomSum += c->GetHeight();
    // Controls whose width follows the box, such as those anchored on both sides, are left out:
    // counting them would make the content depend on the view. Right-aligned widths are summed
    // instead and added to the farthest right edge.
    if (align == alLeft || (align == alNone && anchors.Contains(akLeft) && !anchors.Contains(akRight)))
      maxRight = std::max(maxRight, x + c->GetLeft() + c->GetWidth());
    if (align == alTop || (align == alNone && anchors.Contains(akTop) && !anchors.Contains(akBottom)))
      maxBottom = std::max(maxBottom, y + c->GetTop() + c->GetHeight());
  }
  return TSize(rightSum + maxRight, bottomSum + maxBottom);
}

void TZCLCustomScrollBox::UpdateScrollBar(TZCLInnerScrollBar* Bar, Integer Page, Integer Content) {
  // Content that exactly fits needs no bar.
  const bool visible = Page < Content;
  Bar->SetVisible(visible);
  // A hidden bar keeps no offset: the range would leave one pixel scrolled with nothing to undo it.
  Bar->SetScrollParams(0, Content, visible ? Bar->GetPosition() : 0, Page, true);
  // The new range may have moved the position. If it drops from 300 to 200 while the tag is still
  // 300, Scroll shifts the children by 100 to close the gap.
  Integer position = Bar->GetPosition();
  if (position != Integer(Bar->GetTag())) Scroll(Bar, scEndScroll, position);
}

void TZCLCustomScrollBox::AlignScrollBars(const TRect& R) {
  // During an update the bars keep their old range and bounds; the last EndUpdate makes up for it.
  if (FUpdateCount > 0) return;
  const TSize size = CalculateContentSize();
  // R still reflects the bars as they were. Content 300 wide and 500 high in a 310 by 400 view
  // first shows only the vertical bar; if that takes 17, the second pass finds 293 below 300 and
  // shows the horizontal one.
  UpdateScrollBar(GetVertScrollBar(), R.Height(), size.cy);
  UpdateScrollBar(GetHorzScrollBar(), R.Width(), size.cx);
  inherited::AlignScrollBars(R);
}

void TZCLCustomScrollBox::ScrollContent(Integer DX, Integer DY) {
  // Keeps each single move from starting a layout while the children are only partly shifted.
  DisableAlign();
  // The batch goes when the block ends, before the layout runs again; EnableAlign lays the
  // controls out and may raise, so it is called on both paths rather than from a guard.
  try {
    TObjectHolder<TZCLDeferPlacementUpdate> batch(Create<TZCLDeferPlacementUpdate>());
    for (TControl* c : GetControls()) {
      // The bars and the grip stay in place. Hidden children do move, so they stand at the right
      // offset when shown later.
      if (IsScrollPart(c)) continue;
      TRect r = c->GetBoundsRect();
      r.Offset(DX, DY);
      batch->Add(c, r);
    }
    batch->Apply();
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
  Invalidate();
}

bool TZCLCustomScrollBox::MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint&) {
  TZCLInnerScrollBar* bar = Shift.Contains(ssShift) ? GetHorzScrollBar() : GetVertScrollBar();
  // Returning false reports the wheel as not handled when there is nothing to scroll in that
  // direction.
  if (!bar->GetVisible()) return false;
  bar->GetSubClass()->Scroll(Direction == mwdDown ? scLineDown : scLineUp);
  return true;
}

void TZCLCustomScrollBox::CMFocusChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // Tells ScrollToRect that the request comes from a focus change; it is reset on both paths so
  // that later calls are not taken for one.
  FFocusing = true;
  try {
    MakeVisible(reinterpret_cast<TControl*>(Message.LParam));
  } catch (...) {
    FFocusing = false;
    throw;
  }
  FFocusing = false;
}

void TZCLCustomScrollBox::MakeVisible(TControl* Control) {
  if (!Control) return;
  IPtr<IZCLInnerControl> inner;
  if (Supports(Control->GetParent(), inner) && inner->GetInnerControl() == Control) Control = Control->GetParent();
  HandleNeeded();
  TRect r = Control->GetBoundsRect();
  // Climbs from parent to parent, adding each one's offset, until the rectangle is in this box's
  // client coordinates. If the box is not among the ancestors, the loop runs out and nothing
  // scrolls.
  for (TWinControl* p = Control->GetParent(); p; p = p->GetParent()) {
    if (p == this) {
      ScrollToRect(r);
      return;
    }
    r.Offset(p->GetLeft(), p->GetTop());
  }
}

void TZCLCustomScrollBox::ScrollToRect(TRect R) {
  TRect c = GetClientRect();
  AdjustClientRect(c);
  Integer dx = 0, dy = 0;
  // An explicit request for something larger than the view is cut to the view's size, so its top
  // left corner is shown. On a focus change it stays uncut and the tests below skip that axis, so
  // focusing an oversized control does not make the content jump.
  if (!FFocusing) {
    R.Right = R.Left + std::min(R.Width(), c.Width());
    R.Bottom = R.Top + std::min(R.Height(), c.Height());
  }
  // Moves by the least amount needed. In a view from 0 to 200, a rectangle from 250 to 300 gives
  // dx = 200 - 300 = -100, which brings its right edge to the view's edge.
  if (c.Width() >= R.Width()) {
    if (R.Left < c.Left)
      dx = c.Left - R.Left;
    else if (R.Right > c.Right)
      dx = c.Right - R.Right;
  }
  if (c.Height() >= R.Height()) {
    if (R.Top < c.Top)
      dy = c.Top - R.Top;
    else if (R.Bottom > c.Bottom)
      dy = c.Bottom - R.Bottom;
  }
  ScrollBy(dx, dy);
}

void TZCLScrollBox::DeclareProperties(TClassDeclaration<TZCLScrollBox>& D) {
  // The declared defaults must match the initial field values, here FBorders = true, because a
  // value equal to its default need not be stored.
  D.Property(u"Borders", &TZCLScrollBox::GetBorders, &TZCLScrollBox::SetBorders).Default(bsSingle);
  D.Property(u"ResourceCollection", &TZCLScrollBox::GetResourceCollection, &TZCLScrollBox::SetResourceCollection);
  D.Property(u"Style", &TZCLScrollBox::GetStyle, &TZCLScrollBox::SetStyle);
  D.Property(u"Transparent", &TZCLScrollBox::GetTransparent, &TZCLScrollBox::SetTransparent).Default(false);
  D.Event(u"OnCustomDraw", &TZCLScrollBox::OnCustomDraw);
}

void RegisterScrollBoxClasses() {
  RegisterPropertiesLazily<TZCLScrollBoxStyle>();
  RegisterPropertiesLazily<TZCLScrollBox>();
  RegisterClasses({TZCLScrollBoxStyle::StaticClass(), TZCLScrollBox::StaticClass()});
}
