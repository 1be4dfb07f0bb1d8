/*
 * Connects a scroll bar engine, which handles the parts and the mouse, with a scroll service on
 * the pin "Action" and with the skin textures. Changes of the pin flow through ReadScrollInfo into
 * the engine; scrolling by the user comes back through ScrollBarScroll to the service. The control
 * also acts as the engine's appearance, answering its questions about sizes and painting the
 * parts. The engine is built for one orientation and has to be replaced, recalculated and refilled
 * when that changes.
 */
#include "zse/controls/ZSE.Controls.ScrollBar.h"

#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {

const String PinAction = u"Action";

// Forwards changes of the action pin to the scroll bar. The cast relies on the owner being a
// TZSEScrollBar, which holds because CreateBindings is the one place that creates this class.
class TZSEScrollBarBindings : public TZSEBindings {
  ZCL_CLASS(TZSEScrollBarBindings, TZSEBindings)
 public:
  using TZSEBindings::TZSEBindings;
  void PinChanged(const String& PinName) override {
    TZSEBindings::PinChanged(PinName);
    if (SameText(PinName, PinAction)) static_cast<TZSEScrollBar*>(GetOwnerComponent())->ReadScrollInfo();
  }
};

}  // namespace

TZSEScrollBar::TZSEScrollBar(TComponent* AOwner)
    : TZSEControl(AOwner),
      FSkinButtonDown(Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSEScrollBar::PartChanged))),
      FSkinButtonUp(Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSEScrollBar::PartChanged))),
      FSkinThumb(Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSEScrollBar::PartChanged))) {
  FSkinThumb->SetSupportedValues(TZSETextureAssignedValues{atavColor});
  GetSkin()->SetSupportedValues(TZSETextureAssignedValues{atavMask});
  CreateEngine();
}

TZSEScrollBar::~TZSEScrollBar() {
  // The engine goes first because it refers to this control, whose appearance methods read the
  // textures freed below.
  Free(FEngine);
  Free(FSkinThumb);
  Free(FSkinButtonUp);
  Free(FSkinButtonDown);
}

void TZSEScrollBar::DeclareProperties(TClassDeclaration<TZSEScrollBar>& D) {
  using T = TZSEScrollBar;
  D.Property(u"AllowFading", &T::GetAllowFading, &T::SetAllowFading).Default(true);
  D.Property(u"Orientation", &T::GetOrientation, &T::SetOrientation).Default(oHorizontal);
  D.Property(u"SkinButtonDown", &T::GetSkinButtonDown);
  D.Property(u"SkinButtonUp", &T::GetSkinButtonUp);
  D.Property(u"SkinThumb", &T::GetSkinThumb);
}

TZSECustomBindings* TZSEScrollBar::CreateBindings() { return Create<TZSEScrollBarBindings>(this); }

void TZSEScrollBar::CreateEngine() {
  Free(FEngine);
  // The pointer is cleared before the new engine is built, so a callback or an exception during
  // creation meets null and not the freed engine.
  FEngine = nullptr;
  FEngine = Create<TZCLScrollBarSubClass>(static_cast<IZCLScrollBar*>(this), static_cast<IZCLScrollBarAppearance*>(this),
                                          FOrientation == oHorizontal ? sbHorizontal : sbVertical);
}

void TZSEScrollBar::SetOrientation(TZCLOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  CreateEngine();
  // The new engine knows neither its area nor its range, so both are supplied again. UpdateBounds
  // follows because the fixed thickness moves to the other axis.
  FEngine->Calculate(GetClientRect());
  ReadScrollInfo();
  UpdateBounds();
}

void TZSEScrollBar::ReadScrollInfo() {
  // While a part is held down the engine owns the position; reading the service now could move the
  // thumb under the mouse.
  if (!FEngine || FEngine->GetPressedPart() != spNone) return;
  IPtr<IZSEBindingServiceActionScroll> scroll;
  // Without a scroll service the previous range and enabled state stay as they are.
  if (!GetBindings()->GetService(PinAction, scroll)) return;
  Integer max = 0, min = 0, page = 0, line = 0, position = 0;
  scroll->GetScrollInfo(max, min, page, line, position);
  // The bar is enabled when the range exceeds one page: 0 to 99 with page 100 disables it, with
  // page 40 it is enabled.
  SetEnabled(max >= min + page);
  // The step is stored in a Word. Clamping makes 0 a step of 1 and 70000 a step of 65535, where a
  // bare cast would wrap to 4464.
  FEngine->SetSmallChange(static_cast<Word>(std::clamp(line, 1, 0xFFFF)));
  // The argument order differs from GetScrollInfo: minimum before maximum, and position before
  // page.
  FEngine->SetScrollParams(min, max, position, page, true);
}

void TZSEScrollBar::ScrollBarScroll(TScrollCode, Integer& Position) {
  IPtr<IZSEBindingServiceActionScroll> scroll;
  // Position is passed on by reference, so a value corrected by the service reaches the caller.
  if (GetBindings()->GetService(PinAction, scroll)) scroll->SetPosition(Position);
}

// The engine works in client coordinates, and the offset moves them to those of the bounds: for a
// control at (10, 20) the point (0, 0) becomes (10, 20).
void TZSEScrollBar::InvalidateRect(const TRect& Rect) {
  TRect r = Rect;
  r.Offset(GetBounds().Left, GetBounds().Top);
  TZSEControl::InvalidateRect(r);
}

// The skin fixes the thickness alone; the length along the scrolling axis stays free.
TZSESizeLimits TZSEScrollBar::GetSizeLimits() {
  TZSESizeLimits limits;
  if (GetSkin()->IsEmpty()) return limits;
  if (FOrientation == oVertical)
    limits.MinWidth = limits.MaxWidth = GetSkin()->GetFrameWidth();
  else
    limits.MinHeight = limits.MaxHeight = GetSkin()->GetFrameHeight();
  return limits;
}

void TZSEScrollBar::BoundsChanged() {
  TZSEControl::BoundsChanged();
  if (FEngine) FEngine->Calculate(GetClientRect());
}

void TZSEScrollBar::DoChanged(Byte Flags) {
  TZSEControl::DoChanged(Flags);
  if ((Flags & ZSEControlChangePlacement) && FEngine) FEngine->Calculate(GetClientRect());
}

// The placement keeps sizes independent of the DPI, so the frame size is unscaled first: 24 pixels
// at 150 percent are stored as 16.
void TZSEScrollBar::TextureChanged() {
  TZSEControl::TextureChanged();
  if (GetSkin()->IsEmpty()) return;
  TZCLSize* size = GetPlaceInfo()->GetSize();
  if (FOrientation == oHorizontal)
    size->SetHeight(UnscaleByDPI(GetSkin()->GetFrameHeight(), GetCurrentDpi()));
  else
    size->SetWidth(UnscaleByDPI(GetSkin()->GetFrameWidth(), GetCurrentDpi()));
}

void TZSEScrollBar::DrawBackground(TZSERenderBuffer* Target) {
  if (!FEngine || GetWidth() <= 0 || GetHeight() <= 0) return;
  TObjectHolder<TZSERenderBuffer> buffer(TZSERenderBuffer::New(GetWidth(), GetHeight()));
  // The picture already on the target is copied in first, so transparent areas of the skin show
  // what lies behind the bar once the buffer is drawn back.
  buffer->DrawBuffer(Target, GetClientRect(), TPoint(0, 0));
  FEngine->Draw(buffer->GetCanvas());
  Target->DrawBuffer(buffer.Get(), GetClientRect(), TPoint(0, 0));
}

// An empty texture yields 0, so a skin without buttons reserves no room for them.
Integer TZSEScrollBar::ButtonSize(TZSETexture* Texture, TScrollBarKind Kind) {
  if (Texture->IsEmpty()) return 0;
  return Kind == sbVertical ? Texture->GetFrameHeight() : Texture->GetFrameWidth();
}

Integer TZSEScrollBar::GetBarThickness(TScrollBarKind Kind) {
  if (GetSkin()->IsEmpty()) return 0;
  return Kind == sbVertical ? GetSkin()->GetFrameWidth() : GetSkin()->GetFrameHeight();
}

TRect TZSEScrollBar::GetThumbOutsets() { return FSkinThumb->IsEmpty() ? TRect() : FSkinThumb->GetMargins(); }

// The margins count as outsets around the thumb, as GetThumbOutsets reports, and not as part of
// its size: a frame 30 high with margins of 4 and 4 gives 22.
Integer TZSEScrollBar::GetThumbSize(TScrollBarKind Kind) {
  if (FSkinThumb->IsEmpty()) return 0;
  const TRect m = FSkinThumb->GetMargins();
  return Kind == sbVertical ? FSkinThumb->GetFrameHeight() - m.Top - m.Bottom
                            : FSkinThumb->GetFrameWidth() - m.Left - m.Right;
}

// Stretching needs margins or tiled areas in the image; a thumb without either keeps its natural
// size, as does one without an image.
bool TZSEScrollBar::IsThumbResizable(TScrollBarKind) {
  TZCLSkinImage* image = FSkinThumb->GetCurrentImage();
  return image && (!image->GetMargins().IsEmpty() || image->GetActualSizingMode() == ismTiledAreas);
}

void TZSEScrollBar::DrawBackground(TCanvas* Canvas, const TRect& R, TScrollBarKind) {
  GetSkin()->Draw(Canvas, R, 0);
}

void TZSEScrollBar::DrawPart(TCanvas* Canvas, const TRect& R, TZCLScrollBarPart Part, TZCLButtonState State,
                             TScrollBarKind) {
  TZSETexture* texture = Part == spButtonBack      ? FSkinButtonUp
                         : Part == spButtonForward ? FSkinButtonDown
                         : Part == spThumb         ? FSkinThumb
                                                   : nullptr;
  // The disabled state shares frame 0, while other states use their ordinal as the frame number.
  // Parts without a texture of their own are not painted.
  if (texture) texture->Draw(Canvas, R, State == bstDisabled ? 0 : static_cast<Integer>(State));
}

// The mouse handlers let the base class act first and then pass the event to the engine, in client
// coordinates.
void TZSEScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseDown(Button, Shift, P);
  FEngine->MouseDown(Button, Shift, P.X, P.Y);
}

void TZSEScrollBar::MouseMove(TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseMove(Shift, P);
  FEngine->MouseMove(P.X, P.Y);
}

void TZSEScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseUp(Button, Shift, P);
  FEngine->MouseUp(Button, P.X, P.Y);
}

void TZSEScrollBar::MouseEnter(const TPoint& P) {
  TZSEControl::MouseEnter(P);
  FEngine->MouseEnter();
}

void TZSEScrollBar::MouseLeave(const TPoint& P) {
  TZSEControl::MouseLeave(P);
  FEngine->MouseLeave();
}

// Each wheel event scrolls by one line, the small change set in ReadScrollInfo, whatever modifier
// keys are held.
void TZSEScrollBar::MouseWheel(TShiftState, bool Up) { FEngine->Scroll(Up ? scLineUp : scLineDown); }

void ControlsScrollBarInitialization() {
  RegisterPropertiesLazily<TZSEScrollBar>();
  RegisterClass(TZSEScrollBar::StaticClass());
}

void ControlsScrollBarFinalization() { UnRegisterClass(TZSEScrollBar::StaticClass()); }
