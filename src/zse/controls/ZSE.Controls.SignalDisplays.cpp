/*
 * Turns player visualization frames into pictures on skin controls, and animates the switch
 * between a skin picture and a live visualization. Frames arrive through UpdateData. The spectrum
 * display folds them into per-column heights, peaks and speeds that DrawContent paints later,
 * while the scrolling displays write one new column into an off-screen picture and let a subclass
 * decide its pixels. The visual display keeps no frame data: it asks an image service to draw, and
 * a small state machine chooses between skin, transition and live picture. Layout and buffer sizes
 * follow bounds, DPI and offsets, so those must be current before a frame is processed or painted.
 */
#include "zse/controls/ZSE.Controls.SignalDisplays.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.Visuals.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zse/engine/ZSE.Visualizer.h"

// Returns a reference to one shared flag, so a caller switches the spectrum by assigning to the
// result. A display notices the change at its next UpdateData, not at the moment of assignment.
bool& ZSEVisualizationEnabled() {
  static bool enabled = true;
  return enabled;
}

Integer ZSESignalRow(TZSESignalSource Source) {
  return Source == TZSESignalSource::ssLeft ? 0 : (Source == TZSESignalSource::ssRight ? 1 : 2);
}

// Channels are scaled through the table indexed by channel value and alpha. Opaque colours skip
// the table because their channels are already final.
TZCLPixel32 ZSEPremultipliedPixel(TAlphaColor Color) {
  const Byte a = Byte(Color >> 24);
  if (a == 0) return TZCLPixel32{};
  TZCLPixel32 p{Byte(Color), Byte(Color >> 8), Byte(Color >> 16), a};
  if (a < 255) {
    const TZCLByteTable& t = TZCLColors::PremultiplyTable();
    p.B = t[p.B][a];
    p.G = t[p.G][a];
    p.R = t[p.R][a];
  }
  return p;
}

// The last column keeps its old pixels, so the caller has to draw a new one there afterwards.
// Below two columns there is nothing to move.
void ZSEScrollPixelsLeft(TZCLPixel32* Pixels, Integer Width, Integer Height) {
  if (Width < 2) return;
  for (Integer y = 0; y < Height; ++y) {
    TZCLPixel32* row = Pixels + size_t(y) * size_t(Width);
    // Source and destination overlap by all but one pixel, which memmove allows and memcpy does
    // not.
    std::memmove(row, row + 1, sizeof(TZCLPixel32) * size_t(Width - 1));
  }
}

// Both colours must already be premultiplied, because the blend scales all four channels alike,
// alpha included. The return value feeds the count of empty columns in
// TZSECustomSignalDisplay::ProcessFrame.
bool ZSESpectrogramColumn(TZCLPixel32* Column, Integer Height, Integer Stride, const Word* Row, TZCLPixel32 Background,
                          TZCLPixel32 Content) {
  const TZCLByteTable& t = TZCLColors::PremultiplyTable();
  bool content = false;
  for (Integer y = 0; y < Height; ++y) {
    // The top row reads bin 255 and lower rows read lower bins. With Height 100, row 99 gives 255
    // - 252 = bin 3. A short column skips bins, and a tall one repeats them.
    const Integer c = Row[255 - MulDiv(255, y, Height)];
    // Below 256 the high byte is 0, so the blend leaves pure background and the row counts as
    // empty.
    if (c >= 256) content = true;
    TZCLPixel32& p = Column[size_t(y) * size_t(Stride)];
    // Above 65279 (0xFEFF) the high byte is 255, so opaque content covers the background
    // completely and the blend can be skipped.
    if (c > 65279 && Content.A == 255) {
      p = Content;
      continue;
    }
    const Byte a = Byte(c >> 8);
    // The background weight is what the content's own alpha leaves over, so translucent content
    // lets the background through even at full strength.
    const Byte k = Byte(255 - t[Content.A][a]);
    // Two separately rounded products can add up to more than 255; without the limit the Byte cast
    // would wrap a bright channel to a dark one.
    auto mix = [&](Byte Back, Byte Front) { return Byte(std::min(255, t[Back][k] + t[Front][a])); };
    p = TZCLPixel32{mix(Background.B, Content.B), mix(Background.G, Content.G), mix(Background.R, Content.R),
                    mix(Background.A, Content.A)};
  }
  return content;
}

bool ZSEWaveformColumn(TZCLPixel32* Column, Integer Height, Integer Stride, Single Level, TZCLPixel32 Background,
                       TZCLPixel32 Content) {
  // The clamp makes a level beyond 1 in either direction fill the column instead of running
  // outside it.
  const Integer bar = std::clamp(static_cast<Integer>(Round(std::fabs(Level) * Height)), 0, Height);
  // An odd remainder goes below the bar. Height 50 and Level 0.5 give a bar of 25 and top 12, so
  // rows 12 to 36 are content, with 12 rows above and 13 below.
  const Integer top = (Height - bar) / 2;
  for (Integer y = 0; y < Height; ++y)
    Column[size_t(y) * size_t(Stride)] = y >= top && y < top + bar ? Content : Background;
  return bar > 0;
}

// ---- spectrum ------------------------------------------------------------------------------------

TZSESpectrumDisplay::TZSESpectrumDisplay(TComponent* AOwner)
    : TZSECustomDisplay(AOwner),
      FPeakColumns(Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSESpectrumDisplay::PartChanged))),
      FPeakLimits(Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSESpectrumDisplay::PartChanged))),
      FRegion(Create<TZCLRegionData>()) {
  SetControlStyle(ZSEControlStyleFixedSize);
  FPeakColumns->SetSupportedValues(TZSETextureAssignedValues{atavColor});
  FPeakLimits->SetSupportedValues(TZSETextureAssignedValues{atavColor});
  FBarColor = Create<TZCLResourceColor>(this);
  FBarColor->SetValue(0xFFFFFFFF);
  FPeakColor = Create<TZCLResourceColor>(this);
  FPeakColor->SetValue(0xFFFFFF00);
  // -1 marks a column without a band; ProcessFrame treats its level as 0.
  FBands.fill(-1);
}

TZSESpectrumDisplay::~TZSESpectrumDisplay() {
  Free(FRegion);
  Free(FPeakLimits);
  Free(FPeakColumns);
  Free(FPeakColor);
  Free(FBarColor);
}

// The defaults given here have to agree with the field initialisers in the class. PeakColumns and
// PeakLimits have no setter, since the display owns those textures and they are edited in place.
void TZSESpectrumDisplay::DeclareProperties(TClassDeclaration<TZSESpectrumDisplay>& D) {
  using T = TZSESpectrumDisplay;
  D.Property(u"Color", &T::GetBarColorResource, &T::SetBarColorResource);
  D.Property(u"ColumnsCount", &T::GetColumnsCount, &T::SetColumnsCount).Default(20);
  D.Property(u"ColumnsIndent", &T::GetColumnsIndent, &T::SetColumnsIndent).Default(1);
  D.Property(u"DisablePeaks", &T::GetDisablePeaks, &T::SetDisablePeaks).Default(false);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
  D.Property(u"PeakColor", &T::GetPeakColorResource, &T::SetPeakColorResource);
  D.Property(u"PeakColumns", &T::GetPeakColumns);
  D.Property(u"PeakColumnsSegmentation", &T::GetPeakColumnsSegmentation, &T::SetPeakColumnsSegmentation).Default(1);
  D.Property(u"PeakLimits", &T::GetPeakLimits);
  D.Property(u"PeakLimitsSegmentation", &T::GetPeakLimitsSegmentation, &T::SetPeakLimitsSegmentation).Default(1);
  D.Property(u"Source", &T::GetSource, &T::SetSource);
}

void TZSESpectrumDisplay::SetBarColor(TAlphaColor Value) {
  if (Value == FBarColor->GetValue()) return;
  FBarColor->SetValue(Value);
  Invalidate();
}

void TZSESpectrumDisplay::SetBarColorResource(TZCLResourceColor* Value) {
  FBarColor->Assign(Value);
  Invalidate();
}

void TZSESpectrumDisplay::SetColumnsCount(Integer Value) {
  // At most 255 columns leaves one spare entry in the 256-entry arrays, which UpdateLayout uses as
  // the end marker of the band map.
  FColumnsCount = std::clamp(Value, 0, 255);
  UpdateLayout();
}

void TZSESpectrumDisplay::SetColumnsIndent(Integer Value) {
  FColumnsIndent = std::clamp(Value, 0, 10);
  UpdateLayout();
}

void TZSESpectrumDisplay::SetDisablePeaks(bool Value) {
  if (Value == FDisablePeaks) return;
  FDisablePeaks = Value;
  Invalidate();
}

void TZSESpectrumDisplay::SetPeakColor(TAlphaColor Value) {
  if (Value == FPeakColor->GetValue()) return;
  FPeakColor->SetValue(Value);
  Invalidate();
}

void TZSESpectrumDisplay::SetPeakColorResource(TZCLResourceColor* Value) {
  FPeakColor->Assign(Value);
  Invalidate();
}

void TZSESpectrumDisplay::SetPeakColumnsSegmentation(Integer Value) {
  Value = std::clamp(Value, 1, 100);
  if (Value == FPeakColumnsSegmentation) return;
  FPeakColumnsSegmentation = Value;
  Invalidate();
}

void TZSESpectrumDisplay::SetPeakLimitsSegmentation(Integer Value) {
  Value = std::clamp(Value, 1, 100);
  if (Value == FPeakLimitsSegmentation) return;
  FPeakLimitsSegmentation = Value;
  Invalidate();
}

void TZSESpectrumDisplay::SetSource(TZSESignalSource Value) {
  if (Value == FSource) return;
  FSource = Value;
  Invalidate();
}

// Recomputes everything that depends on the width, the DPI, the column count or the indent. It
// sizes FRegion to FColumns, which DrawContent relies on when it writes one rectangle per column.
// Heights and peaks are left as they are, so the bars carry on from their old positions.
void TZSESpectrumDisplay::UpdateLayout() {
  FColumns = FColumnsCount;
  if (FColumns > 0) {
    FColumnStep = GetWidth() / FColumns;
    FColumnWidth = FColumnStep - ScaleByDPI(FColumnsIndent, GetCurrentDpi());
    const TZSECompatibilityMode mode = CompatibilityMode();
    // In these modes the pixels lost to integer division are filled with extra columns: width 110
    // with 20 columns gives step 5, and 110 / 5 makes 22 columns. A positive column width also
    // means a positive step, so the division cannot be by zero.
    if ((mode == cmvUndefined || mode == cmv300) && FColumnWidth > 0)
      FColumns = std::min<Integer>(255, static_cast<Integer>(Round(Double(GetWidth()) / FColumnStep)));
    FRegion->SetCount(FColumns);
    FBands.fill(-1);
    TZSOVisualizer::BuildBandMap(FBands.data(), FColumns, 255, 20000, 1.5f);
    // Gives the last column an exclusive upper limit, so it covers the bins from its own band up
    // to 254.
    if (FColumns + 1 < 256) FBands[size_t(FColumns)] = 255;
  } else {
    FColumnStep = FColumnWidth = 0;
    FRegion->SetCount(0);
  }
  if (TZSEDesigner::IsDesigning()) Invalidate();
}

void TZSESpectrumDisplay::BoundsChanged() {
  TZSECustomDisplay::BoundsChanged();
  UpdateLayout();
}

void TZSESpectrumDisplay::DpiChanged() {
  TZSECustomDisplay::DpiChanged();
  // The textures take the new DPI before UpdateLayout recomputes the columns with the same value.
  FPeakColumns->SetTargetDPI(GetCurrentDpi());
  FPeakLimits->SetTargetDPI(GetCurrentDpi());
  UpdateLayout();
}

// Advances the animation by one step per call, so the speed of falling bars and peaks depends on
// the frame rate. Bars jump up at once and sink slowly; a peak is pushed by its bar, overshoots,
// and then drops. A frame without data still runs the step with level 0, which lets the bars drain
// away.
bool TZSESpectrumDisplay::ProcessFrame(const TZEPHVisualData& Data) {
  const bool hasData = Data.Reserved != 0;
  const Word* row = Data.LogarithmicSpectrum[ZSESignalRow(FSource)];
  const Integer h = GetHeight();
  const Integer segC = ScaleByDPI(FPeakColumnsSegmentation, GetCurrentDpi());
  const Integer segL = ScaleByDPI(FPeakLimitsSegmentation, GetCurrentDpi());
  bool changed = false;
  for (Integer i = 0; i < FColumns; ++i) {
    const size_t n = size_t(i);
    Integer v = 0;
    if (hasData && FBands[n] >= 0) {
      const Integer from = FBands[n];
      // The start of the following column is the exclusive end of this one. If it is -1 or not
      // above the start, the loop below does not run and the column shows its single starting bin.
      const Integer next = n + 1 < FBands.size() ? FBands[n + 1] : -1;
      Integer m = row[from];
      for (Integer b = from + 1; b < next && b < 256; ++b) m = std::max<Integer>(m, row[b]);
      // Scales the loudest bin to pixels: 32768 in a display 100 high gives 50.
      v = MulDiv(m, h, 65535);
    }
    const Integer oldHeight = FHeights[n];
    const Integer oldPeak = FPeaks[n];
    const Integer oldSpeed = FSpeeds[n];
    // A bar falls by at most 5 pixels per frame with data and 2 without, before snapping. The
    // level is never negative, so the bar stops at 0.
    Integer height = std::max(v, oldHeight - (hasData ? 5 : 2));
    // Snaps down to whole segments, and the snapped value is stored, so the next fall starts from
    // it. With segments of 4, a silent bar of 12 goes to 7 and is kept as 4.
    if (segC > 1) height -= height % segC;
    Integer peak = std::min(std::max(oldPeak + oldSpeed, 0), h);
    Integer speed = oldSpeed;
    if (height > peak) {
      // The peak inherits a third of the bar's jump as upward speed. A bar going from 10 to 40
      // gives 10, stored as 9 after the decrement below, so the next frame lifts the peak from 40
      // to 49 if there is room.
      speed = (height - oldHeight) / 3;
      peak = height;
    }
    if (segL > 1) peak -= peak % segL;
    if (speed > 0)
      --speed;
    else
      speed = oldPeak >= h / 2 ? -1 : -2;
    // Speed changes alone do not count, as they are not visible until a later frame.
    if (height != oldHeight || peak != oldPeak) changed = true;
    FHeights[n] = height;
    FPeaks[n] = peak;
    FSpeeds[n] = speed;
  }
  return changed;
}

void TZSESpectrumDisplay::UpdateData(TObject* Data) {
  const bool active = ZSEVisualizationEnabled();
  // The switch is compared on every call, so turning it off or on causes one repaint that hides or
  // shows the bars. While it is off the heights stay frozen, because ProcessFrame is not reached.
  if (active != FActive) {
    FActive = active;
    Invalidate();
  }
  // A null object or another kind of data gives a null frame and is ignored.
  auto* frame = dynamic_cast<TZSEProviderVisualFrame*>(Data);
  if (FActive && frame && ProcessFrame(frame->Data)) Invalidate();
}

void TZSESpectrumDisplay::DrawContent(TZSERenderBuffer* Target) {
  if (!FActive || FColumns <= 0) return;
  const Integer h = GetHeight();
  const TRect bounds = GetClientRect();
  TRect* rects = FRegion->GetRects();
  // Bars need a texture or a usable colour; HasColor rejects 0 and claDefault. The same test
  // guards the peaks below.
  if (!FPeakColumns->IsEmpty() || HasColor(FBarColor->GetValue())) {
    for (Integer i = 0; i < FColumns; ++i)
      rects[i] = TRect(i * FColumnStep, h - FHeights[size_t(i)], i * FColumnStep + FColumnWidth, h);
    Target->FillRegionData(bounds, FRegion, FBarColor->GetValue(), FPeakColumns->IsEmpty() ? nullptr : FPeakColumns, 0);
  }
  if (!FDisablePeaks && (!FPeakLimits->IsEmpty() || HasColor(FPeakColor->GetValue()))) {
    const Integer segL = ScaleByDPI(FPeakLimitsSegmentation, GetCurrentDpi());
    for (Integer i = 0; i < FColumns; ++i) {
      const Integer top = h - FPeaks[size_t(i)];
      // These rectangles overwrite those of the bars in the shared region, so the bars have to be
      // filled before this loop.
      rects[i] = TRect(i * FColumnStep, top, i * FColumnStep + FColumnWidth, top + segL);
    }
    Target->FillRegionData(bounds, FRegion, FPeakColor->GetValue(), FPeakLimits->IsEmpty() ? nullptr : FPeakLimits, 0);
  }
}

// ---- scrolling signal displays -------------------------------------------------------------------

TZSECustomSignalDisplay::TZSECustomSignalDisplay(TComponent* AOwner)
    : TZSECustomDisplay(AOwner),
      FContentOffsets(Create<TZCLRect>(TNotifyEvent(this, &TZSECustomSignalDisplay::OffsetsChanged))),
      FBuffer(new TZCLDib()) {
  // Brings the cached pixels in line with the default colours. FBuffer starts as an empty picture
  // rather than null, so later code tests Empty() and gets its real size from AdjustBuffer.
  UpdatePixels();
}

TZSECustomSignalDisplay::~TZSECustomSignalDisplay() {
  delete FBuffer;
  Free(FContentOffsets);
}

void TZSECustomSignalDisplay::DeclareProperties(TClassDeclaration<TZSECustomSignalDisplay>& D) {
  using T = TZSECustomSignalDisplay;
  D.Property(u"ColorBackground", &T::GetColorBackground, &T::SetColorBackground)
      .Type(TypeInfoTAlphaColor())
      .Default(0xFF000000);
  D.Property(u"ColorContent", &T::GetColorContent, &T::SetColorContent).Type(TypeInfoTAlphaColor()).Default(0xFFFFFFFF);
  D.Property(u"ContentOffsets", &T::GetContentOffsets, &T::SetContentOffsets);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
  D.Property(u"Source", &T::GetSource, &T::SetSource).Default(TZSESignalSource::ssCommon);
}

void TZSECustomSignalDisplay::SetColorBackground(TAlphaColor Value) {
  if (Value == FColorBackground) return;
  FColorBackground = Value;
  // Columns already drawn keep their old colours and scroll out; the new pixel is used for later
  // columns and for areas AdjustBuffer adds.
  UpdatePixels();
  Invalidate();
}

void TZSECustomSignalDisplay::SetColorContent(TAlphaColor Value) {
  if (Value == FColorContent) return;
  FColorContent = Value;
  UpdatePixels();
  Invalidate();
}

void TZSECustomSignalDisplay::SetSource(TZSESignalSource Value) {
  if (Value == FSource) return;
  FSource = Value;
  Invalidate();
}

// Caches both colours in the form the column painters need. FTranslucent is set when either colour
// is not opaque, and DrawContent uses it to choose between blending and copying.
void TZSECustomSignalDisplay::UpdatePixels() {
  FBackgroundPixel = ZSEPremultipliedPixel(FColorBackground);
  FContentPixel = ZSEPremultipliedPixel(FColorContent);
  FTranslucent = (FColorBackground >> 24) < 255 || (FColorContent >> 24) < 255;
}

void TZSECustomSignalDisplay::ApplyColorSchema(const TZCLColorSchema& Schema) {
  TZSECustomDisplay::ApplyColorSchema(Schema);
  UpdatePixels();
}

void TZSECustomSignalDisplay::UpdateSignalRect() {
  const TRect o = ScaleRectByDPI(FContentOffsets->GetValue(), GetCurrentDpi());
  // The limits keep the rectangle from turning inside out. A width of 100 with offsets of 60 on
  // both sides gives left 60 and right 60, so the width is 0 rather than -20.
  FSignalRect = TRect(o.Left, o.Top, std::max(o.Left, GetWidth() - o.Right), std::max(o.Top, GetHeight() - o.Bottom));
}

void TZSECustomSignalDisplay::OffsetsChanged(TObject*) {
  // The rectangle comes first because AdjustBuffer takes its size from it.
  UpdateSignalRect();
  AdjustBuffer();
  Invalidate();
}

void TZSECustomSignalDisplay::BoundsChanged() {
  TZSECustomDisplay::BoundsChanged();
  // Only the rectangle is updated here; the buffer follows at the next frame or paint, as both
  // begin with AdjustBuffer.
  UpdateSignalRect();
}

void TZSECustomSignalDisplay::DpiChanged() {
  TZSECustomDisplay::DpiChanged();
  UpdateSignalRect();
}

// Does nothing when the size already fits, so it is cheap to call for every frame and paint.
// Otherwise it builds a new picture filled with background and copies the part that fits, without
// scaling. Rows are matched from the top.
void TZSECustomSignalDisplay::AdjustBuffer() {
  const Integer w = FSignalRect.Width();
  const Integer h = FSignalRect.Height();
  if (FBuffer->GetWidth() == w && FBuffer->GetHeight() == h) return;
  auto* buffer = new TZCLDib(w, h);
  if (!buffer->Empty()) {
    buffer->BeginAccess();
    std::fill_n(buffer->GetColors(), buffer->GetColorCount(), FBackgroundPixel);
    if (!FBuffer->Empty()) {
      // The old picture keeps its right edge at the new right edge.
      FBuffer->BeginAccess();
      // Going from 100 to 80 columns copies old columns 20 to 99 into 0 to 79; going from 100 to
      // 150 copies all 100 to start at column 50.
      const Integer cw = std::min(w, FBuffer->GetWidth());
      const Integer ch = std::min(h, FBuffer->GetHeight());
      for (Integer y = 0; y < ch; ++y)
        std::memcpy(buffer->GetColors() + size_t(y) * size_t(w) + size_t(w - cw),
                    FBuffer->GetColors() + size_t(y) * size_t(FBuffer->GetWidth()) + size_t(FBuffer->GetWidth() - cw),
                    sizeof(TZCLPixel32) * size_t(cw));
      FBuffer->EndAccess();
    }
    buffer->EndAccess();
  }
  delete FBuffer;
  FBuffer = buffer;
  // A count above the new width would mean the picture is already known to be blank, so it is cut
  // back. After growing, a smaller count makes scrolling resume until the added columns have been
  // passed.
  FEmptyColumns = std::min(FEmptyColumns, w);
}

void TZSECustomSignalDisplay::ProcessFrame(const TZEPHVisualData& Data) {
  AdjustBuffer();
  if (FBuffer->Empty()) return;
  const Integer w = FBuffer->GetWidth();
  const Integer h = FBuffer->GetHeight();
  FBuffer->BeginAccess();
  // Once as many empty columns as the width have passed, the picture is all background and moving
  // it would change nothing.
  if (FEmptyColumns < w) ZSEScrollPixelsLeft(FBuffer->GetColors(), w, h);
  // Starts at the top pixel of the last column and steps by the width, so the subclass touches
  // only the newest column.
  const bool content = DrawColumn(FBuffer->GetColors() + (w - 1), h, w, Data);
  FBuffer->EndAccess();
  // Counts empty columns in a row and stops at the width plus 1, which marks the idle state. With
  // width 100, the 100th empty frame still repaints to clear the last trace, and from the 101st on
  // there are no repaints until content returns.
  FEmptyColumns = content ? 0 : std::min(FEmptyColumns + 1, w + 1);
  if (FEmptyColumns <= w) Invalidate();
}

void TZSECustomSignalDisplay::UpdateData(TObject* Data) {
  if (auto* frame = dynamic_cast<TZSEProviderVisualFrame*>(Data)) ProcessFrame(frame->Data);
}

void TZSECustomSignalDisplay::DrawContent(TZSERenderBuffer* Target) {
  // Bounds or DPI may have changed since the last frame, so the size is checked again before
  // painting.
  AdjustBuffer();
  if (FBuffer->Empty()) return;
  // Translucent pixels must be blended over what is beneath; opaque ones can be copied straight to
  // the top left of the signal rectangle.
  if (FTranslucent)
    Target->DrawDib(FSignalRect, FBuffer, 255, bmNormal);
  else
    Target->DrawBuffer(FBuffer, FBuffer->ClientRect(), FSignalRect.TopLeft());
}

bool TZSESpectrogramDisplay::DrawColumn(TZCLPixel32* Column, Integer Height, Integer Stride,
                                        const TZEPHVisualData& Data) {
  return ZSESpectrogramColumn(Column, Height, Stride, Data.LogarithmicSpectrum[ZSESignalRow(GetSource())],
                              GetBackgroundPixel(), GetContentPixel());
}

bool TZSEWaveformDisplay::DrawColumn(TZCLPixel32* Column, Integer Height, Integer Stride, const TZEPHVisualData& Data) {
  Single level;
  // A frame adds one pixel column, so just the first value of a channel's row is used.
  switch (GetSource()) {
    case TZSESignalSource::ssLeft:
      level = Data.Waveform[0][0];
      break;
    case TZSESignalSource::ssRight:
      level = Data.Waveform[1][0];
      break;
    default:
      level = std::max(Data.Waveform[0][0], Data.Waveform[1][0]);
      break;
  }
  return ZSEWaveformColumn(Column, Height, Stride, level, GetBackgroundPixel(), GetContentPixel());
}

// ---- visual display ------------------------------------------------------------------------------

TZSEVisualDisplayAnimation::TZSEVisualDisplayAnimation(TZSEVisualDisplay* ADisplay)
    : TZCLAnimation(ADisplay, Duration, ateLinear),
      FDisplay(ADisplay),
      FSnapshot(TZSERenderBuffer::New(ADisplay->GetWidth(), ADisplay->GetHeight())) {
  // The display owns its transition and forgets it when it ends.
  SetFreeOnTerminate(false);
  // StartTransition runs before SetSource stores the new source, so this picture still shows the
  // old state.
  FDisplay->RenderVisualization(FSnapshot, FSnapshot->ClientRect());
}

TZSEVisualDisplayAnimation::~TZSEVisualDisplayAnimation() { Free(FSnapshot); }

namespace {
Byte StepAlpha(Single Progress) { return Byte(std::clamp<Int64>(Round(Progress * 255), 0, 255)); }
}  // namespace

TZSEVisualDisplayFadeAnimation::TZSEVisualDisplayFadeAnimation(TZSEVisualDisplay* ADisplay)
    : TZSEVisualDisplayAnimation(ADisplay),
      FCurrent(TZSERenderBuffer::New(ADisplay->GetWidth(), ADisplay->GetHeight())) {}

TZSEVisualDisplayFadeAnimation::~TZSEVisualDisplayFadeAnimation() { Free(FCurrent); }

void TZSEVisualDisplayFadeAnimation::DrawStep(TZSERenderBuffer* Target, Single Progress) {
  const TRect r = FDisplay->GetClientRect();
  // The current picture is rendered anew at each step, so the visualization keeps moving while it
  // fades in over the still snapshot.
  FDisplay->RenderVisualization(FCurrent, FCurrent->ClientRect());
  Target->DrawDib(r, FSnapshot, 255, bmNormal);
  Target->DrawDib(r, FCurrent, StepAlpha(Progress), bmNormal);
}

// When appearing, the skin moves from 0 to -h and the snapshot is refreshed with the live picture
// at each step. When disappearing, it moves from -h to 0 over the snapshot taken at the start, as
// the source is gone by then. With an empty skin just the fade remains.
void TZSEVisualDisplaySlideAnimation::DrawStep(TZSERenderBuffer* Target, Single Progress) {
  const TRect r = FDisplay->GetClientRect();
  const Byte alpha = StepAlpha(Progress);
  Target->FillRect(r, 0xFF000000);
  const bool disappearing = FStartOffset < FEndOffset;
  if (!disappearing) FDisplay->RenderVisualization(FSnapshot, FSnapshot->ClientRect());
  Target->DrawDib(r, FSnapshot, disappearing ? Byte(255 - alpha) : alpha, bmNormal);
  TZSETexture* skin = FDisplay->GetSkin();
  if (skin->IsEmpty()) return;
  TRect moved = r;
  // For h 200 at progress 0.25, an appearing picture has the skin at -50 and alpha 64; a
  // disappearing one has the skin at -150 and alpha 191.
  moved.Offset(0, FStartOffset + static_cast<Integer>(Round(Progress * (FEndOffset - FStartOffset))));
  TZSERenderBufferClipState clip;
  // The moved skin reaches above the client rectangle, so it is clipped. The state is popped only
  // after a successful push.
  if (!Target->ClipPush(r, clip)) return;
  Target->DrawTexture(moved, skin, 0, 255);
  Target->ClipPop(clip);
}

void TZSEVisualDisplayBindings::BeforeRefresh() {
  if (OwnerDestroying()) return;
  auto* display = static_cast<TZSEVisualDisplay*>(GetOwnerComponent());
  // Releases the service before the links are rebuilt, so nothing draws through it in between.
  // AfterRefresh fetches it again.
  display->FImageService = nullptr;
  display->SetSource(nullptr);
}

void TZSEVisualDisplayBindings::AfterRefresh() {
  if (OwnerDestroying()) return;
  auto* display = static_cast<TZSEVisualDisplay*>(GetOwnerComponent());
  if (GetService(u"DisplayValue", display->FImageService))
    display->DisplayValueChanged();
  else
    display->SetSource(nullptr);
}

TZSEVisualDisplay::TZSEVisualDisplay(TComponent* AOwner) : TZSECustomDisplay(AOwner) {}

TZSEVisualDisplay::~TZSEVisualDisplay() {
  DropTransition();
  Free(FBuffer);
}

TZSECustomBindings* TZSEVisualDisplay::CreateBindings() { return Create<TZSEVisualDisplayBindings>(this); }

void TZSEVisualDisplay::BeforeDestruction() {
  // Set first, so that SetSource ignores calls made while the base class tears things down and no
  // new transition can start. The transition goes next because it holds a pointer to this display.
  FDestroying = true;
  DropTransition();
  FImageService = nullptr;
  TZSECustomDisplay::BeforeDestruction();
}

void TZSEVisualDisplay::DropTransition() {
  delete FTransition;
  FTransition = nullptr;
}

void TZSEVisualDisplay::RenderVisualization(TZSERenderBuffer* Target, const TRect& R) {
  if (FVisualSource && FImageService)
    FImageService->Draw(Target, R);
  else
    Target->FillRect(R, 0xFF000000);
}

void TZSEVisualDisplay::SetSource(TObject* Source) {
  // The source is always the bindings object, so the same source again means the provider has
  // another visualization to switch to; only nothing after nothing has nothing to show or hide.
  if (FDestroying || (!Source && !FVisualSource)) return;
  // Must come before the assignment below: the choice of transition and its snapshot both depend
  // on the old source.
  StartTransition(Source ? (FVisualSource ? StateSwitching : StateAppearing) : StateDisappearing);
  FVisualSource = Source;
}

// A request for the state already in progress is ignored, so repeated switches do not restart a
// running fade. A different request drops the running animation and starts over.
void TZSEVisualDisplay::StartTransition(Integer Transition) {
  if (Transition == FState) return;
  DropTransition();
  // Set before Run and FinishTransition, because the latter derives the final state from it.
  FState = Transition;
  // With animations off, no area to draw on, or a refresh of the links under way, the final state
  // is taken at once.
  if (UIAnimationsEnabled && GetWidth() > 0 && GetHeight() > 0 &&
      !static_cast<TZSEVisualDisplayBindings*>(GetBindings())->InFullRefresh()) {
    const Integer h = GetHeight();
    if (Transition == StateAppearing)
      FTransition = new TZSEVisualDisplaySlideAnimation(this, 0, -h);
    else if (Transition == StateDisappearing)
      FTransition = new TZSEVisualDisplaySlideAnimation(this, -h, 0);
    else
      FTransition = new TZSEVisualDisplayFadeAnimation(this);
    FTransition->Run();
  } else {
    FinishTransition();
  }
}

// Maps a transition to the state it leads to. A resting state is left alone, so a repeated call
// does no more than repaint.
void TZSEVisualDisplay::FinishTransition() {
  if (FState == StateAppearing || FState == StateSwitching)
    FState = StateLive;
  else if (FState == StateDisappearing)
    FState = StateStatic;
  Invalidate();
}

void TZSEVisualDisplay::Animate() {
  Invalidate();
  // Freed later: the animation is still running this call.
  if (FTransition && FTransition->GetFinished()) FinishTransition();
}

HWND TZSEVisualDisplay::GetFullScreenWindow() {
  // The result is null when the display is hidden, its form is not a windowed control, or that
  // form has no handle yet.
  if (!IsActuallyVisible()) return nullptr;
  auto* form = dynamic_cast<TWinControl*>(GetForm());
  return form && form->HandleAllocated() ? form->GetHandle() : nullptr;
}

void TZSEVisualDisplay::BoundsChanged() {
  TZSECustomDisplay::BoundsChanged();
  // DrawBackground creates the buffer again at the new size when the live picture is next painted.
  FreeAndNil(FBuffer);
  if (FImageService) FImageService->Prepare();
}

void TZSEVisualDisplay::DisplayValueChanged() {
  if (FImageService && FImageService->GetAccessible())
    SetSource(GetBindings());
  else
    SetSource(nullptr);
  Invalidate();
}

void TZSEVisualDisplay::DrawBackground(TZSERenderBuffer* Target) {
  switch (FState) {
    case StateStatic:
      TZSECustomDisplay::DrawBackground(Target);
      break;
    case StateLive:
      if (!FBuffer) FBuffer = TZSERenderBuffer::New(GetWidth(), GetHeight());
      // The service draws into a buffer of the display's own size, which is then copied to the
      // target in one go.
      RenderVisualization(FBuffer, FBuffer->ClientRect());
      Target->DrawBuffer(FBuffer, FBuffer->ClientRect(), TPoint(0, 0));
      break;
    default:
      // The appearing, disappearing and switching states are painted by the animation at its
      // present progress.
      if (FTransition) FTransition->DrawStep(Target, FTransition->GetProgress());
      break;
  }
}

void TZSEVisualDisplay::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSECustomDisplay::MouseDown(Button, Shift, P);
  IPtr<IZSEBindingServiceVisual> service;
  if (Button == mbLeft && Shift.Contains(ssDouble) && GetBindings()->GetService(u"DisplayValue", service))
    service->DoubleClick();
}

void TZSEVisualDisplay::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  // The click may free the control: the size is read first.
  const Integer width = GetWidth(), height = GetHeight();
  IPtr<IZSEBindingServiceVisual> service;
  // Fetched before the inherited call, because afterwards the bindings may no longer exist. From
  // there on only locals and parameters are used.
  GetBindings()->GetService(u"DisplayValue", service);
  TZSECustomDisplay::MouseUp(Button, Shift, P);
  if (service && width > 0 && height > 0 && Button != mbRight)
    service->Click(Single(P.X) / Single(width), Single(P.Y) / Single(height), Button);
}

bool TZSEVisualDisplay::HitTestContent(const TPoint& P, Byte Flags) {
  // In modes below cmv400 a shown visualization makes the whole control count as content, whatever
  // the inherited test would say.
  if (FVisualSource && CompatibilityMode() < cmv400) return true;
  return TZSECustomDisplay::HitTestContent(P, Flags);
}

// TZSECustomSignalDisplay contributes its properties but is not registered as a class, since it is
// abstract; its two concrete descendants are. The finalization has to list the same four classes.
void ControlsSignalDisplaysInitialization() {
  RegisterPropertiesLazily<TZSESpectrumDisplay>();
  RegisterPropertiesLazily<TZSECustomSignalDisplay>();
  RegisterClasses({TZSEVisualDisplay::StaticClass(), TZSESpectrumDisplay::StaticClass(),
                   TZSESpectrogramDisplay::StaticClass(), TZSEWaveformDisplay::StaticClass()});
}

void ControlsSignalDisplaysFinalization() {
  UnRegisterClasses({TZSEVisualDisplay::StaticClass(), TZSESpectrumDisplay::StaticClass(),
                     TZSESpectrogramDisplay::StaticClass(), TZSEWaveformDisplay::StaticClass()});
}
