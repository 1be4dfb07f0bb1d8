// The Qt 6 half of the click-to-repaint benchmark: a QGraphicsView on the same X server (xcb) over
// a scene of 200 selectable rectangle items laid out like the skin form's controls; a click
// selects one and the view repaints. Linked in only when Qt 6 is installed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <memory>

#include "support/DesktopClickBench.h"

namespace {

std::unique_ptr<QApplication> GApplication;
TXClick* GX = nullptr;
int GArgc = 1;
char GName[] = "zephse_desktop_click_bench";
char* GArgv[] = {GName, nullptr};

void BM_DesktopClickToRepaint_Qt6(benchmark::State& State) {
  if (!GApplication) {
    State.SkipWithError("no X server for Qt");
    return;
  }
  QGraphicsScene scene(0, 0, ClickBenchFormWidth, ClickBenchFormHeight);
  QGraphicsRectItem* clicked[2] = {};
  for (int i = 0; i < ClickBenchItems; ++i) {
    const TClickBenchCell cell = ClickBenchCell(i);
    auto* item = scene.addRect(0, 0, cell.Width, cell.Height, Qt::NoPen, QBrush(QColor::fromRgb(cell.Color)));
    item->setPos(cell.X, cell.Y);
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    for (int k = 0; k < 2; ++k)
      if (i == ClickBenchTargets[k]) clicked[k] = item;
  }
  QGraphicsView view(&scene);
  view.setWindowFlags(Qt::FramelessWindowHint);
  view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  view.setGeometry(ClickBenchScreenWidth - ClickBenchWindowWidth, 0, ClickBenchWindowWidth, ClickBenchWindowHeight);
  view.show();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  TXClickTarget targets[2];
  for (int k = 0; k < 2; ++k) {
    const QRect r = view.mapFromScene(clicked[k]->sceneBoundingRect()).boundingRect();
    const QPoint tl = view.viewport()->mapToGlobal(r.topLeft());
    targets[k] = ClickBenchTarget(tl.x(), tl.y(), r.width(), r.height());
  }
  RunClickToRepaint(State, *GX, targets, [] { QApplication::processEvents(); });
  if (!clicked[0]->isSelected() && !clicked[1]->isSelected())
    State.SkipWithError("the clicks did not select the clicked items");
}
BENCHMARK(BM_DesktopClickToRepaint_Qt6)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

void StartQtClickPeer(TXClick* X) {
  GX = X;
  qputenv("QT_QPA_PLATFORM", "xcb");
  GApplication = std::make_unique<QApplication>(GArgc, GArgv);
}

void StopQtClickPeer() { GApplication.reset(); }
