#pragma once
// Building the editor's dialogs in code: a control named, parented and placed in one call, and
// the actions and popup-menu items of a form.

#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forms.h"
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

// PlaceControl for a control that shows a caption from the start.
template <class T>
T* PlaceCaptioned(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top, Integer Width,
                  Integer Height, const String& Caption, TAnchors Anchors = TAnchors{akLeft, akTop}) {
  T* control = PlaceControl<T>(Owner, Parent, Name, Left, Top, Width, Height, Anchors);
  control->SetCaption(Caption);
  return control;
}

// PlaceControl for a control that fills a side or the rest of its parent.
template <class T>
T* PlaceAligned(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top, Integer Width,
                Integer Height, TAlign Align) {
  T* control = PlaceControl<T>(Owner, Parent, Name, Left, Top, Width, Height);
  control->SetAlign(Align);
  return control;
}

// A button that closes its dialog with Result: the default one for mrOk, the one Esc presses for
// mrCancel.
inline TZCLButton* PlaceDialogButton(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top,
                                     Integer Width, Integer Height, const String& Caption, TModalResult Result,
                                     TAnchors Anchors = TAnchors{akLeft, akTop}) {
  auto* button = PlaceCaptioned<TZCLButton>(Owner, Parent, Name, Left, Top, Width, Height, Caption, Anchors);
  if (Result == mrOk) button->SetDefault(true);
  if (Result == mrCancel) button->SetCancel(true);
  button->SetModalResult(Result);
  return button;
}

// An action of Owner in List that runs OnExecute.
inline TAction* PlaceAction(TComponent* Owner, TActionList* List, StringView Name, const String& Caption,
                            TNotifyEvent OnExecute) {
  return BindingsLayout::PlaceAction(Owner, List, Name, Caption, 0, OnExecute);
}

using BindingsLayout::PlaceMenuItem;
using BindingsLayout::SetUpDialog;
