#pragma once
// The package the stand-in skin formats of the tests read and write: the format's identity (four
// bytes and a version byte), the skin's details, its version number (two bytes) and its files, as
// the engine keeps them.

#include "rtl/RTL.Streams.h"
#include "zse/engine/ZSE.Skins.h"

// Reads what follows the identity into Skin.
inline void ReadTestPackage(TStream* Stream, TZSESkin* Skin) {
  Skin->GetDetails()->LoadFromStream(Stream);
  Word version = 0;
  Stream->ReadBuffer(&version, 2);
  Skin->GetDetails()->SetVersion(version);
  Skin->GetFiles()->LoadFromStream(Stream);
}

inline void WriteTestPackage(TStream* Stream, const TZSESkinSignature& Identity, TZSESkin* Skin) {
  Stream->WriteBuffer(Identity.Signature, 4);
  Stream->WriteBuffer(&Identity.Version, 1);
  Skin->GetDetails()->SaveToStream(Stream);
  const Word version = Skin->GetDetails()->GetVersion().Number;
  Stream->WriteBuffer(&version, 2);
  Skin->GetFiles()->SaveToStream(Stream);
}
