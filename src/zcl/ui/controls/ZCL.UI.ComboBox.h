/*
 * Builds a combo box and its popup window as two parallel class chains, each layer adding what the
 * next one needs. On the control side, a base holds the styles and the row limit, a middle layer
 * works on FItemIndex and asks a pure GetCount for the range, and the last layer stores the
 * strings. On the window side, PopulateList fills the tree list, the basic popup narrows that to
 * AddItems, and ApplySelection carries the chosen row back to the control's index. Each row keeps
 * its item's index in its Tag, which ties the two sides together.
 */
#pragma once
// Combo boxes: drop-down edits whose popup lists the items one row each. The basic combo box
// addresses an abstract item list by ItemIndex (keys, wheel, list, in-place cell editing); the
// combo box holds strings with objects, either as an editable text with autocompletion or as a
// pick list, and keeps Text and ItemIndex in step.

#include <vector>

#include "rtl/RTL.StringList.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// A new TZCLComboBox starts in cbmEdit; CreateInplaceComboBox switches cell editors to cbmList.
enum TZCLComboBoxMode : Byte { cbmEdit, cbmList };
ZCL_ENUM(TZCLComboBoxMode, cbmEdit, cbmList);


using TZCLComboBoxCustomDrawItemEvent =
    TDelegate<void(TObject* Sender, TCanvas* Canvas, const TRect& R, Integer Index, bool& Handled)>;
using TZCLComboBoxDeleteItemObjectEvent = TDelegate<void(TObject* Sender, TObject* ItemObject)>;
using TZCLComboBoxGetDisplayTextEvent = TDelegate<void(TObject* Sender, Integer Index, String& Text)>;
using TZCLComboBoxPrepareDropDownListEvent = TDelegate<void(TObject* Sender, TZCLTreeList* List)>;

// Knows nothing about items: it carries the row limit and the two style objects of the popup list,
// so a descendant is free to choose how its items are stored.
class TZCLCustomComboBox : public TZCLCustomDropDownEdit {
  ZCL_CLASS(TZCLCustomComboBox, TZCLCustomDropDownEdit)
 public:
  explicit TZCLCustomComboBox(TComponent* AOwner);
  ~TZCLCustomComboBox() override;
  static void DeclareProperties(TClassDeclaration<TZCLCustomComboBox>& D);
  // The resource, style and (WithText) text properties every published combo box declares, in
  // their order.
  template <class T>
  static void DeclareStyleProperties(TClassDeclaration<T>& D, bool WithText = true) {
    D.Property(u"ResourceCollection", &TZCLCustomControl::GetResourceCollection,
               &TZCLCustomControl::SetResourceCollection);
    D.Property(u"Style", &TZCLCustomEdit::GetStyle, &TZCLCustomEdit::SetStyle);
    D.Property(u"StyleButton", &TZCLCustomEdit::GetStyleButton, &TZCLCustomEdit::SetStyleButton);
    D.Property(u"StyleDropDownList", &TZCLCustomComboBox::GetStyleDropDownList,
               &TZCLCustomComboBox::SetStyleDropDownList);
    D.Property(u"StyleDropDownListScrollBox", &TZCLCustomComboBox::GetStyleDropDownListScrollBox,
               &TZCLCustomComboBox::SetStyleDropDownListScrollBox);
    // With WithText false the five entries above are still declared in the same order and only
    // Text is left out.
    if (WithText) D.Property(u"Text", &TZCLCustomTextEdit::GetText, &TZCLCustomTextEdit::SetText);
  }

  Integer GetDropDownListSize() const { return FDropDownListSize; }
  // Kept within 1..25.
  void SetDropDownListSize(Integer Value);
  TZCLStyleTreeList* GetStyleDropDownList() const { return FStyleDropDownList; }
  // Goes through Assign and leaves the pointer in place, so a reference taken from
  // GetStyleDropDownList stays the same object.
  void SetStyleDropDownList(TZCLStyleTreeList* Value) { FStyleDropDownList->Assign(Value); }
  TZCLStyleScrollBox* GetStyleDropDownListScrollBox() const { return FStyleDropDownListScrollBox; }
  void SetStyleDropDownListScrollBox(TZCLStyleScrollBox* Value) { FStyleDropDownListScrollBox->Assign(Value); }

 protected:
  TZCLStyleButton* CreateStyleButton() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void SetTargetDPI(Integer Value) override;

  Integer FDropDownListSize = 8;
  // Neither style pointer has an initializer and both setters dereference theirs at once, so the
  // constructor has to set them before a property is assigned.
  TZCLStyleTreeList* FStyleDropDownList;
  TZCLStyleScrollBox* FStyleDropDownListScrollBox;
};

class TZCLBasicComboBox : public TZCLCustomComboBox {
  ZCL_CLASS(TZCLBasicComboBox, TZCLCustomComboBox)
  VCL_MESSAGES()
 public:
  using TZCLCustomComboBox::TZCLCustomComboBox;
  static void DeclareProperties(TClassDeclaration<TZCLBasicComboBox>& D);
  void Loaded() override;

  // Defines the valid range of ItemIndex, 0 to GetCount() - 1. HasSelection calls it each time, so
  // an implementation should be cheap.
  virtual Integer GetCount() = 0;
  Integer GetItemIndex() const { return FItemIndex; }
  virtual void SetItemIndex(Integer Value);
  // Both ends are tested because the index alone does not prove that the item exists: with
  // FItemIndex 3 and three items the answer is false, as it is for -1.
  bool HasSelection() { return FItemIndex >= 0 && FItemIndex < GetCount(); }
  // -1 below 0, at most the last index.
  Integer ValidateIndex(Integer Value);
  void NeedItems();
  // The list of the open drop-down window; null while it is closed.
  TZCLTreeList* GetOpenList();
  // A counter, so pairs can nest: after two Begin calls and one End the lock still stands at 1.
  // Each Begin needs exactly one End.
  void BeginSelectionLock() { ++FSelectionLock; }
  void EndSelectionLock() { --FSelectionLock; }

  virtual void DoDeleteItemObject(TObject* Object);
  virtual void DoCustomDrawItem(TCanvas* Canvas, const TRect& R, Integer Index, bool& Handled);
  // Text is passed by reference, so the text handed in can be replaced. The hook is public because
  // the popup, a separate class, needs it for its rows.
  virtual void DoGetDisplayItemName(Integer Index, String& Text);
  virtual void DoGetDisplayItemGroupName(Integer Index, String& Text);
  virtual void DoPrepareDropDownList(TZCLTreeList* List);
  // Looks at the event alone: a descendant that only overrides DoGetDisplayItemGroupName still
  // gets false here.
  bool HasGroupNames() const { return bool(OnGetDisplayItemGroupName); }

  TZCLComboBoxCustomDrawItemEvent OnCustomDrawItem;
  TZCLComboBoxDeleteItemObjectEvent OnDeleteItemObject;
  TZCLComboBoxGetDisplayTextEvent OnGetDisplayItemGroupName;
  TZCLComboBoxGetDisplayTextEvent OnGetDisplayItemName;
  TNotifyEvent OnNeedItems;
  TZCLComboBoxPrepareDropDownListEvent OnPrepareDropDownList;
  TNotifyEvent OnSelect;

 protected:
  virtual void ItemIndexChanged();
  virtual void DoSelect();
  virtual void SetItemIndexCore(Integer Value);
  void DoDropDown() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) override;
  String GetDisplayText(const String& Text) override;
  void CMWantSpecialKey(TMessage& Message);

  // -1 stands for no selection. Test it through HasSelection, which also covers an index past the
  // end.
  Integer FItemIndex = -1;
  Integer FLoadedItemIndex = -1;
  Integer FSelectionLock = 0;
};

// A string list tied to one combo box for its lifetime, as the owner is set only in the
// constructor. The owner is typed as the basic combo box, so ItemsChanged, declared in
// TZCLComboBox, needs a cast to be reached through it.
class TZCLComboBoxStrings : public TStringList {
  ZCL_CLASS(TZCLComboBoxStrings, TStringList)
 public:
  explicit TZCLComboBoxStrings(TZCLBasicComboBox* AOwner) : FOwner(AOwner) {}
  void Delete(Integer Index) override;
  void Clear() override;

 protected:
  void Changed() override;

 private:
  TZCLBasicComboBox* FOwner;
};

// The popup of a combo box with its list.
class TZCLCustomComboBoxDropDown : public TZCLPopupWindow {
  ZCL_CLASS(TZCLCustomComboBoxDropDown, TZCLPopupWindow)
 public:
  // AOwner must be a combo box (EInvalidCast otherwise).
  explicit TZCLCustomComboBoxDropDown(TComponent* AOwner);
  // A virtual call made inside a C++ constructor stops at the class under construction, so setup
  // that depends on a descendant's overrides belongs here and not in the constructor.
  void AfterConstruction() override;
  TZCLTreeList* GetList() const { return FList; }
  TZCLCustomComboBox* GetComboBox() const { return FComboBox; }
  // Exactly the rows DropDownListSize allows, plus the list's borders and header; 2 without rows.
  Integer CalculateHeight();
  void AdjustSize() override;

 protected:
  // Empty in this layer, so a click on a row chooses nothing until a descendant overrides it, as
  // TZCLBasicComboBoxDropDown does.
  virtual void ClickAtObject(TZCLHitTestInfo* HitTest) {}
  virtual void PopulateList(TZCLTreeList* List) = 0;
  virtual void SetupList(TZCLTreeList* List);
  void DoShow() override;
  void ListMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);

  TObject* FHitObject = nullptr;
  TZCLTreeList* FList = nullptr;
  TZCLCustomComboBox* FComboBox;
};

class TZCLBasicComboBoxDropDown : public TZCLCustomComboBoxDropDown {
  ZCL_CLASS(TZCLBasicComboBoxDropDown, TZCLCustomComboBoxDropDown)
 public:
  using TZCLCustomComboBoxDropDown::TZCLCustomComboBoxDropDown;
  void AfterConstruction() override;
  // An unchecked cast: this popup must be created for a TZCLBasicComboBox, although the inherited
  // constructor asks only for a TZCLCustomComboBox.
  TZCLBasicComboBox* GetBasicComboBox() const { return static_cast<TZCLBasicComboBox*>(FComboBox); }
  // Sets the combo box's ItemIndex from the focused node and closes.
  virtual void ApplySelection();
  void SyncSelection();
  // A row for the item (Tag: its index); DoGetDisplayItemName may change its text.
  TZCLTreeListNode* AddItem(TZCLTreeList* List, const String& Text);

 protected:
  // The step left to the descendant, which knows where the items come from; TZCLComboBoxDropDown
  // supplies it for the string list.
  virtual void AddItems(TZCLTreeList* List) = 0;
  void ClickAtObject(TZCLHitTestInfo* HitTest) override;
  void PopulateList(TZCLTreeList* List) override;
  void SetupList(TZCLTreeList* List) override;
  void DoShow() override;
  // The list reports a node while the combo box's drawing hook expects an item index; the node's
  // Tag bridges the two.
  void ListCustomDrawNode(TObject* Sender, TCanvas* Canvas, const TRect& R, TZCLTreeListNode* Node, bool& Handled);
  void ListGetNodeGroup(TObject* Sender, TZCLTreeListNode* Node, String& GroupName);
  void ListKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
  void ListFocusedNodeChanged(TObject* Sender);
};

class TZCLComboBoxDropDown : public TZCLBasicComboBoxDropDown {
  ZCL_CLASS(TZCLComboBoxDropDown, TZCLBasicComboBoxDropDown)
 public:
  using TZCLBasicComboBoxDropDown::TZCLBasicComboBoxDropDown;

 protected:
  void AddItems(TZCLTreeList* List) override;
  void SetupList(TZCLTreeList* List) override;
};

// Positions in FItems are the item indexes, so inserting or removing a string shifts the index of
// every item behind it.
class TZCLComboBox : public TZCLBasicComboBox {
  ZCL_CLASS(TZCLComboBox, TZCLBasicComboBox)
 public:
  explicit TZCLComboBox(TComponent* AOwner);
  ~TZCLComboBox() override;
  // Runs while the object is still whole; once the destructors run, virtual calls no longer reach
  // a descendant's overrides.
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLComboBox>& D);
  // A cell editor: a pick list whose choice applies the cell.
  template <class T = TZCLComboBox>
  static T* CreateInplaceComboBox(const TZCLInplaceInfo& Params) {
    T* result = TZCLCustomEdit::CreateInplace<T>(Params);
    // The cell's apply handler takes the OnSelect slot, so assigning OnSelect again on the
    // returned control would cut the cell off from the choice.
    result->OnSelect = Params.OnApply;
    // Needed because a new control starts in cbmEdit, which would let the cell take free text.
    result->SetMode(cbmList);
    return result;
  }
  void Localize(const String& Section, const String& Name) override;

  Integer GetCount() override { return FItems->GetCount(); }
  void SetItemIndex(Integer Value) override;
  bool GetAutoComplete() const { return FAutoComplete; }
  // Only stores the flag; the present text and index stay as they are.
  void SetAutoComplete(bool Value) { FAutoComplete = Value; }
  TZCLComboBoxStrings* GetItems() const { return FItems; }
  // The same object as GetItems returns, typed as TStrings to match what SetItems takes.
  TStrings* GetItemsProperty() const { return FItems; }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  TZCLComboBoxMode GetMode() const { return FMode; }
  void SetMode(TZCLComboBoxMode Value);
  Integer AddItem(const String& Text, TObject* Object) { return FItems->AddObject(Text, Object); }
  // A missing text gives -1, the same value that means no selection.
  Integer IndexOf(const String& Text) const { return FItems->IndexOf(Text); }
  Integer IndexOfObject(TObject* Object) const { return FItems->IndexOfObject(Object); }
  // HasSelection guards the access, so GetObjects is not asked for -1 or an index past the end.
  // Null means either no selection or a selected item without an object.
  TObject* GetSelectedObject() { return HasSelection() ? FItems->GetObjects(FItemIndex) : nullptr; }
  // The first item starting with Text (case-sensitive); -1 for none or an empty text.
  Integer FindPrefix(const String& Text) const;
  virtual void SyncItemIndexWithText();
  void ItemsChanged();

 protected:
  void ItemIndexChanged() override;
  void SetTextCore(const String& Value) override;
  bool CanCreateInnerControl() override;
  TWinControl* CreateInnerControl() override;
  bool IsDropDownArea(Integer X, Integer Y) override;
  TZCLPopupWindow* CreateDropDownWindow() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool CanAutoComplete() const;
  void InnerChange(TObject* Sender);

  bool FAutoComplete = true;
  Word FLastKey = 0;
  TZCLComboBoxStrings* FItems;
  TZCLComboBoxMode FMode = cbmEdit;
  TNotifyEvent FInnerChange;
  Integer FCompleteLock = 0;
};

// Adds no fields: the control to describe arrives as Object with each call.
class TZCLBasicComboBoxUIInsightAdapter : public TZCLUIInsightAdapterWinControl {
  ZCL_CLASS(TZCLBasicComboBoxUIInsightAdapter, TZCLUIInsightAdapterWinControl)
 public:
  bool GetCaption(TObject* Object, String& Text) const override;
};

// Takes the caption from the basic adapter and adds the children, which go into Builder instead of
// being returned.
class TZCLComboBoxUIInsightAdapter : public TZCLBasicComboBoxUIInsightAdapter {
  ZCL_CLASS(TZCLComboBoxUIInsightAdapter, TZCLBasicComboBoxUIInsightAdapter)
 public:
  void EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const override;
};

void RegisterComboBoxClasses();
