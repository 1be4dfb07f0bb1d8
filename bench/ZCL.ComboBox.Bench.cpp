// Opening a combo box of 10,000 items and filtering its open list key by key, side by side with
// a plain standard-library loop doing the same work on the same strings: copying the items into
// rows, and keeping the rows that contain the typed text regardless of case; and beside Qt 6's
// QComboBox (offscreen) when it is installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "support/ZclControlsBench.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"

#ifdef ZEPHSE_HAVE_QT6
// Declared by hand rather than through a header, so no Qt header comes in here; both are defined
// in ZCL.ComboBox.Qt.cpp and must keep matching signatures.
void StartQtPeer(int& argc, char** argv);
void StopQtPeer();
#endif

namespace {

// The Qt half has its own copies of this count and of the typed texts; change both together, or
// the paired rows stop doing equal work.
constexpr Integer ItemCount = 10000;
// The first five texts match all 10,000 items; "item 9" keeps the 1,111 whose number begins with 9
// (9, 90-99, 900-999, 9000-9999), and "item 99" keeps 111. The items begin with a capital I, so a
// case-sensitive search would find nothing from "it" on.
const char16_t* const Typed[] = {u"i", u"it", u"ite", u"item", u"item ", u"item 9", u"item 99"};

String ItemText(Integer I) { return u"Item " + IntToStr(I) + u" of the list"; }

struct TFixture {
  TForm* Form;
  TZCLComboBox* Box;
  TFixture() : Form(TCustomForm::CreateNew<TForm>(nullptr)) {
    Form->SetBounds(100, 100, 400, 300);
    Box = Create<TZCLComboBox>(Form);
    Box->SetParent(Form);
    Box->SetBounds(10, 10, 200, 21);
    Box->SetMode(cbmList);
    Box->GetItems()->BeginUpdate();
    for (Integer i = 0; i < ItemCount; ++i) Box->GetItems()->Add(ItemText(i));
    Box->GetItems()->EndUpdate();
    Form->Show();
    // Handles what showing the form left pending, so that it does not fall into the first timed
    // pass.
    Headless::RunUntilIdle();
  }
  // The box was created with the form as its owner, so only the form is freed here.
  ~TFixture() { Free(Form); }
};

void BM_ComboBoxOpen(benchmark::State& State) {
  TFixture f;
  for (auto _ : State) {
    // Closing is timed along with opening, as in the Qt loop.
    f.Box->SetDroppedDown(true);
    benchmark::DoNotOptimize(f.Box->GetDropDown());
    f.Box->SetDroppedDown(false);
  }
  State.SetItemsProcessed(State.iterations() * ItemCount);
}
BENCHMARK(BM_ComboBoxOpen)->Unit(benchmark::kMillisecond);

void BM_StdCopyRows(benchmark::State& State) {
  std::vector<std::u16string> items;
  for (Integer i = 0; i < ItemCount; ++i) items.push_back(ItemText(i));
  for (auto _ : State) {
    std::vector<std::pair<std::u16string, int>> rows;
    // The vector grows without a reserve, and freeing the rows falls inside the timed pass as
    // well.
    for (size_t i = 0; i < items.size(); ++i) rows.emplace_back(items[i], int(i));
    benchmark::DoNotOptimize(rows.data());
  }
  State.SetItemsProcessed(State.iterations() * ItemCount);
}
BENCHMARK(BM_StdCopyRows)->Unit(benchmark::kMillisecond);

void BM_ComboBoxFilter(benchmark::State& State) {
  TFixture f;
  // The search object is reached through the drop-down's list, so the list is opened first and
  // stays open for the whole loop.
  f.Box->SetDroppedDown(true);
  auto* window = static_cast<TZCLCustomComboBoxDropDown*>(f.Box->GetDropDown());
  TZCLIncrementalSearch* search = window->GetList()->GetSubClass()->GetIncSearch();
  for (auto _ : State) {
    for (const char16_t* text : Typed) search->SetText(text);
    // Clearing the text makes the eighth search of a pass, hence the + 1 in the item count: 8 x
    // 10,000 = 80,000 items a pass. It also lets the next pass start from an unfiltered list.
    search->SetText(String());
  }
  f.Box->SetDroppedDown(false);
  State.SetItemsProcessed(State.iterations() * ItemCount * Integer(std::size(Typed) + 1));
}
BENCHMARK(BM_ComboBoxFilter)->Unit(benchmark::kMillisecond);

// Works on single UTF-16 units, so the length never changes.
std::u16string Upper(const std::u16string& S) {
  std::u16string result = S;
  for (char16_t& c : result) c = char16_t(std::towupper(wint_t(c)));
  return result;
}

void BM_StdFilter(benchmark::State& State) {
  std::vector<std::u16string> items;
  for (Integer i = 0; i < ItemCount; ++i) items.push_back(ItemText(i));
  for (auto _ : State) {
    for (const char16_t* text : Typed) {
      const std::u16string needle = Upper(text);
      std::vector<int> shown;
      // Each text scans all the items again and upper-cases each one anew; nothing is carried over
      // from the shorter text before it.
      for (size_t i = 0; i < items.size(); ++i)
        if (Upper(items[i]).find(needle) != std::u16string::npos) shown.push_back(int(i));
      benchmark::DoNotOptimize(shown.data());
    }
    // The counterpart of clearing the search text: every row is shown again.
    std::vector<int> all(items.size());
    for (size_t i = 0; i < items.size(); ++i) all[i] = int(i);
    benchmark::DoNotOptimize(all.data());
  }
  State.SetItemsProcessed(State.iterations() * ItemCount * Integer(std::size(Typed) + 1));
}
BENCHMARK(BM_StdFilter)->Unit(benchmark::kMillisecond);

ZEPHSE_BENCH_RATIO("BM_ComboBoxOpen", "BM_StdCopyRows", 0.0);
ZEPHSE_BENCH_RATIO("BM_ComboBoxFilter", "BM_StdFilter", 0.0);
ZEPHSE_BENCH_RATIO("BM_ComboBoxOpen", "BM_ComboBoxOpen_Qt6", 1.0);
ZEPHSE_BENCH_RATIO("BM_ComboBoxFilter", "BM_ComboBoxFilter_Qt6", 1.0);

}  // namespace

int main(int argc, char** argv) {
  THeadlessConfig config;
  config.ManualClock = false;
  InitializeControlsUnits(config);
#ifdef ZEPHSE_HAVE_QT6
  // Qt widgets need a living QApplication, so it is created before any benchmark runs and released
  // only after the last.
  StartQtPeer(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  RunSpecifiedBenchmarksWithRatios();
  benchmark::Shutdown();
#ifdef ZEPHSE_HAVE_QT6
  StopQtPeer();
#endif
  FinalizeUnits();
  return 0;
}
