#pragma once
// Whether the open project has unsaved changes: fingerprints of what saving would write now,
// compared with those taken at the last load or save (never with the file on disk); the resource
// set that shapes what a build writes; and the one that keeps a project for a failed open to put
// back.

#include <map>
#include <vector>

#include "rtl/RTL.Forward.h"
#include "zse/engine/ZSE.Skins.h"

// One MD5 per file of a skin, keyed by the lower-cased name with its kind's extension.
class TZEPHSEProjectCheckSum : public TObject {
  ZCL_CLASS(TZEPHSEProjectCheckSum, TObject)
 public:
  // Replaces every entry by the skin's files.
  void Update(TZSESkin* Skin);
  // Exactly as many files as entries, each with an equal digest under its key.
  bool Matches(TZSESkin* Skin) const;
  Integer GetCount() const { return static_cast<Integer>(FEntries.size()); }
  static String KeyOf(TZSESkinFile* File);

 private:
  std::map<String, String> FEntries;
};

// Keeps for every file only the lookup3 hash of what the builder writes (as UTF-16 decimal
// text); a skin image is hashed with its pixels' digest in their place, so that the hash follows
// the pixels without unpacking packed images.
class TZSECheckSumSkinResources : public TZSESkinResources {
  ZCL_CLASS(TZSECheckSumSkinResources, TZSESkinResources)
 public:
  TZSECheckSumSkinResources();
  ~TZSECheckSumSkinResources() override;
  void Save(const String& Name, TZSESkinFileKind Kind, const TZSESkinFileWriter& Writer) override;
  using TZSESkinResources::SaveImage;
  void SaveImage(const String& Name, TZCLSkinImage* Image) override;
  bool NeedsIdentity() const override { return false; }

 private:
  TMemoryStream* FBuffer;  // reused for every file
};

// What a build writes: images packed by their size and image sets only for the DPIs the
// skin declares (96 always).
class TZSEOptimizedSkinResources : public TZSESkinResources {
  ZCL_CLASS(TZSEOptimizedSkinResources, TZSESkinResources)
 public:
  // The DPIs from the loaded skin's manifest.
  TZSEOptimizedSkinResources();
  bool CanSaveImageSetItem(TZCLSkinImageSetItem* Item) override;
  const std::vector<Integer>& GetDPIs() const { return FDPIs; }

 private:
  std::vector<Integer> FDPIs;
};

// The project as a save writes it, kept while an open replaces it in case the engine fails on the
// new one. Its images are copies of the engine's (a packed image copies its packed bytes),
// written out only when the snapshot is loaded again; and it works out no identity, which would
// write every image.
class TZSESnapshotSkinResources : public TZSESkinResources {
  ZCL_CLASS(TZSESnapshotSkinResources, TZSESkinResources)
 public:
  using TZSESkinResources::SaveImage;
  void SaveImage(const String& Name, TZCLSkinImage* Image) override;
  bool NeedsIdentity() const override { return false; }
};
