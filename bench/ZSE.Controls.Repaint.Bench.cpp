// Repainting a skin form's layout of 200 textured controls, every other one drawn with 50 %
// opacity or mirrored, side by side with cairo compositing the same pictures at the same places.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/BenchRatio.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zse/controls/ZSE.Controls.Displays.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

constexpr int GWidth = 800, GHeight = 400, GSide = 32, GColumns = 20, GCount = 200;

// A picture with an alpha ramp, so that every pixel blends.
std::vector<TZCLPixel32> Picture() {
  std::vector<TZCLPixel32> px(size_t(GSide) * GSide);
  for (int y = 0; y < GSide; ++y)
    for (int x = 0; x < GSide; ++x) {
      const Byte a = Byte(128 + x * 127 / (GSide - 1));
      px[size_t(y * GSide + x)] = TZCLPixel32{Byte(y * 8 * a / 255), Byte(x * 8 * a / 255), a, a};
    }
  return px;
}

TPoint PlaceOf(int Index) { return TPoint(Index % GColumns * 40 + 4, Index / GColumns * 40 + 4); }

// 0 plain, 1 half opaque, 2 plain, 3 mirrored.
int KindOf(int Index) { return Index % 4; }

// The skin form: a layout of GCount state displays, each with its own copy of the picture.
struct TZseForm {
  TZSELayoutContainer* Container = Create<TZSELayoutContainer>();
  TZSERenderBuffer* Buffer = TZSERenderBuffer::New(GWidth, GHeight);

  TZseForm() {
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, GWidth, GHeight));
    std::vector<TZCLPixel32> px = Picture();
    for (int i = 0; i < GCount; ++i) {
      auto* control = Create<TZSEStateDisplay>(nullptr);
      // A texture's image set starts with its 96-DPI image.
      TZCLSkinImageSet* set = control->GetSkin()->GetImageSet();
      TZCLSkinImageSetItem* item = set->GetCount() > 0 ? set->GetItem(0) : set->Add(96);
      item->LoadFromBits(px.data(), GSide, GSide);
      control->GetSkin()->SetTargetDPI(192);
      control->GetSkin()->SetTargetDPI(96);
      const TPoint p = PlaceOf(i);
      control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
      control->GetPlaceInfo()->GetMargins()->SetValue(TRect(p.X, p.Y, 0, 0));
      control->GetPlaceInfo()->GetSize()->SetValue(TSize(GSide, GSide));
      if (KindOf(i) == 1) control->SetBlendingModeOpacity(128);
      if (KindOf(i) == 3) control->SetFlipHorizontally(true);
      control->SetParent(Container);
    }
  }
  ~TZseForm() {
    Free(Buffer);
    Free(Container);
  }
  const TZCLPixel32* Paint() {
    Buffer->Reset();
    Container->DrawContent(Buffer, 1);
    return Buffer->GetColors();
  }
};

// The same picture with cairo: one source surface per control, as the controls each hold theirs,
// premultiplied as a skin image premultiplies its own on its first drawing.
struct TCairoForm {
  std::vector<std::vector<TZCLPixel32>> Pictures;
  std::vector<cairo_surface_t*> Sources;
  cairo_surface_t* Target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, GWidth, GHeight);

  TCairoForm() : Pictures(GCount, Picture()) {
    for (std::vector<TZCLPixel32>& px : Pictures) {
      TZCLColors::Premultiply(px.data(), px.size());
      Sources.push_back(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                            CAIRO_FORMAT_ARGB32, GSide, GSide, GSide * 4));
    }
  }
  ~TCairoForm() {
    cairo_surface_destroy(Target);
    for (cairo_surface_t* source : Sources) cairo_surface_destroy(source);
  }
  const TZCLPixel32* Paint() {
    cairo_t* cr = cairo_create(Target);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (int i = 0; i < GCount; ++i) {
      const TPoint p = PlaceOf(i);
      cairo_save(cr);
      if (KindOf(i) == 3) {
        cairo_translate(cr, p.X + GSide, p.Y);
        cairo_scale(cr, -1, 1);
      } else {
        cairo_translate(cr, p.X, p.Y);
      }
      cairo_set_source_surface(cr, Sources[size_t(i)], 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      if (KindOf(i) == 1)
        cairo_paint_with_alpha(cr, 128.0 / 255.0);
      else
        cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(Target);
    return reinterpret_cast<const TZCLPixel32*>(cairo_image_surface_get_data(Target));
  }
};

// Largest channel difference between the two pictures: both blend in premultiplied bytes, each
// rounding its own way.
int Mismatch() {
  TZseForm ours;
  TCairoForm peer;
  const auto* a = reinterpret_cast<const Byte*>(ours.Paint());
  const auto* b = reinterpret_cast<const Byte*>(peer.Paint());
  int largest = 0;
  for (size_t i = 0; i < size_t(GWidth) * GHeight * 4; ++i)
    largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
  return largest;
}

void BM_SkinFormRepaint200_Zse(benchmark::State& State) {
  TZseForm form;
  for (auto _ : State) benchmark::DoNotOptimize(form.Paint());
  State.SetItemsProcessed(int64_t(State.iterations()) * GCount);
}

void BM_SkinFormRepaint200_Cairo(benchmark::State& State) {
  static const int mismatch = Mismatch();
  if (mismatch > 1) {
    State.SkipWithError(("the pictures differ by " + std::to_string(mismatch) + " levels").c_str());
    return;
  }
  TCairoForm form;
  for (auto _ : State) benchmark::DoNotOptimize(form.Paint());
  State.SetItemsProcessed(int64_t(State.iterations()) * GCount);
}

void InMicroseconds(benchmark::internal::Benchmark* B) { B->Unit(benchmark::kMicrosecond); }

// The two take turns: a spell of load on the machine falls on both alike.
const bool GTurns =
    benchratio::TakeTurns(5, {{"BM_SkinFormRepaint200_Zse", BM_SkinFormRepaint200_Zse, InMicroseconds},
                              {"BM_SkinFormRepaint200_Cairo", BM_SkinFormRepaint200_Cairo, InMicroseconds}});
ZEPHSE_BENCH_RATIO("BM_SkinFormRepaint200_Zse", "BM_SkinFormRepaint200_Cairo", 1.0);

}  // namespace
