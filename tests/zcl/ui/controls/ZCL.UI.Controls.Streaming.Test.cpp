// Controls read back what they were saved with, the values their constructors do not give
// included: a published default that differed from the constructor's left such a value unsaved.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.Variant.h"
#include "vcl/VCL.Forms.h"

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

}  // namespace
