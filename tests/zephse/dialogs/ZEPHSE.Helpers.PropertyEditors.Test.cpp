/*
 * Tests the helpers that open the place info, bindings and name editors for a given object.
 * Dialogs are answered by a TDialogDriver, which gets its steps before the call that opens the
 * dialog and is asked afterwards whether it is done. The fixture supplies one named control of 100
 * x 50 inside a container, while the objects that the helpers must refuse are made in the tests
 * themselves.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlaceInfoEditor.h"
#include "zephse/dialogs/ZEPHSE.Helpers.PropertyEditors.h"
#include "zse/controls/ZSE.Controls.Playlist.h"
#include "zse/controls/ZSE.Controls.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

// The deleter is a plain function pointer, so &Free has to be passed at construction, even where
// the pointer starts out as null.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// ---- the main window's command helpers ------------------------------------------------------------

class CommandHelpersTest : public ::testing::Test {
 protected:
  // The size goes into the place info before the control gets its parent, and the idle run then
  // lets pending work finish, so that each test starts from a settled layout.
  void SetUp() override {
    Container.reset(Create<TZSELayoutContainer>());
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, 400, 300));
    Control = Create<TZSEControl>(nullptr);
    Control->SetName(u"Button1");
    Control->GetPlaceInfo()->GetSize()->SetValue(TSize(100, 50));
    Control->SetParent(Container.get());
    Headless::RunUntilIdle();
  }
  TOwned<TZSELayoutContainer> Container{nullptr, &Free};
  TZSEControl* Control = nullptr;  // owned by the container
};

// CanEdit accepts a control without a parent, but Edit still returns false for it and must not
// open a dialog.
TEST_F(CommandHelpersTest, PlaceInfoRunsOnlyForAControlWithAParent) {
  TOwned<TZSEControl> orphan(Create<TZSEControl>(nullptr), &Free);
  TOwned<TComponent> other(Create<TComponent>(nullptr), &Free);
  EXPECT_TRUE(TZEPHSEPlaceInfoPropertyEditor::CanEdit(orphan.get()));
  EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::CanEdit(other.get()));
  EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::CanEdit(nullptr));
  {
    // No dialog may open: the driver fails a test that leaves one showing.
    TDialogDriver driver({});
    EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::Edit(orphan.get()));
    EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::Execute(nullptr));
    EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::Edit(other.get()));
  }
  TDialogDriver driver({
      [](TCustomForm* form) {
        auto* dialog = dynamic_cast<TZEPHSEPlaceInfoEditorForm*>(form);
        ASSERT_NE(dialog, nullptr);
        // Only the width is changed, so 100 x 50 has to become 120 x 50; the height shows that the
        // untouched field keeps its value.
        dialog->GetWidthSpin()->SetValue(120);
        TDialogDriver::KeyWith(VK_CONTROL, VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSEPlaceInfoPropertyEditor::Edit(Control));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Control->GetPlaceInfo()->GetSize()->GetValue(), TSize(120, 50));
}

TEST_F(CommandHelpersTest, BindingsAreFoundThroughThePublishedProperty) {
  TOwned<TComponent> other(Create<TComponent>(nullptr), &Free);
  EXPECT_EQ(TZEPHSEBindingPropertyEditor::GetBindings(Control), Control->GetBindings());
  // The comparison above would also hold if both sides were null, hence this second check.
  EXPECT_NE(TZEPHSEBindingPropertyEditor::GetBindings(Control), nullptr);
  EXPECT_TRUE(TZEPHSEBindingPropertyEditor::CanEdit(Control));
  EXPECT_FALSE(TZEPHSEBindingPropertyEditor::CanEdit(other.get()));
  EXPECT_FALSE(TZEPHSEBindingPropertyEditor::CanEdit(nullptr));
  EXPECT_FALSE(TZEPHSEBindingPropertyEditor::Edit(other.get()));
}

TEST_F(CommandHelpersTest, RenameWritesTheConfirmedName) {
  // The first two steps serve the same dialog: one replaces the text, the next confirms it with
  // Enter. The third cancels the dialog of the second Edit call.
  TDialogDriver driver({
      [](TCustomForm* form) {
        auto* dialog = dynamic_cast<TZEPHSEEditNameForm*>(form);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetEdit()->GetText(), u"Button1");
        dialog->GetEdit()->SelectAll();
        TDialogDriver::Key(VK_DELETE);
        TDialogDriver::Type(u"PlayButton");
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); },
  });
  EXPECT_TRUE(TZEPHSENamePropertyEditor::Edit(Control));
  EXPECT_EQ(Control->GetName(), u"PlayButton");
  // Cancel keeps the name.
  EXPECT_FALSE(TZEPHSENamePropertyEditor::Edit(Control));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Control->GetName(), u"PlayButton");
}

TEST_F(CommandHelpersTest, RenameIsRefusedForLinkedControlsAndForeignForms) {
  TOwned<TZSEControl> linked(Create<TZSEPlaylist>(nullptr), &Free);
  TOwned<TPersistent> nameless(Create<TPersistent>(), &Free);
  TOwned<TZSEForm> form(TCustomForm::CreateNew<TZSEForm>(nullptr), &Free);
  const auto saved = TZSELayoutDockSite::IsSkinManagerForm;
  bool skinForm = false;
  // The hook is static and the lambda holds skinForm by reference, so the saved hook must be back
  // in place before the test returns. Only non-fatal EXPECTs stand in between, so a failed check
  // does not skip the restore.
  TZSELayoutDockSite::IsSkinManagerForm = [&](TZSEBaseForm*) { return skinForm; };
  EXPECT_TRUE(TZEPHSENamePropertyEditor::CanEdit(Control));
  EXPECT_FALSE(TZEPHSENamePropertyEditor::CanEdit(linked.get()));
  EXPECT_FALSE(TZEPHSENamePropertyEditor::CanEdit(nameless.get()));
  EXPECT_FALSE(TZEPHSENamePropertyEditor::CanEdit(nullptr));
  EXPECT_FALSE(TZEPHSENamePropertyEditor::CanEdit(form.get()));
  skinForm = true;
  EXPECT_TRUE(TZEPHSENamePropertyEditor::CanEdit(form.get()));
  TZSELayoutDockSite::IsSkinManagerForm = saved;
  // The driver has no steps, so Edit has to refuse the linked control by itself, before a dialog
  // appears.
  TDialogDriver driver({});
  EXPECT_FALSE(TZEPHSENamePropertyEditor::Edit(linked.get()));
}

}  // namespace
