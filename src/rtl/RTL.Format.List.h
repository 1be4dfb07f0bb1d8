#pragma once
// Format with an argument list built at run time, of any length (a script's array).

#include <span>

#include "rtl/RTL.Format.h"

String FormatList(StringView Fmt, std::span<const TVarRec> Args);
