/*
 * Turns the numbered properties and events of a plugin's controls into operations on real visual
 * components. Once a wrapper's component exists, ComponentCreated ties each identifier to a named
 * published property of the component, of one of its sub-objects (style, padding, options) or of
 * the wrapper itself; BindEvents and UnbindEvents attach and detach the handlers that report back
 * to the plugin. Overrides run the inherited step first and then add their own. Properties that
 * need more than a plain mapping, such as a colour given by name or the control a splitter
 * resizes, are caught in DoSetValueAsObject. GUIControlsInitialize registers the classes that
 * declare published properties, whose names must match the strings used in the mappings.
 */
#include "zeph/pluginui/ZEPH.Core.Services.GUI.Controls.h"

#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/ZCL.UI.Style.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zeph/pluginui/ZEPH.Core.UI.Images.h"

namespace {
// The colour resource of a style that holds the text colour.
constexpr Integer TextColorIndex = 4;

// The colour resource of the label's style that holds its text colour; null once the label is gone.
template <class L>
TZCLResourceColor* TextColorOf(L* Label) {
  // The style is tested as well as the label, so callers get null instead of a crash, and
  // SetColorID treats that null as "not handled".
  return Label && Label->GetStyle() ? Label->GetStyle()->GetColor(TextColorIndex) : nullptr;
}

// A plugin string written to a text colour names a colour of the resource collection.
bool SetColorID(TZCLResourceColor* Color, IInterface* Value) {
  // False means nothing was written: either there is no colour object or the value is not a plugin
  // string. The callers then pass the same value on to the inherited setter.
  String id;
  if (!Color || !TryPluginStringToStr(Value, id)) return false;
  Color->SetID(id);
  return true;
}

// Cuts every character with a code below 33 from both ends, which includes the space (32) as well
// as tabs and line breaks; inner ones stay. For example " \ta b\n" becomes "a b". A string of
// blanks only moves first up to last, so the length is 0 and the result is empty.
String TrimControlChars(const String& S) {
  size_t first = 0, last = S.size();
  while (first < last && S[first] < 33) ++first;
  while (last > first && S[last - 1] < 33) --last;
  return S.substr(first, last - first);
}

// Makes the inherited DropDownMenu method callable from TZEPHUIButtonControl::DropDown. It adds no
// fields and no overrides, and no object of this class is created here.
class TButtonAccess : public TZCLButton {
 public:
  using TZCLButton::DropDownMenu;
};
}  // namespace

// ---- components -----------------------------------------------------------------------------------

TZEPHContainer::TZEPHContainer(TComponent* AOwner) : TZCLGroupBox(AOwner) {}

// The flag is only recorded here and applied in AfterConstruction.
TZEPHContainer::TZEPHContainer(TComponent* AOwner, bool NoPadding) : TZCLGroupBox(AOwner), FNoPadding(NoPadding) {}

void TZEPHContainer::AfterConstruction() {
  TZCLGroupBox::AfterConstruction();
  // The paddings exist once the control is complete.
  if (FNoPadding) GetPadding()->SetAll(0);
}

void TZEPHContainer::Paint() {
  TZCLGroupBox::Paint();
  // The panel wrapper binds this event to let the plugin paint; the group box wrapper uses the
  // same component but leaves it unbound.
  if (OnPaint) OnPaint(this);
}

// The name "State" has to stay equal to the one in TZEPHUICheckBoxControl::ComponentCreated,
// because the radio box wrapper inherits that mapping and looks the property up on this class.
void TMyRadioBox::DeclareProperties(TClassDeclaration<TMyRadioBox>& D) {
  D.Property(u"State", &TZCLCustomCheckBox::GetState, &TZCLCustomCheckBox::SetState).Default(cbUnchecked);
}

// ---- button ---------------------------------------------------------------------------------------

void TZEPHUIButtonControl::DeclareProperties(TClassDeclaration<TZEPHUIButtonControl>& D) {
  // Published on the wrapper, not on the button, so ComponentCreated maps these two identifiers to
  // this.
  D.Property(u"Focusable", &TZEPHUIButtonControl::GetFocusable, &TZEPHUIButtonControl::SetFocusable);
  D.Property(u"FontStyle", &TZEPHUIButtonControl::GetFontStyle, &TZEPHUIButtonControl::SetFontStyle);
}

void TZEPHUIButtonControl::ComponentCreated() {
  inherited::ComponentCreated();
  TZCLButton* button = Component();
  MapProperty(ZEPH_UI_BUTTON_PROP_CAPTION, u"Caption", button);
  // One plugin value drives two settings of the button, so it goes through the wrapper's
  // SetFocusable instead of straight to a button property.
  MapProperty(ZEPH_UI_BUTTON_PROP_FOCUSABLE, u"Focusable", this);
  MapProperties(button, {{ZEPH_UI_BUTTON_PROP_DEFAULT, u"Default"},
                         {ZEPH_UI_BUTTON_PROP_DROPDOWN_MENU, u"DropDownMenu"},
                         {ZEPH_UI_BUTTON_PROP_IMAGE_INDEX, u"ImageIndex"},
                         {ZEPH_UI_BUTTON_PROP_IMAGES, u"Images"},
                         {ZEPH_UI_BUTTON_PROP_MODAL_RESULT, u"ModalResult"},
                         {ZEPH_UI_BUTTON_PROP_KIND, u"Kind"}});
  // The font publishes nothing: its style goes through the wrapper.
  MapProperty(ZEPH_UI_BUTTON_PROP_FONT_STYLE, u"FontStyle", this);
}

void TZEPHUIButtonControl::BindEvents() {
  inherited::BindEvents();
  TZCLButton* button = Component();
  // Gives the button the program's shared small images, chosen for this button. While the dialogs
  // data does not exist the button keeps what it has. A plugin can set another list through
  // ZEPH_UI_BUTTON_PROP_IMAGES.
  if (TdmDialogsData* data = dmDialogsData()) button->SetImages(data->GetSmallImages(button));
}

bool TZEPHUIButtonControl::GetFocusable() const {
  TZCLButton* button = Component();
  // A button that is already gone reads as not focusable.
  return button && button->GetFocusOnClick();
}

void TZEPHUIButtonControl::SetFocusable(bool Value) {
  TZCLButton* button = Component();
  if (!button) return;
  button->SetFocusOnClick(Value);
  // Keeps mouse and keyboard in step: with false, a click does not focus the button and the Tab
  // key skips it.
  button->SetTabStop(Value);
}

HRESULT TZEPHUIButtonControl::DropDown() {
  return Checked([&] {
    TZCLButton* button = Component();
    if (!button->GetDropDownMenu()) return E_FAIL;
    // The cast only opens access to the method; the object is still the TZCLButton the wrapper
    // created.
    static_cast<TButtonAccess*>(button)->DropDownMenu();
    return S_OK;
  });
}

// ---- formatted label ------------------------------------------------------------------------------

void TZEPHUIBBCControl::ComponentCreated() {
  inherited::ComponentCreated();
  TZCLFormattedLabel* label = Component();
  MapProperties(label, {{ZEPH_UI_BBC_PROP_BORDERS, u"Borders"},
                        {ZEPH_UI_BBC_PROP_CAPTION, u"Caption"},
                        {ZEPH_UI_BBC_PROP_TRANSPARENT, u"Transparent"},
                        {ZEPH_UI_BBC_PROP_WORD_WRAP, u"WordWrap"},
                        {ZEPH_UI_BBC_PROP_AUTO_SCROLL, u"AutoScroll"},
                        {ZEPH_UI_BBC_PROP_ALIGNMENT, u"Alignment"}});
  // The colour lives in a resource object of the label's style, so the identifier is mapped to
  // that object's "Value". Writing a colour by name does not use this mapping, see
  // DoSetValueAsObject.
  MapProperty(ZEPH_UI_BBC_PROP_TEXT_COLOR, u"Value", TextColorOf(label));
  // "All" stands for the four sides at once, so the plugin has one number for the whole padding.
  MapProperty(ZEPH_UI_BBC_PROP_PADDING, u"All", label->GetPadding());
}

void TZEPHUIBBCControl::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  // A string selects a colour of the resource collection by its ID and ends the call with Result
  // as the caller set it. Anything else, or another property, takes the inherited path.
  if (PropertyID == ZEPH_UI_BBC_PROP_TEXT_COLOR && SetColorID(TextColorOf(Component()), Value)) return;
  inherited::DoSetValueAsObject(PropertyID, Value, Result);
}

// ---- bevel, brand box, category --------------------------------------------------------------------

void TZEPHUIBevelControl::ComponentCreated() {
  inherited::ComponentCreated();
  // The borders belong to the bevel's style, not to the bevel itself.
  MapProperty(ZEPH_UI_BEVEL_PROP_BORDERS, u"Borders", Component()->GetStyle());
}

void TZEPHUIBrandBox::ComponentCreated() {
  inherited::ComponentCreated();
  MapProperty(ZEPH_UI_BRANDBOX_PROP_CAPTION, u"Caption", FObject);
}

void TZEPHUICategoryControl::ComponentCreated() {
  inherited::ComponentCreated();
  MapProperties(FObject, {{ZEPH_UI_CATEGORY_PROP_AUTO_SIZE, u"AutoSize"}, {ZEPH_UI_CATEGORY_PROP_CAPTION, u"Caption"}});
}

// ---- check box and radio box ----------------------------------------------------------------------

void TZEPHUICheckBoxControl::ComponentCreated() {
  inherited::ComponentCreated();
  // Uses FObject and not Component(): the radio box wrapper inherits this method, and Component()
  // here casts to TZCLCheckBox, which a TMyRadioBox need not be. The names are looked up on
  // whichever component was created.
  MapProperties(FObject, {{ZEPH_UI_CHECKBOX_PROP_AUTO_SIZE, u"AutoSize"},
                          {ZEPH_UI_CHECKBOX_PROP_CAPTION, u"Caption"},
                          {ZEPH_UI_CHECKBOX_PROP_STATE, u"State"},
                          {ZEPH_UI_CHECKBOX_PROP_WORD_WRAP, u"WordWrap"}});
}


// ---- group box and panel --------------------------------------------------------------------------

void TZEPHUIGroupBoxControl::DeclareProperties(TClassDeclaration<TZEPHUIGroupBoxControl>& D) {
  D.Property(u"CheckBoxMode", &TZEPHUIGroupBoxControl::GetCheckBoxMode, &TZEPHUIGroupBoxControl::SetCheckBoxMode);
}

void TZEPHUIGroupBoxControl::ComponentCreated() {
  inherited::ComponentCreated();
  TZEPHContainer* box = Component();
  MapProperties(box, {{ZEPH_UI_GROUPBOX_PROP_AUTO_SIZE, u"AutoSize"},
                      {ZEPH_UI_GROUPBOX_PROP_BORDERS, u"Borders"},
                      {ZEPH_UI_GROUPBOX_PROP_TRANSPARENT, u"Transparent"}});
  MapProperty(ZEPH_UI_GROUPBOX_PROP_CHECKBOX_MODE, u"CheckBoxMode", this);
  // The checked state belongs to the check box inside the group box, while the caption is the
  // box's own.
  MapProperty(ZEPH_UI_GROUPBOX_PROP_CHECKED, u"Checked", box->GetCheckBox());
  MapProperty(ZEPH_UI_GROUPBOX_PROP_CAPTION, u"Caption", box);
}

// A hidden check box reads 0 whatever its action is. Otherwise the result is the action's ordinal
// plus 1, so the numbers depend on the order of the enumeration: none 0, children 1, minimize 2. A
// visible check box that minimizes thus reads 2 + 1 = 3.
Integer TZEPHUIGroupBoxControl::GetCheckBoxMode() const {
  TZEPHContainer* box = Component();
  if (!box || !box->GetCheckBox()->GetVisible()) return 0;
  return Integer(box->GetCheckBox()->GetAction()) + 1;
}

void TZEPHUIGroupBoxControl::SetCheckBoxMode(Integer Value) {
  TZEPHContainer* box = Component();
  if (!box) return;
  TZCLGroupBoxCheckBox* check = box->GetCheckBox();
  // Values other than 2 and 3 fall back to no action. Writing 0 therefore also clears the action
  // besides hiding the check box, and an unlisted value such as 7 shows a check box without
  // action, which reads back as 1.
  check->SetAction(Value == 2 ? cbaToggleChildrenEnableState : Value == 3 ? cbaToggleMinimizeState : cbaNone);
  check->SetVisible(Value != 0);
}

// Replaces the wrapper's default creation to pass NoPadding, so a panel starts with all paddings 0
// where a group box keeps its own. The plugin can change them later through
// ZEPH_UI_PANEL_PROP_PADDING.
TComponent* TZEPHUIPanelControl::CreateComponent(TComponent* Owner) { return Create<TZEPHContainer>(Owner, true); }

void TZEPHUIPanelControl::ComponentCreated() {
  inherited::ComponentCreated();
  TZEPHContainer* box = Component();
  MapProperties(box, {{ZEPH_UI_PANEL_PROP_AUTO_SIZE, u"AutoSize"},
                      {ZEPH_UI_PANEL_PROP_BORDERS, u"Borders"},
                      {ZEPH_UI_PANEL_PROP_TRANSPARENT, u"Transparent"}});
  MapProperty(ZEPH_UI_PANEL_PROP_PADDING, u"All", box->GetPadding());
}


// ---- labels ---------------------------------------------------------------------------------------

void TZEPHUILabelControl::DeclareProperties(TClassDeclaration<TZEPHUILabelControl>& D) {
  // The accessors come from the wrapper template and carry the style as bits: bold and underline
  // together are 1 + 4 = 5.
  D.Property(u"FontStyle", &TZEPHUILabelControl::GetFontStyle, &TZEPHUILabelControl::SetFontStyle);
}

void TZEPHUILabelControl::ComponentCreated() {
  inherited::ComponentCreated();
  // The label is used below without a null test, so a descendant wrapper that inherits this
  // mapping must create a component derived from TZCLLabel.
  TZCLLabel* label = Component();
  MapProperty(ZEPH_UI_LABEL_PROP_AUTO_SIZE, u"AutoSize", label);
  // The line and the word wrap are settings of the style; a plugin sees them beside the label's
  // own properties without knowing the difference.
  MapProperty(ZEPH_UI_LABEL_PROP_SHOW_LINE, u"ShowLine", label->GetStyle());
  MapProperties(label, {{ZEPH_UI_LABEL_PROP_CAPTION, u"Caption"},
                        {ZEPH_UI_LABEL_PROP_ALIGNMENT, u"Alignment"},
                        {ZEPH_UI_LABEL_PROP_ALIGNMENT_VERT, u"AlignmentVert"}});
  MapProperty(ZEPH_UI_LABEL_PROP_TEXT_COLOR, u"Value", TextColorOf(label));
  MapProperty(ZEPH_UI_LABEL_PROP_FONT_STYLE, u"FontStyle", this);
  MapProperties(label, {{ZEPH_UI_LABEL_PROP_TRANSPARENT, u"Transparent"}, {ZEPH_UI_LABEL_PROP_URL, u"URL"}});
  MapProperty(ZEPH_UI_LABEL_PROP_WORD_WRAP, u"WordWrap", label->GetStyle());
}

void TZEPHUILabelControl::BindEvents() {
  inherited::BindEvents();
  // The click is bound here rather than through the wrapper's ChangeEvent parameter, because
  // LabelClick has to deal with the URL before the plugin is told.
  AsControl()->OnClick = TNotifyEvent(this, &TZEPHUILabelControl::LabelClick);
}

void TZEPHUILabelControl::UnbindEvents() {
  inherited::UnbindEvents();
  // The component may have been freed before its wrapper, so the event is cleared only while the
  // control is still there.
  if (TControl* control = AsControl()) control->OnClick = nullptr;
}

void TZEPHUILabelControl::LabelClick(TObject* Sender) {
  // Trimmed first, so a URL of blanks counts as none and " _ " still counts as the "_" mark.
  const String url = TrimControlChars(Component()->GetURL());
  // "_" marks a label that only looks like a link: the plugin handles the click.
  if (!url.empty() && url != u"_") ShellOpenURL(url);
  // The plugin hears of the click in every case that gets this far, with or without a URL, and
  // after the page was opened.
  DoChanged(Sender);
}

void TZEPHUILabelControl::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  // Handles a colour name as the formatted label does; validation labels inherit this.
  if (PropertyID == ZEPH_UI_LABEL_PROP_TEXT_COLOR && SetColorID(TextColorOf(Component()), Value)) return;
  inherited::DoSetValueAsObject(PropertyID, Value, Result);
}

void TZEPHUIValidationLabelControl::ComponentCreated() {
  inherited::ComponentCreated();
  // Adds to the label mappings made by the inherited call; its identifier 41 lies clear of the
  // label's 21 to 30.
  MapProperty(ZEPH_UI_VALIDATION_LABEL_PROP_ICON, u"Icon", FObject);
}

// ---- progress bar and scroll box ------------------------------------------------------------------

void TZEPHUIProgressBarControl::ComponentCreated() {
  inherited::ComponentCreated();
  MapProperties(FObject, {{ZEPH_UI_PROGRESS_PROP_WAITING_MODE, u"WaitingMode"},
                          {ZEPH_UI_PROGRESS_PROP_MAX, u"Max"},
                          {ZEPH_UI_PROGRESS_PROP_MIN, u"Min"},
                          {ZEPH_UI_PROGRESS_PROP_PROGRESS, u"Progress"}});
}

void TZEPHUIScrollBoxControl::ComponentCreated() {
  inherited::ComponentCreated();
  MapProperty(ZEPH_UI_SCROLLBOX_PROP_BORDERS, u"Borders", FObject);
}

HRESULT TZEPHUIScrollBoxControl::MakeVisible(IInterface* Control) {
  return Checked([&] {
    // Resolves the plugin's interface to the program's object behind it, asking for a TControl. If
    // that yields null, nothing is scrolled and the answer is still S_OK.
    auto* control = static_cast<TControl*>(AdapterGetObjectChecked(Control, TControl::StaticClass()));
    if (control) Component()->MakeVisible(control);
    return S_OK;
  });
}

// ---- slider ---------------------------------------------------------------------------------------

void TZEPHUISliderControl::DeclareProperties(TClassDeclaration<TZEPHUISliderControl>& D) {
  D.Property(u"Horizontal", &TZEPHUISliderControl::GetHorizontal, &TZEPHUISliderControl::SetHorizontal);
}

TComponent* TZEPHUISliderControl::CreateComponent(TComponent* Owner) {
  auto* slider = Create<TZCLSlider>(Owner);
  // Set at creation because the plugin has no identifier for the slider's automatic size.
  slider->SetAutoSize(true);
  return slider;
}

void TZEPHUISliderControl::ComponentCreated() {
  inherited::ComponentCreated();
  // The properties are spread over three places: the wrapper translates the orientation to a flag,
  // the slider has position and transparency, and its options hold the range, page, default and
  // mark.
  TZCLSlider* slider = Component();
  MapProperty(ZEPH_UI_SLIDER_PROP_HORIZONTAL, u"Horizontal", this);
  MapProperty(ZEPH_UI_SLIDER_PROP_MARK_VISIBLE, u"MarkVisible", slider->GetOptions());
  MapProperty(ZEPH_UI_SLIDER_PROP_PAGE, u"Page", slider->GetOptionsValue());
  MapProperties(slider,
                {{ZEPH_UI_SLIDER_PROP_TRANSPARENT, u"Transparent"}, {ZEPH_UI_SLIDER_PROP_POSITION, u"Position"}});
  MapProperties(slider->GetOptionsValue(), {{ZEPH_UI_SLIDER_PROP_DEFAULT, u"Default"},
                                            {ZEPH_UI_SLIDER_PROP_MAX, u"Max"},
                                            {ZEPH_UI_SLIDER_PROP_MIN, u"Min"}});
}

void TZEPHUISliderControl::BindEvents() {
  inherited::BindEvents();
  // This event has its own signature, so it cannot be one of the wrapper's TNotifyEvent parameters
  // and needs its own binding and unbinding.
  Component()->OnDrawBackground = TZCLCustomDrawEvent(this, &TZEPHUISliderControl::DrawBackground);
}

void TZEPHUISliderControl::UnbindEvents() {
  inherited::UnbindEvents();
  // A slider freed earlier took the event with it, so only a live one is cleared.
  if (TZCLSlider* slider = Component()) slider->OnDrawBackground = nullptr;
}

void TZEPHUISliderControl::DrawBackground(TObject*, TCanvas* Canvas, const TRect& R, bool& Handled) {
  // A plugin that paints the background replaces the slider's own.
  Handled = TZEPHUICustomDraw::Draw(AsSender(), GetEventsHandler(), Canvas, R);
}

bool TZEPHUISliderControl::GetHorizontal() const {
  TZCLSlider* slider = Component();
  // False means vertical, but also that the slider is gone.
  return slider && slider->GetOrientation() == oHorizontal;
}

void TZEPHUISliderControl::SetHorizontal(bool Value) {
  if (TZCLSlider* slider = Component()) slider->SetOrientation(Value ? oHorizontal : oVertical);
}

// ---- spin edit and time edit ----------------------------------------------------------------------

void TZEPHUISpinEdit::ComponentCreated() {
  inherited::ComponentCreated();
  TZCLSpinEdit* edit = Component();
  TZCLSpinEditOptionsValue* options = edit->GetOptionsValue();
  MapProperties(options, {{ZEPH_UI_SPINEDIT_PROP_DISPLAY_FORMAT, u"DisplayFormat"},
                          {ZEPH_UI_SPINEDIT_PROP_INC_COUNT, u"IncCount"},
                          {ZEPH_UI_SPINEDIT_PROP_MAX_VALUE, u"MaxValue"},
                          {ZEPH_UI_SPINEDIT_PROP_MIN_VALUE, u"MinValue"}});
  // The current value belongs to the edit; its limits, step, format and type belong to the options
  // object.
  MapProperty(ZEPH_UI_SPINEDIT_PROP_VALUE, u"Value", edit);
  MapProperty(ZEPH_UI_SPINEDIT_PROP_VALUE_TYPE, u"ValueType", options);
}

void TZEPHUITimeEdit::ComponentCreated() {
  inherited::ComponentCreated();
  MapProperty(ZEPH_UI_TIMEEDIT_PROP_TIME, u"Time", FObject);
}

// ---- splitter -------------------------------------------------------------------------------------

void TZEPHUISplitterControl::ComponentCreated() {
  inherited::ComponentCreated();
  MapProperty(ZEPH_UI_SPLITTER_PROP_CAN_TOGGLE, u"CanToggle", FObject);
}

IPtr<IInterface> TZEPHUISplitterControl::DoGetValueAsObject(Integer PropertyID) {
  // The resized control has no mapping in ComponentCreated. The plugin gets back the very
  // interface it wrote, not a new adapter for the control.
  if (PropertyID == ZEPH_UI_SPLITTER_PROP_CONTROL) return FResizeControl;
  return inherited::DoGetValueAsObject(PropertyID);
}

void TZEPHUISplitterControl::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID != ZEPH_UI_SPLITTER_PROP_CONTROL) {
    inherited::DoSetValueAsObject(PropertyID, Value, Result);
    return;
  }
  // The interface is resolved and handed to the splitter before it is stored. If either step
  // raises, FResizeControl keeps the previous control, so a later read does not report one that
  // was never set.
  auto* control = static_cast<TControl*>(AdapterGetObjectChecked(Value, TControl::StaticClass()));
  Component()->SetControl(control);
  FResizeControl = IPtr<IInterface>(Value);
}

// ---- unit -----------------------------------------------------------------------------------------

void GUIControlsInitialize() {
  // Covers the classes here that have a DeclareProperties of their own. A class that gains one
  // needs a line here too, or its names are not registered for the mappings.
  RegisterPropertiesLazily<TMyRadioBox>();
  RegisterPropertiesLazily<TZEPHUIButtonControl>();
  RegisterPropertiesLazily<TZEPHUIGroupBoxControl>();
  RegisterPropertiesLazily<TZEPHUILabelControl>();
  RegisterPropertiesLazily<TZEPHUISliderControl>();
  // Lets an image list of the program be handed to a plugin as an interface: the map calls this
  // function with the object and its ownership, and both go on to the new adapter.
  TZEPHCoreAdaptersMap::Register(TZCLImageList::StaticClass(), [](TObject* AObject, TStreamOwnership AOwnership) {
    auto* adapter = Create<TZEPHUIImageListAdapter>(static_cast<TPersistent*>(AObject), AOwnership);
    // The cast through IZEPHPropertyList2 settles which of the adapter's interfaces the returned
    // pointer comes from.
    return IPtr<IInterface>(static_cast<IZEPHPropertyList2*>(adapter));
  });
}

// Undoes only the image list adapter; the property registrations made at start-up are left in
// place.
void GUIControlsFinalize() { TZEPHCoreAdaptersMap::Unregister(TZCLImageList::StaticClass()); }
