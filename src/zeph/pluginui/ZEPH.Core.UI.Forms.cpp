/*
 * Gives a plugin a window of its own and reports that window's life back to it. The wrapper
 * creates the form through CreateForPlugin and hooks its delegates, so that form events become
 * calls on the plugin's events handler. It holds itself in FSelf from ComponentCreated until
 * FormDestroy, and so outlives any references the plugin drops. Closing and releasing meet in
 * DoRelease; under a modal loop that only sets FReleasePending, and ShowModal finishes the release
 * once the loop has ended.
 */
#include "zeph/pluginui/ZEPH.Core.UI.Forms.h"

#include <algorithm>

#include "os/OS.Icons.h"
#include "os/OS.Windows.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Messages.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

// ---- form -----------------------------------------------------------------------------------------

void TZEPHUIForm::DeclareProperties(TClassDeclaration<TZEPHUIForm>& D) {
  D.Property(u"CloseByEscape", &TZEPHUIForm::GetCloseByEscape, &TZEPHUIForm::SetCloseByEscape).Default(false);
  D.Property(u"Style", &TZEPHUIForm::GetStyleValue);
  D.Property(u"BorderWidth", &TZEPHUIForm::GetBorderWidth, &TZEPHUIForm::SetBorderWidth).Default(0);
}

TZEPHUIForm* TZEPHUIForm::CreateForPlugin(HWND OwnerWindow, Integer Flags) {
  TObjectHolder<TZEPHUIForm> form(TCustomForm::CreateNew<TZEPHUIForm>(nullptr));
  // CreateParams reads both fields when the window is created, so they are stored first.
  form->FOwnerWindow = OwnerWindow;
  form->FFlags = Flags;
  // FindControl gives null for a window that belongs to no control; the form then stays without a
  // parent and CreateParams ties it to the raw handle.
  if ((Flags & ZEPH_UI_FORM_EMBEDDED) && OwnerWindow)
    if (TWinControl* host = FindControl(OwnerWindow)) form->SetParent(host);
  form->SetBounds(form->GetLeft(), form->GetTop(), 320, 240);
  // A negative height asks for a character height without the internal leading; at 192 DPI the 11
  // units become -22. A form that reports no DPI counts as 96.
  form->GetFont()->SetHeight(-ScaleByDPI(11, form->GetPixelsPerInch() ? form->GetPixelsPerInch() : 96));
  return form.Release();
}

Integer TZEPHUIForm::GetStyleValue() const { return TZCLApplication::IsDarkMode() ? 1 : 0; }

void TZEPHUIForm::LocalizeForm() {
  // The inherited pass runs first, so it does not overwrite texts the plugin sets in its handler.
  TZCLLocalizableForm::LocalizeForm();
  if (OnLocalized) OnLocalized(this);
}

Integer TZEPHUIForm::GetBorderWidth() const {
  const Integer dpi = GetPixelsPerInch() > 0 ? GetPixelsPerInch() : 96;
  // MulDiv rounds to the nearest whole number. At 144 DPI a width of 5 is stored as 7.5 rounded to
  // 8 pixels, and reads back as 5.33 rounded to 5.
  return MulDiv(FBorderPixels, 96, dpi);
}

void TZEPHUIForm::SetBorderWidth(Integer Value) {
  const Integer dpi = GetPixelsPerInch() > 0 ? GetPixelsPerInch() : 96;
  const Integer pixels = std::max(0, MulDiv(Value, dpi, 96));
  if (pixels == FBorderPixels) return;
  FBorderPixels = pixels;
  Realign();
}

void TZEPHUIForm::DoShow() {
  TZCLLocalizableForm::DoShow();
  LocalizeForm();
}

void TZEPHUIForm::ApplicationSettingsChanged(Byte Flags) {
  TZCLLocalizableForm::ApplicationSettingsChanged(Flags);
  if ((Flags & (ZCLAppChangeDarkMode | ZCLAppChangeColorSchema)) && OnStyleChanged) OnStyleChanged(this);
}

void TZEPHUIForm::AlignControls(TControl* AControl, TRect& Rect) {
  // Shrinking the rectangle before the inherited call keeps aligned children off the edges: with 8
  // pixels, a 320 x 240 area becomes 304 x 224.
  Rect.Inflate(-FBorderPixels, -FBorderPixels);
  TZCLLocalizableForm::AlignControls(AControl, Rect);
}

void TZEPHUIForm::Notification(TComponent* AComponent, TOperation Operation) {
  TZCLLocalizableForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent->GetOwner() == this) TZCLObjectLinks::Release(AComponent);
}

void TZEPHUIForm::CreateParams(TCreateParams& Params) {
  TZCLLocalizableForm::CreateParams(Params);
  // This is the case where the host window has no control of its own. WS_POPUP has to go because
  // Windows does not allow it together with WS_CHILD.
  if ((FFlags & ZEPH_UI_FORM_EMBEDDED) && !GetParent() && FOwnerWindow) {
    Params.Style = (Params.Style & ~WS_POPUP) | WS_CHILD | WS_GROUP | WS_TABSTOP;
    Params.WndParent = FOwnerWindow;
  }
}

void TZEPHUIForm::ScaleForPPI(Integer NewPPI) {
  const Integer current = GetPixelsPerInch();
  // Alignment is held back until the border, the controls and the plugin's own changes are all at
  // the new DPI. DisableAlign needs a matching EnableAlign, so the throwing path has one too.
  DisableAlign();
  try {
    // From 144 to 192 DPI, 8 pixels become 10.67, rounded to 11.
    if (current > 0 && NewPPI > 0) FBorderPixels = MulDiv(FBorderPixels, NewPPI, current);
    TZCLLocalizableForm::ScaleForPPI(NewPPI);
    if (OnDPIChange) OnDPIChange(this, NewPPI, current);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TZEPHUIForm::PaintWindow(HDC DC) {
  TZCLLocalizableForm::PaintWindow(DC);
  if (!OnPaint) return;
  TCanvas canvas;
  // The DC is only lent, so it is taken out of the canvas on both the normal and the throwing path
  // before the canvas is destroyed.
  canvas.SetHandle(DC);
  try {
    OnPaint(this, &canvas, GetClientRect());
  } catch (...) {
    canvas.SetHandle(nullptr);
    throw;
  }
  canvas.SetHandle(nullptr);
}

// ---- wrapper --------------------------------------------------------------------------------------

TZEPHUIFormControl::TZEPHUIFormControl(IZEPHString* Name, IInterface* EventsHandler, HWND OwnerWindow, Integer Flags)
    : TZEPHUIWinControl(EventsHandler, nullptr),
      FName(PluginStringText(Name)),
      FOwnerWindow(OwnerWindow),
      FFlags(Flags) {}

TComponent* TZEPHUIFormControl::CreateComponent(TComponent*) {
  return TZEPHUIForm::CreateForPlugin(FOwnerWindow, FFlags);
}

void TZEPHUIFormControl::ComponentCreated() {
  TZEPHUIWinControl::ComponentCreated();
  TZEPHUIForm* form = AsForm();
  form->SetSectionName(FName);
  form->SetDoubleBuffered(true);
  form->SetShowHint(true);
  if (FFlags & ZEPH_UI_FORM_EMBEDDED) form->SetBorderStyle(bsNone);
  form->SetPosition(FOwnerWindow ? poOwnerFormCenter : poScreenCenter);
  // Border icons, border style and icon are not mapped, as the DoGetValue and DoSetValue methods
  // below convert them by hand.
  MapProperty(ZEPH_UI_FORM_PROP_CAPTION, u"Caption", form);
  MapProperty(ZEPH_UI_FORM_PROP_CLOSE_BY_ESCAPE, u"CloseByEscape", form);
  MapProperty(ZEPH_UI_FORM_PROP_BORDER_WIDTH, u"BorderWidth", form);
  MapProperty(ZEPH_UI_FORM_PROP_SHOW_IN_TASKBAR, u"ShowInTaskBar", form);
  MapProperty(ZEPH_UI_FORM_PROP_STYLE, u"Style", form);
  // Taken before OnCreated, so a plugin that takes and drops a reference inside its handler does
  // not destroy the wrapper.
  FSelf = AsSender();
  if (auto events = Events<IZEPHUIFormEvents>()) events->OnCreated(this);
}

void TZEPHUIFormControl::BindEvents() {
  TZEPHUIWinControl::BindEvents();
  TZEPHUIForm* form = AsForm();
  form->OnActivate = TNotifyEvent(this, &TZEPHUIFormControl::FormActivate);
  form->OnDeactivate = TNotifyEvent(this, &TZEPHUIFormControl::FormDeactivate);
  form->OnCloseQuery = TCloseQueryEvent(this, &TZEPHUIFormControl::FormCloseQuery);
  form->OnDestroy = TNotifyEvent(this, &TZEPHUIFormControl::FormDestroy);
  form->OnShortCut = TShortCutEvent(this, &TZEPHUIFormControl::FormShortCut);
  form->OnLocalized = TNotifyEvent(this, &TZEPHUIFormControl::FormLocalized);
  form->OnDPIChange = decltype(form->OnDPIChange)(this, &TZEPHUIFormControl::FormDPIChange);
  form->OnStyleChanged = TNotifyEvent(this, &TZEPHUIFormControl::FormStyleChanged);
  form->OnPaint = decltype(form->OnPaint)(this, &TZEPHUIFormControl::FormPaint);
}

void TZEPHUIFormControl::UnbindEvents() {
  TZEPHUIWinControl::UnbindEvents();
  TZEPHUIForm* form = AsForm();
  // The form may already be gone. Otherwise the delegates set in BindEvents are cleared, as they
  // point at this wrapper and must not outlive it.
  if (!form) return;
  form->OnActivate = nullptr;
  form->OnDeactivate = nullptr;
  form->OnCloseQuery = nullptr;
  form->OnDestroy = nullptr;
  form->OnShortCut = nullptr;
  form->OnLocalized = nullptr;
  form->OnDPIChange = nullptr;
  form->OnStyleChanged = nullptr;
  form->OnPaint = nullptr;
}

void TZEPHUIFormControl::FormPaint(TObject*, TCanvas* Canvas, const TRect& Rect) {
  TZEPHUICustomDraw::Draw(AsSender(), GetEventsHandler(), Canvas, Rect);
}

void TZEPHUIFormControl::FormStyleChanged(TObject*) {
  if (auto events = Events<IZEPHUIFormEvents3>()) events->OnStyleChanged(this, AsForm()->GetStyleValue());
}

void TZEPHUIFormControl::FormActivate(TObject*) {
  if (auto events = Events<IZEPHUIFormEvents>()) events->OnActivated(this);
}

void TZEPHUIFormControl::FormDeactivate(TObject*) {
  if (auto events = Events<IZEPHUIFormEvents>()) events->OnDeactivated(this);
}

void TZEPHUIFormControl::FormCloseQuery(TObject*, bool& CanClose) {
  // The plugin asked for the release itself: asking it again could keep the modal loop alive.
  if (FReleasePending) return;
  auto events = Events<IZEPHUIFormEvents>();
  if (!events) return;
  LongBool answer = CanClose ? LongTrue : LongFalse;
  events->OnCloseQuery(this, answer);
  // Postponed, because the form is still in the middle of closing. For a modal form this only
  // marks the release, and CanClose stays true so the loop can end; otherwise the release is
  // posted and CanClose turns false.
  if (answer) DoRelease(true);
  // A form that is not modal is released rather than hidden.
  CanClose = answer && AsForm() && AsForm()->GetFormState().Contains(fsModal);
}

void TZEPHUIFormControl::FormDestroy(TObject*) {
  // The self-reference goes last: it may be the wrapper's last one.
  IPtr<IInterface> self = std::move(FSelf);
  // The plugin is told while the wrapper still has its form. Detach follows even when the handler
  // throws, because the form is going either way.
  try {
    if (auto events = Events<IZEPHUIFormEvents>()) events->OnDestroyed(this);
  } catch (...) {
    Detach();
    throw;
  }
  Detach();
}

void TZEPHUIFormControl::FormShortCut(TMessage& Msg, bool& Handled) {
  auto events = Events<IZEPHUIFormEvents>();
  if (!events) return;
  LongBool handled = Handled ? LongTrue : LongFalse;
  events->OnShortCut(this, Word(Msg.WParam), ShiftStateToModifiers(KeyDataToShiftState(Msg.LParam)), handled);
  // The plugin can claim the key but cannot take back a claim made before it.
  if (handled) Handled = true;
}

void TZEPHUIFormControl::FormLocalized(TObject*) {
  if (auto events = Events<IZEPHUIFormEvents>()) events->OnLocalize(this);
}

void TZEPHUIFormControl::FormDPIChange(TObject*, Integer NewDPI, Integer CurrentDPI) {
  if (auto events = Events<IZEPHUIFormEvents2>()) events->OnDPIChanged(this, NewDPI, CurrentDPI);
}

HRESULT TZEPHUIFormControl::Close() {
  return Checked([&] {
    // S_OK means that closing was asked for; the plugin may still refuse it in FormCloseQuery.
    AsForm()->Close();
    return S_OK;
  });
}

HRESULT TZEPHUIFormControl::GetFocusedControl(IPtr<IZEPHUIWinControl>& Control) {
  Control = nullptr;
  return Checked([&] {
    TWinControl* active = AsForm()->GetActiveControl();
    if (!active) return E_FAIL;
    void* obj = nullptr;
    if (TZEPHCoreAdaptersMap::QueryAdapter(active, IIDOf<IZEPHUIWinControl>(), &obj) < 0 || !obj) return E_NOINTERFACE;
    Control = IPtr<IZEPHUIWinControl>::Adopt(static_cast<IZEPHUIWinControl*>(obj));
    return S_OK;
  });
}

HRESULT TZEPHUIFormControl::Localize() {
  return Checked([&] {
    AsForm()->LocalizeForm();
    return S_OK;
  });
}

HRESULT TZEPHUIFormControl::Release(LongBool Postpone) {
  return Checked([&] { return DoRelease(Postpone != 0); });
}

HRESULT TZEPHUIFormControl::DoRelease(bool Postpone) {
  TZEPHUIForm* form = AsForm();
  if (form->GetFormState().Contains(fsModal)) {
    // Freeing the form now would pull it from under its running modal loop. The loop is ended
    // instead, with mrCancel unless a result is already chosen, and ShowModal does the release.
    FReleasePending = true;
    if (form->GetModalResult() == mrNone) form->SetModalResult(mrCancel);
  } else if (Postpone || (form->HandleAllocated() && form->GetVisible())) {
    // Release posts a message, so the form is freed only after the current handler has returned.
    form->Release();
  } else {
    // FormDestroy runs inside this call and drops FSelf, so the wrapper itself may be gone
    // afterwards; no member may be used past this point.
    Free(form);
  }
  return S_OK;
}

Integer TZEPHUIFormControl::ShowModal() {
  HRESULT r = S_OK;
  if (!CheckAccess(r)) return -1;
  // The form may go while its loop runs.
  IPtr<IInterface> keep = AsSender();
  try {
    const Integer result = AsForm()->ShowModal();
    // FObject is null if the form was detached during the loop. The form is no longer modal here,
    // so DoRelease takes the posting branch.
    if (FReleasePending && FObject) {
      FReleasePending = false;
      DoRelease(true);
    }
    return result;
  } catch (...) {
    return -1;
  }
}

HRESULT TZEPHUIFormControl::DoSetPlacement(const TZEPHUIPlacement& Placement) {
  const HRESULT r = TZEPHUIWinControl::DoSetPlacement(Placement);
  // Centring on show would otherwise override the bounds the plugin has just set.
  if (r == S_OK) AsForm()->SetPosition(poDesigned);
  return r;
}

namespace {
// Border styles in the order plugins number them.
constexpr TFormBorderStyle KBorderStyles[] = {bsSizeable, bsSingle, bsDialog, bsToolWindow, bsSizeToolWin, bsNone};
constexpr struct {
  TBorderIcon Icon;
  Integer Bit;
} KBorderIcons[] = {{biSystemMenu, 1}, {biMinimize, 2}, {biMaximize, 4}};
}  // namespace

void TZEPHUIFormControl::DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) {
  TZEPHUIForm* form = AsForm();
  switch (PropertyID) {
    case ZEPH_UI_FORM_PROP_BORDER_ICONS:
      Value = 0;
      for (const auto& i : KBorderIcons)
        if (form->GetBorderIcons().Contains(i.Icon)) Value |= i.Bit;
      return;
    case ZEPH_UI_FORM_PROP_BORDER_STYLE:
      Value = 0;
      for (Integer i = 0; i < Integer(std::size(KBorderStyles)); ++i)
        if (KBorderStyles[i] == form->GetBorderStyle()) Value = i;
      return;
    case ZEPH_UI_FORM_PROP_ICON:
      // Icon handles carry 32 significant bits even in 64-bit Windows programs, so the narrowing
      // loses nothing.
      Value = Integer(reinterpret_cast<intptr_t>(form->GetIcon()->GetHandle()));
      return;
    default:
      TZEPHUIWinControl::DoGetValueAsInt32(PropertyID, Value, Result);
  }
}

void TZEPHUIFormControl::DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) {
  TZEPHUIForm* form = AsForm();
  switch (PropertyID) {
    case ZEPH_UI_FORM_PROP_BORDER_ICONS: {
      // Starting from the current set keeps icons that the table does not list. Value 5 sets
      // system menu and maximize and clears minimize.
      TBorderIcons icons = form->GetBorderIcons();
      for (const auto& i : KBorderIcons) {
        if (Value & i.Bit)
          icons.Include(i.Icon);
        else
          icons.Exclude(i.Icon);
      }
      form->SetBorderIcons(icons);
      return;
    }
    case ZEPH_UI_FORM_PROP_BORDER_STYLE:
      // Values 0 to 5 pick from the table, so 2 gives bsDialog; 6 or -1 gives bsSizeable.
      form->SetBorderStyle(Value >= 0 && Value < Integer(std::size(KBorderStyles)) ? KBorderStyles[Value] : bsSizeable);
      return;
    case ZEPH_UI_FORM_PROP_ICON: {
      // The plugin keeps its handle; the form takes a copy.
      HICON handle = reinterpret_cast<HICON>(intptr_t(Value));
      form->GetIcon()->SetHandle(handle ? CopyIcon(handle) : nullptr);
      return;
    }
    default:
      TZEPHUIWinControl::DoSetValueAsInt32(PropertyID, Value, Result);
  }
}

void TZEPHUIFormControl::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID == ZEPH_UI_FORM_PROP_ICON) {
    Result = LoadIconFromObject(AsForm()->GetIcon(), Value);
    return;
  }
  TZEPHUIWinControl::DoSetValueAsObject(PropertyID, Value, Result);
}

void RegisterPluginFormClasses() { RegisterPropertiesLazily<TZEPHUIForm>(); }
