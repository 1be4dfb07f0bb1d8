/*
 * Drives a search edit the way a user does, with keys, characters, mouse, clipboard and context
 * menu, first alone and then linked to a search service. Caret positions count from 0 and
 * selection starts from 1, so with nothing selected the start is the caret plus 1. Both count
 * UTF-16 units. The fake service records what the edit asks of it in Log and the moment of each
 * search in ApplyTimes, measured on the headless clock, which the tests move forward with
 * Headless::Advance.
 */
#include <gtest/gtest.h>

#include "ControlsTestForm.h"
#include "os/OS.Input.h"
#include "zse/controls/ZSE.Controls.Edit.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.MUI.h"
#include "zse/engine/ZSE.Bindings.SearchHistory.h"
#include "zse/engine/ZSE.Menus.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

using ctltest::ControlsForm;

std::string Utf8(const String& S) { return StringToUTF8(S); }

// A search service that records what the edit asks of it, with its recent searches.
class TRecordingSearch : public TZCLUnknownObject,
                         public IZSEBindingServiceSearchEdit,
                         public IZSEBindingServiceSearchHistory {
  ZCL_CLASS(TRecordingSearch, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceSearchEdit, IZSEBindingServiceSearchHistory)
 public:
  std::vector<String> History;
  String Text;
  // Holds the calls in order as short texts, so one comparison checks what was called, with which
  // argument and how often.
  std::vector<std::string> Log;
  std::vector<UInt64> ApplyTimes;

  Integer GetSearchSetting() override { return 0; }
  String GetText() override { return Text; }
  String GetPlaceholder() override { return u"Search"; }
  // The number is 1 for Down and 0 for Up.
  void Navigate(Byte Direction) override { Log.push_back("navigate " + std::to_string(Direction)); }
  void Activate() override { Log.push_back("leave"); }
  // Only records the call. Text stays as the test set it, so an applied search never comes back to
  // the edit as the service's own text.
  void SetText(const String& Value) override {
    Log.push_back("apply " + Utf8(Value));
    ApplyTimes.push_back(Headless::Clock()->NowMs());
  }
  Integer GetHistoryCount() override { return Integer(History.size()); }
  String GetHistoryItem(Integer Index) override { return History[size_t(Index)]; }
  Integer IndexOfHistory(const String& Value) override {
    const auto it = std::find(History.begin(), History.end(), Value);
    return it == History.end() ? -1 : Integer(it - History.begin());
  }
  // Appends without looking for duplicates; IndexOfHistory is there for a caller who wants to know
  // first.
  void AddToHistory(const String& Value) override { History.push_back(Value); }
};

class TSearchSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TSearchSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  // The Service initializer runs before this body, so the object is ready to be registered.
  explicit TSearchSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"QuickSearch", Service);
  }
  ~TSearchSource() override { Free(GetProvider()); }
  TRecordingSearch* Service = new TRecordingSearch();  // owned by the provider
};

// A search edit 150 x 20 at (10, 10) of a shown form, focused.
struct Edit : ControlsForm {
  TZSESearchEdit* E = nullptr;
  void SetUp() override {
    ControlsForm::SetUp();
    E = Add<TZSESearchEdit>(10, 10, TSize(150, 20));
    Pixel(0, 0);
  }
  void TearDown() override {
    // A derived fixture may have freed the edit already and set E to null, so this must come
    // through E and not a saved pointer.
    Free(E);
    ControlsForm::TearDown();
  }
  void Key(Word K, TShiftState Shift = {}) { E->KeyDown(K, Shift); }
  // Sends the text unit by unit as typed characters, without the key presses that go through
  // KeyDown.
  void Type(const String& Text) {
    for (Char c : Text) E->KeyChar(c);
  }
  void Select(Integer Start, Integer Length) {
    // The start is set first because the length is limited by the text that follows it.
    E->SetSelStart(Start);
    E->SetSelLength(Length);
  }
};

// Going left, delimiters next to the position are skipped and then the word: from 3 in "ab cd" the
// result is 0, but from 4 it is 3. Going right works the same way, so from 2 it runs on to 5.
// Positions outside the text are clamped, so 9 in "ab" gives 2.
TEST(EditWords, EdgesStopAtDelimiters) {
  const struct {
    const Char* Text;
    Integer From, Direction, Expected;
  } cases[] = {
      {u"ab cd", 4, -1, 3}, {u"ab cd", 4, 1, 5},   {u"ab cd", 2, 1, 5},    {u"ab cd", 3, -1, 0},
      {u"a+b,c", 5, -1, 4}, {u"a.-*b", 0, 1, 1},   {u"", 0, -1, 0},        {u"  ", 2, -1, 0},
      {u"ab", 9, 1, 2},     {u"x y", -3, -1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZSEEditWordEdge(c.Text, c.From, c.Direction), c.Expected) << Utf8(c.Text) << " " << c.From;
}

TEST_F(Edit, PositionsAreClampedToTheText) {
  // Comparing three values as one vector shows them together when the check fails. In an empty
  // edit the caret is 0 and the selection starts at 1.
  EXPECT_EQ(std::vector<Integer>({E->GetCaret(), E->GetSelStart(), E->GetSelLength()}), std::vector<Integer>({0, 1, 0}));
  E->SetText(u"abcdef");
  E->SetCaret(-5);
  EXPECT_EQ(E->GetCaret(), 0);
  E->SetCaret(99);
  EXPECT_EQ(E->GetCaret(), 6);
  EXPECT_EQ(E->GetSelStart(), 7);
  Select(3, 50);
  // From the third of six characters on, 6 - 3 + 1 = 4 are left to select.
  EXPECT_EQ(E->GetSelLength(), 4);
  Select(0, 2);
  // A start of 0 is raised to 1, the first character.
  EXPECT_EQ(E->GetSelStart(), 1);
  E->SetText(u"ab");
  EXPECT_EQ(std::vector<Integer>({E->GetCaret(), E->GetSelStart(), E->GetSelLength()}), std::vector<Integer>({2, 3, 0}));
}

TEST_F(Edit, TypingReplacesTheSelection) {
  E->SetText(u"abcd");
  // Selects "bc", because the start counts from 1. The typed character replaces it and the caret
  // ends up behind the new one, at 2.
  Select(2, 2);
  EXPECT_EQ(Utf8(E->GetSelText()), "bc");
  Type(u"x");
  EXPECT_EQ(Utf8(E->GetText()), "axd");
  EXPECT_EQ(E->GetCaret(), 2);
  Char control = 8;
  E->KeyChar(control);  // control characters type nothing
  control = 127;
  E->KeyChar(control);
  EXPECT_EQ(Utf8(E->GetText()), "axd");
}

TEST_F(Edit, EditingKeys) {
  const struct {
    const char* Name;
    const Char* Text;
    // A length of 0 means that the row selects nothing and starts from its caret alone.
    Integer Caret, SelStart, SelLength;
    Word Key;
    TShiftState Shift;
    // The surrogate pair's text is written as two literals because b is a hex digit and would
    // otherwise be read as part of the \x80 escape. The emoji takes two units, so Right moves from
    // 1 to 3, and Backspace at 3 removes both.
    const char* Expected;
    Integer ExpectedCaret;
  } cases[] = {
      {"backspace", u"abc", 2, 0, 0, VK_BACK, {}, "ac", 1},
      {"backspace at 0", u"abc", 0, 0, 0, VK_BACK, {}, "abc", 0},
      {"ctrl+backspace", u"ab cd", 5, 0, 0, VK_BACK, {ssCtrl}, "ab ", 3},
      {"backspace selection", u"abcd", 0, 2, 2, VK_BACK, {}, "ad", 1},
      {"delete", u"abc", 1, 0, 0, VK_DELETE, {}, "ac", 1},
      {"delete at end", u"abc", 3, 0, 0, VK_DELETE, {}, "abc", 3},
      {"delete selection", u"abcd", 0, 1, 3, VK_DELETE, {}, "d", 0},
      {"shift+delete cuts", u"abcd", 0, 2, 2, VK_DELETE, {ssShift}, "ad", 1},
      {"ctrl+x", u"abcd", 0, 3, 2, 'X', {ssCtrl}, "ab", 2},
      {"home", u"abc", 2, 0, 0, VK_HOME, {}, "abc", 0},
      {"end", u"abc", 0, 0, 0, VK_END, {}, "abc", 3},
      {"ctrl+left", u"ab cd", 5, 0, 0, VK_LEFT, {ssCtrl}, "ab cd", 3},
      {"ctrl+right", u"ab cd", 0, 0, 0, VK_RIGHT, {ssCtrl}, "ab cd", 2},
      {"surrogate pair", u"a\U0001F600b", 1, 0, 0, VK_RIGHT, {}, "a\xF0\x9F\x98\x80" "b", 3},
      {"backspace pair", u"a\U0001F600b", 3, 0, 0, VK_BACK, {}, "ab", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    E->SetText(c.Text);
    E->SetCaret(c.Caret);
    // The selection has to come after the caret, since placing the caret drops a selection.
    if (c.SelLength > 0) Select(c.SelStart, c.SelLength);
    Word key = c.Key;
    E->KeyDown(key, c.Shift);
    EXPECT_EQ(Utf8(E->GetText()), c.Expected);
    EXPECT_EQ(E->GetCaret(), c.ExpectedCaret);
  }
}

TEST_F(Edit, ShiftSelectsFromTheAnchor) {
  E->SetText(u"abcdef");
  E->SetCaret(3);
  // Pressing Shift fixes the anchor at 3. Two steps left select "bc", and End then turns the
  // selection around the same anchor to "def".
  Key(VK_SHIFT, {ssShift});
  Key(VK_LEFT, {ssShift});
  Key(VK_LEFT, {ssShift});
  EXPECT_EQ(Utf8(E->GetSelText()), "bc");
  Key(VK_END, {ssShift});
  EXPECT_EQ(Utf8(E->GetSelText()), "def");
  Key(VK_LEFT);
  EXPECT_EQ(E->GetSelLength(), 0);
}

TEST_F(Edit, ClipboardCommands) {
  E->SetText(u"hello world");
  Select(1, 5);
  Key('C', {ssCtrl});
  EXPECT_EQ(Utf8(Clipboard()->GetAsText()), "hello");
  E->SetCaret(11);
  Key(VK_INSERT, {ssShift});
  EXPECT_EQ(Utf8(E->GetText()), "hello worldhello");
  Key('A', {ssCtrl});
  // The 11 characters plus the 5 pasted ones make 16.
  EXPECT_EQ(E->GetSelLength(), 16);
  // Line breaks of pasted text go.
  Clipboard()->SetAsText(u"one\r\ntwo\n");
  // Everything is still selected from Ctrl+A, so the paste replaces the whole text.
  Key('V', {ssCtrl});
  EXPECT_EQ(Utf8(E->GetText()), "onetwo");
  // An empty clipboard still deletes the selection.
  Clipboard()->Clear();
  Select(1, 3);
  E->PasteFromClipboard();
  EXPECT_EQ(Utf8(E->GetText()), "two");
  // Ctrl+Insert copies; Alt+Ctrl+C does not.
  Select(1, 2);
  Key(VK_INSERT, {ssCtrl});
  EXPECT_EQ(Utf8(Clipboard()->GetAsText()), "tw");
  // Selects "wo" instead of "tw", so a copy made by mistake would change the clipboard and be
  // seen.
  Select(2, 2);
  Key('C', {ssCtrl, ssAlt});
  EXPECT_EQ(Utf8(Clipboard()->GetAsText()), "tw");
}

TEST_F(Edit, LongPasteKeepsItsSelections) {
  // Past 65,535 units every position still counts.
  const String text(70000, u'a');
  Clipboard()->SetAsText(text);
  Key('V', {ssCtrl});
  ASSERT_EQ(Integer(E->GetText().size()), 70000);
  EXPECT_EQ(E->GetCaret(), 70000);
  EXPECT_EQ(E->GetSelStart(), 70001);
  Key('A', {ssCtrl});
  EXPECT_EQ(E->GetSelStart(), 1);
  EXPECT_EQ(E->GetSelLength(), 70000);
  Select(66000, 3000);
  EXPECT_EQ(E->GetSelStart(), 66000);
  EXPECT_EQ(E->GetSelLength(), 3000);
  E->SetCaret(69990);
  Key(VK_SHIFT, {ssShift});
  Key(VK_HOME, {ssShift});
  EXPECT_EQ(E->GetSelStart(), 1);
  EXPECT_EQ(E->GetSelLength(), 69990);
  Type(u"b");
  // Shift+Home selected the 69990 units before the anchor, so typing over them leaves b and the
  // last 10 of the text.
  EXPECT_EQ(Utf8(E->GetText()), "b" + std::string(10, 'a'));
}

// The edit claims typing, arrows and its own clipboard shortcuts. Enter, function keys, a lone
// Shift and Alt combinations are left to others, and so are Ctrl combinations it has no command
// for, such as Ctrl+Z.
TEST_F(Edit, WantedKeys) {
  const struct {
    Word Key;
    TShiftState Shift;
    bool Wanted;
  } cases[] = {
      {'A', {}, true},           {VK_LEFT, {ssShift}, true}, {VK_RETURN, {}, false},     {VK_SHIFT, {ssShift}, false},
      {VK_F1 + 4, {}, false},    {VK_LWIN, {}, false},       {'C', {ssCtrl}, true},      {'Z', {ssCtrl}, false},
      {VK_RIGHT, {ssCtrl}, true}, {VK_INSERT, {ssShift}, true}, {'A', {ssAlt}, false},   {'A', {ssCtrl, ssShift}, false},
  };
  for (const auto& c : cases) {
    // Reset for each row, so that the answer for one key cannot pass for the next.
    bool handled = false;
    E->WantKey(c.Key, c.Shift, handled);
    EXPECT_EQ(handled, c.Wanted) << c.Key;
  }
}

TEST_F(Edit, MouseSelectsCharactersAndWords) {
  E->SetText(u"ab cd");
  const TRect text = E->GetTextRect();
  const Integer w = E->GetCaretRect().Left;  // caret at the end: the whole width
  ASSERT_GT(text.Width(), 10);
  (void)w;
  // A click in the right half of the first character puts the caret after it.
  E->MouseDown(mbLeft, {}, TPoint(text.Left + text.Width() / 10 + 1, text.Top + 2));
  // Five characters share the width, so a tenth of it is about the middle of the first, and one
  // pixel more lands in its right half.
  E->MouseUp(mbLeft, {}, TPoint(text.Left + text.Width() / 10 + 1, text.Top + 2));
  EXPECT_EQ(E->GetCaret(), 1);
  // A double click in "cd" selects the word.
  E->MouseDown(mbLeft, TShiftState{ssDouble}, TPoint(text.Right - 2, text.Top + 2));
  EXPECT_EQ(Utf8(E->GetSelText()), "cd");
  E->MouseUp(mbLeft, {}, TPoint(text.Right - 2, text.Top + 2));
  // Dragging from the start selects up to the pointer; points past the end clamp.
  E->MouseDown(mbLeft, {}, TPoint(text.Left, text.Top + 2));
  E->MouseMove({ssLeft}, TPoint(text.Right + 40, text.Top + 2));
  EXPECT_EQ(Utf8(E->GetSelText()), "ab cd");
  E->MouseUp(mbLeft, {}, TPoint(text.Right + 40, text.Top + 2));
  // Releasing the button ends the drag but keeps the selection.
  EXPECT_EQ(Utf8(E->GetSelText()), "ab cd");
}

TEST_F(Edit, LongTextScrollsOnlyLeft) {
  E->SetText(String(60, u'w'));
  E->SetCaret(60);
  const TRect area = E->GetTextArea();
  // With the caret at the end, the text moves left just far enough to keep the caret 2 pixels
  // inside the right edge.
  EXPECT_EQ(E->GetCaretRect().Left, area.Right - 2);
  const Integer shifted = E->GetTextRect().Left;
  EXPECT_LT(shifted, area.Left);
  // At the start the text sits at its own place, never right of it.
  E->SetCaret(0);
  EXPECT_EQ(E->GetTextRect().Left, area.Left);
  // For right-justified text the resting place is measured from the right edge instead.
  E->SetTextAlign(taRightJustify);
  EXPECT_EQ(E->GetTextRect().Right, area.Right);
}

TEST_F(Edit, CaretAndSelectionPixels) {
  E->GetFont()->SetColor(0xFFFF0000);
  E->GetSelectionColor()->SetValue(0xFF00FF00);
  // The caret is drawn and blinks only with the focus, so the edit must have it before any caret
  // pixel is read.
  ASSERT_TRUE(TZSEControl::FocusIf(E, true));
  E->SetText(u"a    b");
  Select(2, 4);  // the blanks: the fill shows alone
  const TRect sel = E->GetSelectedRect();
  ASSERT_FALSE(sel.IsEmpty());
  // The edit sits at (10, 10) on the form, so 10 is added to turn its own coordinates into those
  // of Pixel.
  const TPoint mid((sel.Left + sel.Right) / 2 + 10, (sel.Top + sel.Bottom) / 2 + 10);
  EXPECT_EQ(Pixel(mid.X, mid.Y) & 0xFFFFFF, 0x00FF00u);
  E->SetCaret(1);
  const TRect caret = E->GetCaretRect();
  const TPoint c(caret.Left + 10, (caret.Top + caret.Bottom) / 2 + 10);
  EXPECT_EQ(Pixel(c.X, c.Y) & 0xFFFFFF, 0xFF0000u);
  // Moving the caret dropped the selection, so its green fill must be gone from the same spot.
  EXPECT_NE(Pixel(mid.X, mid.Y) & 0xFFFFFF, 0x00FF00u);
  // The caret blinks while the edit has the focus.
  ASSERT_TRUE(E->GetBlinkTimer()->GetEnabled());
  // One full interval fires the timer once and switches the caret off.
  Headless::Advance(E->GetBlinkTimer()->GetInterval());
  EXPECT_FALSE(E->IsCaretVisible());
  EXPECT_NE(Pixel(c.X, c.Y) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Edit, BackgroundFrameByTextAndEngine) {
  ctltest::SetFrameStrip(E->GetSkin(), 2, 150, 20);
  TZSESkinManifest* manifest = Create<TZSESkinManifest>();
  // The current manifest is global. It is set back to null before the manifest is freed, so
  // nothing can find a dead one.
  TZSESkinManifest::SetCurrent(manifest);
  const struct {
    TZSECompatibilityMode Mode;
    const Char* Text;
    Integer Expected;
  } cases[] = {{cmv450, u"x", 1}, {cmv500, u"x", 1}, {cmv400, u"x", 0}, {cmv300, u"x", 0}, {cmv500, u"", 0}};
  // Frame 1 needs both a text and a mode of 4.5 or later; in the older modes, or with an empty
  // text, frame 0 is drawn.
  for (const auto& c : cases) {
    manifest->SetCompatibilityMode(c.Mode);
    E->SetText(c.Text);
    E->Invalidate();
    EXPECT_EQ(ctltest::FrameOfPixel(Pixel(12, 12)), c.Expected) << int(c.Mode) << " " << Utf8(c.Text);
  }
  TZSESkinManifest::SetCurrent(nullptr);
  Free(manifest);
}

TEST_F(Edit, ContextMenuOffersCutCopyAndPaste) {
  EXPECT_TRUE(E->HasContextMenu(1));
  E->SetText(u"abc");
  Select(1, 2);
  Clipboard()->Clear();
  // The menu really opens; it is closed again once its loop idles.
  Application->OnIdle = TIdleEvent(E, +[](TZSESearchEdit* Edit, TObject*, bool& Done) {
    // Leaving Done false keeps idle calls coming, since the menu window may not exist yet at the
    // first one. ShowContextMenu does not return until the menu is closed, so without this handler
    // the test would hang.
    Done = false;
    TZSEPopupMenu* popup = Edit->GetContextMenu();
    if (popup && popup->GetMenuWindow() && popup->GetMenuWindow()->GetLooper())
      popup->GetMenuWindow()->GetLooper()->CloseMenu(nullptr);
  });
  // A failed ASSERT returns early, so a destructor removes the handler. It runs before TearDown
  // frees the edit that the handler points to.
  struct TRestore {
    ~TRestore() { Application->OnIdle = nullptr; }
  } restore;
  E->ShowContextMenu(1, Screen(20, 20));
  ASSERT_NE(E->GetContextMenu(), nullptr);
  TMenuItem* items = E->GetContextMenu()->GetItems();
  ASSERT_EQ(items->GetCount(), 3);
  EXPECT_EQ(items->GetItem(0)->GetCaption(), u"Cut");
  EXPECT_EQ(items->GetItem(2)->GetCaption(), u"Paste");
  EXPECT_TRUE(items->GetItem(0)->GetEnabled());
  EXPECT_TRUE(items->GetItem(1)->GetEnabled());
  EXPECT_TRUE(items->GetItem(2)->GetEnabled());  // a selection to replace
  items->GetItem(0)->Click();
  EXPECT_EQ(Utf8(E->GetText()), "c");
  EXPECT_EQ(Utf8(Clipboard()->GetAsText()), "ab");
  // Shown again: filled anew, without a selection Cut and Copy are off.
  E->ShowContextMenu(1, Screen(20, 20));
  // The items are fetched again because the menu has been refilled and the old pointer may no
  // longer be valid.
  items = E->GetContextMenu()->GetItems();
  ASSERT_EQ(items->GetCount(), 3);
  EXPECT_FALSE(items->GetItem(0)->GetEnabled());
  EXPECT_FALSE(items->GetItem(1)->GetEnabled());
  // Paste is on without a selection this time, as the clipboard holds the "ab" that was just cut.
  EXPECT_TRUE(items->GetItem(2)->GetEnabled());
}

struct SearchEdit : Edit {
  TSearchSource* Source = nullptr;
  TRecordingSearch* Service = nullptr;
  void SetUp() override {
    Edit::SetUp();
    Source = Create<TSearchSource>(nullptr);
    Service = Source->Service;
    // The text is set before the link because the edit takes it over when it is linked.
    Service->Text = u"start";
    E->GetBindings()->AddLink(Source, u"QuickSearch", u"Action");
  }
  void TearDown() override {
    // The edit goes before its source, and E is set to null so that Edit::TearDown does not free
    // it a second time.
    Free(E);
    E = nullptr;
    Free(Source);
    Edit::TearDown();
  }
};

TEST_F(SearchEdit, TakesTheServiceTextAndHint) {
  ASSERT_NE(E->GetService(), nullptr);
  EXPECT_EQ(Utf8(E->GetText()), "start");
  Service->Text = u"other";
  // The edit is told of the change here; the assignment to the service's field alone sends no
  // notice.
  E->ActionChanged();
  EXPECT_EQ(Utf8(E->GetText()), "other");
}

TEST_F(SearchEdit, AnEmptyEditShowsTheServicesHint) {
  E->SetText(String());
  E->GetFont()->SetColor(0xFFFF0000);
  // Pixels of the text area mostly of that colour (glyph edges are blended).
  auto count = [&](uint32_t Rgb) {
    Pixel(0, 0);
    Integer n = 0;
    const TRect area = E->GetTextArea();
    for (Integer y = area.Top; y < area.Bottom; ++y)
      for (Integer x = area.Left; x < area.Right; ++x) {
        const uint32_t p = Headless::WindowPixel(Form->GetHandle(), TPoint(x + 10, y + 10));
        // One channel must be strong and the other weak, so blended glyph edges still count while
        // white and grey, with both channels alike, do not.
        const bool red = ((p >> 16) & 0xFF) > 128 && ((p >> 8) & 0xFF) < 64;
        const bool green = ((p >> 8) & 0xFF) > 128 && ((p >> 16) & 0xFF) < 64;
        if (Rgb == 0xFF0000 ? red : green) ++n;
      }
    return n;
  };
  E->GetHintTextColor()->SetValue(0xFF00FF00);
  EXPECT_GT(count(0x00FF00), 0);
  EXPECT_EQ(count(0xFF0000), 0);
  // The default colour draws the hint in the font's colour.
  E->GetHintTextColor()->SetValue(0x00010203);
  EXPECT_EQ(count(0x00FF00), 0);
  EXPECT_GT(count(0xFF0000), 0);
  // Focused, the empty edit shows only its caret.
  ASSERT_TRUE(E->Activate());
  // The caret is drawn in the font's red as well. One column as high as the text area is the most
  // it can add, so more red would mean the hint is still there.
  EXPECT_LE(count(0xFF0000), E->GetTextArea().Height());
}

TEST_F(SearchEdit, QuickKeysApplyOneSearchAfterTheLast) {
  // Lets anything still waiting from the setup run out before the records are cleared.
  Headless::Advance(1000);
  Service->Log.clear();
  Service->ApplyTimes.clear();
  Service->History.clear();
  E->SetText(String());
  const UInt64 start = Headless::Clock()->NowMs();
  for (Char c : String(u"hello")) {
    E->KeyChar(c);
    Headless::Advance(100);
  }
  // The last key came at 400 ms and the loop ended at 500. The search is due 750 ms after that
  // key, at 1150, so at 1100 nothing has happened yet and at 1200 it has.
  Headless::Advance(600);
  EXPECT_TRUE(Service->ApplyTimes.empty());
  Headless::Advance(100);
  ASSERT_EQ(Service->Log, std::vector<std::string>({"apply hello"}));
  EXPECT_EQ(Service->ApplyTimes[0] - start, 400u + 750u);
  EXPECT_EQ(Service->History, std::vector<String>({u"hello"}));
  // Enter searches at once.
  Type(u"!");
  Key(VK_RETURN);
  EXPECT_EQ(Service->Log.back(), "apply hello!");
  // Enter also cancels the delayed search for the last key; otherwise a third entry would appear
  // in this time.
  Headless::Advance(2000);
  EXPECT_EQ(Service->Log.size(), 2u);
}

TEST_F(SearchEdit, EscapeEmptiesThenLeaves) {
  Key(VK_ESCAPE);
  EXPECT_EQ(Utf8(E->GetText()), "");
  // Emptying the text with Escape does not apply a search at that moment; only the second press,
  // on an empty edit, reaches the service.
  EXPECT_TRUE(Service->Log.empty());
  Key(VK_ESCAPE);
  EXPECT_EQ(Service->Log, std::vector<std::string>({"leave"}));
}

TEST_F(SearchEdit, UpAndDownWalkTheHistoryOrNavigate) {
  Service->History = {u"a", u"b"};
  E->SetText(u"b");
  // The keys walk the history only while the whole text is selected. Each step selects the text it
  // puts in, so the next press continues from there.
  E->SelectAll();
  Key(VK_DOWN);
  // "b" is the last entry, so Down goes past it to an empty text, and Up from there returns to the
  // last entry.
  EXPECT_EQ(Utf8(E->GetText()), "");
  Key(VK_UP);
  EXPECT_EQ(Utf8(E->GetText()), "b");
  EXPECT_EQ(E->GetSelLength(), 1);
  Key(VK_UP);
  EXPECT_EQ(Utf8(E->GetText()), "a");
  Key(VK_UP);
  EXPECT_EQ(Utf8(E->GetText()), "b");  // below the first it wraps
  // Without the whole text selected the keys move in the searched view.
  E->SetCaret(0);
  Key(VK_DOWN);
  Key(VK_UP);
  EXPECT_EQ(Service->Log, std::vector<std::string>({"navigate 1", "navigate 0"}));
}

TEST_F(SearchEdit, ServicesOfTheEdit) {
  // The edit is itself a provider, so other controls can bind to its text, its focus and its
  // cancel command.
  IPtr<IZSEBindingServiceAccessibility> cancel;
  ASSERT_TRUE(GetBindingService(static_cast<IZSEBindingProvider*>(E), u"Cancel", cancel));
  IPtr<IZSEBindingServiceDataText> text;
  ASSERT_TRUE(GetBindingService(static_cast<IZSEBindingProvider*>(E), u"Text", text));
  IPtr<IZSEBindingServiceDataBoolean> focused;
  ASSERT_TRUE(GetBindingService(static_cast<IZSEBindingProvider*>(E), u"Focused", focused));
  EXPECT_TRUE(cancel->GetAccessible());
  EXPECT_EQ(Utf8(text->GetTextValue()), "start");
  EXPECT_FALSE(focused->GetBooleanValue());
  EXPECT_TRUE(E->Activate());
  // The same pointer as before answers differently, so the service reports the present state and
  // not a copy from when it was fetched.
  EXPECT_TRUE(focused->GetBooleanValue());
  IPtr<IZSEBindingServiceAction> action;
  ASSERT_TRUE(GetBindingService(static_cast<IZSEBindingProvider*>(E), u"Cancel", action));
  // Unlike Escape, which needs two presses, this empties the text and leaves in a single call.
  // With the text gone the command is no longer accessible.
  action->Execute();
  EXPECT_EQ(Utf8(E->GetText()), "");
  EXPECT_FALSE(cancel->GetAccessible());
  EXPECT_EQ(Service->Log.back(), "leave");
}

}  // namespace
