#pragma once
// The change-parent dialog: every form of the loaded skin as a tree of the containers that could
// take the selected element (a skin control or a layout item), the current parent focused; OK
// moves the element. UI thread.

#include "zcl/graphics/ZCL.Graphics.Render.h"
#include "zcl/ui/ZCL.UI.Forms.h"

class TZCLButton;
class TZCLTreeList;
class TZCLTreeListColumn;
class TZCLTreeListNode;
class TZSEControl;
class TZSECustomVisualItem;
class TZSELayoutCustomItem;

// What the dialog asks of the element, by its kind.
class TZEPHSEParentPropertyCustomAdapter : public TObject {
  ZCL_CLASS(TZEPHSEParentPropertyCustomAdapter, TObject)
 public:
  // True for the current parent, and for any other object the element may move to.
  virtual bool IsValidParent(TObject* Candidate) = 0;
  virtual TObject* GetParent() = 0;
  virtual void SetParent(TObject* Candidate) = 0;
  // One node per form of the skin manager, with the valid parents of its layout below it.
  void Populate(TZCLTreeList* Tree);

 private:
  void Walk(TZCLTreeListNode* Node, TObject* Object);
};

class TZEPHSEParentPropertyControlAdapter : public TZEPHSEParentPropertyCustomAdapter {
  ZCL_CLASS(TZEPHSEParentPropertyControlAdapter, TZEPHSEParentPropertyCustomAdapter)
 public:
  explicit TZEPHSEParentPropertyControlAdapter(TZSEControl* AControl) : FControl(AControl) {}
  bool IsValidParent(TObject* Candidate) override;
  TObject* GetParent() override;
  void SetParent(TObject* Candidate) override;

 private:
  TZSEControl* FControl;
};

class TZEPHSEParentPropertyLayoutItemAdapter : public TZEPHSEParentPropertyCustomAdapter {
  ZCL_CLASS(TZEPHSEParentPropertyLayoutItemAdapter, TZEPHSEParentPropertyCustomAdapter)
 public:
  explicit TZEPHSEParentPropertyLayoutItemAdapter(TZSELayoutCustomItem* AItem) : FItem(AItem) {}
  bool IsValidParent(TObject* Candidate) override;
  TObject* GetParent() override;
  void SetParent(TObject* Candidate) override;

 private:
  TZSELayoutCustomItem* FItem;
};

class TZEPHSEParentEditorForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEParentEditorForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEParentEditorForm(TComponent* AOwner);

  // False without showing anything for an element that is neither a control nor a layout item.
  static bool Execute(TObject* Element, HWND OwnerWindow = nullptr);

  TZCLTreeList* GetTree() const { return tvParents; }
  TZCLButton* GetOkButton() const { return btnOk; }

 private:
  void UpdateButtons();
  void FocusedNodeChanged(TObject* Sender);
  void NodeDblClicked(TObject* Sender, TZCLTreeListNode* Node);
  void TreeKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void GetNodeCellStyle(TObject* Sender, TZCLTreeListNode* Node, TZCLTreeListColumn* Column, TFontStyles& Styles,
                        TAlignment& Alignment);

  TZCLTreeList* tvParents;
  TZCLButton* btnOk;
  TZCLButton* btnCancel;
};

namespace detail {
void ChangeParentInit();
}  // namespace detail
