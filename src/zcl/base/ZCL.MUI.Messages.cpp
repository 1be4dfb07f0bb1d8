/*
 * Reads the player's numbered texts from their own section of the shared language file, falling
 * back to a built-in text when the file's is empty.
 */
#include "zcl/base/ZCL.MUI.Messages.h"

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.MUI.h"

String LangTextOr(const String& Text, const String& Default) { return Text.empty() ? Default : Text; }

// Both texts are split at the same Index, so Default needs its parts in the same order as the
// file's message.
String LangPartOr(const String& Text, Integer Index, const String& Default) {
  return LangTextOr(LangExtractPart(Text, Index), LangExtractPart(Default, Index));
}

String LangGetPlayerMsg(Integer Number) {
  return LangFile()->ReadString(LangPlayerMsgSection, IntToStr(Number), String());
}

String LangGetPlayerMsgPart(Integer Number, Integer Index) {
  return LangExtractPart(LangGetPlayerMsg(Number), Index);
}

String LangGetPlayerMsg(Integer Number, const String& Default) { return LangTextOr(LangGetPlayerMsg(Number), Default); }

String LangGetPlayerMsgPart(Integer Number, Integer Index, const String& Default) {
  return LangPartOr(LangGetPlayerMsg(Number), Index, Default);
}
