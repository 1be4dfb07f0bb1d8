// The playlist view: rows, filter, visible range, viewport, numbering, resources and row painting.

#include <cstdlib>

#include "PlaylistTestForm.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Messages.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

using namespace ctltest;

struct PlaylistView : PlaylistForm {};

TEST_F(PlaylistView, RowsFollowTheGroupsTheirExpansionAndTheFilter) {
  for (const Char* t : {u"Alpha", u"Beta", u"Gamma"}) AddEntry(u"a", t, u"Rock");
  for (const Char* t : {u"Delta", u"Epsilon"}) AddEntry(u"b", t, u"Jazz");
  AddEntry(u"c", u"Zeta");  // its own group, named empty
  Group(u"%Album");
  TZSEPlaylistView* view = MakeView();
  EXPECT_EQ(Rows(view), u"[Rock] Alpha Beta Gamma [Jazz] Delta Epsilon [] Zeta");

  List->ExpandGroup(List->GetItems()->Get(3)->GetGroup(), false);
  EXPECT_EQ(Rows(view), u"[Rock] Alpha Beta Gamma [Jazz] [] Zeta");

  struct TCase {
    const Char* Filter;
    const Char* Rows;
  } cases[] = {
      {u"epsilon", u"[Jazz] Epsilon"},  // an entry of a collapsed group, under its header
      {u"jazz", u"[Jazz] Delta"},       // the group's name counts for its first entry only
      {u"ALPHA", u"[Rock] Alpha"},      // case is ignored
      {u"nothing", u""},
      // Selecting the found entry expanded its group.
      {u"", u"[Rock] Alpha Beta Gamma [Jazz] Delta Epsilon [] Zeta"},
  };
  for (const TCase& c : cases) {
    view->SetSearchString(c.Filter);
    EXPECT_EQ(Rows(view), c.Rows) << StringToUTF8(c.Filter);
  }
}

TEST_F(PlaylistView, AnIntegerSearchAlsoMatchesThePlaylistPosition) {
  for (Char c = u'A'; c <= u'O'; ++c) AddEntry(u"m", String(u"Song") + c);
  TZSEPlaylistView* view = MakeView();
  view->SetSearchString(u"12");
  EXPECT_EQ(Rows(view), u"SongL");
  view->SetSearchString(u"1 2");  // two words: positions are not used
  EXPECT_EQ(Rows(view), u"");
  // The found row is focused and solely selected.
  view->SetSearchString(u"4");
  EXPECT_EQ(Selected(), u"SongD");
}

TEST_F(PlaylistView, TheVisibleRangeAndTheViewportClamp) {
  List->BeginUpdate();
  for (Integer i = 0; i < 1001; ++i) AddEntry(u"m", u"S" + IntToStr(i));
  List->EndUpdate();
  TZSEPlaylistView* view = MakeView();
  TZSEPlaylistViewItemList* rows = view->GetItems();
  ASSERT_EQ(rows->GetCount(), 1001);
  const Integer h = rows->Get(0)->Height();
  ASSERT_GT(h, 0);
  // Rows 900 (in the last quarter) and 5 at the top of the viewport.
  for (Integer first : {900, 5, 0}) {
    view->SetViewportPosition(TPoint(0, rows->Get(first)->Origin.Y));
    EXPECT_EQ(view->GetContentViewInfo().FirstVisible, first);
    EXPECT_EQ(view->GetContentViewInfo().LastVisible, first + (100 + h - 1) / h - 1) << first;
  }
  Integer content, min, page, position;
  view->GetContentMetrics(content, min, page, position);
  EXPECT_EQ(content, rows->Last()->Bounds().Bottom + 4);
  EXPECT_EQ(page, 100);
  view->SetViewportPosition(TPoint(7, 1 << 30));
  EXPECT_EQ(view->GetViewportPosition(), TPoint(0, content - page));
  view->SetViewportPosition(TPoint(0, -50));
  EXPECT_EQ(view->GetViewportPosition(), TPoint(0, 0));

  // Content shorter than the page: the viewport stays at the top.
  view->SetSearchString(u"S1000");
  view->SetViewportPosition(TPoint(0, 40));
  EXPECT_EQ(view->GetViewportPosition(), TPoint(0, 0));
}

TEST_F(PlaylistView, NumbersRestartInEveryGroupUnlessContinuous) {
  for (const Char* t : {u"A1", u"A2"}) AddEntry(u"a", t, u"X");
  for (const Char* t : {u"B1", u"B2"}) AddEntry(u"b", t, u"Y");
  TZSEPlaylistView* view = MakeView();
  TZSEPlaylistViewItemViewInfo* info = view->GetItemViewInfo();
  TZEPHPlaylistItem* b2 = List->GetItems()->Get(3);
  ViewFlags(zpvfContinuousNumbering, false);
  EXPECT_EQ(info->NumberOf(b2), 4);  // no groups: the playlist position
  Group(u"%Album");
  ASSERT_NE(b2->GetGroup(), nullptr);
  EXPECT_EQ(info->NumberOf(b2), 2);
  ViewFlags(zpvfContinuousNumbering, true);
  EXPECT_EQ(info->NumberOf(b2), 4);
}

// The rows are painted on an opaque layer that starts from what lies beneath only with
// ParentBackground.
TEST_F(PlaylistView, ParentBackgroundShowsWhatLiesBeneathTheRows) {
  TZSEControl* beneath = Add<TZSEControl>(0, 0, TSize(200, 100));
  beneath->SetColor(0xFF0000FF);
  TZSEPlaylistView* view = MakeView();
  TZSEPlaylistViewResources* res = view->GetResources();
  res->GetColor(TZSEPlaylistViewResources::BackgroundColorIndex)->SetValue(0);
  res->GetColor(TZSEPlaylistViewResources::OverlayColorIndex)->SetValue(0);
  for (Integer dpi : {96, 144})
    for (bool parent : {false, true}) {
      view->SetCurrentDpi(dpi);
      view->SetParentBackground(parent);
      EXPECT_EQ(Pixel(100, 50) & 0xFFFFFF, parent ? 0x0000FFu : 0u) << dpi << " " << parent;
      EXPECT_EQ(Pixel(199, 99) & 0xFFFFFF, parent ? 0x0000FFu : 0u) << dpi << " " << parent;
    }
}

TEST_F(PlaylistView, FollowsTheActivePlaylistAndIsBusyWithoutOne) {
  AddEntry(u"a", u"One");
  TZSEPlaylistView* view = MakeView();
  EXPECT_EQ(view->GetStorage(), List);
  EXPECT_FALSE(view->GetBusy());
  TZEPHPlaylistStorage* other = Controller->NewPlaylist(u"Q", true);
  EXPECT_EQ(view->GetStorage(), other);
  EXPECT_EQ(Rows(view), u"");
  view->SetStorage(nullptr);
  EXPECT_TRUE(view->GetBusy());
  EXPECT_EQ(view->GetItems()->GetCount(), 0);
  // Inside the playlist's update bracket the view shows the busy message.
  view->SetStorage(List);
  List->BeginUpdate();
  EXPECT_TRUE(view->GetBusy());
  List->EndUpdate();
  EXPECT_FALSE(view->GetBusy());
}

// A started track in another playlist brings that playlist into view, unless the user is at work
// in this one: the program active, the view focused and the pointer over its rows.
TEST_F(PlaylistView, FollowsPlaybackUnlessTheUserWorksInTheActiveProgram) {
  AddEntry(u"a", u"One");
  TZSEPlaylistView* view = MakeView();
  TZEPHPlaylistStorage* other = Controller->NewPlaylist(u"Other", false);
  IPtr<IZEPHPlaybackQueueItemInternal> item(Create<TZEPHPlaybackQueueItem>());
  item->SetEntry(other->AddEntry(u"/music/b/Two.mp3"), other);
  GlobalStateController()->SetFocusedElement(view);
  ASSERT_TRUE(view->IsFocusedView());
  Headless::MouseMove(Screen(50, 50));
  Headless::RunUntilIdle();
  const bool wasActive = Application->GetActive();
  Form->Perform(WM_ACTIVATEAPP, 1, 0);
  Controller->PlaybackStarted(item.get());
  EXPECT_EQ(Controller->GetActiveStorage(), List);
  Form->Perform(WM_ACTIVATEAPP, 0, 0);
  Controller->PlaybackStarted(item.get());
  EXPECT_EQ(Controller->GetActiveStorage(), other);
  Form->Perform(WM_ACTIVATEAPP, wasActive ? 1 : 0, 0);
  GlobalStateController()->SetFocusedElement(nullptr);
}

TEST_F(PlaylistView, KeepsItsPlaceInEveryPlaylist) {
  for (Integer i = 0; i < 40; ++i) AddEntry(u"m", u"S" + IntToStr(i));
  TZSEPlaylistView* view = MakeView();
  view->SetViewportPosition(TPoint(0, 123));
  Controller->NewPlaylist(u"Q", true);
  EXPECT_EQ(view->GetViewportPosition(), TPoint(0, 0));
  Controller->SetActiveStorage(List);
  EXPECT_EQ(view->GetViewportPosition(), TPoint(0, 123));
}


// Queued entries leave the playback queue while the playlist frees them: the queue's notice
// reaches the view before the playlist's own, and the view must not read rows of freed entries.
TEST_F(PlaylistView, DeletingQueuedEntriesLeavesTheRemainingRows) {
  for (const Char* t : {u"One", u"Two", u"Three", u"Four"}) AddEntry(u"m", t);
  TZSEPlaylistView* view = MakeView();
  TZEPHPlaylistItems* items = List->GetItems();
  const std::vector<TZEPHPlaylistItem*> doomed{items->Get(1), items->Get(2)};
  Controller->GetQueue()->Add(doomed, false);
  List->DeleteEntries(doomed, false);
  EXPECT_EQ(Rows(view), u"One Four");
  EXPECT_EQ(Controller->GetQueue()->Count(), 0);
  Headless::RunUntilIdle();
}
TEST(PlaylistViewResources, DefaultsAndTheDisplayAreaKeepsOnlyTopAndBottom) {
  TZSEPlaylistViewResources* res = Create<TZSEPlaylistViewResources>(nullptr, TZSEOptionsChangeEvent());
  res->GetDisplayAreaOffsets()->SetValue(TRect(10, 20, 30, 40));
  EXPECT_EQ(res->GetDisplayAreaOffsets()->GetValue(), TRect(0, 20, 0, 40));
  EXPECT_EQ(res->GetColor(TZSEPlaylistViewResources::BackgroundColorIndex)->GetValue(), 0xFFAAAAAAu);
  using C = TZSEPlaylistViewResourcesItemBackgroundColors;
  TZSEPlaylistViewResourcesItemBackgroundColors* colors = res->GetItemBackgroundColors();
  for (Integer i : {C::Selected, C::SelectedFocused, C::SelectedInactive}) EXPECT_EQ(colors->GetColorValue(i), 0xFFA6CAF0u);
  EXPECT_EQ(colors->GetColorValue(C::Playing), 0xFF808080u);
  EXPECT_EQ(colors->GetColorValue(C::PlayingSelectedInactive), 0xFFC0C0C0u);
  EXPECT_EQ(res->GetContentOffsets()->GetValue(), TRect(4, 4, 4, 4));
  EXPECT_EQ(res->GetItemIndents()->GetValue(), TRect(2, 2, 2, 2));
  Free(res);
}

// Painting: flat colours, read back from the form.
// A callout at the right of the view: settings and close on top, the message, then yes and no.
TZSEPlaylistViewCallout* MakeCallout() {
  auto* callout = Create<TZSEPlaylistViewCallout>();
  callout->Bounds = TRect(100, 10, 190, 60);
  callout->Elements[TZSEPlaylistViewCallout::eClose] = TRect(175, 12, 188, 24);
  callout->Elements[TZSEPlaylistViewCallout::eSettings] = TRect(105, 12, 170, 24);
  callout->Elements[TZSEPlaylistViewCallout::eMessage] = TRect(105, 26, 185, 38);
  callout->Elements[TZSEPlaylistViewCallout::eYes] = TRect(105, 40, 135, 55);
  callout->Elements[TZSEPlaylistViewCallout::eNo] = TRect(140, 40, 170, 55);
  SetFrameStrip(callout->GetBackground(), 1, 4, 4);
  return callout;
}

TEST_F(PlaylistView, ACalloutOverTheRowsReportsItsButtonsAndGoes) {
  for (const Char* t : {u"A", u"B", u"C", u"D", u"E"}) AddEntry(u"m", t);
  TZSEPlaylistView* view = MakeView();
  std::vector<Integer> clicked;
  struct TReceiver {
    std::vector<Integer>* Clicked;
    void Click(TObject*, TZSEPlaylistViewCallout::TElement Element) { Clicked->push_back(Element); }
  } receiver{&clicked};
  view->OnCalloutClick = {&receiver, &TReceiver::Click};
  const struct {
    TPoint P;
    Integer Code;
    Integer Element;  // -1: no event, and the callout stays
  } cases[] = {
      {TPoint(180, 18), zpvhCalloutClose, TZSEPlaylistViewCallout::eClose},
      {TPoint(120, 18), zpvhCalloutSettings, TZSEPlaylistViewCallout::eSettings},
      {TPoint(120, 48), zpvhCalloutYes, TZSEPlaylistViewCallout::eYes},
      {TPoint(150, 48), zpvhCalloutNo, TZSEPlaylistViewCallout::eNo},
      {TPoint(150, 30), -1, -1},  // the message
      {TPoint(110, 58), -1, -1},  // the callout's own background, over a row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.P.X * 1000 + c.P.Y);
    view->SetCallout(MakeCallout());
    EXPECT_EQ(Pixel(c.P.X, c.P.Y) & 0xFFFFFF, 0x0000FFu);  // drawn over the rows
    TZSEPlaylistViewItem* row = view->GetItems()->Get(0);
    EXPECT_EQ(view->HitTest(c.P, row), c.Code);
    EXPECT_EQ(row, nullptr);
    clicked.clear();
    view->MouseDown(mbLeft, {}, c.P);
    view->MouseUp(mbLeft, {}, c.P);
    EXPECT_EQ(clicked, c.Element < 0 ? std::vector<Integer>{} : std::vector<Integer>{c.Element});
    EXPECT_EQ(view->GetCallout() == nullptr, c.Element >= 0);
  }
  // Gone, the rows answer again.
  view->SetCallout(nullptr);
  TZSEPlaylistViewItem* row = nullptr;
  EXPECT_EQ(view->HitTest(RowPoint(view, 0, 0, 150), row), zpvhEntry);
  EXPECT_NE(Pixel(150, RowPoint(view, 0).Y) & 0xFFFFFF, 0x0000FFu);
}

struct PlaylistPaint : PlaylistForm {
  TZSESkinManifest* Manifest = nullptr;
  void SetUp() override {
    PlaylistForm::SetUp();
    Manifest = Create<TZSESkinManifest>();
    Manifest->SetCompatibilityMode(cmv400);
    TZSESkinManifest::SetCurrent(Manifest);
  }
  void TearDown() override {
    PlaylistForm::TearDown();
    TZSESkinManifest::SetCurrent(nullptr);
    Free(Manifest);
  }
  uint32_t At(TZSEPlaylistView* View, Integer Row, Integer X, Integer DY) {
    const TPoint p = RowPoint(View, Row, DY, X);
    return Pixel(p.X, p.Y) & 0xFFFFFF;
  }
};

TEST_F(PlaylistPaint, RowFillsFollowTheRowState) {
  for (const Char* t : {u"A", u"B", u"C", u"D"}) AddEntry(u"m", t);
  TZSEPlaylistView* view = MakeView();
  TZSEPlaylistViewResources* res = view->GetResources();
  res->GetColor(TZSEPlaylistViewResources::BackgroundColorIndex)->SetValue(0xFF202020);
  res->GetColor(TZSEPlaylistViewResources::FocusRectColorIndex)->SetValue(0xFF00FF00);
  List->GetItems()->Get(0)->SetSelected(true);
  List->SetPlaybackCursorIndex(1);
  view->GetNavigator()->SetFocused(view->GetItems()->Get(3), false);
  using C = TZSEPlaylistViewResourcesItemBackgroundColors;
  EXPECT_EQ(At(view, 0, 12, 0), 0xA6CAF0u);  // selected, the view not focused: SelectedInactive
  EXPECT_EQ(At(view, 1, 12, 0), 0x808080u);  // playing
  EXPECT_EQ(At(view, 2, 12, 0), 0x202020u);  // Normal unset: the background
  // The focused row is framed 1 px along its bounds in FocusRectColor.
  TZSEPlaylistViewItem* focused = view->GetItems()->Get(3);
  EXPECT_EQ(Pixel(focused->Origin.X, focused->Origin.Y + 3) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(Pixel(focused->Origin.X + 1, focused->Origin.Y + 3) & 0xFFFFFF, 0x202020u);

  // A selected row whose colour is none falls back to Normal (even row) or Normal2 (odd row).
  res->GetItemBackgroundColors()->GetColor(C::SelectedInactive)->SetValue(0);
  res->GetItemBackgroundColors()->GetColor(C::Normal)->SetValue(0xFF400000);
  res->GetItemBackgroundColors()->GetColor(C::Normal2)->SetValue(0xFF004000);
  List->GetItems()->Get(1)->SetSelected(true);
  res->GetItemBackgroundColors()->GetColor(C::PlayingSelectedInactive)->SetValue(0);
  EXPECT_EQ(At(view, 0, 12, 0), 0x400000u);
  EXPECT_EQ(At(view, 1, 12, 0), 0x004000u);
}

TEST_F(PlaylistPaint, TheDropMarkerIsTwoPixelsAtTheRowsEdge) {
  for (const Char* t : {u"A", u"B", u"C"}) AddEntry(u"m", t);
  TZSEPlaylistView* view = MakeView();
  view->GetResources()->GetItemLine1Fonts()->GetFont(TZSEPlaylistViewResourcesItemFonts::Normal)->SetColor(0xFFFF0000);
  view->GetResources()->GetColor(TZSEPlaylistViewResources::BackgroundColorIndex)->SetValue(0xFF202020);
  for (Integer position : {1, 2}) {
    TZSEPlaylistViewItem* row = view->GetItems()->Get(1);
    view->GetNavigator()->GetDragDrop()->SetDropTarget(position, row->Data, position);
    const Integer edge = position == 1 ? row->Origin.Y : row->Bounds().Bottom - 2;
    EXPECT_EQ(Pixel(10, edge) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(10, edge + 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(10, position == 1 ? edge + 2 : edge - 1) & 0xFFFFFF, 0x202020u);
  }
}

TEST_F(PlaylistPaint, HeaderSwitchesUseSelectedFramesOnlyWhenTheTextureHasThem) {
  AddEntry(u"a", u"A", u"X")->SetSwitch(false);
  AddEntry(u"a", u"B", u"X");
  Group(u"%Album");
  ViewFlags(zpvfShowSwitches, true);
  TZSEPlaylistView* view = MakeView();
  List->GetGroups()->Get(0)->SetSelected(true);
  for (auto [frames, expected] : {std::pair{6, 5}, std::pair{3, 2}}) {
    SetFrameStrip(view->GetResources()->GetTexture(TZSEPlaylistViewResources::HeaderSwitchesTexture), frames, 8, 8);
    TZSEPlaylistViewItemGroupViewInfo* info = view->GetGroupViewInfo();
    ASSERT_EQ(info->SwitchRect.Width(), 8);
    TZSEPlaylistViewItem* header = view->GetItems()->Get(0);
    const TPoint p(header->Origin.X + info->SwitchRect.Left + 4, header->Origin.Y + info->SwitchRect.Top + 4);
    EXPECT_EQ(FrameOfPixel(Pixel(p.X, p.Y)), expected) << frames;
  }
}

// Row and header fills take the corner radius of their colours.
TEST_F(PlaylistPaint, RowAndHeaderFillsHaveTheirCornerRadius) {
  AddEntry(u"a", u"A", u"X");
  AddEntry(u"a", u"B", u"X");
  Group(u"%Album");
  TZSEPlaylistView* view = MakeView();
  TZSEPlaylistViewResources* res = view->GetResources();
  res->GetColor(TZSEPlaylistViewResources::BackgroundColorIndex)->SetValue(0xFF202020);
  res->GetItemBackgroundColors()->GetColor(TZSEPlaylistViewResourcesItemBackgroundColors::SelectedInactive)->SetValue(0xFFC00000);
  res->GetItemBackgroundColors()->SetCornerRadius(6);
  res->GetHeaderBackgroundColors()->GetColor(TZSEPlaylistViewResourcesHeaderBackgroundColors::SelectedInactive)->SetValue(0xFF00C000);
  res->GetHeaderBackgroundColors()->SetCornerRadius(6);
  List->GetGroups()->Get(0)->SetSelected(true);
  const struct {
    Integer Row;
    TRect Fill;
    uint32_t Color;
  } cases[] = {{0, view->GetGroupViewInfo()->GetBackgroundBounds(), 0x00C000u},
               {1, view->GetItemViewInfo()->BackgroundRect, 0xC00000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row);
    TZSEPlaylistViewItem* row = view->GetItems()->Get(c.Row);
    TRect r = c.Fill;
    r.Offset(row->Origin.X, row->Origin.Y);
    ASSERT_GT(r.Height(), 12);
    EXPECT_EQ(Pixel(r.Left, r.Top) & 0xFFFFFF, 0x202020u);
    EXPECT_EQ(Pixel(r.Right - 1, r.Bottom - 1) & 0xFFFFFF, 0x202020u);
    EXPECT_EQ(Pixel(r.Left + 8, r.Top + 1) & 0xFFFFFF, c.Color);
    EXPECT_EQ(Pixel(r.Left + 1, (r.Top + r.Bottom) / 2) & 0xFFFFFF, c.Color);
  }
}

// The focused row's frame is dotted: along its left edge every other pixel has the frame colour.
TEST_F(PlaylistPaint, TheFocusFrameIsDotted) {
  for (const Char* t : {u"A", u"B"}) AddEntry(u"m", t);
  TZSEPlaylistView* view = MakeView();
  TZSEPlaylistViewResources* res = view->GetResources();
  res->GetColor(TZSEPlaylistViewResources::BackgroundColorIndex)->SetValue(0xFF202020);
  res->GetColor(TZSEPlaylistViewResources::FocusRectColorIndex)->SetValue(0xFF00FF00);
  TZSEPlaylistViewItem* focused = view->GetItems()->Get(1);
  view->GetNavigator()->SetFocused(focused, false);
  Integer framed = 0, edge = 0;
  for (Integer y = focused->Origin.Y + 1; y < focused->Bounds().Bottom - 1; ++y, ++edge)
    if ((Pixel(focused->Origin.X, y) & 0xFFFFFF) == 0x00FF00u) ++framed;
  ASSERT_GE(edge, 12);
  EXPECT_GE(framed, edge / 3);
  EXPECT_LE(framed, edge * 2 / 3);
}

// The columns of numbers are measured in the line font: the largest of the line 1 fonts, with
// every style of them, so a big bold Playing font still fits its number.
TEST_F(PlaylistPaint, NumberColumnsFitTheLargestLineFont) {
  for (Integer i = 0; i < 10; ++i) AddEntry(u"m", u"S" + IntToStr(i));
  ViewFlags(zpvfShowNumbers, true);
  TZSEPlaylistView* view = MakeView(200, 300);
  TZSEFont* playing = view->GetResources()->GetItemLine1Fonts()->GetFont(5);
  TZSEFont* normal = view->GetResources()->GetItemLine1Fonts()->GetFont(TZSEPlaylistViewResourcesItemFonts::Normal);
  playing->SetHeight(3 * std::abs(GetTempFont(normal)->GetHeight()));
  playing->SetStyle({fsBold});
  // The number of the last visible row, as the column shows it.
  const String last = IntToStr(view->GetContentViewInfo().MaxNumber + 1) + u".";
  const Integer number = MeasureText(playing, last, 0).cx;
  ASSERT_GT(number, MeasureText(normal, last, 0).cx);
  EXPECT_GE(view->GetItemViewInfo()->NumberRect.Width(), number);
  EXPECT_GE(view->GetPainter()->GetDigitWidth(), MeasureText(playing, u"0", 0).cx);
}

// A background frame taller than the two lines of an entry centres them, also after the inner
// rectangles are laid out again on their own (scrolling, selection).
TEST_F(PlaylistPaint, ATallRowFrameCentresTheLinesOfCurrentSkins) {
  Manifest->SetCompatibilityMode(cmv500);
  for (const Char* t : {u"A", u"B", u"C"}) AddEntry(u"m", t);
  ViewFlags(zpvfSecondLine, true);
  TZSEPlaylistView* view = MakeView();
  TZSEPlaylistViewItemViewInfo* info = view->GetItemViewInfo();
  const Integer natural = info->Height;
  SetFrameStrip(view->GetResources()->GetTexture(TZSEPlaylistViewResources::ItemBackgroundTexture), 9, 20, natural + 21);
  ASSERT_EQ(info->Height, natural + 21);
  const TRect indents = view->GetPainter()->ItemIndents();
  const auto centred = [&] {
    EXPECT_EQ(info->ContentRect.Top, indents.Top + 10);
    EXPECT_EQ(info->ContentRect.Bottom, info->Height - indents.Bottom - 11);
    EXPECT_EQ(info->Line1Rect.Top, indents.Top + 10);
    EXPECT_EQ(info->Line2Rect.Bottom, info->Height - indents.Bottom - 11);
  };
  centred();
  List->GetItems()->Get(1)->SetSelected(true);
  view->SetViewportPosition(TPoint(0, 5));
  centred();
}

// The skin manager's text scale enlarges every font the rows are measured and drawn in: the line
// and header heights, the digit columns, the painted text, and the hint for a text that fits at
// 100 per cent but not at 200.
TEST_F(PlaylistPaint, RowsAreMeasuredDrawnAndHintedAtTheSkinsTextScale) {
  TZEPHPlaylistItem* entry = AddEntry(u"a", u"W", u"X");
  Group(u"%Album");
  ViewFlags(zpvfShowNumbers | zpvfShowDuration | zpvfShowMarks | zpvfSecondLine, false);
  TZSEPlaylistView* view = MakeView(200, 200);
  TZSEPlaylistViewResources* res = view->GetResources();
  TZSEFont* normal = res->GetItemLine1Fonts()->GetFont(TZSEPlaylistViewResourcesItemFonts::Normal);
  normal->SetColor(0xFFFF0000);
  res->GetColor(TZSEPlaylistViewResources::BackgroundColorIndex)->SetValue(0xFF000000);
  ASSERT_EQ(view->GetItems()->Get(1)->Entry(), entry);
  // A title of about three fifths of its rectangle at 100 per cent.
  const Integer room = view->GetItemViewInfo()->Line1Rect.Width();
  String title = u"W";
  while (MeasureTextSize(GetTempFont(normal), title + u"W").cx * 5 <= room * 3) title += u"W";
  entry->SetTitle(title);
  struct TShown {
    Integer Line, Header, Digit, Ink;
    String Hint;
  };
  const auto shown = [&] {
    Pixel(0, 0);  // laid out and painted
    TZSEPlaylistViewPainter* painter = view->GetPainter();
    TZSEPlaylistViewItem* row = view->GetItems()->Get(1);
    TShown s{painter->GetLineHeight(), painter->GetHeaderContentHeight(), painter->GetDigitWidth(), 0, String()};
    const TRect text = view->GetItemViewInfo()->Line1Rect;
    for (Integer y = row->Origin.Y; y < row->Bounds().Bottom; ++y) {
      bool ink = false;
      for (Integer x = row->Origin.X + text.Left; x < row->Origin.X + text.Right && !ink; ++x)
        ink = ((Headless::WindowPixel(Form->GetHandle(), TPoint(x, y)) >> 16) & 0xFF) > 0x80;
      s.Ink += ink ? 1 : 0;
    }
    s.Hint = view->GetNavigator()->GetHintController()->RowHint(row, RowPoint(view, 1, 0, 20)).Text;
    return s;
  };
  const TShown plain = shown();
  struct TScale {
    explicit TScale(Integer Percent) { SkinManager()->SetTextScale(Percent); }
    ~TScale() { SkinManager()->SetTextScale(100); }
  } scale(200);
  res->GetColor(TZSEPlaylistViewResources::BackgroundColorIndex)->SetValue(0xFF010101);  // a resources change
  const TShown large = shown();
  EXPECT_GE(large.Line * 2, plain.Line * 3);
  EXPECT_GE((large.Header - 2) * 2, (plain.Header - 2) * 3);
  EXPECT_GE(large.Digit * 2, plain.Digit * 3);
  ASSERT_GT(plain.Ink, 0);
  EXPECT_GE(large.Ink * 2, plain.Ink * 3);
  EXPECT_EQ(plain.Hint, u"");
  EXPECT_EQ(large.Hint, title);
}

// A strip with fewer frames than a state asks for shows its last frame there, not the empty star.
TEST_F(PlaylistPaint, MarksBeyondTheStripTakeItsLastFrame) {
  TZSEPlaylistView* view = MakeView();
  TZSETexture* marks = view->GetResources()->GetTexture(TZSEPlaylistViewResources::ItemMarksTexture);
  SetFrameStrip(marks, 2, 4, 4);
  TZSERenderBuffer* b = TZSERenderBuffer::New(20, 4);
  b->Reset();
  view->GetPainter()->DrawMarks(b, TRect(0, 0, 20, 4), 0xC0 | 35, false);
  std::string shown;
  for (Integer x = 0; x < 20; ++x) shown += char('0' + b->GetColors()[20 + x].R / 10);
  Free(b);
  // Full (frame 2) takes frame 1; the partial state (frame 3) counts as the empty one.
  EXPECT_EQ(shown, "11111111111111000000");
}

TEST_F(PlaylistPaint, MarksUseThePartialFrameOnlyWithTheExtraBit) {
  TZSEPlaylistView* view = MakeView();
  TZSETexture* marks = view->GetResources()->GetTexture(TZSEPlaylistViewResources::ItemMarksTexture);
  SetFrameStrip(marks, 4, 4, 4);
  for (auto [mark, frames] : {std::pair<Byte, const char*>{0x80 | 35, "11111111111111000000"},
                              std::pair<Byte, const char*>{0xC0 | 35, "22222222222222330000"}}) {
    TZSERenderBuffer* b = TZSERenderBuffer::New(20, 4);
    b->Reset();
    view->GetPainter()->DrawMarks(b, TRect(0, 0, 20, 4), mark, false);
    std::string shown;
    for (Integer x = 0; x < 20; ++x) shown += char('0' + b->GetColors()[20 + x].R / 10);
    Free(b);
    EXPECT_EQ(shown, frames) << int(mark);
  }
}

}  // namespace
