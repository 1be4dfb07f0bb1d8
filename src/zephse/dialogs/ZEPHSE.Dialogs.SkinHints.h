#pragma once
// The hints page of the options dialog: the five colours of the loaded skin's hint style, each a
// note of a picker around a preview of a hint drawn in those colours.

#include <array>

#include "zephse/dialogs/ZEPHSE.Dialogs.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"

class TZEPHSESkinHintsForm : public TZEPHOptionsDialogCustomFrameWindow {
  ZCL_CLASS(TZEPHSESkinHintsForm, TZEPHOptionsDialogCustomFrameWindow)
 public:
  static constexpr Integer NoteCount = 5;
  // The address the preview shows in the hyperlink colour.
  static constexpr const Char* SampleAddress = u"www.example.com";

  explicit TZEPHSESkinHintsForm(TComponent* AOwner);
  static Integer StaticFrameID() { return 42; }
  Integer GetFrameID() const override { return 42; }
  void LoadSettings() override;
  void SaveSettings() override;

  // The hint style colour a note edits: border, text, content 1, content 2, hyperlink.
  static Integer StyleIndex(Integer Note);
  // Opens the colour picker on the note; True when it ended with OK.
  bool EditNote(Integer Note);
  // The preview's rectangle within the picker, at its current DPI.
  TRect PreviewRect() const;

  TZEPHSEPicker* GetPicker() const { return Hints; }
  TColor GetNoteColor(Integer Note) const;
  const String& GetNoteID(Integer Note) const { return FIDs[Note]; }

 private:
  void ItemClick(TObject* Sender, TZEPHSEPickerItem* Item);
  void PaintPreview(TObject* Sender);

  TZEPHSEPicker* Hints;
  std::array<String, NoteCount> FIDs;
};

namespace detail {
void SkinHintsInit();
}  // namespace detail
