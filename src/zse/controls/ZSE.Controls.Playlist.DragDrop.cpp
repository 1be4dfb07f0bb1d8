// Drag and drop of the playlist view: reordering inside the playlist, dragging entries out as
// files, dropping files in, and the rubber band of the rightmost strip.

#include <algorithm>
#include <atomic>

#include "os/OS.Input.h"
#include "zse/controls/ZSE.Controls.Playlist.View.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zeph/media/ZEPH.FileManager.h"

namespace {

// Written on the UI thread; the drag loop may read them from its own thread.
std::atomic<bool> GDragActive{false};
// Compared by address with a view's own playlist to tell whether the running drag began there. It
// is set in DropSourceBegin and cleared in DropSourceEnd, or in the destructor if the view goes
// first.
std::atomic<TZEPHPlaylistStorage*> GDragSource{nullptr};
// When set, it runs the drag in place of ExecuteInThread, which StartDrag falls back on while this
// is empty.
TZSEPlaylistViewDragDropHelper::TDragRunner GDragRunner;

}  // namespace

bool ZSEPlaylistDragActive() { return GDragActive.load(); }
TZEPHPlaylistStorage* ZSEPlaylistDragSource() { return GDragSource.load(); }
IZEPHPlaylistStorageData* ZSEPlaylistDraggedData() {
  TZEPHPlaylistController* controller = PlaylistControllerIfExists();
  return controller ? controller->GetDraggedData() : nullptr;
}

namespace {

// Only setting a value asks for the controller unconditionally. Clearing does nothing if there is
// no controller, since there is no dragged data to clear then.
void SetDraggedData(IZEPHPlaylistStorageData* Value) {
  if (TZEPHPlaylistController* controller = Value ? PlaylistController() : PlaylistControllerIfExists())
    controller->SetDraggedData(Value);
}

}  // namespace

void TZSEPlaylistViewDragDropHelper::SetDragRunner(TDragRunner Runner) { GDragRunner = std::move(Runner); }

TZSEPlaylistViewDragDropHelper::~TZSEPlaylistViewDragDropHelper() {
  // FSource is non-null from StartDrag until DropSourceEnd, so this lets go of a drag whose end
  // has not been reported yet.
  if (FSource != nullptr) FSource->ReleaseOperation();
  // A view that goes during its drag takes the drag state with it.
  if (ZSEPlaylistDraggedData() == static_cast<IZEPHPlaylistStorageData*>(FView)) {
    // The flag is cleared before the data and the source, the reverse of DropSourceBegin, where it
    // is set last.
    GDragActive = false;
    SetDraggedData(nullptr);
    GDragSource = nullptr;
  }
  Free(FAutoScrollTimer);
}

// States are 0 for idle, 1 for a recorded press and 2 for a running drag or rubber band. Every
// change drops the marker, so whoever needs DropIndex must read it before calling this. Going back
// to 0 also forgets the press, the selection frame and the auto-scroll timer.
void TZSEPlaylistViewDragDropHelper::SetState(Byte Value) {
  if (Value == State) return;
  State = Value;
  ClearDropTarget();
  if (Value == 0) {
    FreeAndNil(FAutoScrollTimer);
    FAutoScrollDirection = 0;
    PressedData = nullptr;
    PressedGroup = nullptr;
    FView->SetSelectionFrame(TRect());
    Mode = 0;
  }
}

void TZSEPlaylistViewDragDropHelper::RecordPress(const TPoint& P, TZSEPlaylistViewItem* Row) {
  if (Row == nullptr) return;
  // A press in the rightmost strip, as wide as the marks, starts a rubber band (1) and one
  // elsewhere starts a drag (0). With a width of 400 and marks of 60, X = 340 gives 1 and X = 339
  // gives 0.
  Mode = P.X >= FView->GetWidth() - FView->GetPainter()->MarksWidth() ? 1 : 0;
  PressPoint = P;
  // Kept in content coordinates so that the band's fixed corner stays with the rows while the view
  // scrolls.
  PressOrigin = FView->ToContent(P);
  PressedRow = Row;
  PressedData = Row->Data;
  // After a press on a group header PressedData and PressedGroup are the same object. OverEntry
  // and InternalMove use that to tell a dragged group from dragged entries.
  PressedGroup = Row->IsEntry ? Row->Entry()->GetGroup() : Row->Group();
  State = 1;
}

bool TZSEPlaylistViewDragDropHelper::CanStartDrag() const {
  // The drag flag is shared by all views, so a drag begun in another one also prevents a start
  // here.
  return FView->GetStorage() != nullptr && !ZSEPlaylistDragActive() && State == 1;
}

void TZSEPlaylistViewDragDropHelper::StartDrag() {
  if (!CanStartDrag()) return;
  const Byte mode = Mode;
  SetState(2);
  Mode = mode;
  // A rubber band needs no drop source. State 2 with Mode 1 is what the navigator's MouseMove
  // looks for to keep updating it.
  if (Mode == 1) return;
  TZCLStringList* files = Create<TZCLStringList>();
  FView->GetStorage()->GetFileList(zpflSelected, files);
  TZCLDropSource* source = CreateDropSource(this, FView->GetForm());
  // Targets are offered a copy only. Removing the originals is decided separately in
  // DropSourceEnd, from the modifier keys.
  source->SetAllowedActions({dsaCopy});
  GetFileManager()->CreateDropSourceData(files, source);
  Free(files);
  // Stored before the drag runs, so that the destructor can release the operation if the view goes
  // while it is in progress.
  FSource = source;
  source->FreeNotification(FView);
  if (GDragRunner)
    GDragRunner(source);
  else
    source->ExecuteInThread();
}

// ---- rubber band -----------------------------------------------------------------------------

void TZSEPlaylistViewDragDropHelper::UpdateRubberBand(const TPoint& P, TZSEPlaylistViewItem* Row) {
  // The pointer may have left the rows sideways, so the row is looked up again at the same height
  // but at the X of the press.
  if (Row == nullptr) FView->HitTest(TPoint(PressPoint.X, P.Y), Row);
  const TPoint origin = FView->ToContent(P);
  // The corners are sorted because the band can grow in any direction: a press at (380, 100) and a
  // pointer at (350, 40) give the frame (350, 40, 380, 100).
  FView->SetSelectionFrame(TRect(std::min(PressOrigin.X, origin.X), std::min(PressOrigin.Y, origin.Y),
                                 std::max(PressOrigin.X, origin.X), std::max(PressOrigin.Y, origin.Y)));
  TZSEPlaylistViewItemList* rows = FView->GetItems();
  // The range is rebuilt from nothing on each move, so rows the band no longer reaches are
  // deselected again. The pressed row must still be in the list.
  if (Row != nullptr && PressedRow != nullptr && rows->IndexOf(PressedRow) >= 0)
    FView->GetNavigator()->RangeSelect(Row, PressedRow, true, true);
  const TRect viewport = FView->GetViewportRect();
  // With a viewport from 0 to 300, Y = -1 scrolls up, Y = 300 scrolls down and Y = 299 stops the
  // scrolling.
  SetAutoScroll(P.Y < viewport.Top ? -1 : P.Y >= viewport.Bottom ? 1 : 0);
}

void TZSEPlaylistViewDragDropHelper::SetAutoScroll(Integer Direction) {
  FAutoScrollDirection = Direction;
  // The timer is made at the first non-zero direction and then only switched on and off, until
  // SetState(0) frees it.
  if (FAutoScrollTimer == nullptr) {
    if (Direction == 0) return;
    FAutoScrollTimer = Create<TZCLTimer>(TNotifyEvent(this, &TZSEPlaylistViewDragDropHelper::AutoScrollTick), 300, false);
  }
  FAutoScrollTimer->SetEnabled(Direction != 0);
}

void TZSEPlaylistViewDragDropHelper::AutoScrollTick(TObject*) {
  if (FAutoScrollDirection != 0) FView->GetNavigator()->ScrollStep(FAutoScrollDirection > 0);
}

// ---- drop marker -----------------------------------------------------------------------------

void TZSEPlaylistViewDragDropHelper::SetDropTarget(Integer Index, TObject* Target, Integer Position) {
  if (Index == DropIndex && Position == DropPosition) return;
  DropIndex = Index;
  DropTarget = Target;
  DropPosition = Position;
  FView->Invalidate();
}

// Returns 0 for no marker, 1 for above the row and 2 for below it. The header of a collapsed group
// also shows the marker of a target entry inside it, as that entry has no row of its own to draw
// it.
Integer TZSEPlaylistViewDragDropHelper::MarkerPositionFor(TZSEPlaylistViewItem* Row) const {
  if (DropTarget == nullptr || DropPosition == 0) return 0;
  if (Row->Data == DropTarget) return DropPosition;
  if (!Row->IsEntry && !Row->Group()->GetExpanded()) {
    auto* entry = dynamic_cast<TZEPHPlaylistItem*>(DropTarget);
    if (entry != nullptr && entry->GetGroup() == Row->Group()) return DropPosition;
  }
  return 0;
}

bool TZSEPlaylistViewDragDropHelper::ReorderMode(TShiftState Shift) const {
  return ZSEPlaylistDragActive() && !Shift.Contains(ssCtrl);
}

namespace {

// Above (1) or below (2) the row's middle, compared in content coordinates.
Integer SideOf(TZSEPlaylistView* View, TZSEPlaylistViewItem* Row, const TPoint& P) {
  if (Row == nullptr) return 1;
  // A row at 100 with a height of 20 has its middle at 110, so a pointer at 110 gives 1 and one at
  // 111 gives 2.
  return Row->Origin.Y + Row->Height() / 2 >= View->ToContent(P).Y ? 1 : 2;
}

}  // namespace

// Works out an insertion index in the playlist, and separately the object and side where the
// marker is drawn. The grouping rules below may move both, or the marker alone.
void TZSEPlaylistViewDragDropHelper::OverEntry(TZEPHPlaylistItem* Entry, TZSEPlaylistViewItem* Row, const TPoint& P,
                                               TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl);
  if (Entry == PressedData && !ctrl) {
    ClearDropTarget();
    return;
  }
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  TZEPHPlaylistItems* entries = storage->GetItems();
  Integer position = SideOf(FView, Row, P);
  // The index is the slot the entries go into: the upper half of entry 4 gives 4, its lower half
  // gives 5, which may equal the entry count.
  Integer index = Entry->GetIndex() + (position == 2 ? 1 : 0);
  auto at = [&](Integer I) -> TObject* { return I >= 0 && I < entries->GetCount() ? entries->Get(I) : nullptr; };
  // Slots touching the pressed entry would leave it in place, so they get no marker. If entry 5 is
  // pressed, the lower half of 4 gives index 5 and the upper half of 6 finds entry 5 just before
  // it. With Ctrl the entry is copied, so these slots count.
  if (!ctrl && PressedData != nullptr && (at(index) == PressedData || (position == 1 && at(index - 1) == PressedData))) {
    ClearDropTarget();
    return;
  }
  TObject* target = Entry;
  TZEPHPlaylistGroup* group = Entry->GetGroup();
  if (ReorderMode(Shift) && storage->GetSettings()->GetGroupingFlag(zpgfKeepGroups)) {
    if (PressedGroup != nullptr && PressedData == PressedGroup && group != nullptr) {
      // A whole group goes only before or after another group.
      TZEPHPlaylistItems* items = group->GetItems();
      const Integer count = items->GetCount();
      const Integer draggedFirst = PressedGroup->GetItems()->First() ? PressedGroup->GetItems()->First()->GetIndex() : 0;
      bool before;
      // In an expanded group the entry's place decides: of 5 entries, 0 and 1 mean before, 2 to 4
      // after. For a single entry count / 2 is 0, so only the slot's place relative to the dragged
      // group can give before. A collapsed group is passed over: the drop lands on its far side as
      // seen from the dragged group.
      if (group->GetExpanded())
        before = (count < 2 && index < draggedFirst) || Entry->GetIndexInGroup() < count / 2;
      else
        before = group->GetIndex() < PressedGroup->GetIndex();
      if (before) {
        index = items->First()->GetIndex();
        position = 1;
        target = group;
      } else {
        index = items->Last()->GetIndex() + 1;
        position = 2;
        target = group->GetExpanded() ? static_cast<TObject*>(items->Last()) : group;
      }
    } else if (PressedGroup != nullptr && group != PressedGroup && PressedGroup->GetItems()->GetCount() > 0) {
      // Entries stay inside their group.
      const Integer first = PressedGroup->GetItems()->First()->GetIndex();
      const Integer last = PressedGroup->GetItems()->Last()->GetIndex();
      if (index < first) {
        index = first;
        target = entries->Get(index);
      }
      // The slot right after the group is the highest one allowed. For a group at 10 to 14, an
      // index of 20 becomes 15, with the marker below entry 14.
      if (index > last) {
        index = last + 1;
        target = entries->Get(last);
        position = 2;
      }
    }
  } else if (PressedGroup != nullptr && group != nullptr) {
    // A marker between two groups sits on the side of the dragged group's name.
    const String& name = PressedGroup->GetName();
    // The gap between two groups is one index but can be drawn below the upper entry or above the
    // lower one. Only the target and the side change here, not the index.
    const Integer entryIndex = Entry->GetIndex();
    if (position == 1 && Entry->IsFirstInGroup() && group->GetName() != name && entryIndex > 0) {
      target = entries->Get(entryIndex - 1);
      position = 2;
    } else if (position == 2 && Entry->IsLastInGroup() && entryIndex < entries->GetCount() - 1) {
      TZEPHPlaylistItem* next = entries->Get(entryIndex + 1);
      if (next->GetGroup() != nullptr && next->GetGroup()->GetName() == name) {
        target = next;
        position = 1;
      }
    }
  }
  SetDropTarget(index, target, position);
}

void TZSEPlaylistViewDragDropHelper::OverGroup(TZEPHPlaylistGroup* Group, TZSEPlaylistViewItem* Row, const TPoint& P,
                                               TShiftState Shift) {
  TZEPHPlaylistItems* items = Group->GetItems();
  if (items->GetCount() == 0) {
    ClearDropTarget();
    return;
  }
  if (Group->GetExpanded()) {
    // The pointer is on the header, above the first entry's row, so measuring against that row
    // yields a drop before the first entry.
    TZSEPlaylistViewItem* first = FView->GetItems()->Find(items->First());
    OverEntry(items->First(), first ? first : Row, P, Shift);
    return;
  }
  // A collapsed group has a single row: its upper half stands for the slot before its first entry,
  // its lower half for the slot after its last.
  const bool below = SideOf(FView, Row, P) == 2;
  OverEntry(below ? items->Last() : items->First(), Row, P, Shift);
}

bool TZSEPlaylistViewDragDropHelper::OverEmptyArea(const TPoint& P, TShiftState Shift) {
  TZSEPlaylistViewItem* last = FView->GetItems()->Last();
  // Returning false leaves the clearing of the marker to ComputeDropTarget. Only a point inside
  // the client area and below the last row counts as empty area.
  if (!FView->GetClientRect().Contains(P) || last == nullptr || last->Bounds().Bottom > FView->ToContent(P).Y)
    return false;
  TZEPHPlaylistItem* target = last->IsEntry ? last->Entry() : last->Group()->GetItems()->Last();
  if (target == nullptr) return false;
  if (ReorderMode(Shift) && FView->GetStorage()->GetSettings()->GetGroupingFlag(zpgfKeepGroups) &&
      target->GetGroup() != PressedGroup)
    OverEntry(target, last, P, Shift);
  else if (target == PressedData)
    ClearDropTarget();
  else
    SetDropTarget(target->GetIndex() + 1, target, 2);
  return true;
}

void TZSEPlaylistViewDragDropHelper::ComputeDropTarget(const TPoint& P, TShiftState Shift) {
  TZSEPlaylistViewItem* row = nullptr;
  const Integer code = FView->HitTest(P, row);
  // The range tests rely on the header codes, and likewise the entry codes, being consecutive.
  if (row != nullptr && code >= zpvhHeader && code <= zpvhHeaderSwitch)
    OverGroup(row->Group(), row, P, Shift);
  else if (row != nullptr && code >= zpvhEntry && code <= zpvhEntrySwitch)
    OverEntry(row->Entry(), row, P, Shift);
  else if (!OverEmptyArea(P, Shift))
    ClearDropTarget();
}

// ---- drop target side ------------------------------------------------------------------------

void TZSEPlaylistViewDragDropHelper::DragOver(const TPoint& P, TShiftState Shift, bool& Allow) {
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  Allow = storage != nullptr && storage->CanEdit();
  if (Allow) ComputeDropTarget(P, Shift);
}

void TZSEPlaylistViewDragDropHelper::Drop(TObject* Target, const TPoint& P) {
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  auto* target = dynamic_cast<TZCLDropTarget*>(Target);
  // The list goes first, then the drop mark, on every path.
  TScopeGuard clearTarget([this] { ClearDropTarget(); });
  // Locals are destroyed in reverse order, so the holder has to be declared after the guard.
  // DropIndex thus stays valid until AddFiles has returned.
  TObjectHolder<TZCLStringList> files(Create<TZCLStringList>());
  if (storage != nullptr && target != nullptr && target->GetFiles(files.Get()) && files->GetCount() > 0) {
    TZEPHPlaylistDropToPosition position = dtpBottom;
    bool allow = true;
    // An empty playlist has no position to choose, so the question is skipped and dtpBottom
    // stands, which passes -3 below.
    if (storage->GetItems()->GetCount() > 0) FView->DoGetDropToIndex(Target, P, position, allow);
    if (allow) {
      const Integer index = position == dtpCurrent ? DropIndex : position == dtpTop ? 0 : position == dtpRandomize ? -2 : -3;
      PlaylistController()->AddFiles(files.Get(), false, storage, index, true);
    }
  }
}

void TZSEPlaylistViewDragDropHelper::InternalMove() {
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  if (storage == nullptr || !storage->CanEdit() || DropPosition == 0) {
    SetState(0);
    return;
  }
  TZEPHPlaylistItems* items = storage->GetItems();
  std::vector<TZEPHPlaylistItem*> entries;
  // When a header was pressed, every group with at least one selected entry moves whole, including
  // its unselected entries, in the order the groups first appear.
  if (PressedGroup != nullptr && PressedData == PressedGroup) {
    std::vector<TZEPHPlaylistGroup*> groups;
    for (Integer i = 0; i < items->GetCount(); ++i) {
      TZEPHPlaylistItem* entry = items->Get(i);
      if (entry->IsSelected() && entry->GetGroup() != nullptr &&
          std::find(groups.begin(), groups.end(), entry->GetGroup()) == groups.end())
        groups.push_back(entry->GetGroup());
    }
    for (TZEPHPlaylistGroup* group : groups)
      for (Integer i = 0; i < group->GetItems()->GetCount(); ++i) entries.push_back(group->GetItems()->Get(i));
  } else {
    // With groups kept, selected entries outside the pressed group stay where they are.
    const bool keep = storage->GetSettings()->GetGroupingFlag(zpgfKeepGroups) && PressedGroup != nullptr;
    for (Integer i = 0; i < items->GetCount(); ++i) {
      TZEPHPlaylistItem* entry = items->Get(i);
      if (entry->IsSelected() && (!keep || entry->GetGroup() == PressedGroup)) entries.push_back(entry);
    }
  }
  // Read before SetState(0), which clears the drop target. A negative index means the end of the
  // playlist.
  const Integer index = DropIndex < 0 ? items->GetCount() : DropIndex;
  SetState(0);
  if (!entries.empty()) storage->MoveEntries(index, entries);
}

// ---- drag source side ------------------------------------------------------------------------

void TZSEPlaylistViewDragDropHelper::DropSourceBegin() {
  SetDraggedData(static_cast<IZEPHPlaylistStorageData*>(FView));
  GDragSource = FView->GetStorage();
  GDragActive = true;
}

void TZSEPlaylistViewDragDropHelper::DropSourceDrop(bool& AllowDrop) {
  // May run on the drag loop's thread: everything that touches the view runs on the UI thread.
  TZCLMainThread::RunProc([this, &AllowDrop] {
    // AllowDrop is captured by reference, so this procedure must finish before DropSourceDrop
    // returns.
    if (State != 2) {
      AllowDrop = false;
      return;
    }
    const bool ctrl = KeyboardStateToShiftState().Contains(ssCtrl);
    // A drop back onto the same playlist is done here as a move. Refusing the regular drop keeps
    // the dragged files from being added as well.
    if (FView->GetNavigator()->DragOver && ZSEPlaylistDragSource() == FView->GetStorage() && !ctrl) {
      AllowDrop = false;
      TPoint cursor;
      GetCursorPos(cursor);
      if (FView->GetClientRect().Contains(FView->ScreenToLocal(cursor)))
        InternalMove();
      else
        SetState(0);
      return;
    }
    // A Ctrl drop onto this same view copies; the end of the drag resets it.
    if (!(FView->GetNavigator()->DragOver && ctrl)) SetState(0);
  });
}

void TZSEPlaylistViewDragDropHelper::DropSourceEnd(TZCLDropSourceActions Actions, TShiftState Shift) {
  SetState(0);
  FSource = nullptr;
  // The originals are deleted from the playlist the drag began in, so it is read before the shared
  // state is cleared below.
  TZEPHPlaylistStorage* source = ZSEPlaylistDragSource();
  if ((Actions.Contains(dsaCopy) || Actions.Contains(dsaMove)) && (Shift.Contains(ssShift) || Shift.Contains(ssAlt)) &&
      source != nullptr && source->CanEdit())
    source->DeleteSelected(false);
  GDragActive = false;
  SetDraggedData(nullptr);
  GDragSource = nullptr;
}
