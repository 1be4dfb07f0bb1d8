#include "zse/engine/ZSE.Visualizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <numbers>
#include <utility>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"

// ---- shared tables --------------------------------------------------------------------------------------

namespace {

constexpr Integer MaxOrder = 15;
constexpr Integer TableSlots = 16;

// Published with release stores once complete; readers take them with acquire loads, so a
// transform made on one thread can run on another without a lock of its own.
std::mutex GTableLock;
std::atomic<Integer*> GBitReverse[TableSlots];
std::atomic<TComplexSingle*> GStages[2][TableSlots];
// Arrays of stage pointers handed to transforms; entries only ever go from null to a table.
const TComplexSingle* GStageViews[2][TableSlots];

Integer* BuildBitReverse(Integer Order) {
  const Integer n = 1 << Order;
  auto* table = new Integer[static_cast<size_t>(std::max(n - 1, 1))];
  Integer j = 0;
  for (Integer i = 0; i < n - 1; ++i) {
    table[i] = j;
    Integer k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  return table;
}

// Rotation from w_0 = 1 by pi / M per entry, in double precision.
TComplexSingle* BuildStage(Integer Stage, bool Inverse) {
  const Integer m = 1 << Stage;
  auto* table = new TComplexSingle[static_cast<size_t>(m)];
  const double theta = std::numbers::pi / m;
  const double c = std::cos(theta), s = (Inverse ? -1.0 : 1.0) * std::sin(theta);
  double re = 1, im = 0;
  for (Integer k = 0; k < m; ++k) {
    table[k] = {static_cast<float>(re), static_cast<float>(im)};
    const double nre = re * c - im * s;
    const double nim = im * c + re * s;
    re = nre;
    im = nim;
  }
  return table;
}

}  // namespace

const Integer* TFastFourierTransformHelper::BitReverseTable(Integer Order) {
  if (Integer* t = GBitReverse[Order].load(std::memory_order_acquire)) return t;
  std::lock_guard<std::mutex> guard(GTableLock);
  Integer* t = GBitReverse[Order].load(std::memory_order_relaxed);
  if (!t) {
    t = BuildBitReverse(Order);
    GBitReverse[Order].store(t, std::memory_order_release);
  }
  return t;
}

const TComplexSingle* const* TFastFourierTransformHelper::Twiddles(Integer Order, bool Inverse) {
  const int dir = Inverse ? 1 : 0;
  const Integer top = std::max(Order - 1, 0);
  if (GStages[dir][top].load(std::memory_order_acquire)) return GStageViews[dir];
  std::lock_guard<std::mutex> guard(GTableLock);
  // From the highest stage down, stopping at the first one that exists.
  for (Integer s = top; s >= 0; --s) {
    if (GStages[dir][s].load(std::memory_order_relaxed)) break;
    TComplexSingle* t = BuildStage(s, Inverse);
    GStageViews[dir][s] = t;
    GStages[dir][s].store(t, std::memory_order_release);
  }
  return GStageViews[dir];
}

void TFastFourierTransformHelper::Finalize() {
  std::lock_guard<std::mutex> guard(GTableLock);
  for (Integer i = 0; i < TableSlots; ++i) {
    delete[] GBitReverse[i].exchange(nullptr);
    for (int dir = 0; dir < 2; ++dir) {
      delete[] GStages[dir][i].exchange(nullptr);
      GStageViews[dir][i] = nullptr;
    }
  }
}

// ---- TFastFourierTransform ------------------------------------------------------------------------------

TFastFourierTransform::TFastFourierTransform(Byte SizeIndex) {
  const Integer order = std::min<Integer>(SizeIndex, 12) + 2;
  // This class's own tables: nothing derived exists yet to answer Init.
  TFastFourierTransform::Init(order, 1 << order);
}

TFastFourierTransform::~TFastFourierTransform() { std::free(FBuffer); }

void TFastFourierTransform::Init(Integer AOrder, Integer ABufferLength) {
  if (AOrder > MaxOrder || AOrder < 0) throw Exception(u"Buffer length too long");
  // Tables first: a failure leaves the transform as it was and holds no new buffer.
  const Integer* bitReverse = TFastFourierTransformHelper::BitReverseTable(AOrder);
  const TComplexSingle* const* forward = TFastFourierTransformHelper::Twiddles(AOrder, false);
  const TComplexSingle* const* inverse = TFastFourierTransformHelper::Twiddles(AOrder, true);
  auto* buffer = static_cast<TComplexSingle*>(
      std::calloc(static_cast<size_t>(std::max(ABufferLength, 1)), sizeof(TComplexSingle)));
  if (!buffer) throw std::bad_alloc();
  std::free(FBuffer);
  FBuffer = buffer;
  FOrder = AOrder;
  FBufferLength = ABufferLength;
  FSize = 1 << AOrder;
  FBitReverse = bitReverse;
  FForwardTwiddles = forward;
  FInverseTwiddles = inverse;
}

void TFastFourierTransform::Execute(bool Inverse) {
  const Integer n = FSize;
  if (n > FBufferLength) return;  // a buffer shorter than the transform is never touched
  TComplexSingle* b = FBuffer;
  Butterflies(Inverse ? FInverseTwiddles : FForwardTwiddles);
  if (Inverse) {
    const float scale = 1.0f / static_cast<float>(n);
    for (Integer i = 0; i < n; ++i) {
      b[i].Re *= scale;
      b[i].Im *= scale;
    }
  }
}

void TFastFourierTransform::Butterflies(const TComplexSingle* const* Twiddles) {
  const Integer n = FSize;
  TComplexSingle* b = FBuffer;
  for (Integer i = 0; i < n - 1; ++i)
    if (i < FBitReverse[i]) std::swap(b[i], b[FBitReverse[i]]);
  for (Integer s = 0; s < FOrder; ++s) {
    const Integer half = 1 << s, span = 2 * half;
    for (Integer k = 0; k < half; ++k) {
      const TComplexSingle w = Twiddles[s][k];
      for (Integer j = k; j < n; j += span) {
        TComplexSingle& top = b[j];
        TComplexSingle& bottom = b[j + half];
        const TComplexSingle t{static_cast<float>(double(bottom.Re) * w.Re - double(bottom.Im) * w.Im),
                               static_cast<float>(double(bottom.Re) * w.Im + double(bottom.Im) * w.Re)};
        bottom = {top.Re - t.Re, top.Im - t.Im};
        top = {top.Re + t.Re, top.Im + t.Im};
      }
    }
  }
}

// ---- TZSOVisualizer -------------------------------------------------------------------------------------

TZSOVisualizer::TZSOVisualizer() {
  FData = new TObject();
  FLock = new TZCLCriticalSection();
  FTransform = new TFastFourierTransform(10);
  FData2 = new TObject();
  FWorkLock = new TZCLCriticalSection(this, u"Work");
}

TZSOVisualizer::~TZSOVisualizer() {
  Free(FWorkLock);
  Free(FData2);
  Free(FData);
  Free(FLock);
  Free(FTransform);
}

void TZSOVisualizer::BuildBandMap(Integer* Map, Integer Count, Integer BinCount, Integer MaxFrequency, float Curve) {
  if (MaxFrequency == 0 || !Map) return;
  for (Integer i = 0; i < Count; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(Count);
    if (Curve > 0) t = static_cast<float>((std::exp(Curve * t) - 1) / (std::exp(Curve) - 1));
    const float f = t * 19980.0f + 20.0f;
    Map[i] = static_cast<Integer>(f * static_cast<float>(BinCount) / static_cast<float>(MaxFrequency));
    if (Map[i] >= BinCount) Map[i] = -1;
  }
}

// ---- TZSOWaveformVisualizer -----------------------------------------------------------------------------

void TZSOWaveformVisualizer::UpdatePeak() {
  uint16_t peak = 0;
  for (Integer i = 0; i < EntryCount; ++i) peak = std::max({peak, FEntries[i].Low, FEntries[i].High});
  FEntries[EntryCount].Low = peak;
}

void TZSOWaveformVisualizer::Clear() { std::fill(std::begin(FEntries), std::end(FEntries), TEntry()); }

TZCLRegionData* TZSOWaveformVisualizer::GetRegionData(const TRect& R, bool Vertical) const {
  // The vertical form is the horizontal one on the transposed rectangle.
  const TRect box = Vertical ? TRect(R.Top, R.Left, R.Bottom, R.Right) : R;
  const Integer w = std::max(box.Width(), 0), half = box.Height() / 2, middle = box.Top + half;
  const Integer peak = std::max<Integer>(GetPeak(), 1);
  auto* data = new TZCLRegionData(w);
  TRect* rects = data->GetRects();
  // Column x ends at the entry MulDiv(x, EntryCount, w) and starts after the previous column's
  // end, so a column narrower than an entry shows nothing and the entries after the last
  // column's end are left out. Entry EntryCount holds the peak, never a column's level.
  Integer first = 0;
  for (Integer x = 0; x < w; ++x) {
    const Integer end = std::min(MulDiv(x, EntryCount, w), EntryCount - 1) + 1;
    Integer lo = 0, hi = 0;
    for (Integer i = first; i < end; ++i) {
      lo = std::max<Integer>(lo, FEntries[i].Low);
      hi = std::max<Integer>(hi, FEntries[i].High);
    }
    first = end;
    const Integer up = GetPeak() ? MulDiv(half, hi, peak) : 0;
    const Integer down = GetPeak() ? MulDiv(half, lo, peak) : 0;
    TRect c(box.Left + x, middle - up, box.Left + x + 1, middle + down);
    if (Vertical) {
      // Back to rows, mirrored so that the start of the track is at the bottom.
      const Integer y = R.Top + R.Bottom - 1 - c.Left;
      c = TRect(c.Top, y, c.Bottom, y + 1);
    }
    rects[x] = c;
  }
  return data;
}

HRGN TZSOWaveformVisualizer::GetRegion(const TRect& R, bool Vertical) const {
  TZCLRegionData* data = GetRegionData(R, Vertical);
  HRGN result = data->CreateRegion(R);
  Free(data);
  return result;
}

void ZSEVisualizerFinalize() { TFastFourierTransformHelper::Finalize(); }
