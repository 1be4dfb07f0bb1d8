#pragma once
// What the binding surface and the binding diagram share as controls: the published properties
// both store, with their defaults and in the order both write them, and the borders around the
// cards.

#include "rtl/RTL.TypInfo.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"

// Declares the published properties of binding control C: borders, padding and options, then
// what DeclareCards declares (the surface's cards), then resources, styles, transparency and clicks.
template <class C, class F>
void DeclareBindingCardsProperties(TClassDeclaration<C>& D, F&& DeclareCards) {
  D.Property(u"Borders", &C::GetBorders, &C::SetBorders).Default(TZCLBorders{});
  D.Publish(u"DoubleBuffered").Default(true);
  D.Publish(u"Font");
  D.Property(u"Padding", &TZCLCustomControl::GetPadding, &TZCLCustomControl::SetPadding);
  D.Property(u"OptionsBehavior", &C::GetOptionsBehavior, &C::SetOptionsBehavior);
  D.Property(u"OptionsView", &C::GetOptionsView, &C::SetOptionsView);
  DeclareCards();
  D.Property(u"ResourceCollection", &TZCLCustomControl::GetResourceCollection,
             &TZCLCustomControl::SetResourceCollection);
  D.Property(u"Style", &C::GetStyle, &C::SetStyle);
  D.Property(u"StyleHint", &TZCLCompoundControl::GetStyleHint, &TZCLCompoundControl::SetStyleHint);
  D.Property(u"StyleScrollBox", &TZCLCompoundControl::GetStyleScrollBox, &TZCLCompoundControl::SetStyleScrollBox);
  D.Property(u"Transparent", &TZCLCustomControl::GetTransparent, &TZCLCustomControl::SetTransparent).Default(false);
  D.Publish(u"OnClick");
  D.Publish(u"OnDblClick");
}

// The offset of the cards inside the control: 2 pixels at 96 DPI on each side with a border.
TRect BindingCardsContentOffset(TZCLBorders Borders, Integer PPI);
