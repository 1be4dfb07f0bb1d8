// A click on a control of a skin form of 200 controls on the design desktop, from the click
// injected into a real X server (a private Xvfb, SDL backend) until the repainted selection has
// reached the server. Side by side with Qt 6's QGraphicsView of 200 selectable items on the same
// server in the same run (built only when Qt 6 is installed). Without Xvfb both skip.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "os/OS.Backend.h"
#include "os/OS.Units.h"
#include "os/OS.Windows.h"
#include "os/backends/headless/OS.Headless.h"
#include "os/backends/sdl/OS.Sdl.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.Units.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "support/BenchRatio.h"
#include "support/DesktopClickBench.h"
#include "support/XClick.h"
#include "support/Xvfb.h"
#include "vcl/VCL.Forms.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/desktop/ZEPHSE.Desktop.Units.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

// Empty means the X server, the click connection and the SDL backend are all ready. Main fills it
// before the benchmarks run.
std::string GSkipReason;
// Points to main's static object and is set even when opening it failed, so check GSkipReason
// before using it.
TXClick* GX = nullptr;

// Handles all waiting messages without blocking, then gives the display backend a turn with a wait
// of zero. The click runner receives it as its way to keep the window alive.
void PumpMessages() {
  MSG msg;
  while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  GetDisplayBackend()->Wait(0);
}

void BM_DesktopClickToRepaint(benchmark::State& State) {
  if (!GSkipReason.empty()) {
    State.SkipWithError(GSkipReason.c_str());
    return;
  }
  TForm* host = TCustomForm::CreateNew<TForm>(nullptr);
  host->SetBorderStyle(bsNone);
  host->SetBounds(0, 0, ClickBenchWindowWidth, ClickBenchWindowHeight);
  auto* desktop = Create<TZEPHSEDesignDesktop>(host);
  desktop->SetParent(host);
  desktop->SetAlign(alClient);
  // The desktop is made the current one before the scene exists, and is withdrawn before scene and
  // host are freed.
  ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(static_cast<IZSEDesignDesktop*>(desktop)));
  host->Show();
  TZSEScene* scene = TCustomForm::CreateNew<TZSEScene>(nullptr);
  scene->SetName(u"Main");
  scene->SetBounds(0, 0, ClickBenchFormWidth, ClickBenchFormHeight);
  auto* client = Create<TZSELayoutContainer>();
  client->SetAlignment(laClient);
  client->SetParent(scene->GetLayout());
  TZSEPanel* clicked[2] = {};
  for (int i = 0; i < ClickBenchItems; ++i) {
    const TClickBenchCell cell = ClickBenchCell(i);
    auto* c = Create<TZSEPanel>(nullptr);
    c->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    c->GetPlaceInfo()->GetMargins()->SetValue(TRect(cell.X, cell.Y, 0, 0));
    c->GetPlaceInfo()->GetSize()->SetValue(TSize(cell.Width, cell.Height));
    c->SetColor(0xFF000000 | cell.Color);
    c->SetParent(client);
    // Remembers the two controls to be clicked, for their positions and for the check at the end.
    for (int k = 0; k < 2; ++k)
      if (i == ClickBenchTargets[k]) clicked[k] = c;
  }
  desktop->SetActiveForm(scene);
  // Lets the window be shown and laid out before positions are read from it.
  for (int i = 0; i < 20; ++i) PumpMessages();
  TXClickTarget targets[2];
  for (int k = 0; k < 2; ++k) {
    // Clicks are injected at screen positions, so the bounds go from form to desktop and then from
    // desktop to screen.
    const TRect r = desktop->FormToDesktop(scene, clicked[k]->GetBounds());
    const TPoint tl = desktop->ClientToScreen(r.TopLeft());
    targets[k] = ClickBenchTarget(tl.X, tl.Y, r.Width(), r.Height());
  }
  RunClickToRepaint(State, *GX, targets, PumpMessages);
  // Either control is accepted, since the last click may have landed on either one.
  if (desktop->GetSelected() != clicked[0] && desktop->GetSelected() != clicked[1])
    State.SkipWithError("the clicks did not select the clicked controls");
  ZSESetDesignDesktop(nullptr);
  // The scene was created without an owner, so freeing the host would not free it.
  Free(scene);
  Free(host);
  for (int i = 0; i < 5; ++i) PumpMessages();
}
BENCHMARK(BM_DesktopClickToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef ZEPHSE_HAVE_QT6
ZEPHSE_BENCH_RATIO("BM_DesktopClickToRepaint/manual_time", "BM_DesktopClickToRepaint_Qt6/manual_time", 1.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  // Outlives the units, so that SDL leaves the server before it ends.
  static TXvfb server;
  // Constructed after the server and so destroyed before it: the connection closes while the
  // server still exists.
  static TXClick x;
  InitializeUnits(OsUnits());
  std::string error;
  bool sdl = false;
  if (!server.Start(error, ClickBenchScreenWidth, ClickBenchScreenHeight)) {
    GSkipReason = "Xvfb cannot start: " + error;
  } else if (!x.Open(server.Display(), error)) {
    GSkipReason = error;
  } else {
    server.Export();
    String sdlError;
    sdl = InstallSdlBackend(&sdlError);
    if (!sdl) GSkipReason = "SDL cannot open the Xvfb display: " + StringToUTF8(sdlError);
  }
  // Whatever step failed, the units still get a backend, so the benchmark can report its skip
  // reason and main can finish normally.
  if (!sdl) InstallHeadlessBackend(THeadlessConfig::Single(96));
  if (!GSkipReason.empty()) std::fprintf(stderr, "skipping the click benchmarks: %s\n", GSkipReason.c_str());
  GX = &x;
  InitializeUnits(ZephseDesktopUnits());
#ifdef ZEPHSE_HAVE_QT6
  if (GSkipReason.empty()) StartQtClickPeer(&x);
#endif
  const int result = RunBenchmarksWithRatios(argc, argv);
#ifdef ZEPHSE_HAVE_QT6
  StopQtClickPeer();
#endif
  // Runs while both statics are alive, because they are destroyed only after main returns.
  FinalizeUnits();
  return result;
}
