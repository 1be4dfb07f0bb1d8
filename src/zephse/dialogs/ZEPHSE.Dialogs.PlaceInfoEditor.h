#pragma once
// The place-info editor: the anchors, margins, size and z-order of a skin control, with a preview
// of the result. It works on the live control: Apply and OK write into it, Cancel after an Apply
// puts back the place info and z-order it had when the dialog opened. UI thread.

#include "vcl/VCL.Controls.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"

class TZEPHSEPlaceInfoPreview : public TGraphicControl {
  ZCL_CLASS(TZEPHSEPlaceInfoPreview, TGraphicControl)
 public:
  using TGraphicControl::TGraphicControl;
  TZEPHSEPlaceInfoEditorForm* Editor = nullptr;

 protected:
  void Paint() override;
};

class TZEPHSEPlaceInfoEditorForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEPlaceInfoEditorForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEPlaceInfoEditorForm(TComponent* AOwner);
  ~TZEPHSEPlaceInfoEditorForm() override;

  // Only for a control with a parent; true on OK.
  static bool Execute(TZSEControl* Control, HWND OwnerWindow = nullptr);

  void Load(TZSEControl* Control);
  void Apply(TZSEControl* Control);
  // Cancel: the saved place info and z-order go back when Apply was used.
  void Restore();
  void Reset();
  // The control's rectangle in the preview's pixels.
  TRect PreviewRect();

  // By side: left, top, right, bottom.
  TZCLCheckBox* GetAnchorBox(Integer Side) const { return FBoxes[Side]; }
  TZCLSpinEdit* GetMarginSpin(Integer Side) const { return FMargins[Side]; }
  TZCLSpinEdit* GetWidthSpin() const { return seWidth; }
  TZCLSpinEdit* GetHeightSpin() const { return seHeight; }
  TZCLSpinEdit* GetZOrderSpin() const { return seZOrder; }
  TZCLValidationLabel* GetWarning() const { return W1; }
  TZCLButton* GetApplyButton() const { return btnApply; }
  bool GetModified() const { return FModified; }

 private:
  void UpdateControls();
  void Changed(TObject* Sender);
  void BoxClick(TObject* Sender);
  void btnApplyClick(TObject* Sender);
  void btnResetClick(TObject* Sender);
  void acOKExecute(TObject* Sender);
  static Integer SpinValue(TZCLSpinEdit* Spin);

  TZCLCheckBox* FBoxes[4];
  TZCLSpinEdit* FMargins[4];
  TZEPHSEPlaceInfoPreview* pbPreview;
  TZCLSpinEdit* seWidth;
  TZCLSpinEdit* seHeight;
  TZCLSpinEdit* seZOrder;
  TZCLValidationLabel* W1;
  TZCLButton* btnApply;
  TZCLButton* btnCancel;
  TZCLButton* btnOk;
  TZCLButton* btnReset;
  TZSEControl* FControl = nullptr;
  TRect FContainer;  // the parent's area in skin pixels, at (0, 0)
  TSize FNaturalSize;
  bool FCanWidth = true;
  bool FCanHeight = true;
  TZSEPlaceInfo* FSaved;    // owned
  Integer FSavedZOrder = 0;
  TZSEPlaceInfo* FScratch;  // owned, for the preview
  bool FApplied = false;
  bool FModified = false;
  Integer FLoading = 0;
};

namespace detail {
void PlaceInfoEditorInit();
}  // namespace detail
