/*
 * Joins a host window's input and painting to a tree of view infos that has no window of its own.
 * A point is resolved into one shared TZCLHitTestInfo, and the object found there feeds the
 * hovered and pressed state. Objects take part by answering the small interfaces for checking,
 * expanding, selecting, pressing, clicking or dragging. Changes travel as flag bits given to
 * Changed, held in FPendingChanges and handled by ProcessChanges. Focus, font, capture, cursor and
 * coordinate conversion come from the host through FContainer.
 */
#pragma once
// The compound-control engine: a non-visual sub-class that owns a tree of view infos, a hit
// test, a drag-and-drop controller and a hint controller, gathers change flags under update
// locks and applies them in one pass, and turns the input its host forwards into hover, press,
// check and expand handling. Its host answers IZCLCompoundControlSubClassContainer.

#include <map>
#include <vector>

#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.DragDrop.Source.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// Change flags of the compound-control layer; descendants add higher bits.
inline constexpr Cardinal ChangeContent = 1;
// Each flag is a single bit, so reasons combine with |: layout and size together are 2 | 4 = 6,
// and testing Changes & ChangeStruct still finds only its own bit. The first bit left for a
// descendant is 16.
inline constexpr Cardinal ChangeLayout = 2;
inline constexpr Cardinal ChangeSize = 4;
inline constexpr Cardinal ChangeStruct = 8;
using TZCLCompoundControlChanges = Cardinal;

// Hit flags set by this layer.
inline constexpr Integer HitFlagCheckBox = 1;
inline constexpr Integer HitFlagExpandButton = 2;
inline constexpr Integer HitFlagScrollBar = 4;

// The record of one hit test, passed down the tree by pointer. HitPoint is the input and must be
// set before view infos are asked; the other fields are answers. A container writes itself as
// HitObject first and a child that contains the point then overwrites it, so the deepest writer
// wins.
class TZCLHitTestInfo : public TZCLUnknownObject {
  ZCL_CLASS(TZCLHitTestInfo, TZCLUnknownObject)
 public:
  // Reset is virtual, but during this constructor the call reaches only this class's version. A
  // descendant that adds fields must give them initial values itself, not rely on its own Reset
  // override having run.
  TZCLHitTestInfo() { Reset(); }
  // The drag object of the hit object, else of the view info under "ViewInfo"; null when none.
  virtual TZCLCompoundControlDragObject* CreateDragObject();
  virtual void Reset();

  bool GetHitObjectFlag(Integer Flag) const;
  void SetHitObjectFlag(Integer Flag, bool On);
  TObject* GetHitObjectData(const String& Key) const;
  // Stores a borrowed pointer under a name. Cell view infos store themselves as "ViewInfo" and the
  // check-box marker as "SubPart"; that marker is a static object, so entries must not be freed
  // through this map.
  virtual void SetHitObjectData(const String& Key, TObject* Object);

  TCursor Cursor = crDefault;
  TObject* HitObject = nullptr;
  TPoint HitPoint;
  TZCLHintData HintData;

 private:
  std::map<String, TObject*> FData;
  std::vector<Integer> FFlags;
};

// IInterface is a virtual base here and in the similar interfaces that follow, so one row object
// can be checkable, expandable and selectable at once and still contain a single IInterface part.
struct IZCLCheckableObject : virtual IInterface {
  RTL_INTERFACE(IZCLCheckableObject, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7201}")
  virtual bool CanCheck() = 0;
  virtual bool GetChecked() = 0;
  virtual void SetChecked(bool Value) = 0;
};

struct IZCLExpandableObject : virtual IInterface {
  RTL_INTERFACE(IZCLExpandableObject, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7202}")
  virtual bool CanToggle() = 0;
  virtual bool GetExpanded() = 0;
  virtual void SetExpanded(bool Value) = 0;
};

struct IZCLSelectableObject : virtual IInterface {
  RTL_INTERFACE(IZCLSelectableObject, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7203}")
  virtual bool GetSelected() = 0;
  virtual void SetSelected(bool Value) = 0;
};

// Action: 0 the pointer entered, 1 it left, 2 it moved to another sub part of the same object.
struct IZCLHotTrackObject : virtual IInterface {
  RTL_INTERFACE(IZCLHotTrackObject, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7204}")
  virtual void UpdateHotTrack(Integer Action) = 0;
};

// Both calls receive the hit test, so the object can tell from the flags whether its check box,
// its expand button or some other part lies under the pointer.
struct IZCLPressableObject : virtual IInterface {
  RTL_INTERFACE(IZCLPressableObject, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7205}")
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, TZCLHitTestInfo* HitTest) = 0;
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, TZCLHitTestInfo* HitTest) = 0;
};

// Lets the hit object decide what a drag carries. The hit test is passed along because one object
// may offer different drags for different parts of itself.
struct IZCLDraggableObject : virtual IInterface {
  RTL_INTERFACE(IZCLDraggableObject, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7206}")
  virtual TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo* HitTest) = 0;
};

struct IZCLClickableObject : virtual IInterface {
  RTL_INTERFACE(IZCLClickableObject, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7207}")
  virtual void Click(TZCLHitTestInfo* HitTest) = 0;
};

// What the sub-class needs of the window that hosts it.
struct IZCLCompoundControlSubClassContainer : IZCLControl {
  RTL_INTERFACE(IZCLCompoundControlSubClassContainer, IZCLControl, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7208}")
  virtual bool ContainerCanFocus() = 0;
  virtual TWinControl* ContainerGetControl() = 0;
  virtual bool ContainerFocused() = 0;
  virtual TFont* ContainerGetFont() = 0;
  virtual bool ContainerGetMouseCapture() = 0;
  virtual void ContainerSetFocus() = 0;
  virtual void ContainerSetMouseCapture(bool Value) = 0;
  virtual void ContainerUpdateCursor() = 0;
};

// Ties the general hint controller to the sub-class. The base class obtains its hint window and
// owner control from the two overrides; the sub-class is a component without a window, so it
// cannot be the owner control itself.
class TZCLCompoundControlHintController : public TZCLHintController {
  ZCL_CLASS(TZCLCompoundControlHintController, TZCLHintController)
 public:
  explicit TZCLCompoundControlHintController(TZCLCompoundControlSubClass* ASubClass);
  void Update(TZCLHitTestInfo* HitTest);

 protected:
  TZCLHintWindow* CreateHintWindow(TObject* HintObject, const TZCLHintData& HintData) override;
  TControl* GetOwnerControl(TObject*, const TZCLHintData&) override;

 private:
  TZCLCompoundControlSubClass* FSubClass;
};

using TZCLGetCursorEvent = TDelegate<void(TObject* Sender, TZCLHitTestInfo* AHitTestInfo)>;
using TZCLDropSourceStartEvent = TDelegate<void(TObject* Sender, bool& AHandled, TZCLDropSourceActions& AAllowAction)>;
using TZCLDropSourceDataEvent = TDelegate<void(TObject* Sender, TZCLDropSource* ASource)>;
using TZCLDropSourceFinishEvent = TDelegate<void(TObject* Sender, bool Canceled, TShiftState Shift)>;

// The constructor's AOwner plays two parts: it is the owning component and also the host that
// FContainer points to. The host therefore has to stay alive for as long as this object can still
// call it.
class TZCLCompoundControlSubClass : public TComponent,
                                    public IZCLCurrentDpi,
                                    public IZCLResourceCollection,
                                    public IZCLResourceChangeListener {
  ZCL_CLASS(TZCLCompoundControlSubClass, TComponent)
 public:
  // Raises Exception when AOwner does not answer IZCLCompoundControlSubClassContainer.
  explicit TZCLCompoundControlSubClass(TComponent* AOwner);
  ~TZCLCompoundControlSubClass() override;
  // Runs once the descendant's constructor is done, so virtual factories such as CreateViewInfo
  // reach their overrides. Called from this class's constructor they would not, and CreateViewInfo
  // has no base body to fall back on.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;

  void BeginUpdate();
  void EndUpdate();
  // The lock is a count, not a flag, so update blocks may nest: with a count of 2, closing the
  // inner block leaves 1 and updates stay locked. Every BeginUpdate needs its EndUpdate, also when
  // an exception passes through.
  bool IsUpdateLocked() const { return FLockCount > 0; }
  virtual void Changed(TZCLCompoundControlChanges Flags);
  void FullRefresh() { Changed(GetFullRefreshChanges()); }
  void RecreateViewInfo();
  void BeginLongOperation();
  void EndLongOperation();
  void SetBounds(const TRect& R);
  void SetEnabled(bool Value);
  void Draw(TCanvas* Canvas);
  void Invalidate() { InvalidateRect(FBounds); }
  void RepaintNow();

  // The input entry points are not virtual. Descendants change behaviour in the protected Process
  // hooks, which get no position for a press or release and have to read it from the hit test.
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void MouseMove(TShiftState Shift, Integer X, Integer Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void MouseLeave();
  void MouseWheel(TMouseWheelDirection Direction, TShiftState Shift);
  void KeyDown(Word& Key, TShiftState Shift);
  void KeyPress(Char& Key);
  void KeyUp(Word& Key, TShiftState Shift);
  void Gesture(const TGestureEventInfo& EventInfo, bool& Handled);
  void ContextPopup(const TPoint& P, bool& Handled);
  TCursor GetCursor(const TPoint& P);

  virtual void UpdateHitTest(const TPoint& P);
  // Only the TPoint overload is virtual. A descendant that overrides it hides this one by C++ name
  // lookup, and needs a using declaration if callers are to pass X and Y through the derived type.
  void UpdateHitTest(Integer X, Integer Y) { UpdateHitTest(TPoint(X, Y)); }
  void UpdateHitTestAtCursor();
  void SetHoveredObject(TObject* Object, TObject* SubPart);
  TZCLButtonState CalculateState(TObject* Object, TObject* SubPart = nullptr);
  void ToggleChecked(TObject* Object);
  void ToggleExpanded(TObject* Object);

  // FContainer is used without a null test here and in the other forwarding methods. That relies
  // on the constructor raising when the owner is no container, so a fully built object has one.
  TPoint ClientToScreen(const TPoint& P) { return FContainer->ControlClientToScreen(P); }
  TPoint ScreenToClient(const TPoint& P) { return FContainer->ControlScreenToClient(P); }
  TRect ClientToScreenRect(const TRect& R);
  TFont* GetFont() { return FContainer->ContainerGetFont(); }
  bool GetMouseCapture() { return FContainer->ContainerGetMouseCapture(); }
  void SetMouseCapture(bool Value) { FContainer->ContainerSetMouseCapture(Value); }
  void UpdateCursor() { FContainer->ContainerUpdateCursor(); }
  virtual bool IsFocused();
  virtual void InvalidateRect(const TRect& R);
  virtual void SetTargetDPI(Integer DPI);
  // Returning false tells the caller that no size was worked out; Width and Height are then left
  // as they came in.
  virtual bool CalculateAutoSize(Integer& Width, Integer& Height) { return false; }
  virtual void Localize(const String&) {}
  virtual bool WantSpecialKey(Word, TShiftState) { return false; }
  virtual void ProcessGesture(const TGestureEventInfo&, bool&) {}
  virtual void ScrollHorizontally(TScrollCode) {}
  virtual void ScrollVertically(TScrollCode) {}
  // Reports a size change only, so descendants whose content or structure also depends on the
  // bounds must override this and pass further flags.
  virtual void BoundsChanged() { Changed(ChangeSize); }
  virtual void FocusChanged() { Changed(ChangeContent); }
  // Overload without arguments that descendants override; the listener method of the same name
  // just forwards here. Overriding either one hides the other in the derived class.
  virtual void ResourceChanged() { FullRefresh(); }

  // IZCLCurrentDpi
  Integer GetCurrentDpi() override;
  // IZCLResourceCollection
  TZCLCustomResourceCollection* GetCollection() override;
  // IZCLResourceChangeListener
  void ResourceChanged(TObject*, TZCLResource*) override { ResourceChanged(); }

  Byte GetCurrentAction() const { return FCurrentAction; }
  const TRect& GetBounds() const { return FBounds; }
  IZCLCompoundControlSubClassContainer* GetContainer() const { return FContainer; }
  TZCLCompoundControlDragAndDropController* GetDragAndDropController() const { return FDragAndDropController; }
  bool GetEnabled() const { return FEnabled; }
  TZCLCompoundControlHintController* GetHintController() const { return FHintController; }
  // One record serves all hit tests, so its content describes the last point tested. Copy out what
  // must survive the next UpdateHitTest.
  TZCLHitTestInfo* GetHitTest() const { return FHitTest; }
  TObject* GetHoveredObject() const { return FHoveredObject; }
  TObject* GetHoveredObjectSubPart() const { return FHoveredObjectSubPart; }
  TObject* GetPressedObject() const { return FPressedObject; }
  // Replaces the pointer and nothing else: no repaint and no notice to the old or new object. A
  // caller that needs those has to do them itself.
  void SetPressedObject(TObject* Value) { FPressedObject = Value; }
  Integer GetLongOperationCount() const { return FLongOperationCount; }
  TZCLCompoundControlChanges GetPendingChanges() const { return FPendingChanges; }
  TZCLCompoundControlCustomViewInfo* GetViewInfo() const { return FViewInfo; }
  TZCLStyleHint* GetStyleHint() const { return FStyleHint; }
  void SetStyleHint(TZCLStyleHint* Value);
  TZCLStyleScrollBox* GetStyleScrollBox() const { return FStyleScrollBox; }
  void SetStyleScrollBox(TZCLStyleScrollBox* Value);
  bool GetMouseDownConsumed() const { return FMouseDownConsumed; }

  TNotifyEvent OnCalculated;
  TZCLDropSourceDataEvent OnDropSourceData;
  TZCLDropSourceFinishEvent OnDropSourceFinish;
  TZCLDropSourceStartEvent OnDropSourceStart;
  TZCLGetCursorEvent OnGetCursor;
  TNotifyEvent OnUpdateState;

  virtual void ResetHoveredObject() { SetHoveredObject(nullptr, nullptr); }
  virtual bool DoDropSourceStart(TZCLDropSourceActions& AllowedActions);
  virtual void DoDropSourceFinish(bool Canceled, TShiftState Shift);
  virtual void DoDropSourceData(TZCLDropSource* Source);
  // 15 is 1 + 2 + 4 + 8, the four flags of this layer. A descendant that adds a flag of 16 has to
  // return 31, or FullRefresh leaves its part out.
  virtual TZCLCompoundControlChanges GetFullRefreshChanges() { return 15; }

 protected:
  virtual TZCLCompoundControlDragAndDropController* CreateDragAndDropController();
  virtual TZCLCompoundControlHintController* CreateHintController();
  virtual TZCLHitTestInfo* CreateHitTest();
  virtual TZCLStyleScrollBox* CreateStyleScrollBox();
  virtual TZCLCompoundControlCustomViewInfo* CreateViewInfo() = 0;
  virtual void ProcessChanges(TZCLCompoundControlChanges Flags);
  virtual void ProcessKeyDown(Word&, TShiftState) {}
  virtual void ProcessKeyPress(Char&) {}
  virtual void ProcessKeyUp(Word&, TShiftState) {}
  virtual void ProcessContextPopup(bool&) {}
  virtual void ProcessMouseClick(TMouseButton Button, TShiftState Shift);
  virtual void ProcessMouseDblClick(TMouseButton Button, TShiftState Shift);
  virtual void ProcessMouseDown(TMouseButton Button, TShiftState Shift);
  virtual void ProcessMouseLeave() {}
  virtual void ProcessMouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void ProcessMouseUp(TMouseButton Button, TShiftState Shift);
  virtual void ProcessMouseWheel(TMouseWheelDirection, TShiftState) {}
  virtual void DoGetCursor(TZCLHitTestInfo* HitTest);
  virtual void HoveredObjectChanged() {}
  void SimulateMouseMove();

  // Root of the view tree. It stays null until CreateViewInfo's result is stored, so code that can
  // run early must test it.
  TZCLCompoundControlCustomViewInfo* FViewInfo = nullptr;

 private:
  struct TActionScope;
  Byte FCurrentAction = 0;
  TRect FBounds;
  IZCLCompoundControlSubClassContainer* FContainer = nullptr;
  TZCLCompoundControlDragAndDropController* FDragAndDropController = nullptr;
  bool FEnabled = true;
  TZCLCompoundControlHintController* FHintController = nullptr;
  TZCLHitTestInfo* FHitTest = nullptr;
  TObject* FHoveredObject = nullptr;
  // Read together with FHoveredObject: the marker for a check box is the same for all rows, so the
  // sub part alone does not identify a row. Both are plain pointers and must be reset before the
  // objects they name are freed.
  TObject* FHoveredObjectSubPart = nullptr;
  Integer FLockCount = 0;
  Integer FLongOperationCount = 0;
  TObject* FPressedObject = nullptr;
  bool FMouseDownConsumed = false;
  bool FDestroying = false;
  TZCLStyleHint* FStyleHint = nullptr;
  TZCLStyleScrollBox* FStyleScrollBox = nullptr;
  TZCLCompoundControlChanges FPendingChanges = 0;
};
