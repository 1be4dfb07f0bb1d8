/*
 * Tests the edit-name dialog by typing names and reading back the OK button and the warning label.
 * The fixture puts two named objects into the skin manager, so that one name is taken and another
 * is the dialog's own starting name. Text typed in one step is judged in the next, and Execute
 * returns whether a name was accepted, changing its argument only in that case.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// Gives null when another form is in front; one step below relies on that to see whether the
// dialog is still open.
TZEPHSEEditNameForm* Dialog(TCustomForm* Form) { return dynamic_cast<TZEPHSEEditNameForm*>(Form); }

class EditNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Owner->SetBounds(100, 100, 400, 300);
    Owner->Show();
    // Two objects of the skin that the manager finds by name.
    for (const Char* name : {u"Taken", u"OldName"}) {
      // Owned by the manager, which is how a search by name finds them. TearDown frees them so
      // that the names are available again in the next test.
      auto* c = Create<TComponent>(static_cast<TComponent*>(SkinManager()));
      c->SetName(name);
      Objects.push_back(c);
    }
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    for (TComponent* c : Objects) Free(c);
    Owner.reset();
  }
  // Replaces the edit's text by typing over all of it.
  static void Retype(TCustomForm* Form, const String& Text) {
    // Deletes the selection with a key first, so that an empty Text still leaves an empty edit.
    Dialog(Form)->GetEdit()->SelectAll();
    TDialogDriver::Key(VK_DELETE);
    TDialogDriver::Type(Text);
  }
  TOwned<TForm> Owner{nullptr, &Free};
  std::vector<TComponent*> Objects;
};

// Each case adds two steps, one to type and one to look, and a last Escape closes the dialog: 8
// cases make 17 steps.
TEST_F(EditNameTest, BadNamesDisableOkWithTheRightMessage) {
  struct TCase {
    const Char* Text;
    bool Ok;
    const Char* Warning;
  } cases[] = {
      {u"", false, u"\"\" is not a valid name."},
      {u"1abc", false, u"\"1abc\" is not a valid name."},
      {u"a b", false, u"\"a b\" is not a valid name."},
      {u"a.b", false, u"\"a.b\" is not a valid name."},
      {u"\u00e9t\u00e9", false, u"\"\u00e9t\u00e9\" is not a valid name."},
      {u"taken", false, u"The name \"taken\" is already used."},
      {u"_Fresh1", true, u""},
      {u"OLDNAME", true, u""},  // the name the dialog opened with, in another case
  };
  std::vector<TDialogDriver::TStep> steps;
  std::vector<std::pair<bool, String>> seen;
  for (const TCase& c : cases) {
    // Capturing by reference is fine here, as the cases array outlives the driver that runs the
    // steps.
    steps.push_back([&c](TCustomForm* form) { Retype(form, c.Text); });
    steps.push_back([&seen](TCustomForm* form) {
      TZEPHSEEditNameForm* dialog = Dialog(form);
      // A hidden label counts as an empty message, whatever caption it still holds.
      seen.push_back({dialog->GetOkButton()->GetEnabled(),
                      dialog->GetWarning()->GetVisible() ? dialog->GetWarning()->GetCaption() : String()});
    });
  }
  steps.push_back([](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); });
  TDialogDriver driver(steps);
  String name = u"OldName";
  EXPECT_FALSE(TZEPHSEEditNameForm::Execute(Owner->GetHandle(), name));
  EXPECT_TRUE(driver.Done());
  // Escape must leave the caller's string untouched, although "OLDNAME" was the last text typed.
  EXPECT_EQ(name, u"OldName");
  // Needed before the loop, which pairs both lists by index.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(StringToUTF8(cases[i].Text));
    EXPECT_EQ(seen[i].first, cases[i].Ok);
    EXPECT_EQ(seen[i].second, cases[i].Warning);
  }
}

// Enter is pressed twice, on a taken name and on a free one. The first must keep the dialog open,
// which the third step proves by still finding it.
TEST_F(EditNameTest, EnterConfirmsOnlyAnAcceptableName) {
  TDialogDriver driver({
      [](TCustomForm* form) {
        // Opening with the current name shows no warning.
        EXPECT_FALSE(Dialog(form)->GetWarning()->GetVisible());
        Retype(form, u"Taken");
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [](TCustomForm* form) {
        ASSERT_NE(Dialog(form), nullptr) << "Enter closed the dialog on a taken name";
        Retype(form, u"NewName");
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
  });
  String name = u"OldName";
  EXPECT_TRUE(TZEPHSEEditNameForm::Execute(Owner->GetHandle(), name));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(name, u"NewName");
}

}  // namespace
