/*
 * Exercises the source editor and its Pascal highlighter, mostly by synthetic keys, mouse and
 * scroll messages sent to a visible, focused window. The parent panel counts scroll notifications
 * and the editor counts its paints, so tests can check how often a change was announced or drawn
 * as well as its result. Positions hold the column in X and the line in Y, both from zero, with
 * columns in UTF-16 units. Rows of the editing table start afresh, while each row of the scrolling
 * table goes on from where the last one stopped. Layout checks work from the editor's own
 * character width, line height and text left, so they do not depend on a font's size.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "os/OS.ScrollBars.h"
#include "support/HeadlessFixture.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.PascalHighlighter.h"
#include "vcl/VCL.SourceEdit.h"

namespace {

// The editor's parent: counts the scroll-update notifications.
class TScrollCountingPanel : public TCustomControl {
  ZCL_CLASS(TScrollCountingPanel, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  Integer Updates = 0;

 protected:
  // The message is counted and then still passed on, so the panel goes on behaving as an ordinary
  // parent.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_SCROLLUPDATE) ++Updates;
    inherited::WndProc(Message);
  }
};

class TPaintCountingEdit : public TSourceEdit {
  ZCL_CLASS(TPaintCountingEdit, TSourceEdit)
 public:
  using TSourceEdit::TSourceEdit;
  Integer Paints = 0;

 protected:
  // The inherited call still draws the text, which the pixel checks need.
  void Paint() override {
    ++Paints;
    inherited::Paint();
  }
};

class SourceEditTest : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    FForm = TCustomForm::CreateNew<TForm>(nullptr);
    FForm->SetBorderStyle(bsNone);
    // The form and panel are far wider than the editor's first 400 pixels, because a later test
    // widens the editor to 130 character cells.
    FForm->SetBoundsRect(TRect(0, 0, 1400, 500));
    FPanel = ::Create<TScrollCountingPanel>(FForm);
    FPanel->SetParent(FForm);
    FPanel->SetBoundsRect(TRect(0, 0, 1400, 500));
    FEdit = ::Create<TPaintCountingEdit>(FForm);
    FEdit->SetParent(FPanel);
    FEdit->SetBoundsRect(TRect(0, 0, 400, 200));
    FForm->Show();
    Headless::RunUntilIdle();
    // Focus is given after the form is shown, since the key helpers send their input to whichever
    // window has the focus.
    FEdit->SetFocus();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Free(FForm);
    THeadlessTest::TearDown();
  }
  // The modifiers stay down around the key press, and the queue is drained before returning, so a
  // test can check the editor straight away.
  static void Key(WORD Key, std::initializer_list<WORD> Modifiers = {}) {
    for (WORD m : Modifiers) Headless::KeyDown(m);
    Headless::KeyPress(Key);
    for (WORD m : Modifiers) Headless::KeyUp(m);
    Headless::RunUntilIdle();
  }
  static void Ctrl(WORD Letter) {
    Headless::KeyDown(VK_CONTROL);
    // A keyboard sends a control character along with Ctrl and a letter: A gives 1 and Z gives 26.
    // It is passed here too, so the editor must act on the command without also typing the
    // character.
    Headless::KeyPress(Letter, Char(Letter - u'A' + 1));
    Headless::KeyUp(VK_CONTROL);
    Headless::RunUntilIdle();
  }
  static void Type(StringView Text) {
    Headless::TypeText(Text);
    Headless::RunUntilIdle();
  }
  // Forces a fresh paint, then reads one pixel in client coordinates. Each call adds to Paints, so
  // it should not be mixed with paint counting.
  TColor Pixel(Integer X, Integer Y) {
    FEdit->Invalidate();
    Headless::RunUntilIdle();
    const uint32_t p = Headless::WindowPixel(FEdit->GetHandle(), TPoint(X, Y));
    // The window pixel has red in bits 16 to 23 and blue in the lowest byte, while a TColor has
    // them the other way round. For example, 0xFF0000 becomes 0x0000FF, which is clRed.
    return TColor((p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16);
  }
  TForm* FForm = nullptr;
  TScrollCountingPanel* FPanel = nullptr;
  TPaintCountingEdit* FEdit = nullptr;
};

TEST_F(SourceEditTest, CaretAndSelectionCountUtf16Units) {
  FEdit->SetText(u"a\U0001F600b");
  FEdit->SetCaretPos(TPoint(1, 0));
  // The emoji fills columns 1 and 2, so b stands at column 3 and one step right goes from 1 to 3.
  Key(VK_RIGHT);
  EXPECT_EQ(FEdit->GetCaretPos(), TPoint(3, 0)) << "the emoji is two code units, stepped over at once";
  Key(VK_LEFT);
  EXPECT_EQ(FEdit->GetCaretPos(), TPoint(1, 0));
  // Column 2 would split the surrogate pair, so the caret is moved back to its start.
  FEdit->SetCaretPos(TPoint(2, 0));  // inside the pair
  EXPECT_EQ(FEdit->GetCaretPos(), TPoint(1, 0));

  FEdit->SetText(u"abcd");
  FEdit->SetSelection(TPoint(1, 0), TPoint(3, 0));
  EXPECT_EQ(FEdit->GetSelText(), u"bc");
  FEdit->SetSelText(u"x");
  EXPECT_EQ(FEdit->GetText(), u"axd");
  EXPECT_EQ(FEdit->GetCaretPos(), TPoint(2, 0));
  EXPECT_FALSE(FEdit->GetSelAvail());

  // Offsets count a line break as two units, as the text does.
  FEdit->SetText(u"ab\ncd\r\nef");
  EXPECT_EQ(FEdit->GetText(), u"ab\r\ncd\r\nef");
  // In the text "ab\r\ncd\r\nef" c is at offset 4, the second break at 6 and 7, and the whole is
  // 10 units long. A length of 99 from offset 6 is therefore cut to the four units that remain.
  struct TCase {
    Integer Start, Length;
    const Char* Text;
  } cases[] = {{4, 1, u"c"}, {1, 4, u"b\r\nc"}, {0, 10, u"ab\r\ncd\r\nef"}, {6, 99, u"\r\nef"}};
  for (const TCase& c : cases) {
    FEdit->SetSelStart(c.Start);
    FEdit->SetSelLength(c.Length);
    EXPECT_EQ(FEdit->GetSelText(), c.Text) << c.Start;
    EXPECT_EQ(FEdit->GetSelStart(), c.Start);
  }
  // The selection runs from after a to after e on the third line. What remains is a and f around
  // the new text, with the caret behind the inserted Y.
  FEdit->SetSelection(TPoint(1, 0), TPoint(1, 2));
  FEdit->SetSelText(u"X\r\nY");
  EXPECT_EQ(FEdit->GetText(), u"aX\r\nYf");
  EXPECT_EQ(FEdit->GetCaretPos(), TPoint(1, 1));
}

// Tab stops are 2 columns wide here, so a tab typed at column 1 needs one blank. A smart tab looks
// at the line above instead: in "ab  cd" the next word starts at column 4, so four blanks are
// inserted. The smart delete goes back the same way, from column 4 to the indent of 2 above.
TEST_F(SourceEditTest, EditingKeysFollowTheOptions) {
  // A row gives the options, the starting text and caret, the keys to press, and the text and
  // caret expected afterwards. A letter key without Shift types a small letter, which is why the
  // key X appears as x in the results.
  struct TCase {
    const char* Name;
    TSourceEditOptions Options;
    const Char* Text;
    TPoint Caret;
    std::vector<WORD> Keys;  // with VK_SHIFT before a key meaning Shift+key
    const Char* Expected;
    TPoint ExpectedCaret;
  } cases[] = {
      {"tab to spaces", {seoTabsToSpaces}, u"", {0, 0}, {VK_TAB}, u"  ", {2, 0}},
      {"tab to spaces mid-stop", {seoTabsToSpaces}, u"a", {1, 0}, {VK_TAB}, u"a ", {2, 0}},
      {"tab typed", {}, u"", {0, 0}, {VK_TAB}, u"\t", {1, 0}},
      {"auto-indent", {seoAutoIndent}, u"  foo", {5, 0}, {VK_RETURN}, u"  foo\r\n  ", {2, 1}},
      {"auto-indent inside the indent", {seoAutoIndent}, u"    foo", {1, 0}, {VK_RETURN}, u" \r\n    foo", {1, 1}},
      {"no auto-indent", {}, u"  foo", {5, 0}, {VK_RETURN}, u"  foo\r\n", {0, 1}},
      {"smart tab", {seoSmartTabs}, u"ab  cd\r\n", {0, 1}, {VK_TAB}, u"ab  cd\r\n    ", {4, 1}},
      {"smart tab delete", {seoSmartTabDelete}, u"  a\r\n    ", {4, 1}, {VK_BACK}, u"  a\r\n  ", {2, 1}},
      {"plain backspace", {}, u"  a\r\n    ", {4, 1}, {VK_BACK}, u"  a\r\n   ", {3, 1}},
      {"backspace joins lines", {}, u"a\r\nb", {0, 1}, {VK_BACK}, u"ab", {1, 0}},
      {"delete joins lines", {}, u"a\r\nb", {1, 0}, {VK_DELETE}, u"ab", {1, 0}},
      {"enhanced end", {seoEnhanceEndKey}, u"ab  ", {0, 0}, {VK_END}, u"ab  ", {2, 0}},
      {"enhanced end twice", {seoEnhanceEndKey}, u"ab  ", {0, 0}, {VK_END, VK_END}, u"ab  ", {4, 0}},
      {"plain end", {}, u"ab  ", {0, 0}, {VK_END}, u"ab  ", {4, 0}},
      {"past the end", {seoScrollPastEol}, u"ab", {2, 0}, {VK_RIGHT, VK_RIGHT, u'X'}, u"ab  x", {5, 0}},
      {"no past the end", {}, u"ab\r\n", {2, 0}, {VK_RIGHT, u'X'}, u"ab\r\nx", {1, 1}},
      // Home goes to the line's start: Home, Shift+End takes the indent too, so what is typed
      // or broken there does not land on the old indent.
      {"home", {seoAutoIndent}, u"  foo", {5, 0}, {VK_HOME}, u"  foo", {0, 0}},
      {"home, shift+end, typing",
       {seoAutoIndent, seoEnhanceEndKey},
       u"  foo",
       {5, 0},
       {VK_HOME, VK_SHIFT, VK_END, VK_SPACE, VK_SPACE, u'X'},
       u"  x",
       {3, 0}},
      {"home, shift+end, enter",
       {seoAutoIndent, seoEnhanceEndKey},
       u"  foo",
       {5, 0},
       {VK_HOME, VK_SHIFT, VK_END, VK_RETURN},
       u"\r\n",
       {0, 1}},
      // Blanks after the caret do not stack onto the new line's indent; past the line's end a
      // break writes none.
      {"auto-indent before blanks", {seoAutoIndent}, u"  foo  ", {5, 0}, {VK_RETURN}, u"  foo\r\n  ", {2, 1}},
      {"auto-indent past the end",
       {seoAutoIndent, seoScrollPastEol},
       u"  foo",
       {8, 0},
       {VK_RETURN},
       u"  foo\r\n  ",
       {2, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FEdit->SetOptions(c.Options);
    FEdit->SetTabWidth(2);
    FEdit->SetText(c.Text);
    FEdit->SetCaretPos(c.Caret);
    // VK_SHIFT is not pressed as a key of its own: it takes the next entry with it as a shifted
    // key, and the index moves past both.
    for (size_t i = 0; i < c.Keys.size(); ++i) {
      if (c.Keys[i] == VK_SHIFT && i + 1 < c.Keys.size())
        Key(c.Keys[++i], {VK_SHIFT});
      else
        Key(c.Keys[i]);
    }
    EXPECT_EQ(FEdit->GetText(), c.Expected);
    EXPECT_EQ(FEdit->GetCaretPos(), c.ExpectedCaret);
  }
}

TEST_F(SourceEditTest, TabIndentShiftsTheSelectedLines) {
  FEdit->SetOptions({seoTabIndent, seoTabsToSpaces});
  FEdit->SetTabWidth(2);
  FEdit->SetText(u"a\r\n\r\nb");
  FEdit->SelectAll();
  // With several lines selected Tab indents them and does not replace the selection. The empty
  // middle line gets no blanks.
  Key(VK_TAB);
  EXPECT_EQ(FEdit->GetText(), u"  a\r\n\r\n  b");
  Key(VK_TAB, {VK_SHIFT});
  EXPECT_EQ(FEdit->GetText(), u"a\r\n\r\nb");
  Ctrl('Z');
  EXPECT_EQ(FEdit->GetText(), u"  a\r\n\r\n  b") << "an indent undoes as one step";
}

TEST_F(SourceEditTest, GroupedUndoTakesATypedWordInOneStep) {
  // Both modes type the same four letters. With grouping one undo takes back all of "word";
  // without it just the d goes, which leaves "x wor" and the caret at column 5. One redo restores
  // the full text in either case.
  for (bool grouped : {true, false}) {
    SCOPED_TRACE(grouped);
    FEdit->SetOptions(grouped ? TSourceEditOptions{seoGroupUndo} : TSourceEditOptions{});
    FEdit->SetText(u"x ");
    FEdit->SetCaretPos(TPoint(2, 0));
    Type(u"word");
    EXPECT_TRUE(FEdit->GetModified());
    Ctrl('Z');
    EXPECT_EQ(FEdit->GetText(), grouped ? u"x " : u"x wor");
    EXPECT_EQ(FEdit->GetCaretPos(), TPoint(grouped ? 2 : 5, 0));
    Ctrl('Y');
    EXPECT_EQ(FEdit->GetText(), u"x word");
    EXPECT_EQ(FEdit->GetCaretPos(), TPoint(6, 0));
    EXPECT_FALSE(FEdit->CanRedo());
  }
  // A caret moved elsewhere starts a new step; so does another kind of change.
  FEdit->SetOptions({seoGroupUndo});
  FEdit->SetText(u"");
  Type(u"ab");
  FEdit->SetCaretPos(TPoint(0, 0));
  Type(u"c");
  // The text was "cab" with the caret behind c, so the backspace removes c again. The history now
  // holds three steps: typing ab, typing c, and the deletion, which the three undo calls below
  // take back in reverse order.
  Key(VK_BACK);
  EXPECT_EQ(FEdit->GetText(), u"ab");
  FEdit->Undo();
  EXPECT_EQ(FEdit->GetText(), u"cab");
  FEdit->Undo();
  EXPECT_EQ(FEdit->GetText(), u"ab");
  FEdit->Undo();
  EXPECT_EQ(FEdit->GetText(), u"");
  EXPECT_FALSE(FEdit->CanUndo());
  // Text set from outside cannot be undone.
  FEdit->SetText(u"new");
  EXPECT_FALSE(FEdit->CanUndo());
  EXPECT_FALSE(FEdit->GetModified());
}

TEST_F(SourceEditTest, ClipboardCommandsGoThroughTheClipboard) {
  // The clipboard does not belong to the fixture and may still hold text, so it is emptied before
  // CanPaste is checked.
  Clipboard()->Clear();
  EXPECT_FALSE(FEdit->CanPaste());
  FEdit->SetText(u"abcd");
  FEdit->SetSelection(TPoint(1, 0), TPoint(3, 0));
  Integer changes = 0;
  // The unary plus turns the lambda into a plain function pointer, which the event stores together
  // with the address of the counter.
  FEdit->OnChange = TNotifyEvent(&changes, +[](Integer* C, TObject*) { ++*C; });
  Ctrl('X');
  EXPECT_EQ(FEdit->GetText(), u"ad");
  // Replacing the selection by nothing is reported as one change, not one for each character.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Clipboard()->GetAsText(), u"bc");
  EXPECT_TRUE(FEdit->CanPaste());
  FEdit->SetCaretPos(TPoint(2, 0));
  Ctrl('V');
  EXPECT_EQ(FEdit->GetText(), u"adbc");
  FEdit->SetSelection(TPoint(0, 0), TPoint(1, 0));
  Ctrl('C');
  EXPECT_EQ(Clipboard()->GetAsText(), u"a");
  EXPECT_EQ(FEdit->GetText(), u"adbc");
  EXPECT_EQ(changes, 2) << "copying changes nothing";
  Clipboard()->SetAsText(u"1\n2");
  FEdit->SetCaretPos(TPoint(4, 0));
  FEdit->PasteFromClipboard();
  // The pasted text held a bare line feed; the editor stores its breaks as a carriage return and
  // line feed.
  EXPECT_EQ(FEdit->GetText(), u"adbc1\r\n2");
  FEdit->SetReadOnly(true);
  EXPECT_FALSE(FEdit->CanPaste());
  FEdit->SelectAll();
  // The command is called directly and not by key, so the read-only check has to hold in the
  // command itself.
  FEdit->CutToClipboard();
  EXPECT_EQ(FEdit->GetText(), u"adbc1\r\n2") << "a read-only editor keeps its text";
}

TEST_F(SourceEditTest, GutterRightEdgeAndWordWrapLayOutByCharacterCells) {
  const Integer cw = FEdit->GetCharWidth();
  FEdit->GetGutter()->SetShowLineNumbers(true);
  // Builds N lines with breaks between them and none at the end, so the editor shows exactly N
  // line numbers.
  auto lines = [](Integer N) {
    String text;
    for (Integer i = 0; i < N; ++i) text += i ? u"\r\nx" : u"x";
    return text;
  };
  FEdit->SetText(lines(99));
  const Integer narrow = FEdit->GetGutterWidth();
  FEdit->SetText(lines(100));
  EXPECT_EQ(FEdit->GetGutterWidth(), narrow + cw);
  Type(u"\r");
  EXPECT_EQ(FEdit->GetGutterWidth(), narrow + cw);

  // The right edge, 120 cells after the text's left.
  FEdit->SetBoundsRect(TRect(0, 0, FEdit->GetTextLeft() + 130 * cw, 200));
  FEdit->SetText(u"");
  FEdit->SetRightEdge(120);
  FEdit->SetRightEdgeColor(clRed);
  const Integer x = FEdit->GetTextLeft() + 120 * cw;
  // The edge is a single pixel wide: the column at x is red and its neighbours on both sides are
  // not.
  EXPECT_EQ(Pixel(x, 50), clRed);
  EXPECT_NE(Pixel(x - 1, 50), clRed);
  EXPECT_NE(Pixel(x + 1, 50), clRed);

  // Word wrap: a 45-character line in a window 20 cells wide.
  FEdit->SetScrollBars(ssNone);
  // The Down key pressed later needs the focus, so it is given again after the scroll bars have
  // changed.
  FEdit->SetFocus();
  FEdit->SetWordWrap(true);
  // The half cell at the end must not count as a column, so 20 and a half cells still wrap at 20.
  // With the scroll bars off, none of the width is lost to a bar.
  FEdit->SetBoundsRect(TRect(0, 0, FEdit->GetTextLeft() + 20 * cw + cw / 2, 200));
  EXPECT_EQ(FEdit->GetVisibleColumns(), 20);
  // The 45 equal letters break at 20 and 40, which makes three rows. Four times "word" with its
  // blank fills exactly 20 cells, so that line breaks at 20 as well. A word longer than a row is
  // split at the edge, and a line of exactly 20 fits on one row; -1 stands for no second row.
  struct TCase {
    String Line;
    Integer Rows;
    Integer SecondRowStart;
  } cases[] = {{String(45, u'a'), 3, 20}, {u"word word word word word word word word words", 3, 20},
               {u"aaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbb", 3, 20}, {String(20, u'a'), 1, -1}};
  for (const TCase& c : cases) {
    FEdit->SetText(c.Line);
    EXPECT_EQ(FEdit->GetRowCount(), c.Rows) << StringToUTF8(c.Line);
    if (c.SecondRowStart >= 0) {
      // Checks both sides of the break: column 20 is already on row 1, and column 19 is still on
      // row 0.
      EXPECT_EQ(FEdit->PosToRow(TPoint(c.SecondRowStart, 0)), 1) << StringToUTF8(c.Line);
      EXPECT_EQ(FEdit->PosToRow(TPoint(c.SecondRowStart - 1, 0)), 0) << StringToUTF8(c.Line);
    }
  }
  // Down moves by rows; the caret stays on its line.
  FEdit->SetText(String(45, u'a'));
  FEdit->SetCaretPos(TPoint(3, 0));
  Key(VK_DOWN);
  // One row down at the same cell is 20 columns further on, so column 3 becomes 23 while the line
  // number stays 0.
  EXPECT_EQ(FEdit->GetCaretPos(), TPoint(23, 0));
  FEdit->SetWordWrap(false);
  EXPECT_EQ(FEdit->GetRowCount(), 1);
}

TEST_F(SourceEditTest, EveryScrollChangeNotifiesTheParentOnce) {
  String text;
  for (Integer i = 0; i < 100; ++i) text += i ? u"line\r\n" : u"the longest line of them all\r\n";
  // Showing the form may have sent notifications already, so the count starts again from zero
  // here.
  FPanel->Updates = 0;
  FEdit->SetText(text);
  EXPECT_EQ(FPanel->Updates, 1) << "the range changed";
  const Integer visible = FEdit->GetVisibleRows();
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  GetScrollInfo(FEdit->GetHandle(), SB_VERT, info);
  // Each of the 100 lines ends with a break, which leaves an empty last line. That makes 101
  // lines, numbered 0 to 100.
  EXPECT_EQ(info.nMax, 100);
  EXPECT_EQ(Integer(info.nPage), visible);
  // The rows build on one another: the top goes from 0 to 1, then a page further, back by one
  // line, to 50, and to the last full page at 101 less the visible rows. A line down at the bottom
  // and a line up at the top move nothing. A thumb request carries its position in the high word.
  struct TCase {
    WPARAM Request;
    Integer Top;
  } cases[] = {
      {SB_LINEDOWN, 1},        {SB_PAGEDOWN, 1 + visible}, {SB_LINEUP, visible}, {SB_THUMBPOSITION | (WPARAM(50) << 16), 50},
      {SB_BOTTOM, 101 - visible}, {SB_LINEDOWN, 101 - visible}, {SB_TOP, 0},     {SB_LINEUP, 0},
  };
  for (const TCase& c : cases) {
    FPanel->Updates = 0;
    const Integer before = FEdit->GetTopRow();
    SendMessage(FEdit->GetHandle(), WM_VSCROLL, c.Request, 0);
    EXPECT_EQ(FEdit->GetTopRow(), c.Top) << LOWORD(c.Request);
    // A request that leaves the top row where it was must not notify the parent at all.
    EXPECT_EQ(FPanel->Updates, before != c.Top ? 1 : 0) << LOWORD(c.Request);
    EXPECT_EQ(GetScrollPos(FEdit->GetHandle(), SB_VERT), c.Top);
  }
  // Moving the caret or typing inside the view scrolls nothing.
  FPanel->Updates = 0;
  FEdit->SetCaretPos(TPoint(2, 1));
  Type(u"x");
  Key(VK_LEFT);
  EXPECT_EQ(FPanel->Updates, 0);
  // The caret leaving the view scrolls once; so does a new line (the range grows).
  Key(VK_END, {VK_CONTROL});
  EXPECT_EQ(FPanel->Updates, 1);
  Type(u"\r");
  // The count is not reset after Ctrl+End, so 2 means one more notification for the new line. The
  // longer range and the move of the view are reported together.
  EXPECT_EQ(FPanel->Updates, 2);
  // Dragging the thumb names the top line in a hint.
  FEdit->SetOptions({seoShowScrollHint});
  SendMessage(FEdit->GetHandle(), WM_VSCROLL, SB_THUMBTRACK | (WPARAM(20) << 16), 0);
  // The editor owns its hint window, so the hint is found among the editor's components.
  THintWindow* hint = nullptr;
  for (Integer i = 0; i < FEdit->GetComponentCount(); ++i)
    if (auto* h = dynamic_cast<THintWindow*>(FEdit->GetComponent(i))) hint = h;
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->GetCaption(), u"Top Line: 21");
  EXPECT_TRUE(IsWindowVisible(hint->GetHandle()));
  // The end of scrolling hides the hint window but does not free it, as the handle is still asked
  // for afterwards.
  SendMessage(FEdit->GetHandle(), WM_VSCROLL, SB_ENDSCROLL, 0);
  EXPECT_FALSE(IsWindowVisible(hint->GetHandle()));
  // Horizontally in columns.
  FPanel->Updates = 0;
  FEdit->SetText(String(300, u'w'));
  // Setting the text changes the horizontal range and may notify by itself, so the count is
  // cleared again to measure just the End key.
  FPanel->Updates = 0;
  Key(VK_END);
  EXPECT_EQ(FPanel->Updates, 1);
  EXPECT_GT(FEdit->GetLeftChar(), 0);
  EXPECT_EQ(GetScrollPos(FEdit->GetHandle(), SB_HORZ), FEdit->GetLeftChar());
}

// Runs the highlighter without an editor or window. The range is the state one line hands to the
// next: an open comment leaves its kind there, and the following line begins inside that comment.
// An unclosed string ends with its line, and an empty line passes the range on unchanged.
TEST(PascalHighlighter, SplitsLinesIntoTokens) {
  TPascalHighlighter* hl = Create<TPascalHighlighter>(nullptr);
  // Gives just the start and kind of a token; its end is where the next one starts. In "a..b" the
  // tokens start at 0, 1 and 3, so the two dots form one symbol.
  struct TToken {
    Integer Pos;
    Integer Kind;
  };
  struct TCase {
    const Char* Line;
    Integer RangeBefore;
    std::vector<TToken> Tokens;
    Integer RangeAfter;
  } cases[] = {
      {u"x := 'a'; // c",
       0,
       {{0, ptkIdentifier}, {1, ptkSpace}, {2, ptkSymbol}, {4, ptkSpace}, {5, ptkString}, {8, ptkSymbol},
        {9, ptkSpace}, {10, ptkComment}},
       0},
      {u"BEGIN end", 0, {{0, ptkKey}, {5, ptkSpace}, {6, ptkKey}}, 0},
      {u"$1F+1.5e3", 0, {{0, ptkNumber}, {3, ptkSymbol}, {4, ptkNumber}}, 0},
      {u"'it''s'#13#$0A'x'", 0, {{0, ptkString}}, 0},
      {u"'open", 0, {{0, ptkString}}, 0},
      {u"a { open", 0, {{0, ptkIdentifier}, {1, ptkSpace}, {2, ptkComment}}, TPascalHighlighter::rsBraceComment},
      {u"still } x", TPascalHighlighter::rsBraceComment, {{0, ptkComment}, {7, ptkSpace}, {8, ptkIdentifier}}, 0},
      {u"(* a", 0, {{0, ptkComment}}, TPascalHighlighter::rsParenComment},
      {u"} *) y", TPascalHighlighter::rsParenComment, {{0, ptkComment}, {4, ptkSpace}, {5, ptkIdentifier}}, 0},
      {u"a..b<>c", 0,
       {{0, ptkIdentifier}, {1, ptkSymbol}, {3, ptkIdentifier}, {4, ptkSymbol}, {6, ptkIdentifier}}, 0},
      {u"\U0001F600", 0, {{0, ptkUnknown}}, 0},
      {u"", TPascalHighlighter::rsBraceComment, {}, TPascalHighlighter::rsBraceComment},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Line));
    // The range is set before the line, because SetLine already makes the first token ready, and
    // whether that is a comment depends on the range.
    hl->SetRange(c.RangeBefore);
    hl->SetLine(c.Line, 0);
    std::vector<TToken> got;
    while (!hl->GetEol()) {
      got.push_back({hl->GetTokenPos(), hl->GetTokenKind()});
      hl->Next();
    }
    // Stops the test if the counts differ, since the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(got.size(), c.Tokens.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Pos, c.Tokens[i].Pos) << i;
      EXPECT_EQ(got[i].Kind, c.Tokens[i].Kind) << i;
    }
    // The closing range is read after the last token, when the whole line has been scanned.
    EXPECT_EQ(hl->GetRange(), c.RangeAfter);
  }
  EXPECT_EQ(hl->FindAttribute(u"comment"), hl->GetCommentAttri());
  EXPECT_NE(std::find(GetPlaceableHighlighters().begin(), GetPlaceableHighlighters().end(),
                      TPascalHighlighter::StaticClass()),
            GetPlaceableHighlighters().end());
  Free(hl);
}

TEST_F(SourceEditTest, TheHighlighterColoursTokensAcrossLinesAndRepaintsItsEditors) {
  TPascalHighlighter* hl = ::Create<TPascalHighlighter>(FForm);
  // The comment background makes a token's kind visible as the colour of a pixel.
  hl->GetCommentAttri()->SetBackground(clLime);
  FEdit->SetHighlighter(hl);
  const Integer cw = FEdit->GetCharWidth(), lh = FEdit->GetLineHeight();
  // Points at the middle of the first cell on the second line, half a cell in and one and a half
  // lines down.
  const Integer x = FEdit->GetTextLeft() + cw / 2, y = lh + lh / 2;
  FEdit->SetText(u"{ open\r\nnext");
  EXPECT_EQ(Pixel(x, y), clLime) << "the open brace colours the next line";
  FEdit->SetCaretPos(TPoint(0, 0));
  // Deleting the opening brace changes just the first line, but the second is then no longer
  // inside a comment and must lose its colour.
  Key(VK_DELETE);
  EXPECT_NE(Pixel(x, y), clLime) << "the edit re-scans the lines below";
  Ctrl('Z');
  EXPECT_EQ(Pixel(x, y), clLime);

  TPaintCountingEdit* other = ::Create<TPaintCountingEdit>(FForm);
  other->SetParent(FPanel);
  other->SetBoundsRect(TRect(0, 250, 400, 400));
  other->SetHighlighter(hl);
  Headless::RunUntilIdle();
  // The counts are cleared after the second editor's first paint, so they hold just the repaints
  // caused by the attribute change. Each editor that shares the highlighter must repaint once.
  FEdit->Paints = other->Paints = 0;
  hl->GetKeyAttri()->SetForeground(clRed);
  Headless::RunUntilIdle();
  EXPECT_EQ(FEdit->Paints, 1);
  EXPECT_EQ(other->Paints, 1);
  // The highlighter is freed while two editors still use it; each must drop its pointer, or its
  // next paint would use a freed object.
  Free(hl);
  EXPECT_EQ(FEdit->GetHighlighter(), nullptr);
  EXPECT_EQ(other->GetHighlighter(), nullptr);
}

TEST_F(SourceEditTest, TheMouseSetsTheCaretAndDragsTheSelection) {
  FEdit->SetText(u"hello world");
  const Integer cw = FEdit->GetCharWidth(), lh = FEdit->GetLineHeight();
  // Gives the screen point one pixel inside the left of a column's cell on the first line, so that
  // the caret lands before that character and not after it.
  auto at = [&](Integer Column) {
    return FEdit->ClientToScreen(TPoint(FEdit->GetTextLeft() + Column * cw + 1, lh / 2));
  };
  Headless::Click(at(3));
  Headless::RunUntilIdle();
  EXPECT_EQ(FEdit->GetCaretPos(), TPoint(3, 0));
  Headless::MouseDown(at(0));
  Headless::MouseMove(at(5));
  Headless::MouseUp(at(5));
  Headless::RunUntilIdle();
  EXPECT_EQ(FEdit->GetSelText(), u"hello");
  // Dragging the selection moves the text in one undo step.
  FEdit->SetOptions({seoDragDropEditing});
  // Column 1 is inside the selected "hello", so with drag editing on the press picks up the
  // selection and does not start a new one.
  Headless::MouseDown(at(1));
  Headless::MouseMove(at(6));
  Headless::MouseMove(at(11));
  Headless::MouseUp(at(11));
  Headless::RunUntilIdle();
  // The drop is at the end of the text, column 11. With "hello" taken out of the front, " world"
  // is left and the word goes behind it, still selected.
  EXPECT_EQ(FEdit->GetText(), u" worldhello");
  EXPECT_EQ(FEdit->GetSelText(), u"hello");
  // A single undo must take back both the removal and the insertion.
  FEdit->Undo();
  EXPECT_EQ(FEdit->GetText(), u"hello world");
}

namespace {
// A language whose words also hold "-".
class TDashedHighlighter : public TPascalHighlighter {
  ZCL_CLASS(TDashedHighlighter, TPascalHighlighter)
 public:
  using TPascalHighlighter::TPascalHighlighter;
  // Widens the inherited set by the dash alone and leaves the decision on other characters to the
  // base class.
  bool IsIdentChar(Char C) const override { return C == u'-' || TPascalHighlighter::IsIdentChar(C); }
};
}  // namespace

// A double click selects a word and Ctrl+Left/Right step over words as the highlighter's language
// has them; without a highlighter a word is letters, digits and "_".
TEST_F(SourceEditTest, WordsAreTheHighlightersWords) {
  FEdit->SetText(u"x+ab-cd_e f");
  const Integer cw = FEdit->GetCharWidth(), lh = FEdit->GetLineHeight();
  // In "x+ab-cd_e f" column 5 holds the c, and the half cell puts the double click in the middle
  // of it.
  const TPoint insideCd = FEdit->ClientToScreen(TPoint(FEdit->GetTextLeft() + 5 * cw + cw / 2, lh / 2));
  // Returns the word selected by the double click, the column Ctrl+Right reaches from 2, and the
  // column Ctrl+Left reaches from 9.
  auto words = [&] {
    Headless::DoubleClick(insideCd);
    Headless::RunUntilIdle();
    const String selected = FEdit->GetSelText();
    FEdit->SetCaretPos(TPoint(2, 0));
    Key(VK_RIGHT, {VK_CONTROL});
    const Integer right = FEdit->GetCaretPos().X;
    FEdit->SetCaretPos(TPoint(9, 0));
    Key(VK_LEFT, {VK_CONTROL});
    return std::tuple{selected, right, FEdit->GetCaretPos().X};
  };
  // Here the dash divides words: Ctrl+Right from ab goes over it to c at column 5, and Ctrl+Left
  // from the blank returns to that same column.
  EXPECT_EQ(words(), std::tuple(String(u"cd_e"), Integer(5), Integer(5)));
  TDashedHighlighter* dashed = ::Create<TDashedHighlighter>(FForm);
  FEdit->SetHighlighter(dashed);
  // With the dash as part of the word, "ab-cd_e" runs from column 2 to 8. Ctrl+Right therefore
  // goes on to f at 10, and Ctrl+Left goes back to 2.
  EXPECT_EQ(words(), std::tuple(String(u"ab-cd_e"), Integer(10), Integer(2)));
}

TEST_F(SourceEditTest, LinesReadAndWriteTheText) {
  // The list is a view of the editor's text and not a copy, so what is written through it shows in
  // GetText at once.
  TStrings* lines = FEdit->GetLines();
  EXPECT_EQ(lines->GetCount(), 0);
  lines->Add(u"one");
  lines->Add(u"two");
  EXPECT_EQ(FEdit->GetText(), u"one\r\ntwo");
  lines->SetText(u"a\nb\n");
  // The final break ends the line "b" and does not open an empty third one.
  EXPECT_EQ(lines->GetCount(), 2);
  EXPECT_EQ(lines->GetStrings(1), u"b");
  lines->Delete(0);
  EXPECT_EQ(FEdit->GetText(), u"b");
  // One line is left, so index 5 is out of range and must raise an error, not return an empty
  // string.
  EXPECT_THROW(lines->GetStrings(5), EListError);
}

}  // namespace
