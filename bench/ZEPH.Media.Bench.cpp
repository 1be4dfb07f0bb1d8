// Media files: expanding a folder tree into media files, against the standard library's recursive
// directory iterator; formatting the two default display lines of playlist entries, against
// hand-written concatenation.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Units.h"
#include "rtl/RTL.Variant.h"
#include "support/HeadlessUnits.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"
#include "zeph/media/ZEPH.Media.Units.h"
#include "support/BenchRatio.h"

namespace {
namespace fs = std::filesystem;

// 100 folders of 100 files each, made once.
const std::string& Tree() {
  // The static makes the check and the creation run once per process. The tree stays in the
  // temporary directory, so later runs find it and skip the work.
  static const std::string root = [] {
    const std::string path = (fs::temp_directory_path() / "zephse-media-bench-tree").string();
    // Tests for the file written last: if an earlier run stopped halfway, it is absent and the
    // whole tree is written again. Existing folders and files do no harm to that.
    if (!fs::exists(path + "/f99/t99.mp3")) {
      for (int f = 0; f < 100; ++f) {
        const std::string folder = path + "/f" + std::to_string(f);
        fs::create_directories(folder);
        // The temporary stream creates an empty file and closes it at once; only names matter
        // here.
        for (int t = 0; t < 100; ++t) std::ofstream(folder + "/t" + std::to_string(t) + ".mp3");
      }
    }
    return path;
  }();
  return root;
}

// Receives the expanded files and merely counts them, so the measured time is that of the
// expansion and not of storing results.
class TCounter : public TInterfacedObject, public IZEPHFileManagerFilesReceiver {
  RTL_INTERFACES(TInterfacedObject, IZEPHFileManagerFilesReceiver)
 public:
  void ReceiveFile(const String&, IZBLFileInfo*, bool&) override { ++Count; }
  Integer Count = 0;
};

void BM_ExpandTree_FileManager(benchmark::State& State) {
  const String root = UTF8ToString(Tree());
  TZEPHFileManagerExpandAttributes* attributes = Create<TZEPHFileManagerExpandAttributes>();
  attributes->Add(u"Recursive", true);
  attributes->Add(u"ScanForExts", u"*.mp3;");
  attributes->Add(u"CheckExt", false);
  for (auto _ : State) {
    // A new counter for each iteration starts at 0, so the check below sees the files of one
    // expansion only.
    IPtr<TCounter> counter(Create<TCounter>());
    bool stop = false;
    GetFileManager()->Expand(root, nullptr, counter.get(), attributes, stop);
    // 100 folders of 100 files make 10,000; any other count reports an error instead of a time
    // that compares unequal work.
    if (counter->Count != 10000) State.SkipWithError("wrong count");
  }
  Free(attributes);
  State.SetItemsProcessed(State.iterations() * 10000);
}
BENCHMARK(BM_ExpandTree_FileManager)->Unit(benchmark::kMillisecond);

void BM_ExpandTree_StdFilesystem(benchmark::State& State) {
  const std::string root = Tree();
  for (auto _ : State) {
    // The paths are collected as UTF-16, so the conversion from the file system's own encoding is
    // part of this side's cost.
    std::vector<std::u16string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file() && entry.path().extension() == ".mp3") names.push_back(entry.path().u16string());
    if (names.size() != 10000) State.SkipWithError("wrong count");
    benchmark::DoNotOptimize(names.data());
  }
  State.SetItemsProcessed(State.iterations() * 10000);
}
BENCHMARK(BM_ExpandTree_StdFilesystem)->Unit(benchmark::kMillisecond);

constexpr Integer RecordCount = 100000;

// The records are built at the first call and shared by both display benchmarks, which only read
// them. The list holds plain pointers that main frees at the end, so nothing may use them after
// that.
std::vector<TZBLFileInfo*>& Records() {
  static std::vector<TZBLFileInfo*> records = [] {
    std::vector<TZBLFileInfo*> list;
    for (Integer i = 0; i < RecordCount; ++i) {
      TZBLFileInfo* info = Create<TZBLFileInfo>();
      // Every fourth record has no artist, so 25,000 of the 100,000 take the title-only branch of
      // the display line. Record 301 gets "Artist 10" and the file /music/album1/track301.mp3.
      if (i % 4) info->SetArtist(u"Artist " + IntToStr(i % 97));
      info->SetTitle(u"Title of track " + IntToStr(i));
      info->SetFileName(u"/music/album" + IntToStr(i % 300) + u"/track" + IntToStr(i) + u".mp3");
      info->SetFileSize(3000000 + i);
      TZBLStreamInfo s;
      s.Bitrate = 320;
      s.SampleRate = 44100;
      info->SetStreamInfo(s);
      list.push_back(info);
    }
    return list;
  }();
  return records;
}

void BM_DisplayLines_Templates(benchmark::State& State) {
  TZEPHFileInfoFormatStringFactory* factory = TZEPHFileInfoFormatStringFactory::Instance();
  // Both templates are compiled once before the loop, so only their evaluation is timed.
  TZCLFormatString* main = factory->CompileTemplate(u"%IF(%Artist,%Artist - %Title,%Title)");
  TZCLFormatString* second = factory->CompileTemplate(u"%FileFormat :: %SampleRate, %BitRate, %FileSize");
  TZEPHFileInfoFormatStringContext context;
  // Builds the records now if they do not exist yet; otherwise the first timed iteration would pay
  // for it.
  Records();
  for (auto _ : State) {
    size_t length = 0;
    for (TZBLFileInfo* info : Records()) {
      // One context serves all records and must be pointed at the current one before either
      // template is evaluated.
      context.Setup(info);
      // The lengths are summed so that both texts are really made and used.
      length += VarToStr(main->Evaluate(&context)).size() + VarToStr(second->Evaluate(&context)).size();
    }
    benchmark::DoNotOptimize(length);
  }
  Free(second);
  Free(main);
  State.SetItemsProcessed(State.iterations() * RecordCount);
}
BENCHMARK(BM_DisplayLines_Templates)->Unit(benchmark::kMillisecond);

void BM_DisplayLines_HandWritten(benchmark::State& State) {
  Records();
  for (auto _ : State) {
    size_t length = 0;
    for (TZBLFileInfo* info : Records()) {
      // The same choice as the template's %IF: record 1 gives "Artist 1 - Title of track 1",
      // record 4 just "Title of track 4".
      const String main = info->GetArtist().empty() ? info->GetTitle() : info->GetArtist() + u" - " + info->GetTitle();
      const TZBLStreamInfo& s = info->GetStreamInfo();
      // The division is a whole-number one: 44100 / 1000 gives "44 kHz".
      const String second = zcExtractFileFormat(info->GetFileName()) + u" :: " + UIntToStr(s.SampleRate / 1000) +
                            u" kHz, " + IntToStr(s.Bitrate) + u" kbps, " + zcFormatSize(info->GetFileSize());
      length += main.size() + second.size();
    }
    benchmark::DoNotOptimize(length);
  }
  State.SetItemsProcessed(State.iterations() * RecordCount);
}
BENCHMARK(BM_DisplayLines_HandWritten)->Unit(benchmark::kMillisecond);
}  // namespace

ZEPHSE_BENCH_RATIO("BM_ExpandTree_FileManager", "BM_ExpandTree_StdFilesystem", 0.0);
ZEPHSE_BENCH_RATIO("BM_DisplayLines_Templates", "BM_DisplayLines_HandWritten", 0.0);

int main(int argc, char** argv) {
  StartHeadlessUnits();
  InitializeUnits(ZephMediaUnits());
  benchmark::Initialize(&argc, argv);
  RunSpecifiedBenchmarksWithRatios();
  benchmark::Shutdown();
  // Frees the records while the units are still up. If a filter left out both display benchmarks,
  // this call builds them first and then frees them.
  for (TZBLFileInfo* info : Records()) Free(info);
  FinalizeUnits();
  return 0;
}
