/*
 * Exercises gauges, animators, control lists and panels without a window, driving animation by
 * calling Step directly instead of waiting for a timer. Expected rectangles and hit results follow
 * from the bounds, margins and sizes each test sets. Ownership matters throughout: a test frees a
 * parentless control itself, while controls placed in a container go with that container or leave
 * its list when freed first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rtl/RTL.Exceptions.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

TEST(Gauge, FollowsItsTargetAtLimitedSpeed) {
  TZSEGauge* gauge = Create<TZSEGauge>(nullptr);
  gauge->SetPosition(60);  // the default speed reaches any target in one step
  EXPECT_EQ(gauge->GetShownPosition(), 60);
  EXPECT_FALSE(gauge->IsMoving());
  // The downward speed is still the default here, so the shown value drops straight to 0 and the
  // limited climb starts from there.
  gauge->SetPosition(0);
  gauge->SetReactionSpeedLevelUp(10);
  gauge->SetPosition(100);
  std::vector<Double> shown;
  // The cap of 20 is twice the ten steps expected, so a gauge that never settles fails the
  // comparison below instead of hanging the test.
  while (gauge->IsMoving() && shown.size() < 20) {
    gauge->Step();
    shown.push_back(gauge->GetShownPosition());
  }
  EXPECT_EQ(shown, (std::vector<Double>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  // Speeds are clamped to 0.1 through 100: 0 and -5 become 0.1, 250 becomes 100, and 42 passes
  // unchanged.
  const std::pair<Double, Double> speeds[] = {{0, 0.1}, {-5, 0.1}, {250, 100}, {42, 42}};
  for (auto [value, expected] : speeds) {
    gauge->SetReactionSpeedLevelDown(value);
    EXPECT_EQ(gauge->GetReactionSpeedLevelDown(), expected) << value;
  }
  gauge->SetPosition(150);
  EXPECT_EQ(gauge->GetPosition(), 100);
  Free(gauge);
}

TEST(Gauge, ProgressParts) {
  TZSEGauge* gauge = Create<TZSEGauge>(nullptr);
  gauge->SetBounds(TRect(0, 0, 50, 20));
  gauge->SetPosition(30);
  // Position 30 fills 30 percent of the length: 15 of 50 across, measured from the left or, for
  // gkHorizontalI, from the right (50 - 15 = 35). Vertically it fills 6 of 20 from the bottom, so
  // the top is 14.
  const std::pair<TZSEGaugeKind, TRect> kinds[] = {{gkHorizontal, TRect(0, 0, 15, 20)},
                                                   {gkHorizontalI, TRect(35, 0, 50, 20)},
                                                   {gkVertical, TRect(0, 14, 50, 20)}};
  for (auto [kind, expected] : kinds) {
    gauge->SetKind(kind);
    EXPECT_EQ(gauge->ProgressRect(), expected) << int(kind);
  }
  Free(gauge);
}

// Gives the texture one opaque white strip of 2x2 frames laid side by side. Eight frames make a
// 16x2 bitmap, which is the 4 * Frames pixels allocated.
void SetFlatFrames(TZSETexture* Texture, Integer Frames) {
  std::vector<TZCLPixel32> px(size_t(4 * Frames), TZCLPixel32{255, 255, 255, 255});
  TZCLSkinImageSet* set = Texture->GetImageSet();
  set->ClearItems();
  TZCLSkinImageSetItem* item = set->Add(96);
  item->LoadFromBits(px.data(), 2 * Frames, 2);
  item->SetLayout(ilHorizontal);
  item->SetFrameCount(Frames);
  // Going to 192 first makes the following call with 96 a real change of value, even if the
  // texture already stood at 96.
  Texture->SetTargetDPI(192);
  Texture->SetTargetDPI(96);
}

TEST(Animator, CyclesItsFrames) {
  TZSEAnimator* animator = Create<TZSEAnimator>(nullptr);
  SetFlatFrames(animator->GetSkin(), 8);
  ASSERT_EQ(animator->GetFrames(), 8);
  animator->SetAnimationInterval(100);
  ASSERT_NE(animator->GetTimer(), nullptr);
  EXPECT_TRUE(animator->GetTimer()->GetEnabled());
  EXPECT_TRUE(animator->GetTimer()->GetHighResolution());
  std::vector<Integer> frames;
  // Nine steps over eight frames show the wrap: the eighth returns to 0 and the ninth gives 1.
  for (int i = 0; i < 9; ++i) {
    animator->Step();
    frames.push_back(animator->GetFrameIndex());
  }
  EXPECT_EQ(frames, (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
  animator->SetFrameIndex(0);
  animator->SetAnimationReversed(true);
  animator->Step();
  EXPECT_EQ(animator->GetFrameIndex(), 7);
  // The timer uses high resolution at an interval of 100 but not at 300, and an interval of 0
  // removes it altogether, so GetTimer can return null.
  animator->SetAnimationInterval(300);
  EXPECT_FALSE(animator->GetTimer()->GetHighResolution());
  animator->SetAnimationInterval(0);
  EXPECT_EQ(animator->GetTimer(), nullptr);
  // One frame: no timer runs.
  SetFlatFrames(animator->GetSkin(), 1);
  animator->SetAnimationInterval(100);
  EXPECT_FALSE(animator->GetTimer()->GetEnabled());
  Free(animator);
}

TEST(ControlList, KeepsZOrderAndFreesWhatItOwns) {
  TZSELayoutContainer* container = Create<TZSELayoutContainer>();
  TZSEControl* a = Create<TZSEControl>(nullptr);
  TZSEControl* b = Create<TZSEControl>(nullptr);
  TZSEControl* c = Create<TZSEControl>(nullptr);
  {
    // The inner scope destroys this list before the container it refers to is freed.
    TZSEControls list(container);
    EXPECT_TRUE(list.Add(a));
    EXPECT_FALSE(list.Add(a));
    EXPECT_FALSE(list.Add(nullptr));
    list.Add(b);
    list.Add(c);
    // The index is the control's final position, so moving c to 2 in {c, a, b} gives {a, b, c}.
    // Moving to the current position, to -1 or to 3, one past the last valid index, returns false
    // and leaves the order alone. Rows build on each other, so their order matters.
    const struct {
      TZSEControl* Control;
      Integer Index;
      bool Moved;
      std::vector<TZSECustomVisualItem*> Order;
    } moves[] = {{c, 0, true, {c, a, b}},
                 {c, 0, false, {c, a, b}},
                 {a, 3, false, {c, a, b}},
                 {a, -1, false, {c, a, b}},
                 {c, 2, true, {a, b, c}}};
    for (const auto& m : moves) {
      EXPECT_EQ(list.Move(m.Control, m.Index), m.Moved) << m.Index;
      EXPECT_EQ(std::vector<TZSECustomVisualItem*>(list), m.Order);
    }
    // Remove takes b out without freeing it, which is why b can be given a parent further down.
    // Clear does free, so a and c must not be touched after it.
    EXPECT_TRUE(list.Remove(b));
    EXPECT_FALSE(list.Remove(b));
    EXPECT_EQ(list.IndexOf(c), 1);
    EXPECT_TRUE(list.Contains(a, false));
    list.Clear();  // frees a and c
    EXPECT_TRUE(list.empty());
  }
  // A control freed elsewhere leaves its container's list.
  b->SetParent(container);
  ASSERT_EQ(container->GetControls().size(), 1u);
  Free(b);
  EXPECT_TRUE(container->GetControls().empty());
  Free(container);
}

TEST(Panel, HoldsControlsAndCanBeHitOnlyThroughThem) {
  TZSELayoutContainer* container = Create<TZSELayoutContainer>();
  container->SetVisible(true);
  container->SetBounds(TRect(0, 0, 100, 50));
  TZSEPanel* panel = Create<TZSEPanel>(nullptr);
  panel->GetSkin()->SetHitTestMode(ihtmOpaque);
  panel->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  panel->GetPlaceInfo()->GetMargins()->SetValue(TRect(10, 10, 0, 0));
  panel->GetPlaceInfo()->GetSize()->SetValue(TSize(50, 30));
  panel->SetParent(container);
  TZSEControl* child = Create<TZSEControl>(nullptr);
  child->GetSkin()->SetHitTestMode(ihtmOpaque);
  child->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  child->GetPlaceInfo()->GetSize()->SetValue(TSize(10, 10));
  child->SetParent(panel);
  // Bounds are in the container's coordinates, not the panel's: with no margins of its own, the
  // child starts at the panel's corner, (10, 10).
  EXPECT_EQ(child->GetBounds(), TRect(10, 10, 20, 20));
  EXPECT_TRUE(panel->HasChild(child, false));
  EXPECT_EQ(panel->ChildAt(TPoint(15, 15), 0), child);
  // The panel covers (10, 10) to (60, 40), so (40, 30) lies inside it but outside the child. Once
  // hits go by children only, that point misses and (15, 15), over the child, still counts.
  EXPECT_TRUE(panel->HitTestControl(TPoint(40, 30), 0));
  panel->SetHitTestByChildren(true);
  EXPECT_FALSE(panel->HitTestControl(TPoint(40, 30), 0));
  EXPECT_TRUE(panel->HitTestControl(TPoint(15, 15), 0));
  // The panel moves its children along.
  panel->GetPlaceInfo()->GetMargins()->SetValue(TRect(20, 10, 0, 0));
  EXPECT_EQ(child->GetBounds(), TRect(20, 10, 30, 20));
  // The child already sits in the panel, so this would close a parent loop; it has to be refused
  // with an exception.
  EXPECT_THROW(panel->SetParent(child), EInvalidOperation);
  Free(container);
}

}  // namespace

namespace {

TEST(Panel, AChildUnderThePointIsTheHitResult) {
  TZSELayoutContainer* container = Create<TZSELayoutContainer>();
  container->SetVisible(true);
  container->SetBounds(TRect(0, 0, 100, 50));
  // Margins offset a control from its parent's top left corner. Nested this way, outer covers (10,
  // 10) to (70, 40), inner (20, 10) to (50, 40) and button (20, 10) to (30, 20).
  auto place = [](TZSEControl* C, TZSECustomVisualItem* Parent, TRect Margins, TSize Size) {
    C->GetSkin()->SetHitTestMode(ihtmOpaque);
    C->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    C->GetPlaceInfo()->GetMargins()->SetValue(Margins);
    C->GetPlaceInfo()->GetSize()->SetValue(Size);
    C->SetParent(Parent);
  };
  auto* outer = Create<TZSEPanel>(nullptr);
  place(outer, container, TRect(10, 10, 0, 0), TSize(60, 30));
  auto* inner = Create<TZSEPanel>(nullptr);
  place(inner, outer, TRect(10, 0, 0, 0), TSize(30, 30));
  auto* button = Create<TZSEControl>(nullptr);
  place(button, inner, TRect(0, 0, 0, 0), TSize(10, 10));
  const std::pair<TPoint, TZSECustomVisualItem*> cases[] = {
      {TPoint(15, 15), outer},   // the outer panel's own area
      {TPoint(25, 30), inner},   // the inner panel's
      {TPoint(25, 15), button},  // two levels down
      {TPoint(90, 45), nullptr},
  };
  for (auto [p, expected] : cases) {
    // A fresh info for each point keeps one point's result from leaking into the next, which
    // matters for the last case, where nothing is hit and Control must be null.
    TZSELayoutHitTestInfo info;
    info.Point = p;
    container->HitTestChildren(info);
    EXPECT_EQ(info.Control, expected) << p.X << "," << p.Y;
  }
  Free(container);
}

}  // namespace
