/*
 * Tests the dialog that moves a skin element to another parent, and the adapters behind it. The
 * fixture builds two small scenes, a test passes one element to Execute, and driver steps inspect
 * the offered tree and confirm or cancel. An adapter chosen by the element's kind decides which
 * parents are valid, so controls and layout items see different trees. Results are read from the
 * elements' own parent links afterwards.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "zeph/core/ZEPH.Core.Background.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ChangeParent.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

TZEPHSEParentEditorForm* Dialog(TCustomForm* Form) { return dynamic_cast<TZEPHSEParentEditorForm*>(Form); }

// The tree as indented captions.
String Outline(TZCLTreeListNode* Node, Integer Depth = 0) {
  // Depth-first walk, with two spaces for each level and the root node itself left out, so one
  // string comparison covers captions, order and nesting.
  String result;
  for (Integer i = 0; i < Node->GetChildrenCount(); ++i) {
    result += String(size_t(Depth * 2), u' ') + Node->GetChild(i)->GetValue(0) + u"\n";
    result += Outline(Node->GetChild(i), Depth + 1);
  }
  return result;
}

template <class T>
T* Named(const String& Name) {
  T* result;
  // Some element classes have a default constructor and others take an owner. The choice is made
  // at compile time, so the branch that would not compile for T is discarded; where an owner is
  // asked for, null is passed.
  if constexpr (std::is_default_constructible_v<T>)
    result = Create<T>();
  else
    result = Create<T>(static_cast<TComponent*>(nullptr));
  result->SetName(Name);
  return result;
}

// Form Main: root layout > container A (> container B; controls: panel P > control C, panel Q);
// form Side: root layout > container D.
class ChangeParentTest : public ::testing::Test {
 public:
  // The order of the SetParent calls matters, since it fixes the order in which the expected
  // outlines list the siblings.
  void SetUp() override {
    TZSEScene* main = SkinManager()->CreateForm(u"Main");
    SkinManager()->RegisterForm(main);
    TZSEScene* side = SkinManager()->CreateForm(u"Side");
    SkinManager()->RegisterForm(side);
    A = Named<TZSELayoutContainer>(u"A");
    A->SetParent(main->GetLayout());
    B = Named<TZSELayoutContainer>(u"B");
    B->SetParent(A);
    P = Named<TZSEPanel>(u"P");
    P->SetParent(A);
    // C has no name on purpose: it sits inside P, the element being moved, and must not show up
    // among the choices.
    C = Named<TZSEControl>(String());
    C->SetParent(P);
    Q = Named<TZSEPanel>(u"Q");
    Q->SetParent(A);
    D = Named<TZSELayoutContainer>(u"D");
    D->SetParent(side->GetLayout());
    Headless::RunUntilIdle();
  }
  // The skin manager is shared between tests, so its scenes are cleared to keep them out of the
  // next test's tree.
  void TearDown() override { SkinManager()->Clear(); }

  TZSELayoutContainer *A, *B, *D;
  TZSEPanel *P, *Q;
  TZSEControl* C;
};

TEST_F(ChangeParentTest, AControlIsOfferedTheContainersOutsideItsOwnSubtree) {
  TDialogDriver driver({
      [this](TCustomForm* form) {
        TZEPHSEParentEditorForm* d = Dialog(form);
        // P and its child C are missing because a control cannot move into itself or its own
        // subtree. B, Q and D are offered although they are of different classes.
        EXPECT_EQ(Outline(d->GetTree()->GetRootNode()), u"Main\n  A\n    B\n    Q\nSide\n  D\n");
        // The dialog opens on the current parent, and the node's Data holds the container itself.
        EXPECT_EQ(d->GetTree()->GetFocusedNode()->Data, A);
        EXPECT_TRUE(d->GetOkButton()->GetEnabled());
        // A form's caption node carries no container.
        d->GetTree()->SetFocusedNode(d->GetTree()->GetRootNode()->GetChild(0));
        EXPECT_FALSE(d->GetOkButton()->GetEnabled());
        // Q lies two levels down, so the search has to go below the root's direct children.
        d->GetTree()->SetFocusedNode(d->GetTree()->GetRootNode()->FindNode(Q, true));
        d->GetTree()->SetFocus();
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
  });
  EXPECT_TRUE(TZEPHSEParentEditorForm::Execute(P));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(P->GetParent(), Q);
  // C was never moved itself; it travels along inside P.
  EXPECT_EQ(C->GetParent(), P);

  // Cancel moves nothing; confirming the current parent keeps it and still counts.
  TDialogDriver cancel({[](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); }});
  EXPECT_FALSE(TZEPHSEParentEditorForm::Execute(P));
  TDialogDriver same({[](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }});
  // Return without a new choice confirms the focused node, which is the current parent Q, hence
  // true with nothing changed.
  EXPECT_TRUE(TZEPHSEParentEditorForm::Execute(P));
  EXPECT_EQ(P->GetParent(), Q);
}

// The tree lies on the dialog's background panel, which has no caption, and the panel's footer
// lines up the buttons from the right: Cancel outermost, OK beside it, both below the tree.
TEST_F(ChangeParentTest, TheTreeLiesOnTheBackgroundAndTheButtonsInItsFooter) {
  TDialogDriver driver({[](TCustomForm* form) {
    TZEPHSEParentEditorForm* d = Dialog(form);
    auto* background = dynamic_cast<TZEPHBackground*>(form->FindComponent(u"Background"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetAlign(), alClient);
    EXPECT_FALSE(background->GetShowCaption());
    EXPECT_TRUE(background->GetShowFooter());
    EXPECT_EQ(d->GetTree()->GetParent(), background);
    auto* ok = d->GetOkButton();
    auto* cancel = static_cast<TControl*>(form->FindComponent(u"btnCancel"));
    TZEPHBackgroundControls* footer = background->GetFooterControls();
    // Asserted before the items are indexed. The footer fills from the right, so index 0 is the
    // outermost button.
    ASSERT_EQ(footer->GetCount(), 2);
    EXPECT_EQ(footer->GetItem(0)->GetControl(), cancel);
    EXPECT_EQ(footer->GetItem(1)->GetControl(), ok);
    const TRect area = background->GetViewInfo().Footer;
    for (TControl* button : {static_cast<TControl*>(ok), cancel}) {
      // Footer and buttons share the panel's coordinates, so the bounds can be compared directly.
      EXPECT_TRUE(area.Contains(button->GetBoundsRect().TopLeft())) << StringToUTF8(button->GetName());
      EXPECT_GE(button->GetTop(), d->GetTree()->GetTop() + d->GetTree()->GetHeight());
    }
    EXPECT_LT(ok->GetLeft(), cancel->GetLeft());
    TDialogDriver::Key(VK_ESCAPE);
  }});
  EXPECT_FALSE(TZEPHSEParentEditorForm::Execute(P));
  EXPECT_TRUE(driver.Done());
}

// A scene the skin did not create (the preview's main window, whose layout the skin fills) lists
// its containers as well.
TEST_F(ChangeParentTest, AScenePresetByTheEditorIsOfferedToo) {
  // Made directly, without CreateForm or RegisterForm, so it can reach the tree only if the dialog
  // looks beyond the scenes the skin registered.
  auto* preset = Create<TZSEScene>(SkinManager());
  preset->SetName(u"Preset");
  auto* e = Named<TZSELayoutContainer>(u"E");
  e->SetParent(preset->GetLayout());
  TDialogDriver driver({[](TCustomForm* form) {
    EXPECT_NE(Outline(Dialog(form)->GetTree()->GetRootNode()).find(u"Preset\n  E\n"), String::npos)
        << StringToUTF8(Outline(Dialog(form)->GetTree()->GetRootNode()));
    TDialogDriver::Key(VK_ESCAPE);
  }});
  EXPECT_FALSE(TZEPHSEParentEditorForm::Execute(P));
  EXPECT_TRUE(driver.Done());
  // The test created this scene itself, so it also frees it before the fixture clears the skin.
  Free(preset);
}

TEST_F(ChangeParentTest, ALayoutItemIsOfferedLayoutItemsAndOtherElementsNothing) {
  TDialogDriver driver({[this](TCustomForm* form) {
    TZEPHSEParentEditorForm* d = Dialog(form);
    // The root layouts can take A; A's own subtree (B) cannot.
    EXPECT_EQ(Outline(d->GetTree()->GetRootNode()), u"Main\n  <TZSELayout>\nSide\n  <TZSELayout>\n    D\n");
    d->GetTree()->SetFocusedNode(d->GetTree()->GetRootNode()->FindNode(D, true));
    d->GetOkButton()->Click();
  }});
  EXPECT_TRUE(TZEPHSEParentEditorForm::Execute(A));
  EXPECT_EQ(A->GetParentItem(), D);
  // B keeps A as its parent and so moves to the other scene with it.
  EXPECT_EQ(B->GetParentItem(), A);

  // The skin manager is no element that can be moved, so Execute must return false without opening
  // a form; a driver with no steps confirms that none ran.
  TDialogDriver none({});
  EXPECT_FALSE(TZEPHSEParentEditorForm::Execute(SkinManager()));
  EXPECT_EQ(none.StepsRun(), 0u);
}

// Each kind of element has its own counted adapter, which answers through the adapter interface.
TEST_F(ChangeParentTest, AnElementsAdapterAnswersThroughItsInterface) {
  const IPtr<IZEPHSEParentPropertyCustomAdapter> panel = TZEPHSEParentPropertyCustomAdapter::For(P);
  const IPtr<IZEPHSEParentPropertyCustomAdapter> item = TZEPHSEParentPropertyCustomAdapter::For(A);
  ASSERT_TRUE(panel);
  ASSERT_TRUE(item);
  // For gives an empty pointer for an object with no matching adapter and for null, so callers
  // have to test the result.
  EXPECT_FALSE(TZEPHSEParentPropertyCustomAdapter::For(SkinManager()));
  EXPECT_FALSE(TZEPHSEParentPropertyCustomAdapter::For(nullptr));
  EXPECT_TRUE(dynamic_cast<TZEPHSEParentPropertyControlAdapter*>(panel.get()));
  EXPECT_TRUE(dynamic_cast<TZEPHSEParentPropertyLayoutItemAdapter*>(item.get()));
  auto* object = dynamic_cast<TInterfacedObject*>(panel.get());
  ASSERT_NE(object, nullptr);
  // The IPtr returned by For is the sole holder, so the count is 1; the copy in the block below
  // raises it to 2 until its scope ends.
  EXPECT_EQ(object->GetRefCount(), 1);
  {
    const IPtr<IZEPHSEParentPropertyCustomAdapter> copy = panel;
    EXPECT_EQ(object->GetRefCount(), 2);
  }
  EXPECT_EQ(object->GetRefCount(), 1);

  EXPECT_EQ(panel->GetParent(), A);
  EXPECT_TRUE(panel->IsValidParent(A));
  EXPECT_TRUE(panel->IsValidParent(Q));
  EXPECT_FALSE(panel->IsValidParent(P));
  EXPECT_FALSE(panel->IsValidParent(C));
  EXPECT_TRUE(item->IsValidParent(D));
  EXPECT_FALSE(item->IsValidParent(B));
  auto* tree = Create<TZCLTreeList>(static_cast<TComponent*>(nullptr));
  // Outline reads column 0, so this bare tree needs a column before Populate fills it. It has no
  // owner and is freed by hand below.
  tree->GetColumns()->Add(u"");
  panel->Populate(tree);
  EXPECT_EQ(Outline(tree->GetRootNode()), u"Main\n  A\n    B\n    Q\nSide\n  D\n");
  Free(tree);
  // Moves the control through the interface alone, with no dialog involved.
  panel->SetParent(Q);
  EXPECT_EQ(P->GetParent(), Q);
}

}  // namespace
