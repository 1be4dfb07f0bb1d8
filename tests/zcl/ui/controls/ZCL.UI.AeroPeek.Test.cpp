#include <gtest/gtest.h>

#include <tuple>

#include "ControlsTestSupport.h"
#include "os/OS.Messages.h"
#include "os/OS.Taskbar.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/controls/ZCL.UI.AeroPeek.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

namespace {

// The taskbar as the component sees it: every call recorded.
struct TTaskbarLog {
  std::vector<Integer> States;
  std::vector<std::pair<UInt64, UInt64>> Values;
  std::vector<std::vector<TZCLThumbButton>> Added, Updated;
};

class TStandInTaskbar : public TZCLTaskbarList {
 public:
  explicit TStandInTaskbar(TTaskbarLog* Log) : FLog(Log) {}
  void SetProgressState(HWND, Integer State) override { FLog->States.push_back(State); }
  void SetProgressValue(HWND, UInt64 Completed, UInt64 Total) override { FLog->Values.emplace_back(Completed, Total); }
  void ThumbBarSetImageList(HWND, TZCLImageList*) override {}
  void ThumbBarAddButtons(HWND, Integer Count, const TZCLThumbButton* B) override {
    // Copies the whole range of Count buttons, so that later checks do not depend on the caller's
    // array still existing.
    FLog->Added.emplace_back(B, B + Count);
  }
  void ThumbBarUpdateButtons(HWND, Integer Count, const TZCLThumbButton* B) override {
    FLog->Updated.emplace_back(B, B + Count);
  }

 private:
  TTaskbarLog* FLog;
};

class AeroPeekTest : public ::testing::Test {
 public:
  void SetUp() override {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 300, 200);
    Form->HandleNeeded();
    // The lambda captures the fixture, so TearDown has to clear the factory before the fixture
    // goes away. Each taskbar list it makes shares the one Log.
    SetTaskbarListFactory([this] { return std::make_unique<TStandInTaskbar>(&Log); });
  }
  void TearDown() override {
    SetTaskbarListFactory(nullptr);
    Form.reset();
  }
  TOwned<TForm> Form;
  TTaskbarLog Log;
};

struct TClickLog {
  std::vector<Integer> Indexes;
  void Click(TObject*, Integer Index) { Indexes.push_back(Index); }
};

// The rows pair the two display options with a state and a position. With playing progress shown,
// a zero total gives indeterminate at position 5 but no progress at position 0. State 2 shows as
// normal when the status colour is off.
TEST_F(AeroPeekTest, ProgressDecisions) {
  struct TCase {
    bool ShowPlaying, StatusAsColor;
    Byte State;
    Int64 Position, Total;
    Integer ExpectedState;
    std::vector<std::pair<UInt64, UInt64>> ExpectedValues;
  } cases[] = {
      {true, true, 0, 50, 200, TBPF_NORMAL, {{50, 200}}},
      {true, true, 0, 5, 0, TBPF_INDETERMINATE, {}},
      {true, true, 0, 0, 0, TBPF_NOPROGRESS, {}},
      {true, true, 1, 3, 4, TBPF_PAUSED, {{3, 4}}},
      {true, false, 2, 3, 4, TBPF_NORMAL, {{3, 4}}},
      {false, true, 2, 3, 4, TBPF_ERROR, {{100, 100}}},  // a full bar in the state's colour
      {false, false, 0, 3, 4, TBPF_NOPROGRESS, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Position);
    // A new component for each row keeps options and state from leaking into the next one.
    TOwned<TZCLAeroPeek> peek(Create<TZCLAeroPeek>(static_cast<TWinControl*>(Form.get())));
    ASSERT_TRUE(peek->GetAvailable());
    peek->SetShowPlayingProgress(c.ShowPlaying);
    peek->SetShowStatusAsColor(c.StatusAsColor);
    peek->SetState(c.State);
    // Drops what creation and the setters logged, because the values are compared as a complete
    // list: one extra call would fail the row. For the states, the last one decides.
    Log = TTaskbarLog();
    peek->SetProgress(c.Position, c.Total);
    if (c.Position == 0 && c.Total == 0) peek->UpdateProgress();  // unchanged pair: asked directly
    ASSERT_FALSE(Log.States.empty());
    EXPECT_EQ(Log.States.back(), c.ExpectedState);
    EXPECT_EQ(Log.Values, c.ExpectedValues);
  }
}

TEST_F(AeroPeekTest, ToolbarButtonsAndClicks) {
  TOwned<TZCLAeroPeek> peek(Create<TZCLAeroPeek>(static_cast<TWinControl*>(Form.get())));
  TClickLog clicks;
  peek->OnButtonClick = TDelegate<void(TObject*, Integer)>(&clicks, &TClickLog::Click);
  // The update bracket gathers the ten additions into one call that adds buttons, which the size
  // check below relies on.
  peek->GetButtons()->BeginUpdate();
  for (int i = 0; i < 10; ++i) {
    auto* button = peek->GetButtons()->Add<TZCLAeroPeekButton>();
    button->SetHint(u"Button " + String(1, Char(u'0' + i)));
    button->SetImageIndex(i);
  }
  peek->GetButtons()->EndUpdate();
  ASSERT_EQ(Log.Added.size(), 1u);
  ASSERT_EQ(Log.Added[0].size(), 7u);  // the toolbar holds seven
  EXPECT_EQ(Log.Added[0][6].Tip, u"Button 6");
  EXPECT_EQ(Log.Added[0][6].Mask, 13u);
  // A change after the toolbar exists arrives as an update, not as a second add. Entry 1 turns
  // disabled while its neighbour 0 stays enabled.
  peek->GetButtons()->GetItem<TZCLAeroPeekButton>(1)->SetEnabled(false);
  ASSERT_FALSE(Log.Updated.empty());
  EXPECT_EQ(Log.Updated.back()[1].Flags, THBF_DISABLED);
  EXPECT_EQ(Log.Updated.back()[0].Flags, THBF_ENABLED);

  // The low word carries the button number and the high word the click notification, so 2 here
  // must reach the handler as index 2.
  Form->Perform(WM_COMMAND, WPARAM(2) | (WPARAM(THBN_CLICKED) << 16), 0);
  EXPECT_EQ(clicks.Indexes, std::vector<Integer>{2});
}

TEST_F(AeroPeekTest, WithoutATaskbarNothingHappens) {
  SetTaskbarListFactory(nullptr);
  TOwned<TZCLAeroPeek> peek(Create<TZCLAeroPeek>(static_cast<TWinControl*>(Form.get())));
  EXPECT_FALSE(peek->IsAvailable());
  EXPECT_FALSE(peek->GetAvailable());
  peek->SetProgress(50, 200);
  peek->GetButtons()->Add<TZCLAeroPeekButton>();
  EXPECT_TRUE(Log.States.empty());
  EXPECT_TRUE(Log.Added.empty());
  // Settings still load and save.
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  // Writes just one of the two settings; the status colour has no key and is expected to be true
  // after loading.
  ini->WriteBool(u"Peek", u"ShowPlayingProgress", false);
  peek->ConfigLoad(ini.get(), u"Peek");
  EXPECT_FALSE(peek->GetShowPlayingProgress());
  EXPECT_TRUE(peek->GetShowStatusAsColor());
  // Destroyed before the same click message is sent again, which must then pass through the form
  // without reaching the component.
  peek.reset();
  // The form's window procedure is its own again.
  Form->Perform(WM_COMMAND, WPARAM(2) | (WPARAM(THBN_CLICKED) << 16), 0);
}

// The program's task-bar entry as the window layer serves it: what it was last told.
struct TEntryLog {
  // Visible, fraction and urgent, in that order.
  std::vector<std::tuple<bool, double, bool>> Shown;
};

class TStandInEntry : public TTaskbarHost {
 public:
  explicit TStandInEntry(TEntryLog* Log) : FLog(Log) {}
  void SetProgress(bool Visible, double Fraction, bool Urgent) override { FLog->Shown.emplace_back(Visible, Fraction, Urgent); }

 private:
  TEntryLog* FLog;
};

TEST_F(AeroPeekTest, WithoutAFactoryTheProgramsEntryShowsTheProgressUntilTheWindowGoes) {
  SetTaskbarListFactory(nullptr);
  TEntryLog entry;
  InstallTaskbarHost(std::make_unique<TStandInEntry>(&entry));
  // Removes the host even when a failed ASSERT leaves the test early. Locals are destroyed in
  // reverse order, so the component goes first, then the host is removed while the log it writes
  // to still exists.
  struct TRemove {
    ~TRemove() { InstallTaskbarHost(nullptr); }
  } remove;
  TOwned<TZCLAeroPeek> peek(Create<TZCLAeroPeek>(static_cast<TWinControl*>(Form.get())));
  EXPECT_TRUE(peek->GetAvailable());
  peek->SetProgress(50, 200);
  ASSERT_FALSE(entry.Shown.empty());
  // 50 of 200 is 0.25, which a double holds exactly, so comparing for equality works; the same
  // goes for 0.75 below.
  EXPECT_EQ(entry.Shown.back(), std::make_tuple(true, 0.25, false));
  peek->SetState(2);  // an error asks for attention
  EXPECT_EQ(entry.Shown.back(), std::make_tuple(true, 0.25, true));
  peek->SetState(0);
  peek->SetProgress(7, 0);  // no total: indeterminate, which the entry cannot show
  EXPECT_FALSE(std::get<0>(entry.Shown.back()));
  peek->SetProgress(3, 4);
  EXPECT_EQ(entry.Shown.back(), std::make_tuple(true, 0.75, false));
  peek->GetButtons()->Add<TZCLAeroPeekButton>();  // no thumbnail toolbar: nothing breaks
  // Destroying the component must hide the progress that was still showing at 0.75.
  peek.reset();
  EXPECT_EQ(entry.Shown.back(), std::make_tuple(false, 0.0, false));
}

TEST_F(AeroPeekTest, TheProgressDialogShowsItsStepsOnTheTaskbar) {
  TOwned<TZCLProgressDialog> dialog(Create<TZCLProgressDialog>(static_cast<TComponent*>(nullptr)));
  dialog->SetShowInTaskBar(stAlways);
  dialog->Show();
  ASSERT_NE(dialog->GetAeroPeek(), nullptr);
  // Forgets the calls made while the dialog was being shown.
  Log = TTaskbarLog();
  // Both numbers have their low 32 bits clear, so cutting them to 32 bits anywhere on the way
  // would yield 0 of 0 instead of 3 to 4.
  dialog->Progress(Int64(3) << 32, Int64(4) << 32);
  ASSERT_FALSE(Log.States.empty());
  EXPECT_EQ(Log.States.back(), TBPF_NORMAL);
  EXPECT_EQ(Log.Values.back(), std::make_pair(UInt64(3) << 32, UInt64(4) << 32));
  dialog->Progress(5, 0);
  EXPECT_EQ(Log.States.back(), TBPF_INDETERMINATE);
}

}  // namespace
