/*
 * Drives the TZEPHBackground panel on a headless form and checks its caption, scaled layout,
 * footer items, search button, dark mode colours, painted pixels and hit testing. The fixture
 * places a client-aligned panel on a 500 by 400 form, and buttons made by NewButton become footer
 * items simply by getting the panel as parent. Plain tests beside it compare the embedded images
 * and skins with what the resource writers produce, and load a stored form from text. Checks that
 * need embedded data first look for the resource, and are skipped when it is absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "ResourceWriters.h"
#include "os/OS.Files.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.Insight.Button.h"
#include "support/TestSupport.h"
#include "zeph/core/ZEPH.Core.Background.h"

namespace {
// The deleter is a plain function pointer, so there is no default construction: a declaration has
// to pass Free along with the pointer, even when it starts out null.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// A dialog frame whose top strip is a caption zone.
class TCaptionHost : public TCustomControl {
  ZCL_CLASS(TCaptionHost, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  // Hit-test result the host gives for any point; the caption zone test changes it between two
  // calls on the same window.
  LRESULT Answer = HTCLIENT;

 protected:
  // The hit test is answered here without the inherited handler, so the reply doesn't depend on
  // the mouse position. Other messages keep their normal handling, which the host needs to work as
  // a parent.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_NCHITTEST) {
      Message.Result = Answer;
      return;
    }
    TCustomControl::WndProc(Message);
  }
};

class ZephBackground : public ::testing::Test {
 protected:
  void SetUp() override {
    FForm.reset(TCustomForm::CreateNew<TForm>(nullptr));
    FForm->SetBounds(0, 0, 500, 400);
    FForm->SetCaption(u"Options: Interface");
    // The form owns the panel, so FPanel is a plain pointer that stays valid until FForm is reset.
    FPanel = Create<TZEPHBackground>(FForm.get());
    // The name matters: the message checked for a doubly linked control quotes it.
    FPanel->SetName(u"Panel1");
    FPanel->SetParent(FForm.get());
    FPanel->SetAlign(alClient);
  }
  // The form goes first, so that the return to the default mode finds no panel of this test left
  // to reload its colours.
  void TearDown() override {
    FForm.reset();
    TZCLApplication::SetDarkMode(TZCLBoolean::Default);
  }
  // Gives the button its name and size before its parent, because getting the panel as parent is
  // what makes it a footer item, and the footer is laid out from the 80 by 25 size. The form owns
  // the button whatever its parent is.
  TZCLButton* NewButton(const String& Name, TWinControl* Parent) {
    auto* button = Create<TZCLButton>(FForm.get());
    button->SetName(Name);
    button->SetBounds(0, 0, 80, 25);
    button->SetParent(Parent);
    return button;
  }
  TOwned<TForm> FForm{nullptr, &Free};
  TZEPHBackground* FPanel = nullptr;
};
}  // namespace

// The embedded images are what the resource writer draws, byte for byte.
TEST(ZephBackgroundResources, EmbeddedImagesAreWhatTheWriterDraws) {
  // One image stands for the whole set here: if it is embedded, the other two are expected as well
  // and a missing one is an error.
  if (!FindEmbeddedResource(u"BRANDBOX_SEARCH", u"RCDATA")) GTEST_SKIP() << "the images are not embedded";
  const String folder = UTF8ToString(TempDir()) + u"/brandbox/";
  ForceDirectories(folder);
  WriteBrandBoxImages(folder);
  for (const char16_t* name : {u"BRANDBOX_IMAGE_LIGHT", u"BRANDBOX_IMAGE_DARK", u"BRANDBOX_SEARCH"}) {
    SCOPED_TRACE(StringToUTF8(name));
    TResourceStream embedded(name, u"RCDATA");
    TFileStream written(folder + name + u".bin", fmOpenRead);
    // Has to stop the test on a mismatch: the comparison below reads as many bytes from the
    // embedded data as the written file has, and would run past its end if that were shorter.
    ASSERT_EQ(written.GetSize(), embedded.GetSize());
    std::vector<Byte> bytes(static_cast<size_t>(written.GetSize()));
    written.ReadBuffer(bytes.data(), Integer(bytes.size()));
    EXPECT_EQ(std::memcmp(bytes.data(), embedded.GetMemory(), bytes.size()), 0);
  }
}

// The built-in UI skins hold the glyphs the writer draws: redrawing them changes nothing.
TEST(ZephBackgroundResources, EmbeddedSkinGlyphsAreWhatTheWriterDraws) {
  for (bool dark : {false, true}) {
    const String name = dark ? u"ZCLDEFAULTSKIN_DARK" : u"ZCLDEFAULTSKIN";
    // Kept as text in the tree; the program embeds its binary form.
    const String path = UTF8ToString(FixturePath("../resources/RCDATA/" + StringToUTF8(name) + ".txt"));
    // A skip leaves the test at once, so a missing light skin also ends the dark round.
    if (!FileExists(path)) GTEST_SKIP() << "the skins' text is not in the tree";
    TFileStream kept(path, fmOpenRead);
    std::string text(static_cast<size_t>(kept.GetSize()), '\0');
    kept.ReadBuffer(text.data(), Integer(text.size()));
    // Compared inside EXPECT_TRUE so that a failure prints the skin's name and not two complete
    // skin texts.
    EXPECT_TRUE(RedrawSkinGlyphs(text, dark) == text) << StringToUTF8(name);
  }
}

TEST(ZephBackgroundResources, BuiltInImagesAndColours) {
  if (!FindEmbeddedResource(u"BRANDBOX_SEARCH", u"RCDATA")) GTEST_SKIP() << "the images are not embedded";
  // Width and Height are those of the whole image, not of one frame: the search image is 48 high
  // with 3 frames, which makes 16 for a frame.
  struct Case {
    const char16_t* Name;
    Integer Width, Height, Frames;
  } cases[] = {
      {u"BRANDBOX_IMAGE_LIGHT", 85, 19, 1}, {u"BRANDBOX_IMAGE_DARK", 85, 19, 1}, {u"BRANDBOX_SEARCH", 16, 48, 3}};
  for (const Case& c : cases) {
    TZCLSkinImageSet set;
    set.LoadFromResource(nullptr, c.Name, u"RCDATA");
    TZCLSkinImage* image = set.GetBestFit(96);
    EXPECT_EQ(image->GetWidth(), c.Width);
    EXPECT_EQ(image->GetHeight(), c.Height);
    EXPECT_EQ(image->GetFrameCount(), c.Frames);
  }
  TZEPHDialogResources* resources = TZEPHDialogResources::Instance();
  // The colours and the caption font are read while this reference is held; the matching Release
  // unloads them again.
  resources->AddRef();
  // A TColor keeps red in its lowest byte, so 222, 140, 51 becomes 0x338CDE. The painting test
  // sees the same colour as 0xDE8C33, with red on top.
  EXPECT_EQ(resources->Accent, TColor(222 | 140 << 8 | 51 << 16));
  EXPECT_EQ(resources->Content, TColor(0xFFFFFF));
  // A negative height measures the characters without their internal leading: 16 pixels, or 12
  // points at 96 DPI.
  EXPECT_EQ(resources->GetCaptionFont()->GetHeight(), -16);
  resources->Release();
  // Holds as long as nobody else has a reference to the shared instance, so a panel left alive by
  // another test could break it.
  EXPECT_FALSE(resources->GetLoaded());
}

TEST(ZephBackgroundCaption, FromTheFormCaption) {
  // The text after a colon or a spaced dash is taken, trimmed, put in lower case and given a
  // capital first letter. With both separators the colon decides, so "A: b - c" gives "B - c" and
  // not "C". The capital goes to the first letter, not the first character: "(beta) TOOLS" becomes
  // "(Beta) tools".
  struct Case {
    const char16_t* Form;
    const char16_t* Expected;
  } cases[] = {{u"Options: Interface", u"Interface"},
               {u"Player - PLAYLIST", u"Playlist"},
               {u"  Plain caption ", u"Plain caption"},
               {u"A: b - c", u"B - c"},
               {u"Options: (beta) TOOLS", u"(Beta) tools"}};
  for (const Case& c : cases) EXPECT_EQ(BackgroundCaptionFromForm(c.Form), c.Expected);
}

TEST_F(ZephBackground, AutomaticCaptionUntilOneIsSet) {
  FPanel->Localize(String(), String());
  EXPECT_EQ(FPanel->GetCaption(), u"Interface");
  FForm->SetCaption(u"Player - PLAYLIST");
  // Localize derives an automatic caption afresh from the form's present one, which is how the new
  // form caption reaches the panel.
  FPanel->Localize(String(), String());
  EXPECT_EQ(FPanel->GetCaption(), u"Playlist");
  // Setting a caption ends the automatic mode: the later change of the form caption followed by
  // Localize leaves "Mine" in place.
  FPanel->SetCaption(u"Mine");
  FForm->SetCaption(u"Options: Other");
  FPanel->Localize(String(), String());
  EXPECT_EQ(FPanel->GetCaption(), u"Mine");
}

TEST_F(ZephBackground, LayoutScalesWithDpi) {
  auto* child = NewButton(u"Content1", FPanel);
  // Unlinking the footer item gives the button back to normal alignment, so alClient can stretch
  // it over the content area.
  FPanel->GetFooterControls()->FindByControl(child)->SetControl(nullptr);  // a content control, not a footer one
  child->SetAlign(alClient);
  struct Case {
    Integer DPI, Header, Footer, Margin, Accent;
  } cases[] = {{96, 50, 42, 10, 1}, {144, 75, 63, 15, 2}};
  // From 96 to 144 DPI the factor is 1.5: the header goes from 50 to 75, the footer from 42 to 63,
  // the margin from 10 to 15, and the accent line from 1 to 1.5, which is rounded up to 2. The
  // order counts, since the form is scaled in place and the first round checks it unscaled.
  for (const Case& c : cases) {
    if (c.DPI != 96) FForm->ScaleForPPI(c.DPI);
    const TZEPHBackgroundViewInfo& v = FPanel->GetViewInfo();
    const TRect client = FPanel->GetClientRect();
    EXPECT_EQ(v.DPI, c.DPI);
    EXPECT_EQ(v.Header.Height(), c.Header);
    EXPECT_EQ(v.Footer.Height(), c.Footer);
    EXPECT_EQ(v.Accent.Height(), c.Accent);
    // The content lies between header and footer, inset by the margin on four sides. At 96 DPI its
    // top is 50 + 10 = 60 and its bottom is 42 + 10 = 52 above the client's lower edge.
    EXPECT_EQ(child->GetBoundsRect(),
              TRect(c.Margin, c.Header + c.Margin, client.Right - c.Margin, client.Bottom - c.Footer - c.Margin));
  }
}

TEST_F(ZephBackground, DroppedButtonsJoinTheFooterOnTheRight) {
  auto* ok = NewButton(u"OK", FPanel);
  auto* cancel = NewButton(u"Cancel", FPanel);
  ASSERT_EQ(FPanel->GetFooterControls()->GetCount(), 2);
  EXPECT_EQ(FPanel->GetFooterControls()->GetItem(0)->GetAlignment(), taRightJustify);
  const TRect content = FPanel->GetViewInfo().FooterContent;
  // Right-aligned items are stacked from the right edge inwards in the order they were added. With
  // R as the content's right edge, OK covers R - 80 to R and Cancel, after a gap of 5, covers R -
  // 165 to R - 85.
  EXPECT_EQ(ok->GetLeft() + ok->GetWidth(), content.Right);
  EXPECT_EQ(cancel->GetLeft() + cancel->GetWidth(), ok->GetLeft() - 5);
  EXPECT_EQ(ok->GetTop(), content.Top + (content.Height() - ok->GetHeight()) / 2);

  // An item added directly to the collection has no control yet, so the linking rules can be tried
  // on it by hand.
  auto* second = static_cast<TCollection*>(FPanel->GetFooterControls())->Add<TZEPHBackgroundControl>();
  // Written as try and catch because the message text is checked too. FAIL returns from the test
  // without throwing, so the handler can't swallow it.
  try {
    second->SetControl(ok);
    FAIL() << "a second footer item took the same control";
  } catch (const EInvalidArgument& e) {
    EXPECT_EQ(e.GetMessage(), u"The OK is already linked to the Panel1");
  }
  auto* outside = NewButton(u"Outside", FForm.get());
  // A control must be a child of the panel to be linked; this one sits directly on the form.
  EXPECT_THROW(second->SetControl(outside), EInvalidArgument);
  // The refused links left the two original items untouched, so removing the spare one brings the
  // count back to 2.
  Free(second);
  EXPECT_EQ(FPanel->GetFooterControls()->GetCount(), 2);

  // Destroying a linked button takes its footer item along, so the collection keeps no pointer to
  // a dead control.
  Free(cancel);
  EXPECT_EQ(FPanel->GetFooterControls()->GetCount(), 1);
}

TEST_F(ZephBackground, HiddenFooterMovesItsControlsAwayAndOutOfTheTabOrder) {
  auto* ok = NewButton(u"OK", FPanel);
  auto* left = NewButton(u"Help", FPanel);
  FPanel->GetFooterControls()->FindByControl(left)->SetAlignment(taLeftJustify);
  auto* cancel = NewButton(u"Cancel", FPanel);
  // OK was added before Cancel and so stands further right. The tab order follows the positions on
  // screen, not the order of creation, which puts Cancel ahead of OK.
  std::vector<TWinControl*> order;
  FPanel->GetTabOrderList(order);
  // Left-aligned first, then the right-aligned ones as they appear from left to right.
  EXPECT_EQ(order, (std::vector<TWinControl*>{left, cancel, ok}));

  FPanel->SetShowFooter(false);
  // The buttons are pushed at least 16383 pixels down, far below the 400 pixel form.
  EXPECT_GE(ok->GetTop(), 0x3FFF);
  EXPECT_TRUE(FPanel->GetViewInfo().Footer.IsEmpty());
  // Emptied by hand, so that the check doesn't rest on GetTabOrderList clearing its argument.
  order.clear();
  FPanel->GetTabOrderList(order);
  EXPECT_TRUE(order.empty());
}

TEST_F(ZephBackground, SearchButtonOnlyWithAHeader) {
  FPanel->SetShowSearchBox(true);
  // 0x75 is the key code of F6. The shortcut is there even without the embedded image, while
  // visibility and position are checked only with it.
  EXPECT_EQ(FPanel->GetSearchButton()->GetShortCut(), 0x75);
  if (FindEmbeddedResource(u"BRANDBOX_SEARCH", u"RCDATA")) {
    EXPECT_TRUE(FPanel->GetSearchButton()->GetVisible());
    EXPECT_EQ(FPanel->GetViewInfo().Search.Right, FPanel->GetViewInfo().Header.Right - 10);
  }
  // Without a caption there is no header, so the button disappears and the accent line is empty
  // although the search box is still switched on.
  FPanel->SetShowCaption(false);
  EXPECT_FALSE(FPanel->GetSearchButton()->GetVisible());
  EXPECT_TRUE(FPanel->GetViewInfo().Accent.IsEmpty());
  FPanel->SetShowSearchBox(false);
  EXPECT_EQ(FPanel->GetSearchButton()->GetShortCut(), 0);
}

TEST_F(ZephBackground, TheSearchButtonsF6OpensTheFormSearch) {
  if (!FindEmbeddedResource(u"BRANDBOX_SEARCH", u"RCDATA")) GTEST_SKIP() << "the images are not embedded";
  FPanel->SetShowSearchBox(true);
  FForm->Show();
  Headless::RunUntilIdle();
  TZEPHBackgroundSearchButton* search = FPanel->GetSearchButton();
  ASSERT_TRUE(search->GetVisible());
  // The header shows through around the image; the search is no tab stop.
  EXPECT_TRUE(search->GetTransparent());
  EXPECT_FALSE(search->GetTabStop());
  ASSERT_NE(search->GetShortCutAction(), nullptr);
  EXPECT_EQ(search->GetShortCutAction()->GetShortCut(), TShortCut(0x75));
  // Runs the action directly, as the key would, and lets the message loop settle before the popup
  // is looked at.
  search->GetShortCutAction()->Execute();
  Headless::RunUntilIdle();
  ASSERT_TRUE(search->GetDroppedDown());
  // Its popup is the search box over the form's controls.
  EXPECT_NE(dynamic_cast<TZCLUIInsightSearchPopupWindow*>(search->GetDropDown()), nullptr);
  // Closed and pumped before the end, so that the popup is gone when TearDown frees the form that
  // owns the button.
  search->SetDroppedDown(false);
  Headless::RunUntilIdle();
}

TEST_F(ZephBackground, DarkAppearanceReloadsOnce) {
  Integer changes = 0;
  // An event needs an object and a method, so a small local type carries the pointer to the count.
  struct TCounter {
    Integer* Count;
    void Changed(TObject*) { ++*Count; }
  } counter{&changes};
  FPanel->OnResourceChanged = TNotifyEvent(&counter, &TCounter::Changed);
  TZCLApplication::SetDarkMode(TZCLBoolean::True);
  EXPECT_EQ(changes, 1);
  // The dark accent comes from the embedded configuration; without it only the number of
  // notifications is checked.
  if (FindEmbeddedResource(u"BRANDBOX_CONFIG", u"RCDATA")) {
    EXPECT_EQ(TZEPHDialogResources::Instance()->Accent, TColor(200 | 119 << 8 | 32 << 16));
  }
  // The counter dies with this function while the panel lives on until TearDown, so the event must
  // not keep pointing at it.
  FPanel->OnResourceChanged = nullptr;
}

TEST_F(ZephBackground, PaintsHeaderFooterMenuAreaAndContent) {
  if (!FindEmbeddedResource(u"BRANDBOX_CONFIG", u"RCDATA")) GTEST_SKIP() << "the colours are not embedded";
  // Without a border the window's pixels and the client area share one origin. The bounds are then
  // set again to get the full 500 by 400.
  FForm->SetBorderStyle(bsNone);
  FForm->SetBounds(0, 0, 500, 400);
  FPanel->SetMenuAreaWidth(100);
  FPanel->SetCaption(u"Interface");
  FForm->Show();
  Headless::RunUntilIdle();
  const HWND window = FForm->GetHandle();
  // The points follow from the layout at 96 DPI. The header is 50 high, so row 49 is its accent
  // line; the footer is 42 high and starts at 400 - 42 = 358, so row 395 lies in it. The menu area
  // covers columns 0 to 99 and has its separator in the last one.
  struct Case {
    TPoint Point;
    uint32_t Rgb;
  } cases[] = {
      {{250, 49}, 0xDE8C33},   // accent line under the header
      {{250, 395}, 0xDE8C33},  // footer
      {{50, 200}, 0xFAFAFA},   // menu area
      {{99, 200}, 0xF0F0F0},   // its separator
      {{300, 200}, 0xFFFFFF},  // content
      {{18, 24}, 0xDE8C33},    // the brand image's disc
  };
  for (const Case& c : cases)
    EXPECT_EQ(Headless::WindowPixel(window, c.Point) & 0xFFFFFF, c.Rgb) << c.Point.X << "," << c.Point.Y;
}

TEST_F(ZephBackground, CaptionZonesOfTheDialogShowThrough) {
  auto* host = Create<TCaptionHost>(FForm.get());
  host->SetParent(FForm.get());
  host->SetBounds(0, 0, 200, 200);
  FPanel->SetParent(host);
  // Where the host reports a caption, the panel must answer HTTRANSPARENT, which makes the system
  // ask the window below, so the dialog can still be dragged there. In a client zone the panel
  // keeps the mouse for itself.
  for (LRESULT answer : {HTCLIENT, HTCAPTION}) {
    host->Answer = answer;
    EXPECT_EQ(FPanel->Perform(WM_NCHITTEST, 0, 0), answer == HTCLIENT ? HTCLIENT : HTTRANSPARENT);
  }
}

TEST(ZephBackgroundStream, FooterItemsOfAStoredFormAreNotAddedTwice) {
  // The footer items name OK and Help before these buttons appear in the text, so the links can be
  // resolved only once the children are read. The buttons also get the panel as parent while
  // loading, which at run time adds a footer item; adding them again would make 4 items in place
  // of 2.
  const AnsiString text =
      "object Dialog: TForm\n"
      "  Caption = 'Options: Interface'\n"
      "  object Panel1: TZEPHBackground\n"
      "    Align = alClient\n"
      "    FooterControls = <\n"
      "      item\n"
      "        Control = OK\n"
      "      end\n"
      "      item\n"
      "        Alignment = taLeftJustify\n"
      "        Control = Help\n"
      "      end>\n"
      "    object OK: TZCLButton\n"
      "      Width = 80\n"
      "      Height = 25\n"
      "    end\n"
      "    object Help: TZCLButton\n"
      "      Width = 80\n"
      "      Height = 25\n"
      "    end\n"
      "  end\n"
      "end\n";
  TMemoryStream source, binary;
  source.Write(text.data(), Integer(text.size()));
  // Writing leaves the position at the end, so both streams are rewound before they are read.
  source.SetPosition(0);
  ObjectTextToBinary(&source, &binary);
  binary.SetPosition(0);
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr), &Free);
  ReadComponent(&binary, form.get());
  auto* panel = dynamic_cast<TZEPHBackground*>(form->FindComponent(u"Panel1"));
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->GetFooterControls()->GetCount(), 2);
  EXPECT_EQ(panel->GetFooterControls()->GetItem(0)->GetControl(), form->FindComponent(u"OK"));
  EXPECT_EQ(panel->GetFooterControls()->GetItem(1)->GetAlignment(), taLeftJustify);
  // The automatic caption is in place after loading, with no call to Localize.
  EXPECT_EQ(panel->GetCaption(), u"Interface");
}
