/*
 * Lets the user move data fields between a list of available ones and a list of chosen ones, whose
 * node order is the order of the choice. The nodes hold the whole state: Data points to the field
 * and Tag keeps its sort direction. Buttons, double clicks, keys and drops all end in
 * MoveSelected, which copies the selected nodes to the other list, deletes the originals and
 * reports the change. AfterConstruction creates the controls, so it must have run before images,
 * captions or fields are set. Setting another field provider refills the available list and
 * empties the chosen one.
 */
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.Common.h"

#include <utility>
#include <vector>

#include "os/OS.Input.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

namespace {
constexpr Integer KAddImage = 10, KRemoveImage = 60;
// Indexed by the value of EffectiveDirection, so the entries must stay in the order of the
// direction constants.
constexpr Integer KDirectionImages[] = {42, 31, 32};

// The cast is unchecked. It holds because Populate stores a TZDLField pointer in Data and
// MoveSelected copies it unchanged.
TZDLField* FieldOf(TZCLTreeListNode* Node) { return static_cast<TZDLField*>(Node->Data); }

// The selected nodes in selection order.
std::vector<TZCLTreeListNode*> Selection(TZCLCustomTreeList* List) {
  std::vector<TZCLTreeListNode*> nodes;
  TZCLTreeListSubClass* sub = List->GetSubClass();
  for (Integer i = 0; i < sub->GetSelectedCount(); ++i) nodes.push_back(sub->GetSelected(i));
  return nodes;
}
}  // namespace

const TMessageTable& TZEPHMLFieldChooser::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_ENABLEDCHANGED, &TZEPHMLFieldChooser::CMEnabledChanged)});
  return table;
}

TZEPHMLFieldChooser::TZEPHMLFieldChooser(TComponent* AOwner) : TZCLPanel(AOwner) {}

void TZEPHMLFieldChooser::AfterConstruction() {
  inherited::AfterConstruction();
  SetAlign(alClient);
  SetAlignWithMargins(true);
  SetBorders({});
  SetTransparent(true);

  AvailableList = Create<TZCLCustomTreeList>(this);
  AvailableList->SetParent(this);
  AvailableList->GetColumns()->Add(u"Available");
  AvailableList->GetOptionsBehavior()->SetDropSource(true);
  AvailableList->GetOptionsBehavior()->SetDropTarget(true);
  AvailableList->GetOptionsSelection()->SetMultiSelect(true);
  AvailableList->GetOptionsView()->GetColumns()->SetAutoWidth(true);

  RemoveButton = Create<TZCLButton>(this);
  RemoveButton->SetParent(this);
  RemoveButton->SetImageIndex(KRemoveImage);
  RemoveButton->OnClick = {this, &TZEPHMLFieldChooser::RemoveClick};
  AddButton = Create<TZCLButton>(this);
  AddButton->SetParent(this);
  AddButton->SetImageIndex(KAddImage);
  AddButton->OnClick = {this, &TZEPHMLFieldChooser::AddClick};

  ChosenList = Create<TZCLCustomTreeList>(this);
  ChosenList->SetParent(this);
  ChosenList->GetColumns()->Add(u"Chosen");
  // The direction column has no caption and a fixed width. DirectionNodeAt and DrawDirection
  // recognize it by its index 1, so a column inserted before it would break both.
  TZCLTreeListColumn* direction = ChosenList->GetColumns()->Add(String());
  direction->SetWidth(40);
  direction->SetCanResize(false);
  ChosenList->GetOptionsBehavior()->SetDragSorting(true);
  // A drag that may leave the list, so that chosen fields can be dropped back onto the others;
  // inside the list it still sorts.
  ChosenList->GetOptionsBehavior()->SetDropSource(true);
  ChosenList->GetOptionsBehavior()->SetDropTarget(true);
  ChosenList->GetOptionsSelection()->SetMultiSelect(true);
  ChosenList->GetOptionsView()->GetColumns()->SetAutoWidth(true);

  // Both lists share these handlers. The sender is the list's subclass object, from which ListOf
  // finds the list again.
  for (TZCLCustomTreeList* list : {AvailableList, ChosenList}) {
    TZCLTreeListSubClass* sub = list->GetSubClass();
    sub->OnSelectionChanged = {this, &TZEPHMLFieldChooser::ListSelectionChanged};
    sub->OnDropSourceStart = {this, &TZEPHMLFieldChooser::DropSourceStart};
    sub->OnDropSourceFinish = {this, &TZEPHMLFieldChooser::DropSourceFinish};
    sub->OnDropOver = {this, &TZEPHMLFieldChooser::ListDropOver};
    sub->OnDrop = {this, &TZEPHMLFieldChooser::ListDrop};
  }
  AvailableList->OnDblClick = {this, &TZEPHMLFieldChooser::AvailableDblClick};
  AvailableList->OnKeyDown = {this, &TZEPHMLFieldChooser::AvailableKeyDown};
  ChosenList->OnDblClick = {this, &TZEPHMLFieldChooser::ChosenDblClick};
  ChosenList->OnKeyDown = {this, &TZEPHMLFieldChooser::ChosenKeyDown};
  ChosenList->OnMouseDown = {this, &TZEPHMLFieldChooser::ChosenMouseDown};
  ChosenList->OnMouseUp = {this, &TZEPHMLFieldChooser::ChosenMouseUp};
  ChosenList->GetSubClass()->OnDragSorting = {this, &TZEPHMLFieldChooser::ChosenDragSorting};
  ChosenList->GetSubClass()->OnCustomDrawNodeCellValue = {this, &TZEPHMLFieldChooser::DrawDirection};
  // Nothing is selected yet, so both buttons start disabled.
  UpdateButtons();
}

void TZEPHMLFieldChooser::BeforeDestruction() {
  // The lists still exist while the inherited destruction runs. These events are detached first,
  // so that a selection change during the teardown does not call back into this object.
  for (TZCLCustomTreeList* list : {AvailableList, ChosenList})
    if (list) {
      TZCLTreeListSubClass* sub = list->GetSubClass();
      sub->OnSelectionChanged = {};
      sub->OnDropSourceStart = {};
      sub->OnDropSourceFinish = {};
      sub->OnDropOver = {};
      sub->OnDrop = {};
    }
  // With the pointers cleared, UpdateButtons and AlignControls return early if they are still
  // called.
  AvailableList = ChosenList = DragSource = nullptr;
  AddButton = RemoveButton = nullptr;
  inherited::BeforeDestruction();
}

void TZEPHMLFieldChooser::SetImages(TCustomImageList* Value) {
  // Kept besides the buttons' own references because DrawDirection paints from the same image
  // list.
  FImages = Value;
  AddButton->SetImages(Value);
  RemoveButton->SetImages(Value);
  Realign();
}

void TZEPHMLFieldChooser::SetFields(TZDLDataProvider* Value) {
  // Setting the same provider again keeps the current choice, which Populate would discard.
  if (Value == FFields) return;
  FFields = Value;
  Populate();
}

String TZEPHMLFieldChooser::GetAvailableCaption() const { return (*AvailableList->GetColumns())[0]->GetCaption(); }
void TZEPHMLFieldChooser::SetAvailableCaption(const String& Value) { (*AvailableList->GetColumns())[0]->SetCaption(Value); }
String TZEPHMLFieldChooser::GetChosenCaption() const { return (*ChosenList->GetColumns())[0]->GetCaption(); }
void TZEPHMLFieldChooser::SetChosenCaption(const String& Value) { (*ChosenList->GetColumns())[0]->SetCaption(Value); }

void TZEPHMLFieldChooser::Populate() {
  // Both lists are emptied even without a provider, so earlier choices and their directions are
  // lost. OnChange is not raised for this.
  for (TZCLCustomTreeList* list : {ChosenList, AvailableList}) {
    list->GetSubClass()->BeginUpdate();
    list->GetRootNode()->DeleteChildren();
    list->GetSubClass()->EndUpdate();
  }
  if (FFields) {
    AvailableList->GetSubClass()->BeginUpdate();
    for (TZDLField* field : *FFields->GetFields()) {
      if (field->HasFlag(fflHidden) || field->GetValueKind() == fvkFileName) continue;
      // Every required bit must be present: with RequiredFlags 6, a field with flags 7 passes and
      // one with flags 4 is left out. With RequiredFlags 0 no field is dropped here.
      if ((field->GetFlags() & RequiredFlags) != RequiredFlags) continue;
      TZCLTreeListNode* node = AvailableList->GetRootNode()->AddChild({field->GetCaption()});
      node->Data = field;
    }
    AvailableList->GetSubClass()->SortBy((*AvailableList->GetColumns())[0], sdAscending, true);
    AvailableList->GetSubClass()->EndUpdate();
  }
  UpdateButtons();
}

void TZEPHMLFieldChooser::AddChosen(TZDLField* Field, TZCLSortDirection Direction) {
  // The search covers the available list, so a field that is already chosen or was filtered out by
  // Populate is ignored.
  TZCLTreeListNode* node = AvailableList->GetRootNode()->FindNode(Field, false);
  if (!node) return;
  AvailableList->GetSubClass()->SetFocusedObject(node, true, false);
  node->SetSelected(true);
  if (TZCLTreeListNode* focused = AvailableList->GetFocusedNode()) {
    // The direction must be in Tag before the click, because AddClick leads to MoveSelected, which
    // copies Tag to the new node.
    focused->Tag = Direction;
    AddButton->Click();
  }
}

Integer TZEPHMLFieldChooser::ChosenCount() const { return ChosenList->GetRootNode()->GetChildrenCount(); }

// Index counts from the top, from 0 to ChosenCount() - 1.
TZDLField* TZEPHMLFieldChooser::ChosenField(Integer Index) const {
  return FieldOf(ChosenList->GetRootNode()->GetChild(Index));
}

TZCLSortDirection TZEPHMLFieldChooser::ChosenDirection(Integer Index) const {
  return EffectiveDirection(ChosenList->GetRootNode()->GetChild(Index));
}

TZCLSortDirection TZEPHMLFieldChooser::EffectiveDirection(TZCLTreeListNode* Node) const {
  const auto direction = static_cast<TZCLSortDirection>(Node->Tag);
  // A stored sdDefault reads as ascending where the default is not allowed. Tag itself stays
  // untouched, so a later change of AllowDefaultDirection takes effect without visiting the nodes.
  return direction == sdDefault && !AllowDefaultDirection ? sdAscending : direction;
}

void TZEPHMLFieldChooser::ToggleDirection(TZCLTreeListNode* Node) {
  // Switching on the effective direction keeps each step visible. With the default allowed the
  // cycle is default, ascending, descending, default. Without it, a stored sdDefault counts as
  // ascending and goes to descending next, so the user sees two states taking turns.
  switch (EffectiveDirection(Node)) {
    case sdDefault: Node->Tag = sdAscending; break;
    case sdAscending: Node->Tag = sdDescending; break;
    default: Node->Tag = sdDefault; break;
  }
  ChosenList->Invalidate();
}

// Source and Target must be different lists. An Index of -1 leaves the copies at the end; an empty
// selection changes nothing and raises no OnChange.
void TZEPHMLFieldChooser::MoveSelected(TZCLCustomTreeList* Source, TZCLCustomTreeList* Target, Integer Index) {
  const std::vector<TZCLTreeListNode*> nodes = Selection(Source);
  if (nodes.empty()) return;
  Target->GetSubClass()->BeginUpdate();
  for (TZCLTreeListNode* node : nodes) {
    TZCLTreeListNode* copy = Target->GetRootNode()->AddChild({node->GetValue(0)});
    copy->Data = node->Data;
    // Tag travels in both directions, so a field that is removed and added again comes back with
    // its former direction.
    copy->Tag = node->Tag;
    // Counting up keeps the selection order: three nodes dropped at index 2 end up at 2, 3 and 4.
    if (Index >= 0) copy->SetIndex(Index++);
  }
  Target->GetSubClass()->EndUpdate();
  // Deleted last, since the loop above still reads the original nodes.
  Source->GetSubClass()->DeleteSelected();
  Changed();
}

void TZEPHMLFieldChooser::UpdateButtons() {
  // A call that comes before the controls exist or during destruction has nothing to update.
  if (!AvailableList || !ChosenList || !AddButton || !RemoveButton || GetComponentState().Contains(csDestroying)) return;
  const bool enabled = GetEnabled();
  AvailableList->SetEnabled(enabled);
  ChosenList->SetEnabled(enabled);
  // Each button depends on the selection in the list it takes fields from.
  AddButton->SetEnabled(enabled && AvailableList->GetSubClass()->HasSelection());
  RemoveButton->SetEnabled(enabled && ChosenList->GetSubClass()->HasSelection());
}

void TZEPHMLFieldChooser::CMEnabledChanged(TMessage& Message) {
  // The inherited handler goes first; the lists and buttons then follow the panel's new state.
  InheritedMessage(inherited::MessageTable(), Message);
  UpdateButtons();
}

void TZEPHMLFieldChooser::AlignControls(TControl* AControl, TRect& Rect) {
  inherited::AlignControls(AControl, Rect);
  // Alignment can be requested before all four controls have been created.
  if (!AvailableList || !ChosenList || !AddButton || !RemoveButton) return;
  const Integer a = ScaleValue(6), b = ScaleValue(32);
  // The lists share what the button column and its two gaps leave. Unscaled, a width of 444 gives
  // (444 - 12 - 32) / 2 = 200: the available list spans 0 to 200, the buttons 206 to 238 and the
  // chosen list 244 to 444. An odd pixel widens the right gap.
  const Integer c = (Rect.Width() - 2 * a - b) / 2;
  AvailableList->SetBounds(Rect.Left, Rect.Top, c, Rect.Height());
  ChosenList->SetBounds(Rect.Right - c, Rect.Top, c, Rect.Height());
  const Integer left = Rect.Left + a + c;
  // Centres the two buttons and the gap between them as one block of 70 unscaled units: in a
  // height of 270 they start at 100 and 138.
  const Integer top = Rect.Top + (Rect.Height() - (a + 2 * b)) / 2;
  AddButton->SetBounds(left, top, b, b);
  RemoveButton->SetBounds(left, top + a + b, b, b);
}

void TZEPHMLFieldChooser::Changed() {
  // The buttons are updated first, so an OnChange handler finds them matching the new lists.
  UpdateButtons();
  if (OnChange) OnChange(this);
}

void TZEPHMLFieldChooser::AddClick(TObject*) { MoveSelected(AvailableList, ChosenList, -1); }
void TZEPHMLFieldChooser::RemoveClick(TObject*) { MoveSelected(ChosenList, AvailableList, -1); }
void TZEPHMLFieldChooser::ListSelectionChanged(TObject*) { UpdateButtons(); }
void TZEPHMLFieldChooser::AvailableDblClick(TObject*) { AddClick(nullptr); }

void TZEPHMLFieldChooser::ChosenDblClick(TObject*) {
  TPoint cursor;
  // The event carries no position, so it is taken from the cursor. A double click in the direction
  // column must not remove the field, as clicks there switch the direction.
  GetCursorPos(cursor);
  const TPoint p = ChosenList->ScreenToClient(cursor);
  if (!DirectionNodeAt(p.X, p.Y)) RemoveClick(nullptr);
}

void TZEPHMLFieldChooser::AvailableKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_INSERT) AddClick(nullptr);
}

void TZEPHMLFieldChooser::ChosenKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_DELETE) RemoveClick(nullptr);
}

TZCLTreeListNode* TZEPHMLFieldChooser::DirectionNodeAt(Integer X, Integer Y) {
  // ObjectAtPos fills the hit test that is read next, so it has to be called first. The result is
  // null unless the point lies on a node and in column 1.
  ChosenList->ObjectAtPos(X, Y);
  TZCLHitTestInfo* hit = ChosenList->GetHitTest();
  auto* node = dynamic_cast<TZCLTreeListNode*>(hit->HitObject);
  auto* column = dynamic_cast<TZCLTreeListColumnViewInfo*>(hit->GetHitObjectData(u"ColumnViewInfo"));
  return node && column && column->GetColumn()->GetIndex() == 1 ? node : nullptr;
}

void TZEPHMLFieldChooser::ChosenMouseDown(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
  // A press outside the direction column or with another button clears the remembered node, so the
  // release that follows switches nothing.
  FPressedNode = Button == TMouseButton::Left ? DirectionNodeAt(X, Y) : nullptr;
}

void TZEPHMLFieldChooser::ChosenMouseUp(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
  // Cleared whatever happens next, so one press counts for at most one release. The direction
  // switches only if the button goes up over the direction cell where it went down; moving off it
  // abandons the click.
  TZCLTreeListNode* pressed = std::exchange(FPressedNode, nullptr);
  if (Button == TMouseButton::Left && pressed && DirectionNodeAt(X, Y) == pressed) ToggleDirection(pressed);
}

// Sorting within the chosen list bypasses MoveSelected, so the new order is reported from here.
void TZEPHMLFieldChooser::ChosenDragSorting(TObject*) { Changed(); }

namespace {
// Answers null for a sender that belongs to neither list, and the null checks cover the time after
// BeforeDestruction has cleared the pointers.
TZCLCustomTreeList* ListOf(TObject* SubClass, TZCLCustomTreeList* A, TZCLCustomTreeList* B) {
  if (A && SubClass == A->GetSubClass()) return A;
  if (B && SubClass == B->GetSubClass()) return B;
  return nullptr;
}
}  // namespace

void TZEPHMLFieldChooser::DropSourceStart(TObject* Sender, bool&, TZCLDropSourceActions&) {
  // Set only while a drag from one of the two lists is under way. For a drag from elsewhere it
  // stays null, and the drop handlers refuse it.
  DragSource = ListOf(Sender, AvailableList, ChosenList);
}

void TZEPHMLFieldChooser::DropSourceFinish(TObject*, bool, TShiftState) { DragSource = nullptr; }

void TZEPHMLFieldChooser::ListDropOver(TObject* Sender, TZCLDropTarget*, TZCLDropAction&, TObject*&,
                                       TZCLTreeListDropTargetInsertMode&, bool& Allow) {
  TZCLCustomTreeList* list = ListOf(Sender, AvailableList, ChosenList);
  // A drop is allowed only from the other list; reordering within a list is left to drag sorting.
  Allow = list && DragSource && DragSource != list;
}

void TZEPHMLFieldChooser::ListDrop(TObject* Sender, TZCLDropTarget*, TZCLDropAction, TZCLTreeListNode* Target,
                                   TZCLTreeListDropTargetInsertMode Mode) {
  TZCLCustomTreeList* list = ListOf(Sender, AvailableList, ChosenList);
  if (!list || !DragSource || DragSource == list) return;
  // The drop position is ignored here: returned fields are appended, just as with the remove
  // button.
  if (list == AvailableList) {
    RemoveClick(nullptr);
    return;
  }
  Integer index = -1;
  // Dropping after the node at index 3 inserts at 4, any other mode at 3. Without a target node
  // the index stays -1 and the fields are appended.
  if (Target) index = Target->GetIndex() + (Mode == dtimAfter ? 1 : 0);
  // The source can only be the available list, since the drop landed on the chosen one and the two
  // differ.
  MoveSelected(AvailableList, ChosenList, index);
}

void TZEPHMLFieldChooser::DrawDirection(TObject*, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data,
                                        bool& Handled) {
  // For other cells, or without images, Handled is left as it came.
  if (!FImages || !Data.Column || Data.Column->GetIndex() != 1 || !Data.Node) return;
  // The effective direction is drawn, so a stored default shows the ascending image where the
  // default is not allowed.
  FImages->Draw(Canvas, Data.Bounds.Left, Data.Bounds.Top, KDirectionImages[EffectiveDirection(Data.Node)], GetEnabled());
  Handled = true;
}
