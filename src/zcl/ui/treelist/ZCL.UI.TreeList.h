/*
 * Gives callers a control-level interface to the tree list engine. The accessors keep no values
 * here: each call goes through GetSubClass to the engine, so a value set on either side is seen on
 * both. Options and columns are copied into objects the engine already holds, while the inplace
 * edit styles and the focus are handed to its setters. Engine events are reached by a member
 * pointer given as a template argument, which lets the published class declare them without
 * further methods.
 */
#pragma once
// The tree list control: a window that hosts the tree list engine and forwards everything beyond
// hosting to it; TZCLTreeList publishes the engine's options, styles and events.

#include <type_traits>
#include <utility>

#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.InplaceEdit.h"

// Forwarding methods do not test for a missing engine, so they may be called only while FSubClass
// is set. Code that can run outside that time must check it, as Focused does.
class TZCLCustomTreeList : public TZCLCompoundControl, public IZCLFocusableControl2 {
  ZCL_CLASS(TZCLCustomTreeList, TZCLCompoundControl)
  RTL_INTERFACES(TZCLCompoundControl, IZCLFocusableControl2)
  VCL_MESSAGES()
 public:
  explicit TZCLCustomTreeList(TComponent* AOwner);

  // The cast is unchecked and holds because CreateSubClass makes a TZCLTreeListSubClass; a
  // descendant overriding it must keep to that type.
  TZCLTreeListSubClass* GetSubClass() const { return static_cast<TZCLTreeListSubClass*>(FSubClass); }
  TZCLTreeListNodeList* GetAbsoluteVisibleNodes() const { return GetSubClass()->GetAbsoluteVisibleNodes(); }
  TZCLTreeListEditingController* GetEditingController() const { return GetSubClass()->GetEditingController(); }
  TZCLTreeListColumn* GetFocusedColumn() const { return GetSubClass()->FocusedColumn; }
  // Reading takes the engine's field directly, but writing must use its setter so that the engine
  // takes part in the change.
  void SetFocusedColumn(TZCLTreeListColumn* Value) { GetSubClass()->SetFocusedColumn(Value); }
  TZCLTreeListGroup* GetFocusedGroup() const { return GetSubClass()->GetFocusedGroup(); }
  void SetFocusedGroup(TZCLTreeListGroup* Value) { GetSubClass()->SetFocusedGroup(Value); }
  void* GetFocusedNodeData() const { return GetSubClass()->GetFocusedNodeData(); }
  void SetFocusedNodeData(void* Value) { GetSubClass()->SetFocusedNodeData(Value); }
  TZCLTreeListNode* GetFocusedNode() const { return GetSubClass()->GetFocusedNode(); }
  void SetFocusedNode(TZCLTreeListNode* Value) { GetSubClass()->SetFocusedNode(Value); }
  // Index counts from 0 to GetGroupCount() - 1 and is not checked here.
  TZCLTreeListGroup* GetGroup(Integer Index) const { return (*GetSubClass()->GetGroups())[Index]; }
  Integer GetGroupCount() const { return GetSubClass()->GetGroups()->GetCount(); }
  // The result describes the point of the latest update, so call ObjectAtPos, or update the hit
  // test, before reading it.
  TZCLHitTestInfo* GetHitTest() const { return GetSubClass()->GetHitTest(); }
  TZCLTreeListNode* GetRootNode() const { return GetSubClass()->GetRootNode(); }
  Integer GetViewportY() const { return GetSubClass()->GetContent()->GetViewport().Y; }
  void SetViewportY(Integer Value) { GetSubClass()->GetContent()->SetViewportY(Value); }
  // The hit object at a client point (the hit test is updated there).
  TObject* ObjectAtPos(Integer X, Integer Y);
  void FocusFirstRootChild();

  TZCLTreeListColumns* GetColumns() const { return GetSubClass()->GetColumns(); }
  // Copies into the existing columns object, so Value is not adopted and pointers to the engine's
  // object stay valid. The option setters below work the same way.
  void SetColumns(TZCLTreeListColumns* Value) { GetSubClass()->GetColumns()->Assign(Value); }
  TZCLTreeListOptionsBehavior* GetOptionsBehavior() const { return GetSubClass()->GetOptionsBehavior(); }
  void SetOptionsBehavior(TZCLTreeListOptionsBehavior* Value) { GetOptionsBehavior()->Assign(Value); }
  TZCLTreeListOptionsCustomizing* GetOptionsCustomizing() const { return GetSubClass()->GetOptionsCustomizing(); }
  void SetOptionsCustomizing(TZCLTreeListOptionsCustomizing* Value) { GetOptionsCustomizing()->Assign(Value); }
  TZCLTreeListOptionsSelection* GetOptionsSelection() const { return GetSubClass()->GetOptionsSelection(); }
  void SetOptionsSelection(TZCLTreeListOptionsSelection* Value) { GetOptionsSelection()->Assign(Value); }
  TZCLTreeListOptionsView* GetOptionsView() const { return GetSubClass()->GetOptionsView(); }
  void SetOptionsView(TZCLTreeListOptionsView* Value) { GetOptionsView()->Assign(Value); }
  TZCLStyleTreeList* GetStyle() const { return GetSubClass()->GetStyle(); }
  // Not a plain forward: the opacity of the window depends on the style and is updated with it.
  void SetStyle(TZCLStyleTreeList* Value);
  TZCLStyleEdit* GetStyleInplaceEdit() const { return GetSubClass()->GetStyleInplaceEdit(); }
  void SetStyleInplaceEdit(TZCLStyleEdit* Value) { GetSubClass()->SetStyleInplaceEdit(Value); }
  TZCLStyleEditButton* GetStyleInplaceEditButton() const { return GetSubClass()->GetStyleInplaceEditButton(); }
  void SetStyleInplaceEditButton(TZCLStyleEditButton* Value) { GetSubClass()->SetStyleInplaceEditButton(Value); }
  TZCLTreeListGetNodeClassEvent GetOnGetNodeClass() const { return GetSubClass()->GetOnGetNodeClass(); }
  void SetOnGetNodeClass(TZCLTreeListGetNodeClassEvent Value) { GetSubClass()->SetOnGetNodeClass(Value); }

  // An event of the engine, read and written straight there (for the published properties).
  template <auto Field>
  using TEngineEvent = std::remove_reference_t<decltype(std::declval<TZCLTreeListSubClass&>().*Field)>;
  // Member access through a pointer gives a reference type, which TEngineEvent strips, so the
  // handler is returned by value and changing the result does not touch the engine.
  template <auto Field>
  TEngineEvent<Field> GetEngineEvent() const {
    return GetSubClass()->*Field;
  }
  template <auto Field>
  void SetEngineEvent(TEngineEvent<Field> Value) {
    // A plain store: no notification, repaint or recalculation follows, so a handler assigned late
    // affects only what the engine does afterwards.
    GetSubClass()->*Field = Value;
  }

  // True also while an open cell editor has the focus.
  bool Focused() override;
  // IZCLFocusableControl2: the first row's node, then the keyboard focus.
  void FocusFirstItem() override;

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;
  void UpdateTransparency() override;
  void ResourceChanged() override;
  void FocusChanged() override;
  void WMGetDlgCode(TMessage& Message);
};

// Adds only published declarations; descendants that want to choose what they publish can start
// from TZCLCustomTreeList.
class TZCLTreeList : public TZCLCustomTreeList {
  ZCL_CLASS(TZCLTreeList, TZCLCustomTreeList)
 public:
  using TZCLCustomTreeList::TZCLCustomTreeList;
  static void DeclareProperties(TClassDeclaration<TZCLTreeList>& D);
};

void RegisterTreeListClasses();
