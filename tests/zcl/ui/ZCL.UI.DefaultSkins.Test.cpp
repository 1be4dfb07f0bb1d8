/*
 * Verifies the light and dark skins that ship as embedded resources: the number and kinds of their
 * items, the metrics of chosen textures, and references between items. It also checks the root
 * collection, which holds the skin for the current appearance with the W11 variants applied and
 * changes its content when dark mode changes. The first tests load separate copies and so see the
 * raw content without variants. The root is shared by the process, so the test that turns dark
 * mode on also turns it back. The last test ties the embedded binary form to the text it is made
 * from.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"

namespace {

// Returns a new collection at each call. It has no owner, so the caller's TOwned is what frees it,
// and nothing done to it touches the root collection.
TOwned<TZCLResourceCollection> LoadSkin(bool Dark) {
  TOwned<TZCLResourceCollection> c(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  c->LoadFromResource(nullptr, ZCLDefaultSkinResourceName(Dark));
  return c;
}

// Looks up a resource by identifier and class. The result is null when the collection has no such
// identifier, so callers that are not sure of it must check first.
template <class T>
T* Find(TZCLCustomResourceCollection* C, const String& ID) {
  return static_cast<T*>(C->GetItems()->FindResource(ID, T::StaticClass()));
}

struct TSkinCounts {
  bool Dark;
  // Items is one more than IDs because one identifier occurs twice. The five kinds add up to
  // Items, for example 110 + 15 + 33 + 5 + 2 = 165, so no item is left without a kind or counted
  // under two.
  Integer Items, IDs, Colors, Fonts, Textures, Margins, Integers;
};

class DefaultSkins : public ::testing::TestWithParam<TSkinCounts> {};

TEST_P(DefaultSkins, HoldEveryItemOnce) {
  const TSkinCounts& e = GetParam();
  auto skin = LoadSkin(e.Dark);
  TZCLResourceCollectionItems* items = skin->GetItems();
  // Stops here on a wrong count, since the sums below would then only repeat the same failure in
  // other forms.
  ASSERT_EQ(items->GetCount(), e.Items);
  std::set<String> ids;
  Integer colors = 0, fonts = 0, textures = 0, margins = 0, integers = 0;
  for (Integer i = 0; i < items->GetCount(); ++i) {
    TZCLResource* r = items->GetItem(i)->GetItemResource();
    ASSERT_NE(r, nullptr) << i;
    // The set drops the repeated identifier, so its size can be compared with the number of
    // entries.
    ids.insert(items->GetItem(i)->GetResourceID());
    // InheritsFrom gives true or false, which adds 1 or 0 to the sum.
    colors += r->InheritsFrom(TZCLResourceColor::StaticClass());
    fonts += r->InheritsFrom(TZCLResourceFont::StaticClass());
    textures += r->InheritsFrom(TZCLResourceTexture::StaticClass());
    margins += r->InheritsFrom(TZCLResourceMargins::StaticClass());
    integers += r->InheritsFrom(TZCLResourceInteger::StaticClass());
  }
  EXPECT_EQ(Integer(ids.size()), e.IDs);
  EXPECT_EQ(colors, e.Colors);
  EXPECT_EQ(fonts, e.Fonts);
  EXPECT_EQ(textures, e.Textures);
  EXPECT_EQ(margins, e.Margins);
  EXPECT_EQ(integers, e.Integers);

  // The borders occur twice; the later one is found by identifier.
  TZCLResourceCollectionItem* borders = items->FindItem(u"Popup.Margins.Borders");
  ASSERT_NE(borders, nullptr);
  // Holds the index of the earlier of the two entries. The loop ends at the first match, and the
  // lookup by identifier must have returned an entry after it.
  Integer first = -1;
  for (Integer i = 0; i < items->GetCount() && first < 0; ++i)
    if (items->GetItem(i)->GetResourceID() == u"Popup.Margins.Borders") first = i;
  EXPECT_GT(borders->GetIndex(), first);
  // In the raw skin the plain margins and the W11 margins are separate items with their own
  // values. Only the root collection puts one in place of the other.
  EXPECT_EQ(Find<TZCLResourceMargins>(skin.get(), u"Popup.Margins.Borders")->GetValueText(), u"2,2,2,2");
  EXPECT_EQ(Find<TZCLResourceMargins>(skin.get(), u"Popup.Margins.Borders.W11")->GetValueText(), u"6,6,6,6");

  // Items without a value answer the null value; references resolve inside the skin.
  EXPECT_EQ(Find<TZCLResourceColor>(skin.get(), u"TreeList.Colors.RowFocusedText")->GetValue(), claDefault);
  EXPECT_EQ(Find<TZCLResourceInteger>(skin.get(), u"Popup.Margins.CornerRadius")->GetValue(), 0);
  EXPECT_EQ(Find<TZCLResourceInteger>(skin.get(), u"Popup.Margins.CornerRadius.W11")->GetValue(), 7);
  auto* hex = Find<TZCLResourceColor>(skin.get(), u"HexView.Colors.Text1");
  // An item that refers to another answers with the identifier of its target, so this shows where
  // the reference leads.
  EXPECT_EQ(hex->GetID(), u"Common.Colors.Text");
  auto* bold = Find<TZCLResourceFont>(skin.get(), u"Common.Fonts.Bold");
  EXPECT_EQ(bold->GetID(), u"Common.Fonts.Default");
  // The bold font refers to the default font but keeps its own style on top of it.
  EXPECT_TRUE(bold->GetStyle().Contains(fsBold));
  EXPECT_EQ(Find<TZCLResourceTexture>(skin.get(), u"Docking.Textures.SideBar")->GetID(), u"Tabs.Textures.Header");
}

INSTANTIATE_TEST_SUITE_P(Skins, DefaultSkins,
                         ::testing::Values(TSkinCounts{false, 165, 164, 110, 15, 33, 5, 2},
                                           TSkinCounts{true, 177, 176, 122, 15, 33, 5, 2}));

// Expected values for one texture of one skin. The sizes are those of a single frame, not of the
// whole image.
struct TTextureMetrics {
  bool Dark;
  const char16_t* ID;
  TSize Frame;
  Integer Frames;
  TZCLSkinImageLayout Layout;
  TRect Margins;
  TZCLStretchMode Stretch;
  // One entry for each image of the set, in the set's order. The first is 96 in all the cases
  // below, and the other fields describe that image.
  std::vector<Integer> DPIs;
  TZCLSkinImageHitTestMode HitTest;
};

class DefaultSkinTextures : public ::testing::TestWithParam<TTextureMetrics> {};

TEST_P(DefaultSkinTextures, HaveTheirMetrics) {
  const TTextureMetrics& e = GetParam();
  auto skin = LoadSkin(e.Dark);
  auto* t = Find<TZCLResourceTexture>(skin.get(), e.ID);
  ASSERT_NE(t, nullptr);
  TZCLSkinImageSet* set = t->GetImageSet();
  ASSERT_NE(set, nullptr);
  // The counts must agree before the loop, because it uses the set's index to read the expected
  // list.
  ASSERT_EQ(set->GetCount(), Integer(e.DPIs.size()));
  for (Integer i = 0; i < set->GetCount(); ++i) EXPECT_EQ(set->GetItem(i)->GetDPI(), e.DPIs[size_t(i)]);
  // Only the first image is measured. Of the others, the test checks just the DPI.
  TZCLSkinImageSetItem* image = set->GetItem(0);
  EXPECT_EQ(image->FrameWidth(), e.Frame.cx);
  EXPECT_EQ(image->FrameHeight(), e.Frame.cy);
  EXPECT_EQ(image->GetFrameCount(), e.Frames);
  EXPECT_EQ(image->GetLayout(), e.Layout);
  EXPECT_EQ(image->GetMargins(), e.Margins);
  EXPECT_EQ(image->GetStretchMode(), e.Stretch);
  EXPECT_EQ(image->GetHitTestMask(), e.HitTest);
  EXPECT_TRUE(image->GetAllowColoration());
}

// Some identifiers appear for both skins with different values: the radio box has frames of 13 by
// 13 in the light skin and 12 by 12 in the dark one. Empty braces for the margins stand for four
// zeros.
INSTANTIATE_TEST_SUITE_P(
    Skins, DefaultSkinTextures,
    ::testing::Values(
        TTextureMetrics{
            false, u"Buttons.Textures.Button", {20, 21}, 15, ilVertical, {4, 4, 4, 4}, isStretch, {96}, ihtmMask},
        TTextureMetrics{
            false, u"Buttons.Textures.RadioBox", {13, 13}, 10, ilVertical, {}, isCenter, {96, 120, 144, 192}, ihtmMask},
        TTextureMetrics{
            false, u"Popup.Textures.Separator", {84, 5}, 1, ilHorizontal, {3, 0, 3, 0}, isStretch, {96}, ihtmMask},
        TTextureMetrics{false,
                        u"ScrollBox.Textures.Vert.Buttons",
                        {15, 15},
                        8,
                        ilVertical,
                        {},
                        isStretch,
                        {96, 120, 144},
                        ihtmOpaque},
        TTextureMetrics{
            true, u"Buttons.Textures.Button", {20, 21}, 15, ilVertical, {2, 2, 2, 2}, isStretch, {96}, ihtmMask},
        TTextureMetrics{
            true, u"Buttons.Textures.RadioBox", {12, 12}, 10, ilVertical, {}, isCenter, {96, 120, 144, 192}, ihtmMask},
        TTextureMetrics{
            true, u"Slider.Textures.Thumb.W11", {12, 13}, 4, ilVertical, {3, 2, 3, 3}, isStretch, {96}, ihtmMask},
        TTextureMetrics{true, u"ScrollBox.Textures.SizeGrip", {15, 15}, 1, ilVertical, {}, isStretch, {96}, ihtmOpaque},
        TTextureMetrics{true,
                        u"ScrollBox.Textures.Vert.Buttons",
                        {15, 15},
                        8,
                        ilVertical,
                        {1, 1, 1, 1},
                        isCenter,
                        {96, 144},
                        ihtmOpaque},
        TTextureMetrics{true,
                        u"TreeList.Textures.GroupHeaderExpandButton",
                        {9, 10},
                        2,
                        ilVertical,
                        {},
                        isCenter,
                        {96, 144, 192},
                        ihtmMask}));

// The root loads the skin of the current appearance, with the newer system's variants applied.
TEST(DefaultSkinRoot, AnswersTheLightSkinWithVariants) {
  // The values below are those of the light skin, so a dark mode left on by another test must stop
  // this one at once.
  ASSERT_FALSE(TZCLApplication::IsDarkMode());
  auto* text = static_cast<TZCLResourceColor*>(
      TZCLRootResourceCollection::GetResource(u"Common.Colors.Text", TZCLResourceColor::StaticClass(), nullptr));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetValue(), 0xFF000000u);
  TZCLCustomResourceCollection* root = TZCLRootResourceCollection::GetInstance();
  auto* borders = Find<TZCLResourceMargins>(root, u"Popup.Margins.Borders");
  // The plain identifier now leads to the W11 item, so the margins read 6 where the raw skin has
  // 2. The corner radius likewise gives 7 and not 0.
  EXPECT_EQ(borders->GetID(), u"Popup.Margins.Borders.W11");
  EXPECT_EQ(borders->GetValueText(), u"6,6,6,6");
  EXPECT_EQ(Find<TZCLResourceInteger>(root, u"Popup.Margins.CornerRadius")->GetValue(), 7);
  auto* thumb = Find<TZCLResourceTexture>(root, u"Slider.Textures.Thumb");
  // Compares pointers: the thumb uses the very image set of its variant and not a copy with the
  // same look.
  EXPECT_EQ(thumb->GetImageSet(), Find<TZCLResourceTexture>(root, u"Slider.Textures.Thumb.W11")->GetImageSet());
}

// Counts the notices and ignores their arguments, because the test only asks how many times the
// root reports a change.
class TRootListener : public TZCLUnknownObject, public IZCLResourceChangeListener {
  ZCL_CLASS(TRootListener, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLResourceChangeListener)
 public:
  Integer Changes = 0;
  void ResourceChanged(TObject*, TZCLResource*) override { ++Changes; }
};

// Asks the root afresh at each call, since a reload replaces the items and a resource pointer kept
// from before could not be relied on. A missing resource gives claNone, which fails the comparison
// without a null access.
TAlphaColor RootText() {
  auto* r = static_cast<TZCLResourceColor*>(
      TZCLRootResourceCollection::GetResource(u"Common.Colors.Text", TZCLResourceColor::StaticClass(), nullptr));
  return r ? r->GetValue() : claNone;
}

// A dark-mode change replaces the whole content with the other skin in one update.
TEST(DefaultSkinRoot, DarkModeChangeReloadsTheOtherSkin) {
  TZCLCustomResourceCollection* root = TZCLRootResourceCollection::GetInstance();
  TRootListener listener;
  root->ListenerAdd(&listener);
  TZCLApplication::SetDarkMode(TZCLBoolean::True);
  // More than a hundred items are exchanged, yet the listener hears of it once, so controls need
  // to refresh only once.
  EXPECT_EQ(listener.Changes, 1);
  EXPECT_EQ(RootText(), 0xFFFFFFFFu);
  EXPECT_EQ(root->GetItems()->GetCount(), 177);
  // This identifier exists only in the dark skin. Finding it here and not after the change back
  // shows that the content was replaced and not merged.
  EXPECT_NE(Find<TZCLResourceColor>(root, u"BindingSurface.Colors.ObjectBorder"), nullptr);
  // The W11 variants have to be applied again after each load, or the margins would fall back to
  // 2.
  EXPECT_EQ(Find<TZCLResourceMargins>(root, u"Popup.Margins.Borders")->GetValueText(), u"6,6,6,6");
  auto* font = Find<TZCLResourceFont>(root, u"Common.Fonts.Default");
  EXPECT_EQ(font->GetColor(), 0xFFFFFFFFu);

  // Brings the light skin back, which the other tests of the root rely on, and checks the reload
  // in this direction as well.
  TZCLApplication::SetDarkMode(TZCLBoolean::Default);
  EXPECT_EQ(listener.Changes, 2);
  EXPECT_EQ(RootText(), 0xFF000000u);
  EXPECT_EQ(root->GetItems()->GetCount(), 165);
  EXPECT_EQ(Find<TZCLResourceColor>(root, u"BindingSurface.Colors.ObjectBorder"), nullptr);
  // The listener is a local object, so it has to be removed before the function ends, while the
  // root lives on.
  root->ListenerRemove(&listener);
}

// The skins are kept as text in the tree and embedded in the binary form the build makes of it:
// the same bytes as the run-time conversion, and a collection loaded from either streams out alike.
TEST(DefaultSkinsEmbedded, BinaryFormLoadsAsTheTextInTheTree) {
  for (bool dark : {false, true}) {
    const String name = ZCLDefaultSkinResourceName(dark);
    SCOPED_TRACE(StringToUTF8(name));
    const std::string path = FixturePath("../resources/RCDATA/" + StringToUTF8(name) + ".txt");
    // Binary mode keeps the line breaks as they are in the file, so the conversion works on its
    // exact bytes.
    std::ifstream file(path, std::ios::binary);
    // Skipping leaves the whole test and not only this round of the loop, so a missing light text
    // means that the dark skin is not compared either.
    if (!file || !FindEmbeddedResource(name, u"RCDATA")) GTEST_SKIP() << "the skins' text is not at " << path;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    TResourceStream embedded(name, u"RCDATA");
    ASSERT_EQ(TestStreamFormat(&embedded), sofBinary);
    TMemoryStream source;
    source.WriteBuffer(text.data(), Integer(text.size()));
    // Writing leaves the position at the end, so the stream is set back before the conversion
    // reads it.
    source.SetPosition(0);
    TMemoryStream converted;
    ObjectTextToBinary(&source, &converted);
    // Equal sizes are required first, because the comparison of the bytes reads the same length
    // from both blocks.
    ASSERT_EQ(converted.GetSize(), embedded.GetSize());
    EXPECT_EQ(std::memcmp(converted.GetMemory(), embedded.GetMemory(), size_t(embedded.GetSize())), 0);

    auto fromResource = LoadSkin(dark);
    TOwned<TZCLResourceCollection> fromText(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
    // The conversion has read the stream to its end. It goes back to the start so that the
    // collection can load the same text directly.
    source.SetPosition(0);
    fromText->LoadFromStream(&source);
    // Guards against two empty collections, which would also count as equal in the checks that
    // follow.
    ASSERT_GT(fromResource->GetItems()->GetCount(), 100);
    EXPECT_EQ(fromText->GetItems()->GetCount(), fromResource->GetItems()->GetCount());
    TMemoryStream a, b;
    // Both collections are written out again and compared as bytes, which covers all the stored
    // properties without naming them one by one.
    WriteComponent(&a, fromResource.get());
    WriteComponent(&b, fromText.get());
    ASSERT_EQ(a.GetSize(), b.GetSize());
    EXPECT_EQ(std::memcmp(a.GetMemory(), b.GetMemory(), size_t(a.GetSize())), 0);
  }
}

}  // namespace
