#pragma once
// The change-parent dialog: every form of the loaded skin as a tree of the containers that could
// take the selected element (a skin control or a layout item), the current parent focused; OK
// moves the element. UI thread.

#include "rtl/RTL.Interfaces.h"
#include "zcl/graphics/ZCL.Graphics.Render.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"
#include "zeph/core/ZEPH.Core.Forward.h"

// What the dialog asks of the element, by its kind.
struct IZEPHSEParentPropertyCustomAdapter : virtual IInterface {
  RTL_INTERFACE(IZEPHSEParentPropertyCustomAdapter, IInterface, "{7C0B3E52-4A8D-4F1E-9B26-5D3E8A1C6F47}")
  // True for the current parent, and for any other object the element may move to.
  virtual bool IsValidParent(TObject* Candidate) = 0;
  virtual TObject* GetParent() = 0;
  virtual void SetParent(TObject* Candidate) = 0;
  // One node per form of the skin manager, with the valid parents of its layout below it.
  virtual void Populate(TZCLTreeList* Tree) = 0;
};

// The adapters are reference counted: the last reference frees them.
class TZEPHSEParentPropertyCustomAdapter : public TInterfacedObject, public IZEPHSEParentPropertyCustomAdapter {
  ZCL_CLASS(TZEPHSEParentPropertyCustomAdapter, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHSEParentPropertyCustomAdapter)
 public:
  // The adapter for the element's kind (a skin control or a layout item); none for another kind.
  static IPtr<IZEPHSEParentPropertyCustomAdapter> For(TObject* Element);
  // The walk is the same for every kind: only the kinds' answers differ.
  void Populate(TZCLTreeList* Tree) final;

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

  TZEPHBackground* Background;
  TZCLTreeList* tvParents;
  TZCLButton* btnOk;
  TZCLButton* btnCancel;
};

namespace detail {
void ChangeParentInit();
}  // namespace detail
