/*
 * Feeds a visualization with frames of data, keeps its picture in a buffer and shows it in skins
 * or on a whole monitor. Core messages, menu picks and the auto-switch timer all change the
 * picture through SetVisualization, while full-screen changes end in SetFullScreen. The data tick
 * and the painting share the frame, the buffer and the current visualization under FLock, which is
 * taken again by nested calls and so must allow re-entry by its thread. The full-screen form is
 * one more client of the provider: it joins in Make and has to leave through Detach before either
 * of them goes.
 */
#include "zse/providers/ZSE.Providers.Visuals.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "os/OS.Timers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/plugins/ZEPH.Plugins.API.h"
#include "zeph/plugins/ZEPH.Plugins.h"
#include "zse/engine/ZSE.Bindings.h"

namespace {

// Shows one channel's peak level as an integer. Channel 0 reads the left level and any other
// number the right one. The value is the one stored by the last DataTick, so reading it computes
// nothing.
class TZSEProviderVisualServiceLevel : public TZSEBindingProviderCustomService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderVisualServiceLevel, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataInteger)
 public:
  TZSEProviderVisualServiceLevel(TZSEProviderVisual* AOwner, Integer AChannel)
      : TZSEBindingProviderCustomService(AOwner), FChannel(AChannel) {}
  Integer GetIntegerValue() override {
    // The constructor accepts only a TZSEProviderVisual as owner, which is what makes this
    // unchecked cast valid.
    auto* provider = static_cast<TZSEProviderVisual*>(FOwner);
    return FChannel == 0 ? provider->GetLevelL() : provider->GetLevelR();
  }

 private:
  Integer FChannel;
};

// Lets a skin button show and toggle the full screen. Execute calls SetFullScreen directly instead
// of setting the core's property, because SetFullScreen reports the change to the core itself.
class TZSEProviderVisualServiceFullScreenState : public TZSEBindingProviderCustomService,
                                                 public IZSEBindingServiceDataBoolean,
                                                 public IZSEBindingServiceAccessibility,
                                                 public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEProviderVisualServiceFullScreenState, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataBoolean, IZSEBindingServiceAccessibility,
                 IZSEBindingServiceAction)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  bool GetBooleanValue() override { return Provider()->GetFullScreen(); }
  bool GetAccessible() override { return Provider()->GetVisualization() != nullptr; }
  void Execute() override { Provider()->SetFullScreen(!Provider()->GetFullScreen()); }

 private:
  TZSEProviderVisual* Provider() const { return static_cast<TZSEProviderVisual*>(FOwner); }
};

// Offers the list of visualizations as a popup menu. The menu object is created at the first Show
// and reused, but its items are built anew each time, so the check mark and the list are current.
class TZSEProviderVisualServiceMenu : public TZSEBindingProviderCustomService,
                                      public IZSEBindingServiceHint,
                                      public IZSEBindingServiceMenu {
  ZCL_CLASS(TZSEProviderVisualServiceMenu, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceHint, IZSEBindingServiceMenu)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  ~TZSEProviderVisualServiceMenu() override { Free(FMenu); }
  String GetHint() override { return GetActionText(u"Visuals.VisualMenu"); }
  bool CanShow(Integer) override { return true; }
  bool Show(Integer, const TPoint& Point, const TRect& R, TComponent* Element) override {
    if (!FMenu) FMenu = TZSEPopupMenus::CreateMenu();
    static_cast<TZSEProviderVisual*>(FOwner)->BuildMenu(FMenu);
    ShowPopupMenu(FMenu, false, Point, R, nullptr, Element);
    return true;
  }

 private:
  TPopupMenu* FMenu = nullptr;  // owned
};

// The monitor the full-screen form is opened on.
TZSEFullScreenMonitor FullScreenMonitorOf(TZSEProviderVisual* Provider) {
  TZSEFullScreenMonitor monitor;
  // Number holds the index plus 1, because 0 there means "no number": setting 0 gives 1, which
  // BoundsRect turns back into monitor 0. A setting of 3 with two monitors fails the test, skips
  // the search below as well and ends at the main form.
  const Integer number = Provider->GetFullScreenMonitorNumber();
  if (number >= 0 && number <= 9 && Screen && number < Screen->GetMonitorCount()) {
    monitor.Number = number + 1;
    return monitor;
  }
  if (number < 0) {
    // The active window, when it shows one of the provider's skin clients.
    TCustomForm* active = Screen ? Screen->GetActiveForm() : nullptr;
    HWND activeWindow = active ? active->GetHandle() : nullptr;
    // Only the active window can match. A client on another window leaves monitor.Window null, and
    // the main form is taken instead.
    Provider->GetBinding()->EnumClients<IZSEBindingClientVisualFullScreen>(
        [&](const IPtr<IZSEBindingClientVisualFullScreen>& Client) {
          if (activeWindow && Client->GetFullScreenWindow() == activeWindow) monitor.Window = activeWindow;
        });
  }
  // A hidden window would give a monitor the user is not looking at, so it is replaced by the main
  // form. Without a main form Window stays null and BoundsRect takes the first monitor.
  if (!monitor.Window || !IsWindowVisible(monitor.Window)) {
    TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
    monitor.Window = main ? main->GetHandle() : nullptr;
  }
  return monitor;
}

}  // namespace

Word TZSEProviderVisual::PeakToLevel(Single Peak) {
  // NaN fails every comparison and would pass a clamp unchanged.
  if (!(Peak > 0)) return 0;
  // The limit is applied before the cast, since a number too large for Word has no defined
  // conversion. A peak of 0.5 gives 50, 0.125 gives 12.5 and so 12, and 40 or infinity gives 3000.
  const double level = std::min(static_cast<double>(Peak) * 100, 3000.0);
  return static_cast<Word>(std::nearbyint(level));
}

// Both timers start disabled: UpdateDataTimer switches the data timer on, and the AutoSwitch
// property the other. The 1000 ms given to the auto-switch timer is replaced by ten minutes in the
// body.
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
  PluginManager()->RegisterPluginClass(nullptr, PluginCategoriesFromFlags(ZEPH_PLUGIN_CATEGORY_VISUALIZATION));
}

// The core hook comes last, because a core message can lead to SetVisualization, which announces
// services that must be registered by then. "DisplayValue" is served by the provider itself.
void TZSEProviderVisual::AfterConstruction() {
  TZSECustomProvider::AfterConstruction();
  TZSEBindingProvider* binding = GetBinding();
  binding->RegisterService(u"ContextMenu", new TZSEProviderVisualServiceMenu(this));
  binding->RegisterService(u"DisplayValue", this);
  binding->RegisterService(u"FullScreen", new TZSEProviderVisualServiceFullScreenState(this));
  binding->RegisterService(u"LevelL", new TZSEProviderVisualServiceLevel(this, 0));
  binding->RegisterService(u"LevelR", new TZSEProviderVisualServiceLevel(this, 1));
  ProviderHookCore(this);
}

// Unhooking first keeps core commands from selecting a new visualization during the shutdown.
// FDestroying must be set before SetVisualization(nullptr), which then skips its announcements and
// lets SetFullScreen free the form at once.
void TZSEProviderVisual::BeforeDestruction() {
  ProviderUnhookCore(this);
  FDestroying = true;
  FDataTimer->SetEnabled(false);
  FAutoSwitchTimer->SetEnabled(false);
  SetVisualization(nullptr);
  TZSECustomProvider::BeforeDestruction();
}

TZSEProviderVisual::~TZSEProviderVisual() {
  // A form that still exists goes first, since its Detach reaches back to this provider's binding.
  // The timers go before the service and the frame that their ticks use, and the lock goes last.
  FreeAndNil(FFullScreenForm);
  Free(FAutoSwitchTimer);
  Free(FDataTimer);
  Free(FService);
  FreeAndNil(FBuffer);
  Free(FFrame);
  Free(FLock);
}

void TZSEProviderVisual::DeclareProperties(TClassDeclaration<TZSEProviderVisual>& D) {
  using T = TZSEProviderVisual;
  D.Property(u"AutoSwitch", &T::GetAutoSwitch, &T::SetAutoSwitch).Stored(false);
  D.Property(u"AutoSwitchInterval", &T::GetAutoSwitchInterval, &T::SetAutoSwitchInterval).Stored(false);
  D.Property(u"FullScreenMonitorNumber", &T::GetFullScreenMonitorNumber, &T::SetFullScreenMonitorNumber)
      .Stored(false);
  D.Property(u"SmoothStretch", &T::GetSmoothStretch, &T::SetSmoothStretch).Stored(false);
  D.Event(u"OnGetData", &T::OnGetData);
}

Integer TZSEProviderVisual::GetAutoSwitchInterval() const {
  return static_cast<Integer>(FAutoSwitchTimer->GetInterval() / 60000);
}

void TZSEProviderVisual::SetAutoSwitchInterval(Integer Minutes) {
  // The interval is kept in the timer alone, in milliseconds: 0 minutes becomes 1 and so 60000,
  // and 90 becomes 60 and so 3600000.
  FAutoSwitchTimer->SetInterval(static_cast<Cardinal>(std::clamp(Minutes, 1, 60)) * 60000);
}

// Rebuilds FClients, the provider's own list of visual clients, from the binding. DataTick,
// UpdateSize and UpdateFlags work on this list, so a client missing from it gets no frames and
// counts for neither size nor flags.
void TZSEProviderVisual::ClientsDropped() {
  TZCLLockGuard locked(*FLock);
  FClients.clear();
  if (GetBinding()->HasClients())
    GetBinding()->EnumClients<IZSEBindingClientVisual>(
        [this](const IPtr<IZSEBindingClientVisual>& Client) { FClients.push_back(Client); });
}

// The argument is ignored: each of the three calls works out its result from the present clients,
// so repeating them does no harm.
void TZSEProviderVisual::ActiveChanged(bool) {
  UpdateSize();
  UpdateFlags();
  UpdateDataTimer();
}

// Produces one frame while holding the lock. The levels and the picture depend on OnGetData having
// filled the frame, so it runs first, and the clients are told after rendering so that they
// repaint from the new picture.
void TZSEProviderVisual::DataTick() {
  TZCLLockGuard locked(*FLock);
  if (OnGetData) OnGetData(this, FFrame->Data, FDataFlags);
  FLevelL = PeakToLevel(FFrame->Data.Peaks[0]);
  FLevelR = PeakToLevel(FFrame->Data.Peaks[1]);
  FDataUpdated = true;
  // In render-on-paint mode the drawing is left to DrawBuffer, which spares the work for frames
  // that nobody paints.
  if (!FRenderOnPaint) RenderVisualization();
  FService->DrawCustomVisualizations(&FFrame->Data);
  // The loop runs over a copy, because a client may join or leave during UpdateData and
  // ClientsDropped would then rebuild FClients under the iteration.
  for (const IPtr<IZSEBindingClientVisual>& client : std::vector<IPtr<IZSEBindingClientVisual>>(FClients))
    client->UpdateData(FFrame);
  GetBinding()->Changed(u"LevelL");
  GetBinding()->Changed(u"LevelR");
}

void TZSEProviderVisual::RenderVisualization() {
  TZCLLockGuard locked(*FLock);
  // FDataUpdated keeps a frame from being drawn twice when several clients paint between two
  // ticks. It is cleared only after a real Draw, so a buffer without a device context leaves the
  // frame pending.
  if (!FVisualization || !FBuffer || !FDataUpdated) return;
  if (HDC dc = FBuffer->GetHandle()) {
    FVisualization->Draw(dc, &FFrame->Data);
    FDataUpdated = false;
  }
}

// Creates the buffer on demand, since UpdateSize and SetVisualization merely drop it. With an
// empty image size there is no buffer and Proc is not called. Proc runs under the lock and must
// not keep the buffer pointer, which may be freed once the lock is released.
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
  // While the picture is on the full-screen form, skin images show plain black instead of a second
  // copy.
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
  // Covers both no visualization and one that is not in the service's list.
  return -1;
}

// Copies the last frame into the caller's object under the lock, so the copy cannot mix two ticks.
// Null or an object of another class gives false; the kinds asked for are not looked at.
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
    // Width and height are maximized separately: clients of 300x100 and 200x150 give 300x150, a
    // size that neither of them has.
    size.cx = std::max(size.cx, s.cx);
    size.cy = std::max(size.cy, s.cy);
  }
  TSize max{0, 0};
  // The visualization may limit the picture. For a display of 800x600 and a limit of 1024x512 the
  // scale is min(0.78, 1.17), giving 800x400 in the limit's proportions. A limit of 320x240 fits
  // on both sides and is taken as it is.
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
  // An unchanged size keeps the buffer and its picture. Otherwise the visualization learns the new
  // size first, and the buffer is made again at the next DrawBuffer.
  if (size.cx == FImageSize.cx && size.cy == FImageSize.cy) return;
  TZCLLockGuard locked(*FLock);
  FImageSize = size;
  if (FVisualization) FVisualization->Resize(size.cx, size.cy);
  FreeAndNil(FBuffer);
}

// Merges the data wishes of the current visualization, the clients and the custom visualizations
// bit by bit, so flags 1 and 4 become 5. The result is passed to OnGetData and must be refreshed
// when one of these sources changes.
void TZSEProviderVisual::UpdateFlags() {
  Integer flags = FVisualization ? static_cast<Integer>(FVisualization->GetFlags()) : 0;
  for (const IPtr<IZSEBindingClientVisual>& client : FClients) flags |= client->GetDataKinds();
  for (Integer i = 0; i < FService->GetCustomCount(); ++i)
    flags |= static_cast<Integer>(FService->GetCustom(i)->GetFlags());
  FDataFlags = flags;
}

void TZSEProviderVisual::UpdateDataTimer() {
  // Custom visualizations need frames even when no skin element is bound, hence the second
  // condition.
  FDataTimer->SetEnabled(GetBinding()->HasClients() || FService->GetCustomCount() > 0);
}

// Switches the current visualization; nullptr means none. The new one is in place before the old
// one is finalized, so a nested call finds no finalized object in FVisualization.
void TZSEProviderVisual::SetVisualization(TZEPHEmbeddedVisualization* Value) {
  if (Value == FVisualization) return;
  TZCLLockGuard locked(*FLock);
  TZEPHEmbeddedVisualization* old = FVisualization;
  FVisualization = Value;
  UpdateSize();
  if (Value) {
    // UpdateSize returns early when the size stays the same, and the new visualization would then
    // never learn it; this call makes sure that it does.
    Value->Resize(FImageSize.cx, FImageSize.cy);
    // With the bit of value 4 clear, the picture is rendered when painted rather than on each
    // tick.
    FRenderOnPaint = (Value->GetFlags() & 4) == 0;
  }
  CoreSendMessage(8203, 0, nullptr);
  if (old) old->Finalize();
  // Full screen needs a visualization. SetFullScreen reports the end to the core, even during
  // destruction.
  if (!FVisualization) SetFullScreen(false);
  if (FDestroying) return;
  GetBinding()->Changed(u"DisplayValue");
  GetBinding()->Changed(u"FullScreen");
  // Dropping the buffer keeps the last picture of the old visualization from being shown as the
  // new one's.
  FreeAndNil(FBuffer);
  UpdateFlags();
}

void TZSEProviderVisual::SetFullScreen(bool Value) {
  // Message 12 comes back to CoreMessage, which selects the next visualization. If the service has
  // none to give, wanted stays false and no form opens.
  if (Value && !FVisualization) CoreSendMessage(12, 0, nullptr);
  const bool wanted = Value && FVisualization;
  if (wanted == FFullScreen) return;
  if (FFullScreenForm) {
    FFullScreen = false;
    // Released: the form may be inside one of its own handlers.
    TZSEFullScreenVisualDisplay* form = FFullScreenForm;
    // Both fields are cleared before Detach, so a call back into the provider while the client is
    // being removed sees the full screen as ended.
    FFullScreenForm = nullptr;
    form->Detach();
    if (FDestroying)
      Free(form);
    else
      form->Release();
  }
  if (wanted && !FDestroying) {
    // Set before the form is made, so that skin images already turn black and a nested request for
    // full screen returns at the comparison above.
    FFullScreen = true;
    FFullScreenForm = TZSEFullScreenVisualDisplay::Make(this, FullScreenMonitorOf(this));
    FFullScreenForm->Show();
  }
  FFullScreen = wanted && FFullScreenForm;
  CoreNotifyPropertyChangedInt(4127, FFullScreen ? -1 : 0);
  if (!FDestroying) GetBinding()->Changed(u"FullScreen");
}

// The core's property uses -1 for on and 0 for off; any non-zero value read counts as on.
void TZSEProviderVisual::ToggleFullScreen() { CorePropertySetInt(4127, CorePropertyGetInt(4127, 0) != 0 ? 0 : -1); }

// Static and free of the provider, so the form can call it even after Detach has cleared its
// pointer.
void TZSEProviderVisual::LeaveFullScreen() { CorePropertySetInt(4127, 0); }

// X and Y are fractions of the picture's width and height, not pixels.
void TZSEProviderVisual::Click(Single X, Single Y, TMouseButton Button) {
  TZCLLockGuard locked(*FLock);
  if (FVisualization) FVisualization->Click(X, Y, Button);
}

void TZSEProviderVisual::BuildMenu(TMenu* Menu) {
  Menu->GetItems()->Clear();
  auto add = [&](const String& Caption, Integer Tag, bool Current) {
    auto* item = Create<TMenuItem>(Menu);
    item->SetCaption(Caption);
    item->SetTag(Tag);
    item->SetChecked(Current);
    item->SetDefault(Current);
    item->OnClick = {this, &TZSEProviderVisual::MenuItemClick};
    Menu->GetItems()->Add(item);
  };
  add(LangGetPlayerMsg(5, u"None"), -1, FVisualization == nullptr);
  // The tag is the index at the time the menu is built. The list may change while the menu is
  // open, which is why MenuItemClick tests the range again.
  for (Integer i = 0; i < FService->GetEmbeddedCount(); ++i)
    add(FService->GetEmbedded(i)->GetName(), i, FService->GetEmbedded(i) == FVisualization);
}

void TZSEProviderVisual::MenuItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  const NativeInt tag = item->GetTag();
  // The tag -1 of the first entry and an index past the present end both select no visualization.
  SetVisualization(tag >= 0 && tag < FService->GetEmbeddedCount() ? FService->GetEmbedded(static_cast<Integer>(tag))
                                                                  : nullptr);
}

void TZSEProviderVisual::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) {
  switch (Message) {
    case 1:
      // Message 1 asks about another message by its number; S_OK is the answer for the four
      // selection commands handled below.
      if (Param1 == 12 || Param1 == 13 || Param1 == 57 || Param1 == 58) Result = S_OK;
      break;
    case 12:
    case 13:
      SetVisualization(FService->GetNext(FVisualization, Message == 12));
      Result = S_OK;
      break;
    case 57:
      if (!FVisualization) {
        // Brings back the visualization put aside by message 58. It is remembered by name, since a
        // pointer could outlive its plugin; when the name is not found the first one is taken.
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
      // The present state goes in as -1 or 0, and the value that comes back is applied, non-zero
      // meaning on.
      const Integer value = HandlePlayerPropertyMessage(Param1, Param2, Result, FFullScreen ? -1 : 0);
      SetFullScreen(value != 0);
      break;
    }
    case 8211:
      if (FVisualization) {
        TZCLLockGuard locked(*FLock);
        // Finalizes and clears directly, without the announcements and the 8203 message of
        // SetVisualization.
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
  // A provider showing nothing is left alone: the timer changes a visualization but does not start
  // one.
  if (!FVisualization || count == 0) return;
  static std::minstd_rand random{std::random_device{}()};
  // The draw may hit the current visualization, and then SetVisualization returns at once and the
  // picture stays for another interval.
  SetVisualization(FService->GetEmbedded(static_cast<Integer>(random() % static_cast<unsigned>(count))));
}

void TZSEProviderVisual::VisualizationRemoving(TZEPHEmbeddedVisualization* Visualization) {
  if (Visualization != FVisualization) return;
  SetVisualization(FService->GetNext(Visualization, true));
  // GetNext may come round to the same visualization when it is the only one. It is then given up,
  // so that no pointer to a removed one remains.
  if (FVisualization == Visualization) SetVisualization(nullptr);
}

// A custom visualization that comes or goes changes the flags and may start or stop the data timer
// without any client.
void TZSEProviderVisual::VisualizationsChanged(TObject*) {
  UpdateFlags();
  UpdateDataTimer();
}

// ---- full-screen display ---------------------------------------------------------------------------

namespace {
// The program's empty cursor.
constexpr TCursor crNoCursor = -25;

// Installs the transparent "NOCURSOR" as the screen's cursor -25, once: the screen does not free
// the cursors of negative indexes it replaces.
void LoadNoCursor() {
  static HCURSOR loaded = nullptr;
  // The handle in the slot is compared too, so the cursor is loaded again if something else has
  // taken its place.
  if (!Screen || (loaded && Screen->GetCursors(crNoCursor) == loaded)) return;
  if (HCURSOR cursor = LoadCursorFromResource(u"NOCURSOR")) {
    if (loaded) DestroyCursor(loaded);
    loaded = cursor;
    Screen->SetCursors(crNoCursor, cursor);
  }
}
}  // namespace

// A monitor by its number, else the one the window is on (the first when it is gone).
TRect TZSEFullScreenMonitor::BoundsRect() const {
  if (!Screen || Screen->GetMonitorCount() == 0) return TRect(0, 0, 0, 0);
  // Number counts from 1. If that monitor is no longer there, the window decides.
  if (Number > 0 && Number <= Screen->GetMonitorCount()) return Screen->GetMonitors(Number - 1)->GetBoundsRect();
  TMonitor* monitor = Window && IsWindow(Window) ? Screen->MonitorFromWindow(Window) : nullptr;
  return (monitor ? monitor : Screen->GetMonitors(0))->GetBoundsRect();
}

TZSEFullScreenVisualDisplay::TZSEFullScreenVisualDisplay(TComponent* AOwner) : TZCLForm(AOwner) {}

// Builds the form without an owner, so the provider has to free or release it. FProvider is set
// before AddClient, since joining can already lead to calls on the form.
TZSEFullScreenVisualDisplay* TZSEFullScreenVisualDisplay::Make(TZSEProviderVisual* AProvider,
                                                               const TZSEFullScreenMonitor& AMonitor) {
  auto* form = TCustomForm::CreateNew<TZSEFullScreenVisualDisplay>(nullptr);
  form->FProvider = AProvider;
  form->FMonitor = AMonitor;
  form->FMonitorRect = AMonitor.BoundsRect();
  form->SetBorderStyle(bsNone);
  form->FMenu = TZSEPopupMenus::CreateMenu();
  form->FMenu->OnPopup = {form, &TZSEFullScreenVisualDisplay::MenuPopup};
  LoadNoCursor();
  form->FCursorTimer = Create<TZCLTimer>(TNotifyEvent{form, &TZSEFullScreenVisualDisplay::CursorTimerTick}, 1000, true);
  // Detach uses the same cast, so the pointer removed is the one added here.
  AProvider->GetBinding()->AddClient(static_cast<IZSEBindingClient*>(form));
  form->SetStayOnTop(true);
  form->SetPopupMenu(form->FMenu);
  form->SetBoundsRect(form->FMonitorRect);
  // From here on SetBounds and WndProc force the monitor's rectangle, so FMonitorRect must be
  // known before this is set.
  form->FPlaced = true;
  return form;
}

void TZSEFullScreenVisualDisplay::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  if (FPlaced)
    TZCLForm::SetBounds(FMonitorRect.Left, FMonitorRect.Top, FMonitorRect.Width(), FMonitorRect.Height());
  else
    TZCLForm::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TZSEFullScreenVisualDisplay::Detach() {
  if (!FProvider) return;
  TZSEProviderVisual* provider = FProvider;
  // Cleared before RemoveClient, so calls arriving meanwhile no longer use the provider. A second
  // Detach, as in BeforeDestruction after SetFullScreen, does nothing.
  FProvider = nullptr;
  provider->GetBinding()->RemoveClient(static_cast<IZSEBindingClient*>(this));
}

void TZSEFullScreenVisualDisplay::BeforeDestruction() {
  Detach();
  FreeAndNil(FCursorTimer);
  FreeAndNil(FMenu);
  TZCLForm::BeforeDestruction();
}

void TZSEFullScreenVisualDisplay::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // A result of 1 tells Windows that the background is done, which avoids a flash before each
      // frame.
      Message.Result = 1;
      return;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
      if (auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam); pos && FPlaced) {
        pos->x = FMonitorRect.Left;
        pos->y = FMonitorRect.Top;
        pos->cx = FMonitorRect.Width();
        pos->cy = FMonitorRect.Height();
        pos->hwndInsertAfter = HWND_TOPMOST;
        // With these flags set Windows would ignore the values written above, so they are cleared.
        pos->flags &= ~(SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
      }
      break;
    case WM_MOUSEWHEEL:
      // The test against this form keeps the message from being sent back to itself without end.
      if (TCustomForm* main = Application ? Application->GetMainForm() : nullptr; main && main != this) {
        IPtr<IZSEForm> skinForm;
        if (Supports(static_cast<TObject*>(main), skinForm)) {
          Message.Result = main->Perform(Message.Msg, Message.WParam, Message.LParam);
          return;
        }
      }
      break;
    case WM_DISPLAYCHANGE:
      // Refitted to the monitor it was opened on: asked again, the choice would find this form
      // active and fall back to the main form's monitor.
      FMonitorRect = FMonitor.BoundsRect();
      SetBoundsRect(FMonitorRect);
      break;
    default:
      break;
  }
  TZCLForm::WndProc(Message);
}

void TZSEFullScreenVisualDisplay::PaintWindow(HDC DC) {
  if (!FProvider) return;
  const bool smooth = FProvider->GetSmoothStretch();
  FProvider->DrawBuffer(GetClientRect(), [DC, smooth](TZSERenderBuffer* Buffer, const TRect& Dest) {
    Buffer->DrawBlendRect(DC, Dest, TRect(0, 0, Buffer->GetWidth(), Buffer->GetHeight()), 255, smooth);
  });
}

void TZSEFullScreenVisualDisplay::Resize() {
  TZCLForm::Resize();
  // The form counts as a display client, so its new size can change the image size.
  if (FProvider) FProvider->UpdateSize();
}

void TZSEFullScreenVisualDisplay::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TZCLForm::MouseUp(Button, Shift, X, Y);
  // The right button belongs to the popup menu, and the size test prevents a division by zero. A
  // click at X 480 on a width of 1920 is passed on as 0.25.
  if (Button == mbRight || !FProvider || GetWidth() <= 0 || GetHeight() <= 0) return;
  FProvider->Click(static_cast<Single>(X) / static_cast<Single>(GetWidth()),
                   static_cast<Single>(Y) / static_cast<Single>(GetHeight()), Button);
}

void TZSEFullScreenVisualDisplay::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  FLastMove = GetTickCount64();
  SetCursor(crDefault);
  TZCLForm::MouseMove(Shift, X, Y);
}

void TZSEFullScreenVisualDisplay::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == 27) {
    // Zero marks the key as used up.
    Key = 0;
    TZSEProviderVisual::LeaveFullScreen();
    return;
  }
  TZCLForm::KeyDown(Key, Shift);
}

void TZSEFullScreenVisualDisplay::DblClick() {
  TZCLForm::DblClick();
  TZSEProviderVisual::LeaveFullScreen();
}

void TZSEFullScreenVisualDisplay::CursorTimerTick(TObject*) {
  // FLastMove is 0 until the mouse first moves, and the cursor stays visible until then. The timer
  // looks once a second, so hiding comes roughly 2 to 3 s after the last move.
  if (FLastMove != 0 && GetTickCount64() - FLastMove >= 2000) SetCursor(crNoCursor);
}

void TZSEFullScreenVisualDisplay::MenuPopup(TObject*) {
  if (!FProvider) return;
  // BuildMenu empties the menu first, so the exit entry and the separator put on top do not pile
  // up from one popup to the next.
  FProvider->BuildMenu(FMenu);
  auto* exit = Create<TMenuItem>(FMenu);
  exit->SetCaption(LangGet(u"ZEPH", u"acVisualExitFromFullScreen", String()));
  exit->SetShortCut(27);
  exit->SetImageIndex(24);
  exit->OnClick = {this, &TZSEFullScreenVisualDisplay::ExitClick};
  FMenu->GetItems()->Insert(0, exit);
  auto* separator = Create<TMenuItem>(FMenu);
  separator->SetCaption(u"-");
  FMenu->GetItems()->Insert(1, separator);
}

void ProvidersVisualsInitialization() { RegisterPropertiesLazily<TZSEProviderVisual>(); }
