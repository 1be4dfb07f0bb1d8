// The Qt 6 half of the playlist quick-search benchmark: 100,000 rows of the same texts (title,
// artist, file name) in a QStandardItemModel behind a QSortFilterProxyModel whose filter is set key
// by key, case-insensitive, over every column. Kept apart from the library's headers; linked in
// only when Qt 6 is installed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <iterator>
#include <memory>

namespace {

constexpr int EntryCount = 100000;
const char* const Typed[] = {"s", "so", "son", "song", "song ", "song 9", "song 99", "song 999"};

int GArgc = 1;
char GName[] = "zse_playlist_bench";
char* GArgv[] = {GName, nullptr};

void BM_PlaylistQuickSearch_Qt6(benchmark::State& State) {
  static std::unique_ptr<QCoreApplication> application(new QCoreApplication(GArgc, GArgv));
  QStandardItemModel model(EntryCount, 3);
  for (int i = 0; i < EntryCount; ++i) {
    model.setItem(i, 0, new QStandardItem(QStringLiteral("Song %1").arg(i)));
    model.setItem(i, 1, new QStandardItem(QStringLiteral("Artist %1").arg(i % 97)));
    model.setItem(i, 2, new QStandardItem(QStringLiteral("/music/Artist %1/%2.mp3").arg(i % 97).arg(i)));
  }
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
  proxy.setFilterKeyColumn(-1);
  for (auto _ : State) {
    for (const char* text : Typed) {
      proxy.setFilterFixedString(QString::fromLatin1(text));
      benchmark::DoNotOptimize(proxy.rowCount());
    }
    proxy.setFilterFixedString(QString());
    benchmark::DoNotOptimize(proxy.rowCount());
  }
  State.SetItemsProcessed(State.iterations() * EntryCount * int(std::size(Typed) + 1));
}
BENCHMARK(BM_PlaylistQuickSearch_Qt6)->Unit(benchmark::kMillisecond);

}  // namespace
