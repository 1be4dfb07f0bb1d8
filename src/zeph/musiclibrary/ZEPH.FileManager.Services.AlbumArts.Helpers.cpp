/*
 * Opens a cover in the system's viewer, taking the cheapest source that works. The ShowAlbumArt
 * overloads end in the one with three arguments, which opens the picture's own file when there is
 * one and otherwise sends a request to the album-art service with a TAlbumArtReceiveHelper as
 * receiver. Its Receive repeats the test for an existing file, then writes the container's bytes,
 * or else a PNG of the image, through WriteNewFile and opens the result.
 */
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.Helpers.h"

#include <memory>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.h"

namespace {
// The PNG identifier of plugin images.
constexpr Integer PngFormatID = 4;

// True means the viewer was asked to open the file and the caller is finished; an empty name or
// one with no file behind it gives false, and the caller goes on to its next source.
bool OpenIfExists(const String& FileName) {
  if (FileName.empty() || !zcFileExists(FileName)) return false;
  ShellExecute(FileName);
  return true;
}

// Writes Bytes to a new file under the private folder: a name taken already (by an earlier cover
// or by someone's link) is never written through; a new GUID name is used instead.
String WriteNewFile(const String& FileName, const String& Extension, const Byte* Bytes, Integer Count) {
  const String folder = zcGetPrivateTempPath();
  String path = TAlbumArtReceiveHelper::MakeFileName(folder, FileName, Extension);
  TObjectHolder<TFileStream> file;
  try {
    file.Reset(Create<TFileStream>(path, fmCreateNew, 0600));
  } catch (const EFCreateError&) {
    path = folder + CreateGUIDString() + Extension;
    // A failure of this second attempt is not caught here: it leaves through Receive's catch-all,
    // and nothing is opened.
    file.Reset(Create<TFileStream>(path, fmCreateNew, 0600));
  }
  file->WriteBuffer(Bytes, Count);
  return path;
}
}  // namespace

// Folder is joined without a separator, so it must end with one: "/t/", "/m/Song.mp3" and ".png"
// give "/t/Song.png". The test for an empty name comes last because validation may leave nothing
// of it.
String TAlbumArtReceiveHelper::MakeFileName(const String& Folder, const String& FileName, const String& Extension) {
  String name = zcExtractFileNameWithoutExt(zcExtractFileName(FileName));
  if (name.size() > 64) name.resize(64);
  name = zcValidateFileName(name);
  if (name.empty()) name = CreateGUIDString();
  return Folder + name + Extension;
}

void TAlbumArtReceiveHelper::Receive(IZEPHImage* Image, IZEPHImageContainer* ImageContainer) {
  String source = TZEPHImageHelper::TextOf(ImageContainer);
  if (source.empty()) source = TZEPHImageHelper::TextOf(Image);
  if (OpenIfExists(source)) return;
  try {
    String written;
    TZCLImageFormatClass format = nullptr;
    // Bytes whose header names a known format are written unchanged, with the extension of that
    // format and not of the music file. Otherwise the format stays null and the image is encoded
    // instead.
    if (ImageContainer && ImageContainer->GetData() && ImageContainer->GetDataSize() > 0)
      format = TZCLImageFormatRepository::FindByHeader(static_cast<const Byte*>(ImageContainer->GetData()),
                                                       ImageContainer->GetDataSize());
    if (format) {
      written = WriteNewFile(FFileName, format->Extension(), static_cast<const Byte*>(ImageContainer->GetData()),
                             ImageContainer->GetDataSize());
    } else if (IZEPHImage* image = Image ? Image : FFallback.get()) {
      // Encoded in memory and written here: the image's own saving would create the file by name.
      TBytesStream encoded;
      // With soReference the adapter does not own the stream, which lives on the stack and is read
      // again below.
      IPtr<IZEPHStream> stream(Create<TZEPHStreamAdapter>(&encoded, soReference));
      // A negative result is a failure; leaving here means no file has been created yet.
      if (image->SaveToStream(stream.get(), PngFormatID) < 0) return;
      const TBytes bytes = encoded.GetBytes();
      written = WriteNewFile(FFileName, u".png", bytes.data(), static_cast<Integer>(bytes.size()));
    }
    if (!written.empty()) ShellExecute(written);
  } catch (...) {
    // Nothing is shown.
  }
}

void ShowAlbumArt(const String& FileName, IZEPHFileInfo* FileInfo, IZEPHImage* Image) {
  if (!Image) return;
  if (OpenIfExists(TZEPHImageHelper::TextOf(Image))) return;
  String name = FileName;
  if (FileInfo && name.empty()) name = PropertyListReadString(FileInfo, ZEPH_FILEINFO_FILE_NAME);
  TObjectHolder<TZEPHAlbumArtSearchOptions> options(Create<TZEPHAlbumArtSearchOptions>());
  // This must come before the setters, since it switches every source off and would undo them.
  options->ResetDisabled();
  options->SetFindInTags(true);
  options->SetFindInFolder(true);
  // For a URL the cache and the internet are used as well and LocalFile is false; for a path only
  // tags and folder are searched.
  const bool url = zcIsURL(name);
  options->SetUseCache(url);
  options->SetFindInInternet(url);
  options->SetLocalFile(!url);
  IPtr<IZEPHAlbumArtReceiver> receiver(Create<TAlbumArtReceiveHelper>(name, Image));
  TZEPHServiceAlbumArts::RequestByFileName(name, FileInfo, receiver.get(), options.Get(), 0);
}

void ShowAlbumArt(IZEPHFileInfo* FileInfo, IZEPHImage* Image) { ShowAlbumArt(String(), FileInfo, Image); }

void ShowAlbumArt(const String& FileName, IZBLImage* Image) {
  IPtr<IZEPHImage> image;
  // Supports fills image when the object is a plugin image already. A null Image leaves it empty,
  // and the call below returns at once.
  if (Image && !Supports(Image, image))
    image = IPtr<IZEPHImage>(static_cast<IZEPHImage*>(Create<TZEPHImageAdapter>(Image, String())));
  ShowAlbumArt(FileName, nullptr, image.get());
}
