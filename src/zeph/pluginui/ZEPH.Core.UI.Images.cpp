/*
 * Lets plugins fill and draw image lists, and paint in controls of their own. The image list
 * methods reach the list through AsImageList and turn the outcome into a result code or a fallback
 * value. Painting runs from TZCLPaintBox::Paint through OnPaint to the wrapper's virtual Paint;
 * the image control overrides that to draw its picture first and then calls the inherited version,
 * so the plugin's drawing lands on top. The image control's property setters end in Repaint, which
 * redraws the control when the value was accepted.
 */
#include "zeph/pluginui/ZEPH.Core.UI.Images.h"

#include <memory>

#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.ImageList.h"

// ---- image lists ----------------------------------------------------------------------------------

TZCLImageList* TZEPHUICustomImageList::AsImageList() const { return dynamic_cast<TZCLImageList*>(FObject); }

HRESULT TZEPHUICustomImageList::Draw(HDC DC, Integer Index, const TRect& Rect, LongBool Enabled) {
  return Checked([&] {
    TZCLImageList* list = AsImageList();
    // The canvas is declared before the guard, so on the way out the guard runs first and still
    // finds the canvas alive.
    TObjectHolder<TCanvas> canvas(Create<TCanvas>());
    TScopeGuard detach([&] { canvas->SetHandle(nullptr); });  // the caller's DC stays the caller's
    canvas->SetHandle(DC);
    // A 16 x 16 list drawn into a 32 x 32 rectangle takes the bitmap route below, as does a
    // disabled draw of whatever size.
    if (Enabled && Rect.Width() == list->GetWidth() && Rect.Height() == list->GetHeight()) {
      // Unscaled and in colour the list blends straight onto the target: a bitmap in between
      // would hold the same premultiplied pixels over transparent black.
      list->Draw(canvas.Get(), Rect.Left, Rect.Top, Index, true);
    } else {
      // A fresh bitmap per call: the list's images may change between any two draws.
      TZCLDib dib(list->GetWidth(), list->GetHeight());
      dib.Reset();
      // Drawn as enabled even for a disabled image, because the greying is done on the bitmap
      // afterwards.
      list->Draw(dib.GetCanvas(), 0, 0, Index, true);
      if (!Enabled) dib.Grayscale(false);
      dib.DrawBlend(canvas.Get(), Rect, 255, true);
    }
    return S_OK;
  });
}

HRESULT TZEPHUICustomImageList::Draw(HDC DC, Integer Index, Integer X, Integer Y, LongBool Enabled) {
  return Checked([&] {
    TZCLImageList* list = AsImageList();
    // The rectangle has the list's own size, so an enabled image takes the direct route in the
    // other Draw.
    return Draw(DC, Index, TRect(TPoint(X, Y), list->GetWidth(), list->GetHeight()), Enabled);
  });
}

HRESULT TZEPHUICustomImageList::Add(IInterface* Image) {
  return Checked([&] {
    TObjectHolder<TBitmap> bitmap(TZEPHImageHelper::ToBitmap(Image));
    if (!bitmap) return E_INVALIDARG;
    AsImageList()->Add(bitmap.Get());
    return S_OK;
  });
}

HRESULT TZEPHUICustomImageList::Clear() {
  return Checked([&] {
    AsImageList()->Clear();
    return S_OK;
  });
}

HRESULT TZEPHUICustomImageList::Delete(Integer Index) {
  return Checked([&] {
    AsImageList()->Delete(Index);
    return S_OK;
  });
}

namespace {
// A resource type given as a small integer instead of a text pointer.
String ResourceTypeName(const Char* ResType) {
  // Windows passes numeric resource types as pointers below 0x10000. Such a value must not be read
  // as text, so the number is tested first.
  const auto id = reinterpret_cast<uintptr_t>(ResType);
  if (id < 0x10000) {
    if (id == 2) return u"BITMAP";
    if (id == 10) return String(RT_RCDATA);
    // Other numbers have no name here, and LoadFromResource answers them with E_UNEXPECTED.
    return String();
  }
  return String(ResType);
}
}  // namespace

HRESULT TZEPHUICustomImageList::LoadFromResource(HINSTANCE Instance, const Char* Name, const Char* ResType) {
  return Checked([&] {
    if (!Name || !ResType) return E_INVALIDARG;
    // Only the program carries resources; other modules have none.
    if (Instance) return E_UNEXPECTED;
    const String type = ResourceTypeName(ResType);
    if (type.empty()) return E_UNEXPECTED;
    TResourceStream stream(Name, type);
    AsImageList()->LoadFromImageStream(stream);
    return S_OK;
  });
}

Integer TZEPHUICustomImageList::GetCount() {
  HRESULT r = S_OK;
  if (!CheckAccess(r)) return -1;
  return AsImageList()->GetCount();
}

HRESULT TZEPHUICustomImageList::GetSize(TSize& Size) {
  return Checked([&] {
    Size = TSize(AsImageList()->GetWidth(), AsImageList()->GetHeight());
    return S_OK;
  });
}

HRESULT TZEPHUICustomImageList::SetSize(TSize Size) {
  return Checked([&] {
    AsImageList()->SetHeight(Size.cy);
    AsImageList()->SetWidth(Size.cx);
    return S_OK;
  });
}

Integer TZEPHUICustomImageList::GetDPI() {
  HRESULT r = S_OK;
  if (!CheckAccess(r)) return 96;
  return AsImageList()->GetSourceDPI();
}

HRESULT TZEPHUICustomImageList::SetDPI(Integer Value) {
  return Checked([&] {
    // Zero has to bypass the clamp, which would turn it into 96. Otherwise 72 becomes 96 and 600
    // becomes 480.
    AsImageList()->SetSourceDPI(Value == 0 ? 0 : std::clamp(Value, 96, 480));
    return S_OK;
  });
}

TComponent* TZEPHUIImageList::CreateComponent(TComponent* Owner) { return Create<TZCLImageList>(Owner); }

void TZEPHUIImageList::BeforeDestruction() {
  if (TObject* list = FObject) {
    // The wrapper lets go of the list before freeing it, so it does not point at an object under
    // destruction; the local keeps the pointer for Free.
    SetObject(nullptr);
    Free(list);
  }
  TZEPHUICustomImageList::BeforeDestruction();
}

// ---- paint box ------------------------------------------------------------------------------------

TZCLPaintBox::TZCLPaintBox(TComponent* AOwner) : TZCLGraphicControl(AOwner) {
  // Without csOpaque the parent's background is painted beneath the control, which lets it show
  // through where the plugin draws nothing.
  SetControlStyle(GetControlStyle() - TControlStyle{csOpaque});
}

void TZCLPaintBox::Paint() {
  TCanvas* canvas = GetCanvas();
  // Font and colour are handed over on each paint, so the handler starts from the control's
  // settings whatever the last paint left on the canvas.
  canvas->GetFont()->Assign(GetFont());
  canvas->GetBrush()->SetColor(GetColor());
  if (OnPaint) OnPaint(this);
}

TComponent* TZEPHUIPaintBoxControl::CreateComponent(TComponent* Owner) { return Create<TZCLPaintBox>(Owner); }

void TZEPHUIPaintBoxControl::BindEvents() {
  TZEPHUIControl::BindEvents();
  if (auto* box = dynamic_cast<TZCLPaintBox*>(FObject))
    box->OnPaint = TNotifyEvent(this, &TZEPHUIPaintBoxControl::PaintBoxPaint);
}

void TZEPHUIPaintBoxControl::UnbindEvents() {
  TZEPHUIControl::UnbindEvents();
  // The delegate points at this wrapper, so it is cleared while the box still exists; the cast
  // gives null when there is no box.
  if (auto* box = dynamic_cast<TZCLPaintBox*>(FObject)) box->OnPaint = nullptr;
}

void TZEPHUIPaintBoxControl::PaintBoxPaint(TObject*) {
  // BindEvents sets this handler only on a TZCLPaintBox, so the cast needs no check. Paint is
  // virtual, which brings in the image control's version.
  auto* box = static_cast<TZCLPaintBox*>(FObject);
  Paint(box->GetCanvas(), box->GetClientRect());
}

void TZEPHUIPaintBoxControl::Paint(TCanvas* Canvas, const TRect& Rect) {
  TZEPHUICustomDraw::Draw(AsSender(), GetEventsHandler(), Canvas, Rect);
}

// ---- image control --------------------------------------------------------------------------------

void TZEPHUIImageControl::Paint(TCanvas* Canvas, const TRect& Rect) {
  // An image wins over the list, and a negative index draws nothing from the list. In each case
  // the plugin still paints afterwards.
  if (FImage) {
    FImage->Draw(Canvas->GetHandle(), Rect, FDrawFlags, nullptr);
  } else if (FImageList && FImageIndex >= 0) {
    FImageList->Draw(Canvas->GetHandle(), FImageIndex, Rect, AsControl()->GetEnabled() ? LongTrue : LongFalse);
  }
  TZEPHUIPaintBoxControl::Paint(Canvas, Rect);
}

void TZEPHUIImageControl::Repaint(HRESULT Result) {
  if (Result >= 0 && FObject) AsControl()->Invalidate();
}

void TZEPHUIImageControl::DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) {
  switch (PropertyID) {
    case ZEPH_UI_IMAGE_PROP_DRAW_FLAGS:
      Value = FDrawFlags;
      return;
    case ZEPH_UI_IMAGE_PROP_INDEX:
      Value = FImageIndex;
      return;
    default:
      TZEPHUIPaintBoxControl::DoGetValueAsInt32(PropertyID, Value, Result);
  }
}

IPtr<IInterface> TZEPHUIImageControl::DoGetValueAsObject(Integer PropertyID) {
  switch (PropertyID) {
    case ZEPH_UI_IMAGE_PROP_IMAGE:
      return IPtr<IInterface>(FImage.get());
    case ZEPH_UI_IMAGE_PROP_IMAGES:
      return IPtr<IInterface>(FImageList.get());
    default:
      return TZEPHUIPaintBoxControl::DoGetValueAsObject(PropertyID);
  }
}

void TZEPHUIImageControl::DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) {
  switch (PropertyID) {
    case ZEPH_UI_IMAGE_PROP_DRAW_FLAGS:
      FDrawFlags = Value;
      break;
    case ZEPH_UI_IMAGE_PROP_INDEX:
      FImageIndex = Value;
      break;
    default:
      TZEPHUIPaintBoxControl::DoSetValueAsInt32(PropertyID, Value, Result);
  }
  Repaint(Result);
}

namespace {
// Takes Value's interface I into Field; an object without it clears the field too.
template <InterfaceType I>
HRESULT StoreAs(IPtr<I>& Field, IInterface* Value) {
  Field = nullptr;
  if (!Value) return S_OK;
  void* obj = nullptr;
  if (Value->QueryInterface(IIDOf<I>(), &obj) < 0 || !obj) return E_NOINTERFACE;
  // QueryInterface has already counted the reference, so Adopt takes it over without adding
  // another.
  Field = IPtr<I>::Adopt(static_cast<I*>(obj));
  return S_OK;
}
}  // namespace

void TZEPHUIImageControl::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  switch (PropertyID) {
    case ZEPH_UI_IMAGE_PROP_IMAGE:
      // Setting an image does not drop the list; the list's picture shows again once the image is
      // cleared.
      Result = StoreAs(FImage, Value);
      break;
    case ZEPH_UI_IMAGE_PROP_IMAGES:
      Result = StoreAs(FImageList, Value);
      break;
    default:
      TZEPHUIPaintBoxControl::DoSetValueAsObject(PropertyID, Value, Result);
  }
  Repaint(Result);
}
