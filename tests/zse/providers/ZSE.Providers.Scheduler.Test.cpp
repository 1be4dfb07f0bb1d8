/*
 * Drives a scheduler provider through its nearest-task message and checks the texts, state and
 * remaining seconds it publishes. A record goes in through CoreSendMessage, and the results are
 * read back through binding services or the provider's getters. The provider carries its blink
 * phase and state from one message to the next, so the order of sends within a test matters. The
 * last test builds its own memory layout to control exactly where a task name stops being
 * readable.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "ProviderTestSupport.h"
#include "zse/providers/ZSE.Providers.Scheduler.h"
#include "zcl/base/ZCL.MUI.h"

namespace {

struct SchedulerTest : ::testing::Test {
  TOwned<TZSEProviderScheduler> Scheduler{Create<TZSEProviderScheduler>(nullptr), &Free};
  String Name;

  void Send(const Char* TaskName, UInt64 Seconds, Cardinal Size = sizeof(TZSESchedulerNearestTask)) {
    // The record carries a bare pointer, so the characters are kept in the fixture, where they
    // outlive the call.
    Name = TaskName ? String(TaskName) : String();
    TZSESchedulerNearestTask task{Size, 0, TaskName ? Name.c_str() : nullptr, Seconds};
    CoreSendMessage(Scheduler->GetNearestTaskMessage(), 0, &task);
  }
  String Text(const String& Service) {
    return ::Service<IZSEBindingServiceDataText>(Scheduler.get(), Service)->GetTextValue();
  }
};

}  // namespace

TEST_F(SchedulerTest, TaskAndTimeLeftWithTheBlinkingClock) {
  TAttached client(Scheduler.get());
  Send(u"T", 312);
  // 312 seconds are 5 * 60 + 12.
  EXPECT_EQ(Text(u"DisplayValue"), u"T, 5:12");
  EXPECT_TRUE(Service<IZSEBindingServiceDataBoolean>(Scheduler.get(), u"State")->GetBooleanValue());
  EXPECT_EQ(Text(u"Task"), u"T");
  EXPECT_EQ(client.Take(), (TNames{u"DisplayValue", u"Time", u"State", u"DisplayValue", u"Task"}));
  Send(u"T", 312);  // the same again: only the blink phase moves
  EXPECT_EQ(Text(u"DisplayValue"), u"T, 5 12");
  EXPECT_EQ(client.Take(), (TNames{u"Flashing", u"DisplayValue", u"Time"}));
  Send(u"T", 0);
  EXPECT_EQ(Text(u"DisplayValue"), u"T");
}

TEST_F(SchedulerTest, DaysShowOnlyInTheDisplayValue) {
  // 173100 seconds: Time drops the two whole days and keeps 00:05:00, while DisplayValue counts
  // them as 48 hours.
  Send(nullptr, 2 * 86400 + 300);
  EXPECT_EQ(Text(u"Time"), u"00:05:00");
  EXPECT_EQ(Text(u"DisplayValue"), u"48:05:00");
  EXPECT_FALSE(Scheduler->GetState());
  Send(nullptr, 0);
  EXPECT_EQ(Text(u"DisplayValue"), u"");
}

TEST_F(SchedulerTest, WithoutATaskTheBlinkStopsAfterOneMessage) {
  Send(u"Stop", 60);
  Send(u"Stop", 59);
  Send(nullptr, 58);  // looks at the state before this message
  EXPECT_FALSE(Scheduler->GetHideDots());
  Send(u"Stop", 60);
  // The state is still on from the previous message, so this one moves the phase once more; the
  // next finds it off and shows the dots again.
  Send(nullptr, 58);
  EXPECT_TRUE(Scheduler->GetHideDots());
  Send(nullptr, 57);
  EXPECT_FALSE(Scheduler->GetHideDots());
  EXPECT_EQ(Text(u"Task"), u"");
}

TEST_F(SchedulerTest, ARecordOfAnotherSizeChangesNothingAndHintsJoinLines) {
  Send(u"T", 312, 16);
  EXPECT_EQ(Text(u"Task"), u"");
  EXPECT_EQ(Scheduler->GetRemaining(), 0);
  LangFile()->WriteString(u"ZEPH", u"N7", u"Next task:");
  Send(u"T", 3725);
  EXPECT_EQ(Service<IZSEBindingServiceHint>(Scheduler.get(), u"Task")->GetHint(), u"Next task:\r\nT\r\n1:02:05");
  // The language file is shared, so the key is removed again; without it the hint simply has one
  // line less.
  LangFile()->DeleteKey(u"ZEPH", u"N7");
  EXPECT_EQ(Service<IZSEBindingServiceHint>(Scheduler.get(), u"Time")->GetHint(), u"T\r\n1:02:05");
}

// The name is read only as far as it can be: one that runs into an unreadable page, or has no
// end within reach, leaves the record ignored; one that ends right before such a page is whole.
TEST_F(SchedulerTest, ANameThatCannotBeReadWholeLeavesTheRecordIgnored) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* mapping = mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  // Three pages stay readable and the fourth faults on access, so readableEnd is the first unit
  // that cannot be read.
  ASSERT_EQ(mprotect(static_cast<char*>(mapping) + 3 * page, page, PROT_NONE), 0);
  Char* first = static_cast<Char*>(mapping);
  Char* readableEnd = first + 3 * page / sizeof(Char);
  std::fill(first, readableEnd, Char(u'x'));
  const auto send = [&](const Char* Name) {
    TZSESchedulerNearestTask task{sizeof(TZSESchedulerNearestTask), 0, Name, 60};
    CoreSendMessage(Scheduler->GetNearestTaskMessage(), 0, &task);
  };
  send(readableEnd - 4);  // "xxxx" and then the unreadable page
  EXPECT_FALSE(Scheduler->GetState());
  EXPECT_EQ(Scheduler->GetRemaining(), 0);
  send(readableEnd);  // the name itself is unreadable
  EXPECT_FALSE(Scheduler->GetState());
  // The terminator takes the place of the last x, so the name sent from readableEnd - 4 becomes
  // "xxx".
  readableEnd[-1] = 0;
  send(first);  // thousands of units before the end
  EXPECT_FALSE(Scheduler->GetState());

  send(readableEnd - 4);
  EXPECT_TRUE(Scheduler->GetState());
  EXPECT_EQ(Text(u"Task"), u"xxx");
  EXPECT_EQ(Scheduler->GetRemaining(), 60);
  munmap(mapping, 4 * page);
}
