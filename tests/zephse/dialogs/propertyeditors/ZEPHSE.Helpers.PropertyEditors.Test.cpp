/*
 * Checks which editor class the property registry picks for a property, and what those editors do
 * to live objects through values, lists, swatches and dialogs. Most tests build a control or
 * resource, get an editor from its property information, act on it and then read the object back.
 * Tests that open a dialog create a TDialogDriver with scripted steps before the call that opens
 * it, and Done() then tells whether the steps ran. Change reports are counted by a fake inspector,
 * while the last fixture uses a real TZCLObjectInspector on a shown form. Event handlers and
 * custom menus live in the global SkinManager(), so tests that add them must also remove them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zse/controls/ZSE.Controls.Playlist.h"
#include "zse/controls/ZSE.Controls.SignalDisplays.h"
#include "zse/controls/ZSE.Controls.TabControl.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "zse/controls/ZSE.Controls.h"
#include "zse/providers/ZSE.Providers.Custom.ContextMenu.h"
#include "zse/providers/ZSE.Providers.Scriptable.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/ZCL.UI.Style.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.FormattedLabel.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/inspector/InspectorTestSupport.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/bindings/ZEPHSE.Bindings.Editor.h"
#include "zephse/bindings/ZEPHSE.Providers.Custom.h"
#include "zephse/dialogs/SkinResourcesFixture.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FontPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlaceInfoEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceManager.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextFieldEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Components.h"
#include "zephse/dialogs/propertyeditors/ZEPHSE.Helpers.PropertyEditors.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {

// The deleter is a plain function pointer, so an owner cannot be default-constructed: it must be
// given &Free, even when it starts out null, as the fixture fields below do.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// A component with the picture-like properties that are no texture resources.
class TPictureHolder : public TComponent {
  ZCL_CLASS(TPictureHolder, TComponent)
 public:
  // The holder owns both pictures for its whole life: they are created here, freed in the
  // destructor and only lent out by the getters. The properties have no setter, so neither object
  // can be replaced from outside.
  explicit TPictureHolder(TComponent* AOwner) : TComponent(AOwner) {
    FBitmap = Create<TBitmap>();
    FImages = Create<TZCLSkinImageSet>();
  }
  ~TPictureHolder() override {
    Free(FBitmap);
    Free(FImages);
  }
  // These declarations take effect through RegisterProperties<TPictureHolder>(), which the test
  // using this class calls first. GetPropInfo can then find Bitmap and Images by name.
  static void DeclareProperties(TClassDeclaration<TPictureHolder>& D) {
    D.Property(u"Bitmap", &TPictureHolder::GetBitmap);
    D.Property(u"Images", &TPictureHolder::GetImages);
  }
  TBitmap* GetBitmap() const { return FBitmap; }
  TZCLSkinImageSet* GetImages() const { return FImages; }

 private:
  TBitmap* FBitmap;
  TZCLSkinImageSet* FImages;
};

// The editor the registry gives the published property Name of Object, or null.
TOwned<TZCLPropertyEditor> EditorFor(TPersistent* Object, const String& Name) {
  // A missing property records a failure but does not stop the test, and the result is then an
  // empty owner. Callers that use the editor at once, without an ASSERT, rely on the property
  // being published.
  PPropInfo prop = ::GetPropInfo(Object, Name);
  EXPECT_NE(prop, nullptr) << StringToUTF8(Name);
  // The last argument is the inspector. It is null here, so tests that count change reports or let
  // the inspector refuse a change call CreateEditor themselves with a TFakeInspector.
  return TOwned<TZCLPropertyEditor>(prop ? TZCLPropertyEditors::CreateEditor(prop, Object, nullptr) : nullptr, &Free);
}

// Reads the editor's drop-down list through its value-list interface. Order and blank entries are
// kept, so comparing the result with a vector also checks the sorting and the empty first entry.
// An editor without that interface fails the test and gives an empty vector.
std::vector<String> Values(TZCLPropertyEditor* Editor) {
  auto* list = dynamic_cast<IZCLPropertyEditorValueList*>(Editor);
  EXPECT_NE(list, nullptr);
  std::vector<String> values;
  if (!list) return values;
  TOwned<TZCLStringList> strings(Create<TZCLStringList>(), &Free);
  list->GetValues(strings.get());
  for (Integer i = 0; i < strings->GetCount(); ++i) values.push_back(strings->GetStrings(i));
  return values;
}

// ---- which editor serves which property ---------------------------------------------------------------

TEST(PropertyEditorRegistry, EachRegistrationServesItsProperties) {
  // One object per owner class the table needs, because the same property type and name can lead
  // to a different editor when the owner's class differs.
  TOwned<TPersistent> persistent(Create<TPersistent>(), &Free);
  TOwned<TComponent> component(Create<TComponent>(nullptr), &Free);
  TOwned<TZSETextDisplayEx> textEx(Create<TZSETextDisplayEx>(nullptr), &Free);
  TOwned<TZCLResourceColor> color(Create<TZCLResourceColor>(nullptr), &Free);
  TOwned<TZCLResourceFont> font(Create<TZCLResourceFont>(nullptr), &Free);
  TOwned<TZCLResourceTexture> texture(Create<TZCLResourceTexture>(nullptr), &Free);
  TOwned<TZCLStyleTreeList> style(Create<TZCLStyleTreeList>(static_cast<TObject*>(nullptr)), &Free);
  const PTypeInfo text = TypeInfo<String>();
  const PTypeInfo flag = TypeInfo<TZCLBoolean>();
  // One lookup and its expected answer. Editor is null where the registry must give no editor
  // class, which means the property is hidden.
  struct TCase {
    PTypeInfo Type;
    const TObject* Owner;
    const Char* Name;
    TClass Editor;
  };
  // The lookup takes just a type, an owner and a name, so the owner need not really publish such a
  // property. Some rows differ in one part alone: Template on a plain component gives the text
  // editor but on the extended text display the Ex editor, and Name gets the name editor on a
  // component but the plain one on a TPersistent.
  const TCase cases[] = {
      {TypeInfo<TZCLResourceCollection*>(), component.get(), u"Resources", nullptr},
      {text, persistent.get(), u"Hint", TZEPHSETextPropertyEditor::StaticClass()},
      {text, component.get(), u"Template", TZEPHSETextPropertyEditor::StaticClass()},
      {text, textEx.get(), u"Template", TZEPHSETextExPropertyEditor::StaticClass()},
      {text, color.get(), u"ID", TZEPHSEResourceIDPropertyEditor::StaticClass()},
      {text, font.get(), u"ColorID", TZEPHSEResourceColorIDPropertyEditor::StaticClass()},
      {text, texture.get(), u"ColorID", TZEPHSEResourceColorIDPropertyEditor::StaticClass()},
      {flag, texture.get(), u"Scalable", TZEPHSETextureScalablePropertyEditor::StaticClass()},
      {TypeInfo<TZCLResourceColor*>(), component.get(), u"Color", TZEPHSEResourceColorPropertyEditor::StaticClass()},
      {flag, color.get(), u"AllowColoration", TZEPHSEColorAllowColorationPropertyEditor::StaticClass()},
      {TypeInfo<TZCLResourceFont*>(), component.get(), u"Font", TZEPHSEResourceFontPropertyEditor::StaticClass()},
      {TypeInfo<TZCLResourceTexture*>(), component.get(), u"Glyph", TZEPHSETexturePropertyEditor::StaticClass()},
      {TypeInfo<TZCLSkinImageSet*>(), component.get(), u"Images", TZEPHSETexturePropertyEditor::StaticClass()},
      {TypeInfo<TZCLCustomResourceCollection*>(), style.get(), u"Collection", nullptr},
      {TypeInfo<TZSEEventHandler*>(), component.get(), u"OnClick", TZEPHSEEventHandlerPropertyEditor::StaticClass()},
      {TypeInfo<TZSEScenePlacement*>(), component.get(), u"Placement", TZEPHSEPlacementPropertyEditor::StaticClass()},
      {TypeInfo<TZSEScript*>(), component.get(), u"Script", TZEPHSEScriptPropertyEditor::StaticClass()},
      {TypeInfo<TZSETexture*>(), component.get(), u"Skin", TZEPHSETexturePropertyEditor::StaticClass()},
      {TypeInfo<TBitmap*>(), component.get(), u"Picture", TZEPHSETexturePropertyEditor::StaticClass()},
      {TypeInfo<TPopupMenu*>(), component.get(), u"PopupMenu", TZEPHSEPopupMenuPropertyEditor::StaticClass()},
      {TypeInfo<TZSELayoutDockSiteForms*>(), component.get(), u"AllowedForms",
       TZEPHSEDockSitePropertyEditor::StaticClass()},
      {TypeInfo<TZSEPlaceInfo*>(), component.get(), u"PlaceInfo", TZEPHSEPlaceInfoPropertyEditor::StaticClass()},
      {TypeInfo<TZSECustomBindings*>(), component.get(), u"Bindings", TZEPHSEBindingPropertyEditor::StaticClass()},
      {TypeInfo<TZSEBindings*>(), component.get(), u"Bindings", TZEPHSEBindingPropertyEditor::StaticClass()},
      {text, component.get(), u"Name", TZEPHSENamePropertyEditor::StaticClass()},
      // Descendant types take their ancestor's editor.
      {TypeInfo<TZCLGlyph*>(), component.get(), u"Glyph", TZEPHSETexturePropertyEditor::StaticClass()},
      // Other strings keep the plain editor: the text dialog is for hints and templates only.
      {text, component.get(), u"Caption", TZCLPropertyEditor::StaticClass()},
      {text, persistent.get(), u"Name", TZCLPropertyEditor::StaticClass()},
  };
  for (const TCase& c : cases) {
    TClass editor = TZCLPropertyEditors::GetEditorClass(c.Type, c.Owner, c.Name);
    // The owner and property go into the message because all rows share this one check. A null
    // class is printed as "hidden", as it has no class name to ask for.
    EXPECT_EQ(editor, c.Editor) << StringToUTF8(c.Owner->ClassName()) << "." << StringToUTF8(c.Name) << ": "
                                << (editor ? StringToUTF8(editor->ClassName()) : std::string("hidden"));
  }
}

// Published properties of real skin objects: their editor, or none for those the editor hides.
TEST(PropertyEditorRegistry, SkinObjectsPropertiesGetTheirEditorOrAreHidden) {
  // Owns the objects made below until the test ends. The vector may move its owners as it grows,
  // but the objects themselves stay put, so the raw pointers in the table remain valid.
  std::vector<TOwned<TPersistent>> objects;
  // Takes ownership and hands the pointer back, so that an object needed by a single row can be
  // created right inside the table.
  auto keep = [&](TPersistent* Object) {
    objects.emplace_back(Object, &Free);
    return Object;
  };
  TPersistent* color = keep(Create<TZCLResourceColor>(nullptr));
  TPersistent* texture = keep(Create<TZCLResourceTexture>(nullptr));
  TPersistent* control = keep(Create<TZSEControl>(nullptr));
  TPersistent* panel = keep(Create<TZSEPanel>(nullptr));
  TPersistent* playlist = keep(Create<TZSEPlaylist>(nullptr));
  TPersistent* scene = keep(TCustomForm::CreateNew<TZSEScene>(nullptr));
  TPersistent* handler = keep(Create<TZSEScriptableEventHandler>(nullptr));
  TPersistent* site = keep(Create<TZSELayoutDockSite>());
  // Unlike the table of the test above, a row here names a live object and a property it must
  // really publish. A null Editor again means hidden.
  struct TCase {
    TPersistent* Object;
    const Char* Name;
    TClass Editor;
  };
  const TCase cases[] = {
      {color, u"Value", nullptr},
      {color, u"ID", TZEPHSEResourceIDPropertyEditor::StaticClass()},
      {texture, u"Overriden", nullptr},
      {keep(Create<TZCLResourceMargins>(nullptr)), u"ID", nullptr},
      {keep(Create<TZCLResourceInteger>(nullptr)), u"ID", nullptr},
      {control, u"Visible", nullptr},
      {control, u"Name", TZEPHSENamePropertyEditor::StaticClass()},
      {control, u"Hint", TZEPHSETextPropertyEditor::StaticClass()},
      {control, u"OnClick", TZEPHSEEventHandlerPropertyEditor::StaticClass()},
      {control, u"Skin", TZEPHSETexturePropertyEditor::StaticClass()},
      {control, u"Font", TZEPHSEResourceFontPropertyEditor::StaticClass()},
      {control, u"PopupMenu", TZEPHSEPopupMenuPropertyEditor::StaticClass()},
      {control, u"PlaceInfo", TZEPHSEPlaceInfoPropertyEditor::StaticClass()},
      {control, u"Bindings", TZEPHSEBindingPropertyEditor::StaticClass()},
      {scene, u"Placement", TZEPHSEPlacementPropertyEditor::StaticClass()},
      {handler, u"Script", TZEPHSEScriptPropertyEditor::StaticClass()},
      {site, u"AllowedForms", TZEPHSEDockSitePropertyEditor::StaticClass()},
      {keep(Create<TZSELayoutTabbedGroup>()), u"PageIndex", nullptr},
      {panel, u"OnClick", nullptr},
      {panel, u"OnMouseDown", TZEPHSEEventHandlerPropertyEditor::StaticClass()},
      {keep(Create<TZSETabControl>(nullptr)), u"OnClick", nullptr},
      {playlist, u"Skin", nullptr},
      {keep(Create<TZSESpectrumDisplay>(nullptr)), u"OnClick", nullptr},
      {keep(Create<TZDLStyleTableView>(static_cast<TObject*>(nullptr))), u"RowExpandButton", nullptr},
  };
  for (const TCase& c : cases) {
    PPropInfo prop = ::GetPropInfo(c.Object, c.Name);
    // A null editor class is a valid expectation below, so a property that does not exist at all
    // has to be ruled out first. Otherwise a misspelt or removed name could pass as hidden.
    ASSERT_NE(prop, nullptr) << StringToUTF8(c.Object->ClassName()) << "." << StringToUTF8(c.Name);
    TClass editor = TZCLPropertyEditors::GetEditorClass(prop, c.Object);
    EXPECT_EQ(editor, c.Editor) << StringToUTF8(c.Object->ClassName()) << "." << StringToUTF8(c.Name) << ": "
                                << (editor ? StringToUTF8(editor->ClassName()) : std::string("hidden"));
  }
}

// ---- the main window's command helpers ------------------------------------------------------------

class CommandHelpersTest : public ::testing::Test {
 protected:
  // Leaves a control named Button1, 100 by 50, in a visible container of 400 by 300. The idle run
  // at the end lets pending layout work finish, so that tests start from a settled position and
  // size.
  void SetUp() override {
    Container.reset(Create<TZSELayoutContainer>());
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, 400, 300));
    Control = Create<TZSEControl>(nullptr);
    Control->SetName(u"Button1");
    Control->GetPlaceInfo()->GetSize()->SetValue(TSize(100, 50));
    Control->SetParent(Container.get());
    Headless::RunUntilIdle();
  }
  // Freeing the container also frees Control, so no test may free Control itself.
  TOwned<TZSELayoutContainer> Container{nullptr, &Free};
  TZSEControl* Control = nullptr;  // owned by the container
};

TEST_F(CommandHelpersTest, PlaceInfoRunsOnlyForAControlWithAParent) {
  // The orphan is a control without a parent. CanEdit accepts it, since it looks at the object
  // alone, but Edit must return false because there is no parent to place it in. The plain
  // component fails both.
  TOwned<TZSEControl> orphan(Create<TZSEControl>(nullptr), &Free);
  TOwned<TComponent> other(Create<TComponent>(nullptr), &Free);
  EXPECT_TRUE(TZEPHSEPlaceInfoPropertyEditor::CanEdit(orphan.get()));
  EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::CanEdit(other.get()));
  EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::CanEdit(nullptr));
  {
    // No dialog may open: the driver fails a test that leaves one showing.
    TDialogDriver driver({});
    EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::Edit(orphan.get()));
    EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::Execute(nullptr));
    EXPECT_FALSE(TZEPHSEPlaceInfoPropertyEditor::Edit(other.get()));
  }
  // The driver has to exist before Edit is called, because its step runs while Edit is still
  // waiting for the dialog to close. Ctrl+Return confirms the dialog, and Edit then returns true.
  TDialogDriver driver({
      [](TCustomForm* form) {
        auto* dialog = dynamic_cast<TZEPHSEPlaceInfoEditorForm*>(form);
        ASSERT_NE(dialog, nullptr);
        dialog->GetWidthSpin()->SetValue(120);
        TDialogDriver::KeyWith(VK_CONTROL, VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSEPlaceInfoPropertyEditor::Edit(Control));
  EXPECT_TRUE(driver.Done());
  // The step changed the width alone, from 100 to 120. The height must still be the 50 from SetUp,
  // which shows that the dialog writes back the values it was opened with.
  EXPECT_EQ(Control->GetPlaceInfo()->GetSize()->GetValue(), TSize(120, 50));
}

// The inspector shows a placed control's extent in skin pixels as its place info puts it, whatever
// the DPI it is laid out at (the desktop's zoom): a control stretched between margins of 11 in a
// container 400 wide is 378 wide at every DPI, though 144 DPI rounds each margin up on the screen.
TEST_F(CommandHelpersTest, TheInspectorShowsAPlacedControlsExtentInSkinPixelsAtEveryDpi) {
  // Anchored left and right, the control gets its width from the container and the margins and no
  // longer from its size of 100. In skin pixels that is 400 - 11 - 11 = 378.
  Control->GetPlaceInfo()->SetAnchors({akLeft, akTop, akRight});
  Control->GetPlaceInfo()->GetMargins()->SetValue(TRect(11, 21, 11, 0));
  // At 144 DPI the container is 600 wide and a margin of 11 becomes 16.5, rounded to 17. The
  // control is then 600 - 34 = 566 on the screen, and scaling that back gives 377.33. An editor
  // that merely converted the screen width would therefore show 377 and not 378.
  for (Integer dpi : {96, 144, 192}) {
    Container->SetCurrentDpi(dpi);
    // Bounds are in screen pixels, so they are scaled along with the DPI to keep the container at
    // 400 by 300 skin pixels: 600 by 450 at 144 DPI and 800 by 600 at 192.
    Container->SetBounds(TRect(0, 0, MulDiv(400, dpi, 96), MulDiv(300, dpi, 96)));
    // The new bounds reach the control through the layout, so the layout has to settle before the
    // extents are read.
    Headless::RunUntilIdle();
    // The control's own Width and the place info's ActualWidth must agree. The height is not
    // stretched, as there is no bottom anchor, and so stays at the 50 of the place info's size.
    EXPECT_EQ(EditorFor(Control, u"Width")->GetValue(), u"378") << dpi;
    EXPECT_EQ(EditorFor(Control->GetPlaceInfo(), u"ActualWidth")->GetValue(), u"378") << dpi;
    EXPECT_EQ(EditorFor(Control->GetPlaceInfo(), u"ActualHeight")->GetValue(), u"50") << dpi;
  }
}

TEST_F(CommandHelpersTest, BindingsAreFoundThroughThePublishedProperty) {
  TOwned<TComponent> other(Create<TComponent>(nullptr), &Free);
  // The helper must return the control's own bindings object and not a copy, since the editor
  // changes what it is given. The next check rules out that both sides are equal merely because
  // both are null.
  EXPECT_EQ(TZEPHSEBindingPropertyEditor::GetBindings(Control), Control->GetBindings());
  EXPECT_NE(TZEPHSEBindingPropertyEditor::GetBindings(Control), nullptr);
  EXPECT_TRUE(TZEPHSEBindingPropertyEditor::CanEdit(Control));
  // A plain component publishes no bindings, so CanEdit and Edit both answer false, and so does
  // CanEdit for null. No driver is set up here because no dialog may open.
  EXPECT_FALSE(TZEPHSEBindingPropertyEditor::CanEdit(other.get()));
  EXPECT_FALSE(TZEPHSEBindingPropertyEditor::CanEdit(nullptr));
  EXPECT_FALSE(TZEPHSEBindingPropertyEditor::Edit(other.get()));
}

TEST_F(CommandHelpersTest, RenameWritesTheConfirmedName) {
  // Three steps serve two calls of Edit. The first step types but leaves the dialog open, so the
  // second, Return, goes to the same dialog and confirms it. The third, Escape, cancels the dialog
  // of the second Edit.
  TDialogDriver driver({
      [](TCustomForm* form) {
        auto* dialog = dynamic_cast<TZEPHSEEditNameForm*>(form);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetEdit()->GetText(), u"Button1");
        // The old name is selected and deleted first. Otherwise the typed text could be added to
        // Button1 instead of replacing it.
        dialog->GetEdit()->SelectAll();
        TDialogDriver::Key(VK_DELETE);
        TDialogDriver::Type(u"PlayButton");
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); },
  });
  EXPECT_TRUE(TZEPHSENamePropertyEditor::Edit(Control));
  EXPECT_EQ(Control->GetName(), u"PlayButton");
  // Cancel keeps the name.
  EXPECT_FALSE(TZEPHSENamePropertyEditor::Edit(Control));
  // Done() is checked after both calls: it would be false if the second Edit had returned without
  // opening its dialog, leaving the Escape step unused.
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Control->GetName(), u"PlayButton");
}

TEST_F(CommandHelpersTest, RenameIsRefusedForLinkedControlsAndForeignForms) {
  TOwned<TZSEControl> linked(Create<TZSEPlaylist>(nullptr), &Free);
  TOwned<TPersistent> nameless(Create<TPersistent>(), &Free);
  TOwned<TZSEForm> form(TCustomForm::CreateNew<TZSEForm>(nullptr), &Free);
  // IsSkinManagerForm is a static hook shared by the whole program. The replacement captures the
  // local skinForm by reference, so the saved hook must be back before this function returns. The
  // checks in between are EXPECTs, which do not return early; an ASSERT there could skip the
  // restore.
  const auto saved = TZSELayoutDockSite::IsSkinManagerForm;
  bool skinForm = false;
  TZSELayoutDockSite::IsSkinManagerForm = [&](TZSEBaseForm*) { return skinForm; };
  EXPECT_TRUE(TZEPHSENamePropertyEditor::CanEdit(Control));
  EXPECT_FALSE(TZEPHSENamePropertyEditor::CanEdit(linked.get()));
  EXPECT_FALSE(TZEPHSENamePropertyEditor::CanEdit(nameless.get()));
  EXPECT_FALSE(TZEPHSENamePropertyEditor::CanEdit(nullptr));
  EXPECT_FALSE(TZEPHSENamePropertyEditor::CanEdit(form.get()));
  // The hook reads the variable on each call, so this flips its answer without installing it
  // again. The same form, refused above, is now accepted.
  skinForm = true;
  EXPECT_TRUE(TZEPHSENamePropertyEditor::CanEdit(form.get()));
  TZSELayoutDockSite::IsSkinManagerForm = saved;
  // With no steps scripted, a dialog opened by the refused Edit would fail the test.
  TDialogDriver driver({});
  EXPECT_FALSE(TZEPHSENamePropertyEditor::Edit(linked.get()));
}

// ---- resources -------------------------------------------------------------------------------------

class ResourceEditorsTest : public SkinResourcesTest {};

TEST_F(ResourceEditorsTest, ColourTextCarriesTheIDAndTypedColoursGoIntoTheResource) {
  // The two holders cover both states of a colour resource: one keeps a value of its own, the
  // other refers to a skin item by ID. The first shows the colour alone, the second the ID, a dash
  // and the colour found under that ID.
  ColorItem(u"Skin.Text", 0xFF102030);
  TTestSkinHolder* own = Holder(u"Own");
  TTestSkinHolder* shared = Holder(u"Shared");
  own->GetColor()->SetValue(0xFF405060);
  shared->GetColor()->SetID(u"Skin.Text");
  auto ownEditor = EditorFor(own, u"Color");
  auto sharedEditor = EditorFor(shared, u"Color");
  // Both editors are checked for null here because the lines below dereference them directly.
  ASSERT_TRUE(ownEditor && ownEditor->InheritsFrom(TZEPHSEResourceColorPropertyEditor::StaticClass()));
  EXPECT_EQ(ownEditor->GetValue(), TAlphaColorHelper::ToString(0xFF405060));
  EXPECT_EQ(sharedEditor->GetValue(), u"Skin.Text - " + TAlphaColorHelper::ToString(0xFF102030));
  // The value is the resource object: a typed colour is its new value, not a new object.
  ownEditor->SetValue(TAlphaColorHelper::ToString(0xFF0A0B0C));
  EXPECT_EQ(own->GetColor()->GetValue(), 0xFF0A0B0Cu);
}

TEST_F(ResourceEditorsTest, IDListsOfferTheSkinsResourcesOfTheRightKindSorted) {
  // Skin.B is added before Skin.A so that a list in creation order would fail. The texture item
  // shows that the lists are split by kind: it must be missing from the colour lists and be the
  // one name in the texture list.
  ColorItem(u"Skin.B", 0xFF000001);
  ColorItem(u"Skin.A", 0xFF000002);
  Item<TZSETexture>(u"Skin.Background");
  TTestSkinHolder* holder = Holder(u"Holder");
  // The blank first entry is part of the list and sorts ahead of the names.
  EXPECT_EQ(Values(EditorFor(holder->GetColor(), u"ID").get()), (std::vector<String>{u"", u"Skin.A", u"Skin.B"}));
  EXPECT_EQ(Values(EditorFor(holder->GetTexture(), u"ID").get()), (std::vector<String>{u"", u"Skin.Background"}));
  // A texture's colour is picked among the colours.
  EXPECT_EQ(Values(EditorFor(holder->GetTexture(), u"ColorID").get()),
            (std::vector<String>{u"", u"Skin.A", u"Skin.B"}));
}

TEST_F(ResourceEditorsTest, DefaultFlagsShowWhatDefaultMeans) {
  // Both skin items are set to False, the opposite of what a resource with its own values falls
  // back to. The two kinds of holder must therefore show different texts for the same Default
  // setting.
  auto* shared = Item<TZSETexture>(u"Skin.Fixed");
  shared->SetScalable(TZCLBoolean::False);
  ColorItem(u"Skin.Plain", 0xFF000001)->SetAllowColoration(TZCLBoolean::False);
  TTestSkinHolder* own = Holder(u"Own");
  TTestSkinHolder* referring = Holder(u"Referring");
  referring->GetTexture()->SetID(u"Skin.Fixed");
  referring->GetColor()->SetID(u"Skin.Plain");
  // Guards the setup: a fresh holder keeps its own values, while setting an ID makes the resource
  // follow the skin item. If either were otherwise, the texts below would be compared for the
  // wrong case.
  ASSERT_TRUE(own->GetTexture()->GetOverriden());
  ASSERT_FALSE(referring->GetTexture()->GetOverriden());
  // Returns the text shown in the cell, which differs from the stored value: for Default it adds
  // in brackets what Default currently amounts to. A wrong editor class fails the test and gives
  // an empty string.
  auto text = [](TPersistent* Object, const Char* Name) {
    auto editor = EditorFor(Object, Name);
    auto* flag = dynamic_cast<TZEPHSEDefaultBooleanPropertyEditor*>(editor.get());
    EXPECT_NE(flag, nullptr) << StringToUTF8(Name);
    return flag ? flag->GetDisplayText() : String();
  };
  EXPECT_EQ(text(own->GetTexture(), u"Scalable"), u"Default (True)");
  EXPECT_EQ(text(referring->GetTexture(), u"Scalable"), u"Default (False)");
  EXPECT_EQ(text(own->GetColor(), u"AllowColoration"), u"Default (True)");
  EXPECT_EQ(text(referring->GetColor(), u"AllowColoration"), u"Default (False)");
  // An explicit value is shown without the word Default. For the referring colour below, an
  // explicit True must also win over the False of the skin item it refers to.
  own->GetTexture()->SetScalable(TZCLBoolean::False);
  EXPECT_EQ(text(own->GetTexture(), u"Scalable"), u"False");
  referring->GetColor()->SetAllowColoration(TZCLBoolean::True);
  EXPECT_EQ(text(referring->GetColor(), u"AllowColoration"), u"True");
}

// The font and texture cells are the resources' own previews: the font's colour and a texture's
// tint show as swatches, the text beside them in the inspector's colour.
TEST_F(ResourceEditorsTest, FontAndTextureCellsShowTheResourcesSwatches) {
  TTestSkinHolder* holder = Holder(u"Previewed");
  // In both colours the red and blue bytes are equal, FF and FF here, 00 and 00 below. They
  // therefore read the same as alpha colours, which keep red high, and as TColor, which keeps blue
  // high. A colour with unequal bytes would need swapping in the checks.
  holder->GetFont()->SetColor(0xFFFF00FF);
  holder->GetTexture()->SetColor(0xFF00C000);
  // Whether Color fills a square of Size pixels somewhere in the picture of Editor's cell.
  auto swatch = [](TZCLPropertyEditor* Editor, TColor Color, Integer Size) {
    auto* custom = dynamic_cast<IZCLPropertyEditorCustomDraw*>(Editor);
    EXPECT_NE(custom, nullptr);
    if (!custom) return false;
    TOwned<TBitmap> cell(Create<TBitmap>(), &Free);
    // The cell is painted white and its text set to black before drawing, so the colours searched
    // for can come from the editor's own drawing alone.
    cell->SetSize(220, 22);
    TCanvas* canvas = cell->GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, 220, 22));
    canvas->GetFont()->SetColor(clBlack);
    const TRect bounds(0, 0, 220, 22);
    custom->Draw(canvas, bounds, bounds);
    // Tries each position where the square fits into the cell. With Size 8 in a cell of 220 by 22,
    // top runs from 0 to 14 and left from 0 to 212.
    for (Integer top = 0; top + Size <= 22; ++top)
      for (Integer left = 0; left + Size <= 220; ++left) {
        // The square counts only if all its pixels match exactly; the inner loops stop at the
        // first one that differs. Asking for a solid block and not a single pixel keeps thin
        // coloured strokes from passing as a swatch.
        bool filled = true;
        for (Integer y = top; filled && y < top + Size; ++y)
          for (Integer x = left; filled && x < left + Size; ++x) filled = canvas->GetPixel(x, y) == Color;
        if (filled) return true;
      }
    return false;
  };
  auto font = EditorFor(holder, u"Font");
  ASSERT_TRUE(font && font->InheritsFrom(TZEPHSEResourceFontPropertyEditor::StaticClass()));
  EXPECT_TRUE(swatch(font.get(), TColor(0xFF00FF), 8)) << "no swatch of the font's colour";
  auto texture = EditorFor(holder, u"Texture");
  ASSERT_TRUE(texture && texture->InheritsFrom(TZEPHSETexturePropertyEditor::StaticClass()));
  EXPECT_TRUE(swatch(texture.get(), TColor(0x00C000), 8)) << "no swatch of the texture's tint";
}

TEST_F(ResourceEditorsTest, TheResourceManagerEditsItemsThroughTheseEditors) {
  ColorItem(u"Skin.Accent", 0xFF336699);
  // Filled by the first step while the manager is open and compared after it has closed, because
  // the tabs belong to the form.
  std::vector<String> tabs;
  // The dialogs are nested: the first step runs the edit action from within the manager, which
  // opens the colour picker on top of it. The second step therefore cancels the picker, and the
  // third gets the manager again and closes it.
  TDialogDriver driver({
      [&](TCustomForm* form) {
        auto* manager = dynamic_cast<TZEPHSEResourceManagerForm*>(form);
        ASSERT_NE(manager, nullptr);
        TZCLTabsList* list = manager->GetFilterTabs()->GetTabs();
        for (Integer i = 0; i < list->GetCount(); ++i) tabs.push_back(list->GetTab(i)->GetCaption());
        TZCLTreeList* rows = manager->GetList();
        rows->SetFocus();
        // Finds the row by the ID in column 1 and focuses it, because the edit action below is to
        // work on that item. Just the root's direct children are searched.
        for (Integer i = 0; i < rows->GetRootNode()->GetChildrenCount(); ++i)
          if (TZCLTreeListNode* node = rows->GetRootNode()->GetChild(i); node->GetValue(1) == u"Skin.Accent")
            rows->GetSubClass()->SetFocusedObject(node, true, true);
        static_cast<TAction*>(form->FindComponent(u"acEdit"))->Execute();
      },
      [](TCustomForm* form) {
        EXPECT_NE(dynamic_cast<TZEPHSEColorPickerForm*>(form), nullptr) << StringToUTF8(form->ClassName());
        TDialogDriver::Key(VK_ESCAPE);
      },
      [](TCustomForm* form) {
        ASSERT_NE(dynamic_cast<TZEPHSEResourceManagerForm*>(form), nullptr);
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  TZEPHSEResourceManagerForm::Execute(nullptr);
  EXPECT_TRUE(driver.Done());
  // Margins and integers have no dialog, so no tab of their own.
  EXPECT_EQ(tabs, (std::vector<String>{u"All", u"Color", u"Font", u"Texture", u"FontEx", u"TextureEx"}));
}

// ---- event handlers --------------------------------------------------------------------------------

class EventHandlerEditorTest : public ::testing::Test {
 protected:
  // The handlers belong to the global skin manager and would outlive the test. A leftover would
  // appear in the next test's list, and a taken NewScriptableEventHandler would make the editor
  // propose the name with a 1. Names that were not created are not found and are skipped. A test
  // that creates a handler under another name has to add it here.
  void TearDown() override {
    for (const Char* name : {u"Clicker", u"NewScriptableEventHandler", u"NewScriptableEventHandler1"})
      if (auto* handler = dynamic_cast<TComponent*>(SkinManager()->FindObject(name))) Free(handler);
  }
  // Creates the handler through its registered provider info, which also makes it known to the
  // skin manager under Name. The caller does not free it; TearDown does, by name.
  static TComponent* NewHandler(const String& Name) {
    return TZEPHSEScriptableEventHandlerInfo::StaticClass()->CreateProvider(Name);
  }
  TOwned<TZSEControl> Control{Create<TZSEControl>(nullptr), &Free};
};

TEST_F(EventHandlerEditorTest, TheListOffersTheSkinsHandlersAfterAnEmptyEntry) {
  TComponent* clicker = NewHandler(u"Clicker");
  auto editor = EditorFor(Control.get(), u"OnClick");
  EXPECT_EQ(Values(editor.get()), (std::vector<String>{u"", u"Clicker"}));
  // The editor turns the name into the handler object with that name. The empty string, the list's
  // first entry, clears the property again.
  editor->SetValue(u"Clicker");
  EXPECT_EQ(Control->GetOnClick(), clicker);
  editor->SetValue(String());
  EXPECT_EQ(Control->GetOnClick(), nullptr);
}

TEST_F(EventHandlerEditorTest, EditCreatesAHandlerOnlyWhenItsScriptIsConfirmed) {
  // Two controls are needed: once the first has a handler, its editor opens the script directly,
  // so the naming of another new handler has to be tried on a second one.
  TOwned<TZSEControl> other(Create<TZSEControl>(nullptr), &Free);
  auto editor = EditorFor(Control.get(), u"OnClick");
  auto otherEditor = EditorFor(other.get(), u"OnClick");
  auto* dialog = dynamic_cast<IZCLPropertyEditorDialog*>(editor.get());
  ASSERT_NE(dialog, nullptr);
  // Builds a step that checks the proposed name and accepts it. The step keeps just the pointer,
  // which is enough because the callers pass string literals.
  auto proposes = [](const Char* Name) {
    return [Name](TCustomForm* form) {
      auto* names = dynamic_cast<TZEPHSEEditNameForm*>(form);
      ASSERT_NE(names, nullptr);
      EXPECT_EQ(names->GetEdit()->GetText(), Name);
      TDialogDriver::Key(VK_RETURN);
    };
  };
  // Builds a step that ends the script editor with one key. A Modifier of 0 means the key alone:
  // Escape cancels, and Return with Ctrl confirms.
  auto script = [](WORD Key, WORD Modifier) {
    return [=](TCustomForm* form) {
      ASSERT_NE(dynamic_cast<TZEPHSEScriptEditorForm*>(form), nullptr);
      if (Modifier)
        TDialogDriver::KeyWith(Modifier, Key);
      else
        TDialogDriver::Key(Key);
    };
  };
  {
    TDialogDriver driver({proposes(u"NewScriptableEventHandler"), script(VK_ESCAPE, 0)});
    dialog->Execute();
    EXPECT_TRUE(driver.Done());
  }
  // The name was confirmed but the script was not, so nothing may remain: the property is still
  // empty and the skin manager knows no such handler.
  EXPECT_EQ(Control->GetOnClick(), nullptr);
  EXPECT_EQ(SkinManager()->FindObject(u"NewScriptableEventHandler"), nullptr);
  {
    // The same name is proposed again, without a number. That also proves that the cancelled
    // attempt has not kept the name.
    TDialogDriver driver({proposes(u"NewScriptableEventHandler"), script(VK_RETURN, VK_CONTROL)});
    dialog->Execute();
    EXPECT_TRUE(driver.Done());
  }
  // The lines below dereference the handler, hence the ASSERT. This handler stays in place for the
  // rest of the test: it takes the name for the second control and is the one whose script is
  // opened at the end.
  ASSERT_NE(Control->GetOnClick(), nullptr);
  EXPECT_EQ(Control->GetOnClick()->GetName(), u"NewScriptableEventHandler");
  EXPECT_TRUE(Control->GetOnClick()->InheritsFrom(TZSEScriptableEventHandler::StaticClass()));
  {
    // A taken name gets a number; cancelling the name creates nothing.
    TDialogDriver driver({[](TCustomForm* form) {
      EXPECT_EQ(dynamic_cast<TZEPHSEEditNameForm*>(form)->GetEdit()->GetText(), u"NewScriptableEventHandler1");
      TDialogDriver::Key(VK_ESCAPE);
    }});
    dynamic_cast<IZCLPropertyEditorDialog*>(otherEditor.get())->Execute();
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_EQ(other->GetOnClick(), nullptr);
  EXPECT_EQ(SkinManager()->FindObject(u"NewScriptableEventHandler1"), nullptr);
  {
    // With a handler, Edit opens its script.
    TDialogDriver driver({script(VK_ESCAPE, 0)});
    // One step is enough here: the control already has a handler, so no name is asked for and the
    // script editor is the first dialog to open.
    dialog->Execute();
    EXPECT_TRUE(driver.Done());
  }
}

TEST_F(EventHandlerEditorTest, AHandlerTheInspectorRefusesIsNotLeftBehind) {
  inspectortest::TFakeInspector inspector;
  // The fake inspector now refuses each change it is asked about. The editor is created directly
  // and not through EditorFor, which would pass no inspector.
  inspector.Allow = false;
  PPropInfo prop = ::GetPropInfo(Control.get(), u"OnClick");
  TOwned<TZCLPropertyEditor> editor(TZCLPropertyEditors::CreateEditor(prop, Control.get(), &inspector), &Free);
  TDialogDriver driver({
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [](TCustomForm*) { TDialogDriver::KeyWith(VK_CONTROL, VK_RETURN); },
  });
  dynamic_cast<IZCLPropertyEditorDialog*>(editor.get())->Execute();
  EXPECT_TRUE(driver.Done());
  // Both dialogs were confirmed and the inspector was asked exactly once. After its refusal the
  // new handler must be gone from the skin manager as well as from the property, or the skin would
  // keep a handler that nothing uses.
  EXPECT_EQ(inspector.Changing, 1);
  EXPECT_EQ(Control->GetOnClick(), nullptr);
  EXPECT_EQ(SkinManager()->FindObject(u"NewScriptableEventHandler"), nullptr);
}

TEST(PopupMenuEditor, OffersThePreviewsMenusAndTheSkinsCustomMenus) {
  // The menus are owned by a component named ZEPHMainForm, which is itself owned by the skin
  // manager. Freeing it at the end of the test takes its menus along.
  TOwned<TComponent> mainForm(Create<TComponent>(static_cast<TComponent*>(SkinManager())), &Free);
  mainForm->SetName(u"ZEPHMainForm");
  for (const Char* name : {u"pmTray", u"pmMain"}) Create<TZCLPopupMenu>(mainForm.get())->SetName(name);
  // Only named menus are offered.
  Create<TZCLPopupMenu>(mainForm.get());
  // This menu comes from the skin manager's providers and not from the main form, so the list has
  // to merge two sources. Owning it here removes it after the test. It is declared before the
  // control, so the control that refers to it is destroyed first.
  TOwned<TComponent> custom(SkinManager()->CreateProvider(u"pmCustom", TZSECustomContextMenu::StaticClass()), &Free);
  TOwned<TZSEControl> control(Create<TZSEControl>(nullptr), &Free);
  auto editor = EditorFor(control.get(), u"PopupMenu");
  // The names of both sources are sorted together after the blank entry; pmTray was created before
  // pmMain to show that. The nameless menu is left out, since the property is set by name.
  EXPECT_EQ(Values(editor.get()), (std::vector<String>{u"", u"pmCustom", u"pmMain", u"pmTray"}));
  editor->SetValue(u"pmCustom");
  EXPECT_EQ(control->GetPopupMenu(), custom.get());
}

// ---- dialogs and the inspector's change protocol -------------------------------------------------------

TEST(DialogEditors, ConfirmedEditsAreWrittenAndReported) {
  // One fake inspector serves the whole test and its Changed counter is never reset, so the
  // expected numbers build on each other: 1 after the hint, still 1 after its cancel, 2 after the
  // name, still 2 after the bindings and 3 after the texture editor.
  inspectortest::TFakeInspector fake;
  inspectortest::TFakeInspector* inspector = &fake;
  TOwned<TZSEControl> control(Create<TZSEControl>(nullptr), &Free);
  control->SetName(u"Button1");
  // Like EditorFor, but tied to the fake inspector, so that confirmed edits are counted.
  auto editor = [&](const Char* Name) {
    PPropInfo prop = ::GetPropInfo(control.get(), Name);
    return TOwned<TZCLPropertyEditor>(TZCLPropertyEditors::CreateEditor(prop, control.get(), inspector), &Free);
  };
  // The driver is created before Execute, which does not return until the dialog is closed. Done()
  // then catches a dialog that closed before its steps were used up.
  auto run = [](TZCLPropertyEditor* Editor, std::vector<TDialogDriver::TStep> Steps) {
    TDialogDriver driver(std::move(Steps));
    dynamic_cast<IZCLPropertyEditorDialog*>(Editor)->Execute();
    EXPECT_TRUE(driver.Done());
  };
  // Builds a step that sends one key to whatever dialog is showing, together with Modifier unless
  // that is 0.
  auto key = [](WORD Key, WORD Modifier = 0) {
    return [=](TCustomForm*) {
      if (Modifier)
        TDialogDriver::KeyWith(Modifier, Key);
      else
        TDialogDriver::Key(Key);
    };
  };
  auto hint = editor(u"Hint");
  // The first step types without closing the dialog, so the second one confirms the same dialog.
  // The hint is multi-line text in this dialog, where Ctrl+Return is the key that confirms.
  run(hint.get(), {[](TCustomForm* form) {
                     EXPECT_NE(dynamic_cast<TZEPHSETextFieldEditorDialog*>(form), nullptr);
                     TDialogDriver::Type(u"Play");
                   },
                   key(VK_RETURN, VK_CONTROL)});
  EXPECT_EQ(control->GetHint(), u"Play");
  EXPECT_EQ(inspector->Changed, 1);
  // The text was changed in the dialog but then cancelled, so the property keeps its old value and
  // no change is reported.
  run(hint.get(), {[](TCustomForm*) { TDialogDriver::Type(u"Stop"); }, key(VK_ESCAPE)});
  EXPECT_EQ(control->GetHint(), u"Play");
  EXPECT_EQ(inspector->Changed, 1);

  // The name is typed only in its dialog.
  auto name = editor(u"Name");
  // Without in-place editing the inspector offers no text field in the row, which leaves the
  // dialog as the way to change the name.
  EXPECT_FALSE(name->AllowInplaceEditing());
  run(name.get(), {[](TCustomForm* form) {
                     auto* names = dynamic_cast<TZEPHSEEditNameForm*>(form);
                     ASSERT_NE(names, nullptr);
                     names->GetEdit()->SelectAll();
                     TDialogDriver::Key(VK_DELETE);
                     TDialogDriver::Type(u"PlayButton");
                   },
                   key(VK_RETURN)});
  EXPECT_EQ(control->GetName(), u"PlayButton");
  EXPECT_EQ(inspector->Changed, 2);

  // Cancelled bindings stay as they were; the texture editor may have applied before its Cancel,
  // so it always reports.
  run(editor(u"Bindings").get(), {key(VK_ESCAPE)});
  EXPECT_EQ(inspector->Changed, 2);
  // The editor is a temporary, which lives until the end of the whole statement and thus until run
  // has returned.
  run(editor(u"Skin").get(), {[](TCustomForm* form) {
                                EXPECT_NE(dynamic_cast<TZEPHSETextureEditorForm*>(form), nullptr);
                                TDialogDriver::Key(VK_ESCAPE);
                              }});
  EXPECT_EQ(inspector->Changed, 3);
}

// The three properties open the same dialog class. What differs is whether the formatted preview
// is visible, and just the Template of the extended display may show it.
TEST(DialogEditors, OnlyTheExtendedTextDisplaysTemplateOffersFormatting) {
  TOwned<TZSEControl> control(Create<TZSEControl>(nullptr), &Free);
  TOwned<TZSETextDisplayEx> display(Create<TZSETextDisplayEx>(nullptr), &Free);
  TOwned<TZSETextDisplay> plain(Create<TZSETextDisplay>(nullptr), &Free);
  struct TCase {
    TPersistent* Object;
    const Char* Name;
    bool Formatting;
  };
  // Hint and the plain display's Template are the counter-examples: the second has the same
  // property name as the extended one, so the choice must depend on the owner and not on the name.
  for (const TCase& c : {TCase{control.get(), u"Hint", false}, TCase{display.get(), u"Template", true},
                         TCase{plain.get(), u"Template", false}}) {
    auto editor = EditorFor(c.Object, c.Name);
    TDialogDriver driver({[&](TCustomForm* form) {
      auto* dialog = dynamic_cast<TZEPHSETextFieldEditorDialog*>(form);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->GetFormattedPreview()->GetVisible(), c.Formatting) << StringToUTF8(c.Name);
      TDialogDriver::Key(VK_ESCAPE);
    }});
    dynamic_cast<IZCLPropertyEditorDialog*>(editor.get())->Execute();
    EXPECT_TRUE(driver.Done());
  }
}

TEST(DialogEditors, PicturesAndFontsOpenTheirDialogs) {
  // Has to come before the first GetPropInfo on the holder, which finds the two picture properties
  // through this registration.
  RegisterProperties<TPictureHolder>();
  inspectortest::TFakeInspector inspector;
  TOwned<TPictureHolder> pictures(Create<TPictureHolder>(nullptr), &Free);
  TOwned<TZSEControl> control(Create<TZSEControl>(nullptr), &Free);
  struct TCase {
    TPersistent* Object;
    const Char* Name;
    TClass Dialog;
    // Changes reported to the inspector when the dialog is cancelled: 1 for the texture editor,
    // which reports in any case, and 0 for the font picker.
    Integer Reported;  // after Cancel
  };
  const TCase cases[] = {
      {pictures.get(), u"Bitmap", TZEPHSETextureEditorForm::StaticClass(), 1},
      {pictures.get(), u"Images", TZEPHSETextureEditorForm::StaticClass(), 1},
      {control.get(), u"Font", TZEPHFontPickerForm::StaticClass(), 0},
  };
  for (const TCase& c : cases) {
    // The inspector is shared by the cases, so its counter starts again at 0 for each and Reported
    // can be compared directly.
    inspector.Changed = 0;
    PPropInfo prop = ::GetPropInfo(c.Object, c.Name);
    TOwned<TZCLPropertyEditor> editor(TZCLPropertyEditors::CreateEditor(prop, c.Object, &inspector), &Free);
    auto* dialog = dynamic_cast<IZCLPropertyEditorDialog*>(editor.get());
    ASSERT_NE(dialog, nullptr) << StringToUTF8(c.Name);
    TDialogDriver driver({[&](TCustomForm* form) {
      // Accepts the expected class or a descendant of it, and prints the class that was really
      // opened.
      EXPECT_TRUE(form->InheritsFrom(c.Dialog)) << StringToUTF8(form->ClassName());
      TDialogDriver::Key(VK_ESCAPE);
    }});
    dialog->Execute();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(inspector.Changed, c.Reported) << StringToUTF8(c.Name);
  }
}

TEST(DialogEditors, TheBindingsCommandOpensTheBindingsEditor) {
  TOwned<TZSEControl> control(Create<TZSEControl>(nullptr), &Free);
  control->SetName(u"Button1");
  // One step for each call of Edit below. The first is cancelled and returns false; the second is
  // confirmed and returns true although nothing was changed, so the result tells how the dialog
  // was closed and not whether the bindings differ.
  TDialogDriver driver({
      [](TCustomForm* form) {
        EXPECT_NE(dynamic_cast<TZEPHSEBindingsEditorForm*>(form), nullptr);
        TDialogDriver::Key(VK_ESCAPE);
      },
      [](TCustomForm*) { TDialogDriver::KeyWith(VK_CONTROL, VK_RETURN); },
  });
  EXPECT_FALSE(TZEPHSEBindingPropertyEditor::Edit(control.get()));
  EXPECT_TRUE(TZEPHSEBindingPropertyEditor::Edit(control.get()));
  EXPECT_TRUE(driver.Done());
}

// ---- in the inspector ----------------------------------------------------------------------------------

class InspectorTest : public ::testing::Test {
 protected:
  // The form owns the inspector. It is shown and left to settle before the tests start, so that
  // rows can be looked up and painted.
  void SetUp() override {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 400, 700);
    Inspector = Create<TZCLObjectInspector>(Form.get());
    Inspector->SetParent(Form.get());
    Inspector->SetBounds(0, 0, 380, 680);
    Tree = Inspector->GetSubClass();
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    // Frees the inspector along with the form, after which Inspector and Tree no longer point to
    // anything valid. The idle run then clears work still queued, so it does not reach the next
    // test.
    Form.reset();
    Headless::RunUntilIdle();
  }
  TOwned<TForm> Form{nullptr, &Free};
  TZCLObjectInspector* Inspector = nullptr;
  TZCLObjectInspectorSubClass* Tree = nullptr;
};

TEST_F(InspectorTest, HiddenRowsAreAbsentAndEmptyBindingsAreDimmed) {
  // Records the text colour used for each row's value, by property name, when the tree is painted.
  inspectortest::TValueColours colours;
  colours.Attach(Tree);
  TOwned<TZSEPanel> panel(Create<TZSEPanel>(nullptr), &Free);
  panel->SetName(u"Panel1");
  Inspector->SetInspectedObject(panel.get());
  Headless::RunUntilIdle();
  EXPECT_EQ(Tree->FindNode(u"OnClick"), nullptr);
  EXPECT_EQ(Tree->FindNode(u"Visible"), nullptr);
  EXPECT_NE(Tree->FindNode(u"OnMouseDown"), nullptr);
  ASSERT_NE(Tree->FindNode(u"Bindings"), nullptr);
  // The style's text colour for disabled items is what the value of an empty Bindings row must
  // use.
  const TColor disabled = Tree->GetStyle()->GetTextColor(false);
  // Clears the record, forces a repaint and returns the colour recorded for the row. The count is
  // checked first because the map's [] would otherwise add a missing entry and return a default
  // colour, hiding that the row was not painted.
  auto bindingsColour = [&] {
    colours.Value.clear();
    Inspector->GetControl()->Repaint();
    Headless::RunUntilIdle();
    EXPECT_EQ(colours.Value.count(u"Bindings"), 1u);
    return colours.Value[u"Bindings"];
  };
  EXPECT_EQ(bindingsColour(), disabled);
  // A single link makes the bindings non-empty. The panel is not selected again in the inspector,
  // so the repaint alone must pick up the new state.
  panel->GetBindings()->AddLink(String(u"prvPlayer"), u"Title", u"Hint");
  EXPECT_NE(bindingsColour(), disabled);
}

// A control's place info keeps its width and height up to the largest size the place-info editor
// offers: typed beyond it into the inspector they are refused with a message that says the limit
// (99999 was kept and drawn cut at 16383), up to it they are taken; set otherwise (a loaded
// skin, a drag) they stop at it.
TEST_F(InspectorTest, APlaceInfoSizeStopsAtTheLimitTheMessageSays) {
  // Declared in the test, so the control is freed when the test ends, before TearDown frees the
  // inspector.
  TOwned<TZSEControl> control(Create<TZSEControl>(nullptr), &Free);
  control->SetName(u"Button1");
  TZCLSize* size = control->GetPlaceInfo()->GetSize();
  size->SetValue(TSize(32, 20));
  Inspector->SetInspectedObject(control.get());
  Headless::RunUntilIdle();
  const String limit = IntToStr(ZSEPlaceInfoMaxSize);
  // The row All sets both dimensions at once, so it needs the same refusal as the single ones.
  for (const Char* path : {u"PlaceInfo.Size.Width", u"PlaceInfo.Size.Height", u"PlaceInfo.Size.All"}) {
    SCOPED_TRACE(StringToUTF8(path));
    TZCLTreeListNode* row = Tree->FindNode(path);
    ASSERT_NE(row, nullptr);
    String message;
    // The refusal arrives as an exception. If none is thrown, message stays empty and the search
    // for the limit below fails, so a silently accepted value is caught too.
    try {
      // One more than the limit is the smallest value that must be refused; the limit itself is
      // accepted further down.
      row->SetValue(1, IntToStr(ZSEPlaceInfoMaxSize + 1));
    } catch (const Exception& E) {
      message = E.GetMessage();
    }
    EXPECT_NE(message.find(limit), String::npos) << "refused without the limit: " << StringToUTF8(message);
    // A refused value must leave both dimensions as they were, also for All, where one of them
    // could have been written before the other was refused.
    EXPECT_EQ(size->GetValue(), TSize(32, 20));
  }
  Tree->FindNode(u"PlaceInfo.Size.Width")->SetValue(1, limit);
  EXPECT_EQ(size->GetValue(), TSize(ZSEPlaceInfoMaxSize, 20));
  // Set from code, the size is cut to the limit without an exception. The two dimensions are cut
  // independently and both end at ZSEPlaceInfoMaxSize.
  size->SetValue(TSize(99999, 16383));
  EXPECT_EQ(size->GetValue(), TSize(ZSEPlaceInfoMaxSize, ZSEPlaceInfoMaxSize));
  // The control is freed at the end of this function, so the inspector lets go of it first.
  Inspector->SetInspectedObject(nullptr);
}

// Every colour that a control of the palette publishes, down through its parts, is edited as a
// colour: a swatch and the colour's text, "Default" for a hyperlink colour left to the layout,
// never a bare number.
TEST_F(InspectorTest, EveryColourOfThePalettesControlsShowsAsAColour) {
  // The order of declaration matters: locals are destroyed in reverse, so the controls are freed
  // before the scene that holds their container. The other way round, the container would free its
  // controls first and their owners would free them again.
  TOwned<TZSEScene> scene(TCustomForm::CreateNew<TZSEScene>(nullptr), &Free);
  auto* container = Create<TZSELayoutContainer>();
  container->SetAlignment(laClient);
  container->SetParent(scene->GetLayout());
  std::vector<TOwned<TZSEControl>> controls;
  // Objects already walked. It ends the recursion when parts refer back to each other, and is
  // shared by all controls.
  std::set<TObject*> seen;
  // Checks the published properties of Object and goes down into its parts. Path is the readable
  // route to the property and is used in the failure message alone. The type is std::function
  // because a lambda held by auto could not call itself by name.
  std::function<void(TObject*, const String&)> walk = [&](TObject* Object, const String& Path) {
    if (!seen.insert(Object).second) return;
    for (PPropInfo prop : ::GetPropList(Object)) {
      if (prop->Visibility != mvPublished) continue;
      const String path = Path + u"." + prop->Name;
      if (prop->PropType->Kind == tkClass) {
        TObject* part = ::GetObjectProp(Object, prop);
        // Goes into parts such as resources or place info but not into components, which are
        // objects in their own right and not part of this control. Empty properties are skipped.
        if (part && !dynamic_cast<TComponent*>(part)) walk(part, path);
        continue;
      }
      // A colour is recognised as an integer property with "Color" in its name, matched with its
      // capital. A colour published under another name is not covered by this walk.
      if (prop->PropType->Kind != tkInteger || prop->Name.find(u"Color") == String::npos) continue;
      TClass editor = TZCLPropertyEditors::GetEditorClass(prop, Object);
      // A hidden property also fails here, because its editor class is null. It is not enough for
      // a colour to be missing from the inspector.
      EXPECT_TRUE(editor && editor->InheritsFrom(TZCLAlphaColorPropertyEditor::StaticClass()))
          << StringToUTF8(path) << ": " << (editor ? StringToUTF8(editor->ClassName()) : std::string("hidden"));
    }
  };
  // Creates one control from each entry of the component catalogue, so a newly listed control is
  // covered without a change here. The controls stay alive until the test ends, which keeps the
  // addresses in seen unique.
  for (const TZEPHSEComponentEntry& e : ComponentCatalogue()) {
    controls.emplace_back(e.Kind->CreateControl(container, TPoint(0, 0)), &Free);
    walk(controls.back().get(), e.Kind->GetDisplayName());
  }

  TOwned<TZSETextDisplayEx> display(Create<TZSETextDisplayEx>(nullptr), &Free);
  Inspector->SetInspectedObject(display.get());
  Headless::RunUntilIdle();
  TZCLTreeListNode* row = Tree->FindNode(u"FontColorForHyperlinks");
  ASSERT_NE(row, nullptr);
  // A colour that was never set reads as Default in the row and not as the number stored for it.
  EXPECT_EQ(StringToUTF8(row->GetValue(1)), "Default");
  // Eight hex digits with alpha first: FF is opaque, then 00 and 00 for red and green and FF for
  // blue. The object receives 0xFF0000FF, and the row shows the same digits again.
  row->SetValue(1, u"FF0000FF");
  EXPECT_EQ(display->GetFontColorForHyperlinks(), TAlphaColor(0xFF0000FF));
  EXPECT_EQ(StringToUTF8(row->GetValue(1)), "FF0000FF");
  Inspector->SetInspectedObject(nullptr);
}

}  // namespace
