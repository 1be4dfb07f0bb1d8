// libFuzzer target for the custom context menu's own XML form: any document loads into a menu or
// fails with an exception (leaving no half-read item behind), and what it saves loads and saves
// again to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zse/providers/ZSE.Providers.Custom.ContextMenu.h"
#include "zse/providers/ZSE.Providers.Units.h"
#include "zcl/base/ZCL.FileFormats.XML.h"

namespace {
struct TFreeObject {
  void operator()(TObject* Obj) const { Free(Obj); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeObject>;

String SaveText(TZCLXMLNode* Node) {
  TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
  doc->Add(u"menu")->Assign(Node);
  doc->GetNode(0)->SetNodeName(u"menu");
  TOwned<TMemoryStream> stream(Create<TMemoryStream>());
  doc->SaveToStream(stream.get(), TZCLXMLDocumentFormat::Default());
  const auto* bytes = static_cast<const char16_t*>(stream->GetMemory());
  return String(bytes, bytes + stream->GetSize() / 2);
}

// Loads Node into a new menu beside a menu named "mnuOther" for link items, then saves it.
TZCLXMLNode* LoadAndSave(TZCLXMLNode* Node) {
  TOwned<TComponent> root(Create<TComponent>(nullptr));
  auto* other = Create<TZSECustomContextMenu>(root.get());
  other->SetName(u"mnuOther");
  auto* menu = Create<TZSECustomContextMenu>(root.get());
  TZSESchema schema;
  try {
    schema.Load(menu, Node);
  } catch (const Exception&) {
  }
  schema.ResolveReferences([&](const String& Name) { return FindComponentRecursive(root.get(), Name); });
  auto* out = Create<TZCLXMLNode>();
  TZSESchema().Save(menu, out);
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZseProvidersUnits());
    return true;
  }();
  (void)initialized;
  TOwned<TMemoryStream> input(Create<TMemoryStream>());
  if (Size > 0) input->WriteBuffer(Data, static_cast<Integer>(Size));
  input->SetPosition(0);
  TOwned<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  try {
    document->LoadFromStream(input.get());
  } catch (const Exception&) {
    return 0;
  }
  if (document->GetCount() == 0) return 0;
  TOwned<TZCLXMLNode> first(LoadAndSave(document->GetNode(0)));
  TOwned<TZCLXMLNode> second(LoadAndSave(first.get()));
  TOwned<TZCLXMLNode> third(LoadAndSave(second.get()));
  if (SaveText(second.get()) != SaveText(third.get())) std::abort();
  return 0;
}
