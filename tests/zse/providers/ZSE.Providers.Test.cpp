/*
 * Tests the provider base class, the player value helpers, and the localization, time, size and
 * notification providers through the binding services they offer. The tests change a provider's
 * state, then compare both the value a service returns and the names an attached client was told
 * about. Timers run on the headless clock, which moves when a test advances it, while the wall
 * clock is replaced separately, so the two can be set apart. The notification tests send core
 * messages and watch a registered listener. Language file, wall clock and folder mask are shared
 * by the whole program, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "rtl/RTL.DateTime.h"
#include "support/TestSupport.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zse/providers/ZSE.Providers.Notification.h"
#include "zse/providers/ZSE.Providers.Time.h"
#include "zse/providers/ZSE.Providers.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {

// Keeps the argument of each ActiveChanged call in order, so a test can compare the whole sequence
// and not just the last state.
class TActivityProvider : public TZSECustomProvider {
  ZCL_CLASS(TActivityProvider, TZSECustomProvider)
 public:
  using TZSECustomProvider::TZSECustomProvider;
  void ActiveChanged(bool Active) override { Calls.push_back(Active); }
  std::vector<bool> Calls;
};

}  // namespace

// The argument tells whether clients remain after the change, and the call comes even when that
// answer stays the same. Adding a and b gives true, true; removing a gives true because b is left;
// removing b gives false; adding a again gives true. The last removal comes after the comparison
// and only empties the list before the provider is freed.
TEST(ProviderBase, ActiveChangedFollowsEveryChangeOfTheClientList) {
  TOwned<TActivityProvider> provider(Create<TActivityProvider>(nullptr), &Free);
  EXPECT_TRUE(provider->Calls.empty());
  IPtr<TRecordingClient> a(Create<TRecordingClient>()), b(Create<TRecordingClient>());
  provider->AddClient(a.get());
  provider->AddClient(b.get());
  provider->RemoveClient(a.get());
  provider->RemoveClient(b.get());
  provider->AddClient(a.get());  // a new client list
  EXPECT_EQ(provider->Calls, (std::vector<bool>{true, true, true, false, true}));
  provider->RemoveClient(a.get());
}

// A lookup succeeds only if the name matches, whatever its case, and the service supports the
// requested interface. "Flashing" exists but is no slider, so the second lookup fails just as the
// unknown name does.
TEST(ProviderBase, ServicesAreFoundIgnoringCase) {
  TOwned<TZSEProviderTime> provider(Create<TZSEProviderTime>(nullptr), &Free);
  IPtr<IZSEBindingServiceDataBoolean> flashing;
  EXPECT_TRUE(GetBindingService(provider.get(), u"FLASHING", flashing));
  IPtr<IZSEBindingServiceActionSlider> slider;
  EXPECT_FALSE(GetBindingService(provider.get(), u"Flashing", slider));
  EXPECT_FALSE(GetBindingService(provider.get(), u"Missing", flashing));
}

// A value passed as data wins over the player's, so 9 comes back although the player holds 7. With
// null data the player is asked, and the default is used only for a property it does not answer,
// here 4202.
TEST_F(TPlayerFixture, PlayerValuesFromDataThePlayerOrTheDefault) {
  Player->SetInt(4200, 7);
  Player->SetFloat(4201, 0.25f);
  Integer data = 9;
  EXPECT_EQ(GetPlayerIntValue(&data, 4200, -1), 9);
  EXPECT_EQ(GetPlayerIntValue(nullptr, 4200, -1), 7);
  EXPECT_EQ(GetPlayerIntValue(nullptr, 4202, -1), -1);  // not answered
  EXPECT_EQ(GetPlayerFloatValue(nullptr, 4201, 1), 0.25f);
  EXPECT_EQ(GetPlayerFloatValue(nullptr, 4202, 1.5f), 1.5f);

  HRESULT result = S_OK;
  EXPECT_EQ(HandlePlayerPropertyMessage(0, &data, result, -1), -1);  // read: the current value goes out
  EXPECT_EQ(data, -1);
  EXPECT_EQ(result, S_OK);
  // Zero differs from the current value -1, so the result below must have come from data.
  data = 0;
  EXPECT_EQ(HandlePlayerPropertyMessage(1, &data, result, -1), 0);
  // Writing needs a data pointer: with null the current value -1 is returned unchanged and the
  // failure is reported through result.
  EXPECT_EQ(HandlePlayerPropertyMessage(1, nullptr, result, -1), -1);
  EXPECT_EQ(result, E_INVALIDARG);
}

TEST(ProviderLocalization, NamesTheLanguageFileAndAnnouncesChanges) {
  TZSEProviderLocalization* provider = ProviderLocalization();
  if (!provider) {
    // The core's start procedures have not run in this program: make one as the core would,
    // after its profile is set (the folders it would make are not needed).
    const Cardinal mask = CoreGetFolderCreationMask();
    // The mask is cleared only around the path change and restored before the start procedures
    // run.
    CoreSetFolderCreationMask(0);
    CoreConfigSetPath(UTF8ToString(TempDir()) + u"/profile/");
    CoreSetFolderCreationMask(mask);
    TZEPHCore::Instance()->RunStartProcs();
    provider = ProviderLocalization();
  }
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->GetName(), u"prvLocalization");
  TAttached client(provider);
  // The language file is shared by the program, so its name is kept here and loaded again at the
  // end.
  const String before = LangFile()->GetFileName();
  LangFile()->LoadFromFile(u"/nonexistent/Deutsch.lng");  // kept under its name, empty
  LangFile()->LangChanged();
  // The service gives the file name in lower case without folder or extension: "Deutsch.lng"
  // becomes "deutsch".
  EXPECT_EQ(Service<IZSEBindingServiceDataText>(provider, u"Name")->GetTextValue(), u"deutsch");
  EXPECT_EQ(client.Take(), TNames{u"Name"});
  LangFile()->LoadFromFile(before);
}

// ---- time and size --------------------------------------------------------------------------------

namespace {
// Supplies a fixed number of seconds, so the formatting of the base class can be tested with no
// provider behind it.
class TFixedTime : public TZSEProviderTimeCustomService {
  ZCL_CLASS(TFixedTime, TZSEProviderTimeCustomService)
 public:
  explicit TFixedTime(Single ASeconds) : TZSEProviderTimeCustomService(nullptr), Seconds(ASeconds) {}
  Single GetSeconds() override { return Seconds; }
  Single Seconds;
};

// Supplies a fixed byte count to the size service's conversions, again without a provider.
class TFixedSize : public TZSEProviderSizeCustomService {
  ZCL_CLASS(TFixedSize, TZSEProviderSizeCustomService)
 public:
  explicit TFixedSize(Int64 ASize) : TZSEProviderSizeCustomService(nullptr), Size(ASize) {}
  Int64 GetSize() override { return Size; }
  Int64 Size;
};
}  // namespace

// 3723 s is 1 h, 2 min and 3 s. Fractions round up to the smallest unit shown: 61.2 s is 00:01:02
// with seconds, but 00:02 in hours and minutes. Only the first %time pattern is replaced; an empty
// or unclosed one stays as text, and an empty template gives the plain time. With Z as the third
// part leading zeros go, so 62 s reads 1:02.
TEST(ProviderTimeServices, TemplatesPatternsAndWholeSeconds) {
  struct Case {
    Single Seconds;
    const Char* Template;
    const Char* Expected;
  };
  const Case cases[] = {
      {3723, u"Left %time(HMS) right", u"Left 01:02:03 right"},
      {3723, u"%TIME(MS)", u"62:03"},  // the name ignores case; minutes carry the hours
      {3723, u"%time() and %v", u"%time() and 01:02:03"},
      {3723, u"%time()", u"%time()"},
      {3723, u"Now: %v", u"Now: 01:02:03"},
      {3723, u"%time(HMS", u"%time(HMS"},
      {3723, u"", u"01:02:03"},
      {61.2f, u"%time(HMS)", u"00:01:02"},
      {61.2f, u"%time(HM)", u"00:02"},
      {0, u"%time(HMS)", u"00:00:00"},
      {0, u"%time(MS;:;Z)", u"0:00"},
      {62, u"%time(HMS;:;Z)", u"1:02"},
      {3723, u"%time(HMS) %time(S)", u"01:02:03 %time(S)"},
  };
  for (const Case& c : cases) {
    TFixedTime time(c.Seconds);
    EXPECT_EQ(time.GetValue(c.Template), c.Expected) << c.Seconds;
  }
  // The whole number rounds up as the text does, so a started second counts as a full one.
  for (auto [seconds, whole] : {std::pair<Single, Integer>{2.1f, 3}, {2, 2}, {0, 0}})
    EXPECT_EQ(TFixedTime(seconds).GetIntegerValue(), whole);
  EXPECT_EQ(TFixedTime(3723).GetTextValue(), u"01:02:03");
}

// Megabytes are units of 1048576 bytes and round down: one byte less gives 0, and three bytes
// beyond five units still give 5.
TEST(ProviderSizeServices, WholeMegabytesAndSizeText) {
  for (auto [size, mb] : {std::pair<Int64, Integer>{1048575, 0}, {1048576, 1}, {5 * 1048576LL + 3, 5}})
    EXPECT_EQ(TFixedSize(size).GetIntegerValue(), mb);
  EXPECT_EQ(TFixedSize(512).GetTextValue(), zcFormatSize(512, true));
}

// Setting an equal value is silent, so two identical calls leave one "Time". Hiding the dots
// changes the text as well as the flag, which is why both names are reported.
TEST(ProviderTime, ValueAndHideDotsAnnounceOnlyChanges) {
  TOwned<TZSEProviderTime> provider(Create<TZSEProviderTime>(nullptr), &Free);
  TAttached client(provider.get());
  provider->SetValue(EncodeTime(1, 2, 3, 500));
  provider->SetValue(EncodeTime(1, 2, 3, 500));
  EXPECT_EQ(client.Take(), TNames{u"Time"});
  provider->SetHideDots(true);
  provider->SetHideDots(true);
  EXPECT_EQ(client.Take(), (TNames{u"Flashing", u"Time"}));
  // The date part is ignored.
  provider->SetValue(DayAndTime(3.0, EncodeTime(1, 2, 3, 500)));
  EXPECT_EQ(Service<IZSEBindingServiceDataTextEx>(provider.get(), u"Time")->GetValue(u"%time(HMSZ)"), u"01:02:03.500");
  // 1:02:03.5 is 3723.5 s, which rounds up to 3724; the three days added above do not count.
  EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(provider.get(), u"Time")->GetIntegerValue(), 3724);
  EXPECT_TRUE(Service<IZSEBindingServiceDataBoolean>(provider.get(), u"Flashing")->GetBooleanValue());
}

// Attaching a client starts the timer and detaching the last one stops it. Before that, a whole
// second passes without the value leaving 0.
TEST(ProviderSystemTime, TicksOnlyWhileBound) {
  TFixedWallClock wall(DayAndTime(EncodeDate(2026, 12, 11), EncodeTime(23, 59, 59, 800)));
  SetWallClock(&wall);
  TOwned<TZSEProviderSystemTime> provider(Create<TZSEProviderSystemTime>(nullptr), &Free);
  Headless::Advance(1000);
  EXPECT_EQ(provider->GetValue().Value, 0.0);  // nothing bound: no ticks
  {
    TAttached client(provider.get());
    Headless::Advance(500);
    // "Time" comes twice in one tick, since the new value and the changed dots each announce it.
    EXPECT_EQ(client.Take(), (TNames{u"Flashing", u"Time", u"Time"}));
    EXPECT_TRUE(provider->GetHideDots());
    EXPECT_EQ(provider->GetValue().Value, wall.Now().Value);
    wall.Set(DayAndTime(EncodeDate(2026, 12, 12), EncodeTime(0, 0, 0, 300)));  // past midnight
    Headless::Advance(500);
    EXPECT_FALSE(provider->GetHideDots());
    // 0.3 s after midnight rounds up to one second, and the earlier date leaves no trace.
    EXPECT_EQ(Service<IZSEBindingServiceDataText>(provider.get(), u"Time")->GetTextValue(), u"00:00:01");
  }
  EXPECT_FALSE(provider->GetTimer()->GetEnabled());
  // The replaced clock is a local variable, so it is withdrawn before it goes out of scope.
  SetWallClock(nullptr);
}

// ---- notification text ------------------------------------------------------------------------------

namespace {
// Collects every text it is told, an empty one standing for a hidden notification.
class TNotificationListener : public TInterfacedObject, public IZSEServiceNotificaionClient {
  ZCL_CLASS(TNotificationListener, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEServiceNotificaionClient)
 public:
  void NotificationTextChanged(const String& Text) override { Texts.push_back(Text); }
  std::vector<String> Texts;
};

// Gives each test a fresh service, so whether notifications are allowed starts anew. The listener
// is unregistered before the service is unhooked from the core.
struct NotificationFixture : ::testing::Test {
  IPtr<TZSEServiceNotification> Service{Create<TZSEServiceNotification>()};
  IPtr<TNotificationListener> Listener{Create<TNotificationListener>()};
  void SetUp() override { Service->RegisterExtension(Listener.get()); }
  void TearDown() override {
    Service->UnregisterExtension(Listener.get());
    Service->Unhook();
  }
  // The first parameter is 0 for a text that hides by itself and 1 for one that stays. The local
  // copy provides the writable pointer the message takes and lives until the call returns.
  static HRESULT Show(const String& Text, bool AutoHide) {
    String text = Text;
    return CoreSendMessage(ZEPH_CMD_SHOW_NOTIFICATION, AutoHide ? 0 : 1, text.data());
  }
  static HRESULT HideText() { return CoreSendMessage(ZEPH_CMD_SHOW_NOTIFICATION, 0, nullptr); }
};
}  // namespace

// A text sent too early is still answered with S_OK, but it is dropped and not kept for later: the
// listener hears nothing even after the ready event.
TEST_F(NotificationFixture, NothingIsShownBeforeTheCoreAllowsIt) {
  EXPECT_EQ(Show(u"Volume 40%", true), S_OK);
  EXPECT_TRUE(Listener->Texts.empty());
  EXPECT_EQ(Service->GetText(), u"");
  CoreSendMessage(ZEPH_EVENT_NOTIFICATIONS_READY, 0, nullptr);
  EXPECT_EQ(HideText(), S_OK);  // hiding nothing tells nobody
  EXPECT_TRUE(Listener->Texts.empty());
}

// The second request at 1500 ms restarts the 2000 ms period without a second notification. At 3000
// ms the text is therefore still there, and at 3500 ms it goes.
TEST_F(NotificationFixture, EqualTextsNotifyOnceAndHideAfterTheLastRequest) {
  CoreSendMessage(ZEPH_EVENT_NOTIFICATIONS_READY, 0, nullptr);
  Show(u"Volume 40%", true);
  Headless::Advance(1500);
  Show(u"Volume 40%", true);
  EXPECT_EQ(Listener->Texts, std::vector<String>{u"Volume 40%"});
  Headless::Advance(1500);
  EXPECT_EQ(Service->GetText(), u"Volume 40%");
  Headless::Advance(500);
  EXPECT_EQ(Listener->Texts, (std::vector<String>{u"Volume 40%", u""}));
}

// 5000 ms is well past the period after which a self-hiding text goes. Replacing a text notifies
// once with the new one, with no empty text in between.
TEST_F(NotificationFixture, AKeptTextStaysUntilHiddenOrReplaced) {
  CoreSendMessage(ZEPH_EVENT_NOTIFICATIONS_READY, 0, nullptr);
  Show(u"Recording", false);
  Headless::Advance(5000);
  EXPECT_EQ(Service->GetText(), u"Recording");
  Show(u"Other", false);
  HideText();
  EXPECT_EQ(Listener->Texts, (std::vector<String>{u"Recording", u"Other", u""}));
}
