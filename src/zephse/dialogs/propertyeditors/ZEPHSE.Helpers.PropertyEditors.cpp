/*
 * Supplies the object inspector's editors for skin properties and registers them by property type,
 * owner class and property name. Typically an editor reaches its property through Instance and
 * PropInfo, casts the value to the class it handles and passes that object to a dialog, or works
 * on a text copy that goes back through SetValue. Objects changed in place are reported with
 * DoChanged instead, since no value is assigned. The CanEdit and Edit pairs open the same dialogs
 * for an object given directly, without a property. PropertyEditorsInit has to run before the
 * inspector can find these editors.
 */
#include "zephse/dialogs/propertyeditors/ZEPHSE.Helpers.PropertyEditors.h"

#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.AlphabeticIndex.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "os/OS.Text.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zse/controls/ZSE.Controls.Playlist.h"
#include "zse/controls/ZSE.Controls.SignalDisplays.h"
#include "zse/controls/ZSE.Controls.TabControl.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "zse/controls/ZSE.Controls.h"
#include "zse/providers/ZSE.Providers.Scriptable.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/ZCL.UI.Style.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/bindings/ZEPHSE.Bindings.Editor.h"
#include "zephse/bindings/ZEPHSE.Providers.Custom.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.DockSiteEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FontPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlaceInfoEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlacementEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextFieldEditor.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {

HWND ApplicationWindow() { return Application ? Application->GetHandle() : nullptr; }

TZSESkinTheme* LoadedTheme() {
  TZSEManager* manager = TZSEManager::Instance();
  return manager ? manager->GetTheme() : nullptr;
}

// Text left-aligned and vertically centred on the cell's own background.
void DrawCellText(TCanvas* Canvas, const TRect& Bounds, const String& Text) {
  TRect r = Bounds;
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter, and DT_VCENTER
  // takes effect only with DT_SINGLELINE.
  CanvasDrawText(Canvas, r, Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The resource's own preview. Its swatches exclude themselves from the clip, so that a later
// one goes behind them; the inspector's canvas gets its clip back for the cells after this one.
void DrawResourcePreview(TZCLResource* Resource, TCanvas* Canvas, const TRect& Bounds) {
  HRGN clip = ClipRegionSave(Canvas->GetHandle());
  Resource->DrawPreview(Canvas, Bounds);
  ClipRegionPop(Canvas->GetHandle(), clip);
}

}  // namespace

// ---- text ------------------------------------------------------------------------------------------

void TZEPHSETextPropertyEditor::Execute() {
  String text = GetValue();
  if (TZEPHSETextFieldEditorDialog::Execute(ZEPHSEMainWindow(), PropInfo->Name, text, AllowFormatting()))
    SetValue(text);
}

// ---- resource IDs ----------------------------------------------------------------------------------

TClass TZEPHSEResourceIDPropertyEditor::ListedClass() {
  // The list offers resources of the class that the edited resource reports; null, for an instance
  // that is no resource, leaves GetValues with the empty entry alone.
  auto* resource = dynamic_cast<TZCLResource*>(static_cast<TObject*>(Instance));
  return resource ? resource->GetResourceClass() : nullptr;
}

// The empty entry goes in last but at position 0, above the theme's IDs, so that an ID can be
// cleared; without a loaded theme it is the only one added.
void TZEPHSEResourceIDPropertyEditor::GetValues(TZCLStringList* List) {
  List->BeginUpdate();
  try {
    TZSESkinTheme* theme = LoadedTheme();
    if (TClass listed = ListedClass(); theme && listed) theme->EnumResources(listed, List);
    // The in-place list shows the IDs as text.
    for (Integer i = 0; i < List->GetCount(); ++i) List->SetObjects(i, nullptr);
    List->Insert(0, String());
  } catch (...) {
    // BeginUpdate needs its EndUpdate on this path too, or the list would stay locked after a
    // failure.
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

// A ColorID names a colour although its owner is a font or a texture, so the owner's class cannot
// be used here.
TClass TZEPHSEResourceColorIDPropertyEditor::ListedClass() { return TZCLResourceColor::StaticClass(); }

// ---- three-state flags -------------------------------------------------------------------------------

String TZEPHSEDefaultBooleanPropertyEditor::GetDisplayText() {
  // A stored True or False shows under its enum name; Default also shows what it resolves to, for
  // example Default (True) for a texture whose IsScalable is true.
  const auto value = static_cast<TZCLBoolean>(GetOrdProp(Instance, PropInfo));
  if (value != TZCLBoolean::Default) return GetEnumName(PropInfo->PropType, static_cast<Integer>(value));
  return Format(u"Default (%s)", {String(GetDefaultValue() ? u"True" : u"False")});
}

void TZEPHSEDefaultBooleanPropertyEditor::Draw(TCanvas* Canvas, const TRect&, const TRect& ContentBounds) {
  DrawCellText(Canvas, ContentBounds, GetDisplayText());
}

// GetDisplayText asks for this only while the stored value is Default, so the answer is what the
// colour works out for itself. An instance that is no colour counts as True.
bool TZEPHSEColorAllowColorationPropertyEditor::GetDefaultValue() {
  auto* color = dynamic_cast<TZCLResourceColor*>(static_cast<TObject*>(Instance));
  return !color || color->IsColorationAllowed();
}

bool TZEPHSETextureScalablePropertyEditor::GetDefaultValue() {
  auto* texture = dynamic_cast<TZCLResourceTexture*>(static_cast<TObject*>(Instance));
  return !texture || texture->IsScalable();
}

// ---- resource colours ------------------------------------------------------------------------------

TZCLResourceColor* TZEPHSEResourceColorPropertyEditor::GetResource() {
  // Null for an unset property or another class; the methods below each test for it.
  return dynamic_cast<TZCLResourceColor*>(GetObjectProp(Instance, PropInfo));
}

// Puts the resource's ID in front of the inherited text, joined by a hyphen; a resource without an
// ID shows that text alone.
String TZEPHSEResourceColorPropertyEditor::GetValue() {
  const String text = TZCLAlphaColorPropertyEditor::GetValue();
  TZCLResourceColor* resource = GetResource();
  return resource && !resource->GetID().empty() ? resource->GetID() + u" - " + text : text;
}

TAlphaColor TZEPHSEResourceColorPropertyEditor::GetColor() {
  TZCLResourceColor* resource = GetResource();
  return resource ? resource->GetValue() : claNone;
}

bool TZEPHSEResourceColorPropertyEditor::HasAlpha() {
  TZCLResourceColor* resource = GetResource();
  return resource && resource->GetAllowAlpha();
}

void TZEPHSEResourceColorPropertyEditor::SetColor(TAlphaColor Value) {
  if (TZCLResourceColor* resource = GetResource()) resource->SetValue(Value);
}

// The picker receives the resource itself, not a copy of its colour, so no SetColor call follows
// here.
void TZEPHSEResourceColorPropertyEditor::Execute() {
  if (TZCLResourceColor* resource = GetResource()) TZEPHSEColorPickerForm::Execute(ZEPHSEMainWindow(), resource, false);
}

// ---- resource fonts --------------------------------------------------------------------------------

TZCLResourceFont* TZEPHSEResourceFontPropertyEditor::GetResource() {
  return dynamic_cast<TZCLResourceFont*>(GetObjectProp(Instance, PropInfo));
}

String TZEPHSEResourceFontPropertyEditor::GetValue() {
  TZCLResourceFont* resource = GetResource();
  return resource ? resource->ToString() : String();
}

void TZEPHSEResourceFontPropertyEditor::Draw(TCanvas* Canvas, const TRect& Bounds) {
  TZCLResourceFont* resource = GetResource();
  if (!resource) return;
  // The preview's text is in the font's typeface and the inspector's colour: the swatches show the
  // font's colours. The cached font is at the skin's DPI, which the desktop's zoom raises: the
  // text takes the font's own height, as at 100 %.
  if (TFont* font = resource->GetFont()) {
    Canvas->GetFont()->SetName(font->GetName());
    Canvas->GetFont()->SetStyle(font->GetStyle());
    // The negative sign asks for character height, without internal leading. The cell keeps four
    // pixels free: in a 20 pixel cell a font height of 24 becomes -16, while one of 11 stays -11.
    // The inner maximum of 1 keeps a cell of four pixels or less from giving zero, which would
    // mean a default size, or a negative limit.
    Canvas->GetFont()->SetHeight(-std::min(std::abs(resource->GetHeight()), std::max(1, Bounds.Height() - 4)));
  }
  DrawResourcePreview(resource, Canvas, Bounds);
}

void TZEPHSEResourceFontPropertyEditor::Execute() {
  // The dialog works on the resource in place; DoChanged runs only if it was confirmed.
  if (TZCLResourceFont* resource = GetResource(); resource && TZEPHFontPickerForm::Execute(resource, ZEPHSEMainWindow()))
    DoChanged();
}

// ---- skin pixels -------------------------------------------------------------------------------------

String TZEPHSESkinPixelsPropertyEditor::GetValue() {
  // Shows sizes in the skin's own pixels, free of DPI scaling. Instance is either the visual item
  // itself or a control's place info, and for the latter the control supplies the DPI and the
  // parent.
  TZSECustomVisualItem* item = dynamic_cast<TZSECustomVisualItem*>(Instance);
  if (auto* place = dynamic_cast<TZSEControlPlaceInfo*>(Instance)) item = place->GetControl();
  const String value = TZCLPropertyEditor::GetValue();
  // Without an item there is no DPI to divide by, and an empty inherited value has to stay empty
  // instead of becoming a number.
  if (!item || value.empty()) return value;
  // A placed control's extent comes from its place info, as the status bar's does.
  auto* control = dynamic_cast<TZSEControl*>(item);
  if (control && control->GetParent()) {
    const TRect place = TZSEPlaceHelper::SkinRect(control);
    // Any other name counts as a height, which holds for the four names this editor is registered
    // with.
    const bool width = PropInfo->Name == u"Width" || PropInfo->Name == u"ActualWidth";
    return IntToStr(width ? place.Width() : place.Height());
  }
  // A stored 150 at 144 DPI shows as 100, since 150 times 96 / 144 is 100.
  return IntToStr(UnscaleByDPI(static_cast<Integer>(GetOrdProp(Instance, PropInfo)), item->GetCurrentDpi()));
}

// ---- place info size ---------------------------------------------------------------------------------

void TZEPHSEPlaceInfoSizePropertyEditor::SetValue(const String& Value) {
  // Only the upper limit is checked here, and the limit itself is still accepted. Text that is not
  // a number passes on to the inherited method, which handles the conversion. The exception comes
  // before the assignment, so a refused size leaves the old one in place.
  Integer size = 0;
  if (TryStrToInt(Trim(Value), size) && size > ZSEPlaceInfoMaxSize)
    throw EConvertError(Format(ZEPHSEMessage(48, u"The width and the height of a control are at most %d pixels."),
                           {ZSEPlaceInfoMaxSize}));
  TZCLPropertyEditor::SetValue(Value);
}

// ---- textures ----------------------------------------------------------------------------------------

String TZEPHSETexturePropertyEditor::GetValue() {
  // The editor is also registered for image sets, TZSETexture and bitmaps; values that are no
  // TZCLResourceTexture take the inherited text.
  if (auto* texture = dynamic_cast<TZCLResourceTexture*>(GetObjectProp(Instance, PropInfo))) return texture->ToString();
  return TZCLObjectPropertyEditor::GetValue();
}

void TZEPHSETexturePropertyEditor::Draw(TCanvas* Canvas, const TRect&, const TRect& ContentBounds) {
  if (auto* texture = dynamic_cast<TZCLResourceTexture*>(GetObjectProp(Instance, PropInfo)))
    DrawResourcePreview(texture, Canvas, ContentBounds);
  else
    DrawCellText(Canvas, ContentBounds, GetValue());
}

void TZEPHSETexturePropertyEditor::EditTexture() {
  // The broad cast lets resource textures and bitmaps alike through; an unset property opens no
  // dialog.
  auto* value = dynamic_cast<TPersistent*>(GetObjectProp(Instance, PropInfo));
  if (!value) return;
  TZEPHSETextureEditorForm::Execute(value, CoreConfigGetIniFile());
  DoChanged();
}

// ---- event handlers --------------------------------------------------------------------------------

void TZEPHSEEventHandlerPropertyEditor::PopulateValues(TZCLStringList* List) {
  TZSEManager* manager = TZSEManager::Instance();
  if (!manager) return;
  TZSECustomProviders* providers = manager->GetProviders();
  for (Integer i = 0; i < providers->GetCount(); ++i) AddComponent(providers->GetItems(i), List);
}

// An existing handler has its script edited and is not replaced here. With no handler in the
// property the method asks for a name, creates a scriptable handler, opens its script and assigns
// the handler only after confirmation.
void TZEPHSEEventHandlerPropertyEditor::Execute() {
  if (auto* handler = dynamic_cast<TZSEEventHandler*>(GetObjectProp(Instance, PropInfo))) {
    // Edited in place: the script editor writes the handler's own script.
    PPropInfo prop = ::GetPropInfo(handler, u"Script");
    // Script is looked up by name at run time, so a handler class without it is accepted. The kind
    // is tested before the value is read as an object, and a failed test opens no editor.
    auto* script = prop && prop->PropType->Kind == tkClass ? dynamic_cast<TZSEScript*>(GetObjectProp(handler, prop)) : nullptr;
    if (script) TZEPHSEScriptEditorForm::Execute(script, handler->GetName());
    return;
  }
  TZSEManager* manager = TZSEManager::Instance();
  if (!manager) return;
  TZEPHSECustomProviderInfoClass info = TZEPHSEScriptableEventHandlerInfo::StaticClass();
  // A proposal only: the user may change it in the dialog, and cancelling there leaves nothing to
  // clean up, since the provider is created afterwards.
  String name = manager->GenerateUniqueName(u"New" + SchemaGetClassName(info->ProviderClass()));
  if (!TZEPHSEEditNameForm::Execute(ZEPHSEMainWindow(), name)) return;
  auto* handler = dynamic_cast<TZSEScriptableEventHandler*>(info->CreateProvider(name));
  // Covers the time until the script dialog has closed: an exception there frees the new handler.
  TScopeGuard freeHandler([&] { Free(handler); });
  if (!handler) return;
  const bool confirmed = TZEPHSEScriptEditorForm::Execute(handler->GetScript(), handler->GetName());
  // From here on the comparison at the end decides. A guard still armed would free the handler
  // even after the property has taken it.
  freeHandler.Dismiss();
  if (confirmed) SetComponent(handler);
  // Unconfirmed, or refused by the inspector: no handler is left behind.
  if (GetObjectProp(Instance, PropInfo) != handler) Free(handler);
}

// ---- popup menus -----------------------------------------------------------------------------------

void TZEPHSEPopupMenuPropertyEditor::PopulateValues(TZCLStringList* List) {
  // Menus come from two places: the components of the main form, found by its name, and the
  // manager's providers. Without the main form the second still counts.
  TZSEManager* manager = TZSEManager::Instance();
  if (!manager) return;
  if (auto* mainForm = dynamic_cast<TComponent*>(manager->FindObject(u"ZEPHMainForm")))
    for (Integer i = 0; i < mainForm->GetComponentCount(); ++i)
      if (auto* menu = dynamic_cast<TPopupMenu*>(mainForm->GetComponent(i))) AddComponent(menu, List);
  TZSECustomProviders* providers = manager->GetProviders();
  for (Integer i = 0; i < providers->GetCount(); ++i)
    if (auto* menu = dynamic_cast<TPopupMenu*>(providers->GetItems(i))) AddComponent(menu, List);
}

// ---- objects edited in a dialog -------------------------------------------------------------------

void TZEPHSEPlacementPropertyEditor::Execute() {
  // The dialog edits the form the placement belongs to, so a placement without a form cannot be
  // edited.
  auto* placement = dynamic_cast<TZSEScenePlacement*>(GetObjectProp(Instance, PropInfo));
  if (placement && placement->GetForm() && TZEPHSEPlacementEditorForm::Execute(placement->GetForm(), ZEPHSEMainWindow()))
    DoChanged();
}

void TZEPHSEScriptPropertyEditor::Execute() {
  auto* script = dynamic_cast<TZSEScript*>(GetObjectProp(Instance, PropInfo));
  if (script && TZEPHSEScriptEditorForm::Execute(script, PropInfo->Name)) DoChanged();
}

void TZEPHSEDockSitePropertyEditor::Execute() {
  auto* forms = dynamic_cast<TZSELayoutDockSiteForms*>(GetObjectProp(Instance, PropInfo));
  if (forms && TZEPHSEDockSiteEditorDialog::Execute(forms, ZEPHSEMainWindow())) DoChanged();
}

// ---- place info ------------------------------------------------------------------------------------

void TZEPHSEPlaceInfoPropertyEditor::Execute() {
  // An instance that is no control becomes null, which the overload below refuses.
  if (Execute(dynamic_cast<TZSEControl*>(Instance))) DoChanged();
}

// Does not look at the parent: for a control without one CanEdit is true, yet Edit returns false
// without opening a dialog.
bool TZEPHSEPlaceInfoPropertyEditor::CanEdit(TObject* Object) { return dynamic_cast<TZSEControl*>(Object) != nullptr; }

bool TZEPHSEPlaceInfoPropertyEditor::Execute(TZSEControl* Control) {
  if (!Control || !Control->GetParent()) return false;
  return TZEPHSEPlaceInfoEditorForm::Execute(Control);
}

// CanEdit has already proved the type, which is what permits the static cast.
bool TZEPHSEPlaceInfoPropertyEditor::Edit(TObject* Object) {
  return CanEdit(Object) && Execute(static_cast<TZSEControl*>(Object));
}

// ---- bindings --------------------------------------------------------------------------------------

bool TZEPHSEBindingPropertyEditor::HasValue() {
  // An existing but empty bindings object counts as no value.
  auto* bindings = dynamic_cast<TZSECustomBindings*>(GetObjectProp(Instance, PropInfo));
  return bindings && bindings->GetCount() > 0;
}

void TZEPHSEBindingPropertyEditor::Execute() {
  auto* bindings = dynamic_cast<TZSECustomBindings*>(GetObjectProp(Instance, PropInfo));
  if (bindings && TZEPHSEBindingsEditorForm::Execute(bindings)) DoChanged();
}

// Starts from null, so an object for which TryGetBindings sets nothing gives null to CanEdit and
// Edit.
TZSEBindings* TZEPHSEBindingPropertyEditor::GetBindings(TObject* Object) {
  TZSEBindings* bindings = nullptr;
  TryGetBindings(Object, bindings);
  return bindings;
}

bool TZEPHSEBindingPropertyEditor::CanEdit(TObject* Object) { return GetBindings(Object) != nullptr; }

// Returns whether the dialog was confirmed; the caller has to act on it, since no DoChanged is
// called here.
bool TZEPHSEBindingPropertyEditor::Edit(TObject* Object) {
  TZSEBindings* bindings = GetBindings(Object);
  return bindings && TZEPHSEBindingsEditorForm::Execute(bindings);
}

// ---- name ------------------------------------------------------------------------------------------

void TZEPHSENamePropertyEditor::Execute() {
  String name = GetValue();
  if (TZEPHSEEditNameForm::Execute(ApplicationWindow(), name)) SetValue(name);
}

// Decides for Edit which objects may be renamed. The published Name property is required because
// Edit reads and writes it through run-time type information.
bool TZEPHSENamePropertyEditor::CanEdit(TObject* Object) {
  if (!Object || !IsPublishedProp(Object, u"Name")) return false;
  if (auto* control = dynamic_cast<TZSEControl*>(Object); control && control->IsLinked()) return false;
  // IsSkinManagerForm is tested before it is called: while it is unset no form can be renamed, and
  // once set it decides form by form.
  if (auto* form = dynamic_cast<TZSEBaseForm*>(Object))
    return TZSELayoutDockSite::IsSkinManagerForm && TZSELayoutDockSite::IsSkinManagerForm(form);
  return true;
}

// Repeats the CanEdit test, so callers may pass null or an object without a Name. The write goes
// through the published property and so runs its setter.
bool TZEPHSENamePropertyEditor::Edit(TObject* Object) {
  if (!CanEdit(Object)) return false;
  String name = GetStrProp(Object, u"Name");
  if (!TZEPHSEEditNameForm::Execute(ApplicationWindow(), name)) return false;
  SetStrProp(Object, u"Name", name);
  return true;
}

// ---- registrations ---------------------------------------------------------------------------------

namespace {

// Matches by class and published property name, so a renamed property needs its string changed
// here too. The two calls for TZDLGroupingTreeViewStyle name different properties and are both
// needed.
void HideProperties() {
  TZCLPropertyEditors::HideProperties(TZCLResourceColor::StaticClass(), {u"Value"});
  TZCLPropertyEditors::HideProperties(TZCLResourceTexture::StaticClass(), {u"Overriden"});
  TZCLPropertyEditors::HideProperties(TZCLResourceMargins::StaticClass(), {u"ID"});
  TZCLPropertyEditors::HideProperties(TZCLResourceInteger::StaticClass(), {u"ID"});
  TZCLPropertyEditors::HideProperties(TZSECustomVisualItem::StaticClass(), {u"Visible"});
  TZCLPropertyEditors::HideProperties(TZSELayoutDockSite::StaticClass(), {u"ControlName"});
  TZCLPropertyEditors::HideProperties(TZSELayoutTabbedGroup::StaticClass(), {u"PageIndex"});
  TZCLPropertyEditors::HideProperties(TZSEPanel::StaticClass(), {u"OnClick"});
  TZCLPropertyEditors::HideProperties(TZSETabControl::StaticClass(), {u"OnClick"});
  TZCLPropertyEditors::HideProperties(TZSEPlaylist::StaticClass(), {u"Skin"});
  TZCLPropertyEditors::HideProperties(TZSESpectrumDisplay::StaticClass(), {u"OnClick"});
  TZCLPropertyEditors::HideProperties(TZDLTableViewFilterBoxScrollBoxStyle::StaticClass(),
                                      {u"TextureBackgroundHorz", u"TextureButtonsHorz", u"TextureThumbHorz",
                                       u"TextureSizeGripArea"});
  TZCLPropertyEditors::HideProperties(TZDLGroupingTreeViewStyle::StaticClass(),
                                      {u"ColumnHeader", u"ColumnHeaderFont", u"ColumnHeaderSortingArrow"});
  TZCLPropertyEditors::HideProperties(TZDLGroupingTreeViewStyle::StaticClass(),
                                      {u"GroupHeaderColor", u"GroupHeaderColorBorder", u"GroupHeaderFont",
                                       u"GroupHeaderContentOffsets", u"GroupHeaderExpandButton", u"RowColorHovered",
                                       u"RowColorHoveredText", u"SelectionRectColor"});
  TZCLPropertyEditors::HideProperties(TZDLTableViewFilterBoxTreeListStyle::StaticClass(),
                                      {u"GroupHeaderColor", u"GroupHeaderColorBorder", u"GroupHeaderFont",
                                       u"GroupHeaderContentOffsets", u"GroupHeaderExpandButton", u"RowExpandButton"});
  TZCLPropertyEditors::HideProperties(TZDLStyleTableView::StaticClass(), {u"RowColorHovered", u"RowExpandButton"});
}

// Each entry gives property type, owner class, property name and editor class. An empty name
// covers the properties of that type whatever they are called, a null owner sets no limit on the
// class, and a null editor class assigns no editor.
void RegisterEditors() {
  using R = TZCLPropertyEditors;
  const PTypeInfo text = TypeInfo<String>();
  const PTypeInfo flag = TypeInfo<TZCLBoolean>();
  // Without an owner class the component editor, registered for every TPersistent, would outrank
  // this entry.
  R::Register(TypeInfo<TZCLResourceCollection*>(), TPersistent::StaticClass(), String(), nullptr);
  HideProperties();
  // The registry keeps a name only with an owner: TPersistent limits the text editor to these two
  // names instead of every string property.
  R::Register(text, TPersistent::StaticClass(), u"Hint", TZEPHSETextPropertyEditor::StaticClass());
  R::Register(text, TPersistent::StaticClass(), u"Template", TZEPHSETextPropertyEditor::StaticClass());
  // The same name as in the entry above, but a narrower owner class with an editor of its own.
  R::Register(text, TZSETextDisplayEx::StaticClass(), u"Template", TZEPHSETextExPropertyEditor::StaticClass());
  R::Register(text, TZCLResource::StaticClass(), u"ID", TZEPHSEResourceIDPropertyEditor::StaticClass());
  R::Register(text, TZCLResourceFont::StaticClass(), u"ColorID", TZEPHSEResourceColorIDPropertyEditor::StaticClass());
  R::Register(text, TZCLResourceTexture::StaticClass(), u"ColorID",
              TZEPHSEResourceColorIDPropertyEditor::StaticClass());
  R::Register(flag, TZCLResourceTexture::StaticClass(), u"Scalable",
              TZEPHSETextureScalablePropertyEditor::StaticClass());
  R::Register(TypeInfo<TZCLResourceColor*>(), nullptr, String(), TZEPHSEResourceColorPropertyEditor::StaticClass());
  R::Register(flag, TZCLResourceColor::StaticClass(), u"AllowColoration",
              TZEPHSEColorAllowColorationPropertyEditor::StaticClass());
  R::Register(TypeInfo<TZCLResourceFont*>(), nullptr, String(), TZEPHSEResourceFontPropertyEditor::StaticClass());
  for (const Char* name : {u"Width", u"Height"})
    R::Register(TypeInfo<Integer>(), TZSECustomVisualItem::StaticClass(), name,
                TZEPHSESkinPixelsPropertyEditor::StaticClass());
  for (const Char* name : {u"Width", u"Height", u"All"})
    R::Register(TypeInfo<Integer>(), TZSEPlaceInfoSize::StaticClass(), name,
                TZEPHSEPlaceInfoSizePropertyEditor::StaticClass());
  for (const Char* name : {u"ActualWidth", u"ActualHeight"})
    R::Register(TypeInfo<Integer>(), TZSEControlPlaceInfo::StaticClass(), name,
                TZEPHSESkinPixelsPropertyEditor::StaticClass());
  // One editor class serves four value types, which is why it tests the class of the value before
  // drawing a preview.
  R::Register(TypeInfo<TZCLResourceTexture*>(), nullptr, String(), TZEPHSETexturePropertyEditor::StaticClass());
  R::Register(TypeInfo<TZCLSkinImageSet*>(), nullptr, String(), TZEPHSETexturePropertyEditor::StaticClass());
  R::Register(TypeInfo<TZCLCustomResourceCollection*>(), TZCLStyle::StaticClass(), u"Collection", nullptr);
  R::Register(TypeInfo<TZSEEventHandler*>(), TComponent::StaticClass(), String(),
              TZEPHSEEventHandlerPropertyEditor::StaticClass());
  R::Register(TypeInfo<TZSEScenePlacement*>(), nullptr, String(), TZEPHSEPlacementPropertyEditor::StaticClass());
  R::Register(TypeInfo<TZSEScript*>(), nullptr, String(), TZEPHSEScriptPropertyEditor::StaticClass());
  R::Register(TypeInfo<TZSETexture*>(), nullptr, String(), TZEPHSETexturePropertyEditor::StaticClass());
  R::Register(TypeInfo<TBitmap*>(), nullptr, String(), TZEPHSETexturePropertyEditor::StaticClass());
  R::Register(TypeInfo<TPopupMenu*>(), TComponent::StaticClass(), String(),
              TZEPHSEPopupMenuPropertyEditor::StaticClass());
  R::Register(TypeInfo<TZSELayoutDockSiteForms*>(), nullptr, String(), TZEPHSEDockSitePropertyEditor::StaticClass());
  R::Register(TypeInfo<TZSEPlaceInfo*>(), nullptr, String(), TZEPHSEPlaceInfoPropertyEditor::StaticClass());
  // Binding clients publish their bindings under the base class.
  R::Register(TypeInfo<TZSECustomBindings*>(), nullptr, String(), TZEPHSEBindingPropertyEditor::StaticClass());
  R::Register(TypeInfo<TComponentName>(), TComponent::StaticClass(), u"Name", TZEPHSENamePropertyEditor::StaticClass());
}

Integer GInitCount = 0;

}  // namespace

namespace detail {
// The first call finds 0 and registers; later ones find at least 1 and return, so nothing is
// registered twice.
void PropertyEditorsInit() {
  if (GInitCount++ > 0) return;
  RegisterEditors();
}
}  // namespace detail
