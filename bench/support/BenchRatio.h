#pragma once
// Side-by-side figures: a benchmark program names pairs (ours, the peer's) and, after the run,
// prints how fast ours is against the peer, measured in the same run (the machine is shared, so
// only ratios of one run compare, and of CPU time, which other loads disturb least). A ratio
// above 1 means ours is faster. Each row also gives both times (CPU seconds per iteration), which
// scripts/bench.sh collects into one table across the programs. A benchmark too slow for more than
// an iteration or two in the run's minimum time asks for Repetitions(benchratio::SlowRepetitions),
// and its median stands for it; so does its partner in a pair. A side of a pair that ran too little
// to stand for its work (fewer than 10 iterations, unless 3 or more took a second in all) gets the
// verdict "short" instead of met or not met: such a benchmark asks for RunLong.
//
//   ZEPHSE_BENCH_RATIO("BM_Crc32_Zcl", "BM_Crc32_Zlib", 1.0);   // goal: at least the peer's speed
//   ZEPHSE_BENCH_GROWTH("BM_Load/100000", "BM_Load/10000", 12.0); // goal: at most 12 times the time
//   int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace benchratio {
inline constexpr int SlowRepetitions = 3;
inline constexpr int EnoughIterations = 10, FewestIterations = 3;
inline constexpr double EnoughSeconds = 1.0;

// For a benchmark whose iteration takes tens of milliseconds or more: its first passes (the heap
// faulted in, caches and lazily built tables) are left out, and it runs for EnoughSeconds:
//   BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);
// A benchmark's own MinTime outranks --benchmark_min_time, so a run that asks for longer (bench.sh
// measuring a short pair again) says so in ZEPHSE_BENCH_MIN_TIME.
inline double LongSeconds() {
  const char* asked = std::getenv("ZEPHSE_BENCH_MIN_TIME");
  const double seconds = asked ? std::atof(asked) : 0;
  return seconds > EnoughSeconds ? seconds : EnoughSeconds;
}
inline void RunLong(benchmark::internal::Benchmark* B) { B->MinWarmUpTime(0.3)->MinTime(LongSeconds()); }

// A pair whose times swing with the shared machine's load (slow spells of a second or so, on any
// program) takes turns rather than running one side after the other: Rounds rounds of each side
// once, under its own name and with its own warm-up, so that a spell falls on both alike; each
// side's middle round stands for it. Setup gives a turn its unit, arguments or minimum time:
//   void InMicroseconds(benchmark::internal::Benchmark* B) { B->Unit(benchmark::kMicrosecond); }
//   const bool turns = benchratio::TakeTurns(5, {{"BM_Draw_Ours", BM_Draw_Ours, InMicroseconds},
//                                                {"BM_Draw_Cairo", BM_Draw_Cairo, InMicroseconds}});
struct TTurn {
  const char* Name;
  void (*Function)(benchmark::State&);
  void (*Setup)(benchmark::internal::Benchmark*);
};
inline bool TakeTurns(int Rounds, std::initializer_list<TTurn> Turns) {
  for (int round = 0; round < Rounds; ++round)
    for (const TTurn& turn : Turns) turn.Setup(benchmark::RegisterBenchmark(turn.Name, turn.Function));
  return true;
}

struct TPair {
  std::string Ours, Peer;
  double Goal;          // the speed ratio to reach; 0 when there is none
  bool Growth = false;  // Ours is the larger work of one benchmark, Peer the smaller: time ratio
};

inline std::vector<TPair>& Pairs() {
  static std::vector<TPair> pairs;
  return pairs;
}

inline bool Add(const char* Ours, const char* Peer, double Goal, bool Growth = false) {
  Pairs().push_back({Ours, Peer, Goal, Growth});
  return true;
}

// The console reporter that also keeps each benchmark's time per iteration, and watches the
// process's CPU time: a benchmark timed on the main thread's CPU while other threads did a good
// part of its work is named at the end, as it must ask for wall time (UseRealTime).
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  bool ReportContext(const Context& C) override {
    Process = Clock(CLOCK_PROCESS_CPUTIME_ID), Thread = Clock(CLOCK_THREAD_CPUTIME_ID);
    return ConsoleReporter::ReportContext(C);
  }
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    // Since the last report: this benchmark's setup and runs, all on this thread but for what it
    // hands to others.
    const double process = Clock(CLOCK_PROCESS_CPUTIME_ID), thread = Clock(CLOCK_THREAD_CPUTIME_ID);
    const double own = thread - Thread, others = process - Process - own;
    Process = process, Thread = thread;
    for (const Run& run : Runs) {
      if (run.error_occurred) continue;
      const std::string& type = run.run_name.time_type;
      if (run.threads == 1 && type != "manual_time" && type != "real_time" && others > 0.01 && others > 0.25 * own)
        OtherThreads[Key(run.benchmark_name())] = others / own;
      if (run.run_type == Run::RT_Iteration) {
        const std::string key = Key(run.benchmark_name());
        Times[key] = Seconds(run);
        Rounds[key].push_back(Seconds(run));
        Iterations[key] += run.iterations;
        Total[key] += Seconds(run) * double(run.iterations);
      } else if (run.aggregate_name == "median")
        Medians[Key(run.run_name.str())] = Seconds(run);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // With turns (TakeTurns) or repetitions the median stands for the benchmark, not its last run.
    for (auto& [name, rounds] : Rounds)
      if (rounds.size() > 1 && !Medians.count(name)) Times[name] = Median(rounds);
    for (const auto& [name, time] : Medians) Times[name] = time;
    bool header = false;
    for (const TPair& pair : Pairs()) {
      auto ours = Times.find(Key(pair.Ours)), peer = Times.find(Key(pair.Peer));
      if (ours == Times.end() || peer == Times.end() || ours->second <= 0) continue;
      if (!header)
        std::printf("\n%-40s %-40s %11s %11s %8s %8s\n", "ours", "peer", "ours (s)", "peer (s)", "speed", "goal"),
            header = true;
      std::printf("%-40s %-40s %11.4g %11.4g", pair.Ours.c_str(), pair.Peer.c_str(), ours->second, peer->second);
      const bool enough = Enough(ours->first) && Enough(peer->first);
      if (pair.Growth) {
        const double growth = ours->second / peer->second;
        std::printf(" %7.2fx %7.2fx %s (time, at most)\n", growth, pair.Goal,
                    !enough               ? "short"
                    : growth <= pair.Goal ? "met"
                                          : "not met");
        continue;
      }
      const double ratio = peer->second / ours->second;
      std::printf(" %7.2fx", ratio);
      if (pair.Goal > 0)
        std::printf(" %7.2fx %s", pair.Goal, !enough ? "short" : ratio >= pair.Goal ? "met" : "not met");
      else if (!enough)
        std::printf(" %8s short", "-");
      std::printf("\n");
    }
    std::set<std::string> shortRuns;
    for (const TPair& pair : Pairs())
      for (const std::string* name : {&pair.Ours, &pair.Peer})
        if (Times.count(Key(*name)) && !Enough(Key(*name))) shortRuns.insert(Key(*name));
    for (const std::string& name : shortRuns)
      std::printf("\nshort: %s ran %lld iterations in %.3g s\n", name.c_str(), Iterations[name], Total[name]);
    for (const auto& [name, share] : OtherThreads)
      std::printf("\nother threads: %s is timed on the main thread's CPU, other threads used %.0f%% as much again\n",
                  name.c_str(), share * 100);
    std::fflush(stdout);
  }

 private:
  // Benchmarks that time themselves (a peer run as another process) or that ask for wall time
  // (work on other threads) count that; the others the main thread's CPU time.
  static double Seconds(const Run& R) {
    const std::string& type = R.run_name.time_type;
    const double t = type == "manual_time" || type == "real_time" ? R.GetAdjustedRealTime() : R.GetAdjustedCPUTime();
    return t / benchmark::GetTimeUnitMultiplier(R.time_unit);
  }
  // A benchmark's name without its minimum times and repetitions, which say how long it runs, not
  // what it does: pairs name it either way.
  static std::string Key(std::string Name) {
    for (const char* part : {"/min_time:", "/min_warmup_time:", "/repeats:"})
      for (size_t at; (at = Name.find(part)) != std::string::npos;) {
        const size_t end = Name.find('/', at + 1);
        Name.erase(at, end == std::string::npos ? std::string::npos : end - at);
      }
    return Name;
  }
  bool Enough(const std::string& Name) {
    const long long iterations = Iterations[Name];
    return iterations >= EnoughIterations || (iterations >= FewestIterations && Total[Name] >= EnoughSeconds);
  }
  static double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const size_t half = Values.size() / 2;
    return Values.size() % 2 ? Values[half] : (Values[half - 1] + Values[half]) / 2;
  }
  static double Clock(clockid_t Id) {
    timespec t{};
    clock_gettime(Id, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  }
  std::map<std::string, double> Times, Medians, OtherThreads, Total;
  std::map<std::string, long long> Iterations;
  std::map<std::string, std::vector<double>> Rounds;  // each run's time, in turn order
  double Process = 0, Thread = 0;
};
}  // namespace benchratio

#define ZEPHSE_BENCH_RATIO_CAT2(a, b) a##b
#define ZEPHSE_BENCH_RATIO_CAT(a, b) ZEPHSE_BENCH_RATIO_CAT2(a, b)
#define ZEPHSE_BENCH_RATIO(Ours, Peer, Goal) \
  static const bool ZEPHSE_BENCH_RATIO_CAT(benchRatio, __LINE__) = benchratio::Add(Ours, Peer, Goal)
#define ZEPHSE_BENCH_GROWTH(Larger, Smaller, Limit) \
  static const bool ZEPHSE_BENCH_RATIO_CAT(benchGrowth, __LINE__) = benchratio::Add(Larger, Smaller, Limit, true)

// Runs the benchmarks named on the command line and prints the ratios; for programs with a main
// of their own, between Initialize and Shutdown.
inline void RunSpecifiedBenchmarksWithRatios() {
  benchratio::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

inline int RunBenchmarksWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunSpecifiedBenchmarksWithRatios();
  benchmark::Shutdown();
  return 0;
}
