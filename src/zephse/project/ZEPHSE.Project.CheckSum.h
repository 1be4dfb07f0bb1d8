#pragma once
// Whether the open project has unsaved changes: fingerprints of what saving would write now,
// compared with those taken at the last load or save (never with the file on disk); and the
// resource set that shapes what a build writes.

#include <map>
#include <unordered_set>
#include <vector>

#include "rtl/RTL.Forward.h"
#include "zse/engine/ZSE.Skins.h"

// One MD5 per file of a skin, keyed by the lower-cased name with its kind's extension.
class TZEPHSEProjectCheckSum : public TObject {
  ZCL_CLASS(TZEPHSEProjectCheckSum, TObject)
 public:
  // Replaces every entry by the skin's files.
  void Update(TZSESkin* Skin);
  // Sets the entries of these files, leaving the others.
  void Replace(TZSESkinFiles* Files);
  // Exactly as many files as entries, each with an equal digest under its key.
  bool Matches(TZSESkin* Skin) const;
  Integer GetCount() const { return static_cast<Integer>(FEntries.size()); }
  static String KeyOf(TZSESkinFile* File);

 private:
  std::map<String, String> FEntries;
};

class TZEPHSEProjectReadFiles;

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
  // With read files, the layouts whose documents were read are left to them (not owned).
  void SetReadFiles(TZEPHSEProjectReadFiles* Value) { FReadFiles = Value; }
  bool HoldsLayout(const String& FormName) override;
  // The forms whose layouts were left to the read files.
  const std::vector<String>& GetHeldLayouts() const { return FHeldLayouts; }

 private:
  TMemoryStream* FBuffer;  // reused for every file
  TZEPHSEProjectReadFiles* FReadFiles = nullptr;
  std::vector<String> FHeldLayouts;
};

// The resources of a project read for opening: notes which files the engine reads, and copies
// each image set item it reads as it is read (packed, sharing the read data and its digest).
class TZEPHSEReadSkinResources : public TZSESkinResources {
  ZCL_CLASS(TZEPHSEReadSkinResources, TZSESkinResources)
 public:
  TZEPHSEReadSkinResources();
  ~TZEPHSEReadSkinResources() override;
  void LayoutRead(const String& FormName, TZCLXMLDocument* Document) override;

 protected:
  void FileRead(TZSESkinFile* File) override;
  void ImageRead(TZSESkinFile* File, TZCLSkinImageSetItem* Item) override;

 private:
  friend class TZEPHSEProjectReadFiles;
  std::unordered_set<TZSESkinFile*> FRead;
  std::vector<std::pair<String, TZCLSkinImageSetItem*>> FImages;  // file name, copy
  TZSECheckSumSkinResources* FLayouts;  // the loaded layouts' documents as a save writes them
};

// An opened project as read, kept until its baseline is taken: the fingerprint of every file the
// engine read but the images (a layout's document as its load left it), and the copies of the
// images read (files nothing read, which no save writes, play no part). A baseline taken with
// them leaves the forms' layouts unsaved: a layout that was just loaded, of a skin that needed no
// upgrade, saves what was read, and what no edit can have changed yet costs no second save.
class TZEPHSEProjectReadFiles : public TObject {
  ZCL_CLASS(TZEPHSEProjectReadFiles, TObject)
 public:
  // Takes the images' copies from Resources.
  explicit TZEPHSEProjectReadFiles(TZEPHSEReadSkinResources* Resources);
  ~TZEPHSEProjectReadFiles() override;
  bool HoldsDocument(const String& Name) const;
  // Adds every file read that Resources lacks, with its fingerprint as read.
  void AddMissing(TZSECheckSumSkinResources* Resources);

 private:
  TZSECheckSumSkinResources* FFiles;
  std::vector<std::pair<String, TZCLSkinImageSetItem*>> FImages;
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
