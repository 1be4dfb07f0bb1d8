/*
 * Exercises nodes, columns, groups and option objects without a real control: each test builds its
 * objects on a recording fake, acts through the public setters, then checks both the resulting
 * state and the notifications sent. Nodes hang under the fake's Root and are freed with it, while
 * column and group collections are locals declared after the tree, so they die before it. Exact
 * report vectors matter as much as values, since they show which changes are merged or kept
 * silent.
 */
#include <gtest/gtest.h>

#include "../UiTestSupport.h"
#include "TreeListTestSupport.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"

namespace {

TEST(TreeListNodes, ShapeIndexValuesAndErrors) {
  TFakeTreeList tree;
  TZCLTreeListNode* a = tree.Root->AddChild({u"Alpha", u"1"});
  TZCLTreeListNode* b = tree.Root->AddChild({u"Beta"});
  TZCLTreeListNode* c = tree.Root->AddChild();
  TZCLTreeListNode* a1 = a->AddChild({u"Child"});
  EXPECT_EQ(a1->GetLevel(), 1);
  // Levels count from the root's direct children, which are level 0.
  EXPECT_EQ(a->GetLevel(), 0);
  EXPECT_EQ(a1->TopLevelNode(), a);
  EXPECT_EQ(b->NextSibling(), c);
  EXPECT_EQ(a->PrevSibling(), nullptr);
  try {
    // Three children give the valid indexes 0 to 2; the message names the bound 3 as exclusive.
    a->SetIndex(3);
    FAIL();
  } catch (const EZCLTreeListException& e) {
    EXPECT_EQ(e.GetMessage(), u"Index out of range (3).  Must be >= 0 and < 3");
  }
  a->SetIndex(2);  // ChildrenCount - 1: last
  EXPECT_EQ(tree.Root->GetChild(2), a);
  try {
    // Putting a node under its own child would close a cycle. The refused call must leave the tree
    // as it was, which the parent check after it confirms.
    a->SetParent(a1);
    FAIL();
  } catch (const EZCLTreeListException& e) {
    EXPECT_EQ(e.GetMessage(), u"Invalid Parent");
  }
  EXPECT_EQ(a1->GetParent(), a);
  // The search ignores case, and its last argument decides whether nodes below the direct children
  // are looked at.
  EXPECT_EQ(tree.Root->FindNode(u"child", 0, true), a1);
  EXPECT_EQ(tree.Root->FindNode(u"child", 0, false), nullptr);
  // Values: padded with empty ones; an equal value reports nothing.
  tree.ValueChanges.clear();
  c->SetValue(5, u"x");
  EXPECT_EQ(c->GetValuesCount(), 6);
  EXPECT_EQ(c->GetValue(4), u"");
  c->SetValue(5, u"x");
  EXPECT_EQ(tree.ValueChanges, std::vector<Integer>{5});
  EXPECT_EQ(b->AddValues({}), -1);
  // Beta already holds index 0, so p takes 1 and q takes 2, the index returned. An empty list adds
  // nothing and gives -1.
  EXPECT_EQ(b->AddValues({u"p", u"q"}), 2);
  // Deep copy.
  TZCLTreeListNode* copy = tree.Root->AddChild();
  copy->Assign(a);
  EXPECT_EQ(copy->GetValue(0), u"Alpha");
  ASSERT_EQ(copy->GetChildrenCount(), 1);
  EXPECT_EQ(copy->GetChild(0)->GetValue(0), u"Child");
  // Freeing a node directly detaches it.
  Free(b);
  // Root held a, b, c and copy; the freed b takes itself out of the list.
  EXPECT_EQ(tree.Root->GetChildrenCount(), 3);
}

TEST(TreeListNodes, ChildrenOnDemandAreAskedForOnce) {
  TFakeTreeList tree;
  TZCLTreeListNode* lazy = tree.Root->AddChild();
  TZCLTreeListNode* empty = tree.Root->AddChild();
  lazy->SetHasChildrenFlag(true);
  empty->SetHasChildrenFlag(true);
  tree.OnGetNodeChildren = [&](TZCLTreeListNode* n) {
    // The request arrives under an update lock, so children added by the handler are not reported
    // one by one.
    EXPECT_GT(tree.Locks, 0);
    if (n == lazy) n->AddChild({u"loaded"});
  };
  // The flag alone answers this, without loading anything.
  EXPECT_TRUE(lazy->HasChildren());
  EXPECT_EQ(tree.ChildrenRequests, 0);
  EXPECT_EQ(lazy->GetChildrenCount(), 1);
  // The second count must not ask again, so the request counter below stays at 1.
  EXPECT_EQ(lazy->GetChildrenCount(), 1);
  EXPECT_EQ(tree.ChildrenRequests, 1);
  EXPECT_EQ(tree.LongOperations, 1);
  // Expanding also triggers the request. The handler adds nothing for this node, so it stops
  // claiming to have children.
  empty->SetExpanded(true);
  EXPECT_EQ(tree.ChildrenRequests, 2);
  EXPECT_FALSE(empty->HasChildren());
}

// A parent with two children, checks propagating both ways.
struct TAutoCheckTree : TFakeTreeList {
  TAutoCheckTree() {
    AutoCheckParents = AutoCheckChildren = true;
    Parent = Root->AddChild();
    X = Parent->AddChild();
    Y = Parent->AddChild();
  }
  // Owned through Root, which the base destructor frees.
  TZCLTreeListNode *Parent, *X, *Y;
};

TEST(TreeListNodes, CheckStatesPropagate) {
  TAutoCheckTree tree;
  TZCLTreeListNode *parent = tree.Parent, *x = tree.X, *y = tree.Y;
  // A grandchild makes the check travel two levels down.
  TZCLTreeListNode* y1 = y->AddChild();
  x->SetChecked(true);
  // One of two children is checked, so the parent shows the mixed state.
  EXPECT_EQ(parent->GetCheckState(), cbGrayed);
  tree.CheckedEvents.clear();
  parent->SetChecked(true);
  EXPECT_EQ(tree.CheckedEvents.size(), 3u);  // y, y1 and the parent; x already was
  EXPECT_TRUE(y1->GetChecked());
  EXPECT_EQ(parent->GetCheckState(), cbChecked);
  tree.CheckedEvents.clear();
  tree.Reports.clear();
  // Setting the state already shown is silent: neither an event nor a report.
  parent->SetChecked(true);
  EXPECT_TRUE(tree.CheckedEvents.empty());
  EXPECT_TRUE(tree.Reports.empty());
  // A child attached later takes its new parent's mark.
  TZCLTreeListNode* late = tree.Root->AddChild();
  late->SetParent(parent);
  EXPECT_TRUE(late->GetChecked());
  // Disabled check boxes are skipped by the list.
  x->SetCheckBoxEnabled(false);
  // x keeps its mark because its check box is disabled, while y is cleared.
  parent->SetChildrenCheckState(cbUnchecked);
  EXPECT_TRUE(x->GetChecked());
  EXPECT_FALSE(y->GetChecked());
}

// A parent whose children are all checked shows checked whatever its own mark: a child attached
// to it takes that shown state, so the parent stays checked rather than turning grayed.
TEST(TreeListNodes, AnAttachedChildTakesTheParentsShownCheckState) {
  const struct {
    bool Checked;
    TCheckBoxState Expected;
  } cases[] = {{true, cbChecked}, {false, cbUnchecked}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Checked);
    TAutoCheckTree tree;
    TZCLTreeListNode* parent = tree.Parent;
    parent->SetChecked(!c.Checked);  // the own mark differs from what the children give
    // After the first call the children may disagree; after the second they agree, so the parent
    // shows their common state although its own mark was set to the opposite above.
    tree.X->SetChecked(c.Checked);
    tree.Y->SetChecked(c.Checked);
    ASSERT_EQ(parent->GetCheckState(), c.Expected);
    TZCLTreeListNode* late = tree.Root->AddChild();
    late->SetParent(parent);
    EXPECT_EQ(late->GetChecked(), c.Checked);
    EXPECT_EQ(parent->GetCheckState(), c.Expected);
    // The same rule for a child created directly under the parent, rather than moved there from
    // Root.
    EXPECT_EQ(parent->AddChild()->GetChecked(), c.Checked);
    EXPECT_EQ(parent->GetCheckState(), c.Expected);
  }
}

// Children[index] outside the children, also of a node without any, raises the list index error.
TEST(TreeListNodes, AChildOutsideTheChildrenRaisesTheListIndexError) {
  TFakeTreeList tree;
  TZCLTreeListNode* leaf = tree.Root->AddChild();
  TZCLTreeListNode* parent = tree.Root->AddChild();
  parent->AddChild();
  const struct {
    TZCLTreeListNode* Node;
    Integer Index;
  } cases[] = {{leaf, 0}, {parent, 1}, {parent, -1}, {tree.Root, 2}};
  for (const auto& c : cases) {
    try {
      c.Node->GetChild(c.Index);
      // A non-fatal failure lets the remaining cases still run.
      ADD_FAILURE() << c.Index;
    } catch (const EListError& e) {
      EXPECT_EQ(e.GetMessage(), Format(u"List index out of bounds (%d)", {c.Index}));
    }
  }
  EXPECT_EQ(parent->GetChild(0)->GetParent(), parent);
}

TEST(TreeListNodes, ExpandSelectAndStructureReports) {
  TFakeTreeList tree;
  TZCLTreeListNode* a = tree.Root->AddChild();
  TZCLTreeListNode* a1 = a->AddChild();
  a1->AddChild();
  tree.Reports.clear();
  a1->SetExpanded(true);  // a is collapsed: no row changes
  EXPECT_TRUE(tree.Reports.empty());
  // Root is expanded by the fake, so a's child row appears now. Expanding changes structure only
  // and asks for no sort or grouping.
  a->SetExpanded(true);
  EXPECT_EQ(tree.Reports, std::vector<Cardinal>{ChangeStruct});
  // The fake now vetoes selection, and the node has to respect the changed by-reference argument.
  tree.AllowSelect = false;
  a->SetSelected(true);
  EXPECT_FALSE(a->GetSelected());
  tree.Reports.clear();
  tree.Root->AddChild();
  // A new node may belong anywhere in the order or groups, so all three flags come in one report.
  EXPECT_EQ(tree.Reports, std::vector<Cardinal>{ChangeStruct | TreeListChangeSort | TreeListChangeGroup});
}

TEST(TreeListColumns, DisplayOrderWidthAndStoring) {
  TFakeTreeList tree;
  // Declared after the tree and therefore destroyed first, while the tree can still receive
  // removal callbacks.
  TZCLTreeListColumns columns(&tree);
  TZCLTreeListColumn* a = columns.Add(u"A");
  TZCLTreeListColumn* b = columns.Add(u"B");
  TZCLTreeListColumn* c = columns.Add(u"C");
  EXPECT_EQ(c->GetDrawIndex(), 2);
  // Out-of-range positions are clamped: with three columns -5 becomes 0, and 999 below becomes 2.
  c->SetDrawIndex(-5);
  EXPECT_EQ(columns.GetDrawingItem(0), c);
  c->SetDrawIndex(999);
  EXPECT_EQ(columns.GetDrawingItem(2), c);
  EXPECT_EQ(a->NextSibling(), b);
  a->SetWidth(1);
  EXPECT_EQ(a->GetWidth(), 2);
  // 100 is the default width and is not stored, unlike 120 below.
  a->SetWidth(100);
  EXPECT_FALSE(a->IsWidthStored());
  a->SetWidth(120);
  EXPECT_TRUE(a->IsWidthStored());
  // With automatic fitting the width is computed, so it can be neither dragged nor stored.
  a->SetAutoBestFit(true);
  EXPECT_FALSE(a->GetCanResize());
  EXPECT_FALSE(a->IsWidthStored());
  columns.ApplyBestFit(true);
  // 80 is the fake's BestFit, returned by its GetColumnWidth.
  EXPECT_EQ(a->GetWidth(), 80);
  EXPECT_EQ(columns.FindByCaption(u"b"), b);
  // Hiding a sorted column asks for a re-sort.
  tree.SortBy.Add(b);
  tree.Reports.clear();
  b->SetVisible(false);
  // Must stop the test when empty, since back() on an empty vector is undefined.
  ASSERT_FALSE(tree.Reports.empty());
  EXPECT_TRUE(tree.Reports.back() & TreeListChangeSort);
  // A removed column leaves the sort list.
  Free(b);
  EXPECT_EQ(tree.SortBy.GetCount(), 0);
  EXPECT_EQ(columns.GetDrawingOrder().GetCount(), 2);
}

TEST(TreeListColumns, ColumnsDataLayout) {
  TFakeTreeList tree;
  TZCLTreeListColumns columns(&tree);
  TZCLTreeListColumn* first = columns.Add(u"First");
  TZCLTreeListColumn* second = columns.Add(u"Second");
  second->SetVisible(false);
  second->SetWidth(50);
  second->SetDrawIndex(1);
  first->SortDirection = sdAscending;
  tree.SortBy.Add(first);
  TMemoryStream stream;
  columns.SaveToStream(&stream);
  const Byte expected[] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x64, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x00, 0x32, 0x00};
  // The size is asserted first so that memcmp cannot read past a shorter stream.
  ASSERT_EQ(stream.GetSize(), Int64(sizeof expected));
  EXPECT_EQ(std::memcmp(stream.GetMemory(), expected, sizeof expected), 0);

  // Through the configuration and back into four columns: the fourth keeps its settings.
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  TZCLTreeListColumns three(&tree);
  for (auto caption : {u"x", u"y", u"z"}) three.Add(caption);
  // Moving x last shifts y to 0 and z to 1.
  three[0]->SetDrawIndex(2);
  three[1]->SetWidth(33);
  // Both column sets share this tree, and its sort list still holds a column of the first set.
  tree.SortBy.Clear();
  three.ConfigSave(ini.get(), u"Form", u"List.ColumnsData");
  TFakeTreeList other;
  TZCLTreeListColumns four(&other);
  for (auto caption : {u"x", u"y", u"z", u"w"}) four.Add(caption);
  // Non-default settings, so that a load wrongly resetting the fourth column would show.
  four[3]->SetWidth(77);
  four[3]->SetVisible(false);
  four.ConfigLoad(ini.get(), u"Form", u"List.ColumnsData");
  EXPECT_EQ(four[0]->GetDrawIndex(), 2);
  EXPECT_EQ(four[1]->GetWidth(), 33);
  EXPECT_EQ(four[3]->GetWidth(), 77);
  EXPECT_FALSE(four[3]->GetVisible());
  EXPECT_EQ(other.Reports.back() & TreeListChangeSort, TreeListChangeSort);

  // Without the customizing options no order or visibility changes; a cut record is ignored.
  TFakeTreeList fixed;
  fixed.ColumnOrder = fixed.ColumnVisibility = false;
  TZCLTreeListColumns two(&fixed);
  two.Add(u"a");
  two.Add(u"b");
  stream.SetPosition(0);
  TMemoryStream cut;
  // Ten of the fourteen bytes hold the first column's record whole and the second's only in part.
  cut.WriteBuffer(stream.GetMemory(), 10);
  // Writing left the position at the end, and loading reads from the current position.
  cut.SetPosition(0);
  two.LoadFromStream(&cut);
  EXPECT_TRUE(two[1]->GetVisible());
  // The saved width of 50 lay in the cut record, so the default remains.
  EXPECT_EQ(two[1]->GetWidth(), 100);
  EXPECT_EQ(two[0]->GetDrawIndex(), 0);
  // Sorting is restored even with both customizing options off.
  ASSERT_EQ(fixed.SortBy.GetCount(), 1);
  EXPECT_EQ(two[0]->SortDirection, sdAscending);
}

TEST(TreeListGroups, LookupMoveOrderAndSelection) {
  TFakeTreeList tree;
  TZCLTreeListGroups groups(&tree);
  TZCLTreeListGroup* g1 = groups.Add(u"Music");
  // Group captions are case-sensitive, while adding an identical one returns the existing group.
  TZCLTreeListGroup* g2 = groups.Add(u"music");
  EXPECT_NE(g1, g2);
  EXPECT_EQ(groups.Add(u"Music"), g1);
  TZCLTreeListGroup* g3 = groups.Add(u"Video");
  TZCLTreeListGroups others(&tree);
  TZCLTreeListGroup* foreign = others.Add(u"X");
  try {
    // g3 is valid and comes first, yet must not move: the foreign group makes the whole call fail
    // without effect, so g3 is still at 2 afterwards.
    groups.Move(0, {g3, foreign});
    FAIL();
  } catch (const EInvalidArgument& e) {
    EXPECT_EQ(e.GetMessage(), u"The group has different owner");
  }
  EXPECT_EQ(groups.IndexOf(g3), 2);
  groups.Move(0, {g3});
  EXPECT_EQ(groups[0], g3);
  EXPECT_EQ(groups[1], g1);

  TZCLTreeListNode* n1 = tree.Root->AddChild();
  TZCLTreeListNode* n2 = tree.Root->AddChild();
  TZCLTreeListNode* n2a = n2->AddChild();
  n1->SetGroup(g2);
  n2->SetGroup(g1);
  // n1 comes first and is in g2, so g2 leads; n2 puts g1 second.
  groups.SortByNodeOrder();  // by first node; the empty one last
  EXPECT_EQ(groups[0], g2);
  EXPECT_EQ(groups[1], g1);
  EXPECT_EQ(groups[2], g3);
  n2->SetSelected(true);
  n2->SetExpanded(true);
  EXPECT_FALSE(g1->GetSelected());  // an expanded node's unselected child
  // Selecting a group reaches the children of its nodes too, which completes the selection.
  g1->SetSelected(true);
  EXPECT_TRUE(n2a->GetSelected());
  EXPECT_TRUE(g1->GetSelected());
  groups.RemoveEmpty();
  EXPECT_EQ(groups.GetCount(), 2);
  // A top-level node links to its group rather than to Root.
  EXPECT_EQ(n2->GetLinkParent(), g1);
}

// The lock methods do nothing and each Changed call is recorded separately, so any merging seen in
// the reports was done by the options objects.
struct TListener : TZCLUnknownObject, IZCLTreeListOptionsListener {
  RTL_INTERFACES(TZCLUnknownObject, IZCLTreeListOptionsListener)
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Changed(Cardinal Flags) override { Reports.push_back(Flags); }
  void FullRefresh() override { ++Refreshes; }
  void ReloadData() override {}
  void SelectNone() override { ++SelectNones; }
  std::vector<Cardinal> Reports;
  Integer Refreshes = 0, SelectNones = 0;
};

TEST(TreeListOptions, ClampingAndReportedChanges) {
  TListener listener;
  TOwned<TZCLTreeListOptionsView> view(Create<TZCLTreeListOptionsView>(&listener));
  TOwned<TZCLTreeListOptionsBehavior> behavior(Create<TZCLTreeListOptionsBehavior>(&listener));
  TOwned<TZCLTreeListOptionsSelection> selection(Create<TZCLTreeListOptionsSelection>(&listener));
  EXPECT_EQ(view->GetColumns()->GetHeight(), 0);
  // The initial 0 cannot be set again: the setter raises anything lower to 5. Node heights below
  // have 0 as their minimum instead.
  view->GetColumns()->SetHeight(0);
  EXPECT_EQ(view->GetColumns()->GetHeight(), 5);
  view->GetNodes()->SetHeight(-3);
  EXPECT_EQ(view->GetNodes()->GetHeight(), 0);
  behavior->SetIncSearchColumnIndex(-7);
  EXPECT_EQ(behavior->GetIncSearchColumnIndex(), -1);
  selection->SetMultiSelect(true);
  selection->SetMultiSelect(false);
  // Switching multiple selection either way clears the selection, hence two calls.
  EXPECT_EQ(listener.SelectNones, 2);
  listener.Reports.clear();
  // Two settings changed under one lock give a single size report.
  view->BeginUpdate();
  view->SetBorders(TZCLBorders{mLeft});
  view->SetCheckBoxes(true);
  view->EndUpdate();
  EXPECT_EQ(listener.Reports, std::vector<Cardinal>{ChangeSize});
  listener.Reports.clear();
  behavior->SetEditing(true);
  behavior->SetSortingMode(tlsmSingle);
  behavior->SetGroupsAllowCollapse(true);
  EXPECT_EQ(listener.Reports, std::vector<Cardinal>{0x20000});
  // Refreshes is not cleared in this test, so the count also covers the setters above.
  EXPECT_EQ(listener.Refreshes, 1);
  // Freeing the node images clears them and refreshes.
  auto* images = new TImageList(nullptr);
  view->GetNodes()->SetImages(images);
  listener.Reports.clear();
  Free(images);
  EXPECT_EQ(view->GetNodes()->GetImages(), nullptr);
  EXPECT_EQ(listener.Reports, std::vector<Cardinal>{ChangeSize | ChangeContent});
  // Assign copies.
  TOwned<TZCLTreeListOptionsView> copy(Create<TZCLTreeListOptionsView>(&listener));
  copy->Assign(view.get());
  EXPECT_EQ(copy->GetBorders(), TZCLBorders{mLeft});
  // The nested column options are copied along with the view's own settings.
  EXPECT_EQ(copy->GetColumns()->GetHeight(), 5);
}

}  // namespace
