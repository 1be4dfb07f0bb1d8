#pragma once
// The filter editor dialog: a page of filter rows over a data provider and the OK and Cancel
// buttons. Texts come from the language file's section "ZEPHMLFilterEditorDialog".

#include "zcl/ui/ZCL.UI.Forms.h"
#include "vcl/VCL.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/core/ZEPH.Core.Forward.h"
#include "zeph/datalibrary/ZDL.Forward.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Forward.h"

class TZEPHMLFilterEditorDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHMLFilterEditorDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHMLFilterEditorDialog(TComponent* AOwner);

  // The filter control over Provider, first in the filter page's tab order.
  void CreateFilterControl(TZDLDataProvider* Provider);
  void LoadFilter(TZDLFieldFilterGroup* Group);
  void SaveFilter(TZDLFieldFilterGroup* Group);
  virtual bool CanAccept() { return true; }
  void BackgroundResourceChanged(TObject*);
  virtual void acOKExecute(TObject* Sender);
  virtual void acOKUpdate(TObject* Sender);

  TZEPHBackground* Background = nullptr;
  TZCLPageControl* pcTabs = nullptr;
  TZCLPageControlPage* pcpFilter = nullptr;
  TZCLScrollBox* sbFilterControl = nullptr;
  TButton* btnCancel = nullptr;
  TButton* btnOK = nullptr;
  TActionList* alActions = nullptr;
  TAction* acOK = nullptr;
  TZDLFilterControl* FilterControl = nullptr;
};
