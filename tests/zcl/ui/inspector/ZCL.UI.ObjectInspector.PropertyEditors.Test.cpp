/*
 * Tests the editor registry and the editors without a tree. A test looks up an editor class or
 * creates an editor by property name, drives it directly, and reads the outcome from the sample
 * and from the fake inspector's counters. The registry is global, so the fixture resets it to the
 * defaults before and after each test, and the precedence test does so again for each case. The
 * dialog hooks are global as well, and the tests that replace one put the installed one back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "InspectorTestSupport.h"
#include "../UiTestSupport.h"
#include "rtl/RTL.Exceptions.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"

namespace {

using namespace inspectortest;

// Editor classes that only tell registrations apart.
#define TEST_EDITOR(Name)                       \
  class Name : public TZCLPropertyEditor {      \
    ZCL_CLASS(Name, TZCLPropertyEditor)         \
   public:                                      \
    using TZCLPropertyEditor::TZCLPropertyEditor; \
  };
TEST_EDITOR(TEditorOne)
TEST_EDITOR(TEditorTwo)
#undef TEST_EDITOR

class PropertyEditorsTest : public ::testing::Test {
 public:
  void SetUp() override {
    RegisterSampleClasses();
    TZCLPropertyEditors::RegisterDefaults();
    Root = Create<TComponent>(nullptr);
    // Sample is the first component Root owns and so has index 0, which the display text of an
    // unnamed component depends on below.
    Sample = Create<TSample>(Root);
    Sample->SetName(u"Sample");
    Inspector.Inspected = Sample;
  }
  void TearDown() override {
    // Removes the editors a test has registered, so they do not decide lookups in later tests.
    TZCLPropertyEditors::RegisterDefaults();
    Free(Root);
  }
  PPropInfo Prop(const String& Name) { return GetPropInfo(TSample::StaticClass(), Name); }
  // Each call makes a new editor that the caller owns. In a one-line use such as
  // Editor(u"Count")->SetValue(...) it is freed at the end of the statement.
  std::unique_ptr<TZCLPropertyEditor, TFreeDeleter> Editor(const String& Name) {
    return std::unique_ptr<TZCLPropertyEditor, TFreeDeleter>(
        TZCLPropertyEditors::CreateEditor(Prop(Name), Sample, &Inspector));
  }
  TComponent* Root = nullptr;
  TSample* Sample = nullptr;
  TFakeInspector Inspector;
};

// Numbers, text and variants share the base editor class. The nullptr expected for Letter means
// that the registry has no editor to offer.
TEST_F(PropertyEditorsTest, DefaultEditorsByTypeAndKind) {
  const struct {
    const char16_t* Name;
    TClass Expected;
  } cases[] = {
      {u"Flag", TZCLBooleanPropertyEditor::StaticClass()},
      {u"Count", TZCLPropertyEditor::StaticClass()},
      {u"Big", TZCLPropertyEditor::StaticClass()},
      {u"Ratio", TZCLPropertyEditor::StaticClass()},
      {u"Caption", TZCLPropertyEditor::StaticClass()},
      {u"Value", TZCLPropertyEditor::StaticClass()},
      {u"Kind", TZCLEnumPropertyEditor::StaticClass()},
      {u"Kinds", TZCLSetPropertyEditor::StaticClass()},
      {u"Color", TZCLColorPropertyEditor::StaticClass()},
      {u"Tint", TZCLAlphaColorPropertyEditor::StaticClass()},
      {u"Font", TZCLFontPropertyEditor::StaticClass()},
      {u"Link", TZCLComponentPropertyEditor::StaticClass()},
      {u"Detail", TZCLObjectPropertyEditor::StaticClass()},
      {u"Letter", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TZCLPropertyEditors::GetEditorClass(Prop(c.Name), Sample), c.Expected) << StringToUTF8(c.Name);
  // Without an instance the component entry (owner TPersistent) does not apply.
  EXPECT_EQ(TZCLPropertyEditors::GetEditorClass(Prop(u"Link"), nullptr), TZCLObjectPropertyEditor::StaticClass());
}

// Each case adds its entries to a fresh registry and then asks for a type, an instance and a name.
// Where a rule is meant to beat recency, the expected winner is registered first, so a lookup that
// just took the newest entry would fail the case.
TEST_F(PropertyEditorsTest, PrecedenceOfRegistrations) {
  const TClass one = TEditorOne::StaticClass(), two = TEditorTwo::StaticClass();
  const PTypeInfo integer = TypeInfo<Integer>();
  const PTypeInfo sampleType = TypeInfo<TSample*>(), componentType = TypeInfo<TComponent*>();
  const struct {
    const char* Rule;
    std::function<void()> Registrations;  // oldest first
    PTypeInfo Type;
    TClass InstanceClass;
    const char16_t* Name;
    TClass Expected;
  } cases[] = {
      {"a: an owner beats a newer entry without",
       [&] {
         TZCLPropertyEditors::Register(integer, TSample::StaticClass(), u"", one);
         TZCLPropertyEditors::Register(integer, nullptr, u"", two);
       },
       integer, TSampleChild::StaticClass(), u"Count", one},
      {"a: other classes keep the general entry",
       [&] {
         // The instance of this case is a TSample, which does not descend from TSampleChild, so
         // this entry does not apply to it.
         TZCLPropertyEditors::Register(integer, TSampleChild::StaticClass(), u"", one);
         TZCLPropertyEditors::Register(integer, nullptr, u"", two);
       },
       integer, TSample::StaticClass(), u"Count", two},
      {"b: a name beats a newer entry without",
       [&] {
         // The name is in lower case while the lookup asks for Count, so names match without
         // regard to case.
         TZCLPropertyEditors::Register(integer, TSample::StaticClass(), u"count", one);
         TZCLPropertyEditors::Register(integer, TSample::StaticClass(), u"", two);
       },
       integer, TSample::StaticClass(), u"Count", one},
      {"c: the exact type beats a newer ancestor type",
       [&] {
         TZCLPropertyEditors::Register(sampleType, nullptr, u"", one);
         TZCLPropertyEditors::Register(componentType, nullptr, u"", two);
       },
       sampleType, nullptr, u"X", one},
      {"d: a nearer ancestor type beats a newer farther one",
       [&] {
         // The lookup asks for TSampleChild, which neither entry names. TSample is one step up and
         // TComponent two, so the older entry wins.
         TZCLPropertyEditors::Register(sampleType, nullptr, u"", one);
         TZCLPropertyEditors::Register(componentType, nullptr, u"", two);
       },
       TypeInfo<TSampleChild*>(), nullptr, u"X", one},
      {"e: a descendant owner beats a newer ancestor owner",
       [&] {
         // Both owners fit the TSampleChild instance, so the distance between the classes has to
         // decide.
         TZCLPropertyEditors::Register(integer, TSampleChild::StaticClass(), u"", one);
         TZCLPropertyEditors::Register(integer, TSample::StaticClass(), u"", two);
       },
       integer, TSampleChild::StaticClass(), u"Count", one},
      {"tie: the later registration wins",
       [&] {
         TZCLPropertyEditors::Register(integer, TSample::StaticClass(), u"Count", one);
         TZCLPropertyEditors::Register(integer, TSample::StaticClass(), u"Count", two);
       },
       integer, TSample::StaticClass(), u"Count", two},
      {"hidden: a later general entry does not show it again",
       [&] {
         // The instance is a TSampleChild, so hiding a property of TSample also covers
         // descendants.
         TZCLPropertyEditors::HideProperty(TSample::StaticClass(), u"Count");
         TZCLPropertyEditors::Register(integer, nullptr, u"", two);
       },
       integer, TSampleChild::StaticClass(), u"Count", nullptr},
      {"hidden: a later entry of the same owner, name and type shows it",
       [&] {
         // Hiding takes part in the lookup like an entry, so a newer one with the same owner, name
         // and type replaces it under the tie rule.
         TZCLPropertyEditors::HideProperty(TSample::StaticClass(), u"Count");
         TZCLPropertyEditors::Register(integer, TSample::StaticClass(), u"Count", two);
       },
       integer, TSample::StaticClass(), u"Count", two},
      {"nil instance: entries with an owner are ignored",
       [&] { TZCLPropertyEditors::Register(integer, TSample::StaticClass(), u"", one); }, integer, nullptr,
       u"Count", TZCLPropertyEditor::StaticClass()},
  };
  for (const auto& c : cases) {
    // Starting again from the defaults keeps the entries of the previous case out of this one.
    TZCLPropertyEditors::RegisterDefaults();
    c.Registrations();
    // Creating through the class reference gives the instance the class named in the case. A case
    // without a class passes null to the lookup.
    std::unique_ptr<TSample, TFreeDeleter> instance(
        c.InstanceClass ? c.InstanceClass->Create<TSample>(static_cast<TComponent*>(nullptr)) : nullptr);
    EXPECT_EQ(TZCLPropertyEditors::GetEditorClass(c.Type, instance.get(), c.Name), c.Expected) << c.Rule;
  }

  // A name the class does not publish registers nothing; a name is kept only with an owner.
  TZCLPropertyEditors::RegisterDefaults();
  const size_t count = TZCLPropertyEditors::GetEntries().size();
  TZCLPropertyEditors::HideProperties(TSample::StaticClass(), {u"Nothing", u"Count"});
  // Two names were passed, but TSample publishes only Count, so the registry grows by one.
  EXPECT_EQ(TZCLPropertyEditors::GetEntries().size(), count + 1);
  TZCLPropertyEditors::Register(integer, nullptr, u"Count", one);
  // The front entry is taken to be the newest one, and its name is empty because it was registered
  // without an owner.
  EXPECT_EQ(TZCLPropertyEditors::GetEntries().front().PropertyName, u"");
}

TEST_F(PropertyEditorsTest, DisplayTexts) {
  Sample->Font->SetName(u"DejaVu Sans");
  // The sign of a negative size is not shown: -12 reads as 12pt.
  Sample->Font->SetSize(-12);
  Sample->Kinds = TSampleKinds{skApple, skCherry};
  Sample->Color = 0x0000FF;  // red as BGR
  Sample->Tint = 0x80102030;
  Sample->Kind = skBanana;
  EXPECT_EQ(Editor(u"Font")->GetValue(), u"DejaVu Sans, 12pt");
  EXPECT_EQ(Editor(u"Kinds")->GetValue(), u"[skApple,skCherry]");
  // The text is in ARGB order with full alpha added. 0x0000FF has red in its low byte, so it is
  // shown as FF, FF, 00, 00.
  EXPECT_EQ(Editor(u"Color")->GetValue(), u"FFFF0000");
  EXPECT_EQ(Editor(u"Tint")->GetValue(), u"80102030");
  EXPECT_EQ(Editor(u"Kind")->GetValue(), u"skBanana");
  EXPECT_EQ(Editor(u"Detail")->GetValue(), u"(TSampleDetail)");
  Free(Sample->Detail);
  // Cleared because the destructor of the sample frees this field again. The text stays the same
  // for null, so it does not need a live object.
  Sample->Detail = nullptr;
  EXPECT_EQ(Editor(u"Detail")->GetValue(), u"(TSampleDetail)");

  auto* unnamed = Create<TComponent>(Root);
  Sample->Link = unnamed;
  // Sample has index 0 in Root, so the unnamed component created after it is number 1.
  EXPECT_EQ(Editor(u"Link")->GetValue(), u"<Components[1]>");
  Sample->Link = nullptr;
  EXPECT_EQ(Editor(u"Link")->GetValue(), u"");

  auto enumEditor = Editor(u"Kind");
  TZCLStringList* values = Create<TZCLStringList>();
  // The caller provides the list and frees it; the editor only fills it in.
  dynamic_cast<IZCLPropertyEditorValueList*>(enumEditor.get())->GetValues(values);
  EXPECT_EQ(values->ToArray(), (std::vector<String>{u"skApple", u"skBanana", u"skCherry"}));
  // The object slot holds the ordinal itself, not a pointer to anything: skCherry is 2.
  EXPECT_EQ(reinterpret_cast<intptr_t>(values->GetObjects(2)), 2);
  Free(values);
}

TEST_F(PropertyEditorsTest, WritingTextAndItsErrors) {
  Editor(u"Count")->SetValue(u"42");
  Editor(u"Ratio")->SetValue(u"2.5");
  // Names of enum values are matched without regard to case.
  Editor(u"Kind")->SetValue(u"SKCHERRY");
  EXPECT_EQ(Sample->Count, 42);
  EXPECT_EQ(Sample->Ratio, 2.5);
  EXPECT_EQ(Sample->Kind, skCherry);
  // Digits are taken as the ordinal, so 1 selects skBanana.
  Editor(u"Kind")->SetValue(u"1");
  EXPECT_EQ(Sample->Kind, skBanana);
  // Four writes went through so far: Count, Ratio and Kind twice.
  EXPECT_EQ(Inspector.Changed, 4);

  // The highest ordinal is skCherry with 2, so the text 3 is refused like an unknown name. The two
  // properties without a setter raise a different message.
  const struct {
    const char16_t* Property;
    const char16_t* Text;
    const char16_t* Message;
  } errors[] = {
      {u"Kind", u"skDurian", u"Can't set \"skDurian\" to \"Kind\""},
      {u"Kind", u"3", u"Can't set \"3\" to \"Kind\""},
      {u"Fixed", u"FF00FF00", u"The Fixed is read only"},
      {u"Detail", u"x", u"The Detail is read only"},
  };
  for (const auto& e : errors) {
    try {
      // Reaching the next line means that nothing was raised, which is recorded as a failure
      // without ending the loop.
      Editor(e.Property)->SetValue(e.Text);
      ADD_FAILURE() << "no error for " << StringToUTF8(e.Property);
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.GetMessage(), e.Message);
    }
  }
  EXPECT_EQ(Sample->Kind, skBanana);

  // A read-only plain value is not written and reports nothing; a veto leaves the value alone.
  auto fixed = std::unique_ptr<TZCLPropertyEditor, TFreeDeleter>(
      Create<TZCLPropertyEditor>(Prop(u"Fixed"), static_cast<TPersistent*>(Sample), &Inspector));
  // The base class is created directly here, because the editor the registry picks for Fixed
  // raises on a write, as the table above shows.
  EXPECT_TRUE(fixed->IsReadOnly());
  fixed->SetValue(u"5");
  Inspector.Allow = false;
  // Remembered so that a change reported in spite of the veto would be noticed.
  const Integer changed = Inspector.Changed;
  Editor(u"Count")->SetValue(u"7");
  EXPECT_EQ(Sample->Count, 42);
  EXPECT_EQ(Inspector.Changed, changed);
  // Detail refuses text but does not count as read-only, since the properties of its object can
  // still be edited.
  EXPECT_FALSE(Editor(u"Detail")->IsReadOnly());
  EXPECT_TRUE(Editor(u"Scratch")->IsNonStorable());
  EXPECT_FALSE(Editor(u"Count")->IsNonStorable());
}

TEST_F(PropertyEditorsTest, ColoursReportSameValueOnlyForAlphaColours) {
  Sample->Color = 0x123456;
  Sample->Tint = 0xFF010203;
  auto color = Editor(u"Color");
  auto tint = Editor(u"Tint");
  // Both editors are driven through the type of the alpha editor, so the plain colour editor has
  // to derive from it for this cast to hold.
  auto* c = static_cast<TZCLAlphaColorPropertyEditor*>(color.get());
  auto* t = static_cast<TZCLAlphaColorPropertyEditor*>(tint.get());
  // Setting the same plain colour ends before the inspector is asked, hence no request. The alpha
  // editor below reports the same value as a change.
  c->SetColor(c->GetColor());
  EXPECT_EQ(Inspector.Changing, 0);
  t->SetColor(t->GetColor());
  EXPECT_EQ(Inspector.Changed, 1);
  EXPECT_EQ(Inspector.LastValue.VarType(), varLongWord);

  c->SetValue(u"FF0000FF");  // blue
  // The text is ARGB and the field BGR: FF0000FF loses its alpha, and its blue moves to the high
  // byte, giving 0xFF0000.
  EXPECT_EQ(Sample->Color, 0xFF0000);
  EXPECT_EQ(Inspector.LastValue.VarType(), varInteger);
  EXPECT_FALSE(c->HasAlpha());
  EXPECT_FALSE(c->AllowInplaceEditing());

  // What the row shows reads back as the same colour.
  for (const char16_t* text : {u"None", u"Default", u"80102030"}) {
    t->SetValue(text);
    EXPECT_EQ(t->GetValue(), text);
  }

  // The dialog hook: what it returns is applied.
  const auto installed = TZCLPropertyEditorDialogs::ColorPicker;
  // The result depends on HasAlpha, so the two values checked below also prove that each editor
  // passes the right flag.
  TZCLPropertyEditorDialogs::ColorPicker = [](TAlphaColor& Color, bool HasAlpha) {
    Color = HasAlpha ? 0x40ABCDEF : 0xFF00FF00;
    return true;
  };
  t->Execute();
  c->Execute();
  // Put back before the checks, so later tests find the picker that was installed.
  TZCLPropertyEditorDialogs::ColorPicker = installed;
  EXPECT_EQ(Sample->Tint, 0x40ABCDEFu);
  EXPECT_EQ(Sample->Color, 0x00FF00);
}

TEST_F(PropertyEditorsTest, SetElementsAsChildRows) {
  Sample->Kinds = TSampleKinds{skBanana};
  auto set = Editor(u"Kinds");
  set->FullName = u"Kinds";
  // Declared after set, so the child editors are freed before the editor that made them.
  std::vector<std::unique_ptr<TZCLPropertyEditor, TFreeDeleter>> rows;
  dynamic_cast<IZCLPropertyEditorSubProperties*>(set.get())->GetProperties([&](TZCLPropertyEditor* E) {
    // The test sets the path itself, as whoever collects the rows has to do.
    E->FullName = u"Kinds." + E->GetName();
    // The callback takes ownership of each editor it is handed.
    rows.emplace_back(E);
  });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1]->GetName(), u"skBanana");
  // An element reports the path of its set, although Kinds.skBanana was assigned, because the
  // property that changes is the whole set.
  EXPECT_EQ(rows[1]->GetFullName(), u"Kinds");
  EXPECT_EQ(rows[1]->GetValue(), u"True");
  EXPECT_EQ(rows[0]->GetValue(), u"False");
  EXPECT_TRUE(rows[0]->InheritsFrom(TZCLBooleanPropertyEditor::StaticClass()));

  rows[1]->SetValue(u"True");  // already in: nothing happens
  EXPECT_EQ(Inspector.Changing, 0);
  rows[2]->SetValue(u"True");
  EXPECT_EQ(Sample->Kinds, (TSampleKinds{skBanana, skCherry}));
  rows[1]->SetValue(u"true");  // anything but exactly True clears
  EXPECT_EQ(Sample->Kinds, (TSampleKinds{skCherry}));
  // Adding skCherry and clearing skBanana count; the write that changed nothing does not.
  EXPECT_EQ(Inspector.Changed, 2);
}

TEST_F(PropertyEditorsTest, ComponentDropDownAndChoosing) {
  // Created out of order, so the sorted list below cannot come from the order of creation.
  for (const char16_t* name : {u"B10", u"B2", u"A"}) Create<TComponent>(Root)->SetName(name);
  Create<TComponent>(Root);  // unnamed: not offered
  TComponent* elsewhere = Create<TComponent>(nullptr);
  elsewhere->SetName(u"Outside");
  Sample->Link = elsewhere;

  auto link = Editor(u"Link");
  TZCLStringList* values = Create<TZCLStringList>();
  dynamic_cast<IZCLPropertyEditorValueList*>(link.get())->GetValues(values);
  // The list starts with an empty entry that clears the reference, then the current value owned
  // elsewhere, then the named components of Root. Numbers inside names sort by value, so B2 comes
  // before B10.
  EXPECT_EQ(values->ToArray(), (std::vector<String>{u"", u"Outside", u"A", u"B2", u"B10", u"Sample"}));
  EXPECT_EQ(values->GetObjects(1), nullptr);
  Free(values);

  // The entry for the value owned elsewhere carries no component: choosing it keeps the reference.
  link->SetValue(u"Outside");
  EXPECT_EQ(Sample->Link, elsewhere);
  // An unknown name is ignored without an error, unlike an unknown enum value.
  link->SetValue(u"Nowhere");
  EXPECT_EQ(Sample->Link, elsewhere);
  link->SetValue(u"B2");
  EXPECT_EQ(Sample->Link, Root->FindComponent(u"B2"));
  link->SetValue(u"");
  EXPECT_EQ(Sample->Link, nullptr);
  // Picking B2 and clearing the reference are the two changes; Outside and Nowhere reported none.
  EXPECT_EQ(Inspector.Changed, 2);
  // It has no owner, so nothing else frees it. Link no longer points to it by now.
  Free(elsewhere);
}

TEST_F(PropertyEditorsTest, FontDialogAssignsTheCopy) {
  Sample->Font->SetName(u"DejaVu Sans");
  auto font = Editor(u"Font");
  const auto installed = TZCLPropertyEditorDialogs::FontPicker;
  // The picker works on a copy, and returning true asks for the copy to be assigned to the
  // property.
  TZCLPropertyEditorDialogs::FontPicker = [](TFont* Font) {
    Font->SetName(u"DejaVu Serif");
    return true;
  };
  dynamic_cast<IZCLPropertyEditorDialog*>(font.get())->Execute();
  // With the veto on, the second picker still renames its font. If that were the sample's own
  // font, the name checked below would be Vetoed.
  Inspector.Allow = false;
  TZCLPropertyEditorDialogs::FontPicker = [](TFont* Font) {
    Font->SetName(u"Vetoed");
    return true;
  };
  dynamic_cast<IZCLPropertyEditorDialog*>(font.get())->Execute();
  TZCLPropertyEditorDialogs::FontPicker = installed;
  EXPECT_EQ(Sample->Font->GetName(), u"DejaVu Serif");
  EXPECT_EQ(Inspector.Changed, 1);
  // Text written to a font row is ignored and raises nothing.
  font->SetValue(u"Ignored, 9pt");
  EXPECT_EQ(Sample->Font->GetName(), u"DejaVu Serif");
}

}  // namespace
