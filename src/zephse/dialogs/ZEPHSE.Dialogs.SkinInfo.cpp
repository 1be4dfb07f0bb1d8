/*
 * Edits the skin's details (name, author, description, preview picture) together with its manifest
 * settings (scale factors, coloration, compatibility mode). The constructor builds the controls
 * and ties the editable ones to one handler, Changed, which does no more than report a
 * modification. LoadSettings fills the controls from the skin manager and SaveSettings reads them
 * back, so pending values live in the controls themselves. The preview is the exception: it lives
 * in FPreview, and PreviewChanged has to follow whenever that bitmap changes. List entries carry
 * their engine value as tag or object, so positions in a list never stand for values.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinInfo.h"

#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/engine/ZSE.Types.h"

namespace {
// The size of a stored preview: LoadPreview brings a picture to these measures, and the frame on
// the page is built around them.
constexpr Integer kPreviewWidth = 120;
constexpr Integer kPreviewHeight = 90;
// The list offers factors 1 to 12. SaveSettings drops those above 15, so a count beyond that would
// show entries that cannot be saved.
constexpr Integer kScaleFactorCount = 12;
const Char* const kPreviewFilter = u"Bitmap Image (*.bmp)|*.bmp;";

// The compatibility mode an entry of the list carries.
TObject* ModeObject(TZSECompatibilityMode Mode) { return reinterpret_cast<TObject*>(static_cast<NativeInt>(Mode)); }
}  // namespace

TZEPHSESkinInfoForm::TZEPHSESkinInfoForm(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHSESkinInfoForm");
  SetCaption(u"Skin");
  SetClientWidth(503);
  SetClientHeight(511);
  // Has no owner, so the destructor frees it.
  FPreview = Create<TZCLBitmap>();
  const TNotifyEvent changed(this, &TZEPHSESkinInfoForm::Changed);

  GB1 = PlaceCaptioned<TZCLGroupBox>(this, this, u"GB1", 8, 8, 487, 220, u"Details");
  // The preview in a frame (two pixels each side) around its 120 x 90.
  pnlPreview = PlaceControl<TZCLPanel>(this, GB1, u"pnlPreview", 12, 24, kPreviewWidth + 4, kPreviewHeight + 4);
  imPreview = PlaceAligned<TZCLImageBox>(this, pnlPreview, u"imPreview", 0, 0, kPreviewWidth, kPreviewHeight, alClient);
  imPreview->SetFitMode(afmProportionalStretch);
  // Fixes the class of the picture object, which PreviewChanged relies on when it casts GetPicture
  // without a check.
  imPreview->SetPictureClass(TZCLImagePictureGraphic::StaticClass());
  bOpen = PlaceCaptioned<TZCLButton>(this, GB1, u"bOpen", 12, 124, 58, 25, u"Open");
  bOpen->OnClick = {this, &TZEPHSESkinInfoForm::OpenClick};
  bSave = PlaceCaptioned<TZCLButton>(this, GB1, u"bSave", 76, 124, 58, 25, u"Save");
  bSave->OnClick = {this, &TZEPHSESkinInfoForm::SaveClick};
  // Without the shared image data the buttons keep their captions and have no images.
  if (TdmSkinEditorData* data = dmSkinEditorData()) {
    for (TZCLButton* button : {bOpen, bSave}) button->SetImages(data->GetImageList(u"ilActionImages"));
    bOpen->SetImageIndex(0);
    bSave->SetImageIndex(1);
  }
  // Each field under its caption.
  PlaceCaptioned<TZCLLabel>(this, GB1, u"lbSkinName", 148, 22, 327, 15, u"Name:");
  edSkinName = PlaceControl<TZCLEdit>(this, GB1, u"edSkinName", 148, 38, 327, 23);
  edSkinName->OnChange = changed;
  PlaceCaptioned<TZCLLabel>(this, GB1, u"lbAuthorName", 148, 66, 327, 15, u"Author:");
  edAuthorName = PlaceControl<TZCLEdit>(this, GB1, u"edAuthorName", 148, 82, 327, 23);
  edAuthorName->OnChange = changed;
  PlaceCaptioned<TZCLLabel>(this, GB1, u"lbSkinDetails", 148, 110, 327, 15, u"Description:");
  edSkinDetails = PlaceControl<TZCLMemo>(this, GB1, u"edSkinDetails", 148, 126, 327, 82);
  edSkinDetails->SetScrollBars(ssVertical);
  edSkinDetails->OnChange = changed;

  // The group's own check box turns the scale factors on and off with their controls.
  GB3 = PlaceCaptioned<TZCLGroupBox>(this, this, u"GB3", 8, 236, 487, 110, u"Supported scale factors");
  GB3->GetCheckBox()->SetAction(cbaToggleChildrenEnableState);
  GB3->GetCheckBox()->SetVisible(true);
  GB3->OnCheckBoxStateChanged = changed;
  ccbSupportedScaleFactors = PlaceControl<TZCLCheckComboBox>(this, GB3, u"ccbSupportedScaleFactors", 12, 24, 463, 23);
  // The tag holds the factor itself: the entry at position 0 has tag 1, the last, at position 11,
  // has tag 12. Loading and saving go by the tag.
  for (Integer factor = 1; factor <= kScaleFactorCount; ++factor)
    ccbSupportedScaleFactors->GetItems()
        ->Add(ScaleFactorToText(static_cast<TZSEScalingFactor>(factor)))
        ->SetTag(factor);
  ccbSupportedScaleFactors->OnChange = changed;
  CB2 = PlaceControl<TZCLCheckBox>(this, GB3, u"CB2", 12, 56, 463, 19);
  CB2->SetCaption(u"Adjust automatically for unsupported scale factors");
  CB2->OnClick = changed;
  CB3 = PlaceControl<TZCLCheckBox>(this, GB3, u"CB3", 12, 80, 463, 19);
  CB3->SetCaption(u"Adjust automatically for in-between scale factors");
  CB3->OnClick = changed;

  GB4 = PlaceControl<TZCLGroupBox>(this, this, u"GB4", 8, 354, 487, 52);
  CB1 = PlaceCaptioned<TZCLCheckBox>(this, GB4, u"CB1", 12, 24, 463, 19, u"Allow coloration");
  CB1->OnClick = changed;

  GB2 = PlaceCaptioned<TZCLGroupBox>(this, this, u"GB2", 8, 414, 487, 60, u"Compatibility");
  cbCompatibilityMode = PlaceControl<TZCLComboBox>(this, GB2, u"cbCompatibilityMode", 12, 24, 200, 23);
  cbCompatibilityMode->SetMode(cbmList);
  // Runs through the enumeration from cmv300 to cmv500. The object stored with an entry is the
  // mode's number in the shape of a pointer, so it must never be dereferenced or freed.
  for (Integer mode = cmv300; mode <= cmv500; ++mode)
    cbCompatibilityMode->AddItem(u"ZEPH " + CompatibilityModeToString(static_cast<TZSECompatibilityMode>(mode)),
                                 ModeObject(static_cast<TZSECompatibilityMode>(mode)));
  cbCompatibilityMode->OnSelect = changed;
  L2 = PlaceCaptioned<TZCLValidationLabel>(this, GB2, u"L2", 224, 25, 251, 21, u"What is the compatibility mode?");
  L2->SetIcon(vliInformation);
  L2->SetCursor(crHandPoint);
  L2->OnClick = {this, &TZEPHSESkinInfoForm::HelpClick};

  // One dialog serves both opening and saving the preview, so the two share its filter and its MRU
  // ID.
  FileDialog = Create<TZCLFileDialog>(this);
  FileDialog->SetName(u"FileDialog");
  FileDialog->SetFilter(kPreviewFilter);
  FileDialog->SetMRUId(u"SkinDetails");
}

TZEPHSESkinInfoForm::~TZEPHSESkinInfoForm() { Free(FPreview); }

void TZEPHSESkinInfoForm::LoadSettings() {
  TZSESkinDetails* details = SkinManager()->GetDetails();
  TZSESkinManifest* manifest = SkinManager()->GetManifest();
  edSkinName->SetText(details->GetName());
  edAuthorName->SetText(details->GetAuthor());
  edSkinDetails->SetText(details->GetDescription());
  FPreview->Assign(details->GetPreview());
  PreviewChanged();
  CB1->SetChecked(manifest->GetAllowColoration());
  CB2->SetChecked(manifest->GetAutoAdjustForUnsupportedScaleFactors());
  CB3->SetChecked(manifest->GetAutoAdjustForInBetweenScaleFactors());
  // The entry is found by the mode it carries. A mode that is not in the list gives -1, which
  // leaves nothing selected, and SaveSettings then does not touch the manifest's mode.
  cbCompatibilityMode->SetItemIndex(
      cbCompatibilityMode->GetItems()->IndexOfObject(ModeObject(manifest->GetCompatibilityMode())));
  const TZSEScaleFactors factors = manifest->GetSupportedScaleFactors();
  // The manifest has no separate switch for the group: an empty set of factors is what "off"
  // means, both here and in SaveSettings.
  GB3->GetCheckBox()->SetChecked(!factors.Empty());
  TZCLCheckComboBoxItems* items = ccbSupportedScaleFactors->GetItems();
  // Goes through every entry and also clears those not in the set, so no tick remains from an
  // earlier load.
  for (Integer i = 0; i < items->GetCount(); ++i)
    items->GetItem(i)->SetChecked(factors.Contains(static_cast<TZSEScalingFactor>(items->GetItem(i)->GetTag())));
}

void TZEPHSESkinInfoForm::SaveSettings() {
  TZSESkinDetails* details = SkinManager()->GetDetails();
  TZSESkinManifest* manifest = SkinManager()->GetManifest();
  details->SetDescription(edSkinDetails->GetText());
  details->SetName(edSkinName->GetText());
  details->SetAuthor(edAuthorName->GetText());
  details->GetPreview()->Assign(FPreview);
  manifest->SetAllowColoration(CB1->GetChecked());
  // Starts empty and stays so when the group is switched off, or when it is on with nothing
  // ticked. Both cases are stored alike, and the next load shows the group switched off. With the
  // entries tagged 1, 2 and 4 ticked, the set holds just those three.
  TZSEScaleFactors factors;
  TZCLCheckComboBoxItems* items = ccbSupportedScaleFactors->GetItems();
  if (GB3->GetCheckBox()->GetChecked())
    for (Integer i = 0; i < items->GetCount(); ++i)
      // The mask has room for factors up to 15.
      if (const NativeInt factor = items->GetItem(i)->GetTag(); items->GetItem(i)->GetChecked() && factor <= 15)
        factors.Include(static_cast<TZSEScalingFactor>(factor));
  manifest->SetSupportedScaleFactors(factors);
  // Without supported factors the engine must adjust by itself.
  manifest->SetAutoAdjustForUnsupportedScaleFactors(factors.Empty() || CB2->GetChecked());
  // With no factors both flags are stored as true even if CB2 and CB3 are clear, so the next
  // LoadSettings shows the two boxes ticked.
  manifest->SetAutoAdjustForInBetweenScaleFactors(factors.Empty() || CB3->GetChecked());
  // The index is -1 while nothing is selected. There is then no object to read, and the manifest
  // keeps the mode it has.
  if (cbCompatibilityMode->GetItemIndex() >= 0)
    manifest->SetCompatibilityMode(static_cast<TZSECompatibilityMode>(
        reinterpret_cast<NativeInt>(cbCompatibilityMode->GetItems()->GetObjects(cbCompatibilityMode->GetItemIndex()))));
}

// Loading and scaling happen in two temporary bitmaps, and FPreview is assigned last. If the file
// cannot be loaded, the exception leaves the page with its previous picture and without a reported
// change.
void TZEPHSESkinInfoForm::LoadPreview(const String& FileName) {
  TObjectHolder<TZCLBitmap> loaded(Create<TZCLBitmap>());
  TObjectHolder<TZCLBitmap> scaled(Create<TZCLBitmap>());
  loaded->LoadFromFile(FileName);
  scaled->SetSize(kPreviewWidth, kPreviewHeight);
  // Fills the whole 120 x 90 whatever the picture's proportions: one of 240 x 180 is halved both
  // ways, a square one comes out wider than it is high.
  scaled->GetCanvas()->StretchDraw(TRect(0, 0, kPreviewWidth, kPreviewHeight), loaded.Get());
  FPreview->Assign(scaled.Get());
  PreviewChanged();
  DoModified(false);
}

// Brings the image box and the Save button in line with FPreview. An empty bitmap is passed on as
// null, which clears the picture shown, and Save is disabled because there is nothing to write.
void TZEPHSESkinInfoForm::PreviewChanged() {
  static_cast<TZCLImagePictureGraphic*>(imPreview->GetPicture())
      ->GetPicture()
      ->Assign(FPreview->GetEmpty() ? nullptr : FPreview);
  bSave->SetEnabled(!FPreview->GetEmpty());
}

void TZEPHSESkinInfoForm::Changed(TObject*) { DoModified(false); }

void TZEPHSESkinInfoForm::OpenClick(TObject*) {
  if (FileDialog->Execute(false, GetHandle())) LoadPreview(FileDialog->GetFileName());
}

void TZEPHSESkinInfoForm::SaveClick(TObject*) {
  // The extension is forced to match the bitmap that is written: "preview.png" becomes
  // "preview.bmp". What is saved is the page's own picture, even if it has not been applied to the
  // skin yet.
  if (FileDialog->Execute(true, GetHandle())) FPreview->SaveToFile(zcChangeFileExt(FileDialog->GetFileName(), u".bmp"));
}

void TZEPHSESkinInfoForm::HelpClick(TObject*) {
  // A hook that may be unset; the click then does nothing.
  if (HelpCompatibilityMode) HelpCompatibilityMode();
}

namespace detail {
void SkinInfoInit() { RegisterClasses({TZEPHSESkinInfoForm::StaticClass()}); }
}  // namespace detail
