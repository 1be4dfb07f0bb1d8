// The Qt 6 half of the card view benchmark: a QListView in icon mode over a QStandardItemModel of
// 10,000 items on the offscreen platform, laid out again at each step of the grid width. Kept apart
// from the library's headers; linked in only when Qt 6 is installed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QStandardItemModel>
#include <memory>

#include "support/CardViewBenchData.h"

namespace {

using namespace cardviewbench;

std::unique_ptr<QApplication> GApplication;
int GArgc = 1;
char GName[] = "zephse_cardview_bench";
char* GArgv[] = {GName, nullptr};

void BM_FlowLayout_Qt6(benchmark::State& State) {
  QStandardItemModel model;
  QStandardItem* root = model.invisibleRootItem();
  for (int i = 0; i < CardCount; ++i) {
    const std::u16string caption = Caption(i);
    root->appendRow(new QStandardItem(QString::fromUtf16(caption.data(), qsizetype(caption.size()))));
  }
  QListView view;
  view.setModel(&model);
  view.setViewMode(QListView::IconMode);
  view.setResizeMode(QListView::Adjust);
  view.setUniformItemSizes(true);
  view.setSpacing(Spacing / 2);
  view.setGridSize(QSize(CardWidth + Spacing, CardHeight + Spacing));
  view.resize(ViewWidth, ViewHeight);
  view.show();
  QApplication::processEvents();
  int width = CardWidth;
  for (auto _ : State) {
    width = width == CardWidth ? CardWidth + CardWidthStep : CardWidth;
    view.setGridSize(QSize(width + Spacing, CardHeight + Spacing));
    view.doItemsLayout();
  }
  State.counters["cells"] = model.rowCount();
  view.setGridSize(QSize(CardWidth + 18 + Spacing, CardHeight + Spacing));
  view.doItemsLayout();
  State.counters["second"] = view.visualRect(model.index(1, 0)).left();
}
BENCHMARK(BM_FlowLayout_Qt6)->Unit(benchmark::kMillisecond);

}  // namespace

void StartQtPeer(int&, char**) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  GApplication = std::make_unique<QApplication>(GArgc, GArgv);
}

void StopQtPeer() { GApplication.reset(); }
