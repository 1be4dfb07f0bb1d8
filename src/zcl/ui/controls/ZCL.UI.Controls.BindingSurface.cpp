/*
 * Runs a wiring editor: one target card stands at the left, source cards are stacked at the right,
 * and links join a source row to a target row. Edits to options, cards, rows and links lead to
 * FullRefresh, and layout places the cards before routing the links, because link ends are read
 * from row rectangles. A link is listed by the surface and by both of its end rows, and those
 * lists must agree when anything is freed. From the press on, FHitTest stays fixed as the drag's
 * origin while FDragHitTest follows the pointer, and the two together decide what a drop may do.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.StringList.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingCards.h"

namespace {
// Change kinds of the options: layout and content refresh fully, others repaint.
constexpr TZCLPersistentChanges OptionsLayout = 1;
constexpr TZCLPersistentChanges OptionsContent = 2;
}  // namespace

// ---- options ----------------------------------------------------------------------------------

void TZCLBindingSurfaceCustomOptions::DoChanged(TZCLPersistentChanges Changes) {
  // Without a surface there is nothing to lay out or repaint, so the new value is simply kept.
  if (!FOwner) return;
  if (Changes & (OptionsLayout | OptionsContent))
    FOwner->FullRefresh();
  else
    FOwner->Invalidate();
}

// Numbers that are too small are raised to the limit instead of being refused, so a width of 3 is
// stored as 10. The stored value is unscaled; CalculateCards applies the DPI.
void TZCLBindingSurfaceOptionsView::SetCardWidth(Integer Value) {
  SetIntegerField(FCardWidth, std::max(10, Value), OptionsLayout);
}
void TZCLBindingSurfaceOptionsView::SetDragDropIndicatorSize(Integer Value) {
  SetIntegerField(FDragDropIndicatorSize, std::max(1, Value), OptionsLayout);
}
void TZCLBindingSurfaceOptionsView::SetIndentBetweenCards(Integer Value) {
  SetIntegerField(FIndentBetweenCards, std::max(0, Value), OptionsLayout);
}
// Zero is a valid value and means automatic: CalculateHeight then measures the surface's font.
// Negative values end up as zero too.
void TZCLBindingSurfaceOptionsView::SetRowHeight(Integer Value) {
  SetIntegerField(FRowHeight, std::max(0, Value), OptionsLayout);
}

// Copying goes through the setters, so the limits apply and a field that differs reports its own
// change. A source of another type is left to the base class.
void TZCLBindingSurfaceOptionsView::DoAssign(TPersistent* Source) {
  if (auto* o = dynamic_cast<TZCLBindingSurfaceOptionsView*>(Source)) {
    SetCardWidth(o->FCardWidth);
    SetDragDropIndicatorSize(o->FDragDropIndicatorSize);
    SetIndentBetweenCards(o->FIndentBetweenCards);
    SetRowHeight(o->FRowHeight);
    return;
  }
  inherited::DoAssign(Source);
}

void TZCLBindingSurfaceOptionsView::DeclareProperties(TClassDeclaration<TZCLBindingSurfaceOptionsView>& D) {
  using C = TZCLBindingSurfaceOptionsView;
  D.Property(u"CardWidth", &C::GetCardWidth, &C::SetCardWidth).Default(200);
  D.Property(u"DragDropIndicatorSize", &C::GetDragDropIndicatorSize, &C::SetDragDropIndicatorSize).Default(8);
  D.Property(u"IndentBetweenCards", &C::GetIndentBetweenCards, &C::SetIndentBetweenCards).Default(8);
  D.Property(u"RowHeight", &C::GetRowHeight, &C::SetRowHeight).Default(0);
}

// This counts as a layout change because the remove button takes width away from the caption text,
// so a repaint alone would leave old rectangles in place.
void TZCLBindingSurfaceOptionsBehavior::SetAllowRemoveCards(bool Value) {
  SetBooleanField(FAllowRemoveCards, Value, OptionsLayout);
}

// Switching the mode deletes the existing links, and ClearLinks raises no remove events for them.
// Setting the mode already in force returns first and keeps them.
void TZCLBindingSurfaceOptionsBehavior::SetLinkMode(TZCLBindingSurfaceLinkMode Value) {
  if (FLinkMode == Value) return;
  FLinkMode = Value;
  if (FOwner) FOwner->GetLinks()->ClearLinks();
  Changed(OptionsLayout);
}

void TZCLBindingSurfaceOptionsBehavior::DoAssign(TPersistent* Source) {
  if (auto* o = dynamic_cast<TZCLBindingSurfaceOptionsBehavior*>(Source)) {
    SetAllowRemoveCards(o->FAllowRemoveCards);
    // If the copied mode differs from the present one, this clears the receiving surface's links.
    SetLinkMode(o->FLinkMode);
    return;
  }
  inherited::DoAssign(Source);
}

void TZCLBindingSurfaceOptionsBehavior::DeclareProperties(TClassDeclaration<TZCLBindingSurfaceOptionsBehavior>& D) {
  using C = TZCLBindingSurfaceOptionsBehavior;
  D.Property(u"AllowRemoveCards", &C::GetAllowRemoveCards, &C::SetAllowRemoveCards).Default(false);
  D.Property(u"LinkMode", &C::GetLinkMode, &C::SetLinkMode).Default(lmOneToMany);
}

// ---- style ------------------------------------------------------------------------------------

void TZCLStyleBindingSurface::InitializeResources() {
  inherited::InitializeResources();
  InitializeCardColors(u"BindingSurface");
}

// ---- rows -------------------------------------------------------------------------------------

void TZCLBindingSurfaceObjectProperty::BeforeDestruction() {
  while (!FLinks.empty()) delete FLinks.back();
  // FLinks is empty here: the destructor of a link runs Detach, which erases it from this row, so
  // the loop above shrinks the list with each pass until it ends.
  inherited::BeforeDestruction();
}

// An equal caption returns before Changed, so no layout run is started for it.
void TZCLBindingSurfaceObjectProperty::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed(false);
}

// A disabled row keeps its links but is drawn in the disabled text colour, and CanCreateLink
// refuses it as an end. Once its last link is deleted, TZCLBindingSurfaceLinks::Delete removes the
// row as well.
void TZCLBindingSurfaceObjectProperty::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed(false);
}

void TZCLBindingSurfaceObjectProperty::DeclareProperties(TClassDeclaration<TZCLBindingSurfaceObjectProperty>& D) {
  using C = TZCLBindingSurfaceObjectProperty;
  D.Property(u"Caption", &C::GetCaption, &C::SetCaption);
  D.Property(u"Enabled", &C::GetEnabled, &C::SetEnabled).Default(true);
}

TZCLBindingSurfaceObjectProperties::TZCLBindingSurfaceObjectProperties(TZCLBindingSurfaceObject* AOwner)
    : TZCLCollection(TZCLBindingSurfaceObjectProperty::StaticClass()), FOwnerObject(AOwner) {}

TPersistent* TZCLBindingSurfaceObjectProperties::GetOwner() const { return FOwnerObject; }

// The update bracket holds back reports until the caption is set, so the card is laid out for the
// finished row and not first for a blank one.
TZCLBindingSurfaceObjectProperty* TZCLBindingSurfaceObjectProperties::Add(const String& Caption) {
  BeginUpdate();
  auto* row = TCollection::Add<TZCLBindingSurfaceObjectProperty>();
  row->SetCaption(Caption);
  EndUpdate();
  return row;
}

// The comparison ignores case, and with duplicate captions the row with the lowest index is
// returned.
TZCLBindingSurfaceObjectProperty* TZCLBindingSurfaceObjectProperties::FindByCaption(const String& Caption) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (SameText((*this)[i]->GetCaption(), Caption)) return (*this)[i];
  return nullptr;
}

// A string list of either kind becomes one row per string, in the same order. Any other source
// goes to the base class. The two list types are cast separately, so one of the pointers may be
// null below.
void TZCLBindingSurfaceObjectProperties::Assign(TPersistent* Source) {
  auto* list = dynamic_cast<TZCLStringList*>(Source);
  auto* strings = dynamic_cast<TStrings*>(Source);
  if (!list && !strings) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  // The guard ends the update on any way out, including an exception thrown while rows are added.
  TScopeGuard endUpdate([this] { EndUpdate(); });
  // The old rows take the links attached to them along, so filling a card from strings also cuts
  // its connections.
  Clear();
  const Integer count = list ? list->GetCount() : strings->GetCount();
  for (Integer i = 0; i < count; ++i) Add(list ? list->GetStrings(i) : strings->GetStrings(i));
}

// The changed item is ignored: one row more or less moves the rows below it and alters the card's
// height, so the whole card is worked out again.
void TZCLBindingSurfaceObjectProperties::DoUpdate(TCollectionItem*) {
  if (FOwnerObject) FOwnerObject->Changed();
}

// ---- cards ------------------------------------------------------------------------------------

TZCLBindingSurfaceObject::TZCLBindingSurfaceObject(TZCLBindingSurface* AOwner) : FOwner(AOwner) {
  FProperties = new TZCLBindingSurfaceObjectProperties(this);
}

TZCLBindingSurfaceObject::~TZCLBindingSurfaceObject() {
  // The rows free the links still attached to them.
  Free(FProperties);
  // The surface registered itself with the component in SetComponent, so the registration is
  // withdrawn in the surface's name.
  if (FComponent && FOwner) FComponent->RemoveFreeNotification(FOwner);
}

void TZCLBindingSurfaceObject::BeforeDestruction() {
  // The links that start at this card go without events.
  if (FOwner && FOwner->GetLinks()) {
    // The surface's destructor sets its link list to null before it frees the cards, and the test
    // above then skips this step.
    TZCLBindingSurfaceLinks* links = FOwner->GetLinks();
    // Counting down keeps the remaining indices valid, since Delete takes the entry at i out of
    // the list.
    for (Integer i = links->GetCount() - 1; i >= 0; --i)
      if ((*links)[i]->GetSourceObject() == this) links->Delete((*links)[i]);
  }
  inherited::BeforeDestruction();
}

void TZCLBindingSurfaceObject::Assign(TPersistent* Source) {
  if (auto* card = dynamic_cast<TZCLBindingSurfaceObject*>(Source)) {
    SetCaption(card->FCaption);
    SetComponent(card->FComponent);
    FProperties->Assign(card->FProperties);
    return;
  }
  inherited::Assign(Source);
}

void TZCLBindingSurfaceObject::DeclareProperties(TClassDeclaration<TZCLBindingSurfaceObject>& D) {
  using C = TZCLBindingSurfaceObject;
  D.Property(u"Caption", &C::GetCaption, &C::SetCaption);
  D.Property(u"Component", &C::GetComponent, &C::SetComponent);
  D.Property(u"Properties", &C::GetProperties, &C::SetProperties);
  D.Property(u"Tag", &C::GetTag, &C::SetTag).Default(0);
}

void TZCLBindingSurfaceObject::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed();
}

// The surface is the one that asks for the free notification and hands it on to its cards. The
// order matters: the registration with the old component is withdrawn before the pointer is
// replaced. No layout follows, because the component is not drawn.
void TZCLBindingSurfaceObject::SetComponent(TComponent* Value) {
  if (FComponent == Value) return;
  if (FComponent && FOwner) FComponent->RemoveFreeNotification(FOwner);
  FComponent = Value;
  if (FComponent && FOwner) FComponent->FreeNotification(FOwner);
}

// When the component goes away, the pointer is cleared without a call to it, so the card's
// destructor later finds null and leaves the dead component alone.
void TZCLBindingSurfaceObject::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FComponent) FComponent = nullptr;
}

// Calculate brings the inner rectangles up to date within the present bounds; FullRefresh then
// lays out the surface, which may give the card a new height. A card without a surface, or one
// whose surface is being destroyed, does neither.
void TZCLBindingSurfaceObject::Changed() {
  if (!FOwner || FOwner->IsDestroying()) return;
  Calculate();
  FOwner->FullRefresh();
}

// Anything that is not the surface's target counts as a source, including a card that has no
// surface.
bool TZCLBindingSurfaceObject::IsSource() const { return !FOwner || FOwner->GetTarget() != this; }

// The place in the source column, which CalculateLinks uses as its first sort key. The target card
// answers -1.
Integer TZCLBindingSurfaceObject::GetIndex() const {
  if (!IsSource()) return -1;
  return FOwner->GetSources()->IndexOfObject(this);
}

// The target is a plain card of this class, so it gets no remove button; source cards override
// this.
bool TZCLBindingSurfaceObject::IsRemovable() const { return false; }

// Besides returning the height, this sets FRowHeight, which Calculate and GetPropertyRect depend
// on, so it has to run before SetBounds. With 3 rows of 20 pixels the result is (3 + 1) * 20 + 4 =
// 84: the extra row is the caption and the 4 is the two-pixel inset at top and bottom.
Integer TZCLBindingSurfaceObject::CalculateHeight() {
  const Integer rowHeight = FOwner->GetOptionsView()->GetRowHeight();
  if (rowHeight > 0) {
    FRowHeight = FOwner->ScaleValue(rowHeight);
  } else {
    TCanvas* canvas = MeasureCanvas();
    canvas->GetFont()->Assign(FOwner->GetFont());
    // Automatic height is the measured text height plus 4, so a font that measures 13 gives rows
    // of 17 pixels. The font must be assigned to the canvas first.
    FRowHeight = canvas->TextHeight(u"Qq") + 4;
  }
  return (FProperties->GetCount() + 1) * FRowHeight + 4;
}

void TZCLBindingSurfaceObject::SetBounds(const TRect& Value) {
  FBounds = Value;
  Calculate();
}

TRect TZCLBindingSurfaceObject::GetContentRect() const {
  TRect r = FBounds;
  r.Inflate(-2, -2);
  return r;
}

// Derives the caption, button and text rectangles from FBounds and FRowHeight. For bounds (0, 0,
// 200, 84) and rows of 20, the caption is (2, 2, 198, 22), the button (182, 6, 194, 18) and the
// caption text (4, 4, 180, 20).
void TZCLBindingSurfaceObject::Calculate() {
  const TRect content = GetContentRect();
  FCaptionRect = TRect(content.Left, content.Top, content.Right, content.Top + FRowHeight);
  if (IsRemovable()) {
    const Integer side = FCaptionRect.Height();
    FRemoveButtonRect = TRect(FCaptionRect.Right - side, FCaptionRect.Top, FCaptionRect.Right, FCaptionRect.Bottom);
    // With a caption of 8 pixels or less this inset leaves an empty rectangle. The card is then
    // drawn and hit tested as if it had no button.
    FRemoveButtonRect.Inflate(-4, -4);
  } else {
    FRemoveButtonRect = TRect();
  }
  FCaptionTextRect = FCaptionRect;
  if (!FRemoveButtonRect.IsEmpty()) FCaptionTextRect.Right = FRemoveButtonRect.Left;
  FCaptionTextRect.Inflate(-2, -2);
}

// Rows follow the caption without gaps: with the caption ending at 22 and rows of 20, index 2
// covers 62 to 82. The index is not checked against the row count.
TRect TZCLBindingSurfaceObject::GetPropertyRect(Integer Index) const {
  const TRect content = GetContentRect();
  return TRect(content.Left, FCaptionRect.Bottom + Index * FRowHeight, content.Right,
               FCaptionRect.Bottom + (Index + 1) * FRowHeight);
}

// A point outside the content leaves the hit test untouched, so the caller must reset it before
// asking the first card. HitPart holds either a bshp constant or a row index, and GetHitProperty
// takes 0 to count - 1 as rows.
void TZCLBindingSurfaceObject::CalculateHitTest(TZCLBindingSurfaceHitTest* HitTest) {
  const TPoint& p = HitTest->HitPoint;
  if (!GetContentRect().Contains(p)) return;
  HitTest->HitObject = this;
  // This is the answer for points that fall between the finer parts, such as the rim around the
  // remove button.
  HitTest->HitPart = bshpCard;
  if (!FRemoveButtonRect.IsEmpty() && FRemoveButtonRect.Contains(p)) {
    HitTest->HitPart = bshpRemoveButton;
  } else if (FCaptionTextRect.Contains(p)) {
    HitTest->HitPart = bshpCaption;
  } else {
    for (Integer i = 0; i < FProperties->GetCount(); ++i)
      if (GetPropertyRect(i).Contains(p)) {
        HitTest->HitPart = i;
        break;
      }
  }
}

void TZCLBindingSurfaceObject::Draw(TCanvas* Canvas) {
  TZCLStyleBindingSurface* style = FOwner->GetStyle();
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(style->GetColorObjectBorder()->GetAsColor());
  Canvas->FrameRect(FBounds);
  TRect inner = FBounds;
  // The frame takes one pixel while the content rectangle starts two pixels in, which leaves a
  // one-pixel line of content colour around the caption and rows.
  inner.Inflate(-1, -1);
  Canvas->GetBrush()->SetColor(style->GetColorObjectContent()->GetAsColor());
  Canvas->FillRect(inner);
  Canvas->GetBrush()->SetColor(style->GetColorObjectCaption()->GetAsColor());
  Canvas->FillRect(FCaptionRect);
  Canvas->GetFont()->Assign(FOwner->GetFont());
  Canvas->GetFont()->SetStyle(TFontStyles{TFontStyle::fsBold});
  Canvas->GetFont()->SetColor(style->GetColorObjectCaptionText()->GetAsColor());
  // A clear brush keeps the text output from painting a background box over the caption fill.
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TextDraw(Canvas, FCaption, FCaptionTextRect, taCenter, taVerticalCenter, true);
  DrawRemoveButton(Canvas);
  for (Integer i = 0; i < FProperties->GetCount(); ++i) DrawProperty(Canvas, GetPropertyRect(i), i);
}

// The cross consists of the two diagonals of the button rectangle. The renderer is shared, so its
// drawing has to stay between BeginPaint and EndPaint.
void TZCLBindingSurfaceObject::DrawRemoveButton(TCanvas* Canvas) {
  if (FRemoveButtonRect.IsEmpty()) return;
  const TRect& r = FRemoveButtonRect;
  const TAlphaColor c = TAlphaColorHelper::FromColor(FOwner->GetStyle()->GetColorObjectCaptionText()->GetAsColor());
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  render->BeginPaint(Canvas);
  render->DrawLine(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom), c, 2.0f, ssSolid);
  render->DrawLine(float(r.Right), float(r.Top), float(r.Left), float(r.Bottom), c, 2.0f, ssSolid);
  render->EndPaint();
}

// Tints the row with the colours of the links that end there, then adds the drag highlight and
// finally the text, so that the tints do not cover the caption.
void TZCLBindingSurfaceObject::DrawProperty(TCanvas* Canvas, const TRect& R, Integer Index) {
  TZCLStyleBindingSurface* style = FOwner->GetStyle();
  const bool source = IsSource();
  std::vector<TAlphaColor> colors;
  TZCLBindingSurfaceLinks* links = FOwner->GetLinks();
  for (Integer i = 0; i < links->GetCount(); ++i) {
    TZCLBindingSurfaceLink* link = (*links)[i];
    // A source card compares the source end of the link and the target card the target end, so a
    // link tints one row on each side.
    const bool mine = source ? link->GetSourceObject() == this && link->GetSourceIndex() == Index
                             : link->GetTargetObject() == this && link->GetTargetIndex() == Index;
    // The higher alpha marks the row ends of a selected or hovered link, in step with its thicker
    // line.
    if (mine) colors.push_back(TAlphaColorHelper::FromColor(link->GetColor(), link->IsHighlighted() ? 120 : 50));
  }
  const Integer n = Integer(colors.size());
  if (n > 0) {
    const Integer w = R.Width() / n;
    for (Integer i = 0; i < n; ++i) {
      // The last stripe takes up the remainder of the division: a width of 196 shared by 3 links
      // gives stripes of 65, 65 and 66 pixels.
      const TRect stripe(R.Left + i * w, R.Top, i == n - 1 ? R.Right : R.Left + (i + 1) * w, R.Bottom);
      FillRectAlpha(Canvas, stripe, colors[size_t(i)]);
    }
  }
  if (FOwner->IsPropertyHighlighted(this, Index))
    FillRectAlpha(Canvas, R, style->GetColorObjectDragHighlight()->GetValue());
  TZCLBindingSurfaceObjectProperty* row = (*FProperties)[Index];
  // The font is assigned afresh for each row, which also removes the bold style that the caption
  // left on the canvas.
  Canvas->GetFont()->Assign(FOwner->GetFont());
  Canvas->GetFont()->SetColor(
      (row->GetEnabled() ? style->GetColorText() : style->GetColorTextDisabled())->GetAsColor());
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TRect text = R;
  text.Inflate(-2, 0);
  TextDraw(Canvas, row->GetCaption(), text, taLeftJustify, taVerticalCenter, true);
}

void TZCLBindingSurfaceSourceObject::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* card = dynamic_cast<TZCLBindingSurfaceSourceObject*>(Source)) SetCanRemove(card->FCanRemove);
}

// The card's own setting wins when it is True or False. On Default the surface's AllowRemoveCards
// decides, and a card without a surface is not removable.
bool TZCLBindingSurfaceSourceObject::IsRemovable() const {
  if (FCanRemove != TZCLBoolean::Default) return FCanRemove == TZCLBoolean::True;
  return FOwner && FOwner->GetOptionsBehavior()->GetAllowRemoveCards();
}

void TZCLBindingSurfaceSourceObject::SetCanRemove(TZCLBoolean Value) {
  if (FCanRemove == Value) return;
  FCanRemove = Value;
  Changed();
}

void TZCLBindingSurfaceSourceObject::DeclareProperties(TClassDeclaration<TZCLBindingSurfaceSourceObject>& D) {
  D.Property(u"CanRemove", &TZCLBindingSurfaceSourceObject::GetCanRemove, &TZCLBindingSurfaceSourceObject::SetCanRemove)
      .Default(TZCLBoolean::Default);
}

TZCLBindingSurfaceObjectItem::TZCLBindingSurfaceObjectItem(TCollection* ACollection) : TCollectionItem(ACollection) {
  auto* items = dynamic_cast<TOwnedCollection*>(ACollection);
  // The card gets its surface through the owner of the collection. If that owner is not a binding
  // surface, the card is created without one.
  FData = new TZCLBindingSurfaceSourceObject(items ? dynamic_cast<TZCLBindingSurface*>(items->GetOwner()) : nullptr);
}

TZCLBindingSurfaceObjectItem::~TZCLBindingSurfaceObjectItem() { Free(FData); }

void TZCLBindingSurfaceObjectItem::DeclareProperties(TClassDeclaration<TZCLBindingSurfaceObjectItem>& D) {
  D.Property(u"Data", &TZCLBindingSurfaceObjectItem::GetData, &TZCLBindingSurfaceObjectItem::SetData);
}

TZCLBindingSurfaceObjectItems::TZCLBindingSurfaceObjectItems(TZCLBindingSurface* AOwner)
    : TOwnedCollection(AOwner, TZCLBindingSurfaceObjectItem::StaticClass()), FSurface(AOwner) {}

// The bracket delays only the collection's own report. Setting a caption that is not empty also
// reaches the surface directly, through the card's Changed.
TZCLBindingSurfaceObjectItem* TZCLBindingSurfaceObjectItems::Add(const String& Caption) {
  BeginUpdate();
  auto* item = TCollection::Add<TZCLBindingSurfaceObjectItem>();
  item->GetData()->SetCaption(Caption);
  EndUpdate();
  return item;
}

// Returns the first match and sets Item to null when there is none. Searching for null finds the
// first card that has no component.
bool TZCLBindingSurfaceObjectItems::FindByComponent(TComponent* Component, TZCLBindingSurfaceObjectItem*& Item) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if ((*this)[i]->GetData()->GetComponent() == Component) {
      Item = (*this)[i];
      return true;
    }
  Item = nullptr;
  return false;
}

// Compares by address, so the target card or a card from another surface gives -1.
Integer TZCLBindingSurfaceObjectItems::IndexOfObject(const TZCLBindingSurfaceObject* Card) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if ((*this)[i]->GetData() == Card) return i;
  return -1;
}

void TZCLBindingSurfaceObjectItems::Update(TCollectionItem*) {
  if (FSurface && !FSurface->IsDestroying()) FSurface->FullRefresh();
}

// ---- links ------------------------------------------------------------------------------------

TZCLBindingSurfaceLink::TZCLBindingSurfaceLink(TZCLBindingSurface* AOwner, TZCLBindingSurfaceObject* ASourceObject,
                                               TZCLBindingSurfaceObjectProperty* ASourceProperty,
                                               TZCLBindingSurfaceObject* ATargetObject,
                                               TZCLBindingSurfaceObjectProperty* ATargetProperty)
    : FOwner(AOwner),
      FSourceObject(ASourceObject),
      FSourceProperty(ASourceProperty),
      FTargetObject(ATargetObject),
      FTargetProperty(ATargetProperty) {
  // Both end rows list the link without owning it by that alone. A row uses its list to delete its
  // links when it dies, and the layout uses it to spread several ends over the row's height.
  if (FSourceProperty) FSourceProperty->FLinks.push_back(this);
  if (FTargetProperty) FTargetProperty->FLinks.push_back(this);
}

TZCLBindingSurfaceLink::~TZCLBindingSurfaceLink() { Detach(); }

// Takes the link out of its rows and then out of the surface's list. When the deletion came
// through TZCLBindingSurfaceLinks::Delete, the link has already been extracted and the last step
// finds nothing to do.
void TZCLBindingSurfaceLink::Detach() {
  for (TZCLBindingSurfaceObjectProperty* row : {FSourceProperty, FTargetProperty})
    if (row) std::erase(row->FLinks, this);
  FSourceProperty = FTargetProperty = nullptr;
  // A link freed with its row must not stay listed.
  if (FOwner && FOwner->GetLinks() && FOwner->GetLinks()->IndexOf(this) >= 0) FOwner->GetLinks()->Extract(this);
}

// The answer to OnGetLinkDirection is cached, because Calculate asks for it on each layout and
// again whenever the hover or selection changes.
TZCLBindingSurfaceLinkDirections TZCLBindingSurfaceLink::GetDirections() {
  if (!FDirectionsKnown) {
    FDirections = FOwner->DoGetLinkDirection(this);
    FDirectionsKnown = true;
  }
  return FDirections;
}

// The state feeds into the line thickness, so a change of selection or of the hovered object must
// be followed by RecalculateLinkPaths.
bool TZCLBindingSurfaceLink::IsHighlighted() const {
  return FOwner->GetSelectedObject() == this || FOwner->GetHitTest()->HitObject == this;
}

void TZCLBindingSurfaceLink::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  FOwner->Invalidate();
}

// The union of the line's rectangles, or an empty rectangle before the first layout.
// IsTargetSideHit takes its dividing line from it.
TRect TZCLBindingSurfaceLink::GetBoundsRect() const {
  if (FSegments.empty()) return TRect();
  TRect r = FSegments[0];
  for (const TRect& s : FSegments)
    r = TRect(std::min(r.Left, s.Left), std::min(r.Top, s.Top), std::max(r.Right, s.Right),
              std::max(r.Bottom, s.Bottom));
  return r;
}

// Turns TargetY, SourceY and MiddleX, which the layout calculator has set, into rectangles. For an
// area from 100 to 300, TargetY 40, SourceY 100, MiddleX 150 and h = 1, these are (100, 39, 152,
// 41), (150, 40, 152, 100) and (150, 99, 300, 101). The front segment touches the target card and
// the back one the source card.
void TZCLBindingSurfaceLink::Calculate() {
  const Integer h = FOwner->ScaleValue(IsHighlighted() ? 4 : 2) / 2;
  const Integer a = FOwner->ScaleValue(4);
  const Integer L = FOwner->GetLinkArea().Left;
  const Integer Rt = FOwner->GetLinkArea().Right;
  FSegments.clear();
  // Ends no more than two grid steps apart are joined by one straight line at the target's height.
  // At 96 DPI, ends at 40 and 46 differ by 6, which is within 8, so the line runs at 40.
  if (std::abs(TargetY - SourceY) > 2 * FOwner->ScaleValue(4)) {
    FSegments.push_back(TRect(L, TargetY - h, MiddleX + 2 * h, TargetY + h));
    FSegments.push_back(TRect(MiddleX, std::min(TargetY, SourceY), MiddleX + 2 * h, std::max(TargetY, SourceY)));
    FSegments.push_back(TRect(MiddleX, SourceY - h, Rt, SourceY + h));
  } else {
    FSegments.push_back(TRect(L, TargetY - h, Rt, TargetY + h));
  }
  const TZCLBindingSurfaceLinkDirections directions = GetDirections();
  FStartFlare = TZCLBindingSurfaceFlare();
  FEndFlare = TZCLBindingSurfaceFlare();
  // The flare is narrow at the card and widens away from it. With a segment (100, 39, 152, 41) and
  // a = 4 its points are (100, 39), (100, 40), (104, 44) and (104, 35), and the segment is then
  // cut to start at 104.
  if (directions.Contains(ldToTarget)) {
    TRect& s = FSegments.front();
    FStartFlare.Points[0] = TPoint(s.Left, s.Top);
    FStartFlare.Points[1] = TPoint(s.Left, s.Bottom - 1);
    FStartFlare.Points[2] = TPoint(s.Left + a, s.Bottom - 1 + a);
    FStartFlare.Points[3] = TPoint(s.Left + a, s.Top - a);
    FStartFlare.Visible = true;
    s.Left += a;
  }
  // In a straight link the front and back segments are the same rectangle, so both cuts apply to
  // it. CalculateLinks goes on only if the area is wider than 2 * P + 2, which leaves something
  // between the two flares.
  if (directions.Contains(ldToSource)) {
    TRect& s = FSegments.back();
    FEndFlare.Points[0] = TPoint(s.Right, s.Top);
    FEndFlare.Points[1] = TPoint(s.Right, s.Bottom - 1);
    FEndFlare.Points[2] = TPoint(s.Right - a, s.Bottom - 1 + a);
    FEndFlare.Points[3] = TPoint(s.Right - a, s.Top - a);
    FEndFlare.Visible = true;
    s.Right -= a;
  }
}

TZCLBindingSurfaceLinks::TZCLBindingSurfaceLinks(TZCLBindingSurface* AOwner)
    : TZCLObjectList(false), FSurface(AOwner), FPalette(new TZCLColorList()) {
  OnChanged = TNotifyEvent(this, &TZCLBindingSurfaceLinks::ListChanged);
}

TZCLBindingSurfaceLinks::~TZCLBindingSurfaceLinks() {
  // The handler goes first, otherwise each link deleted below would ask the surface for a refresh.
  OnChanged = {};
  ClearLinks();
  Free(FPalette);
}

// No refresh while the surface is being destroyed or its updates are locked. CalculateLinks also
// unhooks this handler while it reorders the list.
void TZCLBindingSurfaceLinks::ListChanged(TObject*) {
  if (FSurface && !FSurface->IsDestroying() && !FSurface->IsUpdateLocked()) FSurface->FullRefresh();
}

// Layout reads both cards and both rows of a listed link, so none of the four may be null. The
// default colour value asks for the next palette colour, chosen before the new link is counted.
TZCLBindingSurfaceLink* TZCLBindingSurfaceLinks::Add(TZCLBindingSurfaceObject* SourceObject,
                                                     TZCLBindingSurfaceObject* TargetObject,
                                                     TZCLBindingSurfaceObjectProperty* SourceProperty,
                                                     TZCLBindingSurfaceObjectProperty* TargetProperty, TColor Color,
                                                     const String& Expression, const String& TextFormat) {
  auto* link = new TZCLBindingSurfaceLink(FSurface, SourceObject, SourceProperty, TargetObject, TargetProperty);
  link->SetColor(Color == BindingSurfaceDefaultLinkColor ? NextColor() : Color);
  link->SetExpression(Expression);
  link->SetTextFormat(TextFormat);
  // Listing comes last because the list's change report can lay out and draw the link at once.
  TZCLObjectList::Add(link);
  return link;
}

// A null card means that this end does not matter, and its index is then ignored: Find(T, nullptr,
// 2, -1) asks whether any link ends at row 2 of T. With both cards null, any listed link is a
// match.
bool TZCLBindingSurfaceLinks::Find(TZCLBindingSurfaceObject* TargetObject, TZCLBindingSurfaceObject* SourceObject,
                                   Integer TargetIndex, Integer SourceIndex) const {
  for (Integer i = 0; i < GetCount(); ++i) {
    TZCLBindingSurfaceLink* link = (*this)[i];
    if (TargetObject && (link->GetTargetObject() != TargetObject || link->GetTargetIndex() != TargetIndex)) continue;
    if (SourceObject && (link->GetSourceObject() != SourceObject || link->GetSourceIndex() != SourceIndex)) continue;
    return true;
  }
  return false;
}

void TZCLBindingSurfaceLinks::Delete(TZCLBindingSurfaceLink* Link) {
  // The rows are noted before the link is freed, since they are examined afterwards.
  TZCLBindingSurfaceObjectProperty* const rows[2] = {Link->GetSourceProperty(), Link->GetTargetProperty()};
  // Extracting first means the destructor no longer finds the link in the list. The destructor
  // then clears it from the rows, so the test for an empty row below sees the true state.
  if (IndexOf(Link) >= 0) Extract(Link);
  delete Link;
  // A greyed row is there for its links only: it goes with the last of them, and its card is
  // laid out and drawn again without it.
  if (FSurface && FSurface->IsDestroying()) return;
  for (TZCLBindingSurfaceObjectProperty* row : rows)
    if (row && !row->GetEnabled() && row->GetLinks().empty()) delete row;
}

// Works from the end of the list and raises neither OnCanRemoveLink nor OnRemoveLink.
void TZCLBindingSurfaceLinks::ClearLinks() {
  while (GetCount() > 0) Delete((*this)[GetCount() - 1]);
}

bool TZCLBindingSurfaceLinks::IsColorUsed(TColor Color) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if ((*this)[i]->GetColor() == Color) return true;
  return false;
}

TColor TZCLBindingSurfaceLinks::NextColor() const {
  const Integer size = FPalette->GetCount();
  // An empty palette needs its own answer, because the index below is taken modulo the size.
  if (size == 0) return 0x800000;
  // The search starts at the number of links and moves up past colours in use. With 8 colours and
  // 3 links on colours 0, 2 and 3, index 3 is taken and index 4 is returned. With 10 links the
  // loop does not run, and 10 % 8 gives colour 2 whether it is in use or not.
  Integer i = GetCount();
  TColor color = (*FPalette)[i % size];
  while (IsColorUsed(color) && i + 1 < std::max(size, GetCount())) {
    ++i;
    color = (*FPalette)[i % size];
  }
  return color;
}

// Links that already exist keep their colour; the new palette affects later calls of NextColor.
void TZCLBindingSurfaceLinks::RebuildPalette() {
  FPalette->Populate(FSurface->GetStyle()->GetColorLinkBaseColor()->GetAsColor());
}

// ---- hit test ---------------------------------------------------------------------------------

void TZCLBindingSurfaceHitTest::Reset() {
  HitObject = nullptr;
  // Zero is also the index of the first row, so HitPart means something only together with
  // HitObject.
  HitPart = 0;
}

// The target is tested first, then the sources up to the first hit. Links come last and replace a
// card that was hit, which matches DrawContent, where they are painted over the cards.
void TZCLBindingSurfaceHitTest::Calculate(const TPoint& P) {
  Reset();
  HitPoint = P;
  FOwner->GetTarget()->CalculateHitTest(this);
  TZCLBindingSurfaceObjectItems* sources = FOwner->GetSources();
  for (Integer i = 0; i < sources->GetCount() && !HitObject; ++i) sources->Card(i)->CalculateHitTest(this);
  TZCLBindingSurfaceLinks* links = FOwner->GetLinks();
  for (Integer i = 0; i < links->GetCount(); ++i) {
    TZCLBindingSurfaceLink* link = (*links)[i];
    for (TRect s : link->GetSegments()) {
      // The margin makes a thin line easier to catch: a segment from 39 to 41 reacts from 35 to
      // 45.
      s.Inflate(4, 4);
      if (s.Contains(P)) {
        HitObject = link;
        // This leaves only the loop over the segments, so where links overlap the later one wins,
        // which is also the one drawn on top.
        break;
      }
    }
  }
}

bool TZCLBindingSurfaceHitTest::HitAtObject() const { return dynamic_cast<TZCLBindingSurfaceObject*>(HitObject); }
bool TZCLBindingSurfaceHitTest::HitAtLink() const { return dynamic_cast<TZCLBindingSurfaceLink*>(HitObject); }
TZCLBindingSurfaceObject* TZCLBindingSurfaceHitTest::GetHitObject() const {
  return dynamic_cast<TZCLBindingSurfaceObject*>(HitObject);
}
TZCLBindingSurfaceLink* TZCLBindingSurfaceHitTest::GetHitLink() const {
  return dynamic_cast<TZCLBindingSurfaceLink*>(HitObject);
}

// Null for a link, an empty spot, the caption and the remove button, so callers can use the result
// as a test for a row.
TZCLBindingSurfaceObjectProperty* TZCLBindingSurfaceHitTest::GetHitProperty() const {
  TZCLBindingSurfaceObject* card = GetHitObject();
  if (!card || HitPart < 0 || HitPart >= card->GetProperties()->GetCount()) return nullptr;
  return (*card->GetProperties())[HitPart];
}

bool TZCLBindingSurfaceHitTest::IsTargetSideHit() const {
  TZCLBindingSurfaceLink* link = GetHitLink();
  if (!link) return false;
  const TRect r = link->GetBoundsRect();
  // The target card stands at the left, so the left half of the link belongs to its end. For a
  // link from 100 to 300, an X of 200 still counts as the target side.
  return HitPoint.X <= (r.Left + r.Right) / 2;
}

// ---- layout calculator ------------------------------------------------------------------------

std::vector<Integer> TZCLBindingSurfaceLayoutCalculator::CandidateColumns(Integer C) {
  // Lists columns from the middle outwards by repeated halving. For C = 16 the order is 8, then 4
  // and 12, then 2, 6, 10 and 14, then the odd columns from 1 to 15, and last 0. A C below 2 gives
  // an empty list.
  const Integer half = C / 2;
  std::vector<Integer> result(size_t(half * 2), 0);
  if (result.empty()) return result;
  result[0] = half;
  size_t filled = 1;
  size_t generationStart = 0;
  Integer step = half / 2;
  // One pass handles one generation: each column found in the previous pass yields a neighbour on
  // either side, and the distance is then halved. Slots that stay unfilled keep 0, which is a
  // valid column.
  while (step > 0 && filled < result.size()) {
    const size_t generationEnd = filled;
    for (size_t i = generationStart; i < generationEnd && filled < result.size(); ++i) {
      result[filled++] = result[i] - step;
      if (filled < result.size()) result[filled++] = result[i] + step;
    }
    generationStart = generationEnd;
    step /= 2;
  }
  return result;
}

// Routes the links over a grid with rows P high. Each link runs along its source row to some
// column, down or up that column, and along its target row. Links are placed in the order given,
// and later ones avoid the cells of earlier ones where they can.
void TZCLBindingSurfaceLayoutCalculator::Calculate(const std::vector<TZCLBindingSurfaceLink*>& Links, const TRect& A,
                                                   Integer P) {
  struct TRecord {
    Integer Source, Target;
    Single Fraction;
  };
  auto rowOf = [&](TZCLBindingSurfaceObject* card, TZCLBindingSurfaceObjectProperty* row,
                   TZCLBindingSurfaceLink* link) {
    const std::vector<TZCLBindingSurfaceLink*>& list = row->GetLinks();
    const Integer n = Integer(list.size());
    const Integer k = Integer(std::find(list.begin(), list.end(), link) - list.begin()) + 1;
    // The ends of n links share a row at equal distances. For a row at 40 that is 20 high with 3
    // links, the first end lies at 40 + 20 * 1 / 4 = 45. With A.Top = 10 and P = 4 this is grid
    // row 35 / 4 = 8.
    const Integer y = card->GetPropertyRect(row->GetIndex()).Top + MulDiv(k, card->GetRowHeight(), n + 1);
    return std::max(0, (y - A.Top) / P);
  };
  std::vector<TRecord> records;
  Integer rows = 0;
  for (TZCLBindingSurfaceLink* link : Links) {
    TRecord r{rowOf(link->GetSourceObject(), link->GetSourceProperty(), link),
              rowOf(link->GetTargetObject(), link->GetTargetProperty(), link), 0.5f};
    // Keeps the grid tall enough for the lowest end of any link.
    rows = std::max({rows, r.Source + 1, r.Target + 1});
    records.push_back(r);
  }
  // Columns are 2 * P wide unless there are more links than that allows. A width of 200 with P = 4
  // gives 25 columns, but 40 links give 40 narrower ones.
  const Integer C = std::max(A.Width() / (2 * P), Integer(Links.size()));
  std::vector<Integer> grid(size_t(rows) * size_t(std::max(C, 1)), 0);
  auto cell = [&](Integer r, Integer c) -> Integer& { return grid[size_t(r) * size_t(C) + size_t(c)]; };
  const std::vector<Integer> candidates = CandidateColumns(C);
  Integer ordinal = 0;
  for (TRecord& r : records) {
    // Numbering starts at 1, since 0 marks a free cell.
    ++ordinal;
    const Integer lo = std::min(r.Source, r.Target), hi = std::max(r.Source, r.Target);
    Integer best = -1, bestCost = 0;
    for (Integer c : candidates) {
      // The cost sums the numbers stored in the cells along the three stretches of the path. A
      // free cell adds nothing, and a cell taken by a later link weighs more than one taken by an
      // earlier link.
      Integer cost = 0;
      for (Integer x = 0; x < c; ++x) cost += cell(r.Source, x);
      for (Integer y = lo; y <= hi; ++y) cost += cell(y, c);
      for (Integer x = c; x < C; ++x) cost += cell(r.Target, x);
      // The strict comparison keeps the earlier candidate on a tie, so a link tends towards the
      // middle of the area.
      if (best < 0 || cost < bestCost) {
        best = c;
        bestCost = cost;
      }
      // A path without any occupied cell cannot be beaten, so the search ends.
      if (cost == 0) break;
    }
    // Too narrow for two columns: the vertical stands mid-area.
    if (best < 0) continue;
    // The chosen path is marked for the links that follow, and cells shared with an earlier link
    // take the new number.
    for (Integer x = 0; x < best; ++x) cell(r.Source, x) = ordinal;
    for (Integer y = lo; y <= hi; ++y) cell(y, best) = ordinal;
    for (Integer x = best; x < C; ++x) cell(r.Target, x) = ordinal;
    // Grid columns count from the source side, which is at the right on screen, so the share of
    // the width is mirrored. Column 4 of 16 becomes 0.75, a vertical nearer to the source cards.
    r.Fraction = 1.0f - Single(best) / Single(C);
  }
  for (size_t i = 0; i < Links.size(); ++i) {
    TZCLBindingSurfaceLink* link = Links[i];
    // The ends come back as whole grid steps, so TargetY and SourceY can lie up to P - 1 pixels
    // above the exact point in the row.
    link->TargetY = records[i].Target * P + A.Top;
    link->SourceY = records[i].Source * P + A.Top;
    // With A.Left = 110, a width of 180 and a fraction of 0.75, the vertical stands at 110 + 135 =
    // 245.
    link->MiddleX = A.Left + Integer(std::nearbyint(Single(A.Width()) * records[i].Fraction));
  }
}

// ---- view info and sub-class -------------------------------------------------------------------

TZCLBindingSurface* TZCLBindingSurfaceSubClassViewInfo::GetSurface() const {
  // The cast is unchecked, so this view info may only serve a sub-class whose owner is a binding
  // surface.
  return static_cast<TZCLBindingSurface*>(static_cast<TComponent*>(FSubClass)->GetOwner());
}

// Cards have to be placed before links, because the link area and the row rectangles come from the
// card bounds.
void TZCLBindingSurfaceSubClassViewInfo::CalculateContentLayout() {
  TZCLBindingSurface* surface = GetSurface();
  surface->CalculateCards();
  surface->CalculateLinks();
  TZCLBindingSurfaceObjectItems* sources = surface->GetSources();
  Integer height = surface->GetTarget()->GetBounds().Bottom;
  if (sources->GetCount() > 0)
    height = std::max(height,
                      sources->Card(sources->GetCount() - 1)->GetBounds().Bottom - sources->Card(0)->GetBounds().Top);
  // Card bounds are scrolled: the content height counts from the unscrolled top.
  FContentSize = TSize(FClientBounds.Width(), height + FViewport.Y - FClientBounds.Top + 4);
}

// Card and link coordinates already contain the scroll position, so scrolling computes them again
// instead of shifting the canvas.
void TZCLBindingSurfaceSubClassViewInfo::ViewportChanged(Integer DeltaX, Integer DeltaY) {
  inherited::ViewportChanged(DeltaX, DeltaY);
  GetSurface()->CalculateCards();
  GetSurface()->CalculateLinks();
  GetSurface()->Invalidate();
}

// Paints the source cards, the target, the links and lastly the drag feedback. Only source cards
// get a selection frame here: ValidateItem does not accept the target, and a selected link shows
// by its thickness.
void TZCLBindingSurfaceSubClassViewInfo::DrawContent(TCanvas* Canvas) {
  TZCLBindingSurface* surface = GetSurface();
  TZCLBindingSurfaceObjectItems* sources = surface->GetSources();
  for (Integer i = 0; i < sources->GetCount(); ++i) {
    TZCLBindingSurfaceSourceObject* card = sources->Card(i);
    card->Draw(Canvas);
    if (surface->GetSelectedObject() == card) surface->GetStyle()->DrawSelection(Canvas, card->GetBounds());
  }
  surface->GetTarget()->Draw(Canvas);
  TZCLBindingSurfaceLinks* links = surface->GetLinks();
  for (Integer i = 0; i < links->GetCount(); ++i) {
    TZCLBindingSurfaceLink* link = (*links)[i];
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->GetBrush()->SetColor(link->GetColor());
    for (const TRect& s : link->GetSegments()) Canvas->FillRect(s);
    // Polygon draws its outline with the pen and its inside with the brush, so both need the
    // link's colour.
    Canvas->GetPen()->SetColor(link->GetColor());
    Canvas->GetPen()->SetWidth(1);
    for (const TZCLBindingSurfaceFlare* f : {&link->GetStartFlare(), &link->GetEndFlare()})
      if (f->Visible) Canvas->Polygon(std::vector<TPoint>(f->Points, f->Points + 4));
  }
  surface->DrawDragFeedback(Canvas);
}

TZCLCompoundControlCustomViewInfo* TZCLBindingSurfaceSubClass::CreateViewInfo() {
  return new TZCLBindingSurfaceSubClassViewInfo(this);
}

void TZCLBindingSurfaceSubClass::ProcessChanges(TZCLCompoundControlChanges Flags) { inherited::ProcessChanges(Flags); }

void TZCLBindingSurfaceSubClass::ProcessMouseDblClick(TMouseButton Button, TShiftState Shift) {
  inherited::ProcessMouseDblClick(Button, Shift);
  auto* surface = static_cast<TZCLBindingSurface*>(GetOwner());
  // The event is limited to double clicks that the compound control's hit test assigns to this
  // view info itself, not to another of its parts.
  if (GetHitTest()->HitObject == FViewInfo && surface->OnDblClick) surface->OnDblClick(surface);
}

// ---- the control ------------------------------------------------------------------------------

TZCLBindingSurface::TZCLBindingSurface(TComponent* AOwner) : TZCLCompoundControl(AOwner), TDragDropSupport(this) {
  SetFocusOnClick(true);
  SetDoubleBuffered(true);
  SetControlStyle(GetControlStyle() + TControlStyle{csAcceptsControls});
  // The timer belongs to dragging: DragOver switches it on near the top and bottom edges, and
  // DoEndDrag switches it off.
  FDragTimer = new TZCLTimer(TNotifyEvent(this, &TZCLBindingSurface::DragTimerTick), 100, false);
  FOptionsBehavior = new TZCLBindingSurfaceOptionsBehavior(this);
  FOptionsView = new TZCLBindingSurfaceOptionsView(this);
  FHitTest = new TZCLBindingSurfaceHitTest(this);
  FSources = new TZCLBindingSurfaceObjectItems(this);
  FTarget = new TZCLBindingSurfaceObject(this);
  FLinks = new TZCLBindingSurfaceLinks(this);
  // The parts exist by now, which matters because a change of bounds lays out the cards. The style
  // is created only in AfterConstruction, and FullRefresh returns early until then.
  SetBounds(GetLeft(), GetTop(), 400, 300);
}

TZCLBindingSurface::~TZCLBindingSurface() {
  FDestroying = true;
  Free(FDragTimer);
  // Links are freed while the cards still exist, because detaching a link edits the lists of its
  // rows. The null pointer afterwards tells the cards that no links are left to remove.
  Free(FLinks);
  FLinks = nullptr;
  Free(FOptionsBehavior);
  Free(FOptionsView);
  Free(FHitTest);
  // UpdateHitTest checks this pointer, so a late call finds null and returns.
  FHitTest = nullptr;
  Free(FDragHitTest);
  Free(FSources);
  Free(FTarget);
  Free(FStyle);
}

void TZCLBindingSurface::AfterConstruction() {
  // The style comes first: the palette is built from its base colour, and FullRefresh does nothing
  // without it.
  FStyle = Create<TZCLStyleBindingSurface>(static_cast<TObject*>(this));
  inherited::AfterConstruction();
  FLinks->RebuildPalette();
  FullRefresh();
}

void TZCLBindingSurface::BeforeDestruction() {
  FDestroying = true;
  // A drag is ended while the timer and the drag hit test that DoEndDrag works on still exist.
  if (Dragging()) EndDrag(false);
  inherited::BeforeDestruction();
}

TZCLCompoundControlSubClass* TZCLBindingSurface::CreateSubClass() { return Create<TZCLBindingSurfaceSubClass>(this); }

TZCLBindingSurfaceSubClassViewInfo* TZCLBindingSurface::GetViewInfo() const {
  return FSubClass ? static_cast<TZCLBindingSurfaceSubClassViewInfo*>(FSubClass->GetViewInfo()) : nullptr;
}

Integer TZCLBindingSurface::ScaleValue(Integer Value) const {
  return ScaleByDPI(Value, const_cast<TZCLBindingSurface*>(this)->GetCurrentPPI());
}

TPoint TZCLBindingSurface::GetViewport() const {
  TZCLBindingSurfaceSubClassViewInfo* info = GetViewInfo();
  return info ? info->GetViewport() : TPoint();
}

void TZCLBindingSurface::SetViewport(const TPoint& Value) {
  if (TZCLBindingSurfaceSubClassViewInfo* info = GetViewInfo()) info->SetViewport(Value);
}

// The common way to a new layout. The tests cover the time before the style exists and the
// teardown, when a part may already be gone.
void TZCLBindingSurface::FullRefresh() {
  if (FDestroying || !FSubClass || !FLinks || !FStyle) return;
  FSubClass->FullRefresh();
  Invalidate();
}

// The borders enter into GetContentOffset, so the bounds are worked out before the content is
// refreshed.
void TZCLBindingSurface::SetBorders(TZCLBorders Value) {
  if (FBorders == Value) return;
  FBorders = Value;
  BoundsChanged();
  FullRefresh();
}

TRect TZCLBindingSurface::GetContentOffset() { return BindingCardsContentOffset(FBorders, GetCurrentPPI()); }

// Places the target at the left and the sources at the right, with the link area between them. For
// bounds 600 wide at 96 DPI and a card width of 200, the target covers 2 to 202, the sources 398
// to 598, and the links get 202 to 398.
void TZCLBindingSurface::CalculateCards() {
  TZCLBindingSurfaceSubClassViewInfo* info = GetViewInfo();
  if (!info || !FTarget || !FSources) return;
  TRect R = info->GetBounds();
  R.Inflate(-ScaleValue(2), -ScaleValue(2));
  if (info->VisibleScrollBars() & 2) R.Right -= ScaleValue(FOptionsView->GetIndentBetweenCards());
  const TPoint viewport = info->GetViewport();
  // The scroll position goes into the bounds themselves, so drawing and hit testing use the
  // coordinates without converting them.
  R.Offset(-viewport.X, -viewport.Y);
  const Integer W = ScaleValue(FOptionsView->GetCardWidth());
  const Integer G = ScaleValue(FOptionsView->GetIndentBetweenCards());
  // CalculateHeight is evaluated before SetBounds runs, so the row height is current when the
  // inner rectangles are derived.
  FTarget->SetBounds(TRect(R.Left, R.Top, R.Left + W, R.Top + FTarget->CalculateHeight()));
  // The bottom is provisional; it is set once the height of the source column is known.
  FLinkArea = TRect(FTarget->GetBounds().Right, FTarget->GetBounds().Top, R.Right - W, R.Top);
  Integer y = R.Top;
  for (Integer i = 0; i < FSources->GetCount(); ++i) {
    TZCLBindingSurfaceSourceObject* card = FSources->Card(i);
    const Integer h = card->CalculateHeight();
    card->SetBounds(TRect(R.Right - W, y, R.Right, y + h));
    y += h + G;
  }
  // y has moved past the last card and its gap: cards 84 and 44 high from 2 with a gap of 8 give
  // 146. Without source cards y still equals the top, the area has no height, and CalculateLinks
  // stops.
  FLinkArea.Bottom = y;
}

void TZCLBindingSurface::CalculateLinks() {
  if (!FLinks || FLinks->GetCount() == 0) return;
  const Integer P = ScaleValue(4);
  const Integer M = 2 * P + 2;
  // At 96 DPI the margin is 10. An area no wider or no higher than that gets no routing, and the
  // links keep the rectangles they had.
  if (M >= FLinkArea.Width() || M >= FLinkArea.Height()) return;
  std::vector<TZCLBindingSurfaceLink*> links;
  for (Integer i = 0; i < FLinks->GetCount(); ++i) links.push_back((*FLinks)[i]);
  // Sorted by source card, source row and target row, so neighbouring links are routed one after
  // another. Links equal in all three keep their order.
  std::stable_sort(links.begin(), links.end(), [](TZCLBindingSurfaceLink* a, TZCLBindingSurfaceLink* b) {
    const Integer ai = a->GetSourceObject()->GetIndex(), bi = b->GetSourceObject()->GetIndex();
    if (ai != bi) return ai < bi;
    if (a->GetSourceIndex() != b->GetSourceIndex()) return a->GetSourceIndex() < b->GetSourceIndex();
    return a->GetTargetIndex() < b->GetTargetIndex();
  });
  // The list keeps the sorted order, without change reports.
  const TNotifyEvent saved = FLinks->OnChanged;
  // With the handler in place each SetItems could start a refresh, which would come back here
  // before the list is complete.
  FLinks->OnChanged = {};
  for (Integer i = 0; i < Integer(links.size()); ++i) FLinks->SetItems(i, links[size_t(i)]);
  FLinks->OnChanged = saved;
  TRect A = FLinkArea;
  // The inset keeps the verticals clear of the flares at the cards, which are P long while the
  // margin is 2 * P + 2.
  A.Left += M;
  A.Right -= M;
  TZCLBindingSurfaceLayoutCalculator::Calculate(links, A, P);
  for (TZCLBindingSurfaceLink* link : links) link->Calculate();
}

// For a change of thickness only: the ends and the vertical stay where the last layout put them,
// and just the rectangles are rebuilt.
void TZCLBindingSurface::RecalculateLinkPaths() {
  for (Integer i = 0; i < FLinks->GetCount(); ++i) (*FLinks)[i]->Calculate();
  Invalidate();
}

TObject* TZCLBindingSurface::ValidateItem(TObject* Item) const {
  // By identity only: the item may have been freed already.
  if (!Item) return nullptr;
  for (Integer i = 0; i < FLinks->GetCount(); ++i)
    if (static_cast<TObject*>((*FLinks)[i]) == Item) return Item;
  // The target card is in neither list, so pressing it clears the selection.
  for (Integer i = 0; i < FSources->GetCount(); ++i)
    if (static_cast<TObject*>((*FSources)[i]->GetData()) == Item) return Item;
  return nullptr;
}

// A value that is no longer listed turns into null. The event is raised only on a real change, and
// the paths are rebuilt because a selected link is thicker.
void TZCLBindingSurface::SetSelectedObject(TObject* Value) {
  Value = ValidateItem(Value);
  if (Value == FSelectedObject) return;
  FSelectedObject = Value;
  DoSelectionChanged();
  RecalculateLinkPaths();
}

void TZCLBindingSurface::RemoveItem(TObject* Item) {
  if (auto* link = dynamic_cast<TZCLBindingSurfaceLink*>(Item)) {
    if (FLinks->IndexOf(link) < 0 || !DoCanRemoveLink(link)) return;
    // The event comes while the link is still listed and attached, so a handler can read both
    // ends.
    DoRemoveLink(link);
    // The selection is cleared before the deletion, so FSelectedObject does not point at a freed
    // link.
    if (FSelectedObject == link) SetSelectedObject(nullptr);
    FLinks->Delete(link);
  } else if (auto* card = dynamic_cast<TZCLBindingSurfaceObject*>(Item)) {
    // The target card is not in the source list, so its index is -1 and it stays.
    const Integer index = FSources->IndexOfObject(card);
    if (index < 0 || !DoCanRemoveObject(card)) return;
    if (FSelectedObject == card) SetSelectedObject(nullptr);
    FSources->Delete(index);
  }
}

// Links may go unless the handler says otherwise.
bool TZCLBindingSurface::DoCanRemoveLink(TZCLBindingSurfaceLink* Link) {
  bool allow = true;
  if (OnCanRemoveLink) OnCanRemoveLink(this, Link, allow);
  return allow;
}

// The card's own state is only the starting value: a handler can forbid the removal of a removable
// card or permit that of another.
bool TZCLBindingSurface::DoCanRemoveObject(TZCLBindingSurfaceObject* Card) {
  bool allow = Card->IsRemovable();
  if (OnCanRemoveObject) OnCanRemoveObject(this, Card, allow);
  return allow;
}

void TZCLBindingSurface::DoCreateLink(TZCLBindingSurfaceLink* Link) {
  if (OnCreateLink) OnCreateLink(this, Link);
}

// Without a handler the set stays empty, and the link is drawn as a plain line without flares.
TZCLBindingSurfaceLinkDirections TZCLBindingSurface::DoGetLinkDirection(TZCLBindingSurfaceLink* Link) {
  TZCLBindingSurfaceLinkDirections directions;
  if (OnGetLinkDirection) OnGetLinkDirection(this, Link, directions);
  return directions;
}

void TZCLBindingSurface::DoRemoveLink(TZCLBindingSurfaceLink* Link) {
  if (OnRemoveLink) OnRemoveLink(this, Link);
}

void TZCLBindingSurface::DoSelectionChanged() {
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void TZCLBindingSurface::DoUpdateLink(TZCLBindingSurfaceLink* Link) {
  if (OnUpdateLink) OnUpdateLink(this, Link);
}

void TZCLBindingSurface::UpdateHitTest(Integer X, Integer Y, bool CancelHint) {
  if (!FHitTest) return;
  // The old pointer is compared by address and not followed.
  const TObject* oldObject = FHitTest->HitObject;
  const Integer oldPart = FHitTest->HitPart;
  FHitTest->Calculate(TPoint(X, Y));
  // The application keeps one hint for the whole control while the pointer stays inside it: a
  // card, row or link of its own needs the hint asked again.
  if (CancelHint && (FHitTest->HitObject != oldObject || FHitTest->HitPart != oldPart) && Application)
    Application->CancelHint();
  // Moving between parts of one card changes no line, so the paths are rebuilt only when the
  // object differs.
  if (FHitTest->HitObject != oldObject) RecalculateLinkPaths();
}

// The mode is derived and not stored. FDragHitTest exists while a drag runs, and the origin in
// FHitTest decides: a row or a link means linking, any other part of a card means moving the card.
TZCLBindingSurfaceDragMode TZCLBindingSurface::GetDragMode() const {
  if (!FDragHitTest) return bsdmNone;
  if (FHitTest->HitAtLink() || FHitTest->HitAtRow()) return bsdmLink;
  if (FHitTest->HitAtObject()) return bsdmCard;
  return bsdmNone;
}

// Covers two cases: joining two rows, in either drag direction, and moving one end of an existing
// link to another row. Starting and ending on the same object is refused at once.
bool TZCLBindingSurface::CanCreateLink(TZCLBindingSurfaceHitTest* Origin, TZCLBindingSurfaceHitTest* Current) const {
  if (!Origin || !Current || Origin->HitObject == Current->HitObject) return false;
  const TZCLBindingSurfaceLinkMode mode = FOptionsBehavior->GetLinkMode();
  auto disabledRow = [](TZCLBindingSurfaceHitTest* H) {
    TZCLBindingSurfaceObjectProperty* row = H->GetHitProperty();
    return row && !row->GetEnabled();
  };
  if (disabledRow(Current)) return false;
  if (Origin->HitAtRow() && Current->HitAtRow()) {
    if (disabledRow(Origin)) return false;
    TZCLBindingSurfaceObject* a = Origin->GetHitObject();
    TZCLBindingSurfaceObject* b = Current->GetHitObject();
    // One row must belong to the target and the other to a source card.
    if (a->IsSource() == b->IsSource()) return false;
    // From here on the roles are fixed whichever side the drag came from: S and s are the source
    // card and row, T and t the target's.
    TZCLBindingSurfaceObject* S = a->IsSource() ? a : b;
    TZCLBindingSurfaceObject* T = a->IsSource() ? b : a;
    const Integer s = a->IsSource() ? Origin->HitPart : Current->HitPart;
    const Integer t = a->IsSource() ? Current->HitPart : Origin->HitPart;
    switch (mode) {
      case lmOneToMany:
        // A source row may feed many target rows, but a target row takes one link. If row 2 of the
        // target is connected, no further source can be dropped on it.
        return !FLinks->Find(T, nullptr, t, -1);
      case lmManyToMany:
        // Only an exact repeat of the same pair is refused.
        return !FLinks->Find(T, S, t, s);
      case lmOneToOne:
        // Both rows must be free of links.
        return !FLinks->Find(T, nullptr, t, -1) && !FLinks->Find(nullptr, S, -1, s);
    }
    return false;
  }
  TZCLBindingSurfaceLink* link = Origin->GetHitLink();
  if (!link || !Current->HitAtRow()) return false;
  TZCLBindingSurfaceObject* card = Current->GetHitObject();
  const Integer row = Current->HitPart;
  // The end nearer to the press is the one that moves. The target end needs a target row other
  // than its present one, free in the stricter modes; with lmManyToMany only the resulting pair
  // must be new.
  if (Origin->IsTargetSideHit()) {
    if (card->IsSource() || (card == link->GetTargetObject() && row == link->GetTargetIndex())) return false;
    if (mode == lmManyToMany) return !FLinks->Find(card, link->GetSourceObject(), row, link->GetSourceIndex());
    return !FLinks->Find(card, nullptr, row, -1);
  }
  if (!card->IsSource() || (card == link->GetSourceObject() && row == link->GetSourceIndex())) return false;
  // In one-to-one mode the new source row must have no link at all. Otherwise it is enough that
  // the pair does not exist yet, since the target row is already held by the link being moved.
  if (mode == lmOneToOne) return !FLinks->Find(nullptr, card, -1, row);
  return !FLinks->Find(link->GetTargetObject(), card, link->GetTargetIndex(), row);
}

bool TZCLBindingSurface::CanMoveCard(TZCLBindingSurfaceHitTest* Origin, TZCLBindingSurfaceHitTest* Current) const {
  if (!Origin || !Current || !Origin->HitAtObject() || !Current->HitAtObject()) return false;
  TZCLBindingSurfaceObject* a = Origin->GetHitObject();
  TZCLBindingSurfaceObject* b = Current->GetHitObject();
  // Only source cards can be moved, and only onto another source card.
  return a != b && FSources->IndexOfObject(a) >= 0 && b->IsSource();
}

bool TZCLBindingSurface::IsPropertyHighlighted(TZCLBindingSurfaceObject* Card, Integer Index) const {
  if (GetDragMode() != bsdmLink) return false;
  // Marks the row where the drag began and the row under the pointer. When a link is being
  // dragged, the origin is no card, so just the second one can match.
  for (TZCLBindingSurfaceHitTest* test : {FHitTest, FDragHitTest})
    if (test->GetHitObject() == Card && test->HitPart == Index) return true;
  return false;
}

void TZCLBindingSurface::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  UpdateHitTest(X, Y);
  SetSelectedObject(FHitTest->HitObject);
  // Any button selects, but only a single left press can begin a drag.
  if (Button != TMouseButton::Left || Shift.Contains(ssDouble)) return;
  bool drag = false;
  if (TZCLBindingSurfaceObject* card = FHitTest->GetHitObject()) {
    // A press on the remove button starts no drag, which leaves the release to MouseUp.
    if (FHitTest->HitPart != bshpRemoveButton) {
      FDragOrigin = TPoint(X, Y);
      drag = card != nullptr;
    }
  } else if (TZCLBindingSurfaceLink* link = FHitTest->GetHitLink()) {
    const std::vector<TRect>& segments = link->GetSegments();
    if (!segments.empty()) {
      // The rubber line hangs on the end that stays: when the target end is grabbed it starts at
      // the source end, and the other way round.
      FDragOrigin = FHitTest->IsTargetSideHit() ? TPoint(segments.back().Right, segments.back().Bottom)
                                                : TPoint(segments.front().Left, segments.front().Top);
      drag = true;
    }
  }
  if (drag) {
    // Remembered so that the line's start can follow the content if the view scrolls during the
    // drag.
    FDragStartViewport = GetViewport();
    BeginDrag(false);
  }
}

void TZCLBindingSurface::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  // The hit test is the drag's origin from the press on: the moves before the drag threshold
  // would otherwise move the origin onto a neighbouring row.
  if (!Dragging()) UpdateHitTest(X, Y);
}

void TZCLBindingSurface::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // The button acts on release, so the hit test has to describe the release point and not the
  // press.
  UpdateHitTest(X, Y);
  if (FHitTest->HitAtObject() && FHitTest->HitPart == bshpRemoveButton && DoCanRemoveObject(FHitTest->GetHitObject()))
    RemoveItem(FHitTest->GetHitObject());
}

void TZCLBindingSurface::MouseLeave() {
  inherited::MouseLeave();
  // A point outside the control clears the hover state. During a drag the origin must survive the
  // pointer leaving.
  if (!Dragging()) UpdateHitTest(-1, -1);
}

void TZCLBindingSurface::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == VK_DELETE) DeleteSelected();
}

// One call moves the view by 20 pixels regardless of the scale. The timed scrolling of a drag
// arrives here as well, through the wheel message it sends.
bool TZCLBindingSurface::MouseWheel(TMouseWheelDirection Direction, TShiftState, const TPoint&) {
  TPoint viewport = GetViewport();
  viewport.Y += Direction == mwdDown ? 20 : -20;
  SetViewport(viewport);
  return true;
}

TCursor TZCLBindingSurface::GetCursor(const TPoint& P) {
  if (!Dragging()) UpdateHitTest(P.X, P.Y);
  if (FHitTest->HitAtObject() && FHitTest->HitPart == bshpRemoveButton) return crHandPoint;
  return inherited::GetCursor(P);
}

String TZCLBindingSurface::GetHintAt(const TPoint& P) {
  // A drag, pending or running, shows no hint and keeps its origin.
  if (Dragging()) return String();
  // Asked while the hint is being shown: cancelling it here would drop the hint it answers.
  UpdateHitTest(P.X, P.Y, false);
  String hint;
  // The caption is only the suggestion. The handler is asked for other places too, with an empty
  // hint, and can set its own.
  if (FHitTest->HitAtObject() && FHitTest->HitPart == bshpCaption) hint = FHitTest->GetHitObject()->GetCaption();
  if (OnGetHint) OnGetHint(this, FHitTest, hint);
  return hint;
}

void TZCLBindingSurface::DoGetHint(const TPoint& Point, String& Hint) { Hint = GetHintAt(Point); }

void TZCLBindingSurface::Paint() {
  // The background and borders go first, so that what the base class paints lies over them.
  FStyle->Draw(GetCanvas(), GetClientRect(), GetTransparent(), FBorders);
  inherited::Paint();
}

void TZCLBindingSurface::BoundsChanged() {
  if (FDestroying) return;
  inherited::BoundsChanged();
  CalculateCards();
  CalculateLinks();
  // Passing the present selection through the setter again checks it against the lists, and drops
  // it if the item has gone.
  SetSelectedObject(FSelectedObject);
}

void TZCLBindingSurface::ResourceChanged() {
  // The palette is derived from a style colour, so it is rebuilt before the base class reacts to
  // the changed resources.
  if (FLinks && FStyle) FLinks->RebuildPalette();
  inherited::ResourceChanged();
}

void TZCLBindingSurface::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The cards are not registered themselves; the surface passes the message on so that they can
  // forget the component. Both members are tested because they may not exist when a notification
  // arrives.
  if (FTarget) FTarget->Notification(AComponent, Operation);
  if (FSources)
    for (Integer i = 0; i < FSources->GetCount(); ++i) FSources->Card(i)->Notification(AComponent, Operation);
}

// ---- dragging ---------------------------------------------------------------------------------

void TZCLBindingSurface::DoStartDrag() {
  Free(FDragHitTest);
  // From here until DoEndDrag frees it, this object makes GetDragMode report a drag.
  FDragHitTest = new TZCLBindingSurfaceHitTest(this);
  FDragHitTest->Calculate(FDragOrigin);
  // A link being moved keeps its colour for the rubber line, and a new one shows the palette
  // colour that is next in turn.
  FNewLinkColor = FHitTest->HitAtLink() ? FHitTest->GetHitLink()->GetColor() : FLinks->NextColor();
  TDragDropSupport::DoStartDrag();
}

void TZCLBindingSurface::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  if (!FDragHitTest || Source != this) {
    TDragDropSupport::DragOver(Source, X, Y, State, Accept);
    return;
  }
  FDragHitTest->Calculate(TPoint(X, Y));
  const TRect client = GetClientRect();
  TRect inner = client;
  inner.Inflate(0, -ScaleValue(50));
  // A band of 50 scaled pixels at the top and bottom scrolls the view. In a client area 300 high
  // at 96 DPI, Y = 30 scrolls up, Y = 270 scrolls down, and Y = 150 leaves the timer off.
  FDragTimerDirection = Y < ScaleValue(50) ? 1 : -1;
  FDragTimer->SetEnabled(State != dsDragLeave && client.Contains(TPoint(X, Y)) && !inner.Contains(TPoint(X, Y)));
  switch (GetDragMode()) {
    case bsdmLink:
      Accept = CanCreateLink(FHitTest, FDragHitTest);
      break;
    case bsdmCard:
      Accept = CanMoveCard(FHitTest, FDragHitTest);
      break;
    default:
      Accept = false;
  }
  // The handler runs after the built-in rules and can change their verdict for the feedback;
  // DragDrop applies the rules again.
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
  Invalidate();
}

void TZCLBindingSurface::DragTimerTick(TObject*) {
  // Sends a wheel message, whose signed step sits in the high word: 1 becomes 120 and scrolls up,
  // -1 becomes -120 and scrolls down. Without a window handle the tick does nothing.
  if (HandleAllocated())
    SendMessage(GetHandle(), WM_MOUSEWHEEL, WPARAM(Word(SmallInt(FDragTimerDirection * 120))) << 16, 0);
}

void TZCLBindingSurface::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (Source == this && FDragHitTest) {
    // The position and the rules are checked anew, because OnDragOver may have accepted a place
    // the rules refuse. Nothing is linked or moved then, while the base class still gets the drop.
    FDragHitTest->Calculate(TPoint(X, Y));
    if (GetDragMode() == bsdmLink && CanCreateLink(FHitTest, FDragHitTest))
      DropLink();
    else if (GetDragMode() == bsdmCard && CanMoveCard(FHitTest, FDragHitTest))
      DropCard(Y);
  }
  TDragDropSupport::DragDrop(Source, X, Y);
}

void TZCLBindingSurface::DropLink() {
  if (FHitTest->HitAtRow()) {
    // The drag may have started on either side, so the roles come from the cards and not from the
    // direction.
    TZCLBindingSurfaceHitTest* source = FHitTest->GetHitObject()->IsSource() ? FHitTest : FDragHitTest;
    TZCLBindingSurfaceHitTest* target = source == FHitTest ? FDragHitTest : FHitTest;
    TZCLBindingSurfaceLink* link =
        FLinks->Add(source->GetHitObject(), target->GetHitObject(), source->GetHitProperty(), target->GetHitProperty());
    DoCreateLink(link);
    return;
  }
  TZCLBindingSurfaceLink* old = FHitTest->GetHitLink();
  if (!old) return;
  // Read before the list changes, since a new layout could move the link's bounds.
  const bool targetSide = FHitTest->IsTargetSideHit();
  // The moved link goes whether its replacement came or not.
  TScopeGuard deleteOld([this, old] {
    // The hit test and the selection must let go of the link before it is freed.
    if (FHitTest->HitObject == old) FHitTest->Reset();
    if (FSelectedObject == old) FSelectedObject = nullptr;
    FLinks->Delete(old);
  });
  // The events come in a fixed order: removal of the old link, creation of the new one, and then
  // the update once the old link's data has been copied.
  DoRemoveLink(old);
  TZCLBindingSurfaceLink* link =
      targetSide ? FLinks->Add(old->GetSourceObject(), FDragHitTest->GetHitObject(), old->GetSourceProperty(),
                               FDragHitTest->GetHitProperty(), old->GetColor())
                 : FLinks->Add(FDragHitTest->GetHitObject(), old->GetTargetObject(), FDragHitTest->GetHitProperty(),
                               old->GetTargetProperty(), old->GetColor());
  DoCreateLink(link);
  // Copied after OnCreateLink, so these values replace whatever a handler set there. The old link
  // still exists, because the guard deletes it only on leaving.
  link->SetExpression(old->GetExpression());
  link->SetTextFormat(old->GetTextFormat());
  link->SetData(old->GetData());
  DoUpdateLink(link);
}

// The pointer's half of the card beneath decides whether the moved card lands before or after it.
// Taking the moved card out shifts those after it, which the index allows for. In A, B, C, D,
// dropping A on the lower half of C gives index 2 and B, C, A, D; dropping D on the lower half of
// B gives index 2 and A, B, D, C.
void TZCLBindingSurface::DropCard(Integer Y) {
  TZCLBindingSurfaceObjectItem* item = (*FSources)[FSources->IndexOfObject(FHitTest->GetHitObject())];
  TZCLBindingSurfaceObject* under = FDragHitTest->GetHitObject();
  const Integer a = FSources->IndexOfObject(under);
  const Integer p = item->GetIndex();
  const TRect& b = under->GetBounds();
  const bool below = Y > (b.Top + b.Bottom) / 2;
  Integer index;
  if (below)
    index = a < p ? a + 1 : a;
  else
    index = p < a ? a - 1 : a;
  item->SetIndex(index);
  FullRefresh();
}

void TZCLBindingSurface::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  FDragTimer->SetEnabled(false);
  // With this gone GetDragMode reports no drag, so the repaint clears the row highlight, the line
  // and the bar.
  FreeAndNil(FDragHitTest);
  Invalidate();
  TDragDropSupport::DoEndDrag(Target, X, Y);
}

void TZCLBindingSurface::DrawDragFeedback(TCanvas* Canvas) {
  switch (GetDragMode()) {
    case bsdmLink: {
      const TPoint viewport = GetViewport();
      Canvas->GetPen()->SetColor(FNewLinkColor);
      Canvas->GetPen()->SetWidth(2);
      // The press point is moved by the distance scrolled since then: pressed at Y = 100 with the
      // view at 0 and now at 40, the line starts at 60.
      Canvas->MoveTo(FDragOrigin.X + FDragStartViewport.X - viewport.X,
                     FDragOrigin.Y + FDragStartViewport.Y - viewport.Y);
      Canvas->LineTo(FDragHitTest->HitPoint.X, FDragHitTest->HitPoint.Y);
      Canvas->GetPen()->SetWidth(1);
      break;
    }
    case bsdmCard:
      if (CanMoveCard(FHitTest, FDragHitTest)) {
        const TRect& b = FDragHitTest->GetHitObject()->GetBounds();
        const Integer size = ScaleValue(FOptionsView->GetDragDropIndicatorSize());
        // The same dividing line as in DropCard, so the bar shows the side on which the card will
        // land.
        const bool below = FDragHitTest->HitPoint.Y > (b.Top + b.Bottom) / 2;
        const TRect bar =
            below ? TRect(b.Left, b.Bottom - size, b.Right, b.Bottom) : TRect(b.Left, b.Top, b.Right, b.Top + size);
        FillRectAlpha(Canvas, bar, FStyle->GetColorObjectDragHighlight()->GetValue());
      }
      break;
    default:
      break;
  }
}

void TZCLBindingSurface::DeclareProperties(TClassDeclaration<TZCLBindingSurface>& D) {
  using C = TZCLBindingSurface;
  DeclareBindingCardsProperties(D, [&] {
    D.Property(u"Sources", &C::GetSources, &C::SetSources);
    D.Property(u"Target", &C::GetTarget, &C::SetTarget);
  });
  D.Event(u"OnCanRemoveLink", &C::OnCanRemoveLink);
  D.Event(u"OnCanRemoveObject", &C::OnCanRemoveObject);
  D.Event(u"OnCreateLink", &C::OnCreateLink);
  // The surface's own hint event, with the hit test, takes the place of the control's.
  D.Event(u"OnGetHint", &C::OnGetHint);
  D.Event(u"OnGetLinkDirection", &C::OnGetLinkDirection);
  D.Event(u"OnRemoveLink", &C::OnRemoveLink);
  D.Event(u"OnSelectionChanged", &C::OnSelectionChanged);
  D.Event(u"OnUpdateLink", &C::OnUpdateLink);
}

void RegisterBindingSurfaceClasses() {
  RegisterPropertiesLazily<TZCLBindingSurfaceOptionsView>();
  RegisterPropertiesLazily<TZCLBindingSurfaceOptionsBehavior>();
  RegisterPropertiesLazily<TZCLBindingSurfaceObjectProperty>();
  RegisterPropertiesLazily<TZCLBindingSurfaceObject>();
  RegisterPropertiesLazily<TZCLBindingSurfaceSourceObject>();
  RegisterPropertiesLazily<TZCLBindingSurfaceObjectItem>();
  RegisterPropertiesLazily<TZCLBindingSurface>();
  RegisterClasses({TZCLStyleBindingSurface::StaticClass(), TZCLBindingSurface::StaticClass()});
}
