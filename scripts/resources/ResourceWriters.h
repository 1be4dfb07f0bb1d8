#pragma once
// The drawn resources under resources/RCDATA, written by the program that draws them: the brand
// box's images (BRANDBOX_IMAGE_LIGHT.bin, BRANDBOX_IMAGE_DARK.bin, BRANDBOX_SEARCH.bin) and the
// stored form of the shared dialogs data module (TDMDIALOGSDATA.txt), and the glyph textures of
// the built-in UI skins (check marks, radio dots, drop-down, spin, sort, expander and scroll arrows,
// the menu gutter's marks, validation icons, the clear button, dock caption and form caption
// glyphs in ZCLDEFAULTSKIN.txt and ZCLDEFAULTSKIN_DARK.txt, redrawn in place; the rest is kept).
// The units of the core must be running. Folder: where the files go (an existing folder).

#include <string>

#include "rtl/RTL.Types.h"

void WriteBrandBoxImages(const String& Folder);
void WriteDialogsDataForm(const String& Folder);
void WriteDefaultSkinGlyphs(const String& Folder);
// The skin's text with its glyph textures redrawn; throws std::runtime_error when one is missing.
std::string RedrawSkinGlyphs(const std::string& SkinText, bool Dark);
