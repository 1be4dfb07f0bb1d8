/*
 * Holds a font's values in plain fields that the picker can edit, and writes them back on request.
 * The factory chooses the adapter by the font's exact class and loads it; Create also attaches a
 * second loaded adapter as a snapshot. Apply saves the edited fields into the source font, while
 * Restore lets the snapshot save its own fields there. Saving is bracketed by BeginUpdate and
 * EndUpdate, also when a setter throws.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.FontPickerClasses.h"

#include "rtl/RTL.Numbers.h"
#include "zcl/graphics/ZCL.Graphics.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zse/engine/ZSE.Resources.h"

namespace {

// The reverse of BitsOf; bits other than these four are ignored.
TFontStyles StylesOf(Byte Bits) {
  TFontStyles result;
  if (Bits & FontStyleBold) result.Include(fsBold);
  if (Bits & FontStyleItalic) result.Include(fsItalic);
  if (Bits & FontStyleUnderline) result.Include(fsUnderline);
  if (Bits & FontStyleStrikeOut) result.Include(fsStrikeOut);
  return result;
}

Byte BitsOf(TFontStyles Styles) {
  return Byte((Styles.Contains(fsBold) ? FontStyleBold : 0) | (Styles.Contains(fsItalic) ? FontStyleItalic : 0) |
              (Styles.Contains(fsUnderline) ? FontStyleUnderline : 0) |
              (Styles.Contains(fsStrikeOut) ? FontStyleStrikeOut : 0));
}

// The assigned-value sets keep the same bit positions as the adapter.
template <class TSetType>
Byte SetBits(TSetType Set, Integer Count) {
  // Element i becomes bit i, so a set of elements 0 and 2 gives 1 + 4 = 5. Count must not exceed
  // 8, the width of a Byte.
  Byte bits = 0;
  for (Integer i = 0; i < Count; ++i)
    if (Set.Contains(static_cast<typename TSetType::TElement>(i))) bits |= Byte(1 << i);
  return bits;
}

template <class TSetType>
TSetType BitsSet(Byte Bits, Integer Count) {
  // The reverse of SetBits: 5 gives elements 0 and 2 again. Bits at position Count and above are
  // dropped.
  TSetType set;
  for (Integer i = 0; i < Count; ++i)
    if (Bits & (1 << i)) set.Include(static_cast<typename TSetType::TElement>(i));
  return set;
}

// A height in pixels at 96 DPI as points, keeping its sign.
Integer PointsOf(Integer Height) { return MulDiv(Height, 72, 96); }

}  // namespace

// ---- base ----------------------------------------------------------------------------------------

TZEPHFontPickerValueAdapter::TZEPHFontPickerValueAdapter() : Shadow(Create<TZCLFontShadow>()) {}

TZEPHFontPickerValueAdapter::~TZEPHFontPickerValueAdapter() {
  // A snapshot has no snapshot of its own, so this goes one level deep. The source font is not
  // owned and stays alive.
  Free(FSaved);
  Free(Shadow);
}

void TZEPHFontPickerValueAdapter::Apply() {
  if (FSource) Save(FSource);
}

void TZEPHFontPickerValueAdapter::ApplyTo(TZCLResourceFont* Font) {
  // The classes must match exactly because Save casts the font to the class its adapter was made
  // for.
  if (!Font || !FSource || Font->ClassType() != FSource->ClassType())
    throw EInvalidOperation(ClassName() + u".ApplyTo");
  Save(Font);
}

void TZEPHFontPickerValueAdapter::Assign(TZEPHFontPickerValueAdapter* Source) {
  AllowColoration = Source->AllowColoration;
  AssignedValues = Source->AssignedValues;
  Color = Source->Color;
  ColorID = Source->ColorID;
  FontName = Source->FontName;
  Quality = Source->Quality;
  ResourceID = Source->ResourceID;
  Shadow->Assign(Source->Shadow);
  Size = Source->Size;
  // Copied together with Size, since saving compares the two to decide whether the exact height
  // can be kept. FSource and FSaved are left out on purpose of keeping each adapter tied to its
  // own font.
  FHeight = Source->FHeight;
  Style = Source->Style;
}

void TZEPHFontPickerValueAdapter::Restore() {
  if (FSource && FSaved) FSaved->Save(FSource);
}

// ---- UI style fonts ------------------------------------------------------------------------------

void TZEPHFontPickerResourceFontValueAdapter::Load(TZCLResourceFont* Font) {
  AllowColoration = Font->GetAllowColoration();
  AssignedValues = SetBits(Font->GetAssignedValues(), 5);
  Color = Font->GetColor();
  ColorID = Font->GetColorID();
  FontName = Font->GetName();
  Quality = Integer(Font->GetQuality());
  ResourceID = Font->GetID();
  FHeight = Font->GetHeight();
  Size = PointsOf(FHeight);
  Style = BitsOf(Font->GetStyle());
}

void TZEPHFontPickerResourceFontValueAdapter::SaveValues(TZCLResourceFont* Font) {
  // Starts from a reset font so that values without an assigned bit do not keep what the font held
  // before.
  Font->Reset();
  Font->SetID(ResourceID);
  if (AssignedValues & FontValueName) Font->SetName(FontName);
  if (AssignedValues & FontValueQuality) Font->SetQuality(TFontQuality(Quality));
  // Points are rounded, so an unchanged size writes the original height back. A height of -14 is
  // -10.5 points, and no whole size returns to it: -10 gives -13 and -11 gives -15.
  if (AssignedValues & FontValueSize) Font->SetHeight(Size == PointsOf(FHeight) ? FHeight : MulDiv(Size, 96, 72));
  if (AssignedValues & FontValueStyle) Font->SetStyle(StylesOf(Style));
  if (AssignedValues & FontValueColor) {
    Font->SetColor(Color);
    Font->SetColorID(ColorID);
  }
  Font->SetAllowColoration(AllowColoration);
  // Comes after the setters, so the final set is exactly the chosen bits whatever the setters did
  // to it.
  Font->SetAssignedValues(BitsSet<TZCLResourceFontAssignedValues>(AssignedValues, 5));
}

void TZEPHFontPickerResourceFontValueAdapter::Save(TZCLResourceFont* Font) {
  Font->BeginUpdate();
  try {
    SaveValues(Font);
  } catch (...) {
    // An update left open by an exception would keep the font locked, so it is closed before
    // rethrowing.
    Font->EndUpdate();
    throw;
  }
  Font->EndUpdate();
}

// ---- skin fonts ----------------------------------------------------------------------------------

void TZEPHFontPickerResourceFontExValueAdapter::Load(TZCLResourceFont* Font) {
  TZEPHFontPickerResourceFontValueAdapter::Load(Font);
  auto* font = static_cast<TZSEFont*>(Font);
  Shadow->Assign(font->GetShadow());
  // Replaces the five-element set read by the base Load with the six-element one, which covers the
  // shadow too.
  AssignedValues = SetBits(font->GetAssignedValuesEx(), 6);
}

void TZEPHFontPickerResourceFontExValueAdapter::Save(TZCLResourceFont* Font) {
  auto* font = static_cast<TZSEFont*>(Font);
  Font->BeginUpdate();
  try {
    SaveValues(Font);
    if (AssignedValues & FontValueShadow) font->SetShadow(Shadow);
    // Follows SaveValues, which has set only the five common elements.
    font->SetAssignedValuesEx(BitsSet<TZSEFontAssignedValues>(AssignedValues, 6));
  } catch (...) {
    Font->EndUpdate();
    throw;
  }
  Font->EndUpdate();
}

// ---- factory -------------------------------------------------------------------------------------

TZEPHFontPickerValueAdapter* TZEPHFontPickerValueAdapters::CreateLoaded(TZCLResourceFont* Font) {
  TObjectHolder<TZEPHFontPickerValueAdapter> adapter;
  // Classes are compared for equality, so a null font and a font of a derived class both end in
  // the exception.
  if (Font && Font->ClassType() == TZSEFont::StaticClass())
    adapter.Reset(::Create<TZEPHFontPickerResourceFontExValueAdapter>());
  else if (Font && Font->ClassType() == TZCLResourceFont::StaticClass())
    adapter.Reset(::Create<TZEPHFontPickerResourceFontValueAdapter>());
  else
    throw EZEPHFontPickerValueAdapterUnsupported(u"Class is not supported");
  adapter->FSource = Font;
  adapter->Load(Font);
  return adapter.Release();
}

TZEPHFontPickerValueAdapter* TZEPHFontPickerValueAdapters::Create(TZCLResourceFont* Font) {
  TObjectHolder<TZEPHFontPickerValueAdapter> adapter(CreateLoaded(Font));
  // Loaded separately, so later edits to the main adapter, its shadow included, do not reach the
  // snapshot.
  adapter->FSaved = CreateLoaded(Font);
  return adapter.Release();
}
