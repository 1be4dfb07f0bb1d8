/*
 * Implements the base control of a skin: it turns anchors, margins and size into pixel bounds,
 * paints itself, tests hits, shows hints and menus, and loads and saves its properties. Setters
 * that touch placement, state or parent report through Changed, which gathers flags while an
 * update lock is held and then passes them to DoChanged in one go. Place information is kept in
 * skin units; Place scales it to the control's DPI and Derive goes the other way. Painting enters
 * at PaintInParent, passes PaintTo, which adds a layer for flips and blending, and ends in
 * DrawCore.
 */
#include "zse/controls/ZSE.Controls.h"

#include <algorithm>
#include <vector>

#include "os/OS.Monitors.h"
#include "rtl/RTL.Casts.h"
#include "rtl/RTL.Classes.Notifications.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.TypInfo.Table.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

// ---- place info --------------------------------------------------------------------------------

TZSEPlaceInfo::TZSEPlaceInfo()
    : FMargins(Create<TZCLRect>(TNotifyEvent(this, &TZSEPlaceInfo::PartChanged))),
      FSize(Create<TZSEPlaceInfoSize>(TNotifyEvent(this, &TZSEPlaceInfo::PartChanged))) {}

// The margins and the size are owned here and were created with PartChanged as their change event,
// so they must not outlive this object.
TZSEPlaceInfo::~TZSEPlaceInfo() {
  Free(FMargins);
  Free(FSize);
}

void TZSEPlaceInfoSize::DoValidate(TSize& AValue) {
  // Each side is capped on its own before the inherited check sees it. Smaller values, negative
  // ones too, pass on to that check as they are.
  AValue.cx = std::min(AValue.cx, ZSEPlaceInfoMaxSize);
  AValue.cy = std::min(AValue.cy, ZSEPlaceInfoMaxSize);
  inherited::DoValidate(AValue);
}

void TZSEPlaceInfo::DeclareProperties(TClassDeclaration<TZSEPlaceInfo>& D) {
  using T = TZSEPlaceInfo;
  D.Property(u"Anchors", &T::GetAnchors, &T::SetAnchors).Default(TAnchors{});
  D.Property(u"Margins", &T::GetMargins, &T::SetMargins);
  D.Property(u"Size", &T::GetSize, &T::SetSize);
}

void TZSEPlaceInfo::SetAnchors(TAnchors Value) {
  // Leaving early on an equal value spares the control a new placement, since a change here ends
  // in its bounds being computed again.
  if (Value == FAnchors) return;
  FAnchors = Value;
  Changed(1);
}

// Copies values into the existing margin and size objects instead of taking over the source's, so
// the two infos stay independent. The cast accepts derived infos too, so a control's info can be
// assigned from a plain one and the reverse.
void TZSEPlaceInfo::DoAssign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZSEPlaceInfo*>(Source)) {
    SetAnchors(source->FAnchors);
    FMargins->Assign(source->FMargins);
    FSize->Assign(source->FSize);
  } else {
    TZCLLockablePersistent::DoAssign(Source);
  }
}

void TZSEControlPlaceInfo::DeclareProperties(TClassDeclaration<TZSEControlPlaceInfo>& D) {
  using T = TZSEControlPlaceInfo;
  // The actual sizes have no setter and are read from the control at each request; they follow
  // from the placement, so storing them would only duplicate it.
  D.Property(u"ActualWidth", &T::GetActualWidth).Stored(false);
  D.Property(u"ActualHeight", &T::GetActualHeight).Stored(false);
}

Integer TZSEControlPlaceInfo::GetActualWidth() const { return FControl->GetWidth(); }
Integer TZSEControlPlaceInfo::GetActualHeight() const { return FControl->GetHeight(); }

// A changed anchor, margin or size turns into a placement change of the control, which holds it
// back while the control is locked for an update.
void TZSEControlPlaceInfo::DoChanged(TZCLPersistentChanges) { FControl->Changed(ZSEControlChangePlacement); }

// ---- placing -----------------------------------------------------------------------------------

namespace {

// Floor division: a centred control's odd pixel goes to the far side even left of the origin.
Integer HalfDown(Integer Value) { return Value >= 0 ? Value / 2 : -((-Value + 1) / 2); }

// Resolves one axis in place. Start and End come in as the parent's edges moved inwards by the
// margins and leave as the control's edges. Both anchors stretch the control between them, one
// anchor keeps its own edge and measures Size from it, and no anchor centres the control. For
// example, 0 to 100 with Size 31 and no anchors gives a start of 69 / 2 = 34 and an end of 65.
void PlaceAxis(Integer& Start, Integer& End, bool Near, bool Far, Integer Size, Integer Min, Integer Max) {
  // A minimum or maximum of zero means no limit. The minimum is applied last and so wins a
  // conflict: 50 with a maximum of 30 and a minimum of 40 becomes 30 and then 40.
  auto limit = [&](Integer Value) {
    Value = std::max(Value, 0);
    if (Max > 0) Value = std::min(Value, Max);
    if (Min > 0 && Min >= Value) Value = Min;
    return Value;
  };
  Integer extent;
  if (Near && Far) {
    // When the margins overlap, the difference is negative and the limit raises it to zero or to
    // the minimum. Start stays where it is, so a limited extent moves only the far edge.
    extent = limit(End - Start);
  } else {
    extent = limit(Size);
    if (!Near) Start = Far ? End - extent : HalfDown(Start + End - extent);
  }
  // This cap comes after the limits, so it holds even against a larger minimum.
  extent = std::min(extent, ZSEControlMaxExtent);
  End = Start + extent;
}

}  // namespace

// Margins and Size are in skin units and are scaled here, while Parent and Limits are used as they
// come. A caller must therefore pass both in the units it wants the result in: pixels with the
// control's DPI, or skin units with 96, where scaling leaves the numbers alone.
TRect TZSEPlaceHelper::Place(const TRect& Parent, TAnchors Anchors, const TRect& Margins, const TSize& Size,
                             const TZSESizeLimits& Limits, Integer Dpi) {
  TRect r(Parent.Left + ScaleByDPI(Margins.Left, Dpi), Parent.Top + ScaleByDPI(Margins.Top, Dpi),
          Parent.Right - ScaleByDPI(Margins.Right, Dpi), Parent.Bottom - ScaleByDPI(Margins.Bottom, Dpi));
  PlaceAxis(r.Left, r.Right, Anchors.Contains(akLeft), Anchors.Contains(akRight), ScaleByDPI(Size.cx, Dpi),
            Limits.MinWidth, Limits.MaxWidth);
  PlaceAxis(r.Top, r.Bottom, Anchors.Contains(akTop), Anchors.Contains(akBottom), ScaleByDPI(Size.cy, Dpi),
            Limits.MinHeight, Limits.MaxHeight);
  return r;
}

// The reverse of Place. It writes all four margins whatever the anchors are, so that changing an
// anchor later leaves the control where it is. In a parent of 200 by 100 at 96 DPI, a control of
// 50 by 30 at 20, 10 gets the margins 20, 10, 130 and 60; without limits, Place then gives the
// same rectangle for each set of anchors.
void TZSEPlaceHelper::Derive(TZSEPlaceInfo* Info, const TRect& Parent, const TPoint& TopLeft, TSize Size,
                             const TZSESizeLimits& Limits, Integer Dpi) {
  // The size is limited before the margins are worked out, because the right and bottom margins
  // depend on it. With the unlimited size they would not match the rectangle that Place arrives
  // at.
  Size.cx = ClampWidth(Limits, Size.cx);
  Size.cy = ClampHeight(Limits, Size.cy);
  // Margins and size change as one step; otherwise the control could be placed in between with its
  // new margins and its old size.
  Info->BeginUpdate();
  Info->GetMargins()->SetValue(TRect(UnscaleByDPI(TopLeft.X - Parent.Left, Dpi),
                                     UnscaleByDPI(TopLeft.Y - Parent.Top, Dpi),
                                     UnscaleByDPI(Parent.Right - TopLeft.X - Size.cx, Dpi),
                                     UnscaleByDPI(Parent.Bottom - Size.cy - TopLeft.Y, Dpi)));
  Info->GetSize()->SetValue(TSize(UnscaleByDPI(Size.cx, Dpi), UnscaleByDPI(Size.cy, Dpi)));
  Info->EndUpdate();
}

TRect TZSEPlaceHelper::ParentArea(TZSEControl* Control) {
  TZSECustomVisualItem* parent = Control->GetParent();
  if (!parent) return TRect();
  IPtr<IZSEControlContainer> container;
  // A container may offer its children an area that differs from its own bounds. A parent without
  // that interface offers its whole bounds.
  return Supports(static_cast<TObject*>(parent), container) ? container->GetControlsArea() : parent->GetBounds();
}

TRect TZSEPlaceHelper::SkinArea(TZSEControl* Control) {
  const TRect area = ParentArea(Control);
  const Integer dpi = Control->GetCurrentDpi();
  // The area's origin is dropped here, so rectangles computed from this area are relative to its
  // corner. SkinRectInParent adds the difference to the parent's corner back.
  return TRect(0, 0, UnscaleByDPI(area.Width(), dpi), UnscaleByDPI(area.Height(), dpi));
}

// Size limits come from texture frames in pixels at the control's DPI. They are converted because
// Place does not scale limits, and at 96 DPI everything handed to it has to be in skin units.
TZSESizeLimits TZSEPlaceHelper::SkinLimits(TZSEControl* Control) {
  const TZSESizeLimits l = Control->GetSizeLimits();
  const Integer dpi = Control->GetCurrentDpi();
  return {UnscaleByDPI(l.MinWidth, dpi), UnscaleByDPI(l.MinHeight, dpi), UnscaleByDPI(l.MaxWidth, dpi),
          UnscaleByDPI(l.MaxHeight, dpi)};
}

TRect TZSEPlaceHelper::SkinRect(TZSEControl* Control) {
  TZSEPlaceInfo* info = Control->GetPlaceInfo();
  return Place(SkinArea(Control), info->GetAnchors(), info->GetMargins()->GetValue(), info->GetSize()->GetValue(),
               SkinLimits(Control), 96);
}

// Moves the result of SkinRect from the corner of the controls' area to the corner of the parent's
// bounds. The two differ when the container keeps some space for itself. Without a parent there is
// nothing to add.
TRect TZSEPlaceHelper::SkinRectInParent(TZSEControl* Control) {
  TRect r = SkinRect(Control);
  if (TZSECustomVisualItem* parent = Control->GetParent()) {
    const TRect area = ParentArea(Control), bounds = parent->GetBounds();
    const Integer dpi = Control->GetCurrentDpi();
    r.Offset(UnscaleByDPI(area.Left - bounds.Left, dpi), UnscaleByDPI(area.Top - bounds.Top, dpi));
  }
  return r;
}

// TopLeft and Size are in skin units, with TopLeft counted from the corner of the controls' area,
// as in the result of SkinRect.
void TZSEPlaceHelper::DeriveSkin(TZSEControl* Control, const TPoint& TopLeft, const TSize& Size) {
  Derive(Control->GetPlaceInfo(), SkinArea(Control), TopLeft, Size, SkinLimits(Control), 96);
}

// ---- resource walk -----------------------------------------------------------------------------

void ZSEEnumResourceProperties(TObject* Object, const std::function<void(TZCLResource*)>& Proc, bool Recursive,
                               TMemberVisibilities Visibilities) {
  if (!Object) return;
  // The table's class-typed part, in place: a skin's load walks every control's properties. Those
  // declared of a component class (handlers, menus) are not in it: they hold components, passed
  // over below, so their getters need not run.
  for (PPropInfo prop : GetObjectPropTable(Object->ClassType())) {
    // The recursive call passes the same set on, so a nested object's properties are filtered as
    // strictly as those of the outer object.
    if (!Visibilities.Contains(prop->Visibility)) continue;
    TObject* value = GetObjectProp(Object, prop);
    // Remembered casts: a skin's load asks each of its controls' property objects, tens of
    // thousands of searches of deep class graphs otherwise.
    if (!value || CachedCast<TComponent>(value)) continue;
    // A resource goes to Proc and is not searched further; other objects are entered only in a
    // recursive walk. Visited objects are not remembered, so a property that leads back to an
    // object being walked would make the recursion endless.
    if (auto* resource = CachedCast<TZCLResource>(value))
      Proc(resource);
    else if (Recursive)
      ZSEEnumResourceProperties(value, Proc, Recursive, Visibilities);
  }
}

// ---- control -----------------------------------------------------------------------------------

TZSEControl::TZSEControl(TComponent* AOwner)
    : TZSECustomVisualItem(AOwner),
      FPlaceInfo(Create<TZSEControlPlaceInfo>(this)),
      FSkin(Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSEControl::SkinChanged))) {
  // The colour starts with an alpha of zero, so DrawBackground fills nothing until a colour is
  // set.
  FColor = Create<TZCLResourceColor>(this);
  FColor->SetValue(0);
  FFont = Create<TZSEFont>(this);
  // These are the extras the base control reads from its texture: HitTestContent uses the hit
  // test, DrawCover the cover and DrawCore the mask.
  FSkin->SetSupportedValues(TZSETextureAssignedValues{atavHitTest, atavCover, atavMask});
  FFont->OnChange = TZSEFontChangeEvent(this, &TZSEControl::FontResourceChanged);
  // The fields are set directly, because the setters would send changes through a control that is
  // still being constructed.
  FEnabled = true;
  FVisible = true;
  // Notification only drops the handlers and the menu, each watched.
  DeclareWatchingNotification(this);
}

void TZSEControl::AfterConstruction() {
  TZSECustomVisualItem::AfterConstruction();
  // Every control, not only the linked ones: the manager finds controls by name and carries them
  // through a skin reload.
  if (TZSEManager* manager = TZSEManager::Instance()) manager->RegisterControl(this);
}

// BeforeDestruction has already let go of the handlers, the menu and the parent, so what is left
// are the objects the control owns.
TZSEControl::~TZSEControl() {
  Free(FMaskBuffer);
  Free(FPlaceInfo);
  Free(FSkin);
  Free(FFont);
  Free(FColor);
}

void TZSEControl::BeforeDestruction() {
  // No EndUpdate follows, on purpose of order: the change that SetParent reports below is only
  // gathered, and no placement or state update runs on a control that is going away.
  BeginUpdate();
  TZSECustomVisualItem::BeforeDestruction();
  // Going through SetHandler also ends the notification pairing, once the last event that uses the
  // handler is cleared.
  for (TZSEEventHandler** handler : {&FOnMouseDown, &FOnMouseUp, &FOnMouseEnter, &FOnMouseLeave, &FOnMouseMove, &FOnClick})
    SetHandler(*handler, nullptr);
  SetPopupMenu(nullptr);
  // Takes the control out of its container's list, which would otherwise keep a pointer to it.
  SetParent(nullptr);
  if (TZSEManager* manager = TZSEManager::Instance()) manager->UnregisterControl(this);
}

void TZSEControl::DeclareProperties(TClassDeclaration<TZSEControl>& D) {
  using T = TZSEControl;
  D.Property(u"Font", &T::GetFont, &T::SetFont);
  // The nesting of the skin's "controls" nodes stores it.
  D.Property(u"Parent", &T::GetParent, &T::SetParent).Stored(false);
  // Keep these two defaults equal to the values SetSchemaDefaults restores.
  D.Property(u"BlendingMode", &T::GetBlendingMode, &T::SetBlendingMode).Default(bmNormal);
  D.Property(u"BlendingModeOpacity", &T::GetBlendingModeOpacity, &T::SetBlendingModeOpacity).Default(255);
  D.Property(u"Hint", static_cast<String (T::*)() const>(&T::GetHint), &T::SetHint).Default(String());
  D.Property(u"PopupMenu", &T::GetPopupMenu, &T::SetPopupMenu);
  D.Property(u"Skin", &T::GetSkin);
  D.Property(u"PlaceInfo", &T::GetPlaceInfo, &T::SetPlaceInfo);
  // The value is the control's index in its container's list, so there is no field behind it and
  // nothing of its own to store.
  D.Property(u"ZOrder", &T::GetZOrder, &T::SetZOrder).Stored(false);
  D.Property(u"OnResize", &T::GetOnResize, &T::SetOnResize);
  D.Property(u"OnClick", &T::GetOnClick, &T::SetOnClick);
  // These two are code events that FocusChanged fires, unlike the handler components used by the
  // mouse and click events around them.
  D.Event(u"OnEnter", &T::OnEnter);
  D.Event(u"OnExit", &T::OnExit);
  D.Property(u"OnMouseDown", &T::GetOnMouseDown, &T::SetOnMouseDown);
  D.Property(u"OnMouseEnter", &T::GetOnMouseEnter, &T::SetOnMouseEnter);
  D.Property(u"OnMouseLeave", &T::GetOnMouseLeave, &T::SetOnMouseLeave);
  D.Property(u"OnMouseMove", &T::GetOnMouseMove, &T::SetOnMouseMove);
  D.Property(u"OnMouseUp", &T::GetOnMouseUp, &T::SetOnMouseUp);
}

IPtr<IZSEControlContainer> TZSEControl::Container() const {
  IPtr<IZSEControlContainer> container;
  // The container is asked for through the parent's interface on each call and not remembered, so
  // the answer follows FParent at once. It is empty when there is no parent.
  if (FParent) Supports(ZCLInterfaceOf(static_cast<TObject*>(FParent)), container);
  return container;
}

void TZSEControl::SetHandler(TZSEEventHandler*& Field, TZSEEventHandler* Value) {
  if (Field == Value) return;
  TZSEEventHandler* old = Field;
  // The field gets its new value before the old handler is looked for among the events, so this
  // field no longer counts as a user of it.
  Field = Value;
  if (Field) Field->FreeNotification(this);
  // One handler may serve several events: the pairing goes with the last of them, or the others
  // would keep it after it is freed.
  if (old && old != FOnClick && old != FOnMouseDown && old != FOnMouseEnter && old != FOnMouseLeave &&
      old != FOnMouseMove && old != FOnMouseUp)
    old->RemoveFreeNotification(this);
}

// Clears the pointers to a handler or menu that is being destroyed. The fields are written
// directly, as the setters would go on to undo the pairing on the object that is just going away.
void TZSEControl::Notification(TComponent* AComponent, TOperation Operation) {
  TZSECustomVisualItem::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Field by field: the owner passes every sibling's removal to every control, so this runs
  // thousands of times per control when a skin goes.
  if (FOnMouseDown == AComponent) FOnMouseDown = nullptr;
  if (FOnMouseUp == AComponent) FOnMouseUp = nullptr;
  if (FOnMouseEnter == AComponent) FOnMouseEnter = nullptr;
  if (FOnMouseLeave == AComponent) FOnMouseLeave = nullptr;
  if (FOnMouseMove == AComponent) FOnMouseMove = nullptr;
  if (FOnClick == AComponent) FOnClick = nullptr;
  if (FPopupMenu == AComponent) FPopupMenu = nullptr;
}

void TZSEControl::SetPopupMenu(TZCLPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  // The pairing moves along with the pointer: the old menu stops reporting to this control, and
  // the new one will reach Notification when it is destroyed.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

// The values are copied and FFont stays the same object, so its change event remains connected and
// the caller keeps its own font.
void TZSEControl::SetFont(TZSEFont* Value) { FFont->Assign(Value); }

void TZSEControl::SetColorResource(TZCLResourceColor* Value) { FColor->Assign(Value); }

TAlphaColor TZSEControl::GetColor() const { return FColor->GetValue(); }

void TZSEControl::SetColor(TAlphaColor Value) {
  if (Value == FColor->GetValue()) return;
  FColor->SetValue(Value);
  Invalidate();
}

void TZSEControl::SetCursor(TCursor Value) {
  FCursor = Value;
  // Only the control under the mouse has its cursor on screen; for others, storing the value is
  // enough.
  if (!IsHotControl()) return;
  if (auto* form = dynamic_cast<TZSEBaseForm*>(GetForm())) form->UpdateCursor();
}

void TZSEControl::RegisterPins() {
  TZSECustomVisualItem::RegisterPins();
  TZSEBindings* bindings = PinBindings();
  if (!bindings) return;
  // The handlers capture nothing and get the control as Owner. The static cast relies on these
  // bindings belonging to a TZSEControl. Both pins can affect whether the control is enabled, so
  // both lead to the same recalculation.
  bindings->RegisterPinHandler(
      u"Accessibility", [](TComponent* Owner) { static_cast<TZSEControl*>(Owner)->UpdateEnabledFromBindings(); });
  bindings->RegisterPinHandler(
      u"Action", [](TComponent* Owner) { static_cast<TZSEControl*>(Owner)->UpdateEnabledFromBindings(); }, 1);
  bindings->RegisterPin(u"ContextMenu");
  bindings->RegisterPin(u"Hint");
  bindings->RegisterPinProperty(u"Visibility", u"Visible");
}

void TZSEControl::RegisterRepaintingActionPin() {
  if (TZSEBindings* bindings = PinBindings())
    bindings->RegisterPinHandler(
        u"Action",
        [](TComponent* Owner) {
          // A new action state may leave the control as enabled as before, and then SetEnabled
          // reports no change and nothing is repainted. The explicit Invalidate covers controls
          // whose look follows the action itself.
          auto* control = static_cast<TZSEControl*>(Owner);
          control->UpdateEnabledFromBindings();
          control->Invalidate();
        },
        1);
}

// The texture's frame is the smallest size allowed, in pixels at the current DPI. With a frame of
// 40 by 20 the control may grow beyond it, but the fixed size style makes the maximum equal to the
// minimum, so Place returns 40 by 20 whatever the size and anchors ask for.
TZSESizeLimits TZSEControl::GetSizeLimits() {
  TZSESizeLimits limits;
  if (!FSkin->IsEmpty()) {
    limits.MinWidth = FSkin->GetFrameWidth();
    limits.MinHeight = FSkin->GetFrameHeight();
  }
  if (FControlStyle & ZSEControlStyleFixedSize) {
    limits.MaxWidth = limits.MinWidth;
    limits.MaxHeight = limits.MinHeight;
  }
  return limits;
}

// Climbs from parent to parent, so the answer is null as long as the chain does not lead to a
// form.
TComponent* TZSEControl::GetForm() { return FParent ? FParent->GetForm() : nullptr; }

// The question goes up the chain, so one disabled or hidden ancestor is enough for a no. A control
// without a parent counts as disabled, and a hidden one does too, even if FEnabled is set.
bool TZSEControl::IsActuallyEnabled() { return FVisible && FEnabled && FParent && FParent->IsActuallyEnabled(); }

bool TZSEControl::IsActuallyVisible() { return FVisible && FParent && FParent->IsActuallyVisible(); }

void TZSEControl::MakeVisible(const TRect& R, Integer Mode) {
  // Bounds are in the parent's coordinates already.
  TRect r = R;
  r.Offset(FBounds.Left, FBounds.Top);
  if (FParent) FParent->MakeVisible(r, Mode);
}

void TZSEControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed(ZSEControlChangeEnabled);
}

void TZSEControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  // Repaint the old place while still visible; the new place repaints below.
  if (!Value) Invalidate();
  FVisible = Value;
  Changed(ZSEControlChangePlacement | ZSEControlChangeVisibility);
  if (FParent) FParent->Invalidate();
}

void TZSEControl::BoundsChanged() {
  TZSECustomVisualItem::BoundsChanged();
  // The mask buffer belongs to one size, DPI and texture. It is dropped wherever one of these
  // changes, so that DrawCore does not paint with a mask made for the earlier state.
  FreeAndNil(FMaskBuffer);
}

void TZSEControl::DpiChanged() {
  // Resources may report a change when they get a new DPI. The lock gathers those reports, and
  // EndUpdate sends them as one.
  BeginUpdate();
  const Integer dpi = GetCurrentDpi();
  ZSEEnumResourceProperties(this, [dpi](TZCLResource* R) { R->SetTargetDPI(dpi); }, true,
                            TMemberVisibilities{mvPublished});
  // The background texture and the font are published by some controls only.
  FSkin->SetTargetDPI(dpi);
  FFont->SetTargetDPI(dpi);
  FreeAndNil(FMaskBuffer);
  // Placement is included because margins and size are scaled by the DPI and the limits come from
  // the texture's frame.
  Changed(ZSEControlChangeContent | ZSEControlChangePlacement);
  EndUpdate();
}

void TZSEControl::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate leaves the count at zero instead of taking it
  // below.
  if (FUpdateLock > 0) --FUpdateLock;
  // Zero adds no flag of its own; the call only delivers what was gathered during the lock, and
  // does nothing if that is nothing.
  if (FUpdateLock == 0) Changed(0);
}

void TZSEControl::SetSchemaDefaults() {
  TZSECustomVisualItem::SetSchemaDefaults();
  // A control that is loaded again must not keep the blending of the skin before, as a skin may
  // leave out a property that has its default value.
  SetBlendingMode(bmNormal);
  SetBlendingModeOpacity(255);
  // A control hidden by the skin stays where the designer can pick it.
  if (TZSEDesigner::IsDesigning()) SetVisible(true);
  if (IsLinked()) SetCurrentDpi(ZCLDefaultDPI);
}

// Flags add up until the lock is gone. Disabling and hiding a control within one BeginUpdate and
// EndUpdate leads to a single DoChanged that carries both.
void TZSEControl::Changed(Byte Flags) {
  FPendingChanges |= Flags;
  if (FUpdateLock > 0 || FPendingChanges == 0) return;
  const Byte pending = FPendingChanges;
  // The pending flags are cleared before DoChanged runs, so a change made from inside it is
  // delivered on its own and not wiped out afterwards.
  FPendingChanges = 0;
  DoChanged(pending);
}

void TZSEControl::DoChanged(Byte Flags) {
  if (Flags & ZSEControlChangePlacement) {
    // The bounds come first, so the container and the steps below already see the new rectangle.
    // The flag is then removed, and a change of placement alone does not reach the Invalidate at
    // the end.
    UpdateBounds();
    if (IPtr<IZSEControlContainer> container = Container()) container->ControlPlacementChanged(this);
    Flags &= ~ZSEControlChangePlacement;
  }
  if (Flags & ZSEControlChangeParent) {
    // The new parent's DPI is taken before the input state is worked out again. Visibility and
    // order are removed with the parent flag, because this branch has already done the work of
    // theirs.
    TakeParentDpi();
    if (auto* controller = TZSEGlobalStateController::Existing()) controller->Reapply();
    // A control that arrives or leaves changes the structure the designer shows, as a layout
    // item does.
    TZSEDesigner::StructureChanged(this);
    Flags &= ~(ZSEControlChangeParent | ZSEControlChangeVisibility | ZSEControlChangeOrder);
  }
  // The structure the designer shows lists the controls in z-order: a move changes it.
  if (Flags & ZSEControlChangeOrder) TZSEDesigner::StructureChanged(this);
  if (Flags & ZSEControlChangeVisibility) {
    if (auto* controller = TZSEGlobalStateController::Existing()) controller->Reapply();
    TZSEDesigner::ItemChanged(this);
  }
  if (Flags & ZSEControlChangeEnabled) {
    auto* controller = TZSEGlobalStateController::Existing();
    // Being enabled matters to the controller only for the element that has the focus or the mouse
    // capture, so a change on another control does not disturb it.
    if (controller && (controller->GetFocusedElement() == this || controller->GetCapturedElement() == this))
      controller->Reapply();
  }
  // What is still set here, such as content, enabled state or order, needs a repaint.
  if (Flags) Invalidate();
}

void TZSEControl::SetParent(TZSECustomVisualItem* Value) {
  if (Value == FParent) return;
  IPtr<IZSEControlContainer> container;
  // All checks come before the first change, so a refused parent leaves the control where it was.
  // The parent must be a container and must be neither the control itself nor one of its
  // descendants, since that would close the tree into a loop.
  if (Value == this || (Value && (!Supports(ZCLInterfaceOf(static_cast<TObject*>(Value)), container) || HasChild(Value, true))))
    throw EInvalidOperation(ClassName());
  if (IPtr<IZSEControlContainer> old = Container()) {
    old->RemoveControl(this);
    // FParent still names the old parent here, so the repaint can reach the place the control is
    // leaving.
    Invalidate();
  }
  FParent = nullptr;
  if (container) {
    // The parent is set before AddControl, so the container already finds itself as the parent of
    // the control it receives.
    FParent = Value;
    container->AddControl(this);
  }
  Changed(ZSEControlChangeParent | ZSEControlChangePlacement | ZSEControlChangeOrder);
}

// The answer is the index in the container's list, or -1 if there is no container or the list does
// not hold the control.
Integer TZSEControl::GetZOrder() const {
  IPtr<IZSEControlContainer> container = Container();
  if (!container) return -1;
  const auto& list = container->GetControls();
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TZSEControl::SetZOrder(Integer Value) {
  IPtr<IZSEControlContainer> container = Container();
  if (!container) return;
  // A value past the end means the last place: with five controls, 9 becomes 4. MoveControl's
  // result decides whether a change is reported.
  const Integer index = std::min(Value, static_cast<Integer>(container->GetControls().size()) - 1);
  if (container->MoveControl(this, index)) Changed(ZSEControlChangePlacement | ZSEControlChangeOrder);
}

void TZSEControl::SetBlendingMode(TZCLBlendMode Value) {
  if (Value == FBlendingMode) return;
  FBlendingMode = Value;
  Invalidate();
}

void TZSEControl::SetBlendingModeOpacity(Integer Value) {
  // The value is held to 0 to 255, so -5 becomes 0 and 300 becomes 255. PaintTo casts it to a byte
  // and would otherwise wrap it around.
  Value = Value < 0 ? 0 : Value > 254 ? 255 : Value;
  if (Value == FBlendingModeOpacity) return;
  FBlendingModeOpacity = Value;
  Invalidate();
}

void TZSEControl::SetFlipHorizontally(bool Value) {
  if (Value == FFlipHorizontally) return;
  FFlipHorizontally = Value;
  Invalidate();
}

void TZSEControl::SetFlipVertically(bool Value) {
  if (Value == FFlipVertically) return;
  FFlipVertically = Value;
  Invalidate();
}

bool TZSEControl::CanAnimate() { return FAllowFading && UIAnimationsEnabled && GetWidth() > 0 && GetHeight() > 0; }

TZSECompatibilityMode TZSEControl::CompatibilityMode() {
  TZSESkinManifest* manifest = TZSESkinManifest::GetCurrent();
  return manifest ? manifest->GetCompatibilityMode() : cmvUndefined;
}

// With no controller nothing can have the focus, and the answer is no. The hovered and pressed
// tests below work the same way, where pressed means that the control holds the mouse capture.
bool TZSEControl::IsFocusedControl() const {
  auto* controller = TZSEGlobalStateController::Existing();
  return controller && controller->GetFocusedElement() == this;
}

bool TZSEControl::IsHotControl() const {
  auto* controller = TZSEGlobalStateController::Existing();
  return controller && controller->GetHoveredElement() == this;
}

bool TZSEControl::IsPressedControl() const {
  auto* controller = TZSEGlobalStateController::Existing();
  return controller && controller->GetCapturedElement() == this;
}

namespace {
// Layers of flipped or blended paints, kept for later paints: making a buffer (surface, device
// context, canvas) costs more than drawing a small control into it. A control painted inside
// another's layer takes a layer of its own. Only a few small layers are kept.
constexpr size_t MaxKeptLayers = 8;
// The limit is on the area and not on the sides: a layer of 600 by 400 has 240000 pixels and is
// kept, while one of 600 by 500 has 300000 and is freed.
constexpr Integer MaxKeptLayerPixels = 512 * 512;

// The layers not in use. The list itself is never destroyed: a process that ends without the
// units' finalization (a fuzz run, an exit from the middle of a session) would otherwise drop the
// only references to the kept layers while static objects are destroyed, before the leak check.
std::vector<TZSERenderBuffer*>& KeptLayers() {
  static auto* layers = new std::vector<TZSERenderBuffer*>();
  return *layers;
}

// The layer leaves the list and belongs to the caller, which has to hand it to ReleaseLayer or
// free it. That is why a control painted inside another's layer cannot get the same one. The
// pixels are whatever the last user left.
TZSERenderBuffer* AcquireLayer(Integer Width, Integer Height) {
  std::vector<TZSERenderBuffer*>& layers = KeptLayers();
  // One of that size first, as a control's layer keeps its size from paint to paint.
  for (auto it = layers.begin(); it != layers.end(); ++it)
    if ((*it)->GetWidth() == Width && (*it)->GetHeight() == Height) {
      TZSERenderBuffer* buffer = *it;
      layers.erase(it);
      return buffer;
    }
  if (!layers.empty()) {
    // The buffer is no longer in the list once it is popped, so the holder is what frees it if
    // Resize throws.
    TObjectHolder<TZSERenderBuffer> buffer(layers.back());
    layers.pop_back();
    buffer->Resize(Width, Height);
    return buffer.Release();
  }
  return TZSERenderBuffer::New(Width, Height);
}

// Takes the buffer over in either case, kept or freed, so the caller must not touch it afterwards.
void ReleaseLayer(TZSERenderBuffer* Buffer) {
  std::vector<TZSERenderBuffer*>& layers = KeptLayers();
  // A buffer of another class than the one now made for temporary buffers is not kept.
  if (layers.size() < MaxKeptLayers && Buffer->GetWidth() * Buffer->GetHeight() <= MaxKeptLayerPixels &&
      Buffer->ClassType() == TZSERenderBuffer::ClassOfBuffer())
    layers.push_back(Buffer);
  else
    Free(Buffer);
}

// Frees the layers but leaves an empty list behind, so a later paint could still fill it again.
void FreeLayers() {
  std::vector<TZSERenderBuffer*>& layers = KeptLayers();
  for (TZSERenderBuffer* buffer : layers) Free(buffer);
  layers.clear();
}
}  // namespace

void TZSEControl::PaintInParent(TZSERenderBuffer* Target) {
  // Clipped to the control's bounds: what a panel holds beyond its edges stays hidden on every
  // repaint, whatever part of the form the repaint covers.
  TZSERenderBufferClipState clip{};
  // When nothing of the control lies within the current clip, there is nothing to paint and
  // nothing to restore.
  if (!Target->ClipPush(FBounds, clip)) return;
  // From here on 0, 0 is the control's own top left corner, which is what the client rectangles
  // used in drawing expect.
  const TPoint origin = Target->MoveOrigin(FBounds.Left, FBounds.Top);
  // Undoes the origin and the clip in reverse order, also when painting throws. Otherwise whatever
  // is painted next would be shifted and cut off.
  TScopeGuard restore([&] {
    Target->RestoreOrigin(origin);
    Target->ClipPop(clip);
  });
  PaintTo(Target);
}

void TZSEControl::PaintTo(TZSERenderBuffer* Target) {
  // A control with no flip, normal blending and full opacity needs no layer and draws straight
  // into the target.
  if (!FFlipHorizontally && !FFlipVertically && FBlendingMode == bmNormal && FBlendingModeOpacity >= 255) {
    DrawCore(Target);
    return;
  }
  if (GetWidth() <= 0 || GetHeight() <= 0) return;
  TZSERenderBuffer* buffer = AcquireLayer(GetWidth(), GetHeight());
  // If drawing throws, the layer is freed and does not go back to the kept ones.
  TScopeGuard freeBuffer([&] { Free(buffer); });
  // A kept layer still shows its last painting, which would shine through the transparent parts of
  // this one.
  buffer->Reset();
  DrawCore(buffer);
  buffer->Flip(FFlipHorizontally, FFlipVertically);
  Target->DrawDib(GetClientRect(), buffer, static_cast<Byte>(FBlendingModeOpacity), FBlendingMode);
  // The guard has to be dismissed before the layer is given back, or it would free a buffer that
  // the list still holds.
  freeBuffer.Dismiss();
  ReleaseLayer(buffer);
}

// Draws background, content and cover in that order. Without a mask they go straight to the
// target. With one, the mask mode decides whether it cuts all three or the content alone; in the
// latter case the background goes before and the cover after the masked step, so the layers keep
// their order.
void TZSEControl::DrawCore(TZSERenderBuffer* Target) {
  if (!FSkin->HasMask()) {
    DrawBackground(Target);
    DrawContent(Target);
    DrawCover(Target);
    return;
  }
  const bool contentOnly = FSkin->GetMaskMode() == tmmApplyToContent;
  if (contentOnly) DrawBackground(Target);
  Target->PaintMasked(GetClientRect(), FSkin, FSkin->GetMaskFrameIndex(), FMaskBuffer,
                      (FControlStyle & ZSEControlStyleBackdrop) != 0, [this, contentOnly](TZSERenderBuffer* B) {
                        if (!contentOnly) DrawBackground(B);
                        DrawContent(B);
                        if (!contentOnly) DrawCover(B);
                      });
  if (contentOnly) DrawCover(Target);
}

void TZSEControl::DrawBackground(TZSERenderBuffer* Target) {
  const TAlphaColor color = GetColor();
  // The top byte is the alpha. The colour 0x00FF0000 fills nothing, while 0x80FF0000 lays a
  // translucent red under the texture.
  if (color >> 24) Target->FillRect(GetClientRect(), color);
  if (!FSkin->IsEmpty()) Target->DrawTexture(GetClientRect(), FSkin, 0, 255);
}

void TZSEControl::DrawCover(TZSERenderBuffer* Target) {
  const Integer cover = FSkin->GetCoverFrameIndex();
  // The index comes from the skin and may not fit the texture: with four frames only 0 to 3 are
  // drawn, and a negative index means no cover.
  if (cover >= 0 && cover < FSkin->GetFrameCount()) Target->DrawTexture(GetClientRect(), FSkin, cover, 255);
}

void TZSEControl::TextureChanged() {
  FreeAndNil(FMaskBuffer);
  // A new texture can have another frame size, which changes the size limits, so the control is
  // placed again as well as repainted.
  Changed(ZSEControlChangeContent | ZSEControlChangePlacement);
}

bool TZSEControl::HitTestControl(const TPoint& P, Byte Flags) {
  // P is in the same coordinates as FBounds. It is moved to the control's own corner before the
  // content is asked.
  return PtInRect(FBounds, P) && HitTestContent(TPoint(P.X - FBounds.Left, P.Y - FBounds.Top), Flags);
}

bool TZSEControl::HitTestContent(const TPoint& P, Byte) {
  // In the designer the whole rectangle can be hit, so that a control with transparent parts can
  // still be picked.
  if (TZSEDesigner::IsDesigning()) return true;
  TPoint p = P;
  // PaintTo mirrors the finished picture, while the texture itself stays unflipped. The point is
  // mirrored back to match it: at a width of 100, x = 10 becomes 89.
  if (FFlipHorizontally) p.X = GetWidth() - 1 - p.X;
  if (FFlipVertically) p.Y = GetHeight() - 1 - p.Y;
  return FSkin->HitTest(GetClientRect(), p.X, p.Y);
}

namespace {
const String PinAction = u"Action";
const String PinContextMenu = u"ContextMenu";
const String PinHint = u"Hint";

// The menu service of pin "ContextMenu", else of pin "Action".
IPtr<IZSEBindingServiceMenu> MenuService(TZSECustomBindings* Bindings) {
  IPtr<IZSEBindingServiceMenu> menu;
  if (!Bindings->GetService(PinContextMenu, menu)) Bindings->GetService(PinAction, menu);
  return menu;
}

String HintOf(TZSECustomBindings* Bindings, const String& Pin) {
  IPtr<IZSEBindingServiceHint> hint;
  return Bindings->GetService(Pin, hint) ? hint->GetHint() : String();
}

Integer MenuKind(Integer Button) {
  return Button == 0 ? IZSEBindingServiceMenu::KindAction : IZSEBindingServiceMenu::KindContext;
}
}  // namespace

// Tells whether ShowContextMenu would have something to open. The control's own popup menu comes
// first, then the menu service of the bindings. For button 1 a plain action on the context menu
// pin is enough, which ShowContextMenu then executes.
bool TZSEControl::HasContextMenu(Integer Button) {
  if (HasPopupMenu(Button)) return true;
  if (Button != 0 && Button != 1) return false;
  TZSECustomBindings* bindings = GetBindings();
  if (Button == 0 && bindings->HasAction()) {
    // A clickable control opens a menu on the left button only when its action is one.
    IPtr<IZSEBindingServiceMenu> menu;
    return bindings->GetService(PinAction, menu) && menu->CanShow(IZSEBindingServiceMenu::KindAction);
  }
  if (IPtr<IZSEBindingServiceMenu> menu = MenuService(bindings)) return menu->CanShow(MenuKind(Button));
  return Button == 1 && bindings->HasActionService(PinContextMenu);
}

// Looks in the same order as HasContextMenu but does not ask again whether the menu can be shown,
// so the caller should have asked before. A change to one of the two orders needs the same change
// in the other.
void TZSEControl::ShowContextMenu(Integer Button, const TPoint& ScreenPoint) {
  const TRect r = GetScreenRect();
  if (HasPopupMenu(Button)) {
    ShowPopupMenu(FPopupMenu, true, ScreenPoint, r, GetPopupComponent(ScreenToClient(ScreenPoint)), this);
  } else if (IPtr<IZSEBindingServiceMenu> menu = MenuService(GetBindings())) {
    menu->Show(MenuKind(Button), ScreenPoint, r, this);
  } else {
    GetBindings()->ExecuteAction(PinContextMenu);
  }
}

String TZSEControl::GetHintText() {
  TZSECustomBindings* bindings = GetBindings();
  String text;
  // A hint with %v is a format for the pin's data. If there is no data for it, the next line
  // returns the hint text unchanged.
  if (FHint.find(u"%v") != String::npos && bindings->GetDataAsText(PinHint, FHint, text)) return text;
  if (!FHint.empty()) return FHint;
  // With no text set on the control, the sources are tried from the most specific on: the hint
  // pin's service, its data, the action's hint, and last the hint of the menu that the left button
  // opens. The first one that is not empty wins.
  if (text = HintOf(bindings, PinHint); !text.empty()) return text;
  if (bindings->GetDataAsText(PinHint, text) && !text.empty()) return text;
  if (text = HintOf(bindings, PinAction); !text.empty()) return text;
  if (HasContextMenu(0)) return FPopupMenu ? FPopupMenu->GetHint() : HintOf(bindings, PinContextMenu);
  return String();
}

String TZSEControl::GetContextMenuHint() {
  if (HasPopupMenu(1)) return FPopupMenu->GetHint();
  TZSECustomBindings* bindings = GetBindings();
  if (IPtr<IZSEBindingServiceMenu> menu = MenuService(bindings)) {
    // A menu that cannot be shown now gives no hint, so the user is not told of something that
    // would not open.
    if (!menu->CanShow(IZSEBindingServiceMenu::KindContext)) return String();
    IPtr<IZSEBindingServiceHint> own;
    // The menu service's own hint goes before the one of the context menu pin.
    if (Supports(menu, own)) return own->GetHint();
  }
  return HintOf(bindings, PinContextMenu);
}

void TZSEControl::GetHint(const TPoint&, TZSEHintData& Data) {
  Data.Text = GetHintText();
  Data.ContextActionText = GetContextMenuHint();
  Data.Owner = this;
}

void TZSEControl::FocusChanged() {
  // The controller must have moved the focus before this call, since the new state is read from it
  // and decides between OnEnter and OnExit.
  const bool focused = IsFocusedControl();
  const TNotifyEvent& event = focused ? OnEnter : OnExit;
  if (event) event(this);
  // A control that gets the focus may lie outside the visible part of a scrolled parent; the
  // request goes up the chain of parents.
  if (focused) MakeVisible(GetClientRect(), 0);
  Invalidate();
}

void TZSEControl::CollectFocusable(std::vector<TZSEControl*>& List) {
  if (TZSEGlobalStateController::CanFocus(this)) List.push_back(this);
}

// Returns true only when the focus was really set, so a caller can try several candidates in turn
// and stop at the first that takes it.
bool TZSEControl::FocusIf(TZSECustomVisualItem* Control, bool Condition) {
  if (!Condition || !TZSEGlobalStateController::CanFocus(Control)) return false;
  GlobalStateController()->SetFocusedElement(Control);
  return true;
}

// OnClick plays no part here: only a handler for pressing, moving or releasing the mouse changes
// the mode.
Integer TZSEControl::GetDragMode(const TPoint&) { return FOnMouseDown || FOnMouseMove || FOnMouseUp ? 0 : 3; }

void TZSEControl::Click() {
  // A click reaches a control on the design desktop only in its Alt mode, where the designer
  // tries the skin out live: the bound action runs as in the player.
  if (GetComponentState().Contains(csDesigning)) return;
  // The bound action runs before the skin's own handler, so the handler already sees its effect.
  GetBindings()->ExecuteAction(u"Action");
  ExecuteHandler(FOnClick, this);
}

void TZSEControl::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  // The second press of a double click is skipped, so FPressPoint keeps the place of the first
  // press.
  if (Shift.Contains(ssDouble)) return;
  FPressPoint = P;
  // Handlers get the point in skin units, so a script need not know the DPI: at 192 DPI, pixel 100
  // is passed as 50.
  ExecuteHandlerWithMouse(FOnMouseDown, this, static_cast<Integer>(Button), TPoint(UnscaleByDPI(P.X, GetCurrentDpi()), UnscaleByDPI(P.Y, GetCurrentDpi())));
}

void TZSEControl::MouseMove(TShiftState, const TPoint& P) {
  ExecuteHandlerWithMouse(FOnMouseMove, this, 0, TPoint(UnscaleByDPI(P.X, GetCurrentDpi()), UnscaleByDPI(P.Y, GetCurrentDpi())));
}

void TZSEControl::MouseUp(TMouseButton Button, TShiftState, const TPoint& P) {
  // A click needs the left button, a release within the control and hardly any movement since the
  // press on both axes, so that the end of a drag does not count as one. It runs before the
  // OnMouseUp handler.
  if (Button == mbLeft && PtInRect(GetClientRect(), P)) {
    const Integer threshold = ScaleByDPI(GetSystemMetrics(SM_CXDRAG), GetCurrentDpi());
    if (std::abs(P.X - FPressPoint.X) < threshold && std::abs(P.Y - FPressPoint.Y) < threshold) Click();
  }
  ExecuteHandlerWithMouse(FOnMouseUp, this, static_cast<Integer>(Button), TPoint(UnscaleByDPI(P.X, GetCurrentDpi()), UnscaleByDPI(P.Y, GetCurrentDpi())));
}

void TZSEControl::MouseHover(bool Entered) {
  if (Entered)
    MouseEnter(TPoint());
  else
    MouseLeave(TPoint());
}

void TZSEControl::SizeToTexture() {
  if (FSkin->IsEmpty()) return;
  // The frame is measured in pixels at the current DPI, but the place info holds skin units and
  // would be scaled a second time otherwise.
  FPlaceInfo->GetSize()->SetValue(TSize(UnscaleByDPI(FSkin->GetFrameWidth(), GetCurrentDpi()),
                                        UnscaleByDPI(FSkin->GetFrameHeight(), GetCurrentDpi())));
}

void TZSEControl::UpdateBounds() {
  IPtr<IZSEControlContainer> container = Container();
  // Without a container there is no area to place the control in, and the last bounds remain.
  if (!container) return;
  SetBounds(TZSEPlaceHelper::Place(container->GetControlsArea(), FPlaceInfo->GetAnchors(),
                                   FPlaceInfo->GetMargins()->GetValue(), FPlaceInfo->GetSize()->GetValue(),
                                   GetSizeLimits(), GetCurrentDpi()));
}

// Finds how much room the control needs by placing it in an empty parent at the origin. Anchored
// left with a margin of 10 and a width of 50 at 96 DPI, it needs 60. Anchored on both sides with
// margins of 10 and a minimum of 40, it needs 10 + 40 + 10 = 60. Anchored right alone, the margin
// cancels out and the width asks for nothing.
TPoint TZSEControl::GetControlExtent() {
  const TAnchors anchors = FPlaceInfo->GetAnchors();
  const TRect margins = FPlaceInfo->GetMargins()->GetValue();
  const Integer dpi = GetCurrentDpi();
  const TRect r =
      TZSEPlaceHelper::Place(TRect(), anchors, margins, FPlaceInfo->GetSize()->GetValue(), GetSizeLimits(), dpi);
  return TPoint(r.Right + (anchors.Contains(akRight) ? ScaleByDPI(margins.Right, dpi) : 0),
                r.Bottom + (anchors.Contains(akBottom) ? ScaleByDPI(margins.Bottom, dpi) : 0));
}

void TZSEControl::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  // Each property loaded may report a change; the lock turns them into one update at the end, when
  // the control is complete.
  BeginUpdate();
  try {
    Schema->LoadAnnotations(this, Node);
    if (TZCLXMLNode* properties = Node->FindNode(u"properties")) Schema->LoadProperties(this, properties);
    // The loaded resources take the control's DPI, which did not change to tell them.
    DpiChanged();
  } catch (...) {
    // The lock has to be given back on failure too, or the control would hold back its changes
    // from then on.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZSEControl::Save(TZCLXMLNode* Node, TZSESchema* Schema) {
  TZCLXMLAttributes* attributes = Node->GetAttributes();
  // A linked control is written with its name alone, under another attribute; the others also
  // record their class.
  if (IsLinked()) {
    attributes->AddString(u"link", GetName());
  } else {
    attributes->AddString(u"class", SchemaGetClassName(this));
    attributes->AddString(u"name", GetName());
  }
  Schema->SaveAnnotations(this, Node, true);
  TZCLXMLNode* properties = Node->Add(u"properties");
  Schema->SaveProperties(this, properties, Schema->GetObjectPath(this));
  XMLNodeFreeIfEmpty(properties, false);
}

void TZSEPlaceInfoSchemaAdapter::Load(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*) {
  auto* info = static_cast<TZSEPlaceInfo*>(Object);
  // Read in place: a loaded element only read makes no attribute list.
  const TRect a = zcStringToRect(Node->GetAttributeText(u"anchors"));
  // The attribute is read as a rectangle whose sides serve as flags: 1 for left and top and 0 for
  // right and bottom means anchored at the left and the top.
  TAnchors anchors;
  if (a.Left) anchors.Include(akLeft);
  if (a.Top) anchors.Include(akTop);
  if (a.Right) anchors.Include(akRight);
  if (a.Bottom) anchors.Include(akBottom);
  // Anchors, margins and size arrive one after the other; the lock keeps the control from being
  // placed with a mixture of old and new values.
  info->BeginUpdate();
  info->SetAnchors(anchors);
  info->GetMargins()->SetValue(zcStringToRect(Node->GetAttributeText(u"margins")));
  const TPoint size = zcStringToPoint(Node->GetAttributeText(u"Size"));
  info->GetSize()->SetValue(TSize(size.X, size.Y));
  info->EndUpdate();
}

void TZSEPlaceInfoSchemaAdapter::Save(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*, const String&) {
  auto* info = static_cast<TZSEPlaceInfo*>(Object);
  const TAnchors anchors = info->GetAnchors();
  TZCLXMLAttributes* attributes = Node->GetAttributes();
  // Writes the flags as ones and zeros in the form Load reads. The attribute names must stay the
  // same in both.
  attributes->SetValueAsRect(u"anchors", TRect(anchors.Contains(akLeft), anchors.Contains(akTop),
                                               anchors.Contains(akRight), anchors.Contains(akBottom)));
  attributes->SetValueAsRect(u"margins", info->GetMargins()->GetValue());
  attributes->SetValueAsSize(u"Size", info->GetSize()->GetValue());
}

// The result is null when the hit found nothing or found an item that is not a control.
TZSEControl* ZSEControlFromHit(const TZSELayoutHitTestInfo& Info) { return dynamic_cast<TZSEControl*>(Info.Control); }

// Registers the property tables, the adapter that stores place info as attributes, and the control
// base class. This has to happen before a skin is loaded, since loading goes through them.
void ControlsInitialization() {
  RegisterPropertiesLazily<TZSEPlaceInfo>();
  RegisterPropertiesLazily<TZSEControlPlaceInfo>();
  RegisterPropertiesLazily<TZSEControl>();
  SchemaRegisterClassAdapter(TZSEPlaceInfoSchemaAdapter::StaticClass());
  ZSEControlBaseClass() = TZSEControl::StaticClass();
}

void ControlsFinalization() {
  // The kept layers have no other owner, so they are freed here before the registrations are
  // undone.
  FreeLayers();
  ZSEControlBaseClass() = nullptr;
  SchemaUnregisterClassAdapter(TZSEPlaceInfoSchemaAdapter::StaticClass());
}
