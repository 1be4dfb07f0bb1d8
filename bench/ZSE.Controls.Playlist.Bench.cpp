// The playlist view's quick search typed key by key over 100,000 entries: every key filters the
// rows again (the view's search string), against Qt 6's QSortFilterProxyModel over a model of the
// same texts (ZSE.Controls.Playlist.Qt.cpp, linked in when Qt 6 is installed).
#include <benchmark/benchmark.h>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zse/controls/ZSE.Controls.Playlist.View.h"
#include "zse/controls/ZSE.Controls.Units.h"
#include "support/BenchRatio.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

namespace {

constexpr Integer EntryCount = 100000;
// What a user types: each step is one more key.
const Char* const Typed[] = {u"s", u"so", u"son", u"song", u"song ", u"song 9", u"song 99", u"song 999"};

TZEPHPlaylistStorage* BenchPlaylist() {
  TZEPHPlaylistController* controller = PlaylistController();
  PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);
  TZEPHPlaylistStorage* list = controller->NewPlaylist(u"Bench", true);
  list->GetSettings()->SetFlag(zpsfInheritGrouping, false);
  list->GetSettings()->SetFlag(zpsfGrouping, false);
  list->BeginUpdate();
  for (Integer i = 0; i < EntryCount; ++i) {
    TZEPHPlaylistItem* entry = list->AddEntry(u"/music/Artist " + IntToStr(i % 97) + u"/" + IntToStr(i) + u".mp3");
    entry->SetTitle(u"Song " + IntToStr(i));
    entry->SetArtist(u"Artist " + IntToStr(i % 97));
  }
  list->EndUpdate();
  return list;
}

void BM_PlaylistQuickSearch_Zse(benchmark::State& State) {
  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* list = BenchPlaylist();
  TZSEPlaylistView* view = Create<TZSEPlaylistView>(nullptr);
  view->SetBounds(TRect(0, 0, 300, 400));
  // An entry's display lines are formatted at the first search and kept. Typed once untimed, so
  // every timed pass filters texts that exist, as the peer's model holds its texts before its
  // loop, and a pass costs the same whatever the number of iterations; the formatting has its own
  // row below.
  for (const Char* text : Typed) view->SetSearchString(text);
  view->SetSearchString(String());
  for (auto _ : State) {
    for (const Char* text : Typed) {
      view->SetSearchString(text);
      benchmark::DoNotOptimize(view->GetItems()->GetCount());
    }
    view->SetSearchString(String());
    benchmark::DoNotOptimize(view->GetItems()->GetCount());
  }
  State.SetItemsProcessed(State.iterations() * EntryCount * Integer(std::size(Typed) + 1));
  Free(view);
  controller->ClosePlaylist(list, 2);
}
BENCHMARK(BM_PlaylistQuickSearch_Zse)->Unit(benchmark::kMillisecond);

// A stage of the row above, without a peer: the first key over entries whose display lines were
// never formatted (both lines of every entry formatted, then filtered).
void BM_PlaylistQuickSearch_Zse_FirstKey(benchmark::State& State) {
  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* list = BenchPlaylist();
  TZSEPlaylistView* view = Create<TZSEPlaylistView>(nullptr);
  view->SetBounds(TRect(0, 0, 300, 400));
  for (auto _ : State) {
    State.PauseTiming();
    view->SetSearchString(String());
    list->GetItems()->ClearDisplayTexts();
    State.ResumeTiming();
    view->SetSearchString(Typed[0]);
    benchmark::DoNotOptimize(view->GetItems()->GetCount());
  }
  State.SetItemsProcessed(State.iterations() * EntryCount);
  Free(view);
  controller->ClosePlaylist(list, 2);
}
BENCHMARK(BM_PlaylistQuickSearch_Zse_FirstKey)->Unit(benchmark::kMillisecond);

ZEPHSE_BENCH_RATIO("BM_PlaylistQuickSearch_Zse", "BM_PlaylistQuickSearch_Qt6", 1.0);

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZseControlsUnits());
  const int result = RunBenchmarksWithRatios(argc, argv);
  FinalizeUnits();
  return result;
}
