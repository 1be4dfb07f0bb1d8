/*
 * Pins down the byte layout of the table view's saved state and checks that the state survives a
 * full fetch and that damaged data is refused. Expected streams are assembled with a small byte
 * builder and compared whole with what BookmarkCreateEx returns. The layout is a flag byte, an
 * optional selection block, the groups with their expanded flags, and two scroll integers. The
 * fixture adds enough rows to a small window to make scrolling possible, and attaches before it
 * switches to group details.
 */
#include <gtest/gtest.h>

#include "TableViewSupport.h"
#include "rtl/RTL.Types.h"
#include "zcl/base/ZCL.Utils.Stream.h"

namespace {
// The bytes of a stream, and writers for the parts the state is made of.
std::vector<Byte> BytesOf(TMemoryStream* Stream) {
  // Copies from the start of the memory, whatever the stream's current position is.
  const Byte* p = static_cast<const Byte*>(Stream->GetMemory());
  return std::vector<Byte>(p, p + Stream->GetSize());
}
// The writers return the object itself so that calls can be chained. insert, inherited from the
// vector, returns an iterator and therefore ends a chain.
struct TBytes32 : std::vector<Byte> {
  TBytes32& U8(Byte V) {
    push_back(V);
    return *this;
  }
  TBytes32& I32(Integer V) {
    // Low byte first: 10 becomes 0A 00 00 00, and -1 becomes four FF bytes.
    for (int i = 0; i < 4; ++i) push_back(Byte(Cardinal(V) >> (8 * i)));
    return *this;
  }
  // The two-byte length counts UTF-8 bytes, not characters: "Ω" is written as 02 00 CE A9.
  TBytes32& Text(const std::string& Utf8) {
    push_back(Byte(Utf8.size()));
    push_back(Byte(Utf8.size() >> 8));
    insert(end(), Utf8.begin(), Utf8.end());
    return *this;
  }
  // Uses the library's own variant writer, so these tests fix where a key stands in the stream but
  // not how a variant is encoded.
  TBytes32& Var(const Variant& V) {
    TOwned<TMemoryStream> s(Create<TMemoryStream>());
    StreamWriteVariant(s.get(), V);
    const std::vector<Byte> b = BytesOf(s.get());
    insert(end(), b.begin(), b.end());
    return *this;
  }
};

struct TableStateFixture : TableViewFixture {
  void SetUp() override {
    TableViewFixture::SetUp();
    // Titles "0" to "29" go to the album "Zeta" and "30" to "59" to "Ω", whose name takes more
    // than one byte per character in UTF-8. They are added before Attach so that the first fetch
    // includes them.
    for (Integer i = 0; i < 60; ++i) P()->Records.push_back(Record(i < 30 ? u"Zeta" : u"Ω", IntToStr(i), 2000));
    Form->SetBounds(0, 0, 500, 300);
    Host->SetBounds(0, 0, 400, 200);
    V->GetOptionsSelection()->SetMultiSelect(true);
    Attach();
    V->SetViewMode(tvmGroupDetails);
  }
  // Captions in group order.
  std::vector<String> Groups() const {
    std::vector<String> captions;
    for (Integer i = 0; i < V->GetGroups()->GetCount(); ++i) captions.push_back((*V->GetGroups())[i]->GetCaption());
    return captions;
  }
};
}  // namespace

TEST_F(TableStateFixture, StreamLayoutWithAndWithoutSelection) {
  const std::vector<String> groups = Groups();
  ASSERT_EQ(groups.size(), 10u);
  (*V->GetGroups())[1]->SetExpanded(false);
  TBytes32 groupBytes;
  groupBytes.I32(Integer(groups.size()));
  // The byte after a caption is 1 for an expanded group; the second group was collapsed above and
  // gets 0.
  for (size_t i = 0; i < groups.size(); ++i) groupBytes.Text(StringToUTF8(groups[i])).U8(i == 1 ? 0 : 1);

  TOwned<TMemoryStream> plain(V->BookmarkCreateEx(false, false));
  TBytes32 want;
  want.U8(0).insert(want.end(), groupBytes.begin(), groupBytes.end());
  want.I32(0).I32(0);
  EXPECT_EQ(BytesOf(plain.get()), want);

  // With a selection: the focused key, the group byte and the selected keys in selection order.
  TZDLTableViewNode* so = NodeOf(u"So What");
  TZDLTableViewNode* ode = NodeOf(u"Ode");
  ode->SetSelected(true);
  // Focusing adds this row to the selection without clearing the other, so the stream lists "Ode"
  // first and then "So What", while the focused key is that of "So What".
  V->SetFocusedObject(so, false, false);
  TOwned<TMemoryStream> selected(V->BookmarkCreateEx(false, true));
  EXPECT_TRUE(dynamic_cast<TZDLTableViewExtendedState*>(selected.get()));
  TBytes32 withSelection;
  withSelection.U8(1).Var(so->GetFieldValue(P()->ID)).U8(0).I32(2).Var(ode->GetFieldValue(P()->ID)).Var(so->GetFieldValue(P()->ID));
  withSelection.insert(withSelection.end(), groupBytes.begin(), groupBytes.end());
  withSelection.I32(0).I32(0);
  EXPECT_EQ(BytesOf(selected.get()), withSelection);

  // Without an identity field there is no selection block.
  TTestTableView::UseIdentity = false;
  // The view is detached and attached again so that it picks up the changed flag. The flag is
  // static, so it has to be set back or later tests would run without an identity.
  V->SetDataController(nullptr);
  V->SetDataController(C.get());
  TTestTableView::UseIdentity = true;
  Settle();
  TOwned<TMemoryStream> anonymous(V->BookmarkCreateEx(true, true));
  EXPECT_FALSE(dynamic_cast<TZDLTableViewExtendedState*>(anonymous.get()));
  EXPECT_EQ(BytesOf(anonymous.get())[0], 0);
}

TEST_F(TableStateFixture, FullFetchesKeepSelectionGroupsPicturesAndScroll) {
  TZDLTableViewNode* focus = NodeOf(u"45");
  NodeOf(u"44")->SetSelected(true);
  V->SetFocusedObject(focus, false, true);
  GroupOf(u"Kind of Blue")->SetExpanded(false);
  auto* picture = Create<TZBLImage>();
  GroupOf(u"Zeta")->Image = IPtr<IZBLImage>(picture);
  // Seven extra pixels move the view off the position that focusing the row left it at, so the
  // later comparison tests the exact stored offset.
  V->SetViewportY(V->GetViewport().Y + 7);
  const Integer scrolled = V->GetViewport().Y;
  ASSERT_GT(scrolled, 0);

  // The same grouping node: the old scroll position comes back.
  C->FetchTableData(false);
  Settle();
  ASSERT_NE(NodeOf(u"45"), focus);  // new nodes
  EXPECT_EQ(V->GetFocusedNode(), NodeOf(u"45"));
  EXPECT_EQ(V->GetSelectedCount(), 2);
  EXPECT_TRUE(NodeOf(u"44")->GetSelected());
  EXPECT_FALSE(GroupOf(u"Kind of Blue")->GetExpanded());
  EXPECT_EQ(GroupOf(u"Zeta")->Image.get(), static_cast<IZBLImage*>(picture));
  // The test assigned only the picture; after the fetch the new group is expected to hold that
  // same picture with state 2.
  EXPECT_EQ(GroupOf(u"Zeta")->ImageState, 2);
  EXPECT_EQ(V->GetViewport().Y, scrolled);

  // Another grouping node: the focused row is centred instead.
  V->GetFetchDataHelper()->GroupingSelectionChanged(nullptr, false);
  V->SetViewportY(0);
  C->FetchTableData(false);
  Settle();
  const TRect area = V->GetContent()->GetViewItemsArea();
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  ASSERT_TRUE(V->GetContent()->GetCells()->Find(NodeOf(u"45"), cell));
  const TRect row = cell->AbsoluteBounds();
  // The midpoints of row and area may differ by up to one row height, so exact centring is not
  // required.
  EXPECT_LE(std::abs((row.Top + row.Bottom) / 2 - (area.Top + area.Bottom) / 2), row.Height());
}

TEST_F(TableStateFixture, ForgedCountsAreRejectedBeforeAnyAllocation) {
  // In order: a huge group count, a negative one, a selection block claiming 0x40000000 keys after
  // a valid focused key, and one complete group with nothing behind it.
  for (TBytes32 forged : {TBytes32().U8(0).I32(0x7FFFFFFF), TBytes32().U8(0).I32(-1),
                          TBytes32().U8(1).Var(Variant(Int64(1))).U8(0).I32(0x40000000),
                          TBytes32().U8(0).I32(1).Text("Zeta").U8(0)}) {  // ends before the scrolls
    TOwned<TMemoryStream> s(Create<TMemoryStream>());
    s->WriteBuffer(forged.data(), Int64(forged.size()));
    // Writing leaves the position at the end. Without the rewind every case would fail for lack of
    // data, not because of its forged content.
    s->SetPosition(0);
    EXPECT_THROW(V->BookmarkRestore(s.get()), EReadError);
  }
  // The custom view swallows what the state reader raises.
  auto* broken = Create<TMemoryStream>();
  broken->WriteBufferData(Byte(0));
  broken->WriteBufferData(Integer(0x7FFFFFFF));
  C->GetBookmarks()->Add(u"TTestTableView", broken);
  // There is no expectation here because an exception that escaped would fail the test by itself.
  V->RestoreBookmark();
}
