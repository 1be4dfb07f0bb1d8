// Controls read back what they were saved with, the values their constructors do not give
// included: a published default that differed from the constructor's left such a value unsaved.
#include <gtest/gtest.h>

#include <vector>

#include "ControlsTestSupport.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.Variant.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"

namespace {

// The form written to a stream and read back into a new form.
TOwned<TForm> SavedAndRead(TForm* Saved) {
  TBytesStream stream;
  WriteComponent(&stream, Saved);
  stream.SetPosition(0);
  TOwned<TForm> loaded(TCustomForm::CreateNew<TForm>(nullptr));
  ReadComponent(&stream, loaded.get());
  return loaded;
}

// The object a dotted path ("Style.HeaderTextAlignment") names the last part of.
TObject* Holder(TObject* Object, StringView& Path) {
  for (size_t dot; Object && (dot = Path.find(u'.')) != StringView::npos; Path.remove_prefix(dot + 1))
    Object = GetObjectProp(Object, Path.substr(0, dot));
  return Object;
}

// A form holding one control of the class, saved and read back into a new form.
TEST(ControlStreaming, SavedValuesReadBack) {
  struct TCase {
    const Char* ClassName;
    const Char* Property;
    const Char* Value;
  } cases[] = {
      {u"TZCLButton", u"Caption", u"Apply"},
      {u"TZCLButton", u"Cursor", u"0"},
      {u"TZCLButton", u"TabStop", u"False"},
      {u"TZCLButton", u"DoubleBuffered", u"False"},
      {u"TZCLButton", u"FocusOnClick", u"False"},
      {u"TZCLEdit", u"TabStop", u"False"},
      {u"TZCLSpinEdit", u"TabStop", u"False"},
      {u"TZCLComboBox", u"TabStop", u"False"},
      {u"TZCLDropDown", u"AutoSize", u"True"},
      {u"TZCLMemo", u"TabStop", u"False"},
      {u"TZCLSynEditFrame", u"TabStop", u"False"},
      {u"TZCLTabControl", u"TabStop", u"False"},
      {u"TZCLSlider", u"TabStop", u"False"},
      {u"TZCLSlider", u"Borders", u"[mLeft,mTop,mRight,mBottom]"},
      {u"TZCLObjectInspector", u"Borders", u"[mLeft,mTop,mRight,mBottom]"},
      {u"TZCLDockSite", u"Style.HeaderTextAlignment", u"taCenter"},
      // The paddings the controls lay out with, and the published switches of their own.
      {u"TZCLGroupBox", u"Padding.All", u"9"},
      {u"TZCLGroupBox", u"Transparent", u"True"},
      {u"TZCLSlider", u"Padding.All", u"4"},
      {u"TZCLSlider", u"Transparent", u"True"},
      {u"TZCLTabControl", u"Padding.All", u"0"},
      {u"TZCLPageControl", u"Padding.All", u"8"},
      {u"TZCLMagnifierGlass", u"DoubleBuffered", u"False"},
      {u"TZCLButton", u"DragMode", u"dmAutomatic"},
      {u"TZCLButton", u"DragCursor", u"0"},
      {u"TZCLButton", u"DragKind", u"dkDock"},
      {u"TZCLButton", u"ParentBiDiMode", u"False"},
      {u"TZCLColorPicker", u"Borders", u"[]"},
      {u"TZCLBindingSurface", u"DoubleBuffered", u"False"},
      {u"TZCLBindingDiagram", u"DoubleBuffered", u"False"},
  };
  for (const TCase& c : cases) try {
    SCOPED_TRACE(StringToUTF8(String(c.ClassName) + u"." + c.Property));
    TOwned<TForm> saved(TCustomForm::CreateNew<TForm>(nullptr));
    auto* control = FindClass(c.ClassName)->Create<TControl>(static_cast<TComponent*>(saved.get()));
    control->SetName(u"Probe");
    control->SetParent(saved.get());
    StringView path = c.Property;
    TObject* holder = Holder(control, path);
    SetPropValue(holder, path, Variant(String(c.Value)));
    const String expected = VarToStr(GetPropValue(holder, path));
    TOwned<TForm> loaded = SavedAndRead(saved.get());
    TComponent* read = loaded->FindComponent(u"Probe");
    ASSERT_NE(read, nullptr);
    path = c.Property;
    holder = Holder(read, path);
    EXPECT_EQ(VarToStr(GetPropValue(holder, path)), expected);
  } catch (const Exception& e) {
    ADD_FAILURE() << StringToUTF8(String(c.ClassName) + u"." + c.Property + u": " + e.GetMessage());
  }
}

// A control's link to a resource collection of its form is saved and read back.
TEST(ControlStreaming, ResourceCollectionLinksReadBack) {
  for (const Char* className : {u"TZCLScrollBar", u"TZCLTabControl", u"TZCLPageControl"}) try {
    SCOPED_TRACE(StringToUTF8(className));
    TOwned<TForm> saved(TCustomForm::CreateNew<TForm>(nullptr));
    auto* skin = Create<TZCLResourceCollection>(static_cast<TComponent*>(saved.get()));
    skin->SetName(u"Skin");
    auto* control = FindClass(className)->Create<TControl>(static_cast<TComponent*>(saved.get()));
    control->SetName(u"Probe");
    control->SetParent(saved.get());
    SetObjectProp(control, u"ResourceCollection", skin);
    TOwned<TForm> loaded = SavedAndRead(saved.get());
    TComponent* read = loaded->FindComponent(u"Probe");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GetObjectProp(read, u"ResourceCollection"), loaded->FindComponent(u"Skin"));
  } catch (const Exception& e) {
    ADD_FAILURE() << StringToUTF8(String(className) + u": " + e.GetMessage());
  }
}

// What the object inspector, scripts and streams see of a control is what it publishes: these
// names are published, and the links among them (menu, action) are saved and read back.
TEST(ControlStreaming, PublishedNamesAndTheirLinksReadBack) {
  struct TCase {
    const Char* ClassName;
    std::vector<const Char*> Names;
  } cases[] = {
      {u"TZCLButton",
       {u"Action", u"Align", u"Anchors", u"Caption", u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"Font",
        u"ParentBiDiMode", u"ParentColor", u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"Visible",
        u"OnClick", u"OnContextPopup", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnMouseDown",
        u"OnMouseEnter", u"OnMouseLeave", u"OnMouseMove", u"OnMouseUp", u"OnStartDock", u"OnStartDrag"}},
      {u"TZCLScrollBar",
       {u"Align", u"Anchors", u"Constraints", u"Enabled", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"Visible"}},
      {u"TZCLEdit", {u"Color"}},
      {u"TZCLFormattedLabel", {u"DoubleBuffered"}},
      {u"TZCLColorPicker",
       {u"DoubleBuffered", u"Font", u"PopupMenu", u"OnClick", u"OnDblClick", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown",
        u"OnMouseMove", u"OnMouseUp"}},
      {u"TZCLBindingSurface",
       {u"DoubleBuffered", u"Font", u"OnClick", u"OnDblClick", u"OnCanRemoveLink", u"OnCanRemoveObject",
        u"OnCreateLink", u"OnGetHint", u"OnGetLinkDirection", u"OnRemoveLink", u"OnSelectionChanged",
        u"OnUpdateLink"}},
      {u"TZCLBindingDiagram", {u"DoubleBuffered", u"Font", u"OnClick", u"OnDblClick"}},
  };
  for (const TCase& c : cases) try {
    SCOPED_TRACE(StringToUTF8(c.ClassName));
    TClass cls = FindClass(c.ClassName);
    for (const Char* name : c.Names) EXPECT_TRUE(IsPublishedProp(cls, name)) << StringToUTF8(name);
    const bool hasAction = IsPublishedProp(cls, u"Action"), hasMenu = IsPublishedProp(cls, u"PopupMenu");
    if (!hasAction && !hasMenu) continue;
    TOwned<TForm> saved(TCustomForm::CreateNew<TForm>(nullptr));
    auto* menu = Create<TPopupMenu>(static_cast<TComponent*>(saved.get()));
    menu->SetName(u"Menu");
    auto* actions = Create<TActionList>(static_cast<TComponent*>(saved.get()));
    actions->SetName(u"Actions");
    auto* action = Create<TAction>(static_cast<TComponent*>(saved.get()));
    action->SetName(u"Act");
    action->SetActionList(actions);
    auto* control = cls->Create<TControl>(static_cast<TComponent*>(saved.get()));
    control->SetName(u"Probe");
    control->SetParent(saved.get());
    if (hasMenu) SetObjectProp(control, u"PopupMenu", menu);
    if (hasAction) SetObjectProp(control, u"Action", action);
    TOwned<TForm> loaded = SavedAndRead(saved.get());
    auto* read = dynamic_cast<TControl*>(loaded->FindComponent(u"Probe"));
    ASSERT_NE(read, nullptr);
    if (hasMenu) EXPECT_EQ(read->GetPopupMenuComponent(), loaded->FindComponent(u"Menu"));
    if (hasAction) EXPECT_EQ(read->GetAction(), loaded->FindComponent(u"Act"));
  } catch (const Exception& e) {
    ADD_FAILURE() << StringToUTF8(String(c.ClassName) + u": " + e.GetMessage());
  }

  // The surface's hint event (with the hit test) takes the name of the control's own: a handler
  // set by name is the surface's, and the control's event stays published on other controls.
  struct THints {
    void Surface(TObject*, TZCLBindingSurfaceHitTest*, String&) {}
  } hints;
  TOwned<TZCLBindingSurface> surface(Create<TZCLBindingSurface>(static_cast<TComponent*>(nullptr)));
  const TZCLBindingSurfaceGetHintEvent handler(&hints, &THints::Surface);
  SetMethodProp(surface.get(), u"OnGetHint", handler.AsMethod());
  EXPECT_TRUE(surface->OnGetHint == handler);
  EXPECT_FALSE(surface->TZCLCustomControl::OnGetHint);
  EXPECT_TRUE(IsPublishedProp(TZCLScrollBar::StaticClass(), u"OnGetHint"));
}

// The pages of a page control come back in page order, whichever was active when it was saved.
TEST(ControlStreaming, PagesReadBackInPageOrder) {
  TOwned<TForm> saved(TCustomForm::CreateNew<TForm>(nullptr));
  saved->SetBounds(0, 0, 400, 300);
  auto* pages = Create<TZCLPageControl>(static_cast<TComponent*>(saved.get()));
  pages->SetName(u"Pages");
  pages->SetParent(saved.get());
  for (const Char* caption : {u"One", u"Two", u"Three"}) pages->AddPage(caption);
  pages->SetActiveIndex(0);
  saved->Show();
  Headless::RunUntilIdle();
  TOwned<TForm> loaded = SavedAndRead(saved.get());
  auto* read = dynamic_cast<TZCLPageControl*>(loaded->FindComponent(u"Pages"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetPageCount(), 3);
  const Char* expected[] = {u"One", u"Two", u"Three"};
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(read->GetPage(i)->GetCaption(), expected[i]) << i;
  EXPECT_EQ(read->GetActiveIndex(), 0);
}

}  // namespace
