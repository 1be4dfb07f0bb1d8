#pragma once
// The visualization provider: every 33 ms, while something consumes frames, it takes one frame of
// visualization data from OnGetData, derives the peak levels, hands the frame to its visual
// clients and the custom visualization plugins, and renders the current embedded visualization
// into a buffer that image clients draw. It answers the player's visualization commands.

#include "zcl/base/ZCL.Timers.h"
#include "zeph/plugins/ZEPH.Plugins.Visuals.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/providers/ZSE.Providers.h"

// One frame as the object visual clients receive.
class TZSEProviderVisualFrame : public TObject {
  ZCL_CLASS(TZSEProviderVisualFrame, TObject)
 public:
  TZEPHVisualData Data{};
};

using TZSEProviderVisualGetDataEvent = TDelegate<void(TObject* Sender, TZEPHVisualData& Data, Integer Flags)>;

class TZSEProviderVisual : public TZSECustomProvider,
                           public IZSEBindingServiceVisual,
                           public IZSEBindingServiceDataText,
                           public IZEPHMessageHook {
  ZCL_CLASS(TZSEProviderVisual, TZSECustomProvider)
  RTL_INTERFACES(TZSECustomProvider, IZSEBindingServiceVisual, IZSEBindingServiceImage,
                 IZSEBindingServiceAccessibility, IZSEBindingServiceDataText, IZEPHMessageHook)
 public:
  explicit TZSEProviderVisual(TComponent* AOwner);
  ~TZSEProviderVisual() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  void ActiveChanged(bool Active) override;
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

  // IZSEBindingServiceVisual and its bases
  bool GetAccessible() override { return FVisualization != nullptr; }
  void Prepare() override {}
  void Draw(TZSERenderBuffer* Target, const TRect& R) override;
  Integer GetState() override { return FFullScreen ? 1 : 0; }
  Integer GetVisualIndex() override;
  bool GetData(Integer Kinds, TObject* Data) override;
  // IZSEBindingServiceDataText: the current visualization's name.
  String GetTextValue() override;

  // One frame: data, levels, rendering, clients, announcements.
  void DataTick();
  void SetVisualization(TZEPHEmbeddedVisualization* Value);
  TZEPHEmbeddedVisualization* GetVisualization() const { return FVisualization; }
  void SetFullScreen(bool Value);
  bool GetFullScreen() const { return FFullScreen; }
  void UpdateSize();
  void UpdateFlags();
  void UpdateDataTimer();
  // Proc gets the buffer and the rectangle it covers inside R.
  void DrawBuffer(const TRect& R, const std::function<void(TZSERenderBuffer*, const TRect&)>& Proc);

  Word GetLevelL() const { return FLevelL; }
  Word GetLevelR() const { return FLevelR; }
  Integer GetDataFlags() const { return FDataFlags; }
  TSize GetImageSize() const { return FImageSize; }
  TZEPHServiceVisual* GetService() const { return FService; }
  TZCLTimer* GetDataTimer() const { return FDataTimer; }
  Integer GetAutoSwitchInterval() const;
  void SetAutoSwitchInterval(Integer Minutes);
  bool GetAutoSwitch() const { return FAutoSwitchTimer->GetEnabled(); }
  void SetAutoSwitch(bool Value) { FAutoSwitchTimer->SetEnabled(Value); }
  bool GetSmoothStretch() const { return FSmoothStretch; }
  void SetSmoothStretch(bool Value) { FSmoothStretch = Value; }

  TZSEProviderVisualGetDataEvent OnGetData;

  // A peak as a level: percent, 0..3000, halves to even; NaN gives 0.
  static Word PeakToLevel(Single Peak);

 private:
  void RenderVisualization();
  void DataTimerTick(TObject*) { DataTick(); }
  void AutoSwitchTick(TObject*);
  void VisualizationRemoving(TZEPHEmbeddedVisualization* Visualization);
  void VisualizationsChanged(TObject*);

  TZCLTimer* FAutoSwitchTimer;
  TZSERenderBuffer* FBuffer = nullptr;
  TSize FImageSize{0, 0};
  bool FRenderOnPaint = false;
  bool FFullScreen = false;
  TZCLCriticalSection* FLock;
  String FSavedVisualizationName;
  TZEPHServiceVisual* FService;
  bool FSmoothStretch = true;
  std::vector<IPtr<IZSEBindingClientVisual>> FClients;
  bool FDataUpdated = false;
  TZEPHEmbeddedVisualization* FVisualization = nullptr;
  TZCLTimer* FDataTimer;
  TZSEProviderVisualFrame* FFrame;
  Word FLevelL = 0;
  Word FLevelR = 0;
  Integer FDataFlags = 0;
  bool FDestroying = false;
};
