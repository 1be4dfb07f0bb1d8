#pragma once
// The dock-site editor: which forms of the skin a dock site may hold and which of them is its
// default form. Written on OK only. UI thread.

#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZEPHSEDockSiteEditorDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEDockSiteEditorDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHSEDockSiteEditorDialog(TComponent* AOwner);

  static bool Execute(TZSELayoutDockSiteForms* Forms, HWND OwnerWindow = nullptr);

  // One row per form of the loaded skin, in the skin manager's order.
  void Fill();
  void Load(TZSELayoutDockSiteForms* Forms);
  void Apply(TZSELayoutDockSiteForms* Forms);

  TZCLTreeList* GetTable() const { return lvTable; }
  TZCLComboBox* GetDefaultBox() const { return cbDefaultForm; }

 private:
  void UpdateDefaults();
  void NodeChecked(TObject* Sender, TZCLTreeListNode* Node);

  TZCLLabel* L1;
  TZCLTreeList* lvTable;
  TZCLLabel* L2;
  TZCLComboBox* cbDefaultForm;
  TZCLButton* btnOK;
  TZCLButton* btnCancel;
};

namespace detail {
void DockSiteEditorInit();
}  // namespace detail
