/*
 * Checks the slider provider and its volume variant from both sides: the position set in the
 * provider's own range, and the percent that a skin sees through the Action and Progress services.
 * Tied to a player property, a slider reads it, writes changes to it and follows the player's
 * notifications without writing them back. The fixture's player records writes and sent messages,
 * and tests clear these records before the step they mean to observe. Language strings and folders
 * are global and are restored by the tests that change them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ProviderTestSupport.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.Slider.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zse/engine/ZSE.Bindings.Providers.h"

namespace {
using TSliderTest = TPlayerFixture;

// The skin's view of the slider: positions and steps here are percent of the range, not values in
// it.
IPtr<IZSEBindingServiceActionSlider> SliderOf(TZSEProviderSlider* Slider) {
  return Service<IZSEBindingServiceActionSlider>(Slider, u"Action");
}
}  // namespace

TEST_F(TSliderTest, PositionIsClampedAndPublishedInPercent) {
  TOwned<TZSEProviderSlider> slider(Create<TZSEProviderSlider>(nullptr), &Free);
  auto progress = Service<IZSEBindingServiceDataInteger>(slider.get(), u"Progress");
  auto progressText = Service<IZSEBindingServiceDataText>(slider.get(), u"Progress");
  // The last pair is the one left in place, so the checks after the loop read 33.33, cut to 33 as
  // an integer.
  const std::pair<Single, Single> cases[] = {{150, 100}, {-5, 0}, {33.33f, 33.33f}};
  for (auto [set, expected] : cases) {
    slider->SetPosition(set);
    EXPECT_FLOAT_EQ(slider->GetPosition(), expected);
  }
  EXPECT_EQ(progress->GetIntegerValue(), 33);
  EXPECT_EQ(progressText->GetTextValue(), u"33.33%");
  EXPECT_EQ(Service<IZSEBindingServiceHint>(slider.get(), u"Action")->GetHint(), u"33.33%");

  // Percent of another range, and the percent the skin sets.
  slider->SetPositionMin(10);
  slider->SetPositionMax(20);
  auto action = SliderOf(slider.get());
  // 50 percent of the range 10 to 20 is 10 + 0.5 * 10 = 15.
  action->SetPosition(50);
  EXPECT_FLOAT_EQ(slider->GetPosition(), 15);
  EXPECT_FLOAT_EQ(action->GetPosition(), 50);
  EXPECT_FLOAT_EQ(action->GetStep(), 30);  // 3 of a range of 10
  // -20 percent would be 8, below the minimum, so the position stops at 10.
  action->SetPosition(-20);
  EXPECT_FLOAT_EQ(slider->GetPosition(), 10);
  EXPECT_EQ(action->GetValueText(25), u"25.00%");
}

TEST_F(TSliderTest, RangeSmallChangeAndDefaultRules) {
  TOwned<TZSEProviderSlider> slider(Create<TZSEProviderSlider>(nullptr), &Free);
  slider->SetPositionMin(10);
  slider->SetPositionMax(5);
  // The maximum is held 0.1 above the minimum, so the range never becomes empty and a percent can
  // be computed.
  EXPECT_FLOAT_EQ(slider->GetPositionMax(), 10.1f);
  slider->SetPositionSmallChange(-1);
  EXPECT_FLOAT_EQ(slider->GetPositionSmallChange(), 0);
  slider->SetPositionSmallChange(2);
  // A negative step becomes 0, but a plain 0 is ignored and the earlier 2 stays.
  slider->SetPositionSmallChange(0);
  EXPECT_FLOAT_EQ(slider->GetPositionSmallChange(), 2);
  Single percent = 0;
  slider->SetPositionDefault(-1);
  // A negative default means there is none, and the call answers false.
  EXPECT_FALSE(SliderOf(slider.get())->GetDefaultPosition(percent));
  // Values near the declared defaults are not stored.
  slider->SetPositionMin(0.00001f);
  EXPECT_FALSE(IsStoredProp(slider.get(), u"PositionMin"));
  // The maximum is still 10.1 and the default position -1, both away from what is declared, so
  // both are stored.
  EXPECT_TRUE(IsStoredProp(slider.get(), u"PositionMax"));
  EXPECT_TRUE(IsStoredProp(slider.get(), u"PositionDefault"));
}

TEST_F(TSliderTest, AccessibilityEmptiesTheTextsButNotProgress) {
  TOwned<TZSEProviderSlider> slider(Create<TZSEProviderSlider>(nullptr), &Free);
  TAttached client(slider.get());
  slider->SetPosition(40);
  EXPECT_EQ(client.Take(), (TNames{u"Action", u"Progress"}));
  slider->SetAccessible(false);
  slider->SetAccessible(false);
  // Only the first of the two calls changes anything, so Action is announced once.
  EXPECT_EQ(client.Take(), TNames{u"Action"});
  EXPECT_FALSE(Service<IZSEBindingServiceAccessibility>(slider.get(), u"Action")->GetAccessible());
  EXPECT_EQ(Service<IZSEBindingServiceHint>(slider.get(), u"Action")->GetHint(), u"");
  EXPECT_EQ(Service<IZSEBindingServiceDataText>(slider.get(), u"Progress")->GetTextValue(), u"40.00%");
}

TEST_F(TSliderTest, TiedSliderReadsWritesAndFollowsThePlayer) {
  Player->SetFloat(4300, 25);
  TOwned<TZSEProviderSlider> slider(Create<TZSEProviderSlider>(nullptr), &Free);
  slider->SetPropertyID(4300);
  // Tying the slider reads the player's value at once, with no notification needed.
  EXPECT_FLOAT_EQ(slider->GetPosition(), 25);
  slider->SetPosition(60);
  EXPECT_FLOAT_EQ(Player->GetFloat(4300), 60);
  // Drops the write made by SetPosition, so that a write caused by the notification below would
  // stand out.
  Player->Writes.clear();
  Player->Log.clear();
  NotifyFloat(4300, 70);
  EXPECT_FLOAT_EQ(slider->GetPosition(), 70);
  EXPECT_TRUE(Player->Writes.empty());  // not written back
  EXPECT_TRUE(Sent("3:0"));             // its text is shown, to hide by itself
  NotifyFloat(4301, 10);                // another property
  EXPECT_FLOAT_EQ(slider->GetPosition(), 70);
  // A player that does not answer leaves the minimum.
  slider->SetPropertyID(0);
  // The position was 70 before; getting 0 shows that an unanswered property resets it instead of
  // keeping the old value.
  slider->SetPropertyID(4302);
  EXPECT_FLOAT_EQ(slider->GetPosition(), 0);
}

TEST_F(TSliderTest, VolumeFollowsThePlayersVolumeAndMute) {
  LangFile()->WriteString(LangPlayerMsgSection, u"10", u"Volume:");
  Player->SetFloat(ZEPH_PROP_VOLUME, 0.456f);
  Player->SetInt(ZEPH_PROP_MUTE, 0);
  TOwned<TZSEProviderVolume> volume(Create<TZSEProviderVolume>(nullptr), &Free);
  auto action = SliderOf(volume.get());
  // The volume runs from 0 to 1 in the player, so 0.456 is 45.6 percent. The hint cuts this to 45,
  // while the Progress text keeps two decimals.
  EXPECT_FLOAT_EQ(action->GetPosition(), 45.6f);
  EXPECT_EQ(Service<IZSEBindingServiceDataText>(volume.get(), u"Progress")->GetTextValue(), u"45.60%");
  EXPECT_EQ(Service<IZSEBindingServiceHint>(volume.get(), u"Action")->GetHint(), u"Volume: 45%");
  Single percent;
  EXPECT_FALSE(action->GetDefaultPosition(percent));
  EXPECT_FLOAT_EQ(action->GetStep(), 5);

  Player->Writes.clear();
  Player->Log.clear();
  Player->SetFloat(ZEPH_PROP_VOLUME, 0.5f);
  NotifyFloat(ZEPH_PROP_VOLUME, 0.5f);
  EXPECT_FLOAT_EQ(volume->GetPosition(), 0.5f);
  EXPECT_TRUE(Player->Writes.empty());
  EXPECT_TRUE(Sent("3:0"));

  // Mute comes from the player; setting it alone does not last.
  Player->SetInt(ZEPH_PROP_MUTE, -1);
  NotifyInt(ZEPH_PROP_MUTE, -1);
  EXPECT_TRUE(volume->GetMute());
  // Mute shows as zero progress only; the position underneath keeps 0.5 for when the sound
  // returns.
  EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(volume.get(), u"Progress")->GetIntegerValue(), 0);
  EXPECT_FLOAT_EQ(volume->GetPosition(), 0.5f);
  // The player still answers -1 for mute, and that answer wins over the value set here.
  volume->SetMute(false);
  EXPECT_TRUE(volume->GetMute());
  EXPECT_FALSE(IsStoredProp(volume.get(), u"PositionMax"));
  LangFile()->DeleteKey(LangPlayerMsgSection, u"10");
}

// The shipped English file also holds the editor's messages, whose numbers mean other texts to the
// player's units: loading it leaves the volume hint and the on/off state suffix as they were.
TEST_F(TSliderTest, ShippedEnglishLeavesThePlayersMessagesAlone) {
  Player->SetFloat(ZEPH_PROP_VOLUME, 0.456f);
  TOwned<TZSEProviderVolume> volume(Create<TZSEProviderVolume>(nullptr), &Free);
  // Fetches the texts afresh at each call, so the two results show the language file before and
  // after loading.
  const auto texts = [&] {
    return std::vector<String>{Service<IZSEBindingServiceHint>(volume.get(), u"Action")->GetHint(),
                               FormatStateSuffix(false), FormatStateSuffix(true)};
  };
  const std::vector<String> builtIn = texts();
  EXPECT_EQ(builtIn[0], u"Volume: 45%");

  const String saved = GetLangsFolder();
  SetLangsFolder(UTF8ToString(FixturePath("../Langs/")));
  LangFile()->LoadFromFile(u"English.lng");
  // Proves the file was really loaded; otherwise the unchanged texts would mean nothing.
  ASSERT_EQ(LangGet(u"File", u"Name", u""), u"English");
  EXPECT_EQ(texts(), builtIn);
  LangFile()->Clear();
  LangFile()->SetFileName(String());
  SetLangsFolder(saved);
}

TEST_F(TSliderTest, HostEventsRewordTheTexts) {
  TOwned<TZSEProviderSlider> slider(Create<TZSEProviderSlider>(nullptr), &Free);
  slider->SetPosition(25);
  // This handler replaces the text outright, and it serves both the hint and GetValueText. The
  // next one receives the finished text and wraps it, which is why only Progress shows brackets.
  slider->OnGetHint = [](TObject*, String& Text, Single Value) { Text = u"at " + IntToStr(Integer(Value)); };
  slider->OnGetFormattedValue = [](TObject*, String& Text, Single) { Text = u"[" + Text + u"]"; };
  EXPECT_EQ(Service<IZSEBindingServiceHint>(slider.get(), u"Action")->GetHint(), u"at 25");
  EXPECT_EQ(SliderOf(slider.get())->GetValueText(50), u"at 50");
  EXPECT_EQ(Service<IZSEBindingServiceDataText>(slider.get(), u"Progress")->GetTextValue(), u"[25.00%]");
}
