#pragma once
// The editor's project files: one binary file with the skin's details and every file of its set,
// guarded by a CRC-32 of everything after the checksum field. Generation 5 (".zcs5proj") is read
// and written; generation 4 (".zcs4proj") and the three revisions of generation 3 (".zcs3proj")
// are read only.
//
// Every count, size and length taken from a project file is checked against the bytes left
// before anything is allocated for it; a bad one fails with the stream's read error.

#include <functional>
#include <memory>
#include <vector>

#include "zse/engine/ZSE.Skins.h"

// A whole project file read at once, as a read-only memory stream. The project formats read the
// skin's files from it as views of its bytes instead of copies; the bytes go with the stream and
// the last of those files.
class TZEPHSEProjectFileStream : public TCustomMemoryStream {
  ZCL_CLASS(TZEPHSEProjectFileStream, TCustomMemoryStream)
 public:
  // The file's bytes, taken from a read Prefetch started when the file has not changed since.
  explicit TZEPHSEProjectFileStream(const String& FileName);
  // Bytes already read.
  explicit TZEPHSEProjectFileStream(std::vector<Byte> Bytes);
  // Size bytes from the position, which moves past them.
  IPtr<IZCLStreamContainer> Share(Int64 Size);

  // Starts reading FileName on a thread of its own, for the next stream made for it: the UI
  // thread builds its windows meanwhile. Then, when given, runs on that thread after the read
  // with a stream over the bytes read (what it raises is dropped: the stream's own reader meets
  // it again); the next stream made for the file waits for it. Replaces a read started before; a
  // file that cannot be opened starts nothing (the stream reports it). Only the UI thread calls it.
  static void Prefetch(const String& FileName, std::function<void(TZEPHSEProjectFileStream& Data)> Then = {});
  // Whether this stream took its bytes from a prefetch (whose Then has run).
  bool GetPrefetched() const { return FPrefetched; }

 private:
  TZEPHSEProjectFileStream(std::shared_ptr<const Byte> Bytes, NativeInt Size);
  bool FPrefetched = false;
  // Holds the bytes; they live as long as the stream or a view.
  std::shared_ptr<const Byte> FBytes;
};

// The class reference of the project formats: the skin format's operations and the steps that
// the older generations replace.
class TZEPHSEProjectFormatRecord : public TZSESkinFormatRecord {
 public:
  using TZSESkinFormatRecord::TZSESkinFormatRecord;
  // The resource list, reporting (i + 1) / n x 100 percent after entry i of n.
  virtual void ReadResources(TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) const = 0;
  virtual void ReadDetails(TStream* Stream, TZSESkinDetails* Details) const = 0;
  virtual void WriteDetails(TStream* Stream, TZSESkinDetails* Details) const = 0;
  virtual TZSESkinVersion ReadVersion(TStream* Stream) const = 0;
};
using TZEPHSEProjectFormatClass = const TZEPHSEProjectFormatRecord*;

template <class T>
class TZEPHSEProjectFormatRecordOf : public TZSESkinFormatRecordOf<T, TZEPHSEProjectFormatRecord> {
 public:
  using TZSESkinFormatRecordOf<T, TZEPHSEProjectFormatRecord>::TZSESkinFormatRecordOf;
  void ReadResources(TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) const override {
    T::ReadResources(this, Stream, Skin, Progress);
  }
  void ReadDetails(TStream* Stream, TZSESkinDetails* Details) const override { T::ReadDetails(this, Stream, Details); }
  void WriteDetails(TStream* Stream, TZSESkinDetails* Details) const override {
    T::WriteDetails(this, Stream, Details);
  }
  TZSESkinVersion ReadVersion(TStream* Stream) const override { return T::ReadVersion(this, Stream); }
};

// Generation 5: identity "ZCSJ" 5, the skin version (4 bytes), the checksum, the details and
// the entries (name, size, kind byte, data).
class TZEPHSEProjectFormatZCS5 : public TZSESkinFormat {
  ZCL_CLASS(TZEPHSEProjectFormatZCS5, TZSESkinFormat)
 public:
  template <class T>
  using TMetaClassFor = TZEPHSEProjectFormatRecordOf<T>;
  using Self = TZEPHSEProjectFormatClass;

  static String GetExtension() { return u".zcs5proj"; }
  static TZSESkinSignature GetSignature() { return TZSESkinSignature::Make("ZCSJ", 5); }
  // The stream stands after the identity. "CRC32 not matchs" reads nothing of the skin.
  static void Load(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress);
  // No project format reads details alone: "<class name>.LoadDetails".
  static void LoadDetails(Self Class, TStream* Stream, TZSESkinDetails* Details);
  // Writes generation 5 from the stream's position; the caller creates the stream.
  static void Save(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress);

  static void ReadResources(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress);
  static void ReadDetails(Self Class, TStream* Stream, TZSESkinDetails* Details);
  // The preview goes out as a 24-bit BMP.
  static void WriteDetails(Self Class, TStream* Stream, TZSESkinDetails* Details);
  static TZSESkinVersion ReadVersion(Self Class, TStream* Stream);
  static void WriteResources(TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress);
};

// The current generation, under the name the rest of the editor uses.
class TZEPHSEProjectFormat : public TZEPHSEProjectFormatZCS5 {
  ZCL_CLASS(TZEPHSEProjectFormat, TZEPHSEProjectFormatZCS5)
};

// Generation 4: a length-prefixed details block (1 to 262,139 bytes) and entries whose kind
// follows from the extension of their names.
class TZEPHSEProjectFormatZCS4 : public TZEPHSEProjectFormatZCS5 {
  ZCL_CLASS(TZEPHSEProjectFormatZCS4, TZEPHSEProjectFormatZCS5)
 public:
  static String GetExtension() { return u".zcs4proj"; }
  static TZSESkinSignature GetSignature() { return TZSESkinSignature::Make("ZCSJ", 4); }
  // "<class name>.Save".
  static void Save(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress);
  // "TZSESkinFormatZCS4.DetailsLoad fails" for a length outside 1 to 262,139.
  static void ReadDetails(Self Class, TStream* Stream, TZSESkinDetails* Details);
  static void ReadResources(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress);
};

class TZEPHSEProjectFormatZCS3v3 : public TZEPHSEProjectFormatZCS4 {
  ZCL_CLASS(TZEPHSEProjectFormatZCS3v3, TZEPHSEProjectFormatZCS4)
 public:
  static String GetExtension() { return u".zcs3proj"; }
  static TZSESkinSignature GetSignature() { return TZSESkinSignature::Make("ZCSJ", 3); }
};

// No version field: 3.50; the checksum follows the identity.
class TZEPHSEProjectFormatZCS3v2 : public TZEPHSEProjectFormatZCS3v3 {
  ZCL_CLASS(TZEPHSEProjectFormatZCS3v2, TZEPHSEProjectFormatZCS3v3)
 public:
  static TZSESkinSignature GetSignature() { return TZSESkinSignature::Make("ZCSJ", 2); }
  static TZSESkinVersion ReadVersion(Self, TStream*) { return 350; }
};

// 3.04: no version and no details block; the details come from the files "Preview", "Info" and
// "Main.ini".
class TZEPHSEProjectFormatZCS3v1 : public TZEPHSEProjectFormatZCS3v2 {
  ZCL_CLASS(TZEPHSEProjectFormatZCS3v1, TZEPHSEProjectFormatZCS3v2)
 public:
  static TZSESkinSignature GetSignature() { return TZSESkinSignature::Make("ZCSJ", 1); }
  static TZSESkinVersion ReadVersion(Self, TStream*) { return 304; }
  static void ReadDetails(Self, TStream*, TZSESkinDetails*) {}
  static void ReadResources(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress);
};

class TZEPHSEHelper {
 public:
  TZEPHSEHelper() = delete;
  // Makes the format list exactly the project formats and the two INI-era skin formats, and has
  // the engine keep the data of the fonts it installs (so they can be written back).
  static void RegisterProjectFormats();
};
