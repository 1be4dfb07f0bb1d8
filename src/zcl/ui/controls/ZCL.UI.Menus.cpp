/*
 * Runs popup menus and a menu bar in the library's own windows, with a message loop of its own
 * while a menu is open. Showing a popup menu builds a window over the menu's items, and that
 * window starts a looper, which keeps the stack of open windows, holds the mouse capture on the
 * top one and returns when the menu is done. The chosen item is remembered by the looper and its
 * command is posted from the looper's destructor, after the submenu windows are gone. The bar
 * shares the item list, selection and scrolling code with the popup windows and opens one of them
 * below its hot item. Style classes measure and paint both, and item classes that link to other
 * menus or hold lists are expanded when a window collects its entries.
 */
#include "zcl/ui/controls/ZCL.UI.Menus.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Regions.h"
#include "os/OS.Text.h"
#include "os/OS.Timers.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.StringList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"

namespace {
// A message number that the menu loop watches for: taking it from the queue closes the whole menu,
// and the message is still dispatched afterwards.
constexpr UINT kDeferredRelease = 0xB021;

// The all-zero rectangle also serves as a marker. The popup window's Popup compares against it to
// tell "no control rectangle given" from a real one, so a point such as (100, 200, 100, 200) must
// be turned into it first.
TRect EmptyRect() { return TRect(0, 0, 0, 0); }
// True for zero or negative width or height, wherever the rectangle lies. This is wider than
// equality with EmptyRect(): (5, 5, 5, 5) is empty here but does not equal the marker.
bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
}  // namespace

// The looper's constructor enters this state and its destructor leaves it before the chosen item's
// command is posted.
bool IsMenuLoopActive() { return TZCLMenuLoop::IsActive(); }

// ---- TZCLMenuItem ---------------------------------------------------------------------------------

TZCLMenuItem::TZCLMenuItem(TComponent* AOwner) : TMenuItem(AOwner), FGlyph(Create<TZCLGlyph>(this)) {}

TZCLMenuItem::~TZCLMenuItem() { Free(FGlyph); }

void TZCLMenuItem::DeclareProperties(TClassDeclaration<TZCLMenuItem>& D) {
  // The glyph is written to a stream only when it holds something, which is what IsGlyphStored
  // answers.
  D.Property(u"Glyph", &TZCLMenuItem::GetGlyph, &TZCLMenuItem::SetGlyph).Stored(&TZCLMenuItem::IsGlyphStored);
  D.Event(u"OnShow", &TZCLMenuItem::OnShow);
}

void TZCLMenuItem::SetGlyph(TZCLGlyph* Value) { FGlyph->Assign(Value); }

bool TZCLMenuItem::IsGlyphStored() const { return !FGlyph->IsEmpty(); }

// Works for any platform menu item as the target; a target of this class also gets the glyph.
// Sub-items are not copied here. A target that is not a menu item is left to the inherited method.
void TZCLMenuItem::AssignTo(TPersistent* Dest) {
  auto* item = dynamic_cast<TMenuItem*>(Dest);
  if (!item) {
    inherited::AssignTo(Dest);
    return;
  }
  item->SetCaption(GetCaption());
  item->SetShortCut(GetShortCut());
  item->SetChecked(GetChecked());
  item->SetRadioItem(GetRadioItem());
  item->SetGroupIndex(GetGroupIndex());
  item->SetAutoCheck(GetAutoCheck());
  item->SetDefault(GetDefault());
  item->SetEnabled(GetEnabled());
  item->SetVisible(GetVisible());
  item->SetHint(GetHint());
  item->SetHelpContext(GetHelpContext());
  item->SetImageIndex(GetImageIndex());
  item->SetAction(GetAction());
  // Set after the action, so the source's own handler is what stands at the end, whatever
  // assigning the action did to the event.
  item->OnClick = OnClick;
  if (auto* own = dynamic_cast<TZCLMenuItem*>(Dest)) own->SetGlyph(FGlyph);
}

String TZCLMenuItem::ToString() const { return GetCaption(); }

void TZCLMenuItem::DoShow() {
  if (OnShow) OnShow(this);
}

bool TZCLMenuItem::HasSubItems() { return GetCount() > 0; }

// Asks the menu that holds the item for its DPI and falls back to the system's when that gives
// none.
Integer TZCLMenuItem::GetCurrentDpi() {
  Integer dpi = GetComponentDPI(GetParentMenu());
  return dpi > 0 ? dpi : GetSystemDPI();
}

// ---- TZCLMenuContainerItem ------------------------------------------------------------------------

void TZCLMenuContainerItem::DeclareProperties(TClassDeclaration<TZCLMenuContainerItem>& D) {
  D.Property(u"ExpandMode", &TZCLMenuContainerItem::GetExpandMode, &TZCLMenuContainerItem::SetExpandMode)
      .Default(lemExpandInplace);
}

void TZCLMenuContainerItem::AssignTo(TPersistent* Dest) {
  inherited::AssignTo(Dest);
  if (auto* item = dynamic_cast<TZCLMenuContainerItem*>(Dest)) item->SetExpandMode(FExpandMode);
}

// ---- TZCLMenuItemLink -----------------------------------------------------------------------------

TZCLMenuItemLink::~TZCLMenuItemLink() { SetLink(nullptr); }

void TZCLMenuItemLink::DeclareProperties(TClassDeclaration<TZCLMenuItemLink>& D) {
  D.Property(u"Link", &TZCLMenuItemLink::GetLink, &TZCLMenuItemLink::SetLink);
}

// Keeps the free notification in step with the link: the old component is released before the new
// one is registered, and the same value twice changes nothing. The destructor calls this with
// null, so a linked component that outlives the item no longer refers to it.
void TZCLMenuItemLink::SetLink(TComponent* Value) {
  if (Value == FLink) return;
  if (FLink) FLink->RemoveFreeNotification(this);
  FLink = Value;
  if (FLink) FLink->FreeNotification(this);
}

// The linked component is going away by itself, so the pointer is just cleared; after that the
// item behaves as unassigned and expands to nothing.
void TZCLMenuItemLink::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FLink) FLink = nullptr;
}

void TZCLMenuItemLink::AssignTo(TPersistent* Dest) {
  inherited::AssignTo(Dest);
  if (auto* item = dynamic_cast<TZCLMenuItemLink*>(Dest)) item->SetLink(FLink);
}

// Passes the show notice on to the linked component before the item's own OnShow. When both sides
// are popup menus, the linked one borrows the popup component of the menu being opened for the
// length of the call, so its handler sees the control the menu was opened for. The borrowed
// component is cleared on the normal path and on an exception.
void TZCLMenuItemLink::DoShow() {
  IPtr<IZCLMenuShowHandler> handler;
  if (FLink && Supports(FLink, handler)) {
    auto* linked = dynamic_cast<TPopupMenu*>(FLink);
    auto* parentMenu = dynamic_cast<TPopupMenu*>(GetParentMenu());
    if (linked && parentMenu) {
      linked->SetPopupComponent(parentMenu->GetPopupComponent());
      try {
        handler->MenuShow();
      } catch (...) {
        linked->SetPopupComponent(nullptr);
        throw;
      }
      linked->SetPopupComponent(nullptr);
    } else {
      handler->MenuShow();
    }
  }
  inherited::DoShow();
}

// Hands the linked objects themselves to Proc, not copies, so a click in the window reaches the
// original item. A linked menu's show handlers run before its items are read, and the count is
// read again on each pass, because a handler may add or remove items. A disabled link yields
// nothing.
void TZCLMenuItemLink::ExpandItems(const TZCLMenuItemProc& Proc) {
  if (!GetEnabled()) return;
  if (auto* item = dynamic_cast<TMenuItem*>(FLink)) {
    Proc(item);
  } else if (auto* menu = dynamic_cast<TPopupMenu*>(FLink)) {
    MenuItemNotifyShowHandlers(menu->GetItems());
    for (Integer i = 0; i < menu->GetItems()->GetCount(); ++i) Proc(menu->GetItems()->GetItem(i));
  }
}

// Decides whether a window takes the link in at all: AddMenuItem drops a container that answers
// false. A linked menu with nothing but separators or hidden items counts as empty, and so does an
// unassigned link.
bool TZCLMenuItemLink::HasSubItems() {
  if (auto* item = dynamic_cast<TMenuItem*>(FLink)) return item->GetVisible();
  if (auto* menu = dynamic_cast<TPopupMenu*>(FLink)) return MenuItemHasVisibleItems(menu->GetItems());
  return false;
}

// A linked menu's items are not children of this item, so their actions would be missed by a walk
// over the children; they are updated from here.
void TZCLMenuItemLink::InitiateAction() {
  inherited::InitiateAction();
  if (GetEnabled())
    if (auto* menu = dynamic_cast<TPopupMenu*>(FLink)) MenuItemInitiateActions(menu->GetItems());
}

String TZCLMenuItemLink::ToString() const { return FLink ? u"[" + FLink->GetName() + u"]" : String(u"[unassigned]"); }

// ---- TZCLMenuListItem -----------------------------------------------------------------------------

TZCLMenuListItem::TZCLMenuListItem(TComponent* AOwner) : TZCLMenuContainerItem(AOwner), FItems(new TStringList()) {}

TZCLMenuListItem::~TZCLMenuListItem() { delete FItems; }

void TZCLMenuListItem::DeclareProperties(TClassDeclaration<TZCLMenuListItem>& D) {
  D.Property(u"AutoCheck", &TZCLMenuListItem::GetAutoCheck, &TZCLMenuListItem::SetAutoCheck).Default(false);
  D.Property(u"Items", &TZCLMenuListItem::GetItems, &TZCLMenuListItem::SetItems);
  D.Property(u"ItemIndex", &TZCLMenuListItem::GetItemIndex, &TZCLMenuListItem::SetItemIndex).Default(-1);
}

void TZCLMenuListItem::SetItems(TStringList* Value) { FItems->Assign(Value); }

void TZCLMenuListItem::AssignTo(TPersistent* Dest) {
  inherited::AssignTo(Dest);
  if (auto* item = dynamic_cast<TZCLMenuListItem*>(Dest)) {
    item->SetAutoCheck(FAutoCheck);
    item->SetItems(FItems);
    item->SetItemIndex(FItemIndex);
  }
}

// Rebuilds the child items from the string list each time a menu is opened. Old children are
// removed from the last to the first, taken out of the parent before they are freed. Each new
// child carries its list index in Tag, which ItemClick reads back. With AutoCheck on, three
// strings and an ItemIndex of 1, the children become radio items and the second is checked.
void TZCLMenuListItem::ExpandItems(const TZCLMenuItemProc& Proc) {
  while (GetCount() > 0) {
    TMenuItem* child = GetItem(GetCount() - 1);
    Delete(GetCount() - 1);
    Free(child);
  }
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TMenuItem* child = MenuItemAddEx(this, FItems->GetStrings(i), i, TNotifyEvent(this, &TZCLMenuListItem::ItemClick));
    if (FAutoCheck) {
      child->SetRadioItem(true);
      child->SetChecked(i == FItemIndex);
    }
    Proc(child);
  }
}

// The index is stored before the click is passed on, so the list item's own handler already sees
// the new ItemIndex.
void TZCLMenuListItem::ItemClick(TObject* Sender) {
  if (auto* child = dynamic_cast<TMenuItem*>(Sender)) FItemIndex = static_cast<Integer>(child->GetTag());
  // The platform's click of the list item (its OnClick or action), not the empty override.
  TMenuItem::Click();
}

// Counts the strings and not the children, since the children exist only once ExpandItems has run.
bool TZCLMenuListItem::HasSubItems() { return FItems->GetCount() > 0; }

String TZCLMenuListItem::ToString() const {
  return GetCaption().empty() ? String(u"(list)") : u"(" + GetCaption() + u")";
}

// ---- routines -------------------------------------------------------------------------------------

TMenuItem* MenuItemAddWithHint(TMenuItem* Parent, const String& Caption, const String& Hint, NativeInt Tag,
                               TNotifyEvent OnClick, TShortCut ShortCut) {
  // The parent both owns the new item and holds it in its list, so the caller must not free it
  // while the parent lives. The other Add routines end up here.
  auto* item = Create<TMenuItem>(Parent);
  item->SetShortCut(ShortCut);
  item->SetCaption(Caption);
  item->OnClick = OnClick;
  item->SetTag(Tag);
  item->SetHint(Hint);
  Parent->Add(item);
  return item;
}

TMenuItem* MenuItemAdd(TMenuItem* Parent, const String& Caption, TNotifyEvent OnClick, TShortCut ShortCut) {
  return MenuItemAddWithHint(Parent, Caption, String(), 0, OnClick, ShortCut);
}

TMenuItem* MenuItemAddEx(TMenuItem* Parent, const String& Caption, NativeInt Tag, TNotifyEvent OnClick,
                         TShortCut ShortCut) {
  return MenuItemAddWithHint(Parent, Caption, String(), Tag, OnClick, ShortCut);
}

TMenuItem* MenuItemAddRadio(TMenuItem* Parent, const String& Caption, const String& Hint, NativeInt Tag,
                            TNotifyEvent OnClick, Byte GroupIndex, TShortCut ShortCut) {
  TMenuItem* item = MenuItemAddWithHint(Parent, Caption, Hint, Tag, OnClick, ShortCut);
  item->SetRadioItem(true);
  item->SetGroupIndex(GroupIndex);
  return item;
}

TMenuItem* MenuItemAddSeparator(TMenuItem* Parent) { return MenuItemAdd(Parent, u"-", TNotifyEvent()); }

// Searches from the end, so when several direct children share a tag the last one is returned.
// Deeper levels are not searched, and the result is null when nothing matches.
TMenuItem* MenuItemFindByTag(TMenuItem* Parent, NativeInt Tag) {
  for (Integer i = Parent->GetCount() - 1; i >= 0; --i)
    if (Parent->GetItem(i)->GetTag() == Tag) return Parent->GetItem(i);
  return nullptr;
}

// Returns the first direct child marked as default, or null. Init uses it to find the entry that
// is scrolled into view when the window opens.
TMenuItem* MenuItemGetDefault(TMenuItem* Parent) {
  for (Integer i = 0; i < Parent->GetCount(); ++i)
    if (Parent->GetItem(i)->GetDefault()) return Parent->GetItem(i);
  return nullptr;
}

// Separators do not count, so a menu made up of separators alone is treated as empty.
bool MenuItemHasVisibleItems(TMenuItem* Parent) {
  for (Integer i = 0; i < Parent->GetCount(); ++i)
    if (Parent->GetItem(i)->GetVisible() && !Parent->GetItem(i)->IsLine()) return true;
  return false;
}

// Updates the item itself and its direct children. Deeper levels get their turn when their own
// window is opened and Init calls this for them.
void MenuItemInitiateActions(TMenuItem* Item) {
  if (Item->GetAction()) Item->InitiateAction();
  for (Integer i = 0; i < Item->GetCount(); ++i)
    if (Item->GetItem(i)->GetAction()) Item->GetItem(i)->InitiateAction();
}

// A checkable item gets a check or radio mark in the popup's gutter, in the place where its image
// would otherwise be drawn.
bool MenuItemIsCheckable(TMenuItem* Item) {
  return Item->GetChecked() || Item->GetAutoCheck() || Item->GetRadioItem() || Supports<IZCLMenuCheckableItem>(Item);
}

// Runs the handlers of the direct children that have one. It must come before the items are
// collected, since a handler may change captions, visibility or the list itself; the count is
// therefore read anew on each pass.
void MenuItemNotifyShowHandlers(TMenuItem* Item) {
  for (Integer i = 0; i < Item->GetCount(); ++i) {
    IPtr<IZCLMenuShowHandler> handler;
    if (Supports(Item->GetItem(i), handler)) handler->MenuShow();
  }
}

// Walks from Parent up to the root and refuses if Item is met, which covers both an item placed
// under itself and one placed under its own descendant. A null Parent is accepted.
bool MenuItemCanBeChildOf(TMenuItem* Item, TMenuItem* Parent) {
  for (TMenuItem* p = Parent; p; p = p->GetParent())
    if (p == Item) return false;
  return true;
}

// Doubles each ampersand, so that a menu caption shows it instead of taking it as the hotkey mark:
// "A&B" becomes "A&&B".
String MenuEscapeText(const String& Text) {
  String out;
  out.reserve(Text.size());
  for (Char c : Text) {
    out += c;
    if (c == u'&') out += c;
  }
  return out;
}

// Gives "Save (Ctrl+S)" for the text "Save", and the bare key text when the text is empty. The
// test looks at the low 16 bits, so a value with nothing there leaves the text as it is.
String MenuTextWithShortCut(const String& Text, TShortCut ShortCut) {
  if ((ShortCut & 0xFFFF) == 0) return Text;
  const String keys = TZCLShortCut::ToText(ShortCut);
  return Text.empty() ? keys : Text + u" (" + keys + u")";
}

String ShortCutHint(const String& Hint, TShortCut ShortCut) {
  if (ShortCut == 0) return Hint;
  const String keys = TZCLShortCut::ToText(ShortCut);
  return Hint.empty() ? keys : Hint + u" (" + keys + u")";
}

// ---- TZCLShortCut ---------------------------------------------------------------------------------

String TZCLShortCut::KeyToText(Word Key) {
  // Names the keys for which this table has a text and leaves the others to the general routine of
  // the same name. Only the low byte is used, so modifier bits above it do no harm. Numeric pad
  // digits are computed: 0x65 - 0x60 is 5, which gives "Num 5".
  const Byte key = static_cast<Byte>(Key & 0xFF);
  if (key >= 0x60 && key <= 0x69) return String(u"Num ") + static_cast<Char>(u'0' + (key - 0x60));
  switch (key) {
    case 0: return String();
    case 0x13: return u"Break";
    case 0x5D: return u"Apps";
    case 0x90: return u"Num Lock";
    case 0xA6: return u"Browser Back";
    case 0xA7: return u"Browser Forward";
    case 0xA8: return u"Browser Refresh";
    case 0xA9: return u"Browser Stop";
    case 0xAA: return u"Browser Search";
    case 0xAB: return u"Browser Favorites";
    case 0xAC: return u"Browser Home";
    case 0xAD: return u"Volume Mute";
    case 0xAE: return u"Volume Down";
    case 0xAF: return u"Volume Up";
    case 0xB0: return u"Media Next Track";
    case 0xB1: return u"Media Prev Track";
    case 0xB2: return u"Media Stop";
    case 0xB3: return u"Media Play/Pause";
    case 0xB4: return u"Launch Mail";
    case 0xB5: return u"Launch Media Select";
    case 0xB6: return u"Launch App1";
    case 0xB7: return u"Launch App2";
    case 0xFA: return u"Play";
  }
  return ::KeyToText(key);
}

// Each prefix is put in front of the text built so far, so the order of the tests is the reverse
// of the order shown: with all three modifiers and the key S the result is "Shift+Ctrl+Alt+S".
String TZCLShortCut::ToText(TShortCut ShortCut) {
  String text = KeyToText(static_cast<Word>(ShortCut));
  if (ShortCut & scAlt) text = u"Alt+" + text;
  if (ShortCut & scCtrl) text = u"Ctrl+" + text;
  if (ShortCut & scShift) text = u"Shift+" + text;
  return text;
}

// ---- TZCLStyleMenu --------------------------------------------------------------------------------

void TZCLStyleMenu::DeclareProperties(TClassDeclaration<TZCLStyleMenu>& D) {
  // The number after the name is the slot that the shared getter and setter work on.
  // InitializeResources and the drawing code use the same slots, so a slot must be changed in all
  // these places together.
  D.Property(u"ColorItem", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorItemSelected", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"CornerRadiusItem", 0, &TZCLStyle::GetInteger, &TZCLStyle::SetInteger);
  D.Property(u"Font", 0, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"FontDisabled", 1, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"FontSelected", 2, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"Texture", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

void TZCLStyleMenu::InitializeResources() {
  inherited::InitializeResources();
  GetColor(0)->InitializeDefault(u"Popup.Colors.Item", TAlphaColor(0));
  GetColor(1)->InitializeDefault(u"Popup.Colors.ItemSelected", TAlphaColor(0));
  GetInteger(0)->InitializeDefault(u"Popup.Margins.CornerRadiusItem", 0);
  GetFont(0)->InitializeDefault(u"Popup.Fonts.Default");
  GetFont(1)->InitializeDefault(u"Popup.Fonts.Disabled");
  GetFont(2)->InitializeDefault(u"Popup.Fonts.Selected");
  GetTexture(0)->InitializeDefault(u"Popup.Textures.General");
}

// The cached height is dropped before the change is passed on, so a listener that asks for
// ItemHeight during the notice gets a fresh measure.
void TZCLStyleMenu::DoChanged(TZCLPersistentChanges Changes) {
  FItemHeight = -1;
  inherited::DoChanged(Changes);
}

// Measures on first use and keeps the result; a negative value means not measured. The virtual
// GetItemHeight does the measuring, so a derived style replaces the rule and keeps the cache.
Integer TZCLStyleMenu::ItemHeight() {
  if (FItemHeight < 0) FItemHeight = GetItemHeight();
  return FItemHeight;
}

// Measures the default item's bold font, so that a bold entry fits the common height. The result
// is rounded up to an even number. With a text height of 13, S(2) = 2 and S(16) = 16, the larger
// of 21 and 18 is 21, which becomes 22.
Integer TZCLStyleMenu::GetItemHeight() {
  TCanvas* canvas = MeasureCanvas();
  AssignFontParams(canvas, false, true, true);
  const Integer h = CanvasTextHeight(canvas);
  Integer result = std::max(h + 4 * S(2), S(16) + 2);
  if (result % 2) ++result;
  return result;
}

void TZCLStyleMenu::DrawItemImageFromList(TCanvas* Canvas, const TRect& R, TCustomImageList* Images,
                                          Integer ImageIndex, bool Enabled, bool /*Selected*/) {
  DrawImageListItem(Canvas, R, Images, ImageIndex, Enabled);
}

// Disabled wins over selected, so a hot disabled item keeps the disabled font. Bold is added to
// the font's style rather than replacing it. The brush is cleared so that text drawn next does not
// paint over the background beneath it.
void TZCLStyleMenu::AssignFontParams(TCanvas* Canvas, bool Selected, bool IsDefault, bool Enabled) {
  TZCLResourceFont* font = !Enabled ? GetFont(1) : Selected ? GetFont(2) : GetFont(0);
  AssignCanvasFont(Canvas, font);  // the resource's colour too, not only its face
  if (IsDefault) Canvas->GetFont()->SetStyle(Canvas->GetFont()->GetStyle() + TFontStyles{fsBold});
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
}

// The colour goes first and the texture over it. Texture frame 0 is the normal state and frame 1
// the selected one.
void TZCLStyleMenu::DrawBackground(TCanvas* Canvas, const TRect& R, bool Selected) {
  FillRectAlpha(Canvas, R, (Selected ? GetColor(1) : GetColor(0))->GetValue(), GetInteger(0)->GetValue());
  if (!GetTexture(0)->IsEmpty()) GetTexture(0)->Draw(Canvas, R, Selected ? 1 : 0);
}

// Centres Size in R, shrinking it in proportion when it is too large and never enlarging it. A 32
// x 24 image in a 16 x 16 area gets k = min(0.5, 0.667) = 0.5, so it becomes 16 x 12 and starts 2
// pixels below the top. The lower bound of 1 keeps a zero width or height out of the division.
TRect TZCLStyleMenu::FitInto(const TRect& R, TSize Size) {
  if (Size.cx > R.Width() || Size.cy > R.Height()) {
    const double k = std::min(double(R.Width()) / std::max(1, Size.cx), double(R.Height()) / std::max(1, Size.cy));
    Size = TSize(static_cast<Integer>(Size.cx * k), static_cast<Integer>(Size.cy * k));
  }
  const Integer left = R.Left + (R.Width() - Size.cx) / 2, top = R.Top + (R.Height() - Size.cy) / 2;
  return TRect(left, top, left + Size.cx, top + Size.cy);
}

// Takes the first source that has something to show: the glyph, then the item's bitmap, then the
// image list. Drawing is clipped to R, and the saved region is put back on the normal path and on
// an exception, as the canvas is shared with the rest of the painting. If the clip can't be set,
// nothing is drawn and there is nothing to restore.
void TZCLStyleMenu::DrawItemImage(TCanvas* Canvas, const TRect& R, TMenuItem* Item, bool Selected) {
  HRGN saved = nullptr;
  if (!ClipRegionPush(Canvas->GetHandle(), R, saved)) return;
  try {
    IPtr<IZCLGlyph> glyphOwner;
    TZCLGlyph* glyph = Supports(Item, glyphOwner) ? glyphOwner->GetGlyph() : nullptr;
    if (glyph && !glyph->IsEmpty()) {
      glyph->SetTargetDPI(GetTargetDPI());
      glyph->Draw(Canvas, FitInto(R, glyph->GetFrameSize()), Item->GetEnabled(), 255);
    } else if (Item->HasBitmap() && !Item->GetBitmap()->GetEmpty()) {
      // A plain bitmap is wrapped in a temporary glyph as a 96 DPI image, so that it is scaled to
      // the target DPI by the same code as a real glyph. The glyph lives for this one draw.
      TObjectHolder<TZCLGlyph> temp(Create<TZCLGlyph>(static_cast<TObject*>(nullptr)));
      if (TZCLSkinImageSet* set = temp->GetImageSet()) set->AddFromBitmap(Item->GetBitmap(), 96);
      temp->SetTargetDPI(GetTargetDPI());
      temp->Draw(Canvas, FitInto(R, temp->GetFrameSize()), Item->GetEnabled(), 255);
    } else if (TCustomImageList* images = Item->GetImageList(); images && Item->GetImageIndex() >= 0) {
      DrawItemImageFromList(Canvas, FitInto(R, GetImageListSize(images, GetTargetDPI())), images,
                            Item->GetImageIndex(), Item->GetEnabled(), Selected);
    }
  } catch (...) {
    ClipRegionPop(Canvas->GetHandle(), saved);
    throw;
  }
  ClipRegionPop(Canvas->GetHandle(), saved);
}

void TZCLStyleMenu::DrawText(TCanvas* Canvas, const TRect& R, const String& Text) {
  TRect r = R;
  CanvasDrawText(Canvas, r, Text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

// Measures with the selected font, while hotkey marks are taken out because they are not drawn as
// characters. The 4 * S(2) is the padding of 2 * S(2) on the left and on the right, which the text
// drawing leaves free.
Integer TZCLStyleMenu::MeasureWidth(TCanvas* Canvas, const String& Caption, TShortCut, bool IsDefault) {
  AssignFontParams(Canvas, true, IsDefault, true);
  return 4 * S(2) + CanvasTextSize(Canvas, StripHotkey(Caption)).cx;
}

// ---- TZCLStylePopupMenu ---------------------------------------------------------------------------

void TZCLStylePopupMenu::DeclareProperties(TClassDeclaration<TZCLStylePopupMenu>& D) {
  // Slots already used by the base style are continued here: colours 0 and 1, integer 0 and
  // texture 0 belong to the base class, so this class starts after them. Margins have no slot in
  // the base and start at 0.
  D.Property(u"Borders", 0, &TZCLStyle::GetMargins, &TZCLStyle::SetMargins);
  D.Property(u"CornerRadius", 1, &TZCLStyle::GetInteger, &TZCLStyle::SetInteger);
  D.Property(u"ColorBorder1", 2, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorBorder2", 3, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"TextureGutter", 1, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureScrollBar", 2, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureScrollBarButtons", 3, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureScrollBarThumb", 4, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureSeparator", 5, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

void TZCLStylePopupMenu::InitializeResources() {
  inherited::InitializeResources();
  GetMargins(0)->InitializeDefault(u"Popup.Margins.Borders");
  GetInteger(1)->InitializeDefault(u"Popup.Margins.CornerRadius", 0);
  GetColor(2)->InitializeDefault(u"Popup.Colors.Border1", TAlphaColor(0));
  GetColor(3)->InitializeDefault(u"Popup.Colors.Border2", TAlphaColor(0));
  GetTexture(1)->InitializeDefault(u"Popup.Textures.Gutter");
  GetTexture(2)->InitializeDefault(u"Popup.Textures.ScrollBar");
  GetTexture(3)->InitializeDefault(u"Popup.Textures.ScrollBarButtons");
  GetTexture(4)->InitializeDefault(u"Popup.Textures.ScrollBarThumb");
  GetTexture(5)->InitializeDefault(u"Popup.Textures.Separator");
}

// The texture is set to the style's DPI before it is measured, since other drawing code may use it
// at another DPI in between.
Integer TZCLStylePopupMenu::GetGutterWidth() {
  GetTexture(1)->SetTargetDPI(GetTargetDPI());
  return GetTexture(1)->GetFrameWidth();
}

// A background texture with a height of its own fixes the row height. Without one, the row must
// hold the bold text with its padding and is at least as high as the gutter's frame.
Integer TZCLStylePopupMenu::GetItemHeight() {
  TZCLResourceTexture* texture = GetTexture(0);
  texture->SetTargetDPI(GetTargetDPI());
  if (texture->GetFrameHeight() > 0) return texture->GetFrameHeight();
  TCanvas* canvas = MeasureCanvas();
  AssignFontParams(canvas, false, true, true);
  GetTexture(1)->SetTargetDPI(GetTargetDPI());
  return std::max(CanvasTextHeight(canvas) + 4 * S(2), GetTexture(1)->GetFrameHeight());
}

// Adds the gutter and a square of one row height, the room DrawItemText uses for a submenu arrow.
// A shortcut adds its text and two spaces as the gap; it is measured in the font that the
// inherited call has left on the canvas.
Integer TZCLStylePopupMenu::MeasureWidth(TCanvas* Canvas, const String& Caption, TShortCut ShortCut, bool IsDefault) {
  Integer width = inherited::MeasureWidth(Canvas, Caption, ShortCut, IsDefault) + GetGutterWidth() + ItemHeight();
  if (ShortCut != 0)
    width += CanvasTextSize(Canvas, u"  ").cx + CanvasTextSize(Canvas, TZCLShortCut::ToText(ShortCut)).cx;
  return width;
}

// The gutter is a second layer on top of the row's background and covers its left part.
void TZCLStylePopupMenu::DrawBackground(TCanvas* Canvas, const TRect& R, bool Selected) {
  inherited::DrawBackground(Canvas, R, Selected);
  TZCLResourceTexture* gutter = GetTexture(1);
  if (!gutter->IsEmpty())
    gutter->Draw(Canvas, TRect(R.Left, R.Top, R.Left + GetGutterWidth(), R.Bottom), Selected ? 1 : 0);
}

// Finds the mark's frame in a gutter texture. Frames 0 and 1 are the bare gutter; then come pairs
// of normal and selected: 2 checked, 4 checked radio, 6 unchecked, 8 unchecked radio. A selected
// checked radio item gives 4 + 1 = 5. With a six-frame texture an unchecked item would need frame
// 6, so the result is -1 and no mark is drawn.
Integer TZCLStylePopupMenu::CheckMarkFrame(Integer GutterFrames, bool Checked, bool Radio, bool Selected) {
  const Integer base = Radio ? (Checked ? 4 : 8) : (Checked ? 2 : 6);
  const Integer index = base + (Selected ? 1 : 0);
  return index < GutterFrames ? index : -1;
}

// A gutter texture with exactly two frames has no marks in it, so the check box or radio button
// texture is fetched by name and centred over the gutter, with checked frames starting at 5. In
// the other case the mark comes from the gutter texture itself. The clip is restored on both ways
// out.
void TZCLStylePopupMenu::DrawCheckMark(TCanvas* Canvas, const TRect& R, bool Checked, bool Radio, bool Selected) {
  HRGN saved = nullptr;
  if (!ClipRegionPush(Canvas->GetHandle(), R, saved)) return;
  const Integer gutterWidth = GetGutterWidth();
  const TRect area(R.Left, R.Top, R.Left + gutterWidth, R.Bottom);
  TZCLResourceTexture* gutter = GetTexture(1);
  try {
    if (gutter->GetFrameCount() == 2) {
      auto* mark = dynamic_cast<TZCLResourceTexture*>(GetResource(
          Radio ? u"Buttons.Textures.RadioBox" : u"Buttons.Textures.CheckBox", TZCLResourceTexture::StaticClass(), this));
      if (mark) {
        // The fetched texture is set to the menu's DPI for the draw and then put back, so that it
        // is left at the DPI it was found with.
        const Integer oldDpi = mark->GetTargetDPI();
        mark->SetTargetDPI(GetTargetDPI());
        mark->Draw(Canvas, FitInto(area, mark->GetFrameSize()), (Checked ? 5 : 0) + (Selected ? 1 : 0));
        mark->SetTargetDPI(oldDpi);
      }
    } else {
      const Integer frame = CheckMarkFrame(gutter->GetFrameCount(), Checked, Radio, Selected);
      if (frame >= 0) gutter->Draw(Canvas, FitInto(area, gutter->GetFrameSize()), frame);
    }
  } catch (...) {
    ClipRegionPop(Canvas->GetHandle(), saved);
    throw;
  }
  ClipRegionPop(Canvas->GetHandle(), saved);
}

// A mark takes the place of the image: a checkable item's glyph or bitmap is not drawn in a popup.
void TZCLStylePopupMenu::DrawItemImage(TCanvas* Canvas, const TRect& R, TMenuItem* Item, bool Selected) {
  if (MenuItemIsCheckable(Item))
    DrawCheckMark(Canvas, R, Item->GetChecked(), Item->GetRadioItem(), Selected);
  else
    inherited::DrawItemImage(Canvas, R, Item, Selected);
}

// The text starts after the gutter, with padding on both sides. A submenu arrow fills a square at
// the right end, as wide as the row is high, and takes precedence over the shortcut text: an item
// that has both shows the arrow.
void TZCLStylePopupMenu::DrawItemText(TCanvas* Canvas, const TRect& R, const String& Caption, TShortCut ShortCut,
                                      bool Selected, bool IsDefault, bool Enabled, bool HasSubMenu) {
  TRect r = R;
  r.Left += GetGutterWidth() + 2 * S(2);
  r.Right -= 2 * S(2);
  AssignFontParams(Canvas, Selected, IsDefault, Enabled);
  DrawText(Canvas, r, Caption);
  if (HasSubMenu) {
    const TRect arrow(r.Right - r.Height(), r.Top, r.Right, r.Bottom);
    DrawArrow(Canvas, arrow, Canvas->GetFont()->GetColor(), 1, GetTargetDPI());
  } else if (ShortCut != 0) {
    TRect t = r;
    CanvasDrawText(Canvas, t, TZCLShortCut::ToText(ShortCut), DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
}

// Paints two filled shapes instead of an outline: the whole window in the border colour, then the
// area one pixel inside in the fill colour. The inner corner radius is one less, so 6 outside
// gives 5 inside and the line stays even around the corner. A zero second colour is replaced by
// the first. Since the whole area is filled, this must come before the items.
void TZCLStylePopupMenu::DrawBorder(TCanvas* Canvas, const TRect& R) {
  const TAlphaColor border = GetColor(2)->GetValue();
  const TAlphaColor fill = GetColor(3)->GetValue() ? GetColor(3)->GetValue() : border;
  const Integer radius = GetInteger(1)->GetValue();
  FillRectAlpha(Canvas, R, border, radius > 0 ? radius : 0);
  TRect inner = R;
  inner.Inflate(-1, -1);
  FillRectAlpha(Canvas, inner, fill, radius > 1 ? radius - 1 : 0);
}

void TZCLStylePopupMenu::DrawScrollButton(TCanvas* Canvas, const TRect& R, bool Up, bool Enabled) {
  AssignFontParams(Canvas, false, false, Enabled);
  DrawArrow(Canvas, R, Canvas->GetFont()->GetColor(), Up ? 2 : 3, GetTargetDPI());
}

void TZCLStylePopupMenu::DrawSeparator(TCanvas* Canvas, const TRect& R) {
  if (IsEmptyRect(R)) return;
  TZCLResourceTexture* separator = GetTexture(5);
  FillRectAlpha(Canvas, R, GetColor(0)->GetValue());
  if (separator->IsEmpty()) return;
  // At 96 DPI the texture can be drawn straight into the row, with nothing to line up.
  if (GetTargetDPI() == 96) {
    separator->SetTargetDPI(96);
    separator->Draw(Canvas, R, 0);
    return;
  }
  // Composed at 96 DPI first, so that the gutter part lines up with the scaled gutter.
  TZCLResourceTexture* gutter = GetTexture(1);
  const Integer dpi = GetTargetDPI();
  // Both textures are switched to 96 DPI for the composition and must be switched back before
  // GetGutterWidth is asked for the real width further down.
  separator->SetTargetDPI(96);
  gutter->SetTargetDPI(96);
  const Integer gutter96 = gutter->GetFrameWidth();
  const TSize size = separator->GetFrameSize();
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetSize(gutter96 + size.cx, std::max(1, size.cy));
  FillRectAlpha(bitmap.GetCanvas(), TRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), GetColor(0)->GetValue());
  separator->Draw(bitmap.GetCanvas(), TRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), 0);
  separator->SetTargetDPI(dpi);
  gutter->SetTargetDPI(dpi);
  const Integer gutterWidth = GetGutterWidth();
  // The composed strip is stretched in two parts split at the gutter's edge. If the gutter is 24
  // wide at 96 DPI and 36 at the target, source columns 0 to 24 fill the first 36 pixels and the
  // remaining columns fill the rest of the row. One single stretch would move the edge away from
  // that of the neighbouring rows.
  StretchBltRect(Canvas->GetHandle(), bitmap.GetCanvas()->GetHandle(),
                 TRect(R.Left, R.Top, R.Left + gutterWidth, R.Bottom), TRect(0, 0, gutter96, bitmap.GetHeight()));
  StretchBltRect(Canvas->GetHandle(), bitmap.GetCanvas()->GetHandle(),
                 TRect(R.Left + gutterWidth, R.Top, R.Right, R.Bottom),
                 TRect(gutter96, 0, bitmap.GetWidth(), bitmap.GetHeight()));
}

// ---- TZCLPopupMenuStyle ---------------------------------------------------------------------------

void TZCLPopupMenuStyle::DeclareProperties(TClassDeclaration<TZCLPopupMenuStyle>& D) {
  D.Property(u"AllowTextFormatting", &TZCLPopupMenuStyle::GetAllowTextFormatting,
             &TZCLPopupMenuStyle::SetAllowTextFormatting)
      .Default(false);
}

void TZCLPopupMenuStyle::SetAllowTextFormatting(bool Value) {
  if (Value == FAllowTextFormatting) return;
  FAllowTextFormatting = Value;
  Changed(1);
}

void TZCLPopupMenuStyle::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* style = dynamic_cast<TZCLPopupMenuStyle*>(Source)) SetAllowTextFormatting(style->FAllowTextFormatting);
}

// Writes the field directly, so unlike the setter it makes no change notice of its own.
void TZCLPopupMenuStyle::DoReset() {
  inherited::DoReset();
  FAllowTextFormatting = false;
}

// Plain text goes to the inherited drawing. Formatted text goes through a layout object on a
// single line, after the hotkey marks have been stripped, so no accelerator is underlined in that
// mode.
void TZCLPopupMenuStyle::DrawText(TCanvas* Canvas, const TRect& R, const String& Text) {
  if (!FAllowTextFormatting) {
    inherited::DrawText(Canvas, R, Text);
    return;
  }
  TZCLTextLayout layout(Canvas->GetFont());
  layout.SetText(StripHotkey(Text));
  layout.SetBounds(R);
  layout.SetHorzAlignment(taLeftJustify);
  layout.SetVertAlignment(taVerticalCenter);
  layout.SetOption(tloWordWrap, false);
  layout.SetOption(tloSingleLine, true);
  layout.Draw(Canvas);
}

// ---- TZCLPopupMenuOptions -------------------------------------------------------------------------

void TZCLPopupMenuOptions::DeclareProperties(TClassDeclaration<TZCLPopupMenuOptions>& D) {
  D.Property(u"CloseMenuOnItemCheck", &TZCLPopupMenuOptions::GetCloseMenuOnItemCheck,
             &TZCLPopupMenuOptions::SetCloseMenuOnItemCheck)
      .Default(true);
  D.Property(u"ScrollMode", &TZCLPopupMenuOptions::GetScrollMode, &TZCLPopupMenuOptions::SetScrollMode)
      .Default(smAuto);
}

void TZCLPopupMenuOptions::Assign(TPersistent* Source) {
  if (auto* options = dynamic_cast<TZCLPopupMenuOptions*>(Source)) {
    FCloseMenuOnItemCheck = options->FCloseMenuOnItemCheck;
    FScrollMode = options->FScrollMode;
    return;
  }
  inherited::Assign(Source);
}

// ---- TZCLPopupMenu --------------------------------------------------------------------------------

TZCLPopupMenu::TZCLPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}

TZCLPopupMenu::~TZCLPopupMenu() {
  Free(FStyle);
  Free(FOptions);
}

void TZCLPopupMenu::AfterConstruction() {
  inherited::AfterConstruction();
  // Created here and not in the constructor, where a virtual call would not reach a derived
  // class's CreateOptions.
  FOptions = CreateOptions();
  FCurrentDpi = GetSystemDPI();
}

// The style is made on first use and takes the DPI known at that moment. Until then SetCurrentDpi
// stores the value alone, and it is picked up here.
TZCLPopupMenuStyle* TZCLPopupMenu::GetStyle() const {
  if (!FStyle) {
    FStyle = const_cast<TZCLPopupMenu*>(this)->CreateStyle();
    FStyle->SetTargetDPI(FCurrentDpi);
  }
  return FStyle;
}

// Cuts the ties that could still reach the object before the inherited teardown: calls waiting in
// the main thread queue, the popup component and the object links.
void TZCLPopupMenu::BeforeDestruction() {
  TZCLMainThread::RemoveQueuedFor(this);
  SetPopupComponent(nullptr);
  TZCLObjectLinks::Release(this);
  inherited::BeforeDestruction();
}

void TZCLPopupMenu::DeclareProperties(TClassDeclaration<TZCLPopupMenu>& D) {
  D.Property(u"AutoScale", &TZCLPopupMenu::GetAutoScale, &TZCLPopupMenu::SetAutoScale).Default(true);
  D.Property(u"Hint", &TZCLPopupMenu::GetHint, &TZCLPopupMenu::SetHint);
  D.Property(u"Options", &TZCLPopupMenu::GetOptions, &TZCLPopupMenu::SetOptions);
  D.Property(u"Style", &TZCLPopupMenu::GetStyle, &TZCLPopupMenu::SetStyle);
}

TMenuItem* TZCLPopupMenu::CreateMenuItem() { return Create<TZCLMenuItem>(this); }

TZCLPopupMenuOptions* TZCLPopupMenu::CreateOptions() { return Create<TZCLPopupMenuOptions>(); }

TZCLPopupMenuStyle* TZCLPopupMenu::CreateStyle() { return Create<TZCLPopupMenuStyle>(static_cast<TObject*>(this)); }

// Tries the control the menu was opened for, then the owner, then the monitor under the popup
// point. A zero from one source means it has no answer and the next is asked.
Integer TZCLPopupMenu::CalculateTargetDpi() {
  Integer dpi = GetComponentDPI(GetPopupComponent());
  if (dpi == 0) dpi = GetComponentDPI(GetOwner());
  if (dpi == 0) dpi = GetMonitorDPIAtPoint(GetPopupPoint());
  return dpi;
}

void TZCLPopupMenu::SetCurrentDpi(Integer Value) {
  if (Value == FCurrentDpi) return;
  FCurrentDpi = Value;
  DoDpiChanged(Value);
}

void TZCLPopupMenu::DoDpiChanged(Integer Dpi) {
  if (FStyle) FStyle->SetTargetDPI(Dpi);
}

// The popup handler runs first, as it may set another popup component; the DPI is worked out
// afterwards from what the handler has left. With AutoScale off, the DPI stays as it was set.
void TZCLPopupMenu::DoBeforePopup() {
  DoPopup(this);
  if (FAutoScale) SetCurrentDpi(CalculateTargetDpi());
}

// Posts the item's command rather than clicking the item, so its handler runs from a later message
// and not inside the closing menu. A null item is ignored.
void TZCLPopupMenu::DoSelect(TMenuItem* Item) {
  if (Item) PostMessage(MenuCommandWindow(), WM_COMMAND, Item->GetCommand(), 0);
}

void TZCLPopupMenu::Popup(Integer X, Integer Y) { PopupAt(TRect(X, Y, X, Y)); }

// Opens the menu for a control's rectangle, or at a point when the rectangle has no size.
// Popup(100, 200) arrives as (100, 200, 100, 200), which equals its own top left corner twice, so
// DoShowMenu gets the empty marker and the window takes its place from the popup point. A capture
// held elsewhere is released first, because the menu loop needs it for itself.
void TZCLPopupMenu::PopupAt(const TRect& R) {
  if (IsShown()) return;
  if (GetCapture()) ReleaseCapture();
  if (Screen) Screen->SetCursor(crDefault);
  SetPopupPoint(TPoint(R.Left, R.Bottom));
  DoBeforePopup();
  DoShowMenu(R == TRect(R.TopLeft(), R.TopLeft()) ? EmptyRect() : R);
}

void TZCLPopupMenu::DoShowMenu(const TRect& R) {
  if (IsShown()) return;
  // The window goes when the block ends; DoClose runs the close event, which may raise, so it is
  // called on both paths rather than from a guard.
  try {
    TScopeGuard freeWindow([this] { Free(std::exchange(FMenuWindow, nullptr)); });
    FMenuWindow = Create<TZCLMenuPopupWindow>(this);
    // The window's Popup runs the whole menu loop and returns when the menu is closed, so this
    // method blocks. A menu that ends up with no entries is not shown, yet DoClose still runs and
    // pairs with the popup event.
    FMenuWindow->Init(GetItems());
    if (FMenuWindow->GetCount() > 0) FMenuWindow->Popup(R);
  } catch (...) {
    DoClose();
    throw;
  }
  DoClose();
}

// ---- TZCLMenuWindow -------------------------------------------------------------------------------

TZCLMenuWindow::TZCLMenuWindow(TComponent* AOwner) : TCustomScalableControl(AOwner) { SetDoubleBuffered(true); }

// The mouse tracker is told to forget the window before it goes, since MouseMove had registered it
// there.
TZCLMenuWindow::~TZCLMenuWindow() {
  FDestroying = true;
  TZCLMouseTracker::Forget(this);
  ClearItems();
}

const TMessageTable& TZCLMenuWindow::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(WM_GETDLGCODE, &TZCLMenuWindow::WMGetDlgCode)});
  return table;
}

// Asks for the arrow keys and all other keys, so that dialog navigation leaves Enter, Escape and
// the arrows to KeyDown.
void TZCLMenuWindow::WMGetDlgCode(TMessage& Message) { Message.Result = 0x04 /* DLGC_WANTALLKEYS */ | 0x01; }

// Deletes the entry records and not the menu items they point to, which belong to their menus.
// Pointers to these records, such as the parent item info kept by an open submenu window, are no
// longer valid after this call.
void TZCLMenuWindow::ClearItems() {
  for (TItemInfo* info : FItems) delete info;
  FItems.clear();
  FItemIndex = -1;
  FTopIndex = 0;
  FVisibleCount = 0;
}

Integer TZCLMenuWindow::IndexOfInfo(const TItemInfo* Info) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == Info) return static_cast<Integer>(i);
  return -1;
}

// Collects the entries of one menu level. The order matters: actions are updated first, then show
// handlers run, and then visibility and children are read, so that changes made by the first two
// steps are seen. A disabled item gives an empty window. The default entry is looked up last, in
// the finished list, and stays at -1 if it was left out.
void TZCLMenuWindow::Init(TMenuItem* Item) {
  ClearItems();
  MenuItemInitiateActions(Item);
  if (Item->GetEnabled()) {
    MenuItemNotifyShowHandlers(Item);
    // A container that opens as a submenu supplies its entries through ExpandItems; the children
    // of other items are read directly.
    auto* container = dynamic_cast<TZCLMenuContainerItem*>(Item);
    if (container && container->GetExpandMode() == lemExpandInSubMenu)
      container->ExpandItems([this](TMenuItem* I) { AddMenuItem(I); });
    else
      for (Integer i = 0; i < Item->GetCount(); ++i) AddMenuItem(Item->GetItem(i));
  }
  // AddMenuItem has already dropped leading and doubled separators, but can't know that one is the
  // last; that one is removed here.
  if (!FItems.empty() && FItems.back()->Item->IsLine()) {
    delete FItems.back();
    FItems.pop_back();
  }
  FDefaultIndex = -1;
  if (TMenuItem* def = MenuItemGetDefault(Item))
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i]->Item == def) FDefaultIndex = static_cast<Integer>(i);
}

// Filters as it adds: "Open, -, -, Exit, -" is stored as "Open, -, Exit, -" and Init then takes
// off the last separator. The test looks at the entries already stored, so it also works across
// hidden items and expanded containers. A container shown in place is replaced by its contents,
// which come back through this method and may hold containers themselves. One without contents is
// left out, and a disabled one adds nothing.
void TZCLMenuWindow::AddMenuItem(TMenuItem* Item) {
  if (!Item->GetVisible()) return;
  if (Item->IsLine() && (FItems.empty() || FItems.back()->Item->IsLine())) return;
  if (auto* container = dynamic_cast<TZCLMenuContainerItem*>(Item)) {
    if (!container->HasSubItems()) return;
    if (container->GetExpandMode() == lemExpandInplace) {
      if (container->GetEnabled()) container->ExpandItems([this](TMenuItem* I) { AddMenuItem(I); });
      return;
    }
  }
  auto* info = new TItemInfo();
  info->Item = Item;
  FItems.push_back(info);
}

// A container that opens as a submenu may have no children until it is expanded, so its mode is
// enough for a yes. A null item gives false.
bool TZCLMenuWindow::HasSubMenu(TMenuItem* Item) {
  if (!Item) return false;
  if (Item->GetCount() > 0) return true;
  auto* container = dynamic_cast<TZCLMenuContainerItem*>(Item);
  return container && container->GetExpandMode() == lemExpandInSubMenu;
}

void TZCLMenuWindow::CalculateSizes() {
  TCanvas* canvas = MeasureCanvas();
  canvas->GetFont()->Assign(GetFont());
  for (TItemInfo* info : FItems) info->Size = MeasureItem(canvas, info->Item);
}

// Central place for changing the hot item; -1 means none, and an empty list clamps any index to
// -1. The change is reported through a message sent at once, which starts the submenu delay in a
// popup and opens menus in the bar. A source of mhsProgram leaves the message out, so code that
// merely mirrors a state triggers nothing.
void TZCLMenuWindow::SetItemIndex(Integer Index, Integer Source) {
  Index = std::clamp(Index, -1, GetCount() - 1);
  if (Index == FItemIndex) return;
  FItemIndex = Index;
  MakeVisible(Index);
  if (Source != mhsProgram) Perform(MSG_MENU_HOTITEMCHANGED, WPARAM(Source), LPARAM(FItemIndex));
  Invalidate();
}

// Keeps the last page full: with 20 entries and 8 visible the largest top index is 12. The visible
// count comes from the last layout, so a layout must have run before, and a new one follows when
// the value changes.
void TZCLMenuWindow::SetTopIndex(Integer Value) {
  Value = std::max(0, std::min(Value, GetCount() - FVisibleCount));
  if (Value == FTopIndex) return;
  FTopIndex = Value;
  CalculateLayout();
  Invalidate();
}

// Scrolls until the entry is in the visible range. Upwards it becomes the top entry; downwards the
// list moves by one entry less than a page. With 8 visible from 0 and entry 10 wanted, the top
// goes to 7 and entries 7 to 14 show. An index of -1 or past the end is ignored.
void TZCLMenuWindow::MakeVisible(Integer Index) {
  if (Index < 0 || Index >= GetCount()) return;
  while (Index < FTopIndex || Index >= FTopIndex + FVisibleCount) {
    const Integer before = FTopIndex;
    if (Index < FTopIndex)
      SetTopIndex(Index);
    else
      SetTopIndex(FTopIndex + std::max(1, FVisibleCount - 1));
    if (FTopIndex == before) break;  // nothing fits: do not spin
  }
}

// Looks at the visible range alone, because entries outside it have no place on the window.
Integer TZCLMenuWindow::ItemAtPos(const TPoint& P) const {
  for (Integer i = FTopIndex; i < FTopIndex + FVisibleCount && i < GetCount(); ++i)
    if (FItems[static_cast<size_t>(i)]->Bounds.Contains(P)) return i;
  return -1;
}

// The click is posted, so that the mouse or key handler that caused it has returned before a
// window is opened or closed. The message carries the menu item itself, which must therefore still
// exist when it arrives. Separators and disabled entries do not react.
void TZCLMenuWindow::ClickHotItem(Integer Source) {
  TItemInfo* info = GetHotItemInfo();
  if (!info || info->Item->IsLine() || !info->Item->GetEnabled()) return;
  // An action that belongs to a group is checked before the click is sent, unless it is checked
  // already.
  if (auto* action = dynamic_cast<TCustomAction*>(info->Item->GetAction()))
    if (action->GetGroupIndex() > 0 && !action->GetChecked()) action->SetChecked(true);
  PostMessage(GetHandle(), MSG_MENU_ITEMCLICK, WPARAM(Source), reinterpret_cast<LPARAM>(info->Item));
}

// Steps over separators and wraps around once. From -1, down leads to entry 0 and up to the last
// one. A second wrap means that nothing but separators was found, and the selection stays.
// Disabled entries can be reached; ClickHotItem is what refuses them.
void TZCLMenuWindow::SelectNextItem(bool Down) {
  if (FItems.empty()) return;
  Integer i = FItemIndex;
  Integer wraps = 0;
  do {
    i += Down ? 1 : -1;
    if (i < 0 || i >= GetCount()) {
      if (++wraps > 1) return;
      i = Down ? 0 : GetCount() - 1;
    }
  } while (FItems[static_cast<size_t>(i)]->Item->IsLine());
  SetItemIndex(i, mhsKeyboard);
}

void TZCLMenuWindow::KeyDown(Word& Key, TShiftState Shift) {
  // The key is translated first, which lets the bar use the same code with its axes exchanged.
  switch (TranslateKey(Key, Shift)) {
    case VK_RETURN:
      ClickHotItem(mhsKeyboard);
      break;
    case VK_END:
      SetItemIndex(GetCount() - 1, mhsKeyboard);
      break;
    case VK_HOME:
      SetItemIndex(0, mhsKeyboard);
      break;
    case VK_UP:
      SelectNextItem(false);
      break;
    case VK_DOWN:
      SelectNextItem(true);
      break;
  }
}

bool TZCLMenuWindow::IsMouseAtControl() {
  if (!HandleAllocated()) return false;
  TPoint p;
  GetCursorPos(p);
  return GetClientRect().Contains(ScreenToClient(p));
}

void TZCLMenuWindow::MouseLeave() {
  // Forgetting the last position makes the next move count even if the mouse comes back to the
  // same pixel.
  FLastMousePos = TPoint(-1, -1);
  MouseHoverItem(-1);
}

void TZCLMenuWindow::MouseDown(TMouseButton, TShiftState, Integer X, Integer Y) {
  SetItemIndex(ItemAtPos(TPoint(X, Y)), mhsMouse);
}

// A move to the position already known is ignored. Windows also sends move messages when a window
// appears or changes under a resting mouse, and those would otherwise take the selection away from
// an entry chosen by key.
void TZCLMenuWindow::MouseMove(TShiftState, Integer X, Integer Y) {
  if (TZCLMouseTracker* tracker = TZCLMouseTracker::Instance()) tracker->Add(this);
  const TPoint p(X, Y);
  if (p == FLastMousePos) return;
  FLastMousePos = p;
  MouseHoverItem(GetClientRect().Contains(p) ? ItemAtPos(p) : -1);
}

void TZCLMenuWindow::MouseUp(TMouseButton, TShiftState, Integer X, Integer Y) {
  // A click counts only when the button goes up over the entry that is hot, so pressing on one and
  // releasing on another selects by the place of release.
  if (HasHotItem() && ItemAtPos(TPoint(X, Y)) == FItemIndex) ClickHotItem(mhsMouse);
}

void TZCLMenuWindow::ReplayMouseMove() {
  TPoint p;
  GetCursorPos(p);
  p = ScreenToClient(p);
  MouseMove(TShiftState(), p.X, p.Y);
}

// Moves by one entry per wheel message, whatever the size of the delta. The entries have then
// shifted under a mouse that has not moved, so the stored position is reset and a move is replayed
// to find the new hot entry.
bool TZCLMenuWindow::DoMouseWheel(TShiftState, Integer WheelDelta, TPoint) {
  SetTopIndex(WheelDelta >= 0 ? FTopIndex - 1 : FTopIndex + 1);
  FLastMousePos = TPoint(-1, -1);
  ReplayMouseMove();
  return true;
}

void TZCLMenuWindow::DoContextPopup(TPoint, bool& Handled) { Handled = true; }

// ---- TZCLMenuPopupWindow --------------------------------------------------------------------------

TZCLMenuPopupWindow::TZCLMenuPopupWindow(TZCLPopupMenu* AMenu) : TZCLMenuWindow(AMenu) { InitRoot(AMenu); }

TZCLMenuPopupWindow::TZCLMenuPopupWindow(TZCLMainMenu* ABar, TZCLPopupMenu* AMenu, TItemInfo* AItem)
    : TZCLMenuWindow(AMenu) {
  InitRoot(AMenu);
  FMainMenu = ABar;
  FParentItemInfo = AItem;
  Init(AItem->Item);
}

TZCLMenuPopupWindow::TZCLMenuPopupWindow(TZCLMenuPopupWindow* AParent, TItemInfo* AItem)
    : TZCLMenuWindow(AParent->GetPopupMenu()) {
  InitRoot(AParent->GetPopupMenu());
  FParentMenuWindow = AParent;
  // Taking the parent's looper makes this window part of the running loop; Popup sees it and does
  // not start another one.
  FLooper = AParent->GetLooper();
  FParentItemInfo = AItem;
  Init(AItem->Item);
}

// Setup common to the three constructors. The entries are filled in by the caller afterwards, and
// the window stays hidden until Popup. The scroll timer has no owner, so the destructor frees it.
void TZCLMenuPopupWindow::InitRoot(TZCLPopupMenu* AMenu) {
  SetControlStyle(TControlStyle());
  FPopupMenu = AMenu;
  FScrollTimer = Create<TZCLTimer>(static_cast<TComponent*>(nullptr));
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetInterval(125);
  FScrollTimer->SetOnTimer(TNotifyEvent(this, &TZCLMenuPopupWindow::ScrollTimerTick));
  SetVisible(false);
  // Owned by the focused form, else the active window, else the main form.
  HWND owner = nullptr;
  if (Screen && Screen->GetFocusedForm() && Screen->GetFocusedForm()->HandleAllocated())
    owner = Screen->GetFocusedForm()->GetHandle();
  if (!owner) owner = GetActiveWindow();
  if (!owner && Application && Application->GetMainForm() && Application->GetMainForm()->HandleAllocated())
    owner = Application->GetMainForm()->GetHandle();
  FOwnerWindow = owner;
  const Integer dpi = AMenu->GetCurrentDpi();
  if (dpi > 0 && dpi != GetCurrentPPI()) ScaleForPPI(dpi);
}

TZCLMenuPopupWindow::~TZCLMenuPopupWindow() {
  FDestroying = true;
  Free(FScrollTimer);
  FreeScrollBar();
}

void TZCLMenuPopupWindow::BeforeDestruction() {
  // From here on WndProc no longer hands messages to the looper, which matters because the
  // teardown itself produces messages.
  FDestroying = true;
  if (FLooper) FLooper->RemoveFreeNotification(this);
  inherited::BeforeDestruction();
}

// A topmost popup window owned by the form in use. The drop shadow follows the system setting.
void TZCLMenuPopupWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style = WS_POPUP;
  Params.ExStyle |= WS_EX_TOPMOST;
  Params.WndParent = FOwnerWindow;
  BOOL shadow = 0;
  if (SystemParametersInfo(SPI_GETDROPSHADOW, 0, &shadow, 0) && shadow) Params.WindowClass.style |= CS_DROPSHADOW;
}

// Refusing activation leaves focus and active state with the form below. The looper sees the other
// messages first and may take them: a click on an entry whose submenu opens ends there, so
// ItemClicked deals with the clicks that opened no submenu.
void TZCLMenuPopupWindow::WndProc(TMessage& Message) {
  if (Message.Msg == WM_MOUSEACTIVATE) {
    Message.Result = MA_NOACTIVATE;
    return;
  }
  if (FLooper && !FDestroying && FLooper->ProcessMessage(this, Message)) return;
  if (Message.Msg == MSG_MENU_ITEMCLICK) {
    ItemClicked(Message);
    return;
  }
  inherited::WndProc(Message);
}

// Closes the menu and selects the item, unless the options keep the menu open for items that check
// themselves.
void TZCLMenuPopupWindow::ItemClicked(TMessage& Message) {
  auto* item = reinterpret_cast<TMenuItem*>(Message.LParam);
  if (!item || !FLooper) return;
  if (FPopupMenu->GetOptions()->GetCloseMenuOnItemCheck() || !item->GetAutoCheck()) {
    FLooper->CloseMenuAndSelect(item);
  } else {
    // Toggled in place; the menu stays open.
    item->Click();
    Invalidate();
  }
}

TRect TZCLMenuPopupWindow::GetWorkArea() { return GetWorkAreaAtPoint(ClientToScreen(TPoint(0, 0))); }

void TZCLMenuPopupWindow::CalculateSizes() {
  TRect borders = FPopupMenu->GetStyle()->GetBorders()->GetValue();
  const Integer dpi = GetCurrentPPI();
  FBorders = TRect(ScaleByDPI(borders.Left, dpi), ScaleByDPI(borders.Top, dpi), ScaleByDPI(borders.Right, dpi),
                   ScaleByDPI(borders.Bottom, dpi));
  inherited::CalculateSizes();
}

// A separator takes part in the height but not in the width, since it is stretched to the row.
TSize TZCLMenuPopupWindow::MeasureItem(TCanvas* Canvas, TMenuItem* Item) {
  TZCLPopupMenuStyle* style = FPopupMenu->GetStyle();
  if (Item->IsLine()) {
    style->GetTextureSeparator()->SetTargetDPI(style->GetTargetDPI());
    return TSize(0, style->GetTextureSeparator()->GetFrameHeight());
  }
  return TSize(style->MeasureWidth(Canvas, Item->GetCaption(), Item->GetShortCut(), Item->GetDefault()),
               style->ItemHeight());
}

// The widest entry and the sum of all heights. The scroll bar widens the result and leaves the
// height alone, so the test for overflow does not depend on whether the bar is there. An empty
// list gives zero without borders.
TSize TZCLMenuPopupWindow::CalculateSize() {
  TSize size(0, 0);
  for (TItemInfo* info : FItems) {
    size.cx = std::max(size.cx, info->Size.cx);
    size.cy += info->Size.cy;
  }
  if (FScrollBar) size.cx += FScrollBarStyle->GetBarThickness(sbVertical);
  if (size.cx > 0 && size.cy > 0) {
    size.cx += FBorders.Left + FBorders.Right;
    size.cy += FBorders.Top + FBorders.Bottom;
  }
  return size;
}

// Finds the place on the screen, for a submenu when Child is given and for this window itself
// otherwise. A cut height is no error: the layout then adds scroll parts.
void TZCLMenuPopupWindow::CalculatePopupBounds(TRect& R, TSize Size, TZCLMenuPopupWindow* Child) {
  const TRect w = GetWorkArea();
  Integer left, top, cy = Size.cy;
  if (Child) {
    // The submenu opens to the right of its parent entry and flips to the left side if it would
    // leave the work area. Taking off the upper border lines its first entry up with the parent
    // entry. If it is too tall to hang down, its lower edge is set to that of the parent entry.
    TRect p = Child->GetParentItemInfo()->Bounds;
    p.Offset(ClientToScreen(TPoint(0, 0)).X, ClientToScreen(TPoint(0, 0)).Y - FBorders.Top);
    left = p.Right;
    if (left + Size.cx > w.Right) left = p.Left - Size.cx;
    top = p.Top;
    if (top + cy > w.Bottom) top = p.Bottom - cy;
  } else {
    left = GetLeft();
    top = GetTop();
    if (left + Size.cx > w.Right) left = w.Right - Size.cx;
    if (top + cy > w.Bottom) {
      // For a menu opened at a point there is no control to keep clear, so the window is moved up
      // until it fits.
      if (IsEmptyRect(FControlRect) && FControlRect.Width() == 0 && FControlRect.Height() == 0) {
        top = w.Bottom - cy;
      } else {
        // Chooses a side of the control. With a work area from 0 to 1000, a control from 600 to
        // 620 and a height of 500, hanging down would end at 1120, so the menu goes above and
        // starts at 600 - 500 - 4 = 96. At a height of 700 neither side fits; the 600 above beat
        // the 380 below, so it starts at 0 and is cut to 596.
        const Integer above = FControlRect.Top - w.Top, below = w.Bottom - top;
        if (above > cy) {
          top = FControlRect.Top - cy - 4;
        } else if (above > below || top < FControlRect.Top) {
          top = w.Top;
          cy = FControlRect.Top - w.Top - 4;
        }
      }
    }
  }
  top = std::max(top, w.Top);
  R = TRect(left, top, left + Size.cx, std::min(top + cy, w.Bottom));
}

// Size, position and layout depend on each other: the layout decides from the height reached
// whether a scroll bar exists, and the bar changes the width. The loop repeats until the bar's
// presence is the same before and after. The parent window, the bar or this window supplies the
// position.
void TZCLMenuPopupWindow::CalculateBounds() {
  CalculateSizes();
  // The scroll bar widens the window, which may change whether it needs one.
  bool hadScrollBar;
  do {
    hadScrollBar = FScrollBar != nullptr;
    TRect r;
    if (FParentMenuWindow)
      FParentMenuWindow->CalculatePopupBounds(r, CalculateSize(), this);
    else if (FMainMenu)
      FMainMenu->CalculatePopupBounds(r, CalculateSize(), this);
    else
      CalculatePopupBounds(r, CalculateSize(), nullptr);
    SetBoundsRect(r);
    CalculateLayout();
  } while (hadScrollBar != (FScrollBar != nullptr));
}

// In the automatic mode a scroll bar is used if the skin has a texture for it; otherwise scroll
// buttons are shown.
bool TZCLMenuPopupWindow::UsesScrollBar() {
  switch (FPopupMenu->GetOptions()->GetScrollMode()) {
    case smScrollButtons: return false;
    case smScrollBars: return true;
    default: return !FPopupMenu->GetStyle()->GetTextureScrollBar()->IsEmpty();
  }
}

void TZCLMenuPopupWindow::FreeScrollBar() {
  // The bar goes before its style, as it was built on it.
  Free(FScrollBar);
  FScrollBar = nullptr;
  Free(FScrollBarStyle);
  FScrollBarStyle = nullptr;
}

// Takes the room for scrolling parts out of R, which the caller then fills with entries. If all
// fits, the parts are dropped. Buttons take one row height at the top and at the bottom; a bar
// takes its thickness on the right. The bar and its style are made once and kept while they are
// needed, with the textures copied from the menu's style.
void TZCLMenuPopupWindow::CalculateScrollParts(TRect& R) {
  FUpButtonRect = FDownButtonRect = EmptyRect();
  if (GetClientHeight() >= CalculateSize().cy) {
    FreeScrollBar();
    return;
  }
  if (!UsesScrollBar()) {
    FreeScrollBar();
    const Integer h = FPopupMenu->GetStyle()->ItemHeight();
    FUpButtonRect = TRect(R.Left, R.Top, R.Right, R.Top + h);
    FDownButtonRect = TRect(R.Left, R.Bottom - h, R.Right, R.Bottom);
    R.Top += h;
    R.Bottom -= h;
    return;
  }
  if (!FScrollBar) {
    TZCLPopupMenuStyle* style = FPopupMenu->GetStyle();
    FScrollBarStyle = Create<TZCLStyleScrollBox>(static_cast<TObject*>(this));
    FScrollBarStyle->BeginUpdate();
    FScrollBarStyle->SetCollection(style->GetCollection());
    FScrollBarStyle->GetTextureBackground(sbVertical)->Assign(style->GetTextureScrollBar());
    FScrollBarStyle->GetTextureButtons(sbVertical)->Assign(style->GetTextureScrollBarButtons());
    FScrollBarStyle->GetTextureThumb(sbVertical)->Assign(style->GetTextureScrollBarThumb());
    FScrollBarStyle->SetTargetDPI(GetCurrentPPI());
    FScrollBarStyle->EndUpdate();
    FScrollBar = new TZCLScrollBarSubClass(this, FScrollBarStyle, sbVertical);
  }
  const Integer width = FScrollBarStyle->GetBarThickness(sbVertical);
  FScrollBar->Calculate(TRect(R.Right - width, R.Top, R.Right, R.Bottom));
  R.Right -= width;
}

void TZCLMenuPopupWindow::ScrollBarScroll(TScrollCode, Integer& Position) {
  SetTopIndex(Position);
  // The real top index is written back, so the thumb stops where the list stops.
  Position = FTopIndex;
}

void TZCLMenuPopupWindow::InvalidateRect(const TRect& Rect) {
  if (!FDestroying && HandleAllocated()) ::InvalidateRect(GetHandle(), &Rect, 1);
}

void TZCLMenuPopupWindow::MouseLeave() {
  if (FScrollBar) FScrollBar->MouseLeave();
  inherited::MouseLeave();
}

// Places entries from the top index down and counts those that fit whole. The first one that does
// not fit ends the page, and it and its followers get empty bounds. With 100 pixels and rows of
// 22, four rows use 88 and the remaining 12 become the filler, which is painted like an empty row.
// FVisibleCount set here is what scrolling, hit testing and painting rely on.
void TZCLMenuPopupWindow::CalculateLayout() {
  TRect r(FBorders.Left, FBorders.Top, GetClientWidth() - FBorders.Right, GetClientHeight() - FBorders.Bottom);
  CalculateScrollParts(r);
  for (Integer i = 0; i < FTopIndex && i < GetCount(); ++i) FItems[static_cast<size_t>(i)]->Bounds = EmptyRect();
  FVisibleCount = 0;
  bool full = false;
  for (Integer i = FTopIndex; i < GetCount(); ++i) {
    TItemInfo* info = FItems[static_cast<size_t>(i)];
    if (full) {
      info->Bounds = EmptyRect();
      continue;
    }
    info->Bounds = TRect(r.Left, r.Top, r.Right, r.Top + info->Size.cy);
    if (info->Bounds.Bottom > r.Bottom) {
      info->Bounds = EmptyRect();
      full = true;
      continue;
    }
    ++FVisibleCount;
    r.Top = info->Bounds.Bottom;
  }
  if (FScrollBar) FScrollBar->SetScrollParams(0, GetCount() - 1, FTopIndex, FVisibleCount);
  FFillerRect = r.Height() > 0 ? TRect(r.Left, r.Top, r.Right, std::min(r.Bottom, r.Top + FPopupMenu->GetStyle()->ItemHeight()))
                               : EmptyRect();
}

void TZCLMenuPopupWindow::Resize() {
  inherited::Resize();
  if (!HandleAllocated()) return;
  const Integer radius = FPopupMenu->GetStyle()->GetCornerRadius()->GetValue();
  if (radius > 0 && GetWidth() > 0 && GetHeight() > 0)
    SetWindowRgn(GetHandle(), CreateRoundRectRgn(0, 0, GetWidth() + 1, GetHeight() + 1, 2 * radius, 2 * radius), 1);
  else
    SetWindowRgn(GetHandle(), nullptr, 1);
}

// The border call fills the whole window, so it comes first, and the rest is clipped to the area
// inside the borders. A row is painted as background, text, then image or mark. The filler, scroll
// bar and scroll buttons get the normal row background under them, so that no part keeps the
// border's fill.
void TZCLMenuPopupWindow::Paint() {
  if (FDestroying) return;
  TZCLPopupMenuStyle* style = FPopupMenu->GetStyle();
  TCanvas* canvas = GetCanvas();
  style->DrawBorder(canvas, GetClientRect());
  HRGN saved = nullptr;
  const TRect inner(FBorders.Left, FBorders.Top, GetClientWidth() - FBorders.Right, GetClientHeight() - FBorders.Bottom);
  if (!ClipRegionPush(canvas->GetHandle(), inner, saved)) return;
  for (Integer i = FTopIndex; i < FTopIndex + FVisibleCount && i < GetCount(); ++i) {
    TItemInfo* info = FItems[static_cast<size_t>(i)];
    TMenuItem* item = info->Item;
    if (item->IsLine()) {
      style->DrawSeparator(canvas, info->Bounds);
      continue;
    }
    const bool hot = i == FItemIndex;
    style->DrawBackground(canvas, info->Bounds, hot);
    style->DrawItemText(canvas, info->Bounds, item->GetCaption(), item->GetShortCut(), hot, item->GetDefault(),
                        item->GetEnabled(), HasSubMenu(item));
    style->DrawItemImage(
        canvas, TRect(info->Bounds.Left, info->Bounds.Top, info->Bounds.Left + style->GetGutterWidth(), info->Bounds.Bottom),
        item, hot);
  }
  if (!IsEmptyRect(FFillerRect)) style->DrawBackground(canvas, FFillerRect, false);
  if (FScrollBar) {
    style->DrawBackground(canvas, FScrollBar->GetBounds(), false);
    FScrollBar->Draw(canvas);
  }
  if (!IsEmptyRect(FUpButtonRect)) {
    style->DrawBackground(canvas, FUpButtonRect, false);
    style->DrawScrollButton(canvas, FUpButtonRect, true, FTopIndex > 0);
  }
  if (!IsEmptyRect(FDownButtonRect)) {
    style->DrawBackground(canvas, FDownButtonRect, false);
    style->DrawScrollButton(canvas, FDownButtonRect, false, FTopIndex + FVisibleCount < GetCount());
  }
  ClipRegionPop(canvas->GetHandle(), saved);
}

void TZCLMenuPopupWindow::Popup(const TRect& R) {
  if (!(R == EmptyRect())) {
    FControlRect = MoveRectIntoMonitor(R);
  } else if (FPopupMenu && !FParentMenuWindow && !FMainMenu) {
    // A popup at a point opens there: the point is the menu's popup point.
    const TPoint p = FPopupMenu->GetPopupPoint();
    FControlRect = TRect(p, p);
  }
  // The position must be set before the bounds are worked out, since CalculatePopupBounds starts
  // from Left and Top. The zero size is replaced there.
  SetBounds(FControlRect.Left, FControlRect.Bottom, 0, 0);
  CalculateBounds();
  // Needs the visible count from the layout just made. Without a default entry the index is -1 and
  // nothing moves.
  MakeVisible(FDefaultIndex);
  HandleNeeded();
  SetVisible(true);
  ShowWindow(GetHandle(), SW_SHOWNOACTIVATE);
  // A submenu window already has its parent's looper and returns here, leaving the running loop to
  // serve it. A root window goes on and does not return until the menu is closed.
  if (FLooper) return;
  TObjectHolder<TZCLMenuPopupLooperImpl> looper(Create<TZCLMenuPopupLooperImpl>(this));
  FLooper = looper.Get();
  TScopeGuard unset([this] { FLooper = nullptr; });  // before the looper goes
  looper->Run();
}

void TZCLMenuPopupWindow::MouseHoverItem(Integer Index) {
  // Only the top window lets go of its hot item, so the chain to an open submenu stays lit.
  if (Index < 0 && FLooper && FLooper->GetTopWindow() != this) return;
  inherited::MouseHoverItem(Index);
}

// Alt closes the whole menu, Escape one level. Left closes a submenu, and in a menu dropped from
// the bar it moves the bar to the previous entry. Right opens the hot entry's submenu, or moves
// the bar on if there is none. The bar gets a copy of the key because KeyDown takes it by
// reference.
void TZCLMenuPopupWindow::KeyDown(Word& Key, TShiftState Shift) {
  const Word key = TranslateKey(Key, Shift);
  switch (key) {
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
      if (FLooper) FLooper->CloseMenu(nullptr);
      return;
    case VK_ESCAPE:
      if (FLooper) FLooper->CloseMenu(this);
      return;
    case VK_LEFT:
      if (FParentMenuWindow) {
        if (FLooper) FLooper->CloseMenu(this);
      } else if (FMainMenu) {
        Word k = VK_LEFT;
        FMainMenu->KeyDown(k, Shift);
      }
      return;
    case VK_RIGHT: {
      TItemInfo* info = GetHotItemInfo();
      if (info && HasSubMenu(info->Item) && info->Item->GetEnabled()) {
        ClickHotItem(mhsKeyboard);
      } else if (FMainMenu) {
        Word k = VK_RIGHT;
        FMainMenu->KeyDown(k, Shift);
      }
      return;
    }
  }
  inherited::KeyDown(Key, Shift);
}

// The top window holds the capture and so receives the mouse for the whole menu. The position is
// converted and handed to the window under the cursor, or to the bar. The result is false when the
// mouse is over this window or over nothing of the menu; the first case also ends the forwarding
// once the target gets the call.
bool TZCLMenuPopupWindow::ForwardMouse(UINT Msg, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!FLooper) return false;
  const TPoint screen = ClientToScreen(TPoint(X, Y));
  TZCLMenuWindow* target = FLooper->FindWindowAtCursor();
  if (target == this) return false;
  if (!target && FMainMenu && FMainMenu->HandleAllocated()) {
    const TPoint p = FMainMenu->ScreenToClient(screen);
    if (FMainMenu->GetClientRect().Contains(p)) target = FMainMenu;
  }
  if (!target) return false;
  const TPoint p = target->ScreenToClient(screen);
  if (Msg == WM_LBUTTONDOWN)
    target->MouseDown(Button, Shift, p.X, p.Y);
  else if (Msg == WM_MOUSEMOVE)
    target->MouseMove(Shift, p.X, p.Y);
  else
    target->MouseUp(Button, Shift, p.X, p.Y);
  return true;
}

void TZCLMenuPopupWindow::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The scroll bar is asked before the message is passed on, as its area belongs to this window
  // and holds no entries.
  if (FScrollBar && FScrollBar->GetBounds().Contains(TPoint(X, Y))) {
    FScrollBar->MouseDown(Button, Shift, X, Y);
    return;
  }
  if (ForwardMouse(WM_LBUTTONDOWN, Button, Shift, X, Y)) return;
  inherited::MouseDown(Button, Shift, X, Y);
}

void TZCLMenuPopupWindow::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FScrollBar) {
    // A pressed part (a dragged thumb) keeps the mouse until the button goes up.
    FScrollBar->MouseMove(X, Y);
    if (FScrollBar->GetPressedPart() != spNone) return;
  }
  if (ForwardMouse(WM_MOUSEMOVE, mbLeft, Shift, X, Y)) return;
  inherited::MouseMove(Shift, X, Y);
  UpdateScrollTimer();
}

void TZCLMenuPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FScrollBar && (FScrollBar->GetPressedPart() != spNone || FScrollBar->GetBounds().Contains(TPoint(X, Y)))) {
    FScrollBar->MouseUp(Button, X, Y);
    return;
  }
  if (ForwardMouse(WM_LBUTTONUP, Button, Shift, X, Y)) return;
  // Here the button went up outside all windows of the menu and outside the bar, which closes
  // everything.
  if (!GetClientRect().Contains(TPoint(X, Y))) {
    if (FLooper) FLooper->CloseMenu(nullptr);
    return;
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

// Reads the real cursor position, because the timer calls this without any mouse message. The
// timer runs only while the cursor is over one of the scroll buttons.
void TZCLMenuPopupWindow::UpdateScrollTimer() {
  TPoint p;
  GetCursorPos(p);
  p = ScreenToClient(p);
  FScrollDirection = FDownButtonRect.Contains(p) ? 1 : FUpButtonRect.Contains(p) ? -1 : 0;
  FScrollTimer->SetEnabled(FScrollDirection != 0);
}

// Checks the cursor again before scrolling, so leaving the button stops the movement at the next
// tick. Each tick moves one entry.
void TZCLMenuPopupWindow::ScrollTimerTick(TObject*) {
  UpdateScrollTimer();
  if (FScrollDirection != 0) SetTopIndex(FTopIndex + FScrollDirection);
}

// ---- TZCLMenuPopupLooper --------------------------------------------------------------------------

Cardinal TZCLMenuPopupLooper::MenuShowDelay(UINT SystemDelay) { return SystemDelay <= 1 ? 1 : SystemDelay; }

// The root window stays at the bottom of FWindows for the looper's whole life and is not owned by
// it. Popup creates the window's handle before it makes the looper, since the capture is taken
// here. The form is told that a menu loop begins; the destructor sends the matching message.
TZCLMenuPopupLooper::TZCLMenuPopupLooper(TZCLMenuPopupWindow* ARootWindow)
    : TZCLComponent(nullptr), FRootWindow(ARootWindow) {
  TZCLMenuLoop::Enter();
  UINT delay = 400;
  if (!SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &delay, 0)) delay = 400;
  FDelayTimer = Create<TZCLTimer>(static_cast<TComponent*>(nullptr));
  FDelayTimer->SetEnabled(false);
  FDelayTimer->SetInterval(MenuShowDelay(delay));
  FDelayTimer->SetOnTimer(TNotifyEvent(this, &TZCLMenuPopupLooper::DelayTimerTick));
  FWindows.push_back(ARootWindow);
  FForm = dynamic_cast<TCustomForm*>(ARootWindow->GetPopupMenu()->GetOwner());
  if (!FForm && Screen) FForm = Screen->GetActiveForm();
  if (FForm && FForm->HandleAllocated()) SendMessage(FForm->GetHandle(), WM_ENTERMENULOOP, 0, 0);
  FActive = true;
  UpdateCapture();
}

// The order carries meaning. Clearing FActive first keeps the loss of the capture from queueing
// another close. The timer is freed and set to null before the submenus are popped, because that
// path tests the pointer. The chosen command is posted after the loop state has been left, and the
// quit message last, so the command stands ahead of it.
TZCLMenuPopupLooper::~TZCLMenuPopupLooper() {
  FActive = false;
  Free(FDelayTimer);
  FDelayTimer = nullptr;
  TZCLMainThread::RemoveQueuedFor(this);
  while (FWindows.size() > 1) PopWindow();
  if (GetCapture() == FRootWindow->GetHandle()) {
    FCaptureUpdating = true;
    ReleaseCapture();
    FCaptureUpdating = false;
  }
  TZCLMenuLoop::Leave();
  if (FForm && FForm->HandleAllocated()) SendMessage(FForm->GetHandle(), WM_EXITMENULOOP, 0, 0);
  if (FSelectedItem) FRootWindow->GetPopupMenu()->DoSelect(FSelectedItem);
  // A quit request the loop took still ends the application.
  if (FQuitPending) PostQuitMessage(FQuitCode);
}

// Takes the window off the stack before freeing it, and clears the fields that may point to it.
// Destroying a window that holds the capture reports a capture change, and the flag tells
// ProcessMessage not to read that as a reason to close the menu. Must not be used on the root
// window, which the looper does not own.
void TZCLMenuPopupLooper::PopWindow() {
  TZCLMenuPopupWindow* window = FWindows.back();
  FWindows.pop_back();
  if (window == FDelayWindow) SetDelayWindow(nullptr);
  if (window == FCloseTarget) FCloseTarget = nullptr;
  FCaptureUpdating = true;
  try {
    Free(window);
  } catch (...) {
    FCaptureUpdating = false;
    throw;
  }
  FCaptureUpdating = false;
}

// The loop also ends when the root window is hidden or loses its handle by other means, or when
// the application terminates.
bool TZCLMenuPopupLooper::IsRunning() {
  return FActive && FRootWindow->HandleAllocated() && IsWindowVisible(FRootWindow->GetHandle()) &&
         !(Application && Application->GetTerminated());
}

// Null ends the whole menu: clearing the flag is enough, and the destructor removes the submenus.
// For a single window the close is queued, as the request may come from a handler of that very
// window, which must return before the window is freed. The idle step runs the queue.
void TZCLMenuPopupLooper::CloseMenu(TZCLMenuPopupWindow* Window) {
  if (!Window) {
    FActive = false;
    return;
  }
  FCloseTarget = Window;
  TZCLMainThread::Queue(TThreadMethod(this, &TZCLMenuPopupLooper::QueuedClose), this);
}

void TZCLMenuPopupLooper::QueuedClose() {
  TZCLMenuPopupWindow* target = FCloseTarget;
  FCloseTarget = nullptr;
  DoCloseMenu(target);
}

// Just remembers the item; its command is posted by the destructor.
void TZCLMenuPopupLooper::CloseMenuAndSelect(TMenuItem* Item) {
  FSelectedItem = Item;
  CloseMenu(nullptr);
}

// Closes Window and whatever is open above it. With root, A, B and C open, closing A pops C and B
// in the loop and A after it. Null matches no window, so all submenus go. If the root alone is
// left the loop is ended instead, and its creator frees it. The window that is now on top then
// gets the capture.
void TZCLMenuPopupLooper::DoCloseMenu(TZCLMenuPopupWindow* Window) {
  while (FWindows.size() >= 2 && FWindows.back() != Window) PopWindow();
  if (FWindows.size() < 2)
    FActive = false;
  else
    PopWindow();
  UpdateCapture();
}

// Moving the capture from one menu window to another sends a capture change to the old one; the
// flag marks it as the looper's own doing.
void TZCLMenuPopupLooper::UpdateCapture() {
  if (FWindows.empty()) return;
  TZCLMenuPopupWindow* top = FWindows.back();
  FCaptureUpdating = true;
  try {
    if (top->HandleAllocated()) SetCapture(top->GetHandle());
  } catch (...) {
    FCaptureUpdating = false;
    throw;
  }
  FCaptureUpdating = false;
}

bool TZCLMenuPopupLooper::IsSubMenuOpen(TZCLMenuWindow::TItemInfo* Item) {
  for (TZCLMenuPopupWindow* w : FWindows)
    if (w->GetParentItemInfo() == Item) return true;
  return false;
}

// Opens the submenu of the hot entry and answers whether one is open now. Windows above the given
// one are closed first, so an entry without a submenu also clears the submenus of its neighbours.
// A submenu already open for this entry is left alone.
bool TZCLMenuPopupLooper::ShowSubMenu(TZCLMenuPopupWindow* Window) {
  SetDelayWindow(nullptr);
  TZCLMenuWindow::TItemInfo* hot = Window->GetHotItemInfo();
  if (hot && IsSubMenuOpen(hot)) return true;
  bool result = false;
  while (!FWindows.empty() && FWindows.back() != Window && FWindows.size() > 1) PopWindow();
  if (hot && TZCLMenuWindow::HasSubMenu(hot->Item)) {
    // The click comes before the window is built, so that a handler can fill the submenu while it
    // is still to be read.
    hot->Item->Click();
    auto* sub = Create<TZCLMenuPopupWindow>(Window, hot);
    if (sub->GetCount() == 0) {
      Free(sub);
    } else {
      FWindows.push_back(sub);
      sub->Popup(EmptyRect());
      result = true;
    }
  }
  UpdateCapture();
  return result;
}

// Restarts the waiting time for a window, or stops it for null. The hot index is stored and
// compared when the time is up. The free notification is moved along, so a window that goes while
// waiting clears the field.
void TZCLMenuPopupLooper::SetDelayWindow(TZCLMenuPopupWindow* Window) {
  if (FDelayTimer) FDelayTimer->SetEnabled(false);
  if (FDelayWindow) FDelayWindow->RemoveFreeNotification(this);
  FDelayWindow = Window;
  if (Window) {
    FDelayItemIndex = Window->GetItemIndex();
    Window->FreeNotification(this);
    if (FDelayTimer) FDelayTimer->SetEnabled(true);
  }
}

void TZCLMenuPopupLooper::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDelayWindow) {
    FDelayWindow = nullptr;
    if (FDelayTimer) FDelayTimer->SetEnabled(false);
  }
}

void TZCLMenuPopupLooper::DelayTimerTick(TObject*) {
  FDelayTimer->SetEnabled(false);
  TZCLMenuPopupWindow* window = FDelayWindow;
  // Acts only if the mouse or keyboard has stayed on the same entry for the whole delay.
  if (window && window->HasHotItem() && window->GetItemIndex() == FDelayItemIndex) ShowSubMenu(window);
  SetDelayWindow(nullptr);
}

TZCLMenuPopupWindow* TZCLMenuPopupLooper::FindWindowAtCursor() {
  TPoint p;
  GetCursorPos(p);
  // Searches from the top window down, because a submenu may cover part of its parent.
  for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it)
    if ((*it)->HandleAllocated() && (*it)->GetClientRect().Contains((*it)->ScreenToClient(p))) return *it;
  return nullptr;
}

String TZCLMenuPopupLooper::GetItemHint(TMenuItem* Item) {
  const String hint = GetLongHint(Item->GetHint());
  if (Application && Application->GetHintShortCuts()) return MenuTextWithShortCut(hint, Item->GetShortCut());
  return hint;
}

// Lights the path from the root to this window, after the mouse may have crossed other entries on
// its way to the submenu. The changes are marked as made by program, so they send no message and
// do not start the delay for the parents.
void TZCLMenuPopupLooper::SyncParentHotItems(TZCLMenuPopupWindow* Window) {
  while (Window->GetParentMenuWindow() && Window->GetParentItemInfo()) {
    TZCLMenuPopupWindow* parent = Window->GetParentMenuWindow();
    const Integer index = parent->IndexOfInfo(Window->GetParentItemInfo());
    if (index < 0) break;
    parent->SetItemIndex(index, mhsProgram);
    Window = parent;
  }
}

// True means that the message is used up. Losing the capture from outside closes the menu through
// the queue. A click first tries to open a submenu, and on false the window treats it as a
// selection. A new hot entry restarts the delay and lets normal handling go on.
bool TZCLMenuPopupLooper::ProcessMessage(TZCLMenuPopupWindow* Window, TMessage& Message) {
  switch (Message.Msg) {
    case WM_CAPTURECHANGED:
      if (!FCaptureUpdating && FActive) CloseMenu(FRootWindow);
      return false;
    case MSG_MENU_ITEMCLICK:
      return ShowSubMenu(Window);
    case MSG_MENU_HOTITEMCHANGED:
      SyncParentHotItems(Window);
      SetDelayWindow(Window);
      return false;
  }
  return false;
}

void TZCLMenuPopupLooper::Idle() {
  if (!Application) return;
  TZCLMenuPopupWindow* top = FWindows.back();
  if (TZCLMenuWindow::TItemInfo* info = top->GetHotItemInfo())
    Application->SetHint(GetItemHint(info->Item));
  else
    Application->CancelHint();
}

// ---- TZCLMenuPopupLooperImpl ----------------------------------------------------------------------

TZCLMenuPopupLooperImpl::TZCLMenuPopupLooperImpl(TZCLMenuPopupWindow* ARootWindow)
    : TZCLMenuPopupLooper(ARootWindow), FActionTimer(Create<TZCLTimer>(static_cast<TComponent*>(nullptr))) {
  FActionTimer->SetEnabled(false);
  FActionTimer->SetInterval(1000);
  FActionTimer->SetOnTimer(TNotifyEvent(this, &TZCLMenuPopupLooperImpl::ActionTimerTick));
}

TZCLMenuPopupLooperImpl::~TZCLMenuPopupLooperImpl() { Free(FActionTimer); }

namespace {
// Reaches the forms that are visible and enabled, so their actions refresh while the menu is open.
void BroadcastActionUpdate() {
  if (!Screen) return;
  for (Integer i = 0; i < Screen->GetFormCount(); ++i) {
    TCustomForm* form = Screen->GetForms(i);
    if (form->HandleAllocated() && IsWindowVisible(form->GetHandle()) && IsWindowEnabled(form->GetHandle()))
      form->Perform(CM_ACTIONUPDATE);
  }
}
}  // namespace

// Runs once per start; the idle step starts it again. An exception is given to the application
// here, so that it does not break off the menu loop.
void TZCLMenuPopupLooperImpl::ActionTimerTick(TObject*) {
  FActionTimer->SetEnabled(false);
  try {
    BroadcastActionUpdate();
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

// Stands in for the application's idle work, which does not run while this loop does: hints, the
// OnIdle event and action updates. If the handler clears done, the action update is skipped and
// the loop does not wait. With an update delay set, the timer limits how often actions are
// refreshed.
void TZCLMenuPopupLooperImpl::Idle() {
  inherited::Idle();
  bool done = true;
  if (Application && Application->OnIdle) {
    try {
      Application->OnIdle(this, done);
    } catch (...) {
      Application->HandleException(this);
    }
  }
  if (done && Application) {
    if (Application->GetActionUpdateDelay() > 0) {
      if (!FActionTimer->GetEnabled()) {
        FActionTimer->SetInterval(Cardinal(Application->GetActionUpdateDelay()));
        FActionTimer->SetEnabled(true);
      }
    } else {
      try {
        BroadcastActionUpdate();
      } catch (...) {
        Application->HandleException(this);
      }
    }
  }
  // The queue may hold a close request. If anything was waiting, the step returns without
  // blocking, so that Run tests at once whether the menu is still open; WaitMessage could
  // otherwise hold a closed menu until the next input.
  const Integer before = TZCLMainThread::GetQueuedCount();
  TZCLMainThread::CheckSynchronize();
  if (before > 0) done = false;
  // Under a manual clock nothing arrives while the loop waits: the idle step returns instead.
  if (done && !GetClock().IsManual()) WaitMessage();
}

// Handles messages one at a time and does its idle step when there are none. The closing calls
// made here may pop windows directly, since no window handler is running.
void TZCLMenuPopupLooperImpl::Run() {
  while (IsRunning()) {
    MSG msg;
    if (!PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
      Idle();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // Taken from the application's loop: closes the menu, and is posted again afterwards.
      FQuitPending = true;
      FQuitCode = static_cast<Integer>(msg.wParam);
      DoCloseMenu(nullptr);
      continue;
    }
    if (msg.message == WM_CLOSE || msg.message == kDeferredRelease) DoCloseMenu(nullptr);
    // Keys are sent to the top menu window, though the focus stays with the form. They skip
    // translation and dispatch, so the focused control sees none of them.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
      TZCLMenuPopupWindow* top = FWindows.back();
      top->Perform(msg.message, msg.wParam, msg.lParam);
      continue;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
}

// ---- TZCLMainMenu ---------------------------------------------------------------------------------

TZCLMainMenu::TZCLMainMenu(TComponent* AOwner)
    : TZCLMenuWindow(AOwner), FStyle(Create<TZCLStyleMenu>(static_cast<TObject*>(this))) {
  SetAlign(alTop);
  SetControlStyle(GetControlStyle() + TControlStyle{csMenuEvents});
  SetAutoSize(true);
  SetTabStop(false);
}

TZCLMainMenu::~TZCLMainMenu() {
  // A drop-down that still exists goes before the style and the rest of the bar.
  Free(FPopupWindow);
  FPopupWindow = nullptr;
  Free(FStyle);
}

// The flag is set before the menu is detached, so the rebuild caused by that clears the entries
// and does no layout.
void TZCLMainMenu::BeforeDestruction() {
  FDestroying = true;
  TZCLMainThread::RemoveQueuedFor(this);
  SetMenu(nullptr);
  inherited::BeforeDestruction();
}

const TMessageTable& TZCLMainMenu::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_GETDLGCODE, &TZCLMainMenu::WMGetDlgCode),
                                    VCL_MESSAGE(WM_SYSCOMMAND, &TZCLMainMenu::WMSysCommand),
                                    VCL_MESSAGE(MSG_MENU_HOTITEMCHANGED, &TZCLMainMenu::HotItemChanged),
                                    VCL_MESSAGE(MSG_MENU_ITEMCLICK, &TZCLMainMenu::ItemClick)});
  return table;
}

void TZCLMainMenu::DeclareProperties(TClassDeclaration<TZCLMainMenu>& D) {
  D.Property(u"Menu", &TZCLMainMenu::GetMenu, &TZCLMainMenu::SetMenu);
  D.Property(u"Style", &TZCLMainMenu::GetStyle, &TZCLMainMenu::SetStyle);
}

// The bar takes over the menu's OnChange event for as long as it is attached and clears it when it
// lets go, so other code must not use that event on an attached menu.
void TZCLMainMenu::SetMenu(TZCLPopupMenu* Value) {
  if (Value == FMenu) return;
  if (FMenu) {
    FMenu->RemoveFreeNotification(this);
    FMenu->OnChange = TMenuChangeEvent();
  }
  FMenu = Value;
  if (FMenu) {
    FMenu->FreeNotification(this);
    FMenu->OnChange = TMenuChangeEvent(this, &TZCLMainMenu::MenuChanged);
  }
  Rebuild();
}

void TZCLMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMenu) {
    FMenu = nullptr;
    Rebuild();
  }
}

void TZCLMainMenu::MenuChanged(TObject*, TMenuItem* Source, bool) {
  // The bar shows the top-level items only. A deeper change, such as a submenu filled as its menu
  // opens, must not rebuild it: that would free the item info of the menu being opened.
  if (Source && FMenu && Source->GetParent() && Source->GetParent() != FMenu->GetItems()) return;
  Rebuild();
}

void TZCLMainMenu::QueuedRebuild() { Rebuild(); }

void TZCLMainMenu::Localize(const String&, const String&) {
  // The rebuild is queued and so follows the current call; one still waiting is dropped when the
  // bar is destroyed.
  if (FMenu) TZCLMainThread::Queue(TThreadMethod(this, &TZCLMainMenu::QueuedRebuild), this);
}

// Frees the entry records and makes new ones from the menu's top level, so pointers to the old
// ones end here. The menu takes the bar's DPI first. Containers shown in place are expanded
// straight into the bar.
void TZCLMainMenu::Rebuild() {
  ClearItems();
  if (!FDestroying && FMenu) {
    FMenu->SetCurrentDpi(GetCurrentPPI());
    for (Integer i = 0; i < FMenu->GetItems()->GetCount(); ++i) AddMenuItem(FMenu->GetItems()->GetItem(i));
  }
  if (FDestroying) return;
  CalculateLayout();
  AdjustSize();
  Invalidate();
}

TSize TZCLMainMenu::CalculateSize() { return TSize(1, FStyle->ItemHeight()); }

// Only the height follows the style; the width is left as proposed.
bool TZCLMainMenu::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  (void)NewWidth;
  NewHeight = FStyle->ItemHeight();
  return true;
}

void TZCLMainMenu::AdjustSize() {
  if (!HandleAllocated()) return;
  SetHeight(FStyle->ItemHeight());
  CalculateLayout();
}

namespace {
// An image index, a bitmap or a glyph: measured and drawn alike.
bool BarItemHasImage(TMenuItem* Item) {
  IPtr<IZCLGlyph> glyph;
  return Item->GetImageIndex() >= 0 || (Item->HasBitmap() && !Item->GetBitmap()->GetEmpty()) ||
         (Supports(Item, glyph) && !glyph->GetGlyph()->IsEmpty());
}
}  // namespace

// Shortcuts and bold default text are not counted in the bar. An image takes 16 pixels at 96 DPI
// and 2 more as a gap if a caption follows, which is the same room that Paint uses.
TSize TZCLMainMenu::MeasureItem(TCanvas* Canvas, TMenuItem* Item) {
  Integer width = FStyle->MeasureWidth(Canvas, Item->GetCaption(), 0, false);
  if (BarItemHasImage(Item)) {
    width += ScaleByDPI(16, GetCurrentPPI());
    if (!Item->GetCaption().empty()) width += ScaleByDPI(2, GetCurrentPPI());
  }
  return TSize(width, FStyle->ItemHeight());
}

// Entries run from left to right without wrapping or scrolling. All of them count as visible, so
// the inherited scrolling code finds nothing to do.
void TZCLMainMenu::CalculateLayout() {
  CalculateSizes();
  const TRect client = GetClientRect();
  Integer x = client.Left;
  for (TItemInfo* info : FItems) {
    info->Bounds = TRect(x, client.Top, x + info->Size.cx, client.Bottom);
    x = info->Bounds.Right;
  }
  FTopIndex = 0;
  FVisibleCount = GetCount();
}

void TZCLMainMenu::Paint() {
  TCanvas* canvas = GetCanvas();
  FStyle->DrawBackground(canvas, GetClientRect(), false);
  const Integer dpi = GetCurrentPPI();
  for (Integer i = 0; i < GetCount(); ++i) {
    TItemInfo* info = FItems[static_cast<size_t>(i)];
    TMenuItem* item = info->Item;
    const bool hot = i == FItemIndex;
    FStyle->DrawBackground(canvas, info->Bounds, hot);
    TRect r = info->Bounds;
    r.Left += 2 * ScaleByDPI(2, FStyle->GetTargetDPI());
    r.Right -= 2 * ScaleByDPI(2, FStyle->GetTargetDPI());
    // An entry without a caption gives its whole inner area to the image; otherwise the image gets
    // a fixed column in front of the text.
    if (item->GetCaption().empty()) {
      FStyle->DrawItemImage(canvas, r, item, hot);
      continue;
    }
    if (BarItemHasImage(item)) {
      FStyle->DrawItemImage(canvas, TRect(r.Left, r.Top, r.Left + ScaleByDPI(16, dpi), r.Bottom), item, hot);
      r.Left += ScaleByDPI(16, dpi) + ScaleByDPI(2, dpi);
    }
    FStyle->AssignFontParams(canvas, hot, item->GetDefault(), item->GetEnabled());
    FStyle->DrawText(canvas, r, item->GetCaption());
  }
}

// The menu and the bar's style are both brought to the new DPI before the height is worked out,
// since that comes from the style.
void TZCLMainMenu::ChangeScale(Integer M, Integer D, bool IsDpiChange) {
  inherited::ChangeScale(M, D, IsDpiChange);
  if (FMenu) FMenu->SetCurrentDpi(GetCurrentPPI());
  FStyle->SetTargetDPI(GetCurrentPPI());
  AdjustSize();
}

// Hangs the drop-down below its bar entry and moves it left if it would pass the right edge. A
// menu too tall for the room below is cut and scrolls; it is not placed above the bar.
void TZCLMainMenu::CalculatePopupBounds(TRect& R, TSize Size, TZCLMenuPopupWindow* Child) {
  TItemInfo* info = Child ? Child->GetParentItemInfo() : GetHotItemInfo();
  const TPoint origin = ClientToScreen(TPoint(info ? info->Bounds.Left : 0, GetClientHeight()));
  const TRect w = GetWorkAreaAtPoint(ClientToScreen(TPoint(0, 0)));
  R = TRect(origin.X, origin.Y, origin.X + Size.cx, std::min(origin.Y + Size.cy, w.Bottom));
  if (R.Right > w.Right) R.Offset(w.Right - R.Right, 0);
}

// Exchanges the two axes, so the inherited list code moves along the bar: Left becomes Up, which
// selects the previous entry. The open drop-down relies on this when it passes Left and Right on.
Word TZCLMainMenu::TranslateKey(Word Key, TShiftState) {
  switch (Key) {
    case VK_LEFT: return VK_UP;
    case VK_UP: return VK_LEFT;
    case VK_RIGHT: return VK_DOWN;
    case VK_DOWN: return VK_RIGHT;
  }
  return Key;
}

void TZCLMainMenu::KeyDown(Word& Key, TShiftState Shift) {
  // Escape gives the focus to the first control in tab order that can take it, other than the bar.
  if (Key == VK_ESCAPE) {
    if (TCustomForm* form = GetParentForm(this, true)) {
      std::vector<TWinControl*> list;
      form->GetTabOrderList(list);
      for (TWinControl* c : list)
        if (c != this && c->CanFocus()) {
          c->SetFocus();
          break;
        }
    }
    return;
  }
  inherited::KeyDown(Key, Shift);
}

void TZCLMainMenu::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
}

void TZCLMainMenu::MouseHoverItem(Integer Index) {
  // While the bar is in menu mode, moving off its entries keeps the last one lit.
  if (Index < 0 && InMenuMode()) return;
  inherited::MouseHoverItem(Index);
}

void TZCLMainMenu::DoExit() {
  inherited::DoExit();
  // With a drop-down open, losing the focus does not end menu mode; otherwise the bar goes back to
  // rest.
  if (!FPopupWindow) {
    SetItemIndex(-1, mhsProgram);
    FMenuMode = false;
    Invalidate();
  }
}

// The same two flags as in the base class: 4 + 1.
void TZCLMainMenu::WMGetDlgCode(TMessage& Message) { Message.Result = 5; }

void TZCLMainMenu::WMSysCommand(TMessage& Message) {
  // The low four bits of the command are used by the system and are masked off before comparing.
  if ((Message.WParam & 0xFFF0) == SC_KEYMENU) {
    const Char c = static_cast<Char>(LOWORD(Message.LParam));
    TCustomForm* form = GetParentForm(this, true);
    // Alt with Space or a minus is left to the system's window menus. The bar steps in only for
    // its own focused form, with no mouse capture and no modal form.
    if (c != u' ' && c != u'-' && !GetCapture() && form && Screen && Screen->GetFocusedForm() == form &&
        !(Application && Application->GetModalLevel() > 0) && GetEnabled() && GetShowing()) {
      // A character selects the entry with that accelerator. Zero means that the menu key came
      // alone, and the first entry is chosen. Both count as keyboard changes, so HotItemChanged
      // follows up with a click. The message is reported as handled even if no accelerator
      // matches.
      if (c != 0) {
        for (Integer i = 0; i < GetCount(); ++i)
          if (IsAccel(c, FItems[static_cast<size_t>(i)]->Item->GetCaption())) {
            SetItemIndex(i, mhsKeyboard);
            break;
          }
      } else if (GetCount() > 0) {
        SetItemIndex(0, mhsKeyboard);
      }
      Message.Result = 1;
      return;
    }
  }
  Dispatch(Message);  // the platform's handling
}

bool TZCLMainMenu::IsShortCut(TMessage& Message) {
  const Word key = static_cast<Word>(Message.WParam);
  const bool modifiers = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
  if (key == VK_F10 && !modifiers) {
    if (FPopupWindow && FPopupWindow->GetLooper())
      FPopupWindow->GetLooper()->CloseMenu(nullptr);
    else if (GetCount() > 0) {
      // Clearing first makes sure that selecting entry 0 is a change: if it were hot already,
      // SetItemIndex would return without a message and no menu would open.
      SetItemIndex(-1, mhsProgram);
      SetItemIndex(0, mhsKeyboard);
    }
    return true;
  }
  return FMenu && FMenu->IsShortCut(Message.WParam, Message.LParam);
}

// A change made by key, or by mouse in menu mode, is followed by a posted click, which opens the
// entry's menu or switches to it. A plain hover outside menu mode just lights the entry.
void TZCLMainMenu::HotItemChanged(TMessage& Message) {
  if (InMenuMode() || Message.WParam == WPARAM(mhsKeyboard))
    PostMessage(GetHandle(), MSG_MENU_ITEMCLICK, Message.WParam, Message.LParam);
}

// Runs in two situations. Without an open drop-down it opens one and stays in that menu's loop
// until it closes. During that loop it can be entered again for another entry; it then sets menu
// mode and ends the loop. The outer call finds a different hot entry and posts a new click. So
// Right from File to Edit closes File, and the next message opens Edit.
void TZCLMainMenu::ItemClick(TMessage& Message) {
  TItemInfo* p = GetHotItemInfo();
  if (!FPopupWindow) {
    if (!p) {
      FMenuMode = false;
      return;
    }
    if (FMenuMode || HasSubMenu(p->Item)) {
      p->Item->Click();
      FPopupWindow = Create<TZCLMenuPopupWindow>(this, FMenu, p);
      {
        // Frees the window if Popup raises. Once Popup has returned normally the guard is
        // dismissed, and the holder below takes over the window.
        TScopeGuard dropWindow([this] {
          Free(FPopupWindow);
          FPopupWindow = nullptr;
        });
        FPopupWindow->Popup(EmptyRect());
        dropWindow.Dismiss();
      }
      // The menu is closed before the hot item follows the mouse: a mouse resting on another
      // item of the bar lights it, and must not drop its menu down as it would in menu mode.
      TObjectHolder<TZCLMenuPopupWindow> window(FPopupWindow);
      FPopupWindow = nullptr;
      // The hot entry is still the one whose menu was open, so the menu was closed and not
      // switched: menu mode ends, and a replayed move lights whatever is under the mouse.
      if (GetHotItemInfo() == p) {
        FMenuMode = false;
        FLastMousePos = TPoint(-1, -1);
        ReplayMouseMove();
      }
      if (FMenuMode) PostMessage(GetHandle(), MSG_MENU_ITEMCLICK, Message.WParam, Message.LParam);
      return;
    }
    // An entry without a submenu acts like a chosen menu item, and its command is posted.
    FMenu->DoSelect(p->Item);
    return;
  }
  if (p != FPopupWindow->GetParentItemInfo()) {
    FMenuMode = true;
    if (FPopupWindow->GetLooper()) FPopupWindow->GetLooper()->CloseMenu(nullptr);
  }
}

// ---- plain popup menus ----------------------------------------------------------------------------

namespace {
// Shows the items of a plain popup menu as a menu of the library with the same owner would show
// them: expanded in place through a link, in the library's windows, style and loop, the chosen
// item's command posted after the loop. The plain menu fires its own OnPopup and OnClose.
void ShowPlainPopupMenu(TPopupMenu* Menu) {
  // Owned as the plain menu is, so that the loop tells the same form and the menu scales to it;
  // should that owner go while the menu is open, the presenter goes with it.
  TZCLPopupMenu* presenter = nullptr;
  // The registered reference is cleared if the owner frees the presenter during the loop, and the
  // guard below then has nothing left to free.
  TZCLObjectLinks::RegisterWeakReference(Create<TZCLPopupMenu>(Menu->GetOwner()), presenter);
  TScopeGuard release([&presenter] {
    TZCLPopupMenu* left = presenter;
    TZCLObjectLinks::UnregisterWeakReference(presenter);
    Free(left);
  });
  auto* link = Create<TZCLMenuItemLink>(presenter);
  link->SetLink(Menu);
  presenter->GetItems()->Add(link);
  presenter->SetPopupComponent(Menu->GetPopupComponent());
  // Returns when the menu is closed, so the presenter is released after the loop. The link passes
  // on the plain menu's own items, and the posted command belongs to them rather than to copies.
  presenter->Popup(Menu->GetPopupPoint().X, Menu->GetPopupPoint().Y);
}
}  // namespace

// ---- unit -----------------------------------------------------------------------------------------

void RegisterMenuClasses() {
  // From here on, platform popup menus are shown through the library's windows; FinalizeMenus
  // takes the hook out again.
  MenuHooks().ShowPopupMenu = ShowPlainPopupMenu;
  RegisterPropertiesLazily<TZCLMenuItem>();
  RegisterPropertiesLazily<TZCLMenuItemLink>();
  RegisterPropertiesLazily<TZCLMenuListItem>();
  RegisterPropertiesLazily<TZCLPopupMenuStyle>();
  RegisterPropertiesLazily<TZCLPopupMenuOptions>();
  RegisterPropertiesLazily<TZCLPopupMenu>();
  RegisterPropertiesLazily<TZCLMainMenu>();
  RegisterClasses({TZCLMenuItem::StaticClass(), TZCLMenuItemLink::StaticClass(), TZCLMenuListItem::StaticClass(),
                   TZCLPopupMenu::StaticClass(), TZCLMainMenu::StaticClass()});
}

void FinalizeMenus() { MenuHooks().ShowPopupMenu = nullptr; }
