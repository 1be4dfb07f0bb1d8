#pragma once
// The grouping-tree view: the controller's grouping tree as a single-column tree list with "(ALL)"
// entries, a text search and a first-level filter by letter. Selecting a node sets the controller's
// grouping filter; expanded nodes, focus, scroll position and search text survive reloads in a
// bookmark.

#include "zeph/datalibrary/ZDL.UI.Views.h"

class TZDLGroupingTreeViewNode : public TZCLTreeListNode {
  ZCL_CLASS(TZDLGroupingTreeViewNode, TZCLTreeListNode)
 public:
  using TZCLTreeListNode::TZCLTreeListNode;
  String GetValue(Integer Index) override;
  Integer GetValuesCount() override { return 1; }
  // Null for an "(ALL)" node.
  TZDLGroupingTreeNode* DataNode = nullptr;
  String Caption;
};

class TZDLGroupingTreeViewOptionsView : public TZCLTreeListOptionsView {
  ZCL_CLASS(TZDLGroupingTreeViewOptionsView, TZCLTreeListOptionsView)
 public:
  using TZCLTreeListOptionsView::TZCLTreeListOptionsView;
  static void DeclareProperties(TClassDeclaration<TZDLGroupingTreeViewOptionsView>& D);
  bool GetAlwaysShowSubPaths() const { return FAlwaysShowSubPaths; }
  // A change reloads the nodes keeping the view's state.
  void SetAlwaysShowSubPaths(bool Value);

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  bool FAlwaysShowSubPaths = true;
};

// Matching of the tree search: upper-cased, accents removed from the node's text.
class TSearchHelper {
 public:
  static bool Matches(TZDLGroupingTreeNode* Node, const String& Text);
  // 1: the node or an ancestor below the root matches; 2: a loaded descendant matches; else 0.
  static Integer Check(TZDLGroupingTreeNode* Node, const String& Text);
};

class TZDLGroupingTreeViewSubClass : public TZDLCustomViewSubClass,
                                     public IZDLDataControllerGroupingDataListener,
                                     public IZDLDataControllerFetchDataForGroupingTreeListener,
                                     public IZDLDataControllerAlphabeticIndexListener {
  ZCL_CLASS(TZDLGroupingTreeViewSubClass, TZDLCustomViewSubClass)
 public:
  explicit TZDLGroupingTreeViewSubClass(TComponent* AOwner);
  void AfterConstruction() override;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  // A new style may bring or take the row expand button, and with it the best fit.
  void ResourceChanged() override;

  // IZDLDataControllerGroupingDataListener: reload keeping the state; focus follows the filter.
  void GroupingDataChanged() override;
  void GroupingSelectionChanged(TZDLGroupingTreeNode*, bool) override { SyncFocus(-1, true); }
  void FetchGroupingDataStarted() override;
  void FetchGroupingDataFinished(bool Canceled) override;
  void AlphabeticIndexChanged() override { FullRefresh(); }
  void ReloadData() override { GroupingDataChanged(); }

  void SetSearchText(const String& Value);
  const String& GetSearchText() const { return FSearchText; }
  const String& GetShowAllCaption() const { return FShowAllCaption; }
  // The alphabetic-index bar's rows, 2..10.
  void SetVisibleRowCount(Integer Value);
  Integer GetVisibleRowCount() const { return FVisibleRowCount; }
  void SelectByPath(const String& Path);
  void SyncFocus(Integer FallbackIndex, bool MakeVisible);
  // A stored path's node: matched with its case, else ignoring case.
  TZCLTreeListNode* FindStoredPath(const String& Path);
  bool HasAllNode(TZDLGroupingTreeViewNode* Node);
  void UpdateAutoBestFit();
  void ConfigLoad(TZCLIniFile* Ini, const String& Section, const String& Item);
  void ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Item);
  void Localize(const String& Section) override;
  TZDLGroupingTreeViewOptionsView* GetGroupingOptionsView() const {
    return static_cast<TZDLGroupingTreeViewOptionsView*>(GetOptionsView());
  }
  TZDLGroupingTreeViewNode* Root() const { return static_cast<TZDLGroupingTreeViewNode*>(FRoot); }

  virtual void SearchTextChanged() {}
  TMemoryStream* BookmarkCreate() override;
  void BookmarkRestore(TStream* Stream) override;

 protected:
  void DataControllerAttached() override;
  void DataControllerDetaching() override;
  TClass DoGetNodeClass() override { return TZDLGroupingTreeViewNode::StaticClass(); }
  void DoGetNodeChildren(TZCLTreeListNode* Node) override;
  void DoFocusedNodeChanged() override;
  String GetNodePathName(TZCLTreeListNode* Node) override;
  void ProcessKeyDown(Word& Key, TShiftState Shift) override;
  void ProcessMouseClick(TMouseButton Button, TShiftState Shift) override;
  void ProcessMouseDblClick(TMouseButton Button, TShiftState Shift) override;
  void ProcessMouseDown(TMouseButton Button, TShiftState Shift) override;
  void ProcessMouseUp(TMouseButton Button, TShiftState Shift) override;
  void ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) override;
  TZCLCompoundControlCustomViewInfo* CreateViewInfo() override;

 private:
  void GetCellText(TObject* Sender, TZCLTreeListNode* Node, Integer ValueIndex, String& Text);
  void RebuildNodes();
  String FShowAllCaption = u"(ALL)";
  String FSearchText;
  Integer FVisibleRowCount = 4;
};

void RegisterGroupingTreeViewClasses();
