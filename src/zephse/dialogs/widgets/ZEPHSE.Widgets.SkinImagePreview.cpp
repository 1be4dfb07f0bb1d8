/*
 * Shows one frame or all frames of a skin image at a whole-number zoom, with guides for margins or
 * tiled areas that can be dragged. FContentRect holds the first frame in image pixels, shifted by
 * the scroll position, and Zoomed turns such rectangles into control pixels for painting and hit
 * testing. A mouse press stores the zone found by HitTest in FZone, and DragTo turns the moves
 * into new values for the OnEdit events. It then reads the image again to see what was accepted.
 * ResetView brings scroll bars, content rectangle and picture back in line after a change of size
 * or the end of a drag.
 */
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.SkinImagePreview.h"

#include <algorithm>

#include "os/OS.Gdi.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Zoom.h"

// ---- style ----------------------------------------------------------------------------------------

void TZEPHSESkinImagePreviewStyle::DeclareProperties(TClassDeclaration<TZEPHSESkinImagePreviewStyle>& D) {
  // Index 3 is the same entry that InitializeResources sets up.
  D.Property(u"ColorContent3", Integer(3), &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZEPHSESkinImagePreviewStyle::InitializeResources() {
  inherited::InitializeResources();
  GetColor(3)->InitializeAsColor(String(), static_cast<TColor>(clNone));
}

// ---- preview --------------------------------------------------------------------------------------

TZEPHSESkinImagePreview::TZEPHSESkinImagePreview(TComponent* AOwner) : TZCLCustomScrollingControl(AOwner) {}

// The buffer and the style belong to the preview. FImage does not and is only borrowed, so it has
// to outlive its use here or be replaced through SetImage.
TZEPHSESkinImagePreview::~TZEPHSESkinImagePreview() {
  Free(FBuffer);
  Free(FPreviewStyle);
}

void TZEPHSESkinImagePreview::AfterConstruction() {
  inherited::AfterConstruction();
  FPreviewStyle = Create<TZEPHSESkinImagePreviewStyle>(static_cast<TObject*>(this));
  // With claNone Paint leaves out the colour fill and shows what the style draws.
  FPreviewStyle->GetColorContent3()->SetValue(claNone);
  FBuffer = Create<TBitmap>();
  // PaintFrame reads the buffer as 32-bit pixels and blends the result by premultiplied alpha, so
  // both settings are needed.
  FBuffer->SetPixelFormat(TPixelFormat::pf32bit);
  FBuffer->SetAlphaFormat(afPremultiplied);
}

// AutoSize stays off: here it fits a control to its children, which are only the preview's own
// scroll bars and grip, so the preview could no longer grow with the texture editor.
void TZEPHSESkinImagePreview::DeclareProperties(TClassDeclaration<TZEPHSESkinImagePreview>& D) {
  using T = TZEPHSESkinImagePreview;
  D.Property(u"ShowAllFrames", &T::GetShowAllFrames, &T::SetShowAllFrames).Default(false);
  D.Property(u"ShowGrid", &T::GetShowGrid, &T::SetShowGrid).Default(true);
  D.Property(u"Style", &T::GetPreviewStyle, &T::SetPreviewStyle);
  D.Event(u"OnEditMargins", &T::OnEditMargins);
  D.Event(u"OnEditTilePoint", &T::OnEditTilePoint);
}

void TZEPHSESkinImagePreview::SetImage(TZCLSkinImage* Value) {
  // Only the pointer is compared. Setting the same image again after its content changed does
  // nothing.
  if (Value == FImage) return;
  FImage = Value;
  ResetView();
}

void TZEPHSESkinImagePreview::SetFrameIndex(Integer Value) {
  if (Value == FFrameIndex) return;
  FFrameIndex = Value;
  // A repaint is enough, since the content size does not depend on which frame is shown.
  Invalidate();
}

void TZEPHSESkinImagePreview::SetZoomFactor(Integer Value) {
  // Zero and negative factors become 1, so FZoom is never 0 when it serves as a divisor.
  Value = std::max(Value, 1);
  if (Value == FZoom / 100) return;
  // FZoom is a percentage but a multiple of 100: factor 3 is stored as 300. PaintFrame relies on
  // this when it divides by 100 again.
  FZoom = Value * 100;
  ResetView();
}

void TZEPHSESkinImagePreview::SetShowAllFrames(bool Value) {
  if (Value == FShowAllFrames) return;
  FShowAllFrames = Value;
  // The content grows or shrinks by whole frames, so the scroll bars have to be worked out again.
  ResetView();
}

void TZEPHSESkinImagePreview::SetShowGrid(bool Value) {
  if (Value == FShowGrid) return;
  FShowGrid = Value;
  Invalidate();
}

TSize TZEPHSESkinImagePreview::FrameSize() const {
  if (!FImage || FImage->Empty()) return TSize();
  return TSize(FImage->FrameWidth(), FImage->FrameHeight());
}

// The scrollable size in control pixels. Three vertical frames of 16 x 16 at 400 percent give 64 x
// 192. A size pulled with the grip does not count here.
TSize TZEPHSESkinImagePreview::ContentSize() const {
  TSize size = FrameSize();
  size.cx = MulDiv(size.cx, FZoom, 100);
  size.cy = MulDiv(size.cy, FZoom, 100);
  if (FShowAllFrames && FImage) {
    if (FImage->GetLayout() == ilVertical)
      size.cy *= std::max(FImage->GetFrameCount(), 1);
    else
      size.cx *= std::max(FImage->GetFrameCount(), 1);
  }
  return size;
}

void TZEPHSESkinImagePreview::ResetView() {
  // Dropping the pulled size makes UpdateContentRect use the real frame size again.
  FGripSize = TSize();
  if (HandleAllocated() || GetParent()) Realign();
  // Called directly as well, because Realign is skipped while the control has neither a handle nor
  // a parent.
  UpdateContentRect();
  Invalidate();
}

void TZEPHSESkinImagePreview::AlignScrollBars(const TRect& R) {
  const TSize content = ContentSize();
  // Page and Content are control pixels. A bar whose content fits is hidden and goes back to
  // position 0, so no offset remains that the user could not scroll away.
  auto update = [this](TZCLInnerScrollBar* Bar, Integer Page, Integer Content) {
    const bool visible = Page < Content;
    Bar->SetVisible(visible);
    Bar->SetScrollParams(0, Content, visible ? Bar->GetPosition() : 0, Page, true);
    Integer position = Bar->GetPosition();
    // Scroll is called only if the position differs from the one in the bar's tag.
    if (position != Integer(Bar->GetTag())) Scroll(Bar, scEndScroll, position);
  };
  update(GetVertScrollBar(), R.Height(), content.cy);
  update(GetHorzScrollBar(), R.Width(), content.cx);
  inherited::AlignScrollBars(R);
  // The bar positions may have changed above, and the content rectangle is derived from them.
  UpdateContentRect();
}

// Bar positions are zoomed pixels, the rectangle holds image pixels: position 80 at 400 percent
// gives a left edge of -20. A bar that does not exist counts as position 0.
void TZEPHSESkinImagePreview::UpdateContentRect() {
  const Integer left = GetHorzScrollBar() ? -MulDiv(GetHorzScrollBar()->GetPosition(), 100, FZoom) : 0;
  const Integer top = GetVertScrollBar() ? -MulDiv(GetVertScrollBar()->GetPosition(), 100, FZoom) : 0;
  const TSize size = FGripSize.cx > 0 || FGripSize.cy > 0 ? FGripSize : FrameSize();
  FContentRect = TRect(left, top, left + size.cx, top + size.cy);
}

// The arguments are not needed, as the positions are read from the bars. Update paints at once, so
// the picture keeps up with the scrolling.
void TZEPHSESkinImagePreview::ScrollContent(Integer, Integer) {
  UpdateContentRect();
  Invalidate();
  Update();
}

TRect TZEPHSESkinImagePreview::Zoomed(const TRect& R) const {
  return TRect(MulDiv(R.Left, FZoom, 100), MulDiv(R.Top, FZoom, 100), MulDiv(R.Right, FZoom, 100),
               MulDiv(R.Bottom, FZoom, 100));
}

bool TZEPHSESkinImagePreview::TiledMode() const {
  // Tiled areas still empty leave the image tiled: its margins do nothing there.
  return FImage && (FImage->GetSizingMode() == ismTiledAreas || FImage->GetActualSizingMode() == ismTiledAreas);
}

bool TZEPHSESkinImagePreview::TilesVertically() const {
  return FImage && FImage->GetTiledAreasMode() == tpmVertical;
}

// Needs an image. Start 4 and size 8 with FContentRect.Left at -2 and 400 percent give 8 to 40
// horizontally. A section without a size yields an empty rectangle, which DrawGuides and HitTest
// skip.
TRect TZEPHSESkinImagePreview::SectionRect(Integer Section) const {
  const TZCLSkinImageTiledAreas areas = FImage->GetTiledAreas();
  const Integer start = Section == 1 ? areas.Area1Start : areas.Area2Start;
  const Integer size = Section == 1 ? areas.Area1Size : areas.Area2Size;
  if (size <= 0) return TRect();
  TRect r = FContentRect;
  // Sections follow scrolling as the margin lines do.
  if (TilesVertically()) {
    r.Top = FContentRect.Top + start;
    r.Bottom = r.Top + size;
  } else {
    r.Left = FContentRect.Left + start;
    r.Right = r.Left + size;
  }
  return Zoomed(r);
}

// Needs an image. Margins count inwards from each side: a frame 32 wide with left 5 and right 6
// gives 10 to 52 at 200 percent without scrolling.
TRect TZEPHSESkinImagePreview::InnerRect() const {
  const TRect m = FImage->GetMargins();
  return Zoomed(TRect(FContentRect.Left + m.Left, FContentRect.Top + m.Top, FContentRect.Right - m.Right,
                      FContentRect.Bottom - m.Bottom));
}

void TZEPHSESkinImagePreview::PaintFrame(TCanvas* Canvas, const TRect& R, Integer Frame) {
  // Without enlargement the image draws straight to the canvas and the buffer is not needed.
  if (FZoom == 100) {
    FImage->Draw(Canvas, R, Frame);
    return;
  }
  // Only the visible part is enlarged, which keeps the temporary bitmap no larger than the client
  // area however high the zoom.
  const TRect visible = IntersectRect(R, GetClientRect());
  if (visible.IsEmpty()) return;
  // The frame at 1:1 with its own stretching, then blown up pixel for pixel.
  const TSize size = FContentRect.Size();
  if (FBuffer->GetWidth() != size.cx || FBuffer->GetHeight() != size.cy) FBuffer->SetSize(size.cx, size.cy);
  // The buffer is reused for each frame, so the pixels of the one before must go first.
  FillRectBlack(FBuffer->GetCanvas()->GetHandle(), TRect(0, 0, size.cx, size.cy));
  FImage->Draw(FBuffer->GetCanvas(), TRect(0, 0, size.cx, size.cy), Frame);
  TBitmap zoomed;
  zoomed.SetPixelFormat(TPixelFormat::pf32bit);
  zoomed.SetAlphaFormat(afPremultiplied);
  zoomed.SetSize(visible.Width(), visible.Height());
  const auto* source = static_cast<const TZCLPixel32*>(FBuffer->ScanLine(0));
  auto* dest = static_cast<TZCLPixel32*>(zoomed.ScanLine(0));
  TRect area = visible;
  // The area becomes relative to the frame. If R.Left is -40 and the visible part starts at 0,
  // copying begins at enlarged pixel 40.
  area.Offset(-R.Left, -R.Top);
  ZoomPixelsNearest(source, size.cx, dest, visible.Width(), area, FZoom / 100);
  // The constant alpha of 255 leaves the blending entirely to the alpha of each pixel.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(Canvas->GetHandle(), visible.Left, visible.Top, visible.Width(), visible.Height(),
             zoomed.GetCanvas()->GetHandle(), 0, 0, visible.Width(), visible.Height(), blend);
}

// Needs an image. The guides follow FContentRect, so with all frames shown they lie on the first
// one.
void TZEPHSESkinImagePreview::DrawGuides(TCanvas* Canvas) {
  const TRect client = GetClientRect();
  const TColor red = static_cast<TColor>(255);
  if (TiledMode()) {
    for (Integer section : {1, 2}) {
      const TRect r = SectionRect(section);
      if (!r.IsEmpty()) ::DrawFrame(Canvas, r, red);
    }
  } else {
    const TRect inner = InnerRect();
    // The lines cross the whole client area, just like the bands that HitTest accepts. Right and
    // bottom lines take the last pixel inside the inner rectangle.
    FillRectColor(Canvas, TRect(inner.Left, client.Top, inner.Left + 1, client.Bottom), red);
    FillRectColor(Canvas, TRect(inner.Right - 1, client.Top, inner.Right, client.Bottom), red);
    FillRectColor(Canvas, TRect(client.Left, inner.Top, client.Right, inner.Top + 1), red);
    FillRectColor(Canvas, TRect(client.Left, inner.Bottom - 1, client.Right, inner.Bottom), red);
  }
  const TRect offsets = FImage->GetContentOffsets();
  // Offsets that are all zero would only outline the frame, so nothing is drawn for them.
  if (offsets != TRect()) {
    const TRect r(FContentRect.Left + offsets.Left, FContentRect.Top + offsets.Top, FContentRect.Right - offsets.Right,
                  FContentRect.Bottom - offsets.Bottom);
    DrawDottedFrame(Canvas, Zoomed(r), red);
  }
}

void TZEPHSESkinImagePreview::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  const TAlphaColor background = FPreviewStyle->GetColorContent3()->GetValue();
  // The top byte is the alpha. The style's drawing is needed unless an opaque colour is going to
  // cover it.
  if ((background >> 24) != 255) FPreviewStyle->Draw(canvas, client, 8);
  if (background != claNone && background != claDefault) FillRectAlpha(canvas, client, background);
  if (!FImage || FImage->Empty()) return;
  TRect r = Zoomed(FContentRect);
  if (FShowAllFrames) {
    const bool vertical = FImage->GetLayout() == ilVertical;
    for (Integer i = 0; i < FImage->GetFrameCount(); ++i) {
      PaintFrame(canvas, r, i);
      // Each frame starts where the previous one ended, in the direction of the image's layout.
      r.Offset(vertical ? 0 : r.Width(), vertical ? r.Height() : 0);
    }
  } else {
    PaintFrame(canvas, r, FFrameIndex);
  }
  // While the size grip is dragged the guides are hidden, and they return when FZone is cleared.
  if (FShowGrid && FZone != spzSizeGrip) DrawGuides(canvas);
}

// The order decides overlaps. The grip comes first and works with the grid off, and where tiled
// areas overlap the first one wins.
TZEPHSESkinImagePreviewZone TZEPHSESkinImagePreview::HitTest(const TPoint& P) {
  if (!FImage) return spzNone;
  const TRect content = Zoomed(FContentRect);
  // The grip is an 8 x 8 square just outside the lower right corner of the content.
  if (TRect(content.Right, content.Bottom, content.Right + 8, content.Bottom + 8).Contains(P)) return spzSizeGrip;
  if (!FShowGrid) return spzNone;
  if (TiledMode()) {
    for (Integer section : {1, 2}) {
      TRect r = SectionRect(section);
      if (r.IsEmpty()) continue;
      // One extra pixel on each side makes narrow sections easier to hit.
      r.Inflate(1, 1);
      if (r.Contains(P)) return section == 1 ? spzTile1 : spzTile2;
    }
    return spzNone;
  }
  const TRect client = GetClientRect();
  const TRect inner = InnerRect();
  // A band of 5 px around the line: Y = 20 accepts 18 to 22, as the lower bound of a rectangle is
  // exclusive.
  auto horizontal = [&](Integer Y) { return TRect(client.Left, Y - 2, client.Right, Y + 3); };
  auto vertical = [&](Integer X) { return TRect(X - 2, client.Top, X + 3, client.Bottom); };
  // If both lines of a pair fall together, bottom wins over top and left over right.
  if (horizontal(inner.Bottom - 1).Contains(P)) return spzMarginBottom;
  if (vertical(inner.Left).Contains(P)) return spzMarginLeft;
  if (vertical(inner.Right - 1).Contains(P)) return spzMarginRight;
  if (horizontal(inner.Top).Contains(P)) return spzMarginTop;
  return spzNone;
}

TCursor TZEPHSESkinImagePreview::GetCursorAt(const TPoint& Point) {
  switch (HitTest(Point)) {
    case spzTile1:
    case spzTile2:
      return crSizeAll;
    case spzSizeGrip:
      return crSizeNWSE;
    case spzMarginLeft:
    case spzMarginRight:
      return crHSplit;
    case spzMarginTop:
    case spzMarginBottom:
      return crVSplit;
    default:
      return GetCursor();
  }
}

void TZEPHSESkinImagePreview::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FLastPoint = TPoint(X, Y);
  // The zone is fixed at the press and stays in force even when the pointer leaves the guide. No
  // button is singled out here.
  FZone = HitTest(FLastPoint);
}

void TZEPHSESkinImagePreview::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  // A drag whose button is no longer held lost its release: it ends rather than going on.
  if (FZone != spzNone && !Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle)) {
    EndZoneDrag();
    return;
  }
  if (FZone != spzNone && FImage) DragTo(X, Y);
}

void TZEPHSESkinImagePreview::EndZoneDrag() {
  // Cancel and capture messages also arrive when nothing is being dragged, and the view must then
  // stay as it is.
  if (FZone == spzNone) return;
  FZone = spzNone;
  ResetView();
}

void TZEPHSESkinImagePreview::WndProc(TMessage& Message) {
  inherited::WndProc(Message);
  // Cancel mode, or the capture taken by another window, ends a guide's drag as a release would.
  if (Message.Msg == WM_CANCELMODE || Message.Msg == CM_CANCELMODE || Message.Msg == WM_CAPTURECHANGED)
    EndZoneDrag();
}

// Moves FLastPoint only by what was really applied. At 400 percent a move of 1 px is less than an
// image pixel and changes nothing, but it still counts towards the next call because FLastPoint
// stays put.
void TZEPHSESkinImagePreview::DragTo(Integer X, Integer Y) {
  Integer dx = MulDiv(X - FLastPoint.X, 100, FZoom);
  Integer dy = MulDiv(Y - FLastPoint.Y, 100, FZoom);
  switch (FZone) {
    case spzTile1:
    case spzTile2: {
      TZCLSkinImageTiledAreas areas = FImage->GetTiledAreas();
      // A reference into the local copy, so adding to it changes what the event receives and not
      // the image itself.
      Integer& start = FZone == spzTile1 ? areas.Area1Start : areas.Area2Start;
      const Integer before = start;
      // Refers to dx or dy, so correcting it below also corrects the shift of FLastPoint.
      Integer& delta = TilesVertically() ? dy : dx;
      start += delta;
      if (OnEditTilePoint) OnEditTilePoint(this, areas);
      const TZCLSkinImageTiledAreas shown = FImage->GetTiledAreas();
      // The owner may accept less: from 10 with a delta of 5, a limit of 12 leaves a delta of 2.
      // Without a handler the delta becomes 0.
      delta = (FZone == spzTile1 ? shown.Area1Start : shown.Area2Start) - before;
      (TilesVertically() ? dx : dy) = 0;
      break;
    }
    case spzSizeGrip: {
      const TSize frame = FrameSize();
      TSize size = FContentRect.Size();
      const bool tiled = TiledMode();
      // The preview never gets smaller than the frame, and a tiled image stretches only in its
      // tiling direction. With a frame of 32 and a size of 40, a move of -20 gives 32 and dx
      // becomes -8.
      const TSize wanted(!tiled || !TilesVertically() ? std::max(size.cx + dx, frame.cx) : frame.cx,
                         !tiled || TilesVertically() ? std::max(size.cy + dy, frame.cy) : frame.cy);
      dx = wanted.cx - size.cx;
      dy = wanted.cy - size.cy;
      FGripSize = wanted;
      UpdateContentRect();
      break;
    }
    default: {
      const TRect before = FImage->GetMargins();
      TRect margins = before;
      switch (FZone) {
        case spzMarginLeft:
          margins.Left += dx;
          break;
        case spzMarginTop:
          margins.Top += dy;
          break;
        case spzMarginRight:
          // This margin counts from the right edge, so moving right makes it smaller: 6 with dx =
          // 2 becomes 4.
          margins.Right -= dx;
          break;
        default:
          margins.Bottom -= dy;
          break;
      }
      if (OnEditMargins) OnEditMargins(this, margins);
      const TRect shown = FImage ? FImage->GetMargins() : before;
      // Turns the accepted margin change back into a pointer direction, hence the reversed
      // difference for the right side. The axis across the guide's movement stays 0.
      dx = FZone == spzMarginLeft ? shown.Left - before.Left : FZone == spzMarginRight ? before.Right - shown.Right : 0;
      dy = FZone == spzMarginTop ? shown.Top - before.Top : FZone == spzMarginBottom ? before.Bottom - shown.Bottom : 0;
      break;
    }
  }
  if (dx != 0 || dy != 0) Invalidate();
  // A value the owner limits keeps the guide under the pointer's way back.
  FLastPoint.X += MulDiv(dx, FZoom, 100);
  FLastPoint.Y += MulDiv(dy, FZoom, 100);
}

void TZEPHSESkinImagePreview::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FZone = spzNone;
  // Runs after every release, so a size pulled with the grip lasts only as long as the drag.
  ResetView();
}

// Copies at the image's own size, whatever the zoom: all frames as stored, or only the current
// one, following ShowAllFrames.
void TZEPHSESkinImagePreview::CopyToClipboard() {
  if (!FImage || FImage->Empty()) return;
  FImage->CheckUnpacked();
  FImage->SetAlphaFormat(true);
  TBitmap bitmap;
  if (FShowAllFrames) {
    FImage->SaveToBitmap(&bitmap);
  } else {
    const TSize size = FrameSize();
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    bitmap.SetAlphaFormat(afPremultiplied);
    bitmap.SetSize(size.cx, size.cy);
    // The new bitmap is cleared first so that transparent parts of the frame have a defined
    // background.
    FillRectBlack(bitmap.GetCanvas()->GetHandle(), TRect(0, 0, size.cx, size.cy));
    FImage->Draw(bitmap.GetCanvas(), TRect(0, 0, size.cx, size.cy), FFrameIndex);
  }
  Clipboard()->Assign(&bitmap);
}

namespace detail {
void SkinImagePreviewInit() {
  RegisterPropertiesLazily<TZEPHSESkinImagePreviewStyle>();
  RegisterPropertiesLazily<TZEPHSESkinImagePreview>();
  RegisterClasses({TZEPHSESkinImagePreview::StaticClass()});
}
}  // namespace detail
