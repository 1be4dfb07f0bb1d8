#pragma once
// The binding surface: a scrollable control that shows one Target card at the left, a column of
// source cards at the right and coloured links from rows of source cards to rows of the Target
// card. Links are selected, created and moved by dragging between rows, cards are reordered by
// dragging them; the owner decides what needs knowledge of what the cards stand for (directions,
// removal, hints) through events. The links run in separate tracks between the cards (the layout
// calculator). UI thread only.

#include <vector>

#include "vcl/VCL.DragDrop.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.ScrollBars.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingStyle.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

enum TZCLBindingSurfaceLinkDirection : Byte { ldToSource, ldToTarget };
ZCL_ENUM(TZCLBindingSurfaceLinkDirection, ldToSource, ldToTarget);
using TZCLBindingSurfaceLinkDirections = TSet<TZCLBindingSurfaceLinkDirection>;

enum TZCLBindingSurfaceLinkMode : Byte { lmOneToMany, lmManyToMany, lmOneToOne };
ZCL_ENUM(TZCLBindingSurfaceLinkMode, lmOneToMany, lmManyToMany, lmOneToOne);

// The colour that asks Links.Add for the next free palette colour.
inline constexpr TColor BindingSurfaceDefaultLinkColor = 0x20000000;

// Hit parts of a card; rows are 0 and above.
inline constexpr Integer bshpCard = -1;
inline constexpr Integer bshpRemoveButton = -2;
inline constexpr Integer bshpCaption = -3;

// ---- options and style ------------------------------------------------------------------------

class TZCLBindingSurfaceCustomOptions : public TZCLCustomOptionsPersistent {
  ZCL_CLASS(TZCLBindingSurfaceCustomOptions, TZCLCustomOptionsPersistent)
 public:
  explicit TZCLBindingSurfaceCustomOptions(TZCLBindingSurface* AOwner) : FOwner(AOwner) {}

 protected:
  void DoChanged(TZCLPersistentChanges Changes) override;
  TZCLBindingSurface* FOwner;
};

class TZCLBindingSurfaceOptionsView : public TZCLBindingSurfaceCustomOptions {
  ZCL_CLASS(TZCLBindingSurfaceOptionsView, TZCLBindingSurfaceCustomOptions)
 public:
  using TZCLBindingSurfaceCustomOptions::TZCLBindingSurfaceCustomOptions;
  static void DeclareProperties(TClassDeclaration<TZCLBindingSurfaceOptionsView>& D);
  Integer GetCardWidth() const { return FCardWidth; }
  void SetCardWidth(Integer Value);  // at least 10
  Integer GetDragDropIndicatorSize() const { return FDragDropIndicatorSize; }
  void SetDragDropIndicatorSize(Integer Value);  // at least 1
  Integer GetIndentBetweenCards() const { return FIndentBetweenCards; }
  void SetIndentBetweenCards(Integer Value);  // at least 0
  // 0: the height of "Qq" in the control's font plus 4.
  Integer GetRowHeight() const { return FRowHeight; }
  void SetRowHeight(Integer Value);  // at least 0

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  Integer FCardWidth = 200;
  Integer FDragDropIndicatorSize = 8;
  Integer FIndentBetweenCards = 8;
  Integer FRowHeight = 0;
};

class TZCLBindingSurfaceOptionsBehavior : public TZCLBindingSurfaceCustomOptions {
  ZCL_CLASS(TZCLBindingSurfaceOptionsBehavior, TZCLBindingSurfaceCustomOptions)
 public:
  using TZCLBindingSurfaceCustomOptions::TZCLBindingSurfaceCustomOptions;
  static void DeclareProperties(TClassDeclaration<TZCLBindingSurfaceOptionsBehavior>& D);
  bool GetAllowRemoveCards() const { return FAllowRemoveCards; }
  void SetAllowRemoveCards(bool Value);
  TZCLBindingSurfaceLinkMode GetLinkMode() const { return FLinkMode; }
  // A different mode frees every link (no events).
  void SetLinkMode(TZCLBindingSurfaceLinkMode Value);

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  bool FAllowRemoveCards = false;
  TZCLBindingSurfaceLinkMode FLinkMode = lmOneToMany;
};

class TZCLStyleBindingSurface : public TZCLStyleBindingCards {
  ZCL_CLASS(TZCLStyleBindingSurface, TZCLStyleBindingCards)
 public:
  using TZCLStyleBindingCards::TZCLStyleBindingCards;

 protected:
  void InitializeResources() override;
};

// ---- cards and rows ---------------------------------------------------------------------------

// One row of a card. Links attach themselves to both of their rows; a row that goes frees the
// links still attached to it, the last first.
class TZCLBindingSurfaceObjectProperty : public TZCLCollectionItem {
  ZCL_CLASS(TZCLBindingSurfaceObjectProperty, TZCLCollectionItem)
 public:
  explicit TZCLBindingSurfaceObjectProperty(TCollection* ACollection) : TZCLCollectionItem(ACollection) {}
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLBindingSurfaceObjectProperty>& D);
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  // A row that is not enabled is drawn greyed and takes no new link end; the links it has
  // stay, to be looked at, moved or removed (the owner's row for a pin that has gone). Such a row
  // goes when the last of its links is deleted.
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // In order of attachment.
  const std::vector<TZCLBindingSurfaceLink*>& GetLinks() const { return FLinks; }

 private:
  friend class TZCLBindingSurfaceLink;
  String FCaption;
  bool FEnabled = true;
  std::vector<TZCLBindingSurfaceLink*> FLinks;
};

class TZCLBindingSurfaceObjectProperties : public TZCLCollection {
  ZCL_CLASS(TZCLBindingSurfaceObjectProperties, TZCLCollection)
 public:
  explicit TZCLBindingSurfaceObjectProperties(TZCLBindingSurfaceObject* AOwner);
  TPersistent* GetOwner() const override;
  TZCLBindingSurfaceObjectProperty* Add(const String& Caption);
  // Case-insensitive; null when none.
  TZCLBindingSurfaceObjectProperty* FindByCaption(const String& Caption) const;
  TZCLBindingSurfaceObjectProperty* operator[](Integer Index) const {
    return GetItem<TZCLBindingSurfaceObjectProperty>(Index);
  }
  // From a string list: one row per string; else the collection copy.
  void Assign(TPersistent* Source) override;

 protected:
  void DoUpdate(TCollectionItem* Item) override;

 private:
  TZCLBindingSurfaceObject* FOwnerObject;
};

// A card: the Target card of the surface or a source card.
class TZCLBindingSurfaceObject : public TPersistent {
  ZCL_CLASS(TZCLBindingSurfaceObject, TPersistent)
 public:
  explicit TZCLBindingSurfaceObject(TZCLBindingSurface* AOwner);
  ~TZCLBindingSurfaceObject() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLBindingSurfaceObject>& D);
  void Assign(TPersistent* Source) override;

  virtual void Calculate();
  virtual void CalculateHitTest(TZCLBindingSurfaceHitTest* HitTest);
  virtual void Draw(TCanvas* Canvas);
  virtual void DrawRemoveButton(TCanvas* Canvas);
  virtual void DrawProperty(TCanvas* Canvas, const TRect& R, Integer Index);
  // -1 for the Target card, else the index in Sources.
  virtual Integer GetIndex() const;
  virtual bool IsRemovable() const;
  // Sets the row height; returns the card's height.
  virtual Integer CalculateHeight();
  virtual void Notification(TComponent* AComponent, TOperation Operation);

  // Layout runs Calculate again with the current bounds, then the surface refreshes.
  void Changed();
  bool IsSource() const;
  TRect GetPropertyRect(Integer Index) const;
  TRect GetContentRect() const;

  TZCLBindingSurface* GetSurface() const { return FOwner; }
  const TRect& GetBounds() const { return FBounds; }
  void SetBounds(const TRect& Value);
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  const TRect& GetCaptionRect() const { return FCaptionRect; }
  const TRect& GetCaptionTextRect() const { return FCaptionTextRect; }
  const TRect& GetRemoveButtonRect() const { return FRemoveButtonRect; }
  TComponent* GetComponent() const { return FComponent; }
  void SetComponent(TComponent* Value);
  TZCLBindingSurfaceObjectProperties* GetProperties() const { return FProperties; }
  void SetProperties(TZCLBindingSurfaceObjectProperties* Value) { FProperties->Assign(Value); }
  Integer GetTag() const { return FTag; }
  void SetTag(Integer Value) { FTag = Value; }
  Integer GetRowHeight() const { return FRowHeight; }

 protected:
  TZCLBindingSurface* FOwner;
  TRect FBounds;
  String FCaption;
  TRect FCaptionRect;
  TRect FCaptionTextRect;
  TRect FRemoveButtonRect;
  TComponent* FComponent = nullptr;
  TZCLBindingSurfaceObjectProperties* FProperties = nullptr;
  Integer FTag = 0;
  Integer FRowHeight = 0;
};

class TZCLBindingSurfaceSourceObject : public TZCLBindingSurfaceObject {
  ZCL_CLASS(TZCLBindingSurfaceSourceObject, TZCLBindingSurfaceObject)
 public:
  using TZCLBindingSurfaceObject::TZCLBindingSurfaceObject;
  static void DeclareProperties(TClassDeclaration<TZCLBindingSurfaceSourceObject>& D);
  void Assign(TPersistent* Source) override;
  bool IsRemovable() const override;
  TZCLBoolean GetCanRemove() const { return FCanRemove; }
  void SetCanRemove(TZCLBoolean Value);

 private:
  TZCLBoolean FCanRemove = TZCLBoolean::Default;
};

class TZCLBindingSurfaceObjectItem : public TCollectionItem {
  ZCL_CLASS(TZCLBindingSurfaceObjectItem, TCollectionItem)
 public:
  explicit TZCLBindingSurfaceObjectItem(TCollection* ACollection);
  ~TZCLBindingSurfaceObjectItem() override;
  static void DeclareProperties(TClassDeclaration<TZCLBindingSurfaceObjectItem>& D);
  TZCLBindingSurfaceSourceObject* GetData() const { return FData; }
  void SetData(TZCLBindingSurfaceSourceObject* Value) { FData->Assign(Value); }

 private:
  TZCLBindingSurfaceSourceObject* FData = nullptr;
};

class TZCLBindingSurfaceObjectItems : public TOwnedCollection {
  ZCL_CLASS(TZCLBindingSurfaceObjectItems, TOwnedCollection)
 public:
  explicit TZCLBindingSurfaceObjectItems(TZCLBindingSurface* AOwner);
  TZCLBindingSurfaceObjectItem* Add(const String& Caption);
  bool FindByComponent(TComponent* Component, TZCLBindingSurfaceObjectItem*& Item) const;
  Integer IndexOfObject(const TZCLBindingSurfaceObject* Card) const;
  TZCLBindingSurfaceObjectItem* operator[](Integer Index) const { return GetItem<TZCLBindingSurfaceObjectItem>(Index); }
  TZCLBindingSurfaceSourceObject* Card(Integer Index) const { return (*this)[Index]->GetData(); }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TZCLBindingSurface* FSurface;
};

// ---- links ------------------------------------------------------------------------------------

struct TZCLBindingSurfaceFlare {
  TPoint Points[4];
  bool Visible = false;
};

class TZCLBindingSurfaceLink : public TObject {
  ZCL_CLASS(TZCLBindingSurfaceLink, TObject)
 public:
  TZCLBindingSurfaceLink(TZCLBindingSurface* AOwner, TZCLBindingSurfaceObject* ASourceObject,
                         TZCLBindingSurfaceObjectProperty* ASourceProperty, TZCLBindingSurfaceObject* ATargetObject,
                         TZCLBindingSurfaceObjectProperty* ATargetProperty);
  // Leaves both rows and the surface's Links.
  ~TZCLBindingSurfaceLink() override;

  // The path from TargetY, SourceY and MiddleX (see the layout calculator).
  void Calculate();
  // Asked of the owner once, then kept.
  TZCLBindingSurfaceLinkDirections GetDirections();
  bool IsHighlighted() const;
  // The union of the segments.
  TRect GetBoundsRect() const;
  Integer GetSourceIndex() const { return FSourceProperty ? FSourceProperty->GetIndex() : -1; }
  Integer GetTargetIndex() const { return FTargetProperty ? FTargetProperty->GetIndex() : -1; }

  TZCLBindingSurface* GetSurface() const { return FOwner; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  const String& GetExpression() const { return FExpression; }
  void SetExpression(const String& Value) { FExpression = Value; }
  const String& GetTextFormat() const { return FTextFormat; }
  void SetTextFormat(const String& Value) { FTextFormat = Value; }
  NativeInt GetData() const { return FData; }
  void SetData(NativeInt Value) { FData = Value; }
  TZCLBindingSurfaceObject* GetSourceObject() const { return FSourceObject; }
  TZCLBindingSurfaceObjectProperty* GetSourceProperty() const { return FSourceProperty; }
  TZCLBindingSurfaceObject* GetTargetObject() const { return FTargetObject; }
  TZCLBindingSurfaceObjectProperty* GetTargetProperty() const { return FTargetProperty; }
  const std::vector<TRect>& GetSegments() const { return FSegments; }
  const TZCLBindingSurfaceFlare& GetStartFlare() const { return FStartFlare; }
  const TZCLBindingSurfaceFlare& GetEndFlare() const { return FEndFlare; }

  Integer TargetY = 0;
  Integer SourceY = 0;
  Integer MiddleX = 0;

 private:
  friend class TZCLBindingSurfaceObjectProperty;
  void Detach();
  TZCLBindingSurface* FOwner;
  TZCLBindingSurfaceLinkDirections FDirections;
  bool FDirectionsKnown = false;
  String FExpression;
  TZCLBindingSurfaceObject* FSourceObject;
  TZCLBindingSurfaceObjectProperty* FSourceProperty;
  NativeInt FData = 0;
  TZCLBindingSurfaceObject* FTargetObject;
  TZCLBindingSurfaceObjectProperty* FTargetProperty;
  String FTextFormat;
  TZCLBindingSurfaceFlare FStartFlare;
  TZCLBindingSurfaceFlare FEndFlare;
  std::vector<TRect> FSegments;
  TColor FColor = 0x800000;
};

// The surface's links, owned. Every addition or removal refreshes the surface unless it is
// inside an update.
class TZCLBindingSurfaceLinks : public TZCLObjectList {
  ZCL_CLASS(TZCLBindingSurfaceLinks, TZCLObjectList)
 public:
  explicit TZCLBindingSurfaceLinks(TZCLBindingSurface* AOwner);
  ~TZCLBindingSurfaceLinks() override;
  // No event is fired. Color BindingSurfaceDefaultLinkColor takes NextColor.
  TZCLBindingSurfaceLink* Add(TZCLBindingSurfaceObject* SourceObject, TZCLBindingSurfaceObject* TargetObject,
                              TZCLBindingSurfaceObjectProperty* SourceProperty,
                              TZCLBindingSurfaceObjectProperty* TargetProperty,
                              TColor Color = BindingSurfaceDefaultLinkColor, const String& Expression = String(),
                              const String& TextFormat = String());
  // A null card or a negative index matches any.
  bool Find(TZCLBindingSurfaceObject* TargetObject, TZCLBindingSurfaceObject* SourceObject, Integer TargetIndex,
            Integer SourceIndex) const;
  // Takes the link out and frees it.
  void Delete(TZCLBindingSurfaceLink* Link);
  // Frees every link, no events.
  void ClearLinks();
  TColor NextColor() const;
  bool IsColorUsed(TColor Color) const;
  void RebuildPalette();
  const TZCLColorList* GetPalette() const { return FPalette; }
  TZCLBindingSurfaceLink* operator[](Integer Index) const {
    return static_cast<TZCLBindingSurfaceLink*>(GetItems(Index));
  }

 private:
  void ListChanged(TObject*);
  TZCLBindingSurface* FSurface;
  TZCLColorList* FPalette;
};

class TZCLBindingSurfaceHitTest : public TObject {
  ZCL_CLASS(TZCLBindingSurfaceHitTest, TObject)
 public:
  explicit TZCLBindingSurfaceHitTest(TZCLBindingSurface* AOwner) : FOwner(AOwner) {}
  void Reset();
  // Cards first (Target, then the sources), then links.
  void Calculate(const TPoint& P);
  bool HitAtObject() const;
  bool HitAtLink() const;
  bool HitAtRow() const { return HitAtObject() && HitPart >= 0; }
  TZCLBindingSurfaceObject* GetHitObject() const;
  TZCLBindingSurfaceLink* GetHitLink() const;
  TZCLBindingSurfaceObjectProperty* GetHitProperty() const;
  // The point is at or left of the centre of the hit link's bounds (the target end is left).
  bool IsTargetSideHit() const;

  TObject* HitObject = nullptr;
  Integer HitPart = 0;
  TPoint HitPoint;

 private:
  TZCLBindingSurface* FOwner;
};

// ---- the control ------------------------------------------------------------------------------

using TZCLBindingSurfaceLinkOperationConfirmationEvent =
    TDelegate<void(TObject* Sender, TZCLBindingSurfaceLink* Link, bool& Allow)>;
using TZCLBindingSurfaceObjectOperationConfirmationEvent =
    TDelegate<void(TObject* Sender, TZCLBindingSurfaceObject* Card, bool& Allow)>;
using TZCLBindingSurfaceLinkNotifyEvent = TDelegate<void(TObject* Sender, TZCLBindingSurfaceLink* Link)>;
using TZCLBindingSurfaceGetHintEvent =
    TDelegate<void(TObject* Sender, TZCLBindingSurfaceHitTest* HitTest, String& Hint)>;
using TZCLBindingSurfaceGetLinkDirectionEvent =
    TDelegate<void(TObject* Sender, TZCLBindingSurfaceLink* Link, TZCLBindingSurfaceLinkDirections& Directions)>;

enum TZCLBindingSurfaceDragMode : Byte { bsdmNone, bsdmLink, bsdmCard };

class TZCLBindingSurfaceSubClassViewInfo : public TZCLCompoundControlScrollContainerViewInfo {
  ZCL_CLASS(TZCLBindingSurfaceSubClassViewInfo, TZCLCompoundControlScrollContainerViewInfo)
 public:
  using TZCLCompoundControlScrollContainerViewInfo::TZCLCompoundControlScrollContainerViewInfo;
  TZCLBindingSurface* GetSurface() const;

 protected:
  void CalculateContentLayout() override;
  void ViewportChanged(Integer DeltaX, Integer DeltaY) override;
  void DrawContent(TCanvas* Canvas) override;
};

class TZCLBindingSurfaceSubClass : public TZCLCompoundControlSubClass {
  ZCL_CLASS(TZCLBindingSurfaceSubClass, TZCLCompoundControlSubClass)
 public:
  using TZCLCompoundControlSubClass::TZCLCompoundControlSubClass;

 protected:
  TZCLCompoundControlCustomViewInfo* CreateViewInfo() override;
  void ProcessChanges(TZCLCompoundControlChanges Flags) override;
  void ProcessMouseDblClick(TMouseButton Button, TShiftState Shift) override;
};

class TZCLBindingSurface : public TZCLCompoundControl, public TDragDropSupport {
  ZCL_CLASS(TZCLBindingSurface, TZCLCompoundControl)
 public:
  explicit TZCLBindingSurface(TComponent* AOwner);
  ~TZCLBindingSurface() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLBindingSurface>& D);

  // A link or a source card; the owner asks first.
  void RemoveItem(TObject* Item);
  void DeleteSelected() { RemoveItem(FSelectedObject); }
  // A link in Links or a source card stays, anything else becomes null.
  TObject* ValidateItem(TObject* Item) const;
  void FullRefresh();
  void CalculateCards();
  void CalculateLinks();
  // Every link path again (highlight thickness), then a repaint.
  void RecalculateLinkPaths();
  // Hit test of the last mouse position; (-1, -1) clears it. A move onto another object or part
  // cancels the pending hint unless CancelHint is false.
  void UpdateHitTest(Integer X, Integer Y, bool CancelHint = true);
  TZCLBindingSurfaceDragMode GetDragMode() const;
  bool CanCreateLink(TZCLBindingSurfaceHitTest* Origin, TZCLBindingSurfaceHitTest* Current) const;
  bool CanMoveCard(TZCLBindingSurfaceHitTest* Origin, TZCLBindingSurfaceHitTest* Current) const;
  // During a link drag: the row is the drag origin's row or the row under the pointer.
  bool IsPropertyHighlighted(TZCLBindingSurfaceObject* Card, Integer Index) const;
  Integer ScaleValue(Integer Value) const;
  TPoint GetViewport() const;
  void SetViewport(const TPoint& Value);
  String GetHintAt(const TPoint& P);

  TZCLBorders GetBorders() const { return FBorders; }
  void SetBorders(TZCLBorders Value);
  TZCLBindingSurfaceHitTest* GetHitTest() const { return FHitTest; }
  TZCLBindingSurfaceHitTest* GetDragHitTest() const { return FDragHitTest; }
  TZCLBindingSurfaceLinks* GetLinks() const { return FLinks; }
  const TRect& GetLinkArea() const { return FLinkArea; }
  TColor GetNewLinkColor() const { return FNewLinkColor; }
  TZCLBindingSurfaceOptionsBehavior* GetOptionsBehavior() const { return FOptionsBehavior; }
  void SetOptionsBehavior(TZCLBindingSurfaceOptionsBehavior* Value) { FOptionsBehavior->Assign(Value); }
  TZCLBindingSurfaceOptionsView* GetOptionsView() const { return FOptionsView; }
  void SetOptionsView(TZCLBindingSurfaceOptionsView* Value) { FOptionsView->Assign(Value); }
  TObject* GetSelectedObject() const { return FSelectedObject; }
  void SetSelectedObject(TObject* Value);
  TZCLBindingSurfaceObjectItems* GetSources() const { return FSources; }
  void SetSources(TZCLBindingSurfaceObjectItems* Value) { FSources->Assign(Value); }
  TZCLStyleBindingSurface* GetStyle() const { return FStyle; }
  void SetStyle(TZCLStyleBindingSurface* Value) { FStyle->Assign(Value); }
  TZCLBindingSurfaceObject* GetTarget() const { return FTarget; }
  void SetTarget(TZCLBindingSurfaceObject* Value) { FTarget->Assign(Value); }
  TZCLTimer* GetDragTimer() const { return FDragTimer; }
  Integer GetDragTimerDirection() const { return FDragTimerDirection; }
  bool IsDestroying() const { return FDestroying; }

  virtual bool DoCanRemoveLink(TZCLBindingSurfaceLink* Link);
  virtual bool DoCanRemoveObject(TZCLBindingSurfaceObject* Card);
  virtual void DoCreateLink(TZCLBindingSurfaceLink* Link);
  virtual TZCLBindingSurfaceLinkDirections DoGetLinkDirection(TZCLBindingSurfaceLink* Link);
  virtual void DoRemoveLink(TZCLBindingSurfaceLink* Link);
  virtual void DoSelectionChanged();
  virtual void DoUpdateLink(TZCLBindingSurfaceLink* Link);

  TZCLBindingSurfaceLinkOperationConfirmationEvent OnCanRemoveLink;
  TZCLBindingSurfaceObjectOperationConfirmationEvent OnCanRemoveObject;
  TZCLBindingSurfaceLinkNotifyEvent OnCreateLink;
  TZCLBindingSurfaceGetHintEvent OnGetHint;
  TZCLBindingSurfaceGetLinkDirectionEvent OnGetLinkDirection;
  TZCLBindingSurfaceLinkNotifyEvent OnRemoveLink;
  TNotifyEvent OnSelectionChanged;
  TZCLBindingSurfaceLinkNotifyEvent OnUpdateLink;

  // TDragDropSupport
  void DoStartDrag() override;
  void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, Integer X, Integer Y) override;
  void DoEndDrag(TObject* Target, Integer X, Integer Y) override;

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;
  TCursor GetCursor(const TPoint& P) override;
  TRect GetContentOffset() override;
  void Paint() override;
  void BoundsChanged() override;
  // The subclass fires OnDblClick, for double clicks on the content only: not here as well.
  void DblClick() override {}
  bool MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseLeave() override;
  void ResourceChanged() override;
  void DoGetHint(const TPoint& Point, String& Hint) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DrawDragFeedback(TCanvas* Canvas);
  void DropLink();
  void DropCard(Integer Y);

 private:
  friend class TZCLBindingSurfaceSubClassViewInfo;
  void DragTimerTick(TObject*);
  TZCLBindingSurfaceSubClassViewInfo* GetViewInfo() const;

  TZCLTimer* FDragTimer = nullptr;
  Integer FDragTimerDirection = 0;
  TZCLBorders FBorders;
  TZCLBindingSurfaceHitTest* FDragHitTest = nullptr;
  TColor FNewLinkColor = 0;
  TPoint FDragOrigin;
  TPoint FDragStartViewport;
  TZCLBindingSurfaceHitTest* FHitTest = nullptr;
  TZCLBindingSurfaceLinks* FLinks = nullptr;
  TRect FLinkArea;
  TZCLBindingSurfaceOptionsBehavior* FOptionsBehavior = nullptr;
  TZCLBindingSurfaceOptionsView* FOptionsView = nullptr;
  TObject* FSelectedObject = nullptr;
  TZCLBindingSurfaceObjectItems* FSources = nullptr;
  TZCLStyleBindingSurface* FStyle = nullptr;
  TZCLBindingSurfaceObject* FTarget = nullptr;
  bool FDestroying = false;
};

// The track assignment of the links: every end snaps to a grid of horizontal tracks (the links
// of one row spread over its height), and every vertical takes the column, tried in a spread-out
// order, whose path crosses the fewest links placed before it.
class TZCLBindingSurfaceLayoutCalculator {
 public:
  // C below 2 gives an empty order.
  static std::vector<Integer> CandidateColumns(Integer C);
  // Sets TargetY, SourceY and MiddleX of every link, in the given order, in area A with pitch P.
  static void Calculate(const std::vector<TZCLBindingSurfaceLink*>& Links, const TRect& A, Integer P);
};

void RegisterBindingSurfaceClasses();
