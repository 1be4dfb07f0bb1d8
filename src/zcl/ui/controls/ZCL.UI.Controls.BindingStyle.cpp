/*
 * Gives card styles their seven shared colours and a selection frame. Slots 6 to 12 are bound
 * twice, to a resource name with a default and to a published property, so an index changed in one
 * method must be changed in the other.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.BindingStyle.h"

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"

void TZCLStyleBindingCards::InitializeCardColors(const String& Prefix) {
  // A prefix of X gives names such as X.Colors.ObjectBorder, so styles with different prefixes
  // keep separate colours.
  const String p = Prefix + u".Colors.";
  GetColor(6)->InitializeAsColor(p + u"ObjectBorder", 0x808080);
  GetColor(7)->InitializeAsColor(p + u"ObjectCaption", 0x404040);
  GetColor(8)->InitializeAsColor(p + u"ObjectCaptionText", 0xFFFFFF);
  GetColor(9)->InitializeAsColor(p + u"ObjectContent", 0xFFFFFF);
  // Set through InitializeDefault, unlike the other six: this value also uses its top byte, which
  // they leave at zero.
  GetColor(10)->InitializeDefault(p + u"ObjectDragHighlight", 0x70FF0000);
  GetColor(11)->InitializeAsColor(p + u"ObjectSelection", 0x800000);
  GetColor(12)->InitializeAsColor(p + u"LinkBaseColor", 0xC00000);
}

void TZCLStyleBindingCards::DrawSelection(TCanvas* Canvas, const TRect& R) {
  // The bars are 2 pixels thick at 96 DPI and 3 at 144. A DPI that is not set counts as 96.
  const Integer d = MulDiv(2, GetTargetDPI() > 0 ? GetTargetDPI() : 96, 96);
  TRect o = R;
  // The frame grows outwards and covers nothing of R: at 96 DPI, a left edge of 10 becomes 8 and
  // the left bar fills 8 to 10.
  o.Inflate(d, d);
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(GetColorObjectSelection()->GetAsColor());
  Canvas->FillRect(TRect(o.Left, o.Top, o.Right, o.Top + d));
  Canvas->FillRect(TRect(o.Left, o.Bottom - d, o.Right, o.Bottom));
  Canvas->FillRect(TRect(o.Left, o.Top, o.Left + d, o.Bottom));
  Canvas->FillRect(TRect(o.Right - d, o.Top, o.Right, o.Bottom));
}

void TZCLStyleBindingCards::DeclareProperties(TClassDeclaration<TZCLStyleBindingCards>& D) {
  D.Property(u"ColorObjectBorder", 6, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorObjectCaption", 7, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorObjectCaptionText", 8, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorObjectContent", 9, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorObjectDragHighlight", 10, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorObjectSelection", 11, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorLinkBaseColor", 12, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void RegisterBindingStyleClasses() { RegisterPropertiesLazily<TZCLStyleBindingCards>(); }
