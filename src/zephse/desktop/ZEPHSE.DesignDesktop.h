#pragma once
// The design desktop: the scroll box on which the skin form chosen in the editor is shown at a
// zoom, with the skin engine in design mode. It is the engine's designer (the engine asks it
// whether a scene may change its visibility, at which DPI forms show, and hands it the skin
// forms' window messages), keeps the selection with its frame and sizing points, drags controls
// and guidelines, nudges with the keyboard, and keeps the structure browser in step.
//
// Coordinates: "desktop" points are the desktop's client pixels; the content starts at (8, 8)
// less the scroll positions; skin pixels are desktop pixels unscaled by the zoom DPI.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "rtl/RTL.Geometry.h"
#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zcl/ui/controls/ZCL.UI.ScrollBox.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"
#include "zephse/desktop/ZEPHSE.Desktop.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"
#include "zse/engine/ZSE.Types.h"

using TZEPHSEElementEvent = TDelegate<void(TObject* Sender, TComponent* Element)>;

// What the desktop sets on a ruler (the ruler control itself comes with the editor dialogs).
struct IZEPHSERuler : virtual IInterface {
  RTL_INTERFACE(IZEPHSERuler, IInterface, "{6E2B8A41-93C7-4D15-A0F8-51C3D7E92B64}")
  virtual void SetZoom(Integer Percent) = 0;
  // Start in the ruler's coordinates, length in its pixels.
  virtual void SetRange(Integer Start, Integer Length) = 0;
  // The selection in skin pixels from the reference origin.
  virtual void SetHighlight(Integer Start, Integer Length) = 0;
  // Skin pixels from the reference origin; -1 outside the reference rectangle.
  virtual void SetMousePosition(Integer Value) = 0;
};

// What the desktop does with its tabs, one per form shown on its own (the tab control itself comes
// with the editor dialogs). Data is the tab's form; choosing a tab calls the event.
struct IZEPHSEDesktopTabs : virtual IInterface {
  RTL_INTERFACE(IZEPHSEDesktopTabs, IInterface, "{7F3C9B52-A4D8-4E26-B109-62D4E8FA3C75}")
  virtual void BeginTabsUpdate() = 0;
  virtual void EndTabsUpdate() = 0;
  virtual void ClearTabs() = 0;
  virtual void AddTab(const String& Caption, TObject* Data) = 0;
  virtual Integer GetTabCount() = 0;
  virtual TObject* GetTabData(Integer Index) = 0;
  virtual void SetActiveTab(Integer Index) = 0;
  // The desktop's handler for a chosen tab; null to unhook.
  virtual void SetTabChosenHandler(const TDelegate<void(TObject* Data)>& Handler) = 0;
};

class TZEPHSEDesignDesktopStyle : public TZCLScrollBoxStyle {
  ZCL_CLASS(TZEPHSEDesignDesktopStyle, TZCLScrollBoxStyle)
 public:
  using TZCLScrollBoxStyle::TZCLScrollBoxStyle;
  static void DeclareProperties(TClassDeclaration<TZEPHSEDesignDesktopStyle>& D);
  TZCLResourceColor* GetColorGuidelines() { return GetColor(4); }

 protected:
  void InitializeResources() override;
};

// The element's frame for the place-info display and the selection frame, in form pixels.
struct TZEPHSESelectionGeometry {
  TRect Element;
  TRect Parent;
  TRect Relative;  // Element moved back by Parent's top-left
  // Relative in skin pixels (96 DPI), the numbers the user reads and types at any zoom: a control's
  // from its place info, another element's with each extent converted once.
  TRect Skin;
  Integer ZOrder = 0;
};

class TZEPHSEDesignDesktopHelper {
 public:
  TZEPHSEDesignDesktopHelper() = delete;
  // The name; "<class name>" when unnamed; "<unassigned>" for null.
  static String DisplayText(TComponent* Element);
  // Visible of a control or layout item; false for anything else.
  static bool IsVisible(TComponent* Element);
  static void SetVisible(TComponent* Element, bool Value);
};

// Options, as their INI keys name them.
struct TZEPHSEDesignDesktopOptions {
  bool AllowDragNonSelectedElements = false;
  bool AllowSelectElementsViaRMB = false;
  bool AllowUseShortcuts = true;
  bool AllowUseSizingPoints = true;
  bool DockChildren = false;
  bool ShowChildrenFormsInSeparateTabs = false;
  bool SnapElementsToGuidelines = true;
};

// Places the active form and its child forms on the desktop: the active form after the room its
// left- and top-pinned children and the children docked into it need, pinned children at their
// master's edge and, without separate tabs, free children under their master when they dock into
// it, else in a column right of the content. Positions are kept apart from the scroll origin.
class TZEPHSEDesignDesktopLayoutCalculator {
 public:
  static constexpr Integer Margin = ZEPHSEDesktopContentOffset;
  TZEPHSEDesignDesktopLayoutCalculator(const TPoint& AOrigin, bool ASeparateTabs, std::vector<TZSEBaseForm*> AForms,
                                       Integer ADpi);
  void Place(TZSEBaseForm* Active);
  // The form's minimum size grown by its pinned children and the children docked into it.
  TSize RequiredSize(TZSEBaseForm* Form);
  // The form's position from the scroll origin.
  TPoint Offset(TZSEBaseForm* Form);
  TRect GetContent() const { return FContent; }

 private:
  std::vector<TZSEBaseForm*> ChildrenOf(TZSEBaseForm* Form) const;
  // Rescales the form to the zoom once, then gives its minimum size (its size where it has none).
  TSize MinSize(TZSEBaseForm* Form);
  // Whether the dock site the skin assigns to Child lies in Form.
  bool DocksInto(TZSEBaseForm* Child, TZSEBaseForm* Form) const;
  void PlaceChildren(TZSEBaseForm* Master);
  TPoint FOrigin;
  bool FSeparateTabs;
  std::vector<TZSEBaseForm*> FForms;
  Integer FDpi;
  std::vector<TZSEBaseForm*> FRescaled;
  TRect FContent;
};

// Selectable kinds.
constexpr Byte ZEPHSESelectLayoutItems = 1;
constexpr Byte ZEPHSESelectControls = 2;

class TZEPHSEDesignDesktop : public TZCLScrollBox,
                             public IZSEDesignDesktop,
                             public IZSEDesignDesktopHook,
                             public IZSEDesignDesktopNotifications,
                             public IZCLCursorProvider,
                             public TZEPHSEGuidelinesHost {
  ZCL_CLASS(TZEPHSEDesignDesktop, TZCLScrollBox)
  RTL_INTERFACES(TZCLScrollBox, IZSEDesignDesktop, IZSERenderer, IZSEDesignDesktopHook, IZSEDesignDesktopNotifications,
                 IZCLCursorProvider)
  VCL_MESSAGES()
 public:
  static void DeclareProperties(TClassDeclaration<TZEPHSEDesignDesktop>& D);
  explicit TZEPHSEDesignDesktop(TComponent* AOwner);
  ~TZEPHSEDesignDesktop() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // The one desktop, or null.
  static TZEPHSEDesignDesktop* Instance();

  // ---- linked components (held with free notifications)
  // Shows the selected element.
  TZCLObjectInspector* GetObjectInspector() const { return FInspector; }
  void SetObjectInspector(TZCLObjectInspector* Value);
  // A component offering IZEPHSEDesktopTabs.
  TComponent* GetDesktopTabs() const { return FDesktopTabs; }
  void SetDesktopTabs(TComponent* Value);
  // One tab per form shown on its own, in the skin manager's order (with separate tabs also its
  // free children); the active form's tab, else the first, is active.
  void UpdateDesktopTabs();
  TZCLTreeList* GetStructureBrowser() const { return FStructureBrowser; }
  void SetStructureBrowser(TZCLTreeList* Value);
  TZCLSearchEdit* GetStructureBrowserSearchBox() const { return FSearchBox; }
  void SetStructureBrowserSearchBox(TZCLSearchEdit* Value);
  TZEPHSEComponentBar* GetComponentBar() const { return FComponentBar; }
  void SetComponentBar(TZEPHSEComponentBar* Value);
  // A ruler is a control that offers IZEPHSERuler; the desktop takes its presses.
  TControl* GetRulerHorz() const { return FRulers[0]; }
  void SetRulerHorz(TControl* Value) { SetRuler(0, Value); }
  TControl* GetRulerVert() const { return FRulers[1]; }
  void SetRulerVert(TControl* Value) { SetRuler(1, Value); }
  // The menu of a guideline: its popup component is the guideline it was opened for.
  TPopupMenu* GetPopupMenuForGuideline() const { return FGuidelineMenu; }
  void SetPopupMenuForGuideline(TPopupMenu* Value);
  TZEPHSEDesignDesktopStyle* GetDesktopStyle() const;
  TZCLStyleHatch* GetStyleHatch() const { return FStyleHatch; }
  void SetStyleHatch(TZCLStyleHatch* Value) { FStyleHatch->Assign(Value); }
  TZEPHSEDesignDesktopSelection* GetSelectionFrame() const { return FSelection; }
  TZEPHSEDesignDesktopQuickAccessToolbar* GetQuickAccessToolbar() const { return FQuickAccessToolbar; }
  TZEPHSEDesignDesktopDragHelper* GetDragHelper() const { return FDragHelper; }
  // The helper of the drag under way: the desktop's, or the selection frame's while a sizing
  // point is dragged; null when nothing is dragged.
  TZEPHSEDesignDesktopDragHelper* ActiveDragHelper() const;
  // Forwarded to the quick access toolbar.
  TZEPHSEDesignDesktopQuickAccessToolbarItems* GetQuickAccessToolbarItems() const;
  void SetQuickAccessToolbarItems(TZEPHSEDesignDesktopQuickAccessToolbarItems* Value);
  TCustomImageList* GetQuickAccessToolbarImages() const;
  void SetQuickAccessToolbarImages(TCustomImageList* Value);

  // ---- forms and selection
  TZSEBaseForm* GetActiveForm() const { return FActiveForm; }
  // Raises for a form that is shown only beside its master.
  void SetActiveForm(TZSEBaseForm* Value);
  bool IsFormShownSeparately(TZSEBaseForm* Form) const;
  TComponent* GetSelected() const { return FSelected; }
  void Select(TComponent* Value);
  void Rebuild();
  void RebuildStructure();
  void UpdateSelection();
  void UpdatePlaceInfo();
  void LayoutForms();
  void UpdateFormsVisibility();
  // Docks the child forms of the desktop's scenes into the dock sites the skin assigns them, or
  // undocks every docked one; the selection comes back when it is still in the structure tree.
  void DockChildForms(bool Dock);
  // A load places every form of the skin here: the desktop aligns once, as the load ends.
  void BeginLoading();
  void EndLoading();
  bool IsLoading() const { return FLoading > 0; }
  bool GetSelectionGeometry(TZEPHSESelectionGeometry& Geometry);
  // Form pixels of Form to desktop points and back.
  TRect FormToDesktop(TZSEBaseForm* Form, const TRect& R);
  TPoint DesktopToForm(TZSEBaseForm* Form, const TPoint& P);
  // The skin element an input at a desktop point selects (it may be any control of the desktop).
  TComponent* ElementAt(const TPoint& P);
  // The deepest control or layout item of a skin form under the desktop point, whatever may be
  // selected; null off the forms.
  TZSECustomVisualItem* VisualItemAt(const TPoint& P);
  void SetElementVisibility(TComponent* Element, Integer Mode);
  // A new 32-bit bitmap as large as the union of the visible forms, with them painted at their
  // places in it; the caller owns it.
  TBitmap* CreateSnapshot();
  // Double click on the empty desktop: OnDblClick, else the inspector's editor (none here).
  void EditSelection();

  // ---- options, zoom and view state
  void LoadOptions(TZCLIniFile* Ini, const String& Section);
  void SaveOptions(TZCLIniFile* Ini, const String& Section);
  const TZEPHSEDesignDesktopOptions& GetOptions() const { return FOptions; }
  void SetAllowDragNonSelectedElements(bool Value) { FOptions.AllowDragNonSelectedElements = Value; }
  void SetAllowSelectElementsViaRMB(bool Value) { FOptions.AllowSelectElementsViaRMB = Value; }
  void SetAllowUseShortcuts(bool Value);
  void SetAllowUseSizingPoints(bool Value);
  void SetDockChildren(bool Value);
  void SetShowChildrenFormsInSeparateTabs(bool Value);
  void SetSnapElementsToGuidelines(bool Value) { FOptions.SnapElementsToGuidelines = Value; }
  // Percent, 100..500.
  Integer GetZoomFactor() const;
  void SetZoomFactor(Integer Value);
  Integer GetZoomDPI() const { return FZoomDPI; }
  Byte GetSelectableKinds() const { return FSelectableKinds; }
  void SetSelectableKinds(Byte Value);
  bool GetAltMode() const { return FAltMode; }
  void SetAltMode(bool Value);
  // Element "SkinEditor"/"view" of the project's editor data.
  void LoadViewState(TZCLXMLNode* Root);
  void SaveViewState(TZCLXMLNode* Root);

  // ---- guidelines and rulers
  TZEPHSEDesignDesktopGuidelines* GetGuidelines() const { return FGuidelines; }
  TZEPHSEDesignDesktopFormGuidelines* CurrentGuidelines() const { return FGuidelines ? FGuidelines->GetCurrent() : nullptr; }
  TZEPHSEDesignDesktopFormGuideline* GuidelineAt(const TPoint& P) const;
  void UpdateGuidelines();
  void UpdateRulers();
  TPoint GetReferenceOrigin() const { return FReferenceOrigin; }
  // A press on a ruler at a desktop point: a new guideline under the mouse, dragged from there.
  void RulerPress(bool HorizontalRuler, const TPoint& P);
  TPoint GetScrollPos() const;
  // The visible forms' right and bottom edges; room for the quick access toolbar to the right.
  TSize CalculateContentSize() override;

  // ---- input
  bool IsPositionUnlocked();
  void ProcessKey(Word Key, TShiftState Shift);
  void FormMouseDown(const TPoint& P);
  void FormMouseMove(const TPoint& P);
  void FormMouseUp(const TPoint& P);
  // A chosen palette kind is created at P; false when none was chosen.
  bool DropComponent(const TPoint& P);
  // A press at P (desktop client) inside the frame of the selected control where that lies
  // outside its parent: nothing is drawn there and nothing else can be hit, so the press takes the
  // control (to drag it back). False when P is elsewhere.
  bool GrabStrayControl(const TPoint& P);

  // Also repaints a selected scene's marks where they lay before and lie now (a property of the
  // scene changed them).
  void Invalidate() override;
  // IZSERenderer / IZSEDesignDesktop
  void Invalidate(TControl* Control, const TRect& Rect, bool UpdateNow) override;
  bool CanChangeSceneVisibility(TComponent* Scene) override;
  TWinControl* GetFormsParent() override { return this; }
  void FormLayoutChanged(TComponent* Form) override;
  Integer GetDesignDpi() override { return FZoomDPI; }
  // IZSEDesignDesktopHook
  bool HookMessage(TMessage& Message, TComponent* Form) override;
  // IZSEDesignDesktopNotifications
  void BoundsChanged(TObject* Item) override;
  void DockSiteChanged(TObject* DockSite) override;
  void NameChanged(TComponent* Component) override;
  void StructureChanged(TObject* Item) override;
  void ItemChanged(TComponent* Component) override;
  // IZCLCursorProvider
  TCursor GetCursorAt(const TPoint& P) override;
  // TZEPHSEGuidelinesHost
  Integer GuidelinesZoomDPI() override { return FZoomDPI; }
  TPoint GuidelinesScrollPos() override { return GetScrollPos(); }
  TPoint GuidelinesReferenceOrigin() override { return FReferenceOrigin; }
  TSize GuidelinesClientSize() override;
  void GuidelinesInvalidate(const TRect& R) override;
  TPoint GuidelinesClientToScreen(const TPoint& P) override { return ClientToScreen(P); }

  TNotifyEvent OnSelectionChanged;
  TNotifyEvent OnStructureChanged;
  TNotifyEvent OnUpdatePlaceInfo;
  TNotifyEvent OnZoomFactorChanged;
  TNotifyEvent OnDockChildrenForms;
  TZEPHSEElementEvent OnRename;
  TZEPHSEElementEvent OnVisibleChanged;

 protected:
  TZCLScrollBoxStyle* CreateStyle() override;
  void Paint() override;
  void ResourceChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DblClick() override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  bool MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) override;
  void Resize() override;
  void ScrollContent(Integer DX, Integer DY) override;
  void WMGetDlgCode(TMessage& Message);
  void WMMouseLeave(TMessage& Message);

 private:
  friend class TZEPHSEDesignDesktopDragHelper;
  friend class TZEPHSEDesktopShortCuts;
  // The visible child at the desktop point, past the selection frame and the toolbar.
  TControl* ChildAt(const TPoint& P);
  void SetRuler(Integer Index, TControl* Value);
  void RulerWndProc(Integer Index, TMessage& Message);
  void RulerHorzWndProc(TMessage& Message) { RulerWndProc(0, Message); }
  void RulerVertWndProc(TMessage& Message) { RulerWndProc(1, Message); }
  void StructureFocusedNodeChanged(TObject* Sender);
  void StructureNodeChecked(TObject* Sender, class TZCLTreeListNode* Node);
  void StructureNodeDblClicked(TObject* Sender, class TZCLTreeListNode* Node);
  void StructureKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void SearchBoxChange(TObject* Sender);
  void TabChosen(TObject* Data);
  void QueuedRebuild() { Rebuild(); }
  void StyleResourceChanged();
  void ApplicationShortCut(TMessage& Message, bool& Handled);
  void Nudge(Word Key, TShiftState Shift);
  bool IsSceneOfSkin(TZSEBaseForm* Form) const;
  bool IsFree(TZSEBaseForm* Form) const;
  std::vector<TZSEBaseForm*> SkinForms() const;
  void Hold(TComponent*& Field, TComponent* Value);
  // The guidelines, then a selected scene's marks, in desktop client coordinates: over the
  // background by the desktop's paint, over a skin form by the form's.
  void PaintMarks(TCanvas* Canvas);
  // What a selected scene shows (desktop client coordinates); false for no selected scene.
  struct TSceneMarks {
    TRect Lines[4];
    TRect Caption;  // empty without a caption area
    TRect Sizing;
  };
  bool GetSceneMarks(TSceneMarks& Marks);
  // The form's paint with the marks that cross it drawn over its pixels before they are shown.
  void PaintFormWithMarks(TZSEBaseForm* Form);
  // Where the scene marks lie, inflated to cover what drawing them touches.
  std::vector<TRect> SceneMarkAreas();
  // When the scene marks changed, repaints where they lay and where they lie now.
  void UpdateSceneMarks();
  // R (desktop client; empty: all of it) on the desktop and on the skin forms over it.
  void InvalidateWithForms(const TRect& R);
  static LRESULT KeyboardHookProc(int Code, WPARAM WParam, LPARAM LParam);
  // The desktop and every child window (the skin forms) erased and repainted.
  void RedrawAll();

  TZEPHSEDesignDesktopOptions FOptions;
  Integer FZoomDPI = 96;
  Byte FSelectableKinds = ZEPHSESelectLayoutItems | ZEPHSESelectControls;
  bool FAltMode = false;
  Integer FLoading = 0;
  // A name changed while loading: the inspector repaints once, when the load ends.
  bool FInspectorStale = false;
  bool FUpdatingVisibility = false;
  bool FChangingActiveForm = false;
  bool FSelectingFromStructure = false;
  bool FLayingOut = false;
  bool FDockingChildren = false;
  bool FDestroying = false;
  TZSEBaseForm* FActiveForm = nullptr;
  TComponent* FSelected = nullptr;
  TZCLTreeList* FStructureBrowser = nullptr;
  TZCLSearchEdit* FSearchBox = nullptr;
  TZEPHSEComponentBar* FComponentBar = nullptr;
  TPopupMenu* FGuidelineMenu = nullptr;
  TComponent* FDesktopTabs = nullptr;
  TZCLObjectInspector* FInspector = nullptr;
  TControl* FRulers[2] = {nullptr, nullptr};
  TWndMethod FRulerProcs[2];
  String FInspectorSearch;
  TPoint FReferenceOrigin{8, 8};
  // Per form: the focused object, then the expanded ones.
  std::map<TComponent*, std::vector<TObject*>> FStructureStates;
  // SceneMarkAreas as last invalidated: what the windows show of the marks.
  std::vector<TRect> FSceneMarkAreas;
  TZEPHSEDesignDesktopGuidelines* FGuidelines = nullptr;             // owned
  TZEPHSEDesignDesktopDragHelper* FDragHelper = nullptr;             // owned
  TZEPHSEDesignDesktopSelection* FSelection = nullptr;               // owned
  TZEPHSEDesignDesktopQuickAccessToolbar* FQuickAccessToolbar = nullptr;  // owned
  TApplicationEvents* FApplicationEvents = nullptr;                  // owned
  TZCLStyleHatch* FStyleHatch = nullptr;                             // owned
  HHOOK FKeyboardHook = nullptr;
};

// ---- selection frame and dragging ------------------------------------------------------------

// Drag kinds: 0 moves, the others move one edge or corner.
enum TZEPHSEDragKind : Byte {
  dkMove,
  dkTop,
  dkBottom,
  dkLeft,
  dkTopLeft,
  dkBottomLeft,
  dkRight,
  dkTopRight,
  dkBottomRight
};
bool IsLeftEdgeKind(Byte Kind);
bool IsTopEdgeKind(Byte Kind);
bool IsRightEdgeKind(Byte Kind);
bool IsBottomEdgeKind(Byte Kind);

class TZEPHSEDesignDesktopDragHelper : public TObject {
  ZCL_CLASS(TZEPHSEDesignDesktopDragHelper, TObject)
 public:
  class TAdapter {
   public:
    explicit TAdapter(TZEPHSEDesignDesktop* ADesktop) : FDesktop(ADesktop) {}
    virtual ~TAdapter() = default;
    virtual bool GetCursor(TCursor& Cursor) { return false; }
    // Desktop pixels relative to the start point.
    virtual void Apply(Integer DX, Integer DY) = 0;
    virtual void Restore() = 0;
    virtual void Finish() {}

   protected:
    TZEPHSEDesignDesktop* FDesktop;
  };
  class TControlAdapter;
  class TGuidelineAdapter;

  enum TState : Byte { dsIdle, dsPending, dsDragging };
  enum TAxis : Byte { daUndecided, daHorizontal, daVertical };

  explicit TZEPHSEDesignDesktopDragHelper(TZEPHSEDesignDesktop* AOwner) : FOwner(AOwner) {}
  ~TZEPHSEDesignDesktopDragHelper() override;
  void BeginControlDrag(const TPoint& Start, Byte Kind, TZSEControl* Control, bool StartNow);
  void BeginGuidelineDrag(const TPoint& Start, TZEPHSEDesignDesktopFormGuideline* Guideline, bool StartNow = false);
  void DragTo(const TPoint& P);
  void EndDrag();
  void CancelDrag();
  bool IsActive() const { return FState != dsIdle; }
  TState GetState() const { return FState; }
  TAdapter* GetAdapter() const { return FAdapter.get(); }
  void KeyDown(Word Key);
  void KeyUp(Word Key);

 private:
  void Begin(std::unique_ptr<TAdapter> Adapter, const TPoint& Start, bool StartNow);
  void ReadShift();
  TZEPHSEDesignDesktop* FOwner;
  std::unique_ptr<TAdapter> FAdapter;
  TState FState = dsIdle;
  TPoint FStart;
  bool FAxisLock = false;
  TAxis FAxis = daUndecided;
};

class TZEPHSEDesignDesktopDragHelper::TControlAdapter : public TAdapter {
 public:
  TControlAdapter(TZEPHSEDesignDesktop* ADesktop, Byte AKind, TZSEControl* AControl);
  ~TControlAdapter() override;
  void Apply(Integer DX, Integer DY) override;
  void Restore() override;
  TZSEControl* GetControl() const { return FControl; }

 private:
  Integer Snap(Integer From, Integer Delta, bool Vertical);
  Byte FKind;
  TZSEControl* FControl;
  class TZSEPlaceInfo* FPlaceInfo;  // owned copy
  // In skin pixels: the control in its parent's area, and relative to the parent (for snapping).
  TRect FStartPlace;
  TRect FStartRect;
};

class TZEPHSEDesignDesktopDragHelper::TGuidelineAdapter : public TAdapter {
 public:
  TGuidelineAdapter(TZEPHSEDesignDesktop* ADesktop, TZEPHSEDesignDesktopFormGuideline* AGuideline);
  ~TGuidelineAdapter() override;
  bool GetCursor(TCursor& Cursor) override;
  void Apply(Integer DX, Integer DY) override;
  void Restore() override;
  void Finish() override;
  TZEPHSEDesignDesktopFormGuideline* GetGuideline() const { return FGuideline; }
  // Shows the position next to the line while it moves; null before the first move.
  THintWindow* GetHintWindow() const { return FHint; }

 private:
  TZEPHSEDesignDesktopFormGuideline* FGuideline;
  Integer FStartOffset;
  THintWindow* FHint = nullptr;  // owned
};

// The frame round the selected element, with eight sizing points for a control. Everything but
// the frame line and the points is transparent to the eye and to the mouse.
class TZEPHSEDesignDesktopSelection : public TCustomControl {
  ZCL_CLASS(TZEPHSEDesignDesktopSelection, TCustomControl)
  VCL_MESSAGES()
 public:
  static constexpr Integer PointSize = 7;
  static constexpr Integer HalfPoint = (PointSize - 1) / 2;

  explicit TZEPHSEDesignDesktopSelection(TComponent* AOwner);
  ~TZEPHSEDesignDesktopSelection() override;
  // R in desktop client coordinates.
  void SetTarget(const TRect& R, TZSEControl* Control);
  TZSEControl* GetTarget() const { return FTarget; }
  bool GetWidthSizable() const { return FWidthSizable; }
  bool GetHeightSizable() const { return FHeightSizable; }
  void UpdateSizingSides();
  // In the frame's client coordinates; empty when hidden.
  TRect GetPointRect(Integer Index) const { return FPoints[Index]; }
  // -1 when P is over no point.
  Integer PointAt(const TPoint& P) const;
  static Byte PointKind(Integer Index);
  static TCursor PointCursor(Integer Index);
  TZEPHSEDesignDesktopDragHelper* GetDragHelper() const { return FDragHelper; }

 protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void WMNCHitTest(TMessage& Message);

 private:
  void UpdatePoints();
  void UpdateRegion();
  TZEPHSEDesignDesktop* Desktop() const;
  TZSEControl* FTarget = nullptr;
  bool FWidthSizable = true;
  bool FHeightSizable = true;
  TRect FPoints[8];
  TZEPHSEDesignDesktopDragHelper* FDragHelper = nullptr;  // owned
};

void ZEPHSEDesignDesktopInitialization();
