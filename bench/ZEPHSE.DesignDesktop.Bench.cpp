// Dragging a selected skin panel that holds 500 controls across the design desktop (1920 x 1080,
// zoom 200 %): one frame is a DragTo of the drag helper and the repaint of the desktop and the
// form. Side by side with Qt 6's QGraphicsView moving its one selected panel item of 500 children at scale 2 and
// rendering the view into a QImage offscreen (built only when Qt 6 is installed). Goal: 60 frames a second.
#include <benchmark/benchmark.h>

#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "support/BenchRatio.h"
#include "support/HeadlessUnits.h"
#include "vcl/VCL.Forms.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/desktop/ZEPHSE.Desktop.Units.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Scene.h"

#ifdef ZEPHSE_HAVE_QT6
void StartQtPeer();
void StopQtPeer();
#endif

namespace {

void BM_DesktopDragPanelOf500(benchmark::State& State) {
  TForm* host = TCustomForm::CreateNew<TForm>(nullptr);
  host->SetBorderStyle(bsNone);
  host->SetBounds(0, 0, 1920, 1080);
  auto* desktop = Create<TZEPHSEDesignDesktop>(host);
  desktop->SetParent(host);
  desktop->SetAlign(alClient);
  ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(static_cast<IZSEDesignDesktop*>(desktop)));
  desktop->SetSnapElementsToGuidelines(false);
  host->Show();
  TZSEScene* scene = TCustomForm::CreateNew<TZSEScene>(nullptr);
  scene->SetName(u"Main");
  scene->SetBounds(0, 0, 800, 450);
  auto* client = Create<TZSELayoutContainer>();
  client->SetAlignment(laClient);
  client->SetParent(scene->GetLayout());
  auto* panel = Create<TZSEPanel>(nullptr);
  panel->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  panel->GetPlaceInfo()->GetMargins()->SetValue(TRect(10, 10, 0, 0));
  panel->GetPlaceInfo()->GetSize()->SetValue(TSize(500, 250));
  panel->SetColor(0xFF3366AA);
  panel->SetParent(client);
  for (Integer i = 0; i < 500; ++i) {
    auto* c = Create<TZSEPanel>(nullptr);
    c->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    c->GetPlaceInfo()->GetMargins()->SetValue(TRect((i % 25) * 20, (i / 25) * 12, 0, 0));
    c->GetPlaceInfo()->GetSize()->SetValue(TSize(16, 8));
    c->SetColor(0xFF000000 | static_cast<TAlphaColor>(i * 2654435761u >> 8));
    c->SetParent(panel);
  }
  desktop->SetActiveForm(scene);
  desktop->SetZoomFactor(200);
  desktop->Select(panel);
  Headless::RunUntilIdle();
  TZEPHSEDesignDesktopDragHelper* drag = desktop->GetDragHelper();
  const TPoint start(60, 60);
  drag->BeginControlDrag(start, dkMove, panel, true);
  Integer step = 0;
  for (auto _ : State) {
    step = (step + 1) % 64;
    drag->DragTo(TPoint(start.X + 2 * step, start.Y + step));
    desktop->Update();
    scene->Update();
  }
  drag->EndDrag();
  State.counters["frames/s"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
  ZSESetDesignDesktop(nullptr);
  Free(scene);
  Free(host);
}
BENCHMARK(BM_DesktopDragPanelOf500)->Unit(benchmark::kMillisecond);

#ifdef ZEPHSE_HAVE_QT6
ZEPHSE_BENCH_RATIO("BM_DesktopDragPanelOf500", "BM_DesktopDragPanelOf500_Qt6", 1.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  StartHeadlessUnits();
  InitializeUnits(ZephseDesktopUnits());
#ifdef ZEPHSE_HAVE_QT6
  StartQtPeer();
#endif
  const int result = RunBenchmarksWithRatios(argc, argv);
#ifdef ZEPHSE_HAVE_QT6
  StopQtPeer();
#endif
  FinalizeUnits();
  return result;
}
