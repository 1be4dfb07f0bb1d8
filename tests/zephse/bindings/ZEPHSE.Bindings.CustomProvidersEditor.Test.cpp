/*
 * Drives the custom providers editor with simulated input and checks what it shows, returns and
 * leaves in the skin manager. The fixture fills the skin with three providers, and small helpers
 * read table rows as strings or place the focus before a key is sent. A test builds a driver from
 * a list of steps and then calls Execute, which returns once the dialog has closed, so values seen
 * by the steps are kept in locals and compared afterwards. The saved search and the provider list
 * outlast a dialog, so SetUp clears the first and TearDown empties the second.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zse/providers/ZSE.Providers.Operators.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.InplaceEdit.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/bindings/ZEPHSE.Bindings.Editor.h"
#include "zephse/bindings/ZEPHSE.Bindings.CustomProvidersEditor.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

using TDialog = TZEPHSECustomProvidersEditorDialog;

// A form of another type is recorded as a failure, but EXPECT does not stop the step, so null
// still goes back to the caller. Call it only in a step where the editor itself is the form in
// front.
TDialog* Dialog(TCustomForm* Form) {
  auto* dialog = dynamic_cast<TDialog*>(Form);
  EXPECT_NE(dialog, nullptr);
  return dialog;
}

// Index counts the rows now in the table, not the providers of the skin. An active search removes
// rows, so the same index can mean another provider after Search.
TZCLTreeListNode* Row(TCustomForm* Form, Integer Index) {
  return Dialog(Form)->GetTable()->GetRootNode()->GetChild(Index);
}

// Each row as "name|group|class".
std::vector<String> Rows(TCustomForm* Form) {
  // Columns 0, 1 and 2 are joined with bars. A provider without a group keeps both bars, as in
  // "cntPage||LogicalOperatorCounter".
  std::vector<String> rows;
  TZCLTreeListNode* root = Dialog(Form)->GetTable()->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
    TZCLTreeListNode* node = root->GetChild(i);
    rows.push_back(node->GetValue(0) + u"|" + node->GetValue(1) + u"|" + node->GetValue(2));
  }
  return rows;
}

// Reads the skin manager instead of the table, so it also works after the dialog has closed and
// shows what was really created, renamed or freed.
std::vector<String> ProviderNames() {
  std::vector<String> names;
  TZSECustomProviders* providers = SkinManager()->GetProviders();
  for (Integer i = 0; i < providers->GetCount(); ++i) names.push_back(providers->GetItems(i)->GetName());
  return names;
}

// Focuses the row first and then gives the table the keyboard focus, so that a key sent next
// (Delete, F4, F5) reaches the table with this row focused.
void Focus(TCustomForm* Form, Integer Index) {
  Dialog(Form)->GetTable()->GetSubClass()->SetFocusedObject(Row(Form, Index), true, true);
  Dialog(Form)->GetTable()->SetFocus();
}

void Search(TCustomForm* Form, StringView Text) {
  TZCLSearchEdit* box = Dialog(Form)->GetSearchBox();
  // Typed characters go to the focused control, so the box takes the focus first. Emptying it
  // makes the new text replace an earlier search instead of extending it.
  box->SetFocus();
  box->SetText(String());
  TDialogDriver::Type(Text);
  // Past the box's change delay.
  Headless::Advance(1000);
}

// Escape from the table (in the search box it clears the search).
void Escape(TCustomForm* Form) {
  Dialog(Form)->GetTable()->SetFocus();
  TDialogDriver::Key(VK_ESCAPE);
}

// The group is an annotation on the provider, under the same key that GroupOf reads. A failed
// ASSERT leaves only this helper; the calling test goes on with the failure recorded.
void SetGroup(TComponent* Provider, const String& Group) {
  IPtr<IZSEAnnotations> annotations;
  ASSERT_TRUE(Supports(Provider, annotations));
  annotations->SetValue(u"CustomGroup", Group);
}

// An empty result means either that no group is set or that the provider has no annotations.
String GroupOf(TComponent* Provider) {
  IPtr<IZSEAnnotations> annotations;
  return Supports(Provider, annotations) ? annotations->GetValue(u"CustomGroup") : String();
}

// Three providers of the skin: a commutator in group "Alpha", a multiplexer in group "Beta" and
// a counter without a group; the editor opens with an empty search.
class CustomProvidersEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Owner->SetBounds(50, 50, 900, 700);
    Owner->Show();
    // The dialog keeps its last search in this setting. Left over from an earlier test, it would
    // filter the rows and break the row indexes used here.
    CoreConfigGetIniFile()->WriteString(u"ZEPHSECustomProvidersEditorDialog", u"Search", String());
    // The order of creation is the order of the rows: commutator 0, multiplexer 1, counter 2.
    // Tests address rows by these numbers, so a provider added in between would shift them.
    Commutator = SkinManager()->CreateProvider(u"cmdPlay", TZSELogicalOperatorCommutator::StaticClass());
    Multiplexer = SkinManager()->CreateProvider(u"mxView", TZSELogicalOperatorMultiplexer::StaticClass());
    Counter = SkinManager()->CreateProvider(u"cntPage", TZSELogicalOperatorCounter::StaticClass());
    SetGroup(Commutator, u"Alpha");
    SetGroup(Multiplexer, u"Beta");
    Headless::RunUntilIdle();
  }
  // Goes through the manager's list, not the fixture's pointers, because a test may already have
  // deleted those providers. The loop ends only because freeing item 0 also takes it off the list.
  void TearDown() override {
    // Whatever the test left in the skin goes, created by the dialog or not.
    while (SkinManager()->GetProviders()->GetCount() > 0) Free(SkinManager()->GetProviders()->GetItems(0));
    Owner.reset();
  }
  // Blocks until the dialog closes and returns its modal result. The driver with the steps must
  // therefore exist before this call.
  Integer Execute() { return TDialog::Execute(Owner->GetHandle()); }

  // The deleter is the library's Free function, passed as a pointer, so the initial null needs it
  // too. The window lends its handle to the dialog as owner.
  std::unique_ptr<TForm, void (*)(TObject*)> Owner{nullptr, &Free};
  // Plain pointers that own nothing. After a test deletes a provider its pointer dangles and may
  // be compared, but not dereferenced.
  TComponent* Commutator = nullptr;
  TComponent* Multiplexer = nullptr;
  TComponent* Counter = nullptr;
};

// Runs the dialog twice: the first run searches by group and then by name, the second checks that
// the last search was stored and applied again on opening.
TEST_F(CustomProvidersEditorTest, SearchMatchesNamesAndGroupsAndIsKeptForTheNextRun) {
  std::vector<String> all, byGroup, byName;
  String hint;
  // Starts as the opposite of the expected value, so a step that did not run cannot pass for a
  // good result.
  bool marks = true;
  {
    // The inner scope ends this driver before the second one is built for the next run.
    TDialogDriver driver({
        [&](TCustomForm* form) {
          all = Rows(form);
          hint = Dialog(form)->GetRowHint(Row(form, 0));
          // The table has an image list only while some row carries a warning mark. No provider
          // has an incomplete link here, so none is expected.
          marks = Dialog(form)->GetTable()->GetOptionsView()->GetNodes()->GetImages() != nullptr;
          // Only the group says "alp".
          Search(form, u"alp");
        },
        [&](TCustomForm* form) {
          byGroup = Rows(form);
          // Capitals on purpose: "CNT" has to find "cntPage", so the match ignores case. It also
          // replaces "alp", since Search empties the box first.
          Search(form, u"CNT");
        },
        [&](TCustomForm* form) {
          byName = Rows(form);
          Escape(form);
        },
    });
    EXPECT_EQ(Execute(), mrCancel);
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_EQ(all, (std::vector<String>{u"cmdPlay|Alpha|LogicalOperatorCommutator",
                                      u"mxView|Beta|LogicalOperatorMultiplexer", u"cntPage||LogicalOperatorCounter"}));
  EXPECT_EQ(hint, u"cmdPlay\r\nClass: LogicalOperatorCommutator");
  EXPECT_FALSE(marks);
  EXPECT_EQ(byGroup, std::vector<String>{u"cmdPlay|Alpha|LogicalOperatorCommutator"});
  EXPECT_EQ(byName, std::vector<String>{u"cntPage||LogicalOperatorCounter"});
  // The dialog's single instance must be gone after closing, otherwise the second Execute below
  // would not start from a fresh one.
  EXPECT_EQ(TDialog::Instance(), nullptr);

  String search;
  std::vector<String> reopened;
  TDialogDriver driver({[&](TCustomForm* form) {
    search = Dialog(form)->GetSearchBox()->GetText();
    reopened = Rows(form);
    TDialogDriver::Key(VK_ESCAPE);
  }});
  Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(search, u"CNT");
  // One row instead of three shows that the restored text also filters the table and is not merely
  // displayed.
  EXPECT_EQ(reopened, std::vector<String>{u"cntPage||LogicalOperatorCounter"});
}

// A click on the search box's frame, beside its text, takes the focus from the table to the box.
TEST_F(CustomProvidersEditorTest, AClickOnTheSearchBoxFrameFocusesTheBox) {
  // Both flags start with the values that would fail, so the test passes only if the second step
  // ran and saw the focus move.
  bool tableFocused = true, boxFocused = false;
  TDialogDriver driver({
      [&](TCustomForm* form) {
        Dialog(form)->GetTable()->SetFocus();
        TZCLSearchEdit* box = Dialog(form)->GetSearchBox();
        // One pixel from the left edge at half the height lies on the frame, beside the inner text
        // area.
        Headless::Click(box->ClientToScreen(TPoint(1, box->GetHeight() / 2)));
      },
      [&](TCustomForm* form) {
        tableFocused = Dialog(form)->GetTable()->Focused();
        // The active control can be a child inside the box, so the question is whether the box
        // contains it, not whether it is the box.
        boxFocused = Dialog(form)->GetSearchBox()->ContainsControl(form->GetActiveControl());
        Escape(form);
      },
  });
  Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_FALSE(tableFocused);
  EXPECT_TRUE(boxFocused);
}

// The steps alternate between the editor and the edit-name dialog it opens: create, accept the
// name, rename, type the new name, close. A dialog that failed to open would leave steps unused,
// and Done would report it.
TEST_F(CustomProvidersEditorTest, CreateFromTheMenuThenRename) {
  std::vector<String> menu;
  String focused, renamed;
  TDialogDriver driver({
      [&](TCustomForm* form) {
        TMenuItem* items = Dialog(form)->GetCreateMenu()->GetItems();
        // Captions are collected before the click below, because the click opens another dialog.
        for (Integer i = 0; i < items->GetCount(); ++i) menu.push_back(items->GetItem(i)->GetCaption());
        // The counter's entry: the edit-name dialog proposes a name.
        items->GetItem(2)->Click();
      },
      [](TCustomForm* form) {
        ASSERT_NE(dynamic_cast<TZEPHSEEditNameForm*>(form), nullptr);
        // Enter accepts the proposed name unchanged, so the next step can read that proposal from
        // the new row.
        TDialogDriver::Key(VK_RETURN);
      },
      [&](TCustomForm* form) {
        // The row just created is expected to have the focus, which is why F2 below renames it
        // without selecting anything first.
        focused = Dialog(form)->GetTable()->GetFocusedNode()->GetValue(0);
        Dialog(form)->GetTable()->SetFocus();
        TDialogDriver::Key(VK_F2);
      },
      [](TCustomForm* form) {
        auto* edit = dynamic_cast<TZEPHSEEditNameForm*>(form);
        ASSERT_NE(edit, nullptr);
        edit->GetEdit()->SetText(u"cntRows");
        TDialogDriver::Key(VK_RETURN);
      },
      [&](TCustomForm* form) {
        renamed = Dialog(form)->GetTable()->GetFocusedNode()->GetValue(0);
        // The close button ends with mrOk, while Escape in the other tests ends with mrCancel.
        TDialogDriver::Click(Dialog(form)->GetCloseButton());
      },
  });
  EXPECT_EQ(Execute(), mrOk);
  EXPECT_TRUE(driver.Done());
  // An ASSERT, since menu[2] is read below and needs the entry to exist.
  ASSERT_EQ(menu.size(), 11u);
  EXPECT_EQ(menu.front(), u"CustomContextMenu");
  EXPECT_EQ(menu[2], u"LogicalOperatorCounter");
  // The proposal is "New" followed by the caption of the menu entry.
  EXPECT_EQ(focused, u"NewLogicalOperatorCounter");
  EXPECT_EQ(renamed, u"cntRows");
  // The new provider goes to the end of the manager's list and the rename does not move it.
  EXPECT_EQ(ProviderNames(), (std::vector<String>{u"cmdPlay", u"mxView", u"cntPage", u"cntRows"}));
}

// Deletes rows 0 and 2 together, first refusing the question and then accepting it. Row 1 stays,
// which proves that the selection decides and not the range between the two rows.
TEST_F(CustomProvidersEditorTest, DeleteAsksFirstThenFreesEverySelectedProvider) {
  // Freed providers are noticed through a free notification, not by touching them.
  struct TWatch : TComponent {
    TWatch() : TComponent(nullptr) {}
    std::vector<TComponent*> Gone;
    void Notification(TComponent* C, TOperation Op) override {
      TComponent::Notification(C, Op);
      // Keeps the order of removal, which the test compares. The pointers stored here are only
      // compared, as their objects are being destroyed.
      if (Op == opRemove) Gone.push_back(C);
    }
  } watch;
  // The watch owns neither provider, so it has to ask for their notifications. The multiplexer is
  // not watched because it must survive.
  Commutator->FreeNotification(&watch);
  Counter->FreeNotification(&watch);
  // Serves both as the first step and as a helper called in the third, because the selection is
  // built anew after the refused deletion. Focus takes row 0 and SelectObject adds row 2 to it.
  auto selectFirstAndLast = [](TCustomForm* form) {
    Focus(form, 0);
    Dialog(form)->GetTable()->GetSubClass()->SelectObject(Row(form, 2), 1);
    TDialogDriver::Key(VK_DELETE);
  };
  std::vector<String> afterCancel, afterOk;
  TDialogDriver driver({
      selectFirstAndLast,
      [](TCustomForm* form) {
        ASSERT_TRUE(form->ClassNameIs(u"TZCLMessageDialog"));
        // Cancel is the default button.
        TDialogDriver::Key(VK_RETURN);
      },
      [&](TCustomForm* form) {
        afterCancel = Rows(form);
        selectFirstAndLast(form);
      },
      [](TCustomForm* form) {
        auto* box = dynamic_cast<TZCLMessageDialog*>(form);
        ASSERT_NE(box, nullptr);
        // The first visible button is the one that confirms; Enter would press Cancel, as in the
        // earlier step.
        TDialogDriver::Click(box->VisibleButtons()[0]);
      },
      [&](TCustomForm* form) {
        afterOk = Rows(form);
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(afterCancel.size(), 3u);
  EXPECT_EQ(afterOk, std::vector<String>{u"mxView|Beta|LogicalOperatorMultiplexer"});
  // Pins the order as well as the set: the last selected row is freed before the first.
  EXPECT_EQ(watch.Gone, (std::vector<TComponent*>{Counter, Commutator}));
  EXPECT_EQ(ProviderNames(), std::vector<String>{u"mxView"});
}

// Builds the steps in a loop, one for each row, then tries F4 on two kinds of provider. Results
// are gathered in row order, so position 1 in the vectors is the multiplexer.
TEST_F(CustomProvidersEditorTest, ActionStatesFollowTheFocusedKind) {
  struct TCase {
    Integer Row;
    bool Parameters;
  };
  const std::vector<TCase> cases{{0, true}, {1, false}, {2, true}};
  std::vector<bool> parameters, links, rename;
  bool noneFocused = true;
  std::vector<TZCLTreeListNode*> dblClicked;
  // On opening no row has been focused yet, and the parameters, rename and map actions must all be
  // disabled.
  std::vector<TDialogDriver::TStep> steps{[&](TCustomForm* form) {
    TDialog* d = Dialog(form);
    noneFocused =
        d->GetParametersAction()->GetEnabled() || d->GetRenameAction()->GetEnabled() || d->GetMapAction()->GetEnabled();
  }};
  for (const TCase& c : cases)
    steps.push_back([&, c](TCustomForm* form) {
      // These steps run later, inside Execute, when the loop is long over. That is why c is
      // captured by value while the result vectors are captured by reference.
      Focus(form, c.Row);
      parameters.push_back(Dialog(form)->GetParametersAction()->GetEnabled());
      links.push_back(Dialog(form)->GetLinksAction()->GetEnabled());
      rename.push_back(Dialog(form)->GetRenameAction()->GetEnabled() && Dialog(form)->GetMapAction()->GetEnabled());
    });
  // F4 on the multiplexer opens nothing; on the counter its input dialog.
  steps.push_back([](TCustomForm* form) {
    // Both keys are sent in one step. If the multiplexer did open a dialog, the next step would be
    // likely to meet the wrong form or the final steps would no longer line up.
    Focus(form, 1);
    TDialogDriver::Key(VK_F4);
    Focus(form, 2);
    TDialogDriver::Key(VK_F4);
  });
  steps.push_back([](TCustomForm* form) {
    // Escape here closes the input dialog; the step after this one closes the editor itself.
    EXPECT_NE(dynamic_cast<TZCLInputQueryDialog*>(form), nullptr);
    TDialogDriver::Key(VK_ESCAPE);
  });
  steps.push_back([](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); });
  TDialogDriver driver(steps);
  Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_FALSE(noneFocused);
  // Only the multiplexer, in the middle, has no parameters to edit. Links, rename and map stay
  // enabled for the three kinds.
  EXPECT_EQ(parameters, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(links, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(rename, (std::vector<bool>{true, true, true}));
}

// Changes a group through the in-place combo box while a search is active, and expects the table
// to filter again at once.
TEST_F(CustomProvidersEditorTest, GroupEditOffersTheGroupsAndRebuildsAnActiveSearch) {
  // With the counter moved to "Alpha", two rows match "alph", both by group alone, so one can drop
  // out and the other remain.
  SetGroup(Counter, u"Alpha");
  std::vector<String> offered;
  std::vector<String> before, after;
  TDialogDriver driver({
      [](TCustomForm* form) { Search(form, u"alph"); },
      [&](TCustomForm* form) {
        before = Rows(form);
        TZCLTreeList* table = Dialog(form)->GetTable();
        // Column 1 holds the group, the second part of the strings made by Rows. Its in-place
        // editor must be a combo box for the rest of the step to work.
        table->GetSubClass()->StartEditing(Row(form, 0), (*table->GetColumns())[1]);
        auto* combo = dynamic_cast<TZCLComboBox*>(table->GetEditingController()->GetEdit());
        ASSERT_NE(combo, nullptr);
        for (Integer i = 0; i < combo->GetItems()->GetCount(); ++i) offered.push_back(combo->GetItems()->GetStrings(i));
        combo->SetText(u"Rows");
        TDialogDriver::Key(VK_RETURN);
      },
      [&](TCustomForm* form) {
        after = Rows(form);
        Escape(form);
      },
  });
  Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(before,
            (std::vector<String>{u"cmdPlay|Alpha|LogicalOperatorCommutator", u"cntPage|Alpha|LogicalOperatorCounter"}));
  // "Alpha" is used by two providers but offered once. "Beta", whose row the search has hidden, is
  // not offered.
  EXPECT_EQ(offered, std::vector<String>{u"Alpha"});
  // The edit has to reach the provider's annotation, not just the cell.
  EXPECT_EQ(GroupOf(Commutator), u"Rows");
  // "cmdPlay" in "Rows" no longer matches.
  EXPECT_EQ(after, std::vector<String>{u"cntPage|Alpha|LogicalOperatorCounter"});
}

// Follows the warning mark from an incomplete link to its repair: F5 opens the links of the
// multiplexer, a message comes first, then the bindings editor, where a complete link is drawn and
// confirmed.
TEST_F(CustomProvidersEditorTest, AnIncompleteLinkIsMarkedUntilFixedInTheBindingsEditor) {
  TZSECustomBindings* bindings = dynamic_cast<TZSEBindingClient*>(Multiplexer)->GetBindings();
  // The empty target pin is what makes the link incomplete.
  bindings->AddLink(Counter, u"DisplayValue", u"");
  std::vector<Integer> before, after;
  bool shownBefore = false, shownAfter = true;
  String sourcePin;
  // Records the image index of the three rows, where -1 means no mark, and whether the table
  // currently uses the dialog's glyph list. Called before and after the repair to compare the two
  // states.
  auto marks = [](TCustomForm* form, std::vector<Integer>& images, bool& shown) {
    for (Integer i = 0; i < 3; ++i) images.push_back(Row(form, i)->GetImageIndex());
    shown = Dialog(form)->GetTable()->GetOptionsView()->GetNodes()->GetImages() == Dialog(form)->GetGlyphs();
  };
  TDialogDriver driver({
      [&](TCustomForm* form) {
        marks(form, before, shownBefore);
        Focus(form, 1);
        TDialogDriver::Key(VK_F5);
      },
      // The bindings editor lists the link it cannot show first.
      [](TCustomForm* form) {
        // The form in front must not be the bindings editor yet. Setting the modal result closes
        // the message and lets the editor open for the next step.
        EXPECT_EQ(dynamic_cast<TZEPHSEBindingsEditorForm*>(form), nullptr);
        form->SetModalResult(mrOk);
      },
      [&](TCustomForm* form) {
        auto* editor = dynamic_cast<TZEPHSEBindingsEditorForm*>(form);
        ASSERT_NE(editor, nullptr);
        // As drawn from the counter's first service to the multiplexer's first pin.
        TZCLBindingSurface* surface = editor->GetSurface();
        editor->AddSourceCard(Counter);
        TZCLBindingSurfaceObject* source = surface->GetSources()->Card(0);
        TZCLBindingSurfaceObject* target = surface->GetTarget();
        // Guards the [0] lookups below. A failed ASSERT leaves this step only.
        ASSERT_GT(source->GetProperties()->GetCount(), 0);
        ASSERT_GT(target->GetProperties()->GetCount(), 0);
        // Kept so that the stored link can be compared with the row that was really used, whatever
        // the counter's first service is.
        sourcePin = (*source->GetProperties())[0]->GetCaption();
        surface->GetLinks()->Add(source, target, (*source->GetProperties())[0], (*target->GetProperties())[0]);
        TDialogDriver::Click(editor->GetOkButton());
      },
      [&](TCustomForm* form) {
        marks(form, after, shownAfter);
        Escape(form);
      },
  });
  Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(before, (std::vector<Integer>{-1, 0, -1}));
  EXPECT_TRUE(shownBefore);
  EXPECT_EQ(after, (std::vector<Integer>{-1, -1, -1}));
  EXPECT_FALSE(shownAfter);
  // Still one link: the drawn one is stored and the incomplete one is gone.
  ASSERT_EQ(bindings->GetCount(), 1);
  EXPECT_EQ(bindings->GetLink(0)->GetSource(), Counter);
  EXPECT_EQ(bindings->GetLink(0)->GetSourcePin(), sourcePin);
}

// The warning glyph closes the Name cell at its right, not the row: it is drawn and hit there.
TEST_F(CustomProvidersEditorTest, TheWarningGlyphEndsTheNameCell) {
  // The same incomplete link as in the test above, so that row 1 carries the glyph.
  dynamic_cast<TZSEBindingClient*>(Multiplexer)->GetBindings()->AddLink(Counter, u"DisplayValue", u"");
  TRect glyph, name;
  bool hitGlyph = false;
  String hitColumn;
  TDialogDriver driver({[&](TCustomForm* form) {
    TZCLTreeListSubClass* tree = Dialog(form)->GetTable()->GetSubClass();
    TZCLTreeListContentViewInfo* content = tree->GetContent();
    name = content->GetColumnBar()->GetColumnViewInfo(0)->GetBounds();
    TZCLTreeListNode* marked = Row(form, 1);
    for (Integer i = 0; i < content->GetCells()->GetCount(); ++i)
      if (TZCLCompoundControlBaseContentCell* cell = (*content->GetCells())[i]; cell->GetData() == marked) {
        // The node view info is shared between rows and has to be set up for the marked node
        // before its ImageRect is read. That rectangle is relative to the cell, hence the offset
        // to the cell's absolute position.
        content->GetNodeViewInfo()->Initialize(marked);
        glyph = content->GetNodeViewInfo()->ImageRect;
        glyph.Offset(cell->AbsoluteBounds().Left, cell->AbsoluteBounds().Top);
      }
    // Asks the tree what lies under the middle of the glyph, without moving the mouse.
    tree->UpdateHitTest(glyph.CenterPoint());
    hitGlyph = tree->GetHitTest()->GetHitObjectFlag(6);
    if (TZCLTreeListColumn* column = static_cast<TZCLTreeListHitTest*>(tree->GetHitTest())->GetColumn())
      hitColumn = column->GetCaption();
    Escape(form);
  }});
  Execute();
  EXPECT_TRUE(driver.Done());
  // Stays empty if no cell belonged to the marked row, and then the comparisons below would mean
  // nothing.
  ASSERT_FALSE(glyph.IsEmpty());
  EXPECT_GE(glyph.Left, name.Left);
  EXPECT_LE(glyph.Right, name.Right);
  // The right edge must lie within 12 pixels of the column's edge: with the column ending at 200,
  // 189 to 200 pass and 188 fails.
  EXPECT_GT(glyph.Right, name.Right - 12) << "the glyph is not at the right of the Name cell";
  EXPECT_TRUE(hitGlyph);
  EXPECT_EQ(hitColumn, u"Name");
}

// Creates a timer in each of two runs and closes once with Escape and once with Ctrl+Enter. The
// result differs, but the provider stays in both cases, so cancelling does not undo a creation.
TEST_F(CustomProvidersEditorTest, EscapeAndCtrlEnterKeepWhatWasCreated) {
  struct TCase {
    WORD Modifier;
    WORD Key;
    Integer Result;
  };
  for (const TCase& c : {TCase{0, VK_ESCAPE, mrCancel}, TCase{VK_CONTROL, VK_RETURN, mrOk}}) {
    // Taken anew in each round, because the first timer is still there in the second: 3 becomes 4,
    // then 4 becomes 5.
    const Integer count = SkinManager()->GetProviders()->GetCount();
    TDialogDriver driver({
        // A timer.
        [](TCustomForm* form) { Dialog(form)->GetCreateMenu()->GetItems()->GetItem(5)->Click(); },
        [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
        [&c](TCustomForm* form) {
          Dialog(form)->GetTable()->SetFocus();
          // A modifier of 0 stands for the plain key.
          if (c.Modifier)
            TDialogDriver::KeyWith(c.Modifier, c.Key);
          else
            TDialogDriver::Key(c.Key);
        },
    });
    EXPECT_EQ(Execute(), c.Result);
    EXPECT_TRUE(driver.Done());
    // Must hold before the next line, which uses the old count as the index of the new last item.
    ASSERT_EQ(SkinManager()->GetProviders()->GetCount(), count + 1);
    EXPECT_EQ(SkinManager()->GetProviders()->GetItems(count)->ClassType(), TZSELogicalOperatorTimer::StaticClass());
  }
}

}  // namespace
