/*
 * Checks how running lines move, slide in, give way to alerts and react to the mouse, with the
 * timer of the shared controller driven by hand. A test sets the animation settings and line
 * sizes, gives the controller the text, then calls Tick, so positions follow from counted steps
 * and not from elapsed time. Because the controller outlives a test, TearDown gives it back an
 * empty text and default settings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "os/OS.Timers.h"
#include "zse/controls/ZSE.Controls.RunningLine.h"
#include "zse/providers/ZSE.Providers.Notification.h"
#include "support/ManualClockScope.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

class TMessageLog : public TInterfacedObject, public IZEPHMessageHook {
  ZCL_CLASS(TMessageLog, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHMessageHook)
 public:
  // Keeps messages 2 and 51 only and leaves the result untouched, so the log watches without
  // answering. A non-null Param2 is stored as -1, which makes an unexpected pointer show up in the
  // comparison with the expected pairs.
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT&) override {
    if (Message == 2 || Message == 51) Sent.emplace_back(Message, Param2 ? -1 : Param1);
  }
  std::vector<std::pair<Cardinal, Integer>> Sent;
};

struct RunningLineForm : ::testing::Test {
  TManualClockScope Clock;
  TZSELayoutContainer* Container = nullptr;
  TZSERunningLineController* Controller = nullptr;
  void SetUp() override {
    Container = Create<TZSELayoutContainer>();
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, 2000, 40));
    Controller = TZSERunningLineController::Instance();
    Controller->SetText(String());
  }
  void TearDown() override {
    Free(Container);
    Controller->SetText(String());
    // A default-constructed settings object is the source of the defaults, so what Settings
    // changed does not leak into the next test.
    TZSERunningLineAnimation defaults;
    Controller->GetSettings()->Assign(&defaults);
  }
  void Settings(bool Cyclic, TZSERunningLineRunningAnimation Running, TZSERunningLineShowingAnimation Showing) {
    TZSERunningLineAnimation* s = Controller->GetSettings();
    s->BeginUpdate();
    s->SetRunningCyclic(Cyclic);
    s->SetRunningAnimation(Running);
    s->SetShowingAnimation(Showing);
    s->EndUpdate();
  }
  TZSERunningLine* Add(Integer Width) {
    TZSERunningLine* line = Create<TZSERunningLine>(nullptr);
    line->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    line->GetPlaceInfo()->GetSize()->SetValue(TSize(Width, 20));
    line->SetParent(Container);
    return line;
  }
  void Tick(Integer N) {
    for (Integer i = 0; i < N; ++i) Controller->GetTimer()->DoTimer();
  }
  static Integer Width(TZSERunningLine* Line, const String& Text) { return MeasureText(Line->GetFont(), Text, 0).cx; }
};

const String LongText = u"A running line whose text is long enough";

TEST_F(RunningLineForm, CyclicLeftRepeatsTheTextAfterTheGap) {
  Settings(true, rraLeft, rsaNone);
  EXPECT_EQ(Controller->GetTimer()->GetInterval(), 20u);
  TZSERunningLine* line = Add(100);
  const Integer w = Width(line, LongText);
  line->GetPlaceInfo()->GetSize()->SetValue(TSize(w - 100, 20));  // "300 pixels in 200"
  Controller->SetText(LongText);
  EXPECT_EQ(line->GetTextWidth(), w);
  EXPECT_EQ(line->GetGap(), 50);
  EXPECT_EQ(line->GetTextPosition().X, 5);
  EXPECT_TRUE(line->IsShowing());
  Tick(1);  // already in place: the slide-in ends with a second's pause
  EXPECT_FALSE(line->IsShowing());
  EXPECT_EQ(line->GetPause(), 50);
  EXPECT_EQ(line->GetTargetPosition().X, -w);
  // 50 ticks at an interval of 20 ms are the one second of pause; the text has not moved when it
  // ends.
  Tick(50);
  EXPECT_EQ(line->GetTextPosition().X, 5);
  // From 5, w + 4 steps of one pixel lead to 1 - w, the last position before the jump. The next
  // step would give -w, and adding w + 50 makes it 50.
  Tick(w + 4);
  EXPECT_EQ(line->GetTextPosition().X, -w + 1);
  Tick(1);  // reaching -w jumps a text width and the gap to the right
  EXPECT_EQ(line->GetTextPosition().X, 50);
  Tick(1);
  EXPECT_EQ(line->GetTextPosition().X, 49);
}

TEST_F(RunningLineForm, BackAndForthKeepsANarrowTextCentred) {
  Settings(false, rraLeft, rsaNone);
  TZSERunningLine* line = Add(100);
  // 61 spare pixels halve to 30, rounded down, which is the centred position. A text that fits
  // keeps it as its target, so 300 ticks change nothing.
  line->GetPlaceInfo()->GetSize()->SetValue(TSize(Width(line, u"Short") + 61, 20));
  Controller->SetText(u"Short");
  EXPECT_EQ(line->GetTextPosition().X, 30);
  Tick(300);
  EXPECT_EQ(line->GetTextPosition().X, 30);
  EXPECT_EQ(line->GetTargetPosition().X, 30);

  // A wide text runs to its end, pauses, and comes back.
  line->GetPlaceInfo()->GetSize()->SetValue(TSize(Width(line, u"Short") - 10, 20));
  EXPECT_EQ(line->GetTextPosition().X, 5);  // where it starts running right
  // One tick ends the slide-in and 50 use up the pause; 15 more then take the text from 5 to -10,
  // as the line is 10 narrower than the text.
  Tick(1 + 50);
  EXPECT_EQ(line->GetDirection(), rraLeft);
  Tick(15);
  EXPECT_EQ(line->GetTextPosition().X, -10);  // width - text width
  EXPECT_EQ(line->GetDirection(), rraRight);
  EXPECT_EQ(line->GetPause(), 50);
  Tick(50 + 15);
  EXPECT_EQ(line->GetTextPosition().X, 5);
  EXPECT_EQ(line->GetDirection(), rraLeft);
}

TEST_F(RunningLineForm, SlideInMovesTwoPixelsATick) {
  Settings(false, rraLeft, rsaLeft);
  TZSERunningLine* line = Add(100);
  line->GetPlaceInfo()->GetSize()->SetValue(TSize(Width(line, u"Slide") + 40, 20));
  Controller->SetText(u"Slide");
  const Integer w = line->GetTextWidth();
  // The text begins just outside the left edge, a full text width to the left. Three ticks of 2
  // pixels give -w + 6, and 1000 are more than enough to reach the centre at 40 / 2 = 20.
  EXPECT_EQ(line->GetTextPosition(), TPoint(-w, 0));
  Tick(3);
  EXPECT_EQ(line->GetTextPosition(), TPoint(-w + 6, 0));
  Tick(1000);
  EXPECT_EQ(line->GetTextPosition().X, 20);
  EXPECT_FALSE(line->IsShowing());

  // The same text in other letters does not slide in again; another text does.
  Controller->SetText(u"SLIDE");
  EXPECT_FALSE(line->IsShowing());
  EXPECT_EQ(line->GetText(), u"Slide");
  Controller->SetText(u"Slid");
  EXPECT_TRUE(line->IsShowing());
  EXPECT_EQ(line->GetTextPosition().X, -line->GetTextWidth());
}

// The controller's restart slides the text of every line in again, with the settings of the moment.
TEST_F(RunningLineForm, RestartSlidesEveryLineInAgain) {
  Settings(true, rraLeft, rsaNone);
  TZSERunningLine* first = Add(100);
  TZSERunningLine* second = Add(100);
  Controller->SetText(LongText);
  Tick(1000);
  ASSERT_FALSE(first->IsShowing());
  Settings(true, rraLeft, rsaTop);
  EXPECT_FALSE(first->IsShowing());  // new settings alone do not
  Controller->Restart();
  for (TZSERunningLine* line : {first, second}) {
    EXPECT_TRUE(line->IsShowing());
    EXPECT_EQ(line->GetTextPosition().Y, -line->GetHeight());
  }
}

TEST_F(RunningLineForm, AlertsReplaceTheTextInEveryLine) {
  Settings(true, rraLeft, rsaNone);
  TZSERunningLine* a = Add(50);
  TZSERunningLine* b = Add(80);
  Controller->SetText(LongText);
  TZSEServiceNotification* service = ServiceNotification();
  ASSERT_NE(service, nullptr);
  HRESULT result = S_OK;
  service->CoreMessage(ZEPH_EVENT_NOTIFICATIONS_READY, 0, nullptr, result);
  service->SetText(u"Volume 50%", false);
  for (TZSERunningLine* line : {a, b}) {
    EXPECT_EQ(line->GetSource(), rlsAlert);
    EXPECT_EQ(line->GetAlertText(), u"Volume 50%");
  }
  // Taken while the alert is up. The 100 ticks are more than the 1 + 50 of slide-in and pause, so
  // a text still running would be noticed.
  const TPoint at = a->GetTextPosition();
  Tick(100);
  EXPECT_EQ(a->GetTextPosition(), at);  // the text waits under the alert
  service->Hide();
  EXPECT_EQ(a->GetSource(), rlsText);
  EXPECT_EQ(b->GetSource(), rlsText);
  EXPECT_EQ(b->GetText(), LongText);
  // Without any text the line stays still.
  Controller->SetText(String());
  EXPECT_EQ(a->GetTextWidth(), 0);
}

TEST_F(RunningLineForm, ClicksAndDrags) {
  Settings(true, rraLeft, rsaNone);
  TZSERunningLine* line = Add(100);
  const Integer w = Width(line, LongText);
  line->GetPlaceInfo()->GetSize()->SetValue(TSize(w - 100, 20));
  Controller->SetText(LongText);
  IPtr<TMessageLog> log(Create<TMessageLog>());
  TZEPHCore::Instance()->GetDispatcher()->Hook(log.get());

  line->MouseDown(mbLeft, {ssLeft}, TPoint(10, 5));
  EXPECT_TRUE(line->IsDragging());
  EXPECT_FALSE(line->IsShowing());  // pressing ends the slide-in
  // The release is one pixel away from the press and still counts as a click.
  line->MouseUp(mbLeft, {}, TPoint(11, 5));
  line->MouseDown(mbRight, {ssRight}, TPoint(10, 5));
  line->MouseUp(mbRight, {}, TPoint(10, 5));
  const std::vector<std::pair<Cardinal, Integer>> clicks = {{2, 65536}, {51, 0}};
  EXPECT_EQ(log->Sent, clicks);
  log->Sent.clear();

  // A drag moves the text with the pointer, wraps it round, and sends nothing.
  const Integer x0 = line->GetTextPosition().X;
  line->MouseDown(mbLeft, {ssLeft}, TPoint(50, 5));
  line->MouseMove({ssLeft}, TPoint(30, 5));
  EXPECT_EQ(line->GetTextPosition().X, x0 - 20);
  Tick(10);
  EXPECT_EQ(line->GetTextPosition().X, x0 - 20);  // no steps while dragging
  line->MouseMove({ssLeft}, TPoint(49, 5));
  EXPECT_EQ(line->GetTextPosition().X, x0 - 1);
  line->MouseMove({ssLeft}, TPoint(70, 5));  // right past 4: one period back
  // The pointer is 20 to the right of where it was pressed, so the text would stand at x0 + 20;
  // one period, the text width plus the gap of 50, is taken off.
  EXPECT_EQ(line->GetTextPosition().X, x0 + 20 - w - 50);
  line->MouseMove({ssLeft}, TPoint(70 - w - 50, 5));  // left to -w or less: one period on
  // The sum is written step by step: the pointer moves left by one period, which is then added
  // back, so the text ends where it was before this move.
  EXPECT_EQ(line->GetTextPosition().X, x0 + 20 - w - 50 - w - 50 + w + 50);
  line->MouseUp(mbLeft, {}, TPoint(70, 5));
  EXPECT_FALSE(line->IsDragging());
  EXPECT_TRUE(log->Sent.empty());
  // The dispatcher belongs to the core singleton, so the hook is removed before the log goes out
  // of scope.
  TZEPHCore::Instance()->GetDispatcher()->Unhook(log.get());
}

}  // namespace
