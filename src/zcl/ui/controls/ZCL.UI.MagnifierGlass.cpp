/*
 * Composes an enlarged picture of the screen around the mouse cursor and paints it. Cell counts
 * come from the control's size, zoom and PPI, so a change to one of these has to reach
 * Recalculate, while the bitmap itself is resized later, in SizeImage. A window timer raises
 * OnUpdate and invalidates; Paint then calls Compose, which reads the screen, lays the grid over
 * it, samples the middle cell into FCursorColor and draws the crosshair last.
 */
#include "zcl/ui/controls/ZCL.UI.MagnifierGlass.h"

#include <algorithm>

#include "os/OS.Screen.h"
#include "os/OS.Timers.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"

namespace {

// TColor holds red in its low byte, whereas the pixel starts with blue: 0x0000FF (red) becomes {0,
// 0, 255, 255}. The top byte of Color is dropped, so a colour must already be plain RGB here.
TZCLPixel32 PixelOf(TColor Color) {
  return TZCLPixel32{Byte((Color >> 16) & 0xFF), Byte((Color >> 8) & 0xFF), Byte(Color & 0xFF), 255};
}

// Fills the part of R inside the image.
void FillPixels(TZCLDib* Image, TRect R, TZCLPixel32 Pixel) {
  // Right and Bottom are exclusive. Grid lines and crosshair arms may start at negative
  // coordinates or run past the edge, and this clipping keeps their writes inside the pixel array;
  // a rectangle wholly outside fills nothing.
  R.Left = std::max(R.Left, 0);
  R.Top = std::max(R.Top, 0);
  R.Right = std::min(R.Right, Image->GetWidth());
  R.Bottom = std::min(R.Bottom, Image->GetHeight());
  for (Integer y = R.Top; y < R.Bottom; ++y)
    for (Integer x = R.Left; x < R.Right; ++x) Image->GetColors()[Image->CoordToIndex(x, y)] = Pixel;
}

}  // namespace

TColor ContrastingColor(TColor Color) {
  Byte h, s, l;
  TZCLColors::ColorToHSLBytes(Color, h, s, l);
  // The cast to Byte wraps the hue around its circle: 200 + 128 = 328 becomes 72.
  return TZCLColors::HSLToColorBytes(Byte(h + 128), 255, 128);
}

void TZCLStyleMagnifierGlass::DeclareProperties(TClassDeclaration<TZCLStyleMagnifierGlass>& D) {
  D.Property(u"ColorGridLine", 4, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZCLStyleMagnifierGlass::InitializeResources() {
  inherited::InitializeResources();
  // Index 4 has to agree with GetColorGridLine and with the ColorGridLine property.
  GetColor(4)->InitializeAsRef(u"Common.Colors.Text", false);
}

TZCLMagnifierGlass::TZCLMagnifierGlass(TComponent* AOwner) : TZCLContainer(AOwner) {
  FImage = new TZCLDib();
  SetDoubleBuffered(true);
}

TZCLMagnifierGlass::~TZCLMagnifierGlass() { delete FImage; }

void TZCLMagnifierGlass::AfterConstruction() {
  inherited::AfterConstruction();
  Recalculate();
}

void TZCLMagnifierGlass::Loaded() {
  inherited::Loaded();
  Recalculate();
}

void TZCLMagnifierGlass::DeclareProperties(TClassDeclaration<TZCLMagnifierGlass>& D) {
  // The defaults declared here repeat the values a new object starts with, set in the constructor
  // and the field initialisers, so change both together.
  D.Property(u"DoubleBuffered", &TZCLMagnifierGlass::GetDoubleBuffered, &TZCLMagnifierGlass::SetDoubleBuffered)
      .Default(true);
  D.Property(u"ShowGridLines", &TZCLMagnifierGlass::GetShowGridLines, &TZCLMagnifierGlass::SetShowGridLines)
      .Default(true);
  D.Property(u"Style", &TZCLMagnifierGlass::GetMagnifierStyle, &TZCLMagnifierGlass::SetMagnifierStyle);
  D.Property(u"Zoom", &TZCLMagnifierGlass::GetZoom, &TZCLMagnifierGlass::SetZoom).Default(2);
  D.Event(u"OnUpdate", &TZCLMagnifierGlass::OnUpdate);
}

TZCLStyleBackground* TZCLMagnifierGlass::CreateStyle() {
  // GetMagnifierStyle casts the style statically, so an override has to return this class or a
  // descendant of it.
  return Create<TZCLStyleMagnifierGlass>(static_cast<TObject*>(this));
}

Integer TZCLMagnifierGlass::CellSize() const { return std::max(1, ScaleByDPI(FZoom, GetCurrentPPI())); }

void TZCLMagnifierGlass::SetZoom(Integer Value) {
  Value = std::clamp(Value, 2, 50);
  if (Value == FZoom) return;
  FZoom = Value;
  Recalculate();
  Invalidate();
}

void TZCLMagnifierGlass::SetShowGridLines(bool Value) {
  if (Value == FShowGridLines) return;
  FShowGridLines = Value;
  Invalidate();
}

void TZCLMagnifierGlass::Recalculate() {
  const Integer z = CellSize();
  // Only whole cells count: a width of 205 with 20-pixel cells gives 10 cells, and the last 5
  // pixels stay outside the bitmap.
  FCellsX = GetWidth() / z;
  FCellsY = GetHeight() / z;
}

void TZCLMagnifierGlass::SizeImage() const {
  const Integer z = CellSize();
  FImage->Resize(FCellsX * z, FCellsY * z);
}

TZCLDib* TZCLMagnifierGlass::GetImage() const {
  // This sizes the bitmap without composing it; the picture is drawn by Compose.
  SizeImage();
  return FImage;
}

void TZCLMagnifierGlass::BoundsChanged() {
  inherited::BoundsChanged();
  Recalculate();
}

void TZCLMagnifierGlass::SetTargetDPI(Integer DPI) {
  inherited::SetTargetDPI(DPI);
  Recalculate();
}

// The timer runs only while the glass is showing: a hidden loupe copies no screen pixels and
// raises no updates, and its ticks keep no idle loop awake.
void TZCLMagnifierGlass::CreateWnd() {
  inherited::CreateWnd();
  // A window created while hidden gets its timer later, from CM_SHOWINGCHANGED in WndProc. Setting
  // a timer again with the same window and ID replaces it, so the two paths don't add up to two
  // timers.
  if (GetShowing()) SetTimer(GetHandle(), TimerID, TimerInterval, nullptr);
}

void TZCLMagnifierGlass::DestroyWnd() {
  // The timer belongs to the window handle, so it is stopped while that handle still exists.
  if (HandleAllocated()) KillTimer(GetHandle(), TimerID);
  inherited::DestroyWnd();
}

void TZCLMagnifierGlass::WndProc(TMessage& Message) {
  if (Message.Msg == WM_TIMER && Message.WParam == TimerID) {
    // The handler runs before the repaint, so GetCursorColor still returns the colour of the last
    // composed picture at this point.
    if (OnUpdate) OnUpdate(this);
    Invalidate();
    return;
  }
  inherited::WndProc(Message);
  if (Message.Msg == CM_SHOWINGCHANGED && HandleAllocated()) {
    if (GetShowing())
      SetTimer(GetHandle(), TimerID, TimerInterval, nullptr);
    else
      KillTimer(GetHandle(), TimerID);
  }
}

void TZCLMagnifierGlass::Paint() {
  Compose(GetMouseCursorPos());
  if (!FImage->Empty()) FImage->DrawCopy(GetCanvas(), TPoint(0, 0));
}

void TZCLMagnifierGlass::Compose(const TPoint& Cursor) {
  SizeImage();
  if (FImage->Empty()) return;
  const Integer z = CellSize();
  const Integer width = FImage->GetWidth(), height = FImage->GetHeight();
  FImage->BeginAccess();
  // At design time the glass shows its flat content colour and reads no screen pixels.
  if (GetComponentState().Contains(csDesigning)) {
    FillPixels(FImage, FImage->ClientRect(), PixelOf(GetStyle()->GetColorContent1()->GetAsColor()));
  } else {
    // Each screen pixel becomes one z x z cell; the cursor's pixel is the cell just left of and
    // above the middle.
    const TRect source(Cursor.X - FCellsX / 2 + 1, Cursor.Y - FCellsY / 2 + 1, Cursor.X - FCellsX / 2 + 1 + FCellsX,
                       Cursor.Y - FCellsY / 2 + 1 + FCellsY);
    // With 10 cells and the cursor at X = 100 the source spans 96 to 105, which puts the cursor's
    // pixel in column 4.
    const std::vector<uint32_t> screen = ReadScreenPixels(source);
    for (Integer y = 0; y < height; ++y)
      for (Integer x = 0; x < width; ++x) {
        // Integer division repeats one source pixel over its whole cell: with z = 20, x = 45 reads
        // column 2.
        const uint32_t p = screen[size_t(y / z) * size_t(FCellsX) + size_t(x / z)];
        FImage->GetColors()[FImage->CoordToIndex(x, y)] =
            TZCLPixel32{Byte(p & 0xFF), Byte((p >> 8) & 0xFF), Byte((p >> 16) & 0xFF), 255};
      }
  }
  if (FZoom > 2 && FShowGridLines) {
    const TZCLPixel32 line = PixelOf(GetMagnifierStyle()->GetColorGridLine()->GetAsColor());
    auto widthOf = [z](Integer Index) { return Index % 10 != 0 ? 0 : (z >= 20 ? 1 : 0) + (z > 4 ? 1 : 0); };
    for (Integer i = 0; i < width / z; ++i)
      FillPixels(FImage, TRect(i * z - widthOf(i), 0, i * z + widthOf(i) + 1, GetHeight()), line);
    for (Integer i = 0; i < height / z; ++i)
      FillPixels(FImage, TRect(0, i * z - widthOf(i), GetWidth(), i * z + widthOf(i) + 1), line);
  }
  // This finds the middle of the cursor's cell: width 200 and z = 20 give 200 / 40 * 20 - 10 = 90,
  // inside column 4 (80 to 99). With a single cell the result is negative, so the crosshair is
  // skipped and FCursorColor keeps its former value.
  const Integer cx = width / (2 * z) * z - z / 2, cy = height / (2 * z) * z - z / 2;
  if (cx >= 0 && cy >= 0 && cx < width && cy < height) {
    // The colour has to be sampled before the crosshair is drawn, because the crosshair covers
    // this very pixel.
    const TZCLPixel32 p = FImage->GetColors()[FImage->CoordToIndex(cx, cy)];
    FCursorColor = TColor(p.R | (p.G << 8) | (p.B << 16));
    const TZCLPixel32 pen = PixelOf(ContrastingColor(FCursorColor));
    const Integer r = ScaleByDPI(6, GetCurrentPPI());
    // The arms reach r - 1 pixels to each side of the centre, so r = 6 gives a line of 11 pixels.
    FillPixels(FImage, TRect(cx - r + 1, cy, cx + r, cy + 1), pen);
    FillPixels(FImage, TRect(cx, cy - r + 1, cx + 1, cy + r), pen);
  }
  FImage->EndAccess();
}

void RegisterMagnifierGlassClasses() {
  RegisterPropertiesLazily<TZCLStyleMagnifierGlass>();
  RegisterPropertiesLazily<TZCLMagnifierGlass>();
  RegisterClasses({TZCLStyleMagnifierGlass::StaticClass(), TZCLMagnifierGlass::StaticClass()});
}
