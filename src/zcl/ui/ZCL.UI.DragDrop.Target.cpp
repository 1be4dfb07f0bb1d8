/*
 * Lets a window control receive drags. Components that name the same control share one
 * reference-counted hook, found through a global map; the hook subclasses the control's window
 * procedure and is what the window layer calls. Each drag step picks the component under the
 * mouse, sends it leave, enter, over and drop calls, and turns its answer back into an effect. The
 * data object is held from DragEnter until Cleanup, so the component's GetData, GetText, GetConfig
 * and GetFiles deliver nothing outside a drag. Drop relies on the answer stored by the DragOver
 * before it.
 */
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"

#include <algorithm>
#include <unordered_map>

#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Timers.h"
#include "rtl/RTL.Classes.Notifications.h"
#include "rtl/RTL.StringList.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Clipboard.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

DWORD DropActionToEffect(TZCLDropAction Action) {
  switch (Action) {
    case daMove:
      return DROPEFFECT_MOVE;
    case daLink:
      return DROPEFFECT_LINK;
    default:
      return DROPEFFECT_COPY;
  }
}

// Tests for equality, not for single bits, because the source may offer a mask. An offer of copy
// and move (1 | 2 = 3) equals neither move nor link and so starts as daCopy, while a plain 2 gives
// daMove.
TZCLDropAction DropEffectToAction(DWORD Effect) {
  if (Effect == DROPEFFECT_MOVE) return daMove;
  if (Effect == DROPEFFECT_LINK) return daLink;
  return daCopy;
}

// ---- TZCLDropTargetOptions ---------------------------------------------------------------------

TZCLDropTargetOptions::TZCLDropTargetOptions() : FMimeTypes(Create<TStringList>()) {}

TZCLDropTargetOptions::~TZCLDropTargetOptions() { Free(FMimeTypes); }

void TZCLDropTargetOptions::DeclareProperties(TClassDeclaration<TZCLDropTargetOptions>& D) {
  D.Property(u"AllowURLsInFiles", &TZCLDropTargetOptions::GetAllowURLsInFiles,
             &TZCLDropTargetOptions::SetAllowURLsInFiles)
      .Default(true);
  D.Property(u"ExpandShortcuts", &TZCLDropTargetOptions::GetExpandShortcuts, &TZCLDropTargetOptions::SetExpandShortcuts)
      .Default(true);
  D.Property(u"MimeTypes", &TZCLDropTargetOptions::GetMimeTypes, &TZCLDropTargetOptions::SetMimeTypes);
}

// Copies the strings; the caller keeps its own list, and the pointer held here stays the same for
// the object's lifetime.
void TZCLDropTargetOptions::SetMimeTypes(TStringList* Value) { FMimeTypes->Assign(Value); }

void TZCLDropTargetOptions::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZCLDropTargetOptions*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  FAllowURLsInFiles = source->FAllowURLsInFiles;
  FExpandShortcuts = source->FExpandShortcuts;
  FMimeTypes->Assign(source->FMimeTypes);
}

// ---- TZCLDropTarget ----------------------------------------------------------------------------

TZCLDropTarget::TZCLDropTarget(TComponent* AOwner) : TZCLComponent(AOwner), FOptions(Create<TZCLDropTargetOptions>()) {
  // Forms own one each: it need not hear of every control a skin makes.
  DeclareRemovalNotification(this);
}

TZCLDropTarget::~TZCLDropTarget() { Free(FOptions); }

void TZCLDropTarget::DeclareProperties(TClassDeclaration<TZCLDropTarget>& D) {
  D.Property(u"Target", &TZCLDropTarget::GetTarget, &TZCLDropTarget::SetTarget);
  D.Property(u"Options", &TZCLDropTarget::GetOptions, &TZCLDropTarget::SetOptions);
  D.Event(u"OnDrop", &TZCLDropTarget::OnDrop);
  D.Event(u"OnEnter", &TZCLDropTarget::OnEnter);
  D.Event(u"OnLeave", &TZCLDropTarget::OnLeave);
  D.Event(u"OnOver", &TZCLDropTarget::OnOver);
  D.Event(u"OnScroll", &TZCLDropTarget::OnScroll);
}

// Lets go of the target while the object is still whole: unregistering during a drag calls back
// into DoLeave, which runs the OnLeave event.
void TZCLDropTarget::BeforeDestruction() {
  SetTarget(nullptr);
  inherited::BeforeDestruction();
}

void TZCLDropTarget::SetTarget(TWinControl* Value) {
  if (Value == FTarget) return;
  if (FTarget) {
    // FHook is emptied before unregistering, so an OnLeave fired from there finds no drag data,
    // although FTarget is still set. The local reference keeps the hook alive until the end of
    // this block.
    IPtr<IZCLDropTargetHook> hook = std::move(FHook);
    TZCLDropTargetHookManager::Unregister(hook.get(), this);
    FTarget->RemoveFreeNotification(this);
    FTarget = nullptr;
  }
  if (Value) {
    FTarget = Value;
    FTarget->FreeNotification(this);
    FHook = TZCLDropTargetHookManager::Register(Value, this);
  }
}

void TZCLDropTarget::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The hook has to go while the control still exists, since its destructor reads and restores the
  // control's WindowProc.
  if (Operation == opRemove && AComponent == FTarget) SetTarget(nullptr);
}

TRect TZCLDropTarget::GetTargetClientRect() { return FTarget ? FTarget->GetClientRect() : TRect(); }

TPoint TZCLDropTarget::ScreenToClient(TPoint P) { return FTarget ? FTarget->ScreenToClient(P) : P; }

void TZCLDropTarget::DoEnter() {
  FIsActive = true;
  if (OnEnter) OnEnter(this);
}

void TZCLDropTarget::DoLeave() {
  FIsActive = false;
  if (OnLeave) OnLeave(this);
}

void TZCLDropTarget::DoOver(TShiftState Shift, TPoint P, String& Hint, bool& Allow, TZCLDropAction& Action) {
  const TPoint client = ScreenToClient(P);
  // Scrolling comes before the event, so OnOver sees the content as it stands after the scroll.
  // The client point stays the same.
  CheckAutoScroll(client);
  if (OnOver) OnOver(this, Shift, client, Hint, Allow, Action);
}

void TZCLDropTarget::DoDrop(TShiftState Shift, TPoint P, TZCLDropAction Action) {
  if (OnDrop) OnDrop(this, Shift, ScreenToClient(P), Action);
}

bool TZCLDropTarget::IsInTarget(TPoint P) { return GetTargetClientRect().Contains(ScreenToClient(P)); }

TStrings* TZCLDropTarget::GetMimeTypes() { return FOptions->GetMimeTypes(); }

// Called on every DoOver; scrolls by one line when the mouse is in a strip at the top or bottom
// edge, and faster in the outer half of it. With a strip of 24 and a rectangle from 0 to 200, the
// quiet part is 24 to 175; Y = 15 scrolls up slowly and Y = 10, above 24 - 12, scrolls up fast.
void TZCLDropTarget::CheckAutoScroll(TPoint C) {
  TRect r = GetAutoScrollRect();
  if (!r.Contains(C)) return;
  Integer dpi = GetComponentDPI(FTarget);
  if (dpi <= 0) dpi = GetSystemDPI();
  const Integer zone = ScaleByDPI(24, dpi);
  r.Top += zone;
  r.Bottom -= zone;
  if (C.Y >= r.Top && C.Y < r.Bottom) return;
  TMouseWheelDirection direction;
  bool fast;
  // In a rectangle lower than two strips the edges cross and the top is tested first: with height
  // 40 and a strip of 24, Y = 20 scrolls up and Y = 30 down.
  if (C.Y < r.Top) {
    direction = mwdUp;
    fast = C.Y < r.Top - zone / 2;
  } else {
    direction = mwdDown;
    fast = C.Y > r.Bottom + zone / 2;
  }
  // Milliseconds between two scrolls: 75 when fast, 300 otherwise. Calls that come sooner are
  // dropped, so the speed does not depend on how often the mouse moves.
  const DWORD interval = fast ? 300 / 4 : 300;
  const DWORD now = GetTickCount();
  if (now - FLastScrollTick < interval) return;  // unsigned: the counter's wrap-around is harmless
  FLastScrollTick = now;
  DoScroll(1, direction, C);
}

void TZCLDropTarget::DoScroll(Integer Lines, TMouseWheelDirection Direction, TPoint P) {
  bool handled = false;
  if (OnScroll) OnScroll(this, P, Lines, Direction, handled);
  // FTarget is tested after the event because a handler may have cleared it.
  if (handled || !FTarget) return;
  for (Integer i = 0; i < Lines; ++i) FTarget->Perform(WM_VSCROLL, Direction == mwdUp ? SB_LINEUP : SB_LINEDOWN, 0);
}

// On true the caller owns the medium and must pass it to ReleaseStgMedium. False covers a missing
// hook, no running drag and a format the source does not deliver.
bool TZCLDropTarget::GetData(UINT Format, STGMEDIUM& Medium) {
  Medium = STGMEDIUM();
  return FHook && FHook->GetData(Format, Medium);
}

bool TZCLDropTarget::GetText(UINT Format, String& Text) {
  Text.clear();
  STGMEDIUM medium;
  if (!GetData(Format, medium)) return false;
  Text = StgMediumToText(medium, Format);
  ReleaseStgMedium(medium);
  return true;
}

// Unicode text is preferred; CF_TEXT is asked for when that fails.
bool TZCLDropTarget::GetText(String& Text) { return GetText(CF_UNICODETEXT, Text) || GetText(CF_TEXT, Text); }

// On true the caller owns Ini; on false it is null.
bool TZCLDropTarget::GetConfig(TZCLIniFile*& Ini) {
  Ini = nullptr;
  STGMEDIUM medium;
  if (!GetData(CF_ZEPH_CONFIG(), medium)) return false;
  // Declared before the stream's holder, so the stream is freed first and the medium after it,
  // also when loading throws.
  TScopeGuard release([&] { ReleaseStgMedium(medium); });
  TStream* stream = nullptr;
  const bool ok = StgMediumToStream(medium, stream);
  if (ok) {
    TObjectHolder<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
    TObjectHolder<TStream> heldStream(stream);
    ini->LoadFromStream(stream);
    // Handed over after loading has succeeded; until then the holder would free it.
    Ini = ini.Release();
  }
  return ok;
}

// Tries the formats in a fixed order: URI list, CF_HDROP, shell ID list, then text holding URLs.
// The first of the three file formats that delivers a medium decides: if its conversion fails, the
// result is false and later formats are not tried. True does not promise a filled list, as
// ProcessFiles may delete entries.
bool TZCLDropTarget::GetFiles(TZCLStringList* List) {
  List->Clear();
  STGMEDIUM medium;
  if (GetData(CF_ZEPH_URI_LIST(), medium) || GetData(CF_HDROP, medium)) {
    TZCLStringList* files = nullptr;
    const bool ok = StgMediumToFiles(medium, files);
    ReleaseStgMedium(medium);
    if (ok) {
      List->AddStrings(files);
      Free(files);
      ProcessFiles(List);
      return true;
    }
    return false;
  }
  if (GetData(CF_SHELLIDLIST(), medium)) {
    TStream* stream = nullptr;
    TZCLStringList* files = nullptr;
    bool ok = false;
    if (StgMediumToStream(medium, stream)) {
      // The cast is unchecked: it depends on StgMediumToStream making a memory stream. The stream
      // is freed before the medium is released.
      ok = TPIDLHelper::ShellIDListToFiles(static_cast<TCustomMemoryStream*>(stream), files);
      Free(stream);
    }
    ReleaseStgMedium(medium);
    if (ok) {
      List->AddStrings(files);
      Free(files);
      ProcessFiles(List);
      return true;
    }
    return false;
  }
  String text;
  // The text as a whole must pass as a URL first; after that each line is tested by itself and the
  // others are dropped.
  if (FOptions->GetAllowURLsInFiles() && GetText(text) && zcIsURL(text)) {
    List->SetText(text);
    for (Integer i = List->GetCount() - 1; i >= 0; --i)
      if (!zcIsURL(List->GetStrings(i))) List->Delete(i);
    return true;
  }
  return false;
}

void TZCLDropTarget::ProcessFiles(TZCLStringList* List) {
  // Runs backwards so that a deletion does not shift the entries still to be visited.
  for (Integer i = List->GetCount() - 1; i >= 0; --i) {
    const String name = List->GetStrings(i);
    if (zcIsURL(name)) {
      if (!FOptions->GetAllowURLsInFiles()) List->Delete(i);
    } else if (FOptions->GetExpandShortcuts()) {
      String target;
      // A name that does not resolve as a link stays as it came.
      if (ShellResolveLink(name, target)) List->SetStrings(i, target);
    } else {
      List->SetStrings(i, zcExpandFileName(name));
    }
  }
}

// ---- TZCLDropTargetHookManager -----------------------------------------------------------------

namespace {
// Hooks by control, without owning them: a hook adds itself when constructed and removes itself
// when destroyed. The map exists while it has entries.
std::unordered_map<TWinControl*, TZCLDropTargetHook*>* GHooks = nullptr;
}  // namespace

void TZCLDropTargetHookManager::Add(TZCLDropTargetHook* Hook) {
  if (!GHooks) GHooks = new std::unordered_map<TWinControl*, TZCLDropTargetHook*>;
  (*GHooks)[Hook->GetControl()] = Hook;
}

void TZCLDropTargetHookManager::Remove(TZCLDropTargetHook* Hook) {
  if (!GHooks) return;
  auto it = GHooks->find(Hook->GetControl());
  // The entry is erased if it still belongs to this hook, so another hook registered for the same
  // control would be left alone.
  if (it != GHooks->end() && it->second == Hook) GHooks->erase(it);
  if (GHooks->empty()) {
    delete GHooks;
    GHooks = nullptr;
  }
}

TZCLDropTargetHook* TZCLDropTargetHookManager::FindHook(TWinControl* Control) {
  if (!GHooks) return nullptr;
  auto it = GHooks->find(Control);
  return it == GHooks->end() ? nullptr : it->second;
}

IPtr<IZCLDropTargetHook> TZCLDropTargetHookManager::Register(TWinControl* Control, IZCLDropTarget* Target) {
  TZCLDropTargetHook* hook = FindHook(Control);
  if (!hook) hook = Create<TZCLDropTargetHook>(Control);
  // Takes a reference before SetRegistered, so a new hook already has an owner when the window
  // layer takes its own reference.
  IPtr<IZCLDropTargetHook> result(static_cast<IZCLDropTargetHook*>(hook));
  hook->AddTarget(Target);
  hook->SetRegistered(true);
  return result;
}

void TZCLDropTargetHookManager::Unregister(IZCLDropTargetHook* Hook, IZCLDropTarget* Target) {
  if (!Hook) return;
  // Revoking the registration gives up the window layer's reference; this one keeps the hook alive
  // until the function returns.
  IPtr<IZCLDropTargetHook> keep(Hook);
  auto* hook = dynamic_cast<TZCLDropTargetHook*>(Hook);
  if (!hook) return;
  hook->RemoveTarget(Target);
  // The window layer holds the hook while it is registered; a hook that serves nobody lets go
  // of that reference so that it is freed with the last component's.
  if (hook->GetTargetCount() == 0) hook->SetRegistered(false);
}

// ---- TZCLDropTargetHook ------------------------------------------------------------------------

TZCLDropTargetHook::TZCLDropTargetHook(TWinControl* AControl) : FControl(AControl) {
  FSavedWindowProc = FControl->WindowProc;
  // Kept in a field so that the destructor can tell whether the control still has this very
  // procedure installed.
  FOwnWindowProc = TWndMethod(this, &TZCLDropTargetHook::WindowProc);
  FControl->WindowProc = FOwnWindowProc;
  TZCLDropTargetHookManager::Add(this);
}

TZCLDropTargetHook::~TZCLDropTargetHook() {
  SetRegistered(false);
  TZCLDropTargetHookManager::Remove(this);
  // Someone who subclassed the window after us keeps the chain they made.
  if (FControl->WindowProc == FOwnWindowProc) FControl->WindowProc = FSavedWindowProc;
  Free(FHintWindow);
}

void TZCLDropTargetHook::AddTarget(IZCLDropTarget* Target) {
  if (Target && std::find(FTargets.begin(), FTargets.end(), Target) == FTargets.end()) FTargets.push_back(Target);
}

void TZCLDropTargetHook::RemoveTarget(IZCLDropTarget* Target) {
  // Erased before the leave call, so the target can no longer be found if a handler leads to
  // another search.
  FTargets.erase(std::remove(FTargets.begin(), FTargets.end(), Target), FTargets.end());
  if (FCurrentTarget == Target) SetCurrentTarget(nullptr);
}

void TZCLDropTargetHook::WindowProc(TMessage& Message) {
  // The control handles the message first; registration follows the window's life, so a recreated
  // window is registered again while the hook has targets.
  FSavedWindowProc(Message);
  if (Message.Msg == WM_CREATE)
    SetRegistered(!FTargets.empty());
  else if (Message.Msg == WM_DESTROY)
    SetRegistered(false);
}

void TZCLDropTargetHook::SetRegistered(bool Value) {
  if (Value == FRegistered) return;
  if (!FControl->HandleAllocated()) {
    // Without a window there is nothing to register or revoke. The flag stays false, so the later
    // WM_CREATE is not taken for a repeat and does the registration.
    FRegistered = false;
    return;
  }
  FRegistered = Value;
  if (Value)
    RegisterDragDrop(FControl->GetHandle(), this);
  else
    RevokeDragDrop(FControl->GetHandle());
}

IZCLDropTarget* TZCLDropTargetHook::TargetAt(TPoint P) const {
  // Searches from the last added target: where two overlap, the newer one gets the drag.
  for (auto it = FTargets.rbegin(); it != FTargets.rend(); ++it)
    if ((*it)->IsInTarget(P)) return *it;
  return nullptr;
}

void TZCLDropTargetHook::SetCurrentTarget(IZCLDropTarget* Value) {
  if (Value == FCurrentTarget) return;
  IZCLDropTarget* old = FCurrentTarget;
  // Stored before the calls, so a handler that comes back here sees the new target. The old target
  // leaves before the new one enters.
  FCurrentTarget = Value;
  if (old) old->DoLeave();
  if (Value) Value->DoEnter();
}

void TZCLDropTargetHook::DragOverCore(TShiftState Shift, TPoint P, bool& Allow, TZCLDropAction& Action) {
  String hint;
  SetCurrentTarget(TargetAt(P));
  // A target that leaves Allow untouched accepts whatever was offered, because DragOver starts it
  // as true for a nonzero offer.
  if (FCurrentTarget) FCurrentTarget->DoOver(Shift, P, hint, Allow, Action);
  if (!FCurrentTarget || !Allow) {
    Allow = false;
    hint.clear();
  }
  ShowHint(hint);
}

void TZCLDropTargetHook::ShowHint(const String& Hint) {
  if (Hint.empty()) {
    Free(FHintWindow);
    FHintWindow = nullptr;
    return;
  }
  if (!FHintWindow) FHintWindow = Create<TZCLHintWindow>(static_cast<TComponent*>(nullptr));
  TPoint p;
  GetCursorPos(p);
  // Moves the hint clear of the pointer by a full cursor size: a pointer at 100, 100 with a 32 by
  // 32 cursor puts it at 132, 132.
  p.Offset(GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR));
  FHintWindow->ShowAtPoint(Hint, p);
}

HRESULT TZCLDropTargetHook::DragEnter(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD* Effect) {
  // Stored first, since the enter and over events run inside the next call and may read the data.
  FDataObject = IPtr<IDataObject>(Data);
  // The window layer asks again only when the mouse moves: the target agrees on entering.
  return DragOver(KeyState, Point, Effect);
}

HRESULT TZCLDropTargetHook::DragOver(DWORD KeyState, TPoint Point, DWORD* Effect) {
  // Effect carries the source's allowed effects in and the chosen one out. For an offer of 3 the
  // action starts as daCopy; a handler that changes it to daMove makes the result 2. A null
  // pointer counts as no offer, and the drag is refused.
  const DWORD offered = Effect ? *Effect : 0;
  bool allow = offered != 0;
  TZCLDropAction action = DropEffectToAction(offered);
  DragOverCore(KeysToShiftState(KeyState), Point, allow, action);
  FAgreedAllow = allow;
  FAgreedAction = action;
  if (Effect) *Effect = allow ? DropActionToEffect(action) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT TZCLDropTargetHook::DragLeave() {
  Cleanup();
  return S_OK;
}

HRESULT TZCLDropTargetHook::Drop(IDataObject*, DWORD KeyState, TPoint Point, DWORD* Effect) {
  // The drop delivers what the last DragOver agreed, and tells the source exactly that effect,
  // so that a source never takes a copy for a move.
  const DWORD offered = Effect ? *Effect : 0;
  const DWORD agreed = DropActionToEffect(FAgreedAction);
  DWORD result = DROPEFFECT_NONE;
  // The agreed effect must be among those offered now: an agreed move (2) passes an offer of 3, as
  // 3 & 2 = 2, but not an offer of 1, and then the source is told DROPEFFECT_NONE.
  if (FDataObject && offered != 0 && FAgreedAllow && (offered & agreed)) {
    ShowHint(String());
    // The target is the one from the last DragOver; it is null if that component was removed
    // since.
    if (FCurrentTarget) {
      FCurrentTarget->DoDrop(KeysToShiftState(KeyState), Point, FAgreedAction);
      result = agreed;
    }
  }
  if (Effect) *Effect = result;
  Cleanup();
  return S_OK;
}

void TZCLDropTargetHook::Cleanup() {
  ShowHint(String());
  // Leaving comes before the data is let go, so OnLeave can still read it. It also follows a drop,
  // so a target gets DoLeave after DoDrop.
  SetCurrentTarget(nullptr);
  FDataObject.reset();
  FAgreedAllow = false;
  FAgreedAction = daCopy;
}

bool TZCLDropTargetHook::GetData(UINT Format, STGMEDIUM& Medium) {
  Medium = STGMEDIUM();
  if (!FDataObject) return false;
  if (FDataObject->GetData(MakeFormatEtc(Format), Medium) != S_OK) return false;
  // A source may report success with an empty medium; that counts as no data.
  if (Medium.tymed == TYMED_NULL) return false;
  return true;
}

bool TZCLDropTargetHook::HasData(UINT Format) {
  return FDataObject && FDataObject->QueryGetData(MakeFormatEtc(Format)) == S_OK;
}

void RegisterDropTargetClasses() {
  RegisterPropertiesLazily<TZCLDropTargetOptions>();
  RegisterPropertiesLazily<TZCLDropTarget>();
  RegisterClasses({TZCLDropTarget::StaticClass()});
}
