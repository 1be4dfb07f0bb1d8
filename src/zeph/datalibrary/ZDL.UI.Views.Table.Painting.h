#pragma once
// The look of the table view: its style, the painter every view object draws through, and the view
// infos of the banner, the column headers with their filter buttons, the rows with marks and short
// links, and the group headers.

#include <functional>
#include "zeph/datalibrary/ZDL.UI.Views.Table.h"

#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"

#include "zcl/graphics/ZCL.Graphics.TextLayout.h"

class TZBLRatingStars;

// Hit flags of the table view.
inline constexpr Integer ZDLHitGroupDetailsResize = 3;
inline constexpr Integer ZDLHitGroupPreview = 6;
inline constexpr Integer ZDLHitFilterButton = 100;
inline constexpr Integer ZDLHitMark = 101;
inline constexpr Integer ZDLHitShortLink = 102;
inline constexpr Integer ZDLHitBannerLink = 103;
inline constexpr Integer ZDLHitGroupItem = 104;

class TZDLStyleTableView : public TZCLStyleTreeList {
  ZCL_CLASS(TZDLStyleTableView, TZCLStyleTreeList)
 public:
  using TZCLStyleTreeList::TZCLStyleTreeList;
  static void DeclareProperties(TClassDeclaration<TZDLStyleTableView>& D);

  TZCLResourceColor* GetGroupDetailsColor() { return GetColor(40); }
  TZCLResourceColor* GetGroupDetailsColorBorder() { return GetColor(41); }
  TZCLResourceColor* GetGroupDetailsColorText() { return GetColor(42); }
  TZCLResourceColor* GetThumbnailsContentSeparator() { return GetColor(43); }
  static constexpr Integer GroupDetailsTitleFontIndex = 10;
  TZCLResourceFont* GetGroupDetailsTitleFont() { return GetFont(GroupDetailsTitleFontIndex); }
  TZCLResourceTexture* GetColumnHeaderFilterButton() { return GetTexture(10); }
  TZCLResourceTexture* GetGroupDetailsPreviewArea() { return GetTexture(11); }
  TZCLResourceTexture* GetMarks() { return GetTexture(12); }
  TZCLResourceTexture* GetThumbnailsExpandButton() { return GetTexture(13); }

  bool GetGroupDetailsAllowResize() const { return FGroupDetailsAllowResize; }
  void SetGroupDetailsAllowResize(bool Value);
  Integer GetGroupDetailsMinWidth() const { return FGroupDetailsMinWidth; }
  void SetGroupDetailsMinWidth(Integer Value);
  Integer GetGroupDetailsWidth() const { return FGroupDetailsWidth; }
  void SetGroupDetailsWidth(Integer Value);
  Integer GetThumbnailsCellSpacing() const { return FThumbnailsCellSpacing; }
  void SetThumbnailsCellSpacing(Integer Value);

 protected:
  void DoAssign(TPersistent* Source) override;
  void InitializeResources() override;

 private:
  void StyleChanged();
  bool FGroupDetailsAllowResize = false;
  Integer FGroupDetailsMinWidth = 0;
  Integer FGroupDetailsWidth = 200;
  Integer FThumbnailsCellSpacing = 8;
};

class TZDLTableViewPainter : public TZCLTreeListCustomViewInfo {
  ZCL_CLASS(TZDLTableViewPainter, TZCLTreeListCustomViewInfo)
 public:
  explicit TZDLTableViewPainter(TZDLTableViewSubClass* AView);
  ~TZDLTableViewPainter() override;

  virtual void DrawGroupDetailsBackground(TCanvas* Canvas, const TRect& R);
  virtual void DrawGroupDetailsPreview(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image);
  virtual void DrawGroupDetailsSeparator(TCanvas* Canvas, const TRect& R);
  virtual void PrepareGroupDetailsFont(TCanvas* Canvas);
  virtual void PrepareGroupDetailsTitleFont(TCanvas* Canvas);
  virtual void DrawThumbnailBackground(TCanvas* Canvas, const TRect& R, bool Selected, bool Focused);
  virtual void DrawThumbnailsSeparator(TCanvas* Canvas, const TRect& R);
  virtual void DrawThumbnailExpandButton(TCanvas* Canvas, const TRect& R, bool Expanded, bool Selected);
  virtual void DrawThumbnailPreview(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image);
  // Only the left and right edges of R.
  virtual void DrawThumbnailFrame(TCanvas* Canvas, const TRect& R);
  virtual TSize GetThumbnailExpandButtonSize();
  virtual void PrepareThumbnailFont(TCanvas* Canvas, bool Selected, bool Focused);

  virtual void DrawColumnFilterButton(TCanvas* Canvas, const TRect& R, bool Active);
  virtual TSize GetColumnFilterButtonSize();
  virtual void DrawMark(TCanvas* Canvas, const TRect& R, Single Value, bool Selected);
  virtual TSize GetMarkSize();
  // Drops the preview placeholder and loads the stars again.
  void Reset();
  TRect GetPreviewAreaMargins();
  // The preview area's picture at the view's zoom; null without one.
  IPtr<IZBLImage> GetPreviewPlaceholder();
  Integer GetThumbnailsCellSpacing();
  TRect GetThumbnailsContentPadding();
  TRect GetGroupDetailsTitleOffsets();
  TZDLStyleTableView* Style() const;

 private:
  TZCLResourceTexture* ThumbnailExpandButton();
  TAlphaColor ThumbnailsSeparatorColor();
  TZBLRatingStars* FStars;
  IPtr<IZBLImage> FPlaceholder;
  bool FPlaceholderReady = false;
};

// How a picture fills its rectangle: kept in proportion, or stretched over it.
inline constexpr Integer ZDLImageDrawProportional = 4;
inline constexpr Integer ZDLImageDrawStretch = 3;
void ZDLDrawImage(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image, Integer Flags);

class TZDLTableViewColumnViewInfo : public TZCLTreeListColumnViewInfo {
  ZCL_CLASS(TZDLTableViewColumnViewInfo, TZCLTreeListColumnViewInfo)
 public:
  using TZCLTreeListColumnViewInfo::TZCLTreeListColumnViewInfo;
  void CalculateLayout(const TRect& R) override;
  bool CalculateHitTest(TZCLHitTestInfo* HitTest) override;
  Integer GetBestFitWidth() override;
  TZDLTableViewColumn* GetTableColumn() const { return static_cast<TZDLTableViewColumn*>(FColumn); }
  TRect FilterButtonRect;

 protected:
  void DoDraw(TCanvas* Canvas) override;
};

class TZDLTableViewColumnBarViewInfo : public TZCLTreeListColumnBarViewInfo {
  ZCL_CLASS(TZDLTableViewColumnBarViewInfo, TZCLTreeListColumnBarViewInfo)
 public:
  using TZCLTreeListColumnBarViewInfo::TZCLTreeListColumnBarViewInfo;

 protected:
  TZCLTreeListColumnViewInfo* CreateColumnViewInfo(TZCLTreeListColumn* Column) override;
};

class TZDLTableViewNodeViewInfo : public TZCLTreeListNodeViewInfo {
  ZCL_CLASS(TZDLTableViewNodeViewInfo, TZCLTreeListNodeViewInfo)
 public:
  using TZCLTreeListNodeViewInfo::TZCLTreeListNodeViewInfo;

 protected:
  void DoDrawCellValue(TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data) override;
  void DoCalculateHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest) override;
};

class TZDLTableViewGroupViewInfo : public TZCLTreeListGroupViewInfo {
  ZCL_CLASS(TZDLTableViewGroupViewInfo, TZCLTreeListGroupViewInfo)
 public:
  using TZCLTreeListGroupViewInfo::TZCLTreeListGroupViewInfo;
  // Group-details values 0 and 1 joined by " / ".
  virtual String GetCaption();

 protected:
  void DoDraw(TCanvas* Canvas) override;
};

// The banner's text in the view's font; plain text takes the rows' text colour.
class TZDLTableViewBannerText : public TZCLTextLayout {
  ZCL_CLASS(TZDLTableViewBannerText, TZCLTextLayout)
 public:
  explicit TZDLTableViewBannerText(TZDLTableViewSubClass* AView);
  TColor GetDefaultTextColor() override;

 private:
  TZDLTableViewSubClass* FView;
};

// The banner above the rows: the controller's selection text, with links.
class TZDLTableViewBannerViewInfo : public TZCLTreeListCustomViewInfo {
  ZCL_CLASS(TZDLTableViewBannerViewInfo, TZCLTreeListCustomViewInfo)
 public:
  using TZCLTreeListCustomViewInfo::TZCLTreeListCustomViewInfo;
  ~TZDLTableViewBannerViewInfo() override;
  // Lays the banner out at the top of R; returns its height.
  Integer CalculateBanner(const TRect& R);
  bool CalculateHitTest(TZCLHitTestInfo* HitTest) override;
  TZDLTableViewBannerText* GetText() const { return FText; }

 protected:
  void DoDraw(TCanvas* Canvas) override;

 private:
  TZDLTableViewBannerText* FText = nullptr;
};

class TZDLTableViewContentViewInfo : public TZCLTreeListContentViewInfo {
  ZCL_CLASS(TZDLTableViewContentViewInfo, TZCLTreeListContentViewInfo)
 public:
  explicit TZDLTableViewContentViewInfo(TZCLCompoundControlSubClass* ASubClass,
                                        TZCLCompoundControlContentCellList::TCellFactory ACellFactory = nullptr);
  ~TZDLTableViewContentViewInfo() override;
  TZDLTableViewBannerViewInfo* GetBanner();
  // The banner at the top of R; the rows go below it. Returns the banner's height.
  virtual Integer CalculateBanner(const TRect& R);
  // Of the view's content bounds R: places the banner and what the mode shows beside the rows,
  // and gives the bounds of the rows' content.
  virtual TRect CalculateArea(const TRect& R, TZCLCompoundControlChanges Changes);
  // What the mode shows outside the rows' content.
  virtual void DrawSide(TCanvas*) {}
  virtual bool CalculateSideHitTest(TZCLHitTestInfo*) { return false; }

 protected:
  virtual TZDLTableViewBannerViewInfo* CreateBannerViewInfo();

 private:
  TZDLTableViewBannerViewInfo* FBanner = nullptr;
};

class TZDLTableViewViewInfo : public TZCLTreeListViewInfo {
  ZCL_CLASS(TZDLTableViewViewInfo, TZCLTreeListViewInfo)
 public:
  explicit TZDLTableViewViewInfo(TZCLCompoundControlSubClass* ASubClass);
  // The width of a thumbnail cell or of the group-details panel.
  virtual Integer GetCellWidth();
  bool CalculateHitTest(TZCLHitTestInfo* HitTest) override;

 protected:
  void DoCalculate(TZCLCompoundControlChanges Changes) override;
  void DoDraw(TCanvas* Canvas) override;
  TZDLTableViewContentViewInfo* TableContent() const;
};

// Rows that load on demand while the scroll bar's thumb is dragged do not end that drag.
class TZDLTableViewDragAndDropController : public TZCLTreeListDragAndDropController {
  ZCL_CLASS(TZDLTableViewDragAndDropController, TZCLTreeListDragAndDropController)
 public:
  using TZCLTreeListDragAndDropController::TZCLTreeListDragAndDropController;
  void ProcessChanges(TZCLCompoundControlChanges Flags) override;
};

class TZDLTableViewHitTest : public TZCLTreeListHitTest {
  ZCL_CLASS(TZDLTableViewHitTest, TZCLTreeListHitTest)
 public:
  explicit TZDLTableViewHitTest(TZDLTableViewSubClass* AView) : TZCLTreeListHitTest(AView), FView(AView) {}
  // A part that acts on its own: a check box, an expand button, a mark, a short link or a banner link.
  bool HitAtActivePart() const;
  // Group-details blocks, the panel's edge and the thumbnails' rubber band have drag objects of their own.
  TZCLCompoundControlDragObject* CreateDragObject() override;

 private:
  TZDLTableViewSubClass* FView;
};

// The short-link hit test over a text split at ';' (true when a part is under the point).
bool CalculateShortLinkHitTest(TZDLTableViewSubClass* View, TZCLHitTestInfo* HitTest, const String& Text,
                               const TRect& R, const TPoint& P, const std::function<void(TCanvas*)>& PrepareFont,
                               TObject* Owner, Integer FieldIndex);

// The width of the group-details panel at the view's DPI: the style's width, or with resizing the
// stored width kept within the style's minimum and twice its width.
Integer GroupDetailsPanelWidth(TZDLTableViewSubClass* View);

// A value the table view's hit test carries under Key.
Integer ZDLHitValue(TZCLHitTestInfo* HitTest, const String& Key);

void RegisterTableViewPaintingClasses();
