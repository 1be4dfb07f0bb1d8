// The Qt 6 half of the table view benchmark: a QTreeView over a two-level QStandardItemModel (the
// albums, each with its 20 tracks) on the offscreen platform, and a QListView in icon mode over
// its albums for the thumbnails. Kept apart from the library's headers; linked in only when Qt 6
// is installed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <memory>

#include "support/BenchRatio.h"
#include "support/TableViewBenchData.h"

namespace {

using namespace tableviewbench;

QString ToQString(const std::u16string& Text) { return QString::fromUtf16(Text.data(), qsizetype(Text.size())); }

constexpr int KeyRole = Qt::UserRole + 1;

// The fetch: the model made again from the records, as the controller's table is.
void Fill(QStandardItemModel& Model) {
  Model.clear();
  Model.setColumnCount(3);
  Model.setHorizontalHeaderLabels({"Title", "Artist", "Album"});
  QStandardItem* root = Model.invisibleRootItem();
  for (int album = 0; album < AlbumCount; ++album) {
    const int first = album * AlbumSize;
    auto* group = new QStandardItem(ToQString(Album(first)) + " / " + ToQString(Artist(first)));
    for (int row = first; row < first + AlbumSize; ++row) {
      auto* title = new QStandardItem(ToQString(Title(row)));
      title->setData(QVariant::fromValue(Key(row)), KeyRole);
      group->appendRow({title, new QStandardItem(ToQString(Artist(row))), new QStandardItem(ToQString(Album(row)))});
    }
    root->appendRow(group);
  }
}

struct TTree {
  QStandardItemModel Model;
  QTreeView View;
  QImage Frame{ViewWidth, ViewHeight, QImage::Format_ARGB32_Premultiplied};
  TTree() {
    View.setModel(&Model);
    View.setUniformRowHeights(true);
    View.setSelectionMode(QAbstractItemView::ExtendedSelection);
    View.resize(ViewWidth, ViewHeight);
    View.show();
    QApplication::processEvents();
  }
  void FetchAndPaint() {
    Fill(Model);
    View.expandAll();
    View.render(&Frame);
  }
};

std::unique_ptr<QApplication> GApplication;
int GArgc = 1;
char GName[] = "zdl_tableview_bench";
char* GArgv[] = {GName, nullptr};

void BM_FetchToFirstPaint_Qt6(benchmark::State& State) {
  TTree tree;
  for (auto _ : State) tree.FetchAndPaint();
  State.counters["groups"] = tree.Model.rowCount();
}
BENCHMARK(BM_FetchToFirstPaint_Qt6)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Apply(benchratio::RunLong);

void BM_ThumbnailsZoomStep_Qt6(benchmark::State& State) {
  QStandardItemModel model;
  Fill(model);
  QListView view;
  view.setModel(&model);
  view.setViewMode(QListView::IconMode);
  view.setResizeMode(QListView::Adjust);
  view.setUniformItemSizes(true);
  view.setSpacing(8);
  view.resize(ViewWidth, ViewHeight);
  view.show();
  QApplication::processEvents();
  int size = 160;
  for (auto _ : State) {
    size = size == 160 ? 168 : 160;
    view.setIconSize(QSize(size, size));
    view.setGridSize(QSize(size + 8, size + 40));
    view.doItemsLayout();
  }
}
BENCHMARK(BM_ThumbnailsZoomStep_Qt6)->Unit(benchmark::kMillisecond);

// The selection, the focus and the groups' expansion written as the table view's state is.
void BM_SaveSelectAllState_Qt6(benchmark::State& State) {
  TTree tree;
  tree.FetchAndPaint();
  tree.View.selectAll();
  qsizetype bytes = 0;
  for (auto _ : State) {
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // Walked range by range: selectedRows() tests every row against the whole selection.
    const QItemSelection selection = tree.View.selectionModel()->selection();
    qint32 count = 0;
    for (const QItemSelectionRange& range : selection) count += qint32(range.height());
    out << qint8(1) << tree.View.currentIndex().data(KeyRole) << count;
    for (const QItemSelectionRange& range : selection)
      for (int row = range.top(); row <= range.bottom(); ++row)
        out << tree.Model.index(row, 0, range.parent()).data(KeyRole);
    const int groups = tree.Model.rowCount();
    out << qint32(groups);
    for (int i = 0; i < groups; ++i) {
      const QModelIndex group = tree.Model.index(i, 0);
      out << group.data().toString().toUtf8() << qint8(tree.View.isExpanded(group));
    }
    out << qint32(0) << qint32(tree.View.verticalScrollBar()->value());
    bytes = state.size();
  }
  State.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SaveSelectAllState_Qt6)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

}  // namespace

void StartQtPeer(int&, char**) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  GApplication = std::make_unique<QApplication>(GArgc, GArgv);
}

void StopQtPeer() { GApplication.reset(); }
