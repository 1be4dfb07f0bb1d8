/*
 * Shows a playlist as a scrolling column of rows, one for a group header and one for an entry, and
 * keeps it in step with the attached storage, its settings and the playlist controller.
 * Notifications end in Changed, which can rebuild the rows, then recalculates the visible range,
 * clamps the scroll position and repaints. Rows carry content coordinates, while mouse input and
 * painting convert through the viewport position and the display area offsets. Keyboard, mouse and
 * drag input goes to the navigator, which holds pointers to rows, so those pointers must be
 * cleared before rows are recycled or freed. While the storage is locked or absent the view counts
 * as busy: it paints a message in place of the rows and holds back most input.
 */
#include "zse/controls/ZSE.Controls.Playlist.View.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "os/OS.Input.h"
#include "rtl/RTL.Classes.Notifications.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zse/engine/ZSE.Hints.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

// Read by FollowPlayback: 1 does not follow the playing entry, 2 follows unless the context menu
// is open, and other values, such as this default, also hold back while the user is at work in the
// list.
Byte GFollowMode = 3;
// Saved viewports by playlist ID: the playlist keeps its place while another one is shown.
std::unordered_map<String, Integer>& SavedViewports() {
  static std::unordered_map<String, Integer> map;
  return map;
}

// Probes of long lists: a row near the visible top is found without walking from row 0.
Integer ProbeStart(const TZSEPlaylistViewItemList* Items, Integer Top) {
  // The result is a row at or before the first visible one, so a forward scan from it misses
  // nothing: rows are stacked, and a row that starts above Top has its predecessors ending above
  // Top too. With 2000 rows the probes are 1500, 1000 and 500, and the first whose top lies above
  // Top wins. When none does, or with 1000 rows or fewer, the scan starts at row 0.
  const Integer count = Items->GetCount();
  if (count <= 1000) return 0;
  for (Integer quarter = 3; quarter >= 1; --quarter) {
    const Integer index = MulDiv(count, quarter, 4);
    if (Items->Get(index)->Origin.Y < Top) return index;
  }
  return 0;
}

}  // namespace

Byte ZSEPlaylistFollowMode() { return GFollowMode; }
void ZSESetPlaylistFollowMode(Byte Value) { GFollowMode = Value; }

// ---- companions ------------------------------------------------------------------------------

TZEPHPlaylistSettings* TZSEPlaylistViewPersistent::GetSettings() const {
  // With a storage attached its own settings win. The common settings stand in while the view has
  // none, so callers get a settings object without testing for a storage.
  if (TZEPHPlaylistStorage* storage = FView->GetStorage()) return storage->GetSettings();
  return PlaylistCommonSettings();
}

bool TZSEPlaylistViewPersistent::ViewFlag(Cardinal Flag) const { return GetSettings()->GetViewFlag(Flag); }

Integer TZSEPlaylistViewPersistent::Scale(Integer Value) const { return ScaleByDPI(Value, FView->GetCurrentDpi()); }

TZCLFont* TZSEPlaylistViewPersistent::TextFont(TZSEFont* Font) {
  // The skin's scaling is applied here, so measuring through TextExtent and drawing with TextFont
  // use the same size. A font taken straight from GetTempFont lacks this step.
  TZCLFont* font = GetTempFont(Font);
  SkinManager()->ScaleFont(font);
  return font;
}

TZCLFont* TZSEPlaylistViewPersistent::TextFont(TZSEFont* Font, TAlphaColor Color) {
  TZCLFont* font = TextFont(Font);
  font->SetAlphaColor(Color);
  return font;
}

TSize TZSEPlaylistViewPersistent::TextExtent(TZSEFont* Font, const String& Text) {
  return MeasureTextSize(TextFont(Font), Text);
}

// ---- rows ------------------------------------------------------------------------------------

TZSEPlaylistViewItem::TZSEPlaylistViewItem(TZSEPlaylistViewItemList* AOwner, TObject* AData,
                                           TZSEPlaylistViewItemCustomViewInfo* AViewInfo, const TPoint& AOrigin)
    : Data(AData),
      IsEntry(dynamic_cast<TZEPHPlaylistItem*>(AData) != nullptr),
      Owner(AOwner),
      Origin(AOrigin),
      ViewInfo(AViewInfo) {}

Byte TZSEPlaylistViewItem::GetState() {
  Byte state = 0;
  if (TZEPHPlaylistItem* entry = Entry()) {
    TZEPHPlaylistStorage* storage = entry->GetStorage();
    // The test for zero or more keeps an entry outside the queue from matching a cursor that is
    // itself negative. With index -1 and cursor -1, a bare comparison would mark the entry as
    // playing.
    if (storage != nullptr && entry->GetPlaybackQueueIndex() >= 0 &&
        entry->GetPlaybackQueueIndex() == storage->GetPlaybackCursor())
      state |= zpvsPlaying;
    if (entry->IsSelected()) state |= zpvsSelected;
    if (entry->HasItemFlag(zpifFileNotFound)) state |= zpvsDead;
  } else if (Group()->AllSelected() || Group()->GetItems()->GetCount() == 0) {
    state |= zpvsSelected;
  }
  if (Owner->GetView()->GetNavigator()->GetFocused() == this) state |= zpvsFocused;
  return state;
}

bool TZSEPlaylistViewItem::IsSelected() const {
  if (TZEPHPlaylistItem* entry = Entry()) return entry->IsSelected();
  return Group()->AllSelected();
}

void TZSEPlaylistViewItem::SetSelected(bool Value) {
  if (TZEPHPlaylistItem* entry = Entry()) {
    entry->SetSelected(Value);
    return;
  }
  TZSEPlaylistView* view = Owner->GetView();
  // Deselecting goes to the whole group even under a filter, so entries without rows lose their
  // selection too. Selecting with a search string set takes the loop below, where each entry costs
  // a linear search of the rows.
  if (!Value || view->GetSearchString().empty()) {
    Group()->SetSelected(Value);
    return;
  }
  // Filtered: only the entries that have rows.
  TZEPHPlaylistItems* entries = Group()->GetItems();
  for (Integer i = 0; i < entries->GetCount(); ++i)
    if (Owner->Find(entries->Get(i)) != nullptr) entries->Get(i)->SetSelected(true);
}

Integer TZSEPlaylistViewItem::Index() const { return Owner->IndexOf(const_cast<TZSEPlaylistViewItem*>(this)); }

void TZSEPlaylistViewItem::Draw(TZSERenderBuffer* Target, Integer RowIndex) {
  const TPoint saved = Target->MoveOrigin(Origin.X, Origin.Y);
  // The view info is shared by the rows of its kind, so the index has to be set right before its
  // Draw. It draws in row coordinates, which is why the origin is moved first.
  ViewInfo->Index = RowIndex;
  const Byte state = GetState();
  ViewInfo->Draw(Target, Data, state);
  Target->RestoreOrigin(saved);
  TZSEPlaylistView* view = Owner->GetView();
  // From here on the origin is back at the content's, so the drop mark takes Bounds() as it stands
  // and the focus rectangle has to be offset by the row's origin. Both come after the row so that
  // they lie on top of it.
  const Integer marker = view->GetNavigator()->GetDragDrop()->MarkerPositionFor(this);
  if (marker != 0) view->GetPainter()->DrawDropMark(Target, Bounds(), marker);
  if (state & zpvsFocused) {
    TRect r = ViewInfo->GetBackgroundBounds();
    r.Offset(Origin.X, Origin.Y);
    view->GetPainter()->DrawFocusRect(Target, r);
  }
}

// Spare rows are no longer items of the list, so clearing the list would not free them.
TZSEPlaylistViewItemList::~TZSEPlaylistViewItemList() { ReleaseSpares(); }

void TZSEPlaylistViewItemList::Recycle() {
  Pointer* rows = GetList();
  const Integer count = GetCount();
  // Reserved before a row is moved: if the allocation throws, the list is still whole, and the
  // pushes below need no further memory.
  FSpares.reserve(FSpares.size() + static_cast<size_t>(count));
  // Nulled first: a null item leaves the list unnotified, so the row is not freed. Taken last
  // first, so the next build fills the rows in their old order.
  for (Integer i = count - 1; i >= 0; --i) {
    FSpares.push_back(static_cast<TZSEPlaylistViewItem*>(rows[i]));
    rows[i] = nullptr;
  }
  SetCount(0);
}

TZSEPlaylistViewItem* TZSEPlaylistViewItemList::AddRow(TObject* AData, bool AIsEntry,
                                                        TZSEPlaylistViewItemCustomViewInfo* AViewInfo,
                                                        const TPoint& AOrigin) {
  TZSEPlaylistViewItem* row;
  // A row from the spares keeps its Owner, since it came from this same list, and takes the rest
  // from the arguments. A new row works out IsEntry from the type of its data, so AIsEntry has to
  // agree with AData or the two paths would give different rows.
  if (FSpares.empty()) {
    row = Create<TZSEPlaylistViewItem>(this, AData, AViewInfo, AOrigin);
  } else {
    row = FSpares.back();
    FSpares.pop_back();
    row->Data = AData;
    row->IsEntry = AIsEntry;
    row->Origin = AOrigin;
    row->ViewInfo = AViewInfo;
  }
  // The holder owns the row until the list has taken it, so a failing Add does not leak a row that
  // is in neither the list nor the spares.
  TObjectHolder<TZSEPlaylistViewItem> held(row);
  Add(row);
  return held.Release();
}

void TZSEPlaylistViewItemList::ReleaseSpares() {
  for (TZSEPlaylistViewItem* row : FSpares) Free(row);
  FSpares.clear();
  FSpares.shrink_to_fit();
}

TZSEPlaylistViewItem* TZSEPlaylistViewItemList::Find(const TObject* Data) const {
  // Returns the first row with this data. The pointer is compared and not followed, so
  // RebuildItems can pass the address of an entry that no longer exists and get null back.
  if (Data == nullptr) return nullptr;
  for (Integer i = 0; i < GetCount(); ++i)
    if (Get(i)->Data == Data) return Get(i);
  return nullptr;
}

TZSEPlaylistViewItem* TZSEPlaylistViewItemList::HitTest(const TPoint& P, Integer& Code) const {
  Code = -1;
  // Rows are ordered by their tops: start near the point.
  Integer first = 0, last = 0;
  // A rectangle one pixel high picks the row under the point. With rows 20 high starting at 0 and
  // P.Y at 50, the bottom must be above 50 and the top below 51, which leaves row 2, spanning 40
  // to 60. The row's own test then decides the code, so a point beside the row still gives -1.
  GetVisibleRange(TRect(P.X, P.Y, P.X + 1, P.Y + 1), first, last);
  if (first < 0) return nullptr;
  for (Integer i = first; i <= last; ++i) {
    const Integer code = Get(i)->HitTest(P);
    if (code != -1) {
      Code = code;
      return Get(i);
    }
  }
  return nullptr;
}

void TZSEPlaylistViewItemList::GetVisibleRange(const TRect& Visible, Integer& First, Integer& Last) const {
  // Both ends are inclusive, and both are -1 when no row reaches below the visible top. With rows
  // 20 high and a visible span of 30 to 70, row 1 (20 to 40) is the first and row 3 (60 to 80) the
  // last, as row 4 starts at 80. The first row is not compared with the visible bottom, so callers
  // check the rows they get.
  First = Last = -1;
  const Integer count = GetCount();
  for (Integer i = ProbeStart(this, Visible.Top); i < count; ++i)
    if (Get(i)->Bounds().Bottom > Visible.Top) {
      First = i;
      break;
    }
  if (First < 0) return;
  Last = First;
  while (Last + 1 < count && Get(Last + 1)->Origin.Y < Visible.Bottom) ++Last;
}

// ---- hints -----------------------------------------------------------------------------------

TZSEPlaylistViewHintController::TZSEPlaylistViewHintController(TZSEPlaylistView* AView)
    : TZCLHintController(nullptr), FView(AView) {}

String TZSEPlaylistViewHintController::FontText() const {
  TFont font;
  font.Assign(
      FView->GetResources()->GetItemLine1Fonts()->GetFont(TZSEPlaylistViewResourcesItemFonts::Normal)->GetFont());
  SkinManager()->ScaleFont(&font);
  return HintFontText(&font);
}

TZCLHintData TZSEPlaylistViewHintController::RowHint(TZSEPlaylistViewItem* Row, const TPoint& P) {
  // Data with an empty text means that no hint is wanted, and ShowRowHint turns it into a cancel.
  // The texts are measured with the fonts of the row's present state, so the same text may be cut
  // in one state and fit in another.
  TZCLHintData data = InitHintInfo();
  const TPoint content = FView->ToContent(P);
  const TPoint local(content.X - Row->Origin.X, content.Y - Row->Origin.Y);
  TZSEPlaylistViewPainter* painter = FView->GetPainter();
  const Byte state = Row->GetState();
  TRect area;
  if (TZEPHPlaylistItem* entry = Row->Entry()) {
    const TZSEPlaylistViewItemViewInfo* info = FView->GetItemViewInfo();
    const String line1 = entry->GetDisplayText();
    const bool two = !info->Line2Rect.IsEmpty();
    const String line2 = two ? entry->GetDisplayText2() : String();
    const bool over = (info->Line1Rect.Contains(local) && !line1.empty()) ||
                      (two && info->Line2Rect.Contains(local) && !line2.empty());
    // One line being too wide is enough, and the pointer may be over the other one: the hint then
    // shows both lines and covers the area of both.
    const bool cut = painter->TextExtent(painter->Line1Font(state), line1).cx > info->Line1Rect.Width() ||
                     (two && painter->TextExtent(painter->Line2Font(state), line2).cx > info->Line2Rect.Width());
    if (!over || !cut) return data;
    data.Text = two ? line1 + u"\r\n" + line2 : line1;
    area = info->Line1Rect;
    if (two) area.Bottom = info->Line2Rect.Bottom;
  } else {
    TZEPHPlaylistGroup* group = Row->Group();
    area = FView->GetGroupViewInfo()->TextRect;
    const String text =
        painter->ViewFlag(zpvfShowDuration) && group->GetDuration() > 0 ? group->ToString() : group->GetDisplayText();
    if (!area.Contains(local) || painter->TextExtent(painter->HeaderFont(state), text).cx <= area.Width()) return data;
    data.Text = text;
  }
  // Content to control coordinates, as the rows are painted.
  const TRect offsets = painter->DisplayAreaOffsets();
  const TPoint viewport = FView->GetViewportPosition();
  // The reverse of ToContent. An area at 5 in a row at 400, with a top offset of 2 and the
  // viewport at 300, lands at 5 + 400 + 2 - 300 = 107 in the control.
  area.Offset(Row->Origin.X + offsets.Left - viewport.X, Row->Origin.Y + offsets.Top - viewport.Y);
  const TPoint topLeft = FView->LocalToScreen(area.TopLeft());
  data.ScreenBounds = TRect(topLeft.X, topLeft.Y, topLeft.X + area.Width(), topLeft.Y + area.Height());
  data.AlignHorz = 0;
  data.AlignVert = 1;
  data.Font = FontText();
  return data;
}

void TZSEPlaylistViewHintController::ShowRowHint(TZSEPlaylistViewItem* Row, const TPoint& P) {
  const TZCLHintData data = RowHint(Row, P);
  if (data.Text.empty())
    Cancel();
  else
    Update(Row, FView->LocalToScreen(P), data);
}

TZCLHintWindow* TZSEPlaylistViewHintController::CreateHintWindow(TObject* HintObject, const TZCLHintData& HintData) {
  TZCLHintWindow* window = Create<TZSEHintWindow>(static_cast<TComponent*>(GetOwnerControl(HintObject, HintData)));
  window->UpdateFont(FontText());
  return window;
}

TControl* TZSEPlaylistViewHintController::GetOwnerControl(TObject*, const TZCLHintData&) {
  // Gives null for a view without a parent, which has no form to own the window.
  return FView->GetParent() ? dynamic_cast<TControl*>(FView->GetForm()) : nullptr;
}

// ---- the view --------------------------------------------------------------------------------

TZSEPlaylistView::TZSEPlaylistView(TComponent* AOwner) : TZSEControl(AOwner) {
  // Notification only lets the dragging forget a removed source.
  DeclareRemovalNotification(this);
}

TZSEPlaylistView::~TZSEPlaylistView() {
  // BeforeDestruction has already detached the storage, which needs the navigator and the rows, so
  // what is left here is freeing the helper objects.
  Free(FItemViewInfo);
  Free(FGroupViewInfo);
  Free(FSearchFilter);
  Free(FResources);
  Free(FPainter);
  Free(FItems);
  Free(FNavigator);
  Free(FCallout);
}

void TZSEPlaylistView::SetCallout(TZSEPlaylistViewCallout* Value) {
  // The view owns the callout: the old one is freed here and the last one in the destructor.
  // Setting the same pointer again must return early, or the callout would be freed and then kept.
  if (Value == FCallout) return;
  Free(FCallout);
  FCallout = Value;
  Invalidate();
}

void TZSEPlaylistView::AfterConstruction() {
  FNavigator = Create<TZSEPlaylistViewNavigator>(this);
  FItems = Create<TZSEPlaylistViewItemList>(this);
  FSearchFilter = Create<TZCLSearchString>();
  FGroupViewInfo = CreateGroupViewInfo();
  FItemViewInfo = CreateItemViewInfo();
  FResources = CreateResources();
  FPainter = CreatePainter();
  TZSEControl::AfterConstruction();
  PlaylistController()->AddListener(static_cast<IZEPHPlaylistControllerListener*>(this));
  // Changed and Calculate do nothing until this is set, so notifications that arrive earlier
  // cannot reach helper objects that do not exist yet. The metrics and the storage come after it
  // because attaching a storage builds rows.
  FConstructed = true;
  FPainter->CalculateMetrics();
  SetStorage(PlaylistController()->GetActiveStorage());
  ControllerChanged(63);
}

void TZSEPlaylistView::BeforeDestruction() {
  // Taken only if it exists, so that closing the view does not bring a controller to life. The
  // listener goes first, so the controller cannot hand over another storage, and the storage is
  // detached while the navigator and the rows are still there.
  if (TZEPHPlaylistController* controller = PlaylistControllerIfExists())
    controller->RemoveListener(static_cast<IZEPHPlaylistControllerListener*>(this));
  SetStorage(nullptr);
  FConstructed = false;
  TZSEControl::BeforeDestruction();
}

void TZSEPlaylistView::DeclareProperties(TClassDeclaration<TZSEPlaylistView>& D) {
  using T = TZSEPlaylistView;
  D.Property(u"SearchString", &T::GetSearchString, &T::SetSearchString).Default(String());
  D.Property(u"ParentBackground", &T::GetParentBackground, &T::SetParentBackground).Default(false);
  D.Property(u"Resources", &T::GetResources, &T::SetResources);
  D.Event(u"OnCalloutClick", &T::OnCalloutClick);
  D.Event(u"OnGetDropToIndex", &T::OnGetDropToIndex);
  D.Event(u"OnItemDblClick", &T::OnItemDblClick);
  D.Event(u"OnShowInfo", &T::OnShowInfo);
  D.Event(u"OnStartIncrementalSearch", &T::OnStartIncrementalSearch);
  D.Event(u"OnUpdateStatistics", &T::OnUpdateStatistics);
}

TZSEPlaylistViewItemGroupViewInfo* TZSEPlaylistView::CreateGroupViewInfo() {
  return Create<TZSEPlaylistViewItemGroupViewInfo>(this);
}

TZSEPlaylistViewItemViewInfo* TZSEPlaylistView::CreateItemViewInfo() { return Create<TZSEPlaylistViewItemViewInfo>(this); }

TZSEPlaylistViewPainter* TZSEPlaylistView::CreatePainter() { return Create<TZSEPlaylistViewPainter>(this); }

TZSEPlaylistViewResources* TZSEPlaylistView::CreateResources() {
  return Create<TZSEPlaylistViewResources>(this, TZSEOptionsChangeEvent(this, &TZSEPlaylistView::ResourcesChanged));
}

void TZSEPlaylistView::ResourcesChanged(TZSEOptionsPersistent*) {
  // The resources are created before the painter, so a change raised in between arrives without
  // one.
  if (FPainter == nullptr) return;
  FPainter->ResourcesChanged();
  Changed(true);
}

void TZSEPlaylistView::SetParentBackground(bool Value) {
  if (Value == FParentBackground) return;
  FParentBackground = Value;
  Invalidate();
}

void TZSEPlaylistView::SetStorage(TZEPHPlaylistStorage* Value) {
  if (Value == FStorage) return;
  // The old storage has to be let go while FStorage still points at it, since the listeners and
  // the saved viewport are reached through it. The same steps serve a null Value, which leaves the
  // view empty and busy.
  DetachStorage();
  FStorage = Value;
  StorageAttached();
}

void TZSEPlaylistView::DetachStorage() {
  if (FStorage == nullptr) return;
  // Must come before the rows are cleared and FStorage is reset, because the position is filed
  // under the storage's ID.
  SaveViewport();
  FStorage->GetListeners()->Remove(static_cast<IZEPHPlaylistStorageChangeListener*>(this));
  FStorage->GetSettings()->RemoveListener(this);
  FNavigator->CancelSearch();
  // The navigator's row pointers go before Clear frees the rows, and the visible range is reset so
  // that painting does not index into an empty list.
  FNavigator->ClearRowReferences();
  FContentViewInfo.FirstVisible = FContentViewInfo.LastVisible = -1;
  FItems->Clear();
  FItems->ReleaseSpares();
  FStorage = nullptr;
  // UpdateLockChanged flips the lock flag instead of setting it, so the next storage has to start
  // from false. Deferred work of the old storage is dropped with it.
  FStorageLocked = false;
  FRowsStale = false;
  FDeferredCalculation = 0;
}

void TZSEPlaylistView::StorageAttached() {
  if (FStorage != nullptr) {
    // Loaded before the view listens, so changes raised by the load do not come back through this
    // listener. The rows are then built once by Changed.
    FStorage->EnsureLoaded();
    FStorage->GetListeners()->Add(static_cast<IZEPHPlaylistStorageChangeListener*>(this));
    FStorage->GetSettings()->AddListener(this);
  }
  UpdateBusy();
  Changed(true);
  if (FStorage != nullptr) {
    // A playlist without a focused entry gets the focus on the entry at its playback cursor. The
    // viewport is restored after the rows exist, since the position is clamped against their
    // height.
    if (FStorage->GetFocusedEntry() == nullptr) FStorage->SetFocusedObject(FStorage->GetPlaybackCursorItem());
    RestoreViewport();
  }
  StatisticsChanged();
}

void TZSEPlaylistView::UpdateBusy() {
  // DrawBackground shows the loading message instead of the rows in this state, and the key and
  // mouse handlers do not reach the navigator.
  const bool busy = FStorage == nullptr || FStorageLocked;
  if (busy == FBusy) return;
  FBusy = busy;
  Invalidate();
}

void TZSEPlaylistView::Changed(bool Rebuild) {
  if (!FConstructed || GetComponentState().Contains(csDestroying)) return;
  // The order matters: the hint goes before the rows it was made for, the visible range is worked
  // out on the new rows, and the scroll position is clamped last, when the new content height is
  // known. Without Rebuild the rows keep their old origins and only the measurements are renewed.
  FNavigator->GetHintController()->Cancel();
  if (Rebuild) RebuildItems();
  Calculate(3);
  ViewportChanged();
  Invalidate();
}

void TZSEPlaylistView::Calculate(Byte Flags) {
  if (!FConstructed) return;
  // Between the opening of an update bracket and the next rebuild the rows may refer to entries
  // that are gone, and the loop below reads those entries. The flags are collected instead, and
  // UpdateLockChanged runs them once: requests for 1 and 2 end as a single Calculate(3).
  if (FRowsStale) {
    FDeferredCalculation |= Flags;
    return;
  }
  TZSEPlaylistViewContentViewInfo& info = FContentViewInfo;
  // In content coordinates, as the rows are.
  const TRect viewport = GetViewportRect();
  // With the viewport at 500 and a display height of 300 this spans 500 to 800, whatever the
  // display offsets are.
  info.VisibleRect = TRect(0, FViewportPosition.Y, viewport.Width(), FViewportPosition.Y + viewport.Height());
  FItems->GetVisibleRange(info.VisibleRect, info.FirstVisible, info.LastVisible);
  info.HasStreamEntry = false;
  info.MaxNumber = 0;
  if (info.FirstVisible >= 0 && FStorage != nullptr) {
    const bool continuous = FPainter->ViewFlag(zpvfContinuousNumbering) ||
                            !FStorage->GetSettings()->GetGroupingFlag(zpsfGrouping);
    for (Integer i = info.FirstVisible; i <= info.LastVisible; ++i) {
      TZEPHPlaylistItem* entry = FItems->Get(i)->Entry();
      if (entry == nullptr) continue;
      if (entry->HasItemFlag(zpifIsInternetStream)) info.HasStreamEntry = true;
      // Zero-based: the entry's index in the playlist, or the last index within its group. A
      // visible entry in a group of 12 counts as 11 even if it is the group's first, so the figure
      // does not change while scrolling inside that group.
      const Integer number = continuous || entry->GetGroup() == nullptr
                                 ? entry->GetIndex()
                                 : entry->GetGroup()->GetItems()->GetCount() - 1;
      info.MaxNumber = std::max(info.MaxNumber, number);
    }
  }
  FGroupViewInfo->Calculate(Flags);
  FItemViewInfo->Calculate(Flags);
}

void TZSEPlaylistView::RebuildItems() {
  TZSEPlaylistViewItem* focusedRow = FNavigator->GetFocused();
  TZSEPlaylistViewItem* anchorRow = FNavigator->GetAnchor();
  // The data is remembered and not the rows, since the rows are about to be reused for other data.
  // The two addresses serve for comparison alone: an entry may have been removed by now.
  TObject* focused = focusedRow ? focusedRow->Data : nullptr;
  TObject* anchor = anchorRow ? anchorRow->Data : nullptr;
  FNavigator->ClearRowReferences();
  // The rows may point at entries that are gone: nothing reads them before they are cleared.
  FItems->Recycle();
  // Has to be cleared before the next line, or Calculate would put the work off and the rows would
  // be stacked with outdated heights. Calculate(1) runs on an empty list, so it renews the heights
  // without touching an entry.
  FRowsStale = false;
  Calculate(1);
  try {
    if (FStorage != nullptr) {
      const TRect offsets = FPainter->ContentOffsets();
      TPoint origin(offsets.Left, offsets.Top);
      TZEPHPlaylistGroup* lastGroup = nullptr;
      const bool filtered = !FSearchFilter->GetIsEmpty();
      const bool numeric = filtered && FSearchFilter->IsNumeric();
      TZEPHPlaylistItems* entries = FStorage->GetItems();
      // One comparison bracket for the whole list: the lock and the locale are taken once.
      if (filtered) FSearchFilter->BeginCompare();
      try {
        for (Integer i = 0; i < entries->GetCount(); ++i) {
          TZEPHPlaylistItem* entry = entries->Get(i);
          TZEPHPlaylistGroup* group = entry->GetGroup();
          if (filtered) {
            FSearchFilter->RestartCompare();
            FSearchFilter->CompareCore(entry->GetFileName());
            FSearchFilter->CompareCore(entry->GetDisplayText());
            FSearchFilter->CompareCore(entry->GetDisplayText2());
            // The group's name is compared for its first entry only, so a search for the name
            // finds one entry per group and not the whole group.
            if (group != nullptr && group->GetItems()->First() == entry) FSearchFilter->CompareCore(group->GetName());
            // Numbers are matched as shown to the user, from 1: the entry at index 11 offers "12",
            // its place in the full playlist and not among the found rows.
            if (numeric) FSearchFilter->CompareCore(IntToStr(i + 1));
            if (!FSearchFilter->GetAllFound()) continue;
          }
          // Reached only by an entry that passed the filter, so a group without a match gets no
          // header. The test is against the group before, so entries of one group that are not
          // adjacent in the playlist get a header for each run.
          if (group != nullptr && group != lastGroup) {
            FItems->AddRow(group, false, FGroupViewInfo, origin);
            origin.Y += FGroupViewInfo->Height;
            lastGroup = group;
          }
          // A collapsed group shows its header alone, but a search opens it so that matches are
          // not hidden. With a header of 24 and entries of 20 from 0, a group of two takes 0, 24
          // and 44, and the next header starts at 64.
          if (group == nullptr || group->GetExpanded() || filtered) {
            FItems->AddRow(entry, true, FItemViewInfo, origin);
            origin.Y += FItemViewInfo->Height;
          }
        }
      } catch (...) {
        // The bracket holds a lock, so it has to be closed on the failing path as well before the
        // exception goes on.
        if (filtered) FSearchFilter->EndCompare();
        throw;
      }
      if (filtered) FSearchFilter->EndCompare();
    }
  } catch (...) {
    // After a failure the navigator gets the rows that were built, or null, so it holds no pointer
    // into the recycled ones.
    FNavigator->SetFocused(FItems->Find(focused), false);
    FNavigator->SetAnchor(FItems->Find(anchor));
    throw;
  }
  TZSEPlaylistViewItem* row = FItems->Find(focused);
  // When the old focused row is gone, for example inside a group now collapsed, the storage's
  // focused entry is tried before the view goes without a focused row.
  if (row == nullptr && FStorage != nullptr) row = FItems->Find(FStorage->GetFocusedEntry());
  FNavigator->SetFocused(row, false);
  FNavigator->SetAnchor(FItems->Find(anchor));
}

void TZSEPlaylistView::GetContentMetrics(Integer& Content, Integer& Min, Integer& Page, Integer& Position) {
  TZSEPlaylistViewItem* last = FItems->Last();
  // The content ends below the last row plus the bottom offset. An empty list has the height 0 and
  // cannot scroll.
  Content = last ? last->Bounds().Bottom + FPainter->ContentOffsets().Bottom : 0;
  Min = 0;
  Page = GetViewportRect().Height();
  Position = FViewportPosition.Y;
}

TRect TZSEPlaylistView::GetViewportRect() {
  const TRect offsets = FPainter->DisplayAreaOffsets();
  return TRect(offsets.Left, offsets.Top, GetWidth() - offsets.Right, GetHeight() - offsets.Bottom);
}

TPoint TZSEPlaylistView::ToContent(const TPoint& P) {
  const TRect offsets = FPainter->DisplayAreaOffsets();
  return TPoint(P.X + FViewportPosition.X - offsets.Left, P.Y + FViewportPosition.Y - offsets.Top);
}

void TZSEPlaylistView::SetViewportPosition(const TPoint& Value) {
  Integer content, min, page, position;
  GetContentMetrics(content, min, page, position);
  // The lower limit is applied last, so content shorter than the page stays at 0. With content
  // 1000 and page 300, a wish for 900 becomes 700; with content 200 the upper limit is -100 and
  // the result 0.
  const TPoint clamped(0, std::max(0, std::min(Value.Y, content - page)));
  if (clamped == FViewportPosition) return;
  FViewportPosition = clamped;
  FNavigator->GetHintController()->Cancel();
  Calculate(2);
  ViewportChanged();
  Invalidate();
}

void TZSEPlaylistView::ViewportChanged() {
  // Clamped again: the content may have shrunk.
  Integer content, min, page, position;
  GetContentMetrics(content, min, page, position);
  const TPoint clamped(0, std::max(0, std::min(FViewportPosition.Y, content - page)));
  if (clamped != FViewportPosition) {
    FViewportPosition = clamped;
    Invalidate();
  }
  // Runs even if the position was kept, as the rows or the page height may have changed under it.
  Calculate(2);
}

void TZSEPlaylistView::ScrollBy(Integer DY) {
  if (DY != 0) SetViewportPosition(TPoint(0, FViewportPosition.Y + DY));
}

void TZSEPlaylistView::MakeVisible(TZSEPlaylistViewItem* Row, bool WithMargin) {
  if (Row == nullptr) return;
  TRect visible = FContentViewInfo.VisibleRect;
  // The margin keeps one entry visible beyond the row. With 100 to 400 visible and entries 20
  // high, the limits become 120 and 380; a row from 390 to 410 scrolls by 30, which leaves it 20
  // above the new bottom at 430. Near the ends of the list the clamping takes the margin back.
  if (WithMargin) {
    visible.Top += FItemViewInfo->Height;
    visible.Bottom -= FItemViewInfo->Height;
  }
  const TRect r = Row->Bounds();
  if (r.Top < visible.Top)
    ScrollBy(r.Top - visible.Top);
  else if (r.Bottom > visible.Bottom)
    ScrollBy(r.Bottom - visible.Bottom);
}

Integer TZSEPlaylistView::HitTest(const TPoint& P, TZSEPlaylistViewItem*& Row) {
  Row = nullptr;
  // The callout is painted above the rows, so it is asked first, and Row stays null for it. Points
  // outside the client area count only while the drag and drop state is 2.
  if (FCallout && FCallout->Bounds.Contains(P)) return FCallout->HitTest(P);
  if (!GetClientRect().Contains(P) && FNavigator->GetDragDrop()->State != 2) return -1;
  Integer code = -1;
  Row = FItems->HitTest(ToContent(P), code);
  return code;
}

void TZSEPlaylistView::SetSelectionFrame(const TRect& Value) {
  if (Value == FSelectionFrame) return;
  // In content coordinates: DrawRows paints the frame with the origin moved, so it scrolls along
  // with the rows.
  FSelectionFrame = Value;
  Invalidate();
}

String TZSEPlaylistView::GetSearchString() const { return FSearchFilter ? FSearchFilter->GetValue() : String(); }

void TZSEPlaylistView::SetSearchString(const String& Value) {
  if (Value == GetSearchString()) return;
  // Done before the filter changes, so that entries about to lose their rows do not stay selected
  // out of sight.
  if (FStorage != nullptr) FStorage->DeselectAll();
  FSearchFilter->SetValue(Value);
  Changed(true);
  TZSEPlaylistViewItem* row = FStorage ? FItems->Find(FStorage->GetFocusedEntry()) : nullptr;
  // If the focused entry has no row, the selection moves to the top of the result. Row 0 is
  // usually a group header, in which case row 1 is taken if there is one.
  if (row == nullptr && FItems->GetCount() > 0) {
    row = FItems->Get(0);
    if (!row->IsEntry && FItems->GetCount() >= 2) row = FItems->Get(1);
  }
  if (row != nullptr) FNavigator->Select(row, 3);
  SearchStringChanged();
}

void TZSEPlaylistView::SaveViewport() {
  if (FStorage != nullptr && !FStorage->GetID().empty()) SavedViewports()[FStorage->GetID()] = FViewportPosition.Y;
}

void TZSEPlaylistView::RestoreViewport() {
  if (FStorage == nullptr) return;
  auto it = SavedViewports().find(FStorage->GetID());
  if (!FStorage->GetID().empty() && it != SavedViewports().end()) {
    // Clamped positions are 0 or more, so -1 differs from the new one and SetViewportPosition does
    // not return early, even for a saved 0. A saved position beyond the present content is clamped
    // like any other.
    FViewportPosition = TPoint(0, -1);  // forces the change through
    SetViewportPosition(TPoint(0, it->second));
    return;
  }
  if (TZSEPlaylistViewItem* row = FItems->Find(FStorage->GetPlaybackCursorItem()))
    MakeVisible(row, true);
  else
    SetViewportPosition(TPoint());
}

void TZSEPlaylistView::StatisticsChanged() {
  if (OnUpdateStatistics) OnUpdateStatistics(this);
}

void TZSEPlaylistView::DoGetDropToIndex(TObject* Target, const TPoint& P, TZEPHPlaylistDropToPosition& Position,
                                        bool& Allow) {
  if (OnGetDropToIndex) OnGetDropToIndex(Target, P, Position, Allow);
}

// ---- notifications ---------------------------------------------------------------------------

void TZSEPlaylistView::StorageChanged(Word Flags) {
  // The playing entry only matters to the figures of the remaining duration.
  if (!PlaylistCommonSettings()->GetOption(zpoShowRemainingDuration)) Flags &= ~zpcPlaybackCursor;
  // The rebuild comes first, because the steps below look up rows. The focus follows before
  // zpcMakeVisible, which scrolls to the navigator's focused row.
  if (Flags & zpcContent) Changed(true);
  if (Flags & (zpcSelection | zpcEntryInfo | zpcPlaybackSwitch | zpcItemList)) Calculate(2);
  if (Flags & (zpcSelection | zpcPlaybackCursor | zpcEntryInfo | zpcReadOnly | zpcPlaybackSwitch | zpcFocus |
               zpcItemList | zpcPlaybackPosition))
    StatisticsChanged();
  if ((Flags & zpcFocus) && FStorage != nullptr) {
    TZSEPlaylistViewItem* row = FItems->Find(FStorage->GetFocusedEntry());
    // A focused entry without a row, hidden by the filter or by a collapsed group, leaves the
    // navigator's focus where it was. It is cleared only when the storage has no focused entry at
    // all.
    if (row != nullptr || FStorage->GetFocusedEntry() == nullptr) FNavigator->SetFocused(row, false);
  }
  if (Flags & zpcMakeVisible) MakeVisible(FNavigator->GetFocused(), true);
  if (Flags & (zpcSelection | zpcPlaybackCursor | zpcEntryInfo | zpcPlaybackSwitch | zpcFileState | zpcFocus |
               zpcItemList))
    Invalidate();
}

void TZSEPlaylistView::Changed(TZEPHPlaylistStorage* Storage, Word Flags, void*) {
  if (Storage == FStorage) StorageChanged(Flags);
}

void TZSEPlaylistView::SettingsChanged(Byte Kinds) {
  if (Kinds & zpskCommonOption) StatisticsChanged();
  if (Kinds & zpskView) Changed(true);
  if (Kinds & zpskLineFormats) Invalidate();
}

void TZSEPlaylistView::ControllerChanged(Byte Kinds) {
  // The active storage is switched first, so that following the playback works on the rows of the
  // new playlist.
  if (Kinds & zpccActiveStorage) SetStorage(PlaylistController()->GetActiveStorage());
  if (Kinds & zpccPlaybackStarted) FollowPlayback();
  if (Kinds & zpccQueue) Changed(false);
}

void TZSEPlaylistView::Removing(TZEPHPlaylistStorage* Storage) {
  // The view must drop its pointer, its listeners and its rows while the storage can still be
  // used.
  if (Storage == FStorage) SetStorage(nullptr);
}

void TZSEPlaylistView::UpdateLockChanged(TZEPHPlaylistStorage* Storage) {
  if (Storage != FStorage) return;
  // Told when the outermost bracket opens and when it closes.
  FStorageLocked = !FStorageLocked;
  FRowsStale = FStorageLocked;
  if (!FStorageLocked && FDeferredCalculation != 0) {
    // The flags are taken and reset in one step, so that a later bracket does not repeat them.
    const Byte flags = std::exchange(FDeferredCalculation, 0);
    Calculate(flags);
    Invalidate();
  }
  UpdateBusy();
}

void TZSEPlaylistView::FollowPlayback() {
  bool allowed;
  switch (GFollowMode) {
    case 1: allowed = false; break;
    case 2: allowed = !FContextMenuShown; break;
    default: {
      TPoint cursor;
      GetCursorPos(cursor);
      cursor = ScreenToLocal(cursor);
      // The user is at work in the list only while the program has the activation: a focused
      // view left under the pointer of an inactive program still follows.
      const bool working = Application && Application->GetActive() && IsFocusedView() &&
                           (GetViewportRect().Contains(cursor) || FContextMenuShown);
      allowed = !working;
    }
  }
  if (!allowed) return;
  PlaylistController()->FocusPlayingEntry();
  Invalidate();
}

bool TZSEPlaylistView::GetStorageData(TZEPHPlaylistItems* Entries) {
  // Hands over the selected entries and not the whole playlist; false means there is no storage,
  // and Entries is left untouched.
  if (FStorage == nullptr) return false;
  FStorage->GetSelectedEntries(Entries);
  return true;
}

// ---- control overrides -----------------------------------------------------------------------

void TZSEPlaylistView::BoundsChanged() {
  TZSEControl::BoundsChanged();
  Changed(false);
}

void TZSEPlaylistView::DpiChanged() {
  TZSEControl::DpiChanged();
  if (FResources) FResources->Changed();
}

void TZSEPlaylistView::ApplyColorSchema(const TZCLColorSchema& Schema) {
  TZSEControl::ApplyColorSchema(Schema);
  if (FResources) FResources->Changed();
}

void TZSEPlaylistView::ShowContextMenu(Integer Button, const TPoint& ScreenPoint) {
  // FollowPlayback reads this flag so as not to move the focus under an open menu. It has to be
  // reset on the failing path too, or following would stay blocked.
  FContextMenuShown = true;
  try {
    TZSEControl::ShowContextMenu(Button, ScreenPoint);
  } catch (...) {
    FContextMenuShown = false;
    throw;
  }
  FContextMenuShown = false;
}

void TZSEPlaylistView::KeyChar(Char& Key) {
  TZSEControl::KeyChar(Key);
  if (!FBusy) FNavigator->KeyChar(Key);
}

void TZSEPlaylistView::KeyDown(Word& Key, TShiftState Shift) {
  TZSEControl::KeyDown(Key, Shift);
  if (!FBusy) FNavigator->KeyDown(Key, Shift);
}

void TZSEPlaylistView::KeyUp(Word& Key, TShiftState Shift) {
  TZSEControl::KeyUp(Key, Shift);
  if (!FBusy) FNavigator->KeyUp(Key, Shift);
}

void TZSEPlaylistView::WantKey(Word Key, TShiftState Shift, bool& Handled) {
  if (!FBusy && FNavigator->WantsKey(Key, Shift)) Handled = true;
}

void TZSEPlaylistView::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  if (FBusy) return;
  // The navigator sees the press before the base class, but moves and releases after it.
  FNavigator->MouseDown(Button, Shift, P);
  TZSEControl::MouseDown(Button, Shift, P);
}

void TZSEPlaylistView::MouseMove(TShiftState Shift, const TPoint& P) {
  if (FBusy) return;
  TZSEControl::MouseMove(Shift, P);
  FNavigator->MouseMove(Shift, P);
}

void TZSEPlaylistView::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  if (FBusy) return;
  TZSEControl::MouseUp(Button, Shift, P);
  FNavigator->MouseUp(Button, Shift, P);
}

void TZSEPlaylistView::MouseLeave(const TPoint& P) {
  TZSEControl::MouseLeave(P);
  if (!FBusy) FNavigator->MouseLeave();
}

void TZSEPlaylistView::GetGestures(Integer& Gestures, Integer& Options) {
  Gestures = 2;
  Options = 6;
}

void TZSEPlaylistView::Gesture(const TGestureEventInfo& Info) { FNavigator->Gesture(Info); }

void TZSEPlaylistView::FocusChanged() {
  TZSEControl::FocusChanged();
  Invalidate();
}

void TZSEPlaylistView::Dispatch(TMessage& Message) {
  constexpr UINT WmVScroll = 0x0115;
  if (Message.Msg == WmVScroll) {
    // The low word of WParam is the scroll code, 0 for a line up and 1 for a line down. Other
    // codes are swallowed too: the message is answered with 0 and does not reach the base class.
    const Integer code = static_cast<Integer>(Message.WParam & 0xFFFF);
    if (code == 0 || code == 1) FNavigator->ScrollStep(code == 1);
    Message.Result = 0;
    return;
  }
  TZSEControl::Dispatch(Message);
}

void TZSEPlaylistView::MouseWheel(TShiftState Shift, bool Up) {
  // The navigator is told whether the wheel goes down, so the direction is turned round.
  if (!FBusy) FNavigator->Wheel(!Up, Shift);
}

void TZSEPlaylistView::Notification(TComponent* AComponent, TOperation Operation) {
  TZSEControl::Notification(AComponent, Operation);
  // Notifications can arrive before AfterConstruction has created the navigator.
  if (Operation == opRemove && FNavigator != nullptr) FNavigator->GetDragDrop()->SourceFreed(AComponent);
}

void TZSEPlaylistView::DragDrop(TObject* Target, const TPoint& P) { FNavigator->GetDragDrop()->Drop(Target, P); }

void TZSEPlaylistView::DragEnter(TObject*) { FNavigator->DragOver = true; }

void TZSEPlaylistView::DragLeave(TObject*) {
  FNavigator->DragOver = false;
  FNavigator->GetDragDrop()->ClearDropTarget();
}

void TZSEPlaylistView::DragOver(TObject*, TShiftState Shift, const TPoint& P, bool& Accept) {
  FNavigator->GetDragDrop()->DragOver(P, Shift, Accept);
}

// ---- painting --------------------------------------------------------------------------------

void TZSEPlaylistView::DrawMessage(TZSERenderBuffer* Target, const String& Text, bool WordWrap) {
  TRect r = GetClientRect();
  // Leaves 16 on each side: a client area of 300 by 200 gives the text 268 by 168.
  r.Inflate(-16, -16);
  TZSEFont* font = FResources->GetItemLine1Fonts()->GetFont(TZSEPlaylistViewResourcesItemFonts::Normal);
  if (!WordWrap) {
    Target->DrawText(r, Text, GetTempFont(font), taCenter, taVerticalCenter, false);
    return;
  }
  TZCLTextLayout* layout = Create<TZCLTextLayout>(GetTempFont(font));
  layout->SetBounds(r);
  layout->SetHorzAlignment(taCenter);
  layout->SetVertAlignment(taVerticalCenter);
  layout->SetOption(tloWordWrap, true);
  layout->SetText(Text);
  Target->DrawTextLayout(TPoint(), layout, r);
  Free(layout);
}

void TZSEPlaylistView::DrawRows(TZSERenderBuffer* Target) {
  const TRect offsets = FPainter->DisplayAreaOffsets();
  // Moves the origin so that rows paint at their content coordinates: with a top offset of 2 and
  // the viewport at 300, a row at 310 appears at 12.
  const TPoint saved = Target->MoveOrigin(offsets.Left - FViewportPosition.X, offsets.Top - FViewportPosition.Y);
  FPainter->DrawOverlay(Target, GetClientRect());
  const TZSEPlaylistViewContentViewInfo& info = FContentViewInfo;
  if (info.FirstVisible >= 0) {
    for (Integer i = info.FirstVisible; i <= info.LastVisible; ++i) {
      TZSEPlaylistViewItem* row = FItems->Get(i);
      if (Target->IsVisible(row->Bounds())) row->Draw(Target, i);
    }
  }
  if (!FSelectionFrame.IsEmpty()) FPainter->DrawSelectionFrame(Target, FSelectionFrame);
  Target->RestoreOrigin(saved);
  // Drawn after the origin is restored, since the message is laid out in client coordinates. It
  // needs an active filter and a playlist with entries, so an empty playlist stays blank.
  if (info.FirstVisible < 0 && !FSearchFilter->GetIsEmpty() && FStorage->GetItems()->GetCount() > 0)
    DrawMessage(Target, LangGetPlayerMsg(160, u"Nothing found"), true);
}

void TZSEPlaylistView::DrawBackground(TZSERenderBuffer* Target) {
  const TRect bounds = GetClientRect();
  // The rows land on their own opaque layer, which starts from what lies beneath the view only
  // with ParentBackground.
  Target->PaintLayer(bounds, true, FParentBackground, [this, &bounds](TZSERenderBuffer* Layer) {
    FPainter->DrawBackground(Layer, bounds);
    if (FBusy)
      DrawMessage(Layer, LangGetPlayerMsg(73, u"Loading..."), false);
    else
      DrawRows(Layer);
    FPainter->DrawForeground(Layer, bounds);
  });
  // Painted after the layer, so it covers the rows and the foreground, in line with HitTest, which
  // asks the callout first.
  if (FCallout)
    FCallout->Draw(Target, FResources->GetItemLine1Fonts()->GetFont(TZSEPlaylistViewResourcesItemFonts::Normal));
}

// ---- the callout -----------------------------------------------------------------------------

TZSEPlaylistViewCallout::TZSEPlaylistViewCallout() : FBackground(Create<TZSETexture>(this)) {}

TZSEPlaylistViewCallout::~TZSEPlaylistViewCallout() { Free(FBackground); }

Integer TZSEPlaylistViewCallout::HitTest(const TPoint& P) const {
  static constexpr struct {
    TElement Element;
    Integer Code;
  } order[] = {{eClose, zpvhCalloutClose}, {eYes, zpvhCalloutYes}, {eNo, zpvhCalloutNo},
               {eSettings, zpvhCalloutSettings}, {eMessage, -1}};
  // The buttons come before the message, so a button lying inside the message area still gets the
  // click. The message itself gives -1, the same as a miss.
  for (const auto& e : order)
    if (Elements[e.Element].Contains(P)) return e.Code;
  return -1;
}

void TZSEPlaylistViewCallout::Draw(TZSERenderBuffer* Target, TZSEFont* Font) {
  if (!FBackground->IsEmpty()) Target->DrawTexture(Bounds, FBackground, 0, 255);
  Target->DrawText(Elements[eMessage], Message, GetTempFont(Font, MessageColor), taLeftJustify, taVerticalCenter, false);
  TZCLFont* buttons = GetTempFont(Font, ButtonColor);
  Target->DrawText(Elements[eSettings], SettingsText, buttons, taCenter, taVerticalCenter, false);
  Target->DrawText(Elements[eYes], YesText, buttons, taCenter, taVerticalCenter, false);
  Target->DrawText(Elements[eNo], NoText, buttons, taCenter, taVerticalCenter, false);
}

void ControlsPlaylistViewInitialization() {
  RegisterPropertiesLazily<TZSEPlaylistViewResourcesItemBackgroundColors>();
  RegisterPropertiesLazily<TZSEPlaylistViewResourcesHeaderBackgroundColors>();
  RegisterPropertiesLazily<TZSEPlaylistViewResourcesItemFonts>();
  RegisterPropertiesLazily<TZSEPlaylistViewResourcesHeaderFonts>();
  RegisterPropertiesLazily<TZSEPlaylistViewResources>();
  RegisterPropertiesLazily<TZSEPlaylistView>();
}

// The saved positions live in memory for one run of the program, and a view destroyed after this
// call would file its position anew.
void ControlsPlaylistViewFinalization() { SavedViewports().clear(); }
