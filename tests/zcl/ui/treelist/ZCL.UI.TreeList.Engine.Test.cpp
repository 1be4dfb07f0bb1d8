/*
 * Checks sorting, grouping, selection, focus, deletion and saved layouts of the tree list by
 * calling its sub-class directly, without simulated key presses or mouse moves. A new form, skin
 * and list are set up for each test; rows go in under the root node and the resulting order is
 * read back from the root's children. Handlers attached by the tests write to counters that
 * outlive the form, so deletions and layout passes can still be counted after the list is gone.
 */
#include <gtest/gtest.h>

#include "TreeListFormTest.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Sorting.h"

namespace {

using namespace testskin;

class TEngineTreeList : public TZCLCompoundControl {
  ZCL_CLASS(TEngineTreeList, TZCLCompoundControl)
 public:
  using TZCLCompoundControl::TZCLCompoundControl;
  // The unchecked cast holds because CreateSubClass below creates exactly this type.
  TZCLTreeListSubClass* Tree() const { return static_cast<TZCLTreeListSubClass*>(GetSubClass()); }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override { return Create<TZCLTreeListSubClass>(this); }
};

class TreeListEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 400, 300);
    List = PlaceTestTreeList<TEngineTreeList>(Form.get(), Skin);
    Tree = List->Tree();
  }
  // The form is destroyed while the fixture is still whole, so a handler that fires on the way can
  // still write to Deleted and the counters. List and Tree dangle afterwards.
  void TearDown() override { Form.reset(); }

  // Each inner list becomes one top-level node, its values matched to columns by position. A row
  // may hold more values than there are columns; the grouping test uses such a value as a row
  // number.
  void AddRows(std::initializer_list<std::initializer_list<String>> Rows) {
    for (auto values : Rows) Tree->GetRootNode()->AddChild(values);
  }
  // Reads the root's children in their present order. Sorting and grouping reorder those children,
  // so the result shows the order the list has arrived at.
  std::vector<String> Column(Integer Index) {
    std::vector<String> result;
    for (Integer i = 0; i < Tree->GetRootNode()->GetChildrenCount(); ++i)
      result.push_back(Tree->GetRootNode()->GetChild(i)->GetValue(Index));
    return result;
  }

 public:
  // The handlers are public because the tests are derived classes that name them as
  // &TreeListEngineTest::SortReset, a form C++ refuses for protected members.
  void SortReset(TObject*) { ++Resets; }
  void Calculated(TObject*) { ++Calculations; }
  void NodeDeleted(TObject*, TZCLTreeListNode* Node) { Deleted.push_back(Node); }
  void GetNodeClass(TObject*, TClass& AClass) {
    ++ClassRequests;
    AClass = TZCLTreeListStringNode::StaticClass();
  }

  Integer Resets = 0, ClassRequests = 0, Calculations = 0;
  // These nodes are already freed or about to be when a test looks at them, so count or compare
  // the pointers but do not dereference them.
  std::vector<TZCLTreeListNode*> Deleted;
  // Members are destroyed in reverse order of declaration, so with Skin above Form the skin
  // outlives the form that is drawn with it.
  TTestSkin Skin;
  TOwned<TForm> Form;
  TEngineTreeList* List = nullptr;
  TZCLTreeListSubClass* Tree = nullptr;
};

// Rows equal by the sort column keep their previous order on every pass.
TEST_F(TreeListEngineTest, HeaderClicksCycleAscendingDescendingThenUnsorted) {
  TZCLTreeListColumn* name = Tree->GetColumns()->Add(u"Name");
  Tree->GetColumns()->Add(u"Id");
  // The two "b" rows, 1 and 4, are there to show whether equal rows keep their order.
  AddRows({{u"b", u"1"}, {u"c", u"2"}, {u"a", u"3"}, {u"b", u"4"}});
  Tree->OnSortReset = TNotifyEvent(this, &TreeListEngineTest::SortReset);

  Tree->ProcessColumnClick(TMouseButton::Left, TShiftState(), name);
  EXPECT_EQ(name->SortDirection, sdAscending);
  EXPECT_EQ(Column(1), (std::vector<String>{u"3", u"1", u"4", u"2"}));
  Tree->ProcessColumnClick(TMouseButton::Left, TShiftState(), name);
  EXPECT_EQ(name->SortDirection, sdDescending);
  // Descending gives c, b, b, a with 1 still before 4. Simply reversing the ascending result would
  // give 2, 4, 1, 3.
  EXPECT_EQ(Column(1), (std::vector<String>{u"2", u"1", u"4", u"3"}));
  EXPECT_EQ(Resets, 0);
  Tree->ProcessColumnClick(TMouseButton::Left, TShiftState(), name);
  EXPECT_EQ(name->SortDirection, sdDefault);
  EXPECT_EQ(Tree->GetSortByList()->GetCount(), 0);
  EXPECT_EQ(Resets, 1);
  // Dropping the sort does not bring back the order of insertion (1, 2, 3, 4); the rows stay where
  // the last sort put them.
  EXPECT_EQ(Column(1), (std::vector<String>{u"2", u"1", u"4", u"3"}));
}

TEST_F(TreeListEngineTest, SingleModeDropsFirstColumnMultiModeKeepsIt) {
  TZCLTreeListColumn* a = Tree->GetColumns()->Add(u"A");
  TZCLTreeListColumn* b = Tree->GetColumns()->Add(u"B");
  AddRows({{u"x", u"2"}, {u"y", u"1"}});
  Tree->SortBy(a, sdAscending, false);
  // With Ctrl the click adds b as a second sort column instead of replacing a.
  Tree->ProcessColumnClick(TMouseButton::Left, TShiftState{ssCtrl}, b);
  EXPECT_EQ(Tree->GetSortByList()->GetCount(), 2);
  Tree->GetOptionsBehavior()->SetSortingMode(tlsmSingle);
  Tree->SortBy(a, sdAscending, false);
  // Passing false keeps the earlier sort columns in multi mode, as line by line above; in single
  // mode a is still pushed out and its mark is reset.
  Tree->SortBy(b, sdAscending, false);
  ASSERT_EQ(Tree->GetSortByList()->GetCount(), 1);
  EXPECT_EQ(a->SortDirection, sdDefault);
  // Sorted by B the values are 1 and 2, which puts "y" before "x".
  EXPECT_EQ(Column(0), (std::vector<String>{u"y", u"x"}));
}

TEST_F(TreeListEngineTest, CompareModesOrderValues) {
  // First is the value expected on top when ascending. Smart mode reads the digits as numbers, so
  // a2 comes before a10, while plain string order puts a10 first because '1' sorts before '2'. In
  // the last case a 32-bit difference would wrap from -4294967295 to 1 and claim the smaller
  // number is larger.
  struct Case {
    TZCLTreeListCompareMode Mode;
    String First, Second;
  } cases[] = {
      {tlcmSmart, u"a2", u"a10"},
      {tlcmString, u"a10", u"a2"},
      {tlcmInteger, u"9", u"10"},
      // Far apart with opposite signs: a difference would overflow and flip the order.
      {tlcmInteger, u"-2147483648", u"2147483647"},
  };
  TZCLTreeListColumn* column = Tree->GetColumns()->Add(u"Value");
  Integer row = 0;
  for (const Case& c : cases) {
    ++row;
    Tree->Clear();
    // Second is added first, so an ascending sort that does nothing fails the check.
    AddRows({{c.Second}, {c.First}});
    column->SetCompareMode(c.Mode);
    Tree->SortBy(column, sdAscending, true);
    EXPECT_EQ(Column(0), (std::vector<String>{c.First, c.Second})) << "case " << row;
    Tree->SortBy(column, sdDescending, true);
    EXPECT_EQ(Column(0), (std::vector<String>{c.Second, c.First})) << "case " << row;
  }
}

TEST_F(TreeListEngineTest, GroupingByTwoColumnsJoinsCaptionsInFirstNodeOrder) {
  TZCLTreeListColumn* a = Tree->GetColumns()->Add(u"A");
  TZCLTreeListColumn* b = Tree->GetColumns()->Add(u"B");
  Tree->GetOptionsBehavior()->SetGroups(true);
  // Rows 1 and 3 share "x / z" and row 2 has "x / y". The third value has no column and serves
  // only to tell the rows apart.
  AddRows({{u"x", u"z", u"1"}, {u"x", u"y", u"2"}, {u"x", u"z", u"3"}});
  Tree->GroupBy(a, true);
  // Passing false adds B to the grouping by A instead of starting a new one.
  Tree->GroupBy(b, false);
  ASSERT_EQ(Tree->GetGroups()->GetCount(), 2);
  // "x / z" comes first because row 1 created it, although "x / y" would sort lower.
  EXPECT_EQ((*Tree->GetGroups())[0]->GetCaption(), u"x / z");
  EXPECT_EQ((*Tree->GetGroups())[1]->GetCaption(), u"x / y");
  // No sort columns: groups follow their first nodes, the nodes keep their order within.
  EXPECT_EQ(Column(2), (std::vector<String>{u"1", u"3", u"2"}));
  Tree->ResetGrouping();
  EXPECT_EQ(Tree->GetGroups()->GetCount(), 0);
}

TEST_F(TreeListEngineTest, NodeClassHandlerCannotChangeOnceNodesExist) {
  Tree->SetOnGetNodeClass(TZCLTreeListGetNodeClassEvent(this, &TreeListEngineTest::GetNodeClass));
  AddRows({{u"a"}});
  // One node was created, so the handler was asked once.
  EXPECT_EQ(ClassRequests, 1);
  try {
    // Even taking the handler away counts as a change and is refused while a node exists.
    Tree->SetOnGetNodeClass(TZCLTreeListGetNodeClassEvent());
    FAIL() << "no error";
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.GetMessage(), u"Cannot change class of nodes if nodes are already created");
  }
  Tree->Clear();
  EXPECT_NO_THROW(Tree->SetOnGetNodeClass(TZCLTreeListGetNodeClassEvent()));
}

// A selected grandchild under an unselected child of a selected node is freed once, with its
// ancestor.
TEST_F(TreeListEngineTest, DeleteSelectedFreesEachNodeOnce) {
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  // The tree is top > middle > leaf, with "other" and "kept" beside top. Middle stays unselected,
  // so the link between the two selected nodes runs through a node that is not in the selection.
  TZCLTreeListNode* top = Tree->GetRootNode()->AddChild({u"top"});
  TZCLTreeListNode* middle = top->AddChild({u"middle"});
  TZCLTreeListNode* leaf = middle->AddChild({u"leaf"});
  TZCLTreeListNode* other = Tree->GetRootNode()->AddChild({u"other"});
  Tree->GetRootNode()->AddChild({u"kept"});
  // The leaf first: deleting from the last selected frees the top (and the leaf) before it.
  leaf->SetSelected(true);
  top->SetSelected(true);
  other->SetSelected(true);
  Tree->OnNodeDeleted = TZCLTreeListNodeEvent(this, &TreeListEngineTest::NodeDeleted);
  Tree->DeleteSelected();
  EXPECT_EQ(Tree->GetSelectedCount(), 0);
  EXPECT_EQ(Column(0), std::vector<String>{u"kept"});
  // Top, middle, leaf and other are reported. Middle goes with its parent although it was not
  // selected; reporting leaf a second time would make five.
  EXPECT_EQ(Deleted.size(), 4u);
}

// Freeing the list lets its rows go without a layout pass: measuring then would reach fonts and
// styles that may be gone already (a list freed after the units are finalized).
TEST_F(TreeListEngineTest, FreeingTheListDeletesRowsWithoutALayoutPass) {
  AddRows({{u"a"}, {u"b"}, {u"c"}});
  Tree->OnNodeDeleted = TZCLTreeListNodeEvent(this, &TreeListEngineTest::NodeDeleted);
  // Attached after the rows are in, so a layout pass caused by filling the list is not counted.
  Tree->OnCalculated = TNotifyEvent(this, &TreeListEngineTest::Calculated);
  Free(List);
  List = nullptr;
  EXPECT_EQ(Deleted.size(), 3u);
  EXPECT_EQ(Calculations, 0);
}

// Focus passes to the next sibling, failing that to the previous one, and failing that to the
// parent.
TEST_F(TreeListEngineTest, DeletedFocusedNodePassesFocusOn) {
  AddRows({{u"a"}, {u"b"}, {u"c"}});
  TZCLTreeListNode* root = Tree->GetRootNode();
  Tree->SetFocusedNode(root->GetChild(1));
  // Indexes close up after each deletion, so GetChild(1) is "b" here and "c" in the second call.
  Free(root->GetChild(1));
  EXPECT_EQ(Tree->FocusedObject, root->GetChild(1));  // next sibling "c"
  Free(root->GetChild(1));
  EXPECT_EQ(Tree->FocusedObject, root->GetChild(0));  // previous sibling "a"
  TZCLTreeListNode* child = root->GetChild(0)->AddChild({u"child"});
  Tree->SetFocusedNode(child);
  Free(child);
  EXPECT_EQ(Tree->FocusedObject, root->GetChild(0));  // parent
}

TEST_F(TreeListEngineTest, SingleSelectKeepsOneNodeAndPathsFindNodes) {
  AddRows({{u"a"}, {u"b"}});
  TZCLTreeListNode* b = Tree->GetRootNode()->GetChild(1);
  TZCLTreeListNode* deep = b->AddChild({u"Deep"});
  Tree->GetRootNode()->GetChild(0)->SetSelected(true);
  // MultiSelect is not switched on, so selecting b drops the first row from the selection.
  b->SetSelected(true);
  ASSERT_EQ(Tree->GetSelectedCount(), 1);
  EXPECT_EQ(Tree->GetSelected(0), b);
  EXPECT_EQ(Tree->GetPath(deep), u"b\\Deep\\");
  // Both parts differ in case from the nodes and are joined by a forward slash, yet the node is
  // found.
  EXPECT_EQ(Tree->FindByPath(u"B/deep", true, true), deep);
  EXPECT_EQ(Tree->FindByPath(u"b\\Deep\\none", false, true), nullptr);
  // With the last argument false a path that breaks off gives the deepest node reached, here
  // "Deep", instead of nullptr.
  EXPECT_EQ(Tree->FindByPath(u"b\\Deep\\none", false, false), deep);
}

// A column freed while the list waits behind an update lock is forgotten at once: a sort inside
// the lock must not reach it through the focus or the sort list.
TEST_F(TreeListEngineTest, ColumnDeletedInsideAnUpdateLeavesNoReferenceBehind) {
  TZCLTreeListColumn* name = Tree->GetColumns()->Add(u"Name");
  TZCLTreeListColumn* id = Tree->GetColumns()->Add(u"Id");
  AddRows({{u"b", u"1"}, {u"c", u"2"}, {u"a", u"3"}});
  Tree->SortBy(id, sdDescending, false);
  Tree->SetFocusedNode(Tree->GetRootNode()->GetChild(0));
  Tree->SetFocusedColumn(id);
  ASSERT_EQ(Tree->FocusedColumn, id);

  Tree->BeginUpdate();
  Free(id);
  // Checked before EndUpdate on purpose: a cleanup that waited for the lock to end would fail
  // here.
  EXPECT_EQ(Tree->FocusedColumn, nullptr);
  EXPECT_EQ(Tree->GetSortByList()->GetCount(), 0);
  // Because false adds to the existing sort list, a leftover id would be compared as the first key
  // after it had been freed.
  Tree->SortBy(name, sdAscending, false);
  Tree->EndUpdate();
  EXPECT_EQ(Column(0), (std::vector<String>{u"a", u"b", u"c"}));
  ASSERT_EQ(Tree->GetSortByList()->GetCount(), 1);
  EXPECT_EQ(Tree->GetSortByList()->Items()[0], name);
}

TEST_F(TreeListEngineTest, LayoutLoadedWithSortingDisabledKeepsWidthsButNoSorting) {
  TZCLTreeListColumn* a = Tree->GetColumns()->Add(u"A");
  // A width of 33 is easy to recognise when the layout is read back.
  Tree->GetColumns()->Add(u"B")->SetWidth(33);
  Tree->SortBy(a, sdDescending, true);
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  Tree->ConfigSave(ini.get(), u"Form", u"List");
  EXPECT_TRUE(ini->ExistsKey(u"Form", u"List.ColumnsData"));

  // The same stored layout is loaded into two new lists that differ only in sorting mode. The mode
  // is set before ConfigLoad because it decides whether the stored sorting is taken over.
  for (TZCLTreeListSortingMode mode : {tlsmMulti, tlsmDisabled}) {
    TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
    auto* list = Create<TEngineTreeList>(form.get());
    list->SetParent(form.get());
    TZCLTreeListSubClass* tree = list->Tree();
    tree->GetOptionsBehavior()->SetSortingMode(mode);
    tree->GetColumns()->Add(u"A");
    tree->GetColumns()->Add(u"B");
    tree->ConfigLoad(ini.get(), u"Form", u"List");
    EXPECT_EQ((*tree->GetColumns())[1]->GetWidth(), 33);
    EXPECT_EQ(tree->GetSortByList()->GetCount(), mode == tlsmMulti ? 1 : 0);
    EXPECT_EQ((*tree->GetColumns())[0]->SortDirection, mode == tlsmMulti ? sdDescending : sdDefault);
  }
}

// A column that leaves the sort list, however it leaves it, shows and sorts unsorted again: a
// layout stored while another column sorted the rows takes the old column's mark away.
TEST_F(TreeListEngineTest, AColumnThatLeavesTheSortListIsUnsortedAgain) {
  TZCLTreeListColumn* a = Tree->GetColumns()->Add(u"A");
  TZCLTreeListColumn* b = Tree->GetColumns()->Add(u"B");
  AddRows({{u"x", u"2"}, {u"y", u"1"}, {u"z", u"3"}});
  Tree->SortBy(b, sdAscending, true);
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  // The layout is stored while b alone sorts ascending, so loading it later has to remove a from
  // the sort list as well as bring b back.
  Tree->ConfigSave(ini.get(), u"Form", u"List");

  Tree->SortBy(a, sdDescending, true);
  ASSERT_EQ(b->SortDirection, sdDefault);
  Tree->ConfigLoad(ini.get(), u"Form", u"List");
  ASSERT_EQ(Tree->GetSortByList()->GetCount(), 1);
  EXPECT_EQ(Tree->GetSortByList()->First(), b);
  EXPECT_EQ(a->SortDirection, sdDefault);
  EXPECT_EQ(b->SortDirection, sdAscending);
  EXPECT_EQ(Column(1), (std::vector<String>{u"1", u"2", u"3"}));

  Tree->GetOptionsBehavior()->SetSortingMode(tlsmMulti);
  Tree->SortBy(a, sdDescending, false);
  // The change goes straight to the sort list and not through SortBy; the column's mark has to
  // follow all the same.
  Tree->GetSortByList()->Remove(a);
  EXPECT_EQ(a->SortDirection, sdDefault);
  EXPECT_EQ(b->SortDirection, sdAscending);
  Tree->SortBy(a, sdDescending, false);
  Tree->GetSortByList()->Move(1, 0);  // a reordering keeps both
  EXPECT_EQ(a->SortDirection, sdDescending);
  Tree->GetSortByList()->Clear();
  EXPECT_EQ(a->SortDirection, sdDefault);
  EXPECT_EQ(b->SortDirection, sdDefault);
}

// Dropping a selection while focusing clears the focus on the way (SelectNone): that inner call must
// not count as a change of the focused object.
TEST_F(TreeListEngineTest, FocusingIsNotReenteredFromDroppingTheSelection) {
  // Events bind an object and a method, so the counter is a small struct with a handler instead of
  // a lambda.
  struct TCounter {
    Integer Count = 0;
    void Changed(TObject*) { ++Count; }
  } focusChanges;
  Tree->GetOptionsSelection()->SetMultiSelect(true);
  AddRows({{u"a"}, {u"b"}});
  TZCLTreeListNode* a = Tree->GetRootNode()->GetChild(0);
  TZCLTreeListNode* b = Tree->GetRootNode()->GetChild(1);
  Tree->SetFocusedNode(a);
  b->SetSelected(true);
  Tree->OnFocusedNodeChanged = TNotifyEvent(&focusChanges, &TCounter::Changed);
  // The focus is already on a, so the one visible effect is that b leaves the selection. The
  // handler was attached after a took the focus, and any count above zero comes from this call.
  Tree->SetFocusedObject(a, true, false);
  EXPECT_EQ(focusChanges.Count, 0);
  EXPECT_EQ(Tree->FocusedObject, a);
  EXPECT_EQ(Tree->GetSelectedCount(), 1);
}

}  // namespace
