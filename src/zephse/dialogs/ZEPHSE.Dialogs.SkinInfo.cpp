#include "zephse/dialogs/ZEPHSE.Dialogs.SkinInfo.h"

#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/engine/ZSE.Types.h"

namespace {
constexpr Integer kPreviewWidth = 120;
constexpr Integer kPreviewHeight = 90;
constexpr Integer kScaleFactorCount = 12;
}  // namespace

TZEPHSESkinInfoForm::TZEPHSESkinInfoForm(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHSESkinInfoForm");
  SetCaption(u"Skin");
  SetClientWidth(503);
  SetClientHeight(511);
  FPreview = Create<TZCLBitmap>();
  const TNotifyEvent changed(this, &TZEPHSESkinInfoForm::Changed);

  GB1 = PlaceCaptioned<TZCLGroupBox>(this, this, u"GB1", 8, 8, 487, 220, u"Details");
  bOpen = PlaceCaptioned<TZCLButton>(this, GB1, u"bOpen", 12, 124, 58, 25, u"Open");
  bOpen->OnClick = {this, &TZEPHSESkinInfoForm::OpenClick};
  bSave = PlaceCaptioned<TZCLButton>(this, GB1, u"bSave", 74, 124, 58, 25, u"Save");
  bSave->OnClick = {this, &TZEPHSESkinInfoForm::SaveClick};
  // Each field under its caption.
  PlaceCaptioned<TZCLLabel>(this, GB1, u"lbSkinName", 148, 22, 327, 15, u"Name:");
  edSkinName = PlaceControl<TZCLEdit>(this, GB1, u"edSkinName", 148, 38, 327, 23);
  edSkinName->OnChange = changed;
  PlaceCaptioned<TZCLLabel>(this, GB1, u"lbAuthorName", 148, 66, 327, 15, u"Author:");
  edAuthorName = PlaceControl<TZCLEdit>(this, GB1, u"edAuthorName", 148, 82, 327, 23);
  edAuthorName->OnChange = changed;
  PlaceCaptioned<TZCLLabel>(this, GB1, u"lbSkinDetails", 148, 110, 327, 15, u"Description:");
  edSkinDetails = PlaceControl<TZCLMemo>(this, GB1, u"edSkinDetails", 148, 126, 327, 82);
  edSkinDetails->OnChange = changed;

  GB3 = PlaceControl<TZCLGroupBox>(this, this, u"GB3", 8, 236, 487, 110);
  cbScaleFactors = PlaceControl<TZCLCheckBox>(this, GB3, u"cbScaleFactors", 12, 2, 300, 19);
  cbScaleFactors->SetCaption(u"Supported scale factors");
  cbScaleFactors->OnClick = changed;
  ccbSupportedScaleFactors = PlaceControl<TZCLCheckComboBox>(this, GB3, u"ccbSupportedScaleFactors", 12, 28, 463, 23);
  for (Integer factor = 1; factor <= kScaleFactorCount; ++factor)
    ccbSupportedScaleFactors->GetItems()->Add(ScaleFactorToText(static_cast<TZSEScalingFactor>(factor)));
  ccbSupportedScaleFactors->OnChange = changed;
  CB2 = PlaceControl<TZCLCheckBox>(this, GB3, u"CB2", 12, 58, 463, 19);
  CB2->SetCaption(u"Adjust automatically for unsupported scale factors");
  CB2->OnClick = changed;
  CB3 = PlaceControl<TZCLCheckBox>(this, GB3, u"CB3", 12, 82, 463, 19);
  CB3->SetCaption(u"Adjust automatically for in-between scale factors");
  CB3->OnClick = changed;

  GB4 = PlaceControl<TZCLGroupBox>(this, this, u"GB4", 8, 354, 487, 52);
  CB1 = PlaceCaptioned<TZCLCheckBox>(this, GB4, u"CB1", 12, 24, 463, 19, u"Allow coloration");
  CB1->OnClick = changed;

  GB2 = PlaceCaptioned<TZCLGroupBox>(this, this, u"GB2", 8, 414, 487, 60, u"Compatibility");
  cbCompatibilityMode = PlaceControl<TZCLComboBox>(this, GB2, u"cbCompatibilityMode", 12, 24, 463, 23);
  cbCompatibilityMode->SetMode(cbmList);
  for (Integer mode = cmv300; mode <= cmv500; ++mode)
    cbCompatibilityMode->AddItem(u"ZEPH " + CompatibilityModeToString(static_cast<TZSECompatibilityMode>(mode)),
                                 nullptr);
  cbCompatibilityMode->OnSelect = changed;
}

TZEPHSESkinInfoForm::~TZEPHSESkinInfoForm() { Free(FPreview); }

void TZEPHSESkinInfoForm::LoadSettings() {
  TZSESkinDetails* details = SkinManager()->GetDetails();
  TZSESkinManifest* manifest = SkinManager()->GetManifest();
  edSkinName->SetText(details->GetName());
  edAuthorName->SetText(details->GetAuthor());
  edSkinDetails->SetText(details->GetDescription());
  FPreview->Assign(details->GetPreview());
  CB1->SetChecked(manifest->GetAllowColoration());
  CB2->SetChecked(manifest->GetAutoAdjustForUnsupportedScaleFactors());
  CB3->SetChecked(manifest->GetAutoAdjustForInBetweenScaleFactors());
  cbCompatibilityMode->SetItemIndex(static_cast<Integer>(manifest->GetCompatibilityMode()) - 1);
  const TZSEScaleFactors factors = manifest->GetSupportedScaleFactors();
  cbScaleFactors->SetChecked(!factors.Empty());
  for (Integer factor = 1; factor <= kScaleFactorCount; ++factor)
    ccbSupportedScaleFactors->GetItems()
        ->GetItem(factor - 1)
        ->SetChecked(factors.Contains(static_cast<TZSEScalingFactor>(factor)));
  bSave->SetEnabled(!FPreview->GetEmpty());
}

void TZEPHSESkinInfoForm::SaveSettings() {
  TZSESkinDetails* details = SkinManager()->GetDetails();
  TZSESkinManifest* manifest = SkinManager()->GetManifest();
  details->SetDescription(edSkinDetails->GetText());
  details->SetName(edSkinName->GetText());
  details->SetAuthor(edAuthorName->GetText());
  details->GetPreview()->Assign(FPreview);
  manifest->SetAllowColoration(CB1->GetChecked());
  TZSEScaleFactors factors;
  if (cbScaleFactors->GetChecked())
    for (Integer factor = 1; factor <= kScaleFactorCount; ++factor)
      if (ccbSupportedScaleFactors->GetItems()->GetItem(factor - 1)->GetChecked())
        factors.Include(static_cast<TZSEScalingFactor>(factor));
  manifest->SetSupportedScaleFactors(factors);
  // Without supported factors the engine must adjust by itself.
  manifest->SetAutoAdjustForUnsupportedScaleFactors(factors.Empty() || CB2->GetChecked());
  manifest->SetAutoAdjustForInBetweenScaleFactors(factors.Empty() || CB3->GetChecked());
  if (cbCompatibilityMode->GetItemIndex() >= 0)
    manifest->SetCompatibilityMode(static_cast<TZSECompatibilityMode>(cbCompatibilityMode->GetItemIndex() + 1));
}

void TZEPHSESkinInfoForm::LoadPreview(const String& FileName) {
  TZCLBitmap* loaded = Create<TZCLBitmap>();
  TZCLBitmap* scaled = Create<TZCLBitmap>();
  try {
    loaded->LoadFromFile(FileName);
    scaled->SetSize(kPreviewWidth, kPreviewHeight);
    scaled->GetCanvas()->StretchDraw(TRect(0, 0, kPreviewWidth, kPreviewHeight), loaded);
    FPreview->Assign(scaled);
  } catch (...) {
    Free(scaled);
    Free(loaded);
    throw;
  }
  Free(scaled);
  Free(loaded);
  bSave->SetEnabled(!FPreview->GetEmpty());
  DoModified(false);
}

void TZEPHSESkinInfoForm::Changed(TObject*) { DoModified(false); }

void TZEPHSESkinInfoForm::OpenClick(TObject*) {
  auto* dialog = Create<TZCLFileDialog>(this);
  try {
    dialog->SetFilter(u"Bitmap Image (*.bmp)|*.bmp;");
    if (dialog->Execute(false, GetHandle())) LoadPreview(dialog->GetFileName());
  } catch (...) {
    Free(dialog);
    throw;
  }
  Free(dialog);
}

void TZEPHSESkinInfoForm::SaveClick(TObject*) {
  auto* dialog = Create<TZCLFileDialog>(this);
  try {
    dialog->SetFilter(u"Bitmap Image (*.bmp)|*.bmp;");
    if (dialog->Execute(true, GetHandle())) FPreview->SaveToFile(zcChangeFileExt(dialog->GetFileName(), u".bmp"));
  } catch (...) {
    Free(dialog);
    throw;
  }
  Free(dialog);
}

namespace detail {
void SkinInfoInit() { RegisterClasses({TZEPHSESkinInfoForm::StaticClass()}); }
}  // namespace detail
