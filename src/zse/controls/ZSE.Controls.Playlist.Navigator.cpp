// Keyboard, mouse, wheel and touch input of the playlist view: focus, selection, expansion,
// switches, ratings, the queue and the type-ahead search. The selection itself lives in the
// playlist's entries; every gesture changes it inside one playlist update.

#include <algorithm>

#include "os/OS.Input.h"
#include "vcl/VCL.Controls.h"
#include "zse/controls/ZSE.Controls.Playlist.View.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zeph/base/ZBL.UI.RatingStars.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

namespace {

// Keeps a playlist inside its update bracket for a scope, ending it even on failure.
class TStorageUpdate {
 public:
  explicit TStorageUpdate(TZEPHPlaylistStorage* AStorage) : FStorage(AStorage) {
    // Brackets nest, as Select opens one and then calls FocusAndApply, which opens another. A null
    // playlist is accepted and makes the guard do nothing.
    if (FStorage) FStorage->BeginUpdate();
  }
  ~TStorageUpdate() {
    if (FStorage) FStorage->EndUpdate();
  }
  // A copy would call EndUpdate a second time for a single BeginUpdate.
  TStorageUpdate(const TStorageUpdate&) = delete;
  TStorageUpdate& operator=(const TStorageUpdate&) = delete;

 private:
  TZEPHPlaylistStorage* FStorage;
};

// These parts act on the click itself, so MouseMove shows the hand over them and starts no drag
// there. The callout test relies on its codes being consecutive.
bool IsHandPart(Integer Code) {
  return Code == zpvhExpandButton || Code == zpvhHeaderSwitch || Code == zpvhMarks || Code == zpvhEntrySwitch ||
         (Code >= zpvhCalloutClose && Code <= zpvhCalloutNo);
}

bool HasModifier(TShiftState Shift) {
  return Shift.Contains(ssShift) || Shift.Contains(ssAlt) || Shift.Contains(ssCtrl);
}

}  // namespace

TZSEPlaylistViewNavigator::TZSEPlaylistViewNavigator(TZSEPlaylistView* AView)
    : TZSEPlaylistViewPersistent(AView),
      FDragDrop(Create<TZSEPlaylistViewDragDropHelper>(AView)),
      FHintController(Create<TZSEPlaylistViewHintController>(AView)),
      FSearch(Create<TZCLIncrementalSearch>()) {
  // The search calls back into the navigator: a lookup walks the rows and selects a match, and a
  // change repaints the view.
  FSearch->OnLookup = TZCLIncrementalSearchLookupEvent(this, &TZSEPlaylistViewNavigator::FindByIncrementalSearch);
  FSearch->OnChange = TNotifyEvent(this, &TZSEPlaylistViewNavigator::SearchChanged);
}

TZSEPlaylistViewNavigator::~TZSEPlaylistViewNavigator() {
  Free(FSearch);
  Free(FHintController);
  Free(FDragDrop);
}

TZSEPlaylistViewItem* TZSEPlaylistViewNavigator::GetFocused() const { return FFocused; }

TZSEPlaylistViewItem* TZSEPlaylistViewNavigator::GetAnchor() const { return FAnchor; }

// Drops the row pointers held here and in the drag helper, which would dangle once the rows are
// freed. It bypasses SetFocused on purpose of keeping state: the playlist's own focused object is
// left as it was.
void TZSEPlaylistViewNavigator::ClearRowReferences() {
  FHintController->Cancel();
  FFocused = FAnchor = FPressed = nullptr;
  FDragDrop->PressedRow = nullptr;
}

// Focusing the row that already has the focus does nothing, not even scroll it into view.
void TZSEPlaylistViewNavigator::SetFocused(TZSEPlaylistViewItem* Row, bool MakeVisible) {
  if (Row == FFocused) return;
  FFocused = Row;
  // The playlist is given the row's data and not the row, which belongs to this view alone.
  if (TZEPHPlaylistStorage* storage = FView->GetStorage()) storage->SetFocusedObject(Row ? Row->Data : nullptr);
  if (MakeVisible && Row) FView->MakeVisible(Row, false);
}

// Mode 0 deselects, 1 selects, 2 selects entries whose switch is on and deselects all other rows,
// and any other value inverts.
void TZSEPlaylistViewNavigator::ApplyMode(TZSEPlaylistViewItem* Row, Byte Mode) {
  if (Row == nullptr) return;
  switch (Mode) {
    case 0: Row->SetSelected(false); break;
    case 1: Row->SetSelected(true); break;
    case 2: Row->SetSelected(Row->IsEntry && Row->Entry()->GetSwitch()); break;
    default: Row->SetSelected(!Row->IsSelected());
  }
}

// Flag 1 clears the selection first and flag 2 selects the row, so 3 makes it the only selected
// one. Without flag 2 the row is focused but deselected. A null row with 3 clears both selection
// and focus.
void TZSEPlaylistViewNavigator::Select(TZSEPlaylistViewItem* Row, Byte Flags) {
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  if (storage == nullptr) return;
  TStorageUpdate update(storage);
  // During a lookup the search itself calls this, and cancelling would end the search that is
  // being answered.
  if (!FInLookup) FSearch->Cancel();
  // This also drops the focus if its row became deselected, so focusing the same row afterwards
  // goes through SetFocused in full and scrolls to it.
  if (Flags & 1) ApplyToAll(0);
  FocusAndApply(Row, (Flags & 2) ? 1 : 0);
}

// The inner scope closes this update before the repaint is requested.
void TZSEPlaylistViewNavigator::FocusAndApply(TZSEPlaylistViewItem* Row, Byte Mode) {
  {
    TStorageUpdate update(FView->GetStorage());
    SetFocused(Row, true);
    ApplyMode(FFocused, Mode);
  }
  FView->Invalidate();
}

void TZSEPlaylistViewNavigator::ApplyToAll(Byte Mode) {
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  if (storage == nullptr) return;
  TStorageUpdate update(storage);
  if (!FInLookup) FSearch->Cancel();
  // Deselecting goes through the playlist, so it does not depend on which entries have rows. The
  // other modes walk the rows.
  if (Mode == 0) {
    storage->DeselectAll();
  } else {
    TZSEPlaylistViewItemList* rows = FView->GetItems();
    for (Integer i = 0; i < rows->GetCount(); ++i) {
      TZSEPlaylistViewItem* row = rows->Get(i);
      // A group's selection is that of its entries, so the header of an expanded group is skipped:
      // its entries have rows of their own, and an inversion would otherwise hit them twice.
      if (row->IsEntry || !row->Group()->GetExpanded()) ApplyMode(row, Mode);
    }
  }
  // The focus does not stay on a row that lost its selection.
  if (FFocused != nullptr && !FFocused->IsSelected()) SetFocused(nullptr, false);
}

// Sets every row between the two, in either direction, to Value. It does nothing if either row is
// null or no longer in the list.
void TZSEPlaylistViewNavigator::RangeSelect(TZSEPlaylistViewItem* Row, TZSEPlaylistViewItem* Anchor, bool Clear,
                                            bool Value) {
  TZSEPlaylistViewItemList* rows = FView->GetItems();
  const Integer a = Row ? rows->IndexOf(Row) : -1, b = Anchor ? rows->IndexOf(Anchor) : -1;
  if (a < 0 || b < 0) return;
  TStorageUpdate update(FView->GetStorage());
  // The flags lack 2, so the row is focused but left deselected here. The loops below then set the
  // selection.
  Select(Row, Clear ? 1 : 0);
  const Integer from = std::min(a, b), to = std::max(a, b);
  for (Integer i = from; i <= to; ++i)
    if (!rows->Get(i)->IsEntry && rows->Get(i)->Group()->GetExpanded()) rows->Get(i)->SetSelected(false);
  // A separate pass, so that deselecting an expanded header above cannot undo an entry set here.
  for (Integer i = from; i <= to; ++i) {
    TZSEPlaylistViewItem* row = rows->Get(i);
    if (row->IsEntry || !row->Group()->GetExpanded()) row->SetSelected(Value);
  }
}

void TZSEPlaylistViewNavigator::MouseSelect(TZSEPlaylistViewItem* Row, TShiftState Shift) {
  // A plain press on an already selected row keeps the others selected, so that they can be
  // dragged together. MouseUp reduces the selection to this row if no drag followed. Otherwise
  // Shift selects from the anchor, Ctrl with Shift adds a range in the anchor's state, and Ctrl
  // alone inverts the row.
  if (FPendingClickSelection)
    FocusAndApply(Row, 1);
  else if (Shift.Contains(ssShift) && Row && FAnchor)
    RangeSelect(Row, FAnchor, !Shift.Contains(ssCtrl), Shift.Contains(ssCtrl) ? FAnchor->IsSelected() : true);
  else if (Shift.Contains(ssCtrl) && Row)
    FocusAndApply(Row, 3);
  else
    Select(Row, 3);
}

void TZSEPlaylistViewNavigator::MoveFocusTo(Integer Index, TShiftState Shift) {
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  // The keyboard must not change the selection while a drag or a rubber band is under way.
  if (storage == nullptr || FDragDrop->State == 2) return;
  TZSEPlaylistViewItemList* rows = FView->GetItems();
  if (rows->GetCount() == 0) return;
  TStorageUpdate update(storage);
  // Callers may pass an index outside the list: with 10 rows, 12 becomes 9 and -1 becomes 0.
  TZSEPlaylistViewItem* row = rows->Get(std::clamp(Index, 0, rows->GetCount() - 1));
  // Without an anchor RangeSelect returns at once, and neither focus nor selection changes.
  if (Shift.Contains(ssShift))
    RangeSelect(row, FAnchor, true, true);
  else
    Select(row, 3);
}

void TZSEPlaylistViewNavigator::ToggleGroup(TZEPHPlaylistGroup* Group, TShiftState Shift) {
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  if (storage == nullptr || Group == nullptr) return;
  // Alt gives all groups the state this one is about to take. That is not done when only a single
  // group may be expanded, where Alt has no effect.
  if (!Shift.Contains(ssAlt) || storage->GetSettings()->GetGroupingFlag(zpgfSingleExpand))
    storage->ExpandGroup(Group, !Group->GetExpanded());
  else
    storage->ExpandAllGroups(!Group->GetExpanded());
}

void TZSEPlaylistViewNavigator::ToggleSwitches() {
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  if (storage == nullptr || FFocused == nullptr) return;
  // The focused row decides the direction for the whole selection: if it is on, selected entries
  // that are on go off, and the reverse. All selected entries end up in the same state.
  const bool on = FFocused->IsEntry ? FFocused->Entry()->GetSwitch() : FFocused->Group()->GetSwitchState() == 1;
  TStorageUpdate update(storage);
  TZEPHPlaylistItems* entries = storage->GetItems();
  for (Integer i = 0; i < entries->GetCount(); ++i) {
    TZEPHPlaylistItem* entry = entries->Get(i);
    if (entry->IsSelected() && entry->GetSwitch() == on) entry->SetSwitch(!on);
  }
}

void TZSEPlaylistViewNavigator::SetRatingFromPoint(TZSEPlaylistViewItem* Row, Integer X) {
  if (Row == nullptr || !Row->IsEntry) return;
  // X is in content coordinates and the marks rectangle is relative to the row, so both the row's
  // origin and the rectangle's left edge are subtracted.
  const TRect marks = FView->GetItemViewInfo()->MarksRect;
  const Integer value = static_cast<Integer>(
      TZBLRatingStars::ValueFromX(X - Row->Origin.X - marks.Left, marks.Width()));
  // The tenfold value goes into the low six bits below the 0x80 flag: 5 gives 50, stored as 0xB2.
  Row->Entry()->SetMark(static_cast<Byte>(0x80 | ((value * 10) & 63)));
}

void TZSEPlaylistViewNavigator::ScrollStep(bool Down) {
  const TZSEPlaylistViewContentViewInfo& info = FView->GetContentViewInfo();
  if (info.FirstVisible < 0) return;
  TZSEPlaylistViewItem* row = FView->GetItems()->Get(info.FirstVisible);
  const TRect r = row->Bounds();
  const Integer top = info.VisibleRect.Top;
  // Scrolling down brings the next row to the top edge: with the top at 105 and a row from 100 to
  // 120 it moves by 15.
  Integer down = std::max(0, r.Bottom - top);
  // With an offset above the first row the viewport can start before it, and the distance would
  // exceed one row. With the top at 0 and the row from 10 to 30, 30 is cut to 20.
  if (info.FirstVisible == 0 && FView->GetPainter()->DisplayAreaOffsets().Top > 0) down = std::min(down, r.Height());
  // A partly hidden row is first shown whole, 5 in the example above. If it is already flush with
  // the top, its own height serves as the step to the row before.
  const Integer up = top > r.Top ? top - r.Top : down;
  FView->ScrollBy(Down ? down : -up);
}

void TZSEPlaylistViewNavigator::Wheel(bool Down, TShiftState Shift) {
  const Integer lines = TZCLMouseWheel::GetScrollLines(Shift);
  // Lines are scrolled one at a time, because each step is measured from the row that is first
  // visible after the previous one.
  for (Integer i = 0; i < lines; ++i) ScrollStep(Down);
  // Another row is under the pointer now: its hint and cursor, as if the mouse had moved.
  TPoint cursor;
  GetCursorPos(cursor);
  MouseMove(KeyboardStateToShiftState(), FView->ScreenToLocal(cursor));
}

void TZSEPlaylistViewNavigator::Gesture(const TGestureEventInfo& Info) {
  if (Info.GestureID != igiPan) return;
  if (Info.Flags.Contains(gfBegin)) {
    FLastPanY = Info.Location.Y;
    return;
  }
  // Moves by the distance since the last event, so the content follows the finger: from 200 to 180
  // scrolls by 20.
  FView->ScrollBy(FLastPanY - Info.Location.Y);
  FLastPanY = Info.Location.Y;
}

// ---- mouse -----------------------------------------------------------------------------------

void TZSEPlaylistViewNavigator::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  // What an earlier press left behind is dropped first, in case its release never arrived.
  FPendingClickSelection = false;
  FDragDrop->Reset();
  FHintController->Cancel();
  // A double click arrives as a left press too, so it has to be tested before the plain one.
  if (Button == mbLeft && Shift.Contains(ssDouble))
    DoDblClick(Shift, P);
  else if (Button == mbLeft)
    DoLeftMouseDown(Shift, P);
  else if (Button == mbRight)
    DoRightMouseDown(Shift, P);
  else if (Button == mbMiddle)
    DoMiddleMouseDown(Shift, P);
  FView->Invalidate();
}

void TZSEPlaylistViewNavigator::DoLeftMouseDown(TShiftState Shift, const TPoint& P) {
  TZSEPlaylistViewItem* row = nullptr;
  const Integer code = FView->HitTest(P, row);
  FPressed = row;
  switch (code) {
    case zpvhHeader:
    case zpvhEntry: {
      const TPoint viewport = FView->GetViewportPosition();
      // Taken before MouseSelect, which changes the selection this looks at.
      FPendingClickSelection = !HasModifier(Shift) && row->IsSelected();
      MouseSelect(row, Shift);
      // Focusing the row may have scrolled the view, and then P no longer lies on it. No press is
      // recorded in that case, so no drag can start from it.
      if (viewport == FView->GetViewportPosition()) FDragDrop->RecordPress(P, row);
      break;
    }
    case zpvhExpandButton: ToggleGroup(row->Group(), Shift); break;
    // Only state 1 counts as on, so a group in any other state is switched on.
    case zpvhHeaderSwitch: row->Group()->SetSwitch(row->Group()->GetSwitchState() != 1); break;
    case zpvhMarks: SetRatingFromPoint(row, FView->ToContent(P).X); break;
    case zpvhEntrySwitch: row->Entry()->ToggleSwitch(); break;
    case zpvhCalloutClose:
    case zpvhCalloutSettings:
    case zpvhCalloutYes:
    case zpvhCalloutNo: {
      // The order must match the callout codes, which are used as an index counted from
      // zpvhCalloutClose.
      static constexpr TZSEPlaylistViewCallout::TElement elements[] = {
          TZSEPlaylistViewCallout::eClose, TZSEPlaylistViewCallout::eSettings, TZSEPlaylistViewCallout::eYes,
          TZSEPlaylistViewCallout::eNo};
      if (FView->OnCalloutClick) FView->OnCalloutClick(FView, elements[code - zpvhCalloutClose]);
      FView->SetCallout(nullptr);
      break;
    }
    // A press beside the rows clears the selection and the focus. Modifiers are left out, so this
    // also happens with Ctrl or Shift held.
    default: MouseSelect(nullptr, TShiftState());
  }
}

void TZSEPlaylistViewNavigator::DoRightMouseDown(TShiftState Shift, const TPoint& P) {
  TZSEPlaylistViewItem* row = nullptr;
  const Integer code = FView->HitTest(P, row);
  FPressed = row;
  if (code != zpvhHeader && code != zpvhEntry) return;
  // A press on one of several selected rows keeps them all selected. MouseUp narrows the selection
  // for the left button only, so it stays that way.
  FPendingClickSelection = !HasModifier(Shift) && row->IsSelected();
  MouseSelect(row, Shift);
}

void TZSEPlaylistViewNavigator::DoMiddleMouseDown(TShiftState Shift, const TPoint& P) {
  TZSEPlaylistViewItem* row = nullptr;
  const Integer code = FView->HitTest(P, row);
  FPressed = row;
  std::vector<TZEPHPlaylistItem*> entries;
  // A header queues its whole group and leaves the selection alone. An entry goes through the
  // usual selection first, and then all selected entries are queued. Alt removes them from the
  // queue instead.
  if (code == zpvhHeader) {
    TZEPHPlaylistItems* items = row->Group()->GetItems();
    for (Integer i = 0; i < items->GetCount(); ++i) entries.push_back(items->Get(i));
  } else if (code == zpvhEntry) {
    FPendingClickSelection = !HasModifier(Shift) && row->IsSelected();
    MouseSelect(row, Shift);
    TZEPHPlaylistItems* selected = Create<TZEPHPlaylistItems>();
    FView->GetStorage()->GetSelectedEntries(selected);
    for (Integer i = 0; i < selected->GetCount(); ++i) entries.push_back(selected->Get(i));
    Free(selected);
  } else {
    return;
  }
  TZEPHPlaylistQueue* queue = PlaylistController()->GetQueue();
  if (Shift.Contains(ssAlt))
    queue->RemoveEntries(entries, true);
  else
    queue->Add(entries, false);
}

void TZSEPlaylistViewNavigator::DoDblClick(TShiftState Shift, const TPoint& P) {
  TZSEPlaylistViewItem* row = nullptr;
  const Integer code = FView->HitTest(P, row);
  FPressed = row;
  switch (code) {
    // The modifiers are dropped, so Alt with a double click on the header affects this group only,
    // unlike on the expand button.
    case zpvhHeader: ToggleGroup(row->Group(), TShiftState()); break;
    case zpvhExpandButton: ToggleGroup(row->Group(), Shift); break;
    case zpvhHeaderSwitch: row->Group()->SetSwitch(row->Group()->GetSwitchState() != 1); break;
    case zpvhEntry:
      if (FView->OnItemDblClick) FView->OnItemDblClick(FView);
      break;
    // The second press of a quick pair arrives here and not in DoLeftMouseDown, so the switch has
    // to be toggled again.
    case zpvhEntrySwitch: row->Entry()->ToggleSwitch(); break;
    default: break;
  }
}

void TZSEPlaylistViewNavigator::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  // While this view's playlist is being dragged the drop source callbacks end the gesture. A reset
  // here would lose the pressed data that InternalMove still needs.
  if (ZSEPlaylistDragActive() && ZSEPlaylistDragSource() == FView->GetStorage()) return;
  const bool rubberBand = FDragDrop->Mode == 1 && FDragDrop->State == 2;
  if (Button == mbLeft && !rubberBand) {
    if (FPendingClickSelection) {
      FPendingClickSelection = false;
      // The press gave the focus to the clicked row, so this makes it the only selected one.
      Select(FFocused, 3);
    }
    TZSEPlaylistViewItem* row = nullptr;
    FView->HitTest(P, row);
    // The details are shown only if the button is released over the entry it was pressed on, with
    // Alt held.
    if (row != nullptr && row->IsEntry && row == FPressed && Shift.Contains(ssAlt) && FView->OnShowInfo)
      FView->OnShowInfo(FView, row->Entry());
  }
  FDragDrop->Reset();
}

void TZSEPlaylistViewNavigator::MouseMove(TShiftState Shift, const TPoint& P) {
  if (ZSEPlaylistDragActive() && ZSEPlaylistDragSource() == FView->GetStorage()) return;
  TZSEPlaylistViewItem* row = nullptr;
  if (FDragDrop->Mode == 1 && FDragDrop->State == 2) {
    // If the button is no longer down its release was missed, and the band ends here.
    if (Shift.Contains(ssLeft)) {
      FView->HitTest(P, row);
      FDragDrop->UpdateRubberBand(P, row);
    } else {
      FDragDrop->Reset();
    }
    return;
  }
  const Integer code = FView->HitTest(P, row);
  const bool hand = IsHandPart(code);
  FView->SetCursor(hand ? crHandPoint : crDefault);
  if (Shift.Contains(ssLeft) && !hand && FDragDrop->State == 1) {
    FHintController->Cancel();
    // A drag starts only once the pointer has left the pressed row, so small movements during a
    // click do not count. In the marks strip the rubber band starts at the first move.
    if (row == nullptr || row->Data != FDragDrop->PressedData || FDragDrop->Mode == 1) {
      FView->SetCallout(nullptr);
      FDragDrop->StartDrag();
    }
  }
  // Hints are for an idle pointer over a row's plain area, and an open callout suppresses them.
  if (FDragDrop->State == 0 && FView->GetCallout() == nullptr && (code == zpvhHeader || code == zpvhEntry))
    FHintController->ShowRowHint(row, P);
  else
    FHintController->Cancel();
}

// ---- keyboard --------------------------------------------------------------------------------

bool TZSEPlaylistViewNavigator::CanStartSearch(Word Key, TShiftState Shift) {
  return PlaylistCommonSettings()->GetOption(zpoAllowIncrementalSearch) &&
         FSearch->CanProcessKey(Key, Shift, FView->OnStartIncrementalSearch);
}

bool TZSEPlaylistViewNavigator::WantsKey(Word Key, TShiftState Shift) {
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
      // Shift is allowed, as it extends the selection. With Alt or Ctrl these keys are wanted only
      // if the search can take them.
      if (!Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl)) return true;
      break;
    default: break;
  }
  return CanStartSearch(Key, Shift);
}

void TZSEPlaylistViewNavigator::KeyDown(Word& Key, TShiftState Shift) {
  TZSEPlaylistViewItemList* rows = FView->GetItems();
  const Integer focused = FFocused ? rows->IndexOf(FFocused) : -1;
  const TZSEPlaylistViewContentViewInfo& info = FView->GetContentViewInfo();
  FCharAccepted = false;
  // -2 means that no move was asked for. -1 would not do, since Up on row 0 yields it and
  // MoveFocusTo clamps it to 0.
  Integer target = -2;
  switch (Key) {
    case VK_SHIFT:
      // Set only once, so a repeating Shift key does not drag the anchor along with the focus.
      if (FAnchor == nullptr) FAnchor = FFocused;
      return;
    case VK_SPACE:
      // A space belongs to the search if that accepts it, and only otherwise toggles the switches.
      if (FSearch->ProcessKey(Key, Shift)) {
        FCharAccepted = true;
        return;
      }
      ToggleSwitches();
      return;
    case VK_PRIOR:
      if (info.FirstVisible < 0) return;
      // The first press goes to the top visible row, further ones move by a page. With rows 10 to
      // 19 visible, 15 goes to 10 and 10 goes to 1.
      target = focused != info.FirstVisible ? info.FirstVisible : focused - (info.LastVisible - info.FirstVisible);
      break;
    case VK_NEXT:
      if (info.FirstVisible < 0) return;
      // The mirror case: with rows 10 to 19 visible, 15 goes to 19 and 19 goes to 28, which
      // MoveFocusTo limits to the last row.
      target = focused != info.LastVisible ? info.LastVisible : focused + (info.LastVisible - info.FirstVisible);
      break;
    case VK_END: target = rows->GetCount() - 1; break;
    case VK_HOME: target = 0; break;
    case VK_LEFT:
      if (FFocused == nullptr) return;
      // Left climbs from an entry to its group's header, if that has a row, and a second press
      // collapses the group.
      if (FFocused->IsEntry) {
        if (TZSEPlaylistViewItem* header = rows->Find(FFocused->Entry()->GetGroup())) Select(header, 3);
      } else if (TZEPHPlaylistStorage* storage = FView->GetStorage()) {
        storage->ExpandGroup(FFocused->Group(), false);
      }
      return;
    case VK_UP: target = focused - 1; break;
    case VK_RIGHT:
      if (FFocused == nullptr || FFocused->IsEntry) return;
      // Right is the counterpart: it expands a collapsed group, and on an expanded one moves to
      // its first entry.
      if (FFocused->Group()->GetExpanded()) {
        if (TZSEPlaylistViewItem* first = rows->Find(FFocused->Group()->GetItems()->First())) Select(first, 3);
      } else if (TZEPHPlaylistStorage* storage = FView->GetStorage()) {
        storage->ExpandGroup(FFocused->Group(), true);
      }
      return;
    case VK_DOWN: target = focused + 1; break;
    case u'A':
      // The set must be exactly Ctrl. With further modifiers the key goes on to the search below.
      if (Shift == TShiftState{ssCtrl}) {
        ApplyToAll(1);
        return;
      }
      break;
    case VK_MULTIPLY: ApplyToAll(3); return;
    default: break;
  }
  if (target != -2) {
    MoveFocusTo(target, Shift);
    return;
  }
  if (CanStartSearch(Key, Shift)) {
    // Lets KeyChar pass the character that belongs to this key press on to the search.
    FCharAccepted = true;
    FSearch->ProcessKey(Key, Shift);
  }
}

void TZSEPlaylistViewNavigator::KeyUp(Word&, TShiftState Shift) {
  // Ends the range once Shift is up, so the next Shift press anchors at the row focused then.
  if (!Shift.Contains(ssShift)) FAnchor = nullptr;
}

void TZSEPlaylistViewNavigator::KeyChar(Char& Key) {
  // Only the characters of keys that the search took: Shift+letter starts none.
  if (!FCharAccepted) return;
  // One accepted key lets one character through.
  FCharAccepted = false;
  if (PlaylistCommonSettings()->GetOption(zpoAllowIncrementalSearch)) FSearch->ProcessChar(Key);
}

void TZSEPlaylistViewNavigator::CancelSearch() {
  if (!FInLookup) FSearch->Cancel();
}

bool TZSEPlaylistViewNavigator::SearchMatch(const String& Text, Integer& Start, Integer& Finish) const {
  return FSearch->GetHighlightBounds(Text, Start, Finish);
}

// Walks the rows from the top, whatever the focus, and selects the first one whose text matches.
// Headers take part with their group's text, while entries of collapsed groups have no row to be
// found by.
void TZSEPlaylistViewNavigator::FindByIncrementalSearch(TObject*, bool& Found) {
  Found = false;
  TZSEPlaylistViewItemList* rows = FView->GetItems();
  // Keeps Select and ApplyToAll, as well as CancelSearch, from cancelling the search while it
  // waits for this answer.
  FInLookup = true;
  try {
    Integer start, finish;
    for (Integer i = 0; i < rows->GetCount() && !Found; ++i) {
      TZSEPlaylistViewItem* row = rows->Get(i);
      const String text = row->IsEntry ? row->Entry()->GetDisplayText() : row->Group()->GetDisplayText();
      if (FSearch->GetHighlightBounds(text, start, finish)) {
        Select(row, 3);
        Found = true;
      }
    }
  } catch (...) {
    // If the flag stayed set after a failure, no later selection would cancel the search any more.
    FInLookup = false;
    throw;
  }
  FInLookup = false;
}

// The highlighted part of the row texts depends on the search, so the view is redrawn.
void TZSEPlaylistViewNavigator::SearchChanged(TObject*) { FView->Invalidate(); }
