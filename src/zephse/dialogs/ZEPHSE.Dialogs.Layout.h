#pragma once
// Building the editor's dialogs in code: a control named, parented and placed in one call, and
// the actions and popup-menu items of a form.

#include "vcl/VCL.Controls.h"
#include "zephse/bindings/ZEPHSE.Dialogs.Bindings.Layout.h"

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

// An action of Owner in List that runs OnExecute.
inline TAction* PlaceAction(TComponent* Owner, TActionList* List, StringView Name, const String& Caption,
                            TNotifyEvent OnExecute) {
  return BindingsLayout::PlaceAction(Owner, List, Name, Caption, 0, OnExecute);
}

using BindingsLayout::PlaceMenuItem;
