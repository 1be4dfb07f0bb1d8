#pragma once
// What the program needs of the album-art service: the class-level requests, the search options
// with their settings and the global defaults, the receiver through which a result comes back,
// and the list of album-art catalogues. The search itself is the service implementation's.

#include <functional>

#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zeph/core/ZEPH.Core.Interfaces.Extras.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/media/ZEPH.Media.Forward.h"

class TZEPHAlbumArtRootSearchOptions : public TZCLUnknownPersistent, public IZCLObjectLinksSupport {
  ZCL_CLASS(TZEPHAlbumArtRootSearchOptions, TZCLUnknownPersistent)
  RTL_INTERFACES(TZCLUnknownPersistent, IZCLObjectLinksSupport)
 public:
  static constexpr const Char* Section = u"AlbumArtManager";
  TZEPHAlbumArtRootSearchOptions();
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZEPHAlbumArtRootSearchOptions>& D);

  // All ten settings (the masks and the size through their setters).
  virtual void CopyFrom(const TZEPHAlbumArtRootSearchOptions* Source);
  // Section "AlbumArtManager", each key with its default.
  virtual void LoadSettings(TZCLIniFile* Ini);
  // A key equal to its default is removed instead of written.
  virtual void SaveSettings(TZCLIniFile* Ini);
  // The defaults.
  virtual void Reset();

  bool GetCaching() const { return FCaching; }
  void SetCaching(bool Value) { FCaching = Value; }
  Word GetCachingMaxAge() const { return FCachingMaxAge; }
  void SetCachingMaxAge(Word Value) { FCachingMaxAge = Value; }
  bool GetFindInFolder() const { return FFindInFolder; }
  void SetFindInFolder(bool Value) { FFindInFolder = Value; }
  const String& GetFindInFolderExts() const { return FFindInFolderExts; }
  void SetFindInFolderExts(const String& Value) { FFindInFolderExts = Value; }
  // Lines typed one per line become one ';'-separated line.
  const String& GetFindInFolderMasks() const { return FFindInFolderMasks; }
  void SetFindInFolderMasks(const String& Value);
  bool GetFindInInternet() const { return FFindInInternet; }
  void SetFindInInternet(bool Value) { FFindInInternet = Value; }
  bool GetFindInInternetAutoSaveToDisk() const { return FFindInInternetAutoSaveToDisk; }
  void SetFindInInternetAutoSaveToDisk(bool Value) { FFindInInternetAutoSaveToDisk = Value; }
  const String& GetFindInInternetAutoSaveToDiskTemplate() const { return FFindInInternetAutoSaveToDiskTemplate; }
  void SetFindInInternetAutoSaveToDiskTemplate(const String& Value) { FFindInInternetAutoSaveToDiskTemplate = Value; }
  // Bytes; negative values are stored as 0.
  Integer GetFindInInternetMaxFileSize() const { return FFindInInternetMaxFileSize; }
  void SetFindInInternetMaxFileSize(Integer Value) { FFindInInternetMaxFileSize = Value < 0 ? 0 : Value; }
  bool GetFindInTags() const { return FFindInTags; }
  void SetFindInTags(bool Value) { FFindInTags = Value; }

 private:
  bool FCaching;
  Word FCachingMaxAge;
  bool FFindInFolder;
  String FFindInFolderExts;
  String FFindInFolderMasks;
  bool FFindInInternet;
  bool FFindInInternetAutoSaveToDisk;
  String FFindInInternetAutoSaveToDiskTemplate;
  Integer FFindInInternetMaxFileSize;
  bool FFindInTags;
};

// The options of one request: a copy of the global defaults with two per-request switches.
class TZEPHAlbumArtSearchOptions : public TZEPHAlbumArtRootSearchOptions {
  ZCL_CLASS(TZEPHAlbumArtSearchOptions, TZEPHAlbumArtRootSearchOptions)
 public:
  TZEPHAlbumArtSearchOptions();
  void CopyFrom(const TZEPHAlbumArtRootSearchOptions* Source) override;
  void Reset() override;
  // Reset with every source (cache, folder, Internet, tags) off; the caller turns on its own.
  void ResetDisabled();

  bool GetUseCache() const { return FUseCache; }
  void SetUseCache(bool Value) { FUseCache = Value; }
  bool GetLocalFile() const { return FLocalFile; }
  void SetLocalFile(bool Value) { FLocalFile = Value; }

 private:
  bool FUseCache = true;
  bool FLocalFile = false;
};

// The defaults that new per-request options copy; nothing in this program loads them.
TZEPHAlbumArtRootSearchOptions* GlobalAlbumArtSearchOptions();

using TZEPHAlbumArtCatalogList = TZCLThreadListOf<IPtr<IZEPHAlbumArtCatalog>>;
TZEPHAlbumArtCatalogList* AlbumArtCatalogs();

// The album-art service, implemented outside this program (the preview emulates it). The result
// reaches the receiver exactly once, possibly before the request returns; the options may be
// freed once the request returned. The handle is 0 when no task was started.
struct IZEPHServiceAlbumArtImpl : virtual IZEPHCustomExtraFileInfoServiceImpl {
  RTL_INTERFACE(IZEPHServiceAlbumArtImpl, IZEPHCustomExtraFileInfoServiceImpl, "{10990EB8-D409-4BFF-BFB1-8CD1E323103E}")
  virtual TObjHandle RequestByFileInfo(IZEPHFileInfo* FileInfo, IZEPHAlbumArtReceiver* Receiver,
                                       TZEPHAlbumArtSearchOptions* Options) = 0;
  // FileName: a file name or URL; FileInfo and Options may be nil. Flags: 0 viewer, 1 table view.
  virtual TObjHandle RequestByFileName(const String& FileName, IZEPHFileInfo* FileInfo, IZEPHAlbumArtReceiver* Receiver,
                                       TZEPHAlbumArtSearchOptions* Options, Integer Flags) = 0;
};

// The receiver of the program's requests; Cancel drops the target first, so a late result
// reaches nobody.
class TZEPHAlbumArtReceiver : public TZEPHExtraFileInfoRequestProxy, public IZEPHAlbumArtReceiver {
  ZCL_CLASS(TZEPHAlbumArtReceiver, TZEPHExtraFileInfoRequestProxy)
  RTL_INTERFACES(TZEPHExtraFileInfoRequestProxy, IZEPHAlbumArtReceiver)
 public:
  using TTarget = std::function<void(IZEPHImage* Image, IZEPHImageContainer* ImageContainer)>;
  explicit TZEPHAlbumArtReceiver(TTarget ATarget);
  void Receive(IZEPHImage* Image, IZEPHImageContainer* ImageContainer) override;
  void Cancel() override;

 private:
  TZCLCriticalSection FLock;
  TTarget FTarget;
};

// The program's access to the service; raises "The TZEPHServiceAlbumArts service is not
// available" without one.
class TZEPHServiceAlbumArts : public TZEPHCustomExtraFileInfoService<TZEPHServiceAlbumArts, IZEPHServiceAlbumArtImpl> {
 public:
  static constexpr const Char* ServiceClassName = u"TZEPHServiceAlbumArts";
  static TObjHandle RequestByFileInfo(IZEPHFileInfo* FileInfo, IZEPHAlbumArtReceiver* Receiver,
                                      TZEPHAlbumArtSearchOptions* Options);
  static TObjHandle RequestByFileName(const String& FileName, IZEPHFileInfo* FileInfo, IZEPHAlbumArtReceiver* Receiver,
                                      TZEPHAlbumArtSearchOptions* Options, Integer Flags);
};

namespace detail {
void AlbumArtsInitialization();
void AlbumArtsFinalization();
}  // namespace detail
