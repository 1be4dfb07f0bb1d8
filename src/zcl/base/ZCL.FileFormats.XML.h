#pragma once
// The in-memory XML tree the subsystems keep their XML data in: nodes with a name, one text value,
// ordered attributes (with typed accessors) and ordered children. A document loads from XML text
// or from the binary forms and saves as indented XML text or as "SXML". Comments, processing
// instructions and mixed content are not kept; namespace prefixes stay part of the names.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Geometry.h"
#include "rtl/RTL.Objects.h"
#include "rtl/RTL.Types.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "rtl/RTL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"

enum class TZCLBoolean : uint8_t;

RTL_EXCEPTION(EZCLXMLDocument, Exception);
RTL_EXCEPTION(EZCLXMLUnexpectedToken, EZCLXMLDocument);

// "yyyy-mm-ddThh:mm:ss.zzz" with a trailing "Z" for UTC.
struct TZCLXMLDateTime {
  Word Day = 0, Hour = 0, Millisecond = 0, Minute = 0, Month = 0, Second = 0, Year = 0;
  bool IsUTC = false;

  // Raises EZCLXMLUnexpectedToken for a malformed text. An offset ("+hh:mm", "-hh") is applied,
  // giving a UTC record.
  static TZCLXMLDateTime Parse(StringView Text);
  static TZCLXMLDateTime FromDateTime(TDateTime Value, bool AIsUTC);
  // Local time; EConvertError for out-of-range fields.
  TDateTime ToDateTime() const;
  String ToString() const;
};

namespace detail {
// A loaded value too long for the string's own buffer, kept in the arena of its load (which lives
// as long as any object of that load): its length, then its UTF-16 units.
struct TZCLXMLLoadedText {
  size_t Length;
  StringView View() const { return StringView(reinterpret_cast<const Char*>(this + 1), Length); }
};

// A node's or attribute's name in one word: a loaded object shares the atom of its load (which
// lives as long as the objects of that load), any other keeps its own string on the heap.
class TZCLXMLName {
 public:
  TZCLXMLName() = default;
  explicit TZCLXMLName(const String* Atom) : FBits(reinterpret_cast<uintptr_t>(Atom)) {}
  explicit TZCLXMLName(StringView Value) { Set(Value); }
  explicit TZCLXMLName(String&& Value) { Set(std::move(Value)); }
  TZCLXMLName(const TZCLXMLName&) = delete;
  TZCLXMLName& operator=(const TZCLXMLName&) = delete;
  ~TZCLXMLName() {
    if (FBits & Owned) Release();
  }

  const String& Get() const { return FBits ? *reinterpret_cast<const String*>(FBits & ~Owned) : Empty(); }
  bool IsOwned() const { return FBits & Owned; }
  void Set(StringView Value);
  void Set(String&& Value);

 private:
  static constexpr uintptr_t Owned = 1;
  static const String& Empty();
  void Release();

  uintptr_t FBits = 0;  // the string, marked Owned when it is this name's own; 0 for empty
};
}  // namespace detail

class TZCLXMLAttribute : public TObject {
  ZCL_CLASS(TZCLXMLAttribute, TObject)
 public:
  TZCLXMLAttribute() = default;
  TZCLXMLAttribute(const String& AName, const String& AValue) : FName(StringView(AName)), FValue(AValue) {}
  TZCLXMLAttribute(String&& AName, String&& AValue) : FName(std::move(AName)), FValue(std::move(AValue)) {}

  const String& GetName() const { return FName.Get(); }
  void SetName(const String& Value) { FName.Set(StringView(Value)); }
  // A loaded value becomes a string when first asked for. Documents are loaded, read and edited
  // on one thread each (the task pool's users load their own), so the first read need not be
  // guarded; a document read by two threads at once would have to be read through once first.
  const String& GetValue() const {
    if (FValueText) [[unlikely]]
      TakeValueText();
    return FValue;
  }
  void SetValue(const String& Value) {
    FValue = Value;
    FValueText = nullptr;
  }
  // The value as it is kept, without making the string: valid while the attribute is neither
  // changed nor freed.
  StringView ValueText() const { return FValueText ? FValueText->View() : StringView(FValue); }
  void Assign(const TZCLXMLAttribute* Source);
  Integer GetValueAsInteger(Integer Default) const;

  // From the loading document's arena while a document loads, otherwise from the heap.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size);

 private:
  friend class TZCLXMLDocument;
  friend class TZCLXMLAttributes;  // compares the texts as they are kept
  friend class TZCLTextXMLBuilder;  // writes the value as it is kept
  // A loaded attribute made at once: the name is its atom.
  TZCLXMLAttribute(const String* ANameAtom, String&& AValue) : FName(ANameAtom), FValue(std::move(AValue)) {}
  // The same with a value of ASCII bytes, made straight into the string.
  TZCLXMLAttribute(const String* ANameAtom, std::string_view AValue)
      : FName(ANameAtom), FValue(AValue.begin(), AValue.end()) {}
  void TakeValueText() const;
  detail::TZCLXMLName FName;
  mutable String FValue;
  // A loaded value not yet made into FValue (which is empty meanwhile).
  mutable const detail::TZCLXMLLoadedText* FValueText = nullptr;
};

// Owns its attributes. Names match when equal after folding ASCII letters only; nothing prevents
// two attributes of one name (AddString appends, SetValue updates the first match).
class TZCLXMLAttributes : public TZCLObjectList {
  ZCL_CLASS(TZCLXMLAttributes, TZCLObjectList)
 public:
  TZCLXMLAttributes() : TZCLObjectList(true) {}

  TZCLXMLAttribute* Add();
  TZCLXMLAttribute* AddString(const String& Name, const String& Value);
  // The same, taking the texts over.
  TZCLXMLAttribute* AddString(String&& Name, String&& Value);
  TZCLXMLAttribute* AddInteger(const String& Name, Int64 Value);
  void Assign(const TZCLXMLAttributes* Source);
  // Same count, and for every attribute here the first of that name in Obj has an equal value.
  bool Equals(const TObject* Obj) const override;
  bool Exists(StringView Name) const { return IndexOfName(Name) >= 0; }
  bool Find(StringView Name, TZCLXMLAttribute*& Attribute) const;
  Integer IndexOfName(StringView Name) const;
  // Null when out of range.
  TZCLXMLAttribute* GetItem(Integer Index) const;
  bool Remove(StringView Name);
  using TZCLObjectList::Remove;
  // False when NewName exists; otherwise whether OldName was there to rename.
  bool Rename(StringView OldName, const String& NewName);

  String GetValue(StringView Name) const;
  String GetValueDef(StringView Name, const String& Default) const;
  bool TryGetValue(StringView Name, String& Value) const;
  Integer GetValueAsInteger(StringView Name, Integer Default = 0) const;
  Int64 GetValueAsInt64(StringView Name, Int64 Default = 0) const;
  // EConvertError for a present text that is not a number.
  double GetValueAsFloat(StringView Name, double Default = 0) const;
  bool GetValueAsBoolean(StringView Name, bool Default = false) const;
  TZCLBoolean GetValueAsDefaultBoolean(StringView Name) const;
  TDateTime GetValueAsDateTime(StringView Name, TDateTime Default = 0) const;
  TRect GetValueAsRect(StringView Name) const;
  TSize GetValueAsSize(StringView Name) const;
  // The value typed by its "<Name>Type" companion; empty for a missing or unknown type word.
  Variant GetValueAsVariant(StringView Name) const;

  void SetValue(StringView Name, const String& Value);
  void SetValueAsInteger(StringView Name, Integer Value);
  void SetValueAsInt64(StringView Name, Int64 Value);
  void SetValueAsFloat(StringView Name, double Value);
  void SetValueAsBoolean(StringView Name, bool Value);
  void SetValueAsDefaultBoolean(StringView Name, TZCLBoolean Value);
  // A value of 0 or less removes the attribute; otherwise local time is stored as UTC.
  void SetValueAsDateTime(StringView Name, TDateTime Value);
  void SetValueAsRect(StringView Name, const TRect& Value);
  void SetValueAsSize(StringView Name, const TSize& Value);
  // Also writes the "<Name>Type" companion; empty and null remove both.
  void SetValueAsVariant(StringView Name, const Variant& Value);

  // A node's list, as its attributes, comes from the loading document's arena while it loads.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size);

 private:
  friend class TZCLXMLDocument;  // puts a loaded list on room from the load's arena
  friend class TZCLXMLNode;      // the same, when a loaded element's list is first asked for
};

namespace detail {
// A loaded element's attributes until their list is first asked for, in the arena of the load:
// their count, then the attributes. Most loaded lists are never edited nor listened to.
struct TZCLXMLLoadedAttributes {
  uint32_t Count;
  // None of them owns heap memory: a tree freed with its arena need not touch them.
  bool Plain;
  TZCLXMLAttribute** Items() { return reinterpret_cast<TZCLXMLAttribute**>(this + 1); }
};

// A node's children. A loaded element's are put on room from the load's arena when it closes (that
// room goes with the arena, never on its own); a list that grows beyond it moves to the heap.
class TZCLXMLChildList {
 public:
  TZCLXMLChildList() = default;
  TZCLXMLChildList(const TZCLXMLChildList&) = delete;
  TZCLXMLChildList& operator=(const TZCLXMLChildList&) = delete;
  ~TZCLXMLChildList() { Reset(); }

  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  TZCLXMLNode* operator[](size_t Index) const { return FItems[Index]; }
  TZCLXMLNode** begin() const { return FItems; }
  TZCLXMLNode** end() const { return FItems + FCount; }
  void push_back(TZCLXMLNode* Node) {
    if (FCount >= FCapacity) Grow();
    FItems[FCount++] = Node;
  }
  void erase(size_t Index);
  // Empties the list and releases heap room.
  void Reset() {
    if (FCapacity) std::free(FItems);
    FItems = nullptr;
    FCount = FCapacity = 0;
  }
  // Count children on room the list does not own.
  void Borrow(TZCLXMLNode** Items, size_t Count) {
    Reset();
    FItems = Items;
    FCount = static_cast<uint32_t>(Count);
  }

 private:
  void Grow();

  TZCLXMLNode** FItems = nullptr;
  uint32_t FCount = 0;
  uint32_t FCapacity = 0;  // 0 with items: borrowed room, exactly as long as they are
};
}  // namespace detail

using TZCLXMLNodeEnumProc = std::function<void(TZCLXMLNode* Node)>;
using TZCLXMLNodePath = std::vector<String>;

class TZCLXMLNode : public TObject {
  ZCL_CLASS(TZCLXMLNode, TObject)
 public:
  // The node is not inserted into the parent's children (Add does that).
  explicit TZCLXMLNode(TZCLXMLNode* AParent = nullptr);
  // Detaches from the parent, then frees the subtree.
  ~TZCLXMLNode() override;

  // Appends a new child of that name and returns it.
  virtual TZCLXMLNode* Add(const String& Name);
  // A deep copy of Source's attributes, children, name and value.
  virtual void Assign(const TZCLXMLNode* Source);
  // Frees the children.
  virtual void Clear();
  // Same class, equal attributes, exactly equal name and value, and equal children in order.
  bool Equals(const TObject* Obj) const override;

  const String& GetNodeName() const { return FNodeName.Get(); }
  void SetNodeName(const String& Value) { FNodeName.Set(StringView(Value)); }
  // A loaded value becomes a string when first asked for (see TZCLXMLAttribute::GetValue).
  const String& GetNodeValue() const {
    if (FNodeValueText) [[unlikely]]
      TakeNodeValueText();
    return FNodeValue;
  }
  void SetNodeValue(const String& Value) {
    FNodeValue = Value;
    FNodeValueText = nullptr;
  }
  // The value of the first child of that name, or empty.
  String GetNodeValue(StringView Name) const;
  // Made when first asked for: most elements of a large document have none.
  TZCLXMLAttributes* GetAttributes() const {
    return FAttributes && !(FAttributes & LoadedAttributes) ? reinterpret_cast<TZCLXMLAttributes*>(FAttributes)
                                                            : NewAttributes();
  }
  // The first attribute of that name (ASCII letters without case), or null; read in place, so
  // that a loaded element only looked up makes no list.
  const TZCLXMLAttribute* FindAttribute(StringView Name) const;
  // Its value as it is kept (ValueText), empty for none.
  StringView GetAttributeText(StringView Name) const {
    const TZCLXMLAttribute* attribute = FindAttribute(Name);
    return attribute ? attribute->ValueText() : StringView();
  }
  TZCLXMLNode* GetParent() const { return FParent; }

  Integer GetCount() const { return static_cast<Integer>(FChildren.size()); }
  // Null when out of range.
  TZCLXMLNode* GetNode(Integer Index) const;
  // Position in the parent's children, -1 without a parent.
  Integer GetIndex() const;
  void SetIndex(Integer Value);
  // Moves the node under NewParent (appended) when CanSetParent allows it; null detaches it.
  void SetParent(TZCLXMLNode* NewParent);
  // False for the node itself, its current parent and its descendants.
  bool CanSetParent(const TZCLXMLNode* NewParent) const;
  // Node is a child or a deeper descendant.
  bool IsChild(const TZCLXMLNode* Node) const;

  // The first child of that name (ASCII letters without case).
  TZCLXMLNode* FindNode(StringView Name) const;
  bool TryFindNode(StringView Name, TZCLXMLNode*& Node) const;
  // One child level per name; MayCreate adds missing children. An empty path finds nothing.
  TZCLXMLNode* FindNodeByPath(const TZCLXMLNodePath& Path, bool MayCreate = false);
  bool TryFindNodeByPath(const TZCLXMLNodePath& Path, TZCLXMLNode*& Node, bool MayCreate = false);

  // Proc for every child, then (Recursive) the same walk for each child. EAbort from Proc ends
  // the walk of the current level only.
  void Enum(const TZCLXMLNodeEnumProc& Proc, bool Recursive = false);
  // Proc for each child of the node at Path (nothing is created); EAbort ends the walk quietly.
  void EnumChildren(const TZCLXMLNodePath& Path, const TZCLXMLNodeEnumProc& Proc);

  // Nodes made while a document loads come from an arena of that load, which is released when
  // its last node is freed: a large tree is built and freed without a heap call per node.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size);

 protected:
  // Appends an existing node (no root rule).
  void AttachChild(TZCLXMLNode* Node);

 private:
  friend class TZCLXMLDocument;     // loads children straight in
  friend class TZCLTextXMLBuilder;  // the savers read values as kept and attributes without a list
  friend class TZCLBinaryXMLBuilder;
  // A loaded element made at once, named by its atom.
  TZCLXMLNode(TZCLXMLNode* AParent, const String* ANameAtom) : FNodeName(ANameAtom), FParent(AParent) {}
  void DetachChild(TZCLXMLNode* Node);
  TZCLXMLAttributes* NewAttributes() const;
  // The list, or a shared empty one when none was made: for reading only.
  const TZCLXMLAttributes* ReadAttributes() const;
  void TakeNodeValueText() const;
  // The value, as it is kept.
  StringView NodeValueText() const { return FNodeValueText ? FNodeValueText->View() : StringView(FNodeValue); }

  detail::TZCLXMLChildList FChildren;  // owned
  // The owned list, or with LoadedAttributes set an element of a load's arena and its
  // detail::TZCLXMLLoadedAttributes (null for none); 0 for none.
  static constexpr uintptr_t LoadedAttributes = 1;
  mutable uintptr_t FAttributes = 0;
  detail::TZCLXMLName FNodeName;
  mutable String FNodeValue;
  // A loaded value not yet made into FNodeValue (as TZCLXMLAttribute's).
  mutable const detail::TZCLXMLLoadedText* FNodeValueText = nullptr;
  TZCLXMLNode* FParent;
};

// Byte 0: 1 in the default form; byte 1: attributes on new lines; byte 2: indentation; byte 3: 0
// binary ("SXML"), 1 XML text.
struct TZCLXMLDocumentFormat {
  uint32_t Value = 0;
  static constexpr TZCLXMLDocumentFormat Binary() { return {0}; }
  static constexpr TZCLXMLDocumentFormat Text(Byte Byte0, bool Indent, bool AttributesOnNewLines) {
    return {uint32_t(Byte0) | (uint32_t(AttributesOnNewLines) << 8) | (uint32_t(Indent) << 16) | (1u << 24)};
  }
  static constexpr TZCLXMLDocumentFormat Default() { return Text(1, true, false); }
  constexpr Byte GetByte(int Index) const { return static_cast<Byte>(Value >> (8 * Index)); }
};

// The invisible top node: its children are the root elements; its own name, value and attributes
// are never stored.
class TZCLXMLDocument : public TZCLXMLNode {
  ZCL_CLASS(TZCLXMLDocument, TZCLXMLNode)
 public:
  TZCLXMLDocument();
  ~TZCLXMLDocument() override;

  // Never raises: a failed load leaves what was read and records the error (GetLoadError).
  static TZCLXMLDocument* CreateFromFile(const String& FileName);
  static TZCLXMLDocument* CreateFromStream(TStream* Stream);

  // EZCLXMLDocument "Only one Root available" for a second root unless AllowMultipleRoots.
  TZCLXMLNode* Add(const String& Name) override;
  bool GetAllowMultipleRoots() const { return FAllowMultipleRoots; }
  void SetAllowMultipleRoots(bool Value) { FAllowMultipleRoots = Value; }

  // A file that cannot be opened gives an empty document.
  void LoadFromFile(const String& FileName, TEncoding* Encoding = nullptr);
  // "SXML" and "BXML" by their signature, otherwise XML text (Encoding null: detected). Text
  // stops at the first error and keeps the nodes read so far, recording the error; binary errors
  // are recorded and raised.
  void LoadFromStream(TStream* Stream, TEncoding* Encoding = nullptr);
  void LoadFromStreamDefault(TStream* Stream) { LoadFromStream(Stream, nullptr); }
  // XML text whatever the first bytes are, for files that are text by their kind: never raises.
  void LoadFromTextStream(TStream* Stream, TEncoding* Encoding = nullptr);

  // The whole output is built before the file is created, so a failed save leaves an existing
  // file as it was.
  void SaveToFile(const String& FileName);
  void SaveToFileAs(const String& FileName, TZCLXMLDocumentFormat Form);
  // EZCLXMLDocument for an invalid element or attribute name, a repeated attribute name, or a
  // form without a builder.
  void SaveToStream(TStream* Stream, TZCLXMLDocumentFormat Form);
  void SaveToStreamDefault(TStream* Stream);

  // The last load stopped early: the error's message (with line and position for text), or empty.
  bool HasLoadError() const { return FLoadFailed; }
  const String& GetLoadError() const { return FLoadError; }
  Integer GetLoadErrorLine() const { return FLoadErrorLine; }
  Integer GetLoadErrorPosition() const { return FLoadErrorPosition; }

 private:
  void Load(TStream* Stream, TEncoding* Encoding, bool AllowBinary);
  void LoadText(TStream* Stream, TEncoding* Encoding);
  void SetLoadError(const String& Message, Integer Line, Integer Position);

  bool FAllowMultipleRoots = false;
  bool FLoadFailed = false;
  String FLoadError;
  Integer FLoadErrorLine = 0, FLoadErrorPosition = 0;
  // By form (binary, text): the bytes the last save wrote into a memory stream, or the last load
  // read, which the next save reserves in a memory stream at once.
  std::atomic<Int64> FSaveSizeHint[2] = {};
};

class TZCLXMLBuilder : public TObject {
  ZCL_CLASS(TZCLXMLBuilder, TObject)
 public:
  TZCLXMLBuilder(TStream*, TZCLXMLDocumentFormat) {}
  virtual void Build(TZCLXMLDocument* Document) = 0;
};

// Writes XML text. Names are checked (XML names, colons allowed) and a node's attribute names
// must differ, so that what is written loads back equal. A value whose first or last character
// would be trimmed on load marks its element xml:space="preserve"; CR in text is written as a
// character reference so that it survives line-break normalisation.
class TZCLTextXMLBuilder : public TZCLXMLBuilder {
  ZCL_CLASS(TZCLTextXMLBuilder, TZCLXMLBuilder)
 public:
  TZCLTextXMLBuilder(TStream* Stream, TZCLXMLDocumentFormat Form);
  ~TZCLTextXMLBuilder() override;
  // Flushes at the end, so a failed write raises here.
  void Build(TZCLXMLDocument* Document) override;

  // EZCLXMLDocument when Name is not an XML name (colons allowed anywhere).
  static void CheckName(const String& Name, const char16_t* What);

 private:
  void WriteNode(const TZCLXMLNode* Node, bool Preserve);
  // CheckName once per name string: a loaded document's names are a few strings its nodes share.
  void CheckNameOnce(const String& Name, const char16_t* What);
  bool IsChecked(const String* Name) const;

  TZCLXMLRawWriter* FWriter;  // owned; called directly, not through the interface
  // Names found valid in this build, by their string's address (open addressing, no eviction):
  // the tree does not change while it is written, and only a string checked here is marked.
  const String* FChecked[256] = {};
  size_t FCheckedCount = 0;
  // The attribute names of the last element found to have valid names, by their strings'
  // addresses: an element named by the same strings in the same order is as sound.
  std::vector<const String*> FCheckedNames;
};

namespace detail {
// A value the text reader would trim: its first or last character is below U+0021.
inline bool XMLValueNeedsPreserve(StringView Value) {
  return !Value.empty() && (Value.front() < 0x21 || Value.back() < 0x21);
}
}  // namespace detail
