/*
 * Runs a tree list control on a headless form and checks what its keyboard, editing, focus, touch
 * and storage handling leave behind. The fixture builds a list with three rows and two columns,
 * wires two logging handlers into the engine, then shows the form and focuses the list, since
 * typed keys go to the focused control. Tests send input, run the message loop until it is idle,
 * and then read the nodes, the editing controller and the log. Small subclasses record keys or
 * claim the arrow keys. The component streaming test needs no form and stands outside the fixture.
 */
#include <gtest/gtest.h>

#include "zcl/ui/controls/ControlsTestSupport.h"
#include "os/OS.Touch.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

namespace {

using namespace testskin;

// Records the keys the tree list gets, so that the key an editor hands back shows.
class TKeyedSubClass : public TZCLTreeListSubClass {
  ZCL_CLASS(TKeyedSubClass, TZCLTreeListSubClass)
 public:
  using TZCLTreeListSubClass::TZCLTreeListSubClass;
  std::vector<Word> Keys;

 protected:
  // The key is recorded before the inherited call, because Key is a reference that the inherited
  // handler may change.
  void ProcessKeyDown(Word& Key, TShiftState Shift) override {
    Keys.push_back(Key);
    inherited::ProcessKeyDown(Key, Shift);
  }
};

class TKeyedTreeList : public TZCLTreeList {
  ZCL_CLASS(TKeyedTreeList, TZCLTreeList)
 public:
  using TZCLTreeList::TZCLTreeList;
  // The static cast holds because CreateSubClass below builds a TKeyedSubClass for this control.
  TKeyedSubClass* Keyed() const { return static_cast<TKeyedSubClass*>(GetSubClass()); }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override { return Create<TKeyedSubClass>(this); }
};

// An editor that keeps the arrow keys, as a multi-line one would.
class TArrowsEdit : public TZCLEdit {
  ZCL_CLASS(TArrowsEdit, TZCLEdit)
  VCL_MESSAGES()
 public:
  using TZCLEdit::TZCLEdit;
  // Sets the whole result without calling the inherited handler, so the arrow keys are the one
  // thing this editor claims.
  void WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS; }
};

// The table is built once, on the first call, and links to the inherited table so that messages
// not listed here still find their handlers.
const TMessageTable& TArrowsEdit::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(WM_GETDLGCODE, &TArrowsEdit::WMGetDlgCode)});
  return table;
}

class TreeListControlTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    List = Create<TKeyedTreeList>(Form.get());
    List->SetResourceCollection(Skin.Get());
    List->SetParent(Form.get());
    List->SetBounds(0, 0, 300, 200);
    Tree = List->GetSubClass();
    Tree->GetOptionsBehavior()->SetEditing(true);
    Name = List->GetColumns()->Add(u"Name");
    Value = List->GetColumns()->Add(u"Value");
    // Starting rows as name/value: row 0 is b/2, row 1 is a/1, row 2 is c/3. They are unsorted on
    // purpose for the tests: sorting by name in either direction moves row 0.
    for (auto values : {std::initializer_list<String>{u"b", u"2"}, {u"a", u"1"}, {u"c", u"3"}})
      List->GetRootNode()->AddChild(values);
    Tree->OnEditing = TZCLTreeListEditingEvent(this, &TreeListControlTest::Editing);
    Tree->OnEdited = TZCLTreeListEditedEvent(this, &TreeListControlTest::Edited);
    Form->Show();
    List->SetFocus();
    Headless::RunUntilIdle();
  }
  // Index counts the visible rows at the moment of the call. After a sort or a collapse the same
  // number can give another node, so a test that follows one node has to keep its pointer.
  TZCLTreeListNode* Row(Integer Index) { return (*List->GetAbsoluteVisibleNodes())[Index]; }
  // Gives null both when no editor is open and when the open one is not a TZCLEdit. TArrowsEdit
  // derives from it and passes.
  TZCLEdit* Editor() { return dynamic_cast<TZCLEdit*>(List->GetEditingController()->GetEdit()); }
  // Opens the editor on a row's value column and types a new text into it.
  void EditRow(Integer Index, StringView Text) {
    // The focus moves before the editor opens, because a change of the focused node closes an open
    // editor. The typed text is expected to replace the old value: "upper" over "2" gives "upper",
    // not "2upper".
    List->SetFocusedNode(Row(Index));
    Tree->StartEditing(Row(Index), Value);
    Headless::RunUntilIdle();
    // A failed ASSERT leaves this helper but not the calling test, which then runs on without an
    // editor.
    ASSERT_NE(Editor(), nullptr);
    Headless::TypeText(Text);
    Headless::RunUntilIdle();
  }
  void Key(WORD VirtKey) {
    Headless::KeyPress(VirtKey);
    Headless::RunUntilIdle();
  }

 public:
  // Logs the value as typed, before altering it. Two texts act as triggers: "upper" is rewritten
  // through the reference, so the node stores "UPPER" while the log keeps "upper", and "resort"
  // asks for a sort in the middle of the store.
  void Editing(TObject*, Integer AColumnIndex, Integer ARowIndex, String& AValue) {
    Log.push_back(u"editing " + IntToStr(AColumnIndex) + u" " + IntToStr(ARowIndex) + u" " + AValue);
    if (AValue == u"upper") AValue = u"UPPER";
    if (AValue == u"resort") Tree->SortBy(Name, sdDescending, true);
  }
  void Edited(TObject*, Integer AColumnIndex, Integer ARowIndex) {
    Log.push_back(u"edited " + IntToStr(AColumnIndex) + u" " + IntToStr(ARowIndex));
  }
  // Handled together with a null result means that no editor is wanted, so StartEditing returns
  // quietly without opening one.
  TComponent* CreateNothing(TObject*, const TZCLInplaceInfo&, bool& AHandled) {
    AHandled = true;
    return nullptr;
  }
  // Returning an editor is enough here; the handled flag is left as it came.
  TComponent* CreateArrowsEdit(TObject*, const TZCLInplaceInfo& AParams, bool&) {
    return TZCLCustomEdit::CreateInplace<TArrowsEdit>(AParams);
  }

  std::vector<String> Log;
  TTestSkin Skin;
  TKeyedTreeList* List = nullptr;
  TZCLTreeListSubClass* Tree = nullptr;
  TZCLTreeListColumn* Name = nullptr;
  TZCLTreeListColumn* Value = nullptr;
};

// The control focuses a column, a group or the node holding given data as its engine does.
TEST_F(TreeListControlTest, TheControlSetsTheFocusedColumnAndNodeByData) {
  // The array elements serve just as distinct addresses to search for; their values are not read.
  int data[2] = {};
  Row(1)->Data = &data[0];
  Row(2)->Data = &data[1];
  List->SetFocusedNodeData(&data[1]);
  EXPECT_EQ(List->GetFocusedNode(), Row(2));
  EXPECT_EQ(List->GetFocusedNodeData(), &data[1]);
  EXPECT_EQ(List->GetFocusedGroup(), nullptr);
  int nobodys = 0;
  List->SetFocusedNodeData(&nobodys);  // no node holds it: nothing stays focused
  EXPECT_EQ(List->GetFocusedNode(), nullptr);
  EXPECT_EQ(List->GetFocusedNodeData(), nullptr);
  List->SetFocusedColumn(Value);
  EXPECT_EQ(List->GetFocusedColumn(), Value);
  Value->SetVisible(false);
  List->SetFocusedColumn(Value);  // a hidden column cannot take the focus
  EXPECT_EQ(List->GetFocusedColumn(), nullptr);
  List->SetFocusedGroup(nullptr);
  EXPECT_EQ(List->GetFocusedGroup(), nullptr);
}

TEST_F(TreeListControlTest, EditorSitsOverTheCellWithTheNodeValueAndFocus) {
  List->SetFocusedNode(Row(1));
  Tree->StartEditing(Row(1), Value);
  Headless::RunUntilIdle();
  ASSERT_NE(Editor(), nullptr);
  const TZCLInplaceInfo& params = List->GetEditingController()->GetParams();
  EXPECT_EQ(params.RowIndex, 1);
  EXPECT_EQ(params.ColumnIndex, 1);
  EXPECT_EQ(params.Parent, List);
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  // An ASSERT, because the cell pointer is dereferenced right after.
  ASSERT_TRUE(Tree->GetContent()->GetCells()->Find(Row(1), cell));
  const TRect row = cell->AbsoluteBounds();
  TZCLTreeListColumnViewInfo* header = Tree->GetContent()->GetColumnBar()->FindColumnViewInfo(Value);
  // One pixel off at the top and bottom, and on the right where a vertical grid line runs.
  const Integer right = header->GetBounds().Right - (Tree->GetContent()->GetNodeViewInfo()->VertGridLine ? 1 : 0);
  // The left and right edges come from the column header, the top and bottom from the row's cell.
  EXPECT_EQ(params.Bounds, TRect(header->GetBounds().Left, row.Top + 1, right, row.Bottom - 1));
  EXPECT_GT(params.TextBounds.Left, params.Bounds.Left);
  EXPECT_EQ(Editor()->GetText(), u"1");
  EXPECT_EQ(List->GetFocusedColumn(), Value);
  // The list still counts as focused while its inner editor is open.
  EXPECT_TRUE(List->Focused());
  EXPECT_TRUE(List->GetEditingController()->IsEditing(Row(1), Value));
  EXPECT_FALSE(List->GetEditingController()->IsEditing(Row(1), Name));
}

TEST_F(TreeListControlTest, EnterStoresThroughOnEditingAndOnEditedEscKeepsTheValue) {
  EditRow(0, u"upper");
  EXPECT_TRUE(List->GetEditingController()->IsModified());
  Key(VK_RETURN);
  EXPECT_EQ(List->GetEditingController()->GetEdit(), nullptr);
  EXPECT_EQ(Row(0)->GetValue(1), u"UPPER");
  // The entries read column, then row: "1 0" is the value column of row 0. OnEditing comes before
  // the store, OnEdited after it.
  EXPECT_EQ(Log, (std::vector<String>{u"editing 1 0 upper", u"edited 1 0"}));
  EXPECT_TRUE(List->Focused());

  Log.clear();
  EditRow(2, u"zzz");
  Key(VK_ESCAPE);
  EXPECT_EQ(List->GetEditingController()->GetEdit(), nullptr);
  EXPECT_EQ(Row(2)->GetValue(1), u"3");
  // Cancelling raises neither event.
  EXPECT_TRUE(Log.empty());
}

TEST_F(TreeListControlTest, EnterOnTheFocusedRowOpensItsEditorAndEscapeClosesIt) {
  List->SetFocusedNode(Row(1));
  Key(VK_RETURN);
  // With a null column the question is just whether row 1 is being edited, whichever cell the key
  // opened.
  EXPECT_TRUE(List->GetEditingController()->IsEditing(Row(1), nullptr));
  ASSERT_NE(Editor(), nullptr);
  Key(VK_ESCAPE);
  EXPECT_EQ(List->GetEditingController()->GetEdit(), nullptr);
  Tree->GetOptionsBehavior()->SetEditing(false);
  Key(VK_RETURN);
  EXPECT_EQ(List->GetEditingController()->GetEdit(), nullptr);
}

TEST_F(TreeListControlTest, DownStoresAndMovesToTheNextRowUnlessTheEditorWantsArrows) {
  EditRow(0, u"20");
  Key(VK_DOWN);
  EXPECT_EQ(Row(0)->GetValue(1), u"20");
  EXPECT_EQ(List->GetEditingController()->GetEdit(), nullptr);
  // Down reaches the tree exactly once. A second delivery would carry the focus on to row 2.
  EXPECT_EQ(List->Keyed()->Keys, std::vector<Word>{VK_DOWN});
  EXPECT_EQ(List->GetFocusedNode(), Row(1));

  Tree->OnEditCreate = TZCLTreeListEditCreateEvent(this, &TreeListControlTest::CreateArrowsEdit);
  EditRow(1, u"10");
  Key(VK_DOWN);
  EXPECT_NE(List->GetEditingController()->GetEdit(), nullptr);
  // The typed "10" is still in the open editor, so the node keeps its old "1".
  EXPECT_EQ(Row(1)->GetValue(1), u"1");
  EXPECT_EQ(List->GetFocusedNode(), Row(1));
}

TEST_F(TreeListControlTest, TreeChangesCloseTheEditorAndLeavingTheTreeStores) {
  // A change of the selection closes without storing...
  EditRow(0, u"x");
  List->SetFocusedNode(Row(2));
  EXPECT_EQ(List->GetEditingController()->GetEdit(), nullptr);
  EXPECT_EQ(List->GetRootNode()->GetChild(0)->GetValue(1), u"2");
  // ...unless the controller applies on changes.
  List->GetEditingController()->ApplyOnChanges = true;
  EditRow(0, u"y");
  List->SetFocusedNode(Row(2));
  EXPECT_EQ(List->GetRootNode()->GetChild(0)->GetValue(1), u"y");
  // Switched off again so that the store checked below can come from the loss of focus alone.
  List->GetEditingController()->ApplyOnChanges = false;

  // Moving the keyboard focus out of the tree list stores.
  auto* other = Create<TZCLEdit>(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(0, 250, 100, 21);
  EditRow(1, u"z");
  other->SetFocus();
  Headless::RunUntilIdle();
  EXPECT_EQ(List->GetEditingController()->GetEdit(), nullptr);
  EXPECT_EQ(List->GetRootNode()->GetChild(1)->GetValue(1), u"z");
  EXPECT_FALSE(List->Focused());
}

TEST_F(TreeListControlTest, EditingTheSortedColumnResortsOthersDoNot) {
  Tree->SortBy(Name, sdAscending, true);
  EXPECT_EQ(Row(0)->GetValue(0), u"a");
  // Another column: the rows stay as they are.
  EditRow(0, u"9");
  Key(VK_RETURN);
  EXPECT_EQ(Row(0)->GetValue(0), u"a");
  EXPECT_EQ(Row(0)->GetValue(1), u"9");
  // The sort column: "a" becomes "d" and moves to the end.
  List->SetFocusedNode(Row(0));
  // EditRow can't be used here, as it opens the value column.
  Tree->StartEditing(Row(0), Name);
  Headless::RunUntilIdle();
  Headless::TypeText(u"d");
  Key(VK_RETURN);
  // The names are now b, c and d, so the edited node goes from first to last.
  EXPECT_EQ(Row(0)->GetValue(0), u"b");
  EXPECT_EQ(Row(2)->GetValue(0), u"d");
}

// A resort asked for while OnEditing runs waits for the editor to close: the value is stored in
// the row the editor was on, and the rows move afterwards.
TEST_F(TreeListControlTest, AResortFromOnEditingWaitsForTheEditorToClose) {
  // Kept as a pointer because the sort moves the node.
  TZCLTreeListNode* edited = Row(0);
  EditRow(0, u"resort");
  Key(VK_RETURN);
  // Descending order is c, b, a, so the edited "b" slides from row 0 to row 1. A store made by row
  // number after the sort would have put "resort" into "c", which must keep its "3".
  EXPECT_EQ(Row(0)->GetValue(0), u"c");
  EXPECT_EQ(Row(0)->GetValue(1), u"3");
  EXPECT_EQ(Row(1), edited);
  EXPECT_EQ(edited->GetValue(1), u"resort");
  // OnEdited still reports row 0, the place the node had before the rows moved.
  EXPECT_EQ(Log.back(), u"edited 1 0");
}

TEST_F(TreeListControlTest, NoEditorForHiddenCellsDisabledEditingOrAHandledNilEditor) {
  TZCLTreeListNode* child = Row(0)->AddChild({u"child", u"c"});
  Row(0)->SetExpanded(false);
  Headless::RunUntilIdle();
  try {
    Tree->StartEditing(child, Value);
    // Reached when StartEditing fails to throw.
    FAIL() << "no exception";
  } catch (const EZCLTreeListException& e) {
    EXPECT_EQ(e.GetMessage(), u"Cannot edit a hidden cell");
  }
  Value->SetVisible(false);
  EXPECT_THROW(Tree->StartEditing(Row(0), Value), EZCLTreeListException);
  EXPECT_FALSE(List->GetEditingController()->IsEditing());
  Value->SetVisible(true);

  Tree->OnEditCreate = TZCLTreeListEditCreateEvent(this, &TreeListControlTest::CreateNothing);
  Tree->StartEditing(Row(0), Value);
  EXPECT_FALSE(List->GetEditingController()->IsEditing());
  // Removed so that the next check depends on the editing option alone.
  Tree->OnEditCreate = nullptr;

  Tree->GetOptionsBehavior()->SetEditing(false);
  Tree->StartEditing(Row(0), Value);
  EXPECT_FALSE(List->GetEditingController()->IsEditing());
}

TEST_F(TreeListControlTest, ControlAnswersDialogCodesAndOpacityFollowsTheBackground) {
  EXPECT_EQ(List->Perform(WM_GETDLGCODE, 0, 0), 0x81);

  EXPECT_TRUE(List->GetControlStyle().Contains(csOpaque));
  TOwned<TZCLStyleTreeList> translucent(Create<TZCLStyleTreeList>(static_cast<TObject*>(nullptr)));
  translucent->Assign(List->GetStyle());
  // This value and the one set further down differ just in the top byte, and that alone switches
  // csOpaque.
  translucent->GetColor(1)->SetValue(0x80FFFFFF);
  List->SetStyle(translucent.get());
  EXPECT_FALSE(List->GetControlStyle().Contains(csOpaque));
  translucent->GetColor(1)->SetValue(0xFFFFFFFF);
  List->SetStyle(translucent.get());
  EXPECT_TRUE(List->GetControlStyle().Contains(csOpaque));
}

TEST_F(TreeListControlTest, AFingerPansTheRowsGlidesWhenFlungAndATapFocusesARow) {
  // Adds enough rows for the content to scroll well past the 300 pixels expected of the fling.
  for (Integer i = 0; i < 60; ++i) List->GetRootNode()->AddChild({u"row" + IntToStr(i), u""});
  Headless::RunUntilIdle();
  const TPoint from = List->ClientToScreen(TPoint(150, 150));
  // Moves the finger up by Distance in four equal steps, StepMs apart: 60 gives offsets of 15, 30,
  // 45 and 60. RestMs passes before the finger lifts at the last position, so the lift itself adds
  // no travel.
  auto swipe = [&](Integer Distance, UInt64 StepMs, UInt64 RestMs) {
    InputTouch(1, TTouchPhase::Down, from);
    Headless::RunUntilIdle();
    for (Integer i = 1; i <= 4; ++i) {
      Headless::Clock()->Advance(StepMs);
      InputTouch(1, TTouchPhase::Move, from - TPoint(0, Distance * i / 4));
      Headless::RunUntilIdle();
    }
    Headless::Clock()->Advance(RestMs);
    InputTouch(1, TTouchPhase::Up, from - TPoint(0, Distance));
    Headless::RunUntilIdle();
  };
  // The rows follow a finger that lifts at rest, and no row is pressed on the way.
  TZCLTreeListNode* focused = List->GetFocusedNode();
  swipe(60, 20, 300);
  EXPECT_EQ(List->GetViewportY(), 60);
  EXPECT_EQ(List->GetFocusedNode(), focused);
  // Time passes with no further input, to show that nothing glides after a rest of 300 ms.
  Headless::Advance(1000);
  EXPECT_EQ(List->GetViewportY(), 60);
  // A fling glides on after the finger lifts.
  List->SetViewportY(0);
  // 60 pixels in 40 ms with no rest before the lift makes this a fling.
  swipe(60, 10, 0);
  // The clock has not moved since the lift, so the glide has not yet added anything.
  EXPECT_EQ(List->GetViewportY(), 60);
  Headless::Advance(3000);
  EXPECT_GT(List->GetViewportY(), 300);
  // A tap is a click: the row under it takes the focus.
  const Integer y = 30;
  TZCLTreeListNode* tapped = dynamic_cast<TZCLTreeListNode*>(List->ObjectAtPos(150, y));
  ASSERT_NE(tapped, nullptr);
  // If this row already had the focus, the final check would pass without the tap doing anything.
  ASSERT_NE(tapped, List->GetFocusedNode());
  InputTouch(2, TTouchPhase::Down, List->ClientToScreen(TPoint(150, y)));
  InputTouch(2, TTouchPhase::Up, List->ClientToScreen(TPoint(150, y)));
  Headless::RunUntilIdle();
  EXPECT_EQ(List->GetFocusedNode(), tapped);
}

TEST_F(TreeListControlTest, PublishedEventsReachTheEngine) {
  // The older name fills OnEditing and is never written.
  TMethod handler = GetMethodProp(List, u"OnEditing");
  // Cleared first, so that the handler found afterwards can only have come through OnEditApply.
  SetMethodProp(List, u"OnEditing", TMethod());
  EXPECT_FALSE(Tree->OnEditing);
  SetMethodProp(List, u"OnEditApply", handler);
  EXPECT_EQ(Tree->OnEditing, TZCLTreeListEditingEvent(this, &TreeListControlTest::Editing));
  EXPECT_FALSE(IsStoredProp(List, u"OnEditApply"));
  EXPECT_TRUE(IsStoredProp(List, u"OnEditing"));

  // The node class handler keeps its check when set as a property.
  struct TClassHandler {
    void Get(TObject*, TClass& AClass) { AClass = TZCLTreeListStringNode::StaticClass(); }
  } classHandler;
  TMethod nodeClass = TZCLTreeListGetNodeClassEvent(&classHandler, &TClassHandler::Get).AsMethod();
  // The check runs while the property is being set, and refuses this handler's class with an
  // exception.
  EXPECT_THROW(SetMethodProp(List, u"OnGetNodeClass", nodeClass), EInvalidOperation);
}

TEST(TreeList, ColumnsOptionsAndStylesStreamOutAndBackIn) {
  TOwned<TZCLTreeList> list(Create<TZCLTreeList>(static_cast<TComponent*>(nullptr)));
  list->GetColumns()->Add(u"Name");
  list->GetColumns()->Add(u"Value")->SetWidth(77);
  list->GetOptionsBehavior()->SetEditing(true);
  list->GetOptionsBehavior()->SetEditingStartingMode(esmOnSingleClick);
  list->GetStyle()->GetColor(1)->SetValue(0xFF123456);
  TMemoryStream stream;
  WriteComponent(&stream, list.get());
  // Writing leaves the position at the end; reading has to start from the beginning.
  stream.SetPosition(0);

  TOwned<TZCLTreeList> back(Create<TZCLTreeList>(static_cast<TComponent*>(nullptr)));
  ReadComponent(&stream, back.get());
  ASSERT_EQ(back->GetColumns()->GetCount(), 2);
  EXPECT_EQ((*back->GetColumns())[0]->GetCaption(), u"Name");
  EXPECT_EQ((*back->GetColumns())[1]->GetWidth(), 77);
  EXPECT_TRUE(back->GetOptionsBehavior()->GetEditing());
  EXPECT_EQ(back->GetOptionsBehavior()->GetEditingStartingMode(), esmOnSingleClick);
  EXPECT_EQ(back->GetStyle()->GetColor(1)->GetValue(), 0xFF123456u);
  // Neither property was set above, so both must still hold their initial values after the round
  // trip.
  EXPECT_TRUE(back->GetTabStop());
  EXPECT_TRUE(back->GetFocusOnClick());
}

TEST_F(TreeListControlTest, ColumnLayoutSurvivesAnIniRoundTrip) {
  // Draws Value before Name while their indexes in the collection stay 1 and 0.
  Value->SetDrawIndex(0);
  Name->SetWidth(61);
  List->GetColumns()->Add(u"Hidden")->SetVisible(false);
  Tree->SortBy(Value, sdDescending, true);
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  Tree->ConfigSave(ini.get(), u"Form", u"List");

  auto* fresh = Create<TZCLTreeList>(Form.get());
  fresh->SetParent(Form.get());
  fresh->GetOptionsCustomizing()->SetColumnOrder(true);
  fresh->GetOptionsCustomizing()->SetColumnVisibility(true);
  // The columns are added again in the same order with default layout, so the widths, order,
  // visibility and sorting checked below come from the ini file.
  for (const char16_t* caption : {u"Name", u"Value", u"Hidden"}) fresh->GetColumns()->Add(caption);
  fresh->GetSubClass()->ConfigLoad(ini.get(), u"Form", u"List");
  TZCLTreeListColumns* columns = fresh->GetColumns();
  // GetDrawingItem counts by position on screen, the index operator by place in the collection:
  // first on screen is Value, item 1.
  EXPECT_EQ(columns->GetDrawingItem(0), (*columns)[1]);
  EXPECT_EQ((*columns)[0]->GetWidth(), 61);
  EXPECT_FALSE((*columns)[2]->GetVisible());
  EXPECT_EQ((*columns)[1]->SortDirection, sdDescending);
}

}  // namespace
