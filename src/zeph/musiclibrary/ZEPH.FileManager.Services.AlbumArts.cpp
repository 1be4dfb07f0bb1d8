/*
 * Holds the settings of the album-art search, the receiver of its answers and the program's way to
 * the service. One global root object carries the user's settings, read from and written to an INI
 * file; each set of per-request options starts as a copy of it and may then be changed without
 * touching it. A request passes such options and a receiver to the service, and the answer comes
 * back through Receive. AlbumArtsInitialization has to run before the global objects are used, and
 * AlbumArtsFinalization takes them away again.
 */
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.h"

#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
constexpr const Char* DefaultExts = u"*.bmp;*.png;*.jpeg;*.jpg;*.gif;*.webp;";
// Entries are separated by semicolons, the form SetFindInFolderMasks keeps, and run from the
// file's own name to a final mask that matches everything.
constexpr const Char* DefaultMasks =
    u"*%filename%*;*folder*;*front*;*cover*;Cover\\*folder*;Cover\\*front*;Cover\\*cover*;Scans\\*folder*;"
    u"Scans\\*front*;Scans\\*cover*;*;";
constexpr const Char* DefaultTemplate = u"%filename%";
constexpr Integer DefaultMaxFileSize = 524288;
constexpr Word DefaultMaxAge = 30;

// Both are null until AlbumArtsInitialization and again after AlbumArtsFinalization, which frees
// them; users of the accessors must not free them.
TZEPHAlbumArtRootSearchOptions* GGlobalOptions = nullptr;
TZEPHAlbumArtCatalogList* GCatalogs = nullptr;
}  // namespace

// ---- root options ----------------------------------------------------------------------------------

TZEPHAlbumArtRootSearchOptions::TZEPHAlbumArtRootSearchOptions() { TZEPHAlbumArtRootSearchOptions::Reset(); }

void TZEPHAlbumArtRootSearchOptions::BeforeDestruction() {
  // Links are released first, while the object is still whole for whoever is linked to it.
  TZCLObjectLinks::Release(this);
  inherited::BeforeDestruction();
}

// The defaults declared here have to agree with those in Reset, LoadSettings and SaveSettings, so
// a changed default must be changed in all of them; the shared constants cover only some of the
// values.
void TZEPHAlbumArtRootSearchOptions::DeclareProperties(TClassDeclaration<TZEPHAlbumArtRootSearchOptions>& D) {
  using C = TZEPHAlbumArtRootSearchOptions;
  D.Property(u"Caching", &C::GetCaching, &C::SetCaching).Default(true);
  D.Property(u"CachingMaxAge", &C::GetCachingMaxAge, &C::SetCachingMaxAge).Default(DefaultMaxAge);
  D.Property(u"FindInFolder", &C::GetFindInFolder, &C::SetFindInFolder).Default(true);
  D.Property(u"FindInFolderExts", &C::GetFindInFolderExts, &C::SetFindInFolderExts);
  D.Property(u"FindInFolderMasks", &C::GetFindInFolderMasks, &C::SetFindInFolderMasks);
  D.Property(u"FindInInternet", &C::GetFindInInternet, &C::SetFindInInternet).Default(false);
  D.Property(u"FindInInternetAutoSaveToDisk", &C::GetFindInInternetAutoSaveToDisk, &C::SetFindInInternetAutoSaveToDisk)
      .Default(false);
  D.Property(u"FindInInternetAutoSaveToDiskTemplate", &C::GetFindInInternetAutoSaveToDiskTemplate,
             &C::SetFindInInternetAutoSaveToDiskTemplate);
  D.Property(u"FindInInternetMaxFileSize", &C::GetFindInInternetMaxFileSize, &C::SetFindInInternetMaxFileSize)
      .Default(DefaultMaxFileSize);
  D.Property(u"FindInTags", &C::GetFindInTags, &C::SetFindInTags).Default(true);
}

void TZEPHAlbumArtRootSearchOptions::SetFindInFolderMasks(const String& Value) {
  // Masks may come from a text with one mask per line: "*front*", CR LF, "*cover*" becomes
  // "*front*;*cover*". Text that has semicolons already passes unchanged.
  FFindInFolderMasks = zcStringReplace(Value, u"\r\n", u";");
}

// Copies the settings into this object, which shares nothing with Source afterwards. A null Source
// or the object itself changes nothing.
void TZEPHAlbumArtRootSearchOptions::CopyFrom(const TZEPHAlbumArtRootSearchOptions* Source) {
  if (!Source || Source == this) return;
  FCaching = Source->FCaching;
  FCachingMaxAge = Source->FCachingMaxAge;
  FFindInFolder = Source->FFindInFolder;
  FFindInFolderExts = Source->FFindInFolderExts;
  // The masks here and the size limit below go through their setters, so a copy obeys the same
  // rules as a value set directly.
  SetFindInFolderMasks(Source->FFindInFolderMasks);
  FFindInInternet = Source->FFindInInternet;
  FFindInInternetAutoSaveToDisk = Source->FFindInInternetAutoSaveToDisk;
  FFindInInternetAutoSaveToDiskTemplate = Source->FFindInInternetAutoSaveToDiskTemplate;
  SetFindInInternetMaxFileSize(Source->FFindInInternetMaxFileSize);
  FFindInTags = Source->FFindInTags;
}

// A key absent from the file yields the same value as Reset, so an empty file gives the built-in
// settings. Fields are overwritten whatever they held before.
void TZEPHAlbumArtRootSearchOptions::LoadSettings(TZCLIniFile* Ini) {
  FFindInFolder = Ini->ReadBool(Section, u"FindInFolder", true);
  FFindInFolderExts = Ini->ReadString(Section, u"FindInFolderExts", DefaultExts);
  SetFindInFolderMasks(Ini->ReadString(Section, u"FindInFolderMasks", DefaultMasks));
  FFindInInternet = Ini->ReadBool(Section, u"FindInInternet", false);
  SetFindInInternetMaxFileSize(Ini->ReadInteger(Section, u"FindInInternetMaxFileSize", DefaultMaxFileSize));
  FFindInInternetAutoSaveToDisk = Ini->ReadBool(Section, u"FindInInternetAutoSaveToDisk", false);
  FFindInInternetAutoSaveToDiskTemplate =
      Ini->ReadString(Section, u"FindInInternetAutoSaveToDiskTemplate", DefaultTemplate);
  FFindInTags = Ini->ReadBool(Section, u"FindInTags", true);
  FCaching = Ini->ReadBool(Section, u"Caching", true);
  FCachingMaxAge = static_cast<Word>(Ini->ReadInteger(Section, u"CachingMaxAge", DefaultMaxAge));
}

// Each default must equal the one LoadSettings uses for that key: a value that is not in the file
// comes back as the default of the load, and a difference between the two would change the setting
// on the next start.
void TZEPHAlbumArtRootSearchOptions::SaveSettings(TZCLIniFile* Ini) {
  Ini->WriteBoolDef(Section, u"Caching", FCaching, true);
  Ini->WriteIntegerDef(Section, u"CachingMaxAge", FCachingMaxAge, DefaultMaxAge);
  Ini->WriteBoolDef(Section, u"FindInTags", FFindInTags, true);
  Ini->WriteBoolDef(Section, u"FindInFolder", FFindInFolder, true);
  Ini->WriteStringDef(Section, u"FindInFolderExts", FFindInFolderExts, DefaultExts);
  Ini->WriteStringDef(Section, u"FindInFolderMasks", FFindInFolderMasks, DefaultMasks);
  Ini->WriteBoolDef(Section, u"FindInInternet", FFindInInternet, false);
  Ini->WriteBoolDef(Section, u"FindInInternetAutoSaveToDisk", FFindInInternetAutoSaveToDisk, false);
  Ini->WriteStringDef(Section, u"FindInInternetAutoSaveToDiskTemplate", FFindInInternetAutoSaveToDiskTemplate,
                      DefaultTemplate);
  Ini->WriteIntegerDef(Section, u"FindInInternetMaxFileSize", FFindInInternetMaxFileSize, DefaultMaxFileSize);
}

void TZEPHAlbumArtRootSearchOptions::Reset() {
  FCaching = true;
  FCachingMaxAge = DefaultMaxAge;
  FFindInFolder = true;
  FFindInFolderExts = DefaultExts;
  // Assigned directly, as the default masks hold no line breaks for the setter to replace.
  FFindInFolderMasks = DefaultMasks;
  FFindInInternet = false;
  FFindInInternetAutoSaveToDisk = false;
  FFindInInternetAutoSaveToDiskTemplate = DefaultTemplate;
  FFindInInternetMaxFileSize = DefaultMaxFileSize;
  FFindInTags = true;
}

// ---- per-request options ---------------------------------------------------------------------------

TZEPHAlbumArtSearchOptions::TZEPHAlbumArtSearchOptions() { TZEPHAlbumArtSearchOptions::Reset(); }

// A root object as Source supplies only the shared settings; FUseCache and FLocalFile are then
// left as they were. They are copied only from other per-request options.
void TZEPHAlbumArtSearchOptions::CopyFrom(const TZEPHAlbumArtRootSearchOptions* Source) {
  inherited::CopyFrom(Source);
  if (auto* source = dynamic_cast<const TZEPHAlbumArtSearchOptions*>(Source); source && source != this) {
    FUseCache = source->FUseCache;
    FLocalFile = source->FLocalFile;
  }
}

// Starts from the user's settings when the global object exists, else from the built-in defaults.
void TZEPHAlbumArtSearchOptions::Reset() {
  if (GGlobalOptions)
    CopyFrom(GGlobalOptions);
  else
    inherited::Reset();
  // The global object is of the root type, so CopyFrom has not set these two. The cache follows
  // the Caching setting just copied: with Caching off, a new request does not use the cache unless
  // told to.
  FUseCache = GetCaching();
  FLocalFile = false;
}

// Gives a request with no source enabled, to which the caller adds the ones it wants. Reset runs
// first, so masks, extensions, size limit and the other settings still come from the global
// object; only the switches below are turned off.
void TZEPHAlbumArtSearchOptions::ResetDisabled() {
  Reset();
  FUseCache = false;
  SetFindInFolder(false);
  SetFindInInternet(false);
  SetFindInTags(false);
}

TZEPHAlbumArtRootSearchOptions* GlobalAlbumArtSearchOptions() { return GGlobalOptions; }

TZEPHAlbumArtCatalogList* AlbumArtCatalogs() { return GCatalogs; }

// ---- receiver --------------------------------------------------------------------------------------

TZEPHAlbumArtReceiver::TZEPHAlbumArtReceiver(TTarget ATarget)
    : FLock(this, u"AlbumArtReceiver"), FTarget(std::move(ATarget)) {}

void TZEPHAlbumArtReceiver::Receive(IZEPHImage* Image, IZEPHImageContainer* ImageContainer) {
  TTarget target;
  {
    TZCLLockGuard guard(FLock);
    // The target is copied under the lock and called after it is released, so a slow target does
    // not hold up Cancel, and a target may itself call Cancel. A Cancel that comes after the copy
    // does not stop this one call.
    target = FTarget;
  }
  if (target) target(Image, ImageContainer);
}

void TZEPHAlbumArtReceiver::Cancel() {
  {
    TZCLLockGuard guard(FLock);
    // From here on Receive finds no target and does nothing. The lock is released before the
    // inherited Cancel, so that code does not run under it.
    FTarget = nullptr;
  }
  inherited::Cancel();
}

// ---- the program's access ---------------------------------------------------------------------------

TObjHandle TZEPHServiceAlbumArts::RequestByFileInfo(IZEPHFileInfo* FileInfo, IZEPHAlbumArtReceiver* Receiver,
                                                    TZEPHAlbumArtSearchOptions* Options) {
  // The service is looked up anew for each request and held only for the call; the handle returned
  // is the one the service gives.
  IPtr<IZEPHServiceAlbumArtImpl> service;
  GetService(service);
  return service->RequestByFileInfo(FileInfo, Receiver, Options);
}

TObjHandle TZEPHServiceAlbumArts::RequestByFileName(const String& FileName, IZEPHFileInfo* FileInfo,
                                                    IZEPHAlbumArtReceiver* Receiver,
                                                    TZEPHAlbumArtSearchOptions* Options, Integer Flags) {
  IPtr<IZEPHServiceAlbumArtImpl> service;
  GetService(service);
  return service->RequestByFileName(FileName, FileInfo, Receiver, Options, Flags);
}

void detail::AlbumArtsInitialization() {
  RegisterPropertiesLazily<TZEPHAlbumArtSearchOptions>();
  // The root constructor sets the built-in defaults and does not look at GGlobalOptions, so it can
  // run while that is still null. The user's values arrive only with LoadSettings.
  GGlobalOptions = Create<TZEPHAlbumArtRootSearchOptions>();
  GCatalogs = Create<TZEPHAlbumArtCatalogList>();
}

// Frees in the reverse order of creation. The pointers are cleared so that the accessors return
// null and a later Reset of request options takes the built-in defaults instead of reading a freed
// object.
void detail::AlbumArtsFinalization() {
  Free(GCatalogs);
  GCatalogs = nullptr;
  Free(GGlobalOptions);
  GGlobalOptions = nullptr;
}
