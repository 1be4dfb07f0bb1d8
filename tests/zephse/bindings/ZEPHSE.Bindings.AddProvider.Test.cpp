/*
 * Opens the dialog that picks a provider and checks its search, tabs, minimum size and the
 * component it hands back. Execute blocks in a modal loop, so a test prepares its work first: a
 * procedure queued for the main thread, which finds the dialog as the active form, or a
 * TDialogDriver whose steps run while the loop idles. The fixture supplies named, unnamed and
 * annotated providers and resets the remembered tab, which outlives a single run of the dialog.
 */
#include <gtest/gtest.h>

#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Bindings.AddProvider.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// A custom provider with notes, as the skin's own providers have.
class TNotedProvider : public TTestProvider {
 public:
  // The notes belong to this object, which frees them in its destructor. The group stored under
  // CustomGroup is what the dialog later shows in its group heading.
  TNotedProvider(const String& Name, const String& Group) : TTestProvider(nullptr, Name) {
    FNotes = Create<TZSEAnnotations>();
    FNotes->SetValue(u"CustomGroup", Group);
  }
  ~TNotedProvider() override { Free(FNotes); }
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    // The notes are asked first, so the provider answers for IZSEAnnotations without implementing
    // it; other interfaces fall through to the base class.
    if (DelegateQuery<IZSEAnnotations>(FNotes, IID, Obj)) return S_OK;
    return TTestProvider::QueryInterface(IID, Obj);
  }

 private:
  TZSEAnnotations* FNotes;
};

using TDialog = TZEPHSEBindingPropertyEditorAdd;

TDialog* ActiveDialog() { return dynamic_cast<TDialog*>(Screen->GetActiveForm()); }

String FocusedText(TDialog* D) {
  TZCLTreeListNode* node = D->GetList()->GetFocusedNode();
  // The placeholder tells a missing focus apart from a focused component with an empty name.
  return node ? static_cast<TComponent*>(node->Data)->GetName() : String(u"<none>");
}

// Calls the search handler directly, so the list is filtered on return and the test need not wait
// for the typing delay.
void Search(TDialog* D, const String& Text) {
  D->GetSearchEdit()->SetText(Text);
  D->edSearchSearch(nullptr);
}

class AddProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order is deliberately not alphabetical for the search test: zqVolumeBar comes before
    // zqVolume here, but after it in the sorted list. Providers[2] is zqTitle, the one match for
    // "zqT".
    for (const char16_t* name : {u"zqVolumeBar", u"zqVolume", u"zqTitle"})
      Providers.push_back(new TTestProvider(nullptr, name));
    Providers.push_back(new TTestProvider(nullptr, u""));
    Custom = new TNotedProvider(u"zqMeter", u"Meters");
    SkinManager()->GetProviders()->Add(Custom);
    TDialog::SetLastTab(0);
  }
  void TearDown() override {
    // Taken off the manager's list before it is freed, so that the list never holds a dangling
    // pointer.
    SkinManager()->GetProviders()->Remove(Custom);
    Free(Custom);
    for (TTestProvider* p : Providers) Free(p);
  }
  std::vector<TTestProvider*> Providers;
  TNotedProvider* Custom = nullptr;
};

TEST_F(AddProviderTest, SearchFocusesTheExactNameOrTheFirstAndEnterConfirms) {
  String exact, partial, none;
  // The starting values are the opposite of what is expected, so the checks after Execute fail if
  // the queued procedure stops early.
  Integer noneCount = -1;
  bool okWithoutMatch = true;
  TZCLMainThread::QueueProc([&] {
    TDialog* d = ActiveDialog();
    ASSERT_NE(d, nullptr);
    Search(d, u"zqVolume");
    exact = FocusedText(d);
    Search(d, u"ZQVOL");
    partial = FocusedText(d);
    Search(d, u"zq-nothing");
    none = FocusedText(d);
    noneCount = d->GetList()->GetRootNode()->GetChildrenCount();
    okWithoutMatch = d->GetOkButton()->GetEnabled();
    Word key = VK_RETURN;
    d->edSearchKeyDown(nullptr, key, {});  // nothing to confirm: the dialog stays
    Search(d, u"zqT");
    key = VK_RETURN;
    d->edSearchKeyDown(nullptr, key, {});
  });
  TComponent* chosen = nullptr;
  EXPECT_TRUE(TDialog::Execute(nullptr, chosen));
  EXPECT_EQ(exact, u"zqVolume");
  EXPECT_EQ(partial, u"zqVolume") << "the first in sorted order";
  EXPECT_EQ(none, u"<none>");
  EXPECT_EQ(noneCount, 0);
  EXPECT_FALSE(okWithoutMatch);
  EXPECT_EQ(chosen, Providers[2]);
}

// The dialog cannot be made smaller than 480 x 480, where its list and buttons still fit.
TEST_F(AddProviderTest, TheDialogKeepsItsMinimumSize) {
  TDialogDriver driver({[](TCustomForm* form) {
    form->SetBounds(form->GetLeft(), form->GetTop(), 200, 150);
    EXPECT_EQ(form->GetWidth(), 480);
    EXPECT_EQ(form->GetHeight(), 480);
    TDialogDriver::Key(VK_ESCAPE);
  }});
  TComponent* chosen = nullptr;
  EXPECT_FALSE(TDialog::Execute(nullptr, chosen));
  EXPECT_TRUE(driver.Done());
}

// Typed keys go to the search box's own edit window; Enter there confirms at once, also while
// the typed search still waits for its delay.
TEST_F(AddProviderTest, EnterTypedInTheSearchBoxConfirms) {
  // Text and Enter are separate steps, so the loop has handled the typed characters before Enter
  // arrives.
  TDialogDriver driver({[](TCustomForm*) { TDialogDriver::Type(u"zqT"); },
                        [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }});
  TComponent* chosen = nullptr;
  EXPECT_TRUE(TDialog::Execute(nullptr, chosen));
  EXPECT_EQ(chosen, Providers[2]);
  EXPECT_TRUE(driver.Done());
}

TEST_F(AddProviderTest, TabsFilterByKindAndTheCustomTabGroupsByNotes) {
  // Kinds and tab indexes differ: the custom provider is of kind 2 but is listed on tab 3.
  EXPECT_EQ(TDialog::KindOf(Custom), 2);
  EXPECT_EQ(TDialog::KindOf(Providers[0]), 0);
  TCustomForm* form = TCustomForm::CreateNew<TForm>(nullptr);
  EXPECT_EQ(TDialog::KindOf(form), 3);
  Free(form);
  String group;
  std::vector<String> names;
  TZCLMainThread::QueueProc([&] {
    TDialog* d = ActiveDialog();
    ASSERT_NE(d, nullptr);
    // All the named providers match "zq", so it is the tab alone that narrows the list to zqMeter.
    Search(d, u"zq");
    d->GetTabControl()->SetActiveIndex(3);
    d->tcGroupsTabChanged(nullptr, 3);
    TZCLTreeListNode* root = d->GetList()->GetRootNode();
    for (Integer i = 0; i < root->GetChildrenCount(); ++i)
      names.push_back(static_cast<TComponent*>(root->GetChild(i)->Data)->GetName());
    if (root->GetChildrenCount() > 0) d->lvProvidersGetNodeGroup(nullptr, root->GetChild(0), group);
    // The first Escape clears the search box, the second cancels.
    Headless::KeyPress(VK_ESCAPE);
    Headless::KeyPress(VK_ESCAPE);
  });
  TComponent* chosen = nullptr;
  EXPECT_FALSE(TDialog::Execute(nullptr, chosen));
  EXPECT_EQ(names, (std::vector<String>{u"zqMeter"}));
  EXPECT_EQ(group, u"Custom Providers - Meters");
  EXPECT_EQ(TDialog::GetLastTab(), 3) << "remembered also after Cancel";
  // A second run shows that the remembered tab is really applied when the dialog opens, not just
  // stored.
  Integer opened = -1;
  TZCLMainThread::QueueProc([&] {
    opened = ActiveDialog()->GetTabControl()->GetActiveIndex();
    Headless::KeyPress(VK_ESCAPE);
  });
  TDialog::Execute(nullptr, chosen);
  EXPECT_EQ(opened, 3);
}

}  // namespace
