#pragma once
// The visualization provider: every 33 ms, while something consumes frames, it takes one frame of
// visualization data from OnGetData, derives the peak levels, hands the frame to its visual
// clients and the custom visualization plugins, and renders the current embedded visualization
// into a buffer that image clients draw. It answers the player's visualization commands.

#include "zse/providers/ZSE.Providers.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zeph/plugins/ZEPH.Plugins.Visuals.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Types.h"
#include "zse/providers/ZSE.Providers.Forward.h"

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
  static void DeclareProperties(TClassDeclaration<TZSEProviderVisual>& D);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  void ActiveChanged(bool Active) override;
  void ClientsDropped() override;
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

  // IZSEBindingServiceVisual and its bases
  bool GetAccessible() override { return FVisualization != nullptr; }
  // A client's size changed: the image takes the largest client's size.
  void Prepare() override { UpdateSize(); }
  void Draw(TZSERenderBuffer* Target, const TRect& R) override;
  Integer GetState() override { return FFullScreen ? 1 : 0; }
  TSize GetImageSize() override { return FImageSize; }
  Integer GetVisualIndex() override;
  bool GetData(Integer Kinds, TObject* Data) override;
  void DoubleClick() override { ToggleFullScreen(); }
  // IZSEBindingServiceDataText: the current visualization's name.
  String GetTextValue() override;

  // One frame: data, levels, rendering, clients, announcements.
  void DataTick();
  void SetVisualization(TZEPHEmbeddedVisualization* Value);
  TZEPHEmbeddedVisualization* GetVisualization() const { return FVisualization; }
  void SetFullScreen(bool Value);
  bool GetFullScreen() const { return FFullScreen; }
  // Through the core's property 4127, which comes back here as a message.
  void ToggleFullScreen();
  static void LeaveFullScreen();
  TZSEFullScreenVisualDisplay* GetFullScreenForm() const { return FFullScreenForm; }
  // 0..9 picks that monitor; otherwise the monitor of the active skin window or of the main form.
  Integer GetFullScreenMonitorNumber() const { return FFullScreenMonitorNumber; }
  void SetFullScreenMonitorNumber(Integer Value) { FFullScreenMonitorNumber = Value; }
  void Click(Single X, Single Y, TMouseButton Button) override;
  // Fills Menu's items anew: "no visualization" (tag -1), then one entry per visualization (tag =
  // its index), the current one checked.
  void BuildMenu(TMenu* Menu);
  void UpdateSize();
  void UpdateFlags();
  void UpdateDataTimer();
  // Proc gets the buffer and the rectangle it covers inside R.
  void DrawBuffer(const TRect& R, const std::function<void(TZSERenderBuffer*, const TRect&)>& Proc);

  Word GetLevelL() const { return FLevelL; }
  Word GetLevelR() const { return FLevelR; }
  Integer GetDataFlags() const { return FDataFlags; }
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

 protected:
  // The frame clients get until the next data tick.
  TZEPHVisualData& FrameData() { return FFrame->Data; }

 private:
  void RenderVisualization();
  void DataTimerTick(TObject*) { DataTick(); }
  void AutoSwitchTick(TObject*);
  void VisualizationRemoving(TZEPHEmbeddedVisualization* Visualization);
  void VisualizationsChanged(TObject*);
  void MenuItemClick(TObject* Sender);

  TZCLTimer* FAutoSwitchTimer;
  TZSERenderBuffer* FBuffer = nullptr;
  TSize FImageSize{0, 0};
  bool FRenderOnPaint = false;
  bool FFullScreen = false;
  TZSEFullScreenVisualDisplay* FFullScreenForm = nullptr;
  Integer FFullScreenMonitorNumber = -1;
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

// Which monitor the full screen covers, chosen when it opens: a monitor's number plus 1, or else
// the window whose monitor it is (a skin client's, or the main form's).
struct TZSEFullScreenMonitor {
  Integer Number = 0;
  HWND Window = nullptr;
  TRect BoundsRect() const;
};

// The visualization full screen: a borderless stay-on-top form over one monitor, a visual client
// of its provider. The cursor hides 2 s after the mouse last moved; Escape or a double click leave.
class TZSEFullScreenVisualDisplay : public TZCLForm,
                                    public IZSEBindingClient,
                                    public IZSEBindingClientVisual,
                                    public IZSEBindingClientDisplay,
                                    public IZSEForm {
  ZCL_CLASS(TZSEFullScreenVisualDisplay, TZCLForm)
  RTL_INTERFACES(TZCLForm, IZSEBindingClient, IZSEBindingClientVisual, IZSEBindingClientDisplay, IZSEForm)
 public:
  // Use Make: the form has no component resource.
  explicit TZSEFullScreenVisualDisplay(TComponent* AOwner);
  static TZSEFullScreenVisualDisplay* Make(TZSEProviderVisual* AProvider, const TZSEFullScreenMonitor& AMonitor);
  void BeforeDestruction() override;
  // Leaves the provider's clients; the form then no longer reaches it.
  void Detach();

  void Changed(TComponent*, const String&) override {}
  Integer GetDataKinds() override { return 0; }
  void UpdateData(TObject*) override { Invalidate(); }
  // A reset of the visual data ends the full screen (through the core, as every way out does).
  void ResetData() override { TZSEProviderVisual::LeaveFullScreen(); }
  TSize GetDisplaySize() override { return TSize{GetWidth(), GetHeight()}; }

  // Once placed, the form covers its monitor whatever bounds it is given.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

  TPopupMenu* GetMenu() const { return FMenu; }
  TZCLTimer* GetCursorTimer() const { return FCursorTimer; }
  const TRect& GetMonitorRect() const { return FMonitorRect; }

 protected:
  // Keeps the form over its monitor and on top, refits it after a display change, paints
  // without erasing, hands the wheel to a skin main form.
  void WndProc(TMessage& Message) override;
  void PaintWindow(HDC DC) override;
  void Resize() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DblClick() override;

 private:
  void CursorTimerTick(TObject*);
  void MenuPopup(TObject*);
  void ExitClick(TObject*) { TZSEProviderVisual::LeaveFullScreen(); }

  TZSEProviderVisual* FProvider = nullptr;
  TZSEFullScreenMonitor FMonitor;
  TRect FMonitorRect;
  bool FPlaced = false;
  TZCLTimer* FCursorTimer = nullptr;
  UInt64 FLastMove = 0;
  TPopupMenu* FMenu = nullptr;
};

void ProvidersVisualsInitialization();
