/*
 * Shows and edits the settings of a preimage that follows another playlist. The caller fills the
 * form with LoadFrom, shows it modally and calls SaveTo only after OK, so the controls hold the
 * pending values until then. The source can be typed, browsed for or dropped, and all three ways
 * end in the text of edFileURI, whose change handler decides which controls are available.
 */
#include "zeph/playlists/ZEPH.Playlists.Preimages.Playlist.Dialog.h"

#include <memory>

#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.Legend.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Playlist.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.Helpers.h"
#include "zeph/ui/ZEPH.UI.DialogControls.h"

TZEPHPlaylistPreimageDialog::TZEPHPlaylistPreimageDialog(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHPlaylistPreimageDialog");
  SetCaption(u"Playlist");
  SetClientWidth(560);
  SetClientHeight(400);
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poOwnerFormCenter);
  L1 = ZephAddDialogControl<TZCLLabel>(this, this, u"L1", TRect(8, 8, 552, 24), u"Playlist file or address:");
  edFileURI = ZephAddDialogControl<TZCLEdit>(this, this, u"edFileURI", TRect(8, 28, 552, 49));
  edFileURI->GetButtons()->Add(u"...")->OnClick = TNotifyEvent(this, &TZEPHPlaylistPreimageDialog::edFileURIButtonClick);
  // Attached before any text is set, so later changes of the source reach the handler.
  edFileURI->OnChange = TNotifyEvent(this, &TZEPHPlaylistPreimageDialog::edFileURIChange);
  CB1 = ZephAddDialogControl<TCheckBox>(this, u"CB1", TRect(8, 60, 552, 77), u"Synchronize on startup");
  CB2 = ZephAddDialogControl<TCheckBox>(this, u"CB2", TRect(8, 82, 552, 99), u"Synchronize on changes");
  // The check boxes' dependent controls start disabled; the handlers enable them once there is a
  // state to judge by.
  CB2->SetEnabled(false);
  cbSortTemplate = ZephAddDialogControl<TCheckBox>(this, u"cbSortTemplate", TRect(8, 110, 552, 127), u"Sort by template");
  cbSortTemplate->OnClick = TNotifyEvent(this, &TZEPHPlaylistPreimageDialog::cbSortTemplateClick);
  edSortTemplate = ZephAddDialogControl<TZCLEdit>(this, this, u"edSortTemplate", TRect(24, 132, 552, 153));
  edSortTemplate->GetButtons()->Add(u"...")->OnClick =
      TNotifyEvent(this, &TZEPHPlaylistPreimageDialog::edSortTemplateButtonClick);
  edSortTemplate->SetEnabled(false);
  L2 = ZephAddDialogControl<TZCLLabel>(this, this, u"L2", TRect(24, 160, 552, 196),
                                       u"The template decides the order after each synchronization.");
  L2->SetEnabled(false);
  pnlFooter = ZephAddDialogControl<TZCLPanel>(this, this, u"pnlFooter", TRect(0, 360, 560, 400));
  pnlFooter->SetAlign(alBottom);
  B1 = ZephAddDialogControl<TButton>(this, pnlFooter, u"B1", TRect(388, 8, 468, 33), u"OK");
  B1->SetDefault(true);
  // The modal result closes the form and is what the caller compares with mrOk.
  B1->SetModalResult(mrOk);
  B2 = ZephAddDialogControl<TButton>(this, pnlFooter, u"B2", TRect(472, 8, 552, 33), u"Cancel");
  B2->SetCancel(true);
  B2->SetModalResult(mrCancel);
  // The form is passed as the owner component, so the file dialog is freed along with it.
  fdFilename = Create<TZCLFileDialog>(static_cast<TComponent*>(this));
  DropTarget = Create<TZCLDropTarget>(this);
  DropTarget->SetTarget(edFileURI);
  DropTarget->OnDrop = TZCLDropTargetDropEvent(this, &TZEPHPlaylistPreimageDialog::DropTargetDrop);
  // Brings the buttons in line with the empty edit: OK is disabled until there is a source. The
  // handlers ignore their sender, so null will do.
  edFileURIChange(nullptr);
}

void TZEPHPlaylistPreimageDialog::LocalizeForm() {
  // The inherited call comes first, so the shared button captions set below replace whatever it
  // gave B1 and B2.
  inherited::LocalizeForm();
  B1->SetCaption(TZCLDialogsStrs::ButtonCaptions[dbOK]);
  B2->SetCaption(TZCLDialogsStrs::ButtonCaptions[dbCancel]);
  // This text is borrowed from another section; the present caption serves as the default.
  L2->SetCaption(LangGet(u"OptionsFrameSort", u"L1", L2->GetCaption()));
}

void TZEPHPlaylistPreimageDialog::LoadFrom(TZEPHPlaylistBasedPreimage* Preimage) {
  edFileURI->SetText(Preimage->GetURI());
  CB1->SetChecked(Preimage->GetAutoSyncOnStartup());
  CB2->SetChecked(Preimage->GetAutoSyncOnChanges());
  edSortTemplate->SetText(Preimage->GetSortingTemplate());
  // There is no separate flag for sorting: a template that is not empty means the box is checked.
  cbSortTemplate->SetChecked(!Preimage->GetSortingTemplate().empty());
  // Both handlers are called directly, so the enabled states are right even if setting the values
  // raised no event.
  cbSortTemplateClick(nullptr);
  edFileURIChange(nullptr);
}

void TZEPHPlaylistPreimageDialog::SaveTo(TZEPHPlaylistBasedPreimage* Preimage) {
  Preimage->SetAutoSyncOnStartup(CB1->GetChecked());
  Preimage->SetAutoSyncOnChanges(CB2->GetChecked());
  // An unchecked box stores an empty template, so text left in the edit is not kept and the box is
  // clear when the dialog next opens.
  Preimage->SetSortingTemplate(cbSortTemplate->GetChecked() ? edSortTemplate->GetText() : String());
  Preimage->SetURI(edFileURI->GetText());
}

void TZEPHPlaylistPreimageDialog::FilesDropped(const std::vector<String>& Files) {
  if (Files.empty()) return;
  // Only the first file counts: a song dropped together with a playlist changes nothing if the
  // song comes first.
  if (GetFileManager()->GetKnownFormats()->IsSupported(Files.front(), zfkmPlaylists)) edFileURI->SetText(Files.front());
}

void TZEPHPlaylistPreimageDialog::BrowseForFile() {
  fdFilename->SetFilter(GetFileManager()->GetKnownFormats()->GetFilter(zfkmPlaylists, true));
  const String current = edFileURI->GetText();
  // An address is no file name, so the file dialog then starts with an empty name.
  fdFilename->SetFileName(zcIsURL(current) ? String() : current);
  // Cancelling the file dialog leaves the current source in place.
  if (fdFilename->Execute(false, GetHandle())) edFileURI->SetText(fdFilename->GetFileName());
}

void TZEPHPlaylistPreimageDialog::ShowTemplateLegend() {
  // The point (0, height) is the lower left corner of the edit, converted to screen coordinates
  // for the popup.
  const TPoint below = edSortTemplate->ClientToScreen(TPoint(0, edSortTemplate->GetHeight()));
  TZEPHFileInfoFormatterLegend::Instance()->PopupForControl(edSortTemplate, below,
                                                             TZEPHPlaylistItemFormatStringFactory::Instance());
}

void TZEPHPlaylistPreimageDialog::edFileURIChange(TObject*) {
  const String text = edFileURI->GetText();
  // Only a file can be watched, so an address disables the box. Its check mark is left alone and
  // returns to use when a file name is entered.
  CB2->SetEnabled(!zcIsURL(text));
  B1->SetEnabled(!text.empty());
}

void TZEPHPlaylistPreimageDialog::edFileURIButtonClick(TObject*) { BrowseForFile(); }

void TZEPHPlaylistPreimageDialog::cbSortTemplateClick(TObject*) {
  edSortTemplate->SetEnabled(cbSortTemplate->GetChecked());
}

void TZEPHPlaylistPreimageDialog::edSortTemplateButtonClick(TObject*) { ShowTemplateLegend(); }

void TZEPHPlaylistPreimageDialog::DropTargetDrop(TZCLDropTarget* Sender, TShiftState, TPoint, TZCLDropAction) {
  auto list = std::make_unique<TZCLStringList>();
  // A drop that yields no file list is ignored.
  if (!Sender->GetFiles(list.get())) return;
  std::vector<String> files;
  for (Integer i = 0; i < list->GetCount(); ++i) files.push_back(list->GetStrings(i));
  FilesDropped(files);
}
