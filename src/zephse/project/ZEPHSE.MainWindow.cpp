/*
 * Gives dialogs the main form's handle and caption, looks up message texts with a fallback, and
 * opens documents with a message box on failure.
 */
#include "zephse/project/ZEPHSE.MainWindow.h"

#include <algorithm>

#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

HWND ZEPHSEMainWindow() {
  // Application or its main form may not exist yet or any more; callers then get a null window or
  // an empty caption.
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

bool ZEPHSEOpenDocument(HWND Owner, const String& Target) {
  if (ShellOpenFileOrURL(Target, String())) return true;
  // Addresses are not looked up on disk, so only a plain path can be reported as missing.
  const bool missing = !zcIsURL(Target) && !StartsText(u"mailto:", Target) && !zcFileExists(Target) &&
                       !zcDirectoryExists(Target);
  const String reason = missing ? u"the file does not exist." : u"no program to open it was found on this desktop.";
  // A message link names its address: the subject and body it carries are no part of what failed.
  String shown = Target;
  // Without a "?" the search gives the largest size value, and the minimum keeps the whole text.
  if (StartsText(u"mailto:", Target)) shown = Target.substr(0, std::min(Target.find(u'?'), Target.size()));
  ShowMessageBox(Owner, u"Cannot open \"" + shown + u"\": " + reason, ZEPHSEMainCaption(), MB_OK | MB_ICONSTOP);
  return false;
}
