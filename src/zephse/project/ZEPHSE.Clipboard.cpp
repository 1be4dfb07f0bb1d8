/*
 * Copies an object's properties to the clipboard as an XML description plus the files it refers
 * to, and applies such a block to a target. A copy runs through Export, where the export schema
 * filters properties by option bits and collects the components they refer to. A paste runs
 * through Import, which creates the used providers first, then loads the target and resolves
 * references last, because these are looked up through the renames recorded on the way. Copy and
 * paste share one flag that is set while either runs.
 */
#include "zephse/project/ZEPHSE.Clipboard.h"

#include <algorithm>
#include <memory>

#include "os/OS.Clipboard.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Clipbrd.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

// Set by CopyWithOptions and Paste through TOperationScope; a direct call of Export or Import
// leaves it as it is.
bool GOperation = false;

// The flag stays set for the duration of a copy or paste, whatever escapes.
struct TOperationScope {
  // A flag and not a counter, so scopes must not nest: the inner one would clear it for the outer.
  TOperationScope() { GOperation = true; }
  ~TOperationScope() { GOperation = false; }
};

// Export stores the description under this name and Import asks for it by the same one, so both
// must use this constant.
const Char* const DocumentName = u"Clipboard";

// Compares names up the ancestor chain, so the class itself need not be declared here. A
// descendant matches too.
bool InheritsFromName(const TObject* Object, StringView Name) {
  for (TClass c = Object->ClassType(); c; c = c->ClassParent())
    if (c->ClassName() == Name) return true;
  return false;
}

// The option bit of an object-valued property, or 0 for objects the schema always writes.
Byte ObjectOption(const TObject* Value) {
  if (dynamic_cast<const TZSEBindings*>(Value)) return ZEPHSECopyBindings;
  if (dynamic_cast<const TZCLResourceColor*>(Value)) return ZEPHSECopyColors;
  if (dynamic_cast<const TZCLResourceFont*>(Value)) return ZEPHSECopyFonts;
  if (dynamic_cast<const TZSETexture*>(Value)) return ZEPHSECopyTextures;
  if (InheritsFromName(Value, u"TZSEPlaceInfo")) return ZEPHSECopyPosition;
  // Zero makes SaveProperty write the value whatever the options are, and count it as used if it
  // is a component.
  return 0;
}

// Matches by identity, not by name. Without a manager nothing counts as a custom provider.
bool IsCustomProvider(TComponent* Component) {
  TZSEManager* manager = TZSEManager::Instance();
  if (!manager) return false;
  TZSECustomProviders* providers = manager->GetProviders();
  for (Integer i = 0; i < providers->GetCount(); ++i)
    if (providers->GetItems(i) == Component) return true;
  return false;
}

// Walks a file set's headers without keeping anything: every count and size must fit the bytes
// that follow it, so that nothing is allocated for a block that lies about its length.
bool IsValidFileSet(TStream* Stream) {
  const Int64 start = Stream->GetPosition();
  const Int64 end = Stream->GetSize();
  auto left = [&]() { return end - Stream->GetPosition(); };
  bool valid = false;
  Integer count = 0;
  // Seven bytes is the least an entry takes: 2 for the name length, 4 for the size and 1 for the
  // kind. A count of 3 therefore needs at least 21 bytes left. The product is taken in 64 bits so
  // that a huge count cannot overflow it.
  if (left() >= 4 && Stream->Read(&count, 4) == 4 && count >= 0 && Int64(count) * 7 <= left()) {
    valid = true;
    for (Integer i = 0; i < count && valid; ++i) {
      Word length = 0;
      Integer size = 0;
      Byte kind = 0;
      // The length counts 2-byte characters, and the 5 are the size and kind after the name: a
      // name of 9 characters needs 18 + 5 = 23 bytes left. This also covers the two unchecked
      // reads below.
      valid = left() >= 2 && Stream->Read(&length, 2) == 2 && Int64(length) * 2 + 5 <= left();
      if (!valid) break;
      Stream->Seek(Int64(length) * 2, soCurrent);
      Stream->Read(&size, 4);
      Stream->Read(&kind, 1);
      // A negative size would move the stream backwards, so it is refused before the seek. Zero is
      // a valid, empty file.
      valid = size >= 0 && size <= left();
      if (valid) Stream->Seek(size, soCurrent);
    }
  }
  // The caller loads from the same stream next, so the position goes back whatever the answer.
  // Bytes after the last entry are accepted, as a clipboard block may be larger than what was put
  // in it.
  Stream->SetPosition(start);
  return valid;
}

}  // namespace

// ---- export schema ----

TZEPHSEClipboardExportSchema::TZEPHSEClipboardExportSchema(TZSESkinResources* AResources, Byte AOptions)
    : TZSESchema(AResources), FOptions(AOptions) {}

// Keeps the order of first use, which becomes the order of the providers in the description. Null
// and repeats are ignored.
void TZEPHSEClipboardExportSchema::Use(TComponent* Component) {
  if (Component && std::find(FUsed.begin(), FUsed.end(), Component) == FUsed.end()) FUsed.push_back(Component);
}

// Decides per property. With ZEPHSECopyResources (46 = 32 + 8 + 4 + 2), colors, fonts and textures
// are written, bindings and position are skipped, and of the plain properties only Name passes.
void TZEPHSEClipboardExportSchema::SaveProperty(TObject* Object, TZCLXMLNode* Node, PPropInfo Prop,
                                                 const String& Path) {
  // Inside an object whose option was selected everything is written; otherwise its own plain
  // properties would be filtered out without ZEPHSECopyAllOther.
  if (FForced) {
    inherited::SaveProperty(Object, Node, Prop, Path);
    return;
  }
  if (Prop->PropType->Kind == tkClass) {
    TObject* value = GetObjectProp(Object, Prop);
    if (!value) return;
    const Byte option = ObjectOption(value);
    if (option == 0) {
      if (auto* component = dynamic_cast<TComponent*>(value)) Use(component);
      inherited::SaveProperty(Object, Node, Prop, Path);
      return;
    }
    if ((FOptions & option) == 0) return;
    // The binding sources are noted here, because the forced pass below returns before it reaches
    // Use.
    if (auto* bindings = dynamic_cast<TZSECustomBindings*>(value))
      for (Integer i = 0; i < bindings->GetCount(); ++i) Use(bindings->GetLink(i)->GetSource());
    FForced = true;
    try {
      inherited::SaveProperty(Object, Node, Prop, Path);
    } catch (...) {
      // The schema may outlive the exception, and a flag left set would let every later property
      // through.
      FForced = false;
      throw;
    }
    FForced = false;
    return;
  }
  if (Prop->Name == u"Name" || (FOptions & ZEPHSECopyAllOther)) inherited::SaveProperty(Object, Node, Prop, Path);
}

// ---- import schema ----

String TZEPHSEClipboardImportSchema::GetName(TZCLXMLNode* Node) {
  // Each call asks for a free name and may record a rename, so call it once per object created;
  // GetStoredName reads the name without that effect.
  const String name = inherited::GetName(Node);
  TZSEManager* manager = TZSEManager::Instance();
  if (!manager || name.empty()) return name;
  const String unique = manager->GenerateUniqueName(name);
  // Only a changed name is recorded, and Renamed hands back names it does not know unchanged.
  if (unique != name) FRenames[name] = unique;
  return unique;
}

String TZEPHSEClipboardImportSchema::Renamed(const String& Name) const {
  auto it = FRenames.find(Name);
  return it == FRenames.end() ? Name : it->second;
}

// ---- clipboard ----

Cardinal TZEPHSEClipboard::Format() {
  static const Cardinal format = RegisterClipboardFormat(u"ZEPHSE-OBJECT");
  return format;
}

bool TZEPHSEClipboard::IsOperationRunning() { return GOperation; }

// Looks at the format and its first byte only. The rest of the block is checked by Import, so true
// does not promise that a paste will succeed.
bool TZEPHSEClipboard::CanPaste(TObject* Target, bool& Structure) {
  Structure = false;
  if (!Target) return false;
  TClipboard* clipboard = Clipboard();
  if (!clipboard->HasFormat(static_cast<Word>(Format()))) return false;
  clipboard->Open();
  HGLOBAL handle = clipboard->GetAsHandle(static_cast<Word>(Format()));
  if (const void* data = handle ? GlobalLock(handle) : nullptr) {
    // An empty or unlockable block leaves Structure false while the answer is still true.
    if (GlobalSize(handle) > 0) Structure = *static_cast<const Byte*>(data) != 0;
    GlobalUnlock(handle);
  }
  clipboard->Close();
  return true;
}

TMemoryStream* TZEPHSEClipboard::Export(TObject* Object, bool Structure, Byte Options) {
  // Declared before the schema, which works on these resources, so that they are destroyed after
  // it.
  TObjectHolder<TZSESkinResources> resources(Create<TZSESkinResources>());
  TObjectHolder<TMemoryStream> stream(Create<TMemoryStream>());
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  TZEPHSEClipboardExportSchema schema(resources.Get(), Options);
  TZCLXMLNode* root = document->Add(u"object");
  root->GetAttributes()->SetValueAsBoolean(u"standalone", schema.GetStandalone());
  if (Structure) {
    IPtr<IZSESchemaStoring> storing;
    if (!Supports(Object, storing)) throw Exception(u"Internal Error: object does not support storing");
    storing->Save(root, &schema);
    // A scene's name and layout are written here in addition to what its own Save stores; Import
    // reads them back under the same names.
    if (auto* scene = dynamic_cast<TZSEScene*>(Object)) {
      root->GetAttributes()->SetValue(u"name", scene->GetName());
      scene->GetLayout()->SaveToXML(root->Add(u"layout"), &schema);
    }
  } else {
    schema.SaveProperties(Object, root, String());
  }
  // Must follow the main save, which is what fills the list of used components.
  if (Options & ZEPHSECopyUsedObjects) {
    TZCLXMLNode* used = nullptr;
    // An unfiltered schema writes the providers in full, into the same resources. It also does not
    // call Use, so the list being walked does not change.
    TZSESchema plain(resources.Get());
    for (TComponent* component : schema.GetUsedComponents()) {
      if (!IsCustomProvider(component)) continue;
      // Created with the first provider, so a description without any has no empty element.
      if (!used) used = root->Add(u"usedObjects");
      TZCLXMLNode* provider = used->Add(u"provider");
      provider->GetAttributes()->SetValue(u"name", component->GetName());
      provider->GetAttributes()->SetValue(u"class", component->ClassName());
      plain.SaveProperties(component, provider, String());
    }
  }
  resources->GetFiles()->Add(DocumentName, sfkDocument, [doc = document.Get()](TStream* Out) {
    doc->SaveToStream(Out, TZCLXMLDocumentFormat::Default());
  });
  // The flag goes before the file set, as Import and CanPaste read it from the first byte.
  const Byte flag = Structure ? 1 : 0;
  stream->WriteBuffer(&flag, 1);
  resources->GetFiles()->SaveToStream(stream.Get());
  // The caller owns the stream.
  return stream.Release();
}

void TZEPHSEClipboard::CopyWithOptions(TObject* Object, Byte Options) {
  if (!Object) return;
  TOperationScope scope;
  // Exported before the clipboard is opened and cleared, so a failing export leaves its old
  // contents in place. Bit 64 selects the structure: 255 has it, while 175 (128 + 32 + 8 + 4 + 2 +
  // 1) does not.
  TObjectHolder<TMemoryStream> block(Export(Object, (Options & ZEPHSECopyUsedObjects) != 0, Options));
  TClipboard* clipboard = Clipboard();
  clipboard->Open();
  try {
    clipboard->Clear();
    clipboard->SetBuffer(static_cast<Word>(Format()), block->GetMemory(), static_cast<size_t>(block->GetSize()));
  } catch (...) {
    clipboard->Close();
    throw;
  }
  clipboard->Close();
}

bool TZEPHSEClipboard::Paste(TObject* Target) {
  TClipboard* clipboard = Clipboard();
  // The bytes are copied out so that the clipboard is closed again before the import starts. When
  // the format is absent the block stays empty, and the paste answers false without starting a
  // validation.
  TObjectHolder<TMemoryStream> block(Create<TMemoryStream>());
  clipboard->Open();
  if (HGLOBAL handle = clipboard->GetAsHandle(static_cast<Word>(Format())))
    if (const void* data = GlobalLock(handle)) {
      block->WriteBuffer(data, static_cast<Integer>(GlobalSize(handle)));
      GlobalUnlock(handle);
    }
  clipboard->Close();
  bool result = false;
  if (block->GetSize() > 0) {
    block->SetPosition(0);
    // Links an earlier paste or the load left broken were reported then: this paste reports its own.
    TZEPHSEValidator::BeginValidation(true);
    // Ending the validation shows what it found and may raise: a finally, not a guard.
    try {
      // Scoped to the try block, so the operation flag is already cleared when EndValidation shows
      // its findings.
      TOperationScope scope;
      result = Import(Target, block.Get());
    } catch (...) {
      TZEPHSEValidator::EndValidation();
      throw;
    }
    TZEPHSEValidator::EndValidation();
  }
  return result;
}

bool TZEPHSEClipboard::Import(TObject* Target, TStream* Stream) {
  Byte structure = 0;
  // The structure byte must be consumed first, since the check starts at the current position.
  // Nothing has been changed on the target yet when this answers false.
  if (!Target || Stream->Read(&structure, 1) != 1 || !IsValidFileSet(Stream)) return false;
  TObjectHolder<TZSESkinResources> resources(Create<TZSESkinResources>());
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  bool result = false;
  resources->GetFiles()->LoadFromStream(Stream);
  resources->Load(DocumentName, sfkDocument, [doc = document.Get()](TStream* In) { doc->LoadFromStream(In); });
  TZCLXMLNode* root = document->GetCount() > 0 ? document->GetNode(0) : nullptr;
  if (root && root->GetNodeName() == u"object") {
    TZEPHSEClipboardImportSchema schema(resources.Get());
    schema.SetStandalone(root->GetAttributes()->GetValueAsBoolean(u"standalone", false));
    TZSEManager* manager = TZSEManager::Instance();
    if (TZCLXMLNode* used = root->FindNode(u"usedObjects"); used && manager)
      for (Integer i = 0; i < used->GetCount(); ++i) {
        TZCLXMLNode* element = used->GetNode(i);
        TClass cls = FindClass(element->GetAttributes()->GetValue(u"class"));
        // An unknown class, or one that is not a component, skips this provider and the paste goes
        // on.
        if (!cls || !cls->InheritsFrom(TComponent::StaticClass())) continue;
        TObject* found = manager->FindObject(schema.Renamed(schema.GetStoredName(element)));
        if (found && found->ClassType() != cls) continue;  // another kind of object: left alone
        // A provider of the same class under that name is not reused: a new one is created under a
        // free name, and the recorded rename leads the pasted references to it.
        TComponent* provider = manager->CreateProvider(schema.GetName(element), cls);
        schema.LoadProperties(provider, element);
      }
    IPtr<IZSESchemaStoring> storing;
    if (structure) {
      // A target that cannot load a structure is passed over silently here, whereas Export raises
      // for the same case.
      if (Supports(Target, storing)) storing->Load(root, &schema);
      if (auto* scene = dynamic_cast<TZSEScene*>(Target)) {
        if (root->GetAttributes()->Exists(u"name")) scene->SetName(root->GetAttributes()->GetValue(u"name"));
        if (TZCLXMLNode* layout = root->FindNode(u"layout")) scene->GetLayout()->LoadFromXML(layout, &schema);
      }
    } else {
      schema.LoadProperties(Target, root);
    }
    // Runs last, when the providers exist and the renames are complete. A stored name is
    // translated first: if "A" was created as "B", a reference to "A" finds "B". Without a manager
    // the lookup yields null.
    schema.ResolveReferences([&schema, manager](const String& Name) -> TComponent* {
      return manager ? dynamic_cast<TComponent*>(manager->FindObject(schema.Renamed(Name))) : nullptr;
    });
    // Says that the block held an "object" description, not that every part of it found its place.
    result = true;
  }
  return result;
}
