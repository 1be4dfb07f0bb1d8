/*
 * Tests the bindings editor with mouse and keyboard input and compares the links stored in the
 * element before and after. The fixture supplies three providers and one element, and queues a
 * step for each modal dialog expected to open; the modal hook hands them out in that order, and
 * one left over or missing fails the test. Run queues the step for the editor itself, while steps
 * inside it queue those for nested dialogs before the click that opens them. The helpers turn
 * cards, rows and links into screen points for the input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/bindings/ZEPHSE.Bindings.AddProvider.h"
#include "zephse/bindings/ZEPHSE.Bindings.Editor.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditorUtils.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditor.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"
#include "zse/engine/ZSE.ErrorDialog.h"

namespace {

using TDialog = TZEPHSEBindingsEditorForm;

// Null both when no form is active and when the active one is of another type.
template <class F>
F* Active() {
  return dynamic_cast<F*>(Screen->GetActiveForm());
}

// Halves round towards zero: edges 0 and 9 give 4.
TPoint Centre(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// Input at screen points, each delivered before the next.
void ClickAt(TPoint P) { Headless::Click(P), Headless::RunUntilIdle(); }
// Takes the middle of the client area in the control's own coordinates and converts it to the
// screen, where the input functions work.
void ClickControl(TControl* C) { ClickAt(C->ClientToScreen(Centre(C->GetClientRect()))); }

// Holds the providers, the element and the queue of dialog steps. Expect fills the queue,
// ModalBegin empties it from the front and TearDown checks that nothing is left.
class BindingsEditorTest : public ::testing::Test {
 protected:
  // Settings, such as the window placement checked below, go to a folder under the test's
  // temporary directory.
  static void SetUpTestSuite() { CoreConfigSetPath(UTF8ToString(::testing::TempDir()) + u"/bindings-profile/"); }

  void SetUp() override {
    // The services are registered out of order, with "Track10" before "Track2", so that a sorted
    // card can be told from one that keeps the registration order.
    Player = new TTestProvider(nullptr, u"zbPlayer");
    Player->Provider()->RegisterService(u"Volume", new TSliderService());
    Player->Provider()->RegisterService(u"Title", new TTextService(u"Song"));
    Player->Provider()->RegisterService(u"Track10", new TIntegerService(10));
    Player->Provider()->RegisterService(u"Track2", new TIntegerService(2));
    Player->Provider()->RegisterService(u"Play", new TActionService());
    Clock = new TTestProvider(nullptr, u"zbClock");
    Clock->Provider()->RegisterService(u"Time", new TTextService(u"12:00"));
    // The fixture links leave this provider out, so that it can be added as a new card.
    Extra = new TTestProvider(nullptr, u"zbExtra");
    Extra->Provider()->RegisterService(u"Level", new TIntegerService(3));
    Element = Create<TTestElement>(static_cast<TComponent*>(nullptr));
    Element->SetName(u"zbElement");
    // The last used tab is shared by all instances of the dialog and would otherwise carry over
    // from an earlier test.
    TZEPHSEBindingPropertyEditorAdd::SetLastTab(0);
    // The hook belongs to the application and points to this fixture, so TearDown has to clear it
    // before the fixture goes.
    Application->OnModalBegin = {this, &BindingsEditorTest::ModalBegin};
  }
  void TearDown() override {
    Application->OnModalBegin = nullptr;
    // A step still queued means that the dialog it waited for did not appear.
    EXPECT_TRUE(FSteps.empty()) << FSteps.size() << " dialogs did not open";
    // The element goes first, as its links refer to the providers freed after it.
    Free(Element);
    Free(Extra);
    Free(Clock);
    Free(Player);
    Headless::RunUntilIdle();
  }

  TZSECustomBindings* Bindings() const { return Element->GetBindings(); }
  void AddLink(TComponent* Source, const String& SourcePin, const String& TargetPin, const String& Expression = u"",
               const String& TextFormat = u"") {
    // Writes the link straight into the element's bindings, so incomplete links or unknown pins
    // can be stored as well.
    TZSEBindingLink* link = Bindings()->NewLink();
    link->SetSource(Source);
    link->SetSourcePin(SourcePin);
    link->SetTargetPin(TargetPin);
    link->SetExpression(Expression);
    link->SetTextFormat(TextFormat);
  }
  // Complete links, in the surface's order: source card, service, pin.
  void AddFixtureLinks() {
    // This order matters: tests compare the bindings before and after OK as text, and the editor
    // writes the links back in the order of its surface.
    AddLink(Player, u"Play", u"Action");
    AddLink(Player, u"Title", u"DisplayValue", u"", u"[%s]");
    AddLink(Player, u"Volume", u"Position", u"Value * 2");
    AddLink(Clock, u"Time", u"Checked");
  }
  // The next modal dialog to open is an F: Step runs inside its loop, then Escape closes it
  // unless Step ended it.
  template <class F>
  void Expect(std::function<void(F*)> Step) {
    // Step is copied into the queued function, because the caller's lambda may be gone when the
    // dialog opens. Its own captures by reference must still be alive then.
    FSteps.push_back([Step] {
      F* form = Active<F>();
      if (!form) {
        ADD_FAILURE() << "another dialog opened";
        // Closes the unexpected dialog, since its modal loop would otherwise keep the test
        // waiting.
        Headless::KeyPress(VK_ESCAPE);
        return;
      }
      // Lets the dialog finish its pending work, so that the step meets a settled layout.
      Headless::RunUntilIdle();
      Step(form);
      // The form's loop runs again only when this returns: its modal result tells whether it ends.
      Headless::RunUntilIdle();
      // A step that clicked OK or Cancel has already set a result, and a second key would then hit
      // whatever is in front next.
      if (form->GetModalResult() == mrNone) Headless::KeyPress(VK_ESCAPE);
    });
  }
  void ModalBegin(TObject*) {
    // Called as a modal dialog begins, before its loop runs. The step is queued instead of called,
    // so that it executes inside that loop. With no step left, the dialog is reported by class and
    // caption and closed with Escape.
    if (FSteps.empty()) {
      TZCLMainThread::QueueProc([] {
        TCustomForm* form = Screen->GetActiveForm();
        ADD_FAILURE() << "an unexpected dialog opened: " << (form ? StringToUTF8(form->ClassName()) : "?") << " "
                      << (form ? StringToUTF8(form->GetCaption()) : "");
        Headless::KeyPress(VK_ESCAPE);
      });
      return;
    }
    TZCLMainThread::QueueProc(FSteps.front());
    // Taken off before the step runs, so that a nested dialog opened by it gets the next entry and
    // not the same one again.
    FSteps.erase(FSteps.begin());
  }
  // Runs the dialog on the element's bindings with Step inside it.
  bool Run(std::function<void(TDialog*)> Step) {
    // Goes to the back of the queue. A dialog that opens before the editor must therefore be given
    // to Expect before Run is called.
    Expect<TDialog>(Step);
    return TDialog::Execute(Bindings());
  }

  static TZCLBindingSurfaceObject* SourceCard(TDialog* D, Integer I) { return D->GetSurface()->GetSources()->Card(I); }
  static std::vector<String> Rows(TZCLBindingSurfaceObject* Card) {
    // Captions in the order shown on the card, which the tests compare directly.
    std::vector<String> rows;
    for (Integer i = 0; i < Card->GetProperties()->GetCount(); ++i)
      rows.push_back((*Card->GetProperties())[i]->GetCaption());
    return rows;
  }
  static TPoint RowPoint(TDialog* D, TZCLBindingSurfaceObject* Card, const String& Row) {
    // A missing row is recorded as a failure and replaced by row 0, so that the step can go on to
    // a point that exists.
    TZCLBindingSurfaceObjectProperty* row = Card->GetProperties()->FindByCaption(Row);
    EXPECT_NE(row, nullptr) << StringToUTF8(Row);
    return D->GetSurface()->ClientToScreen(Centre(Card->GetPropertyRect(row ? row->GetIndex() : 0)));
  }
  // The surface link from the service of that name.
  static TZCLBindingSurfaceLink* LinkFrom(TDialog* D, const String& Service) {
    // Returns the first match when a service has several links. With no match it records a failure
    // and returns null, so callers test the pointer before using it.
    TZCLBindingSurfaceLinks* links = D->GetSurface()->GetLinks();
    for (Integer i = 0; i < links->GetCount(); ++i)
      if ((*links)[i]->GetSourceProperty()->GetCaption() == Service) return (*links)[i];
    ADD_FAILURE() << "no link from " << StringToUTF8(Service);
    return nullptr;
  }
  static TPoint LinkPoint(TDialog* D, TZCLBindingSurfaceLink* Link) {
    // Uses the middle piece of the path, index 2 of 5 for example, which is away from the rows at
    // both ends. A link without segments fails the test and gives the centre of an empty
    // rectangle.
    const std::vector<TRect>& segments = Link->GetSegments();
    EXPECT_FALSE(segments.empty());
    return D->GetSurface()->ClientToScreen(Centre(segments.empty() ? TRect() : segments[segments.size() / 2]));
  }
  static void DragBetween(TPoint From, TPoint To) {
    Headless::MouseMove(From);
    Headless::MouseDown(From);
    Headless::RunUntilIdle();
    // A short move with the button held comes before the jump to the end point, and messages are
    // delivered after each action, so that the surface sees a drag and not one leap.
    Headless::MouseMove(TPoint(From.X - 10, From.Y));
    Headless::RunUntilIdle();
    Headless::MouseMove(To);
    Headless::RunUntilIdle();
    Headless::MouseUp(To);
    Headless::RunUntilIdle();
  }

  TTestProvider* Player = nullptr;
  TTestProvider* Clock = nullptr;
  TTestProvider* Extra = nullptr;
  TTestElement* Element = nullptr;
  // The front entry belongs to the next modal dialog to open.
  std::vector<std::function<void()>> FSteps;
};

// Opens four complete links and confirms without a change. The cards, rows and pins are checked,
// and the bindings must read exactly as before.
TEST_F(BindingsEditorTest, OkKeepsCompleteLinksAndLinksOfOneProviderShareACard) {
  AddFixtureLinks();
  const String before = Bindings()->ToString();
  // No count can be -1, so a value that was not filled in shows up as a failure.
  Integer sources = -1, links = -1, problems = -1;
  std::vector<String> playerRows, targetRows;
  String targetCaption;
  EXPECT_TRUE(Run([&](TDialog* D) {
    sources = D->GetSurface()->GetSources()->GetCount();
    links = D->GetSurface()->GetLinks()->GetCount();
    problems = D->GetLoadProblems()->GetCount();
    playerRows = Rows(SourceCard(D, 0));
    targetRows = Rows(D->GetSurface()->GetTarget());
    targetCaption = D->GetSurface()->GetTarget()->GetCaption();
    ClickControl(D->GetOkButton());
  }));
  // Three links come from the player and one from the clock, which makes four links on two cards.
  EXPECT_EQ(sources, 2);
  EXPECT_EQ(links, 4);
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(targetCaption, u"zbElement");
  EXPECT_EQ(playerRows, (std::vector<String>{u"Play", u"Title", u"Track2", u"Track10", u"Volume"}))
      << "services in number-aware order";
  for (const char16_t* pin : {u"Action", u"Checked", u"DisplayValue", u"Level", u"Position"})
    EXPECT_NE(std::find(targetRows.begin(), targetRows.end(), pin), targetRows.end()) << StringToUTF8(pin);
  EXPECT_EQ(Bindings()->ToString(), before);
  EXPECT_NE(CoreConfigGetIniFile()->ReadString(u"ZEPHSEBindingsEditorForm", u"WindowRect", u""), u"")
      << "the placement is kept for the next run";
}

// Adds cards and draws a link, then cancels. The surface changes along the way, but the element's
// bindings must not.
TEST_F(BindingsEditorTest, CancelAfterAddingCardsAndLinksLeavesTheLinks) {
  AddFixtureLinks();
  const String before = Bindings()->ToString();
  Integer sourcesBefore = -1, sourcesAfter = -1, linksAfter = -1;
  EXPECT_FALSE(Run([&](TDialog* D) {
    sourcesBefore = D->GetSurface()->GetSources()->GetCount();
    // The add-provider dialog, searched and confirmed; the second time for a provider
    // that already has a card.
    for (const char16_t* name : {u"zbExtra", u"zbPlayer"}) {
      // Has to be queued before the click on the add button, because that click opens the dialog.
      // The name is captured by value, as the loop variable changes.
      Expect<TZEPHSEBindingPropertyEditorAdd>([name](TZEPHSEBindingPropertyEditorAdd* add) {
        // Typed into the search box, which searches after its delay.
        Headless::TypeText(name);
        Headless::RunUntilIdle();
        Headless::Advance(1000);
        Headless::RunUntilIdle();
        ClickControl(add->GetOkButton());
      });
      ClickControl(D->GetAddButton());
    }
    sourcesAfter = D->GetSurface()->GetSources()->GetCount();
    TZCLBindingSurfaceObjectItem* extra = nullptr;
    // Finds the new card by its component, so the test does not depend on where the card was
    // placed.
    ASSERT_TRUE(D->GetSurface()->GetSources()->FindByComponent(Extra, extra));
    DragBetween(RowPoint(D, extra->GetData(), u"Level"), RowPoint(D, D->GetSurface()->GetTarget(), u"Level"));
    linksAfter = D->GetSurface()->GetLinks()->GetCount();
    ClickControl(D->GetCancelButton());
  }));
  EXPECT_EQ(sourcesBefore, 2);
  // From 2 cards, the extra provider makes 3, and choosing the player again leaves it at 3.
  EXPECT_EQ(sourcesAfter, 3) << "the provider with a card is not added twice";
  EXPECT_EQ(linksAfter, 5) << "the drawn link";
  EXPECT_EQ(Bindings()->ToString(), before);
}

// Pins are matched without regard to case, and OK writes the registered spelling back: "VOLUME" is
// stored as "Volume" and "position" as "Position".
TEST_F(BindingsEditorTest, PinsInAnotherCaseAreShownAndStoredAsRegistered) {
  AddLink(Player, u"VOLUME", u"position");
  String sourceRow, targetRow;
  EXPECT_TRUE(Run([&](TDialog* D) {
    ASSERT_EQ(D->GetSurface()->GetLinks()->GetCount(), 1);
    TZCLBindingSurfaceLink* link = (*D->GetSurface()->GetLinks())[0];
    sourceRow = link->GetSourceProperty()->GetCaption();
    targetRow = link->GetTargetProperty()->GetCaption();
    ClickControl(D->GetOkButton());
  }));
  EXPECT_EQ(sourceRow, u"Volume");
  EXPECT_EQ(targetRow, u"Position");
  ASSERT_EQ(Bindings()->GetCount(), 1);
  EXPECT_EQ(Bindings()->GetLink(0)->GetSourcePin(), u"Volume");
  EXPECT_EQ(Bindings()->GetLink(0)->GetTargetPin(), u"Position");
}

// The step does not end the dialog, so Expect closes it with Escape. The result of Run does not
// matter here.
TEST_F(BindingsEditorTest, ActionPinsGetBothDirectionsOthersTowardsTheTarget) {
  AddFixtureLinks();
  std::vector<std::pair<String, TZCLBindingSurfaceLinkDirections>> seen;
  Run([&](TDialog* D) {
    TZCLBindingSurfaceLinks* links = D->GetSurface()->GetLinks();
    for (Integer i = 0; i < links->GetCount(); ++i)
      seen.emplace_back((*links)[i]->GetTargetProperty()->GetCaption(), (*links)[i]->GetDirections());
  });
  // Only a link to "Action" works both ways; the other three point to the target alone.
  const TZCLBindingSurfaceLinkDirections both{ldToSource, ldToTarget}, toTarget{ldToTarget};
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& [pin, directions] : seen)
    EXPECT_EQ(directions, pin == u"Action" ? both : toTarget) << StringToUTF8(pin);
}

// Covers three things in one run: edit is unavailable for a selected card, a double click on a
// card opens the add dialog, and a double click on a link opens the link editor.
TEST_F(BindingsEditorTest, EditFollowsTheSelectionAndDoubleClicksEditLinksOrAddProviders) {
  AddFixtureLinks();
  bool editWithCard = true, editMenuWithCard = true, editWithLink = false, addOpened = false;
  String edited;
  EXPECT_TRUE(Run([&](TDialog* D) {
    TZCLBindingSurfaceObject* clock = SourceCard(D, 1);
    // The caption is used because it belongs to the card itself, while a row could start a link.
    const TPoint caption = D->GetSurface()->ClientToScreen(Centre(clock->GetCaptionTextRect()));
    ClickAt(caption);
    ASSERT_EQ(D->GetSurface()->GetSelectedObject(), clock);
    editWithCard = D->GetEditButton()->GetEnabled();
    // Calls the popup handler directly, which updates the items without showing a menu that would
    // have to be closed again.
    D->pmContextPopup(D->GetContextMenu());
    editMenuWithCard = D->GetContextMenu()->GetItems()->GetItem(0)->GetVisible();
    // A double click on a card adds a provider.
    Expect<TZEPHSEBindingPropertyEditorAdd>([&](TZEPHSEBindingPropertyEditorAdd*) { addOpened = true; });
    Headless::DoubleClick(caption);
    Headless::RunUntilIdle();
    // A double click on a link edits it in the link editor.
    TZCLBindingSurfaceLink* play = LinkFrom(D, u"Play");
    if (!play) return;
    ClickAt(LinkPoint(D, play));
    ASSERT_EQ(D->GetSurface()->GetSelectedObject(), play);
    // Read while the link is selected, to contrast with the card selected before it.
    editWithLink = D->GetEditButton()->GetEnabled();
    Expect<TZEPHSEBindingLinkEditorForm>([&](TZEPHSEBindingLinkEditorForm* editor) {
      // The group's check box is ticked before the text is set, so that the expression counts when
      // OK is clicked.
      editor->GetExpressionGroup()->GetCheckBox()->SetChecked(true);
      editor->GetExpressionEdit()->SetText(u"Value + ScrollDelta");
      ClickControl(editor->GetOkButton());
    });
    Headless::DoubleClick(LinkPoint(D, play));
    Headless::RunUntilIdle();
    // Taken from the surface before OK; the stored link is then compared with it, which covers
    // both stages.
    edited = play->GetExpression();
    ClickControl(D->GetOkButton());
  }));
  EXPECT_FALSE(editWithCard);
  EXPECT_FALSE(editMenuWithCard);
  EXPECT_TRUE(addOpened);
  EXPECT_TRUE(editWithLink);
  // The expression evaluates only with the slider's step offered: a warning box would fail the test.
  EXPECT_EQ(edited, u"Value + ScrollDelta");
  // "Play" is the first fixture link and has to keep that place after the edit.
  EXPECT_EQ(Bindings()->GetLink(0)->GetSourcePin(), u"Play");
  EXPECT_EQ(Bindings()->GetLink(0)->GetExpression(), edited);
}

// Uses the keyboard for both actions. Four fixture links less the deleted one leave three, none of
// them from "Title".
TEST_F(BindingsEditorTest, CtrlEnterConfirmsAndDeleteRemovesTheSelectedLink) {
  AddFixtureLinks();
  EXPECT_TRUE(Run([&](TDialog* D) {
    TZCLBindingSurfaceLink* title = LinkFrom(D, u"Title");
    if (!title) return;
    ClickAt(LinkPoint(D, title));
    Headless::KeyPress(VK_DELETE);
    Headless::RunUntilIdle();
    // Control is held down around Enter, since the two keys together confirm the dialog.
    Headless::KeyDown(VK_CONTROL);
    Headless::KeyPress(VK_RETURN);
    Headless::KeyUp(VK_CONTROL);
    Headless::RunUntilIdle();
  }));
  ASSERT_EQ(Bindings()->GetCount(), 3);
  for (Integer i = 0; i < Bindings()->GetCount(); ++i) EXPECT_NE(Bindings()->GetLink(i)->GetSourcePin(), u"Title");
}

// A link whose pin its card lacks shows on a greyed row of that pin, which takes no new link,
// and is kept on OK; only a link without a source or a pin is listed as one that cannot be shown.
TEST_F(BindingsEditorTest, LinksToMissingPinsShowOnGreyedRowsAndIncompleteOnesAreListed) {
  AddLink(Player, u"Volume", u"Position");
  AddLink(Player, u"Gone", u"Level");   // a service the provider no longer has
  AddLink(Clock, u"Time", u"Nowhere");  // a pin the element does not register
  AddLink(Clock, u"", u"Checked");      // incomplete
  AddLink(Clock, u"Time", u"");         // incomplete
  // The wording of this message comes from the language file, so it is replaced by a known text
  // for the exact comparison of the report, and the old one is put back later.
  const String savedMessage = LangGetMsg(24);
  LangFile()->WriteString(u"MSG", u"24", u"A link is incomplete.");
  String report;
  // Queued before Run because the list of problems opens before the editor does.
  Expect<TZEPHErrorDialog>([&](TZEPHErrorDialog* error) { report = error->GetReport()->GetText(); });
  Integer shown = -1;
  std::vector<String> greyed;
  String goneHint, nowhereHint;
  bool linkedToGreyed = true;
  EXPECT_TRUE(Run([&](TDialog* D) {
    TZCLBindingSurface* surface = D->GetSurface();
    shown = surface->GetLinks()->GetCount();
    // The target is searched first and the source cards after it, which gives the expected order
    // "Nowhere", then "Gone".
    for (TZCLBindingSurfaceObject* card : {surface->GetTarget(), SourceCard(D, 0), SourceCard(D, 1)})
      for (Integer i = 0; i < card->GetProperties()->GetCount(); ++i)
        if (!(*card->GetProperties())[i]->GetEnabled()) greyed.push_back((*card->GetProperties())[i]->GetCaption());
    // Hints are looked up in the surface's own coordinates, whereas RowPoint gives screen points.
    auto hint = [&](TPoint ScreenPoint) { return surface->GetHintAt(surface->ScreenToClient(ScreenPoint)); };
    goneHint = hint(RowPoint(D, SourceCard(D, 0), u"Gone"));
    nowhereHint = hint(RowPoint(D, surface->GetTarget(), u"Nowhere"));
    // A greyed row starts no new link.
    DragBetween(RowPoint(D, SourceCard(D, 0), u"Gone"), RowPoint(D, surface->GetTarget(), u"Checked"));
    // The target row "Checked" is a valid one, so only the greyed source row can be what prevents
    // the link.
    linkedToGreyed = surface->GetLinks()->GetCount() != shown;
    ClickControl(D->GetOkButton());
  }));
  // Five links were added and the two incomplete ones are left out.
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(greyed, (std::vector<String>{u"Nowhere", u"Gone"}));
  EXPECT_FALSE(linkedToGreyed);
  EXPECT_NE(goneHint.find(u"Source pin \"Gone\" was not found in \"zbPlayer\""), String::npos)
      << StringToUTF8(goneHint);
  EXPECT_NE(nowhereHint.find(u"Target pin \"Nowhere\" was not found in \"zbElement\""), String::npos)
      << StringToUTF8(nowhereHint);
  LangFile()->WriteString(u"MSG", u"24", savedMessage);
  // One line each, the text of the message and nothing else.
  EXPECT_EQ(report, u"A link is incomplete.\r\nA link is incomplete.\r\n") << StringToUTF8(report);
  // The shown links are kept, in the surface's order; the incomplete one is not.
  ASSERT_EQ(Bindings()->GetCount(), 3);
  EXPECT_EQ(Bindings()->GetLink(0)->GetSourcePin(), u"Volume");
  EXPECT_EQ(Bindings()->GetLink(1)->GetSourcePin(), u"Gone");
  EXPECT_EQ(Bindings()->GetLink(1)->GetTargetPin(), u"Level");
  EXPECT_EQ(Bindings()->GetLink(2)->GetTargetPin(), u"Nowhere");

  // Opened again, the link onto the missing pin is selected on its row and deleted: OK drops it.
  EXPECT_TRUE(Run([&](TDialog* D) {
    TZCLBindingSurfaceObjectProperty* row = D->GetSurface()->GetTarget()->GetProperties()->FindByCaption(u"Nowhere");
    // The message is streamed into a void return, which ends this step; Expect then closes the
    // dialog with Escape.
    if (!row || row->GetLinks().empty()) return ADD_FAILURE() << "no link on the missing pin's row";
    ClickAt(LinkPoint(D, row->GetLinks()[0]));
    Headless::KeyPress(VK_DELETE);
    Headless::RunUntilIdle();
    ClickControl(D->GetOkButton());
  }));
  // Three links were kept and one was deleted. No error dialog is expected this time, as the
  // incomplete links went with the first OK.
  ASSERT_EQ(Bindings()->GetCount(), 2);
  EXPECT_EQ(Bindings()->GetLink(1)->GetSourcePin(), u"Gone");
}

// Pressed just below the top of a target row, the pointer goes up and right a few pixels at a time
// before the drag starts, over the row above: the link still joins the row that was pressed.
TEST_F(BindingsEditorTest, ADragLinksTheRowItWasPressedOnWhereverThePointerLeavesIt) {
  String target, source;
  Run([&](TDialog* D) {
    // Adds the card without a link, so that the one link counted at the end must be the one drawn
    // here.
    D->AddSourceCard(Player);
    TZCLBindingSurface* surface = D->GetSurface();
    TZCLBindingSurfaceObject* card = surface->GetTarget();
    const TRect r = card->GetPropertyRect(card->GetProperties()->FindByCaption(u"Position")->GetIndex());
    // One pixel below the top edge. The loop moves up a pixel at a time, so the first move is on
    // the top edge and the second is already in the row above.
    const TPoint press = surface->ClientToScreen(TPoint(r.Left + 30, r.Top + 1));
    Headless::MouseMove(press);
    Headless::MouseDown(press);
    Headless::RunUntilIdle();
    for (Integer step = 1; step <= 4; ++step) {
      Headless::MouseMove(TPoint(press.X + step, press.Y - step));
      Headless::RunUntilIdle();
    }
    const TPoint to = RowPoint(D, SourceCard(D, 0), u"Volume");
    // A stop halfway lets the surface follow the drag before the pointer reaches the source row.
    Headless::MouseMove(TPoint((press.X + to.X) / 2, (press.Y + to.Y) / 2));
    Headless::RunUntilIdle();
    Headless::MouseMove(to);
    Headless::RunUntilIdle();
    Headless::MouseUp(to);
    Headless::RunUntilIdle();
    if (surface->GetLinks()->GetCount() != 1) return ADD_FAILURE() << "no link was made";
    target = (*surface->GetLinks())[0]->GetTargetProperty()->GetCaption();
    source = (*surface->GetLinks())[0]->GetSourceProperty()->GetCaption();
  });
  EXPECT_EQ(StringToUTF8(target), "Position");
  EXPECT_EQ(StringToUTF8(source), "Volume");
}

// Compares fixed pieces of the hints, not whole texts, so other wording in them may change without
// breaking the test.
TEST_F(BindingsEditorTest, HintsDescribeLinksServicesAndCards) {
  AddFixtureLinks();
  String titleLink, volumeLink, titleRow, target, playerCaption;
  Run([&](TDialog* D) {
    TZCLBindingSurface* surface = D->GetSurface();
    // Converts a screen point from the helpers into surface coordinates. The caption below needs
    // no conversion, because its rectangle is already in them.
    auto at = [&](TPoint ScreenPoint) { return surface->GetHintAt(surface->ScreenToClient(ScreenPoint)); };
    if (TZCLBindingSurfaceLink* link = LinkFrom(D, u"Title")) titleLink = at(LinkPoint(D, link));
    if (TZCLBindingSurfaceLink* link = LinkFrom(D, u"Volume")) volumeLink = at(LinkPoint(D, link));
    titleRow = at(RowPoint(D, SourceCard(D, 0), u"Title"));
    target = at(RowPoint(D, surface->GetTarget(), u"Action"));
    playerCaption = surface->GetHintAt(Centre(SourceCard(D, 0)->GetCaptionTextRect()));
  });
  // A text service's link also shows its template; others only the expression.
  const size_t lineEnd = titleLink.find(u"\r\n");
  // The position is used in substr below, so a hint of a single line has to stop the test here.
  ASSERT_NE(lineEnd, String::npos) << StringToUTF8(titleLink);
  // The character before the first line break is a dash, which stands for the empty expression of
  // the "Title" link.
  EXPECT_EQ(titleLink.substr(lineEnd - 1, 3), u"-\r\n") << "no expression";
  EXPECT_EQ(titleLink.substr(titleLink.size() - 4), u"[%s]");
  EXPECT_EQ(volumeLink.find(u"\r\n"), String::npos) << StringToUTF8(volumeLink);
  // "Value * 2" has 9 characters and has to end the hint.
  EXPECT_EQ(volumeLink.substr(volumeLink.size() - 9), u"Value * 2");
  EXPECT_NE(titleRow.find(u"+ Data: Text"), String::npos) << StringToUTF8(titleRow);
  // Cards are described by the providers catalogue: their name first, on every part of them.
  EXPECT_EQ(target.substr(0, 11), u"zbElement\r\n") << StringToUTF8(target);
  // The 8 letters of the name and the 2 characters of the line break make 10.
  EXPECT_EQ(playerCaption.substr(0, 10), u"zbPlayer\r\n") << StringToUTF8(playerCaption);
}

// A link whose source is no binding provider makes the load throw before a dialog opens, so no
// step is queued. The bindings must still be unlocked and unchanged afterwards.
TEST_F(BindingsEditorTest, AFailedLoadStillUnlocksTheBindings) {
  TComponent* plain = Create<TComponent>(static_cast<TComponent*>(nullptr));
  plain->SetName(u"zbPlain");
  AddLink(plain, u"Value", u"Position");
  const String before = Bindings()->ToString();
  // The counter rises when the element's pins are refreshed, which makes the unlock visible from
  // outside.
  const Integer refreshes = Element->DisplayChanges;
  EXPECT_THROW(TDialog::Execute(Bindings()), EInvalidCast) << "no binding provider";
  EXPECT_GT(Element->DisplayChanges, refreshes) << "the closing unlock refreshes the pins";
  EXPECT_EQ(Bindings()->ToString(), before);
  // Removes the link before its source is freed, so that the bindings do not keep a reference to
  // it.
  Bindings()->ClearLinks();
  Free(plain);
}

// Paints the editor's surface into a bitmap, builds a second surface by hand with the same content
// and compares the two pixel by pixel. A difference in size, font, options, row order or link
// directions would show.
TEST_F(BindingsEditorTest, TheSurfaceLooksLikeOneFilledByHand) {
  AddFixtureLinks();
  std::unique_ptr<TZCLDib> shown;
  TSize size;
  // A copy outside the dialog, because the surface and its own font are gone by the time the
  // reference is built.
  TFont* font = Create<TFont>();
  Run([&](TDialog* D) {
    // The pointer away, so that nothing is hot.
    Headless::MouseMove(TPoint(0, 0));
    Headless::RunUntilIdle();
    TZCLBindingSurface* surface = D->GetSurface();
    // The reference gets the same size, so that equal coordinates mean the same place in both
    // pictures.
    size = TSize(surface->GetWidth(), surface->GetHeight());
    font->Assign(surface->GetFont());
    shown.reset(new TZCLDib(size.cx, size.cy));
    surface->PaintTo(shown->GetCanvas()->GetHandle(), 0, 0);
  });
  // Stays null if the step did not run, and the comparison below would then have nothing to read.
  ASSERT_TRUE(shown);

  // The reference: the same cards, rows and links put onto a surface of the same size.
  struct TDirections {
    void Get(TObject*, TZCLBindingSurfaceLink* Link, TZCLBindingSurfaceLinkDirections& D) {
      // The same rule that the directions test expects of the editor: both ways for "Action",
      // otherwise towards the target.
      D = Link->GetTargetProperty()->GetCaption() == u"Action"
              ? TZCLBindingSurfaceLinkDirections{ldToSource, ldToTarget}
              : TZCLBindingSurfaceLinkDirections{ldToTarget};
    }
  } directions;
  TForm* form = TCustomForm::CreateNew<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(50, 50, size.cx, size.cy);
  auto* reference = Create<TZCLBindingSurface>(static_cast<TComponent*>(form));
  reference->SetParent(form);
  reference->SetBounds(0, 0, size.cx, size.cy);
  reference->GetFont()->Assign(font);
  reference->GetOptionsBehavior()->SetAllowRemoveCards(true);  // source cards show their remove button
  reference->OnGetLinkDirection = TZCLBindingSurfaceGetLinkDirectionEvent(&directions, &TDirections::Get);
  TZCLBindingSurfaceObject* target = reference->GetTarget();
  target->SetCaption(u"zbElement");
  // The list belongs to the caller and is freed once its rows have been assigned to the card.
  TZCLStringList* pins = TZEPHSEBindingPropertyEditorHelper::GetTargetPins(Element);
  target->GetProperties()->Assign(pins);
  Free(pins);
  TZCLBindingSurfaceObject* player = reference->GetSources()->Add(u"zbPlayer")->GetData();
  // Written in the number-aware order in which the editor sorts them, with "Track2" before
  // "Track10".
  for (const char16_t* row : {u"Play", u"Title", u"Track2", u"Track10", u"Volume"}) player->GetProperties()->Add(row);
  TZCLBindingSurfaceObject* clock = reference->GetSources()->Add(u"zbClock")->GetData();
  clock->GetProperties()->Add(u"Time");
  auto link = [&](TZCLBindingSurfaceObject* Card, const String& Service, const String& Pin) {
    reference->GetLinks()->Add(Card, target, Card->GetProperties()->FindByCaption(Service),
                               target->GetProperties()->FindByCaption(Pin));
  };
  // The same four links, in the same order, as AddFixtureLinks makes them.
  link(player, u"Play", u"Action");
  link(player, u"Title", u"DisplayValue");
  link(player, u"Volume", u"Position");
  link(clock, u"Time", u"Checked");
  form->Show();
  // The form has to be shown and its messages handled before the layout and the link segments are
  // read.
  Headless::RunUntilIdle();
  TZCLDib expected(size.cx, size.cy);
  reference->PaintTo(expected.GetCanvas()->GetHandle(), 0, 0);

  // The cards and the links' paths; around them the dialog's background shows through.
  std::vector<TRect> parts = {target->GetBounds(), player->GetBounds(), clock->GetBounds()};
  for (Integer i = 0; i < reference->GetLinks()->GetCount(); ++i)
    for (const TRect& segment : (*reference->GetLinks())[i]->GetSegments()) parts.push_back(segment);
  Integer compared = 0, differing = 0;
  // Rectangles are cut to the picture, so a part that starts at -3 is read from 0. Where parts
  // overlap, a pixel is counted more than once, which does not affect a result of zero.
  for (const TRect& part : parts)
    for (Integer y = std::max(part.Top, 0); y < std::min(part.Bottom, Integer(size.cy)); ++y)
      for (Integer x = std::max(part.Left, 0); x < std::min(part.Right, Integer(size.cx)); ++x) {
        const TZCLPixel32 a = shown->GetColors()[shown->CoordToIndex(x, y)];
        const TZCLPixel32 b = expected.GetColors()[expected.CoordToIndex(x, y)];
        ++compared;
        // Adds 1 when red, green or blue differs; alpha is left out of the comparison.
        differing += a.R != b.R || a.G != b.G || a.B != b.B;
      }
  // Without this, empty rectangles would compare nothing and still give zero differences.
  EXPECT_GT(compared, 10000);
  EXPECT_EQ(differing, 0);
  // The form owns the reference surface and frees it too.
  Free(form);
  Free(font);
}

}  // namespace
