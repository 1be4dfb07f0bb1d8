/*
 * Turns a collection of items, each pairing an action with an image index, into a vertical column
 * of painted buttons. A changed action, image list or collection leads to Rebuild, which throws
 * the child buttons away and makes new ones, so a button pointer is good only until the next
 * rebuild. CanAutoSize works out the strip's extent and AlignControls stacks the children to
 * match, so the two must use the same overlap. Item setters reach the toolbar through the
 * collection's owner.
 */
#include "zephse/desktop/ZEPHSE.DesignDesktop.QAT.h"

#include <algorithm>

#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

// ---- item ----

void TZEPHSEDesignDesktopQuickAccessToolbarItem::DeclareProperties(
    TClassDeclaration<TZEPHSEDesignDesktopQuickAccessToolbarItem>& D) {
  D.Property(u"Action", &TZEPHSEDesignDesktopQuickAccessToolbarItem::GetAction,
             &TZEPHSEDesignDesktopQuickAccessToolbarItem::SetAction);
  // The declared default has to stay equal to the initial value of FImageIndex, since a property
  // at its default is left out when streamed.
  D.Property(u"ImageIndex", &TZEPHSEDesignDesktopQuickAccessToolbarItem::GetImageIndex,
             &TZEPHSEDesignDesktopQuickAccessToolbarItem::SetImageIndex)
      .Type(TypeInfoTImageIndex())
      .Default(-1);
}

// Null when the item is in no collection, in one of another type, or in one owned by something
// else; the setters then just store their value.
TZEPHSEDesignDesktopQuickAccessToolbar* TZEPHSEDesignDesktopQuickAccessToolbarItem::Toolbar() const {
  auto* items = dynamic_cast<TZEPHSEDesignDesktopQuickAccessToolbarItems*>(GetCollection());
  return items ? dynamic_cast<TZEPHSEDesignDesktopQuickAccessToolbar*>(items->GetOwner()) : nullptr;
}

// Uses the setters instead of copying the fields, so that this item's own toolbar also registers
// for the action's free notification.
void TZEPHSEDesignDesktopQuickAccessToolbarItem::Assign(TPersistent* Source) {
  if (auto* item = dynamic_cast<TZEPHSEDesignDesktopQuickAccessToolbarItem*>(Source)) {
    SetAction(item->FAction);
    SetImageIndex(item->FImageIndex);
    return;
  }
  inherited::Assign(Source);
}

void TZEPHSEDesignDesktopQuickAccessToolbarItem::SetAction(TBasicAction* Value) {
  if (FAction == Value) return;
  FAction = Value;
  if (TZEPHSEDesignDesktopQuickAccessToolbar* toolbar = Toolbar()) {
    // Makes the action report its destruction to the toolbar, whose Notification then clears
    // FAction; without it the item would keep a dangling pointer.
    if (FAction) FAction->FreeNotification(toolbar);
    toolbar->Rebuild();
  }
}

void TZEPHSEDesignDesktopQuickAccessToolbarItem::SetImageIndex(Integer Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  if (TZEPHSEDesignDesktopQuickAccessToolbar* toolbar = Toolbar()) toolbar->Invalidate();
}

// ---- items ----

TZEPHSEDesignDesktopQuickAccessToolbarItems::TZEPHSEDesignDesktopQuickAccessToolbarItems(
    TZEPHSEDesignDesktopQuickAccessToolbar* AToolbar)
    : TOwnedCollection(AToolbar, TZEPHSEDesignDesktopQuickAccessToolbarItem::StaticClass()), FToolbar(AToolbar) {}

void TZEPHSEDesignDesktopQuickAccessToolbarItems::Update(TCollectionItem* Item) {
  inherited::Update(Item);
  if (!Item) FToolbar->Rebuild();  // the collection changed as a whole
}

// ---- button ----

TColor TZEPHSEDesignDesktopQuickAccessToolbarButtonViewInfo::FaceColor() const {
  return FOwner->GetMouseInControl() ? TColor(0xBBE6FF) : TColor(0xEBEBEB);
}

void TZEPHSEDesignDesktopQuickAccessToolbarButtonViewInfo::Draw(TCanvas* Canvas, const TRect& R) const {
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(FaceColor());
  Canvas->FillRect(R);
  // FrameRect draws its border with the brush, not the pen, so the brush turns black only after
  // the face is filled.
  Canvas->GetBrush()->SetColor(TColor(0));
  Canvas->FrameRect(R);
  TCustomImageList* images = FOwner->GetImages();
  const Integer index = FOwner->GetImageIndex();
  // An index of -1 or one past the end of the list leaves a bare face. The image is centred at its
  // own size: 16 pixels in a button of 20 start 2 pixels in.
  if (images && index >= 0 && index < images->GetCount())
    images->Draw(Canvas, R.Left + (R.Width() - images->GetWidth()) / 2, R.Top + (R.Height() - images->GetHeight()) / 2,
                 index, FOwner->GetEnabled());
}

void TZEPHSEDesignDesktopQuickAccessToolbarButton::Paint() { FViewInfo.Draw(GetCanvas(), GetClientRect()); }

// With an action set, only the action runs and the inherited click handling is not reached.
void TZEPHSEDesignDesktopQuickAccessToolbarButton::Click() {
  if (TBasicAction* action = GetAction()) {
    action->Execute();
    return;
  }
  inherited::Click();
}

void TZEPHSEDesignDesktopQuickAccessToolbarButton::MouseEnter() {
  inherited::MouseEnter();
  // FaceColor depends on whether the mouse is in the control, so entering and leaving both need a
  // repaint.
  Invalidate();
}

void TZEPHSEDesignDesktopQuickAccessToolbarButton::MouseLeave() {
  inherited::MouseLeave();
  Invalidate();
}

// ---- toolbar ----

TZEPHSEDesignDesktopQuickAccessToolbar::TZEPHSEDesignDesktopQuickAccessToolbar(TComponent* AOwner)
    : TZCLCustomControl(AOwner), FItems(Create<TZEPHSEDesignDesktopQuickAccessToolbarItems>(this)) {
  SetAutoSize(true);
}

TZEPHSEDesignDesktopQuickAccessToolbar::~TZEPHSEDesignDesktopQuickAccessToolbar() { Free(FItems); }

void TZEPHSEDesignDesktopQuickAccessToolbar::DeclareProperties(
    TClassDeclaration<TZEPHSEDesignDesktopQuickAccessToolbar>& D) {
  D.Property(u"Images", &TZEPHSEDesignDesktopQuickAccessToolbar::GetImages,
             &TZEPHSEDesignDesktopQuickAccessToolbar::SetImages);
  D.Property(u"Items", &TZEPHSEDesignDesktopQuickAccessToolbar::GetItems,
             &TZEPHSEDesignDesktopQuickAccessToolbar::SetItems);
}

void TZEPHSEDesignDesktopQuickAccessToolbar::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  FImages = Value;
  if (FImages) FImages->FreeNotification(this);
  // Both the button size and the list each button draws from come from FImages, so a repaint would
  // not be enough.
  Rebuild();
}

// At 96 DPI, images 16 high give 16 + 2 * 2 = 20, and no image list gives 14.
Integer TZEPHSEDesignDesktopQuickAccessToolbar::ButtonSize() const {
  const Integer dpi = GetCurrentPPI();
  const Integer image = FImages ? ScaleByDPI(FImages->GetHeight(), dpi) : ScaleByDPI(10, dpi);
  return image + 2 * ScaleByDPI(2, dpi);
}

Integer TZEPHSEDesignDesktopQuickAccessToolbar::GetButtonCount() const { return GetControlCount(); }

// Index counts buttons, not items: items without an action have no button, so the two numberings
// can differ.
TZEPHSEDesignDesktopQuickAccessToolbarButton* TZEPHSEDesignDesktopQuickAccessToolbar::GetButton(Integer Index) const {
  return dynamic_cast<TZEPHSEDesignDesktopQuickAccessToolbarButton*>(GetControl(Index));
}

void TZEPHSEDesignDesktopQuickAccessToolbar::Rebuild() {
  // FRebuilding stops a nested call while children are being freed and created below.
  if (FRebuilding || !FItems || GetComponentState().Contains(csDestroying)) return;
  FRebuilding = true;
  // Runs backwards because freeing a control takes it out of the list being walked.
  for (Integer i = GetControlCount() - 1; i >= 0; --i) Free(GetControl(i));
  const Integer b = ButtonSize();
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZEPHSEDesignDesktopQuickAccessToolbarItem* item = FItems->GetItem(i);
    if (!item->GetAction()) continue;
    auto* button = Create<TZEPHSEDesignDesktopQuickAccessToolbarButton>(this);
    button->SetAction(item->GetAction());
    // Comes after SetAction, since linking an action can copy its caption into the control.
    button->SetCaption(String());
    button->SetImageIndex(item->GetImageIndex());
    button->SetImages(FImages);
    button->SetParent(this);
    button->SetBounds(0, 0, b, b);
  }
  FRebuilding = false;
  UpdateSize();
  Realign();
}

// Sends the present bounds through SetBounds again, which lets auto-sizing ask CanAutoSize for the
// new extent while the position stays.
void TZEPHSEDesignDesktopQuickAccessToolbar::UpdateSize() { SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight()); }

bool TZEPHSEDesignDesktopQuickAccessToolbar::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  Integer n = 0;
  for (Integer i = 0; i < GetControlCount(); ++i)
    if (GetControl(i)->GetVisible()) ++n;
  const Integer b = ButtonSize();
  NewWidth = b;
  // Each button after the first shares one pixel with its neighbour: three of 20 give 60 - 2 = 58.
  // Without visible buttons the height is 0, not 1.
  NewHeight = n == 0 ? 0 : n * b - (n - 1);
  return true;
}

void TZEPHSEDesignDesktopQuickAccessToolbar::AlignControls(TControl*, TRect&) {
  Integer top = 0;
  for (Integer i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    if (!c->GetVisible()) continue;
    c->SetBounds(0, top, GetClientWidth(), c->GetHeight());
    // The step is one less than the height, so buttons of 20 start at 0, 19 and 38 and end at 58,
    // as CanAutoSize computed.
    top += c->GetHeight() - 1;
  }
}

void TZEPHSEDesignDesktopQuickAccessToolbar::UpdateActions() {
  for (Integer i = 0; i < FItems->GetCount(); ++i)
    if (TBasicAction* action = FItems->GetItem(i)->GetAction()) action->Update();
}

void TZEPHSEDesignDesktopQuickAccessToolbar::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) {
    FImages = nullptr;
    Rebuild();
  }
  bool lost = false;
  for (Integer i = 0; FItems && i < FItems->GetCount(); ++i)
    if (FItems->GetItem(i)->FAction == AComponent) {
      // Written directly, not through SetAction, so that an action shared by several items causes
      // one rebuild after the loop instead of one per item.
      FItems->GetItem(i)->FAction = nullptr;
      lost = true;
    }
  if (lost) Rebuild();
}

void ZEPHSEQuickAccessToolbarInitialization() {
  RegisterPropertiesLazily<TZEPHSEDesignDesktopQuickAccessToolbarItem>();
  RegisterPropertiesLazily<TZEPHSEDesignDesktopQuickAccessToolbar>();
  RegisterClass(TZEPHSEDesignDesktopQuickAccessToolbarItem::StaticClass());
}
