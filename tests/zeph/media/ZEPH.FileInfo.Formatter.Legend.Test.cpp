/*
 * Opens the macro legend, a popup menu grouped by category, and checks its items and where a
 * chosen macro goes: to a handler or into an edit box. Opening the menu runs a loop that returns
 * only once the menu is closed, so each test sets up a TMenuCloser before opening it. The items
 * remain after closing, which lets the tests look them up by hint and click them. The legend is a
 * single shared instance, as are the language file and its folder, so a test that changes those
 * puts them back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/TestSupport.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.StdCtrls.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Edit.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zeph/core/ZEPH.Core.Actions.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/pluginui/ZEPH.Core.UI.Edits.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.Legend.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.Service.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"

namespace {
struct TInserted {
  String Text;
  void Handle(TObject*, const String& Value) { Text = Value; }
};

// An edit box drawn at 144 DPI.
class TDpiEdit : public TEdit, public IZCLCurrentDpi {
  ZCL_CLASS(TDpiEdit, TEdit)
  RTL_INTERFACES(TEdit, IZCLCurrentDpi)
 public:
  using TEdit::TEdit;
  Integer GetCurrentDpi() override { return 144; }
};

// Leaves the legend's menu loop on its first idle turn, noting what the open window listed.
struct TMenuCloser {
  TZCLPopupMenu* Menu;
  int Shown = 0;
  Integer Listed = 0;
  // Takes the application's one idle handler, bound to this object's address; the destructor has
  // to release it before the closer goes out of scope.
  explicit TMenuCloser(TZCLPopupMenu* AMenu) : Menu(AMenu) { Application->OnIdle = TIdleEvent(this, &TMenuCloser::Idle); }
  ~TMenuCloser() { Application->OnIdle = nullptr; }
  void Idle(TObject*, bool& Done) {
    // Asks for further idle turns; otherwise the loop could wait for a message and the menu would
    // stay open.
    Done = false;
    TZCLMenuPopupWindow* window = Menu->GetMenuWindow();
    // The first turns may come before the window and its looper exist.
    if (window == nullptr || window->GetLooper() == nullptr) return;
    ++Shown;
    // Read while the window is still open, before the loop is told to end.
    Listed = window->GetCount();
    window->GetLooper()->CloseMenu(nullptr);
  }
};

// Goes depth first and compares hints, because a caption also carries bold tags and maybe a
// description. Gives null when nothing matches.
TMenuItem* FindItem(TMenuItem* Parent, StringView Hint) {
  for (Integer i = 0; i < Parent->GetCount(); ++i) {
    if (Parent->GetItem(i)->GetHint() == Hint) return Parent->GetItem(i);
    if (TMenuItem* found = FindItem(Parent->GetItem(i), Hint)) return found;
  }
  return nullptr;
}
}  // namespace

TEST(FormatterLegend, ListsMacrosByCategoryAndInsertsTheChosenOne) {
  TZEPHFileInfoFormatterLegend* legend = TZEPHFileInfoFormatterLegend::Instance();
  TMenuCloser closer(legend);
  TInserted inserted;
  legend->PopupFor(10, 10, nullptr, TZEPHLegendInsertEvent(&inserted, &TInserted::Handle));
  TMenuItem* root = legend->GetItems();
  ASSERT_GT(root->GetCount(), 3);
  // Aliases are not listed; categories come in order.
  EXPECT_EQ(FindItem(root, u"%M"), nullptr);
  TMenuItem* mark = FindItem(root, u"%Mark");
  ASSERT_NE(mark, nullptr);
  // Without a language file the caption is the bare macro name, and the category shows its number
  // instead of a name.
  EXPECT_EQ(mark->GetCaption(), u"[B]%Mark[/B]");
  EXPECT_EQ(mark->GetParent()->GetCaption(), u"20");
  TMenuItem* parentDir = FindItem(root, u"%FileParentDir(..)");
  ASSERT_NE(parentDir, nullptr);
  // The dots in the listed name only mark an argument; the inserted text has empty brackets.
  parentDir->Click();
  EXPECT_EQ(inserted.Text, u"%FileParentDir()");
  mark->Click();
  EXPECT_EQ(inserted.Text, u"%Mark");
  // Opening again rebuilds the same items.
  const Integer count = root->GetCount();
  legend->Popup(0, 0);
  EXPECT_EQ(root->GetCount(), count);
  // With no macro name the text stands alone, without its accelerator mark.
  EXPECT_EQ(LegendItemText(u"", u"&Title"), u"Title");
}

TEST(FormatterLegend, TheEnglishFileNamesTheCategoriesAndDescribesEveryMacro) {
  // Restored at the end, since the captions expected by other tests depend on no language being
  // loaded.
  const String saved = GetLangsFolder();
  SetLangsFolder(UTF8ToString(FixturePath("../Langs/")));
  LangFile()->LoadFromFile(u"English.lng");
  TZEPHFileInfoFormatterLegend* legend = TZEPHFileInfoFormatterLegend::Instance();
  TMenuCloser closer(legend);
  legend->Popup(0, 0);
  TMenuItem* root = legend->GetItems();
  TMenuItem* mark = FindItem(root, u"%Mark");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->GetCaption(), u"[B]%Mark[/B] - mark");
  EXPECT_EQ(mark->GetParent()->GetCaption(), u"Library");
  for (Integer i = 0; i < root->GetCount(); ++i) {
    TMenuItem* category = root->GetItem(i);
    // A leading digit means the category fell back to its number. The empty test comes first so
    // that no character is read from an empty caption.
    EXPECT_FALSE(category->GetCaption().empty() || IsDigit(category->GetCaption()[0]))
        << StringToUTF8(category->GetCaption());
    // A caption that is nothing but the bold name means the macro has no description.
    for (Integer j = 0; j < category->GetCount(); ++j)
      EXPECT_NE(category->GetItem(j)->GetCaption(), u"[B]" + category->GetItem(j)->GetHint() + u"[/B]");
  }
  LangFile()->Clear();
  LangFile()->SetFileName(String());
  SetLangsFolder(saved);
}

TEST(FormatterLegend, ChosenMacroReplacesTheSelectionOfTheTargetEdit) {
  TEdit* edit = Create<TEdit>(nullptr);
  edit->SetText(u"[old]");
  // Selects "old" and leaves the brackets outside the selection.
  edit->SetSelStart(1);
  edit->SetSelLength(3);
  EXPECT_FALSE(InsertIntoEdit(u"x", nullptr));  // nothing has the focus
  TZEPHFileInfoFormatterLegend* legend = TZEPHFileInfoFormatterLegend::Instance();
  TMenuCloser closer(legend);
  legend->PopupForControl(edit, TPoint(5, 5), nullptr);
  TMenuItem* item = FindItem(legend->GetItems(), u"%FileParentDir(..)");
  ASSERT_NE(item, nullptr);
  item->Click();
  EXPECT_EQ(edit->GetText(), u"[%FileParentDir()]");
  // The 16 inserted characters start at 1, so the caret ends at 17, before the closing bracket;
  // the next insert goes there.
  EXPECT_EQ(edit->GetSelStart(), 17);
  EXPECT_TRUE(InsertIntoEdit(u"!", edit));
  EXPECT_EQ(edit->GetText(), u"[%FileParentDir()!]");
  Free(edit);
  // Freeing the edit also clears the legend's target, so no pointer to it is left behind.
  EXPECT_EQ(legend->GetTarget(), nullptr);
}

TEST(FormatterLegend, ServiceShowsTheLegendOnTheMainThreadForKnownFactories) {
  IPtr<IZEPHServiceFileInfoFormatterUtils> utils(Create<TZEPHFileInfoFormatterService>());
  TMenuCloser closer(TZEPHFileInfoFormatterLegend::Instance());
  const TRect rect(10, 10, 50, 30);
  EXPECT_EQ(utils->ShowMacrosLegend(rect, 0, nullptr), S_OK);
  EXPECT_GT(TZEPHFileInfoFormatterLegend::Instance()->GetItems()->GetCount(), 3);
  // Factory 0 is registered, 7 is not.
  EXPECT_EQ(utils->ShowMacrosLegend(rect, 7, nullptr), E_INVALIDARG);
  HRESULT fromWorker = S_OK;
  // The join comes before the result is read; a call from another thread is refused, not passed on
  // to the main one.
  std::thread([&] { fromWorker = utils->ShowMacrosLegend(rect, 0, nullptr); }).join();
  EXPECT_EQ(fromWorker, E_ACCESSDENIED);
}

TEST(FormatterLegend, TakesTheTargetsDpiElseTheMonitors) {
  TDpiEdit* edit = Create<TDpiEdit>(nullptr);
  TZEPHFileInfoFormatterLegend* legend = TZEPHFileInfoFormatterLegend::Instance();
  TMenuCloser closer(legend);
  // The edit reports its own DPI through IZCLCurrentDpi, which goes before that of the monitor;
  // with no target, the monitor at the given point decides.
  legend->PopupForControl(edit, TPoint(5, 5), nullptr);
  EXPECT_EQ(legend->GetDPI(), 144);
  EXPECT_EQ(legend->GetCurrentDpi(), 144);
  legend->PopupFor(5, 5, nullptr, nullptr);
  EXPECT_EQ(legend->GetDPI(), GetMonitorDPIAtPoint(TPoint(5, 5)));
  Free(edit);
}

TEST(FormatterLegend, OpensAMenuWindowWithBoldMacroNames) {
  TZEPHFileInfoFormatterLegend* legend = TZEPHFileInfoFormatterLegend::Instance();
  EXPECT_TRUE(legend->GetStyle()->GetAllowTextFormatting());
  TMenuCloser closer(legend);
  legend->PopupFor(20, 20, nullptr, nullptr);
  // PopupFor has returned, so the loop is over; one counted turn means the window was really up
  // and closed at the first request.
  EXPECT_EQ(closer.Shown, 1);
  EXPECT_EQ(closer.Listed, legend->GetItems()->GetCount());
  EXPECT_GT(closer.Listed, 3);
  EXPECT_FALSE(legend->IsShown());
}
