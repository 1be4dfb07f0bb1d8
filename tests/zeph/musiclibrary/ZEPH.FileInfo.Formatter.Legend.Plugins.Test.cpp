// The macro legend as plugins reach it: through an action listener or a plugin's edit box. It is
// tested here because plugin objects need the running core, which the media test program does not
// start.
#include <gtest/gtest.h>

#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zeph/core/ZEPH.Core.Actions.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.Legend.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zeph/pluginui/ZEPH.Core.UI.Edits.h"

namespace {
// A plugin's action event handler: keeps the text it was handed.
class TPluginActionEvent : public TZCLUnknownObject, public IZEPHActionEvent {
  ZCL_CLASS(TPluginActionEvent, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZEPHActionEvent)
 public:
  void OnExecute(IInterface* Data) override { Text = PluginStringToStr(Data); }
  String Text;
};

TMenuItem* FindItem(TMenuItem* Parent, StringView Hint) {
  for (Integer i = 0; i < Parent->GetCount(); ++i) {
    if (Parent->GetItem(i)->GetHint() == Hint) return Parent->GetItem(i);
    if (TMenuItem* found = FindItem(Parent->GetItem(i), Hint)) return found;
  }
  return nullptr;
}
// Leaves the legend's menu loop on its first idle turn.
struct TMenuCloser {
  TZCLPopupMenu* Menu;
  explicit TMenuCloser(TZCLPopupMenu* AMenu) : Menu(AMenu) { Application->OnIdle = TIdleEvent(this, &TMenuCloser::Idle); }
  ~TMenuCloser() { Application->OnIdle = nullptr; }
  void Idle(TObject*, bool& Done) {
    Done = false;
    if (TZCLMenuPopupWindow* w = Menu->GetMenuWindow(); w != nullptr && w->GetLooper() != nullptr)
      w->GetLooper()->CloseMenu(nullptr);
  }
};
}  // namespace

TEST(FormatterLegendPlugins, ChosenMacroGoesToTheActionListenerOrThePluginsEdit) {
  TZEPHFileInfoFormatterLegend* legend = TZEPHFileInfoFormatterLegend::Instance();
  TMenuCloser closer(legend);
  const TRect rect(10, 10, 50, 30);
  // Not reference-counted: freed at the end.
  auto* action = Create<TPluginActionEvent>();
  legend->Popup(rect, static_cast<IZEPHActionEvent*>(action), nullptr);
  TMenuItem* parentDir = FindItem(legend->GetItems(), u"%FileParentDir(..)");
  ASSERT_NE(parentDir, nullptr);
  parentDir->Click();
  EXPECT_EQ(action->Text, u"%FileParentDir()");

  TForm* form = TCustomForm::CreateNew<TForm>(nullptr);
  IPtr<TZEPHUIEditControl> edit(Create<TZEPHUIEditControl>(nullptr, form));
  edit->AsControl()->SetParent(form);
  auto* inner = static_cast<TZCLEdit*>(edit->AsControl());
  inner->SetText(u"[old]");
  inner->SetSelStart(1);
  inner->SetSelLength(3);
  legend->Popup(rect, static_cast<IZEPHUIEdit*>(edit.get()), nullptr);
  TMenuItem* mark = FindItem(legend->GetItems(), u"%Mark");
  ASSERT_NE(mark, nullptr);
  mark->Click();
  EXPECT_EQ(inner->GetText(), u"[%Mark]");
  legend->PopupFor(0, 0, nullptr, nullptr);  // lets go of the listener
  edit = nullptr;
  Free(form);
  Free(action);
}
