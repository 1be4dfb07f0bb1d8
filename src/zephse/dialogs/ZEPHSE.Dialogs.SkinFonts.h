#pragma once
// The embedded fonts page of the options dialog: a working copy of the loaded skin's fonts, which
// Apply hands back to the skin, so the fonts go into the project when it is next saved.

#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZEPHSESkinFontsForm : public TZEPHOptionsDialogCustomFrameWindow {
  ZCL_CLASS(TZEPHSESkinFontsForm, TZEPHOptionsDialogCustomFrameWindow)
 public:
  explicit TZEPHSESkinFontsForm(TComponent* AOwner);
  ~TZEPHSESkinFontsForm() override;
  static Integer StaticFrameID() { return 41; }
  Integer GetFrameID() const override { return 41; }
  // Raises "Cannot assign font, TZSESkinFont.Data is nil" for a skin font without its data.
  void LoadSettings() override;
  void SaveSettings() override;

  // Reads the file whole and adds it under its name without folder and extension.
  void AddFontFile(const String& FileName);
  void RemoveFocusedFont();
  void ClearFonts();

  TZSESkinFonts* GetWorkingFonts() const { return FFonts; }
  TZCLTreeList* GetList() const { return ListView; }
  TZCLButton* GetRemoveButton() const { return bRemoveFont; }
  TZCLButton* GetClearButton() const { return bClear; }
  TZCLFileDialog* GetOpenDialog() const { return OpenDialog; }

 private:
  void RefreshList();
  void UpdateButtons();
  void AddClick(TObject* Sender);
  void RemoveClick(TObject* Sender);
  void ClearClick(TObject* Sender);
  void ListKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void FocusedNodeChanged(TObject* Sender);

  TZSESkinFonts* FFonts;
  TZCLTreeList* ListView;
  TZCLButton *bAddFont, *bClear, *bRemoveFont;
  TZCLFileDialog* OpenDialog;
};

namespace detail {
void SkinFontsInit();
}  // namespace detail
