/*
 * Exercises the layout tree itself: how strips and client items share a rectangle, how size limits
 * are derived from rules and content, and how items keep their order, parents and state. The
 * fixture's root counts change callbacks and collects their flags, so a test can see what would
 * reach a form. Most tests add items, run one layout pass and compare exact rectangles. Later ones
 * save the tree to XML and load it into a second root, or draw it into a buffer and look at single
 * pixels.
 */
#include <gtest/gtest.h>

#include "rtl/RTL.Objects.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Layout.Calculator.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Schema.h"

namespace {

// A root whose change callback records what reached the form.
struct TLayoutFixture : ::testing::Test {
  TZSELayout* Root = nullptr;
  Integer Callbacks = 0;
  // Gathers the flags of all callbacks since it was last cleared; a test that wants those of one
  // change resets it first.
  Byte Flags = 0;

  void SetUp() override {
    Root = Create<TZSELayout>(nullptr);
    // Connected right after creation, so changes made while a test builds its tree are counted as
    // well.
    Root->OnChange = {this, &TLayoutFixture::RootChanged};
  }
  void TearDown() override { Free(Root); }
  void RootChanged(TZSELayout*, Byte F) {
    ++Callbacks;
    Flags |= F;
  }

  // The parent owns the returned item. It is set before the alignment, so the item is ordered
  // among its existing siblings, and a name is given just when the test needs to find the item.
  TZSELayoutItem* Add(TZSELayoutCustomItem* Parent, TZSELayoutAlignment Alignment, Integer MinW = 0, Integer MinH = 0,
                      StringView Name = u"") {
    auto* item = Create<TZSELayoutItem>();
    item->SetParent(Parent);
    item->SetAlignment(Alignment);
    item->GetSizeMinimal()->SetValue(TSize(MinW, MinH));
    if (!Name.empty()) item->SetName(String(Name));
    return item;
  }
  // Clears the cached layout state before setting the bounds, so equal bounds still lead to a new
  // pass.
  void Layout(const TRect& R) {
    Root->ResetLayoutState();
    Root->SetBounds(R);
  }
};

using LayoutCalculator = TLayoutFixture;
using LayoutItems = TLayoutFixture;

TEST_F(LayoutCalculator, DocksByLevelThenFillsClient) {
  TZSELayoutItem* second = Add(Root, laTop, 0, 20);
  TZSELayoutItem* first = Add(Root, laTop, 0, 30);
  TZSELayoutItem* client = Add(Root, laClient);
  // The item added first moves to level 1, which makes the other one level 0. That one docks first
  // and takes 0 to 30, leaving 30 to 50 for this one.
  second->SetAlignmentLevel(1);
  EXPECT_EQ(first->GetAlignmentLevel(), 0);
  Layout(TRect(0, 0, 100, 100));
  EXPECT_EQ(first->GetBounds(), TRect(0, 0, 100, 30));
  EXPECT_EQ(second->GetBounds(), TRect(0, 30, 100, 50));
  EXPECT_EQ(client->GetBounds(), TRect(0, 50, 100, 100));
}

TEST_F(LayoutCalculator, TopStripsComeBeforeSideStripsAndOverflowInverts) {
  TZSELayoutItem* left = Add(Root, laLeft, 10, 0);
  TZSELayoutItem* top = Add(Root, laTop, 0, 15);
  TZSELayoutItem* bottom = Add(Root, laBottom, 0, 70);
  TZSELayoutItem* client = Add(Root, laClient);
  // The top strip takes 15 of the 80, so 65 are left for a bottom strip that needs 70. It keeps
  // its full height, starts at 80 - 70 = 10 and overlaps the top strip by 5.
  Layout(TRect(0, 0, 50, 80));
  EXPECT_EQ(top->GetBounds(), TRect(0, 0, 50, 15));
  // The bottom strip needs more than is left: it overlaps the top strip.
  EXPECT_EQ(bottom->GetBounds(), TRect(0, 10, 50, 80));
  // The remaining area runs from 15 to 10. Such an inverted rectangle is passed on as it is, so
  // code that uses these bounds has to cope with a negative height.
  EXPECT_EQ(left->GetBounds(), TRect(0, 15, 10, 10));
  EXPECT_EQ(client->GetBounds(), TRect(10, 15, 50, 10));
}

TEST_F(LayoutCalculator, MarginsShrinkTheStripAndTheFreeEdge) {
  TZSELayoutItem* top = Add(Root, laTop, 0, 10);
  // The order is left, top, right, bottom. Of the 40 pixels across, the item keeps 1 to 37, and
  // down it sits at 2 to 12.
  top->GetAlignmentMargins()->SetValue(TRect(1, 2, 3, 4));
  TZSELayoutItem* client = Add(Root, laClient);
  Layout(TRect(0, 0, 40, 40));
  // Minimum height includes the margins (10 + 2 + 4); the item itself sits inside them.
  EXPECT_EQ(top->GetBounds(), TRect(1, 2, 37, 12));
  EXPECT_EQ(client->GetBounds(), TRect(0, 16, 40, 40));
}

TEST_F(LayoutCalculator, ClientItemsShareAlongTheDirection) {
  Root->SetLayoutDirection(ldDefault);  // the root distributes horizontally by default
  TZSELayoutItem* a = Add(Root, laClient, 10, 0);
  TZSELayoutItem* b = Add(Root, laClient, 30, 0);
  Layout(TRect(0, 0, 80, 20));
  EXPECT_EQ(a->GetBounds().Top, 0);
  EXPECT_EQ(a->GetBounds().Height(), 20);
  EXPECT_EQ(a->GetBounds().Left, 0);
  EXPECT_EQ(a->GetBounds().Right, b->GetBounds().Left);
  EXPECT_EQ(b->GetBounds().Right, 80);
  // The minima serve as weights: 10 to 30 splits the 80 pixels into 20 and 60.
  EXPECT_EQ(b->GetBounds().Width(), 3 * a->GetBounds().Width());

  Root->SetLayoutDirection(ldVertical);
  a->GetSizeMinimal()->SetValue(TSize(0, 10));
  b->GetSizeMinimal()->SetValue(TSize(0, 10));
  // An item that may not change its height stays at its minimum of 10, and the other one takes the
  // remaining 50.
  b->SetAllowResizeByHeight(false);
  Layout(TRect(0, 0, 80, 60));
  EXPECT_EQ(a->GetBounds(), TRect(0, 0, 80, 50));
  EXPECT_EQ(b->GetBounds(), TRect(0, 50, 80, 60));
}

TEST_F(LayoutCalculator, AutoHideFollowsTheParentSize) {
  TZSELayoutItem* box = Add(Root, laClient);
  TZSELayoutItem* hiding = Add(box, laTop, 0, 10);
  hiding->SetAutoHide(true);
  hiding->SetAutoHideParentSizeThreshold(200);
  TZSELayoutItem* always = Add(box, laTop, 0, 10);
  always->SetAutoHide(true);
  // Both passes use the same width, so it is the height that decides: 150 is below the threshold
  // of 200 and hides the item, while exactly 200 shows it. The other item has no threshold and
  // stays.
  Layout(TRect(0, 0, 100, 150));
  EXPECT_FALSE(hiding->GetVisible());
  EXPECT_TRUE(always->GetVisible());
  EXPECT_EQ(always->GetBounds(), TRect(0, 0, 100, 10));
  // A pass hid it: no stored size was taken.
  EXPECT_EQ(hiding->GetStoredSize(), TSize());
  Layout(TRect(0, 0, 100, 200));
  EXPECT_TRUE(hiding->GetVisible());
  // The mark of a running calculation must be cleared once a pass is over, including one that hid
  // or showed items.
  EXPECT_FALSE(IsAnyCalculating());
}

TEST_F(LayoutCalculator, ContentLimits) {
  TZSELayoutItem* box = Add(Root, laClient);
  box->SetLayoutDirection(ldHorizontal);
  Add(box, laTop, 0, 20);
  Add(box, laLeft, 50, 0);
  Add(box, laClient, 10, 10);
  TZSESizeLimits l = box->GetSizeLimits();
  // The left strip and the client stand side by side, 50 + 10 = 60, and the top strip lies above
  // them, 20 + 10 = 30.
  EXPECT_EQ(l.MinWidth, 60);
  EXPECT_EQ(l.MinHeight, 30);
  // A maximum of 0 means unlimited, which a client item inside brings about.
  EXPECT_EQ(l.MaxWidth, 0);
  EXPECT_EQ(l.MaxHeight, 0);

  // Fixed top strips fix the height; fixed left strips leave the width open.
  TZSELayoutItem* tops = Add(Root, laClient);
  Add(tops, laTop, 0, 20);
  Add(tops, laTop, 0, 30);
  EXPECT_EQ(tops->GetSizeLimits().MaxHeight, 50);
  TZSELayoutItem* lefts = Add(Root, laClient);
  Add(lefts, laLeft, 20, 0);
  Add(lefts, laLeft, 30, 0);
  EXPECT_EQ(lefts->GetSizeLimits().MaxWidth, 0);
  EXPECT_EQ(lefts->GetSizeLimits().MinWidth, 50);
}

TEST_F(LayoutCalculator, SizeRules) {
  TZSELayoutItem* item = Add(Root, laClient, 40, 10);
  item->GetSizeMaximal()->SetValue(TSize(100, 0));
  EXPECT_EQ(item->GetSizeLimits().MaxWidth, 100);
  item->SetAllowResizeByWidth(false);
  // Forbidding a change of width lowers the maximum to the minimum, so the explicit maximum of 100
  // no longer counts.
  EXPECT_EQ(item->GetSizeLimits().MaxWidth, 40);

  // A container that does not auto-size reports no maximum along its stacking direction.
  TZSELayoutItem* box = Add(Root, laTop);
  Add(box, laTop, 0, 20);
  EXPECT_EQ(box->GetSizeLimits().MaxHeight, 20);
  box->SetAutoSize(false);
  EXPECT_EQ(box->GetSizeLimits().MaxHeight, 20);  // a top item stays as thick as its minimum
  // As a client item the box may stretch. With auto-size off, its content then no longer limits
  // it.
  box->SetAlignment(laClient);
  EXPECT_EQ(box->GetSizeLimits().MaxHeight, 0);

  // A pending requested size is a content minimum of a childless item.
  TZSELayoutItem* leaf = Add(Root, laClient);
  leaf->SetRequestedSize(TSize(120, 40));
  EXPECT_EQ(leaf->GetSizeLimits().MinWidth, 120);
  EXPECT_EQ(leaf->GetSizeLimits().MinHeight, 40);
  // Laying it out clears the request.
  Layout(TRect(0, 0, 500, 500));
  EXPECT_EQ(leaf->GetSizeLimits().MinWidth, 0);
}

TEST_F(LayoutCalculator, DpiScalesRulesAndClamps) {
  TZSELayoutItem* item = Add(Root, laTop, 0, 20);
  Root->SetCurrentDpi(192);
  EXPECT_EQ(item->GetCurrentDpi(), 192);
  // Size rules are kept at 96 DPI and scaled when the limits are read, so 20 becomes 40 here.
  EXPECT_EQ(item->GetSizeLimits().MinHeight, 40);
  // The root limits its DPI to the range from 96 to 480, so neither extreme request is taken as
  // given.
  Root->SetCurrentDpi(600);
  EXPECT_EQ(Root->GetCurrentDpi(), 480);
  Root->SetCurrentDpi(50);
  EXPECT_EQ(Root->GetCurrentDpi(), 96);
}

TEST_F(LayoutCalculator, BoundsFromSizeLimitsClampsTheWindow) {
  Add(Root, laTop, 70, 30);
  TZSELayoutItem* fixed = Add(Root, laTop, 0, 20);
  fixed->SetAllowResizeByHeight(false);
  // The asked-for window is 10 wide and 190 high. The width rises to the minimum of 70, and the
  // height falls to the 30 + 20 that the strips fix; the top left corner stays where it was.
  Root->BoundsFromSizeLimits(TRect(10, 10, 20, 200));
  EXPECT_EQ(Root->GetBounds(), TRect(10, 10, 80, 60));
}

TEST_F(LayoutItems, AlignmentLevels) {
  // Each new child starts at level 0 and lands just behind the first one, so the third child
  // pushes the second from level 1 to 2.
  TZSELayoutItem* a = Add(Root, laTop);
  TZSELayoutItem* b = Add(Root, laTop);
  TZSELayoutItem* c = Add(Root, laTop);
  // A new child (level 0) is renumbered behind the other level-0 child.
  EXPECT_EQ(a->GetAlignmentLevel(), 0);
  EXPECT_EQ(c->GetAlignmentLevel(), 1);
  EXPECT_EQ(b->GetAlignmentLevel(), 2);

  // An explicitly set level puts the item ahead of the one already there, unlike the renumbering
  // of a new child.
  c->SetAlignmentLevel(0);
  TZCLListOf<TZSELayoutCustomItem*> list;
  TZSELayoutAlignHelper::CollectItems(list, Root, laTop, false);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0], c);
  EXPECT_EQ(list[1], a);
  EXPECT_EQ(list[2], b);

  // Moving into a group that has another item puts it first there.
  TZSELayoutItem* other = Add(Root, laBottom);
  b->SetAlignment(laBottom);
  EXPECT_EQ(b->GetAlignmentLevel(), 0);
  EXPECT_EQ(other->GetAlignmentLevel(), 1);
  // Alone in its new group it keeps its old level until the child list changes.
  TZSELayoutItem* lone = Add(Root, laTop);
  const Integer old = lone->GetAlignmentLevel();
  // The level must not be 0 already, or the reset at the end would prove nothing.
  ASSERT_GT(old, 0);
  lone->SetAlignment(laLeft);
  lone->SetAlignmentLevel(5);
  EXPECT_EQ(lone->GetAlignmentLevel(), old);
  // Adding a child with yet another alignment renumbers all groups, so the lone left item returns
  // to level 0 too.
  Add(Root, laRight);
  EXPECT_EQ(lone->GetAlignmentLevel(), 0);
}

// Exposes the raw level, as a loader leaves it before renumbering.
struct TRawLevelItem : TZSELayoutItem {
  // Writes the field directly and so skips the renumbering that the setter would start.
  void SetRawLevel(Integer L) { FAlignmentLevel = L; }
};

TEST_F(LayoutItems, EqualLevelsKeepChildOrder) {
  TZSELayoutItem* items[3];
  const Integer levels[3] = {2, 0, 0};
  for (Integer i = 0; i < 3; ++i) {
    auto* item = Create<TRawLevelItem>();
    item->SetParent(Root);
    // Set after the parent, because joining a parent renumbers the children and would overwrite
    // the raw value.
    item->SetRawLevel(levels[i]);
    items[i] = item;
  }
  TZCLListOf<TZSELayoutCustomItem*> list;
  // No alignment was set on these items, and they are still collected as top items, the alignment
  // they start with.
  TZSELayoutAlignHelper::CollectItems(list, Root, laTop, false);
  // The two items at level 0 come first in child order, and level 2 follows. Sorting must
  // therefore be stable.
  EXPECT_EQ(list[0], items[1]);
  EXPECT_EQ(list[1], items[2]);
  EXPECT_EQ(list[2], items[0]);
}

TEST_F(LayoutItems, ParentRulesAndZOrder) {
  TZSELayoutItem* a = Add(Root, laTop, 0, 0, u"A");
  TZSELayoutItem* b = Add(a, laTop, 0, 0, u"B");
  TZSELayoutItem* c = Add(Root, laTop, 0, 0, u"C");
  // An item cannot become its own parent or the child of a descendant, as either would close a
  // loop in the tree. Both requests are ignored without an error.
  b->SetParent(b);
  a->SetParent(b);  // a descendant
  EXPECT_EQ(b->GetParentItem(), a);
  EXPECT_EQ(a->GetParentItem(), Root);
  EXPECT_EQ(a->GetZOrder(), 0);
  // The order is the index in the parent's child list, so moving this item to the front pushes the
  // other one to 1.
  c->SetZOrder(0);
  EXPECT_EQ(c->GetZOrder(), 0);
  EXPECT_EQ(a->GetZOrder(), 1);

  TZSELayoutCustomItem* found = nullptr;
  // The search reaches nested items and ignores case.
  ASSERT_TRUE(Root->FindItem(u"b", found));
  EXPECT_EQ(found, b);
  EXPECT_EQ(FindCommonParent(b, c), Root);
  // When one item contains the other, the container itself is the answer, not its parent.
  EXPECT_EQ(FindCommonParent(b, a), a);
  EXPECT_EQ(FindCommonParent(b, nullptr), nullptr);

  // Moving a subtree to another parent; freeing an item detaches it and frees its children.
  b->SetParent(c);
  EXPECT_EQ(a->GetCount(), 0);
  EXPECT_EQ(c->GetCount(), 1);
  Free(c);
  EXPECT_EQ(Root->GetCount(), 1);
}

TEST_F(LayoutItems, ChangesReachTheFormOncePerUpdate) {
  // Holds back the callback until the matching EndUpdate, which then reports all the changes in
  // one call.
  Root->BeginUpdate();
  TZSELayoutItem* a = Add(Root, laTop, 0, 10);
  Add(a, laLeft, 5, 0);
  EXPECT_EQ(Callbacks, 0);
  Root->EndUpdate();
  EXPECT_EQ(Callbacks, 1);
  EXPECT_TRUE(Flags & ZSELayoutChangeStructure);

  // Both the pass and the reset are needed: the state must be laid out for the checks below, and
  // earlier callbacks must not be counted.
  Layout(TRect(0, 0, 50, 50));
  Callbacks = 0;
  Flags = 0;
  a->SetEnabled(false);
  EXPECT_EQ(Callbacks, 1);
  // Enabling or disabling affects the look alone. An extra flag here would mean a needless new
  // layout.
  EXPECT_EQ(Flags, ZSELayoutChangeAppearance);
  // Limits are cached until a size rule changes.
  EXPECT_TRUE(a->GetState() & ZSELayoutStateLaidOut);
  a->GetSizeMinimal()->SetHeight(12);
  // Changing the rule drops the mark at once; the new limits are worked out when they are next
  // asked for.
  EXPECT_FALSE(a->GetState() & ZSELayoutStateLaidOut);
  EXPECT_EQ(a->GetSizeLimits().MinHeight, 12);
}

TEST_F(LayoutItems, HiddenItemAsksForItsSizeWhenShownAgain) {
  TZSELayoutItem* item = Add(Root, laTop, 0, 10);
  Add(Root, laClient);
  Layout(TRect(0, 0, 60, 60));
  item->SetVisible(false);
  // Hiding by a direct call stores the laid-out size, the full width of 60 and the strip's height
  // of 10.
  EXPECT_EQ(item->GetStoredSize(), TSize(60, 10));
  item->SetVisible(true);
  // No layout pass follows the showing, so the request is still pending and can be read.
  EXPECT_TRUE(item->GetState() & ZSELayoutStateRequestedSize);
  EXPECT_EQ(item->GetRequestedSize(), TSize(60, 10));
}

TEST_F(LayoutItems, HitTestRecordsThePlainItemButLetsSiblingsAnswer) {
  TZSELayoutItem* back = Add(Root, laClient);
  TZSELayoutItem* front = Add(Root, laClient);
  Layout(TRect(0, 0, 100, 100));
  // Overlap both: the front (later) one is asked first, claims nothing, so the back one is asked.
  back->SetBounds(TRect(0, 0, 100, 100));
  front->SetBounds(TRect(0, 0, 100, 100));
  TZSELayoutHitTestInfo info;
  info.Point = TPoint(5, 5);
  EXPECT_FALSE(Root->HitTest(info));
  // The call returns false as no control claimed the point, but the item recorded is the last one
  // asked.
  EXPECT_EQ(info.Item, back);

  // A clipping container hides a child's overhang from hits.
  TZSELayoutItem* child = Add(front, laTop, 0, 10);
  child->SetBounds(TRect(0, 0, 200, 10));
  front->SetBounds(TRect(0, 0, 50, 50));
  // Set again after the parent's bounds, so a pass started by that call cannot undo the overhang.
  child->SetBounds(TRect(40, 0, 200, 10));
  front->SetClipChildren(true);
  TZSELayoutHitTestInfo outside;
  // Inside the child, which spans 40 to 200, but beyond the parent's right edge at 50.
  outside.Point = TPoint(150, 5);
  front->HitTest(outside);
  EXPECT_EQ(outside.Item, nullptr);
  TZSELayoutHitTestInfo inside;
  inside.Point = TPoint(45, 5);
  front->HitTest(inside);
  EXPECT_EQ(inside.Item, child);
}

TEST_F(LayoutItems, KeepAspectRatioRequestsAMatchingSize) {
  TZSELayoutItem* item = Add(Root, laClient, 20, 10);
  item->SetKeepAspectRatioOnResize(true);
  Single ratio = 0;
  ASSERT_TRUE(item->GetAspectRatio(ratio));
  // The ratio is taken from the minimal size, 20 by 10. An item without one, as at the end, has no
  // ratio.
  EXPECT_FLOAT_EQ(ratio, 2.0f);
  Layout(TRect(0, 0, 100, 30));
  // The pass gives the item 100 by 30. The width is kept, and the matching height, 100 / 2 = 50,
  // is asked for.
  EXPECT_EQ(item->GetRequestedSize(), TSize(100, 50));

  TZSELayoutItem* flat = Add(Root, laTop);
  flat->SetKeepAspectRatioOnResize(true);
  EXPECT_FALSE(flat->GetAspectRatio(ratio));
}

}  // namespace

namespace {

TEST_F(LayoutItems, XmlRoundTrip) {
  TZSELayoutItem* a = Add(Root, laTop, 0, 12, u"Header");
  a->GetAlignmentMargins()->SetValue(TRect(1, 2, 3, 4));
  Add(a, laLeft, 7, 0, u"Icon");
  Add(Root, laClient, 0, 0, u"Body")->SetAutoHide(true);
  a->GetAnnotations()->SetValue(u"HighlightColor", u"#FF0000");

  TZSESchema schema;
  auto* doc = Create<TZCLXMLDocument>();
  TZCLXMLNode* node = doc->Add(u"layout");
  Root->SaveToXML(node, &schema);
  // The root writes no attributes or properties of its own; a leaf writes no "items".
  EXPECT_EQ(node->GetAttributes()->GetCount(), 0);
  EXPECT_EQ(node->FindNode(u"properties"), nullptr);
  TZCLXMLNode* items = node->FindNode(u"items");
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->GetCount(), 2);
  EXPECT_EQ(items->GetNode(0)->GetAttributes()->GetValue(u"class"), u"LayoutItem");
  EXPECT_EQ(items->GetNode(0)->GetAttributes()->GetValue(u"name"), u"Header");
  EXPECT_EQ(items->GetNode(1)->FindNode(u"items"), nullptr);
  // Only an item with annotations writes them.
  EXPECT_NE(items->GetNode(0)->FindNode(u"annotations"), nullptr);
  EXPECT_EQ(items->GetNode(1)->FindNode(u"annotations"), nullptr);

  // An element of an unknown class is skipped; its siblings still load.
  TZCLXMLNode* bogus = items->Add(u"item");
  bogus->GetAttributes()->AddString(u"class", u"NoSuchThing");
  bogus->GetAttributes()->AddString(u"name", u"Ghost");

  TZSELayout* copy = Create<TZSELayout>(nullptr);
  copy->LoadFromXML(node, &schema);
  // Freed before the copy is examined, so the copy cannot depend on the document's nodes.
  Free(doc);
  // The document holds three item elements, and the one of unknown class leaves no placeholder.
  ASSERT_EQ(copy->GetCount(), 2);
  TZSELayoutCustomItem* header = nullptr;
  ASSERT_TRUE(copy->FindItem(u"Header", header));
  EXPECT_EQ(header->GetAlignmentMargins()->GetValue(), TRect(1, 2, 3, 4));
  EXPECT_EQ(header->GetSizeMinimal()->GetHeight(), 12);
  EXPECT_EQ(header->GetAnnotations()->GetValue(u"HighlightColor"), u"#FF0000");
  ASSERT_EQ(header->GetCount(), 1);
  EXPECT_EQ(header->GetItem(0)->GetName(), u"Icon");
  EXPECT_EQ(header->GetItem(0)->GetAlignment(), laLeft);
  TZSELayoutCustomItem* body = copy->GetItem(1);
  EXPECT_EQ(body->GetAlignment(), laClient);
  EXPECT_TRUE(body->GetAutoHide());
  TZSELayoutCustomItem* ghost = nullptr;
  EXPECT_FALSE(copy->FindItem(u"Ghost", ghost));

  // Laid out the same way as the original.
  copy->SetBounds(TRect(0, 0, 100, 100));
  Layout(TRect(0, 0, 100, 100));
  EXPECT_EQ(header->GetBounds(), a->GetBounds());
  Free(copy);
}

}  // namespace

namespace {

// Pixels lie row by row from the top, so Y * width + X finds one. The position is not checked, so
// callers must stay within the buffer.
TZCLPixel32 PixelAt(TZCLDib* Dib, Integer X, Integer Y) { return Dib->GetColors()[Y * Dib->GetWidth() + X]; }

// Adds an item that fills its bounds with one colour, so a single pixel tells which item was drawn
// there. The parent owns it.
TZSELayoutTexture* AddTexture(TZSELayoutCustomItem* Parent, TZSELayoutAlignment Alignment, TAlphaColor Color) {
  auto* item = Create<TZSELayoutTexture>();
  item->SetParent(Parent);
  item->SetAlignment(Alignment);
  item->GetColor()->SetValue(Color);
  return item;
}

TEST_F(LayoutItems, TexturedItemsPaintInLayoutOrderAndClipTheirChildren) {
  TZSELayoutTexture* back = AddTexture(Root, laClient, 0xFF0000FF);
  back->SetClipChildren(true);
  TZSELayoutTexture* child = AddTexture(back, laTop, 0xFFFF0000);
  child->GetSizeMinimal()->SetHeight(10);
  Layout(TRect(0, 0, 40, 30));
  // The child overhangs its parent to the right; the parent clips it.
  back->SetBounds(TRect(0, 0, 20, 30));
  child->SetBounds(TRect(0, 0, 40, 10));
  // The bounds were changed by hand, so the parent has to be told to work out again that a child
  // now overhangs.
  back->UpdateOverflowState();
  TZSERenderBuffer* buffer = TZSERenderBuffer::New(40, 30);
  // Clears the buffer first, so an alpha of 0 later means that nothing was drawn at that pixel.
  buffer->Reset();
  Root->DrawLayers(buffer);
  EXPECT_EQ(PixelAt(buffer, 5, 5).R, 255);   // child
  EXPECT_EQ(PixelAt(buffer, 5, 20).B, 255);  // parent below the child
  EXPECT_EQ(PixelAt(buffer, 30, 5).A, 0);    // the overhang is not drawn
  Free(buffer);

  // Drawn elsewhere: the item's content lands at the given origin.
  buffer = TZSERenderBuffer::New(40, 30);
  buffer->Reset();
  // The item is 10 by 10 at (10, 10). Drawn to the origin it covers the pixel at (2, 2), while its
  // usual place at (15, 15) stays empty.
  child->SetBounds(TRect(10, 10, 20, 20));
  DrawContentTo(child, buffer, TPoint(0, 0));
  EXPECT_EQ(PixelAt(buffer, 2, 2).R, 255);
  EXPECT_EQ(PixelAt(buffer, 15, 15).A, 0);
  Free(buffer);
}

TEST_F(LayoutItems, TexturedItemPinsAndXml) {
  TZSELayoutTexture* item = AddTexture(Root, laTop, 0xFF00FF00);
  item->SetName(u"Face");
  EXPECT_TRUE(item->CanAutoHide());
  // A value other than the default, so the loaded copy shows that the pinned state is stored.
  item->SetTextureDrawingState(2);

  TZSESchema schema;
  auto* doc = Create<TZCLXMLDocument>();
  TZCLXMLNode* node = doc->Add(u"layout");
  Root->SaveToXML(node, &schema);
  EXPECT_EQ(node->FindNode(u"items")->GetNode(0)->GetAttributes()->GetValue(u"class"), u"LayoutTexture");
  TZSELayout* copy = Create<TZSELayout>(nullptr);
  copy->LoadFromXML(node, &schema);
  TZSELayoutCustomItem* face = nullptr;
  ASSERT_TRUE(copy->FindItem(u"Face", face));
  auto* texture = dynamic_cast<TZSELayoutTexture*>(face);
  // The class name in the document must bring back the same kind of item and not a plain layout
  // item.
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetTextureDrawingState(), 2);
  EXPECT_EQ(texture->GetColor()->GetValue(), 0xFF00FF00u);
  Free(copy);
  Free(doc);
}

}  // namespace

namespace {

TEST_F(LayoutItems, ColorSchemaReachesTheTexturedItemsOfTheTree) {
  auto* outer = Create<TZSELayoutTexture>();
  outer->SetParent(Root);
  auto* inner = Create<TZSELayoutTexture>();
  inner->SetParent(outer);
  inner->GetColor()->SetValue(0xFFFF0000);
  // Remembered in order to show that the schema alters the colour that is read and is not just
  // stored beside it.
  const TAlphaColor before = inner->GetColor()->GetValue();
  // Applied once at the root, it has to pass through the outer item to reach the inner one.
  Root->ApplyColorSchema(TZCLColorSchema::Create(120, 100));
  EXPECT_EQ(inner->GetColor()->GetColorSchema(), TZCLColorSchema::Create(120, 100));
  EXPECT_NE(inner->GetColor()->GetValue(), before);
  EXPECT_EQ(outer->GetColor()->GetColorSchema(), TZCLColorSchema::Create(120, 100));
}

}  // namespace
