#pragma once
// The countdown before a power action asked for by a plugin: a small always-on-top window counts
// down from ten seconds and then carries the action out, unless the user cancels; OK carries it
// out at once. Built on the library's standard label, image box, buttons and timer, so that it
// follows the program's appearance; texts come from its section "ZEPHShutdownDialogForm".

#include "vcl/VCL.ActnList.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

enum class TZEPHPowerAction : Byte;

class TZEPHShutdownDialogForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHShutdownDialogForm, TZCLLocalizableForm)
 public:
  explicit TZEPHShutdownDialogForm(TComponent* AOwner);

  // Shows the dialog without making it modal and returns at once; the form frees itself on close.
  static TZEPHShutdownDialogForm* Execute(TZEPHPowerAction Action, bool CloseApplication);
  void LocalizeForm() override;
  // The power glyph the image box shows; null in a program built without its resources.
  TGraphic* GetLogo() const;

  void btnOkClick(TObject* Sender);
  void acCancelExecute(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void tmTimerTimer(TObject* Sender);

  TZCLLabel* lbText;
  TZCLImageBox* imLogo;
  TZCLButton* btnOk;
  TZCLButton* btnCancel;
  TZCLTimer* tmTimer;
  TActionList* Actions;
  TAction* acCancel;

 private:
  void ShowCountdown(Integer Seconds);
  TZEPHPowerAction FPowerAction;
  bool FCloseApplication = false;
};
