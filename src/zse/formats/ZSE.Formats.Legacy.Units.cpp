/*
 * Lists the start-up hooks of the legacy converter and package units after an entry that pulls in
 * the ZseFormatsUnits table, so the current formats stand ahead of the older ones in the list.
 */
#include "zse/formats/ZSE.Formats.Legacy.Units.h"

#include "zse/formats/ZSE.Formats.Legacy.Converter.h"
#include "zse/formats/ZSE.Formats.Legacy.Converters.h"
#include "zse/formats/ZSE.Formats.Legacy.Packages.h"
#include "zse/formats/ZSE.Formats.Units.h"

namespace {
const TUnit GZseFormatsLegacyUnits[] = {
    UsesUnits(ZseFormatsUnits),
    {"ZSE.Formats.Legacy.Units", nullptr, nullptr},
    {"ZSE.Formats.Legacy.Converter", LegacyConverterInitialize, nullptr},
    {"ZSE.Formats.Legacy.Converters", LegacyConvertersInitialize, nullptr},
    {"ZSE.Formats.Legacy.Packages", LegacyPackagesInitialize, nullptr},
};
}  // namespace

TUnitList ZseFormatsLegacyUnits() { return GZseFormatsLegacyUnits; }
