/*
 * Exercises the plugin form wrapper through its whole life: creation, properties, showing,
 * closing, painting and release. The wrapper drives a real form, and an event object in the role
 * of the plugin counts what it is told and decides whether a close may go ahead. The main rule is
 * when the form dies: a hidden one goes at once, a visible or modal one only when the message loop
 * runs. Tests therefore pump messages before they check that it was destroyed, and the wrapper
 * must keep answering with error values afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/TestSupport.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "vcl/VCL.Forms.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zeph/pluginui/ZEPH.Core.UI.Forms.h"

namespace {
// A plugin's form events: records them and answers the close query as told.
class TFormEvents : public TInterfacedObject, public IZEPHUIFormEvents, public IZEPHUIFormEvents3 {
  ZCL_CLASS(TFormEvents, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHUIFormEvents, IZEPHUIFormEvents3)
 public:
  // Zero refuses the close, so a test must set it to let a form be closed through the query.
  LongBool CloseAnswer = 0;
  Integer Created = 0, Destroyed = 0, Localized = 0;
  std::vector<Integer> Styles;
  std::function<void(IZEPHUIForm*)> Activated;

  void OnActivated(IZEPHUIForm* Sender) override {
    if (Activated) Activated(Sender);
  }
  void OnDeactivated(IZEPHUIForm*) override {}
  void OnCreated(IZEPHUIForm*) override { ++Created; }
  void OnDestroyed(IZEPHUIForm*) override { ++Destroyed; }
  void OnCloseQuery(IZEPHUIForm*, LongBool& CanClose) override { CanClose = CloseAnswer; }
  void OnLocalize(IZEPHUIForm*) override { ++Localized; }
  void OnStyleChanged(IZEPHUIForm*, Integer Style) override { Styles.push_back(Style); }
  void OnShortCut(IZEPHUIForm*, Word, Integer, LongBool&) override {}
};

class PluginFormTest : public ::testing::Test {
 protected:
  void SetUp() override { Events = IPtr<TFormEvents>(Create<TFormEvents>()); }
  // Every form made here reports to the same Events object, so its counters add up over all forms
  // of a test.
  IPtr<TZEPHUIFormControl> NewForm() {
    return IPtr<TZEPHUIFormControl>(
        Create<TZEPHUIFormControl>(nullptr, static_cast<IInterface*>(Events.get()), nullptr, 0));
  }
  IPtr<TFormEvents> Events;
};
}  // namespace

TEST_F(PluginFormTest, NewFormHasItsDefaultsAndBorderProperties) {
  auto form = NewForm();
  EXPECT_EQ(Events->Created, 1);
  EXPECT_EQ(form->AsForm()->GetWidth(), 320);
  EXPECT_EQ(form->AsForm()->GetHeight(), 240);
  EXPECT_EQ(form->AsForm()->GetFont()->GetHeight(), -11);

  // Id, value written, value read back. Style 7 is out of range and falls back to 0, while 3 and 5
  // are kept. Icons 15 is binary 1111 and comes back as 7, binary 0111, because the unknown top
  // bit is dropped.
  const struct {
    Integer Id, Write, Read;
  } cases[] = {
      {ZEPH_UI_FORM_PROP_BORDER_STYLE, 7, 0}, {ZEPH_UI_FORM_PROP_BORDER_STYLE, 3, 3},
      {ZEPH_UI_FORM_PROP_BORDER_STYLE, 5, 5}, {ZEPH_UI_FORM_PROP_BORDER_ICONS, 15, 7},
      {ZEPH_UI_FORM_PROP_BORDER_ICONS, 2, 2}, {ZEPH_UI_FORM_PROP_CLOSE_BY_ESCAPE, 1, 1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(form->SetValueAsInt32(c.Id, c.Write), S_OK) << c.Id;
    Integer value = -1;
    ASSERT_EQ(form->GetValueAsInt32(c.Id, value), S_OK) << c.Id;
    EXPECT_EQ(value, c.Read) << c.Id << " " << c.Write;
  }
  // The loop left style 5 in place, so the bad value is written again to see which border the real
  // form falls back to.
  ASSERT_EQ(form->SetValueAsInt32(ZEPH_UI_FORM_PROP_BORDER_STYLE, 7), S_OK);
  EXPECT_EQ(form->AsForm()->GetBorderStyle(), bsSizeable);
  EXPECT_EQ(form->Release(0), S_OK);
}

TEST_F(PluginFormTest, ReleaseFreesAHiddenFormAtOnceAndAVisibleOneFromTheLoop) {
  auto hidden = NewForm();
  ASSERT_EQ(hidden->Release(0), S_OK);
  EXPECT_EQ(Events->Destroyed, 1);
  TZEPHUIPlacement p{};
  // The wrapper is still referenced although its form is gone.
  EXPECT_EQ(hidden->GetPlacement(p), E_HANDLE);

  auto shown = NewForm();
  ASSERT_EQ(shown->SetValueAsInt32(ZEPH_UI_PROP_VISIBLE, 1), S_OK);
  ASSERT_EQ(shown->Release(0), S_OK);
  // Still 1 from the hidden form: Release has returned, but the visible form waits for the loop.
  // The next ProcessMessages raises the count to 2.
  EXPECT_EQ(Events->Destroyed, 1);
  Application->ProcessMessages();
  EXPECT_EQ(Events->Destroyed, 2);
  EXPECT_EQ(shown->GetControlCount(), -1);
}

// The close query would refuse: the release still ends the loop.
TEST_F(PluginFormTest, ReleaseDuringShowModalEndsTheLoopWithCancel) {
  auto form = NewForm();
  Events->CloseAnswer = 0;
  struct TShown {
    TZEPHUIFormControl* Form;
    bool Released = false;
  } shown{form.get()};
  // Released from inside the modal loop, once it waits for messages.
  Application->OnIdle = TIdleEvent(
      &shown, +[](TShown* Data, TObject*, bool& Done) {
        // Asks for further idle calls instead of letting the loop sleep. Idle can therefore run
        // several times, and the Released flag keeps the release to a single call.
        Done = false;
        if (Data->Released) return;
        Data->Released = true;
        EXPECT_EQ(Data->Form->Release(0), S_OK);
      });
  // 2 is the modal result for cancel. The call returns at all only because Release skips the close
  // query, which would have refused.
  EXPECT_EQ(form->ShowModal(), 2);
  // The handler points at a local variable of this test, so it must be removed before that goes
  // out of scope.
  Application->OnIdle = nullptr;
  EXPECT_TRUE(shown.Released);
  Application->ProcessMessages();
  EXPECT_EQ(Events->Destroyed, 1);
}

TEST_F(PluginFormTest, AgreedCloseOfANonModalFormReleasesIt) {
  auto form = NewForm();
  ASSERT_EQ(form->SetValueAsInt32(ZEPH_UI_PROP_VISIBLE, 1), S_OK);
  Events->CloseAnswer = 0;
  // Close reports S_OK even when the plugin refuses. Only the form's visibility shows the outcome.
  ASSERT_EQ(form->Close(), S_OK);
  EXPECT_TRUE(form->AsForm()->GetVisible());  // refused
  Events->CloseAnswer = 1;
  ASSERT_EQ(form->Close(), S_OK);
  Application->ProcessMessages();
  EXPECT_EQ(Events->Destroyed, 1);
}

TEST_F(PluginFormTest, BorderWidthIsKeptIn96DpiUnitsAndInsetsTheControls) {
  auto form = NewForm();
  TZEPHUIForm* f = form->AsForm();
  ASSERT_EQ(form->SetValueAsInt32(ZEPH_UI_FORM_PROP_BORDER_WIDTH, 10), S_OK);
  TZCLPanel* panel = Create<TZCLPanel>(static_cast<TComponent*>(f));
  panel->SetParent(f);
  panel->SetAlign(alClient);
  // The stored width is scaled to the form's resolution: 10 gives 10 pixels at 96 dpi, 15 at 144
  // and 20 at 192.
  EXPECT_EQ(panel->GetLeft(), MulDiv(10, f->GetPixelsPerInch(), 96));
  // Doubles the resolution. The property must still read 10 while the panel's inset grows, so a
  // scaled value must never be written back into the property.
  static_cast<TCustomForm*>(f)->ScaleForPPI(f->GetPixelsPerInch() * 2);
  Integer value = -1;
  ASSERT_EQ(form->GetValueAsInt32(ZEPH_UI_FORM_PROP_BORDER_WIDTH, value), S_OK);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(panel->GetLeft(), MulDiv(10, f->GetPixelsPerInch(), 96));
  EXPECT_EQ(form->Release(0), S_OK);
}

TEST_F(PluginFormTest, ShowingLocalizesAgainAndAStyleChangeIsTold) {
  auto form = NewForm();
  // Creation may already have localized the form, so the check compares with this count and not
  // with zero.
  const Integer before = Events->Localized;
  form->AsForm()->Show();
  EXPECT_GT(Events->Localized, before);
  form->AsForm()->Changed(ZCLAppChangeDarkMode);
  // The plugin is told 1 for dark and 0 for light. A change of target DPI goes through the same
  // Changed call but must not add a style report.
  EXPECT_EQ(Events->Styles, std::vector<Integer>{TZCLApplication::IsDarkMode() ? 1 : 0});
  form->AsForm()->Changed(ZCLAppChangeTargetDPI);
  EXPECT_EQ(Events->Styles.size(), 1u);
  form->AsForm()->Hide();
  EXPECT_EQ(form->Release(0), S_OK);
}

namespace {
// A plugin that paints its own form: records each paint and fills a corner.
class TPaintingEvents : public TFormEvents, public IZEPHUIDrawEvents {
  ZCL_CLASS(TPaintingEvents, TFormEvents)
  RTL_INTERFACES(TFormEvents, IZEPHUIDrawEvents)
 public:
  std::vector<TRect> Painted;
  void OnPaint(IInterface*, HDC DC, const TRect& Rect) override {
    Painted.push_back(Rect);
    TCanvas canvas;
    canvas.SetHandle(DC);
    canvas.GetBrush()->SetColor(clRed);
    canvas.FillRect(TRect(0, 0, 4, 4));
    // The device context is only lent for this call, so the canvas has to let go of it before it
    // is destroyed.
    canvas.SetHandle(nullptr);
  }
};
}  // namespace

TEST_F(PluginFormTest, APluginPaintsOnItsFormAfterTheForm) {
  IPtr<TPaintingEvents> events(Create<TPaintingEvents>());
  // The object is passed in as a form events object, so the form has to find the drawing interface
  // on it by asking.
  IPtr<TZEPHUIFormControl> form(
      Create<TZEPHUIFormControl>(nullptr, static_cast<IInterface*>(static_cast<TFormEvents*>(events.get())), nullptr, 0));
  form->AsForm()->Show();
  form->AsForm()->Repaint();
  ASSERT_FALSE(events->Painted.empty());
  // The plugin is given the whole client area, not just the corner it fills. The last paint is
  // compared, since showing may already have caused earlier ones.
  EXPECT_EQ(events->Painted.back(), form->AsForm()->GetClientRect());
  form->AsForm()->Hide();
  EXPECT_EQ(form->Release(0), S_OK);
}

// A component taken off the form is no longer reached through links made while it was on it.
TEST_F(PluginFormTest, AComponentTakenOffTheFormLosesItsLinks) {
  auto form = NewForm();
  TComponent* part = Create<TComponent>(form->AsForm());
  TComponent* ref = nullptr;
  // The link keeps the address of ref in order to clear it later, so ref has to stay in place for
  // as long as the link exists.
  TZCLObjectLinks::RegisterWeakReference(part, ref);
  TZCLObjectLinks::RegisterExtension(part, IPtr<IInterface>(static_cast<IZEPHUIFormEvents*>(Events.get())));
  ASSERT_TRUE(TZCLObjectLinks::GetExtension<IZEPHUIFormEvents>(part));

  // Removal alone must cut both links while the component is still alive. It also ends the form's
  // ownership, which is why the test frees the part itself.
  form->AsForm()->RemoveComponent(part);
  EXPECT_EQ(ref, nullptr);
  EXPECT_FALSE(TZCLObjectLinks::GetExtension<IZEPHUIFormEvents>(part));
  Free(part);
  EXPECT_EQ(form->Release(0), S_OK);
}
