/*
 * Drives forms on the headless backend and checks how they store their place, stream their sizes,
 * scale between DPIs, take over fonts, react to keys, stay on top and attach dialogs to a foreign
 * window. A test typically gets its form from NewForm, changes it through setters, Perform or a
 * text stream, and compares bounds, PPI or results. Probe controls write the scaling messages they
 * receive into one shared list, which has to be cleared just before the scaling under test. The
 * expected numbers rest on a 1920 by 1080 monitor at 96 DPI. Application-wide settings, such as
 * the target DPI, have to be put back before a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "UiTestSupport.h"
#include "os/OS.Input.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "os/OS.Monitors.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {

// Shared by the probes of a test and in order of arrival, so that nesting can be read from it.
// Entries outlive the controls they name, so the pointers serve for comparison and must not be
// followed.
std::vector<std::pair<TObject*, UINT>> GBrackets;

// Records the scale-change bracket as it reaches it.
class TBracketProbe : public TZCLCustomControl {
  ZCL_CLASS(TBracketProbe, TZCLCustomControl)
 public:
  using TZCLCustomControl::TZCLCustomControl;

 protected:
  // The entry is made before the inherited handling runs, so the list shows when a message
  // arrived, not when its handling ended.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_ZCL_SCALECHANGING || Message.Msg == WM_ZCL_SCALECHANGED)
      GBrackets.emplace_back(this, Message.Msg);
    inherited::WndProc(Message);
  }
};

class TEscapeForm : public TZCLForm {
  ZCL_CLASS(TEscapeForm, TZCLForm)
 public:
  using TZCLForm::TZCLForm;
  // Can be switched while the form is showing, so one form can first refuse Escape and then accept
  // it.
  bool AllowEscape = false;
  bool CanCloseByEscape() override { return AllowEscape; }
};

// Reads a form's text (the streaming's text form) into Form.
void ReadFormText(TComponent* Form, const char* Text) {
  TMemoryStream source;
  source.Write(Text, Integer(strlen(Text)));
  // Writing leaves the position at the end, so each of the two streams is rewound before it is
  // read; otherwise the reader would find no data.
  source.SetPosition(0);
  TMemoryStream binary;
  ObjectTextToBinary(&source, &binary);
  binary.SetPosition(0);
  // The component is read into the existing Form, so there is no new instance to free.
  ReadComponent(&binary, Form);
}

// The form has no component owner; the returned TOwned alone frees it. The name matters to the
// position tests, because it is the section of the INI file: two forms with the same name share
// one stored place.
template <class T = TZCLForm>
TOwned<T> NewForm(const String& Name = u"TestForm") {
  TOwned<T> form(TCustomForm::CreateNew<T>(nullptr));
  form->SetName(Name);
  return form;
}

TEST(ZclForms, PositionIsStoredAt96Dpi) {
  std::unique_ptr<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  {
    auto form = NewForm();
    form->ScaleForPPI(144);
    // Set after the scaling, so these are pixels at 144 DPI. Stored at 96 the width is 500 / 1.5 =
    // 333 and the height 400 / 1.5 = 267, while left and top stay as they are: 100 + 333 = 433 and
    // 50 + 267 = 317.
    form->SetBounds(100, 50, 500, 400);
    form->HandleNeeded();
    form->SavePosition(ini.get());
  }
  EXPECT_EQ(ini->ReadString(u"TestForm", u"WindowRect", u""), u"100,50,433,317");
  // The default is the opposite of the expected value, so a key that was never written would fail
  // here.
  EXPECT_FALSE(ini->ReadBool(u"TestForm", u"WindowMaximized", true));

  auto form = NewForm();
  form->LoadPosition(ini.get());
  EXPECT_EQ(form->GetBoundsRect(), TRect(100, 50, 433, 317));
  EXPECT_EQ(form->GetPosition(), poDesigned);

  // A fixed border keeps its designed size; only the place is restored.
  auto dialog = NewForm();
  dialog->SetBorderStyle(bsDialog);
  dialog->SetBounds(0, 0, 320, 200);
  dialog->LoadPosition(ini.get());
  // The stored corner 100,50 with the dialog's own 320 by 200 gives 420 and 250; the stored right
  // and bottom are not used.
  EXPECT_EQ(dialog->GetBoundsRect(), TRect(100, 50, 420, 250));

  // Off its monitor: made fully visible.
  ini->WriteString(u"TestForm", u"WindowRect", u"1800,900,2100,1100");
  // The stored rectangle would end at 2100 and 1100, beyond the monitor's 1920 by 1080, so the
  // form has to be moved on loading.
  auto off = NewForm();
  off->LoadPosition(ini.get());
  EXPECT_LE(off->GetBoundsRect().Right, 1920);
  EXPECT_LE(off->GetBoundsRect().Bottom, 1080);
}

// The client size in a form's stream wins over the stream's outer size, whichever comes first.
TEST(ZclForms, StreamedClientSizeIsAppliedAfterReading) {
  // The client size comes first on purpose: applied at once, the 250 would be lost when the Width
  // of 400 is read after it.
  const char* text =
      "object TestForm: TZCLForm\n"
      "  ClientWidth = 250\n"
      "  ClientHeight = 150\n"
      "  Left = 10\n"
      "  Top = 10\n"
      "  Width = 400\n"
      "  Height = 400\n"
      "end\n";
  auto form = NewForm();
  ReadFormText(form.get(), text);
  EXPECT_EQ(form->GetClientWidth(), 250);
  EXPECT_EQ(form->GetClientHeight(), 150);

  // Written and read back: the same client size.
  form->SetClientWidth(321);
  form->SetClientHeight(123);
  TMemoryStream written;
  WriteComponent(&written, form.get());
  written.SetPosition(0);
  // A fresh form that was never given 321 by 123, so the sizes can only come from the stream.
  auto back = NewForm(u"Other");
  ReadComponent(&written, back.get());
  EXPECT_EQ(back->GetClientWidth(), 321);
  EXPECT_EQ(back->GetClientHeight(), 123);
}

TEST(ZclForms, ScalingBracketsEveryControlOnceAndTakesTheSuggestedRect) {
  auto form = NewForm();
  form->SetBounds(10, 10, 300, 200);
  // The form owns both probes and frees them, while SetParent decides the nesting that the
  // messages follow: form, outer, inner.
  auto* outer = Create<TBracketProbe>(static_cast<TComponent*>(form.get()));
  outer->SetParent(form.get());
  auto* inner = Create<TBracketProbe>(static_cast<TComponent*>(form.get()));
  inner->SetParent(outer);
  GBrackets.clear();
  form->ScaleForPPI(144);
  // Each control sees nested brackets (its own scaling inside the form's); the form's opens first.
  ASSERT_GE(GBrackets.size(), 4u);
  EXPECT_EQ(GBrackets.front(), std::make_pair(static_cast<TObject*>(outer), WM_ZCL_SCALECHANGING));
  EXPECT_EQ(GBrackets[1], std::make_pair(static_cast<TObject*>(inner), WM_ZCL_SCALECHANGING));
  // Closing runs in the reverse order of opening: the inner control is told first, its parent
  // last.
  EXPECT_EQ(GBrackets[GBrackets.size() - 2], std::make_pair(static_cast<TObject*>(inner), WM_ZCL_SCALECHANGED));
  EXPECT_EQ(GBrackets.back(), std::make_pair(static_cast<TObject*>(outer), WM_ZCL_SCALECHANGED));
  EXPECT_EQ(form->GetCurrentPPI(), 144);
  EXPECT_EQ(inner->GetCurrentPPI(), 144);

  // The rectangle is 400 by 300, whereas 300 by 200 at 96 DPI would grow to about 600 by 400 at
  // 192. Equal bounds therefore show that the form took the rectangle of the message and not its
  // own scaling.
  TRect suggested(50, 60, 450, 360);
  form->HandleNeeded();
  form->Perform(WM_DPICHANGED, MAKELPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(form->GetCurrentPPI(), 192);
  EXPECT_EQ(form->GetBoundsRect(), suggested);
}

class TDpiProbeForm : public TZCLForm {
  ZCL_CLASS(TDpiProbeForm, TZCLForm)
 public:
  using TZCLForm::TZCLForm;
  // Counts the calls, to show that scaling the host leads to one change for the page, although the
  // page's controls see several brackets.
  Integer DpiChanges = 0;

 protected:
  void DPIChanged() override {
    ++DpiChanges;
    inherited::DPIChanged();
  }
};

// A form placed in another's control (an embedded plug-in page) scales as a form: its own
// bracket around its controls and its DPIChanged (style, colours, image lists).
TEST(ZclForms, FormPlacedInAControlScalesAsAForm) {
  auto host = NewForm();
  host->SetBounds(0, 0, 400, 300);
  auto page = NewForm<TDpiProbeForm>(u"Page");
  page->SetBorderStyle(bsNone);
  page->SetParent(host.get());
  page->SetBounds(10, 20, 200, 100);
  auto* probe = Create<TBracketProbe>(static_cast<TComponent*>(page.get()));
  probe->SetParent(page.get());
  GBrackets.clear();
  host->ScaleForPPI(144);
  EXPECT_EQ(page->DpiChanges, 1);
  EXPECT_EQ(page->GetCurrentPPI(), 144);
  // The page's place and size are both scaled by 1.5: 10,20 becomes 15,30 and 200 by 100 becomes
  // 300 by 150, ending at 315,180.
  EXPECT_EQ(page->GetBoundsRect(), TRect(15, 30, 315, 180));
  // The host's bracket, the page's and the control's own, nested.
  const auto opened = std::count(GBrackets.begin(), GBrackets.end(),
                                 std::make_pair(static_cast<TObject*>(probe), UINT(WM_ZCL_SCALECHANGING)));
  EXPECT_EQ(opened, 3);
  page->SetParent(nullptr);
}

TEST(ZclForms, ParentFontFollowsTheDefaultFontOrTheParent) {
  const Integer defaultHeight = TZCLApplication::GetDefaultFont()->GetHeight();
  auto form = NewForm();
  form->GetFont()->SetHeight(5);
  // Comes after the height, because changing the font of a VCL control clears ParentFont. The
  // checks below also show that taking over a font leaves the flag set.
  form->SetParentFont(true);
  form->Perform(CM_PARENTFONTCHANGED);
  EXPECT_EQ(form->GetFont()->GetHeight(), defaultHeight);
  EXPECT_TRUE(form->GetParentFont());
  // Scaled, the form keeps the default font at its own DPI.
  form->ScaleForPPI(192);
  // The default font is held at the system DPI, so it is brought to 96 first and then to 192. With
  // a system DPI of 96, a height of -12 would become -24.
  EXPECT_EQ(form->GetFont()->GetHeight(), ScaleByDPI(UnscaleByDPI(defaultHeight, GetSystemDPI()), 192));
  EXPECT_TRUE(form->GetParentFont());

  // Placed in a control, it takes the parent's; a given font is taken as it is.
  auto host = NewForm(u"Host");
  host->GetFont()->SetHeight(-31);
  form->SetParent(host.get());
  form->Perform(CM_PARENTFONTCHANGED);
  EXPECT_EQ(form->GetFont()->GetHeight(), -31);
  TFont given;
  given.SetHeight(-17);
  form->Perform(CM_PARENTFONTCHANGED, 1, reinterpret_cast<LPARAM>(&given));
  EXPECT_EQ(form->GetFont()->GetHeight(), -17);
  EXPECT_TRUE(form->GetParentFont());
  // The host is declared later and so destroyed first. A VCL parent frees its child controls, so a
  // form still placed in it would be freed a second time by its own TOwned.
  form->SetParent(nullptr);

  // Without ParentFont the form's own font stays.
  auto own = NewForm(u"Own");
  own->GetFont()->SetHeight(7);
  own->Perform(CM_PARENTFONTCHANGED);
  EXPECT_EQ(own->GetFont()->GetHeight(), 7);
}

TEST(ZclForms, StreamedPixelsPerInchIsTheCurrentDpi) {
  const char* text =
      "object TestForm: TZCLForm\n"
      "  PixelsPerInch = 144\n"
      "  ClientWidth = 300\n"
      "  ClientHeight = 150\n"
      "end\n";
  auto form = NewForm();
  ReadFormText(form.get(), text);
  EXPECT_EQ(form->GetCurrentPPI(), 144);
  // Its sizes are at 144 already: going to 144 changes nothing, going to 96 shrinks them.
  form->ScaleForPPI(144);
  EXPECT_EQ(form->GetClientWidth(), 300);
  // 300 pixels at 144 DPI are 300 * 96 / 144 = 200 at 96. Had the stream's PixelsPerInch been
  // ignored, the form would count as 96 already and stay at 300.
  form->ScaleForPPI(96);
  EXPECT_EQ(form->GetClientWidth(), 200);
}

TEST(ZclForms, FixedTargetDpiIgnoresMonitorChanges) {
  auto form = NewForm();
  TZCLApplication::SetTargetDPI(120);  // the listeners rescale at once
  EXPECT_EQ(form->GetCurrentPPI(), 120);
  form->HandleNeeded();
  TRect suggested(0, 0, 600, 400);
  // The message offers 144 DPI and a new rectangle, as a move to another monitor would; the fixed
  // target of 120 must win.
  form->Perform(WM_DPICHANGED, MAKELPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(form->GetCurrentPPI(), 120);
  // Zero ends the fixed target. The setting belongs to the application, so leaving it would carry
  // 120 DPI into later tests.
  TZCLApplication::SetTargetDPI(0);
  EXPECT_EQ(form->GetCurrentPPI(), 96);  // back to its monitor's
}

TEST(ZclForms, AFontChangeReappliesTheStyleColours) {
  auto form = NewForm();
  const TColor styled = form->GetColor();
  // Picks a colour that differs from the styled one, whatever the style is, so that its return can
  // be seen.
  form->SetColor(styled == clRed ? clBlue : clRed);
  form->GetFont()->SetHeight(form->GetFont()->GetHeight() - 1);
  EXPECT_EQ(form->GetColor(), styled);
}

TEST(ZclForms, PaddingScalesWithTheForm) {
  auto form = NewForm();
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 300, 200);
  form->GetPadding()->SetAll(3);
  auto* child = Create<TZCLCustomControl>(static_cast<TComponent*>(form.get()));
  child->SetParent(form.get());
  child->SetAlign(alClient);
  form->Realign();
  EXPECT_EQ(child->GetLeft(), 3);
  form->ScaleForPPI(144);
  // 3 * 1.5 is 4.5, and the half is not rounded up.
  EXPECT_EQ(child->GetLeft(), 4);
}

TEST(ZclForms, EscapeClosesOnlyWhereAllowed) {
  auto form = NewForm<TEscapeForm>();
  form->Show();
  Headless::RunUntilIdle();
  // The result tells whether the key was used: 0 leaves the form showing, 1 means that it was
  // closed.
  EXPECT_EQ(form->Perform(CM_DIALOGKEY, VK_ESCAPE, 0), 0);
  EXPECT_TRUE(form->GetVisible());
  form->AllowEscape = true;
  EXPECT_EQ(form->Perform(CM_DIALOGKEY, VK_ESCAPE, 0), 1);
  EXPECT_FALSE(form->GetVisible());

  // In a modal loop Escape cancels.
  auto modal = NewForm<TEscapeForm>(u"ModalForm");
  struct TPressEscape {
    TEscapeForm* Form;
    void Shown(TObject*) { Form->Perform(CM_DIALOGKEY, VK_ESCAPE, 0); }
  } press{modal.get()};
  // ShowModal does not return until the loop ends, so the key has to be pressed from within,
  // through OnShow. AllowEscape is still false here: the modal loop cancels without it.
  modal->OnShow = TNotifyEvent(&press, &TPressEscape::Shown);
  EXPECT_EQ(modal->ShowModal(), mrCancel);
}

// Ctrl+Enter is a click on the default button: nothing while it is disabled, and its handler
// decides whether the dialog closes.
TEST(ZclForms, CtrlEnterClicksTheDefaultButton) {
  struct TCase {
    bool Enabled, Accept;
    Integer Clicks;
    TModalResult Result;
  };
  // Disabled: no click, so the later Escape cancels. Enabled without accepting: one click, the
  // dialog stays open and Escape cancels. Accepting: one click sets mrOk, which the Escape after
  // it must not replace.
  for (const TCase& c : {TCase{false, true, 0, mrCancel}, TCase{true, false, 1, mrCancel}, TCase{true, true, 1, mrOk}}) {
    SCOPED_TRACE(testing::Message() << c.Enabled << c.Accept);
    auto form = NewForm(u"ModalForm");
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    auto* ok = new TButton(form.get());
    ok->SetParent(form.get());
    ok->SetDefault(true);
    ok->SetEnabled(c.Enabled);
    struct TProbe {
      TCustomForm* Form;
      bool Accept;
      Integer Clicks = 0;
      void Click(TObject*) {
        ++Clicks;
        if (Accept) Form->SetModalResult(mrOk);
      }
      void Shown(TObject*) {
        Headless::KeyDown(VK_CONTROL);
        Headless::KeyPress(VK_RETURN);
        Headless::KeyUp(VK_CONTROL);
        // Ends the loop in the cases where no handler sets a result; without it ShowModal would
        // not return.
        Headless::KeyPress(VK_ESCAPE);
      }
    } probe{form.get(), c.Accept};
    ok->OnClick = TNotifyEvent(&probe, &TProbe::Click);
    form->OnShow = TNotifyEvent(&probe, &TProbe::Shown);
    // The focus is in the edit and not on the button, so the form itself has to find the default
    // button.
    form->SetActiveControl(edit);
    EXPECT_EQ(form->ShowModal(), c.Result);
    EXPECT_EQ(probe.Clicks, c.Clicks);
    // Uses up what is left of this case's input before the next form is shown.
    Headless::RunUntilIdle();
  }
}

TEST(ZclForms, StayOnTopGivesWayToModalLoops) {
  auto form = NewForm();
  form->SetBorderStyle(bsNone);
  form->Show();
  Headless::RunUntilIdle();
  // Asks the window for its style each time instead of the form for its property, so it shows what
  // really took effect.
  auto topmost = [&] { return (GetWindowLong(form->GetHandle(), GWL_EXSTYLE) & LONG(WS_EX_TOPMOST)) != 0; };
  EXPECT_FALSE(topmost());
  form->SetStayOnTop(true);
  EXPECT_TRUE(topmost());
  // Stands in for a modal loop without running one. Each ModalStarted needs its ModalFinished,
  // since the state belongs to the application.
  Application->ModalStarted();
  EXPECT_FALSE(topmost());
  Application->ModalFinished();
  EXPECT_TRUE(topmost());
  form->SetStayOnTop(false);
  EXPECT_FALSE(topmost());
}

TEST(ZclForms, DialogOverAForeignOwnerWindow) {
  auto owner = NewForm(u"OwnerForm");
  owner->HandleNeeded();
  auto* panel = Create<TZCLCustomControl>(static_cast<TComponent*>(owner.get()));
  panel->SetParent(owner.get());
  TOwned<TZCLForm> dialog(TZCLCustomForm::CreateDialog<TZCLForm>(panel->GetHandle()));
  // The three relations differ: the component owner is the control behind the handle, the popup
  // parent is the form around it, and the dialog still remembers the handle it was given.
  EXPECT_EQ(dialog->GetOwner(), panel);
  EXPECT_EQ(dialog->GetPopupParent(), owner.get());
  EXPECT_EQ(dialog->GetDialogOwnerWindow(), panel->GetHandle());
  dialog->HandleNeeded();
  EXPECT_EQ(GetWindow(dialog->GetHandle(), GW_OWNER), owner->GetHandle());  // the window's top level
  // The panel owns the dialog as a component, so the dialog has to go before the owner form takes
  // the panel down.
  dialog.reset();
}

}  // namespace
