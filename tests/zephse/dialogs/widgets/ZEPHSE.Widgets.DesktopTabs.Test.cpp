/*
 * Runs a tab strip, a note picker and a design desktop in headless windows and compares geometry,
 * events and painted pixels with expected values. The tests change a control, let the message
 * queue run empty and then read rectangles or pixels. Simulated mouse input takes screen
 * coordinates, so client points are converted first. The pixel tests build the expected picture
 * from constants and geometry, leaving out captions and smoothed edges. The last test joins the
 * strip to the desktop through a global desktop setting and the skin manager, both of which it has
 * to undo.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

// The drawn frames (scripts/draw-editor-bitmaps.py), RGB: light, light active, dark, dark active.
constexpr uint32_t kHeaderFill[] = {0xF0F0F0, 0xFFFFFF, 0x2D2D30, 0x1E1E1E};
constexpr uint32_t kHeaderBorder[] = {0xC8C8C8, 0x0078D7, 0x3F3F46, 0x007ACC};
// Indexed with the dark mode flag itself: false gives the light entry 0, true the dark entry 1.
constexpr uint32_t kBackFill[] = {0xE6E7EB, 0x252526};
constexpr uint32_t kBackLine[] = {0x0078D7, 0x007ACC};

class DesktopTabsTest : public ::testing::Test {
 public:
  void SetUp() override {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(50, 50, 700, 200);
    Form->SetBorderStyle(bsNone);
    Tabs = Create<TZEPHSEDesktopTabs>(static_cast<TComponent*>(Form));
    Tabs->SetParent(Form);
    Tabs->SetBounds(0, 0, 600, 32);
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Free(Form);
    Headless::RunUntilIdle();
  }
  uint32_t Pixel(Integer X, Integer Y) { return Headless::WindowPixel(Tabs->GetHandle(), TPoint(X, Y)) & 0xFFFFFF; }
  TForm* Form = nullptr;
  TZEPHSEDesktopTabs* Tabs = nullptr;
  // Only the addresses matter, to tell the tabs apart. The objects are members of the fixture, so
  // the strip must not free them.
  TObject DataA, DataB;
};

TEST_F(DesktopTabsTest, TabsAreWidenedAndTheActiveOneReachesTheBottom) {
  IPtr<IZEPHSEDesktopTabs> tabs;
  ASSERT_TRUE(Supports(static_cast<TObject*>(Tabs), tabs));
  tabs->BeginTabsUpdate();
  tabs->AddTab(u"A", &DataA);
  tabs->AddTab(u"B", &DataB);
  tabs->EndTabsUpdate();
  tabs->SetActiveTab(1);
  Headless::RunUntilIdle();
  ASSERT_EQ(Tabs->GetViewItems().size(), 2u);
  const TRect a = Tabs->GetViewItems()[0].Bounds, b = Tabs->GetViewItems()[1].Bounds;
  EXPECT_EQ(a.Width(), 108);
  EXPECT_EQ(b.Width(), 108);
  EXPECT_EQ(a.Left, Tabs->GetTabAreaRect().Left + Tabs->GetOptionsView()->GetTabIndent() + 1);
  EXPECT_EQ(a.Top, 4);
  // An inactive tab ends 4 pixels above the strip's bottom at 32, while the active one is
  // stretched down to it.
  EXPECT_EQ(a.Bottom, 28);
  EXPECT_EQ(b.Bottom, 32);
  EXPECT_EQ(tabs->GetTabCount(), 2);
  EXPECT_EQ(tabs->GetTabData(1), &DataB);

  Tabs->GetOptionsView()->SetTabWidth(150);
  Headless::RunUntilIdle();
  // A tab is 8 pixels wider than the configured width: 150 + 8 = 158.
  EXPECT_EQ(Tabs->GetViewItems()[0].Bounds.Width(), 158);
}

TEST_F(DesktopTabsTest, OnlyAUserChoiceCallsTheDesktop) {
  std::vector<TObject*> chosen;
  struct Sink {
    std::vector<TObject*>* List;
    void Chosen(TObject* Data) { List->push_back(Data); }
  } sink{&chosen};
  Tabs->SetTabChosenHandler(TDelegate<void(TObject*)>(&sink, &Sink::Chosen));
  Tabs->AddTab(u"A", &DataA);
  Tabs->AddTab(u"B", &DataB);
  Tabs->SetActiveTab(0);
  Headless::RunUntilIdle();
  // Adding tabs and setting the active one from code must stay silent, so that the handler stands
  // for a user's choice.
  EXPECT_TRUE(chosen.empty());
  const TRect b = Tabs->GetViewItems()[1].Bounds;
  Headless::Click(Tabs->ClientToScreen(TPoint(b.Left + 10, b.Top + 5)));
  Headless::RunUntilIdle();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], &DataB);
  EXPECT_EQ(Tabs->GetActiveIndex(), 1);
}

// The strip against a reference built from the frames' colours, light and dark, outside the captions.
TEST_F(DesktopTabsTest, FramesMatchTheReferenceInLightAndDarkMode) {
  Tabs->AddTab(u"Main", &DataA);
  Tabs->AddTab(u"Playlist", &DataB);
  Tabs->SetActiveTab(0);
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Tabs->SetDarkMode(dark);
    Headless::RunUntilIdle();
    EXPECT_EQ(Tabs->GetDarkMode(), dark);
    const Integer w = Tabs->GetClientWidth(), h = Tabs->GetClientHeight();
    std::vector<uint32_t> reference(size_t(w * h));
    std::vector<bool> compared(size_t(w * h), true);
    // The background goes in first, with the line in the bottom three rows. Tabs are then laid
    // over it, so an active tab that reaches the bottom interrupts the line.
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x) reference[size_t(y * w + x)] = y >= h - 3 ? kBackLine[dark] : kBackFill[dark];
    for (const TZCLTabViewItem& item : Tabs->GetViewItems()) {
      // Picks the entry of the header tables: 0 or 1 in light mode, 2 or 3 in dark mode. An active
      // dark tab gives 2 + 1 = 3.
      const Integer frame = (dark ? 2 : 0) + (item.Active ? 1 : 0);
      const TRect& r = item.Bounds;
      for (Integer y = r.Top; y < r.Bottom; ++y)
        for (Integer x = r.Left; x < r.Right; ++x) {
          const bool edge = x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1;
          reference[size_t(y * w + x)] = edge ? kHeaderBorder[frame] : kHeaderFill[frame];
        }
      // Caption pixels aren't in the reference, so the text rectangle and 2 pixels around it are
      // skipped. The loops are clamped because the enlarged rectangle may pass the strip's edges.
      TRect text = item.TextRect;
      text.Inflate(2, 2);
      for (Integer y = std::max(0, text.Top); y < std::min(h, text.Bottom); ++y)
        for (Integer x = std::max(0, text.Left); x < std::min(w, text.Right); ++x) compared[size_t(y * w + x)] = false;
    }
    // Counts every difference but reports only the first five. The increment stands after the
    // comparison, so matching or skipped pixels don't count.
    Integer mismatches = 0;
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x)
        if (compared[size_t(y * w + x)] && Pixel(x, y) != reference[size_t(y * w + x)] && ++mismatches <= 5)
          ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << Pixel(x, y)
                        << " != " << reference[size_t(y * w + x)];
    EXPECT_EQ(mismatches, 0);
  }
}

// ---- picker ----

class PickerTest : public ::testing::Test {
 public:
  void SetUp() override {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(50, 50, 300, 200);
    Form->SetBorderStyle(bsNone);
    Picker = Create<TZEPHSEPicker>(static_cast<TComponent*>(Form));
    Picker->SetParent(Form);
    Picker->SetBounds(0, 0, 200, 120);
    Picker->OnItemClick = TZEPHSEPickerItemEvent(this, &PickerTest::ItemClick);
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Free(Form);
    Headless::RunUntilIdle();
  }
  // The note is the circle that can be hovered and clicked, the pick point the other end of its
  // line. Positions are unscaled, and the default colour 255 is pure red in BGR.
  TZEPHSEPickerItem* AddItem(Integer NoteX, Integer NoteY, Integer PickX, Integer PickY, TColor Color = 255) {
    TZEPHSEPickerItem* item = Picker->GetItems()->AddItem();
    item->SetNoteX(NoteX);
    item->SetNoteY(NoteY);
    item->SetPickX(PickX);
    item->SetPickY(PickY);
    item->SetColor(Color);
    return item;
  }
  void ItemClick(TObject*, TZEPHSEPickerItem* Item) { Clicked.push_back(Item); }
  // Reads the form's window; the picker sits at its origin, so the coordinates match the picker's
  // own.
  uint32_t Pixel(Integer X, Integer Y) { return Headless::WindowPixel(Form->GetHandle(), TPoint(X, Y)) & 0xFFFFFF; }
  void MoveTo(Integer X, Integer Y) {
    Headless::MouseMove(Form->ClientToScreen(TPoint(X, Y)));
    Headless::RunUntilIdle();
  }
  TForm* Form = nullptr;
  TZEPHSEPicker* Picker = nullptr;
  std::vector<TZEPHSEPickerItem*> Clicked;
};

TEST_F(PickerTest, NotesScaleWithTheDPI) {
  TZEPHSEPickerItem* item = AddItem(15, 15, 100, 50);
  // A note is 15 pixels wide around its point: 15 - 7 = 8 and 8 + 15 = 23.
  EXPECT_EQ(item->GetNoteRect(), TRect(8, 8, 23, 23));
  Form->ScaleForPPI(144);
  Headless::RunUntilIdle();
  // 144 DPI is a factor of 1.5, so 15 gives 22.5, rounded up to 23, for position and size alike.
  EXPECT_EQ(item->GetScaledNote(), TPoint(23, 23));
  EXPECT_EQ(item->GetScaledPick(), TPoint(150, 75));
  const TRect r = item->GetNoteRect();
  EXPECT_EQ(r.Width(), 23);
  EXPECT_EQ(r.Height(), 23);
  // Halves are whole numbers: 23 / 2 = 11, so the rectangle has to start at 12 to stay centred on
  // 23.
  EXPECT_EQ(r.Left + r.Width() / 2, 23);
  EXPECT_EQ(r.Top + r.Height() / 2, 23);
}

TEST_F(PickerTest, PointerPicksTheFirstNoteUnderIt) {
  // The rectangles span x 33 to 48 and 39 to 54. Pixel 43 is 3 away from both centres, 40.5 and
  // 46.5, so only the item order can decide there.
  TZEPHSEPickerItem* first = AddItem(40, 40, 0, 0);
  TZEPHSEPickerItem* second = AddItem(46, 40, 0, 0);
  // The overlap belongs to the earlier item; the rectangle's corner is outside the circle.
  EXPECT_EQ(Picker->ItemAt(TPoint(43, 40)), first);
  EXPECT_EQ(Picker->ItemAt(TPoint(52, 40)), second);
  // The pixel is 7 across and 7 up from the centre, about 9.9 away and thus beyond the radius of
  // 7.5.
  EXPECT_EQ(Picker->ItemAt(TPoint(33, 33)), nullptr);
  MoveTo(52, 40);
  EXPECT_EQ(Picker->GetHotItem(), second);
  Headless::Click(Form->ClientToScreen(TPoint(52, 40)));
  Headless::RunUntilIdle();
  ASSERT_EQ(Clicked.size(), 1u);
  EXPECT_EQ(Clicked[0], second);
  MoveTo(150, 100);
  EXPECT_EQ(Picker->GetHotItem(), nullptr);
  Headless::Click(Form->ClientToScreen(TPoint(150, 100)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Clicked.size(), 1u);
}

// Notes and lines against a reference built from the geometry: pixels clearly inside the inner disc
// or far from every shape exactly, the white ring and the outline by their lightness; the line
// darkens when its item is hot.
TEST_F(PickerTest, NotesAndLinesMatchTheReference) {
  const uint32_t background = ColorToRGB(clBtnFace) & 0xFFFFFF;
  const uint32_t rgbBackground = ((background & 0xFF) << 16) | (background & 0xFF00) | (background >> 16);
  AddItem(60, 60, 150, 60, static_cast<TColor>(0x00FF00));  // green, BGR = RGB here
  AddItem(30, 100, 30, 20, static_cast<TColor>(0xFF0000));  // blue in BGR
  Headless::RunUntilIdle();
  struct Note {
    double CX, CY;
    uint32_t Inner;
  };
  // Note rectangles: (53, 53)-(68, 68) and (23, 93)-(38, 108); radius 7.5.
  const Note notes[] = {{60.5, 60.5, 0x00FF00}, {30.5, 100.5, 0x0000FF}};
  Integer mismatches = 0, checked = 0;
  for (Integer y = 0; y < 120; ++y)
    for (Integer x = 0; x < 200; ++x) {
      uint32_t expected = rgbBackground;
      bool known = true;
      for (const Note& n : notes) {
        const double d = std::hypot(x + 0.5 - n.CX, y + 0.5 - n.CY);
        // Up to 4.5 lies the solid inner colour. From there to 10 come the white ring, the outline
        // and the smoothing, which are left to the looser checks below.
        if (d <= 4.5)
          expected = n.Inner;
        else if (d < 10.0)
          known = false;
      }
      // Lines run along y = 60 from x = 60 to 150 and along x = 30 from y = 20 to 100.
      if ((y >= 58 && y <= 62 && x >= 58 && x <= 152) || (x >= 28 && x <= 32 && y >= 18 && y <= 102)) known = false;
      if (!known) continue;
      ++checked;
      if (Pixel(x, y) != expected && ++mismatches <= 5)
        ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << Pixel(x, y) << " != " << expected;
    }
  EXPECT_EQ(mismatches, 0);
  // Guards against masking too much. Of 24000 pixels the two line bands take 95 x 5 = 475 and 5 x
  // 85 = 425, and the rings some hundreds more.
  EXPECT_GT(checked, 20000);
  // On the axes of the first note: the white ring 6 px out, the grey outline 7 px out.
  for (TPoint p : {TPoint(60, 54), TPoint(54, 60), TPoint(60, 66)}) {
    // Blue and green must both be high, which the inner green, having no blue, couldn't pass. The
    // point to the right is left out because the line runs through it.
    EXPECT_GE(Pixel(p.X, p.Y) & 0xFF, 0xE0u) << p.X << ", " << p.Y;
    EXPECT_GE((Pixel(p.X, p.Y) >> 8) & 0xFF, 0xE0u) << p.X << ", " << p.Y;
  }
  EXPECT_LT((Pixel(60, 53) & 0xFF) + 0x20, rgbBackground & 0xFF);
  // The line between note and pick point: grey, black while its note is hot.
  auto darkest = [&](Integer X) {
    // The minimum over five rows finds the line without depending on the exact row it is drawn in.
    uint32_t v = 255;
    for (Integer y = 58; y <= 62; ++y) v = std::min<uint32_t>(v, Pixel(X, y) & 0xFF);
    return v;
  };
  // Has to be taken before the pointer moves onto the note, which darkens the line. Column 110 is
  // clear of both the note and the pick point at 150.
  const uint32_t grey = darkest(110);
  EXPECT_LT(grey + 0x10, rgbBackground & 0xFF);
  MoveTo(60, 60);
  EXPECT_LT(darkest(110) + 0x20, grey);
}

}  // namespace

// ---- with the design desktop ----

namespace {

// The desktop refills the strip while the tab control is still handling the click that chose a tab.
TEST_F(DesktopTabsTest, ChoosingATabShowsItsFormOnTheDesktop) {
  auto* desktop = ::Create<TZEPHSEDesignDesktop>(Form);
  desktop->SetParent(Form);
  desktop->SetBounds(0, 40, 600, 150);
  ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(static_cast<IZSEDesignDesktop*>(desktop)));
  std::vector<TZSEScene*> scenes;
  for (const char16_t* name : {u"Player", u"Library"}) {
    // The scenes have no owner, so the test frees them itself.
    TZSEScene* scene = TCustomForm::CreateNew<TZSEScene>(nullptr);
    scene->SetName(name);
    scene->SetCaption(name);
    scene->SetBounds(0, 0, 200, 100);
    SkinManager()->RegisterForm(scene);
    scenes.push_back(scene);
  }
  desktop->SetDesktopTabs(Tabs);
  Headless::RunUntilIdle();
  ASSERT_EQ(Tabs->GetTabCount(), 2);
  EXPECT_EQ(Tabs->GetTabs()->GetTab(1)->GetCaption(), u"Library");
  // Copied before the click, because choosing a tab makes the desktop refill the strip and replace
  // its items.
  const TRect b = Tabs->GetViewItems()[1].Bounds;
  Headless::Click(Tabs->ClientToScreen(TPoint(b.Left + 10, b.Top + 5)));
  Headless::RunUntilIdle();
  EXPECT_EQ(desktop->GetActiveForm(), scenes[1]);
  EXPECT_EQ(Tabs->GetActiveIndex(), 1);
  // The strip is detached and the global desktop cleared while both still exist, and a scene
  // leaves the skin manager before it is freed. The desktop itself goes ahead of the form that
  // owns it, which TearDown frees.
  desktop->SetDesktopTabs(nullptr);
  ZSESetDesignDesktop(nullptr);
  for (TZSEScene* scene : scenes) {
    SkinManager()->UnregisterForm(scene);
    Free(scene);
  }
  Free(desktop);
}

}  // namespace
