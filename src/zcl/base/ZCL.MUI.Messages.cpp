#include "zcl/base/ZCL.MUI.Messages.h"

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.MUI.h"

String LangGetPlayerMsg(Integer Number) {
  return LangFile()->ReadString(LangPlayerMsgSection, IntToStr(Number), String());
}

String LangGetPlayerMsgPart(Integer Number, Integer Index) {
  return LangExtractPart(LangGetPlayerMsg(Number), Index);
}
