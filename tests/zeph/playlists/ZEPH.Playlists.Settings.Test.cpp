/*
 * Checks how a playlist's own settings combine with the common ones, how changes are reported and
 * what goes into an ini section. A getter answers from the playlist or from the common object
 * depending on the inheritance flags, and changes on either side reach the listener as a mask of
 * kinds. The common object is shared by the whole process, so the fixture resets it around each
 * test.
 */
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zeph/playlists/ZEPH.Playlists.Strings.h"
#include "zeph/playlists/ZEPH.Playlists.Tools.h"

namespace {

// Stores the mask of each call separately, so a test can tell one combined notification from
// several single ones.
class KindsRecorder : public TZCLUnknownObject, public IZEPHPlaylistSettingsListener {
  RTL_INTERFACES(TZCLUnknownObject, IZEPHPlaylistSettingsListener)
 public:
  void SettingsChanged(Byte Kinds) override { Calls.push_back(Kinds); }
  std::vector<Byte> Calls;
};

// A playlist's settings with a recorder attached; restores the common settings afterwards.
struct SettingsFixture : ::testing::Test {
  void SetUp() override {
    Common = PlaylistCommonSettings();
    // Own inherits by default, so values left in the common settings would show through it.
    Common->Assign(Defaults.get());
    Own = std::make_unique<TZEPHPlaylistSettings>();
    Own->AddListener(&Recorder);
  }
  void TearDown() override {
    // The recorder is the last member and would be destroyed before Own, so it is detached by
    // hand. Own then goes before the common settings are reset, which leaves nobody to notify.
    Own->RemoveListener(&Recorder);
    Own.reset();
    Common->Assign(Defaults.get());
    // Assign copies from a plain settings object, which has no common options, so these are
    // restored one by one.
    for (Integer i = 0; i < zpoCount; ++i) Common->SetOption(i, TZEPHPlaylistCommonSettings::OptionDefaults[i]);
  }
  std::unique_ptr<TZEPHPlaylistSettings> Defaults = std::make_unique<TZEPHPlaylistSettings>();
  TZEPHPlaylistCommonSettings* Common = nullptr;
  std::unique_ptr<TZEPHPlaylistSettings> Own;
  KindsRecorder Recorder;
};

}  // namespace

TEST_F(SettingsFixture, EmptySectionGivesDefaultsAndReportsNothingUnchanged) {
  Own->SetFormatMainLine(u"%Title");
  Recorder.Calls.clear();
  TZCLIniFileSection section;
  Own->Load(&section);
  EXPECT_EQ(Own->GetFlags(), zpsfDefault);
  EXPECT_EQ(Own->GetFormatMainLine(), TZEPHPlaylistSettings::DefaultFormatMainLine);
  EXPECT_EQ(Own->GetGroupFormatLine(), u"%FileDir");
  // Only the stored main line differs from what Load finds, so only its kind is reported, even
  // though the inherited template was showing all along.
  EXPECT_EQ(Recorder.Calls, std::vector<Byte>{zpskLineFormats});
}

TEST_F(SettingsFixture, InheritanceFollowsEachFlag) {
  // Both templates are stored although inheritance hides them, and clearing the matching flag
  // later brings each one out without setting it again.
  Own->SetFormatMainLine(u"%Title");
  Own->SetGroupFormatLine(u"%Album");
  // Inherited: the common templates show.
  EXPECT_EQ(Own->GetFormatMainLine(), TZEPHPlaylistSettings::DefaultFormatMainLine);
  Recorder.Calls.clear();
  Own->SetFlag(zpsfInheritLineFormats, false);
  EXPECT_EQ(Own->GetFormatMainLine(), u"%Title");
  EXPECT_EQ(Recorder.Calls, std::vector<Byte>{zpskLineFormats});

  // A common group-template change reaches the playlist only while it inherits grouping.
  Recorder.Calls.clear();
  Common->SetGroupFormatLine(u"%Genre");
  EXPECT_EQ(Recorder.Calls, std::vector<Byte>{zpskGrouping});
  EXPECT_EQ(Own->GetGroupFormatLine(), u"%Genre");
  // Line formats were detached above and grouping is detached here, so neither of the two common
  // template changes that follow may arrive.
  Own->SetFlag(zpsfInheritGrouping, false);
  Recorder.Calls.clear();
  Common->SetGroupFormatLine(u"%Year");
  Common->SetFormatMainLine(u"%Artist");
  EXPECT_TRUE(Recorder.Calls.empty());
  EXPECT_EQ(Own->GetGroupFormatLine(), u"%Album");
  // Common options always pass.
  Common->SetOption(zpoAllowUndo, false);
  EXPECT_EQ(Recorder.Calls, std::vector<Byte>{zpskCommonOption});

  // Grouping flags come from the common object while 0x80 is set.
  Own->SetFlag(zpsfInheritGrouping, true);
  Common->SetFlag(zpsfGroupByName, false);
  Own->SetFlag(zpsfGroupByName, true);
  // The playlist's own flag is set and the common one is clear; the effective value follows the
  // common one.
  EXPECT_FALSE(Own->GetGroupingFlag(zpsfGroupByName));
}

TEST_F(SettingsFixture, BracketCollectsKindsOnce) {
  Own->BeginUpdate();
  Own->SetFlag(0x0004, false);
  Own->SetFlag(zpsfGroupByName, true);
  Own->SetFormatSecondLine(u"x");
  Own->SetFormatSecondLine(u"x");
  EXPECT_TRUE(Recorder.Calls.empty());
  Own->EndUpdate();
  // The three kinds are joined in one mask and sent when the bracket closes. A kind is a single
  // bit, so writing the second line twice adds nothing.
  EXPECT_EQ(Recorder.Calls, std::vector<Byte>{zpskView | zpskGrouping | zpskLineFormats});
}

TEST_F(SettingsFixture, SaveWritesInheritedTemplatesAndCommonDefaultsWriteNoOptions) {
  TZCLIniFileSection own;
  Common->SetFormatMainLine(u"%Common");
  Own->Save(&own);
  // Save writes the template in effect, which for an inheriting playlist is the common one and not
  // its own.
  EXPECT_EQ(own.ReadString(u"FormatMainLine", u""), u"%Common");
  EXPECT_EQ(own.ReadInteger(u"Flags", 0), 0x7FF);

  TZCLIniFileSection common;
  // The key is planted so that its absence after Save proves that an option at its default is
  // deleted from the section, not just skipped.
  common.WriteInteger(u"AllowUndo", 0);
  Common->Save(&common);
  for (const char16_t* key : TZEPHPlaylistCommonSettings::OptionKeys) EXPECT_LT(common.IndexOfName(key), 0);
  EXPECT_LT(common.IndexOfName(u"ScrollSpeedFast"), 0);

  Common->SetOption(zpoDeleteStorageOnClosing, true);
  Common->SetOption(zpoAllowUndo, false);
  Common->Save(&common);
  EXPECT_EQ(common.ReadInteger(u"DeleteStorageOnClosing", -1), 1);
  EXPECT_EQ(common.ReadInteger(u"AllowUndo", -1), 0);

  TZCLIniFileSection back;
  back.WriteInteger(u"DeleteStorageOnClosing", 1);
  back.WriteInteger(u"ScrollSpeedFast", 7);
  // Set to the opposite first, so that true after Load can only come from the section.
  Common->SetOption(zpoDeleteStorageOnClosing, false);
  Common->SetOption(zpoAllowUndo, true);
  Common->Load(&back);
  EXPECT_TRUE(Common->GetOption(zpoDeleteStorageOnClosing));
  EXPECT_EQ(TZCLMouseWheel::GetScrollLines(TShiftState{ssAlt}), 7);  // the wheel of every scrolling control
  // This section holds no scroll speeds, so loading it returns the static wheel value to 2 for
  // whatever runs next.
  Common->Load(&own);  // back to the default speeds
  EXPECT_EQ(TZCLMouseWheel::LinesAlt, 2);
}

TEST(PlaylistTexts, TextsAndPresets) {
  EXPECT_EQ(sPlaylistNewPlaylist, u"New Playlist");
  EXPECT_EQ(GetArrowText(), u"\u2192");
  // The fatal size check stops the test before an index could run past the end of the list.
  ASSERT_EQ(PlaylistGroupingPresets().Templates.size(), 7u);
  EXPECT_EQ(PlaylistGroupingPresets().Templates[6], u"%Artist - %Album");
  ASSERT_EQ(PlaylistSortingPresets().Templates.size(), 5u);
  EXPECT_EQ(PlaylistSortingPresets().Templates[2], u"%!%Mark");
}
