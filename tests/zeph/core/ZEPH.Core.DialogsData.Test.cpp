/*
 * Checks the dialogs data module, whose image lists and skin resources come from an embedded
 * stored form. One test rebuilds that form with the resource writer and compares it with the text
 * in the tree and with the embedded binary. The fixture then creates the module for the others,
 * which look at its components, at the choice of small images by DPI and dark mode, and at
 * references from another form. Without the embedded form these tests are skipped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "ResourceWriters.h"
#include "os/OS.Files.h"
#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "support/TestSupport.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"

namespace {
// Pairs the pointer with a deleter function, so Free has to be named wherever such a variable is
// set up.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// Reports a fixed DPI, as a control on a monitor of that DPI would.
class TDpiProbe : public TComponent, public IZCLCurrentDpi {
  ZCL_CLASS(TDpiProbe, TComponent)
  RTL_INTERFACES(TComponent, IZCLCurrentDpi)
 public:
  // Has no owner, so a probe can live on the stack for the length of one check.
  TDpiProbe(Integer ADpi) : TComponent(nullptr), FDpi(ADpi) {}
  Integer GetCurrentDpi() override { return FDpi; }

 private:
  Integer FDpi;
};

bool HasStoredForm() { return FindEmbeddedResource(u"TdmDialogsData", u"RCDATA"); }
}  // namespace

// The stored form in the tree is what the resource writer makes, line for line, and the embedded
// form is its binary conversion.
TEST(ZephDialogsData, EmbeddedFormIsWhatTheWriterMakes) {
  if (!HasStoredForm()) GTEST_SKIP() << "the stored form of the dialogs data module is not embedded";
  const String folder = UTF8ToString(TempDir()) + u"/dialogsdata/";
  ForceDirectories(folder);
  WriteDialogsDataForm(folder);
  TFileStream written(folder + u"TDMDIALOGSDATA.txt", fmOpenRead);
  std::string bytes(static_cast<size_t>(written.GetSize()), '\0');
  written.ReadBuffer(bytes.data(), Integer(bytes.size()));
  const String tree = UTF8ToString(FixturePath("../resources/RCDATA/TDMDIALOGSDATA.txt"));
  // The comparison with the kept text needs the source tree; the one with the embedded form below
  // is made in either case.
  if (FileExists(tree)) {
    TFileStream kept(tree, fmOpenRead);
    std::string text(static_cast<size_t>(kept.GetSize()), '\0');
    kept.ReadBuffer(text.data(), Integer(text.size()));
    // An expectation, not an assertion, so a difference in the text still lets the binary check
    // run.
    EXPECT_EQ(bytes, text);
  }
  TResourceStream embedded(u"TdmDialogsData", u"RCDATA");
  // The file was read to its end above, so it is rewound before the conversion reads it again.
  written.SetPosition(0);
  TMemoryStream converted;
  ObjectTextToBinary(&written, &converted);
  ASSERT_EQ(converted.GetSize(), embedded.GetSize());
  EXPECT_EQ(std::string(static_cast<const char*>(converted.GetMemory()), size_t(converted.GetSize())),
            std::string(static_cast<const char*>(embedded.GetMemory()), size_t(embedded.GetSize())));
}

class ZephDialogsDataModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests can use FModule without
    // checking it for null.
    if (!HasStoredForm()) GTEST_SKIP() << "the stored form of the dialogs data module is not embedded";
    FModule.reset(Create<TdmDialogsData>(nullptr));
  }
  // Ends the dark mode a test may have left on. The module itself is freed later, together with
  // the fixture.
  void TearDown() override { TZCLApplication::SetDarkMode(TZCLBoolean::Default); }
  TOwned<TdmDialogsData> FModule{nullptr, &Free};
};

TEST_F(ZephDialogsDataModule, ComponentsOfTheStoredForm) {
  EXPECT_EQ(FModule->GetName(), u"dmDialogsData");
  // The global accessor gives the module that was just created, which GetSmallImages and named
  // references from other forms build on.
  EXPECT_EQ(dmDialogsData(), FModule.get());
  // The number in a name is the scale in percent: a small list at 125 has 16 * 1.25 = 20 pixels, a
  // large one 32 * 1.25 = 40. The large lists also carry the matching DPI, 96 * 1.25 = 120, while
  // the small ones have 0 there.
  struct Case {
    const char16_t* Name;
    Integer Size, SourceDPI;
  } cases[] = {{u"ilSmall100", 16, 0},       {u"ilSmall125", 20, 0},      {u"ilSmallDark150", 24, 0},
               {u"ilSmallDark200", 32, 0},   {u"ilLarge100", 32, 96},     {u"ilLarge125", 40, 120},
               {u"ilLargeDark150", 48, 144}, {u"ilLargeDark200", 64, 192}};
  for (const Case& c : cases) {
    auto* list = dynamic_cast<TZCLImageList*>(FModule->FindComponent(c.Name));
    ASSERT_NE(list, nullptr) << StringToUTF8(c.Name);
    EXPECT_EQ(list->GetWidth(), c.Size);
    EXPECT_EQ(list->GetHeight(), c.Size);
    EXPECT_EQ(list->GetSourceDPI(), c.SourceDPI);
    EXPECT_EQ(list->GetCount(), 8);
  }
  auto* scroll = dynamic_cast<TZCLResourceCollection*>(FModule->FindComponent(u"TinyScrollBars"));
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->GetItems()->GetCount(), 7);
  // The lookup takes the class as well as the name, so it finds the texture of that name and no
  // other kind of resource.
  auto* thumb = dynamic_cast<TZCLResourceTexture*>(
      scroll->GetItems()->FindResource(u"ScrollBox.Textures.Vert.Thumb", TZCLResourceTexture::StaticClass()));
  ASSERT_NE(thumb, nullptr);
  EXPECT_FALSE(thumb->GetImageSet()->IsEmpty());
  auto* flat = dynamic_cast<TZCLResourceCollection*>(FModule->FindComponent(u"rcFlatButtons"));
  ASSERT_NE(flat, nullptr);
  EXPECT_NE(flat->GetItems()->FindItem(u"Buttons.Textures.Button"), nullptr);
}

TEST_F(ZephDialogsDataModule, SmallImagesFollowDpiAndDarkMode) {
  struct Case {
    Integer DPI;
    bool Dark;
    const char16_t* Expected;
  } cases[] = {{144, true, u"ilSmallDark150"},
               {144, false, u"ilSmall150"},
               {96, false, u"ilSmall100"},
               {192, false, u"ilSmall200"},
               {110, true, u"ilSmallDark100"}};
  // 144 DPI is 150 percent and 192 is 200. At 110 the choice goes down to the 100 list, although
  // 110 is nearer to 120 than to 96, so images aren't taken from a larger size too early.
  for (const Case& c : cases) {
    // Both modes are set explicitly, so the result doesn't depend on the system's setting or on
    // the round before.
    TZCLApplication::SetDarkMode(c.Dark ? TZCLBoolean::True : TZCLBoolean::False);
    TDpiProbe control(c.DPI);
    TCustomImageList* list = FModule->GetSmallImages(&control);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetName(), c.Expected) << c.DPI << " " << c.Dark;
  }
}

TEST_F(ZephDialogsDataModule, OtherFormsReferToItsComponentsByName) {
  // The reference is written in lower case with the module's name in front, so it resolves only if
  // names are matched without regard to case and the fixture's module is alive while the probe is
  // read.
  const AnsiString text =
      "object Probe: TDataModule\n"
      "  object Item: TMenuItem\n"
      "    SubMenuImages = dmdialogsdata.ilsmall100\n"
      "  end\n"
      "end\n";
  TMemoryStream source;
  source.Write(text.data(), Integer(text.size()));
  source.SetPosition(0);
  TMemoryStream binary;
  ObjectTextToBinary(&source, &binary);
  binary.SetPosition(0);
  TOwned<TDataModule> probe(TDataModule::CreateNew<TDataModule>(nullptr), &Free);
  ReadComponent(&binary, probe.get());
  auto* item = dynamic_cast<TMenuItem*>(probe->FindComponent(u"Item"));
  ASSERT_NE(item, nullptr);
  // Compares pointers: the menu item must share the module's own list, not hold a copy of it.
  EXPECT_EQ(item->GetSubMenuImages(), FModule->FindComponent(u"ilSmall100"));
}
