// Interning 1,000,000 texts (100,000 distinct) in the shared string table against a
// std::unordered_set of strings, and freeing 1,000,000 objects of a fast object list on one thread
// against several.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "support/BenchRatio.h"
#include "zcl/base/ZCL.Classes.Collections.h"

namespace {
// Measures two separate things: interning a prepared list of texts in TZCLStringSharedTable or a
// std::unordered_set, and clearing a TZCLFastObjectList in two ways. The interning loops include
// creating and destroying the container, while the clearing loop leaves filling the list out of
// the time.
constexpr int TextCount = 1000000;
constexpr int DistinctCount = 100000;
constexpr int ObjectCount = 1000000;

const std::vector<String>& Texts() {
  static const std::vector<String> texts = [] {
    std::vector<String> result;
    result.reserve(TextCount);
    // 7919 shares no factor with 100,000, so the numbers visit every value once before repeating,
    // and each text occurs ten times, far apart. For i = 13 the number is 102,947 % 100,000 =
    // 2947. The product reaches about 7.9 billion, hence the 64-bit cast.
    for (int i = 0; i < TextCount; ++i)
      result.push_back(UTF8ToString("Artist name " + std::to_string((static_cast<int64_t>(i) * 7919) % DistinctCount)));
    return result;
  }();
  return texts;
}

void BM_SharedTableShare(benchmark::State& state) {
  const auto& texts = Texts();
  for (auto _ : state) {
    auto* table = Create<TZCLStringSharedTable>();
    for (const String& text : texts) benchmark::DoNotOptimize(&table->Share(text));
    Free(table);
  }
  state.SetItemsProcessed(state.iterations() * TextCount);
}
BENCHMARK(BM_SharedTableShare)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);

void BM_StdUnorderedSetIntern(benchmark::State& state) {
  const auto& texts = Texts();
  for (auto _ : state) {
    std::unordered_set<String> set;
    // insert yields the stored element whether the text was new or already present.
    for (const String& text : texts) benchmark::DoNotOptimize(&*set.insert(text).first);
  }
  state.SetItemsProcessed(state.iterations() * TextCount);
}
BENCHMARK(BM_StdUnorderedSetIntern)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);

class TRow : public TObject {
 public:
  String Text = u"a row text long enough to live on the heap";
};

void BM_FastObjectListClear(benchmark::State& state) {
  const bool threaded = state.range(0) != 0;
  auto* list = Create<TZCLFastObjectList>();
  for (auto _ : state) {
    // One list serves all iterations: each clear empties it for the next untimed refill.
    state.PauseTiming();
    for (int i = 0; i < ObjectCount; ++i) list->Add(new TRow);
    state.ResumeTiming();
    if (threaded)
      list->ClearMultithreaded(true);
    else
      list->Clear(true);
  }
  Free(list);
  state.SetItemsProcessed(state.iterations() * ObjectCount);
}
// Wall-clock time is needed because CPU time by default covers just the main thread and would miss
// the work of helper threads.
BENCHMARK(BM_FastObjectListClear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZEPHSE_BENCH_RATIO("BM_SharedTableShare", "BM_StdUnorderedSetIntern", 0.0);
