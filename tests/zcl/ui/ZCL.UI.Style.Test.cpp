/*
 * Tests a style whose slots take their values by name from a resource collection, with the
 * process-wide root collection as the last resort. A change in a collection travels through the
 * slot and the style to the listener given as owner, which counts the reports. The tests switch
 * and free collections, change the root and the target DPI, copy one style to another and export
 * its slots. The root is shared between tests, so those that depend on its colour set it before
 * they create a style.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "zcl/ui/ZCL.UI.Style.h"

namespace {

// A style with one colour, one margins and one texture slot, each at index 0. The colour starts as
// a reference looked up by name, while the margins carry a default of their own, 1 on each side.
class TTestStyle : public TZCLStyle {
  ZCL_CLASS(TTestStyle, TZCLStyle)
 public:
  using TZCLStyle::TZCLStyle;

 protected:
  void InitializeResources() override {
    GetColor(0)->InitializeAsRef(u"StyleTest.Colors.Text", false);
    GetMargins(0)->InitializeDefault(u"StyleTest.Margins.Borders", TRect(1, 1, 1, 1));
    GetTexture(0)->InitializeDefault(u"StyleTest.Textures.Box");
  }
};

// Stands in for the style's owner and counts the reports it gets. With Style set it also changes
// the style from inside the report, to test re-entry.
class TStyleOwner : public TZCLUnknownObject, public IZCLResourceChangeListener {
  ZCL_CLASS(TStyleOwner, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLResourceChangeListener)
 public:
  Integer Changes = 0;
  TTestStyle* Style = nullptr;
  void ResourceChanged(TObject*, TZCLResource*) override {
    ++Changes;
    // A reaction that changes the style again is not reported back.
    if (Style) Style->GetMargins(0)->SetAll(Changes + 10);
  }
};

// Returns the root's colour under the name the test style refers to. A call made while a style
// exists must yield the resource that style already uses, because its SetValue is expected to
// reach the slot.
TZCLResourceColor* RootColor() {
  TZCLCustomResourceCollection* root = TZCLRootResourceCollection::GetInstance();
  auto* r = static_cast<TZCLResourceColor*>(
      root->GetItems()->Add(u"StyleTest.Colors.Text", TZCLResourceColor::StaticClass()));
  return r;
}

TEST(Styles, SlotsFollowTheCollectionChain) {
  RootColor()->SetValue(claBlack);
  TStyleOwner owner;
  // Declared after the owner, so the style is destroyed first and never holds a listener that is
  // gone.
  std::unique_ptr<TTestStyle> style(Create<TTestStyle>(static_cast<TObject*>(&owner)));
  EXPECT_EQ(owner.Changes, 0);  // construction is silent
  EXPECT_EQ(style->GetColor(0)->GetValue(), claBlack);
  EXPECT_EQ(style->GetMargins(0)->GetValue(), TRect(1, 1, 1, 1));
  EXPECT_FALSE(style->IsColorStored(0));

  // Created without an owner. The test frees it by hand below, while the style still uses it.
  auto* collection = Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr));
  static_cast<TZCLResourceColor*>(
      collection->GetItems()->Add(u"StyleTest.Colors.Text", TZCLResourceColor::StaticClass()))
      ->SetValue(claWhite);
  // The collection now comes before the root, so the same name resolves to white, and the owner
  // hears of the switch once.
  style->SetCollection(collection);
  EXPECT_EQ(style->GetColor(0)->GetValue(), claWhite);
  EXPECT_EQ(owner.Changes, 1);
  style->SetCollection(nullptr);
  EXPECT_EQ(style->GetColor(0)->GetValue(), claBlack);
  EXPECT_EQ(owner.Changes, 2);

  style->SetCollection(collection);
  EXPECT_EQ(owner.Changes, 3);
  Free(collection);  // the style drops it and falls back to the root
  EXPECT_EQ(style->GetStyleCollection(), nullptr);
  EXPECT_EQ(style->GetColor(0)->GetValue(), claBlack);
  EXPECT_EQ(owner.Changes, 4);

  RootColor()->SetValue(claMaroon);  // reaches the owner through the slot, once
  EXPECT_EQ(owner.Changes, 5);
  EXPECT_EQ(style->GetColor(0)->GetValue(), claMaroon);
}

// A style's slots exported to a collection land under their default identifiers with their values.
TEST(Styles, ExportsItsSlotsToACollection) {
  std::unique_ptr<TTestStyle> style(Create<TTestStyle>(static_cast<TObject*>(nullptr)));
  style->GetMargins(0)->SetAll(7);
  style->GetColor(0)->SetValue(claNavy);
  TOwned<TZCLResourceCollection> c(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  c->GetItems()->Add(style.get());
  auto* margins = static_cast<TZCLResourceMargins*>(
      c->GetItems()->FindResource(u"StyleTest.Margins.Borders", TZCLResourceMargins::StaticClass()));
  auto* color = static_cast<TZCLResourceColor*>(
      c->GetItems()->FindResource(u"StyleTest.Colors.Text", TZCLResourceColor::StaticClass()));
  ASSERT_NE(margins, nullptr);
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(margins->GetValue(), TRect(7, 7, 7, 7));
  EXPECT_EQ(color->GetValue(), claNavy);
  // The texture was given no value here, yet its slot is exported as well.
  EXPECT_NE(c->GetItems()->FindItem(u"StyleTest.Textures.Box"), nullptr);
}

TEST(Styles, TargetDpiReactionsAndAssign) {
  TStyleOwner owner;
  std::unique_ptr<TTestStyle> style(Create<TTestStyle>(static_cast<TObject*>(&owner)));
  // 96 is the target the style starts with, so setting it again is no change and must stay silent.
  style->SetTargetDPI(96);
  EXPECT_EQ(owner.Changes, 0);
  style->SetTargetDPI(144);
  EXPECT_EQ(owner.Changes, 1);
  EXPECT_EQ(style->GetColor(0)->GetTargetDPI(), 144);
  // 3 x 144 / 96 = 4.5, which rounds up to 5.
  EXPECT_EQ(style->ScaleByTargetDPI(3), 5);

  owner.Style = style.get();
  // Setting 3 raises the count to 2. The owner then sets 2 + 10 = 12 from inside that report, so
  // 12 is the value left.
  style->GetMargins(0)->SetAll(3);
  EXPECT_EQ(owner.Changes, 2);  // the owner's own change to the margins came back to nobody
  EXPECT_EQ(style->GetMargins(0)->GetAll(), 12);
  owner.Style = nullptr;

  std::unique_ptr<TTestStyle> copy(Create<TTestStyle>(static_cast<TObject*>(nullptr)));
  // Assign turns default identifiers into stored ones and copies the values, but not the target
  // DPI: the copy stays at 96 although the source is at 144.
  copy->Assign(style.get());
  EXPECT_TRUE(copy->IsColorStored(0));  // the identifier is the copy's own now
  EXPECT_EQ(copy->GetColor(0)->GetID(), u"StyleTest.Colors.Text");
  EXPECT_EQ(copy->GetMargins(0)->GetAll(), 12);
  EXPECT_EQ(copy->GetColor(0)->GetTargetDPI(), 96);
  EXPECT_EQ(copy->GetTexture(0)->GetID(), u"StyleTest.Textures.Box");
  EXPECT_TRUE(copy->IsTextureStored(0));
  Integer count = 0;
  copy->EnumResources([&count](TZCLResource*) { ++count; });
  // One call for each of the three slots: colour, margins and texture.
  EXPECT_EQ(count, 3);
}

}  // namespace

namespace {

TEST(Styles, DarkModeChangeReloadsTheRootOnceForEveryStyle) {
  RootColor()->SetValue(claBlack);
  TStyleOwner first, second;
  std::unique_ptr<TTestStyle> a(Create<TTestStyle>(static_cast<TObject*>(&first)));
  std::unique_ptr<TTestStyle> b(Create<TTestStyle>(static_cast<TObject*>(&second)));
  EXPECT_EQ(a->GetColor(0)->GetValue(), claBlack);
  // The setting is global, so one call must reach both styles, with a single report to each owner.
  TZCLApplication::SetDarkMode(TZCLBoolean::True);  // the root reloads (no built-in skin here: empty)
  EXPECT_EQ(first.Changes, 1);
  EXPECT_EQ(second.Changes, 1);
  EXPECT_EQ(a->GetColor(0)->GetReference(), nullptr);
  // Puts the mode back for later tests. The reload finds the colour reference already null, so no
  // slot changes and no report follows.
  TZCLApplication::SetDarkMode(TZCLBoolean::Default);
  EXPECT_EQ(first.Changes, 1);  // nothing left to lose
}

}  // namespace
