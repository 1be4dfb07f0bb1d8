/*
 * Checks the catalogue of provider kinds: its contents and order, the lookup from a component to
 * its kind, the description text, and the creation of a provider through a name dialog. The info
 * classes are used as class references, so calls such as New and CanEditParameters need no info
 * object. Lookup and description work on loose components without an owner. Creation needs a shown
 * owner form and a scripted driver, because New waits for the user's answer, and it is checked
 * against the provider list of the shared SkinManager.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zse/providers/ZSE.Providers.Operators.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/bindings/ZEPHSE.Providers.Custom.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Components come from Create and go back through Free, so the pointer carries Free as its deleter
// instead of using delete.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// Adds nothing but a class identity of its own, which lets the lookup test tell an exact class
// match from a match by inheritance.
class TDerivedCounter : public TZSELogicalOperatorCounter {
  ZCL_CLASS(TDerivedCounter, TZSELogicalOperatorCounter)
 public:
  using TZSELogicalOperatorCounter::TZSELogicalOperatorCounter;
};

TEST(CustomProvidersCatalogue, KindsInOrderAndFoundByExactClass) {
  const auto& items = TZEPHSECustomProvidersRepository::Instance().GetItems();
  std::vector<String> names;
  for (TZEPHSECustomProviderInfoClass info : items)
    names.push_back(String(info->ClassName()) + u":" + info->ProviderClass()->ClassName());
  // The vectors are compared element by element, so adding, dropping or reordering a kind fails
  // here until the list is updated.
  EXPECT_EQ(names, (std::vector<String>{
                       u"TZEPHSECustomContextMenuInfo:TZSECustomContextMenu",
                       u"TZEPHSELogicalOperatorCommutatorInfo:TZSELogicalOperatorCommutator",
                       u"TZEPHSELogicalOperatorCounterInfo:TZSELogicalOperatorCounter",
                       u"TZEPHSELogicalOperatorDelayerInfo:TZSELogicalOperatorDelayer",
                       u"TZEPHSELogicalOperatorMultiplexerInfo:TZSELogicalOperatorMultiplexer",
                       u"TZEPHSELogicalOperatorTimer:TZSELogicalOperatorTimer",
                       u"TZEPHSEScriptableEventHandlerInfo:TZSEScriptableEventHandler",
                       u"TZEPHSEScriptableOperatorCounterInfo:TZSEScriptableOperatorCounter",
                       u"TZEPHSEScriptableVisualizationHandlerInfo:TZSEScriptableVisualizationHandler",
                       u"TZEPHSEStringOperatorConcatenatorInfo:TZSEStringOperatorConcatenator",
                       u"TZEPHSEStringOperatorConcatenatorNotificatorInfo:TZSEStringOperatorConcatenatorNotificator",
                   }));
  EXPECT_FALSE(TZEPHSELogicalOperatorMultiplexerInfo::StaticClass()->CanEditParameters());
  EXPECT_TRUE(TZEPHSELogicalOperatorCommutatorInfo::StaticClass()->CanEditParameters());

  TOwned<TComponent> counter(Create<TZSELogicalOperatorCounter>(nullptr), &Free);
  TOwned<TComponent> derived(Create<TDerivedCounter>(nullptr), &Free);
  EXPECT_EQ(TZEPHSECustomProvidersRepository::Instance().Find(counter.get()),
            TZEPHSELogicalOperatorCounterInfo::StaticClass());
  // The parent class is in the catalogue, yet the derived one gets nullptr: Find does not climb
  // the ancestors, and callers must be ready for null.
  EXPECT_EQ(TZEPHSECustomProvidersRepository::Instance().Find(derived.get()), nullptr);
}

TEST(CustomProvidersCatalogue, Descriptions) {
  TOwned<TZSELogicalOperatorCommutator> commutator(Create<TZSELogicalOperatorCommutator>(nullptr), &Free);
  commutator->SetName(u"cmA");
  TZEPHSECustomProviderInfoClass info = TZEPHSELogicalOperatorCommutatorInfo::StaticClass();
  // With no expression set, its line is left out altogether. Lines are joined by CR LF, and the
  // class is shown without its TZSE prefix.
  EXPECT_EQ(GetDescriptionTrimmed(info, commutator.get()), u"cmA\r\nClass: LogicalOperatorCommutator");
  commutator->SetExpression(u"Value1 + 1");
  EXPECT_EQ(GetDescriptionTrimmed(info, commutator.get()),
            u"cmA\r\nClass: LogicalOperatorCommutator\r\nExpression: Value1 + 1");

  TOwned<TZSELogicalOperatorCounter> counter(Create<TZSELogicalOperatorCounter>(nullptr), &Free);
  counter->SetModule(5);
  // This counter has no name, so the text starts at the class line with no blank line before it.
  EXPECT_EQ(GetDescriptionTrimmed(TZEPHSELogicalOperatorCounterInfo::StaticClass(), counter.get()),
            u"Class: LogicalOperatorCounter\r\nModule: 5");
  // A kind the catalogue lacks is described by the base.
  EXPECT_EQ(GetDescriptionTrimmed(nullptr, counter.get()), u"Class: LogicalOperatorCounter");
}

// Each kind extends the kind the catalogue says, and the interval kinds name their interval.
TEST(CustomProvidersCatalogue, KindsExtendTheirKindAndDescribeTheirIntervals) {
  // ClassParent gives the immediate ancestor, so each pair names the direct parent. The
  // notificator, for instance, reaches the commutator kind only through the concatenator kind.
  const std::pair<TZEPHSECustomProviderInfoClass, TClass> parents[] = {
      {TZEPHSELogicalOperatorDelayerInfo::StaticClass(), TZEPHSECustomProviderInfo::StaticClass()},
      {TZEPHSELogicalOperatorTimer::StaticClass(), TZEPHSECustomProviderInfo::StaticClass()},
      {TZEPHSEScriptableEventHandlerInfo::StaticClass(), TZEPHSECustomProviderInfo::StaticClass()},
      {TZEPHSEScriptableOperatorCounterInfo::StaticClass(), TZEPHSELogicalOperatorCounterInfo::StaticClass()},
      {TZEPHSEStringOperatorConcatenatorInfo::StaticClass(), TZEPHSELogicalOperatorCommutatorInfo::StaticClass()},
      {TZEPHSEStringOperatorConcatenatorNotificatorInfo::StaticClass(),
       TZEPHSEStringOperatorConcatenatorInfo::StaticClass()},
  };
  for (const auto& [info, parent] : parents) {
    // All rows share one expectation, so the trace tells which kind failed.
    SCOPED_TRACE(StringToUTF8(info->ClassName()));
    EXPECT_EQ(info->ClassParent(), parent);
  }

  TOwned<TZSELogicalOperatorDelayer> delayer(Create<TZSELogicalOperatorDelayer>(nullptr), &Free);
  delayer->SetInterval(250);
  // Both kinds take their value through SetInterval, but the delayer labels it "Delay" and the
  // timer "Interval".
  EXPECT_EQ(GetDescriptionTrimmed(TZEPHSELogicalOperatorDelayerInfo::StaticClass(), delayer.get()),
            u"Class: LogicalOperatorDelayer\r\nDelay: 250");
  TOwned<TZSELogicalOperatorTimer> timer(Create<TZSELogicalOperatorTimer>(nullptr), &Free);
  timer->SetInterval(40);
  EXPECT_EQ(GetDescriptionTrimmed(TZEPHSELogicalOperatorTimer::StaticClass(), timer.get()),
            u"Class: LogicalOperatorTimer\r\nInterval: 40");
  // A provider of another kind has no interval to tell.
  TOwned<TZSELogicalOperatorCounter> counter(Create<TZSELogicalOperatorCounter>(nullptr), &Free);
  // The class line follows the component passed in and the interval line follows the info class,
  // so a mismatched pair yields 0 instead of failing.
  EXPECT_EQ(GetDescriptionTrimmed(TZEPHSELogicalOperatorTimer::StaticClass(), counter.get()),
            u"Class: LogicalOperatorCounter\r\nInterval: 0");
}

TEST(CustomProvidersCatalogue, NewProposesAUniqueNameAndCancelCreatesNothing) {
  TOwned<TForm> owner(TCustomForm::CreateNew<TForm>(nullptr), &Free);
  owner->SetBounds(100, 100, 400, 300);
  owner->Show();
  Headless::RunUntilIdle();
  TZEPHSECustomProviderInfoClass info = TZEPHSELogicalOperatorCounterInfo::StaticClass();
  std::vector<String> proposed;
  // Reads the proposed name while the dialog is open. It comes before the key in each driver's
  // list, since the key closes the dialog.
  auto note = [&](TCustomForm* form) {
    proposed.push_back(dynamic_cast<TZEPHSEEditNameForm*>(form)->GetEdit()->GetText());
  };
  TComponent* first = nullptr;
  {
    // The driver must exist before New is called, because New returns only after the dialog has
    // been answered.
    TDialogDriver driver({note, [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }});
    ASSERT_TRUE(info->New(owner.get(), first));
    EXPECT_TRUE(driver.Done());
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), u"NewLogicalOperatorCounter");
  EXPECT_EQ(first->ClassType(), TZSELogicalOperatorCounter::StaticClass());
  // Taken after the first provider was made, so the later comparison covers the cancelled call
  // alone.
  const Integer count = SkinManager()->GetProviders()->GetCount();
  // Starts out non-null on purpose: the null check below then proves that a cancelled New clears
  // the variable.
  TComponent* second = first;
  {
    TDialogDriver driver({note, [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); }});
    EXPECT_FALSE(info->New(owner.get(), second));
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(SkinManager()->GetProviders()->GetCount(), count);
  // The second proposal gets the suffix 1 because the first provider still exists, so that one
  // must not be freed any earlier.
  EXPECT_EQ(proposed, (std::vector<String>{u"NewLogicalOperatorCounter", u"NewLogicalOperatorCounter1"}));
  Free(first);
}

}  // namespace
