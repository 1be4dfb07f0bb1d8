// The Qt 6 half of the design desktop's drag benchmark: a QGraphicsView of 1920 x 1080 at scale 2
// over a scene with a panel item holding 500 child items; only the panel is selected, as on our
// desktop, so one selection outline is drawn. One frame moves the selected panel and lets the view
// repaint what the move damaged (its default minimal update) on its offscreen window, as ours
// repaints the panel's old and new places. Linked in only when Qt 6 is installed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintEvent>
#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<QApplication> GApplication;
int GArgc = 1;
char GName[] = "zephse_desktop_bench";
char* GArgv[] = {GName, nullptr};

// Counts the view's paints and the pixels they cover, so that a frame that painted nothing fails.
class TPaintCounter : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) {
      ++Paints;
      for (const QRect& r : static_cast<QPaintEvent*>(Event)->region()) Pixels += qint64(r.width()) * r.height();
    }
    return QObject::eventFilter(Watched, Event);
  }
  int Paints = 0;
  qint64 Pixels = 0;
};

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
  TPaintCounter counter;
  view.viewport()->installEventFilter(&counter);
  int step = 0;
  for (auto _ : State) {
    step = (step + 1) % 64;
    for (QGraphicsItem* item : scene.selectedItems())
      if (!item->parentItem()) item->setPos(18 + step, 18 + step / 2.0);
    // The scene's changes reach the view, which asks its window to repaint the damaged region.
    QApplication::processEvents();
    QApplication::processEvents();
  }
  view.viewport()->removeEventFilter(&counter);
  if (counter.Paints < State.iterations()) State.SkipWithError("a frame was not painted");
  State.counters["pixels/frame"] = static_cast<double>(counter.Pixels) / static_cast<double>(std::max<qint64>(1, counter.Paints));
  State.counters["frames/s"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DesktopDragPanelOf500_Qt6)->Unit(benchmark::kMillisecond);

}  // namespace

void StartQtPeer() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  GApplication = std::make_unique<QApplication>(GArgc, GArgv);
}

void StopQtPeer() { GApplication.reset(); }
