/*
 * Checks the bindings that carry data from named services to the pins of elements. A provider
 * holds services by name; a link joins one of them to a pin; a pin writes a property, runs a
 * handler or is read on demand. Two paths are tested throughout: Changed on a provider walks its
 * registered clients and reaches the pins linked to that service, while an edit of a link makes a
 * full refresh of the element's pins. Many cases alter links, services, clients or elements in the
 * middle of such a walk. The element and menu classes defined along the way record what reaches
 * them.
 */
#include <gtest/gtest.h>

#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ZSE.BindingsTestSupport.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Types.h"

namespace {

// Objects here are released through Free and not through delete, so the smart pointer needs this
// deleter.
template <class T>
struct TFreeObject {
  void operator()(T* Obj) const { Free(Obj); }
};
// Besides cleaning up at the end of a test, reset() on such a pointer is how the cases below
// destroy a provider or an element in the middle of a walk.
template <class T>
using TOwned = std::unique_ptr<T, TFreeObject<T>>;

class ZseBindings : public ::testing::Test {
 protected:
  // The test classes are registered once for the whole suite, before its first test.
  static void SetUpTestSuite() { RegisterBindingTestClasses(); }
  void SetUp() override {
    Provider.reset(Create<TTestProvider>(nullptr, u"prvTest"));
    Element.reset(Create<TTestElement>(nullptr));
  }
  // Both shortcuts go through the owning pointers, so after Provider.reset() or Element.reset()
  // the matching one must not be called.
  TZSEBindingProvider* P() const { return Provider->Provider(); }
  TZSECustomBindings* B() const { return Element->GetBindings(); }

  // Element must go first: its links watch the provider.
  TOwned<TTestProvider> Provider;
  // Declared after Provider because members are destroyed in reverse order.
  TOwned<TTestElement> Element;
};

TEST_F(ZseBindings, ProviderFindsServicesIgnoringCaseAndKeepsTheFirstOfAName) {
  ASSERT_TRUE(P()->RegisterService(u"TrackPosition", Create<TIntegerService>(1)));
  EXPECT_FALSE(P()->RegisterService(u"TRACKPOSITION", Create<TIntegerService>(2)));  // refused and freed
  EXPECT_EQ(P()->GetServiceCount(), 1);
  for (const char16_t* name : {u"trackposition", u"TrackPosition", u"TRACKPOSITION"}) {
    // The wanted interface is part of the question. The same name asked for as a text further down
    // finds nothing, because this service holds an integer.
    IPtr<IZSEBindingServiceDataInteger> service;
    ASSERT_TRUE(GetBindingService(P(), name, service)) << String(name).size();
    EXPECT_EQ(service->GetIntegerValue(), 1);
  }
  IPtr<IZSEBindingServiceDataText> text;
  EXPECT_FALSE(GetBindingService(P(), u"TrackPosition", text));
  EXPECT_FALSE(GetBindingService(P(), u"Unknown", text));
  EXPECT_EQ(P()->GetServiceName(nullptr), u"");

  // The provider registry finds components by name ignoring case.
  EXPECT_EQ(TZSEBindingProviders::Find(u"PRVTEST"), Provider.get());
  EXPECT_EQ(TZSEBindingProviders::Find(u"prvTes"), nullptr);
  // A link may name a source that does not exist: it is still made, with a null source. The next
  // link spells the provider's name in another case and finds it.
  TZSEBindingLink* orphan = B()->AddLink(u"prvMissing", u"A", u"DisplayValue");
  EXPECT_EQ(orphan->GetSource(), nullptr);
  EXPECT_EQ(B()->AddLink(u"prvtest", u"A", u"DisplayValue")->GetSource(), Provider.get());
}

TEST_F(ZseBindings, ServicesOfALargeTableAreFoundByAnySpellingAlsoAfterTheTableChanges) {
  // Enough lookups that the provider takes the whole table in at once, before and after changes.
  constexpr Integer count = 40;
  // Each round asks for every service in all-lower or all-upper spelling and as "Svc". For 40
  // services that is 160 lookups that must hit and one for the next number that must miss. The
  // value 100 + i tells which service answered.
  auto check = [&](Integer Services) {
    for (const bool upper : {false, true})
      for (Integer i = 0; i < Services; ++i) {
        const String name = (upper ? u"SVC" : u"svc") + IntToStr(i);
        IPtr<IZSEBindingServiceDataInteger> service;
        ASSERT_TRUE(GetBindingService(P(), name, service)) << i;
        EXPECT_EQ(service->GetIntegerValue(), 100 + i) << i;
        ASSERT_TRUE(GetBindingService(P(), u"Svc" + IntToStr(i), service)) << i;
        EXPECT_EQ(service->GetIntegerValue(), 100 + i) << i;
      }
    IPtr<IZSEBindingServiceDataInteger> missing;
    EXPECT_FALSE(GetBindingService(P(), u"Svc" + IntToStr(Services), missing));
  };
  for (Integer i = 0; i < count; ++i)
    ASSERT_TRUE(P()->RegisterService(u"Svc" + IntToStr(i), Create<TIntegerService>(100 + i)));
  check(count);
  // This service comes after the table was taken in by the lookups above, so it is found only if
  // registering also updates what is kept for lookups.
  ASSERT_TRUE(P()->RegisterService(u"Svc" + IntToStr(count), Create<TIntegerService>(100 + count)));
  // The name is taken in another spelling, so the newcomer is refused. Had it replaced the old
  // one, the next check would read 0 instead of 103 for service 3.
  EXPECT_FALSE(P()->RegisterService(u"SVC3", Create<TIntegerService>(0)));
  check(count + 1);
  P()->ClearServices();
  IPtr<IZSEBindingServiceDataInteger> gone;
  EXPECT_FALSE(GetBindingService(P(), u"Svc1", gone));
  // Two names return after the clearing. check(2) then asks for "Svc2", which existed before, so
  // an entry that outlived ClearServices would be noticed.
  for (Integer i = 0; i < 2; ++i)
    ASSERT_TRUE(P()->RegisterService(u"svc" + IntToStr(i), Create<TIntegerService>(100 + i)));
  check(2);
}

TEST_F(ZseBindings, DestroyingAProviderThatServesItselfLeavesTheOwnerAlone) {
  auto* owner = Create<TTestProvider>(nullptr, u"prvSelf");
  // The owner is registered as a service of its own provider. Clearing services frees them as a
  // rule, but here that would destroy the component that holds the provider.
  owner->Provider()->RegisterService(u"Self", owner);
  owner->Provider()->ClearServices();
  EXPECT_EQ(owner->Provider()->GetServiceCount(), 0);
  EXPECT_EQ(owner->GetName(), u"prvSelf");  // still alive
  Free(owner);
  EXPECT_EQ(TZSEBindingProviders::Find(u"prvSelf"), nullptr);
}

TEST_F(ZseBindings, ReadsConvertBetweenTextIntegerAndBoolean) {
  struct Case {
    const char16_t* Text;
    Integer AsInteger;
    bool AsBoolean;
  };
  // A text that reads as an integer gives that number, and another text gives its length, so "abc"
  // counts as 3 and the empty text as 0. The boolean is true for a number other than zero,
  // negative ones included.
  const Case cases[] = {{u"12", 12, true}, {u"abc", 3, true}, {u"", 0, false}, {u"-4", -4, true}, {u"0", 0, false}};
  auto* service = Create<TTextService>(u"");
  P()->RegisterService(u"Title", service);
  B()->AddLink(Provider.get(), u"Title", u"DisplayValue");
  for (const Case& c : cases) {
    service->Value = c.Text;
    // The start values differ from what is expected, so a read that reports success without
    // writing its result is caught.
    Integer i = -99;
    bool b = !c.AsBoolean;
    String t;
    ASSERT_TRUE(B()->GetDataAsInteger(u"DisplayValue", i));
    ASSERT_TRUE(B()->GetDataAsBoolean(u"DisplayValue", b));
    ASSERT_TRUE(B()->GetDataAsText(u"DisplayValue", t));
    EXPECT_EQ(i, c.AsInteger) << String(c.Text).size();
    EXPECT_EQ(b, c.AsBoolean);
    EXPECT_EQ(t, c.Text);
  }
  // No link, or a link to nothing: the defaults.
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"Hint", 5), 5);
  EXPECT_TRUE(B()->GetDataAsBooleanDef(u"Hint", true));
  EXPECT_EQ(B()->GetDataAsText(u"Hint", u"%v"), u"");
}

TEST_F(ZseBindings, TemplatesApplyToTextServicesAndToNumbersOnlyWhenTheCallerGivesOne) {
  P()->RegisterService(u"Title", Create<TTextService>(u"Song"));
  P()->RegisterService(u"Volume", Create<TIntegerService>(7));
  TZSEBindingLink* text = B()->AddLink(Provider.get(), u"Title", u"DisplayValue");
  // Each lowercase "%v" is replaced, while the capital "%V" stays as text.
  text->SetTextFormat(u"[%v|%v] %V");
  EXPECT_EQ(B()->GetDataAsText(u"DisplayValue", u""), u"[Song|Song] %V");
  // A template given by the caller replaces the link's own instead of being combined with it.
  EXPECT_EQ(B()->GetDataAsText(u"DisplayValue", u"<%v>"), u"<Song>");

  TZSEBindingLink* number = B()->AddLink(Provider.get(), u"Volume", u"Hint");
  // The link's format is passed over for a number, so the result below is "7" without a percent
  // sign. The caller's "%v dB" is applied.
  number->SetTextFormat(u"%v%");
  EXPECT_EQ(B()->GetDataAsText(u"Hint", u""), u"7");
  EXPECT_EQ(B()->GetDataAsText(u"Hint", u"%v dB"), u"7 dB");
  number->SetExpression(u"Value * 2");
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"Hint", 0), 14);
  number->SetExpression(u"Value / 0");  // fails while evaluating: the value passes unchanged
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"Hint", 0), 7);
  number->SetExpression(u"Value +");  // does not compile: no expression
  EXPECT_EQ(number->GetCompiledExpression(), nullptr);
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"Hint", 0), 7);
}

// The service answers as a text and as an integer, and the read picks the matching side. Turning
// "seven" into a number would give its length, 5, so the 7 shows that the integer side was asked.
TEST_F(ZseBindings, AServiceOfSeveralKindsIsReadByTheKindThePinAsksFor) {
  P()->RegisterService(u"Both", Create<TTextIntegerService>());
  B()->AddLink(Provider.get(), u"Both", u"DisplayValue");
  EXPECT_EQ(B()->GetDataAsText(u"DisplayValue", u""), u"seven");
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DisplayValue", 0), 7);
}

// A link reads the service registered under its source pin now, not the one it read before.
TEST_F(ZseBindings, ALinkReadsTheServiceRegisteredNowAfterServicesOrItsPinChange) {
  P()->RegisterService(u"A", Create<TIntegerService>(1));
  TZSEBindingLink* link = B()->AddLink(Provider.get(), u"A", u"DisplayValue");
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DisplayValue", 0), 1);
  P()->ClearServices();  // frees the service read before
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DisplayValue", -1), -1);
  // The link still names "A". It takes up the new service under the other spelling without being
  // edited itself.
  P()->RegisterService(u"a", Create<TIntegerService>(2));
  P()->RegisterService(u"B", Create<TIntegerService>(3));
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DisplayValue", 0), 2);
  // From here on the link is changed instead of the services: first its pin, then its source, and
  // each read must follow.
  link->SetSourcePin(u"B");
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DisplayValue", 0), 3);
  // Another provider of the same services.
  TOwned<TTestProvider> other(Create<TTestProvider>(nullptr, u"prvOther"));
  other->Provider()->RegisterService(u"B", Create<TIntegerService>(4));
  link->SetSource(other.get());
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DisplayValue", 0), 4);
  other.reset();  // the link lets go of its source
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DisplayValue", -1), -1);
}

TEST_F(ZseBindings, TheFirstLinkOnAPinWinsAndPinsAreFoundIgnoringAsciiCase) {
  P()->RegisterService(u"A", Create<TIntegerService>(1));
  P()->RegisterService(u"B", Create<TIntegerService>(2));
  B()->AddLink(Provider.get(), u"A", u"displayvalue");
  B()->AddLink(Provider.get(), u"B", u"DisplayValue");
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DISPLAYVALUE", 0), 1);
  // Only the case-sensitive pin name refreshes the pin.
  const Integer before = Element->DisplayChanges;
  // The service is matched in any case, but the link that reads it spells its pin "displayvalue",
  // so the change does not reach the DisplayValue handler.
  P()->Changed(u"a");
  EXPECT_EQ(Element->DisplayChanges, before);
  P()->Changed(u"b");
  EXPECT_EQ(Element->DisplayChanges, before + 2);  // registered once per link
}

TEST_F(ZseBindings, PinLookupsMatchWholeNamesIgnoringAsciiCaseAlsoOnceAChangeWasTold) {
  // Names alike in length, first, middle and last letter, and names differing only in case.
  const std::pair<const Char*, const Char*> links[] = {
      {u"A", u"PaXb"}, {u"B", u"PcXb"}, {u"C", u"pAxB"}, {u"D", u"Pin"}, {u"E", u"Pin2"}};
  // The services get 1 to 5 in the order of the table, so a value read below names the link that
  // was found.
  Integer value = 1;
  for (const auto& [service, pin] : links) {
    P()->RegisterService(service, Create<TIntegerService>(value++));
    B()->AddLink(Provider.get(), service, pin);
  }
  // "PAXB" fits the pins of A and C, which differ in case alone, and the first link wins with 1.
  // The last four names are near misses, such as "PbXb" between two real pins or "Pin22" with one
  // letter too many, and must give the default 0.
  const std::pair<const Char*, Integer> cases[] = {{u"PAXB", 1}, {u"pcxb", 2}, {u"PIN", 4}, {u"pin2", 5},
                                                   {u"PbXb", 0}, {u"Pi", 0},   {u"Pin22", 0}, {u"PaX", 0}};
  auto check = [&](const char* When) {
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(B()->GetDataAsIntegerDef(cases[i].first, 0), cases[i].second) << When << ", case " << i;
  };
  // The same questions are asked before and after the lookup keys exist, as both ways of searching
  // must agree.
  check("before any change");
  P()->Changed(u"C");  // a change builds the links' lookup keys
  check("after a change");
  // A link whose pin is renamed is found by its new name only, also while the links are edited.
  B()->GetLink(0)->SetTargetPin(u"Pin3");
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"PAXB", 0), 3);
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"pin3", 0), 1);
  P()->Changed(u"A");
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"PAXB", 0), 3);  // now the lowercase twin is the first
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"pin3", 0), 1);
}

TEST_F(ZseBindings, TheRefreshAfterEachLinkWritesEveryPinFromItsFirstLinkWhateverItsCase) {
  P()->RegisterService(u"A", Create<TIntegerService>(11));
  P()->RegisterService(u"B", Create<TIntegerService>(22));
  P()->RegisterService(u"C", Create<TIntegerService>(33));
  // A step runs one edit and states what the two properties must hold after the refresh that the
  // edit causes.
  struct TStep {
    std::function<void()> Edit;
    Integer Position;
    double Level;
  };
  // Services A, B and C give 11, 22 and 33. The fourth step sets both properties to -1 and links a
  // pin that does not exist; that 11 and 33 return shows the edit rewrote all linked pins.
  // Renaming the first link hands Position to the second with 22, and moving that one to Level
  // puts it before C's link, so Level becomes 22 while Position keeps its last value.
  const TStep steps[] = {
      {[&] { B()->AddLink(Provider.get(), u"A", u"POSITION"); }, 11, 0},
      {[&] { B()->AddLink(Provider.get(), u"B", u"position"); }, 11, 0},  // the first link wins
      {[&] { B()->AddLink(Provider.get(), u"C", u"lEVEL"); }, 11, 33},
      {[&] { Element->FPosition = Element->FLevel = -1; B()->AddLink(Provider.get(), u"C", u"Level2"); }, 11, 33},
      {[&] { B()->GetLink(0)->SetTargetPin(u"Positio"); }, 22, 33},  // the name of no pin
      {[&] { B()->GetLink(1)->SetTargetPin(u"Level"); }, 22, 22},  // before the other link on the pin
      {[&] { B()->GetLink(0)->SetTargetPin(u"position"); }, 11, 22},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].Edit();
    EXPECT_EQ(Element->FPosition, steps[i].Position) << "step " << i;
    EXPECT_EQ(Element->FLevel, steps[i].Level) << "step " << i;
  }
}

TEST_F(ZseBindings, RegisteringAPinAgainReplacesItsHandlersAndFlags) {
  P()->RegisterService(u"S", Create<TIntegerService>(7));
  B()->AddLink(Provider.get(), u"S", u"Extra");
  Integer sources = 0, changes = 0;
  // The flags stay -1 if the pin is not in the list, which tells an unregistered pin from one
  // registered with flags 0.
  auto flagsOf = [&](const String& Pin) {
    Integer flags = -1;
    B()->EnumPins([&](const String& Name, Integer Flags) {
      if (Name == Pin) flags = Flags;
    });
    return flags;
  };
  struct TStep {
    std::function<void()> Register;
    Integer Flags, SourcesOnChange, ChangesOnChange, ChangesOnRefresh;
  };
  // Each registration replaces the one before it entirely. A bare pin runs nothing; a source
  // handler with pfEvent hears a change; a plain handler hears changes and refreshes; after
  // unregistering neither does anything.
  const TStep steps[] = {
      {[&] { Element->Pins()->RegisterPin(u"Extra", pfAction); }, pfAction, 0, 0, 0},
      {[&] { Element->Pins()->RegisterPinSourceHandler(u"Extra", [&](TComponent*) { ++sources; }, pfEvent); },
       pfEvent, 1, 0, 0},
      {[&] { Element->Pins()->RegisterPinHandler(u"Extra", [&] { ++changes; }); }, 0, 0, 1, 1},
      {[&] { Element->Pins()->UnregisterPin(u"Extra"); }, -1, 0, 0, 0},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].Register();
    EXPECT_EQ(flagsOf(u"Extra"), steps[i].Flags) << "step " << i;
    // The counters start afresh for the change and again for the refresh, because registering a
    // pin may already have run a handler.
    sources = changes = 0;
    P()->Changed(u"S");
    EXPECT_EQ(sources, steps[i].SourcesOnChange) << "step " << i;
    EXPECT_EQ(changes, steps[i].ChangesOnChange) << "step " << i;
    changes = 0;
    B()->FullRefresh();
    EXPECT_EQ(changes, steps[i].ChangesOnRefresh) << "step " << i;
  }
}

TEST_F(ZseBindings, ChangesReachLinksOfTheServiceOncePerRegistration) {
  P()->RegisterService(u"TrackPosition", Create<TIntegerService>(3));
  TZSEBindingLink* first = B()->AddLink(Provider.get(), u"trackPOSITION", u"DisplayValue");
  TZSEBindingLink* second = B()->AddLink(Provider.get(), u"TrackPosition", u"Position");
  EXPECT_EQ(Element->FPosition, 3);  // the full refresh after the link was made
  Integer clients = 0;
  // The element is a client once for each of its links, so two links make two clients even though
  // both belong to the same bindings.
  P()->EnumClients([&](const IPtr<IInterface>&) { ++clients; });
  EXPECT_EQ(clients, 2);

  Element->DisplayChanges = 0;
  P()->Changed(u"TrackPosition");
  EXPECT_EQ(Element->DisplayChanges, 2);  // the bindings are told twice
  // With the first link gone DisplayValue has no link left, so a change of the service no longer
  // counts there. The second link still keeps the element registered.
  B()->RemoveLink(first);
  EXPECT_TRUE(P()->HasClients());
  Element->DisplayChanges = 0;
  P()->Changed(u"TrackPosition");
  EXPECT_EQ(Element->DisplayChanges, 0);
  B()->RemoveLink(second);
  EXPECT_FALSE(P()->HasClients());
  EXPECT_EQ(B()->GetCount(), 0);

  // A link without SourcePin reads the service of its pin's name but hears only full refreshes.
  P()->RegisterService(u"DisplayValue", Create<TIntegerService>(9));
  B()->AddLink(Provider.get(), u"", u"DisplayValue");
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DisplayValue", 0), 9);
  Element->DisplayChanges = 0;
  // The link delivers the value when asked, but with an empty SourcePin it does not listen for the
  // service's name, so only the full refresh below counts.
  P()->Changed(u"DisplayValue");
  EXPECT_EQ(Element->DisplayChanges, 0);
  B()->FullRefresh();
  EXPECT_EQ(Element->DisplayChanges, 1);
}

// A bare client without links, used to watch the provider's walk from inside. The call is counted
// before the hook runs, so a hook may remove clients or destroy the provider and the count still
// holds.
class TCountingClient : public TZCLUnknownObject, public IZSEBindingClient {
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingClient)
 public:
  void Changed(TComponent*, const String&) override {
    ++Calls;
    if (OnChanged) OnChanged();
  }
  Integer Calls = 0;
  std::function<void()> OnChanged;
};

TEST_F(ZseBindings, ClientsLeavingOrJoiningDuringTheWalkAreHandledSafely) {
  TOwned<TCountingClient> first(Create<TCountingClient>()), second(Create<TCountingClient>()),
      late(Create<TCountingClient>());
  P()->AddClient(first.get());
  P()->AddClient(second.get());
  // The first client removes the second and itself, and registers a third, while it is told.
  first->OnChanged = [&] {
    P()->RemoveClient(second.get());
    P()->RemoveClient(first.get());
    P()->AddClient(late.get());
  };
  // The second client was removed before its turn, so it must not be told although it was
  // registered when the walk began. The third one stays registered afterwards, which HasClients
  // shows.
  P()->Changed(u"S");
  EXPECT_EQ(first->Calls, 1);
  EXPECT_EQ(second->Calls, 0);
  EXPECT_TRUE(P()->HasClients());
  P()->RemoveClient(late.get());
  P()->RemoveClient(late.get());  // not registered: nothing
  EXPECT_FALSE(P()->HasClients());
}

TEST_F(ZseBindings, ClientsAreToldInRegistrationOrderAfterOthersLeftAnywhere) {
  std::vector<TOwned<TCountingClient>> clients;
  std::vector<Integer> told;
  // The client's number is copied into its hook, while the list of told numbers is shared. The
  // clients are held by pointer, so they keep their addresses when the vector grows.
  auto join = [&](Integer Id) {
    clients.emplace_back(Create<TCountingClient>());
    clients.back()->OnChanged = [&told, Id] { told.push_back(Id); };
    P()->AddClient(clients.back().get());
  };
  for (Integer id = 0; id < 8; ++id) join(id);
  // Leaving from the front, then from the back half; those joining later go after the others.
  for (Integer id : {0, 1, 2, 5, 7}) P()->RemoveClient(clients[size_t(id)].get());
  for (Integer id = 8; id < 20; ++id) join(id);
  P()->RemoveClient(clients[3].get());
  P()->Changed(u"S");
  // Of 0 to 7 the clients 3, 4 and 6 remain, 8 to 19 join behind them, and 3 leaves last. The
  // order told must therefore be 4, 6, 8 and on to 19.
  std::vector<Integer> expected = {4, 6};
  for (Integer id = 8; id < 20; ++id) expected.push_back(id);
  EXPECT_EQ(told, expected);

  // Some of these left long ago. Removing a client that is not registered does nothing, so the
  // whole list can be walked.
  for (auto& client : clients) P()->RemoveClient(client.get());
  EXPECT_FALSE(P()->HasClients());
  join(20);
  told.clear();
  P()->Changed(u"S");
  EXPECT_EQ(told, std::vector<Integer>{20});
  // The provider belongs to the fixture and outlives the clients of this test, so the last one
  // must be taken off before the vector frees it.
  P()->RemoveClient(clients.back().get());
}

TEST_F(ZseBindings, ChangesReachReadersAndOtherClientsInRegistrationOrder) {
  P()->RegisterService(u"A", Create<TIntegerService>(1));
  P()->RegisterService(u"B", Create<TIntegerService>(2));
  TOwned<TTestElement> other(Create<TTestElement>(nullptr));
  TOwned<TCountingClient> counter(Create<TCountingClient>());
  // Three clients in order: Element's link, the counting client and the other element's link. The
  // two links spell the service differently and must still keep their places around the client.
  B()->AddLink(Provider.get(), u"a", u"DisplayValue");
  P()->AddClient(counter.get());
  TZSEBindingLink* later = other->GetBindings()->AddLink(Provider.get(), u"A", u"DisplayValue");
  Element->DisplayChanges = other->DisplayChanges = 0;

  // The client between the two readers sees the first told and the second not yet.
  std::vector<std::pair<Integer, Integer>> seen;
  // Records how often each element has been told at the moment the client is called. The pair (1,
  // 0) proves that the first reader came before it and the second is still to come.
  counter->OnChanged = [&] { seen.emplace_back(Element->DisplayChanges, other->DisplayChanges); };
  P()->Changed(u"A");
  EXPECT_EQ(seen, (std::vector<std::pair<Integer, Integer>>{{1, 0}}));
  EXPECT_EQ(other->DisplayChanges, 1);
  // A plain client hears changes of every service, so its count rises to 2. The elements do not
  // read B and stay at one change each.
  P()->Changed(u"B");
  EXPECT_EQ(counter->Calls, 2);
  EXPECT_EQ(Element->DisplayChanges + other->DisplayChanges, 2);

  // A reader that starts reading the service while the change is being told still hears it:
  // once by the refresh of its edited link, once by the change.
  later->SetSourcePin(u"B");
  other->DisplayChanges = 0;
  // The hook runs in the middle of the change of A and moves the later reader back to A. The
  // reader comes after the client in the walk, so it is still reached.
  counter->OnChanged = [&] { later->SetSourcePin(u"A"); };
  P()->Changed(u"A");
  EXPECT_EQ(other->DisplayChanges, 2);
  counter->OnChanged = nullptr;
  P()->Changed(u"B");
  EXPECT_EQ(other->DisplayChanges, 2);
  P()->RemoveClient(counter.get());
  other.reset();
}

TEST_F(ZseBindings, AProviderDestroyedByAClientStopsTellingTheOthers) {
  TOwned<TCountingClient> first(Create<TCountingClient>()), second(Create<TCountingClient>());
  P()->AddClient(first.get());
  P()->AddClient(second.get());
  // The provider is destroyed while it walks its own clients. The walk must notice this and touch
  // neither the provider nor its list again, so the second client stays at 0 calls.
  first->OnChanged = [&] { Provider.reset(); };
  P()->Changed(u"S");
  EXPECT_EQ(Provider, nullptr);
  EXPECT_EQ(first->Calls, 1);
  EXPECT_EQ(second->Calls, 0);
}

TEST_F(ZseBindings, PropertyPinsWriteOnlyWhenALinkDelivers) {
  P()->RegisterService(u"Pos", Create<TTextService>(u"2.5"));
  P()->RegisterService(u"On", Create<TIntegerService>(5));
  B()->AddLink(Provider.get(), u"On", u"Checked");
  B()->AddLink(Provider.get(), u"On", u"Level");
  // One integer service drives pins of different types: 5 becomes true for the boolean and 5.0 for
  // the floating-point level.
  EXPECT_TRUE(Element->FChecked);
  EXPECT_EQ(Element->FLevel, 5.0);
  // "2.5" is no integer: a text counts by its length.
  B()->AddLink(Provider.get(), u"Pos", u"Position");
  EXPECT_EQ(Element->FPosition, 3);
  B()->ClearLinks();
  // With no link left a refresh must not write a default over the property, so 42 stays.
  Element->FPosition = 42;
  B()->FullRefresh();
  EXPECT_EQ(Element->FPosition, 42);

  // With the current-value flag the expression sees the property's present value.
  Element->Pins()->RegisterPinProperty(u"Position", u"Position", pfCurrentValue);
  TZSEBindingLink* link = B()->AddLink(Provider.get(), u"On", u"Position");
  link->SetExpression(u"Value + CurrentValue");
  EXPECT_EQ(Element->FPosition, 5);  // 0 during a full refresh
  // The property stands at 5 and the service gives 5, so a told change writes 5 + 5 = 10. It is
  // told once, as this is the only link left.
  P()->Changed(u"On");
  EXPECT_EQ(Element->FPosition, 10);
  // An expression that uses CurrentValue builds on the property's own value, so the pin does not
  // count as overridden. With plain "Value" it does, and a name without a link never does.
  EXPECT_FALSE(B()->IsPinOverridden(u"Position"));
  link->SetExpression(u"Value");
  EXPECT_TRUE(B()->IsPinOverridden(u"Position"));
  EXPECT_FALSE(B()->IsPinOverridden(u"Nothing"));
}

TEST_F(ZseBindings, PropertyPinRegistrationRejectsMissingAndUnsupportedProperties) {
  // Returns the message of the refusal, or "no error" if there was none, so that a registration
  // accepted by mistake fails with a readable difference.
  auto message = [&](const String& Property) {
    try {
      Element->Pins()->RegisterPinProperty(u"X", Property);
    } catch (const ENotSupportedException& e) {
      return e.GetMessage();
    }
    return String(u"no error");
  };
  // Two different refusals: a property that does not exist, and one that exists but has a type for
  // which there is no handler.
  EXPECT_EQ(message(u"Missing"), u"The Missing was not found in Owner class");
  EXPECT_EQ(message(u"Caption"), u"Handler for the Caption was not registered");
  EXPECT_THROW(Create<TZSEBindingProviderIntegerPropertyBasedService>(Element.get(), u"Missing"), EArgumentException);
  TOwned<TZSEBindingProviderIntegerPropertyBasedService> service(
      Create<TZSEBindingProviderIntegerPropertyBasedService>(Element.get(), u"Position"));
  // The value is changed after the service was made, so the service must read the property at each
  // call and not keep a copy.
  Element->FPosition = 17;
  EXPECT_EQ(service->GetIntegerValue(), 17);
}

TEST_F(ZseBindings, ActionsMoveSlidersAndScrollsByTheirStep) {
  auto* slider = Create<TSliderService>();
  auto* scroll = Create<TScrollService>();
  auto* action = Create<TActionService>();
  P()->RegisterService(u"Slider", slider);
  P()->RegisterService(u"Scroll", scroll);
  P()->RegisterService(u"Act", action);
  EXPECT_FALSE(B()->ExecuteAction(u"Action"));
  EXPECT_FALSE(B()->HasAction());

  // Without an expression an action moves the slider by its step.
  TZSEBindingLink* link = B()->AddLink(Provider.get(), u"Slider", u"Action");
  EXPECT_TRUE(B()->HasAction());
  ASSERT_TRUE(B()->ExecuteAction(u"Action"));
  EXPECT_EQ(slider->Position, 55);
  // The expression decides the new position itself. From 55 back by a step of 5 gives 50.
  link->SetExpression(u"Value - ScrollDelta");
  B()->ExecuteAction(u"Action");
  EXPECT_EQ(slider->Position, 50);

  // The emptied expression brings the plain step back before the link moves on to the scroll
  // service.
  link->SetExpression(u"");
  link->SetSourcePin(u"Scroll");
  B()->ExecuteAction(u"Action");
  EXPECT_EQ(scroll->Position, 6);
  // Position 6 times 10 asks for 60, and the service holds it at its limit of 10.
  link->SetExpression(u"Value * 10");  // clamped by the service
  B()->ExecuteAction(u"Action");
  EXPECT_EQ(scroll->Position, 10);

  // An action that is also a slider is executed.
  link->SetExpression(u"");
  // This service can be both executed and moved. Executing comes first, so Moved must stay 0.
  link->SetSourcePin(u"Act");
  B()->ExecuteAction(u"Action");
  EXPECT_EQ(action->Executed, 1);
  EXPECT_EQ(action->Moved, 0);
  bool accessible = false;
  action->Accessible = false;
  // The return value says that an answer was found, and the answer itself arrives in the argument.
  ASSERT_TRUE(B()->GetAccessibility(accessible));
  EXPECT_FALSE(accessible);
}

class TTestHandler : public TZSEEventHandler {
  ZCL_CLASS(TTestHandler, TZSEEventHandler)
 public:
  using TZSEEventHandler::TZSEEventHandler;
  void Execute(TObject* Sender, TPersistent* Arguments) override {
    Senders.push_back(Sender);
    // Arguments may be null or of another kind. The cast then gives null and the last position is
    // left alone.
    if (auto* mouse = dynamic_cast<TZSEMouseEventArguments*>(Arguments)) LastX = mouse->GetX();
  }
  std::vector<TObject*> Senders;
  Integer LastX = -1;
};

TEST_F(ZseBindings, EventHandlersRunOnChangesButNotOnFullRefreshes) {
  P()->RegisterService(u"Clicked", Create<TIntegerService>(0));
  TOwned<TTestHandler> handler(Create<TTestHandler>(nullptr));
  handler->GetBindings()->AddLink(Provider.get(), u"Clicked", u"Handler");
  // A refresh after editing links must not look like a user's action, so the handler stays silent
  // here and runs for a told change only.
  handler->GetBindings()->FullRefresh();
  EXPECT_TRUE(handler->Senders.empty());
  P()->Changed(u"Clicked");
  ASSERT_EQ(handler->Senders.size(), 1u);
  // The sender is the component that owns the provider, not the provider object inside it.
  EXPECT_EQ(handler->Senders[0], Provider.get());
  ExecuteHandlerWithMouse(handler.get(), nullptr, 1, TPoint(12, 3));
  EXPECT_EQ(handler->LastX, 12);
  // No handler is assigned in this call; it must simply do nothing.
  ExecuteHandler(nullptr, nullptr);
}

TEST_F(ZseBindings, DestroyingTheProviderClearsSourcesAndRefreshes) {
  P()->RegisterService(u"V", Create<TIntegerService>(4));
  TZSEBindingLink* link = B()->AddLink(Provider.get(), u"V", u"DisplayValue");
  B()->AddLink(Provider.get(), u"V", u"Position");
  EXPECT_EQ(Element->FPosition, 4);
  Element->DisplayChanges = 0;
  Provider.reset();
  // The link object survives its source. It stays in the list with a null source, reads give the
  // default, and its description is empty.
  EXPECT_EQ(link->GetSource(), nullptr);
  EXPECT_GE(Element->DisplayChanges, 1);  // the handler learns its data vanished
  EXPECT_EQ(B()->GetDataAsIntegerDef(u"DisplayValue", -1), -1);
  EXPECT_EQ(link->ToString(), u"");
}

TEST_F(ZseBindings, GlobalVariablesUsedByAnExpressionRefreshTheLink) {
  // The variable is set before the expression that uses it, so the first evaluation already finds
  // it: 1 + 100 = 101.
  TZSEExpressionGlobalVariables::SetValue(u"Offset", Variant(100));
  P()->RegisterService(u"V", Create<TIntegerService>(1));
  TZSEBindingLink* link = B()->AddLink(Provider.get(), u"V", u"Position");
  link->SetExpression(u"Value + Offset");
  EXPECT_EQ(Element->FPosition, 101);
  // No change is told on the provider here. Setting the variable is enough to evaluate the link
  // again and gives 1 + 200 = 201.
  TZSEExpressionGlobalVariables::SetValue(u"Offset", Variant(200));
  EXPECT_EQ(Element->FPosition, 201);
  TZSEExpressionGlobalVariables::SetValue(u"Other", Variant(5));
  EXPECT_EQ(Element->FPosition, 201);
  Element.reset();  // the link stops listening with its bindings
  // This would reach a freed link if the element had left its listener behind.
  TZSEExpressionGlobalVariables::SetValue(u"Offset", Variant(300));
  // The variables are global, so they are emptied for the tests that follow.
  TZSEExpressionGlobalVariables::Clear();
}

TEST_F(ZseBindings, LinksWriteAndReadTheirXmlForm) {
  Element->SetName(u"btnPlay");
  TZSEBindingLink* link = B()->AddLink(Provider.get(), u"Title", u"DisplayValue");
  link->SetExpression(u"Value");
  link->SetTextFormat(u"%v!");
  B()->NewLink();  // no source: not written
  TZCLXMLNode node;
  // Saving replaces what the node held, so this entry must be gone and a single link remain.
  node.Add(u"stale");
  B()->SaveLinksToXML(&node);
  ASSERT_EQ(node.GetCount(), 1);
  TZCLXMLAttributes* a = node.GetNode(0)->GetAttributes();
  EXPECT_EQ(node.GetNode(0)->GetNodeName(), u"link");
  ASSERT_EQ(a->GetCount(), 5);
  // The attributes are written in a fixed order. Reading goes by name, but the order is kept so
  // that the same links give the same text.
  const char16_t* order[] = {u"Source", u"SourcePin", u"TargetPin", u"Expression", u"TextFormat"};
  for (Integer i = 0; i < 5; ++i) EXPECT_EQ(a->GetItem(i)->GetName(), order[i]);
  EXPECT_EQ(a->GetValue(u"Source"), u"prvTest");
  EXPECT_EQ(B()->ToString(),
            u"btnPlay.DisplayValue <-> prvTest.Title\r\n      Expression: Value\r\n      Format Line: %v!\r\n\r\n\r\n");

  TOwned<TTestElement> copy(Create<TTestElement>(nullptr));
  // The name of the node does not matter when links are read. Without a Source the entry still
  // makes a link, but its TargetPin is not taken over.
  TZCLXMLNode* bare = node.Add(u"anything");  // no Source: an empty link
  bare->GetAttributes()->AddString(u"TargetPin", u"Hint");
  copy->GetBindings()->LoadLinksFromXML(&node);
  ASSERT_EQ(copy->GetBindings()->GetCount(), 2);
  TZSEBindingLink* read = copy->GetBindings()->GetLink(0);
  EXPECT_EQ(read->GetSource(), Provider.get());
  EXPECT_EQ(read->GetSourcePin(), u"Title");
  EXPECT_EQ(read->GetTextFormat(), u"%v!");
  EXPECT_EQ(copy->GetBindings()->GetLink(1)->GetTargetPin(), u"");

  // Assign copies the links.
  copy->GetBindings()->Assign(B());
  EXPECT_EQ(copy->GetBindings()->GetCount(), 2);
  EXPECT_EQ(copy->GetBindings()->GetLink(0)->GetExpression(), u"Value");
}

TEST_F(ZseBindings, LinkAttributesAreReadByNameIgnoringAsciiCaseTheFirstOfANameWinning) {
  TZCLXMLNode node;
  TZCLXMLAttributes* a = node.Add(u"link")->GetAttributes();
  // The names come in mixed case and in an order unlike the written one, with an unknown name
  // among them. Two names appear twice, and the first entry counts: DisplayValue for the pin and
  // PRVTEST for the source.
  a->AddString(u"targetpin", u"DisplayValue");
  a->AddString(u"Unknown", u"x");
  a->AddString(u"SOURCEPIN", u"Title");
  a->AddString(u"TargetPin", u"Position");  // a second of the name: ignored
  a->AddString(u"textFormat", u"[%v]");
  a->AddString(u"source", u"PRVTEST");
  a->AddString(u"Source", u"nothing");
  B()->LoadLinksFromXML(&node);
  ASSERT_EQ(B()->GetCount(), 1);
  const TZSEBindingLink* link = B()->GetLink(0);
  EXPECT_EQ(link->GetSource(), Provider.get());
  EXPECT_EQ(link->GetSourcePin(), u"Title");
  EXPECT_EQ(link->GetTargetPin(), u"DisplayValue");
  EXPECT_EQ(link->GetTextFormat(), u"[%v]");
  EXPECT_EQ(link->GetExpression(), u"");
}

TEST_F(ZseBindings, ALoneLegacyLinkExpandsToOneLinkPerMatchingService) {
  // Two of these names match pins of the element, ignoring case. The third matches none and must
  // not produce a link.
  for (const char16_t* name : {u"Position", u"checked", u"Unrelated"})
    P()->RegisterService(name, Create<TIntegerService>(1));
  TZCLXMLNode node;
  // A link that names nothing but its source is a legacy link. Standing alone it is replaced while
  // loading by a link for each service whose name is also a pin.
  node.Add(u"link")->GetAttributes()->AddString(u"Source", u"prvTest");
  B()->LoadLinksFromXML(&node);
  ASSERT_EQ(B()->GetCount(), 2);
  // The expanded links do not follow the order in which the services were registered, and the pin
  // takes the service's spelling, here a small letter.
  EXPECT_EQ(B()->GetLink(0)->GetTargetPin(), u"checked");
  EXPECT_EQ(B()->GetLink(1)->GetSourcePin(), u"Position");
  EXPECT_EQ(Element->FPosition, 1);

  // Beside another link, a legacy link stays inert and is written back as it came.
  node.Add(u"link")->GetAttributes()->AddString(u"Source", u"prvTest");
  // The first entry now has a pin and is no longer a legacy link. The second one therefore has
  // company and is not expanded.
  node.GetNode(0)->GetAttributes()->AddString(u"TargetPin", u"Level");
  B()->LoadLinksFromXML(&node);
  ASSERT_EQ(B()->GetCount(), 2);
  EXPECT_TRUE(TZSEBindingLegacyHelper::IsLegacyLink(B()->GetLink(1)));
  TZCLXMLNode saved;
  B()->SaveLinksToXML(&saved);
  // An unexpanded legacy link is saved with "!" as both pins, the mark by which it is known again
  // when read.
  EXPECT_EQ(saved.GetNode(1)->GetAttributes()->GetValue(u"SourcePin"), u"!");
  EXPECT_EQ(saved.GetNode(1)->GetAttributes()->GetValue(u"TargetPin"), u"!");
}

TEST_F(ZseBindings, ClearingLinksAlsoTakesWhatALegacyLinkLeftAloneExpandsInto) {
  for (const char16_t* name : {u"Position", u"checked"}) P()->RegisterService(name, Create<TIntegerService>(1));
  TZCLXMLNode node;
  // The first entry is a legacy link and the second an ordinary one, so both stay as they are
  // after loading.
  node.Add(u"link")->GetAttributes()->AddString(u"Source", u"prvTest");
  TZCLXMLAttributes* other = node.Add(u"link")->GetAttributes();
  other->AddString(u"Source", u"prvTest");
  other->AddString(u"TargetPin", u"Level");
  B()->LoadLinksFromXML(&node);
  ASSERT_EQ(B()->GetCount(), 2);
  ASSERT_TRUE(TZSEBindingLegacyHelper::IsLegacyLink(B()->GetLink(0)));
  // The last link goes first and leaves the legacy link alone, which expands on the way.
  B()->ClearLinks();
  // If clearing stopped after the two links it started with, the ones made by the expansion would
  // remain and keep the element registered with the provider.
  EXPECT_EQ(B()->GetCount(), 0);
  EXPECT_FALSE(P()->HasClients());
}

TEST_F(ZseBindings, ALegacyLinkWrittenBackExpandsOnlyOnceItIsWhole) {
  // Its pins arrive one after the other: the link must not be replaced while it is being read.
  for (const char16_t* name : {u"Position", u"!"}) P()->RegisterService(name, Create<TIntegerService>(2));
  // Making "!" a real pin and a real service means that the half-read link would deliver something
  // if it were acted on too early.
  Element->Pins()->RegisterPin(u"!");
  TZCLXMLNode node;
  TZCLXMLAttributes* a = node.Add(u"link")->GetAttributes();
  for (const char16_t* name : {u"SourcePin", u"TargetPin", u"TextFormat"}) a->AddString(name, u"!");
  // The source is added last, after the marks, so the link becomes complete only with this
  // attribute.
  a->AddString(u"Source", u"prvTest");
  B()->LoadLinksFromXML(&node);
  // One link results although "!" names both a service and a pin: the mark itself is not expanded
  // into a link.
  ASSERT_EQ(B()->GetCount(), 1);
  EXPECT_EQ(B()->GetLink(0)->GetTargetPin(), u"Position");
  EXPECT_EQ(Element->FPosition, 2);

  // Copying a lone legacy link expands the copy the same way; adding one gives no link back.
  TOwned<TTestElement> copy(Create<TTestElement>(nullptr));
  copy->GetBindings()->NewLink()->Assign(B()->GetLink(0));
  TZSEBindingLink* beside = copy->GetBindings()->AddLink(Provider.get(), u"!", u"!");
  ASSERT_EQ(copy->GetBindings()->GetCount(), 2);  // beside another link it stays
  EXPECT_EQ(beside, copy->GetBindings()->GetLink(1));
  B()->ClearLinks();
  // The added link expands at once and is replaced, so there is no link to return. A caller that
  // adds a link must be ready for null.
  EXPECT_EQ(B()->AddLink(Provider.get(), u"!", u"!"), nullptr);
  EXPECT_EQ(B()->GetCount(), 1);
}

// A letter after the percent sign makes a text a template; a digit, a space or the end of the text
// does not. The empty text does not count as plain.
TEST(ZseBindingTexts, PlainTemplatesAndVariantIntegers) {
  struct Case {
    const char16_t* Text;
    bool Plain;
  };
  for (const Case& c : {Case{u"", false}, Case{u"Play", true}, Case{u"%v", false}, Case{u"50%", true},
                        Case{u"% done", true}, Case{u"%1", true}, Case{u"a%Zb", false}})
    EXPECT_EQ(IsPlainTextTemplate(c.Text), c.Plain) << String(c.Text).size();
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A number too large is held at
  // INT32_MAX, true counts as 1 and an empty variant as 0.
  EXPECT_EQ(BindingVariantToInteger(Variant(2.5)), 2);
  EXPECT_EQ(BindingVariantToInteger(Variant(3.5)), 4);
  EXPECT_EQ(BindingVariantToInteger(Variant(1e30)), INT32_MAX);
  EXPECT_EQ(BindingVariantToInteger(Variant(true)), 1);
  EXPECT_EQ(BindingVariantToInteger(Variant()), 0);
}

// Three plain objects stand for the tabs and are told apart by their address alone. The base class
// builds its menu by asking for the items, their captions and the active one, and hands a clicked
// item back through SetActiveItem.
class TTestTabs : public TZSEBindingProviderCustomTabControlService {
  ZCL_CLASS(TTestTabs, TZSEBindingProviderCustomTabControlService)
 public:
  TTestTabs() : TZSEBindingProviderCustomTabControlService(nullptr) {
    for (Integer i = 0; i < 3; ++i) Items[i] = Create<TObject>();
  }
  // The items belong to this class. The service hands out pointers to them but does not free them.
  ~TTestTabs() override {
    for (TObject* item : Items) Free(item);
  }
  TObject* GetActiveItem() override { return Active; }
  String GetItemCaption(TObject* Item) override {
    return Item == Items[0] ? u"One" : Item == Items[1] ? u"Two" : u"Three";
  }
  void SetActiveItem(TObject* Item, Integer) override { Active = Item; }
  void EnumItems(const TZSEBindingItemProc& Proc) override {
    for (TObject* item : Items) Proc(item);
  }
  TObject* Items[3];
  TObject* Active = nullptr;
};

TEST(ZseBindingTabs, TheMenuListsTheItemsWithTheActiveOneChecked) {
  TOwned<TTestTabs> tabs(Create<TTestTabs>());
  // The engine's menus really open: each one is closed again once its loop idles.
  Application->OnIdle = TIdleEvent(tabs.get(), +[](TTestTabs* T, TObject*, bool& Done) {
    // Not being done keeps the idle event coming, so the hook gets another turn until the menu has
    // a window with a loop to close.
    Done = false;
    if (auto* menu = dynamic_cast<TZCLPopupMenu*>(T->GetMenu()))
      if (menu->GetMenuWindow() && menu->GetMenuWindow()->GetLooper()) menu->GetMenuWindow()->GetLooper()->CloseMenu(nullptr);
  });
  // Takes the hook off even when an assertion leaves the test early. It is declared after tabs and
  // so goes first, before the object the hook points to is freed.
  struct TRestore {
    ~TRestore() { Application->OnIdle = nullptr; }
  } restore;
  tabs->Active = tabs->Items[1];
  // The context kind is not answered with the list of tabs, and no menu is created for it either.
  EXPECT_FALSE(tabs->Show(IZSEBindingServiceMenu::KindContext, TPoint(), TRect(), nullptr));
  EXPECT_EQ(tabs->GetMenu(), nullptr);
  ASSERT_TRUE(tabs->Show(IZSEBindingServiceMenu::KindAction, TPoint(), TRect(0, 0, 10, 10), nullptr));
  TMenuItem* items = tabs->GetMenu()->GetItems();
  ASSERT_EQ(items->GetCount(), 3);
  EXPECT_EQ(items->GetItem(0)->GetCaption(), u"One");
  EXPECT_FALSE(items->GetItem(0)->GetChecked());
  EXPECT_TRUE(items->GetItem(1)->GetChecked());
  // Clicking an entry must activate the item it was made from, here the third.
  items->GetItem(2)->Click();
  EXPECT_EQ(tabs->Active, tabs->Items[2]);
  // Showing again rebuilds the list.
  tabs->Show(IZSEBindingServiceMenu::KindAction, TPoint(), TRect(), nullptr);
  // Three entries and not six: the old ones are removed before the list is filled again.
  EXPECT_EQ(tabs->GetMenu()->GetItems()->GetCount(), 3);
  EXPECT_TRUE(tabs->GetMenu()->GetItems()->GetItem(2)->GetChecked());
}

}  // namespace

namespace {

TEST_F(ZseBindings, TheSchemaStoresLinksAndResolvesTheirSourcesByName) {
  Element->SetName(u"lblTitle");
  TZSEBindingLink* link = B()->AddLink(Provider.get(), u"Title", u"DisplayValue");
  link->SetTextFormat(u"%v");
  TZCLXMLNode node;
  {
    TZSESchema schema;
    schema.Save(Element.get(), &node);
  }
  TZCLXMLNode* properties = node.FindNode(u"properties");
  ASSERT_NE(properties, nullptr);
  // The links are stored beneath the ordinary properties under the name "Bindings", one node for
  // each link.
  TZCLXMLNode* bindings;
  ASSERT_TRUE(XMLNodeFindByName(properties, u"Bindings", bindings));
  ASSERT_EQ(bindings->GetCount(), 1);
  EXPECT_EQ(bindings->GetNode(0)->GetAttributes()->GetValue(u"Source"), u"prvTest");

  TOwned<TTestElement> copy(Create<TTestElement>(nullptr));
  // The same schema object must load and resolve, since it remembers the names that are still open
  // between the two calls.
  TZSESchema schema;
  schema.Load(copy.get(), &node);
  ASSERT_EQ(copy->GetBindings()->GetCount(), 1);
  EXPECT_EQ(copy->GetBindings()->GetLink(0)->GetSource(), nullptr);  // not before the references are resolved
  // The caller supplies the search by name, so a skin can be loaded first and joined to its
  // providers once they exist.
  schema.ResolveReferences([](const String& Name) { return TZSEBindingProviders::Find(Name); });
  EXPECT_EQ(copy->GetBindings()->GetLink(0)->GetSource(), Provider.get());
  EXPECT_EQ(copy->GetBindings()->GetLink(0)->GetTextFormat(), u"%v");

  // Without links nothing is written.
  B()->ClearLinks();
  TZCLXMLNode empty;
  TZSESchema().Save(Element.get(), &empty);
  // There may be no properties node at all, in which case this pointer just keeps its null.
  TZCLXMLNode* none = nullptr;
  if (TZCLXMLNode* p = empty.FindNode(u"properties")) XMLNodeFindByName(p, u"Bindings", none);
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(Supports<IZSEAnnotations>(Element.get()));
  EXPECT_TRUE(Supports<IZSEAnnotations>(B()));  // the bindings stand for their owner
}

}  // namespace

namespace {

// A design desktop that lets everything happen.
class TDesigningDesktop : public TInterfacedObject, public IZSEDesignDesktop {
  RTL_INTERFACES(TInterfacedObject, IZSEDesignDesktop)
  void Invalidate(TControl*, const TRect&, bool) override {}
  bool CanChangeSceneVisibility(TComponent*) override { return true; }
  TWinControl* GetFormsParent() override { return nullptr; }
  void FormLayoutChanged(TComponent*) override {}
  Integer GetDesignDpi() override { return 96; }
};

// While a skin runs on the design desktop, what bindings write to its properties is not what the
// designer stored: a save writes the designer's values, and an edit made after a binding wrote
// becomes the designer's value.
TEST_F(ZseBindings, WhileDesigningASaveWritesTheDesignersValuesOfBoundProperties) {
  // The desktop is installed for the whole process, so the guard below takes it off again even
  // when an assertion ends the test early.
  ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(Create<TDesigningDesktop>()));
  struct TDetach {
    ~TDetach() { ZSESetDesignDesktop(nullptr); }
  } detach;
  // Saves the element and returns its stored names and values. The links themselves are left out,
  // because they are added during the test and would make each comparison differ.
  auto saved = [&] {
    TZCLXMLNode node;
    TZSESchema().Save(Element.get(), &node);
    std::vector<std::pair<String, String>> values;
    if (TZCLXMLNode* properties = node.FindNode(u"properties"))
      for (Integer i = 0; i < properties->GetCount(); ++i) {
        TZCLXMLNode* property = properties->GetNode(i);
        if (property->GetAttributes()->GetValue(u"name") != u"Bindings")
          values.emplace_back(property->GetAttributes()->GetValue(u"name"),
                              property->GetAttributes()->GetValue(u"value"));
      }
    return values;
  };
  Element->FPosition = 7;
  Element->FChecked = true;
  Element->FLevel = 1.5;
  const auto designed = saved();
  // The three values set above are stored, with Position first. The count is asserted because the
  // first entry is changed by index further down.
  ASSERT_EQ(designed.size(), 3u);

  auto* state = Create<TIntegerService>(0);
  P()->RegisterService(u"State", state);
  for (const Char* pin : {u"Position", u"Checked", u"Level"}) B()->AddLink(Provider.get(), u"State", pin);
  // The service starts at 0, so the links overwrite all three designed values at once. The save
  // must still give 7, true and 1.5.
  EXPECT_EQ(Element->FPosition, 0);
  EXPECT_FALSE(Element->FChecked);
  EXPECT_EQ(Element->FLevel, 0);
  EXPECT_EQ(saved(), designed);
  state->Value = 3;
  P()->Changed(u"State");
  EXPECT_EQ(Element->FPosition, 3);
  EXPECT_EQ(saved(), designed);

  // The designer's edit, made after the binding wrote, is what a save writes from then on.
  Element->FPosition = 9;
  auto edited = designed;
  // The edit of Position replaces the designer's 7, while the other two stored values stay. The
  // next change writes 4 to the running property, but the save keeps the 9.
  edited[0].second = u"9";
  EXPECT_EQ(saved(), edited);
  state->Value = 4;
  P()->Changed(u"State");
  EXPECT_EQ(Element->FPosition, 4);
  EXPECT_EQ(saved(), edited);

  // A handler that writes a property of its own accord, as a display's text follows its value.
  Element->Pins()->RegisterPinHandler(u"Text", [&] { Element->FCaption = u"at " + IntToStr(state->Value); });
  B()->AddLink(Provider.get(), u"State", u"Text");
  EXPECT_EQ(Element->FCaption, u"at 4");
  state->Value = 5;
  P()->Changed(u"State");
  EXPECT_EQ(Element->FCaption, u"at 5");
  // The caption was written by a handler during a refresh, so it must not appear in the save
  // although no property pin stands behind it.
  EXPECT_EQ(saved(), edited);
}

TEST_F(ZseBindings, AnElementFreedByItsOwnChangeHandlerEndsTheWalkSafely) {
  P()->RegisterService(u"Close", Create<TIntegerService>(1));
  // This element registers after the fixture's one, so the walk reaches it only if it survives the
  // first element being freed.
  TOwned<TTestElement> after(Create<TTestElement>(nullptr));
  B()->AddLink(Provider.get(), u"Close", u"DisplayValue");
  after->GetBindings()->AddLink(Provider.get(), u"Close", u"DisplayValue");
  // The handler frees its own element (a skin window closing itself, say).
  Element->Pins()->RegisterPinHandler(u"DisplayValue", [this] { Element.reset(); });
  after->DisplayChanges = 0;
  P()->Changed(u"Close");
  EXPECT_EQ(Element, nullptr);
  EXPECT_EQ(after->DisplayChanges, 1);  // the next client is still told
}

TEST_F(ZseBindings, AnElementFreedWhenItsProviderGoesLetsGoOfItsOtherLinks) {
  P()->RegisterService(u"V", Create<TIntegerService>(1));
  B()->AddLink(Provider.get(), u"V", u"DisplayValue");
  B()->AddLink(Provider.get(), u"V", u"Position");
  B()->AddLink(Provider.get(), u"V", u"Checked");
  // Its data vanished: the element closes itself.
  Element->Pins()->RegisterPinHandler(u"DisplayValue", [this] {
    if (B()->GetDataAsIntegerDef(u"DisplayValue", -1) == -1) Element.reset();
  });
  Provider.reset();
  EXPECT_EQ(Element, nullptr);
}

// Every change is told twice after each edit: the first time the long way, then as planned.
TEST_F(ZseBindings, ChangesToldOverAndOverFollowEveryEditOfLinksPinsExpressionsAndServices) {
  auto* a = Create<TIntegerService>(1);
  auto* b = Create<TIntegerService>(2);
  P()->RegisterService(u"A", a);
  P()->RegisterService(u"B", b);
  TZSEBindingLink* link = B()->AddLink(Provider.get(), u"A", u"Position");
  // Sets both values, then tells A and B alternately in two rounds. A path prepared during the
  // first round and not renewed after an edit would deliver an old pin or value in the second.
  auto tell = [&](Integer A, Integer B) {
    a->Value = A;
    b->Value = B;
    for (int i = 0; i < 2; ++i) {
      P()->Changed(u"A");
      P()->Changed(u"B");
    }
  };
  tell(10, 20);
  EXPECT_EQ(Element->FPosition, 10);
  link->SetTargetPin(u"Level");
  // A marker: the link has left this pin, so a write here would mean that the old target was still
  // in use.
  Element->FPosition = -1;
  tell(11, 21);
  EXPECT_EQ(Element->FPosition, -1);
  EXPECT_EQ(Element->FLevel, 11.0);
  link->SetSourcePin(u"B");
  tell(12, 22);
  EXPECT_EQ(Element->FLevel, 22.0);
  link->SetExpression(u"Value * 2");
  tell(13, 23);
  EXPECT_EQ(Element->FLevel, 46.0);
  link->SetExpression(u"");
  tell(14, 24);
  EXPECT_EQ(Element->FLevel, 24.0);
  // A second link on the pin is not read until the first goes.
  B()->AddLink(Provider.get(), u"A", u"Level");
  tell(15, 25);
  // B gives 25 through the first link and A gives 15 through the second. The first one wins, and
  // only after its removal does A's 16 arrive.
  EXPECT_EQ(Element->FLevel, 25.0);
  B()->RemoveLink(link);
  tell(16, 26);
  EXPECT_EQ(Element->FLevel, 16.0);
  // The pin unregistered, registered as a handler, then as the property again.
  Element->Pins()->UnregisterPin(u"Level");
  tell(17, 27);
  // The link is still there but its pin is not, so the 17 is not written anywhere.
  EXPECT_EQ(Element->FLevel, 16.0);
  Integer handled = 0;
  Element->Pins()->RegisterPinHandler(u"Level", [&] { ++handled; });
  tell(18, 28);
  EXPECT_EQ(Element->FLevel, 16.0);
  // Two rounds with one link on A make two calls. Registering the handler also ends the property
  // writing, so Level keeps 16.
  EXPECT_EQ(handled, 2);
  Element->Pins()->RegisterPinProperty(u"Level", u"Level");
  tell(19, 29);
  EXPECT_EQ(Element->FLevel, 19.0);
  // The services replaced (the old ones are freed).
  P()->ClearServices();
  auto* replaced = Create<TIntegerService>(30);
  // The service read so far was freed by ClearServices. Whatever was kept for the link must not be
  // used again, and the new service is found under the same name.
  P()->RegisterService(u"A", replaced);
  P()->Changed(u"A");
  EXPECT_EQ(Element->FLevel, 30.0);
  replaced->Value = 31;
  P()->Changed(u"A");
  P()->Changed(u"A");
  EXPECT_EQ(Element->FLevel, 31.0);
}

TEST_F(ZseBindings, EachOfManyServicesIsToldToItsReaderWhateverTheSpellingOfItsName) {
  std::vector<TIntegerService*> services;
  std::vector<TOwned<TTestElement>> elements;
  for (Integer i = 0; i < 40; ++i) {
    services.push_back(Create<TIntegerService>(i));
    P()->RegisterService(u"Service" + IntToStr(i), services.back());
    elements.emplace_back(Create<TTestElement>(nullptr));
    // The name is registered as "Service", linked as "SERVICE" and told as "service", so the three
    // spellings must meet in one entry.
    elements.back()->GetBindings()->AddLink(Provider.get(), u"SERVICE" + IntToStr(i), u"Position");
  }
  for (Integer round = 1; round <= 2; ++round)
    for (Integer i = 0; i < 40; ++i) {
      services[size_t(i)]->Value = 100 * round + i;
      P()->Changed(u"service" + IntToStr(i));
      // After a service is told, elements up to its number hold the value of this round and the
      // others still that of the last one. In round 2 after service 5, element 5 holds 205 and
      // element 6 still 106. This also shows that a change reaches no other reader.
      for (Integer k = 0; k < 40; ++k)
        ASSERT_EQ(elements[size_t(k)]->FPosition, k <= i ? 100 * round + k : 100 * (round - 1) + k)
            << "round " << round << ", service " << i << ", element " << k;
    }
  P()->Changed(u"Service40");  // read by none
  elements.clear();
}

// What the provider keeps per name (the service and its integer form) and the blocks freed links
// leave behind serve new links: a link made after the services were replaced, or after other
// elements were freed with their links, reads the service registered now.
TEST_F(ZseBindings, LinksMadeAfterServicesAreReplacedOrLinkedElementsFreedReadTheServiceOfNow) {
  // A step registers one service in place of those before and states what a link on "S" made
  // afterwards must deliver.
  struct TStep {
    const char16_t* Name;  // under which the service is registered
    std::function<TObject*()> Make;
    Integer Expected;  // the new link's delivery (-1: none)
  };
  const TStep steps[] = {
      {u"S", [] { return Create<TIntegerService>(1); }, 1},
      {u"S", [] { return Create<TTextService>(u"8"); }, 8},  // no longer an integer service
      {u"T", [] { return Create<TIntegerService>(5); }, -1},
      {u"s", [] { return Create<TIntegerService>(3); }, 3},
  };
  std::vector<TOwned<TTestElement>> elements;
  for (const TStep& step : steps) {
    SCOPED_TRACE(testing::Message() << "registered " << StringToUTF8(step.Name) << ", expected " << step.Expected);
    P()->ClearServices();
    for (Integer i = 0; i < 9; ++i) P()->RegisterService(u"N" + IntToStr(i), Create<TIntegerService>(100 + i));
    P()->RegisterService(step.Name, step.Make());
    // Every other name read, so that the provider answers from what it keeps; the reader is
    // freed with its links.
    TOwned<TTestElement> reader(Create<TTestElement>(nullptr));
    for (Integer i = 0; i < 9; ++i) reader->GetBindings()->AddLink(Provider.get(), u"N" + IntToStr(i), u"Position");
    // Nine links share one pin, so the first of them, with 100, is the one written.
    EXPECT_EQ(reader->FPosition, 100);
    reader.reset();
    elements.emplace_back(Create<TTestElement>(nullptr));
    elements.back()->GetBindings()->AddLink(Provider.get(), u"S", u"Position");
    EXPECT_EQ(elements.back()->FPosition, step.Expected);
  }
  // Every link of the earlier steps reads the present service, told once per element.
  P()->Changed(u"S");
  // The last step registered "s" with 3, so even the elements that were linked to services freed
  // long ago must show 3.
  for (const auto& element : elements) EXPECT_EQ(element->FPosition, 3);
}

TEST_F(ZseBindings, LinksClearedOrDeletedToNoneCanBeMadeAgainAndClearingNoneRefreshesNothing) {
  auto* value = Create<TIntegerService>(4);
  P()->RegisterService(u"V", value);
  // The two rounds reach an empty list in different ways, by ClearLinks and by deleting links one
  // at a time. The second round also shows that links can be made again after the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    B()->AddLink(Provider.get(), u"V", u"Position");
    B()->AddLink(Provider.get(), u"V", u"Level");
    EXPECT_EQ(Element->FPosition, 4 + round);
    EXPECT_EQ(Element->FLevel, 4.0 + round);
    if (round == 0) {
      B()->ClearLinks();
    } else {
      // The higher index goes first, as deleting link 0 would move the other one down to its
      // place.
      EXPECT_TRUE(B()->DeleteLink(1));
      EXPECT_TRUE(B()->DeleteLink(0));
    }
    EXPECT_EQ(B()->GetCount(), 0);
    const Integer refreshes = Element->DisplayChanges;
    B()->ClearLinks();
    EXPECT_EQ(Element->DisplayChanges, refreshes);
    value->Value = 5 + round;
    P()->Changed(u"V");  // read by none
    // The service already holds 5 + round, but with no link left the element keeps what was
    // delivered before.
    EXPECT_EQ(Element->FPosition, 4 + round);
  }
}

// An element whose property setter runs a hook: a setter may edit the links or free the element.
class TSettingElement : public TZSEComponent {
  ZCL_CLASS(TSettingElement, TZSEComponent)
 public:
  using TZSEComponent::TZSEComponent;
  static void DeclareProperties(TClassDeclaration<TSettingElement>& D) {
    D.Property(u"Value", &TSettingElement::GetValue, &TSettingElement::SetValue);
  }
  Integer GetValue() const { return FValue; }
  // The value is stored before the hook runs and nothing follows the hook, because the hook may
  // free this very object.
  void SetValue(Integer Value) {
    FValue = Value;
    if (OnSet) OnSet(this, Value);
  }
  // Shared by all elements of the class and not reset with them. A test must set it back to null
  // before it ends, since its hooks refer to local variables.
  static inline std::function<void(TSettingElement*, Integer)> OnSet;
  Integer FValue = 0;
  Integer Ticks = 0;

 protected:
  void RegisterPins() override {
    inherited::RegisterPins();
    PinBindings()->RegisterPinProperty(u"Value", u"Value");
    // pfEvent keeps this handler out of full refreshes, so Ticks counts told changes alone.
    PinBindings()->RegisterPinHandler(u"Tick", [this] { ++Ticks; }, pfEvent);
  }
};

TEST_F(ZseBindings, ASetterThatFreesItsElementOrEditsTheLinksIsFollowedByTheChange) {
  // A static local runs its initialiser once per process, so the class is not registered a second
  // time when the test is repeated.
  static const bool registered = (RegisterProperties<TSettingElement>(), true);
  (void)registered;
  auto* v = Create<TIntegerService>(1);
  P()->RegisterService(u"V", v);
  TOwned<TSettingElement> setting(Create<TSettingElement>(nullptr));
  TOwned<TTestElement> after(Create<TTestElement>(nullptr));
  setting->GetBindings()->AddLink(Provider.get(), u"V", u"Value");
  after->GetBindings()->AddLink(Provider.get(), u"V", u"Position");
  // The change is told twice before the hook is set, so that the freeing below happens on a walk
  // that has already been prepared.
  P()->Changed(u"V");
  P()->Changed(u"V");
  EXPECT_EQ(setting->FValue, 1);

  // The setter frees its own element: the next client is still told.
  TSettingElement::OnSet = [&](TSettingElement*, Integer Value) {
    if (Value == 2) setting.reset();
  };
  v->Value = 2;
  P()->Changed(u"V");
  EXPECT_EQ(setting, nullptr);
  EXPECT_EQ(after->FPosition, 2);

  // The setter adds a link that reads the same service: the change goes on to it, and to the
  // element's new registration.
  TSettingElement::OnSet = nullptr;
  setting.reset(Create<TSettingElement>(nullptr));
  setting->GetBindings()->AddLink(Provider.get(), u"V", u"Value");
  P()->Changed(u"V");
  P()->Changed(u"V");
  bool armed = true;
  TSettingElement::OnSet = [&](TSettingElement* Element, Integer) {
    // The flag is cleared by the first call. Without it the refresh caused by AddLink would run
    // the setter again and add links without end.
    if (std::exchange(armed, false)) Element->GetBindings()->AddLink(Provider.get(), u"V", u"Tick");
  };
  v->Value = 3;
  P()->Changed(u"V");
  // Two links mean two registrations, and the change under way reaches the new pin once for each
  // of them.
  EXPECT_EQ(setting->Ticks, 2);
  EXPECT_EQ(after->FPosition, 3);
  v->Value = 4;
  P()->Changed(u"V");
  P()->Changed(u"V");
  TSettingElement::OnSet = nullptr;
  // Two further changes with two registrations each add four ticks to the two from before.
  EXPECT_EQ(setting->Ticks, 6);
  EXPECT_EQ(setting->FValue, 4);
}

// Three integer property pins with a plain handler pin between them; every setter call and
// handler run is logged as (pin, value), the handler as (-1, 0).
class TLoggingElement : public TZSEComponent {
  ZCL_CLASS(TLoggingElement, TZSEComponent)
 public:
  using TZSEComponent::TZSEComponent;
  static void DeclareProperties(TClassDeclaration<TLoggingElement>& D) {
    // One getter and one setter serve all three properties; the number given here is passed to
    // them as the index.
    D.Property(u"A", 0, &TLoggingElement::GetValue, &TLoggingElement::SetValue);
    D.Property(u"B", 1, &TLoggingElement::GetValue, &TLoggingElement::SetValue);
    D.Property(u"C", 2, &TLoggingElement::GetValue, &TLoggingElement::SetValue);
  }
  Integer GetValue(Integer Index) const { return FValues[Index]; }
  void SetValue(Integer Index, Integer Value) {
    // Value and log entry are both written before the hook runs, as the hook may edit links or
    // free the element.
    FValues[Index] = Value;
    Log.emplace_back(Index, Value);
    if (OnSet) OnSet(this, Index);
  }
  // Hands the log over and leaves an empty one, so each expectation covers only what happened
  // since the last call.
  std::vector<std::pair<Integer, Integer>> TakeLog() { return std::exchange(Log, {}); }
  std::vector<std::pair<Integer, Integer>> Log;
  static inline std::function<void(TLoggingElement*, Integer)> OnSet;

 protected:
  void RegisterPins() override {
    inherited::RegisterPins();
    // The order of these registrations is the order of entries in a refresh: A, the handler, B and
    // then C, whatever the order in which links were added.
    PinBindings()->RegisterPinProperty(u"A", u"A");
    PinBindings()->RegisterPinHandler(u"Tick", [this] { Log.emplace_back(-1, 0); });
    PinBindings()->RegisterPinProperty(u"B", u"B");
    PinBindings()->RegisterPinProperty(u"C", u"C");
  }

 private:
  Integer FValues[3] = {};
};

TEST_F(ZseBindings, EveryEditRewritesEveryLinkedPinInRegistrationOrderWhateverItsLinkReads) {
  static const bool registered = (RegisterProperties<TLoggingElement>(), true);
  (void)registered;
  using TLog = std::vector<std::pair<Integer, Integer>>;
  auto* one = Create<TIntegerService>(1);
  auto* two = Create<TIntegerService>(2);
  P()->RegisterService(u"One", one);
  P()->RegisterService(u"Two", two);
  P()->RegisterService(u"Seven", Create<TTextService>(u"7"));
  TOwned<TLoggingElement> element(Create<TLoggingElement>(nullptr));
  TZSECustomBindings* bindings = element->GetBindings();
  bindings->AddLink(Provider.get(), u"Two", u"C");
  // The handler pin runs in a refresh although no link leads to it, which is where the (-1, 0)
  // comes from.
  EXPECT_EQ(element->TakeLog(), (TLog{{-1, 0}, {2, 2}}));
  // A text service read as an integer, then an integer through an expression.
  bindings->AddLink(Provider.get(), u"Seven", u"A");
  // A was linked after C and is still written first. The text "7" arrives at the integer property
  // as the number 7.
  EXPECT_EQ(element->TakeLog(), (TLog{{0, 7}, {-1, 0}, {2, 2}}));
  TZSEBindingLink* link = bindings->AddLink(Provider.get(), u"One", u"B");
  EXPECT_EQ(element->TakeLog(), (TLog{{0, 7}, {-1, 0}, {1, 1}, {2, 2}}));
  link->SetExpression(u"Value + 10");
  EXPECT_EQ(element->TakeLog(), (TLog{{0, 7}, {-1, 0}, {1, 11}, {2, 2}}));
  // Values changed without a word are read again by the next refresh; a change told writes its pin
  // alone, once per registration of the element (one per link).
  two->Value = 5;
  bindings->FullRefresh();
  EXPECT_EQ(element->TakeLog(), (TLog{{0, 7}, {-1, 0}, {1, 11}, {2, 5}}));
  one->Value = 3;
  P()->Changed(u"One");
  // The element has three links and is therefore told three times. Each time B alone is written,
  // with 3 + 10 = 13.
  EXPECT_EQ(element->TakeLog(), (TLog{{1, 13}, {1, 13}, {1, 13}}));
  // A link without source writes nothing; the others are written again.
  link->SetSource(nullptr);
  EXPECT_EQ(element->TakeLog(), (TLog{{0, 7}, {-1, 0}, {2, 5}}));
  bindings->ClearLinks();
  // Clearing three links makes a single refresh. No property is written any more and only the
  // handler runs.
  EXPECT_EQ(element->TakeLog(), (TLog{{-1, 0}}));
}

TEST_F(ZseBindings, ASetterThatEditsTheLinksOrFreesItsElementInARefreshLeavesTheRestToTheLinksOfNow) {
  static const bool registered = (RegisterProperties<TLoggingElement>(), true);
  (void)registered;
  using TLog = std::vector<std::pair<Integer, Integer>>;
  P()->RegisterService(u"One", Create<TIntegerService>(1));
  P()->RegisterService(u"Two", Create<TIntegerService>(2));
  TOwned<TLoggingElement> element(Create<TLoggingElement>(nullptr));
  TZSECustomBindings* bindings = element->GetBindings();
  bindings->AddLink(Provider.get(), u"One", u"A");
  bindings->AddLink(Provider.get(), u"Two", u"B");
  bindings->AddLink(Provider.get(), u"Two", u"C");
  element->TakeLog();
  // A's setter takes C's link away and moves B's to the other service.
  TLoggingElement::OnSet = [&](TLoggingElement*, Integer Index) {
    if (Index != 0) return;
    TLoggingElement::OnSet = nullptr;
    bindings->DeleteLink(2);
    bindings->GetLink(1)->SetSourcePin(u"One");
  };
  bindings->FullRefresh();
  // The refresh goes on with the links as they are after the edit: A is written once, the handler
  // runs once, B gets 1 from the other service instead of 2, and C, whose link is gone, is not
  // written.
  EXPECT_EQ(element->TakeLog(), (TLog{{0, 1}, {-1, 0}, {1, 1}}));
  // A's setter frees the element: nothing is written after it.
  Integer writesAfter = 0;
  TLoggingElement::OnSet = [&](TLoggingElement*, Integer Index) {
    // reset() empties the pointer, so a setter call after the element was freed would fall into
    // the other branch and be counted.
    if (Index == 0 && element)
      element.reset();
    else
      ++writesAfter;
  };
  // After this call the bindings pointer refers to a freed object and must not be used again.
  bindings->FullRefresh();
  TLoggingElement::OnSet = nullptr;
  EXPECT_EQ(element, nullptr);
  EXPECT_EQ(writesAfter, 0);
}

TEST_F(ZseBindings, APropertyPinRegisteredAgainWritesItsNewPropertyOnRefreshAndChange) {
  static const bool registered = (RegisterProperties<TLoggingElement>(), true);
  (void)registered;
  using TLog = std::vector<std::pair<Integer, Integer>>;
  auto* one = Create<TIntegerService>(1);
  P()->RegisterService(u"One", one);
  TOwned<TLoggingElement> element(Create<TLoggingElement>(nullptr));
  TZSECustomBindings* bindings = element->GetBindings();
  bindings->AddLink(Provider.get(), u"One", u"A");
  EXPECT_EQ(element->TakeLog(), (TLog{{0, 1}, {-1, 0}}));
  one->Value = 2;
  P()->Changed(u"One");
  EXPECT_EQ(element->TakeLog(), (TLog{{0, 2}}));
  // Pin A now drives property C: refreshes and changes told write C alone.
  auto* pins = dynamic_cast<TZSEBindings*>(bindings);
  ASSERT_NE(pins, nullptr);
  pins->RegisterPinProperty(u"A", u"C");
  bindings->FullRefresh();
  // The pin keeps its place when it is registered again, so C is now written where A used to be,
  // before the handler.
  EXPECT_EQ(element->TakeLog(), (TLog{{2, 2}, {-1, 0}}));
  one->Value = 3;
  P()->Changed(u"One");
  P()->Changed(u"One");
  EXPECT_EQ(element->TakeLog(), (TLog{{2, 3}, {2, 3}}));
  // Property A still holds the 2 written before its pin was turned to C, so neither the refresh
  // nor the changes touched it.
  EXPECT_EQ(element->GetValue(0), 2);
}

// Registers only pins whose records hold nothing of one element.
class TClassPinsElement : public TZSEComponent {
  ZCL_CLASS(TClassPinsElement, TZSEComponent)
 public:
  using TZSEComponent::TZSEComponent;
  static void DeclareProperties(TClassDeclaration<TClassPinsElement>& D) {
    // The property is tied to the field directly, without a setter, so a delivery is seen in
    // FValue and runs no code of the element.
    D.Property(u"Value", &TClassPinsElement::FValue, &TClassPinsElement::FValue);
  }
  Integer FValue = 0;
  Integer Changes = 0;

 protected:
  void RegisterPins() override {
    inherited::RegisterPins();
    // The handler is given its owner as an argument and captures nothing. The record can therefore
    // be the same for all elements of the class and still count on the right one.
    PinBindings()->RegisterPinHandler(u"Changed",
                                      [](TComponent* Owner) { ++static_cast<TClassPinsElement*>(Owner)->Changes; });
    PinBindings()->RegisterPinProperty(u"Value", u"Value");
    PinBindings()->RegisterPin(u"Action", pfAction);
  }
};

TEST_F(ZseBindings, ElementsOfAClassSeeTheSamePinsYetEachRunsItsOwnAndKeepsItsOwnEdits) {
  static const bool registered = (RegisterProperties<TClassPinsElement>(), true);
  (void)registered;
  auto* value = Create<TIntegerService>(4);
  P()->RegisterService(u"V", value);
  using TPinList = std::vector<std::pair<String, Integer>>;
  // Lists names and flags in the order in which the pins were registered, so a moved pin shows up
  // as well as a lost one.
  auto pinsOf = [](TZSEBindingClient* E) {
    TPinList pins;
    E->GetBindings()->EnumPins([&](const String& Name, Integer Flags) { pins.emplace_back(Name, Flags); });
    return pins;
  };
  std::vector<TOwned<TClassPinsElement>> elements;
  for (int i = 0; i < 3; ++i) elements.emplace_back(Create<TClassPinsElement>(nullptr));
  // An edit of one element's pins after its construction is its own, also for elements made later.
  auto* edited = dynamic_cast<TZSEBindings*>(elements[0]->GetBindings());
  ASSERT_NE(edited, nullptr);
  // The first element drops one pin and gains another after it was built. The three others, one of
  // them made only after this edit, must still show the pins of their class.
  edited->UnregisterPin(u"Action");
  edited->RegisterPin(u"Extra", pfEvent);
  elements.emplace_back(Create<TClassPinsElement>(nullptr));
  EXPECT_EQ(pinsOf(elements[0].get()), (TPinList{{u"Changed", 0}, {u"Value", 0}, {u"Extra", pfEvent}}));
  for (size_t i = 1; i < elements.size(); ++i)
    EXPECT_EQ(pinsOf(elements[i].get()), (TPinList{{u"Changed", 0}, {u"Value", 0}, {u"Action", pfAction}})) << i;
  // The handlers of every other element read the service: each writes and counts on itself alone.
  for (size_t i = 0; i < elements.size(); i += 2) {
    elements[i]->GetBindings()->AddLink(Provider.get(), u"V", u"Value");
    elements[i]->GetBindings()->AddLink(Provider.get(), u"V", u"Changed");
  }
  TOwned<TTestElement> other(Create<TTestElement>(nullptr));
  other->GetBindings()->AddLink(Provider.get(), u"V", u"DisplayValue");
  std::vector<Integer> changes;
  // The counts are taken after the links were made, because each AddLink has already refreshed the
  // pins and run the handlers.
  for (const auto& element : elements) changes.push_back(element->Changes);
  const Integer displayChanges = Element->DisplayChanges, otherChanges = other->DisplayChanges;
  value->Value = 9;
  P()->Changed(u"V");
  // Told once per link on the provider: the same count for every linked element.
  const Integer told = elements[0]->Changes - changes[0];
  EXPECT_GT(told, 0);
  for (size_t i = 0; i < elements.size(); ++i) {
    const bool linked = i % 2 == 0;
    // The linked elements take the new 9. The others keep 0, so writing through a shared pin
    // record does not spill over.
    EXPECT_EQ(elements[i]->FValue, linked ? 9 : 0) << i;
    EXPECT_EQ(elements[i]->Changes - changes[i], linked ? told : 0) << i;
  }
  // Elements whose handlers hold themselves keep them apart too.
  EXPECT_EQ(Element->DisplayChanges, displayChanges);
  EXPECT_EQ(other->DisplayChanges, otherChanges + 1);
}

TEST(ZseBindingTexts, SkinTextsTurnEscapedLineBreaksIntoLineBreaks) {
  // The two characters backslash and n become a carriage return and a line feed. A backslash
  // before another character stays as it is.
  EXPECT_EQ(LocalizeSkinText(u"One\\nTwo"), u"One\r\nTwo");
  EXPECT_EQ(LocalizeSkinText(u"50\\%"), u"50\\%");
}

}  // namespace

namespace {

// A menu that opens no window but records what it was told: the rectangle, the DPI and whether
// scaling was on at the moment of showing.
class TScalingMenu : public TPopupMenu, public IZSEPopupMenu {
  ZCL_CLASS(TScalingMenu, TPopupMenu)
  RTL_INTERFACES(TPopupMenu, IZSEPopupMenu)
 public:
  using TPopupMenu::TPopupMenu;
  bool GetAutoScale() override { return AutoScale; }
  void SetAutoScale(bool Value) override { AutoScale = Value; }
  void SetCurrentDpi(Integer Dpi) override { this->Dpi = Dpi; }
  void SetHint(const String& Value) override { Hint = Value; }
  void PopupAt(const TRect& R) override {
    Shown = R;
    // The setting is restored once the menu has been shown, so its value during the call must be
    // kept separately.
    AutoScaleWhileShown = AutoScale;
    // Thrown after the recording, to play a menu that fails while it is being shown.
    if (Fail) throw Exception(u"cannot show");
  }
  bool AutoScale = true, AutoScaleWhileShown = true, Fail = false;
  Integer Dpi = 0;
  String Hint;
  TRect Shown;
};

TEST(ZseBindingMenus, ShowingForARectangleOrAPointRestoresAutoScale) {
  TOwned<TScalingMenu> menu(Create<TScalingMenu>(nullptr));
  ShowPopupMenu(menu.get(), false, TPoint(1, 2), TRect(10, 20, 30, 40), nullptr, nullptr);
  EXPECT_EQ(menu->Shown, TRect(10, 20, 30, 40));
  ShowPopupMenu(menu.get(), true, TPoint(5, 6), TRect(10, 20, 30, 40), nullptr, nullptr);
  // A menu shown at a point gets that point as an empty rectangle, and the rectangle passed beside
  // it is not used.
  EXPECT_EQ(menu->Shown, TRect(5, 6, 5, 6));
  menu->Fail = true;
  // The exception must reach the caller, and the scaling must be switched back on its way out.
  EXPECT_THROW(ShowPopupMenu(menu.get(), true, TPoint(), TRect(), nullptr, nullptr), Exception);
  EXPECT_TRUE(menu->AutoScale);

  // The engine's menus are made of the installed class.
  TZSEPopupMenus::SetMenuClass(TScalingMenu::StaticClass());
  TOwned<TPopupMenu> made(TZSEPopupMenus::CreateMenu());
  EXPECT_TRUE(made->InheritsFrom(TScalingMenu::StaticClass()));
  // The class is a global setting, so null takes the test's class out again. A class that is not a
  // menu is refused with EInvalidCast.
  TZSEPopupMenus::SetMenuClass(nullptr);
  EXPECT_THROW(TZSEPopupMenus::SetMenuClass(TObject::StaticClass()), EInvalidCast);
}

// A skin form's menu is drawn for the DPI the form is shown at, not left to scale itself.
TEST(ZseBindingMenus, AMenuOfASkinFormTakesTheFormsDpi) {
  TOwned<TScalingMenu> menu(Create<TScalingMenu>(nullptr));
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetCurrentDpi(144);
  // The DPI of the form, 144, is handed to the menu, and its own scaling is off while it is shown.
  // With both at work the menu would be scaled twice.
  ShowPopupMenu(menu.get(), true, TPoint(5, 6), TRect(), nullptr, form);
  EXPECT_EQ(menu->Dpi, 144);
  EXPECT_FALSE(menu->AutoScaleWhileShown);
  EXPECT_TRUE(menu->AutoScale);
  Free(form);
}

// A component that publishes bindings of its own once its properties are declared.
class TLateBindings : public TComponent {
  ZCL_CLASS(TLateBindings, TComponent)
 public:
  // The bindings are created with this component as their owner, but the destructor frees them
  // itself.
  explicit TLateBindings(TComponent* AOwner) : TComponent(AOwner), FBindings(Create<TZSEBindings>(this)) {}
  ~TLateBindings() override { Free(FBindings); }
  static void DeclareProperties(TClassDeclaration<TLateBindings>& D) {
    D.Property(u"Bindings", &TLateBindings::GetBindings);
  }
  TZSEBindings* GetBindings() const { return FBindings; }

 private:
  TZSEBindings* FBindings;
};

// Only a published "Bindings" of class type counts; a class asked before its properties were
// declared is asked again after.
TEST_F(ZseBindings, TryGetBindingsFindsThePublishedBindingsOfEachClass) {
  TOwned<TComponent> plain(Create<TComponent>(nullptr));
  TOwned<TLateBindings> late(Create<TLateBindings>(nullptr));
  TZSEBindings* found = nullptr;
  // Properties are registered once per process, so the answer before the registration can be
  // checked on the first run only.
  static bool declared = false;
  if (!declared) {
    EXPECT_FALSE(TryGetBindings(late.get(), found));
    RegisterProperties<TLateBindings>();
    declared = true;
  }
  // Bindings published by the fixture's class, none at all, bindings declared late, and no object:
  // the last one must give false without being looked into.
  const std::vector<std::pair<TObject*, TZSECustomBindings*>> cases{
      {Element.get(), B()}, {plain.get(), nullptr}, {late.get(), late->GetBindings()}, {nullptr, nullptr}};
  // The second round asks about the same classes again, so an answer that was kept from the first
  // must agree with it.
  for (int round = 0; round < 2; ++round)
    for (const auto& [object, expected] : cases) {
      // The result starts as a pointer that cannot be real, so a search that finds nothing passes
      // only if it writes null.
      found = reinterpret_cast<TZSEBindings*>(1);
      EXPECT_EQ(TryGetBindings(object, found), expected != nullptr) << round;
      EXPECT_EQ(found, expected) << round;
    }
}

}  // namespace
