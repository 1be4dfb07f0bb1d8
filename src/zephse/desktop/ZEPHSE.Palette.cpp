/*
 * Draws a bar of glyph buttons, one per control kind, and creates a control of the picked kind
 * where the user next clicks on the design desktop. Relayout computes the button, separator and
 * items-area rectangles, and Paint and ItemAt both read them, so what is seen and what is hit
 * agree. Mouse moves set the hot item, a release sets the chosen item or opens the menu of kinds,
 * and DropAt uses up the choice. A null choice means the cursor button is active.
 * AfterConstruction has to run first, since layout, drawing and hit testing dereference the items
 * and images it creates.
 */
#include "zephse/desktop/ZEPHSE.Palette.h"

#include <algorithm>

#include "os/OS.Gdi.h"
#include "rtl/RTL.Exceptions.h"
#include "zse/controls/ZSE.Controls.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

TZCLSkinImage* LoadImage(StringView Name, Integer Frames, const TRect& Margins) {
  auto* image = Create<TZCLSkinImage>();
  try {
    image->LoadFromResource(nullptr, Name, u"BITMAP");
    image->SetLayout(ilVertical);  // the bitmaps stack their frames
    image->SetFrameCount(Frames);
    image->SetMargins(Margins);
  } catch (const Exception&) {
    image->Clear();  // a missing bitmap draws nothing
  }
  return image;
}

}  // namespace

// ---- kinds ----

void TZEPHSEComponentInfo::GetGlyph(TZCLSkinImage* Image) const {
  Image->LoadFromResource(nullptr, u"PALETTEBAR_GLYPH_DEFAULT", u"BITMAP");
}

String TZEPHSEComponentInfo::GetDisplayName() const { return GetControlClass()->ClassName(); }

// The holder frees the control if a step before Release raises, which is how a refusal by Parent
// leaves nothing behind. Placement is written after Initialize, so the kind's defaults can't
// override it. With anchors at left and top the margins act as the position: TopLeft (12, 30)
// gives margins (12, 30, 0, 0).
TZSEControl* TZEPHSEComponentInfo::CreateControl(TZSECustomVisualItem* Parent, const TPoint& TopLeft) const {
  TObjectHolder<TZSEControl> control(GetControlClass()->Create<TZSEControl>(SkinManager()));
  control->SetParent(Parent);
  Initialize(control.Get());
  control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  control->GetPlaceInfo()->GetMargins()->SetValue(TRect(TopLeft.X, TopLeft.Y, 0, 0));
  return control.Release();
}

// ---- items ----

TZEPHSEComponentBarItem::TZEPHSEComponentBarItem(TZEPHSEComponentBar* ABar, const TZEPHSEComponentInfo* AInfo,
                                                 Integer AGroup)
    : FBar(ABar), FInfo(AInfo), FGlyph(Create<TZCLSkinImage>()), FGroup(AGroup) {
  if (!FInfo) return;
  try {
    FInfo->GetGlyph(FGlyph);
  } catch (const Exception&) {
    // The button stays usable without a picture: DrawButton stops before the glyph when the image
    // is empty.
    FGlyph->Clear();
  }
}

TZEPHSEComponentBarItem::~TZEPHSEComponentBarItem() { Free(FGlyph); }

String TZEPHSEComponentBarItem::GetDisplayName() const { return FInfo ? FInfo->GetDisplayName() : String(); }

// ---- bar ----

TZEPHSEComponentBar::TZEPHSEComponentBar(TComponent* AOwner) : TZCLCustomControl(AOwner) {}

TZEPHSEComponentBar::~TZEPHSEComponentBar() {
  for (TZEPHSEComponentBarItem* item : FItems) Free(item);
  Free(FCursorItem);
  Free(FMoreItem);
  Free(FBackground);
  Free(FButtons);
  Free(FSeparator);
}

void TZEPHSEComponentBar::AfterConstruction() {
  inherited::AfterConstruction();
  FCursorItem = Create<TZEPHSEComponentBarItem>(this, nullptr, 0);
  FCursorItem->GetGlyph()->LoadFromResource(nullptr, u"PALETTEBAR_CURSOR", u"BITMAP");
  FMoreItem = Create<TZEPHSEComponentBarItem>(this, nullptr, 0);
  FMoreItem->GetGlyph()->LoadFromResource(nullptr, u"PALETTEBAR_MORE", u"BITMAP");
  FMoreItem->GetGlyph()->SetLayout(ilVertical);
  FMoreItem->GetGlyph()->SetFrameCount(2);
  FBackground = LoadImage(u"PALETTEBAR_BACKGROUND", 2, TRect(4, 4, 4, 4));
  // Four faces, picked as 2 * FDarkMode + hot: 0 light highlighted, 1 light hot, 2 dark
  // highlighted, 3 dark hot.
  FButtons = LoadImage(u"PALETTEBAR_BUTTONS", 4, TRect(4, 4, 4, 4));
  FSeparator = LoadImage(u"PALETTEBAR_SEPARATOR", 2, TRect(0, 10, 0, 10));
  FMoreMenu = Create<TPopupMenu>(this);
}

TZEPHSEComponentBarItem* TZEPHSEComponentBar::Add(const TZEPHSEComponentInfo* Info, Integer Group) {
  FItems.push_back(Create<TZEPHSEComponentBarItem>(this, Info, Group));
  Relayout();
  return FItems.back();
}

// Places square buttons from left to right, their side being the bar's height less 12. In a client
// area of 500 by 60 the content is (6, 6, 494, 54) and the side 48: the cursor button spans 6 to
// 54, the first button of group 0 spans 62 to 110, the next starts at 114, the more button spans
// 470 to 494 and the items area ends at 462.
void TZEPHSEComponentBar::Relayout() {
  TRect content = GetClientRect();
  content.Inflate(-6, -6);
  const Integer side = std::max<Integer>(content.Height(), 0);
  FCursorItem->ButtonRect = TRect(content.Left, content.Top, content.Left + side, content.Top + side);
  TRect running = FCursorItem->ButtonRect;
  running.Offset(side + 8, 0);
  FItemsArea.Left = running.Left;
  // Counting starts at group 0, so a first item of another group gets a separator in front of it,
  // unlike in the more menu.
  Integer group = 0;
  const Integer separatorWidth = FSeparator && !FSeparator->Empty() ? FSeparator->FrameWidth() : 1;
  for (TZEPHSEComponentBarItem* item : FItems) {
    item->SeparatorRect = TRect();
    if (item->GetGroup() != group) {
      // A group change widens the gap: with a separator 2 wide and the running edge at 114, the
      // separator starts at 118 and the button at 124.
      running.Offset(4, 0);
      item->SeparatorRect = TRect(running.Left, content.Top, running.Left + separatorWidth, content.Bottom);
      running.Offset(separatorWidth + 4, 0);
      group = item->GetGroup();
    }
    item->ButtonRect = running;
    running.Offset(side + 4, 0);
  }
  FMoreItem->ButtonRect = TRect(content.Right - side / 2, content.Top, content.Right, content.Top + side);
  FItemsArea = TRect(FItemsArea.Left, content.Top, FMoreItem->ButtonRect.Left - 8, content.Bottom);
  // Membership is tested first, so a pointer that isn't in the list is not dereferenced. A button
  // that starts at or past the end of the items area can't be seen or hit, so it doesn't stay hot
  // or chosen after a new layout.
  auto listedAndShown = [this](TZEPHSEComponentBarItem* Item) {
    return std::find(FItems.begin(), FItems.end(), Item) != FItems.end() && Item->ButtonRect.Left < FItemsArea.Right;
  };
  if (FHotItem && FHotItem != FCursorItem && FHotItem != FMoreItem && !listedAndShown(FHotItem)) FHotItem = nullptr;
  if (FChosenItem && !listedAndShown(FChosenItem)) FChosenItem = nullptr;
  TControl::Invalidate();
}

void TZEPHSEComponentBar::Resize() {
  inherited::Resize();
  if (FCursorItem) Relayout();
}

void TZEPHSEComponentBar::SetChosenItem(TZEPHSEComponentBarItem* Value) {
  // Filtering here lets MouseUp pass on what ItemAt returns: a click on the cursor button or on a
  // gap ends up as no choice.
  if (Value && std::find(FItems.begin(), FItems.end(), Value) == FItems.end()) Value = nullptr;
  if (FChosenItem == Value) return;
  FChosenItem = Value;
  TControl::Invalidate();
}

void TZEPHSEComponentBar::SetDarkMode(bool Value) {
  if (FDarkMode == Value) return;
  FDarkMode = Value;
  TControl::Invalidate();
}

TZEPHSEComponentBarItem* TZEPHSEComponentBar::ItemAt(const TPoint& P) const {
  if (FCursorItem->ButtonRect.Contains(P)) return FCursorItem;
  if (FMoreItem->ButtonRect.Contains(P)) return FMoreItem;
  if (!FItemsArea.Contains(P)) return nullptr;
  for (TZEPHSEComponentBarItem* item : FItems)
    if (item->ButtonRect.Contains(P)) return item;
  return nullptr;
}

void TZEPHSEComponentBar::SetHotItem(TZEPHSEComponentBarItem* Value) {
  if (FHotItem == Value) return;
  TZEPHSEComponentBarItem* old = FHotItem;
  // A highlighted button keeps its highlighted face when the mouse leaves, so it has no hot look
  // to fade from.
  const bool oldHighlighted = old && (old == FChosenItem || (old == FCursorItem && !FChosenItem) ||
                                      (old == FMoreItem && FMenuOpen));
  if (old && !oldHighlighted && UIAnimationsEnabled && !old->ButtonRect.IsEmpty() && HandleAllocated()) {
    // The button just left fades from its hot look to its normal one.
    auto* animation = new TZCLBitmapAnimation(this, old->ButtonRect, new TZCLAnimatorFadeOut());
    animation->SetData(old);
    // The frame callbacks receive just a canvas and a rectangle, so FFadingItem tells them which
    // button to draw; it is set while the two frames are made.
    FFadingItem = old;
    animation->DrawStartFrame({this, &TZEPHSEComponentBar::DrawFadeStart});
    animation->DrawEndFrame({this, &TZEPHSEComponentBar::DrawFadeEnd});
    FFadingItem = nullptr;
    animation->Run();
  }
  FHotItem = Value;
  if (Application) Application->CancelHint();
  SetHint(Value ? Value->GetDisplayName() : String());
  TControl::Invalidate();
}

void TZEPHSEComponentBar::DrawButton(TCanvas* Canvas, TZEPHSEComponentBarItem* Item, bool Highlighted) {
  // A fade runs on for a button hovered again until a press; meanwhile it shows its hot look.
  if (!Highlighted && Item != FHotItem && AnimationManager()->Draw(this, Canvas, Item->ButtonRect, Item)) {
    // The fade frames hold the background and the hot face but no glyph, so the glyph is drawn
    // over them here.
    DrawButton(Canvas, Item, Item->ButtonRect, false, false);
    return;
  }
  DrawButton(Canvas, Item, Item->ButtonRect, Item == FHotItem, Highlighted);
}

void TZEPHSEComponentBar::DrawFadeStart(TCanvas* Canvas, const TRect&) { DrawFadeFrame(Canvas, FFadingItem, true); }
void TZEPHSEComponentBar::DrawFadeEnd(TCanvas* Canvas, const TRect&) { DrawFadeFrame(Canvas, FFadingItem, false); }

void TZEPHSEComponentBar::DrawFadeFrame(TCanvas* Canvas, TZEPHSEComponentBarItem* Item, bool Hot) {
  const TRect button = Item->ButtonRect;
  const TRect client = GetClientRect();
  // The frame's origin is the button's corner, so the whole background is shifted by it and the
  // part behind the button lands in the frame: for a button at (62, 6) in a 500 by 60 client area
  // the rectangle is (-62, -6, 438, 54).
  FBackground->Draw(Canvas, TRect(-button.Left, -button.Top, client.Right - button.Left, client.Bottom - button.Top),
                    FDarkMode ? 1 : 0);
  if (Hot) FButtons->Draw(Canvas, TRect(0, 0, button.Width(), button.Height()), 2 * FDarkMode + 1);
}

void TZEPHSEComponentBar::DrawButton(TCanvas* Canvas, TZEPHSEComponentBarItem* Item, const TRect& Rect, bool Hot,
                                     bool Highlighted) {
  if (Hot || Highlighted) FButtons->Draw(Canvas, Rect, 2 * FDarkMode + (Hot && !Highlighted ? 1 : 0));
  TRect r = Rect;
  r.Inflate(-3, -3);
  TZCLSkinImage* glyph = Item->GetGlyph();
  if (glyph->Empty()) return;
  const Integer dpi = GetCurrentPPI();
  const Integer w = ScaleByDPI(glyph->FrameWidth(), dpi), h = ScaleByDPI(glyph->FrameHeight(), dpi);
  // Centres the scaled glyph: in a 48 pixel button the inner area is 42, so a glyph 36 wide starts
  // 3 + 3 = 6 pixels from the button's edge. A glyph larger than the inner area isn't shrunk.
  const TRect g(r.Left + (r.Width() - w) / 2, r.Top + (r.Height() - h) / 2, 0, 0);
  const Integer frame = glyph->GetFrameCount() > 1 ? Integer(FDarkMode) : 0;
  // A glyph with several frames brings its own dark picture as frame 1; one with a single frame is
  // drawn at alpha 160 in dark mode instead.
  const Byte alpha = glyph->GetFrameCount() == 1 && FDarkMode ? 160 : 255;
  glyph->Draw(Canvas, TRect(g.Left, g.Top, g.Left + w, g.Top + h), frame, true, alpha);
}

void TZEPHSEComponentBar::Paint() {
  TCanvas* canvas = GetCanvas();
  FBackground->Draw(canvas, GetClientRect(), FDarkMode ? 1 : 0);
  const bool pressedOverMore = FPressed && FHotItem == FMoreItem;
  TRect content = GetClientRect();
  content.Inflate(-6, -6);
  // This clip is undone before the items are drawn, since IntersectClipRect can only narrow the
  // region and the two parts use different bounds.
  Integer saved = CanvasSaveDC(canvas);
  IntersectClipRect(canvas->GetHandle(), content.Left, content.Top, content.Right, content.Bottom);
  DrawButton(canvas, FCursorItem, !FChosenItem || FChosenItem == FCursorItem);
  DrawButton(canvas, FMoreItem, pressedOverMore || FMenuOpen);
  CanvasRestoreDC(canvas, saved);
  // A button reaching past the items area shows cut off there: a click on its visible part picks it.
  saved = CanvasSaveDC(canvas);
  IntersectClipRect(canvas->GetHandle(), FItemsArea.Left, FItemsArea.Top, FItemsArea.Right, FItemsArea.Bottom);
  for (TZEPHSEComponentBarItem* item : FItems) {
    if (!item->SeparatorRect.IsEmpty()) FSeparator->Draw(canvas, item->SeparatorRect, FDarkMode ? 1 : 0);
    DrawButton(canvas, item, item == FChosenItem || (item == FHotItem && FPressed));
  }
  CanvasRestoreDC(canvas, saved);
}

void TZEPHSEComponentBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  TZCLAnimation* animation = nullptr;
  // A press ends a fade still running for the button, as DrawButton would otherwise go back to it
  // once the button is neither hot nor highlighted.
  if (FHotItem && AnimationManager()->Find(this, animation, FHotItem)) animation->Terminate();
  FPressed = true;
  TControl::Invalidate();
}

void TZEPHSEComponentBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  SetHotItem(ItemAt(TPoint(X, Y)));
}

void TZEPHSEComponentBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FPressed = false;
  TZEPHSEComponentBarItem* item = ItemAt(TPoint(X, Y));
  if (item == FMoreItem) {
    FillMoreMenu();
    const TPoint p = ClientToScreen(TPoint(FMoreItem->ButtonRect.Left, FMoreItem->ButtonRect.Bottom));
    FMenuOpen = true;
    TControl::Invalidate();
    FMoreMenu->Popup(p.X, p.Y);
    FMenuOpen = false;
  } else {
    SetChosenItem(item);
  }
  TControl::Invalidate();
}

void TZEPHSEComponentBar::MouseLeave() {
  inherited::MouseLeave();
  SetHotItem(nullptr);
}

void TZEPHSEComponentBar::FillMoreMenu() {
  FMoreMenu->GetItems()->Clear();
  Integer group = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    TZEPHSEComponentBarItem* item = FItems[i];
    if (item->GetGroup() != group && i > 0) {
      auto* line = Create<TMenuItem>(FMoreMenu);
      line->SetCaption(u"-");
      FMoreMenu->GetItems()->Add(line);
    }
    group = item->GetGroup();
    auto* entry = Create<TMenuItem>(FMoreMenu);
    entry->SetCaption(item->GetDisplayName());
    // The tag carries the item's index, which MoreMenuClick turns back into the item after a range
    // check.
    entry->SetTag(static_cast<NativeInt>(i));
    entry->OnClick = TNotifyEvent(this, &TZEPHSEComponentBar::MoreMenuClick);
    FMoreMenu->GetItems()->Add(entry);
  }
}

void TZEPHSEComponentBar::MoreMenuClick(TObject* Sender) {
  if (auto* entry = dynamic_cast<TMenuItem*>(Sender))
    if (entry->GetTag() >= 0 && entry->GetTag() < static_cast<NativeInt>(FItems.size()))
      SetChosenItem(FItems[static_cast<size_t>(entry->GetTag())]);
}

bool TZEPHSEComponentBar::DropAt(TZEPHSEDesignDesktop* Desktop, const TPoint& P) {
  TZEPHSEComponentBarItem* chosen = FChosenItem;
  if (!chosen || !chosen->GetInfo()) return false;
  // The choice is dropped before anything can fail or return, so one pick makes at most one
  // control.
  SetChosenItem(nullptr);
  // The nearest control holder from the selection up; without one (a form is selected) nothing is
  // made. Of the holders there, the nearest that the click lies in: when the click misses them all,
  // the nearest one from what lies under the click up, as a control made in a holder the click
  // missed would lie outside it.
  TZSECustomVisualItem* container = nullptr;
  TZSEBaseForm* form = nullptr;
  TRect area;
  bool holders = false;
  // Climbs from Start through its parents and stops at the first holder whose controls area
  // contains the point. The holders flag records that a holder was met at all, even one the click
  // missed, which decides whether the second search runs.
  auto findFrom = [&](TComponent* Start) {
    for (auto* e = dynamic_cast<TZSECustomVisualItem*>(Start); e && !container; e = e->GetParent()) {
      IPtr<IZSEControlContainer> holder;
      auto* f = dynamic_cast<TZSEBaseForm*>(e->GetForm());
      if (!f || !Supports(static_cast<TObject*>(e), holder)) continue;
      holders = true;
      const TRect r = holder->GetControlsArea();
      if (!r.Contains(Desktop->DesktopToForm(f, P))) continue;
      container = e;
      form = f;
      area = r;
    }
  };
  findFrom(Desktop->GetSelected());
  if (!holders) return true;
  if (!container) findFrom(Desktop->VisualItemAt(P));
  if (!container) return true;
  const TPoint inForm = Desktop->DesktopToForm(form, P);
  const Integer dpi = container->GetCurrentDpi();
  // CreateControl expects skin pixels relative to the area's corner, so the offset is unscaled by
  // the container's DPI.
  const TPoint topLeft(UnscaleByDPI(inForm.X - area.Left, dpi), UnscaleByDPI(inForm.Y - area.Top, dpi));
  TZSEControl* control = chosen->GetInfo()->CreateControl(container, topLeft);
  control->SetName(SkinManager()->GenerateName(control));
  Desktop->RebuildStructure();
  Desktop->Select(control);
  return true;
}
