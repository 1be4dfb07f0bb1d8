/*
 * Exercises the font picker from its value adapters up to the whole dialog, checking what it shows
 * for a font and what it writes back. Dialog tests queue their steps in a TDialogDriver, call
 * Execute, which blocks until a step closes the picker, and then inspect the font. One driver may
 * serve several Execute calls in a row, as its steps are used up in order whichever form is open.
 * Sizes are points in the box and pixel heights in the font. Tests that change the language file
 * put it back, since it is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "SkinResourcesFixture.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.MUI.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.Font.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/LabelledControls.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FontPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FontPickerClasses.h"

namespace {

// Derives from a supported font class but has a class identity of its own, to show that adapters
// are chosen by the exact class and not by ancestry.
class TOtherFont : public TZCLResourceFont {
  ZCL_CLASS(TOtherFont, TZCLResourceFont)
 public:
  using TZCLResourceFont::TZCLResourceFont;
};

TZEPHFontPickerForm* Picker(TCustomForm* Form) { return dynamic_cast<TZEPHFontPickerForm*>(Form); }

// Makes a step that clicks the named component of the form it is given. Only the pointer is
// captured, so Name must outlive the step, as a string literal does. The cast is unchecked: the
// name has to belong to a control.
TDialogDriver::TStep Press(const Char* Name) {
  return [Name](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(Name))); };
}

// Makes a step that replaces the size by typing. The box is emptied first, so that the typed
// digits do not join the size already shown.
TDialogDriver::TStep TypeSize(const Char* Text) {
  return [Text](TCustomForm* form) {
    TZCLComboBox* box = Picker(form)->GetSizeBox();
    box->SetFocus();
    box->SetText(String());
    TDialogDriver::Type(Text);
  };
}

class FontPickerTest : public SkinResourcesTest {};

// Works on the adapters without a dialog: Create reads the font's values, Apply writes the
// adapter's values to the font, and Restore writes back those read at the start. ApplyTo refuses a
// font of the other class.
TEST_F(FontPickerTest, AdaptersServeExactlyTheTwoFontClasses) {
  auto* font = Create<TZCLResourceFont>(static_cast<TObject*>(nullptr));
  auto* skinFont = Create<TZSEFont>(static_cast<TObject*>(nullptr));
  auto* other = Create<TOtherFont>(static_cast<TObject*>(nullptr));
  font->SetName(u"DejaVu Sans");
  font->SetHeight(-16);

  TZEPHFontPickerValueAdapter* adapter = TZEPHFontPickerValueAdapters::Create(font);
  EXPECT_FALSE(adapter->SupportsShadow());
  EXPECT_TRUE(adapter->SupportsResources());
  // 16 pixels at three points to four pixels are 12 points, and the sign of the height is kept.
  EXPECT_EQ(adapter->Size, -12);
  EXPECT_EQ(adapter->AssignedValues, FontValueName | FontValueSize);
  // ADD_FAILURE records the failure without throwing, so it is reached only when ApplyTo returns
  // normally.
  try {
    adapter->ApplyTo(skinFont);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.GetMessage(), u"TZEPHFontPickerResourceFontValueAdapter.ApplyTo");
  }
  // Restore writes the values of the opening back.
  adapter->Size = -30;
  adapter->Apply();
  EXPECT_EQ(font->GetHeight(), -40);
  adapter->Restore();
  EXPECT_EQ(font->GetHeight(), -16);
  Free(adapter);

  TZEPHFontPickerValueAdapter* skin = TZEPHFontPickerValueAdapters::Create(skinFont);
  EXPECT_TRUE(skin->SupportsShadow());
  EXPECT_TRUE(skin->AlphaAllowedInColors());
  Free(skin);

  try {
    Free(TZEPHFontPickerValueAdapters::Create(other));
    ADD_FAILURE() << "no error";
  } catch (const EZEPHFontPickerValueAdapterUnsupported& E) {
    EXPECT_EQ(E.GetMessage(), u"Class is not supported");
  }
  // No driver is set up for this call, because the exception is expected in place of a dialog.
  EXPECT_THROW(TZEPHFontPickerForm::Execute(other), EZEPHFontPickerValueAdapterUnsupported);
  Free(other);
  Free(skinFont);
  Free(font);
}

// The shadow's spin edits show their numbers in the middle of the box, where the user reads them.
TEST_F(FontPickerTest, TheShadowSpinEditsDrawTheirNumbersCentred) {
  auto* font = Create<TZSEFont>(static_cast<TObject*>(nullptr));
  font->SetName(u"DejaVu Sans");
  TDialogDriver driver({
      [](TCustomForm* form) {
        ASSERT_TRUE(Picker(form)->GetShadowGroup()->GetVisible());
        for (const Char* name : {u"seShadowSize", u"seBluring"}) {
          SCOPED_TRACE(StringToUTF8(name));
          auto* spin = dynamic_cast<TZCLSpinEdit*>(form->FindComponent(name));
          // ASSERT macros return from the enclosing function, which here is the step and not the
          // test. They guard the code below from a null edit.
          ASSERT_NE(spin, nullptr);
          TZCLInnerEdit* edit = spin->GetInnerEdit();
          ASSERT_FALSE(edit->GetText().empty());
          // Columns with ink: any pixel of the column differs from the edit's background.
          const Integer width = edit->GetClientWidth(), height = edit->GetClientHeight();
          // The background is sampled at the left edge, halfway down. The measurement relies on no
          // digit reaching column 0.
          const Cardinal back = Headless::ScreenPixel(edit->ClientToScreen(TPoint(0, height / 2)));
          // -1 stands for no ink found, which the assertion after the loops turns into a failure.
          Integer first = -1, last = -1;
          for (Integer x = 0; x < width; ++x)
            for (Integer y = 0; y < height; ++y)
              if (Headless::ScreenPixel(edit->ClientToScreen(TPoint(x, y))) != back) {
                if (first < 0) first = x;
                last = x;
                break;
              }
          ASSERT_GE(first, 0) << "no text drawn";
          // Compares the free columns on the left with those on the right. In an edit 40 wide with
          // ink from 16 to 22, the left gap is 16 and the right one 40 - 1 - 22 = 17, well within
          // the tolerance of 3.
          EXPECT_NEAR(first, width - 1 - last, 3) << "ink from " << first << " to " << last << " of " << width;
        }
        Press(u"bCancel")(form);
      },
  });
  EXPECT_FALSE(TZEPHFontPickerForm::Execute(font));
  EXPECT_TRUE(driver.Done());
  Free(font);
}

// The shadow's two numbers are named, without a language file and with the shipped English one.
TEST_F(FontPickerTest, TheShadowSpinEditsHaveTheirLabels) {
  const String saved = GetLangsFolder();
  // The pass without a file has to come first, because the texts loaded in the second pass stay in
  // the shared language file until it is cleared after the loop.
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english);
    if (english) {
      SetLangsFolder(UTF8ToString(FixturePath("../Langs/")));
      LangFile()->LoadFromFile(u"English.lng");
      // Both passes expect the same labels, so a file that failed to load would go unnoticed
      // without this check.
      ASSERT_EQ(LangGet(u"File", u"Name", u""), u"English");
    }
    auto* font = Create<TZSEFont>(static_cast<TObject*>(nullptr));
    TDialogDriver driver({[](TCustomForm* form) {
      ASSERT_TRUE(Picker(form)->GetShadowGroup()->GetVisible());
      ExpectLabels(form, {{u"lbShadowSize", u"seShadowSize", u"Size:"}, {u"lbBluring", u"seBluring", u"Blur:"}});
      TDialogDriver::Key(VK_ESCAPE);
    }});
    TZEPHFontPickerForm::Execute(font);
    EXPECT_TRUE(driver.Done());
    Free(font);
  }
  // The language file and its folder are global, so the contents, the file name and the folder are
  // all reset for the tests that follow.
  LangFile()->Clear();
  LangFile()->SetFileName(String());
  SetLangsFolder(saved);
}

// The size box speaks points, as the font's text does ("DejaVu Sans, 12pt"): the heights it
// shows and the ones it writes are pixels at 96 DPI, three points to four pixels. A size group
// ticked at the size shown writes that size, and a height between two point sizes survives a save
// that leaves the size alone.
TEST_F(FontPickerTest, TypedSizesAreStoredNegativeAndShownPositive) {
  TTestSkinHolder* h = Holder(u"Label1");
  TZCLResourceFont* font = h->GetFont();
  font->SetName(u"DejaVu Sans");
  // A positive height, to show that its sign does not reach the box: 19 * 3 / 4 = 14.25, shown as
  // 14.
  font->SetHeight(19);
  TDialogDriver driver({
      [](TCustomForm* form) {
        EXPECT_EQ(Picker(form)->GetSizeBox()->GetText(), u"14");
        EXPECT_FALSE(Picker(form)->GetShadowGroup()->GetVisible());
        EXPECT_TRUE(Picker(form)->GetResourceGroup()->GetVisible());
        TypeSize(u"12")(form);
      },
      [](TCustomForm* form) {
        // Typing alone has already moved the value into the adapter, with a negative sign, before
        // OK is pressed.
        EXPECT_EQ(Picker(form)->GetAdapter()->Size, -12);
        Press(u"bOk")(form);
      },
      [](TCustomForm* form) {
        EXPECT_EQ(Picker(form)->GetSizeBox()->GetText(), u"12");
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  EXPECT_TRUE(TZEPHFontPickerForm::Execute(font));
  EXPECT_EQ(font->GetHeight(), -16);
  EXPECT_EQ(font->GetValueText(), u"DejaVu Sans, 12pt");
  // The second opening uses up the driver's last step, which reads the stored size back as 12 and
  // leaves with Escape.
  EXPECT_FALSE(TZEPHFontPickerForm::Execute(font));
  EXPECT_TRUE(driver.Done());

  // A font that takes its size from the default: ticking the size group keeps the size shown.
  TTestSkinHolder* other = Holder(u"Label2");
  TZCLResourceFont* plain = other->GetFont();
  plain->SetName(u"DejaVu Sans");
  const String before = plain->GetValueText();
  // GetSize may be negative, while the box shows the size without a sign.
  const Integer points = std::abs(plain->GetSize());
  TDialogDriver tick({
      [&](TCustomForm* form) {
        EXPECT_EQ(Picker(form)->GetSizeBox()->GetText(), IntToStr(points));
        Picker(form)->GetSizeGroup()->GetCheckBox()->SetChecked(true);
        Press(u"bOk")(form);
      },
  });
  EXPECT_TRUE(TZEPHFontPickerForm::Execute(plain));
  EXPECT_TRUE(tick.Done());
  // Ticking the group makes the height the font's own value, although the visible size has not
  // changed.
  EXPECT_TRUE(plain->GetAssignedValues().Contains(rfavHeight));
  EXPECT_EQ(plain->GetValueText(), before);

  // 14 pixels lie between 10 and 11 points: an untouched OK keeps them.
  plain->SetHeight(-14);
  // 14 pixels are 10.5 points. Writing back 10 points would give 13 pixels and 11 points would
  // give 15, so the old height survives only if an untouched size is not written at all.
  TDialogDriver untouched({Press(u"bOk")});
  EXPECT_TRUE(TZEPHFontPickerForm::Execute(plain));
  EXPECT_TRUE(untouched.Done());
  EXPECT_EQ(plain->GetHeight(), -14);
}

// A font that takes everything from its master but its colour keeps exactly that on OK.
TEST_F(FontPickerTest, AColorOnlyFontWritesColorAndColorIDAndNothingElse) {
  auto* base = Item<TZCLResourceFont>(u"Fonts.Base");
  base->SetName(u"DejaVu Serif");
  base->SetHeight(-27);
  ColorItem(u"Accent", 0xFF204080);
  auto* derived = Item<TZCLResourceFont>(u"Fonts.Derived");
  derived->SetID(u"Fonts.Base");
  derived->SetColorID(u"Accent");
  // The test starts from a font that owns nothing but its colour; the name and the height come
  // from Fonts.Base.
  ASSERT_EQ(derived->GetAssignedValues(), TZCLResourceFontAssignedValues{rfavColor});
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHFontPickerForm* p = Picker(form);
        EXPECT_EQ(p->GetResourceList()->GetText(), u"Fonts.Base");
        EXPECT_EQ(p->GetColorReferenceList()->GetText(), u"Accent");
        EXPECT_TRUE(p->GetColorGroup()->GetCheckBox()->GetChecked());
        for (TZCLGroupBox* g : {p->GetNameGroup(), p->GetSizeGroup(), p->GetQualityGroup(), p->GetStyleGroup()})
          EXPECT_FALSE(g->GetCheckBox()->GetChecked()) << StringToUTF8(g->GetName());
        // The inherited values show.
        EXPECT_EQ(p->GetSizeBox()->GetText(), u"20");
        Press(u"bOk")(form);
      },
  });
  EXPECT_TRUE(TZEPHFontPickerForm::Execute(derived));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(derived->GetID(), u"Fonts.Base");
  // The dialog displayed the inherited name and size, but OK must not turn them into values of the
  // font's own, or later changes to Fonts.Base would no longer reach it.
  EXPECT_EQ(derived->GetAssignedValues(), TZCLResourceFontAssignedValues{rfavColor});
  EXPECT_EQ(derived->GetColorID(), u"Accent");
  EXPECT_EQ(derived->GetColor(), 0xFF204080u);
  EXPECT_EQ(derived->GetHeight(), -27);
  EXPECT_EQ(derived->GetName(), u"DejaVu Serif");
  const String xml = SavedXML();
  const size_t at = xml.find(u"Fonts.Derived");
  ASSERT_NE(at, String::npos);
  // Cuts out the text from the font's ID to the end of its item. The search has to stay inside it,
  // because Fonts.Base rightly saves a DejaVu name and a height of its own.
  const String item = xml.substr(at, xml.find(u"</item>", at) - at);
  EXPECT_NE(item.find(u"Accent"), String::npos) << StringToUTF8(item);
  EXPECT_EQ(item.find(u"DejaVu"), String::npos) << StringToUTF8(item);
  EXPECT_EQ(item.find(u"Height"), String::npos) << StringToUTF8(item);
}

// Covers both ways to link a font to a repository font. The button in the resource box first
// creates Skin.Font.New from the current values and selects it; then Fonts.Base is picked from the
// list, and that last choice is the one OK stores. The new font stays in the repository although
// nothing refers to it in the end.
TEST_F(FontPickerTest, ChoosingOrCreatingAResourceFontLinksToIt) {
  auto* base = Item<TZCLResourceFont>(u"Fonts.Base");
  base->SetName(u"DejaVu Serif");
  base->SetHeight(-27);
  TTestSkinHolder* h = Holder(u"Label1");
  TZCLResourceFont* font = h->GetFont();
  font->SetName(u"DejaVu Sans");
  font->SetHeight(-11);
  TDialogDriver driver({
      // A new repository font made of the current values.
      [](TCustomForm* form) {
        TZCLComboBox* list = Picker(form)->GetResourceList();
        // Index 0 is the empty entry, which stands for no resource.
        EXPECT_EQ(list->GetItems()->IndexOf(u"Fonts.Base"), 1);
        // The embedded button has no window to click on, so its bounds inside the box are turned
        // into a screen point. The click opens a name query on top of the picker.
        const TRect button = list->GetButtons()->GetItem(0)->GetSubClass()->GetBounds();
        Headless::Click(list->ClientToScreen(button.CenterPoint()));
      },
      [](TCustomForm* form) {
        // A step receives the form that is open at its turn, which is now the query and not the
        // picker.
        auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->GetEditor(0)->GetText(), u"Skin.Font.New");
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm* form) {
        EXPECT_EQ(Picker(form)->GetResourceList()->GetText(), u"Skin.Font.New");
        // Choosing another takes all its values, assigning none.
        TZCLComboBox* list = Picker(form)->GetResourceList();
        list->SetItemIndex(list->GetItems()->IndexOf(u"Fonts.Base"));
        TZEPHFontPickerForm* p = Picker(form);
        EXPECT_EQ(p->GetSizeBox()->GetText(), u"20");
        for (TZCLGroupBox* g :
             {p->GetColorGroup(), p->GetNameGroup(), p->GetSizeGroup(), p->GetQualityGroup(), p->GetStyleGroup()})
          EXPECT_FALSE(g->GetCheckBox()->GetChecked()) << StringToUTF8(g->GetName());
        Press(u"bOk")(form);
      },
  });
  EXPECT_TRUE(TZEPHFontPickerForm::Execute(font));
  EXPECT_TRUE(driver.Done());
  auto* created = dynamic_cast<TZCLResourceFont*>(
      Theme()->GetItems()->FindResource(u"Skin.Font.New", TZCLResourceFont::StaticClass()));
  ASSERT_NE(created, nullptr);
  // The new resource carries the name and height the font had before it was linked to anything.
  EXPECT_EQ(created->GetName(), u"DejaVu Sans");
  EXPECT_EQ(created->GetHeight(), -11);
  EXPECT_EQ(font->GetID(), u"Fonts.Base");
  // Linking drops the font's own name and height, so the values below are all read from
  // Fonts.Base.
  EXPECT_TRUE(font->GetAssignedValues().Empty());
  EXPECT_EQ(font->GetName(), u"DejaVu Serif");
  EXPECT_EQ(font->GetHeight(), -27);
}

// The allow-coloration box and the hint of the "create new resource" button read the editor's
// messages 38 and 42: the built-in English texts, or the language file's.
TEST_F(FontPickerTest, TheColorationBoxAndTheNewResourceButtonTakeTheLanguagesTexts) {
  TZCLResourceFont* font = Holder(u"Label1")->GetFont();
  const struct {
    const Char* Coloration;
    const Char* Hint;
  } cases[] = {{u"Allow coloration", u"Create a new resource"}, {u"Tint with the skin", u"A new repository font"}};
  for (const auto& c : cases) {
    // This compares pointers, not texts. It is false only for the first case, which therefore runs
    // with no messages written and gets the built-in English.
    if (c.Coloration != cases[0].Coloration) {
      LangFile()->WriteString(u"MSG", u"38", c.Coloration);
      LangFile()->WriteString(u"MSG", u"42", c.Hint);
    }
    TDialogDriver driver({[&](TCustomForm* form) {
      EXPECT_EQ(Picker(form)->GetAllowColorationBox()->GetCaption(), c.Coloration);
      EXPECT_EQ(Picker(form)->GetResourceList()->GetButtons()->GetItem(0)->GetHint(), c.Hint);
      TDialogDriver::Key(VK_ESCAPE);
    }});
    TZEPHFontPickerForm::Execute(font);
    EXPECT_TRUE(driver.Done());
  }
  LangFile()->Clear();
}

// A skin font lists the repository's skin fonts (no plain fonts, which it cannot refer to) in
// logical order of their IDs, after the empty entry.
TEST_F(FontPickerTest, ASkinFontListsTheSkinFontsInLogicalOrder) {
  // Added out of order on purpose. Comparing character by character would put Body10 before Body2,
  // whereas logical order compares the numbers 2 and 10.
  for (const char16_t* id : {u"Fonts.Title", u"Fonts.Body10", u"Fonts.Body2"}) Item<TZSEFont>(id);
  Item<TZCLResourceFont>(u"Fonts.Plain");
  TTestSkinHolder* h = Holder(u"Label1");
  std::unique_ptr<TZSEFont> font(Create<TZSEFont>(static_cast<TObject*>(h)));
  std::vector<String> listed;
  TDialogDriver driver({[&](TCustomForm* form) {
    TZCLComboBox* list = Picker(form)->GetResourceList();
    // The entries are collected here and compared after Execute, when the dialog is closed.
    for (Integer i = 0; i < list->GetItems()->GetCount(); ++i) listed.push_back(list->GetItems()->GetStrings(i));
    Press(u"bCancel")(form);
  }});
  EXPECT_FALSE(TZEPHFontPickerForm::Execute(font.get()));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(listed, (std::vector<String>{u"", u"Fonts.Body2", u"Fonts.Body10", u"Fonts.Title"}));
}

// Runs the picker twice on one font, applying a new size each time. Cancel in the first run
// restores the height of the opening, while Escape in the second closes the dialog and leaves the
// applied height. Execute returns false both times, so its result does not tell whether the font
// has changed.
TEST_F(FontPickerTest, CancelAfterApplyRestoresAndEscapeKeepsTheApplied) {
  auto* font = Create<TZSEFont>(static_cast<TObject*>(nullptr));
  font->SetName(u"DejaVu Sans");
  font->SetHeight(-11);
  TDialogDriver driver({
      [](TCustomForm* form) {
        EXPECT_TRUE(Picker(form)->GetShadowGroup()->GetVisible());
        // Apply stays disabled until something in the dialog has changed.
        EXPECT_FALSE(Picker(form)->GetApplyButton()->GetEnabled());
        TypeSize(u"20")(form);
      },
      Press(u"btnApply"),
      [&](TCustomForm* form) {
        // 20 points are 26.67 pixels, rounded to 27; Apply has written them while the dialog is
        // still open.
        EXPECT_EQ(font->GetHeight(), -27);
        Press(u"bCancel")(form);
      },
      TypeSize(u"30"),
      Press(u"btnApply"),
      [](TCustomForm* form) {
        ASSERT_NE(Picker(form), nullptr);
        Picker(form)->GetSizeBox()->SetFocus();
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  EXPECT_FALSE(TZEPHFontPickerForm::Execute(font));
  EXPECT_EQ(font->GetHeight(), -11);
  EXPECT_FALSE(TZEPHFontPickerForm::Execute(font));
  // 30 points are 40 pixels, the height applied before Escape.
  EXPECT_EQ(font->GetHeight(), -40);
  EXPECT_TRUE(driver.Done());
  Free(font);
}

}  // namespace
