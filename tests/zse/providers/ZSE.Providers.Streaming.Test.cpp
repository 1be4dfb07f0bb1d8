// Every class the providers register for streaming, written and read back as a skin stores it.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ProviderTestSupport.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.Operators.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

// Classes are looked up by these names through GetClass, so a class that is not registered fails
// the round trip test. A newly streamed class has to be added here to be covered.
const Char* const kStreamedClasses[] = {
    u"TZSELogicalOperatorCommutator",
    u"TZSELogicalOperatorCounter",
    u"TZSELogicalOperatorDelayer",
    u"TZSELogicalOperatorMultiplexer",
    u"TZSELogicalOperatorTimer",
    u"TZSEStringOperatorConcatenator",
    u"TZSEStringOperatorConcatenatorNotificator",
    u"TZSEAction",
    u"TZSEFlashingAction",
    u"TZSEAboutAction",
    u"TZSERadioCapAction",
    u"TZSEToggleContainerVisibilityAction",
    u"TZSEPlaybackModeAction",
    u"TZSEProviderScheduler",
};

// Keeps to kinds whose values can be changed generically and compared as strings. Objects, events,
// sets and the like are left out.
bool IsSimple(PPropInfo Prop) {
  switch (Prop->PropType->Kind) {
    case tkInteger:
    case tkEnumeration:
    case tkFloat:
    case tkUString:
    case tkInt64:
      return true;
    default:
      return false;
  }
}

// A value other than the present one that every setter takes: "1" compiles in every dialect.
Variant OtherValue(TObject* Object, PPropInfo Prop) {
  const Variant current = GetPropValue(Object, Prop, false);
  switch (Prop->PropType->Kind) {
    case tkEnumeration:
      // Treats the enumeration as on or off: zero becomes 1, and any other value becomes 0.
      return Variant(!current.AsBoolean());
    case tkFloat:
      // 1.25 has an exact binary form, so adding it brings in no rounding of its own for the text
      // form to lose.
      return Variant(current.AsDouble() + 1.25);
    case tkUString:
      return Variant(String(u"1"));
    default:
      return Variant(current.AsInt64() + 1);
  }
}

// Records the components it watches as they are destroyed.
class TFreeWatch : public TComponent {
  // A component enters the list by being given this one through its FreeNotification. The stored
  // pointers refer to objects that are going away, so they may be compared but not followed.
  ZCL_CLASS(TFreeWatch, TComponent)
 public:
  TFreeWatch() : TComponent(nullptr) {}
  std::vector<TComponent*> Freed;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove) Freed.push_back(AComponent);
  }
};

}  // namespace

TEST(ProviderStreaming, EveryStreamedClassRoundTripsItsStoredProperties) {
  Integer changed = 0;
  for (const Char* name : kStreamedClasses) {
    SCOPED_TRACE(StringToUTF8(name));
    TClass cls = GetClass(name);
    ASSERT_NE(cls, nullptr) << "not registered";
    TOwned<TComponent> original(cls->Create<TComponent>(static_cast<TComponent*>(nullptr)), &Free);
    for (PPropInfo prop : GetPropList(original.get())) {
      // Properties that would not be written are skipped, since the copy could not get their
      // values back.
      if (!IsSimple(prop) || prop->IsReadOnly() || !IsStoredProp(original.get(), prop)) continue;
      try {
        SetPropValue(original.get(), prop, OtherValue(original.get(), prop));
        // Reached only when the setter did not throw, so refused values are not counted.
        ++changed;
      } catch (const Exception&) {
        // A setter that refuses the value keeps the old one: still a value to round-trip.
      }
    }
    TOwned<TZCLXMLNode> node(Create<TZCLXMLNode>(), &Free);
    TZSESchema(nullptr).Save(original.get(), node.get());
    TOwned<TComponent> copy(cls->Create<TComponent>(static_cast<TComponent*>(nullptr)), &Free);
    TZSESchema().Load(copy.get(), node.get());
    // Stored state is asked again, because changing one property can alter whether another is
    // stored. Read-only properties are compared too, as long as they count as stored.
    for (PPropInfo prop : GetPropList(original.get())) {
      if (!IsSimple(prop) || !IsStoredProp(original.get(), prop)) continue;
      EXPECT_EQ(GetPropValue(copy.get(), prop).AsString(), GetPropValue(original.get(), prop).AsString())
          << StringToUTF8(prop->Name);
    }
  }
  // Guards against an empty pass: if the property list or the filters yielded nothing, the loops
  // above would succeed without comparing anything.
  EXPECT_GT(changed, 50);  // the test sees the properties it means to
}

TEST(ProviderStreaming, ASkinsCounterKeepsItsPositionInTheSkinSettings) {
  // As the skin manager makes custom providers: by class name, then its properties.
  TOwned<TComponent> counter(
      GetClass(u"TZSELogicalOperatorCounter")->Create<TComponent>(static_cast<TComponent*>(nullptr)), &Free);
  counter->SetName(u"cntPage");
  TOwned<TZCLXMLNode> node(Create<TZCLXMLNode>(), &Free);
  TZCLXMLNode* props = node->Add(u"properties");
  XMLNodeAddValue(props, u"Module", u"4");
  XMLNodeAddValue(props, u"PositionDefault", u"1");
  TZSESchema().Load(counter.get(), node.get());
  auto* typed = static_cast<TZSELogicalOperatorCounter*>(counter.get());
  EXPECT_EQ(typed->GetModule(), 4);
  // Loading the default also puts the counter there, though no position was given in the node.
  EXPECT_EQ(typed->GetPosition(), 1);

  TZSECustomProviders providers;
  providers.Add(counter.get());
  TOwned<TZCLIniFile> ini(Create<TZCLIniFile>(), &Free);
  typed->SetPosition(3);
  providers.ConfigSave(ini.get());
  // Moves away from the saved 3, so that finding 3 afterwards can only come from the settings.
  typed->SetPosition(0);
  providers.ConfigLoad(ini.get());
  EXPECT_EQ(typed->GetPosition(), 3);
}

TEST(ProviderStreaming, OperatorsTravelThroughASkinAndComputeAfterLoading) {
  TOwned<TZSESkin> empty(Create<TZSESkin>(), &Free);
  TZSEManager* manager = SkinManager();
  // The manager is shared, so an empty skin is loaded first to start from a known state.
  manager->LoadFromSkin(empty.get());
  auto* counter = static_cast<TZSELogicalOperatorCounter*>(
      manager->CreateProvider(u"cntTab", TZSELogicalOperatorCounter::StaticClass()));
  counter->SetModule(3);
  counter->SetPositionDefault(1);
  auto* doubled = static_cast<TZSELogicalOperatorCommutator*>(
      manager->CreateProvider(u"opDouble", TZSELogicalOperatorCommutator::StaticClass()));
  doubled->SetExpression(u"Value1 * 2");
  // The link feeds the counter's Position into Value1, and it has to travel through the skin along
  // with the properties.
  doubled->GetBindings()->AddLink(counter, u"Position", u"Value1");
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  manager->SaveToSkin(skin.get());

  // Loading the skin replaces the operators: the ones made here go, new ones are read. (Their
  // addresses prove nothing: a new object may take the memory of a freed one.)
  TOwned<TFreeWatch> watch(Create<TFreeWatch>(), &Free);
  const std::vector<TComponent*> made = {counter, doubled};
  // Registered before loading, because the old operators are destroyed during LoadFromSkin.
  for (TComponent* component : made) component->FreeNotification(watch.get());
  manager->LoadFromSkin(skin.get());
  // Order does not matter, but the lengths must agree as well: each of the two is reported once
  // and nothing else is.
  EXPECT_TRUE(std::is_permutation(made.begin(), made.end(), watch->Freed.begin(), watch->Freed.end()));
  // Looked up again by name, since the earlier pointers are dangling by now.
  auto* loaded = dynamic_cast<TZSELogicalOperatorCommutator*>(manager->FindObject(u"opDouble"));
  auto* loadedCounter = dynamic_cast<TZSELogicalOperatorCounter*>(manager->FindObject(u"cntTab"));
  ASSERT_TRUE(loaded && loadedCounter);
  EXPECT_EQ(loaded->GetExpression(), u"Value1 * 2");
  EXPECT_EQ(loadedCounter->GetModule(), 3);
  // The counter loads at its default position 1, and 1 * 2 = 2 without any further change to
  // trigger it.
  EXPECT_EQ(loaded->GetIntegerValue(), 2);  // from the counter's default position
  loadedCounter->SetPosition(2);
  // 2 * 2 = 4 shows that the restored link is live and not just a value computed at loading.
  EXPECT_EQ(loaded->GetIntegerValue(), 4);
  // Empties the shared manager while the skin it was loaded from still exists.
  manager->UnloadSkin();
}
