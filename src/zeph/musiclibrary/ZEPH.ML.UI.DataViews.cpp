/*
 * Adapts the data library's grouping tree and table to music files: node pictures, dragging files
 * out, deletion, marks, duration and size totals, and album art for groups. Album art takes the
 * longest path: RequestGroupImage starts one loader task on copies of the groups' data, the loader
 * requests and scales the pictures, and queued calls bring them back to the UI thread, where
 * ApplyGroupImage finds each group by key. Table and loader share a link whose lock and engine
 * pointer tell the loader whether the table is still there. Totals and focus are renewed when a
 * table fetch finishes.
 */
#include "zeph/musiclibrary/ZEPH.ML.UI.DataViews.h"

#include <algorithm>

#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.AlphabeticIndex.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.DragAndDrop.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.Helpers.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.h"

namespace {

constexpr Cardinal PictureRefreshInterval = 1000;

// Gives an empty string for a missing row or field and for a row with too few values. A negative
// field index becomes a huge size_t in the cast and so fails the range check too.
String FileNameOf(const TZDLDataTableRow* Row, TZDLField* Field) {
  if (!Row || !Field) return String();
  const size_t index = static_cast<size_t>(Field->GetIndex());
  return index < Row->Values.size() ? Row->Values.Read(index, [](const Variant& V) { return VarToStr(V); }) : String();
}

}  // namespace

// ---- grouping tree --------------------------------------------------------------------------

void TZEPHMLGroupingTreeViewStyle::DeclareProperties(TClassDeclaration<TZEPHMLGroupingTreeViewStyle>& D) {
  // Slot 9 has to be the same here and in InitializeResources, which sets the default of the
  // texture this property exposes.
  D.Property(u"NodeImages", 9, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

void TZEPHMLGroupingTreeViewStyle::InitializeResources() {
  inherited::InitializeResources();
  // The host's skin supplies the pictures.
  GetTexture(9)->InitializeDefault(u"");
}

// A zero size means that there are no pictures, either because the style is of another class or
// because its texture is empty. The margins and the drawing both test for it.
TSize TZEPHMLGroupingTreeSubClassNodeViewInfo::GetPictureSize() {
  auto* style = dynamic_cast<TZEPHMLGroupingTreeViewStyle*>(GetTreeList()->GetStyle());
  if (!style || style->GetNodeImages()->IsEmpty()) return TSize();
  return style->GetNodeImages()->GetFrameSize();
}

namespace {
bool IsFirstCell(TZCLTreeListColumnViewInfo* Column) { return !Column || Column->VisibleIndex == 0; }
}  // namespace

// Makes room for the picture and a gap before the text. Where the DPI leaves the gap at 5, a frame
// 16 wide moves the text of the first cell 21 to the right.
TRect TZEPHMLGroupingTreeSubClassNodeViewInfo::GetCellMargins(TZCLTreeListColumnViewInfo* Column) {
  TRect margins = inherited::GetCellMargins(Column);
  const TSize picture = GetPictureSize();
  if (IsFirstCell(Column) && picture.cx > 0)
    margins.Left += picture.cx + ScaleByDPI(5, GetTreeList()->GetCurrentDpi());
  return margins;
}

void TZEPHMLGroupingTreeSubClassNodeViewInfo::DoDrawCell(TCanvas* Canvas, const TRect& R,
                                                         TZCLTreeListColumnViewInfo* Column, bool First) {
  inherited::DoDrawCell(Canvas, R, Column, First);
  TZCLTreeListNode* node = GetNode();
  const TSize picture = GetPictureSize();
  if (!First || !node || node->GetImageIndex() < 0 || picture.cx <= 0) return;
  // At the text start the cell had before the picture moved it.
  const Integer left = R.Left + inherited::GetCellMargins(Column).Left;
  // Centred in the row: a picture 16 high in a row of 20 starts 2 below the top.
  const Integer top = R.Top + (R.Height() - picture.cy) / 2;
  // The static cast holds because a nonzero picture size means that the dynamic_cast in
  // GetPictureSize succeeded.
  auto* style = static_cast<TZEPHMLGroupingTreeViewStyle*>(GetTreeList()->GetStyle());
  // Frames come in pairs, plain then selected: image index 3 draws frame 6, or frame 7 when the
  // node is selected.
  style->GetNodeImages()->Draw(Canvas, TRect(left, top, left + picture.cx, top + picture.cy),
                               2 * node->GetImageIndex() + (node->GetSelected() ? 1 : 0));
}

TZEPHMLGroupingTreeSubClass::TZEPHMLGroupingTreeSubClass(TComponent* AOwner) : TZDLGroupingTreeViewSubClass(AOwner) {
  // The base constructor has already made a style. It is replaced because GetPictureSize accepts
  // only the music library's style class and would otherwise report no pictures.
  Free(FStyle);
  FStyle = Create<TZEPHMLGroupingTreeViewStyle>(static_cast<TObject*>(this));
}

TZEPHMLGroupingTreeSubClassContentViewInfo::TZEPHMLGroupingTreeSubClassContentViewInfo(
    TZCLCompoundControlSubClass* ASubClass)
    : TZCLTreeListContentViewInfo(ASubClass) {
  SetNodeViewInfo(new TZEPHMLGroupingTreeSubClassNodeViewInfo(this));
}

TZEPHMLGroupingTreeSubClassViewInfo::TZEPHMLGroupingTreeSubClassViewInfo(TZCLCompoundControlSubClass* ASubClass)
    : TZDLGroupingTreeViewViewInfo(ASubClass) {
  SetContent(new TZEPHMLGroupingTreeSubClassContentViewInfo(ASubClass));
}

// View info, content and node view info are each subclassed only to reach the last link, the node
// view info that widens the margins and draws the pictures.
TZCLCompoundControlCustomViewInfo* TZEPHMLGroupingTreeSubClass::CreateViewInfo() {
  return new TZEPHMLGroupingTreeSubClassViewInfo(this);
}

// Without a controller the field is reset to null, so no field of a former controller is kept.
// Without a file name field there is nothing to drag, and the tree stops being a drop source.
void TZEPHMLGroupingTreeSubClass::DataControllerAttached() {
  FFileNameField = FDataController ? FDataController->FieldByName(u"FileName") : nullptr;
  GetOptionsBehavior()->SetDropSource(FFileNameField != nullptr);
  inherited::DataControllerAttached();
}

// Deletes the records behind the current grouping filter, provided the controller supports it. The
// data changes are closed on both the normal and the exception path, and the tree drops its nodes
// only after DeleteByFilter has reported success.
void TZEPHMLGroupingTreeSubClass::DoDeleteSelected() {
  IPtr<IZEPHMLDataDeleteByFilter> deleter;
  if (!FDataController || !Supports(static_cast<TObject*>(FDataController), deleter)) return;
  bool deleted = false;
  FDataController->BeginDataChanges();
  try {
    deleted = deleter->DeleteByFilter(FDataController->GetGroupingFilter());
  } catch (...) {
    FDataController->EndDataChanges();
    throw;
  }
  FDataController->EndDataChanges();
  if (deleted) inherited::DoDeleteSelected();
}

// A folder gives its own caption, another node its path below the root. The captions are collected
// from the node upwards and joined in reverse: an "Album" node under "Artist" gives "Artist -
// Album".
String TZEPHMLGroupingTreeSubClass::GetDragCaption() {
  auto* node = dynamic_cast<TZDLGroupingTreeViewNode*>(GetFocusedNode());
  if (!node || !node->DataNode) return String();
  if (node->DataNode->IsFolder()) return node->Caption;
  std::vector<String> captions;
  for (TZCLTreeListNode* n = node; n && n != FRoot; n = n->GetParent())
    captions.push_back(static_cast<TZDLGroupingTreeViewNode*>(n)->Caption);
  String result;
  for (auto it = captions.rbegin(); it != captions.rend(); ++it) {
    if (!result.empty()) result += u" - ";
    result += *it;
  }
  return result;
}

// Uses the rows already loaded when they stand for the whole grouping selection, that is, with no
// filter passed in, no column filters and no search text. In the other cases it queries the
// provider, with the given filter in place of the grouping filter.
void TZEPHMLGroupingTreeSubClass::CollectFileNames(TZCLStringList* List, TZDLFilter* Filter) {
  if (!FDataController || !FFileNameField) return;
  TZDLDataTable* table = FDataController->GetTableData();
  if (!Filter && !FDataController->HasColumnFilters() && FDataController->GetSearchString().empty() && table &&
      table->IsStateEmpty() && table->HasField(FFileNameField)) {
    try {
      for (Integer i = 0; i < table->GetRowCount(); ++i) List->Add(FileNameOf(table->GetRow(i), FFileNameField));
      return;
    } catch (...) {
      // Names added before the failure would appear twice once the query below adds them again. As
      // this empties the whole list, callers should pass an empty one.
      List->Clear();
    }
  }
  TZDLFilter* filter = Filter ? Filter : FDataController->GetGroupingFilter();
  TZDLDataProvider* provider = FDataController->GetStorage()->GetProvider();
  TObjectHolder<TZDLDataRequestResult> result(provider->Select(FFileNameField, filter, [] { return false; }));
  if (!result) return;
  List->EnsureCapacity(4096);
  for (bool ok = result->First(); ok; ok = result->Next()) List->Add(FileNameOf(result->CurrentRow, FFileNameField));
}

// Dragging a letter of the alphabetic index means all files under that letter. Because a filter is
// passed, CollectFileNames uses neither the loaded rows nor the grouping filter.
void TZEPHMLGroupingTreeSubClass::CollectDragFileNames(TZCLStringList* List, const Char* DraggedLetter) {
  if (!DraggedLetter || !FDataController) {
    CollectFileNames(List, nullptr);
    return;
  }
  TObjectHolder<TZDLAdvancedFilter> filter(Create<TZDLAdvancedFilter>(FDataController->GetStorage()->GetProvider()));
  filter->GetAlphabeticIndex()->SetField(FDataController->GetAlphabeticIndexField());
  filter->GetAlphabeticIndex()->SetChar(*DraggedLetter);
  CollectFileNames(List, filter.Get());
}

bool TZEPHMLGroupingTreeSubClass::DoDropSourceStart(TZCLDropSourceActions& Actions) {
  const bool result = inherited::DoDropSourceStart(Actions);
  GetDragAndDropController()->GetDropSourceConfig()->WriteString(u"ZEPH:Playlists", u"Name", GetDragCaption());
  return result;
}

void TZEPHMLGroupingTreeSubClass::DoDropSourceData(TZCLDropSource* Source) {
  inherited::DoDropSourceData(Source);
  // The cast tells the two kinds of drag apart: a letter cell supplies its letter, while another
  // source gives null and so the whole current grouping.
  auto* cell = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo*>(
      GetDragAndDropController()->GetDropSourceObject());
  TObjectHolder<TZCLStringList> names(Create<TZCLStringList>());
  CollectDragFileNames(names.Get(), cell ? &cell->Letter : nullptr);
  if (names->GetCount() > 0) GetFileManager()->CreateDropSourceData(names.Get(), Source);
}

// ---- table: fetch helper and filter-box style -----------------------------------------------

TZEPHMLTableFetchDataHelper::TZEPHMLTableFetchDataHelper(TZEPHMLTableSubClass* AOwner)
    : TZDLTableViewFetchDataHelper(AOwner), FView(AOwner) {}

// Asks for the fields that totals, file names and marks read from the rows, whether or not a
// column shows them. Fields the library lacks are null and are skipped.
void TZEPHMLTableFetchDataHelper::GetRequiredFields(TZDLFields* Fields) {
  inherited::GetRequiredFields(Fields);
  for (TZDLField* field : {FView->GetDurationField(), FView->GetFileNameField(), FView->GetFileSizeField(),
                           FView->GetLabelsField(), FView->GetUserMarkField(), FView->GetIdentityField()})
    if (field) Fields->Include(field);
}

void TZEPHMLTableFetchDataHelper::FetchTableDataFinished(bool Canceled) {
  inherited::FetchTableDataFinished(Canceled);
  // Focus is restored by file name, because a node pointer from before the fetch may no longer be
  // valid. The name is then forgotten, unless DoShortLinkClick is still running and holds it
  // through KeepFocusFileName.
  if (!FocusFileName.empty()) FView->SetFocusedObject(FView->FindByFileName(FocusFileName), true, true);
  if (KeepFocusFileName == 0) FocusFileName.clear();
  FView->UpdateTotals();
}

// Extends the filter box's style with a nested button style, which this object creates and frees
// itself.
class TZEPHMLTableFilterBoxStyle : public TZDLTableViewFilterBoxStyle {
  ZCL_CLASS(TZEPHMLTableFilterBoxStyle, TZDLTableViewFilterBoxStyle)
 public:
  TZEPHMLTableFilterBoxStyle() : FStyleTreeListCheckBox(Create<TZCLStyleButton>(static_cast<TObject*>(this))) {}
  ~TZEPHMLTableFilterBoxStyle() override { Free(FStyleTreeListCheckBox); }
  static void DeclareProperties(TClassDeclaration<TZEPHMLTableFilterBoxStyle>& D) {
    D.Property(u"StyleTreeListCheckBox", &TZEPHMLTableFilterBoxStyle::GetStyleTreeListCheckBox);
  }
  TZCLStyleButton* GetStyleTreeListCheckBox() const { return FStyleTreeListCheckBox; }

 private:
  TZCLStyleButton* FStyleTreeListCheckBox;
};

// ---- table: album-art loader ----------------------------------------------------------------

// Works on a copy of each group's key, first record and file name, so that nodes and groups may
// go while it runs; pictures reach the groups by key on the UI thread.
class TZEPHMLTableSubClassAlbumArtLoadTask : public TZCLTask {
  ZCL_CLASS(TZEPHMLTableSubClassAlbumArtLoadTask, TZCLTask)
 public:
  struct TItem {
    Variant Key;
    String FileName;
    TObjectHolder<TZDLDataTableRow> Record;
  };

  TZEPHMLTableSubClassAlbumArtLoadTask(std::shared_ptr<TZEPHMLTableSubClass::TAlbumArtLink> ALink, TZDLDataTable* ATable,
                             IPtr<IZEPHMLAlbumArtService> AService, Integer APictureSize)
      : FLink(std::move(ALink)), FTable(ATable), FService(std::move(AService)), FPictureSize(APictureSize) {}
  std::vector<TItem> Items;

  // Unless the engine is going: it forgets this loader (when still its current one) and repaints.
  void Complete() override {
    // The lock is held across both the check and the queueing, so the table cannot clear Engine in
    // between. A call queued for the table is therefore already in the queue when
    // BeforeDestruction removes the table's calls. Deliver follows the same rule.
    std::lock_guard<std::mutex> lock(FLink->Lock);
    TZEPHMLTableSubClass* engine = FLink->Engine;
    if (!engine) return;
    TZCLMainThread::QueueProc(
        [link = FLink, handle = GetHandle()] {
          TZEPHMLTableSubClass* view = link->Engine;
          if (!view || view->FAlbumArtTask != handle) return;
          // With the handle back at 0, RequestGroupImage may start the next loader.
          view->FAlbumArtTask = 0;
          view->Invalidate();
        },
        engine);
  }

  // Cancellation is checked before each item. The storage's own service is asked first; if there
  // is none or it declines, the picture is requested by file name. A failure of that second
  // request is swallowed, so the remaining groups still get their turn.
  void Execute() override {
    for (TItem& item : Items) {
      if (IsCanceled()) return;
      IPtr<IZEPHAlbumArtReceiver> receiver(Create<TZEPHAlbumArtReceiver>(
          [link = FLink, key = item.Key, size = FPictureSize](IZEPHImage* Image, IZEPHImageContainer* Container) {
            Deliver(link, key, size, Image, Container);
          }));
      if (FService && FService->RequestAlbumArt(FTable, item.Record.Get(), receiver.get())) continue;
      try {
        TZEPHServiceAlbumArts::RequestByFileName(item.FileName, nullptr, receiver.get(), nullptr, 1);
      } catch (...) {
        // Without a service the group shows no picture.
      }
    }
  }

 private:
  // Conversion and scaling happen before the lock is taken, which keeps the UI thread from waiting
  // on them. When no usable picture came, a null one is still queued, so that the group counts as
  // answered.
  static void Deliver(const std::shared_ptr<TZEPHMLTableSubClass::TAlbumArtLink>& Link, const Variant& Key,
                      Integer Size, IZEPHImage* Image, IZEPHImageContainer* Container) {
    IPtr<IZEPHImage> source;
    TZEPHImageHelper::GetImage(source, Image, Container);
    IPtr<IZBLImage> picture;
    if (source && Supports(source, picture) && Size > 0) {
      const TSize fitted = FitSize(picture->GetSize(), TSize(Size, Size), afmFit);
      // A side fitted down to 0 would leave nothing to draw, so such a picture keeps its size.
      if (fitted.cx > 0 && fitted.cy > 0) picture->Resize(fitted);
    }
    std::lock_guard<std::mutex> lock(Link->Lock);
    TZEPHMLTableSubClass* engine = Link->Engine;
    if (!engine) return;
    TZCLMainThread::QueueProc(
        [Link, Key, picture] {
          // Dropped with the engine's other queued calls when it goes; the check covers a call
          // queued while it was being destroyed.
          if (Link->Engine) Link->Engine->ApplyGroupImage(Key, picture);
        },
        engine);
  }

  std::shared_ptr<TZEPHMLTableSubClass::TAlbumArtLink> FLink;
  TZDLDataTable* FTable;
  IPtr<IZEPHMLAlbumArtService> FService;
  Integer FPictureSize;
};

// ---- table ----------------------------------------------------------------------------------

TZEPHMLTableSubClass::TZEPHMLTableSubClass(TComponent* AOwner)
    : TZDLTableViewSubClass(AOwner), FAlbumArtLink(std::make_shared<TAlbumArtLink>()) {
  // The loader and its callbacks share ownership of the link, so it can outlive the table. They
  // must look at Engine before using the table.
  FAlbumArtLink->Engine = this;
  GetOptionsBehavior()->SetDeleting(true);
  GetOptionsBehavior()->SetDropSource(true);
}

TZEPHMLTableSubClass::~TZEPHMLTableSubClass() { Free(FPictureRefreshTimer); }

// The steps depend on their order. FDestroying stops new timers and loaders, clearing Engine stops
// further queueing, the running loader is then waited for, and at last the calls already queued
// are removed. After that, no loader can reach the table.
void TZEPHMLTableSubClass::BeforeDestruction() {
  FDestroying = true;
  {
    std::lock_guard<std::mutex> lock(FAlbumArtLink->Lock);
    FAlbumArtLink->Engine = nullptr;
  }
  // Waited for outside the lock: the loader takes the same lock in Deliver and Complete, so
  // waiting while holding it would block both threads for good.
  CancelAlbumArtTask(true);
  FreeAndNil(FPictureRefreshTimer);
  TZCLMainThread::RemoveQueuedFor(this);
  inherited::BeforeDestruction();
}

void TZEPHMLTableSubClass::CancelAlbumArtTask(bool WaitFor) {
  const TObjHandle task = FAlbumArtTask;
  // Cleared before cancelling, so a completion call of the cancelled loader finds another handle
  // and leaves the table's state alone.
  FAlbumArtTask = 0;
  if (task) TaskDispatcher()->Cancel(task, WaitFor);
}

// The fields are looked up after the base has rebuilt the columns. A field may be null;
// GetRequiredFields, GetNodeFileName and SumFields allow for that.
void TZEPHMLTableSubClass::RecreateColumns() {
  inherited::RecreateColumns();
  FDurationField = FieldByName(u"Duration");
  FFileNameField = FieldByName(u"FileName");
  FFileSizeField = FieldByName(u"FileSize");
  FLabelsField = FieldByName(u"Labels");
  FUserMarkField = FieldByName(u"UserMark");
  FIdentityField = FieldByName(u"ID");
}

TZDLTableViewFetchDataHelper* TZEPHMLTableSubClass::CreateFetchDataHelper() {
  return Create<TZEPHMLTableFetchDataHelper>(this);
}

TZDLTableViewFilterBoxStyle* TZEPHMLTableSubClass::CreateFilterBoxStyle() {
  return Create<TZEPHMLTableFilterBoxStyle>();
}

void TZEPHMLTableSubClass::DoBannerLinkClick(TObject* Link) {
  if (auto* link = dynamic_cast<TZCLTextLayoutBlockHyperlink*>(Link)) GetFileManager()->OpenFileFolder(link->Hyperlink);
}

void TZEPHMLTableSubClass::DoGroupPreviewClick(TZDLTableViewNode* Node, const IPtr<IZBLImage>& Image) {
  IPtr<IZEPHImage> image;
  // Group pictures are held as IZBLImage, so the interface that the album-art display takes is
  // queried from the same object. A picture without it opens nothing.
  if (Node && Image && Supports(Image, image)) ShowAlbumArt(GetNodeFileName(Node), nullptr, image.get());
}

// The mark goes to the storage, not the controller, with both the record's identity and its file
// name. A storage that does not support marks leaves the call without effect.
void TZEPHMLTableSubClass::SetNodeMark(TZDLTableViewNode* Node, Single Mark) {
  IPtr<IZEPHMLDataSetMark> marks;
  if (!Node || !FDataController || !Supports(static_cast<TObject*>(FDataController->GetStorage()), marks)) return;
  marks->SetMark(Node->GetFieldValue(FIdentityField), GetNodeFileName(Node), Double(Mark));
}

void TZEPHMLTableSubClass::DoShortLinkClick(TMouseButton Button, TZCLTreeListNode* Node, TZCLTreeListColumn* Column,
                                            Integer PartIndex) {
  TZEPHMLTableFetchDataHelper* helper = GetMLFetchDataHelper();
  // The base's click handling may set off a new fetch. While the counter is above 0, a fetch that
  // finishes restores the focus but keeps the name, so one that finishes after the click can
  // restore it again.
  ++helper->KeepFocusFileName;
  try {
    if (TZCLTreeListNode* focused = GetFocusedNode()) helper->FocusFileName = GetNodeFileName(focused);
    inherited::DoShortLinkClick(Button, Node, Column, PartIndex);
  } catch (...) {
    --helper->KeepFocusFileName;
    throw;
  }
  --helper->KeepFocusFileName;
}

// A null node, a node of another class or a missing field all give an empty string.
String TZEPHMLTableSubClass::GetNodeFileName(TZCLTreeListNode* Node) const {
  auto* node = dynamic_cast<TZDLTableViewNode*>(Node);
  return node && FFileNameField ? VarToStr(node->GetFieldValue(FFileNameField)) : String();
}

// Searches the rows one by one, and the first of several rows with the same name wins. An empty
// name would match a row that has none, which is why the fetch helper does not search for one.
TZDLTableViewNode* TZEPHMLTableSubClass::FindByFileName(const String& FileName) {
  if (!FFileNameField || !FRoot) return nullptr;
  for (Integer i = 0; i < FRoot->GetChildrenCount(); ++i) {
    TZCLTreeListNode* node = FRoot->GetChild(i);
    if (GetNodeFileName(node) == FileName) return static_cast<TZDLTableViewNode*>(node);
  }
  return nullptr;
}

// Identities and names are gathered first, as the rows are still needed for that. If the deletion
// throws, the data changes are closed and the rows stay in the table; otherwise the rows go next
// and the totals are summed last.
void TZEPHMLTableSubClass::DeleteSelectedFiles(bool PhysicalDelete) {
  IPtr<IZEPHMLDataDeleteFiles> deleter;
  if (!HasSelection() || !FDataController || !Supports(static_cast<TObject*>(FDataController), deleter)) return;
  TObjectHolder<TZEPHMLFileItems> items(Create<TZEPHMLFileItems>(GetSelectedCount()));
  // In node order, whatever order they were selected in.
  std::vector<TZDLTableViewNode*> nodes;
  for (Integer i = 0; i < FRoot->GetChildrenCount(); ++i)
    if (FRoot->GetChild(i)->GetSelected()) nodes.push_back(static_cast<TZDLTableViewNode*>(FRoot->GetChild(i)));
  for (TZDLTableViewNode* node : nodes) items->Add(node->GetFieldValue(FIdentityField), GetNodeFileName(node));
  bool allow = true;
  // Asked only when the files themselves are to be deleted. The handler gets the very list that
  // the items use, so removing a name there would shift the names against their values.
  if (PhysicalDelete && OnCanDeleteFiles) OnCanDeleteFiles(this, items->GetFileNames(), allow);
  if (!allow) return;
  FDataController->BeginDataChanges();
  try {
    deleter->DeleteFiles(items.Get(), PhysicalDelete);
  } catch (...) {
    FDataController->EndDataChanges();
    throw;
  }
  FDataController->EndDataChanges();
  {
    TZCLTreeListLockedUpdate update(this);
    inherited::DoDeleteSelected();
  }
  UpdateTotals();
}

// Follows the order of the selection, not the node order that DeleteSelectedFiles builds.
void TZEPHMLTableSubClass::CollectSelectedFileNames(TZCLStringList* List) {
  for (Integer i = 0; i < GetSelectedCount(); ++i) List->Add(GetNodeFileName(GetSelected(i)));
}

void TZEPHMLTableSubClass::DoDropSourceData(TZCLDropSource* Source) {
  inherited::DoDropSourceData(Source);
  TObjectHolder<TZCLStringList> names(Create<TZCLStringList>());
  CollectSelectedFileNames(names.Get());
  if (names->GetCount() > 0) GetFileManager()->CreateDropSourceData(names.Get(), Source);
}

void TZEPHMLTableSubClass::DoSelectionChanged() {
  inherited::DoSelectionChanged();
  UpdateSelectionTotals();
}

void TZEPHMLTableSubClass::SetTargetDPI(Integer DPI) {
  inherited::SetTargetDPI(DPI);
  LayoutSettingsChanged();
}

void TZEPHMLTableSubClass::LayoutSettingsChanged() {
  if (!FDestroying) {
    // Once destruction has begun no new timer is made, even if the base still reports layout
    // changes.
    if (!FPictureRefreshTimer)
      FPictureRefreshTimer = new TZCLTimer(TNotifyEvent(this, &TZEPHMLTableSubClass::PictureRefreshTimerFired),
                                           PictureRefreshInterval, false);
    // Switching the timer off and on starts the wait anew, so a quick run of layout changes leads
    // to one refresh after the last of them.
    FPictureRefreshTimer->SetEnabled(false);
    FPictureRefreshTimer->SetEnabled(true);
  }
  inherited::LayoutSettingsChanged();
}

void TZEPHMLTableSubClass::PictureRefreshTimerFired(TObject*) {
  // The timer serves once; the next layout change makes a new one.
  FreeAndNil(FPictureRefreshTimer);
  if (GetPainter()) GetPainter()->Reset();
  // The old pictures stay visible while the new ones load.
  ResetGroupImages(false);
  Invalidate();
}

// The loader holds copies of the rows' data, so it can be cancelled without waiting while nodes
// go. ProcessChanges does the same for structural changes.
void TZEPHMLTableSubClass::NodeRemoving(TZCLTreeListNode* Node) {
  CancelAlbumArtTask(false);
  inherited::NodeRemoving(Node);
}

void TZEPHMLTableSubClass::ProcessChanges(TZCLCompoundControlChanges Flags) {
  if (Flags & ChangeStruct) CancelAlbumArtTask(false);
  inherited::ProcessChanges(Flags);
}

void TZEPHMLTableSubClass::RequestGroupImage(TZDLTableViewGroup* Group) {
  // One loader runs at a time. Requests made meanwhile are dropped, and the repaint after its
  // completion gives the groups a chance to ask again.
  if (FAlbumArtTask || FDestroying || !FDataController || !Group) return;
  // A refresh still pending would reset the pictures that are about to be loaded.
  FreeAndNil(FPictureRefreshTimer);
  TZCLTreeListGroups* groups = GetGroups();
  const Integer count = groups->GetCount();
  const Integer requested = Group->GetIndex();
  if (count == 0 || requested < 0) return;

  // The groups of the visible rows, widened to take in the requested one.
  Integer first = -1, last = -1;
  if (TZCLTreeListContentViewInfo* content = GetContent()) {
    TZCLTreeListNodeList* rows = GetAbsoluteVisibleNodes();
    for (Integer i = 0; i < rows->GetCount(); ++i) {
      // A delta of zero means that the row needs no scrolling to be seen. Rows with a negative Y
      // are skipped until a group is found, and another nonzero delta ends the scan: with Y deltas
      // of -40, -20, 0, 0, 20, the third and fourth rows count and the fifth stops the loop.
      const TPoint delta = content->CalculateScrollToDelta((*rows)[i], 0, nullptr);
      if (delta.X != 0 || delta.Y != 0) {
        if (first >= 0 || delta.Y < 0) {
          if (first >= 0) break;
          continue;
        }
        break;
      }
      if (TZCLTreeListGroup* g = (*rows)[i]->GetGroup()) {
        if (first < 0) first = g->GetIndex();
        last = g->GetIndex();
      }
    }
  }
  // When no visible row has a group, the range falls back to all groups.
  if (first < 0) first = 0;
  if (last < 0) last = count - 1;
  if (requested < first || requested > last) {
    first = std::min(first, requested);
    last = std::max(last, first + 1);
  }
  last = std::min(last, count - 1);

  IPtr<IZEPHMLAlbumArtService> service;
  Supports(static_cast<TObject*>(FDataController->GetStorage()), service);
  // A size of 0 stays when the view info is of another class, and Deliver then leaves the pictures
  // unscaled.
  Integer size = 0;
  if (auto* info = dynamic_cast<TZDLTableViewViewInfo*>(GetViewInfo())) size = info->GetCellWidth();
  auto* loader = Create<TZEPHMLTableSubClassAlbumArtLoadTask>(FAlbumArtLink, FDataController->GetTableData(), service, size);
  for (Integer i = first; i <= last; ++i) {
    auto* group = static_cast<TZDLTableViewGroup*>((*groups)[i]);
    auto* node = dynamic_cast<TZDLTableViewNode*>(group->GetLinks()->GetCount() > 0 ? group->GetLinks()->First() : nullptr);
    // The first row stands for its group. A group without a loaded record is left out, and its
    // image state does not change.
    if (!node || !node->Record) continue;
    TZEPHMLTableSubClassAlbumArtLoadTask::TItem item;
    item.Key = group->Key();
    item.FileName = GetNodeFileName(node);
    item.Record.Reset(::Create<TZDLDataTableRow>(0));
    item.Record->Values = node->Record->Values;
    loader->Items.push_back(std::move(item));
    // Asked for: not again until the loader is done or the pictures are reset.
    if (group->ImageState == 0) group->ImageState = 1;
  }
  FAlbumArtTask = TaskDispatcher()->Run(loader);
}

// Groups are compared by key because they may have been rebuilt since the request; a picture whose
// key is gone is dropped. A null picture is accepted and also sets state 2, so the group no longer
// counts as waiting.
void TZEPHMLTableSubClass::ApplyGroupImage(const Variant& Key, const IPtr<IZBLImage>& Image) {
  TZCLTreeListGroups* groups = GetGroups();
  for (Integer i = 0; i < groups->GetCount(); ++i) {
    auto* group = static_cast<TZDLTableViewGroup*>((*groups)[i]);
    if (!VarSameValue(group->Key(), Key)) continue;
    group->ImageState = 2;
    group->Image = Image;
    Invalidate();
    return;
  }
}

// The results are set to 0 before anything else, so a table without a root reports zeros. Values
// that are not numeric are passed over: durations of 180.5, null and 200 add up to 380.5.
void TZEPHMLTableSubClass::SumFields(bool Selected, Double& Duration, Int64& Size) {
  Duration = 0;
  Size = 0;
  if (!FRoot) return;
  auto add = [&](TZCLTreeListNode* Node) {
    auto* node = static_cast<TZDLTableViewNode*>(Node);
    if (FDurationField) {
      const Variant v = node->GetFieldValue(FDurationField);
      if (VarIsNumeric(v)) Duration += v.AsDouble();
    }
    if (FFileSizeField) {
      const Variant v = node->GetFieldValue(FFileSizeField);
      if (VarIsNumeric(v)) Size += v.AsInt64();
    }
  };
  if (Selected) {
    for (Integer i = 0; i < GetSelectedCount(); ++i) add(GetSelected(i));
  } else {
    for (Integer i = 0; i < FRoot->GetChildrenCount(); ++i) add(FRoot->GetChild(i));
  }
}

// Needed after the rows change, as the sums are taken afresh from the nodes. A mere change of
// selection needs only UpdateSelectionTotals, which spares the pass over all rows.
void TZEPHMLTableSubClass::UpdateTotals() {
  SumFields(false, FTotalDuration, FTotalSize);
  UpdateSelectionTotals();
}

void TZEPHMLTableSubClass::UpdateSelectionTotals() { SumFields(true, FSelectedDuration, FSelectedSize); }

void detail::MLDataViewsInitialization() {
  RegisterPropertiesLazily<TZEPHMLTableFilterBoxStyle>();
  RegisterPropertiesLazily<TZEPHMLGroupingTreeViewStyle>();
}
