// The Qt 6 half of the design desktop's drag benchmark: a QGraphicsView of 1920 x 1080 at scale 2
// over a scene with a panel item holding 500 child items; only the panel is selected, as on our
// desktop, so one selection outline is drawn. One frame moves the selected panel and renders the
// view into a QImage. Linked in only when Qt 6 is installed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <memory>

namespace {

std::unique_ptr<QApplication> GApplication;
int GArgc = 1;
char GName[] = "zephse_desktop_bench";
char* GArgv[] = {GName, nullptr};

void BM_DesktopDragPanelOf500_Qt6(benchmark::State& State) {
  QGraphicsScene scene(0, 0, 960, 540);
  auto* panel = scene.addRect(0, 0, 500, 250, QPen(Qt::black), QBrush(QColor(0x33, 0x66, 0xAA)));
  panel->setFlag(QGraphicsItem::ItemIsSelectable);
  panel->setFlag(QGraphicsItem::ItemIsMovable);
  panel->setPos(18, 18);
  for (int i = 0; i < 500; ++i) {
    auto* item = new QGraphicsRectItem(0, 0, 16, 8, panel);
    item->setPos((i % 25) * 20, (i / 25) * 12);
    item->setBrush(QColor::fromRgb(static_cast<QRgb>(i * 2654435761u >> 8)));
    item->setFlag(QGraphicsItem::ItemIsSelectable);
  }
  panel->setSelected(true);
  QGraphicsView view(&scene);
  view.resize(1920, 1080);
  view.scale(2, 2);
  view.show();
  QApplication::processEvents();
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  int step = 0;
  for (auto _ : State) {
    step = (step + 1) % 64;
    for (QGraphicsItem* item : scene.selectedItems())
      if (!item->parentItem()) item->setPos(18 + step, 18 + step / 2.0);
    QPainter painter(&image);
    view.render(&painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  State.counters["frames/s"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DesktopDragPanelOf500_Qt6)->Unit(benchmark::kMillisecond);

}  // namespace

void StartQtPeer() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  GApplication = std::make_unique<QApplication>(GArgc, GArgv);
}

void StopQtPeer() { GApplication.reset(); }
