/*
 * Checks that the binding diagram and the binding surface stream to text in a fixed property order
 * and load back unchanged. A table gives each control a factory, a set of changes and the exact
 * text expected after them. The loop writes a fresh control, changes it, compares the text, then
 * loads that text into a second fresh control and writes it again. Both helpers pass through the
 * binary form, so every comparison covers it too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"

namespace {

struct TFree {
  void operator()(TObject* Obj) const { Free(Obj); }
};

std::string ToText(TComponent* Component) {
  TBytesStream binary, text;
  WriteComponent(&binary, Component);
  // Writing leaves the stream at its end, so it must be rewound before the converter can read it.
  binary.SetPosition(0);
  ObjectBinaryToText(&binary, &text);
  const TBytes bytes = text.GetBytes();
  return std::string(bytes.begin(), bytes.begin() + text.GetSize());
}

void FromText(const std::string& Text, TComponent* Component) {
  TBytesStream text(TBytes(Text.begin(), Text.end())), binary;
  ObjectTextToBinary(&text, &binary);
  // Only the stream just written needs rewinding; the text stream is read from where its
  // constructor leaves it.
  binary.SetPosition(0);
  ReadComponent(&binary, Component);
}

struct TControlCase {
  const char* Name;
  std::function<TComponent*()> Make;
  // Sets what the control stores beyond its defaults.
  std::function<void(TComponent*)> Change;
  // Compared as a whole, so property order, indentation and the final line break all count.
  std::string Stored;
};

}  // namespace

// Both controls store what they share in one order with the same defaults, and read it back as
// written: a control left at its defaults stores nothing but its bounds.
TEST(BindingCardsControls, StoreTheirPropertiesInOneOrderAndReadThemBack) {
  const TControlCase cases[] = {
      {"diagram", [] { return Create<TZCLBindingDiagram>(static_cast<TComponent*>(nullptr)); },
       [](TComponent* C) {
         auto* diagram = static_cast<TZCLBindingDiagram*>(C);
         diagram->SetBorders(TZCLBorders{mLeft, mBottom});
         diagram->GetOptionsBehavior()->AllowMoveObjects = false;
         diagram->GetOptionsView()->SetCardWidth(120);
         diagram->GetOptionsView()->SetShowCaption(false);
         diagram->SetTransparent(true);
       },
       "object TZCLBindingDiagram\n"
       "  Left = 0\n"
       "  Top = 0\n"
       "  Width = 400\n"
       "  Height = 300\n"
       "  ParentDoubleBuffered = False\n"
       "  Borders = [mLeft, mBottom]\n"
       "  OptionsBehavior.AllowMoveObjects = False\n"
       "  OptionsView.CardWidth = 120\n"
       "  OptionsView.ShowCaption = False\n"
       "  Transparent = True\n"
       "end\n"},
      {"surface", [] { return Create<TZCLBindingSurface>(static_cast<TComponent*>(nullptr)); },
       [](TComponent* C) {
         auto* surface = static_cast<TZCLBindingSurface*>(C);
         surface->SetBorders(TZCLBorders{mTop});
         surface->GetOptionsBehavior()->SetAllowRemoveCards(true);
         surface->GetOptionsView()->SetRowHeight(22);
         surface->GetTarget()->SetCaption(u"Target");
         // Gives two nested collections in the text: the card is an item of Sources, its row an
         // item of that card's Data.Properties.
         surface->GetSources()->Add(u"A")->GetData()->GetProperties()->Add(u"Value");
         surface->SetTransparent(true);
       },
       "object TZCLBindingSurface\n"
       "  Left = 0\n"
       "  Top = 0\n"
       "  Width = 400\n"
       "  Height = 300\n"
       "  ParentDoubleBuffered = False\n"
       "  Borders = [mTop]\n"
       "  OptionsBehavior.AllowRemoveCards = True\n"
       "  OptionsView.RowHeight = 22\n"
       "  Sources = <\n"
       "    item\n"
       "      Data.Caption = 'A'\n"
       "      Data.Properties = <\n"
       "        item\n"
       "          Caption = 'Value'\n"
       "        end>\n"
       "    end>\n"
       "  Target.Caption = 'Target'\n"
       "  Transparent = True\n"
       "end\n"},
  };
  for (const TControlCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The factories pass no owner, so the deleter here is what frees the control.
    std::unique_ptr<TComponent, TFree> control(c.Make());
    const std::string defaults = ToText(control.get());
    EXPECT_EQ(defaults.find("  Borders"), std::string::npos);
    // A prefix search: it rules out both OptionsBehavior and OptionsView.
    EXPECT_EQ(defaults.find("  Options"), std::string::npos);
    EXPECT_EQ(defaults.find("  Transparent"), std::string::npos);
    c.Change(control.get());
    const std::string stored = ToText(control.get());
    EXPECT_EQ(stored, c.Stored);

    std::unique_ptr<TComponent, TFree> loaded(c.Make());
    FromText(stored, loaded.get());
    // A property that was written but not read back would keep its default in the second control
    // and be missing from this text.
    EXPECT_EQ(ToText(loaded.get()), stored);
  }
}
