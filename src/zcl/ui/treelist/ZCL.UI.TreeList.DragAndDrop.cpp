/*
 * Turns mouse drags over a tree list into moved nodes and groups, moved or resized columns, or a
 * rubber band selection. The hit test picks a drag object from what lies under the mouse. Dragged
 * nodes and groups work through a drop target: DoOver finds a target and an insert mode through
 * CalcDropTarget and stores both in the controller, and the drop reads them back from there, so a
 * DoOver has to come before the drop. Dragged headers change their column directly, without a drop
 * target.
 */
#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"

#include <algorithm>

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"

namespace {

using TLockedUpdate = TZCLTreeListLockedUpdate;
using TLongOperation = TZCLTreeListLongOperation;

constexpr Integer HitFlagResizeZone = 3;

// Groups are read from top-level nodes, so the climb comes first. A null node and a node without a
// group both give null, which makes two ungrouped nodes count as being in the same group.
TZCLTreeListGroup* TopLevelGroup(TZCLTreeListNode* Node) {
  TZCLTreeListNode* top = Node ? Node->TopLevelNode() : nullptr;
  return top ? top->GetGroup() : nullptr;
}

// An object without a cell in the content gives an empty rectangle, which the callers take as not
// shown.
TRect RowBounds(TZCLTreeListContentViewInfo* Content, TObject* Object) {
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  return Content->GetCells()->Find(Object, cell) ? cell->AbsoluteBounds() : TRect();
}

}  // namespace

// ---- sub-class factories and events ---------------------------------------------------------

TZCLCompoundControlHintController* TZCLTreeListSubClass::CreateHintController() {
  return new TZCLTreeListHintController(this);
}

TZCLHitTestInfo* TZCLTreeListSubClass::CreateHitTest() { return new TZCLTreeListHitTest(this); }

TZCLCompoundControlDragAndDropController* TZCLTreeListSubClass::CreateDragAndDropController() {
  return new TZCLTreeListDragAndDropController(this);
}

void TZCLTreeListSubClass::DoDragSorting() {
  if (OnDragSorting) OnDragSorting(this);
}

// False, also when no handler is set, tells DoDropItems to move the nodes itself.
bool TZCLTreeListSubClass::DoDragSortingNodeDrop(TZCLTreeListNode* Node, TZCLTreeListDropTargetInsertMode Mode) {
  bool handled = false;
  if (OnDragSortingNodeDrop) OnDragSortingNodeDrop(this, Node, Mode, handled);
  return handled;
}

// Without a handler the drop stays allowed; a handler can merely refuse it, not choose another
// target.
bool TZCLTreeListSubClass::DoDragSortingNodeOver(TZCLTreeListNode* Node, TZCLTreeListDropTargetInsertMode Mode) {
  bool allowed = true;
  if (OnDragSortingNodeOver) OnDragSortingNodeOver(this, Node, Mode, allowed);
  return allowed;
}

void TZCLTreeListSubClass::DoDrop(TZCLDropTarget* Data, TZCLDropAction Action, TZCLTreeListNode* Target,
                                  TZCLTreeListDropTargetInsertMode Mode) {
  if (OnDrop) OnDrop(this, Data, Action, Target, Mode);
}

void TZCLTreeListSubClass::DoDropOver(TZCLDropTarget* Data, TZCLDropAction& Action, TObject*& Target,
                                      TZCLTreeListDropTargetInsertMode& Mode, bool& Allow) {
  // Action, Target, Mode and Allow arrive with the values already worked out and go by reference,
  // so a handler may replace them, for example to accept a drop the tree refused.
  if (OnDropOver) OnDropOver(this, Data, Action, Target, Mode, Allow);
}

// ---- hints and hit test ---------------------------------------------------------------------

bool TZCLTreeListHintController::CanShowHint(TObject* HintObject, const TZCLHintData& HintData) {
  // The option first: the cast searches the class graph on every mouse move and wheel notch.
  if (!FTreeList->GetOptionsBehavior()->GetCellHints() && dynamic_cast<TZCLTreeListNode*>(HintObject)) return false;
  return inherited::CanShowHint(HintObject, HintData);
}

TZCLCompoundControlDragObject* TZCLTreeListHitTest::CreateDragObject() {
  if (auto* header = dynamic_cast<TZCLTreeListColumnViewInfo*>(HitObject)) {
    // The resize zone is part of the header, so it has to be tested before the plain move.
    if (GetHitObjectFlag(HitFlagResizeZone)) return new TZCLTreeListColumnDragResizeObject(header);
    return new TZCLTreeListColumnDragMoveObject(header);
  }
  if (auto* group = dynamic_cast<TZCLTreeListGroup*>(HitObject)) return new TZCLTreeListGroupDragObject(group);
  if (auto* node = dynamic_cast<TZCLTreeListNode*>(HitObject)) return new TZCLTreeListNodeDragObject(node);
  TZCLTreeListContentViewInfo* content = FSubClass->GetContent();
  // Empty space starts a rubber band when there are cells to select; otherwise the inherited
  // choice applies.
  if (content && HitObject == content && content->GetCells()->GetCount() > 0)
    return new TZCLTreeListSelectionRectDragObject(nullptr);
  return inherited::CreateDragObject();
}

// HitObject has to be set before the ColumnViewInfo entry is, since the check looks at it. A null
// Object passes whatever was hit.
void TZCLTreeListHitTest::SetHitObjectData(const String& Key, TObject* Object) {
  // A group's details (the data library's table view) name the column of the field they show.
  if (Object && zcSameText(Key, u"ColumnViewInfo") && !dynamic_cast<TZCLTreeListNode*>(HitObject) &&
      !dynamic_cast<TZCLTreeListGroup*>(HitObject))
    throw EInvalidOperation(ClassName());
  inherited::SetHitObjectData(Key, Object);
}

bool TZCLTreeListHitTest::IsHitAtButton() const {
  return GetHitObjectFlag(HitFlagCheckBox) || GetHitObjectFlag(HitFlagExpandButton) ||
         GetHitObjectFlag(HitFlagResizeZone);
}

bool TZCLTreeListHitTest::GetHitAtColumn() const { return dynamic_cast<TZCLTreeListColumnViewInfo*>(HitObject); }

bool TZCLTreeListHitTest::GetHitAtColumnBar() const {
  return dynamic_cast<TZCLTreeListColumnBarViewInfo*>(HitObject);
}

bool TZCLTreeListHitTest::GetHitAtContent() const { return dynamic_cast<TZCLTreeListContentViewInfo*>(HitObject); }

bool TZCLTreeListHitTest::GetHitAtGroup() const { return dynamic_cast<TZCLTreeListGroup*>(HitObject); }

bool TZCLTreeListHitTest::GetHitAtNode() const { return dynamic_cast<TZCLTreeListNode*>(HitObject); }

// The header itself when one was hit, else the header noted for the cell of a node. A hit group
// gives null here, even if it has such an entry.
TZCLTreeListColumnViewInfo* TZCLTreeListHitTest::GetColumnViewInfo() const {
  if (auto* header = dynamic_cast<TZCLTreeListColumnViewInfo*>(HitObject)) return header;
  if (!GetHitAtNode()) return nullptr;
  return dynamic_cast<TZCLTreeListColumnViewInfo*>(GetHitObjectData(u"ColumnViewInfo"));
}

// An explicit Column entry wins over the column of the header.
TZCLTreeListColumn* TZCLTreeListHitTest::GetColumn() const {
  if (auto* column = dynamic_cast<TZCLTreeListColumn*>(GetHitObjectData(u"Column"))) return column;
  TZCLTreeListColumnViewInfo* header = GetColumnViewInfo();
  return header ? header->GetColumn() : nullptr;
}

// ---- controller -----------------------------------------------------------------------------

TObject* TZCLTreeListDragAndDropController::CreateDefaultDropTarget() {
  TZCLTreeListSubClass* tree = GetTreeList();
  // Null here means that the tree registers no drop target of its own.
  if (!tree->GetOptionsBehavior() || !tree->GetOptionsBehavior()->GetDropTarget()) return nullptr;
  auto* target = new TZCLTreeListDropTarget(tree);
  target->SetTarget(tree->GetContainer()->ContainerGetControl());
  return target;
}

void TZCLTreeListDragAndDropController::ProcessChanges(TZCLCompoundControlChanges Flags) {
  inherited::ProcessChanges(Flags);
  // An active drag may be working through the current drop target, so it is left in place until no
  // drag runs.
  if ((Flags & 0x8000) && !GetIsActive()) SetDropTarget(nullptr);
}

// Returns true when the target or the mode really changed. DoOver relies on this to restart the
// expand timer on a new target and not on every mouse move.
bool TZCLTreeListDragAndDropController::SetDropTargetObject(TObject* Target, TZCLTreeListDropTargetInsertMode Mode) {
  if (Target == DropTargetObject && Mode == DropTargetMode) return false;
  DropTargetObject = Target;
  DropTargetMode = Mode;
  if (TZCLTreeListContentViewInfo* content = GetTreeList()->GetContent())
    content->GetDropTargetViewInfo()->SetTarget(Target, Mode);
  return true;
}

void TZCLTreeListDragAndDropController::ObjectRemoving(TObject* Object) {
  // A drop may itself remove objects, and cancelling then would end the drag in the middle of its
  // own work; IsDropping marks that time.
  if (!IsDropping && GetIsActive()) Cancel();
  // Clears the pointer, so that neither the drop nor the expand timer reaches an object that is
  // gone.
  if (DropTargetObject == Object) SetDropTargetObject(nullptr, DropTargetMode);
}

// ---- drop target ----------------------------------------------------------------------------

TZCLTreeListDropTarget::TZCLTreeListDropTarget(TZCLTreeListSubClass* ASubClass)
    : TZCLDropTarget(nullptr), FSubClass(ASubClass) {}

// Covers a target destroyed without DoLeave, which otherwise has already freed the timer and set
// it to null.
TZCLTreeListDropTarget::~TZCLTreeListDropTarget() { Free(FExpandTimer); }

TZCLTreeListDragAndDropController* TZCLTreeListDropTarget::GetController() const {
  // The cast is unchecked and relies on CreateDragAndDropController: a descendant that overrides
  // it has to return a class derived from this controller.
  return static_cast<TZCLTreeListDragAndDropController*>(FSubClass->GetDragAndDropController());
}

TRect TZCLTreeListDropTarget::GetTargetClientRect() { return FSubClass->GetContent()->GetViewItemsArea(); }

TPoint TZCLTreeListDropTarget::ScreenToClient(TPoint P) { return FSubClass->ScreenToClient(P); }

void TZCLTreeListDropTarget::DoScroll(Integer Lines, TMouseWheelDirection Direction, TPoint) {
  FSubClass->ScrollByLines(Lines, Direction == mwdUp);
}

// The timer is created disabled; DoOver starts it once there is an allowed target.
void TZCLTreeListDropTarget::DoEnter() {
  if (!FExpandTimer)
    FExpandTimer = new TZCLTimer(TNotifyEvent(this, &TZCLTreeListDropTarget::ExpandTimerFired), 1000, false);
  inherited::DoEnter();
}

void TZCLTreeListDropTarget::DoLeave() {
  Free(FExpandTimer);
  FExpandTimer = nullptr;
  // Takes the mark off the view and forgets the target, so a drop has to be finished before
  // DoLeave is called.
  GetController()->SetDropTargetObject(nullptr, dtimAfter);
  inherited::DoLeave();
}

void TZCLTreeListDropTarget::ExpandTimerFired(TObject*) {
  // Stops itself first, so that one wait expands the target once. The target is read from the
  // controller at this moment and may be null by now.
  FExpandTimer->SetEnabled(false);
  IPtr<IZCLExpandableObject> expandable;
  TObject* target = GetController()->DropTargetObject;
  if (target && Supports(target, expandable) && expandable->CanToggle()) expandable->SetExpanded(true);
}

void TZCLTreeListDropTarget::DoOver(TShiftState, TPoint P, String&, bool& Allow, TZCLDropAction& Action) {
  TZCLTreeListDragAndDropController* controller = GetController();
  // Internal means that the drag began in this tree. It then needs the drag sorting option, while
  // data from elsewhere goes on to the DoDropOver event.
  const bool internal = controller->GetIsActive();
  if (internal && !FSubClass->GetOptionsBehavior()->GetDragSorting()) {
    Allow = false;
    return;
  }
  const TPoint client = ScreenToClient(P);
  CheckAutoScroll(client);
  TObject* target = nullptr;
  TZCLTreeListDropTargetInsertMode mode = dtimInto;
  // CalcDropTarget and CalcInsertMode read HitObject and HitPoint, so the hit test has to be
  // brought to this point first. It comes after the auto scroll check, as scrolling changes which
  // row lies under the mouse.
  FSubClass->UpdateHitTest(client);
  Allow = CalcDropTarget(target, mode);
  if (!internal) FSubClass->DoDropOver(this, Action, target, mode, Allow);
  // Moving within one row at the same mode does not restart the wait; crossing from its upper to
  // its lower half does.
  if (controller->SetDropTargetObject(Allow ? target : nullptr, mode) && FExpandTimer) FExpandTimer->Restart();
  // Over empty content the drop is allowed but the target is null, so there is nothing to expand
  // and the timer stays off.
  if (FExpandTimer) FExpandTimer->SetEnabled(Allow && target);
}

void TZCLTreeListDropTarget::DoDrop(TShiftState Shift, TPoint P, TZCLDropAction Action) {
  TZCLTreeListDragAndDropController* controller = GetController();
  // Has to be reset on the error path as well: left at true, it would keep ObjectRemoving from
  // cancelling later drags.
  controller->IsDropping = true;
  try {
    DoDropData(Action);
    inherited::DoDrop(Shift, P, Action);
  } catch (...) {
    controller->IsDropping = false;
    throw;
  }
  controller->IsDropping = false;
}

bool TZCLTreeListDropTarget::CanCreateLevel() {
  return FSubClass->GetOptionsBehavior()->GetDropTargetAllowCreateLevel();
}

// A node gives itself with a mode from the mouse position. Empty content gives a null target with
// dtimAfter, which is still a valid drop. Anything else, such as a group or a header, is refused.
bool TZCLTreeListDropTarget::CalcDropTarget(TObject*& Target, TZCLTreeListDropTargetInsertMode& Mode) {
  TZCLHitTestInfo* hitTest = FSubClass->GetHitTest();
  if (auto* node = dynamic_cast<TZCLTreeListNode*>(hitTest->HitObject)) {
    Target = node;
    Mode = CalcInsertMode(node);
    return true;
  }
  // The first test keeps a null hit from matching a null content.
  if (hitTest->HitObject && hitTest->HitObject == FSubClass->GetContent()) {
    Target = nullptr;
    Mode = dtimAfter;
    return true;
  }
  return false;
}

// With levels allowed, a point far enough to the right means into the node; otherwise the half of
// the row decides. For a row from Top 40 to Bottom 60 the middle is 50, so Y = 50 gives before and
// Y = 51 gives after.
TZCLTreeListDropTargetInsertMode TZCLTreeListDropTarget::CalcInsertMode(TZCLTreeListNode* Node) {
  TZCLTreeListContentViewInfo* content = FSubClass->GetContent();
  const TRect row = RowBounds(content, Node);
  if (row.IsEmpty()) return dtimAfter;
  const TPoint p = FSubClass->GetHitTest()->HitPoint;
  if (CanCreateLevel()) {
    TZCLTreeListNodeViewInfo* viewInfo = content->GetNodeViewInfo();
    // The view info serves one node at a time, so it has to be set up for this node before its
    // margins are read. With Left 0, a row height of 20 and a left margin of 30, the into zone
    // starts past X = 90.
    viewInfo->Initialize(Node, row.Height());
    viewInfo->Calculate(row.Width(), row.Height());
    if (p.X > row.Left + 3 * row.Height() + viewInfo->FirstCellMargins.Left) return dtimInto;
  }
  return p.Y > (row.Top + row.Bottom) / 2 ? dtimAfter : dtimBefore;
}

void TZCLTreeListDropTarget::DoDropData(TZCLDropAction Action) {
  TZCLTreeListDragAndDropController* controller = GetController();
  // The event takes nodes, so a target that is null or no node reaches the handler as null.
  FSubClass->DoDrop(this, Action, dynamic_cast<TZCLTreeListNode*>(controller->DropTargetObject),
                    controller->DropTargetMode);
}

void TZCLTreeListCustomDragSortingDropTarget::DoDropData(TZCLDropAction) {
  // Both scopes also cover the DoDragSorting event. They end in reverse order: the update lock is
  // released first, while the long operation is still on.
  TLongOperation operation(FSubClass);
  TLockedUpdate update(FSubClass);
  DoDropItems();
  FSubClass->DoDragSorting();
}

// ---- node drag sorting ----------------------------------------------------------------------

TZCLTreeListNodeDragSortingDropTarget::TZCLTreeListNodeDragSortingDropTarget(TZCLTreeListSubClass* ASubClass)
    : TZCLTreeListCustomDragSortingDropTarget(ASubClass) {
  // A copy of the selection, so a change of selection during the drag does not alter what is
  // moved.
  for (Integer i = 0; i < ASubClass->GetSelectedCount(); ++i) DraggedNodes.Add(ASubClass->GetSelected(i));
  TZCLTreeListNode* first = DraggedNodes.First();
  if (!first) return;
  DraggedParent = first->GetParent();
  DraggedGroup = TopLevelGroup(first);
  // Called from a constructor, this reaches the version of this class, even when a descendant
  // overrides it.
  const bool anyLevel = CanCreateLevel();
  // The return inside the loop is needed: once the list is cleared, its iterators must not be used
  // again. An empty list makes CalcDropTarget refuse every place.
  for (TZCLTreeListNode* node : DraggedNodes)
    if (TopLevelGroup(node) != DraggedGroup || (!anyLevel && node->GetParent() != DraggedParent)) {
      // A selection over several groups (or levels) has no place it could go as a whole.
      DraggedNodes.Clear();
      DraggedGroup = nullptr;
      DraggedParent = nullptr;
      return;
    }
}

// The inherited CalcInsertMode asks this too, so dtimInto can come up in sorting when changing the
// level is allowed.
bool TZCLTreeListNodeDragSortingDropTarget::CanCreateLevel() {
  return FSubClass->GetOptionsBehavior()->GetDragSortingAllowChangeLevel();
}

bool TZCLTreeListNodeDragSortingDropTarget::CalcDropTarget(TObject*& Target, TZCLTreeListDropTargetInsertMode& Mode) {
  if (DraggedNodes.GetCount() == 0) return false;
  TObject* hit = FSubClass->GetHitTest()->HitObject;
  TZCLTreeListNode* target = nullptr;
  bool allowed = false;
  if (auto* node = dynamic_cast<TZCLTreeListNode*>(hit)) {
    // The node has to be in the group the drag came from and not below a dragged node, which would
    // put a branch inside itself. Without level changes it also has to share the parent.
    allowed = TopLevelGroup(node) == DraggedGroup && !DraggedNodes.IsChild(node) &&
              (CanCreateLevel() || node->GetParent() == DraggedParent);
    if (allowed) {
      target = node;
      Mode = CalcInsertMode(node);
    }
  } else if (auto* group = dynamic_cast<TZCLTreeListGroup*>(hit)) {
    // The header of the nodes' own group stands for the place before its first node; other group
    // headers are refused.
    allowed = group == DraggedGroup && group->GetLinks()->First();
    if (allowed) {
      target = group->GetLinks()->First();
      Mode = dtimBefore;
    }
  }
  if (!allowed) return false;
  // Drops that would leave everything where it is.
  if (DraggedNodes.Contains(target)) return false;
  // With siblings A, B, C and B dragged, before C and after A are both the place B already has.
  if (Mode == dtimBefore && target->PrevSibling() && DraggedNodes.Contains(target->PrevSibling())) return false;
  if (Mode == dtimAfter && target->NextSibling() && DraggedNodes.Contains(target->NextSibling())) return false;
  Target = target;
  // The handler is asked last, so it sees just the drops that passed the tests above.
  return FSubClass->DoDragSortingNodeOver(target, Mode);
}

void TZCLTreeListNodeDragSortingDropTarget::DoDropItems() {
  auto* target = dynamic_cast<TZCLTreeListNode*>(GetController()->DropTargetObject);
  const TZCLTreeListDropTargetInsertMode mode = GetController()->DropTargetMode;
  // When the handler reports the drop as handled, the built-in move is skipped, but the change
  // below is still reported.
  if (target && DraggedNodes.GetCount() > 0 && !FSubClass->DoDragSortingNodeDrop(target, mode)) {
    TZCLTreeListNode* parent = mode == dtimInto ? target : target->GetParent();
    // Into appends after the last child; before and after take the index of the target among its
    // siblings, dragged ones included.
    Integer index = mode == dtimInto ? parent->GetChildrenCount() : target->GetIndex() + (mode == dtimAfter ? 1 : 0);
    // The slot counts among the nodes that stay: the dragged ones before it do not shift it.
    Integer slot = 0;
    for (Integer i = 0; i < index && i < parent->GetChildrenCount(); ++i)
      if (!DraggedNodes.Contains(parent->GetChild(i))) ++slot;
    // First all dragged nodes go to the end of the new parent, so that the staying ones hold
    // places 0, 1, 2 and so on, as slot assumes. With A B C D E, B and D dragged and dropped after
    // C, slot is 2 and the order here becomes A C E B D.
    for (TZCLTreeListNode* node : DraggedNodes) {
      node->SetParent(parent);
      node->SetIndex(parent->GetChildrenCount() - 1);
    }
    // Goes upward, so each node lands behind the one placed before it: in that example B goes to 2
    // and D to 3, giving A C B D E.
    for (Integer k = 0; k < DraggedNodes.GetCount(); ++k) DraggedNodes[k]->SetIndex(slot + k);
    parent->SetExpanded(true);
  }
  FSubClass->Changed(0x2000);
}

// ---- group drag sorting ---------------------------------------------------------------------

TZCLTreeListGroupDragSortingDropTarget::TZCLTreeListGroupDragSortingDropTarget(TZCLTreeListSubClass* ASubClass)
    : TZCLTreeListCustomDragSortingDropTarget(ASubClass) {
  // Reads the hit test once, here, so the target has to be built while the pressed group is still
  // the hit object.
  auto* pressed = dynamic_cast<TZCLTreeListGroup*>(ASubClass->GetHitTest()->HitObject);
  if (!pressed) return;
  TZCLTreeListGroups* groups = ASubClass->GetGroups();
  // A selected group takes the other selected groups along, in list order; an unselected one moves
  // alone.
  if (pressed->GetSelected()) {
    for (Integer i = 0; i < groups->GetCount(); ++i)
      if ((*groups)[i]->GetSelected()) DraggedGroups.push_back((*groups)[i]);
  } else {
    DraggedGroups.push_back(pressed);
  }
}

bool TZCLTreeListGroupDragSortingDropTarget::CalcDropTarget(TObject*& Target, TZCLTreeListDropTargetInsertMode& Mode) {
  TObject* hit = FSubClass->GetHitTest()->HitObject;
  auto* group = dynamic_cast<TZCLTreeListGroup*>(hit);
  const bool onHeader = group != nullptr;
  if (!group) group = TopLevelGroup(dynamic_cast<TZCLTreeListNode*>(hit));
  auto dragged = [&](TZCLTreeListGroup* G) {
    return G && std::find(DraggedGroups.begin(), DraggedGroups.end(), G) != DraggedGroups.end();
  };
  // Refuses places outside any group, a dragged group and a group whose header has no cell in the
  // content.
  if (!group || dragged(group) || RowBounds(FSubClass->GetContent(), group).IsEmpty()) return false;
  TObject* target = group;
  Mode = dtimBefore;
  // Over a node the drop goes behind its group. With groups A, B, C and A dragged, a row of B
  // gives before C. A row of C has no next group, so the target is the last node of C with
  // dtimAfter, and the mark appears at the end.
  if (!onHeader) {
    if (TZCLTreeListGroup* next = group->NextSibling()) {
      target = next;
    } else {
      target = group->GetLinks()->Last();
      Mode = dtimAfter;
    }
  }
  if (auto* targetGroup = dynamic_cast<TZCLTreeListGroup*>(target))
    if (dragged(targetGroup->PrevSibling())) return false;
  Target = target;
  return target != nullptr;
}

void TZCLTreeListGroupDragSortingDropTarget::DoDropItems() {
  if (DraggedGroups.empty()) return;
  TObject* target = GetController()->DropTargetObject;
  auto* group = dynamic_cast<TZCLTreeListGroup*>(target);
  // Turns the last-node target of CalcDropTarget back into its group.
  if (!group) group = TopLevelGroup(dynamic_cast<TZCLTreeListNode*>(target));
  if (!group) return;
  // Counted with the dragged groups still in the list, and one past the end when dropping behind
  // the last: with three groups that is 2 + 1 = 3.
  const Integer index = group->GetIndex() + (GetController()->DropTargetMode == dtimAfter ? 1 : 0);
  FSubClass->GetGroups()->Move(index, DraggedGroups);
}

// ---- sorting drag objects -------------------------------------------------------------------

TZCLTreeListCustomDragSortingObject::~TZCLTreeListCustomDragSortingObject() { Free(DropTarget); }

TZCLTreeListDropTarget* TZCLTreeListCustomDragSortingObject::CreateDropTarget() {
  return new TZCLTreeListNodeDragSortingDropTarget(GetTreeList());
}

bool TZCLTreeListCustomDragSortingObject::DragStart() {
  TZCLTreeListSubClass* tree = GetTreeList();
  TZCLTreeListOptionsBehavior* options = tree->GetOptionsBehavior();
  // As a drop source the drag runs through StartDropSource and DropTarget stays null, so DragMove
  // and DragFinished return at once. Otherwise the object drives a target of its own and has to
  // call DoEnter, DoOver, DoDrop and DoLeave itself.
  if (options->GetDropSource()) {
    StartDropSource(TZCLDropSourceActions{dsaCopy}, this, this);
    return true;
  }
  if (!options->GetDragSorting()) return false;
  DropTarget = CreateDropTarget();
  DropTarget->DoEnter();
  return true;
}

void TZCLTreeListCustomDragSortingObject::DropSourceBegin() {
  // With sorting off the controller keeps the target it has, and DoOver then refuses the drag.
  if (GetTreeList()->GetOptionsBehavior()->GetDragSorting()) {
    TZCLTreeListDropTarget* target = CreateDropTarget();
    target->SetTarget(GetTreeList()->GetContainer()->ContainerGetControl());
    Controller->SetDropTarget(target);
  }
}

void TZCLTreeListCustomDragSortingObject::DropSourceEnd(TZCLDropSourceActions, TShiftState) {
  Controller->SetDropTarget(nullptr);
}

void TZCLTreeListCustomDragSortingObject::DragMove(const TPoint& P, Integer&, Integer&) {
  if (!DropTarget) return;
  DropAllowed = true;
  String hint;
  TZCLDropAction action = daMove;
  // DoOver takes screen coordinates and converts them back itself. DropAllowed is kept for
  // DragFinished, which drops nothing when the last move was refused.
  DropTarget->DoOver(TShiftState(), GetSubClass()->ClientToScreen(P), hint, DropAllowed, action);
  UpdateCursor(DropAllowed ? crDrag : crNoDrop);
}

void TZCLTreeListCustomDragSortingObject::DragFinished(bool Canceled) {
  if (!DropTarget) return;
  if (!Canceled && DropAllowed) {
    try {
      DropTarget->DoDrop(TShiftState(), GetSubClass()->ClientToScreen(Controller->GetLastPoint()), daMove);
    } catch (...) {
      // The drag ends normally whatever a handler of the drop raised.
    }
  }
  // Follows the drop, since it clears the target the drop reads. Setting the pointer to null
  // afterwards keeps the destructor from freeing the target again.
  DropTarget->DoLeave();
  Free(DropTarget);
  DropTarget = nullptr;
}

TZCLTreeListDropTarget* TZCLTreeListGroupDragObject::CreateDropTarget() {
  return new TZCLTreeListGroupDragSortingDropTarget(GetTreeList());
}

void TZCLTreeListGroupDragObject::SelectGroup() {
  // A group that is already selected is left alone, so that a selection of several groups survives
  // the start of the drag.
  if (!Group->GetSelected()) GetTreeList()->SetFocusedObject(Group, true, false);
}

void TZCLTreeListGroupDragObject::StartDropSource(TZCLDropSourceActions Actions, IZCLDropSourceOperation* Operation,
                                                  TObject* SourceObject) {
  // Selecting first means that the drop target built later finds the pressed group selected.
  SelectGroup();
  inherited::StartDropSource(Actions, Operation, SourceObject);
}

// ---- rubber band ----------------------------------------------------------------------------

bool TZCLTreeListSelectionRectDragObject::CanStartSelectionRect() {
  return GetTreeList()->GetOptionsSelection()->GetMultiSelect();
}

bool TZCLTreeListNodeDragObject::CanStartSelectionRect() {
  if (!inherited::CanStartSelectionRect()) return false;
  TZCLHitTestInfo* hitTest = GetHitTest();
  auto* column = dynamic_cast<TZCLTreeListColumnViewInfo*>(hitTest->GetHitObjectData(u"ColumnViewInfo"));
  // Without a column under the mouse the press was beside the cells, which starts a band; a tree
  // that has no columns at all drags the node instead.
  if (!column) return GetTreeList()->GetColumns()->GetCount() > 0;
  const TRect cell = column->GetBounds();
  // The last quarter of a cell starts a band, the rest drags the node. For Left 100 and Width 200
  // the limit is 250, so the band begins from X = 251.
  return hitTest->HitPoint.X > cell.Left + cell.Width() * 3 / 4;
}

bool TZCLTreeListSelectionRectDragObject::DragStart() {
  // When no band may start, this is a drag of the selected items, which needs a selection.
  if (!CanStartSelectionRect()) return GetTreeList()->HasSelection() && inherited::DragStart();
  TZCLTreeListContentViewInfo* content = GetTreeList()->GetContent();
  const TPoint origin = content->GetViewItemsOrigin();
  // Kept relative to the origin of the items, so the start stays on its row while the view
  // scrolls. A press at Y 120 with the origin at 20 gives 100; with the origin scrolled to -30
  // that point lies at Y 70.
  StartPoint = TPoint(GetMouseDownPoint().X - origin.X, GetMouseDownPoint().Y - origin.Y);
  LastNode = StartNode;
  InitializeAutoScroll();
  RubberBand = true;
  return true;
}

void TZCLTreeListSelectionRectDragObject::DragMove(const TPoint& P, Integer& DeltaX, Integer& DeltaY) {
  if (!RubberBand) {
    inherited::DragMove(P, DeltaX, DeltaY);
    return;
  }
  TZCLTreeListSubClass* tree = GetTreeList();
  TZCLTreeListContentViewInfo* content = tree->GetContent();
  UpdateAutoScrollDirection(P, content->GetViewItemsArea());
  const TPoint origin = content->GetViewItemsOrigin();
  const TPoint current(P.X - origin.X, P.Y - origin.Y);
  content->SetSelectionRect(TRect(std::min(StartPoint.X, current.X), std::min(StartPoint.Y, current.Y),
                                  std::max(StartPoint.X, current.X), std::max(StartPoint.Y, current.Y)));
  const Integer direction = current.Y >= StartPoint.Y ? 1 : -1;
  const TPoint start(StartPoint.X + origin.X, StartPoint.Y + origin.Y);
  // Searched again on each move, from the start point towards the mouse, as scrolling shifts the
  // start point on screen.
  NearestNode = content->FindNearestNode(start, direction);
  auto* hit = dynamic_cast<TZCLTreeListNode*>(GetHitTest()->HitObject);
  if (!hit) {
    // Beside the rows: the row at the same height under the start, else the last row passed.
    tree->UpdateHitTest(TPoint(start.X, P.Y));
    hit = dynamic_cast<TZCLTreeListNode*>(GetHitTest()->HitObject);
    // Puts the hit test back to the real mouse position after the probe.
    tree->UpdateHitTest(P);
    if (!hit) hit = content->FindNearestNode(P, -direction);
  }
  // The selection is rebuilt when the row at the end of the band changes, not on every mouse move;
  // two nulls in a row count as no change as well.
  if (hit == LastNode) return;
  LastNode = hit;
  // A band begun in empty space has no start node, so the range begins at the nearest row in the
  // direction of the drag.
  TZCLTreeListNode* from = StartNode ? StartNode : NearestNode;
  if (from && hit)
    tree->SelectRange(from, hit, hit, false, true, 1);
  else
    tree->SelectNone();
}

void TZCLTreeListSelectionRectDragObject::DragFinished(bool Canceled) {
  if (!RubberBand) {
    inherited::DragFinished(Canceled);
    return;
  }
  // Removes the rectangle alone; the selection made so far stays, also after a cancel.
  GetTreeList()->GetContent()->SetSelectionRect(TRect());
}

// ---- headers --------------------------------------------------------------------------------

bool TZCLTreeListColumnDragMoveObject::DragStart() {
  // Applies to dragging a header out to hide it too: without the column order option no header
  // drag starts.
  if (!GetTreeList()->GetOptionsCustomizing()->GetColumnOrder()) return false;
  CreateDragImage(ColumnViewInfo);
  InitializeAutoScroll(10);
  return true;
}

void TZCLTreeListColumnDragMoveObject::DoAutoScroll(Integer Direction) {
  TZCLTreeListSubClass* tree = GetTreeList();
  tree->ScrollBy(Direction * 10, 0);  // not scaled: the same pace at every DPI
  // The headers have moved under a resting mouse, so the hit test has to be renewed before the
  // mark is placed.
  tree->UpdateHitTest(Controller->GetLastPoint());
  UpdateInsertMark();
}

void TZCLTreeListColumnDragMoveObject::DragMove(const TPoint& P, Integer&, Integer&) {
  TZCLTreeListSubClass* tree = GetTreeList();
  TRect bar = tree->GetContent()->GetColumnBarBounds();
  // Clips the bar to the control, as a wide bar reaches beyond it and its edge zones could not be
  // reached. For a visible part from 0 to 400, X below 50 scrolls left and X above 350 scrolls
  // right.
  bar.Left = std::max(bar.Left, tree->GetBounds().Left);
  bar.Right = std::min(bar.Right, tree->GetBounds().Right);
  const Integer zone = 50;  // not scaled
  UpdateAutoScroll(P.X < bar.Left + zone ? -1 : P.X > bar.Right - zone ? 1 : 0);
  UpdateInsertMark();
}

void TZCLTreeListColumnDragMoveObject::UpdateInsertMark() {
  TZCLTreeListSubClass* tree = GetTreeList();
  auto* target = dynamic_cast<TZCLTreeListColumnViewInfo*>(GetHitTest()->HitObject);
  FTarget = target ? target->GetColumn() : nullptr;
  TRect mark;
  if (target) {
    const TRect r = target->GetBounds();
    // The column takes the target's place, so the mark shows the side it will land on. With A B C,
    // dragging A onto C ends at B C A and marks the right edge of C; dragging C onto A marks the
    // left edge of A.
    const Integer x = Column->GetDrawIndex() >= FTarget->GetDrawIndex() ? r.Left : r.Right - 1;
    mark = TRect(x, r.Top, x + 1, r.Bottom);
    UpdateCursor(crDefault);
  } else {
    // Matches DragFinished: a drop away from the headers hides the column if that is allowed and
    // otherwise does nothing.
    UpdateCursor(tree->GetOptionsCustomizing()->GetColumnVisibility() ? TCursor(crDragRemove) : crDefault);
  }
  SetInsertMarkRect(mark);
}

void TZCLTreeListColumnDragMoveObject::SetInsertMarkRect(const TRect& R) {
  if (R == InsertMarkRect) return;
  InsertMarkRect = R;
  TZCLTreeListSubClass* tree = GetTreeList();
  // The whole bar is repainted and not just the mark, because the arrows are wider than its one
  // pixel.
  tree->InvalidateRect(tree->GetContent()->GetColumnBarBounds());
  tree->RepaintNow();
}

void TZCLTreeListColumnDragMoveObject::Draw(TCanvas* Canvas) {
  if (InsertMarkRect.IsEmpty()) return;
  const TColor color = Canvas->GetFont()->GetColor();
  FillRectAlpha(Canvas, InsertMarkRect, TAlphaColorHelper::FromColor(color));
  // Draws the arrows at one and a half times their normal size: 96 becomes 144.
  const Integer dpi = GetSubClass()->GetCurrentDpi() * 3 / 2;
  const TSize down = ArrowSize(3, dpi), up = ArrowSize(2, dpi);
  const Integer x = InsertMarkRect.Left;
  DrawArrow(Canvas, TRect(x - down.cx / 2, InsertMarkRect.Top, x - down.cx / 2 + down.cx, InsertMarkRect.Top + down.cy),
            color, 3, dpi);
  DrawArrow(Canvas, TRect(x - up.cx / 2, InsertMarkRect.Bottom - up.cy, x - up.cx / 2 + up.cx, InsertMarkRect.Bottom),
            color, 2, dpi);
}

void TZCLTreeListColumnDragMoveObject::DragFinished(bool Canceled) {
  if (!Canceled) {
    if (FTarget)
      Column->SetDrawIndex(FTarget->GetDrawIndex());
    else if (GetTreeList()->GetOptionsCustomizing()->GetColumnVisibility())
      Column->SetVisible(false);
  }
  // Runs after a cancel as well, so no mark is left behind.
  SetInsertMarkRect(TRect());
}

bool TZCLTreeListColumnDragResizeObject::DragStart() { return Column->GetCanResize(); }

// DeltaX comes in as the wanted movement and goes out as the one really made, since a column may
// not take the full change.
void TZCLTreeListColumnDragResizeObject::DragMove(const TPoint&, Integer& DeltaX, Integer& DeltaY) {
  TZCLTreeListSubClass* tree = GetTreeList();
  TZCLTreeListContentViewInfo* content = tree->GetContent();
  const Integer dpi = tree->GetCurrentDpi();
  DeltaY = 0;
  // Raised for the whole method and lowered by the destructor below, which also covers the early
  // returns and exceptions.
  ++content->MeasureLockCount;
  struct TUnlock {
    TZCLTreeListContentViewInfo* Content;
    ~TUnlock() { --Content->MeasureLockCount; }
  } unlock{content};
  // Works in screen pixels while the column stores an unscaled width. At 192 DPI a width of 100 is
  // 200 pixels, and a change of 10 stores 105. The width is read back, so limits and rounding show
  // in the result.
  auto resize = [&](TZCLTreeListColumn* C, Integer Delta) {
    const Integer old = ScaleByDPI(C->GetWidth(), dpi);
    C->SetWidth(UnscaleByDPI(old + Delta, dpi));
    return ScaleByDPI(C->GetWidth(), dpi) - old;
  };
  if (!tree->GetOptionsView()->GetColumns()->GetAutoWidth()) {
    DeltaX = resize(Column, DeltaX);
    return;
  }
  // Auto width: the edge between this column and the next one moves; their sum stays.
  TZCLTreeListColumnList& order = tree->GetColumns()->GetDrawingOrder();
  TZCLTreeListColumn* next = nullptr;
  // Skips hidden columns. A column missing from the list has index -1, so i starts at 0 and the
  // loop does not run.
  for (Integer i = order.IndexOf(Column) + 1; i > 0 && i < order.GetCount() && !next; ++i)
    if (order[i]->GetVisible()) next = order[i];
  if (!next) {
    DeltaX = 0;
    return;
  }
  // Holds updates back until both columns have their widths, so no layout runs while their sum is
  // off.
  TLockedUpdate update(tree);
  TZCLTreeListColumnBarViewInfo* bar = content->GetColumnBar();
  // Under auto width the headers may be drawn wider or narrower than the stored widths. Copying
  // the drawn widths first makes the drag start from what is on screen.
  for (Integer i = 0; i < bar->ChildCount(); ++i) {
    TZCLTreeListColumnViewInfo* header = bar->GetColumnViewInfo(i);
    header->GetColumn()->SetWidth(UnscaleByDPI(header->Width, dpi));
  }
  // The column that shrinks goes first, as it may stop early, and the other gets exactly what it
  // gave up. If 30 is wanted and the next column yields 20, DeltaX becomes 20 and this column
  // grows by 20.
  if (DeltaX > 0) {
    DeltaX = -resize(next, -DeltaX);
    resize(Column, DeltaX);
  } else {
    DeltaX = resize(Column, DeltaX);
    resize(next, -DeltaX);
  }
}
