/*
 * Runs the texture editor dialog in a headless window system and checks what it writes back. The
 * fixture's tests prepare an image set or texture, queue steps in a TDialogDriver, then call the
 * modal Execute; the driver has to exist before that call, because its steps press the keys and
 * click the controls that close the form. Execute's result tells confirmed from cancelled, and the
 * value itself is then inspected. File choosers are answered from the fixture's Answers. The skin
 * theme, FormatSettings and the language file are global, so a test that changes them has to put
 * them back. Parsing and building of scaled file names is tested without the dialog.
 */
#include <gtest/gtest.h>

#include <memory>

#include "os/OS.Dialogs.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Streams.h"
#include "support/ShownMenu.h"
#include "support/TestSupport.h"
#include "vcl/VCL.ActnList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.ColorPicker.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/LabelledControls.h"
#include "zephse/dialogs/TextureTestImages.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.Adapters.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.SkinImagePreview.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Gives null when another form is on top, such as the scale selector or the colour picker. Steps
// that use the result unchecked rely on running while the editor itself is showing.
TZEPHSETextureEditorForm* Editor(TCustomForm* Form) { return dynamic_cast<TZEPHSETextureEditorForm*>(Form); }

// The image set's add button, left of the delete button at the right edge.
void ClickAddImage(TCustomForm* Form) {
  // The click takes screen coordinates, hence the conversion. The point lies 27 pixels in from the
  // right edge: 18 to pass the delete button and 9 more to land inside the add button, so other
  // button widths would move the target.
  TZCLComboBox* combo = Editor(Form)->cbImageSet;
  Headless::Click(combo->ClientToScreen(TPoint(combo->GetClientWidth() - 18 - 9, combo->GetClientHeight() / 2)));
}

// The scale selector the add button opens, with 200 % chosen; null when another form shows.
TZEPHSETextureScaleFactorSelector* ChooseDoubleScale(TCustomForm* Form) {
  auto* selector = dynamic_cast<TZEPHSETextureScaleFactorSelector*>(Form);
  // The choice is looked up by its caption, so this text has to match the selector's item exactly.
  if (selector) selector->GetComboBox()->SetItemIndex(selector->GetComboBox()->IndexOf(u"200% / 192 dpi"));
  return selector;
}

// Widens each byte to one UTF-16 unit without decoding UTF-8, so the input has to be plain ASCII.
String Utf16(const std::string& S) { return String(S.begin(), S.end()); }

// Answers every file chooser with the next name, as if the user had chosen it.
class TChooser : public TFileChooserHost {
 public:
  // The list is borrowed, not copied: a test can refill it after the host is installed, and it has
  // to outlive the host.
  explicit TChooser(std::vector<String>* Answers) : FAnswers(Answers) {}
  // The request is ignored, so open and save choosers draw from the same queue in the order they
  // appear. An empty queue answers as cancelled, which lets an unexpected chooser return instead
  // of waiting for a user.
  TFileChooserAnswer Run(const TFileChooserRequest&) override {
    TFileChooserAnswer answer;
    if (FAnswers->empty()) {
      answer.Outcome = TFileChooserOutcome::Cancelled;
      return answer;
    }
    answer.Outcome = TFileChooserOutcome::Chosen;
    answer.Files = {FAnswers->front()};
    // Names are used up, so a test that runs the editor several times has to fill the queue again
    // before each run.
    FAnswers->erase(FAnswers->begin());
    return answer;
  }

 private:
  std::vector<String>* FAnswers;
};

// Fixture that swaps in the scripted file chooser for one test and removes that test's resources
// from the shared skin theme afterwards.
class TextureEditorTest : public ::testing::Test {
 public:
  void SetUp() override {
    FPrevious = InstallFileChooserHost(std::make_unique<TChooser>(&Answers));
  }
  void TearDown() override {
    // The previous host goes back while Answers still exists, since the scripted chooser points
    // into it.
    InstallFileChooserHost(std::move(FPrevious));
    TZSESkinTheme* theme = SkinManager()->GetTheme();
    // Runs from the last item down because a deletion shifts the items behind it. Only IDs
    // starting with "Test." are removed, so a resource a test adds under another prefix would stay
    // in the theme for the tests that follow.
    for (Integer i = theme->GetItems()->GetCount() - 1; i >= 0; --i)
      if (theme->GetItems()->GetItem(i)->GetResourceID().starts_with(u"Test.")) theme->GetItems()->Delete(i);
  }
  // Holds both modifiers around the key press and releases them in reverse order. Key has to be an
  // upper-case letter, since the virtual key codes of letters equal their upper-case ASCII codes.
  // In the editor, S exports all images and O imports them.
  static void CtrlAlt(Char Key) {
    Headless::KeyDown(VK_CONTROL);
    Headless::KeyDown(VK_MENU);
    Headless::KeyPress(Word(Key));
    Headless::KeyUp(VK_MENU);
    Headless::KeyUp(VK_CONTROL);
  }

  // File names for the choosers, first one first; set it before Execute, which does not return
  // until the dialog closes.
  std::vector<String> Answers;

 private:
  std::unique_ptr<TFileChooserHost> FPrevious;
};

TEST(ScaledFileNameTest, NamesCarryTheScaleWithAPointAndReadBackWithEitherSeparator) {
  // A row gives a name, whether it carries a scale, and the density and base name to expect. The
  // density is the factor times 96: 1.50 gives 144, 1.25 gives 120 and 2 gives 192. The base loses
  // both the scale and the extension.
  struct TCase {
    const Char* Name;
    bool Valid;
    Integer DPI;
    const Char* Base;
  } cases[] = {
      {u"/t/Button@1.50x.png", true, 144, u"/t/Button"},
      {u"/t/Button@1,50x.png", true, 144, u"/t/Button"},  // written under a comma locale
      {u"/t/Button@2x.png", true, 192, u"/t/Button"},
      {u"/t/Button@1.25x", true, 120, u"/t/Button"},
      {u"/x@1/box@1.50x.png", false, 0, u""},  // an "x" before the "@" of the name
      {u"/t/Button.png", false, 0, u""},
      {u"/t/B@x.png", false, 0, u""},
      {u"/t/B@0.00x.png", false, 0, u""},
      {u"/t/B@1.2.5x.png", false, 0, u""},
      {u"/t/B@1a5x.png", false, 0, u""},
  };
  for (const TCase& c : cases) {
    String base;
    Integer dpi = 0;
    EXPECT_EQ(ParseScaledFileName(c.Name, base, dpi), c.Valid) << (&c - cases);
    // For a rejected name the two output arguments are not compared, so the zero and empty entries
    // in those rows are only filler.
    if (!c.Valid) continue;
    EXPECT_EQ(dpi, c.DPI) << (&c - cases);
    EXPECT_EQ(base, c.Base) << (&c - cases);
  }
  const TFormatSettings saved = FormatSettings;
  // With a comma as the locale's separator the built names must still contain a point. The factor
  // is the density over 96, so 168 gives 1.75. A scale already in the name is replaced, not added
  // to, and a name without an extension gets the scale at its end.
  FormatSettings.DecimalSeparator = u',';
  EXPECT_EQ(BuildScaledFileName(u"/t/Button.png", 144), u"/t/Button@1.50x.png");
  EXPECT_EQ(BuildScaledFileName(u"/t/Button@2.00x.png", 96), u"/t/Button@1.00x.png");
  EXPECT_EQ(BuildScaledFileName(u"/t/Button@2.00x.png", 168), u"/t/Button@1.75x.png");
  EXPECT_EQ(BuildScaledFileName(u"/t/box", 120), u"/t/box@1.25x");
  FormatSettings = saved;
}

// ":" and "\" are characters of Linux names: "State:hover" and "Other:hover" are two base names.
TEST_F(TextureEditorTest, ExportAllWritesOnePngPerDpiAndImportAllReadsThemBackUnderAnyLocale) {
  // Base is the name exported, Other belongs to a file that must be left out, and Chosen is Base
  // in different letter case. The import therefore has to find the exported files although none is
  // spelt like the chosen name.
  const struct {
    const char16_t *Base, *Other, *Chosen;
  } names[] = {
      {u"Button", u"Other", u"button"}, {u"State:hover", u"Other:hover", u"state:hover"}, {u"a\\b", u"c\\b", u"A\\b"}};
  for (const auto& n : names) {
    SCOPED_TRACE(StringToUTF8(n.Base));
    // The folder name has a colon as well, and in the third row a backslash, so cutting the path
    // at either character instead of at the last slash would fail here too.
    const String folder = zcIncludeTrailingPathDelimiter(Utf16(TempDir())) + u"AC:DC " + n.Other + u"/";
    ASSERT_TRUE(zcMakePath(folder));
    TZCLSkinImageSet* source = Create<TZCLSkinImageSet>();
    // A new set already holds one 96 dpi image, so two additions make three items, at 96, 144 and
    // 192 dpi.
    source->Add(144);
    source->Add(192);
    // The frame count and frame width both grow with the index, which gives total widths of 1 x 4
    // = 4, 2 x 5 = 10 and 3 x 6 = 18. A mix-up between densities would show in the width check.
    for (Integer i = 0; i < 3; ++i) MakeFrames(source->GetItem(i), i + 1, 4 + i, 3);
    const TFormatSettings saved = FormatSettings;
    // Stays in force through both the export and the import, so writing and reading the names are
    // both tested under a comma locale.
    FormatSettings.DecimalSeparator = u',';
    Answers = {folder + n.Base + u".png"};
    TDialogDriver exporting({[](TCustomForm*) { CtrlAlt(u'S'); }, [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); }});
    // Escape ends the dialog, so the result is false; the files were already written by the export
    // command and do not depend on confirming.
    EXPECT_FALSE(TZEPHSETextureEditorForm::Execute(source));
    for (const Char* suffix : {u"@1.00x.png", u"@1.50x.png", u"@2.00x.png"})
      EXPECT_TRUE(zcFileExists(folder + n.Base + suffix)) << String(suffix).size();

    // Any one of them brings all three back; a file of another base name stays out.
    ASSERT_TRUE(zcCopyFile(folder + n.Base + u"@1.00x.png", folder + n.Other + u"@1.25x.png", false));
    TZCLSkinImageSet* target = Create<TZCLSkinImageSet>();
    Answers = {folder + n.Chosen + u"@1.50x.png"};
    TDialogDriver importing({[](TCustomForm*) { CtrlAlt(u'O'); }, [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }});
    EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(target));
    // Put back ahead of the ASSERT checks that follow, since a failing one leaves the test at
    // once.
    FormatSettings = saved;
    ASSERT_EQ(target->GetCount(), 3);
    for (Integer i = 0; i < 3; ++i) {
      TZCLSkinImageSetItem* a = source->GetItem(i);
      TZCLSkinImageSetItem* b = target->GetItem(i);
      EXPECT_EQ(b->GetDPI(), a->GetDPI());
      ASSERT_EQ(b->GetWidth(), a->GetWidth());
      TZCLPixel32 pa, pb;
      for (Integer x = 0; x < a->GetWidth(); ++x) {
        ASSERT_TRUE(a->GetPixel(x, 1, pa) && b->GetPixel(x, 1, pb));
        EXPECT_TRUE(SamePixel(pa, pb)) << i << ":" << x;
      }
    }
    Free(source);
    Free(target);
  }
}

// Names that differ only in case are two files of two textures: of the files for one density the
// one spelt as the chosen file is taken, else the first by name; none replaces another's image.
TEST_F(TextureEditorTest, ImportAllTakesOneFilePerDpiPreferringTheChosenSpelling) {
  const String folder = zcIncludeTrailingPathDelimiter(Utf16(TempDir())) + u"two textures/";
  ASSERT_TRUE(zcMakePath(folder));
  // The widths tell the files apart.
  const struct {
    const char16_t* Name;
    Integer Width;
  } files[] = {{u"Button@1.00x.png", 4}, {u"Button@2.00x.png", 8}, {u"button@2.00x.png", 10},
               {u"BUTTON@1.50x.png", 5}, {u"button@1.50x.png", 7}};
  for (const auto& f : files) {
    TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
    // With a single frame the image is as wide as the frame, so the width alone identifies the
    // source file.
    MakeFrames(image.Get(), 1, f.Width, 3);
    image->SaveToFile(folder + f.Name, TZCLImageFormatPNG::Class());
  }
  const struct {
    const char16_t* Chosen;
    Integer Widths[3];  // at 96, 144 and 192 dpi
  } cases[] = {{u"Button@1.00x.png", {4, 5, 8}},  // 144: neither is spelt so, the first by name
               {u"button@2.00x.png", {4, 7, 10}},
               {u"BUTTON@1.50x.png", {4, 5, 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Chosen));
    TObjectHolder<TZCLSkinImageSet> target(Create<TZCLSkinImageSet>());
    Answers = {folder + c.Chosen};
    TDialogDriver importing({[](TCustomForm*) { CtrlAlt(u'O'); }, [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }});
    EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(target.Get()));
    ASSERT_EQ(target->GetCount(), 3);
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(target->GetItem(i)->GetWidth(), c.Widths[i]) << i;
  }
}

TEST_F(TextureEditorTest, ANameWithAnXBeforeItsAtLoadsAsOneImageWithSquareFrames) {
  const String folder = zcIncludeTrailingPathDelimiter(Utf16(TempDir()));
  TZCLSkinImage* strip = Create<TZCLSkinImage>();
  // Three 5 by 5 frames stacked vertically make a picture 5 wide and 15 high. Loaded again as
  // square frames, 15 / 5 yields the three frames expected below.
  MakeFrames(strip, 3, 5, 5, ilVertical);
  strip->SaveToFile(folder + u"box@2.00x.png", TZCLImageFormatPNG::Class());
  Free(strip);
  TZCLSkinImageSet* target = Create<TZCLSkinImageSet>();
  Answers = {folder + u"box@2.00x.png"};
  TDialogDriver importing({[](TCustomForm*) { CtrlAlt(u'O'); }, [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }});
  EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(target));
  ASSERT_EQ(target->GetCount(), 1);
  // The "x" in "box" keeps the name from being read as a scaled one, so the 2.00 has no effect:
  // the picture lands in the set's 96 dpi item and no 192 dpi item appears.
  EXPECT_EQ(target->GetItem(0)->GetDPI(), 96);
  EXPECT_EQ(target->GetItem(0)->GetHeight(), 15);
  EXPECT_EQ(target->GetItem(0)->GetLayout(), ilVertical);
  EXPECT_EQ(target->GetItem(0)->GetFrameCount(), 3);
  Free(target);
}

// A file that is no image, opened or imported into the texture: the user reads which file it is
// and that it is no image of a known format, not the error's class or stack; the image is as it was.
TEST_F(TextureEditorTest, AFileThatIsNoImageIsNamedAndLeavesTheImageAsItWas) {
  const String folder = zcIncludeTrailingPathDelimiter(Utf16(TempDir())) + u"no image/";
  ASSERT_TRUE(zcMakePath(folder));
  const String notes = folder + u"notes.txt", scaled = folder + u"notes@2.00x.txt", tiny = folder + u"tiny.png";
  const std::string text = "Colours to try: sea green, royal blue.\n";
  for (const String& name : {notes, scaled, tiny}) {
    TFileStream file(name, fmCreate);
    // The tiny file gets just the first three bytes, too few for an image header, which covers a
    // read that runs short as well as one that finds wrong content. The stream closes at the end
    // of each pass, before the editor opens the file.
    file.WriteBuffer(text.data(), name == tiny ? 3 : Integer(text.size()));
  }
  std::vector<String> errors;
  ZEPHSEShowErrorDialog = [&](const String& Text) { errors.push_back(Text); };
  // Declared after the list that the handler captures by reference, so it is destroyed first and
  // the global handler is gone before the list is, even when an ASSERT leaves the test early.
  TScopeGuard restore([] { ZEPHSEShowErrorDialog = nullptr; });
  // Ctrl+O opens one image and Ctrl+Alt+O imports a set. The import row uses a name with a valid
  // scale, so the failure comes from the content and not from the name.
  const struct {
    const char* Command;
    bool ImportAll;
    String File;
  } cases[] = {{"Open", false, notes}, {"Import All", true, scaled}, {"Open, shorter than a header", false, tiny}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    errors.clear();
    TObjectHolder<TZCLSkinImageSet> value(Create<TZCLSkinImageSet>());
    MakeFrames(value->GetItem(0), 3, 4, 4);
    Answers = {c.File};
    const bool importAll = c.ImportAll;
    TDialogDriver driver({[importAll](TCustomForm*) {
                            if (importAll)
                              CtrlAlt(u'O');
                            else
                              TDialogDriver::KeyWith(VK_CONTROL, Word('O'));
                          },
                          [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }});
    // The failed load does not close the editor, so Return in the second step still confirms, and
    // the value comes back with its old image.
    EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(value.Get()));
    ASSERT_EQ(errors.size(), 1u);
    const std::string shown = StringToUTF8(errors[0]);
    EXPECT_NE(shown.find(StringToUTF8(c.File)), std::string::npos) << shown;
    EXPECT_NE(shown.find("Not an image of a known format"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("EInvalidGraphic"), std::string::npos) << shown;
    ASSERT_EQ(value->GetCount(), 1);
    EXPECT_EQ(value->GetItem(0)->GetFrameCount(), 3);
    // Three frames of 4 pixels, as set up before the failed load.
    EXPECT_EQ(value->GetItem(0)->GetWidth(), 12);
  }
}

TEST_F(TextureEditorTest, MarginsStayInsideTheFrameWhetherDraggedOrTyped) {
  TZCLResourceTexture* value = Create<TZCLResourceTexture>(static_cast<TObject*>(nullptr));
  MakeFrames(value->GetImageSet()->GetItem(0), 1, 20, 10);
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSETextureEditorForm* e = Editor(form);
        // At zoom 2 one image pixel covers two pointer pixels, which the drag distances below
        // depend on.
        e->seZoom->SetValue(2);
        EXPECT_EQ(e->siPreview->GetZoomFactor(), 2);
        // The top line at 0, dragged 60 pointer pixels down: 30 image pixels, held at the height.
        const TPoint from = e->siPreview->ClientToScreen(TPoint(20, 0));
        Headless::MouseMove(from);
        Headless::MouseDown(from);
        // Twenty pointer pixels are 10 image pixels, already the full frame height. The next move
        // to 60 would mean 30, so the margin has to stay at 10 instead of following the pointer.
        Headless::MouseMove(TPoint(from.X, from.Y + 20));
        Headless::MouseMove(TPoint(from.X, from.Y + 60));
        Headless::MouseUp(TPoint(from.X, from.Y + 60));
      },
      [](TCustomForm* form) {
        TZEPHSETextureEditorForm* e = Editor(form);
        EXPECT_EQ(e->CurrentImage()->GetMargins(), TRect(0, 10, 0, 0));
        EXPECT_EQ(e->seMargineTop->GetValue(), Variant(10));
        // The left margin takes 15 of the 20 pixels of the frame, which leaves 5, so the 10 typed
        // for the right margin is cut to 5. The next step sees this as TRect(15, 10, 5, 0), in the
        // order left, top, right, bottom.
        e->seMargineLeft->SetValue(15);
        e->seMargineRight->SetValue(10);
      },
      [](TCustomForm* form) {
        EXPECT_EQ(Editor(form)->CurrentImage()->GetMargins(), TRect(15, 10, 5, 0));
        EXPECT_TRUE(Editor(form)->btnApply->GetEnabled());
        TDialogDriver::Key(VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(value));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(value->GetImageSet()->GetItem(0)->GetMargins(), TRect(15, 10, 5, 0));
  Free(value);
}

TEST_F(TextureEditorTest, AnImageEditUnlinksTheRepositoryItemAndCancelAfterApplyRestores) {
  auto* master =
      static_cast<TZSETexture*>(SkinManager()->GetTheme()->GetItems()->Add(u"Test.Tex", TZSETexture::StaticClass()));
  MakeFrames(master->GetImageSet()->GetItem(0), 2, 6, 6);
  TZSETexture* value = Create<TZSETexture>(static_cast<TObject*>(nullptr));
  // The supported values decide which groups the editor offers. With atavHitTest the hit-test
  // group is visible; the colour test further down supports only atavColor and expects that group
  // hidden.
  value->SetSupportedValues({atavHitTest, atavMask, atavCover, atavColor});
  // Links the value to the repository item. Its own image set stays empty, and the editor shows
  // the two frames of the linked texture.
  value->SetID(u"Test.Tex");
  // Assigns the hit-test value, which is why the group's check box starts out checked and
  // atavHitTest is among the assigned values.
  value->SetHitTestMode(ihtmMask);
  {
    // Cancelled without an Apply, the value is left alone: its own images stay empty.
    TDialogDriver cancel({[](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); }});
    EXPECT_FALSE(TZEPHSETextureEditorForm::Execute(value));
    // Showing the linked image must not copy it into the value; that happens only with an edit.
    EXPECT_TRUE(value->GetImageSet()->GetItem(0)->Empty());
  }
  {
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSETextureEditorForm* e = Editor(form);
        EXPECT_TRUE(e->gbResources->GetVisible());
        EXPECT_TRUE(e->gbHitTest->GetVisible());
        EXPECT_EQ(e->cbResources->GetText(), u"Test.Tex");
        EXPECT_EQ(e->CurrentImage()->GetFrameCount(), 2);
        EXPECT_TRUE(e->gbHitTest->GetCheckBox()->GetChecked());
        // Changing a content offset counts as an image edit. The next step finds the link gone,
        // both in the resource box and in the adapter's texture.
        e->seContentOffsetTop->SetValue(2);
      },
      [](TCustomForm* form) {
        TZEPHSETextureEditorForm* e = Editor(form);
        EXPECT_EQ(e->cbResources->GetText(), u"");
        EXPECT_EQ(e->GetAdapter()->GetTexture()->GetID(), u"");
        e->gbHitTest->GetCheckBox()->SetChecked(false);
      },
      [](TCustomForm* form) { TDialogDriver::Click(Editor(form)->btnApply); },
      [](TCustomForm* form) {
        // Apply has nothing left to apply at this point. Escape then has to undo the changes
        // already applied, not just those made since.
        EXPECT_FALSE(Editor(form)->btnApply->GetEnabled());
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  // Applied, then cancelled: the value is back as it was.
  EXPECT_FALSE(TZEPHSETextureEditorForm::Execute(value));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(value->GetID(), u"Test.Tex");
  EXPECT_TRUE(value->GetAssignedValues().Contains(atavHitTest));
  }

  // The same two edits again, this time confirmed: the link and the hit-test assignment are gone,
  // and the value owns a two-frame image with the new top offset.
  TDialogDriver confirm({
      [](TCustomForm* form) { Editor(form)->seContentOffsetTop->SetValue(2); },
      [](TCustomForm* form) { Editor(form)->gbHitTest->GetCheckBox()->SetChecked(false); },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
  });
  EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(value));
  EXPECT_EQ(value->GetID(), u"");
  EXPECT_FALSE(value->GetAssignedValues().Contains(atavHitTest));
  EXPECT_EQ(value->GetImageSet()->GetItem(0)->GetContentOffsets(), TRect(0, 2, 0, 0));
  EXPECT_EQ(value->GetImageSet()->GetItem(0)->GetFrameCount(), 2);
  // The edit went to the value's own copy; the repository item, which other textures may link to,
  // keeps its zero offsets.
  EXPECT_EQ(master->GetImageSet()->GetItem(0)->GetContentOffsets(), TRect());
  Free(value);
}

TEST_F(TextureEditorTest, AnEditedImageOfTheTexturesOwnAllowsColoration) {
  // The repository item's image forbids colouring; the copy the edit makes allows it.
  auto* master =
      static_cast<TZSETexture*>(SkinManager()->GetTheme()->GetItems()->Add(u"Test.Plain", TZSETexture::StaticClass()));
  MakeFrames(master->GetImageSet()->GetItem(0), 2, 6, 6);
  master->GetImageSet()->GetItem(0)->SetAllowColoration(false);
  TZSETexture* value = Create<TZSETexture>(static_cast<TObject*>(nullptr));
  value->SetID(u"Test.Plain");
  TDialogDriver driver({
      [](TCustomForm* form) {
        EXPECT_FALSE(Editor(form)->CurrentImage()->GetAllowColoration());
        // This edit replaces the linked image by the texture's own copy, so the flag is read just
        // before it and again in the next step.
        Editor(form)->seContentOffsetLeft->SetValue(1);
      },
      [](TCustomForm* form) {
        EXPECT_TRUE(Editor(form)->CurrentImage()->GetAllowColoration());
        TDialogDriver::Key(VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(value));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(value->GetID(), u"");
  EXPECT_TRUE(value->GetImageSet()->GetItem(0)->GetAllowColoration());
  EXPECT_FALSE(master->GetImageSet()->GetItem(0)->GetAllowColoration());
  Free(value);
}

TEST_F(TextureEditorTest, AnAddedScaledImageIsTheBaseImageResizedWithItsMarginsAndLayout) {
  TZCLSkinImageSet* value = Create<TZCLSkinImageSet>();
  MakeFrames(value->GetItem(0), 2, 4, 3);
  value->GetItem(0)->SetMargins(TRect(1, 1, 2, 0));
  value->GetItem(0)->SetTiledAreas({1, 1, 2, 1});
  TDialogDriver driver({
      [](TCustomForm* form) {
        // Item 1 is the delete button. It becomes enabled once a second image exists, which the
        // last step checks.
        EXPECT_FALSE(Editor(form)->cbImageSet->GetButtons()->GetItem(1)->GetEnabled());  // the last image stays
        ClickAddImage(form);
      },
      [](TCustomForm* form) {
        auto* selector = ChooseDoubleScale(form);
        // A failed ASSERT inside a step returns from the lambda only, not from the test; here it
        // keeps the click below from using a null selector.
        ASSERT_NE(selector, nullptr);
        // Ticks the option that fills the new image with the base image resized to the chosen
        // density.
        Headless::Click(selector->GetScaleBox()->ClientToScreen(TPoint(7, 9)));
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [](TCustomForm* form) {
        TZEPHSETextureEditorForm* e = Editor(form);
        EXPECT_EQ(e->GetCurrentDPI(), 192);
        EXPECT_TRUE(e->cbImageSet->GetButtons()->GetItem(1)->GetEnabled());
        TDialogDriver::Key(VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(value));
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(value->GetCount(), 2);
  TZCLSkinImageSetItem* scaled = value->GetItem(1);
  EXPECT_EQ(scaled->GetDPI(), 192);
  EXPECT_EQ(scaled->GetLayout(), ilHorizontal);
  EXPECT_EQ(scaled->GetFrameCount(), 2);
  // Two frames of 4 by 3 make 8 by 3, doubled to 16 by 6. The margins double along with it, from
  // (1, 1, 2, 0) to (2, 2, 4, 0), while the tiled areas keep their numbers.
  EXPECT_EQ(scaled->GetWidth(), 16);
  EXPECT_EQ(scaled->GetHeight(), 6);
  EXPECT_EQ(scaled->GetMargins(), TRect(2, 2, 4, 0));
  EXPECT_EQ(scaled->GetTiledAreas(), (TZCLSkinImageTiledAreas{1, 1, 2, 1}));
  TZCLPixel32 p;
  // The second frame covers x from 8 to 15, so this pixel lies in its middle, clear of the seam
  // where smooth resampling could mix in the first frame's colour.
  ASSERT_TRUE(scaled->GetPixel(12, 3, p));
  EXPECT_TRUE(SamePixel(p, FrameColor(1)));
  Free(value);
}

// The added image is resampled smoothly: between a black and a white pixel doubled lie a quarter
// and three quarters of the way, not two pixels of each.
TEST_F(TextureEditorTest, AnAddedScaledImageIsResampledSmoothly) {
  TZCLSkinImageSet* value = Create<TZCLSkinImageSet>();
  const TZCLPixel32 pixels[] = {{0, 0, 0, 255}, {255, 255, 255, 255}};
  value->GetItem(0)->LoadFromBits(pixels, 2, 1);
  TDialogDriver driver({
      [](TCustomForm* form) {
        ClickAddImage(form);
      },
      [](TCustomForm* form) {
        auto* selector = ChooseDoubleScale(form);
        ASSERT_NE(selector, nullptr);
        Headless::Click(selector->GetScaleBox()->ClientToScreen(TPoint(7, 9)));
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
  });
  EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(value));
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(value->GetCount(), 2);
  TZCLSkinImageSetItem* scaled = value->GetItem(1);
  ASSERT_EQ(scaled->GetWidth(), 4);
  // The four new pixel centres fall at 0.25, 0.75, 1.25 and 1.75 in source pixels, while the
  // source centres are at 0.5 and 1.5. Interpolation gives 0, a quarter, three quarters and 1 of
  // 255, with the ends clamped. The tolerance of 2 allows for rounding.
  const Integer expected[] = {0, 64, 191, 255};
  for (Integer x = 0; x < 4; ++x) {
    TZCLPixel32 p;
    ASSERT_TRUE(scaled->GetPixel(x, 1, p));
    EXPECT_NEAR(p.G, expected[x], 2) << x;
  }
  Free(value);
}

TEST_F(TextureEditorTest, APickedColourReplacesTheColourReference) {
  auto* accent = static_cast<TZCLResourceColor*>(
      SkinManager()->GetTheme()->GetItems()->Add(u"Test.Accent", TZCLResourceColor::StaticClass()));
  accent->SetValue(0xFF336699);
  TZSETexture* value = Create<TZSETexture>(static_cast<TObject*>(nullptr));
  value->SetSupportedValues({atavColor});
  // The value names a colour resource instead of holding a colour, and the combo box shows that
  // name.
  value->SetColorID(u"Test.Accent");
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSETextureEditorForm* e = Editor(form);
        EXPECT_TRUE(e->gbColoration->GetCheckBox()->GetChecked());
        EXPECT_EQ(e->ccbColor->GetText(), u"Test.Accent");
        EXPECT_FALSE(e->gbHitTest->GetVisible());
        // Hits the button at the right end of the combo box, which opens the colour picker that
        // the next step expects.
        Headless::Click(e->ccbColor->ClientToScreen(TPoint(e->ccbColor->GetClientWidth() - 9, 11)));
      },
      [](TCustomForm* form) {
        auto* picker = dynamic_cast<TZEPHSEColorPickerForm*>(form);
        ASSERT_NE(picker, nullptr);
        // The picker starts from the colour the reference resolves to, not from a colour stored in
        // the value.
        EXPECT_EQ(picker->GetPicker()->GetColor(), 0xFF336699u);
        picker->GetPicker()->SetColor(0xFF00FF00);
        TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnOK")));
      },
      [](TCustomForm* form) {
        TZEPHSETextureEditorForm* e = Editor(form);
        // Also shows that the picker has closed and the editor is on top again.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->ccbColor->GetText(), u"");
        TDialogDriver::Key(VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(value));
  EXPECT_TRUE(driver.Done());
  // The picked colour is stored directly, so the reference has to be cleared; otherwise the value
  // would carry two sources for its colour.
  EXPECT_EQ(value->GetColorID(), u"");
  EXPECT_EQ(value->GetColor(), 0xFF00FF00u);
  EXPECT_TRUE(value->GetAssignedValues().Contains(atavColor));
  Free(value);
}

TEST_F(TextureEditorTest, WithoutAnImageForTheDpiImageEditsWaitUntilOneIsChosen) {
  TZCLSkinImageSet* value = Create<TZCLSkinImageSet>();
  value->Add(144);
  // Removes the 96 dpi item a new set starts with. The editor opens at 96 dpi and so finds no
  // image, although the set is not empty.
  value->Delete(0);
  MakeFrames(value->GetItem(0), 1, 8, 8);
  TZCLIniFile* config = TZCLIniFile::CreateInMemory();
  config->WriteInteger(u"ZEPHSETextureEditorForm", u"PreviewZoom", 3);
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSETextureEditorForm* e = Editor(form);
        EXPECT_EQ(e->siPreview->GetZoomFactor(), 3);
        EXPECT_EQ(e->CurrentImage(), nullptr);
        EXPECT_FALSE(e->gbFrames->GetEnabled());
        EXPECT_FALSE(e->acOpen->GetEnabled());
        EXPECT_EQ(e->siPreview->GetImage(), nullptr);
        e->cbImageSet->SetItemIndex(0);
        // The step raises OnSelect itself after setting the index, as a user's choice from the
        // list would.
        e->cbImageSet->OnSelect(e->cbImageSet);
      },
      [](TCustomForm* form) {
        TZEPHSETextureEditorForm* e = Editor(form);
        EXPECT_EQ(e->GetCurrentDPI(), 144);
        EXPECT_TRUE(e->gbFrames->GetEnabled());
        EXPECT_TRUE(e->acOpen->GetEnabled());
        EXPECT_EQ(e->siPreview->GetImage(), e->CurrentImage());
        // Differs from the stored 3, so the check after closing can tell a saved zoom from the old
        // one.
        e->seZoom->SetValue(4);
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  EXPECT_FALSE(TZEPHSETextureEditorForm::Execute(value, config));
  EXPECT_EQ(value->GetCount(), 1);
  EXPECT_EQ(value->GetItem(0)->GetDPI(), 144);
  // The preview settings are saved even though the dialog was cancelled; only the value is left
  // alone.
  EXPECT_EQ(config->ReadInteger(u"ZEPHSETextureEditorForm", u"PreviewZoom", 0), 4);
  // The fallback passed here is false, so true can only come from an entry the editor wrote.
  EXPECT_TRUE(config->ReadBool(u"ZEPHSETextureEditorForm", u"PreviewShowGrid", false));
  Free(config);
  Free(value);

  // A value the adapters do not take opens nothing.
  TZCLResourceColor* color = Create<TZCLResourceColor>(static_cast<TObject*>(nullptr));
  TDialogDriver none({});
  EXPECT_THROW(TZEPHSETextureEditorForm::Execute(color), EInvalidArgument);
  // No step ran, so the exception came before a form was shown.
  EXPECT_EQ(none.StepsRun(), 0u);
  Free(color);
}

// A skin texture resolves its link by the plain texture class: every repository texture is offered,
// and picking one links the value to it.
TEST_F(TextureEditorTest, ASkinTextureIsOfferedThePlainRepositoryTextures) {
  auto* plain = static_cast<TZCLResourceTexture*>(
      SkinManager()->GetTheme()->GetItems()->Add(u"Test.Plain", TZCLResourceTexture::StaticClass()));
  MakeFrames(plain->GetImageSet()->GetItem(0), 1, 6, 6);
  // An item of the value's own class beside the plain one: a list filtered by the value's exact
  // class would offer this one and miss "Test.Plain".
  SkinManager()->GetTheme()->GetItems()->Add(u"Test.Ex", TZSETexture::StaticClass());
  TZSETexture* value = Create<TZSETexture>(static_cast<TObject*>(nullptr));
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZCLComboBox* combo = Editor(form)->cbResources;
        EXPECT_NE(combo->IndexOf(u"Test.Plain"), -1);
        EXPECT_NE(combo->IndexOf(u"Test.Ex"), -1);
        combo->SetItemIndex(combo->IndexOf(u"Test.Plain"));
        combo->OnSelect(combo);
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
  });
  EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(value));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(value->GetID(), u"Test.Plain");
  Free(value);
}

// The allow-coloration box and the new-resource button read their texts from messages; they are
// there without a language file and read the same with the shipped English one.
TEST_F(TextureEditorTest, TheColorationBoxAndTheNewResourceButtonHaveTheirTexts) {
  const String saved = GetLangsFolder();
  for (const bool english : {false, true}) {
    if (english) {
      SetLangsFolder(UTF8ToString(FixturePath("../Langs/")));
      LangFile()->LoadFromFile(u"English.lng");
      // Without this check a language file that failed to load would go unnoticed, because the
      // built-in texts are the same as the English ones.
      ASSERT_EQ(LangGet(u"File", u"Name", u""), u"English");
    }
    TZSETexture* value = Create<TZSETexture>(static_cast<TObject*>(nullptr));
    TDialogDriver driver({[english](TCustomForm* form) {
      EXPECT_EQ(Editor(form)->cbAllowColoration->GetCaption(), u"Allow coloration") << english;
      EXPECT_EQ(Editor(form)->cbResources->GetButtons()->GetItem(0)->GetHint(), u"Create a new resource") << english;
      TDialogDriver::Key(VK_ESCAPE);
    }});
    TZEPHSETextureEditorForm::Execute(value);
    EXPECT_TRUE(driver.Done());
    Free(value);
  }
  // The language file is global. Contents, name and folder are all reset so that later tests see
  // the built-in texts again.
  LangFile()->Clear();
  LangFile()->SetFileName(String());
  SetLangsFolder(saved);
}

// The sizing controls are named, without a language file and with the shipped English one.
TEST_F(TextureEditorTest, TheSizingControlsHaveTheirLabels) {
  const String saved = GetLangsFolder();
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english);
    if (english) {
      SetLangsFolder(UTF8ToString(FixturePath("../Langs/")));
      LangFile()->LoadFromFile(u"English.lng");
      ASSERT_EQ(LangGet(u"File", u"Name", u""), u"English");
    }
    TObjectHolder<TZCLSkinImageSet> value(Create<TZCLSkinImageSet>());
    TDialogDriver driver({[](TCustomForm* form) {
      // A row holds the label's component name, the control it belongs to and the caption
      // expected.
      ExpectLabels(form, {{u"lbStretchMode", u"cbStretchMode", u"Method:"},
                          {u"lbSizeMode", u"cbSizeMode", u"Mode:"},
                          {u"lbTileMode", u"cbTileMode", u"Size By:"},
                          {u"lbTile1", u"seTile1", u"Section 1:"},
                          {u"lbTile2", u"seTile2", u"Section 2:"}});
      TDialogDriver::Key(VK_ESCAPE);
    }});
    TZEPHSETextureEditorForm::Execute(value.Get());
    EXPECT_TRUE(driver.Done());
  }
  LangFile()->Clear();
  LangFile()->SetFileName(String());
  SetLangsFolder(saved);
}

// Adding and importing images are image edits too: the image of the shown density
// becomes the texture's own and may be coloured.
TEST_F(TextureEditorTest, ChangingTheImagesOfTheSetAllowsColoringTheShownImage) {
  const String folder = zcIncludeTrailingPathDelimiter(Utf16(TempDir())) + u"coloration/";
  ASSERT_TRUE(zcMakePath(folder));
  for (const Char* name : {u"Bar@1.50x.png", u"Bar@2.00x.png"}) {
    TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
    MakeFrames(image.Get(), 1, 4, 3);
    image->SaveToFile(folder + name, TZCLImageFormatPNG::Class());
  }
  const struct {
    const char* Name;
    std::vector<TDialogDriver::TStep> Steps;
  } cases[] = {
      {"import all",
       {[&](TCustomForm* form) { Editor(form)->ImportAll(folder + u"Bar@1.50x.png"); },
        [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }}},
      {"add",
       {[](TCustomForm* form) {
          ClickAddImage(form);
        },
        [](TCustomForm* form) {
          auto* selector = ChooseDoubleScale(form);
          ASSERT_NE(selector, nullptr);
          // Confirms the selector without clicking its scale box, so the new image is added
          // without asking for a resized copy.
          TDialogDriver::Key(VK_RETURN);
        },
        [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TObjectHolder<TZCLSkinImageSet> value(Create<TZCLSkinImageSet>());
    // Gives the set images at 96 and 144 dpi, both with colouring forbidden, so a flag found set
    // afterwards comes from the editor.
    value->Add(144);
    for (Integer i = 0; i < 2; ++i) {
      MakeFrames(value->GetItem(i), 1, 4, 3);
      value->GetItem(i)->SetAllowColoration(false);
    }
    TDialogDriver driver(c.Steps);
    EXPECT_TRUE(TZEPHSETextureEditorForm::Execute(value.Get()));
    EXPECT_TRUE(driver.Done());
    ASSERT_GE(value->GetCount(), 1);
    EXPECT_EQ(value->GetItem(0)->GetDPI(), 96);
    // No file for 96 dpi was imported and the added image is a 192 dpi one, so the shown image's
    // picture was not replaced; changing the set is enough to allow its colouring.
    EXPECT_TRUE(value->GetItem(0)->GetAllowColoration());
    // Both ways end at three: the import replaces the 144 dpi image and adds one at 192 dpi, and
    // the add command adds one at 192 dpi.
    EXPECT_EQ(value->GetCount(), 3);
  }
}

// The frame layout's convert button shows the picture of the layout the frames have (35
// horizontal, 36 vertical, of the editor's action images) and works only with more than one frame.
TEST_F(TextureEditorTest, TheConvertButtonShowsTheFramesLayout) {
  TdmSkinEditorData* data = Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr));
  TZCLSkinImageSet* value = Create<TZCLSkinImageSet>();
  MakeFrames(value->GetItem(0), 2, 4, 3);
  const auto convert = [](TCustomForm* form) { return Editor(form)->cbFrameLayout->GetButtons()->GetItem(0); };
  TDialogDriver driver({
      [&](TCustomForm* form) {
        // Compares the lists by pointer, so the editor has to use the very list this data module
        // returns, not an equal copy. The module is freed only after the dialog has closed.
        EXPECT_EQ(Editor(form)->cbFrameLayout->GetButtonsImages(), data->GetImageList(u"ilActionImages"));
        EXPECT_EQ(convert(form)->GetCaption(), String());
        EXPECT_EQ(convert(form)->GetImageIndex(), 35);
        EXPECT_TRUE(convert(form)->GetEnabled());
        Editor(form)->cbFrameLayout->SetItemIndex(1);
      },
      [&](TCustomForm* form) {
        EXPECT_EQ(convert(form)->GetImageIndex(), 36);
        // A single frame has no arrangement to convert, so the button must become disabled.
        Editor(form)->seFramesTotal->SetValue(1);
      },
      [&](TCustomForm* form) {
        EXPECT_FALSE(convert(form)->GetEnabled());
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  TZEPHSETextureEditorForm::Execute(value);
  EXPECT_TRUE(driver.Done());
  Free(value);
  Free(data);
}

// The arrows of the open and save buttons drop down their one-image and whole-set commands.
TEST_F(TextureEditorTest, TheOpenAndSaveArrowsDropDownTheirCommands) {
  TObjectHolder<TZCLSkinImageSet> set(Create<TZCLSkinImageSet>());
  MakeFrames(set->GetItem(0), 1, 4, 3);  // an image to save
  std::vector<String> listed;
  TDialogDriver driver({[&](TCustomForm* Form) {
                          auto* form = static_cast<TZEPHSETextureEditorForm*>(Form);
                          TShownMenu shown(form);
                          for (TZCLButton* button : {form->bOpen, form->bSave}) {
                            // The recorder is shared by both buttons, so it is emptied first;
                            // otherwise the open commands would be listed again with the save
                            // commands.
                            shown.Items.clear();
                            const TRect arrow = button->GetArrowSubClass()->GetBounds();
                            Headless::Click(button->ClientToScreen(arrow.CenterPoint()));
                            // Lets the queued input and the popup be processed before the recorded
                            // items are read.
                            Headless::RunUntilIdle();
                            for (TMenuItem* item : shown.Items) listed.push_back(item->GetName());
                          }
                        },
                        [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); }});
  TZEPHSETextureEditorForm::Execute(set.Get());
  // The order follows the two clicks: the open button's commands, then the save button's, each
  // with the one-image command ahead of the whole-set one.
  EXPECT_EQ(listed, (std::vector<String>{u"miImport", u"miImportAll", u"miExport", u"miExportAll"}));
}

}  // namespace
