/*
 * Feeds keys, clicks, wheel steps, gestures and drags to the tree list and checks the focus,
 * selection, row order and colours that follow. Points are mostly computed from the laid-out
 * cells, so rows and columns must be in place before a position is asked for. The sub-class under
 * test replaces the editing and focus queries, which lets a test choose their answers. Drag tests
 * work on a shown form and go through press, move and release, looking at the drag controller
 * between the steps.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TreeListFormTest.h"
#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"

namespace {

using namespace testskin;

// Records the editing requests the input layer makes.
class TInputTreeListSubClass : public TZCLTreeListSubClass {
  ZCL_CLASS(TInputTreeListSubClass, TZCLTreeListSubClass)
 public:
  using TZCLTreeListSubClass::TZCLTreeListSubClass;
  // Notes the request, then answers from OpenEditorOnRequest. EditorOpen is written on each call,
  // so a refused request also marks an earlier editor as closed.
  bool RequestEditing(TZCLTreeListNode* Node, TZCLTreeListColumn* Column) override {
    EditRequests.push_back({Node, Column});
    EditorOpen = OpenEditorOnRequest;
    return EditorOpen;
  }
  // The node is ignored: while EditorOpen is set, every node is reported as having an editor.
  bool HasOpenEditor(TZCLTreeListNode*) override { return EditorOpen; }
  // Replaces the real focus query, so tests work on a form that was not shown and the colour test
  // can take the focus away by setting a field.
  bool IsFocused() override { return Focused; }
  using TZCLTreeListSubClass::ProcessMouseWheel;
  // Holds one entry per request in order of arrival, including those that were refused.
  std::vector<std::pair<TZCLTreeListNode*, TZCLTreeListColumn*>> EditRequests;
  bool EditorOpen = false, OpenEditorOnRequest = false, Focused = true;
};

class TInputTreeList : public TZCLCompoundControl {
  ZCL_CLASS(TInputTreeList, TZCLCompoundControl)
 public:
  using TZCLCompoundControl::TZCLCompoundControl;
  // The unchecked cast relies on CreateSubClass below creating this very type.
  TInputTreeListSubClass* Tree() const { return static_cast<TInputTreeListSubClass*>(GetSubClass()); }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override { return Create<TInputTreeListSubClass>(this); }
};

class TreeListInputTest : public TreeListFormTest<TInputTreeList> {
 protected:
  // Without a parent the rows go under the root. Numbering starts at 0 in each call, so children
  // added by a second call carry the same texts as the top rows; compare pointers where that
  // matters.
  std::vector<TZCLTreeListNode*> AddRows(Integer Count, TZCLTreeListNode* Parent = nullptr) {
    std::vector<TZCLTreeListNode*> rows;
    if (!Parent) Parent = Tree->GetRootNode();
    for (Integer i = 0; i < Count; ++i) rows.push_back(Parent->AddChild({u"row" + IntToStr(i)}));
    return rows;
  }
  // Finds the laid-out cell of a node or group. If there is none, the test is marked as failed and
  // an empty rectangle comes back, so the caller runs on with a useless position instead of a null
  // pointer.
  TRect Row(TObject* Object) {
    TZCLCompoundControlBaseContentCell* cell = nullptr;
    EXPECT_TRUE(Tree->GetContent()->GetCells()->Find(Object, cell));
    return cell ? cell->AbsoluteBounds() : TRect();
  }
  // A point in the row's text, away from buttons.
  TPoint At(TObject* Object) {
    const TRect r = Row(Object);
    return TPoint(r.Right - 20, (r.Top + r.Bottom) / 2);
  }
  // The point of the row where the hit test reports the flag.
  TPoint FindFlag(TObject* Object, Integer Flag) {
    // Walks along the middle of the row pixel by pixel, from left to right, and returns the first
    // point where the hit test names this object with the flag set. The hit test is left at that
    // point.
    const TRect r = Row(Object);
    for (Integer x = r.Left; x < r.Right; ++x) {
      Tree->UpdateHitTest(x, (r.Top + r.Bottom) / 2);
      if (Tree->GetHitTest()->HitObject == Object && Tree->GetHitTest()->GetHitObjectFlag(Flag))
        return TPoint(x, (r.Top + r.Bottom) / 2);
    }
    ADD_FAILURE() << "no hit flag " << Flag;
    return TPoint();
  }
  // Rows 0 and 1 in group "One", 2 and 3 in "Two".
  std::pair<TZCLTreeListGroup*, TZCLTreeListGroup*> TwoGroups(const std::vector<TZCLTreeListNode*>& Rows) {
    // Needs at least four rows; further ones get no group. The refresh at the end lays out the
    // group headers, which shift the rows below them, before a test asks for positions.
    TZCLTreeListGroup* one = Tree->GetGroups()->Add(u"One");
    TZCLTreeListGroup* two = Tree->GetGroups()->Add(u"Two");
    for (size_t i = 0; i < 4; ++i) Rows[i]->SetGroup(i < 2 ? one : two);
    Tree->FullRefresh();
    return {one, two};
  }
  void Click(TObject* Object, TShiftState Shift = TShiftState(), TMouseButton Button = TMouseButton::Left) {
    ClickAt(At(Object), Shift, Button);
  }
  void ClickAt(TPoint P, TShiftState Shift = TShiftState(), TMouseButton Button = TMouseButton::Left) {
    Tree->MouseDown(Button, Shift, P.X, P.Y);
    Tree->MouseUp(Button, Shift, P.X, P.Y);
  }
  // Sends just the press marked ssDouble and its release, without the single click that comes
  // before it in real use. Selection changes made by a first click are therefore not part of these
  // tests.
  void DoubleClick(TObject* Object) {
    const TPoint p = At(Object);
    Tree->MouseDown(TMouseButton::Left, TShiftState{ssDouble}, p.X, p.Y);
    Tree->MouseUp(TMouseButton::Left, TShiftState(), p.X, p.Y);
  }
  void Key(Word K, TShiftState Shift = TShiftState()) {
    // As in VCL, the key is passed by reference and may be changed by the control, so a local copy
    // is handed over.
    Word key = K;
    Tree->KeyDown(key, Shift);
  }
  // The selected nodes are sorted by their visible position, so the expected lists can be written
  // from top to bottom whatever order the nodes were selected in.
  std::vector<TZCLTreeListNode*> Selection() {
    std::vector<TZCLTreeListNode*> result;
    for (Integer i = 0; i < Tree->GetSelectedCount(); ++i) result.push_back(Tree->GetSelected(i));
    std::sort(result.begin(), result.end(), [](TZCLTreeListNode* a, TZCLTreeListNode* b) {
      return a->AbsoluteVisibleIndex() < b->AbsoluteVisibleIndex();
    });
    return result;
  }
  void ShowForm() {
    Form->Show();
    // Showing the form queues messages; running until idle lets them take effect before the test
    // goes on.
    Headless::RunUntilIdle();
  }

 public:
  // These handlers are named through TreeListInputTest by the drag tests as well, and a pointer to
  // a base member in that form needs public access.
  void DblClicked(TObject*, TZCLTreeListNode* Node) { DblClickedNodes.push_back(Node); }
  // Changes the colour for "row1" and leaves the passed-in colour as it is for other nodes and for
  // a null node.
  void Background(TObject*, TZCLTreeListNode* Node, TAlphaColor& Color) {
    if (Node && Node->GetValue(0) == u"row1") Color = 0xFF123456;
  }
  void NodeGroup(TObject*, TZCLTreeListNode* Node, String& Group) { Group = Node->GetValue(1); }
  // AllowOver is read at each call, so a test can flip it after attaching the handler.
  void NodeOver(TObject*, TZCLTreeListNode*, TZCLTreeListDropTargetInsertMode, bool& Allowed) { Allowed = AllowOver; }
  void Dropped(TObject*, TZCLDropTarget*, TZCLDropAction, TZCLTreeListNode* Target,
               TZCLTreeListDropTargetInsertMode Mode) {
    Drops.push_back({Target, Mode});
  }

  std::vector<TZCLTreeListNode*> DblClickedNodes;
  std::vector<std::pair<TZCLTreeListNode*, TZCLTreeListDropTargetInsertMode>> Drops;
  bool AllowOver = true;
};

// ---- keyboard ---------------------------------------------------------------------------------

TEST_F(TreeListInputTest, NavigationKeysMoveFocusAndPageByTheVisibleRows) {
  auto rows = AddRows(40);
  auto* cells = Tree->GetContent()->GetCells();
  // Page is the distance between the first and last visible row, not their number: rows 0 to 8
  // would give 8.
  const Integer lastVisible = cells->LastVisible, page = cells->LastVisible - cells->FirstVisible;
  // With a smaller page the jumps tested below could not be told from single steps.
  ASSERT_GT(page, 2);
  // With nothing focused only PageDown and End move on from the first row.
  Key(VK_UP);
  EXPECT_EQ(Tree->FocusedObject, rows[0]);
  Tree->SetFocusedNode(nullptr);
  Key(VK_END);
  EXPECT_EQ(Tree->FocusedObject, rows[39]);
  // Each step starts from a freshly focused row. Up on row 0 and Down on row 39 stay where they
  // are instead of wrapping round.
  struct Step {
    Word Key;
    Integer From, To;
  } steps[] = {{VK_DOWN, 0, 1}, {VK_UP, 1, 0}, {VK_UP, 0, 0}, {VK_HOME, 7, 0}, {VK_END, 3, 39}, {VK_DOWN, 39, 39}};
  for (const Step& s : steps) {
    Tree->SetFocusedNode(rows[size_t(s.From)]);
    Key(s.Key);
    EXPECT_EQ(Tree->FocusedObject, rows[size_t(s.To)]) << "key " << s.Key << " from " << s.From;
    // Plain navigation takes the selection along, leaving one selected row after each step.
    EXPECT_EQ(Tree->GetSelectedCount(), 1);
  }
  // PageDown goes to the last visible row first, and a page further from there.
  Tree->SetFocusedNode(rows[0]);
  Key(VK_NEXT);
  // The index was taken while the list stood at the top; focusing row 0 has brought it back there,
  // so it still names the last visible row.
  EXPECT_EQ(Tree->FocusedObject, rows[size_t(lastVisible)]);
  Key(VK_NEXT);
  // The check allows one row less than a full page, so it does not depend on how the row at the
  // edge is counted.
  EXPECT_GE(rows[0]->GetParent()->GetChildrenList()->IndexOf(Tree->GetFocusedNode()), lastVisible + page - 1);
  Tree->SetFocusedNode(rows[38]);
  Key(VK_NEXT);
  EXPECT_EQ(Tree->FocusedObject, rows[39]);
  // Read again because the list is now scrolled to its end; PageUp goes to the first visible row
  // before it goes a page further.
  const Integer firstVisible = cells->FirstVisible;
  ASSERT_GT(firstVisible, 0);
  Key(VK_PRIOR);
  EXPECT_EQ(Tree->FocusedObject, rows[size_t(firstVisible)]);
}

TEST_F(TreeListInputTest, ShiftAndCtrlRangesNeedAnAnchor) {
  auto rows = AddRows(6);
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  Tree->SetFocusedNode(rows[1]);
  // Ctrl with an arrow and no anchor does nothing.
  Key(VK_DOWN, TShiftState{ssCtrl});
  EXPECT_EQ(Tree->FocusedObject, rows[1]);
  // Pressing Shift itself sets the anchor, here on row 1. The arrows that follow stretch the range
  // from there.
  Key(VK_SHIFT, TShiftState{ssShift});
  Key(VK_DOWN, TShiftState{ssShift});
  Key(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[1], rows[2], rows[3]}));
  EXPECT_EQ(Tree->FocusedObject, rows[3]);
  // Going back shrinks the range: with the anchor on 1 and the focus now on 2, row 3 is dropped.
  Key(VK_UP, TShiftState{ssShift});
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[1], rows[2]}));
  Word shift = VK_SHIFT;
  // Releasing Shift clears the anchor. KeyUp is called directly because the Key helper sends
  // presses only.
  Tree->KeyUp(shift, TShiftState());
  EXPECT_EQ(Tree->SelectionAnchor, nullptr);
  // Without MultiSelect Shift moves like a plain arrow.
  Tree->GetOptionsSelection()->SetMultiSelect(false);
  Tree->SetFocusedNode(rows[2]);
  Key(VK_SHIFT, TShiftState{ssShift});
  Key(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[3]}));
}

TEST_F(TreeListInputTest, LeftAndRightWalkTheTreeAndTheCells) {
  auto top = AddRows(2);
  auto children = AddRows(2, top[0]);
  top[0]->SetExpanded(true);
  Tree->SetFocusedNode(top[0]);
  Key(VK_RIGHT);  // expanded: to the first child
  EXPECT_EQ(Tree->FocusedObject, children[0]);
  Key(VK_LEFT);  // a leaf: to its parent
  EXPECT_EQ(Tree->FocusedObject, top[0]);
  Key(VK_LEFT);  // expanded: collapses
  EXPECT_FALSE(top[0]->GetExpanded());
  Key(VK_RIGHT);
  EXPECT_TRUE(top[0]->GetExpanded());
  // Expanding with Right leaves the focus on the node; it takes a second press to step to the
  // child.
  EXPECT_EQ(Tree->FocusedObject, top[0]);
  // A focused child hidden by collapsing hands the focus to its parent.
  Tree->SetFocusedNode(children[1]);
  top[0]->SetExpanded(false);
  EXPECT_EQ(Tree->FocusedObject, top[0]);

  // With cell focus the arrows walk the visible columns in display order first.
  auto* a = Tree->GetColumns()->Add(u"A");
  auto* b = Tree->GetColumns()->Add(u"B");
  auto* c = Tree->GetColumns()->Add(u"C");
  b->SetVisible(false);
  c->SetDrawIndex(0);  // order: C, A, (B)
  Tree->GetOptionsSelection()->SetFocusCell(true);
  Tree->SetFocusedNode(top[1]);
  Key(VK_RIGHT);  // none focused: A counts as current
  // The visible order is C, A. With A as the current column there is nothing further right, so no
  // column gets the focus.
  EXPECT_EQ(Tree->FocusedColumn, nullptr);
  Tree->SetFocusedColumn(c);
  Key(VK_RIGHT);
  EXPECT_EQ(Tree->FocusedColumn, a);
  Key(VK_LEFT);
  EXPECT_EQ(Tree->FocusedColumn, c);
  Tree->SetFocusedColumn(b);  // hidden: not focusable
  EXPECT_EQ(Tree->FocusedColumn, nullptr);
}

TEST_F(TreeListInputTest, SpaceChecksTheFocusedAndSelectedNodesUnlessSearching) {
  auto rows = AddRows(4);
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  // Column index 0 makes type-ahead available, which the second half of the test needs.
  Tree->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  Tree->SetFocusedNode(rows[0]);
  rows[2]->SetSelected(true);
  // Space acts on the focused row 0 and the selected row 2; row 1 lies between them and stays
  // unchecked.
  Key(VK_SPACE);
  EXPECT_TRUE(rows[0]->GetChecked());
  EXPECT_TRUE(rows[2]->GetChecked());
  EXPECT_FALSE(rows[1]->GetChecked());
  // While a search is typed Space belongs to it.
  Char r = u'r';
  Tree->KeyPress(r);
  // The typed "r" matches the start of "row0", so the search starts and Space becomes part of its
  // text.
  ASSERT_TRUE(Tree->GetIncSearch()->Active());
  Key(VK_SPACE);
  // Another toggle would have unchecked the row, so it still being checked shows that Space went
  // to the search.
  EXPECT_TRUE(rows[0]->GetChecked());
  // Escape is claimed while a search runs, since it ends the search, and is not claimed otherwise.
  EXPECT_TRUE(Tree->WantSpecialKey(VK_ESCAPE, TShiftState()));
  Key(VK_ESCAPE);
  EXPECT_FALSE(Tree->GetIncSearch()->Active());
  EXPECT_FALSE(Tree->WantSpecialKey(VK_ESCAPE, TShiftState()));
}

TEST_F(TreeListInputTest, KeyCommandsTable) {
  auto rows = AddRows(4);
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  Tree->SetFocusedNode(rows[1]);
  Key('A', TShiftState{ssCtrl, ssShift});  // not Ctrl+A
  EXPECT_EQ(Tree->GetSelectedCount(), 1);
  Key('A', TShiftState{ssCtrl});
  EXPECT_EQ(Tree->GetSelectedCount(), 4);
  rows[0]->SetSelected(false);
  // The multiply key inverts the selection: rows 1 to 3 were selected, so row 0 alone is left.
  Key(VK_MULTIPLY);
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[0]}));
  Key(VK_DELETE);  // deleting is off
  EXPECT_EQ(Tree->GetRootNode()->GetChildrenCount(), 4);
  Tree->GetOptionsBehavior()->SetDeleting(true);
  // Row 0 is the one selected row after the inversion, so rows[0] dangles from here on. The rest
  // of the test uses rows[2], which still exists.
  Key(VK_DELETE);
  EXPECT_EQ(Tree->GetRootNode()->GetChildrenCount(), 3);
  // Enter asks for an editor on the focused cell only with Editing on.
  Tree->SetFocusedNode(rows[2]);
  Key(VK_RETURN);
  EXPECT_TRUE(Tree->EditRequests.empty());
  // The same key on the same row now leads to a request, so the option alone makes the difference.
  Tree->GetOptionsBehavior()->SetEditing(true);
  Key(VK_RETURN);
  ASSERT_EQ(Tree->EditRequests.size(), 1u);
  EXPECT_EQ(Tree->EditRequests[0].first, rows[2]);
}

TEST_F(TreeListInputTest, TypeAheadFocusesMatchesAndRefusesTextWithoutOne) {
  Tree->GetRootNode()->AddChild({u"apple"});
  TZCLTreeListNode* banana = Tree->GetRootNode()->AddChild({u"banana"});
  TZCLTreeListNode* blueberry = Tree->GetRootNode()->AddChild({u"blueberry"});
  Tree->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  // The character is taken by value because KeyPress, as in VCL, receives it by reference.
  auto type = [&](Char C) { Tree->KeyPress(C); };
  type(u'b');
  EXPECT_EQ(Tree->FocusedObject, banana);
  type(u'l');
  // "bl" no longer fits "banana", so the focus moves on to the next row that starts with it.
  EXPECT_EQ(Tree->FocusedObject, blueberry);
  type(u'x');  // nothing starts with "blx"
  // The refused letter is not added to the text, so Backspace below removes the "l" and not the
  // "x".
  EXPECT_EQ(Tree->GetIncSearch()->GetText(), u"bl");
  Key(VK_BACK);
  EXPECT_EQ(Tree->GetIncSearch()->GetText(), u"b");
  // Moving the focus by other means ends the search.
  Key(VK_UP);
  EXPECT_FALSE(Tree->GetIncSearch()->Active());
  // The option names a display position among the visible columns.
  Tree->GetColumns()->Add(u"Name");
  Tree->GetColumns()->Add(u"Hidden")->SetVisible(false);
  Tree->GetColumns()->Add(u"Kind")->SetDrawIndex(0);
  // The display order is Kind, Name, with Hidden left out. Position 0 is therefore Kind, the third
  // column created, whose value index is 2; position 1 is Name with value index 0.
  EXPECT_EQ(Tree->GetIncSearchValueIndex(), 2);
  Tree->GetOptionsBehavior()->SetIncSearchColumnIndex(1);
  EXPECT_EQ(Tree->GetIncSearchValueIndex(), 0);
  Tree->GetOptionsBehavior()->SetIncSearchColumnIndex(5);
  // Position 5 lies past both visible columns, and value index 0 comes back instead of an invalid
  // one.
  EXPECT_EQ(Tree->GetIncSearchValueIndex(), 0);
  Tree->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  // The rows hold a single value each. Without columns position 0 means that value again, where
  // before it meant Kind, for which the rows have no text.
  Tree->GetColumns()->Clear();
  // In filter mode the rows shrink to the matches as the user types.
  Tree->GetOptionsBehavior()->SetIncSearchMode(ismFilter);
  type(u'n');
  type(u'a');
  // "banana" does not start with "na", so the filter also finds text inside a value, unlike the
  // type-ahead above.
  EXPECT_EQ(Tree->GetAbsoluteVisibleNodes()->GetCount(), 1);
  EXPECT_EQ(Tree->FocusedObject, banana);
}

TEST_F(TreeListInputTest, ChangedSearchOptionsEndTheSearch) {
  Tree->GetRootNode()->AddChild({u"banana"});
  Tree->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  struct Case {
    std::function<void()> Change;
  } cases[] = {
      {[&] { Tree->GetOptionsBehavior()->SetIncSearchColumnIndex(1); }},
      {[&] { Tree->GetOptionsBehavior()->SetIncSearchMode(ismFilter); }},
  };
  // A new search is typed for each case, since the change before it has ended the last one. The
  // second case runs with column index 1, left over from the first.
  for (const Case& c : cases) {
    Char b = u'b';
    Tree->KeyPress(b);
    ASSERT_TRUE(Tree->GetIncSearch()->Active());
    c.Change();
    EXPECT_FALSE(Tree->GetIncSearch()->Active());
  }
}

// ---- mouse ------------------------------------------------------------------------------------

TEST_F(TreeListInputTest, ClicksSelectWithCtrlAndShiftInMultiSelect) {
  auto rows = AddRows(6);
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  Click(rows[1]);
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[1]}));
  Click(rows[3], TShiftState{ssCtrl});  // adds
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[1], rows[3]}));
  // Focus and selection part here: row 1 takes the focus while it leaves the selection.
  Click(rows[1], TShiftState{ssCtrl});  // a selected one: deselected but focused
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[3]}));
  EXPECT_EQ(Tree->FocusedObject, rows[1]);
  // Shift+click without an anchor (Shift was never pressed over the control) does nothing.
  Click(rows[5], TShiftState{ssShift});
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[3]}));
  // Set by hand in place of the Shift key press that would normally place the anchor.
  Tree->SelectionAnchor = rows[2];
  Click(rows[4], TShiftState{ssShift});
  // The range runs from the anchor on row 2 to the clicked row 4, although row 1 had the focus.
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[2], rows[3], rows[4]}));
  // Right-clicking a selected row keeps the selection; an unselected one is selected alone.
  Click(rows[3], TShiftState(), TMouseButton::Right);
  EXPECT_EQ(Selection().size(), 3u);
  Click(rows[0], TShiftState(), TMouseButton::Right);
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[0]}));
}

TEST_F(TreeListInputTest, PressOnASelectedRowReducesTheSelectionOnRelease) {
  auto rows = AddRows(4);
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  Tree->SelectAll();
  const TPoint p = At(rows[2]);
  Tree->MouseDown(TMouseButton::Left, TShiftState{ssLeft}, p.X, p.Y);
  // The press leaves the selection alone because it may be the start of a drag of all four rows.
  // Only a release without a drag reduces it to the clicked row.
  EXPECT_EQ(Tree->GetSelectedCount(), 4);
  Tree->MouseUp(TMouseButton::Left, TShiftState(), p.X, p.Y);
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[2]}));
  // A single click starts editing only in that mode.
  EXPECT_TRUE(Tree->EditRequests.empty());
  // The clicks up to here used the default mode and made no request, so the one counted below
  // comes from this setting.
  Tree->GetOptionsBehavior()->SetEditingStartingMode(esmOnSingleClick);
  Click(rows[1]);
  ASSERT_EQ(Tree->EditRequests.size(), 1u);
  EXPECT_EQ(Tree->EditRequests[0].first, rows[1]);
  // A press on empty content drops everything when focus may go.
  Tree->MouseDown(TMouseButton::Left, TShiftState{ssLeft}, 150, 190);
  EXPECT_EQ(Tree->GetSelectedCount(), 0);
  EXPECT_EQ(Tree->FocusedObject, nullptr);
}

TEST_F(TreeListInputTest, DoubleClickTogglesWithoutHandlerOrEditor) {
  auto rows = AddRows(2);
  // Row 0 needs a child, as a node without one could not show whether it was toggled.
  AddRows(1, rows[0]);
  DoubleClick(rows[0]);
  EXPECT_TRUE(rows[0]->GetExpanded());
  Tree->OnNodeDblClicked = TZCLTreeListNodeEvent(this, &TreeListInputTest::DblClicked);
  DoubleClick(rows[0]);
  // With a handler attached the double click goes to the handler and no longer toggles, so the row
  // stays expanded.
  EXPECT_TRUE(rows[0]->GetExpanded());
  EXPECT_EQ(DblClickedNodes, (std::vector<TZCLTreeListNode*>{rows[0]}));
  // An editor opened by the double click takes it.
  EXPECT_EQ(Tree->EditRequests.size(), 2u);
  // Both double clicks above asked for an editor first, were refused and then carried on. When the
  // request succeeds the handler is not called, so its count stays at one.
  Tree->OpenEditorOnRequest = true;
  DoubleClick(rows[1]);
  EXPECT_EQ(Tree->EditRequests.back().first, rows[1]);
  EXPECT_EQ(DblClickedNodes.size(), 1u);
}

TEST_F(TreeListInputTest, AltClickOnExpandButtonWorksOnAllSiblings) {
  auto rows = AddRows(3);
  std::vector<TZCLTreeListNode*> grand;
  // Gives each row a child and a grandchild. Despite its name, grand holds the middle level: the
  // parent of the node added last.
  for (TZCLTreeListNode* row : rows) grand.push_back(AddRows(1, AddRows(1, row)[0])[0]->GetParent());
  for (TZCLTreeListNode* row : rows) row->SetExpanded(true);
  // Only the third branch is opened two levels deep, to show whether an Alt click reaches below
  // the siblings.
  grand[2]->SetExpanded(true);
  ClickAt(FindFlag(rows[0], HitFlagExpandButton), TShiftState{ssAlt});
  for (Integer i = 0; i < 3; ++i) EXPECT_FALSE(rows[size_t(i)]->GetExpanded()) << i;
  // Row 2 was not clicked itself; its child was closed because the collapse went through each
  // sibling's whole branch.
  EXPECT_FALSE(grand[2]->GetExpanded());  // collapsing is recursive
  ClickAt(FindFlag(rows[1], HitFlagExpandButton), TShiftState{ssAlt});
  for (Integer i = 0; i < 3; ++i) EXPECT_TRUE(rows[size_t(i)]->GetExpanded()) << i;
  EXPECT_FALSE(grand[2]->GetExpanded());  // expanding is not
}

TEST_F(TreeListInputTest, GroupsTakeFocusByOptionAndHomeSkipsAnExpandedGroup) {
  auto rows = AddRows(4);
  auto [g1, g2] = TwoGroups(rows);
  Tree->SetFocusedNode(rows[3]);
  Key(VK_HOME);
  // Home leads to the first row and not to the header above it, because the group is expanded.
  EXPECT_EQ(Tree->FocusedObject, rows[0]);
  Key(VK_DOWN);
  Key(VK_DOWN);
  // From row 0 the first Down reaches row 1 and the second the header of "Two", since groups may
  // take the focus by default.
  EXPECT_EQ(Tree->FocusedObject, g2);
  Tree->GetOptionsBehavior()->SetGroupsFocus(false);
  Tree->SetFocusedNode(rows[1]);
  Key(VK_DOWN);
  // The header between rows 1 and 2 is now passed over.
  EXPECT_EQ(Tree->FocusedObject, rows[2]);
  // A click on an expanded group focuses its first node but selects the whole group.
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  Click(g1);
  EXPECT_EQ(Tree->FocusedObject, rows[0]);
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[0], rows[1]}));
  // A range over a group row in the middle does not take the group's rows twice.
  Tree->SelectRange(rows[1], rows[2], rows[2], false, true, 1);
  // The range crosses the header of "Two". Taking the whole group along with its header would also
  // select row 3 and name row 2 twice.
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[1], rows[2]}));
}

TEST_F(TreeListInputTest, FirstKeyIntoAnUnfocusedListSkipsGroupsThatMayNotTakeFocus) {
  auto rows = AddRows(4);
  auto [g1, g2] = TwoGroups(rows);
  for (const bool groupsFocus : {true, false}) {
    Tree->GetOptionsBehavior()->SetGroupsFocus(groupsFocus);
    // Clears the focus between the rounds, so the key press starts from nothing both times.
    Tree->SetFocusedObject(nullptr, true, false);
    ASSERT_EQ(Tree->FocusedObject, nullptr);
    Key(VK_DOWN);
    // The cast gives both branches a common pointer type, which a group and a node do not have by
    // themselves.
    EXPECT_EQ(Tree->FocusedObject, groupsFocus ? static_cast<TObject*>(g1) : rows[0]) << groupsFocus;
  }
}

TEST_F(TreeListInputTest, WheelAndPanScroll) {
  AddRows(40);
  // The height of the first cell stands for all rows, which have the same kind of content.
  const Integer rowHeight = (*Tree->GetContent()->GetCells())[0]->Height;
  Tree->GetOptionsBehavior()->SetMouseWheelScrollLines(3);
  // The first line shows the cut last row completely, each further line one more row.
  const Integer cut = Tree->GetContent()->GetScrollLineDownDelta();
  // The cut was measured before this call because it depends on the scroll position. With rows of
  // 20 and a cut of 8, three lines down make 8 + 2 * 20 = 48.
  Tree->ProcessMouseWheel(mwdDown, TShiftState());
  EXPECT_EQ(Tree->GetViewport().Y, cut + 2 * rowHeight);
  Tree->ProcessMouseWheel(mwdUp, TShiftState());
  // Three lines up cover at least as much as the way down, and the position stops at 0.
  EXPECT_EQ(Tree->GetViewport().Y, 0);
  // The scroll bars' messages reach the rows.
  List->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_GT(Tree->GetViewport().Y, 0);
  // Back to the top, so the pan below can be checked as an absolute position.
  Tree->SetViewportY(0);
  TGestureEventInfo pan;
  pan.GestureID = igiPan;
  pan.Location = TPoint(50, 100);
  pan.Flags = TInteractiveGestureFlags{gfBegin};
  bool handled = false;
  // The begin message fixes the starting point at Y = 100. The next step is at 70, so the content
  // follows the finger by 30 pixels.
  List->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&pan));
  pan.Flags = TInteractiveGestureFlags();
  pan.Location = TPoint(50, 70);
  // Called directly instead of through a message, so the handled flag can be read.
  Tree->ProcessGesture(pan, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Tree->GetViewport().Y, 30);
}

TEST_F(TreeListInputTest, ColumnsMenuListsColumnsAndSwitchesVisibility) {
  Tree->GetColumns()->Add(u"Name");
  TZCLTreeListColumn* size = Tree->GetColumns()->Add(u"Size");
  size->SetVisible(false);
  TZCLPopupMenu* menu = Tree->GetColumnsPopupMenu();
  TMenuItem* items = menu->GetItems();
  ASSERT_EQ(items->GetCount(), 2);
  EXPECT_EQ(items->GetItem(1)->GetCaption(), u"Size");
  EXPECT_TRUE(items->GetItem(0)->GetChecked());
  EXPECT_FALSE(items->GetItem(1)->GetChecked());
  // The click reaches the column through the menu item, which is what makes the hidden column
  // visible.
  items->GetItem(1)->Click();
  EXPECT_TRUE(size->GetVisible());
  EXPECT_EQ(Tree->GetColumnsPopupMenu()->GetItems()->GetCount(), 2);  // rebuilt, not appended
  // The menu is drawn with the list's popup-menu style, taken afresh at every opening.
  Tree->GetStylePopupMenu()->GetCornerRadius()->SetValue(7);
  EXPECT_EQ(Tree->GetColumnsPopupMenu()->GetStyle()->GetCornerRadius()->GetValue(), 7);
}

TEST_F(TreeListInputTest, CellHintsFollowTheOption) {
  // A column of 40 pixels cuts the long text off, which is what gives the cell something to hint
  // at.
  Tree->GetColumns()->Add(u"Name")->SetWidth(40);
  TZCLTreeListNode* node = Tree->GetRootNode()->AddChild({u"a text far too long for its narrow cell"});
  ShowForm();  // hints show only over the active form
  auto* hints = Tree->GetHintController();
  // The setting belongs to the whole application, so it is saved here and put back at the end for
  // the tests that follow.
  const bool showHint = Application->GetShowHint();
  Application->SetShowHint(true);
  auto hintAt = [&](TPoint P) {
    // Cancelling first makes sure the result comes from this point and not from a hint still
    // pending or shown.
    hints->Cancel();
    Tree->UpdateHitTest(P);
    hints->Update(Tree->GetHitTest());
    return hints->GetHintObject();
  };
  // Uses the left edge of the row because At measures from the right edge, which may lie outside
  // the narrow column.
  const TPoint inCell(Row(node).Left + 20, At(node).Y);
  Tree->UpdateHitTest(inCell);
  ASSERT_FALSE(Tree->GetHitTest()->HintData.Text.empty());
  EXPECT_EQ(hintAt(inCell), node);
  Tree->GetOptionsBehavior()->SetCellHints(false);
  EXPECT_EQ(hintAt(inCell), nullptr);
  Application->SetShowHint(showHint);
}

// ---- colours ----------------------------------------------------------------------------------

TEST_F(TreeListInputTest, RowColoursFollowSelectionFocusAndHover) {
  auto rows = AddRows(3);
  TZCLStyleTreeList* style = Tree->GetStyle();
  // All six colours differ, so a wrong choice shows up as a different value and cannot pass by
  // chance.
  const TAlphaColor even = 0xFF101010, odd = 0xFF202020, focused = 0xFF303030, selected = 0xFF404040,
                    inactive = 0xFF505050, hovered = 0xFF606060;
  style->GetColor(10)->SetValue(even);
  style->GetColor(11)->SetValue(odd);
  style->GetColor(12)->SetValue(focused);
  style->GetColor(16)->SetValue(selected);
  style->GetColor(17)->SetValue(inactive);
  style->GetColor(14)->SetValue(hovered);
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  Tree->SetFocusedNode(rows[0]);
  rows[1]->SetSelected(true);
  EXPECT_EQ(Tree->GetNodeBackgroundColor(false, rows[0]), focused);
  // Selection outranks the striping: the row is asked for as an odd one and still gets the
  // selected colour.
  EXPECT_EQ(Tree->GetNodeBackgroundColor(true, rows[1]), selected);
  EXPECT_EQ(Tree->GetNodeBackgroundColor(false, rows[2]), even);
  // The same row gives either stripe, so the first argument decides and not the row's own
  // position.
  EXPECT_EQ(Tree->GetNodeBackgroundColor(true, rows[2]), odd);
  Tree->Focused = false;
  // Without the control's focus the focused row changes to the inactive colour.
  EXPECT_EQ(Tree->GetNodeBackgroundColor(false, rows[0]), inactive);
  Tree->SetHoveredObject(rows[2], nullptr);
  // Hovering alone changes nothing; the hover colour appears once HotTrack is on.
  EXPECT_EQ(Tree->GetNodeBackgroundColor(false, rows[2]), even);
  Tree->GetOptionsBehavior()->SetHotTrack(true);
  EXPECT_EQ(Tree->GetNodeBackgroundColor(false, rows[2]), hovered);
  // The handler has the last word.
  Tree->OnGetNodeBackground = TZCLTreeListGetNodeBackgroundEvent(this, &TreeListInputTest::Background);
  // Row 1 is selected, so the handler overrides even the selected colour. It compares the text
  // "row1" and leaves the other rows as they were.
  EXPECT_EQ(Tree->GetNodeBackgroundColor(true, rows[1]), 0xFF123456u);

  style->GetColor(21)->SetValue(0xFF000001);  // text
  style->GetColor(18)->SetValue(0xFF000002);  // selected text
  style->GetColor(13)->SetValue(0xFF000003);  // focused text
  // The focus was taken away above; without it row 0 would not count as focused for the text
  // colour.
  Tree->Focused = true;
  EXPECT_EQ(Tree->GetNodeTextColor(rows[2]), TAlphaColorHelper::ToColor(0xFF000001));
  EXPECT_EQ(Tree->GetNodeTextColor(rows[1]), TAlphaColorHelper::ToColor(0xFF000002));
  EXPECT_EQ(Tree->GetNodeTextColor(rows[0]), TAlphaColorHelper::ToColor(0xFF000003));
}

// ---- dragging --------------------------------------------------------------------------------

class TreeListDragTest : public TreeListInputTest {
 protected:
  // The base SetUp has to come first because it creates the form that is shown here.
  void SetUp() override {
    TreeListInputTest::SetUp();
    ShowForm();
  }
  // Presses, crosses the drag threshold (which starts the drag), then moves to each point.
  void Press(TPoint From, TShiftState Shift = TShiftState()) {
    // Moves during a drag report the held button, so ssLeft is added to whatever keys the caller
    // passes.
    Shift.Include(ssLeft);
    Tree->MouseDown(TMouseButton::Left, Shift, From.X, From.Y);
    // Six pixels are enough at normal scale. The test at 192 DPI needs a longer second move to
    // start its drag.
    Tree->MouseMove(Shift, From.X, From.Y + 6);
  }
  void MoveTo(TPoint P) { Tree->MouseMove(TShiftState{ssLeft}, P.X, P.Y); }
  void Release(TPoint P) { Tree->MouseUp(TMouseButton::Left, TShiftState(), P.X, P.Y); }
  void Drag(TPoint From, TPoint To) {
    Press(From);
    MoveTo(To);
    Release(To);
  }
  // Two pixels inside the upper or lower edge lie in the zones that mean "before" and "after"; the
  // middle of a row can mean "into".
  TPoint Upper(TObject* Object) { return TPoint(At(Object).X, Row(Object).Top + 2); }
  TPoint Lower(TObject* Object) { return TPoint(At(Object).X, Row(Object).Bottom - 2); }
  // Stays near the left edge, because a press in the right quarter of a row starts a selection
  // rectangle and not a drag.
  TPoint LeftPart(TObject* Object) { return TPoint(Row(Object).Left + 30, At(Object).Y); }
  // Lists the first values of the parent's children in their present order, those of the root by
  // default.
  std::vector<String> Order(TZCLTreeListNode* Parent = nullptr) {
    if (!Parent) Parent = Tree->GetRootNode();
    std::vector<String> result;
    for (Integer i = 0; i < Parent->GetChildrenCount(); ++i) result.push_back(Parent->GetChild(i)->GetValue(0));
    return result;
  }
  TZCLTreeListDragAndDropController* Controller() {
    return static_cast<TZCLTreeListDragAndDropController*>(Tree->GetDragAndDropController());
  }
  // Index is the place in the bar as drawn, not the order of creation: once A has moved to the
  // end, Header(0) is B.
  TZCLTreeListColumnViewInfo* Header(Integer Index) {
    return Tree->GetContent()->GetColumnBar()->GetColumnViewInfo(Index);
  }
};

TEST_F(TreeListDragTest, DraggingARowReordersItsSiblingsAndRefusesNoOps) {
  auto rows = AddRows(5);
  Tree->GetOptionsBehavior()->SetDragSorting(true);
  Tree->SetFocusedNode(rows[1]);
  // Before the row that follows it directly, or after the one before it: nothing would move.
  Press(At(rows[1]));
  ASSERT_TRUE(Controller()->GetIsActive());
  MoveTo(Upper(rows[2]));
  // Both refused places describe where row 1 already is: before row 2 and after row 0.
  EXPECT_EQ(Controller()->DropTargetObject, nullptr);
  EXPECT_EQ(Controller()->GetCursor(), crNoDrop);
  MoveTo(Lower(rows[0]));
  EXPECT_EQ(Controller()->DropTargetObject, nullptr);
  MoveTo(Lower(rows[3]));
  EXPECT_EQ(Controller()->DropTargetObject, rows[3]);
  EXPECT_EQ(Controller()->DropTargetMode, dtimAfter);
  // The drop mark in the content has to name the same row as the controller; it is cleared after
  // the release.
  EXPECT_EQ(Tree->GetContent()->GetDropTargetViewInfo()->GetTarget(), rows[3]);
  Release(Lower(rows[3]));
  EXPECT_EQ(Order(), (std::vector<String>{u"row0", u"row2", u"row3", u"row1", u"row4"}));
  EXPECT_EQ(Tree->GetContent()->GetDropTargetViewInfo()->GetTarget(), nullptr);
  EXPECT_FALSE(Controller()->GetIsActive());

  // OnDragSortingNodeOver has the last word.
  AllowOver = false;
  Tree->OnDragSortingNodeOver = TZCLTreeListDragSortingNodeOverEvent(this, &TreeListInputTest::NodeOver);
  // Row 1 now stands between rows 3 and 4. The place before row 0 would be a real move, so the
  // unchanged order is due to the handler's refusal.
  Drag(At(rows[1]), Upper(rows[0]));
  EXPECT_EQ(Order(), (std::vector<String>{u"row0", u"row2", u"row3", u"row1", u"row4"}));
  AllowOver = true;
  Drag(At(rows[1]), Upper(rows[0]));
  EXPECT_EQ(Order(), (std::vector<String>{u"row1", u"row0", u"row2", u"row3", u"row4"}));
}

TEST_F(TreeListDragTest, ChangingLevelDropsIntoANodeFarRightOfItsText) {
  auto rows = AddRows(3);
  auto children = AddRows(1, rows[2]);
  Tree->GetOptionsBehavior()->SetDragSorting(true);
  Tree->SetFocusedNode(rows[0]);
  // Levels stay: far right of a row is still before or after it.
  Press(At(rows[0]));
  MoveTo(Lower(rows[1]));
  EXPECT_EQ(Controller()->DropTargetMode, dtimAfter);
  Key(VK_ESCAPE);
  // Escape ends the drag while the button is still down. The release that follows must not drop
  // anything, which the unchanged order confirms.
  EXPECT_FALSE(Controller()->GetIsActive());
  Release(Lower(rows[1]));
  EXPECT_EQ(Order(), (std::vector<String>{u"row0", u"row1", u"row2"}));

  Tree->GetOptionsBehavior()->SetDragSortingAllowChangeLevel(true);
  Press(At(rows[0]));
  MoveTo(At(rows[2]));
  EXPECT_EQ(Controller()->DropTargetObject, rows[2]);
  // The same far-right spot that means "after" while levels are fixed means "into" once they may
  // change.
  EXPECT_EQ(Controller()->DropTargetMode, dtimInto);
  // Resting over a collapsed row for the expand delay opens it.
  auto* drag = dynamic_cast<TZCLTreeListCustomDragSortingObject*>(Controller()->GetDragObject());
  // The expand timer belongs to the drop target of the running drag, so it can be reached only
  // while that drag is active.
  ASSERT_TRUE(drag && drag->DropTarget && drag->DropTarget->GetExpandTimer());
  EXPECT_TRUE(drag->DropTarget->GetExpandTimer()->GetEnabled());
  // Fires the timer by hand, so the test need not wait for the delay.
  drag->DropTarget->GetExpandTimer()->DoTimer();
  EXPECT_TRUE(rows[2]->GetExpanded());
  // The row has opened since the last move, so the drop place is worked out again on the new
  // layout before the release.
  MoveTo(At(rows[2]));
  Release(At(rows[2]));
  EXPECT_EQ(Order(), (std::vector<String>{u"row1", u"row2"}));
  // Both texts read "row0" because each AddRows call numbers from 0. The pointer checks below tell
  // them apart: the old child keeps index 0 and the dropped row comes after it.
  EXPECT_EQ(Order(rows[2]), (std::vector<String>{u"row0", u"row0"}));
  EXPECT_EQ(rows[0]->GetParent(), rows[2]);
  EXPECT_EQ(children[0]->GetIndex(), 0);
}

TEST_F(TreeListDragTest, ASelectionOverTwoGroupsCannotBeSorted) {
  auto rows = AddRows(4);
  auto [g1, g2] = TwoGroups(rows);
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  rows[0]->SetSelected(true);
  rows[2]->SetSelected(true);
  auto* spread = new TZCLTreeListNodeDragSortingDropTarget(Tree);
  // The constructor collects the selected nodes, and a selection across "One" and "Two" leaves the
  // list empty, so there is nothing to drag.
  EXPECT_EQ(spread->DraggedNodes.GetCount(), 0);
  Free(spread);
  rows[2]->SetSelected(false);
  TOwned<TZCLTreeListNodeDragSortingDropTarget> owned(new TZCLTreeListNodeDragSortingDropTarget(Tree));
  TZCLTreeListNodeDragSortingDropTarget& single = *owned;
  // With row 2 deselected the remaining node belongs to "One", and that group limits where it may
  // be dropped.
  EXPECT_EQ(single.DraggedGroup, g1);
  Tree->UpdateHitTest(Lower(rows[3]));
  TObject* target = nullptr;
  TZCLTreeListDropTargetInsertMode mode = dtimInto;
  EXPECT_FALSE(single.CalcDropTarget(target, mode));  // another group
  Tree->UpdateHitTest(Lower(rows[1]));
  EXPECT_TRUE(single.CalcDropTarget(target, mode));
  // Row 1 is in the same group as the dragged row 0, and the place after it is a real move.
  EXPECT_EQ(target, rows[1]);
}

TEST_F(TreeListDragTest, GroupsReorderByDraggingTheirHeaders) {
  // Each entry is the group name of one row: two rows in "One", two in "Two" and one in "Three".
  const char16_t* of[] = {u"One", u"One", u"Two", u"Two", u"Three"};
  std::vector<TZCLTreeListNode*> rows;
  for (const char16_t* group : of) rows.push_back(Tree->GetRootNode()->AddChild({u"row", group}));
  // The handler takes the name from the second value of each row. It is attached before groups are
  // switched on, so it is there when the groups are built.
  Tree->OnGetNodeGroup = TZCLTreeListGetNodeGroupEvent(this, &TreeListInputTest::NodeGroup);
  Tree->GetOptionsBehavior()->SetGroups(true);
  TZCLTreeListGroups* groups = Tree->GetGroups();
  ASSERT_EQ(groups->GetCount(), 3);
  TZCLTreeListGroup *one = (*groups)[0], *two = (*groups)[1], *three = (*groups)[2];
  Tree->GetOptionsBehavior()->SetDragSorting(true);
  auto names = [&] {
    std::vector<String> result;
    for (Integer i = 0; i < groups->GetCount(); ++i) result.push_back((*groups)[i]->GetCaption());
    return result;
  };
  Drag(At(one), At(two));  // right behind itself: nothing to do
  EXPECT_EQ(names(), (std::vector<String>{u"One", u"Two", u"Three"}));
  Drag(At(three), At(one));
  // Dropped on the header of "One", the last group lands in front of it and pushes the other two
  // back.
  EXPECT_EQ(names(), (std::vector<String>{u"Three", u"One", u"Two"}));
  EXPECT_EQ(Tree->GetRootNode()->GetChild(0), rows[4]);  // the rows follow their groups
  // Over the rows of the last group: after its last row.
  Drag(At(one), At(rows[3]));
  // Row 3 belongs to "Two", which is now the last group, so "One" goes behind the whole of it.
  EXPECT_EQ(names(), (std::vector<String>{u"Three", u"Two", u"One"}));
}

TEST_F(TreeListDragTest, OutsideDropsReportTargetAndMode) {
  auto rows = AddRows(3);
  Tree->OnDrop = TZCLTreeListDropEvent(this, &TreeListInputTest::Dropped);
  // Built by hand and driven through enter, over, drop and leave in the order a drop source would
  // use.
  TOwned<TZCLTreeListDropTarget> owned(new TZCLTreeListDropTarget(Tree));
  TZCLTreeListDropTarget& target = *owned;
  target.DoEnter();
  bool allow = false;
  String hint;
  TZCLDropAction action = daCopy;
  // The drop target expects screen coordinates, so points in the list are converted first. Allow
  // starts as false, and a true afterwards comes from this call.
  target.DoOver(TShiftState(), Tree->ClientToScreen(Upper(rows[1])), hint, allow, action);
  EXPECT_TRUE(allow);
  EXPECT_EQ(Controller()->DropTargetMode, dtimBefore);
  target.DoDrop(TShiftState(), Tree->ClientToScreen(Upper(rows[1])), action);
  target.DoOver(TShiftState(), Tree->ClientToScreen(TPoint(100, 190)), hint, allow, action);
  EXPECT_TRUE(allow);  // empty space: after the last row
  target.DoDrop(TShiftState(), Tree->ClientToScreen(TPoint(100, 190)), action);
  target.DoLeave();
  ASSERT_EQ(Drops.size(), 2u);
  EXPECT_EQ(Drops[0], std::make_pair(rows[1], dtimBefore));
  // A drop on empty space has no target row; null together with "after" stands for the end of the
  // list.
  EXPECT_EQ(Drops[1], std::make_pair(static_cast<TZCLTreeListNode*>(nullptr), dtimAfter));
  // Leaving clears the controller's target, so no mark stays behind.
  EXPECT_EQ(Controller()->DropTargetObject, nullptr);
  // Switching the option registers a default target.
  EXPECT_EQ(Controller()->GetDropTarget(), nullptr);
  Tree->GetOptionsBehavior()->SetDropTarget(true);
  EXPECT_NE(dynamic_cast<TZCLTreeListDropTarget*>(Controller()->GetDropTarget()), nullptr);
  Tree->GetOptionsBehavior()->SetDropTarget(false);
  EXPECT_EQ(Controller()->GetDropTarget(), nullptr);
}

TEST_F(TreeListDragTest, RubberBandFromTheRightQuarterElseTheSelectionMoves) {
  auto rows = AddRows(5);
  Tree->GetColumns()->Add(u"Name")->SetWidth(200);
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  Tree->GetOptionsBehavior()->SetDragSorting(true);
  // The column is 200 pixels wide, so its right quarter begins at 150 and X = 180 lies inside it.
  const TPoint rightQuarter(180, At(rows[1]).Y);
  Press(rightQuarter);
  MoveTo(TPoint(195, At(rows[3]).Y));
  // The rectangle exists while the button is held and is emptied by the release, but the rows it
  // touched stay selected.
  EXPECT_FALSE(Tree->GetContent()->GetSelectionRect().IsEmpty());
  Release(TPoint(195, At(rows[3]).Y));
  EXPECT_EQ(Selection(), (std::vector<TZCLTreeListNode*>{rows[1], rows[2], rows[3]}));
  EXPECT_TRUE(Tree->GetContent()->GetSelectionRect().IsEmpty());
  // From the left of a selected row the whole selection is dragged.
  Drag(LeftPart(rows[2]), Lower(rows[4]));
  // Rows 1 to 3 were selected by the rectangle and move together behind row 4, keeping their order
  // among themselves.
  EXPECT_EQ(Order(), (std::vector<String>{u"row0", u"row4", u"row1", u"row2", u"row3"}));
}

// While an outside drag of the selection runs, the list also takes its own drop for sorting.
TEST_F(TreeListDragTest, DropSourceOperationSetsUpSortingForItsDuration) {
  auto rows = AddRows(3);
  Tree->SetFocusedNode(rows[0]);
  Tree->GetOptionsBehavior()->SetDragSorting(true);
  Tree->UpdateHitTest(At(rows[0]));
  TOwned<TZCLTreeListNodeDragObject> drag(new TZCLTreeListNodeDragObject(rows[0]));
  // No real drag has started here, so the controller that would otherwise be known to the drag
  // object is set by hand.
  drag->Controller = Controller();
  // For the time of the outside drag the controller's drop target is replaced by one that sorts,
  // so rows dropped back on the list are moved.
  drag->DropSourceBegin();
  auto* target = dynamic_cast<TZCLTreeListNodeDragSortingDropTarget*>(Controller()->GetDropTarget());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->DraggedNodes.GetCount(), 1);
  drag->DropSourceEnd(TZCLDropSourceActions(), TShiftState());
  EXPECT_EQ(Controller()->GetDropTarget(), nullptr);  // the default: none without the DropTarget option
}

TEST_F(TreeListDragTest, HeadersMoveAndHideByDragging) {
  TZCLTreeListColumn* a = Tree->GetColumns()->Add(u"A");
  TZCLTreeListColumn* b = Tree->GetColumns()->Add(u"B");
  TZCLTreeListColumn* c = Tree->GetColumns()->Add(u"C");
  for (TZCLTreeListColumn* column : {a, b, c}) column->SetWidth(80);
  AddRows(2);
  // Gives a point 20 pixels in from the left edge, clear of the right edge, where a press would
  // resize the column.
  auto mid = [&](Integer I) {
    const TRect r = Header(I)->GetBounds();
    return TPoint(r.Left + 20, (r.Top + r.Bottom) / 2);
  };
  Drag(mid(0), mid(2));  // ColumnOrder off: no drag
  EXPECT_EQ(a->GetDrawIndex(), 0);
  Tree->GetOptionsCustomizing()->SetColumnOrder(true);
  Drag(mid(0), mid(2));
  EXPECT_EQ(a->GetDrawIndex(), 2);
  // The drop on the last header sends A to the end, so B and C each move up one place.
  EXPECT_EQ(b->GetDrawIndex(), 0);
  // Away from the bar a header is hidden only when the user may hide columns.
  const TPoint below(60, 150);
  Drag(mid(0), below);
  // The release far below the bar has no effect yet, neither hiding the column nor moving it.
  EXPECT_TRUE(b->GetVisible());
  Tree->GetOptionsCustomizing()->SetColumnVisibility(true);
  Press(mid(0));
  MoveTo(below);
  // The cursor announces the removal before the button is released, and the column is still
  // visible until then.
  EXPECT_EQ(Controller()->GetCursor(), TCursor(crDragRemove));
  Release(below);
  EXPECT_FALSE(b->GetVisible());
}

// At any scale a header dragged within 50 pixels of the bar's end scrolls it by 10 pixels a step.
TEST_F(TreeListDragTest, HeaderDragScrollsTheBarByUnscaledSteps) {
  Tree->SetTargetDPI(192);
  // Six columns of 100 are wider than the list, so the bar has somewhere to scroll.
  for (Integer i = 0; i < 6; ++i) Tree->GetColumns()->Add(u"C" + IntToStr(i))->SetWidth(100);
  AddRows(2);
  Tree->GetOptionsCustomizing()->SetColumnOrder(true);
  Tree->FullRefresh();
  ASSERT_EQ(Tree->GetCurrentDpi(), 192);
  const TRect first = Header(0)->GetBounds();
  const Integer y = (first.Top + first.Bottom) / 2;
  // The bar can reach past the visible control, so the nearer of the two right edges is taken as
  // its end.
  const Integer right = std::min(Tree->GetContent()->GetColumnBarBounds().Right, Tree->GetBounds().Right);
  Press(TPoint(first.Left + 20, y));
  MoveTo(TPoint(first.Left + 60, y));  // past the scaled drag threshold
  TZCLTimer* timer = Controller()->GetAutoScrollTimer();
  ASSERT_NE(timer, nullptr);
  // At double scale a scaled zone would be 100 pixels wide and include this point, 70 from the
  // end. The timer staying off shows that the zone is 50.
  MoveTo(TPoint(right - 70, y));
  EXPECT_FALSE(timer->GetEnabled());
  MoveTo(TPoint(right - 30, y));
  ASSERT_TRUE(timer->GetEnabled());
  const Integer before = Tree->GetViewport().X;
  // One call of the handler is one step. It moves the view by 10 pixels and not by the 20 that
  // scaling would give.
  timer->GetOnTimer()(timer);
  EXPECT_EQ(Tree->GetViewport().X - before, 10);
  Release(TPoint(right - 30, y));
}

TEST_F(TreeListDragTest, ResizingInAutoWidthMovesOnlyTheSharedEdge) {
  TZCLTreeListColumn* a = Tree->GetColumns()->Add(u"A");
  TZCLTreeListColumn* b = Tree->GetColumns()->Add(u"B");
  Tree->GetColumns()->Add(u"C");
  Tree->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  Tree->FullRefresh();
  Integer total = 0;
  for (Integer i = 0; i < 3; ++i) total += Header(i)->Width;
  // The widths are read from the laid-out headers, because automatic width has fitted the columns
  // to the list.
  const Integer aWidth = Header(0)->Width, bWidth = Header(1)->Width;
  const TRect edge = Header(0)->GetBounds();
  // Two pixels inside the right edge of A is the grip of the edge it shares with B.
  const TPoint grip(edge.Right - 2, (edge.Top + edge.Bottom) / 2);
  Tree->UpdateHitTest(grip);
  ASSERT_TRUE(Tree->GetHitTest()->GetHitObjectFlag(3));
  Press(grip);
  // Press has already moved the pointer down by 6, so Y keeps that offset and the resize is a
  // purely horizontal 30 pixels.
  MoveTo(TPoint(grip.X + 30, grip.Y + 6));
  Release(TPoint(grip.X + 30, grip.Y + 6));
  EXPECT_EQ(a->GetWidth(), aWidth + 30);
  EXPECT_EQ(b->GetWidth(), bWidth - 30);
  Integer after = 0;
  for (Integer i = 0; i < 3; ++i) after += Tree->GetColumns()->GetDrawingItem(i)->GetWidth();
  // A gained 30 and B lost 30, so an unchanged total means that C kept its width.
  EXPECT_EQ(after, total);
}

}  // namespace
