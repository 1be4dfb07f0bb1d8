// Writing and reading a component tree of many siblings: the time should grow with the count
// (name look-ups, insertion and notification must not be linear per component).
#include <benchmark/benchmark.h>

#include <string>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"

namespace {

// Streams a flat tree of linked nodes to binary and back, with and without a detour through text,
// and separately times building the tree. Every benchmark runs with 10,000 and 100,000 nodes, and
// the growth entries pair the two sizes to show whether time rises in step with the count.
// MakeTree supplies the input; ReadComponent then rebuilds it from the stream, which needs the
// class and property registration done in main.
class TBenchNode : public TComponent {
  ZCL_CLASS(TBenchNode, TComponent)
 public:
  using TComponent::TComponent;
  static void DeclareProperties(TClassDeclaration<TBenchNode>& D) {
    D.Property(u"Caption", &TBenchNode::FCaption, &TBenchNode::FCaption);
    D.Property(u"Left", &TBenchNode::FLeft, &TBenchNode::FLeft).Default(0);
    D.Property(u"Top", &TBenchNode::FTop, &TBenchNode::FTop).Default(0);
    D.Property(u"Visible", &TBenchNode::FVisible, &TBenchNode::FVisible).Default(true);
    D.Property(u"Link", &TBenchNode::FLink, &TBenchNode::FLink);
  }
  // Only the root reports children. All nodes are owned directly by the root, so a node asked with
  // that root passes nothing on and each component is visited once.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    if (Root == this)
      for (Integer i = 0; i < GetComponentCount(); ++i) Proc(GetComponent(i));
  }
  String FCaption;
  Integer FLeft = 0;
  Integer FTop = 0;
  bool FVisible = true;
  TComponent* FLink = nullptr;
};

// A root with Count components, each with a caption, a position and a reference.
TBenchNode* MakeTree(Integer Count) {
  auto* root = Create<TBenchNode>(nullptr);
  root->SetName(u"Root");
  TBenchNode* previous = root;
  for (Integer i = 0; i < Count; ++i) {
    auto* node = Create<TBenchNode>(root);
    // The index makes each name unique among its siblings, so a reference written by name can find
    // its one target.
    node->SetName(u"Node" + UTF8ToString(std::to_string(i)));
    node->FCaption = u"Caption of a node";
    node->FLeft = i;
    node->FTop = i * 3;
    // Nodes 0, 7, 14 and so on are hidden and thus differ from the declared default of true; the
    // rest keep it.
    node->FVisible = (i % 7) != 0;
    // Forms a chain: Node0 links to Root, Node1 to Node0. Each node but the last is the target of
    // a reference the reader has to restore.
    node->FLink = previous;
    previous = node;
  }
  return root;
}

void BM_BinaryRoundTrip(benchmark::State& State) {
  TBenchNode* root = MakeTree(static_cast<Integer>(State.range(0)));
  for (auto _ : State) {
    TMemoryStream stream;
    WriteComponent(&stream, root);
    // Writing leaves the position at the end, so reading has to start with a rewind.
    stream.SetPosition(0);
    TComponent* copy = ReadComponent(&stream, nullptr);
    benchmark::DoNotOptimize(copy);
    // Freeing the copy falls inside the timed loop; the source tree is built and freed outside it.
    Free(copy);
  }
  Free(root);
}
// Several rounds each: the first round of a large tree mostly measures the heap's first growth.
BENCHMARK(BM_BinaryRoundTrip)->Arg(10000)->Arg(100000)->MinTime(2)->Unit(benchmark::kMillisecond);
// The library appends the minimum time to the benchmark's name, so changing MinTime above means
// changing both strings. The sizes differ tenfold, so linear work would give a ratio near 10.
ZEPHSE_BENCH_GROWTH("BM_BinaryRoundTrip/100000/min_time:2.000", "BM_BinaryRoundTrip/10000/min_time:2.000", 12.0);

// Building and freeing the tree alone: creation, naming and ownership. The two sizes take turns.
void BM_BuildTree(benchmark::State& State) {
  for (auto _ : State) Free(MakeTree(static_cast<Integer>(State.range(0))));
}
void Small(benchmark::internal::Benchmark* B) { B->Arg(10000)->MinTime(0.4)->Unit(benchmark::kMillisecond); }
void Large(benchmark::internal::Benchmark* B) { B->Arg(100000)->MinTime(0.4)->Unit(benchmark::kMillisecond); }
// Defined for the call in its initialiser, which runs before main's body and so before the
// benchmarks are started.
const bool GBuildTurns =
    benchratio::TakeTurns(5, {{"BM_BuildTree", BM_BuildTree, Small}, {"BM_BuildTree", BM_BuildTree, Large}});
ZEPHSE_BENCH_GROWTH("BM_BuildTree/100000", "BM_BuildTree/10000", 12.0);

void BM_TextRoundTrip(benchmark::State& State) {
  TBenchNode* root = MakeTree(static_cast<Integer>(State.range(0)));
  for (auto _ : State) {
    // The tree passes from binary to text and into back, and each stream is rewound before the
    // next step reads it.
    TMemoryStream binary, text, back;
    WriteComponent(&binary, root);
    binary.SetPosition(0);
    ObjectBinaryToText(&binary, &text);
    text.SetPosition(0);
    ObjectTextToBinary(&text, &back);
    back.SetPosition(0);
    TComponent* copy = ReadComponent(&back, nullptr);
    benchmark::DoNotOptimize(copy);
    Free(copy);
  }
  Free(root);
}
BENCHMARK(BM_TextRoundTrip)->Arg(10000)->Arg(100000)->MinTime(2)->Unit(benchmark::kMillisecond);
ZEPHSE_BENCH_GROWTH("BM_TextRoundTrip/100000/min_time:2.000", "BM_TextRoundTrip/10000/min_time:2.000", 12.0);

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(RtlUnits());
  RegisterProperties<TBenchNode>();
  RegisterClass(TBenchNode::StaticClass());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Runs only the benchmarks and their ratios, leaving initialisation to main, because the units
  // and the class must be set up first.
  RunSpecifiedBenchmarksWithRatios();
  benchmark::Shutdown();
  FinalizeUnits();
  return 0;
}
