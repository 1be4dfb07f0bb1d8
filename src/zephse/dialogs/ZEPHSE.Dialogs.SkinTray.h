#pragma once
// The tray icon page of the options dialog: a working copy of the loaded skin's tray icons, edited
// in the texture editor and tried out as a real icon in the notification area.

#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"

class TZEPHSESkinTray : public TZEPHOptionsDialogCustomFrameWindow {
  ZCL_CLASS(TZEPHSESkinTray, TZEPHOptionsDialogCustomFrameWindow)
 public:
  explicit TZEPHSESkinTray(TComponent* AOwner);
  ~TZEPHSESkinTray() override;
  static Integer StaticFrameID() { return 43; }
  Integer GetFrameID() const override { return 43; }
  void LoadSettings() override;
  void SaveSettings() override;

  // The working texture's references resolve in the skin's theme.
  TZCLResource* GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) override;

  // Opens the texture editor on the working texture; True when it ended with OK.
  bool EditTexture();
  // The test icon takes the chosen frame of the working texture.
  void UpdateIcon();

  TZCLResourceTexture* GetWorkingTexture() const { return FTexture; }
  TZCLTrayIcon* GetTrayIcon() const { return tiIcon; }
  TZCLGroupBox* GetTestGroup() const { return btnTest; }
  TZCLSpinEdit* GetFrameEdit() const { return seFrame; }
  TZCLButton* GetEditButton() const { return B1; }

 private:
  void EditClick(TObject* Sender);
  void TestChanged(TObject* Sender);
  void FrameChanged(TObject* Sender);

  TZCLResourceTexture* FTexture;
  TZCLButton* B1;
  TZCLGroupBox* btnTest;
  TZCLLabel* lbFrame;
  TZCLSpinEdit* seFrame;
  TZCLTrayIcon* tiIcon;
};

namespace detail {
void SkinTrayInit();
}  // namespace detail
