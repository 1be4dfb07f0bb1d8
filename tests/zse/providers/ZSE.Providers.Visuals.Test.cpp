/*
 * Tests the visualization provider: how it turns peaks into levels, cycles through registered
 * visualizations, builds its menu and runs its full-screen form. Fake visualizations are
 * registered with the provider's service, and a frame source supplies the peaks on each data tick.
 * Tests then drive the provider by core message numbers, by its binding services or directly, and
 * read the current name, the form or drawn pixels. Window work is queued, so many checks first run
 * the headless loop until it is idle. Monitors, recorded clicks and the application's main form
 * outlive a single test and are reset where they are used.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "ProviderTestSupport.h"
#include "os/OS.Windows.h"
#include "zse/providers/ZSE.Providers.Visuals.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.MUI.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zse/engine/ZSE.Forms.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "os/OS.Gdi.h"
#include "os/OS.Monitors.h"
#include "os/backends/headless/OS.Headless.h"

namespace {

// A visualization that draws nothing and records the clicks passed on to it.
class TFakeVisualization : public TInterfacedObject, public IZEPHExtensionEmbeddedVisualization {
  ZCL_CLASS(TFakeVisualization, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionEmbeddedVisualization)
 public:
  explicit TFakeVisualization(const String& AName) : FName(AName) {}
  Cardinal GetFlags() override { return 0; }
  // By refusing to name a maximum size it leaves the picture as large as the display, which the
  // full-screen test relies on when it compares the image width with the form's.
  HRESULT GetMaxDisplaySize(Integer&, Integer&) override { return E_NOTIMPL; }
  HRESULT GetName(IPtr<IZEPHString>& Name) override {
    Name = MakePluginString(FName);
    return S_OK;
  }
  HRESULT Initialize(Integer, Integer) override { return S_OK; }
  void Finalize() override {}
  void Click(Integer X, Integer Y, Integer Button) override { Clicks.push_back({X, Y, Button}); }
  void Draw(HDC, const TZEPHVisualData*) override {}
  void Resize(Integer, Integer) override {}

  // Shared by all instances and kept between tests, so a test that counts clicks must clear it
  // first.
  static inline std::vector<std::array<Integer, 3>> Clicks;

 private:
  String FName;
};

// Draws two pixels, black then white, at most: every display stretches them.
class TTwoPixelVisualization : public TFakeVisualization {
  ZCL_CLASS(TTwoPixelVisualization, TFakeVisualization)
 public:
  using TFakeVisualization::TFakeVisualization;
  // The picture stays 2 by 1 whatever the size of the display, so what the form shows must have
  // been stretched.
  HRESULT GetMaxDisplaySize(Integer& Width, Integer& Height) override {
    Width = 2;
    Height = 1;
    return S_OK;
  }
  void Draw(HDC DC, const TZEPHVisualData*) override {
    SetPixel(DC, 0, 0, 0x000000);
    SetPixel(DC, 1, 0, 0xFFFFFF);
  }
};

// Hands out the peaks it holds as the next frame.
class TFrameSource : public TObject {
  ZCL_CLASS(TFrameSource, TObject)
 public:
  // Has the signature of the provider's OnGetData event; Peaks[0] is the left channel and Peaks[1]
  // the right.
  void GetData(TObject*, TZEPHVisualData& Data, Integer) {
    Data.Peaks[0] = Left;
    Data.Peaks[1] = Right;
  }
  // Tests set these between ticks; the next DataTick picks them up.
  Single Left = 0, Right = 0;
};

// Builds a provider on top of the player fixture and feeds it from Source. Source is declared
// before Provider and so outlives it, which matters because the event holds a pointer to it.
class VisualProvider : public TPlayerFixture {
 protected:
  void SetUp() override {
    TPlayerFixture::SetUp();
    Provider.reset(Create<TZSEProviderVisual>(nullptr));
    Provider->OnGetData = {&Source, &TFrameSource::GetData};
  }
  void TearDown() override {
    // The provider goes first, then the loop runs so that a form released by it is really freed,
    // and only then is the player taken down.
    Provider.reset();
    Headless::RunUntilIdle();  // frees a released full-screen form
    TPlayerFixture::TearDown();
  }
  // The local pointer holds the object only during registration; after that the service keeps it
  // alive.
  void AddVisualization(const String& Name) {
    IPtr<IInterface> vis(static_cast<IZEPHExtensionEmbeddedVisualization*>(Create<TFakeVisualization>(Name)));
    Provider->GetService()->RegisterExtension(vis.get());
  }
  // The provider's text value is the name of the current visualization, and it is empty when none
  // is selected.
  String Current() { return Provider->GetTextValue(); }
  // Calls the provider's message handler directly, without going through the core. The result is
  // dropped, as the tests judge a command by the state it leaves.
  void Send(Cardinal Message) {
    HRESULT result = E_NOTIMPL;
    Provider->CoreMessage(Message, 0, nullptr, result);
  }

  TFrameSource Source;
  TOwned<TZSEProviderVisual> Provider{nullptr, &Free};
};

// The display value is served by the provider itself, while both level services share one class
// and differ only in their channel.
TEST_F(VisualProvider, EachServiceHasItsOwnClass) {
  EXPECT_EQ(
      ServiceClasses(Provider.get(), {u"ContextMenu", u"DisplayValue", u"FullScreen", u"LevelL", u"LevelR"}),
      (TNames{u"TZSEProviderVisualServiceMenu", u"TZSEProviderVisual", u"TZSEProviderVisualServiceFullScreenState",
              u"TZSEProviderVisualServiceLevel", u"TZSEProviderVisualServiceLevel"}));
}

// A level is the peak times 100, rounded to the nearest integer and held between 0 and 3000.
// Halves go to the even neighbour: 0.625 gives 62.5 and so 62, while 0.375 gives 37.5 and so 38.
// 40.0 would be 4000 and stops at 3000, as infinity does; negative peaks and NaN of either sign
// give 0.
TEST_F(VisualProvider, PeaksGiveLevels) {
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  const struct {
    Single Left, Right;
    Integer LevelL, LevelR;
  } cases[] = {{0.5f, 1.2f, 50, 120},
               {40.0f, -1.0f, 3000, 0},
               {nan, 0.625f, 0, 62},
               {0.375f, -nan, 38, 0},
               {std::numeric_limits<Single>::infinity(), 0, 3000, 0}};
  TAttached client(Provider.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.LevelL);
    Source.Left = c.Left;
    Source.Right = c.Right;
    // Calls the tick directly, so no timer has to elapse.
    Provider->DataTick();
    EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(Provider.get(), u"LevelL")->GetIntegerValue(), c.LevelL);
    EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(Provider.get(), u"LevelR")->GetIntegerValue(), c.LevelR);
    // Both names are announced on every tick, even for a level that did not change: in the last
    // case the right one is 0 as before.
    EXPECT_EQ(client.Take(), (TNames{u"LevelL", u"LevelR"}));
  }
}

// The data timer costs work only while someone listens: it is off after creation, on with the
// first client and off again once that client is gone.
TEST_F(VisualProvider, DataTimerRunsOnlyWhileBound) {
  EXPECT_FALSE(Provider->GetDataTimer()->GetEnabled());
  {
    TAttached client(Provider.get());
    EXPECT_TRUE(Provider->GetDataTimer()->GetEnabled());
  }
  EXPECT_FALSE(Provider->GetDataTimer()->GetEnabled());
}

// The interval is kept between 1 and 60: 0 becomes 1, 100 becomes 60, and 15 passes unchanged.
TEST_F(VisualProvider, AutoSwitchIntervalIsClampedToAnHour) {
  const Integer cases[][2] = {{0, 1}, {100, 60}, {15, 15}};
  for (const auto& c : cases) {
    Provider->SetAutoSwitchInterval(c[0]);
    EXPECT_EQ(Provider->GetAutoSwitchInterval(), c[1]);
  }
}

// "None" is a station of the cycle. Message 12 steps forward, so after "two" comes the empty name
// and then "one" again; 13 steps back, from "one" to none and on to "two". Message 58 stops and 57
// starts the one that was stopped, which is why "two" returns and not the first.
TEST_F(VisualProvider, CommandsCycleStopAndStart) {
  AddVisualization(u"one");
  AddVisualization(u"two");
  const struct {
    Cardinal Message;
    const Char* Shown;
  } steps[] = {{12, u"one"}, {12, u"two"}, {12, u""},    {12, u"one"}, {13, u""},
               {13, u"two"}, {58, u""},    {57, u"two"}, {58, u""},    {57, u"two"}};
  for (const auto& s : steps) {
    Send(s.Message);
    EXPECT_EQ(Current(), s.Shown) << s.Message;
  }
}

// With nothing registered there is nothing to select, so the action leaves full screen off.
TEST_F(VisualProvider, FullScreenNeedsAVisualizationAndTheActionToggles) {
  IPtr<IZSEBindingServiceAction> action = Service<IZSEBindingServiceAction>(Provider.get(), u"FullScreen");
  action->Execute();
  EXPECT_FALSE(Provider->GetFullScreen());
  AddVisualization(u"one");
  action->Execute();  // selects the first through the next command
  EXPECT_EQ(Current(), u"one");
  EXPECT_TRUE(Provider->GetFullScreen());
  action->Execute();  // the action toggles
  EXPECT_FALSE(Provider->GetFullScreen());
  action->Execute();
  EXPECT_TRUE(Provider->GetFullScreen());
  // Stopping the visualization also ends full screen, since there is nothing left to show.
  Send(58);
  EXPECT_FALSE(Provider->GetFullScreen());
}

// Entry 0 is "None" with tag -1, and the visualizations follow in the order they were registered.
// Each round clicks an entry of the menu built in the round before, then builds the same popup
// again. The count must stay at 3, which shows that building replaces the old entries and does not
// add to them.
TEST_F(VisualProvider, MenuChoosesTheVisualization) {
  AddVisualization(u"one");
  AddVisualization(u"two");
  IPtr<IZSEBindingServiceMenu> menu = Service<IZSEBindingServiceMenu>(Provider.get(), u"ContextMenu");
  EXPECT_TRUE(menu->CanShow(IZSEBindingServiceMenu::KindContext));
  EXPECT_EQ(Service<IZSEBindingServiceHint>(Provider.get(), u"ContextMenu")->GetHint(),
            GetActionText(u"Visuals.VisualMenu"));
  TOwned<TPopupMenu> popup(Create<TPopupMenu>(nullptr), &Free);
  const struct {
    Integer Choose;  // the entry chosen before the menu is built again
    const Char* Shown;
    Integer Checked;
  } steps[] = {{-1, u"", 0}, {2, u"two", 2}, {1, u"one", 1}, {0, u"", 0}};
  for (const auto& s : steps) {
    // The first round has no menu yet, so -1 skips the click.
    if (s.Choose >= 0) popup->GetItems()->GetItem(s.Choose)->Click();
    EXPECT_EQ(Current(), s.Shown);
    Provider->BuildMenu(popup.get());
    TMenuItem* items = popup->GetItems();
    // Stops the test here if the count is wrong, because the lines below index the entries.
    ASSERT_EQ(items->GetCount(), 3);
    EXPECT_EQ(items->GetItem(0)->GetCaption(), u"None");
    EXPECT_EQ(items->GetItem(0)->GetTag(), -1);
    EXPECT_EQ(items->GetItem(2)->GetCaption(), u"two");
    // Exactly one entry carries both marks, the current one, or "None" when nothing is selected.
    for (Integer i = 0; i < 3; ++i) {
      EXPECT_EQ(items->GetItem(i)->GetChecked(), i == s.Checked) << i;
      EXPECT_EQ(items->GetItem(i)->GetDefault(), i == s.Checked) << i;
    }
  }
}

// A skin window showing the visualization, as a visual display answers the provider.
class TFullScreenClient : public TInterfacedObject, public IZSEBindingClient, public IZSEBindingClientVisualFullScreen {
  // Attached to the provider as a binding client, it also answers which window the full screen is
  // opened from.
  RTL_INTERFACES(TInterfacedObject, IZSEBindingClient, IZSEBindingClientVisualFullScreen)
 public:
  explicit TFullScreenClient(HWND AWindow) : FWindow(AWindow) {}
  void Changed(TComponent*, const String&) override {}
  HWND GetFullScreenWindow() override { return FWindow; }

 private:
  HWND FWindow;
};

// Opened from a skin window on the second monitor, the full screen stays there when the
// displays change: the monitor is the one chosen as it opened, not chosen again (the full-screen
// form is the active window then, and the choice would fall back to the main form's monitor).
TEST_F(VisualProvider, FullScreenKeepsItsMonitorThroughADisplayChange) {
  SetMonitors(THeadlessConfig::Dual(96, 96).Monitors);
  const TRect second = Screen->GetMonitors(1)->GetBoundsRect();
  TOwned<TForm> skinWindow(TCustomForm::CreateNew<TForm>(nullptr), &Free);
  // An offset of 50 from the corner puts the window inside the second monitor, away from the edge
  // it shares with the first.
  skinWindow->SetBounds(second.Left + 50, second.Top + 50, 200, 150);
  skinWindow->Show();
  skinWindow->SetFocus();
  // Showing and focusing take effect in the loop, and the active form is checked right after.
  Headless::RunUntilIdle();
  ASSERT_EQ(Screen->GetActiveForm(), skinWindow.get());
  IPtr<IZSEBindingClient> client(Create<TFullScreenClient>(skinWindow->GetHandle()));
  Provider->GetBinding()->AddClient(client.get());
  AddVisualization(u"one");
  // With -1 no monitor is fixed by number, so it is derived from the window the client names.
  Provider->SetFullScreenMonitorNumber(-1);
  Provider->SetFullScreen(true);
  TZSEFullScreenVisualDisplay* form = Provider->GetFullScreenForm();
  ASSERT_NE(form, nullptr);
  Headless::RunUntilIdle();
  EXPECT_EQ(form->GetBoundsRect(), second);
  // Setting the same layout again is enough to trigger a display change; the bounds are equal, so
  // a moved form could only come from a new choice of monitor.
  SetMonitors(THeadlessConfig::Dual(96, 96).Monitors);
  Headless::RunUntilIdle();
  EXPECT_EQ(form->GetBoundsRect(), second);
  Provider->SetFullScreen(false);
  // The client refers to the skin window's handle, so it is detached before that window is freed.
  // The single monitor is restored for the tests that follow.
  Provider->GetBinding()->RemoveClient(client.get());
  SetMonitors(THeadlessConfig::Single(96).Monitors);
}

// Follows one full-screen form from opening to leaving: its bounds, its clicks, its cursor, and
// then two ways out, by Escape and by a data reset.
TEST_F(VisualProvider, FullScreenFormCoversTheMonitorAndLeavesThroughTheCore) {
  AddVisualization(u"one");
  TFakeVisualization::Clicks.clear();
  Service<IZSEBindingServiceAction>(Provider.get(), u"FullScreen")->Execute();
  TZSEFullScreenVisualDisplay* form = Provider->GetFullScreenForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->GetVisible());
  EXPECT_EQ(form->GetBoundsRect(), Screen->GetMonitors(0)->GetBoundsRect());
  form->SetBounds(10, 10, 100, 100);  // the form stays over its monitor
  EXPECT_EQ(form->GetBoundsRect(), Screen->GetMonitors(0)->GetBoundsRect());
  EXPECT_EQ(Provider->GetImageSize().cx, form->GetWidth());  // the form is a display of the provider
  EXPECT_TRUE(Sent("8199:4127"));

  // A left click reaches the visualization at its place; a right click does not: it opens the
  // form's menu, which the Escape queued behind it closes.
  const TPoint origin = form->ClientToScreen(TPoint(0, 0));
  // Half the width and a quarter of the height are different fractions, so swapped or unscaled
  // coordinates would show up below.
  Headless::Click(TPoint(origin.X + form->GetWidth() / 2, origin.Y + form->GetHeight() / 4));
  Headless::Click(TPoint(origin.X + 1, origin.Y + 1), TMouseButton::Right);
  Headless::KeyPress(VK_ESCAPE);
  Headless::RunUntilIdle();
  // The Escape was used up by the open menu, so it did not end full screen.
  EXPECT_TRUE(Provider->GetFullScreen());
  ASSERT_EQ(TFakeVisualization::Clicks.size(), 1u);
  // One pixel of tolerance allows for rounding on the way from screen to picture coordinates.
  EXPECT_NEAR(TFakeVisualization::Clicks[0][0], form->GetWidth() / 2, 1);
  EXPECT_NEAR(TFakeVisualization::Clicks[0][1], form->GetHeight() / 4, 1);
  // Button 0 is the left one.
  EXPECT_EQ(TFakeVisualization::Clicks[0][2], 0);

  // The cursor goes 2 s after the mouse last moved.
  Headless::MouseMove(TPoint(origin.X + 5, origin.Y + 5));
  Headless::RunUntilIdle();
  EXPECT_EQ(form->GetCursor(), crDefault);
  // After 1000 ms the cursor is still the default; another 1500 ms make 2500 in total, past the
  // limit, and it is gone.
  Advance(1000);
  EXPECT_EQ(form->GetCursor(), crDefault);
  Advance(1500);
  EXPECT_EQ(form->GetCursor(), -25);

  // Escape sets the core's property, which the provider hears and leaves full screen.
  Headless::KeyPress(27);
  // Leaving runs through messages, so the form is gone only after the loop has handled them.
  Headless::RunUntilIdle();
  EXPECT_FALSE(Provider->GetFullScreen());
  EXPECT_EQ(Provider->GetFullScreenForm(), nullptr);
  // Leaving full screen does not deselect the visualization.
  EXPECT_EQ(Current(), u"one");

  // A reset of the form's visual data leaves full screen the same way.
  Provider->SetFullScreen(true);
  ASSERT_NE(Provider->GetFullScreenForm(), nullptr);
  Provider->GetFullScreenForm()->ResetData();
  Headless::RunUntilIdle();
  EXPECT_FALSE(Provider->GetFullScreen());
  EXPECT_EQ(Provider->GetFullScreenForm(), nullptr);
}

// A skin form that counts the wheel messages it receives.
class TWheelCountingForm : public TZSEForm {
  ZCL_CLASS(TWheelCountingForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;
  std::vector<std::pair<WPARAM, LPARAM>> Wheels;

 protected:
  // Records the message and still passes it on, so the form behaves as it would without the
  // counting.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_MOUSEWHEEL) Wheels.emplace_back(Message.WParam, Message.LParam);
    TZSEForm::WndProc(Message);
  }
};

TEST_F(VisualProvider, FullScreenFormIsASkinFormWithAnEmptyCursorAndGivesTheWheelToASkinMainForm) {
  // The test creates the main form itself and needs to see the state before there is one, so it
  // cannot run in a program that already has one.
  if (!Application || Application->GetMainForm()) GTEST_SKIP() << "the program has a main form already";
  AddVisualization(u"one");
  Provider->SetFullScreen(true);
  TZSEFullScreenVisualDisplay* form = Provider->GetFullScreenForm();
  ASSERT_NE(form, nullptr);
  {
    IPtr<IZSEForm> skinForm;
    EXPECT_TRUE(Supports(static_cast<TObject*>(form), skinForm));
  }
  // Cursor -25 is the program's own, fully transparent; a second full screen reuses it.
  const HCURSOR none = Screen->GetCursors(-25);
  EXPECT_NE(none, Screen->GetCursors(crDefault));
  Provider->SetFullScreen(false);
  Headless::RunUntilIdle();
  Provider->SetFullScreen(true);
  form = Provider->GetFullScreenForm();
  ASSERT_NE(form, nullptr);
  // The same handle after a second opening shows that the cursor was not created anew.
  EXPECT_EQ(Screen->GetCursors(-25), none);

  // Without a main form the form keeps the wheel; a skin main form gets it as it came.
  const WPARAM wParam = static_cast<WPARAM>(MAKELPARAM(MK_CONTROL, 120));
  const LPARAM lParam = MAKELPARAM(20, 30);
  form->Perform(WM_MOUSEWHEEL, wParam, lParam);
  // The first form created through Application becomes its main form.
  auto* main = static_cast<TWheelCountingForm*>(Application->CreateForm(TWheelCountingForm::StaticClass()));
  ASSERT_EQ(Application->GetMainForm(), main);
  // The wheel message sent before this form existed is not delivered later.
  EXPECT_TRUE(main->Wheels.empty());
  form->Perform(WM_MOUSEWHEEL, wParam, lParam);
  ASSERT_EQ(main->Wheels.size(), 1u);
  EXPECT_EQ(main->Wheels[0], (std::pair<WPARAM, LPARAM>(wParam, lParam)));
  // Full screen ends before the main form is freed, so the full-screen form does not outlive the
  // form it passes the wheel to.
  Provider->SetFullScreen(false);
  Free(main);
  Headless::RunUntilIdle();
}

// The full-screen form stretches the picture smoothly or by nearest pixels, as SmoothStretch says.
TEST_F(VisualProvider, FullScreenStretchesAsSmoothStretchSays) {
  IPtr<IInterface> vis(static_cast<IZEPHExtensionEmbeddedVisualization*>(Create<TTwoPixelVisualization>(u"two")));
  Provider->GetService()->RegisterExtension(vis.get());
  Provider->SetFullScreen(true);
  TZSEFullScreenVisualDisplay* form = Provider->GetFullScreenForm();
  ASSERT_NE(form, nullptr);
  // The image keeps the size the visualization named, not that of the form.
  ASSERT_EQ(Provider->GetImageSize(), (TSize{2, 1}));
  // Draws one frame into the image. Both passes below paint this same frame, so they can differ
  // only in the way it is stretched.
  Provider->DataTick();
  for (const bool smooth : {true, false}) {
    SCOPED_TRACE(smooth);
    Provider->SetSmoothStretch(smooth);
    TZCLDib dib(form->GetClientWidth(), form->GetClientHeight());
    form->PaintTo(dib.GetDC(), 0, 0);
    Integer greys = 0, blacks = 0, whites = 0;
    // One row through the middle is enough, as the picture differs only from left to right.
    const Integer y = form->GetClientHeight() / 2;
    for (Integer x = 0; x < form->GetClientWidth(); ++x) {
      // Pixels lie row by row, so the index is y times the width plus x. Black, white and their
      // mixtures have equal channels, so green alone tells them apart.
      const TZCLPixel32 p = dib.GetColors()[y * form->GetClientWidth() + x];
      if (p.G == 0) ++blacks;
      else if (p.G == 255) ++whites;
      else ++greys;
    }
    EXPECT_GT(blacks, 0);
    EXPECT_GT(whites, 0);
    // Smooth stretching mixes the two pixels into greys where they meet; taking the nearest pixel
    // yields only pure black and white.
    EXPECT_EQ(greys > 0, smooth) << greys;
  }
  Provider->SetFullScreen(false);
}

// While the picture is on the full-screen form, drawing into a skin gives opaque black.
TEST_F(VisualProvider, WhileFullScreenSkinImagesAreBlack) {
  AddVisualization(u"one");
  Provider->SetFullScreen(true);
  ASSERT_TRUE(Provider->GetFullScreen());
  TOwned<TZSERenderBuffer> target(TZSERenderBuffer::New(4, 4), &Free);
  // Starts with opaque white, so the black found below must have been painted by Draw.
  target->FillRect(TRect(0, 0, 4, 4), 0xFFFFFFFF);
  Provider->Draw(target.get(), TRect(0, 0, 4, 4));
  // The pixel in column 2 of row 2, index 10 of the 16.
  const TZCLPixel32 pixel = target->GetColors()[2 * 4 + 2];
  EXPECT_EQ(pixel.R + pixel.G + pixel.B, 0);
  EXPECT_EQ(pixel.A, 255);
  Provider->SetVisualization(nullptr);  // no visualization, no full screen
  EXPECT_FALSE(Provider->GetFullScreen());
}

}  // namespace
