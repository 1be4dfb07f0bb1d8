/*
 * Tests the helpers with which the editor changes the structure of a live skin: adding and
 * grouping layout items, cloning, moving elements by their tree nodes, and making and freeing
 * forms. The fixture registers one form with a container that fills it, and the tests place panels
 * and items inside. Tree nodes point to their elements, so a drop on nodes is checked by looking
 * at the elements' parent and z-order. Places are read from the place info, which counts in skin
 * pixels and so allows the same numbers to be compared at several DPI values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rtl/RTL.Numbers.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zse/controls/ZSE.Controls.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/project/ZEPHSE.Project.Helpers.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

// Gives each test a fresh form of 300 by 200 whose layout is filled by Client. The margins
// expected in the DPI test are worked out from this size, so changing it changes them.
struct HelpersTest : ::testing::Test {
  TZSEForm* Form = nullptr;
  TZSELayoutContainer* Client = nullptr;
  void SetUp() override {
    Form = TCustomForm::CreateNew<TZSEForm>(nullptr);
    Form->SetName(u"Main");
    Form->SetBounds(0, 0, 300, 200);
    SkinManager()->RegisterForm(Form);
    Client = Create<TZSELayoutContainer>();
    Client->SetName(u"Client");
    Client->SetAlignment(laClient);
    Client->SetParent(Form->GetLayout());
  }
  void TearDown() override {
    // The form leaves the manager's list before it is freed, so that the manager is not left with
    // a pointer to a dead form.
    SkinManager()->UnregisterForm(Form);
    Free(Form);
  }
  // A structure-tree node under Parent for Element, captioned with its name.
  static TZCLTreeListNode* Node(TZCLTreeListNode* Parent, TComponent* Element) {
    TZCLTreeListNode* node = Parent->AddChild({Element->GetName()});
    // The drag helper is handed nodes only; Data leads from a node to its element.
    node->Data = Element;
    return node;
  }
  TZSEPanel* Control(const String& Name, TPoint At) {
    // The skin manager is the owner, which lets a test get the panel back by name through
    // FindComponent.
    auto* c = Create<TZSEPanel>(SkinManager());
    c->SetName(Name);
    c->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    // With left and top anchors, the first two margins are the panel's position in the client.
    c->GetPlaceInfo()->GetMargins()->SetValue(TRect(At.X, At.Y, 0, 0));
    c->GetPlaceInfo()->GetSize()->SetValue(TSize(30, 10));
    c->SetParent(Client);
    return c;
  }
};

TEST_F(HelpersTest, LayoutItemsGoWhereTheyMay) {
  TZSEPanel* button = Control(u"Button", TPoint(1, 1));
  EXPECT_TRUE(TZEPHSELayoutHelper::CanAddLayoutItem(Form));  // into its root layout
  EXPECT_FALSE(TZEPHSELayoutHelper::CanAddLayoutItem(button));
  EXPECT_EQ(TZEPHSELayoutHelper::AddLayoutItem(button, 0), nullptr);
  TZSELayoutCustomItem* site = TZEPHSELayoutHelper::AddLayoutItem(Form, 5);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->GetParentItem(), Form->GetLayout());
  EXPECT_FALSE(TZEPHSELayoutHelper::CanAddLayoutItem(site));
  EXPECT_FALSE(TZEPHSELayoutHelper::CanGroup(Form));  // the root has no parent

  // A split brings its own content: exactly two containers that both fill their space and already
  // have names. Other children are passed over by the cast and not counted.
  TZSELayoutCustomItem* split = TZEPHSELayoutHelper::AddLayoutItem(Client, 3);
  ASSERT_NE(split, nullptr);
  Integer panes = 0;
  for (Integer i = 0; i < split->GetCount(); ++i)
    if (auto* c = dynamic_cast<TZSELayoutContainer*>(split->GetItem(i))) {
      ++panes;
      EXPECT_EQ(c->GetAlignment(), laClient);
      EXPECT_FALSE(c->GetName().empty());
    }
  EXPECT_EQ(panes, 2);

  // Grouping puts a plain item in the element's place.
  Client->SetAlignment(laLeft);
  // Taken before the grouping, because the group has to inherit this index. It also takes over
  // laLeft, while Client moves inside it and goes back to filling, as laClient shows.
  const Integer z = Client->GetZOrder();
  TZSELayoutCustomItem* group = TZEPHSELayoutHelper::GroupItems(Client);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetAlignment(), laLeft);
  EXPECT_EQ(group->GetZOrder(), z);
  EXPECT_EQ(Client->GetParentItem(), group);
  EXPECT_EQ(Client->GetAlignment(), laClient);
}

TEST_F(HelpersTest, AClonedControlGoesBesideItsOriginal) {
  TZSEPanel* a = Control(u"Knob", TPoint(10, 20));
  Control(u"Other", TPoint(50, 50));
  a->SetHint(u"turn me");
  ASSERT_TRUE(TZEPHSECloneHelper::CanClone(a));
  EXPECT_FALSE(TZEPHSEDeletionHelper::CanDelete(Form->GetLayout()));
  EXPECT_TRUE(TZEPHSEDeletionHelper::CanDelete(a));
  auto* clone = dynamic_cast<TZSEPanel*>(TZEPHSECloneHelper::Clone(a));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetName(), u"Knob1");
  EXPECT_EQ(clone->GetParent(), Client);
  EXPECT_EQ(clone->GetZOrder(), a->GetZOrder() + 1);
  // Cloning shifts the copy by 8 in both directions, from (10, 20) to (18, 28), so that it does
  // not hide the original. Passing false, as below, keeps the place; the name still gets the next
  // free number.
  EXPECT_EQ(clone->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(18, 28));
  EXPECT_EQ(clone->GetPlaceInfo()->GetSize()->GetValue(), TSize(30, 10));
  EXPECT_EQ(clone->GetHint(), u"turn me");
  auto* plain = dynamic_cast<TZSEPanel*>(TZEPHSECloneHelper::Clone(a, false));
  EXPECT_EQ(plain->GetName(), u"Knob2");
  EXPECT_EQ(plain->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(10, 20));
}

TEST_F(HelpersTest, TheDropIndexFollowsTheDirectionOfTheMove) {
  struct {
    // Mode 0 is before the target, 1 after it and 2 into it. Moving forward, the element's own
    // removal shifts the target down: from 0 to before 3 gives 2, to after 3 gives 3. Moving back,
    // nothing shifts: from 5 to before 2 gives 2, to after 2 gives 3. After itself it stays at 2,
    // and mode 2 gives the first argument, 7.
    Integer Current, Target, Mode, Expected;
  } cases[] = {{0, 3, 0, 2}, {0, 3, 1, 3}, {5, 2, 0, 2}, {5, 2, 1, 3}, {2, 2, 1, 2}, {1, 4, 2, 7}};
  for (auto c : cases)
    EXPECT_EQ(TZEPHSEDragDropHelper::NewIndex(7, c.Current, c.Target, c.Mode), c.Expected)
        << c.Current << " " << c.Target << " " << c.Mode;
}

TEST_F(HelpersTest, TreeMovesKeepControlsAndItemsApart) {
  TZSEPanel* a = Control(u"A", TPoint(0, 0));
  Control(u"B", TPoint(0, 0));
  Control(u"C", TPoint(0, 0));
  TZSEPanel* d = Control(u"D", TPoint(0, 0));
  // A plain item beside Client in the form's layout, neither a control nor a container, for the
  // refusals below.
  auto* box = Create<TZSELayoutItem>();
  box->SetName(u"Box");
  box->SetParent(Form->GetLayout());
  TZCLTreeList* tree = Create<TZCLTreeList>(nullptr);
  TZCLTreeListNode* formNode = Node(tree->GetRootNode(), Form);
  TZCLTreeListNode* clientNode = Node(formNode, Client);
  TZCLTreeListNode* boxNode = Node(formNode, box);
  std::vector<TZCLTreeListNode*> nodes;
  for (TComponent* c : {static_cast<TComponent*>(a), SkinManager()->FindComponent(u"B"),
                        SkinManager()->FindComponent(u"C"), static_cast<TComponent*>(d)})
    nodes.push_back(Node(clientNode, c));
  // A control after a sibling three places on takes that sibling's index.
  ASSERT_TRUE(TZEPHSEDragDropHelper::CanDrop(nodes[0], nodes[3], 1));
  TZEPHSEDragDropHelper::Drop(nodes[0], nodes[3], 1);
  EXPECT_EQ(a->GetZOrder(), 3);
  // The first drop left the order B, C, D, A, so B now stands at 0 and A, put before it, gets 0.
  TZEPHSEDragDropHelper::Drop(nodes[0], nodes[1], 0);
  EXPECT_EQ(a->GetZOrder(), 0);
  // Controls and layout items do not go beside one another.
  EXPECT_FALSE(TZEPHSEDragDropHelper::CanDrop(boxNode, nodes[1], 0));
  EXPECT_FALSE(TZEPHSEDragDropHelper::CanDrop(nodes[1], boxNode, 1));
  // A control into a plain item is refused; into the client it is fine.
  EXPECT_FALSE(TZEPHSEDragDropHelper::CanDrop(nodes[1], boxNode, 2));
  EXPECT_TRUE(TZEPHSEDragDropHelper::CanDrop(boxNode, clientNode, 2));
  TZEPHSEDragDropHelper::Drop(boxNode, clientNode, 2);
  EXPECT_EQ(box->GetParentItem(), Client);
  Free(tree);
}

// A clone and a control dropped into another container in the structure tree store the same place
// whatever the DPI their form is laid out at (the desktop's zoom): an odd place, which 144 DPI does
// not scale to whole pixels, counted in skin pixels from the place info.
TEST_F(HelpersTest, ACloneAndADroppedControlStoreTheSameAtEveryDpi) {
  auto* box = Create<TZSELayoutContainer>();
  box->SetName(u"Box");
  box->SetAlignment(laRight);
  // Aligned right in a client 300 wide, the box is 41 wide and starts at 300 - 41 = 259.
  box->GetSizeMinimal()->SetValue(TSize(41, 41));
  box->SetParent(Client);
  TZCLTreeList* tree = Create<TZCLTreeList>(nullptr);
  TZCLTreeListNode* clientNode = Node(Node(tree->GetRootNode(), Form), Client);
  TZCLTreeListNode* boxNode = Node(clientNode, box);
  // The four margins and the size as stored, before any scaling, so results from different DPI
  // values can be compared directly.
  auto stored = [](TZSEControl* C) {
    const TRect m = C->GetPlaceInfo()->GetMargins()->GetValue();
    const TSize size = C->GetPlaceInfo()->GetSize()->GetValue();
    return std::vector<Integer>{m.Left, m.Top, m.Right, m.Bottom, size.cx, size.cy};
  };
  std::vector<Integer> clone96, drop96;
  // 96 has to come first: its round fills the two vectors that the later rounds compare with.
  for (Integer dpi : {96, 144, 192}) {
    SCOPED_TRACE(dpi);
    Form->GetLayout()->SetCurrentDpi(dpi);
    // The form grows with the DPI, to 450 by 300 at 144, so that in skin pixels it stays 300 by
    // 200. At 144 a left margin of 11 would be 16.5 pixels, which is where rounding could creep
    // in.
    Form->SetBounds(0, 0, MulDiv(300, dpi, 96), MulDiv(200, dpi, 96));
    Form->FitLayout();
    TZSEPanel* knob = Control(u"Knob", TPoint(11, 21));
    knob->GetPlaceInfo()->GetSize()->SetValue(TSize(33, 21));
    ASSERT_EQ(knob->GetCurrentDpi(), dpi);
    auto* clone = dynamic_cast<TZSEPanel*>(TZEPHSECloneHelper::Clone(knob));
    ASSERT_NE(clone, nullptr);
    TZCLTreeListNode* knobNode = Node(clientNode, knob);
    TZEPHSEDragDropHelper::Drop(knobNode, boxNode, 2);
    ASSERT_EQ(knob->GetParent(), box);
    if (dpi == 96) {
      clone96 = stored(clone);
      drop96 = stored(knob);
      // The left and top margins are 11 + 8 and 21 + 8. The others are what remains of the client:
      // 300 - 19 - 33 = 248 and 200 - 29 - 21 = 150. For the dropped panel the same sums are made
      // in the box: 11 - 259 = -248 on the left, 41 + 248 - 33 = 256 on the right and 200 - 21 -
      // 21 = 158 below.
      EXPECT_EQ(clone96, (std::vector<Integer>{19, 29, 248, 150, 33, 21}));
      // Where it stood: 259 to the left of the box, which lies at the client's right.
      EXPECT_EQ(drop96, (std::vector<Integer>{-248, 21, 256, 158, 33, 21}));
    } else {
      EXPECT_EQ(stored(clone), clone96);
      EXPECT_EQ(stored(knob), drop96);
    }
    // The node goes before the panel it points to. With panel and clone gone too, the next round
    // starts with the box alone and the name Knob free.
    Free(knobNode);
    Free(clone);
    Free(knob);
  }
  Free(tree);
}

TEST_F(HelpersTest, FormsAreMadeWithAClientAndFreedWithoutOrphans) {
  TZSEScene* main = TZEPHSEFormsHelper::CreateForm(u"X");
  TZSELayoutCustomItem* client = nullptr;
  // The client's name is the form's name with "Client" added.
  ASSERT_TRUE(main->GetLayout()->FindItem(u"XClient", client));
  EXPECT_EQ(client->GetAlignment(), laClient);
  EXPECT_TRUE(main->GetSceneVisible());
  TZSEScene* child = TZEPHSEFormsHelper::CreateForm(u"Y");
  TZSEScene* grandchild = TZEPHSEFormsHelper::CreateForm(u"Z");
  grandchild->SetMasterForm(child);
  EXPECT_NE(child->GetMasterForm(), nullptr);
  TZEPHSEFormsHelper::FreeForm(child);
  // Freeing a form hands the forms below it to the main form, so none keeps a pointer to the freed
  // master.
  EXPECT_EQ(grandchild->GetMasterForm(), SkinManager()->GetMainForm());
  TZEPHSEFormsHelper::FreeForm(grandchild);
  TZEPHSEFormsHelper::FreeForm(main);
}

}  // namespace
