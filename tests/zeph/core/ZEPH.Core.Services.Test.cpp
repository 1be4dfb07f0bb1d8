/*
 * Checks the services that the core offers to plugins: configuration, connection settings,
 * localization, version information and shutdown. Service fetches each from the core and fails the
 * test when one is missing. Much of the state behind them belongs to the whole process, such as
 * the web settings, the language file and the message hooks, so changes here can reach later
 * tests. The shutdown tests replace the real power action with a recorder and run posted messages
 * by hand, because the effects they look for happen only once the queue is processed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "os/OS.Files.h"
#include "os/OS.Windows.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Web.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.Services.h"
#include "zeph/core/ZEPH.Core.ShutdownDialog.h"
#include "zeph/core/ZEPH.Core.TestUtil.h"
#include "zeph/core/ZEPH.Core.Version.h"
#include "zeph/core/ZEPH.Core.h"

namespace {
// Uses EXPECT_TRUE because a fatal assertion cannot be used in a function that returns a value. On
// failure the test is marked as failed and the caller gets an empty pointer.
template <InterfaceType I>
IPtr<I> Service() {
  IPtr<I> service;
  EXPECT_TRUE(CoreGetService(service));
  return service;
}

IPtr<IZEPHString> S(const String& Text) { return MakePluginString(Text); }

// Global, so that RecordPowerAction, which receives nothing but the action, can reach it.
std::vector<TZEPHPowerAction> GPowerActions;
bool RecordPowerAction(TZEPHPowerAction Action) {
  GPowerActions.push_back(Action);
  return false;
}

// Runs what was posted to the library's message window; drops a quit request and reports it.
bool ProcessPosted() {
  MSG msg;
  bool quit = false;
  // Runs until the queue is empty, so messages posted by the handlers themselves are handled in
  // the same call.
  while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT)
      quit = true;
    else
      DispatchMessage(msg);
  }
  return quit;
}

// Searches the screen's list of forms, so it answers correctly even after a dialog has freed
// itself; null means none is open.
TZEPHShutdownDialogForm* FindDialog() {
  for (Integer i = 0; i < Screen->GetFormCount(); ++i)
    if (auto* form = dynamic_cast<TZEPHShutdownDialogForm*>(Screen->GetForms(i))) return form;
  return nullptr;
}
}  // namespace

TEST(ZephCoreServices, TheCoreFindsEveryService) {
  EXPECT_TRUE(Service<IZEPHServiceConfig>());
  EXPECT_TRUE(Service<IZEPHServiceConnectionSettings>());
  EXPECT_TRUE(Service<IZEPHServiceHTTPClient>());
  EXPECT_TRUE(Service<IZEPHServiceHTTPClient2>());
  EXPECT_TRUE(Service<IZEPHServiceHTTPClient3>());
  EXPECT_TRUE(Service<IZEPHServiceMUI>());
  EXPECT_TRUE(Service<IZEPHServiceShutdown>());
  EXPECT_TRUE(Service<IZEPHServiceThreads>());
  EXPECT_TRUE(Service<IZEPHDeprecatedServiceThreadPool>());
  EXPECT_TRUE(Service<IZEPHServiceVersionInfo>());
  EXPECT_TRUE(Service<IZEPHServiceMessageDispatcher>());
}

TEST(ZephCoreServices, ConfigurationServiceOnTheMainThreadOnly) {
  IPtr<IZEPHServiceConfig> config = Service<IZEPHServiceConfig>();
  // The path splits at the backslash into section "Plugin" and key "Count", which is how the value
  // is found in the INI file below.
  EXPECT_EQ(config->SetValueAsInt32(S(u"Plugin\\Count").get(), 3), S_OK);
  EXPECT_EQ(CoreConfigGetIniFile()->ReadInteger(u"Plugin", u"Count", 0), 3);
  HRESULT fromWorker = S_OK, flushFromWorker = S_OK;
  Integer value = 0;
  // Joined before the results are read, so the plain variables need no lock.
  std::thread([&] {
    fromWorker = config->GetValueAsInt32(S(u"Plugin\\Count").get(), value);
    flushFromWorker = config->FlushCache();
  }).join();
  EXPECT_EQ(fromWorker, E_ACCESSDENIED);
  EXPECT_EQ(flushFromWorker, E_ACCESSDENIED);
  // A refused read leaves the caller's variable as it was.
  EXPECT_EQ(value, 0);
  EXPECT_EQ(config->FlushCache(), S_OK);
  EXPECT_TRUE(FileExists(CoreConfigGetIniFile()->GetFileName()));
}

TEST(ZephCoreServices, ConnectionSettings) {
  IPtr<IZEPHServiceConnectionSettings> settings = Service<IZEPHServiceConnectionSettings>();
  // Kept so that the custom user agent set below can be replaced by the original.
  const String defaultAgent = TZCLWebSettings::GetDefaultUserAgent();
  // Out-of-range values are pulled to the nearest limit: type 7 reads back as 2, a timeout of 100
  // as 1000 and 60000 as 30000. Type 1 reads as 0 here because no proxy server is set yet; once
  // one is, the same write further down reads back as 1.
  struct Case {
    Integer Id, Written, Read;
  } cases[] = {{ZEPH_CONN_TYPE, 1, 0}, {ZEPH_CONN_TYPE, 7, 2}, {ZEPH_CONN_TYPE, 0, 0},
               {ZEPH_CONN_TIMEOUT, 100, 1000}, {ZEPH_CONN_TIMEOUT, 60000, 30000}, {ZEPH_CONN_TIMEOUT, 5000, 5000}};
  for (const Case& c : cases) {
    EXPECT_EQ(settings->SetValueAsInt32(c.Id, c.Written), S_OK);
    EXPECT_EQ(PropertyListReadInt32(settings.get(), c.Id, -1), c.Read) << c.Id << "=" << c.Written;
  }
  EXPECT_EQ(settings->SetValueAsObject(ZEPH_CONN_PROXY_SERVER, S(u"proxy.local").get()), S_OK);
  EXPECT_EQ(settings->SetValueAsObject(ZEPH_CONN_PROXY_PORT, S(u"3128").get()), S_OK);
  settings->SetValueAsInt32(ZEPH_CONN_TYPE, 1);
  EXPECT_EQ(PropertyListReadInt32(settings.get(), ZEPH_CONN_TYPE, -1), 1);
  EXPECT_EQ(PropertyListReadString(settings.get(), ZEPH_CONN_PROXY_PORT), u"3128");
  EXPECT_EQ(TZCLWebSettings::GetProxy().Server, u"proxy.local");
  // Turns the proxy off again, since these settings apply to the whole process.
  settings->SetValueAsInt32(ZEPH_CONN_TYPE, 0);

  settings->SetValueAsObject(ZEPH_CONN_USER_AGENT, S(u"Custom/1").get());
  EXPECT_EQ(PropertyListReadString(settings.get(), ZEPH_CONN_USER_AGENT), u"Custom/1");
  settings->SetValueAsObject(ZEPH_CONN_USER_AGENT, S(defaultAgent).get());
  EXPECT_EQ(TZCLWebSettings::GetUserAgent(), defaultAgent);
  EXPECT_EQ(PropertyListReadString(settings.get(), ZEPH_CONN_USER_AGENT), defaultAgent);
  EXPECT_EQ(settings->SetValueAsInt32(99, 1), E_NOTIMPL);
  // The core's start-up named the product of the user agent.
  EXPECT_NE(defaultAgent.find(u"ZEPH/5.40;"), String::npos);
}

TEST(ZephCoreServices, LocalizationTextsAndLanguageChanges) {
  LangFile()->WriteString(u"Plugin", u"Modes", u"a|b|c");
  IPtr<IZEPHServiceMUI> mui = Service<IZEPHServiceMUI>();
  // Parts are counted from 0 between the bars, so 1 picks "b", and -1 asks for the whole text.
  // Anything lower is invalid, as is a path lacking its section or its key. A well-formed path
  // with no text behind it answers E_FAIL, and a failed call leaves an empty text.
  struct Case {
    const char16_t* Path;
    Integer Part;
    HRESULT Result;
    const char16_t* Text;
  } cases[] = {{u"Plugin\\Modes", 1, S_OK, u"b"},         {u"Plugin\\Modes", -1, S_OK, u"a|b|c"},
               {u"Plugin\\Modes", -2, E_INVALIDARG, u""}, {u"Plugin\\Missing", -1, E_FAIL, u""},
               {u"Plugin", -1, E_INVALIDARG, u""},        {u"\\Modes", 0, E_INVALIDARG, u""}};
  for (const Case& c : cases) {
    IPtr<IZEPHString> value;
    EXPECT_EQ(mui->GetValuePart(S(c.Path).get(), c.Part, value), c.Result) << StringToUTF8(c.Path) << c.Part;
    EXPECT_EQ(PluginStringToStr(value.get()), c.Text);
  }
  IPtr<IZEPHString> name;
  EXPECT_EQ(mui->GetName(name), S_OK);
  EXPECT_EQ(PluginStringToStr(name.get()), u"English");

  Integer changes = 0;
  auto hook = MakeHook([&](Cardinal Message, Integer, void*, HRESULT&) {
    if (Message == ZEPH_EVENT_LANGUAGE_CHANGED) ++changes;
  });
  TZEPHCore::Instance()->GetDispatcher()->Hook(hook.get());
  LangFile()->LangChanged();
  // The hook refers to the local counter, so it must be removed before the test returns.
  TZEPHCore::Instance()->GetDispatcher()->Unhook(hook.get());
  EXPECT_EQ(changes, 1);
}

TEST(ZephCoreServices, VersionInformation) {
  IPtr<IZEPHServiceVersionInfo> version = Service<IZEPHServiceVersionInfo>();
  // The year sits above bit 16, the month in the second byte and the day in the lowest, matching
  // the "(01.03.2026)" text below.
  EXPECT_EQ(version->GetBuildDate(), (2026 << 16) | (3 << 8) | 1);
  EXPECT_EQ(version->GetBuildState(), 0);
  EXPECT_EQ(version->GetBuildNumber(), 1430);
  // 5400 appears as 5.40 in the texts: the last digit is not shown.
  EXPECT_EQ(version->GetVersionID(), 5400);
  IPtr<IZEPHString> text;
  EXPECT_EQ(version->FormatInfo(text), S_OK);
  EXPECT_EQ(PluginStringToStr(text.get()), u"v5.40.1430");
  EXPECT_EQ(CoreUserAgentPrefix(), u"ZEPH/5.40");
  EXPECT_EQ(CoreBuildDateText(), u"(01.03.2026)");
}

class ZephShutdownService : public ::testing::Test {
 protected:
  void SetUp() override {
    GPowerActions.clear();
    detail::SetPowerActionProc(RecordPowerAction);
  }
  // The order matters: open dialogs go first, then leftover messages run while the recorder is
  // still in place, so a pending power action is recorded and not carried out. Only then is the
  // recorder removed.
  void TearDown() override {
    while (TZEPHShutdownDialogForm* dialog = FindDialog()) Free(dialog);
    ProcessPosted();
    detail::SetPowerActionProc(nullptr);
  }
  IPtr<IZEPHServiceShutdown> FService = Service<IZEPHServiceShutdown>();
};

TEST_F(ZephShutdownService, FlagsChooseBetweenTheDialogAndActingAtOnce) {
  EXPECT_EQ(FService->Shutdown(6), E_INVALIDARG);
  EXPECT_EQ(FService->Shutdown(0x0F), E_INVALIDARG);

  // Closing alone: no dialog; the close request runs once the caller has returned.
  EXPECT_EQ(FService->Shutdown(0x10), S_OK);
  EXPECT_EQ(FindDialog(), nullptr);
  EXPECT_TRUE(ProcessPosted());

  // Power off without asking.
  EXPECT_EQ(FService->Shutdown(0x22), S_OK);
  // The action is posted, not run inside the call: nothing is recorded until ProcessPosted. No
  // quit request comes with it, unlike the closing case above.
  EXPECT_TRUE(GPowerActions.empty());
  EXPECT_FALSE(ProcessPosted());
  EXPECT_EQ(GPowerActions, (std::vector<TZEPHPowerAction>{TZEPHPowerAction::PowerOff}));

  // Asking first: the dialog counts down for power off.
  EXPECT_EQ(FService->Shutdown(2), S_OK);
  TZEPHShutdownDialogForm* dialog = FindDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->btnOk->GetCaption(), u"OK (10)");
  // The count is still the one action from the step before: opening the dialog does nothing by
  // itself.
  EXPECT_EQ(GPowerActions.size(), 1u);
}

TEST_F(ZephShutdownService, DialogCountsDownThenActs) {
  TZEPHShutdownDialogForm* dialog = TZEPHShutdownDialogForm::Execute(TZEPHPowerAction::Hibernate, true);
  EXPECT_EQ(dialog->GetFormStyle(), fsStayOnTop);
  EXPECT_TRUE(dialog->tmTimer->GetEnabled());
  // Calls the timer's handler directly, so the test needs no real seconds. After ten ticks the
  // caption still shows 1; the eleventh stops the timer and acts.
  for (int tick = 0; tick < 10; ++tick) dialog->tmTimerTimer(dialog->tmTimer);
  EXPECT_EQ(dialog->btnOk->GetCaption(), u"OK (1)");
  EXPECT_TRUE(GPowerActions.empty());
  dialog->tmTimerTimer(dialog->tmTimer);
  EXPECT_FALSE(dialog->tmTimer->GetEnabled());
  EXPECT_EQ(GPowerActions, (std::vector<TZEPHPowerAction>{TZEPHPowerAction::Hibernate}));
  // It asked the application to close (there is no main window: a quit request) and frees itself.
  EXPECT_TRUE(ProcessPosted());
  // The messages just processed have freed the dialog, so its pointer must not be used any more;
  // the screen is searched instead.
  EXPECT_EQ(FindDialog(), nullptr);
}

TEST_F(ZephShutdownService, DialogShowsThePowerGlyph) {
  TZEPHShutdownDialogForm* dialog = TZEPHShutdownDialogForm::Execute(TZEPHPowerAction::PowerOff, false);
  TGraphic* glyph = dialog->GetLogo();
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->GetWidth(), 32);
  TBitmap* shot = Create<TBitmap>();
  shot->SetSize(dialog->GetClientWidth(), dialog->GetClientHeight());
  // Painting into a bitmap at 0, 0 lets the bounds of a control serve directly as pixel positions
  // in the picture.
  dialog->PaintTo(shot->GetCanvas(), 0, 0);
  const TRect logo = dialog->imLogo->GetBoundsRect();
  // The ring's disc is dark; the corner of the picture stays the form's background.
  EXPECT_NE(shot->GetCanvas()->GetPixel(logo.Left + 6, logo.Top + 16), shot->GetCanvas()->GetPixel(logo.Left, logo.Top));
  Free(shot);
  Free(dialog);
}

// The countdown text starts at the top of its box, beside the glyph's top, not in its middle.
TEST_F(ZephShutdownService, TheCountdownTextStartsAtTheTop) {
  ASSERT_EQ(FService->Shutdown(2), S_OK);
  TZEPHShutdownDialogForm* dialog = FindDialog();
  ASSERT_NE(dialog, nullptr);
  TBitmap* shot = Create<TBitmap>();
  shot->SetSize(dialog->GetClientWidth(), dialog->GetClientHeight());
  dialog->PaintTo(shot->GetCanvas(), 0, 0);
  const TRect box = dialog->lbText->GetBoundsRect();
  // The bottom right corner of the box is taken as text-free, so any pixel of another colour
  // counts as text.
  const TColor background = shot->GetCanvas()->GetPixel(box.Right - 1, box.Bottom - 1);
  Integer first = -1, last = -1;
  for (Integer y = box.Top; y < box.Bottom; ++y)
    for (Integer x = box.Left; x < box.Right; ++x)
      if (shot->GetCanvas()->GetPixel(x, y) != background) {
        if (first < 0) first = y;
        last = y;
        // Leaves just the inner loop: one differing pixel settles a row, and the scan goes on
        // downwards to find the last row with text.
        break;
      }
  // Freed before the assertions, because a failing ASSERT returns from the test at once and would
  // leak the bitmap.
  Free(shot);
  ASSERT_GE(first, 0) << "no text drawn";
  EXPECT_LE(first - box.Top, 4);
  // The gap below must clearly exceed the gap above. In a box of 60 rows with text from row 2 to
  // row 30, that is 30 against 2 + 4; centred text would have nearly equal gaps and fail.
  EXPECT_GT(box.Bottom - last, first - box.Top + 4);
}

TEST_F(ZephShutdownService, EnterEscapeAndClosingTheWindowCancel) {
  // One fresh dialog for each way out. Enter cancels too, although the button reads OK.
  for (int way = 0; way < 3; ++way) {
    TZEPHShutdownDialogForm* dialog = TZEPHShutdownDialogForm::Execute(TZEPHPowerAction::PowerOff, false);
    if (way == 0) dialog->Perform(CM_DIALOGKEY, VK_RETURN, 0);
    if (way == 1) dialog->Perform(CM_DIALOGKEY, VK_ESCAPE, 0);
    if (way == 2) dialog->Close();
    // Checked before the messages are processed, because they free the dialog.
    EXPECT_FALSE(dialog->tmTimer->GetEnabled()) << way;
    ProcessPosted();
    EXPECT_EQ(FindDialog(), nullptr) << way;
  }
  EXPECT_TRUE(GPowerActions.empty());
}
