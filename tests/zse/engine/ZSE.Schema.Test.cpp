/*
 * Pins down how TZSESchema turns an object's declared properties into XML and back, using test
 * classes that cover plain values, enums, nested objects, a self-storing list, component links,
 * hidden and read-only properties and events. A normal save leaves out values at their default,
 * while StoreAll writes them too. Loading sets the values but merely notes links by name; a later
 * ResolveReferences call connects them once the targets exist. Further tests cover class names,
 * XML helpers, annotations, the manager's reset to defaults and rectangle text.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/engine/ZSE.Types.h"

enum TTestShape : Byte { tsBox, tsRound };
// The identifiers given here are the text used in the XML: tsRound is stored as "tsRound" and not
// as 1.
ZCL_ENUM(TTestShape, tsBox, tsRound);

namespace {

// Frees the object through Free when the test ends or an ASSERT leaves it early.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// A nested object with two numbers. While both are 0 it writes no element; with FColor at 255 it
// writes one child property.
class TTestStyle : public TPersistent {
  ZCL_CLASS(TTestStyle, TPersistent)
 public:
  static void DeclareProperties(TClassDeclaration<TTestStyle>& D) {
    // The field is given twice, as the reader and as the writer. Default names the value that a
    // normal save leaves out.
    D.Property(u"Color", &TTestStyle::FColor, &TTestStyle::FColor).Default(0);
    D.Property(u"Tag", &TTestStyle::FTag, &TTestStyle::FTag).Default(0);
  }
  Integer FColor = 0;
  Integer FTag = 0;
};

// Stores itself: a list of numbers.
class TTestList : public TPersistent, public IZSESchemaCustomStoring {
  ZCL_CLASS(TTestList, TPersistent)
  RTL_INTERFACES(IInterface, IInterface, IZSESchemaCustomStoring)
  Integer _AddRef() override { return -1; }
  // Returning -1 turns reference counting off: interface pointers may come and go, and the list
  // still lives until its owner frees it.
  Integer _Release() override { return -1; }
  // Clearing first makes a load replace the old items instead of adding to them. Children are read
  // by position, whatever their element name.
  void Load(TZCLXMLNode* Node, TZSESchema*) override {
    Items.clear();
    for (Integer i = 0; i < Node->GetCount(); ++i)
      Items.push_back(Node->GetNode(i)->GetAttributes()->GetValueAsInteger(u"n"));
  }
  // The items go straight under the node passed in, which is already the property element named
  // "List".
  void Save(TZCLXMLNode* Node, TZSESchema*) override {
    for (Integer n : Items) Node->Add(u"item")->GetAttributes()->SetValueAsInteger(u"n", n);
  }
  // An empty list reports that it has nothing to store, which keeps it out of a normal save.
  // StoreAll writes its element all the same.
  bool IsStored() override { return !Items.empty(); }
  std::vector<Integer> Items;
};

}  // namespace

// Registered by name, as skin objects are: the schema's class attribute names it "TestItem".
class TZSETestItem : public TComponent, public IZSESchemaLoaderListener, public IZSESchemaDefaults {
  ZCL_CLASS(TZSETestItem, TComponent)
 public:
  explicit TZSETestItem(TComponent* AOwner) : TComponent(AOwner) {}
  // Frees the five objects created by the field initialisers. FLink is left alone because the item
  // does not own its target.
  ~TZSETestItem() override {
    Free(FMargins);
    Free(FSize);
    Free(FStyle);
    Free(FList);
    Free(FAnnotations);
  }
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    // Requests for the annotations go to the FAnnotations object instead of the item itself. The
    // item's own two interfaces come next, and the base class answers the rest.
    if (DelegateQuery<IZSEAnnotations>(static_cast<IZSEAnnotations*>(FAnnotations), IID, Obj)) return S_OK;
    if (InterfaceTableQuery<IZSESchemaLoaderListener, IZSESchemaDefaults>(this, IID, Obj)) return S_OK;
    return TComponent::QueryInterface(IID, Obj);
  }
  // The order of these declarations is the order of the saved elements and also the order in which
  // a load sets the values, so moving a line changes both. Margins, Size, Style and List have no
  // setter and are filled in place. Count has no setter either, but it is a plain number, so
  // loading it raises.
  static void DeclareProperties(TClassDeclaration<TZSETestItem>& D) {
    D.Property(u"Caption", &TZSETestItem::FCaption, &TZSETestItem::FCaption);
    D.Property(u"Width", &TZSETestItem::FWidth, &TZSETestItem::FWidth).Default(0);
    D.Property(u"Visible", &TZSETestItem::FVisible, &TZSETestItem::FVisible).Default(true);
    D.Property(u"Shape", &TZSETestItem::FShape, &TZSETestItem::FShape).Default(tsBox);
    D.Property(u"Margins", &TZSETestItem::FMargins);
    D.Property(u"Size", &TZSETestItem::FSize);
    D.Property(u"Style", &TZSETestItem::FStyle);
    D.Property(u"List", &TZSETestItem::FList);
    D.Property(u"Link", &TZSETestItem::GetLink, &TZSETestItem::SetLink);
    // The attribute keeps the property out of the XML, both in a normal save with the value 9 and
    // under StoreAll.
    D.Property(u"Secret", &TZSETestItem::FSecret, &TZSETestItem::FSecret).Default(0).Attribute<HiddenAttribute>();
    D.Property(u"Count", &TZSETestItem::GetCount);
    D.Event(u"OnClick", &TZSETestItem::OnClick);
  }
  TComponent* GetLink() const { return FLink; }
  void SetLink(TComponent* Value) { FLink = Value; }
  Integer GetCount() const { return 7; }
  void BeginLoad() override { Events.push_back(u"begin"); }
  void EndLoad() override { Events.push_back(u"end"); }
  // Resets FWidth alone. A test can thus see from the width that a reset took place, and from the
  // log when and how often.
  void SetSchemaDefaults() override {
    Events.push_back(u"defaults");
    FWidth = 0;
  }

  String FCaption;
  Integer FWidth = 0;
  bool FVisible = true;
  TTestShape FShape = tsBox;
  TZCLRect* FMargins = Create<TZCLRect>();
  TZCLSize* FSize = Create<TZCLSize>();
  TTestStyle* FStyle = Create<TTestStyle>();
  TTestList* FList = Create<TTestList>();
  TComponent* FLink = nullptr;
  Integer FSecret = 0;
  TZSEAnnotations* FAnnotations = Create<TZSEAnnotations>();
  TNotifyEvent OnClick;
  std::vector<String> Events;
};

// Adds nothing but a name and a place in the class tree. Its name can also be found without the
// "Layout" part, as "TestBox", and being a subclass it lets the base class filter be tried in both
// directions.
class TZSELayoutTestBox : public TZSETestItem {
  ZCL_CLASS(TZSELayoutTestBox, TZSETestItem)
 public:
  using TZSETestItem::TZSETestItem;
};

namespace {

class TSchemaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RegisterProperties makes the declared members known, and RegisterClasses makes a class
    // findable by its name. The schema tests need the first, the class name lookup the second.
    RegisterProperties<TTestStyle>();
    RegisterProperties<TTestList>();
    RegisterProperties<TZSETestItem>();
    RegisterProperties<TZSELayoutTestBox>();
    RegisterClasses({TZSETestItem::StaticClass(), TZSELayoutTestBox::StaticClass()});
  }
  static void TearDownTestSuite() {
    // The class registry is shared by the whole program, so the names are taken out again before
    // other suites look classes up.
    UnRegisterClasses({TZSETestItem::StaticClass(), TZSELayoutTestBox::StaticClass()});
  }

  TOwned<TComponent> FRoot{Create<TComponent>(nullptr), &Free};
  // The item belongs to FRoot and is freed with it. The name is what links are stored and resolved
  // by.
  TZSETestItem* NewItem(const String& Name) {
    auto* item = Create<TZSETestItem>(FRoot.get());
    item->SetName(Name);
    return item;
  }
};

// Renders a node as compact text for comparison. The copy is renamed after Assign so that the root
// is called x whatever the node's own name is, and anything the writer puts before the root is cut
// off.
String Xml(TZCLXMLNode* Node) {
  auto doc = TOwned<TZCLXMLDocument>(Create<TZCLXMLDocument>(), &Free);
  doc->Add(u"x")->Assign(Node);
  doc->GetNode(0)->SetNodeName(u"x");
  auto stream = TOwned<TMemoryStream>(Create<TMemoryStream>(), &Free);
  doc->SaveToStream(stream.get(), TZCLXMLDocumentFormat::Text(1, false, false));
  const auto* bytes = static_cast<const char*>(stream->GetMemory());
  std::string text(bytes, bytes + stream->GetSize());
  const size_t start = text.find("<x");
  // Each byte becomes one character here, so the helper suits ASCII text.
  return String(text.begin() + static_cast<std::ptrdiff_t>(start), text.end());
}

TEST_F(TSchemaTest, DefaultsWriteNothing) {
  // The item has a name, yet no "properties" element results: outside StoreAll the name is not
  // written.
  TZSETestItem* item = NewItem(u"btnPlay");
  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  TZSESchema schema;
  schema.Save(item, node.get());
  // No notes: an empty "annotations" element, and no "properties" element at all.
  ASSERT_EQ(node->GetCount(), 1);
  EXPECT_EQ(node->GetNode(0)->GetNodeName(), u"annotations");
  EXPECT_EQ(node->GetNode(0)->GetCount(), 0);

  // An optimized set leaves notes out.
  auto skin = TOwned<TZSESkin>(Create<TZSESkin>(), &Free);
  class TOptimized : public TZSESkinResources {
   public:
    TOptimized() { FOptimized = true; }
  } optimized;
  TZSESchema lean(&optimized);
  auto bare = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  // With a real note in place, an empty node proves that notes were skipped and not merely absent.
  item->FAnnotations->SetValue(u"PositionLocked", u"1");
  lean.Save(item, bare.get());
  EXPECT_EQ(bare->GetCount(), 0);
}

TEST_F(TSchemaTest, WritesTheDocumentedForm) {
  TZSETestItem* target = NewItem(u"pnlMain");
  TZSETestItem* item = NewItem(u"btnPlay");
  item->FCaption = u"Play";
  item->FWidth = 40;
  item->FVisible = false;
  item->FShape = tsRound;
  item->FMargins->SetValue(TRect(1, 2, 3, 4));
  item->FStyle->FColor = 255;
  item->FList->Items = {5, 6};
  item->FLink = target;
  // 9 differs from the default 0, so the hidden attribute alone keeps this value out of the XML.
  item->FSecret = 9;
  // PositionLocked is set before CustomGroup but comes out after it, so the output does not follow
  // the order of the calls.
  item->FAnnotations->SetValue(u"PositionLocked", u"1");
  item->FAnnotations->SetValue(u"CustomGroup", u"Top");

  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  TZSESchema schema;
  schema.Save(item, node.get());
  // Size is absent because it is still empty, Tag inside Style because it is 0, Count because it
  // cannot be set, and OnClick because it is an event. Margins packs its four sides into one
  // value, while Style gets child properties.
  EXPECT_EQ(Xml(node.get()),
            u"<x>"
            u"<annotations><item name=\"CustomGroup\">Top</item><item name=\"PositionLocked\">1</item></annotations>"
            u"<properties>"
            u"<property name=\"Caption\" value=\"Play\"/>"
            u"<property name=\"Width\" value=\"40\"/>"
            u"<property name=\"Visible\" value=\"False\"/>"
            u"<property name=\"Shape\" value=\"tsRound\"/>"
            u"<property name=\"Margins\" value=\"1,2,3,4\"/>"
            u"<property name=\"Style\"><property name=\"Color\" value=\"255\"/></property>"
            u"<property name=\"List\"><item n=\"5\"/><item n=\"6\"/></property>"
            u"<property name=\"Link\" value=\"pnlMain\"/>"
            u"</properties></x>");
  // Only StoreAll records written references.
  EXPECT_EQ(schema.GetReferenceCount(), 0);
}

TEST_F(TSchemaTest, RoundTripResolvesReferencesByName) {
  TZSETestItem* target = NewItem(u"pnlMain");
  TZSETestItem* item = NewItem(u"btnPlay");
  item->FCaption = u"Play";
  item->FWidth = 40;
  item->FShape = tsRound;
  item->FMargins->SetValue(TRect(1, 2, 3, 4));
  item->FSize->SetValue(TSize(16, 9));
  item->FStyle->FTag = 3;
  item->FList->Items = {5};
  item->FLink = target;
  item->FAnnotations->SetValue(u"HighlightColor", u"4278190080");

  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  // The schema is gone after this statement, so the node alone carries the data over to the load
  // below.
  TZSESchema(nullptr).Save(item, node.get());

  // A second tree with its own pnlMain. The link must end up in this tree and not at the first
  // target, which has the same name.
  TOwned<TComponent> other(Create<TComponent>(nullptr), &Free);
  auto* copy = Create<TZSETestItem>(other.get());
  auto* otherTarget = Create<TZSETestItem>(other.get());
  otherTarget->SetName(u"pnlMain");
  // This value is overwritten twice during the load: the defaults set it to 0, then the XML sets
  // it to 40.
  copy->FWidth = 99;
  TZSESchema schema;
  schema.Load(copy, node.get());
  // The defaults have to be applied before the values, or the reset would wipe out the width of
  // 40.
  EXPECT_EQ(copy->Events, (std::vector<String>{u"begin", u"defaults", u"end"}));
  EXPECT_EQ(copy->FCaption, u"Play");
  EXPECT_EQ(copy->FWidth, 40);
  EXPECT_EQ(copy->FShape, tsRound);
  EXPECT_EQ(copy->FMargins->GetValue(), TRect(1, 2, 3, 4));
  EXPECT_EQ(copy->FSize->GetValue(), TSize(16, 9));
  EXPECT_EQ(copy->FStyle->FTag, 3);
  EXPECT_EQ(copy->FList->Items, std::vector<Integer>{5});
  // The number is above 2147483647, the largest signed 32-bit value, so it has to be read as
  // unsigned.
  EXPECT_EQ(copy->FAnnotations->GetValueAsAlphaColor(u"HighlightColor"), 4278190080u);
  // The reference waits for the resolver.
  EXPECT_EQ(copy->FLink, nullptr);
  ASSERT_EQ(schema.GetReferenceCount(), 1);
  // The caller supplies the lookup, so it decides which tree is searched. The one waiting entry
  // asks for pnlMain.
  schema.ResolveReferences([&](const String& Name) { return FindComponentRecursive(other.get(), Name); });
  EXPECT_EQ(copy->FLink, otherTarget);
}

TEST_F(TSchemaTest, LoadingDetails) {
  TZSETestItem* item = NewItem(u"item");
  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  TZCLXMLNode* props = node->Add(u"properties");
  // Names match ignoring ASCII case; unknown and event properties are ignored.
  XMLNodeAddValue(props, u"WIDTH", 12);
  // Neither of these two raises, in contrast to Count below, which is a known property that cannot
  // be set.
  XMLNodeAddValue(props, u"Unknown", u"x");
  XMLNodeAddValue(props, u"OnClick", u"Handler");
  // Of two children with one name the first loads.
  XMLNodeAddValue(props, u"Caption", u"First");
  XMLNodeAddValue(props, u"caption", u"Second");
  TZSESchema schema;
  schema.Load(item, node.get());
  EXPECT_EQ(item->FWidth, 12);
  EXPECT_EQ(item->FCaption, u"First");

  // A read-only property raises, keeping what was loaded and skipping EndLoad.
  item->Events.clear();
  // Count joins the same node, so the width and the caption are still there and load before it.
  XMLNodeAddValue(props, u"Count", 3);
  EXPECT_THROW(schema.Load(item, node.get()), Exception);
  // The log ends without "end", so a listener cannot count on EndLoad after a load that raised.
  EXPECT_EQ(item->Events, (std::vector<String>{u"begin", u"defaults"}));

  // Properties load in their declared order, not the document's: Width, declared before Count,
  // is in before Count raises.
  TZSETestItem* ordered = NewItem(u"ordered");
  auto reversed = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  TZCLXMLNode* reversedProps = reversed->Add(u"properties");
  XMLNodeAddValue(reversedProps, u"Count", 3);
  XMLNodeAddValue(reversedProps, u"Width", 7);
  EXPECT_THROW(schema.Load(ordered, reversed.get()), Exception);
  // If the document's order were followed, Count would raise first and the width would still be 0.
  EXPECT_EQ(ordered->FWidth, 7);

  // Without a "properties" child nothing changes.
  auto empty = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  item->FWidth = 5;
  schema.Load(item, empty.get());
  // The width would be 0 if the defaults had been applied, so the reset is skipped as well.
  EXPECT_EQ(item->FWidth, 5);
}

TEST_F(TSchemaTest, StoreAllWritesEverything) {
  TZSETestItem* item = NewItem(u"item");
  TZSETestItem* target = NewItem(u"target");
  // The target has a name, which a link needs in order to be written. This link is the one
  // reference counted below.
  item->FLink = target;
  class TStoreAllSchema : public TZSESchema {
   public:
    TStoreAllSchema() { FStoreAll = true; }
  } schema;
  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  schema.Save(item, node.get());
  TZCLXMLNode* props = node->FindNode(u"properties");
  ASSERT_TRUE(props);
  // Name and Tag come from the base class and precede the item's own properties. Count, Secret and
  // OnClick must not appear.
  std::vector<String> names;
  for (Integer i = 0; i < props->GetCount(); ++i)
    names.push_back(props->GetNode(i)->GetAttributes()->GetValue(u"name"));
  // Every non-event, non-hidden property that can be read back, the empty list object too.
  EXPECT_EQ(names, (std::vector<String>{u"Name", u"Tag", u"Caption", u"Width", u"Visible", u"Shape", u"Margins",
                                        u"Size", u"Style", u"List", u"Link"}));
  // The entry for Link was recorded while saving. A normal save leaves this count at 0.
  EXPECT_EQ(schema.GetReferenceCount(), 1);

  // Loading with StoreAll does not reset to defaults first.
  item->Events.clear();
  schema.Load(item, node.get());
  // Without a reset, a width missing from the node would keep its old value, where a normal load
  // first sets it to 0.
  EXPECT_EQ(item->Events, (std::vector<String>{u"begin", u"end"}));
}

// Collects failed references as text in the form owner.property=target, such as "b.Link=missing",
// so that both their number and their order can be compared.
class TErrors : public TInterfacedObject, public IZSEErrorHandler {
  RTL_INTERFACES(TInterfacedObject, IZSEErrorHandler)
  void InvalidExpression(const String&, const String&) override {}
  void ReferenceNotFound(TObject* Object, const String& PropertyName, const String& ObjectName) override {
    // The cast is unchecked and relies on the object being a component, as the items in this suite
    // are.
    Calls.push_back(static_cast<TComponent*>(Object)->GetName() + u"." + PropertyName + u"=" + ObjectName);
  }
  std::vector<String> Calls;
};

TEST_F(TSchemaTest, UnresolvedReferences) {
  TZSETestItem* a = NewItem(u"a");
  TZSETestItem* b = NewItem(u"b");
  // Both links start out set, so the nulls checked below show that a failed lookup clears the
  // property.
  a->FLink = b->FLink = a;
  // The test keeps its own reference, so the calls can still be read after the handler has been
  // taken out.
  IPtr<TErrors> errors(Create<TErrors>());
  ZSESetErrorHandler(IPtr<IZSEErrorHandler>(errors.get()));
  TZSESchema schema;
  schema.AddReference(a, u"Link", u"missing");
  schema.AddReference(b, u"Link", u"missing");
  schema.AddReference(b, u"Link", u"");  // ignored
  schema.ResolveReferences([](const String&) -> TComponent* { return nullptr; });
  // The handler is global, so it is removed before later tests could report into this object.
  ZSESetErrorHandler(nullptr);
  // b was added after a but is reported first: the references are worked through from the end.
  EXPECT_EQ(errors->Calls, (std::vector<String>{u"b.Link=missing", u"a.Link=missing"}));
  EXPECT_EQ(a->FLink, nullptr);
  EXPECT_EQ(b->FLink, nullptr);

  // A target without a name is not written.
  auto* unnamed = Create<TZSETestItem>(FRoot.get());
  a->FLink = unnamed;
  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  schema.Save(a, node.get());
  // The link was the one value away from its default, so without it not even the "properties"
  // element is made.
  EXPECT_EQ(node->FindNode(u"properties"), nullptr);
}

TEST_F(TSchemaTest, ClassNames) {
  TOwned<TComponent> box(Create<TZSELayoutTestBox>(nullptr), &Free);
  // The TZSE prefix is cut off. A name without that prefix, such as TComponent, comes back whole.
  EXPECT_EQ(SchemaGetClassName(box.get()), u"LayoutTestBox");
  EXPECT_EQ(SchemaGetClassName(TZSETestItem::StaticClass()), u"TestItem");
  EXPECT_EQ(SchemaGetClassName(TComponent::StaticClass()), u"TComponent");

  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  // Base restricts the result to that class and its descendants: "TestBox" passes with
  // TZSETestItem as base, while "TestItem" fails with TZSELayoutTestBox, which is its child.
  // Matching ignores case, as "testBOX" shows. A null Expected means the call must return false.
  struct Case {
    const char16_t* Value;
    TClass Base;
    TClass Expected;
  } cases[] = {{u"TestItem", nullptr, TZSETestItem::StaticClass()},
               {u"LayoutTestBox", nullptr, TZSELayoutTestBox::StaticClass()},
               {u"TestBox", nullptr, TZSELayoutTestBox::StaticClass()},
               {u"TestBox", TZSETestItem::StaticClass(), TZSELayoutTestBox::StaticClass()},
               {u"TestItem", TZSELayoutTestBox::StaticClass(), nullptr},
               {u"Nothing", nullptr, nullptr},
               {u"testBOX", nullptr, TZSELayoutTestBox::StaticClass()},
               {u"TestItemTestItemTestItemTestItemTestItemTestItemTestItemTestItem", nullptr, nullptr},
               {u"", nullptr, nullptr}};
  for (const Case& c : cases) {
    node->GetAttributes()->SetValue(u"class", c.Value);
    // Starts at null for each case, so a class found earlier cannot pass for a later result.
    TClass found = nullptr;
    EXPECT_EQ(SchemaResolveClass(node.get(), c.Base, found), c.Expected != nullptr) << String(c.Value).size();
    EXPECT_EQ(found, c.Expected);
  }
}

TEST_F(TSchemaTest, XmlHelpers) {
  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  // The helper turns the value into text by its type, so a bool becomes "True" and not 1.
  XMLNodeAddValue(node.get(), u"Flag", true);
  XMLNodeAddValue(node.get(), u"Count", -3);
  EXPECT_EQ(Xml(node.get()), u"<x><property name=\"Flag\" value=\"True\"/><property name=\"Count\" value=\"-3\"/></x>");
  TZCLXMLNode* child;
  ASSERT_TRUE(XMLNodeFindByName(node.get(), u"FLAG", child));
  // The lookup ignores case, so the existing element is returned and no second one is added.
  EXPECT_EQ(XMLNodeFindOrAddProperty(node.get(), u"flag"), child);
  EXPECT_TRUE(XMLNodeRenameChild(node.get(), u"count", u"Total"));
  // The first call has already renamed this child to "Total", so there is no "count" left to find.
  EXPECT_FALSE(XMLNodeRenameChild(node.get(), u"count", u"Other"));
  TZCLXMLNode* added = XMLNodeFindOrAddProperty(node.get(), u"New");
  EXPECT_EQ(node->GetCount(), 3);
  XMLNodeFreeIfEmpty(added, true);  // it has an attribute
  ASSERT_TRUE(added);
  // Attributes no longer count as content, so the node is removed from its parent. The pointer is
  // passed by reference and set to null, which stops it from being used afterwards.
  XMLNodeFreeIfEmpty(added, false);
  EXPECT_EQ(added, nullptr);
  EXPECT_EQ(node->GetCount(), 2);

  const String id = SchemaNewId();
  EXPECT_EQ(id.size(), 39u);
  EXPECT_EQ(id[0], u'D');
  EXPECT_EQ(id.find_first_of(u"{-}"), String::npos);
  // Two calls in a row must give different ids.
  EXPECT_NE(SchemaNewId(), id);
}

TEST(SchemaAnnotations, Values) {
  TOwned<TZSEAnnotations> notes(Create<TZSEAnnotations>(), &Free);
  // A missing key gives an empty string and raises nothing.
  EXPECT_EQ(notes->GetValue(u"x"), u"");
  // None of these is a valid colour: a negative number, a word, one more than the largest unsigned
  // 32-bit value 4294967295, and an empty text. All four yield the same fallback.
  for (const char16_t* text : {u"-1", u"abc", u"4294967296", u""}) {
    notes->SetValue(u"Color", text);
    EXPECT_EQ(notes->GetValueAsAlphaColor(u"Color"), 0x00010203u) << String(text).size();
  }
  // A colour is stored as an unsigned decimal number: 0xFF000000 becomes 4278190080.
  notes->SetValueAsAlphaColor(u"Color", 4278190080u);
  EXPECT_EQ(notes->GetValue(u"Color"), u"4278190080");
  // An empty value removes the entry; without entries the element stays empty.
  notes->SetValue(u"Color", u"");
  EXPECT_TRUE(notes->IsEmpty());
  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  notes->Save(node.get());
  EXPECT_EQ(node->GetCount(), 0);
  // Loading takes every child, whatever its element name; a later key overwrites.
  node->Add(u"item")->GetAttributes()->SetValue(u"name", u"A");
  node->GetNode(0)->SetNodeValue(u"1");
  node->Add(u"other")->GetAttributes()->SetValue(u"name", u"A");
  node->GetNode(1)->SetNodeValue(u"2");
  notes->Load(node.get());
  // The last of two equal keys wins here, whereas the first of two equal property names wins when
  // an object is loaded.
  EXPECT_EQ(notes->GetValue(u"A"), u"2");
  // A null node is accepted and clears the notes instead of keeping the old ones.
  notes->Load(nullptr);
  EXPECT_TRUE(notes->IsEmpty());
}

// A part that answers for its owner's defaults, as a compound control's subclass does.
class TTestDelegatingPart : public TComponent {
  ZCL_CLASS(TTestDelegatingPart, TComponent)
 public:
  using TComponent::TComponent;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    // The owner must be a TZSETestItem, since the casts are unchecked. The inner cast gets the
    // item and the outer one its defaults interface, so a reset asked of the part lands on the
    // owner.
    if (DelegateQuery<IZSESchemaDefaults>(static_cast<IZSESchemaDefaults*>(static_cast<TZSETestItem*>(GetOwner())), IID,
                                          Obj))
      return S_OK;
    return TComponent::QueryInterface(IID, Obj);
  }
};

TEST(SchemaDefaults, TheEnginesClearResetsEachObjectOnceWhateverReachesIt) {
  // The owner and its child are both on the engine's list; the child is also the owner's component,
  // and each has a part answering for it.
  TZSEManager* m = SkinManager();
  auto* owner = Create<TZSETestItem>(nullptr);
  auto* child = Create<TZSETestItem>(owner);
  // The parts need no variables: each belongs to the item passed to it and is freed along with
  // that item.
  Create<TTestDelegatingPart>(owner);
  Create<TTestDelegatingPart>(child);
  for (TZSETestItem* item : {owner, child}) {
    m->RegisterControl(item);
    item->FWidth = 9;
  }
  m->Clear();
  for (TZSETestItem* item : {owner, child}) {
    // A separate reset for each route would leave several entries. One entry shows that an object
    // already reset is passed over.
    EXPECT_EQ(item->Events, std::vector<String>{u"defaults"});
    EXPECT_EQ(item->FWidth, 0);
  }
  // A later load resets them again.
  child->FWidth = 4;
  m->Clear();
  // One entry comes from each Clear, so the record of objects already reset does not outlast a
  // single call.
  EXPECT_EQ(child->Events.size(), 2u);
  EXPECT_EQ(child->FWidth, 0);
  // The manager is shared and outlives this test, so both items leave its list before they are
  // freed. Freeing the owner also frees the child and the two parts.
  for (TZSETestItem* item : {child, owner}) m->UnregisterControl(item);
  Free(owner);
}

// A window whose body offsets are a rectangle value, as a skin form publishes them.
class TTestFrame : public TPersistent {
  ZCL_CLASS(TTestFrame, TPersistent)
 public:
  static void DeclareProperties(TClassDeclaration<TTestFrame>& D) {
    // The rectangle is passed by value through a getter and a setter. No default is declared, yet
    // an empty rectangle is still left out of a save.
    D.Property(u"MagnetRectOffsets", &TTestFrame::GetOffsets, &TTestFrame::SetOffsets);
  }
  TRect GetOffsets() const { return FOffsets; }
  void SetOffsets(const TRect& Value) { FOffsets = Value; }
  TRect FOffsets;
};

TEST(SchemaRectangles, ReadAndWriteTheTextTheConvertersWrite) {
  RegisterProperties<TTestFrame>();
  TZSESchema schema;
  // The form the version converters write, a negative side, and missing sides (zero).
  const struct {
    const Char* Text;
    TRect Expected;
  } cases[] = {{u"5,5,5,5", TRect(5, 5, 5, 5)}, {u"0,-2,0,-2", TRect(0, -2, 0, -2)}, {u"7,8", TRect(7, 8, 0, 0)}};
  for (const auto& c : cases) {
    TOwned<TTestFrame> frame(Create<TTestFrame>(), &Free);
    auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
    XMLNodeAddValue(node->Add(u"properties"), u"MagnetRectOffsets", c.Text);
    schema.Load(frame.get(), node.get());
    // The difference of the two addresses is the index of the failing case.
    EXPECT_EQ(frame->FOffsets, c.Expected) << (&c - cases);
  }

  // Written in the same form, and not at all while empty.
  TOwned<TTestFrame> frame(Create<TTestFrame>(), &Free);
  auto empty = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  schema.Save(frame.get(), empty.get());
  EXPECT_EQ(empty->FindNode(u"properties"), nullptr);
  // Four different sides, one of them negative, would reveal a swapped order or a lost sign in the
  // text.
  frame->FOffsets = TRect(5, 4, 3, -1);
  auto node = TOwned<TZCLXMLNode>(Create<TZCLXMLNode>(), &Free);
  schema.Save(frame.get(), node.get());
  TZCLXMLNode* child = nullptr;
  ASSERT_TRUE(XMLNodeFindByName(node->FindNode(u"properties"), u"MagnetRectOffsets", child));
  EXPECT_EQ(child->GetAttributes()->GetValue(u"value"), u"5,4,3,-1");
}

}  // namespace
