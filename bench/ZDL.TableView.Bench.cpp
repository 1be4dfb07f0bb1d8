// The data library's table view engine at 100,000 rows in 5,000 album groups, side by side with
// Qt 6's QTreeView over the same two-level model (offscreen platform; that half is built only when
// Qt 6 is installed): a full fetch up to the first painted frame, the reflow of the album
// thumbnails on one zoom step, and saving the view's state with every row selected. The bare tree
// list, filled with the same rows and painted, is the floor of the first frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "zeph/datalibrary/ZDL.DataController.h"
#include "zeph/datalibrary/ZDL.Storage.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.AlbumThumbnails.h"
#include "zeph/datalibrary/ZDL.Units.h"
#include "rtl/RTL.Streams.h"
#include "support/BenchRatio.h"
#include "support/TableViewBenchData.h"
#include "support/ZclControlsBench.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

#ifdef ZEPHSE_HAVE_QT6
// Times the table view over generated rows that come from no database or file. The storage creates
// a provider, whose selection makes up each row as it is read; the controller fetches those rows
// in tasks, and the view, hosted in a borderless form, is drawn straight into a bitmap. TTable
// builds this chain and takes it down, and each view benchmark makes its own, so that no selection
// or zoom carries over from one to the next. Fetches run apart from the calling thread, so results
// may be read only after Settle. Setup stays outside the timed loops.
void StartQtPeer(int& argc, char** argv);
void StopQtPeer();
#endif

namespace {

using namespace tableviewbench;

// Answers each request with the whole row set; the request is kept just for its list of fields, by
// which a column number is turned into a field.
class TBenchProvider : public TZDLDataProvider {
  ZCL_CLASS(TBenchProvider, TZDLDataProvider)
 public:
  TZDLField *ArtistField, *AlbumField, *TitleField, *KeyField;

 protected:
  void PopulateFields() override {
    AddField(ArtistField = Create<TZDLStringField>(u"Artist"));
    AddField(AlbumField = Create<TZDLStringField>(u"Album"));
    AddField(TitleField = Create<TZDLStringField>(u"Title"));
    KeyField = Create<TZDLInt64Field>(u"ID");
    KeyField->SetFlags(KeyField->GetFlags() | fflRequired);
    // The key is no visible column. TBenchTableView finds it again by the name "ID", so the two
    // spellings must stay the same.
    AddHiddenField(KeyField);
  }

  // A forward cursor that stores no rows: it holds the current index and the text of the last
  // string asked for. It keeps plain pointers to the provider and the request, so both must
  // outlive it.
  class TSelection : public TZDLDataSelection {
    ZCL_CLASS(TSelection, TZDLDataSelection)
   public:
    TSelection(TBenchProvider* AOwner, TZDLDataRequest* ARequest) : FOwner(AOwner), FRequest(ARequest) {}
    Double GetDouble(Integer) override { return 0; }
    // The column needs no check, because ID is the one Int64 field the provider declares.
    Int64 GetInt64(Integer) override { return Key(FIndex); }
    Integer GetInteger(Integer) override { return 0; }
    // Buffer points into FText, so the text holds only until the next call or the end of the
    // selection. A caller that needs two columns at once must copy the first.
    void GetStringBuffer(Integer Column, const Char*& Buffer, Integer& Length) override {
      TZDLField* field = FRequest->GetFields()->GetItem(Column);
      // Fields are told apart by pointer, not by position, so the request may list them in any
      // order. Whatever is neither artist nor album gets the title.
      FText = field == FOwner->ArtistField  ? Artist(FIndex)
              : field == FOwner->AlbumField ? Album(FIndex)
                                            : Title(FIndex);
      Buffer = FText.data();
      Length = Integer(FText.size());
    }
    // Rewinds to row 0 and reports whether there is such a row; with RowCount at 0 it would return
    // false.
    bool First() override { return (FIndex = 0) < RowCount; }
    // Steps first and tests afterwards: from the last row, RowCount - 1, the index becomes
    // RowCount and the result is false.
    bool Next() override { return ++FIndex < RowCount; }

   private:
    TBenchProvider* FOwner;
    TZDLDataRequest* FRequest;
    Integer FIndex = 0;
    String FText;
  };

  bool ExecuteCore(TZDLDataRequest* Request, TZDLDataSelection*& Selection) override {
    Selection = Create<TSelection>(this, Request);
    return true;
  }
};

class TBenchStorage : public TZDLDataStorage {
  ZCL_CLASS(TBenchStorage, TZDLDataStorage)
 public:
  using TZDLDataStorage::TZDLDataStorage;
  TZDLDataProvider* CreateProvider() override { return Create<TBenchProvider>(); }
  Integer GetCapabilities() override {
    return ZDLCapabilityControllerSettings | ZDLCapabilityPresetOnDemand | ZDLCapabilityGroups |
           ZDLCapabilityAlbumThumbnails;
  }
  void PopulateBuiltinPresets() override {
    GetGroupingTreePresets()->AddStandard({Data()->ArtistField}, u"Artists", ZDLPresetBuiltin);
  }
  // Grouping by album alone gives the 5,000 groups of 20 rows; the artist is only a detail of the
  // group.
  void PopulateTableViewSettings() override {
    GetGroupDetails()->Add(Data()->AlbumField);
    GetGroupDetails()->Add(Data()->ArtistField);
    GetGroupBy()->Add(Data()->AlbumField);
  }
  // The cast holds because CreateProvider makes nothing but a TBenchProvider. The two Populate
  // methods above read its field pointers, so the provider's PopulateFields must have run before
  // them.
  TBenchProvider* Data() const { return static_cast<TBenchProvider*>(GetProvider()); }
};

class TBenchTableView : public TZDLTableViewSubClass {
  ZCL_CLASS(TBenchTableView, TZDLTableViewSubClass)
 public:
  using TZDLTableViewSubClass::TZDLTableViewSubClass;
  void RecreateColumns() override {
    // Set before the inherited call, so that the identity field is in place while the base class
    // rebuilds the columns. Without a controller it is reset to null.
    FIdentityField = GetDataController() ? GetDataController()->FieldByName(u"ID") : nullptr;
    TZDLTableViewSubClass::RecreateColumns();
  }
};

class TBenchHost : public TZCLCompoundControl {
  ZCL_CLASS(TBenchHost, TZCLCompoundControl)
 public:
  using TZCLCompoundControl::TZCLCompoundControl;

 protected:
  // Makes the bench view the control's sub class, which the cast of GetSubClass in TTable relies
  // on.
  TZCLCompoundControlSubClass* CreateSubClass() override {
    return Create<TBenchTableView>(static_cast<TComponent*>(this));
  }
};

// One complete view with its data. Members are initialised in the order they are declared, so
// Storage must stay above Controller, which takes it as an argument.
struct TTable {
  TBenchStorage* Storage = Create<TBenchStorage>();
  TZDLDataController* Controller = Create<TZDLDataController>(Storage);
  TForm* Form = TCustomForm::CreateNew<TForm>(nullptr);
  TBenchHost* Host = nullptr;
  TBenchTableView* View = nullptr;
  TZCLBitmap Frame{ViewWidth, ViewHeight};

  explicit TTable(TZDLTableViewMode Mode) {
    Form->SetBounds(0, 0, ViewWidth + 20, ViewHeight + 20);
    Form->SetBorderStyle(bsNone);
    Host = Create<TBenchHost>(Form);
    Host->SetParent(Form);
    Host->SetBounds(0, 0, ViewWidth, ViewHeight);
    View = static_cast<TBenchTableView*>(Host->GetSubClass());
    // An empty settings file in memory: the controller goes through its normal load but finds no
    // stored settings, so runs do not depend on an earlier one.
    TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
    Controller->ConfigLoad(ini, u"Lib");
    Free(ini);
    Settle();
    View->SetDataController(Controller);
    Settle();
    View->SetViewMode(Mode);
    // The state benchmark selects every row, which needs multiple selection.
    View->GetOptionsSelection()->SetMultiSelect(true);
    // Works off the messages left by the setup, so that they do not fall into the first timed
    // iteration.
    Headless::RunUntilIdle();
  }
  // Takes the chain down from its user end: the form with the view first, then the controller the
  // view reads from, then the storage the controller was built on.
  ~TTable() {
    Free(Form);
    Free(Controller);
    Free(Storage);
  }
  // Waits for the fetches under way and hands their results to the view.
  void Settle() {
    // One finished task can lead to another, as when the table is fetched after the grouping tree,
    // so the tasks are looked up anew in each round. The limit of 20 keeps a controller that goes
    // on starting tasks from hanging the benchmark.
    for (int i = 0; i < 20; ++i) {
      const TObjHandle task =
          Controller->GetGroupingTreeTask() ? Controller->GetGroupingTreeTask() : Controller->GetTableTask();
      if (!task) break;
      TaskDispatcher()->WaitFor(task);
      Headless::RunUntilIdle();
    }
    // Also runs when no task was found, so that messages already queued are still handled.
    Headless::RunUntilIdle();
  }
  void Paint() { View->Draw(Frame.GetCanvas()); }
};

void BM_FetchToFirstPaint_Zcl(benchmark::State& State) {
  TTable table(tvmGroupDetails);
  for (auto _ : State) {
    // Starts the fetch; Settle then waits for it, so the measured time covers the fetch, the
    // hand-over to the view and the painting.
    table.Controller->FetchTableData(false);
    table.Settle();
    table.Paint();
  }
  State.counters["rows"] = table.View->GetRootNode()->GetChildrenCount();
  State.counters["groups"] = table.View->GetGroups()->GetCount();
}
// The fetch runs on the task pool: the CPU time of every thread counts.
BENCHMARK(BM_FetchToFirstPaint_Zcl)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Apply(benchratio::RunLong);

void BM_ThumbnailsZoomStep_Zcl(benchmark::State& State) {
  TTable table(tvmAlbumThumbnails);
  Integer zoom = 100;
  for (auto _ : State) {
    // Switches between 100 and 105, so that each iteration is a real change of zoom; the first one
    // sets 105. Setting the same value again would leave no step to measure.
    zoom = zoom == 100 ? 105 : 100;
    table.View->SetZoom(zoom);
  }
  // The cast is right only for a view in tvmAlbumThumbnails mode, which this table was built with.
  auto* content = static_cast<TZDLTableViewAlbumThumbnailsContentViewInfo*>(table.View->GetContent());
  State.counters["cells"] = content->GetCells()->GetCount();
  // The second thumbnail's place shows that the step reflowed them.
  State.counters["second"] = content->GetCell(1)->Left;
}
BENCHMARK(BM_ThumbnailsZoomStep_Zcl)->Unit(benchmark::kMillisecond);

void BM_SaveSelectAllState_Zcl(benchmark::State& State) {
  TTable table(tvmGroupDetails);
  table.View->SelectAll();
  Int64 size = 0;
  for (auto _ : State) {
    // The stream belongs to the caller, and freeing it is part of the measured time.
    TMemoryStream* state = table.View->BookmarkCreateEx(true, false);
    size = state->GetSize();
    Free(state);
  }
  State.counters["selected"] = table.View->GetSelectedCount();
  State.counters["bytes"] = double(size);
}
BENCHMARK(BM_SaveSelectAllState_Zcl)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// The floor: the bare tree list filled with the same rows in the same groups, then painted.
void BM_FirstPaint_TreeListFloor(benchmark::State& State) {
  // The texts are made once before the loop, so the floor does not include generating them.
  std::vector<std::vector<String>> rows(RowCount);
  for (int i = 0; i < RowCount; ++i) rows[size_t(i)] = {Title(i), Artist(i), Album(i)};
  TZCLBitmap frame(ViewWidth, ViewHeight);
  for (auto _ : State) {
    // Creating the list and its columns is left out of the time, as is freeing it below; filling
    // and painting remain.
    State.PauseTiming();
    auto* list = Create<TZCLTreeList>(static_cast<TComponent*>(nullptr));
    list->SetBounds(0, 0, ViewWidth, ViewHeight);
    for (const char16_t* caption : {u"Title", u"Artist", u"Album"}) list->GetColumns()->Add(caption);
    State.ResumeTiming();
    TZCLTreeListSubClass* tree = list->GetSubClass();
    // Brackets the 100,000 additions as one update, which must be closed before the list is drawn.
    tree->BeginUpdate();
    TZCLTreeListNode* root = list->GetRootNode();
    for (const auto& row : rows) root->AddChild({row[0], row[1], row[2]});
    tree->EndUpdate();
    tree->Draw(frame.GetCanvas());
    State.PauseTiming();
    Free(list);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_FirstPaint_TreeListFloor)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Apply(benchratio::RunLong);

// The names must match the registered ones exactly. MeasureProcessCPUTime and UseRealTime append
// "/process_time/real_time"; the benchmarks without them keep their plain names.
ZEPHSE_BENCH_RATIO("BM_FetchToFirstPaint_Zcl/process_time/real_time", "BM_FetchToFirstPaint_Qt6/process_time/real_time",
                   1.0);
ZEPHSE_BENCH_RATIO("BM_ThumbnailsZoomStep_Zcl", "BM_ThumbnailsZoomStep_Qt6", 1.0);
ZEPHSE_BENCH_RATIO("BM_SaveSelectAllState_Zcl", "BM_SaveSelectAllState_Qt6", 1.0);
ZEPHSE_BENCH_RATIO("BM_FetchToFirstPaint_Zcl/process_time/real_time",
                   "BM_FirstPaint_TreeListFloor/process_time/real_time", 0);

}  // namespace

int main(int argc, char** argv) {
  THeadlessConfig config;
  config.ManualClock = false;
  InitializeControlsUnits(config);
  InitializeUnits(MusicLibraryDataLibraryUnits());
#ifdef ZEPHSE_HAVE_QT6
  // Qt needs its application object before a widget can be made, so this comes before the
  // benchmarks run.
  StartQtPeer(argc, argv);
#endif
  // Kept in a variable because the teardown must still run before the result becomes the exit
  // code.
  const int result = RunBenchmarksWithRatios(argc, argv);
#ifdef ZEPHSE_HAVE_QT6
  StopQtPeer();
#endif
  FinalizeUnits();
  return result;
}
