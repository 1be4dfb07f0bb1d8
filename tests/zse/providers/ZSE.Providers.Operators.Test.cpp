/*
 * Checks the operator components, which read values through binding links and publish a result
 * through named services. The fixture keeps one value source whose services are linked to an
 * operator's Value or Position pins. A test sets the source, lets the change travel through the
 * link, and reads the result as a number or text, or looks at the names an attached client was
 * told. Delays and timers run on headless time that the test advances itself, so the numbers of
 * milliseconds are exact. The last test asks the expression factories directly, without an
 * operator.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ProviderTestSupport.h"
#include "zse/providers/ZSE.Providers.Actions.h"
#include "zse/providers/ZSE.Providers.Expressions.h"
#include "zse/providers/ZSE.Providers.Operators.h"
#include "zcl/base/ZCL.Expressions.h"
#include "zcl/base/ZCL.FileFormats.INI.h"

namespace {

// Root is declared before Source because members are initialized in that order and Source is
// created with Root as its owner. The operators made by New get the same owner.
struct OperatorTest : ::testing::Test {
  TOwned<TComponent> Root{Create<TComponent>(nullptr), &Free};
  TValueSource* Source = Create<TValueSource>(Root.get());

  template <class T>
  T* New(const String& Name = String()) {
    auto* op = Create<T>(Root.get());
    // The name matters only to operators that store settings: the counter uses it as its section
    // in the ini file.
    if (!Name.empty()) op->SetName(Name);
    return op;
  }
  // Links the source's service to the operator's pin.
  void Link(TZSEBindingClient* Op, const String& Service, const String& Pin, const String& Expression = String()) {
    TZSEBindingLink* link = Op->GetBindings()->AddLink(Source, Service, Pin);
    // A link without an expression passes the source's value as it is; the counter tests give one
    // to make the link relative.
    if (!Expression.empty()) link->SetExpression(Expression);
  }
  // The bindings' refresh after loading.
  static void Loaded(TZSEBindingClient* Op) {
    // Nothing changes between the two calls; ending the update is what makes the operator read its
    // pins.
    Op->GetBindings()->BeginUpdate();
    Op->GetBindings()->EndUpdate();
  }
  static Integer IntOf(TComponent* Op, const String& Service) {
    // The leading :: is needed because the parameter Service hides the function template of the
    // same name.
    return ::Service<IZSEBindingServiceDataInteger>(dynamic_cast<IZSEBindingProvider*>(Op), Service)->GetIntegerValue();
  }
  static String TextOf(TComponent* Op, const String& Service) {
    return ::Service<IZSEBindingServiceDataText>(dynamic_cast<IZSEBindingProvider*>(Op), Service)->GetTextValue();
  }
};

}  // namespace

TEST_F(OperatorTest, LogicalCommutatorComputesItsExpression) {
  struct Case {
    const Char* Expression;
    Integer A, B;
    Integer Expected;
  };
  // The third row takes the false branch: 3 > 8 fails, so Value2 gives 8. The fourth row has a
  // blank between the function name and its bracket, which the parser accepts. In the fifth 7 / 2
  // is 3.5 and reads as 3.
  const Case cases[] = {
      {u"", 7, 0, 7},  // without an expression: Value1
      {u"Value1 + Value2", 2, 3, 5},
      {u"If(Value1 > Value2, Value1, Value2)", 3, 8, 8},
      {u"Max (Value1, Value2)", 3, 8, 8},
      {u"Value1 / Value2", 7, 2, 3},  // truncated
      {u"Value3", 7, 2, 0},           // an unlinked input
  };
  for (const Case& c : cases) {
    auto* op = New<TZSELogicalOperatorCommutator>();
    Link(op, u"A", u"Value1");
    Link(op, u"B", u"Value2");
    // Set after the links but before the inputs, so the values arrive as changes that the operator
    // has to follow.
    op->SetExpression(c.Expression);
    Source->Set(u"A", c.A);
    Source->Set(u"B", c.B);
    EXPECT_EQ(IntOf(op, u"Result"), c.Expected) << c.A << " " << c.B;
    // Source is shared by all cases; freeing the operator here keeps earlier ones from staying
    // linked to it.
    Free(op);
  }
}

TEST_F(OperatorTest, CommutatorAnnouncesOnlyChangesAndKeepsABadExpression) {
  auto* op = New<TZSELogicalOperatorCommutator>();
  Link(op, u"A", u"Value1");
  Link(op, u"B", u"Value2");
  op->SetExpression(u"Value1 + Value2");
  TAttached client(op);
  Source->Set(u"A", 2);
  Source->Set(u"B", 3);
  // One entry for each Set, since both change the sum, which ends at 2 + 3 = 5.
  EXPECT_EQ(client.Take(), (TNames{u"Result", u"Result"}));
  // The inputs are the same, so the sum is again 5 and nothing is announced.
  op->Recalculate();
  EXPECT_TRUE(client.Take().empty());
  EXPECT_EQ(TextOf(op, u"Result"), u"5");

  // The setter throws on the unfinished sum but still keeps the text, so a user can go on editing
  // it. Calculation then falls back to Value1, which is 2.
  EXPECT_THROW(op->SetExpression(u"Value1 +"), Exception);
  EXPECT_EQ(op->GetExpression(), u"Value1 +");
  op->Recalculate();
  EXPECT_EQ(IntOf(op, u"Result"), 2);  // the default: Value1

  // A text constant has no number to offer, so the integer service gives 0 while the text service
  // gives abc.
  op->SetExpression(u"'abc'");
  op->Recalculate();
  EXPECT_EQ(TextOf(op, u"Result"), u"abc");
  EXPECT_EQ(IntOf(op, u"Result"), 0);
}

TEST_F(OperatorTest, MultiplexerSelectsAnInputBySwitch) {
  auto* op = New<TZSELogicalOperatorMultiplexer>();
  // Links In1 to Value1, In2 to Value2 and In3 to Value3.
  for (int i = 1; i <= 3; ++i) Link(op, u"In" + IntToStr(i), u"Value" + IntToStr(i));
  Source->Set(u"In1", 10, u"ten");
  Source->Set(u"In2", 20, u"twenty");
  Source->Set(u"In3", 30, u"thirty");
  Loaded(op);
  EXPECT_EQ(TextOf(op, u"Result"), u"ten");  // no switch: the first
  Link(op, u"Switch", u"Switch");
  TAttached client(op);
  // The switch counts from 1: 3 selects Value3, so the number is 30 and %v in a template gives its
  // text.
  Source->Set(u"Switch", 3);
  EXPECT_EQ(IntOf(op, u"Result"), 30);
  EXPECT_EQ(Service<IZSEBindingServiceDataTextEx>(op, u"Result")->GetValue(u"[%v]"), u"[thirty]");
  client.Take();
  Source->Set(u"In2", 21, u"twenty-one");  // not selected
  EXPECT_TRUE(client.Take().empty());
  // Only three inputs are linked, so 4 selects nothing and the result is empty rather than the
  // last input.
  Source->Set(u"Switch", 4);
  EXPECT_EQ(TextOf(op, u"Result"), u"");
  EXPECT_EQ(IntOf(op, u"Result"), 0);
}

TEST_F(OperatorTest, StringConcatenatorReadsInputsAsTextsAndNumbers) {
  auto* op = New<TZSEStringOperatorConcatenator>();
  Link(op, u"A", u"Value1");
  Link(op, u"B", u"Value2");
  // %TextValue1 reads the input's text and %Value1 its number. The unlinked Value9 counts as 0,
  // and the final full stop is plain text.
  op->SetExpression(u"%TextValue1 / %Value1 / %TextValue2 / %Value9.");
  Source->Set(u"A", 4, u"four");
  Source->Set(u"B", 5, u"five");
  EXPECT_EQ(TextOf(op, u"Result"), u"four / 4 / five / 0.");
  // With an empty template the result is the text of Value1.
  op->SetExpression(String());
  op->Recalculate();
  EXPECT_EQ(TextOf(op, u"Result"), u"four");
}

TEST_F(OperatorTest, NotificatorShowsNotificationsInsteadOfItsTemplate) {
  auto* op = New<TZSEStringOperatorConcatenatorNotificator>();
  Link(op, u"A", u"Value1");
  op->SetExpression(u"Track %TextValue1");
  Source->Set(u"A", 1, u"one");
  EXPECT_EQ(TextOf(op, u"Result"), u"Track one");
  TZSEServiceNotification* service = ServiceNotification();
  ASSERT_NE(service, nullptr);
  CoreSendMessage(ZEPH_EVENT_NOTIFICATIONS_READY, 0, nullptr);
  // The notification replaces the template's result as a whole, and its percent sign comes through
  // unchanged.
  service->SetText(u"Volume 50%", false);
  EXPECT_EQ(TextOf(op, u"Result"), u"Volume 50%");
  service->Hide();
  EXPECT_EQ(TextOf(op, u"Result"), u"Track one");
  Free(op);
  service->SetText(u"after", false);  // the freed operator is no listener any more
  service->Hide();
}

TEST_F(OperatorTest, CounterStepsWithARelativeLinkAndNormalizes) {
  auto* counter = New<TZSELogicalOperatorCounter>(u"cntMode");
  counter->SetModule(3);
  // The expression refers to the counter's own position, so each change of Click adds one,
  // whatever value Click has.
  Link(counter, u"Click", u"Position", u"CurrentValue + 1");
  Loaded(counter);  // a stepping link does not step at load
  std::vector<Integer> steps{counter->GetPosition()};
  for (int i = 0; i < 4; ++i) {
    Source->Set(u"Click", i);
    steps.push_back(IntOf(counter, u"Position"));
  }
  // The first entry is the position after loading. Four changes follow, the first being a Set to
  // 0: 1, 2, then 3 wraps to 0 with module 3, then 1.
  EXPECT_EQ(steps, (std::vector<Integer>{0, 1, 2, 0, 1}));

  counter->SetModule(5);
  // Positions wrap into 0..4, negative ones too: -6 % 5 is -1 in C++, plus 5 gives 4. INT_MIN % 5
  // is -3, which gives 2, so the extremes must not overflow on the way.
  const std::pair<Integer, Integer> cases[] = {{-1, 4}, {7, 2}, {-6, 4}, {INT_MIN, 2}, {INT_MAX, 2}};
  for (auto [value, expected] : cases) {
    counter->SetPosition(value);
    EXPECT_EQ(counter->GetPosition(), expected) << value;
  }
  // A module below 2 is raised to 2.
  for (Integer module : {1, 0, -3}) {
    counter->SetModule(module);
    EXPECT_EQ(counter->GetModule(), 2);
  }
}

TEST_F(OperatorTest, CounterDefaultScrollHintAndSettings) {
  auto* counter = New<TZSELogicalOperatorCounter>(u"cntView");
  counter->SetModule(4);
  // The default is limited to the last position, 3, and not wrapped; wrapping 9 by 4 would give 1.
  counter->SetPositionDefault(9);
  EXPECT_EQ(counter->GetPositionDefault(), 3);
  EXPECT_EQ(counter->GetPosition(), 3);  // it stood on the old default
  counter->SetPosition(1);
  // The position 1 is not the old default 3, so a new default leaves it alone.
  counter->SetPositionDefault(2);
  EXPECT_EQ(counter->GetPosition(), 1);

  auto scroll = Service<IZSEBindingServiceActionScroll>(counter, u"Position");
  Integer max, min, page, step, position;
  scroll->GetScrollInfo(max, min, page, step, position);
  // The top of the range is the module less one, 4 - 1 = 3.
  EXPECT_EQ((std::vector<Integer>{max, min, page, step, position}), (std::vector<Integer>{3, 0, 1, 1, 1}));
  // Passed by reference and corrected in place: 6 wraps by 4 to 2, unlike the default above.
  Integer wanted = 6;
  scroll->SetPosition(wanted);
  EXPECT_EQ(wanted, 2);

  IPtr<IZSEBindingServiceHint> hint;
  // The hint service is offered only once there is a hint text.
  EXPECT_FALSE(GetBindingService(counter, u"Position", hint));
  counter->SetHint(u"View mode");
  ASSERT_TRUE(GetBindingService(counter, u"Position", hint));
  EXPECT_EQ(hint->GetHint(), u"View mode");

  TOwned<TZCLIniFile> ini(Create<TZCLIniFile>(), &Free);
  counter->ConfigSave(ini.get());
  // The scroll above left the position at 2, which is also the default, so no key is written.
  EXPECT_FALSE(ini->ExistsKey(u"cntView", u"Position"));  // at its default
  counter->SetPosition(3);
  counter->ConfigSave(ini.get());
  EXPECT_EQ(ini->ReadInteger(u"cntView", u"Position", -1), 3);
  // Moves away from the stored 3, so that loading has something to restore.
  counter->SetPosition(0);
  counter->ConfigLoad(ini.get());
  EXPECT_EQ(counter->GetPosition(), 3);
  // An absolute link wins over the settings.
  Link(counter, u"Mode", u"Position");
  // This link has no expression, so it dictates the position: loading leaves 1 and not the stored
  // 3.
  Source->Set(u"Mode", 1);
  counter->ConfigLoad(ini.get());
  EXPECT_EQ(counter->GetPosition(), 1);
}

TEST_F(OperatorTest, DelayerAnnouncesOnceTheInputRests) {
  auto* delayer = New<TZSELogicalOperatorDelayer>();
  Link(delayer, u"A", u"Value1");
  Source->Set(u"A", 4);
  Loaded(delayer);  // takes the input at once
  EXPECT_EQ(IntOf(delayer, u"Result"), 4);
  TAttached client(delayer);
  // Each new input starts the wait again, and 400 ms is too short for it to run out.
  for (Integer v : {5, 6, 7}) {
    Source->Set(u"A", v);
    Headless::Advance(400);
  }
  EXPECT_TRUE(client.Take().empty());
  // The 7 was set 400 ms ago; this makes 990 ms, and the next step 1010 ms, past the delay of one
  // second.
  Headless::Advance(590);
  EXPECT_TRUE(client.Take().empty());
  Headless::Advance(20);
  EXPECT_EQ(client.Take(), TNames{u"Result"});
  EXPECT_EQ(IntOf(delayer, u"Result"), 7);
  // The wait does not repeat by itself: without a new input nothing more is announced.
  Headless::Advance(3000);
  EXPECT_TRUE(client.Take().empty());
}

TEST_F(OperatorTest, TimerRunsItsActionWhileAvailableAndEnabled) {
  auto* action = Create<TZSEAction>(Root.get());
  int runs = 0;
  // The handler is a pointer plus a plain function; the + turns the lambda without captures into a
  // function pointer.
  action->SetOnExecute(TNotifyEvent(
      &runs, +[](int* Runs, TObject*) { ++*Runs; }));
  auto* timer = New<TZSELogicalOperatorTimer>();
  timer->SetInterval(100);
  timer->GetBindings()->AddLink(action, u"Action", u"Action");
  Loaded(timer);
  // 300 ms at an interval of 100 ms make three runs.
  Headless::Advance(300);
  EXPECT_EQ(runs, 3);
  action->SetEnabled(false);  // the action's change reaches the timer's pins
  EXPECT_FALSE(timer->GetEnabled());
  Headless::Advance(300);
  EXPECT_EQ(runs, 3);
  action->SetEnabled(true);
  EXPECT_TRUE(timer->GetEnabled());
  // Its own service switches it.
  TAttached client(timer);
  // Executing the service toggles the timer, which was on, and announces it once.
  Service<IZSEBindingServiceAction>(timer, u"Accessibility")->Execute();
  EXPECT_FALSE(Service<IZSEBindingServiceDataBoolean>(timer, u"Accessibility")->GetBooleanValue());
  EXPECT_EQ(client.Take(), TNames{u"Accessibility"});
}

TEST(OperatorExpressions, EachInputIsRegisteredOnceAndNeverFolded) {
  TZCLExpressionFunctionInfo* info = nullptr;
  auto* functions = TZSEProviderStringExpressionFactory::Instance()->GetFunctions();
  // The second argument is the length of the name: 10 characters with the digit, 9 without. The
  // bare prefix is no function.
  EXPECT_TRUE(functions->Find(u"TextValue9", 10, 0, info));
  EXPECT_FALSE(functions->Find(u"TextValue", 9, 0, info));
  // Value1 is already registered by the factory, so a second registration under that name is
  // refused.
  EXPECT_THROW(
      TZSEProviderExpressionFactory::Instance()->RegisterFunctionWithoutArgs(
          u"Value1", TZCLExpressionFunctionProc([](Variant&, TZCLExpressionContext, TZCLExpressionElements*) {})),
      Exception);
}
