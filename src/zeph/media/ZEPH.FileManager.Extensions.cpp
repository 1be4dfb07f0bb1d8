/*
 * Turns folders and shell links into the files behind them and passes these to a receiver. A
 * folder scan lists one folder, sends each matching file back through the file manager, and then
 * descends into the subfolders. A link is resolved and its target expanded by the manager with the
 * same receiver, attributes and stop flag. The attributes are a dictionary of options that both
 * carry along, and the shared flag ends all nested levels once it is set.
 */
#include "zeph/media/ZEPH.FileManager.Extensions.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "os/OS.Files.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZEPH.FileManager.h"

// ---- attributes -------------------------------------------------------------------------------

void TZEPHFileManagerExpandAttributes::AddSearchPaths(const TZCLSearchPaths* Paths, bool Recursive,
                                                      const String& Extensions) {
  Add(String(zfeaScanForExts),
      Extensions.empty() ? GetFileManager()->GetKnownFormats()->GetExtList(zfkmAudio) : Extensions);
  Add(String(zfeaRecursive), Recursive);
  // Without paths the two general options still stand. With them, each path gets its own key, the
  // option name followed by the path, which the folder expander looks up.
  if (!Paths) return;
  for (Integer i = 0; i < Paths->GetCount(); ++i)
    Add(String(zfeaRecursive) + Paths->GetPath(i), Paths->GetRecursive(i));
}

void TZEPHFileManagerExpandAttributes::Assign(TZEPHFileManagerExpandAttributes* Source) {
  // Assigning the dictionary to itself must stop here, because Clear would empty the source. A
  // null source leaves it empty.
  if (Source == this) return;
  Clear();
  if (!Source) return;
  for (const auto& pair : Source->ToArray()) Add(pair.Key, pair.Value);
}

bool TZEPHFileManagerExpandAttributes::GetBool(const String& Key, bool Default) const {
  Variant value;
  if (!TryGetValue(Key, value)) return Default;
  try {
    return value.AsBoolean();
  } catch (const Exception&) {
    return Default;
  }
}

String TZEPHFileManagerExpandAttributes::GetText(const String& Key) const {
  Variant value;
  return TryGetValue(Key, value) ? VarToStr(value) : String();
}

// ---- folders ----------------------------------------------------------------------------------

namespace {
class TDirectoryScan {
 public:
  TDirectoryScan(IZEPHFileManagerFilesReceiver* AReceiver, TZEPHFileManagerExpandAttributes* AAttributes, bool& AStop)
      : Receiver(AReceiver), Attributes(AAttributes), Stop(AStop) {
    Supports(Receiver, PathReceiver);
    WithSizes = Supports(Receiver, ListedReceiver) && ListedReceiver->WantsListedSizes();
  }

  void Scan(const String& Folder) {
    // A folder reached again (a symbolic link to an ancestor) ends there.
    UInt64 device = 0, inode = 0;
    // Visited lasts for the whole scan, so a folder reachable by two routes is also listed only
    // once. A folder whose identity can't be read is scanned without this check.
    if (GetFileIdentity(Folder, device, inode) && !Visited.insert({device, inode}).second) return;
    if (PathReceiver) {
      bool skip = false;
      PathReceiver->ReceivePath(Folder, skip, Stop);
      // Skipping drops the folder's files and everything below it, while the scan goes on with its
      // siblings.
      if (skip) return;
    }
    if (Stop) return;
    std::vector<std::pair<String, Int64>> files;
    std::vector<String> folders;
    // Only a receiver of listed files that wants the sizes takes them: they cost a look-up per file.
    ListFolder(Folder, WithSizes, Entries);
    // Names are copied into the two local lists before any descent, because a nested Scan
    // overwrites the shared Entries. Folder must end in a delimiter, as the names are simply
    // appended.
    for (TFolderEntry& entry : Entries) {
      if (entry.IsFolder) {
        if (Recursive) folders.push_back(zcIncludeTrailingPathDelimiter(Folder + entry.Name));
      } else if (Extensions.empty() || zcIsFileExtInList(Extensions, zcExtractFileExt(entry.Name))) {
        // For a receiver of listed files that doesn't want sizes, the marker goes along in place
        // of a size that was not taken.
        files.emplace_back(Folder + entry.Name, ListedReceiver && !WithSizes ? zfmUnsizedListing : entry.Size);
      }
    }
    const auto logical = [](const String& A, const String& B) { return zcLogicalCompare(A, B, true) < 0; };
    if (Sort)
      std::stable_sort(files.begin(), files.end(),
                       [&](const auto& A, const auto& B) { return logical(A.first, B.first); });
    TZEPHFileManager* manager = GetFileManager();
    for (const auto& [file, size] : files) {
      if (Stop) return;
      // Going through the manager instead of straight to the receiver lets other expanders, such
      // as the one for links, take the file.
      manager->ExpandItem(file, 0, nullptr, Receiver, Attributes, Stop, size);
    }
    // Subfolders are sorted regardless of Sort, which governs only the files.
    std::stable_sort(folders.begin(), folders.end(), logical);
    for (const String& folder : folders) {
      if (Stop) return;
      Scan(folder);
    }
  }

  IZEPHFileManagerFilesReceiver* Receiver;
  IPtr<IZEPHFileManagerPathReceiver> PathReceiver;
  IPtr<IZEPHFileManagerListedFilesReceiver> ListedReceiver;
  std::vector<TFolderEntry> Entries;  // the folder being listed; reused
  TZEPHFileManagerExpandAttributes* Attributes;
  bool& Stop;
  String Extensions;
  bool Recursive = false;
  bool Sort = false;
  bool WithSizes = false;
  std::set<std::pair<UInt64, UInt64>> Visited;
};
}  // namespace

bool TZEPHFileManagerExpanderDirectory::Expand(const String& FileName, Integer FileAttributes,
                                               IZEPHFileManagerFilesReceiver* Receiver,
                                               TZEPHFileManagerExpandAttributes* Attributes, bool& Stop) {
  if (!Attributes || !TZEPHFileAttrs::IsDirectory(FileAttributes)) return false;
  TDirectoryScan scan(Receiver, Attributes, Stop);
  scan.Extensions = Attributes->GetText(String(zfeaScanForExts));
  // Both keys must allow the descent. A false general option wins over a path's true, and a path's
  // false blocks only that path; a path without a key follows the general option.
  scan.Recursive =
      Attributes->GetBool(String(zfeaRecursive), false) && Attributes->GetBool(String(zfeaRecursive) + FileName, true);
  scan.Sort = Attributes->GetBool(String(zfeaSortChildren), false);
  scan.Scan(zcIncludeTrailingPathDelimiter(FileName));
  return true;
}

bool TZEPHFileManagerExpanderShortcut::Expand(const String& FileName, Integer FileAttributes,
                                              IZEPHFileManagerFilesReceiver* Receiver,
                                              TZEPHFileManagerExpandAttributes* Attributes, bool& Stop) {
  if (FileAttributes == -1 || TZEPHFileAttrs::IsDirectory(FileAttributes)) return false;
  // Asked for every file of a listing: a name ending in a plain digit or a letter other than K
  // cannot end ".lnk" in any collation (unlike spaces and marks, which some ignore), and spares
  // the collator.
  const Char last = FileName.empty() ? Char(0) : FileName.back();
  const bool alnum = (last >= u'0' && last <= u'9') || (last >= u'a' && last <= u'z') || (last >= u'A' && last <= u'Z');
  if (alnum && last != u'k' && last != u'K') return false;
  if (!zcEndsWith(FileName, u".lnk", true)) return false;
  String target;
  if (!ShellResolveLink(FileName, target)) return false;
  // A link met again while its own target is being expanded (a link to itself, to another link
  // back to it, or to a folder that holds it) would recurse without end: it adds nothing more.
  thread_local std::set<std::pair<UInt64, UInt64>> following;
  UInt64 device = 0, inode = 0;
  if (!GetFileIdentity(FileName, device, inode)) return false;
  // True means the link is dealt with, though nothing was added. If a link points to the folder
  // that holds it, the outer call records the link, the scan meets it again, and the insertion
  // fails here.
  if (!following.insert({device, inode}).second) return true;
  // The guard also runs when the expansion throws. Removing the identity lets the same link be
  // followed again later, once it is no longer being expanded.
  TScopeGuard leave([&] { following.erase({device, inode}); });
  GetFileManager()->Expand(target, nullptr, Receiver, Attributes, Stop);
  return true;
}
