#pragma once
// The editor's colour picker: edits one colour resource in place, as a fixed colour or as a
// reference to a repository colour with an opacity, plus its three-state coloration flag. Apply
// and OK write into the resource; any other ending puts back what it held on opening. The simple
// form (the editor's own colours) shows only the picker and applies every change at once.

#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

class TZEPHSEColorPickerForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEColorPickerForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEColorPickerForm(TComponent* AOwner);
  ~TZEPHSEColorPickerForm() override;

  // True when the dialog ended with OK (the resource then holds the result).
  static bool Execute(HWND OwnerWindow, TZCLResourceColor* Resource, bool Simple);
  // The simple picker on a plain colour: True with the result in Color on OK.
  static bool ExecuteForColor(HWND OwnerWindow, TAlphaColor& Color);

  void Load(TZCLResourceColor* Resource, bool Simple);
  void Apply();
  // Back to the copy taken on loading, when anything was applied.
  void Restore();
  void LocalizeForm() override;

  TZCLComboBox* GetResourceList() const { return cbResources; }
  TZCLSlider* GetOpacitySlider() const { return slOpacity; }
  TZCLLabel* GetOpacityLabel() const { return lbOpacity; }
  TZCLCheckBox* GetAllowColorationBox() const { return cbAllowColoration; }
  TZCLColorPicker* GetPicker() const { return ColorPicker; }
  TZCLColorPalette* GetPalette() const { return ColorPalette; }
  TZCLButton* GetApplyButton() const { return btnApply; }
  TZCLGroupBox* GetResourceGroup() const { return GB1; }

 private:
  void UpdateButtons();
  // The localized caption filled with the opacity in percent.
  void UpdateOpacityLabel();
  void SetModified();
  // Sets the picker without turning the colour into a fixed one.
  void SetPickerColor(TAlphaColor Color);
  TZCLResourceColor* ReferredColor();
  void cbResourcesSelect(TObject* Sender);
  void cbResourcesButtonClick(TObject* Sender);
  void cbResourcesDrawItem(TObject* Sender, TCanvas* Canvas, const TRect& R, Integer Index, bool& Handled);
  void ColorPaletteColorChanged(TObject* Sender);
  void ColorPickerColorChanged(TObject* Sender);
  void slOpacityChange(TObject* Sender);
  void cbAllowColorationClick(TObject* Sender);
  void btnApplyClick(TObject* Sender);

  TZCLResourceColor* FResource = nullptr;
  TZCLResourceColor* FSaved = nullptr;  // owned
  String FOpacityCaption;               // a format with the percentage
  bool FApplied = false;
  bool FUpdating = false;
  bool FModified = false;
  bool FSimple = false;

  TZCLGroupBox* GB1;
  TZCLLabel* lbOpacity;
  TZCLComboBox* cbResources;
  TZCLSlider* slOpacity;
  TZCLCheckBox* cbAllowColoration;
  TZCLPanel* pnlBackground;
  TZCLColorPicker* ColorPicker;
  TZCLColorPalette* ColorPalette;
  TZCLButton* btnApply;
  TZCLButton* btnCancel;
  TZCLButton* btnOK;
};

namespace detail {
void ColorPickerFormInit();
}  // namespace detail
