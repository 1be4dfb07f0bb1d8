#pragma once
// The placement editor: the master form of a skin form, whether and on which side it is pinned
// to it, the indents from that side and automatic positioning. Written on OK only. UI thread.

#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZEPHSEPlacementEditorForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEPlacementEditorForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEPlacementEditorForm(TComponent* AOwner);

  static bool Execute(TZSEBaseForm* Form, HWND OwnerWindow = nullptr);
  // Whether Candidate may be Form's master: not Form itself, and Form not on Candidate's chain of
  // masters (no cycle).
  static bool CanBeMaster(TZSEBaseForm* Form, TZSEBaseForm* Candidate);

  void Load(TZSEBaseForm* Form);
  void Apply(TZSEBaseForm* Form);

  TZCLComboBox* GetMasterBox() const { return cbMaster; }
  TZCLGroupBox* GetPinGroup() const { return gbPinToMaster; }
  TZCLComboBox* GetPositionBox() const { return cbPosition; }
  TZCLCheckBox* GetAutoPositionBox() const { return cbAutoPosition; }
  // Left, top, right, bottom.
  TZCLSpinEdit* GetIndent(Integer Index) const { return FIndents[Index]; }

 private:
  void cbMasterSelect(TObject* Sender);
  void PinChanged(TObject* Sender);
  void btnResetClick(TObject* Sender);
  void acApplyExecute(TObject* Sender);

  TZCLGroupBox* gbMaster;
  TZCLComboBox* cbMaster;
  TZCLGroupBox* gbPinToMaster;
  TZCLComboBox* cbPosition;
  TZCLCheckBox* cbAutoPosition;
  TZCLGroupBox* gbIndents;
  TZCLSpinEdit* FIndents[4];
  TZCLButton* btnReset;
  TZCLButton* btnOk;
  TZCLButton* btnCancel;
};

namespace detail {
void PlacementEditorInit();
}  // namespace detail
