/*
 * Tests the data module that supplies the skin editor with its colours, image lists and
 * appearance-dependent resources. Colours come in two sets, 0 for light and 1 for dark, and travel
 * to and from an INI section. Dark mode and target DPI belong to the application, not to the
 * module, so the tests that change them note the old value and put it back for those that follow.
 */
#include <gtest/gtest.h>

#include <memory>

#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// Looks a colour up in the module's collection at the moment of the call, so it has to be called
// again after a change of appearance. It returns 0 if the ID is unknown or not a colour, which
// differs from the opaque values expected below.
TAlphaColor Resolve(TdmSkinEditorData* Data, const String& ID) {
  auto* color = dynamic_cast<TZCLResourceColor*>(
      Data->GetResourceCollection()->GetResource(ID, TZCLResourceColor::StaticClass(), nullptr));
  return color ? color->GetValue() : 0;
}

TEST(SkinEditorDataTest, ColorsRoundTripAsSignedDecimalsAndMissingKeysKeepTheDefaults) {
  TOwned<TdmSkinEditorData> data(Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr)), &Free);
  // The global accessor has to yield the module just created, without a separate registration.
  EXPECT_EQ(dmSkinEditorData(), data.get());
  EXPECT_EQ(data->GetColor(0, SkinEditorColorDesktopBackground), 0xFF515151u);
  EXPECT_EQ(data->GetColor(1, SkinEditorColorDesktopGuidelines), 0xFF00C8C8u);
  EXPECT_EQ(data->GetDefaultColor(1, 1), 0xFF303030u);

  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory(), &Free);
  // This is the only key in the section, so loading may change just this one colour; the desktop
  // background checked below must keep its default.
  ini->WriteString(u"SkinEditor", u"ColorGuidelinesNight", u"-16777216");  // FF000000
  data->LoadColors(ini.get(), u"SkinEditor");
  EXPECT_EQ(data->GetColor(1, SkinEditorColorDesktopGuidelines), 0xFF000000u);
  EXPECT_EQ(data->GetColor(0, SkinEditorColorDesktopBackground), 0xFF515151u);

  data->SetColor(0, SkinEditorColorTextureBackground, 0x80FF0000);
  data->SaveColors(ini.get(), u"SkinEditor");
  const String keys[] = {u"ColorDesktop",      u"ColorGuidelines",      u"ColorMagnifierGridline",
                         u"ColorTextureBackground", u"ColorDesktopNight", u"ColorGuidelinesNight",
                         u"ColorMagnifierGridlineNight", u"ColorTextureBackgroundNight"};
  // Saving writes all eight keys, four per set, including colours that were never changed.
  for (const String& key : keys) EXPECT_TRUE(ini->ExistsKey(u"SkinEditor", key)) << StringToUTF8(key);
  // Colours are written as signed 32-bit numbers: 0x80FF0000 is 2164195328 unsigned, and minus
  // 4294967296 that gives -2130771968.
  EXPECT_EQ(ini->ReadString(u"SkinEditor", u"ColorTextureBackground", u""), u"-2130771968");
  EXPECT_EQ(ini->ReadString(u"SkinEditor", u"ColorDesktop", u""), u"-11447983");

  // A fresh module reads back what was saved; a key written by hand in the dark set is kept apart.
  data->SetColor(0, SkinEditorColorTextureBackground, 0);
  // The colour was set to 0 just before, so 0x80FF0000 can only come back from the file. The dark
  // set's value has its own key and stays at 0xFF303030.
  data->LoadColors(ini.get(), u"SkinEditor");
  EXPECT_EQ(data->GetColor(0, SkinEditorColorTextureBackground), 0x80FF0000u);
  EXPECT_EQ(data->GetColor(1, SkinEditorColorTextureBackground), 0xFF303030u);
}

// The same resource IDs must give other colours once the mode changes, with no call to the module
// in between.
TEST(SkinEditorDataTest, TheSwitchingCollectionFollowsTheDarkMode) {
  TOwned<TdmSkinEditorData> data(Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr)), &Free);
  const TZCLBoolean before = TZCLApplication::GetDarkMode();
  TZCLApplication::SetDarkMode(TZCLBoolean::True);
  EXPECT_EQ(Resolve(data.get(), u"ZEPHSE.Ruler.ColorText"), 0xFFFFFFFFu);
  EXPECT_EQ(Resolve(data.get(), u"ZEPHSE.Footer.Content"), 0xFFAC671Cu);
  TZCLApplication::SetDarkMode(TZCLBoolean::False);
  EXPECT_EQ(Resolve(data.get(), u"ZEPHSE.Ruler.ColorText"), 0xFF000000u);
  // Dark mode applies to the whole process, so later tests would otherwise inherit it.
  TZCLApplication::SetDarkMode(before);

  // Image lists carry the sizes of their DPI step; the 200 % toolbar is not scaled.
  EXPECT_EQ(data->GetImageList(u"ilToolbar150")->GetWidth(), 48);
  EXPECT_EQ(data->GetImageList(u"ilToolbarDark200")->GetSourceDPI(), 0);
  EXPECT_EQ(data->GetImageList(u"ilResourceState125")->GetHeight(), 16);
  EXPECT_EQ(data->GetImageList(u"ilDesignToolPalette200")->GetWidth(), 18);
}

// Each form gets the resource-state images of its DPI; without a form those of 96 DPI.
TEST(SkinEditorDataTest, ResourceStateImagesFollowTheFormsDpi) {
  TOwned<TdmSkinEditorData> data(Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr)), &Free);
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr), &Free);
  const Integer before = TZCLApplication::GetTargetDPI();
  // The image size moves in steps and not in proportion: 120 DPI would call for 16 * 120 / 96 = 20
  // but still gets 16, while 144 gives 24 and 192 gives 32.
  const struct {
    Integer Dpi, Size;
  } cases[] = {{96, 16}, {120, 16}, {144, 24}, {192, 32}};
  for (const auto& c : cases) {
    // The form already exists when the DPI changes, so the module has to choose the list on each
    // call.
    TZCLApplication::SetTargetDPI(c.Dpi);
    TZCLImageList* images = data->GetResourceStateImages(form.get());
    ASSERT_NE(images, nullptr) << c.Dpi;
    EXPECT_EQ(images->GetWidth(), c.Size) << c.Dpi;
  }
  TZCLApplication::SetTargetDPI(before);
  EXPECT_EQ(data->GetResourceStateImages(nullptr), data->GetImageList(u"ilResourceState"));
}

// The flat button's texture has its own image in both appearances: a transparent normal state
// and a visible wash when the pointer is over it.
TEST(SkinEditorDataTest, TheFlatButtonHasItsOwnFrames) {
  TOwned<TdmSkinEditorData> data(Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr)), &Free);
  const TZCLBoolean before = TZCLApplication::GetDarkMode();
  for (TZCLBoolean dark : {TZCLBoolean::False, TZCLBoolean::True}) {
    TZCLApplication::SetDarkMode(dark);
    auto* texture = dynamic_cast<TZCLResourceTexture*>(
        data->GetResourceCollection()->GetResource(u"ZEPHSE.FlatButton", TZCLResourceTexture::StaticClass(), nullptr));
    ASSERT_NE(texture, nullptr);
    ASSERT_FALSE(texture->IsEmpty());
    EXPECT_EQ(texture->GetFrameCount(), 15);
    EXPECT_EQ(texture->GetFrameSize(), TSize(20, 21));
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    // Exactly the size of one frame, so drawing involves no stretching.
    bitmap.SetSize(20, 21);
    // Paints the bitmap black, draws one frame over it and returns the colour of the pixel at (10,
    // 10), near the middle, with the top byte masked off. Zero means that the frame left the black
    // as it was. Clearing first keeps one frame's result out of the next.
    auto alphaAt = [&](Integer Frame) {
      bitmap.GetCanvas()->GetBrush()->SetColor(clBlack);
      bitmap.GetCanvas()->FillRect(TRect(0, 0, 20, 21));
      texture->Draw(bitmap.GetCanvas(), TRect(0, 0, 20, 21), Frame);
      return static_cast<const uint32_t*>(bitmap.ScanLine(10))[10] & 0xFFFFFFu;
    };
    EXPECT_EQ(alphaAt(0), 0u);  // normal: nothing over the parent
    EXPECT_NE(alphaAt(1), 0u);  // hover
    EXPECT_NE(alphaAt(5), 0u);  // down
  }
  TZCLApplication::SetDarkMode(before);
}

}  // namespace
