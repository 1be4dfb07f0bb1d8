#include "zse/providers/ZSE.Providers.Visuals.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zeph/core/ZEPH.Core.Messages.h"

namespace {

class TLevelService : public TZSEBindingProviderCustomService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TLevelService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataInteger)
 public:
  TLevelService(TZSEProviderVisual* AOwner, Integer AChannel)
      : TZSEBindingProviderCustomService(AOwner), FChannel(AChannel) {}
  Integer GetIntegerValue() override {
    auto* provider = static_cast<TZSEProviderVisual*>(FOwner);
    return FChannel == 0 ? provider->GetLevelL() : provider->GetLevelR();
  }

 private:
  Integer FChannel;
};

class TFullScreenService : public TZSEBindingProviderCustomService,
                           public IZSEBindingServiceDataBoolean,
                           public IZSEBindingServiceAccessibility,
                           public IZSEBindingServiceAction {
  ZCL_CLASS(TFullScreenService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataBoolean, IZSEBindingServiceAccessibility,
                 IZSEBindingServiceAction)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  bool GetBooleanValue() override { return Provider()->GetFullScreen(); }
  bool GetAccessible() override { return Provider()->GetVisualization() != nullptr; }
  void Execute() override { Provider()->SetFullScreen(true); }

 private:
  TZSEProviderVisual* Provider() const { return static_cast<TZSEProviderVisual*>(FOwner); }
};

}  // namespace

Word TZSEProviderVisual::PeakToLevel(Single Peak) {
  // NaN fails every comparison and would pass a clamp unchanged.
  if (!(Peak > 0)) return 0;
  const double level = std::min(static_cast<double>(Peak) * 100, 3000.0);
  return static_cast<Word>(std::nearbyint(level));
}

TZSEProviderVisual::TZSEProviderVisual(TComponent* AOwner)
    : TZSECustomProvider(AOwner),
      FAutoSwitchTimer(Create<TZCLTimer>(TNotifyEvent{this, &TZSEProviderVisual::AutoSwitchTick}, 1000, false)),
      FLock(Create<TZCLCriticalSection>(this, u"Lock")),
      FService(Create<TZEPHServiceVisual>()),
      FDataTimer(Create<TZCLTimer>(TNotifyEvent{this, &TZSEProviderVisual::DataTimerTick}, 33, false)),
      FFrame(Create<TZSEProviderVisualFrame>()) {
  FService->OnRemoving = {this, &TZSEProviderVisual::VisualizationRemoving};
  FService->OnChanged = {this, &TZSEProviderVisual::VisualizationsChanged};
  SetAutoSwitchInterval(10);
}

void TZSEProviderVisual::AfterConstruction() {
  TZSECustomProvider::AfterConstruction();
  TZSEBindingProvider* binding = GetBinding();
  binding->RegisterService(u"DisplayValue", this);
  binding->RegisterService(u"FullScreen", new TFullScreenService(this));
  binding->RegisterService(u"LevelL", new TLevelService(this, 0));
  binding->RegisterService(u"LevelR", new TLevelService(this, 1));
  ProviderHookCore(this);
}

void TZSEProviderVisual::BeforeDestruction() {
  ProviderUnhookCore(this);
  FDestroying = true;
  FDataTimer->SetEnabled(false);
  FAutoSwitchTimer->SetEnabled(false);
  SetVisualization(nullptr);
  TZSECustomProvider::BeforeDestruction();
}

TZSEProviderVisual::~TZSEProviderVisual() {
  Free(FAutoSwitchTimer);
  Free(FDataTimer);
  Free(FService);
  FreeAndNil(FBuffer);
  Free(FFrame);
  Free(FLock);
}

Integer TZSEProviderVisual::GetAutoSwitchInterval() const {
  return static_cast<Integer>(FAutoSwitchTimer->GetInterval() / 60000);
}

void TZSEProviderVisual::SetAutoSwitchInterval(Integer Minutes) {
  FAutoSwitchTimer->SetInterval(static_cast<Cardinal>(std::clamp(Minutes, 1, 60)) * 60000);
}

void TZSEProviderVisual::ActiveChanged(bool Active) {
  {
    TZCLLockGuard locked(*FLock);
    FClients.clear();
    if (Active)
      GetBinding()->EnumClients<IZSEBindingClientVisual>(
          [this](const IPtr<IZSEBindingClientVisual>& Client) { FClients.push_back(Client); });
  }
  UpdateSize();
  UpdateFlags();
  UpdateDataTimer();
}

void TZSEProviderVisual::DataTick() {
  TZCLLockGuard locked(*FLock);
  if (OnGetData) OnGetData(this, FFrame->Data, FDataFlags);
  FLevelL = PeakToLevel(FFrame->Data.Peaks[0]);
  FLevelR = PeakToLevel(FFrame->Data.Peaks[1]);
  FDataUpdated = true;
  if (!FRenderOnPaint) RenderVisualization();
  FService->DrawCustomVisualizations(&FFrame->Data);
  for (const IPtr<IZSEBindingClientVisual>& client : std::vector<IPtr<IZSEBindingClientVisual>>(FClients))
    client->UpdateData(FFrame);
  GetBinding()->Changed(u"LevelL");
  GetBinding()->Changed(u"LevelR");
}

void TZSEProviderVisual::RenderVisualization() {
  TZCLLockGuard locked(*FLock);
  if (!FVisualization || !FBuffer || !FDataUpdated) return;
  if (HDC dc = FBuffer->GetHandle()) {
    FVisualization->Draw(dc, &FFrame->Data);
    FDataUpdated = false;
  }
}

void TZSEProviderVisual::DrawBuffer(const TRect& R, const std::function<void(TZSERenderBuffer*, const TRect&)>& Proc) {
  TZCLLockGuard locked(*FLock);
  bool render = FRenderOnPaint;
  if (!FBuffer && FImageSize.cx > 0 && FImageSize.cy > 0) {
    FBuffer = TZSERenderBuffer::New(FImageSize.cx, FImageSize.cy);
    render = true;
  }
  if (!FBuffer) return;
  if (render) RenderVisualization();
  Proc(FBuffer, FitRect(R, FImageSize, afmFill, true));
}

void TZSEProviderVisual::Draw(TZSERenderBuffer* Target, const TRect& R) {
  if (FFullScreen) {
    Target->FillRect(R, 0xFF000000);
    return;
  }
  DrawBuffer(R, [this, Target](TZSERenderBuffer* Buffer, const TRect& Dest) {
    Target->StretchBuffer(Buffer, TRect(0, 0, Buffer->GetWidth(), Buffer->GetHeight()), Dest, FSmoothStretch);
  });
}

Integer TZSEProviderVisual::GetVisualIndex() {
  for (Integer i = 0; i < FService->GetEmbeddedCount(); ++i)
    if (FService->GetEmbedded(i) == FVisualization) return i;
  return -1;
}

bool TZSEProviderVisual::GetData(Integer, TObject* Data) {
  auto* frame = dynamic_cast<TZSEProviderVisualFrame*>(Data);
  if (!frame) return false;
  TZCLLockGuard locked(*FLock);
  frame->Data = FFrame->Data;
  return true;
}

String TZSEProviderVisual::GetTextValue() { return FVisualization ? FVisualization->GetName() : String(); }

void TZSEProviderVisual::UpdateSize() {
  TSize size{0, 0};
  for (const IPtr<IZSEBindingClientVisual>& client : FClients) {
    IPtr<IZSEBindingClientDisplay> display;
    if (!Supports(client, display)) continue;
    const TSize s = display->GetDisplaySize();
    size.cx = std::max(size.cx, s.cx);
    size.cy = std::max(size.cy, s.cy);
  }
  TSize max{0, 0};
  if (FVisualization && FVisualization->GetMaxDisplaySize(max)) {
    if (size.cx == 0 || size.cy == 0) {
      size = TSize{0, 0};
    } else if (max.cx > size.cx || max.cy > size.cy) {
      const double scale = std::min(static_cast<double>(size.cx) / max.cx, static_cast<double>(size.cy) / max.cy);
      size = TSize{static_cast<Integer>(max.cx * scale), static_cast<Integer>(max.cy * scale)};
    } else {
      size = max;
    }
  }
  if (size.cx == FImageSize.cx && size.cy == FImageSize.cy) return;
  TZCLLockGuard locked(*FLock);
  FImageSize = size;
  if (FVisualization) FVisualization->Resize(size.cx, size.cy);
  FreeAndNil(FBuffer);
}

void TZSEProviderVisual::UpdateFlags() {
  Integer flags = FVisualization ? static_cast<Integer>(FVisualization->GetFlags()) : 0;
  for (const IPtr<IZSEBindingClientVisual>& client : FClients) flags |= client->GetDataKinds();
  for (Integer i = 0; i < FService->GetCustomCount(); ++i) flags |= static_cast<Integer>(FService->GetCustom(i)->GetFlags());
  FDataFlags = flags;
}

void TZSEProviderVisual::UpdateDataTimer() {
  FDataTimer->SetEnabled(GetBinding()->HasClients() || FService->GetCustomCount() > 0);
}

void TZSEProviderVisual::SetVisualization(TZEPHEmbeddedVisualization* Value) {
  if (Value == FVisualization) return;
  TZCLLockGuard locked(*FLock);
  TZEPHEmbeddedVisualization* old = FVisualization;
  FVisualization = Value;
  UpdateSize();
  if (Value) {
    Value->Resize(FImageSize.cx, FImageSize.cy);
    FRenderOnPaint = (Value->GetFlags() & 4) == 0;
  }
  CoreSendMessage(8203, 0, nullptr);
  if (old) old->Finalize();
  if (!FVisualization) SetFullScreen(false);
  if (FDestroying) return;
  GetBinding()->Changed(u"DisplayValue");
  GetBinding()->Changed(u"FullScreen");
  FreeAndNil(FBuffer);
  UpdateFlags();
}

void TZSEProviderVisual::SetFullScreen(bool Value) {
  if (Value && !FVisualization) CoreSendMessage(12, 0, nullptr);
  const bool wanted = Value && FVisualization;
  if (wanted == FFullScreen) return;
  FFullScreen = wanted;
  CoreNotifyPropertyChangedInt(4127, wanted ? -1 : 0);
  if (!FDestroying) GetBinding()->Changed(u"FullScreen");
}

void TZSEProviderVisual::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) {
  switch (Message) {
    case 1:
      if (Param1 == 12 || Param1 == 13 || Param1 == 57 || Param1 == 58) Result = S_OK;
      break;
    case 12:
    case 13:
      SetVisualization(FService->GetNext(FVisualization, Message == 12));
      Result = S_OK;
      break;
    case 57:
      if (!FVisualization) {
        TZEPHEmbeddedVisualization* found = FService->FindByName(FSavedVisualizationName);
        if (!found && FService->GetEmbeddedCount() > 0) found = FService->GetEmbedded(0);
        SetVisualization(found);
      }
      break;
    case 58:
      if (FVisualization) {
        FSavedVisualizationName = FVisualization->GetName();
        SetVisualization(nullptr);
      }
      break;
    case 4127: {
      const Integer value = HandlePlayerPropertyMessage(Param1, Param2, Result, FFullScreen ? -1 : 0);
      SetFullScreen(value != 0);
      break;
    }
    case 8211:
      if (FVisualization) {
        TZCLLockGuard locked(*FLock);
        FVisualization->Finalize();
        FVisualization = nullptr;
      }
      break;
    default:
      break;
  }
}

void TZSEProviderVisual::AutoSwitchTick(TObject*) {
  const Integer count = FService->GetEmbeddedCount();
  if (!FVisualization || count == 0) return;
  static std::minstd_rand random{std::random_device{}()};
  SetVisualization(FService->GetEmbedded(static_cast<Integer>(random() % static_cast<unsigned>(count))));
}

void TZSEProviderVisual::VisualizationRemoving(TZEPHEmbeddedVisualization* Visualization) {
  if (Visualization != FVisualization) return;
  SetVisualization(FService->GetNext(Visualization, true));
  if (FVisualization == Visualization) SetVisualization(nullptr);
}

void TZSEProviderVisual::VisualizationsChanged(TObject*) {
  UpdateFlags();
  UpdateDataTimer();
}
