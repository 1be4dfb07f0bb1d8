/*
 * Tests the colour picker dialog on a skin resource colour, which is either a fixed value or a
 * reference by ID to a repository colour. Each test prepares the colour through the fixture,
 * queues steps in a driver and calls Execute, which returns true when OK is pressed and false on
 * cancel. One driver may serve several Execute calls in a row: a step that closes the dialog ends
 * one call, and the next step belongs to the following one. Both the dialog's controls and the
 * colour left behind are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SkinResourcesFixture.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ColorPalette.h"
#include "zcl/ui/controls/ZCL.UI.ColorPicker.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Slider.h"
#include "zcl/ui/controls/ZCL.UI.Edit.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"

namespace {

// Null for any other form, which lets a step detect that a message or input box has come up
// instead.
TZEPHSEColorPickerForm* Picker(TCustomForm* Form) { return dynamic_cast<TZEPHSEColorPickerForm*>(Form); }

// The palette's first row, left to right.
std::vector<TZCLColorPaletteItemViewInfo> TopRow(TZCLColorPalette* Palette) {
  // Works on a copy of the palette's cells: the smallest Top marks the first row, other rows are
  // dropped, and the rest is sorted by Left. The palette must have at least one cell, because the
  // minimum is dereferenced.
  std::vector<TZCLColorPaletteItemViewInfo> cells = Palette->GetViewInfo()->GetCells();
  const Integer top = std::min_element(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
                        return a.Bounds.Top < b.Bounds.Top;
                      })->Bounds.Top;
  std::erase_if(cells, [top](const auto& c) { return c.Bounds.Top != top; });
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.Bounds.Left < b.Bounds.Left; });
  return cells;
}

// Clicks the palette's swatch of Color in the first row.
void ClickSwatch(TCustomForm* Form, TAlphaColor Color) {
  TZCLColorPalette* palette = Picker(Form)->GetPalette();
  for (const TZCLColorPaletteItemViewInfo& cell : TopRow(palette))
    if (cell.Color == Color) {
      // Clicks through the screen like a user, so the palette's own hit test and change events
      // take part.
      Headless::Click(palette->ClientToScreen(cell.Bounds.CenterPoint()));
      return;
    }
  // Records a failure but does not throw, so the step returns normally and the later steps still
  // run.
  ADD_FAILURE() << "no swatch " << std::hex << Color;
}

// Builds a step and does not click yet: the form does not exist when the step list is written, so
// the button is looked up when the step runs. Inside another step it is called at once, as in
// Press(u"btnOK")(form). The name is kept as a pointer, which string literals allow.
TDialogDriver::TStep Press(const Char* Name) {
  return [Name](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(Name))); };
}

class ColorPickerTest : public SkinResourcesTest {};

TEST_F(ColorPickerTest, PaletteSwatchesShowTheBaseColorsInOrder) {
  TTestSkinHolder* h = Holder(u"Panel1");
  h->GetColor()->SetValue(0xFF808080);
  TDialogDriver driver({
      [](TCustomForm* form) {
        const std::vector<TAlphaColor> expected{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00, 0xFFFF00FF,
                                                0xFF00FFFF, 0xFF000080, 0xFF008000, 0xFF800000, 0xFF808000,
                                                0xFF800080, 0xFF008080, 0xFFFFFFFF, 0xFF808080, 0xFF000000};
        TZCLColorPalette* palette = Picker(form)->GetPalette();
        const std::vector<TZCLColorPaletteItemViewInfo> row = TopRow(palette);
        // Asserted before indexing. The extra cell sorts last, so the first 15 entries line up
        // with the expected colours.
        ASSERT_EQ(row.size(), expected.size() + 1);  // and the empty cell
        for (size_t i = 0; i < expected.size(); ++i) {
          EXPECT_EQ(row[i].Bounds.Width(), 24) << i;
          const TPoint center = palette->ClientToScreen(row[i].Bounds.CenterPoint());
          // Reads the painted screen and not the cell's Color, so a swatch with the right data but
          // wrong drawing fails.
          EXPECT_EQ(Headless::ScreenPixel(center), expected[i]) << i;
        }
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  EXPECT_FALSE(TZEPHSEColorPickerForm::Execute(nullptr, h->GetColor(), false));
  EXPECT_TRUE(driver.Done());
}

TEST_F(ColorPickerTest, AReferenceKeepsItsIDWithTheOpacityAndAPickedColorIsFixed) {
  // The repository colour is added before the ID is set, so that the reference has something to
  // resolve to.
  ColorItem(u"Accent", 0xFF336699);
  TTestSkinHolder* h = Holder(u"Panel1");
  TZCLResourceColor* color = h->GetColor();
  color->SetID(u"Accent");
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSEColorPickerForm* p = Picker(form);
        EXPECT_EQ(p->GetResourceList()->GetText(), u"Accent");
        EXPECT_TRUE(p->GetOpacitySlider()->GetEnabled());
        // Button 0 of the list makes a new repository colour from a fixed one, so it is off while
        // a reference is chosen.
        EXPECT_FALSE(p->GetResourceList()->GetButtons()->GetItem(0)->GetEnabled());
        EXPECT_FALSE(p->GetApplyButton()->GetEnabled());
        // 128 of 255 is 50.2 percent, shown as 50%. The same 128 is 0x80, the alpha byte expected
        // in the picker, while the RGB part still comes from Accent.
        p->GetOpacitySlider()->SetPosition(128);
        EXPECT_EQ(p->GetOpacityLabel()->GetCaption(), u"Opacity: 50%");
        EXPECT_EQ(p->GetPicker()->GetColor(), 0x80336699u);
        EXPECT_TRUE(p->GetApplyButton()->GetEnabled());
      },
      Press(u"btnOK"),
      // Picking from the palette makes a fixed colour.
      [](TCustomForm* form) { ClickSwatch(form, 0xFFFF0000); },
      [](TCustomForm* form) {
        TZEPHSEColorPickerForm* p = Picker(form);
        EXPECT_TRUE(p->GetResourceList()->GetText().empty());
        // Opacity belongs to a reference; a fixed colour carries its alpha in its own value.
        EXPECT_FALSE(p->GetOpacitySlider()->GetEnabled());
        EXPECT_TRUE(p->GetResourceList()->GetButtons()->GetItem(0)->GetEnabled());
        Press(u"btnOK")(form);
      },
  });
  // Uses the first two steps, ending with OK. The second call below runs the remaining two on the
  // colour this one stored.
  EXPECT_TRUE(TZEPHSEColorPickerForm::Execute(nullptr, color, false));
  EXPECT_EQ(color->GetID(), u"Accent");
  EXPECT_EQ(color->GetOpacity(), 128);
  // The value is the resolved one, Accent's RGB with the reference's opacity as alpha, although
  // the ID is unchanged.
  EXPECT_EQ(color->GetValue(), 0x80336699u);

  EXPECT_TRUE(TZEPHSEColorPickerForm::Execute(nullptr, color, false));
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(color->GetID().empty());
  // Dropping the reference also resets the opacity, so the 128 from the first run does not carry
  // over to the fixed red.
  EXPECT_EQ(color->GetOpacity(), 255);
  EXPECT_EQ(color->GetValue(), 0xFFFF0000u);
}

TEST_F(ColorPickerTest, ChoosingARepositoryColorOrCreatingOneMakesAReference) {
  ColorItem(u"Accent", 0xFF336699);
  TTestSkinHolder* h = Holder(u"Panel1");
  TZCLResourceColor* color = h->GetColor();
  color->SetValue(0xFF00FF00);
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZCLComboBox* list = Picker(form)->GetResourceList();
        list->SetItemIndex(list->GetItems()->IndexOf(u"Accent"));
        // Choosing an entry loads its colour into the picker, replacing the green the dialog
        // opened with.
        EXPECT_EQ(Picker(form)->GetPicker()->GetColor(), 0xFF336699u);
        EXPECT_TRUE(Picker(form)->GetOpacitySlider()->GetEnabled());
        Press(u"btnOK")(form);
      },
      // A fixed colour again, then a new repository colour made of it.
      [](TCustomForm* form) { ClickSwatch(form, 0xFF008080); },
      [](TCustomForm* form) {
        TZCLComboBox* list = Picker(form)->GetResourceList();
        // The button is drawn inside the combo box and is no control of its own, so it is clicked
        // through its bounds, converted from the list's coordinates.
        const TRect button = list->GetButtons()->GetItem(0)->GetSubClass()->GetBounds();
        Headless::Click(list->ClientToScreen(button.CenterPoint()));
      },
      [](TCustomForm* form) {
        // The name query runs on top of the picker, so this step receives the query. Return
        // accepts the suggested name, and the following step gets the picker back.
        auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->GetEditor(0)->GetText(), u"Skin.Color.New");
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm* form) {
        EXPECT_EQ(Picker(form)->GetResourceList()->GetText(), u"Skin.Color.New");
        Press(u"btnOK")(form);
      },
  });
  EXPECT_TRUE(TZEPHSEColorPickerForm::Execute(nullptr, color, false));
  EXPECT_EQ(color->GetID(), u"Accent");
  EXPECT_EQ(color->GetValue(), 0xFF336699u);
  EXPECT_TRUE(TZEPHSEColorPickerForm::Execute(nullptr, color, false));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(color->GetID(), u"Skin.Color.New");
  EXPECT_EQ(color->GetValue(), 0xFF008080u);
  // Looks in the theme's own items, since the ID on the edited colour alone would not prove that a
  // resource was created.
  auto* created = dynamic_cast<TZCLResourceColor*>(
      Theme()->GetItems()->FindResource(u"Skin.Color.New", TZCLResourceColor::StaticClass()));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetValue(), 0xFF008080u);
}

// Typing into the dropped-down repository list marks the typed text in the rows' IDs, as every
// list does.
TEST_F(ColorPickerTest, TheOpenResourceListMarksTheTypedText) {
  // The lower-case "acc" typed below has to match this ID regardless of case.
  ColorItem(u"Accent", 0xFF336699);
  TZCLResourceColor* color = Holder(u"Panel1")->GetColor();
  TDialogDriver driver({
      [](TCustomForm* form) { Picker(form)->GetResourceList()->SetDroppedDown(true); },
      [](TCustomForm*) { TDialogDriver::Type(u"acc"); },
      [](TCustomForm* form) {
        TZCLComboBox* box = Picker(form)->GetResourceList();
        TZCLTreeList* list = box->GetOpenList();
        ASSERT_NE(list, nullptr);
        // Forces the list to paint, so the pixels read next show the state after typing.
        list->Repaint();
        // The style gives a TColor while screen pixels are alpha colours, so it is converted
        // before comparing.
        const uint32_t marked = TAlphaColorHelper::FromColor(list->GetStyle()->GetIncSearchColor());
        Integer count = 0;
        for (Integer y = 0; y < list->GetHeight(); ++y)
          for (Integer x = 0; x < list->GetWidth(); ++x)
            if (Headless::ScreenPixel(list->ClientToScreen(TPoint(x, y))) == marked) ++count;
        // The exact area depends on the font, so any marked pixel is enough.
        EXPECT_GT(count, 0);
        // The open list is closed first, so that the click on Cancel reaches the button.
        box->SetDroppedDown(false);
        Press(u"btnCancel")(form);
      },
  });
  EXPECT_FALSE(TZEPHSEColorPickerForm::Execute(nullptr, color, false));
  EXPECT_TRUE(driver.Done());
}

TEST_F(ColorPickerTest, CancelAndEscapeAfterApplyRestoreTheOpeningState) {
  TTestSkinHolder* h = Holder(u"Panel1");
  TZCLResourceColor* color = h->GetColor();
  color->SetValue(0xFF112233);
  // Set away from the state the test later applies, so that restoring both properties can be seen.
  color->SetAllowColoration(TZCLBoolean::False);
  TDialogDriver driver({
      [](TCustomForm* form) {
        EXPECT_EQ(Picker(form)->GetAllowColorationBox()->GetState(), cbUnchecked);
        ClickSwatch(form, 0xFF0000FF);
      },
      [](TCustomForm* form) { TDialogDriver::Click(Picker(form)->GetAllowColorationBox()); },
      Press(u"btnApply"),
      [&](TCustomForm* form) {
        // Apply has already written to the real colour while the dialog is open, so Cancel must
        // actively undo it. The button is off again because nothing is pending.
        EXPECT_EQ(color->GetValue(), 0xFF0000FFu);
        EXPECT_NE(color->GetAllowColoration(), TZCLBoolean::False);
        EXPECT_FALSE(Picker(form)->GetApplyButton()->GetEnabled());
        Press(u"btnCancel")(form);
      },
      [](TCustomForm* form) { ClickSwatch(form, 0xFF00FF00); },
      Press(u"btnApply"),
      [](TCustomForm* form) {
        // Makes sure the step still has the picker in front of it, and names the class of the form
        // if some other box came up.
        ASSERT_NE(Picker(form), nullptr) << StringToUTF8(form->ClassName());
        TDialogDriver::Key(VK_ESCAPE);
      },
      // Without Apply, Cancel has nothing to restore.
      [](TCustomForm* form) { ClickSwatch(form, 0xFFFFFF00); },
      Press(u"btnCancel"),
  });
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(TZEPHSEColorPickerForm::Execute(nullptr, color, false)) << i;
    EXPECT_EQ(color->GetValue(), 0xFF112233u) << i;
    EXPECT_EQ(color->GetAllowColoration(), TZCLBoolean::False) << i;
    // Running totals of the steps: the first call uses four, the second three and the third two,
    // giving 4, 7 and 9. This shows that each call ended at its intended step.
    const size_t stepsAfter[] = {4, 7, 9};
    EXPECT_EQ(driver.StepsRun(), stepsAfter[i]);
  }
  EXPECT_TRUE(driver.Done());
}

TEST_F(ColorPickerTest, WithoutAlphaTheSliderHidesAndTheSimpleFormAppliesAtOnce) {
  auto* noAlpha = Create<TZCLResourceColor>(static_cast<TObject*>(nullptr));
  // The false makes this a colour without alpha, which the dialog has to honour by hiding the
  // slider.
  noAlpha->InitializeAsRef(String(), false);
  noAlpha->SetValue(0xFF445566);
  TDialogDriver driver({
      [](TCustomForm* form) {
        EXPECT_FALSE(Picker(form)->GetOpacitySlider()->GetVisible());
        EXPECT_FALSE(Picker(form)->GetPicker()->GetOptions()->GetAllowEditAlpha());
        TDialogDriver::Key(VK_ESCAPE);
      },
      [&](TCustomForm* form) {
        TZEPHSEColorPickerForm* p = Picker(form);
        EXPECT_FALSE(p->GetResourceGroup()->GetVisible());
        EXPECT_FALSE(p->GetApplyButton()->GetVisible());
        EXPECT_FALSE(p->GetAllowColorationBox()->GetVisible());
        ClickSwatch(form, 0xFF800000);
      },
      [&](TCustomForm* form) {
        // The simple form has no Apply button, so the click on the swatch has changed the colour
        // by the time this step runs.
        EXPECT_EQ(noAlpha->GetValue(), 0xFF800000u);
        Press(u"btnCancel")(form);
      },
  });
  EXPECT_FALSE(TZEPHSEColorPickerForm::Execute(nullptr, noAlpha, false));
  // The last argument selects the simple form. Cancel returns false here too and must take back
  // the change made at once.
  EXPECT_FALSE(TZEPHSEColorPickerForm::Execute(nullptr, noAlpha, true));
  EXPECT_TRUE(driver.Done());
  // The opening value is back after both calls, although the second one had already written
  // 0xFF800000.
  EXPECT_EQ(noAlpha->GetValue(), 0xFF445566u);
  Free(noAlpha);
}

}  // namespace
