// The control base's hints, context menus, cursor, focus, resources and masked drawing.

#include "ControlsTestForm.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.Displays.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zcl/ui/ZCL.UI.Resources.h"

#include "zcl/ui/controls/ZCL.UI.Menus.h"

namespace {

using namespace ctltest;

// An action that may also be a menu, a hint and a text.
class TMenuService : public TZCLUnknownObject,
                     public IZSEBindingServiceAction,
                     public IZSEBindingServiceMenu,
                     public IZSEBindingServiceHint,
                     public IZSEBindingServiceDataText {
  ZCL_CLASS(TMenuService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceAction, IZSEBindingServiceMenu, IZSEBindingServiceHint,
                 IZSEBindingServiceDataText)
 public:
  // CanShow uses the kind as an index here, so 0 and 1 are the kinds this service can be asked
  // about.
  bool Menus[2] = {false, false};  // per kind
  // Starts at -1, which is no index of Menus, so a test can tell a recorded kind from a Show that
  // did not run.
  Integer Shown = -1;              // the kind last shown
  Integer Runs = 0;
  String Hint, Text;
  void Execute() override { ++Runs; }
  bool CanShow(Integer Kind) override { return Menus[Kind]; }
  // Displays nothing: it records the kind, ignores the place and reports success, so
  // ShowContextMenu can be checked without a real menu.
  bool Show(Integer Kind, const TPoint&, const TRect&, TComponent*) override {
    Shown = Kind;
    return true;
  }
  String GetHint() override { return Hint; }
  String GetTextValue() override { return Text; }
};

// Services whose interfaces are each only one: an action, a hint, a text.
class TPlainAction : public TZCLUnknownObject, public IZSEBindingServiceAction {
  ZCL_CLASS(TPlainAction, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceAction)
 public:
  Integer Runs = 0;
  void Execute() override { ++Runs; }
};
class TPlainHint : public TZCLUnknownObject, public IZSEBindingServiceHint {
  ZCL_CLASS(TPlainHint, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceHint)
 public:
  String Hint = u"from the service";
  String GetHint() override { return Hint; }
};
class TPlainText : public TZCLUnknownObject, public IZSEBindingServiceDataText {
  ZCL_CLASS(TPlainText, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataText)
 public:
  // The fixed text makes the template case of HintText exact: "Volume %v" turns into "Volume 42
  // %".
  String GetTextValue() override { return u"42 %"; }
};

// Publishes four services under the names the tests link to. The provider interface is answered
// through the delegate base, while the provider behind it is made and freed by this class.
class TMenuSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TMenuSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  // The initializers of Menu and Action run before this body although they stand below it, so both
  // objects exist when they are registered. The delegate's provider has to be set first, because
  // GetProvider is used from the next line on.
  explicit TMenuSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Menu", Menu);
    GetProvider()->RegisterService(u"Action", Action);
    GetProvider()->RegisterService(u"Hint", new TPlainHint());
    GetProvider()->RegisterService(u"Text", new TPlainText());
  }
  ~TMenuSource() override { Free(GetProvider()); }
  // Kept as a plain pointer so that a test can set flags and read counters after the registration.
  // It is valid as long as the provider lives, and a test must not free it.
  TMenuService* Menu = new TMenuService();  // owned by the provider
  TPlainAction* Action = new TPlainAction();
};

// Holds one source and one bare control without a parent or a form, so these tests check what the
// control answers, not what a window shows.
struct ControlInput : ::testing::Test {
  TMenuSource* Source = nullptr;
  TZSEControl* Control = nullptr;
  void SetUp() override {
    Source = Create<TMenuSource>(nullptr);
    Control = Create<TZSEControl>(nullptr);
  }
  // The control goes first, while the source that its links name still exists.
  void TearDown() override {
    Free(Control);
    Free(Source);
  }
  // Connects a named service of Source to a named pin of Control. A test that wants a different
  // set of links calls ClearLinks before coming here again.
  void Link(const Char* Service, const Char* Pin) { Control->GetBindings()->AddLink(Source, Service, Pin); }
};

// The cases show where a hint can come from: the own text, with %v filled in from pin Hint, the
// hint service or the text on pin Hint, or the hint service on pin Action. The precedence checked
// is that of the own text over the pin.
TEST_F(ControlInput, HintText) {
  const struct {
    const char* Name;
    String Hint;
    std::vector<std::pair<const Char*, const Char*>> Links;
    String Expected;
  } cases[] = {
      {"a template formats pin Hint", u"Volume %v", {{u"Text", u"Hint"}}, u"Volume 42 %"},
      {"a template without a link shows as it is", u"Volume %v", {}, u"Volume %v"},
      {"the own hint beats the pins", u"Mute", {{u"Hint", u"Hint"}}, u"Mute"},
      {"the hint service of pin Hint", u"", {{u"Hint", u"Hint"}}, u"from the service"},
      {"the text of pin Hint", u"", {{u"Text", u"Hint"}}, u"42 %"},
      {"the hint service of the action", u"", {{u"Hint", u"Action"}}, u"from the service"},
      {"nothing", u"", {{u"Action", u"Action"}}, u""},
  };
  for (const auto& c : cases) {
    // One control serves the whole table, so its links and own hint are set anew in each round; a
    // leftover link would feed the next case.
    Control->GetBindings()->ClearLinks();
    Control->SetHint(c.Hint);
    for (auto [service, pin] : c.Links) Link(service, pin);
    TZSEHintData data;
    Control->GetHint(TPoint(), data);
    EXPECT_EQ(data.Text, c.Expected) << c.Name;
  }
}

// Digits and state displays: the value's hint service stands in for a missing hint, and a value
// that leads to an action gives the hand.
TEST_F(ControlInput, DisplaysTakeHintAndHandFromTheirValue) {
  // The casts give both elements one type, which the braced list needs to deduce its own. Each
  // display is freed at the end of its round.
  for (TZSECustomDisplay* display : {static_cast<TZSECustomDisplay*>(Create<TZSEDigitsDisplay>(nullptr)),
                                     static_cast<TZSECustomDisplay*>(Create<TZSEStateDisplay>(nullptr))}) {
    const std::string name = StringToUTF8(display->ClassName());
    // The same record is passed to every GetHint below, so each call has to overwrite the text
    // left by the one before.
    TZSEHintData data;
    display->GetHint(TPoint(), data);
    EXPECT_EQ(data.Text, u"") << name;
    EXPECT_EQ(display->GetCursorAt(TPoint()), crDefault) << name;

    // This service implements the hint interface and no action, so the text changes while the
    // cursor stays at the default.
    display->GetBindings()->AddLink(Source, u"Hint", u"DisplayValue");
    display->GetHint(TPoint(), data);
    EXPECT_EQ(data.Text, u"from the service") << name;
    EXPECT_EQ(display->GetCursorAt(TPoint()), crDefault) << name;
    display->SetHint(u"own");
    display->GetHint(TPoint(), data);
    EXPECT_EQ(data.Text, u"own") << name;

    // The own hint has to go, or it would win over the service linked next.
    display->SetHint(u"");
    display->GetBindings()->ClearLinks();
    display->GetBindings()->AddLink(Source, u"Menu", u"DisplayValue");
    // The Menu service is an action and a hint at once, so a single link yields both the text and
    // the hand cursor.
    Source->Menu->Hint = u"Play";
    display->GetHint(TPoint(), data);
    EXPECT_EQ(data.Text, u"Play") << name;
    EXPECT_EQ(display->GetCursorAt(TPoint()), crHandPoint) << name;
    Free(display);
  }
}

// Does nothing when run. Its use is to be assigned, which is enough to change the buttons an
// animator claims.
class TIdleHandler : public TZSEEventHandler {
  ZCL_CLASS(TIdleHandler, TZSEEventHandler)
 public:
  using TZSEEventHandler::TZSEEventHandler;
  void Execute(TObject*, TPersistent*) override {}
};

// An animation claims a button only for what it does with it (left 1, right 2).
TEST_F(ControlInput, AnAnimatorTakesOnlyTheButtonsItHasAUseFor) {
  TZSEAnimator* animator = Create<TZSEAnimator>(nullptr);
  EXPECT_EQ(animator->GetHandledMouseButtons(), 0);
  animator->GetBindings()->AddLink(Source, u"Action", u"Action");
  EXPECT_EQ(animator->GetHandledMouseButtons(), 0x01);
  animator->GetBindings()->ClearLinks();
  animator->GetBindings()->AddLink(Source, u"Action", u"ContextMenu");
  EXPECT_EQ(animator->GetHandledMouseButtons(), 0x02);
  animator->GetBindings()->ClearLinks();
  animator->SetOnMouseUp(Create<TIdleHandler>(animator));
  // With a mouse-up handler the animator answers like a plain control. The expected value is read
  // from one, so the test does not fix the base's own set of buttons.
  EXPECT_EQ(animator->GetHandledMouseButtons(), Control->GetHandledMouseButtons());
  Free(animator);
}

TEST_F(ControlInput, ContextMenus) {
  // Right button: a menu service on "ContextMenu", with the service's own hint.
  Link(u"Menu", u"ContextMenu");
  Source->Menu->Hint = u"Options";
  // The link alone is not enough: Menus[1] is still false, so CanShow refuses the right button's
  // menu.
  EXPECT_FALSE(Control->HasContextMenu(1));
  Source->Menu->Menus[1] = true;
  EXPECT_TRUE(Control->HasContextMenu(1));
  EXPECT_FALSE(Control->HasContextMenu(0));
  EXPECT_EQ(Control->GetContextMenuHint(), u"Options");
  Control->ShowContextMenu(1, TPoint(5, 5));
  EXPECT_EQ(Source->Menu->Shown, IZSEBindingServiceMenu::KindContext);

  // Left button of a clickable control: only the action's own menu counts.
  Control->GetBindings()->ClearLinks();
  Link(u"Menu", u"Action");
  // Menus[1] is still true from the block above, so the false answer shows that a menu of kind 1
  // does not count for the left button.
  Source->Menu->Menus[0] = false;
  EXPECT_FALSE(Control->HasContextMenu(0));
  Source->Menu->Menus[0] = true;
  EXPECT_TRUE(Control->HasContextMenu(0));
  // The menu service still carries the hint set at the top of the test, and the control has no
  // hint of its own to hide it.
  TZSEHintData data;
  Control->GetHint(TPoint(), data);
  EXPECT_EQ(data.Text, u"Options");  // the action's hint service

  // Right button with an action on "ContextMenu": the action runs.
  Control->GetBindings()->ClearLinks();
  Link(u"Action", u"ContextMenu");
  EXPECT_TRUE(Control->HasContextMenu(1));
  EXPECT_FALSE(Control->HasContextMenu(2));
  // The action was linked just above and has not run before, so a count of 1 means exactly one run
  // for this call.
  Control->ShowContextMenu(1, TPoint(5, 5));
  EXPECT_EQ(Source->Action->Runs, 1);

  // A popup menu takes the right button, and its hint is the context-menu hint.
  auto* menu = Create<TZCLPopupMenu>(nullptr);
  menu->SetHint(u"Popup");
  Control->SetPopupMenu(menu);
  // The action is still linked to "ContextMenu" here, so the popup menu is tested beside it, not
  // in its place.
  EXPECT_TRUE(Control->HasPopupMenu(1));
  EXPECT_FALSE(Control->HasPopupMenu(0));
  EXPECT_EQ(Control->GetContextMenuHint(), u"Popup");
  // The menu is freed while the control still refers to it. If the control kept the pointer, later
  // calls would reach a destroyed object.
  Free(menu);  // the control lets go of it
  EXPECT_EQ(Control->GetPopupMenu(), nullptr);
}

// The left button depends on whether there is an action. Without one it opens the popup menu; once
// "Action" is linked the left button belongs to the action, and the right button still has the
// menu.
TEST_F(ControlInput, AButtonWithNothingToDoOpensItsPopupMenuOnTheLeft) {
  TZSEButton* button = Create<TZSEButton>(nullptr);
  auto* menu = Create<TZCLPopupMenu>(nullptr);
  button->SetPopupMenu(menu);
  EXPECT_TRUE(button->HasContextMenu(0));
  button->GetBindings()->AddLink(Source, u"Action", u"Action");
  EXPECT_FALSE(button->HasContextMenu(0));
  EXPECT_TRUE(button->HasContextMenu(1));
  EXPECT_EQ(button->GetCursor(), crHandPoint);
  // The hold hint comes from the hold action's hint service.
  button->GetBindings()->AddLink(Source, u"Hint", u"ActionOnHold");
  TZSEHintData data;
  button->GetHint(TPoint(), data);
  EXPECT_EQ(data.HoldActionText, u"from the service");
  Free(button);
  Free(menu);
}

// Takes the focus, reporting it through the base.
class TFocusControl : public TZSEControl, public IZSEHandlerFocus {
  ZCL_CLASS(TFocusControl, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEHandlerFocus)
 public:
  using TZSEControl::TZSEControl;
  // The flag is dropped and the base's version without parameters is called, which is how the
  // change of focus gets to OnEnter and OnExit. The interface is also what sets this class apart
  // from a plain control, which FocusIf turns down.
  void FocusChanged(bool) override { TZSEControl::FocusChanged(); }
};

// Both handlers write to one log, so the test can compare the order of the events as well as their
// number.
struct Events {
  std::vector<std::string> Log;
  void Enter(TObject*) { Log.push_back("enter"); }
  void Exit(TObject*) { Log.push_back("exit"); }
};

using ControlForm = ControlsForm;

TEST_F(ControlForm, FocusAndCursor) {
  Events events;
  auto* a = Add<TFocusControl>(0, 0, TSize(20, 10));
  auto* b = Add<TZSEControl>(30, 0, TSize(20, 10));
  a->OnEnter = TNotifyEvent(&events, &Events::Enter);
  a->OnExit = TNotifyEvent(&events, &Events::Exit);
  EXPECT_FALSE(TZSEControl::FocusIf(a, false));
  EXPECT_FALSE(TZSEControl::FocusIf(b, true));  // takes no focus
  EXPECT_TRUE(TZSEControl::FocusIf(a, true));
  // Taking the focus away from the element is what raises the exit event. The log then holds
  // exactly two entries, so the two refused FocusIf calls raised nothing.
  GlobalStateController()->SetFocusedElement(nullptr);
  EXPECT_EQ(events.Log, (std::vector<std::string>{"enter", "exit"}));
  std::vector<TZSEControl*> focusable;
  a->CollectFocusable(focusable);
  b->CollectFocusable(focusable);
  EXPECT_EQ(focusable, std::vector<TZSEControl*>{a});

  SetFrameStrip(b->GetSkin(), 1, 20, 10);
  b->SetCursor(crHandPoint);
  // The result is not used: reading a pixel makes the form draw itself, so b is painted with its
  // new skin before the pointer moves.
  Pixel(0, 0);
  // The point lies inside b, which covers x from 30 to 50 and y from 0 to 10. Screen turns form
  // coordinates into those the headless pointer uses.
  Headless::MouseMove(Screen(35, 5));
  Headless::RunUntilIdle();
  EXPECT_EQ(Form->GetCursorAt(TPoint(35, 5)), crHandPoint);
}

// Fills its whole rectangle green.
class TGreenControl : public TZSEControl {
  ZCL_CLASS(TGreenControl, TZSEControl)
 public:
  using TZSEControl::TZSEControl;
  void DrawContent(TZSERenderBuffer* Target) override { Target->FillRect(GetClientRect(), 0xFF00FF00); }
};

TEST_F(ControlForm, MaskedDrawing) {
  // At this place form x 15 is the control's x 5, where the mask is opaque, and form x 25 is its x
  // 15, where the mask is clear.
  auto* c = Add<TGreenControl>(10, 10, TSize(20, 10));
  // Frame 0 blue, frame 1 the mask: opaque on the left half only.
  SetFrames(c->GetSkin(), 2, 20, 10, [](Integer F, Integer X, Integer) {
    // The channels are given as blue, green, red, alpha, so this pixel reads back as 0xFF0000FF.
    if (F == 0) return TZCLPixel32{255, 0, 0, 255};
    return X < 10 ? TZCLPixel32{255, 255, 255, 255} : TZCLPixel32{0, 0, 0, 0};
  });
  c->GetSkin()->SetMaskFrameIndex(1);
  // Applied to all: the right half is cut away entirely.
  EXPECT_EQ(Pixel(15, 15), 0xFF00FF00u);
  // The shift keeps the alpha byte alone, since the colour of a fully transparent pixel does not
  // matter.
  EXPECT_EQ(Pixel(25, 15) >> 24, 0u);
  // Applied to the content: the background stays whole, the content only on the left.
  c->GetSkin()->SetMaskMode(tmmApplyToContent);
  EXPECT_EQ(Pixel(15, 15), 0xFF00FF00u);
  // With the green content masked off here, the blue of frame 0 shows through.
  EXPECT_EQ(Pixel(25, 15), 0xFF0000FFu);
}

TEST(ControlResources, DpiReachesEveryPublishedResource) {
  auto* c = Create<TZSEButton>(nullptr);
  std::vector<TZCLResource*> found;
  ZSEEnumResourceProperties(c, [&](TZCLResource* R) { found.push_back(R); }, true, TMemberVisibilities{mvPublished});
  // Resources are compared by pointer, so the enumeration must deliver the very objects the button
  // uses. The font with index 2 belongs to the button's font set, which shows that nested
  // resources are visited too.
  for (TZCLResource* r : {static_cast<TZCLResource*>(c->GetFont()), static_cast<TZCLResource*>(c->GetSkin()),
                          static_cast<TZCLResource*>(c->GetFonts()->GetFont(2))})
    EXPECT_NE(std::find(found.begin(), found.end(), r), found.end());
  c->SetCurrentDpi(192);
  c->DpiChanged();
  EXPECT_EQ(c->GetFont()->GetTargetDPI(), 192);
  EXPECT_EQ(c->GetFonts()->GetFont(3)->GetTargetDPI(), 192);
  EXPECT_EQ(c->GetSkin()->GetTargetDPI(), 192);
  // The alpha byte 0x80 must reach the colour resource unchanged along with the red.
  c->SetColor(0x80FF0000);
  EXPECT_EQ(c->GetColorResource()->GetValue(), 0x80FF0000u);
  Free(c);
}

}  // namespace

namespace {

// Counts the container's broadcasts.
class TListeningControl : public TZSEControl {
  ZCL_CLASS(TListeningControl, TZSEControl)
 public:
  using TZSEControl::TZSEControl;
  Integer Loaded = 0, Localized = 0, Margin = 0;
  void SkinLoaded() override { ++Loaded; }
  void LocalizationChanged() override { ++Localized; }
  Integer GetBackdropMargin() override { return Margin; }
};

// Of the margins 3, 7 and 5 the container reports the largest. Hiding the second control leaves 3
// and 5, so the answer drops to 5.
TEST(ControlList, ContainerBroadcasts) {
  auto* container = Create<TZSELayoutContainer>();
  container->SetVisible(true);
  std::vector<TListeningControl*> controls;
  for (Integer margin : {3, 7, 5}) {
    auto* c = Create<TListeningControl>(nullptr);
    c->Margin = margin;
    c->SetParent(container);
    controls.push_back(c);
  }
  container->SkinLoaded();
  container->LanguageChanged();
  EXPECT_EQ(container->GetControlsBackdropMargin(), 7);
  controls[1]->SetVisible(false);  // only visible ones count
  EXPECT_EQ(container->GetControlsBackdropMargin(), 5);
  // The second control is hidden by now, yet the loop expects 144 from it as well: visibility
  // limits the margin, not the DPI broadcast.
  container->SetCurrentDpi(144);
  for (TListeningControl* c : controls) {
    EXPECT_EQ(c->Loaded, 1);
    EXPECT_EQ(c->Localized, 1);
    EXPECT_EQ(c->GetCurrentDpi(), 144);
  }
  Free(container);
}

}  // namespace
