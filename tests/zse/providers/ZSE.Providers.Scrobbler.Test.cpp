/*
 * Checks how the scrobbler provider finds, follows and lets go of a scrobbler service registered
 * with the core. A fake scrobbler keeps its properties in a table and its listeners in a list, so
 * a test can play the plugin's part by calling listeners with Tell, and can count who is still
 * attached. Track start and finish arrive as core messages instead. The core is shared between
 * tests, so what a test registers has to be unregistered again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ProviderTestSupport.h"
#include "zse/providers/ZSE.Providers.Scrobbler.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"

namespace {

// Variant properties in a table.
class TTableList : public TZEPHPropertyList {
  ZCL_CLASS(TTableList, TZEPHPropertyList)
 public:
  std::map<Integer, Variant> Values;

 protected:
  void DoGetValueAsVariant(Integer ID, Variant& Value, HRESULT& Result) override {
    auto it = Values.find(ID);
    // An ID that was not set fails with E_INVALIDARG, which lets a test stand for a property the
    // plugin does not have.
    if (it == Values.end()) {
      Result = E_INVALIDARG;
      return;
    }
    Value = it->second;
  }
  void DoSetValueAsVariant(Integer ID, const Variant& Value, HRESULT&) override { Values[ID] = Value; }
};

class TFakeScrobbler : public TTableList, public IZEPHServiceScrobbler {
  ZCL_CLASS(TFakeScrobbler, TTableList)
  RTL_INTERFACES(TTableList, IZEPHServiceScrobbler)
 public:
  HRESULT AddListener(IInterface* Listener) override {
    // The list holds a counted reference, so a listener the provider forgets to remove would stay
    // alive and show up in Count.
    Listeners.push_back(IPtr<IInterface>(Listener));
    return S_OK;
  }
  HRESULT RemoveListener(IInterface* Listener) override {
    // Listeners are matched by interface pointer, so removal needs the same pointer that was
    // added. An unknown one gives E_INVALIDARG and leaves the list alone.
    auto it = std::find_if(Listeners.begin(), Listeners.end(),
                           [&](const IPtr<IInterface>& L) { return L.get() == Listener; });
    if (it == Listeners.end()) return E_INVALIDARG;
    Listeners.erase(it);
    return S_OK;
  }
  // Calls every listener that answers I.
  template <class I, class F>
  void Tell(F&& Call) {
    // Works on a copy, because a called listener may add or remove listeners and so invalidate
    // iterators into the real list.
    auto listeners = Listeners;
    for (auto& listener : listeners) {
      IPtr<I> intf;
      if (Supports(listener, intf)) Call(intf.get());
    }
  }
  Integer Count() const { return static_cast<Integer>(Listeners.size()); }
  std::vector<IPtr<IInterface>> Listeners;
};

struct ScrobblerTest : ::testing::Test {
  TOwned<TZSEProviderScrobbler> Provider{Create<TZSEProviderScrobbler>(nullptr), &Free};
  IPtr<TFakeScrobbler> Scrobbler{Create<TFakeScrobbler>()};
  bool Registered = false;

  void Register() {
    // The cast picks the service interface out of the class; Unregister passes the same pointer to
    // the core.
    TZEPHCore::Instance()->RegisterService(static_cast<IZEPHServiceScrobbler*>(Scrobbler.get()));
    Registered = true;
  }
  void Unregister() {
    // The flag makes a second call harmless, since TearDown also runs after a test that has
    // already unregistered.
    if (!Registered) return;
    Registered = false;
    TZEPHCore::Instance()->UnregisterService(static_cast<IZEPHServiceScrobbler*>(Scrobbler.get()));
  }
  void TearDown() override { Unregister(); }
  bool Bool(const String& Name) {
    return Service<IZSEBindingServiceDataBoolean>(Provider.get(), Name)->GetBooleanValue();
  }
  bool Accessible(const String& Name) {
    return Service<IZSEBindingServiceAccessibility>(Provider.get(), Name)->GetAccessible();
  }
  String Text(const String& Name) { return Service<IZSEBindingServiceDataText>(Provider.get(), Name)->GetTextValue(); }
  void TrackInfo(const Char* Wiki) {
    IPtr<TTableList> info(Create<TTableList>());
    // Property 2 is the one the provider publishes as TrackWiki. The other texts stay out of the
    // list.
    info->Values[2] = Variant(String(Wiki));
    Scrobbler->Tell<IZEPHScrobblerListenerTrackInfo>(
        [&](IZEPHScrobblerListenerTrackInfo* L) { L->TrackInfoChanged(info.get()); });
  }
};

}  // namespace

TEST_F(ScrobblerTest, WithoutAScrobblerEverythingIsEmpty) {
  EXPECT_FALSE(Bool(u"Available"));
  for (const Char* name : {u"Scrobbling", u"Settings", u"TrackIsLiked"}) EXPECT_FALSE(Accessible(name));
  EXPECT_FALSE(Bool(u"Scrobbling"));
  // With no service behind them the actions have nothing to act on and must simply return.
  Service<IZSEBindingServiceAction>(Provider.get(), u"Scrobbling")->Execute();
  Service<IZSEBindingServiceAction>(Provider.get(), u"Settings")->Execute();
  EXPECT_FALSE(Bool(u"TrackIsLiked"));
  EXPECT_EQ(Text(u"TrackWiki"), u"");
}

TEST_F(ScrobblerTest, TakesTheFirstScrobblerAndSwitchesScrobbling) {
  TAttached client(Provider.get());
  client.Take();  // activation announces everything
  Register();
  EXPECT_TRUE(Bool(u"Available"));
  EXPECT_EQ(client.Take().size(), 7u);  // everything is announced
  // The action flips this property in the table, so 0 reads back as true afterwards.
  Scrobbler->Values[ZEPH_SCROBBLER_PROP_SCROBBLING] = Variant(0);
  Service<IZSEBindingServiceAction>(Provider.get(), u"Scrobbling")->Execute();
  EXPECT_TRUE(Bool(u"Scrobbling"));
  Scrobbler->Tell<IZEPHScrobblerListenerState>([](IZEPHScrobblerListenerState* L) { L->StateChanged(); });
  // One name in all: executing the action and the plugin's own notice do not announce the change
  // twice.
  EXPECT_EQ(client.Take(), TNames{u"Scrobbling"});

  IPtr<TFakeScrobbler> second(Create<TFakeScrobbler>());
  // A later scrobbler does not replace the one in use. It is unregistered by hand below, since the
  // fixture only looks after its own.
  TZEPHCore::Instance()->RegisterService(static_cast<IZEPHServiceScrobbler*>(second.get()));
  EXPECT_EQ(Provider->GetScrobblerService(), static_cast<IZEPHServiceScrobbler*>(Scrobbler.get()));
  TZEPHCore::Instance()->UnregisterService(static_cast<IZEPHServiceScrobbler*>(second.get()));
}

TEST_F(ScrobblerTest, AScrobblerTakenAwayIsReleasedAtOnce) {
  Register();
  TAttached client(Provider.get());
  // Reading the text is what makes the track service start listening, so there is a listener
  // beyond the provider's to release.
  Text(u"TrackWiki");  // a listening track service
  ASSERT_TRUE(Bool(u"Available"));
  client.Take();
  Unregister();  // core notification code 2
  EXPECT_FALSE(Bool(u"Available"));
  EXPECT_EQ(client.Take().size(), 7u);
  // Neither provider nor any of its services is left with the plugin, which is called no more.
  EXPECT_TRUE(Scrobbler->Listeners.empty());
  // Reading again with no scrobbler must not attach a listener to the old one.
  EXPECT_EQ(Text(u"TrackWiki"), u"");
  EXPECT_TRUE(Scrobbler->Listeners.empty());
}

TEST_F(ScrobblerTest, TrackScrobbledAndLikedFollowTheTrack) {
  Register();
  TAttached client(Provider.get());
  CoreSendMessage(ZEPH_EVENT_TRACK_STARTED, 0, nullptr);
  client.Take();
  Scrobbler->Tell<IZEPHScrobblerListenerState>([](IZEPHScrobblerListenerState* L) { L->TrackScrobbled(); });
  Scrobbler->Tell<IZEPHScrobblerListenerState>([](IZEPHScrobblerListenerState* L) { L->TrackScrobbled(); });
  // The second report for the same track changes nothing and is not announced.
  EXPECT_EQ(client.Take(), TNames{u"TrackIsScrobbled"});
  EXPECT_TRUE(Bool(u"TrackIsScrobbled"));
  EXPECT_TRUE(Accessible(u"TrackIsLiked"));
  Scrobbler->Values[ZEPH_SCROBBLER_PROP_TRACK_LIKED] = Variant(0);
  Service<IZSEBindingServiceAction>(Provider.get(), u"TrackIsLiked")->Execute();
  EXPECT_TRUE(Bool(u"TrackIsLiked"));

  CoreSendMessage(ZEPH_EVENT_TRACK_FINISHED, 0, nullptr);
  // The end of the track takes away the liked state and resets the scrobbled mark together.
  EXPECT_FALSE(Accessible(u"TrackIsLiked"));
  EXPECT_FALSE(Bool(u"TrackIsScrobbled"));
  CoreSendMessage(8196, 0, nullptr);
  // Message 8196 makes the liked state accessible again, with no new start message needed.
  EXPECT_TRUE(Accessible(u"TrackIsLiked"));
}

TEST_F(ScrobblerTest, WikiTextsListenFromTheFirstReadAndAnnounceChanges) {
  Register();
  TAttached client(Provider.get());  // activation stops every listening service
  // Counted after attaching, so whatever listens by then is part of the base and the first read
  // adds exactly one.
  const Integer before = Scrobbler->Count();
  EXPECT_EQ(Text(u"TrackWiki"), u"");
  EXPECT_EQ(Scrobbler->Count(), before + 1);
  client.Take();
  TrackInfo(u"About the song");
  EXPECT_EQ(client.Take(), TNames{u"TrackWiki"});
  TrackInfo(u"About the song");
  // The same text again is compared with the one held and not announced.
  EXPECT_TRUE(client.Take().empty());
  EXPECT_EQ(Text(u"TrackWiki"), u"About the song");
  EXPECT_EQ(Text(u"TrackWikiTags"), u"");  // its property is not there
  // A new track stops the listening and empties the texts until the next read.
  CoreSendMessage(ZEPH_EVENT_TRACK_STARTED, 0, nullptr);
  // Checked before the next read, because that read starts the listening again.
  EXPECT_EQ(Scrobbler->Count(), before);
  EXPECT_EQ(Text(u"TrackWiki"), u"");
}
