/*
 * Draws and sizes an image box, a bevel, a captioned container, a plain panel and a progress bar,
 * along with the style and picture objects that hold their look. A change inside a picture travels
 * through Changed and DoChanged to the image box's PictureChanged, which resizes and repaints the
 * box. The bevel and the progress bar create their style in AfterConstruction, so that must have
 * run before they are painted or their style is used. RegisterPanelClasses has to run before a
 * form can name these classes or SetPictureClassName can find the built-in picture kinds.
 */
#include "zcl/ui/controls/ZCL.UI.Panels.h"

#include <cmath>

#include "os/OS.Gdi.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.ImageList.h"

// ---- pictures ---------------------------------------------------------------------------------

TPersistent* TZCLImagePicture::GetOwner() const { return FOwner; }

// The kind of change is ignored: any change may alter the picture's size, so the box does its full
// re-fit and repaint.
void TZCLImagePicture::DoChanged(TZCLPersistentChanges) {
  if (FOwner) FOwner->PictureChanged();
}

TZCLImagePictureGlyph::TZCLImagePictureGlyph(TZCLImageBox* AOwner) : TZCLImagePicture(AOwner) {
  FGlyph = Create<TZCLGlyph>(static_cast<TObject*>(this));
}

// The field is cleared before the glyph is freed, so a change reported during its destruction is
// dropped by the test in ResourceChanged.
TZCLImagePictureGlyph::~TZCLImagePictureGlyph() {
  TZCLGlyph* glyph = FGlyph;
  FGlyph = nullptr;
  Free(glyph);
}

void TZCLImagePictureGlyph::DeclareProperties(TClassDeclaration<TZCLImagePictureGlyph>& D) {
  D.Property(u"Glyph", &TZCLImagePictureGlyph::GetGlyph, &TZCLImagePictureGlyph::SetGlyph);
}

void TZCLImagePictureGlyph::ResourceChanged(TObject*, TZCLResource*) {
  if (FGlyph) Changed(ZCLResourceChangeContent);
}

void TZCLImagePictureGlyph::SetTargetDPI(Integer Value) { FGlyph->SetTargetDPI(Value); }

void TZCLImagePictureGlyph::Draw(TCanvas* Canvas, const TRect& R, bool Enabled) {
  FGlyph->Draw(Canvas, R, Enabled, 255);
}

bool TZCLImagePictureGlyph::IsEmpty() const { return FGlyph->IsEmpty(); }

TSize TZCLImagePictureGlyph::GetSize() const { return FGlyph->GetFrameSize(); }

// Copies the glyph's content into this picture's own glyph, so the two pictures never share one. A
// source of another class goes to the inherited method.
void TZCLImagePictureGlyph::DoAssign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZCLImagePictureGlyph*>(Source)) {
    FGlyph->Assign(source->FGlyph);
    Changed(ZCLResourceChangeContent);
  } else {
    inherited::DoAssign(Source);
  }
}

// The link carries change reports from the image list to ImagesChanged. It must exist before
// SetImages can run, as it is handed over with every change of list.
TZCLImagePictureImageList::TZCLImagePictureImageList(TZCLImageBox* AOwner)
    : TZCLImagePicture(AOwner), FLink(new TChangeLink) {
  FLink->OnChange = TNotifyEvent(this, &TZCLImagePictureImageList::ImagesChanged);
}

// The order matters: the handler is unhooked first so that dropping the list cannot call back into
// a half-destroyed picture, and the link is freed last because dropping the list still uses it.
TZCLImagePictureImageList::~TZCLImagePictureImageList() {
  FLink->OnChange = TNotifyEvent();
  SetImageListReference(nullptr, FImages, FLink, GetImageBox());
  Free(FLink);
}

void TZCLImagePictureImageList::DeclareProperties(TClassDeclaration<TZCLImagePictureImageList>& D) {
  D.Property(u"ImageIndex", &TZCLImagePictureImageList::GetImageIndex, &TZCLImagePictureImageList::SetImageIndex)
      .Default(-1);
  D.Property(u"Images", &TZCLImagePictureImageList::GetImages, &TZCLImagePictureImageList::SetImages);
}

// The index is not checked against the list, so it may be set before the list is. A negative index
// makes IsEmpty true, and the box then skips drawing.
void TZCLImagePictureImageList::SetImageIndex(Integer Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed(ZCLResourceChangeContent);
}

void TZCLImagePictureImageList::SetImages(TCustomImageList* Value) {
  SetImageListReference(Value, FImages, FLink, GetImageBox());
}

void TZCLImagePictureImageList::ImagesChanged(TObject*) { Changed(ZCLResourceChangeContent); }

// Called by the image box from its own Notification. When the list in use is being destroyed, the
// reference is dropped here so that FImages does not dangle.
void TZCLImagePictureImageList::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

void TZCLImagePictureImageList::Draw(TCanvas* Canvas, const TRect& R, bool Enabled) {
  DrawImageListItem(Canvas, R, FImages, FImageIndex, Enabled);
}

// The size depends on the box's current DPI; without a box, 96 is used.
TSize TZCLImagePictureImageList::GetSize() const {
  return GetImageListSize(FImages, GetImageBox() ? GetImageBox()->GetCurrentPPI() : 96);
}

// The list itself is shared with the source, not copied; each picture keeps its own link to it.
void TZCLImagePictureImageList::DoAssign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZCLImagePictureImageList*>(Source)) {
    SetImages(source->FImages);
    SetImageIndex(source->FImageIndex);
  } else {
    inherited::DoAssign(Source);
  }
}

// FPicture's OnChange is the path by which loading or replacing the graphic reaches the box.
TZCLImagePictureGraphic::TZCLImagePictureGraphic(TZCLImageBox* AOwner) : TZCLImagePicture(AOwner) {
  FPicture = Create<TPicture>();
  FPicture->OnChange = TNotifyEvent(this, &TZCLImagePictureGraphic::PictureChanged);
}

TZCLImagePictureGraphic::~TZCLImagePictureGraphic() { Free(FPicture); }

// The Enabled argument is unused, so a disabled box shows a graphic the same way as an enabled
// one. StretchDraw fills R exactly; the proportions come from the rectangle the box computed.
void TZCLImagePictureGraphic::Draw(TCanvas* Canvas, const TRect& R, bool) {
  if (!IsEmpty()) Canvas->StretchDraw(R, FPicture->GetGraphic());
}

bool TZCLImagePictureGraphic::IsEmpty() const { return !FPicture->GetGraphic() || FPicture->GetGraphic()->GetEmpty(); }

// These are the graphic's own dimensions with no DPI scaling, unlike the image list picture, which
// passes the box's DPI along.
TSize TZCLImagePictureGraphic::GetSize() const { return TSize(FPicture->GetWidth(), FPicture->GetHeight()); }

void TZCLImagePictureGraphic::PictureChanged(TObject*) { Changed(ZCLResourceChangeContent); }

// No Changed call is needed after the copy, because assigning to FPicture fires its OnChange,
// which leads to PictureChanged.
void TZCLImagePictureGraphic::DoAssign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZCLImagePictureGraphic*>(Source))
    FPicture->Assign(source->FPicture);
  else
    inherited::DoAssign(Source);
}

namespace {
// The list is a static inside the function, so it is built on first use and can be filled by code
// that runs during static initialization.
std::vector<TZCLImagePictureClass>& PictureClasses() {
  static std::vector<TZCLImagePictureClass> classes;
  return classes;
}
}  // namespace

// A class already in the list is skipped, so registering twice leaves one entry. The class also
// goes to the streaming registry, where FindClass looks up the name given to SetPictureClassName.
void RegisterImagePictureClass(TZCLImagePictureClass Class) {
  auto& classes = PictureClasses();
  if (std::find(classes.begin(), classes.end(), Class) != classes.end()) return;
  classes.push_back(Class);
  RegisterClass(Class);
}

const std::vector<TZCLImagePictureClass>& ImagePictureClasses() { return PictureClasses(); }

// ---- image box --------------------------------------------------------------------------------

TZCLImageBox::TZCLImageBox(TComponent* AOwner) : TZCLGraphicControl(AOwner) {}

// FPicture is cleared before the picture is freed: the methods that forward to it test the field,
// so a call arriving during the destruction finds no picture.
TZCLImageBox::~TZCLImageBox() {
  TZCLImagePicture* picture = FPicture;
  FPicture = nullptr;
  Free(picture);
}

void TZCLImageBox::DeclareProperties(TClassDeclaration<TZCLImageBox>& D) {
  D.Publish(u"AutoSize").Default(false);
  D.Property(u"FitMode", &TZCLImageBox::GetFitMode, &TZCLImageBox::SetFitMode).Default(afmProportionalStretch);
  // Before Picture: a stored form switches the class first, then fills the picture.
  D.Property(u"PictureClassName", &TZCLImageBox::GetPictureClassName, &TZCLImageBox::SetPictureClassName).Default(u"");
  D.Property(u"Picture", &TZCLImageBox::GetPicture, &TZCLImageBox::SetPicture);
  D.Publish(u"OnClick");
  D.Publish(u"OnDblClick");
  D.Publish(u"OnMouseDown");
  D.Publish(u"OnMouseMove");
  D.Publish(u"OnMouseUp");
}

void TZCLImageBox::SetFitMode(TZCLFitMode Value) {
  if (FFitMode == Value) return;
  FFitMode = Value;
  PictureChanged();
}

// Asking for the current class keeps the picture and its content. Any other class destroys the old
// picture, and the new one starts empty of the old content; null leaves the box without a picture.
void TZCLImageBox::SetPictureClass(TZCLImagePictureClass Value) {
  if (GetPictureClass() == Value) return;
  TZCLImagePicture* old = FPicture;
  FPicture = nullptr;
  Free(old);
  if (Value) {
    // The instance is built from the class record with this box as its argument, so a picture
    // class needs a constructor matching TCreateSignature. It then receives the box's DPI, which
    // it would otherwise learn only at the next DPI change.
    FPicture = Value->Create<TZCLImagePicture>(this);
    FPicture->SetTargetDPI(GetCurrentPPI());
  }
  PictureChanged();
}

// An empty name removes the picture without a registry lookup.
void TZCLImageBox::SetPictureClassName(const String& Value) {
  SetPictureClass(Value.empty() ? nullptr : FindClass(Value));
}

// The value is copied, so the caller keeps ownership of it. The first test stops a picture from
// being assigned to itself; a different picture of the same class reuses the existing object.
void TZCLImageBox::SetPicture(TZCLImagePicture* Value) {
  if (Value == FPicture) return;
  SetPictureClass(Value ? Value->ClassType() : nullptr);
  if (Value) FPicture->Assign(Value);
}

void TZCLImageBox::PictureChanged() {
  // Sizing and repainting are skipped while the box is being destroyed.
  if (GetComponentState().Contains(csDestroying)) return;
  AdjustSize();
  Invalidate();
}

TRect TZCLImageBox::GetImageRect() const {
  if (!FPicture) return TRect();
  return FitRect(GetClientRect(), FPicture->GetSize(), FFitMode, true);
}

// With AutoSize on, the box takes the picture's size. Without a picture, or with an empty one, the
// proposed width and height pass through unchanged, so the box does not collapse to nothing.
bool TZCLImageBox::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (FPicture && !FPicture->IsEmpty()) {
    const TSize size = FPicture->GetSize();
    NewWidth = size.cx;
    NewHeight = size.cy;
  }
  return true;
}

// The picture is not a component and gets no notifications of its own, so the box passes them on.
// An image list picture relies on this to let go of a destroyed list.
void TZCLImageBox::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (FPicture) FPicture->Notification(AComponent, Operation);
}

void TZCLImageBox::Paint() {
  TCanvas* canvas = GetCanvas();
  // The checkerboard is drawn only at design time and before the picture, so it makes an empty box
  // and transparent areas visible.
  if (GetComponentState().Contains(csDesigning))
    DrawCheckerboard(canvas->GetHandle(), GetClientRect(), clWhite, TColor(0xBFBFBF), 8);
  if (!FPicture || FPicture->IsEmpty()) return;
  FPicture->Draw(canvas, GetImageRect(), GetEnabled());
}

void TZCLImageBox::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  if (FPicture) FPicture->SetTargetDPI(Value);
}

// ---- bevel ------------------------------------------------------------------------------------

void TZCLStyleBevel::DeclareProperties(TClassDeclaration<TZCLStyleBevel>& D) {
  // The index in each colour property is the slot that GetColorBorder1 and GetColorBorder2 read
  // and InitializeResources fills, so all three places must agree.
  D.Property(u"ColorBorder1", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorBorder2", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"Borders", &TZCLStyleBevel::GetBorders, &TZCLStyleBevel::SetBorders)
      .Default(TZCLBorders{mLeft, mTop, mRight, mBottom});
  D.Property(u"BorderStyle", &TZCLStyleBevel::GetBorderStyle, &TZCLStyleBevel::SetBorderStyle).Default(bbs3D);
}

void TZCLStyleBevel::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"Bevels.Colors.Line1", true);
  GetColor(1)->InitializeAsRef(u"Bevels.Colors.Line2", true);
}

void TZCLStyleBevel::SetBorders(TZCLBorders Value) {
  if (FBorders == Value) return;
  FBorders = Value;
  Changed(ZCLResourceChangeContent);
}

void TZCLStyleBevel::SetBorderStyle(TZCLBevelBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  Changed(ZCLResourceChangeContent);
}

// The setters are used rather than plain field copies, so a value that differs is reported through
// Changed and an equal one is not.
void TZCLStyleBevel::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* source = dynamic_cast<TZCLStyleBevel*>(Source)) {
    SetBorders(source->FBorders);
    SetBorderStyle(source->FBorderStyle);
  }
}

// The simple and 3D styles use colour values with alpha. The rounded one draws with a GDI pen,
// which has no alpha, and therefore takes the plain colour.
void TZCLStyleBevel::Draw(TCanvas* Canvas, const TRect& R) {
  switch (FBorderStyle) {
    case bbsNone:
      break;
    case bbsSimple:
      DrawFrameBordersAlpha(Canvas, R, GetColorBorder1()->GetValue(), FBorders);
      break;
    case bbs3D:
      DrawDoubleFrameAlpha(Canvas, R, GetColorBorder1()->GetValue(), GetColorBorder2()->GetValue(), FBorders);
      break;
    case bbsRounded: {
      // A side left out is pushed outside the clip, so only the chosen edges and their corners show.
      TRect shape = R;
      // The shift of 5 clears the corner arcs too, as an ellipse of 5 reaches only about half that
      // far along each edge. For R of 0, 0, 100, 20 with only mTop chosen, the shape becomes -5,
      // 0, 105, 25, and the clip leaves one straight line along the top.
      if (!FBorders.Contains(mLeft)) shape.Left -= 5;
      if (!FBorders.Contains(mTop)) shape.Top -= 5;
      if (!FBorders.Contains(mRight)) shape.Right += 5;
      if (!FBorders.Contains(mBottom)) shape.Bottom += 5;
      HRGN saved = nullptr;
      // When the clip cannot be set nothing is drawn, since the shifted sides would show outside
      // R. That path also skips the pop, which belongs only to a successful push.
      if (!ClipRegionPush(Canvas->GetHandle(), R, saved)) break;
      // A clear brush keeps RoundRect from filling the inside, so only the outline is drawn.
      Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
      Canvas->GetPen()->SetColor(GetColorBorder1()->GetAsColor());
      Canvas->RoundRect(shape.Left, shape.Top, shape.Right, shape.Bottom, 5, 5);
      ClipRegionPop(Canvas->GetHandle(), saved);
      break;
    }
  }
}

TZCLBevel::TZCLBevel(TComponent* AOwner) : TZCLGraphicControl(AOwner) {}

TZCLBevel::~TZCLBevel() { Free(FStyle); }

// The style is created here and not in the constructor because CreateStyle is virtual: a C++
// constructor would not reach an override in a derived class. It comes before the inherited call
// so that the style exists by then.
void TZCLBevel::AfterConstruction() {
  FStyle = CreateStyle();
  inherited::AfterConstruction();
}

void TZCLBevel::DeclareProperties(TClassDeclaration<TZCLBevel>& D) {
  D.Property(u"ResourceCollection", &TZCLBevel::GetResourceCollection, &TZCLBevel::SetResourceCollection);
  D.Property(u"Style", &TZCLBevel::GetStyle, &TZCLBevel::SetStyle);
}

TZCLStyleBevel* TZCLBevel::CreateStyle() { return Create<TZCLStyleBevel>(static_cast<TObject*>(this)); }

void TZCLBevel::Paint() { FStyle->Draw(GetCanvas(), GetClientRect()); }

void TZCLBevel::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  // The test covers a DPI change that arrives before AfterConstruction has created the style.
  if (FStyle) FStyle->SetTargetDPI(Value);
}

// ---- category ---------------------------------------------------------------------------------

void TZCLStyleCategory::DeclareProperties(TClassDeclaration<TZCLStyleCategory>& D) {
  // The header colours use slots 4 and 5, after the four border and background colours in slots 0
  // to 3.
  D.Property(u"HeaderColorContent1", 4, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"HeaderColorContent2", 5, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"HeaderTextFont", 0, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"HeaderTextAlignment", &TZCLStyleCategory::GetHeaderTextAlignment,
             &TZCLStyleCategory::SetHeaderTextAlignment)
      .Default(taCenter);
}

// There is no inherited call, so the border and background colours have to be linked here together
// with the header's own. The slot numbers must match those in DeclareProperties and the getters.
void TZCLStyleCategory::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"Category.Colors.Border1", true);
  GetColor(1)->InitializeAsRef(u"Category.Colors.Border2", true);
  GetColor(2)->InitializeAsRef(u"Category.Colors.Background1", true);
  GetColor(3)->InitializeAsRef(u"Category.Colors.Background2", true);
  GetColor(4)->InitializeAsRef(u"Category.Colors.Header1", true);
  GetColor(5)->InitializeAsRef(u"Category.Colors.Header2", true);
  GetFont(0)->InitializeDefault(u"Category.Fonts.Header");
}

void TZCLStyleCategory::SetHeaderTextAlignment(TAlignment Value) {
  if (FHeaderTextAlignment == Value) return;
  FHeaderTextAlignment = Value;
  Changed(ZCLResourceChangeContent);
}

void TZCLStyleCategory::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* source = dynamic_cast<TZCLStyleCategory*>(Source)) SetHeaderTextAlignment(source->FHeaderTextAlignment);
}

// Measures a capital and a letter with a descender in the header font. A text height of 13 gives
// 21, raised to 22; a height of 20 gives 28.
Integer TZCLStyleCategory::GetHeaderHeight() {
  TCanvas* canvas = MeasureCanvas();
  GetHeaderTextFont()->AssignTo(canvas->GetFont());
  return std::max(CanvasTextSize(canvas, u"Qq").cy + 8, 22);
}

void TZCLStyleCategory::DrawHeader(TCanvas* Canvas, const TRect& R) {
  FillGradientAlpha(Canvas, R, GetHeaderColorContent1()->GetValue(), GetHeaderColorContent2()->GetValue(), true);
  DrawFrameAlpha(Canvas, R, GetColorBorder1()->GetValue());
}

// The clear brush lets the gradient show behind the letters. The text is kept 4 pixels away from
// the left and right edges, whatever its alignment.
void TZCLStyleCategory::DrawHeaderText(TCanvas* Canvas, const TRect& R, const String& Text) {
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  GetHeaderTextFont()->AssignTo(Canvas->GetFont());
  TRect r = R;
  r.Left += 4;
  r.Right -= 4;
  TextDraw(Canvas, Text, r, FHeaderTextAlignment, taVerticalCenter, true, true);
}

// csAcceptsControls lets the designer drop controls into the category; csSetCaption lets the
// caption follow the component's name until it is given a text of its own.
TZCLCategory::TZCLCategory(TComponent* AOwner) : TZCLContainer(AOwner) {
  TControlStyle style = GetControlStyle();
  style.Include(csAcceptsControls);
  style.Include(csSetCaption);
  SetControlStyle(style);
}

// The table is chained to the inherited one, so messages not listed here still reach the base
// class handlers.
const TMessageTable& TZCLCategory::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_TEXTCHANGED, &TZCLCategory::CMTextChanged)});
  return table;
}

void TZCLCategory::DeclareProperties(TClassDeclaration<TZCLCategory>& D) {
  D.Publish(u"AutoSize");
  D.Publish(u"Caption");
  D.Property(u"Padding", &TZCLCategory::GetPadding, &TZCLCategory::SetPadding);
}

TZCLStyleBackground* TZCLCategory::CreateStyle() { return Create<TZCLStyleCategory>(static_cast<TObject*>(this)); }

// The header spans the client width from the top. Until a style exists its height is unknown, and
// the rectangle stays the whole client area.
void TZCLCategory::UpdateHeaderRect() {
  FHeaderRect = GetClientRect();
  if (GetStyle()) FHeaderRect.Bottom = FHeaderRect.Top + GetStyle()->GetHeaderHeight();
}

// Keeps child controls below the header. The header is measured again first, because its font may
// have changed since the last resize. With a header from 0 to 22, the content starts at 23,
// leaving one pixel between.
TRect TZCLCategory::GetContentOffset() {
  TRect offset = inherited::GetContentOffset();
  UpdateHeaderRect();
  offset.Top = FHeaderRect.Bottom + 1;
  return offset;
}

// The header must be updated before Realign, so that the children are laid out against the new
// size.
void TZCLCategory::BoundsChanged() {
  inherited::BoundsChanged();
  UpdateHeaderRect();
  Realign();
}

// The inherited call paints the background first and the header goes over it. The rectangle is
// recomputed so that it fits the current header font.
void TZCLCategory::Paint() {
  inherited::Paint();
  UpdateHeaderRect();
  GetStyle()->DrawHeader(GetCanvas(), FHeaderRect);
  GetStyle()->DrawHeaderText(GetCanvas(), FHeaderRect, GetCaption());
}

// The caption is painted by the category itself, so a new text shows only after a refresh. The
// inherited handlers see the message first.
void TZCLCategory::CMTextChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  FullRefresh();
}

// ---- panel ------------------------------------------------------------------------------------

TZCLPanel::TZCLPanel(TComponent* AOwner) : TZCLContainer(AOwner) {
  TControlStyle style = GetControlStyle();
  style.Include(csAcceptsControls);
  SetControlStyle(style);
}

void TZCLPanel::DeclareProperties(TClassDeclaration<TZCLPanel>& D) {
  D.Publish(u"AutoSize").Default(false);
  D.Property(u"Transparent", &TZCLPanel::GetTransparent, &TZCLPanel::SetTransparent).Default(false);
  D.Property(u"Padding", &TZCLPanel::GetPadding, &TZCLPanel::SetPadding);
  D.Event(u"OnHandleCreate", &TZCLPanel::OnHandleCreate);
  D.Event(u"OnHandleDestroy", &TZCLPanel::OnHandleDestroy);
  D.Event(u"OnPaint", &TZCLPanel::OnPaint);
}

// The event comes after the inherited call, so the window handle already exists when the handler
// runs.
void TZCLPanel::CreateWnd() {
  inherited::CreateWnd();
  if (OnHandleCreate) OnHandleCreate(this);
}

// The event comes after the inherited call, so the window is already gone and a handler must not
// rely on its handle.
void TZCLPanel::DestroyWnd() {
  inherited::DestroyWnd();
  if (OnHandleDestroy) OnHandleDestroy(this);
}

// OnPaint runs last, so what the handler draws lies on top of the panel's own painting.
void TZCLPanel::Paint() {
  inherited::Paint();
  if (OnPaint) OnPaint(this);
}

// ---- progress bar -----------------------------------------------------------------------------

void TZCLStyleProgress::DeclareProperties(TClassDeclaration<TZCLStyleProgress>& D) {
  D.Property(u"Texture", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

void TZCLStyleProgress::InitializeResources() { GetTexture()->InitializeDefault(u"ProgressBar.Texture"); }

TZCLProgressBar::TZCLProgressBar(TComponent* AOwner) : TZCLGraphicControl(AOwner) {}

TZCLProgressBar::~TZCLProgressBar() {
  Free(FTimer);
  Free(FStyle);
}

// The style must exist before UpdateTransparency, which reads its texture, and the timer before
// waiting mode is switched on, as SetWaitingMode uses it without a test.
void TZCLProgressBar::AfterConstruction() {
  FStyle = Create<TZCLStyleProgress>(static_cast<TObject*>(this));
  FTimer = Create<TZCLTimer>(TNotifyEvent(this, &TZCLProgressBar::TimerTick), 30u, false, false);
  inherited::AfterConstruction();
  UpdateTransparency();
}

void TZCLProgressBar::DeclareProperties(TClassDeclaration<TZCLProgressBar>& D) {
  // The order of these properties matters when a form is loaded. Max before Min lets a stored
  // range of -10 to -5 survive the adjustments in both setters. Progress before WaitingMode
  // matters because a positive progress ends waiting mode and would cancel a stored true.
  D.Property(u"Max", &TZCLProgressBar::GetMax, &TZCLProgressBar::SetMax).Stored(&TZCLProgressBar::IsMaxStored);
  D.Property(u"Min", &TZCLProgressBar::GetMin, &TZCLProgressBar::SetMin).Stored(&TZCLProgressBar::IsMinStored);
  D.Property(u"Progress", &TZCLProgressBar::GetProgress, &TZCLProgressBar::SetProgress)
      .Stored(&TZCLProgressBar::IsProgressStored);
  D.Property(u"WaitingMode", &TZCLProgressBar::GetWaitingMode, &TZCLProgressBar::SetWaitingMode).Default(false);
  D.Property(u"Style", &TZCLProgressBar::GetStyle, &TZCLProgressBar::SetStyle);
  D.Property(u"ResourceCollection", &TZCLProgressBar::GetResourceCollection, &TZCLProgressBar::SetResourceCollection);
  D.Publish(u"OnClick");
  D.Publish(u"OnDblClick");
  D.Publish(u"OnMouseDown");
  D.Publish(u"OnMouseMove");
  D.Publish(u"OnMouseUp");
}

// A fresh bar with both limits at 0 thus acts as a percentage, so a progress of 25 fills a
// quarter. Equal limits other than 0 give a range of 0, for which GetBarRects leaves the bar empty
// instead of dividing by it.
Single TZCLProgressBar::GetRange() const { return FMax == 0 && FMin == 0 ? 100.0f : FMax - FMin; }

// Max wins over Min: with Min at 10, setting Max to 5 also lowers Min to 5. SetMin does the
// reverse and raises Max.
void TZCLProgressBar::SetMax(Single Value) {
  if (!GetEnabled() || FMax == Value) return;
  FMax = Value;
  FMin = std::min(FMin, Value);
  Invalidate();
}

void TZCLProgressBar::SetMin(Single Value) {
  if (!GetEnabled() || FMin == Value) return;
  FMin = Value;
  FMax = std::max(FMax, Value);
  Invalidate();
}

void TZCLProgressBar::SetProgress(Single Value) {
  if (!GetEnabled()) return;
  // Done before the equality test, so that repeating the current positive value still ends waiting
  // mode.
  if (Value > 0) SetWaitingMode(false);
  if (FProgress == Value) return;
  FProgress = Value;
  Invalidate();
}

// The timer runs only in waiting mode. FWaitingPos is not reset, so the chunk resumes where it
// stopped. Update repaints at once, which shows the new mode even if the caller goes on working
// without handling messages.
void TZCLProgressBar::SetWaitingMode(bool Value) {
  if (FWaitingMode == Value) return;
  FWaitingMode = Value;
  FTimer->SetEnabled(Value);
  Invalidate();
  Update();
}

// The position runs from 0 to the width and then restarts. Position 0 and position width draw the
// same two chunk halves at the edges, so the restart does not show as a jump.
void TZCLProgressBar::TimerTick(TObject*) {
  FWaitingPos += 5;
  if (FWaitingPos > GetWidth()) FWaitingPos = 0;
  Invalidate();
}

void TZCLProgressBar::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer) {
  inherited::SetBounds(ALeft, ATop, AWidth, ScaleByDPI(18, GetCurrentPPI()));
}

// In waiting mode FWaitingPos is the centre of the chunk. The rectangles may extend past the
// content area, so a caller that draws them has to clip, as Paint does.
void TZCLProgressBar::GetBarRects(TRect& Main, TRect& Wrap) const {
  Main = Wrap = TRect();
  TRect content = GetClientRect();
  content.Left += 1;
  content.Right -= 1;
  const Integer width = GetWidth();
  if (FWaitingMode) {
    const Integer chunk = static_cast<Integer>(std::trunc(width * 0.3));
    const Integer half = chunk / 2;
    Main = TRect(FWaitingPos - half, content.Top, FWaitingPos + half, content.Bottom);
    // Near an edge the part pushed out on one side comes back on the other. With a width of 100
    // the chunk is 30 and half is 15: at position 5, Main is -10 to 20 and Wrap is 90 to 120; at
    // position 95, Main is 80 to 110 and Wrap is -20 to 10.
    if (FWaitingPos < half)
      Wrap = TRect(FWaitingPos + width - half, content.Top, FWaitingPos + width - half + chunk, content.Bottom);
    else if (FWaitingPos > width - half)
      Wrap = TRect(FWaitingPos - width - half, content.Top, FWaitingPos - width - half + chunk, content.Bottom);
  } else if (GetRange() > 0) {
    // With 100 pixels of content, Min 0, Max 200 and Progress 50, the bar is 25 wide. A progress
    // at or below Min gives no bar, and one above Max gives a bar wider than the content.
    const Integer w = static_cast<Integer>(std::trunc(content.Width() * ((FProgress - FMin) / GetRange())));
    if (w > 0) Main = TRect(content.Left, content.Top, content.Left + w, content.Bottom);
  }
}

// A disabled bar shows only its disabled background, with no progress or waiting chunk. Otherwise
// the bar is drawn over the background, inside a clip that leaves one pixel column free at each
// side and cuts off whatever GetBarRects places beyond it.
void TZCLProgressBar::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  TZCLResourceTexture* texture = FStyle->GetTexture();
  texture->Draw(canvas, client, GetEnabled() ? 0 : 2);
  if (!GetEnabled()) return;
  TRect content = client;
  content.Left += 1;
  content.Right -= 1;
  TRect main, wrap;
  GetBarRects(main, wrap);
  HRGN saved = nullptr;
  if (!ClipRegionPush(canvas->GetHandle(), content, saved)) return;
  if (!main.IsEmpty()) texture->Draw(canvas, main, 1);
  if (!wrap.IsEmpty()) texture->Draw(canvas, wrap, 1);
  ClipRegionPop(canvas->GetHandle(), saved);
}

void TZCLProgressBar::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  if (FStyle) FStyle->SetTargetDPI(Value);
  // The height passed here is ignored; the call makes SetBounds work out the fixed height for the
  // new DPI, for example 27 at 144.
  SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
  UpdateTransparency();
}

// The opacity flag is brought up to date before the inherited handling, so that it already matches
// the new texture there.
void TZCLProgressBar::ResourceChanged() {
  UpdateTransparency();
  inherited::ResourceChanged();
}

// csOpaque promises that the control covers its whole area, so what lies behind it need not be
// painted. A texture with alpha breaks that promise and clears the flag. Without a style or an
// image the control counts as opaque.
void TZCLProgressBar::UpdateTransparency() {
  TZCLSkinImage* image = FStyle ? FStyle->GetTexture()->GetCurrentImage() : nullptr;
  TControlStyle style = GetControlStyle();
  if (image && image->HasAlpha())
    style.Exclude(csOpaque);
  else
    style.Include(csOpaque);
  SetControlStyle(style);
}

// The three picture classes are missing from the RegisterClasses list because
// RegisterImagePictureClass already enters them in the streaming registry. TZCLImagePicture is
// abstract, so only its properties are registered.
void RegisterPanelClasses() {
  RegisterPropertiesLazily<TZCLImagePicture>();
  RegisterPropertiesLazily<TZCLImagePictureGlyph>();
  RegisterPropertiesLazily<TZCLImagePictureImageList>();
  RegisterPropertiesLazily<TZCLImagePictureGraphic>();
  RegisterImagePictureClass(TZCLImagePictureGlyph::StaticClass());
  RegisterImagePictureClass(TZCLImagePictureImageList::StaticClass());
  RegisterImagePictureClass(TZCLImagePictureGraphic::StaticClass());
  RegisterPropertiesLazily<TZCLImageBox>();
  RegisterPropertiesLazily<TZCLStyleBevel>();
  RegisterPropertiesLazily<TZCLBevel>();
  RegisterPropertiesLazily<TZCLStyleCategory>();
  RegisterPropertiesLazily<TZCLCategory>();
  RegisterPropertiesLazily<TZCLPanel>();
  RegisterPropertiesLazily<TZCLStyleProgress>();
  RegisterPropertiesLazily<TZCLProgressBar>();
  RegisterClasses({TZCLImageBox::StaticClass(), TZCLStyleBevel::StaticClass(), TZCLBevel::StaticClass(),
                   TZCLStyleCategory::StaticClass(), TZCLCategory::StaticClass(), TZCLPanel::StaticClass(),
                   TZCLStyleProgress::StaticClass(), TZCLProgressBar::StaticClass()});
}
