/*
 * Draws and lays out the branded dialog panel and keeps the colours, fonts and images its
 * instances share. The first panel's AddRef loads the shared data and the last Release unloads it;
 * each load raises a generation number, by which a panel sees that its image pointers are stale.
 * Calculate turns client size, DPI and image sizes into rectangles in FViewInfo, which
 * AlignControls uses to place footer controls and the search button, and Paint to fill and draw.
 * Footer items live in a collection whose changes realign the panel, while free notifications and
 * control-change messages drop items whose control goes away.
 */
#include "zeph/core/ZEPH.Core.Background.h"

#include <cmath>
#include <memory>

#include "os/OS.Messages.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"

namespace {
// Made by Instance on demand and cleared by FreeInstance; a later Instance call starts again with
// a load count of 0.
TZEPHDialogResources* GResources = nullptr;

// The default fonts before the configuration is read.
void ResetFonts(TFont* Caption, TFont* Description) {
  Caption->SetColor(clWhite);
  // Size counts points and Height counts pixels. TakeImages and Paint scale both fonts through
  // Height, so either way of setting them works.
  Caption->SetSize(11);
  Caption->SetStyle({fsBold});
  Description->SetHeight(9);
}

// Skips empty rectangles, so Paint can pass the rectangle of a hidden part without testing it
// first, and skips what the canvas would clip away.
void FillRect(TCanvas* Canvas, const TRect& R, TColor Color) {
  if (R.IsEmpty() || !IsRectVisible(Canvas, R)) return;
  Canvas->GetBrush()->SetColor(Color);
  Canvas->FillRect(R);
}
}  // namespace

// ---- TZEPHDialogResources ------------------------------------------------------------------------

TZEPHDialogResources::TZEPHDialogResources() : FCaptionFont(new TFont()), FDescriptionFont(new TFont()) {
  ResetFonts(FCaptionFont, FDescriptionFont);
  TZCLApplication::ListenerAdd(this);
}

// Unloads whatever the load count says, so image pointers taken from the sets are invalid once
// this has run.
TZEPHDialogResources::~TZEPHDialogResources() {
  TZCLApplication::ListenerRemove(this);
  Unload();
  Free(FDescriptionFont);
  Free(FCaptionFont);
}

TZEPHDialogResources* TZEPHDialogResources::Instance() {
  if (!GResources) GResources = new TZEPHDialogResources();
  return GResources;
}

// The global is cleared before the object is freed, so it never points to an object under
// destruction.
void TZEPHDialogResources::FreeInstance() {
  TZEPHDialogResources* resources = GResources;
  GResources = nullptr;
  Free(resources);
}

void TZEPHDialogResources::AddRef() {
  if (++FLoadCount == 1) Load();
}

// The test for a positive count makes a surplus call harmless: on a freshly made instance with
// count 0 nothing happens and the count cannot go negative.
void TZEPHDialogResources::Release() {
  if (FLoadCount > 0 && --FLoadCount == 0) Unload();
}

// Panels call this too before they take their images, so the order in which the application
// tells its listeners does not matter: the data reloads once per change of appearance.
void TZEPHDialogResources::Changed(Byte Changes) {
  if (!(Changes & (ZCLAppChangeDarkMode | ZCLAppChangeColorSchema)) || !FLoaded) return;
  // Compares with the appearance that was loaded, not with the last notification. The first caller
  // after a change reloads; later callers find both values equal and return.
  if (FDark == TZCLApplication::IsDarkMode() && FColorSchema == TZCLApplication::GetColorSchema()) return;
  Unload();
  Load();
}

// A resource that fails to load does not stop the others: each has its own try block, and FLoaded
// becomes true in any case. The generation rises on every load, including the first, so images
// taken before it count as stale.
void TZEPHDialogResources::Load() {
  ++FGeneration;
  FDark = TZCLApplication::IsDarkMode();
  // The name serves twice: as the section of the configuration, and in upper case as the end of
  // the image resource name, as in BRANDBOX_IMAGE_DARK.
  const String appearance = FDark ? u"Dark" : u"Light";
  FBrandImages = new TZCLSkinImageSet();
  FSearchImages = new TZCLSkinImageSet();
  try {
    FBrandImages->LoadFromResource(nullptr, u"BRANDBOX_IMAGE_" + UpperCase(appearance), u"RCDATA");
  } catch (const Exception&) {
    // The set stays allocated but empty. TakeImages turns an empty set into a null image, and the
    // panel is then laid out and drawn without it.
    FBrandImages->Clear();
  }
  try {
    FSearchImages->LoadFromResource(nullptr, u"BRANDBOX_SEARCH", u"RCDATA");
  } catch (const Exception&) {
    FSearchImages->Clear();
  }
  TObjectHolder<TZCLIniFile> config(TZCLIniFile::CreateInMemory());
  try {
    config->LoadFromResource(nullptr, u"BRANDBOX_CONFIG", u"RCDATA");
  } catch (const Exception&) {
  }
  // The colours are assigned anew on each load before the schema is applied below, so a reload
  // never tints an already tinted colour. The last argument is the same value as the field's
  // initial one.
  Accent = config->ReadColor(appearance, u"Accent", TColor(0xC0C0C0));
  Content = config->ReadColor(appearance, u"Content", TColor(0xE3E3E3));
  MenuArea = config->ReadColor(appearance, u"MenuArea", TColor(0xFFFFFF));
  MenuAreaSeparator = config->ReadColor(appearance, u"MenuAreaSeparator", TColor(0xC0C0C0));
  config->ReadFont(appearance, u"Caption", FCaptionFont);
  config->ReadFont(appearance, u"Description", FDescriptionFont);
  FColorSchema = TZCLApplication::GetColorSchema();
  if (FColorSchema.IsAssigned()) {
    for (TColor* color : {&Accent, &Content, &MenuArea, &MenuAreaSeparator})
      TZCLColors::ApplyColorSchemaToColor(*color, FColorSchema);
    TZCLColors::ApplyColorSchemaToFont(FCaptionFont, FColorSchema);
    TZCLColors::ApplyColorSchemaToFont(FDescriptionFont, FColorSchema);
  }
  FLoaded = true;
}

// Fonts and colours stay; only the image sets go. The pointers are set to null because the
// destructor calls this again after the last Release may already have done so.
void TZEPHDialogResources::Unload() {
  Free(FBrandImages);
  FBrandImages = nullptr;
  Free(FSearchImages);
  FSearchImages = nullptr;
  FLoaded = false;
}

// ---- TZEPHBackgroundControl ----------------------------------------------------------------------

TZEPHBackgroundControl::~TZEPHBackgroundControl() {
  // Tells SetControl that the item is already going away, so that it neither frees the item a
  // second time nor reports a change.
  FDestroying = true;
  if (FControl)
    if (TZEPHBackground* panel = Panel()) FControl->RemoveFreeNotification(panel);
}

void TZEPHBackgroundControl::DeclareProperties(TClassDeclaration<TZEPHBackgroundControl>& D) {
  D.Property(u"Alignment", &TZEPHBackgroundControl::GetAlignment, &TZEPHBackgroundControl::SetAlignment)
      .Default(taRightJustify);
  D.Property(u"Control", &TZEPHBackgroundControl::GetControl, &TZEPHBackgroundControl::SetControl);
}

// Null when the item has no collection or the collection belongs to something other than a panel.
// Callers then skip the parent checks and the free notifications.
TZEPHBackground* TZEPHBackgroundControl::Panel() const {
  return GetCollection() ? dynamic_cast<TZEPHBackground*>(GetCollection()->GetOwner()) : nullptr;
}

void TZEPHBackgroundControl::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZEPHBackgroundControl*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  FAlignment = source->FAlignment;
  TControl* control = source->FControl;
  TZEPHBackground* panel = Panel();
  // At design time the source may belong to another form. A control of the same name under this
  // panel's owner is preferred, so the copy links to its own form's control and passes the parent
  // check in SetControl.
  if (control && panel && panel->GetComponentState().Contains(csDesigning) && panel->GetOwner())
    if (auto* own = dynamic_cast<TControl*>(panel->GetOwner()->FindComponent(control->GetName()))) control = own;
  SetControl(control);
}

void TZEPHBackgroundControl::SetAlignment(TLeftRight Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Changed(false);
}

// Both checks come before any change, so a rejected control leaves the old link as it was. The
// panel, not the item, receives the free notification, and its Notification method then removes
// the item.
void TZEPHBackgroundControl::SetControl(TControl* Value) {
  if (FControl == Value) return;
  TZEPHBackground* panel = Panel();
  if (Value && panel) {
    // Footer positions are in the panel's client coordinates, which fit only its direct children.
    if (Value->GetParent() != panel)
      throw EInvalidArgument(Format(u"The %s must be placed on %s", {Value->GetName(), panel->GetName()}));
    TZEPHBackgroundControl* other = panel->GetFooterControls()->FindByControl(Value);
    if (other && other != this)
      throw EInvalidArgument(Format(u"The %s is already linked to the %s", {Value->GetName(), panel->GetName()}));
  }
  if (FControl && panel) FControl->RemoveFreeNotification(panel);
  FControl = Value;
  if (FControl) {
    try {
      if (panel) FControl->FreeNotification(panel);
      // Alignment and anchors would move the control on a resize; with these neutral values
      // PlaceFooterControl alone decides where it sits.
      FControl->SetAlign(alNone);
      FControl->SetAnchors({akLeft, akTop});
    } catch (...) {
      // A failed link leaves the item with no control, so its destructor does not try to remove a
      // notification.
      FControl = nullptr;
      throw;
    }
  }
  if (FDestroying) return;
  // An item without a control has no use, so unlinking destroys it. A caller must not touch the
  // item after passing null to one that had a control.
  if (FControl)
    Changed(false);
  else
    Free(this);
}

// ---- TZEPHBackgroundControls ---------------------------------------------------------------------

TZEPHBackgroundControls::TZEPHBackgroundControls(TZEPHBackground* APanel)
    : TCollection(TZEPHBackgroundControl::StaticClass()), FPanel(APanel) {}

TPersistent* TZEPHBackgroundControls::GetOwner() const { return FPanel; }

// Adding a control twice gives back the first item and keeps its alignment. The update lock holds
// back the realign until the new item has its control.
TZEPHBackgroundControl* TZEPHBackgroundControls::Add(TControl* Control) {
  if (TZEPHBackgroundControl* item = FindByControl(Control)) return item;
  BeginUpdate();
  try {
    auto* item = TCollection::Add<TZEPHBackgroundControl>();
    // If SetControl throws, the guard frees the new item while the stack unwinds, before the
    // handler calls EndUpdate, so the realign never meets a half-made item.
    TScopeGuard freeItem([&] { Free(item); });
    item->SetControl(Control);
    freeItem.Dismiss();
    EndUpdate();
    return item;
  } catch (...) {
    EndUpdate();
    throw;
  }
}

TZEPHBackgroundControl* TZEPHBackgroundControls::FindByControl(TControl* Control) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetItem(i)->GetControl() == Control) return GetItem(i);
  return nullptr;
}

// Every reported change of an item or of the list ends here and leads through Realign to
// AlignControls. A panel being destroyed is left alone, since freeing its collection also changes
// the list.
void TZEPHBackgroundControls::Update(TCollectionItem*) {
  if (FPanel && !FPanel->GetComponentState().Contains(csDestroying)) FPanel->Realign();
}

// ---- TZEPHBackgroundSearchButton -----------------------------------------------------------------

TZEPHBackgroundSearchButtonViewInfo::TZEPHBackgroundSearchButtonViewInfo(IZCLButtonOwner* AOwner,
                                                                         TZEPHBackground* APanel)
    : TZCLCustomDropDownEditButtonSubClass(AOwner), FPanel(APanel) {}

void TZEPHBackgroundSearchButtonViewInfo::DrawBackground(TCanvas* Canvas, const TRect& R) {
  TZCLSkinImage* image = FPanel ? FPanel->GetViewInfo().SearchImage : nullptr;
  if (!image) return;
  // Frames are ordered normal, hover, pressed. The limit below covers images with fewer frames:
  // with a single frame, pressed gives min(2, 0) = 0.
  const Integer frame = FState == bstPressed ? 2 : FState == bstHover ? 1 : 0;
  image->Draw(Canvas, R, std::min(frame, image->GetFrameCount() - 1));
}

TZEPHBackgroundSearchButton::TZEPHBackgroundSearchButton(TZEPHBackground* APanel)
    : TZCLUIInsightButton(APanel), FPanel(APanel) {
  SetTabStop(false);
  SetParent(APanel);
}

TZCLButtonSubClass* TZEPHBackgroundSearchButton::CreateDropDownButton() {
  return new TZEPHBackgroundSearchButtonViewInfo(this, FPanel);
}

void TZEPHBackgroundSearchButton::UpdateTransparency() {
  inherited::UpdateTransparency();
  // Set after the inherited code, so whatever that chose is overridden and the header stays
  // visible around the image.
  SetTransparent(true);
}

// ---- TZEPHBackground -----------------------------------------------------------------------------

Integer TZEPHBackgroundViewInfo::Scale(Integer Value) const { return MulDiv(Value, DPI, 96); }

TZEPHBackground::TZEPHBackground(TComponent* AOwner)
    : TZCLContainer(AOwner), FFooterControls(new TZEPHBackgroundControls(this)) {
  // Must come before TakeImages, which finds no images until the shared data is loaded.
  TZEPHDialogResources::Instance()->AddRef();
  // Scale divides by 96, so 96 DPI is the neutral value when the control has no resolution yet.
  FViewInfo.DPI = GetCurrentPPI() > 0 ? GetCurrentPPI() : 96;
  FSearchButton = Create<TZEPHBackgroundSearchButton>(this);
  FSearchButton->SetTabStop(false);
  FSearchButton->SetVisible(false);
  SetDoubleBuffered(true);
  FControlStyle.Include(csAcceptsControls);
  TakeImages();
}

TZEPHBackground::~TZEPHBackground() {
  Free(FFooterControls);
  FFooterControls = nullptr;
  // The last panel's call frees the sets that FViewInfo points into, so nothing may draw from them
  // afterwards.
  TZEPHDialogResources::Instance()->Release();
}

void TZEPHBackground::AfterConstruction() {
  TZCLContainer::AfterConstruction();
  // Registered only once construction is complete and removed before destruction begins, so an
  // appearance change does not reach a partly built panel.
  TZCLApplication::ListenerAdd(this);
}

void TZEPHBackground::BeforeDestruction() {
  TZCLApplication::ListenerRemove(this);
  TZCLContainer::BeforeDestruction();
}

void TZEPHBackground::DeclareProperties(TClassDeclaration<TZEPHBackground>& D) {
  D.Property(u"Caption", &TZEPHBackground::GetCaption, &TZEPHBackground::SetCaption);
  // The stated defaults must match the values the constructor and the field initialisers give,
  // because a property equal to its default is not written to the form's stream.
  D.Publish(u"DoubleBuffered").Default(true);
  D.Property(u"Description", &TZEPHBackground::GetDescription, &TZEPHBackground::SetDescription);
  D.Property(u"MenuAreaWidth", &TZEPHBackground::GetMenuAreaWidth, &TZEPHBackground::SetMenuAreaWidth).Default(0);
  D.Property(u"ShowCaption", &TZEPHBackground::GetShowCaption, &TZEPHBackground::SetShowCaption).Default(true);
  D.Property(u"ShowFooter", &TZEPHBackground::GetShowFooter, &TZEPHBackground::SetShowFooter).Default(true);
  D.Property(u"ShowSearchBox", &TZEPHBackground::GetShowSearchBox, &TZEPHBackground::SetShowSearchBox).Default(false);
  D.Property(u"FooterControls", &TZEPHBackground::GetFooterControls, &TZEPHBackground::SetFooterControls);
  D.Event(u"OnResourceChanged", &TZEPHBackground::OnResourceChanged);
}

const TMessageTable& TZEPHBackground::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_CONTROLCHANGE, &TZEPHBackground::CMControlChange),
                                    VCL_MESSAGE(WM_NCHITTEST, &TZEPHBackground::WMNCHitTest)});
  return table;
}

// Assigning the text already shown returns early and leaves FAutoCaption as it was, so an empty
// caption set on a new panel keeps the automatic one.
void TZEPHBackground::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  FAutoCaption = false;
  Invalidate();
}

void TZEPHBackground::SetDescription(const String& Value) {
  if (FDescription == Value) return;
  FDescription = Value;
  Invalidate();
}

// The width is given for 96 DPI and scaled in Calculate: 150 takes 225 pixels at 144 DPI. Zero or
// less means no menu area.
void TZEPHBackground::SetMenuAreaWidth(Integer Value) {
  if (FMenuAreaWidth == Value) return;
  FMenuAreaWidth = Value;
  FullRefresh();
}

void TZEPHBackground::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  FullRefresh();
}

void TZEPHBackground::SetShowFooter(bool Value) {
  if (FShowFooter == Value) return;
  FShowFooter = Value;
  FullRefresh();
}

void TZEPHBackground::SetShowSearchBox(bool Value) {
  if (FShowSearchBox == Value) return;
  FShowSearchBox = Value;
  // The shortcut is active only while the box is switched on; 0 means no shortcut.
  FSearchButton->SetShortCut(Value ? TShortCut(0x75) : TShortCut(0));
  FullRefresh();
}

// Other resource changes of the same appearance switch may reach the panel before the
// application's listeners do: the images are checked against the data they came from.
void TZEPHBackground::SyncImages() {
  TZEPHDialogResources* resources = TZEPHDialogResources::Instance();
  // Costs little when nothing changed, as Changed compares the loaded appearance with the current
  // one and returns.
  resources->Changed(ZCLAppChangeDarkMode | ZCLAppChangeColorSchema);
  if (FImagesGeneration != resources->GetGeneration()) TakeImages();
}

// Must run after every change of DPI or generation and before Calculate, which needs the image
// sizes. The pointers lead into the shared sets and are not owned.
void TZEPHBackground::TakeImages() {
  TZEPHDialogResources* resources = TZEPHDialogResources::Instance();
  FImagesGeneration = resources->GetGeneration();
  FViewInfo.BrandImage = nullptr;
  FViewInfo.SearchImage = nullptr;
  if (resources->GetLoaded()) {
    auto pick = [&](TZCLSkinImageSet* Set) -> TZCLSkinImage* {
      if (!Set || Set->IsEmpty()) return nullptr;
      TZCLSkinImage* image = resources->GetColorSchema().IsAssigned()
                                 ? Set->GetForSchema(FViewInfo.DPI, resources->GetColorSchema())
                                 : Set->GetBestFit(FViewInfo.DPI);
      // An empty image counts as none, so users of FViewInfo need only a null test.
      return image && !image->Empty() ? image : nullptr;
    };
    FViewInfo.BrandImage = pick(resources->GetBrandImages());
    FViewInfo.SearchImage = pick(resources->GetSearchImages());
  }
  // Measures scaled copies, since the shared fonts serve panels of different DPI and must stay
  // unscaled. A height of 9 becomes 14 at 144 DPI, as 13.5 is rounded up.
  TObjectHolder<TFont> font(Create<TFont>());
  for (auto [source, height] : {std::pair{resources->GetCaptionFont(), &FViewInfo.CaptionHeight},
                                std::pair{resources->GetDescriptionFont(), &FViewInfo.DescriptionHeight}}) {
    font->Assign(source);
    font->SetHeight(FViewInfo.Scale(source->GetHeight()));
    TCanvas* canvas = MeasureCanvas();
    canvas->SetFont(font.Get());
    *height = CanvasTextHeight(canvas);
  }
}

void TZEPHBackground::Calculate() {
  SyncImages();
  TZEPHBackgroundViewInfo& v = FViewInfo;
  v.Bounds = GetClientRect();
  // Parts that are switched off keep this empty rectangle, which is how Paint and AlignControls
  // recognise them.
  v.Header = v.Accent = v.Brand = v.CaptionText = v.Search = v.Footer = v.FooterContent = v.MenuArea = TRect();
  v.Content = v.Bounds;
  if (FShowCaption) {
    v.Header = TRect(v.Bounds.Left, v.Bounds.Top, v.Bounds.Right, v.Bounds.Top + v.HeaderHeight());
    v.Content.Top = v.Header.Bottom;
    // The line grows with the DPI in whole pixels: 1.3 gives 1 at 96 DPI, 1.95 gives 2 at 144, and
    // 2.6 gives 3 at 192.
    const Integer accent = static_cast<Integer>(std::lround(v.DPI * 1.3 / 96));
    v.Accent = TRect(v.Header.Left, v.Header.Bottom - accent, v.Header.Right, v.Header.Bottom);
    v.CaptionText = TRect(v.Header.Left, v.Header.Top, v.Header.Right, v.Accent.Top);
    if (v.BrandImage) {
      // The frames are stacked vertically, so one frame is the image height divided by their
      // count; max guards against a count of 0.
      const Integer h = v.BrandImage->GetHeight() / std::max(1, v.BrandImage->GetFrameCount());
      const Integer top = v.CaptionText.Top + (v.CaptionText.Height() - h) / 2;
      // The left margin equals the top margin. At 96 DPI the area above the accent line is 49
      // high, so a frame 32 high sits 8 from the top and 8 from the left.
      const Integer left = v.CaptionText.Left + (top - v.CaptionText.Top);
      v.Brand = TRect(left, top, left + v.BrandImage->GetWidth(), top + h);
      v.CaptionText.Left = v.Brand.Right;
    }
    if (FShowSearchBox && v.SearchImage) {
      const Integer h = v.SearchImage->GetHeight() / std::max(1, v.SearchImage->GetFrameCount());
      const Integer top = v.CaptionText.Top + (v.CaptionText.Height() - h) / 2;
      const Integer right = v.CaptionText.Right - v.Scale(10);
      v.Search = TRect(right - v.SearchImage->GetWidth(), top, right, top + h);
      v.CaptionText.Right = v.Search.Left;
    }
    // Usually negative, so it narrows the text area: a caption 15 high in an area of 49 gives -17,
    // and both sides move in by 17, the same gap as above a lone caption.
    const Integer grow = (v.CaptionHeight - v.CaptionText.Height()) / 2;
    v.CaptionText.Left -= grow;
    v.CaptionText.Right += grow;
  }
  if (FShowFooter) {
    v.Footer = TRect(v.Bounds.Left, v.Bounds.Bottom - v.FooterHeight(), v.Bounds.Right, v.Bounds.Bottom);
    v.FooterContent =
        TRect(v.Footer.Left + v.Scale(10), v.Footer.Top + 2, v.Footer.Right - v.Scale(10), v.Footer.Bottom);
    v.Content.Bottom = v.Footer.Top;
  } else {
    // Footer controls go below the visible panel.
    v.FooterContent =
        TRect(v.Bounds.Left + v.Scale(10), 0x3FFF, v.Bounds.Right - v.Scale(10), 0x3FFF + v.FooterHeight());
  }
  // Cut from the content after header and footer have been taken off, so the menu area runs
  // exactly between them.
  if (FMenuAreaWidth > 0) {
    v.MenuArea = TRect(v.Content.Left, v.Content.Top, v.Content.Left + v.Scale(FMenuAreaWidth), v.Content.Bottom);
    v.Content.Left = v.MenuArea.Right;
  }
}

// Gives aligned children their area, with a margin of 10 inside header and footer. A panel of 600
// by 400 at 96 DPI yields left 10, top 60, right 590, bottom 348. The menu area is not subtracted.
void TZEPHBackground::AdjustClientRect(TRect& Rect) {
  Rect = GetClientRect();
  const Integer margin = FViewInfo.Scale(10);
  Rect = TRect(Rect.Left + margin, Rect.Top + margin, Rect.Right - margin, Rect.Bottom - margin);
  if (FShowCaption) Rect.Top += FViewInfo.HeaderHeight();
  if (FShowFooter) Rect.Bottom -= FViewInfo.FooterHeight();
}

// Each placed control uses up part of Area, so item order decides position. With Area from 10 to
// 590 and two right-hand buttons 75 wide at 96 DPI, the first takes 515 to 590 and the second 435
// to 510. Hidden controls take no room.
void TZEPHBackground::PlaceFooterControl(TZEPHBackgroundControl* Item, TRect& Area) {
  TControl* control = Item->GetControl();
  if (!control || !control->GetVisible()) return;
  control->SetAlign(alNone);
  control->SetAnchors({akLeft, akTop});
  const Integer w = control->GetWidth(), h = control->GetHeight();
  const Integer top = Area.Top + (Area.Height() - h) / 2;
  const Integer gap = FViewInfo.Scale(5);
  if (Item->GetAlignment() == taLeftJustify) {
    control->SetBounds(Area.Left, top, w, h);
    Area.Left += w + gap;
  } else {
    control->SetBounds(Area.Right - w, top, w, h);
    Area.Right -= w + gap;
  }
}

void TZEPHBackground::AlignControls(TControl* AControl, TRect& Rect) {
  Calculate();
  TZCLContainer::AlignControls(AControl, Rect);
  if (!FFooterControls) return;
  // A copy, because PlaceFooterControl shrinks it while FViewInfo must keep the full footer area.
  TRect area = FViewInfo.FooterContent;
  for (Integer i = 0; i < FFooterControls->GetCount(); ++i) PlaceFooterControl(FFooterControls->GetItem(i), area);
  // Still null while the button's own constructor sets its parent, which can already cause an
  // alignment.
  if (FSearchButton) {
    FSearchButton->SetBoundsRect(FViewInfo.Search);
    FSearchButton->SetVisible(!FViewInfo.Search.IsEmpty());
  }
}

// Takes the footer controls out of the inherited order and appends them at the end, so Tab passes
// through the content first and then the footer from left to right. The search button is removed
// for good, and a hidden footer contributes nothing.
void TZEPHBackground::GetTabOrderList(std::vector<TWinControl*>& List) {
  TZCLContainer::GetTabOrderList(List);
  auto isFooter = [&](TWinControl* Control) {
    return Control == FSearchButton || FFooterControls->FindByControl(Control) != nullptr;
  };
  std::erase_if(List, isFooter);
  if (!FShowFooter) return;
  auto add = [&](TZEPHBackgroundControl* Item) {
    auto* control = dynamic_cast<TWinControl*>(Item->GetControl());
    if (control && control->GetVisible() && control->GetTabStop()) List.push_back(control);
  };
  for (Integer i = 0; i < FFooterControls->GetCount(); ++i)
    if (FFooterControls->GetItem(i)->GetAlignment() == taLeftJustify) add(FFooterControls->GetItem(i));
  // Right-hand items are placed from the edge inwards, so the reverse of their list order is their
  // order on screen.
  for (Integer i = FFooterControls->GetCount() - 1; i >= 0; --i)
    if (FFooterControls->GetItem(i)->GetAlignment() != taLeftJustify) add(FFooterControls->GetItem(i));
}

void TZEPHBackground::Paint() {
  // Comes before any image is used, because a reload of the shared data has freed the sets the old
  // pointers led into.
  SyncImages();
  TZCLContainer::Paint();
  TCanvas* canvas = GetCanvas();
  TZEPHDialogResources* resources = TZEPHDialogResources::Instance();
  const TZEPHBackgroundViewInfo& v = FViewInfo;
  if (!v.Header.IsEmpty()) {
    FillRect(canvas, v.Accent, resources->Accent);
    if (v.BrandImage) v.BrandImage->Draw(canvas, v.Brand, 0);
    // The description depends on the caption: without a caption neither is drawn.
    if (!FCaption.empty()) {
      TObjectHolder<TFont> captionFont(Create<TFont>()), descriptionFont(Create<TFont>());
      captionFont->Assign(resources->GetCaptionFont());
      captionFont->SetHeight(v.Scale(resources->GetCaptionFont()->GetHeight()));
      descriptionFont->Assign(resources->GetDescriptionFont());
      descriptionFont->SetHeight(v.Scale(resources->GetDescriptionFont()->GetHeight()));
      const TRect& area = v.CaptionText;
      // A clear brush lets the text be drawn without a box behind it; the solid style is restored
      // after the text for the fills that follow.
      canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
      if (!FDescription.empty()) {
        // Both lines are centred as one block. With heights 15 and 11 in an area of 49 the block
        // is 26 high and starts at 11, so the description starts at 26.
        const Integer block = v.CaptionHeight + v.DescriptionHeight;
        const Integer top = area.Top + (area.Height() - block) / 2;
        canvas->SetFont(captionFont.Get());
        TextDraw(canvas, FCaption, TRect(area.Left, top, area.Right, top + v.CaptionHeight), taRightJustify,
                 taVerticalCenter, true);
        canvas->SetFont(descriptionFont.Get());
        TextDraw(canvas, FDescription, TRect(area.Left, top + v.CaptionHeight, area.Right, top + block), taRightJustify,
                 taVerticalCenter, true);
      } else {
        const Integer top = area.Top + (area.Height() - v.CaptionHeight) / 2;
        canvas->SetFont(captionFont.Get());
        TextDraw(canvas, FCaption, TRect(area.Left, top, area.Right, top + v.CaptionHeight), taRightJustify,
                 taVerticalCenter, true);
      }
      canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    }
  }
  FillRect(canvas, v.Footer, resources->Accent);
  if (!v.MenuArea.IsEmpty()) {
    FillRect(canvas, v.MenuArea, resources->MenuArea);
    // The separator is the last scaled pixel column inside the menu area, painted over its fill,
    // so it takes nothing from the content.
    FillRect(canvas, TRect(v.MenuArea.Right - v.Scale(1), v.MenuArea.Top, v.MenuArea.Right, v.MenuArea.Bottom),
             resources->MenuAreaSeparator);
  }
  FillRect(canvas, v.Content, resources->Content);
}

void TZEPHBackground::BoundsChanged() {
  TZCLContainer::BoundsChanged();
  const Integer dpi = GetCurrentPPI() > 0 ? GetCurrentPPI() : 96;
  // Images and text heights belong to one DPI and are taken again only when it changes.
  // SetTargetDPI makes the same test, so whichever runs first does the work.
  if (dpi != FViewInfo.DPI) {
    FViewInfo.DPI = dpi;
    TakeImages();
  }
  Calculate();
}

void TZEPHBackground::SetTargetDPI(Integer DPI) {
  TZCLContainer::SetTargetDPI(DPI);
  if (DPI > 0 && DPI != FViewInfo.DPI) {
    FViewInfo.DPI = DPI;
    TakeImages();
  }
  Calculate();
}

void TZEPHBackground::UpdateState() {
  TZCLContainer::UpdateState();
  Calculate();
  Realign();
}

void TZEPHBackground::DoLoaded() {
  TZCLContainer::DoLoaded();
  // By now the stored properties have been read: a stored caption has cleared FAutoCaption through
  // SetCaption, and the owner form's caption can be used for the rest.
  UpdateAutoCaption();
}

void TZEPHBackground::Localize(const String& Section, const String& Name) {
  TZCLContainer::Localize(Section, Name);
  UpdateAutoCaption();
}

void TZEPHBackground::UpdateAutoCaption() {
  if (!FAutoCaption) return;
  auto* form = dynamic_cast<TCustomForm*>(GetOwner());
  if (!form) return;
  SetCaption(BackgroundCaptionFromForm(form->GetCaption()));
  // SetCaption has just cleared the flag if the text changed. Setting it again lets the next
  // Localize derive the caption anew.
  FAutoCaption = true;
}

void TZEPHBackground::Changed(Byte Changes) {
  if (!(Changes & (ZCLAppChangeDarkMode | ZCLAppChangeColorSchema))) return;
  // Brings the shared data up to date before the images are taken, whether or not the resources
  // have been notified yet.
  TZEPHDialogResources::Instance()->Changed(Changes);
  TakeImages();
  ResourceChanged();
  // Called last, so a handler already sees the new images and colours.
  if (OnResourceChanged) OnResourceChanged(this);
}

void TZEPHBackground::ResourceChanged() {
  TZCLContainer::ResourceChanged();
  FullRefresh();
}

void TZEPHBackground::Notification(TComponent* AComponent, TOperation Operation) {
  TZCLContainer::Notification(AComponent, Operation);
  if (Operation != opRemove || !FFooterControls) return;
  if (auto* control = dynamic_cast<TControl*>(AComponent))
    if (TZEPHBackgroundControl* item = FFooterControls->FindByControl(control)) {
      // Cleared first so that the item's destructor does not call back into a control that is
      // being destroyed.
      item->FControl = nullptr;
      Free(item);
    }
}

// Links buttons dropped on the panel to the footer and unlinks controls that leave it. A nonzero
// LParam means the control was inserted, zero that it was removed.
void TZEPHBackground::CMControlChange(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  auto* control = reinterpret_cast<TControl*>(Message.WParam);
  if (!control || !FFooterControls || dynamic_cast<TZEPHBackgroundSearchButton*>(control)) return;
  const TComponentState state = GetComponentState();
  if (state.Contains(csDestroying)) return;
  if (Message.LParam) {
    // While a form is being read the FooterControls property brings its own items with their
    // alignment, so nothing is added automatically then.
    if (!state.Contains(csReading) && !state.Contains(csLoading) && dynamic_cast<TZCLButton*>(control))
      FFooterControls->Add(control);
  } else if (TZEPHBackgroundControl* item = FFooterControls->FindByControl(control)) {
    // With FControl cleared below, the item's destructor no longer removes the notification, so it
    // is done here for a control being destroyed.
    if (control->GetComponentState().Contains(csDestroying)) control->RemoveFreeNotification(this);
    item->FControl = nullptr;
    Free(item);
  }
}

void TZEPHBackground::WMNCHitTest(TMessage& Message) {
  if (TWinControl* parent = GetParent()) {
    // Asks the parent about the same screen point. If it reports a border or caption there,
    // HTTRANSPARENT passes the mouse on to it, so the window can still be sized or dragged where
    // the panel covers it.
    const LRESULT answer = parent->Perform(WM_NCHITTEST, Message.WParam, Message.LParam);
    if (answer != HTCLIENT) {
      Message.Result = HTTRANSPARENT;
      return;
    }
  }
  Message.Result = HTCLIENT;
}

String BackgroundCaptionFromForm(const String& FormCaption) {
  String text = FormCaption;
  // A colon wins over a dash, and only the first separator counts: "A: B: C" keeps "B: C".
  size_t at = text.find(u':');
  size_t skip = 1;
  if (at == String::npos) {
    // The space is part of the search, so a hyphen inside a word does not split the text. Skipping
    // one character leaves that space to the final trim.
    at = text.find(u"- ");
    skip = 1;
  }
  // Without a separator the form's caption keeps its letter case and is only trimmed.
  if (at != String::npos) {
    text = zcSentenceCase(text.substr(at + skip));
  }
  return zcTrim(text);
}

void BackgroundInitialize() {
  RegisterPropertiesLazily<TZEPHBackgroundControl>();
  RegisterPropertiesLazily<TZEPHBackground>();
  // Registration lets a stored form create the panel from its class name.
  RegisterClasses({TZEPHBackground::StaticClass()});
}

// Panels must be gone by now, as their image pointers lead into the data freed here.
void BackgroundFinalize() { TZEPHDialogResources::FreeInstance(); }
