#pragma once
// The texture editor's view of one skin image: one frame or all frames, zoomed by whole
// multiples without smoothing, over a checkerboard or a background colour, with the image's
// sizing guides (margin lines or tile sections, and the content offsets), which the user drags;
// the owner decides what is stored and gives the changed image back. A grip at the frame's
// bottom-right corner stretches the drawing while it is dragged. UI thread.

#include "rtl/RTL.Delegates.h"
#include "vcl/VCL.Forward.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/controls/ZCL.UI.ScrollBox.h"

class TZEPHSESkinImagePreviewStyle : public TZCLStyleHatch {
  ZCL_CLASS(TZEPHSESkinImagePreviewStyle, TZCLStyleHatch)
 public:
  using TZCLStyleHatch::TZCLStyleHatch;
  static void DeclareProperties(TClassDeclaration<TZEPHSESkinImagePreviewStyle>& D);
  // The background: the none colour shows the checkerboard only; an opaque one hides it.
  TZCLResourceColor* GetColorContent3() { return GetColor(3); }

 protected:
  void InitializeResources() override;
};

using TZEPHSEEditMarginsEvent = TDelegate<void(TObject* Sender, const TRect& Margins)>;
using TZEPHSEEditTilePointEvent = TDelegate<void(TObject* Sender, const TZCLSkinImageTiledAreas& Areas)>;

// What lies under a point.
enum TZEPHSESkinImagePreviewZone : Byte {
  spzNone,
  spzTile1,
  spzTile2,
  spzSizeGrip,
  spzMarginLeft,
  spzMarginTop,
  spzMarginRight,
  spzMarginBottom
};

class TZEPHSESkinImagePreview : public TZCLCustomScrollingControl, public IZCLCursorProvider {
  ZCL_CLASS(TZEPHSESkinImagePreview, TZCLCustomScrollingControl)
  RTL_INTERFACES(TZCLCustomScrollingControl, IZCLCursorProvider)
 public:
  explicit TZEPHSESkinImagePreview(TComponent* AOwner);
  ~TZEPHSESkinImagePreview() override;
  void AfterConstruction() override;
  static void DeclareProperties(TClassDeclaration<TZEPHSESkinImagePreview>& D);

  // Not owned: the owner keeps the image alive while it is shown.
  TZCLSkinImage* GetImage() const { return FImage; }
  void SetImage(TZCLSkinImage* Value);
  Integer GetFrameIndex() const { return FFrameIndex; }
  void SetFrameIndex(Integer Value);
  // Whole multiples: 1 is 100 %.
  Integer GetZoomFactor() const { return FZoom / 100; }
  void SetZoomFactor(Integer Value);
  bool GetShowAllFrames() const { return FShowAllFrames; }
  void SetShowAllFrames(bool Value);
  bool GetShowGrid() const { return FShowGrid; }
  void SetShowGrid(bool Value);
  TZEPHSESkinImagePreviewStyle* GetPreviewStyle() const { return FPreviewStyle; }
  void SetPreviewStyle(TZEPHSESkinImagePreviewStyle* Value) { FPreviewStyle->Assign(Value); }

  // The shown frame (or, with ShowAllFrames, the whole image) as a bitmap on the clipboard.
  void CopyToClipboard();
  // Scroll ranges, content rectangle and a repaint.
  void ResetView();
  // In image pixels: the origin follows scrolling, the size is the frame's (or the grip's).
  TRect GetContentRect() const { return FContentRect; }
  TZEPHSESkinImagePreviewZone HitTest(const TPoint& P);
  TCursor GetCursorAt(const TPoint& Point) override;

  TZEPHSEEditMarginsEvent OnEditMargins;
  TZEPHSEEditTilePointEvent OnEditTilePoint;

 protected:
  void AlignScrollBars(const TRect& R) override;
  void ScrollContent(Integer DX, Integer DY) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void WndProc(TMessage& Message) override;

 private:
  void EndZoneDrag();
  TSize FrameSize() const;
  TSize ContentSize() const;
  void UpdateContentRect();
  TRect Zoomed(const TRect& R) const;
  bool TiledMode() const;
  bool TilesVertically() const;
  TRect SectionRect(Integer Section) const;
  TRect InnerRect() const;
  void PaintFrame(TCanvas* Canvas, const TRect& R, Integer Frame);
  void DrawGuides(TCanvas* Canvas);
  void DragTo(Integer X, Integer Y);

  TZCLSkinImage* FImage = nullptr;
  Integer FFrameIndex = 0;
  Integer FZoom = 100;  // percent
  bool FShowAllFrames = false;
  bool FShowGrid = true;
  TRect FContentRect;
  TSize FGripSize;  // the size dragged with the grip; empty while not dragging
  TZEPHSESkinImagePreviewZone FZone = spzNone;
  TPoint FLastPoint;
  TBitmap* FBuffer = nullptr;  // owned: a frame drawn at 1:1 before zooming
  TZEPHSESkinImagePreviewStyle* FPreviewStyle = nullptr;
};

namespace detail {
void SkinImagePreviewInit();
}  // namespace detail
