// What the running editor does with an exception that nothing below caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "os/OS.Files.h"
#include "program/ProgramFixture.h"
#include "rtl/RTL.Exceptions.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"

namespace {

// A timer that raises E with its message once.
template <class E>
class TFailingTimer : public TObject {
 public:
  explicit TFailingTimer(const String& AMessage)
      : FMessage(AMessage), FTimer(TNotifyEvent(this, &TFailingTimer::Tick), 10) {}

 private:
  void Tick(TObject*) {
    FTimer.SetEnabled(false);
    throw E(FMessage);
  }
  String FMessage;
  TZCLTimer FTimer;
};

struct ExceptionsTest : TProgramTest {
  String LogFile;
  void SetUp() override {
    TProgramTest::SetUp();
    LogFile = UTF8ToString(TempDir()) + u"/exceptions.log";
    DeleteFile(LogFile);
    SetDefaultLogFile(LogFile);
  }
  void TearDown() override {
    SetDefaultLogFile(String());
    TZCLApplication::SetCatchExceptions(true);
    TProgramTest::TearDown();
  }
  // Runs a timer whose handler raises E once, then stops it.
  template <class E>
  void FailInTimer(const String& Message) {
    TFailingTimer<E> failing(Message);
    Clock.Advance(20);
    RunUntilIdle();
  }
  std::string LogText() const {
    std::ifstream in(StringToUTF8(LogFile), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// A fault in a timer is written to the log under "App" and shown with its class; the editor goes
// on. An error a user meets in normal use is shown plainly; once the system runs out of a
// resource, every later one is too.
TEST_F(ExceptionsTest, ATimersExceptionIsLoggedAndShown) {
  StartEditor();
  FailInTimer<EInvalidOperation>(u"The timer broke");
  ASSERT_EQ(Modals.size(), 1u);
  EXPECT_NE(Modals[0].find(u"TZEPHErrorDialog"), String::npos) << StringToUTF8(Modals[0]);
  EXPECT_NE(Modals[0].find(u"The timer broke"), String::npos) << StringToUTF8(Modals[0]);
  EXPECT_NE(Modals[0].find(u"[EInvalidOperation]"), String::npos) << StringToUTF8(Modals[0]);
  const std::string log = LogText();
  EXPECT_NE(log.find("App"), std::string::npos) << log;
  EXPECT_NE(log.find("The timer broke"), std::string::npos) << log;

  Modals.clear();
  FailInTimer<EConvertError>(u"Not a number");
  ASSERT_EQ(Modals.size(), 1u);
  EXPECT_EQ(Modals[0].find(u"[EConvertError]"), String::npos) << StringToUTF8(Modals[0]);
  // So is an invalid custom variables script, which saves and builds meet until it is corrected.
  Modals.clear();
  FailInTimer<EZEPHSECustomVariablesError>(u"Custom variables script is invalid");
  ASSERT_EQ(Modals.size(), 1u);
  EXPECT_EQ(Modals[0].find(u"[EZEPHSECustomVariablesError]"), String::npos) << StringToUTF8(Modals[0]);

  Modals.clear();
  FailInTimer<EOutOfMemory>(u"No memory");
  FailInTimer<EInvalidOperation>(u"Later");
  ASSERT_EQ(Modals.size(), 2u);
  EXPECT_EQ(Modals[1].find(u"[EInvalidOperation]"), String::npos) << StringToUTF8(Modals[1]);
  EXPECT_FALSE(TZCLApplication::GetCatchExceptions());
}

// A fault's message is led by the module whose code raised it, once, in the dialog and in the
// log. A message that names one of the system's modules is passed over: shown plainly.
TEST_F(ExceptionsTest, AFaultNamesItsModule) {
  Exception::SetStackTraceCapture(true);  // as the program's main turns it on
  StartEditor();
  const String program = UTF8ToString(std::filesystem::read_symlink("/proc/self/exe").filename().string());
  FailInTimer<EInvalidOperation>(u"The timer broke");
  FailInTimer<EInvalidOperation>(program + u": said once");
  FailInTimer<EInvalidOperation>(u"libpulse.so.0 went away");
  Exception::SetStackTraceCapture(false);
  ASSERT_EQ(Modals.size(), 3u);
  EXPECT_NE(Modals[0].find(program + u": The timer broke"), String::npos) << StringToUTF8(Modals[0]);
  EXPECT_NE(Modals[0].find(u"[EInvalidOperation]"), String::npos) << StringToUTF8(Modals[0]);
  EXPECT_EQ(Modals[1].find(program + u": " + program), String::npos) << StringToUTF8(Modals[1]);
  EXPECT_EQ(Modals[2].find(u"[EInvalidOperation]"), String::npos) << StringToUTF8(Modals[2]);
  const std::string log = LogText();
  EXPECT_NE(log.find(StringToUTF8(program) + ": The timer broke"), std::string::npos) << log;
}

}  // namespace
