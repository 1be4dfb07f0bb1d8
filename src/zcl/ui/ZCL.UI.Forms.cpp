/*
 * Gives forms DPI scaling, parent fonts, dialog keys, stored positions, localisation and
 * stay-on-top handling. The basic form listens for application settings and turns each DPI change
 * into one pass of ScaleForPPIRect, which freezes painting and alignment, lets the platform scale,
 * then reports through DPIChanged. The custom form builds on this with a style, padding, an owner
 * window and colours, and holds some updates back until its construction is complete. Stay-on-top
 * state is shared by the forms on the screen: window messages and modal loops call a refresh that
 * compares each custom form's wanted state with its window's real one.
 */
#include "zcl/ui/ZCL.UI.Forms.h"

#include <vector>

#include "os/OS.Desktop.h"
#include "os/OS.Input.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"

namespace {
// GetKeyState sets the high bit of its 16-bit result for a key that is down, so the value is
// negative. It reports the state as of the message being handled, which suits key handlers.
bool IsKeyPressed(int Key) { return GetKeyState(Key) < 0; }

// Depth first, with each control ahead of its own children and Control itself first.
// ScaleForPPIRect relies on this order: walked backwards, the list gives children before their
// parents.
void CollectControls(TWinControl* Control, std::vector<TControl*>& List) {
  List.push_back(Control);
  for (TControl* child : Control->GetControls()) {
    if (auto* windowed = dynamic_cast<TWinControl*>(child))
      CollectControls(windowed, List);
    else
      List.push_back(child);
  }
}

// The type test comes first, so GetOrdProp is reached only for a property that passed as boolean;
// any other case reads as false.
bool BoolProp(const TControl* Control, StringView Name) {
  const PPropInfo prop = TRTTI::GetPropInfo(Control, Name);
  return TRTTI::IsBooleanProp(prop) && GetOrdProp(Control, prop) != 0;
}

// The button Ctrl+Enter stands for: the default button, else one that closes with OK. The
// button classes live above this layer, so their published properties identify them.
TControl* FindConfirmButton(TWinControl* Form) {
  std::vector<TControl*> controls;
  CollectControls(Form, controls);
  TControl* ok = nullptr;
  for (TControl* c : controls) {
    if (c == Form) continue;
    if (BoolProp(c, u"Default")) return c;
    // The first OK button is only remembered, because a default button may still follow and takes
    // precedence. Enabled and visible states are not looked at here; DialogKey tests them before
    // it clicks.
    if (!ok) {
      const PPropInfo prop = TRTTI::GetPropInfo(c, u"ModalResult");
      if (TRTTI::IsPropType(prop, TypeInfo<TModalResult>()) && GetOrdProp(c, prop) == mrOk) ok = c;
    }
  }
  return ok;
}
}  // namespace

// ---- TZCLStyleForm ----------------------------------------------------------------------------

void TZCLStyleForm::DeclareProperties(TClassDeclaration<TZCLStyleForm>& D) {
  // The index is the slot passed to GetColor and SetColor, and must match the slot
  // InitializeResources fills. Textures count separately, so Glyphs is slot 0 as well.
  D.Property(u"ColorBorder1", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorBorder2", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorContent", 2, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorCaption", 3, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorCaptionInactive", 4, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorText", 5, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"Glyphs", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

// Ties each slot to a named resource. The numbers follow DeclareProperties: slot 4, for example,
// is published as ColorCaptionInactive and refers to the inactive caption text colour.
void TZCLStyleForm::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"Form.Colors.Border", false);
  GetColor(1)->InitializeAsRef(u"Form.Colors.BorderInactive", false);
  GetColor(2)->InitializeAsRef(u"Form.Colors.Background", false);
  GetColor(3)->InitializeAsRef(u"Form.Colors.CaptionText", false);
  GetColor(4)->InitializeAsRef(u"Form.Colors.CaptionTextInactive", false);
  GetColor(5)->InitializeAsRef(u"Form.Colors.Text", false);
  GetTexture(0)->InitializeDefault(u"Form.Textures.Glyphs");
}

// ---- TZCLBasicForm ----------------------------------------------------------------------------

TZCLBasicForm::TZCLBasicForm(TComponent* AOwner) : TForm(AOwner) {}

// Built once, on the first call, and chained to the inherited table, so a message not listed here
// is looked up there. Handlers pass a message on by calling InheritedMessage with that same
// inherited table.
const TMessageTable& TZCLBasicForm::MessageTable() {
  static const TMessageTable table(
      &inherited::MessageTable(),
      {VCL_MESSAGE(CM_DIALOGKEY, &TZCLBasicForm::CMDialogKey),
       VCL_MESSAGE(CM_PARENTFONTCHANGED, &TZCLBasicForm::CMParentFontChanged),
       VCL_MESSAGE(WM_DPICHANGED, &TZCLBasicForm::WMDpiChanged),
       VCL_MESSAGE(WM_SETTINGCHANGE, &TZCLBasicForm::WMSettingChange),
       VCL_MESSAGE(WM_SYSCOLORCHANGE, &TZCLBasicForm::WMSysColorChange)});
  return table;
}

void TZCLBasicForm::DeclareProperties(TClassDeclaration<TZCLBasicForm>& D) {
  D.Property(u"ClientHeight", &TZCLBasicForm::GetClientHeight, &TZCLBasicForm::SetClientHeight);
  D.Property(u"ClientWidth", &TZCLBasicForm::GetClientWidth, &TZCLBasicForm::SetClientWidth);
  D.Publish(u"ParentFont");
  D.Property(u"PixelsPerInch", &TZCLBasicForm::GetPixelsPerInch, &TZCLBasicForm::SetPixelsPerInch).NoDefault();
}

// While the form is being read, the stored value also becomes the current PPI, since the sizes in
// the stream belong to it. Later scaling then starts from the right base. Values below 1 do not
// touch FCurrentPPI.
void TZCLBasicForm::SetPixelsPerInch(Integer Value) {
  TCustomForm::SetPixelsPerInch(Value);
  if (Value >= 1 && GetComponentState().Contains(csReading)) FCurrentPPI = Value;
}

// Copies the font the form should inherit: the application's default font for a top-level form or
// in the designer, otherwise the parent's. The flag stops CMParentFontChanged from starting a
// second update while the font changes, and is cleared on an exception too.
void TZCLBasicForm::UpdateParentFont() {
  if (!GetParentFont() || FUpdatingParentFont) return;
  FUpdatingParentFont = true;
  try {
    TFont* font = GetFont();
    if (!GetParent() || GetComponentState().Contains(csDesigning)) {
      // The default font's height is at the system DPI; Assign alone would read it at the font's.
      TFont* source = TZCLApplication::GetDefaultFont();
      // The height is converted from the system DPI to the form's. A height of -15 at a system DPI
      // of 120 becomes -18 on a form at 144. With equal DPIs it is taken unchanged, which avoids
      // rounding.
      const Integer systemDPI = GetSystemDPI();
      font->Assign(source);
      font->SetHeight(systemDPI == GetCurrentPPI() ? source->GetHeight()
                                                    : ScaleByDPI(UnscaleByDPI(source->GetHeight(), systemDPI), GetCurrentPPI()));
    } else {
      font->Assign(GetParent()->GetFont());
    }
    // Changing a control's font turns ParentFont off, so it has to be switched on again after the
    // assignment.
    SetParentFont(true);
  } catch (...) {
    FUpdatingParentFont = false;
    throw;
  }
  FUpdatingParentFont = false;
}

// A zero WParam means the sender supplied no font, so the form finds it itself. Otherwise LParam
// carries a TFont pointer, whose content is copied under the same guard flag that UpdateParentFont
// uses.
void TZCLBasicForm::CMParentFontChanged(TMessage& Message) {
  if (!GetParentFont() || FUpdatingParentFont) return;
  if (!Message.WParam) {
    UpdateParentFont();
    return;
  }
  FUpdatingParentFont = true;
  try {
    GetFont()->Assign(reinterpret_cast<TFont*>(Message.LParam));
    SetParentFont(true);
  } catch (...) {
    FUpdatingParentFont = false;
    throw;
  }
  FUpdatingParentFont = false;
}

// During reading the value is only kept: properties read later, such as the border style, can
// still change the frame and with it the client area. Loaded applies it.
void TZCLBasicForm::SetClientHeight(Integer Value) {
  if (GetComponentState().Contains(csReading))
    FStreamedClientHeight = Value;
  else
    TControl::SetClientHeight(Value);
}

void TZCLBasicForm::SetClientWidth(Integer Value) {
  if (GetComponentState().Contains(csReading))
    FStreamedClientWidth = Value;
  else
    TControl::SetClientWidth(Value);
}

// Zero means that no client size was streamed, so the current one stays. The sizes are applied
// before the inherited Loaded, and the parent font is fetched last, when the form's properties are
// complete.
void TZCLBasicForm::Loaded() {
  if (FStreamedClientWidth > 0) TControl::SetClientWidth(FStreamedClientWidth);
  if (FStreamedClientHeight > 0) TControl::SetClientHeight(FStreamedClientHeight);
  FStreamedClientWidth = FStreamedClientHeight = 0;
  inherited::Loaded();
  UpdateParentFont();
}

// Listening starts first, so no later settings change is missed. A colour schema that was assigned
// before the form existed brings no notice, so it is applied here.
void TZCLBasicForm::AfterConstruction() {
  TZCLApplication::ListenerAdd(this);
  inherited::AfterConstruction();
  if (TZCLApplication::GetColorSchema().IsAssigned()) ApplyColorSchemaToComponents();
}

void TZCLBasicForm::BeforeDestruction() {
  inherited::BeforeDestruction();
  TZCLApplication::ListenerRemove(this);
}

// Scales the whole form to NewPPI; a value below 96 or equal to the current PPI does nothing.
// SuggestedRect is the window rectangle to use, or null when there is none. Each control hears
// WM_ZCL_SCALECHANGING before and WM_ZCL_SCALECHANGED after, also when scaling throws. The
// collected pointers are used again at the end, so handlers must not free these controls
// meanwhile.
void TZCLBasicForm::ScaleForPPIRect(Integer NewPPI, const TRect* SuggestedRect) {
  if (NewPPI < 96 || NewPPI == GetCurrentPPI()) return;
  HandleNeeded();
  std::vector<TControl*> controls;
  CollectControls(this, controls);
  for (TControl* c : controls) c->Perform(WM_ZCL_SCALECHANGING);
  // Only a visible form has its painting switched off: turning WM_SETREDRAW on again gives a
  // window the visible style, which would show a hidden form.
  const bool redrawOff = GetVisible() && !GetComponentState().Contains(csDesigning);
  if (redrawOff) SendMessage(GetHandle(), WM_SETREDRAW, 0, 0);
  DisableAlign();
  const TRect oldBounds = GetBoundsRect();
  const bool scaled = GetScaled();
  // Undoes the preparations on both the normal and the failing path. Alignment and painting are on
  // again before the controls are told, children before parents, and one full repaint replaces
  // what was suppressed.
  auto finish = [&] {
    SetScaled(scaled);
    DPIChanged();
    EnableAlign();
    Realign();
    if (redrawOff) SendMessage(GetHandle(), WM_SETREDRAW, 1, 0);
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) (*it)->Perform(WM_ZCL_SCALECHANGED);
    if (redrawOff) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
  };
  // The earlier value is put back rather than false, so that a nested call does not end the outer
  // one's scaling state. While the flag is set, ChangeScale hands its work to the inherited method
  // instead of coming back here.
  const bool outer = FScalingForPPI;
  try {
    SetScaled(true);
    FScalingForPPI = true;
    inherited::ScaleForPPIRect(NewPPI, SuggestedRect);
    FScalingForPPI = outer;
    // A maximised window keeps its size at a new scale, so the bounds changed by the scaling are
    // put back. With a suggested rectangle, that rectangle decides.
    if (!SuggestedRect && GetWindowState() == wsMaximized) SetBoundsRect(oldBounds);
  } catch (...) {
    FScalingForPPI = outer;
    finish();
    throw;
  }
  finish();
}

// Turns a ratio from outside into a target PPI, so that it takes the same path as a DPI change: at
// 96 PPI, M = 3 and D = 2 give 144. A zero D, or a call made from within the scaling, goes to the
// inherited method.
void TZCLBasicForm::ChangeScale(Integer M, Integer D, bool IsDpiChange) {
  if (FScalingForPPI || D == 0) {
    inherited::ChangeScale(M, D, IsDpiChange);
    return;
  }
  ScaleForPPIRect(MulDiv(GetCurrentPPI(), M, D), nullptr);
}

// Only a scaled top-level form outside the designer is touched; a form with a parent is left to
// its parent. Alignment is held across the call and released on an exception as well.
void TZCLBasicForm::ScaleForCurrentDPI() {
  DisableAlign();
  try {
    if (GetScaled() && !GetParent() && !GetComponentState().Contains(csDesigning))
      ScaleForPPIRect(TZCLApplication::GetTargetDPI(this), nullptr);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// A maximised top-level form only realigns its controls, so its window size is left alone. With
// AutoSize on, the inherited sizing still runs.
void TZCLBasicForm::AdjustSize() {
  if (!GetParent() && GetWindowState() == wsMaximized && !GetAutoSize()) {
    Realign();
    return;
  }
  inherited::AdjustSize();
}

// Flags is a bit set, and one notice can carry several changes. Scaling comes before the colours
// are handed out.
void TZCLBasicForm::ApplicationSettingsChanged(Byte Flags) {
  if ((Flags & ZCLAppChangeTargetDPI) && GetScaled() && !GetComponentState().Contains(csDesigning))
    ScaleForCurrentDPI();
  if (Flags & ZCLAppChangeColorSchema) ApplyColorSchemaToComponents();
}

namespace {

// The frame around a top-level form follows the application's dark mode.
void ApplyDarkFrame(TWinControl* Form) {
  // The test for a handle comes first because GetHandle would create one. A form without a window
  // gets its frame colour from DoShow instead.
  if (!Form->HandleAllocated() || Form->GetParent()) return;
  const BOOL dark = TZCLApplication::IsDarkMode() ? 1 : 0;
  DwmSetWindowAttribute(Form->GetHandle(), DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof dark);
}

}  // namespace

void TZCLBasicForm::DoShow() {
  inherited::DoShow();
  ScaleForCurrentDPI();
  if (dynamic_cast<TZCLCustomForm*>(this)) ApplyDarkFrame(this);
}

void TZCLBasicForm::AlignControls(TControl*, TRect& Rect) { ZCLOrderedAlign(this, Rect); }

// Walks the components the form owns, not its child controls, so non-visual components are reached
// too. Those without the colour schema interface are passed over.
void TZCLBasicForm::ApplyColorSchemaToComponents() {
  const TZCLColorSchema schema = TZCLApplication::GetColorSchema();
  for (Integer i = 0; i < GetComponentCount(); ++i) {
    IPtr<IZCLColorSchema> target;
    if (Supports(GetComponent(i), target)) target->ApplyColorSchema(schema);
  }
}

void TZCLBasicForm::CMDialogKey(TMessage& Message) {
  if (DialogKey(Message)) {
    Message.Result = 1;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLBasicForm::WMDpiChanged(TMessage& Message) {
  // A fixed target DPI holds whatever monitor the form is on.
  if (TZCLApplication::GetTargetDPI() != 0) {
    Message.Result = 0;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

// LParam may be null, or it names the area that changed; Windows sends "ImmersiveColorSet" when
// its light or dark colours change. The cached system DPI is dropped whatever the setting was.
void TZCLBasicForm::WMSettingChange(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  ResetSystemDPI();
  if (Message.LParam) {
    const auto* text = reinterpret_cast<const Char*>(Message.LParam);
    if (String(text) == u"ImmersiveColorSet") TZCLApplication::UpdateSystemSettings();
  }
}

void TZCLBasicForm::WMSysColorChange(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  TZCLApplication::UpdateSystemSettings();
}

// ---- TZCLCustomForm ---------------------------------------------------------------------------

TZCLCustomForm::TZCLCustomForm(TComponent* AOwner) : TZCLBasicForm(AOwner) {
  // 2 stands for a form under construction and AfterConstruction changes it to 1. Until then
  // PaddingChanged does not realign.
  FInitState = 2;
  FPadding = new TZCLPadding(0);
  FPadding->OnChange = TNotifyEvent(this, &TZCLCustomForm::PaddingChanged);
  FStyle = Create<TZCLStyleForm>(static_cast<TObject*>(this));
}

TZCLCustomForm::~TZCLCustomForm() {
  Free(FStyle);
  Free(FPadding);
}

const TMessageTable& TZCLCustomForm::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_RECREATEWND, &TZCLCustomForm::CMRecreateWnd),
                                    VCL_MESSAGE(CM_SHOWINGCHANGED, &TZCLCustomForm::CMShowingChanged),
                                    VCL_MESSAGE(CM_FONTCHANGED, &TZCLCustomForm::CMFontChanged),
                                    VCL_MESSAGE(WM_ENTERMENULOOP, &TZCLCustomForm::WMEnterMenuLoop),
                                    VCL_MESSAGE(WM_EXITMENULOOP, &TZCLCustomForm::WMExitMenuLoop),
                                    VCL_MESSAGE(WM_NCACTIVATE, &TZCLCustomForm::WMNCActivate)});
  return table;
}

// The state changes to 1 only after the inherited steps. Colour updates tied to initialisation
// were skipped until then, so colours and image lists are brought up to date once at the end.
void TZCLCustomForm::AfterConstruction() {
  SetDoubleBuffered(true);
  inherited::AfterConstruction();
  FInitState = 1;
  ApplyColors();
  UpdateImageLists();
}

// Finds an owner component for a dialog from a window handle. A form is replaced by its outermost
// parent form, and any other known control is returned as it is. A null handle or a window that
// belongs to no control gives Application.
TComponent* TZCLCustomForm::DialogOwner(HWND OwnerWindow) {
  TWinControl* control = OwnerWindow ? FindControl(OwnerWindow) : nullptr;
  if (auto* form = dynamic_cast<TCustomForm*>(control)) {
    if (TCustomForm* top = GetParentForm(form, true)) return top;
    return form;
  }
  if (control) return control;
  return Application;
}

void TZCLCustomForm::AssignPopupParent(TWinControl* Control) {
  if (!Control) {
    SetPopupMode(pmNone);
    return;
  }
  // A form cannot be its own popup parent, so a control on this very form, or one without a form,
  // selects the automatic mode.
  TCustomForm* form = GetParentForm(Control, true);
  if (form && form != this)
    SetPopupParent(form);
  else
    SetPopupMode(pmAuto);
}

// Without a window the value is only stored, and CreateParams uses it later. On a live window the
// style bit is changed in place, which avoids recreating the window; every value but stAlways
// clears it.
void TZCLCustomForm::SetShowInTaskBar(TShowInTaskbar Value) {
  if (FShowInTaskBar == Value) return;
  FShowInTaskBar = Value;
  if (!HandleAllocated() || GetComponentState().Contains(csDesigning)) return;
  LONG exStyle = GetWindowLong(GetHandle(), GWL_EXSTYLE);
  if (Value == stAlways)
    exStyle |= LONG(WS_EX_APPWINDOW);
  else
    exStyle &= ~LONG(WS_EX_APPWINDOW);
  SetWindowLong(GetHandle(), GWL_EXSTYLE, exStyle);
}

// The field is set before the refresh because Check reads it through IsStayOnTop. All forms are
// refreshed, since forms owned by this one take over its state.
void TZCLCustomForm::SetStayOnTop(bool Value) {
  if (FStayOnTop == Value) return;
  FStayOnTop = Value;
  TZCLStayOnTopHelper::Refresh();
  UpdateStayOnTop();
}

void TZCLCustomForm::UpdateImageLists() { TZCLImageListReplacer::UpdateImageLists(this, GetCurrentPPI()); }

// A form also counts as stay-on-top when its owner does, through the whole chain of owners. The
// popup owner has precedence, and FOwnerWindow is asked only if there is none.
bool TZCLCustomForm::IsStayOnTop() {
  if (FStayOnTop) return true;
  HWND owner = GetPopupOwnerWindow();
  if (!owner && FOwnerWindow) owner = FOwnerWindow;
  auto* form = dynamic_cast<TZCLCustomForm*>(owner ? FindControl(owner) : nullptr);
  return form && form != this && form->IsStayOnTop();
}

// claNone and claDefault mean that the style names no colour of its own, so the form's present
// colour stays.
void TZCLCustomForm::ApplyColors() {
  const TAlphaColor color = FStyle->GetColorContent()->GetValue();
  if (color != claNone && color != claDefault) SetColor(TAlphaColorHelper::ToColor(color));
}

// With the application minimised the form may still count as visible, and Show would then change
// nothing. Hiding it first makes Show a real change.
void TZCLCustomForm::ShowAndActivate() {
  if (TZCLApplication::IsMinimized()) SetVisible(false);
  Show();
  ForceForegroundWindow(GetHandle());
}

// Stores the restored rectangle, also for a maximised or minimised window. Only the size is freed
// from the DPI; the corner stays as it is. At 144 PPI a window of 900 by 600 at (200, 100) is
// written as (200, 100, 800, 500).
void TZCLCustomForm::SavePosition(TZCLIniFile* Ini) {
  if (!Ini || !HandleAllocated()) return;
  WINDOWPLACEMENT placement;
  GetWindowPlacement(GetHandle(), placement);
  const TRect normal = placement.rcNormalPosition;
  // For a minimised window the flag tells whether restoring it would maximise it, and that is the
  // state worth keeping.
  const bool maximized = GetWindowState() == wsMinimized ? (placement.flags & WPF_RESTORETOMAXIMIZED) != 0
                                                         : GetWindowState() == wsMaximized;
  const Integer ppi = GetCurrentPPI();
  const TRect stored(normal.Left, normal.Top, normal.Left + UnscaleByDPI(normal.Width(), ppi),
                     normal.Top + UnscaleByDPI(normal.Height(), ppi));
  const String section = GetConfigSection();
  Ini->WriteBool(section, u"WindowMaximized", maximized);
  Ini->WriteRect(section, u"WindowRect", stored);
}

void TZCLCustomForm::LoadPosition(TZCLIniFile* Ini) {
  if (!Ini) return;
  // While the counter is above zero, CMRecreateWnd discards requests, so the property changes
  // below do not recreate the window half way through. It is lowered on an exception too.
  ++FLoadingPosition;
  try {
    const String section = GetConfigSection();
    const bool resizable = GetBorderStyle() == bsSizeable || GetBorderStyle() == bsSizeToolWin;
    if (Ini->ExistsKey(section, u"WindowRect")) {
      const TRect stored = Ini->ReadRect(section, u"WindowRect");
      // A form with a fixed border keeps its current size and takes only the position. A resizable
      // one scales the stored size to its own PPI: 600 by 400 becomes 900 by 600 at 144.
      TPoint size(GetWidth(), GetHeight());
      if (resizable) size = ScalePointByDPI(TPoint(stored.Width(), stored.Height()), GetCurrentPPI());
      if (HandleAllocated() && !IsWindowVisible(GetHandle())) {
        WINDOWPLACEMENT placement;
        placement.rcNormalPosition = TRect(stored.Left, stored.Top, stored.Left + size.X, stored.Top + size.Y);
        SetWindowPlacement(GetHandle(), placement);
      }
      SetBounds(stored.Left, stored.Top, size.X, size.Y);
      // Any other position mode could move the form again when it is shown and undo the bounds
      // just set.
      SetPosition(poDesigned);
      SetDefaultMonitor(dmDesktop);
      const TRect monitor = GetMonitorBoundsAtPoint(TPoint(GetLeft(), GetTop()));
      const TRect bounds = GetBoundsRect();
      // The monitor is the one at the form's top left corner. If any edge lies outside it, for
      // example after a screen was removed, the form is moved into view.
      if (!(monitor.Contains(bounds.TopLeft()) && bounds.Right <= monitor.Right && bounds.Bottom <= monitor.Bottom &&
            bounds.Left >= monitor.Left && bounds.Top >= monitor.Top))
        MakeFullyVisible();
    }
    // Maximising comes last, so that the bounds set above remain the ones the window returns to.
    // The flag is read even if no rectangle was stored.
    if (resizable && Ini->ReadBool(section, u"WindowMaximized", false)) SetWindowState(wsMaximized);
  } catch (...) {
    --FLoadingPosition;
    throw;
  }
  --FLoadingPosition;
}

TZCLResource* TZCLCustomForm::GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) {
  return TZCLRootResourceCollection::GetResource(ID, ResourceClass, Sender);
}

// Resource notices can also come while the form is being built or destroyed; its style is applied
// only between those two phases.
void TZCLCustomForm::ResourceChanged(TObject*, TZCLResource*) {
  if (IsInitialized() && !GetComponentState().Contains(csDestroying)) ApplyColors();
}

// Returns true when the key is used up. Ctrl+Enter counts only in a modal form; Escape must come
// without Ctrl, Shift or Alt, and closes a non-modal form only if CanCloseByEscape agrees.
bool TZCLCustomForm::DialogKey(TMessage& Message) {
  const bool modal = GetFormState().Contains(fsModal);
  const bool ctrl = IsKeyPressed(VK_CONTROL), shift = IsKeyPressed(VK_SHIFT), alt = IsKeyPressed(VK_MENU);
  if (Message.WParam == VK_RETURN && ctrl && modal) {
    // As a click on the OK button: a disabled one does nothing, an enabled one runs its
    // handler (and the validation in it) rather than closing unchecked.
    if (TControl* button = FindConfirmButton(this)) {
      auto* windowed = dynamic_cast<TWinControl*>(button);
      // CanFocus covers the parents' state as well, but exists only for windowed controls; a
      // graphic button is judged by its own two properties. The key counts as used even when no
      // click follows.
      if (windowed ? windowed->CanFocus() : button->GetEnabled() && button->GetVisible()) button->Click();
    } else {
      SetModalResult(mrOk);
    }
    return true;
  }
  if (Message.WParam == VK_ESCAPE && !ctrl && !shift && !alt) {
    if (modal) {
      SetModalResult(mrCancel);
      return true;
    }
    if (CanCloseByEscape()) {
      Close();
      return true;
    }
  }
  return false;
}

// The style gets its new DPI before the colours are read from it, and the image lists are then
// chosen for the same PPI. ScaleForPPIRect calls this at the end of each scaling.
void TZCLCustomForm::DPIChanged() {
  inherited::DPIChanged();
  FStyle->SetTargetDPI(GetCurrentPPI());
  if (IsInitialized()) ApplyColors();
  UpdateImageLists();
}

void TZCLCustomForm::ApplicationSettingsChanged(Byte Flags) {
  inherited::ApplicationSettingsChanged(Flags);
  if (Flags & ZCLAppChangeDarkMode) {
    ApplyDarkFrame(this);
    UpdateImageLists();
  }
}

// An explicit owner window overrides the platform's choice, and the main form is only the last
// resort. It must already have a handle, so that creating this window does not force the creation
// of that one. Child windows keep their inherited parameters.
void TZCLCustomForm::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  if (GetParent() || GetParentWindow()) return;
  if (FShowInTaskBar == stAlways) Params.ExStyle |= WS_EX_APPWINDOW;
  if (FOwnerWindow) {
    Params.WndParent = FOwnerWindow;
  } else if (!Params.WndParent && Application && Application->GetMainForm() && Application->GetMainForm() != this &&
             Application->GetMainForm()->HandleAllocated()) {
    // A form the platform gave no owner (no popup parent) belongs to the main form: it stays
    // above the main form on the desktop.
    Params.WndParent = Application->GetMainForm()->GetHandle();
  }
}

// Takes the padding, scaled to the current PPI, off what the inherited method leaves, so that
// aligned controls keep clear of the edges.
void TZCLCustomForm::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  const TRect padding = FPadding->GetScaledRect(GetCurrentPPI());
  Rect.Left += padding.Left;
  Rect.Top += padding.Top;
  Rect.Right -= padding.Right;
  Rect.Bottom -= padding.Bottom;
}

// A cursor message that HandleSetCursor deals with ends here. For the others the refresh follows
// the inherited handling, when the window has reached its new state. The refresh itself can cause
// WM_WINDOWPOSCHANGED; GRefreshing stops that from looping.
void TZCLCustomForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SETCURSOR && HandleAllocated() && HandleSetCursor(this, Message)) return;
  inherited::WndProc(Message);
  switch (Message.Msg) {
    case WM_ACTIVATE:
    case WM_SHOWWINDOW:
      TZCLStayOnTopHelper::Refresh();
      break;
    case WM_WINDOWPOSCHANGED:
      if (GetVisible()) TZCLStayOnTopHelper::Refresh();
      break;
    default:
      break;
  }
}

void TZCLCustomForm::CMRecreateWnd(TMessage& Message) {
  // The request is dropped, not postponed: LoadPosition relies on the window staying the same
  // throughout.
  if (FLoadingPosition > 0) return;
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomForm::CMFontChanged(TMessage& Message) {
  if (IsInitialized()) ApplyColors();
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomForm::CMShowingChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // Centring on a form near a screen edge can leave part of this one outside, so it is moved into
  // view once it is shown.
  if ((GetPosition() == poMainFormCenter || GetPosition() == poOwnerFormCenter) && GetVisible()) MakeFullyVisible();
}

// A counter rather than a flag, since menu loops can nest. WMNCActivate keeps the caption active
// as long as it is above zero.
void TZCLCustomForm::WMEnterMenuLoop(TMessage& Message) {
  ++FMenuLoopCount;
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomForm::WMExitMenuLoop(TMessage& Message) {
  // An exit without a matching enter must not take the count below zero, or the next loop would go
  // unnoticed.
  if (FMenuLoopCount > 0) --FMenuLoopCount;
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomForm::WMNCActivate(TMessage& Message) {
  // While a menu or popup runs over the form, its caption stays active.
  if (FMenuLoopCount > 0 && Message.WParam == 0) Message.WParam = 1;
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomForm::PaddingChanged(TObject*) {
  if (FInitState == 1) Realign();
}

void TZCLForm::DeclareProperties(TClassDeclaration<TZCLForm>& D) {
  D.Property(u"Padding", &TZCLForm::GetPadding, &TZCLForm::SetPadding);
  D.Property(u"ShowInTaskBar", &TZCLForm::GetShowInTaskBar, &TZCLForm::SetShowInTaskBar).Default(stDefault);
  D.Property(u"StayOnTop", &TZCLForm::GetStayOnTop, &TZCLForm::SetStayOnTop).Default(false);
}

// ---- TZCLLocalizableForm ----------------------------------------------------------------------

const TMessageTable& TZCLLocalizableForm::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_ZCL_LANGUAGECHANGED, &TZCLLocalizableForm::CMLanguageChanged)});
  return table;
}

void TZCLLocalizableForm::AfterConstruction() {
  inherited::AfterConstruction();
  LocalizeForm();
}

// The present caption serves as the fallback, so a language without a Caption entry leaves the
// title as it was. This runs after construction and again at each language change.
void TZCLLocalizableForm::LocalizeForm() {
  const String section = GetLocalizedSection();
  SetCaption(LangGet(section, u"Caption", GetCaption()));
  LangApplyTo(section, this);
}

String TZCLLocalizableForm::GetLocalizedText(const String& Key) { return LangGet(GetLocalizedSection(), Key, u""); }

String TZCLLocalizableForm::GetLocalizedTextPart(const String& Key, Integer Index) {
  return LangExtractPart(GetLocalizedText(Key), Index);
}

void TZCLLocalizableForm::CMLanguageChanged(TMessage& Message) {
  LocalizeForm();
  Message.Result = 0;
}

// ---- stay-on-top helper -----------------------------------------------------------------------

namespace {
bool GStayOnTopHooked = false;
// The application's handlers from before the hook. TModalWatch calls them first, and Finalize puts
// them back.
TNotifyEvent GPreviousModalBegin;
TNotifyEvent GPreviousModalEnd;

// Check lowers most stay-on-top forms while a modal loop runs, so the start and the end of such a
// loop each need a refresh.
struct TModalWatch {
  void Begin(TObject* Sender) {
    if (GPreviousModalBegin) GPreviousModalBegin(Sender);
    TZCLStayOnTopHelper::Refresh();
  }
  void End(TObject* Sender) {
    if (GPreviousModalEnd) GPreviousModalEnd(Sender);
    TZCLStayOnTopHelper::Refresh();
  }
} GModalWatch;

// Installed once, when Check first has to raise a form. A second call would save the watch's own
// handlers as the previous ones and make them call themselves, which the flag prevents.
void HookModalLoops() {
  if (GStayOnTopHooked || !Application) return;
  GStayOnTopHooked = true;
  GPreviousModalBegin = Application->OnModalBegin;
  GPreviousModalEnd = Application->OnModalEnd;
  Application->OnModalBegin = TNotifyEvent(&GModalWatch, &TModalWatch::Begin);
  Application->OnModalEnd = TNotifyEvent(&GModalWatch, &TModalWatch::End);
}

bool GRefreshing = false;
}  // namespace

// Check moves windows, which sends messages whose handlers call Refresh again; the flag makes
// those inner calls return at once. It is cleared on an exception, as otherwise no later refresh
// would run.
void TZCLStayOnTopHelper::Refresh() {
  if (!Screen || GRefreshing) return;
  GRefreshing = true;
  try {
    // Runs backwards and tests the index again, because handlers run by Check can remove forms
    // from the screen's list during the loop.
    for (Integer i = Screen->GetFormCount() - 1; i >= 0; --i)
      if (i < Screen->GetFormCount())
        if (auto* form = dynamic_cast<TZCLCustomForm*>(Screen->GetForms(i))) Check(form);
  } catch (...) {
    GRefreshing = false;
    throw;
  }
  GRefreshing = false;
}

// Brings one window's topmost state in line with the form. Hidden windows, forms in the designer
// and times when a menu loop is active are left alone.
void TZCLStayOnTopHelper::Check(TZCLCustomForm* Form) {
  if (!Form->HandleAllocated() || !IsWindowVisible(Form->GetHandle()) ||
      Form->GetComponentState().Contains(csDesigning) || TZCLMenuLoop::IsActive())
    return;
  const bool modal = Application && Application->GetModalLevel() > 0;
  // The fsStayOnTop style holds at all times, while StayOnTop gives way during a modal loop so
  // that the form does not cover the dialog. With a modal level of 1, a form that has only
  // StayOnTop set yields false here.
  const bool wanted = Form->GetFormStyle() == fsStayOnTop || (!modal && Form->IsStayOnTop());
  const bool topmost = (GetWindowLong(Form->GetHandle(), GWL_EXSTYLE) & LONG(WS_EX_TOPMOST)) != 0;
  if (wanted == topmost) return;
  if (wanted) HookModalLoops();
  // Only the place in the window order changes: position, size, activation and the owner's place
  // stay as they are. The zeros are ignored because of the flags.
  SetWindowPos(Form->GetHandle(), wanted ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// Does nothing if the hook was never installed. The saved handlers are cleared afterwards, so no
// reference to their objects remains and a later hook starts afresh.
void TZCLStayOnTopHelper::Finalize() {
  if (!GStayOnTopHooked) return;
  GStayOnTopHooked = false;
  if (Application) {
    Application->OnModalBegin = GPreviousModalBegin;
    Application->OnModalEnd = GPreviousModalEnd;
  }
  GPreviousModalBegin = nullptr;
  GPreviousModalEnd = nullptr;
}

// Windows may refuse to change the foreground window; the focus is requested in either case.
// SetFocus works only for windows of the calling thread.
void ForceForegroundWindow(HWND Window) {
  if (!Window) return;
  SetForegroundWindow(Window);
  SetFocus(Window);
}

void RegisterFormClasses() {
  RegisterPropertiesLazily<TZCLStyleForm>();
  RegisterPropertiesLazily<TZCLForm>();
}
