/*
 * Mirrors a form's progress and a small set of buttons onto its taskbar entry. The component hooks
 * the form's window procedure to learn when the taskbar button exists and when a thumbnail button
 * is clicked. Setters store a value and then call UpdateProgress or UpdateButtons, which send
 * nothing until DoInitialize has set FAvailable. DoInitialize then pushes the stored state, so
 * values set early are not lost.
 */
#include "zcl/ui/controls/ZCL.UI.AeroPeek.h"

#include <algorithm>

#include "os/OS.Messages.h"
#include "os/OS.Taskbar.h"
#include "os/OS.Windows.h"
#include "vcl/VCL.Controls.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.ImageList.h"

namespace {

// A function-local static is built on first use, so a factory can be installed during static
// initialisation of another unit.
TZCLTaskbarListFactory& Factory() {
  static TZCLTaskbarListFactory factory;
  return factory;
}

// Stays 0 until RegisterAeroPeekClasses runs. HookWndProc tests for 0 so that message number 0 is
// not mistaken for the notification.
UINT GTaskbarButtonCreated = 0;

// The desktop's task-bar entry of the program, where the window layer has one: it shows the
// progress (paused as normal, an error asks for attention). There are no thumbnail toolbars.
class THostTaskbarList : public TZCLTaskbarList {
 public:
  ~THostTaskbarList() override {
    // The entry is the program's and stays when the window goes: its bar goes with the window.
    if (TTaskbarHost* host = GetTaskbarHost()) host->SetProgress(false, 0, false);
  }
  void SetProgressState(HWND, Integer State) override {
    FState = State;
    Show();
  }
  void SetProgressValue(HWND, UInt64 Completed, UInt64 Total) override {
    // The fraction stays within 0 to 1: 30 of 120 gives 0.25, 150 of 100 is cut to 1, and a zero
    // total gives 0 instead of a division by zero.
    FFraction = Total ? static_cast<double>(std::min(Completed, Total)) / static_cast<double>(Total) : 0;
    Show();
  }
  void ThumbBarSetImageList(HWND, TZCLImageList*) override {}
  void ThumbBarAddButtons(HWND, Integer, const TZCLThumbButton*) override {}
  void ThumbBarUpdateButtons(HWND, Integer, const TZCLThumbButton*) override {}

 private:
  // State and value arrive in separate calls while the host takes them together, so both are kept
  // and sent again whenever either changes.
  void Show() {
    TTaskbarHost* host = GetTaskbarHost();
    if (!host) return;
    // The entry has no running-without-end bar: an indeterminate state shows none.
    const bool visible = FState == TBPF_NORMAL || FState == TBPF_PAUSED || FState == TBPF_ERROR;
    host->SetProgress(visible, visible ? FFraction : 0, FState == TBPF_ERROR);
  }
  Integer FState = TBPF_NOPROGRESS;
  double FFraction = 0;
};

}  // namespace

TZCLTaskbarListFactory SetTaskbarListFactory(TZCLTaskbarListFactory Value) {
  // After the swap Value holds the previous factory, which is what the caller gets back.
  std::swap(Factory(), Value);
  return Value;
}

// ---- buttons -----------------------------------------------------------------------------------

void TZCLAeroPeekButton::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed(false);
}

void TZCLAeroPeekButton::SetHint(const String& Value) {
  if (FHint == Value) return;
  FHint = Value;
  Changed(false);
}

void TZCLAeroPeekButton::SetImageIndex(Integer Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed(false);
}

TZCLAeroPeekButtons::TZCLAeroPeekButtons(TZCLAeroPeek* AOwner)
    : TCollection(TZCLAeroPeekButton::StaticClass()), FOwner(AOwner) {}

void TZCLAeroPeekButtons::Update(TCollectionItem* Item) {
  inherited::Update(Item);
  // Item is not used: a change to one button rebuilds and sends the whole toolbar.
  if (FOwner) FOwner->UpdateButtons();
}

// ---- component ---------------------------------------------------------------------------------

TZCLAeroPeek::TZCLAeroPeek(TWinControl* AForm) : FForm(AForm) {
  FImages = Create<TZCLImageList>(static_cast<TComponent*>(nullptr));
  FImages->OnChange = TNotifyEvent(this, &TZCLAeroPeek::ImagesChange);
  FButtons = Create<TZCLAeroPeekButtons>(this);
  FPreviousWndProc = FForm->WindowProc;
  FForm->WindowProc = TDelegate<void(TMessage&)>(this, &TZCLAeroPeek::HookWndProc);
  // The choice is made once per component. A factory installed later does not affect this one, and
  // an installed factory takes precedence over the host.
  if (Factory())
    FTaskbarList = Factory()();
  else if (GetTaskbarHost())
    FTaskbarList = std::make_unique<THostTaskbarList>();
  // With a window already there, the taskbar notification may have passed before the hook was set,
  // so initialisation cannot wait for it.
  if (FForm->HandleAllocated()) DoInitialize();
}

TZCLAeroPeek::~TZCLAeroPeek() {
  FForm->WindowProc = FPreviousWndProc;
  FImages->OnChange = nullptr;
  FTaskbarList.reset();
  TZCLAeroPeekButtons* buttons = FButtons;
  // Cleared before the collection is freed: removing its items can call UpdateButtons, which
  // returns at once on a null FButtons.
  FButtons = nullptr;
  Free(buttons);
  Free(FImages);
}

void TZCLAeroPeek::HookWndProc(TMessage& Message) {
  // The high word marks a thumbnail click and the low word is the Id given in UpdateButtons, which
  // is the button's index: 0x18000002 is a click on button 2. The message is consumed here and
  // does not reach the previous procedure.
  if (Message.Msg == WM_COMMAND && HIWORD(Message.WParam) == THBN_CLICKED) {
    DoButtonClick(LOWORD(Message.WParam));
    Message.Result = 0;
    return;
  }
  FPreviousWndProc(Message);
  // Windows sends this message again when the taskbar is recreated. The new button has no toolbar,
  // which is why DoInitialize resets FButtonsAdded.
  if (GTaskbarButtonCreated != 0 && Message.Msg == GTaskbarButtonCreated) DoInitialize();
}

void TZCLAeroPeek::DoButtonClick(Integer Index) {
  if (OnButtonClick) OnButtonClick(this, Index);
}

void TZCLAeroPeek::DoInitialize() {
  FAvailable = false;
  FButtonsAdded = false;
  // FAvailable is still false during this event, so setters called by the handler only store their
  // values; the two updates below send the result once.
  if (OnInitialize) OnInitialize(this);
  FAvailable = IsAvailable();
  if (!FAvailable) return;
  UpdateProgress();
  UpdateButtons();
}

void TZCLAeroPeek::SetProgress(Int64 Position, Int64 Total) {
  if (FPosition == Position && FTotal == Total) return;
  FPosition = Position;
  FTotal = Total;
  UpdateProgress();
}

void TZCLAeroPeek::SetShowPlayingProgress(bool Value) {
  if (FShowPlayingProgress == Value) return;
  FShowPlayingProgress = Value;
  UpdateProgress();
}

void TZCLAeroPeek::SetShowStatusAsColor(bool Value) {
  if (FShowStatusAsColor == Value) return;
  FShowStatusAsColor = Value;
  UpdateProgress();
}

void TZCLAeroPeek::SetState(Byte Value) {
  if (FState == Value) return;
  FState = Value;
  UpdateProgress();
}

Integer TZCLAeroPeek::StateColor() const {
  switch (FState) {
    case 1:
      return TBPF_PAUSED;
    case 2:
      return TBPF_ERROR;
    default:
      return TBPF_NORMAL;
  }
}

void TZCLAeroPeek::UpdateProgress() {
  if (!FAvailable) return;
  HWND window = FForm->GetHandle();
  // Position 30 of 120 with state 1 and status colours on gives a paused bar at 30/120. Position 5
  // with total 0 is indeterminate if that option is on. With playing progress off but status
  // colours on, a full 100/100 bar serves purely as a colour.
  const bool hasProgress = FPosition > 0 || FTotal > 0;
  if (FShowPlayingProgress && hasProgress) {
    Integer state;
    if (FTotal == 0 && FIndeterminateWithoutTotal)
      state = TBPF_INDETERMINATE;
    else if (FShowStatusAsColor)
      state = StateColor();
    else
      state = FTotal != 0 ? TBPF_NORMAL : TBPF_NOPROGRESS;
    FTaskbarList->SetProgressState(window, state);
    // No value follows an indeterminate state, because on Windows a value would end that state.
    // Negative numbers are raised to 0 before the cast, which would otherwise turn them into huge
    // unsigned ones.
    if (state != TBPF_NOPROGRESS && state != TBPF_INDETERMINATE)
      FTaskbarList->SetProgressValue(window, UInt64(std::max<Int64>(FPosition, 0)), UInt64(std::max<Int64>(FTotal, 0)));
  } else if (FShowStatusAsColor && hasProgress) {
    FTaskbarList->SetProgressState(window, StateColor());
    FTaskbarList->SetProgressValue(window, 100, 100);
  } else {
    FTaskbarList->SetProgressState(window, TBPF_NOPROGRESS);
  }
}

void TZCLAeroPeek::UpdateButtons() {
  if (!FButtons || (!FButtonsAdded && FButtons->GetCount() == 0)) return;
  // Buttons past the limit are left out: with nine in the collection the first seven are sent.
  const Integer n = std::min(FButtons->GetCount(), MaxButtons);
  for (Integer i = 0; i < n; ++i) {
    auto* button = FButtons->GetItem<TZCLAeroPeekButton>(i);
    TZCLThumbButton& record = FThumbButtons[i];
    record = TZCLThumbButton();
    record.Mask = THB_BITMAP | THB_TOOLTIP | THB_FLAGS;
    record.Id = Cardinal(i);
    record.Bitmap = button->GetImageIndex();
    record.Tip = button->GetHint().substr(0, 260);
    record.Flags = button->GetEnabled() ? THBF_ENABLED : THBF_DISABLED;
  }
  if (!FAvailable) return;
  try {
    HWND window = FForm->GetHandle();
    FTaskbarList->ThumbBarSetImageList(window, FImages);
    if (FButtonsAdded) {
      FTaskbarList->ThumbBarUpdateButtons(window, n, FThumbButtons);
    } else {
      FTaskbarList->ThumbBarAddButtons(window, n, FThumbButtons);
      // Set only after the add call returns, so a refused add is tried again next time. Once it
      // has succeeded, changes go through the update call, since Windows accepts the add only once
      // for a taskbar button.
      FButtonsAdded = true;
    }
  } catch (const Exception&) {
    // The toolbar is decoration: a taskbar that refuses it changes nothing else.
  }
}

void TZCLAeroPeek::ImagesChange(TObject*) {
  // Skipped while the collection is inside BeginUpdate; its closing EndUpdate brings the toolbar
  // up to date through Update.
  if (FButtons && FButtons->GetUpdateCount() == 0) UpdateButtons();
}

void TZCLAeroPeek::ConfigLoad(TZCLIniFile* Ini, const String& Section) {
  // Loading goes through the setters, so a changed option redraws the progress at once. A missing
  // key counts as true.
  SetShowPlayingProgress(Ini->ReadBool(Section, u"ShowPlayingProgress", true));
  SetShowStatusAsColor(Ini->ReadBool(Section, u"ShowStatusAsColor", true));
}

void TZCLAeroPeek::ConfigSave(TZCLIniFile* Ini, const String& Section) {
  Ini->WriteBool(Section, u"ShowStatusAsColor", FShowStatusAsColor);
  Ini->WriteBool(Section, u"ShowPlayingProgress", FShowPlayingProgress);
}

void RegisterAeroPeekClasses() { GTaskbarButtonCreated = RegisterWindowMessage(u"TaskbarButtonCreated"); }
