#pragma once
// Opens the cover of a file in the system's viewer: the picture's own file when it has one, else
// the album-art service is asked and what it returns is written to a new file in the user's
// private temporary folder and opened from there.

#include "zeph/core/ZEPH.Core.Interfaces.Extras.h"
#include "zeph/media/ZEPH.Media.Forward.h"

// Image is the cover shown now; nothing happens without one. FileName empty: FileInfo's file.
void ShowAlbumArt(const String& FileName, IZEPHFileInfo* FileInfo, IZEPHImage* Image);
void ShowAlbumArt(IZEPHFileInfo* FileInfo, IZEPHImage* Image);
// A program image is seen as a plugin image.
void ShowAlbumArt(const String& FileName, IZBLImage* Image);

// Receives the service's answer for the viewer.
class TAlbumArtReceiveHelper : public TInterfacedObject, public IZEPHAlbumArtReceiver {
  ZCL_CLASS(TAlbumArtReceiveHelper, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHAlbumArtReceiver)
 public:
  // Fallback: the picture shown when the service sends none.
  TAlbumArtReceiveHelper(const String& AFileName, IZEPHImage* AFallback) : FFileName(AFileName), FFallback(AFallback) {}
  // Errors are swallowed: then nothing is shown.
  void Receive(IZEPHImage* Image, IZEPHImageContainer* ImageContainer) override;
  // The name a cover of FileName gets in Folder: the file's name (64 characters at most, made
  // valid) or a new GUID, then Extension.
  static String MakeFileName(const String& Folder, const String& FileName, const String& Extension);

 private:
  String FFileName;
  IPtr<IZEPHImage> FFallback;
};
