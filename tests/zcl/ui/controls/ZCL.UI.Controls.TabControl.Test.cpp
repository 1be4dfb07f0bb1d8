#include <gtest/gtest.h>

#include "../UiTestSupport.h"
#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"

namespace {

// Captions name their own text width ("60" is 60 pixels wide), so layouts do not hang on fonts.
class TFixedTextTabControl : public TZCLTabControl {
  ZCL_CLASS(TFixedTextTabControl, TZCLTabControl)
 public:
  using TZCLTabControl::TZCLTabControl;

 protected:
  TSize MeasureText(const String& Text) override {
    Integer w = 0;
    for (Char c : Text)
      if (c >= u'0' && c <= u'9') w = w * 10 + (c - u'0');
    return TSize(w, 14);
  }
};

struct TTabFixture {
  // Captions start with their layout width; the words after it make the drawn text long.
  explicit TTabFixture(Integer Width = 400, std::initializer_list<const char16_t*> Captions = {u"60", u"80", u"40"}) {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(100, 100, Width + 20, 320);
    Tabs = Create<TFixedTextTabControl>(Form.get());
    Tabs->SetParent(Form.get());
    Tabs->SetBounds(10, 10, Width, 300);
    for (const char16_t* c : Captions) Tabs->GetTabs()->Add(c);
    Form->Show();
    Headless::RunUntilIdle();
  }
  const TZCLTabViewItem& Item(Integer I) const { return Tabs->GetViewItems().at(size_t(I)); }
  TOwned<TForm> Form;
  TFixedTextTabControl* Tabs = nullptr;
};

TEST(TabControl, TabsAreCaptionPlusPaddingWithGapsAndShrinkWhenNarrow) {
  TTabFixture f;
  ASSERT_EQ(f.Tabs->GetViewItems().size(), 3u);
  EXPECT_EQ(f.Tabs->GetActiveIndex(), 0);
  // The active first tab grows by TabIndent + 1 on both sides into its neighbours' room.
  EXPECT_EQ(f.Item(0).Bounds.Width(), 68 + 2 * 4);
  EXPECT_EQ(f.Item(1).Bounds.Width(), 88);
  EXPECT_EQ(f.Item(2).Bounds.Width(), 48);
  EXPECT_EQ(f.Item(2).Bounds.Left - f.Item(1).Bounds.Right, 3);
  EXPECT_EQ(f.Item(1).Bounds.Left - (f.Item(0).Bounds.Right - 4), 3);
  // Inactive tabs keep 2 pixels off the far side.
  EXPECT_EQ(f.Item(1).Bounds.Top, f.Tabs->GetTabAreaRect().Top + 2);

  // Header styles share the width evenly whatever the captions (the last one keeps the gap).
  f.Tabs->GetOptionsView()->SetStyle(tsHeader);
  const Integer w = f.Item(0).Bounds.Width();
  EXPECT_LE(std::abs(f.Item(1).Bounds.Width() - w), 1);
  EXPECT_LE(std::abs(f.Item(2).Bounds.Width() - 3 - w), 1);

  // A strip narrower than the tabs shrinks them and marks cut captions.
  TTabFixture narrow(120, {u"60 Alpha", u"80 Bravo Charlie Delta", u"40 Echo"});
  EXPECT_LT(narrow.Item(1).Bounds.Width(), 88);
  EXPECT_TRUE(narrow.Item(1).TextTruncated);
}

// Beside the tabs the parent shows through, also once the style's resources were applied.
TEST(TabControl, TheStripBesideTheTabsShowsTheParent) {
  TTabFixture f;
  f.Form->SetColor(TColor(0x0000FF));  // red
  f.Tabs->Invalidate();
  Headless::RunUntilIdle();
  const TRect area = f.Tabs->GetTabAreaRect();
  const TPoint beside(f.Item(2).Bounds.Right + 20, area.Top + area.Height() / 2);
  ASSERT_LT(beside.X, area.Right);
  EXPECT_EQ(Headless::WindowPixel(f.Tabs->GetHandle(), beside), 0xFFFF0000u);
}

// Each caption is written in its header font's colour (a dark theme's light text): the active tab
// in the active header font's, the others in the header font's.
TEST(TabControl, CaptionsAreWrittenInTheirHeaderFontsColours) {
  TTabFixture f(400, {u"60 HHHHHH", u"80 HHHHHHHH"});
  f.Tabs->GetStyle()->GetHeaderFontActive()->SetColor(0xFFFF0000);
  f.Tabs->GetStyle()->GetHeaderFont()->SetColor(0xFF00FF00);
  f.Tabs->Invalidate();
  Headless::RunUntilIdle();
  // Pixels of the text rectangle clearly of the channel's colour (anti-aliased edges aside).
  auto count = [&](Integer I, int Shift) {
    Integer n = 0;
    const TRect r = f.Item(I).TextRect;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x) {
        const uint32_t p = Headless::WindowPixel(f.Tabs->GetHandle(), TPoint(x, y));
        const int strong = (p >> Shift) & 0xFF, others = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) - strong;
        if (strong > 180 && others < 120) ++n;
      }
    return n;
  };
  ASSERT_TRUE(f.Item(0).Active);
  EXPECT_GT(count(0, 16), 0);  // red: the active tab
  EXPECT_EQ(count(0, 8), 0);
  EXPECT_GT(count(1, 8), 0);  // green: the other
  EXPECT_EQ(count(1, 16), 0);
}

TEST(TabControl, ActiveIndexIsClampedAndSkipsHiddenTabs) {
  TTabFixture f;
  struct Case {
    Integer Set, Expected;
  } cases[] = {{5, 2}, {-4, 0}, {1, 1}};
  for (const Case& c : cases) {
    f.Tabs->SetActiveIndex(c.Set);
    EXPECT_EQ(f.Tabs->GetActiveIndex(), c.Expected) << c.Set;
  }
  // Hiding the active tab activates the next visible one, wrapping to the first.
  f.Tabs->SetActiveIndex(2);
  f.Tabs->GetTabs()->GetTab(2)->SetVisible(false);
  EXPECT_EQ(f.Tabs->GetActiveIndex(), 0);
  // A handler that raises cancels the switch.
  struct TRefuse {
    void Changing(TObject*, Integer) { throw Exception(u"no"); }
  } refuse;
  f.Tabs->OnTabChanging = TZCLTabsActiveChangeEvent(&refuse, &TRefuse::Changing);
  f.Tabs->SetActiveIndex(1);
  EXPECT_EQ(f.Tabs->GetActiveIndex(), 0);
}

TEST(TabControl, MouseWheelAndKeysSwitchTabs) {
  TTabFixture f;
  const TPoint origin = f.Tabs->ClientToScreen(TPoint(0, 0));
  const TRect second = f.Item(1).Bounds;
  Headless::Click(TPoint(origin.X + second.CenterPoint().X, origin.Y + second.CenterPoint().Y));
  Headless::RunUntilIdle();
  EXPECT_EQ(f.Tabs->GetActiveIndex(), 1);
  EXPECT_TRUE(f.Tabs->Focused());
  Headless::Wheel(TPoint(origin.X + 5, origin.Y + 5), -1);
  Headless::RunUntilIdle();
  EXPECT_EQ(f.Tabs->GetActiveIndex(), 2);
  Headless::KeyPress(VK_LEFT);
  Headless::RunUntilIdle();
  EXPECT_EQ(f.Tabs->GetActiveIndex(), 1);
  // Ctrl+Tab on the last tab goes round to the first; Ctrl+Shift+Tab back to the last.
  f.Tabs->SetActiveIndex(2);
  Headless::KeyDown(VK_CONTROL);
  Headless::KeyPress(VK_TAB);
  Headless::RunUntilIdle();
  EXPECT_EQ(f.Tabs->GetActiveIndex(), 0);
  Headless::KeyDown(VK_SHIFT);
  Headless::KeyPress(VK_TAB);
  Headless::KeyUp(VK_SHIFT);
  Headless::KeyUp(VK_CONTROL);
  Headless::RunUntilIdle();
  EXPECT_EQ(f.Tabs->GetActiveIndex(), 2);
}

TEST(TabControl, CutCaptionBecomesTheHintWhileHovered) {
  TTabFixture f(120, {u"60 Alpha", u"80 Bravo Charlie Delta", u"40 Echo"});
  const TPoint origin = f.Tabs->ClientToScreen(TPoint(0, 0));
  Headless::MouseMove(TPoint(origin.X + f.Item(1).Bounds.CenterPoint().X, origin.Y + f.Item(1).Bounds.CenterPoint().Y));
  Headless::RunUntilIdle();
  EXPECT_EQ(f.Tabs->GetHoverTab(), f.Item(1).Tab);
  EXPECT_EQ(f.Tabs->GetHint(), u"80 Bravo Charlie Delta");
  EXPECT_EQ(f.Tabs->GetCursor(), crHandPoint);
  Headless::MouseMove(TPoint(origin.X + 60, origin.Y + 200));
  Headless::RunUntilIdle();
  EXPECT_EQ(f.Tabs->GetHint(), u"");
}

// A borderless form at (100, 100), 400 by 300, filled by a page control.
TZCLPageControl* PageControlOn(TForm* Form) {
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(100, 100, 400, 300);
  auto* pages = Create<TZCLPageControl>(Form);
  pages->SetParent(Form);
  pages->SetAlign(alClient);
  return pages;
}

TEST(PageControl, PagesFollowTheirTabsAndRefuseWrongParents) {
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  auto* pages = PageControlOn(form.get());
  TZCLPageControlPage* a = pages->AddPage(u"First");
  TZCLPageControlPage* b = pages->AddPage(u"Second");
  form->Show();
  Headless::RunUntilIdle();
  EXPECT_EQ(pages->GetPageCount(), 2);
  EXPECT_EQ(pages->GetTabs()->GetTab(1)->GetCaption(), u"Second");
  EXPECT_TRUE(a->IsActive());
  EXPECT_TRUE(a->GetVisible());
  EXPECT_FALSE(b->GetVisible());
  pages->SetActivePage(b);
  EXPECT_TRUE(b->GetVisible());
  EXPECT_FALSE(a->GetVisible());
  b->SetPageVisible(false);
  EXPECT_TRUE(a->IsActive());
  b->SetPageVisible(true);
  // A control asked to show on a page that is not active brings its page forward.
  auto* onB = Create<TZCLCustomControl>(form.get());
  onB->SetParent(b);
  onB->SetVisible(false);
  ASSERT_TRUE(a->IsActive());
  onB->Show();
  EXPECT_TRUE(b->IsActive());
  EXPECT_TRUE(onB->GetVisible());
  pages->SetActivePage(a);
  b->SetCaption(u"Renamed");
  EXPECT_EQ(pages->GetTabs()->GetTab(1)->GetCaption(), u"Renamed");
  b->SetPageIndex(0);
  EXPECT_EQ(pages->GetPage(0), b);

  auto* stray = Create<TZCLCustomControl>(form.get());
  EXPECT_THROW(stray->SetParent(pages), Exception);
  auto* lost = Create<TZCLPageControlPage>(form.get());
  EXPECT_THROW(lost->SetParent(form.get()), Exception);
  Free(b);
  EXPECT_EQ(pages->GetPageCount(), 1);
}

// A page is a window of its own painted in the control's content colour: a new colour (a light or
// dark scheme) shows on the active page at once, not at its next unrelated repaint.
TEST(PageControl, ActivePageRepaintsWhenTheStyleChanges) {
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  auto* pages = PageControlOn(form.get());
  TZCLPageControlPage* page = pages->AddPage(u"First");
  pages->AddPage(u"Second");
  pages->GetStyle()->GetColorContent()->SetValue(0xFF102030);
  form->Show();
  Headless::RunUntilIdle();
  const TPoint inside = page->GetClientRect().CenterPoint();
  ASSERT_EQ(Headless::WindowPixel(page->GetHandle(), inside), 0xFF102030u);
  pages->GetStyle()->GetColorContent()->SetValue(0xFFC0D0E0);
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::WindowPixel(page->GetHandle(), inside), 0xFFC0D0E0u);
}

}  // namespace
