// Presenting a full-HD skin form frame: the form repaints its whole buffer (a cleared area and
// one fill, the least a layout draws) and hands it to its layered window, which copies it.
// The floor beside it is the plain copy of the same 1920 x 1080 premultiplied frame into a
// window-sized surface, the work no presentation can avoid.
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

class TBenchForm : public TZSEForm {
  ZCL_CLASS(TBenchForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;

 protected:
  void PaintLayout(TZSERenderBuffer* Buffer) override { Buffer->FillRect(TRect(0, 0, W / 2, H), 0xFF204060); }
};

void BM_PresentFrame_Zse(benchmark::State& State) {
  auto* form = TCustomForm::CreateNew<TBenchForm>(nullptr);
  form->SetBounds(0, 0, W, H);
  form->SetVisible(true);
  form->UpdateContent(true);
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
  std::vector<uint32_t> frame(static_cast<size_t>(W) * H, 0x80204060u), window(frame.size());
  for (auto _ : State) {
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
