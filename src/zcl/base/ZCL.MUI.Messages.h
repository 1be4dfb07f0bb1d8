#pragma once
// The player's numbered messages. The player's units share the language file with the editor but
// number their messages differently (4, 10 and 17 mean other texts to each), so the player's table
// is a section of its own beside the editor's "MSG".

#include "rtl/RTL.Types.h"

inline constexpr const Char* LangPlayerMsgSection = u"ZEPH.MSG";

// A language text, or the built-in Default when the file gives none; for a part, that part of
// Default when the text lacks it. The editor's messages take their defaults the same way.
String LangTextOr(const String& Text, const String& Default);
String LangPartOr(const String& Text, Integer Index, const String& Default);

// Message Number of LangPlayerMsgSection; "" when missing.
String LangGetPlayerMsg(Integer Number);
// The 0-based Index-th "|"-separated part of it.
String LangGetPlayerMsgPart(Integer Number, Integer Index);
// The same with the built-in English text, taken when the language file gives none (the whole
// message, or the part). scripts/write-language-file.py reads Default at the call site: keep it
// a literal.
String LangGetPlayerMsg(Integer Number, const String& Default);
String LangGetPlayerMsgPart(Integer Number, Integer Index, const String& Default);
