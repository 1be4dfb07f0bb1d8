/*
 * Runs the editor inside a test: SetUp prepares the clock, settings and modal hook, StartEditor
 * builds the windows, and TearDown undoes both. The hook is in place before the windows are
 * created, so a dialog raised during start-up also ends up in Modals.
 */
#include "program/ProgramFixture.h"

#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zse/engine/ZSE.ErrorDialog.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

// The texts a window shows, its children's included.
void CollectTexts(TWinControl* Control, String& Text) {
  for (Integer i = 0; i < Control->GetControlCount(); ++i) {
    TControl* child = Control->GetControl(i);
    // Skips the whole subtree, even children whose own flag is still set.
    if (!child->GetVisible()) continue;
    if (auto* report = dynamic_cast<TZCLMemo*>(child)) {
      Text += u" " + report->GetText();  // once: not again through its inner memo
      continue;
    }
    if (const String caption = child->GetText(); !caption.empty())
      Text += u" " + caption;
    if (auto* container = dynamic_cast<TWinControl*>(child)) CollectTexts(container, Text);
  }
}

}  // namespace

void TProgramTest::SetUp() {
  THeadlessTest::SetUp();
  SetClock(&Clock);
  UIAnimationsEnabled = false;
  // Not a first run: no language question.
  CoreConfigGetIniFile()->Clear();
  CoreConfigGetIniFile()->WriteBool(u"SkinEditor", u"Rulers", true);
  Application->OnModalBegin = {this, &TProgramTest::ModalBegin};
}

void TProgramTest::ModalBegin(TObject*) {
  // Deferred, so the active form is looked up when the queue runs, not while the modal start is
  // being announced.
  TZCLMainThread::QueueProc([this] {
    if (TCustomForm* form = Screen->GetActiveForm(); form && form->GetFormState().Contains(fsModal)) {
      // A TFoo captioned "Error" with a label "Bad file" gives "TFoo Error: Bad file".
      String text = form->ClassName() + u" " + form->GetCaption() + u":";
      CollectTexts(form, text);
      Modals.push_back(text);
      form->SetModalResult(mrCancel);
    }
  });
}

void TProgramTest::TearDown() {
  // Freed while the hook is still set, so a dialog raised here is cancelled too.
  FreeEditorWindows(Windows);
  SkinManager()->UnloadSkin();
  Application->OnModalBegin = {};
  // Queued procedures capture this fixture, so they must run before it is destroyed.
  RunUntilIdle();
  UIAnimationsEnabled = true;
  SetClock(nullptr);
  THeadlessTest::TearDown();
}

void TProgramTest::StartEditor(const String& FileName) {
  // A copy, so FileName does not carry over to the next test.
  TEditorStartOptions options = ProgramStartOptions();
  options.FileName = FileName;
  CreateEditorWindows(options, Windows);
  Windows.MainForm->SetBounds(0, 0, 1280, 800);
  Windows.MainForm->Show();
  RunUntilIdle();
}

void TProgramTest::RunUntilIdle() { Headless::RunUntilIdle(); }
