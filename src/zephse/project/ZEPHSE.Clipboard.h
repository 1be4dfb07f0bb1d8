#pragma once
// The clipboard of skin objects: a block in the editor's own format "ZEPHSE-OBJECT", a Structure
// byte followed by a file set (the resource list layout of the project file) that holds
// "Clipboard.xml" and every file the description refers to. Copy options choose which kinds of
// properties travel; pasting applies the description to a target, recreates the custom providers
// it uses under free names and points the pasted references at them. The clone command uses the
// same export and import.

#include <map>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Streams.h"
#include "zse/engine/ZSE.Engine.Forward.h"
#include "zse/engine/ZSE.Schema.h"

// Copy options.
constexpr Byte ZEPHSECopyBindings = 1;
constexpr Byte ZEPHSECopyColors = 2;
constexpr Byte ZEPHSECopyFonts = 4;
constexpr Byte ZEPHSECopyTextures = 8;
constexpr Byte ZEPHSECopyPosition = 16;
constexpr Byte ZEPHSECopyStandalone = 32;
constexpr Byte ZEPHSECopyUsedObjects = 64;  // with the structure
constexpr Byte ZEPHSECopyAllOther = 128;
// The fixed sets of the copy commands; bit 5 is part of every one of them.
constexpr Byte ZEPHSECopyDefault = 175;
constexpr Byte ZEPHSECopyStructure = 255;
constexpr Byte ZEPHSECopyResources = 46;
// The clone command: no "standalone", no used providers.
constexpr Byte ZEPHSECopyClone = 159;

// Writes only the properties the options select.
class TZEPHSEClipboardExportSchema : public TZSESchema {
  ZCL_CLASS(TZEPHSEClipboardExportSchema, TZSESchema)
 public:
  TZEPHSEClipboardExportSchema(TZSESkinResources* AResources, Byte AOptions);
  void SaveProperty(TObject* Object, TZCLXMLNode* Node, PPropInfo Prop, const String& Path) override;
  Byte GetOptions() const { return FOptions; }
  bool GetStandalone() const { return (FOptions & ZEPHSECopyStandalone) != 0; }
  // The components the written properties referred to (binding sources included), in order.
  const std::vector<TComponent*>& GetUsedComponents() const { return FUsed; }

 private:
  void Use(TComponent* Component);
  Byte FOptions;
  bool FForced = false;
  std::vector<TComponent*> FUsed;
};

// Gives every object it creates a free name and records the renames.
class TZEPHSEClipboardImportSchema : public TZSESchema {
  ZCL_CLASS(TZEPHSEClipboardImportSchema, TZSESchema)
 public:
  using TZSESchema::TZSESchema;
  String GetName(TZCLXMLNode* Node) override;
  // The name as stored, without making it unique.
  String GetStoredName(TZCLXMLNode* Node) { return TZSESchema::GetName(Node); }
  // A renamed name stands for its new one.
  String Renamed(const String& Name) const;
  const std::map<String, String>& GetRenames() const { return FRenames; }
  bool GetStandalone() const { return FStandalone; }
  void SetStandalone(bool Value) { FStandalone = Value; }

 private:
  std::map<String, String> FRenames;
  bool FStandalone = false;
};

class TZEPHSEClipboard {
 public:
  TZEPHSEClipboard() = delete;
  // The registered format "ZEPHSE-OBJECT".
  static Cardinal Format();
  // False for no target; true when the clipboard holds the format, with its Structure byte.
  static bool CanPaste(TObject* Target, bool& Structure);
  static void Copy(TObject* Object) { CopyWithOptions(Object, ZEPHSECopyDefault); }
  static void CopyStructure(TObject* Object) { CopyWithOptions(Object, ZEPHSECopyStructure); }
  static void CopyResources(TObject* Object) { CopyWithOptions(Object, ZEPHSECopyResources); }
  // Option 64 copies the structure; nothing happens without an object.
  static void CopyWithOptions(TObject* Object, Byte Options);
  static bool Paste(TObject* Target);
  // A new stream holding the block, positioned at its end. Raises "Internal Error: object does
  // not support storing" for a structure of an object that cannot store itself.
  static TMemoryStream* Export(TObject* Object, bool Structure, Byte Options);
  // Applies a block read from its first byte. A block whose counts or sizes do not fit its
  // bytes, or whose description is not an "object", applies nothing and answers false.
  static bool Import(TObject* Target, TStream* Stream);
  // Set while a copy or a paste runs.
  static bool IsOperationRunning();
};
