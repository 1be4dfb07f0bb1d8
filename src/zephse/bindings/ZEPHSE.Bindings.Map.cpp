/*
 * Walks the bindings from a root object and draws each skin object reached as a card with linked
 * pins. Build creates the builder, adds the root, which pulls in its sources and clients
 * recursively, and then arranges the cards. The builder holds the diagram in an update from
 * constructor to destructor, so the diagram must outlive it. The flags GetPin collects on a card
 * later choose its column in Arrange.
 */
#include "zephse/bindings/ZEPHSE.Bindings.Map.h"

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.h"
#include "zse/engine/ZSE.Bindings.h"

namespace {

// A client of a provider as the component it works for, or null.
TComponent* ComponentOfClient(TObject* Object) {
  // Climbs from owner to owner until a component turns up. The limit of 64 steps ends a chain of
  // owners that runs in a circle, which then gives null.
  for (Integer guard = 0; Object && guard < 64; ++guard) {
    if (auto* component = dynamic_cast<TComponent*>(Object)) return component;
    if (auto* bindings = dynamic_cast<TZSECustomBindings*>(Object)) return bindings->GetOwnerComponent();
    if (auto* link = dynamic_cast<TZSEBindingLink*>(Object)) {
      Object = link->GetBindings();
      continue;
    }
    auto* persistent = dynamic_cast<TPersistent*>(Object);
    if (!persistent) return nullptr;
    Object = persistent->GetOwner();
  }
  return nullptr;
}

}  // namespace

TZEPHSEBindingMapBuilder::TZEPHSEBindingMapBuilder(TZCLBindingDiagram* ADiagram, TObject* ARoot)
    : FDiagram(ADiagram), FRoot(ARoot) {
  FDiagram->BeginUpdate();
  FDiagram->GetOptionsView()->SetCardWidth(190);
  FDiagram->GetOptionsView()->SetRowHeight(20);
}

TZEPHSEBindingMapBuilder::~TZEPHSEBindingMapBuilder() { FDiagram->EndUpdate(); }

// A pin used on both sides stays one pin with both modes, and its object ends up with flags 1 | 2
// = 3.
TZCLBindingDiagramObjectPin* TZEPHSEBindingMapBuilder::GetPin(TZCLBindingDiagramObject* Object, const String& Name,
                                                              bool Output) {
  const TZCLBindingDiagramPinModeItem side = Output ? pmOutput : pmInput;
  TZCLBindingDiagramObjectPin* pin = Object->FindPin(Name);
  if (pin) {
    TZCLBindingDiagramPinMode mode = pin->GetMode();
    mode.Include(side);
    pin->SetMode(mode);
  } else {
    pin = Object->AddPin(Name, TZCLBindingDiagramPinMode{side});
  }
  Object->Flags |= Output ? BindingMapTargetPins : BindingMapSourcePins;
  return pin;
}

TZCLBindingDiagramObject* TZEPHSEBindingMapBuilder::Add(TObject* SkinObject) {
  auto found = FObjects.find(SkinObject);
  if (found != FObjects.end()) return found->second;
  auto* component = dynamic_cast<TComponent*>(SkinObject);
  const String name = component ? component->GetName() : String();
  TZCLBindingDiagramObject* object = FDiagram->GetData()->AddObject(name + u"\r\n" + SkinObject->ClassName());
  // Registered before its bindings are followed: if A is bound to B and B to A, the second visit
  // to A finds this entry instead of recursing forever.
  FObjects[SkinObject] = object;
  TZSEBindings* bindings = nullptr;
  if (TryGetBindings(SkinObject, bindings) && bindings) {
    for (Integer i = 0; i < bindings->GetCount(); ++i) {
      TZSEBindingLink* link = bindings->GetLink(i);
      // A binding without a source has nothing to point at; the validator reports it.
      if (!link->GetSource()) continue;
      // The link runs from the consumer to its source, so the target pin is the output here and
      // the source pin the input.
      TZCLBindingDiagramObjectPin* p = GetPin(object, link->GetTargetPin(), true);
      TZCLBindingDiagramObject* source = Add(link->GetSource());
      TZCLBindingDiagramObjectPin* q = GetPin(source, link->GetSourcePin(), false);
      // A second binding between the same two pins raises the diagram's error: the map is not
      // shown, and the message names what the validator would report as a duplicate.
      FDiagram->GetData()->AddLink(p, q)->Hint = link->ToString();
    }
  }
  IPtr<IZSEBindingProvider> provider;
  // Only the root's clients are followed. Other providers on the map show just the bindings
  // reached from the root.
  if (SkinObject == FRoot && Supports(SkinObject, provider)) {
    std::vector<TComponent*> clients;
    provider->EnumClients([&](const IPtr<IInterface>& Client) {
      if (TComponent* c = ComponentOfClient(dynamic_cast<TObject*>(Client.get()))) clients.push_back(c);
    });
    // Added after the enumeration has ended, as Add recurses. A client listed twice is harmless,
    // since Add returns the existing card.
    for (TComponent* client : clients) Add(client);
  }
  return object;
}

// Sizes are scaled from 96 DPI: at 144 a row of 20 becomes 30 and a card of 190 becomes 285, so
// the columns start at 0, 315, 630 and 945. Each column keeps its own next free position.
void TZEPHSEBindingMapBuilder::Arrange() {
  Integer dpi = GetComponentDPI(FDiagram);
  if (dpi == 0) dpi = GetSystemDPI();
  const Integer h = MulDiv(FDiagram->GetOptionsView()->GetRowHeight(), dpi, 96);
  const Integer step = MulDiv(FDiagram->GetOptionsView()->GetCardWidth(), dpi, 96) + h;
  TPoint next[4] = {{0, 0}, {step, 0}, {2 * step, 0}, {3 * step, 0}};
  Integer alternate = 0;
  TZCLBindingDiagramData* data = FDiagram->GetData();
  for (Integer i = 0; i < data->ObjectCount(); ++i) {
    TZCLBindingDiagramObject* object = data->GetObject(i);
    // Stays 2 for objects with both flags and for those with none, such as a root without links.
    Integer column = 2;
    if (object->Flags == BindingMapTargetPins) {
      column = alternate;
      alternate ^= 1;
    } else if (object->Flags == BindingMapSourcePins) {
      column = 3;
    }
    object->SetPosition(next[column]);
    // Two rows more than the pins: a card with 3 pins moves the next one down by 5 * 20 = 100 at
    // 96 DPI.
    next[column].Y += (object->PinCount() + 2) * h;
  }
}

TZEPHSEBindingsMapForm::TZEPHSEBindingsMapForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {}

void TZEPHSEBindingsMapForm::AfterConstruction() {
  inherited::AfterConstruction();
  SetCaption(u"Bindings Map");
  SetClientWidth(980);
  SetClientHeight(600);
  GetConstraints()->SetMinWidth(720);
  GetConstraints()->SetMinHeight(480);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
  SetPosition(poMainFormCenter);
  SetShowHint(true);
  SetDoubleBuffered(true);
  bdMap = Create<TZCLBindingDiagram>(this);
  bdMap->SetName(u"bdMap");
  bdMap->SetParent(this);
  bdMap->SetAlign(alClient);
  bdMap->SetAlignWithMargins(true);
  bdMap->GetMargins()->SetAll(4);
  bdMap->GetOptionsBehavior()->AllowCreateLinks = false;
  bdMap->GetOptionsBehavior()->AllowDeleteLinks = false;
  bdMap->GetOptionsBehavior()->AllowEditLinks = false;
}

void TZEPHSEBindingsMapForm::LocalizeForm() {
  inherited::LocalizeForm();
  const String caption = LangGet(u"ZEPHSECustomProvidersEditorDialog", u"acMap", u"");
  // An empty text leaves the caption as it is.
  if (!caption.empty()) SetCaption(caption);
}

// The builder goes at the end of this method, so the diagram's update ends only after the cards
// have their places.
void TZEPHSEBindingsMapForm::Build(TObject* Root) {
  TObjectHolder<TZEPHSEBindingMapBuilder> builder(Create<TZEPHSEBindingMapBuilder>(bdMap, Root));
  builder->Add(Root);
  builder->Arrange();
}

void ShowBindingsMap(HWND ParentWindow, TObject* Root, TZCLIniFile* Ini) {
  TObjectHolder<TZEPHSEBindingsMapForm> form(TZCLCustomForm::CreateDialog<TZEPHSEBindingsMapForm>(ParentWindow));
  if (Ini) form->LoadPosition(Ini);
  // Comes before Build, because Arrange computes positions from the diagram's DPI.
  form->ScaleForCurrentDPI();
  form->Build(Root);
  form->ShowModal();
  if (Ini) form->SavePosition(Ini);
}
