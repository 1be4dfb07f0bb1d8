#pragma once
// The classes of this library that headers name without needing their definitions.

class TZCL2DRender;
class TZCLBitmap;
class TZCLBlurFilter;
class TZCLDib;
class TZCLFont;
class TZCLFontShadow;
class TZCLImage;
class TZCLRect;
class TZCLRegionData;
class TZCLSize;
class TZCLSkinImage;
class TZCLTextLayout;
class TZCLTextLayoutBlockHyperlink;
class TZCLTextLayoutBlockList;
class TZCLTextLayoutExporter;
class TZCLTextLayoutRender;
