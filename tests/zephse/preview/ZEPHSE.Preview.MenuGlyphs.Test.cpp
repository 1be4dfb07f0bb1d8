/*
 * Exercises the menu glyph editor at three depths: the routine that cuts a loaded image into
 * frames, the form created directly without a texture, and the whole modal dialog run through
 * Execute on the theme's menu glyph texture. Modal runs are steered by a TDialogDriver set up
 * beforehand, whose callbacks take the open forms in turn while Execute is still waiting. The
 * dialog edits a working set of images, and the texture is meant to change on OK alone. The skin
 * manager's theme and the language file are shared by the tests, so what is changed there is
 * mostly read first and put back.
 */
#include <gtest/gtest.h>

#include <set>

#include "rtl/RTL.Numbers.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.Adapters.h"
#include "zephse/preview/ZEPHSE.Preview.MenuGlyphs.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// The caller owns the bitmap and frees it. Pixel holds alpha in the top byte and then red, green
// and blue, so 0xFFFF0000 is opaque red.
TBitmap* SolidBitmap(Integer Width, Integer Height, Cardinal Pixel) {
  auto* bitmap = Create<TBitmap>();
  // The format has to be 32 bits before the rows are written: the loop below treats a scan line as
  // an array of Cardinals, one for a pixel, and would run past the row in a narrower format.
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  bitmap->SetSize(Width, Height);
  for (Integer y = 0; y < Height; ++y)
    for (Integer x = 0; x < Width; ++x) static_cast<Cardinal*>(bitmap->ScanLine(y))[x] = Pixel;
  // The pixels were written straight into the scan lines, behind the bitmap's back, so it is told
  // of the change once at the end.
  bitmap->Modified();
  return bitmap;
}

TEST(MenuGlyphsEditor, LoadedImagesAreCutIntoSquareFrames) {
  struct TCase {
    Integer Width, Height, Frames;
    TZCLSkinImageLayout Layout;
  };
  // The shorter side is the frame's edge and the longer one gives direction and count: 864 / 16 =
  // 54 downwards, 64 / 16 = 4 across. A square image is one vertical frame. In 16x40 the division
  // leaves 8 rows over, which do not make a third frame.
  const TCase cases[] = {
      {16, 864, 54, ilVertical}, {32, 32, 1, ilVertical}, {64, 16, 4, ilHorizontal}, {16, 40, 2, ilVertical}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
    auto* image = Create<TZCLSkinImage>();
    TBitmap* bitmap = SolidBitmap(c.Width, c.Height, 0xFF808080);
    image->LoadFromBitmap(bitmap);
    MenuGlyphsLayoutFrames(image);
    EXPECT_EQ(image->GetFrameCount(), c.Frames);
    EXPECT_EQ(image->GetLayout(), c.Layout);
    Free(bitmap);
    Free(image);
  }
  // With nothing loaded there is no side to divide by; the cut must get through this and leave one
  // frame, not zero.
  auto* empty = Create<TZCLSkinImage>();
  MenuGlyphsLayoutFrames(empty);
  EXPECT_EQ(empty->GetFrameCount(), 1);
  Free(empty);
}

TEST(MenuGlyphsEditor, ResetGivesTheDefaultGlyphsAndFewerFramesLeaveEmptyCells) {
  // Created without Execute, the form has no texture behind it, so there is nothing to save until
  // the reset brings an image.
  auto* form = TCustomForm::CreateNew<TZEPHSEPropertyEditorMenuImagesForm>(nullptr);
  EXPECT_FALSE(form->GetSaveButton()->GetEnabled());
  form->ResetCurrentImage();
  ASSERT_NE(form->GetCurrentImage(), nullptr);
  EXPECT_EQ(form->GetCurrentImage()->GetWidth(), 16);
  EXPECT_EQ(form->GetCurrentImage()->GetHeight(), 864);
  EXPECT_EQ(form->GetCurrentImage()->GetFrameCount(), 54);
  EXPECT_TRUE(form->GetSaveButton()->GetEnabled());
  EXPECT_TRUE(form->GetRemoveButton()->GetEnabled());

  // Three pure red glyphs: the first three rows show red, the rows after them none.
  TBitmap* strip = SolidBitmap(16, 48, 0xFFFF0000);
  // The strip replaces the pixels of the image the form already shows, and the frames are cut
  // again by hand because the 54 of the default no longer fit: 48 / 16 = 3. The strip is freed
  // before painting, so the image must not lean on it.
  form->GetCurrentImage()->LoadFromBitmap(strip);
  MenuGlyphsLayoutFrames(form->GetCurrentImage());
  Free(strip);
  ASSERT_EQ(form->GetCurrentImage()->GetFrameCount(), 3);
  // A white ground, so that whatever red is counted afterwards came from the glyphs.
  TBitmap* canvas = SolidBitmap(300, 600, 0xFFFFFFFF);
  form->PaintPreview(canvas->GetCanvas(), TRect(0, 0, 300, 600));
  // Counts the pure red pixels from row Top up to, but not including, Bottom. The mask drops the
  // alpha byte, so only the colour decides; a blended edge pixel would not count.
  auto redRows = [&](Integer Top, Integer Bottom) {
    Integer red = 0;
    for (Integer y = Top; y < Bottom; ++y)
      for (Integer x = 0; x < 300; ++x) red += (static_cast<Cardinal*>(canvas->ScanLine(y))[x] & 0xFFFFFF) == 0xFF0000;
    return red;
  };
  // Every glyph drawn whole, and nothing red below the third row.
  EXPECT_EQ(redRows(0, 600), 3 * 16 * 16);
  Free(canvas);

  // With the image gone there is nothing left to remove, so the button must go off with it.
  form->RemoveCurrentImage();
  EXPECT_FALSE(form->GetRemoveButton()->GetEnabled());
  Free(form);
}

// Every preview row names its glyph, from the language file's section of the editor; glyph 24 is
// the one the full-screen visualization's menu shows beside leaving full screen.
TEST(MenuGlyphsEditor, EachRowNamesItsGlyphFromTheLanguageFile) {
  using Form = TZEPHSEPropertyEditorMenuImagesForm;
  // Rows count from 1 and glyphs from 0, so row 25 is glyph 24. This is read before the test loads
  // a language file.
  EXPECT_EQ(Form::RowText(25), u"Exit Full Screen");
  std::set<String> names;
  for (Integer row = 1; row <= Form::RowCount; ++row) {
    const String name = Form::RowText(row);
    EXPECT_FALSE(name.empty()) << row;
    EXPECT_EQ(name.find(u"Glyph"), String::npos) << row;
    names.insert(name);
  }
  // The set drops duplicates, so its size reaches RowCount only if no two rows share a name.
  EXPECT_EQ(names.size(), size_t(Form::RowCount));

  // The language folder and file are global to the process; the folder is kept here and put back
  // at the end, after the file has been emptied, so later tests do not read English.lng by
  // accident.
  const String saved = GetLangsFolder();
  SetLangsFolder(UTF8ToString(FixturePath("../Langs/")));
  LangFile()->LoadFromFile(u"English.lng");
  // Proves that the file was really found and read before its keys are looked up; otherwise a
  // wrong folder would show as a missing key for row after row.
  ASSERT_EQ(LangGet(u"File", u"Name", u""), u"English");
  for (Integer row = 1; row <= Form::RowCount; ++row)
    EXPECT_TRUE(LangFile()->ExistsKey(u"ZEPHSEPropertyEditorMenuImages", IntToStr(row))) << row;
  // Overwrites the entry in memory. RowText has to return the new text at once, which shows that
  // it reads the language file on the call and does not keep an earlier answer.
  LangFile()->WriteString(u"ZEPHSEPropertyEditorMenuImages", u"25", u"Leave Full Screen");
  EXPECT_EQ(Form::RowText(25), u"Leave Full Screen");
  LangFile()->Clear();
  LangFile()->SetFileName(String());
  SetLangsFolder(saved);
}

// Works on the theme's real texture. Its ID, image count and overridden flag are noted first, as
// the cancelled run is compared with them.
TEST(MenuGlyphsEditor, OkGivesTheWorkingSetBackAndCancelLeavesTheTextureAlone) {
  TZCLResourceTexture* glyphs = SkinManager()->GetTheme()->GetStyleMenu()->GetGlyphs();
  const String id = glyphs->GetID();
  const Integer items = glyphs->GetImageSet()->GetCount();
  const bool overridden = glyphs->GetOverriden();
  {
    // The driver must exist before Execute, which does not return until the dialog closes. The
    // callback changes the working set first and then cancels, so a change that leaked into the
    // texture would be caught.
    TDialogDriver driver({[](TCustomForm* form) {
      auto* dialog = dynamic_cast<TZEPHSEPropertyEditorMenuImagesForm*>(form);
      ASSERT_NE(dialog, nullptr);
      dialog->ResetCurrentImage();
      form->SetModalResult(mrCancel);
    }});
    EXPECT_FALSE(TZEPHSEPropertyEditorMenuImagesForm::Execute(glyphs));
    // Done tells that the callback ran. Without it, the checks inside a callback that was not
    // reached would go unnoticed.
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_EQ(glyphs->GetID(), id);
  EXPECT_EQ(glyphs->GetImageSet()->GetCount(), items);
  EXPECT_EQ(glyphs->GetOverriden(), overridden);
  {
    TDialogDriver driver({[](TCustomForm* form) {
      dynamic_cast<TZEPHSEPropertyEditorMenuImagesForm*>(form)->ResetCurrentImage();
      form->SetModalResult(mrOk);
    }});
    EXPECT_TRUE(TZEPHSEPropertyEditorMenuImagesForm::Execute(glyphs));
  }
  // The same edit ended with OK reaches the texture: it now counts as overridden, and its 96 dpi
  // image has the 54 default frames.
  EXPECT_TRUE(glyphs->GetOverriden());
  ASSERT_NE(glyphs->GetImageSet()->Get(96), nullptr);
  EXPECT_EQ(glyphs->GetImageSet()->Get(96)->GetFrameCount(), 54);
}

// Presses one of the small buttons inside the combo box as a user would. The button's bounds are
// in the box's client coordinates, so the centre is converted to the screen before the mouse
// click. Index must be below the box's button count.
void ClickButton(TZCLComboBox* Box, Integer Index) {
  const TRect button = Box->GetButtons()->GetItem(Index)->GetSubClass()->GetBounds();
  Headless::Click(Box->ClientToScreen(button.CenterPoint()));
}

// Four steps share one Execute. The first finds the editor and clicks button 0, which opens the
// density selector for the second; the third finds the editor again with the image added and
// clicks button 1; the fourth checks the deletion and cancels.
TEST(MenuGlyphsEditor, DpiButtonsAddTheChosenDensityAndDeleteTheSelectedOne) {
  TZCLResourceTexture* glyphs = SkinManager()->GetTheme()->GetStyleMenu()->GetGlyphs();
  // Counted afresh, since a test that ended with OK may already have changed this shared texture.
  const Integer items = glyphs->GetImageSet()->GetCount();
  // Filled by the first step with the size of the working set and read by the later ones, so it is
  // captured by reference and has to outlive Execute.
  Integer before = -1;
  auto dialogOf = [](TCustomForm* form) { return dynamic_cast<TZEPHSEPropertyEditorMenuImagesForm*>(form); };
  TDialogDriver driver({[&](TCustomForm* form) {
                          ASSERT_NE(dialogOf(form), nullptr);
                          ASSERT_EQ(dialogOf(form)->GetImageSetBox()->GetButtons()->GetCount(), 2);
                          before = dialogOf(form)->GetImageSet()->GetCount();
                          ClickButton(dialogOf(form)->GetImageSetBox(), 0);  // asks for a missing density
                        },
                        [](TCustomForm* form) {
                          auto* selector = dynamic_cast<TZEPHSETextureScaleFactorSelector*>(form);
                          ASSERT_NE(selector, nullptr);
                          TZCLComboBox* factors = selector->GetComboBox();
                          // The density is looked up by its text, because its place in the list is
                          // not fixed here. The -1 stays if no entry matches, and the assertion
                          // then stops the step before a wrong entry is picked.
                          Integer index = -1;
                          for (Integer i = 0; i < factors->GetItems()->GetCount(); ++i)
                            if (factors->GetItems()->GetStrings(i).find(u"144 dpi") != String::npos) index = i;
                          ASSERT_GE(index, 0);
                          factors->SetItemIndex(index);
                          static_cast<TZCLCheckBox*>(selector->FindComponent(u"cbScale"))->SetChecked(true);
                          // Return accepts the selector, so the list entry and the check box have
                          // to be set before this.
                          TDialogDriver::Key(VK_RETURN);
                        },
                        [&](TCustomForm* form) {
                          TZEPHSEPropertyEditorMenuImagesForm* dialog = dialogOf(form);
                          ASSERT_NE(dialog, nullptr);
                          TZCLComboBox* box = dialog->GetImageSetBox();
                          ASSERT_EQ(dialog->GetImageSet()->GetCount(), before + 1);
                          TZCLSkinImageSetItem* added = dialog->GetImageSet()->Get(144);
                          ASSERT_NE(added, nullptr);
                          EXPECT_EQ(added->GetDPI(), 144);
                          // "Scale the base image" was ticked: the base's frames at one and a half times their size.
                          TZCLSkinImageSetItem* base = dialog->GetImageSet()->GetItem(0);
                          EXPECT_EQ(added->GetFrameCount(), base->GetFrameCount());
                          // 144 / 96 is 3 / 2, so a 16 pixel frame becomes 24. Multiplying first
                          // matters in integers, as 3 / 2 alone would give 1.
                          EXPECT_EQ(added->FrameWidth(), base->FrameWidth() * 3 / 2);
                          EXPECT_EQ(added->FrameHeight(), base->FrameHeight() * 3 / 2);
                          EXPECT_EQ(dialog->GetCurrentImage(), added);
                          EXPECT_EQ(box->GetItems()->GetCount(), before + 1);
                          // The new density must also be the selected one, because the delete
                          // button pressed next works on the selection.
                          EXPECT_EQ(box->GetSelectedObject(), added);
                          ClickButton(box, 1);  // deletes the selected density
                        },
                        [&](TCustomForm* form) {
                          TZEPHSEPropertyEditorMenuImagesForm* dialog = dialogOf(form);
                          ASSERT_NE(dialog, nullptr);
                          EXPECT_EQ(dialog->GetImageSet()->GetCount(), before);
                          // The count alone could be right with the wrong image deleted, so the
                          // remaining ones are checked for 144 as well.
                          for (Integer i = 0; i < dialog->GetImageSet()->GetCount(); ++i)
                            EXPECT_NE(dialog->GetImageSet()->GetItem(i)->GetDPI(), 144);
                          form->SetModalResult(mrCancel);
                        }});
  EXPECT_FALSE(TZEPHSEPropertyEditorMenuImagesForm::Execute(glyphs));
  EXPECT_TRUE(driver.Done());
  // Adding and deleting took place in the working set; the texture keeps its count.
  EXPECT_EQ(glyphs->GetImageSet()->GetCount(), items);
}

TEST(MenuGlyphsEditor, TheStyleDrawsAtTheDialogsDensityAndANewSetShowsItsImageForIt) {
  auto* form = TCustomForm::CreateNew<TZEPHSEPropertyEditorMenuImagesForm>(nullptr);
  EXPECT_EQ(form->GetStyle()->GetTargetDPI(), form->GetCurrentPPI());
  form->ScaleForPPI(144);
  // Lets the work queued by the rescaling finish before the style is asked.
  Headless::RunUntilIdle();
  EXPECT_EQ(form->GetStyle()->GetTargetDPI(), 144);
  // A working set with images for 96 and 144 dpi: the preview takes the one for the style.
  auto* set = Create<TZCLSkinImageSet>();  // holds the 96 dpi image from the start
  set->Add(144);
  // The source set is freed on the next line while the form goes on using its own, so Assign has
  // to copy the images. That is why the current image is compared with the item in the form's set.
  form->GetImageSet()->Assign(set);
  Free(set);
  ASSERT_NE(form->GetCurrentImage(), nullptr);
  EXPECT_EQ(form->GetCurrentImage(), form->GetImageSet()->Get(144));
  Free(form);
}

// The resource box's button is the repository's create step: it asks for the ID (and a
// description) and makes the texture under that ID; cancelled, it makes none.
TEST(MenuGlyphsEditor, TheResourceBoxsButtonMakesANewTextureOnlyWhileNoneIsChosen) {
  auto* form = TCustomForm::CreateNew<TZEPHSEPropertyEditorMenuImagesForm>(nullptr);
  // The buttons are clicked at screen positions, so the form has to be shown and laid out before a
  // button's bounds mean anything.
  form->Show();
  Headless::RunUntilIdle();
  TZCLComboBox* box = form->GetResourcesBox();
  EXPECT_EQ(form->FindComponent(u"bNewResource"), nullptr);
  ASSERT_EQ(box->GetButtons()->GetCount(), 1);
  EXPECT_TRUE(box->GetButtons()->GetItem(0)->GetEnabled());
  // Gives the working set the 54 default glyphs; the texture created further down is expected to
  // carry them.
  form->ResetCurrentImage();
  const Integer listed = box->GetItems()->GetCount();
  {
    // This driver lives for one click only, so the second click gets a driver with its own answer.
    // Escape closes the query, and neither the ID nor the list may change.
    TDialogDriver cancel({[](TCustomForm* query) {
      ASSERT_NE(dynamic_cast<TZCLInputQueryDialog*>(query), nullptr);
      TDialogDriver::Key(VK_ESCAPE);
    }});
    ClickButton(box, 0);
    Headless::RunUntilIdle();
    EXPECT_TRUE(cancel.Done());
  }
  EXPECT_TRUE(form->GetResourceID().empty());
  EXPECT_EQ(box->GetItems()->GetCount(), listed);
  {
    TDialogDriver create({[](TCustomForm* form) {
      auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
      ASSERT_NE(query, nullptr);
      // The first editor of the query takes the ID. It is filled before OK is clicked, as that
      // closes the query.
      query->GetEditor(0)->SetText(u"Menu.Glyphs.Mine");
      TDialogDriver::Click(query->GetButtonOK());
    }});
    ClickButton(box, 0);
    Headless::RunUntilIdle();
    EXPECT_TRUE(create.Done());
  }
  Headless::RunUntilIdle();
  const String id = form->GetResourceID();
  ASSERT_EQ(id, u"Menu.Glyphs.Mine");
  EXPECT_EQ(box->GetItems()->GetCount(), listed + 1);
  // Looking a resource up by ID belongs to the collection, so the theme is reached through that
  // type.
  auto* resources = dynamic_cast<TZCLResourceCollection*>(SkinManager()->GetTheme());
  ASSERT_NE(resources, nullptr);
  auto* texture =
      dynamic_cast<TZCLResourceTexture*>(resources->GetItems()->FindResource(id, TZCLResourceTexture::StaticClass()));
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(texture->GetOverriden());
  ASSERT_NE(texture->GetImageSet()->Get(96), nullptr);
  EXPECT_EQ(texture->GetImageSet()->Get(96)->GetFrameCount(), 54);
  // With a texture chosen there is nothing to create.
  EXPECT_FALSE(box->GetButtons()->GetItem(0)->GetEnabled());
  Free(form);
  // The new texture lives in the shared theme and outlasts the form. It is removed by hand, after
  // the form that had it chosen is gone.
  Free(resources->GetItems()->FindItem(id));
}

// The dialog sits on the dialog background, with OK and Cancel in its footer (OK beside Cancel).
TEST(MenuGlyphsEditor, OkAndCancelSitInTheBackgroundsFooter) {
  auto* form = TCustomForm::CreateNew<TZEPHSEPropertyEditorMenuImagesForm>(nullptr);
  form->Show();
  Headless::RunUntilIdle();
  TZEPHBackground* background = form->GetBackground();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->GetAlign(), alClient);
  auto* ok = static_cast<TControl*>(form->FindComponent(u"bOK"));
  auto* cancel = static_cast<TControl*>(form->FindComponent(u"bCancel"));
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  // Being a child of the background is not enough: both buttons must also be registered with its
  // footer.
  for (TControl* button : {ok, cancel}) {
    EXPECT_EQ(button->GetParent(), background);
    EXPECT_NE(background->GetFooterControls()->FindByControl(button), nullptr);
  }
  // Only the two dialog buttons: the image buttons stay above the footer.
  EXPECT_EQ(background->GetFooterControls()->GetCount(), 2);
  EXPECT_LT(ok->GetLeft(), cancel->GetLeft());
  EXPECT_LE(cancel->GetLeft() + cancel->GetWidth(), background->GetClientWidth());
  // The footer is below everything else the dialog shows.
  EXPECT_GE(ok->GetTop(), form->GetRemoveButton()->GetTop() + form->GetRemoveButton()->GetHeight());
  EXPECT_TRUE(background->ContainsControl(form->GetResourcesBox()));
  Free(form);
}

TEST(MenuGlyphsEditor, TheDensityQuestionAsksWithMessage39) {
  // The message text is global, so the current one is kept and written back after the dialog has
  // closed.
  const String saved = LangGetMsg(39);
  LangFile()->WriteString(u"MSG", u"39", u"Which density?");
  TZCLResourceTexture* glyphs = SkinManager()->GetTheme()->GetStyleMenu()->GetGlyphs();
  String prompt;
  TDialogDriver driver({[](TCustomForm* form) {
                          auto* dialog = dynamic_cast<TZEPHSEPropertyEditorMenuImagesForm*>(form);
                          ASSERT_NE(dialog, nullptr);
                          ClickButton(dialog->GetImageSetBox(), 0);
                        },
                        [&](TCustomForm* form) {
                          ASSERT_NE(dynamic_cast<TZEPHSETextureScaleFactorSelector*>(form), nullptr);
                          // Takes the caption of the selector's label; with more than one label
                          // the last would win.
                          for (Integer i = 0; i < form->GetComponentCount(); ++i)
                            if (auto* label = dynamic_cast<TZCLLabel*>(form->GetComponent(i)))
                              prompt = label->GetCaption();
                          form->SetModalResult(mrCancel);
                        },
                        [](TCustomForm* form) { form->SetModalResult(mrCancel); }});
  EXPECT_FALSE(TZEPHSEPropertyEditorMenuImagesForm::Execute(glyphs));
  EXPECT_TRUE(driver.Done());
  LangFile()->WriteString(u"MSG", u"39", saved);
  EXPECT_EQ(prompt, u"Which density?");
}

}  // namespace
