#pragma once
// The music-library preimage's settings: the filter's conditions, its sort fields and limit, and
// the playlist's sorting template. Apply writes everything into the preimage, which then
// resynchronizes its playlist. Texts come from the section "ZEPHMLPreimageDialog".

#include "zeph/musiclibrary/ZEPH.ML.Dialogs.FilterEditor.h"
#include "vcl/VCL.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/datalibrary/ZDL.Forward.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Forward.h"

class TZEPHMLPreimageDialog : public TZEPHMLFilterEditorDialog {
  ZCL_CLASS(TZEPHMLPreimageDialog, TZEPHMLFilterEditorDialog)
 public:
  explicit TZEPHMLPreimageDialog(TComponent* AOwner);

  void Setup(TZEPHMLPlaylistPreimage* Preimage);
  void LoadSortAndLimit(TZDLFilter* Filter);
  void SaveToFilter(TZDLFilter* Filter);
  void UpdateCaption();
  void LocalizeForm() override;
  void UpdateImageLists() override;
  void acOKExecute(TObject* Sender) override;
  void acOKUpdate(TObject* Sender) override;
  void btnApplyClick(TObject* Sender);
  void cbLimitToClick(TObject* Sender);
  void cbSortTemplateClick(TObject* Sender);
  void edSortTemplateButtons0Click(TObject* Sender);

  TZCLPageControlPage* pcpSort = nullptr;
  TZCLPageControlPage* pcpPostProcess = nullptr;
  TCheckBox* cbLimitTo = nullptr;
  TZCLPanel* pnlLimitTo = nullptr;
  TZCLSpinEdit* seLimitTo = nullptr;
  TCheckBox* cbSortTemplate = nullptr;
  TZCLEdit* edSortTemplate = nullptr;
  TZCLLabel* L2 = nullptr;
  TButton* btnApply = nullptr;
  TZEPHMLFieldChooser* FieldChooser = nullptr;

 private:
  TZEPHMLPlaylistPreimage* FPreimage = nullptr;
  String FStorageCaption;
};
