/*
 * Shows five colours as notes around a sample hint and lets the user change them one at a time.
 * The order of kNotes ties everything together: a position in it is also the index of the picker
 * item and of the entry in FIDs, and StyleIndex turns it into the hint style's own colour index.
 * LoadSettings takes value and ID of each colour from the style, EditNote changes them on the
 * page, and SaveSettings writes them back. PaintPreview reads the picker items, so it shows edits
 * that are not saved yet.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinHints.h"

#include "os/OS.Text.h"
#include "vcl/VCL.Forms.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {
// Where a note sits, the point of the preview it is joined to, and the hint style colour it edits.
// Positions are in the picker's unscaled coordinates.
struct TNote {
  Integer NoteX, NoteY, PickX, PickY, StyleIndex;
};
// Notes around the preview, each joined to the part of it that its colour paints.
constexpr TNote kNotes[TZEPHSESkinHintsForm::NoteCount] = {
    {15, 15, 100, 56, 0},    // border
    {15, 68, 60, 68, 3},     // text
    {220, 15, 180, 60, 1},   // content, top
    {220, 130, 180, 94, 2},  // content, bottom
    {15, 88, 60, 88, 4},     // hyperlink
};
// The pick points in kNotes are chosen for this size. Unscaled, the preview covers 50, 56 to 200,
// 98 in the 250 x 155 picker, so the border's point 100, 56 lies on its top edge. A change here
// means moving those points too.
constexpr Integer kPreviewWidth = 150;
constexpr Integer kPreviewHeight = 42;

// Looked up at each use and not stored, so the page works on the theme the manager holds at that
// moment.
TZSESkinThemeStyleHint* HintStyle() { return SkinManager()->GetTheme()->GetStyleHint(); }
}  // namespace

TZEPHSESkinHintsForm::TZEPHSESkinHintsForm(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHSESkinHintsForm");
  SetCaption(u"Hints");
  SetClientWidth(503);
  SetClientHeight(411);
  Hints = PlaceControl<TZEPHSEPicker>(this, this, u"Hints", 8, 8, 250, 155);
  // Added in table order, so that an item's index is its note number, as ItemClick assumes.
  for (const TNote& note : kNotes) {
    TZEPHSEPickerItem* item = Hints->GetItems()->AddItem();
    item->SetNoteX(note.NoteX);
    item->SetNoteY(note.NoteY);
    item->SetPickX(note.PickX);
    item->SetPickY(note.PickY);
  }
  Hints->OnItemClick = {this, &TZEPHSESkinHintsForm::ItemClick};
  Hints->OnPaint = {this, &TZEPHSESkinHintsForm::PaintPreview};
}

Integer TZEPHSESkinHintsForm::StyleIndex(Integer Note) { return kNotes[Note].StyleIndex; }

TColor TZEPHSESkinHintsForm::GetNoteColor(Integer Note) const {
  return Hints->GetItems()->GetPickerItem(Note)->GetColor();
}

void TZEPHSESkinHintsForm::LoadSettings() {
  TZSESkinThemeStyleHint* style = HintStyle();
  for (Integer i = 0; i < NoteCount; ++i) {
    TZCLResourceColor* color = style->GetColor(StyleIndex(i));
    Hints->GetItems()->GetPickerItem(i)->SetColor(color->GetAsColor());
    // The ID is kept beside the value because the value alone would lose a reference to a skin
    // colour; it is empty where there is none.
    FIDs[i] = color->GetID();
  }
  Hints->Invalidate();
}

void TZEPHSESkinHintsForm::SaveSettings() {
  TZSESkinThemeStyleHint* style = HintStyle();
  style->BeginUpdate();
  try {
    for (Integer i = 0; i < NoteCount; ++i) {
      TZCLResourceColor* color = style->GetColor(StyleIndex(i));
      // A value of its own first: setting it drops the reference, which the ID then restores.
      color->SetAsColor(GetNoteColor(i));
      if (!FIDs[i].empty()) color->SetID(FIDs[i]);
    }
  } catch (...) {
    // The update begun above has to be ended on failure too, before the exception goes on to the
    // caller.
    style->EndUpdate();
    throw;
  }
  style->EndUpdate();
}

// The picker dialog works on a temporary colour, set up value first and ID second as in
// SaveSettings. Item and ID change only on acceptance, so cancelling leaves the note as it was.
bool TZEPHSESkinHintsForm::EditNote(Integer Note) {
  TZEPHSEPickerItem* item = Hints->GetItems()->GetPickerItem(Note);
  // Owned by the theme, so that a reference to one of the skin's colours resolves.
  TObjectHolder<TZCLResourceColor> color(Create<TZCLResourceColor>(static_cast<TObject*>(SkinManager()->GetTheme())));
  bool accepted = false;
  color->SetAsColor(item->GetColor());
  if (!FIDs[Note].empty()) color->SetID(FIDs[Note]);
  accepted = TZEPHSEColorPickerForm::Execute(GetHandle(), color.Get(), false);
  if (accepted) {
    item->SetColor(color->GetAsColor());
    // Replaced together with the value: a stale ID would override a newly picked plain colour on
    // saving.
    FIDs[Note] = color->GetID();
  }
  color.Reset();
  if (accepted) DoModified(false);
  return accepted;
}

void TZEPHSESkinHintsForm::ItemClick(TObject*, TZEPHSEPickerItem* Item) { EditNote(Item->GetIndex()); }

// Centred by the picker's present size. Unscaled that gives left (250 - 150) / 2 = 50 and top (155
// - 42) / 2 = 56, the half pixel being cut off.
TRect TZEPHSESkinHintsForm::PreviewRect() const {
  const Integer w = Hints->ScaleValue(kPreviewWidth), h = Hints->ScaleValue(kPreviewHeight);
  const Integer left = (Hints->GetWidth() - w) / 2, top = (Hints->GetHeight() - h) / 2;
  return TRect(left, top, left + w, top + h);
}

// The numbers passed to GetNoteColor are notes, not style indexes: 2 and 3 are the two content
// colours, 1 the text. The gradient comes first, as it would cover the frame and the texts.
void TZEPHSESkinHintsForm::PaintPreview(TObject*) {
  TCanvas* canvas = Hints->GetCanvas();
  const TRect r = PreviewRect();
  FillGradient(canvas, r, GetNoteColor(2), GetNoteColor(3), true);
  DrawFrame(canvas, r, GetNoteColor(0));
  canvas->GetFont()->Assign(Screen->GetHintFont());
  // A clear brush lets the gradient show behind the letters; it is set back to solid at the end
  // for whatever is drawn next on this canvas.
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TRect text(r.Left + 8, r.Top + 4, r.Right - 8, r.Bottom - 4);
  canvas->GetFont()->SetColor(GetNoteColor(1));
  CanvasDrawText(canvas, text, GetCaption(), DT_WORDBREAK | DT_NOPREFIX);
  text = TRect(r.Left + 8, r.Top + 4, r.Right - 8, r.Bottom - 4);
  // Moves the address one text line below the caption: with a line height of 15 it starts 19
  // pixels under the preview's top instead of 4.
  text.Top += canvas->TextHeight(u"Wg");
  canvas->GetFont()->SetColor(GetNoteColor(4));
  canvas->GetFont()->SetStyle(TFontStyles{fsUnderline});
  CanvasDrawText(canvas, text, SampleAddress, DT_WORDBREAK | DT_NOPREFIX);
  canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
}

namespace detail {
void SkinHintsInit() { RegisterClasses({TZEPHSESkinHintsForm::StaticClass()}); }
}  // namespace detail
