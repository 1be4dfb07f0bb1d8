/*
 * Exercises the field chooser, a pair of lists with two buttons between them, against the fields
 * of a test provider. The fixture builds the provider, a host form and the chooser, gives the
 * fields known captions and only then calls SetFields, so list contents can be compared as plain
 * caption vectors. The tests move fields by direct calls, by the buttons and by simulated drags,
 * then read the lists back. They also pin down how an untouched sort direction is reported, the
 * layout inside the host, and what disabling the chooser does to its parts.
 */
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.Common.h"

#include <gtest/gtest.h>

#include "MLSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

namespace {
// Members are destroyed in reverse order of declaration, so the host form goes before the provider
// whose fields the chooser shows. Chooser is a plain pointer because the host is passed as its
// owner.
struct ChooserFixture : ::testing::Test {
  TOwned<TTestProvider> Provider{CreateTestProvider()};
  TOwned<TForm> Host{TCustomForm::CreateNew<TForm>(nullptr)};
  TZEPHMLFieldChooser* Chooser = nullptr;
  TChangeCounter Changes;

  void SetUp() override {
    Host->SetBounds(0, 0, 400, 300);
    Chooser = Create<TZEPHMLFieldChooser>(Host.get());
    Chooser->SetParent(Host.get());
    Chooser->OnChange = {&Changes, &TChangeCounter::Changed};
    // Captions become the field names before SetFields runs, so the sorted order the tests expect
    // does not depend on the captions the provider starts with.
    for (TZDLField* field : *Provider->GetFields()) field->SetCaption(field->GetName());
    // Mark has to be hidden before the chooser is given the provider; the first test relies on it
    // being absent from the offer.
    Provider->Mark->SetFlags(Provider->Mark->GetFlags() | fflHidden);
    Chooser->SetFields(Provider.get());
  }
  // Reads column 0 of the root's direct children from top to bottom, so one comparison checks both
  // content and order. An empty list gives an empty vector.
  std::vector<String> Captions(TZCLCustomTreeList* List) const {
    std::vector<String> captions;
    for (Integer i = 0; i < List->GetRootNode()->GetChildrenCount(); ++i)
      captions.push_back(List->GetRootNode()->GetChild(i)->GetValue(0));
    return captions;
  }
  // Looks a caption up in column 0 of the available list. Null means the field is not there, which
  // is how the tests see that it has moved away.
  TZCLTreeListNode* Available(const String& Caption) const {
    return Chooser->AvailableList->GetRootNode()->FindNode(Caption, 0, false);
  }
};
}  // namespace

TEST_F(ChooserFixture, OffersShownFieldsAndMovesTheChosenOnes) {
  // Sorted by caption; neither the hidden field nor the file name is offered.
  EXPECT_EQ(Captions(Chooser->AvailableList),
            (std::vector<String>{u"Added", u"Album", u"Artist", u"Duration", u"Genre", u"Size", u"Title", u"Year"}));
  EXPECT_FALSE(Chooser->AddButton->GetEnabled());
  EXPECT_FALSE(Chooser->RemoveButton->GetEnabled());

  Chooser->AddChosen(Provider->Year, sdDescending);
  Chooser->AddChosen(Provider->Title, sdDefault);
  Chooser->AddChosen(Provider->FileName, sdAscending);  // not offered: nothing
  // Three calls but two moves: the refused FileName raises neither this count nor the change
  // counter checked below.
  ASSERT_EQ(Chooser->ChosenCount(), 2);
  EXPECT_EQ(Chooser->ChosenField(0), Provider->Year);
  EXPECT_EQ(Chooser->ChosenDirection(0), sdDescending);
  EXPECT_EQ(Chooser->ChosenDirection(1), sdAscending);  // an untouched direction sorts ascending
  // Title is not added again here. Its direction is still the default one, and the switch alters
  // how ChosenDirection reports it: ascending before, sdDefault after.
  Chooser->AllowDefaultDirection = true;
  EXPECT_EQ(Chooser->ChosenDirection(1), sdDefault);
  EXPECT_EQ(Changes.Count, 2);
  EXPECT_EQ(Available(u"Year"), nullptr);

  // Selected fields dropped at the top arrive there in their selection order.
  Available(u"Genre")->SetSelected(true);
  // Genre is selected before Album although Album stands higher in the list, so the expected
  // result tells selection order from list order.
  Available(u"Album")->SetSelected(true);
  EXPECT_TRUE(Chooser->AddButton->GetEnabled());
  Chooser->MoveSelected(Chooser->AvailableList, Chooser->ChosenList, 0);
  EXPECT_EQ(Captions(Chooser->ChosenList), (std::vector<String>{u"Genre", u"Album", u"Year", u"Title"}));
  // Back again: to the end of the available list.
  Chooser->ChosenList->GetRootNode()->GetChild(2)->SetSelected(true);
  // Child 2 of Genre, Album, Year, Title is Year, so that is the field the button sends back.
  Chooser->RemoveButton->Click();
  EXPECT_EQ(Captions(Chooser->ChosenList), (std::vector<String>{u"Genre", u"Album", u"Title"}));
  EXPECT_EQ(Captions(Chooser->AvailableList).back(), u"Year");

  Provider->Artist->SetFlags(Provider->Artist->GetFlags() | fflRequired);
  // After Populate the offer holds just the fields that carry the required flag, and the fields
  // chosen so far are gone.
  Chooser->RequiredFlags = fflRequired;
  Chooser->Populate();
  EXPECT_EQ(Captions(Chooser->AvailableList), std::vector<String>{u"Artist"});
  EXPECT_EQ(Chooser->ChosenCount(), 0);
}

TEST_F(ChooserFixture, DirectionsCycleAndDisablingReachesEveryPart) {
  struct Case {
    bool AllowDefault;
    std::vector<TZCLSortDirection> Cycle;
  } cases[] = {
      {false, {sdDescending, sdDefault, sdDescending}},  // shown: ascending, descending, ascending...
      {true, {sdAscending, sdDescending, sdDefault}},
  };
  for (const Case& c : cases) {
    // Populate empties the chosen list, so Title can be added afresh in either case and child 0 is
    // the node just added.
    Chooser->Populate();
    Chooser->AllowDefaultDirection = c.AllowDefault;
    Chooser->AddChosen(Provider->Title, sdDefault);
    TZCLTreeListNode* node = Chooser->ChosenList->GetRootNode()->GetChild(0);
    // The node's Tag holds the direction. When the default is not allowed, sdDefault stands for
    // ascending, so the first toggle has to give sdDescending to change anything visible.
    for (TZCLSortDirection expected : c.Cycle) {
      Chooser->ToggleDirection(node);
      EXPECT_EQ(node->Tag, expected) << c.AllowDefault;
    }
  }

  // The chooser fills the 400 x 300 host within its margins (394 x 294): lists of
  // (394 - 12 - 32) div 2 = 175 pixels, the buttons centred between them.
  ASSERT_EQ(Chooser->GetClientWidth(), 394);
  EXPECT_EQ(Chooser->AvailableList->GetBoundsRect(), TRect(0, 0, 175, 294));
  EXPECT_EQ(Chooser->ChosenList->GetBoundsRect(), TRect(219, 0, 394, 294));
  // Gaps of 6 give the left edge 175 + 6 = 181. Two buttons of 32 with a gap of 6 take 70 in
  // height, so the first top is (294 - 70) div 2 = 112 and the second is 112 + 32 + 6 = 150.
  EXPECT_EQ(Chooser->AddButton->GetBoundsRect(), TRect(181, 112, 213, 144));
  EXPECT_EQ(Chooser->RemoveButton->GetBoundsRect(), TRect(181, 150, 213, 182));

  // The add button is enabled first, so finding it disabled below is due to SetEnabled and not to
  // an empty selection.
  Available(u"Album")->SetSelected(true);
  Chooser->UpdateButtons();
  EXPECT_TRUE(Chooser->AddButton->GetEnabled());
  Chooser->SetEnabled(false);
  EXPECT_FALSE(Chooser->AvailableList->GetEnabled());
  EXPECT_FALSE(Chooser->ChosenList->GetEnabled());
  EXPECT_FALSE(Chooser->AddButton->GetEnabled());
  EXPECT_FALSE(Chooser->RemoveButton->GetEnabled());
}

TEST_F(ChooserFixture, DraggingBetweenTheListsMovesFieldsOnlyFromTheOtherList) {
  Chooser->AddChosen(Provider->Year, sdDescending);
  Chooser->AddChosen(Provider->Title, sdDefault);
  TZCLTreeListSubClass* available = Chooser->AvailableList->GetSubClass();
  TZCLTreeListSubClass* chosen = Chooser->ChosenList->GetSubClass();
  // Asks a list whether it would take a drop. The flag starts as true, so a false result means
  // that the handler refused it.
  auto allows = [](TZCLTreeListSubClass* List) {
    TZCLDropAction action = daMove;
    TObject* target = nullptr;
    TZCLTreeListDropTargetInsertMode mode = dtimAfter;
    bool allow = true;
    List->DoDropOver(nullptr, action, target, mode, allow);
    return allow;
  };
  // Calls the drag source events directly, without a mouse or a drag loop. The chooser must see a
  // start before a drop, and the matching finish clears DragSource.
  auto startDrag = [](TZCLTreeListSubClass* List) {
    bool handled = false;
    TZCLDropSourceActions actions{dsaCopy};
    List->OnDropSourceStart(List, handled, actions);
  };
  auto endDrag = [](TZCLTreeListSubClass* List) { List->OnDropSourceFinish(List, false, TShiftState()); };

  // No drag of either list: outside drops are refused.
  EXPECT_FALSE(allows(chosen));
  EXPECT_FALSE(allows(available));

  // Available fields dropped after the first chosen one land at its index plus one, in selection order.
  Available(u"Genre")->SetSelected(true);
  Available(u"Album")->SetSelected(true);
  startDrag(available);
  EXPECT_TRUE(allows(chosen));
  EXPECT_FALSE(allows(available));  // its own nodes
  // Year is at 0, so Genre and Album take 1 and 2 and Title moves from 1 to 3.
  chosen->DoDrop(nullptr, daMove, Chooser->ChosenList->GetRootNode()->GetChild(0), dtimAfter);
  endDrag(available);
  EXPECT_EQ(Captions(Chooser->ChosenList), (std::vector<String>{u"Year", u"Genre", u"Album", u"Title"}));
  EXPECT_EQ(Chooser->DragSource, nullptr);

  // Chosen fields dropped on the available list go back there.
  Chooser->ChosenList->GetRootNode()->GetChild(0)->SetSelected(true);
  startDrag(chosen);
  EXPECT_TRUE(allows(available));
  available->DoDrop(nullptr, daMove, nullptr, dtimAfter);
  endDrag(chosen);
  EXPECT_EQ(Captions(Chooser->ChosenList), (std::vector<String>{u"Genre", u"Album", u"Title"}));
  EXPECT_NE(Available(u"Year"), nullptr);
  // Dropped while nothing drags: nothing moves.
  Chooser->ChosenList->GetRootNode()->GetChild(0)->SetSelected(true);
  available->DoDrop(nullptr, daMove, nullptr, dtimAfter);
  // A selected node alone is not enough: with DragSource cleared by endDrag, the drop has no list
  // to take fields from, so the three stay.
  EXPECT_EQ(Chooser->ChosenCount(), 3);
}
