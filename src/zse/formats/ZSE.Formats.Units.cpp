/*
 * Lists the start-up hooks of the current package format and its converters, after an entry that
 * pulls in the script units' table.
 */
#include "zse/formats/ZSE.Formats.Units.h"

#include "zse/formats/ZSE.Formats.Converters.h"
#include "zse/formats/ZSE.Formats.Converters400.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"
#include "zse/script/ZSE.Script.Units.h"

namespace {
const TUnit GZseFormatsUnits[] = {
    UsesUnits(ZseScriptUnits),
    {"ZSE.Formats.Units", nullptr, nullptr},
    {"ZSE.Formats.ZCS5", FormatZCS5Initialize, nullptr},
    {"ZSE.Formats.Converters", FormatConvertersInitialize, nullptr},
    {"ZSE.Formats.Converters400", FormatConverters400Initialize, nullptr},
};
}  // namespace

TUnitList ZseFormatsUnits() { return GZseFormatsUnits; }
