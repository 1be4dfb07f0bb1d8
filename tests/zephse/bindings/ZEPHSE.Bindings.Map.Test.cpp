/*
 * Checks the form that shows how objects are bound to each other, as a diagram with a card for
 * each object and a link for each binding. Most tests bind a few elements, call Build with a root
 * and read the cards, pins and links from the diagram's data. Tests of the dialog itself go
 * through ShowBindingsMap, which blocks, so they queue a lambda beforehand that inspects the form
 * and closes it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.h"
#include "zephse/bindings/ZEPHSE.Bindings.Map.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"

namespace {

// Lets unique_ptr release the form through Free in place of delete.
struct TFreeDeleter {
  void operator()(TObject* Obj) const { Free(Obj); }
};

class BindingsMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Provider = new TTestProvider(nullptr, u"prvMapTest");
    Provider->Provider()->RegisterService(u"Title", new TTextService(u"Song"));
    Provider->Provider()->RegisterService(u"Volume", new TIntegerService(3));
    Form.reset(TZCLCustomForm::CreateDialog<TZEPHSEBindingsMapForm>(nullptr));
  }
  void TearDown() override {
    // The map goes before the objects it was built from, and the elements go before the provider
    // they are bound to.
    Form.reset();
    for (TTestElement* e : Elements) Free(e);
    Free(Provider);
  }
  // The fixture keeps the element and frees it in TearDown. The name matters because it becomes
  // the first line of the card's caption, which Find() searches for.
  TTestElement* Element(const String& Name) {
    auto* e = Create<TTestElement>(static_cast<TComponent*>(nullptr));
    e->SetName(Name);
    Elements.push_back(e);
    return e;
  }
  TZCLBindingDiagramData* Data() const { return Form->GetMap()->GetData(); }
  // A card's caption is the object's name, a line break and its class. Searching backwards from
  // position 0 tests the start only, and the line break makes the whole name count, so elA does
  // not match a card named elAB. Gives null when there is no such card.
  TZCLBindingDiagramObject* Find(const String& Name) const {
    for (Integer i = 0; i < Data()->ObjectCount(); ++i)
      if (Data()->GetObject(i)->GetCaption().rfind(Name + u"\r\n", 0) == 0) return Data()->GetObject(i);
    return nullptr;
  }
  TTestProvider* Provider = nullptr;
  std::vector<TTestElement*> Elements;
  std::unique_ptr<TZEPHSEBindingsMapForm, TFreeDeleter> Form;
};

TEST_F(BindingsMapTest, ACycleShowsEachObjectOnce) {
  TTestElement* a = Element(u"elA");
  TTestElement* b = Element(u"elB");
  // The arguments are the source object, its property and the pin of the element itself. The two
  // elements are each other's source, so a build that did not recognise objects it had already met
  // would never finish.
  a->Pins()->AddLink(b, u"Position", u"DisplayValue");
  b->Pins()->AddLink(a, u"Checked", u"Level");
  Form->Build(a);
  ASSERT_EQ(Data()->ObjectCount(), 2);
  EXPECT_EQ(Data()->LinkCount(), 2);
  TZCLBindingDiagramObject* mapA = Find(u"elA");
  ASSERT_NE(mapA, nullptr);
  EXPECT_EQ(mapA->GetCaption(), u"elA\r\nTTestElement");
  // The card has both flags because elA is bound to elB and is also the source of elB's binding.
  EXPECT_EQ(mapA->Flags, BindingMapSourcePins | BindingMapTargetPins);
  // The order of the links is not relied on: of the two, one starts at elA and the other at elB.
  TZCLBindingDiagramLink* link =
      Data()->GetLink(0)->GetSourcePin()->GetOwner() == mapA ? Data()->GetLink(0) : Data()->GetLink(1);
  EXPECT_EQ(link->GetSourcePin()->GetCaption(), u"DisplayValue") << "from the bound object's target pin";
  EXPECT_EQ(link->GetTargetPin()->GetCaption(), u"Position");
  EXPECT_NE(link->Hint.find(u"elA.DisplayValue <-> elB.Position"), String::npos);
}

TEST_F(BindingsMapTest, ColumnsFollowThePinKindsAndCardsAre190Wide) {
  TTestElement* consumer1 = Element(u"elConsumer1");
  TTestElement* consumer2 = Element(u"elConsumer2");
  TTestElement* mixed = Element(u"elMixed");
  consumer1->Pins()->AddLink(Provider, u"Title", u"DisplayValue");
  consumer1->Pins()->AddLink(mixed, u"Position", u"Level");
  consumer2->Pins()->AddLink(Provider, u"Volume", u"Position");
  mixed->Pins()->AddLink(Provider, u"Title", u"DisplayValue");
  // The provider is bound to nothing itself, so four cards can only appear if the build also goes
  // from a source to the objects bound to it.
  Form->Build(Provider);
  ASSERT_EQ(Data()->ObjectCount(), 4);
  EXPECT_EQ(Find(u"prvMapTest")->GetPosition(), TPoint(630, 0)) << "a pure source";
  // Columns are 210 apart, a card of 190 and a gap of 20, so column 2 starts at 420 and column 3
  // at 630. The mixed element is both bound and a source, which puts it in column 2.
  EXPECT_EQ(Find(u"elMixed")->GetPosition().X, 420);
  // A set is compared because it does not matter which consumer gets which of the two columns.
  const std::set<Integer> consumers{Find(u"elConsumer1")->GetPosition().X, Find(u"elConsumer2")->GetPosition().X};
  EXPECT_EQ(consumers, (std::set<Integer>{0, 210})) << "alternating in columns 0 and 1";
  EXPECT_EQ(Data()->LinkCount(), 4);
  // The width is not taken from the diagram's data but from the view info that lays the card out.
  TZCLBindingDiagramSubClassViewInfo* root = Form->GetMap()->GetDiagramSubClass()->GetRoot();
  EXPECT_EQ(root->FindObject(Find(u"elMixed"))->Bounds.Width(), 190);
}

// Two bindings joining the same two pins: the build stops with the diagram's error, and the
// command that opened the map gets it without a form left behind.
TEST_F(BindingsMapTest, ADuplicateBindingStopsTheMap) {
  TTestElement* twice = Element(u"elTwice");
  twice->Pins()->AddLink(Provider, u"Volume", u"Position");
  twice->Pins()->AddLink(Provider, u"Volume", u"Position");
  // Counted before the call, so that a form left over after the exception would show as a
  // difference.
  const Integer forms = Screen->GetFormCount();
  try {
    ShowBindingsMap(nullptr, twice);
    ADD_FAILURE() << "the map opened";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetMessage(), u"Link between these pins are already exists");
  }
  EXPECT_EQ(Screen->GetFormCount(), forms);
}

TEST_F(BindingsMapTest, ALoneRootIsOneCardInTheMiddleColumn) {
  TTestElement* lone = Element(u"elLone");
  Form->Build(lone);
  ASSERT_EQ(Data()->ObjectCount(), 1);
  EXPECT_EQ(Data()->GetObject(0)->PinCount(), 0);
  // With no bindings in either direction the card goes to column 2, where objects that are both
  // bound and a source are placed.
  EXPECT_EQ(Data()->GetObject(0)->GetPosition(), TPoint(420, 0));
}

TEST_F(BindingsMapTest, AnObjectBoundToItselfAndABindingWithoutSource) {
  TTestElement* self = Element(u"elSelf");
  self->Pins()->AddLink(self, u"Checked", u"Level");
  // No object has this name, so the binding has no source and adds neither a card nor a link. The
  // one link counted below is the element's binding to itself.
  self->Pins()->AddLink(u"prvNobody", u"Title", u"DisplayValue");
  Form->Build(self);
  ASSERT_EQ(Data()->ObjectCount(), 1);
  ASSERT_EQ(Data()->LinkCount(), 1);
  TZCLBindingDiagramLink* link = Data()->GetLink(0);
  EXPECT_EQ(link->GetSourcePin()->GetOwner(), link->GetTargetPin()->GetOwner());
}

TEST_F(BindingsMapTest, TheDialogIsReadOnlyAndModal) {
  TTestElement* a = Element(u"elShown");
  a->Pins()->AddLink(Provider, u"Title", u"DisplayValue");
  bool readOnly = false;
  Integer objects = 0;
  TZCLMainThread::QueueProc([&] {
    auto* form = dynamic_cast<TZEPHSEBindingsMapForm*>(Screen->GetActiveForm());
    ASSERT_NE(form, nullptr);
    TZCLBindingDiagramOptionsBehavior* options = form->GetMap()->GetOptionsBehavior();
    // Links can't be created, deleted or edited here, but cards may still be moved to tidy the
    // view.
    readOnly = !options->AllowCreateLinks && !options->AllowDeleteLinks && !options->AllowEditLinks &&
               options->AllowMoveObjects;
    objects = form->GetMap()->GetData()->ObjectCount();
    EXPECT_EQ(form->GetCaption(), u"Bindings Map");
    EXPECT_EQ(form->GetConstraints()->GetMinWidth(), 720);
    EXPECT_EQ(form->GetConstraints()->GetMinHeight(), 480);
    EXPECT_TRUE(form->GetBorderIcons().Contains(biMaximize));
    // Ends the modal loop; without it ShowBindingsMap would not return.
    form->SetModalResult(mrCancel);
  });
  ShowBindingsMap(nullptr, a);
  EXPECT_TRUE(readOnly);
  // The two cards are the element passed as root and the provider it is bound to.
  EXPECT_EQ(objects, 2);
}

// The map has no button to close it with: Escape closes it, wherever the keyboard is in it.
TEST_F(BindingsMapTest, EscapeClosesTheMap) {
  TTestElement* a = Element(u"elEscape");
  a->Pins()->AddLink(Provider, u"Title", u"DisplayValue");
  TModalResult result = mrNone;
  TZCLMainThread::QueueProc([&] {
    auto* form = dynamic_cast<TZEPHSEBindingsMapForm*>(Screen->GetActiveForm());
    ASSERT_NE(form, nullptr);
    // The focus is put on the diagram so that the key arrives there and not at the form, which
    // must close all the same.
    form->GetMap()->SetFocus();
    Headless::KeyPress(VK_ESCAPE);
    // The key press has to be worked off by the message loop before the modal result can show its
    // effect.
    Headless::RunUntilIdle();
    result = form->GetModalResult();
    if (result == mrNone) form->SetModalResult(mrCancel);  // the test ends either way
  });
  ShowBindingsMap(nullptr, a);
  EXPECT_EQ(result, mrCancel);
}

}  // namespace
