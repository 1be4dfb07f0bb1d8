/*
 * Checks the engine's skin support: scale factors, the skin manifest, themes with their styles and
 * images, localizations and custom settings. The tests build their objects by hand, pass them
 * through XML nodes, an in-memory INI file or small generated bitmaps, and compare what comes
 * back. Themes are created with a null owner, so a test that makes one also frees it. The image
 * tests first clear a style's image set, fill it with solid-coloured frames through AddFrames, and
 * then ask the theme for lists, icons or arrows, so the pixel and size expectations depend on
 * those frames alone.
 */
#include <gtest/gtest.h>

#include "zcl/base/ZCL.FileFormats.INI.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Hints.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Dpi is the percentage applied to 96: 125% gives 96 * 1.25 = 120. sfAuto stands for no fixed
// size, so both conversions give 0 for it.
TEST(ScaleFactors, PercentDpiTextAndOrder) {
  struct {
    TZSEScalingFactor Factor;
    Integer Percent;
    Integer Dpi;
  } cases[] = {{sfAuto, 0, 0},    {sf100, 100, 96},  {sf125, 125, 120}, {sf175, 175, 168},
               {sf250, 250, 240}, {sf300, 300, 288}, {sf500, 500, 480}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleFactorToPercent(c.Factor), c.Percent);
    EXPECT_EQ(ScaleFactorToDPI(c.Factor), c.Dpi);
  }
  EXPECT_EQ(ScaleFactorToText(sf125), u"125% / 120 dpi");
  // The list comes out ascending whatever order the factors are written in, and sfAuto is left out
  // because it names no size.
  EXPECT_EQ(ScaleFactorsToList({sf200, sfAuto, sf100, sf150}), (std::vector<TZSEScalingFactor>{sf100, sf150, sf200}));
}

// GetScaling returns the DPI the skin will work at and the ratio for its images. When images are
// scaled, the skin DPI equals the target and the ratio is target over source: 192 from sf150 (144
// dpi) gives 192/144 = 4/3. When scaling is switched off for the case at hand, the skin DPI is
// that of the factor picked and the ratio is 1/1. For target 144 between 96 and 192 both distances
// are 48, and 96 wins.
TEST(SkinManifest, ScalingPicksTheFactorAndTheRatio) {
  struct {
    TZSEScaleFactors Factors;
    bool InBetween;
    bool Unsupported;
    Integer Target;
    Integer SkinDpi, Numerator, Denominator;
  } cases[] = {
      {{}, true, true, 144, 144, 3, 2},               // no factors: 100% images scaled
      {{sf100, sf200}, true, true, 144, 144, 3, 2},   // in-between: the 100% ones scaled up
      {{sf100, sf200}, false, true, 144, 96, 1, 1},   // nearest, the tie to the earlier one
      {{sf100, sf200}, false, true, 180, 192, 1, 1},  // nearest
      {{sf100, sf150}, true, true, 192, 192, 4, 3},   // beyond the largest: scaled
      {{sf100, sf150}, true, false, 192, 144, 1, 1},  // beyond the largest: as it is
      {{sf125, sf200}, true, true, 96, 96, 4, 5},     // below the smallest: scaled down
      {{sf100, sf200}, true, true, 192, 192, 1, 1},   // exactly supported
  };
  for (const auto& c : cases) {
    TZSESkinManifest m;
    m.SetSupportedScaleFactors(c.Factors);
    m.SetAutoAdjustForInBetweenScaleFactors(c.InBetween);
    m.SetAutoAdjustForUnsupportedScaleFactors(c.Unsupported);
    Integer skin = 0, num = 0, den = 0;
    m.GetScaling(c.Target, skin, num, den);
    EXPECT_EQ(skin, c.SkinDpi) << c.Target;
    EXPECT_EQ(num, c.Numerator) << c.Target;
    EXPECT_EQ(den, c.Denominator) << c.Target;
  }
}

// Covers the text forms the manifest accepts: booleans as a word in any case or as a digit,
// factors as a bracketed set of names, and the compatibility mode as a number, where 2 reads as
// cmv350. AutoAdjustForUnsupportedScaleFactors is not among the attributes set, so the True
// expected for it is its default.
TEST(SkinManifest, AttributesOfTheSkinElement) {
  TZCLXMLNode skin;
  TZCLXMLAttributes* a = skin.GetAttributes();
  a->SetValue(u"ID", u"Night");
  a->SetValue(u"AllowColoration", u"TRUE");
  a->SetValue(u"ScaleFactors", u"[sf100,sf200]");
  a->SetValue(u"AutoAdjustForInBetweenScaleFactors", u"0");
  a->SetValue(u"CompatibilityMode", u"2");
  TZSESkinManifest m;
  m.LoadFromXML(&skin);
  EXPECT_EQ(m.GetID(), u"Night");
  EXPECT_TRUE(m.GetAllowColoration());
  EXPECT_EQ(m.GetSupportedScaleFactors(), (TZSEScaleFactors{sf100, sf200}));
  EXPECT_FALSE(m.GetAutoAdjustForInBetweenScaleFactors());
  EXPECT_TRUE(m.GetAutoAdjustForUnsupportedScaleFactors());
  EXPECT_EQ(m.GetCompatibilityMode(), cmv350);

  // A saved manifest has to read back to the same values. The text itself is normalised:
  // AllowColoration was read from TRUE and is written as 1.
  TZCLXMLNode out;
  m.SaveToXML(&out);
  TZSESkinManifest back;
  back.LoadFromXML(&out);
  EXPECT_EQ(back.GetSupportedScaleFactors(), m.GetSupportedScaleFactors());
  EXPECT_FALSE(back.GetAutoAdjustForInBetweenScaleFactors());
  EXPECT_EQ(out.GetAttributes()->GetValue(u"AllowColoration"), u"1");

  // No factors: no factor attributes; undefined mode: no mode attribute. Damaged values read as
  // their defaults.
  m.SetSupportedScaleFactors({});
  m.SetCompatibilityMode(cmvUndefined);
  // The node still carries ScaleFactors from the first save, so saving must delete attributes that
  // no longer apply. Merely not writing them would leave the old values behind.
  m.SaveToXML(&out);
  for (const Char* name : {u"ScaleFactors", u"AutoAdjustForInBetweenScaleFactors",
                           u"AutoAdjustForUnsupportedScaleFactors", u"CompatibilityMode"})
    EXPECT_FALSE(out.GetAttributes()->Exists(name)) << StringToUTF8(name);
  // One unknown name spoils the whole set: sf100 is valid, yet the result is empty and not
  // {sf100}. The mode 77 lies outside the known ones and becomes cmvUndefined, and "yes" does not
  // count as true.
  a->SetValue(u"ScaleFactors", u"[sf100,sf999]");
  a->SetValue(u"CompatibilityMode", u"77");
  a->SetValue(u"AllowColoration", u"yes");
  m.LoadFromXML(&skin);
  EXPECT_TRUE(m.GetSupportedScaleFactors().Empty());
  EXPECT_EQ(m.GetCompatibilityMode(), cmvUndefined);
  EXPECT_FALSE(m.GetAllowColoration());
}

// Adds a colour under the given ID and returns it for further changes. The cast holds because Add
// is told to create exactly this class. The collection keeps the resource, so callers do not free
// it.
TZCLResourceColor* AddColor(TZCLCustomResourceCollection* C, const String& ID, TAlphaColor Value) {
  auto* r = static_cast<TZCLResourceColor*>(C->GetItems()->Add(ID, TZCLResourceColor::StaticClass()));
  r->SetValue(Value);
  return r;
}

TEST(SkinTheme, XmlRoundTripOfItemsAndStyles) {
  TZSESkinTheme* theme = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
  AddColor(theme, u"Hint.Colors.Text", 0xFFFF0000);
  // Opacity ends up in the alpha byte: 0xFF at opacity 128 becomes 0x80, which is why the reloaded
  // colour is expected to be 0x80102030.
  AddColor(theme, u"Skin.Colors.Accent", 0xFF102030)->SetOpacity(128);
  theme->GetStyleMenu()->GetGlyphsDrawOptions()->SetAutoColoration(true);
  theme->GetStyleHint()->GetColorTextHyperlink()->SetValue(0xFF0000FF);

  TZCLXMLDocument doc;
  {
    // The schema lives only for this block, and loading below gets a fresh one. Whatever the
    // reload needs must therefore be in the document itself.
    TZSESchema schema;
    theme->SaveToXML(&schema, &doc);
  }
  TZSESkinTheme* back = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
  {
    TZSESchema schema;
    back->LoadFromXML(&schema, &doc);
  }
  // Just the two added colours count as items. The menu and hint settings travel with their styles
  // and are checked separately below.
  ASSERT_EQ(back->GetItems()->GetCount(), 2);
  auto* accent = static_cast<TZCLResourceColor*>(
      back->GetItems()->FindResource(u"Skin.Colors.Accent", TZCLResourceColor::StaticClass()));
  ASSERT_NE(accent, nullptr);
  EXPECT_EQ(accent->GetValue(), 0x80102030u);
  EXPECT_TRUE(back->GetStyleMenu()->GetGlyphsDrawOptions()->GetAutoColoration());
  EXPECT_EQ(back->GetStyleHint()->GetColorTextHyperlink()->GetValue(), 0xFF0000FFu);
  // The hint style resolves its slots through the theme.
  EXPECT_EQ(back->GetStyleHint()->GetColorText()->GetValue(), 0xFFFF0000u);

  // A document without properties empties the theme and resets the styles.
  TZCLXMLDocument empty;
  {
    TZSESchema schema;
    back->LoadFromXML(&schema, &empty);
  }
  EXPECT_EQ(back->GetItems()->GetCount(), 0);
  EXPECT_FALSE(back->GetStyleMenu()->GetGlyphsDrawOptions()->GetAutoColoration());
  Free(back);
  Free(theme);
}

// The window is never handed the theme. Its style looks up the ID "Hint.Colors.Text" in whichever
// theme is current, so SetCurrent is all that links the two.
TEST(SkinTheme, SkinHintWindowsResolveThroughTheCurrentTheme) {
  TZSESkinTheme* theme = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
  AddColor(theme, u"Hint.Colors.Text", 0xFF00FF00);
  TZSESkinTheme::SetCurrent(theme);
  auto* window = Create<TZSEHintWindow>(static_cast<TComponent*>(nullptr));
  EXPECT_EQ(window->GetStyle()->GetColorText()->GetValue(), 0xFF00FF00u);
  // A change of the theme reaches the window's style.
  static_cast<TZCLResourceColor*>(
      theme->GetItems()->FindResource(u"Hint.Colors.Text", TZCLResourceColor::StaticClass()))
      ->SetValue(0xFF0000FF);
  EXPECT_EQ(window->GetStyle()->GetColorText()->GetValue(), 0xFF0000FFu);
  Free(window);
  Free(theme);
  // Freeing the current theme must also clear the global pointer, or later users of GetCurrent
  // would reach a destroyed object.
  EXPECT_EQ(TZSESkinTheme::GetCurrent(), nullptr);
}

// Without a wished name the ID is "Skin.", the kind of resource and ".New". Once that is taken, a
// number starting at 1 is appended until the ID is free: New, New1, New2.
TEST(SkinTheme, GeneratedIdentifiersAreUnused) {
  TZSESkinTheme* theme = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
  EXPECT_EQ(theme->GenerateResourceID(TZCLResourceTexture::StaticClass()), u"Skin.Texture.New");
  theme->GetItems()->Add(u"Skin.Texture.New", TZCLResourceTexture::StaticClass());
  EXPECT_EQ(theme->GenerateResourceID(TZCLResourceTexture::StaticClass()), u"Skin.Texture.New1");
  theme->GetItems()->Add(u"Skin.Texture.New1", TZCLResourceTexture::StaticClass());
  EXPECT_EQ(theme->GenerateResourceID(TZCLResourceTexture::StaticClass()), u"Skin.Texture.New2");
  // A wished name that is not in use comes back unchanged, without prefix or number.
  EXPECT_EQ(theme->GenerateResourceID(TZCLResourceColor::StaticClass(), u"Mine"), u"Mine");
  // The engine's own font and texture are named as the skin shows them.
  EXPECT_EQ(theme->GenerateResourceID(TZSEFont::StaticClass()), u"Skin.FontEx.New");
  EXPECT_EQ(theme->GenerateResourceID(TZSETexture::StaticClass()), u"Skin.TextureEx.New");
  // A menu style change marks the glyph lists for rebuilding.
  theme->GetStyleMenu()->GetGlyphsDrawOptions()->SetAutoColoration(true);
  theme->GetStyleMenu()->Reset();
  EXPECT_TRUE(theme->GetImageListsInvalid());
  Free(theme);
}

// Files are added under their file name but searched for by language name, without the extension
// and in any case.
TEST(SkinLocalizations, LookupIgnoresCaseAndFallsBackToTheDefault) {
  TZSECustomLocalizations l;
  l.Add(u"Deutsch.lng")->WriteString(u"s", u"k", u"Hallo");
  TZCLIniFile* file = nullptr;
  EXPECT_TRUE(l.Find(u"DEUTSCH", file));
  EXPECT_EQ(file->ReadString(u"s", u"k", u""), u"Hallo");
  // The pointer still holds the German file from the search before, so a failed search has to
  // reset it to null itself.
  EXPECT_FALSE(l.Find(u"Francais", file));
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(l.FindDefault(file));  // no English file: failure
  l.Add(u"English.lng")->WriteString(u"s", u"k", u"Hello");
  ASSERT_TRUE(l.FindDefault(file));
  EXPECT_EQ(file->ReadString(u"s", u"k", u""), u"Hello");
  EXPECT_EQ(l.GetNames(0), u"Deutsch");
  EXPECT_EQ(l.GetNames(1), u"English");

  // Assign copies the files and not just the pointers to them: the text is equal, but the file
  // object found in the copy differs from the one in the source.
  TZSECustomLocalizations copy;
  copy.Assign(l);
  ASSERT_EQ(copy.GetCount(), 2);
  ASSERT_TRUE(copy.Find(u"deutsch", file));
  EXPECT_NE(file, l.GetFiles(0));
  EXPECT_EQ(file->ReadString(u"s", u"k", u""), u"Hallo");
}

// Loading replaces the pairs held so far, so "Stale" disappears and the count is 2, not 3. Saving
// makes the custom section match the pairs: a removed key is deleted from the file as well, while
// other sections stay as they were.
TEST(SkinSettings, CustomSectionLoadsAndSavesThePairs) {
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  ini->WriteString(u"custom", u"Mode", u"compact");
  ini->WriteString(u"custom", u"Opacity", u"80");
  ini->WriteString(u"other", u"Keep", u"1");
  TZSECustomSettings settings;
  settings.AddString(u"Stale", u"x");
  settings.ConfigLoad(ini);
  EXPECT_EQ(settings.GetCount(), 2);
  EXPECT_EQ(settings.GetValue(u"Mode"), u"compact");
  settings.SetValue(u"Mode", u"full");
  settings.Remove(u"Opacity");
  settings.ConfigSave(ini);
  EXPECT_EQ(ini->ReadString(u"custom", u"Mode", u""), u"full");
  // The fallback "gone" can be returned only if the key is really absent, which tells a deleted
  // pair from one left with an old value.
  EXPECT_EQ(ini->ReadString(u"custom", u"Opacity", u"gone"), u"gone");
  EXPECT_EQ(ini->ReadString(u"other", u"Keep", u""), u"1");
  Free(ini);
}

}  // namespace

namespace {
// An item whose frames (stacked vertically) are filled with the colours given, one per frame.
void AddFrames(TZCLSkinImageSet* Set, Integer DPI, Integer Size, std::vector<TZCLPixel32> Colors) {
  const Integer n = Integer(Colors.size());
  // The frames form one strip, Size wide and Size * n high. Two frames of size 4 make 4 x 8 = 32
  // pixels, the first 16 in the first colour.
  std::vector<TZCLPixel32> px(size_t(Size * Size * n));
  for (Integer f = 0; f < n; ++f)
    std::fill(px.begin() + f * Size * Size, px.begin() + (f + 1) * Size * Size, Colors[size_t(f)]);
  TZCLSkinImageSetItem* item = Set->Add(DPI);
  item->LoadFromBits(px.data(), Size, Size * n);
  // Layout and frame count tell the item how to cut the strip; the pixels alone do not show where
  // a frame ends.
  item->SetLayout(ilVertical);
  item->SetFrameCount(n);
}
}  // namespace

TEST(SkinTheme, MenuImagesAreBuiltPerDPIFromTheGlyphFrames) {
  TZSESkinTheme* theme = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
  TZSESkinTheme* empty = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
  // With no glyph images there is nothing to build, and the answer is null instead of an empty
  // list.
  EXPECT_EQ(empty->GetMenuImages(96), nullptr);
  Free(empty);
  TZCLSkinImageSet* set = theme->GetStyleMenu()->GetGlyphs()->GetImageSet();
  set->ClearItems();
  // The channels are given as blue, green, red, alpha, so {0, 0, 255, 255} is red and reads back
  // as 0xFFFF0000.
  const TZCLPixel32 red{0, 0, 255, 255}, blue{255, 0, 0, 255};
  AddFrames(set, 96, 4, {red, blue});
  AddFrames(set, 192, 8, {red, blue});
  struct Case { Integer DPI, SourceDPI, Size; };
  // The glyphs come from the image set's item for a nearby DPI and keep its size. 144 lies 48 from
  // both 96 and 192 and gets the 96 images; 150 is closer to 192 (42 against 54); 480 gets the
  // largest there is.
  for (const Case& c : {Case{96, 96, 4}, Case{144, 96, 4}, Case{150, 192, 8}, Case{480, 192, 8}}) {
    TZCLImageList* list = theme->GetMenuImages(c.DPI);
    ASSERT_NE(list, nullptr) << c.DPI;
    EXPECT_EQ(list->GetSourceDPI(), c.SourceDPI) << c.DPI;
    EXPECT_EQ(list->GetWidth(), c.Size);
    EXPECT_EQ(list->GetHeight(), c.Size);
    ASSERT_EQ(list->GetCount(), 2);
    // Frames stacked vertically become the images in order.
    EXPECT_EQ(list->GetImagePixels(0)[0], 0xFFFF0000u);
    EXPECT_EQ(list->GetImagePixels(1)[0], 0xFF0000FFu);
  }
  // Four requests leave two lists, because lists are shared by source DPI: 96 and 144 use one, 150
  // and 480 the other.
  EXPECT_EQ(theme->GetMenuImageListCount(), 2);

  TBitmap icon;
  // The glyphs have two frames, so index 1 yields an icon and index 5 fails. The tray icon texture
  // has no image here, so even index 0 fails.
  EXPECT_TRUE(TZSESkinTheme::GetTrayIcon(theme->GetStyleMenu()->GetGlyphs(), 1, &icon));
  EXPECT_FALSE(TZSESkinTheme::GetTrayIcon(theme->GetStyleMenu()->GetGlyphs(), 5, &icon));
  EXPECT_FALSE(TZSESkinTheme::GetTrayIcon(theme->GetStyleMisc()->GetTrayIcons(), 0, &icon));
  Free(theme);
}

TEST(SkinTheme, ResettingTheMenuStyleDropsTheGlyphImageListsAndRefreshesItsMirror) {
  TZSESkinTheme* theme = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
  TZSESkinThemeStyleMenu* menu = theme->GetStyleMenu();
  menu->GetGlyphs()->GetImageSet()->ClearItems();
  AddFrames(menu->GetGlyphs()->GetImageSet(), 96, 4, {TZCLPixel32{0, 0, 255, 255}});
  // Asking for the images builds the lists and leaves them marked as valid, the state the reset
  // below has to undo.
  ASSERT_NE(theme->GetMenuImages(96), nullptr);
  ASSERT_FALSE(theme->GetImageListsInvalid());
  // This pointer is taken before the reset and walked after it, so the reset must refresh the
  // contents of the same items object and not replace the object.
  TZCLResourceCollectionItems* mirror = menu->GetPrivateCollection()->GetItems();
  ASSERT_GT(mirror->GetCount(), 0);
  // The reset frees the glyph texture with its images; nothing may still stand on them.
  menu->Reset();
  EXPECT_TRUE(theme->GetImageListsInvalid());
  EXPECT_EQ(theme->GetMenuImages(96), nullptr);
  for (Integer i = 0; i < mirror->GetCount(); ++i) {
    TZCLResource* r = mirror->GetItem(i)->GetItemResource();
    ASSERT_NE(r, nullptr);
    if (r->GetDefaultID() == u"Menu.Textures.Glyphs") { EXPECT_TRUE(static_cast<TZCLResourceTexture*>(r)->IsEmpty()); }
  }
  theme->GetStyleHint()->Reset();
  EXPECT_GT(theme->GetStyleHint()->GetPrivateCollection()->GetItems()->GetCount(), 0);
  Free(theme);
}

// The horizontal arrow is 6 pixels and the vertical one 10, so the size at 96 dpi is 10. At 192
// dpi it doubles to 20, although only images for 96 exist. Without images the size is 0.
TEST(SkinTheme, FloatArrowSizeIsTheLargerOfBothArrowsAtTheDPI) {
  TZSESkinTheme* theme = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
  EXPECT_EQ(theme->GetFloatArrowSize(96), 0);
  const TZCLPixel32 px{0, 0, 0, 255};
  TZCLSkinImageSet* horz = theme->GetStyleMisc()->GetFloatArrow()->GetImageSet();
  horz->ClearItems();
  AddFrames(horz, 96, 6, {px});
  TZCLSkinImageSet* vert = theme->GetStyleMisc()->GetFloatArrowVert()->GetImageSet();
  vert->ClearItems();
  AddFrames(vert, 96, 10, {px});
  EXPECT_EQ(theme->GetFloatArrowSize(96), 10);
  EXPECT_EQ(theme->GetFloatArrowSize(192), 20);
  EXPECT_NE(theme->GetFloatArrowImage(0, 96), nullptr);
  // Image 2 comes from the vertical set and image 1 from the horizontal one, as their widths of 10
  // and 6 show.
  EXPECT_EQ(theme->GetFloatArrowImage(2, 96)->GetWidth(), 10);
  EXPECT_EQ(theme->GetFloatArrowImage(1, 96)->GetWidth(), 6);
  Free(theme);
}
