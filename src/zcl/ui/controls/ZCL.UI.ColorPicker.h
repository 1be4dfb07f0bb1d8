/*
 * Declares a colour picker in which one colour object is the shared state and a set of cells shows
 * and edits it. A clicked or dragged point enters through a visual cell's ApplyPoint, and typed
 * values enter through the EditChanged handlers of the edit cells. The colour info's OnChange and
 * the ChangeColor flag exist to carry a change back, and cells bring themselves up to date in
 * UpdateValue. The view info keeps the cells and lays them out, the subclass holds colour, options
 * and styles, and the control at the end forwards its properties to that subclass.
 */
#pragma once
// The colour picker: a compound control whose cells edit one colour held as hue, saturation,
// lightness and alpha: a hue-saturation gamut, lightness and alpha sliders, a preview swatch,
// spin edits for A, R, G, B, H, S, L and a hexadecimal code edit.

#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.DragAndDrop.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// The colour as the picker holds it; RGB and the code are derived.
class TZCLColorPickerColorInfo : public TObject {
  // Lightness 0 is black whatever the hue, and a grey shows no hue either, so RGB alone could not
  // give back the hue and saturation that the gamut cursor needs. With HSL as the stored form they
  // can survive while the colour passes through black or grey.
  ZCL_CLASS(TZCLColorPickerColorInfo, TObject)
 public:
  Byte GetAlpha() const { return FAlpha; }
  void SetAlpha(Byte Value);
  Single GetHue() const { return FHue; }
  void SetHue(Single Value);
  Single GetLightness() const { return FLightness; }
  void SetLightness(Single Value);
  Single GetSaturation() const { return FSaturation; }
  void SetSaturation(Single Value);
  TColor GetColor() const;
  TAlphaColor GetAlphaColor() const;
  // Takes a whole colour with its alpha, where the other setters take one component.
  void SetAlphaColor(TAlphaColor Value);
  Byte GetRed() const;
  Byte GetGreen() const;
  Byte GetBlue() const;
  // Red, green and blue have no fields, so these three setters can act only by rewriting hue,
  // saturation and lightness. One channel can move more than one of them: raising red from 0 to
  // 255 on black gives lightness 0.5 and saturation 1 on a scale of 0 to 1.
  void SetRed(Byte Value);
  void SetGreen(Byte Value);
  void SetBlue(Byte Value);

  TNotifyEvent OnChange;

 private:
  void Changed();
  // The defaults describe opaque black: alpha 255 with lightness 0.
  Byte FAlpha = 255;
  Single FHue = 0;
  Single FLightness = 0;
  Single FSaturation = 0;
};

class TZCLColorPickerOptions : public TZCLCustomOptionsPersistent {
  ZCL_CLASS(TZCLColorPickerOptions, TZCLCustomOptionsPersistent)
 public:
  // The owner is kept as a bare pointer and must outlive the options. It befriends this class,
  // which is what opens its protected OptionsChanged to a changed option.
  explicit TZCLColorPickerOptions(TZCLColorPickerSubClass* AOwner) : FOwner(AOwner) {}
  static void DeclareProperties(TClassDeclaration<TZCLColorPickerOptions>& D);
  bool GetAllowEditAlpha() const { return FAllowEditAlpha; }
  void SetAllowEditAlpha(bool Value) { SetBooleanField(FAllowEditAlpha, Value, 1); }

 protected:
  void DoAssign(TPersistent* Source) override;
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  bool FAllowEditAlpha = true;
  TZCLColorPickerSubClass* FOwner;
};

// Change flag of the colour, above the compound-control layer's.
inline constexpr Cardinal ChangeColor = 16;

// ---- cells --------------------------------------------------------------------------------------

class TZCLColorPickerColorModifierCell : public TZCLCompoundControlCustomViewInfo, public IZCLDraggableObject {
  // The drag interface sits at this level, so gamut, sliders, preview and edit cells can alike be
  // asked for a drag object. ApplyPoint is empty here, so a cell that does not override it, such
  // as the preview, ignores points.
  ZCL_CLASS(TZCLColorPickerColorModifierCell, TZCLCompoundControlCustomViewInfo)
  RTL_INTERFACES(TZCLCompoundControlCustomViewInfo, IZCLDraggableObject)
 public:
  using TZCLCompoundControlCustomViewInfo::TZCLCompoundControlCustomViewInfo;
  // The user works with this cell: it is pressed, or its edit has the focus.
  virtual bool IsActive();
  // Carries the colour into the cell. ApplyPoint and the edit handlers carry the other direction,
  // from the user to the colour.
  virtual void UpdateValue() = 0;
  // Sets the colour from a point in control coordinates.
  virtual void ApplyPoint(Integer, Integer) {}
  // Pure, so a new kind of cell must state its own size before it can take part in the layout.
  virtual TSize MeasureSize() = 0;
  TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo* HitTest) override;

 protected:
  TZCLColorPickerSubClass* PickerSubClass() const;
  TZCLColorPickerColorInfo* ColorInfo() const;
  Integer S(Integer Value) const;
  void DoCalculate(TZCLCompoundControlChanges Changes) override;
  bool FLocked = false;
};

// Holds what the gamut and the sliders share: a bitmap of the content and, apart from it, the
// cursor point. Kept separately, the marker can move without the content being painted into the
// cache again.
class TZCLColorPickerVisualColorModifierCell : public TZCLColorPickerColorModifierCell {
  ZCL_CLASS(TZCLColorPickerVisualColorModifierCell, TZCLColorPickerColorModifierCell)
 public:
  using TZCLColorPickerColorModifierCell::TZCLColorPickerColorModifierCell;
  ~TZCLColorPickerVisualColorModifierCell() override;
  void UpdateValue() override;
  // Gives the point that stands for the current colour, the reverse of ApplyPoint. Change the
  // mapping in one and the other must follow, or the marker lands away from the point the user
  // picked.
  virtual TPoint GetCursorPosition() = 0;
  virtual void DrawContent(TCanvas* Canvas);
  void FreeCache();
  // Virtual because a slider gives a content rectangle of its own, apart from the arrow's.
  virtual TRect GetContentRect();
  TRect GetFrameRect();
  virtual TColor GetMarkerColor() { return clBlack; }
  // Paints the content into the cache, Width x Height.
  virtual void DrawCache(TCanvas* Canvas, Integer Width, Integer Height) = 0;
  // FCache starts null, so a caller must be ready for null until a cache has been made.
  TZCLBitmap* GetCache() const { return FCache; }
  const TPoint& GetCursor() const { return FCursor; }

 protected:
  void DoCalculate(TZCLCompoundControlChanges Changes) override;
  void DoDraw(TCanvas* Canvas) override;
  // Brings a point into the content rectangle. A drag can carry the pointer outside it, and such a
  // point would stand for a component value out of range.
  TPoint ClampToContent(Integer X, Integer Y);
  TZCLBitmap* FCache = nullptr;
  TPoint FCursor;
};

class TZCLColorPickerGamutCell : public TZCLColorPickerVisualColorModifierCell {
  ZCL_CLASS(TZCLColorPickerGamutCell, TZCLColorPickerVisualColorModifierCell)
 public:
  using TZCLColorPickerVisualColorModifierCell::TZCLColorPickerVisualColorModifierCell;
  // One point sets two components here, hue and saturation, so both coordinates count.
  void ApplyPoint(Integer X, Integer Y) override;
  TSize MeasureSize() override;
  TPoint GetCursorPosition() override;
  void DrawContent(TCanvas* Canvas) override;
  void DrawCache(TCanvas* Canvas, Integer Width, Integer Height) override;
  virtual void DrawMarker(TCanvas* Canvas);
};

class TZCLColorPickerSliderCell : public TZCLColorPickerVisualColorModifierCell {
  // Still abstract: DrawCache and GetCursorPosition stay pure until the lightness and alpha
  // classes supply them. Size, arrow and marker are shared, so a further slider needs those two
  // and ApplyPoint.
  ZCL_CLASS(TZCLColorPickerSliderCell, TZCLColorPickerVisualColorModifierCell)
 public:
  using TZCLColorPickerVisualColorModifierCell::TZCLColorPickerVisualColorModifierCell;
  TSize MeasureSize() override;
  void DrawContent(TCanvas* Canvas) override;
  TRect GetContentRect() override;
  virtual void DrawMarker(TCanvas* Canvas);
  virtual TRect GetArrowRect();
};

class TZCLColorPickerLightnessSliderCell : public TZCLColorPickerSliderCell {
  ZCL_CLASS(TZCLColorPickerLightnessSliderCell, TZCLColorPickerSliderCell)
 public:
  using TZCLColorPickerSliderCell::TZCLColorPickerSliderCell;
  // Both coordinates arrive because the signature is shared with the gamut, though a slider edits
  // a single component.
  void ApplyPoint(Integer X, Integer Y) override;
  TPoint GetCursorPosition() override;
  void DrawCache(TCanvas* Canvas, Integer Width, Integer Height) override;
};

class TZCLColorPickerAlphaSliderCell : public TZCLColorPickerSliderCell {
  ZCL_CLASS(TZCLColorPickerAlphaSliderCell, TZCLColorPickerSliderCell)
 public:
  using TZCLColorPickerSliderCell::TZCLColorPickerSliderCell;
  void ApplyPoint(Integer X, Integer Y) override;
  TPoint GetCursorPosition() override;
  void DrawCache(TCanvas* Canvas, Integer Width, Integer Height) override;
};

class TZCLColorPickerPreviewCell : public TZCLColorPickerColorModifierCell {
  ZCL_CLASS(TZCLColorPickerPreviewCell, TZCLColorPickerColorModifierCell)
 public:
  using TZCLColorPickerColorModifierCell::TZCLColorPickerColorModifierCell;
  // The cell stores no value of its own, so a colour change needs just a repaint.
  void UpdateValue() override { Invalidate(); }
  TSize MeasureSize() override;

 protected:
  void DoDraw(TCanvas* Canvas) override;
};

class TZCLColorPickerCustomEditCell : public TZCLColorPickerColorModifierCell {
  ZCL_CLASS(TZCLColorPickerCustomEditCell, TZCLColorPickerColorModifierCell)
 public:
  using TZCLColorPickerColorModifierCell::TZCLColorPickerColorModifierCell;
  ~TZCLColorPickerCustomEditCell() override;
  // Creates the edit control; called by the view info right after construction.
  void Initialize();
  // Widens the base test, since typing goes on in the edit without the cell being pressed.
  bool IsActive() override;
  TSize MeasureSize() override;
  TZCLCustomEdit* GetEdit() const { return FEdit; }
  virtual String GetCaption() = 0;

 protected:
  // Reached through Initialize and not from a constructor: while a base constructor runs, a
  // virtual call does not get to the derived class, and a spin cell's FKind is not set yet.
  // Between construction and Initialize, FEdit is null.
  virtual TZCLCustomEdit* CreateEditControl() = 0;
  virtual Integer GetEditWidth() = 0;
  void DoCalculate(TZCLCompoundControlChanges Changes) override;
  void DoDraw(TCanvas* Canvas) override;
  TZCLCustomEdit* FEdit = nullptr;
};

class TZCLColorPickerSpinEditCell : public TZCLColorPickerCustomEditCell {
  ZCL_CLASS(TZCLColorPickerSpinEditCell, TZCLColorPickerCustomEditCell)
 public:
  // AKind tells which component the cell edits. The view info looks spin cells up by kind in an
  // array of seven, so it must lie in 0 to 6.
  TZCLColorPickerSpinEditCell(TZCLCompoundControlSubClass* ASubClass, Integer AKind)
      : TZCLColorPickerCustomEditCell(ASubClass), FKind(AKind) {}
  String GetCaption() override;
  Integer GetKind() const { return FKind; }
  // The cast is unchecked. It holds as long as this class's CreateEditControl returns a
  // TZCLSpinEdit, and yields null before Initialize.
  TZCLSpinEdit* GetSpinEdit() const { return static_cast<TZCLSpinEdit*>(FEdit); }
  void UpdateValue() override;
  // The edit works in whole numbers while hue, saturation and lightness are stored as Single, so a
  // fraction cannot be shown. Writing a shown value back without a user's edit would lose that
  // fraction.
  Integer GetValue();
  void SetValue(Integer Value);

 protected:
  TZCLCustomEdit* CreateEditControl() override;
  Integer GetEditWidth() override;

 private:
  void EditChanged(TObject* Sender);
  Integer FKind;
};

class TZCLColorPickerHexCodeEditCell : public TZCLColorPickerCustomEditCell {
  ZCL_CLASS(TZCLColorPickerHexCodeEditCell, TZCLColorPickerCustomEditCell)
 public:
  using TZCLColorPickerCustomEditCell::TZCLColorPickerCustomEditCell;
  String GetCaption() override { return u"#"; }
  // Unchecked like GetSpinEdit: CreateEditControl here must return a TZCLEdit.
  TZCLEdit* GetCodeEdit() const { return static_cast<TZCLEdit*>(FEdit); }
  void UpdateValue() override;

 protected:
  TZCLCustomEdit* CreateEditControl() override;
  Integer GetEditWidth() override;

 private:
  void EditChanged(TObject* Sender);
  // Key comes by reference, so the handler can replace it; ColorPickerFilterCodeKey supplies the
  // replacement for an unwanted character.
  void EditKeyPress(TObject* Sender, Char& Key);
};

// Keeps control characters, decimal and hexadecimal digits; anything else becomes no key.
Char ColorPickerFilterCodeKey(Char Key);

class TZCLColorPickerViewInfo : public TZCLCompoundControlContainerViewInfo {
  // The cell pointers start null and may be replaced when RecreateSubCells runs, so fetch them
  // through the getters again instead of keeping one.
  ZCL_CLASS(TZCLColorPickerViewInfo, TZCLCompoundControlContainerViewInfo)
 public:
  using TZCLCompoundControlContainerViewInfo::TZCLCompoundControlContainerViewInfo;
  virtual void MeasureSize(Integer& Width, Integer& Height);
  // There is no range check: Kind must be 0 to 6. The cast to size_t would turn -1 into a huge
  // index.
  TZCLColorPickerSpinEditCell* GetSpinCell(Integer Kind) const { return FSpinCells[size_t(Kind)]; }
  TZCLColorPickerGamutCell* GetGamut() const { return FGamut; }
  TZCLColorPickerHexCodeEditCell* GetHexCode() const { return FHexCode; }
  TZCLColorPickerPreviewCell* GetPreview() const { return FPreview; }
  TZCLColorPickerLightnessSliderCell* GetLightnessSlider() const { return FLightnessSlider; }
  TZCLColorPickerAlphaSliderCell* GetAlphaSlider() const { return FAlphaSlider; }

 protected:
  void CalculateSubCells(TZCLCompoundControlChanges Changes) override;
  void RecreateSubCells() override;
  void DoCalculate(TZCLCompoundControlChanges Changes) override;

 private:
  TSize MeasureColumn();
  Integer FIndent = 6;
  bool FRecreating = false;
  TZCLColorPickerSpinEditCell* FSpinCells[7] = {};
  TZCLColorPickerGamutCell* FGamut = nullptr;
  TZCLColorPickerHexCodeEditCell* FHexCode = nullptr;
  TZCLColorPickerPreviewCell* FPreview = nullptr;
  TZCLColorPickerLightnessSliderCell* FLightnessSlider = nullptr;
  TZCLColorPickerAlphaSliderCell* FAlphaSlider = nullptr;
};

class TZCLColorPickerSubClass : public TZCLCompoundControlSubClass {
  ZCL_CLASS(TZCLColorPickerSubClass, TZCLCompoundControlSubClass)
 public:
  explicit TZCLColorPickerSubClass(TComponent* AOwner);
  ~TZCLColorPickerSubClass() override;
  TZCLColorPickerColorInfo* GetColorInfo() const { return FColorInfo; }
  TZCLColorPickerOptions* GetOptions() const { return FOptions; }
  TZCLStyleContent* GetStyle() const { return FStyle; }
  TZCLStyleEdit* GetStyleEdit() const { return FStyleEdit; }
  TZCLStyleSpinButton* GetStyleEditButton() const { return FStyleEditButton; }
  TZCLStyleHatch* GetStyleHatch() const { return FStyleHatch; }
  // Relies on CreateViewInfo returning a TZCLColorPickerViewInfo; another class there would break
  // this cast without a compile error.
  TZCLColorPickerViewInfo* GetPickerViewInfo() const { return static_cast<TZCLColorPickerViewInfo*>(FViewInfo); }
  Integer GetTargetDPI() const { return FTargetDPI; }
  void SetTargetDPI(Integer DPI) override;
  bool CalculateAutoSize(Integer& Width, Integer& Height) override;
  // 31 is 16 + 8 + 4 + 2 + 1: ChangeColor together with the four bits below it, so a full refresh
  // includes the colour. A new flag above 16 has to be added to this sum.
  TZCLCompoundControlChanges GetFullRefreshChanges() override { return 31; }
  // The widest hexadecimal digit in the host's font; measured once per full refresh.
  Integer GetHexCharWidth();
  // The painter's frame (not scaled) around R, in the style's two border colours.
  void DrawBorder(TCanvas* Canvas, const TRect& R);
  // In pixels, the same at 96 and at 192 DPI. Layout that leaves room for the frame must use it
  // unscaled too.
  static constexpr Integer BorderWidth = 2;

  TNotifyEvent OnColorChanged;

 protected:
  friend class TZCLColorPickerOptions;
  TZCLCompoundControlCustomViewInfo* CreateViewInfo() override;
  void ProcessChanges(TZCLCompoundControlChanges Flags) override;
  void ProcessMouseDown(TMouseButton Button, TShiftState Shift) override;
  void OptionsChanged();

 private:
  // Has the signature of TNotifyEvent, so it can be hooked to the colour info's OnChange.
  // OnColorChanged is a separate event, meant for users of the control.
  void ColorInfoChanged(TObject* Sender);
  // These six pointers have no initialisers, so the constructor must set them before a getter
  // hands one out.
  TZCLColorPickerColorInfo* FColorInfo;
  TZCLColorPickerOptions* FOptions;
  TZCLStyleContent* FStyle;
  TZCLStyleEdit* FStyleEdit;
  TZCLStyleSpinButton* FStyleEditButton;
  TZCLStyleHatch* FStyleHatch;
  // 96 DPI is 100 percent scaling on Windows, so this is the unscaled starting point until
  // SetTargetDPI gives another value.
  Integer FTargetDPI = 96;
  Integer FHexCharWidth = 0;
};

class TZCLCustomColorPicker : public TZCLCompoundControl {
  ZCL_CLASS(TZCLCustomColorPicker, TZCLCompoundControl)
 public:
  explicit TZCLCustomColorPicker(TComponent* AOwner);
  // The cast depends on CreateSubClass returning the picker's own subclass.
  TZCLColorPickerSubClass* GetPickerSubClass() const { return static_cast<TZCLColorPickerSubClass*>(FSubClass); }
  // Opaque unless alpha editing is on (0 stays 0).
  TAlphaColor GetColor() const;
  // The control keeps no copy; the value goes straight into the colour info. With alpha editing
  // off, 0x80FF0000 written here reads back from GetColor as the opaque 0xFFFF0000.
  void SetColor(TAlphaColor Value) { GetPickerSubClass()->GetColorInfo()->SetAlphaColor(Value); }
  TZCLBorders GetBorders() const { return FBorders; }
  void SetBorders(TZCLBorders Value);
  TZCLColorPickerOptions* GetOptions() const { return GetPickerSubClass()->GetOptions(); }
  // Copies the settings into the existing object, so the pointer from GetOptions stays the same
  // and the caller keeps Value. The setters for the edit, button and hatch styles work the same
  // way.
  void SetOptions(TZCLColorPickerOptions* Value) { GetOptions()->Assign(Value); }
  TZCLStyleContent* GetStyle() const { return GetPickerSubClass()->GetStyle(); }
  void SetStyle(TZCLStyleContent* Value);
  TZCLStyleEdit* GetStyleEdit() const { return GetPickerSubClass()->GetStyleEdit(); }
  void SetStyleEdit(TZCLStyleEdit* Value) { GetStyleEdit()->Assign(Value); }
  TZCLStyleSpinButton* GetStyleEditButton() const { return GetPickerSubClass()->GetStyleEditButton(); }
  void SetStyleEditButton(TZCLStyleSpinButton* Value) { GetStyleEditButton()->Assign(Value); }
  TZCLStyleHatch* GetStyleHatch() const { return GetPickerSubClass()->GetStyleHatch(); }
  void SetStyleHatch(TZCLStyleHatch* Value) { GetStyleHatch()->Assign(Value); }
  TNotifyEvent GetOnColorChanged() const { return GetPickerSubClass()->OnColorChanged; }
  // The handler is stored in the subclass, so the control has no second event field to keep in
  // step.
  void SetOnColorChanged(TNotifyEvent Value) { GetPickerSubClass()->OnColorChanged = Value; }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;
  TRect GetContentOffset() override;
  void Paint() override;
  // Turns off the VCL's own alignment of child controls. The edits are children placed by their
  // cells, and an alignment pass could move them.
  void AlignControls(TControl*, TRect&) override {}
  void UpdateTransparency() override;

 private:
  // Starts with the frame on all four sides.
  TZCLBorders FBorders{mLeft, mTop, mRight, mBottom};
};

class TZCLColorPicker : public TZCLCustomColorPicker {
  ZCL_CLASS(TZCLColorPicker, TZCLCustomColorPicker)
 public:
  using TZCLCustomColorPicker::TZCLCustomColorPicker;
  static void DeclareProperties(TClassDeclaration<TZCLColorPicker>& D);
};

void RegisterColorPickerClasses();
