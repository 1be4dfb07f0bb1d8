/*
 * Carries a drag from its source to the drop target registered for the window under the pointer.
 * DoDragDrop runs DragLoop on the UI thread, which turns input messages into enter, over, leave
 * and drop calls, and passes the drag to the desktop host where the program has no window. Drags
 * from other programs come in through the DesktopDrag functions, which keep their current target
 * between calls. Both directions look targets up with TargetAt in one map under a lock. The stream
 * adapter and the simple data object supply the data that is passed along.
 */
#include "os/OS.DragDrop.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "os/OS.Input.h"
#include "os/OS.Messages.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Threads.h"

namespace {

// Stream adapter --------------------------------------------------------------------------------
class TStreamAdapter : public TInterfacedObject, public IStream {
  RTL_INTERFACES(TInterfacedObject, IStream)
 public:
  // With Owned false the caller must keep the stream alive as long as the adapter.
  TStreamAdapter(TStream* Stream, bool Owned) : FStream(Stream), FOwned(Owned) {}
  ~TStreamAdapter() override {
    if (FOwned) Free(FStream);
  }
  // Exceptions of the stream become E_FAIL here, as callers of the interface expect result codes.
  // A short read is no error: 10 bytes asked and 4 left gives Done = 4 and S_FALSE.
  HRESULT Read(void* Buffer, UINT Count, UINT* Done) override {
    try {
      Integer n = FStream->Read(Buffer, Integer(Count));
      if (Done) *Done = UINT(n);
      return UINT(n) == Count ? S_OK : S_FALSE;
    } catch (...) {
      return E_FAIL;
    }
  }
  // Unlike a short read, a short write is a failure, though Done still tells how much was written.
  HRESULT Write(const void* Buffer, UINT Count, UINT* Done) override {
    try {
      Integer n = FStream->Write(Buffer, Integer(Count));
      if (Done) *Done = UINT(n);
      return UINT(n) == Count ? S_OK : E_FAIL;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT Seek(Int64 Move, DWORD Origin, UInt64* NewPosition) override {
    if (Origin > STREAM_SEEK_END) return E_INVALIDARG;
    try {
      // The cast needs TSeekOrigin to number start, current and end as STREAM_SEEK_* does: 0, 1,
      // 2. Larger values were refused above.
      Int64 position = FStream->Seek(Move, static_cast<TSeekOrigin>(Origin));
      if (NewPosition) *NewPosition = UInt64(position);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT GetSize(UInt64* Size) override {
    if (!Size) return E_POINTER;
    try {
      *Size = UInt64(FStream->GetSize());
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  TStream* FStream;
  bool FOwned;
};

// Data object over global-memory formats -------------------------------------------------------
HGLOBAL CopyBlock(HGLOBAL source) {
  size_t size = GlobalSize(source);
  HGLOBAL copy = GlobalAlloc(GHND, size);
  if (!copy) return nullptr;
  if (size) std::memcpy(GlobalLock(copy), GlobalLock(source), size);
  GlobalUnlock(copy);
  GlobalUnlock(source);
  return copy;
}

class TFormatEnum : public TInterfacedObject, public IEnumFORMATETC {
  RTL_INTERFACES(TInterfacedObject, IEnumFORMATETC)
 public:
  TFormatEnum(std::vector<FORMATETC> Formats, size_t Index) : FFormats(std::move(Formats)), FIndex(Index) {}
  // Hands out what is left and moves on. With 2 formats left and Count 3, it copies 2, sets
  // Fetched to 2 and returns S_FALSE.
  HRESULT Next(UINT Count, FORMATETC* Formats, UINT* Fetched) override {
    UINT n = 0;
    while (n < Count && FIndex < FFormats.size()) Formats[n++] = FFormats[FIndex++];
    if (Fetched) *Fetched = n;
    return n == Count ? S_OK : S_FALSE;
  }
  HRESULT Skip(UINT Count) override {
    bool beyond = FIndex + Count > FFormats.size();
    // The position stops at the end: with 2 formats, position 1 and Count 3, it becomes 2 and the
    // result is S_FALSE.
    FIndex = std::min(FFormats.size(), FIndex + Count);
    return beyond ? S_FALSE : S_OK;
  }
  HRESULT Reset() override {
    FIndex = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC** Enum) override {
    if (!Enum) return E_POINTER;
    // The clone gets its own list and starts at the current position, not at the beginning; detach
    // passes its reference to the caller.
    IPtr<IEnumFORMATETC> clone = Create<TFormatEnum>(FFormats, FIndex);
    *Enum = clone.detach();
    return S_OK;
  }

 private:
  std::vector<FORMATETC> FFormats;
  size_t FIndex;
};

class TSimpleDataObject : public TInterfacedObject, public IDataObject {
  RTL_INTERFACES(TInterfacedObject, IDataObject)
 public:
  // Copies the list of handles, not the blocks. The object owns the blocks from here on and frees
  // them in its destructor, so the caller must not.
  explicit TSimpleDataObject(const std::vector<std::pair<UINT, HGLOBAL>>& Formats) : FFormats(Formats) {}
  ~TSimpleDataObject() override {
    for (auto& [format, block] : FFormats) GlobalFree(block);
  }
  HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override {
    // The medium is overwritten without being released, so it must not hold anything on entry.
    Medium = STGMEDIUM();
    // Asking QueryGetData first gives the caller the precise reason for a refusal, wrong format or
    // wrong medium.
    HRESULT hr = QueryGetData(Format);
    if (hr != S_OK) return hr;
    for (auto& [format, block] : FFormats)
      if (format == Format.cfFormat) {
        Medium.tymed = TYMED_HGLOBAL;
        Medium.hGlobal = CopyBlock(block);
        return Medium.hGlobal ? S_OK : E_OUTOFMEMORY;
      }
    return DV_E_FORMATETC;
  }
  HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
  HRESULT QueryGetData(const FORMATETC& Format) override {
    if (Format.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    // tymed is a set of bits: a caller that accepts global memory among other media is served too.
    if (!(Format.tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    for (auto& [format, block] : FFormats)
      if (format == Format.cfFormat) return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(const FORMATETC& In, FORMATETC& Out) override {
    Out = In;
    Out.ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(const FORMATETC&, STGMEDIUM& Medium, BOOL Release) override {
    if (Release) ReleaseStgMedium(Medium);
    return E_NOTIMPL;
  }
  HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) override {
    if (!Enum) return E_POINTER;
    *Enum = nullptr;
    if (Direction != DATADIR_GET || FFormats.empty()) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (auto& [format, block] : FFormats) {
      // The defaults of FORMATETC (content aspect, global memory) are just what QueryGetData
      // accepts, so an enumerated format can go straight to GetData.
      FORMATETC f;
      f.cfFormat = format;
      formats.push_back(f);
    }
    IPtr<IEnumFORMATETC> e = Create<TFormatEnum>(std::move(formats), 0);
    *Enum = e.detach();
    return S_OK;
  }

 private:
  std::vector<std::pair<UINT, HGLOBAL>> FFormats;
};

// Registered targets ----------------------------------------------------------------------------
std::mutex GTargetsLock;
std::map<HWND, IPtr<IDropTarget>>& Targets() {
  // Allocated once and never deleted, so that no target is released while static objects are being
  // destroyed at exit.
  static auto* targets = new std::map<HWND, IPtr<IDropTarget>>;
  return *targets;
}

// The target of the window at a screen point: the window's own or that of its nearest ancestor.
IPtr<IDropTarget> TargetAt(TPoint point, HWND& window) {
  std::lock_guard guard(GTargetsLock);
  auto& targets = Targets();
  for (auto it = targets.begin(); it != targets.end();)
    it = IsWindow(it->first) ? std::next(it) : targets.erase(it);  // windows destroyed meanwhile
  // With a button on a panel on a form and a target for the form alone, the walk goes button,
  // panel, form, and window becomes the form. The returned reference keeps the target alive after
  // the lock is gone, even if it is revoked meanwhile.
  for (HWND w = WindowFromPoint(point); w; w = GetParent(w)) {
    auto it = targets.find(w);
    if (it != targets.end()) {
      window = w;
      return it->second;
    }
  }
  window = nullptr;
  return {};
}

DWORD ModifierKeys() {
  DWORD keys = 0;
  // A negative key state means that the key is down.
  if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
  return keys;
}

DWORD CurrentKeys() {
  DWORD keys = ModifierKeys();
  if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
  return keys;
}

std::atomic<TDesktopDragHost*> GDesktopHost{nullptr};

// Modal loop of a drag. In every round the source is asked first whether to go on, then one
// message is taken; mouse and modifier changes go through track, which keeps target, effect and
// outside in step.
HRESULT DragLoop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effectOut) {
  DWORD keys = CurrentKeys();
  bool escape = false;
  TPoint point;
  GetCursorPos(point);
  HWND targetWindow = nullptr;
  IPtr<IDropTarget> target;
  DWORD effect = DROPEFFECT_NONE;
  // Read once, so that the whole drag talks to the same host, even if another is installed
  // meanwhile.
  TDesktopDragHost* const desktop = GDesktopHost.load();
  bool outside = false;  // over another program's window, through the desktop host

  // Brings the target up to date with point and keys and tells the source the resulting effect. A
  // target that refuses DragEnter stays the current one: it still gets DragOver, and DragLeave at
  // the end.
  auto track = [&] {
    HWND window = nullptr;
    IPtr<IDropTarget> now = TargetAt(point, window);
    // A window of the program without a target is not "outside": it takes the normal path below
    // and yields no effect. The desktop host is asked when there is no window of ours at the
    // point.
    if (desktop && !window && !WindowFromPoint(point)) {
      if (target) target->DragLeave();
      target = nullptr;
      // Cleared so that coming back to the same window counts as a new DragEnter.
      targetWindow = nullptr;
      outside = true;
      effect = desktop->Over(data, point, okEffects) & okEffects;
      source->GiveFeedback(effect);
      return;
    }
    if (outside) {
      desktop->Leave();
      outside = false;
    }
    if (window != targetWindow) {
      if (target) target->DragLeave();
      target = now;
      targetWindow = window;
      // The target receives the allowed effects and narrows them, so the variable is refilled
      // before each call.
      effect = okEffects;
      if (target && target->DragEnter(data, keys, point, &effect) != S_OK) effect = DROPEFFECT_NONE;
    } else if (target) {
      effect = okEffects;
      if (target->DragOver(keys, point, &effect) != S_OK) effect = DROPEFFECT_NONE;
    }
    if (!target) effect = DROPEFFECT_NONE;
    // Drops effects the source did not allow but keeps the scroll flag. With copy and move allowed
    // (3), an answer of scroll, copy and link (0x80000005) becomes 0x80000001.
    effect &= okEffects | DROPEFFECT_SCROLL;
    source->GiveFeedback(effect);
  };

  auto finish = [&](HRESULT result, DWORD chosen) {
    if (effectOut) *effectOut = chosen;
    return result;
  };

  // Done before the first question, so that a source that drops at once already has a target and
  // an effect.
  track();
  for (;;) {
    HRESULT answer = source->QueryContinueDrag(escape, keys);
    if (answer == DRAGDROP_S_DROP) {
      if (outside) {
        // The other program may not have answered the last move yet: the host decides.
        const DWORD chosen = desktop->Drop(data, okEffects) & okEffects;
        return finish(chosen ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL, chosen);
      }
      // The scroll flag alone is no acceptance: 0x80000000 without it is 0, and the target gets
      // DragLeave instead of Drop.
      if (target && (effect & ~DROPEFFECT_SCROLL) != DROPEFFECT_NONE) {
        DWORD chosen = okEffects;
        // A drop that the target fails still ends as DRAGDROP_S_DROP, but with no effect.
        if (target->Drop(data, keys, point, &chosen) != S_OK) chosen = DROPEFFECT_NONE;
        return finish(DRAGDROP_S_DROP, chosen & okEffects);
      }
      if (target) target->DragLeave();
      return finish(DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
    }
    // Besides a cancel, other codes such as errors from the source end the drag too, and reach the
    // caller unchanged.
    if (answer != S_OK) {
      if (target) target->DragLeave();
      if (outside) desktop->Leave();
      return finish(answer == DRAGDROP_S_CANCEL ? DRAGDROP_S_CANCEL : answer, DROPEFFECT_NONE);
    }
    MSG msg;
    if (!PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
      // Sleeps until there is input instead of spinning; the source is then asked again.
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The loop above ours must see the quit too.
      PostQuitMessage(int(msg.wParam));
      if (target) target->DragLeave();
      if (outside) desktop->Leave();
      return finish(DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
    }
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
      // Buttons, Shift and Ctrl come from the message, so they fit the moment of the event. The
      // mask also cuts off the wheel distance in the high word. Alt is not among the bits taken
      // from the message and is read from the keyboard.
      keys = DWORD(msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL)) |
             (ModifierKeys() & MK_ALT);
      TPoint p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      if (msg.message == WM_MOUSEWHEEL || msg.message == WM_MOUSEHWHEEL) p = msg.pt;  // already screen
      else if (msg.hwnd) ClientToScreen(msg.hwnd, p);
      point = p;
      // Button messages are tracked too, so target and effect are current when the source learns
      // of a release and answers with a drop.
      track();
    } else if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
      // Stays set once pressed, so the source sees it at the next question.
      if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) escape = true;
      DWORD buttons = keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
      DWORD modifiers = ModifierKeys();
      // Tracks when a modifier has really changed, not at key repeats. With the left button held,
      // pressing Ctrl turns MK_LBUTTON into MK_LBUTTON and MK_CONTROL, and the target can switch
      // from move to copy without a mouse move.
      if ((keys & ~buttons) != modifiers) {
        keys = buttons | modifiers;
        track();
      }
    } else {
      // Painting, timers and other messages still reach their windows during the drag.
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }
}

}  // namespace

IPtr<IStream> CreateStreamAdapter(TStream* Stream, bool Owned) {
  if (!Stream) return {};
  return IPtr<IStream>(Create<TStreamAdapter>(Stream, Owned));
}

void ReleaseStgMedium(STGMEDIUM& Medium) {
  // With pUnkForRelease set, the block belongs to that object, and releasing the object below
  // takes its place. Resetting the medium at the end makes a second call harmless.
  if (Medium.tymed == TYMED_HGLOBAL && Medium.hGlobal && !Medium.pUnkForRelease) GlobalFree(Medium.hGlobal);
  if (Medium.tymed == TYMED_ISTREAM && Medium.pstm) Medium.pstm->_Release();
  if (Medium.pUnkForRelease) Medium.pUnkForRelease->_Release();
  Medium = STGMEDIUM();
}

// There is nothing to set up per thread, so this succeeds without keeping a count.
HRESULT OleInitialize(void*) { return S_OK; }
void OleUninitialize() {}

HRESULT RegisterDragDrop(HWND Window, IDropTarget* Target) {
  if (!IsWindow(Window)) return E_HANDLE;
  if (!Target) return E_INVALIDARG;
  std::lock_guard guard(GTargetsLock);
  auto& targets = Targets();
  auto it = targets.find(Window);
  // A second target does not replace the first; the window has to be revoked before it can be
  // registered again.
  if (it != targets.end()) return DRAGDROP_E_ALREADYREGISTERED;
  targets[Window] = IPtr<IDropTarget>(Target);
  return S_OK;
}

HRESULT RevokeDragDrop(HWND Window) {
  IPtr<IDropTarget> released;  // released outside the lock: a target may do anything when freed
  {
    std::lock_guard guard(GTargetsLock);
    auto& targets = Targets();
    auto it = targets.find(Window);
    if (it == targets.end()) return DRAGDROP_E_NOTREGISTERED;
    released = std::move(it->second);
    targets.erase(it);
  }
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD OkEffects, DWORD* Effect) {
  // Set before the checks, so that a caller ignoring the result finds no effect after a failure.
  if (Effect) *Effect = DROPEFFECT_NONE;
  if (!Data || !Source) return E_INVALIDARG;
  if (GetCurrentThreadId() == GetUiThreadId()) return DragLoop(Data, Source, OkEffects, Effect);
  HRESULT result = E_UNEXPECTED;
  // Synchronize waits for the loop to end, which keeps the captured references valid. E_UNEXPECTED
  // remains if the loop never ran.
  TThread::Synchronize(nullptr, [&] { result = DragLoop(Data, Source, OkEffects, Effect); });
  return result;
}

IPtr<IDataObject> CreateDataObject(const std::vector<std::pair<UINT, HGLOBAL>>& Formats) {
  return IPtr<IDataObject>(Create<TSimpleDataObject>(Formats));
}

DWORD DropFilesFromDesktop(const std::vector<String>& Files, TPoint ScreenPoint) {
  if (Files.empty()) return DROPEFFECT_NONE;
  HWND window = nullptr;
  IPtr<IDropTarget> target = TargetAt(ScreenPoint, window);
  if (!target) return DROPEFFECT_NONE;
  // The data object owns the new block and frees it when its last reference goes, at the latest
  // after the drop.
  IPtr<IDataObject> data = CreateDataObject({{CF_HDROP, CreateFileDropBlock(Files)}});
  const DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  DWORD effect = allowed;
  // The target must be entered before a drop. If it refuses or leaves no permitted effect,
  // DragLeave closes the visit; after a Drop no DragLeave follows.
  if (target->DragEnter(data.get(), 0, ScreenPoint, &effect) != S_OK || !(effect & allowed)) {
    target->DragLeave();
    return DROPEFFECT_NONE;
  }
  effect = allowed;
  if (target->Drop(data.get(), 0, ScreenPoint, &effect) != S_OK) return DROPEFFECT_NONE;
  return effect & allowed;
}

void InstallDesktopDragHost(TDesktopDragHost* Host) { GDesktopHost = Host; }

namespace {

// The drag of another program in progress over our windows: the target it is over.
struct TDesktopDrag {
  HWND Window = nullptr;
  IPtr<IDropTarget> Target;
};
TDesktopDrag& DesktopDrag() {
  static auto* drag = new TDesktopDrag;  // UI thread only
  return *drag;
}

}  // namespace

DWORD DesktopDragOver(IDataObject* Data, TPoint Point, DWORD Allowed) {
  TDesktopDrag& d = DesktopDrag();
  HWND window = nullptr;
  IPtr<IDropTarget> now = TargetAt(Point, window);
  // The button was pressed in the other program, so the left button is reported as held whatever
  // our own key state says.
  const DWORD keys = CurrentKeys() | MK_LBUTTON;
  DWORD effect = Allowed;
  if (window != d.Window) {
    if (d.Target) d.Target->DragLeave();
    d.Target = now;
    d.Window = window;
    if (d.Target && d.Target->DragEnter(Data, keys, Point, &effect) != S_OK) effect = DROPEFFECT_NONE;
  } else if (d.Target) {
    if (d.Target->DragOver(keys, Point, &effect) != S_OK) effect = DROPEFFECT_NONE;
  }
  if (!d.Target) effect = DROPEFFECT_NONE;
  return effect & (Allowed | DROPEFFECT_SCROLL);
}

void DesktopDragLeave() {
  TDesktopDrag& d = DesktopDrag();
  // The state is emptied before the target is called, so that a target which calls back in finds
  // no drag in progress.
  IPtr<IDropTarget> target = std::move(d.Target);
  d = TDesktopDrag();
  if (target) target->DragLeave();
}

DWORD DesktopDrop(IDataObject* Data, TPoint Point, DWORD Allowed) {
  // Enters or moves over the window at the drop point first, so that the target is right even if
  // no move was reported there. The mask removes the scroll flag, which is no acceptance.
  const DWORD accepted = DesktopDragOver(Data, Point, Allowed) & Allowed;
  TDesktopDrag& d = DesktopDrag();
  IPtr<IDropTarget> target = std::move(d.Target);
  d = TDesktopDrag();
  if (!target) return DROPEFFECT_NONE;
  if (accepted == DROPEFFECT_NONE) {
    target->DragLeave();
    return DROPEFFECT_NONE;
  }
  DWORD effect = Allowed;
  if (target->Drop(Data, CurrentKeys(), Point, &effect) != S_OK) return DROPEFFECT_NONE;
  return effect & Allowed;
}
