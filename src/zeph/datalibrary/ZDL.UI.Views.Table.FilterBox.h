#pragma once
// The drop-down a table column opens from its filter button: a resizable popup with a check list
// of the distinct values of the column's field; OK turns the checked values into the column's
// value filter in the data controller and fetches the table again.

#include "zeph/datalibrary/ZDL.DataController.h"
#include "zcl/ui/ZCL.UI.PopupWindow.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

class TZDLTableViewFilterBoxTreeListStyle : public TZCLStyleTreeList {
  ZCL_CLASS(TZDLTableViewFilterBoxTreeListStyle, TZCLStyleTreeList)
 public:
  using TZCLStyleTreeList::TZCLStyleTreeList;
};

class TZDLTableViewFilterBoxScrollBoxStyle : public TZCLStyleScrollBox {
  ZCL_CLASS(TZDLTableViewFilterBoxScrollBoxStyle, TZCLStyleScrollBox)
 public:
  using TZCLStyleScrollBox::TZCLStyleScrollBox;
};

class TZDLTableViewFilterBoxStyle : public TPersistent {
  ZCL_CLASS(TZDLTableViewFilterBoxStyle, TPersistent)
 public:
  TZDLTableViewFilterBoxStyle();
  ~TZDLTableViewFilterBoxStyle() override;
  static void DeclareProperties(TClassDeclaration<TZDLTableViewFilterBoxStyle>& D);
  void Assign(TPersistent* Source) override;
  void Refresh();

  TZCLStyleContent* GetStyle() const { return FStyle; }
  void SetStyle(TZCLStyleContent* Value);
  TZCLStyleButton* GetStyleButton() const { return FStyleButton; }
  void SetStyleButton(TZCLStyleButton* Value);
  TZCLStyleTreeList* GetStyleTreeList() const { return FStyleTreeList; }
  void SetStyleTreeList(TZCLStyleTreeList* Value);
  TZCLStyleScrollBox* GetStyleTreeListScrollBox() const { return FStyleTreeListScrollBox; }
  void SetStyleTreeListScrollBox(TZCLStyleScrollBox* Value);

 private:
  TZCLStyleContent* FStyle;
  TZCLStyleButton* FStyleButton;
  TZCLStyleTreeList* FStyleTreeList;
  TZCLStyleScrollBox* FStyleTreeListScrollBox;
};

class TZDLTableViewFilterBoxNode : public TZCLTreeListNode {
  ZCL_CLASS(TZDLTableViewFilterBoxNode, TZCLTreeListNode)
 public:
  using TZCLTreeListNode::TZCLTreeListNode;
  String GetValue(Integer Index) override;
  Integer GetValuesCount() override { return 1; }
  TZDLField* Field = nullptr;
  Variant Value;
};

class TZDLTableViewFilterBox : public TZCLPopupWindow {
  ZCL_CLASS(TZDLTableViewFilterBox, TZCLPopupWindow)
 public:
  // Use CreateBox: the popup has no owner and needs its field before it is shown.
  explicit TZDLTableViewFilterBox(TComponent* AOwner);
  ~TZDLTableViewFilterBox() override;
  static TZDLTableViewFilterBox* CreateBox(HWND OwnerWindow, TZDLDataController* DataController, TZDLField* Field,
                                           TZDLFieldFilterByArray* ColumnFilter);

  void SetStyle(TZDLTableViewFilterBoxStyle* Source);
  void Localize(const String& Section);
  // Enables OK exactly when at least one value is checked (only while shown).
  void UpdateButtons();
  // The checked values become the filter (none when all are checked); closes and fetches.
  void Apply();

  TZDLField* GetField() const { return FField; }
  HWND GetOwnerWindow() const { return FOwnerWindow; }
  TZCLTreeList* GetList() const { return FList; }
  TZCLButton* GetButtonOK() const { return FButtonOK; }
  TZCLButton* GetButtonCancel() const { return FButtonCancel; }
  TZDLTableViewFilterBoxStyle* GetBoxStyle() const { return FStyle; }

 protected:
  void AdjustClientRect(TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void DoPopup() override;
  void DoPopupClosed() override;
  void DoShow() override;
  void PaintWindow(HDC DC) override;
  void WndProc(TMessage& Message) override;

 private:
  void Build();
  Integer S(Integer Value) const;
  void ButtonClick(TObject* Sender);
  void ListGetChildren(TObject* Sender, TZCLTreeListNode* Node);
  void ListGetDisplayText(TObject* Sender, TZCLTreeListNode* Node, Integer ValueIndex, String& Text);
  void ListNodeChecked(TObject* Sender, TZCLTreeListNode* Node);
  void ListGetNodeClass(TObject* Sender, TClass& Class);

  TZCLButton* FButtonOK = nullptr;
  TZCLButton* FButtonCancel = nullptr;
  TZDLDataController* FDataController = nullptr;
  TZDLField* FField = nullptr;
  TZDLFieldFilterByArray* FColumnFilter = nullptr;
  String FLocalizationSection;
  HWND FOwnerWindow = nullptr;
  TZDLTableViewFilterBoxStyle* FStyle;
  TZCLTreeList* FList = nullptr;
};

void RegisterTableViewFilterBoxClasses();
