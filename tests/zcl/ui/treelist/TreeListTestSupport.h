/*
 * Gathers change flags in Pending and moves them to Reports as one combined entry once no update
 * lock is held; other callbacks are counted, appended to vectors or ignored. Customizing,
 * auto-check and selection queries are answered from public fields, so a test sets these first,
 * acts on nodes or columns, then compares the records. Records are not reset between steps, so
 * tests clear them before the action they measure.
 */
#pragma once
// A tree list stand-in that records what nodes, groups and columns report to it.

#include <functional>

#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"

class TFakeTreeList : public TZCLUnknownObject, public IZCLTreeList {
  ZCL_CLASS(TFakeTreeList, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLTreeList)
 public:
  TFakeTreeList() {
    Root = CreateNode();
    Root->SetExpanded(true);
  }
  // Root is freed in the body, while Visible, Removed and the other members still exist for
  // callbacks from dying nodes.
  ~TFakeTreeList() override { Free(Root); }

  void BeginLongOperation() override { ++LongOperations; }
  // Does nothing, so LongOperations counts operations started, not those still open.
  void EndLongOperation() override {}
  void BeginUpdate() override { ++Locks; }
  void EndUpdate() override {
    // Only the outermost unlock reports, and a lock without changes adds no entry. Flags 1 and 4
    // raised under one lock arrive as a single 5.
    if (--Locks == 0 && Pending) {
      Reports.push_back(Pending);
      Pending = 0;
    }
  }
  void Changed(Cardinal Flags) override {
    Pending |= Flags;
    if (Locks == 0) {
      Reports.push_back(Pending);
      Pending = 0;
    }
  }
  bool GetCustomizingColumnOrder() override { return ColumnOrder; }
  bool GetCustomizingColumnVisibility() override { return ColumnVisibility; }
  Integer GetColumnWidth(TZCLTreeListColumn*) override { return BestFit; }
  TZCLTreeListNode* CreateNode() override { return new TZCLTreeListStringNode(this); }
  TZCLTreeListNodeList* GetAbsoluteVisibleNodes() override { return &Visible; }
  bool GetAutoCheckParents() override { return AutoCheckParents; }
  bool GetAutoCheckChildren() override { return AutoCheckChildren; }
  TZCLTreeListColumnList* GetGroupByList() override { return &GroupBy; }
  TPersistent* GetObject() override { return nullptr; }
  TZCLTreeListNode* GetRootNode() override { return Root; }
  TZCLTreeListSortByList* GetSortByList() override { return &SortBy; }
  bool QueryChildInterface(TObject*, const TGUID&, void**) override { return false; }
  void GroupRemoving(TZCLTreeListGroup*) override {}
  void ColumnRemoving(TZCLTreeListColumn* Column) override {
    GroupBy.Remove(Column);
    SortBy.Remove(Column);
  }
  void DoNodeChecked(TZCLTreeListNode* Node) override { CheckedEvents.push_back(Node); }
  void DoGetNodeChildren(TZCLTreeListNode* Node) override {
    ++ChildrenRequests;
    if (OnGetNodeChildren) OnGetNodeChildren(Node);
  }
  void NodeRemoving(TZCLTreeListNode* Node) override {
    ++Removed;
    Visible.Remove(Node);
  }
  // AllowSelect can only veto a selection; a request to deselect passes unchanged.
  void NodeSetSelected(TZCLTreeListNode*, bool& Selected) override { Selected = Selected && AllowSelect; }
  void NodeValuesChanged(Integer ValueIndex) override { ValueChanges.push_back(ValueIndex); }

  TZCLTreeListNode* Root;
  TZCLTreeListNodeList Visible;
  TZCLTreeListColumnList GroupBy;
  TZCLTreeListSortByList SortBy;
  std::vector<Cardinal> Reports;
  std::vector<TZCLTreeListNode*> CheckedEvents;
  std::vector<Integer> ValueChanges;
  std::function<void(TZCLTreeListNode*)> OnGetNodeChildren;
  Cardinal Pending = 0;
  Integer Locks = 0, LongOperations = 0, ChildrenRequests = 0, Removed = 0, BestFit = 80;
  bool AutoCheckParents = false, AutoCheckChildren = false, ColumnOrder = true, ColumnVisibility = true;
  bool AllowSelect = true;
};
