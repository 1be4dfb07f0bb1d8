/*
 * Runs the about box modally against the headless backend, whose clock, mouse and keyboard the
 * tests move by hand. A TDialogDriver is built before Execute because Execute blocks until the box
 * closes; its steps run in turn meanwhile, and a later step has to close the box. Steps hand
 * findings back through captured locals or the fixture's list of opened files, which are checked
 * once Execute returns. The last test needs no dialog: it puts the banner on a plain form and
 * reads painted pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/backends/headless/OS.Headless.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.About.h"

namespace {

// Gives null for a form of another class, so a step may use it only while the about box itself is
// the form it receives.
TZEPHSEAboutForm* About(TCustomForm* Form) { return dynamic_cast<TZEPHSEAboutForm*>(Form); }

// A link takes clicks on its text only: a click just inside the text's left end.
void ClickText(TControl* Link) { Headless::Click(Link->ClientToScreen(TPoint(4, Link->GetHeight() / 2))); }

// Replaces process-wide state, the shell launcher and the languages folder, for the length of one
// test, so that links start no program and the credits read language files the test controls.
class AboutTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The launcher captures this fixture, so it must not stay installed after the test. Returning
    // true reports a successful start, which keeps error boxes away.
    FPreviousLauncher = detail::SetShellLauncher([this](const String& File, const String&) {
      Opened.push_back(File);
      return true;
    });
    FOldLangs = GetLangsFolder();
    FDir = TempDir() + "/aboutlangs";
    std::filesystem::create_directories(FDir);
    SetLangsFolder(UTF8ToString(FDir) + u"/");
  }
  // Puts back the launcher first saved in SetUp, even when a test has installed another one since.
  // The update action may capture a test's locals, so it is cleared too, and the language id goes
  // back to 0 for the next test.
  void TearDown() override {
    detail::SetShellLauncher(FPreviousLauncher);
    SetLangsFolder(FOldLangs);
    SetAboutUpdateAction(nullptr);
    LangFile()->WriteInteger(u"File", u"LangId", 0);
  }
  void WriteLang(const std::string& File, const std::string& Name, const std::string& Author) {
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // when the method returns.
    std::ofstream(FDir + "/" + File) << "[File]\nName=" << Name << "\nAuthor=" << Author << "\n";
  }

  // Files passed to the launcher, in call order; the launcher's second argument is not kept.
  std::vector<String> Opened;

 private:
  detail::TShellLauncher FPreviousLauncher;
  String FOldLangs;
  std::string FDir;
};

TEST_F(AboutTest, CreditsEnterFromBelowAfterOneSecondAndShiftRunsThemBackwards) {
  // Lives outside the steps because the second one measures it and the third one compares with it.
  Integer height = 0;
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHAboutBanner* banner = About(form)->GetBanner();
        EXPECT_FALSE(banner->GetTimer()->GetEnabled());
        // 999 ms is one short of the delay; the single millisecond in the next step completes it
        // and loads the lines.
        Headless::Advance(999);
        EXPECT_EQ(banner->GetLineCount(), 0);
      },
      [&](TCustomForm* form) {
        TZEPHAboutBanner* banner = About(form)->GetBanner();
        Headless::Advance(1);
        height = banner->GetClientHeight();
        ASSERT_GT(banner->GetLineCount(), 20);
        // A scroll position equal to the client height puts the start of the text at the bottom
        // edge. Smaller values mean the text has risen, and negative ones that its start has left
        // through the top.
        EXPECT_EQ(banner->GetScrollPos(), height);
        Headless::Advance(30);
        Headless::Advance(30);
        // Each 30 ms tick moves the text one pixel, so two ticks give height - 2.
        EXPECT_EQ(banner->GetScrollPos(), height - 2);
        // Backwards past the bottom edge restarts above the top.
        Headless::KeyDown(VK_SHIFT);
        // With Shift held the ticks count upwards: from height - 2 three of them reach height + 1,
        // one pixel past the bottom edge.
        for (int i = 0; i < 3; ++i) Headless::Advance(30);
        EXPECT_EQ(banner->GetScrollPos(), height + 1);
        Headless::Advance(30);
        // The fourth backward tick wraps. Line count times line height is the length of the text,
        // so its negative is the position where the last line has just left the top; the result is
        // one pixel on from there.
        EXPECT_EQ(banner->GetScrollPos(), -banner->GetLineCount() * banner->GetScaledLineHeight() + 1);
        Headless::KeyUp(VK_SHIFT);
        Headless::Advance(30);
        // One forward tick takes that pixel back, leaving the text exactly at its top limit for
        // the next check.
        EXPECT_EQ(banner->GetScrollPos(), -banner->GetLineCount() * banner->GetScaledLineHeight());
        // Forwards past the top edge restarts at the bottom.
        Headless::Advance(30);
        Headless::Advance(30);
        // Two ticks from the top limit end at height - 1, so the wrap itself costs no extra pause.
        EXPECT_EQ(banner->GetScrollPos(), height - 1);
        // Space pauses.
        banner->SetFocus();
        TDialogDriver::Key(VK_SPACE, u' ');
      },
      [&](TCustomForm* form) {
        TZEPHAboutBanner* banner = About(form)->GetBanner();
        // 300 ms would be ten ticks, so an unchanged position shows that the pause holds.
        Headless::Advance(300);
        EXPECT_EQ(banner->GetScrollPos(), height - 1);
        TDialogDriver::Key(VK_RETURN);
      },
  });
  // Returns after the third step's Return key has closed the box; Done then confirms that no step
  // was left over.
  TZEPHSEAboutForm::Execute();
  EXPECT_TRUE(driver.Done());
}

TEST_F(AboutTest, CreditsListTheSectionsInOrderAndTheTranslatorsSorted) {
  // Written in reverse alphabetical order, so the expected English before Russian does not simply
  // repeat the order of creation.
  WriteLang("Russian.lng", "Russian", "R. Author");
  WriteLang("English.lng", "English", "E. Author");
  const String text = TZEPHAboutForm::BuildCreditsText();
  size_t at = 0;
  for (const Char* heading : {u"Author\r\n+", u"\r\n\r\nDesign\r\n+", u"\r\n\r\nTesters\r\n+",
                              u"\r\n\r\nSpecial Thanks\r\n+", u"\r\n\r\n3rd party libraries\r\n+",
                              u"\r\n\r\nTranslations\r\n+English - E. Author\r\n+Russian - R. Author\r\n\r\n",
                              u"The author would like to thank everybody", u"new ideas!\r\n\r\n"}) {
    // Searching from the previous hit makes the order count: a heading that stands before its
    // predecessor is not found. The search resumes at the start of that hit, not its end, so
    // neighbouring patterns may share line breaks.
    const size_t found = text.find(heading, at);
    ASSERT_NE(found, String::npos) << StringToUTF8(heading);
    at = found;
  }
}

TEST_F(AboutTest, LinksOpenTheFilesOfTheCurrentLanguage) {
  // Id 1049 selects the -ru files, 1033 the -en ones, and 0, the value TearDown leaves, falls back
  // to -en.
  struct Case {
    Integer LangId;
    const Char* License;
    const Char* History;
  } cases[] = {{1049, u"License-ru.rtf", u"History-ru.txt"},
               {1033, u"License-en.rtf", u"History-en.txt"},
               {0, u"License-en.rtf", u"History-en.txt"}};
  for (const Case& c : cases) {
    LangFile()->WriteInteger(u"File", u"LangId", c.LangId);
    // The cases share one list, so it is emptied to let the count of two below apply to this run
    // alone.
    Opened.clear();
    TDialogDriver driver({[](TCustomForm* form) {
      About(form)->GetLicenseLink()->Click();
      About(form)->GetHistoryLink()->Click();
      EXPECT_FALSE(About(form)->GetUpdateButton()->GetVisible());
      // The "Powered By" line is a link too, with the hand cursor of one.
      TZCLLabel* powered = About(form)->GetPoweredByLink();
      EXPECT_EQ(powered->GetURL(), About(form)->GetWebLink()->GetURL());
      EXPECT_FALSE(powered->GetURL().empty());
      EXPECT_EQ(powered->GetCursor(), crHandPoint);
      TDialogDriver::Key(VK_ESCAPE);
    }});
    TZEPHSEAboutForm::Execute();
    // Stops the test here if a link opened nothing, because the next lines index both entries.
    ASSERT_EQ(Opened.size(), 2u);
    EXPECT_EQ(ExtractFileName(Opened[0]), c.License);
    EXPECT_EQ(ExtractFileName(Opened[1]), c.History);
  }
}

// Licence and history are drawn as the links they are; an open that cannot start (no file, no
// opener program on the desktop) says in a box what could not be opened, for every link.
TEST_F(AboutTest, AFailedOpenSaysWhatFailed) {
  // Replaces the fixture's launcher with one that still records the file but reports failure. The
  // launcher returned here can be dropped, since TearDown restores the one saved in SetUp.
  detail::SetShellLauncher([this](const String& File, const String&) {
    Opened.push_back(File);
    return false;
  });
  LangFile()->WriteInteger(u"File", u"LangId", 1033);
  std::vector<String> boxes;
  // Reads the message and closes the box with Return. If some other form came up, a fixed text is
  // stored instead, so the mismatch shows in the comparisons below and not as a null access.
  auto readBox = [&](TCustomForm* Form) {
    auto* box = dynamic_cast<TZCLMessageDialog*>(Form);
    boxes.push_back(box ? box->GetTextLabel()->GetCaption() : u"no message box");
    TDialogDriver::Key(VK_RETURN);
  };
  // Clicks and box readings alternate: a click opens a message box on top of the about box, the
  // next step handles that box, and control then returns to the about box for the next link.
  // Escape ends the run after three such pairs.
  TDialogDriver driver({[](TCustomForm* form) {
                          EXPECT_FALSE(About(form)->GetLicenseLink()->GetURL().empty());
                          EXPECT_FALSE(About(form)->GetHistoryLink()->GetURL().empty());
                          ClickText(About(form)->GetLicenseLink());
                        },
                        readBox, [](TCustomForm* form) { ClickText(About(form)->GetWebLink()); }, readBox,
                        [](TCustomForm* form) { ClickText(dynamic_cast<TControl*>(form->FindComponent(u"lbSupport"))); }, readBox,
                        [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); }});
  TZEPHSEAboutForm::Execute();
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(boxes.size(), 3u);
  // The launcher fails in the same way for each link, yet the texts differ: a missing local file
  // is named as the cause, while a web or mail link blames the lack of a program.
  EXPECT_NE(boxes[0].find(u"License-en.rtf\": the file does not exist"), String::npos) << StringToUTF8(boxes[0]);
  EXPECT_NE(boxes[1].find(u"no program to open it"), String::npos) << StringToUTF8(boxes[1]);
  // The e-mail link's box names the mailbox, not the encoded subject and body of the message.
  EXPECT_NE(boxes[2].find(u"Cannot open \"mailto:support@example.com\": no program"), String::npos)
      << StringToUTF8(boxes[2]);
  ASSERT_EQ(Opened.size(), 3u);
  // The launcher still received the full mail link with its body; just the text of the box is
  // shortened.
  EXPECT_NE(Opened[2].find(u"body="), String::npos) << StringToUTF8(Opened[2]);
}

// The system line (a distribution, its release and a kernel build run long) shows whole inside
// the box: it ends at the panel's margin and takes a second line where one is not enough.
TEST_F(AboutTest, TheSystemLineShowsWholeInsideTheBox) {
  TDialogDriver driver({[](TCustomForm* form) {
    auto* line = dynamic_cast<TZCLLabel*>(form->FindComponent(u"lbWindowsVersion"));
    ASSERT_NE(line, nullptr);
    const String text = u"Debian GNU/Linux 12 (bookworm) / 6.18.44-fc-v28360-generic-x86_64";
    // A fixed long text replaces the real system line, so the result does not depend on the
    // machine that runs the test.
    line->SetCaption(text);
    EXPECT_LE(line->GetLeft() + line->GetWidth(), line->GetParent()->GetClientWidth() - 8);
    // The one-pixel bitmap is never drawn on; it lends a canvas on which the text can be measured
    // in the label's own font.
    TBitmap bitmap;
    bitmap.SetSize(1, 1);
    bitmap.GetCanvas()->GetFont()->Assign(line->GetFont());
    const bool oneLine = bitmap.GetCanvas()->TextWidth(text) <= line->GetWidth();
    const TSize wrapped = MeasureWrappedText(bitmap.GetCanvas(), text, line->GetWidth());
    // Which branch applies depends on the font's width. Either the text fits on one line, or the
    // label wraps words and the wrapped block stays within its width and height.
    EXPECT_TRUE(oneLine || (line->GetStyle()->GetWordWrap() && wrapped.cx <= line->GetWidth() &&
                            wrapped.cy <= line->GetHeight()))
        << "the text needs " << wrapped.cx << " x " << wrapped.cy << " in a line of " << line->GetWidth() << " x "
        << line->GetHeight();
    form->SetModalResult(mrOk);
  }});
  TZEPHSEAboutForm::Execute();
  EXPECT_TRUE(driver.Done());
}

TEST_F(AboutTest, AnUpdateActionShowsTheButtonWhichClosesTheBoxOnSuccess) {
  Integer calls = 0;
  // Fails on the first call and succeeds on the second. The box must survive the first click for
  // the second step to run, and no step closes it by other means, so the successful update has to.
  SetAboutUpdateAction([&](TObject*) { return ++calls == 2; });
  TDialogDriver driver({[](TCustomForm* form) {
                          EXPECT_TRUE(About(form)->GetUpdateButton()->GetVisible());
                          About(form)->GetUpdateButton()->Click();
                        },
                        [](TCustomForm* form) { About(form)->GetUpdateButton()->Click(); }});
  TZEPHSEAboutForm::Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(calls, 2);
}

// A copy that keeps its profile beside the program (not per user) says it is portable.
TEST_F(AboutTest, TheDescriptionNamesAPortableCopy) {
  TDialogDriver driver({[](TCustomForm* form) {
    auto* background = dynamic_cast<TZEPHBackground*>(form->FindComponent(u"Background"));
    ASSERT_NE(background, nullptr);
    // rfind with start position 0 can match at the beginning alone, so this is a test for the
    // prefix.
    EXPECT_EQ(background->GetDescription().rfind(u"64-bit, Portable ", 0), 0u) << StringToUTF8(background->GetDescription());
    form->SetModalResult(mrOk);
  }});
  // Precondition of the expected text: in user mode the program would not count as portable.
  ASSERT_FALSE(CoreIsUserMode());
  TZEPHSEAboutForm::Execute();
  EXPECT_TRUE(driver.Done());
}

// The banner's style paints it; the text fades out over 50 pixels at either edge.
TEST(AboutBannerTest, TheStyleColoursTheCreditsWhichFadeAtBothEdges) {
  TForm* form = TCustomForm::CreateNew<TForm>(nullptr);
  form->SetBounds(0, 0, 320, 200);
  auto* banner = Create<TZEPHAboutBanner>(form);
  banner->SetParent(form);
  banner->SetBounds(0, 0, 300, 140);
  TZCLStyleContent* style = banner->GetStyle();
  ASSERT_NE(style, nullptr);
  style->GetColorContent1()->SetAsColor(TColor(0xFFFFFF));
  // TColor keeps red in its lowest byte, so 0x0000FF is red. The window pixels read below keep red
  // in bits 16 to 23 instead.
  style->GetColorText()->SetAsColor(TColor(0x0000FF));
  form->Show();
  String text;
  for (Integer i = 0; i < 30; ++i) text += i % 2 ? u"+MMMMMMMMMMMMMMMMMMMM\n" : u"MMMMMMMMMMMMMMMMMMMM\n";
  banner->Start(text);
  // With the timer stopped, dragging is the one thing that moves the text, so the position below
  // is exact.
  banner->GetTimer()->SetEnabled(false);
  // The text rises by dragging until it covers the banner.
  const TPoint from = banner->ClientToScreen(TPoint(150, 130));
  Headless::MouseDown(from);
  Headless::MouseMove(TPoint(from.X, from.Y - 10));
  // The drag covers 150 pixels from the press, the first small move included. The text starts at
  // the banner's height, 140, and 140 - 150 gives the expected -10.
  Headless::MouseMove(TPoint(from.X, from.Y - 150));
  Headless::MouseUp(TPoint(from.X, from.Y - 150));
  Headless::RunUntilIdle();
  ASSERT_EQ(banner->GetScrollPos(), -10);
  banner->Repaint();
  // Red text (RGB) against white: the redder the row's reddest pixel, the less it is faded.
  auto reddest = [&](Integer Y) {
    Integer best = 0;
    for (Integer x = 0; x < 300; ++x) {
      const uint32_t p = Headless::WindowPixel(banner->GetHandle(), TPoint(x, Y));
      best = std::max<Integer>(best, Integer(p >> 16 & 0xFF) - Integer(p >> 8 & 0xFF));
    }
    return best;
  };
  Integer middle = 0, top = 0, bottom = 0;
  // Rows 60 to 79 lie clear of both fades, which cover rows 0 to 49 and 90 to 139 of the 140.
  // Taking the best of 20 rows avoids landing on a gap between lines.
  for (Integer y = 60; y < 80; ++y) middle = std::max(middle, reddest(y));
  for (Integer y = 0; y < 3; ++y) top = std::max(top, reddest(y));
  for (Integer y = 137; y < 140; ++y) bottom = std::max(bottom, reddest(y));
  EXPECT_GT(middle, 200);
  EXPECT_LT(top, 30);
  EXPECT_LT(bottom, 30);
  Free(form);
}

}  // namespace
