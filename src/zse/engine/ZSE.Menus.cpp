#include "zse/engine/ZSE.Menus.h"

#include "rtl/RTL.Classes.Notifications.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {
// Shared by every skin menu: glyphs are drawn one at a time on the UI thread.
TZCLDib* GGlyphDib = nullptr;

TZSEImageListDrawOptions* GlyphDrawOptions() {
  TZSESkinTheme* theme = TZSESkinTheme::GetCurrent();
  return theme ? theme->GetStyleMenu()->GetGlyphsDrawOptions() : nullptr;
}
}  // namespace

// ---- TZSEPopupMenuStyle ---------------------------------------------------------------------------

void TZSEPopupMenuStyle::DrawItemImageFromList(TCanvas* Canvas, const TRect& R, TCustomImageList* Images,
                                               Integer ImageIndex, bool Enabled, bool Selected) {
  TZSEImageListDrawOptions* options = GlyphDrawOptions();
  if (!options || !options->GetAutoColoration() || R.Width() <= 0 || R.Height() <= 0) {
    inherited::DrawItemImageFromList(Canvas, R, Images, ImageIndex, Enabled, Selected);
    return;
  }
  if (!GGlyphDib) GGlyphDib = new TZCLDib();
  GGlyphDib->Resize(R.Width(), R.Height());
  GGlyphDib->Reset();
  inherited::DrawItemImageFromList(GGlyphDib->GetCanvas(), TRect(0, 0, R.Width(), R.Height()), Images, ImageIndex,
                                   true, Selected);
  AssignFontParams(GGlyphDib->GetCanvas(), Selected, false, Enabled);
  GGlyphDib->Fill(GGlyphDib->GetCanvas()->GetFont()->GetColor());
  GGlyphDib->DrawBlend(Canvas, R, 255, false);
}

void TZSEPopupMenuStyle::Finalize() {
  delete GGlyphDib;
  GGlyphDib = nullptr;
}

// ---- TZSEPopupMenu --------------------------------------------------------------------------------

TZSEPopupMenu::TZSEPopupMenu(TComponent* AOwner) : TZCLPopupMenu(AOwner) {
  // A skin's forms own many menus; each would otherwise hear of every control the skin makes.
  DeclareRemovalNotification(this);
}

void TZSEPopupMenu::AfterConstruction() {
  inherited::AfterConstruction();
  // The style itself is made at its first use: a skin's menus are many and seldom shown.
  if (TZSESkinTheme* theme = TZSESkinTheme::GetCurrent()) {
    FThemeSlots = theme->GetStyleMenu()->GetPrivateCollection();
    if (FThemeSlots) FThemeSlots->FreeNotification(this);
  }
}

TZCLPopupMenuStyle* TZSEPopupMenu::CreateStyle() {
  auto* style = Create<TZSEPopupMenuStyle>(static_cast<TObject*>(this));
  if (TComponent* slots = FThemeSlots) {
    FThemeSlots = nullptr;
    slots->RemoveFreeNotification(this);
    style->SetCollection(static_cast<TZSESkinThemeStyleCollection*>(slots));
  }
  return style;
}

void TZSEPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FThemeSlots) FThemeSlots = nullptr;
}

Integer TZSEPopupMenu::CalculateTargetDpi() {
  const Integer dpi = inherited::CalculateTargetDpi();
  if (dpi <= 0) return dpi;
  // Through the manager, so the designer and a forced scale factor rule the menu as they rule the forms.
  Integer renderDpi = dpi, displayScale = 1, renderScale = 1;
  SkinManager()->GetDPI(dpi, false, renderDpi, displayScale, renderScale);
  return renderDpi;
}

void TZSEPopupMenu::DoBeforePopup() {
  UpdateImages();
  inherited::DoBeforePopup();
}

void TZSEPopupMenu::DoDpiChanged(Integer Dpi) {
  inherited::DoDpiChanged(Dpi);
  UpdateImages();
}

void TZSEPopupMenu::UpdateImages() {
  TZSESkinTheme* theme = TZSESkinTheme::GetCurrent();
  SetImages(theme ? theme->GetMenuImages(GetCurrentDpi()) : nullptr);
}

// ---- unit -----------------------------------------------------------------------------------------

void RegisterSkinMenuClasses() {
  RegisterClass(TZSEPopupMenu::StaticClass());
  TZSEPopupMenus::SetMenuClass(TZSEPopupMenu::StaticClass());
}

void FinalizeSkinMenus() {
  TZSEPopupMenus::SetMenuClass(nullptr);
  TZSEPopupMenuStyle::Finalize();
}
