/*
 * Divides a formatted label into a control with published properties, an engine behind it, and a
 * view that measures and paints. The control itself keeps nothing but its borders; its other
 * accessors here pass straight to the sub-class. The sub-class owns the style and the text layout,
 * and the layout in turn holds the text, the alignment and the wrapping, so none of these exists
 * twice. The view info and the layout both point back to the sub-class and read style, enabled
 * state and options from there. The accessors do not check for null, so the sub-class must exist
 * before they are called.
 */
#pragma once
// A label whose caption carries inline formatting (the bracket tags of the text layout), with
// e-mail addresses, URLs and time codes optionally detected as links. It wraps, scrolls with the
// compound-control scroll bars when the text does not fit, and runs links on click.

#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.ScrollBars.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// ImportText copies each option to one detection flag of the text settings; a new option has no
// effect until it is mapped there.
enum TZCLFormattedLabelOption : Byte { floAutoDetectEmails, floAutoDetectURLs, floAutoDetectTimeCodes };
// Repeats the names of the enum above, so a value added there has to be added here too.
ZCL_ENUM(TZCLFormattedLabelOption, floAutoDetectEmails, floAutoDetectURLs, floAutoDetectTimeCodes);
using TZCLFormattedLabelOptions = TSet<TZCLFormattedLabelOption>;

// Sender is the sub-class; setting Handled stops the default (opening a URL with the shell).
using TZCLFormattedLabelLinkExecuteEvent = TDelegate<void(TObject* Sender, const String& Link, bool& Handled)>;

// Adds one colour, that of links, to the colours and the constructors taken over from the content
// style.
class TZCLStyleFormattedLabel : public TZCLStyleContent {
  ZCL_CLASS(TZCLStyleFormattedLabel, TZCLStyleContent)
 public:
  using TZCLStyleContent::TZCLStyleContent;
  static void DeclareProperties(TClassDeclaration<TZCLStyleFormattedLabel>& D);
  // Returns the resource object, not a colour value; the painted colour comes from its
  // GetAsColor().
  TZCLResourceColor* GetColorTextHyperlink() { return GetColor(10); }

 protected:
  void InitializeResources() override;
};

// The layout takes its default colours from the sub-class's style and enabled state.
class TZCLFormattedLabelFormattedText : public TZCLTextLayout {
  ZCL_CLASS(TZCLFormattedLabelFormattedText, TZCLTextLayout)
 public:
  TZCLFormattedLabelFormattedText(TFont* AFont, TZCLFormattedLabelSubClass* ASubClass)
      : TZCLTextLayout(AFont), FSubClass(ASubClass) {}
  TColor GetDefaultHyperlinkColor() override;
  TColor GetDefaultTextColor() override;
  // Stores the value and nothing more. The caller has to call Refresh() afterwards, as the
  // sub-class does in its own SetTargetDPI.
  void SetTargetDPI(Integer Value) { FTargetDPI = Value; }

 private:
  // Not owned. The sub-class creates this layout and deletes it in its destructor, so the pointer
  // stays valid for the life of the layout.
  TZCLFormattedLabelSubClass* FSubClass;
};

// Holds no text of its own: layout, font and auto-scroll flag are fetched from the sub-class
// whenever they are needed.
class TZCLFormattedLabelViewInfo : public TZCLCompoundControlScrollContainerViewInfo {
  ZCL_CLASS(TZCLFormattedLabelViewInfo, TZCLCompoundControlScrollContainerViewInfo)
 public:
  explicit TZCLFormattedLabelViewInfo(TZCLFormattedLabelSubClass* ASubClass);
  // Client position of the layout's (0, 0).
  TPoint GetOrigin() const;

 protected:
  // Has to leave FContentSize set in both modes, with and without auto scroll.
  void CalculateContentLayout() override;
  bool GetScrollParams(TScrollBarKind Kind, TZCLCompoundControlScrollInfo& Info) override;
  void DoCalculateHitTest(TZCLHitTestInfo* HitTest) override;
  void DrawContent(TCanvas* Canvas) override;

 private:
  TZCLFormattedLabelSubClass* Owner() const;
};

// Keeps the label's state and does the work behind the control. The setters for text, options,
// alignment, scrolling and wrapping return early when the value is unchanged, which spares a new
// layout.
class TZCLFormattedLabelSubClass : public TZCLCompoundControlSubClass {
  ZCL_CLASS(TZCLFormattedLabelSubClass, TZCLCompoundControlSubClass)
 public:
  explicit TZCLFormattedLabelSubClass(TComponent* AOwner);
  ~TZCLFormattedLabelSubClass() override;

  // Runs the handler, then opens a URL with the shell unless the handler took it.
  void ExecuteLink(const String& Link);
  void SetTargetDPI(Integer DPI) override;
  void ResourceChanged() override;

  TAlignment GetAlignment() const { return FFormattedText->GetHorzAlignment(); }
  void SetAlignment(TAlignment Value);
  bool GetAutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TZCLFormattedLabelOptions GetOptions() const { return FOptions; }
  void SetOptions(TZCLFormattedLabelOptions Value);
  const String& GetText() const { return FFormattedText->GetText(); }
  void SetText(const String& Value);
  // The layout keeps its options as a bit mask. Word wrap is controlled from here, while the
  // ellipsis bit of the same mask is set by the view info during layout.
  bool GetWordWrap() const { return (FFormattedText->GetOptions() & tloWordWrap) != 0; }
  void SetWordWrap(bool Value);
  TZCLFormattedLabelFormattedText* GetFormattedText() const { return FFormattedText; }
  TZCLStyleFormattedLabel* GetStyle() const { return FStyle; }
  // Copies the contents of Value into the existing style. The caller keeps its own object, and
  // pointers to FStyle remain valid.
  void SetStyle(TZCLStyleFormattedLabel* Value) { FStyle->Assign(Value); }
  // How often the text was imported (setting an equal caption does not import again).
  Integer GetImportCount() const { return FImportCount; }

  // A plain field without a setter, since it is read when a link is run and a new handler needs no
  // refresh.
  TZCLFormattedLabelLinkExecuteEvent OnLinkExecute;

 protected:
  TZCLCompoundControlCustomViewInfo* CreateViewInfo() override;
  void ProcessMouseClick(TMouseButton Button, TShiftState Shift) override;
  void ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) override;

 private:
  void ImportText(const String& Text);
  void StyleChanged(TObject*) { FullRefresh(); }
  // Must agree with the default declared for the AutoScroll property.
  bool FAutoScroll = true;
  // Owned. It is null until the constructor body has run, and the accessors above use it without a
  // check.
  TZCLFormattedLabelFormattedText* FFormattedText = nullptr;
  // The same two options are declared as the property's default; change both together.
  TZCLFormattedLabelOptions FOptions{floAutoDetectEmails, floAutoDetectURLs};
  // Owned, and freed after the layout that takes its colours from it.
  TZCLStyleFormattedLabel* FStyle = nullptr;
  // Goes up by one in ImportText, so a change of options counts as well as a change of caption.
  Integer FImportCount = 0;
};

class TZCLFormattedLabel : public TZCLCompoundControl {
  ZCL_CLASS(TZCLFormattedLabel, TZCLCompoundControl)
 public:
  explicit TZCLFormattedLabel(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZCLFormattedLabel>& D);

  // The cast relies on CreateSubClass returning a TZCLFormattedLabelSubClass; an override in a
  // derived control must keep to that class or a descendant of it.
  TZCLFormattedLabelSubClass* GetLabelSubClass() const { return static_cast<TZCLFormattedLabelSubClass*>(FSubClass); }
  TAlignment GetAlignment() const { return GetLabelSubClass()->GetAlignment(); }
  void SetAlignment(TAlignment Value) { GetLabelSubClass()->SetAlignment(Value); }
  bool GetAutoScroll() const { return GetLabelSubClass()->GetAutoScroll(); }
  void SetAutoScroll(bool Value) { GetLabelSubClass()->SetAutoScroll(Value); }
  TZCLBorders GetBorders() const { return FBorders; }
  void SetBorders(TZCLBorders Value);
  // Returns a copy, whereas the sub-class hands out a reference, so the result stays intact when
  // the caption is replaced later.
  String GetCaption() const { return GetLabelSubClass()->GetText(); }
  void SetCaption(const String& Value) { GetLabelSubClass()->SetText(Value); }
  TZCLFormattedLabelOptions GetOptions() const { return GetLabelSubClass()->GetOptions(); }
  void SetOptions(TZCLFormattedLabelOptions Value) { GetLabelSubClass()->SetOptions(Value); }
  TZCLStyleFormattedLabel* GetStyle() const { return GetLabelSubClass()->GetStyle(); }
  void SetStyle(TZCLStyleFormattedLabel* Value) { GetLabelSubClass()->SetStyle(Value); }
  bool GetWordWrap() const { return GetLabelSubClass()->GetWordWrap(); }
  void SetWordWrap(bool Value) { GetLabelSubClass()->SetWordWrap(Value); }
  // The engine's events, read and written straight there (for the published properties).
  TNotifyEvent GetOnCalculated() const { return FSubClass->OnCalculated; }
  void SetOnCalculated(TNotifyEvent Value) { FSubClass->OnCalculated = Value; }
  TNotifyEvent GetOnUpdateState() const { return FSubClass->OnUpdateState; }
  void SetOnUpdateState(TNotifyEvent Value) { FSubClass->OnUpdateState = Value; }
  TZCLFormattedLabelLinkExecuteEvent GetOnLinkExecute() const { return GetLabelSubClass()->OnLinkExecute; }
  void SetOnLinkExecute(TZCLFormattedLabelLinkExecuteEvent Value) { GetLabelSubClass()->OnLinkExecute = Value; }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;
  void DefineProperties(TFiler* Filer) override;
  TRect GetContentOffset() override;
  void Paint() override;

 private:
  // Kept in the control because painting the frame and working out the content offset both happen
  // here. It starts empty, which is also the declared default.
  TZCLBorders FBorders;
};

void RegisterFormattedLabelClasses();
