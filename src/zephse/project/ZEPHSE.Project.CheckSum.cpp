/*
 * Provides the fingerprints that tell whether a skin has changed, and three resource sets that
 * alter how a skin's files are stored. The checksum set replaces each file by a hash of its bytes,
 * the optimized set limits images to certain DPIs, and the snapshot set keeps image copies that
 * are written on first reading. All three plug into the base class by overriding its saving
 * methods.
 */
#include "zephse/project/ZEPHSE.Project.CheckSum.h"

#include <algorithm>
#include <mutex>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zse/engine/ZSE.Skins.Theme.h"

// ---- checksum ---------------------------------------------------------------------------------

String TZEPHSEProjectCheckSum::KeyOf(TZSESkinFile* File) { return LowerCase(File->GetFileName()); }

void TZEPHSEProjectCheckSum::Update(TZSESkin* Skin) {
  FEntries.clear();
  TZSESkinFiles* files = Skin->GetFiles();
  for (Integer i = 0; i < files->GetCount(); ++i) FEntries[KeyOf(files->GetItem(i))] = files->GetItem(i)->GetHash();
}

// The equal count matters: the loop would find every file of a skin that lost one, but not notice
// the entry left over.
bool TZEPHSEProjectCheckSum::Matches(TZSESkin* Skin) const {
  TZSESkinFiles* files = Skin->GetFiles();
  if (files->GetCount() != GetCount()) return false;
  for (Integer i = 0; i < files->GetCount(); ++i) {
    const auto it = FEntries.find(KeyOf(files->GetItem(i)));
    if (it == FEntries.end() || it->second != files->GetItem(i)->GetHash()) return false;
  }
  return true;
}

// ---- checksum resources -----------------------------------------------------------------------

TZSECheckSumSkinResources::TZSECheckSumSkinResources() : FBuffer(Create<TMemoryStream>()) {}

TZSECheckSumSkinResources::~TZSECheckSumSkinResources() { Free(FBuffer); }

void TZSECheckSumSkinResources::Save(const String& Name, TZSESkinFileKind Kind, const TZSESkinFileWriter& Writer) {
  // The compression level is global, so both the normal path and the exception path must put it
  // back. While hashing it is off, which spares packing bytes that are only hashed.
  const TZCLSkinImageCompression level = ZCLSkinImageCompression;
  ZCLSkinImageCompression = sicNone;
  Integer hash;
  try {
    // Bytes a longer earlier file left beyond the position play no part.
    FBuffer->SetPosition(0);
    Writer(FBuffer);
    TZCLHashState state;
    TZCLHashBobJenkins::Initialize(state, 0);
    const auto* bytes = static_cast<const Byte*>(FBuffer->GetMemory());
    constexpr Int64 Chunk = 1073741824;
    // The size is the position after writing, not the buffer's size. Update takes an Integer
    // length, so the bytes go in steps of 1 GB: 2.5 GB gives two full steps and one of half a GB.
    for (Int64 done = 0, size = FBuffer->GetPosition(); done < size; done += Chunk)
      TZCLHashBobJenkins::Update(state, bytes + done, static_cast<Integer>(std::min(Chunk, size - done)));
    hash = TZCLHashBobJenkins::Finalize(state).AsInteger();
  } catch (...) {
    ZCLSkinImageCompression = level;
    throw;
  }
  ZCLSkinImageCompression = level;
  // The entry's text in a block of its own size: a skin has files for every image of every
  // control, and a memory stream's capacity grows in steps of 8 KB.
  FBuffer->SetPosition(0);
  zcStreamWriteText(FBuffer, IntToStr(hash), TEncoding::GetUnicode(), true);
  const auto* text = static_cast<const Byte*>(FBuffer->GetMemory());
  TObjectHolder<TBytesStream> stream(Create<TBytesStream>(TBytes(text, text + FBuffer->GetPosition())));
  IPtr<IZCLStreamContainer> data(TZCLStreamContainer::CreateOwning(stream.Get()));
  // Released only after the container has taken ownership; if creating it raises, the holder still
  // frees the stream.
  stream.Release();
  GetFiles()->Add(Name, Kind, data);
}

void TZSECheckSumSkinResources::SaveImage(const String& Name, TZCLSkinImage* Image) {
  // As the base class stores it: premultiplied.
  Image->SetAlphaFormat(true);
  Save(Name, sfkImage, [&](TStream* Stream) { Image->SaveFingerprintToStream(*Stream); });
}

// ---- optimized resources ----------------------------------------------------------------------

TZSEOptimizedSkinResources::TZSEOptimizedSkinResources() {
  FOptimized = true;
  // Without a current manifest 96 is the only DPI kept.
  FDPIs.push_back(96);
  if (TZSESkinManifest* manifest = TZSESkinManifest::GetCurrent())
    for (TZSEScalingFactor factor : ScaleFactorsToList(manifest->GetSupportedScaleFactors()))
      FDPIs.push_back(ScaleFactorToDPI(factor));
}

bool TZSEOptimizedSkinResources::CanSaveImageSetItem(TZCLSkinImageSetItem* Item) {
  return std::find(FDPIs.begin(), FDPIs.end(), Item->GetDPI()) != FDPIs.end();
}

// ---- snapshot resources -----------------------------------------------------------------------

namespace {
// A copy of an image set item (not the item: a load clears the kept forms' items in place),
// written as the base class stores it the first time it is read.
class TDeferredImageData : public TInterfacedObject, public IZCLStreamContainer {
  RTL_INTERFACES(TInterfacedObject, IZCLStreamContainer)
 public:
  explicit TDeferredImageData(TZCLSkinImageSetItem* Image) : FImage(Image->Clone()) {}
  ~TDeferredImageData() override {
    Free(FStream);
    Free(FImage);
  }
  Int64 GetSize() override {
    std::lock_guard lock(FLock);
    return Written()->GetSize();
  }
  // Returns with the mutex still held: release gives up the guard, not the lock. Each call needs
  // an UnlockStream on the same thread. If writing raises, the guard unlocks.
  TStream* LockStream() override {
    std::unique_lock lock(FLock);
    TStream* stream = Written();
    stream->SetPosition(0);
    lock.release();
    return stream;
  }
  void UnlockStream() override { FLock.unlock(); }

 private:
  // Call with FLock held. The result is kept, so the image is written once; if that raises,
  // FStream stays null and the next call tries again. The mutex is recursive, so a thread holding
  // the stream may still ask for its size.
  TStream* Written() {
    if (FStream) return FStream;
    TObjectHolder<TMemoryStream> stream(Create<TMemoryStream>());
    FImage->SetAlphaFormat(true);
    FImage->SaveToStream(*stream.Get());
    FStream = stream.Release();
    return FStream;
  }
  TZCLSkinImageSetItem* FImage;
  TMemoryStream* FStream = nullptr;
  std::recursive_mutex FLock;
};
}  // namespace

void TZSESnapshotSkinResources::SaveImage(const String& Name, TZCLSkinImage* Image) {
  // Only image set items are deferred; any other image is written at once by the base class.
  auto* item = dynamic_cast<TZCLSkinImageSetItem*>(Image);
  if (!item) {
    TZSESkinResources::SaveImage(Name, Image);
    return;
  }
  GetFiles()->Add(Name, sfkImage, IPtr<IZCLStreamContainer>(Create<TDeferredImageData>(item)));
}
