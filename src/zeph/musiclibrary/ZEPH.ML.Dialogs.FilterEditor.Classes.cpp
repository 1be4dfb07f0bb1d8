/*
 * Builds and runs an editor in which a filter tree appears as rows of combos, value editors and
 * buttons. Rows create their child controls directly on the filter control, and group rows own the
 * rows below them. Choosing a field refills the operations, and choosing an operation rebuilds the
 * value editors, so loading must set field, operation and values in that order. Structural changes
 * run between BeginUpdate and EndUpdate, whose outermost end lays out the whole tree and fits the
 * control's height. Except for the root's, row removal goes through a posted message, because a
 * row can't be freed inside its own button's click.
 */
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.FilterEditor.Classes.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "os/OS.Messages.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"

namespace {
// Indexed by the numeric value of the operation, as OperationCaptions is, so the order must follow
// TZDLFieldFilterOperation.
const char16_t* const KOperationTexts[] = {u"=",        u"<>",    u"BETWEEN", u"<",    u"<=",      u">",
                                           u">=",       u"CONTAINS", u"BEGINS", u"ENDS", u"LASTDAYS"};
// Language keys in button order: index 0 adds a condition, 1 adds a group, 2 removes. The default
// hints, the image slices and the tags read by ButtonClick share this order.
const char16_t* const KButtonKeys[] = {u"C", u"G", u"R"};

// Combo items carry a plain integer in their object slot. The pointer is only a container for the
// number and must not be dereferenced or freed.
TObject* AsItemValue(Integer Value) { return reinterpret_cast<TObject*>(static_cast<NativeInt>(Value)); }
Integer ItemValue(TZCLComboBox* Combo, Integer Index) {
  return static_cast<Integer>(reinterpret_cast<NativeInt>(Combo->GetItems()->GetObjects(Index)));
}
// Returns -1 when nothing is selected, which the GetOperation methods turn into a default.
Integer SelectedValue(TZCLComboBox* Combo) { return Combo->HasSelection() ? ItemValue(Combo, Combo->GetItemIndex()) : -1; }
Integer IndexOfValue(TZCLComboBox* Combo, Integer Value) {
  for (Integer i = 0; i < Combo->GetCount(); ++i)
    if (ItemValue(Combo, i) == Value) return i;
  return -1;
}

// The combo gets a parent but no owner, so whoever asked for it has to free it.
TZCLComboBox* NewCombo(TZDLCustomFilterControl* Control, TZCLComboBoxMode Mode) {
  auto* combo = Create<TZCLComboBox>(nullptr);
  combo->SetMode(Mode);
  combo->SetParent(Control);
  return combo;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows

TZDLFilterControlCustomRow::TZDLFilterControlCustomRow(TZDLCustomFilterControl* AControl,
                                                       TZDLFilterControlGroupRow* AParentGroup)
    : FControl(AControl), FParentGroup(AParentGroup) {
  // The parent stores the pointer while this row is still being constructed, which works because
  // Append does nothing else with it. A null parent means the root, or a new row that InsertAfter
  // will attach later.
  if (FParentGroup) FParentGroup->Append(this);
  FCombo = NewCombo(FControl, cbmList);
  for (Integer i = 0; i < 3; ++i) {
    FButtons[i] = Create<TZCLButton>(nullptr);
    FButtons[i]->SetImages(FControl->GetImages());
    FButtons[i]->SetImageIndex(i);
    // ButtonClick tells the three buttons apart by this tag, since they share one handler.
    FButtons[i]->SetTag(i);
    FButtons[i]->SetShowHint(true);
    FButtons[i]->OnClick = {this, &TZDLFilterControlCustomRow::ButtonClick};
    FButtons[i]->SetParent(FControl);
  }
}

// The row takes itself out of its parent's list, which is what lets Clear loop until the list is
// empty. Clicking the emptied parent's Remove button only posts a request, so the parent isn't
// freed while its child is still in this destructor. If the parent is itself being freed,
// WMRemoveRow later finds it gone and ignores the message.
TZDLFilterControlCustomRow::~TZDLFilterControlCustomRow() {
  TZDLFilterControlGroupRow* parent = std::exchange(FParentGroup, nullptr);
  if (parent) {
    parent->Detach(this);
    // An emptied group removes itself too; the root stays.
    if (parent->GetCount() == 0 && parent->GetParentGroup()) parent->GetButton(2)->Click();
  }
  for (TZCLButton*& button : FButtons) FreeAndNil(button);
  FreeAndNil(FCombo);
}

// Runs after the constructors, so the virtual Localize reaches the finished row class. This covers
// rows added after the control was localized.
void TZDLFilterControlCustomRow::AfterConstruction() {
  TObject::AfterConstruction();
  if (!FControl->GetLocalizationSection().empty()) Localize(FControl->GetLocalizationSection());
}

void TZDLFilterControlCustomRow::Localize(const String& Section) {
  static const char16_t* const defaults[] = {u"Add condition", u"Add group", u"Remove"};
  for (Integer i = 0; i < 3; ++i) FButtons[i]->SetHint(LangGet(Section, KButtonKeys[i], defaults[i]));
}

void TZDLFilterControlCustomRow::SetTabOrders() {
  // An index at or past the end puts a control last. Doing this for each control in turn, row by
  // row from the top, makes the tab order follow the layout.
  FCombo->SetTabOrder(Integer(FControl->GetControlCount()));
  for (TZCLButton* button : FButtons) button->SetTabOrder(Integer(FControl->GetControlCount()));
}

// Buttons are squares as high as the strip, with Remove outermost. For a strip from 0 to 800, 20
// high, with a gap of 5, they start at 780, 755 and 730. That leaves right at 725, and the result
// is 725 - 40 - 0 = 685, so the editors end well short of the buttons.
Integer TZDLFilterControlCustomRow::PlaceButtons(const TRect& Strip) {
  const Integer h = Strip.Height(), gap = FControl->ScaleValue(5);
  Integer right = Strip.Right;
  for (Integer i = 2; i >= 0; --i) {
    FButtons[i]->SetBounds(right - h, Strip.Top, h, h);
    right -= h + gap;
  }
  return right - 2 * h - Strip.Left;
}

void TZDLFilterControlCustomRow::InsertAfter(TZDLFilterControlCustomRow* NewRow) {
  // A row in the tree without a parent is the root, which is a group, so the cast holds. Nothing
  // can stand beside the root, so the new row becomes its last child.
  if (!FParentGroup) {
    static_cast<TZDLFilterControlGroupRow*>(this)->Append(NewRow);
    NewRow->FParentGroup = static_cast<TZDLFilterControlGroupRow*>(this);
    return;
  }
  const auto& rows = FParentGroup->FRows;
  // With this row at index 1, the new row goes in at index 2 and later rows move down.
  const Integer index = Integer(std::find(rows.begin(), rows.end(), this) - rows.begin());
  if (NewRow->FParentGroup) NewRow->FParentGroup->Detach(NewRow);
  NewRow->FParentGroup = FParentGroup;
  FParentGroup->Insert(index + 1, NewRow);
}

// The combo's height sets the height of the whole row. Tab orders are set here so that they are
// renewed on each layout, and the result includes the gap before the next row.
Integer TZDLFilterControlCustomRow::Place(const TRect& Rect) {
  const TRect strip(Rect.Left, Rect.Top, Rect.Right, Rect.Top + FCombo->GetHeight());
  PlaceControls(strip, PlaceButtons(strip));
  SetTabOrders();
  return strip.Bottom + FControl->ScaleValue(5);
}

bool TZDLFilterControlCustomRow::IsValid() const { return FCombo->HasSelection(); }

void TZDLFilterControlCustomRow::ButtonClick(TObject* Sender) {
  const Integer kind = Integer(static_cast<TComponent*>(Sender)->GetTag());
  if (kind == 2) {
    FControl->RemoveRow(this);
    return;
  }
  // The new row is created without a parent, so InsertAfter alone decides its place. The update is
  // closed on the error path too, otherwise the count would stay raised and layout would stop.
  FControl->BeginUpdate();
  try {
    TZDLFilterControlCustomRow* row;
    if (kind == 0) {
      row = Create<TZDLFilterControlDataRow>(FControl, nullptr);
    } else {
      auto* group = Create<TZDLFilterControlGroupRow>(FControl, nullptr);
      // A new group starts with one blank condition, so there is a row in it to fill in.
      Create<TZDLFilterControlDataRow>(FControl, group);
      row = group;
    }
    InsertAfter(row);
  } catch (...) {
    FControl->EndUpdate();
    throw;
  }
  FControl->EndUpdate();
  FControl->Relayout();
}

TZDLFilterControlDataRow::TZDLFilterControlDataRow(TZDLCustomFilterControl* AControl,
                                                   TZDLFilterControlGroupRow* AParentGroup)
    : TZDLFilterControlCustomRow(AControl, AParentGroup) {
  // Reaches the control's virtual PopulateFields, so the control must be fully constructed before
  // it creates rows. The operation combo stays disabled until a field gives it items.
  FFieldCombo = NewCombo(FControl, cbmList);
  FControl->PopulateFields(FFieldCombo);
  FFieldCombo->SetEnabled(FFieldCombo->GetCount() > 0);
  FFieldCombo->OnSelect = {this, &TZDLFilterControlDataRow::FieldSelected};
  FCombo->SetEnabled(false);
  FCombo->OnSelect = {this, &TZDLFilterControlDataRow::OperationSelected};
}

TZDLFilterControlDataRow::~TZDLFilterControlDataRow() {
  // Freeing the combos clears their selection, which would run the handlers.
  FCombo->OnSelect = {};
  FFieldCombo->OnSelect = {};
  for (TZCLCustomTextEdit*& editor : FValueEditors) FreeAndNil(editor);
  FreeAndNil(FFieldCombo);
}

// The row owns its value editors: the previous one is freed here, and passing null just removes
// it.
void TZDLFilterControlDataRow::SetValueEditor(Integer Index, TZCLCustomTextEdit* Editor) {
  Free(FValueEditors[Index]);
  FValueEditors[Index] = Editor;
}

TZDLField* TZDLFilterControlDataRow::GetField() const {
  return FFieldCombo->HasSelection() ? static_cast<TZDLField*>(FFieldCombo->GetSelectedObject()) : nullptr;
}

// Falls back to equality while no operation is selected, so callers get a usable value even for an
// unfinished row.
TZDLFieldFilterOperation TZDLFilterControlDataRow::GetOperation() const {
  const Integer value = SelectedValue(FCombo);
  return value < 0 ? ffoEquals : static_cast<TZDLFieldFilterOperation>(value);
}

// When the field is already selected this returns early, so the operation and the value editors
// are left as they are. A field that isn't in the list gives index -1, which leaves no field
// selected.
void TZDLFilterControlDataRow::SelectField(TZDLField* Field) {
  const Integer index = FFieldCombo->IndexOfObject(Field);
  if (index == FFieldCombo->GetItemIndex()) return;
  FFieldCombo->SetItemIndex(index);  // runs FieldSelected
}

void TZDLFilterControlDataRow::SelectOperation(TZDLFieldFilterOperation Operation) {
  const Integer index = IndexOfValue(FCombo, Operation);
  if (index == FCombo->GetItemIndex()) return;
  FCombo->SetItemIndex(index);  // runs OperationSelected
}

// Refills the operations for the new field and selects the first one. The handler must run in
// either case so that the editors match the field; if the index would not change, setting it would
// not trigger the handler, so it is called directly.
void TZDLFilterControlDataRow::FieldSelected(TObject*) {
  FCombo->GetItems()->Clear();
  FControl->PopulateOperations(this, FCombo);
  FCombo->SetEnabled(FCombo->GetCount() > 0);
  const Integer index = FCombo->GetCount() > 0 ? 0 : -1;
  if (index == FCombo->GetItemIndex())
    OperationSelected(nullptr);
  else
    FCombo->SetItemIndex(index);  // runs OperationSelected
}

void TZDLFilterControlDataRow::OperationSelected(TObject*) { FControl->UpdateValueEditors(this); }

// A condition counts only with both a field and an operation. The value isn't checked, so a
// condition with an empty value is still saved.
bool TZDLFilterControlDataRow::IsValid() const {
  return TZDLFilterControlCustomRow::IsValid() && FFieldCombo->HasSelection();
}

void TZDLFilterControlDataRow::SetTabOrders() {
  const Integer last = Integer(FControl->GetControlCount());
  FFieldCombo->SetTabOrder(last);
  FCombo->SetTabOrder(last);
  for (TZCLCustomTextEdit* editor : FValueEditors)
    if (editor) editor->SetTabOrder(last);
  for (TZCLButton* button : FButtons) button->SetTabOrder(last);
}

void TZDLFilterControlDataRow::PlaceControls(const TRect& Strip, Integer Width) {
  const Integer gap = FControl->ScaleValue(5);
  // The field column ends at one place for rows at every depth.
  const Integer fieldRight = std::max(Strip.Left + gap, FControl->ScaleValue(250));
  const Integer h = Strip.Height();
  FFieldCombo->SetBounds(Strip.Left, Strip.Top, fieldRight - Strip.Left, h);
  const Integer opLeft = fieldRight + gap, opWidth = FControl->ScaleValue(136);
  FCombo->SetBounds(opLeft, Strip.Top, opWidth, h);
  const Integer left = opLeft + opWidth + gap;
  // Unscaled, with Left 0 and Width 685, the operation spans 255 to 391 and the values start at
  // 396, leaving 289. Two editors get (289 - 5) / 2 = 142 each, at 396 and 543, and end at 685. A
  // narrow control gives 0 rather than a negative width.
  const Integer rest = std::max(0, Strip.Left + Width - left);
  if (FValueEditors[0] && FValueEditors[1]) {
    const Integer w = (rest - gap) / 2;
    FValueEditors[0]->SetBounds(left, Strip.Top, w, h);
    FValueEditors[1]->SetBounds(left + w + gap, Strip.Top, w, h);
  } else if (FValueEditors[0]) {
    FValueEditors[0]->SetBounds(left, Strip.Top, rest, h);
  }
}

// A list combo yields the number stored with its item, not the shown text. Other editors,
// including an editable combo, are converted from text by their input mask. A missing editor or an
// empty selection gives an empty Variant.
Variant TZDLFilterControlDataRow::ReadValue(Integer Index) {
  TZCLCustomTextEdit* editor = FValueEditors[Index];
  if (!editor) return Variant();
  if (auto* combo = dynamic_cast<TZCLComboBox*>(editor); combo && combo->GetMode() == cbmList)
    return combo->HasSelection() ? Variant(ItemValue(combo, combo->GetItemIndex())) : Variant();
  return EditTextToValue(editor->GetInputMask(), editor->GetText());
}

// Does nothing when the editor is absent, so a caller may write the second value whatever the
// operation is.
void TZDLFilterControlDataRow::WriteValue(Integer Index, const Variant& Value) {
  TZCLCustomTextEdit* editor = FValueEditors[Index];
  if (!editor) return;
  if (auto* combo = dynamic_cast<TZCLComboBox*>(editor)) {
    if (VarIsNumeric(Value)) {
      // Value combos are filled lazily, so the items must be loaded before the number can be
      // looked up. If it isn't among them, the value is written as text below.
      FControl->PopulateValues(combo, this);
      const Integer index = IndexOfValue(combo, Value.AsInteger());
      if (index >= 0) {
        combo->SetItemIndex(index);
        return;
      }
    }
  }
  editor->SetText(EditValueToText(editor->GetInputMask(), Value));
}

TZDLFilterControlGroupRow::TZDLFilterControlGroupRow(TZDLCustomFilterControl* AControl,
                                                     TZDLFilterControlGroupRow* AParentGroup)
    : TZDLFilterControlCustomRow(AControl, AParentGroup) {
  // Selects the first operation at once, so a new group is usable without a choice by the user.
  FControl->PopulateGroupOperations(FCombo);
  FCombo->SetEnabled(FCombo->GetCount() > 0);
  if (FCombo->GetCount() > 0) FCombo->SetItemIndex(0);
}

// Children go first, while this group's list still exists for them to detach from.
TZDLFilterControlGroupRow::~TZDLFilterControlGroupRow() { Clear(); }

void TZDLFilterControlGroupRow::Clear() {
  while (!FRows.empty()) Free(FRows.back());
}

void TZDLFilterControlGroupRow::Insert(Integer Index, TZDLFilterControlCustomRow* Row) {
  // Out-of-range positions are clamped: in a group of 3, index 5 appends and index -1 puts the row
  // first.
  FRows.insert(FRows.begin() + std::clamp<Integer>(Index, 0, GetCount()), Row);
}

// Only unlinks the row; freeing it or attaching it elsewhere is up to the caller.
void TZDLFilterControlGroupRow::Detach(TZDLFilterControlCustomRow* Row) {
  FRows.erase(std::remove(FRows.begin(), FRows.end(), Row), FRows.end());
}

// Searches all depths by comparing addresses and never reads through Row, so it can be asked about
// a row that has already been freed.
bool TZDLFilterControlGroupRow::Contains(const TZDLFilterControlCustomRow* Row) const {
  for (TZDLFilterControlCustomRow* child : FRows) {
    if (child == Row) return true;
    if (auto* group = dynamic_cast<TZDLFilterControlGroupRow*>(child); group && group->Contains(Row)) return true;
  }
  return false;
}

// Adding from a nested group's buttons therefore places the new row after the group, at the same
// level, and not inside it. Only the root takes it as a child.
void TZDLFilterControlGroupRow::InsertAfter(TZDLFilterControlCustomRow* NewRow) {
  TZDLFilterControlCustomRow::InsertAfter(NewRow);
}

TZDLFieldFilterGroupOperation TZDLFilterControlGroupRow::GetOperation() const {
  const Integer value = SelectedValue(FCombo);
  return value < 0 ? fgoOR : static_cast<TZDLFieldFilterGroupOperation>(value);
}

void TZDLFilterControlGroupRow::SelectOperation(TZDLFieldFilterGroupOperation Operation) {
  FCombo->SetItemIndex(IndexOfValue(FCombo, Operation));
}

void TZDLFilterControlGroupRow::PlaceControls(const TRect& Strip, Integer) {
  FCombo->SetBounds(Strip.Left, Strip.Top, FControl->ScaleValue(136), Strip.Height());
}

Integer TZDLFilterControlGroupRow::Place(const TRect& Rect) {
  Integer top = TZDLFilterControlCustomRow::Place(Rect);
  // Each level is indented by two combo heights, and each child starts where the previous one
  // ended. With combos 21 high and a gap of 5, the root's children start at left 42 and top 26,
  // and the next single row at 52.
  const Integer indent = 2 * FCombo->GetHeight();
  for (TZDLFilterControlCustomRow* row : FRows)
    top = row->Place(TRect(Rect.Left + indent, top, Rect.Right, Rect.Bottom));
  return top;
}

// A group needs at least one valid row at some depth, so groups holding only blank conditions are
// left out on saving.
bool TZDLFilterControlGroupRow::IsValid() const {
  if (!TZDLFilterControlCustomRow::IsValid()) return false;
  return std::any_of(FRows.begin(), FRows.end(), [](TZDLFilterControlCustomRow* R) { return R->IsValid(); });
}

void TZDLFilterControlGroupRow::Localize(const String& Section) {
  TZDLFilterControlCustomRow::Localize(Section);
  for (TZDLFilterControlCustomRow* row : FRows) row->Localize(Section);
}

// ---------------------------------------------------------------------------------------------
// Control

const TMessageTable& TZDLCustomFilterControl::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(ZDL_FILTER_REMOVE_ROW, &TZDLCustomFilterControl::WMRemoveRow)});
  return table;
}

TZDLCustomFilterControl::TZDLCustomFilterControl(TComponent* AOwner) : TZCLCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
}

TZDLCustomFilterControl::~TZDLCustomFilterControl() { Free(FImages); }

void TZDLCustomFilterControl::AfterConstruction() {
  inherited::AfterConstruction();
  // The images must exist before the root row, whose buttons take them in their constructor. The
  // root is made here and not in the constructor because filling its combo calls a virtual method
  // of the derived control.
  FImages = Create<TZCLImageList>(nullptr);
  LoadImages();
  FRootRow = Create<TZDLFilterControlGroupRow>(this, nullptr);
}

void TZDLCustomFilterControl::BeforeDestruction() {
  // Holds the count above zero for good, so nothing that happens while the rows are freed can
  // start a layout. The rows go here, while the derived control is still whole, and before the
  // images their buttons use.
  ++FUpdateCount;
  FreeAndNil(FRootRow);
  inherited::BeforeDestruction();
}

void TZDLCustomFilterControl::LoadImages() {
  const Integer dpi = GetCurrentPPI();
  // Sizes step at 144 and 192 DPI: 120 still uses the 16-pixel set, 168 the 24-pixel one.
  const char16_t* name = dpi >= 192 ? u"CUSTOMFILTER_EDITOR_IMAGES_200"
                         : dpi < 144 ? u"CUSTOMFILTER_EDITOR_IMAGES"
                                     : u"CUSTOMFILTER_EDITOR_IMAGES_150";
  FImageSize = dpi >= 192 ? 32 : dpi < 144 ? 16 : 24;
  FImages->Clear();
  FImages->SetSize(FImageSize);
  FImages->SetSourceDPI(dpi);
  try {
    TResourceStream stream(name, u"BITMAP");
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    // Cuts the bitmap into three columns, one for each button index.
    FImages->AddSliced(&bitmap, 3, 1);
  } catch (const Exception&) {
    // Buttons without pictures still work.
  }
}

// Rows that already exist are updated here. The root is null before AfterConstruction, and rows
// made later read the stored section themselves.
void TZDLCustomFilterControl::Localize(const String& Section, const String& Name) {
  FLocalizationSection = LangSubSection(Section, Name);
  if (FRootRow) FRootRow->Localize(FLocalizationSection);
}

// Calls nest. Only the outermost one disables alignment, and each needs a matching EndUpdate.
void TZDLCustomFilterControl::BeginUpdate() {
  if (FUpdateCount++ == 0) DisableAlign();
}

void TZDLCustomFilterControl::EndUpdate() {
  if (--FUpdateCount > 0) return;
  if (FRootRow) {
    const Integer bottom = FRootRow->Place(GetClientRect());
    // The count is already zero here, so a resize caused by the new height may lay out once more.
    // That pass gets the same bottom, because row heights don't depend on the control's height,
    // and so it ends there.
    if (bottom != GetHeight()) SetHeight(bottom);
  }
  EnableAlign();
  Invalidate();
}

void TZDLCustomFilterControl::Relayout() {
  BeginUpdate();
  EndUpdate();
}

void TZDLCustomFilterControl::ChangeScale(Integer M, Integer D, bool IsDpiChange) {
  inherited::ChangeScale(M, D, IsDpiChange);
  // Scaling can arrive before AfterConstruction has created the image list.
  if (FImages && IsDpiChange) {
    LoadImages();
    Relayout();
  }
}

void TZDLCustomFilterControl::Resize() {
  inherited::Resize();
  // During an update the layout is left to the closing EndUpdate.
  if (FUpdateCount == 0 && FRootRow) Relayout();
}

bool TZDLCustomFilterControl::ContainsRow(const TZDLFilterControlCustomRow* Row) const {
  return FRootRow && (Row == FRootRow || FRootRow->Contains(Row));
}

void TZDLCustomFilterControl::RemoveRow(TZDLFilterControlCustomRow* Row) {
  if (Row == FRootRow) {
    BeginUpdate();
    // The root itself must stay, since the rest of the control relies on it. Its children can be
    // freed at once because the clicked button belongs to the root and not to them.
    FRootRow->Clear();
    EndUpdate();
    return;
  }
  // A row's own button asks: freeing it now would free the button inside its click.
  PostMessage(GetHandle(), ZDL_FILTER_REMOVE_ROW, 0, reinterpret_cast<LPARAM>(Row));
}

void TZDLCustomFilterControl::WMRemoveRow(TMessage& Message) {
  auto* row = reinterpret_cast<TZDLFilterControlCustomRow*>(Message.LParam);
  // A row posted twice, or freed with its group meanwhile, is gone already.
  if (row == FRootRow || !ContainsRow(row)) return;
  BeginUpdate();
  Free(row);
  EndUpdate();
}

// Replaces all current rows. The enclosing update keeps the many nested ones from each laying out
// the tree.
void TZDLCustomFilterControl::LoadFilter(TZDLFieldFilterGroup* Group) {
  BeginUpdate();
  try {
    FRootRow->Clear();
    LoadGroup(FRootRow, Group);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZDLCustomFilterControl::LoadGroup(TZDLFilterControlGroupRow* Row, TZDLFieldFilterGroup* Group) {
  // Recurses into subgroups, and each new row attaches itself to Row, which keeps the filter's
  // order. An item of another type leaves a row with no field chosen, which SaveGroup skips as
  // invalid.
  Row->SelectOperation(Group->GetOperation());
  for (Integer i = 0; i < Group->GetCount(); ++i) {
    TZDLCustomFieldFilter* item = Group->GetItem(i);
    if (auto* group = dynamic_cast<TZDLFieldFilterGroup*>(item)) {
      LoadGroup(Create<TZDLFilterControlGroupRow>(this, Row), group);
      continue;
    }
    auto* data = Create<TZDLFilterControlDataRow>(this, Row);
    if (auto* field = dynamic_cast<TZDLFieldFilter*>(item)) {
      // The order matters: selecting the field resets the operation, and selecting the operation
      // replaces the editors, so values written earlier would be lost.
      data->SelectField(field->GetField());
      data->SelectOperation(field->GetOperation());
      data->WriteValue(0, field->Value);
      data->WriteValue(1, field->GetValue2());
    } else if (auto* list = dynamic_cast<TZDLFieldFilterByArray*>(item)) {
      // A list of values shows as its field with "=" and the first value.
      data->SelectField(list->GetField());
      if (list->GetValues()->GetCount() > 0) data->WriteValue(0, list->GetValues()->GetItem(0));
    }
  }
}

// Rewrites the given group in place, with its own update open around the clearing and refilling.
void TZDLCustomFilterControl::SaveFilter(TZDLFieldFilterGroup* Group) {
  Group->BeginUpdate();
  try {
    Group->Clear();
    SaveGroup(FRootRow, Group);
  } catch (...) {
    Group->EndUpdate();
    throw;
  }
  Group->EndUpdate();
}

void TZDLCustomFilterControl::SaveGroup(TZDLFilterControlGroupRow* Row, TZDLFieldFilterGroup* Group) {
  Group->SetOperation(Row->GetOperation());
  for (Integer i = 0; i < Row->GetCount(); ++i) {
    TZDLFilterControlCustomRow* child = Row->GetRow(i);
    // Unfinished rows are dropped without notice, and a group without a valid row adds no empty
    // subgroup.
    if (!child->IsValid()) continue;
    if (auto* group = dynamic_cast<TZDLFilterControlGroupRow*>(child)) {
      SaveGroup(group, Group->AddGroup());
    } else if (auto* data = dynamic_cast<TZDLFilterControlDataRow*>(child)) {
      TZDLFieldFilter* filter = Group->Add();
      filter->SetField(data->GetField());
      filter->SetOperation(data->GetOperation());
      filter->Value = data->ReadValue(0);
      // Without a second editor, as for anything but BETWEEN, this stores an empty Variant.
      filter->SetValue2(data->ReadValue(1));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Filter control over a data provider

TZDLFilterControl::TZDLFilterControl(TZDLDataProvider* ADataProvider)
    : TZDLCustomFilterControl(nullptr), FDataProvider(ADataProvider) {
  for (Integer i = 0; i < 11; ++i) OperationCaptions[i] = KOperationTexts[i];
}

void TZDLFilterControl::Localize(const String& Section, const String& Name) {
  TZDLCustomFilterControl::Localize(Section, Name);
  for (Integer i = 0; i < 11; ++i)
    OperationCaptions[i] = LangGet(GetLocalizationSection(), u"Op" + IntToStr(i), KOperationTexts[i]);
}

// Decides which operations and which editors a field gets. A field with a display text provider
// isn't editable, so its values are picked from a list of display texts. BETWEEN is the only
// operation with two editors.
TZDLFilterControlEditorInfo TZDLFilterControl::GetEditorInfo(TZDLField* Field, TZDLFieldFilterOperation Operation) {
  TZDLFilterControlEditorInfo info;
  const TZDLFieldValueKind kind = Field->GetValueKind();
  info.Editable = Field->DisplayTextProvider == nullptr;
  info.Numeric = kind == fvkInteger || kind == fvkFloat;
  info.UseComboBox = !info.Editable || kind == fvkIndexedString;
  info.TwoValues = Operation == ffoBetween;
  if (dynamic_cast<TZDLDateTimeField*>(Field)) {
    // For the last-days operation a date field takes a whole number instead of a date.
    info.InputMask = Operation == ffoLastDays ? eimInteger : eimDateAndTime;
  } else if (kind == fvkInteger) {
    info.InputMask = eimInteger;
  } else if (kind == fvkFloat) {
    info.InputMask = eimFloat;
  } else {
    info.InputMask = eimText;
    // A text field with this name also gets the range and comparison operations, while its editor
    // still accepts text.
    if (SameText(Field->GetName(), u"Year")) info.Numeric = true;
  }
  return info;
}

void TZDLFilterControl::PopulateOperations(TZDLFilterControlDataRow* Row, TZCLComboBox* Combo) {
  TZDLField* field = Row->GetField();
  if (!field) return;
  // Asks with equality so that a date field reports its date mask, which is what adds LASTDAYS
  // below. An editable text field gets 5 operations, a plain integer field 7, and a text field
  // named Year 2 + 5 + 3 = 10.
  const TZDLFilterControlEditorInfo info = GetEditorInfo(field, ffoEquals);
  auto add = [&](TZDLFieldFilterOperation Op) { Combo->AddItem(OperationCaptions[Op], AsItemValue(Op)); };
  add(ffoEquals);
  add(ffoNotEquals);
  if (info.Numeric)
    for (Integer op = ffoBetween; op <= ffoGreaterThanOrEquals; ++op) add(static_cast<TZDLFieldFilterOperation>(op));
  if (info.Editable && info.InputMask == eimText)
    for (TZDLFieldFilterOperation op : {ffoContains, ffoBeginsWith, ffoEndsWith}) add(op);
  if (info.InputMask == eimDateAndTime) add(ffoLastDays);
}

void TZDLFilterControl::PopulateFields(TZCLComboBox* Combo) {
  // Hidden fields are left out. The stable sort keeps fields with equal captions in the provider's
  // order, and each item carries its field, which GetField returns.
  std::vector<TZDLField*> fields;
  for (TZDLField* field : *FDataProvider->GetFields())
    if (!field->HasFlag(fflHidden)) fields.push_back(field);
  std::stable_sort(fields.begin(), fields.end(),
                   [](TZDLField* A, TZDLField* B) { return AnsiCompareText(A->GetCaption(), B->GetCaption()) < 0; });
  for (TZDLField* field : fields) Combo->AddItem(field->GetCaption(), field);
}

void TZDLFilterControl::PopulateGroupOperations(TZCLComboBox* Combo) {
  // The position is stored as the item's value and cast to TZDLFieldFilterGroupOperation, so the
  // order must follow that type.
  const char16_t* const texts[] = {u"OR", u"AND", u"NOT OR", u"NOT AND"};
  for (Integer i = 0; i < 4; ++i) Combo->AddItem(texts[i], AsItemValue(i));
}

void TZDLFilterControl::PopulateValues(TZCLComboBox* Combo, TZDLFilterControlDataRow* Row) {
  // Fills a combo once only, so repeated drop-downs don't query the provider again or duplicate
  // items.
  if (Combo->GetCount() > 0 || !Row->GetField()) return;
  TZDLField* field = Row->GetField();
  TObjectHolder<TZDLUniqueValues> values(Create<TZDLUniqueValues>());
  FDataProvider->PopulateFieldValues(field, values.Get(), nullptr);
  std::vector<std::pair<String, Integer>> items;
  for (Integer i = 0; i < values->GetCount(); ++i) {
    const Variant& value = values->GetItem(i);
    // An item can hold only an integer beside its text, so values that aren't numeric are skipped.
    if (!VarIsNumeric(value)) continue;
    const Integer number = value.AsInteger();
    items.emplace_back(field->GetDisplayText(value), number);
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& A, const auto& B) { return AnsiCompareText(A.first, B.first) < 0; });
  for (const auto& [text, number] : items) Combo->AddItem(text, AsItemValue(number));
}

// The event names only the combo, so the tree is searched for the row that owns it; that row
// supplies the field whose values are loaded. Runs both on focus and on drop-down, so the values
// are queried only when needed.
void TZDLFilterControl::ValueComboNeedsItems(TObject* Sender) {
  auto* combo = static_cast<TZCLComboBox*>(Sender);
  std::vector<TZDLFilterControlDataRow*> rows;
  std::function<void(TZDLFilterControlGroupRow*)> walk = [&](TZDLFilterControlGroupRow* Group) {
    for (Integer i = 0; i < Group->GetCount(); ++i) {
      if (auto* g = dynamic_cast<TZDLFilterControlGroupRow*>(Group->GetRow(i))) walk(g);
      if (auto* d = dynamic_cast<TZDLFilterControlDataRow*>(Group->GetRow(i))) rows.push_back(d);
    }
  };
  walk(GetRootRow());
  for (TZDLFilterControlDataRow* row : rows)
    if (row->GetValueEditor(0) == combo || row->GetValueEditor(1) == combo) PopulateValues(combo, row);
}

// Frees the old editors and creates new ones for the current field and operation, so text typed
// earlier isn't carried over. With no field selected, the row is left without editors.
void TZDLFilterControl::UpdateValueEditors(TZDLFilterControlDataRow* Row) {
  BeginUpdate();
  try {
    Row->SetValueEditor(0, nullptr);
    Row->SetValueEditor(1, nullptr);
    if (TZDLField* field = Row->GetField()) {
      const TZDLFilterControlEditorInfo info = GetEditorInfo(field, Row->GetOperation());
      for (Integer i = 0; i < (info.TwoValues ? 2 : 1); ++i) {
        TZCLCustomTextEdit* editor;
        if (info.UseComboBox) {
          auto* combo = Create<TZCLComboBox>(nullptr);
          // The mode also decides how ReadValue works: a list combo gives the item's number, an
          // editable one its text.
          combo->SetMode(info.Editable ? cbmEdit : cbmList);
          combo->OnDropDown = {this, &TZDLFilterControl::ValueComboNeedsItems};
          combo->OnEnter = {this, &TZDLFilterControl::ValueComboNeedsItems};
          editor = combo;
        } else {
          editor = Create<TZCLEdit>(nullptr);
        }
        editor->SetInputMask(static_cast<TZCLEditInputMask>(info.InputMask));
        editor->SetParent(this);
        Row->SetValueEditor(i, editor);
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}
