#pragma once
// The bindings map: a read-only diagram of which skin objects feed which others through their
// bindings, walked from one skin object (and, for a provider, from everything bound to it).
// Objects can be dragged and the view scrolled; nothing is written back to the skin.

#include <map>

#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// Flags of a map object: 1 it has a pin used as a binding source, 2 one used as a target.
inline constexpr Integer BindingMapSourcePins = 1;
inline constexpr Integer BindingMapTargetPins = 2;

class TZEPHSEBindingMapBuilder : public TObject {
  ZCL_CLASS(TZEPHSEBindingMapBuilder, TObject)
 public:
  // The diagram recalculates once, when the builder goes.
  TZEPHSEBindingMapBuilder(TZCLBindingDiagram* ADiagram, TObject* ARoot);
  ~TZEPHSEBindingMapBuilder() override;

  // The map object of a skin object, made (with its bindings, recursively) on first use.
  TZCLBindingDiagramObject* Add(TObject* SkinObject);
  // Columns by pin kinds: consumers alternate in 0 and 1, mixed objects go to 2, sources to 3.
  void Arrange();
  // A pin of that name (ignoring case) with Output (a binding target) or input (a source) added.
  static TZCLBindingDiagramObjectPin* GetPin(TZCLBindingDiagramObject* Object, const String& Name, bool Output);

 private:
  std::map<TObject*, TZCLBindingDiagramObject*> FObjects;
  TZCLBindingDiagram* FDiagram;
  TObject* FRoot;
};

class TZEPHSEBindingsMapForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEBindingsMapForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEBindingsMapForm(TComponent* AOwner);
  void AfterConstruction() override;
  // Several may be open at once: the section is fixed, the component stays unnamed.
  String GetLocalizedSection() override { return u"ZEPHSEBindingsMapForm"; }
  void LocalizeForm() override;
  void Build(TObject* Root);
  TZCLBindingDiagram* GetMap() const { return bdMap; }

 private:
  TZCLBindingDiagram* bdMap = nullptr;
};

// Shows the map of Root modally; Ini (may be null) keeps the window placement.
void ShowBindingsMap(HWND ParentWindow, TObject* Root, TZCLIniFile* Ini = nullptr);
