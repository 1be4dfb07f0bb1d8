/*
 * Feeds a grouped, sortable table from a data controller and keeps its columns, view mode,
 * selection and scroll position across reloads. Rows arrive through the fetch helper as started,
 * progress and finished calls; a fresh load bookmarks and empties the tree, progress appends one
 * node per table row, and finishing restores the bookmark and posts a check that may ask for the
 * next page. ReloadData plays the same three calls over rows the controller already holds. Columns
 * must exist before grouping, and grouping before a view mode is chosen, because modes other than
 * the default need a group-by column. Column layouts are stored per view mode, so they are saved
 * before the mode changes and restored after it.
 */
#include "zeph/datalibrary/ZDL.UI.Views.Table.h"

#include <algorithm>

#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Types.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"

namespace {
using TLockedUpdate = TZCLTreeListLockedUpdate;

// Values whose types cannot be compared make VarCompareValue throw; here they simply count as
// different, so a key search carries on past them.
bool SameValue(const Variant& A, const Variant& B) {
  try {
    return VarCompareValue(A, B) == vrEqual;
  } catch (const Exception&) {
    return false;
  }
}

// A count read from a stream is bounded by what the bytes left can hold at MinSize bytes an item.
Integer ReadCount(TStream* Stream, Integer MinSize) {
  Integer count = 0;
  Stream->ReadBufferData(count);
  // The product is taken in 64 bits so that a huge count cannot wrap round and pass. With 10 bytes
  // left and MinSize 3, a count of 3 needs 9 bytes and is accepted, while 4 needs 12 and throws.
  if (count < 0 || Int64(count) * MinSize > StreamGetBytesLeft(Stream)) throw EReadError(u"Invalid item count");
  return count;
}

// Writes a 16-bit byte count followed by the UTF-8 bytes, without a terminator. ReadUtf8 depends
// on exactly this layout, so the two must change together.
void WriteUtf8(TStream* Stream, StringView Text) {
  std::string bytes = StringToUTF8(Text);
  // The count is 16 bits: a longer text keeps its first 65,535 bytes.
  if (bytes.size() > 0xFFFF) bytes.resize(0xFFFF);
  StreamWriteWord(Stream, Word(bytes.size()));
  Stream->WriteBuffer(bytes.data(), Int64(bytes.size()));
}

// The count is in bytes, not characters, and its 16 bits limit the buffer allocated here to 65,535
// bytes whatever the stream contains.
String ReadUtf8(TStream* Stream) {
  const Word length = StreamReadWord(Stream);
  std::string bytes(length, '\0');
  Stream->ReadBuffer(bytes.data(), length);
  return UTF8ToString(bytes);
}
}  // namespace

// ---- columns --------------------------------------------------------------------------------

void TZDLTableViewColumn::Localize(const String&) { SetCaption(Field ? Field->GetCaption() : String()); }

// Compares field pointers, not names. Returns null when no column shows the field, which happens
// for hidden fields because RecreateColumns makes no column for them; callers have to check.
TZDLTableViewColumn* TZDLTableViewColumns::FindByField(TZDLField* Field) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetColumn(i)->Field == Field) return GetColumn(i);
  return nullptr;
}

// Additions raise no column change, since RecreateColumns assigns Field and Filter after Add
// returns. Other notifications lead to ColumnsChanged, which may fetch data again.
void TZDLTableViewColumns::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  if (Action != cnAdded && GetTreeList()) GetTreeList()->Changed(TableViewChangeColumns);
  inherited::Notify(Item, Action);
}

// ---- groups ---------------------------------------------------------------------------------

TZDLTableViewGroup::TZDLTableViewGroup(const String& ACaption, TZCLTreeListGroups* AOwner)
    : TZCLTreeListGroup(ACaption, AOwner) {
  // SetViewMode collapses just the groups that exist when the mode changes. Groups made later,
  // while rows load in this mode, have to start collapsed by themselves.
  if (TZDLTableViewSubClass* view = View(); view && view->GetViewMode() == tvmAlbumThumbnails) SetExpanded(false);
}

void TZDLTableViewGroup::BeforeDestruction() {
  Reset();
  inherited::BeforeDestruction();
}

// Gives null when the group's tree list is not this kind of view, so callers test the result
// before using it.
TZDLTableViewSubClass* TZDLTableViewGroup::View() const {
  return dynamic_cast<TZDLTableViewSubClass*>(GetTreeList());
}

// Sizes the cache on first use, one unassigned Variant per group-details item, and keeps that size
// until Reset. Without a view or controller the count is 0, and that too is remembered until
// Reset.
Integer TZDLTableViewGroup::DetailsCount() {
  if (!FDetailsReady) {
    TZDLTableViewSubClass* view = View();
    TZDLDataController* controller = view ? view->GetDataController() : nullptr;
    FDetails.assign(controller ? size_t(controller->GetStorage()->GetGroupDetails()->GetCount()) : 0, Variant());
    FDetailsReady = true;
  }
  return Integer(FDetails.size());
}

// Computes each text on first request; an unassigned Variant marks one that is still to be made.
// View() is used unchecked because a count above zero can only come from a DetailsCount call that
// found a view with a controller.
String TZDLTableViewGroup::DetailsText(Integer Index) {
  if (Index < 0 || Index >= DetailsCount()) return String();
  Variant& cached = FDetails[size_t(Index)];
  if (cached.IsEmpty()) cached = Variant(View()->GetGroupDetailsText(this, Index));
  return VarToStr(cached);
}

// Identifies a group by the identity value of its first row. Group objects do not survive a
// reload, so bookmarks use this key to give pictures back to the new groups. Without rows or an
// identity field the key is Null.
Variant TZDLTableViewGroup::Key() {
  TZDLTableViewSubClass* view = View();
  auto* first = static_cast<TZDLTableViewNode*>(GetLinks()->First());
  if (!view || !first || !view->GetIdentityField()) return Null();
  return first->GetFieldValue(view->GetIdentityField());
}

// Clearing FDetailsReady makes the next DetailsCount read the storage again, so a changed number
// of detail items takes effect along with recomputed texts.
void TZDLTableViewGroup::Reset() {
  ImageState = 0;
  Image = nullptr;
  FDetails.clear();
  FDetailsReady = false;
}

// The view casts its groups statically to TZDLTableViewGroup, which holds as long as every group
// is made here.
TZCLTreeListGroup* TZDLTableViewGroups::CreateGroup(const String& Caption) { return new TZDLTableViewGroup(Caption, this); }

// ---- nodes ----------------------------------------------------------------------------------

Variant TZDLTableViewNode::GetFieldValue(TZDLField* Field) const {
  // Record is null for a node that was given no row, such as the root, and a row may hold fewer
  // values than the field's index asks for. Both cases read as Null instead of failing.
  if (!Record || !Field || Field->GetIndex() < 0 || size_t(Field->GetIndex()) >= Record->Values.size())
    return Null();
  return Record->Values.Get(size_t(Field->GetIndex()));
}

// Index is a position in the column collection, not a field index; the column's field then picks
// the value out of the record. An index out of range or a column without a field gives an empty
// text.
String TZDLTableViewNode::GetValue(Integer Index) {
  auto* view = dynamic_cast<TZDLTableViewSubClass*>(GetTreeList());
  if (!view || Index < 0 || Index >= view->GetColumns()->GetCount()) return String();
  TZDLField* field = view->GetTableColumns()->GetColumn(Index)->Field;
  if (!field) return String();
  const Variant value = GetFieldValue(field);
  if (!VarIsArray(value)) return field->GetDisplayText(value);
  // A multi-valued field shows its elements split by ';', one short link each.
  String text;
  // The high bound is inclusive, and it is -1 for an empty array, so that case leaves the text
  // empty. Three elements a, b and c give "a;b;c".
  for (Integer i = 0; i <= VarArrayHighBound(value, 1); ++i) {
    if (i > 0) text += u';';
    text += field->GetDisplayText(value[i]);
  }
  return text;
}

Integer TZDLTableViewNode::GetValuesCount() {
  auto* view = dynamic_cast<TZDLTableViewSubClass*>(GetTreeList());
  TZDLDataController* controller = view ? view->GetDataController() : nullptr;
  return controller ? controller->GetTableData()->GetFieldCount() : 0;
}

// ---- column sets ----------------------------------------------------------------------------

TZDLDataStorageTableViewPreset* TZDLTableViewColumnSets::Preset() const {
  // The preset is chosen by the view mode at the time of the call, so Save and Restore address
  // different layouts before and after FViewMode changes. Null without a controller.
  TZDLDataController* controller = FOwner->GetDataController();
  return controller ? controller->GetStorage()->GetTableViewPresets()->GetFixed(FOwner->GetViewMode()) : nullptr;
}

// Replaces the stored layout of the current mode and rewinds the stream, leaving it ready to be
// read from the start.
void TZDLTableViewColumnSets::Save() {
  TZDLDataStorageTableViewPreset* preset = Preset();
  if (!preset) return;
  preset->GetData()->Clear();
  FOwner->GetColumns()->SaveToStream(preset->GetData());
  preset->GetData()->SetPosition(0);
}

// A saved layout takes precedence over the preset's field list; the list is used when nothing has
// been saved for this mode. With neither, the columns stay as they are.
void TZDLTableViewColumnSets::Restore() {
  TZDLDataStorageTableViewPreset* preset = Preset();
  if (!preset) return;
  TZDLTableViewColumns* columns = FOwner->GetTableColumns();
  if (preset->GetData()->GetSize() > 0) {
    preset->GetData()->SetPosition(0);
    try {
      columns->LoadFromStream(preset->GetData());
    } catch (const Exception&) {
      // A layout that cannot be read is dropped: the next restore uses the field list.
      preset->GetData()->Clear();
    }
    return;
  }
  TZDLFields* fields = preset->GetFields();
  if (fields->GetCount() == 0) return;
  TLockedUpdate update(FOwner);
  // Everything is hidden first so that just the listed fields end up visible. A field's place in
  // the list becomes its draw index, and a listed field without a column still uses up its number.
  for (Integer i = 0; i < columns->GetCount(); ++i) columns->GetColumn(i)->SetVisible(false);
  for (Integer i = 0; i < fields->GetCount(); ++i)
    if (TZDLTableViewColumn* column = columns->FindByField(fields->GetItem(i))) {
      column->SetDrawIndex(i);
      column->SetVisible(true);
    }
}

// ---- fetch helper ---------------------------------------------------------------------------

TZDLTableViewFetchDataHelper::TZDLTableViewFetchDataHelper(TZDLTableViewSubClass* AOwner)
    : FOwner(AOwner), FMessage(TZCLMessaging::RegisterMessage(u"PostCheckLoadOnDemandMessage")) {
  // The handler is bound to this object, so the destructor has to remove it with the same object
  // and method pair.
  TZCLMessaging::HandlerAdd(TZCLMessageHandler(this, &TZDLTableViewFetchDataHelper::HandleMessage));
}

TZDLTableViewFetchDataHelper::~TZDLTableViewFetchDataHelper() {
  TZCLMessaging::HandlerRemove(TZCLMessageHandler(this, &TZDLTableViewFetchDataHelper::HandleMessage));
}

// All helpers share one registered message, so WParam carries the address of the helper that
// posted it. Messages for another helper stay unhandled here and can still reach it.
void TZDLTableViewFetchDataHelper::HandleMessage(TMessage& Message, bool& Handled) {
  if (Message.Msg != FMessage || Message.WParam != WPARAM(this)) return;
  Handled = true;
  CheckLoadOnDemand();
}

// A full sort is needed just when one of the changed fields takes part in the current sort;
// otherwise the order still holds and refreshing the content is enough.
void TZDLTableViewFetchDataHelper::SmartRefresh(const TZDLFields* Fields) {
  for (TZCLTreeListColumn* column : *FOwner->GetSortByList())
    if (TZDLField* field = static_cast<TZDLTableViewColumn*>(column)->Field; field && Fields->IndexOf(field) >= 0) {
      FOwner->Resort();
      return;
    }
  FOwner->Changed(ChangeContent);
}

void TZDLTableViewFetchDataHelper::GetRequiredFields(TZDLFields* Fields) {
  TZDLTableViewColumns* columns = FOwner->GetTableColumns();
  bool anyVisible = false;
  for (Integer i = 0; i < columns->GetCount(); ++i)
    if (TZDLTableViewColumn* column = columns->GetColumn(i); column->GetVisible() && column->Field) {
      Fields->Add(column->Field);
      anyVisible = true;
    }
  // With no visible column to ask for, the first column's field is requested, so that the request
  // is not left empty.
  if (!anyVisible && columns->GetCount() > 0 && columns->GetColumn(0)->Field) Fields->Add(columns->GetColumn(0)->Field);
  TZDLDataController* controller = FOwner->GetDataController();
  // The default mode shows no groups, so the fields for grouping and group details are added just
  // for the other modes.
  if (FOwner->GetViewMode() == tvmDefault || !controller) return;
  TZDLDataStorage* storage = controller->GetStorage();
  for (Integer i = 0; i < storage->GetGroupBy()->GetCount(); ++i) Fields->Add(storage->GetGroupBy()->GetItem(i).Field);
  for (Integer i = 0; i < storage->GetGroupDetails()->GetCount(); ++i)
    Fields->Add(storage->GetGroupDetails()->GetItem(i).Field);
}

// Remembered until the next load starts, where it makes the bookmark leave out the scroll
// position: rows of a different grouping selection would not match it.
void TZDLTableViewFetchDataHelper::GroupingSelectionChanged(TZDLGroupingTreeNode*, bool Unchanged) {
  if (!Unchanged) FGroupingChanged = true;
}

// Continue means a further page is being appended, so the rows, selection and scroll position
// stay. A fresh load saves the state and empties the view. Either way the page request is
// re-armed, letting CheckLoadOnDemand ask once more after this load.
void TZDLTableViewFetchDataHelper::FetchTableDataStarted(bool Continue) {
  TZDLInvalidateLock lock(FOwner);
  FLoading = true;
  FAppending = Continue;
  FPageRequested = false;
  if (!Continue) {
    TZDLDataController* controller = FOwner->GetDataController();
    TZCLTreeListNodeList* children = FOwner->GetRootNode()->GetChildrenList();
    if (controller && children && children->GetCount() > 0)
      controller->GetBookmarks()->Add(FOwner->ClassName(), FOwner->BookmarkCreateEx(!FGroupingChanged, true));
    // Long operation and disabling stay in force until FetchTableDataFinished ends them, which it
    // does while FAppending is false. Clear must follow the bookmark above, which reads the rows,
    // groups and selection.
    FOwner->BeginLongOperation();
    FOwner->SetEnabled(false);
    FOwner->FreeFilterBox();
    FOwner->Clear();
  }
  FGroupingChanged = false;
}

// Both row numbers are inclusive. The new nodes go at the end of the root's children in table
// order, and each points at its table row instead of holding values of its own.
void TZDLTableViewFetchDataHelper::FetchTableDataProgress(Integer FirstNewRow, Integer LastRow) {
  TZDLDataController* controller = FOwner->GetDataController();
  if (!controller) return;
  TZDLDataTable* table = controller->GetTableData();
  TLockedUpdate update(FOwner);
  TZCLTreeListNode* root = FOwner->GetRootNode();
  // Reserves the room once: rows 100 to 149 add 50 places. ReloadData on an empty table passes 0
  // and -1, which adds none and skips the loop.
  root->SetChildrenCapacity(root->GetChildrenCount() + std::max(0, LastRow - FirstNewRow + 1));
  for (Integer i = std::max(0, FirstNewRow); i <= LastRow && i < table->GetRowCount(); ++i)
    static_cast<TZDLTableViewNode*>(root->AddChild())->Record = table->GetRow(i);
}

void TZDLTableViewFetchDataHelper::FetchTableDataFinished(bool) {
  {
    TZDLInvalidateLock lock(FOwner);
    if (!FAppending) {
      // Setting the current mode again is not idle: SetViewMode checks its availability and falls
      // back to the default mode when the new data or grouping no longer allows it.
      FOwner->SetViewMode(FOwner->GetViewMode());
      FOwner->SetEnabled(true);
      FOwner->RestoreBookmark();
      FOwner->UpdateBannerText();
      FOwner->EndLongOperation();
    }
    FGroupingChanged = false;
    FLoading = false;
  }
  FOwner->Invalidate();
  // Posted instead of called, so the check runs from the message queue after this call has
  // returned. If the last row is still in view then, another page is requested, and this repeats
  // until the rows fill the view.
  TZCLMessaging::PostMessage(FMessage, WPARAM(this), 0);
}

void TZDLTableViewFetchDataHelper::CheckLoadOnDemand() {
  TZDLDataController* controller = FOwner->GetDataController();
  if (!controller || FLoading || FPageRequested || !FOwner->GetContent()) return;
  TZCLTreeListNodeList* rows = FOwner->GetAbsoluteVisibleNodes();
  TZCLTreeListNode* last = rows->GetCount() > 0 ? rows->Last() : nullptr;
  if (!last) return;
  // A zero delta means that the last visible row can be shown without scrolling, so the end of the
  // loaded rows has been reached. Any other delta means there are still rows below to scroll to.
  const TPoint delta = FOwner->GetContent()->CalculateScrollToDelta(last, 0, nullptr);
  if (delta.X != 0 || delta.Y != 0) return;
  // Once per page: a complete table starts no fetch, and asking again changes nothing.
  FPageRequested = true;
  RequestNextPage();
}

// Relies on the caller having checked the controller. The argument true asks for a continuation,
// not a fresh load.
void TZDLTableViewFetchDataHelper::RequestNextPage() { FOwner->GetDataController()->FetchTableData(true); }

// ---- sorter ---------------------------------------------------------------------------------

Integer TZDLTableViewSorter::CompareByColumn(TZCLTreeListNode* Left, TZCLTreeListNode* Right, TZCLTreeListColumn* Column) {
  TZDLField* field = static_cast<TZDLTableViewColumn*>(Column)->Field;
  if (!field) return inherited::CompareByColumn(Left, Right, Column);
  const Variant a = static_cast<TZDLTableViewNode*>(Left)->GetFieldValue(field);
  const Variant b = static_cast<TZDLTableViewNode*>(Right)->GetFieldValue(field);
  Integer result;
  switch (field->GetValueKind()) {
    case fvkInteger:
    case fvkFloat: {
      TVariantRelationship relation = vrNotEqual;
      try {
        relation = VarCompareValue(a, b);
      } catch (const Exception&) {
        // Values that cannot be ordered count as equal.
      }
      // Unordered or failed comparisons leave vrNotEqual, which becomes 0 here, so such rows tie
      // instead of aborting the sort.
      result = relation == vrLessThan ? -1 : (relation == vrGreaterThan ? 1 : 0);
      break;
    }
    case fvkFileName: {
      const String x = VarToStr(a), y = VarToStr(b);
      // Splits each path after its last '/', then compares folders before names. "a/b/c" has its
      // last slash at 3, so the head is the first 4 characters, "a/b/", and the name is "c". A
      // name without a slash has an empty head.
      const size_t i = x.find_last_of(u'/'), j = y.find_last_of(u'/');
      const size_t headX = i == String::npos ? 0 : i + 1, headY = j == String::npos ? 0 : j + 1;
      result = zcLogicalCompare(StringView(x).substr(0, headX), StringView(y).substr(0, headY), true);
      if (result == 0) result = zcLogicalCompare(StringView(x).substr(headX), StringView(y).substr(headY), true);
      break;
    }
    default:
      // This result goes back as it is. The sign change for descending order below applies just to
      // the comparisons made in this method.
      return inherited::CompareByColumn(Left, Right, Column);
  }
  return Column->SortDirection == sdDescending ? -result : result;
}

// ---- extended state -------------------------------------------------------------------------

IPtr<IZBLImage> TZDLTableViewExtendedState::FindImage(const Variant& Key) const {
  // Searched one by one because Variant keys are matched by SameValue, which tolerates mixed
  // types. The first match wins; no match gives null.
  for (const auto& [key, image] : Images)
    if (SameValue(key, Key)) return image;
  return nullptr;
}

// ---- engine ---------------------------------------------------------------------------------

TZDLTableViewSubClass::TZDLTableViewSubClass(TComponent* AOwner) : TZDLCustomViewSubClass(AOwner) {
  // The tree list makes plain columns, groups and root; this view's own kinds replace them
  // while they are still empty.
  Free(FColumns);
  FColumns = new TZDLTableViewColumns(this);
  Free(FGroups);
  FGroups = new TZDLTableViewGroups(this);
  FNodeClass = nullptr;
  Free(FStyle);
  FStyle = Create<TZDLStyleTableView>(static_cast<TObject*>(this));
}

// The column sets, helper and painter do not exist until this runs. Changes can be processed
// earlier, which is why ProcessChanges tests FPainter and FFetchDataHelper before using them.
void TZDLTableViewSubClass::AfterConstruction() {
  inherited::AfterConstruction();
  FColumnSets = CreateColumnSets();
  FFilterBoxStyle = CreateFilterBoxStyle();
  FFetchDataHelper = CreateFetchDataHelper();
  FPainter = new TZDLTableViewPainter(this);
  SetZoom(100);
  GetOptionsBehavior()->SetGroupsAllowCollapse(true);
  OnGetNodeGroup = TZCLTreeListGetNodeGroupEvent(this, &TZDLTableViewSubClass::GetNodeGroup);
}

TZDLTableViewSubClass::~TZDLTableViewSubClass() {
  // The helper goes first: its destructor takes it off the message handlers, so no posted check
  // can reach it while the other parts are being freed.
  Free(FFetchDataHelper);
  Free(FFilterBoxStyle);
  Free(FFilterBox);
  Free(FColumnSets);
  Free(FPainter);
}

HRESULT TZDLTableViewSubClass::QueryInterface(const TGUID& IID, void** Obj) {
  const HRESULT result = inherited::QueryInterface(IID, Obj);
  // Interfaces the view does not have itself are looked up on the fetch helper, so a caller
  // holding the view can reach the helper's interfaces through it.
  if (result == S_OK || !FFetchDataHelper) return result;
  return FFetchDataHelper->QueryInterface(IID, Obj);
}

TZDLTableViewColumnSets* TZDLTableViewSubClass::CreateColumnSets() { return Create<TZDLTableViewColumnSets>(this); }
TZDLTableViewFetchDataHelper* TZDLTableViewSubClass::CreateFetchDataHelper() {
  return Create<TZDLTableViewFetchDataHelper>(this);
}
TZDLTableViewFilterBoxStyle* TZDLTableViewSubClass::CreateFilterBoxStyle() { return Create<TZDLTableViewFilterBoxStyle>(); }
TZCLTreeListSorter* TZDLTableViewSubClass::CreateSorter() { return new TZDLTableViewSorter(this); }
TZCLCompoundControlCustomViewInfo* TZDLTableViewSubClass::CreateViewInfo() { return new TZDLTableViewViewInfo(this); }
TZCLHitTestInfo* TZDLTableViewSubClass::CreateHitTest() { return new TZDLTableViewHitTest(this); }

TZCLCompoundControlDragAndDropController* TZDLTableViewSubClass::CreateDragAndDropController() {
  return new TZDLTableViewDragAndDropController(this);
}

// The pointer is cleared as well, so a later call or the destructor does not free the same box
// twice.
void TZDLTableViewSubClass::FreeFilterBox() { FreeAndNil(FFilterBox); }

// The default mode needs nothing. The others need at least one group-by column and the
// controller's consent, so losing the grouping makes them unavailable.
bool TZDLTableViewSubClass::IsViewModeAvailable(TZDLTableViewMode Mode) {
  if (Mode == tvmDefault) return true;
  return GetGroupByList()->GetCount() > 0 && FDataController && FDataController->IsTableViewModeAvailable(Mode);
}

void TZDLTableViewSubClass::SetViewMode(TZDLTableViewMode Mode) {
  // An unavailable mode turns into the default one. Callers use this by passing the current mode:
  // it does nothing while the mode is still allowed and switches away when it is not.
  if (!IsViewModeAvailable(Mode)) Mode = tvmDefault;
  if (Mode == FViewMode) return;
  TLockedUpdate update(this);
  // The drag objects point into the content view info that the new mode replaces.
  if (GetDragAndDropController()) GetDragAndDropController()->Cancel();
  // Must run before FViewMode changes, since the preset is looked up by the current mode;
  // afterwards the old columns would overwrite the new mode's layout.
  if (!IsSwitchingController()) FColumnSets->Save();
  FViewMode = Mode;
  GetOptionsBehavior()->SetGroups(Mode != tvmDefault);
  GetOptionsBehavior()->SetGroupsFocusOnClick(Mode == tvmAlbumThumbnails);
  GetGroups()->SetExpanded(Mode != tvmAlbumThumbnails);
  FColumnSets->Restore();
  Changed(TableViewChangeColumns | ChangeStruct);
  // The content view info depends on the mode, so it is rebuilt after the options and columns are
  // in place.
  RecreateViewInfo();
  ViewModeChanged();
}

void TZDLTableViewSubClass::SetZoom(Integer Value) {
  // Values outside the range are pulled in, not refused: 30 becomes 50 and 250 becomes 200. The
  // comparison uses the limited value, so repeated requests beyond a limit cause no new layout.
  Value = std::clamp(Value, 50, 200);
  if (Value == FZoom) return;
  FZoom = Value;
  LayoutSettingsChanged();
}

void TZDLTableViewSubClass::SetGroupDetailsAreaWidth(Integer Value) {
  // Negative widths collapse to 0, which is also the default used when loading and saving the
  // configuration.
  if (Value < 1) Value = 0;
  if (Value == FGroupDetailsAreaWidth) return;
  FGroupDetailsAreaWidth = Value;
  LayoutSettingsChanged();
}

void TZDLTableViewSubClass::SetBannerText(const String& Text) {
  if (Text == FBannerText) return;
  FBannerText = Text;
  // The banner takes its height from the top of the rows' area, so a new text can move everything
  // below it and needs a new layout, not just a repaint.
  Changed(ChangeSize | ChangeStruct);
}

void TZDLTableViewSubClass::SetShortLinksActive(bool Value) {
  if (Value == FShortLinksActive) return;
  FShortLinksActive = Value;
  if (GetHintController()) GetHintController()->Cancel();
  // The refresh follows the state just set, not the keyboard's.
  FSettingShortLinks = true;
  try {
    UpdateHitTestAtCursor();
  } catch (...) {
    FSettingShortLinks = false;
    throw;
  }
  FSettingShortLinks = false;
}

void TZDLTableViewSubClass::UpdateBannerText() {
  SetBannerText(FDataController ? FDataController->GetTableData()->Text : String());
}

// Emptying the view drops the banner text too, so a reload has to set it again once the rows are
// back.
void TZDLTableViewSubClass::Clear() {
  inherited::Clear();
  SetBannerText(String());
}

// With DropImages false the state returns to 0 but the old picture stays in Image; with true both
// are cleared.
void TZDLTableViewSubClass::ResetGroupImages(bool DropImages) {
  for (Integer i = 0; i < GetGroups()->GetCount(); ++i) {
    auto* group = static_cast<TZDLTableViewGroup*>((*GetGroups())[i]);
    group->ImageState = 0;
    if (DropImages) group->Image = nullptr;
  }
}

String TZDLTableViewSubClass::GetGroupDetailsText(TZDLTableViewGroup* Group, Integer Index) {
  if (!FDataController) return String();
  TZDLDataStorageTableViewGroupDetails* details = FDataController->GetStorage()->GetGroupDetails();
  if (Index < 0 || Index >= details->GetCount()) return String();
  const TZDLDataStorageTableViewGroupDetailsItem& item = details->GetItem(Index);
  TZCLTreeListNodeList* nodes = Group->GetLinks();
  Variant value;
  if (item.Kind == fskAverage || item.Kind == fskSum) {
    Double sum = 0;
    Integer counted = 0;
    for (TZCLTreeListNode* node : *nodes) {
      const Variant v = static_cast<TZDLTableViewNode*>(node)->GetFieldValue(item.Field);
      // Zeros and non-numeric values count as missing and do not lower an average: 4, 0 and 5 give
      // 9 over 2 values, 4.5. The result is rounded to two decimals, and a group without usable
      // values averages 0.
      if (!VarIsNumeric(v) || v.AsDouble() == 0) continue;
      sum += v.AsDouble();
      ++counted;
    }
    if (item.Kind == fskAverage)
      value = Variant(counted > 0 ? Double(RoundTo(sum / counted, -2)) : 0.0);
    else
      value = Variant(sum);
  } else if (TZCLTreeListNode* first = nodes->First()) {
    // The remaining kinds show the value of the group's first row. For a group without rows the
    // value stays unassigned when it goes to the field for display.
    value = static_cast<TZDLTableViewNode*>(first)->GetFieldValue(item.Field);
  }
  return item.Field->GetDisplayText(value);
}

// Builds the group name from the group-by columns in their order, joined by " / ". A column
// without a field adds an empty part but keeps its separator.
void TZDLTableViewSubClass::GetNodeGroup(TObject*, TZCLTreeListNode* Node, String& GroupName) {
  GroupName.clear();
  bool first = true;
  for (TZCLTreeListColumn* column : *GetGroupByList()) {
    if (!first) GroupName += u" / ";
    first = false;
    TZDLField* field = static_cast<TZDLTableViewColumn*>(column)->Field;
    if (field) GroupName += field->GetGroupText(static_cast<TZDLTableViewNode*>(Node)->GetFieldValue(field));
  }
}

void TZDLTableViewSubClass::RecreateColumns() {
  TLockedUpdate update(this);
  TZDLTableViewColumns* columns = GetTableColumns();
  columns->Clear();
  if (FDataController) {
    TZDLFields* fields = FDataController->GetDataProvider()->GetFields();
    columns->BeginUpdate();
    try {
      for (TZDLField* field : *fields) {
        // Fields flagged as hidden get no column, so looking them up by field later returns null.
        if (field->GetFlags() & fflHidden) continue;
        TZDLTableViewColumn* column = columns->Add();
        column->Field = field;
        column->SetCompareMode(tlcmSmart);
        column->SetCanResize(!dynamic_cast<TZDLMarkField*>(field));
        // Fields without the value-filter flag leave Filter null, which ColumnsChanged checks
        // before it looks at the filter.
        column->Filter = (field->GetFlags() & fflValueFilter) ? FDataController->GetColumnFilter(field) : nullptr;
      }
    } catch (...) {
      columns->EndUpdate();
      throw;
    }
    columns->EndUpdate();
    TZDLDataStorageTableViewGroupDetails* groupBy = FDataController->GetStorage()->GetGroupBy();
    for (Integer i = 0; i < groupBy->GetCount(); ++i)
      if (TZDLTableViewColumn* column = columns->FindByField(groupBy->GetItem(i).Field)) GroupBy(column, false);
  }
  // Comes after the grouping, on which the availability of the current mode depends. SetViewMode
  // returns early when the mode stays the same and then restores no layout, hence the explicit
  // Restore at the end.
  SetViewMode(FViewMode);
  columns->Localize(FLocalizationSection);
  FColumnSets->Restore();
}

// Rebuilds the nodes from rows the controller already holds; no fetch is started here. While a
// real load is running the call does nothing, because that load fills the view itself.
void TZDLTableViewSubClass::ReloadData() {
  if (!FFetchDataHelper || FFetchDataHelper->IsLoading()) return;
  FFetchDataHelper->FetchTableDataStarted(false);
  if (FDataController) FFetchDataHelper->FetchTableDataProgress(0, FDataController->GetTableData()->GetRowCount() - 1);
  FFetchDataHelper->FetchTableDataFinished(false);
  UpdateBannerText();
}

// The root's children are the controller's rows, so a request for them becomes a reload; other
// nodes keep the inherited behaviour.
void TZDLTableViewSubClass::DoGetNodeChildren(TZCLTreeListNode* Node) {
  if (Node == GetRootNode())
    ReloadData();
  else
    inherited::DoGetNodeChildren(Node);
}

bool TZDLTableViewSubClass::DoColumnClick(TZCLTreeListColumn* Column) {
  if (inherited::DoColumnClick(Column)) return true;
  // Reached when the inherited click did not handle the column. Just a sole, descending sort
  // column moves on to the unsorted state; with several sort columns this step is not taken.
  if (GetSortByList()->GetCount() != 1 || GetSortByList()->First() != Column || Column->SortDirection != sdDescending)
    return false;
  // The third state of a column: the controller's own order.
  TLockedUpdate update(this);
  Column->SortDirection = sdDefault;
  GetSortByList()->Clear();
  // Nodes are appended in table order, so with the sort list empty the reload brings the
  // controller's order back.
  ReloadData();
  Changed(ChangeSize);
  return true;
}

void TZDLTableViewSubClass::ProcessChanges(TZCLCompoundControlChanges Flags) {
  // Drops the sort flag from one pass after a controller is attached. Otherwise ColumnsChanged
  // would see a sort change with an empty sort list and fetch the data a second time.
  if (FDropSortChange) {
    Flags &= ~TreeListChangeSort;
    FDropSortChange = false;
  }
  if ((Flags & ChangeStruct) && FPainter) FPainter->Reset();
  inherited::ProcessChanges(Flags);
  if (Flags & TableViewChangeColumns) ColumnsChanged(Flags);
  // A taller view or a changed layout can bring the last loaded row into sight without any
  // scrolling, so the check for the next page is made here as well.
  if ((Flags & (ChangeLayout | ChangeSize | ChangeStruct)) && FFetchDataHelper) FFetchDataHelper->CheckLoadOnDemand();
}

void TZDLTableViewSubClass::ColumnsChanged(TZCLCompoundControlChanges Flags) {
  if (!FDataController) return;
  bool emptied = false;
  TZDLTableViewColumns* columns = GetTableColumns();
  for (Integer i = 0; i < columns->GetCount(); ++i)
    if (TZDLTableViewColumn* column = columns->GetColumn(i); !column->GetVisible() && column->Filter && !column->Filter->IsEmpty()) {
      // A hidden column must not go on filtering rows, so its chosen values are removed, and the
      // data is then fetched again without them.
      column->Filter->GetValues()->Clear();
      emptied = true;
    }
  // Removing the last sort column also needs a fresh fetch, to get the controller's order. In the
  // other cases the controller just checks whether the columns now need fields it has not loaded.
  if (emptied || ((Flags & TreeListChangeSort) && GetSortByList()->GetCount() == 0))
    FDataController->FetchTableData(false);
  else
    FDataController->CheckRequiredFields();
}

void TZDLTableViewSubClass::DataControllerAttached() {
  RecreateColumns();
  // The controller's stored mode can be applied just now: RecreateColumns has filled the group-by
  // list that the mode may require.
  if (FDataController) SetViewMode(FDataController->GetTableViewMode());
  FDropSortChange = true;
  Changed(TableViewChangeColumns);
  ReloadData();
  inherited::DataControllerAttached();
}

void TZDLTableViewSubClass::DataControllerDetaching() {
  // Needs the controller still attached, because the layouts live in its storage. The mode is
  // likewise handed to the controller before the view falls back to the default one below.
  FColumnSets->Save();
  if (FDataController) {
    FDataController->CancelTableDataFetch(true);
    FDataController->SetTableViewMode(FViewMode);
  }
  inherited::DataControllerDetaching();
  SetViewMode(tvmDefault);
}

void TZDLTableViewSubClass::DoRefresh() {
  TLockedUpdate update(this);
  // Cached detail texts and pictures belong to the old values, so each group drops them and makes
  // them again on demand.
  for (Integer i = 0; i < GetGroups()->GetCount(); ++i) static_cast<TZDLTableViewGroup*>((*GetGroups())[i])->Reset();
  Changed(ChangeContent);
}

void TZDLTableViewSubClass::ConfigLoad(TZCLIniFile* Ini, const String& Section, const String& Item) {
  inherited::ConfigLoad(Ini, Section, Item);
  // Both values pass through the setters, so a stored zoom of 500 loads as 200 and a negative
  // width as 0.
  SetGroupDetailsAreaWidth(Ini->ReadInteger(Section, Item + u".GroupDetailsAreaWidth", 0));
  SetZoom(Ini->ReadInteger(Section, Item + u".Zoom", 100));
}

void TZDLTableViewSubClass::ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Item) {
  inherited::ConfigSave(Ini, Section, Item);
  // The last argument is the default and has to stay equal to the one ConfigLoad passes for the
  // same key.
  Ini->WriteIntegerDef(Section, Item + u".GroupDetailsAreaWidth", FGroupDetailsAreaWidth, 0);
  Ini->WriteIntegerDef(Section, Item + u".Zoom", FZoom, 100);
}

// ---- state ----------------------------------------------------------------------------------

TMemoryStream* TZDLTableViewSubClass::BookmarkCreateEx(bool WithPosition, bool Extended) {
  // The holder frees the stream if a write throws; Release at the end passes ownership to the
  // caller.
  TObjectHolder<TMemoryStream> stream;
  // Pictures are matched by group key, so the extended form needs an identity field. Without one a
  // plain stream is written with the same layout.
  if (Extended && FIdentityField) {
    auto* state = Create<TZDLTableViewExtendedState>();
    for (Integer i = 0; i < GetGroups()->GetCount(); ++i) {
      auto* group = static_cast<TZDLTableViewGroup*>((*GetGroups())[i]);
      if (group->Image && group->GetLinks()->GetCount() > 0) state->AddImage(group->Key(), group->Image);
    }
    stream.Reset(state);
  } else {
    stream.Reset(Create<TMemoryStream>());
  }
  TZCLTreeListNode* focused = GetFocusedNode();
  const bool hasSelection = HasSelection() && focused && FIdentityField;
  // Layout: a selection byte; if it is 1, the focused key, a focus-on-group byte, the key count
  // and the keys; then the group count with caption and expanded byte for each; last the
  // viewport's X and Y. BookmarkRestore reads in exactly this order.
  stream->WriteBufferData(Byte(hasSelection));
  if (hasSelection) {
    StreamWriteVariant(stream.Get(), static_cast<TZDLTableViewNode*>(focused)->GetFieldValue(FIdentityField));
    stream->WriteBufferData(Byte(GetFocusedGroup() != nullptr));
    StreamWriteInteger(stream.Get(), GetSelectedCount());
    for (Integer i = 0; i < GetSelectedCount(); ++i)
      StreamWriteVariant(stream.Get(), static_cast<TZDLTableViewNode*>(GetSelected(i))->GetFieldValue(FIdentityField));
  }
  StreamWriteInteger(stream.Get(), GetGroups()->GetCount());
  for (Integer i = 0; i < GetGroups()->GetCount(); ++i) {
    TZCLTreeListGroup* group = (*GetGroups())[i];
    WriteUtf8(stream.Get(), group->GetCaption());
    stream->WriteBufferData(Byte(group->GetExpanded()));
  }
  // Without a position 0, 0 is written, which BookmarkRestore takes as a request to scroll to the
  // focused object instead.
  const TPoint viewport = WithPosition && GetContent() ? GetViewport() : TPoint(0, 0);
  StreamWriteInteger(stream.Get(), viewport.X);
  StreamWriteInteger(stream.Get(), viewport.Y);
  return stream.Release();
}

void TZDLTableViewSubClass::BookmarkRestore(TStream* Stream) {
  TObject* target = nullptr;
  {
    TLockedUpdate update(this);
    Byte hasSelection = 0;
    Stream->ReadBufferData(hasSelection);
    TZDLUniqueValues keys;
    bool keysRead = false;
    Variant focusKey;
    Byte focusOnGroup = 0;
    if (hasSelection == 1) {
      StreamReadVariant(Stream, focusKey);
      Stream->ReadBufferData(focusOnGroup);
      // Every key takes at least its tag byte.
      const Integer count = ReadCount(Stream, 1);
      if (count > 0) {
        keys.SetCapacity(count);
        for (Integer i = 0; i < count; ++i) {
          Variant key;
          StreamReadVariant(Stream, key);
          keys.AddValue(key);
        }
        keysRead = true;
      }
    }
    // A group takes at least its caption's count and its expanded byte.
    const Integer groups = ReadCount(Stream, 3);
    for (Integer i = 0; i < groups; ++i) {
      const String caption = ReadUtf8(Stream);
      Byte expanded = 0;
      Stream->ReadBufferData(expanded);
      // Groups are matched by caption. One that no longer exists is skipped, but its bytes have
      // already been read, so the stream stays in step.
      if (TZCLTreeListGroup* group = GetGroups()->Find(caption)) group->SetExpanded(expanded != 0);
    }
    if (keysRead && FIdentityField) {
      while (HasSelection()) GetSelected(GetSelectedCount() - 1)->SetSelected(false);
      TZCLTreeListNode* root = GetRootNode();
      const Integer count = root->GetChildrenList() ? root->GetChildrenList()->GetCount() : 0;
      for (Integer i = 0; i < count; ++i) {
        auto* node = static_cast<TZDLTableViewNode*>(root->GetChild(i));
        const Variant value = node->GetFieldValue(FIdentityField);
        // Rows are found by identity value, not by position, so the selection survives a new
        // order; keys whose rows are gone are ignored.
        if (keys.IndexOf(value) < 0) continue;
        node->SetSelected(true);
        // The first row with the focused key becomes the target, or its group if the focus was on
        // the group and the row still has one.
        if (!target && SameValue(value, focusKey))
          target = focusOnGroup == 1 && node->GetGroup() ? static_cast<TObject*>(node->GetGroup()) : node;
      }
      if (target) SetFocusedObject(target, false, false);
    }
    // The cast succeeds just for bookmarks made in the extended form; for a plain stream no
    // pictures are restored.
    if (auto* state = dynamic_cast<TZDLTableViewExtendedState*>(Stream); state && FIdentityField)
      for (Integer i = 0; i < GetGroups()->GetCount(); ++i) {
        auto* group = static_cast<TZDLTableViewGroup*>((*GetGroups())[i]);
        if (IPtr<IZBLImage> image = state->FindImage(group->Key())) {
          group->Image = image;
          group->ImageState = 2;
        }
      }
  }
  // Scrolling waits until the locked update above has ended, so that it works on the restored
  // groups and rows.
  Integer x = 0, y = 0;
  Stream->ReadBufferData(x);
  Stream->ReadBufferData(y);
  // A stored position wins. With 0, 0 and a focused target the view scrolls to the target; with 0,
  // 0 and no target it goes to the top.
  if (x != 0 || y != 0 || !target) {
    SetViewportX(x);
    SetViewportY(y);
  } else {
    ScrollTo(target, 2, nullptr);
  }
}
