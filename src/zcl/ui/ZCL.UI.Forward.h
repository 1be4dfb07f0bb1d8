/*
 * Declares these names as incomplete types, which is enough for pointers, references and function
 * signatures; code that calls a member, derives from a class or deletes an object must include the
 * header that defines it.
 */
#pragma once
// The classes of this library that headers name without needing their definitions.

struct IZCLDropSourceDataFiles;
class TZCLAnimation;
class TZCLCustomResourceCollection;
class TZCLDropSource;
class TZCLDropTarget;
class TZCLGlyph;
class TZCLHintWindow;
class TZCLImageList;
class TZCLImageListReplacer;
class TZCLLocalizableForm;
class TZCLResource;
class TZCLResourceCollection;
class TZCLResourceCollectionItem;
class TZCLResourceColor;
class TZCLResourceFont;
class TZCLResourceTexture;
class TZCLSkinImageSet;
class TZCLSkinImageSetItem;
class TZCLSkinImageSetTintedItemList;
class TZCLStyle;
class TZCLStyleContent;
class TZCLStyleHatch;
class TZCLSubControlOptions;
