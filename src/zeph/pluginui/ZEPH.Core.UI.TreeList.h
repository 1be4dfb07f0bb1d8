/*
 * Lets plugins drive a TZCLTreeList through reference-counted interfaces, and declares the adapter
 * classes behind them. A plugin asks the list for a node, column or group by interface id, then
 * works on that item through its own methods and its numbered properties. TZEPHUITreeList stands
 * between both sides: calls go down to the control, and the control's events come back up to the
 * plugin's handler. The item wrappers share one small base and are built around items that exist
 * already. TreeListAdaptersInitialize has to run before the adapters map can supply them.
 */
#pragma once
// The tree list a plugin places on its form, and the wrappers of its columns, groups and nodes
// that the adapters map makes on demand. Item wrappers never own their item: the tree list does,
// and a wrapper whose item is gone answers E_HANDLE.

#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/pluginui/ZEPH.Core.UI.h"

// Adds no method of its own: a column is read and changed through the inherited property list.
// Operations that involve the rest of the list, such as sorting, grouping or deleting, take the
// column as an argument of IZEPHUITreeList.
struct IZEPHUITreeListColumn : virtual IZEPHPropertyList {
  RTL_INTERFACE(IZEPHUITreeListColumn, IZEPHPropertyList, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D01A0}")
};

// The -1 of a lost group makes a plain loop from 0 up to the count run zero times, just as an
// empty group does. Test for it explicitly where the two cases must differ.
struct IZEPHUITreeListGroup : virtual IZEPHPropertyList {
  RTL_INTERFACE(IZEPHUITreeListGroup, IZEPHPropertyList, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D01A1}")
  virtual HRESULT GetNode(Integer Index, const TGUID& IID, void** Node) = 0;
  // Not a result code: the count, -1 once the group is gone.
  virtual Integer GetNodeCount() = 0;
};

// Get and GetCount are enough to walk a subtree: Get(0) enters the first child, Get(-2) moves on
// to the next sibling and Get(-1) climbs back to the parent.
struct IZEPHUITreeListNode : virtual IZEPHPropertyList {
  RTL_INTERFACE(IZEPHUITreeListNode, IZEPHPropertyList, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D01A2}")
  virtual HRESULT Add(IPtr<IZEPHUITreeListNode>& Node) = 0;
  virtual HRESULT ClearChildren() = 0;
  // The result comes back in the interface named by IID. By the usual COM rule the caller then
  // owns that reference and has to release it.
  virtual HRESULT FindByData(Int64 Data, LongBool Recursive, const TGUID& IID, void** Node) = 0;
  virtual HRESULT FindByValue(Integer ColumnIndex, IZEPHString* Text, LongBool Recursive, const TGUID& IID,
                              void** Node) = 0;
  // Index -1 the parent, -2 the next sibling, -3 the previous one, 0 and above a child.
  virtual HRESULT Get(Integer Index, const TGUID& IID, void** Node) = 0;
  // Not a result code: the number of children, -1 once the node is gone.
  virtual Integer GetCount() = 0;
  virtual HRESULT ClearValues() = 0;
  // Text arrives in a counted pointer that releases itself, unlike the void** results, which the
  // caller must wrap or release by hand.
  virtual HRESULT GetValue(Integer ColumnIndex, IPtr<IZEPHString>& Text) = 0;
  virtual HRESULT SetValue(Integer ColumnIndex, IZEPHString* Text) = 0;
  virtual HRESULT GetGroup(const TGUID& IID, void** Group) = 0;
};

// Item arguments are plain IInterface pointers, so the compiler cannot tell a node from a column
// or catch an item of a different list. That check is left to the implementation at run time.
struct IZEPHUITreeList : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUITreeList, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D01A3}")
  virtual HRESULT AddColumn(const TGUID& IID, void** Column) = 0;
  virtual HRESULT ClearColumns() = 0;
  virtual HRESULT DeleteColumn(Integer Index) = 0;
  virtual HRESULT GetColumn(Integer Index, const TGUID& IID, void** Column) = 0;
  // The counts come back as plain Integers next to methods that return HRESULT, so do not run them
  // through a success or failure test.
  virtual Integer GetColumnCount() = 0;
  virtual HRESULT Clear() = 0;
  // Frees a node (with its children), column or group of this list; anything else is left alone.
  virtual HRESULT Delete(IInterface* Object) = 0;
  virtual HRESULT GetPath(IInterface* Node, IPtr<IZEPHString>& Path) = 0;
  virtual HRESULT GetRootNode(const TGUID& IID, void** Node) = 0;
  virtual HRESULT MakeTop(IInterface* Node) = 0;
  virtual HRESULT MakeVisible(IInterface* Node) = 0;
  virtual HRESULT SetPath(IZEPHString* Path) = 0;
  virtual HRESULT GetAbsoluteVisibleNode(Integer Index, const TGUID& IID, void** Node) = 0;
  virtual Integer GetAbsoluteVisibleNodeCount() = 0;
  virtual HRESULT DeleteSelected() = 0;
  virtual HRESULT SelectAll() = 0;
  virtual HRESULT SelectNone() = 0;
  virtual HRESULT GetFocused(const TGUID& IID, void** Object) = 0;
  virtual HRESULT SetFocused(IInterface* Object) = 0;
  virtual HRESULT GetSelected(Integer Index, const TGUID& IID, void** Node) = 0;
  virtual Integer GetSelectedCount() = 0;
  // Both indexes are output parameters. Check the result code before using them, since a failed
  // call need not have filled them.
  virtual HRESULT GetEditingCell(Integer& ColumnIndex, Integer& RowIndex) = 0;
  virtual HRESULT StartEditing(IInterface* Column) = 0;
  virtual HRESULT StopEditing() = 0;
  virtual HRESULT GroupBy(IInterface* Column, LongBool ResetPrevious) = 0;
  virtual HRESULT GetGroup(Integer Index, const TGUID& IID, void** Group) = 0;
  virtual Integer GetGroupCount() = 0;
  virtual HRESULT Regroup() = 0;
  virtual HRESULT ResetGrouping() = 0;
  virtual HRESULT ResetSorting() = 0;
  virtual HRESULT Sort() = 0;
  // Direction 0 steps ascending, descending, not sorted; 2 descending; anything else ascending.
  virtual HRESULT SortBy(IInterface* Column, Integer Direction, LongBool ResetPrevious) = 0;
  // Path: "Section" or "Section\Prefix"; the layout goes under the key "<Prefix>.ColumnsData".
  virtual HRESULT ConfigLoad(IInterface* Config, IZEPHString* Path) = 0;
  // Takes the same form of Path as ConfigLoad, so one text serves both directions: with
  // "Main\Files" the section is Main and the key is "Files.ColumnsData".
  virtual HRESULT ConfigSave(IInterface* Config, IZEPHString* Path) = 0;
};

// ---- events a plugin's handler may implement -------------------------------------------------------

struct IZEPHUITreeListEvents : virtual IInterface {
  // These are plain notifications: the methods return nothing and have no output parameter, so a
  // handler cannot veto or report failure through them. Events that accept an answer are in the
  // separate interfaces below, which a handler can implement independently of this one.
  RTL_INTERFACE(IZEPHUITreeListEvents, IInterface, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D01A4}")
  virtual void OnColumnClick(IZEPHUITreeList* Sender, Integer ColumnIndex) = 0;
  virtual void OnFocusedColumnChanged(IZEPHUITreeList* Sender) = 0;
  virtual void OnFocusedNodeChanged(IZEPHUITreeList* Sender) = 0;
  virtual void OnNodeChecked(IZEPHUITreeList* Sender, IZEPHUITreeListNode* Node) = 0;
  virtual void OnNodeDblClicked(IZEPHUITreeList* Sender, IZEPHUITreeListNode* Node) = 0;
  virtual void OnSelectionChanged(IZEPHUITreeList* Sender) = 0;
  virtual void OnSorted(IZEPHUITreeList* Sender) = 0;
  virtual void OnCalculated(IZEPHUITreeList* Sender) = 0;
};

struct IZEPHUITreeListCustomDrawEvents : virtual IInterface {
  // Handled is how the plugin tells the list that it has painted the item itself. The DC belongs
  // to the paint operation in progress, so a handler should not keep it after returning.
  RTL_INTERFACE(IZEPHUITreeListCustomDrawEvents, IInterface, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D01A5}")
  virtual void OnCustomDrawNode(IZEPHUITreeList* Sender, HDC DC, const TRect& Rect, IZEPHUITreeListNode* Node,
                                LongBool& Handled) = 0;
  virtual void OnCustomDrawNodeCell(IZEPHUITreeList* Sender, HDC DC, const TRect& Rect, IZEPHUITreeListNode* Node,
                                    IZEPHUITreeListColumn* Column, LongBool& Handled) = 0;
  // Color: an RGB colour (red in the low byte).
  virtual void OnGetNodeBackground(IZEPHUITreeList* Sender, IZEPHUITreeListNode* Node, Cardinal& Color) = 0;
};

// Drop modes of OnDragSortingNodeOver.
constexpr Integer ZEPH_UI_TREELIST_DROP_AFTER = 0;
// This numbering is what plugins see. The control reports a TZCLTreeListDropTargetInsertMode
// instead, so DragSortingNodeOver has to translate between the two before calling the handler.
constexpr Integer ZEPH_UI_TREELIST_DROP_BEFORE = 1;
constexpr Integer ZEPH_UI_TREELIST_DROP_INTO = 2;

struct IZEPHUITreeListDragSortingEvents : virtual IInterface {
  RTL_INTERFACE(IZEPHUITreeListDragSortingEvents, IInterface, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D01A6}")
  virtual void OnDragSorting(IZEPHUITreeList* Sender) = 0;
  virtual void OnDragSortingNodeOver(IZEPHUITreeList* Sender, IZEPHUITreeListNode* Node, Integer Mode,
                                     LongBool& Allow) = 0;
};

struct IZEPHUITreeListInplaceEditingEvents : virtual IInterface {
  // OnEditCreate comes before the editor opens and can refuse it through Allow. OnEditApply comes
  // with the finished text, and because Value is a reference to a counted pointer, the handler can
  // put a different string in its place.
  RTL_INTERFACE(IZEPHUITreeListInplaceEditingEvents, IInterface, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D01A7}")
  virtual void OnEditCreate(IZEPHUITreeList* Sender, IZEPHUITreeListNode* Node, Integer ColumnIndex,
                            LongBool& Allow) = 0;
  virtual void OnEditApply(IZEPHUITreeList* Sender, IZEPHUITreeListNode* Node, Integer ColumnIndex,
                           IPtr<IZEPHString>& Value) = 0;
};

// Property identifiers of the tree list (options of the list).
constexpr Integer ZEPH_UI_TREELIST_PROP_DELETING = 31;
// These constants are compiled into plugins as bare numbers. Changing an existing value would make
// an already built plugin address a different option, so new options need unused numbers.
constexpr Integer ZEPH_UI_TREELIST_PROP_EDITING = 32;
constexpr Integer ZEPH_UI_TREELIST_PROP_FOCUS_CELL = 33;
constexpr Integer ZEPH_UI_TREELIST_PROP_MULTI_SELECT = 34;
constexpr Integer ZEPH_UI_TREELIST_PROP_CHECKBOXES = 40;
constexpr Integer ZEPH_UI_TREELIST_PROP_GROUPS = 52;
constexpr Integer ZEPH_UI_TREELIST_PROP_SORTING_MODE = 60;

// Property identifiers of a node.
constexpr Integer ZEPH_UI_TREENODE_PROP_ROW = 0;
// Node identifiers form their own range from 0, so a number has meaning only together with the
// kind of object it is sent to.
constexpr Integer ZEPH_UI_TREENODE_PROP_ENABLED = 1;
constexpr Integer ZEPH_UI_TREENODE_PROP_CHECKED = 2;
constexpr Integer ZEPH_UI_TREENODE_PROP_CHILDREN_CHECKED = 3;
constexpr Integer ZEPH_UI_TREENODE_PROP_EXPANDED = 4;
constexpr Integer ZEPH_UI_TREENODE_PROP_IMAGE_INDEX = 5;
constexpr Integer ZEPH_UI_TREENODE_PROP_INDEX = 6;
constexpr Integer ZEPH_UI_TREENODE_PROP_LEVEL = 7;
constexpr Integer ZEPH_UI_TREENODE_PROP_SELECTED = 8;
constexpr Integer ZEPH_UI_TREENODE_PROP_DATA = 9;

// ---- wrappers --------------------------------------------------------------------------------------

class TZEPHUITreeList : public TZEPHUIWinControl, public virtual IZEPHUITreeList {
  // Virtual inheritance lets the control methods implemented by TZEPHUIWinControl also serve the
  // IZEPHUIWinControl part of IZEPHUITreeList. Without it the class would hold two separate copies
  // of that interface, one of them still abstract. The price is that a static_cast from such a
  // shared base down to this class does not compile.
  ZCL_CLASS(TZEPHUITreeList, TZEPHUIWinControl)
  RTL_INTERFACES(TZEPHUIWinControl, IZEPHUITreeList)
 public:
  using TZEPHUIWinControl::TZEPHUIWinControl;

  HRESULT AddColumn(const TGUID& IID, void** Column) override;
  HRESULT ClearColumns() override;
  HRESULT DeleteColumn(Integer Index) override;
  HRESULT GetColumn(Integer Index, const TGUID& IID, void** Column) override;
  Integer GetColumnCount() override;
  HRESULT Clear() override;
  HRESULT Delete(IInterface* Object) override;
  HRESULT GetPath(IInterface* Node, IPtr<IZEPHString>& Path) override;
  HRESULT GetRootNode(const TGUID& IID, void** Node) override;
  HRESULT MakeTop(IInterface* Node) override;
  HRESULT MakeVisible(IInterface* Node) override;
  HRESULT SetPath(IZEPHString* Path) override;
  HRESULT GetAbsoluteVisibleNode(Integer Index, const TGUID& IID, void** Node) override;
  Integer GetAbsoluteVisibleNodeCount() override;
  HRESULT DeleteSelected() override;
  HRESULT SelectAll() override;
  HRESULT SelectNone() override;
  HRESULT GetFocused(const TGUID& IID, void** Object) override;
  HRESULT SetFocused(IInterface* Object) override;
  HRESULT GetSelected(Integer Index, const TGUID& IID, void** Node) override;
  Integer GetSelectedCount() override;
  HRESULT GetEditingCell(Integer& ColumnIndex, Integer& RowIndex) override;
  HRESULT StartEditing(IInterface* Column) override;
  HRESULT StopEditing() override;
  HRESULT GroupBy(IInterface* Column, LongBool ResetPrevious) override;
  HRESULT GetGroup(Integer Index, const TGUID& IID, void** Group) override;
  Integer GetGroupCount() override;
  HRESULT Regroup() override;
  HRESULT ResetGrouping() override;
  HRESULT ResetSorting() override;
  HRESULT Sort() override;
  HRESULT SortBy(IInterface* Column, Integer Direction, LongBool ResetPrevious) override;
  HRESULT ConfigLoad(IInterface* Config, IZEPHString* Path) override;
  HRESULT ConfigSave(IInterface* Config, IZEPHString* Path) override;

  TZCLTreeList* AsTreeList() const;
  TZCLTreeListSubClass* GetSubClass() const;

 protected:
  // TZEPHUIComponent::AfterConstruction calls this when the wrapper was given no object, and calls
  // ComponentCreated next. The control base binds the events from there, so the tree list already
  // exists when BindEvents runs.
  TComponent* CreateComponent(TComponent* Owner) override;
  void ComponentCreated() override;
  void BindEvents() override;
  // Reached from Detach while FObject is still set. Whatever BindEvents hooks must be cleared
  // here, because the control can outlive the wrapper and its event slots hold the wrapper's
  // address.
  void UnbindEvents() override;

 private:
  // The tree list events expect an IZEPHUITreeList pointer, so this converts to that interface,
  // where AsSender serves the events of the base classes.
  IZEPHUITreeList* Sender() { return this; }
  // Shared by ConfigLoad and ConfigSave, with Save choosing the direction, so both split Path by
  // the same rule.
  HRESULT Config(IInterface* Config, IZEPHString* Path, bool Save);
  // A node, column or group of this list (the root included); the list keeps only these.
  bool Owns(TObject* Item) const;
  // The item behind the wrapper; raises for an item of another list.
  TZCLTreeListNode* NodeFrom(IInterface* Node);
  // The counterpart of NodeFrom for methods that take a column. It keeps a column of another list
  // from reaching this control.
  TZCLTreeListColumn* ColumnFrom(IInterface* Column);

  // The handlers from here on have the signatures of the control's own events. Where an event has
  // an answer, the control uses bool and the plugin LongBool, so the value must be copied in
  // before the call and out after it rather than passed by reference.
  void DragSorting(TObject* Sender);
  void DragSortingNodeOver(TObject* Sender, TZCLTreeListNode* Node, TZCLTreeListDropTargetInsertMode Mode,
                           bool& Allowed);
  void CustomDrawNode(TObject* Sender, TCanvas* Canvas, const TRect& R, TZCLTreeListNode* Node, bool& Handled);
  void CustomDrawNodeCell(TObject* Sender, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data, bool& Handled);
  // The two sides order colour bytes differently. Opaque red is 0xFFFF0000 as a TAlphaColor but
  // 0x000000FF in OnGetNodeBackground, so red and blue have to change places both ways.
  void GetNodeBackground(TObject* Sender, TZCLTreeListNode* Node, TAlphaColor& Color);
  void ColumnClick(TObject* Sender, Integer Index, bool& Handled);
  // The control expects an editor component as the return value, while the plugin's OnEditCreate
  // only answers whether editing is allowed.
  TComponent* EditCreate(TObject* Sender, const TZCLInplaceInfo& Params, bool& Handled);
  void EditApply(TObject* Sender, Integer ColumnIndex, Integer RowIndex, String& Value);
  void Calculated(TObject* Sender);
  void FocusedColumnChanged(TObject* Sender);
  void FocusedNodeChanged(TObject* Sender);
  void NodeChecked(TObject* Sender, TZCLTreeListNode* Node);
  void NodeDblClicked(TObject* Sender, TZCLTreeListNode* Node);
  void SelectionChanged(TObject* Sender);
  void Sorted(TObject* Sender);
};

// The common base of the item wrappers: no events handler, no component owner.
class TZEPHUITreeListCustomAdapter : public TZEPHUIComponent {
  // Items are created by the tree list, so these wrappers start with their object in place and
  // TZEPHUIComponent::AfterConstruction goes straight to ComponentCreated.
  ZCL_CLASS(TZEPHUITreeListCustomAdapter, TZEPHUIComponent)
 public:
  explicit TZEPHUITreeListCustomAdapter(TObject* AObject);
};

class TZEPHUITreeListColumn : public TZEPHUITreeListCustomAdapter, public virtual IZEPHUITreeListColumn {
  ZCL_CLASS(TZEPHUITreeListColumn, TZEPHUITreeListCustomAdapter)
  RTL_INTERFACES(TZEPHUITreeListCustomAdapter, IZEPHUITreeListColumn)
 public:
  using TZEPHUITreeListCustomAdapter::TZEPHUITreeListCustomAdapter;

 protected:
  void ComponentCreated() override;
};

class TZEPHUITreeListGroup : public TZEPHUITreeListCustomAdapter, public virtual IZEPHUITreeListGroup {
  ZCL_CLASS(TZEPHUITreeListGroup, TZEPHUITreeListCustomAdapter)
  RTL_INTERFACES(TZEPHUITreeListCustomAdapter, IZEPHUITreeListGroup)
 public:
  using TZEPHUITreeListCustomAdapter::TZEPHUITreeListCustomAdapter;
  HRESULT GetNode(Integer Index, const TGUID& IID, void** Node) override;
  Integer GetNodeCount() override;

 protected:
  void ComponentCreated() override;
};

class TZEPHUITreeListNode : public TZEPHUITreeListCustomAdapter, public virtual IZEPHUITreeListNode {
  ZCL_CLASS(TZEPHUITreeListNode, TZEPHUITreeListCustomAdapter)
  RTL_INTERFACES(TZEPHUITreeListCustomAdapter, IZEPHUITreeListNode)
 public:
  using TZEPHUITreeListCustomAdapter::TZEPHUITreeListCustomAdapter;
  HRESULT Add(IPtr<IZEPHUITreeListNode>& Node) override;
  HRESULT ClearChildren() override;
  HRESULT FindByData(Int64 Data, LongBool Recursive, const TGUID& IID, void** Node) override;
  HRESULT FindByValue(Integer ColumnIndex, IZEPHString* Text, LongBool Recursive, const TGUID& IID,
                      void** Node) override;
  HRESULT Get(Integer Index, const TGUID& IID, void** Node) override;
  Integer GetCount() override;
  HRESULT ClearValues() override;
  HRESULT GetValue(Integer ColumnIndex, IPtr<IZEPHString>& Text) override;
  HRESULT SetValue(Integer ColumnIndex, IZEPHString* Text) override;
  HRESULT GetGroup(const TGUID& IID, void** Group) override;

  TZCLTreeListNode* AsNode() const;

 protected:
  // The pattern of these overrides is the one in TZEPHUIWinControl: fill Value for an identifier
  // handled here, and pass other identifiers on to the base, which knows the mapped properties.
  void DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) override;
  void DoGetValueAsInt64(Integer PropertyID, Int64& Value, HRESULT& Result) override;
  void DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) override;
  void DoSetValueAsInt64(Integer PropertyID, Int64 Value, HRESULT& Result) override;
};

// Unit start-up: the adapters map learns the item wrappers.
void TreeListAdaptersInitialize();
void TreeListAdaptersFinalize();
