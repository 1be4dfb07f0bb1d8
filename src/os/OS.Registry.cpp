/*
 * Keeps a registry as two in-memory trees, one for the user and one for the machine, each backed
 * by its own text file. A call turns its handle into a store file and a path, walks the tree along
 * that path while holding the store lock, and after a change writes the whole tree out again.
 * Trees are read on first use and again when the store folder changes. Queries look in the tree
 * first and fall back on a few answers derived from the desktop.
 */
#include "os/OS.Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "os/OS.Desktop.h"
#include "os/OS.Environment.h"
#include "os/OS.Files.h"

namespace {

using Bytes = std::vector<Byte>;

// Data keeps the bytes as the caller gave them; whether they become text or hex is decided only
// when the tree is saved.
struct TValue {
  String Name;
  DWORD Type = REG_NONE;
  Bytes Data;
};

// Children are held by pointer, so a TKeyNode* stays good while siblings are added. A pointer into
// Values does not: the vector may move its elements when it grows.
struct TKeyNode {
  String Name;
  std::vector<std::unique_ptr<TKeyNode>> Children;  // creation order
  std::vector<TValue> Values;
};

// Folds ASCII letters only, so 'a' (97) becomes 'A' (65) while accented letters stay distinct from
// their capitals.
Char FoldCase(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - 32) : c; }

bool SameName(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

TKeyNode* FindChild(TKeyNode* node, StringView name) {
  for (auto& child : node->Children)
    if (SameName(child->Name, name)) return child.get();
  return nullptr;
}

TValue* FindValue(TKeyNode* node, StringView name) {
  for (auto& value : node->Values)
    if (SameName(value.Name, name)) return &value;
  return nullptr;
}

// Runs of separators and those at either end yield no empty parts: "\Software//Classes\" gives
// Software and Classes. Both slashes separate, so a key name can hold neither.
std::vector<String> SplitPath(StringView path) {
  std::vector<String> parts;
  String part;
  for (Char c : path) {
    if (c == u'\\' || c == u'/') {
      if (!part.empty()) parts.push_back(std::move(part));
      // A moved-from string has an unspecified value; clearing it makes it a known empty one for
      // the next part.
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// Text form of names and string data: printable characters as they are (UTF-8), the rest escaped.
std::string Escape(StringView text) {
  std::string out;
  for (Char c : text) {
    switch (c) {
      case u'\\': out += "\\\\"; break;
      case u'"': out += "\\\""; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'\t': out += "\\t"; break;
      default:
        // Halves of a surrogate pair are escaped one by one, because a single half has no UTF-8
        // form of its own. Escaping line breaks also keeps each value on one line, which Load
        // relies on.
        if (c < 0x20 || c == 0x2028 || c == 0x2029 || (c >= 0xD800 && c <= 0xDFFF)) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
          out += buf;
        } else {
          out += StringToUTF8(StringView(&c, 1));
        }
    }
  }
  return out;
}

// Reads a quoted, escaped text starting at s[pos] == '"'; pos ends after the closing quote.
bool Unquote(const std::string& s, size_t& pos, String& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  // Plain bytes gather here and are converted together, since a UTF-8 character may span several
  // of them.
  std::string run;
  auto flush = [&] {
    out += UTF8ToString(run);
    run.clear();
  };
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') {
      flush();
      return true;
    }
    if (c != '\\') {
      run.push_back(c);
      continue;
    }
    if (pos >= s.size()) return false;
    char e = s[pos++];
    switch (e) {
      case 'n': run.push_back('\n'); break;
      case 'r': run.push_back('\r'); break;
      case 't': run.push_back('\t'); break;
      case '\\': run.push_back('\\'); break;
      case '"': run.push_back('"'); break;
      case 'u': {
        if (pos + 4 > s.size()) return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
          int d = HexDigitValue(static_cast<unsigned char>(s[pos + i]));
          if (d < 0) return false;
          v = v * 16 + unsigned(d);
        }
        pos += 4;
        // The bytes gathered so far must go out before this character, or the text would change
        // order.
        flush();
        out.push_back(Char(v));
        break;
      }
      default: return false;
    }
  }
  // The text ended without a closing quote. On failure out may already hold a part of it, so
  // callers drop it.
  return false;
}

// A key path as the writer escapes it (names holding quotes or control characters survive a
// save); a hand-written path that is not escaped reads as it stands.
String KeyPath(const std::string& text) {
  const std::string quoted = "\"" + text + "\"";
  size_t pos = 0;
  String path;
  // Requiring the whole text to be used up rejects a path with a bare quote inside, where Unquote
  // would stop early. In Software\Classes the \C is no known escape, so that path is taken
  // literally.
  if (Unquote(quoted, pos, path) && pos == quoted.size()) return path;
  return UTF8ToString(text);
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// String data is UTF-16LE with a terminating NUL; anything else is stored as hex.
bool AsStoredText(const TValue& v, String& text) {
  // Whatever the text form could not give back byte for byte is refused here and goes to hex: an
  // odd size, a missing terminator or a NUL in the middle. The bytes 41 00 00 00 pass as "A", and
  // Load adds the terminator again.
  if (!IsStringType(v.Type) || v.Data.size() < 2 || v.Data.size() % 2 != 0) return false;
  size_t n = v.Data.size() / 2;
  if (v.Data[2 * (n - 1)] != 0 || v.Data[2 * (n - 1) + 1] != 0) return false;
  text.clear();
  for (size_t i = 0; i + 1 < n; ++i) {
    Char c = Char(v.Data[2 * i] | (v.Data[2 * i + 1] << 8));
    if (c == 0) return false;
    text.push_back(c);
  }
  return true;
}

// Writes a key before its subkeys, depth first. The root has an empty path and gets no section,
// while a key without values still gets its heading, so that it exists after the next load. A
// DWORD of 1 named Hidden becomes "Hidden"=4:hex:01000000.
void WriteNode(std::ostringstream& out, const TKeyNode& node, const String& path) {
  if (!path.empty()) {
    out << "[" << Escape(path) << "]\n";
    for (const TValue& v : node.Values) {
      out << "\"" << Escape(v.Name) << "\"=" << v.Type << ":";
      String text;
      if (AsStoredText(v, text)) {
        out << "\"" << Escape(text) << "\"\n";
      } else {
        out << "hex:";
        static const char digits[] = "0123456789abcdef";
        for (Byte b : v.Data) out << digits[b >> 4] << digits[b & 15];
        out << "\n";
      }
    }
  }
  for (const auto& child : node.Children)
    WriteNode(out, *child, path.empty() ? child->Name : path + u"\\" + child->Name);
}

// The file's bytes; empty when it cannot be read (a store not saved yet).
std::string ReadWholeFile(const std::string& Path) {
  std::string text;
  detail::ReadFileBytes(Path, text);
  return text;
}

// One store file and its tree. Root loads on demand and Save writes what is in memory; the class
// does no locking itself, so callers hold StoreLock.
class TRegistryFile {
 public:
  explicit TRegistryFile(const char* fileName) : FFileName(fileName) {}

  // Every access passes through Load, which may replace the tree. Node pointers from an earlier
  // call must therefore not be kept.
  TKeyNode& Root() {
    Load();
    return FRoot;
  }

  void Reset() {
    FLoaded = false;
    FRoot = TKeyNode();
  }

  // Writes the tree as it stands without loading it, so Root must have been called first; saving
  // an unloaded tree would replace the file with a bare heading. The parent folder is made before
  // the store folder because mkdir creates one level only, and an existing folder just makes it
  // fail harmlessly.
  bool Save() {
    std::ostringstream out;
    out << "ZEPHSE registry 1\n";
    WriteNode(out, FRoot, String());
    std::string folder = StringToUTF8(RegistryStoreFolder());
    std::string path = folder + FFileName;
    ::mkdir(StringToUTF8(GetUserFolder(TUserFolder::RoamingAppData)).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    return detail::ReplaceFileBytes(path, out.str(), true);
  }

 private:
  void Load() {
    std::string folder = StringToUTF8(RegistryStoreFolder());
    // The folder is compared as well, so a change of the user's configuration folder leads to a
    // fresh read.
    if (FLoaded && folder == FFolder) return;
    FRoot = TKeyNode();
    FLoaded = true;
    FFolder = folder;
    // Read whole with the system's calls: the first file stream of a process builds the C++
    // library's locale, which cost a start more than the file.
    const std::string text = ReadWholeFile(folder + FFileName);
    std::string line;
    // Null until a section heading is met, which is why the format line at the top is passed over.
    TKeyNode* current = nullptr;
    // A line that cannot be read is skipped: one damaged value must not lose the others.
    for (size_t start = 0, end = 0; start < text.size(); start = end + 1) {
      end = text.find('\n', start);
      // A last line without a newline runs to the end of the text; start then lands past it and
      // the loop stops.
      if (end == std::string::npos) end = text.size();
      line.assign(text, start, end - start);
      // Accepts files saved with Windows line ends.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (line[0] == '[' && line.back() == ']') {
        current = &FRoot;
        for (const String& part : SplitPath(KeyPath(line.substr(1, line.size() - 2)))) {
          TKeyNode* child = FindChild(current, part);
          // Parents are created as needed, so a section may come before, or without, that of its
          // parent.
          if (!child) {
            current->Children.push_back(std::make_unique<TKeyNode>());
            child = current->Children.back().get();
            child->Name = part;
          }
          current = child;
        }
        // A heading with an empty path names the root, which holds no values; the lines below it
        // are skipped until the next heading.
        if (current == &FRoot) current = nullptr;
        continue;
      }
      if (!current || line[0] != '"') continue;
      size_t pos = 0;
      TValue value;
      if (!Unquote(line, pos, value.Name) || pos >= line.size() || line[pos] != '=') continue;
      // The search starts behind the quoted name, so a colon within the name does no harm; the one
      // found ends the type number.
      size_t colon = line.find(':', pos + 1);
      if (colon == std::string::npos) continue;
      value.Type = DWORD(std::strtoul(line.c_str() + pos + 1, nullptr, 10));
      pos = colon + 1;
      // Text data starts with a quote, so this prefix cannot be confused with it.
      if (line.compare(pos, 4, "hex:") == 0) {
        pos += 4;
        // Two digits make a byte. An odd count or a bad digit drops the whole value rather than
        // keeping a shortened one.
        bool ok = (line.size() - pos) % 2 == 0;
        for (; ok && pos + 1 < line.size(); pos += 2) {
          int hi = HexDigitValue(static_cast<unsigned char>(line[pos])), lo = HexDigitValue(static_cast<unsigned char>(line[pos + 1]));
          if (hi < 0 || lo < 0) ok = false;
          else value.Data.push_back(Byte(hi * 16 + lo));
        }
        if (!ok) continue;
      } else {
        String text;
        if (!Unquote(line, pos, text)) continue;
        // Rebuilds the little-endian bytes that AsStoredText took apart: U+20AC becomes AC 20.
        for (Char c : text) {
          value.Data.push_back(Byte(c & 0xFF));
          value.Data.push_back(Byte(c >> 8));
        }
        value.Data.push_back(0);
        value.Data.push_back(0);
      }
      // When a name occurs twice in a section, the later line wins and keeps the earlier one's
      // place.
      if (TValue* existing = FindValue(current, value.Name)) *existing = std::move(value);
      else current->Values.push_back(std::move(value));
    }
  }

  const char* FFileName;
  std::string FFolder;
  bool FLoaded = false;
  TKeyNode FRoot;
};

// One lock covers both files. It is not recursive, so the exported functions take it once and the
// helpers below them never do.
std::mutex& StoreLock() {
  static std::mutex lock;
  return lock;
}

// Built on first call, so it is ready even for a caller that runs during static initialization.
// The object is never replaced, which lets open keys hold its address.
TRegistryFile& UserFile() {
  static TRegistryFile file("registry-user.txt");
  return file;
}

TRegistryFile& MachineFile() {
  static TRegistryFile file("registry-machine.txt");
  return file;
}

// An opened key: its root file and its path below it. Nodes are found again by path on every
// call, so a key deleted meanwhile simply reads as missing.
struct TOpenKey {
  TRegistryFile* File;
  std::vector<String> Path;
  REGSAM Access;
};

// Turns a handle into its store file and a full path from that file's root. The predefined roots
// are plain numbers and not addresses, so they must be ruled out before the cast. The path is a
// copy that callers may extend without changing the open key.
bool ResolveRoot(HKEY key, TRegistryFile*& file, std::vector<String>& path) {
  if (key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) {
    file = &UserFile();
    path.clear();
    // Class registrations of the user live under Software\Classes, as on the system.
    if (key == HKEY_CLASSES_ROOT) path = {u"Software", u"Classes"};
    return true;
  }
  if (key == HKEY_LOCAL_MACHINE) {
    file = &MachineFile();
    path.clear();
    return true;
  }
  if (!key) return false;
  auto* open = reinterpret_cast<TOpenKey*>(key);
  file = open->File;
  path = open->Path;
  return true;
}

// Follows path from the root and returns the last node, or the root itself for an empty path.
// Without create a missing part gives null. With create the missing parts are added in memory
// only, and the caller saves. Once one part is new all below it are too, so created tells whether
// the final key is new.
TKeyNode* Walk(TRegistryFile* file, const std::vector<String>& path, bool create, bool* created = nullptr) {
  TKeyNode* node = &file->Root();
  for (const String& part : path) {
    TKeyNode* child = FindChild(node, part);
    if (!child) {
      if (!create) return nullptr;
      node->Children.push_back(std::make_unique<TKeyNode>());
      child = node->Children.back().get();
      child->Name = part;
      if (created) *created = true;
    }
    node = child;
  }
  return node;
}

// Desktop settings that the system answers for itself when the store has no value. Without
// Value only whether it serves the name is told: some answers ask the desktop.
bool SystemValue(const std::vector<String>& path, StringView name, TValue* value) {
  // Builds the path in capitals, so one plain comparison ignores case for the whole of it.
  String joined;
  for (const String& part : path) {
    if (!joined.empty()) joined += u'\\';
    for (Char c : part) joined.push_back(FoldCase(c));
  }
  // Stores the number low byte first, as DWORD data is laid out: 2 becomes 02 00 00 00. It writes
  // through value, so each use must first rule out null.
  auto dword = [&](DWORD v) {
    value->Type = REG_DWORD;
    value->Data = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
    return true;
  };
  if (joined == u"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\THEMES\\PERSONALIZE" &&
      (SameName(name, u"AppsUseLightTheme") || SameName(name, u"SystemUsesLightTheme"))) {
    if (!value) return true;
    // The desktop's own choice first; else GTK_THEME names a variant after ":" ("Adwaita:dark");
    // without either the desktop is light.
    const TColorScheme scheme = GetDesktopAppearance().Scheme;
    // The value means "use light", so light gives 1 and dark gives 0.
    if (scheme == TColorScheme::Dark || scheme == TColorScheme::Light) return dword(scheme == TColorScheme::Light);
    String theme = GetEnvironmentVariable(u"GTK_THEME");
    for (Char& c : theme) c = FoldCase(c);
    // "Adwaita:dark" has been folded to capitals by now, so DARK is found and the answer is 0.
    return dword(theme.find(u"DARK") == String::npos ? 1 : 0);
  }
  if (joined == u"SOFTWARE\\MICROSOFT\\WINDOWS\\DWM" && SameName(name, u"AccentColor")) {
    const TDesktopAppearance appearance = GetDesktopAppearance();
    // Whether this value exists depends on the desktop, so it is asked even when the caller only
    // probes for the name.
    if (!appearance.HasAccent) return false;
    return !value || dword(0xFF000000u | appearance.Accent);  // 0xAABBGGRR
  }
  if (joined == u"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\ADVANCED" && SameName(name, u"Hidden"))
    return !value || dword(GetDesktopShowsHiddenFiles() ? 1 : 2);  // 1 shown, 2 not shown
  return false;
}

}  // namespace

// Worked out on every call, so Load can notice a change. The closing slash is needed because file
// names are appended directly.
String RegistryStoreFolder() { return GetUserFolder(TUserFolder::RoamingAppData) + u"zephse/"; }

// Open keys remain usable afterwards: they hold the file object and a path, and their next use
// loads the tree again.
void RegistryResetCache() {
  std::lock_guard guard(StoreLock());
  UserFile().Reset();
  MachineFile().Reset();
}

namespace {

// The first steps of opening a key, under the store lock: Result cleared, then the store file and
// the full path of SubKey below Root.
LSTATUS StartOpening(HKEY Root, StringView SubKey, HKEY* Result, TRegistryFile*& File, std::vector<String>& Path) {
  if (!Result) return ERROR_INVALID_PARAMETER;
  *Result = nullptr;
  if (!ResolveRoot(Root, File, Path)) return ERROR_INVALID_HANDLE;
  // SubKey is appended to the path of the key it is relative to: opening "Run" below an open
  // Software key gives Software\Run.
  for (String& part : SplitPath(SubKey)) Path.push_back(std::move(part));
  return ERROR_SUCCESS;
}

}  // namespace

// Never creates anything. The handle is allocated here and belongs to the caller until RegCloseKey
// frees it.
LSTATUS RegOpenKeyEx(HKEY Root, StringView SubKey, DWORD, REGSAM Access, HKEY* Result) {
  std::lock_guard guard(StoreLock());
  TRegistryFile* file;
  std::vector<String> path;
  if (LSTATUS status = StartOpening(Root, SubKey, Result, file, path); status != ERROR_SUCCESS) return status;
  // The desktop-settings keys exist even when the store has never written them.
  bool systemKey = SystemValue(path, u"AppsUseLightTheme", nullptr) || SystemValue(path, u"Hidden", nullptr) ||
                   SystemValue(path, u"AccentColor", nullptr);
  if (!Walk(file, path, false) && !systemKey) return ERROR_FILE_NOT_FOUND;
  *Result = reinterpret_cast<HKEY>(new TOpenKey{file, std::move(path), Access});
  return ERROR_SUCCESS;
}

// Saves only if something was added, so opening an existing key does not rewrite the file. The
// handle is allocated last, so no error path has to free it.
LSTATUS RegCreateKeyEx(HKEY Root, StringView SubKey, DWORD, REGSAM Access, HKEY* Result, DWORD* Disposition) {
  std::lock_guard guard(StoreLock());
  TRegistryFile* file;
  std::vector<String> path;
  if (LSTATUS status = StartOpening(Root, SubKey, Result, file, path); status != ERROR_SUCCESS) return status;
  bool created = false;
  Walk(file, path, true, &created);
  if (created && !file->Save()) return ERROR_CANTWRITE;
  if (Disposition) *Disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *Result = reinterpret_cast<HKEY>(new TOpenKey{file, std::move(path), Access});
  return ERROR_SUCCESS;
}

// Predefined roots were never allocated and must not reach delete. No lock is needed, as only the
// handle is freed and the tree is not touched; the handle must not be used again.
LSTATUS RegCloseKey(HKEY Key) {
  if (Key == HKEY_CURRENT_USER || Key == HKEY_LOCAL_MACHINE || Key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  if (!Key) return ERROR_INVALID_HANDLE;
  delete reinterpret_cast<TOpenKey*>(Key);
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueEx(HKEY Key, StringView Name, DWORD* Type, Byte* Data, DWORD* Size) {
  std::lock_guard guard(StoreLock());
  TRegistryFile* file;
  std::vector<String> path;
  if (!ResolveRoot(Key, file, path)) return ERROR_INVALID_HANDLE;
  TKeyNode* node = Walk(file, path, false);
  // Declared outside the branch that fills it, because value may point to it until the copy is
  // done.
  TValue system;
  const TValue* value = node ? FindValue(node, Name) : nullptr;
  // A stored value takes precedence, and the desktop is asked only when there is none. The key
  // itself need not be in the store.
  if (!value && SystemValue(path, Name, &system)) value = &system;
  if (!value) return ERROR_FILE_NOT_FOUND;
  if (Type) *Type = value->Type;
  DWORD needed = DWORD(value->Data.size());
  if (Data) {
    if (!Size) return ERROR_INVALID_PARAMETER;
    // Nothing is copied when the buffer is short. A DWORD asked for with *Size 2 sets *Size to 4,
    // and Type has been filled by then, so the caller can allocate and call again.
    if (*Size < needed) {
      *Size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(Data, value->Data.data(), needed);
  }
  if (Size) *Size = needed;
  return ERROR_SUCCESS;
}

// Replaces type and data of an existing value, which keeps its place and the spelling of its name,
// or appends a new one. The key must be in the store: one that opens only because the desktop
// answers for it gives ERROR_FILE_NOT_FOUND until RegCreateKeyEx has made it.
LSTATUS RegSetValueEx(HKEY Key, StringView Name, DWORD Type, const Byte* Data, DWORD Size) {
  if (Size && !Data) return ERROR_INVALID_PARAMETER;
  std::lock_guard guard(StoreLock());
  TRegistryFile* file;
  std::vector<String> path;
  if (!ResolveRoot(Key, file, path)) return ERROR_INVALID_HANDLE;
  if (path.empty()) return ERROR_ACCESS_DENIED;  // roots hold no values of their own
  TKeyNode* node = Walk(file, path, false);
  if (!node) return ERROR_FILE_NOT_FOUND;
  TValue* value = FindValue(node, Name);
  if (!value) {
    node->Values.push_back(TValue{String(Name), Type, {}});
    // Taken after the push, which may have moved the elements.
    value = &node->Values.back();
  }
  value->Type = Type;
  value->Data.assign(Data, Data + Size);
  return file->Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Works on stored values only. Once a stored desktop setting is gone, queries for it get the
// desktop's answer again.
LSTATUS RegDeleteValue(HKEY Key, StringView Name) {
  std::lock_guard guard(StoreLock());
  TRegistryFile* file;
  std::vector<String> path;
  if (!ResolveRoot(Key, file, path)) return ERROR_INVALID_HANDLE;
  TKeyNode* node = Walk(file, path, false);
  if (!node) return ERROR_FILE_NOT_FOUND;
  for (auto it = node->Values.begin(); it != node->Values.end(); ++it)
    if (SameName(it->Name, Name)) {
      // Erasing invalidates the iterator, so the function leaves the loop right here.
      node->Values.erase(it);
      return file->Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
    }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegDeleteKey(HKEY Root, StringView SubKey) {
  std::lock_guard guard(StoreLock());
  TRegistryFile* file;
  std::vector<String> path;
  if (!ResolveRoot(Root, file, path)) return ERROR_INVALID_HANDLE;
  std::vector<String> sub = SplitPath(SubKey);
  // A key cannot be deleted through its own handle with an empty SubKey; that also keeps the roots
  // from being removed.
  if (sub.empty()) return ERROR_INVALID_PARAMETER;
  for (String& part : sub) path.push_back(std::move(part));
  // The last part is looked up among the parent's children, since the parent owns the node. For
  // "A\B" the walk ends at A and B is searched there.
  String name = path.back();
  path.pop_back();
  TKeyNode* parent = Walk(file, path, false);
  if (!parent) return ERROR_FILE_NOT_FOUND;
  for (auto it = parent->Children.begin(); it != parent->Children.end(); ++it) {
    if (!SameName((*it)->Name, name)) continue;
    // Only subkeys block the deletion; the key's values go with it.
    if (!(*it)->Children.empty()) return ERROR_ACCESS_DENIED;
    parent->Children.erase(it);
    return file->Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
  }
  return ERROR_FILE_NOT_FOUND;
}

// Each output is optional. MaxSubKeyLen leaves out the terminator, so a buffer for RegEnumKeyEx
// needs one character more.
LSTATUS RegQueryInfoKey(HKEY Key, DWORD* SubKeys, DWORD* MaxSubKeyLen, DWORD* Values) {
  std::lock_guard guard(StoreLock());
  TRegistryFile* file;
  std::vector<String> path;
  if (!ResolveRoot(Key, file, path)) return ERROR_INVALID_HANDLE;
  TKeyNode* node = Walk(file, path, false);
  if (!node) node = &file->Root();
  // A key that is not in the store, such as one known only through the desktop settings, counts as
  // empty and not as an error.
  if (!Walk(file, path, false) && !path.empty()) {
    if (SubKeys) *SubKeys = 0;
    if (MaxSubKeyLen) *MaxSubKeyLen = 0;
    if (Values) *Values = 0;
    return ERROR_SUCCESS;
  }
  size_t longest = 0;
  for (const auto& child : node->Children) longest = std::max(longest, child->Name.size());
  if (SubKeys) *SubKeys = DWORD(node->Children.size());
  if (MaxSubKeyLen) *MaxSubKeyLen = DWORD(longest);
  if (Values) *Values = DWORD(node->Values.size());
  return ERROR_SUCCESS;
}

// Callers count Index up from 0 until ERROR_NO_MORE_ITEMS, which a missing key gives at once.
// Deleting a subkey moves the later ones down by one, so a loop that deletes should not also
// advance.
LSTATUS RegEnumKeyEx(HKEY Key, DWORD Index, Char* Name, DWORD* NameLen) {
  if (!Name || !NameLen) return ERROR_INVALID_PARAMETER;
  std::lock_guard guard(StoreLock());
  TRegistryFile* file;
  std::vector<String> path;
  if (!ResolveRoot(Key, file, path)) return ERROR_INVALID_HANDLE;
  TKeyNode* node = Walk(file, path, false);
  if (!node || Index >= node->Children.size()) return ERROR_NO_MORE_ITEMS;
  const String& name = node->Children[Index]->Name;
  // "Run" needs a capacity of 4 and reports a length of 3. On ERROR_MORE_DATA *NameLen keeps the
  // value passed in.
  if (name.size() + 1 > *NameLen) return ERROR_MORE_DATA;
  std::memcpy(Name, name.data(), name.size() * sizeof(Char));
  Name[name.size()] = 0;
  *NameLen = DWORD(name.size());
  return ERROR_SUCCESS;
}

// Lists stored values in the order they were added; settings answered by the desktop do not
// appear, although RegQueryValueEx finds them.
LSTATUS RegEnumValue(HKEY Key, DWORD Index, Char* Name, DWORD* NameLen, DWORD* Type) {
  if (!Name || !NameLen) return ERROR_INVALID_PARAMETER;
  std::lock_guard guard(StoreLock());
  TRegistryFile* file;
  std::vector<String> path;
  if (!ResolveRoot(Key, file, path)) return ERROR_INVALID_HANDLE;
  TKeyNode* node = Walk(file, path, false);
  if (!node || Index >= node->Values.size()) return ERROR_NO_MORE_ITEMS;
  const TValue& value = node->Values[Index];
  if (value.Name.size() + 1 > *NameLen) return ERROR_MORE_DATA;
  std::memcpy(Name, value.Name.data(), value.Name.size() * sizeof(Char));
  Name[value.Name.size()] = 0;
  *NameLen = DWORD(value.Name.size());
  if (Type) *Type = value.Type;
  return ERROR_SUCCESS;
}
