/*
 * Splits a diagram into model, view infos and drawing. The sub-class holds the data, options,
 * style and selection, and its root view info holds one list of cards with their pins and one list
 * of links. Link view infos point at the pin view infos of both ends, and pins list their links,
 * so the two lists are valid only together. A path builder turns two placed pins into a point
 * list: Prepare receives the objects of a pass, then Route is called for a link. The control
 * itself adds borders and forwards its other properties and events to the sub-class.
 */
#pragma once
// The binding diagram: a scrollable control that draws objects as cards (a caption strip and one
// row per pin) at stored positions and links from output pins to input pins, routed orthogonally
// around the objects by a maze router on the grid of the objects' edges. Objects are moved by
// dragging; an object or a link is selected by a click and deleted with Delete when the options
// allow it. UI thread only.

#include <vector>

#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.ScrollBars.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.Types.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingStyle.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// ---- options and style ------------------------------------------------------------------------

class TZCLBindingDiagramCustomOptions : public TZCLCustomOptionsPersistent {
  ZCL_CLASS(TZCLBindingDiagramCustomOptions, TZCLCustomOptionsPersistent)
 public:
  explicit TZCLBindingDiagramCustomOptions(TZCLBindingDiagramSubClass* AOwner) : FOwner(AOwner) {}

 protected:
  void DoChanged(TZCLPersistentChanges Changes) override;
  // Set in the constructor, which the derived options inherit, so an options object cannot be made
  // without naming its sub-class.
  TZCLBindingDiagramSubClass* FOwner;
};

class TZCLBindingDiagramOptionsBehavior : public TZCLBindingDiagramCustomOptions {
  ZCL_CLASS(TZCLBindingDiagramOptionsBehavior, TZCLBindingDiagramCustomOptions)
 public:
  using TZCLBindingDiagramCustomOptions::TZCLBindingDiagramCustomOptions;
  static void DeclareProperties(TClassDeclaration<TZCLBindingDiagramOptionsBehavior>& D);
  // The five flags are plain fields: writing one runs no setter, and code that consults it sees
  // the new value at its next read. The view options below go through setters instead.
  bool AllowCreateLinks = true;
  bool AllowDeleteLinks = true;
  bool AllowDeleteObjects = true;
  bool AllowEditLinks = true;
  bool AllowMoveObjects = true;

 protected:
  void DoAssign(TPersistent* Source) override;
};

class TZCLBindingDiagramOptionsView : public TZCLBindingDiagramCustomOptions {
  ZCL_CLASS(TZCLBindingDiagramOptionsView, TZCLBindingDiagramCustomOptions)
 public:
  using TZCLBindingDiagramCustomOptions::TZCLBindingDiagramCustomOptions;
  static void DeclareProperties(TClassDeclaration<TZCLBindingDiagramOptionsView>& D);
  // 0: the natural width; below 0 becomes 0.
  Integer GetCardWidth() const { return FCardWidth; }
  void SetCardWidth(Integer Value);
  // 0: from the font; below 0 becomes 0.
  Integer GetRowHeight() const { return FRowHeight; }
  void SetRowHeight(Integer Value);
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  Integer FCardWidth = 0;
  Integer FRowHeight = 0;
  bool FShowCaption = true;
};

// Adds the card frame to the shared card style. The colours it draws with are slots 6 (border) and
// 9 (content), which InitializeCardColors fills under a prefix chosen by its caller.
class TZCLStyleBindingDiagram : public TZCLStyleBindingCards {
  ZCL_CLASS(TZCLStyleBindingDiagram, TZCLStyleBindingCards)
 public:
  using TZCLStyleBindingCards::TZCLStyleBindingCards;
  // A 1-pixel frame in ColorObjectBorder, the inside in ColorObjectContent.
  void DrawObjectFrame(TCanvas* Canvas, const TRect& R);

 protected:
  void InitializeResources() override;
};

// ---- view infos -------------------------------------------------------------------------------

class TZCLBindingDiagramObjectPinViewInfo : public TObject {
  ZCL_CLASS(TZCLBindingDiagramObjectPinViewInfo, TObject)
 public:
  TZCLBindingDiagramObjectPinViewInfo(TZCLBindingDiagramObjectPin* APin, TZCLBindingDiagramObjectViewInfo* AOwner)
      : Pin(APin), Owner(AOwner) {}
  // The distances come in as arguments because the pin holds no DPI of its own.
  void Calculate(const TRect& R, Integer Scale4, Integer Scale2);
  // Returns a rectangle, not a point, so it is not interchangeable with InputPoint, which gives
  // the place where a link ends.
  TRect InputConnectorCentre() const;
  TRect OutputConnectorCentre() const;
  // The point where a link meets the connector, in content coordinates.
  TPoint InputPoint() const;
  TPoint OutputPoint() const;

  // Points into the model without keeping the pin alive. Once a pin is removed from the data, this
  // view info must not be used any more.
  TZCLBindingDiagramObjectPin* Pin;
  TZCLBindingDiagramObjectViewInfo* Owner;
  TRect Bounds;
  TRect CaptionRect;
  TRect InputConnector;
  TRect OutputConnector;
  // Leaving links in creation order, arriving ones at the front.
  std::vector<TZCLBindingDiagramLinkViewInfo*> Links;
  // The connectors drawn highlighted while a link is dragged from or to the pin.
  TZCLBindingDiagramPinMode Highlight;
};

class TZCLBindingDiagramObjectViewInfo : public TObject {
  ZCL_CLASS(TZCLBindingDiagramObjectViewInfo, TObject)
 public:
  TZCLBindingDiagramObjectViewInfo(TZCLBindingDiagramObject* AObject, TZCLBindingDiagramSubClassViewInfo* ARoot);
  ~TZCLBindingDiagramObjectViewInfo() override;
  // Takes a canvas, which Calculate does not, so measuring text belongs to this step. Its result
  // has to be known before a rectangle of natural width can be passed to Calculate.
  TSize NaturalSize(TCanvas* Canvas);
  void Calculate(const TRect& R);

  TZCLBindingDiagramObject* Object;
  TZCLBindingDiagramSubClassViewInfo* Root;
  TSize CaptionSize{0, 0};
  // CaptionSize counts only while this is true. A separate flag is needed because an empty caption
  // can really measure zero, so the size cannot serve as its own marker. A size kept after the
  // caption or font changes would be stale.
  bool CaptionSizeKnown = false;
  // Content coordinates.
  TRect Bounds;
  TRect Frame;
  TRect Content;
  TRect CaptionRect;
  // In content coordinates like the other rectangles: a client point has to go through ToContent
  // before it is compared, or the button would be missed as soon as the diagram is scrolled.
  TRect RemoveButton;
  std::vector<TZCLBindingDiagramObjectPinViewInfo*> Pins;
};

class TZCLBindingDiagramLinkViewInfo : public TObject {
  ZCL_CLASS(TZCLBindingDiagramLinkViewInfo, TObject)
 public:
  TZCLBindingDiagramLinkViewInfo(TZCLBindingDiagramLink* ALink, TColor AColor) : Link(ALink), Color(AColor) {}
  // Arrows and bounds from the routed path.
  void CalculateArrowsAndBounds(Integer Scale3, Integer Scale6);

  TZCLBindingDiagramLink* Link;
  TColor Color;
  // Both ends start as null and are not constructor arguments. The pin view infos must therefore
  // exist before a link can be connected and routed.
  TZCLBindingDiagramObjectPinViewInfo* Source = nullptr;
  TZCLBindingDiagramObjectPinViewInfo* Target = nullptr;
  // From the target end to the source end, content coordinates.
  TZCLListOf<TPoint> Path;
  // The four points count only while the matching flag below is true. Because Path starts at the
  // target, the target arrow belongs to its first point and the source arrow to its last.
  TPoint SourceArrow[4];
  TPoint TargetArrow[4];
  bool HasSourceArrow = false;
  bool HasTargetArrow = false;
  TRect Bounds;
};

// ---- routing ----------------------------------------------------------------------------------

class TZCLBindingDiagramLinkCustomPathBuilder : public TObject {
  ZCL_CLASS(TZCLBindingDiagramLinkCustomPathBuilder, TObject)
 public:
  // Writes the result into the caller's list. The margin is no argument here, so a builder has to
  // remember it from Prepare, which must run first although it is declared second.
  virtual void Route(TZCLListOf<TPoint>& Path, TZCLBindingDiagramObjectPinViewInfo* Source,
                     TZCLBindingDiagramObjectPinViewInfo* Target) = 0;
  virtual void Prepare(const std::vector<TZCLBindingDiagramObjectViewInfo*>& Objects, Integer Margin) = 0;
};

// Every object of the diagram is an obstacle; one grid serves all links of a pass.
class TZCLBindingDiagramComplexPathBuilder : public TZCLBindingDiagramLinkCustomPathBuilder {
  ZCL_CLASS(TZCLBindingDiagramComplexPathBuilder, TZCLBindingDiagramLinkCustomPathBuilder)
 public:
  void Route(TZCLListOf<TPoint>& Path, TZCLBindingDiagramObjectPinViewInfo* Source,
             TZCLBindingDiagramObjectPinViewInfo* Target) override;
  void Prepare(const std::vector<TZCLBindingDiagramObjectViewInfo*>& Objects, Integer Margin) override;

  // Contributes the edges of a rectangle to the grid lines. All rectangles of a grid have to be
  // added before SizeGrid and before IndexRect, which fails for an edge it does not find.
  void AddRect(const TRect& R);
  void AddObject(TZCLBindingDiagramObjectViewInfo* Object);
  // EInvalidArgument "Specified rect was not indexed" for an edge never added.
  TRect IndexRect(const TRect& R) const;
  // Obstacles stay in the grid from one route to the next, while the marks of a wave must not.
  void MarkObstacle(const TRect& R);
  bool Mark(Integer C, Integer R, Integer V);
  // Takes back what the last route wrote, using the cells recorded in FWave. Without it the next
  // link would meet the old wave; wiping the whole grid instead would lose the obstacles too.
  void ResetWave();
  static void AppendPoint(TZCLListOf<TPoint>& Path, const TPoint& P);
  // Cells lie row by row and the number of columns is the stride. With 5 columns, cell (3, 2) is
  // at 2 * 5 + 3 = 13; with a sixth column it would be at 15, so FX must not grow once the grid is
  // filled. There is no range check: C and R must be valid indexes.
  Integer Cell(Integer C, Integer R) const { return FGrid[size_t(R) * FX.size() + size_t(C)]; }

 protected:
  void SizeGrid();
  // Columns and rows stand for edge coordinates, not pixels, so the cost follows the number of
  // edges and not the extent of the diagram: 40 columns and 30 rows make 1200 cells, however far
  // apart the cards are.
  std::vector<Integer> FX;
  std::vector<Integer> FGrid;
  std::vector<Integer> FY;
  // The cells the wave of the current route reached, in the order it reached them.
  std::vector<size_t> FWave;
  // Kept from Prepare because Route has no parameter for it.
  Integer FMargin = 0;
};

// Only the link's two end objects are obstacles; cheaper for many links.
class TZCLBindingDiagramSimplePathBuilder : public TZCLBindingDiagramComplexPathBuilder {
  ZCL_CLASS(TZCLBindingDiagramSimplePathBuilder, TZCLBindingDiagramComplexPathBuilder)
 public:
  // Finds the two obstacles through the Owner of each pin. Other cards are not in the grid, so a
  // path from here may run across them.
  void Route(TZCLListOf<TPoint>& Path, TZCLBindingDiagramObjectPinViewInfo* Source,
             TZCLBindingDiagramObjectPinViewInfo* Target) override;
  // Overridden as well, because the inherited version takes every object into the grid, which is
  // the cost this builder avoids.
  void Prepare(const std::vector<TZCLBindingDiagramObjectViewInfo*>& Objects, Integer Margin) override;
};

// Above this many links each link is routed around its own two objects only.
inline constexpr Integer BindingDiagramComplexRoutingLimit = 40;

// ---- sub-class and control ----------------------------------------------------------------------

class TZCLBindingDiagramSubClassViewInfo : public TZCLCompoundControlScrollContainerViewInfo,
                                           public IZCLDraggableObject {
  ZCL_CLASS(TZCLBindingDiagramSubClassViewInfo, TZCLCompoundControlScrollContainerViewInfo)
  RTL_INTERFACES(TZCLCompoundControlScrollContainerViewInfo, IZCLDraggableObject)
 public:
  explicit TZCLBindingDiagramSubClassViewInfo(TZCLBindingDiagramSubClass* ASubClass);
  ~TZCLBindingDiagramSubClassViewInfo() override;
  TZCLBindingDiagramSubClass* Owner() const;
  // Cards, pins and links are rebuilt as a whole because they point at each other. Code that must
  // remember something across a rebuild should keep the model object and look it up again with
  // FindObject or FindLink.
  void Rebuild();
  // Comes after Rebuild and before RouteLinks: the view infos must exist to be placed, and the
  // routes start from the placed connectors and avoid the placed cards. Moving a card therefore
  // calls for new routes too.
  void PlaceObjects();
  // The number of links decides how the pass is routed: with the limit of 40, a diagram of 40
  // links still avoids all cards, and one of 41 avoids only the end objects of each link.
  void RouteLinks();
  TZCLBindingDiagramObjectViewInfo* FindObject(const TZCLBindingDiagramObject* Object) const;
  TZCLBindingDiagramLinkViewInfo* FindLink(const TZCLBindingDiagramLink* Link) const;
  // Content coordinates of a client point.
  TPoint ToContent(const TPoint& P) const { return TPoint(P.X + FViewport.X, P.Y + FViewport.Y); }
  bool IsHighlighted(TZCLBindingDiagramLinkViewInfo* Link) const;
  TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo* HitTest) override;

  const std::vector<TZCLBindingDiagramObjectViewInfo*>& GetObjects() const { return FObjects; }
  const std::vector<TZCLBindingDiagramLinkViewInfo*>& GetLinks() const { return FLinks; }
  const TZCLColorList& GetPalette() const { return FPalette; }
  // Existing links keep their colour, since a link view info copies it when constructed. Only view
  // infos made afterwards can show a new palette.
  void ClearPalette() { FPalette.Clear(); }
  Integer GetMargin() const { return FMargin; }
  Integer GetRowHeightPx() const { return FRowHeightPx; }
  // A model object and not a view info, so it stays meaningful when the view infos are replaced
  // during the drag.
  TZCLBindingDiagramObject* DraggedObject = nullptr;
  // The link whose end is being moved: not drawn until the drag ends.
  TZCLBindingDiagramLink* EditedLink = nullptr;

 protected:
  void Calculate(const TRect& R, TZCLCompoundControlChanges Changes) override;
  void CalculateContentLayout() override;
  void DoCalculateHitTest(TZCLHitTestInfo* HitTest) override;
  void DrawContent(TCanvas* Canvas) override;

 private:
  void ClearCells();
  void DrawObject(TCanvas* Canvas, TZCLBindingDiagramObjectViewInfo* O);
  void DrawLink(TCanvas* Canvas, TZCLBindingDiagramLinkViewInfo* L);
  TZCLColorList FPalette;
  std::vector<TZCLBindingDiagramObjectViewInfo*> FObjects;
  // A link view info is also reachable from the Links of its end pins. These are all raw pointers,
  // so it may be released through one of them only.
  std::vector<TZCLBindingDiagramLinkViewInfo*> FLinks;
  Integer FMargin = 13;
  // Starts at 0 and is no usable height until a layout has set it. The row height option cannot
  // stand in for it, as a 0 there means that the font decides.
  Integer FRowHeightPx = 0;
};

using TZCLBindingDiagramLinkAcceptEvent = TDelegate<void(TObject* Sender, TZCLBindingDiagramLink* Link, bool& Accept)>;
using TZCLBindingDiagramLinkNotifyEvent = TDelegate<void(TObject* Sender, TZCLBindingDiagramLink* Link)>;
using TZCLBindingDiagramLinkCreatingEvent = TDelegate<void(TObject* Sender, TZCLBindingDiagramObjectPin* SourcePin,
                                                           TZCLBindingDiagramObjectPin* TargetPin, bool& Accept)>;
using TZCLBindingDiagramLinkChangingEvent =
    TDelegate<void(TObject* Sender, TZCLBindingDiagramLink* Link, TZCLBindingDiagramObjectPin* NewSourcePin,
                   TZCLBindingDiagramObjectPin* NewTargetPin, bool& Accept)>;
using TZCLBindingDiagramObjectAcceptEvent =
    TDelegate<void(TObject* Sender, TZCLBindingDiagramObject* Object, bool& Accept)>;

// What the hit test found besides the hit object (a view info of ours).
inline const String BindingDiagramHitRemoveButton = u"RemoveButton";

class TZCLBindingDiagramSubClass : public TZCLCompoundControlSubClass {
  ZCL_CLASS(TZCLBindingDiagramSubClass, TZCLCompoundControlSubClass)
 public:
  explicit TZCLBindingDiagramSubClass(TComponent* AOwner);
  ~TZCLBindingDiagramSubClass() override;

  void DeleteLink(TZCLBindingDiagramLink* Link);
  void DeleteObject(TZCLBindingDiagramObject* Object);
  // The selection may be an object or a link, so its class decides which of the two deletions
  // above applies.
  void DeleteSelection();
  void SetTargetDPI(Integer DPI) override;
  void ResourceChanged() override;
  Integer ScaleValue(Integer Value);

  TZCLBindingDiagramData* GetData() const { return FData; }
  TZCLBindingDiagramOptionsBehavior* GetOptionsBehavior() const { return FOptionsBehavior; }
  TZCLBindingDiagramOptionsView* GetOptionsView() const { return FOptionsView; }
  TZCLStyleBindingDiagram* GetStyle() const { return FStyle; }
  TObject* GetSelectedObject() const { return FSelectedObject; }
  void SetSelectedObject(TObject* Value);
  // The cast is unchecked and relies on CreateViewInfo returning this class. A descendant that
  // overrides CreateViewInfo has to return it or a class derived from it.
  TZCLBindingDiagramSubClassViewInfo* GetRoot() const {
    return static_cast<TZCLBindingDiagramSubClassViewInfo*>(FViewInfo);
  }

  // Asked before a link gets other pins. The result carries the Accept of the event, so false must
  // leave the link as it was; DoLinkChanged follows a completed change and can refuse nothing. The
  // creating and created pair works alike.
  virtual bool DoLinkChanging(TZCLBindingDiagramLink* Link, TZCLBindingDiagramObjectPin* NewSourcePin,
                              TZCLBindingDiagramObjectPin* NewTargetPin);
  virtual void DoLinkChanged(TZCLBindingDiagramLink* Link);
  virtual bool DoLinkCreating(TZCLBindingDiagramObjectPin* SourcePin, TZCLBindingDiagramObjectPin* TargetPin);
  virtual void DoLinkCreated(TZCLBindingDiagramLink* Link);
  // The pin view info under a client point (its row or a connector), or null.
  TZCLBindingDiagramObjectPinViewInfo* PinAt(const TPoint& ClientPoint);

  TZCLBindingDiagramLinkNotifyEvent OnLinkChanged;
  TZCLBindingDiagramLinkChangingEvent OnLinkChanging;
  TZCLBindingDiagramLinkNotifyEvent OnLinkCreated;
  TZCLBindingDiagramLinkCreatingEvent OnLinkCreating;
  // Removal has only these two asking events. Unlike creating and changing, it has no second event
  // for the completed step.
  TZCLBindingDiagramLinkAcceptEvent OnLinkRemoving;
  TZCLBindingDiagramObjectAcceptEvent OnObjectRemoving;
  TNotifyEvent OnSelectionChanged;

 protected:
  TZCLCompoundControlCustomViewInfo* CreateViewInfo() override;
  void ProcessChanges(TZCLCompoundControlChanges Flags) override;
  // Key comes by reference, which by VCL convention lets the method set it to 0 so that a handled
  // key goes no further.
  void ProcessKeyDown(Word& Key, TShiftState Shift) override;
  void ProcessMouseClick(TMouseButton Button, TShiftState Shift) override;
  void ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) override;

 private:
  void DataChanged(TObject*, TZCLPersistentChanges Changes);
  TZCLStyleBindingDiagram* FStyle = nullptr;
  TZCLBindingDiagramData* FData = nullptr;
  TZCLBindingDiagramOptionsBehavior* FOptionsBehavior = nullptr;
  TZCLBindingDiagramOptionsView* FOptionsView = nullptr;
  // Null when nothing is selected. It points at a model object or a link, so a caller must test
  // the class before casting, and it must be cleared before what it points at is destroyed.
  TObject* FSelectedObject = nullptr;
  // 96 is the unscaled DPI, at which sizes keep their nominal values.
  Integer FDPI = 96;
};

class TZCLBindingDiagram : public TZCLCompoundControl {
  ZCL_CLASS(TZCLBindingDiagram, TZCLCompoundControl)
 public:
  explicit TZCLBindingDiagram(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZCLBindingDiagram>& D);

  // Valid because CreateSubClass is overridden here. Most accessors below go through this pointer
  // without a check, so they need the sub-class to exist.
  TZCLBindingDiagramSubClass* GetDiagramSubClass() const { return static_cast<TZCLBindingDiagramSubClass*>(FSubClass); }
  TZCLBindingDiagramData* GetData() const { return GetDiagramSubClass()->GetData(); }
  TZCLBindingDiagramOptionsBehavior* GetOptionsBehavior() const { return GetDiagramSubClass()->GetOptionsBehavior(); }
  // Copies the values and keeps the own options object: pointers from GetOptionsBehavior stay
  // valid and Value remains the caller's. The setters for the view options and the style do the
  // same.
  void SetOptionsBehavior(TZCLBindingDiagramOptionsBehavior* Value) { GetOptionsBehavior()->Assign(Value); }
  TZCLBindingDiagramOptionsView* GetOptionsView() const { return GetDiagramSubClass()->GetOptionsView(); }
  void SetOptionsView(TZCLBindingDiagramOptionsView* Value) { GetOptionsView()->Assign(Value); }
  TZCLStyleBindingDiagram* GetStyle() const { return GetDiagramSubClass()->GetStyle(); }
  void SetStyle(TZCLStyleBindingDiagram* Value) { GetStyle()->Assign(Value); }
  TZCLBorders GetBorders() const { return FBorders; }
  void SetBorders(TZCLBorders Value);
  // The events are the sub-class's, published here.
  TZCLBindingDiagramLinkNotifyEvent GetOnLinkChanged() const { return GetDiagramSubClass()->OnLinkChanged; }
  // There is one handler field for each event, in the sub-class. Assigning here replaces a handler
  // that was set on the sub-class directly.
  void SetOnLinkChanged(const TZCLBindingDiagramLinkNotifyEvent& Value) { GetDiagramSubClass()->OnLinkChanged = Value; }
  TZCLBindingDiagramLinkChangingEvent GetOnLinkChanging() const { return GetDiagramSubClass()->OnLinkChanging; }
  void SetOnLinkChanging(const TZCLBindingDiagramLinkChangingEvent& Value) { GetDiagramSubClass()->OnLinkChanging = Value; }
  TZCLBindingDiagramLinkNotifyEvent GetOnLinkCreated() const { return GetDiagramSubClass()->OnLinkCreated; }
  void SetOnLinkCreated(const TZCLBindingDiagramLinkNotifyEvent& Value) { GetDiagramSubClass()->OnLinkCreated = Value; }
  TZCLBindingDiagramLinkCreatingEvent GetOnLinkCreating() const { return GetDiagramSubClass()->OnLinkCreating; }
  void SetOnLinkCreating(const TZCLBindingDiagramLinkCreatingEvent& Value) { GetDiagramSubClass()->OnLinkCreating = Value; }
  TZCLBindingDiagramLinkAcceptEvent GetOnLinkRemoving() const { return GetDiagramSubClass()->OnLinkRemoving; }
  void SetOnLinkRemoving(const TZCLBindingDiagramLinkAcceptEvent& Value) { GetDiagramSubClass()->OnLinkRemoving = Value; }
  TZCLBindingDiagramObjectAcceptEvent GetOnObjectRemoving() const { return GetDiagramSubClass()->OnObjectRemoving; }
  void SetOnObjectRemoving(const TZCLBindingDiagramObjectAcceptEvent& Value) { GetDiagramSubClass()->OnObjectRemoving = Value; }
  TNotifyEvent GetOnSelectionChanged() const { return GetDiagramSubClass()->OnSelectionChanged; }
  void SetOnSelectionChanged(const TNotifyEvent& Value) { GetDiagramSubClass()->OnSelectionChanged = Value; }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;
  // Has to agree with the borders that Paint draws, or the content would cover them or leave a
  // gap.
  TRect GetContentOffset() override;
  void Paint() override;

 private:
  TZCLBorders FBorders;
};

void RegisterBindingDiagramClasses();
