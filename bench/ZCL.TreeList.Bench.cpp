// The tree list's row layer over 100,000 rows scrolled to the bottom: finding the visible rows,
// hit testing, painting one screen, and the pass after a structure change (rows rebuilt and
// measured). No peer library is named for this: the times are absolute.
#include <benchmark/benchmark.h>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "support/ZclControlsBench.h"

namespace {

// Hosts the tree list's inner layer in a bare control, so that its steps can be timed by calling
// them directly instead of through window messages. A single fixture holds the filled control and
// a bitmap of the same size, and the four benchmarks share it, including its scroll position. The
// units must be initialized before the fixture is first asked for, which main sees to.
class TBenchTreeList : public TZCLCompoundControl {
  ZCL_CLASS(TBenchTreeList, TZCLCompoundControl)
 public:
  using TZCLCompoundControl::TZCLCompoundControl;
  TZCLTreeListSubClass* Tree() const { return static_cast<TZCLTreeListSubClass*>(GetSubClass()); }

 protected:
  // Tree() casts to this type unchecked, so the two must change together.
  TZCLCompoundControlSubClass* CreateSubClass() override { return Create<TZCLTreeListSubClass>(this); }
};

constexpr Integer RowCount = 100000;

struct TFixture {
  TBenchTreeList* List;
  TZCLBitmap Screen{400, 600};
  TFixture() : List(Create<TBenchTreeList>(static_cast<TComponent*>(nullptr))) {
    List->SetBounds(0, 0, 400, 600);
    TZCLTreeListSubClass* tree = List->Tree();
    tree->BeginUpdate();
    tree->GetColumns()->Add(u"Name");
    tree->GetColumns()->Add(u"Value");
    for (Integer i = 0; i < RowCount; ++i)
      tree->GetRootNode()->AddChild({u"Row " + IntToStr(i), IntToStr(i * 7)});
    tree->EndUpdate();
    // Far beyond the last row; the position is expected to be limited to the bottom. It comes
    // after EndUpdate, when the rows are in place.
    tree->GetContent()->SetViewportY(1 << 30);
  }
  ~TFixture() { Free(List); }
};

// Built on the first call, so after main has set up the units; a global object would be built
// before main. Each benchmark calls it ahead of its loop, which leaves the filling untimed.
TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void BM_UpdateVisibleBounds(benchmark::State& State) {
  auto* cells = Fixture().List->Tree()->GetContent()->GetCells();
  for (auto _ : State) {
    cells->UpdateVisibleBounds();
    benchmark::DoNotOptimize(cells->FirstVisible);
  }
}
BENCHMARK(BM_UpdateVisibleBounds)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& State) {
  TZCLTreeListSubClass* tree = Fixture().List->Tree();
  Integer y = 40;
  for (auto _ : State) {
    tree->UpdateHitTest(150, y);
    // Walks down from 40 in steps of 7 to 586, then starts over: 79 different heights, all within
    // the control's 600 pixels.
    y = y >= 580 ? 40 : y + 7;
    benchmark::DoNotOptimize(tree->GetHitTest()->HitObject);
  }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_PaintOneScreen(benchmark::State& State) {
  TFixture& f = Fixture();
  for (auto _ : State) f.List->Tree()->Draw(f.Screen.GetCanvas());
}
BENCHMARK(BM_PaintOneScreen)->Unit(benchmark::kMillisecond);

void BM_ProcessChangesAfterStructureChange(benchmark::State& State) {
  TZCLTreeListSubClass* tree = Fixture().List->Tree();
  // No node is added or removed; reporting a structure change is enough to ask for the whole pass.
  for (auto _ : State) tree->Changed(ChangeStruct);
}
BENCHMARK(BM_ProcessChangesAfterStructureChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  THeadlessConfig config;
  config.ManualClock = false;
  InitializeControlsUnits(config);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinalizeUnits();
  return 0;
}
