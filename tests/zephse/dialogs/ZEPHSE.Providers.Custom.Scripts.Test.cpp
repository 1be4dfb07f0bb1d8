// The catalogue's scriptable kinds edit their scripts in the script editor.

#include <gtest/gtest.h>

#include <memory>

#include "zse/providers/ZSE.Providers.Scriptable.h"
#include "vcl/VCL.SourceEdit.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Providers.Custom.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// Builds a step that presses a message box button found by its caption, accelerator mark included.
// The caption is captured by value because the step runs after this function has returned. If no
// button matches, a failure is recorded and nothing is clicked.
TDialogDriver::TStep Answer(const String& Caption) {
  return [Caption](TCustomForm* Form) {
    auto* box = dynamic_cast<TZCLMessageDialog*>(Form);
    ASSERT_NE(box, nullptr) << "no message box";
    for (TZCLButton* b : box->VisibleButtons())
      if (b->GetCaption() == Caption) return TDialogDriver::Click(b);
    ADD_FAILURE() << "no button " << StringToUTF8(Caption);
  };
}

// The parameters typed in the script editor reach the counter only when the script is applied.
TEST(CustomProviderScripts, ScriptableCounterTakesItsParametersWithTheScript) {
  ASSERT_TRUE(GetCustomProviderScriptEditor()) << "the script editor is not installed";
  struct TCase {
    const Char* Answer;
    bool Applied;
  } cases[] = {{u"&Yes", true}, {u"&No", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Answer));
    Headless::RunUntilIdle();
    // Each pass needs its own counter, or the values applied after Yes would still be there when
    // No is tested.
    TOwned<TZSEScriptableOperatorCounter> counter(Create<TZSEScriptableOperatorCounter>(nullptr), &Free);
    counter->SetName(u"cnt");
    counter->SetModule(3);
    // The steps run in order across three dialogs: the editor opens the parameters, these are
    // filled in and confirmed, the editor takes a change to the script, Escape leaves it, and the
    // message box gets this case's answer.
    TDialogDriver driver({
        [](TCustomForm* form) {
          auto* editor = dynamic_cast<TZEPHSEScriptEditorForm*>(form);
          ASSERT_NE(editor, nullptr);
          EXPECT_TRUE(editor->GetParamsButton()->GetVisible());
          TDialogDriver::Click(editor->GetParamsButton());
        },
        [](TCustomForm* form) {
          auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
          ASSERT_NE(query, nullptr);
          ASSERT_EQ(query->GetEditorCount(), 3);
          // Field 0 ends up as the module and field 2 as the hint; field 1 is left as it is.
          query->GetEditor(0)->SetText(u"7");
          query->GetEditor(2)->SetText(u"Steps");
          TDialogDriver::Key(VK_RETURN);
        },
        [](TCustomForm* form) {
          auto* editor = dynamic_cast<TZEPHSEScriptEditorForm*>(form);
          ASSERT_NE(editor, nullptr);
          // The parameters dialog took the focus with it.
          editor->GetEditor()->SetFocus();
          editor->GetEditor()->SetCaretPos(TPoint(0, 2));
          TDialogDriver::Type(u"// x\r");
        },
        [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); },
        Answer(c.Answer),
    });
    EXPECT_EQ(TZEPHSEScriptableOperatorCounterInfo::StaticClass()->EditParameters(nullptr, counter.get()), c.Applied);
    EXPECT_TRUE(driver.Done());
    // After No the module is still 3 and the hint empty, although 7 and Steps were confirmed with
    // Enter in the parameters dialog.
    EXPECT_EQ(counter->GetModule(), c.Applied ? 7 : 3);
    EXPECT_EQ(counter->GetHint(), c.Applied ? u"Steps" : u"");
  }
}

}  // namespace
