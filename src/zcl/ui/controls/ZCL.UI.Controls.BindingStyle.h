#pragma once
// The colours that the binding surface and the binding diagram share: card frame, caption,
// content, drag highlight, selection and the base colour of the link palette, each resolved by
// resource ID under the control's own prefix ("BindingSurface", "Diagram").

#include "zcl/ui/ZCL.UI.Controls.Base.h"

class TZCLStyleBindingCards : public TZCLStyleContent {
  ZCL_CLASS(TZCLStyleBindingCards, TZCLStyleContent)
 public:
  using TZCLStyleContent::TZCLStyleContent;
  static void DeclareProperties(TClassDeclaration<TZCLStyleBindingCards>& D);
  TZCLResourceColor* GetColorObjectBorder() { return GetColor(6); }
  TZCLResourceColor* GetColorObjectCaption() { return GetColor(7); }
  TZCLResourceColor* GetColorObjectCaptionText() { return GetColor(8); }
  TZCLResourceColor* GetColorObjectContent() { return GetColor(9); }
  TZCLResourceColor* GetColorObjectDragHighlight() { return GetColor(10); }
  TZCLResourceColor* GetColorObjectSelection() { return GetColor(11); }
  TZCLResourceColor* GetColorLinkBaseColor() { return GetColor(12); }
  // A frame of MulDiv(2, DPI, 96) in ColorObjectSelection around R grown by that much.
  void DrawSelection(TCanvas* Canvas, const TRect& R);

 protected:
  // The slots under "<Prefix>.Colors.<name>", with their built-in defaults.
  void InitializeCardColors(const String& Prefix);
};

void RegisterBindingStyleClasses();
