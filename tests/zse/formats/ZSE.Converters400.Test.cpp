/*
 * Tests the converter steps that lead from 350 to 450, most of them one at a time. A step test
 * builds a skin in memory, adds the images, bitmaps or language files it needs, creates one
 * converter for that skin and calls Convert, then reads the results back from the same skin. The
 * first test instead runs the whole upgrade from 350 to 500. Some steps insert default content
 * from resources embedded in the program, and the tests that need it skip themselves when it is
 * absent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/formats/ZSE.Formats.Converters400.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

TOwned<TZSESkin> MakeSkin(Word Version, const String& Schema) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  skin->GetDetails()->SetVersion(Version);
  skin->GetFiles()->Add(u"Schema", sfkDocument,
                        IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(StringView(Schema))));
  return skin;
}

TOwned<TZCLXMLDocument> Document(TZSESkin* Skin, const String& Name = u"Schema") {
  return TOwned<TZCLXMLDocument>(Skin->GetResources()->LoadDocument(Name), &Free);
}

String Value(TZCLXMLNode* Node, StringView Attribute = u"value") {
  return Node ? Node->GetAttributes()->GetValue(Attribute) : String(u"<missing>");
}

// A null Node is allowed here, so lookups can be nested: when the inner one finds nothing, the
// outer one returns null too.
TZCLXMLNode* Child(TZCLXMLNode* Node, StringView Name) {
  TZCLXMLNode* properties = Node ? Node->FindNode(u"properties") : nullptr;
  TZCLXMLNode* child = nullptr;
  if (properties && XMLNodeFindByName(properties, Name, child)) return child;
  return Node && XMLNodeFindByName(Node, Name, child) ? child : nullptr;
}

TZCLXMLNode* Form(TZCLXMLDocument* Schema, StringView Name) {
  TZCLXMLNode* forms = Schema->FindNodeByPath({u"skin", u"forms"});
  for (Integer i = 0; forms && i < forms->GetCount(); ++i)
    if (Value(forms->GetNode(i), u"name") == Name) return forms->GetNode(i);
  return nullptr;
}

// All pixels are the same opaque colour, because the tests that use it look at frame counts and
// not at the picture.
void AddImage(TZSESkin* Skin, const String& Name, Integer Width, Integer Height, Integer Frames) {
  std::vector<TZCLPixel32> pixels(static_cast<size_t>(Width * Height), TZCLPixel32{1, 2, 3, 255});
  TOwned<TZCLSkinImage> image(Create<TZCLSkinImage>(), &Free);
  image->LoadFromBits(pixels.data(), Width, Height);
  image->SetFrameCount(Frames);
  Skin->GetResources()->SaveImage(Name, image.get());
}

// Nothing here reports whether the name was found. A test that must tell a missing image from an
// empty one asks Find first, as the check of "Art" does.
TOwned<TZCLSkinImage> Image(TZSESkin* Skin, const String& Name) {
  TOwned<TZCLSkinImage> image(Create<TZCLSkinImage>(), &Free);
  Skin->GetResources()->LoadImage(Name, image.get());
  return image;
}

// The four steps are 350 to 351, to 400, to 450 and to 500. Later steps must leave the results of
// the earlier ones in place.
TEST(SkinConverters400, A350SkinRunsFourStepsAndGainsTheNewWindows) {
  if (!ResourceExists(nullptr, u"DEFAULT-MLW", u"ZCSP")) GTEST_SKIP() << "no default content";
  TOwned<TZSESkin> skin = MakeSkin(350,
                                   u"<skin><forms><form name=\"ZEPHMainForm\"><properties/><controls>"
                                   u"<control link=\"Playlist\" name=\"pl\"><properties/></control>"
                                   u"</controls></form></forms></skin>");
  ASSERT_TRUE(TZSESkinManager::UpgradeVersion(500, skin.get()));
  TOwned<TZCLXMLDocument> schema = Document(skin.get());
  // The version the skin came from stays recorded after all the steps, although the skin was
  // upgraded to 500.
  EXPECT_EQ(schema->FindNode(u"skin")->GetAttributes()->GetValueAsInteger(u"CompatibilityMode"),
            static_cast<Integer>(cmv350));
  TZCLXMLNode* main = Form(schema.get(), u"ZEPHMainForm");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Value(Child(main, u"RegisterInMenu")), u"True") << "it holds a linked object";
  // The control had no PopupMenu, so it is given one; a control that has its own keeps it, as
  // ControlRulesOf351To400 checks.
  EXPECT_EQ(Value(Child(main->FindNode(u"controls")->GetNode(0), u"PopupMenu")), u"pmPlaylistMain");
  TZCLXMLNode* library = Form(schema.get(), u"MusicLibraryFrame");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(Value(library, u"master"), u"ZEPHMainForm");
  // Key 2 is the second text of the library's language files, "Music Library" in English.
  EXPECT_EQ(Value(Child(library, u"DisplayName")), u"@Lng:2;");
  ASSERT_NE(Form(schema.get(), u"LyricsFrame"), nullptr);
  EXPECT_EQ(schema->FindNodeByPath({u"skin", u"providers"})->GetCount(), 3);
  TZSESkinFile* file = nullptr;
  EXPECT_TRUE(skin->GetFiles()->Find(u"MusicLibraryFrame", sfkDocument, file));
  EXPECT_TRUE(skin->GetFiles()->Find(u"LyricsFrame", sfkDocument, file));
  // Both language files had the library's 13 texts: the lyrics caption is key 14 in both.
  EXPECT_EQ(Value(Child(Form(schema.get(), u"LyricsFrame"), u"DisplayName")), u"@Lng:14;");
  TZCLXMLNode* localizations = schema->FindNodeByPath({u"skin", u"localizations"});
  EXPECT_EQ(Value(localizations, u"default"), u"English") << "the extension goes in the last step";
}

// The caption holds a single key that serves both languages, so the number must be free in both
// files. With keys 1 to 13 in Russian and 14 in English, 14 would overwrite the English text, and
// 15 is the first number that fits.
TEST(SkinConverters400, LyricsCaptionKeyIsFreeInBothLanguageFiles) {
  if (!ResourceExists(nullptr, u"DEFAULT-LYRICSBOX", u"ZCSP")) GTEST_SKIP() << "no default content";
  struct TCase {
    Integer RussianKeys;  // keys 1..n taken
    std::vector<Integer> EnglishKeys;
    const Char* Expected;
  } cases[] = {{13, {}, u"@Lng:14;"}, {13, {14}, u"@Lng:15;"}, {0, {1, 2}, u"@Lng:3;"}, {0, {}, u"@Lng:1;"}};
  for (const TCase& c : cases) {
    TOwned<TZSESkin> skin = MakeSkin(400, u"<skin/>");
    TOwned<TZCLIniFile> russian(TZCLIniFile::CreateInMemory(), &Free), english(TZCLIniFile::CreateInMemory(), &Free);
    // The filler values differ from the captions, so a key that the step did not write can't pass
    // the checks below.
    for (Integer k = 1; k <= c.RussianKeys; ++k) russian->WriteString(u"SkinCustoms", IntToStr(k), u"ru");
    for (Integer k : c.EnglishKeys) english->WriteString(u"SkinCustoms", IntToStr(k), u"other");
    skin->GetResources()->SaveIniFile(u"Russian", russian.get());
    skin->GetResources()->SaveIniFile(u"English", english.get());
    // Creating the converter directly runs this step alone, without the later one that would
    // change the schema further.
    TOwned<TZSESkinConverter> step(TZSESkinConverter400To450::StaticClass()->Create<TZSESkinConverter>(skin.get()),
                                   &Free);
    step->Convert();
    TOwned<TZCLXMLDocument> schema = Document(skin.get());
    const String caption = Value(Child(Form(schema.get(), u"LyricsFrame"), u"DisplayName"));
    EXPECT_EQ(caption, c.Expected);
    // Takes the number from between "@Lng:", five characters, and the closing semicolon:
    // "@Lng:14;" has 8 characters, so 2 are taken from position 5.
    const String key = caption.substr(5, caption.size() - 6);
    // The step wrote to the skin's files, and these two objects still hold the old content until
    // they are loaded again.
    skin->GetResources()->LoadIniFile(u"Russian", russian.get());
    skin->GetResources()->LoadIniFile(u"English", english.get());
    EXPECT_EQ(russian->ReadString(u"SkinCustoms", key, u""), u"Текст песни") << StringToUTF8(c.Expected);
    EXPECT_EQ(english->ReadString(u"SkinCustoms", key, u""), u"Lyrics Box") << StringToUTF8(c.Expected);
  }
}

// The height of the old texture decides the cut. A height of 45 gives 20 pixels of the width to
// the gutter, 65 and 50 give 25, and 65 alone yields six gutter frames.
TEST(SkinConverters400, ContextMenuTextureIsCutIntoThreeImages) {
  struct TCase {
    Integer Height;
    Integer GutterFrames;
  } cases[] = {{45, 2}, {65, 6}, {50, 2}};
  for (const TCase& c : cases) {
    TOwned<TZSESkin> skin = MakeSkin(350,
                                     u"<skin><properties><menu><property name=\"Texture\" value=\"Menu\"/>"
                                     u"</menu></properties></skin>");
    TOwned<TBitmap> bitmap(Create<TBitmap>(), &Free);
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    bitmap->SetSize(100, c.Height);
    skin->GetResources()->SaveBitmap(u"Menu", bitmap.get());
    TOwned<TZSESkinConverter> step(TZSESkinConverter350to351::StaticClass()->Create<TZSESkinConverter>(skin.get()),
                                   &Free);
    step->Convert();
    const Integer g = c.Height == 45 ? 20 : 25;
    TOwned<TZCLSkinImage> gutter = Image(skin.get(), u"ContextMenu.TextureGutter");
    // The gutter is 25 wide even where 20 pixels were cut. With height 65 it is 20 * 6 = 120 high.
    EXPECT_EQ(gutter->GetWidth(), 25) << c.Height;
    EXPECT_EQ(gutter->GetHeight(), 20 * c.GutterFrames) << c.Height;
    EXPECT_EQ(gutter->GetFrameCount(), c.GutterFrames) << c.Height;
    TOwned<TZCLSkinImage> body = Image(skin.get(), u"ContextMenu.Texture");
    EXPECT_EQ(body->GetWidth(), 100 - g);
    EXPECT_EQ(body->GetHeight(), 40);
    TOwned<TZCLSkinImage> separator = Image(skin.get(), u"ContextMenu.TextureSeparator");
    // The body width plus a gutter of 25: 105 for the height 45, 100 for the others.
    EXPECT_EQ(separator->GetWidth(), 100 - g + 25);
    EXPECT_EQ(separator->GetMargins(), TRect(28, 0, 4, 0));
    TOwned<TZCLXMLDocument> schema = Document(skin.get());
    TZCLXMLNode* menu = schema->FindNodeByPath({u"skin", u"properties", u"menu"});
    // The single Texture property is replaced by three, and the gutter comes before the body.
    ASSERT_EQ(menu->GetCount(), 3);
    EXPECT_EQ(Value(menu->GetNode(0), u"name"), u"TextureGutter");
    EXPECT_EQ(Value(menu->GetNode(1)), u"ContextMenu.Texture");
  }
}

// A 3.51 skin of one form "Main" holding Controls.
TOwned<TZSESkin> Skin351(const String& Controls) {
  // The text goes into the markup as it is, so it must be well-formed, and its order gives the
  // indexes the tests use.
  return MakeSkin(351,
                  u"<skin><forms><form name=\"Main\"><controls>" + Controls + u"</controls></form></forms></skin>");
}

void Convert351To400(TZSESkin* Skin) {
  TOwned<TZSESkinConverter> step(TZSESkinConverter351to400::StaticClass()->Create<TZSESkinConverter>(Skin), &Free);
  step->Convert();
}

// The controls are read back by index, so a new one belongs at the end.
TEST(SkinConverters400, ControlRulesOf351To400) {
  if (!ResourceExists(nullptr, u"DEFAULT-MLW", u"ZCSP")) GTEST_SKIP() << "no default content";
  TOwned<TZSESkin> skin = Skin351(
      u"<control class=\"Button\" name=\"b8\"><properties><property name=\"Skin\" "
      u"value=\"Eight\"/></properties></control>"
      u"<control class=\"Button\" name=\"b7\"><properties><property name=\"Skin\" "
      u"value=\"Seven\"/></properties></control>"
      u"<control class=\"PlaylistTabs\" name=\"tabs\"><properties><property name=\"Bindings\">"
      u"<link Source=\"acSendTo\" SourcePin=\"\" TargetPin=\"x\"/></property></properties></control>"
      u"<control link=\"Playlist\" name=\"pl\"><properties><property name=\"PopupMenu\" value=\"mine\"/>"
      u"<property name=\"Resources\"><property name=\"ItemLine1Font\" value=\"Arial,255,12,0\"/>"
      u"<property name=\"ItemTextColorDead\" value=\"128\"/></property></properties></control>"
      u"<control class=\"CoverArtDisplay\" name=\"art\"><properties><property name=\"Skin\" value=\"Art\"/>"
      u"<property name=\"BorderColor\" value=\"536870911\"/></properties></control>");
  AddImage(skin.get(), u"Eight", 8, 8, 8);
  AddImage(skin.get(), u"Seven", 7, 7, 7);
  Convert351To400(skin.get());
  TOwned<TZCLXMLDocument> schema = Document(skin.get());
  TZCLXMLNode* controls = Form(schema.get(), u"Main")->FindNode(u"controls");
  // Both results are half the image's frames, rounded down: 8 / 2 = 4 and 7 / 2 = 3.
  EXPECT_EQ(Value(Child(controls->GetNode(0), u"FramesPerState")), u"4");
  EXPECT_EQ(Value(Child(controls->GetNode(1), u"FramesPerState")), u"3");
  TZCLXMLNode* tabs = controls->GetNode(2);
  EXPECT_EQ(Value(tabs, u"class"), u"TabControl");
  TZCLXMLNode* bindings = Child(tabs, u"Bindings");
  ASSERT_EQ(bindings->GetCount(), 2);
  EXPECT_EQ(Value(bindings->GetNode(0), u"Source"), u"prvPlaylistManager") << "inserted first";
  // Besides the added link, the old source acSendTo is renamed; it was the first link and is now
  // the second.
  EXPECT_EQ(Value(bindings->GetNode(1), u"Source"), u"acCopyTo");
  TZCLXMLNode* playlist = controls->GetNode(3);
  EXPECT_EQ(Value(Child(playlist, u"PopupMenu")), u"mine");
  TZCLXMLNode* fonts = Child(Child(playlist, u"Resources"), u"ItemLine1Fonts");
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(Value(Child(fonts, u"Normal")), u"Arial,255,12,0");
  // The dead font is the line's font with its second field replaced by ItemTextColorDead: 255
  // becomes 128.
  EXPECT_EQ(Value(Child(fonts, u"Dead")), u"Arial,128,12,0");
  // No picture and no border colour: the empty image is stored under its name all the same.
  TZSESkinFile* art = nullptr;
  EXPECT_TRUE(skin->GetFiles()->Find(u"Art", sfkImage, art));
  EXPECT_TRUE(Image(skin.get(), u"Art")->Empty());
}

// A spectrum drawn from the bottom is flipped: its images turn upside down frame by frame, and a
// tiled one taller than the control is first cut to the control's height as a new image.
TEST(SkinConverters400, ABottomSpectrumFlipsItsImagesAndCutsTiledOnes) {
  if (!ResourceExists(nullptr, u"DEFAULT-MLW", u"ZCSP")) GTEST_SKIP() << "no default content";
  TOwned<TZSESkin> skin = Skin351(
      u"<control class=\"SpectrumDisplay\" name=\"sp\"><properties>"
      u"<property name=\"Orientation\" value=\"asoBottom\"/><property name=\"PlaceInfo\" Size=\"4,6\"/>"
      u"<property name=\"PeakSegmentation\" value=\"3\"/><property name=\"Skin\" value=\"Bars\"/>"
      u"<property name=\"PeakColumns\" value=\"Peaks\"/></properties></control>");
  // 4 x 10 pixels in two vertical frames, row y marked by its blue byte.
  auto addRows = [&](const String& Name, TZCLStretchMode Mode) {
    std::vector<TZCLPixel32> pixels;
    for (Byte y = 0; y < 10; ++y)
      for (int x = 0; x < 4; ++x) pixels.push_back(TZCLPixel32{y, 0, 0, 255});
    TOwned<TZCLSkinImage> image(Create<TZCLSkinImage>(), &Free);
    image->LoadFromBits(pixels.data(), 4, 10);
    // The layout says that the two frames lie one above the other, 5 rows each.
    image->SetLayout(ilVertical);
    image->SetFrameCount(2);
    image->SetStretchMode(Mode);
    skin->GetResources()->SaveImage(Name, image.get());
  };
  // Both images are 10 rows high and the control is 6, so the stretch mode alone decides which one
  // is cut.
  addRows(u"Bars", isTile);
  addRows(u"Peaks", isStretch);
  Convert351To400(skin.get());
  TOwned<TZCLXMLDocument> schema = Document(skin.get());
  TZCLXMLNode* spectrum = Form(schema.get(), u"Main")->FindNode(u"controls")->GetNode(0);
  EXPECT_EQ(Value(Child(spectrum, u"PeakColumnsSegmentation")), u"3");
  EXPECT_EQ(Value(Child(spectrum, u"FlipVertically")), u"1");
  // One column is enough, as a row has the same blue byte all the way across.
  auto rows = [](TZCLSkinImage* Image) {
    std::vector<int> result;
    for (Integer y = 0; y < Image->GetHeight(); ++y) {
      TZCLPixel32 pixel{};
      Image->GetPixel(0, y, pixel);
      result.push_back(pixel.B);
    }
    return result;
  };
  // The tiled image: its top six rows as a new image (one frame, laid out horizontally), flipped.
  TOwned<TZCLSkinImage> bars = Image(skin.get(), u"Bars");
  EXPECT_EQ(bars->GetLayout(), ilHorizontal);
  EXPECT_EQ(bars->GetFrameCount(), 1);
  // Rows 6 to 9 are gone and the rest is reversed. Cutting after a flip of the whole image would
  // have left 9 to 4.
  EXPECT_EQ(rows(bars.get()), (std::vector<int>{5, 4, 3, 2, 1, 0}));
  // The stretched one keeps its size and frames; each frame is flipped on its own.
  TOwned<TZCLSkinImage> peaks = Image(skin.get(), u"Peaks");
  EXPECT_EQ(peaks->GetLayout(), ilVertical);
  EXPECT_EQ(peaks->GetFrameCount(), 2);
  // Turning the whole image at once would give 9 down to 0 and so swap the two frames.
  EXPECT_EQ(rows(peaks.get()), (std::vector<int>{4, 3, 2, 1, 0, 9, 8, 7, 6, 5}));
}

}  // namespace
