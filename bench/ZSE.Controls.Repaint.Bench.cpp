// Repainting a skin form's layout of 200 textured controls, every other one drawn with 50 %
// opacity or mirrored, side by side with cairo compositing the same picture at the same places.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "zse/controls/ZSE.Controls.Displays.h"
#include "support/BenchRatio.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

constexpr int GWidth = 800, GHeight = 400, GSide = 32, GColumns = 20, GCount = 200;

// A premultiplied picture with an alpha ramp, so that every pixel blends.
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

void BM_SkinFormRepaint200_Zse(benchmark::State& State) {
  auto* container = Create<TZSELayoutContainer>();
  container->SetVisible(true);
  container->SetBounds(TRect(0, 0, GWidth, GHeight));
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
    control->SetParent(container);
  }
  TZSERenderBuffer* buffer = TZSERenderBuffer::New(GWidth, GHeight);
  for (auto _ : State) {
    buffer->Reset();
    container->DrawContent(buffer, 1);
    benchmark::DoNotOptimize(buffer->GetColors());
  }
  Free(buffer);
  Free(container);
  State.SetItemsProcessed(int64_t(State.iterations()) * GCount);
}
BENCHMARK(BM_SkinFormRepaint200_Zse)->Unit(benchmark::kMicrosecond);

void BM_SkinFormRepaint200_Cairo(benchmark::State& State) {
  std::vector<TZCLPixel32> px = Picture();
  cairo_surface_t* source = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                                CAIRO_FORMAT_ARGB32, GSide, GSide, GSide * 4);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, GWidth, GHeight);
  for (auto _ : State) {
    cairo_t* cr = cairo_create(target);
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
      cairo_set_source_surface(cr, source, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      if (KindOf(i) == 1)
        cairo_paint_with_alpha(cr, 128.0 / 255.0);
      else
        cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  }
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
  State.SetItemsProcessed(int64_t(State.iterations()) * GCount);
}
BENCHMARK(BM_SkinFormRepaint200_Cairo)->Unit(benchmark::kMicrosecond);

ZEPHSE_BENCH_RATIO("BM_SkinFormRepaint200_Zse", "BM_SkinFormRepaint200_Cairo", 1.0);

}  // namespace
