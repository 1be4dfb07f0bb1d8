#pragma once
// The skin information page of the options dialog: name, author, description and preview of the
// loaded skin, and its manifest (coloration, supported scale factors, compatibility mode).

#include <functional>

#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"

class TZEPHSESkinInfoForm : public TZEPHOptionsDialogCustomFrameWindow {
  ZCL_CLASS(TZEPHSESkinInfoForm, TZEPHOptionsDialogCustomFrameWindow)
 public:
  explicit TZEPHSESkinInfoForm(TComponent* AOwner);
  ~TZEPHSESkinInfoForm() override;
  // What the compatibility-mode link runs: the main window's help on the compatibility mode.
  static inline std::function<void()> HelpCompatibilityMode;

  static Integer StaticFrameID() { return 40; }
  Integer GetFrameID() const override { return 40; }
  void LoadSettings() override;
  void SaveSettings() override;

  // Loads the image file and makes it the 120 x 90 preview; the image's own error otherwise, with
  // the preview left as it was.
  void LoadPreview(const String& FileName);
  TZCLBitmap* GetPreview() const { return FPreview; }

  TZCLImageBox* GetPreviewImage() const { return imPreview; }
  TZCLEdit* GetNameEdit() const { return edSkinName; }
  TZCLGroupBox* GetScaleFactorsGroup() const { return GB3; }
  TZCLCheckComboBox* GetScaleFactorsList() const { return ccbSupportedScaleFactors; }
  TZCLCheckBox* GetAutoUnsupportedBox() const { return CB2; }
  TZCLCheckBox* GetAutoInBetweenBox() const { return CB3; }
  TZCLCheckBox* GetColorationBox() const { return CB1; }
  TZCLComboBox* GetCompatibilityList() const { return cbCompatibilityMode; }
  TZCLButton* GetSaveButton() const { return bSave; }
  TZCLValidationLabel* GetHelpLink() const { return L2; }
  TZCLFileDialog* GetFileDialog() const { return FileDialog; }

 private:
  void Changed(TObject* Sender);
  void OpenClick(TObject* Sender);
  void SaveClick(TObject* Sender);
  void HelpClick(TObject* Sender);
  void PreviewChanged();

  TZCLBitmap* FPreview;
  TZCLPanel* pnlPreview;
  TZCLImageBox* imPreview;
  TZCLGroupBox *GB1, *GB2, *GB3, *GB4;
  TZCLButton *bOpen, *bSave;
  TZCLEdit *edSkinName, *edAuthorName;
  TZCLMemo* edSkinDetails;
  TZCLCheckComboBox* ccbSupportedScaleFactors;
  TZCLCheckBox *CB1, *CB2, *CB3;
  TZCLValidationLabel* L2;
  TZCLComboBox* cbCompatibilityMode;
  TZCLFileDialog* FileDialog;
};

namespace detail {
void SkinInfoInit();
}  // namespace detail
