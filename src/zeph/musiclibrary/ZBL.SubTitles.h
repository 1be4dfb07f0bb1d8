#pragma once
// Timed text of lyrics and subtitles: a list of parts, each a text with a start and an end in
// milliseconds, with a few descriptive tags; read and written as plain text, LRC lyrics and
// SubRip subtitles.

#include <vector>

#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "rtl/RTL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Forward.h"

class TZBLSubTitlesPart {
 public:
  // Every U+200B (zero-width space) leaves the text here.
  TZBLSubTitlesPart(const String& AText, Integer AStart, Integer AFinish, Integer AOrder);
  // Start <= Time and (an open end or Finish >= Time).
  bool Contains(Integer Time) const { return Start <= Time && (Finish < 0 || Finish >= Time); }

  Integer Start;
  String Text;
  Integer Finish;  // milliseconds; negative is an open end
  // The number of parts the container held when this one was added: breaks ties of equal starts.
  Integer Order;
};

// A text format of the container. Formats are stateless: each is one shared object, passed
// around by reference as its class.
class TZBLSubTitlesFormat {
 public:
  virtual ~TZBLSubTitlesFormat() = default;
  // Adds the parts and tags found in Text; never rejects a text.
  virtual void Load(TZBLSubTitles* SubTitles, const String& Text) const = 0;
  virtual void Save(TZBLSubTitles* SubTitles, TZCLStringBuilder* Builder) const = 0;
  virtual String GetDescription() const = 0;
  // With its dot.
  virtual String GetExtension() const = 0;
};
using TZBLSubTitlesFormatClass = const TZBLSubTitlesFormat*;

// The whole text is one part from 0 with an open end.
class TZBLSubTitlesFormatTXT : public TZBLSubTitlesFormat {
 public:
  static TZBLSubTitlesFormatClass Class();
  void Load(TZBLSubTitles* SubTitles, const String& Text) const override;
  void Save(TZBLSubTitles* SubTitles, TZCLStringBuilder* Builder) const override;
  String GetDescription() const override { return u"Text Files"; }
  String GetExtension() const override { return u".txt"; }
};

// Lines timed by "[m:s.f]" stamps, words by "<m:s.f>", with "[name:value]" tags at the top.
class TZBLSubTitlesFormatLRC : public TZBLSubTitlesFormat {
 public:
  static TZBLSubTitlesFormatClass Class();
  void Load(TZBLSubTitles* SubTitles, const String& Text) const override;
  void Save(TZBLSubTitles* SubTitles, TZCLStringBuilder* Builder) const override;
  String GetDescription() const override { return u"Lyrics"; }
  String GetExtension() const override { return u".lrc"; }
  // The milliseconds of "m:s" or "m:s.f" (two digits of f are hundredths); -1 when it is none.
  static Integer ParseTimeStamp(StringView Text);
};

// Numbered blocks: a counter line, "hh:mm:ss,mmm --> hh:mm:ss,mmm", the text and an empty line.
class TZBLSubTitlesFormatSRT : public TZBLSubTitlesFormat {
 public:
  static TZBLSubTitlesFormatClass Class();
  void Load(TZBLSubTitles* SubTitles, const String& Text) const override;
  void Save(TZBLSubTitles* SubTitles, TZCLStringBuilder* Builder) const override;
  String GetDescription() const override { return u"Subrip Subtitles"; }
  String GetExtension() const override { return u".srt"; }
};

// The formats in the order they are tried by extension: LRC, SRT, TXT.
class TZBLSubTitlesFormatRepository {
 public:
  TZBLSubTitlesFormatRepository() = delete;
  static void Register(TZBLSubTitlesFormatClass Format);
  static Integer Count();
  static TZBLSubTitlesFormatClass Items(Integer Index);
  // Unit start-up and shut-down.
  static void Initialize();
  static void Finalize();
};

// Takes part in object links, so the plugin lyrics object over it notices when it is freed.
class TZBLSubTitles : public TZCLUnknownPersistent, public IZCLObjectLinksSupport {
  ZCL_CLASS(TZBLSubTitles, TZCLUnknownPersistent)
  RTL_INTERFACES(TZCLUnknownPersistent, IZCLObjectLinksSupport)
 public:
  TZBLSubTitles() = default;
  ~TZBLSubTitles() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZBLSubTitles>& D);

  // Appends a part at its place by start (after the parts of an equal start).
  void Add(const String& Text, Integer Start, Integer Finish);
  // Appends without reordering.
  void AppendPart(const String& Text, Integer Start, Integer Finish);
  // Only from another container; anything else is ignored.
  void Assign(TPersistent* Source) override;
  void Clear();
  void Delete(Integer Index);
  Integer Count() const { return static_cast<Integer>(FParts.size()); }
  TZBLSubTitlesPart* Parts(Integer Index) const { return FParts.at(static_cast<size_t>(Index)); }
  // The first part, in list order, that contains Time + Offset; -1 when none does.
  Integer FindIndex(Integer Time) const;
  // A part starts above 0.
  bool HasTimestamps() const;
  // The texts of all parts, each followed by CR LF.
  String ToString() const override;
  void LoadFromString(const String& Text, TZBLSubTitlesFormatClass Format);
  // The rest of the stream: a byte-order mark decides the encoding, else UTF-8.
  void LoadFromStream(TStream* Stream, TZBLSubTitlesFormatClass Format);
  String SaveToString(TZBLSubTitlesFormatClass Format);
  // UTF-8 with its byte-order mark.
  void SaveToStream(TStream* Stream, TZBLSubTitlesFormatClass Format);
  // By start; equal starts by order of addition.
  void ValidateOrder();

  const String& GetAlbum() const { return FAlbum; }
  void SetAlbum(const String& Value) { FAlbum = Value; }
  const String& GetCreator() const { return FCreator; }
  void SetCreator(const String& Value) { FCreator = Value; }
  const String& GetCreatorApp() const { return FCreatorApp; }
  void SetCreatorApp(const String& Value) { FCreatorApp = Value; }
  const String& GetCreatorAppVersion() const { return FCreatorAppVersion; }
  void SetCreatorAppVersion(const String& Value) { FCreatorAppVersion = Value; }
  const String& GetLyricist() const { return FLyricist; }
  void SetLyricist(const String& Value) { FLyricist = Value; }
  Integer GetOffset() const { return FOffset; }
  void SetOffset(Integer Value) { FOffset = Value; }
  const String& GetTitle() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }

 private:
  void ClearParts();
  String FAlbum;
  String FCreator;
  String FCreatorApp;
  String FCreatorAppVersion;
  String FLyricist;
  Integer FOffset = 0;
  std::vector<TZBLSubTitlesPart*> FParts;
  String FTitle;
};

namespace detail {
void SubTitlesInitialization();
void SubTitlesFinalization();
}  // namespace detail
