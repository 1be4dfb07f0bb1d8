// The editor's image lists as the program makes them: every family at every DPI step, light and
// dark, each decoded from its bitmap where it is first used.
#include <gtest/gtest.h>

#include <functional>

#include "program/ProgramFixture.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.MainForm.h"

namespace {

using ImageListsTest = TProgramTest;

constexpr const Char* Suffixes[4] = {u"", u"125", u"150", u"200"};

// A list of Size filled at once from the bitmap resource Resource.
TZCLImageList* FilledAtOnce(const String& Resource, Integer Size) {
  auto* list = Create<TZCLImageList>(static_cast<TComponent*>(nullptr));
  list->SetSize(Size);
  auto* image = Create<TZCLSkinImage>();
  image->LoadFromResource(nullptr, Resource, u"BITMAP");
  TBitmap bitmap;
  image->SaveToBitmap(&bitmap);
  list->AddBitmap(&bitmap);
  Free(image);
  return list;
}

// Whatever reads a list first, it holds then what a list filled at once from its bitmap holds.
TEST_F(ImageListsTest, AListDecodedAtFirstUseHoldsWhatOneFilledAtOnceHolds) {
  // The data module as the program creates it, without the window that would use some lists.
  Application->CreateForm(TdmSkinEditorData::StaticClass(), Windows.EditorData);
  TdmSkinEditorData* data = Windows.EditorData;
  ASSERT_NE(data, nullptr);
  const struct {
    const Char* Name;
    const Char* Resource;
    Integer Sizes[4];
  } families[] = {
      {u"ilActionImages", u"ACTIONIMAGES_", {16, 20, 24, 32}},
      {u"ilActionImagesDark", u"ACTIONIMAGES_DARK_", {16, 20, 24, 32}},
      {u"ilToolbar", u"TOOLBAR_", {32, 40, 48, 64}},
      {u"ilToolbarDark", u"TOOLBAR_DARK_", {32, 40, 48, 64}},
      {u"ilStructure", u"STRUCTURE_", {16, 20, 24, 32}},
      {u"ilStructureDark", u"STRUCTURE_DARK_", {16, 20, 24, 32}},
      {u"ilResourceState", u"RESOURCESTATE_", {16, 16, 24, 32}},
      {u"ilDesignToolPalette", u"DESIGNTOOLS_", {9, 11, 13, 18}},
  };
  // The first reader differs from list to list.
  const std::function<void(TZCLImageList*)> firstUses[] = {
      [](TZCLImageList* L) { (void)L->GetCount(); },
      [](TZCLImageList* L) {
        TBitmap target(64, 64);
        L->Draw(target.GetCanvas(), 0, 0, 0);
      },
      [](TZCLImageList* L) {
        TMemoryStream stream;
        L->WriteData(stream);
      },
      [](TZCLImageList* L) {
        TBitmap image;
        L->GetBitmap(1, &image);
      },
  };
  size_t use = 0;
  for (const auto& family : families)
    for (Integer i = 0; i < 4; ++i) {
      const String name = String(family.Name) + Suffixes[i];
      const std::string what = StringToUTF8(name);
      TZCLImageList* list = data->GetImageList(name);
      ASSERT_NE(list, nullptr) << what;
      EXPECT_TRUE(list->GetFillPending()) << what;
      firstUses[use++ % std::size(firstUses)](list);
      EXPECT_FALSE(list->GetFillPending()) << what;
      TZCLImageList* expected = FilledAtOnce(String(family.Resource) + IntToStr(family.Sizes[i]), family.Sizes[i]);
      EXPECT_GT(expected->GetCount(), 1) << what;
      ASSERT_EQ(list->GetCount(), expected->GetCount()) << what;
      EXPECT_EQ(list->GetWidth(), family.Sizes[i]) << what;
      for (Integer k = 0; k < list->GetCount(); ++k)
        EXPECT_EQ(list->GetImagePixels(k), expected->GetImagePixels(k)) << what << " image " << k;
      Free(expected);
    }
}

// A start at 96 DPI decodes none of the other DPI steps' lists, in either appearance; in the light
// one it decodes the lists its window shows (the actions' and the structure tree's) and none of
// the dark ones.
TEST_F(ImageListsTest, AStartDecodesOnlyTheListsOfItsDpiAndAppearance) {
  const TZCLBoolean before = TZCLApplication::GetDarkMode();
  for (const bool dark : {false, true}) {
    // The appearance the user chose, in the saved settings.
    const TZCLBoolean mode = dark ? TZCLBoolean::True : TZCLBoolean::False;
    CoreConfigGetIniFile()->WriteInteger(u"SkinEditor", u"DarkMode", static_cast<Integer>(mode));
    StartEditor();
    ASSERT_EQ(TZCLApplication::GetTargetDPI(Windows.MainForm), 96);
    ASSERT_EQ(TZCLApplication::IsDarkMode(), dark);
    TdmSkinEditorData* data = Windows.EditorData;
    Integer lists = 0;
    for (Integer i = 0; i < data->GetComponentCount(); ++i) {
      auto* list = dynamic_cast<TZCLImageList*>(data->GetComponent(i));
      if (!list) continue;
      ++lists;
      const String name = list->GetName();
      const bool otherDpi = name.back() >= u'0' && name.back() <= u'9';
      const bool darkList = name.find(u"Dark") != String::npos;
      if (otherDpi || (darkList && !dark)) EXPECT_TRUE(list->GetFillPending()) << dark << " " << StringToUTF8(name);
    }
    EXPECT_EQ(lists, 32);
    if (!dark)
      for (const Char* shown : {u"ilActionImages", u"ilStructure"})
        EXPECT_FALSE(data->GetImageList(shown)->GetFillPending()) << StringToUTF8(shown);
    FreeEditorWindows(Windows);
  }
  TZCLApplication::SetDarkMode(before);
}

}  // namespace
