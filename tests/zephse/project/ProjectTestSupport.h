#pragma once
// Helpers of the project tests: bytes of streams and skin files, and older project files made by
// hand (the editor writes only the current generation).

#include <memory>
#include <string>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "zse/engine/ZSE.Skins.h"

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

template <class T, class... A>
TOwned<T> Make(A&&... Args) {
  return TOwned<T>(Create<T>(std::forward<A>(Args)...), &Free);
}

using TBytesVec = std::vector<Byte>;

TBytesVec StreamBytes(TStream* Stream);
TBytesVec FileBytes(TZSESkinFile* File);
TBytesVec ReadFileBytes(const String& FileName);
void WriteFileBytes(const String& FileName, const TBytesVec& Bytes);
std::string FileText(TZSESkin* Skin, const String& Name, TZSESkinFileKind Kind);
void AddFile(TZSESkin* Skin, const String& Name, TZSESkinFileKind Kind, const std::string& Data);

// Little-endian pieces of a project file.
void PutInt(TBytesVec& Bytes, Cardinal Value);
void PutText(TBytesVec& Bytes, const String& Text);
void PutData(TBytesVec& Bytes, const std::string& Data);

// An older project: identity "ZCSJ" Version, then (for versions 3 and 4) the four version bytes,
// the checksum over everything after it, and Body.
TBytesVec OldProject(Byte Version, const TBytesVec& Body, Cardinal SkinVersion = 0);
// A details block of the inner layout (no preview).
TBytesVec DetailsRecord(const String& Name, const String& Author, const String& Description);

// A fresh folder under the temporary one, removed with the object.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  // With a trailing delimiter.
  const String& Path() const { return FPath; }

 private:
  String FPath;
};
