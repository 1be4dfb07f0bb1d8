#pragma once
// Whether the controls of a dialog are named by labels that sit left of them.

#include <gtest/gtest.h>

#include <initializer_list>
#include <tuple>

#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"

// Each named label of Owner reads Text, whole on one line, and sits on its control's parent, left of
// it and level with it.
inline void ExpectLabels(TComponent* Owner,
                         std::initializer_list<std::tuple<const Char*, const Char*, const Char*>> Labels) {
  for (const auto& [labelName, controlName, text] : Labels) {
    SCOPED_TRACE(StringToUTF8(labelName));
    auto* label = dynamic_cast<TZCLLabel*>(Owner->FindComponent(labelName));
    auto* control = dynamic_cast<TControl*>(Owner->FindComponent(controlName));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(label->GetCaption(), text);
    TBitmap bitmap;
    bitmap.SetSize(1, 1);
    bitmap.GetCanvas()->GetFont()->Assign(label->GetFont());
    EXPECT_LE(bitmap.GetCanvas()->TextWidth(text), label->GetWidth());
    EXPECT_EQ(label->GetParent(), control->GetParent());
    EXPECT_LE(label->GetLeft() + label->GetWidth(), control->GetLeft());
    const Integer middle = label->GetTop() + label->GetHeight() / 2;
    EXPECT_GE(middle, control->GetTop());
    EXPECT_LT(middle, control->GetTop() + control->GetHeight());
  }
}
