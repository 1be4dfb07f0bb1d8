/*
 * Drives the filter editor control and its dialog, from picking a field to saving the filter. A
 * condition row takes its operations and value editors from the chosen field, and group rows nest
 * under the root row to mirror the filter's tree. The tests load and save such a tree, compare its
 * text form, and remove rows both through posted messages and at once. Posted work needs Serve
 * before its effect can be checked. The last test covers image scaling and texts read from the
 * language file.
 */
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.FilterEditor.h"

#include <gtest/gtest.h>

#include "MLSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.ScrollBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.FilterEditor.Classes.h"

namespace {
// Puts a # before the value, so a display text differs from the raw value. Here its presence on a
// field matters more than its output: it changes which operations and which editor the field gets.
class TTextProvider : public TInterfacedObject, public IZDLFieldDisplayTextProvider {
  ZCL_CLASS(TTextProvider, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZDLFieldDisplayTextProvider)
 public:
  String GetDisplayText(const Variant& Value) override { return u"#" + VarToStr(Value); }
};

// The provider is declared before the host form, so it is destroyed after it and the fields stay
// valid while the control exists.
struct FilterEditorFixture : ::testing::Test {
  TOwned<TTestProvider> Provider{CreateTestProvider()};
  TOwned<TForm> Host{TCustomForm::CreateNew<TForm>(nullptr)};
  TZDLFilterControl* Control = nullptr;

  void SetUp() override {
    for (TZDLField* field : *Provider->GetFields()) field->SetCaption(field->GetName());
    Host->SetBounds(0, 0, 800, 400);
    Control = Create<TZDLFilterControl>(Provider.get());
    Control->SetParent(Host.get());
    Control->SetBounds(0, 0, 780, 100);
  }
  // Lists a combo's entries in display order, so comparisons also fix the order in which they are
  // offered.
  static std::vector<String> Items(TZCLComboBox* Combo) {
    std::vector<String> items;
    for (Integer i = 0; i < Combo->GetCount(); ++i) items.push_back(Combo->GetItems()->GetStrings(i));
    return items;
  }
  // Adds a condition row directly under the root. With a null field the row stays without one,
  // which is the invalid state that saving has to leave out.
  TZDLFilterControlDataRow* NewCondition(TZDLField* Field) {
    auto* row = Create<TZDLFilterControlDataRow>(Control, Control->GetRootRow());
    if (Field) row->SelectField(Field);
    return row;
  }
  // Pumps the queue several times, so that messages posted while handling earlier ones are
  // delivered as well.
  static void Serve() {
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  }
  String Text(TZDLFieldFilterGroup* Group) const { return Group->ToString(); }
};
}  // namespace

TEST_F(FilterEditorFixture, OperationsAndEditorsFollowTheField) {
  // Set before any row is made for Album, because the row decides on its operations when the field
  // is selected.
  Provider->Album->DisplayTextProvider = IPtr<IZDLFieldDisplayTextProvider>(Create<TTextProvider>());
  struct Case {
    TZDLField* Field;
    std::vector<String> Operations;
  } cases[] = {
      {Provider->Artist, {u"=", u"<>", u"CONTAINS", u"BEGINS", u"ENDS"}},
      {Provider->Year, {u"=", u"<>", u"BETWEEN", u"<", u"<=", u">", u">="}},
      {Provider->Added, {u"=", u"<>", u"BETWEEN", u"<", u"<=", u">", u">=", u"LASTDAYS"}},
      {Provider->Album, {u"=", u"<>"}},  // shown through a display-text provider
  };
  for (const Case& c : cases) {
    TZDLFilterControlDataRow* row = NewCondition(c.Field);
    EXPECT_EQ(Items(row->GetCombo()), c.Operations) << StringToUTF8(c.Field->GetName());
    // Equality is the first entry in each case's list and the operation a row has right after its
    // field is chosen.
    EXPECT_EQ(row->GetOperation(), ffoEquals);
  }
  // A text field named "Year" compares as a number.
  TOwned<TZDLStringField> textYear(Create<TZDLStringField>(u"Year"));
  // The field is not one of the provider's; the editor info is asked for it directly. Numeric
  // concerns the comparison, while the input mask still follows the text type, so the two answers
  // differ.
  EXPECT_TRUE(Control->GetEditorInfo(textYear.get(), ffoEquals).Numeric);
  EXPECT_EQ(Control->GetEditorInfo(textYear.get(), ffoEquals).InputMask, eimText);

  TZDLFilterControlDataRow* year = NewCondition(Provider->Year);
  EXPECT_NE(year->GetValueEditor(0), nullptr);
  EXPECT_EQ(year->GetValueEditor(1), nullptr);
  // A range needs two bounds, so the second editor exists for ffoBetween but not for the initial
  // equality.
  year->SelectOperation(ffoBetween);
  ASSERT_NE(year->GetValueEditor(1), nullptr);
  EXPECT_EQ(year->GetValueEditor(0)->GetInputMask(), eimInteger);
  TZDLFilterControlDataRow* added = NewCondition(Provider->Added);
  EXPECT_EQ(added->GetValueEditor(0)->GetInputMask(), eimDateAndTime);
  // The operation can override the field's type: the value is now a number of days, so the mask
  // changes from date and time to integer.
  added->SelectOperation(ffoLastDays);
  EXPECT_EQ(added->GetValueEditor(0)->GetInputMask(), eimInteger);
  // With a display-text provider the value is picked from a combo box instead of being typed.
  EXPECT_EQ(NewCondition(Provider->Album)->GetValueEditor(0)->ClassName(), u"TZCLComboBox");
  EXPECT_EQ(Items(NewCondition(nullptr)->GetFieldCombo()).size(), 10u);  // the hidden ID is not offered
}

TEST_F(FilterEditorFixture, SavingWhatWasLoadedGivesTheSameTreeWithoutInvalidRows) {
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(Provider.get()));
  filter->SetOperation(fgoAND);
  filter->Add(Provider->Artist, Variant(String(u"Queen")), Variant(), ffoContains);
  // The nested group uses another operation than the root and holds a two-value range, so losing
  // the nesting, the operation or the second value would change the text compared at the end.
  TZDLFieldFilterGroup* years = filter->AddGroup();
  years->SetOperation(fgoNOTOR);
  years->Add(Provider->Year, Variant(1970), Variant(1979), ffoBetween);
  years->Add(Provider->Added, Variant(7), Variant(), ffoLastDays);
  // Taken before loading, so the comparison would also show a LoadFilter that altered its source
  // in step with the saved copy.
  const String before = Text(filter.get());
  Control->LoadFilter(filter.get());
  // A row without a field and a group of such rows are left out.
  NewCondition(nullptr);
  // This group holds one row without a field, so saving must drop the group too and not write an
  // empty one.
  auto* empty = Create<TZDLFilterControlGroupRow>(Control, Control->GetRootRow());
  Create<TZDLFilterControlDataRow>(Control, empty);
  // Saving goes into a fresh filter, so nothing in the result can be left over from the loaded
  // one.
  TOwned<TZDLFilter> saved(Create<TZDLFilter>(Provider.get()));
  Control->SaveFilter(saved.get());
  EXPECT_EQ(Text(saved.get()), before);
}

TEST_F(FilterEditorFixture, RemovingRowsFreesEachOnceAndTakesEmptiedGroups) {
  TZDLFilterControlDataRow* first = NewCondition(Provider->Artist);
  auto* group = Create<TZDLFilterControlGroupRow>(Control, Control->GetRootRow());
  auto* inner = Create<TZDLFilterControlDataRow>(Control, group);
  inner->SelectField(Provider->Year);
  ASSERT_EQ(Control->GetRootRow()->GetCount(), 2);

  // The remove button posts; asked twice before the message arrives, the row goes once.
  inner->GetButton(2)->Click();
  // The second request arrives while the first is still queued. The row stays in the control until
  // the messages are served, which lets a button's click handler finish before its row is freed.
  Control->RemoveRow(inner);
  EXPECT_TRUE(Control->ContainsRow(inner));
  Serve();
  EXPECT_FALSE(Control->ContainsRow(inner));
  EXPECT_FALSE(Control->ContainsRow(group));  // the emptied group removed itself
  // What remains is the Artist row. The group went along because its single row was removed.
  EXPECT_EQ(Control->GetRootRow()->GetCount(), 1);

  // Adding through the buttons, then emptying from the root at once.
  first->GetButton(1)->Click();  // a group holding one condition
  ASSERT_EQ(Control->GetRootRow()->GetCount(), 2);
  // The new group is appended after the existing row, hence index 1.
  auto* added = dynamic_cast<TZDLFilterControlGroupRow*>(Control->GetRootRow()->GetRow(1));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetCount(), 1);
  // This removal is still queued when the root is emptied on the next line, so its message will
  // refer to a row that no longer exists.
  Control->RemoveRow(first);
  // Removing the root row clears its children immediately and keeps the root itself, so the count
  // is 0 without serving messages.
  Control->RemoveRow(Control->GetRootRow());
  EXPECT_EQ(Control->GetRootRow()->GetCount(), 0);
  Serve();  // the posted row is gone already: nothing is freed twice
  EXPECT_EQ(Control->GetRootRow()->GetCount(), 0);
}

TEST_F(FilterEditorFixture, ImagesFollowTheResolutionAndTextsTheLanguage) {
  struct Case {
    Integer PPI, Size;
  } cases[] = {{96, 16}, {144, 24}, {192, 32}};
  for (const Case& c : cases) {
    TOwned<TZDLFilterControl> control(Create<TZDLFilterControl>(Provider.get()));
    // The image size is 16 scaled by PPI / 96, so 144 gives 16 * 144 / 96 = 24.
    control->ScaleForPPI(c.PPI);
    EXPECT_EQ(control->GetImageSize(), c.Size) << c.PPI;
    EXPECT_EQ(control->GetImages()->GetWidth(), c.Size);
    EXPECT_EQ(control->GetImages()->GetCount(), 3);
  }

  // The entries must be written before the dialog and its filter control are made, as the texts
  // are read then. Op7 is the key that ends up as the caption of ffoContains.
  LangFile()->WriteString(u"ZEPHMLFilterEditorDialog.FilterControl", u"Op7", u"ENTHAELT");
  LangFile()->WriteString(u"ZEPHMLFilterEditorDialog.FilterControl", u"R", u"Entfernen");
  TOwned<TZEPHMLFilterEditorDialog> dialog(TCustomForm::CreateNew<TZEPHMLFilterEditorDialog>(nullptr));
  dialog->CreateFilterControl(Provider.get());
  auto* row = Create<TZDLFilterControlDataRow>(dialog->FilterControl, dialog->FilterControl->GetRootRow());
  // Deleted before the checks, so the texts compared below are the ones already taken over, and
  // later tests do not find these entries.
  LangFile()->DeleteSection(u"ZEPHMLFilterEditorDialog.FilterControl");
  // The headless frame adds nothing: the minimum size holds the client area.
  EXPECT_EQ(dialog->GetConstraints()->GetMinWidth(), 700);
  EXPECT_EQ(dialog->GetConstraints()->GetMinHeight(), 540);
  EXPECT_EQ(dialog->FilterControl->OperationCaptions[ffoContains], u"ENTHAELT");
  // No entry was written for this operation, so it keeps its built-in caption.
  EXPECT_EQ(dialog->FilterControl->OperationCaptions[ffoEquals], u"=");
  EXPECT_EQ(row->GetButton(2)->GetHint(), u"Entfernen");
  EXPECT_EQ(dialog->FilterControl->GetParent(), static_cast<TWinControl*>(dialog->sbFilterControl));
}
