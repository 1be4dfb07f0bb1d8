// The table view's interaction: clicks on filter buttons, short links, marks and banner links, the
// filter box of a column, the menus, the wheel's zoom, the keys of the short links and of the
// thumbnails, and the anchor kept across a resize.

#include <algorithm>

#include "zeph/datalibrary/ZDL.UI.Views.Table.AlbumThumbnails.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.GroupDetails.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"

// Keeps short links active only while Ctrl is the sole modifier held. Shift, Alt and Ctrl are
// first copied into a mask, so mouse buttons in the shift state don't count: Ctrl with the left
// button down still gives {ssCtrl}, while Ctrl+Shift gives two members and switches the links off.
void TZDLTableViewSubClass::UpdateShortLinks(TShiftState Shift) {
  TShiftState masked;
  for (TShiftStateItem item : {ssShift, ssAlt, ssCtrl})
    if (Shift.Contains(item)) masked.Include(item);
  SetShortLinksActive(masked == TShiftState{ssCtrl});
}

// Works out which short link is hot from the current hit test and repaints only if the field or
// its owner changed. Without active links, off a link or during a drag, the pair falls back to -1
// and null, which clears a link that was hot before.
void TZDLTableViewSubClass::UpdateHotShortLink() {
  TZCLHitTestInfo* hit = GetHitTest();
  Integer field = -1;
  TObject* owner = nullptr;
  if (FShortLinksActive && hit->GetHitObjectFlag(ZDLHitShortLink) && !GetDragAndDropController()->GetIsActive()) {
    field = ZDLHitValue(hit, u"ShortLinkField");
    owner = hit->GetHitObjectData(u"ShortLinkOwner");
  }
  if (field == FHotShortLinkField && owner == FHotShortLinkOwner) return;
  FHotShortLinkField = field;
  FHotShortLinkOwner = owner;
  Invalidate();
}

// The modifiers are read again from the keyboard, so the links also go off when Ctrl was released
// without this view getting the key-up. The hot link comes last because it is read from the hit
// test that the inherited call updates.
void TZDLTableViewSubClass::UpdateHitTest(const TPoint& P) {
  if (FShortLinksActive && !FSettingShortLinks) UpdateShortLinks(KeyboardStateToShiftState());
  inherited::UpdateHitTest(P);
  UpdateHotShortLink();
}

void TZDLTableViewSubClass::ProcessMouseClick(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hit = GetHitTest();
  if (Button != TMouseButton::Left) {
    inherited::ProcessMouseClick(Button, Shift);
    return;
  }
  if (hit->GetHitObjectFlag(ZDLHitFilterButton)) {
    if (auto* info = dynamic_cast<TZDLTableViewColumnViewInfo*>(hit->HitObject)) ShowFilterBox(info->GetTableColumn());
  } else if (hit->GetHitObjectFlag(ZDLHitShortLink)) {
    // The column entry may be absent; a null column is passed on and DoShortLinkClick then only
    // ends the short-link mode.
    auto* column = static_cast<TZCLTreeListColumnViewInfo*>(hit->GetHitObjectData(u"ColumnViewInfo"));
    DoShortLinkClick(Button, dynamic_cast<TZCLTreeListNode*>(hit->HitObject), column ? column->GetColumn() : nullptr,
                     ZDLHitValue(hit, u"ShortLinkData"));
  } else if (hit->GetHitObjectFlag(ZDLHitMark)) {
    DoMarkClick();
  } else if (hit->GetHitObjectFlag(ZDLHitBannerLink)) {
    // The cast is tried only under the preview flag. A hit that lacks the flag, or a block with no
    // group bound to it, falls through to the inherited click. The first row of the group stands
    // for the group in the call.
    DoBannerLinkClick(hit->HitObject);
  } else if (auto* details = hit->GetHitObjectFlag(ZDLHitGroupPreview)
                                 ? dynamic_cast<TZDLTableViewCustomGroupDetailsViewInfo*>(hit->HitObject)
                                 : nullptr;
             details && details->GetGroup()) {
    TZDLTableViewGroup* group = details->GetGroup();
    DoGroupPreviewClick(dynamic_cast<TZDLTableViewNode*>(group->GetLinks()->First()), group->Image);
  } else {
    inherited::ProcessMouseClick(Button, Shift);
  }
}

// Leaves the short-link mode first, even when the click then leads nowhere, and has the data
// controller locate the clicked value in the column's field.
void TZDLTableViewSubClass::DoShortLinkClick(TMouseButton, TZCLTreeListNode* Node, TZCLTreeListColumn* Column,
                                             Integer PartIndex) {
  SetShortLinksActive(false);
  auto* node = dynamic_cast<TZDLTableViewNode*>(Node);
  auto* column = dynamic_cast<TZDLTableViewColumn*>(Column);
  if (!FDataController || !node || !column || !column->Field) return;
  Variant value = node->GetFieldValue(column->Field);
  // For a field with several values PartIndex selects the element. The high bound is itself a
  // valid index, so an array of 0 to 2 accepts 2 and refuses 3. A single value ignores PartIndex.
  if (VarIsArray(value)) {
    if (PartIndex < 0 || PartIndex > VarArrayHighBound(value, 1)) return;
    value = Variant(value[PartIndex]);
  }
  FDataController->LocateValue(column->Field, value);
}

// Gives the clicked mark to one row, or to every row of a group when a group was hit. The data
// changes are bracketed so that the controller gets them as one batch, and the bracket is closed
// on an exception too. The view's update lock is taken first and so is released last, after the
// batch has ended.
void TZDLTableViewSubClass::DoMarkClick() {
  TZCLHitTestInfo* hit = GetHitTest();
  const Single value = Single(ZDLHitValue(hit, u"mark"));
  TZCLTreeListLockedUpdate update(this);
  if (FDataController) FDataController->BeginDataChanges();
  try {
    if (auto* node = dynamic_cast<TZDLTableViewNode*>(hit->HitObject)) {
      SetNodeMark(node, value);
    } else if (auto* group = dynamic_cast<TZDLTableViewGroup*>(hit->HitObject)) {
      // Goes from the last link to the first, so a link that drops out at the current index would
      // not shift those still to be marked.
      for (Integer i = group->GetLinks()->GetCount() - 1; i >= 0; --i)
        SetNodeMark(static_cast<TZDLTableViewNode*>((*group->GetLinks())[i]), value);
    }
  } catch (...) {
    if (FDataController) FDataController->EndDataChanges();
    throw;
  }
  if (FDataController) FDataController->EndDataChanges();
}

// With Ctrl in thumbnail mode a wheel step changes the zoom by 5 and doesn't scroll: 100 becomes
// 105 upwards and 95 otherwise.
void TZDLTableViewSubClass::ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) {
  if (Shift.Contains(ssCtrl) && FViewMode == tvmAlbumThumbnails) {
    SetZoom(FZoom + (Direction == mwdUp ? 5 : -5));
    return;
  }
  inherited::ProcessMouseWheel(Direction, Shift);
}

// Without Ctrl the thumbnails get the key first. A key they take is zeroed and goes no further,
// and the hit test is redone at the cursor, since the content may have moved under a resting
// mouse.
void TZDLTableViewSubClass::ProcessKeyDown(Word& Key, TShiftState Shift) {
  if (FViewMode == tvmAlbumThumbnails && !Shift.Contains(ssCtrl))
    if (auto* content = dynamic_cast<TZDLTableViewAlbumThumbnailsContentViewInfo*>(GetContent());
        content && content->ProcessKeyDown(Key, Shift)) {
      Key = 0;
      UpdateHitTestAtCursor();
      return;
    }
  // These are the virtual key codes of Shift, Ctrl and Alt, and of their left and right variants.
  // Other keys leave the short-link state alone.
  if ((Key >= 16 && Key <= 18) || (Key >= 160 && Key <= 165)) UpdateShortLinks(Shift);
  if (Key == 116) RefreshData();  // F5
  inherited::ProcessKeyDown(Key, Shift);
}

// Releasing any key ends the short-link mode, not just releasing Ctrl.
void TZDLTableViewSubClass::ProcessKeyUp(Word& Key, TShiftState Shift) {
  SetShortLinksActive(false);
  inherited::ProcessKeyUp(Key, Shift);
}

// In thumbnail mode a double click on a group counts as one on its first row. It is consumed even
// with no handler assigned; active parts of the cell keep the inherited handling.
void TZDLTableViewSubClass::ProcessMouseDblClick(TMouseButton Button, TShiftState Shift) {
  auto* hit = static_cast<TZDLTableViewHitTest*>(GetHitTest());
  auto* group = dynamic_cast<TZCLTreeListGroup*>(hit->HitObject);
  if (Button == TMouseButton::Left && FViewMode == tvmAlbumThumbnails && group && !hit->HitAtActivePart()) {
    if (OnNodeDblClicked && group->GetLinks()->First()) OnNodeDblClicked(this, group->GetLinks()->First());
    return;
  }
  inherited::ProcessMouseDblClick(Button, Shift);
}

// Thumbnail mode selects the object behind each cell under one update lock. The focused object
// keeps the focus; if there is none, the first cell's object gets it.
void TZDLTableViewSubClass::SelectAll() {
  auto* content = dynamic_cast<TZDLTableViewAlbumThumbnailsContentViewInfo*>(GetContent());
  if (FViewMode != tvmAlbumThumbnails || !content) {
    inherited::SelectAll();
    return;
  }
  TZCLCompoundControlContentCellList* cells = content->GetCells();
  if (cells->GetCount() == 0) return;
  TZCLTreeListLockedUpdate update(this);
  for (Integer i = 0; i < cells->GetCount(); ++i) SelectObject((*cells)[i]->GetData(), 1);
  SetFocusedObject(FocusedObject ? FocusedObject : (*cells)[0]->GetData(), false, true);
}

// Thumbnail cells stand for groups, so a request to skip groups is dropped in that mode; otherwise
// nothing there could be selected.
void TZDLTableViewSubClass::SelectObject(TObject* Object, Integer Mode, bool SkipGroups) {
  inherited::SelectObject(Object, Mode, SkipGroups && FViewMode != tvmAlbumThumbnails);
}

// Keeps the reader's place across a resize. The anchor must be chosen before the inherited call,
// while the cells still have their old positions, and is scrolled to afterwards. A focused object
// that was wholly in view is only kept visible; otherwise the first cell shown by more than half
// goes back to the top.
void TZDLTableViewSubClass::BoundsChanged() {
  TZCLTreeListContentViewInfo* content = GetContent();
  if (IsUpdateLocked() || !content) {
    inherited::BoundsChanged();
    return;
  }
  const TRect area = content->GetViewItemsArea();
  TObject* anchor = nullptr;
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  const auto inside = [&](const TRect& R) {
    return R.Left >= area.Left && R.Right <= area.Right && R.Top >= area.Top && R.Bottom <= area.Bottom;
  };
  // The order of the tests matters: cell is set only when Find succeeds, and inside reads its
  // bounds.
  const bool focusedShown = FocusedObject && content->GetCells()->Find(FocusedObject, cell) && inside(cell->AbsoluteBounds());
  if (focusedShown) {
    anchor = FocusedObject;
  } else {
    TZCLCompoundControlContentCellList* cells = content->GetCells();
    for (Integer i = cells->FirstVisible; i <= cells->LastVisible && i < cells->GetCount(); ++i) {
      const TRect r = (*cells)[i]->AbsoluteBounds();
      // The scroll that would show the cell whole, in each direction.
      const Integer dx = std::max({0, area.Left - r.Left, r.Right - area.Right});
      const Integer dy = std::max({0, area.Top - r.Top, r.Bottom - area.Bottom});
      // More than half must show in both directions. A row 40 high with 15 cut off passes (30 <
      // 40); with 20 cut off it fails (40 < 40) and the next cell is tried.
      if (2 * dx < r.Width() && 2 * dy < r.Height()) {
        anchor = (*cells)[i]->GetData();
        break;
      }
    }
  }
  inherited::BoundsChanged();
  if (!anchor) return;
  if (focusedShown)
    MakeVisible(anchor);
  else
    MakeTop(anchor);
}

// Opens the filter box under the column's header. One box is kept and reused for the same field
// and owner window; otherwise it is replaced, and the new one takes over the old size.
void TZDLTableViewSubClass::ShowFilterBox(TZDLTableViewColumn* Column) {
  if (!Column || !Column->Field || !Column->Filter || !FDataController) return;
  BeginLongOperation();
  try {
    HWND owner = GetContainer()->ContainerGetControl()->GetHandle();
    TSize size(0, 0);
    if (FFilterBox) {
      // Read before the box may be freed, and converted to the view's DPI: a width of 300 at 96
      // becomes 450 at 144.
      size = TSize(MulDiv(FFilterBox->GetWidth(), GetCurrentDpi(), FFilterBox->GetCurrentPPI()),
                   MulDiv(FFilterBox->GetHeight(), GetCurrentDpi(), FFilterBox->GetCurrentPPI()));
      if (FFilterBox->GetField() != Column->Field || FFilterBox->GetOwnerWindow() != owner) FreeFilterBox();
    }
    if (!FFilterBox) FFilterBox = TZDLTableViewFilterBox::CreateBox(owner, FDataController, Column->Field, Column->Filter);
    // The values' hints look like the view's own.
    FFilterBox->GetList()->SetStyleHint(GetStyleHint());
    FFilterBox->ScaleForPPIRect(GetCurrentDpi(), nullptr);
    FFilterBox->GetFont()->Assign(GetFont());
    FFilterBox->Localize(FLocalizationSection);
    FFilterBox->SetStyle(FFilterBoxStyle);
    // Set after the scaling, because this height is already at the view's DPI and would otherwise
    // be scaled twice.
    FFilterBox->SetHeight(size.cy);
    TZCLTreeListColumnViewInfo* header = GetContent()->GetColumnBar()->FindColumnViewInfo(Column);
    TRect r = header ? ClientToScreenRect(header->GetBounds()) : TRect();
    // A kept width replaces that of the header; the first box opens with the header's own width.
    if (size.cx > 0) r.Right = r.Left + size.cx;
    FFilterBox->PopupUnderControl(r);
  } catch (...) {
    EndLongOperation();
    throw;
  }
  EndLongOperation();
}

TZDLTableViewPopupMenu::TZDLTableViewPopupMenu(TZDLTableViewSubClass* ATable)
    : TZCLPopupMenu(static_cast<TComponent*>(ATable)), FTable(ATable) {}

// Copies the table's menu style at every popup, so later style changes reach a menu that already
// exists. A style without a collection uses the table's.
void TZDLTableViewPopupMenu::DoBeforePopup() {
  TZCLStylePopupMenu* style = FTable->GetStylePopupMenu();
  GetStyle()->Assign(style);
  TZCLCustomResourceCollection* collection = style->GetStyleCollection();
  GetStyle()->SetCollection(collection ? collection : FTable->GetCollection());
  inherited::DoBeforePopup();
}

// Creates the menu on first use and stores it through the reference. Later calls empty and reuse
// it, so items from an earlier popup don't survive.
TZCLPopupMenu* TZDLTableViewSubClass::PrepareMenu(TZCLPopupMenu*& Menu) {
  if (!Menu) Menu = ::Create<TZDLTableViewPopupMenu>(this);
  Menu->GetItems()->Clear();
  return Menu;
}

TZCLPopupMenu* TZDLTableViewSubClass::GetFilterPopupMenu(TZDLField* Field) {
  TZCLPopupMenu* menu = PrepareMenu(FFilterPopupMenu);
  const TNotifyEvent click(this, &TZDLTableViewSubClass::FilterMenuClick);
  // The field travels as the item's tag, and a tag of 0 means all filters. FilterMenuClick relies
  // on this to tell the two items apart.
  TMenuItem* reset = MenuItemAddEx(menu->GetItems(), LangGet(FLocalizationSection, u"ResetFilter", u""),
                                   reinterpret_cast<NativeInt>(Field), click);
  reset->SetEnabled(FDataController && Field && FDataController->IsFieldFiltered(Field));
  TMenuItem* all = MenuItemAddEx(menu->GetItems(), LangGet(FLocalizationSection, u"ResetAllFilters", u""), 0, click);
  all->SetEnabled(FDataController && FDataController->HasColumnFilters());
  return menu;
}

TZCLPopupMenu* TZDLTableViewSubClass::GetCustomizePopupMenu() {
  TZCLPopupMenu* menu = PrepareMenu(FCustomizePopupMenu);
  TMenuItem* item = MenuItemAddEx(menu->GetItems(), LangGet(FLocalizationSection, u"Customize", u""), 0,
                                  TNotifyEvent(this, &TZDLTableViewSubClass::CustomizeMenuClick));
  item->SetEnabled(FDataController && FDataController->GroupsAvailable());
  return menu;
}

void TZDLTableViewSubClass::FilterMenuClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || !FDataController) return;
  if (item->GetTag() != 0)
    FDataController->ResetColumnFilter(reinterpret_cast<TZDLField*>(item->GetTag()));
  else
    FDataController->ResetColumnFilters();
}

void TZDLTableViewSubClass::CustomizeMenuClick(TObject*) {
  if (OnCustomizeGroupDetails) OnCustomizeGroupDetails(this);
}

// Offers the popup in turn to the node handler, the filter button's menu and the customize menu;
// each step runs only while Handled is false, and the inherited popup comes last.
void TZDLTableViewSubClass::ProcessContextPopup(bool& Handled) {
  TZCLHitTestInfo* hit = GetHitTest();
  auto* columnInfo = static_cast<TZCLTreeListColumnViewInfo*>(hit->GetHitObjectData(u"ColumnViewInfo"));
  if (dynamic_cast<TZDLTableViewNode*>(hit->HitObject) && columnInfo && OnNodeContextPopup)
    OnNodeContextPopup(this, static_cast<TZDLTableViewColumn*>(columnInfo->GetColumn())->Field, Handled);
  if (!Handled && hit->GetHitObjectFlag(ZDLHitFilterButton)) {
    if (auto* info = dynamic_cast<TZDLTableViewColumnViewInfo*>(hit->HitObject)) {
      GetFilterPopupMenu(info->GetTableColumn()->Field)->PopupAt(ClientToScreen(hit->HitPoint));
      Handled = true;
    }
  }
  // The menu's one item does nothing without this handler, so the menu is not shown then.
  if (!Handled && hit->GetHitObjectFlag(ZDLHitGroupItem) && OnCustomizeGroupDetails) {
    GetCustomizePopupMenu()->PopupAt(ClientToScreen(hit->HitPoint));
    Handled = true;
  }
  if (!Handled) inherited::ProcessContextPopup(Handled);
}
