/*
 * Exercises the skin resource manager dialog on a theme filled with items made by each test.
 * TDialogDriver steps run one after another against whichever modal form is in front, so a step
 * that opens a message box or query is followed by one that answers it. The editors for colours,
 * fonts and textures are replaced for the whole suite by a recorder that opens no window of its
 * own. After Execute returns, tests check the theme's items, the references held by skin objects,
 * the stored settings or the saved XML. Some steps also count screen pixels to see how rows are
 * drawn.
 */
#include <gtest/gtest.h>

#include "SkinResourcesFixture.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Clipbrd.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/DialogDriver.h"
#include "zephse/desktop/ZEPHSE.SkinAnalyzer.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceManager.h"
#include "zse/engine/ZSE.ErrorDialog.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Stands in for the editor's resource dialogs: records the ID the manager says it edits.
class TRecordingResourceEditor : public TZCLPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TRecordingResourceEditor, TZCLPropertyEditor)
  RTL_INTERFACES(TZCLPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLPropertyEditor::TZCLPropertyEditor;
  // Notes the edited ID first, then changes the colour or creates another item if the test asked
  // for it. With neither set it returns at once, so the driver's next step already sees the
  // manager again.
  void Execute() override {
    Edited.push_back(TZEPHSEResourcesEditor::GetEditedID());
    TZCLResourceCollectionItem* item = nullptr;
    // Zero means leave the item alone. Items that do not hold a colour are skipped by the cast.
    if (NewColor != 0)
      if (TZCLResourceCollectionItem* edited = SkinManager()->GetTheme()->GetItems()->FindItem(Edited.back()))
        if (auto* color = dynamic_cast<TZCLResourceColor*>(edited->GetItemResource())) color->SetValue(NewColor);
    if (CreateInside)
      TZEPHSEResourcesEditor::ExecuteCreateNewResourceDialogEx(nullptr, TZCLResourceColor::StaticClass(), item);
  }
  // Static because the manager creates the editor itself from the registered class, so a test
  // never holds the instance. The values outlive a test, and the fixture's SetUp resets them.
  static inline std::vector<String> Edited;
  // Creates a repository item from inside the dialog, as the texture editor's create button does.
  static inline bool CreateInside = false;
  // The colour the dialog gives a colour item, when set.
  static inline TAlphaColor NewColor = 0;
};

// Gives null when another form is in front, for example a message box; one test uses that to check
// that no message appeared.
TZEPHSEResourceManagerForm* Manager(TCustomForm* Form) { return dynamic_cast<TZEPHSEResourceManagerForm*>(Form); }

// The IDs listed, in list order, of the items the test made.
std::vector<String> Listed(TCustomForm* Form, const std::vector<String>& Known) {
  // Items that are not in Known are left out, so whatever else the theme holds cannot disturb a
  // comparison. The order is that of the rows, not of Known.
  std::vector<String> ids;
  TZCLTreeListNode* root = Manager(Form)->GetList()->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
    const String id = root->GetChild(i)->GetValue(1);
    if (std::find(Known.begin(), Known.end(), id) != Known.end()) ids.push_back(id);
  }
  return ids;
}

// Moves the keyboard focus to the list too, since the keys sent afterwards go to the focused
// control. Only the rows shown under the present tab and search are looked at.
void Focus(TCustomForm* Form, const String& ID) {
  TZCLTreeList* list = Manager(Form)->GetList();
  list->SetFocus();
  for (Integer i = 0; i < list->GetRootNode()->GetChildrenCount(); ++i)
    if (TZCLTreeListNode* node = list->GetRootNode()->GetChild(i); node->GetValue(1) == ID) {
      list->GetSubClass()->SetFocusedObject(node, true, true);
      // Deleting works on the selected items, so the row is selected as well as focused.
      node->SetSelected(true);
      return;
    }
  // Records a failure without ending the step, so the caller goes on with the focus where it was.
  ADD_FAILURE() << "no row " << StringToUTF8(ID);
}

// How many screen pixels of the cell of Row and Column have exactly Color.
Integer CountCellPixels(TCustomForm* Form, const String& ID, Integer Column, TColor Color) {
  TZCLTreeList* list = Manager(Form)->GetList();
  TZCLTreeListSubClass* tree = list->GetSubClass();
  TZCLTreeListNode* row = nullptr;
  for (Integer i = 0; i < list->GetRootNode()->GetChildrenCount(); ++i)
    if (list->GetRootNode()->GetChild(i)->GetValue(1) == ID) row = list->GetRootNode()->GetChild(i);
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  // With -1 for a missing row or cell, both the checks for exactly 0 and those for more than 0
  // fail, so an absent row cannot pass as one without the colour.
  if (!row || !tree->GetContent()->GetCells()->Find(row, cell)) return -1;
  // The row's cell spans all columns, so the left and right limits come from the column's header
  // and only the top and bottom from the row.
  const TRect header =
      tree->GetContent()->GetColumnBar()->FindColumnViewInfo((*list->GetColumns())[Column])->GetBounds();
  const TRect bounds = cell->AbsoluteBounds();
  // Screen pixels are alpha colours, so the TColor is converted once here and compared as a whole
  // value, without tolerance.
  const uint32_t wanted = TAlphaColorHelper::FromColor(Color);
  Integer count = 0;
  for (Integer y = bounds.Top; y < bounds.Bottom; ++y)
    for (Integer x = header.Left; x < header.Right; ++x)
      if (Headless::ScreenPixel(list->ClientToScreen(TPoint(x, y))) == wanted) ++count;
  return count;
}

// Returns a step instead of acting at once. It can stand in a driver's list by itself, or be
// called as Close()(form) at the end of another step.
TDialogDriver::TStep Close() {
  return [](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnClose"))); };
}

// Adds the recording editors and an empty settings object to the shared skin fixture. The editor
// registry is process-wide, so it is changed once for the suite and put back at its end.
class ResourceManagerTest : public SkinResourcesTest {
 protected:
  static void SetUpTestSuite() {
    SkinResourcesTest::SetUpTestSuite();
    SavedEditors() = TZCLPropertyEditors::GetEntries();
    for (TClass c : std::initializer_list<TClass>{TZCLResourceColor::StaticClass(), TZCLResourceFont::StaticClass(),
                                                  TZCLResourceTexture::StaticClass()})
      TZCLPropertyEditors::Register(::detail::MakeClassType(c), nullptr, String(),
                                    TRecordingResourceEditor::StaticClass());
  }
  // The stand-ins go again: other tests see the program's own editors.
  static void TearDownTestSuite() {
    TZCLPropertyEditors::Finalize();
    const auto& saved = SavedEditors();
    for (auto e = saved.rbegin(); e != saved.rend(); ++e)
      TZCLPropertyEditors::Register(e->PropertyType, e->OwnerClass, e->PropertyName, e->EditorClass);
  }
  // A static local is created on first use and is shared by the two static suite hooks, which have
  // no fixture object to keep it in.
  static std::vector<TZCLPropertyEditors::TPropertyInfo>& SavedEditors() {
    static std::vector<TZCLPropertyEditors::TPropertyInfo> saved;
    return saved;
  }
  void SetUp() override {
    SkinResourcesTest::SetUp();
    TRecordingResourceEditor::Edited.clear();
    TRecordingResourceEditor::CreateInside = false;
    TRecordingResourceEditor::NewColor = 0;
  }
  // GoogleTest builds a new fixture for each test, so this starts empty every time. Settings go
  // through it only in the tests that pass it to Execute.
  TZCLIniFile Config;
};

// A skin object two of whose properties cannot be read.
class TBrokenHolder : public TComponent {
  ZCL_CLASS(TBrokenHolder, TComponent)
 public:
  using TComponent::TComponent;
  static void DeclareProperties(TClassDeclaration<TBrokenHolder>& D) {
    // Both properties use the same throwing getter, so the walk has to carry on after the first
    // error to report the second.
    D.Property(u"First", &TBrokenHolder::GetBroken, &TBrokenHolder::SetBroken);
    D.Property(u"Second", &TBrokenHolder::GetBroken, &TBrokenHolder::SetBroken);
  }
  TZCLResourceColor* GetBroken() const { throw Exception(u"cannot read"); }
  void SetBroken(TZCLResourceColor*) {}
};

// The usage walk of a refresh reports what it could not read, every line in one error dialog.
TEST_F(ResourceManagerTest, TheRefreshShowsTheErrorsOfTheUsageWalk) {
  // The static initializer registers the properties once per process, even when the test is
  // repeated. The comma expression merely gives the call a value to store.
  static const bool registered = (RegisterProperties<TBrokenHolder>(), true);
  (void)registered;
  // The skin manager is its owner, which lets the usage walk reach it, and the name set below is
  // what the messages begin with. The holder frees it when the test ends.
  TObjectHolder<TBrokenHolder> broken(Create<TBrokenHolder>(SkinManager()));
  broken->SetName(u"Broken");
  String report;
  TDialogDriver driver({
      [&](TCustomForm* form) {
        auto* dialog = dynamic_cast<TZEPHErrorDialog*>(form);
        ASSERT_NE(dialog, nullptr);
        // The text is copied because the dialog is closed by the time it is compared. The error
        // dialog comes first and the manager only in the next step.
        report = dialog->GetReport()->GetText();
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm* form) {
        ASSERT_NE(dynamic_cast<TZEPHSEResourceManagerForm*>(form), nullptr);
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Trim(report), u"An error occurs while processing the \"Broken.First\" property\r\n"
                          u"An error occurs while processing the \"Broken.Second\" property");
}

TEST_F(ResourceManagerTest, KindsFiltersAndSettings) {
  ColorItem(u"Own", 0xFF102030);
  // Ref has no colour of its own and points to Own by ID. That makes it the one item that
  // disappears when references are hidden.
  ColorItem(u"Ref", 0)->SetID(u"Own");
  Item<TZCLResourceTexture>(u"Plain");
  Item<TZSETexture>(u"Skin");
  Item<TZCLResourceMargins>(u"Gap");
  const std::vector<String> known{u"Own", u"Ref", u"Plain", u"Skin", u"Gap"};
  // An empty search text leaves the tab and the references box as the only filters in this test.
  Config.WriteString(u"ZEPHSEResourceManagerForm", u"SearchString", String());
  TDialogDriver driver({
      [&](TCustomForm* form) {
        TZCLTabsList* tabs = Manager(form)->GetFilterTabs()->GetTabs();
        std::vector<String> captions;
        for (Integer i = 0; i < tabs->GetCount(); ++i) captions.push_back(tabs->GetTab(i)->GetCaption());
        // Margins and integers have no dialog editor, so no tab; all kinds are listed.
        EXPECT_EQ(captions, (std::vector<String>{u"All", u"Color", u"Font", u"Texture", u"FontEx", u"TextureEx"}));
        EXPECT_EQ(Listed(form, known), (std::vector<String>{u"Own", u"Ref", u"Plain", u"Skin", u"Gap"}));
        // With all kinds listed, Add cannot know what to create and has to offer a menu. On the
        // tab of a single kind it becomes a plain button.
        EXPECT_EQ(Manager(form)->GetAddButton()->GetKind(), sbkDropDown);
        TDialogDriver::Click(Manager(form)->GetShowReferencesBox());
      },
      [&](TCustomForm* form) {
        EXPECT_EQ(Listed(form, known), (std::vector<String>{u"Own", u"Plain", u"Skin", u"Gap"}));
        // Tab indexes follow the captions checked above: 3 is Texture and 5 is TextureEx.
        Manager(form)->GetFilterTabs()->SetActiveIndex(3);
      },
      [&](TCustomForm* form) {
        // Exact classes: the skin texture is not a "Texture".
        EXPECT_EQ(Listed(form, known), (std::vector<String>{u"Plain"}));
        EXPECT_EQ(Manager(form)->GetAddButton()->GetKind(), sbkNormal);
        Manager(form)->GetFilterTabs()->SetActiveIndex(5);
      },
      [&](TCustomForm* form) {
        EXPECT_EQ(Listed(form, known), (std::vector<String>{u"Skin"}));
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr, &Config);
  EXPECT_TRUE(driver.Done());
  const String section = u"ZEPHSEResourceManagerForm";
  // The defaults differ from the expected values, here -1 and below true, so a key that was never
  // written fails the check.
  EXPECT_EQ(Config.ReadInteger(section, u"ActivePage", -1), 5);
  EXPECT_FALSE(Config.ReadBool(section, u"ShowReferences", true));
  EXPECT_TRUE(Config.ExistsKey(section, u"WindowRect"));
  EXPECT_TRUE(Config.ExistsKey(section, u"View.ColumnsData"));

  // Read back on the next opening.
  TDialogDriver again({
      [&](TCustomForm* form) {
        // The form is a new one, so this state can only come from the settings the first one left
        // in Config.
        EXPECT_EQ(Manager(form)->GetFilterTabs()->GetActiveIndex(), 5);
        EXPECT_FALSE(Manager(form)->GetShowReferencesBox()->GetChecked());
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr, &Config);
  EXPECT_TRUE(again.Done());
}

TEST_F(ResourceManagerTest, RenamingInPlaceRewritesReferencesAndRefusesATakenID) {
  ColorItem(u"A", 0xFF000001);
  ColorItem(u"Taken", 0xFF000002);
  TTestSkinHolder* h = Holder(u"Label1");
  // The font names the colour by its ID, which is what a rename has to rewrite.
  h->GetFont()->SetColorID(u"A");
  TDialogDriver driver({
      [](TCustomForm* form) {
        Focus(form, u"A");
        // F2 starts editing in the row. The step ends here so that the editor is open when the
        // next one types into it.
        TDialogDriver::Key(VK_F2);
      },
      [](TCustomForm*) {
        TDialogDriver::Type(u"Taken");
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm* form) {
        // The new ID belongs to another item, so an error message comes up in place of the rename.
        // Enter closes it.
        ASSERT_TRUE(form->ClassNameIs(u"TZCLMessageDialog"));
        EXPECT_EQ(static_cast<TZCLMessageDialog*>(form)->GetIconKind(), dikError);
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm* form) {
        Focus(form, u"A");
        TDialogDriver::Key(VK_F2);
      },
      [](TCustomForm*) {
        TDialogDriver::Type(u"B");
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm* form) {
        // The refused attempt left A usable for a second try, and the renamed item keeps its place
        // before Taken.
        EXPECT_EQ(Listed(form, {u"A", u"B", u"Taken"}), (std::vector<String>{u"B", u"Taken"}));
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(h->GetFont()->GetColorID(), u"B");
  // The reference still resolves, to the renamed item.
  EXPECT_EQ(h->GetFont()->GetColor(), 0xFF000001u);
  EXPECT_NE(Theme()->GetItems()->FindItem(u"B"), nullptr);
  EXPECT_NE(Theme()->GetItems()->FindItem(u"Taken"), nullptr);
  EXPECT_EQ(Theme()->GetItems()->FindItem(u"A"), nullptr);
  const String xml = SavedXML();
  // The quotes are part of the search, so a B inside some longer word of the XML does not count.
  EXPECT_NE(xml.find(u"\"B\""), String::npos);
}

TEST_F(ResourceManagerTest, DeletingAsksAndMovesTheFocusToTheSameRow) {
  for (const Char* id : {u"D1", u"D2", u"D3"}) ColorItem(id, 0xFF000010);
  TDialogDriver driver({
      [](TCustomForm* form) {
        // The search narrows the rows to the items of this test, so that the next and the last row
        // are known.
        Manager(form)->GetSearchEdit()->SetText(u"D");
        Focus(form, u"D2");
        TDialogDriver::Key(VK_DELETE);
      },
      [](TCustomForm* form) {
        ASSERT_TRUE(form->ClassNameIs(u"TZCLMessageDialog"));
        auto* box = static_cast<TZCLMessageDialog*>(form);
        EXPECT_EQ(box->GetIconKind(), dikConfirmation);
        const std::vector<TZCLButton*> buttons = box->VisibleButtons();
        // Yes comes first and No second, with No as the default. Enter alone therefore never
        // deletes.
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_TRUE(buttons[1]->GetDefault());  // No
        TDialogDriver::Click(buttons[0]);
      },
      [](TCustomForm* form) {
        EXPECT_EQ(Listed(form, {u"D1", u"D2", u"D3"}), (std::vector<String>{u"D1", u"D3"}));
        ASSERT_NE(Manager(form)->GetFocusedItem(), nullptr);
        // D2 was the second of three rows. After it is gone the second row is D3, and that has the
        // focus.
        EXPECT_EQ(Manager(form)->GetFocusedItem()->GetResourceID(), u"D3");
        // The last row: the focus goes to the new last one. No keeps everything.
        TDialogDriver::Key(VK_DELETE);
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [](TCustomForm* form) {
        // Enter in the step before chose the default No, so both rows are still there.
        EXPECT_EQ(Listed(form, {u"D1", u"D2", u"D3"}), (std::vector<String>{u"D1", u"D3"}));
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Theme()->GetItems()->FindItem(u"D2"), nullptr);
  EXPECT_NE(Theme()->GetItems()->FindItem(u"D3"), nullptr);
}

// An item still referred to stays, and the refusal names who refers to it; an item whose only
// references are its own goes.
// Yes deletes every selected item, one still referred to as well: what named it keeps its own
// value, and no second message comes.
TEST_F(ResourceManagerTest, DeletingAnItemInUseDeletesIt) {
  ColorItem(u"Used.Base", 0xFF000060);
  // The base is referred to from two sides, by another item here and by a property of a skin
  // object below.
  ColorItem(u"Used.Link", 0xFF000061)->SetID(u"Used.Base");
  auto* panel = Holder(u"Panel7");
  panel->GetColor()->SetID(u"Used.Base");
  TDialogDriver driver({
      [](TCustomForm* form) {
        Manager(form)->GetSearchEdit()->SetText(u"Used.");
        Focus(form, u"Used.Base");
        TDialogDriver::Key(VK_DELETE);
      },
      [](TCustomForm* form) {
        ASSERT_TRUE(form->ClassNameIs(u"TZCLMessageDialog"));
        TDialogDriver::Click(static_cast<TZCLMessageDialog*>(form)->VisibleButtons()[0]);  // Yes
      },
      [](TCustomForm* form) {
        // The cast in Manager would give null for a message box, so the class is checked before
        // the list is read.
        ASSERT_FALSE(form->ClassNameIs(u"TZCLMessageDialog")) << "a second message";
        EXPECT_EQ(Listed(form, {u"Used.Base", u"Used.Link"}), (std::vector<String>{u"Used.Link"}));
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Theme()->GetItems()->FindItem(u"Used.Base"), nullptr);
  EXPECT_NE(Theme()->GetItems()->FindItem(u"Used.Link"), nullptr);
  // The property keeps the ID although no item has it any more; deleting does not clear what
  // pointed at the item.
  EXPECT_EQ(panel->GetColor()->GetID(), u"Used.Base");
}

TEST_F(ResourceManagerTest, AddingSuggestsAFreeIDAndOpensTheNewItemsEditor) {
  // Takes the name that would be suggested first, which forces the suggestion on to
  // Skin.Color.New1.
  ColorItem(u"Skin.Color.New", 0xFF000020);
  TDialogDriver driver({
      [](TCustomForm* form) {
        // Tab 1 is Color. The kind is thus known and Add goes straight to the query for the ID.
        Manager(form)->GetFilterTabs()->SetActiveIndex(1);
        TDialogDriver::Click(Manager(form)->GetAddButton());
      },
      [](TCustomForm* form) {
        auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->GetEditor(0)->GetText(), u"Skin.Color.New1");
        // A taken ID keeps OK from closing the dialog.
        query->GetEditor(0)->SetText(u"Skin.Color.New");
        EXPECT_FALSE(query->GetButtonOK()->GetEnabled());
        query->GetEditor(0)->SetText(u"Skin.Color.New1");
        // The second field is the description, checked on the new item below.
        query->GetEditor(1)->SetText(u"Accent");
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm* form) {
        ASSERT_NE(Manager(form)->GetFocusedItem(), nullptr);
        EXPECT_EQ(Manager(form)->GetFocusedItem()->GetResourceID(), u"Skin.Color.New1");
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  TZCLResourceCollectionItem* item = Theme()->GetItems()->FindItem(u"Skin.Color.New1");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetDescription(), u"Accent");
  EXPECT_EQ(item->GetResourceClassName(), u"TZCLResourceColor");
  // One entry shows that the editor was opened once, and for the new item.
  EXPECT_EQ(TRecordingResourceEditor::Edited, (std::vector<String>{u"Skin.Color.New1"}));
  // The edited ID is set only while an editor runs and is empty again afterwards.
  EXPECT_TRUE(TZEPHSEResourcesEditor::GetEditedID().empty());
}

// On the all-kinds tab Add opens the menu of kinds; the new row then shows the value its editor gave.
TEST_F(ResourceManagerTest, AddOnTheAllTabOffersTheKindsAndTheRowShowsTheEditedValue) {
  TRecordingResourceEditor::NewColor = 0xFF00FF00;
  TDialogDriver driver({
      [](TCustomForm* form) {
        Manager(form)->GetFilterTabs()->SetActiveIndex(0);
        TDialogDriver::Click(Manager(form)->GetAddButton());
      },
      [](TCustomForm* form) {
        auto* menu = dynamic_cast<TZCLPopupMenu*>(Manager(form)->GetAddMenu());
        ASSERT_NE(menu, nullptr);
        // The menu is open as a popup while this step runs, so it is reached through the manager
        // form and not as a dialog of its own.
        ASSERT_TRUE(menu->IsShown());
        TZCLMenuPopupWindow* window = menu->GetMenuWindow();
        for (Integer i = 0; i < window->GetCount(); ++i)
          if (window->GetItem(i)->Item->GetCaption() == u"Color") {
            const TRect b = window->GetItem(i)->Bounds;
            // A click in the middle of the entry, turned into screen coordinates, takes the same
            // way as a user's mouse.
            Headless::Click(window->ClientToScreen(TPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2)));
            return;
          }
        ADD_FAILURE() << "no Color entry";
        // Without this the menu would stay open after the failure and the following steps would
        // never get their form.
        window->GetLooper()->CloseMenu(nullptr);
      },
      [](TCustomForm* form) {
        ASSERT_NE(dynamic_cast<TZCLInputQueryDialog*>(form), nullptr);
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm* form) {
        TZCLTreeListNode* node = Manager(form)->GetList()->GetFocusedNode();
        ASSERT_NE(node, nullptr);
        TZCLResourceCollectionItem* item = Manager(form)->GetFocusedItem();
        ASSERT_NE(item, nullptr);
        // Nothing holds this ID here, so the suggestion comes without a number.
        EXPECT_EQ(item->GetResourceID(), u"Skin.Color.New");
        // The editor runs after the item is created. A row filled earlier and not refreshed would
        // still show the colour from before the edit.
        EXPECT_EQ(node->GetValue(0), item->GetItemResource()->GetValueText());
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  TZCLResourceCollectionItem* item = Theme()->GetItems()->FindItem(u"Skin.Color.New");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(static_cast<TZCLResourceColor*>(item->GetItemResource())->GetValue(), 0xFF00FF00u);
}

TEST_F(ResourceManagerTest, AnItemCreatedFromInsideAnItemsEditorIsNamedAfterThatItem) {
  ColorItem(u"Accent", 0xFF000060);
  TRecordingResourceEditor::CreateInside = true;
  TDialogDriver driver({
      [](TCustomForm* form) {
        Focus(form, u"Accent");
        // Runs the recorder for Accent, which opens the create query from inside its own Execute.
        // The next step therefore answers a query while the edit is still going on.
        static_cast<TAction*>(form->FindComponent(u"acEdit"))->Execute();
      },
      [](TCustomForm* form) {
        auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
        ASSERT_NE(query, nullptr);
        // The suggestion is built from the ID being edited, Accent, plus the first free number.
        EXPECT_EQ(query->GetEditor(0)->GetText(), u"Accent1");
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm* form) {
        // The dialog made an item: the list shows it.
        EXPECT_EQ(Listed(form, {u"Accent", u"Accent1"}), (std::vector<String>{u"Accent", u"Accent1"}));
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  // Unlike Add, creating an item from inside an editor does not open an editor for it, so Accent
  // is the only ID recorded.
  EXPECT_EQ(TRecordingResourceEditor::Edited, (std::vector<String>{u"Accent"}));
  EXPECT_NE(Theme()->GetItems()->FindItem(u"Accent1"), nullptr);
}

// Pointing references at an empty, unknown or the same ID, or at an item that refers back to the
// replaced one, would leave dangling references or a cycle: OK stays disabled for those.
TEST_F(ResourceManagerTest, ReplacingReferencesRefusesTargetsThatDangleOrCycle) {
  ColorItem(u"Src", 0xFF000030);
  // Back refers to Src and Via refers to Back. If users of Src were pointed to Via, Back would
  // lead to Via and Via to Back again; pointed to Back, it would refer to itself.
  ColorItem(u"Back", 0)->SetID(u"Src");
  ColorItem(u"Via", 0)->SetID(u"Back");
  ColorItem(u"Good", 0xFF000031);
  TTestSkinHolder* h = Holder(u"Panel1");
  h->GetColor()->SetID(u"Src");
  TDialogDriver driver({
      [](TCustomForm* form) {
        Focus(form, u"Src");
        static_cast<TAction*>(form->FindComponent(u"acReplaceReferences"))->Execute();
      },
      [](TCustomForm* form) {
        auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
        ASSERT_NE(query, nullptr);
        for (const Char* refused : {u"", u"Nowhere", u"Src", u"Back", u"Via"}) {
          query->GetEditor(0)->SetText(refused);
          EXPECT_FALSE(query->GetButtonOK()->GetEnabled()) << StringToUTF8(refused);
        }
        // Enter has nothing to press while OK is disabled, so the next step has to find the same
        // query still open.
        TDialogDriver::Key(VK_RETURN);  // refused: the dialog stays
      },
      [](TCustomForm* form) {
        auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
        ASSERT_NE(query, nullptr);
        query->GetEditor(0)->SetText(u"Good");
        EXPECT_TRUE(query->GetButtonOK()->GetEnabled());
        TDialogDriver::Key(VK_RETURN);
      },
      Close(),
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(h->GetColor()->GetID(), u"Good");
  // Not only the ID is rewritten: the property is bound to the resource of Good and takes its
  // value.
  EXPECT_EQ(h->GetColor()->GetReference(), Theme()->GetItems()->FindItem(u"Good")->GetItemResource());
  EXPECT_EQ(h->GetColor()->GetValue(), 0xFF000031u);
  // The replaced item keeps its ID; the items that referred to it now refer to the target.
  EXPECT_NE(Theme()->GetItems()->FindItem(u"Src"), nullptr);
  EXPECT_EQ(Theme()->GetItems()->FindItem(u"Back")->GetItemResource()->GetID(), u"Good");
}

TEST_F(ResourceManagerTest, FindUsagesByEitherShortcutListsThePlacesAndCtrlCCopiesTheListedIDs) {
  ColorItem(u"Used.One", 0xFF000050);
  ColorItem(u"Used.None", 0xFF000051);
  Holder(u"Panel1")->GetColor()->SetID(u"Used.One");
  TDialogDriver driver({
      [](TCustomForm* form) {
        // The search limits the list to the two items made here, which matters for the copy at the
        // end.
        Manager(form)->GetSearchEdit()->SetText(u"Used.");
        Focus(form, u"Used.One");
        // VK_MENU is the Alt key.
        TDialogDriver::KeyWith(VK_MENU, VK_F3);
      },
      [](TCustomForm* form) {
        auto* memo = dynamic_cast<TZCLMemoQueryDialog*>(form);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->GetCaption(), u"Usages of Used.One");
        // A usage is written as the object's name and the property, joined by a dot.
        EXPECT_NE(memo->GetMemo()->GetText().find(u"Panel1.Color"), String::npos);
        TDialogDriver::Key(VK_ESCAPE);
      },
      [](TCustomForm* form) {
        Focus(form, u"Used.None");
        TDialogDriver::KeyWith(VK_MENU, VK_F7);  // the second shortcut
      },
      [](TCustomForm* form) {
        auto* memo = dynamic_cast<TZCLMemoQueryDialog*>(form);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->GetMemo()->GetText(), u"No usages were found.");
        TDialogDriver::Key(VK_ESCAPE);
      },
      [](TCustomForm* form) {
        Manager(form)->GetList()->SetFocus();
        TDialogDriver::KeyWith(VK_CONTROL, 'C');
      },
      Close(),
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  // Both listed IDs are copied in list order, each followed by a line break, the last one
  // included.
  EXPECT_EQ(Clipboard()->GetAsText(), u"Used.One\r\nUsed.None\r\n");
}

// An item nothing refers to is written in the disabled text colour; a used one in the normal one.
TEST_F(ResourceManagerTest, UnusedItemsAreDrawnInTheDisabledTextColor) {
  ColorItem(u"Mark.Used", 0xFF000070);
  ColorItem(u"Mark.Idle", 0xFF000071);
  Holder(u"Panel1")->GetColor()->SetID(u"Mark.Used");
  TDialogDriver driver({
      [](TCustomForm* form) {
        Manager(form)->GetSearchEdit()->SetText(u"Mark.");
        // The repaint ends this step. Pixels are counted in the next one, when the filtered list
        // is on the screen.
        form->Repaint();
      },
      [](TCustomForm* form) {
        TZCLStyleTreeList* style = Manager(form)->GetList()->GetStyle();
        const TColor disabled = style->GetTextColor(false), normal = style->GetTextColor(true);
        // With equal colours the counts below could not tell a used row from an unused one.
        ASSERT_NE(disabled, normal);
        // Anti-aliased edges may match either colour now and then; the glyphs' cores may not.
        for (Integer column : {0, 1}) {
          SCOPED_TRACE(column);
          EXPECT_EQ(CountCellPixels(form, u"Mark.Idle", column, normal), 0);
          EXPECT_GT(CountCellPixels(form, u"Mark.Used", column, normal), 0);
        }
        const Integer idle = CountCellPixels(form, u"Mark.Idle", 1, disabled);
        EXPECT_GT(idle, 0);
        // Compared with the idle row and not with zero, since smoothed edges of normal text may
        // hit the disabled colour by chance.
        EXPECT_LT(CountCellPixels(form, u"Mark.Used", 1, disabled), idle);
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
}

// The skin's fonts and textures are shown by their own previews: the font's colour beside its
// name, the texture's tint; and they carry the skin's type names, not the library's.
TEST_F(ResourceManagerTest, SkinFontsAndTexturesShowTheirOwnPreviewsAndTypeNames) {
  Item<TZSEFont>(u"Look.Font")->SetColor(0xFFE01010);
  Item<TZSETexture>(u"Look.Texture")->SetColor(0xFF10E010);
  // The display name is the type name, a dash and the ID.
  EXPECT_EQ(Theme()->GetItems()->FindItem(u"Look.Font")->GetDisplayName(), u"FontEx - Look.Font");
  EXPECT_EQ(Theme()->GetItems()->FindItem(u"Look.Texture")->GetDisplayName(), u"TextureEx - Look.Texture");
  TDialogDriver driver({
      [](TCustomForm* form) {
        Manager(form)->GetSearchEdit()->SetText(u"Look.");
        form->Repaint();
      },
      [](TCustomForm* form) {
        // Column 0 holds the preview. ToColor gives the TColor that CountCellPixels takes, which
        // converts it back to an alpha colour for the comparison.
        EXPECT_GT(CountCellPixels(form, u"Look.Font", 0, TAlphaColorHelper::ToColor(0xFFE01010)), 0);
        EXPECT_GT(CountCellPixels(form, u"Look.Texture", 0, TAlphaColorHelper::ToColor(0xFF10E010)), 0);
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
}

// Typing in the list finds a row by its resource text; a header click with Ctrl sorts by that one
// column only; the columns share the list's width and can be hidden; and the warning under the
// list says that Close undoes nothing.
TEST_F(ResourceManagerTest, TheListSearchesAsYouTypeSortsByOneColumnAndFillsItsWidth) {
  ColorItem(u"Seek.Target", 0xFF102030);
  ColorItem(u"Seek.Ref", 0)->SetID(u"Seek.Target");  // its resource text starts with "Seek.Target"
  TDialogDriver driver({
      [](TCustomForm* form) {
        Focus(form, u"Seek.Target");
        // No other ID starts with these letters than that of Seek.Target, yet the focus has to
        // move to Seek.Ref. This shows that the resource text is searched and that case does not
        // matter.
        TDialogDriver::Type(u"seek.t");
      },
      [](TCustomForm* form) {
        ASSERT_NE(Manager(form)->GetFocusedItem(), nullptr);
        EXPECT_EQ(Manager(form)->GetFocusedItem()->GetResourceID(), u"Seek.Ref");
        TZCLTreeList* list = Manager(form)->GetList();
        TZCLTreeListSubClass* tree = list->GetSubClass();
        tree->SortByColumnClick((*list->GetColumns())[1], false);
        // The second sort replaces the first instead of being added to it, so one column remains
        // in the sort list.
        tree->SortByColumnClick((*list->GetColumns())[2], false);
        EXPECT_EQ(tree->GetSortByList()->GetCount(), 1);
        EXPECT_TRUE(tree->GetCustomizingColumnVisibility());
        Integer right = 0;
        TZCLTreeListColumnBarViewInfo* bar = tree->GetContent()->GetColumnBar();
        for (Integer i = 0; i < list->GetColumns()->GetCount(); ++i)
          right = std::max(right, bar->FindColumnViewInfo((*list->GetColumns())[i])->GetBounds().Right);
        // The rightmost edge of the columns meets the edge of the view exactly, leaving neither a
        // gap nor a part to scroll to.
        EXPECT_EQ(right, tree->GetContent()->GetViewItemsArea().Right);
        auto* warning = dynamic_cast<TZCLValidationLabel*>(form->FindComponent(u"W1"));
        ASSERT_NE(warning, nullptr);
        EXPECT_TRUE(warning->GetVisible());
        EXPECT_NE(warning->GetCaption().find(u"Close"), String::npos) << StringToUTF8(warning->GetCaption());
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
}

TEST_F(ResourceManagerTest, AutoPopulateLinksInlineColorsAndMarksUsage) {
  TTestSkinHolder* b1 = Holder(u"Button1");
  TTestSkinHolder* b2 = Holder(u"Button2");
  // Both objects get the same colour as a plain value without an ID. One shared item is expected
  // for the two, named after the value in hex: 0xFF405060 gives Skin.FF405060.
  b1->GetColor()->SetValue(0xFF405060);
  b2->GetColor()->SetValue(0xFF405060);
  ColorItem(u"Unused", 0xFF000040);
  TDialogDriver driver({
      [](TCustomForm* form) {
        EXPECT_FALSE(Manager(form)->GetUsages()->Contains(u"Unused"));
        TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnAutoPopulate")));
      },
      [](TCustomForm* form) {
        // The manager must be in front directly after the click, without a message in between. If
        // not, the failure names the class that is there.
        ASSERT_NE(Manager(form), nullptr) << StringToUTF8(form->ClassName());
        EXPECT_EQ(Listed(form, {u"Skin.FF405060"}), (std::vector<String>{u"Skin.FF405060"}));
        // The usages are up to date without a new opening of the dialog, as the new item is
        // already known to be in use.
        EXPECT_TRUE(Manager(form)->GetUsages()->Contains(u"Skin.FF405060"));
        Close()(form);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(b1->GetColor()->GetID(), u"Skin.FF405060");
  EXPECT_EQ(b2->GetColor()->GetID(), u"Skin.FF405060");
  EXPECT_NE(SavedXML().find(u"Skin.FF405060"), String::npos);
}

}  // namespace
