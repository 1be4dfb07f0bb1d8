/*
 * Runs the whole inspector control in a form on the headless backend. The fixture builds the form,
 * a skinned inspector and a sample component; a test sets the inspected object and then acts
 * through rows, cell editors or simulated mouse and keyboard input. Helpers turn a path such as
 * Detail.Depth into a row, its cell editor or a screen point. After simulated input the message
 * queue has to run until idle before results are read. Global settings and hooks that a test
 * replaces are put back afterwards.
 */
#include <gtest/gtest.h>

#include <map>

#include "zcl/ui/controls/ComboBoxTestSupport.h"
#include "zcl/ui/controls/ControlsTestSupport.h"
#include "InspectorTestSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"

namespace {

using namespace inspectortest;
using namespace testskin;

class ObjectInspectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With animations off, no control is halfway through a transition when a test looks at it.
    UIAnimationsEnabled = false;
    RegisterSampleClasses();
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 400, 600);
    Form->SetBorderStyle(bsNone);
    // The form owns Root and the inspector, and Root owns Sample, so resetting the form in
    // TearDown frees them all and leaves the raw pointers below invalid.
    Root = Create<TComponent>(Form.get());
    Sample = Create<TSample>(Root);
    Sample->SetName(u"Sample");
    Inspector = Create<TZCLObjectInspector>(Form.get());
    Inspector->SetResourceCollection(Skin.Get());
    Inspector->SetParent(Form.get());
    Inspector->SetBounds(0, 0, 300, 560);
    Tree = Inspector->GetSubClass();
    // The form has to be shown and its messages handled first, because the helpers look up cells
    // that exist only after layout.
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Form.reset();
    UIAnimationsEnabled = true;
  }
  // First-column texts of Node's children, in order.
  std::vector<String> Names(TZCLTreeListNode* Node = nullptr) {
    // Without a node the top-level rows are listed.
    if (!Node) Node = Tree->GetRootNode();
    std::vector<String> names;
    for (Integer i = 0; i < Node->GetChildrenCount(); ++i) names.push_back(Node->GetChild(i)->GetValue(0));
    return names;
  }
  TZCLTreeListNode* Row(const String& Path) {
    TZCLTreeListNode* node = Tree->FindNode(Path);
    // A missing row is recorded as a failure, but null is still returned, so callers that
    // dereference the result need a path that exists.
    EXPECT_NE(node, nullptr) << StringToUTF8(Path);
    return node;
  }
  // Opens the value editor of the row.
  TComponent* Edit(const String& Path) {
    TZCLTreeListNode* node = Row(Path);
    Tree->SetFocusedNode(node);
    Tree->StartEditing(node, (*Tree->GetColumns())[1]);
    return Tree->GetEditingController()->GetEdit();
  }
  TPoint ValueCellPoint(TZCLTreeListNode* Node) {
    TZCLCompoundControlBaseContentCell* cell = nullptr;
    EXPECT_TRUE(Tree->GetContent()->GetCells()->Find(Node, cell));
    // The check above does not stop the test, so a missing cell gives an empty rectangle instead
    // of a null access.
    const TRect r = cell ? cell->AbsoluteBounds() : TRect();
    // Forty pixels in from the right end and halfway down the row, which lies in the value column
    // and not on the caption.
    return TPoint(r.Right - 40, (r.Top + r.Bottom) / 2);
  }
  // The user's click on the row's value.
  void ClickValue(const String& Path) {
    Headless::Click(Inspector->GetControl()->ClientToScreen(ValueCellPoint(Row(Path))));
    Headless::RunUntilIdle();
  }

  // The inspector draws with this skin, so it is declared before Form and outlives it.
  TTestSkin Skin;
  TOwned<TForm> Form;
  TComponent* Root = nullptr;
  TSample* Sample = nullptr;
  TZCLObjectInspector* Inspector = nullptr;
  TZCLObjectInspectorSubClass* Tree = nullptr;
};

TEST_F(ObjectInspectorTest, RowsComeFromTheRegistrySortedWithChildRows) {
  Integer populated = 0;
  struct THandlers {
    Integer* Populated;
    void Done(TObject*) { ++*Populated; }
    // Turning Allow off leaves the property without a row.
    void Add(TObject*, TObject*, PPropInfo Prop, bool& Allow) { Allow = Prop->Name != u"Scratch"; }
  } handlers{&populated};
  Tree->OnPopulated = TNotifyEvent(&handlers, &THandlers::Done);
  Tree->OnPropertyAdd = TZCLObjectInspectorPropertyAddEvent(&handlers, &THandlers::Add);
  // The handlers are attached first, because setting the object already fills the rows. The fill
  // event comes once for the whole fill, not once per row.
  Inspector->SetInspectedObject(Sample);
  EXPECT_EQ(populated, 1);
  // No Letter (no editor), no Secret (hidden attribute), no Scratch (OnPropertyAdd).
  EXPECT_EQ(Names(), (std::vector<String>{u"Big", u"Caption", u"Color", u"Count", u"Detail", u"Fixed", u"Flag", u"Font",
                                          u"Kind", u"Kinds", u"Link", u"Name", u"Ratio", u"Tag", u"Tint", u"Value"}));
}

TEST_F(ObjectInspectorTest, ChildRowsOfSetsAndObjectsButNotComponents) {
  // Link points to a live component with properties of its own, so the missing child rows checked
  // below are not due to a null reference.
  Sample->Link = Root;
  Sample->Kinds = TSampleKinds{skBanana};
  Inspector->SetInspectedObject(Sample);
  EXPECT_EQ(Names(Row(u"Kinds")), (std::vector<String>{u"skApple", u"skBanana", u"skCherry"}));
  auto* element = static_cast<TZCLObjectInspectorNode*>(Row(u"Kinds.skBanana"));
  EXPECT_TRUE(element->Editor->InheritsFrom(TZCLSetSubPropertyEditor::StaticClass()));
  EXPECT_EQ(element->GetValue(1), u"True");
  // The row is found as Kinds.skBanana, but its editor answers with the name of the set it writes.
  EXPECT_EQ(element->Editor->GetFullName(), u"Kinds");
  EXPECT_EQ(Names(Row(u"Detail")), (std::vector<String>{u"Depth", u"Visible"}));
  EXPECT_EQ(Row(u"Detail.Depth")->GetValue(1), u"3");
  EXPECT_EQ(Row(u"Link")->GetChildrenCount(), 0);
  EXPECT_EQ(Tree->FindNode(u"Detail.Nothing"), nullptr);
  // An empty path finds nothing; it does not stand for the root node.
  EXPECT_EQ(Tree->FindNode(u""), nullptr);

  // Writing value 1 of a row goes through its editor.
  Row(u"Detail.Depth")->SetValue(1, u"9");
  EXPECT_EQ(Sample->Detail->Depth, 9);
}

TEST_F(ObjectInspectorTest, ExpandedRowsAreRememberedPerClass) {
  // Another object of the same class and one of a descendant class show that the memory goes by
  // exact class, not by object or ancestry.
  TSample* other = Create<TSample>(Root);
  TSampleChild* child = Create<TSampleChild>(Root);
  Inspector->SetInspectedObject(Sample);
  Row(u"Detail")->SetExpanded(true);
  Row(u"Kinds")->SetExpanded(true);
  Inspector->SetInspectedObject(child);  // never seen: collapsed
  EXPECT_FALSE(Row(u"Detail")->GetExpanded());
  // This object was never shown before, but it takes over the rows expanded on Sample because both
  // are of class TSample.
  Inspector->SetInspectedObject(other);
  EXPECT_TRUE(Row(u"Detail")->GetExpanded());
  EXPECT_TRUE(Row(u"Kinds")->GetExpanded());
  EXPECT_FALSE(Row(u"Font")->GetExpanded());

  // Freeing the inspected component empties the inspector.
  Free(other);
  EXPECT_EQ(Inspector->GetInspectedObject(), nullptr);
  EXPECT_EQ(Tree->GetRootNode()->GetChildrenCount(), 0);
}

TEST_F(ObjectInspectorTest, SearchKeepsMatchingRowsWithTheirChildren) {
  Inspector->SetInspectedObject(Sample);
  // The search texts are in lower case and the captions are not, so matching ignores case. An
  // empty DetailChildren means that the Detail row is not looked at.
  const struct {
    const char16_t* Text;
    std::vector<String> Top;
    std::vector<String> DetailChildren;
  } cases[] = {
      {u"depth", {u"Detail"}, {u"Depth"}},      // a parent kept for its child, shown expanded
      {u"detail", {u"Detail"}, {u"Depth", u"Visible"}},  // a matching parent keeps every child
      {u"skcherry", {u"Kinds"}, {}},  // an element row
  };
  for (const auto& c : cases) {
    Inspector->SetSearchText(c.Text);
    EXPECT_EQ(Names(), c.Top) << StringToUTF8(c.Text);
    if (!c.DetailChildren.empty()) {
      EXPECT_EQ(Names(Row(u"Detail")), c.DetailChildren) << StringToUTF8(c.Text);
      // The row must be expanded when only its child matched. For detail the row matched by
      // itself, and its state is left open.
      EXPECT_TRUE(Row(u"Detail")->GetExpanded() || String(c.Text) == u"detail");
    }
  }
  // The last search, skcherry, is still active, so the other two elements are filtered out.
  EXPECT_EQ(Names(Row(u"Kinds")), (std::vector<String>{u"skCherry"}));
  Inspector->SetSearchText(u"");
  // The first test lists 16 rows with Scratch left out; no handler removes it here, which makes
  // 17.
  EXPECT_EQ(Names().size(), 17u);
}

TEST_F(ObjectInspectorTest, SearchBoxAndItsText) {
  EXPECT_EQ(Inspector->GetWidth(), 300);
  // The skin was given to the inspector in SetUp and has to reach both inner controls.
  EXPECT_EQ(Inspector->GetControl()->GetResourceCollection(), Skin.Get());
  EXPECT_EQ(Inspector->GetSearchEdit()->GetResourceCollection(), Skin.Get());
  EXPECT_FALSE(Inspector->GetSearchEdit()->GetVisible());
  Inspector->SetSearchBox(true);
  EXPECT_TRUE(Inspector->GetSearchEdit()->GetVisible());
  Inspector->SetInspectedObject(Sample);
  Inspector->SetSearchText(u"depth");
  EXPECT_EQ(Inspector->GetSearchEdit()->GetText(), u"depth");
  EXPECT_EQ(Tree->GetSearchText(), u"depth");
  // F3 from anywhere inside goes to the search box, then to OnKeyDown with the inspector as sender.
  struct TKeys {
    std::vector<TObject*> Senders;
    void Down(TObject* Sender, Word&, TShiftState) { Senders.push_back(Sender); }
  } keys;
  Inspector->OnKeyDown = TKeyEvent(&keys, &TKeys::Down);
  Inspector->GetControl()->SetFocus();
  // Sends the key message directly, as if it came from a child; a result of 1 means that the key
  // was handled.
  EXPECT_EQ(Inspector->GetControl()->Perform(CM_CHILDKEY, VK_F3, 0), 1);
  EXPECT_TRUE(Inspector->GetSearchEdit()->Focused());
  EXPECT_EQ(keys.Senders, std::vector<TObject*>{Inspector});
  // Turning the box off and on clears the search.
  Inspector->SetSearchBox(false);
  EXPECT_EQ(Tree->GetSearchText(), u"");
  EXPECT_EQ(Names().size(), 17u);
  // Localizing replaces the hint, with nothing when the key is missing.
  Inspector->SetSearchBoxTextHint(u"Search");
  // Localize joins its two arguments with a dot to name the section, and th is the key of the text
  // hint.
  LangFile()->WriteString(u"InspectorTest.Inspector", u"th", u"Suchen");
  Inspector->Localize(u"InspectorTest", u"Inspector");
  // Cleans up the shared language file and also sets up the missing key for the second Localize.
  LangFile()->DeleteSection(u"InspectorTest.Inspector");
  EXPECT_EQ(Inspector->GetSearchBoxTextHint(), u"Suchen");
  Inspector->Localize(u"InspectorTest", u"Inspector");
  EXPECT_EQ(Inspector->GetSearchBoxTextHint(), u"");
  // The fixture resized its own inspector, so the default size has to be read from a new one.
  TOwned<TZCLObjectInspector> fresh(Create<TZCLObjectInspector>(static_cast<TComponent*>(nullptr)));
  EXPECT_EQ(fresh->GetWidth(), 200);
  EXPECT_EQ(fresh->GetHeight(), 400);
}

TEST_F(ObjectInspectorTest, ValuesThatCannotChangeOrAreNotStoredAreGreyed) {
  TValueColours colours;
  colours.Attach(Tree);
  Inspector->SetInspectedObject(Sample);
  // The style's text colour for a disabled control serves as the reference for greyed rows.
  const TColor disabled = Tree->GetStyle()->GetTextColor(false);
  // Scratch is declared as not stored, so it is grey only while the option is on. Count is stored
  // and must not be grey in either round.
  for (bool highlight : {true, false}) {
    Inspector->GetOptionsView()->SetHighlightNonStorableProperties(highlight);
    // Colours of earlier draws would satisfy the checks, so they are dropped and the count below
    // proves a new draw.
    colours.Value.clear();
    Inspector->GetControl()->Repaint();
    Headless::RunUntilIdle();
    ASSERT_EQ(colours.Value.count(u"Scratch"), 1u);
    EXPECT_EQ(colours.Value[u"Scratch"] == disabled, highlight);
    EXPECT_NE(colours.Value[u"Count"], disabled);
  }
}

TEST_F(ObjectInspectorTest, GroupsShowOnlyWithTwoOrMore) {
  struct TGrouping {
    bool ByLetter = false;
    void Name(TObject*, TZCLTreeListNode* Node, String& Group) {
      // First every row answers All, which makes a single group; later the first letter of the
      // caption makes several.
      Group = ByLetter ? Node->GetValue(0).substr(0, 1) : String(u"All");
    }
  } grouping;
  Tree->OnPropertyGetGroupName = TZCLTreeListGetNodeGroupEvent(&grouping, &TGrouping::Name);
  Inspector->SetInspectedObject(Sample);
  EXPECT_FALSE(Tree->GetOptionsBehavior()->GetGroups());
  grouping.ByLetter = true;
  // The tree cannot know that the handler now answers differently, so the rows have to be filled
  // again.
  Inspector->Populate();
  EXPECT_TRUE(Tree->GetOptionsBehavior()->GetGroups());
  EXPECT_GT(Tree->GetGroups()->GetCount(), 1);
}

TEST_F(ObjectInspectorTest, ValueEditorsByEditorAndKind) {
  Sample->Kind = skBanana;
  Inspector->SetInspectedObject(Sample);
  // A null class means that the row opens no cell editor. The mask is compared only where a text
  // edit opens, so for other rows it is a filler.
  const struct {
    const char16_t* Row;
    TClass Editor;
    TZCLEditInputMask Mask;
  } cases[] = {
      {u"Count", TZCLEdit::StaticClass(), eimInteger},
      {u"Big", TZCLEdit::StaticClass(), eimInteger},
      {u"Ratio", TZCLEdit::StaticClass(), eimFloat},
      {u"Caption", TZCLEdit::StaticClass(), eimText},
      {u"Value", TZCLEdit::StaticClass(), eimText},
      {u"Kind", TZCLComboBox::StaticClass(), eimText},
      {u"Flag", TZCLInplaceCheckBox::StaticClass(), eimText},
      {u"Color", nullptr, eimText},
      {u"Font", nullptr, eimText},
      {u"Detail", nullptr, eimText},
  };
  for (const auto& c : cases) {
    TComponent* edit = Edit(c.Row);
    if (!c.Editor) {
      EXPECT_EQ(edit, nullptr) << StringToUTF8(c.Row);
      continue;
    }
    ASSERT_NE(edit, nullptr) << StringToUTF8(c.Row);
    EXPECT_TRUE(edit->InheritsFrom(c.Editor)) << StringToUTF8(c.Row);
    if (auto* text = dynamic_cast<TZCLEdit*>(edit)) { EXPECT_EQ(text->GetInputMask(), c.Mask) << StringToUTF8(c.Row); }
    if (auto* combo = dynamic_cast<TZCLComboBox*>(edit)) {
      // The list holds the three enum names, and the current value skBanana is at index 1.
      EXPECT_EQ(combo->GetItems()->GetCount(), 3);
      EXPECT_EQ(combo->GetItemIndex(), 1);
    }
    // Closes the editor without writing, so the next row starts with no editor open.
    Tree->GetEditingController()->Cancel();
  }
}

TEST_F(ObjectInspectorTest, ExpressionsAndInvariantFloats) {
  const TFormatSettings saved = FormatSettings;
  // A decimal comma shows whether the expression edit follows the local separator, which it must
  // not.
  FormatSettings.DecimalSeparator = u',';
  Sample->Ratio = 2.5;
  // Chosen before a row is edited, because it decides which kind of edit the cell gets.
  Inspector->GetOptionsBehavior()->SetAllowExpressions(true);
  Inspector->SetInspectedObject(Sample);

  auto* count = dynamic_cast<TZCLObjectInspectorExpressionEdit*>(Edit(u"Count"));
  ASSERT_NE(count, nullptr);
  count->SetText(u"2*16");
  Tree->GetEditingController()->ApplyIfEditing();
  EXPECT_EQ(Sample->Count, 32);
  // After applying, the edit shows the result and no longer the expression.
  EXPECT_EQ(count->GetText(), u"32");
  // A result beyond 32 bits is an error, not a wrapped number.
  EXPECT_THROW(count->SetText(u"65536*65536"), ERangeError);
  // The product is 4294967296, above the limit of 2147483647, and cut to 32 bits it would be 0.
  // SetText itself raises, so nothing reaches the property.
  EXPECT_EQ(Sample->Count, 32);
  Tree->GetEditingController()->Cancel();

  auto* ratio = dynamic_cast<TZCLObjectInspectorExpressionEdit*>(Edit(u"Ratio"));
  ASSERT_NE(ratio, nullptr);
  // With expressions allowed the text has a decimal point whatever the local separator; the plain
  // edit in the next test shows 2,5.
  EXPECT_EQ(ratio->GetText(), u"2.5");
  // The division is done in floating point, so 1/4 gives 0.25 and not 0.
  ratio->SetText(u"1/4");
  Tree->GetEditingController()->ApplyIfEditing();
  EXPECT_EQ(Sample->Ratio, 0.25);
  Tree->GetEditingController()->Cancel();
  FormatSettings = saved;
}

TEST_F(ObjectInspectorTest, FloatRowsKeepTheirValueUnderADecimalComma) {
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  Sample->Ratio = 2.5;
  Inspector->SetInspectedObject(Sample);
  auto* ratio = dynamic_cast<TZCLEdit*>(Edit(u"Ratio"));
  ASSERT_NE(ratio, nullptr);
  EXPECT_EQ(ratio->GetText(), u"2,5");
  // Applies the untouched text, so the row has to read 2,5 back with the same separator it was
  // shown with.
  Tree->GetEditingController()->ApplyIfEditing();
  EXPECT_EQ(Sample->Ratio, 2.5);
  ratio->SetText(u"0,75");
  Tree->GetEditingController()->ApplyIfEditing();
  EXPECT_EQ(Sample->Ratio, 0.75);
  Tree->GetEditingController()->Cancel();
  FormatSettings = saved;
}

TEST_F(ObjectInspectorTest, OneClickTogglesABooleanRow) {
  Inspector->SetInspectedObject(Sample);
  TZCLTreeListNode* flag = Row(u"Flag");
  // The row has the focus already, so a single click is all that separates false from true.
  Tree->SetFocusedNode(flag);
  const TPoint p = Inspector->GetControl()->ClientToScreen(ValueCellPoint(flag));
  Headless::Click(p);
  Headless::RunUntilIdle();
  EXPECT_TRUE(Sample->Flag);
}

TEST_F(ObjectInspectorTest, PickingFromAValueListAppliesIt) {
  Inspector->SetInspectedObject(Sample);
  auto* combo = dynamic_cast<TZCLComboBox*>(Edit(u"Kind"));
  ASSERT_NE(combo, nullptr);
  combo->SetDroppedDown(true);
  // The drop-down needs its messages handled before its list has rows that can be clicked.
  Headless::RunUntilIdle();
  ASSERT_TRUE(combo->GetDroppedDown());
  TZCLTreeList* list = static_cast<TZCLCustomComboBoxDropDown*>(combo->GetDropDown())->GetList();
  // Row 2 is skCherry. The point is converted to screen coordinates through the list itself, not
  // through the inspector. The click alone writes the value; nothing is applied by hand.
  Headless::Click(list->ClientToScreen(comboprobe::RowRect(list, 2).CenterPoint()));
  Headless::RunUntilIdle();
  EXPECT_EQ(Sample->Kind, skCherry);
}

TEST_F(ObjectInspectorTest, TypedValueIsKeptWhenTheUserClicksAnotherRow) {
  Inspector->SetInspectedObject(Sample);
  ClickValue(u"Caption");
  // Asserted because text typed without an open editor would make the later checks meaningless.
  ASSERT_TRUE(Tree->GetEditingController()->IsEditing(Row(u"Caption"), nullptr));
  Headless::TypeText(u"Hint two");
  Headless::RunUntilIdle();
  // Clicking another row writes the pending text without Enter and opens that row's editor at
  // once.
  ClickValue(u"Count");
  EXPECT_EQ(Sample->Caption, u"Hint two");
  EXPECT_TRUE(Tree->GetEditingController()->IsEditing(Row(u"Count"), nullptr));
}

TEST_F(ObjectInspectorTest, AValueThatCannotBeWrittenIsReportedAndTheOldOneKept) {
  struct TSink {
    std::vector<String> Reported;
    void Report(TObject*, Exception* E) { Reported.push_back(E->GetMessage()); }
  } sink;
  // The error is raised while a message is handled, so it arrives at the application's handler and
  // not in this test.
  Application->OnException = {&sink, &TSink::Report};
  Sample->Count = 7;
  Inspector->GetOptionsBehavior()->SetAllowExpressions(true);
  Inspector->SetInspectedObject(Sample);
  ClickValue(u"Count");
  Headless::TypeText(u"65536*65536");
  // Enter applies the text. The message checked below contains the expression alone, so typing
  // replaced the old 7.
  Headless::KeyPress(VK_RETURN);
  Headless::RunUntilIdle();
  // Detached before the checks, since sink exists only in this test.
  Application->OnException = nullptr;
  EXPECT_EQ(sink.Reported, (std::vector<String>{u"65536*65536 is not a 32-bit integer"}));
  EXPECT_EQ(Sample->Count, 7);
}

TEST_F(ObjectInspectorTest, ChangesGoThroughTheEventsAndMayBeVetoed) {
  struct THandlers {
    bool Allow = true;
    std::vector<String> Changed;
    void Changing(TObject*, TObject*, PPropInfo, TZCLPropertyEditor*, const Variant&, bool& A) { A = Allow; }
    // Records the name of the property that changed, so the child row reports Depth and not
    // Detail.Depth.
    void Done(TObject*, TObject*, PPropInfo Prop, TZCLPropertyEditor*) { Changed.push_back(Prop->Name); }
  } handlers;
  Tree->OnPropertyChanging = TZCLObjectInspectorPropertyChangingEvent(&handlers, &THandlers::Changing);
  Tree->OnPropertyChanged = TZCLObjectInspectorPropertyChangedEvent(&handlers, &THandlers::Done);
  Inspector->SetInspectedObject(Sample);
  Row(u"Count")->SetValue(1, u"5");
  Row(u"Detail.Depth")->SetValue(1, u"6");
  // A veto is no error: the write returns normally, Caption stays empty and no change is recorded.
  handlers.Allow = false;
  Row(u"Caption")->SetValue(1, u"vetoed");
  EXPECT_EQ(handlers.Changed, (std::vector<String>{u"Count", u"Depth"}));
  EXPECT_EQ(Sample->Caption, u"");
  // Errors of the conversion come out of the write.
  handlers.Allow = true;
  EXPECT_THROW(Row(u"Kind")->SetValue(1, u"skDurian"), EPropertyConvertError);
}

}  // namespace

namespace {

TEST_F(ObjectInspectorTest, ColourRowsChangeThroughTheirDialog) {
  Integer shown = 0;
  const auto installed = TZCLPropertyEditorDialogs::ColorPicker;
  // The lambda refers to the local counter, so the hook must not stay installed after this test.
  TZCLPropertyEditorDialogs::ColorPicker = [&](TAlphaColor& Color, bool) {
    ++shown;
    Color = 0xFF00FF00;
    return true;
  };
  Inspector->SetInspectedObject(Sample);
  TZCLTreeListNode* color = Row(u"Color");
  Tree->SetFocusedNode(color);
  // KeyDown takes the key by reference, so it needs a variable.
  Word enter = VK_RETURN;
  Tree->KeyDown(enter, TShiftState());  // no cell editor: the dialog
  EXPECT_EQ(shown, 1);
  // 0xFF00FF00 is opaque green in ARGB; without the alpha it is 0x00FF00, the same in either byte
  // order.
  EXPECT_EQ(Sample->Color, 0x00FF00);
  EXPECT_EQ(Tree->GetEditingController()->GetEdit(), nullptr);

  // The selected row shows the edit button at the right end; a click on it runs the dialog.
  Tree->FullRefresh();
  Headless::RunUntilIdle();
  auto* rows = static_cast<TZCLObjectInspectorNodeViewInfo*>(Tree->GetContent()->GetNodeViewInfo());
  // One view info object serves the rows in turn, so it has to be pointed at a node before it is
  // asked about it.
  rows->Initialize(color);
  ASSERT_TRUE(rows->HasEditButton());
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  ASSERT_TRUE(Tree->GetContent()->GetCells()->Find(color, cell));
  const TRect r = cell->AbsoluteBounds();
  // The button is a square as high as the row. In a row 20 pixels high its centre is 10 pixels
  // from the right end.
  const TPoint button(r.Right - r.Height() / 2, (r.Top + r.Bottom) / 2);
  // No mouse is moved here, so the hit test is brought to the point by hand before its flags are
  // read.
  Tree->UpdateHitTest(button.X, button.Y);
  EXPECT_TRUE(Tree->GetHitTest()->GetHitObjectFlag(TZCLObjectInspectorNodeViewInfo::HitFlagEditButton));
  Tree->MouseDown(TMouseButton::Left, TShiftState(), button.X, button.Y);
  Tree->MouseUp(TMouseButton::Left, TShiftState(), button.X, button.Y);
  // The Enter key ran the dialog once and the button click once more.
  EXPECT_EQ(shown, 2);
  // Other rows have no button.
  rows->Initialize(Row(u"Count"));
  EXPECT_FALSE(rows->HasEditButton());
  TZCLPropertyEditorDialogs::ColorPicker = installed;
}

TEST_F(ObjectInspectorTest, TabWalksTheRowsWithoutWrapping) {
  Inspector->SetInspectedObject(Sample);
  TZCLTreeListNodeList* rows = Tree->GetAbsoluteVisibleNodes();
  TZCLTreeListNode* last = (*rows)[rows->GetCount() - 1];
  // Starts one row above the end, so the first Tab still has a row to go to and the second has
  // none.
  Tree->SetFocusedNode((*rows)[rows->GetCount() - 2]);
  EXPECT_EQ(Inspector->Perform(CM_CHILDKEY, VK_TAB, 0), 1);
  EXPECT_EQ(Tree->GetFocusedNode(), last);
  EXPECT_TRUE(Tree->GetEditingController()->IsEditing(last, nullptr));
  // A result of 0 leaves the key unhandled, so the focus stays on the last row instead of wrapping
  // to the first.
  EXPECT_EQ(Inspector->Perform(CM_CHILDKEY, VK_TAB, 0), 0);
  EXPECT_EQ(Tree->GetFocusedNode(), last);

  Tree->GetEditingController()->Cancel();
  Tree->SetFocusedNode((*rows)[0]);
  // The message carries only the Tab key, so Shift is held down on the simulated keyboard. Going
  // back from the first row must not wrap either.
  Headless::KeyDown(VK_SHIFT);
  Headless::RunUntilIdle();
  EXPECT_EQ(Inspector->Perform(CM_CHILDKEY, VK_TAB, 0), 0);
  // Released again, so later tests do not run with Shift held down.
  Headless::KeyUp(VK_SHIFT);
  Headless::RunUntilIdle();
  EXPECT_EQ(Tree->GetFocusedNode(), (*rows)[0]);
}

}  // namespace

namespace {

TEST(ObjectInspector, OptionsStylesAndSearchBoxStreamOutAndBackIn) {
  TOwned<TZCLObjectInspector> inspector(Create<TZCLObjectInspector>(static_cast<TComponent*>(nullptr)));
  // The checks at the end mean something only as long as these values differ from those of a new
  // inspector.
  inspector->GetOptionsBehavior()->SetAllowExpressions(true);
  inspector->GetOptionsView()->SetHighlightNonStorableProperties(false);
  inspector->SetSearchBox(true);
  inspector->SetSearchBoxTextHint(u"Find");
  inspector->GetStyle()->GetColor(1)->SetValue(0xFF123456);
  TMemoryStream stream;
  WriteComponent(&stream, inspector.get());
  // Writing leaves the position at the end of the stream, so it is rewound before reading.
  stream.SetPosition(0);

  TOwned<TZCLObjectInspector> back(Create<TZCLObjectInspector>(static_cast<TComponent*>(nullptr)));
  // The properties are read into a second inspector that already exists, so nothing can be carried
  // over except through the stream.
  ReadComponent(&stream, back.get());
  EXPECT_TRUE(back->GetOptionsBehavior()->GetAllowExpressions());
  EXPECT_FALSE(back->GetOptionsView()->GetHighlightNonStorableProperties());
  EXPECT_TRUE(back->GetSearchBox());
  EXPECT_EQ(back->GetSearchBoxTextHint(), u"Find");
  EXPECT_EQ(back->GetStyle()->GetColor(1)->GetValue(), 0xFF123456u);
}

}  // namespace
