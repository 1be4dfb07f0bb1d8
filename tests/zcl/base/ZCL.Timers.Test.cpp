/*
 * Checks timers against the headless clock: how intervals are rounded, when a timer is registered,
 * what its published properties do, and on which thread it ticks. A timer is registered only while
 * it is enabled and has an event, or items in the case of the list timer. Window timers are driven
 * by advancing the clock by hand, which makes tick counts exact, whereas the high-resolution ones
 * are awaited through an event with a long timeout.
 */
#include "zcl/base/ZCL.Timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Threading.h"

namespace {
struct Ticks {
  int Count = 0;
  std::atomic<bool> OnMain{true};
  TZCLEvent Fired{true, false};
  void OnTimer(TObject*) {
    ++Count;
    // The flag starts true and a single tick off the main thread clears it for good. Fired is
    // signaled last, so a waiter finds the count and the flag up to date.
    if (!IsMainThread()) OnMain = false;
    Fired.Signal();
  }
  TNotifyEvent Event() { return TNotifyEvent(this, &Ticks::OnTimer); }
};
}  // namespace

TEST(ZclTimers, WindowTimerIntervalsRoundToTensHalfToEven) {
  // Halves go to the even ten: 15 is 1.5 tens and becomes 20, 25 is 2.5 tens and also becomes 20,
  // 35 becomes 40. The result is at least 10, which is why 1 does not end up as 0.
  const std::pair<Cardinal, Cardinal> cases[] = {{1, 10}, {14, 10}, {15, 20}, {25, 20}, {35, 40}, {1000, 1000}};
  for (auto [interval, expected] : cases) EXPECT_EQ(TZCLTimerManager::WindowTimerInterval(interval), expected);
}

TEST(ZclTimers, WindowTimerTicksOnTheClockAndStopsWhenDisabled) {
  Ticks ticks;
  auto* timer = Create<TZCLTimer>(nullptr);
  EXPECT_FALSE(timer->IsRegistered());  // no event yet
  timer->SetInterval(0);
  EXPECT_EQ(timer->GetInterval(), 1u);
  timer->SetOnTimer(ticks.Event());
  EXPECT_TRUE(timer->IsRegistered());
  Headless::Advance(100);
  EXPECT_EQ(ticks.Count, 10);  // interval 1 ticks every 10 ms

  timer->SetEnabled(false);
  Headless::Advance(100);
  EXPECT_EQ(ticks.Count, 10);
  // Restart enables the timer again and sets the new interval: 100 ms at 50 ms each add 2 ticks to
  // the 10 before.
  timer->Restart(50);
  Headless::Advance(100);
  EXPECT_EQ(ticks.Count, 12);
  timer->SetOnTimer({});
  EXPECT_FALSE(timer->IsRegistered());
  Free(timer);
}

// What the object inspector and streaming read and write: the published properties, their
// defaults, and setters that keep the registration (setting the event registers the timer).
TEST(ZclTimers, PublishedPropertiesGoThroughTheSetters) {
  TObjectHolder<TZCLTimer> holder(Create<TZCLTimer>(nullptr));
  TZCLTimer* timer = holder.Get();
  struct TCase {
    const char16_t* Name;
    TTypeKind Kind;
    const char16_t* TypeName;
  };
  const TCase cases[] = {{u"Enabled", tkEnumeration, u"Boolean"},
                         {u"Interval", tkInteger, u"Cardinal"},
                         {u"HighResolution", tkEnumeration, u"Boolean"},
                         {u"OnTimer", tkMethod, u""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    PPropInfo p = GetPropInfo(timer, c.Name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PropType->Kind, c.Kind);
    EXPECT_EQ(p->PropType->Name, c.TypeName);
    // The timer is untouched so far, so this ties the declared defaults to the values a new timer
    // really has.
    EXPECT_TRUE(IsDefaultPropertyValue(timer, p));
  }
  EXPECT_EQ(GetOrdProp(timer, u"Enabled"), 1);
  EXPECT_EQ(GetOrdProp(timer, u"Interval"), 1000);
  // Above the largest signed 32-bit number, so the value survives only if it is carried as
  // unsigned or 64-bit all the way.
  SetOrdProp(timer, u"Interval", 4000000000LL);
  EXPECT_EQ(timer->GetInterval(), 4000000000u);
  EXPECT_FALSE(IsDefaultPropertyValue(timer, GetPropInfo(timer, u"Interval")));
  SetOrdProp(timer, u"Interval", 50);
  SetOrdProp(timer, u"HighResolution", 1);
  EXPECT_TRUE(timer->GetHighResolution());

  Ticks ticks;
  SetMethodProp(timer, u"OnTimer", ticks.Event().AsMethod());
  EXPECT_TRUE(timer->IsRegistered());
  EXPECT_TRUE(GetMethodProp(timer, u"OnTimer") == ticks.Event().AsMethod());
  // Also keeps the timer from using ticks later: ticks is declared after the holder and is
  // therefore destroyed before the timer.
  SetOrdProp(timer, u"Enabled", 0);
  EXPECT_FALSE(timer->IsRegistered());
}

TEST(ZclTimers, DestroyedTimerWithAPendingTickDoesNotFire) {
  Ticks ticks;
  auto* timer = Create<TZCLTimer>(ticks.Event(), 20u);
  // Moves only the time, without dispatching, so the tick is still outstanding when the timer is
  // freed.
  Headless::Clock()->Advance(20);  // due, not yet dispatched
  Free(timer);
  Headless::RunUntilIdle();
  EXPECT_EQ(ticks.Count, 0);
}

TEST(ZclTimers, HighResolutionTimersRunOnTheMainThread) {
  Ticks fast, slow, coarse;
  auto* a = Create<TZCLTimer>(fast.Event(), 16u, true, true);
  auto* b = Create<TZCLTimer>(slow.Event(), 40u, true, true);
  auto* c = Create<TZCLTimer>(coarse.Event(), 1000u, true, true);  // 1000 ms and more: a window timer
  // Waits for real ticks; the event is signaled by the handler, so success means the handler has
  // run at least once.
  EXPECT_TRUE(fast.Fired.WaitFor(10000));
  EXPECT_TRUE(slow.Fired.WaitFor(10000));
  EXPECT_TRUE(fast.OnMain);
  EXPECT_TRUE(slow.OnMain);
  EXPECT_EQ(coarse.Count, 0);
  Free(a);
  Free(b);
  Free(c);
}

namespace {
struct TItemTimer : TZCLTimerListOf<int> {
  std::vector<int> Served;
  int Hooks = 0;
  int RemoveSelf = -1;

 protected:
  void DoAdding(const int&) override { ++Hooks; }
  void DoRemoving(const int&) override { ++Hooks; }
  void DoTimerItem(const int& Item) override {
    Served.push_back(Item);
    // Removes the item from within the pass over the list, the case in which a careless walk would
    // skip or repeat a neighbour.
    if (Item == RemoveSelf) Remove(Item);
  }
};
}  // namespace

TEST(ZclTimers, ListTimerServesNewestFirstAndFollowsItsList) {
  auto* timer = Create<TItemTimer>();
  timer->SetInterval(50);
  timer->Add(1);
  timer->Add(2);
  timer->Add(3);
  timer->Add(2);
  timer->Remove(7);
  // Only real changes call the hooks: three new items count, the second 2 and the absent 7 do not.
  EXPECT_EQ(timer->Hooks, 3);
  timer->RemoveSelf = 2;
  timer->DoTimer();
  // Item 2 left the list while being served, yet 1 is still reached and no item is served twice; 3
  // and 1 remain.
  EXPECT_EQ(timer->Served, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(timer->GetCount(), 2);

  timer->Remove(1);
  timer->Remove(3);
  // Emptying the list unregisters the timer, and the next Add registers it again with its interval
  // of 50 kept.
  EXPECT_FALSE(timer->IsRegistered());
  timer->Add(4);
  EXPECT_TRUE(timer->IsRegistered());
  timer->Served.clear();
  Headless::Advance(50);
  EXPECT_EQ(timer->Served, (std::vector<int>{4}));
  Free(timer);
}
