#pragma once
// The guideline editor: the orientation and offset of a design-desktop guideline, asked when one
// is added or moved. UI thread.

#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/desktop/ZEPHSE.Desktop.Forward.h"

class TZEPHSEGuidelineEditorDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEGuidelineEditorDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHSEGuidelineEditorDialog(TComponent* AOwner);

  // Orientation 0 is a horizontal line, 1 a vertical one. Offset and Orientation are written on
  // OK only; returns whether OK was chosen.
  static bool Execute(HWND OwnerWindow, Integer& Offset, Integer& Orientation, bool OrientationLocked);

  // The add and move commands of the main window. Both take the position the rulers show; a
  // guideline whose stored offset ends up negative (before the desktop's content) is removed.
  // Add asks with offset 0 and a free orientation, and returns the new guideline (null on Cancel
  // or when it was removed again).
  static TZEPHSEDesignDesktopFormGuideline* AddGuideline(TZEPHSEDesignDesktopFormGuidelines* List,
                                                          HWND OwnerWindow = nullptr);
  // Move keeps the orientation; returns whether OK was chosen (the guideline may then be gone).
  static bool MoveGuideline(TZEPHSEDesignDesktopFormGuideline* Guideline, HWND OwnerWindow = nullptr);

  void Load(Integer Offset, Integer Orientation, bool OrientationLocked);
  Integer GetOffset() const;
  Integer GetOrientation() const;

  TZCLGroupBox* GetOrientationGroup() const { return G1; }
  TZCLRadioBox* GetHorizontalBox() const { return R1; }
  TZCLRadioBox* GetVerticalBox() const { return R2; }
  TZCLSpinEdit* GetOffsetEdit() const { return seOffset; }

 private:
  void seOffsetKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

  TZCLGroupBox* G1;
  TZCLRadioBox* R1;
  TZCLRadioBox* R2;
  TZCLGroupBox* G2;
  TZCLLabel* L1;
  TZCLSpinEdit* seOffset;
  TZCLButton* btnOk;
};

namespace detail {
void GuidelineEditorInit();
}  // namespace detail
