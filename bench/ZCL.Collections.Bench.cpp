// The component library's generic dictionary side by side with std::unordered_map: filling and
// looking up 1,000,000 integer and string keys (the same keys, the same lookup order). A listener
// list filled with distinct listeners and emptied in random order (as a skin's elements leave its
// theme) at 2,000 and 20,000 listeners: ten times the listeners take at most 15 times as long.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "support/BenchRatio.h"
#include "zcl/base/ZCL.Classes.Collections.h"

namespace {
// Times two dictionaries on identical keys and a listener list under three removal orders. The key
// vectors come from fixed seeds and are built once, on first use, so both containers get the same
// keys in the same order. The Fill templates create, fill and destroy a container in each
// iteration; the Lookup templates fill one beforehand and time only the searches. The
// registrations at the end pair the results by benchmark name, and main runs them through
// RunBenchmarksWithRatios.
constexpr int KeyCount = 1000000;

const std::vector<Integer>& IntegerKeys() {
  static const std::vector<Integer> keys = [] {
    std::mt19937 random(1);
    std::vector<Integer> result(KeyCount);
    // Random values can repeat, and roughly a hundred repeats are likely among a million. Both
    // containers then keep the later index, so they end up with equal contents, slightly fewer
    // than KeyCount entries.
    for (int i = 0; i < KeyCount; ++i) result[static_cast<size_t>(i)] = static_cast<Integer>(random());
    return result;
  }();
  return keys;
}

const std::vector<String>& StringKeys() {
  static const std::vector<String> keys = [] {
    std::mt19937 random(2);
    std::vector<String> result(KeyCount);
    for (int i = 0; i < KeyCount; ++i) {
      String& key = result[static_cast<size_t>(i)];
      // The shared prefix makes two keys differ only from the fifth character on, so a comparison
      // of unequal keys cannot stop at the first one. With the 12 letters each key is 16
      // characters long.
      key = u"key_";
      for (int n = 0; n < 12; ++n) key.push_back(static_cast<Char>(u'a' + random() % 26));
    }
    return result;
  }();
  return keys;
}

// Has no behaviour of its own; the list needs only distinct objects to hold.
class TBenchListener : public TInterfacedObject {};

// Listeners in the order they are added, and the order to remove them in: as added, the reverse,
// or random.
struct TListenerSet {
  // Both vectors hold references, so the listeners stay alive when the list drops them and the
  // same objects serve all iterations.
  std::vector<IPtr<IInterface>> Listeners, Removals;
  TListenerSet(int Count, int Order) {
    for (int i = 0; i < Count; ++i) Listeners.push_back(IPtr<IInterface>(Create<TBenchListener>()));
    // Copies the references, not the listeners, so reordering still removes each added listener
    // exactly once.
    Removals = Listeners;
    if (Order == 1) std::reverse(Removals.begin(), Removals.end());
    // The fixed seed gives the same shuffle in each run, which keeps timings comparable.
    if (Order == 2) std::shuffle(Removals.begin(), Removals.end(), std::mt19937(3));
  }
};

// Hashes a String with the standard library's hash for std::u16string; the string benchmarks name
// it explicitly in place of the default std::hash<K>.
struct TStringHash {
  size_t operator()(const String& S) const { return std::hash<std::u16string>()(S); }
};

// Neither this nor FillStd reserves space, so growing the table is part of the time. Freeing
// inside the loop matches the map's destructor, which also runs once per iteration there.
template <class K>
void FillZcl(benchmark::State& state, const std::vector<K>& keys) {
  for (auto _ : state) {
    auto* dict = Create<TZCLDictionary<K, Integer>>();
    for (int i = 0; i < KeyCount; ++i) dict->AddOrSetValue(keys[static_cast<size_t>(i)], i);
    benchmark::DoNotOptimize(dict->GetCount());
    Free(dict);
  }
  state.SetItemsProcessed(state.iterations() * KeyCount);
}

template <class K, class H = std::hash<K>>
void FillStd(benchmark::State& state, const std::vector<K>& keys) {
  for (auto _ : state) {
    std::unordered_map<K, Integer, H> map;
    for (int i = 0; i < KeyCount; ++i) map[keys[static_cast<size_t>(i)]] = i;
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * KeyCount);
}

// The searched keys are the ones just inserted, in insertion order, so each lookup is a hit and
// misses are not measured.
template <class K>
void LookupZcl(benchmark::State& state, const std::vector<K>& keys) {
  auto* dict = Create<TZCLDictionary<K, Integer>>();
  for (int i = 0; i < KeyCount; ++i) dict->AddOrSetValue(keys[static_cast<size_t>(i)], i);
  for (auto _ : state) {
    // Needs 64 bits: the indexes 0 to 999999 add up to 499999500000.
    Int64 sum = 0;
    Integer value = 0;
    for (const K& key : keys)
      if (dict->TryGetValue(key, value)) sum += value;
    benchmark::DoNotOptimize(sum);
  }
  Free(dict);
  state.SetItemsProcessed(state.iterations() * KeyCount);
}

template <class K, class H = std::hash<K>>
void LookupStd(benchmark::State& state, const std::vector<K>& keys) {
  std::unordered_map<K, Integer, H> map;
  for (int i = 0; i < KeyCount; ++i) map[keys[static_cast<size_t>(i)]] = i;
  for (auto _ : state) {
    Int64 sum = 0;
    for (const K& key : keys) {
      // find() leaves the map unchanged, where operator[] would insert a missing key.
      auto it = map.find(key);
      if (it != map.end()) sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * KeyCount);
}
}  // namespace

// The listeners and their removal order are made before timing. Each iteration adds them all and
// removes them all, so the next starts from an empty list. One item is an add together with its
// removal.
static void BM_ListenerListAddRemove(benchmark::State& state) {
  const TListenerSet set(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // One list filled and emptied again and again, as a theme is by every load.
  auto* list = Create<TZCLListenerList>();
  for (auto _ : state) {
    for (const IPtr<IInterface>& listener : set.Listeners) list->Add(listener);
    for (const IPtr<IInterface>& listener : set.Removals) list->Remove(listener);
    benchmark::DoNotOptimize(list->Count());
  }
  Free(list);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The key vector is an argument, so generating it on first use is finished before the timed loop
// starts.
static void BM_DictionaryFillInteger(benchmark::State& state) { FillZcl(state, IntegerKeys()); }
static void BM_UnorderedMapFillInteger(benchmark::State& state) { FillStd(state, IntegerKeys()); }
static void BM_DictionaryLookupInteger(benchmark::State& state) { LookupZcl(state, IntegerKeys()); }
static void BM_UnorderedMapLookupInteger(benchmark::State& state) { LookupStd(state, IntegerKeys()); }
static void BM_DictionaryFillString(benchmark::State& state) { FillZcl(state, StringKeys()); }
static void BM_UnorderedMapFillString(benchmark::State& state) { FillStd<String, TStringHash>(state, StringKeys()); }
static void BM_DictionaryLookupString(benchmark::State& state) { LookupZcl(state, StringKeys()); }
static void BM_UnorderedMapLookupString(benchmark::State& state) {
  LookupStd<String, TStringHash>(state, StringKeys());
}

// Six runs: two sizes, each with removal as added (0), reversed (1) and shuffled (2). The
// arguments become part of the name, as in BM_ListenerListAddRemove/20000/2.
BENCHMARK(BM_ListenerListAddRemove)->ArgsProduct({{2000, 20000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DictionaryFillInteger)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);
BENCHMARK(BM_UnorderedMapFillInteger)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);
BENCHMARK(BM_DictionaryLookupInteger)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);
BENCHMARK(BM_UnorderedMapLookupInteger)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);
BENCHMARK(BM_DictionaryFillString)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);
BENCHMARK(BM_UnorderedMapFillString)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);
BENCHMARK(BM_DictionaryLookupString)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);
BENCHMARK(BM_UnorderedMapLookupString)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::SlowRepetitions);

// Each order is compared with itself at a tenth of the size. Linear work would take about 10 times
// as long and quadratic work about 100, so a limit of 15 tells them apart with room for noise.
ZEPHSE_BENCH_GROWTH("BM_ListenerListAddRemove/20000/0", "BM_ListenerListAddRemove/2000/0", 15.0);
ZEPHSE_BENCH_GROWTH("BM_ListenerListAddRemove/20000/1", "BM_ListenerListAddRemove/2000/1", 15.0);
ZEPHSE_BENCH_GROWTH("BM_ListenerListAddRemove/20000/2", "BM_ListenerListAddRemove/2000/2", 15.0);
ZEPHSE_BENCH_RATIO("BM_DictionaryFillInteger", "BM_UnorderedMapFillInteger", 0.0);
ZEPHSE_BENCH_RATIO("BM_DictionaryLookupInteger", "BM_UnorderedMapLookupInteger", 0.0);
ZEPHSE_BENCH_RATIO("BM_DictionaryFillString", "BM_UnorderedMapFillString", 0.0);
ZEPHSE_BENCH_RATIO("BM_DictionaryLookupString", "BM_UnorderedMapLookupString", 0.0);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
