// A tree list in the built-in skin on a real X server, with the pointer moved by xdotool: a row's
// check box lights up only while the pointer is on the check box, not on the rest of its row; a
// right-aligned node image ends the first column's cell, not the row.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../SolidImageList.h"
#include "../UiTestSupport.h"
#include "os/OS.Backend.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "support/DisplayLoop.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

namespace {

// The same check box pixels are captured for three pointer positions: below the row, on the row's
// text and on the box. The first two captures must match and the third must differ, so the lit
// state follows the box and not the row.
TEST(TreeListX11, RowCheckBoxLightsUpOnlyUnderThePointer) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  TOwned<TZCLResourceCollection> skin(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  skin->LoadFromResource(nullptr, ZCLDefaultSkinResourceName(false));
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 50, 240, 120);
  auto* list = Create<TZCLTreeList>(form.get());
  list->SetResourceCollection(skin.get());
  list->SetParent(form.get());
  list->SetBounds(0, 0, 240, 120);
  list->GetSubClass()->GetOptionsView()->SetCheckBoxes(true);
  list->GetSubClass()->GetOptionsBehavior()->SetHotTrack(false);  // the row keeps its colour
  TZCLTreeListNode* node = list->GetRootNode()->AddChild({u"a row with a check box"});
  form->Show();
  Settle();

  TZCLTreeListSubClass* tree = list->GetSubClass();
  TZCLTreeListContentViewInfo* content = tree->GetContent();
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  // Find hands the row's cell back through its second argument; the assertion ends the test before
  // a null cell could be dereferenced.
  ASSERT_TRUE(content->GetCells()->Find(node, cell));
  const TRect row = cell->AbsoluteBounds();
  // CheckBoxRect is read after Initialize has been given this node. It is relative to the row, so
  // the row's corner is added to get client coordinates.
  content->GetNodeViewInfo()->Initialize(node);
  TRect box = content->GetNodeViewInfo()->CheckBoxRect;
  box.Offset(row.Left, row.Top);
  const TPoint origin = form->ClientToScreen(TPoint(0, 0));
  const std::string& display = DisplayTestServer().Display();
  // The check box's pixels on screen with the pointer at a client point.
  const auto boxWithPointerAt = [&](TPoint P, std::vector<uint32_t>& Pixels) {
    RunX11Tool(display, {"xdotool", "mousemove", std::to_string(origin.X + P.X), std::to_string(origin.Y + P.Y)});
    // The loop below waits until the hover state agrees with this, for at most five seconds.
    // Running out of time is not reported here, so the caller has to check the hovered object
    // itself.
    const bool onRow = row.Contains(P);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((tree->GetHoveredObject() == node) != onRow && std::chrono::steady_clock::now() < deadline) Settle();
    Settle();
    TXwdImage image;
    std::string error;
    // Failure travels as a text, empty on success, because the ASSERT macros cannot be used in a
    // lambda that returns a value.
    if (!CaptureScreen(display, image, error)) return error;
    Pixels.clear();
    // Right and Bottom are exclusive. The fixed order, row by row, lets two captures be compared
    // as plain vectors.
    for (Integer y = box.Top; y < box.Bottom; ++y)
      for (Integer x = box.Left; x < box.Right; ++x) Pixels.push_back(image.Pixel(origin.X + x, origin.Y + y));
    return std::string();
  };
  std::vector<uint32_t> away, onText, onBox;
  ASSERT_EQ(boxWithPointerAt(TPoint(230, 110), away), "");  // below the row
  ASSERT_EQ(boxWithPointerAt(TPoint(row.Right - 30, (row.Top + row.Bottom) / 2), onText), "");
  // Without this check, onText could equal away merely because the hover had not reached the row.
  EXPECT_EQ(tree->GetHoveredObject(), node);
  ASSERT_EQ(boxWithPointerAt(box.CenterPoint(), onBox), "");
  EXPECT_EQ(onText, away);  // the row is hovered, its check box is not
  EXPECT_NE(onBox, away);
}

// Looks for the glyph's colour along the row's middle line and compares its first and last column
// with the bounds of the first column.
TEST(TreeListX11, ARightAlignedNodeImageEndsTheFirstCell) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  constexpr uint32_t kGlyph = 0x00C000;
  TOwned<TZCLResourceCollection> skin(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  skin->LoadFromResource(nullptr, ZCLDefaultSkinResourceName(false));
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 200, 400, 100);
  auto* list = Create<TZCLTreeList>(form.get());
  list->SetResourceCollection(skin.get());
  list->SetParent(form.get());
  list->SetBounds(0, 0, 400, 100);
  // Three columns of 120 take 360 of the list's 400 pixels, so the first cell ends far from the
  // row's end and a glyph aligned to the row would be noticed.
  for (const char16_t* caption : {u"Name", u"Group", u"Class"}) list->GetColumns()->Add(caption)->SetWidth(120);
  list->GetSubClass()->GetOptionsView()->GetNodes()->SetImages(CreateSolidImageList(form.get(), 16, kGlyph));
  list->GetSubClass()->GetOptionsView()->GetNodes()->SetImageAlignment(taRightJustify);
  TZCLTreeListNode* node = list->GetRootNode()->AddChild({u"a", u"b", u"c"});
  node->SetImageIndex(0);
  form->Show();
  Settle();

  TZCLTreeListContentViewInfo* content = list->GetSubClass()->GetContent();
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  ASSERT_TRUE(content->GetCells()->Find(node, cell));
  const TRect row = cell->AbsoluteBounds();
  const TRect name = content->GetColumnBar()->GetColumnViewInfo(0)->GetBounds();
  const TPoint origin = form->ClientToScreen(TPoint(0, 0));
  // This is already a screen coordinate, while x below stays in client coordinates and gets
  // origin.X added when a pixel is read.
  const Integer y = origin.Y + (row.Top + row.Bottom) / 2;
  // The glyph's columns on the row's middle line, once it shows.
  Integer first = -1, last = -1;
  std::string error;
  PumpUntil([&] {
    TXwdImage image;
    // A failed capture counts as "not shown yet" and is tried again until the wait runs out; the
    // error text then ends up in the assertion message.
    if (!CaptureScreen(DisplayTestServer().Display(), image, error)) return false;
    first = last = -1;
    for (Integer x = row.Left; x < row.Right; ++x)
      if (image.Pixel(origin.X + x, y) == kGlyph) {
        if (first < 0) first = x;
        last = x;
      }
    return first >= 0;
  }, 5000);
  ASSERT_GE(first, 0) << "no glyph on the row " << error;
  // Both ends are inclusive: a glyph 16 pixels wide that starts at 100 ends at 115, a difference
  // of 15.
  EXPECT_EQ(last - first, 15);
  EXPECT_GE(first, name.Left);
  EXPECT_LT(last, name.Right);
  // For a right edge at 120, the last glyph column has to lie from 109 to 119.
  EXPECT_GT(last, name.Right - 12) << "the glyph is not at the right of the first cell";
}

}  // namespace
