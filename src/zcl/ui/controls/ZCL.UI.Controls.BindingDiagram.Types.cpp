/*
 * Keeps a graph of objects, pins and links consistent while its parts are added, edited and freed.
 * The data holds objects and links, and each object holds its pins; a part takes itself out of its
 * holder's vector in BeforeDestruction, so freeing one part and clearing everything follow the
 * same path. Changes travel upwards through Changed and DoChanged until the data fires OnChanged.
 * BeginUpdate and EndUpdate enclose edits of several steps, so listeners are told once the model
 * is complete again.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.Types.h"

#include <algorithm>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.h"  // EInvalidInsert

// ---- pins ---------------------------------------------------------------------------------------

TZCLBindingDiagramObjectPin::TZCLBindingDiagramObjectPin(TZCLBindingDiagramObject* AOwner, const String& ACaption,
                                                         TZCLBindingDiagramPinMode AMode, NativeInt AData)
    : Data(AData), FCaption(ACaption), FMode(AMode), FOwner(AOwner) {}

void TZCLBindingDiagramObjectPin::BeforeDestruction() {
  if (FOwner) {
    // Links hold plain pointers to their pins, so they must go first. The data is null when the
    // whole object is being destroyed, as its links were removed before.
    if (FOwner->GetData()) FOwner->GetData()->RemoveLinksOf(this);
    // Also ends the loop in the object's destructor, which frees the last pin until the vector is
    // empty.
    std::erase(FOwner->FPins, this);
    FOwner->Changed(DiagramChangeStructure);
  }
  inherited::BeforeDestruction();
}

void TZCLBindingDiagramObjectPin::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  FOwner->Changed(DiagramChangeStructure);
}

// Affects links added later; existing ones stay, since the mode is checked in AddLink.
void TZCLBindingDiagramObjectPin::SetMode(TZCLBindingDiagramPinMode Value) {
  if (FMode == Value) return;
  FMode = Value;
  FOwner->Changed(DiagramChangeStructure);
}

// ---- objects ------------------------------------------------------------------------------------

TZCLBindingDiagramObject::~TZCLBindingDiagramObject() {
  while (!FPins.empty()) Free(FPins.back());
}

void TZCLBindingDiagramObject::BeforeDestruction() {
  if (FOwner) {
    // Must run while the pins are alive, because RemoveLinksOf asks each pin for its owner.
    FOwner->RemoveLinksOf(this);
    std::erase(FOwner->FObjects, this);
    if (!FOwner->FDestroying) FOwner->Changed(DiagramChangeStructure);
  }
  // The pins go without the data: their links are gone already.
  FOwner = nullptr;
  inherited::BeforeDestruction();
}

TZCLBindingDiagramObjectPin* TZCLBindingDiagramObject::AddPin(const String& Caption, TZCLBindingDiagramPinMode Mode,
                                                              NativeInt Data) {
  BeginUpdate();
  auto* pin = Create<TZCLBindingDiagramObjectPin>(this, Caption, Mode, Data);
  // The pin's constructor does not register it; this entry is what lets the object find and later
  // free it.
  FPins.push_back(pin);
  Changed(DiagramChangeStructure);
  EndUpdate();
  return pin;
}

TZCLBindingDiagramObjectPin* TZCLBindingDiagramObject::FindPin(const String& Caption) const {
  // AddPin accepts repeated captions, so the pin added first wins.
  for (TZCLBindingDiagramObjectPin* pin : FPins)
    if (SameText(pin->GetCaption(), Caption)) return pin;
  return nullptr;
}

void TZCLBindingDiagramObject::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed(DiagramChangeStructure);
}

void TZCLBindingDiagramObject::SetPosition(const TPoint& Value) {
  if (FPosition == Value) return;
  FPosition = Value;
  Changed(DiagramChangePosition);
}

void TZCLBindingDiagramObject::DoChanged(TZCLPersistentChanges Changes) {
  // The owner is null once BeforeDestruction has run, so changes raised while the pins are freed
  // end here.
  if (FOwner) FOwner->Changed(Changes);
}

// ---- links --------------------------------------------------------------------------------------

void TZCLBindingDiagramLink::BeforeDestruction() {
  if (FOwner) {
    std::erase(FOwner->FLinks, this);
    if (!FOwner->FDestroying) FOwner->Changed(DiagramChangeStructure);
  }
  inherited::BeforeDestruction();
}

// A value of 3 sets both bits and so an arrow at each end. It counts as geometry because the
// connection itself stays the same.
void TZCLBindingDiagramLink::SetArrows(TZCLBindingDiagramArrows Value) {
  if (FArrows == Value) return;
  FArrows = Value;
  Changed(DiagramChangePosition);
}

// Checks neither mode nor duplicates, and SetTargetPin does not either; a caller that moves a link
// must keep AddLink's rules.
void TZCLBindingDiagramLink::SetSourcePin(TZCLBindingDiagramObjectPin* Value) {
  if (FSourcePin == Value) return;
  FSourcePin = Value;
  Changed(DiagramChangeStructure);
}

void TZCLBindingDiagramLink::SetTargetPin(TZCLBindingDiagramObjectPin* Value) {
  if (FTargetPin == Value) return;
  FTargetPin = Value;
  Changed(DiagramChangeStructure);
}

void TZCLBindingDiagramLink::DoChanged(TZCLPersistentChanges Changes) {
  if (FOwner) FOwner->Changed(Changes);
}

// ---- data ---------------------------------------------------------------------------------------

TZCLBindingDiagramData::~TZCLBindingDiagramData() {
  // Set before Clear, so that neither the parts being freed nor DoChanged reach a listener with a
  // half-destroyed model.
  FDestroying = true;
  Clear();
}

void TZCLBindingDiagramData::Clear() {
  // Links go before objects, which leaves RemoveLinksOf nothing to do for each object.
  BeginUpdate();
  while (!FLinks.empty()) Free(FLinks.back());
  while (!FObjects.empty()) Free(FObjects.back());
  EndUpdate();
}

void TZCLBindingDiagramData::DoChanged(TZCLPersistentChanges Changes) {
  if (!FDestroying && OnChanged) OnChanged(this, Changes);
}

TZCLBindingDiagramObject* TZCLBindingDiagramData::AddObject(const String& Caption) {
  BeginUpdate();
  auto* object = Create<TZCLBindingDiagramObject>(this);
  // Reports a change before the object is in FObjects; the update lock holds the notice back until
  // it is.
  object->SetCaption(Caption);
  FObjects.push_back(object);
  Changed(DiagramChangeStructure);
  EndUpdate();
  return object;
}

bool TZCLBindingDiagramData::ContainsLink(TZCLBindingDiagramObjectPin* Source,
                                          TZCLBindingDiagramObjectPin* Target) const {
  // Direction counts: a link from A to B does not rule out one from B to A.
  return std::any_of(FLinks.begin(), FLinks.end(), [&](TZCLBindingDiagramLink* L) {
    return L->GetSourcePin() == Source && L->GetTargetPin() == Target;
  });
}

TZCLBindingDiagramLink* TZCLBindingDiagramData::AddLink(TZCLBindingDiagramObjectPin* SourcePin,
                                                        TZCLBindingDiagramObjectPin* TargetPin,
                                                        TZCLBindingDiagramArrows Arrows) {
  // All checks come before the link is created, so a refused call leaves the data unchanged. A
  // null pin raises the same error as a wrong mode.
  if (!SourcePin || !SourcePin->GetMode().Contains(pmOutput))
    throw EInvalidInsert(u"Source pin must support for \"output\" mode");
  if (!TargetPin || !TargetPin->GetMode().Contains(pmInput))
    throw EInvalidInsert(u"Target pin must support for \"input\" mode");
  if (ContainsLink(SourcePin, TargetPin)) throw EInvalidInsert(u"Link between these pins are already exists");
  BeginUpdate();
  auto* link = Create<TZCLBindingDiagramLink>(this);
  link->SetArrows(Arrows);
  link->SetSourcePin(SourcePin);
  link->SetTargetPin(TargetPin);
  FLinks.push_back(link);
  Changed(DiagramChangeStructure);
  EndUpdate();
  return link;
}

void TZCLBindingDiagramData::RemoveLinksOf(TObject* X) {
  BeginUpdate();
  // Freeing a link erases it from FLinks, so the walk runs backwards: if link 1 of 0 to 2 goes,
  // link 2 moves to place 1 but was already checked.
  for (Integer i = LinkCount() - 1; i >= 0; --i) {
    if (i >= LinkCount()) continue;
    TZCLBindingDiagramLink* link = FLinks[size_t(i)];
    bool touches = false;
    for (TZCLBindingDiagramObjectPin* pin : {link->GetSourcePin(), link->GetTargetPin()})
      if (pin && (pin == X || pin->GetOwner() == X)) touches = true;
    // The flag makes sure a link with both ends on X is freed only once.
    if (touches) Free(link);
  }
  EndUpdate();
}

void TZCLBindingDiagramData::ScaleObjects(Integer Numerator, Integer Denominator) {
  BeginUpdate();
  for (TZCLBindingDiagramObject* object : FObjects) {
    const TPoint p = object->GetPosition();
    // MulDiv rounds, so scaling there and back can drift: 5 by 1/2 gives 3, and 3 by 2/1 gives 6.
    object->SetPosition(TPoint(MulDiv(p.X, Numerator, Denominator), MulDiv(p.Y, Numerator, Denominator)));
  }
  EndUpdate();
}
