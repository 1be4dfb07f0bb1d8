#pragma once
// Stage figures: a benchmark of work made of stages (a start, an open) times the whole work a few
// times, each time stamping the stage boundaries, then gives every stage a row of its own (manual
// time, one iteration per sample) and one row for the whole. After the run it prints a table of
// each stage's median milliseconds, its share of the whole and the goal of the whole, which
// scripts/bench.sh collects beside the ratio table.
//
//   stagebench::Add("open", {"read+crc", "engine"}, 5, 150.0, SampleOnce);
//
// Work the user does not wait for but that follows the whole (a snapshot taken once the first
// frame is drawn) is given as after-stages: each has a row Name/after/stage and a table line with
// "after" for its share, and none counts to the whole or its goal.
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
  std::vector<double> Ms;               // per stage, in the work's order of stages, then the after-stages
  std::map<std::string, double> Extra;  // further figures of the sample (peak memory, size)
  std::string Error;                    // not empty: the sample failed
};

struct TWork {
  std::string Name;                 // the rows are Name/stage and Name/total
  std::vector<std::string> Stages;  // in the order they run
  std::vector<std::string> After;   // run after the whole, not part of it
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
    else if (s.Ms.size() != W.Stages.size() + W.After.size()) W.Error = "a sample has the wrong number of stages";
    else W.Taken.push_back(std::move(s));
  }
}

// Stage -1 is the whole: the stages without the after-stages.
inline double StageMs(const TSample& S, const TWork& W, int Stage) {
  if (Stage >= 0) return S.Ms[size_t(Stage)];
  double total = 0;
  for (size_t i = 0; i < W.Stages.size(); ++i) total += S.Ms[i];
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
  for (auto _ : State) State.SetIterationTime(StageMs(W->Taken[i++ % W->Taken.size()], *W, Stage) / 1000);
  if (Stage >= 0) return;
  std::map<std::string, std::vector<double>> extra;
  for (const TSample& s : W->Taken)
    for (const auto& [name, value] : s.Extra) extra[name].push_back(value);
  for (const auto& [name, values] : extra) State.counters[name] = Median(values);
}

// The row name of stage Stage (-1 the whole).
inline std::string StageName(const TWork& W, int Stage) {
  if (Stage < 0) return W.Name + "/total";
  if (size_t(Stage) < W.Stages.size()) return W.Name + "/" + W.Stages[size_t(Stage)];
  return W.Name + "/after/" + W.After[size_t(Stage) - W.Stages.size()];
}

// Registers the work's rows: one per stage, the whole, then one per after-stage.
inline void Add(std::string Name, std::vector<std::string> Stages, int Samples, double GoalMs,
                std::function<TSample()> Run, std::vector<std::string> After = {}) {
  Works().push_back(std::make_unique<TWork>());
  TWork* w = Works().back().get();
  w->Name = std::move(Name);
  w->Stages = std::move(Stages);
  w->After = std::move(After);
  w->Samples = Samples;
  w->GoalMs = GoalMs;
  w->Run = std::move(Run);
  const int stages = int(w->Stages.size());
  for (int i = 0; i <= stages + int(w->After.size()); ++i) {
    // The stages first, the whole, then the after-stages.
    const int stage = i < stages ? i : i == stages ? -1 : i - 1;
    const std::string name = StageName(*w, stage);
    benchmark::RegisterBenchmark(name.c_str(), [w, stage](benchmark::State& st) { Rows(st, w, stage); })
        ->Iterations(w->Samples)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

// The table of the works that ran: "stage ms share goal verdict" rows, an after-stage's share "after".
inline void PrintTable() {
  bool header = false;
  for (const auto& w : Works()) {
    if (w->Taken.empty()) continue;
    if (!header) std::printf("\n%-48s %9s %7s %9s %s\n", "stage", "ms", "share", "goal", "verdict"), header = true;
    std::vector<double> totals;
    for (const TSample& s : w->Taken) totals.push_back(StageMs(s, *w, -1));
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
    for (size_t i = 0; i < w->After.size(); ++i) {
      std::vector<double> v;
      for (const TSample& s : w->Taken) v.push_back(s.Ms[w->Stages.size() + i]);
      std::printf("%-48s %9.1f %7s %9s %s\n", StageName(*w, int(w->Stages.size() + i)).c_str(), Median(v), "after",
                  "-", "-");
    }
  }
  std::fflush(stdout);
}

}  // namespace stagebench
