// The tree list engine's side of user input: keys, mouse, wheel and pan gesture turned into
// focus moves, selection, checking, expanding, sorting and editing requests; also focus and
// scrolling by object, the row colours and the type-ahead search over the rows.

#include "os/OS.Input.h"
#include "vcl/VCL.Menus.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"

namespace {

using TLockedUpdate = TZCLTreeListLockedUpdate;
using TLongOperation = TZCLTreeListLongOperation;

constexpr Integer HitFlagResizeZone = 3;
// Values of the Mode argument of SelectObject and SelectRange; SelectObject ignores other numbers.
constexpr Integer ModeDeselect = 0;
constexpr Integer ModeSelect = 1;
constexpr Integer ModeToggle = 2;

// A click on an expanded group may hand the focus to its first row.
TObject* ClickFocusTarget(TZCLTreeListSubClass* Tree, TObject* Object) {
  // A collapsed or empty group has no row to hand the focus to and is returned itself, as is a
  // null object.
  if (auto* group = dynamic_cast<TZCLTreeListGroup*>(Object))
    if (!Tree->GetOptionsBehavior()->GetGroupsFocusOnClick() && group->GetExpanded() && group->GetLinks()->First())
      return group->GetLinks()->First();
  return Object;
}

// Hits on these parts act on the check state, the expansion or the column width, so the mouse
// handlers below skip selection and editing for them.
bool IsHitAtButton(TZCLHitTestInfo* HitTest) {
  return HitTest->GetHitObjectFlag(HitFlagCheckBox) || HitTest->GetHitObjectFlag(HitFlagExpandButton) ||
         HitTest->GetHitObjectFlag(HitFlagResizeZone);
}

// Null when the hit carries no column data; RequestEditing then opens the editor on column index
// 0.
TZCLTreeListColumn* HitColumn(TZCLHitTestInfo* HitTest) {
  auto* column = dynamic_cast<TZCLTreeListColumnViewInfo*>(HitTest->GetHitObjectData(u"ColumnViewInfo"));
  return column ? column->GetColumn() : nullptr;
}

// Linear search giving a position in the content's cell list, where groups count too, so it must
// not be used as an index into GetAbsoluteVisibleNodes. A null content or object gives -1, which
// lets callers test just the result.
Integer RowIndexOf(TZCLTreeListContentViewInfo* Content, TObject* Object) {
  if (!Content || !Object) return -1;
  TZCLCompoundControlContentCellList* cells = Content->GetCells();
  for (Integer i = 0; i < cells->GetCount(); ++i)
    if ((*cells)[i]->GetData() == Object) return i;
  return -1;
}

}  // namespace

// ---- focus by object ------------------------------------------------------------------------

void TZCLTreeListSubClass::SetFocusedGroup(TZCLTreeListGroup* Group) {
  if (Group != FocusedObject) SetFocusedObject(Group, true, true);
}

void TZCLTreeListSubClass::SetFocusedColumn(TZCLTreeListColumn* Column) {
  // A disabled tree list or a hidden column clears the focused column instead of refusing the
  // call.
  if (!GetEnabled() || (Column && !Column->GetVisible())) Column = nullptr;
  if (Column == FocusedColumn) return;
  FocusedColumn = Column;
  // With a column the flags come to 0xC01, without one to 0x401, the same pair that starting an
  // editor raises.
  Changed(0x401 | (Column ? 0x800 : 0));
}

void* TZCLTreeListSubClass::GetFocusedNodeData() const {
  // Null both when no node has the focus and when the focused node carries no data.
  TZCLTreeListNode* node = GetFocusedNode();
  return node ? node->Data : nullptr;
}

void TZCLTreeListSubClass::SetFocusedNodeData(void* Data) {
  SetFocusedNode(FRoot ? FRoot->FindNode(Data, true) : nullptr);
}

// ---- selection ------------------------------------------------------------------------------

void TZCLTreeListSubClass::SelectObject(TObject* Object, Integer Mode, bool SkipGroups) {
  // SkipGroups leaves groups untouched; objects without IZCLSelectableObject are passed over
  // silently.
  if (!Object || (SkipGroups && dynamic_cast<TZCLTreeListGroup*>(Object))) return;
  IPtr<IZCLSelectableObject> selectable;
  if (!Supports(Object, selectable)) return;
  switch (Mode) {
    case ModeDeselect:
      selectable->SetSelected(false);
      break;
    case ModeSelect:
      selectable->SetSelected(true);
      break;
    case ModeToggle:
      selectable->SetSelected(!selectable->GetSelected());
      break;
    default:
      break;
  }
}

void TZCLTreeListSubClass::SelectRange(TObject* From, TObject* To, TObject* FocusTo, bool MakeVisible,
                                       bool DropSelection, Integer Mode) {
  TZCLTreeListContentViewInfo* content = GetContent();
  const Integer a = RowIndexOf(content, From);
  const Integer b = RowIndexOf(content, To);
  // Checked before anything changes: if either end has no row, for instance inside a collapsed
  // parent, the old selection stays whole.
  if (a < 0 || b < 0) return;
  TLockedUpdate update(this);
  if (DropSelection) SelectNone();
  // The ends may come in either order. With From in row 7 and To in row 3, rows 3 to 7 are
  // visited, and groups in rows 4 to 6 are skipped while a group at either end still counts.
  const Integer low = std::min(a, b), high = std::max(a, b);
  TZCLCompoundControlContentCellList* cells = content->GetCells();
  // A group in the middle would select its rows twice, and rows outside the range with them.
  for (Integer i = low; i <= high; ++i) SelectObject((*cells)[i]->GetData(), Mode, i > low && i < high);
  // The second argument is false to keep the range just selected; ProcessMouseUp passes true where
  // the selection has to shrink.
  SetFocusedObject(FocusTo, false, MakeVisible);
}

// ---- scrolling by object --------------------------------------------------------------------

TObject* TZCLTreeListSubClass::ObjectAtPos(Integer X, Integer Y) {
  UpdateHitTest(X, Y);
  return GetHitTest()->HitObject;
}

TPoint TZCLTreeListSubClass::GetViewport() { return GetContent()->GetViewport(); }
void TZCLTreeListSubClass::SetViewportX(Integer Value) { GetContent()->SetViewportX(Value); }
void TZCLTreeListSubClass::SetViewportY(Integer Value) { GetContent()->SetViewportY(Value); }

void TZCLTreeListSubClass::ScrollBy(Integer DeltaX, Integer DeltaY) {
  TZCLTreeListContentViewInfo* content = GetContent();
  // Read once, so both axes are offset from the same starting point; an axis with a zero delta is
  // not touched.
  const TPoint viewport = content->GetViewport();
  if (DeltaX) content->SetViewportX(viewport.X + DeltaX);
  if (DeltaY) content->SetViewportY(viewport.Y + DeltaY);
}

void TZCLTreeListSubClass::ScrollByLines(Integer Count, bool Up) { GetContent()->ScrollByLines(Count, Up); }

void TZCLTreeListSubClass::ScrollHorizontally(TScrollCode Code) { GetContent()->ScrollHorizontally(Code); }
void TZCLTreeListSubClass::ScrollVertically(TScrollCode Code) { GetContent()->ScrollVertically(Code); }

bool TZCLTreeListSubClass::QueryChildInterface(TObject* Object, const TGUID& IID, void** Obj) {
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  TZCLTreeListContentViewInfo* content = GetContent();
  // Fails when the object has no cell at present. On success the caller owns the reference that
  // QueryInterface added.
  return content && content->GetCells()->Find(Object, cell) && cell->QueryInterface(IID, Obj) == S_OK;
}

void TZCLTreeListSubClass::ExpandParents(TObject* Object) {
  IPtr<IZCLTreeNodeLink> link;
  if (!Object || !Supports(Object, link)) return;
  // Climbs from the parent, so the object's own expansion is left alone. A parent that cannot
  // expand is passed over, and the climb ends at FRoot or where the link interface is missing.
  for (TObject* parent = link->GetLinkParent(); parent && parent != FRoot;) {
    IPtr<IZCLExpandableObject> expandable;
    if (Supports(parent, expandable)) expandable->SetExpanded(true);
    IPtr<IZCLTreeNodeLink> up;
    parent = Supports(parent, up) ? up->GetLinkParent() : nullptr;
  }
}

void TZCLTreeListSubClass::ScrollTo(TObject* Object, Integer Mode, TZCLTreeListColumn* Column) {
  if (!Object) return;
  // An object under a collapsed parent has no row yet, so its parents are opened before its
  // position is calculated.
  ExpandParents(Object);
  // Rows that the expansion brings in must be laid out before the distance is measured.
  if (!IsUpdateLocked() && GetPendingChanges()) Changed(0);
  const TPoint delta = GetContent()->CalculateScrollToDelta(Object, Mode, Column);
  ScrollBy(delta.X, delta.Y);
}

// ---- colours --------------------------------------------------------------------------------

TAlphaColor TZCLTreeListSubClass::GetNodeBackgroundColor(bool Odd, TZCLTreeListNode* Node) {
  // The colour is built in layers, later ones winning: row parity, selection, hover, and last the
  // handler.
  TAlphaColor result = FStyle->GetRowColor(Odd);
  const bool focused = IsFocused();
  if (Node && Node->GetSelected()) {
    const TAlphaColor focusedRow = FStyle->GetColor(12)->GetValue();
    // The focused row has its own look just while the tree list has the focus, no single cell is
    // shown as focused and that colour is set; otherwise the selected colour applies, or the
    // parity colour when that is unset too.
    const bool focusedRowLook = focused && Node == FocusedObject &&
                                !(FOptionsSelection->GetFocusCell() && FocusedColumn) && focusedRow != claDefault;
    const TAlphaColor selected = FStyle->GetRowSelectedColor(focused);
    if (focusedRowLook)
      result = focusedRow;
    else if (selected != claDefault)
      result = selected;
  }
  if (Node && FOptionsBehavior->GetHotTrack() && GetHoveredObject() == Node) {
    const TAlphaColor hovered = FStyle->GetColor(14)->GetValue();
    if (TAlphaColorHelper::IsValid(hovered)) result = hovered;
  }
  // Called with a null Node as well, so a handler has to allow for it.
  if (OnGetNodeBackground) OnGetNodeBackground(this, Node, result);
  return result;
}

TColor TZCLTreeListSubClass::GetNodeTextColor(TZCLTreeListNode* Node) {
  TColor result = FStyle->GetTextColor(GetEnabled() && (!Node || Node->GetEnabled()));
  if (!Node || !Node->GetEnabled()) return result;
  const bool focused = IsFocused();
  const bool selected = Node->GetSelected();
  // Replaces the result if the style sets that colour and otherwise leaves the earlier choice
  // standing.
  auto take = [&](Integer Index) {
    if (FStyle->GetColor(Index)->GetValue() == claDefault) return false;
    result = FStyle->GetColor(Index)->GetAsColor();
    return true;
  };
  // The order decides who wins: hover overrides colour 18, but the focused row's 13 and the
  // unfocused selection's 19 come later and override hover.
  if (selected && focused) take(18);
  if (FOptionsBehavior->GetHotTrack() && GetHoveredObject() == Node &&
      TAlphaColorHelper::IsValid(FStyle->GetColor(15)->GetValue()))
    result = FStyle->GetColor(15)->GetAsColor();
  if (selected) {
    if (Node == FocusedObject) take(13);
    if (!focused) take(19);
  }
  return result;
}

void TZCLTreeListSubClass::PrepareCanvas(TCanvas* Canvas, Integer FontIndex, bool Small) {
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  if (FontIndex < 0)
    AssignCanvasFont(Canvas, GetFont());
  else
    AssignCanvasFont(Canvas, FStyle->GetFont(FontIndex));
  // Multiplies before dividing, as 2 / 3 alone would be 0 in integers. A height of -15 becomes -30
  // / 3 = -10, so the sign survives.
  if (Small) Canvas->GetFont()->SetHeight(Canvas->GetFont()->GetHeight() * 2 / 3);
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
}

void TZCLTreeListSubClass::PrepareFont(TCanvas* Canvas, Integer FontIndex, bool Small) {
  // PrepareCanvas leaves the brush clear, so the caller's style is saved here and put back
  // afterwards.
  const TBrushStyle brush = Canvas->GetBrush()->GetStyle();
  PrepareCanvas(Canvas, FontIndex, Small);
  Canvas->GetBrush()->SetStyle(brush);
}

// ---- type-ahead search ----------------------------------------------------------------------

Integer TZCLTreeListSubClass::GetIncSearchValueIndex() {
  const Integer position = FOptionsBehavior->GetIncSearchColumnIndex();
  // A negative setting means no search column; ProcessKeyPress then leaves typed characters alone.
  if (position < 0) return -1;
  Integer visible = 0;
  // The setting counts visible columns in drawing order, while the result is the column's own
  // index. If the order holds column 2, hidden column 0 and column 1, position 1 gives index 1. A
  // position past the last visible column gives 0.
  for (TZCLTreeListColumn* column : FColumns->GetDrawingOrder())
    if (column->GetVisible() && visible++ == position) return column->GetIndex();
  return 0;
}

void TZCLTreeListSubClass::IncSearchLookup(TObject*, bool& Found) {
  Found = false;
  const Integer valueIndex = std::max(0, GetIncSearchValueIndex());
  TZCLTreeListNodeList* rows = GetAbsoluteVisibleNodes();
  const Integer count = rows->GetCount();
  if (count == 0) return;
  const bool filter = FIncSearch->GetMode() == ismFilter;
  // The search begins at the focused row itself, so longer text that still fits keeps the focus
  // there. Without a focused node IndexOf gives -1 and the search starts at row 0.
  const Integer start = std::max(0, rows->IndexOf(GetFocusedNode()));
  for (Integer step = 0; step < count; ++step) {
    // Wraps around the end: with 5 rows and a start at 3 the order is 3, 4, 0, 1, 2, each row
    // tested once.
    TZCLTreeListNode* node = (*rows)[(start + step) % count];
    if (!node) continue;
    const String text = node->GetValue(valueIndex);
    Integer from = 0, to = 0;
    // Filter mode accepts the text anywhere in the value; otherwise the match has to start at the
    // first character.
    const bool match =
        filter ? FIncSearch->Contains(text) : FIncSearch->GetHighlightBounds(text, from, to) && from == 0;
    if (match) {
      SetFocusedObject(node, true, true);
      Found = true;
      return;
    }
  }
}

void TZCLTreeListSubClass::IncSearchChanged(TObject*) {
  if (FIncSearch->GetMode() == ismFilter) {
    // Raised before the rows are fetched, so that the focus goes to the first row of the filtered
    // list. Under an update lock the focus is left alone.
    Changed(ChangeStruct);
    TZCLTreeListNodeList* rows = GetAbsoluteVisibleNodes();
    if (!IsUpdateLocked() && rows->GetCount() > 0) SetFocusedObject(rows->First(), true, true);
  }
  Changed(ChangeContent);
}

// ---- keyboard -------------------------------------------------------------------------------

bool TZCLTreeListSubClass::WantSpecialKey(Word Key, TShiftState Shift) {
  // Escape is claimed just while there is an editor or a search to end; otherwise the inherited
  // answer decides.
  if (Key == VK_ESCAPE && (HasOpenEditor(nullptr) || FIncSearch->Active())) return true;
  return inherited::WantSpecialKey(Key, Shift);
}

// True means that a focus existed before the call. False is returned even when a row has just been
// given the focus, which ProcessKeyDown uses to let the first arrow key merely show it.
bool TZCLTreeListSubClass::CheckFocusedObject() {
  if (FocusedObject) return true;
  // The first row that may take the focus: a group row only where groups are focusable.
  TZCLCompoundControlContentCellList* cells = GetContent()->GetCells();
  const bool groupsFocus = FOptionsBehavior->GetGroupsFocus();
  for (Integer i = 0; i < cells->GetCount(); ++i) {
    TObject* object = (*cells)[i]->GetData();
    if (groupsFocus || !dynamic_cast<TZCLTreeListGroup*>(object)) {
      SetFocusedObject(object, true, true);
      break;
    }
  }
  return false;
}

TObject* TZCLTreeListSubClass::GetNextObject(TObject* Object, Word Key) {
  TZCLTreeListContentViewInfo* content = GetContent();
  Integer index = RowIndexOf(content, Object);
  // Also covers an empty list, so last is at least 0 and the clamps below get valid bounds.
  if (index < 0) return nullptr;
  TZCLCompoundControlContentCellList* cells = content->GetCells();
  const Integer last = cells->GetCount() - 1;
  const Integer first = std::clamp(cells->FirstVisible, 0, last);
  const Integer lastVisible = std::clamp(cells->LastVisible, first, last);
  Integer direction = 1;
  switch (Key) {
    case VK_UP:
      --index;
      direction = -1;
      break;
    case VK_DOWN:
      ++index;
      break;
    case VK_HOME:
      index = 0;
      break;
    case VK_END:
      index = last;
      direction = -1;
      break;
    case VK_PRIOR:
      // The first press goes to the edge of the visible rows, the next one a page further. With
      // rows 10 to 19 visible, Page Up from 15 goes to 10, and from 10 to 10 - 9 = 1. Page Down
      // mirrors this, from 19 to 28.
      index = index != first ? first : index - (lastVisible - first);
      direction = -1;
      break;
    case VK_NEXT:
      index = index != lastVisible ? lastVisible : index + (lastVisible - first);
      break;
    default:
      return nullptr;
  }
  // Up on row 0 stays on row 0; MoveFocus then sees the object it already has and does nothing.
  index = std::clamp(index, 0, last);
  // Steps over groups that may not take the focus, in the direction of the key; End therefore
  // searches upwards from the last row. Running off either end gives null, which MoveFocus
  // ignores.
  for (;; index += direction) {
    if (index < 0 || index > last) return nullptr;
    TObject* candidate = (*cells)[index]->GetData();
    auto* group = dynamic_cast<TZCLTreeListGroup*>(candidate);
    if (!group) return candidate;
    // Home passes an expanded group even where groups are focusable, landing on a row inside it.
    if (FOptionsBehavior->GetGroupsFocus() && !(Key == VK_HOME && group->GetExpanded())) return candidate;
  }
}

void TZCLTreeListSubClass::MoveFocus(TObject* Object, TShiftState Shift) {
  // The parent link of a top level node can lead to the root, which is not a row.
  if (!Object || Object == FRoot) return;
  if (FOptionsSelection->GetMultiSelect() && (Shift.Contains(ssShift) || Shift.Contains(ssCtrl))) {
    // The anchor is set when Shift goes down and cleared when it comes up; without one a modified
    // move changes nothing.
    if (!SelectionAnchor) return;
    const bool ctrl = Shift.Contains(ssCtrl);
    IPtr<IZCLSelectableObject> anchor;
    const bool anchorSelected = Supports(SelectionAnchor, anchor) && anchor->GetSelected();
    // Shift alone replaces the selection by the range. With Ctrl the existing selection stays and
    // the range takes the anchor's state, so an unselected anchor deselects it.
    SelectRange(SelectionAnchor, Object, Object, true, !ctrl, ctrl && !anchorSelected ? ModeDeselect : ModeSelect);
  } else if (Object != FocusedObject) {
    SetFocusedObject(Object, true, true);
  }
}

void TZCLTreeListSubClass::ToggleCheckFocused() {
  IPtr<IZCLCheckableObject> checkable;
  if (!FocusedObject || !Supports(FocusedObject, checkable) || !checkable->CanCheck()) return;
  TLockedUpdate update(this);
  // The new state comes from the focused object and is given to the whole selection, so a mixed
  // selection ends up uniform rather than inverted row by row.
  const bool checked = !checkable->GetChecked();
  checkable->SetChecked(checked);
  for (Integer i = 0; i < FSelection.GetCount(); ++i) FSelection[i]->SetChecked(checked);
}

void TZCLTreeListSubClass::ProcessKeyDown(Word& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt), shift = Shift.Contains(ssShift);
  switch (Key) {
    case VK_RETURN:
      if (FOptionsBehavior->GetEditing())
        if (TZCLTreeListNode* node = GetFocusedNode()) RequestEditing(node, FocusedColumn);
      break;
    case VK_SHIFT:
      // Key repeat sends this again and again while Shift is held; the test keeps the anchor where
      // the range began.
      if (!SelectionAnchor) SelectionAnchor = FocusedObject;
      break;
    case VK_SPACE:
      // An active search gets the space first; the check boxes toggle when it does not take it.
      if (!FIncSearch->ProcessKey(Key, Shift)) ToggleCheckFocused();
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: {
      const Word key = Key;
      Key = 0;
      // With nothing focused before, most of these keys stop at the row CheckFocusedObject chose,
      // while Page Down and End carry on from it.
      if (!CheckFocusedObject() && key != VK_NEXT && key != VK_END) break;
      {
        TLockedUpdate update(this);
        // Restored after the move, so going up or down keeps the cell focus in the same column.
        TZCLTreeListColumn* column = FocusedColumn;
        MoveFocus(GetNextObject(FocusedObject, key), Shift);
        FocusedColumn = column;
      }
      // Runs after the block above has released the update lock.
      SimulateMouseMove();
      break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
      if (!FocusedObject) break;
      const bool left = Key == VK_LEFT;
      Key = 0;
      if (FOptionsSelection->GetFocusCell() && FColumns->GetCount() > 0) {
        TZCLTreeListColumn* current = FocusedColumn;
        if (!current && !left) current = (*FColumns)[0];
        if (current) {
          TZCLTreeListColumnList& order = FColumns->GetDrawingOrder();
          const Integer at = order.IndexOf(current);
          // Looks for the next visible column in drawing order, passing hidden ones. At the edge
          // the loop finds nothing and the key falls through to collapsing or expanding.
          for (Integer i = at + (left ? -1 : 1); at >= 0 && i >= 0 && i < order.GetCount(); i += left ? -1 : 1)
            if (order[i]->GetVisible()) {
              SetFocusedColumn(order[i]);
              return;
            }
        }
      }
      IPtr<IZCLExpandableObject> expandable;
      // Left acts on an expanded object and Right on a collapsed one: for Left the test reads
      // expanded != false, for Right expanded != true.
      if (Supports(FocusedObject, expandable) && expandable->CanToggle() && expandable->GetExpanded() != !left) {
        ToggleExpanded(FocusedObject);
        return;
      }
      IPtr<IZCLTreeNodeLink> link;
      // Nothing left to toggle, so Left goes to the parent and Right to the child. The empty shift
      // state keeps a held Ctrl or Shift from turning this into a range selection.
      if (Supports(FocusedObject, link)) MoveFocus(left ? link->GetLinkParent() : link->GetLinkChild(), TShiftState());
      break;
    }
    case VK_DELETE:
      if (FOptionsBehavior->GetDeleting()) DeleteSelected();
      break;
    case VK_MULTIPLY:
      SelectInvert();
      break;
    case VK_ADD:
      // Best fit needs Ctrl and automatic width switched off; in other cases the plus key goes on
      // to the search.
      if (ctrl && !FOptionsView->GetColumns()->GetAutoWidth()) {
        FColumns->ApplyBestFit(false);
        break;
      }
      [[fallthrough]];
    default:
      if (Key == 'A' && ctrl && !shift && !alt) {
        SelectAll();
        break;
      }
      // Key is cleared just when the search has used it, so unused keys remain available to the
      // caller.
      if (FIncSearch->CanProcessKey(Key, Shift) && FIncSearch->ProcessKey(Key, Shift)) Key = 0;
  }
}

void TZCLTreeListSubClass::ProcessKeyPress(Char& Key) {
  if (FOptionsBehavior->GetIncSearchColumnIndex() >= 0 && FIncSearch->ProcessChar(Key)) Key = 0;
}

void TZCLTreeListSubClass::ProcessKeyUp(Word& Key, TShiftState) {
  if (Key == VK_SHIFT) SelectionAnchor = nullptr;
}

// ---- mouse ----------------------------------------------------------------------------------

void TZCLTreeListSubClass::ProcessMouseDown(TMouseButton Button, TShiftState Shift) {
  inherited::ProcessMouseDown(Button, Shift);
  // Cleared before the early return below, or a press on a button would leave the previous press's
  // answer for ProcessMouseUp.
  WasSelectedOnMouseDown = false;
  TZCLHitTestInfo* hitTest = GetHitTest();
  if (IsHitAtButton(hitTest)) return;
  IPtr<IZCLSelectableObject> selectable;
  if (hitTest->HitObject && Supports(hitTest->HitObject, selectable)) {
    SelectOnMouseDown(Button, Shift);
  } else if (Button == TMouseButton::Left && hitTest->HitObject == GetContent()) {
    // A press on the empty area either clears the selection or sets the focus again to the object
    // that already has it.
    if (FOptionsBehavior->GetAllowDefocus())
      SelectNone();
    else
      SetFocusedObject(FocusedObject, true, false);
  }
}

void TZCLTreeListSubClass::SelectOnMouseDown(TMouseButton Button, TShiftState Shift) {
  TObject* object = GetHitTest()->HitObject;
  IPtr<IZCLSelectableObject> selectable;
  if (!object || !Supports(object, selectable)) return;
  // Taken before the selection changes; both the Ctrl branch below and ProcessMouseUp need the
  // state from before the press.
  WasSelectedOnMouseDown = selectable->GetSelected();
  TObject* focus = ClickFocusTarget(this, object);
  TLockedUpdate update(this);
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  if (Button != TMouseButton::Left) {
    // Another button on a selected row keeps the whole selection; on an unselected row it goes on
    // to select that row.
    if (WasSelectedOnMouseDown) return;
  } else if (FOptionsSelection->GetMultiSelect() && (shift || ctrl || WasSelectedOnMouseDown)) {
    if (shift) {
      if (!SelectionAnchor) return;
      IPtr<IZCLSelectableObject> anchor;
      const bool anchorSelected = Supports(SelectionAnchor, anchor) && anchor->GetSelected();
      SelectRange(SelectionAnchor, object, focus, true, !ctrl, ctrl && !anchorSelected ? ModeDeselect : ModeSelect);
    } else {
      // Moves the focus without reducing the selection, so several selected rows can still be
      // dragged. Ctrl then inverts the state from before the press.
      SetFocusedObject(focus, false, false);
      selectable->SetSelected(ctrl ? !WasSelectedOnMouseDown : true);
    }
    return;
  }
  SetFocusedObject(focus, true, true);
  // Selects the clicked object explicitly, since for a group the focus may have gone to its first
  // row.
  selectable->SetSelected(true);
}

void TZCLTreeListSubClass::ProcessMouseUp(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hitTest = GetHitTest();
  TObject* hit = hitTest->HitObject;
  // The release counts when it lands on the object that was pressed and nothing has consumed the
  // press.
  if (Button == TMouseButton::Left && hit && hit == GetPressedObject() && !GetMouseDownConsumed()) {
    auto* node = dynamic_cast<TZCLTreeListNode*>(hit);
    // With a modifier in multi-select mode the press has already settled the selection, so the
    // release must not reduce it.
    const bool modifiers = FOptionsSelection->GetMultiSelect() && (Shift.Contains(ssShift) || Shift.Contains(ssCtrl));
    // A press on a selected row kept the selection for a drag; a release without one reduces it.
    if (WasSelectedOnMouseDown && !modifiers && !(node && HasOpenEditor(node)))
      SetFocusedObject(ClickFocusTarget(this, hit), true, !IsHitAtButton(hitTest));
    if (node && FOptionsBehavior->GetEditingStartingMode() == esmOnSingleClick && !IsHitAtButton(hitTest))
      RequestEditing(node, HitColumn(hitTest));
  }
  WasSelectedOnMouseDown = false;
  inherited::ProcessMouseUp(Button, Shift);
}

void TZCLTreeListSubClass::ProcessMouseClick(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hitTest = GetHitTest();
  TObject* hit = hitTest->HitObject;
  if (auto* header = dynamic_cast<TZCLTreeListColumnViewInfo*>(hit)) {
    ProcessColumnClick(Button, Shift, header->GetColumn());
  } else if (auto* group = dynamic_cast<TZCLTreeListGroup*>(hit)) {
    ProcessGroupClick(Button, Shift, group);
  } else if (auto* node = dynamic_cast<TZCLTreeListNode*>(hit); node && Button == TMouseButton::Left &&
                                                                Shift.Contains(ssAlt) &&
                                                                hitTest->GetHitObjectFlag(HitFlagExpandButton)) {
    TLockedUpdate update(this);
    // The clicked node decides the direction for all children of its parent; a node without a
    // parent changes nothing.
    const bool expand = !node->GetExpanded();
    if (TZCLTreeListNode* parent = node->GetParent()) parent->ExpandCollapseChildren(expand, !expand);
  } else {
    inherited::ProcessMouseClick(Button, Shift);
  }
}

void TZCLTreeListSubClass::ProcessGroupClick(TMouseButton Button, TShiftState Shift, TZCLTreeListGroup* Group) {
  if (Button != TMouseButton::Left || !Group) return;
  TZCLHitTestInfo* hitTest = GetHitTest();
  if (hitTest->GetHitObjectFlag(HitFlagCheckBox)) {
    ToggleChecked(Group);
  } else if (hitTest->GetHitObjectFlag(HitFlagExpandButton)) {
    if (Shift.Contains(ssAlt)) {
      TLockedUpdate update(this);
      // Alt gives every group the state opposite to the clicked group's present one, instead of
      // inverting each.
      FGroups->SetExpanded(!Group->GetExpanded());
    } else {
      ToggleExpanded(Group);
    }
  }
}

void TZCLTreeListSubClass::ToggleGroupExpanded(TZCLTreeListGroup* Group, TShiftState Shift) {
  if (!Shift.Contains(ssAlt)) {
    ToggleExpanded(Group);
    return;
  }
  // Declared before the update lock and so destroyed after it, which keeps the work done on
  // unlocking within the long operation.
  TLongOperation operation(this);
  TLockedUpdate update(this);
  FGroups->SetExpanded(Group->GetExpanded());
}

bool TZCLTreeListSubClass::DoNodeDblClicked(TZCLTreeListNode* Node) {
  // True means a handler is assigned, and it replaces the default toggling in
  // ProcessMouseDblClick.
  if (!OnNodeDblClicked) return false;
  OnNodeDblClicked(this, Node);
  return true;
}

void TZCLTreeListSubClass::ProcessMouseDblClick(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hitTest = GetHitTest();
  TObject* hit = hitTest->HitObject;
  if (Button == TMouseButton::Left) {
    if (auto* header = dynamic_cast<TZCLTreeListColumnViewInfo*>(hit)) {
      if (hitTest->GetHitObjectFlag(HitFlagResizeZone))
        header->GetColumn()->ApplyBestFit();
      else
        ProcessColumnClick(Button, Shift, header->GetColumn());
      return;
    }
    if (auto* group = dynamic_cast<TZCLTreeListGroup*>(hit)) {
      if (IsHitAtButton(hitTest)) {
        ProcessGroupClick(Button, Shift, group);
        return;
      }
      ToggleGroupExpanded(group, Shift);
      if (!FOptionsBehavior->GetGroupsFocusOnClick() && group->GetExpanded() && group->GetLinks()->First())
        SetFocusedNode(group->GetLinks()->First());
      return;
    }
    if (auto* node = dynamic_cast<TZCLTreeListNode*>(hit); node && !IsHitAtButton(hitTest)) {
      if (FOptionsBehavior->GetEditingStartingMode() == esmOnDoubleClick) RequestEditing(node, HitColumn(hitTest));
      // An editor that has just opened ends the handling, so the node is neither reported nor
      // toggled under it.
      if (HasOpenEditor(nullptr)) return;
      if (!DoNodeDblClicked(node)) ToggleExpanded(node);
      return;
    }
  }
  inherited::ProcessMouseDblClick(Button, Shift);
}

void TZCLTreeListSubClass::ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) {
  TZCLTreeListContentViewInfo* content = GetContent();
  // Shift scrolls sideways by this many steps; vertically a positive row count in the options
  // takes its place.
  const Integer lines = TZCLMouseWheel::GetScrollLines(Shift);
  if (Shift.Contains(ssShift)) {
    for (Integer i = 0; i < lines; ++i) content->ScrollHorizontally(Direction == mwdDown ? scLineDown : scLineUp);
    return;
  }
  const Integer rows = FOptionsBehavior->GetMouseWheelScrollLines();
  content->ScrollByLines(rows > 0 ? rows : lines, Direction == mwdUp);
}

void TZCLTreeListSubClass::ProcessGesture(const TGestureEventInfo& Info, bool& Handled) {
  if (Info.GestureID != igiPan) return;
  if (Info.Flags.Contains(gfBegin)) {
    GestureOrigin = Info.Location;
  } else {
    // The content follows the finger: a move from 200 to 180 adds 20 to the viewport. The origin
    // is then moved along, so the next event scrolls by its own distance alone.
    ScrollBy(GestureOrigin.X - Info.Location.X, GestureOrigin.Y - Info.Location.Y);
    GestureOrigin = Info.Location;
  }
  Handled = true;
}

// ---- columns menu ---------------------------------------------------------------------------

void TZCLTreeListSubClass::ProcessContextPopup(bool& Handled) {
  inherited::ProcessContextPopup(Handled);
  if (Handled || !FOptionsCustomizing->GetColumnVisibility()) return;
  TZCLHitTestInfo* hitTest = GetHitTest();
  TZCLTreeListContentViewInfo* content = GetContent();
  // The menu belongs to the column headers and the bar behind them; a popup elsewhere stays
  // unhandled.
  if (!dynamic_cast<TZCLTreeListColumnViewInfo*>(hitTest->HitObject) && hitTest->HitObject != content->GetColumnBar())
    return;
  ShowColumnsPopupMenu(ClientToScreen(hitTest->HitPoint));
  Handled = true;
}

TZCLPopupMenu* TZCLTreeListSubClass::GetColumnsPopupMenu() {
  // The menu is created once and reused, while its style and items are rebuilt on each call to
  // match the current columns.
  if (!FColumnsPopupMenu) FColumnsPopupMenu = ::Create<TZCLPopupMenu>(this);
  TZCLPopupMenuStyle* style = FColumnsPopupMenu->GetStyle();
  style->Assign(FStylePopupMenu);
  TZCLCustomResourceCollection* collection = FStylePopupMenu->GetStyleCollection();
  // A style without a collection of its own falls back to the tree list's.
  style->SetCollection(collection ? collection : GetCollection());
  TMenuItem* items = FColumnsPopupMenu->GetItems();
  items->Clear();
  for (Integer i = 0; i < FColumns->GetCount(); ++i) {
    TZCLTreeListColumn* column = (*FColumns)[i];
    TMenuItem* item =
        MenuItemAddEx(items, column->GetCaption(), i, TNotifyEvent(this, &TZCLTreeListSubClass::ColumnsMenuClick));
    // The item flips its own check before the click event, so ColumnsMenuClick reads the new state
    // as the wanted visibility.
    item->SetAutoCheck(true);
    item->SetChecked(column->GetVisible());
  }
  return FColumnsPopupMenu;
}

void TZCLTreeListSubClass::ColumnsMenuClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  // The tag is the column index from when the menu was built; the range test covers columns
  // removed since then.
  if (!item || item->GetTag() < 0 || item->GetTag() >= FColumns->GetCount()) return;
  (*FColumns)[Integer(item->GetTag())]->SetVisible(item->GetChecked());
}

void TZCLTreeListSubClass::SetStylePopupMenu(TZCLStylePopupMenu* Value) { FStylePopupMenu->Assign(Value); }

void TZCLTreeListSubClass::ShowColumnsPopupMenu(const TPoint& P) { GetColumnsPopupMenu()->PopupAt(P); }
