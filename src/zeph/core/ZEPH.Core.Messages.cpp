/*
 * Carries numbered messages to the installed hooks and wraps the common commands, property
 * accesses and events in typed functions. The wrappers go through CoreSendMessage to Send, which
 * has Deliver run on the UI thread, directly or by handing it over and waiting. Because values
 * travel by address in Param2, the sender's variable has to live until Send returns. On the
 * receiving side the parameter readers and writers ask the kernel whether such an address can be
 * used before they copy.
 */
#include "zeph/core/ZEPH.Core.Messages.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/core/ZEPH.Core.h"

// ---- memory tests --------------------------------------------------------------------------------

bool zcIsMemoryReadable(const void* Address, size_t Size) {
  if (!Address) return false;
  if (Size == 0) return true;
  // Reading our own memory through the kernel reports EFAULT instead of faulting.
  std::vector<char> scratch(std::min<size_t>(Size, 65536));
  const char* p = static_cast<const char*>(Address);
  size_t left = Size;
  while (left > 0) {
    const size_t n = std::min(left, scratch.size());
    iovec local{scratch.data(), n};
    iovec remote{const_cast<char*>(p), n};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(n)) return false;
    p += n;
    left -= n;
  }
  return true;
}

bool zcReadZeroTerminatedText(const Char* Address, size_t MaxLength, String& Text) {
  if (!Address) return false;
  // Page by page: a text that ends just before an unreadable page is still whole.
  const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  String result;
  const Char* p = Address;
  while (result.size() < MaxLength) {
    const uintptr_t pageEnd = (reinterpret_cast<uintptr_t>(p) / pageSize + 1) * pageSize;
    // Rounding up keeps n at 1 or more and takes in a unit that straddles the page end: with
    // 4096-byte pages, 5 bytes before the end give (5 + 1) / 2 = 3 units. The other limit leaves
    // room for the terminator.
    size_t n = std::min<size_t>((pageEnd - reinterpret_cast<uintptr_t>(p) + sizeof(Char) - 1) / sizeof(Char),
                                MaxLength + 1 - result.size());
    String chunk(n, Char(0));
    iovec local{chunk.data(), n * sizeof(Char)};
    iovec remote{const_cast<Char*>(p), n * sizeof(Char)};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(n * sizeof(Char))) return false;
    const size_t end = chunk.find(Char(0));
    if (end != String::npos) {
      if (result.size() + end > MaxLength) return false;
      Text = result + chunk.substr(0, end);
      return true;
    }
    result += chunk;
    p += n;
  }
  return false;
}

bool zcIsMemoryWritable(void* Address, size_t Size) {
  // Has to come first: the copy below reads the memory directly and would fault on a bad address.
  if (!zcIsMemoryReadable(Address, Size)) return false;
  // Writing the bytes back unchanged tests the page's protection.
  std::vector<char> copy(static_cast<const char*>(Address), static_cast<const char*>(Address) + Size);
  iovec local{copy.data(), Size};
  iovec remote{Address, Size};
  return process_vm_writev(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(Size);
}

// ---- dispatcher ----------------------------------------------------------------------------------

TZEPHCoreMessageDispatcher::TZEPHCoreMessageDispatcher()
    : FHooksLock(this, u"Dispatcher.Hooks"), FSendLock(this, u"Dispatcher.Send") {}

TZEPHCoreMessageDispatcher::~TZEPHCoreMessageDispatcher() = default;

// E_NOTIMPL stands for a message nobody has answered yet. Events need no answer, so 8199 starts at
// S_OK, while property 4097 and registered message 65536 start at E_NOTIMPL.
HRESULT TZEPHCoreMessageDispatcher::StartingResult(Cardinal Message) {
  return Message >= ZEPH_MSG_FIRST_EVENT && Message < ZEPH_MSG_FIRST_REGISTERED ? S_OK : E_NOTIMPL;
}

HRESULT TZEPHCoreMessageDispatcher::Deliver(Cardinal Message, Integer Param1, void* Param2) {
  // Held while the hooks run, so another thread's Hook or Unhook waits for the delivery to end. A
  // hook's own calls enter the same lock again, which therefore has to be re-entrant.
  TZCLLockGuard guard(FHooksLock);
  HRESULT result = StartingResult(Message);
  const bool isEvent = Message >= ZEPH_MSG_FIRST_EVENT && Message < ZEPH_MSG_FIRST_REGISTERED;
  // A hook may install or remove hooks while it runs: walk a snapshot and skip those gone.
  const std::vector<IPtr<IZEPHMessageHook>> hooks = FHooks;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    // Commands, properties and registered messages stop at the first hook that changes the result,
    // even to an error code; events go on.
    if (!isEvent && result != E_NOTIMPL) break;
    auto pos = std::find(FHooks.begin(), FHooks.end(), *it);
    if (pos == FHooks.end()) continue;
    try {
      (*it)->CoreMessage(Message, Param1, Param2, result);
    } catch (...) {
      // A failing hook is dropped for good; delivery goes on with the older ones.
      pos = std::find(FHooks.begin(), FHooks.end(), *it);
      // Searched again because the hook may have removed itself, or moved the list's storage,
      // before it failed.
      if (pos != FHooks.end()) FHooks.erase(pos);
    }
  }
  return result;
}

HRESULT TZEPHCoreMessageDispatcher::Send(Cardinal Message, Integer Param1, void* Param2) {
  if (IsMainThread()) return Deliver(Message, Param1, Param2);
  // Lets one background sender in at a time. As it blocks until the UI thread is done, it must not
  // hold a lock that a hook needs.
  TZCLLockGuard guard(FSendLock);
  HRESULT result = E_UNEXPECTED;
  // The captured references to the locals stay valid because true makes the call wait.
  TZCLMainThread::RunProc([&] { result = Deliver(Message, Param1, Param2); }, true);
  return result;
}

// A number is the name's position plus 65536, so names are never removed or reordered: the first
// is 65536, the second 65537. It depends on the order of registration, so look it up by name in
// each run.
Cardinal TZEPHCoreMessageDispatcher::RegisterMessage(const String& Name) {
  for (size_t i = 0; i < FNames.size(); ++i)
    if (SameText(FNames[i], Name)) return ZEPH_MSG_FIRST_REGISTERED + static_cast<Cardinal>(i);
  FNames.push_back(Name);
  return ZEPH_MSG_FIRST_REGISTERED + static_cast<Cardinal>(FNames.size() - 1);
}

HRESULT TZEPHCoreMessageDispatcher::Hook(IZEPHMessageHook* AHook) {
  try {
    TZCLLockGuard guard(FHooksLock);
    // Duplicates are kept: a hook installed twice gets an event twice and takes two Unhook calls
    // to remove.
    FHooks.emplace_back(AHook);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCoreMessageDispatcher::Unhook(IZEPHMessageHook* AHook) {
  try {
    // Declared outside the locked block so that the reference is released after the guard is gone;
    // if it is the last one, the hook's destructor doesn't run under that guard.
    IPtr<IZEPHMessageHook> removed;
    {
      TZCLLockGuard guard(FHooksLock);
      auto pos = std::find(FHooks.begin(), FHooks.end(), AHook);
      if (pos == FHooks.end()) return E_INVALIDARG;
      removed = std::move(*pos);
      FHooks.erase(pos);
    }
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

Integer TZEPHCoreMessageDispatcher::GetHookCount() {
  TZCLLockGuard guard(FHooksLock);
  return static_cast<Integer>(FHooks.size());
}

// ---- message functions ---------------------------------------------------------------------------

HRESULT CoreSendMessage(Cardinal Message, Integer Param1, void* Param2) {
  return TZEPHCore::Instance()->GetDispatcher()->Send(Message, Param1, Param2);
}

bool CoreIsCommandEnabled(Integer Command) { return CoreSendMessage(ZEPH_CMD_IS_ENABLED, Command, nullptr) == S_OK; }

bool CoreShowNotification(const String& Text, bool AutoHide) {
  String text = Text;
  return CoreSendMessage(ZEPH_CMD_SHOW_NOTIFICATION, AutoHide ? 0 : 1, text.data()) == S_OK;
}

Integer CorePropertyGetInt(Cardinal Property, Integer Default) {
  Integer value = Default;
  return CoreSendMessage(Property, 0, &value) == S_OK ? value : Default;
}

bool CorePropertyTryGetFloat(Cardinal Property, Single& Value) {
  Single value = 0;
  if (CoreSendMessage(Property, 0, &value) != S_OK) return false;
  Value = value;
  return true;
}

Single CorePropertyGetFloat(Cardinal Property, Single Default) {
  Single value = Default;
  return CorePropertyTryGetFloat(Property, value) ? value : Default;
}

bool CorePropertySetInt(Cardinal Property, Integer Value) { return CoreSendMessage(Property, 1, &Value) == S_OK; }

bool CorePropertySetFloat(Cardinal Property, Single Value) { return CoreSendMessage(Property, 1, &Value) == S_OK; }

bool CorePropertyToggle(Cardinal Property) {
  // Any nonzero value turns to 0, and 0 to -1. A property that cannot be read counts as 0, so it
  // is asked to become -1.
  return CorePropertySetInt(Property, CorePropertyGetInt(Property, 0) == 0 ? -1 : 0);
}

HRESULT CoreNotifyPropertyChangedInt(Cardinal Property, Integer Value) {
  return CoreSendMessage(ZEPH_EVENT_PROPERTY_CHANGED, static_cast<Integer>(Property), &Value);
}

HRESULT CoreNotifyPropertyChangedFloat(Cardinal Property, Single Value) {
  // Same event as for integers, so the receiver has to know from the property number whether
  // Param2 points to an Integer or a Single.
  return CoreSendMessage(ZEPH_EVENT_PROPERTY_CHANGED, static_cast<Integer>(Property), &Value);
}

Single CoreEqualizerGetBand(Integer Band) {
  Single value = 0;
  // The band goes in the upper 16 bits of Param1 and the access in the lower: band 3 is read with
  // 196608 and written with 196609. Shifting as Cardinal avoids overflow of a signed value.
  return CoreSendMessage(ZEPH_PROP_EQ_BAND, static_cast<Integer>(static_cast<Cardinal>(Band) << 16), &value) == S_OK
             ? value
             : 0;
}

bool CoreEqualizerSetBand(Integer Band, Single Value) {
  return CoreSendMessage(ZEPH_PROP_EQ_BAND, static_cast<Integer>((static_cast<Cardinal>(Band) << 16) + 1), &Value) ==
         S_OK;
}

// ---- guarded parameters --------------------------------------------------------------------------

namespace {
template <class T>
bool TryReadParam(const void* Param, T& Value, HRESULT& Result) {
  if (!Param) {
    Result = E_INVALIDARG;
    return false;
  }
  if (!zcIsMemoryReadable(Param, sizeof(T))) {
    Result = E_POINTER;
    return false;
  }
  std::memcpy(&Value, Param, sizeof(T));
  Result = S_OK;
  return true;
}

template <class T>
HRESULT WriteParam(void* Param, T Value) {
  if (!Param) return E_INVALIDARG;
  // The test writes the same bytes back, so a read-only page gives E_POINTER rather than a fault.
  if (!zcIsMemoryWritable(Param, sizeof(T))) return E_POINTER;
  std::memcpy(Param, &Value, sizeof(T));
  return S_OK;
}
}  // namespace

bool TryReadIntParam(const void* Param, Integer& Value, HRESULT& Result) { return TryReadParam(Param, Value, Result); }
bool TryReadFloatParam(const void* Param, Single& Value, HRESULT& Result) { return TryReadParam(Param, Value, Result); }

Integer ReadIntParam(const void* Param, HRESULT& Result, Integer Default) {
  Integer value = 0;
  // Default alone can't be told from a real value equal to it; Result makes the difference.
  return TryReadIntParam(Param, value, Result) ? value : Default;
}

Single ReadFloatParam(const void* Param, HRESULT& Result, Single Default) {
  Single value = 0;
  return TryReadFloatParam(Param, value, Result) ? value : Default;
}

HRESULT WriteIntParam(void* Param, Integer Value) { return WriteParam(Param, Value); }
HRESULT WriteFloatParam(void* Param, Single Value) { return WriteParam(Param, Value); }
