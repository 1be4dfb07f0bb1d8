/*
 * Drives an equalizer provider against the fixture's player and checks both directions of the
 * traffic. Moving a slider writes decibels to the player's property, while the provider's own band
 * value changes when a notification or a settings-applied event makes it read the player again. An
 * attached client collects the names of the services announced on the way, and taking them empties
 * the list, so each check covers what happened since the previous one.
 */
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "zse/providers/ZSE.Providers.Equalizer.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"

namespace {
using TEqualizerTest = TPlayerFixture;
}

TEST(EqualizerBandRoutines, PercentAndTexts) {
  // Percent and decibels are linear around 50% = 0 dB, with 0.3 dB to each percent: 75% is 25 *
  // 0.3 = 7.5 dB.
  EXPECT_FLOAT_EQ(EqualizerDecibelToPercent(7.5f), 75);
  EXPECT_FLOAT_EQ(EqualizerPercentToDecibel(75), 7.5f);
  // The second number is a band index that puts the band's frequency in front; -1 gives the bare
  // value. Zero still carries a plus sign.
  const std::pair<std::pair<Single, Integer>, const Char*> cases[] = {
      {{3.5f, -1}, u"+3.50 dB"},     {{-2, -1}, u"-2.00 dB"},          {{0, -1}, u"+0.00 dB"},
      {{3, 0}, u"31Hz [+3.00 dB]"},  {{3, 10}, u"1.0 kHz [+3.00 dB]"}, {{-1, 17}, u"11.2 kHz [-1.00 dB]"},
      {{0, 9}, u"700Hz [+0.00 dB]"},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(EqualizerBandValueText(in.first, in.second), expected);
}

TEST_F(TEqualizerTest, BandsFollowThePlayerAndSlidersWriteIt) {
  TOwned<TZSEProviderEqualizer> eq(Create<TZSEProviderEqualizer>(nullptr), &Free);
  TAttached client(eq.get());
  Player->SetFloat(ZEPH_PROP_EQ_BAND, 3.5f, 3);
  // With the preamp at 0 as well, the settings event further down finds no difference to announce.
  Player->SetFloat(ZEPH_PROP_EQ_PREAMP, 0);
  // The notification carries no band index, yet the one band that differs is named, followed by
  // the curve drawn from the bands.
  NotifyFloat(ZEPH_PROP_EQ_BAND, 3.5f);
  EXPECT_EQ(client.Take(), (TNames{u"Band3", u"Curve"}));
  CoreSendMessage(ZEPH_EVENT_SETTINGS_APPLIED, 0, nullptr);  // nothing changed
  EXPECT_TRUE(client.Take().empty());

  auto band = Service<IZSEBindingServiceDataInteger>(eq.get(), u"Band3");
  // The integer form is in hundredths of a decibel: 3.5 dB reads as 350.
  EXPECT_EQ(band->GetIntegerValue(), 350);
  EXPECT_EQ(Service<IZSEBindingServiceDataText>(eq.get(), u"Band3")->GetTextValue(), u"+3.50 dB");
  EXPECT_FLOAT_EQ(Service<IZSEBindingServiceActionEqualizer>(eq.get(), u"Curve")->GetBand(3), 3.5f);

  auto slider = Service<IZSEBindingServiceActionSlider>(eq.get(), u"Band0");
  slider->SetPosition(75);
  EXPECT_FLOAT_EQ(Player->GetFloat(ZEPH_PROP_EQ_BAND, 0), 7.5f);
  EXPECT_FLOAT_EQ(eq->GetBandValue(0), 0);  // until the player reports it
  Single percent;
  ASSERT_TRUE(slider->GetDefaultPosition(percent));
  EXPECT_FLOAT_EQ(percent, 50);
  // At 0.3 dB per percent, 0.8333% is a step of 0.25 dB.
  EXPECT_NEAR(slider->GetStep(), 0.8333f, 0.0001f);
  // The text is made for the position passed in, not the current one: (60 - 50) * 0.3 = 3 dB.
  EXPECT_EQ(slider->GetValueText(60), u"31Hz [+3.00 dB]");

  Player->SetFloat(ZEPH_PROP_EQ_BAND, -2.5f, 0);
  Player->SetFloat(ZEPH_PROP_EQ_PREAMP, 1);
  // One event covers several changes: the preamp comes first, then the changed band, and the curve
  // once at the end. Band3 is still 3.5 and stays out of the list.
  CoreSendMessage(ZEPH_EVENT_SETTINGS_APPLIED, 0, nullptr);
  EXPECT_EQ(client.Take(), (TNames{u"Preamp", u"Band0", u"Curve"}));
  EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(eq.get(), u"Band0")->GetIntegerValue(), -250);
}

TEST_F(TEqualizerTest, PresetAutoAndEnabled) {
  // Entry 15 supplies the text shown while no preset name is known. The name arrives with an
  // event, and a null name brings this text back.
  LangFile()->WriteString(LangPlayerMsgSection, u"15", u"Custom");
  LangFile()->WriteString(u"DSPDialog", u"lbPreamp", u"Preamp");
  TOwned<TZSEProviderEqualizer> eq(Create<TZSEProviderEqualizer>(nullptr), &Free);
  auto preset = Service<IZSEBindingServiceDataText>(eq.get(), u"Preset");
  EXPECT_EQ(preset->GetTextValue(), u"Custom");
  String name = u"Rock";
  CoreSendMessage(ZEPH_EVENT_EQ_PRESET_CHANGED, 0, name.data());
  EXPECT_EQ(preset->GetTextValue(), u"Rock");
  CoreSendMessage(ZEPH_EVENT_EQ_PRESET_CHANGED, 0, nullptr);
  EXPECT_EQ(preset->GetTextValue(), u"Custom");
  {
    // A chosen preset and a language change each refresh the text, under numbers of their own.
    EXPECT_NE(ZEPH_EVENT_EQ_PRESET_CHOSEN, ZEPH_EVENT_LANGUAGE_CHANGED);
    TAttached client(eq.get());
    CoreSendMessage(ZEPH_EVENT_EQ_PRESET_CHOSEN, 0, nullptr);
    EXPECT_EQ(client.Take(), TNames{u"Preset"});
    CoreSendMessage(ZEPH_EVENT_LANGUAGE_CHANGED, 0, nullptr);
    EXPECT_EQ(client.Take(), TNames{u"Preset"});
  }
  // The hint joins the caption from the language file with the current value.
  EXPECT_EQ(Service<IZSEBindingServiceHint>(eq.get(), u"Preamp")->GetHint(), u"Preamp [+0.00 dB]");

  Player->SetInt(ZEPH_PROP_EQ_ENABLED, 0);
  Player->SetInt(ZEPH_PROP_EQ_AUTO_PRESETS, 0);
  auto enabled = Service<IZSEBindingServiceDataBoolean>(eq.get(), u"Enabled");
  EXPECT_FALSE(enabled->GetBooleanValue());
  // Execute toggles: the property goes from 0 to -1, the value written for true.
  Service<IZSEBindingServiceAction>(eq.get(), u"Enabled")->Execute();
  EXPECT_EQ(Player->GetInt(ZEPH_PROP_EQ_ENABLED), -1);
  EXPECT_TRUE(enabled->GetBooleanValue());
  TAttached client(eq.get());
  Service<IZSEBindingServiceAction>(eq.get(), u"Auto")->Execute();
  EXPECT_EQ(Player->GetInt(ZEPH_PROP_EQ_AUTO_PRESETS), -1);
  // The write and its notification together give a single announcement.
  NotifyInt(ZEPH_PROP_EQ_AUTO_PRESETS, -1);
  EXPECT_EQ(client.Take(), TNames{u"Auto"});
  // Both entries are taken out again so that other users of the language file don't see them.
  LangFile()->DeleteKey(LangPlayerMsgSection, u"15");
  LangFile()->DeleteKey(u"DSPDialog", u"lbPreamp");
}
