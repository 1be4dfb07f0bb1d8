// Loading a skin's schema: 5,000 skin objects with their properties (texts, numbers,
// enumerations, Booleans, a rectangle, a nested object and a reference to another object) read
// from XML text into live objects, references resolved by name, against libxml2 reading the
// same text into a plain tree of elements and attributes. A second skin holds 5,000 bindable
// elements with four binding links each (20,000 links to the services of 100 providers), read
// through the schema, with every link's source resolved and its pin refreshed.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/engine/ZSE.Schema.h"

// Each skin is built once as XML text, read into a TZCLXMLDocument and turned into components in
// two phases: a TZSESchema first loads the properties of each element, then the same object
// resolves the names through a callback that the loader supplies. The DeclareProperties methods
// tie the XML's property names to fields and accessors, so main registers those classes before the
// benchmarks run. The peer rows parse the same strings with libxml2 and copy the result with
// CopyTree. What a pass creates is also freed inside the loop, so teardown counts in the time on
// both sides.
enum TBenchAlign : Byte { baNone, baTop, baBottom, baLeft, baRight, baClient };
ZCL_ENUM(TBenchAlign, baNone, baTop, baBottom, baLeft, baRight, baClient);

namespace {

class TBenchStyle : public TPersistent {
  ZCL_CLASS(TBenchStyle, TPersistent)
 public:
  // Passing the field twice makes it both the read and the write accessor. Each Default repeats
  // the field's initial value below, so a new object already agrees with its declaration; change
  // the two together.
  static void DeclareProperties(TClassDeclaration<TBenchStyle>& D) {
    D.Property(u"Color", &TBenchStyle::FColor, &TBenchStyle::FColor).Default(0);
    D.Property(u"Opacity", &TBenchStyle::FOpacity, &TBenchStyle::FOpacity).Default(255);
  }
  Integer FColor = 0;
  Integer FOpacity = 255;
};

class TBenchItem : public TComponent {
  ZCL_CLASS(TBenchItem, TComponent)
 public:
  explicit TBenchItem(TComponent* AOwner) : TComponent(AOwner) {}
  // The item creates its margins and style itself and so frees them. FLink is left alone: it
  // points at another item, which belongs to the root.
  ~TBenchItem() override {
    Free(FMargins);
    Free(FStyle);
  }
  static void DeclareProperties(TClassDeclaration<TBenchItem>& D) {
    D.Property(u"Caption", &TBenchItem::FCaption, &TBenchItem::FCaption);
    D.Property(u"Hint", &TBenchItem::FHint, &TBenchItem::FHint);
    D.Property(u"Left", &TBenchItem::FLeft, &TBenchItem::FLeft).Default(0);
    D.Property(u"Top", &TBenchItem::FTop, &TBenchItem::FTop).Default(0);
    D.Property(u"Width", &TBenchItem::FWidth, &TBenchItem::FWidth).Default(0);
    D.Property(u"Height", &TBenchItem::FHeight, &TBenchItem::FHeight).Default(0);
    D.Property(u"Visible", &TBenchItem::FVisible, &TBenchItem::FVisible).Default(true);
    D.Property(u"Align", &TBenchItem::FAlign, &TBenchItem::FAlign).Default(baNone);
    // Margins and Style get a read accessor only, so a load fills the object the item already
    // holds and cannot replace it.
    D.Property(u"Margins", &TBenchItem::FMargins);
    D.Property(u"Style", &TBenchItem::FStyle);
    // The XML gives this property as a name, so it stays null through Load and is set only when
    // the references are resolved.
    D.Property(u"Link", &TBenchItem::FLink, &TBenchItem::FLink);
  }
  String FCaption, FHint;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  TBenchAlign FAlign = baNone;
  // Created with the item, so both nested objects exist before the first property is loaded.
  TZCLRect* FMargins = Create<TZCLRect>();
  TBenchStyle* FStyle = Create<TBenchStyle>();
  TComponent* FLink = nullptr;
};

constexpr int ObjectCount = 5000;

// The lambda runs on the first call only; later calls return the same string. The benchmarks call
// this before their loops, so building the text is not timed, and the memory streams can point
// into it because it lives until the program ends.
const std::string& SkinText() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin>\n";
    for (int i = 0; i < ObjectCount; ++i) {
      const std::string n = std::to_string(i);
      s += "  <item name=\"item" + n + "\">\n    <properties>\n";
      s += "      <property name=\"Caption\" value=\"Caption of item " + n + "\"/>\n";
      s += "      <property name=\"Hint\" value=\"Press to run action " + n + "\"/>\n";
      // The remainders vary the numbers while keeping them small: item 1234 gets Left 594, Top
      // 274, Width 54 and Height 44.
      s += "      <property name=\"Left\" value=\"" + std::to_string(i % 640) + "\"/>\n";
      s += "      <property name=\"Top\" value=\"" + std::to_string(i % 480) + "\"/>\n";
      s += "      <property name=\"Width\" value=\"" + std::to_string(20 + i % 100) + "\"/>\n";
      s += "      <property name=\"Height\" value=\"" + std::to_string(10 + i % 50) + "\"/>\n";
      // False differs from the declared default of true, so the load has to change the field.
      s += "      <property name=\"Visible\" value=\"False\"/>\n";
      s += "      <property name=\"Align\" value=\"baClient\"/>\n";
      s += "      <property name=\"Margins\" value=\"1,2,3,4\"/>\n";
      // A property element holding further property elements describes the nested object. The
      // largest color is 4999 * 7919 = 39,587,081, well inside a 32-bit integer.
      s += "      <property name=\"Style\">\n        <property name=\"Color\" value=\"" + std::to_string(i * 7919) +
           "\"/>\n        <property name=\"Opacity\" value=\"128\"/>\n      </property>\n";
      // Each item links to the next, and item 4999 wraps round to item0. All links but that last
      // one name an item that does not exist yet when its line is read, which is why resolving
      // needs a second phase.
      s += "      <property name=\"Link\" value=\"item" + std::to_string((i + 1) % ObjectCount) + "\"/>\n";
      s += "    </properties>\n  </item>\n";
    }
    return s + "</skin>\n";
  }();
  return text;
}

// Lets std::unique_ptr release library objects through Free, the counterpart of Create, instead of
// through delete.
struct TFreeObject {
  void operator()(TObject* Obj) const { Free(Obj); }
};

// Reads the text, creates one object per element, loads its properties and resolves the
// references by name.
void LoadSchema(TZCLXMLDocument* Document, TComponent* Root) {
  // One schema serves the whole load, because ResolveReferences below settles what the Load calls
  // on this same object met. Being local, it carries nothing over to the next pass.
  TZSESchema schema;
  TZCLXMLNode* skin = Document->GetNode(0);
  // SkinText writes the items in number order, so an item's position here equals the number in its
  // name and the lookup needs no search.
  std::vector<TComponent*> byIndex;
  byIndex.reserve(static_cast<size_t>(skin->GetCount()));
  for (Integer i = 0; i < skin->GetCount(); ++i) {
    TZCLXMLNode* node = skin->GetNode(i);
    // Root becomes the owner, so freeing the root at the end of a pass frees the items too.
    auto* item = Create<TBenchItem>(Root);
    item->SetName(schema.GetName(node));
    schema.Load(item, node);
    byIndex.push_back(item);
  }
  // Must follow the loop: only now does byIndex hold the items that the forward links name.
  schema.ResolveReferences([&](const String& Name) -> TComponent* {
    // The skin manager's lookup by name stands here: the benchmark's items are numbered.
    const Integer index = static_cast<Integer>(std::stoi(std::string(Name.begin() + 4, Name.end())));
    // A number outside the loaded items yields null, meaning that no such object was found.
    return index >= 0 && index < static_cast<Integer>(byIndex.size()) ? byIndex[static_cast<size_t>(index)] : nullptr;
  });
}

void BM_Schema_Load5000(benchmark::State& State) {
  const std::string& text = SkinText();
  for (auto _ : State) {
    // A view on the text, as a resource stream would be.
    std::unique_ptr<TCustomMemoryStream, TFreeObject> stream(
        Create<TCustomMemoryStream>(text.data(), static_cast<NativeInt>(text.size())));
    // Locals are destroyed in reverse order: first the root with its items, then the document,
    // then the stream. All of that happens inside the timed pass.
    std::unique_ptr<TZCLXMLDocument, TFreeObject> document(Create<TZCLXMLDocument>());
    document->LoadFromStream(stream.get());
    std::unique_ptr<TComponent, TFreeObject> root(Create<TComponent>(nullptr));
    LoadSchema(document.get(), root.get());
    benchmark::DoNotOptimize(root->GetComponentCount());
  }
  // Reports a rate in bytes of XML text, the same measure as the libxml2 row, so the two can be
  // read side by side.
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Schema_Load5000)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// The schema's own share: the document is read once, outside the loop.
void BM_Schema_ObjectsOnly5000(benchmark::State& State) {
  const std::string& text = SkinText();
  std::unique_ptr<TCustomMemoryStream, TFreeObject> stream(
      Create<TCustomMemoryStream>(text.data(), static_cast<NativeInt>(text.size())));
  std::unique_ptr<TZCLXMLDocument, TFreeObject> document(Create<TZCLXMLDocument>());
  document->LoadFromStream(stream.get());
  for (auto _ : State) {
    // A fresh root for each pass keeps items from piling up. The document is shared by all passes,
    // so LoadSchema must leave it unchanged.
    std::unique_ptr<TComponent, TFreeObject> root(Create<TComponent>(nullptr));
    LoadSchema(document.get(), root.get());
    benchmark::DoNotOptimize(root->GetComponentCount());
  }
}
BENCHMARK(BM_Schema_ObjectsOnly5000)->Unit(benchmark::kMillisecond);

// The document tree's share: the text read into the component library's XML tree.
void BM_Schema_DocumentOnly5000(benchmark::State& State) {
  const std::string& text = SkinText();
  for (auto _ : State) {
    std::unique_ptr<TCustomMemoryStream, TFreeObject> stream(
        Create<TCustomMemoryStream>(text.data(), static_cast<NativeInt>(text.size())));
    std::unique_ptr<TZCLXMLDocument, TFreeObject> document(Create<TZCLXMLDocument>());
    document->LoadFromStream(stream.get());
    benchmark::DoNotOptimize(document->GetCount());
  }
}
BENCHMARK(BM_Schema_DocumentOnly5000)->Unit(benchmark::kMillisecond);

// The peer: libxml2 reads the same text into its tree, which is copied into a plain tree of
// elements with their attributes.
struct TPlainNode {
  std::string Name;
  // Each pair holds the attribute's name first and its value second, in document order; the check
  // in the bindings benchmark relies on that order.
  std::vector<std::pair<std::string, std::string>> Attributes;
  // Children are held by value, so the tree frees itself. A vector of the still incomplete type is
  // allowed as a member since C++17.
  std::vector<TPlainNode> Children;
};

// Copies one element and recurses into its child elements, so the call depth equals the nesting of
// the XML. Node must not be null.
void CopyTree(xmlNodePtr Node, TPlainNode& Out) {
  Out.Name = reinterpret_cast<const char*>(Node->name);
  for (xmlAttrPtr a = Node->properties; a; a = a->next) {
    // An xmlAttr begins with the same fields as an xmlNode, which is what makes the cast work. The
    // returned string is a new allocation, so it is copied into Out and then released with
    // xmlFree.
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
    Out.Attributes.emplace_back(reinterpret_cast<const char*>(a->name), reinterpret_cast<const char*>(value));
    xmlFree(value);
  }
  // Text and comment nodes are passed over. The reference from emplace_back stays valid during the
  // recursion, because the deeper call grows only the child's own vectors.
  for (xmlNodePtr c = Node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) CopyTree(c, Out.Children.emplace_back());
}

void BM_Libxml2_PlainTree5000(benchmark::State& State) {
  const std::string& text = SkinText();
  for (auto _ : State) {
    // XML_PARSE_NOBLANKS drops the whitespace between elements, so the indentation makes no text
    // nodes. "skin.xml" only names the document; no file is opened.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "skin.xml", nullptr, XML_PARSE_NOBLANKS);
    TPlainNode root;
    CopyTree(xmlDocGetRootElement(doc), root);
    // The copy owns its strings, so the libxml2 tree can go before the copy is used.
    xmlFreeDoc(doc);
    benchmark::DoNotOptimize(root.Children.size());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Libxml2_PlainTree5000)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// ---- a skin of bound elements ------------------------------------------------------------------

constexpr int ProviderCount = 100;
// 100 providers with 200 services make 20,000, the same as 5,000 elements with four pins, so each
// service is read by exactly one link. Changing one count alone breaks that match and the value
// checks below.
constexpr int ServicesPerProvider = 200;
constexpr int PinsPerElement = 4;
// The one source of the pin names: the element's properties, its registered pins and, by the same
// "P" plus number pattern, the XML must agree on them.
const String PinNames[PinsPerElement] = {u"P0", u"P1", u"P2", u"P3"};

class TBenchService : public TZCLUnknownObject, public IZSEBindingServiceDataInteger {
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataInteger)
 public:
  explicit TBenchService(Integer AValue) : FValue(AValue) {}
  Integer GetIntegerValue() override { return FValue; }

 private:
  Integer FValue;
};

class TBenchProvider : public TZCLComponent {
  ZCL_CLASS(TBenchProvider, TZCLComponent)
 public:
  explicit TBenchProvider(TComponent* AOwner) : TZCLComponent(AOwner), FProvider(Create<TZSEBindingProvider>(this)) {
    // Service "Value" plus i returns i, so the number that arrives at a pin tells which service it
    // was linked to.
    for (Integer i = 0; i < ServicesPerProvider; ++i)
      FProvider->RegisterService(u"Value" + IntToStr(i), Create<TBenchService>(i));
  }
  ~TBenchProvider() override { FreeAndNil(FProvider); }
  // Requests for IZSEBindingProvider are answered by the inner provider object, others by the base
  // class. A component found by name can thus be asked for its binding services.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    if (DelegateQuery<IZSEBindingProvider>(FProvider, IID, Obj)) return S_OK;
    return inherited::QueryInterface(IID, Obj);
  }

 private:
  TZSEBindingProvider* FProvider;
};

class TBenchElement : public TZSEComponent {
  ZCL_CLASS(TBenchElement, TZSEComponent)
 public:
  using TZSEComponent::TZSEComponent;
  static void DeclareProperties(TClassDeclaration<TBenchElement>& D) {
    D.Property(u"Caption", &TBenchElement::FCaption, &TBenchElement::FCaption);
    // The four properties share one getter and one setter; the index given here is what those
    // receive as Index.
    for (Integer i = 0; i < PinsPerElement; ++i)
      D.Property(PinNames[i], i, &TBenchElement::GetValue, &TBenchElement::SetValue);
  }
  // Index is used unchecked and must lie in 0 to PinsPerElement - 1, which the declaring loop
  // guarantees for property access.
  Integer GetValue(Integer Index) const { return FValues[Index]; }
  void SetValue(Integer Index, Integer Value) { FValues[Index] = Value; }
  String FCaption;

 protected:
  // Each pin is registered under the name of the property it drives, so the link's TargetPin "P2"
  // reaches FValues[2].
  void RegisterPins() override {
    for (const String& pin : PinNames) PinBindings()->RegisterPinProperty(pin, pin);
  }

 private:
  // Starts at zero, so a last pin that was never refreshed reads 0 and fails the benchmark's test
  // for 199.
  Integer FValues[PinsPerElement] = {};
};

// Link L of the 20,000 reads service L / 100 % 200 of provider L % 100.
const std::string& BoundSkinText() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin>\n";
    // Counts on across elements, so it equals i * 4 + pin. Pin 2 of element 30 is link 122, which
    // reads Value1 of provider22.
    int link = 0;
    for (int i = 0; i < ObjectCount; ++i) {
      s += "  <item name=\"element" + std::to_string(i) + "\">\n    <properties>\n";
      s += "      <property name=\"Caption\" value=\"Element " + std::to_string(i) + "\"/>\n";
      s += "      <property name=\"Bindings\">\n";
      for (int pin = 0; pin < PinsPerElement; ++pin, ++link)
        s += "        <link Source=\"provider" + std::to_string(link % ProviderCount) + "\" SourcePin=\"Value" +
             std::to_string(link / ProviderCount % ServicesPerProvider) + "\" TargetPin=\"P" + std::to_string(pin) +
             "\"/>\n";
      s += "      </property>\n    </properties>\n  </item>\n";
    }
    return s + "</skin>\n";
  }();
  return text;
}

// Works as LoadSchema does, but the names refer to providers that exist before the load, so the
// elements need no index of their own. Providers must hold ProviderCount entries in number order.
void LoadBoundSchema(TZCLXMLDocument* Document, TComponent* Root, const std::vector<TBenchProvider*>& Providers) {
  TZSESchema schema;
  TZCLXMLNode* skin = Document->GetNode(0);
  for (Integer i = 0; i < skin->GetCount(); ++i) {
    TZCLXMLNode* node = skin->GetNode(i);
    auto* element = Create<TBenchElement>(Root);
    element->SetName(schema.GetName(node));
    schema.Load(element, node);
  }
  // Runs after all elements are loaded. The callback drops the eight characters of "provider", so
  // "provider42" gives entry 42.
  schema.ResolveReferences([&](const String& Name) -> TComponent* {
    // The skin manager's lookup by name stands here: the providers are numbered.
    const Integer index = static_cast<Integer>(std::stoi(std::string(Name.begin() + 8, Name.end())));
    return index >= 0 && index < ProviderCount ? Providers[static_cast<size_t>(index)] : nullptr;
  });
}

void BM_Schema_LoadBindings5000(benchmark::State& State) {
  const std::string& text = BoundSkinText();
  // The owner and its providers are built once, untimed, and outlive each pass's root, so the
  // sources of the links are still there while the elements are freed.
  std::unique_ptr<TComponent, TFreeObject> owner(Create<TComponent>(nullptr));
  std::vector<TBenchProvider*> providers;
  for (int i = 0; i < ProviderCount; ++i) {
    providers.push_back(Create<TBenchProvider>(owner.get()));
    providers.back()->SetName(u"provider" + IntToStr(i));
  }
  for (auto _ : State) {
    std::unique_ptr<TCustomMemoryStream, TFreeObject> stream(
        Create<TCustomMemoryStream>(text.data(), static_cast<NativeInt>(text.size())));
    std::unique_ptr<TZCLXMLDocument, TFreeObject> document(Create<TZCLXMLDocument>());
    document->LoadFromStream(stream.get());
    std::unique_ptr<TComponent, TFreeObject> root(Create<TComponent>(nullptr));
    LoadBoundSchema(document.get(), root.get(), providers);
    // The last link reads service 199 of provider 99.
    auto* last = static_cast<TBenchElement*>(root->GetComponent(root->GetComponentCount() - 1));
    if (last->GetValue(PinsPerElement - 1) != ServicesPerProvider - 1) State.SkipWithError("link not resolved");
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(text.size()));
}
// Both sides of the pair warm up on their own work first: a load's first passes fault in the heap,
// and one pass or two at the run's minimum time would time the heap state the rows before leave.
const double BindingsWarmUpTime = 0.2, BindingsMinTime = benchratio::LongSeconds();
// BENCHMARK registers during static initialization, which follows the order of definition within a
// source file, so the two time constants must stay above it.
BENCHMARK(BM_Schema_LoadBindings5000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(BindingsWarmUpTime)
    ->MinTime(BindingsMinTime);

void BM_Libxml2_PlainTreeBindings5000(benchmark::State& State) {
  const std::string& text = BoundSkinText();
  for (auto _ : State) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "skin.xml", nullptr, XML_PARSE_NOBLANKS);
    TPlainNode root;
    // The check below walks this copy by position: last item, its properties element, the second
    // property (Bindings), the fourth link, the second attribute (SourcePin). Reordering what
    // BoundSkinText writes means changing that path too.
    CopyTree(xmlDocGetRootElement(doc), root);
    xmlFreeDoc(doc);
    // As our side checks its last link: the last element's last link names service 199.
    if (root.Children.size() != ObjectCount ||
        root.Children.back().Children.at(0).Children.at(1).Children.at(PinsPerElement - 1).Attributes.at(1).second !=
            "Value" + std::to_string(ServicesPerProvider - 1))
      State.SkipWithError("tree not read");
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Libxml2_PlainTreeBindings5000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(BindingsWarmUpTime)
    ->MinTime(BindingsMinTime);

ZEPHSE_BENCH_RATIO("BM_Schema_LoadBindings5000", "BM_Libxml2_PlainTreeBindings5000", 1.0);

// Goal: at least half the peer's speed, though the objects are built as well as the tree.
ZEPHSE_BENCH_RATIO("BM_Schema_Load5000", "BM_Libxml2_PlainTree5000", 0.5);

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(OsUnits());
  // The headless backend goes in after the OS units and before the engine units, so the engine
  // starts with a platform already in place and no real display.
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZseEngineUnits());
  // Needed before the first load, for the three classes whose properties the schema sets by name.
  // TBenchProvider declares none and is never loaded from XML.
  RegisterProperties<TBenchStyle>();
  RegisterProperties<TBenchItem>();
  RegisterProperties<TBenchElement>();
  xmlInitParser();
  // The result is kept so that the cleanup below runs before it is returned. xmlCleanupParser must
  // come after the last use of libxml2.
  const int result = RunBenchmarksWithRatios(argc, argv);
  xmlCleanupParser();
  FinalizeUnits();
  return result;
}
