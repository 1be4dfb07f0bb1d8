/*
 * Maps Windows-style shell calls onto a POSIX file system. Launch requests narrow down to
 * ShellRun, which hands them to the installed launcher or, without one, to LaunchReal. File
 * operations take zero-separated name lists, work through std::filesystem and turn errno values
 * into HRESULTs. Item-ID lists are paths in binary form: TPIDLHelper builds, measures and parses
 * them, and TZCLShellFolder keeps such lists beside the matching folder text. The launcher is
 * shared by the whole process under a lock, and the desktop node is made on first use and lives
 * until FinalizeRoot.
 */
#include "zcl/base/ZCL.Utils.Shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "os/OS.Desktop.h"
#include "os/OS.Environment.h"
#include "os/OS.Registry.h"
#include "os/OS.Shell.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Registry.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace fs = std::filesystem;

namespace {
// Windows error numbers, because callers receive 0x8007xxxx results whatever the system underneath
// reports.
constexpr DWORD ErrorFileNotFound = 2;
constexpr DWORD ErrorAccessDenied = 5;
constexpr DWORD ErrorNotSameDevice = 17;
constexpr DWORD ErrorGenFailure = 31;
constexpr DWORD ErrorSharingViolation = 32;
constexpr DWORD ErrorInvalidParameter = 87;
constexpr DWORD ErrorDiskFull = 112;
constexpr DWORD ErrorAlreadyExists = 183;

// Guards GLauncher.
std::mutex GLauncherLock;
detail::TShellLauncher GLauncher;
TZCLShellFolder* GRoot = nullptr;

// Error 5 becomes 0x80070005. Zero has to stay 0, because 0x80070000 would already read as a
// failure.
HRESULT Win32Result(DWORD Error) { return Error == 0 ? 0 : static_cast<HRESULT>(0x80070000u | (Error & 0xFFFF)); }

// On POSIX the error codes of std::filesystem carry errno values too, so both sources are
// translated here. Related values share one number, and unlisted ones become ErrorGenFailure.
DWORD ErrnoToWin32(int Error) {
  switch (Error) {
    case 0:
      return 0;
    case ENOENT:
    case ENOTDIR:
      return ErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorAccessDenied;
    case EEXIST:
    case ENOTEMPTY:
      return ErrorAlreadyExists;
    case ENOSPC:
      return ErrorDiskFull;
    case EXDEV:
      return ErrorNotSameDevice;
    case EBUSY:
      return ErrorSharingViolation;
    default:
      return ErrorGenFailure;
  }
}

fs::path ToPath(const String& Name) { return fs::path(StringToUTF8(Name)); }

bool IsExecutableFile(const std::string& Path) {
  struct stat st;
  // A folder usually has its execute bit set as well, so access alone would accept it; S_ISREG
  // keeps it out. stat follows links, so a link to a program counts as the program.
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

// The full name of the first executable file Name in a folder of the search path; empty when none.
std::string FindInPathFolders(const std::string& Name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::string();
  std::string_view rest(path);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    // When no colon is left, substr takes npos as "to the end", which yields the last folder.
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty entry is skipped, not read as the current folder as command shells do: "/a::/b"
    // searches /a and /b.
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + Name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::string();
}

bool FindInPath(const std::string& Name) { return !FindInPathFolders(Name).empty(); }

// The folders that hold desktop entries, most important first.
std::vector<std::string> DesktopEntryFolders() {
  // The user's folder goes in first so that a user's entry wins over a system one of the same
  // name. "applications/" is appended directly, so the folder text must end in "/".
  std::vector<std::string> folders{StringToUTF8(GetUserFolder(TUserFolder::LocalAppData)) + "applications/"};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // The default list serves both for an unset and for an empty variable.
  std::string_view rest = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    // "/opt/share" and "/opt/share/" both give "/opt/share/applications/".
    if (dir.back() != '/') dir += '/';
    folders.push_back(dir + "applications/");
  }
  return folders;
}

bool IsMailTo(const String& Text) { return StartsText(u"mailto:", Text); }

// The real shell: documents, folders and addresses open with the user's program, executable
// files and commands on the search path start with the parameters.
bool LaunchReal(const String& FileName, const String& Parameters) {
  if (FileName.empty()) return false;
  // Addresses are sorted out before the file system is asked, since they are not file names.
  if (zcIsURL(FileName) || IsMailTo(FileName)) return ShellOpen(FileName);
  const std::string path = StringToUTF8(FileName);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    // Parameters reach executable files alone; documents and folders go to ShellOpen without them.
    // The S_ISREG test keeps folders, which normally carry the execute bit, from being run.
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
      return RunProgram(FileName, SplitCommandLine(Parameters), u"", false);
    return ShellOpen(FileName);
  }
  // A name with a "/" has already been tried as a path, so the search path is consulted just for
  // bare names.
  if (FileName.find(u'/') == String::npos && FindInPath(path))
    return RunProgram(FileName, SplitCommandLine(Parameters), u"", false);
  return false;
}

// Splits a list of names each ended by a zero character; an empty name ends it.
std::vector<String> SplitNameList(const String& List) {
  std::vector<String> names;
  size_t pos = 0;
  while (pos < List.size()) {
    // min turns npos into the text's length, so a last name without its zero character is still
    // taken.
    const size_t end = std::min(List.find(u'\0', pos), List.size());
    // Two zero characters in a row end the list: "/a", 0, "/b", 0, 0, "/c" yields /a and /b.
    if (end == pos) break;
    names.push_back(List.substr(pos, end - pos));
    pos = end + 1;
  }
  return names;
}

// Tries a rename first, which moves a whole tree in one step, and falls back to copying when the
// two paths lie on different file systems. Returns 0 or a Windows error number.
DWORD MoveOrCopy(const fs::path& Source, const fs::path& Target, bool Move) {
  std::error_code ec;
  if (Move) {
    fs::rename(Source, Target, ec);
    // Success leaves here too, since value 0 maps to 0.
    if (ec.value() != EXDEV) return ErrnoToWin32(ec.value());
    ec.clear();  // another file system: copy, then remove the source
  }
  // Links are copied as links instead of the files they point to, and existing files in the target
  // are replaced.
  fs::copy(Source, Target,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing, ec);
  if (ec) return ErrnoToWin32(ec.value());
  if (Move) {
    // The source goes after the copy has finished without error, so a failed copy leaves it in
    // place, possibly beside a partial target.
    fs::remove_all(Source, ec);
    if (ec) return ErrnoToWin32(ec.value());
  }
  return 0;
}

DWORD FileOperation(const std::vector<String>& from, const std::vector<String>& to, TZCLShellFileOperation Kind,
                    Cardinal Options) {
  // Names are handled in order and the first failure ends the run; what was done for earlier names
  // stays done. An empty list does nothing and counts as success.
  for (size_t i = 0; i < from.size(); ++i) {
    const fs::path source = ToPath(from[i]);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone can still be deleted
    // or moved.
    if (!fs::exists(fs::symlink_status(source, ec))) return ErrorFileNotFound;
    // A file system's root is never deleted, moved or renamed.
    if (Kind != TZCLShellFileOperation::Copy && !source.has_relative_path()) return ErrorAccessDenied;
    switch (Kind) {
      case TZCLShellFileOperation::Delete:
        if (Options & ZCL_SHELL_ALLOW_UNDO) {
          // Cleared first so that an old value is not reported when MoveToTrash fails without
          // setting errno; that case becomes ErrorGenFailure.
          errno = 0;
          if (!MoveToTrash(from[i])) return errno ? ErrnoToWin32(errno) : ErrorGenFailure;
        } else {
          fs::remove_all(source, ec);
          if (ec) return ErrnoToWin32(ec.value());
        }
        break;
      case TZCLShellFileOperation::Rename: {
        // Renaming pairs the lists by position, so each source needs its own target name.
        if (i >= to.size()) return ErrorInvalidParameter;
        const fs::path target = ToPath(to[i]);
        // POSIX rename silently replaces an existing file, hence the test beforehand.
        if (fs::exists(fs::symlink_status(target, ec))) return ErrorAlreadyExists;
        fs::rename(source, target, ec);
        if (ec) return ErrnoToWin32(ec.value());
        break;
      }
      case TZCLShellFileOperation::Move:
      case TZCLShellFileOperation::Copy: {
        if (to.empty()) return ErrorInvalidParameter;
        fs::path target;
        // Equal lists of two or more names are paired: /x/a and /x/b with /y/c and /y/d become
        // /y/c and /y/d. Otherwise the first target serves every source.
        if (to.size() == from.size() && from.size() > 1) {
          target = ToPath(to[i]);
        } else {
          target = ToPath(to[0]);
          // With a single source, an existing folder /y turns /x/a into /y/a, while a target that
          // is no folder is taken as the full new name.
          if (fs::is_directory(target, ec)) {
            target /= source.filename();
          } else if (from.size() > 1) {
            // Several sources into a folder that does not exist yet.
            fs::create_directories(target, ec);
            if (ec) return ErrnoToWin32(ec.value());
            target /= source.filename();
          }
        }
        // Stops an item from being copied or moved onto itself, also when two different paths
        // reach it. For a target that does not exist yet this gives false and sets ec, which is
        // not looked at.
        if (fs::equivalent(source, target, ec)) return ErrorAlreadyExists;
        if (DWORD error = MoveOrCopy(source, target, Kind == TZCLShellFileOperation::Move)) return error;
        break;
      }
    }
  }
  return 0;
}

// No components give "/", and "usr" with "lib" gives "/usr/lib". There is no trailing "/", so
// callers that append names must add one.
String JoinComponents(const std::vector<String>& Components) {
  String path = u"/";
  for (size_t i = 0; i < Components.size(); ++i) {
    if (i) path += u"/";
    path += Components[i];
  }
  return path;
}

uint16_t ReadU16(const Byte* Data) {
  uint16_t value = 0;
  // Copied byte by byte because an item may start at an address that is not aligned for a 16-bit
  // read.
  std::memcpy(&value, Data, sizeof value);
  return value;
}

// Names from ID lists are joined into paths. A "/" or ".." would lead out of the intended folder,
// and a zero character would cut the path short in C calls.
bool IsPlainName(const String& Name) {
  return !Name.empty() && Name != u"." && Name != u".." && Name.find(u'/') == String::npos &&
         Name.find(u'\0') == String::npos;
}

// The components of an ID list that this process built (trusted, unbounded).
std::vector<String> Components(PCItemIDList ID) {
  std::vector<String> result;
  // GetPIDLSize walks to the terminator, so the list must have one. A list with a bad item comes
  // back empty, just like the desktop's.
  if (ID) TPIDLHelper::PIDLToComponents(ID, TPIDLHelper::GetPIDLSize(ID), result);
  return result;
}
}  // namespace

namespace detail {
TShellLauncher SetShellLauncher(TShellLauncher Launcher) {
  std::lock_guard<std::mutex> guard(GLauncherLock);
  // After the swap the parameter holds the previous launcher, which is then returned.
  std::swap(GLauncher, Launcher);
  return Launcher;
}

// The block starts with a 32-bit count, then the parent's offset and one offset per item, each
// counted from the block's start.
bool ParseShellIDList(const Byte* Data, size_t Size, std::vector<String>& Parent,
                      std::vector<std::vector<String>>& Items) {
  Parent.clear();
  Items.clear();
  if (!Data || Size < 4) return false;
  // For two items the header takes four 32-bit words, so a block under 16 bytes is refused. The
  // sum is done in 64 bits so that a huge count cannot wrap.
  int32_t count = 0;
  std::memcpy(&count, Data, sizeof count);
  // The count and its Count + 1 offsets must fit in the block.
  if (count <= 0 || static_cast<uint64_t>(count) + 2 > Size / 4) return false;
  auto offsetAt = [Data](size_t index) {
    uint32_t value = 0;
    std::memcpy(&value, Data + 4 + 4 * index, sizeof value);
    return static_cast<size_t>(value);
  };
  // The parent is required: if its offset or list is bad, the whole block fails, unlike a bad
  // item. Each parse gets just the bytes left after its offset.
  const size_t parentOffset = offsetAt(0);
  if (parentOffset >= Size || !TPIDLHelper::PIDLToComponents(Data + parentOffset, Size - parentOffset, Parent))
    return false;
  for (size_t i = 1; i <= static_cast<size_t>(count); ++i) {
    const size_t offset = offsetAt(i);
    std::vector<String> item;
    // A damaged item, or one naming the folder itself, is left out.
    if (offset >= Size || !TPIDLHelper::PIDLToComponents(Data + offset, Size - offset, item) || item.empty()) continue;
    Items.push_back(std::move(item));
  }
  // Still true when no item was usable, so callers have to look at Items as well.
  return true;
}
}  // namespace detail

// Starting and opening --------------------------------------------------------------------------

bool ShellRun(const String& FileName, const String& Parameters) {
  detail::TShellLauncher launcher;
  {
    // The launcher is copied under the lock and called after its release, so it may itself call
    // ShellRun or SetShellLauncher without deadlock.
    std::lock_guard<std::mutex> guard(GLauncherLock);
    launcher = GLauncher;
  }
  if (launcher) return launcher(FileName, Parameters);
  return LaunchReal(FileName, Parameters);
}

String ShellFindProgram(const String& Name) {
  if (Name.empty()) return String();
  const std::string name = StringToUTF8(Name);
  // A name with a "/" is checked where it stands and returned as given, so a relative name stays
  // relative.
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? Name : String();
  return UTF8ToString(FindInPathFolders(name));
}

String ShellFindDesktopEntryProgram(const String& EntryName) {
  for (const std::string& folder : DesktopEntryFolders()) {
    std::ifstream file(folder + StringToUTF8(EntryName) + ".desktop", std::ios::binary);
    if (!file) continue;
    // The first entry found is the one in force, even when it names nothing.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TObjectHolder<TZCLIniFile> entry(TZCLIniFile::CreateInMemory());
    entry->LoadFromText(UTF8ToString(text));
    // From an Exec line "viewer %U" just "viewer" is looked up; the placeholders after it are
    // dropped.
    const std::vector<String> command = SplitCommandLine(entry->ReadString(u"Desktop Entry", u"Exec", String()));
    return command.empty() ? String() : ShellFindProgram(command.front());
  }
  return String();
}

bool ShellOpenLink(const String& Address) {
  // winebrowser is Wine's program for passing an address on to the host, so the address travels as
  // its parameter.
  if (IsWine()) return ShellRun(u"winebrowser", Address);
  return ShellRun(Address, u"");
}

bool ShellOpenFileOrURL(const String& Text, const String& Parameters) {
  if (Text.empty()) return false;
  // Parameters are dropped for addresses.
  if (zcIsURL(Text) || IsMailTo(Text)) return ShellOpenLink(Text);
  return ShellRun(Text, Parameters);
}

void ShellOpenURL(const String& Text) {
  if (Text.empty()) return;
  if (Text.find(u"//") != String::npos)
    ShellOpenLink(Text);
  else if (zcDirectoryExists(Text))
    ShellRun(Text, u"");
  else
    ShellOpenLink(u"https://" + Text);
}

void ShellExecute(const String& Text) {
  // Text is captured by value because the caller's string may be gone when the main thread gets to
  // it. The result of opening is not reported back.
  TZCLMainThread::QueueProc([Text] { ShellOpenFileOrURL(Text, u""); });
}

bool ShellShowInFolder(const String& Path) {
  if (zcIsURL(Path)) return ShellOpenLink(Path);
  try {
    // The StringView argument selects a different overload; passing Path itself would call this
    // method again. A false result and an exception both lead on to opening the containing folder.
    if (::ShellShowInFolder(StringView(Path))) return true;
  } catch (...) {
  }
  return ShellOpenFileOrURL(zcExtractFileDir(Path), u"");
}

// Files -----------------------------------------------------------------------------------------

HRESULT ShellFileOperation(const String& From, const String& To, TZCLShellFileOperation Kind, Cardinal Options) {
  return Win32Result(FileOperation(SplitNameList(From), SplitNameList(To), Kind, Options));
}

HRESULT ShellFileOperation(const String& From, const String& To, Integer Kind, Cardinal Options) {
  // Checked before the cast, as other numbers have no enumerator: 4 gives 0x80070057, which is
  // error 87.
  if (Kind < 0 || Kind > 3) return Win32Result(ErrorInvalidParameter);
  return ShellFileOperation(From, To, static_cast<TZCLShellFileOperation>(Kind), Options);
}

String ShellFileListToText(const TZCLStringList* List) {
  String text;
  // No list gives empty text, which ShellFileOperation treats as nothing to do and reports as
  // success.
  if (!List) return text;
  for (Integer i = 0; i < List->GetCount(); ++i) {
    // With a trailing "/" the path's filename() would be empty, and FileOperation uses it to name
    // the item inside a target folder.
    const String name = zcExcludeTrailingPathDelimiter(List->GetStrings(i));
    // An empty name would end the list early and drop the names after it.
    if (name.empty()) continue;
    text += name;
    text.push_back(u'\0');
  }
  return text;
}

HRESULT TZCLRecycleBin::Delete(const String& FileNames) {
  TZCLStringList list(FileNames, true);
  return Delete(&list);
}

HRESULT TZCLRecycleBin::Delete(const TZCLStringList* FileNames) {
  // ZCL_SHELL_ALLOW_UNDO is what sends the files to the trash; without it FileOperation removes
  // them for good. It does not look at the other two options.
  return ShellFileOperation(ShellFileListToText(FileNames), u"", TZCLShellFileOperation::Delete,
                            ZCL_SHELL_ALLOW_UNDO | ZCL_SHELL_SILENT | ZCL_SHELL_NO_CONFIRMATION);
}

bool ShellResolveLink(const String& FileName, String& Target) {
  Target.clear();
  if (!EndsText(u".lnk", FileName)) return false;
  try {
    return ResolveShellLink(FileName, Target);
  } catch (...) {
    // An exception may have left a partial target behind, so it is cleared again.
    Target.clear();
    return false;
  }
}

void ShellNotifyAssociationsChanged() {
  // File managers here watch the association files themselves; nothing to tell or wait for.
  SHChangeNotify(0x08000000, 0, nullptr, nullptr);
}

bool ShellShowHiddenFiles() {
  HKEY key =
      RegistryOpenKeyForReading(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
  // Just the value 1 means that hidden files are shown; the fallback passed for a missing value is
  // 0.
  const bool result = RegistryReadInteger(key, u"Hidden", 0) == 1;
  RegistryCloseKey(key);
  return result;
}

// Special folders -------------------------------------------------------------------------------

String ShellGetSpecialFolderPath(Integer CSIDL) {
  String path;
  switch (CSIDL) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      path = GetUserFolder(TUserFolder::Desktop);
      break;
    case CSIDL_PERSONAL:
      path = GetUserFolder(TUserFolder::Documents);
      break;
    case CSIDL_MYMUSIC:
      path = GetUserFolder(TUserFolder::Music);
      break;
    case CSIDL_APPDATA:
      path = GetUserFolder(TUserFolder::RoamingAppData);
      break;
    case CSIDL_LOCAL_APPDATA:
      path = GetUserFolder(TUserFolder::LocalAppData);
      break;
    case CSIDL_MYPICTURES:
      path = GetUserFolder(TUserFolder::Pictures);
      break;
    case CSIDL_PROFILE:
      path = GetUserFolder(TUserFolder::Home);
      break;
    default:
      break;
  }
  // Covers both a number the switch does not know and a known folder that comes back empty.
  if (path.empty()) return zcGetTempPath();
  return zcIncludeTrailingPathDelimiter(path);
}

String ShellGetAppDataPath() { return ShellGetSpecialFolderPath(CSIDL_APPDATA); }
String ShellGetMusicPath() { return ShellGetSpecialFolderPath(CSIDL_MYMUSIC); }

// Libraries -------------------------------------------------------------------------------------

// "::" is legal in a Linux folder name ("a::b"): a path from the root is always a file-system path.
bool ShellIsLibraryPath(const String& Path) {
  return !Path.empty() && Path[0] != u'/' && Path.find(u"::") != String::npos;
}

bool ShellGetLibraryFolders(const String&, TZCLStringList*) { return false; }

void ShellExpandPath(const String& Path, TZCLStringList* Target) {
  // Paths are added without checking that they exist. A library path adds nothing, since
  // ShellGetLibraryFolders leaves Target unchanged.
  if (Path.empty() || !Target) return;
  if (ShellIsLibraryPath(Path))
    ShellGetLibraryFolders(Path, Target);
  else
    Target->Add(Path);
}

TZCLStringList* TZCLShellSearchPaths::CreatePathList() const {
  // The new list passes to the caller.
  auto* result = new TZCLStringList();
  result->SetCapacity(GetCount());
  for (Integer i = 0; i < GetCount(); ++i) ShellExpandPath(GetPath(i), result);
  return result;
}

bool ShellEnableShutdownPrivilege() { return EnableShutdownPrivilege() != 0; }

bool ShellShutdown(Integer Kind) {
  // Windows demands this privilege for ExitWindowsEx, so it is obtained before any kind is tried.
  if (!ShellEnableShutdownPrivilege()) return false;
  constexpr DWORD Reason = 0x7FFFFFFF;
  switch (Kind) {
    case 0:
      // EWX_FORCEIFHUNG ends programs that no longer respond, so they cannot hold up the shutdown.
      return ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, Reason) != 0;
    case 1:
      return ExitWindowsEx(EWX_LOGOFF | EWX_FORCEIFHUNG, Reason) != 0;
    case 2:
      // The first argument picks the state: 1 hibernates, and 0 in the next case sleeps.
      return SetSuspendState(1, 0, 0) != 0;
    case 3:
      return SetSuspendState(0, 0, 0) != 0;
    case 4:
      return ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, Reason) != 0;
    default:
      return false;
  }
}

// TPIDLHelper -----------------------------------------------------------------------------------

Cardinal TPIDLHelper::GetPIDLSize(PCItemIDList ID) {
  if (!ID) return 0;
  Cardinal size = 0;
  // Nothing but the zero-size item stops this walk, so the list must be terminated. For "usr" and
  // "lib" each item takes 2 + 3 * 2 = 8 bytes, and with the terminator the size is 18.
  for (uint16_t cb; (cb = ReadU16(ID + size)) != 0;) size += cb;
  return size + 2;
}

PItemIDList TPIDLHelper::GetNextItem(PCItemIDList Item) {
  if (!Item) return nullptr;
  // The result points into the same list and must not be freed on its own. On the terminator it is
  // the item itself, so loops must stop at size 0, not wait for null.
  return const_cast<PItemIDList>(Item + ReadU16(Item));
}

PItemIDList TPIDLHelper::AllocPIDL(Cardinal Size) {
  // calloc may return null for zero bytes, which would pass for lack of memory, so at least one
  // byte is asked for. The builders below rely on the zero fill for their terminators.
  auto* result = static_cast<PItemIDList>(std::calloc(std::max<Cardinal>(Size, 1), 1));
  if (!result) throw EOutOfMemory(u"Out of memory");
  return result;
}

// The caller's pointer is reset, so disposing it again does nothing.
void TPIDLHelper::DisposePIDL(PItemIDList& ID) {
  std::free(ID);
  ID = nullptr;
}

PItemIDList TPIDLHelper::CopyPIDL(PCItemIDList ID) {
  if (!ID) return nullptr;
  const Cardinal size = GetPIDLSize(ID);
  PItemIDList result = AllocPIDL(size);
  std::memcpy(result, ID, size);
  return result;
}

PItemIDList TPIDLHelper::ConcatPIDLs(PCItemIDList ID1, PCItemIDList ID2) {
  // The first list loses its 2-byte terminator: 18 bytes joined with 10 give 16 + 10 = 26. Without
  // ID2 the two zero bytes from AllocPIDL end the result.
  const Cardinal size1 = ID1 ? GetPIDLSize(ID1) - 2 : 0;
  const Cardinal size2 = ID2 ? GetPIDLSize(ID2) : 2;
  PItemIDList result = AllocPIDL(size1 + size2);
  if (size1) std::memcpy(result, ID1, size1);
  if (ID2) std::memcpy(result + size1, ID2, size2);
  return result;
}

PItemIDList TPIDLHelper::GetParentPIDL(PCItemIDList ID) {
  if (!ID || ReadU16(ID) == 0) return nullptr;
  Cardinal last = 0, pos = 0;
  // Leaves last at the start of the final item. With two 8-byte items last is 8, so the copy takes
  // 10 bytes including the zeroed terminator; with one item it is 0 and the result is the
  // desktop's empty list.
  for (uint16_t cb; (cb = ReadU16(ID + pos)) != 0; pos += cb) last = pos;
  PItemIDList result = AllocPIDL(last + 2);
  std::memcpy(result, ID, last);
  return result;
}

PItemIDList TPIDLHelper::GetDesktopPIDL() { return AllocPIDL(2); }

PItemIDList TPIDLHelper::PIDLFromComponents(const std::vector<String>& Components) {
  // Starts at 2 for the terminator, which is never written because AllocPIDL has already zeroed
  // it.
  size_t size = 2;
  for (const String& c : Components) size += 2 + c.size() * sizeof(Char);
  PItemIDList result = AllocPIDL(static_cast<Cardinal>(size));
  size_t pos = 0;
  for (const String& c : Components) {
    // The item size has to fit 16 bits, which allows a name of up to 32766 UTF-16 units.
    const uint16_t cb = static_cast<uint16_t>(2 + c.size() * sizeof(Char));
    std::memcpy(result + pos, &cb, sizeof cb);
    std::memcpy(result + pos + 2, c.data(), c.size() * sizeof(Char));
    pos += cb;
  }
  return result;
}

bool TPIDLHelper::PIDLToComponents(PCItemIDList ID, size_t Size, std::vector<String>& Components) {
  Components.clear();
  if (!ID) return false;
  size_t pos = 0;
  // pos cannot pass Size, because each accepted item fits in the bytes left; the unsigned
  // difference therefore does not wrap.
  while (Size - pos >= 2) {
    const uint16_t cb = ReadU16(ID + pos);
    if (cb == 0) return true;
    // An odd size cannot hold whole UTF-16 units, and one beyond the remaining bytes would read
    // outside the block. A size of 2 gets through but gives an empty name, which IsPlainName
    // refuses.
    if (cb < 2 || cb % 2 != 0 || cb > Size - pos) break;
    String name((cb - 2) / sizeof(Char), u'\0');
    if (!name.empty()) std::memcpy(name.data(), ID + pos + 2, cb - 2);
    if (!IsPlainName(name)) break;
    Components.push_back(std::move(name));
    pos += cb;
  }
  // Reached through a bad item or a missing terminator. Names read so far are dropped so that
  // callers do not act on half a path.
  Components.clear();
  return false;
}

PItemIDList TPIDLHelper::GetPIDLFromPath(HWND, const String& Path) {
  String path = ShellIsLibraryPath(Path) ? Path : zcIncludeTrailingPathDelimiter(Path);
  std::vector<String> components;
  // Relative paths and library paths have no place in a tree that starts at "/".
  bool valid = !path.empty() && path[0] == u'/' && !ShellIsLibraryPath(path);
  if (valid) {
    size_t pos = 1;
    while (pos < path.size()) {
      const size_t end = std::min(path.find(u'/', pos), path.size());
      // Doubled and trailing slashes are skipped: "/usr//lib/" gives "usr" and "lib". "." and ".."
      // are refused, not resolved.
      if (end > pos) {
        String name = path.substr(pos, end - pos);
        if (!IsPlainName(name)) valid = false;
        components.push_back(std::move(name));
      }
      pos = end + 1;
    }
  }
  struct stat st;
  if (!valid || ::stat(StringToUTF8(path).c_str(), &st) != 0) {
    LogWriteFormat(DefaultLogFile(), u"Shell", u"ParseDisplayName(%s) failed", {Path});
    return nullptr;
  }
  return PIDLFromComponents(components);
}

String TPIDLHelper::GetDisplayName(const TZCLShellFolder* Folder, PCItemIDList ID, DWORD Flags) {
  const std::vector<String> parts = Components(ID);
  if (Flags & SHGDN_FORPARSING) {
    String base = Folder ? Folder->ParsingName() : String(u"/");
    if (parts.empty()) return base;
    // ParsingName ends without "/" except for the root, so this makes "/usr" and "/" alike ready
    // for the parts to follow.
    base = zcIncludeTrailingPathDelimiter(base);
    for (size_t i = 0; i < parts.size(); ++i) base += (i ? u"/" : u"") + parts[i];
    return base;
  }
  // An empty ID stands for the folder itself: "/" for a node without a parent or no folder at all,
  // empty text otherwise.
  if (parts.empty()) return Folder && Folder->GetParent() ? String() : String(u"/");
  return parts.back();
}

String TPIDLHelper::StrRetToString(PCItemIDList ID, const STRRET& StrRet) {
  String result;
  switch (StrRet.uType) {
    case STRRET_WSTR:
      if (StrRet.pOleStr) result = StrRet.pOleStr;
      break;
    case STRRET_OFFSET:
      if (ID) {
        // Bounded by the first item.
        const size_t end = ReadU16(ID);
        // An offset at or past the end of the first item leaves stop equal to pos and gives an
        // empty result.
        size_t pos = StrRet.uOffset, stop = pos;
        while (stop < end && ID[stop] != 0) ++stop;
        if (pos < stop) result = zcAnsiToUnicode(ID + pos, static_cast<Integer>(stop - pos), 0);
      }
      break;
    case STRRET_CSTR:
      // strnlen stays within the array even when its text has no zero character.
      result = zcAnsiToUnicode(reinterpret_cast<const Byte*>(StrRet.cStr),
                               static_cast<Integer>(strnlen(StrRet.cStr, sizeof StrRet.cStr)), 0);
      break;
    default:
      break;
  }
  // When a "?" and a digit open the text, every "?" is removed: "?1?/?2" becomes "1/2". Other
  // texts keep theirs.
  if (result.size() > 1 && result[0] == u'?' && result[1] >= u'0' && result[1] <= u'9')
    result.erase(std::remove(result.begin(), result.end(), u'?'), result.end());
  return result;
}

bool TPIDLHelper::ShellIDListToFiles(TCustomMemoryStream* Stream, TZCLStringList*& Files) {
  Files = nullptr;
  if (!Stream) return false;
  std::vector<String> parent;
  std::vector<std::vector<String>> items;
  if (!detail::ParseShellIDList(static_cast<const Byte*>(Stream->GetMemory()), static_cast<size_t>(Stream->GetSize()),
                                parent, items))
    return false;
  const String folder = JoinComponents(parent);
  // The parent has to exist as a folder; the items themselves are not checked on disk.
  if (!zcDirectoryExists(folder)) return false;
  const String base = zcIncludeTrailingPathDelimiter(folder);
  for (size_t i = 0; i < items.size(); ++i) {
    // base already ends in "/", so the leading one from JoinComponents is cut off: "/home/" and
    // "/a/b" give "/home/a/b".
    String name = base + JoinComponents(items[i]).substr(1);
    name = zcRemoveLongPathPrefix(name);
    if (name.empty()) continue;
    // Made with the first usable name, so without one Files stays null and the result is false.
    if (!Files) {
      Files = new TZCLStringList();
      Files->SetCapacity(static_cast<Integer>(items.size() - i));
    }
    Files->Add(name);
  }
  return Files != nullptr;
}

// TZCLShellFolder -------------------------------------------------------------------------------

TZCLShellFolder::TZCLShellFolder()
    : FAbsoluteID(TPIDLHelper::GetDesktopPIDL()), FRelativeID(TPIDLHelper::GetDesktopPIDL()), FFolder(u"/") {}

TZCLShellFolder::TZCLShellFolder(TZCLShellFolder* Parent, PCItemIDList ItemID) : FParent(Parent) {
  FRelativeID = TPIDLHelper::CopyPIDL(ItemID);
  // Without a parent the item is taken as lying directly under the desktop, and the folder text is
  // then built from Root().
  FAbsoluteID = TPIDLHelper::ConcatPIDLs(Parent ? Parent->FAbsoluteID : nullptr, ItemID);
  FFolder = Parent ? Parent->BindFolder(ItemID) : Root()->BindFolder(ItemID);
}

TZCLShellFolder::TZCLShellFolder(PCItemIDList AbsoluteID) {
  std::vector<String> parts;
  // Checked before anything is allocated, because the destructor does not run when a constructor
  // throws.
  if (!AbsoluteID || !TPIDLHelper::PIDLToComponents(AbsoluteID, TPIDLHelper::GetPIDLSize(AbsoluteID), parts))
    throw EArgumentException(u"Invalid item ID list");
  FAbsoluteID = TPIDLHelper::CopyPIDL(AbsoluteID);
  // This node has no parent, so its relative ID is the full one.
  FRelativeID = TPIDLHelper::CopyPIDL(AbsoluteID);
  FFolder = zcIncludeTrailingPathDelimiter(JoinComponents(parts));
}

TZCLShellFolder::~TZCLShellFolder() {
  TPIDLHelper::DisposePIDL(FAbsoluteID);
  TPIDLHelper::DisposePIDL(FRelativeID);
  Free(FLibraryFolders);
}

TZCLShellFolder* TZCLShellFolder::Root() {
  if (!GRoot) GRoot = new TZCLShellFolder();
  return GRoot;
}

void TZCLShellFolder::FinalizeRoot() {
  Free(GRoot);
  // Reset so that a later Root() makes a new node. Nodes that borrowed the old one as parent must
  // not be used any more, since DisplayName reads the parent.
  GRoot = nullptr;
}

String TZCLShellFolder::BindFolder(PCItemIDList ItemID) const {
  std::vector<String> parts = Components(ItemID);
  // A first item that is present but yields no names means a damaged ID, which gives empty text.
  // An empty or null ID means this folder itself. The disk is not consulted.
  if (ItemID && parts.empty() && ReadU16(ItemID) != 0) return {};
  String folder = FFolder;
  // Each part brings its own "/", which keeps the trailing delimiter that FFolder relies on:
  // "/usr/" with "lib" gives "/usr/lib/".
  for (const String& part : parts) folder += part + u"/";
  return folder;
}

DWORD TZCLShellFolder::Attributes() const {
  const std::string path = StringToUTF8(ParsingName());
  struct stat st, lst;
  // An item that is gone, or a link whose target is gone, has no attributes at all.
  if (::stat(path.c_str(), &st) != 0) return 0;
  DWORD result = SFGAO_FILESYSTEM;
  if (S_ISDIR(st.st_mode))
    result |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STORAGEANCESTOR;
  else
    result |= SFGAO_STREAM | SFGAO_STORAGE;
  // stat has followed the link, so lstat is needed to see it; a link to a folder carries both
  // SFGAO_FOLDER and SFGAO_LINK.
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) result |= SFGAO_LINK;
  if (::access(path.c_str(), W_OK) != 0) result |= SFGAO_READONLY;
  return result;
}

bool TZCLShellFolder::HasSubFolders() const {
  std::error_code ec;
  // The error-code forms make an unreadable folder end the loop with false instead of throwing.
  // increment sets ec anew, so one entry that cannot be examined does not end the walk.
  for (fs::directory_iterator it(ToPath(FFolder), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec)) return true;
  return false;
}

bool TZCLShellFolder::IsFileSystem() const {
  const DWORD attributes = Attributes();
  // Items that are folder and stream at once do not count. Attributes sets exactly one of the two
  // for an existing item, and a missing item fails the first test.
  return (attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)) != 0 &&
         (attributes & (SFGAO_FOLDER | SFGAO_STREAM)) != (SFGAO_FOLDER | SFGAO_STREAM);
}

// The cast is needed because LibraryFolders creates its list on first request.
bool TZCLShellFolder::IsLibrary() const { return const_cast<TZCLShellFolder*>(this)->LibraryFolders()->GetCount() > 0; }

TZCLStringList* TZCLShellFolder::LibraryFolders() {
  // Looked up once and kept until the node is destroyed; the caller must not free it.
  if (!FLibraryFolders) {
    FLibraryFolders = new TZCLStringList();
    const DWORD attributes = Attributes();
    if (FParent && (attributes & SFGAO_FILESYSANCESTOR) && !(attributes & SFGAO_FILESYSTEM))
      ShellGetLibraryFolders(ParsingName(), FLibraryFolders);
  }
  return FLibraryFolders;
}

String TZCLShellFolder::DisplayName() const {
  return TPIDLHelper::GetDisplayName(FParent, FRelativeID, SHGDN_INFOLDER);
}

// Built from the absolute ID and without the trailing "/" that FFolder has: "/usr/lib" against
// "/usr/lib/".
String TZCLShellFolder::ParsingName() const { return JoinComponents(Components(FAbsoluteID)); }

// Asks the disk on each call, so it turns empty once the item is gone.
String TZCLShellFolder::Path() const { return (Attributes() & SFGAO_FILESYSTEM) ? ParsingName() : String(); }

Integer TZCLShellFolder::CompareIDs(PCItemIDList ID1, PCItemIDList ID2) const {
  const std::vector<String> a = Components(ID1), b = Components(ID2);
  // Just the first item of each list is compared, as both are children of this folder; an empty
  // list sorts as an empty name.
  const String nameA = a.empty() ? String() : a.front(), nameB = b.empty() ? String() : b.front();
  const Integer result = zcLogicalCompare(nameA, nameB, true);
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

void TZCLShellFolder::Enum(HWND, bool IncludeHidden, TEnumCallback Callback) const {
  try {
    // Names are collected first because a directory walk has no set order. The callbacks run after
    // the walk has ended, so they may change the folder.
    std::vector<String> names;
    std::error_code ec;
    for (fs::directory_iterator it(ToPath(FFolder), ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_directory(ec)) continue;
      String name = UTF8ToString(it->path().filename().string());
      if (!IncludeHidden && !name.empty() && name[0] == u'.') continue;
      names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(),
              [](const String& x, const String& y) { return zcLogicalCompare(x, y, true) < 0; });
    // Each ID belongs to the callback from here on. An exception thrown by the callback ends the
    // listing and is logged below, and IDs handed out earlier stay with the receiver.
    for (const String& name : names) Callback(TPIDLHelper::PIDLFromComponents({name}));
  } catch (...) {
    LogWriteFormat(DefaultLogFile(), u"Shell", u"TZCLShellFolder.Enum(%s) failed", {ParsingName()});
  }
}
