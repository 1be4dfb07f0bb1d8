#pragma once
// The copy-special dialog: which parts of the selected skin element Copy Special puts on the
// clipboard. UI thread.

#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/project/ZEPHSE.Clipboard.h"

// Copy options, one bit each: the clipboard's (Copy Special always adds ZEPHSECopyStandalone).
using TZEPHSECopyOptions = Byte;

class TZEPHSECopySpecialDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSECopySpecialDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHSECopySpecialDialog(TComponent* AOwner);

  // True on OK, with the checked parts plus ZEPHSECopyStandalone; closing the window cancels.
  static bool Execute(TZEPHSECopyOptions& Options, HWND OwnerWindow = nullptr);

  TZEPHSECopyOptions GetOptions() const;
  TZCLCheckBox* GetAllBox() const { return cbAll; }
  // The seven parts, top to bottom.
  TZCLCheckBox* GetPartBox(Integer Index) const { return FParts[Index]; }

 private:
  void AllClick(TObject* Sender);
  void PartClick(TObject* Sender);

  TZCLCheckBox* cbAll;
  TZCLCheckBox* cbBindings;
  TZCLCheckBox* cbPosition;
  TZCLCheckBox* cbColors;
  TZCLCheckBox* cbFonts;
  TZCLCheckBox* cbTextures;
  TZCLCheckBox* cbUsedObjects;
  TZCLCheckBox* cbAllOther;
  TZCLCheckBox* FParts[7];
  TZCLButton* btnOk;
};

namespace detail {
void CopySpecialInit();
}  // namespace detail
