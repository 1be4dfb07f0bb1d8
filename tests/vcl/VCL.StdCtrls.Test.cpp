/*
 * Feeds simulated keys, mouse moves, touches and window messages to edit, memo and plain custom
 * controls on a form, then checks the resulting text, caret, selection, scroll state and events.
 * Input is followed by running the message loop until idle, so that posted work is done before
 * anything is checked; messages sent straight to a control need no such wait. The edit and memo
 * tests each get a fresh form from their fixture, while the gesture tests build their own and
 * count calls in local variables that the handlers reach through a context pointer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "os/OS.ScrollBars.h"
#include "os/OS.Touch.h"
#include "support/HeadlessFixture.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.StdCtrls.h"

namespace {

// An edit that takes WM_PASTE itself, as a hosting control would.
class TPasteTakingEdit : public TEdit {
  ZCL_CLASS(TPasteTakingEdit, TEdit)
 public:
  using TEdit::TEdit;
  Integer Pastes = 0;

 protected:
  // Returning without the inherited call keeps the base edit from inserting anything, so the text
  // stays empty and only the count shows that the message came.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_PASTE) {
      ++Pastes;
      return;
    }
    inherited::WndProc(Message);
  }
};

class EditTest : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    FForm = TCustomForm::CreateNew<TForm>(nullptr);
    FForm->SetBorderStyle(bsNone);
    FForm->SetBoundsRect(TRect(100, 100, 500, 300));
    FEdit = ::Create<TEdit>(FForm);
    FEdit->SetParent(FForm);
    FEdit->SetBoundsRect(TRect(10, 10, 210, 34));
    // The unary plus turns the captureless lambda into a plain function pointer; the counter
    // travels beside it as the handler's first argument.
    FEdit->OnChange = TNotifyEvent(&FChanges, +[](Integer* C, TObject*) { ++*C; });
    FForm->Show();
    Headless::RunUntilIdle();
    // Simulated keys go to the focused control, so every test can start typing at once.
    FEdit->SetFocus();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    // The form owns the controls created with it and frees them too, which is why the fixture
    // holds plain pointers. It has to go before the base fixture takes down the headless
    // environment.
    Free(FForm);
    THeadlessTest::TearDown();
  }
  static void Ctrl(WORD Key) {
    Headless::KeyDown(VK_CONTROL);
    // Ctrl with a letter yields a control character: 'C' gives 67 - 65 + 1 = 3 and 'V' gives 22.
    // Key must therefore be an uppercase letter from A to Z.
    Headless::KeyPress(Key, Char(Key - u'A' + 1));
    Headless::KeyUp(VK_CONTROL);
    Headless::RunUntilIdle();
  }
  static void Shifted(WORD Key) {
    Headless::KeyDown(VK_SHIFT);
    Headless::KeyPress(Key);
    Headless::KeyUp(VK_SHIFT);
    Headless::RunUntilIdle();
  }
  static void Press(WORD Key) {
    Headless::KeyPress(Key);
    Headless::RunUntilIdle();
  }
  // Gives the screen point at the left edge of character Pos, halfway down the 24-pixel-high edit,
  // in the coordinates the mouse helpers take.
  TPoint At(Integer Pos) { return FEdit->ClientToScreen(TPoint(FEdit->XFromPos(Pos), 12)); }

  TForm* FForm = nullptr;
  TEdit* FEdit = nullptr;
  Integer FChanges = 0;
};

TEST_F(EditTest, TypingMovesTheCaretAndKeysSelectAndDelete) {
  Headless::TypeText(u"hello world");
  Headless::RunUntilIdle();
  EXPECT_EQ(FEdit->GetText(), u"hello world");
  EXPECT_EQ(FEdit->GetCaretPos(), 11);
  // One change event for each typed character, none merged.
  EXPECT_EQ(FChanges, 11);
  Press(VK_HOME);
  Shifted(VK_RIGHT);
  Shifted(VK_RIGHT);
  EXPECT_EQ(FEdit->GetSelText(), u"he");
  // With a selection, Delete removes just that selection and not the character after it as well.
  Press(VK_DELETE);
  EXPECT_EQ(FEdit->GetText(), u"llo world");
  Press(VK_END);
  Press(VK_BACK);
  EXPECT_EQ(FEdit->GetText(), u"llo worl");
  // Ctrl stays down across the key press, so Left jumps a word: from 8, the end of "llo worl", to
  // 4, where "worl" starts.
  Headless::KeyDown(VK_CONTROL);
  Press(VK_LEFT);
  Headless::KeyUp(VK_CONTROL);
  EXPECT_EQ(FEdit->GetCaretPos(), 4);
}

TEST_F(EditTest, CutCopyAndPasteGoThroughTheClipboardMessages) {
  FEdit->SetText(u"abc def");
  FEdit->Select(0, 3);
  Ctrl(u'C');
  EXPECT_EQ(Clipboard()->GetAsText(), u"abc");
  // Copying left the selection in place, so the cut takes the same three characters.
  Ctrl(u'X');
  EXPECT_EQ(FEdit->GetText(), u" def");
  Press(VK_END);
  Ctrl(u'V');
  EXPECT_EQ(FEdit->GetText(), u" defabc");
  // A paste keeps the first line only and stops at MaxLength.
  Clipboard()->SetAsText(u"12345\r\nnext");
  // The text already has 7 characters, so a limit of 10 leaves room for just "123" of the first
  // line.
  FEdit->SetMaxLength(10);
  Ctrl(u'V');
  EXPECT_EQ(FEdit->GetText(), u" defabc123");

  auto* taking = ::Create<TPasteTakingEdit>(FForm);
  taking->SetParent(FForm);
  taking->SetBoundsRect(TRect(10, 40, 210, 64));
  Headless::RunUntilIdle();
  // Moving the focus sends the next Ctrl+V to this control; the clipboard still holds text, so an
  // empty result means the paste was intercepted.
  taking->SetFocus();
  Ctrl(u'V');
  EXPECT_EQ(taking->Pastes, 1);
  EXPECT_EQ(taking->GetText(), u"");
}

TEST_F(EditTest, ReadOnlyAndPasswordEditsKeepTheirText) {
  FEdit->SetText(u"secret");
  FEdit->SetReadOnly(true);
  // Everything is selected, so typing, Delete or a cut would each visibly change the text if
  // read-only let it through.
  FEdit->SelectAll();
  Headless::TypeText(u"x");
  Press(VK_DELETE);
  Ctrl(u'X');
  EXPECT_EQ(FEdit->GetText(), u"secret");
  FEdit->SetReadOnly(false);
  FEdit->SetPasswordChar(u'*');
  // A known clipboard value makes a refused copy visible: it must still be there after Ctrl+C.
  Clipboard()->SetAsText(u"before");
  FEdit->SelectAll();
  Ctrl(u'C');
  EXPECT_EQ(Clipboard()->GetAsText(), u"before");
}

TEST_F(EditTest, TheMouseSetsTheCaretAndDragsASelection) {
  FEdit->SetText(u"abcdef");
  Headless::MouseDown(At(1));
  Headless::MouseMove(At(4));
  Headless::MouseUp(At(4));
  Headless::RunUntilIdle();
  EXPECT_EQ(FEdit->GetSelStart(), 1);
  EXPECT_EQ(FEdit->GetSelLength(), 3);
  // A click without a drag drops the selection and leaves just a caret.
  Headless::Click(At(5));
  Headless::RunUntilIdle();
  EXPECT_EQ(FEdit->GetSelLength(), 0);
  EXPECT_EQ(FEdit->GetCaretPos(), 5);
}

TEST_F(EditTest, TheDateMaskKeepsItsLiteralsAndShowsBlanks) {
  // The field after the mask says whether GetText keeps the literals (1) or leaves them out (0);
  // the last one is the character shown for a blank.
  FEdit->SetEditMask(u"0000.00.00 00:00:00;1;_");
  EXPECT_EQ(FEdit->GetEditText(), u"____.__.__ __:__:__");
  Press(VK_HOME);
  // The 'x' fits no digit place and is dropped, while the digits step over the dots by themselves.
  // After the tenth position the caret also skips the literal space, which puts it at 11.
  Headless::TypeText(u"2024x0105");
  Headless::RunUntilIdle();
  EXPECT_EQ(FEdit->GetEditText(), u"2024.01.05 __:__:__");
  EXPECT_EQ(FEdit->GetCaretPos(), 11);
  // Backspace steps back over the literal space and blanks the digit before it; the literal itself
  // stays.
  Press(VK_BACK);
  EXPECT_EQ(FEdit->GetEditText(), u"2024.01.0_ __:__:__");
  // GetEditText shows blanks as underscores, GetText returns them as spaces. The four spaces here
  // are one blank digit, the literal space and two blank hour digits.
  EXPECT_EQ(FEdit->GetText(), u"2024.01.0    :  :  ");
  FEdit->SetText(u"2023.12.31 23:59:58");
  EXPECT_EQ(FEdit->GetEditText(), u"2023.12.31 23:59:58");
  EXPECT_EQ(FEdit->GetText(), u"2023.12.31 23:59:58");
  const TEditMask withoutLiterals(u"00-00;0;*");
  // Format fills the first two places and Unformat drops the dash, so the two unfilled places come
  // back as spaces.
  EXPECT_EQ(withoutLiterals.Unformat(withoutLiterals.Format(u"12")), u"12  ");
}

TEST(Gestures, APanGoesUpToTheFirstControlThatHandlesIt) {
  TForm* form = TCustomForm::CreateNew<TForm>(nullptr);
  auto* panel = ::Create<TCustomControl>(form);
  panel->SetParent(form);
  Integer formPans = 0, panelPans = 0;
  form->OnGesture = TGestureEvent(&formPans, +[](Integer* C, TObject*, const TGestureEventInfo& E, bool& Handled) {
    if (E.GestureID == igiPan) {
      ++*C;
      Handled = true;
    }
  });
  TGestureEventInfo pan;
  pan.GestureID = igiPan;
  pan.Flags = TInteractiveGestureFlags{gfBegin};
  // The panel has no handler yet, so the pan climbs to its parent form.
  EXPECT_TRUE(SendGesture(panel, pan));
  EXPECT_EQ(formPans, 1);
  panel->OnGesture = TGestureEvent(&panelPans, +[](Integer* C, TObject*, const TGestureEventInfo&, bool& Handled) {
    ++*C;
    Handled = true;
  });
  EXPECT_TRUE(SendGesture(panel, pan));
  EXPECT_EQ(panelPans, 1);
  // Still 1: once the panel sets Handled, the form no longer sees the gesture.
  EXPECT_EQ(formPans, 1);
  pan.GestureID = igiZoom;
  form->OnGesture = TGestureEvent();
  panel->OnGesture = TGestureEvent();
  // With both handlers cleared nobody sets Handled, and the result reports that.
  EXPECT_FALSE(SendGesture(panel, pan));
  Free(form);
}

TEST(Gestures, TouchPansAControlThatTakesGesturesAndIsTheMouseElsewhere) {
  // A failed ASSERT returns from the test early, so the form needs an owner that frees it on every
  // way out.
  struct TFreeForm {
    void operator()(TForm* F) const { Free(F); }
  };
  std::unique_ptr<TForm, TFreeForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 100, 500, 300);
  auto* panning = ::Create<TCustomControl>(form.get());
  panning->SetParent(form.get());
  panning->SetBounds(20, 30, 200, 200);
  TControlStyle style = panning->GetControlStyle();
  // This style flag is the difference under test; both controls get the same recording handler, so
  // the handler alone does not decide how a touch is treated.
  style.Include(csGestures);
  panning->SetControlStyle(style);
  auto* plain = ::Create<TCustomControl>(form.get());
  plain->SetParent(form.get());
  plain->SetBounds(250, 30, 200, 200);
  std::vector<TGestureEventInfo> gestures;
  const TGestureEvent record(&gestures, +[](std::vector<TGestureEventInfo>* G, TObject*, const TGestureEventInfo& E,
                                            bool& Handled) {
    G->push_back(E);
    Handled = true;
  });
  panning->OnGesture = record;
  plain->OnGesture = record;
  Integer presses = 0;
  plain->OnMouseDown = TMouseEvent(&presses, +[](Integer* C, TObject*, TMouseButton, TShiftState, Integer, Integer) {
    ++*C;
  });
  form->Show();
  Headless::RunUntilIdle();
  // A fling upwards, 30 pixels every 10 ms, from the client point (50, 150).
  auto swipe = [](TPoint From) {
    InputTouch(1, TTouchPhase::Down, From);
    for (Integer i = 1; i <= 4; ++i) {
      // The clock moves only by hand, which makes the finger's speed exact: 30 pixels in 10 ms is
      // 300 in 100 ms, the inertia vector expected below.
      Headless::Clock()->Advance(10);
      InputTouch(1, TTouchPhase::Move, From - TPoint(0, 30 * i));
      Headless::RunUntilIdle();
    }
    InputTouch(1, TTouchPhase::Up, From - TPoint(0, 120));
    Headless::RunUntilIdle();
    // Gives the glide after the lift time to run out and send its end.
    Headless::Advance(3000);
  };
  swipe(panning->ClientToScreen(TPoint(50, 150)));
  ASSERT_GE(gestures.size(), 5u);
  // The gesture IDs are the GID_ values shifted by a constant; taking that shift from the pan pair
  // gives the matching begin ID, and likewise the end ID below.
  EXPECT_EQ(gestures.front().GestureID, igiPan - GID_PAN + GID_BEGIN);
  EXPECT_EQ(gestures[1].GestureID, igiPan);
  EXPECT_TRUE(gestures[1].Flags.Contains(gfBegin));
  EXPECT_EQ(gestures[1].Location, TPoint(50, 150));  // client coordinates
  const auto fling = std::find_if(gestures.begin(), gestures.end(),
                                  [](const TGestureEventInfo& E) { return E.Flags.Contains(gfInertia); });
  ASSERT_NE(fling, gestures.end());
  // The glide starts where the finger lifted: 150 - 4 * 30 = 30.
  EXPECT_EQ(fling->Location, TPoint(50, 30));
  EXPECT_EQ(fling->InertiaVector, TPoint(0, -300));  // pixels per 100 ms
  EXPECT_EQ(gestures.back().GestureID, igiPan - GID_PAN + GID_END);
  // The closing end gesture is last, so the final pan is the one before it; the size check above
  // keeps this index valid.
  const TGestureEventInfo& last = gestures[gestures.size() - 2];
  EXPECT_TRUE(last.Flags.Contains(gfEnd));
  EXPECT_LT(last.Location.Y, 30 - 500);  // glided on well past where the finger lifted

  // The same swipe over a control that takes no gestures is a mouse drag.
  gestures.clear();
  swipe(plain->ClientToScreen(TPoint(50, 150)));
  EXPECT_TRUE(gestures.empty());
  EXPECT_EQ(presses, 1);
  // A negative key state means held down, so this shows that lifting the finger also released the
  // simulated button.
  EXPECT_FALSE(GetKeyState(VK_LBUTTON) < 0);
}

// A parent that records the edit notifications its children send.
class TNotifiedPanel : public TCustomControl {
  ZCL_CLASS(TNotifiedPanel, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  std::vector<WORD> Codes;

 protected:
  void WndProc(TMessage& Message) override {
    // The high word of WParam carries the notification code. The message still goes on to the base
    // class, so recording changes nothing.
    if (Message.Msg == WM_COMMAND) Codes.push_back(HIWORD(Message.WParam));
    inherited::WndProc(Message);
  }
};

class MemoTest : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    FForm = TCustomForm::CreateNew<TForm>(nullptr);
    FForm->SetBorderStyle(bsNone);
    FForm->SetBoundsRect(TRect(100, 100, 500, 400));
    FPanel = ::Create<TNotifiedPanel>(FForm);
    FPanel->SetParent(FForm);
    FPanel->SetBoundsRect(TRect(0, 0, 400, 300));
    FMemo = ::Create<TMemo>(FForm);
    // The form owns the memo, but its parent is the panel, and notifications go to the parent.
    FMemo->SetParent(FPanel);
    FMemo->SetBoundsRect(TRect(0, 0, 200, 100));
    FMemo->SetScrollBars(ssVertical);
    FForm->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Free(FForm);
    THeadlessTest::TearDown();
  }
  // Reads range, page and position back from the window's scroll bar, so tests compare what the
  // memo published there with its own state.
  SCROLLINFO VertInfo() {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(FMemo->GetHandle(), SB_VERT, info);
    return info;
  }
  TForm* FForm = nullptr;
  TNotifiedPanel* FPanel = nullptr;
  TMemo* FMemo = nullptr;
};

TEST_F(MemoTest, LinesFollowTheTextAndAnyLineBreak) {
  TStrings* lines = FMemo->GetLines();
  EXPECT_EQ(lines->GetCount(), 0);
  // CR LF, a lone LF and a lone CR each count as one break, which makes four lines.
  FMemo->SetText(u"a\r\nb\nc\rd");
  EXPECT_EQ(lines->GetCount(), 4);
  EXPECT_EQ(lines->GetStrings(3), u"d");
  lines->SetText(u"one\r\ntwo\r\n");
  EXPECT_EQ(lines->GetCount(), 2);  // no line after the last break
  lines->Add(u"three");
  lines->Delete(0);
  lines->Insert(0, u"zero");
  // Edits through the line list leave a break after every line, the last one included.
  EXPECT_EQ(FMemo->GetText(), u"zero\r\ntwo\r\nthree\r\n");
  EXPECT_THROW(lines->GetStrings(3), EListError);
  FMemo->SetCaretPos(TPoint(2, 1));
  // X is the column and Y the line: "zero" and its two-character break take 6, plus 2 columns
  // makes 8.
  EXPECT_EQ(FMemo->GetSelStart(), 8);
  EXPECT_EQ(FMemo->GetCaretPos(), TPoint(2, 1));
  // Pasted line breaks stay, unlike in a single-line edit.
  FMemo->SetSelText(u"x\r\ny");
  EXPECT_EQ(lines->GetStrings(1), u"twx");
  EXPECT_EQ(lines->GetStrings(2), u"yo");
}

TEST_F(MemoTest, ScrollRequestsMoveTheTopLineAndNotifyTheParent) {
  String text;
  for (Integer i = 0; i < 100; ++i) text += u"line\r\n";
  // Drops what was sent during setup, so that the single EN_CHANGE below comes from SetText alone.
  FPanel->Codes.clear();
  FMemo->SetText(text);
  EXPECT_EQ(FPanel->Codes, std::vector<WORD>{EN_CHANGE});
  const Integer visible = FMemo->GetVisibleLines();
  SCROLLINFO info = VertInfo();
  EXPECT_EQ(info.nMax, 100);  // 101 lines: the empty one after the last break counts
  EXPECT_EQ(Integer(info.nPage), visible);

  // The cases run in order and each starts from the top line the previous one left: line up from 1
  // + visible gives visible, and the bottom is 101 - visible. The last request finds the memo
  // already at the top and must do nothing.
  struct TCase {
    WPARAM Request;
    Integer Top;
  } cases[] = {
      {SB_LINEDOWN, 1},
      {SB_PAGEDOWN, 1 + visible},
      {SB_LINEUP, visible},
      {SB_THUMBPOSITION | (WPARAM(50) << 16), 50},
      {SB_BOTTOM, 101 - visible},
      {SB_TOP, 0},
      {SB_LINEUP, 0},
  };
  for (const TCase& c : cases) {
    FPanel->Codes.clear();
    const Integer before = FMemo->GetTopLine();
    SendMessage(FMemo->GetHandle(), WM_VSCROLL, c.Request, 0);
    EXPECT_EQ(FMemo->GetTopLine(), c.Top) << LOWORD(c.Request);
    EXPECT_EQ(VertInfo().nPos, c.Top);
    // The parent hears of a scroll only when the top line really moved.
    EXPECT_EQ(FPanel->Codes.size(), before != c.Top ? 1u : 0u);
    if (!FPanel->Codes.empty()) { EXPECT_EQ(FPanel->Codes[0], EN_VSCROLL); }
  }
  SCROLLBARINFO bar;
  GetScrollBarInfo(FMemo->GetHandle(), OBJID_VSCROLL, bar);
  // Element 0 is the state of the bar as a whole: 0 while there is something to scroll,
  // unavailable once the text fits.
  EXPECT_EQ(bar.rgstate[0], 0u);
  FMemo->SetText(u"short");
  GetScrollBarInfo(FMemo->GetHandle(), OBJID_VSCROLL, bar);
  EXPECT_EQ(bar.rgstate[0], STATE_SYSTEM_UNAVAILABLE);
}

TEST_F(MemoTest, LongLinesWrapAtSpacesIntoRowsThatFit) {
  const String line = u"The skin could not be loaded because a file named in it is not there at all";
  const String word(60, u'w');
  const String text = line + u"\r\n" + word + u"\r\nshort";
  FMemo->SetText(text);
  TCanvas* canvas = FMemo->GetCanvas();
  // Widths measured here match the memo's wrapping only if the canvas uses the same font.
  canvas->GetFont()->Assign(FMemo->GetFont());
  // Row bounds are offsets into the whole text, with the end exclusive.
  auto rowText = [&](Integer Row) {
    return text.substr(size_t(FMemo->GetRowStart(Row)), size_t(FMemo->GetRowEnd(Row) - FMemo->GetRowStart(Row)));
  };
  // Collects the rows that start in the given text line, checks that each fits, and returns their
  // number and joined text, so a lost or doubled character shows up as a difference.
  auto rowsOf = [&](Integer Line) {
    String joined;
    Integer count = 0;
    for (Integer row = 0; row < FMemo->GetRowCount(); ++row)
      if (FMemo->LineFromPos(FMemo->GetRowStart(row)) == Line) {
        joined += rowText(row);
        ++count;
        EXPECT_LE(canvas->TextWidth(rowText(row)), FMemo->GetClientWidth() - 2) << StringToUTF8(rowText(row));
      }
    return std::make_pair(count, joined);
  };
  // The sentence breaks after spaces, the long word anywhere; nothing is lost or added.
  const auto [sentenceRows, sentence] = rowsOf(0);
  EXPECT_GT(sentenceRows, 1);
  EXPECT_EQ(sentence, line);
  // The last row is left out because the sentence does not end in a space.
  for (Integer row = 0; row < sentenceRows - 1; ++row) EXPECT_EQ(rowText(row).back(), u' ') << row;
  const auto [wordRows, joinedWord] = rowsOf(1);
  EXPECT_GT(wordRows, 1);
  EXPECT_EQ(joinedWord, word);
  EXPECT_EQ(FMemo->GetRowCount(), sentenceRows + wordRows + 1);
  // The text and its lines stay as set; the bar scrolls rows.
  EXPECT_EQ(FMemo->GetText(), text);
  EXPECT_EQ(FMemo->GetLines()->GetCount(), 3);
  FMemo->GetLines()->Add(u"more");
  // The text had no final break, so Add first closes "short" and then appends the new line with a
  // break of its own.
  EXPECT_EQ(FMemo->GetText(), text + u"\r\nmore\r\n");
  FMemo->SetText(text);
  EXPECT_EQ(VertInfo().nMax, FMemo->GetRowCount() - 1);

  // Down keeps to the rows of a line; a click lands in the row under it.
  FMemo->SetFocus();
  FMemo->SetCaretPos(TPoint(0, 0));
  FMemo->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(FMemo->GetCaretPos(), TPoint(FMemo->GetRowStart(1), 0));
  FMemo->Perform(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(FMemo->GetSelStart(), FMemo->GetRowEnd(1));
  const Integer lineHeight = FMemo->GetLineHeight();
  // One pixel below two full rows lies inside the row with index 2.
  Headless::Click(FMemo->ClientToScreen(TPoint(2, lineHeight * 2 + 1)));
  Headless::RunUntilIdle();
  EXPECT_EQ(FMemo->GetSelStart(), FMemo->GetRowStart(2));

  // Wider, fewer rows; without WordWrap, or with a horizontal bar, one row a line.
  const Integer rows = FMemo->GetRowCount();
  FMemo->SetBoundsRect(TRect(0, 0, 380, 100));
  EXPECT_LT(FMemo->GetRowCount(), rows);
  // Each pass has one reason not to wrap: first WordWrap is off, then it is on but the horizontal
  // bar overrides it. Either way three lines give three rows and a highest position of 2.
  for (const bool wordWrap : {false, true}) {
    FMemo->SetWordWrap(wordWrap);
    FMemo->SetScrollBars(wordWrap ? ssBoth : ssVertical);
    EXPECT_EQ(FMemo->GetRowCount(), 3) << wordWrap;
    EXPECT_EQ(VertInfo().nMax, 2) << wordWrap;
  }
}

TEST_F(MemoTest, ThumbRequestsReachLinesPast65535) {
  String text;
  for (Integer i = 0; i < 70000; ++i) text += u"\n";
  FMemo->SetText(text);
  // The container sets the position first; the request's 16 bits agree with it.
  SetScrollPos(FMemo->GetHandle(), SB_VERT, 68000, false);
  SendMessage(FMemo->GetHandle(), WM_VSCROLL, SB_THUMBTRACK | (WPARAM(68000 & 0xFFFF) << 16), 0);
  EXPECT_EQ(FMemo->GetTopLine(), 68000);
}

}  // namespace
