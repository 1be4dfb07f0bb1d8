// Controls read back what they were saved with, the values their constructors do not give
// included: a published default that differed from the constructor's left such a value unsaved.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.Variant.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"

namespace {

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
    TBytesStream stream;
    WriteComponent(&stream, saved.get());
    stream.SetPosition(0);
    TOwned<TForm> loaded(TCustomForm::CreateNew<TForm>(nullptr));
    ReadComponent(&stream, loaded.get());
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
    TBytesStream stream;
    WriteComponent(&stream, saved.get());
    stream.SetPosition(0);
    TOwned<TForm> loaded(TCustomForm::CreateNew<TForm>(nullptr));
    ReadComponent(&stream, loaded.get());
    TComponent* read = loaded->FindComponent(u"Probe");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GetObjectProp(read, u"ResourceCollection"), loaded->FindComponent(u"Skin"));
  } catch (const Exception& e) {
    ADD_FAILURE() << StringToUTF8(String(className) + u": " + e.GetMessage());
  }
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
  TBytesStream stream;
  WriteComponent(&stream, saved.get());
  stream.SetPosition(0);
  TOwned<TForm> loaded(TCustomForm::CreateNew<TForm>(nullptr));
  ReadComponent(&stream, loaded.get());
  auto* read = dynamic_cast<TZCLPageControl*>(loaded->FindComponent(u"Pages"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetPageCount(), 3);
  const Char* expected[] = {u"One", u"Two", u"Three"};
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(read->GetPage(i)->GetCaption(), expected[i]) << i;
  EXPECT_EQ(read->GetActiveIndex(), 0);
}

}  // namespace
