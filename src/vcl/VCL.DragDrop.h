#pragma once
// The window controls' drag protocol inside the program: a control begins a drag (at once, or
// once the pointer has moved past the system's drag threshold), the control under the pointer is
// asked whether it accepts a drop there (the drag and no-drop cursors follow its answer), a button
// release drops, Escape cancels, and the source hears how the drag ended. While a drag is pending
// or running the pointer and keyboard are read through the input hooks, so the protocol runs the
// same on every display backend, headless included. UI thread only.

#include "vcl/VCL.Controls.h"

enum TDragState : Byte { dsDragEnter, dsDragLeave, dsDragMove };
// dmAutomatic: a left button press on the control begins a drag at once.
enum TDragMode : Byte { dmManual, dmAutomatic };
ZCL_ENUM(TDragMode, dmManual, dmAutomatic);
// What a drag of the control does: this platform docks no windows, so dkDock is kept as set (a
// stored form reads and writes it) and the control drags as with dkDrag.
enum TDragKind : Byte { dkDrag, dkDock };
ZCL_ENUM(TDragKind, dkDrag, dkDock);

// Source is the control that began the drag. X and Y are client coordinates of Sender.
using TStartDragEvent = TDelegate<void(TObject* Sender)>;
using TDragOverEvent =
    TDelegate<void(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept)>;
using TDragDropEvent = TDelegate<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
// Target is the control that took the drop, or null when the drag was cancelled or refused.
using TEndDragEvent = TDelegate<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;

// Mixed into a control that takes part in drags, as source, target or both.
class TDragDropSupport {
 public:
  explicit TDragDropSupport(TControl* AControl) : FDragControl(AControl) {}
  // A drag this control runs or is the target of ends (cancelled) with it.
  virtual ~TDragDropSupport();

  // Threshold below 0 takes the system's (SM_CXDRAG). Nothing while another drag runs.
  void BeginDrag(bool Immediate, Integer Threshold = -1);
  // Drop: whether the current target (when it accepts) takes the drop.
  void EndDrag(bool Drop);
  // True from BeginDrag (also while pending) to the end of the drag.
  bool Dragging() const;
  TControl* GetDragControl() const { return FDragControl; }
  // The cursor shown while a drag this control began is over a target that accepts it.
  TCursor GetDragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  TDragMode GetDragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  TDragKind GetDragKind() const { return FDragKind; }
  void SetDragKind(TDragKind Value) { FDragKind = Value; }
  // With dmAutomatic (and the control enabled) begins the drag a left button press asks for;
  // True when it did, and the press is then the drag's, not the control's.
  bool BeginAutoDrag();

  TStartDragEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  // Docking drags' events: kept for stored forms; nothing here docks a control, so they never fire.
  TStartDragEvent OnStartDock;
  TEndDragEvent OnEndDock;

  // Called by the drag manager.
  virtual void DoStartDrag();
  // Accept starts False without OnDragOver and True with it; the handler decides.
  virtual void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, Integer X, Integer Y);
  virtual void DoEndDrag(TObject* Target, Integer X, Integer Y);

 private:
  TControl* FDragControl;
  TCursor FDragCursor = crDrag;
  TDragMode FDragMode = dmManual;
  TDragKind FDragKind = dkDrag;
};

namespace DragManager {
// The source of the pending or running drag, or null.
TDragDropSupport* Source();
// True once the threshold was passed (or the drag began at once).
bool Active();
// The cursor the drag shows now: the source's DragCursor over an accepting target, else crNoDrop.
TCursor Cursor();
// The target under the pointer (accepting or not), or null.
TDragDropSupport* Target();
}  // namespace DragManager
