/*
 * Edits a playlist preimage in three tabs: the inherited filter rows, the sort fields, and the
 * options for limit and sorting template. Setup must come first: it remembers the preimage,
 * creates the filter control for its provider and copies the current settings into the controls.
 * Nothing is written back until Apply or OK, which share btnApplyClick and store filter, sort
 * order, limit and template in one update of the preimage before restarting its sync timer. The
 * dialog only borrows the preimage, which has to outlive it.
 */
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.PreimageSettings.h"

#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.Legend.h"
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.Common.h"
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.FilterEditor.Classes.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.Preimage.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.Helpers.h"
#include "zeph/ui/ZEPH.UI.DialogControls.h"

TZEPHMLPreimageDialog::TZEPHMLPreimageDialog(TComponent* AOwner) : TZEPHMLFilterEditorDialog(AOwner) {
  SetName(u"ZEPHMLPreimageDialog");
  SetCaption(u"Music library playlist");
  pcpSort = pcTabs->AddPage(u"Sort");
  pcpSort->SetName(u"pcpSort");
  pcpPostProcess = pcTabs->AddPage(u"Options");
  pcpPostProcess->SetName(u"pcpPostProcess");

  cbLimitTo = ZephAddDialogControl<TCheckBox>(this, pcpPostProcess, u"cbLimitTo", TRect(8, 8, 600, 25), u"Limit to");
  cbLimitTo->OnClick = TNotifyEvent(this, &TZEPHMLPreimageDialog::cbLimitToClick);
  pnlLimitTo = ZephAddDialogControl<TZCLPanel>(this, pcpPostProcess, u"pnlLimitTo", TRect(29, 30, 600, 55));
  pnlLimitTo->SetTransparent(true);
  pnlLimitTo->SetBorders({});
  seLimitTo = ZephAddDialogControl<TZCLSpinEdit>(this, pnlLimitTo, u"seLimitTo", TRect(0, 0, 105, 23));
  // The minimum is 1 because a limit of 0 in the filter means that there is no limit.
  seLimitTo->GetOptionsValue()->SetMinValue(Variant(1));
  seLimitTo->SetValue(Variant(1));
  cbSortTemplate = ZephAddDialogControl<TCheckBox>(this, pcpPostProcess, u"cbSortTemplate", TRect(8, 64, 600, 81),
                                                   u"Sort by template");
  cbSortTemplate->OnClick = TNotifyEvent(this, &TZEPHMLPreimageDialog::cbSortTemplateClick);
  edSortTemplate = ZephAddDialogControl<TZCLEdit>(this, pcpPostProcess, u"edSortTemplate", TRect(29, 86, 600, 107));
  edSortTemplate->SetAnchors(TAnchors{akLeft, akTop, akRight});
  edSortTemplate->SetEnabled(false);
  TZCLEditButton* legend = edSortTemplate->GetButtons()->Add(String());
  legend->SetImageIndex(11);
  legend->OnClick = TNotifyEvent(this, &TZEPHMLPreimageDialog::edSortTemplateButtons0Click);
  L2 = ZephAddDialogControl<TZCLLabel>(this, pcpPostProcess, u"L2", TRect(29, 112, 600, 148),
                                       u"The template decides the order after each synchronization.");
  // The label stays disabled as a greyed hint, and cbSortTemplateClick switches only the edit.
  L2->SetEnabled(false);

  btnApply = ZephAddDialogControl<TButton>(this, Background, u"btnApply", TRect(428, 466, 508, 491), u"Apply");
  btnApply->OnClick = TNotifyEvent(this, &TZEPHMLPreimageDialog::btnApplyClick);
  btnApply->SetTabOrder(0);
  // The base constructor has already added OK and Cancel to the footer, so index 0 puts Apply in
  // front of them.
  Background->GetFooterControls()->Add(btnApply)->SetIndex(0);

  FieldChooser = Create<TZEPHMLFieldChooser>(this);
  FieldChooser->SetParent(pcpSort);
}

void TZEPHMLPreimageDialog::Setup(TZEPHMLPlaylistPreimage* Preimage) {
  FPreimage = Preimage;
  TZEPHMLCustomDataStorage* storage = Preimage->GetDataStorage();
  // This has to precede LoadSortAndLimit, because the inherited LoadFilter does nothing while
  // there is no filter control.
  CreateFilterControl(storage->GetProvider());
  FStorageCaption = storage->GetCaption();
  FieldChooser->SetFields(storage->GetProvider());
  btnApply->SetCaption(TZCLDialogsStrs::ApplyCaption.empty() ? String(u"Apply") : TZCLDialogsStrs::ApplyCaption);
  // Hiding Apply does not stop OK from saving, since acOKExecute calls the click handler directly.
  btnApply->SetVisible(Preimage->GetStorage() != nullptr);
  LoadSortAndLimit(Preimage->GetFilter());
  edSortTemplate->SetText(Preimage->GetSortingTemplate());
  cbSortTemplate->SetChecked(!Preimage->GetSortingTemplate().empty());
  // Setting Checked to the value it already has raises no click, so the handler is called here to
  // bring the edit's enabled state in line.
  cbSortTemplateClick(nullptr);
  UpdateCaption();
  UpdateImageLists();
}

void TZEPHMLPreimageDialog::LoadSortAndLimit(TZDLFilter* Filter) {
  LoadFilter(Filter);
  TZDLSortByList* sortBy = Filter->GetSortBy();
  for (Integer i = 0; i < sortBy->GetCount(); ++i) FieldChooser->AddChosen(sortBy->GetField(i), sortBy->GetDirection(i));
  cbLimitTo->SetChecked(Filter->GetLimit() != 0);
  // A stored limit of 50 gives a ticked box and 50 in the edit. A stored 0 gives an unticked box
  // and a disabled edit showing 1, the lowest value it takes.
  seLimitTo->SetValue(Variant(Integer(Filter->GetLimit() != 0 ? Filter->GetLimit() : 1)));
  cbLimitToClick(nullptr);
}

void TZEPHMLPreimageDialog::SaveToFilter(TZDLFilter* Filter) {
  // All edits share one update bracket, which is closed on the normal and on the exception path,
  // so a failure cannot leave the filter locked in an update.
  Filter->BeginUpdate();
  try {
    SaveFilter(Filter);
    Filter->GetSortBy()->Clear();
    for (Integer i = 0; i < FieldChooser->ChosenCount(); ++i)
      Filter->GetSortBy()->Add(FieldChooser->ChosenField(i), FieldChooser->ChosenDirection(i));
    Filter->SetStart(0);
    // Ticked with 25 stores 25, ticked with 0 or a negative number stores 1, and unticked stores 0
    // for no limit. The clamp comes before the unsigned cast, which would turn -1 into a huge
    // limit.
    Filter->SetLimit(cbLimitTo->GetChecked() ? Cardinal(std::max(1, seLimitTo->GetValue().AsInteger())) : 0u);
  } catch (...) {
    Filter->EndUpdate();
    throw;
  }
  Filter->EndUpdate();
}

void TZEPHMLPreimageDialog::btnApplyClick(TObject*) {
  // Before Setup there is no preimage to write to.
  if (!FPreimage) return;
  FPreimage->BeginUpdate();
  try {
    SaveToFilter(FPreimage->GetFilter());
    // Unticking the box stores an empty template, and Setup shows an empty template as an unticked
    // box. A ticked box with no text therefore comes back unticked.
    FPreimage->SetSortingTemplate(cbSortTemplate->GetChecked() ? edSortTemplate->GetText() : String());
    // A new template alone does not pass through the filter's change handler, so the timer is
    // restarted explicitly. If the filter has restarted it too, the delay just begins again and
    // one synchronization follows.
    FPreimage->RestartSyncTimer();
  } catch (...) {
    FPreimage->EndUpdate();
    throw;
  }
  FPreimage->EndUpdate();
}

void TZEPHMLPreimageDialog::acOKExecute(TObject* Sender) {
  // The settings are stored before the inherited handler sets the modal result.
  btnApplyClick(Sender);
  TZEPHMLFilterEditorDialog::acOKExecute(Sender);
}

void TZEPHMLPreimageDialog::acOKUpdate(TObject* Sender) {
  // The inherited update goes first because Apply, which has no action of its own, copies the
  // state it leaves in acOK.
  TZEPHMLFilterEditorDialog::acOKUpdate(Sender);
  btnApply->SetEnabled(acOK->GetEnabled());
}

void TZEPHMLPreimageDialog::cbLimitToClick(TObject*) { seLimitTo->SetEnabled(cbLimitTo->GetChecked()); }

void TZEPHMLPreimageDialog::cbSortTemplateClick(TObject*) {
  edSortTemplate->SetEnabled(cbSortTemplate->GetChecked());
}

void TZEPHMLPreimageDialog::edSortTemplateButtons0Click(TObject*) {
  // The point is the edit's lower left corner in screen coordinates: for an edit 21 high, (0, 21)
  // is converted, so the popup opens directly under it.
  const TPoint below = edSortTemplate->ClientToScreen(TPoint(0, edSortTemplate->GetHeight()));
  TZEPHFileInfoFormatterLegend::Instance()->PopupForControl(edSortTemplate, below,
                                                             TZEPHPlaylistItemFormatStringFactory::Instance());
}

void TZEPHMLPreimageDialog::LocalizeForm() {
  TZEPHMLFilterEditorDialog::LocalizeForm();
  // The current caption is passed as the default, so the label keeps its text when the language
  // file has no entry.
  L2->SetCaption(LangGet(u"OptionsFrameSort", u"L1", L2->GetCaption()));
  FieldChooser->SetAvailableCaption(
      LangGet(u"ZEPHMLGroupingPresetEditDialog", u"lvAvailable", FieldChooser->GetAvailableCaption()));
  FieldChooser->SetChosenCaption(LangGet(GetLocalizedSection(), u"cbSortBy", u"Sort by"));
  // The title is rebuilt after the inherited localization so that the storage's caption is
  // appended to the translated text.
  UpdateCaption();
}

void TZEPHMLPreimageDialog::UpdateCaption() {
  String caption = LangGet(GetLocalizedSection(), u"Caption", u"Music library playlist");
  // A storage captioned Main gives "Music library playlist - Main". Before Setup the storage
  // caption is empty and the title stands alone.
  if (!FStorageCaption.empty()) caption += u" - " + FStorageCaption;
  SetCaption(caption);
}

// The chooser publishes no image list and the edit's list is set here, so neither is reached by
// the form's walk over published lists: both follow the DPI and the dark mode here.
void TZEPHMLPreimageDialog::UpdateImageLists() {
  TZEPHMLFilterEditorDialog::UpdateImageLists();
  TdmDialogsData* data = dmDialogsData();
  if (!data) return;
  TCustomImageList* images = data->GetSmallImages(this);
  if (FieldChooser) FieldChooser->SetImages(images);
  if (edSortTemplate) edSortTemplate->SetButtonsImages(images);
}
