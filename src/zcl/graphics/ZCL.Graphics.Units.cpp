/*
 * Lists the graphics library's units as a table of names with optional start and finish hooks,
 * null where a unit has nothing to run, and hands that table out as a unit list.
 */
#include "zcl/graphics/ZCL.Graphics.Units.h"

#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Blend.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Font.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"

namespace {
// A table row has room for one finish hook, so the two teardowns of the blend unit are joined
// here.
void FinalizeBlend() {
  TZCLBlurFilter::Finalize();
  TZCLSoftwareImplBlendMode::Finalize();
}

// The base library's units come first because the graphics units build on them.
const TUnit GZclGraphicsUnits[] = {
    UsesUnits(ZclBaseUnits),
    {"ZCL.Graphics.Units", nullptr, nullptr},
    {"ZCL.Graphics.FontCache", TZCLFontCache::Initialize, TZCLFontCache::Finalize},
    {"ZCL.Graphics.Render.Cairo", nullptr, FinalizeSharedPaintRender},
    {"ZCL.Graphics.Canvas", nullptr, TZCLRegionManager::Finalize},
    {"ZCL.Graphics.Images", TZCLImageFormatRepository::Initialize, TZCLImageFormatRepository::Finalize},
    {"ZCL.Graphics.SkinImage", nullptr, SkinImageFinalize},
    {"ZCL.Graphics.Blend", TZCLSoftwareImplStackBlur::Register, FinalizeBlend},
    {"ZCL.Graphics.Font", nullptr, FinalizeText32},
};
}  // namespace

TUnitList ZclGraphicsUnits() { return GZclGraphicsUnits; }
