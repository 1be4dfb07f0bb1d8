/*
 * Checks how renaming and auto-populating rewrite the resource links of a skin. The fixture
 * supplies the theme and the calls that add repository items and holders. A test sets values or
 * IDs on a holder's font, colour or texture, runs a helper over the theme and reads the same
 * objects back. Both wrappers turn the errors a helper collected into test failures, so the test
 * bodies check links and values alone.
 */
#include <gtest/gtest.h>

#include "SkinResourcesFixture.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceUtils.h"

namespace {

class ResourceUtilsTest : public SkinResourcesTest {
 protected:
  // Repoints references from OldID to NewID without renaming the repository item, so afterwards
  // NewID may name no item at all.
  void Rename(const String& OldID, const String& NewID) {
    TZEPHSEResourceManagerRenameHelper helper(Theme(), OldID, NewID);
    helper.Run();
    EXPECT_EQ(helper.GetErrors()->GetCount(), 0);
  }
  void AutoPopulate() {
    TZEPHSEResourceManagerAutoPopulateHelper helper(Theme());
    helper.Run();
    // ADD_FAILURE does not leave the loop, so all collected messages are reported, not just the
    // first.
    for (Integer i = 0; i < helper.GetErrors()->GetCount(); ++i)
      ADD_FAILURE() << StringToUTF8(helper.GetErrors()->GetStrings(i));
  }
};

TEST_F(ResourceUtilsTest, RenameRewritesIDsAndColorIDsWithExactCase) {
  ColorItem(u"A", 0xFF112233);
  ColorItem(u"a", 0xFF445566);
  auto* linkedItem = ColorItem(u"Linked", 0);
  // Makes this item a link to A, so that the walk over the repository has a reference to rewrite.
  linkedItem->SetID(u"A");
  TTestSkinHolder* h = Holder(u"Button1");
  h->GetFont()->SetColorID(u"A");
  h->GetColor()->SetID(u"a");
  h->GetTexture()->SetColorID(u"A");

  Rename(u"A", u"B");
  EXPECT_EQ(h->GetFont()->GetColorID(), u"B");
  EXPECT_EQ(h->GetTexture()->GetColorID(), u"B");
  // The link to the lower-case ID must survive: IDs that differ only in case are different
  // resources.
  EXPECT_EQ(h->GetColor()->GetID(), u"a");
  // Repository items are walked too, but the renamed item keeps its ID: the manager sets it.
  EXPECT_EQ(linkedItem->GetID(), u"B");
  EXPECT_NE(Theme()->GetItems()->FindItem(u"A"), nullptr);
  EXPECT_EQ(Theme()->GetItems()->FindItem(u"B"), nullptr);
}

TEST_F(ResourceUtilsTest, AutoPopulateSharesEqualColorsAndLeavesTransparentBlackInline) {
  TTestSkinHolder* b1 = Holder(u"Button1");
  TTestSkinHolder* b2 = Holder(u"Button2");
  TTestSkinHolder* b3 = Holder(u"Button3");
  b1->GetColor()->SetValue(0xFF102030);
  b2->GetColor()->SetValue(0xFF102030);
  b3->GetColor()->SetValue(0);
  const Integer before = ItemCount();

  AutoPopulate();
  EXPECT_EQ(b1->GetColor()->GetID(), u"Skin.FF102030");
  EXPECT_EQ(b2->GetColor()->GetID(), u"Skin.FF102030");
  EXPECT_EQ(b1->GetColor()->GetValue(), 0xFF102030u);
  EXPECT_TRUE(b3->GetColor()->GetID().empty());
  auto* shared = static_cast<TZCLResourceColor*>(
      Theme()->GetItems()->FindResource(u"Skin.FF102030", TZCLResourceColor::StaticClass()));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetValue(), 0xFF102030u);
  EXPECT_NE(SavedXML().find(u"Skin.FF102030"), String::npos);

  // Everything is linked now: a second run adds nothing.
  const Integer after = ItemCount();
  AutoPopulate();
  EXPECT_EQ(ItemCount(), after);
  EXPECT_GT(after, before);
}

TEST_F(ResourceUtilsTest, AutoPopulateLinksAFontToAnEqualRepositoryFontAndClearsItsAssignedValues) {
  auto* master = Item<TZCLResourceFont>(u"Fonts.Title");
  master->SetName(u"DejaVu Sans");
  master->SetHeight(-14);
  TTestSkinHolder* h = Holder(u"Label1");
  h->GetFont()->SetName(u"DejaVu Sans");
  h->GetFont()->SetHeight(-14);
  // Without assigned values here, the later check that they were cleared would prove nothing.
  ASSERT_FALSE(h->GetFont()->GetAssignedValues().Empty());

  AutoPopulate();
  EXPECT_EQ(h->GetFont()->GetID(), u"Fonts.Title");
  EXPECT_TRUE(h->GetFont()->GetAssignedValues().Empty());
  EXPECT_EQ(h->GetFont()->GetHeight(), -14);
}

// A generated ID taken by an item of another value gets a counter of the run, not anything that
// differs between runs: populating two equal skins gives equal IDs.
TEST_F(ResourceUtilsTest, ACollidingGeneratedIDGetsTheRunCounter) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const Integer kept = ItemCount();
    // Blue finds its plain ID taken and gets counter 1. Red finds its plain ID taken too, tries 2,
    // which the third item holds, and ends at 3: the counter runs on across IDs instead of
    // restarting for each.
    ColorItem(u"Skin.FF0000FF", 0xFF00FF00);
    ColorItem(u"Skin.FFFF0000", 0xFF00FF01);
    ColorItem(u"Skin.FFFF0000-0000000000000002", 0xFF00FF02);
    TTestSkinHolder* blue = Holder(u"Blue" + IntToStr(run));
    TTestSkinHolder* red = Holder(u"Red" + IntToStr(run));
    blue->GetColor()->SetValue(0xFF0000FF);
    red->GetColor()->SetValue(0xFFFF0000);

    AutoPopulate();
    EXPECT_EQ(blue->GetColor()->GetID(), u"Skin.FF0000FF-0000000000000001");
    EXPECT_EQ(red->GetColor()->GetID(), u"Skin.FFFF0000-0000000000000003");
    EXPECT_EQ(blue->GetColor()->GetValue(), 0xFF0000FFu);
    EXPECT_EQ(red->GetColor()->GetValue(), 0xFFFF0000u);

    // The second pass needs the same start: the holders go first, then the items added since kept,
    // from the end so that the remaining indexes stay valid.
    for (TTestSkinHolder* h : Holders) Free(h);
    Holders.clear();
    for (Integer i = ItemCount() - 1; i >= kept; --i) Theme()->GetItems()->Delete(i);
  }
}

TEST_F(ResourceUtilsTest, AutoPopulateNamesTexturesAfterTheirFirstPlaceAndSkipsEmptyOnes) {
  TTestSkinHolder* painted = Holder(u"Panel1");
  TTestSkinHolder* twin = Holder(u"Panel2");
  TTestSkinHolder* empty = Holder(u"Panel3");
  for (TTestSkinHolder* h : {painted, twin}) {
    TZCLSkinImageSetItem* image = h->GetTexture()->GetImageSet()->FindByDPI(96);
    ASSERT_NE(image, nullptr);
    image->SetSize(2, 2);
    // Four opaque pixels fill the 2 by 2 image, identical in both holders, so one item can serve
    // the two.
    for (Integer i = 0; i < 4; ++i) image->GetPixels()[i] = TZCLPixel32{0x10, 0x20, 0x30, 0xFF};
  }
  // A new texture holds one 96-DPI image without pixels.
  ASSERT_EQ(empty->GetTexture()->GetImageSet()->GetCount(), 1);

  AutoPopulate();
  EXPECT_EQ(painted->GetTexture()->GetID(), u"Skin.Panel1.Texture");
  EXPECT_EQ(twin->GetTexture()->GetID(), u"Skin.Panel1.Texture");
  EXPECT_TRUE(empty->GetTexture()->GetID().empty());
  EXPECT_NE(Theme()->GetItems()->FindItem(u"Skin.Panel1.Texture"), nullptr);
}

}  // namespace
