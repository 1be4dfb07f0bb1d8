/*
 * Checks the helper functions that list an element's pins, describe a provider's services and find
 * the step a link scrolls by. The fixture builds one binding surface with a provider as source and
 * an element as target, and Link() joins a service to a pin when a test needs it. The pin and
 * service lists are asked for with the component itself, while flags and scroll steps are asked
 * for with a link.
 */
#include <gtest/gtest.h>

#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditorUtils.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"

namespace {

using H = TZEPHSEBindingPropertyEditorHelper;

class EditorUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Provider = new TTestProvider(nullptr, u"Player");
    Provider->Provider()->RegisterService(u"Volume", new TSliderService());
    Provider->Provider()->RegisterService(u"Scroll", new TScrollService());
    Provider->Provider()->RegisterService(u"Title", new TTextService(u"Song"));
    Provider->Provider()->RegisterService(u"Play", new TActionService());
    Element = Create<TTestElement>(static_cast<TComponent*>(nullptr));
    Surface = Create<TZCLBindingSurface>(static_cast<TComponent*>(nullptr));
    Surface->GetTarget()->SetComponent(Element);
    for (const char16_t* pin : {u"Action", u"Position", u"DisplayValue"})
      Surface->GetTarget()->GetProperties()->Add(pin);
    Source = Surface->GetSources()->Add(u"Player")->GetData();
    Source->SetComponent(Provider);
    // Play is registered with the provider but is not put on the surface, so tests reach it by
    // name only and Link() has no index for it.
    for (const char16_t* service : {u"Volume", u"Scroll", u"Title"}) Source->GetProperties()->Add(service);
  }
  void TearDown() override {
    // The surface refers to both the element and the provider, so it is freed before them.
    Free(Surface);
    Free(Element);
    Free(Provider);
  }
  // Both arguments are indexes in the order SetUp adds the names: services are Volume, Scroll,
  // Title and pins are Action, Position, DisplayValue. Link(1, 0) therefore joins Scroll to
  // Action.
  TZCLBindingSurfaceLink* Link(Integer Service, Integer Pin) {
    return Surface->GetLinks()->Add(Source, Surface->GetTarget(), (*Source->GetProperties())[Service],
                                    (*Surface->GetTarget()->GetProperties())[Pin]);
  }
  TTestProvider* Provider = nullptr;
  TTestElement* Element = nullptr;
  TZCLBindingSurface* Surface = nullptr;
  TZCLBindingSurfaceObject* Source = nullptr;
};

TEST_F(EditorUtilsTest, TargetPinsCarryTheirFlagsSorted) {
  TZCLStringList* pins = H::GetTargetPins(Element);
  ASSERT_GE(pins->GetCount(), 4);
  for (Integer i = 1; i < pins->GetCount(); ++i) EXPECT_LE(pins->GetStrings(i - 1), pins->GetStrings(i));
  // The caller owns the returned list, even an empty one, so it is freed before the pointer is
  // used again.
  Free(pins);
  pins = H::GetTargetPins(Provider);
  EXPECT_EQ(pins->GetCount(), 0) << "no Bindings object, no pins";
  Free(pins);
  EXPECT_EQ(H::GetTargetPinFlags(Link(0, 0)), BindingPinFlagAction);
  EXPECT_EQ(H::GetTargetPinFlags(Link(0, 2)), 0);
  EXPECT_FALSE(H::HasCurrentValueFlag(Link(0, 1)));
}

TEST_F(EditorUtilsTest, CapabilitiesAndTheirHintLines) {
  EXPECT_EQ(H::GetServiceCapabilities(Provider, u"Scroll"),
            (TZEPHSEServiceCapabilities{scActionSlider, scActionScroll}));
  EXPECT_EQ(H::GetServiceCapabilities(Provider, u"Play"),
            (TZEPHSEServiceCapabilities{scAction, scActionSlider, scAccessibility}));
  // The service was registered as Title, so this lower-case name also checks that the lookup
  // ignores case.
  EXPECT_EQ(H::GetServiceCapabilities(Provider, u"title"), (TZEPHSEServiceCapabilities{scDataText}));
  EXPECT_EQ(H::GetServiceCapabilities(Element, u"Title"), TZEPHSEServiceCapabilities{}) << "not a provider";
  const String hint = H::GetServiceHint(Provider, u"Scroll");
  const size_t slider = hint.find(u"\r\n+ Action: Slider"), scroll = hint.find(u"\r\n+ Action: Scroll");
  ASSERT_NE(slider, String::npos);
  EXPECT_LT(slider, scroll);
  EXPECT_EQ(H::GetServiceHint(Provider, u"Missing").find(u"\r\n"), String::npos) << "the heading alone";
}

TEST_F(EditorUtilsTest, ScrollDeltaOnlyOntoActionPins) {
  Double value = -1;
  EXPECT_TRUE(H::GetScrollDelta(Link(0, 0), value));
  EXPECT_EQ(value, 5.0) << "the slider's step";
  EXPECT_TRUE(H::GetScrollDelta(Link(1, 0), value));
  EXPECT_EQ(value, 2.0) << "the scroll service's step";
  EXPECT_FALSE(H::GetScrollDelta(Link(2, 0), value)) << "a text service has no step";
  EXPECT_FALSE(H::GetScrollDelta(Link(0, 1), value)) << "a pin without the action flag";
}

}  // namespace
