// Presenting a full-HD skin form frame: the form repaints its whole buffer with a texture (a
// picture as large as the form, every pixel different) and hands it to its layered window, which
// copies it. The floor beside it does the same work plainly: the texture copied into a frame, the
// frame copied into a window-sized surface. Solid fills would not do here: the buffer hands fills
// it still owes straight to the window, so a frame of fills times no copy of pixels at all. The
// window's pixels are checked against the texture first.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.RenderBuffer.h"

namespace {

constexpr Integer W = 1920, H = 1080;

// Opaque noise over a gradient: premultiplied BGRA, 0xAARRGGBB as a number.
uint32_t TexturePixel(Integer X, Integer Y) {
  const uint32_t n = (uint32_t(X) * 2654435761u ^ uint32_t(Y) * 40503u) >> 27;
  const uint32_t r = (uint32_t(X) * 255 / W + n) & 0xFF, g = (uint32_t(Y) * 255 / H + n) & 0xFF,
                 b = (uint32_t(X + Y) / 12 + n) & 0xFF;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

TZCLDib* Texture() {
  static TZCLDib* texture = [] {
    auto* dib = new TZCLDib(W, H);
    dib->BeginAccess();
    auto* pixels = reinterpret_cast<uint32_t*>(dib->GetColors());
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x) pixels[size_t(y) * W + size_t(x)] = TexturePixel(x, y);
    dib->EndAccess();
    return dib;
  }();
  return texture;
}

class TBenchForm : public TZSEForm {
  ZCL_CLASS(TBenchForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;

 protected:
  void PaintLayout(TZSERenderBuffer* Buffer) override { Buffer->DrawBuffer(Texture(), TRect(0, 0, W, H), TPoint()); }
};

// Whether the window shows the texture, on a grid of points.
bool ShowsTexture(HWND Window) {
  for (Integer y = 0; y < H; y += 37)
    for (Integer x = 0; x < W; x += 41)
      if (Headless::WindowPixel(Window, TPoint(x, y)) != TexturePixel(x, y)) return false;
  return true;
}

void BM_PresentFrame_Zse(benchmark::State& State) {
  auto* form = TCustomForm::CreateNew<TBenchForm>(nullptr);
  form->SetBounds(0, 0, W, H);
  form->SetVisible(true);
  form->UpdateContent(true);
  if (!ShowsTexture(form->GetHandle())) State.SkipWithError("the window does not show the frame");
  for (auto _ : State) {
    form->UpdateContent(true);
    benchmark::DoNotOptimize(form->GetPresented());
  }
  State.SetBytesProcessed(State.iterations() * W * H * 4);
  Free(form);
}
BENCHMARK(BM_PresentFrame_Zse)->Unit(benchmark::kMicrosecond);

// Paints a frame and copies the form's buffer onto its DC, as a window that is not layered shows it.
void PresentOnDC(benchmark::State& State, TZSEForm* Form) {
  Form->UpdateContent(true);
  for (auto _ : State) {
    Form->UpdateContent(true);
    HDC dc = GetDC(Form->GetHandle());
    Form->PaintToDC(dc);
    ReleaseDC(Form->GetHandle(), dc);
  }
  State.SetBytesProcessed(State.iterations() * W * H * 4);
}

// The same frame from a form placed on another window (as on the design desktop): not layered,
// its buffer is copied onto its DC, that is into the parent's pixels. A stage row without a goal.
void BM_PresentFrame_Zse_Child(benchmark::State& State) {
  auto* parent = TCustomForm::CreateNew<TForm>(nullptr);
  parent->SetBounds(0, 0, W, H);
  parent->SetVisible(true);
  auto* form = TCustomForm::CreateNew<TBenchForm>(nullptr);
  form->SetParent(parent);
  form->SetBounds(0, 0, W, H);
  form->SetVisible(true);
  PresentOnDC(State, form);
  Free(form);
  Free(parent);
}
BENCHMARK(BM_PresentFrame_Zse_Child)->Unit(benchmark::kMicrosecond);

// The same frame in a window of its own that is not layered (layered windows switched off): the
// window takes its shape from the frame's alpha, and the buffer is copied onto its DC. A stage
// row without a goal.
class TBenchShapedForm : public TBenchForm {
  ZCL_CLASS(TBenchShapedForm, TBenchForm)
 public:
  using TBenchForm::TBenchForm;
  bool UseLayeredWindow() override { return false; }
};

void BM_PresentFrame_Zse_Shaped(benchmark::State& State) {
  auto* form = TCustomForm::CreateNew<TBenchShapedForm>(nullptr);
  form->SetBounds(0, 0, W, H);
  form->SetVisible(true);
  PresentOnDC(State, form);
  Free(form);
}
BENCHMARK(BM_PresentFrame_Zse_Shaped)->Unit(benchmark::kMicrosecond);

void BM_PresentFrame_Copy(benchmark::State& State) {
  std::vector<uint32_t> texture(static_cast<size_t>(W) * H), frame(texture.size()), window(texture.size());
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) texture[size_t(y) * W + size_t(x)] = TexturePixel(x, y);
  for (auto _ : State) {
    for (Integer y = 0; y < H; ++y)
      std::memcpy(frame.data() + size_t(y) * W, texture.data() + size_t(y) * W, size_t(W) * 4);
    std::memcpy(window.data(), frame.data(), frame.size() * 4);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * W * H * 4);
}
BENCHMARK(BM_PresentFrame_Copy)->Unit(benchmark::kMicrosecond);

ZEPHSE_BENCH_RATIO("BM_PresentFrame_Zse", "BM_PresentFrame_Copy", 0.67);

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZseEngineUnits());
  const int result = RunBenchmarksWithRatios(argc, argv);
  FinalizeUnits();
  return result;
}
