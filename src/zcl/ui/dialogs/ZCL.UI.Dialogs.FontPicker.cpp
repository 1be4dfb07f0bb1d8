/*
 * Edits a font's name, size, style and colour in a modal dialog and writes the result into the
 * caller's font. Execute has Prepare build and load the controls; from then on the two edits, the
 * style boxes and the colour button's Tag hold the values, and the lists are a way to fill the
 * edits. Focusing a row sets its edit, the edit's change runs Changed, and that focuses the
 * matching rows and repaints the sample, with FSyncing stopping the loop. WriteTo turns the
 * controls back into a font for both the sample and DoApply, while DoCancel restores the copy
 * taken in Prepare.
 */
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FontPicker.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "os/OS.Text.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

namespace {

// Both arrays are read with the index that also picks the box in FStyleBoxes, so their orders must
// stay the same: entry 1 is italic, captioned "I".
constexpr TFontStyle StyleOrder[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
constexpr const char16_t* StyleCaptions[4] = {u"B", u"I", u"U", u"S"};

// The owner frees the control and the parent shows it. The two may differ: the style boxes belong
// to the dialog but sit on FStylePanel.
template <class T>
T* NewChild(TWinControl* Owner, TWinControl* Parent) {
  T* control = Create<T>(static_cast<TComponent*>(Owner));
  control->SetParent(Parent);
  return control;
}

// Compares the whole text, so the "1" typed on the way to "14" finds no size row; the null result
// then leaves the list without a focused row.
TZCLTreeListNode* FindRow(TZCLTreeList* List, const String& Text) {
  TZCLTreeListNode* root = List->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i)
    if (TZCLTreeListNode* node = root->GetChild(i); node->GetValue(0) == Text) return node;
  return nullptr;
}

}  // namespace

// ---- sample ------------------------------------------------------------------------------------

void TZCLFontPickerSample::Paint() {
  // Draws nothing unless the owner is the font dialog, whose controls hold the values to show.
  if (auto* dialog = dynamic_cast<TZCLFontPickerDialog*>(GetOwner())) dialog->DrawSample(GetCanvas(), GetClientRect());
}

// ---- dialog ------------------------------------------------------------------------------------

TZCLFontPickerDialog::TZCLFontPickerDialog(TComponent* AOwner) : TZCLCustomInputDialog(AOwner) {
  FStyleHatch = Create<TZCLStyleHatch>(static_cast<TObject*>(this));
  FSavedFont = Create<TFont>();
}

TZCLFontPickerDialog::~TZCLFontPickerDialog() {
  Free(FSavedFont);
  Free(FStyleHatch);
}

void TZCLFontPickerDialog::AfterConstruction() {
  inherited::AfterConstruction();
  SetCaption(u"Font");
}

TZCLTreeList* TZCLFontPickerDialog::NewList() {
  auto* list = NewChild<TZCLTreeList>(this, this);
  list->BeginUpdate();
  list->GetColumns()->Add(u"");
  list->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  list->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  list->GetOptionsView()->GetColumns()->SetVisible(false);
  list->GetOptionsView()->GetNodes()->SetGridLines({});
  // Both lists share this handler, which tells them apart by the subclass that arrives as Sender.
  list->GetSubClass()->OnFocusedNodeChanged = TNotifyEvent(this, &TZCLFontPickerDialog::ListFocusedNodeChanged);
  list->EndUpdate();
  return list;
}

void TZCLFontPickerDialog::CreateControls() {
  FFontNameEdit = NewChild<TZCLEdit>(this, this);
  FFontNameEdit->OnChange = TNotifyEvent(this, &TZCLFontPickerDialog::Changed);
  FFontSizeEdit = NewChild<TZCLEdit>(this, this);
  FFontSizeEdit->OnChange = TNotifyEvent(this, &TZCLFontPickerDialog::Changed);

  FFontList = NewList();
  FFontList->GetSubClass()->OnCustomDrawNodeCell =
      TZCLTreeListCustomDrawNodeCellEvent(this, &TZCLFontPickerDialog::FontListDrawCell);
  FillFontList();
  FSizeList = NewList();
  TZCLTreeListColumn* sizeColumn = (*FSizeList->GetColumns())[0];
  // Compared as text, "10" would sort before "8".
  sizeColumn->SetCompareMode(tlcmInteger);
  FSizeList->BeginUpdate();
  for (Integer size : FontPickerSizes) FSizeList->GetRootNode()->AddChild({IntToStr(size)});
  FSizeList->GetSubClass()->SortBy(sizeColumn, sdAscending, true);
  FSizeList->EndUpdate();

  FStylePanel = NewChild<TZCLPanel>(this, this);
  FStylePanel->SetBorders({});
  for (Integer i = 0; i < 4; ++i) {
    auto* box = NewChild<TZCLCheckBox>(this, FStylePanel);
    box->SetCaption(StyleCaptions[i]);
    box->GetFont()->SetStyle(TFontStyles{StyleOrder[i]});
    box->SetTag(i);
    box->SetAlign(alLeft);
    box->SetAlignWithMargins(true);
    box->OnClick = TNotifyEvent(this, &TZCLFontPickerDialog::Changed);
    FStyleBoxes[i] = box;
  }
  FColorButton = NewChild<TZCLButton>(this, FStylePanel);
  FColorButton->SetAlign(alRight);
  FColorButton->SetAlignWithMargins(true);
  FColorButton->GetMargins()->SetLeft(3);
  FColorButton->OnClick = TNotifyEvent(this, &TZCLFontPickerDialog::ColorButtonClick);

  FSample = NewChild<TZCLFontPickerSample>(this, this);
  inherited::CreateControls();
  SetActiveControl(FFontList);
}

void TZCLFontPickerDialog::FillFontList() {
  std::vector<String> names;
  std::set<String> seen;
  // The names are gathered first and the rows added afterwards in one update; the set drops a
  // family that is reported more than once.
  TZCLFontCache::EnumFonts([&](const String& Name) {
    // "@" names are the vertical variants of other families.
    if (Name.empty() || Name[0] == u'@' || !seen.insert(Name).second) return;
    names.push_back(Name);
  });
  FFontList->BeginUpdate();
  for (const String& name : names) FFontList->GetRootNode()->AddChild({name});
  FFontList->GetSubClass()->SortBy((*FFontList->GetColumns())[0], sdAscending, true);
  FFontList->EndUpdate();
}

void TZCLFontPickerDialog::FontListDrawCell(TObject*, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data,
                                            bool& Handled) {
  // Each family shows itself: the row's text in its own face at the list's size.
  Canvas->GetFont()->SetName(Data.Text);
  // With a clear brush the text does not paint over the row's background. DT_NOPREFIX below keeps
  // an ampersand in a name from turning into an underline.
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TRect r = Data.Bounds;
  CanvasDrawText(Canvas, r, Data.Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  Handled = true;
}

// Call it once per dialog, before showing it, because it creates the controls as well as loading
// them. FSavedFont is filled before anything can be applied, so it keeps the font as it was on
// opening, however often Apply is used.
void TZCLFontPickerDialog::Prepare(TFont* Font, TZCLDialogApplyProc OnApply) {
  FTarget = Font;
  FSavedFont->Assign(Font);
  FOnApply = std::move(OnApply);
  CreateControls();
  FButtonApply->SetVisible(bool(FOnApply));
  // While this is set, Changed and ListFocusedNodeChanged return at once, so loading the values
  // does not count as an edit by the user.
  FSyncing = true;
  // A size of 0 counts as positive, so that a size typed over it is kept.
  FSizeSign = Font->GetSize() < 0 ? -1 : 1;
  // The edit shows the size without its sign and WriteTo multiplies it back in: -16 loads as "16"
  // with FSizeSign -1 and is written as -16 again.
  FFontSizeEdit->SetText(IntToStr(std::abs(Font->GetSize())));
  FFontNameEdit->SetText(Font->GetName());
  SetFontColor(TAlphaColorHelper::FromColor(Font->GetColor(), 255));
  for (Integer i = 0; i < 4; ++i) FStyleBoxes[i]->SetChecked(Font->GetStyle().Contains(StyleOrder[i]));
  FSyncing = false;
  FocusMatchingRows();
  UpdateColorGlyph();
  SetModified(false);
}

TAlphaColor TZCLFontPickerDialog::GetFontColor() const { return TAlphaColor(Cardinal(FColorButton->GetTag())); }

// Going through Cardinal keeps the 32 bits unsigned in a wider Tag: 0xFF000000 is stored as
// 4278190080 on a 64-bit build, not as a negative number.
void TZCLFontPickerDialog::SetFontColor(TAlphaColor Value) { FColorButton->SetTag(NativeInt(Cardinal(Value))); }

void TZCLFontPickerDialog::FocusMatchingRows() {
  // The earlier value is put back at the end, so a call made while FSyncing is already set does
  // not end that state early. With the flag set, focusing a row does not write back into the edit
  // being typed in.
  const bool syncing = FSyncing;
  FSyncing = true;
  FFontList->SetFocusedNode(FindRow(FFontList, FFontNameEdit->GetText()));
  FSizeList->SetFocusedNode(FindRow(FSizeList, FFontSizeEdit->GetText()));
  FSyncing = syncing;
}

void TZCLFontPickerDialog::Changed(TObject*) {
  if (FSyncing || GetComponentState().Contains(csDestroying)) return;
  DoModified();
  FocusMatchingRows();
  // The edits get their change handlers before the sample is created, hence the test.
  if (FSample) FSample->Invalidate();
}

void TZCLFontPickerDialog::ListFocusedNodeChanged(TObject* Sender) {
  // Lists that empty themselves while the dialog goes change their focus too.
  if (FSyncing || GetComponentState().Contains(csDestroying)) return;
  const bool fonts = Sender == FFontList->GetSubClass();
  TZCLTreeListNode* node = static_cast<TZCLTreeListSubClass*>(Sender)->GetFocusedNode();
  if (!node) return;
  // The edit's change does the rest (Modified, the other list, the sample).
  (fonts ? FFontNameEdit : FFontSizeEdit)->SetText(node->GetValue(0));
}

// Setting the Tag raises no change event, so this does by hand what Changed does for the other
// controls and also redraws the swatch. Leaving the picker unconfirmed changes nothing.
void TZCLFontPickerDialog::ColorButtonClick(TObject*) {
  TAlphaColor color = GetFontColor();
  if (!TZCLColorPickerDialog::Execute(color, false, GetHandle())) return;
  SetFontColor(color);
  FSample->Invalidate();
  UpdateColorGlyph();
  DoModified();
}

// Gives the button a block of the chosen colour as its picture. A 96 by 25 button with an inset of
// 5 leaves 86 by 15, which makes a glyph of 84 by 13. The pixels are made for one colour, size and
// DPI, so call it again when one of these changes.
void TZCLFontPickerDialog::UpdateColorGlyph() {
  const Integer inset = Scaled(5);
  const Integer w = FColorButton->GetWidth() - 2 * inset, h = FColorButton->GetHeight() - 2 * inset;
  // Both glyph sides must be at least 1, as their product sizes the pixel buffer.
  if (w <= 2 || h <= 2) return;
  // The image area less one pixel on every side, filled with the colour.
  const Integer gw = w - 2, gh = h - 2;
  std::vector<TZCLPixel32> pixels(size_t(gw) * size_t(gh), TAlphaColorHelper::ToPixel(GetFontColor() | 0xFF000000u));
  TZCLGlyph* glyph = FColorButton->GetGlyphProperty();
  glyph->SetOverriden(true);
  glyph->SetScalable(TZCLBoolean::True);
  TZCLSkinImageSet* set = glyph->GetImageSet();
  set->BeginUpdate();
  const Integer dpi = GetCurrentPPI();
  TZCLSkinImageSetItem* item = set->FindByDPI(dpi);
  (item ? item : set->Add(dpi))->LoadFromBits(pixels.data(), gw, gh);
  set->EndUpdate();
  FColorButton->Invalidate();
}

// The style set is replaced as a whole, so an unchecked box removes its style. Size text that is
// not a number gives 0, and properties other than these four keep their values.
void TZCLFontPickerDialog::WriteTo(TFont* Font) {
  Font->SetName(FFontNameEdit->GetText());
  TFontStyles style;
  for (Integer i = 0; i < 4; ++i)
    if (FStyleBoxes[i]->GetChecked()) style.Include(StyleOrder[i]);
  Font->SetStyle(style);
  Font->SetSize(FSizeSign * StrToIntDef(Trim(FFontSizeEdit->GetText()), 0));
  Font->SetColor(TAlphaColorHelper::ToColor(GetFontColor()));
}

// Works on a temporary font, so repainting leaves the caller's font alone. It starts from the
// dialog's own font, which supplies whatever WriteTo does not set.
void TZCLFontPickerDialog::DrawSample(TCanvas* Canvas, const TRect& R) {
  TObjectHolder<TFont> font(Create<TFont>());
  font->Assign(GetFont());
  WriteTo(font.Get());
  TZCLStyleEdit* style = FFontNameEdit->GetStyle();
  TColor background = style->GetContentColor(true);
  // Text and background that are both dark or both light would be hard to read. Black text on a
  // white edit colour keeps the white; white text on it gets the edit's text colour behind it.
  if (TZCLColors::IsDark(font->GetColor()) == TZCLColors::IsDark(background)) background = style->GetTextColor(true);
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(style->GetBorderColor(false));
  // Filling all of R and then a rectangle one pixel smaller on every side leaves a one-pixel
  // border.
  Canvas->FillRect(R);
  TRect inner = R;
  inner.Inflate(-1, -1);
  Canvas->GetBrush()->SetColor(background);
  Canvas->FillRect(inner);
  Canvas->GetFont()->Assign(font.Get());
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  CanvasDrawText(Canvas, inner, u"Sample", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TZCLFontPickerDialog::CalculateLayout(TRect& R) {
  const Integer gap = Scaled(6), nameW = Scaled(276), sizeW = Scaled(96);
  const Integer editH = FFontNameEdit->GetHeight();
  FFontNameEdit->SetBounds(R.Left, R.Top, nameW, editH);
  FFontSizeEdit->SetBounds(R.Left + nameW + gap, R.Top, sizeW, editH);
  Integer top = R.Top + editH + gap;
  FFontList->SetBounds(R.Left, top, nameW, Scaled(260));
  FSizeList->SetBounds(FFontSizeEdit->GetLeft(), top, sizeW, Scaled(260));
  const Integer right = FSizeList->GetBoundsRect().Right;
  top += Scaled(260) + gap;
  FColorButton->SetWidth(sizeW);
  FColorButton->SetHeight(Scaled(25));
  FStylePanel->SetBounds(R.Left, top, right - R.Left, Scaled(25));
  top += Scaled(25) + gap;
  FSample->SetBounds(R.Left, top, right - R.Left, Scaled(72));
  // The inherited layout gets what is left: R starts below the sample and is as wide as the two
  // columns, 276 + 6 + 96 = 378 units before scaling.
  R.Top = top + Scaled(72) + gap;
  R.Right = right;
  inherited::CalculateLayout(R);
  // The glyph depends on the button's size, so it is made again once that is settled.
  UpdateColorGlyph();
}

// The font is written before the callback runs, so the callback already sees the new values.
// FApplied records that there is something for DoCancel to take back.
void TZCLFontPickerDialog::DoApply() {
  FApplied = true;
  if (FTarget) WriteTo(FTarget);
  inherited::DoApply();
  if (FOnApply) FOnApply();
}

void TZCLFontPickerDialog::DoCancel() {
  if (!FOnApply || !FApplied || !FTarget) return;
  // Clearing the flag makes a second call do nothing; Execute calls this after every unconfirmed
  // end, even when the Cancel button has already done so.
  FApplied = false;
  FTarget->Assign(FSavedFont);
  FOnApply();
}

bool TZCLFontPickerDialog::Execute(TFont* Font, HWND Owner, TZCLDialogApplyProc OnApply) {
  return ExecuteDialog<TZCLFontPickerDialog>(
      Owner, [&](TZCLFontPickerDialog* Dialog) { Dialog->Prepare(Font, std::move(OnApply)); },
      [](TZCLFontPickerDialog* Dialog, bool Confirmed) {
        // Escape and closing the window end the loop without the Cancel button.
        if (!Confirmed) Dialog->DoCancel();
      });
}

void RegisterFontPickerDialogClasses() {
  RegisterClass(TZCLFontPickerDialog::StaticClass());
  // The inspector's font editors open this dialog unless someone installed another.
  if (!TZCLPropertyEditorDialogs::FontPicker)
    TZCLPropertyEditorDialogs::FontPicker = [](TFont* Font) { return TZCLFontPickerDialog::Execute(Font); };
}

void FinalizeFontPickerDialog() { TZCLPropertyEditorDialogs::FontPicker = nullptr; }
