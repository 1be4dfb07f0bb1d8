#pragma once
// The player's numbered messages. The player's units share the language file with the editor but
// number their messages differently (4, 10 and 17 mean other texts to each), so the player's table
// is a section of its own beside the editor's "MSG".

#include "rtl/RTL.Types.h"

inline constexpr const Char* LangPlayerMsgSection = u"ZEPH.MSG";

// Message Number of LangPlayerMsgSection; "" when missing.
String LangGetPlayerMsg(Integer Number);
// The 0-based Index-th "|"-separated part of it.
String LangGetPlayerMsgPart(Integer Number, Integer Index);
