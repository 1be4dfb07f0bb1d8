#include "zephse/project/ZEPHSE.MainWindow.h"

#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"

HWND ZEPHSEMainWindow() {
  TCustomForm* form = Application ? Application->GetMainForm() : nullptr;
  return form ? form->GetHandle() : nullptr;
}

String ZEPHSEMainCaption() {
  TCustomForm* form = Application ? Application->GetMainForm() : nullptr;
  return form ? form->GetCaption() : String();
}

String ZEPHSEMessage(Integer Number, const String& Default) { return LangTextOr(LangGetMsg(Number), Default); }

String ZEPHSEMessagePart(Integer Number, Integer Index, const String& Default) {
  return LangPartOr(LangGetMsg(Number), Index, Default);
}
