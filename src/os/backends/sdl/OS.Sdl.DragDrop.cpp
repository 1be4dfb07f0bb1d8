/*
 * Connects the program's drag and drop with that of other X11 programs, translating between data
 * objects and the URIs and text that the Xdnd connection carries. For a drag coming in, the
 * connection's callbacks turn the offer into a data object, kept in FIncoming, and pass it to the
 * DesktopDrag functions. For a drag going out, Over converts the program's data object into an
 * offer, and Leave or Drop ends the drag. Open must succeed first, since the other methods use
 * FConnection without checking it.
 */
#include "os/backends/sdl/OS.Sdl.DragDrop.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cctype>
#include <cstring>

#include "os/OS.Clipboard.h"
#include "os/backends/sdl/OS.Sdl.Xdnd.h"

namespace {

HGLOBAL TextBlock(const String& Text) {
  // The extra unit is the terminating zero that readers of CF_UNICODETEXT expect: "ab" takes three
  // units, 6 bytes.
  HGLOBAL block = GlobalAlloc(0, (Text.size() + 1) * sizeof(Char));
  if (auto* p = static_cast<Char*>(GlobalLock(block))) {
    std::memcpy(p, Text.c_str(), (Text.size() + 1) * sizeof(Char));
    GlobalUnlock(block);
  }
  return block;
}

// What another program offers, as a data object: its local files as a file list, its text (or
// else its URIs, one a line) as text.
IPtr<IDataObject> DataOf(const SdlXdnd::TOffer& Offer) {
  std::vector<std::pair<UINT, HGLOBAL>> formats;
  std::vector<String> files;
  String uris;
  for (const std::string& uri : Offer.Uris) {
    const std::string path = detail::XdndUriToPath(uri);
    if (!path.empty()) files.push_back(UTF8ToString(path));
    if (!uris.empty()) uris += u"\r\n";
    uris += UTF8ToString(uri);
  }
  // A file list is offered only if every URI is a local file. With one file and one web address
  // the list would silently lose the address, so both go out as text only, unless the offer has a
  // text of its own.
  if (!files.empty() && files.size() == Offer.Uris.size()) formats.emplace_back(CF_HDROP, CreateFileDropBlock(files));
  if (Offer.HasText)
    formats.emplace_back(CF_UNICODETEXT, TextBlock(UTF8ToString(Offer.Text)));
  else if (!uris.empty())
    formats.emplace_back(CF_UNICODETEXT, TextBlock(uris));
  return CreateDataObject(formats);
}

// What a drag of ours offers another program: its file list as URIs, its text.
SdlXdnd::TOffer OfferOf(IDataObject* Data) {
  SdlXdnd::TOffer offer;
  FORMATETC format;
  STGMEDIUM medium;
  format.cfFormat = CF_HDROP;
  if (Data->GetData(format, medium) == S_OK) {
    if (medium.tymed == TYMED_HGLOBAL)
      for (const String& file : ReadFileDropBlock(medium.hGlobal))
        offer.Uris.push_back(detail::XdndPathToUri(StringToUTF8(file)));
    // Each successful GetData hands over a medium that must be released, even one of a kind that
    // is not read here.
    ReleaseStgMedium(medium);
  }
  format.cfFormat = CF_UNICODETEXT;
  if (Data->GetData(format, medium) == S_OK) {
    if (medium.tymed == TYMED_HGLOBAL) {
      const auto* text = static_cast<const Char*>(GlobalLock(medium.hGlobal));
      const size_t units = GlobalSize(medium.hGlobal) / sizeof(Char);
      if (text) {
        // The block may be larger than its text or lack the terminating zero, so the scan stops at
        // whichever comes first, the zero or the end of the block.
        size_t n = 0;
        while (n < units && text[n]) ++n;
        offer.Text = StringToUTF8(StringView(text, n));
        offer.HasText = true;
        GlobalUnlock(medium.hGlobal);
      }
    }
    ReleaseStgMedium(medium);
  }
  return offer;
}

int Hex(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

namespace detail {

std::string XdndUriToPath(const std::string& Uri) {
  std::string rest;
  if (Uri.rfind("file:///", 0) == 0)
    rest = Uri.substr(7);
  else if (Uri.rfind("file://localhost/", 0) == 0)
    rest = Uri.substr(16);
  else
    return std::string();
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it is kept as an ordinary character.
    if (rest[i] == '%' && i + 2 < rest.size() && Hex(rest[i + 1]) >= 0 && Hex(rest[i + 2]) >= 0) {
      const char c = char(Hex(rest[i + 1]) * 16 + Hex(rest[i + 2]));
      // A zero byte would end the path early wherever it is used as a C string and so name another
      // file; the whole URI is refused.
      if (c == '\0') return std::string();
      path.push_back(c);
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path;
}

std::string XdndPathToUri(const std::string& Path) {
  static const char* digits = "0123456789ABCDEF";
  std::string uri = "file://";
  // The bytes are taken as unsigned, or those from 0x80 up would give a negative index into
  // digits. The slash stays as it is to separate directories, while '%' is escaped to "%25" so
  // that XdndUriToPath restores it.
  for (unsigned char c : Path) {
    if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
      uri.push_back(char(c));
    } else {
      uri.push_back('%');
      uri.push_back(digits[c >> 4]);
      uri.push_back(digits[c & 15]);
    }
  }
  return uri;
}

}  // namespace detail

std::unique_ptr<TSdlDesktopDrags> TSdlDesktopDrags::Open() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
  std::unique_ptr<TSdlDesktopDrags> drags(new TSdlDesktopDrags);
  // The callbacks keep this plain pointer. It stays valid when the unique_ptr is returned, because
  // the object itself does not move.
  TSdlDesktopDrags* self = drags.get();
  SdlXdnd::TTargetCallbacks callbacks;
  // The data is read once, at the first position, and serves the whole drag.
  callbacks.Over = [self](const SdlXdnd::TOffer& Offer, int X, int Y, unsigned Allowed) -> unsigned {
    if (!self->FIncoming) self->FIncoming = DataOf(Offer);
    return DesktopDragOver(self->FIncoming.get(), TPoint(X, Y), Allowed);
  };
  callbacks.Leave = [self] {
    self->FIncoming = nullptr;
    DesktopDragLeave();
  };
  callbacks.Drop = [self](const SdlXdnd::TOffer& Offer, int X, int Y, unsigned Allowed) -> unsigned {
    // A drop without an earlier position has nothing stored, so the data is built from the offer
    // now. FIncoming is cleared before DesktopDrop runs, while the local reference keeps the data
    // alive, and the next drag starts with a fresh read.
    IPtr<IDataObject> data = self->FIncoming ? self->FIncoming : DataOf(Offer);
    self->FIncoming = nullptr;
    return DesktopDrop(data.get(), TPoint(X, Y), Allowed);
  };
  drags->FConnection = SdlXdnd::TConnection::Open(std::move(callbacks));
  if (!drags->FConnection) return nullptr;
  InstallDesktopDragHost(self);
  return drags;
}

TSdlDesktopDrags::TSdlDesktopDrags() = default;

// Unregisters the host while FConnection still exists, so the drag layer is not left with a
// pointer to a destroyed object.
TSdlDesktopDrags::~TSdlDesktopDrags() { InstallDesktopDragHost(nullptr); }

int TSdlDesktopDrags::Fd() const { return FConnection->Fd(); }

bool TSdlDesktopDrags::Quiet() const { return FConnection->Quiet() && !FConnection->Ticking(); }

void TSdlDesktopDrags::Process() { FConnection->Process(); }

bool TSdlDesktopDrags::Pending() const { return FConnection->Pending(); }

bool TSdlDesktopDrags::Ticking() const { return FConnection->Ticking(); }

int TSdlDesktopDrags::TickMs() { return SdlXdnd::TConnection::TickMs; }

void TSdlDesktopDrags::AddWindow(SDL_Window* Window) {
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the query. The subsystem is checked because
  // info.info is a union, whose x11 part is valid only for an X11 window.
  SDL_VERSION(&info.version);
  if (Window && SDL_GetWindowWMInfo(Window, &info) && info.subsystem == SDL_SYSWM_X11)
    FConnection->AddWindow(info.info.x11.window);
}

DWORD TSdlDesktopDrags::Over(IDataObject* Data, TPoint Point, DWORD OkEffects) {
  return FConnection->DragOver(OfferOf(Data), Point.X, Point.Y, OkEffects);
}

void TSdlDesktopDrags::Leave() { FConnection->DragLeave(); }

// The data object is not needed again, since Over has already given its offer to the connection.
// The mask keeps the result within the effects the source allows.
DWORD TSdlDesktopDrags::Drop(IDataObject*, DWORD OkEffects) { return FConnection->DragDrop() & OkEffects; }
