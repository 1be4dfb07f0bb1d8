// The Qt 6 half of the tree list benchmark: a QTreeView over a QStandardItemModel behind a
// QSortFilterProxyModel on the offscreen platform, doing what the tree list does in the other
// half. Kept apart from the library's headers; linked in only when Qt 6 is installed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCollator>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWheelEvent>
#include <memory>

#include "support/BenchRatio.h"
#include "support/TreeListBenchData.h"

namespace {

using namespace treelistbench;

// The explicit length means the text need not end in a zero, and the QString holds its own copy.
QString ToQString(const std::u16string& Text) { return QString::fromUtf16(Text.data(), qsizetype(Text.size())); }

// Natural order, as the tree list's smart comparison: "a2" before "a10".
class TNaturalProxy : public QSortFilterProxyModel {
 public:
  TNaturalProxy() {
    FCollator.setNumericMode(true);
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(0);
  }

 protected:
  // Compares display texts as strings in every column. Only a negative result counts as less, so
  // texts the collator finds equal, such as "A2" and "a2", are not less either way round.
  bool lessThan(const QModelIndex& Left, const QModelIndex& Right) const override {
    return FCollator.compare(Left.data().toString(), Right.data().toString()) < 0;
  }

 private:
  QCollator FCollator;
};

struct TView {
  // The order of these members matters: they are destroyed in reverse, so the view goes before the
  // proxy it shows and the proxy before its source model.
  QStandardItemModel Model;
  TNaturalProxy Proxy;
  QTreeView View;
  TView() {
    Model.setColumnCount(3);
    Model.setHorizontalHeaderLabels({"Name", "Title", "Size"});
    Proxy.setSourceModel(&Model);
    View.setModel(&Proxy);
    View.setRootIsDecorated(false);
    View.setUniformRowHeights(true);
    View.resize(ViewWidth, ViewHeight);
    View.show();
    // Handles the events that showing the window posted, so they don't fall into a later timed
    // section.
    QApplication::processEvents();
  }
  void Populate() {
    // Drops the rows but keeps the columns and header labels set in the constructor. The model
    // owns the items appended below and deletes them with their rows.
    Model.setRowCount(0);
    for (int i = 0; i < RowCount; ++i) {
      QList<QStandardItem*> row;
      for (int c = 0; c < 3; ++c) row.append(new QStandardItem(ToQString(Cell(i, c))));
      Model.appendRow(row);
    }
    // Lays the rows out at once; otherwise the view would put this off until the event loop runs,
    // outside the measurement.
    View.doItemsLayout();
  }
};

std::unique_ptr<QApplication> GApplication;
// QApplication keeps references to the argument count and array, so both must outlive it and
// cannot be locals of StartQtPeer.
int GArgc = 1;
char GName[] = "zcl_treelist_control_bench";
char* GArgv[] = {GName, nullptr};

// Built on the first call, which must come after StartQtPeer because widgets need a QApplication.
// The sort, filter and wheel benchmarks share this one view, so sorting and filtering are undone
// after use.
TView& Filled() {
  static TView* view = [] {
    auto* v = new TView();
    v->Populate();
    return v;
  }();
  return *view;
}

void BM_Populate_Qt6(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto* view = new TView();
    State.ResumeTiming();
    view->Populate();
    benchmark::DoNotOptimize(view->Proxy.rowCount());
    State.PauseTiming();
    delete view;
    State.ResumeTiming();
  }
}
BENCHMARK(BM_Populate_Qt6)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

void BM_SortSmart_Qt6(benchmark::State& State) {
  TView& view = Filled();
  bool ascending = false;
  for (auto _ : State) {
    // Flips the direction each round, ascending first, because the proxy skips a sort by the
    // column and order it already has.
    ascending = !ascending;
    view.Proxy.sort(SortColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    view.View.doItemsLayout();
  }
  // Column -1 restores the source model's order for the next user of the shared view.
  view.Proxy.sort(-1);
}
BENCHMARK(BM_SortSmart_Qt6)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Apply(benchratio::RunLong)
    ->Repetitions(benchratio::SlowRepetitions);

void BM_FilterTyped_Qt6(benchmark::State& State) {
  TView& view = Filled();
  for (auto _ : State) {
    QString text;
    for (const char16_t* key = FilterKeys; *key; ++key) {
      text += QChar(*key);
      // Filters once per key, as typing does: keys "abc" would filter by "a", "ab" and "abc".
      view.Proxy.setFilterFixedString(text);
      view.View.doItemsLayout();
    }
    // Must be read before the filter is cleared, or it would count all rows.
    State.counters["rows"] = view.Proxy.rowCount();
    State.PauseTiming();
    view.Proxy.setFilterFixedString(QString());
    view.View.doItemsLayout();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_FilterTyped_Qt6)
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchratio::RunLong)
    ->Repetitions(benchratio::SlowRepetitions);

void BM_WheelToBottom_Qt6(benchmark::State& State) {
  TView& view = Filled();
  QScrollBar* bar = view.View.verticalScrollBar();
  QWidget* viewport = view.View.viewport();
  const QPointF at(ViewWidth / 2.0, ViewHeight / 2.0);
  int notches = 0;
  for (auto _ : State) {
    State.PauseTiming();
    bar->setValue(0);
    State.ResumeTiming();
    notches = 0;
    // Stops when a notch no longer moves the bar. That last notch is counted too: if three notches
    // reach the bottom, the result is 4. Starting from -1 lets the first pass run with the bar at
    // 0.
    for (int last = -1; bar->value() != last; ++notches) {
      last = bar->value();
      // An angle delta of -120 is one standard wheel notch downwards; the pixel delta stays null.
      QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &wheel);
    }
  }
  State.counters["notches"] = notches;
}
BENCHMARK(BM_WheelToBottom_Qt6)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

}  // namespace

void StartQtPeer(int&, char**) {
  // Must be set before the application is constructed, which is when Qt picks its platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  GApplication = std::make_unique<QApplication>(GArgc, GArgv);
}

void StopQtPeer() { GApplication.reset(); }
