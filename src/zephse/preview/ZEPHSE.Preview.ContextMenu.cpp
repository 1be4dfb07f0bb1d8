/*
 * Draws a sample popup menu in the menu style of the skin manager's current theme and keeps the
 * form's minimum size large enough to hold it. LayoutRows turns the fixed sample table into rows
 * with bounds, PaintSample has the style draw them, and PaintLayout composes the picture on an
 * off-screen bitmap before copying it to the form's buffer. The form listens to the style's
 * resource collection, so a change there recomputes the size and repaints. MinimumHeight and
 * LayoutRows must count the same rows, or the sample no longer fits the size computed for it.
 */
#include "zephse/preview/ZEPHSE.Preview.ContextMenu.h"

#include "os/OS.Screen.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zephse/project/ZEPHSE.Clipboard.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Types.h"

namespace {
struct TSampleRow {
  const char16_t* Text;  // null: a separator
  Byte Flags;
};

// Flags are sums of the form's Flag bits: 29 is 16 enabled + 8 selected + 4 checked + 1 check box,
// and 30 has 2, radio box, in place of the 1. A row added or removed here also changes the counts
// 12 and 2 in MinimumHeight.
constexpr TSampleRow kSample[] = {
    {u"Normal", 16},
    {u"Selected", 24},
    {u"Disabled", 0},
    {u"Disabled, Selected", 8},
    {nullptr, 0},
    {u"CheckBox", 17},
    {u"CheckBox, Selected", 25},
    {u"CheckBox (Checked)", 21},
    {u"CheckBox (Checked), Selected", 29},
    {nullptr, 0},
    {u"RadioBox", 18},
    {u"RadioBox, Selected", 26},
    {u"RadioBox (Checked)", 22},
    {u"RadioBox (Checked), Selected", 30},
};

TRect Borders(TZCLStylePopupMenu* Style) { return Style->GetBorders()->GetValue(); }
}  // namespace

TZEPHSEContextMenu::TZEPHSEContextMenu(TComponent* AOwner) : TZSEForm(AOwner) {}

void TZEPHSEContextMenu::AfterConstruction() {
  TZSEForm::AfterConstruction();
  // Without a manager or theme there is no style, so the form gets no change notices and keeps the
  // size it has.
  if (TZSESkinThemeStyleMenu* style = GetMenu()) {
    IPtr<IZCLResourceChangeNotifier> notifier;
    if (Supports(static_cast<IInterface*>(style->GetPrivateCollection()), IZCLResourceChangeNotifier::IID, notifier))
      notifier->ListenerAdd(this);
  }
  UpdateMinimumSize();
}

void TZEPHSEContextMenu::BeforeDestruction() {
  // The listener is removed before the inherited teardown, so that no change notice reaches a form
  // being destroyed.
  if (TZSESkinThemeStyleMenu* style = GetMenu()) {
    IPtr<IZCLResourceChangeNotifier> notifier;
    if (Supports(static_cast<IInterface*>(style->GetPrivateCollection()), IZCLResourceChangeNotifier::IID, notifier))
      notifier->ListenerRemove(this);
  }
  TZSEForm::BeforeDestruction();
}

void TZEPHSEContextMenu::DeclareProperties(TClassDeclaration<TZEPHSEContextMenu>& D) {
  D.Property(u"Menu", &TZEPHSEContextMenu::GetMenu);
}

// Looked up on each call instead of being cached, so a change of theme is seen by the next call.
// Callers must be ready for null.
TZSESkinThemeStyleMenu* TZEPHSEContextMenu::GetMenu() const {
  TZSEManager* manager = TZSEManager::Instance();
  return manager && manager->GetTheme() ? manager->GetTheme()->GetStyleMenu() : nullptr;
}

void TZEPHSEContextMenu::ResourceChanged(TObject*, TZCLResource*) {
  UpdateMinimumSize();
  // UpdateMinimumSize returns early when there is no style, so the repaint is asked for here as
  // well.
  Invalidate();
}

// With items of 20, separators of 6 and borders of 3 at top and bottom the sum is 12 + 240 + 6 =
// 258, or 298 with the two arrow rows; a scale of 3 / 2 turns 298 into 447. A Denominator of 0
// returns the height unscaled.
Integer TZEPHSEContextMenu::MinimumHeight(TZCLStylePopupMenu* Style, Integer Numerator, Integer Denominator) {
  const Integer item = Style->ItemHeight();
  const Integer separator = Style->GetTextureSeparator()->GetFrameHeight();
  const TRect borders = Borders(Style);
  Integer height = 2 * separator + 12 * item + borders.Top + borders.Bottom;
  if (Style->GetTextureScrollBar()->IsEmpty()) height += 2 * item;
  return Denominator ? MulDiv(height, Numerator, Denominator) : height;
}

void TZEPHSEContextMenu::UpdateMinimumSize() {
  TZSESkinThemeStyleMenu* style = GetMenu();
  if (!style) return;
  const Integer height = MinimumHeight(style, GetScaleNumerator(), GetScaleDenominator());
  GetConstraints()->SetMinHeight(height);
  // The width is three quarters of the height in whole pixels: a height of 298 gives 894 / 4 =
  // 223.
  GetConstraints()->SetMinWidth(height * 3 / 4);
  GetInitialSize()->SetValue(TSize(height * 3 / 4, height));
  if (IZSEDesignDesktop* designer = ZSEGetDesignDesktop()) designer->FormLayoutChanged(this);
  Invalidate();
}

// Rows are stacked from Bounds.Top without gaps. Bounds.Bottom is not consulted, so in an area
// lower than the minimum height the last rows run past its end.
std::vector<TZEPHSEContextMenuRow> TZEPHSEContextMenu::LayoutRows(TZCLStylePopupMenu* Style, const TRect& Bounds,
                                                                  Integer& ScrollBarWidth) {
  std::vector<TZEPHSEContextMenuRow> rows;
  const Integer item = Style->ItemHeight();
  const Integer separator = Style->GetTextureSeparator()->GetFrameHeight();
  const bool scrollBar = !Style->GetTextureScrollBar()->IsEmpty();
  ScrollBarWidth = scrollBar ? Style->GetTextureScrollBar()->GetFrameWidth() : 0;
  const Integer right = Bounds.Right - ScrollBarWidth;
  Integer y = Bounds.Top;
  auto add = [&](TZEPHSEContextMenuRowKind Kind, Integer Height, const char16_t* Text, Byte Flags) {
    rows.push_back({Kind, TRect(Bounds.Left, y, right, y + Height), Text ? String(Text) : String(), Flags});
    y += Height;
  };
  // The arrow rows stand in for a missing scroll bar: a style shows either both of them or the
  // bar, which narrows the rows instead.
  if (!scrollBar) add(TZEPHSEContextMenuRowKind::ScrollUp, item, nullptr, 0);
  for (const TSampleRow& row : kSample) {
    if (row.Text)
      add(TZEPHSEContextMenuRowKind::Item, item, row.Text, row.Flags);
    else
      add(TZEPHSEContextMenuRowKind::Separator, separator, nullptr, 0);
  }
  if (!scrollBar) add(TZEPHSEContextMenuRowKind::ScrollDown, item, nullptr, 0);
  return rows;
}

void TZEPHSEContextMenu::PaintSample(TZCLStylePopupMenu* Style, TCanvas* Canvas, const TRect& R) {
  Style->DrawBorder(Canvas, R);
  const TRect borders = Borders(Style);
  const TRect inner(R.Left + borders.Left, R.Top + borders.Top, R.Right - borders.Right, R.Bottom - borders.Bottom);
  // LayoutRows sets this to the width of the bar, and 0 means that the arrow rows are among the
  // rows instead.
  Integer scrollWidth = 0;
  const std::vector<TZEPHSEContextMenuRow> rows = LayoutRows(Style, inner, scrollWidth);
  if (scrollWidth > 0) {
    // Track over the full height, buttons at both ends, the thumb over the first third between them.
    const TRect track(inner.Right - scrollWidth, inner.Top, inner.Right, inner.Bottom);
    Style->GetTextureScrollBar()->Draw(Canvas, track, 0);
    TZCLResourceTexture* buttons = Style->GetTextureScrollBarButtons();
    const Integer button = buttons->IsEmpty() ? 0 : buttons->GetFrameHeight();
    if (button > 0) {
      buttons->Draw(Canvas, TRect(track.Left, track.Top, track.Right, track.Top + button), 0);
      buttons->Draw(Canvas, TRect(track.Left, track.Bottom - button, track.Right, track.Bottom), 1);
    }
    // In a track 300 high with buttons of 20, span is 260 and the thumb runs from 20 to 106, as
    // 260 / 3 gives 86. Without a button texture the thumb starts at the top of the track.
    const Integer span = track.Height() - 2 * button;
    Style->GetTextureScrollBarThumb()->Draw(
        Canvas, TRect(track.Left, track.Top + button, track.Right, track.Top + button + span / 3), 0);
  }
  const Integer gutter = Style->GetTextureGutter()->IsEmpty() ? 0 : Style->GetTextureGutter()->GetFrameWidth();
  for (const TZEPHSEContextMenuRow& row : rows) {
    switch (row.Kind) {
      case TZEPHSEContextMenuRowKind::ScrollUp:
      case TZEPHSEContextMenuRowKind::ScrollDown:
        // Backgrounds go first in each row, since the button, mark or text is drawn over them.
        Style->DrawBackground(Canvas, row.Bounds, false);
        Style->DrawScrollButton(Canvas, row.Bounds, row.Kind == TZEPHSEContextMenuRowKind::ScrollUp, true);
        break;
      case TZEPHSEContextMenuRowKind::Separator:
        Style->DrawSeparator(Canvas, row.Bounds);
        break;
      case TZEPHSEContextMenuRowKind::Item: {
        const bool selected = row.Flags & FlagSelected;
        Style->DrawBackground(Canvas, row.Bounds, selected);
        // The mark sits in the gutter at the left edge of the row, and its box has no width when
        // the style has no gutter texture.
        if (row.Flags & (FlagCheckBox | FlagRadioBox))
          Style->DrawCheckMark(Canvas, TRect(row.Bounds.Left, row.Bounds.Top, row.Bounds.Left + gutter, row.Bounds.Bottom),
                               row.Flags & FlagChecked, row.Flags & FlagRadioBox, selected);
        Style->DrawItemText(Canvas, row.Bounds, row.Text, 0, selected, false, row.Flags & FlagEnabled, false);
        break;
      }
    }
  }
}

void TZEPHSEContextMenu::PaintLayout(TZSERenderBuffer* Buffer) {
  TZSESkinThemeStyleMenu* style = GetMenu();
  if (!style || !Buffer) return;
  const TRect client(0, 0, Buffer->GetWidth(), Buffer->GetHeight());
  auto* bitmap = Create<TBitmap>();
  try {
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    bitmap->SetSize(client.Width(), client.Height());
    // What lies under the form shows through the menu's translucent parts.
    if (HandleAllocated()) {
      // The screen position needs a window handle, so a form without one skips the copy.
      const TPoint origin = ClientToScreen(TPoint(0, 0));
      const std::vector<uint32_t> under =
          ReadScreenPixels(TRect(origin.X, origin.Y, origin.X + client.Width(), origin.Y + client.Height()));
      // The pixels are copied only when the read returned exactly one value for each pixel, which
      // keeps the row copies inside the vector.
      if (under.size() == static_cast<size_t>(client.Width()) * client.Height())
        for (Integer y = 0; y < client.Height(); ++y)
          std::copy_n(under.begin() + static_cast<ptrdiff_t>(y) * client.Width(), client.Width(),
                      static_cast<uint32_t*>(bitmap->ScanLine(y)));
      // The pixels were written past the canvas, so the bitmap has to be told of the change.
      bitmap->Modified();
    }
    PaintSample(style, bitmap->GetCanvas(), client);
    auto* canvas = Create<TCanvas>();
    canvas->SetHandle(Buffer->GetHandle());
    canvas->Draw(0, 0, bitmap);
    // The canvas only borrows the buffer's handle and lets go of it before it is freed.
    canvas->SetHandle(nullptr);
    Free(canvas);
  } catch (...) {
    Free(bitmap);
    return;  // painting never throws
  }
  Free(bitmap);
}

// Load and Save both ask this first, so outside a clipboard operation they neither read nor write
// properties.
bool TZEPHSEContextMenu::IsStored() { return TZEPHSEClipboard::IsOperationRunning(); }

void TZEPHSEContextMenu::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  if (IsStored() && Schema) Schema->LoadProperties(this, Node);
}

void TZEPHSEContextMenu::Save(TZCLXMLNode* Node, TZSESchema* Schema) {
  if (IsStored() && Schema) Schema->SaveProperties(this, Node, String());
}

void ZEPHSEPreviewContextMenuInitialization() {
  RegisterPropertiesLazily<TZEPHSEContextMenu>();
  RegisterClass(TZEPHSEContextMenu::StaticClass());
}
