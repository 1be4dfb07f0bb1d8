#include <gtest/gtest.h>

#include "ViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.h"
#include "rtl/RTL.Types.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"

namespace {
std::vector<Byte> BytesOf(TMemoryStream* Stream) {
  const Byte* p = static_cast<const Byte*>(Stream->GetMemory());
  return std::vector<Byte>(p, p + Stream->GetSize());
}
void PutU16(std::vector<Byte>& B, Integer V) {
  B.push_back(Byte(V));
  B.push_back(Byte(V >> 8));
}
void PutI32(std::vector<Byte>& B, Integer V) {
  for (int i = 0; i < 4; ++i) B.push_back(Byte(Cardinal(V) >> (8 * i)));
}
void PutText(std::vector<Byte>& B, const std::string& Utf8) {
  PutU16(B, Integer(Utf8.size()));
  B.insert(B.end(), Utf8.begin(), Utf8.end());
}

struct GroupingViewFixture : ViewFixture<TZDLGroupingTreeViewSubClass> {
  void Attach() {
    Load();
    V->SetDataController(C.get());
    Settle();
    Headless::RunUntilIdle();
  }
  std::vector<String> Shown(TZCLTreeListNode* Parent = nullptr) const {
    if (!Parent) Parent = V->GetRootNode();
    std::vector<String> captions;
    for (Integer i = 0; i < Parent->GetChildrenCount(); ++i) captions.push_back(Parent->GetChild(i)->GetValue(0));
    return captions;
  }
  TZDLGroupingTreeViewNode* Find(StringView Path) const {
    return static_cast<TZDLGroupingTreeViewNode*>(V->FindByPath(String(Path), true, true));
  }
  TMemoryStream* Stream(const std::vector<Byte>& Bytes) const {
    auto* s = Create<TMemoryStream>();
    s->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    s->SetPosition(0);
    return s;
  }
};
}  // namespace

TEST_F(GroupingViewFixture, NodesAllEntriesLettersAndSelection) {
  Attach();
  const std::vector<String> first = Shown();
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0], u"(ALL)");
  EXPECT_EQ(V->GetPath(V->GetRootNode()->GetChild(0)), u"..\\");  // the "(ALL)" segment
  ASSERT_TRUE(Find(u"Queen\\"));
  EXPECT_EQ(Shown(Find(u"Queen\\")), (std::vector<String>{u"Innuendo", u"Jazz"}));

  // Focus selects through the controller; "(ALL)" stands for its parent.
  V->SetFocusedNode(Find(u"Queen\\Jazz\\"));
  Settle();
  EXPECT_EQ(C->GetGroupingFilterPath(), u"Queen\\Jazz\\");
  EXPECT_EQ(C->GetTableData()->GetRowCount(), 1);
  V->SetFocusedNode(V->GetRootNode()->GetChild(0));
  Settle();
  EXPECT_EQ(C->GetGroupingFilterPath(), u"");
  EXPECT_FALSE(C->GetGroupingFilterExcludeChildren());

  // A letter keeps the first level to the nodes that start with it; punctuation and empty texts go under "!".
  C->SetAlphabeticIndex(u'Q');
  Settle();
  V->ReloadData();
  EXPECT_EQ(Shown(), (std::vector<String>{u"(ALL)", u"Queen"}));
  C->SetAlphabeticIndex(u'!');
  Settle();
  V->ReloadData();
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_TRUE(static_cast<TZDLGroupingTreeViewNode*>(V->GetRootNode()->GetChild(1))->DataNode->GetDisplayText().empty());
  C->SetAlphabeticIndex(0);
  Settle();
  V->ReloadData();

  // A search matching only a loaded grandchild shows its ancestors expanded.
  V->SetSearchText(u"jazz");
  EXPECT_EQ(Shown(), (std::vector<String>{u"(ALL)", u"Queen"}));
  EXPECT_TRUE(Find(u"Queen\\")->GetExpanded());
  EXPECT_EQ(Shown(Find(u"Queen\\")), std::vector<String>{u"Jazz"});
  V->SetSearchText(u"");
  EXPECT_GT(Shown().size(), 2u);
}

// The rows fit their text exactly when the style draws an expand button; a style changed after
// the view is attached (a skin applied later) switches that too.
TEST_F(GroupingViewFixture, TheExpandButtonOfANewStyleTurnsTheBestFitOn) {
  Attach();
  TZCLResourceTexture* button = V->GetStyle()->GetRowExpandButton();
  button->MakeUnique();
  button->GetImageSet()->Clear();
  Headless::RunUntilIdle();
  EXPECT_FALSE(V->GetOptionsBehavior()->GetAutoBestFit());
  TZCLBitmap image(9, 18);
  image.GetCanvas()->GetBrush()->SetColor(clBlue);
  image.GetCanvas()->FillRect(image.GetClientRect());
  TZCLSkinImageSet* set = button->GetImageSet();
  TZCLSkinImageSetItem* item = set->FindByDPI(96) ? set->FindByDPI(96) : set->Add(96);
  item->LoadFromBitmap(&image);
  item->SetFrameCount(2);
  Headless::RunUntilIdle();
  EXPECT_TRUE(V->GetOptionsBehavior()->GetAutoBestFit());
  button->GetImageSet()->Clear();
  Headless::RunUntilIdle();
  EXPECT_FALSE(V->GetOptionsBehavior()->GetAutoBestFit());
}

TEST_F(GroupingViewFixture, BookmarkBytesAndRestore) {
  Attach();
  Find(u"Queen\\")->SetExpanded(true);
  V->SetFocusedNode(Find(u"Queen\\Jazz\\"));
  Settle();
  Headless::RunUntilIdle();
  TOwned<TMemoryStream> bookmark(V->BookmarkCreate());
  TZCLTreeListNodeList* laid = V->GetAbsoluteVisibleNodes();
  std::vector<Byte> want;
  PutText(want, "");
  PutI32(want, 1);
  PutText(want, "Queen\\");
  PutU16(want, 0);
  PutU16(want, 0);
  PutI32(want, laid->IndexOf(Find(u"Queen\\Jazz\\")));
  PutI32(want, laid->GetCount());
  EXPECT_EQ(BytesOf(bookmark.get()), want);

  // Collapsed and restored: Queen opens again and the focus follows the grouping filter.
  Find(u"Queen\\")->SetExpanded(false);
  Settle();
  bookmark->SetPosition(0);
  V->BookmarkRestore(bookmark.get());
  EXPECT_TRUE(Find(u"Queen\\")->GetExpanded());
  ASSERT_FALSE(C->GetGroupingFilterPath().empty());
  EXPECT_EQ(V->GetFocusedNode(), Find(C->GetGroupingFilterPath()));

  // A stream that ends after the scrolls restores with focus index -1.
  std::vector<Byte> shortStream;
  PutText(shortStream, "");
  PutI32(shortStream, 0);
  PutU16(shortStream, 0);
  PutU16(shortStream, 0);
  TOwned<TMemoryStream> s(Stream(shortStream));
  V->BookmarkRestore(s.get());
  EXPECT_EQ(V->GetFocusedNode(), Find(C->GetGroupingFilterPath()));

  // Forged counts are refused before anything is read or allocated.
  for (Integer forged : {0x7FFFFFFF, -1, 3}) {
    std::vector<Byte> b;
    PutText(b, "");
    PutI32(b, forged);
    PutU16(b, 0);
    TOwned<TMemoryStream> f(Stream(b));
    EXPECT_THROW(V->BookmarkRestore(f.get()), EReadError) << forged;
  }
}

// A value that starts another ("Rock", "Rock/Pop") and values that differ in case: the selection
// the controller holds is the node the view focuses.
TEST_F(GroupingViewFixture, TheFocusFollowsTheControllersPathPieceByPiece) {
  P()->Records.clear();
  for (const Char* artist : {u"Rock", u"Rock/Pop"}) {
    TTestRecord r;
    r.Artist = artist;
    r.Album = u"One";
    r.Title = artist;
    P()->Records.push_back(r);
  }
  Attach();
  TZCLTreeListNode* rockPop = nullptr;
  for (Integer i = 0; i < V->GetRootNode()->GetChildrenCount(); ++i)
    if (V->GetRootNode()->GetChild(i)->GetValue(0) == u"Rock/Pop") rockPop = V->GetRootNode()->GetChild(i);
  ASSERT_TRUE(rockPop);
  V->SetFocusedNode(rockPop);
  Settle();
  ASSERT_EQ(C->GetGroupingFilterPath(), u"Rock/Pop\\");
  V->ReloadData();
  Settle();
  Headless::RunUntilIdle();
  ASSERT_TRUE(V->GetFocusedNode());
  EXPECT_EQ(V->GetFocusedNode()->GetValue(0), u"Rock/Pop");
}

TEST_F(GroupingViewFixture, ScrollPositionsBeyondSixteenBitsAreKeptAtTheLargest) {
  for (Integer i = 0; i < 5000; ++i) {
    TTestRecord r;
    r.Artist = u"Artist " + IntToStr(10000 + i);
    r.Title = IntToStr(i);
    P()->Records.push_back(r);
  }
  Attach();
  V->SetViewportY(1000000);
  Headless::RunUntilIdle();
  ASSERT_GT(V->GetViewport().Y, 65535);
  TOwned<TMemoryStream> bookmark(V->BookmarkCreate());
  const std::vector<Byte> bytes = BytesOf(bookmark.get());
  // search text (2), N = 0 (4), then the scrolls.
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(bytes[8] | (bytes[9] << 8), 65535);
}
