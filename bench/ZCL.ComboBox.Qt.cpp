// The Qt 6 half of the combo box benchmark: a QComboBox of the same 10,000 items on the offscreen
// platform, its pop-up opened and closed, and a contains-filter completer fed the same keys. Kept
// apart from the library's headers; linked in only when Qt 6 is installed.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <memory>

namespace {

constexpr int ItemCount = 10000;
const char* const Typed[] = {"i", "it", "ite", "item", "item ", "item 9", "item 99"};

std::unique_ptr<QApplication> GApplication;
int GArgc = 1;
char GName[] = "zcl_combobox_bench";
char* GArgv[] = {GName, nullptr};

struct TQtFixture {
  QComboBox Box;
  TQtFixture() {
    QStringList items;
    items.reserve(ItemCount);
    for (int i = 0; i < ItemCount; ++i) items.append(QStringLiteral("Item %1 of the list").arg(i));
    Box.addItems(items);
    Box.resize(200, 21);
    Box.show();
    QApplication::processEvents();
  }
};

void BM_ComboBoxOpen_Qt6(benchmark::State& State) {
  TQtFixture f;
  for (auto _ : State) {
    f.Box.showPopup();
    benchmark::DoNotOptimize(f.Box.view());
    f.Box.hidePopup();
  }
  State.SetItemsProcessed(State.iterations() * ItemCount);
}
BENCHMARK(BM_ComboBoxOpen_Qt6)->Unit(benchmark::kMillisecond);

void BM_ComboBoxFilter_Qt6(benchmark::State& State) {
  TQtFixture f;
  for (auto _ : State) {
    // A completer keeps the matches of every prefix it was given; a fresh one per pass filters
    // each prefix anew, as the box's own search does while a user types.
    QCompleter completer(f.Box.model());
    completer.setFilterMode(Qt::MatchContains);
    completer.setCaseSensitivity(Qt::CaseInsensitive);
    for (const char* text : Typed) {
      completer.setCompletionPrefix(QString::fromLatin1(text));
      benchmark::DoNotOptimize(completer.completionCount());
    }
    completer.setCompletionPrefix(QString());
    benchmark::DoNotOptimize(completer.completionCount());
  }
  State.SetItemsProcessed(State.iterations() * ItemCount * int(std::size(Typed) + 1));
}
BENCHMARK(BM_ComboBoxFilter_Qt6)->Unit(benchmark::kMillisecond);

}  // namespace

void StartQtPeer(int&, char**) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  GApplication = std::make_unique<QApplication>(GArgc, GArgv);
}

void StopQtPeer() { GApplication.reset(); }
