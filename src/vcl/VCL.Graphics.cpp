/*
 * Wraps platform drawing objects in fonts, brushes, pens, canvases, bitmaps and a picture holder.
 * Property setters store a value and call Changed, which for most properties drops the cached
 * handle; the next GetHandle builds it again from the fields. Drawing methods go through
 * TCanvas::RequireState, which obtains the device context and selects just the tools that are
 * stale, between a Changing and a Changed notification. Bitmaps keep 32-bit pixels that are
 * reached both directly and through a canvas, so direct access is bracketed by BeginAccess and
 * EndAccess on the surface. Pictures pick a graphic class from a shared list of registered
 * formats, which has to be filled before loading can work.
 */
#include "vcl/VCL.Graphics.h"

#include <algorithm>
#include <cstring>

#include "os/OS.Codecs.h"
#include "os/OS.Fonts.h"
#include "os/OS.Gdi.h"
#include "os/OS.Surface.h"
#include "os/OS.Text.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.Defaults.h"

namespace {

// ColorToRGB runs first, and the mask then clears the top byte, so only the three colour channels
// reach the platform calls.
COLORREF ToColorRef(TColor Color) { return static_cast<COLORREF>(ColorToRGB(Color)) & 0x00FFFFFF; }

// One registered format. Factory returns a new graphic that the caller owns; the code below puts
// each result straight into a unique_ptr.
struct TFormatEntry {
  String Extension;  // lower case, no dot
  String Description;
  TGraphicFactory Factory;
};
// Stays null until the first registration and becomes null again in GraphicsFin, so each reader
// tests it first.
std::vector<TFormatEntry>* GFormats = nullptr;

// Normalises an extension for comparison: one leading dot is dropped and only A to Z are lowered,
// so ".JPG" becomes "jpg". Both registration and lookup use it, which is what makes matching
// ignore case.
String LowerExt(StringView Ext) {
  String s(Ext);
  if (!s.empty() && s[0] == u'.') s.erase(0, 1);
  for (Char& c : s)
    if (c >= u'A' && c <= u'Z') c = Char(c - u'A' + u'a');
  return s;
}

String FileExtension(const String& FileName) {
  const size_t dot = FileName.find_last_of(u'.');
  const size_t slash = FileName.find_last_of(u"/\\");
  // A dot before the last separator belongs to a directory: "v1.2/readme" has no extension, while
  // "v1.2/a.PNG" gives "png". Both slash kinds count as separators.
  if (dot == String::npos || (slash != String::npos && dot < slash)) return {};
  return LowerExt(StringView(FileName).substr(dot + 1));
}

// The returned pointer refers into the vector, so it is valid only until the next registration or
// removal. Null means that nothing matches.
const TFormatEntry* FindFormat(const String& Extension) {
  if (!GFormats) return nullptr;
  const String ext = LowerExt(Extension);
  // Searching from the back lets a later registration override an earlier one for the same
  // extension.
  for (auto it = GFormats->rbegin(); it != GFormats->rend(); ++it)
    if (it->Extension == ext) return &*it;
  return nullptr;
}

// Reads from the current position to the end, leaving the stream at its end. The buffer lets
// TPicture::LoadFromStream offer the same bytes to several classes in turn.
std::vector<Byte> ReadRest(TStream& Stream) {
  const Int64 size = Stream.GetSize() - Stream.GetPosition();
  // A negative size means the position lies past the end. The upper limit of 1073741824 bytes is
  // itself accepted, and the test comes before the allocation so that a huge size is refused
  // early.
  if (size < 0 || size > (Int64(1) << 30)) throw EInvalidGraphic(u"Image data too large");
  std::vector<Byte> data(static_cast<size_t>(size));
  if (size > 0) Stream.ReadBuffer(data.data(), size);
  return data;
}

}  // namespace

// --- TGraphicsObject ----------------------------------------------------------------------

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// --- TFont --------------------------------------------------------------------------------

TFont::TFont() {
  const TFontDefaults& defaults = TFontDefaults::Current();
  FName = defaults.Name;
  // A negative height asks the platform for character height rather than cell height, hence the
  // minus sign on the size converted from points.
  FHeight = defaults.Height != 0 ? defaults.Height : -MulDiv(DefaultSize, FPixelsPerInch, 72);
}

TFont::~TFont() { FreeHandle(); }

// Clearing the field after the deletion is what makes the next GetHandle build a new font, and it
// makes a second call harmless.
void TFont::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TFont::Changed() {
  // The old handle goes before listeners are told, so a listener that asks for the handle gets one
  // built from the new values.
  FreeHandle();
  inherited::Changed();
}

void TFont::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TFont*>(Source);
  // A source that is not a font is left to the base class.
  if (!src) return inherited::Assign(Source);
  FName = src->FName;
  // The pixel size follows the source's point size at this font's resolution.
  FHeight =
      FPixelsPerInch == src->FPixelsPerInch ? src->FHeight : MulDiv(src->FHeight, FPixelsPerInch, src->FPixelsPerInch);
  FStyle = src->FStyle;
  FColor = src->FColor;
  FCharset = src->FCharset;
  FOrientation = src->FOrientation;
  FPitch = src->FPitch;
  FQuality = src->FQuality;
  // All fields are copied directly and reported once here, instead of once per property as the
  // setters would do.
  Changed();
}

// Tells whether Assign from this source would leave the fields unchanged. The height is therefore
// scaled exactly as Assign scales it: a source height of -16 at 96 per inch matches -32 here at
// 192.
bool TFont::Holds(const TFont* Source) const {
  const Integer height = FPixelsPerInch == Source->FPixelsPerInch
                             ? Source->FHeight
                             : MulDiv(Source->FHeight, FPixelsPerInch, Source->FPixelsPerInch);
  return FHeight == height && FStyle == Source->FStyle && FColor == Source->FColor && FCharset == Source->FCharset &&
         FOrientation == Source->FOrientation && FPitch == Source->FPitch && FQuality == Source->FQuality &&
         FName == Source->FName;
}

// Builds the handle on first use and caches it. The font keeps ownership, so callers must not
// delete it or hold on to it across a property change.
HFONT TFont::GetHandle() {
  if (!FHandle) {
    LOGFONTW lf{};
    lf.lfHeight = FHeight;
    // Escapement and orientation get the same value, in tenths of a degree, so that the glyphs
    // turn together with the baseline; 900 is a quarter turn.
    lf.lfEscapement = FOrientation;
    lf.lfOrientation = FOrientation;
    lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = FStyle.Contains(fsItalic);
    lf.lfUnderline = FStyle.Contains(fsUnderline);
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
    lf.lfCharSet = FCharset;
    lf.lfQuality = static_cast<Byte>(FQuality);
    lf.lfPitchAndFamily = FPitch == TFontPitch::fpFixed      ? FIXED_PITCH
                          : FPitch == TFontPitch::fpVariable ? VARIABLE_PITCH
                                                             : DEFAULT_PITCH;
    // The face name field has a fixed size, so longer names are cut to LF_FACESIZE - 1 characters,
    // leaving room for the terminating zero.
    const size_t n = std::min<size_t>(FName.size(), LF_FACESIZE - 1);
    std::copy_n(FName.data(), n, lf.lfFaceName);
    lf.lfFaceName[n] = 0;
    FHandle = CreateFontIndirectW(&lf);
  }
  return FHandle;
}

void TFont::SetName(const String& Value) {
  // An empty name is ignored and the current face stays.
  if (Value.empty() || Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetHeight(Integer Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

// Inverse of SetSize, with rounding: a height of -13 at 96 per inch gives 9.75, returned as 10. A
// positive height comes back as a negative size.
Integer TFont::GetSize() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

// Points become a negative pixel height: 10 points at 96 per inch is 13.33, stored as -13.
void TFont::SetSize(Integer Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

// Changes only the scale used for conversion. The pixel height and the handle stay, so -16 reads
// as 12 points at 96 and as 6 points at 192; no change is reported. Zero and negative values are
// ignored, which keeps the divisor in GetSize valid.
void TFont::SetPixelsPerInch(Integer Value) {
  if (Value > 0) FPixelsPerInch = Value;
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  // The colour is no part of the handle: notify without dropping it.
  inherited::Changed();
}

void TFont::SetCharset(TFontCharset Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  Changed();
}

void TFont::SetOrientation(Integer Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  Changed();
}

void TFont::SetPitch(TFontPitch Value) {
  if (Value == FPitch) return;
  FPitch = Value;
  Changed();
}

void TFont::SetQuality(TFontQuality Value) {
  if (Value == FQuality) return;
  FQuality = Value;
  Changed();
}

// --- TBrush -------------------------------------------------------------------------------

TBrush::~TBrush() { FreeHandle(); }

void TBrush::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TBrush::Changed() {
  FreeHandle();
  inherited::Changed();
}

void TBrush::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TBrush*>(Source);
  // Sources of another class go to the base class.
  if (!src) return inherited::Assign(Source);
  FColor = src->FColor;
  FStyle = src->FStyle;
  Changed();
}

// Created on demand and owned by the brush until Changed or the destructor deletes it.
HBRUSH TBrush::GetHandle() {
  if (!FHandle) {
    LOGBRUSH lb{};
    lb.lbColor = ToColorRef(FColor);
    switch (FStyle) {
      case TBrushStyle::bsSolid:
        lb.lbStyle = BS_SOLID;
        break;
      case TBrushStyle::bsClear:
        lb.lbStyle = BS_NULL;
        break;
      default:
        lb.lbStyle = BS_HATCHED;
        // The hatch index is the distance from the first hatched style, so bsHorizontal gives 0,
        // which is HS_HORIZONTAL. The hatched styles must therefore stay in the platform's order.
        lb.lbHatch = static_cast<uintptr_t>(FStyle) - static_cast<uintptr_t>(TBrushStyle::bsHorizontal);
        break;
    }
    FHandle = CreateBrushIndirect(&lb);
    // If the styled brush cannot be made, a solid one of the same colour stands in.
    if (!FHandle) FHandle = CreateSolidBrush(lb.lbColor);
  }
  return FHandle;
}

void TBrush::SetColor(TColor Value) {
  // A clear brush must go on even when the colour is the same, because setting a colour also makes
  // it solid again.
  if (Value == FColor && FStyle != TBrushStyle::bsClear) return;
  FColor = Value;
  if (FStyle == TBrushStyle::bsClear) FStyle = TBrushStyle::bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

// --- TPen ---------------------------------------------------------------------------------

TPen::~TPen() { FreeHandle(); }

void TPen::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TPen::Changed() {
  FreeHandle();
  inherited::Changed();
}

void TPen::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TPen*>(Source);
  if (!src) return inherited::Assign(Source);
  FColor = src->FColor;
  FWidth = src->FWidth;
  FStyle = src->FStyle;
  Changed();
}

// Width, style and colour are all baked into the pen, so each of their setters drops the cached
// handle through Changed.
HPEN TPen::GetHandle() {
  // The pen styles' ordinals are the platform's PS_* values.
  if (!FHandle) FHandle = CreatePen(static_cast<int>(FStyle), FWidth, ToColorRef(FColor));
  return FHandle;
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TPen::SetWidth(Integer Value) {
  // Clamped before the comparison, so setting 0 on a pen of width 1 counts as no change.
  Value = std::max<Integer>(Value, 1);
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

// --- TCanvas ------------------------------------------------------------------------------

TCanvas::TCanvas() : FFont(new TFont), FBrush(new TBrush), FPen(new TPen) {
  // Tool changes are reported back to the canvas through these handlers, so the tools can be
  // altered directly without calling the canvas.
  FFont->OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
  FBrush->OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
  FPen->OnChange = TNotifyEvent(this, &TCanvas::PenChanged);
}

// Detaching first puts the context's former objects back while the canvas's own tools still exist;
// the members are destroyed only after this body.
TCanvas::~TCanvas() { SetHandle(nullptr); }

// Puts back the objects that the context held before the canvas selected its own. GDI objects
// should not be deleted while selected, so this has to happen before the tools or the context go
// away.
void TCanvas::DeselectHandles() {
  if (FHandle) {
    if (FOldFont) SelectObject(FHandle, FOldFont);
    if (FOldBrush) SelectObject(FHandle, FOldBrush);
    if (FOldPen) SelectObject(FHandle, FOldPen);
  }
  // Once forgotten, the next selection records the former objects afresh, possibly from a
  // different context.
  FOldFont = FOldBrush = FOldPen = nullptr;
  FState.Exclude(csFontValid);
  FState.Exclude(csBrushValid);
  FState.Exclude(csPenValid);
}

// Attaches to another context, or to none with null. The previous context is released from the
// canvas's tools but not deleted; that is left to whoever created it, as
// TBitmapCanvas::FreeContext does.
void TCanvas::SetHandle(HDC Value) {
  if (Value == FHandle) return;
  DeselectHandles();
  FHandle = Value;
  if (FHandle)
    FState.Include(csHandleValid);
  else
    FState.Exclude(csHandleValid);
}

HDC TCanvas::GetHandle() {
  RequireState({csHandleValid});
  return FHandle;
}

// Makes sure a context exists and that the requested tools are selected in it. Tools whose valid
// flag is still set are skipped, so repeated drawing with unchanged tools costs few platform
// calls.
void TCanvas::RequireState(TState Required) {
  {
    if (!FHandle) {
      // CreateHandle reports failure by leaving FHandle null, which is turned into an exception
      // here.
      CreateHandle();
      if (!FHandle) throw EInvalidOperation(u"Canvas does not allow drawing");
      FState.Include(csHandleValid);
    }
  }
  if (Required.Contains(csFontValid) && !FState.Contains(csFontValid)) {
    HGDIOBJ old = SelectObject(FHandle, ToGdiObject(FFont->GetHandle()));
    // Only the first selection yields the context's original font; later ones return a font of
    // this canvas, which must not overwrite the saved one. Pen and brush follow the same rule.
    if (!FOldFont) FOldFont = old;
    SetTextColor(FHandle, ToColorRef(FFont->GetColor()));
    FState.Include(csFontValid);
  }
  if (Required.Contains(csPenValid) && !FState.Contains(csPenValid)) {
    HGDIOBJ old = SelectObject(FHandle, ToGdiObject(FPen->GetHandle()));
    if (!FOldPen) FOldPen = old;
    FState.Include(csPenValid);
  }
  if (Required.Contains(csBrushValid) && !FState.Contains(csBrushValid)) {
    HGDIOBJ old = SelectObject(FHandle, ToGdiObject(FBrush->GetHandle()));
    if (!FOldBrush) FOldBrush = old;
    SetBkColor(FHandle, ToColorRef(FBrush->GetColor()));
    // With a clear brush, text and the gaps in styled lines let the background show through
    // instead of being filled with the brush colour.
    SetBkMode(FHandle, FBrush->GetStyle() == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE);
    FState.Include(csBrushValid);
  }
  // A font colour change keeps the font's handle, so set the text colour every time.
  if (Required.Contains(csFontValid)) SetTextColor(FHandle, ToColorRef(FFont->GetColor()));
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

TRect TCanvas::GetClipRect() {
  TRect r{};
  GetClipBox(GetHandle(), &r);
  return r;
}

TPoint TCanvas::GetPenPos() {
  TPoint p{};
  GetCurrentPositionEx(GetHandle(), &p);
  return p;
}

void TCanvas::FillRect(const TRect& R) {
  Changing();
  RequireState({csHandleValid, csBrushValid});
  // A clear brush paints nothing, yet Changing and Changed are still sent.
  if (FBrush->GetStyle() != TBrushStyle::bsClear) ::FillRect(FHandle, &R, FBrush->GetHandle());
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  Changing();
  RequireState({csHandleValid, csBrushValid});
  if (FBrush->GetStyle() != TBrushStyle::bsClear) ::FrameRect(FHandle, &R, FBrush->GetHandle());
  Changed();
}

void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  Changing();
  RequireState({csHandleValid, csPenValid, csBrushValid});
  ::Rectangle(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3) {
  Changing();
  RequireState({csHandleValid, csPenValid, csBrushValid});
  ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
  Changed();
}

void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  Changing();
  RequireState({csHandleValid, csPenValid, csBrushValid});
  ::Ellipse(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  // An empty list returns before any notification, so listeners see no change.
  if (Points.empty()) return;
  Changing();
  RequireState({csHandleValid, csPenValid, csBrushValid});
  ::Polygon(FHandle, Points.data(), static_cast<int>(Points.size()));
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  Changing();
  // No brush is requested because an open line has no interior to fill.
  RequireState({csHandleValid, csPenValid});
  ::Polyline(FHandle, Points.data(), static_cast<int>(Points.size()));
  Changed();
}

// Moves the position without touching pixels, so no change is reported.
void TCanvas::MoveTo(Integer X, Integer Y) {
  RequireState({csHandleValid});
  MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(Integer X, Integer Y) {
  Changing();
  RequireState({csHandleValid, csPenValid});
  ::LineTo(FHandle, X, Y);
  Changed();
}

TColor TCanvas::GetPixel(Integer X, Integer Y) {
  RequireState({csHandleValid});
  const COLORREF c = ::GetPixel(FHandle, X, Y);
  // The platform returns CLR_INVALID for a point outside the clipping region, which becomes
  // clNone.
  return c == CLR_INVALID ? clNone : static_cast<TColor>(c);
}

void TCanvas::SetPixel(Integer X, Integer Y, TColor Value) {
  Changing();
  RequireState({csHandleValid});
  ::SetPixel(FHandle, X, Y, ToColorRef(Value));
  Changed();
}

void TCanvas::TextOut(Integer X, Integer Y, const String& Text) {
  Changing();
  // The brush is needed as well, since it supplies the background colour and mode behind the
  // glyphs.
  RequireState({csHandleValid, csFontValid, csBrushValid});
  ::TextOut(FHandle, X, Y, Text);
  TSize size{};
  GetTextExtentPoint32(FHandle, Text, &size);
  // Leaves the pen position at the end of the text, so output can continue there: text 40 pixels
  // wide drawn at X 10 leaves it at 50, with Y unchanged.
  MoveToEx(FHandle, X + size.cx, Y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& R, Integer X, Integer Y, const String& Text) {
  Changing();
  RequireState({csHandleValid, csFontValid, csBrushValid});
  UINT options = ETO_CLIPPED;
  // With a brush that is not clear the whole rectangle is filled, not just the area behind the
  // glyphs; clipping applies in both cases.
  if (FBrush->GetStyle() != TBrushStyle::bsClear) options |= ETO_OPAQUE;
  ::ExtTextOut(FHandle, X, Y, options, &R, Text);
  Changed();
}

// Marks the tools as stale so that the next drawing call selects them again. It is of use after
// other code has changed the context directly. The saved original objects are kept for
// DeselectHandles.
void TCanvas::Refresh() {
  FState.Exclude(csFontValid);
  FState.Exclude(csPenValid);
  FState.Exclude(csBrushValid);
}

TSize TCanvas::TextExtent(const String& Text) {
  RequireState({csHandleValid, csFontValid});
  TSize size{};
  GetTextExtentPoint32(FHandle, Text, &size);
  return size;
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic) {
  // A missing or empty graphic is skipped silently, without notifications.
  if (!Graphic || Graphic->GetEmpty()) return;
  StretchDraw(TRect(X, Y, X + Graphic->GetWidth(), Y + Graphic->GetHeight()), Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (!Graphic || Graphic->GetEmpty()) return;
  Changing();
  RequireState({csHandleValid});
  Graphic->Draw(this, R);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas) return;
  Changing();
  RequireState({csHandleValid});
  ::StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->GetHandle(), Source.Left, Source.Top,
               Source.Width(), Source.Height(), SRCCOPY);
  Changed();
}

void TCanvas::Lock() {
  FLock.lock();
  // The count changes only after the lock has been taken.
  ++FLockCount;
}

bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

void TCanvas::Unlock() {
  // With no outstanding Lock or TryLock this does nothing, as unlocking a mutex that is not held
  // is undefined.
  if (FLockCount <= 0) return;
  --FLockCount;
  FLock.unlock();
}

// --- TGraphic -----------------------------------------------------------------------------

void TGraphic::SetSize(Integer AWidth, Integer AHeight) {
  SetWidth(AWidth);
  SetHeight(AHeight);
}

void TGraphic::LoadFromFile(const String& FileName) {
  // Others may read the file during the load but not write to it.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const String& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(stream);
}

void TGraphic::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed();
}

void TGraphic::Changed() {
  // Set before the notification so that a listener already sees the graphic as modified.
  FModified = true;
  if (OnChange) OnChange(this);
}

// --- TBitmap ------------------------------------------------------------------------------

// The bitmap's canvas: a memory DC with the bitmap selected, made on first use and released
// whenever the bitmap's memory is replaced.
class TBitmapCanvas : public TCanvas {
  ZCL_CLASS(TBitmapCanvas, TCanvas)
 public:
  explicit TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}
  // The base destructor only detaches the context; deleting it has to happen here.
  ~TBitmapCanvas() override { FreeContext(); }
  // Undoes CreateHandle in reverse: tools out, bitmap out, canvas detached, context deleted.
  // TBitmap calls it before deleting its bitmap, which must not be selected in a context at that
  // time. The canvas stays usable, and its next drawing call makes a new context.
  void FreeContext() {
    // HandleAllocated is tested first because GetHandle alone would create a context just to
    // delete it.
    HDC dc = HandleAllocated() ? GetHandle() : nullptr;
    if (!dc) return;
    DeselectHandles();
    if (FOldBitmap) SelectObject(dc, FOldBitmap);
    FOldBitmap = nullptr;
    SetHandle(nullptr);
    DeleteDC(dc);
  }

 protected:
  void CreateHandle() override {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    // An empty bitmap has no handle, so the context then keeps the bitmap it was created with.
    if (FBitmap->FHandle) FOldBitmap = SelectObject(dc, FBitmap->FHandle);
    SetHandle(dc);
  }
  // Drawing on the canvas thereby counts as a change of the bitmap and reaches the bitmap's own
  // listeners.
  void Changed() override {
    inherited::Changed();
    FBitmap->Changed();
  }

 private:
  TBitmap* FBitmap;
  HBITMAP FOldBitmap = nullptr;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(Integer AWidth, Integer AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
  // The canvas goes first, since its context may still have the bitmap selected.
  FCanvas.reset();
  if (FHandle) DeleteObject(FHandle);
}

// Replaces the pixel memory. Pixels must hold AWidth * AHeight packed values, or be null for a
// cleared bitmap. Pointers from ScanLine and handles from GetHandle become invalid. No change is
// reported here; the callers do that once their other fields are set.
void TBitmap::Recreate(Integer AWidth, Integer AHeight, const uint32_t* Pixels) {
  AWidth = std::max<Integer>(AWidth, 0);
  AHeight = std::max<Integer>(AHeight, 0);
  // The product is taken in 64 bits so that it cannot overflow before it is compared.
  if (AWidth > TSurface::MaxSurfaceDimension || AHeight > TSurface::MaxSurfaceDimension ||
      Int64(AWidth) * AHeight > MaxImagePixels)
    throw EInvalidGraphic(u"Bitmap too large (%d x %d)", {AWidth, AHeight});
  HBITMAP handle = nullptr;
  uint32_t* bits = nullptr;
  if (AWidth > 0 && AHeight > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = AWidth;
    // A negative height makes the rows run from top to bottom, so row 0 comes first in memory. At
    // 32 bits per pixel rows need no padding, hence the plain FWidth stride used throughout.
    info.bmiHeader.biHeight = -AHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* mem = nullptr;
    handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &mem, nullptr, 0);
    if (!handle) throw EOutOfMemory(u"Out of memory");
    bits = static_cast<uint32_t*>(mem);
    if (Pixels) std::memcpy(bits, Pixels, size_t(AWidth) * AHeight * 4);
  }
  // The new bitmap is complete by now, so an exception above leaves the old one intact. The canvas
  // must let go of the old bitmap before it is deleted.
  if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas.get())->FreeContext();
  if (FHandle) DeleteObject(FHandle);
  FHandle = handle;
  FBits = bits;
  FWidth = handle ? AWidth : 0;
  FHeight = handle ? AHeight : 0;
  if (FHandle) {
    TSurface* surface = GetBitmapSurface(FHandle);
    // The pixels were written behind the surface's back, so it is told that its memory changed.
    if (surface) surface->EndAccess();
  }
}

// Keeps the top left part that fits both sizes; added pixels are zero. Growing 4 x 2 to 6 x 3
// copies 2 rows of 4 pixels and leaves the rest cleared.
void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  AWidth = std::max<Integer>(AWidth, 0);
  AHeight = std::max<Integer>(AHeight, 0);
  if (AWidth == FWidth && AHeight == FHeight) return;
  if (!FBits) {
    // Nothing to keep: a new surface starts cleared.
    Recreate(AWidth, AHeight, nullptr);
    Changed();
    return;
  }
  std::vector<uint32_t> pixels(size_t(AWidth) * AHeight);
  {
    // Pending drawing has to reach the memory before it is read directly.
    if (TSurface* s = GetBitmapSurface(FHandle)) s->BeginAccess();
    const Integer w = std::min(AWidth, FWidth), h = std::min(AHeight, FHeight);
    for (Integer y = 0; y < h; ++y) std::memcpy(&pixels[size_t(y) * AWidth], FBits + size_t(y) * FWidth, size_t(w) * 4);
  }
  Recreate(AWidth, AHeight, pixels.empty() ? nullptr : pixels.data());
  Changed();
}

TCanvas* TBitmap::GetCanvas() {
  // The canvas is made once and survives a change of size; only its context is replaced.
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

HBITMAP TBitmap::GetHandle() { return FHandle; }

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FPixelFormat = Value;
  Changed();
}

// Only a switch between afDefined and afPremultiplied converts pixels. Other switches change how
// the same values are interpreted. Eight-bit premultiplied channels lose precision, so going there
// and back need not restore the exact colours.
void TBitmap::SetAlphaFormat(TAlphaFormat Value) {
  if (Value == FAlphaFormat) return;
  if (FBits) {
    TSurface* s = GetBitmapSurface(FHandle);
    if (s) s->BeginAccess();
    const size_t count = size_t(FWidth) * FHeight;
    if (FAlphaFormat == afDefined && Value == afPremultiplied)
      PremultiplyPixels(FBits, count);
    else if (FAlphaFormat == afPremultiplied && Value == afDefined)
      UnpremultiplyPixels(FBits, count);
    if (s) s->EndAccess();
  }
  FAlphaFormat = Value;
  Changed();
}

// Row 0 is the top row. The pointer is valid until the pixel memory is replaced. After writing
// through it, call Modified so that the surface and the listeners learn of it.
void* TBitmap::ScanLine(Integer Row) {
  if (Row < 0 || Row >= FHeight) throw EInvalidGraphic(u"Scan line index out of range");
  if (TSurface* s = GetBitmapSurface(FHandle)) {
    // Flush cairo and tell it the memory may change: the caller writes right away.
    s->BeginAccess();
    s->EndAccess();
  }
  return FBits + size_t(Row) * FWidth;
}

TColor TBitmap::GetTransparentColor() {
  if (GetEmpty()) return clDefault;
  // The bottom left pixel supplies the colour. Red and blue swap places, since pixels hold red in
  // the higher byte and TColor in the lowest: 0x00FF8000 becomes 0x000080FF.
  const uint32_t p = static_cast<uint32_t*>(ScanLine(FHeight - 1))[0];
  return TColor(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
}

// Closes a series of direct pixel writes: the surface is told first, so listeners that redraw see
// the new content.
void TBitmap::Modified() {
  if (TSurface* s = GetBitmapSurface(FHandle)) s->EndAccess();
  Changed();
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    Recreate(0, 0, nullptr);
    Changed();
    return;
  }
  auto* src = dynamic_cast<TBitmap*>(Source);
  if (!src) {
    auto* graphic = dynamic_cast<TGraphic*>(Source);
    if (!graphic) return inherited::Assign(Source);
    try {
      inherited::Assign(Source);  // a graphic that knows how to copy itself into a bitmap
      return;
    } catch (const EConvertError&) {
    }
    // Any other graphic: drawn onto transparent black, so the pixels come out premultiplied.
    Recreate(graphic->GetWidth(), graphic->GetHeight(), nullptr);
    FPixelFormat = TPixelFormat::pf32bit;
    FAlphaFormat = afPremultiplied;
    if (!GetEmpty()) GetCanvas()->Draw(0, 0, graphic);
    Changed();
    return;
  }
  // Copying onto itself would free the memory being read.
  if (src == this) return;
  // Drawing still pending on the source must land in its memory before Recreate copies it.
  if (TSurface* s = GetBitmapSurface(src->FHandle)) s->BeginAccess();
  Recreate(src->FWidth, src->FHeight, src->FBits);
  FPixelFormat = src->FPixelFormat;
  FAlphaFormat = src->FAlphaFormat;
  SetTransparent(src->GetTransparent());
  Changed();
}

void TBitmap::LoadFromStream(TStream& Stream) {
  // Decoding finishes before anything is replaced, so data that fails to decode leaves the bitmap
  // as it was.
  TDecodedImage image = DecodeImage(Stream);
  Recreate(image.Width, image.Height, image.Pixels.data());
  FPixelFormat = image.HasAlpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
  FAlphaFormat = image.HasAlpha ? afDefined : afIgnored;
  Changed();
}

void TBitmap::SaveToStream(TStream& Stream) {
  // Works on a copy because the alpha bytes may be forced below, which must not alter the live
  // bitmap.
  std::vector<uint32_t> pixels(size_t(FWidth) * FHeight);
  if (FBits) {
    if (TSurface* s = GetBitmapSurface(FHandle)) s->BeginAccess();
    std::memcpy(pixels.data(), FBits, pixels.size() * 4);
  }
  bool premultiplied = FAlphaFormat == afPremultiplied;
  if (FPixelFormat != TPixelFormat::pf32bit || FAlphaFormat == afIgnored) {
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    // With every alpha at 255, straight and premultiplied values are the same, so no conversion is
    // wanted from the encoder.
    premultiplied = false;
  }
  EncodeImage(Stream, TImageFormat::Bmp, pixels.data(), FWidth, FHeight, premultiplied);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  HDC dest = ACanvas->GetHandle();
  TSurface* surface = GetBitmapSurface(FHandle);
  if (surface) surface->BeginAccess();
  const bool keyed = !GetSupportsPartialTransparency() && GetTransparent();
  // The key is the bottom left pixel without its alpha byte, the same pixel GetTransparentColor
  // reads.
  const uint32_t key = keyed ? static_cast<uint32_t*>(ScanLine(FHeight - 1))[0] & 0x00FFFFFFu : 0;
  const bool alpha = GetSupportsPartialTransparency() || keyed;
  // The source goes through a private DC: the bitmap's own canvas DC may be in use. Pixels that
  // need converting (straight alpha, ignored alpha) are converted in a copy, never in place;
  // premultiplied pixels are read where they are.
  std::vector<uint32_t> pixels;
  uint32_t* bits = FBits;
  // Only blended, premultiplied pixels without a key are used directly. Keyed pixels become either
  // 0 or fully opaque, and both are already valid premultiplied values.
  if (!alpha || keyed || FAlphaFormat == afDefined) {
    pixels.assign(FBits, FBits + size_t(FWidth) * FHeight);
    if (keyed)
      for (uint32_t& p : pixels) p = (p & 0x00FFFFFFu) == key ? 0 : p | 0xFF000000u;
    else if (!alpha)
      for (uint32_t& p : pixels) p |= 0xFF000000u;
    else
      PremultiplyPixels(pixels.data(), pixels.size());
    bits = pixels.data();
  }
  // The surface is laid over the chosen memory, so the pixel vector is declared before it and
  // outlives it.
  TSurface temp(bits, FWidth, FHeight);
  HBITMAP bitmap = CreateBitmapOnSurface(&temp);
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, ToGdiObject(bitmap));
  if (!alpha) {
    ::StretchBlt(dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), source, 0, 0, FWidth, FHeight, SRCCOPY);
  } else {
    // Blending needs rectangles inside the surfaces: clip the destination to what is drawable
    // and take the matching part of the source (rounded outwards for stretched draws).
    TRect clip{};
    GetClipBox(dest, &clip);
    TRect d(std::max(Rect.Left, clip.Left), std::max(Rect.Top, clip.Top), std::min(Rect.Right, clip.Right),
            std::min(Rect.Bottom, clip.Bottom));
    TRect s(0, 0, FWidth, FHeight);
    if (Rect.Width() > 0 && Rect.Height() > 0 && d != Rect) {
      const Int64 w = Rect.Width(), h = Rect.Height();
      // Left and top round down, right and bottom round up. With a bitmap 100 wide stretched to
      // 200, and clip offsets 51 to 151, the source runs from 25 (25.5) to 76 (75.5), so partly
      // covered pixels are included.
      s.Left = Integer(Int64(d.Left - Rect.Left) * FWidth / w);
      s.Top = Integer(Int64(d.Top - Rect.Top) * FHeight / h);
      s.Right = Integer((Int64(d.Right - Rect.Left) * FWidth + w - 1) / w);
      s.Bottom = Integer((Int64(d.Bottom - Rect.Top) * FHeight + h - 1) / h);
    }
    if (d.Width() > 0 && d.Height() > 0 && s.Width() > 0 && s.Height() > 0) {
      // The constant alpha of 255 leaves the blending entirely to the alpha of each pixel.
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      ::AlphaBlend(dest, d.Left, d.Top, d.Width(), d.Height(), source, s.Left, s.Top, s.Width(), s.Height(), blend);
    }
  }
  // The bitmap is deselected and the context deleted before the bitmap; the surface beneath it
  // goes last, at the end of the scope.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
}

// --- TPicture -----------------------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// The extension may come in either case and with a leading dot. Duplicates are kept, and
// FindFormat prefers the latest one.
void TPicture::RegisterFileFormat(const String& Extension, const String& Description, TGraphicFactory Factory) {
  if (!GFormats) GFormats = new std::vector<TFormatEntry>;
  GFormats->push_back({LowerExt(Extension), Description, std::move(Factory)});
}

// Removes all entries for the extension, including earlier ones that a later registration had
// hidden.
void TPicture::UnregisterFileFormat(const String& Extension) {
  if (!GFormats) return;
  const String ext = LowerExt(Extension);
  std::erase_if(*GFormats, [&](const TFormatEntry& e) { return e.Extension == ext; });
}

bool TPicture::IsFileFormatRegistered(const String& Extension) { return FindFormat(Extension) != nullptr; }

void TPicture::GraphicChanged(TObject*) { Changed(); }

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

// Takes ownership and destroys the former graphic, so pointers to that one become invalid. The
// handler is attached only now, which means changes made while the graphic was being loaded are
// not reported; one notification follows. Null clears the picture.
void TPicture::TakeGraphic(std::unique_ptr<TGraphic> Graphic) {
  FGraphic = std::move(Graphic);
  if (FGraphic) FGraphic->OnChange = TNotifyEvent(this, &TPicture::GraphicChanged);
  Changed();
}

// Stores a copy; the caller keeps ownership of Value.
void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) return TakeGraphic(nullptr);
  // Setting the graphic already held is a no-op, which avoids copying it and destroying the
  // original.
  if (Value == FGraphic.get()) return;
  // A fresh instance of the same class through its registered format, else a bitmap copy.
  std::unique_ptr<TGraphic> copy;
  if (GFormats)
    for (const TFormatEntry& e : *GFormats) {
      std::unique_ptr<TGraphic> g(e.Factory());
      // The exact class is compared, so each factory in turn makes a trial instance that is
      // dropped if it does not match.
      if (g && g->ClassType() == Value->ClassType()) {
        copy = std::move(g);
        break;
      }
    }
  if (!copy) copy = std::make_unique<TBitmap>();
  copy->Assign(Value);
  TakeGraphic(std::move(copy));
}

// Asking for the bitmap can change the picture: another kind of graphic is converted, replaced and
// reported as a change, and an empty picture gets an empty bitmap. The picture keeps ownership of
// the result.
TBitmap* TPicture::GetBitmap() {
  if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get())) return bitmap;
  auto bitmap = std::make_unique<TBitmap>();
  if (FGraphic) bitmap->Assign(FGraphic.get());
  TakeGraphic(std::move(bitmap));
  return static_cast<TBitmap*>(FGraphic.get());
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) return SetGraphic(nullptr);
  if (auto* picture = dynamic_cast<TPicture*>(Source)) return SetGraphic(picture->GetGraphic());
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) return SetGraphic(graphic);
  inherited::Assign(Source);
}

// The extension alone selects the class; the content is not examined for that, unlike in
// LoadFromStream.
void TPicture::LoadFromFile(const String& FileName) {
  const String ext = FileExtension(FileName);
  const TFormatEntry* format = FindFormat(ext);
  if (!format) throw EInvalidGraphic(u"Unknown picture file extension (.%s)", {ext});
  std::unique_ptr<TGraphic> graphic(format->Factory());
  graphic->LoadFromFile(FileName);
  // Reached only after a successful load, so a failure keeps the former picture.
  TakeGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const String& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromStream(TStream& Stream) {
  std::vector<Byte> data = ReadRest(Stream);
  const TImageFormat kind = DetectImageFormat(data);
  // A recognised kind with no registered class also gives null here, and the registered classes
  // are then tried one by one.
  const TFormatEntry* format = kind == TImageFormat::Unknown ? nullptr : FindFormat(ImageFormatExtension(kind));
  // Formats the codecs do not know announce themselves by a signature of the graphic class's
  // own: the first registered class that loads the data wins.
  std::unique_ptr<TGraphic> graphic;
  if (format) {
    graphic.reset(format->Factory());
    TCustomMemoryStream memory(data.data(), NativeInt(data.size()));
    graphic->LoadFromStream(memory);
  } else if (GFormats) {
    for (const TFormatEntry& e : *GFormats) {
      std::unique_ptr<TGraphic> g(e.Factory());
      // Bitmaps load through the codecs, which have already been consulted, so trying them again
      // is skipped.
      if (!g || dynamic_cast<TBitmap*>(g.get())) continue;
      try {
        // Each candidate gets a new stream over the same bytes, as the one before may have read
        // part of them.
        TCustomMemoryStream memory(data.data(), NativeInt(data.size()));
        g->LoadFromStream(memory);
        graphic = std::move(g);
        break;
      } catch (const EInvalidGraphic&) {
      }
    }
  }
  if (!graphic) throw EInvalidGraphic(u"Unknown picture format");
  TakeGraphic(std::move(graphic));
}

void TPicture::SaveToStream(TStream& Stream) {
  if (FGraphic) FGraphic->SaveToStream(Stream);
}

namespace detail {
// Must run before pictures are loaded by the "bmp" extension, as lookup depends on this entry.
void GraphicsInit() {
  TPicture::RegisterFileFormat(u"bmp", u"Bitmaps", [] { return static_cast<TGraphic*>(new TBitmap); });
}
void GraphicsFin() {
  delete GFormats;
  // With the pointer reset, later lookups find no formats and a new registration starts a fresh
  // list.
  GFormats = nullptr;
}
}  // namespace detail
