#pragma once
// Forward-only XML text writer: a raw writer producing UTF-8 text with escaping, indentation and
// line-break handling, and a checking layer that enforces names, unique attributes and namespaces.

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/RTL.Objects.h"
#include "rtl/RTL.Types.h"
#include "rtl/RTL.Forward.h"

struct TZCLXMLWriterSettings {
  bool RejectInvalidChars = true;
  bool WellFormed = true;
  bool UnderscoreEscapes = true;
  String IndentText = u"\t";
  String LineBreak = u"\r\n";
  // 0 replace, 1 character references, 2 keep.
  Byte LineBreakMode = 0;
  bool BreakBeforeAttributes = false;
  bool IndentElements = false;
  bool NoDeclaration = false;

  void Reset() { *this = TZCLXMLWriterSettings(); }
  static TZCLXMLWriterSettings Default() { return {}; }
};

enum TZCLXMLWriteState : uint8_t {
  xwsStart = 0,
  xwsProlog = 1,
  xwsElement = 2,
  xwsAttribute = 3,
  xwsContent = 4,
  xwsClosed = 5,
  xwsError = 6
};

class TZCLXMLWriter : public TObject {
 public:
  virtual TZCLXMLWriteState GetWriteState() = 0;
  // Standalone: 0 none, 1 "yes", anything else "no".
  virtual void WriteStartDocument(Integer Standalone) = 0;
  virtual void WriteEndDocument() = 0;
  // The namespace is not written; WriteElementString declares it.
  virtual void WriteStartElement(const String& Prefix, const String& LocalName, const String& Namespace) = 0;
  virtual void WriteEndElement() = 0;
  virtual void WriteFullEndElement() = 0;
  virtual void WriteStartAttribute(const String& Prefix, const String& LocalName) = 0;
  virtual void WriteEndAttribute() = 0;
  virtual void WriteCData(const String& Text) = 0;
  virtual void WriteComment(const String& Text) = 0;
  virtual void WriteChars(const Char* Characters, Integer Count) = 0;
  virtual void WriteCharEntity(Char Character) = 0;
  virtual void WriteEntityRef(const String& Name) = 0;
  virtual void WriteRawChars(const Char* Buffer, Integer BufferLength, Integer Index, Integer Count) = 0;
  virtual void WriteRaw(const String& Text) = 0;
  virtual void WriteSurrogateCharEntity(Char Low, Char High) = 0;
  virtual void Close() {}
  virtual void Flush() {}

  void WriteStartElement(const String& LocalName) { WriteStartElement(NoText, LocalName, NoText); }
  void WriteString(const String& Text) { WriteChars(Text.data(), static_cast<Integer>(Text.size())); }
  void WriteAttributeString(const String& LocalName, const String& Value);
  void WriteAttributeString(const String& Prefix, const String& LocalName, const String& Value);
  void WriteAttributeInteger(const String& LocalName, Int64 Value);
  void WriteElementString(const String& LocalName, const String& Value);
  void WriteElementString(const String& Prefix, const String& LocalName, const String& Namespace,
                          const String& Value);

  // A raw writer on the stream (not owned), wrapped in the checking writer when WellFormed is set.
  static std::unique_ptr<TZCLXMLWriter> Create(TStream* Stream, const TZCLXMLWriterSettings& Settings);

 protected:
  // The empty prefix and namespace, made once rather than per call.
  static const String NoText;
};

// The members every concrete writer overrides.
#define ZCL_XML_WRITER_OVERRIDES()                                                                    \
  TZCLXMLWriteState GetWriteState() override;                                                         \
  void WriteStartDocument(Integer Standalone) override;                                               \
  void WriteEndDocument() override;                                                                   \
  void WriteStartElement(const String& Prefix, const String& LocalName, const String& Namespace) override; \
  using TZCLXMLWriter::WriteStartElement;                                                             \
  void WriteEndElement() override;                                                                    \
  void WriteFullEndElement() override;                                                                \
  void WriteStartAttribute(const String& Prefix, const String& LocalName) override;                   \
  void WriteEndAttribute() override;                                                                  \
  void WriteCData(const String& Text) override;                                                       \
  void WriteComment(const String& Text) override;                                                     \
  void WriteChars(const Char* Characters, Integer Count) override;                                    \
  void WriteCharEntity(Char Character) override;                                                      \
  void WriteEntityRef(const String& Name) override;                                                   \
  void WriteRawChars(const Char* Buffer, Integer BufferLength, Integer Index, Integer Count) override; \
  void WriteRaw(const String& Text) override;                                                         \
  void WriteSurrogateCharEntity(Char Low, Char High) override;                                        \
  void Close() override;                                                                              \
  void Flush() override;

class TZCLXMLRawWriter final : public TZCLXMLWriter {
 public:
  // Exclusive: nothing else writes to the stream until the writer is closed, so that a memory
  // stream's storage is written in place rather than copied into from a buffer of the writer's.
  TZCLXMLRawWriter(TStream* Stream, const TZCLXMLWriterSettings& Settings, bool Exclusive = false);
  ~TZCLXMLRawWriter() override;

  ZCL_XML_WRITER_OVERRIDES()

  // An element without prefix whose name string stays as it is until the element ends: its end
  // tag is written from that string, which is not copied.
  void WriteStartElementKept(const String& LocalName);
  // An attribute without prefix, written as WriteStartAttribute, WriteChars and WriteEndAttribute
  // write it.
  void WriteAttribute(const String& LocalName, const Char* Value, Integer Count);

 private:
  enum class TCopyMode { Attr, Text, CData, Comment, Raw };
  struct TElementScope {
    // The element's qualified name: the caller's kept string, or else in FScopeNames from
    // NameStart to the next scope's start.
    const String* Name;
    size_t NameStart;
    // xml:space="preserve" is in force: no indentation is added to the content.
    bool Preserve;
  };
  void CheckState(int Token);
  void Append(const Char* P, size_t N);
  void AppendEncoded(const Char* P, size_t N);
  void Put(Char C);
  void Put(StringView S);
  void PutPiece(StringView S);
  // Before, Name and After (short ASCII markup) as one piece when Name is short ASCII and all of it
  // stays below the flush mark; false, with nothing written, otherwise.
  bool PutMarkup(StringView Before, StringView Name, StringView After);
  void PutLineBreakIndent();
  void GrowIndents(size_t Length);
  void PutName(const String& Prefix, const String& LocalName);
  void StartElement(const String& Prefix, const String& LocalName, bool Kept);
  void CopyText(const Char* P, Integer Count, TCopyMode Mode);
  void SpecialChar(const Char* P, Integer Count, Integer& I, bool Escape);
  void DoFlush();
  // Room for Size bytes from FBase on (at least BufferSize and a margin), keeping the FLength
  // written.
  void Grow(size_t Size);

  TStream* FStream;
  int FState = 0;
  bool FDeclarationWritten = false;
  std::vector<TElementScope> FScopes;
  String FScopeNames;  // the open elements' names end to end: no allocation per element
  // The UTF-8 written since the last flush: FLength bytes from FBase on, which has room for FRoom
  // (none yet, or at least BufferSize and a margin). That room is FBuffer, or with FTail set the
  // memory stream's own room at its position.
  Byte* FBase = nullptr;
  size_t FRoom = 0;
  size_t FLength = 0;
  // Where a flush is due: BufferSize while there is room, 0 while a memory stream's room waits to
  // be asked for (every short way then gives way to the one that grows the room).
  size_t FMark = 0;
  std::vector<Byte> FBuffer;
  TMemoryStream* FTail = nullptr;
  Char FHighSurrogate = 0;  // the last unit written, waiting for its low half
  Char FLastChar = 0;
  Integer FIndentLevel = 0;
  TZCLXMLWriterSettings FSettings;
  bool FInSpaceAttr = false;  // the open attribute is xml:space
  String FSpaceValue;
  String FIndents;  // the line break, then the indentation text once per level reached
  std::vector<Byte> FIndentBytes;  // FIndents as bytes when it is all ASCII, otherwise empty
  const uint8_t* FProps;  // the character classes
  const uint8_t* FPlainAttr;  // the ASCII units an attribute value copies as they are
};

class TZCLXMLWellFormedWriter : public TZCLXMLWriter {
 public:
  // Takes ownership of the raw writer.
  explicit TZCLXMLWellFormedWriter(TZCLXMLRawWriter* Raw, const TZCLXMLWriterSettings& Settings);
  ~TZCLXMLWellFormedWriter() override;

  ZCL_XML_WRITER_OVERRIDES()

  // Raises EZCLXMLException when Name is not an XML name (colon excluded).
  static void CheckName(const String& Name);

 private:
  struct TAttrName {
    String LocalName, Prefix;
  };
  struct TElementScope {
    String Prefix;
    Integer NamespaceTop;
  };
  struct TNamespace {
    String Name, Prefix;
  };
  template <class F>
  void Guard(F&& Action);
  void CompleteStartTag();
  String FindNamespace(const String& Prefix, bool& Found) const;

  std::unique_ptr<TZCLXMLRawWriter> FRaw;
  bool FError = false;
  std::vector<TAttrName> FAttrs;
  bool FInNamespaceDecl = false;
  String FDeclaredPrefix, FDeclaredNamespace;
  std::vector<TElementScope> FScopes;
  std::vector<TNamespace> FNamespaces;
};
