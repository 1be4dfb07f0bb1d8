// The card view's flow layout at 10,000 cards, side by side with Qt 6's QListView in icon mode
// over a QStandardItemModel (offscreen platform; that half is built only when Qt 6 is installed):
// a step of the card width, which places every card again, as a zoom does. Neither side paints.
#include <benchmark/benchmark.h>

#include "support/BenchRatio.h"
#include "support/CardViewBenchData.h"
#include "support/ZclControlsBench.h"
#include "vcl/VCL.Forms.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.CardView.h"

#ifdef ZEPHSE_HAVE_QT6
void StartQtPeer(int& argc, char** argv);
void StopQtPeer();
#endif

namespace {

using namespace cardviewbench;

struct TCards {
  TForm* Form = TCustomForm::CreateNew<TForm>(nullptr);
  TZEPHCustomCardView* View = Create<TZEPHCustomCardView>(static_cast<TComponent*>(Form));
  TCards() {
    Form->SetBounds(0, 0, ViewWidth + 20, ViewHeight + 20);
    Form->SetBorderStyle(bsNone);
    View->SetParent(Form);
    View->SetBounds(0, 0, ViewWidth, ViewHeight);
    View->GetOptionsView()->GetNodes()->SetHeight(CardHeight);
    TZEPHCardViewOptionsView* options = View->GetCardOptions();
    options->SetCellWidth(CardWidth);
    options->SetCellSpacingHorz(Spacing);
    options->SetCellSpacingVert(Spacing);
    TZEPHCardViewSubClass* engine = View->GetCardView();
    engine->BeginUpdate();
    for (int i = 0; i < CardCount; ++i) View->GetRootNode()->AddChild({Caption(i), u"line", u"description"});
    engine->EndUpdate();
    Headless::RunUntilIdle();
  }
  ~TCards() { Free(Form); }
};

void BM_FlowLayout_Zcl(benchmark::State& State) {
  TCards cards;
  Integer width = CardWidth;
  for (auto _ : State) {
    width = width == CardWidth ? CardWidth + CardWidthStep : CardWidth;
    cards.View->GetCardOptions()->SetCellWidth(width);
  }
  TZEPHCardViewSubClassContentViewInfo* content = cards.View->GetCardView()->GetCardContent();
  State.counters["cells"] = content->GetCells()->GetCount();
  // One more step to a width of its own: the second card's place (186) shows that a step places
  // the cards at once.
  cards.View->GetCardOptions()->SetCellWidth(CardWidth + 18);
  State.counters["second"] = content->GetCell(1)->Left;
}
BENCHMARK(BM_FlowLayout_Zcl)->Unit(benchmark::kMillisecond);

ZEPHSE_BENCH_RATIO("BM_FlowLayout_Zcl", "BM_FlowLayout_Qt6", 1.0);

}  // namespace

int main(int argc, char** argv) {
  THeadlessConfig config;
  config.ManualClock = false;
  InitializeControlsUnits(config);
#ifdef ZEPHSE_HAVE_QT6
  StartQtPeer(argc, argv);
#endif
  const int result = RunBenchmarksWithRatios(argc, argv);
#ifdef ZEPHSE_HAVE_QT6
  StopQtPeer();
#endif
  FinalizeUnits();
  return result;
}
