/*
 * Turns a mouse press on a compound control into a drag and carries it through to its end. The
 * controller takes the mouse events, creates the drag object from the hit test once the pointer
 * passes the threshold, and then feeds it deltas until Finish frees it. A drag object may call
 * StartDropSource; from then on mouse moves and releases are ignored, and the gesture ends through
 * DropSourceEnd. FIsActive guards the end, so Finish does its work once per drag. The drag
 * object's helpers all go through its Controller, which StartDrag sets after construction and
 * before DragStart.
 */
#include "zcl/ui/compound/ZCL.UI.CompoundControl.DragAndDrop.h"

#include <cstdlib>

#include "os/OS.Input.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"

// ---- drag object ----------------------------------------------------------------------------

TZCLCompoundControlDragObject::~TZCLCompoundControlDragObject() { Free(FDragImage); }

TZCLCompoundControlSubClass* TZCLCompoundControlDragObject::GetSubClass() const { return Controller->GetSubClass(); }

TZCLHitTestInfo* TZCLCompoundControlDragObject::GetHitTest() const { return GetSubClass()->GetHitTest(); }

TPoint TZCLCompoundControlDragObject::GetMouseDownPoint() const { return Controller->GetMouseDownPoint(); }

// The size of Direction is the number of wheel steps: 3 turns three steps up, -2 two steps down.
void TZCLCompoundControlDragObject::DoAutoScroll(Integer Direction) {
  for (Integer i = std::abs(Direction); i > 0; --i)
    GetSubClass()->MouseWheel(Direction < 0 ? mwdDown : mwdUp, TShiftState());
}

void TZCLCompoundControlDragObject::StartDropSource(TZCLDropSourceActions Actions, IZCLDropSourceOperation* Operation,
                                                    TObject* SourceObject) {
  Controller->StartDropSource(Actions, Operation, SourceObject);
}

// StartDrag reads the image right after DragStart returns, so a drag object that wants one builds
// it there. The bitmap belongs to the drag object and replaces any earlier one.
void TZCLCompoundControlDragObject::CreateDragImage(TZCLCompoundControlCustomViewInfo* ViewInfo) {
  Free(FDragImage);
  const TRect bounds = ViewInfo->GetBounds();
  FDragImage = new TZCLBitmap(bounds.Width(), bounds.Height());
  GetSubClass()->GetStyleHint()->Draw(FDragImage->GetCanvas(), TRect(0, 0, bounds.Width(), bounds.Height()));
  ViewInfo->DrawTo(FDragImage->GetCanvas(), 0, 0);
}

void TZCLCompoundControlDragObject::InitializeAutoScroll(Cardinal Interval) { Controller->CreateAutoScrollTimer(Interval); }

void TZCLCompoundControlDragObject::UpdateAutoScroll(Integer Direction) { Controller->UpdateAutoScroll(Direction); }

void TZCLCompoundControlDragObject::UpdateAutoScrollDirection(const TPoint& P, const TRect& Area) {
  // The edges count as inside. For an area from 100 to 300, Y = 90 gives 1, Y = 310 gives -1 and Y
  // = 300 gives 0.
  UpdateAutoScroll(P.Y < Area.Top ? 1 : P.Y > Area.Bottom ? -1 : 0);
}

void TZCLCompoundControlDragObject::UpdateCursor(TCursor Cursor) { Controller->UpdateCursor(Cursor); }

// ---- controller -----------------------------------------------------------------------------

TZCLCompoundControlDragAndDropController::TZCLCompoundControlDragAndDropController(TZCLCompoundControlSubClass* ASubClass)
    : TZCLCompoundControlPersistent(ASubClass), FDropSourceConfig(TZCLIniFile::CreateInMemory()) {}

TZCLCompoundControlDragAndDropController::~TZCLCompoundControlDragAndDropController() {
  // Ends a running drag while the timer, the drop target and the configuration still exist.
  Cancel();
  Free(FAutoScrollTimer);
  Free(FDropTarget);
  Free(FDropSourceConfig);
}

// One timer serves the whole drag: later calls keep the first one and its interval, and Finish
// frees it. It starts disabled and runs only once UpdateAutoScroll sets a direction; an Interval
// of 0 means 300.
void TZCLCompoundControlDragAndDropController::CreateAutoScrollTimer(Cardinal Interval) {
  if (FAutoScrollTimer) return;
  FAutoScrollTimer = new TZCLTimer(TNotifyEvent(this, &TZCLCompoundControlDragAndDropController::AutoScrollTimer),
                                   Interval == 0 ? 300 : Interval, false);
  FAutoScrollTimer->SetTag(0);
}

// The timer's tag carries the direction and step count to AutoScrollTimer. Without a prior
// CreateAutoScrollTimer this does nothing.
void TZCLCompoundControlDragAndDropController::UpdateAutoScroll(Integer Direction) {
  if (!FAutoScrollTimer) return;
  FAutoScrollTimer->SetTag(Direction);
  FAutoScrollTimer->SetEnabled(Direction != 0);
}

void TZCLCompoundControlDragAndDropController::AutoScrollTimer(TObject*) {
  if (FDragObject && FAutoScrollTimer->GetTag() != 0)
    FDragObject->DoAutoScroll(static_cast<Integer>(FAutoScrollTimer->GetTag()));
}

void TZCLCompoundControlDragAndDropController::UpdateCursor(TCursor Cursor) {
  if (Cursor == FCursor) return;
  FCursor = Cursor;
  // While a drag image is shown the image list handles the cursor; otherwise the sub-class is told
  // to refresh it.
  if (FDragWindow)
    FDragWindow->SetDragCursor(static_cast<SmallInt>(Cursor));
  else
    FSubClass->UpdateCursor();
}

void TZCLCompoundControlDragAndDropController::SetDropTarget(TObject* Target) {
  TObject* previous = FDropTarget;
  FDropTarget = Target ? Target : CreateDefaultDropTarget();
  // Setting the current target again must not free it, hence the comparison.
  if (previous != FDropTarget) Free(previous);
}

void TZCLCompoundControlDragAndDropController::MouseDown(TShiftState, Integer X, Integer Y) {
  // Allows one drag attempt for this press. The flag starts out as true, so moves before any press
  // cannot start a drag.
  FIsDragStartChecked = false;
  FMouseDownPoint = FLastPoint = TPoint(X, Y);
}

void TZCLCompoundControlDragAndDropController::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (!FIsActive) {
    const bool onlyLeft = Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle);
    if (!FSubClass->GetMouseCapture() || FIsDragStartChecked || !onlyLeft) return;
    if (!IsDragThresholdExceeded(X - FMouseDownPoint.X, Y - FMouseDownPoint.Y, FSubClass->GetCurrentDpi())) return;
    // Set before the attempt, so a refused drag is not tried again until the next press.
    FIsDragStartChecked = true;
    // FLastPoint is still the press point, since moves before the drag do not change it. The hit
    // test thus finds what was pressed, not what lies under the pointer after it crossed the
    // threshold.
    FSubClass->UpdateHitTest(FLastPoint);
    if (FSubClass->GetHitTest()->HitObject == FSubClass->GetPressedObject() && StartDrag()) {
      FIsActive = true;
      FSubClass->ResetHoveredObject();
      // From here on FLastPoint is in the drag object's coordinates. It still marks the press, so
      // the distance used up by the threshold is part of the first delta: pressed at X = 10,
      // started at 16 and moved to 18 gives 8.
      FLastPoint = FDragObject->TransformPoint(FLastPoint);
      UpdateCursor(FSubClass->GetHitTest()->Cursor);
    } else {
      Cancel();
    }
    return;
  }
  // The drop source follows the pointer itself.
  if (FDropSource) return;
  const TPoint p = FDragObject->TransformPoint(TPoint(X, Y));
  Integer dx = p.X - FLastPoint.X, dy = p.Y - FLastPoint.Y;
  FDragObject->DragMove(p, dx, dy);
  // Advances only by what DragMove accepted. If the pointer moved 10 and the object took 4, the
  // other 6 are part of the next delta, so the object catches up with the pointer.
  FLastPoint.X += dx;
  FLastPoint.Y += dy;
  if (FDragWindow) {
    const TPoint screen = GetMouseCursorPos();
    FDragWindow->DragMove(screen.X, screen.Y);
  }
}

bool TZCLCompoundControlDragAndDropController::StartDrag() {
  FDragObject = FSubClass->GetHitTest()->CreateDragObject();
  if (!FDragObject) return false;
  // DragStart may already use helpers that go through Controller, such as InitializeAutoScroll.
  FDragObject->Controller = this;
  if (!FDragObject->DragStart()) {
    Free(FDragObject);
    FDragObject = nullptr;
    return false;
  }
  // The image is optional; without one the drag runs with no drag window.
  if (TZCLBitmap* image = FDragObject->GetDragImage()) {
    FDragWindow = new TDragImageList(nullptr, image->GetWidth(), image->GetHeight());
    FDragWindow->Add(image);
    FDragWindow->SetDragCursor(static_cast<SmallInt>(FSubClass->GetHitTest()->Cursor));
    const TPoint screen = GetMouseCursorPos();
    if (FDragWindow->SetDragImage(0, 0, 0) && FDragWindow->BeginDrag(nullptr, screen.X, screen.Y))
      FDragWindow->ShowDragImage();
  }
  return true;
}

void TZCLCompoundControlDragAndDropController::Finish(bool Canceled) {
  if (!FIsActive) return;
  // Cleared first, so a Finish or Cancel reached from DragFinished returns at once.
  FIsActive = false;
  Free(FAutoScrollTimer);
  FAutoScrollTimer = nullptr;
  TZCLCompoundControlDragObject* dragObject = FDragObject;
  TDragImageList* dragWindow = FDragWindow;
  // Detached before DragFinished, so cursor changes made there go to the sub-class. FDragObject
  // stays set until the guard runs.
  FDragWindow = nullptr;
  {
    // A failed finish leaves the default cursor without showing it.
    TScopeGuard failed([this] { FCursor = crDefault; });
    // The drag image ends and goes, then the object, on every path.
    TScopeGuard release([&] {
      if (dragWindow) dragWindow->EndDrag();
      Free(dragWindow);
      FDragObject = nullptr;
      Free(dragObject);
    });
    dragObject->DragFinished(Canceled);
    failed.Dismiss();
  }
  UpdateCursor(crDefault);
}

void TZCLCompoundControlDragAndDropController::MouseUp(TShiftState, Integer, Integer) {
  // With a drop source active, the release is handled by DropSourceEnd instead.
  if (!FDropSource) Finish(false);
}

void TZCLCompoundControlDragAndDropController::Cancel() {
  if (!FIsActive) return;
  if (FDropSource) {
    // Detaches the source, then ends the operation by hand; the empty action set is what
    // DropSourceEnd takes as canceled.
    FDropSource->ReleaseOperation();
    DropSourceEnd(TZCLDropSourceActions(), TShiftState());
  } else {
    Finish(true);
  }
}

void TZCLCompoundControlDragAndDropController::Draw(TCanvas* Canvas) {
  if (FDragObject) FDragObject->Draw(Canvas);
}

bool TZCLCompoundControlDragAndDropController::DoDropSourceStart(TZCLDropSourceActions& Actions) {
  return FSubClass->DoDropSourceStart(Actions);
}

void TZCLCompoundControlDragAndDropController::StartDropSource(TZCLDropSourceActions Actions,
                                                               IZCLDropSourceOperation* Operation,
                                                               TObject* SourceObject) {
  // Emptied before DoDropSourceStart, which may fill it; whatever is in it afterwards is offered
  // as a data provider.
  FDropSourceConfig->Clear();
  // A True result or an empty action set means no drop source is started. Actions is passed by
  // reference, so the sub-class can also narrow it.
  if (DoDropSourceStart(Actions) || Actions.Empty()) return;
  FDropSourceObject = SourceObject;
  FDropSourceOperation = Operation;
  // The controller registers itself as the operation and forwards the callbacks to
  // FDropSourceOperation, which may be null.
  FDropSource = CreateDropSource(this, FSubClass->GetContainer()->ContainerGetControl());
  FDropSource->SetAllowedActions(Actions);
  if (!FDropSourceConfig->IsEmpty())
    FDropSource->GetDataProviders().Add(new TZCLDragDropDataProviderConfig(FDropSourceConfig));
  FSubClass->DoDropSourceData(FDropSource);
  FDropSource->ExecuteInThread();
}

void TZCLCompoundControlDragAndDropController::DropSourceBegin() {
  FSubClass->UpdateHitTest(FLastPoint);
  if (FDropSourceOperation) FDropSourceOperation->DropSourceBegin();
}

void TZCLCompoundControlDragAndDropController::DropSourceDrop(bool& AllowDrop) {
  if (FDropSourceOperation) FDropSourceOperation->DropSourceDrop(AllowDrop);
}

void TZCLCompoundControlDragAndDropController::DropSourceEnd(TZCLDropSourceActions Actions, TShiftState Shift) {
  // Moved to a local so that the member is already empty while the callback runs, and the local
  // keeps the operation alive during it.
  IPtr<IZCLDropSourceOperation> operation = std::move(FDropSourceOperation);
  FDropSourceOperation = nullptr;
  if (operation) operation->DropSourceEnd(Actions, Shift);
  // The operation is often the drag object itself, which Finish frees: let go of it first.
  operation = nullptr;
  FDropSourceObject = nullptr;
  // The source frees itself later, through the main-thread queue: it must not call back into a
  // controller that may be gone by then.
  if (FDropSource) FDropSource->ReleaseOperation();
  FDropSource = nullptr;
  const bool canceled = Actions.Empty();
  // FDropSource is null by now, so the controller no longer reports an active drop source while
  // the drag object finishes. The sub-class is notified last, after that object is gone.
  Finish(canceled);
  FSubClass->DoDropSourceFinish(canceled, Shift);
}
