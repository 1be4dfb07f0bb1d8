/*
 * Drives the emulated player through core messages and its own interface, then checks its state,
 * its properties and the events it sends. Time moves only by Headless::Advance, so the number of
 * ticks is exact. Take empties the recorder, which lets a test discard earlier events before the
 * step it checks. A property message carries the kind of access in Param1, 0 to read and 1 to
 * write, and a pointer to the value for both directions.
 */
#include "PreviewTestSupport.h"
#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/media/ZBL.FileInfo.Formatter.h"

namespace {

using TStrings = std::vector<std::string>;

class PlayerEmulator : public TPreviewFixture {};

TEST_F(PlayerEmulator, PlayingTicksOnceASecondAndAnnouncesEveryStep) {
  Emulator()->SetState(PreviewStatePlaying);
  Headless::Advance(3000);
  EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_POSITION), 3.0f);
  // One state event, then a pair of position events for each of the three ticks; starting sends no
  // position pair of its own.
  EXPECT_EQ(Recorder->Take(), (TStrings{"8198:2", "8208:0", "8213:0", "8208:0", "8213:0", "8208:0", "8213:0"}));
  // The write flag does not change the state: -1 is overwritten with the current 2.
  Integer state = -1;
  EXPECT_EQ(CoreSendMessage(ZEPH_PROP_STATE, 1, &state), S_OK);  // a "write" reads too
  EXPECT_EQ(state, 2);
}

TEST_F(PlayerEmulator, TheTrackWrapsOnlyPastItsEnd) {
  struct TCase {
    Single Start;
    std::vector<Single> Ticks;
  };
  // A tick adds 1 and wraps only above 320: 319 + 1 = 320 stays, and the next tick gives 0. From
  // 319.5 the sum 320.5 is past the end and becomes 0, not 0.5.
  const TCase cases[] = {{319.0f, {320.0f, 0.0f, 1.0f}}, {319.5f, {0.0f}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Start);
    Emulator()->SetState(PreviewStatePlaying);
    Single start = c.Start;
    ASSERT_EQ(CoreSendMessage(ZEPH_PROP_POSITION, 1, &start), S_OK);
    for (Single expected : c.Ticks) {
      Headless::Advance(1000);
      EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_POSITION), expected);
    }
    Emulator()->SetState(PreviewStateStopped);
  }
}

TEST_F(PlayerEmulator, PauseKeepsThePositionAndStopResetsIt) {
  Emulator()->SetState(PreviewStatePlaying);
  Headless::Advance(2000);
  Emulator()->SetState(PreviewStatePaused);
  Headless::Advance(5000);
  EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_POSITION), 2.0f);
  Recorder->Take();
  Emulator()->SetState(PreviewStatePaused);  // the same state: nothing at all
  EXPECT_TRUE(Recorder->Take().empty());
  Emulator()->SetState(PreviewStateStopped);
  EXPECT_EQ(Recorder->Take(), (TStrings{"8198:0", "8208:0", "8213:0"}));
  EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_POSITION), 0.0f);
  EXPECT_FALSE(static_cast<TZEPHSEPlayerEmulator*>(Emulator())->GetTimer()->GetEnabled());
}

TEST_F(PlayerEmulator, ThePlayingFileIsTheDemonstrationRecordUnlessStopped) {
  TZSEProviderPlayingFileInfo* playing = PlayingFileInfo();
  ASSERT_NE(playing, nullptr);
  EXPECT_FALSE(playing->HasFile());
  Emulator()->SetState(PreviewStatePaused);
  ASSERT_TRUE(playing->HasFile());
  EXPECT_EQ(playing->GetFileInfo()->GetFileName(), TZBLFileInfoPreview::Instance()->GetFileName());
  Emulator()->SetState(PreviewStateStopped);
  EXPECT_FALSE(playing->HasFile());
}

TEST_F(PlayerEmulator, AWrittenPositionIsAnnouncedAsAPropertyChange) {
  Emulator()->SetState(PreviewStatePaused);
  Recorder->Take();
  Single value = 100.0f;
  EXPECT_EQ(CoreSendMessage(ZEPH_PROP_POSITION, 1, &value), S_OK);
  // Log is read directly because Take would also clear Pointers, which the next checks need.
  ASSERT_EQ(Recorder->Log, (TStrings{"8199:4113"}));
  ASSERT_NE(Recorder->Pointers[0], nullptr);
  EXPECT_FLOAT_EQ(*static_cast<Single*>(Recorder->Pointers[0]), 100.0f);
  EXPECT_EQ(Emulator()->GetState(), PreviewStatePaused);
  // A missing value is refused by the guarded reader and changes nothing.
  EXPECT_EQ(CoreSendMessage(ZEPH_PROP_POSITION, 1, nullptr), E_INVALIDARG);
  EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_POSITION), 100.0f);
}

TEST_F(PlayerEmulator, BandsAreAnsweredByIndexAndBadRequestsChangeNothing) {
  Single value = 3.5f;
  // The band index sits in the high word and the access in the low one: (5 << 16) | 1 writes band
  // 5.
  EXPECT_EQ(CoreSendMessage(ZEPH_PROP_EQ_BAND, (5 << 16) | 1, &value), S_OK);
  EXPECT_EQ(Recorder->Take(), (TStrings{"8199:4111"}));
  EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_EQ_BAND, 5 << 16), 3.5f);
  EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_EQ_BAND, 4 << 16), 0.0f);
  Single other = 7.0f;
  struct TCase {
    Integer Param1;
    void* Value;
  };
  const TCase refused[] = {
      {(25 << 16) | 1, &other},  // no such band
      {25 << 16, &other},
      {(5 << 16) | 2, &other},   // neither read nor write
      {(5 << 16) | 1, nullptr},  // nothing to store
  };
  for (const TCase& c : refused) {
    SCOPED_TRACE(c.Param1);
    EXPECT_EQ(CoreSendMessage(ZEPH_PROP_EQ_BAND, c.Param1, c.Value), E_INVALIDARG);
  }
  // Still 7, so the refused read of band 25 did not write through the pointer.
  EXPECT_FLOAT_EQ(other, 7.0f);
  EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_EQ_BAND, 5 << 16), 3.5f);
  EXPECT_TRUE(Recorder->Take().empty());
  Single zero = 0;
  // SetUp itself resets only the state and position, so the band is put back here.
  CoreSendMessage(ZEPH_PROP_EQ_BAND, (5 << 16) | 1, &zero);
}

TEST_F(PlayerEmulator, DurationAndSelectionAreFixed) {
  EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_DURATION), 320.0f);
  Single duration = 10;
  EXPECT_EQ(CoreSendMessage(ZEPH_PROP_DURATION, 1, &duration), S_OK);
  EXPECT_FLOAT_EQ(ReadFloat(ZEPH_PROP_DURATION), 320.0f);
  Single selection[2] = {0, 0};
  EXPECT_EQ(CoreSendMessage(ZEPH_PROP_SELECTION, 0, selection), S_OK);
  EXPECT_FLOAT_EQ(selection[0], 64.0f);
  EXPECT_FLOAT_EQ(selection[1], 96.0f);
  EXPECT_EQ(CoreSendMessage(ZEPH_PROP_SELECTION, 0, nullptr), E_INVALIDARG);
  // A read needs room for two values, so null is refused above; a write succeeds even with null.
  EXPECT_EQ(CoreSendMessage(ZEPH_PROP_SELECTION, 1, nullptr), S_OK);
}

TEST_F(PlayerEmulator, PreviewActionsDriveThePlayerByTag) {
  TComponent* action = Create<TComponent>(nullptr);
  struct TStep {
    NativeInt Tag;
    Byte Expected;
  };
  // 3 toggles: stopped plays, playing pauses, paused plays; 1 stops; 2 plays; 0 does nothing.
  const TStep steps[] = {{3, 2}, {3, 1}, {3, 2}, {1, 0}, {2, 2}, {0, 2}, {1, 0}};
  // The steps build on each other, since a toggle depends on the state left before it. Expected is
  // 0 for stopped, 1 for paused and 2 for playing.
  for (const TStep& s : steps) {
    action->SetTag(s.Tag);
    TZEPHSEProviders::ExecuteAction(action);
    EXPECT_EQ(Emulator()->GetState(), s.Expected) << "tag " << s.Tag;
  }
  Free(action);
}

}  // namespace
