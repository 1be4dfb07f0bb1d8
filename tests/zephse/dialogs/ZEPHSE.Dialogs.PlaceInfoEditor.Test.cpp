#include <gtest/gtest.h>

#include <vector>

#include "rtl/RTL.Numbers.h"
#include "zse/controls/ZSE.Controls.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlaceInfoEditor.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/controls/ZCL.UI.Edit.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

TZEPHSEPlaceInfoEditorForm* Dialog(TCustomForm* Form) { return dynamic_cast<TZEPHSEPlaceInfoEditorForm*>(Form); }

class PlaceInfoEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Container = Create<TZSELayoutContainer>();
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, 400, 300));
    for (TZSEControl*& c : Controls) {
      c = Create<TZSEControl>(nullptr);
      c->GetPlaceInfo()->SetAnchors({akLeft, akTop});
      c->GetPlaceInfo()->GetMargins()->SetValue(TRect(10, 20, 0, 0));
      c->GetPlaceInfo()->GetSize()->SetValue(TSize(100, 50));
      c->SetParent(Container);
    }
    Headless::RunUntilIdle();
  }
  void TearDown() override { Free(Container); }
  TZSELayoutContainer* Container = nullptr;
  TZSEControl* Controls[2] = {};
};

// Every spin shows the largest value it takes whole between its buttons, at 100 % and at 200 %
// (four digits were cut to their last three); the size spins take the place info's largest size.
TEST_F(PlaceInfoEditorTest, EverySpinShowsItsLargestValueWhole) {
  for (Integer ppi : {96, 192}) {
    TObjectHolder<TZEPHSEPlaceInfoEditorForm> form(TZCLCustomForm::CreateDialog<TZEPHSEPlaceInfoEditorForm>(nullptr));
    if (ppi != form->GetCurrentPPI()) form->ScaleForPPI(ppi);
    EXPECT_EQ(form->GetWidthSpin()->GetOptionsValue()->GetMaxValue(), Variant(ZSEPlaceInfoMaxSize));
    EXPECT_EQ(form->GetHeightSpin()->GetOptionsValue()->GetMaxValue(), Variant(ZSEPlaceInfoMaxSize));
    std::vector<TZCLSpinEdit*> spins{form->GetWidthSpin(), form->GetHeightSpin(), form->GetZOrderSpin()};
    for (Integer side = 0; side < 4; ++side) spins.push_back(form->GetMarginSpin(side));
    for (TZCLSpinEdit* spin : spins) {
      TZCLInnerEdit* edit = spin->GetInnerEdit();
      TObjectHolder<TBitmap> bitmap(Create<TBitmap>());
      bitmap->GetCanvas()->GetFont()->Assign(edit->GetFont());
      const String largest = VarToStr(spin->GetOptionsValue()->GetMaxValue());
      // The edit keeps a pixel at either side of its text.
      EXPECT_LT(bitmap->GetCanvas()->TextWidth(largest), edit->GetClientWidth() - 2)
          << StringToUTF8(spin->GetName()) << " at " << ppi << " ppi";
    }
  }
}

TEST_F(PlaceInfoEditorTest, LeftAndRightStretchAndCancelAfterApplyRestores) {
  TZSEControl* control = Controls[1];
  TDialogDriver driver({
      [&](TCustomForm* form) {
        TZEPHSEPlaceInfoEditorForm* d = Dialog(form);
        // A free far side shows the present distance from the container's edge.
        EXPECT_EQ(d->GetMarginSpin(2)->GetValue(), Variant(290));
        EXPECT_FALSE(d->GetMarginSpin(2)->GetEnabled());
        EXPECT_EQ(d->GetZOrderSpin()->GetValue(), Variant(1));
        EXPECT_FALSE(d->GetApplyButton()->GetEnabled());
        TDialogDriver::Click(d->GetAnchorBox(2));
      },
      [](TCustomForm* form) {
        TZEPHSEPlaceInfoEditorForm* d = Dialog(form);
        EXPECT_FALSE(d->GetWidthSpin()->GetEnabled());
        EXPECT_TRUE(d->GetHeightSpin()->GetEnabled());
        EXPECT_TRUE(d->GetMarginSpin(2)->GetEnabled());
        EXPECT_FALSE(d->GetWarning()->GetVisible());
        // The preview scales the container (400 x 300) to the paint box (150 x 105); the right
        // margin kept the present distance, so the control still ends at 110.
        EXPECT_EQ(d->PreviewRect(), TRect(3, 7, 41, 24));
        d->GetZOrderSpin()->SetValue(0);
        TDialogDriver::Click(d->GetApplyButton());
      },
      [&](TCustomForm* form) {
        EXPECT_TRUE(control->GetPlaceInfo()->GetAnchors().Contains(akRight));
        EXPECT_EQ(control->GetZOrder(), 0);
        EXPECT_EQ(control->GetBounds(), TRect(10, 20, 110, 70));
        TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnCancel")));
      },
  });
  EXPECT_FALSE(TZEPHSEPlaceInfoEditorForm::Execute(control));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(control->GetPlaceInfo()->GetAnchors(), (TAnchors{akLeft, akTop}));
  EXPECT_EQ(control->GetPlaceInfo()->GetMargins()->GetValue(), TRect(10, 20, 0, 0));
  EXPECT_EQ(control->GetZOrder(), 1);
}

TEST_F(PlaceInfoEditorTest, OkWritesTheValuesAndResetWithoutATextureOnlyAnchors) {
  TZSEControl* control = Controls[0];
  control->GetPlaceInfo()->SetAnchors({akRight, akBottom});
  TDialogDriver driver({
      [](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnReset"))); },
      [](TCustomForm* form) {
        TZEPHSEPlaceInfoEditorForm* d = Dialog(form);
        EXPECT_TRUE(d->GetAnchorBox(0)->GetChecked());
        EXPECT_TRUE(d->GetAnchorBox(1)->GetChecked());
        EXPECT_FALSE(d->GetAnchorBox(2)->GetChecked());
        EXPECT_EQ(d->GetWidthSpin()->GetValue(), Variant(100));
        EXPECT_TRUE(d->GetApplyButton()->GetEnabled());
        d->GetMarginSpin(0)->SetValue(30);
        d->GetHeightSpin()->SetValue(40);
        TDialogDriver::KeyWith(VK_CONTROL, VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSEPlaceInfoEditorForm::Execute(control));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(control->GetPlaceInfo()->GetAnchors(), (TAnchors{akLeft, akTop}));
  // The top margin is where the control stood below the container's top.
  EXPECT_EQ(control->GetBounds(), TRect(30, 250, 130, 290));
}

// The dialog reads and writes skin pixels, as the place info stores them, whatever the DPI the
// control is laid out at (the desktop's zoom): OK with nothing edited stores the free sides'
// present distances and the size, the same at every DPI, and the preview is the same.
TEST_F(PlaceInfoEditorTest, OkWithoutAnEditStoresTheSameAtEveryDpi) {
  auto text = [](const TRect& R) { return Format(u"%d,%d,%d,%d", {R.Left, R.Top, R.Right, R.Bottom}); };
  // The margins and size stored, and the preview's rectangle.
  auto run = [&](Integer Dpi) {
    TZSEControl* control = Controls[0];
    control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    control->GetPlaceInfo()->GetMargins()->SetValue(TRect(11, 21, 0, 0));
    control->GetPlaceInfo()->GetSize()->SetValue(TSize(33, 21));
    // A container of 401 x 301 skin pixels, laid out at Dpi.
    Container->SetCurrentDpi(Dpi);
    Container->SetBounds(TRect(0, 0, MulDiv(401, Dpi, 96), MulDiv(301, Dpi, 96)));
    Headless::RunUntilIdle();
    String preview;
    TDialogDriver driver({[&](TCustomForm* form) {
      TZEPHSEPlaceInfoEditorForm* d = Dialog(form);
      EXPECT_EQ(d->GetWidthSpin()->GetValue(), Variant(33)) << Dpi;
      EXPECT_EQ(d->GetMarginSpin(2)->GetValue(), Variant(401 - 11 - 33)) << Dpi;
      preview = text(d->PreviewRect());
      TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnOk")));
    }});
    EXPECT_TRUE(TZEPHSEPlaceInfoEditorForm::Execute(control));
    EXPECT_TRUE(driver.Done());
    const TSize size = control->GetPlaceInfo()->GetSize()->GetValue();
    return text(control->GetPlaceInfo()->GetMargins()->GetValue()) + Format(u" %dx%d ", {size.cx, size.cy}) + preview;
  };
  const String at96 = run(96);
  EXPECT_EQ(at96, u"11,21,357,259 33x21 4,7,16,14");
  for (Integer dpi : {144, 192}) EXPECT_EQ(run(dpi), at96) << dpi;
}

}  // namespace
