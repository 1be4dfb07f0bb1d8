#pragma once
// Building the editor's dialogs in code: a control named, parented and placed in one call.

#include "vcl/VCL.Controls.h"

template <class T>
T* PlaceControl(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top, Integer Width,
                Integer Height, TAnchors Anchors = TAnchors{akLeft, akTop}) {
  T* control = Create<T>(Owner);
  control->SetName(String(Name));
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  control->SetAnchors(Anchors);
  return control;
}
