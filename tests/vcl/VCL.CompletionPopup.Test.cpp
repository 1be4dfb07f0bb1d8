/*
 * Drives a completion popup attached to a source editor through simulated keyboard and mouse
 * input, and checks the editor's text, the filtered list and the popup's state afterwards. Opening
 * it takes the word before the caret as the filter, further typing narrows the list, and a key, an
 * end character or a double click puts the chosen entry in place of that word. Other tests call
 * DrawItem on a bitmap and look for dark pixels to locate the columns. The last one writes editor,
 * highlighter and popup to streams and compares what is read back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/HeadlessFixture.h"
#include "vcl/VCL.CompletionPopup.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.PascalHighlighter.h"

namespace {

class CompletionTest : public THeadlessTest {
 protected:
  // The base fixture is set up first and torn down last, as the form needs the headless backend
  // throughout. The form owns the editor and the popup, so freeing it frees both.
  void SetUp() override {
    THeadlessTest::SetUp();
    FForm = TCustomForm::CreateNew<TForm>(nullptr);
    FForm->SetBorderStyle(bsNone);
    FForm->SetBoundsRect(TRect(0, 0, 600, 400));
    FEdit = ::Create<TSourceEdit>(FForm);
    FEdit->SetParent(FForm);
    FEdit->SetBoundsRect(TRect(0, 0, 500, 300));
    FPopup = ::Create<TCompletionProposal>(FForm);
    FPopup->SetEditor(FEdit);
    FPopup->SetOptions({scoLimitToMatchedText, scoUsePrettyText, scoEndCharCompletion, scoCompleteWithTab,
                        scoCompleteWithEnter});
    FPopup->SetTriggerChars(u".");
    FPopup->AddColumn(210, true);
    FPopup->AddColumn(100, false);
    FPopup->GetItemList()->SetText(u"Max\\column{}function\nMaxValue\\column{}var\nMin\\column{}function");
    FPopup->GetInsertList()->SetText(u"Max(A, B)\nMaxValue\nMin(A, B)");
    FForm->Show();
    Headless::RunUntilIdle();
    // The focus is set once the form is shown and its messages are handled, because the simulated
    // keys go to the focused window.
    FEdit->SetFocus();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    for (TForm* f : FForms) Free(f);
    Free(FForm);
    THeadlessTest::TearDown();
  }
  // Control stays down while Space is pressed, so the popup sees its shortcut and not a plain
  // space.
  static void CtrlSpace() {
    Headless::KeyDown(VK_CONTROL);
    Headless::KeyPress(VK_SPACE);
    Headless::KeyUp(VK_CONTROL);
    Headless::RunUntilIdle();
  }
  static void Press(WORD Key) {
    Headless::KeyPress(Key);
    Headless::RunUntilIdle();
  }
  static void Type(StringView Text) {
    Headless::TypeText(Text);
    Headless::RunUntilIdle();
  }
  // The matching words of the entries now listed, in list order. A row number of the filtered list
  // is first turned into an item, as rows and items differ once the list has narrowed.
  std::vector<String> Shown() const {
    std::vector<String> out;
    for (Integer i = 0; i < FPopup->GetFilteredCount(); ++i)
      out.push_back(FPopup->MatchText(FPopup->GetFilteredItem(i)));
    return out;
  }
  TForm* FForm = nullptr;
  std::vector<TForm*> FForms;  // read back from streams
  TSourceEdit* FEdit = nullptr;
  TCompletionProposal* FPopup = nullptr;
};

TEST_F(CompletionTest, TheShortcutAndTriggerCharactersOpenIt) {
  CtrlSpace();
  EXPECT_TRUE(FPopup->GetActive());
  EXPECT_EQ(FEdit->GetText(), u"") << "the shortcut types nothing";
  ASSERT_NE(FPopup->GetForm(), nullptr);
  EXPECT_TRUE(IsWindowVisible(FPopup->GetForm()->GetHandle()));
  EXPECT_TRUE(FEdit->Focused()) << "the editor keeps the focus";
  Press(VK_ESCAPE);
  EXPECT_FALSE(FPopup->GetActive());
  EXPECT_FALSE(IsWindowVisible(FPopup->GetForm()->GetHandle()));

  Type(u"Self.");
  EXPECT_TRUE(FPopup->GetActive());
  // The start is a zero-based column: "Self." takes columns 0 to 4, so the word to complete begins
  // at 5.
  EXPECT_EQ(FPopup->GetCompletionStart(), 5);
  EXPECT_EQ(Shown(), (std::vector<String>{u"Max", u"MaxValue", u"Min"}));
  // Typing narrows the list; typing past every item closes it.
  Type(u"ma");
  EXPECT_EQ(FPopup->GetCurrentString(), u"ma");
  // Matching ignores case, as "ma" finds Max and MaxValue; Min drops out at the second letter.
  EXPECT_EQ(Shown(), (std::vector<String>{u"Max", u"MaxValue"}));
  Type(u"xV");
  EXPECT_EQ(Shown(), (std::vector<String>{u"MaxValue"}));
  // Two steps back turn "maxV" into "ma" again, so the list has to widen as well as narrow.
  Press(VK_BACK);
  Press(VK_BACK);
  EXPECT_EQ(Shown(), (std::vector<String>{u"Max", u"MaxValue"}));
  Type(u"q");
  EXPECT_FALSE(FPopup->GetActive());
}

// Each case types a prefix, opens the popup, presses its keys and then types its closing text. The
// options decide whether a key completes or reaches the editor: with scoCompleteWithTab, Tab turns
// "Ma" into "Max(A, B)", without it the editor gets the tab character and the popup closes.
TEST_F(CompletionTest, CompletingInsertsTheFocusedItem) {
  struct TCase {
    const char* Name;
    const Char* Typed;
    std::vector<WORD> Keys;  // after Ctrl+Space
    const Char* After;       // typed after the keys
    TCompletionOptions Options;
    const Char* Expected;
  } cases[] = {
      {"end character", u"x := Ma", {}, u"(", {scoLimitToMatchedText, scoEndCharCompletion}, u"x := Max("},
      {"enter", u"Mi", {VK_RETURN}, u"", {scoCompleteWithEnter}, u"Min"},
      {"down then enter", u"Ma", {VK_DOWN, VK_RETURN}, u"", {scoLimitToMatchedText, scoCompleteWithEnter},
       u"MaxValue"},
      {"tab uses the insert list", u"Ma", {VK_TAB}, u"", {scoCompleteWithTab, scoUseInsertList}, u"Max(A, B)"},
      {"tab not allowed", u"Ma", {VK_TAB}, u"", {}, u"Ma\t"},
      {"end character not allowed", u"Ma", {}, u"(", {}, u"Ma("},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Pretty text is on in every case because the items carry \column{} markup.
    FPopup->SetOptions(c.Options + TCompletionOptions{scoUsePrettyText});
    FEdit->SetText(u"");
    Type(c.Typed);
    CtrlSpace();
    EXPECT_TRUE(FPopup->GetActive());
    for (WORD k : c.Keys) Press(k);
    // The end character is typed after the completed word, so "x := Ma" and "(" give "x := Max(";
    // the text before the word stays.
    Type(c.After);
    EXPECT_EQ(FEdit->GetText(), c.Expected);
    EXPECT_FALSE(FPopup->GetActive());
  }
  // The word as typed, when it is an entry, is focused before a longer one listed first: an end
  // character then keeps what was typed.
  FPopup->SetOptions({scoLimitToMatchedText, scoEndCharCompletion});
  FPopup->GetItemList()->SetText(u"SetLength\nSet\nSetFocus");
  FEdit->SetText(u"");
  Type(u"Set");
  CtrlSpace();
  // All three entries start with "Set", so position 0 would be SetLength; the exact match in row 1
  // wins.
  EXPECT_EQ(FPopup->GetPosition(), 1);
  Type(u"(");
  EXPECT_EQ(FEdit->GetText(), u"Set(");
  // The standard items go back in, to line up again with the insert list that the next step uses.
  FPopup->GetItemList()->SetText(u"Max\\column{}function\nMaxValue\\column{}var\nMin\\column{}function");
  // A completion undoes in one step.
  FPopup->SetOptions({scoCompleteWithTab, scoUseInsertList});
  FEdit->SetText(u"");
  Type(u"Ma");
  CtrlSpace();
  Press(VK_TAB);
  EXPECT_EQ(FEdit->GetText(), u"Max(A, B)");
  // Replacing "Ma" by "Max(A, B)" is both a removal and an insertion, yet one Undo brings back
  // "Ma".
  FEdit->Undo();
  EXPECT_EQ(FEdit->GetText(), u"Ma");
}

TEST_F(CompletionTest, TheMouseFocusesAndChoosesAnEntry) {
  // No option lets a key complete here, so the mouse alone can insert the entry.
  FPopup->SetOptions({scoUsePrettyText});
  CtrlSpace();
  ASSERT_TRUE(FPopup->GetActive());
  TCompletionListWindow* list = FPopup->GetForm();
  const Integer h = list->GetItemHeight();
  // The middle of the second row, in screen coordinates as the simulated mouse needs: with rows 20
  // pixels high, y is 20 + 10 = 30 in the list.
  const TPoint second = list->ClientToScreen(TPoint(10, h + h / 2));
  Headless::Click(second);
  Headless::RunUntilIdle();
  EXPECT_EQ(FPopup->GetPosition(), 1);
  EXPECT_TRUE(FEdit->Focused()) << "clicking the list leaves the focus in the editor";
  Headless::DoubleClick(second);
  Headless::RunUntilIdle();
  EXPECT_EQ(FEdit->GetText(), u"MaxValue");
  EXPECT_FALSE(FPopup->GetActive());
}

// The handlers get a pointer to log as their first argument, so the test steers them through its
// flags and reads the counters. OnExecute runs on opening and may refuse it, OnCodeCompletion may
// change the value or take over the insertion, and OnAfterCodeCompletion sees the final value.
TEST_F(CompletionTest, HandlersRebuildChangeOrSuppressTheCompletion) {
  struct TLog {
    Integer Executes = 0, Completions = 0, Afters = 0;
    bool Cancel = false, Suppress = false, AtCaret = false;
    String Replace, AfterValue;
    TCompletionProposal* Popup = nullptr;
  } log;
  log.Popup = FPopup;
  // The lambdas capture nothing; the plus sign turns them into plain function pointers, which is
  // why the state travels through L.
  FPopup->OnExecute = TCompletionExecuteEvent(&log, +[](TLog* L, TObject*, bool& Can) {
    ++L->Executes;
    if (L->Cancel) Can = false;
    // The whole list at the caret, whatever was typed before it.
    if (L->AtCaret) L->Popup->SetCompletionStart(L->Popup->GetEditor()->GetCaretPos().X);
  });
  FPopup->OnCodeCompletion = TCompletionCodeEvent(
      &log, +[](TLog* L, TObject*, String& Value, TShiftState, Integer, Char, bool& Handled) {
        ++L->Completions;
        if (!L->Replace.empty()) Value = L->Replace;
        // Setting Handled to true keeps the popup from inserting the value itself.
        Handled = L->Suppress;
      });
  FPopup->OnAfterCodeCompletion = TCompletionAfterEvent(
      &log, +[](TLog* L, TObject*, const String& Value, TShiftState, Integer, Char) {
        ++L->Afters;
        L->AfterValue = Value;
      });

  log.Cancel = true;
  Type(u"Ma");
  CtrlSpace();
  EXPECT_FALSE(FPopup->GetActive());
  EXPECT_EQ(log.Executes, 1);

  log.Cancel = false;
  log.Replace = u"Maximum";
  // The refused opening left "Ma" in the editor, so this second attempt completes the same word.
  CtrlSpace();
  Press(VK_RETURN);
  EXPECT_EQ(FEdit->GetText(), u"Maximum");
  // One and not two: the refused opening never got as far as a completion.
  EXPECT_EQ(log.Completions, 1);
  EXPECT_EQ(log.Afters, 1);
  EXPECT_EQ(log.AfterValue, u"Maximum");

  log.Suppress = true;
  FEdit->SetText(u"");
  Type(u"Ma");
  CtrlSpace();
  Press(VK_RETURN);
  EXPECT_EQ(FEdit->GetText(), u"Ma") << "the handler took the insertion";
  // The after handler runs even when the insertion was suppressed.
  EXPECT_EQ(log.Afters, 2);

  log.Suppress = false;
  log.Replace.clear();
  log.AtCaret = true;
  // The text is now "Ma Mi" with the caret at column 5. The handler moves the start there, so the
  // filter is empty, all three entries show, and Enter inserts Max behind "Mi" instead of
  // replacing it.
  Type(u" Mi");
  CtrlSpace();
  EXPECT_EQ(FPopup->GetCurrentString(), u"");
  EXPECT_EQ(Shown().size(), 3u);
  Press(VK_RETURN);
  EXPECT_EQ(FEdit->GetText(), u"Ma MiMax");
}

TEST_F(CompletionTest, PrettyTextDrawsColumnsWithABoldFirstOne) {
  // Draws item 0 in black on white and measures it. FirstColumnInk counts the dark pixels left of
  // x = 200, a measure of how heavy the first word is; FirstInk is the leftmost dark pixel from
  // 200 on, or 400 when there is none.
  auto draw = [&](bool Bold, Integer& FirstInk, Integer& FirstColumnInk) {
    FPopup->ClearColumns();
    FPopup->AddColumn(210, Bold);
    FPopup->AddColumn(100, false);
    TBitmap* bitmap = ::Create<TBitmap>();
    bitmap->SetSize(400, 24);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, 400, 24));
    FPopup->GetFont()->SetColor(clBlack);
    FPopup->DrawItem(canvas, 0, TRect(0, 0, 400, 24), false);
    FirstInk = 400;
    FirstColumnInk = 0;
    for (Integer y = 0; y < 24; ++y)
      for (Integer x = 0; x < 400; ++x) {
        // The low byte is the red channel, which is enough to tell black text from a white ground;
        // values above 0x80 count as background.
        if ((ColorToRGB(canvas->GetPixel(x, y)) & 0xFF) > 0x80) continue;
        if (x < 200)
          ++FirstColumnInk;
        else
          FirstInk = std::min(FirstInk, x);
      }
    Free(bitmap);
  };
  Integer boldStart = 0, boldInk = 0, plainStart = 0, plainInk = 0;
  draw(true, boldStart, boldInk);
  draw(false, plainStart, plainInk);
  EXPECT_GE(boldStart, 212);
  EXPECT_LT(boldStart, 220) << "the second column starts 210 pixels in";
  // The width is fixed at 210, so a bolder first word must not push the second column.
  EXPECT_EQ(plainStart, boldStart);
  EXPECT_GT(boldInk, plainInk) << "the first column is bold";
  EXPECT_EQ(FPopup->DisplayColumns(u"Max\\column{}function"), (std::vector<String>{u"Max", u"function"}));
}

// The last column of an item takes the rest of the row, so a syntax text longer than the
// column's width is drawn whole while the row has room.
TEST_F(CompletionTest, TheLastColumnRunsToTheRowsEnd) {
  // The second column starts at 100 and would end at 160 if its width cut it, so ink beyond 300
  // shows that the text runs on.
  FPopup->ClearColumns();
  FPopup->AddColumn(100, true);
  FPopup->AddColumn(60, false);
  FPopup->GetItemList()->SetText(u"ConfigGet\\column{}function ConfigGet(const Section, Key: string): Variant");
  TBitmap* bitmap = ::Create<TBitmap>();
  bitmap->SetSize(600, 24);
  TCanvas* canvas = bitmap->GetCanvas();
  canvas->GetBrush()->SetColor(clWhite);
  canvas->FillRect(TRect(0, 0, 600, 24));
  FPopup->GetFont()->SetColor(clBlack);
  FPopup->SetColor(clWhite);
  FPopup->DrawItem(canvas, 0, TRect(0, 0, 600, 24), false);
  Integer lastInk = 0;
  for (Integer y = 0; y < 24; ++y)
    for (Integer x = 0; x < 600; ++x)
      if ((ColorToRGB(canvas->GetPixel(x, y)) & 0xFF) <= 0x80) lastInk = std::max(lastInk, x);
  Free(bitmap);
  EXPECT_GT(lastInk, 300) << "the syntax column is cut at its width";
}

// Without column widths each column follows the text of the one before it, after a space: the
// text editor's "Localization: \column{} <text>" entries show their texts.
TEST_F(CompletionTest, AColumnWithoutAWidthFollowsTheTextBeforeIt) {
  FPopup->ClearColumns();
  FPopup->SetOptions({scoUsePrettyText});
  FPopup->GetFont()->SetColor(clBlack);
  FPopup->SetColor(clWhite);
  // The right end of the ink and the x where ink starts after a gap of at least Gap pixels.
  auto ink = [&](const String& Item, Integer& Right, Integer& Second) {
    FPopup->GetItemList()->SetText(Item);
    TBitmap* bitmap = ::Create<TBitmap>();
    bitmap->SetSize(400, 24);
    FPopup->DrawItem(bitmap->GetCanvas(), 0, TRect(0, 0, 400, 24), false);
    std::vector<bool> column(400);
    for (Integer x = 0; x < 400; ++x)
      for (Integer y = 0; y < 24; ++y)
        column[size_t(x)] = column[size_t(x)] || (ColorToRGB(bitmap->GetCanvas()->GetPixel(x, y)) & 0xFF) <= 0x80;
    Free(bitmap);
    Right = Second = -1;
    Integer gap = 0;
    for (Integer x = 0; x < 400; ++x) {
      if (!column[size_t(x)]) {
        ++gap;
        continue;
      }
      // Requiring earlier ink leaves out the left margin, and three blank columns are needed so
      // that the space between letters does not count. With ink ending at 70 and resuming at 76,
      // the gap is 5 and Second becomes 76.
      if (Right >= 0 && gap >= 3 && Second < 0) Second = x;
      Right = x;
      gap = 0;
    }
  };
  Integer alone = 0, none = 0, both = 0, second = 0;
  ink(u"Localization:", alone, none);
  ink(u"Localization: \\column{} Hello", both, second);
  // The item without markup gives the reference. If its ink ends at 70, the second text must start
  // between 71 and 81 and reach beyond 90.
  EXPECT_GT(second, alone) << "the second column's text starts after the first's";
  EXPECT_LT(second, alone + 12);
  EXPECT_GT(both, alone + 20) << "the second column's text is not drawn";
}

TEST_F(CompletionTest, EditorHighlighterAndPopupComeBackFromComponentStreams) {
  // The editor on a form; the highlighter and the popup in a data module (forms write only
  // their controls).
  FForm->SetName(u"ScriptForm");
  // The names are needed to find the components again with FindComponent after reading.
  FEdit->SetName(u"synMemo");
  FEdit->SetOptions({seoAutoIndent, seoGroupUndo, seoTabsToSpaces});
  FEdit->SetTabWidth(2);
  FEdit->SetRightEdge(120);
  FEdit->SetWordWrap(true);
  FEdit->SetScrollBars(ssVertical);
  FEdit->GetGutter()->SetShowLineNumbers(true);
  TMemoryStream stream;
  WriteComponent(&stream, FForm);
  // Writing leaves the position at the end, so the stream is rewound before it is read.
  stream.SetPosition(0);
  auto* form = dynamic_cast<TForm*>(ReadComponent(&stream, nullptr));
  ASSERT_NE(form, nullptr);
  // Handed to the fixture at once, so that TearDown frees the form even if a later ASSERT leaves
  // the test early.
  FForms.push_back(form);
  auto* edit = dynamic_cast<TSourceEdit*>(form->FindComponent(u"synMemo"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetOptions(), (TSourceEditOptions{seoAutoIndent, seoGroupUndo, seoTabsToSpaces}));
  EXPECT_EQ(edit->GetTabWidth(), 2);
  EXPECT_EQ(edit->GetRightEdge(), 120);
  EXPECT_TRUE(edit->GetWordWrap());
  EXPECT_EQ(edit->GetScrollBars(), ssVertical);
  EXPECT_TRUE(edit->GetGutter()->GetShowLineNumbers());

  auto* module = TDataModule::CreateNew<TDataModule>(nullptr);
  module->SetName(u"Module");
  auto* hl = ::Create<TPascalHighlighter>(module);
  hl->SetName(u"synPascal");
  hl->GetCommentAttri()->SetForeground(clGreen);
  hl->GetKeyAttri()->SetStyle({fsBold, fsUnderline});
  auto* popup = ::Create<TCompletionProposal>(module);
  popup->SetName(u"synAuto");
  popup->SetOptions({scoLimitToMatchedText, scoUsePrettyText});
  popup->SetWidth(600);
  popup->SetLinesInWindow(12);
  popup->SetTriggerChars(u".");
  popup->SetSelectColor(clRed);
  TMemoryStream moduleStream;
  WriteComponent(&moduleStream, module);
  // Freed before reading, so what comes back is built from the stream while the originals are
  // gone.
  Free(module);
  moduleStream.SetPosition(0);
  auto* copy = dynamic_cast<TDataModule*>(ReadComponent(&moduleStream, nullptr));
  ASSERT_NE(copy, nullptr);
  auto* hlCopy = dynamic_cast<TPascalHighlighter*>(copy->FindComponent(u"synPascal"));
  auto* popupCopy = dynamic_cast<TCompletionProposal*>(copy->FindComponent(u"synAuto"));
  // A plain condition instead of ASSERT, which would return from the test and skip freeing the
  // copy below.
  if (hlCopy && popupCopy) {
    EXPECT_EQ(hlCopy->GetCommentAttri()->GetForeground(), clGreen);
    EXPECT_EQ(hlCopy->GetKeyAttri()->GetStyle(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(popupCopy->GetOptions(), (TCompletionOptions{scoLimitToMatchedText, scoUsePrettyText}));
    EXPECT_EQ(popupCopy->GetWidth(), 600);
    EXPECT_EQ(popupCopy->GetLinesInWindow(), 12);
    EXPECT_EQ(popupCopy->GetTriggerChars(), u".");
    EXPECT_EQ(popupCopy->GetSelectColor(), clRed);
    // The shortcut was not set above, so this is the popup's default, which must survive the trip
    // too.
    EXPECT_EQ(popupCopy->GetShortCut(), ShortCut(VK_SPACE, scCtrl));
  } else {
    ADD_FAILURE() << "the module's components did not come back";
  }
  Free(copy);
}

}  // namespace
