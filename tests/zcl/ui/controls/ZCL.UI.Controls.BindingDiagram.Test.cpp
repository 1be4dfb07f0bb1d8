/*
 * Drives the binding diagram on a headless form and checks its model, layout, hit testing, link
 * routing, mouse handling, published events and painting. The fixture shows a form with one
 * diagram; tests add cards and links to the diagram's data, then look up the matching view objects
 * through the root, or send mouse input and read the data back. Views are looked up again after
 * the model changes, because a new layout can make earlier ones stale. The last test needs no
 * control and works on a bare list of points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingStyle.h"

namespace {

struct TFreeDeleter {
  void operator()(TObject* Obj) const { Free(Obj); }
};

// Modes are sets, so a pin with both flags can serve as either end of a link.
const TZCLBindingDiagramPinMode In{pmInput}, Out{pmOutput}, Both{pmInput, pmOutput};

// Form owns Diagram, so the raw Diagram pointer is valid only until TearDown resets the form.
class BindingDiagramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBorderStyle(bsNone);
    // The form stands away from the screen's origin, so client and screen coordinates differ and
    // mouse tests have to convert between them.
    Form->SetBounds(100, 100, 800, 600);
    Diagram = Create<TZCLBindingDiagram>(Form.get());
    Diagram->SetParent(Form.get());
    Diagram->SetBounds(0, 0, 800, 600);
    // Heights measured from text depend on the font, so the tests fix it by name.
    Diagram->GetFont()->SetName(u"DejaVu Sans");
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Form.reset();
    // Handles whatever freeing the form left queued before the next test builds its own.
    Headless::RunUntilIdle();
  }
  TZCLBindingDiagramData* Data() const { return Diagram->GetData(); }
  TZCLBindingDiagramSubClass* Sub() const { return Diagram->GetDiagramSubClass(); }
  TZCLBindingDiagramSubClassViewInfo* Root() const { return Sub()->GetRoot(); }
  TZCLBindingDiagramObjectViewInfo* View(TZCLBindingDiagramObject* O) const { return Root()->FindObject(O); }
  TZCLBindingDiagramObject* Card(const String& Caption, TPoint Position, TZCLBindingDiagramPinMode Mode,
                                 Integer Pins = 1) {
    TZCLBindingDiagramObject* o = Data()->AddObject(Caption);
    o->SetPosition(Position);
    // Names run PinA, PinB and on through the character codes: a card with 40 pins passes Z and
    // ends at Pinh.
    for (Integer i = 0; i < Pins; ++i) o->AddPin(u"Pin" + String(1, Char(u'A' + i)), Mode);
    return o;
  }
  // Tries to add a link and returns the exception's class and message, or an empty string on
  // success. A successful call leaves the link in the model, so the order of calls matters.
  String AddLinkError(TZCLBindingDiagramObjectPin* S, TZCLBindingDiagramObjectPin* T) {
    try {
      Data()->AddLink(S, T);
    } catch (const Exception& E) {
      return E.ClassName() + u": " + E.GetMessage();
    }
    return u"";
  }
  TZCLBindingDiagramLinkViewInfo* LinkView(TZCLBindingDiagramLink* L) const { return Root()->FindLink(L); }
  std::unique_ptr<TForm, TFreeDeleter> Form;
  TZCLBindingDiagram* Diagram = nullptr;
};

TEST_F(BindingDiagramTest, AddLinkKeepsTheModelsRules) {
  TZCLBindingDiagramObject* a = Card(u"A", {0, 0}, Both);
  TZCLBindingDiagramObject* b = Card(u"B", {300, 0}, In);
  TZCLBindingDiagramObjectPin* input = b->GetPin(0);
  EXPECT_EQ(AddLinkError(input, a->GetPin(0)), u"EInvalidInsert: Source pin must support for \"output\" mode");
  TZCLBindingDiagramObject* c = Card(u"C", {0, 200}, Out);
  EXPECT_EQ(AddLinkError(a->GetPin(0), c->GetPin(0)), u"EInvalidInsert: Target pin must support for \"input\" mode");
  EXPECT_EQ(AddLinkError(a->GetPin(0), input), u"");
  EXPECT_EQ(AddLinkError(a->GetPin(0), input), u"EInvalidInsert: Link between these pins are already exists");
  TZCLBindingDiagramObjectPin* both = Card(u"D", {300, 200}, Both)->GetPin(0);
  EXPECT_EQ(AddLinkError(a->GetPin(0), both), u"");
  EXPECT_EQ(AddLinkError(both, a->GetPin(0)), u"") << "the opposite direction is another link";
  // The refused calls left nothing behind; the three links are A to B, A to D and D to A.
  EXPECT_EQ(Data()->LinkCount(), 3);
  // Pin names are found without regard to case: the pin was added as PinA.
  EXPECT_EQ(a->FindPin(u"pina"), a->GetPin(0));
  // A freed pin takes its links along, a freed object all of its own.
  Free(input);
  // Only A to B ended at the freed pin, so the two links between A and D remain.
  EXPECT_EQ(Data()->LinkCount(), 2);
  Free(a);
  // Both remaining links touch A. B, C and D stay, B now without a pin.
  EXPECT_EQ(Data()->LinkCount(), 0);
  EXPECT_EQ(Data()->ObjectCount(), 3);
}

TEST_F(BindingDiagramTest, PositionsSnapToTensFromTheMargin) {
  EXPECT_EQ(Root()->GetContentSize(), TSize(0, 0)) << "an empty diagram";
  struct Case {
    TPoint Position;
    // The expected place before the margin of 13 is added.
    TPoint Placed;
  } cases[] = {{{1, 10}, {10, 10}}, {{11, 0}, {20, 0}}, {{-1, -1}, {0, 0}}, {{95, 101}, {100, 110}}};
  for (const Case& c : cases) {
    TZCLBindingDiagramObject* o = Card(u"O", c.Position, In);
    // Each coordinate goes up to the next multiple of ten, then the margin is added: 95, 101
    // becomes 100, 110 and the card stands at 113, 123. A multiple of ten stays as it is, and -1
    // ends at 0.
    EXPECT_EQ(View(o)->Bounds.TopLeft(), TPoint(13 + c.Placed.X, 13 + c.Placed.Y));
    // Freed so that the next case is again the only card in the diagram.
    Free(o);
  }
  TZCLBindingDiagramObject* o = Card(u"Name\r\nClass", {0, 0}, In, 2);
  Diagram->GetOptionsView()->SetRowHeight(20);
  Diagram->GetOptionsView()->SetCardWidth(190);
  EXPECT_EQ(View(o)->Bounds.Width(), 190);
  Diagram->GetOptionsView()->SetShowCaption(false);
  // Two rows of 20 plus 4 make 44; the two-line caption adds nothing once it is hidden.
  EXPECT_EQ(View(o)->Bounds.Height(), 2 * 20 + 4);
  EXPECT_TRUE(View(o)->CaptionRect.IsEmpty());
  EXPECT_TRUE(View(o)->RemoveButton.IsEmpty());
}

TEST_F(BindingDiagramTest, DeletionFollowsTheOptionsAndTheOwner) {
  TZCLBindingDiagramObject* a = Card(u"A", {0, 0}, Out);
  TZCLBindingDiagramObject* b = Card(u"B", {300, 0}, In);
  TZCLBindingDiagramLink* link = Data()->AddLink(a->GetPin(0), b->GetPin(0));
  Sub()->SetSelectedObject(a);
  // Being selected is not enough: Removable has not been set on A, so the deletion leaves it in
  // place.
  Sub()->DeleteSelection();
  EXPECT_EQ(Data()->ObjectCount(), 2) << "not removable";
  Diagram->GetOptionsBehavior()->AllowDeleteLinks = false;
  Sub()->DeleteLink(link);
  EXPECT_EQ(Data()->LinkCount(), 1);
  Diagram->GetOptionsBehavior()->AllowDeleteLinks = true;
  // The option allows deletion again here, so the handler's veto alone keeps the link.
  Sub()->OnLinkRemoving = [](TObject*, TZCLBindingDiagramLink*, bool& Accept) { Accept = false; };
  Sub()->DeleteLink(link);
  EXPECT_EQ(Data()->LinkCount(), 1);
  Sub()->OnLinkRemoving = nullptr;
  b->Removable = true;
  Sub()->SetSelectedObject(b);
  Word key = VK_DELETE;
  Sub()->KeyDown(key, {});
  // With Removable set, the Delete key removes B, and its link goes with it. The selection must be
  // cleared as well, or it would point at a freed object.
  EXPECT_EQ(Data()->ObjectCount(), 1);
  EXPECT_EQ(Data()->LinkCount(), 0);
  EXPECT_EQ(Sub()->GetSelectedObject(), nullptr);
}

// A pin with several links is divided across its width into equal stripes, one for each link, and
// a hit in a stripe returns that link. Integer division can leave a pixel or two over at the
// right: a width of 100 gives three stripes of 33 and one spare pixel. That rest belongs to the
// last link.
TEST_F(BindingDiagramTest, ThePinStripeAtTheRightEdgeHitsTheLastLink) {
  // An input pin: its right edge has no connector over it.
  TZCLBindingDiagramObject* target = Card(u"Target", {400, 0}, In);
  std::vector<TZCLBindingDiagramLink*> links;
  for (Integer i = 0; i < 3; ++i)
    links.push_back(Data()->AddLink(Card(u"S", {0, i * 100}, Out)->GetPin(0), target->GetPin(0)));
  Diagram->GetOptionsView()->SetCardWidth(103);  // a pin width that three does not divide
  TZCLBindingDiagramObjectPinViewInfo* pin = View(target)->Pins[0];
  // With a width that three divides there would be no spare pixels, and the check at the right
  // edge would prove nothing.
  ASSERT_NE(pin->Bounds.Width() % 3, 0);
  // Arriving links are listed at the front: the last one added comes first.
  std::reverse(links.begin(), links.end());
  const Integer y = (pin->Bounds.Top + pin->Bounds.Bottom) / 2;
  auto hitAt = [&](Integer X) {
    Sub()->UpdateHitTest(TPoint(X, y));
    return Sub()->GetHitTest()->HitObject;
  };
  // Two pixels short of the first third, so still inside the first stripe.
  EXPECT_EQ(hitAt(pin->Bounds.Left + pin->Bounds.Width() / 3 - 2), links[0]);
  // Right is exclusive, so this is the pin's last pixel, the one left over by the division.
  EXPECT_EQ(hitAt(pin->Bounds.Right - 1), links[2]);
  EXPECT_EQ(hitAt(pin->Bounds.Left + pin->Bounds.Width() / 2), links[1]);
}

TEST_F(BindingDiagramTest, RoutesAroundObjectsWithFewLinksAndThroughWithMany) {
  // Side by side at one height: one straight horizontal line.
  TZCLBindingDiagramObject* a = Card(u"A", {0, 0}, Out);
  TZCLBindingDiagramObject* b = Card(u"B", {400, 0}, In);
  TZCLBindingDiagramLink* link = Data()->AddLink(a->GetPin(0), b->GetPin(0));
  TZCLBindingDiagramLinkViewInfo* view = LinkView(link);
  // A straight path may hold more than two points, because AppendPoint merges points only from the
  // third on. The loop below therefore compares every point's height.
  ASSERT_GE(view->Path.GetCount(), 2);
  EXPECT_EQ(view->Path[0], View(b)->Pins[0]->InputPoint()) << "from the target end";
  EXPECT_EQ(view->Path[view->Path.GetCount() - 1], View(a)->Pins[0]->OutputPoint());
  for (Integer i = 1; i < view->Path.GetCount(); ++i)
    EXPECT_EQ(view->Path[i].Y, view->Path[0].Y) << "one horizontal line";
  // A third object between them is avoided.
  TZCLBindingDiagramObject* middle = Card(u"Middle", {200, 0}, In);
  // Tells whether any segment of the path overlaps the middle card, whose bounds are read afresh
  // on each call.
  auto crosses = [&](TZCLBindingDiagramLinkViewInfo* V) {
    const TRect m = View(middle)->Bounds;
    for (Integer i = 1; i < V->Path.GetCount(); ++i) {
      const TPoint p = V->Path[i - 1], q = V->Path[i];
      // Paths can run towards smaller coordinates, hence min and max. The added 1 gives a level or
      // upright segment some area: from 30, 5 to 10, 5 becomes the rectangle 10, 5, 31, 6.
      const TRect seg(std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X) + 1, std::max(p.Y, q.Y) + 1);
      // Strict comparisons on half-open rectangles: a segment that only touches the card's right
      // or bottom edge does not count as crossing.
      if (seg.Left < m.Right && m.Left < seg.Right && seg.Top < m.Bottom && m.Top < seg.Bottom) return true;
    }
    return false;
  };
  Data()->BeginUpdate();
  TZCLBindingDiagramObject* far = Card(u"Far", {0, 400}, Out, 1);
  TZCLBindingDiagramObject* sink = Card(u"Sink", {400, 400}, In, 40);
  // These 39 links and the one from A to B make 40. Pin 39 stays free for the link that passes the
  // limit.
  for (Integer i = 0; i < 39; ++i) Data()->AddLink(far->GetPin(0), sink->GetPin(i));
  Data()->EndUpdate();
  ASSERT_EQ(Data()->LinkCount(), 40);
  view = LinkView(link);
  EXPECT_FALSE(crosses(view)) << "40 links: every object is an obstacle";
  EXPECT_GT(view->Path.GetCount(), 2);
  Data()->AddLink(far->GetPin(0), sink->GetPin(39));
  view = LinkView(link);
  EXPECT_TRUE(crosses(view)) << "41 links: only the two end objects are obstacles";
}

TEST_F(BindingDiagramTest, ALinkBetweenPinsOfOneObjectGoesAroundIt) {
  TZCLBindingDiagramObject* a = Card(u"Self", {100, 100}, Both, 2);
  TZCLBindingDiagramLink* link = Data()->AddLink(a->GetPin(1), a->GetPin(0));
  TZCLBindingDiagramLinkViewInfo* view = LinkView(link);
  // The link leaves on the output side and comes back on the input side, which takes at least two
  // bends between its end points.
  ASSERT_GE(view->Path.GetCount(), 4);
  const TRect b = View(a)->Bounds;
  // The first and last points lie at the card's own pins, so only the points between them must be
  // outside it.
  for (Integer i = 1; i + 1 < view->Path.GetCount(); ++i) EXPECT_FALSE(b.Contains(view->Path[i])) << i;
}

TEST_F(BindingDiagramTest, AnEnclosedTargetGetsTheFallBackPathAndObstaclesSurviveThePass) {
  TZCLBindingDiagramObject* a = Card(u"A", {0, 0}, Out);
  TZCLBindingDiagramObject* b = Card(u"B", {400, 200}, In);
  Data()->AddLink(a->GetPin(0), b->GetPin(0));
  TZCLBindingDiagramObjectPinViewInfo* s = View(a)->Pins[0];
  TZCLBindingDiagramObjectPinViewInfo* t = View(b)->Pins[0];
  // A separate builder run on the views already laid out, so that the test can read and mark
  // single grid cells. A cell of -1 is an obstacle.
  TZCLBindingDiagramComplexPathBuilder builder;
  builder.Prepare(Root()->GetObjects(), Root()->GetMargin());
  const TRect si = builder.IndexRect(s->OutputConnectorCentre());
  ASSERT_EQ(builder.Cell(si.Right, si.Top), -1) << "the start cell lies on the object's edge";
  TZCLListOf<TPoint> path;
  builder.Route(path, s, t);
  // The route has to start from a cell that is itself an obstacle. If it stayed open afterwards,
  // the next route on this builder could run through the object.
  EXPECT_EQ(builder.Cell(si.Right, si.Top), -1) << "the wave gives the obstacle back";
  // Walls around the approach cell left of the input connector.
  const TRect ti = builder.IndexRect(t->InputConnectorCentre());
  const Integer c = ti.Left - 1, r = ti.Top;
  // Three of the approach cell's neighbours become obstacles, and the fourth, on the right, is the
  // connector's own cell. No way in remains.
  for (TPoint n : {TPoint(c - 1, r), TPoint(c, r - 1), TPoint(c, r + 1)}) builder.Mark(n.X, n.Y, -1);
  // The same list is passed again, so the count of exactly four below also shows that the first
  // route's points are gone.
  builder.Route(path, s, t);
  const TPoint tp = t->InputPoint(), sp = s->OutputPoint();
  // The fall-back path runs level from the target to halfway, upright to the source's height, then
  // level to the source. With ends at x 410 and 200 the upright part stands at 305.
  const Integer mx = (tp.X + sp.X) / 2;
  ASSERT_EQ(path.GetCount(), 4);
  EXPECT_EQ(path[0], tp);
  EXPECT_EQ(path[1], TPoint(mx, tp.Y));
  EXPECT_EQ(path[2], TPoint(mx, sp.Y));
  EXPECT_EQ(path[3], sp);
  EXPECT_THROW(builder.IndexRect(TRect(1, 2, 3, 4)), EInvalidArgument);
}

TEST_F(BindingDiagramTest, LinksAreCreatedAndMovedByDraggingBetweenPins) {
  TZCLBindingDiagramObject* a = Card(u"A", {0, 0}, Out);
  TZCLBindingDiagramObject* b = Card(u"B", {300, 0}, In, 2);
  TZCLBindingDiagramObject* c = Card(u"C", {0, 200}, Both, 2);
  struct TLog {
    Integer Created = 0, Changed = 0;
  } log;
  // Each handler pairs a pointer to log with a plain function, which the plus sign makes from the
  // lambda; the pointer comes back as its first argument.
  Sub()->OnLinkCreated = {&log, +[](TLog* L, TObject*, TZCLBindingDiagramLink*) { ++L->Created; }};
  Sub()->OnLinkChanged = {&log, +[](TLog* L, TObject*, TZCLBindingDiagramLink*) { ++L->Changed; }};
  // Turns a content point into a screen point by taking off the scroll offset and adding the
  // client area's origin. For example, x 100 with a scroll of 30 and an origin of 2 becomes 72
  // before the step to the screen. Both are read on each call, so scrolling between steps is
  // allowed for.
  auto screen = [&](const TPoint& Content) {
    const TRect& client = Root()->GetClientBounds();
    return Diagram->ClientToScreen(
        TPoint(Content.X + client.Left - Root()->GetViewport().X, Content.Y + client.Top - Root()->GetViewport().Y));
  };
  auto drag = [&](TPoint From, TPoint To) {
    // Operation 0 moves, 1 presses and 2 releases. The short move of 12 by 6 after the press
    // starts the drag before the pointer jumps to its goal.
    for (auto [p, op] : {std::pair{From, 0}, std::pair{From, 1}, std::pair{TPoint(From.X + 12, From.Y + 6), 0},
                         std::pair{To, 0}, std::pair{To, 2}}) {
      if (op == 0) Headless::MouseMove(screen(p));
      if (op == 1) Headless::MouseDown(screen(p));
      if (op == 2) Headless::MouseUp(screen(p));
      Headless::RunUntilIdle();
    }
  };
  auto centre = [](const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); };
  auto pinCentre = [&](TZCLBindingDiagramObject* O, Integer I) { return centre(View(O)->Pins[size_t(I)]->Bounds); };
  // From A's output connector onto B's second pin.
  drag(centre(View(a)->Pins[0]->OutputConnector), pinCentre(b, 1));
  ASSERT_EQ(Data()->LinkCount(), 1);
  TZCLBindingDiagramLink* link = Data()->GetLink(0);
  EXPECT_EQ(link->GetSourcePin(), a->GetPin(0));
  EXPECT_EQ(link->GetTargetPin(), b->GetPin(1));
  EXPECT_EQ(log.Created, 1);
  // Onto a pin of the origin's own object: refused.
  drag(centre(View(c)->Pins[0]->OutputConnector), pinCentre(c, 1));
  // The model accepts links within one object, as the self-link test shows, and both pins of C
  // allow either mode. The refusal belongs to the mouse drag alone.
  EXPECT_EQ(Data()->LinkCount(), 1);
  // The end nearer the pointer moves: the target end, from B's second pin to its first.
  TZCLBindingDiagramLinkViewInfo* view = LinkView(link);
  // Paths are listed from the target end, so the first point is where the link meets B.
  const TPoint nearTarget = view->Path[0];
  drag(TPoint(nearTarget.X - 6, nearTarget.Y), pinCentre(b, 0));
  // The drag changes the existing link rather than replacing it, so the pointer taken earlier is
  // still good.
  EXPECT_EQ(link->GetTargetPin(), b->GetPin(0));
  EXPECT_EQ(link->GetSourcePin(), a->GetPin(0));
  EXPECT_EQ(log.Changed, 1);
  // An object dragged past the top-left stops at 0 on both axes.
  const TRect caption = View(b)->CaptionRect;
  drag(TPoint(caption.Left + 10, caption.Top + 5), TPoint(-500, -500));
  EXPECT_EQ(b->GetPosition(), TPoint(0, 0));
  // Without link creation a connector starts nothing.
  Diagram->GetOptionsBehavior()->AllowCreateLinks = false;
  drag(centre(View(a)->Pins[0]->OutputConnector), pinCentre(c, 0));
  // C's pin accepts input and belongs to another object, so only the option can have stopped this
  // drag.
  EXPECT_EQ(Data()->LinkCount(), 1);
}

// A connector offers the drag-link cursor; while a link is dragged the origin's side and the
// target's required side are filled with the drag highlight, and both are cleared at the end. A
// drag of the background that scrolls drops the selection.
TEST_F(BindingDiagramTest, ALinkDragHighlightsItsConnectorsAndAScrollDragDropsTheSelection) {
  TZCLBindingDiagramObject* a = Card(u"A", {0, 0}, Out);
  TZCLBindingDiagramObject* b = Card(u"B", {300, 0}, In);
  // These two views are used only until the button is released; the new link then brings a new
  // layout, and they are looked up afresh.
  TZCLBindingDiagramObjectPinViewInfo* from = View(a)->Pins[0];
  TZCLBindingDiagramObjectPinViewInfo* to = View(b)->Pins[0];
  auto centre = [](const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); };
  const TRect& client = Root()->GetClientBounds();
  // Leaves out the scroll offset, so it holds only while the diagram is not scrolled.
  auto clientPoint = [&](TPoint Content) { return TPoint(Content.X + client.Left, Content.Y + client.Top); };
  Sub()->UpdateHitTest(clientPoint(centre(from->OutputConnector)));
  EXPECT_EQ(Sub()->GetHitTest()->Cursor, crDragLink);

  auto screen = [&](TPoint Content) { return Diagram->ClientToScreen(clientPoint(Content)); };
  auto move = [&](TPoint Content) {
    Headless::MouseMove(screen(Content));
    Headless::RunUntilIdle();
  };
  const TPoint start = centre(from->OutputConnector);
  move(start);
  Headless::MouseDown(screen(start));
  Headless::RunUntilIdle();
  move(TPoint(start.X + 12, start.Y + 6));
  move(centre(to->Bounds));
  EXPECT_EQ(from->Highlight, Out);
  EXPECT_EQ(to->Highlight, In);
  TZCLDib dib(800, 600);
  // Painted while the button is still down, because the highlight is gone once the drag ends.
  Diagram->PaintTo(dib.GetCanvas()->GetHandle(), 0, 0);
  const TPoint lit = clientPoint(centre(to->InputConnector));
  const TZCLPixel32 p = dib.GetColors()[dib.CoordToIndex(lit.X, lit.Y)];
  // TColor keeps red in its lowest byte, so red 0x12, green 0x34 and blue 0x56 make 0x563412.
  EXPECT_EQ(TColor(p.R | (p.G << 8) | (p.B << 16)), Diagram->GetStyle()->GetColorObjectDragHighlight()->GetAsColor());
  Headless::MouseUp(screen(centre(to->Bounds)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Data()->LinkCount(), 1);
  // The new link laid the cards out again.
  EXPECT_EQ(View(a)->Pins[0]->Highlight, TZCLBindingDiagramPinMode());
  EXPECT_EQ(View(b)->Pins[0]->Highlight, TZCLBindingDiagramPinMode());

  Sub()->SetSelectedObject(a);
  const TPoint empty(600, 400);
  move(empty);
  Headless::MouseDown(screen(empty));
  Headless::RunUntilIdle();
  move(TPoint(empty.X - 20, empty.Y - 20));
  move(TPoint(empty.X - 40, empty.Y - 40));
  Headless::MouseUp(screen(TPoint(empty.X - 40, empty.Y - 40)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Sub()->GetSelectedObject(), nullptr);
}

// The diagram publishes its click and link events, which are its sub-class's.
TEST_F(BindingDiagramTest, TheEventsArePublished) {
  for (const Char* name : {u"OnClick", u"OnDblClick", u"OnLinkChanged", u"OnLinkChanging", u"OnLinkCreated",
                           u"OnLinkCreating", u"OnLinkRemoving", u"OnObjectRemoving", u"OnSelectionChanged"}) {
    PPropInfo prop = GetPropInfo(Diagram, name);
    ASSERT_NE(prop, nullptr) << StringToUTF8(name);
    EXPECT_EQ(prop->PropType->Kind, tkMethod) << StringToUTF8(name);
    EXPECT_TRUE(IsPublishedProp(Diagram, name)) << StringToUTF8(name);
  }
  struct TSink : TObject {
    void Notify(TObject*) {}
  } sink;
  const TNotifyEvent handler(&sink, &TSink::Notify);
  // Set by name on the diagram and read from the sub-class: equal methods show that the published
  // property reaches the sub-class's own event.
  SetMethodProp(Diagram, u"OnSelectionChanged", handler.AsMethod());
  EXPECT_TRUE(Sub()->OnSelectionChanged.AsMethod() == handler.AsMethod());
}

TEST_F(BindingDiagramTest, PaintsCardsAndLinksInTheStyleColours) {
  TZCLBindingDiagramObject* a = Card(u"A", {0, 0}, Out);
  TZCLBindingDiagramObject* b = Card(u"B", {400, 100}, In);
  TZCLBindingDiagramLink* link = Data()->AddLink(a->GetPin(0), b->GetPin(0));
  auto paint = [&](TZCLDib& Dib) { Diagram->PaintTo(Dib.GetCanvas()->GetHandle(), 0, 0); };
  TZCLDib dib(800, 600);
  paint(dib);
  const TRect& client = Root()->GetClientBounds();
  auto pixel = [&](const TZCLDib& D, TPoint Content) {
    const TZCLPixel32 p = D.GetColors()[D.CoordToIndex(Content.X + client.Left, Content.Y + client.Top)];
    return TColor(p.R | (p.G << 8) | (p.B << 16));
  };
  TZCLBindingDiagramObjectViewInfo* va = View(a);
  EXPECT_EQ(pixel(dib, TPoint(va->Frame.Left, va->Frame.Top + 30)), TColor(0x808080)) << "the frame";
  EXPECT_EQ(pixel(dib, TPoint(va->CaptionRect.Left + 1, va->CaptionRect.Top + 1)), TColor(0x404040)) << "the caption";
  // The longest horizontal segment of the link: 1 pixel thick, 3 when selected.
  TZCLBindingDiagramLinkViewInfo* view = LinkView(link);
  // The middle of the longest level segment is the point farthest from bends and cards, where
  // nothing else should change the count of link pixels.
  TPoint mid;
  Integer longest = 0;
  for (Integer i = 1; i < view->Path.GetCount(); ++i)
    if (view->Path[i].Y == view->Path[i - 1].Y && std::abs(view->Path[i].X - view->Path[i - 1].X) > longest) {
      longest = std::abs(view->Path[i].X - view->Path[i - 1].X);
      mid = TPoint((view->Path[i].X + view->Path[i - 1].X) / 2, view->Path[i].Y);
    }
  // More than 20 pixels keeps the sampled column at least 10 away from either end of the segment.
  ASSERT_GT(longest, 20);
  auto thickness = [&](const TZCLDib& D) {
    Integer n = 0;
    // Counts matching pixels in a column of nine centred on the link; each match adds one.
    for (Integer dy = -4; dy <= 4; ++dy) n += pixel(D, TPoint(mid.X, mid.Y + dy)) == view->Color;
    return n;
  };
  EXPECT_EQ(thickness(dib), 1);
  Sub()->SetSelectedObject(link);
  // A fresh bitmap, so nothing from the first painting can be counted again.
  TZCLDib selected(800, 600);
  paint(selected);
  EXPECT_EQ(thickness(selected), 3);
}

TEST(BindingDiagramRouting, CollinearPointsMergeOnlyFromTheThirdPoint) {
  TZCLListOf<TPoint> path;
  using B = TZCLBindingDiagramComplexPathBuilder;
  B::AppendPoint(path, {0, 0});
  B::AppendPoint(path, {5, 0});
  B::AppendPoint(path, {9, 0});
  EXPECT_EQ(path.GetCount(), 3) << "the first two points are never replaced";
  // In line with the last two points, so it replaces 9, 0. The next point turns downwards and is
  // added, and 12, 8 then replaces 12, 4, which leaves four points.
  B::AppendPoint(path, {12, 0});
  B::AppendPoint(path, {12, 4});
  B::AppendPoint(path, {12, 8});
  ASSERT_EQ(path.GetCount(), 4);
  EXPECT_EQ(path[2], TPoint(12, 0));
  EXPECT_EQ(path[3], TPoint(12, 8));
}

}  // namespace
