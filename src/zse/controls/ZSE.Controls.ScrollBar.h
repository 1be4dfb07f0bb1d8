/*
 * Declares a skin control wrapped around a scroll-bar engine. The engine reaches back through
 * IZCLScrollBar for coordinates, repainting and scrolling, and through IZCLScrollBarAppearance for
 * part sizes and drawing, which the control answers from its three textures. Mouse, bounds and
 * texture events arrive through the TZSEControl overrides. Both sides use the same orientation,
 * textures and engine pointer, all owned by the control.
 */
#pragma once
// The skin's scroll bar: the component library's scroll-bar engine drawn with the skin's
// textures and driven by the scroll service bound to pin "Action".

#include "zse/controls/ZSE.Controls.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Slider.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"

class TZSEScrollBar : public TZSEControl,
                      public IZCLScrollBar,
                      public IZCLScrollBarAppearance,
                      public IZSEHandlerMouseWheel {
  ZCL_CLASS(TZSEScrollBar, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZCLScrollBar, IZCLScrollBarAppearance, IZSEHandlerMouseWheel)
 public:
  explicit TZSEScrollBar(TComponent* AOwner);
  ~TZSEScrollBar() override;
  static void DeclareProperties(TClassDeclaration<TZSEScrollBar>& D);

  TZCLOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TZCLOrientation Value);
  TZSETexture* GetSkinButtonDown() const { return FSkinButtonDown; }
  TZSETexture* GetSkinButtonUp() const { return FSkinButtonUp; }
  TZSETexture* GetSkinThumb() const { return FSkinThumb; }
  TZCLScrollBarSubClass* GetEngine() const { return FEngine; }
  // Reads the scroll service of pin "Action" unless the bar is being dragged.
  void ReadScrollInfo();

  TZSESizeLimits GetSizeLimits() override;
  void BoundsChanged() override;
  void TextureChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  Byte GetHandledMouseButtons() override { return 0x07; }
  Integer GetDragMode(const TPoint&) override { return 1; }
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseEnter(const TPoint& P) override;
  void MouseLeave(const TPoint& P) override;
  void MouseWheel(TShiftState Shift, bool Up) override;

  // IZCLScrollBar (control coordinates)
  Integer GetCurrentDpi() override { return TZSEControl::GetCurrentDpi(); }
  bool IsControlEnabled() override { return GetEnabled(); }
  // Declaring this name here hides the overloads inherited from TZSEControl, so the
  // using-declaration that follows brings them back for other callers.
  void InvalidateRect(const TRect& Rect) override;
  using TZSEControl::InvalidateRect;
  void UpdateControl() override { Invalidate(); }
  TPoint ControlClientToScreen(const TPoint& Point) override { return ClientToScreen(Point); }
  TPoint ControlScreenToClient(const TPoint& Point) override { return ScreenToClient(Point); }
  bool ScrollBarAllowAnimation() override { return GetAllowFading(); }
  // Position is passed by reference, so the implementation can hand a different position back to
  // the caller.
  void ScrollBarScroll(TScrollCode Code, Integer& Position) override;
  // IZCLScrollBarAppearance
  Integer GetForwardButtonSize(TScrollBarKind Kind) override { return ButtonSize(FSkinButtonDown, Kind); }
  // The back button takes its size from the up texture and the forward button from the down
  // texture, in a horizontal bar too; Kind is only passed on to ButtonSize.
  Integer GetBackButtonSize(TScrollBarKind Kind) override { return ButtonSize(FSkinButtonUp, Kind); }
  Integer GetBarThickness(TScrollBarKind Kind) override;
  TRect GetThumbOutsets() override;
  Integer GetThumbSize(TScrollBarKind Kind) override;
  bool IsThumbResizable(TScrollBarKind Kind) override;
  // An overload told apart by its parameters: the control's own DrawBackground paints into a
  // TZSERenderBuffer, while this one serves the appearance interface and gets a canvas and a
  // rectangle.
  void DrawBackground(TCanvas* Canvas, const TRect& R, TScrollBarKind Kind) override;
  void DrawPart(TCanvas* Canvas, const TRect& R, TZCLScrollBarPart Part, TZCLButtonState State,
                TScrollBarKind Kind) override;

 protected:
  TZSECustomBindings* CreateBindings() override;
  void DoChanged(Byte Flags) override;

 private:
  static Integer ButtonSize(TZSETexture* Texture, TScrollBarKind Kind);
  void CreateEngine();
  // Has the signature of a texture change event and drops both arguments, so a change of one
  // texture is treated as a change of the whole look.
  void PartChanged(TObject*, TZSETexture*) { TextureChanged(); }
  TZCLOrientation FOrientation = oHorizontal;
  // Unlike FEngine, the three texture pointers have no initial value here, so the constructor must
  // set them before a getter reads them.
  TZSETexture* FSkinButtonDown;  // owned
  TZSETexture* FSkinButtonUp;    // owned
  TZSETexture* FSkinThumb;       // owned
  TZCLScrollBarSubClass* FEngine = nullptr;  // owned
};

void ControlsScrollBarInitialization();
void ControlsScrollBarFinalization();
