/*
 * Checks a card view in two layers: the layout and navigation functions on plain cell vectors,
 * then the whole control in a headless window. CardViewLayout writes Bounds into the cells and
 * returns the total size; CardViewNavigate works from those Bounds, so it needs a vector that was
 * laid out first. The control tests share a fixture with a form, the view and its engine. Their
 * usual path is to add nodes, set options, refresh, and then read cell rectangles, pixels, focus
 * or hit test results.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.CardView.h"

namespace {

std::vector<TZEPHCardViewCell> Cards(Integer Count) { return std::vector<TZEPHCardViewCell>(size_t(Count)); }

TZEPHCardViewCell Group(Integer Height) {
  TZEPHCardViewCell cell;
  cell.IsGroup = true;
  cell.Height = Height;
  return cell;
}

// A card width of 0 selects the list form: a card spans the full 300 pixels and is 40 high. The
// group uses its own 20, so the cards lie at 20 to 60 and 60 to 100.
TEST(CardViewLayout, NoCardWidthGivesListRowsAndNegativeOptionsAreZero) {
  TZEPHCardViewOptions options;
  options.SetCellWidth(-5);
  options.SetPadding(-1);
  options.SetCellSpacingHorz(-2);
  options.SetCellSpacingVert(-3);
  EXPECT_EQ(options.GetCellWidth(), 0);
  EXPECT_EQ(options.GetPadding(), 0);
  EXPECT_EQ(options.GetCellSpacingHorz() + options.GetCellSpacingVert(), 0);
  std::vector<TZEPHCardViewCell> cells = {Group(20), TZEPHCardViewCell(), TZEPHCardViewCell()};
  const TSize size = CardViewLayout(cells, options, 40, 300);
  EXPECT_EQ(cells[1].Bounds, TRect(0, 20, 300, 60));
  EXPECT_EQ(cells[2].Bounds, TRect(0, 60, 300, 100));
  EXPECT_EQ(size, TSize(300, 100));
}

TEST(CardViewLayout, CardsFlowAndWrapAtTheContentWidth) {
  TZEPHCardViewOptions options;
  options.SetCellWidth(100);
  options.SetCellSpacingHorz(10);
  options.SetCellSpacingVert(5);
  // Three cards need 100 + 10 + 100 + 10 + 100 = 320 pixels.
  struct Case {
    Integer Width;
    Integer ThirdLeft, ThirdTop;
  } cases[] = {{320, 220, 0}, {319, 0, 45}};
  for (const Case& c : cases) {
    auto cells = Cards(3);
    CardViewLayout(cells, options, 40, c.Width);
    EXPECT_EQ(cells[2].Bounds, TRect(c.ThirdLeft, c.ThirdTop, c.ThirdLeft + 100, c.ThirdTop + 40)) << c.Width;
  }
  // At 192 DPI widths and spacings double; the card height is the caller's.
  auto cells = Cards(2);
  // The scaled card is 200 wide and the gap 20, so the second card starts at 220 and ends at 420;
  // the height of 80 comes back unscaled.
  CardViewLayout(cells, options, 80, 1000, 192);
  EXPECT_EQ(cells[1].Bounds, TRect(220, 0, 420, 80));
}

TEST(CardViewLayout, AGroupStartsANewRowAndItsCardsGoBelowIt) {
  TZEPHCardViewOptions options;
  options.SetCellWidth(100);
  options.SetCellSpacingVert(5);
  std::vector<TZEPHCardViewCell> cells = {TZEPHCardViewCell(), Group(20), TZEPHCardViewCell(), TZEPHCardViewCell()};
  const TSize size = CardViewLayout(cells, options, 40, 1000);
  // The spacing of 5 applies both before and after the group: 40 + 5 = 45, then 45 + 20 + 5 = 70.
  // The group is left with zero width, so its Bounds give only the vertical place.
  EXPECT_EQ(cells[1].Bounds, TRect(0, 45, 0, 65));
  EXPECT_EQ(cells[2].Bounds, TRect(0, 70, 100, 110));
  EXPECT_EQ(cells[3].Bounds, TRect(100, 70, 200, 110));
  EXPECT_EQ(size.cy, 110);
  // An empty view is still one card large.
  std::vector<TZEPHCardViewCell> none;
  EXPECT_EQ(CardViewLayout(none, options, 40, 50), TSize(100, 40));
}

TEST(CardViewNavigate, LeftAndRightStayInTheRowUpAndDownKeepTheColumn) {
  TZEPHCardViewOptions options;
  options.SetCellWidth(100);
  // Rows: 0 1 2 / 3 4 (width 300).
  auto cells = Cards(5);
  CardViewLayout(cells, options, 40, 300);
  // A move without a target keeps the index, as for 2 right or 3 down. Down from 2 finds no card
  // in its column, since the second row holds only 3 and 4, so it takes the last card of that row.
  struct Case {
    Integer From;
    Word Key;
    Integer To;
  } cases[] = {{2, VK_RIGHT, 2}, {3, VK_LEFT, 3}, {1, VK_RIGHT, 2}, {1, VK_DOWN, 4},
               {2, VK_DOWN, 4},  {4, VK_UP, 1},   {0, VK_UP, 0},    {3, VK_DOWN, 3}};
  for (const Case& c : cases) EXPECT_EQ(CardViewNavigate(cells, c.From, c.Key), c.To) << c.From << " " << c.Key;
}

// ---- the control ------------------------------------------------------------------------------

// TColor (BGR) as the RGB of a window pixel.
uint32_t Rgb(TColor Color) {
  // System colours have to become plain values before the bytes are swapped. For example 0x2040E0
  // turns into 0xE04020.
  const TColor c = ColorToRGB(Color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The form is the owner of the view, so TearDown frees the form alone; View and Engine must not be
// used after that.
class CardViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(50, 50, 600, 400);
    Form->SetBorderStyle(bsNone);
    View = Create<TZEPHCustomCardView>(static_cast<TComponent*>(Form));
    View->SetParent(Form);
    View->SetBounds(0, 0, 500, 300);
    View->GetOptionsView()->SetBorders({});
    View->GetOptionsView()->GetNodes()->SetHeight(80);
    Engine = View->GetCardView();
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Free(Form);
    Headless::RunUntilIdle();
  }
  // The values are the caption, the line and the description, in that order. The downcast holds
  // because the view accepts only nodes derived from TZEPHCardViewItem, which NodesMustBeCards
  // checks.
  TZEPHCardViewItem* Add(const String& Caption, const String& Line = u"", const String& Description = u"") {
    return static_cast<TZEPHCardViewItem*>(View->GetRootNode()->AddChild({Caption, Line, Description}));
  }
  // Needed after nodes or options change and before Cell or Pixel is used: the rebuild comes
  // first, then the queue runs until pending messages are handled.
  void Refresh() {
    Engine->FullRefresh();
    Headless::RunUntilIdle();
  }
  // Client coordinates.
  TRect Cell(TObject* Node) {
    const Integer index = Engine->GetCardContent()->IndexOf(Node);
    // ASSERT macros can't be used in a function that returns a value, so a node without a cell is
    // recorded as a failure and gives an empty rectangle instead of a lookup with a negative
    // index.
    EXPECT_GE(index, 0);
    return index < 0 ? TRect() : Engine->GetCardContent()->GetCell(index)->AbsoluteBounds();
  }
  Integer AreaWidth() { return Engine->GetCardContent()->GetViewItemsArea().Width(); }
  uint32_t Pixel(Integer X, Integer Y) { return Headless::WindowPixel(View->GetHandle(), TPoint(X, Y)) & 0xFFFFFF; }
  void Key(Word K) { Engine->KeyDown(K, TShiftState()); }
  void Click(TPoint P) {
    Engine->MouseDown(TMouseButton::Left, TShiftState(), P.X, P.Y);
    Engine->MouseUp(TMouseButton::Left, TShiftState(), P.X, P.Y);
  }

 public:
  // The handlers are public because the tests write &CardViewTest::DblClicked, and the derived
  // class that TEST_F generates may not form such a pointer to a protected member.
  void DblClicked(TObject*, TZCLTreeListNode* Node) { DblClickedNodes.push_back(Node); }
  void PlainNodes(TObject*, TClass& Class) { Class = TZCLTreeListStringNode::StaticClass(); }
  std::vector<TZCLTreeListNode*> DblClickedNodes;
  TForm* Form = nullptr;
  TZEPHCustomCardView* View = nullptr;
  TZEPHCardViewSubClass* Engine = nullptr;
};

TEST_F(CardViewTest, CardsFlowInTheViewAndAnExactFitStaysInTheRow) {
  TZEPHCardViewItem* a = Add(u"A");
  TZEPHCardViewItem* b = Add(u"B");
  Refresh();
  // List form: rows across the whole view, one below the other.
  EXPECT_EQ(Cell(a).Width(), AreaWidth());
  EXPECT_EQ(Cell(b).Top, Cell(a).Bottom);
  View->GetCardOptions()->SetCellWidth(100);
  // Two cards and the spacing fill the width exactly; one pixel more wraps.
  View->GetCardOptions()->SetCellSpacingHorz(AreaWidth() - 200);
  Refresh();
  // If the area is 500 wide, the gap is 300 and 100 + 300 + 100 = 500, so the second card's right
  // edge meets the edge of the area.
  EXPECT_EQ(Cell(b), TRect(Cell(a).Right + AreaWidth() - 200, Cell(a).Top, Cell(a).Left + AreaWidth(), Cell(a).Bottom));
  View->GetCardOptions()->SetCellSpacingHorz(AreaWidth() - 199);
  Refresh();
  EXPECT_EQ(Cell(b), TRect(Cell(a).Left, Cell(a).Bottom, Cell(a).Right, Cell(a).Bottom + 80));
}

TEST_F(CardViewTest, ArrowKeysStayInTheRowAndEnterIsADoubleClick) {
  std::vector<TZEPHCardViewItem*> cards;
  for (Integer i = 0; i < 5; ++i) cards.push_back(Add(IntToStr(i)));
  View->GetCardOptions()->SetCellWidth(AreaWidth() / 3);  // rows 0 1 2 / 3 4
  Refresh();
  ASSERT_EQ(Cell(cards[3]).Left, Cell(cards[0]).Left);
  // The last case must end on card 1, because the Enter key below acts on the focus it leaves
  // behind.
  struct Case {
    Integer From;
    Word Key;
    Integer To;
  } cases[] = {{2, VK_RIGHT, 2}, {3, VK_LEFT, 3}, {0, VK_RIGHT, 1}, {1, VK_DOWN, 4}, {2, VK_DOWN, 4}, {4, VK_UP, 1}};
  for (const Case& c : cases) {
    View->SetFocusedNode(cards[size_t(c.From)]);
    Key(c.Key);
    EXPECT_EQ(View->GetFocusedNode(), cards[size_t(c.To)]) << c.From << " " << c.Key;
  }
  Engine->OnNodeDblClicked = {this, &CardViewTest::DblClicked};
  Key(VK_RETURN);
  EXPECT_EQ(DblClickedNodes, std::vector<TZCLTreeListNode*>{cards[1]});
}

TEST_F(CardViewTest, MovingTheFocusScrollsItsCardIntoView) {
  std::vector<TZEPHCardViewItem*> cards;
  for (Integer i = 0; i < 30; ++i) cards.push_back(Add(IntToStr(i)));
  View->GetCardOptions()->SetCellWidth(AreaWidth() / 3);  // ten rows of 80 pixels in 300
  Refresh();
  View->SetFocusedNode(cards[1]);
  // Each step adds 3 to the index: 1 + 9 x 3 = 28, a card in the last row. No refresh follows, so
  // the scrolling must be finished when KeyDown returns.
  for (Integer i = 0; i < 9; ++i) Key(VK_DOWN);
  ASSERT_EQ(View->GetFocusedNode(), cards[28]);
  const TRect area = Engine->GetCardContent()->GetViewItemsArea();
  EXPECT_GT(View->GetViewportY(), 0);
  EXPECT_GE(Cell(cards[28]).Top, area.Top);
  EXPECT_LE(Cell(cards[28]).Bottom, area.Bottom);
}

TEST_F(CardViewTest, PaintsTheImageInItsFrameOrNoPreview) {
  constexpr TColor kImage = 0x2040E0;
  TZEPHCardViewItem* a = Add(u"With image");
  TZEPHCardViewItem* b = Add(u"Without");
  std::vector<TZCLPixel32> pixels(16 * 16, TZCLPixel32{0x20, 0x40, 0xE0, 0xFF});  // B, G, R, A
  a->GetImage()->LoadFromBits(pixels.data(), 16, 16, afIgnored);
  TZEPHCardViewOptionsView* options = View->GetCardOptions();
  options->SetCellWidth(200);
  options->SetGlyphFrame(true);
  View->GetOptionsBehavior()->SetDeleting(true);
  a->SetSelected(true);
  Refresh();
  const TRect ca = Cell(a), cb = Cell(b);
  // The reference: padding 5, then the frame of 16 + 2 x 2 pixels, two rings of the border
  // colours around the image.
  const TRect frame(ca.Left + 5, ca.Top + 5, ca.Left + 25, ca.Top + 25);
  const uint32_t outer = Rgb(Engine->GetFrameColor(false)), inner = Rgb(Engine->GetFrameColor(true));
  Integer wrong = 0;
  for (Integer y = frame.Top; y < frame.Bottom; ++y)
    for (Integer x = frame.Left; x < frame.Right; ++x) {
      // Distance to the nearest edge of the frame: 0 is the outer ring, 1 the inner ring, 2 or
      // more the image. Column 1, row 9 gives min(1, 9, 18, 10) = 1.
      const Integer ring = std::min({x - frame.Left, y - frame.Top, frame.Right - 1 - x, frame.Bottom - 1 - y});
      const uint32_t expected = ring == 0 ? outer : ring == 1 ? inner : Rgb(kImage);
      if (Pixel(x, y) != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // Only the selected card is filled.
  const uint32_t selected = TAlphaColorHelper::ToARGB(Engine->GetNodeBackgroundColor(false, a)) & 0xFFFFFF;
  // One pixel in from the corner lies within the padding of 5, so only the card's fill is read.
  EXPECT_EQ(Pixel(ca.Left + 1, ca.Top + 1), selected);
  EXPECT_NE(Pixel(cb.Left + 1, cb.Top + 1), selected);
  // "(no preview)" is written in the empty image's place, and stays there.
  const auto ink = [&](const TRect& Card, Integer Left, Integer Top, Integer Right, Integer Bottom) {
    Integer count = 0;
    const uint32_t background = Pixel(Card.Left + 1, Card.Top + 1);
    for (Integer y = Card.Top + Top; y < Card.Top + Bottom; ++y)
      for (Integer x = Card.Left + Left; x < Card.Left + Right; ++x) count += Pixel(x, y) != background;
    return count;
  };
  // The range 7 to 23 is the 16 x 16 place inside the two frame rings. The second check covers the
  // strip to the right of the frame, where any ink would be text that had spilled out.
  EXPECT_GT(ink(cb, 7, 7, 23, 23), 5);
  EXPECT_EQ(ink(cb, 26, 5, 60, 25), 0);
  // The remove button's cross: the content's top right below the image, 4 pixels inside.
  const Integer right = ca.Right - 5, top = ca.Top + 27;
  // Follows one diagonal of the 8 pixel cross, which starts 4 + 8 = 12 left of the content's right
  // edge.
  for (Integer k = 0; k < 8; ++k) EXPECT_EQ(Pixel(right - 12 + k, top + 4 + k), Rgb(View->GetFont()->GetColor())) << k;
}

TEST_F(CardViewTest, HitTestFindsThePartsAndClicksOpenLinksAndRemoveCards) {
  TZEPHCardViewItem* a = Add(u"Alpha", u"line", u"see https://example.com/a");
  TZEPHCardViewItem* b = Add(u"Beta", u"a line far too long for the card it is written on");
  View->GetCardOptions()->SetCellWidth(240);
  View->GetOptionsBehavior()->SetDeleting(true);
  Refresh();
  const TRect ca = Cell(a);
  const auto flagAt = [&](TPoint P, Integer Flag) {
    Engine->UpdateHitTest(P);
    return View->GetHitTest()->HitObject == a && View->GetHitTest()->GetHitObjectFlag(Flag);
  };
  EXPECT_TRUE(flagAt(TPoint(ca.Left + 12, ca.Top + 12), 6));  // image
  EXPECT_TRUE(flagAt(TPoint(ca.Left + 8, ca.Top + 30), 7));   // caption
  // The address in the description, found along its last row.
  std::vector<String> opened;
  // The replacement launcher records the address and reports success, so the click opens nothing.
  // The former launcher is returned and kept.
  auto old = detail::SetShellLauncher([&](const String& File, const String&) {
    opened.push_back(File);
    return true;
  });
  // A default TPoint means not found yet. The outer loop tests for it because the break leaves
  // only the inner loop.
  TPoint link;
  for (Integer y = ca.Bottom - 6; y > ca.Top + 40 && link == TPoint(); --y)
    for (Integer x = ca.Left + 5; x < ca.Right - 5; ++x) {
      Engine->UpdateHitTest(TPoint(x, y));
      if (View->GetHitTest()->GetHitObjectData(u"hyperlink")) {
        link = TPoint(x, y);
        break;
      }
    }
  ASSERT_NE(link, TPoint()) << "no hyperlink in the description";
  EXPECT_EQ(View->GetHitTest()->Cursor, crHandPoint);
  Click(link);
  detail::SetShellLauncher(old);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find(u"example.com/a"), String::npos);
  // In card form the description is the hint over the card.
  Engine->UpdateHitTest(TPoint(ca.Left + 100, ca.Top + 30));
  EXPECT_EQ(View->GetHitTest()->HintData.Text, u"see https://example.com/a");
  // A cut text gives its whole text as the hint.
  const TRect cb = Cell(b);
  Engine->UpdateHitTest(TPoint(cb.Left + 60, cb.Top + 45));
  EXPECT_EQ(View->GetHitTest()->HintData.Text, u"a line far too long for the card it is written on");
  // The cross of the unselected card removes that card, not the selected one.
  a->SetSelected(true);
  // 13 pixels from the right edge is the middle of the cross: 5 of padding, 4 of inset and half of
  // its 8. With the first card selected, a removal that went by selection would leave the wrong
  // card.
  Click(TPoint(cb.Right - 13, cb.Top + 35));
  EXPECT_EQ(View->GetRootNode()->GetChildrenCount(), 1);
  EXPECT_EQ(View->GetRootNode()->GetChild(0), a);
}

TEST_F(CardViewTest, DeletingTakesEachSelectedSubtreeOnce) {
  // A card selected before its grandparent: freed with the grandparent, never on its own after it.
  TZEPHCardViewItem* top = Add(u"top");
  TZCLTreeListNode* middle = top->AddChild({u"middle"});
  TZCLTreeListNode* leaf = middle->AddChild({u"leaf"});
  TZEPHCardViewItem* other = Add(u"other");
  View->GetOptionsSelection()->SetMultiSelect(true);
  leaf->SetSelected(true);
  top->SetSelected(true);
  other->SetSelected(true);
  Engine->DeleteSelected();
  EXPECT_EQ(View->GetRootNode()->GetChildrenCount(), 0);
  EXPECT_EQ(Engine->GetSelectedCount(), 0);
}

TEST_F(CardViewTest, NodesMustBeCards) {
  TZEPHCustomCardView* other = Create<TZEPHCustomCardView>(static_cast<TComponent*>(Form));
  // The handler offers the plain string node class; the exception is expected when the first node
  // is added, not when the handler is set.
  other->SetOnGetNodeClass({this, &CardViewTest::PlainNodes});
  // A written-out try block lets the test check the exception's class name and message, not just
  // that something was thrown.
  try {
    other->GetRootNode()->AddChild({u"x"});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), String(u"EZCLTreeListException"));
    EXPECT_EQ(e.GetMessage(), u"Node class must be inherited from the \"TZEPHCardViewItem\"");
  }
  // Assign takes every card setting.
  TZEPHCardViewOptionsView* from = View->GetCardOptions();
  // The four numbers differ from one another, and so do the glyph's width and height, so fields
  // mixed up by Assign would show.
  from->SetCaption(false);
  from->SetCellWidth(120);
  from->SetCellSpacingHorz(3);
  from->SetCellSpacingVert(4);
  from->SetPadding(7);
  from->SetGlyphFrame(true);
  from->GetGlyphSize()->SetValue(TSize(32, 24));
  TZEPHCardViewOptionsView* to = other->GetCardOptions();
  to->Assign(from);
  EXPECT_EQ(to->GetCaption(), false);
  EXPECT_EQ(std::make_tuple(to->GetCellWidth(), to->GetCellSpacingHorz(), to->GetCellSpacingVert(), to->GetPadding()),
            std::make_tuple(120, 3, 4, 7));
  EXPECT_TRUE(to->GetGlyphFrame());
  EXPECT_EQ(to->GetGlyphSize()->GetValue(), TSize(32, 24));
}

}  // namespace
