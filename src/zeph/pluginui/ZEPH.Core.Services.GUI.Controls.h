#pragma once
// The control wrappers plugins build their forms from: one wrapper class per kind of control,
// each creating its component, mapping the plugin's property identifiers onto the component's
// published properties and passing the component's events on to the plugin's events handler.
// No member lets an exception reach the plugin: errors answer E_UNEXPECTED, counts -1.

#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Slider.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Splitter.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.FormattedLabel.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/controls/ZCL.UI.ScrollBox.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/pluginui/ZEPH.Core.UI.h"
#include "zcl/ui/ZCL.UI.Forward.h"

// ---- plugin interfaces ----------------------------------------------------------------------------

struct IZEPHUIButton : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUIButton, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0130}")
  // Opens the drop-down menu below the button; E_FAIL without one.
  virtual HRESULT DropDown() = 0;
};

struct IZEPHUIBBCBox : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUIBBCBox, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0131}")
};

struct IZEPHUIBevel : virtual IZEPHUIControl {
  RTL_INTERFACE(IZEPHUIBevel, IZEPHUIControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0132}")
};

struct IZEPHUIBrandBox : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUIBrandBox, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0133}")
};

struct IZEPHUICategory : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUICategory, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0134}")
};

struct IZEPHUICheckBox : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUICheckBox, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0135}")
};

struct IZEPHUIRadioBox : virtual IZEPHUICheckBox {
  RTL_INTERFACE(IZEPHUIRadioBox, IZEPHUICheckBox, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0136}")
};

struct IZEPHUIGroupBox : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUIGroupBox, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0137}")
};

struct IZEPHUIPanel : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUIPanel, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0138}")
};

struct IZEPHUILabel : virtual IZEPHUIControl {
  RTL_INTERFACE(IZEPHUILabel, IZEPHUIControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0139}")
};

struct IZEPHUIValidationLabel : virtual IZEPHUILabel {
  RTL_INTERFACE(IZEPHUIValidationLabel, IZEPHUILabel, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D013A}")
};

struct IZEPHUIProgressBar : virtual IZEPHUIControl {
  RTL_INTERFACE(IZEPHUIProgressBar, IZEPHUIControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D013B}")
};

struct IZEPHUIScrollBox : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUIScrollBox, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D013C}")
  // Scrolls a control inside the box into view; null scrolls nothing.
  virtual HRESULT MakeVisible(IInterface* Control) = 0;
};

struct IZEPHUISlider : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUISlider, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D013D}")
};

struct IZEPHUISpinEdit : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUISpinEdit, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D013E}")
};

struct IZEPHUISplitter : virtual IZEPHUIControl {
  RTL_INTERFACE(IZEPHUISplitter, IZEPHUIControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D013F}")
};

struct IZEPHUITimeEdit : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUITimeEdit, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0140}")
};

// ---- property identifiers -------------------------------------------------------------------------

constexpr Integer ZEPH_UI_BUTTON_PROP_CAPTION = 31;
constexpr Integer ZEPH_UI_BUTTON_PROP_FOCUSABLE = 32;
constexpr Integer ZEPH_UI_BUTTON_PROP_DEFAULT = 33;
constexpr Integer ZEPH_UI_BUTTON_PROP_DROPDOWN_MENU = 34;
constexpr Integer ZEPH_UI_BUTTON_PROP_IMAGE_INDEX = 35;
constexpr Integer ZEPH_UI_BUTTON_PROP_IMAGES = 36;
constexpr Integer ZEPH_UI_BUTTON_PROP_MODAL_RESULT = 37;
constexpr Integer ZEPH_UI_BUTTON_PROP_KIND = 38;
constexpr Integer ZEPH_UI_BUTTON_PROP_FONT_STYLE = 39;

constexpr Integer ZEPH_UI_BBC_PROP_BORDERS = 31;
constexpr Integer ZEPH_UI_BBC_PROP_CAPTION = 32;
constexpr Integer ZEPH_UI_BBC_PROP_TRANSPARENT = 33;
constexpr Integer ZEPH_UI_BBC_PROP_WORD_WRAP = 34;
constexpr Integer ZEPH_UI_BBC_PROP_AUTO_SCROLL = 35;
constexpr Integer ZEPH_UI_BBC_PROP_ALIGNMENT = 36;
constexpr Integer ZEPH_UI_BBC_PROP_TEXT_COLOR = 37;
constexpr Integer ZEPH_UI_BBC_PROP_PADDING = 38;

constexpr Integer ZEPH_UI_BEVEL_PROP_BORDERS = 21;

constexpr Integer ZEPH_UI_BRANDBOX_PROP_CAPTION = 31;

constexpr Integer ZEPH_UI_CATEGORY_PROP_AUTO_SIZE = 31;
constexpr Integer ZEPH_UI_CATEGORY_PROP_CAPTION = 32;

constexpr Integer ZEPH_UI_CHECKBOX_PROP_AUTO_SIZE = 31;
constexpr Integer ZEPH_UI_CHECKBOX_PROP_CAPTION = 32;
constexpr Integer ZEPH_UI_CHECKBOX_PROP_STATE = 33;
constexpr Integer ZEPH_UI_CHECKBOX_PROP_WORD_WRAP = 34;

constexpr Integer ZEPH_UI_GROUPBOX_PROP_AUTO_SIZE = 31;
constexpr Integer ZEPH_UI_GROUPBOX_PROP_BORDERS = 32;
constexpr Integer ZEPH_UI_GROUPBOX_PROP_TRANSPARENT = 33;
constexpr Integer ZEPH_UI_GROUPBOX_PROP_CHECKBOX_MODE = 34;
constexpr Integer ZEPH_UI_GROUPBOX_PROP_CHECKED = 35;
constexpr Integer ZEPH_UI_GROUPBOX_PROP_CAPTION = 36;

constexpr Integer ZEPH_UI_PANEL_PROP_AUTO_SIZE = 31;
constexpr Integer ZEPH_UI_PANEL_PROP_BORDERS = 32;
constexpr Integer ZEPH_UI_PANEL_PROP_TRANSPARENT = 33;
constexpr Integer ZEPH_UI_PANEL_PROP_PADDING = 34;

constexpr Integer ZEPH_UI_LABEL_PROP_AUTO_SIZE = 21;
constexpr Integer ZEPH_UI_LABEL_PROP_SHOW_LINE = 22;
constexpr Integer ZEPH_UI_LABEL_PROP_CAPTION = 23;
constexpr Integer ZEPH_UI_LABEL_PROP_ALIGNMENT = 24;
constexpr Integer ZEPH_UI_LABEL_PROP_ALIGNMENT_VERT = 25;
constexpr Integer ZEPH_UI_LABEL_PROP_TEXT_COLOR = 26;
constexpr Integer ZEPH_UI_LABEL_PROP_FONT_STYLE = 27;
constexpr Integer ZEPH_UI_LABEL_PROP_TRANSPARENT = 28;
constexpr Integer ZEPH_UI_LABEL_PROP_URL = 29;
constexpr Integer ZEPH_UI_LABEL_PROP_WORD_WRAP = 30;
constexpr Integer ZEPH_UI_VALIDATION_LABEL_PROP_ICON = 41;

constexpr Integer ZEPH_UI_PROGRESS_PROP_WAITING_MODE = 31;
constexpr Integer ZEPH_UI_PROGRESS_PROP_MAX = 32;
constexpr Integer ZEPH_UI_PROGRESS_PROP_MIN = 33;
constexpr Integer ZEPH_UI_PROGRESS_PROP_PROGRESS = 34;

constexpr Integer ZEPH_UI_SCROLLBOX_PROP_BORDERS = 31;

constexpr Integer ZEPH_UI_SLIDER_PROP_HORIZONTAL = 31;
constexpr Integer ZEPH_UI_SLIDER_PROP_MARK_VISIBLE = 32;
constexpr Integer ZEPH_UI_SLIDER_PROP_PAGE = 33;
constexpr Integer ZEPH_UI_SLIDER_PROP_TRANSPARENT = 34;
constexpr Integer ZEPH_UI_SLIDER_PROP_POSITION = 35;
constexpr Integer ZEPH_UI_SLIDER_PROP_DEFAULT = 36;
constexpr Integer ZEPH_UI_SLIDER_PROP_MAX = 37;
constexpr Integer ZEPH_UI_SLIDER_PROP_MIN = 38;

constexpr Integer ZEPH_UI_SPINEDIT_PROP_DISPLAY_FORMAT = 31;
constexpr Integer ZEPH_UI_SPINEDIT_PROP_INC_COUNT = 32;
constexpr Integer ZEPH_UI_SPINEDIT_PROP_MAX_VALUE = 33;
constexpr Integer ZEPH_UI_SPINEDIT_PROP_MIN_VALUE = 34;
constexpr Integer ZEPH_UI_SPINEDIT_PROP_VALUE = 35;
constexpr Integer ZEPH_UI_SPINEDIT_PROP_VALUE_TYPE = 36;

constexpr Integer ZEPH_UI_SPLITTER_PROP_CAN_TOGGLE = 31;
constexpr Integer ZEPH_UI_SPLITTER_PROP_CONTROL = 32;

constexpr Integer ZEPH_UI_TIMEEDIT_PROP_TIME = 31;

// ---- components of the wrappers -------------------------------------------------------------------

// A group box that lets its owner paint over it.
class TZEPHContainer : public TZCLGroupBox {
  ZCL_CLASS(TZEPHContainer, TZCLGroupBox)
 public:
  explicit TZEPHContainer(TComponent* AOwner);
  // With all four paddings 0 (the panel).
  TZEPHContainer(TComponent* AOwner, bool NoPadding);
  void AfterConstruction() override;
  // After the group box painted itself.
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;

 private:
  bool FNoPadding = false;
};

class TZEPHCategory : public TZCLCategory {
  ZCL_CLASS(TZEPHCategory, TZCLCategory)
 public:
  using TZCLCategory::TZCLCategory;
};

// Publishes the check state, so that the plugin reads and writes it like a check box's.
class TMyRadioBox : public TZCLRadioBox {
  ZCL_CLASS(TMyRadioBox, TZCLRadioBox)
 public:
  using TZCLRadioBox::TZCLRadioBox;
  static void DeclareProperties(TClassDeclaration<TMyRadioBox>& D);
};

// ---- wrappers -------------------------------------------------------------------------------------

// The shape every wrapper shares: the plugin interface I over Base (the control or windowed-control
// wrapper, or another member), a component of class TComp made with the owner it is given, and
// the component's events ChangeEvent and PaintEvent (TNotifyEvent members, or null for none)
// reported to the plugin as OnChanged and OnPaint while the wrapper lives. A member keeps only its
// own mapping, computed identifiers and further events.
template <class Base, class I, class TComp, auto ChangeEvent = nullptr, auto PaintEvent = nullptr>
class TZEPHUIWrapper : public Base, public virtual I {
 public:
  template <class X>
  using TMetaClassFor = typename Base::template TMetaClassFor<X>;  // the base's is behind a dependent base

  ZCL_CLASS(TZEPHUIWrapper, Base)
  RTL_INTERFACES(Base, I)
 public:
  using Base::Base;
  // The font's style as bits (bold 1, italic 2, underline 4, strike-out 8), for the members that
  // publish it as "FontStyle": the font itself publishes nothing. 0 once the component is gone.
  Integer GetFontStyle() const {
    TControl* control = this->AsControl();
    if (!control) return 0;
    const TFontStyles style = control->GetFont()->GetStyle();
    Integer bits = 0;
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
      if (style.Contains(s)) bits |= 1 << Integer(s);
    return bits;
  }
  void SetFontStyle(Integer Value) {
    TControl* control = this->AsControl();
    if (!control) return;
    TFontStyles style;
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
      if (Value & (1 << Integer(s))) style.Include(s);
    control->GetFont()->SetStyle(style);
  }

 protected:
  TComponent* CreateComponent(TComponent* Owner) override { return Create<TComp>(Owner); }
  // Null once the component is gone.
  TComp* Component() const { return dynamic_cast<TComp*>(this->FObject); }

  void BindEvents() override {
    Base::BindEvents();
    if constexpr (ChangeEvent != nullptr) SetEvent(ChangeEvent, this->ChangedEvent());
    if constexpr (PaintEvent != nullptr) SetEvent(PaintEvent, TNotifyEvent(this, &TZEPHUIWrapper::PaintWhole));
  }
  // A component freed first took its event fields with it: only a live one is cleared.
  void UnbindEvents() override {
    Base::UnbindEvents();
    if constexpr (ChangeEvent != nullptr) SetEvent(ChangeEvent, nullptr);
    if constexpr (PaintEvent != nullptr) SetEvent(PaintEvent, nullptr);
  }

 private:
  // The event is a member of the class that declares it (a radio box's click is a control's, not
  // a check box's), so the component is reached as that class.
  template <class C>
  void SetEvent(TNotifyEvent C::*Event, TNotifyEvent Handler) {
    if (auto* component = dynamic_cast<C*>(this->FObject)) component->*Event = Handler;
  }
  // The plugin paints over the whole control, after the control itself.
  void PaintWhole(TObject*) {
    TComp* component = Component();
    if (!component || !component->GetCanvas()) return;
    TZEPHUICustomDraw::Draw(this->AsSender(), this->GetEventsHandler(), component->GetCanvas(),
                            TRect(0, 0, component->GetWidth(), component->GetHeight()));
  }
};

class TZEPHUIButtonControl : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUIButton, TZCLButton, &TZCLButton::OnClick> {
  ZCL_CLASS(TZEPHUIButtonControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;
  static void DeclareProperties(TClassDeclaration<TZEPHUIButtonControl>& D);
  HRESULT DropDown() override;
  // The button's FocusOnClick; writing sets its tab stop alike.
  bool GetFocusable() const;
  void SetFocusable(bool Value);

 protected:
  void ComponentCreated() override;
  void BindEvents() override;
};

class TZEPHUIBBCControl : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUIBBCBox, TZCLFormattedLabel> {
  ZCL_CLASS(TZEPHUIBBCControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
  void DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) override;
};

class TZEPHUIBevelControl : public TZEPHUIWrapper<TZEPHUIControl, IZEPHUIBevel, TZCLBevel> {
  ZCL_CLASS(TZEPHUIBevelControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
};

class TZEPHUIBrandBox : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUIBrandBox, TZEPHBackground> {
  ZCL_CLASS(TZEPHUIBrandBox, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
};

class TZEPHUICategoryControl : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUICategory, TZEPHCategory> {
  ZCL_CLASS(TZEPHUICategoryControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
};

class TZEPHUICheckBoxControl
    : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUICheckBox, TZCLCheckBox, &TZCLCheckBox::OnClick> {
  ZCL_CLASS(TZEPHUICheckBoxControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
};

// Everything of the check box, over a radio box.
class TZEPHUIRadioBoxControl : public TZEPHUIWrapper<TZEPHUICheckBoxControl, IZEPHUIRadioBox, TMyRadioBox> {
  ZCL_CLASS(TZEPHUIRadioBoxControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;
};

class TZEPHUIGroupBoxControl : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUIGroupBox, TZEPHContainer,
                                                     &TZEPHContainer::OnCheckBoxStateChanged> {
  ZCL_CLASS(TZEPHUIGroupBoxControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;
  static void DeclareProperties(TClassDeclaration<TZEPHUIGroupBoxControl>& D);
  // 0 check box hidden; else 1 none, 2 toggles the children's enabled state, 3 minimizes.
  Integer GetCheckBoxMode() const;
  void SetCheckBoxMode(Integer Value);

 protected:
  void ComponentCreated() override;
};

class TZEPHUIPanelControl
    : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUIPanel, TZEPHContainer, nullptr, &TZEPHContainer::OnPaint> {
  ZCL_CLASS(TZEPHUIPanelControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  TComponent* CreateComponent(TComponent* Owner) override;
  void ComponentCreated() override;
};

class TZEPHUILabelControl : public TZEPHUIWrapper<TZEPHUIControl, IZEPHUILabel, TZCLLabel> {
  ZCL_CLASS(TZEPHUILabelControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;
  static void DeclareProperties(TClassDeclaration<TZEPHUILabelControl>& D);

 protected:
  void ComponentCreated() override;
  void BindEvents() override;
  void UnbindEvents() override;
  void DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) override;

 private:
  void LabelClick(TObject* Sender);
};

class TZEPHUIValidationLabelControl
    : public TZEPHUIWrapper<TZEPHUILabelControl, IZEPHUIValidationLabel, TZCLValidationLabel> {
  ZCL_CLASS(TZEPHUIValidationLabelControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
};

class TZEPHUIProgressBarControl : public TZEPHUIWrapper<TZEPHUIControl, IZEPHUIProgressBar, TZCLProgressBar> {
  ZCL_CLASS(TZEPHUIProgressBarControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
};

class TZEPHUIScrollBoxControl : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUIScrollBox, TZCLScrollBox> {
  ZCL_CLASS(TZEPHUIScrollBoxControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;
  HRESULT MakeVisible(IInterface* Control) override;

 protected:
  void ComponentCreated() override;
};

class TZEPHUISliderControl
    : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUISlider, TZCLSlider, &TZCLSlider::OnChange> {
  ZCL_CLASS(TZEPHUISliderControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;
  static void DeclareProperties(TClassDeclaration<TZEPHUISliderControl>& D);
  bool GetHorizontal() const;
  void SetHorizontal(bool Value);

 protected:
  TComponent* CreateComponent(TComponent* Owner) override;
  void ComponentCreated() override;
  void BindEvents() override;
  void UnbindEvents() override;

 private:
  void DrawBackground(TObject* Sender, TCanvas* Canvas, const TRect& R, bool& Handled);
};

class TZEPHUISpinEdit
    : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUISpinEdit, TZCLSpinEdit, &TZCLSpinEdit::OnChange> {
  ZCL_CLASS(TZEPHUISpinEdit, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
};

class TZEPHUISplitterControl
    : public TZEPHUIWrapper<TZEPHUIControl, IZEPHUISplitter, TZCLSplitter, nullptr, &TZCLSplitter::OnPaint> {
  ZCL_CLASS(TZEPHUISplitterControl, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override;
  void DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) override;

 private:
  // The resized control's interface as the plugin gave it.
  IPtr<IInterface> FResizeControl;
};

class TZEPHUITimeEdit
    : public TZEPHUIWrapper<TZEPHUIWinControl, IZEPHUITimeEdit, TZCLTimeEdit, &TZCLTimeEdit::OnChange> {
  ZCL_CLASS(TZEPHUITimeEdit, TZEPHUIWrapper)
 public:
  using inherited::inherited;

 protected:
  void ComponentCreated() override;
};

// Unit start-up: the wrappers' published properties and the adapters of program components that
// plugins may be handed (image lists).
void GUIControlsInitialize();
void GUIControlsFinalize();
