#pragma once
// Controls that show a text read through pin "DisplayValue" with a template: a single line cut
// with an ellipsis, and a formatted text in one line, wrapped lines or a marquee that scrolls back
// and forth when the text does not fit.

#include <vector>

#include "zse/controls/ZSE.Controls.Displays.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"

// A template is static when it is not empty and no "%" is followed by an ASCII letter: it is
// shown as it is. An empty one shows the pin's text as the link formats it.
bool ZSEIsStaticTemplate(const String& Template);

class TZSEAbstractTextDisplay : public TZSECustomDisplay, public IZSEHandlerCopyToClipboard {
  ZCL_CLASS(TZSEAbstractTextDisplay, TZSECustomDisplay)
  RTL_INTERFACES(TZSECustomDisplay, IZSEHandlerCopyToClipboard)
 public:
  explicit TZSEAbstractTextDisplay(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZSEAbstractTextDisplay>& D);

  TZSEContentSizes GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(TZSEContentSizes Value);
  bool GetHitTestByText() const { return FHitTestByText; }
  void SetHitTestByText(bool Value) { FHitTestByText = Value; }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TVerticalAlignment GetAlignmentVertical() const { return FAlignmentVertical; }
  void SetAlignmentVertical(TVerticalAlignment Value);
  const String& GetTemplate() const { return FTemplate; }
  void SetTemplate(const String& Value);
  bool GetTruncated() const { return FTruncated; }

  // The template itself when static, else the pin's text formatted by it (empty without data);
  // localized either way.
  String GetDisplayText();
  // Lays the text out again while it is dirty.
  void UpdateText();
  // Puts the display text on the clipboard.
  void CopyToClipboard() override;
  // The own hint, else the whole text when it is shown cut.
  virtual String GetHintAt(const TPoint& P);
  // The form's hint: the control's own or bound one, else the text of GetHintAt.
  using TZSECustomDisplay::GetHint;
  void GetHint(const TPoint& P, TZSEHintData& Data) override;
  // The hand (-21) when the bindings have an action, else the default cursor (0).
  TCursor GetCursorAt(const TPoint& P) override;
  // Copies the size the text needs into PlaceInfo.Size for the axes in AutoSize.
  void ApplyAutoSize();

  void DisplayValueChanged() override;
  void LocalizationChanged() override;
  void TextureChanged() override;
  void BoundsChanged() override;
  void SetSchemaDefaults() override;
  void DrawContent(TZSERenderBuffer* Target) override;
  TZSESizeLimits GetSizeLimits() override;
  bool HitTestContent(const TPoint& P, Byte Flags) override;
  TRect GetContentRect() override;

 protected:
  // AInitTextureHitTest false leaves the texture its own hit-test mode.
  TZSEAbstractTextDisplay(TComponent* AOwner, bool AInitTextureHitTest);
  virtual void TextChanged();
  virtual void InitTextureHitTest();
  // The font the text is measured and drawn in.
  virtual TZSEFont* GetTextFont() { return GetFont(); }
  // Shows Value as it is, "%" sequences included.
  void SetStaticTemplate(const String& Value);
  // For constructors: sets the alignments without laying the text out (nothing is bound yet).
  void InitAlignments(TAlignment Horizontal, TVerticalAlignment Vertical) {
    FAlignment = Horizontal;
    FAlignmentVertical = Vertical;
  }
  // For constructors of captions: the empty template is shown as it is, not read from the pin.
  void InitStaticTemplate() { FStaticTemplate = true; }
  virtual void SetText(const String& Text) = 0;
  virtual TSize GetTextSize() = 0;
  virtual bool HitTestText(const TPoint& P) = 0;
  void FontChanged() override;
  // The rule of current skins: by the text, by a see-through texture in the hint passes, or by the
  // texture.
  bool HitTestByRule(const TPoint& P, Byte Flags);
  bool FTruncated = false;
  TVerticalAlignment FAlignmentVertical = taVerticalCenter;

 private:
  TZSEContentSizes FAutoSize;
  bool FTextDirty = true;
  bool FHitTestByText = false;
  TAlignment FAlignment = taLeftJustify;
  String FTemplate;
  bool FStaticTemplate = false;
  bool FApplyingAutoSize = false;
};

class TZSECustomSingleLineTextDisplay : public TZSEAbstractTextDisplay {
  ZCL_CLASS(TZSECustomSingleLineTextDisplay, TZSEAbstractTextDisplay)
 public:
  using TZSEAbstractTextDisplay::TZSEAbstractTextDisplay;
  const String& GetShownText() const { return FShownText; }
  const TRect& GetTextRect() const { return FTextRect; }
  void DrawContent(TZSERenderBuffer* Target) override;

 protected:
  void SetText(const String& Text) override;
  TSize GetTextSize() override { return FTextRect.Size(); }
  bool HitTestText(const TPoint& P) override { return PtInRect(FTextRect, P); }

 private:
  String FShownText;
  TRect FTextRect;
};

class TZSETextDisplay : public TZSECustomSingleLineTextDisplay {
  ZCL_CLASS(TZSETextDisplay, TZSECustomSingleLineTextDisplay)
 public:
  using TZSECustomSingleLineTextDisplay::TZSECustomSingleLineTextDisplay;
  static void DeclareProperties(TClassDeclaration<TZSETextDisplay>& D);
  // Older skins: hit where an action is bound or the texture is opaque.
  bool HitTestContent(const TPoint& P, Byte Flags) override;
};

enum TZSETextDisplayLayout : Byte { SingleLine, MultiLine, Marquee };
ZCL_ENUM(TZSETextDisplayLayout, SingleLine, MultiLine, Marquee);

// No hyperlink colour of its own: the layout's default applies.
constexpr TAlphaColor ZSEHyperlinkColorNone = 0x00010203;

class TZSETextDisplayTextLayout32 : public TZCLTextLayout32 {
  ZCL_CLASS(TZSETextDisplayTextLayout32, TZCLTextLayout32)
 public:
  explicit TZSETextDisplayTextLayout32(TZSETextDisplayEx* ADisplay);
  ~TZSETextDisplayTextLayout32() override;
  TZCLFont* GetOwnFont() const { return FOwnFont; }
  TColor GetDefaultHyperlinkColor() override;

 private:
  void FontChanged(TObject*) { Refresh(); }
  TZSETextDisplayEx* FDisplay;
  TZCLFont* FOwnFont;  // owned
};

class TZSETextDisplayHyperLinkArguments : public TPersistent {
  ZCL_CLASS(TZSETextDisplayHyperLinkArguments, TPersistent)
 public:
  TZSETextDisplayHyperLinkArguments() = default;
  static void DeclareProperties(TClassDeclaration<TZSETextDisplayHyperLinkArguments>& D);
  String GetURL() const { return URL; }
  void SetURL(const String& Value) { URL = Value; }
  bool GetHandled() const { return Handled; }
  void SetHandled(bool Value) { Handled = Value; }
  String URL;
  bool Handled = false;
};

class TZSETextDisplayEx : public TZSEAbstractTextDisplay {
  ZCL_CLASS(TZSETextDisplayEx, TZSEAbstractTextDisplay)
 public:
  static constexpr Integer MarqueePause = 50;  // ticks of 20 ms
  explicit TZSETextDisplayEx(TComponent* AOwner);
  ~TZSETextDisplayEx() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZSETextDisplayEx>& D);

  TZSETextDisplayLayout GetLayout() const { return FLayout; }
  void SetLayout(TZSETextDisplayLayout Value);
  bool GetAutoUrlDetect() const { return FAutoUrlDetect; }
  void SetAutoUrlDetect(bool Value);
  TAlphaColor GetFontColorForHyperlinks() const { return FFontColorForHyperlinks; }
  void SetFontColorForHyperlinks(TAlphaColor Value);
  TZSEEventHandler* GetOnHyperlinkClick() const { return FOnHyperlinkClick; }
  void SetOnHyperlinkClick(TZSEEventHandler* Value);
  TZSETextDisplayTextLayout32* GetTextLayout() const { return FTextLayout; }
  Integer GetMarqueeOffset() const { return FMarqueeOffset; }
  bool IsMarqueeRunning() const { return FMarqueeRunning; }
  // One marquee tick; false when nothing moved.
  bool MarqueeStep();
  // The hyperlink under P (control pixels), empty when none.
  String HyperlinkAt(const TPoint& P);

  // Kept for the colour tags of every text imported later.
  void ApplyColorSchema(const TZCLColorSchema& Schema) override;
  void Click() override;
  void DrawContent(TZSERenderBuffer* Target) override;
  String GetHintAt(const TPoint& P) override;
  using TZSEAbstractTextDisplay::GetHint;
  void GetHint(const TPoint& P, TZSEHintData& Data) override;
  TCursor GetCursorAt(const TPoint& P) override;

 protected:
  void DoChanged(Byte Flags) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetText(const String& Text) override;
  TSize GetTextSize() override;
  bool HitTestText(const TPoint& P) override;

 private:
  bool HitTestLayout(const TPoint& P, TZCLTextLayoutHitTest*& Test);
  void MakeMarkerVisible();
  void UpdateMarqueeTarget();
  void SetMarqueeRunning(bool Value);

  bool FAutoUrlDetect = false;
  TZCLColorSchema FColorSchema;
  TAlphaColor FFontColorForHyperlinks = ZSEHyperlinkColorNone;
  TZSETextDisplayTextLayout32* FTextLayout;  // owned
  TZCLTextLayoutHitTest* FHitTest;          // owned
  TZSETextDisplayLayout FLayout = SingleLine;
  bool FMarqueeBackward = false;
  Integer FMarqueeOffset = 0;
  Integer FMarqueeTarget = 0;
  Integer FMarqueePause = MarqueePause;
  bool FMarqueeRunning = false;
  TZSEEventHandler* FOnHyperlinkClick = nullptr;
};

// One 20 ms timer steps every running marquee; it exists only while one runs.
class TZSETextDisplayMarqueeAnimationController {
 public:
  TZSETextDisplayMarqueeAnimationController() = delete;
  static void Add(TZSETextDisplayEx* Display);
  static void Remove(TZSETextDisplayEx* Display);
  static TZCLTimer* GetTimer();
  static Integer Count();
};

void ControlsTextDisplaysInitialization();
void ControlsTextDisplaysFinalization();
