/*
 * Times playlist reading, regrouping, sorting, syncing and folder scanning on large generated
 * data, mostly beside a floor that does a simpler form of the same job. Inputs shared between
 * benchmarks, the playlist bytes and the folder tree, are built once in function-local statics and
 * reused. Unit start-up works the same way: the run-time library comes first, then the OS units,
 * the headless backend and the playlists units, all before a timed loop begins. The ratio lines
 * pair benchmarks by their registered names, and main hands the run to the ratio runner.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.FilesScanner.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.PL4.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"
#include "zeph/playlists/ZEPH.Playlists.Units.h"
#include "zeph/playlists/ZEPH.Playlists.Types.h"
#include "support/BenchRatio.h"

namespace {

const TBytes& PlaylistFile() {
  // Built on the first call only. The run-time library's units are started inside, before the
  // first string is formatted, so other start-up code can call this function just for that effect.
  static const TBytes bytes = [] {
    InitializeUnits(RtlUnits());
    String text = u"#-----SUMMARY-----#\r\nName=Big\r\n\r\n#-----CONTENT-----#\r\n";
    for (int i = 0; i < 100000; ++i) {
      const String n = IntToStr(i);
      // One line per entry with fields parted by '|', empty ones included. For i = 301 it begins
      // "/music/Artist 1/Album 301/301.mp3|Title 301|Artist 1|Album 301||Rock|2001|2|", the 2
      // being 301 % 12 + 1.
      text += u"/music/Artist " + IntToStr(i % 300) + u"/Album " + IntToStr(i % 1000) + u"/" + n +
              u".mp3|Title " + n + u"|Artist " + IntToStr(i % 300) + u"|Album " + IntToStr(i % 1000) +
              u"||Rock|2001|" + IntToStr(i % 12 + 1) + u"|1|||320|2|44100|215000|8600000|0|1|" + n +
              u"||||16||MP3||\r\n";
    }
    // The bytes are UTF-16 little-endian: the FF FE mark first, then the low byte of each unit
    // before the high one, so '#' becomes 23 00.
    TBytes b = {0xFF, 0xFE};
    for (Char c : text) {
      b.push_back(static_cast<Byte>(c & 0xFF));
      b.push_back(static_cast<Byte>(c >> 8));
    }
    return b;
  }();
  return bytes;
}

// Counts the items a reader delivers and stores nothing, so the timed loop holds the reading
// without the cost of filling a playlist.
class Counter : public TZCLUnknownObject, public IZEPHPlaylistItemsReceiver {
  RTL_INTERFACES(TZCLUnknownObject, IZEPHPlaylistItemsReceiver)
 public:
  void AddGroup(const String&, bool) override {}
  void AddItem(const String&, TZEPHPlaylistCustomItem*, Integer) override { ++Items; }
  int Items = 0;
};

// The floor: decode the text, split it into lines and fields, nothing more.
void BM_DecodeAndSplitFloor(benchmark::State& State) {
  const TBytes& bytes = PlaylistFile();
  for (auto _ : State) {
    // A new stream over the shared bytes in each pass makes every read start at the beginning
    // without copying the data.
    TCustomMemoryStream stream(bytes.data(), static_cast<NativeInt>(bytes.size()));
    const String text = zcStreamReadText(&stream, nullptr);
    const Char* cursor = text.data();
    Integer left = static_cast<Integer>(text.size());
    StringView line;
    size_t fields = 0;
    // Nothing else in the loop changes left, so it ends only because zcReadLine moves the cursor
    // and lowers the count; zcReadToken does the same for the fields of one line.
    while (left > 0) {
      zcReadLine(cursor, left, line);
      const Char* fc = line.data();
      Integer fl = static_cast<Integer>(line.size());
      StringView part;
      while (fl > 0) {
        zcReadToken(fc, fl, part, u'|');
        ++fields;
      }
    }
    // Using the count keeps the compiler from dropping the splitting as work without a result.
    benchmark::DoNotOptimize(fields);
  }
}
BENCHMARK(BM_DecodeAndSplitFloor)->Unit(benchmark::kMillisecond);

void BM_ReadPlaylistV4(benchmark::State& State) {
  const TBytes& bytes = PlaylistFile();
  for (auto _ : State) {
    TCustomMemoryStream stream(bytes.data(), static_cast<NativeInt>(bytes.size()));
    TZEPHPL4FormatReader reader(&stream);
    Counter counter;
    reader.Read(nullptr, &counter);
    // A reader that stopped early would look fast, so a pass that delivers any other number of
    // entries marks the run as failed.
    if (counter.Items != 100000) State.SkipWithError("wrong entry count");
  }
}
BENCHMARK(BM_ReadPlaylistV4)->Unit(benchmark::kMillisecond);

}  // namespace
void BM_RegroupByAlbum(benchmark::State& State) {
  // The benchmark library may enter this function several times while it looks for an iteration
  // count; the static keeps the start-up to the first entry.
  static const bool initialized = [] {
    PlaylistFile();  // starts the run-time library's units
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZephPlaylistsUnits());
    return true;
  }();
  (void)initialized;
  TZEPHPlaylistStorage playlist;
  playlist.GetSettings()->SetFlag(zpsfInheritGrouping, false);
  playlist.GetSettings()->SetGroupFormatLine(u"%Album");
  // Filling happens before the timed loop, so only Regroup is measured. Integer division gives
  // twelve neighbouring entries the same album: 0 to 11 get "Album 0", 12 to 23 "Album 1".
  playlist.BeginUpdate();
  for (int i = 0; i < 100000; ++i)
    playlist.AddEntry(u"/music/" + IntToStr(i) + u".mp3")->SetAlbum(u"Album " + IntToStr(i / 12));
  playlist.EndUpdate();
  for (auto _ : State) playlist.Regroup();
  // Rounds the division up: 100011 / 12 is 8334, that is 8333 full albums and a last one of 4
  // entries.
  if (playlist.GetGroups()->GetCount() != (100000 + 11) / 12) State.SkipWithError("wrong group count");
}
BENCHMARK(BM_RegroupByAlbum)->Unit(benchmark::kMillisecond);

namespace {
// Shared start-up for the benchmarks below, done once per process. The two common options are set
// last, after the playlists units have been started.
void StartPlaylistUnits() {
  static const bool initialized = [] {
    PlaylistFile();
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZephPlaylistsUnits());
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);
    return true;
  }();
  (void)initialized;
}

// Fills the playlist with keys in scattered order, so that a sort has real work. 997 is prime and
// does not divide 7919, so any 997 neighbouring entries have different artists; 104729 shares no
// factor with 100000, so every title number occurs exactly once. Entry 1 gets "Artist 940" and
// "Title 4729".
void FillSortable(TZEPHPlaylistStorage& Playlist) {
  Playlist.GetSettings()->SetFlag(zpsfInheritGrouping, false);
  Playlist.GetSettings()->SetFlag(zpsfGrouping, false);
  Playlist.BeginUpdate();
  for (int i = 0; i < 100000; ++i) {
    TZEPHPlaylistItem* item = Playlist.AddEntry(u"/music/" + IntToStr(i) + u".mp3");
    item->SetArtist(u"Artist " + IntToStr(static_cast<Integer>((static_cast<Int64>(i) * 7919) % 997)));
    // The product needs 64 bits: 99999 * 104729 is about 10.5 billion, beyond a 32-bit integer.
    item->SetTitle(u"Title " + IntToStr(static_cast<Integer>((static_cast<Int64>(i) * 104729) % 100000)));
  }
  Playlist.EndUpdate();
}
}  // namespace

// Sorting by a template: formatting both keys in every comparison. The sort runs on the thread
// pool, so this pair is timed on the wall clock.
void BM_SortByTemplate(benchmark::State& State) {
  StartPlaylistUnits();
  TZEPHPlaylistStorage playlist;
  FillSortable(playlist);
  for (auto _ : State) {
    // Each pass leaves the playlist sorted, so it is shuffled again with the clock stopped;
    // otherwise later passes would sort input already in order.
    State.PauseTiming();
    playlist.Shuffle(0);
    State.ResumeTiming();
    playlist.SortByTemplate(u"%Artist - %Title");
  }
}
BENCHMARK(BM_SortByTemplate)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong)->UseRealTime();

// The floor: the same keys computed once, compared logically in a stable sort.
void BM_SortPrecomputedKeysFloor(benchmark::State& State) {
  StartPlaylistUnits();
  TZEPHPlaylistStorage playlist;
  FillSortable(playlist);
  for (auto _ : State) {
    // The keys are built inside the timed loop, so their cost counts. Only this vector is sorted
    // and the playlist keeps its order, which is why no shuffle is needed between passes.
    std::vector<std::pair<String, TZEPHPlaylistItem*>> keys;
    keys.reserve(100000);
    for (Integer i = 0; i < playlist.GetItems()->GetCount(); ++i) {
      TZEPHPlaylistItem* item = playlist.GetItems()->Get(i);
      keys.emplace_back(item->GetArtist() + u" - " + item->GetTitle(), item);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return zcLogicalCompare(a.first, b.first) < 0; });
    benchmark::DoNotOptimize(keys.data());
  }
}
BENCHMARK(BM_SortPrecomputedKeysFloor)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong)->UseRealTime();

namespace {
// Makes a source list in which each name carries a file information object, reached through its
// interface, with a duration and sample rate already filled in.
std::unique_ptr<TZCLStringList> FolderList(int Count) {
  std::unique_ptr<TZCLStringList> files(Create<TZCLStringList>());
  for (int i = 0; i < Count; ++i) {
    auto* info = Create<TZBLFileInfo>();
    info->GetStreamInfo().Duration = 1000;
    info->GetStreamInfo().SampleRate = 44100;
    // The smart pointer holds a reference to the keeper across the Add call, which is given only
    // the raw pointer.
    IPtr<IZBLFileInfo> holder(Create<TZBLFileInfoKeeper>(info));
    files->Add(u"/music/folder/" + IntToStr(i) + u".mp3", nullptr, holder.get());
  }
  return files;
}
}  // namespace

// Refilling a 50,000-entry playlist from a 50,000-file source with every tenth file new.
void BM_SyncFromList(benchmark::State& State) {
  StartPlaylistUnits();
  std::unique_ptr<TZCLStringList> first = FolderList(50000);
  std::unique_ptr<TZCLStringList> second(Create<TZCLStringList>());
  // Keeps position and information but renames every tenth file: 20 becomes "new20.mp3" while 21
  // stays "21.mp3". That makes 5,000 of the 50,000 names different.
  for (Integer i = 0; i < first->GetCount(); ++i)
    second->Add(i % 10 == 0 ? u"/music/folder/new" + IntToStr(i) + u".mp3" : first->GetStrings(i), nullptr,
                first->GetInterfaces(i));
  TZEPHPlaylistStorage playlist;
  playlist.GetSettings()->SetFlag(zpsfInheritGrouping, false);
  playlist.GetSettings()->SetFlag(zpsfGrouping, false);
  bool flip = false;
  // The first pass fills an empty playlist. After that the two lists alternate, so every later
  // pass has 5,000 names to drop and 5,000 to add; syncing the same list twice would leave no
  // difference to find.
  for (auto _ : State) {
    playlist.SyncFromList(flip ? second.get() : first.get(), String());
    flip = !flip;
  }
  // Both lists have 50,000 names, so the expected count is the same whichever list came last.
  if (playlist.GetItems()->GetCount() != 50000) State.SkipWithError("wrong entry count");
}
BENCHMARK(BM_SyncFromList)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// The floor: which names are gone and which are new, through hash sets.
void BM_SyncNameDifferenceFloor(benchmark::State& State) {
  StartPlaylistUnits();
  std::unique_ptr<TZCLStringList> first = FolderList(50000);
  std::vector<String> second;
  for (Integer i = 0; i < first->GetCount(); ++i)
    second.push_back(i % 10 == 0 ? u"/music/folder/new" + IntToStr(i) + u".mp3" : first->GetStrings(i));
  for (auto _ : State) {
    // Both sets are rebuilt in every pass, so hashing all the names is part of the floor. The two
    // counts below come to 5,000 each.
    std::unordered_set<String> had;
    for (Integer i = 0; i < first->GetCount(); ++i) had.insert(first->GetStrings(i));
    std::unordered_set<String> now(second.begin(), second.end());
    size_t gone = 0, added = 0;
    for (const String& n : had) gone += now.count(n) == 0;
    for (const String& n : second) added += had.count(n) == 0;
    benchmark::DoNotOptimize(gone + added);
  }
}
BENCHMARK(BM_SyncNameDifferenceFloor)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

namespace {
// The tree is made once per run and removed at exit.
const std::string& ScanTree() {
  struct TTree {
    std::string Root;
    ~TTree() {
      // The overload with an error code reports a failed removal without throwing, which matters
      // in a destructor run at exit.
      std::error_code ec;
      std::filesystem::remove_all(Root, ec);
    }
  };
  static const TTree tree{[] {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/zeph-bench-scan-XXXXXX";
    std::string r = mkdtemp(pattern);
    for (int d = 0; d < 100; ++d) {
      // Ten outer folders hold ten inner ones each: d = 37 gives "/d3/e37". With 100 files in each
      // inner folder that makes 10,000 files, which the floors check. Each temporary stream below
      // creates an empty file and closes it at once.
      std::filesystem::create_directories(r + "/d" + std::to_string(d / 10) + "/e" + std::to_string(d));
      for (int f = 0; f < 100; ++f)
        std::ofstream(r + "/d" + std::to_string(d / 10) + "/e" + std::to_string(d) + "/" + std::to_string(f) + ".mp3");
    }
    return r;
  }()};
  return tree.Root;
}
// The names must match the registered ones with their suffixes: a fixed iteration count adds
// "/iterations:12" and UseRealTime adds "/real_time". Changing either on a benchmark means
// changing it here too.
ZEPHSE_BENCH_RATIO("BM_ScanTree/iterations:12", "BM_ScanTreeOpenAndReadFloor/iterations:12", 0.67);
ZEPHSE_BENCH_RATIO("BM_ScanTree/iterations:12", "BM_ScanTreeDirectoryIteratorFloor/iterations:12", 0);
ZEPHSE_BENCH_RATIO("BM_ReadPlaylistV4", "BM_DecodeAndSplitFloor", 0);
ZEPHSE_BENCH_RATIO("BM_SortByTemplate/real_time", "BM_SortPrecomputedKeysFloor/real_time", 0);
ZEPHSE_BENCH_RATIO("BM_SyncFromList", "BM_SyncNameDifferenceFloor", 0);

}  // namespace

// The files scanner over a 10,000-file tree (both passes, no information read).
void BM_ScanTree(benchmark::State& State) {
  StartPlaylistUnits();
  // Static, so that the format is registered once even if the benchmark is entered again.
  static TZEPHFileManagerKnownFormatInfo* mp3 =
      GetFileManager()->GetKnownFormats()->Register(u"MP3 bench", u"*.mp3;", 0);
  (void)mp3;
  std::unique_ptr<TZCLStringList> items(Create<TZCLStringList>());
  // The root folder is the only item; the files lie two levels below it, hence the recursive
  // attribute.
  items->Add(UTF8ToString(ScanTree()));
  std::unique_ptr<TZEPHFileManagerExpandAttributes> attributes(Create<TZEPHFileManagerExpandAttributes>());
  attributes->Add(String(zfeaRecursive), true);
  for (auto _ : State) {
    auto* scanner = new TZEPHFilesScanner(nullptr, items.get(), attributes.get());
    scanner->GetDurationFilter()->Enabled = false;
    // Running on this thread keeps the whole scan inside the timed pass.
    TZCLTaskDispatcher::RunInCurrentThread(scanner);
  }
}
BENCHMARK(BM_ScanTree)->Unit(benchmark::kMillisecond)->Iterations(12);

// The floor: listing the same tree.
void BM_ScanTreeDirectoryIteratorFloor(benchmark::State& State) {
  const std::string& root = ScanTree();
  for (auto _ : State) {
    size_t files = 0;
    // Adds 1 for a file and 0 for a folder, so the 110 folders are visited but not counted.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) files += e.is_regular_file();
    if (files != 10000) State.SkipWithError("wrong file count");
  }
}
BENCHMARK(BM_ScanTreeDirectoryIteratorFloor)->Unit(benchmark::kMillisecond)->Iterations(12);

// The like-for-like floor: listing the tree and, as reading tags must, opening each file, taking
// its size, reading its head and its last 128 bytes.
void BM_ScanTreeOpenAndReadFloor(benchmark::State& State) {
  const std::string& root = ScanTree();
  for (auto _ : State) {
    size_t files = 0;
    char head[4096];
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      in.read(head, sizeof head);
      // A file shorter than the buffer ends the read with the end and fail flags set; without
      // clearing them the seek and the size query would fail.
      in.clear();
      in.seekg(0, std::ios::end);
      const std::streamoff size = in.tellg();
      // Seeking 128 bytes back from the end needs a file at least that long.
      if (size > 128) {
        in.seekg(-128, std::ios::end);
        in.read(head, 128);
      }
      benchmark::DoNotOptimize(head);
      ++files;
    }
    if (files != 10000) State.SkipWithError("wrong file count");
  }
}
BENCHMARK(BM_ScanTreeOpenAndReadFloor)->Unit(benchmark::kMillisecond)->Iterations(12);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
