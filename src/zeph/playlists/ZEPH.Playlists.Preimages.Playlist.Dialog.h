#pragma once
// The playlist-based preimage's settings: the file name or address of the source playlist
// (typed, chosen or dropped), the two synchronisation options and the sorting template. Texts
// come from the language file's section "ZEPHPlaylistPreimageDialog".

#include <vector>

#include "vcl/VCL.StdCtrls.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/playlists/ZEPH.Playlists.Forward.h"

class TZEPHPlaylistPreimageDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHPlaylistPreimageDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHPlaylistPreimageDialog(TComponent* AOwner);
  void LocalizeForm() override;
  void LoadFrom(TZEPHPlaylistBasedPreimage* Preimage);
  void SaveTo(TZEPHPlaylistBasedPreimage* Preimage);
  // Takes the first file when it is a supported playlist file; ignores the drop otherwise.
  void FilesDropped(const std::vector<String>& Files);
  // The "..." button: a playlist file chosen in the file dialog replaces the source.
  void BrowseForFile();
  // Opens the macro legend under the template edit; the chosen macro goes into it.
  void ShowTemplateLegend();

  TZCLLabel* L1;
  TZCLEdit* edFileURI;
  TCheckBox* CB1;  // synchronise at start-up
  TCheckBox* CB2;  // synchronise on changes (files only)
  TCheckBox* cbSortTemplate;
  TZCLEdit* edSortTemplate;
  TZCLLabel* L2;
  TZCLPanel* pnlFooter;
  TButton* B1;
  TButton* B2;
  TZCLFileDialog* fdFilename;
  TZCLDropTarget* DropTarget;

 private:
  void edFileURIChange(TObject* Sender);
  void edFileURIButtonClick(TObject* Sender);
  void cbSortTemplateClick(TObject* Sender);
  void edSortTemplateButtonClick(TObject* Sender);
  void DropTargetDrop(TZCLDropTarget* Sender, TShiftState Shift, TPoint P, TZCLDropAction Action);
};
