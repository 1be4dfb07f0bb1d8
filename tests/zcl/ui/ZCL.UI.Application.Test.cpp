/*
 * Checks how the application-wide settings are read from an INI section, limited to their ranges,
 * written back and announced to listeners, and how the default font reaches newly made fonts. The
 * settings belong to the TZCLApplication class and not to an object, so a value set in one test is
 * still there in the next. The fixture therefore registers its recorder before a test and
 * afterwards puts back the start-up values. The font test works without the fixture and restores
 * the font defaults itself.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Graphics.Defaults.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {

// Keeps the change masks in the order they arrive, so a test can compare the whole sequence and
// also notice a message that should not have come.
class TFlagRecorder : public TZCLUnknownObject, public IZCLApplicationListener {
  ZCL_CLASS(TFlagRecorder, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLApplicationListener)
 public:
  std::vector<Byte> Flags;
  void Changed(Byte Changes) override { Flags.push_back(Changes); }
};

class ApplicationSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    Ini.reset(TZCLIniFile::CreateInMemory());
    TZCLApplication::ListenerAdd(&Recorder);
  }
  void TearDown() override {
    // The recorder leaves first, so the resets below do not reach it and no pointer to it stays
    // behind when the fixture is destroyed.
    TZCLApplication::ListenerRemove(&Recorder);
    // Back to the start-up state for the other tests.
    TZCLApplication::SetTargetDPI(0);
    TZCLApplication::SetColorSchema(TZCLColorSchema::Default());
    TZCLApplication::SetUseNativeColorSchema(false);
    TZCLApplication::SetDarkMode(TZCLBoolean::Default);
    TZCLApplication::SetHideHintPause(10000);
    TZCLApplication::SetCatchExceptions(true);
  }
  // Puts the section header in front, so a case holds only its keys. An empty text still gives a
  // valid section without keys, which loads the defaults.
  void Load(const String& Text) {
    Ini->LoadFromText(u"[Main]\r\n" + Text);
    TZCLApplication::LoadSettings(Ini.get(), u"Main");
  }
  std::unique_ptr<TZCLIniFile> Ini;
  TFlagRecorder Recorder;
};

TEST_F(ApplicationSettings, LoadClampsAndParses) {
  struct Case {
    const char16_t* Text;
    // A DPI other than 0 is held between 96 and 480, so 50 becomes 96 and 1000 becomes 480, while
    // 0 passes unchanged.
    Integer TargetDPI;
    // The number is limited to 0 to 2 for Default, False and True: 7 ends as True and -3 as
    // Default. Text that is not a number reads as Default.
    TZCLBoolean DarkMode;
  } cases[] = {
      {u"TargetDPI=50\r\nDarkMode=7", 96, TZCLBoolean::True},
      {u"TargetDPI=1000\r\nDarkMode=1", 480, TZCLBoolean::False},
      {u"TargetDPI=0\r\nDarkMode=dark", 0, TZCLBoolean::Default},
      {u"TargetDPI=144\r\nDarkMode=-3", 144, TZCLBoolean::Default},
      {u"", 0, TZCLBoolean::Default},
  };
  for (const Case& c : cases) {
    Load(c.Text);
    EXPECT_EQ(TZCLApplication::GetTargetDPI(), c.TargetDPI) << String(c.Text).size();
    EXPECT_EQ(TZCLApplication::GetDarkMode(), c.DarkMode) << String(c.Text).size();
  }
  // The last case had no keys and so replaced the earlier 144 and dark-mode values with defaults.
  // Dark mode then follows the system, which is light here.
  EXPECT_EQ(TZCLApplication::IsDarkMode(), false);
}

// A schema takes the low two bytes (an intensity beyond 100 gives the default); a pause of 0 or
// less keeps its value and turns hints off.
TEST_F(ApplicationSettings, ColorSchemaTakesTheLowBytesAndANegativePauseTurnsHintsOff) {
  struct Case {
    const char16_t* Text;
    // The low byte is the hue and the next one the intensity: 25605 is 0x6405, which gives hue 5
    // and intensity 100.
    TZCLColorSchema Schema;
    Integer HideHintPause;
  } cases[] = {
      {u"ColorSchema=512", TZCLColorSchema::Default(), 10000},  // hue 0 with intensity 2
      {u"ColorSchema=25861", TZCLColorSchema::Default(), 10000},  // hue 5 with intensity 101
      {u"ColorSchema=77834", TZCLColorSchema::Create(10, 48), 10000},  // 0x1300A: 0x300A counts
      {u"ColorSchema=65536", TZCLColorSchema::Default(), 10000},        // low bytes 0
      {u"ColorSchema=-1\r\nHideHintPause=-5", TZCLColorSchema::Default(), -5},  // intensity 255
      {u"ColorSchema=25605\r\nHideHintPause=7", TZCLColorSchema::Create(5, 100), 7},
  };
  for (const Case& c : cases) {
    Ini.reset(TZCLIniFile::CreateInMemory());
    Load(c.Text);
    EXPECT_EQ(TZCLApplication::GetColorSchema(), c.Schema) << StringToUTF8(c.Text);
    EXPECT_EQ(TZCLApplication::GetHideHintPause(), c.HideHintPause) << StringToUTF8(c.Text);
    // There may be no Application object in the test process, and then only the stored values are
    // compared.
    if (Application) EXPECT_EQ(Application->GetShowHint(), c.HideHintPause > 0) << StringToUTF8(c.Text);
  }
}

TEST_F(ApplicationSettings, SaveDeletesDefaultedKeys) {
  // 25600 is 0x6400, hue 0 with intensity 100, and hue 0 counts as no schema. Saving must
  // therefore remove the key that this text put into the file.
  Load(u"ColorSchema=25600\r\nTargetDPI=96\r\nDarkMode=2\r\nHideHintPause=0\r\nCatchExceptions=0");
  EXPECT_FALSE(TZCLApplication::GetColorSchema().IsAssigned());
  EXPECT_EQ(TZCLApplication::GetHideHintPause(), 0);
  EXPECT_FALSE(TZCLApplication::GetCatchExceptions());
  TZCLApplication::SaveSettings(Ini.get(), u"Main");
  EXPECT_FALSE(Ini->ExistsKey(u"Main", u"ColorSchema"));
  EXPECT_FALSE(Ini->ExistsKey(u"Main", u"UseNativeColorSchema"));
  // The fallback of -1 tells a missing key from a stored 0. The pause of 0 is kept because the
  // default is 10000.
  EXPECT_EQ(Ini->ReadInteger(u"Main", u"HideHintPause", -1), 0);
  EXPECT_EQ(Ini->ReadInteger(u"Main", u"TargetDPI", -1), 96);
  EXPECT_EQ(Ini->ReadInteger(u"Main", u"DarkMode", -1), 2);

  Load(u"ColorSchema=12810");  // hue 10, intensity 50
  EXPECT_EQ(TZCLApplication::GetColorSchema(), TZCLColorSchema::Create(10, 50));
  TZCLApplication::SetTargetDPI(0);
  TZCLApplication::SetDarkMode(TZCLBoolean::Default);
  TZCLApplication::SetHideHintPause(10000);
  TZCLApplication::SetCatchExceptions(true);
  TZCLApplication::SaveSettings(Ini.get(), u"Main");
  // The schema is packed the way it was read: 50 * 256 + 10 = 12810.
  EXPECT_EQ(Ini->ReadInteger(u"Main", u"ColorSchema", -1), 12810);
  for (const char16_t* key : {u"TargetDPI", u"DarkMode", u"HideHintPause", u"CatchExceptions"})
    EXPECT_FALSE(Ini->ExistsKey(u"Main", key)) << String(key).size();
}

TEST_F(ApplicationSettings, ListenersHearEachChangeOnce) {
  TZCLApplication::SetTargetDPI(120);
  TZCLApplication::SetTargetDPI(120);
  TZCLApplication::SetColorSchema(TZCLColorSchema::Create(30, 100));
  TZCLApplication::SetDarkMode(TZCLBoolean::False);  // the system default is light: nothing to tell
  TZCLApplication::SetDarkMode(TZCLBoolean::True);   // dark with a schema: dark mode and schema
  TZCLApplication::SetColorSchema(TZCLColorSchema::Default());
  TZCLApplication::SetDarkMode(TZCLBoolean::Default);  // back to light, no schema
  // The bits are 16 for the target DPI, 8 for the schema and 1 for dark mode. Seven calls give
  // five notices, since the repeated DPI and the step from Default to False change nothing in
  // effect.
  EXPECT_EQ(Recorder.Flags, (std::vector<Byte>{16, 8, 1 | 8, 8, 1}));
  EXPECT_FALSE(TZCLApplication::IsDarkMode());

  TZCLApplication::SetUseNativeColorSchema(true);
  TZCLApplication::SetColorSchema(TZCLColorSchema::Create(5, 60));
  EXPECT_FALSE(TZCLApplication::GetUseNativeColorSchema());  // an explicit schema wins
}

TEST(ApplicationDefaultFont, NewFontsStartFromTheSubstitutedScaledFont) {
  TZCLFontCache::SetSubstitution([](String& Name, Integer& Height) {
    if (Name == u"Segoe UI") Name = u"Sans";
    Height -= 1;
  });
  TZCLApplication::SetDefaultFont(u"Segoe UI", -11);
  // The substitution is removed before any font is made, so the checks below pass only if it was
  // applied when the default font was set.
  TZCLFontCache::SetSubstitution(nullptr);
  // The substituted height is what gets scaled: -11 becomes -12 first, and at 192 DPI that gives
  // -24, where scaling first would give -23.
  const Integer height = MulDiv(-12, GetSystemDPI(), 96);
  TFont font;
  EXPECT_EQ(font.GetName(), u"Sans");
  EXPECT_EQ(font.GetHeight(), height);
  ASSERT_NE(TZCLApplication::GetDefaultFont(), nullptr);
  EXPECT_EQ(TZCLApplication::GetDefaultFont()->GetName(), u"Sans");
  EXPECT_EQ(TZCLApplication::GetDefaultFont()->GetHeight(), height);

  TZCLApplication::SetDefaultFont(String(40, u'x'), -11);
  // A Windows face name has room for 32 characters with the closing null, so 31 of the 40 remain.
  EXPECT_EQ(TFont().GetName(), String(31, u'x'));  // a face name's room

  // The defaults are shared by the whole process, and without this reset later tests would create
  // their fonts with the long name.
  TFontDefaults::Current() = TFontDefaults();
}

}  // namespace
