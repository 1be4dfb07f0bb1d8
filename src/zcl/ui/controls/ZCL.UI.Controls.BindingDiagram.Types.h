#pragma once
// The model of the binding diagram: objects with pins at stored positions, and links from an
// output pin to an input pin. Changes are reported to the owner with a kind: 1 structure,
// 2 position or geometry, 4 content. The model's rules are enforced here: AddLink raises
// EInvalidInsert for a link the diagram cannot hold.

#include <vector>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Geometry.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

inline constexpr TZCLPersistentChanges DiagramChangeStructure = 1;
inline constexpr TZCLPersistentChanges DiagramChangePosition = 2;
inline constexpr TZCLPersistentChanges DiagramChangeContent = 4;

enum TZCLBindingDiagramPinModeItem : Byte { pmInput, pmOutput };
ZCL_ENUM(TZCLBindingDiagramPinModeItem, pmInput, pmOutput);
using TZCLBindingDiagramPinMode = TSet<TZCLBindingDiagramPinModeItem>;

// Bit 0: arrow at the target end, bit 1: arrow at the source end.
using TZCLBindingDiagramArrows = Byte;

class TZCLBindingDiagramObjectPin : public TObject {
  ZCL_CLASS(TZCLBindingDiagramObjectPin, TObject)
 public:
  TZCLBindingDiagramObjectPin(TZCLBindingDiagramObject* AOwner, const String& ACaption, TZCLBindingDiagramPinMode AMode,
                              NativeInt AData);
  // Frees the links that touch the pin and leaves the object's pins.
  void BeforeDestruction() override;
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  TZCLBindingDiagramPinMode GetMode() const { return FMode; }
  void SetMode(TZCLBindingDiagramPinMode Value);
  TZCLBindingDiagramObject* GetOwner() const { return FOwner; }
  NativeInt Data = 0;

 private:
  String FCaption;
  TZCLBindingDiagramPinMode FMode;
  TZCLBindingDiagramObject* FOwner;
};

class TZCLBindingDiagramObject : public TZCLLockablePersistent {
  ZCL_CLASS(TZCLBindingDiagramObject, TZCLLockablePersistent)
 public:
  explicit TZCLBindingDiagramObject(TZCLBindingDiagramData* AOwner) : FOwner(AOwner) {}
  ~TZCLBindingDiagramObject() override;
  // Frees its links and leaves the data's objects.
  void BeforeDestruction() override;

  TZCLBindingDiagramObjectPin* AddPin(const String& Caption, TZCLBindingDiagramPinMode Mode, NativeInt Data = 0);
  // Ignoring case; null when none.
  TZCLBindingDiagramObjectPin* FindPin(const String& Caption) const;
  Integer PinCount() const { return Integer(FPins.size()); }
  TZCLBindingDiagramObjectPin* GetPin(Integer Index) const { return FPins[size_t(Index)]; }

  bool Removable = false;
  Integer Flags = 0;
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  const String& GetHint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }
  const TPoint& GetPosition() const { return FPosition; }
  void SetPosition(const TPoint& Value);
  TZCLBindingDiagramData* GetData() const { return FOwner; }

 protected:
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  friend class TZCLBindingDiagramObjectPin;
  String FCaption;
  String FHint;
  TZCLBindingDiagramData* FOwner;
  TPoint FPosition{-1, -1};
  std::vector<TZCLBindingDiagramObjectPin*> FPins;
};

class TZCLBindingDiagramLink : public TZCLLockablePersistent {
  ZCL_CLASS(TZCLBindingDiagramLink, TZCLLockablePersistent)
 public:
  explicit TZCLBindingDiagramLink(TZCLBindingDiagramData* AOwner) : FOwner(AOwner) {}
  // Leaves the data's links.
  void BeforeDestruction() override;
  TZCLBindingDiagramArrows GetArrows() const { return FArrows; }
  void SetArrows(TZCLBindingDiagramArrows Value);
  TZCLBindingDiagramObjectPin* GetSourcePin() const { return FSourcePin; }
  void SetSourcePin(TZCLBindingDiagramObjectPin* Value);
  TZCLBindingDiagramObjectPin* GetTargetPin() const { return FTargetPin; }
  void SetTargetPin(TZCLBindingDiagramObjectPin* Value);
  String Hint;

 protected:
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  TZCLBindingDiagramArrows FArrows = 0;
  TZCLBindingDiagramData* FOwner;
  TZCLBindingDiagramObjectPin* FSourcePin = nullptr;
  TZCLBindingDiagramObjectPin* FTargetPin = nullptr;
};

class TZCLBindingDiagramData : public TZCLLockablePersistent {
  ZCL_CLASS(TZCLBindingDiagramData, TZCLLockablePersistent)
 public:
  TZCLBindingDiagramData() = default;
  ~TZCLBindingDiagramData() override;

  TZCLBindingDiagramObject* AddObject(const String& Caption);
  // EInvalidInsert when the source lacks pmOutput, the target lacks pmInput or the link exists.
  TZCLBindingDiagramLink* AddLink(TZCLBindingDiagramObjectPin* SourcePin, TZCLBindingDiagramObjectPin* TargetPin,
                                  TZCLBindingDiagramArrows Arrows = 0);
  bool ContainsLink(TZCLBindingDiagramObjectPin* Source, TZCLBindingDiagramObjectPin* Target) const;
  // Frees every link whose source or target pin is X or belongs to X (a pin or an object).
  void RemoveLinksOf(TObject* X);
  void ScaleObjects(Integer Numerator, Integer Denominator);
  void Clear();

  Integer LinkCount() const { return Integer(FLinks.size()); }
  TZCLBindingDiagramLink* GetLink(Integer Index) const { return FLinks[size_t(Index)]; }
  Integer ObjectCount() const { return Integer(FObjects.size()); }
  TZCLBindingDiagramObject* GetObject(Integer Index) const { return FObjects[size_t(Index)]; }

  // Fired with the accumulated kinds.
  TDelegate<void(TObject* Sender, TZCLPersistentChanges Changes)> OnChanged;

 protected:
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  friend class TZCLBindingDiagramLink;
  friend class TZCLBindingDiagramObject;
  std::vector<TZCLBindingDiagramLink*> FLinks;
  std::vector<TZCLBindingDiagramObject*> FObjects;
  bool FDestroying = false;
};
