/*
 * Implements a playlist entry on top of a file-information record, and a list that works out the
 * folder its entries share. The format text and the name hash are filled on demand and kept in the
 * entry; a change of file name drops both, so the next request derives them from the new name. The
 * setters for flags and custom text notify only when the value differs.
 */
#include "zeph/playlists/ZEPH.Playlists.Types.h"

#include <vector>

#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/media/ZEPH.FileManager.VirtualFiles.h"
#include "zeph/media/ZEPH.FileManager.h"

Cardinal ZEPHPlaylistFileNameHash(StringView FileName) {
  // Most names fit the stack buffer: the hash runs for every name a list merge looks up.
  Byte buffer[1024];
  std::vector<Byte> heap;
  Byte* bytes = buffer;
  // Each unit takes two bytes: 512 units exactly fill the stack buffer, 513 move to the heap.
  if (FileName.size() * 2 > sizeof(buffer)) {
    heap.resize(FileName.size() * 2);
    bytes = heap.data();
  }
  for (size_t i = 0; i < FileName.size(); ++i) {
    const Char c = ToLower(FileName[i]);
    // Low byte first whatever the host's byte order, so the hash is the same on every host: 'A' is
    // lower-cased and stored as 0x61, 0x00.
    bytes[2 * i] = static_cast<Byte>(c & 0xFF);
    bytes[2 * i + 1] = static_cast<Byte>(c >> 8);
  }
  return TZCLHashBobJenkins::HashLittle(bytes, FileName.size() * 2, 0);
}

void TZEPHPlaylistCustomItem::AfterConstruction() {
  TZBLCustomFileInfo::AfterConstruction();
  SetItemFlag(zpifPlaybackSwitch, true);
}

TZBLCustomFileInfo* TZEPHPlaylistCustomItem::Clone() const {
  TZBLCustomFileInfo* copy = Create<TZBLCustomFileInfo>();
  copy->Assign(this);
  return copy;
}

void TZEPHPlaylistCustomItem::SetItemFlag(Word Flag, bool Value) {
  if (GetFlag(Flag) == Value) return;
  SetFlag(Flag, Value);
  FlagChanged(Flag);
}

void TZEPHPlaylistCustomItem::SetCustomText(const String& Value) {
  if (FCustomText == Value) return;
  FCustomText = Value;
  Changed();
}

const String& TZEPHPlaylistCustomItem::GetFileFormat() {
  if (FFileFormat.empty()) FFileFormat = GetFileManager()->GetFileFormatText(GetFileName());
  return FFileFormat;
}

Cardinal TZEPHPlaylistCustomItem::GetFileNameHash() {
  // 0 means not computed yet; a name that really hashes to 0 is simply hashed again on each call.
  if (FFileNameHash == 0) FFileNameHash = ZEPHPlaylistFileNameHash(GetFileName());
  return FFileNameHash;
}

void TZEPHPlaylistCustomItem::DoAssign(const TZBLCustomFileInfo* Source) {
  TZBLCustomFileInfo::DoAssign(Source);
  if (const auto* item = dynamic_cast<const TZEPHPlaylistCustomItem*>(Source)) {
    // Copied after the base part, so a name change handled there cannot wipe it.
    FFileFormat = item->FFileFormat;
    SetItemFlag(zpifPlaybackSwitch, item->GetFlag(zpifPlaybackSwitch));
    SetCustomText(item->FCustomText);
  }
}

void TZEPHPlaylistCustomItem::FileNameChanged() {
  SetItemFlag(zpifIsURL, zcIsURL(GetFileName()));
  TZBLCustomFileInfo::FileNameChanged();
  FFileFormat.clear();
  FFileNameHash = 0;
}

bool TZEPHPlaylistCustomItemList::GetCommonPath(String& Path, bool SkipURLs) const {
  Path.clear();
  if (GetCount() == 0) return false;
  bool first = true;
  for (Integer i = 0; i < GetCount(); ++i) {
    const String& name = Get(i)->GetFileName();
    if (SkipURLs && zcIsURL(name)) continue;
    String container;
    const bool inContainer = TZEPHFileURI::ParseContainer(name, container);
    // Under a common folder already (it ends with a delimiter, '/' alone on Linux): the entry's
    // folder starts with it too, and the common folder stays.
    if (!first && !inContainer && !Path.empty() && Path.back() == u'/' &&
        StartsStr(Path, name))
      continue;
    const String folder = inContainer ? container : zcExtractFilePath(name);
    if (first) {
      // The first entry not skipped supplies the whole folder, and later ones can only shorten it:
      // "/m/a/x.mp3" followed by "/m/b/y.mp3" takes Path from "/m/a/" to "/m/".
      Path = folder;
      first = false;
    } else if (!zcShortenToCommonPath(Path, folder)) {
      return false;
    }
  }
  return true;
}
