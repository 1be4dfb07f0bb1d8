#pragma once
// Helpers of the skin-control tests: textures of flat-colour frames, a data provider with
// integer, Boolean and action services, and a headless skin form whose client area is one layout
// container that takes the controls.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "zse/controls/ZSE.Controls.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace ctltest {

// A horizontal strip of Frames frames of Width by Height; Pixel gives frame f's pixel at x, y.
inline void SetFrames(TZSETexture* Texture, Integer Frames, Integer Width, Integer Height,
                      const std::function<TZCLPixel32(Integer, Integer, Integer)>& Pixel) {
  std::vector<TZCLPixel32> px(size_t(Width * Height * Frames));
  for (Integer y = 0; y < Height; ++y)
    for (Integer x = 0; x < Width * Frames; ++x) px[size_t(y * Width * Frames + x)] = Pixel(x / Width, x % Width, y);
  TZCLSkinImageSet* set = Texture->GetImageSet();
  set->ClearItems();
  TZCLSkinImageSetItem* item = set->Add(96);
  item->LoadFromBits(px.data(), Width * Frames, Height);
  item->SetLayout(ilHorizontal);
  item->SetFrameCount(Frames);
  Texture->SetTargetDPI(192);
  Texture->SetTargetDPI(96);
}

// Frame f of a horizontal strip is one flat opaque colour: red f * 10, blue 255.
inline void SetFrameStrip(TZSETexture* Texture, Integer Frames, Integer Width, Integer Height) {
  SetFrames(Texture, Frames, Width, Height, [](Integer F, Integer, Integer) { return TZCLPixel32{255, 0, Byte(F * 10), 255}; });
}

// The frame a premultiplied pixel 0xAARRGGBB of SetFrameStrip shows.
inline Integer FrameOfPixel(uint32_t Pixel) { return Integer((Pixel >> 16) & 0xFF) / 10; }

// Services "Click", "Hold", "LongClick" (actions counting their runs), "State" (integer) and
// "Flashing" (Boolean).
class TTestService : public TZCLUnknownObject,
                     public IZSEBindingServiceAction,
                     public IZSEBindingServiceDataInteger,
                     public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TTestService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceAction, IZSEBindingServiceDataInteger,
                 IZSEBindingServiceDataBoolean)
 public:
  Integer Runs = 0;
  std::vector<UInt64> Times;  // the clock at each run
  Integer Value = 0;
  void Execute() override {
    ++Runs;
    if (TManualClock* clock = Headless::Clock()) Times.push_back(clock->NowMs());
  }
  Integer GetIntegerValue() override { return Value; }
  bool GetBooleanValue() override { return Value != 0; }
};

class TTestSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TTestSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TTestSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    for (const Char* name : {u"Click", u"Hold", u"LongClick", u"State", u"Flashing"}) {
      auto* service = new TTestService();
      Services.push_back(service);
      GetProvider()->RegisterService(name, service);
    }
  }
  ~TTestSource() override { Free(GetProvider()); }
  TTestService& Click() { return *Services[0]; }
  TTestService& Hold() { return *Services[1]; }
  TTestService& LongClick() { return *Services[2]; }
  void SetState(Integer Value) {
    Services[3]->Value = Value;
    GetProvider()->Changed(String(u"State"));
  }
  void SetFlashing(bool Value) {
    Services[4]->Value = Value;
    GetProvider()->Changed(String(u"Flashing"));
  }
  std::vector<TTestService*> Services;  // owned by the provider
};

// A shown skin form at (100, 100), 200 by 100, whose layout is one container.
struct ControlsForm : ::testing::Test {
  TZSEForm* Form = nullptr;
  TZSELayoutContainer* Container = nullptr;

  void SetUp() override {
    Form = TCustomForm::CreateNew<TZSEForm>(nullptr);
    Form->SetBounds(100, 100, 200, 100);
    Container = Create<TZSELayoutContainer>();
    Container->SetParent(Form->GetLayout());
    Container->SetAlignment(laClient);
    Form->SetVisible(true);
    Form->FitLayout();
    Form->UpdateContent(true);
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Free(Form);
    Headless::RunUntilIdle();
  }
  // Placed at Left, Top (form pixels) with Size.
  template <class T>
  T* Add(Integer Left, Integer Top, TSize Size) {
    T* control = Create<T>(nullptr);
    control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    control->GetPlaceInfo()->GetMargins()->SetValue(TRect(Left, Top, 0, 0));
    control->GetPlaceInfo()->GetSize()->SetValue(Size);
    control->SetParent(Container);
    return control;
  }
  static TPoint Screen(Integer X, Integer Y) { return TPoint(100 + X, 100 + Y); }
  // The form's pixel after a repaint.
  uint32_t Pixel(Integer X, Integer Y) {
    Form->UpdateContent(true);
    Headless::RunUntilIdle();
    return Headless::WindowPixel(Form->GetHandle(), TPoint(X, Y));
  }
};

// A visible layout container of Width by Height with no form, under a current skin manifest of
// the newest compatibility mode; painted offscreen.
template <Integer Width, Integer Height>
struct LayoutForm : ::testing::Test {
  TZSELayoutContainer* Container = nullptr;
  TZSESkinManifest* Manifest = nullptr;
  void SetUp() override {
    Manifest = Create<TZSESkinManifest>();
    Manifest->SetCompatibilityMode(cmv500);
    TZSESkinManifest::SetCurrent(Manifest);
    Container = Create<TZSELayoutContainer>();
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, Width, Height));
  }
  void TearDown() override {
    Free(Container);
    TZSESkinManifest::SetCurrent(nullptr);
    Free(Manifest);
  }
  // Placed at the container's top left, ControlWidth by ControlHeight.
  template <class T>
  T* Add(Integer ControlWidth, Integer ControlHeight) {
    T* display = Create<T>(nullptr);
    display->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    display->GetPlaceInfo()->GetSize()->SetValue(TSize(ControlWidth, ControlHeight));
    display->SetParent(Container);
    return display;
  }
  // A new buffer (the caller frees it) with the container's content.
  TZSERenderBuffer* Paint() {
    TZSERenderBuffer* buffer = TZSERenderBuffer::New(Width, Height);
    buffer->Reset();
    Container->DrawContent(buffer, 1);
    return buffer;
  }
};

}  // namespace ctltest
