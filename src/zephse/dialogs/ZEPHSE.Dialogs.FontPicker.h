#pragma once
// The editor's font picker: edits a UI style font or a skin font through a value adapter. Each
// value group has a check box that says whether the font assigns it or takes it from the font it
// refers to. Apply and OK write into the font; the Cancel button writes back what the font held
// on opening, Escape just closes.

#include "vcl/VCL.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/core/ZEPH.Core.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Forward.h"

class TZEPHFontPickerForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHFontPickerForm, TZCLLocalizableForm)
 public:
  explicit TZEPHFontPickerForm(TComponent* AOwner);
  ~TZEPHFontPickerForm() override;

  // True when the dialog ended with OK; "Class is not supported" for other font classes.
  static bool Execute(TZCLResourceFont* Font, HWND OwnerWindow = nullptr);

  // Takes ownership of the adapter.
  void Load(TZEPHFontPickerValueAdapter* Adapter);
  void Apply();
  void LocalizeForm() override;
  TZEPHFontPickerValueAdapter* GetAdapter() const { return FAdapter; }

  TZCLComboBox* GetResourceList() const { return cbResources; }
  TZCLComboBox* GetColorReferenceList() const { return cbColorReference; }
  TZCLComboBox* GetSizeBox() const { return cbFontSize; }
  TZCLComboBox* GetQualityList() const { return cbbQuality; }
  TZCLTreeList* GetFontList() const { return lvFontList; }
  TZCLGroupBox* GetColorGroup() const { return lbColor; }
  TZCLGroupBox* GetSizeGroup() const { return lbFontSize; }
  TZCLGroupBox* GetQualityGroup() const { return lbQuality; }
  TZCLGroupBox* GetNameGroup() const { return lbFontName; }
  TZCLGroupBox* GetStyleGroup() const { return lbFontStyles; }
  TZCLGroupBox* GetShadowGroup() const { return gbShadow; }
  TZCLGroupBox* GetResourceGroup() const { return gbResources; }
  TZCLCheckBox* GetAllowColorationBox() const { return cbAllowColoration; }
  TZCLButton* GetApplyButton() const { return btnApply; }

 private:
  void PopulateFonts();
  void FocusFontName(const String& Name);
  void ShowValues();
  void UpdateButtons();
  void SetModified();
  Byte GroupBits() const;
  void GroupCheckChanged(TObject* Sender);
  void FontListFocusedChanged(TObject* Sender);
  void FontListDrawCell(TObject* Sender, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data, bool& Handled);
  void StyleClick(TObject* Sender);
  void SizeChange(TObject* Sender);
  void QualitySelect(TObject* Sender);
  void AllowColorationClick(TObject* Sender);
  void ColorReferenceSelect(TObject* Sender);
  void ColorReferenceDrawItem(TObject* Sender, TCanvas* Canvas, const TRect& R, Integer Index, bool& Handled);
  void ColorReferenceDrawFace(TObject* Sender, TCanvas* Canvas, const TRect& R, bool& Handled);
  void ColorButtonClick(TObject* Sender);
  void ShadowColorPaint(TObject* Sender);
  void ShadowColorClick(TObject* Sender);
  void ShadowDirectionClick(TObject* Sender);
  void ShadowValueChange(TObject* Sender);
  void ResourceSelect(TObject* Sender);
  void ResourceDrawItem(TObject* Sender, TCanvas* Canvas, const TRect& R, Integer Index, bool& Handled);
  void CreateResourceClick(TObject* Sender);
  void btnApplyClick(TObject* Sender);
  void bCancelClick(TObject* Sender);

  TZEPHFontPickerValueAdapter* FAdapter = nullptr;  // owned
  bool FLoading = false;
  bool FModified = false;

  TZCLGroupBox* gbResources;
  TZCLComboBox* cbResources;
  TZCLGroupBox* lbColor;
  TZCLComboBox* cbColorReference;
  TZCLPanel* pnlSomeParams;
  TZCLGroupBox* lbFontSize;
  TZCLComboBox* cbFontSize;
  TZCLGroupBox* lbQuality;
  TZCLComboBox* cbbQuality;
  TZCLGroupBox* lbFontName;
  TZCLTreeList* lvFontList;
  TZCLGroupBox* lbFontStyles;
  TZCLCheckBox* cbBold;
  TZCLCheckBox* cbItalic;
  TZCLCheckBox* cbUnderline;
  TZCLCheckBox* cbStrikeOut;
  TZCLGroupBox* gbShadow;
  TZCLPaintBox* pbShadowColor;
  TZCLRadioBox* SD[9];
  TZCLLabel* lbShadowSize;
  TZCLSpinEdit* seShadowSize;
  TZCLLabel* lbBluring;
  TZCLSpinEdit* seBluring;
  TZCLCheckBox* cbAllowColoration;
  TZCLButton* btnApply;
  TZCLButton* bCancel;
  TZCLButton* bOk;
};

namespace detail {
void FontPickerFormInit();
}  // namespace detail
