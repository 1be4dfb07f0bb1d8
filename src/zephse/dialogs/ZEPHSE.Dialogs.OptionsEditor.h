#pragma once
// The editor's own pages of the options dialog: paths, appearance, template, project switches and
// the file association of skin projects (page 44); the design desktop's switches and custom
// colours (page 45, under it). Both edit the live settings and report every change.

#include "os/OS.FileAssociation.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"

class TZEPHSEProjectManager;

// The settings the pages edit; the main window sets them while it initializes.
struct TZEPHSEEditorOptionsTarget {
  TZEPHSEProjectManager* ProjectManager = nullptr;
};
void SetEditorOptionsTarget(const TZEPHSEEditorOptionsTarget& Target);

// The association of skin project files with this program.
TFileAssociation SkinProjectAssociation();

class TZEPHSESkinEditorOptions : public TZEPHOptionsDialogCustomFrameWindow {
  ZCL_CLASS(TZEPHSESkinEditorOptions, TZEPHOptionsDialogCustomFrameWindow)
 public:
  explicit TZEPHSESkinEditorOptions(TComponent* AOwner);
  static Integer StaticFrameID() { return 44; }
  Integer GetFrameID() const override { return 44; }
  void LoadSettings() override;
  void ResetSettings() override;
  void SaveSettings() override;
  void LocalizeForm() override;

  TZCLEdit* GetOutputPathEdit() const { return edOutputPath; }
  TZCLEdit* GetPlayerPathEdit() const { return edPathToPlayer; }
  TZCLFileDialog* GetPlayerDialog() const { return fdDialog; }
  TZCLComboBox* GetProjectsCombo() const { return cbProjects; }
  TZCLComboBox* GetNightModeCombo() const { return cbNightMode; }
  TZCLCheckBox* GetAssociationBox() const { return CB1; }
  TZCLCheckBox* GetBackupBox() const { return CB2; }
  TZCLCheckBox* GetAutoLoadBox() const { return CB3; }

 private:
  void Changed(TObject* Sender);
  void BrowseOutputPath(TObject* Sender);
  void ClearOutputPath(TObject* Sender);
  void BrowsePlayer(TObject* Sender);
  void ClearPlayer(TObject* Sender);
  // Brings the association to the box's state; a failed step is reported by name and the box
  // then shows what is really in place.
  void SaveAssociation();

  TZCLGroupBox *gbPaths, *gbAppearance, *gbProjects, *gbSystem;
  TZCLLabel *L1, *L2;
  TZCLEdit* edOutputPath;
  TZCLEdit* edPathToPlayer;
  TZCLFileDialog* fdDialog;
  TZCLComboBox* cbProjects;
  TZCLComboBox* cbNightMode;
  TZCLCheckBox *CB1, *CB2, *CB3;
};

class TZEPHSEOptionsEditingFrame : public TZEPHOptionsDialogCustomFrameWindow {
  ZCL_CLASS(TZEPHSEOptionsEditingFrame, TZEPHOptionsDialogCustomFrameWindow)
 public:
  explicit TZEPHSEOptionsEditingFrame(TComponent* AOwner);
  static Integer StaticFrameID() { return 45; }
  Integer GetFrameID() const override { return 45; }
  void LoadSettings() override;
  void ResetSettings() override;
  void SaveSettings() override;

  // Swatch Slot (0 desktop background, 1 magnifier gridline, 2 guidelines, 3 texture background)
  // of Mode (0 light, 1 dark).
  TZCLPanel* GetSwatch(Integer Mode, Integer Slot) const { return FSwatches[Mode][Slot]; }
  TAlphaColor GetSwatchColor(Integer Mode, Integer Slot) const { return FColors[Mode][Slot]; }
  void SetSwatchColor(Integer Mode, Integer Slot, TAlphaColor Value);
  TZCLCheckBox* GetCheckBox(Integer Index) const;

 private:
  void Changed(TObject* Sender);
  void SwatchClick(TObject* Sender);
  void SwatchPaint(TObject* Sender);

  TZCLGroupBox *C1, *C2;
  TZCLCheckBox *CB1, *CB3, *CB4, *CB5, *CB6, *CB7;
  TZCLPanel* FSwatches[2][4] = {};
  TAlphaColor FColors[2][4] = {};
};

namespace detail {
void OptionsEditorInit();
}  // namespace detail
