/*
 * Exercises run-time property information from declaration to use. Each sample class lists its
 * properties in a static DeclareProperties, which registration runs at once or at the first
 * lookup. The tests then find a property by name or by its PPropInfo, and read, write or compare
 * its value on a live object. TBase and TWidget carry the main set of properties, which the
 * fixture registers through their descendant TPlainWidget. The tables and run counters outlive a
 * single test, so the tests of lazy building use classes of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rtl/RTL.Interfaces.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.Variant.h"

namespace {
// The ordinals run from 0 to 3 and the tests count on them: shDark is 2, and the set bits 0b1010
// stand for shMedium (bit 1) and shBlack (bit 3).
enum TShade : Byte { shLight, shMedium, shDark, shBlack };
ZCL_ENUM(TShade, shLight, shMedium, shDark, shBlack);
using TShades = TSet<TShade>;

// A scoped enumeration is registered with qualified names, yet the name tests expect the bare
// "Bottom" for value 3.
enum class TEdge { Left, Top, Right, Bottom };
ZCL_ENUM(TEdge, TEdge::Left, TEdge::Top, TEdge::Right, TEdge::Bottom);
// EnumHigh takes any value of the type and gives the highest ordinal, here 3 for four values, and
// it must work at compile time.
static_assert(EnumHigh(TEdge::Left) == 3);

class THiddenMark : public TCustomAttribute {
  ZCL_CLASS(THiddenMark, TCustomAttribute)
};

// The comparison is needed by the test that writes a box through its property and compares what it
// reads back.
struct TBox {
  Integer X = 0, Y = 0;
  bool operator==(const TBox&) const = default;
};

class TSubObject : public TObject {
  ZCL_CLASS(TSubObject, TObject)
};

class TOther : public TObject {
  ZCL_CLASS(TOther, TObject)
};

// Reaches its properties in three ways: plain accessors, accessors that share an index, and direct
// access to a field.
class TBase : public TObject {
  ZCL_CLASS(TBase, TObject)
 public:
  static void DeclareProperties(TClassDeclaration<TBase>& D);
  String GetCaption() const { return FCaption; }
  // Writes counts the calls of this setter, so a test can prove that a refused write to Caption
  // did not get as far as the object.
  void SetCaption(const String& Value) {
    FCaption = Value;
    ++Writes;
  }
  TShade GetShade() const { return FShade; }
  void SetShade(TShade Value) { FShade = Value; }
  // Serves both Left and Top: the property passes its declared index, 0 or 1, which must stay
  // within the two elements of FCoords.
  Integer GetCoord(Integer Index) const { return FCoords[Index]; }
  void SetCoord(Integer Index, Integer Value) { FCoords[Index] = Value; }
  // Has no matching setter, which is what makes the Count property read-only.
  Integer GetCount() const { return 7; }

  String FCaption;
  TShade FShade = shMedium;
  Integer FCoords[2] = {0, 0};
  Integer FSecret = 0;
  Integer Writes = 0;
};

// The order of these calls is the order that GetPropList reports, so moving a line changes the
// expected lists.
void TBase::DeclareProperties(TClassDeclaration<TBase>& D) {
  D.Property(u"Caption", &TBase::GetCaption, &TBase::SetCaption);
  // The default repeats the initial value of FShade. If the two differed, a new object would no
  // longer report Shade as being at its default.
  D.Property(u"Shade", &TBase::GetShade, &TBase::SetShade).Default(shMedium);
  D.Property(u"Left", 0, &TBase::GetCoord, &TBase::SetCoord).Default(0);
  D.Property(u"Top", 1, &TBase::GetCoord, &TBase::SetCoord).Default(0);
  D.Property(u"Count", &TBase::GetCount);
  // Being public rather than published, Secret stays out of the plain lookups on TBase until
  // TWidget publishes it.
  D.Property(u"Secret", &TBase::FSecret, &TBase::FSecret).Visibility(mvPublic);
}

// Adds properties of many type kinds, so that one object can serve the tests of types, access,
// defaults and variants.
class TWidget : public TBase {
  ZCL_CLASS(TWidget, TBase)
 public:
  static void DeclareProperties(TClassDeclaration<TWidget>& D);
  // Decides at each query whether Size is stored: false for the initial 10, true once FSize is,
  // say, 3.
  bool IsSizeStored() const { return FSize != 10; }

  Cardinal FMask = 0;
  Integer FColor = 0;
  TShades FShades{shLight};
  Double FSize = 10;
  Int64 FBig = 0;
  bool FEnabled = true;
  Char FHotKey = u'a';
  TEdge FEdge = TEdge::Left;
  TSubObject* FSub = nullptr;
  TNotifyEvent OnChange;
  TBox FBox;
  IPtr<IInterface> FLink;
  bool FKeep = false;
  String FNote;
};

void TWidget::DeclareProperties(TClassDeclaration<TWidget>& D) {
  D.Property(u"Mask", &TWidget::FMask, &TWidget::FMask);
  // Type replaces the Integer that the field would give with TColor, a type of the same kind. The
  // default differs from the initial 0, so Color starts out as not default.
  D.Property(u"Color", &TWidget::FColor, &TWidget::FColor).Type(TypeInfoTColor()).Default(0x1FFFFFFF);
  D.Property(u"Shades", &TWidget::FShades, &TWidget::FShades).Default(TShades{shLight});
  D.Property(u"Size", &TWidget::FSize, &TWidget::FSize).Stored(&TWidget::IsSizeStored);
  D.Property(u"Big", &TWidget::FBig, &TWidget::FBig);
  D.Property(u"Enabled", &TWidget::FEnabled, &TWidget::FEnabled).Default(true);
  D.Property(u"HotKey", &TWidget::FHotKey, &TWidget::FHotKey);
  D.Property(u"Edge", &TWidget::FEdge, &TWidget::FEdge);
  D.Property(u"Sub", &TWidget::FSub, &TWidget::FSub);
  D.Event(u"OnChange", &TWidget::OnChange);
  D.Property(u"Box", &TWidget::FBox, &TWidget::FBox);
  D.Property(u"Link", &TWidget::FLink, &TWidget::FLink);
  // Whether Note is stored is read from the field FKeep of the object asked about, not fixed at
  // declaration.
  D.Property(u"Note", &TWidget::FNote, &TWidget::FNote).Stored(&TWidget::FKeep).Attribute<THiddenMark>();
  // The public Secret of the base becomes published, in its inherited place.
  D.Publish(u"Secret").Default(5);
}

// A class without declarations of its own inherits its parent's list.
class TPlainWidget : public TWidget {
  ZCL_CLASS(TPlainWidget, TWidget)
};

// Supplies an object for the Link property. The test holds it through IPtr and does not call Free
// on it.
class TCounted : public TInterfacedObject {
 public:
};

// Keeps the order of the list, so a comparison checks both which properties are present and where
// they stand.
std::vector<String> Names(const std::vector<PPropInfo>& List) {
  std::vector<String> result;
  for (PPropInfo p : List) result.push_back(p->Name);
  return result;
}

class TypInfo : public ::testing::Test {
 protected:
  // Runs before each test, so registering the same class again must do no harm. TBase and TWidget
  // are not registered here by name; their tables come with their descendant.
  void SetUp() override { RegisterProperties<TPlainWidget>(); }
};
}  // namespace

TEST_F(TypInfo, PropertyListsRunInDeclarationOrderInheritedFirst) {
  EXPECT_EQ(Names(GetPropList(TBase::StaticClass())),
            (std::vector<String>{u"Caption", u"Shade", u"Left", u"Top", u"Count"}));
  // Five names come from TBase, then Secret in its inherited place ahead of Mask, then the rest of
  // TWidget: 19 in all.
  const std::vector<String> widget{u"Caption", u"Shade",    u"Left", u"Top",  u"Count",   u"Secret", u"Mask",
                                   u"Color",   u"Shades",   u"Size", u"Big",  u"Enabled", u"HotKey", u"Edge",
                                   u"Sub",     u"OnChange", u"Box",  u"Link", u"Note"};
  EXPECT_EQ(Names(GetPropList(TWidget::StaticClass())), widget);
  EXPECT_EQ(Names(GetPropList(TPlainWidget::StaticClass())), widget);
  EXPECT_EQ(GetPropCount(TWidget::StaticClass()), static_cast<Integer>(widget.size()));
  // TOther is not registered anywhere, and asking for its properties gives an empty list instead
  // of an error.
  EXPECT_TRUE(GetPropList(TOther::StaticClass()).empty());
  // Boolean counts as an enumeration, which is why Enabled appears beside Shade and Edge.
  EXPECT_EQ(Names(GetPropList(TWidget::StaticClass(), TTypeKinds{tkEnumeration})),
            (std::vector<String>{u"Shade", u"Enabled", u"Edge"}));

  // Visibility: the base's Secret is public, found only when asked for.
  EXPECT_EQ(GetPropInfo(TBase::StaticClass(), u"Secret"), nullptr);
  // The lower-case name shows that lookup ignores case; the visibility has to be asked for.
  PPropInfo secret = GetPropInfo(TBase::StaticClass(), u"secret", TMemberVisibilities{mvPublic});
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(secret->Visibility, mvPublic);
  EXPECT_EQ(Names(GetPropList(TBase::StaticClass(), TMemberVisibilities{mvPublic})), (std::vector<String>{u"Secret"}));
  EXPECT_EQ(GetPropInfo(TWidget::StaticClass(), u"Secret")->DeclaringClass, TWidget::StaticClass());
  // GetDeclaredPropInfo looks at the class's own declarations, so the inherited Caption is not
  // found on TWidget.
  EXPECT_EQ(GetDeclaredPropInfo(TWidget::StaticClass(), u"Caption"), nullptr);
  // The pointers are equal: an inherited property that is not redeclared is the ancestor's own
  // record, not a copy.
  EXPECT_EQ(GetDeclaredPropInfo(TBase::StaticClass(), u"Caption"), GetPropInfo(TWidget::StaticClass(), u"CAPTION"));
}

TEST_F(TypInfo, TypesOfProperties) {
  TClass w = TWidget::StaticClass();
  // A null TypeName skips the check of the name, while an empty one requires the type to have no
  // name.
  struct TCase {
    const char16_t* Name;
    TTypeKind Kind;
    const char16_t* TypeName;
  };
  const TCase cases[] = {
      {u"Caption", tkUString, u"string"},
      {u"Shade", tkEnumeration, u"TShade"},
      {u"Left", tkInteger, u"Integer"},
      {u"Mask", tkInteger, u"Cardinal"},
      {u"Color", tkInteger, u"TColor"},
      {u"Shades", tkSet, u"set of TShade"},
      {u"Size", tkFloat, u"Double"},
      {u"Big", tkInt64, u"Int64"},
      {u"Enabled", tkEnumeration, u"Boolean"},
      {u"HotKey", tkWChar, u"Char"},
      {u"Edge", tkEnumeration, u"TEdge"},
      {u"Sub", tkClass, u"TSubObject"},
      {u"OnChange", tkMethod, u""},
      {u"Box", tkRecord, u""},
      {u"Link", tkInterface, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    PPropInfo p = GetPropInfo(w, c.Name);
    // Must be an ASSERT, since the next lines dereference p.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PropType->Kind, c.Kind);
    if (c.TypeName) {
      EXPECT_EQ(p->PropType->Name, c.TypeName);
    }
    EXPECT_TRUE(PropIsType(w, c.Name, c.Kind));
  }

  // Cardinal is told from Integer by its range; TColor is distinct from Integer but an alias of it.
  const TTypeData* mask = GetTypeData(GetPropInfo(w, u"Mask")->PropType);
  // MaxValue is a signed 32-bit field, so the upper bound 4294967295 shows there as -1; the true
  // bound stands in MaxInt64Value.
  EXPECT_EQ(mask->MinValue, 0);
  EXPECT_EQ(mask->MaxValue, -1);
  EXPECT_EQ(mask->MaxInt64Value, 4294967295);
  EXPECT_EQ(mask->OrdType, otULong);
  PTypeInfo color = GetPropInfo(w, u"Color")->PropType;
  EXPECT_NE(color, TypeInfo<Integer>());
  EXPECT_EQ(color, TypeInfoTColor());
  // The relation runs one way: TColor is an alias of Integer, but Integer is not an alias of
  // TColor.
  EXPECT_TRUE(IsTypeOrAlias(color, TypeInfo<Integer>()));
  EXPECT_FALSE(IsTypeOrAlias(TypeInfo<Integer>(), color));
  EXPECT_EQ(GetTypeData(color)->MinValue, INT32_MIN);
  EXPECT_EQ(GetObjectPropClass(GetPropInfo(w, u"Sub")), TSubObject::StaticClass());
  EXPECT_EQ(GetTypeData(GetPropInfo(w, u"Shades")->PropType)->CompType, TypeInfo<TShade>());
  // Compares addresses, so the type data must point at the interface's own IID and not at an equal
  // copy.
  EXPECT_EQ(GetTypeData(GetPropInfo(w, u"Link")->PropType)->Guid, &IInterface::IID);
  EXPECT_EQ(GetPropInfo(w, u"Top")->Index, 1);
  EXPECT_TRUE(GetPropInfo(w, u"Count")->IsReadOnly());
  EXPECT_THROW(PropType(w, u"Nothing"), EPropertyError);

  // A declared type must be of the property's kind.
  class TBad : public TObject {
    ZCL_CLASS(TBad, TObject)
   public:
    String F;
    static void DeclareProperties(TClassDeclaration<TBad>& D) {
      // F is a string while TColor is of an integer kind, so the declaration itself has to fail.
      D.Property(u"F", &TBad::F, &TBad::F).Type(TypeInfoTColor());
    }
  };
  EXPECT_THROW(RegisterProperties<TBad>(), EPropertyError);
  // The failed registration must leave no half-built table behind in which F could be found.
  EXPECT_EQ(GetPropInfo(TBad::StaticClass(), u"F"), nullptr);
}

TEST_F(TypInfo, EnumerationAndSetNames) {
  PTypeInfo shade = TypeInfo<TShade>();
  EXPECT_EQ(GetEnumName(shade, 2), u"shDark");
  // An ordinal beyond the last value gives an empty name, not an exception; the reverse lookup
  // below gives -1 for an unknown name.
  EXPECT_EQ(GetEnumName(shade, 9), u"");
  EXPECT_EQ(GetEnumValue(shade, u"SHDARK"), 2);
  EXPECT_EQ(GetEnumValue(shade, u"shGrey"), -1);
  EXPECT_EQ(GetEnumName(TypeInfo<TEdge>(), 3), u"Bottom");
  EXPECT_EQ(GetEnumName(TypeInfo<bool>(), 1), u"True");
  // Integer has no named values, so the number itself is returned as text.
  EXPECT_EQ(GetEnumName(TypeInfo<Integer>(), -5), u"-5");
  EXPECT_EQ(GetTypeData(shade)->MaxValue, 3);
  EXPECT_EQ(EnumHigh(shBlack), 3);

  PTypeInfo shades = TypeInfo<TShades>();
  // Bit n stands for the value with ordinal n: 0b1010 has bits 1 and 3 set, hence shMedium and
  // shBlack. The third argument adds the brackets.
  EXPECT_EQ(SetToString(shades, 0b1010), u"shMedium,shBlack");
  EXPECT_EQ(SetToString(shades, 0b1010, true), u"[shMedium,shBlack]");
  EXPECT_EQ(SetToString(shades, 0, true), u"[]");
  // Parsing accepts brackets or none, blanks around names and any case, and an empty pair of
  // brackets gives 0.
  EXPECT_EQ(StringToSet(shades, u"[shMedium, shblack]"), 0b1010);
  EXPECT_EQ(StringToSet(shades, u"shLight"), 0b1);
  EXPECT_EQ(StringToSet(shades, u" [ ] "), 0);
  // One unknown name spoils the whole text, and so does an opening bracket that is not closed.
  EXPECT_THROW(StringToSet(shades, u"[shMedium,shGrey]"), EPropertyConvertError);
  EXPECT_THROW(StringToSet(shades, u"[shMedium"), EPropertyConvertError);
}

TEST_F(TypInfo, ReadAndWriteByName) {
  TWidget* w = Create<TWidget>();
  SetStrProp(w, u"caption", u"Hello");
  EXPECT_EQ(w->FCaption, u"Hello");
  EXPECT_EQ(GetStrProp(w, u"Caption"), u"Hello");
  SetOrdProp(w, u"Shade", shDark);
  EXPECT_EQ(w->FShade, shDark);
  SetEnumProp(w, u"Shade", u"shblack");
  EXPECT_EQ(GetEnumProp(w, u"Shade"), u"shBlack");
  SetEnumProp(w, u"Edge", u"Right");
  EXPECT_EQ(w->FEdge, TEdge::Right);
  // Top was declared with index 1, so the value must land in the second element of FCoords.
  SetOrdProp(w, u"Top", 42);
  EXPECT_EQ(w->FCoords[1], 42);
  EXPECT_EQ(GetOrdProp(w, u"Top"), 42);
  EXPECT_EQ(GetOrdProp(w, u"Count"), 7);

  // Unsigned 32-bit values read as non-negative; either reading of 32 bits is accepted on write.
  SetOrdProp(w, u"Mask", 4294967295);
  EXPECT_EQ(w->FMask, 0xFFFFFFFFu);
  EXPECT_EQ(GetOrdProp(w, u"Mask"), 4294967295);
  // -1 has the same 32 bits as 4294967295, so both writes read back alike.
  SetOrdProp(w, u"Mask", -1);
  EXPECT_EQ(GetOrdProp(w, u"Mask"), 4294967295);
  // The value exceeds the largest signed 32-bit number but fits in 32 bits. It is kept as a bit
  // pattern, so the signed property reads back -16777211.
  SetOrdProp(w, u"Color", 0xFF000005);
  EXPECT_EQ(w->FColor, static_cast<Integer>(0xFF000005));
  EXPECT_EQ(GetOrdProp(w, u"Color"), static_cast<Integer>(0xFF000005));

  // The order of names in the text does not matter: the set reads back in ordinal order, and as
  // the number 0b101 from bits 0 and 2.
  SetSetProp(w, u"Shades", u"[shDark,shLight]");
  EXPECT_EQ(w->FShades, (TShades{shLight, shDark}));
  EXPECT_EQ(GetSetProp(w, u"Shades", true), u"[shLight,shDark]");
  EXPECT_EQ(GetOrdProp(w, u"Shades"), 0b101);
  SetFloatProp(w, u"Size", 2.5);
  EXPECT_EQ(GetFloatProp(w, u"Size"), 2.5);
  // The lowest Int64 shows that the value passes through at full width.
  SetInt64Prop(w, u"Big", INT64_MIN);
  EXPECT_EQ(GetInt64Prop(w, u"Big"), INT64_MIN);
  SetOrdProp(w, u"Enabled", 0);
  EXPECT_FALSE(w->FEnabled);
  SetOrdProp(w, u"HotKey", u'Z');
  EXPECT_EQ(w->FHotKey, u'Z');

  TSubObject* sub = Create<TSubObject>();
  SetObjectProp(w, u"Sub", sub);
  EXPECT_EQ(w->FSub, sub);
  EXPECT_EQ(GetObjectProp(w, u"Sub"), sub);
  // The class argument filters the result: an object that is not of that class comes back as null
  // instead of raising.
  EXPECT_EQ(GetObjectProp(w, u"Sub", TOther::StaticClass()), nullptr);
  TOther* other = Create<TOther>();
  // The property's declared class is checked before the field is touched, so the earlier object is
  // still there afterwards.
  EXPECT_THROW(SetObjectProp(w, u"Sub", other), EInvalidCast);
  EXPECT_EQ(w->FSub, sub);
  SetObjectProp(w, u"Sub", nullptr);
  EXPECT_EQ(w->FSub, nullptr);

  TBox box{3, 4};
  PPropInfo boxProp = GetPropInfo(w, u"Box");
  SetPropAs(w, boxProp, box);
  EXPECT_EQ(GetPropAs<TBox>(w, boxProp), box);
  // Typed access demands the property's own type; a record cannot be read as an Integer.
  EXPECT_THROW(GetPropAs<Integer>(w, boxProp), EPropertyError);

  IPtr<IInterface> counted = Create<TCounted>();
  SetInterfaceProp(w, GetPropInfo(w, u"Link"), counted.get());
  EXPECT_EQ(GetInterfaceProp(w, GetPropInfo(w, u"Link")), counted);
  SetInterfaceProp(w, GetPropInfo(w, u"Link"), nullptr);
  EXPECT_EQ(w->FLink, nullptr);

  // The property was set back to null above, so the widget holds no pointer to sub when sub is
  // freed.
  Free(other);
  Free(sub);
  Free(w);
}

TEST_F(TypInfo, MethodProperties) {
  // Changed matches TNotifyEvent, while Key has another parameter list and serves for the refusal
  // below.
  struct TSink {
    int Calls = 0;
    void Changed(TObject*) { ++Calls; }
    void Key(Word&, bool&) {}
  } sink;
  TWidget* w = Create<TWidget>();
  TNotifyEvent handler{&sink, &TSink::Changed};
  // The handler travels as a plain TMethod. The refusal below shows that its event type can still
  // be told in that form.
  SetMethodProp(w, u"OnChange", handler.AsMethod());
  w->OnChange(w);
  EXPECT_EQ(sink.Calls, 1);
  EXPECT_TRUE(GetMethodProp(w, u"OnChange") == handler.AsMethod());
  // A method of another event type is refused.
  TDelegate<void(Word&, bool&)> key{&sink, &TSink::Key};
  EXPECT_THROW(SetMethodProp(w, u"OnChange", key.AsMethod()), EInvalidCast);
  // An empty method is accepted whatever the event type, and it clears the event.
  SetMethodProp(w, u"OnChange", TMethod());
  EXPECT_FALSE(w->OnChange);
  Free(w);
}

TEST_F(TypInfo, ErrorsLeaveTheObjectUnchanged) {
  TWidget* w = Create<TWidget>();
  TBase* base = Create<TBase>();
  EXPECT_THROW(GetOrdProp(w, u"Missing"), EPropertyError);
  // Written out as a try block because the message is checked too; FAIL reports the case where
  // nothing is thrown.
  try {
    SetOrdProp(w, u"Missing", 1);
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.GetMessage(), u"Property Missing does not exist");
  }
  EXPECT_THROW(SetOrdProp(w, u"Count", 1), EPropReadOnly);
  EXPECT_THROW(GetStrProp(w, u"Shade"), EPropertyError);  // wrong kind
  EXPECT_THROW(SetFloatProp(w, u"Caption", 1), EPropertyError);
  EXPECT_THROW(GetOrdProp(static_cast<TObject*>(nullptr), GetPropInfo(w, u"Shade")), EArgumentNilException);
  // A property of another class.
  EXPECT_THROW(GetOrdProp(base, GetPropInfo(w, u"Mask")), EPropertyError);

  struct TRangeCase {
    const char16_t* Name;
    Int64 Value;
  };
  // The values lie just outside each range: shades end at 3, Boolean at 1, a set of four shades
  // has bits 0 to 3, Cardinal ends at 4294967295, and Left is tried one below the lowest Integer.
  const TRangeCase outOfRange[] = {
      {u"Shade", 4},        {u"Shade", -1},        {u"Enabled", 2},
      {u"Shades", 0b10000}, {u"Mask", 4294967296}, {u"Left", INT32_MIN - 1LL},
  };
  for (const TRangeCase& c : outOfRange) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    // Taken before each attempt, as the properties start from different values.
    const Int64 before = GetOrdProp(w, c.Name);
    EXPECT_THROW(SetOrdProp(w, c.Name, c.Value), ERangeError);
    EXPECT_EQ(GetOrdProp(w, c.Name), before);
  }
  EXPECT_THROW(SetEnumProp(w, u"Shade", u"shGrey"), EPropertyConvertError);
  EXPECT_EQ(w->FShade, shMedium);
  // Still 0 because the float write to Caption was refused before its setter ran.
  EXPECT_EQ(w->Writes, 0);
  Free(base);
  Free(w);
}

TEST_F(TypInfo, DefaultsAndStoredTests) {
  TWidget* w = Create<TWidget>();
  TClass cls = TWidget::StaticClass();
  // Captures by reference, so each call sees the object's fields as they are at that moment.
  auto isDefault = [&](const char16_t* Name) { return IsDefaultPropertyValue(w, GetPropInfo(cls, Name)); };
  // Ordinals need a declared default; floats, strings, Int64, objects and methods default to zero.
  EXPECT_TRUE(isDefault(u"Shade"));
  EXPECT_TRUE(isDefault(u"Enabled"));
  EXPECT_TRUE(isDefault(u"Shades"));
  EXPECT_TRUE(isDefault(u"Left"));
  EXPECT_FALSE(isDefault(u"Mask"));  // nodefault
  EXPECT_FALSE(isDefault(u"Color"));
  EXPECT_TRUE(isDefault(u"Caption"));
  EXPECT_TRUE(isDefault(u"Big"));
  EXPECT_TRUE(isDefault(u"Sub"));
  EXPECT_TRUE(isDefault(u"OnChange"));
  EXPECT_FALSE(isDefault(u"Size"));    // 10, not 0
  EXPECT_FALSE(isDefault(u"Secret"));  // published with default 5
  w->FSecret = 5;
  EXPECT_TRUE(isDefault(u"Secret"));
  w->FColor = 0x1FFFFFFF;
  EXPECT_TRUE(isDefault(u"Color"));
  w->FShade = shDark;
  w->FShades = {};
  w->FCaption = u"x";
  EXPECT_FALSE(isDefault(u"Shade"));
  EXPECT_FALSE(isDefault(u"Shades"));
  EXPECT_FALSE(isDefault(u"Caption"));
  EXPECT_TRUE(GetPropInfo(cls, u"Mask")->IsNoDefault());

  // Against an ancestor: equal values are not written.
  TWidget* ancestor = Create<TWidget>();
  // Both objects now hold shDark. With an ancestor given, its value is the measure and the
  // declared default shMedium no longer counts.
  ancestor->FShade = shDark;
  ancestor->FCaption = u"x";
  EXPECT_TRUE(IsDefaultPropertyValue(w, GetPropInfo(cls, u"Shade"), ancestor));
  EXPECT_TRUE(IsDefaultPropertyValue(w, GetPropInfo(cls, u"Caption"), ancestor));
  // The set is empty in w but still holds shLight in the ancestor.
  EXPECT_FALSE(IsDefaultPropertyValue(w, GetPropInfo(cls, u"Shades"), ancestor));

  // Stored: constant, method, field.
  EXPECT_TRUE(IsStoredProp(w, u"Caption"));
  // FSize is still 10, for which IsSizeStored answers false.
  EXPECT_FALSE(IsStoredProp(w, u"Size"));
  w->FSize = 3;
  EXPECT_TRUE(IsStoredProp(w, u"Size"));
  EXPECT_FALSE(IsStoredProp(w, u"Note"));
  w->FKeep = true;
  EXPECT_TRUE(IsStoredProp(w, u"Note"));
  EXPECT_EQ(GetPropInfo(cls, u"Size")->StoredKind, TStoredKind::Method);
  EXPECT_EQ(GetPropInfo(cls, u"Note")->StoredKind, TStoredKind::Field);
  Free(ancestor);
  Free(w);
}

namespace {
// Classes registered lazily; each counts the runs of its declaration.
std::atomic<int> GLazyBaseRuns{0}, GLazyChildRuns{0}, GRacedRuns{0};

class TLazyBase : public TObject {
  ZCL_CLASS(TLazyBase, TObject)
 public:
  Integer FSize = 0, FHidden = 0;
  static void DeclareProperties(TClassDeclaration<TLazyBase>& D) {
    ++GLazyBaseRuns;
    D.Property(u"Size", &TLazyBase::FSize, &TLazyBase::FSize).Default(0);
    D.Property(u"Hidden", &TLazyBase::FHidden, &TLazyBase::FHidden).Visibility(mvPublic);
  }
};

class TLazyChild : public TLazyBase {
  ZCL_CLASS(TLazyChild, TLazyBase)
 public:
  String FLabel;
  static void DeclareProperties(TClassDeclaration<TLazyChild>& D) {
    ++GLazyChildRuns;
    D.Property(u"Label", &TLazyChild::FLabel, &TLazyChild::FLabel);
    // Changes visibility and default for this class alone; in TLazyBase the property stays public.
    D.Publish(u"Hidden").Default(3);
  }
};

// Kept apart from the pair above, so that its table is still waiting when TEagerOverLazy is
// registered.
class TLazyOther : public TObject {
  ZCL_CLASS(TLazyOther, TObject)
 public:
  Integer FSize = 0;
  static void DeclareProperties(TClassDeclaration<TLazyOther>& D) {
    D.Property(u"Size", &TLazyOther::FSize, &TLazyOther::FSize);
  }
};

// Declared at once over an ancestor whose table still waits.
class TEagerOverLazy : public TLazyOther {
  ZCL_CLASS(TEagerOverLazy, TLazyOther)
 public:
  bool FOn = false;
  static void DeclareProperties(TClassDeclaration<TEagerOverLazy>& D) {
    D.Property(u"On", &TEagerOverLazy::FOn, &TEagerOverLazy::FOn);
  }
};

class TRaced : public TObject {
  ZCL_CLASS(TRaced, TObject)
 public:
  Integer FA = 0, FB = 0;
  static void DeclareProperties(TClassDeclaration<TRaced>& D) {
    ++GRacedRuns;
    // Long enough for the other threads to arrive while it runs.
    std::this_thread::yield();
    D.Property(u"A", &TRaced::FA, &TRaced::FA);
    D.Property(u"B", &TRaced::FB, &TRaced::FB);
  }
};

// Makes the same mistake as TBad, but registered lazily, so that the error comes from a lookup
// instead of the registration.
class TLazyBad : public TObject {
  ZCL_CLASS(TLazyBad, TObject)
 public:
  String F;
  static void DeclareProperties(TClassDeclaration<TLazyBad>& D) {
    D.Property(u"F", &TLazyBad::F, &TLazyBad::F).Type(TypeInfoTColor());
  }
};
}  // namespace

TEST_F(TypInfo, LazyTablesAreBuiltAtTheFirstLookupThatNeedsThem) {
  RegisterPropertiesLazily<TLazyChild>();
  // Registering twice must not lead to a second run of the declaration.
  RegisterPropertiesLazily<TLazyChild>();
  // The counters are not reset, so the zeros hold only if nothing earlier in the process has
  // looked these classes up.
  EXPECT_EQ(GLazyBaseRuns, 0);
  EXPECT_EQ(GLazyChildRuns, 0);

  // The child's lookup builds its ancestor's table first: the inherited property keeps its place.
  EXPECT_EQ(Names(GetPropList(TLazyChild::StaticClass())), (std::vector<String>{u"Size", u"Hidden", u"Label"}));
  EXPECT_EQ(GLazyBaseRuns, 1);
  EXPECT_EQ(GLazyChildRuns, 1);
  EXPECT_EQ(GetPropInfo(TLazyChild::StaticClass(), u"hidden")->Default, 3);
  EXPECT_EQ(GetPropInfo(TLazyBase::StaticClass(), u"Hidden"), nullptr);  // public only there
  EXPECT_NE(GetDeclaredPropInfo(TLazyBase::StaticClass(), u"Hidden"), nullptr);
  TLazyChild* child = Create<TLazyChild>();
  SetOrdProp(child, u"Size", 12);
  SetStrProp(child, u"Label", u"x");
  EXPECT_EQ(child->FSize, 12);
  EXPECT_EQ(child->FLabel, u"x");
  Free(child);
  // The lookups and writes since then must have used the finished tables.
  EXPECT_EQ(GLazyBaseRuns, 1);
  EXPECT_EQ(GLazyChildRuns, 1);

  // A class declared at once over a waiting ancestor builds the ancestor's table then.
  RegisterPropertiesLazily<TLazyOther>();
  RegisterProperties<TEagerOverLazy>();
  EXPECT_EQ(Names(GetPropList(TEagerOverLazy::StaticClass())), (std::vector<String>{u"Size", u"On"}));
  EXPECT_EQ(Names(GetPropList(TLazyOther::StaticClass())), (std::vector<String>{u"Size"}));
}

TEST_F(TypInfo, ALazyTableLookedUpFromManyThreadsIsBuiltOnce) {
  RegisterPropertiesLazily<TRaced>();
  // Holds the threads back until all of them exist, so that their first lookups fall as close
  // together as possible.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes to its own element and the vector does not move
  // meanwhile.
  std::vector<PPropInfo> found(8);
  for (size_t i = 0; i < found.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      found[i] = GetPropInfo(TRaced::StaticClass(), i % 2 ? u"A" : u"B");
    });
  go = true;
  // Joining makes the threads' writes to found visible here, so the elements can be read without a
  // lock.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(GRacedRuns, 1);
  for (size_t i = 0; i < found.size(); ++i)
    EXPECT_EQ(found[i], GetPropInfo(TRaced::StaticClass(), i % 2 ? u"A" : u"B")) << i;
  EXPECT_EQ(GetPropCount(TRaced::StaticClass()), 2);
}

TEST_F(TypInfo, ALazyDeclarationsMistakeRaisesAtTheFirstLookupOnly) {
  // The registration itself must not raise, since the declaration has not run yet.
  RegisterPropertiesLazily<TLazyBad>();
  EXPECT_THROW(GetPropInfo(TLazyBad::StaticClass(), u"F"), EPropertyError);
  // Afterwards the class stands as one without a table of its own.
  EXPECT_EQ(GetPropInfo(TLazyBad::StaticClass(), u"F"), nullptr);
  EXPECT_EQ(GetDeclaredPropInfo(TLazyBad::StaticClass(), u"F"), nullptr);
  EXPECT_EQ(GetPropCount(TLazyBad::StaticClass()), 0);
}

TEST_F(TypInfo, Attributes) {
  PPropInfo note = GetPropInfo(TWidget::StaticClass(), u"Note");
  EXPECT_NE(note->GetAttribute(THiddenMark::StaticClass()), nullptr);
  // An attribute is also found when asked for by an ancestor of its class.
  EXPECT_NE(note->GetAttribute(TCustomAttribute::StaticClass()), nullptr);
  EXPECT_EQ(GetPropInfo(TWidget::StaticClass(), u"Caption")->GetAttribute(TCustomAttribute::StaticClass()), nullptr);
}

namespace {
// Covers value types that TWidget lacks: a variant, a date and an unsigned 64-bit number.
class TRecordHolder : public TObject {
  ZCL_CLASS(TRecordHolder, TObject)
 public:
  Variant FAny;
  TDateTime FWhen;
  UInt64 FHuge = 0;
  static void DeclareProperties(TClassDeclaration<TRecordHolder>& D) {
    D.Property(u"Any", &TRecordHolder::FAny, &TRecordHolder::FAny);
    D.Property(u"When", &TRecordHolder::FWhen, &TRecordHolder::FWhen);
    D.Property(u"Huge", &TRecordHolder::FHuge, &TRecordHolder::FHuge);
  }
};
}  // namespace

TEST_F(TypInfo, VariantValues) {
  RegisterProperties<TRecordHolder>();
  TWidget* w = Create<TWidget>();
  w->FMask = 4294967295u;
  w->FShades = {shMedium, shBlack};
  // Reading: names when strings are preferred, numbers otherwise.
  EXPECT_EQ(GetPropValue(w, u"Mask").AsInt64(), 4294967295);
  EXPECT_EQ(GetPropValue(w, u"Shade").AsString(), u"shMedium");
  EXPECT_EQ(GetPropValue(w, u"Shade", false).AsInteger(), 1);
  EXPECT_EQ(GetPropValue(w, u"Enabled").AsString(), u"True");
  EXPECT_EQ(GetPropValue(w, u"Enabled", false).VarType(), varBoolean);
  EXPECT_EQ(GetPropValue(w, u"Shades").AsString(), u"shMedium,shBlack");
  EXPECT_EQ(GetPropValue(w, u"Size").AsDouble(), 10.0);
  EXPECT_EQ(GetPropValue(w, u"Caption").VarType(), varUString);
  // A method has no variant form, so reading it raises instead of giving an empty value.
  EXPECT_THROW(GetPropValue(w, u"OnChange"), EPropertyConvertError);

  // Writing: text names values and elements; numbers convert; Booleans take any non-zero.
  SetPropValue(w, u"Shade", Variant(u"shDark"));
  SetPropValue(w, u"Edge", Variant(2));
  SetPropValue(w, u"Shades", Variant(u"[shLight]"));
  // The dollar sign marks hexadecimal, so the text "$10" arrives as 16.
  SetPropValue(w, u"Left", Variant(u"$10"));
  SetPropValue(w, u"Enabled", Variant(0.0));
  // A character takes a text of exactly one character here; the two of "QR" are refused below.
  SetPropValue(w, u"HotKey", Variant(u"Q"));
  SetPropValue(w, u"Size", Variant(u"7"));
  SetPropValue(w, u"Caption", Variant(12));
  SetPropValue(w, u"Mask", Variant(4294967295u));
  EXPECT_EQ(w->FShade, shDark);
  EXPECT_EQ(w->FEdge, TEdge::Right);
  EXPECT_EQ(w->FShades, TShades{shLight});
  EXPECT_EQ(w->FCoords[0], 16);
  EXPECT_FALSE(w->FEnabled);
  EXPECT_EQ(w->FHotKey, u'Q');
  EXPECT_EQ(w->FSize, 7.0);
  EXPECT_EQ(w->FCaption, u"12");
  EXPECT_EQ(w->FMask, 4294967295u);
  // Any non-zero number is true, even a negative fraction.
  SetPropValue(w, u"Enabled", Variant(-1.2));
  EXPECT_TRUE(w->FEnabled);
  // Bad values change nothing.
  EXPECT_THROW(SetPropValue(w, u"Left", Variant(u"ten")), EVariantTypeCastError);
  EXPECT_THROW(SetPropValue(w, u"Shade", Variant(u"shGrey")), EPropertyConvertError);
  EXPECT_THROW(SetPropValue(w, u"Shade", Variant(9)), ERangeError);
  EXPECT_THROW(SetPropValue(w, u"HotKey", Variant(u"QR")), EPropertyConvertError);
  EXPECT_THROW(SetPropValue(w, u"Sub", Variant(1)), EPropertyConvertError);
  EXPECT_EQ(w->FCoords[0], 16);
  EXPECT_EQ(w->FShade, shDark);

  TRecordHolder* h = Create<TRecordHolder>();
  SetPropValue(h, u"Any", Variant(u"free"));
  EXPECT_EQ(h->FAny.AsString(), u"free");
  EXPECT_EQ(GetVariantProp(h, u"Any").AsString(), u"free");
  // A date is written as a float, yet it reads back as a variant of date type, not as a plain
  // double.
  SetFloatProp(h, u"When", 45000.5);
  EXPECT_EQ(GetPropValue(h, u"When").VarType(), varDate);
  // The value exceeds the Int64 range, so it has to stay unsigned all the way in and out.
  SetPropValue(h, u"Huge", Variant(UINT64_MAX));
  EXPECT_EQ(h->FHuge, UINT64_MAX);
  EXPECT_EQ(GetPropValue(h, u"Huge").AsUInt64(), UINT64_MAX);
  EXPECT_FALSE(IsDefaultPropertyValue(h, GetPropInfo(h, u"Any")));
  // For a variant the default is the cleared state; any text, such as "free", is not default.
  h->FAny.Clear();
  EXPECT_TRUE(IsDefaultPropertyValue(h, GetPropInfo(h, u"Any")));
  Free(h);
  Free(w);
}
