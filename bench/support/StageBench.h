#pragma once
// Stage figures: a benchmark of work made of stages (a start, an open) times the whole work a few
// times, each time stamping the stage boundaries, then gives every stage a row of its own (manual
// time, one iteration per sample) and one row for the whole. After the run it prints a table of
// each stage's median milliseconds, its share of the whole and the goal of the whole, which
// scripts/bench.sh collects beside the ratio table.
//
//   stagebench::Add("open", {"read+crc", "engine"}, 5, 150.0, SampleOnce);
//   ... benchmark::Initialize; RunSpecifiedBenchmarks(); stagebench::PrintTable(); ...
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stagebench {

struct TSample {
  std::vector<double> Ms;               // per stage, in the work's order of stages
  std::map<std::string, double> Extra;  // further figures of the sample (peak memory, size)
  std::string Error;                    // not empty: the sample failed
};

struct TWork {
  std::string Name;                 // the rows are Name/stage and Name/total
  std::vector<std::string> Stages;  // in the order they run
  int Samples = 5;
  double GoalMs = 0;  // the whole's goal; 0 when there is none
  std::function<TSample()> Run;
  // Filled on first use, shared by the work's rows.
  std::vector<TSample> Taken;
  std::string Error;
  bool Done = false;
};

inline std::vector<std::unique_ptr<TWork>>& Works() {
  static std::vector<std::unique_ptr<TWork>> works;
  return works;
}

inline double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

inline void TakeSamples(TWork& W) {
  if (W.Done) return;
  W.Done = true;
  for (int i = 0; i < W.Samples && W.Error.empty(); ++i) {
    TSample s = W.Run();
    if (!s.Error.empty()) W.Error = s.Error;
    else if (s.Ms.size() != W.Stages.size()) W.Error = "a sample has the wrong number of stages";
    else W.Taken.push_back(std::move(s));
  }
}

// Stage -1 is the whole.
inline double StageMs(const TSample& S, int Stage) {
  if (Stage >= 0) return S.Ms[size_t(Stage)];
  double total = 0;
  for (double ms : S.Ms) total += ms;
  return total;
}

inline void Rows(benchmark::State& State, TWork* W, int Stage) {
  TakeSamples(*W);
  if (!W->Error.empty() || W->Taken.empty()) {
    for (auto _ : State) State.SetIterationTime(0);
    State.SkipWithError(W->Error.empty() ? "no sample" : W->Error.c_str());
    return;
  }
  size_t i = 0;
  for (auto _ : State) State.SetIterationTime(StageMs(W->Taken[i++ % W->Taken.size()], Stage) / 1000);
  if (Stage >= 0) return;
  std::map<std::string, std::vector<double>> extra;
  for (const TSample& s : W->Taken)
    for (const auto& [name, value] : s.Extra) extra[name].push_back(value);
  for (const auto& [name, values] : extra) State.counters[name] = Median(values);
}

// Registers the work's rows: one per stage, then the whole.
inline void Add(std::string Name, std::vector<std::string> Stages, int Samples, double GoalMs,
                std::function<TSample()> Run) {
  Works().push_back(std::make_unique<TWork>());
  TWork* w = Works().back().get();
  w->Name = std::move(Name);
  w->Stages = std::move(Stages);
  w->Samples = Samples;
  w->GoalMs = GoalMs;
  w->Run = std::move(Run);
  for (int i = 0; i <= int(w->Stages.size()); ++i) {
    const int stage = i < int(w->Stages.size()) ? i : -1;  // the stages first, the whole last
    const std::string name = w->Name + "/" + (stage < 0 ? std::string("total") : w->Stages[size_t(stage)]);
    benchmark::RegisterBenchmark(name.c_str(), [w, stage](benchmark::State& st) { Rows(st, w, stage); })
        ->Iterations(w->Samples)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

// The table of the works that ran: "stage ms share goal verdict" rows.
inline void PrintTable() {
  bool header = false;
  for (const auto& w : Works()) {
    if (w->Taken.empty()) continue;
    if (!header) std::printf("\n%-48s %9s %7s %9s %s\n", "stage", "ms", "share", "goal", "verdict"), header = true;
    std::vector<double> totals;
    for (const TSample& s : w->Taken) totals.push_back(StageMs(s, -1));
    const double total = Median(totals);
    for (size_t i = 0; i < w->Stages.size(); ++i) {
      std::vector<double> v;
      for (const TSample& s : w->Taken) v.push_back(s.Ms[i]);
      const double ms = Median(v);
      std::printf("%-48s %9.1f %6.1f%% %9s %s\n", (w->Name + "/" + w->Stages[i]).c_str(), ms,
                  total > 0 ? 100 * ms / total : 0.0, "-", "-");
    }
    char goal[32] = "-";
    if (w->GoalMs > 0) std::snprintf(goal, sizeof goal, "<%.0f", w->GoalMs);
    std::printf("%-48s %9.1f %6.1f%% %9s %s\n", (w->Name + "/total").c_str(), total, 100.0, goal,
                w->GoalMs <= 0 ? "-" : total < w->GoalMs ? "met" : "not met");
  }
  std::fflush(stdout);
}

}  // namespace stagebench
