#pragma once
// The context-menu preview: a built-in form named "ContextMenu" that draws a sample menu with
// every item state in the skin theme's menu style, so that the designer shows how the player's
// context menus will look.

#include <vector>

#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Schema.h"

// A row of the sample, top to bottom.
enum class TZEPHSEContextMenuRowKind : Byte { ScrollUp, Item, Separator, ScrollDown };

struct TZEPHSEContextMenuRow {
  TZEPHSEContextMenuRowKind Kind;
  TRect Bounds;
  String Text;
  // 1 check box, 2 radio box, 4 checked, 8 selected, 16 enabled.
  Byte Flags = 0;
};

class TZEPHSEContextMenu : public TZSEForm, public IZSESchemaCustomStoring, public IZCLResourceChangeListener {
  ZCL_CLASS(TZEPHSEContextMenu, TZSEForm)
  RTL_INTERFACES(TZSEForm, IZSESchemaStoring, IZSESchemaCustomStoring, IZCLResourceChangeListener)
 public:
  static constexpr Byte FlagCheckBox = 1;
  static constexpr Byte FlagRadioBox = 2;
  static constexpr Byte FlagChecked = 4;
  static constexpr Byte FlagSelected = 8;
  static constexpr Byte FlagEnabled = 16;

  explicit TZEPHSEContextMenu(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZEPHSEContextMenu>& D);

  // The skin theme's menu style.
  TZSESkinThemeStyleMenu* GetMenu() const;

  // Two separators, twelve items, two more for the arrow rows when the style has no scroll-bar
  // texture, and the borders; scaled by Numerator / Denominator.
  static Integer MinimumHeight(TZCLStylePopupMenu* Style, Integer Numerator = 1, Integer Denominator = 1);
  // The rows inside Bounds (already shrunk by the borders); a scroll bar, when the style has one,
  // takes ScrollBarWidth on the right.
  static std::vector<TZEPHSEContextMenuRow> LayoutRows(TZCLStylePopupMenu* Style, const TRect& Bounds,
                                                       Integer& ScrollBarWidth);
  // Draws the whole sample over R (background and frame first).
  static void PaintSample(TZCLStylePopupMenu* Style, TCanvas* Canvas, const TRect& R);
  // The minimum size (and the stored size) follow the style; the designer hears of it.
  void UpdateMinimumSize();

  // IZSESchemaCustomStoring: stored only while the editor's clipboard copies or pastes.
  bool IsStored() override;
  void Load(TZCLXMLNode* Node, TZSESchema* Schema) override;
  void Save(TZCLXMLNode* Node, TZSESchema* Schema) override;
  // IZCLResourceChangeListener: a change of the style's resources.
  void ResourceChanged(TObject* Sender, TZCLResource* Resource) override;

 protected:
  void PaintLayout(TZSERenderBuffer* Buffer) override;
};

void ZEPHSEPreviewContextMenuInitialization();
