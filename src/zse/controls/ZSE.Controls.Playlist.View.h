#pragma once
// The playlist view: one playlist shown as a flat, vertically scrolled list of group headers and
// entries, laid out by two shared row layouts, painted from a skin's resources, driven by the
// keyboard, the mouse and drag and drop, and following the playlist controller's active playlist.

#include <functional>
#include <vector>

#include "zse/controls/ZSE.Controls.h"
#include "zcl/ui/ZCL.UI.DragDrop.Source.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"
#include "zcl/ui/controls/ZCL.UI.Controls.IncrementalSearch.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zse/engine/ZSE.Resources.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"

enum TZEPHPlaylistHeaderExpandButtonPosition : Byte { ebpLeft, ebpRight };
ZCL_ENUM(TZEPHPlaylistHeaderExpandButtonPosition, ebpLeft, ebpRight);

// Where files dropped on a playlist go; the index handed to the controller for each is
// DropIndex, -3 (end), 0 (top) and -2 (random places).
enum TZEPHPlaylistDropToPosition : Byte { dtpCurrent, dtpBottom, dtpTop, dtpRandomize };

// View flags of the playlist settings.
constexpr Cardinal zpvfContinuousNumbering = 0x0001;
constexpr Cardinal zpvfShowDuration = 0x0004;
constexpr Cardinal zpvfShowNumbers = 0x0008;
constexpr Cardinal zpvfShowSwitches = 0x0010;
constexpr Cardinal zpvfSecondLine = 0x0020;
constexpr Cardinal zpvfExpandButtons = 0x0200;
constexpr Cardinal zpvfShowMarks = 0x0400;
// Grouping flag: groups with the same name cannot be split by a drop.
constexpr Cardinal zpgfKeepGroups = 0x0800;
// Grouping flag: Alt on an expand button does not act on every group.
constexpr Cardinal zpgfSingleExpand = 0x1000;

// Row states.
constexpr Byte zpvsPlaying = 1;
constexpr Byte zpvsSelected = 2;
constexpr Byte zpvsFocused = 4;
constexpr Byte zpvsDead = 8;

// Hit codes of a point.
constexpr Integer zpvhHeader = 1;
constexpr Integer zpvhExpandButton = 2;
constexpr Integer zpvhHeaderSwitch = 3;
constexpr Integer zpvhEntry = 10;
constexpr Integer zpvhMarks = 12;
constexpr Integer zpvhEntrySwitch = 13;
constexpr Integer zpvhCalloutClose = 20;
constexpr Integer zpvhCalloutSettings = 21;
constexpr Integer zpvhCalloutYes = 22;
constexpr Integer zpvhCalloutNo = 23;

// The controller's follow mode: 1 never, 2 unless a context menu is open, else only while the
// user is not working in the view.
Byte ZSEPlaylistFollowMode();
void ZSESetPlaylistFollowMode(Byte Value);
// The entries a playlist view is dragging, while it drags (the controller's slot); null otherwise.
IZEPHPlaylistStorageData* ZSEPlaylistDraggedData();
// True while a playlist view runs a drag of its entries, and the playlist they come from.
bool ZSEPlaylistDragActive();
TZEPHPlaylistStorage* ZSEPlaylistDragSource();

// ---- resources -------------------------------------------------------------------------------

// A resource group of the view: colours by index with a corner radius; unset colours read
// claDefault.
class TZSEPlaylistViewCustomResources : public TZSEOptionsPersistent {
  ZCL_CLASS(TZSEPlaylistViewCustomResources, TZSEOptionsPersistent)
 public:
  TZSEPlaylistViewCustomResources(TObject* AOwner, TZSEOptionsChangeEvent AOnChange, Integer ACount);
  ~TZSEPlaylistViewCustomResources() override;
  void Assign(TPersistent* Source) override;
  virtual void SetDefaults();

  TZCLResourceColor* GetColor(Integer Index) const { return FColors[size_t(Index)]; }
  void SetColor(Integer Index, TZCLResourceColor* Value) { FColors[size_t(Index)]->Assign(Value); }
  TAlphaColor GetColorValue(Integer Index) const { return FColors[size_t(Index)]->GetValue(); }
  Integer GetCornerRadius() const { return FCornerRadius; }
  void SetCornerRadius(Integer Value);

 private:
  std::vector<TZCLResourceColor*> FColors;  // owned
  Integer FCornerRadius = 0;
};

class TZSEPlaylistViewResourcesItemBackgroundColors : public TZSEPlaylistViewCustomResources {
  ZCL_CLASS(TZSEPlaylistViewResourcesItemBackgroundColors, TZSEPlaylistViewCustomResources)
 public:
  enum : Integer {
    Normal, Normal2, Playing, PlayingSelected, PlayingSelectedFocused, PlayingSelectedInactive, Selected,
    SelectedFocused, SelectedInactive, Count
  };
  TZSEPlaylistViewResourcesItemBackgroundColors(TObject* AOwner, TZSEOptionsChangeEvent AOnChange)
      : TZSEPlaylistViewCustomResources(AOwner, AOnChange, Count) {}
  static void DeclareProperties(TClassDeclaration<TZSEPlaylistViewResourcesItemBackgroundColors>& D);
  void SetDefaults() override;
};

class TZSEPlaylistViewResourcesHeaderBackgroundColors : public TZSEPlaylistViewCustomResources {
  ZCL_CLASS(TZSEPlaylistViewResourcesHeaderBackgroundColors, TZSEPlaylistViewCustomResources)
 public:
  enum : Integer { Selected, SelectedFocused, SelectedInactive, Count };
  TZSEPlaylistViewResourcesHeaderBackgroundColors(TObject* AOwner, TZSEOptionsChangeEvent AOnChange)
      : TZSEPlaylistViewCustomResources(AOwner, AOnChange, Count) {}
  static void DeclareProperties(TClassDeclaration<TZSEPlaylistViewResourcesHeaderBackgroundColors>& D);
};

// Fonts of entry lines by state family: Dead 0-3, Normal 4, Playing 5-8, Selected 9-11.
class TZSEPlaylistViewResourcesItemFonts : public TZSEFonts {
  ZCL_CLASS(TZSEPlaylistViewResourcesItemFonts, TZSEFonts)
 public:
  using TZSEFonts::TZSEFonts;
  static constexpr Integer Count = 12;
  static constexpr Integer Normal = 4;
  static void DeclareProperties(TClassDeclaration<TZSEPlaylistViewResourcesItemFonts>& D);
  TZSEFont* GetFontAt(Integer Index) const { return const_cast<TZSEPlaylistViewResourcesItemFonts*>(this)->GetFont(Index); }
  void SetFontAt(Integer Index, TZSEFont* Value) { GetFont(Index)->Assign(Value); }
};

// Normal 0, Selected 1, SelectedFocused 2, SelectedInactive 3.
class TZSEPlaylistViewResourcesHeaderFonts : public TZSEFonts {
  ZCL_CLASS(TZSEPlaylistViewResourcesHeaderFonts, TZSEFonts)
 public:
  using TZSEFonts::TZSEFonts;
  static void DeclareProperties(TClassDeclaration<TZSEPlaylistViewResourcesHeaderFonts>& D);
  TZSEFont* GetFontAt(Integer Index) const { return const_cast<TZSEPlaylistViewResourcesHeaderFonts*>(this)->GetFont(Index); }
  void SetFontAt(Integer Index, TZSEFont* Value) { GetFont(Index)->Assign(Value); }
};

class TZSEPlaylistViewResources : public TZSEOptionsPersistent {
  ZCL_CLASS(TZSEPlaylistViewResources, TZSEOptionsPersistent)
 public:
  enum : Integer { BackgroundTexture, HeaderExpandButtonsTexture, ItemMarksTexture, ItemSwitchesTexture,
                   HeaderSwitchesTexture, HeaderBackgroundTexture, ItemBackgroundTexture, TextureCount };
  enum : Integer { BackgroundColorIndex, FocusRectColorIndex, IncSearchColorIndex, IncSearchTextColorIndex,
                   OverlayColorIndex, SelectionRectColorIndex, ColorCount };
  TZSEPlaylistViewResources(TObject* AOwner, TZSEOptionsChangeEvent AOnChange);
  ~TZSEPlaylistViewResources() override;
  static void DeclareProperties(TClassDeclaration<TZSEPlaylistViewResources>& D);
  void Assign(TPersistent* Source) override;
  void Changed() override;
  void SetDefaults();
  // Changes are told once when the outermost lock ends.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  TZSETexture* GetTexture(Integer Index) const { return FTextures[Index]; }
  TZCLResourceColor* GetColor(Integer Index) const { return FColors[Index]; }
  void SetColor(Integer Index, TZCLResourceColor* Value) { FColors[Index]->Assign(Value); }
  TZCLRect* GetContentOffsets() const { return FContentOffsets; }
  void SetContentOffsets(TZCLRect* Value) { FContentOffsets->Assign(Value); }
  // Left and right always read 0.
  TZCLRect* GetDisplayAreaOffsets() const { return FDisplayAreaOffsets; }
  void SetDisplayAreaOffsets(TZCLRect* Value) { FDisplayAreaOffsets->Assign(Value); }
  TZCLRect* GetHeaderIndents() const { return FHeaderIndents; }
  void SetHeaderIndents(TZCLRect* Value) { FHeaderIndents->Assign(Value); }
  TZCLRect* GetItemIndents() const { return FItemIndents; }
  void SetItemIndents(TZCLRect* Value) { FItemIndents->Assign(Value); }
  TZEPHPlaylistHeaderExpandButtonPosition GetHeaderExpandButtonPosition() const { return FHeaderExpandButtonPosition; }
  void SetHeaderExpandButtonPosition(TZEPHPlaylistHeaderExpandButtonPosition Value);
  Integer GetItemLine2Offset() const { return FItemLine2Offset; }
  void SetItemLine2Offset(Integer Value);
  TZSEPlaylistViewResourcesItemBackgroundColors* GetItemBackgroundColors() const { return FItemBackgroundColors; }
  void SetItemBackgroundColors(TZSEPlaylistViewResourcesItemBackgroundColors* Value) { FItemBackgroundColors->Assign(Value); }
  TZSEPlaylistViewResourcesHeaderBackgroundColors* GetHeaderBackgroundColors() const { return FHeaderBackgroundColors; }
  void SetHeaderBackgroundColors(TZSEPlaylistViewResourcesHeaderBackgroundColors* Value) { FHeaderBackgroundColors->Assign(Value); }
  TZSEPlaylistViewResourcesHeaderFonts* GetHeaderFonts() const { return FHeaderFonts; }
  TZSEPlaylistViewResourcesItemFonts* GetItemLine1Fonts() const { return FItemLine1Fonts; }
  TZSEPlaylistViewResourcesItemFonts* GetItemLine2Fonts() const { return FItemLine2Fonts; }

 private:
  void PartChanged(TObject*) { Changed(); }
  void GroupChanged(TZSEOptionsPersistent*) { Changed(); }
  void TextureChanged(TObject*, TZSETexture*) { Changed(); }
  void ValidateDisplayArea(TZCLRect*, TRect& Value) { Value.Left = Value.Right = 0; }
  TZSETexture* GetTextureAt(Integer Index) const { return FTextures[Index]; }
  TZCLResourceColor* GetColorAt(Integer Index) const { return FColors[Index]; }

  TZSETexture* FTextures[TextureCount];   // owned
  TZCLResourceColor* FColors[ColorCount];  // owned
  TZCLRect* FContentOffsets;
  TZCLRect* FDisplayAreaOffsets;
  TZCLRect* FHeaderIndents;
  TZCLRect* FItemIndents;
  TZSEPlaylistViewResourcesItemBackgroundColors* FItemBackgroundColors;
  TZSEPlaylistViewResourcesHeaderBackgroundColors* FHeaderBackgroundColors;
  TZSEPlaylistViewResourcesHeaderFonts* FHeaderFonts;
  TZSEPlaylistViewResourcesItemFonts* FItemLine1Fonts;
  TZSEPlaylistViewResourcesItemFonts* FItemLine2Fonts;
  TZEPHPlaylistHeaderExpandButtonPosition FHeaderExpandButtonPosition = ebpLeft;
  Integer FItemLine2Offset = 0;
  Integer FUpdateCount = 0;
  bool FPending = false;
};

// ---- companions of the view ------------------------------------------------------------------

// The base of the view's companion objects: the owner view, the settings in effect and text
// drawn with the type-ahead highlight.
class TZSEPlaylistViewPersistent : public TObject {
  ZCL_CLASS(TZSEPlaylistViewPersistent, TObject)
 public:
  explicit TZSEPlaylistViewPersistent(TZSEPlaylistView* AView) : FView(AView) {}
  TZSEPlaylistView* GetView() const { return FView; }
  // The shown playlist's settings, or the common settings without one.
  TZEPHPlaylistSettings* GetSettings() const;
  bool ViewFlag(Cardinal Flag) const;
  Integer Scale(Integer Value) const;
  // Font as the rows draw it: the shared temporary font (callers must not keep it), its height
  // scaled by the skin manager's text scale.
  static TZCLFont* TextFont(TZSEFont* Font);
  static TZCLFont* TextFont(TZSEFont* Font, TAlphaColor Color);
  // The extent of Text drawn in TextFont(Font), without shadow margins.
  static TSize TextExtent(TZSEFont* Font, const String& Text);
  // Left-aligned, centred vertically, with end ellipsis; on the focused row the part that the
  // type-ahead search matches is drawn in its colours.
  void DrawSearchText(TZSERenderBuffer* Target, const TRect& R, const String& Text, TZSEFont* Font, Byte State);

 protected:
  TZSEPlaylistView* FView;
};

class TZSEPlaylistViewPainter : public TZSEPlaylistViewPersistent {
  ZCL_CLASS(TZSEPlaylistViewPainter, TZSEPlaylistViewPersistent)
 public:
  explicit TZSEPlaylistViewPainter(TZSEPlaylistView* AView);
  ~TZSEPlaylistViewPainter() override;
  TZSEPlaylistViewResources* Res() const;

  void ResourcesChanged();
  virtual void CalculateMetrics();

  void DrawBackground(TZSERenderBuffer* Target, const TRect& R);
  void DrawForeground(TZSERenderBuffer* Target, const TRect& R);
  void DrawOverlay(TZSERenderBuffer* Target, const TRect& R);
  void DrawSelectionFrame(TZSERenderBuffer* Target, const TRect& R);
  void DrawHeaderBackground(TZSERenderBuffer* Target, const TRect& R, bool Expanded, bool Selected);
  void DrawHeaderSelection(TZSERenderBuffer* Target, const TRect& R, Byte State);
  void DrawExpandButton(TZSERenderBuffer* Target, const TRect& R, bool Expanded, bool Selected);
  void DrawHeaderSwitch(TZSERenderBuffer* Target, const TRect& R, Integer SwitchState, bool Selected);
  TZSEFont* HeaderFont(Byte State) const;
  void DrawItemBackground(TZSERenderBuffer* Target, const TRect& R, Byte State, bool Odd);
  void DrawItemSwitch(TZSERenderBuffer* Target, const TRect& R, bool On, bool Selected);
  void DrawMarks(TZSERenderBuffer* Target, const TRect& R, Byte Mark, bool Selected);
  TZSEFont* Line1Font(Byte State) const;
  TZSEFont* Line2Font(Byte State) const;
  // Position 1 above, 2 below; a band of 2 pixels.
  void DrawDropMark(TZSERenderBuffer* Target, const TRect& R, Integer Position);
  void DrawFocusRect(TZSERenderBuffer* Target, const TRect& R);

  TRect ContentOffsets() const;
  TRect DisplayAreaOffsets() const;
  TRect HeaderIndents() const;
  TRect ItemIndents() const;
  Integer ItemLine2Offset() const;
  TSize FrameSize(Integer Texture) const;
  Integer MarksWidth() const { return 5 * FrameSize(TZSEPlaylistViewResources::ItemMarksTexture).cx; }
  Integer Spacing() const { return Scale(3); }
  Integer HeaderBottomGap() const;
  Integer GetLineHeight() const { return FLineHeight; }
  Integer GetHeaderContentHeight() const { return FHeaderContentHeight; }
  Integer GetDigitWidth() const { return FDigitWidth; }
  // The family of ItemLine1Fonts.Normal at the largest height of the twelve line 1 fonts, with
  // every style any of them has: the columns of numbers are wide enough for any row's font.
  TZCLFont* GetLineFont() const { return FLineFont; }
  TAlphaColor GetSelectionFrameColor() const { return FSelectionFrameColor; }
  TAlphaColor GetIncSearchBackColor() const { return FIncSearchBackColor; }
  TAlphaColor GetIncSearchTextColor() const { return FIncSearchTextColor; }
  // Every digit counted as the widest digit of the line font, other characters measured in it.
  Integer MeasureDigits(const String& Text) const;
  // The colour of the fallback state (by the odd flag) when Color is none.
  static bool IsNoColor(TAlphaColor Color) { return Color == 0 || Color == claDefault; }

 private:
  TRect ScaledRect(const TZCLRect* Rect) const;
  void UpdateLineFont();
  TZCLFont* FLineFont;  // owned
  TAlphaColor FIncSearchBackColor = 0;
  TAlphaColor FIncSearchTextColor = 0;
  TAlphaColor FSelectionFrameColor = 0;
  Integer FDigitWidth = 0;
  Integer FLineHeight = 0;
  Integer FHeaderContentHeight = 0;
};

// The shared layout of one kind of row.
class TZSEPlaylistViewItemCustomViewInfo : public TZSEPlaylistViewPersistent {
  ZCL_CLASS(TZSEPlaylistViewItemCustomViewInfo, TZSEPlaylistViewPersistent)
 public:
  using TZSEPlaylistViewPersistent::TZSEPlaylistViewPersistent;
  Integer Width = 0;
  Integer Height = 0;
  Integer Index = 0;
  TRect ContentRect;
  TRect SwitchRect;

  virtual Integer GetExpandButtonWidth() const;
  virtual TRect GetBackgroundBounds() const { return TRect(0, 0, Width, Height); }
  virtual Integer GetSwitchWidth() const = 0;
  // Flag 1: size; flag 2: inner rectangles.
  virtual void Calculate(Byte Flags) = 0;
  virtual void Draw(TZSERenderBuffer* Target, TObject* Data, Byte State) = 0;
  // P relative to the row's origin; -1 for nothing.
  virtual Integer HitTest(const TPoint& P, TObject* Data) = 0;
};

class TZSEPlaylistViewItemGroupViewInfo : public TZSEPlaylistViewItemCustomViewInfo {
  ZCL_CLASS(TZSEPlaylistViewItemGroupViewInfo, TZSEPlaylistViewItemCustomViewInfo)
 public:
  using TZSEPlaylistViewItemCustomViewInfo::TZSEPlaylistViewItemCustomViewInfo;
  TRect ExpandButtonRect;
  TRect TextRect;
  TRect GetBackgroundBounds() const override;
  Integer GetSwitchWidth() const override;
  void Calculate(Byte Flags) override;
  void Draw(TZSERenderBuffer* Target, TObject* Data, Byte State) override;
  Integer HitTest(const TPoint& P, TObject* Data) override;
  // The entry count, with " / " and the duration when the group has one.
  static String InfoText(TZEPHPlaylistGroup* Group);
};

class TZSEPlaylistViewItemViewInfo : public TZSEPlaylistViewItemCustomViewInfo {
  ZCL_CLASS(TZSEPlaylistViewItemViewInfo, TZSEPlaylistViewItemCustomViewInfo)
 public:
  using TZSEPlaylistViewItemCustomViewInfo::TZSEPlaylistViewItemCustomViewInfo;
  TRect DurationRect;
  TRect MarksRect;
  TRect NumberRect;
  TRect QueueRect;
  TRect BackgroundRect;
  TRect Line1Rect;
  TRect Line2Rect;
  Integer GetSwitchWidth() const override;
  void Calculate(Byte Flags) override;
  void Draw(TZSERenderBuffer* Target, TObject* Data, Byte State) override;
  Integer HitTest(const TPoint& P, TObject* Data) override;
  virtual void CalculateLine1(TRect R, bool WithMarks);
  virtual void CalculateLine2(TRect R);
  virtual void CalculateBackgroundRect();
  // The number shown before the entry's text, without the dot.
  Integer NumberOf(TZEPHPlaylistItem* Entry) const;
  static bool IsOdd(TZEPHPlaylistItem* Entry, Integer RowIndex);

 private:
  Integer DurationWidth() const;
  Integer QueueWidth() const;
};

struct TZSEPlaylistViewContentViewInfo {
  TRect VisibleRect;
  Integer FirstVisible = -1;
  Integer LastVisible = -1;
  bool HasStreamEntry = false;
  Integer MaxNumber = 0;
};

// A row: a group header or an entry at an origin in content coordinates.
class TZSEPlaylistViewItem : public TObject {
  ZCL_CLASS(TZSEPlaylistViewItem, TObject)
 public:
  TZSEPlaylistViewItem(TZSEPlaylistViewItemList* AOwner, TObject* AData, TZSEPlaylistViewItemCustomViewInfo* AViewInfo,
                       const TPoint& AOrigin);
  TObject* Data;
  bool IsEntry;
  TZSEPlaylistViewItemList* Owner;
  TPoint Origin;
  TZSEPlaylistViewItemCustomViewInfo* ViewInfo;

  TZEPHPlaylistItem* Entry() const { return IsEntry ? static_cast<TZEPHPlaylistItem*>(Data) : nullptr; }
  TZEPHPlaylistGroup* Group() const { return IsEntry ? nullptr : static_cast<TZEPHPlaylistGroup*>(Data); }
  Integer Width() const { return ViewInfo->Width; }
  Integer Height() const { return ViewInfo->Height; }
  TRect Bounds() const { return TRect(Origin.X, Origin.Y, Origin.X + Width(), Origin.Y + Height()); }
  void Draw(TZSERenderBuffer* Target, Integer RowIndex);
  Integer HitTest(const TPoint& P) { return ViewInfo->HitTest(TPoint(P.X - Origin.X, P.Y - Origin.Y), Data); }
  Byte GetState();
  bool IsSelected() const;
  void SetSelected(bool Value);
  Integer Index() const;
};

class TZSEPlaylistViewItemList : public TZCLObjectList {
  ZCL_CLASS(TZSEPlaylistViewItemList, TZCLObjectList)
 public:
  explicit TZSEPlaylistViewItemList(TZSEPlaylistView* AView) : TZCLObjectList(true), FView(AView) {}
  ~TZSEPlaylistViewItemList() override;
  TZSEPlaylistViewItem* Get(Integer Index) const { return static_cast<TZSEPlaylistViewItem*>(GetItems(Index)); }
  // Rebuilding at every key of a filter: Recycle empties the list but keeps its rows, which AddRow
  // fills in again before it allocates new ones; ReleaseSpares frees the rows kept.
  void Recycle();
  TZSEPlaylistViewItem* AddRow(TObject* AData, bool AIsEntry, TZSEPlaylistViewItemCustomViewInfo* AViewInfo,
                               const TPoint& AOrigin);
  void ReleaseSpares();
  TZSEPlaylistViewItem* Last() const { return GetCount() > 0 ? Get(GetCount() - 1) : nullptr; }
  TZSEPlaylistViewItem* Find(const TObject* Data) const;
  // P in content coordinates; -1 and nil when no row answers.
  TZSEPlaylistViewItem* HitTest(const TPoint& P, Integer& Code) const;
  void GetVisibleRange(const TRect& Visible, Integer& First, Integer& Last) const;
  TZSEPlaylistView* GetView() const { return FView; }

 private:
  TZSEPlaylistView* FView;
  std::vector<TZSEPlaylistViewItem*> FSpares;  // owned; last out first in
};

// ---- drag and drop -----------------------------------------------------------------------------

class TZSEPlaylistViewDragDropHelper : public TZCLUnknownObject, public IZCLDropSourceOperation {
  ZCL_CLASS(TZSEPlaylistViewDragDropHelper, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLDropSourceOperation)
 public:
  explicit TZSEPlaylistViewDragDropHelper(TZSEPlaylistView* AView) : FView(AView) {}
  ~TZSEPlaylistViewDragDropHelper() override;

  Integer DropIndex = -1;
  TPoint PressOrigin;
  TPoint PressPoint;
  TObject* PressedData = nullptr;
  TZEPHPlaylistGroup* PressedGroup = nullptr;
  TZSEPlaylistViewItem* PressedRow = nullptr;
  TObject* DropTarget = nullptr;
  Integer DropPosition = 0;
  Byte Mode = 0;   // 0 drag and drop, 1 rubber band
  Byte State = 0;  // 0 idle, 1 pressed, 2 dragging

  void RecordPress(const TPoint& P, TZSEPlaylistViewItem* Row);
  bool CanStartDrag() const;
  void StartDrag();
  void UpdateRubberBand(const TPoint& P, TZSEPlaylistViewItem* Row);
  void Reset() { SetState(0); }
  void SetState(Byte Value);
  void SetDropTarget(Integer Index, TObject* Target, Integer Position);
  void ClearDropTarget() { SetDropTarget(-1, nullptr, 0); }
  void SetAutoScroll(Integer Direction);
  TZCLTimer* GetAutoScrollTimer() const { return FAutoScrollTimer; }
  Integer GetAutoScrollDirection() const { return FAutoScrollDirection; }
  // Whether the row draws the drop marker, and where.
  Integer MarkerPositionFor(TZSEPlaylistViewItem* Row) const;

  // Drop-target side.
  void DragOver(const TPoint& P, TShiftState Shift, bool& Allow);
  void Drop(TObject* Target, const TPoint& P);
  // Moves the dragged entries to DropIndex inside the playlist.
  void InternalMove();

  // IZCLDropSourceOperation
  void DropSourceBegin() override;
  void DropSourceDrop(bool& AllowDrop) override;
  void DropSourceEnd(TZCLDropSourceActions Actions, TShiftState Shift) override;

  // What runs a drag that a view starts; empty: the drag source's own thread. Tests drive the
  // drag loop through it.
  using TDragRunner = std::function<void(TZCLDropSource* Source)>;
  static void SetDragRunner(TDragRunner Runner);
  // The running drag's source is being freed.
  void SourceFreed(TComponent* Source) {
    if (FSource != nullptr && Source == static_cast<TComponent*>(FSource)) FSource = nullptr;
  }

 private:
  void ComputeDropTarget(const TPoint& P, TShiftState Shift);
  void OverEntry(TZEPHPlaylistItem* Entry, TZSEPlaylistViewItem* Row, const TPoint& P, TShiftState Shift);
  void OverGroup(TZEPHPlaylistGroup* Group, TZSEPlaylistViewItem* Row, const TPoint& P, TShiftState Shift);
  bool OverEmptyArea(const TPoint& P, TShiftState Shift);
  bool ReorderMode(TShiftState Shift) const;
  void AutoScrollTick(TObject*);

  TZSEPlaylistView* FView;
  TZCLTimer* FAutoScrollTimer = nullptr;  // owned
  Integer FAutoScrollDirection = 0;
  TZCLDropSource* FSource = nullptr;  // the running drag, until it ends
};

// ---- hints -----------------------------------------------------------------------------------

// Shows the whole text of a row that cuts it off, over the row from the text's left edge, in the
// entries' line 1 font, after the application's hint pause. Its window belongs to the view's form.
class TZSEPlaylistViewHintController : public TZCLHintController {
  ZCL_CLASS(TZSEPlaylistViewHintController, TZCLHintController)
 public:
  explicit TZSEPlaylistViewHintController(TZSEPlaylistView* AView);
  // P in control coordinates over Row: waits for the hint when the text under P is cut off, else
  // cancels any hint.
  void ShowRowHint(TZSEPlaylistViewItem* Row, const TPoint& P);
  // What ShowRowHint shows: an empty text when nothing under P is cut off; ScreenBounds is the
  // row's text area on the screen.
  TZCLHintData RowHint(TZSEPlaylistViewItem* Row, const TPoint& P);

 protected:
  TZCLHintWindow* CreateHintWindow(TObject* HintObject, const TZCLHintData& HintData) override;
  // The view's form; none while the view has no parent.
  TControl* GetOwnerControl(TObject*, const TZCLHintData&) override;

 private:
  // ItemLine1Fonts.Normal at the view's DPI. It travels in the hint data: showing a hint sets
  // the window's font from the data.
  String FontText() const;
  TZSEPlaylistView* FView;
};

// ---- navigation ------------------------------------------------------------------------------

class TZSEPlaylistViewNavigator : public TZSEPlaylistViewPersistent {
  ZCL_CLASS(TZSEPlaylistViewNavigator, TZSEPlaylistViewPersistent)
 public:
  explicit TZSEPlaylistViewNavigator(TZSEPlaylistView* AView);
  ~TZSEPlaylistViewNavigator() override;

  TZSEPlaylistViewDragDropHelper* GetDragDrop() const { return FDragDrop; }
  TZSEPlaylistViewHintController* GetHintController() const { return FHintController; }
  TZCLIncrementalSearch* GetIncrementalSearch() const { return FSearch; }
  TZSEPlaylistViewItem* GetFocused() const;
  TZSEPlaylistViewItem* GetAnchor() const;
  void SetAnchor(TZSEPlaylistViewItem* Row) { FAnchor = Row; }
  TZSEPlaylistViewItem* GetPressed() const { return FPressed; }
  bool GetPendingClickSelection() const { return FPendingClickSelection; }
  bool DragOver = false;
  // The focused row's data while the rows are rebuilt.
  void ClearRowReferences();

  void SetFocused(TZSEPlaylistViewItem* Row, bool MakeVisible);
  // Flag 1 deselects everything first; flag 2 selects the row (else deselects it).
  void Select(TZSEPlaylistViewItem* Row, Byte Flags);
  // Modes: 0 deselect, 1 select, 2 select when switched on, 3 toggle.
  void FocusAndApply(TZSEPlaylistViewItem* Row, Byte Mode);
  void ApplyToAll(Byte Mode);
  void RangeSelect(TZSEPlaylistViewItem* Row, TZSEPlaylistViewItem* Anchor, bool Clear, bool Value);
  void MouseSelect(TZSEPlaylistViewItem* Row, TShiftState Shift);
  void MoveFocusTo(Integer Index, TShiftState Shift);
  void ToggleGroup(TZEPHPlaylistGroup* Group, TShiftState Shift);
  void ToggleSwitches();
  void SetRatingFromPoint(TZSEPlaylistViewItem* Row, Integer X);
  // One wheel step down (Down) or up; the distances of the first visible row.
  void ScrollStep(bool Down);
  void Wheel(bool Down, TShiftState Shift);

  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P);
  void MouseMove(TShiftState Shift, const TPoint& P);
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P);
  void MouseLeave() { FHintController->Cancel(); }
  void KeyDown(Word& Key, TShiftState Shift);
  void KeyUp(Word& Key, TShiftState Shift);
  void KeyChar(Char& Key);
  bool WantsKey(Word Key, TShiftState Shift);
  void Gesture(const TGestureEventInfo& Info);
  void CancelSearch();
  // Start and end of the type-ahead match inside Text; false when none.
  bool SearchMatch(const String& Text, Integer& Start, Integer& Finish) const;

 protected:
  virtual void DoDblClick(TShiftState Shift, const TPoint& P);
  virtual void DoLeftMouseDown(TShiftState Shift, const TPoint& P);
  virtual void DoMiddleMouseDown(TShiftState Shift, const TPoint& P);
  virtual void DoRightMouseDown(TShiftState Shift, const TPoint& P);

 private:
  bool CanStartSearch(Word Key, TShiftState Shift);
  void FindByIncrementalSearch(TObject* Sender, bool& Found);
  void SearchChanged(TObject*);
  void ApplyMode(TZSEPlaylistViewItem* Row, Byte Mode);

  TZSEPlaylistViewDragDropHelper* FDragDrop;        // owned (not counted)
  TZSEPlaylistViewHintController* FHintController;  // owned
  TZCLIncrementalSearch* FSearch;                   // owned
  TZSEPlaylistViewItem* FFocused = nullptr;
  TZSEPlaylistViewItem* FAnchor = nullptr;
  TZSEPlaylistViewItem* FPressed = nullptr;
  bool FPendingClickSelection = false;
  bool FInLookup = false;
  bool FCharAccepted = false;  // the last key down went to the type-ahead search
  Integer FLastPanY = 0;
};

// ---- the callout -----------------------------------------------------------------------------

// A message with close, yes, no and settings buttons floating over the rows. Whoever shows it
// fills in its geometry (control coordinates) and texts; the view draws it, hit-tests it and frees it.
class TZSEPlaylistViewCallout : public TObject {
  ZCL_CLASS(TZSEPlaylistViewCallout, TObject)
 public:
  enum TElement : Byte { eClose, eYes, eNo, eSettings, eMessage };
  TZSEPlaylistViewCallout();
  ~TZSEPlaylistViewCallout() override;

  TRect Bounds;
  TRect Elements[5];  // by TElement
  String Message, YesText, NoText, SettingsText;
  TAlphaColor MessageColor = 0xFF000000;
  TAlphaColor ButtonColor = 0xFF000000;
  // The background picture, stretched over Bounds.
  TZSETexture* GetBackground() const { return FBackground; }

  // Close, yes, no, settings and message in this order; -1 for the message and outside.
  Integer HitTest(const TPoint& P) const;
  void Draw(TZSERenderBuffer* Target, TZSEFont* Font);

 private:
  TZSETexture* FBackground;
};

// ---- the view --------------------------------------------------------------------------------

using TZSEPlaylistViewShowInfoEvent = TDelegate<void(TObject* Sender, TZEPHPlaylistItem* Item)>;
using TZSEPlaylistViewDropToPositionEvent =
    TDelegate<void(TObject* Sender, const TPoint& P, TZEPHPlaylistDropToPosition& Position, bool& Allow)>;
using TZSEPlaylistViewCalloutClickEvent = TDelegate<void(TObject* Sender, TZSEPlaylistViewCallout::TElement Element)>;
using TZSEPlaylistViewStartSearchEvent = TDelegate<void(Word Key, TShiftState Shift, bool& Accept)>;

class TZSEPlaylistView : public TZSEControl,
                         public IZEPHPlaylistStorageData,
                         public IZEPHPlaylistStorageUpdateLockListener,
                         public IZEPHPlaylistStorageChangeListener,
                         public IZEPHPlaylistStorageRemoveListener,
                         public IZEPHPlaylistSettingsListener,
                         public IZEPHPlaylistControllerListener,
                         public IZSEHandlerMouseWheel,
                         public IZSEHandlerFocus,
                         public IZSEHandlerSpecialActionOnRMC,
                         public IZSEDropTarget {
  ZCL_CLASS(TZSEPlaylistView, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZEPHPlaylistStorageData, IZEPHPlaylistStorageUpdateLockListener,
                 IZEPHPlaylistStorageChangeListener, IZEPHPlaylistStorageRemoveListener, IZEPHPlaylistSettingsListener,
                 IZEPHPlaylistControllerListener,
                 IZSEHandlerMouseWheel, IZSEHandlerFocus, IZSEHandlerSpecialActionOnRMC, IZSEDropTarget)
 public:
  explicit TZSEPlaylistView(TComponent* AOwner);
  ~TZSEPlaylistView() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZSEPlaylistView>& D);

  bool GetBusy() const { return FBusy; }
  TZEPHPlaylistStorage* GetStorage() const { return FStorage; }
  void SetStorage(TZEPHPlaylistStorage* Value);
  TZSEPlaylistViewItemList* GetItems() const { return FItems; }
  TZSEPlaylistViewNavigator* GetNavigator() const { return FNavigator; }
  TZSEPlaylistViewPainter* GetPainter() const { return FPainter; }
  TZSEPlaylistViewResources* GetResources() const { return FResources; }
  void SetResources(TZSEPlaylistViewResources* Value) { FResources->Assign(Value); }
  TZSEPlaylistViewItemGroupViewInfo* GetGroupViewInfo() const { return FGroupViewInfo; }
  TZSEPlaylistViewItemViewInfo* GetItemViewInfo() const { return FItemViewInfo; }
  const TZSEPlaylistViewContentViewInfo& GetContentViewInfo() const { return FContentViewInfo; }
  TZCLSearchString* GetSearchFilter() const { return FSearchFilter; }
  bool GetParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value);
  bool GetContextMenuShown() const { return FContextMenuShown; }
  String GetSearchString() const;
  void SetSearchString(const String& Value);
  TRect GetSelectionFrame() const { return FSelectionFrame; }
  void SetSelectionFrame(const TRect& Value);
  TPoint GetViewportPosition() const { return FViewportPosition; }
  void SetViewportPosition(const TPoint& Value);

  // Rebuild: the rows are made again from the playlist.
  void Changed(bool Rebuild);
  void Calculate(Byte Flags);
  void RebuildItems();
  void GetContentMetrics(Integer& Content, Integer& Min, Integer& Page, Integer& Position);
  // The bounds less DisplayAreaOffsets, in control coordinates.
  TRect GetViewportRect();
  // A control point in content coordinates.
  TPoint ToContent(const TPoint& P);
  void MakeVisible(TZSEPlaylistViewItem* Row, bool WithMargin);
  void ScrollBy(Integer DY);
  // P in control coordinates; Row gets the row (nil for none).
  Integer HitTest(const TPoint& P, TZSEPlaylistViewItem*& Row);
  void SaveViewport();
  void RestoreViewport();
  bool IsFocusedView() const { return IsFocusedControl(); }
  TZSEPlaylistViewCallout* GetCallout() const { return FCallout; }
  // Takes ownership, replacing a callout already shown; nil removes it.
  void SetCallout(TZSEPlaylistViewCallout* Value);

  // TZSEControl
  void BoundsChanged() override;
  void DpiChanged() override;
  void ApplyColorSchema(const TZCLColorSchema& Schema) override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  bool HasContextMenu(Integer Button) override { return Button == 1; }
  void ShowContextMenu(Integer Button, const TPoint& ScreenPoint) override;
  void KeyChar(Char& Key) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void WantKey(Word Key, TShiftState Shift, bool& Handled) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseLeave(const TPoint& P) override;
  Byte GetHandledMouseButtons() override { return 7; }
  Integer GetDragMode(const TPoint&) override { return 1; }
  bool HitTestContent(const TPoint&, Byte) override { return true; }
  void GetGestures(Integer& Gestures, Integer& Options) override;
  void Gesture(const TGestureEventInfo& Info) override;
  void FocusChanged() override;
  void Dispatch(TMessage& Message) override;

  // IZSEHandlerMouseWheel
  void MouseWheel(TShiftState Shift, bool Up) override;
  // IZSEHandlerFocus
  void FocusChanged(bool) override { FocusChanged(); }
  // IZSEDropTarget
  TPoint ScreenToLocal(const TPoint& P) override { return TZSEControl::ScreenToLocal(P); }
  TPoint LocalToScreen(const TPoint& P) override { return TZSEControl::LocalToScreen(P); }
  void DragDrop(TObject* Target, const TPoint& P) override;
  void DragEnter(TObject* Target) override;
  void DragLeave(TObject* Target) override;
  void DragOver(TObject* Target, TShiftState Shift, const TPoint& P, bool& Accept) override;
  // IZEPHPlaylistStorageData
  bool GetStorageData(TZEPHPlaylistItems* Entries) override;
  // Playlist listeners
  void UpdateLockChanged(TZEPHPlaylistStorage* Storage) override;
  void Changed(TZEPHPlaylistStorage* Storage, Word Flags, void* Reserved) override;
  void SettingsChanged(Byte Kinds) override;
  void ControllerChanged(Byte Kinds) override;
  // The shown playlist is being freed.
  void Removing(TZEPHPlaylistStorage* Storage) override;

  TZSEPlaylistViewCalloutClickEvent OnCalloutClick;
  TZSEPlaylistViewDropToPositionEvent OnGetDropToIndex;
  TNotifyEvent OnItemDblClick;
  TZSEPlaylistViewShowInfoEvent OnShowInfo;
  TZSEPlaylistViewStartSearchEvent OnStartIncrementalSearch;
  TNotifyEvent OnUpdateStatistics;

 protected:
  virtual TZSEPlaylistViewItemGroupViewInfo* CreateGroupViewInfo();
  virtual TZSEPlaylistViewItemViewInfo* CreateItemViewInfo();
  virtual TZSEPlaylistViewPainter* CreatePainter();
  virtual TZSEPlaylistViewResources* CreateResources();
  virtual void ViewportChanged();
  virtual void StatisticsChanged();
  virtual void StorageChanged(Word Flags);
  virtual void StorageAttached();
  friend class TZSEPlaylistViewDragDropHelper;
  virtual void DoGetDropToIndex(TObject* Target, const TPoint& P, TZEPHPlaylistDropToPosition& Position, bool& Allow);
  virtual void SearchStringChanged() {}
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DetachStorage();
  void UpdateBusy();
  void ResourcesChanged(TZSEOptionsPersistent*);
  void FollowPlayback();
  void DrawRows(TZSERenderBuffer* Target);
  void DrawMessage(TZSERenderBuffer* Target, const String& Text, bool WordWrap);

  TZSEPlaylistViewCallout* FCallout = nullptr;
  TZSEPlaylistViewContentViewInfo FContentViewInfo;
  bool FBusy = true;
  bool FStorageLocked = false;
  // The storage's bracket is open and the rows were not made since it opened: an entry they show
  // may be freed already (the storage tells its changes only when the bracket closes). What needs
  // the entries waits in FDeferredCalculation until then.
  bool FRowsStale = false;
  Byte FDeferredCalculation = 0;
  bool FContextMenuShown = false;
  bool FConstructed = false;
  bool FParentBackground = false;
  TZSEPlaylistViewNavigator* FNavigator = nullptr;
  TZSEPlaylistViewPainter* FPainter = nullptr;
  TZSEPlaylistViewResources* FResources = nullptr;
  TZCLSearchString* FSearchFilter = nullptr;
  TRect FSelectionFrame;
  TZEPHPlaylistStorage* FStorage = nullptr;
  TZSEPlaylistViewItemList* FItems = nullptr;
  TPoint FViewportPosition;
  TZSEPlaylistViewItemGroupViewInfo* FGroupViewInfo = nullptr;
  TZSEPlaylistViewItemViewInfo* FItemViewInfo = nullptr;
};

void ControlsPlaylistViewInitialization();
void ControlsPlaylistViewFinalization();
