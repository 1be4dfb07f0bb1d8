#pragma once
// Guidelines of the design desktop: thin coloured lines, one list per skin form (kept by form
// name), that moved and sized controls snap to. Offsets are skin pixels from the desktop's
// content origin along the guideline's axis; positions are the same measured from the reference
// origin the rulers show (the selection's parent). The store reads and writes its XML form inside
// the project's view state.
//
// The lists know the desktop only through TZEPHSEGuidelinesHost, so that a dialog can edit a
// store without a desktop (zoom 96, no scrolling, reference origin at the content origin).

#include <utility>
#include <vector>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Geometry.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forward.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zephse/desktop/ZEPHSE.Desktop.Forward.h"

// The desktop content starts this many pixels from the client's top-left corner.
constexpr Integer ZEPHSEDesktopContentOffset = 8;

// What the guidelines need of the desktop that shows them. Coordinates are desktop client pixels.
class TZEPHSEGuidelinesHost {
 public:
  virtual ~TZEPHSEGuidelinesHost() = default;
  virtual Integer GuidelinesZoomDPI() = 0;
  virtual TPoint GuidelinesScrollPos() = 0;
  // The top-left of the rectangle the rulers measure from.
  virtual TPoint GuidelinesReferenceOrigin() = 0;
  virtual TSize GuidelinesClientSize() = 0;
  // An empty rectangle invalidates the whole client area.
  virtual void GuidelinesInvalidate(const TRect& R) = 0;
  virtual TPoint GuidelinesClientToScreen(const TPoint& P) = 0;
};

class TZEPHSEDesignDesktopFormGuideline : public TComponent {
  ZCL_CLASS(TZEPHSEDesignDesktopFormGuideline, TComponent)
 public:
  explicit TZEPHSEDesignDesktopFormGuideline(TComponent* AOwner);
  // Leaves its list.
  void BeforeDestruction() override;

  TZEPHSEDesignDesktopFormGuidelines* GetList() const { return FList; }
  // A vertical guideline is dragged sideways; its offset is an x.
  bool GetVertical() const { return FVertical; }
  void SetVertical(bool Value);
  Integer GetOffset() const { return FOffset; }
  void SetOffset(Integer Value);
  // The offset relative to the reference origin: what the user sees and snapping compares.
  Integer GetPosition() const;
  void SetPosition(Integer Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  // The painted one-pixel line in desktop client coordinates.
  TRect GetBounds() const { return FBounds; }
  // The desktop client coordinate of the line: ScaleByDPI(offset, zoom) + 8 - scroll position.
  Integer ScreenCoordinate() const;
  void UpdateBounds();
  // The position followed by " px".
  String ToString() const override;
  TCursor GetCursor() const { return FVertical ? crHSplit : crVSplit; }
  // Within 2 pixels of the line.
  bool HitTest(const TPoint& P) const;
  TRect ScreenBounds() const;
  void Paint(TCanvas* Canvas) const;

 private:
  friend class TZEPHSEDesignDesktopFormGuidelines;
  TZEPHSEGuidelinesHost* Host() const;
  TZEPHSEDesignDesktopFormGuidelines* FList = nullptr;
  bool FVertical = false;
  Integer FOffset = 0;
  TColor FColor = 0xFFFF00;
  TRect FBounds;
};

// The guidelines of one form; owns them.
class TZEPHSEDesignDesktopFormGuidelines : public TObject {
  ZCL_CLASS(TZEPHSEDesignDesktopFormGuidelines, TObject)
 public:
  TZEPHSEDesignDesktopFormGuidelines(TZEPHSEDesignDesktopGuidelines* AStore, const String& AFormName);
  ~TZEPHSEDesignDesktopFormGuidelines() override;

  TZEPHSEDesignDesktopGuidelines* GetStore() const { return FStore; }
  const String& GetFormName() const { return FFormName; }
  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  TZEPHSEDesignDesktopFormGuideline* GetItem(Integer Index) const { return FItems[static_cast<size_t>(Index)]; }
  Integer IndexOf(const TZEPHSEDesignDesktopFormGuideline* Item) const;

  // A guideline in the store's colour at Offset, appended.
  TZEPHSEDesignDesktopFormGuideline* Add(Integer Offset, bool Vertical);
  // Frees every guideline.
  void Clear();
  // The guideline of that orientation at that position, else null.
  TZEPHSEDesignDesktopFormGuideline* FindAt(Integer Position, bool Vertical) const;
  // The last-added guideline under P, only while the list is shown.
  TZEPHSEDesignDesktopFormGuideline* HitTest(const TPoint& P) const;
  void Paint(TCanvas* Canvas) const;
  void UpdateBounds();
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  // Its own and the store's visible flags, and being the current list.
  bool IsShown() const;
  // Element "form": its "guideline" children replace the list.
  void LoadFromXML(TZCLXMLNode* Node);
  void SaveToXML(TZCLXMLNode* Node) const;

 private:
  friend class TZEPHSEDesignDesktopFormGuideline;
  void Removed(TZEPHSEDesignDesktopFormGuideline* Item);
  void Repaint() const;
  TZEPHSEDesignDesktopGuidelines* FStore;
  String FFormName;
  std::vector<TZEPHSEDesignDesktopFormGuideline*> FItems;  // owned
  bool FVisible = true;
  bool FClearing = false;
};

// Every form's guideline list by form name, in the order the lists were made.
class TZEPHSEDesignDesktopGuidelines : public TObject {
  ZCL_CLASS(TZEPHSEDesignDesktopGuidelines, TObject)
 public:
  // Host may be null.
  explicit TZEPHSEDesignDesktopGuidelines(TZEPHSEGuidelinesHost* AHost = nullptr);
  ~TZEPHSEDesignDesktopGuidelines() override;

  TZEPHSEGuidelinesHost* GetHost() const { return FHost; }
  void Clear();
  // Element "guidelines": replaces every list, then selects the current form's again.
  void LoadFromXML(TZCLXMLNode* Node);
  // One "form" element per list that has guidelines.
  void SaveToXML(TZCLXMLNode* Node) const;
  // The current list becomes FormName's (made on first use); an empty name leaves none.
  void SelectForm(const String& FormName);
  TZEPHSEDesignDesktopFormGuidelines* GetForForm(const String& FormName);
  TZEPHSEDesignDesktopFormGuidelines* Find(const String& FormName) const;
  TZEPHSEDesignDesktopFormGuidelines* GetCurrent() const { return FCurrent; }
  Integer GetCount() const { return static_cast<Integer>(FLists.size()); }
  TZEPHSEDesignDesktopFormGuidelines* GetList(Integer Index) const { return FLists[static_cast<size_t>(Index)]; }
  TColor GetColor() const { return FColor; }
  // Every guideline of every list takes the colour.
  void SetColor(TColor Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  void Invalidate(const TRect& R = TRect()) const;

 private:
  TZEPHSEGuidelinesHost* FHost;
  std::vector<TZEPHSEDesignDesktopFormGuidelines*> FLists;  // owned
  TZEPHSEDesignDesktopFormGuidelines* FCurrent = nullptr;
  String FCurrentName;
  TColor FColor = 0xFFFF00;
  bool FVisible = true;
};
