/*
 * Puts a native memo inside a container that draws the frame and shows its own scroll bars. The
 * memo window keeps the real scroll state while its non-client area is suppressed. SyncScrollBars
 * copies that state to the container's bars, and Scroll carries a move of a bar back to the memo
 * as a scroll message, with FSyncLock keeping the two from feeding each other. InnerWndProc
 * watches the memo's messages for changes that call for a new sync. TZCLMemo creates the memo and
 * hooks it after construction, and unhooks it before destruction.
 */
#include "zcl/ui/controls/ZCL.UI.Memo.h"

#include "os/OS.ScrollBars.h"
#include "os/OS.Windows.h"
#include "vcl/VCL.Messages.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"

// ---- style ------------------------------------------------------------------------------------

void TZCLCustomMemoContainerStyle::DrawBorder(TCanvas* Canvas, const TRect& R, TZCLBorders Borders) {
  // Focus selects the border colour and the enabled state selects the content colour. A style
  // owned by something other than a memo container falls back to the inherited border.
  auto* owner = dynamic_cast<TZCLCustomMemoContainer*>(GetStyleOwner());
  if (!owner) return inherited::DrawBorder(Canvas, R, Borders);
  TZCLStyleEdit* edit = owner->GetStyle();
  DrawDoubleFrame(Canvas, R, edit->GetBorderColor(owner->Focused()), edit->GetContentColor(owner->GetEnabled()),
                  Borders);
}

// ---- container --------------------------------------------------------------------------------

TZCLCustomMemoContainer::TZCLCustomMemoContainer(TComponent* AOwner) : TZCLCustomScrollingControl(AOwner) {}

TZCLCustomMemoContainer::~TZCLCustomMemoContainer() { Free(FStyle); }

void TZCLCustomMemoContainer::AfterConstruction() {
  // The style is created before the inherited step because DrawBorder and UpdateInnerControl use
  // FStyle without a null check.
  FStyle = Create<TZCLStyleEdit>(static_cast<TObject*>(this));
  inherited::AfterConstruction();
}

TZCLScrollBoxStyle* TZCLCustomMemoContainer::CreateStyle() {
  return Create<TZCLCustomMemoContainerStyle>(static_cast<TObject*>(this));
}

void TZCLCustomMemoContainer::AlignScrollBars(const TRect& R) {
  // Without an inner control both bars are hidden. Visibility is settled before the sync, which
  // disables hidden bars, and before the inherited layout.
  const TScrollStyle bars = FInnerControl ? GetScrollBars() : ssNone;
  GetHorzScrollBar()->SetVisible(bars == ssHorizontal || bars == ssBoth);
  GetVertScrollBar()->SetVisible(bars == ssVertical || bars == ssBoth);
  SyncScrollBars();
  inherited::AlignScrollBars(R);
}

void TZCLCustomMemoContainer::SyncScrollBars() {
  // While Scroll holds the lock the bars must keep the position being applied. The method can also
  // be called before the bars exist.
  if (FSyncLock || !GetHorzScrollBar() || !GetVertScrollBar()) return;
  for (TZCLInnerScrollBar* bar : {GetHorzScrollBar(), GetVertScrollBar()}) {
    const bool vertical = bar == GetVertScrollBar();
    if (FInnerControl && FInnerControl->HandleAllocated() && bar->GetVisible()) {
      const HWND window = FInnerControl->GetHandle();
      SCROLLBARINFO barInfo;
      GetScrollBarInfo(window, vertical ? OBJID_VSCROLL : OBJID_HSCROLL, barInfo);
      SCROLLINFO info;
      info.fMask = SIF_ALL;
      GetScrollInfo(window, vertical ? SB_VERT : SB_HORZ, info);
      bar->SetScrollParams(info.nMin, info.nMax, info.nPos, Integer(info.nPage), true);
      bar->SetTag(bar->GetPosition());
      // nMax is inclusive, so with nMin = 0 a bar is enabled once the content exceeds a page: 21
      // lines (nMax = 20) on a page of 20 enable it, 20 lines (nMax = 19) don't. A bar the window
      // reports as unavailable is disabled as well.
      bar->SetEnabled(info.nMax >= Integer(info.nPage) && !(barInfo.rgstate[0] & STATE_SYSTEM_UNAVAILABLE));
    } else {
      bar->SetEnabled(false);
    }
  }
}

void TZCLCustomMemoContainer::Scroll(TObject* Sender, TScrollCode Code, Integer& Position) {
  if (!FInnerControl || !FInnerControl->HandleAllocated()) return;
  const bool vertical = Sender == GetVertScrollBar();
  const HWND window = FInnerControl->GetHandle();
  const int bar = vertical ? SB_VERT : SB_HORZ;
  // SendMessage returns after the memo has handled the scroll, and on the way InnerWndProc asks
  // for a sync. The lock turns that sync into a no-op; it is released on the exception path too,
  // or the bars would stop following the memo.
  FSyncLock = true;
  try {
    SetScrollPos(window, bar, Position, false);
    // A line step of the vertical bar is one text line of the memo, not the bar's small change.
    const bool lineStep = vertical && (Code == scLineUp || Code == scLineDown);
    // The cast relies on TScrollCode having the same order as the SB_ codes. The position goes in
    // the upper word, so scPosition (4) at 300 gives 4 | 300 << 16; that word holds 16 bits, while
    // SetScrollPos above receives the full value.
    const WPARAM wparam = lineStep ? WPARAM(Code) : WPARAM(Code) | (WPARAM(Word(Position)) << 16);
    SendMessage(window, vertical ? WM_VSCROLL : WM_HSCROLL, wparam, 0);
    // Position is an in-out argument: the caller gets back where the memo really stopped. During
    // tracking it is left alone, so it stays at the value the drag supplied.
    if (Code != scTrack) Position = GetScrollPos(window, bar);
  } catch (...) {
    FSyncLock = false;
    throw;
  }
  FSyncLock = false;
  // A drag repaints at once and leaves the bars as they are. Other codes sync them, which has to
  // come after the lock is released, since SyncScrollBars returns immediately while it is set.
  if (Code == scTrack)
    Update();
  else
    SyncScrollBars();
}

void TZCLCustomMemoContainer::UpdateInnerControlBounds() {
  inherited::UpdateInnerControlBounds();
  // A new size changes how much text fits on a page, and so the page size and enabled state of the
  // bars.
  SyncScrollBars();
}

void TZCLCustomMemoContainer::UpdateInnerControl() {
  inherited::UpdateInnerControl();
  if (!FInnerControl) return;
  FInnerControl->SetAlign(alClient);
  // Both colours depend on the enabled state, so this has to run again when that state changes.
  FInnerControl->SetColor(FStyle->GetContentColor(GetEnabled()));
  FInnerControl->GetFont()->SetColor(FStyle->GetTextColor(GetEnabled()));
}

void TZCLCustomMemoContainer::InnerWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      // The inner memo has no frame and no bars of its own.
      Message.Result = 0;
      return;
    case WM_NCHITTEST:
      // At design time HTTRANSPARENT passes the mouse on to the container beneath. Otherwise every
      // point counts as client area, as there is no frame or bar to hit.
      Message.Result = GetComponentState().Contains(csDesigning) ? HTTRANSPARENT : HTCLIENT;
      return;
    case CN_COMMAND:
      // The edit control's notification code is in the high word. After this switch the message
      // still goes on to the inherited handler.
      switch (HIWORD(Message.WParam)) {
        case EN_CHANGE:
          Changed();
          SyncScrollBars();
          break;
        case EN_HSCROLL:
        case EN_VSCROLL:
          SyncScrollBars();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  inherited::InnerWndProc(Message);
  switch (Message.Msg) {
    case WM_WINDOWPOSCHANGED:
    case WM_HSCROLL:
    case WM_VSCROLL:
      // These messages are handled after the inherited call, when the memo already has its new
      // size or scroll position. A component being destroyed is left alone.
      if (!GetComponentState().Contains(csDestroying)) {
        SyncScrollBars();
        RecalcFrame();
      }
      break;
    default:
      break;
  }
}

void TZCLCustomMemoContainer::FocusChanged() {
  inherited::FocusChanged();
  // The border colour depends on focus, so the frame has to be redrawn.
  RecalcFrame();
}

void TZCLCustomMemoContainer::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  // FStyle is null until AfterConstruction has run, and a DPI change may arrive earlier.
  if (FStyle) FStyle->SetTargetDPI(Value);
}

// ---- memo -------------------------------------------------------------------------------------

TZCLInnerMemo::TZCLInnerMemo(TComponent* AOwner) : TMemo(AOwner) {
  SetDoubleBuffered(false);
  // This keeps the memo from taking the setting over from its parent.
  SetParentDoubleBuffered(false);
}

TZCLMemo::TZCLMemo(TComponent* AOwner) : TZCLCustomMemoContainer(AOwner) {
  TControlStyle style = GetControlStyle();
  // Without this flag the designer doesn't place other controls inside the memo.
  style.Exclude(csAcceptsControls);
  SetControlStyle(style);
  SetTabStop(true);
}

void TZCLMemo::AfterConstruction() {
  // The inherited call creates FStyle, so it comes first. The hook comes last, when FInnerControl
  // is assigned and its scroll bars are set.
  inherited::AfterConstruction();
  FInnerControl = CreateInnerMemo();
  GetInnerMemo()->SetScrollBars(ssNone);
  HookInnerControl(true);
}

void TZCLMemo::BeforeDestruction() {
  // Unhooking first keeps messages sent during teardown away from InnerWndProc, which uses the
  // style and the bars.
  HookInnerControl(false);
  inherited::BeforeDestruction();
}

TZCLInnerMemo* TZCLMemo::CreateInnerMemo() { return Create<TZCLInnerMemo>(static_cast<TComponent*>(this)); }

void TZCLMemo::DeclareProperties(TClassDeclaration<TZCLMemo>& D) {
  D.Property(u"Borders", &TZCLMemo::GetBorders, &TZCLMemo::SetBorders).Default(bsSingle);
  D.Property(u"HideSelection", &TZCLMemo::GetHideSelection, &TZCLMemo::SetHideSelection).Default(true);
  D.Property(u"Lines", &TZCLMemo::GetLines, &TZCLMemo::SetLines);
  D.Property(u"MaxLength", &TZCLMemo::GetMaxLength, &TZCLMemo::SetMaxLength).Default(0);
  D.Property(u"ReadOnly", &TZCLMemo::GetReadOnly, &TZCLMemo::SetReadOnly).Default(false);
  D.Property(u"ScrollBars", &TZCLMemo::GetScrollBars, &TZCLMemo::SetScrollBars).Default(ssNone);
  D.Property(u"ResourceCollection", &TZCLMemo::GetResourceCollection, &TZCLMemo::SetResourceCollection);
  D.Property(u"Style", &TZCLMemo::GetStyle, &TZCLMemo::SetStyle);
  D.Property(u"StyleScrollBox", &TZCLMemo::GetStyleScrollBox, &TZCLMemo::SetStyleScrollBox);
  D.Publish(u"TabStop").Default(true);
  D.Event(u"OnChange", &TZCLMemo::OnChange);
}

void TZCLMemo::SetScrollBars(TScrollStyle Value) {
  if (GetScrollBars() == Value) return;
  // The inner memo stores this setting, and AlignScrollBars derives the visibility of the
  // container's bars from it.
  GetInnerMemo()->SetScrollBars(Value);
  FullRefresh();
  Realign();
  AdjustSize();
}

void TZCLMemo::SetTextLimited(const String& Value) {
  try {
    GetLines()->SetText(Value);
  } catch (...) {
    // If the full text is refused with an exception, the first 20000 characters are tried instead;
    // a shorter text is retried whole. A second failure reaches the caller.
    GetLines()->SetText(Value.substr(0, 20000));
  }
}

void RegisterMemoClasses() {
  RegisterPropertiesLazily<TZCLCustomMemoContainerStyle>();
  RegisterPropertiesLazily<TZCLMemo>();
  RegisterClasses({TZCLCustomMemoContainerStyle::StaticClass(), TZCLMemo::StaticClass()});
}
