/*
 * Builds and runs the common modal dialogs: message boxes, input, choice and memo queries, the
 * file dialog, a progress window and the language picker. A query is usually run by a static
 * method that prepares the controls, shows the form modally and writes the caller's variables back
 * on confirmation. The input forms share one layout scheme: an override of CalculateLayout places
 * its own controls, moves the top of the rectangle below them and hands the rest to the base,
 * which adds the button row. The size of the window then follows from the rectangle that comes
 * back. Button and title texts come from one shared table, so that table must be filled before a
 * dialog is created.
 */
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

#include <algorithm>
#include <memory>

#include "os/OS.Dialogs.h"
#include "os/OS.Files.h"
#include "os/OS.Input.h"
#include "os/OS.System.h"
#include "os/OS.Text.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.AeroPeek.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.Impl.h"

namespace {

constexpr const char16_t* CommonDialogsSection = u"CommonDialogs";

// Last used folder per MRUId, shared by the file dialogs of the process. FolderMemory creates it
// on first use and FinalizeDialogs frees it.
TZCLStringList* GFolderMemory = nullptr;

// The parent is also the component owner, so the button is freed together with the form and
// callers keep plain pointers.
TZCLButton* NewButton(TWinControl* Parent) {
  auto* button = Create<TZCLButton>(static_cast<TComponent*>(Parent));
  button->SetParent(Parent);
  return button;
}

}  // namespace

// ---- common dialog texts ----------------------------------------------------------------------

void TZCLDialogsStrs::SetDefaults() {
  // These texts are complete without a language file. Localize starts from them and replaces just
  // what the file supplies.
  ApplyCaption = u"Apply";
  BrowseFolderCaption = u"Browse Folder";
  NewFolderCaption = u"New folder";
  IncludeSubFoldersCaption = u"Include sub-folders";
  QuickAccessCaption = u"Quick access";
  // The array is indexed with TZCLDialogButton values (ButtonCaptions[dbOK] and so on), so its
  // order must stay that of the enum. The "BS" list of a language file is read in the same order.
  const char16_t* buttons[12] = {u"&Yes",    u"&No",  u"OK",         u"Cancel",      u"&Abort", u"&Retry",
                                 u"&Ignore", u"&All", u"N&o to All", u"Yes to &All", u"&Help",  u"&Close"};
  for (int i = 0; i < 12; ++i) ButtonCaptions[i] = buttons[i];
  // Indexed by icon kind: a message box without a caption of its own takes its title from here.
  const char16_t* messages[5] = {u"Warning", u"Error", u"Information", u"Confirm", u""};
  for (int i = 0; i < 5; ++i) MessageCaptions[i] = messages[i];
  const char16_t* folderMenu[3] = {u"&Open", u"Open in File &Manager", u"Move to &Trash"};
  for (int i = 0; i < 3; ++i) FolderMenuCaptions[i] = folderMenu[i];
  zcSizeUnitBytes = u"B";
  zcSizeUnitKB = u"KB";
  zcSizeUnitMB = u"MB";
  zcSizeUnitGB = u"GB";
}

void TZCLDialogsStrs::Localize() { Localize(LangFile()); }

// Resets to the defaults before reading, so a text missing from the new language does not keep the
// wording of the one loaded before. Without a language file the defaults stand.
void TZCLDialogsStrs::Localize(TZCLIniFile* Lang) {
  SetDefaults();
  if (!Lang) return;
  // An empty text keeps the default too: a default link into a message the file lacks leaves its
  // key empty.
  auto read = [&](const char16_t* Key, String& Text) {
    if (String text = Lang->ReadString(CommonDialogsSection, Key, String()); !text.empty()) Text = text;
  };
  read(u"L1", BrowseFolderCaption);
  read(u"L2", IncludeSubFoldersCaption);
  read(u"B3", NewFolderCaption);
  read(u"B4", ApplyCaption);
  read(u"QuickAccess", QuickAccessCaption);
  // "|"-separated lists: empty or missing parts keep the defaults.
  auto parts = [&](const char16_t* Key, String* Texts, int Count) {
    const String list = Lang->ReadString(CommonDialogsSection, Key, String());
    // With a list such as "A||C", the texts at 0 and 2 are replaced and the one at 1 keeps its
    // default.
    for (int i = 0; i < Count; ++i)
      if (String part = LangExtractPart(list, i); !part.empty()) Texts[i] = part;
  };
  parts(u"BS", ButtonCaptions, 12);
  parts(u"MsgBoxCaptions", MessageCaptions, 5);
  parts(u"FolderMenu", FolderMenuCaptions, 3);
  // The size units are separate variables, so they pass through an array for the list reader and
  // are copied back. Filling the array with the current values first is what lets a missing part
  // keep its default.
  String sizes[4] = {zcSizeUnitBytes, zcSizeUnitKB, zcSizeUnitMB, zcSizeUnitGB};
  parts(u"SizePrefixes", sizes, 4);
  zcSizeUnitBytes = sizes[0];
  zcSizeUnitKB = sizes[1];
  zcSizeUnitMB = sizes[2];
  zcSizeUnitGB = sizes[3];
}

// Overloads the system's MessageBeep for an icon kind. The inner calls pass integer MB_ constants,
// which do not convert to the enum, so they reach the system function and do not recurse.
void MessageBeep(TZCLDialogIconKind IconKind) {
  switch (IconKind) {
    case dikWarning:
      ::MessageBeep(MB_SOUNDEXCLAMATION);
      break;
    case dikError:
      ::MessageBeep(MB_SOUNDHAND);
      break;
    case dikInformation:
      ::MessageBeep(MB_SOUNDASTERISK);
      break;
    case dikConfirmation:
      ::MessageBeep(MB_SOUNDQUESTION);
      break;
    case dikNone:
      ::MessageBeep(MB_SIMPLEBEEP);
      break;
  }
}

// ---- dialog base -------------------------------------------------------------------------------

void TZCLCustomDialog::AfterConstruction() {
  inherited::AfterConstruction();
  SetPosition(poOwnerFormCenter);
}

TZCLCustomInputDialog::TZCLCustomInputDialog(TComponent* AOwner) : TZCLCustomDialog(AOwner) {}

const TMessageTable& TZCLCustomInputDialog::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {});
  return table;
}

void TZCLCustomInputDialog::AfterConstruction() {
  inherited::AfterConstruction();
  GetPadding()->SetAll(7);
  SetBorderStyle(bsDialog);
  SetDoubleBuffered(true);
  // A starting width. UpdateLayout offers it to the controls and afterwards sets the client size
  // from what the layout returns, so a dialog can become wider and gets its height from its
  // content.
  SetClientWidth(Scaled(335));
}

// Derived dialogs create their own controls first and call this afterwards, because the last step
// asks the virtual CanApply, which looks at those controls.
void TZCLCustomInputDialog::CreateControls() {
  FButtonOK = NewButton(this);
  FButtonOK->SetCaption(TZCLDialogsStrs::ButtonCaptions[dbOK]);
  FButtonOK->SetDefault(true);
  FButtonOK->SetModalResult(mrOk);
  FButtonOK->OnClick = TNotifyEvent(this, &TZCLCustomInputDialog::ButtonApplyClick);
  FButtonCancel = NewButton(this);
  FButtonCancel->SetCaption(TZCLDialogsStrs::ButtonCaptions[dbCancel]);
  FButtonCancel->SetModalResult(mrCancel);
  FButtonCancel->OnClick = TNotifyEvent(this, &TZCLCustomInputDialog::ButtonCancelClick);
  FButtonApply = NewButton(this);
  FButtonApply->SetCaption(TZCLDialogsStrs::ApplyCaption);
  FButtonApply->OnClick = TNotifyEvent(this, &TZCLCustomInputDialog::ButtonApplyClick);
  // Apply starts hidden, and a hidden Apply takes no room in the button row. The message box
  // reuses it as its third button.
  FButtonApply->SetVisible(false);
  UpdateButtonsState();
}

void TZCLCustomInputDialog::SetModified(bool Value) {
  FModified = Value;
  UpdateButtonsState();
}

// The base has nothing to store: it clears the modified mark, which also disables Apply again.
void TZCLCustomInputDialog::DoApply() { SetModified(false); }

// OK needs acceptable input, while Apply needs a change as well. The guard covers calls that come
// before CreateControls, when no button exists yet.
void TZCLCustomInputDialog::UpdateButtonsState() {
  if (!FButtonOK) return;
  const bool can = CanApply();
  FButtonOK->SetEnabled(can);
  FButtonApply->SetEnabled(can && FModified);
}

// The client area less the padding, which is kept unscaled and converted to the form's current DPI
// here.
TRect TZCLCustomInputDialog::ContentRect() {
  TRect r = GetClientRect();
  const TRect pad = GetPadding()->GetScaledRect(GetCurrentPPI());
  return TRect(r.Left + pad.Left, r.Top + pad.Top, r.Right - pad.Right, r.Bottom - pad.Bottom);
}

// Places the buttons from the right edge leftwards and returns the bottom of the row in R. At 96
// DPI the default width of 335 with padding 7 gives a content area from 7 to 328, so Cancel takes
// 232 to 328 and OK 130 to 226.
void TZCLCustomInputDialog::CalculateLayout(TRect& R) {
  const Integer height = Scaled(25), width = Scaled(96), gap = Scaled(6);
  Integer right = R.Right;
  for (TZCLButton* button : {FButtonApply, FButtonCancel, FButtonOK}) {
    // A hidden button leaves no gap. OK is the exception and keeps its place even when hidden.
    if (!button || (!button->GetVisible() && button != FButtonOK)) continue;
    button->SetBounds(right - width, R.Top, width, height);
    right -= width + gap;
  }
  R.Bottom = R.Top + height;
}

// Fits the window to its content: the layout may move the right and bottom edges of r, and the
// padding is added back to give the client size. The content rectangle recorded last lets a later
// Resize that changes nothing skip the layout.
void TZCLCustomInputDialog::UpdateLayout() {
  TRect r = ContentRect();
  const TRect pad = GetPadding()->GetScaledRect(GetCurrentPPI());
  CalculateLayout(r);
  FLastContentRect = ContentRect();
  SetClientWidth(r.Right + pad.Right);
  SetClientHeight(r.Bottom + pad.Bottom);
  FLastContentRect = ContentRect();
}

void TZCLCustomInputDialog::DoShow() {
  // The layout runs before the inherited show, so the form already has its fitted size by then.
  UpdateLayout();
  inherited::DoShow();
}

void TZCLCustomInputDialog::Resize() {
  inherited::Resize();
  // Sizes can change before CreateControls has run, hence the button test. The comparison skips
  // the layout when the content area is still the one last laid out.
  if (FButtonOK && ContentRect() != FLastContentRect) {
    TRect r = ContentRect();
    // Recorded before the layout call, because CalculateLayout changes r in place.
    FLastContentRect = r;
    CalculateLayout(r);
  }
}

void TZCLCustomInputDialog::DPIChanged() {
  inherited::DPIChanged();
  // Distances and button sizes are scaled values, so a new DPI needs a full fit and not merely a
  // new placement.
  if (FButtonOK) UpdateLayout();
}

bool TZCLCustomInputDialog::DialogKey(TMessage& Message) {
  // A focused button answers its own keys (Enter clicks it, Escape a Cancel button).
  if (dynamic_cast<TZCLSimpleButton*>(GetActiveControl()) &&
      GetActiveControl()->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0)
    return true;
  // DoApply runs before the modal result is set, so the input is stored by the time the dialog
  // closes. When CanApply refuses, the key is still consumed and the dialog stays open.
  if (Message.WParam == VK_RETURN) {
    if (CanApply()) {
      DoApply();
      SetModalResult(mrOk);
    }
    return true;
  }
  if (Message.WParam == VK_ESCAPE) {
    SetModalResult(mrCancel);
    return true;
  }
  return inherited::DialogKey(Message);
}

// ---- message box -------------------------------------------------------------------------------

TZCLMessageDialog::~TZCLMessageDialog() { Free(FIcon); }

// The warning value 0x30 contains both the 0x20 and the 0x10 bit, so it must be tested before
// them: with the single bits first, a warning would come out as a confirmation.
TZCLDialogIconKind TZCLMessageDialog::IconKindFromFlags(Cardinal Flags) {
  if (Flags & 0x40) return dikInformation;
  if ((Flags & 0x30) == 0x30) return dikWarning;
  if (Flags & 0x20) return dikConfirmation;
  if (Flags & 0x10) return dikError;
  return dikNone;
}

void TZCLMessageDialog::CreateControls() {
  inherited::CreateControls();
  // The buttons only close with their modal result.
  for (TZCLButton* button : {FButtonOK, FButtonCancel, FButtonApply}) button->OnClick = nullptr;
  FTextLabel = Create<TZCLLabel>(static_cast<TComponent*>(this));
  FTextLabel->SetParent(this);
  FTextLabel->GetStyle()->SetWordWrap(true);
  FTextLabel->SetAutoSize(true);
}

// Turns the low four bits of Flags into up to three buttons and bits 0x100 and 0x200 into the
// default one. For example, 0x104 gives Yes and No with No as the default.
void TZCLMessageDialog::SetupButtons(Cardinal Flags) {
  struct TRow {
    TZCLDialogButton Caption;
    TModalResult Result;
  };
  std::vector<TRow> rows;
  switch (Flags & 0xF) {
    case 1:
      rows = {{dbOK, mrOk}, {dbCancel, mrCancel}};
      break;
    case 2:
      rows = {{dbAbort, mrAbort}, {dbRetry, mrRetry}, {dbIgnore, mrIgnore}};
      break;
    case 3:
      rows = {{dbYes, mrYes}, {dbNo, mrNo}, {dbCancel, mrCancel}};
      break;
    case 4:
      rows = {{dbYes, mrYes}, {dbNo, mrNo}};
      break;
    case 5:
      rows = {{dbRetry, mrRetry}, {dbCancel, mrCancel}};
      break;
    default:
      rows = {{dbOK, mrOk}};
  }
  // The dialog has three button objects to fill, so a longer set could not be shown in full.
  if (rows.size() > 3) throw EInvalidArgument(u"MsgDlg: button limit has been exceed");
  size_t defaultRow = (Flags & 0x200) ? 2 : (Flags & 0x100) ? 1 : 0;
  // With 0x204 the third button is asked for but the set is Yes and No, so index 2 is out of range
  // and Yes becomes the default.
  if (defaultRow >= rows.size()) defaultRow = 0;  // a default beyond the set falls back to the first
  // Every button enabled first: the third (Apply's place) may be the default and take the focus.
  SetModified(true);
  // Rows fill these places in order, and the layout puts OK leftmost and Apply rightmost, so the
  // buttons read left to right as listed above. The object names no longer matter here: for Yes,
  // No and Cancel, FButtonOK shows Yes and returns mrYes.
  TZCLButton* places[3] = {FButtonOK, FButtonCancel, FButtonApply};
  for (size_t i = 0; i < 3; ++i) {
    TZCLButton* button = places[i];
    const bool shown = i < rows.size();
    button->SetVisible(shown);
    // Default and Cancel marks are cleared on each button first, since CreateControls marked OK as
    // the default whichever row is wanted now.
    button->SetDefault(false);
    button->SetCancel(false);
    if (!shown) continue;
    button->SetCaption(TZCLDialogsStrs::ButtonCaptions[rows[i].Caption]);
    button->SetModalResult(rows[i].Result);
    button->SetCancel(rows[i].Caption == dbCancel);
    if (i == defaultRow) {
      button->SetDefault(true);
      SetActiveControl(button);
    }
  }
}

// Builds a complete but unshown dialog, which the caller owns. The holder frees it if a step
// raises, and Release hands it over at the end. Without an owner window the main form's window is
// used when there is one.
TZCLMessageDialog* TZCLMessageDialog::Prepare(HWND OwnerWindow, const String& Text, const String& Caption,
                                              Cardinal Flags) {
  if (!OwnerWindow && Application->GetMainForm()) OwnerWindow = Application->GetMainForm()->GetHandle();
  TObjectHolder<TZCLMessageDialog> dialog(CreateDialog<TZCLMessageDialog>(OwnerWindow));
  dialog->SetClientWidth(dialog->Scaled(400));
  dialog->CreateControls();
  dialog->FTextLabel->SetCaption(Text);
  dialog->SetCaption(Caption);
  dialog->FIconKind = IconKindFromFlags(Flags);
  dialog->SetupButtons(Flags);
  // Needs the icon kind, which is why the title is chosen after the flags have been read. A
  // caption given by the caller wins.
  if (Caption.empty()) dialog->SetCaption(TZCLDialogsStrs::MessageCaptions[dialog->FIconKind]);
  dialog->FForceForeground = (Flags & 0x1000) != 0;
  dialog->FIcon = LoadStockIcon(dialog->FIconKind, dialog->Scaled(32));
  dialog->FIconImage = Create<TZCLDialogImage>(static_cast<TComponent*>(dialog.Get()));
  dialog->FIconImage->SetParent(dialog.Get());
  // The image shows the icon without taking it over: the dialog's destructor frees FIcon. Without
  // an icon the image is hidden.
  dialog->FIconImage->SetGraphic(dialog->FIcon);
  dialog->FIconImage->SetVisible(dialog->FIcon != nullptr);
  return dialog.Release();
}

// The buttons as they stand on screen, from left to right. The order comes from their positions,
// so it is meaningful once a layout has placed them.
std::vector<TZCLButton*> TZCLMessageDialog::VisibleButtons() const {
  std::vector<TZCLButton*> result;
  for (TZCLButton* button : {FButtonOK, FButtonCancel, FButtonApply})
    if (button->GetVisible()) result.push_back(button);
  std::sort(result.begin(), result.end(), [](TZCLButton* A, TZCLButton* B) { return A->GetLeft() < B->GetLeft(); });
  return result;
}

// Icon on the left, text beside it, buttons below the taller of the two. At 96 DPI with a client
// width of 400 and padding 7, the icon spans 7 to 39 and the text starts at 46. A text 16 high
// ends above the icon, so the buttons start at 39 + 14 = 53 and end at 78, which makes the client
// height 85.
void TZCLMessageDialog::CalculateLayout(TRect& R) {
  const Integer padding = GetPadding()->GetScaledRect(GetCurrentPPI()).Left;
  const Integer size = Scaled(32);
  // Without an icon the rectangle is empty but keeps its corner, so the height comparison further
  // down still works and the text starts at the left edge.
  FIconRect = FIcon ? TRect(R.Left, R.Top, R.Left + size, R.Top + size) : TRect(R.Left, R.Top, R.Left, R.Top);
  const Integer left = FIcon ? FIconRect.Right + padding : R.Left;
  // The text gets at most half the screen's width, and at least one pixel so that wrapping has a
  // positive width to work with.
  const Integer screenHalf = std::max(1, Screen->GetWidth() / 2);
  const Integer maxWidth = std::min(std::max(1, R.Right - left), screenHalf);
  // Auto-sized: the wrapped text's extent at the width offered.
  FTextLabel->SetBounds(left, R.Top, maxWidth, 0);
  const TSize text(FTextLabel->GetWidth(), FTextLabel->GetHeight());
  FIconImage->SetBoundsRect(FIconRect);
  // The edge can move outwards but not inwards: a short text leaves the dialog at the width it was
  // prepared with.
  R.Right = std::max(R.Right, left + text.cx);
  R.Top = std::max(FIconRect.Bottom, R.Top + text.cy) + 2 * padding;
  inherited::CalculateLayout(R);
}

// Showing comes first, so that the window handle exists when the foreground is requested.
void TZCLMessageDialog::DoShow() {
  inherited::DoShow();
  MessageBeep(FIconKind);
  if (FForceForeground && HandleAllocated()) ForceForegroundWindow(GetHandle());
}

// Stores the pointer as it is, without a copy, so the graphic must outlive its use here. Setting
// the same pointer again does not repaint, even if the picture behind it has changed.
void TZCLDialogImage::SetGraphic(TGraphic* Value) {
  if (FGraphic == Value) return;
  FGraphic = Value;
  Invalidate();
}

void TZCLDialogImage::Paint() {
  if (FGraphic) GetCanvas()->StretchDraw(GetClientRect(), FGraphic);
}

Integer ShowMessageBox(HWND OwnerWindow, const String& Text, const String& Caption, Cardinal Flags) {
  TObjectHolder<TZCLMessageDialog> dialog(TZCLMessageDialog::Prepare(OwnerWindow, Text, Caption, Flags));
  const Integer result = dialog->ShowModal();
  // A dialog that ends without a modal result counts as cancelled, so callers do not have to
  // handle mrNone.
  return result == mrNone ? mrCancel : result;
}

// The box takes its title and owner from the active form. With no active form it uses the
// application's title, and Prepare looks for an owner.
void ShowMessage(const String& Text) {
  TCustomForm* active = Screen ? Screen->GetActiveForm() : nullptr;
  if (active)
    ShowMessageBox(active->GetHandle(), Text, active->GetCaption(), 0);
  else
    ShowMessageBox(nullptr, Text, Application->GetTitle(), 0);
}

// ---- input query -------------------------------------------------------------------------------

TZCLInputQueryDialog::~TZCLInputQueryDialog() = default;

// Creates one label and one editor per prompt. Values is read with the same index, so it must be
// at least as long as Prompts; ExecuteMultiple checks that the two sizes agree.
void TZCLInputQueryDialog::Prepare(const String& Caption, const std::vector<String>& Prompts,
                                   const std::vector<Variant>& Values) {
  SetCaption(Caption);
  for (size_t i = 0; i < Prompts.size(); ++i) {
    auto* label = Create<TZCLLabel>(static_cast<TComponent*>(this));
    label->SetParent(this);
    label->SetAutoSize(true);
    label->SetCaption(Prompts[i]);
    FLabels.push_back(label);
    auto* editor = Create<TZCLEdit>(static_cast<TComponent*>(this));
    editor->SetParent(this);
    editor->SetTag(Integer(i));
    const Variant& value = Values[i];
    // The type of the initial value decides what may be typed: 2.5 gives a float editor, 3 an
    // integer one, a string free text.
    editor->SetInputMask(VarIsFloat(value) ? eimFloat : VarIsOrdinal(value) ? eimInteger : eimText);
    editor->SetValue(value);
    editor->SelectAll();
    // Attached after the value is set, so filling the editor does not run the change handler.
    editor->OnChange = TNotifyEvent(this, &TZCLInputQueryDialog::EditorChange);
    FEditors.push_back(editor);
  }
  CreateControls();
  if (!FEditors.empty()) SetActiveControl(FEditors.front());
}

// Asks the validation about each editor's current text and stops at the first refusal, which keeps
// OK disabled. Without a validation any input is accepted. It can run often while the user types,
// so the callback should be quick and free of side effects.
bool TZCLInputQueryDialog::CanApply() {
  if (!Validation) return true;
  bool accept = true;
  for (size_t i = 0; i < FEditors.size() && accept; ++i) {
    accept = true;
    Validation(this, Integer(i), FEditors[i]->GetText(), accept);
  }
  return accept;
}

void TZCLInputQueryDialog::CalculateLayout(TRect& R) {
  const Integer width = R.Width();
  for (size_t i = 0; i < FEditors.size(); ++i) {
    // The label sizes itself, so it is given a width and no height, and its resulting height is
    // read back for the next position.
    FLabels[i]->SetBounds(R.Left, R.Top, width, 0);
    R.Top += FLabels[i]->GetHeight() + Scaled(2);
    FEditors[i]->SetBounds(R.Left, R.Top, width, FEditors[i]->GetHeight());
    R.Top += FEditors[i]->GetHeight() + Scaled(5);
  }
  // Together with the 5 after the last editor this leaves 10 units above the buttons.
  R.Top += Scaled(5);
  inherited::CalculateLayout(R);
}

bool TZCLInputQueryDialog::ExecuteMultiple(const String& Caption, const std::vector<String>& Prompts,
                                           std::vector<Variant>& Values, HWND Owner,
                                           TZCLInputQueryValidation Validation) {
  // Checked before a dialog exists: the code below pairs prompts, editors and values by index.
  if (Prompts.size() != Values.size()) throw EInvalidArgument(TZCLInputQueryDialog::StaticClass()->ClassName());
  return ExecuteDialog<TZCLInputQueryDialog>(
      Owner,
      [&](TZCLInputQueryDialog* Dialog) {
        Dialog->Validation = std::move(Validation);
        Dialog->Prepare(Caption, Prompts, Values);
        Dialog->UpdateButtonsState();
      },
      [&](TZCLInputQueryDialog* Dialog, bool Confirmed) {
        // Values is written on confirmation alone, so after a cancel the caller still has what it
        // passed in.
        if (Confirmed)
          for (size_t i = 0; i < Values.size(); ++i) Values[i] = Dialog->FEditors[i]->GetValue();
      });
}

// The one-line text form of ExecuteMultiple. The string goes in as a Variant, which selects the
// text editor, and Value stays untouched when the user cancels.
bool TZCLInputQueryDialog::Execute(const String& Caption, const String& Prompt, String& Value, HWND Owner,
                                   TZCLInputQueryValidation Validation) {
  std::vector<Variant> values{Variant(Value)};
  if (!ExecuteMultiple(Caption, {Prompt}, values, Owner, std::move(Validation))) return false;
  Value = VarToStr(values[0]);
  return true;
}

// ---- select query ------------------------------------------------------------------------------

void TZCLSelectQueryDialog::Prepare(const String& Caption, const String& Prompt, TZCLStringList* Items,
                                    Integer ItemIndex) {
  SetCaption(Caption);
  FLabel = Create<TZCLLabel>(static_cast<TComponent*>(this));
  FLabel->SetParent(this);
  FLabel->SetAutoSize(true);
  FLabel->SetCaption(Prompt);
  FComboBox = Create<TZCLComboBox>(static_cast<TComponent*>(this));
  FComboBox->SetParent(this);
  FComboBox->SetMode(cbmList);
  // A null Items is accepted and gives an empty list. The box is then disabled and nothing can be
  // selected, so CanApply keeps OK disabled and the dialog can just be cancelled.
  for (Integer i = 0; Items && i < Items->GetCount(); ++i) FComboBox->GetItems()->Add(Items->GetStrings(i));
  FComboBox->SetItemIndex(ItemIndex);
  FComboBox->SetEnabled(FComboBox->GetCount() > 0);
  FComboBox->OnChange = TNotifyEvent(this, &TZCLSelectQueryDialog::ComboBoxChange);
  CreateControls();
  if (FComboBox->GetEnabled()) SetActiveControl(FComboBox);
}

// The null test covers a call made before Prepare has created the box.
bool TZCLSelectQueryDialog::CanApply() { return FComboBox && FComboBox->GetItemIndex() >= 0; }

void TZCLSelectQueryDialog::CalculateLayout(TRect& R) {
  const Integer width = R.Width();
  FLabel->SetBounds(R.Left, R.Top, width, 0);
  R.Top += FLabel->GetHeight() + Scaled(2);
  FComboBox->SetBounds(R.Left, R.Top, width, FComboBox->GetHeight());
  R.Top += FComboBox->GetHeight() + Scaled(10);
  inherited::CalculateLayout(R);
}

bool TZCLSelectQueryDialog::Execute(const String& Caption, const String& Prompt, TZCLStringList* Items,
                                    Integer& ItemIndex, HWND Owner) {
  return ExecuteDialog<TZCLSelectQueryDialog>(
      Owner, [&](TZCLSelectQueryDialog* Dialog) { Dialog->Prepare(Caption, Prompt, Items, ItemIndex); },
      [&](TZCLSelectQueryDialog* Dialog, bool Confirmed) {
        // ItemIndex is both the initial selection and the result; after a cancel it keeps its
        // initial value.
        if (Confirmed) ItemIndex = Dialog->FComboBox->GetItemIndex();
      });
}

// ---- memo query --------------------------------------------------------------------------------

TSize& TZCLMemoQueryDialog::RememberedSize() {
  static TSize size;
  return size;
}

void TZCLMemoQueryDialog::Prepare(const String& Caption, const String& Text, TComponent* PopupMenu) {
  SetCaption(Caption);
  SetBorderStyle(bsSizeable);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  FMemo = Create<TZCLMemo>(static_cast<TComponent*>(this));
  FMemo->SetParent(this);
  FMemo->SetScrollBars(ssBoth);
  FMemo->SetText(Text);
  if (PopupMenu) FMemo->SetPopupMenuComponent(PopupMenu);
  // The inner control receives the keystrokes, so the handler is attached there and not to the
  // surrounding memo.
  FMemo->GetInnerMemo()->OnKeyDown = TKeyEvent(this, &TZCLMemoQueryDialog::MemoKeyDown);
  CreateControls();
  const Integer dpi = GetCurrentPPI();
  const TSize remembered = RememberedSize();
  const bool known = remembered.cx > 0 && remembered.cy > 0;
  // The size is stored without scaling and scaled here to the form's DPI: a remembered width of
  // 400 becomes 600 pixels at 144 DPI and 400 at 96.
  SetClientWidth(ScaleByDPI(known ? remembered.cx : 360, dpi));
  SetClientHeight(ScaleByDPI(known ? remembered.cy : 230, dpi));
  SetActiveControl(FMemo->GetInnerMemo());
}

void TZCLMemoQueryDialog::DoShow() {
  // Sizable: the size is the user's (or the remembered one), the layout follows it.
  const TSize client(GetClientWidth(), GetClientHeight());
  inherited::DoShow();
  SetClientWidth(client.cx);
  SetClientHeight(client.cy);
  TRect r = ContentRect();
  FLastContentRect = r;
  CalculateLayout(r);
  GetConstraints()->SetMinWidth(ScaleByDPI(320, GetCurrentPPI()));
  GetConstraints()->SetMinHeight(ScaleByDPI(240, GetCurrentPPI()));
}

// The memo takes the height that the button row leaves, and none when fewer than 36 units remain.
// At 96 DPI a client height of 230 with padding 7 gives an area from 7 to 223: the memo ends at
// 187 and the buttons span 197 to 222.
void TZCLMemoQueryDialog::CalculateLayout(TRect& R) {
  const TRect all = R;
  FMemo->SetBounds(R.Left, R.Top, R.Width(), std::max(0, R.Height() - Scaled(36)));
  R.Top = FMemo->GetBoundsRect().Bottom + Scaled(10);
  inherited::CalculateLayout(R);
  // The button row ends slightly above the area (222 against 223 in that case). Keeping the old
  // bottom stops the window from losing height whenever UpdateLayout fits it.
  R.Bottom = std::max(R.Bottom, all.Bottom);
}

void TZCLMemoQueryDialog::MemoKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Plain Enter belongs to the text, so confirming from the keyboard takes Ctrl+Enter. Clearing
  // Key keeps the memo from handling the keystroke as well.
  if (Key == VK_RETURN && Shift.Contains(ssCtrl)) {
    Key = 0;
    SetModalResult(mrOk);
  } else if (Key == VK_ESCAPE && Shift.Empty()) {
    // The memo takes every key: Escape must still cancel.
    Key = 0;
    SetModalResult(mrCancel);
  }
}

bool TZCLMemoQueryDialog::Execute(const String& Caption, String& Text, TComponent* PopupMenu, HWND Owner) {
  return ExecuteDialog<TZCLMemoQueryDialog>(
      Owner, [&](TZCLMemoQueryDialog* Dialog) { Dialog->Prepare(Caption, Text, PopupMenu); },
      [&](TZCLMemoQueryDialog* Dialog, bool Confirmed) {
        const Integer dpi = Dialog->GetCurrentPPI();
        // Remembered after a cancel too, since the size is the user's choice whatever happens to
        // the text. Unscaling makes it valid for a screen with another DPI.
        RememberedSize() =
            TSize(UnscaleByDPI(Dialog->GetClientWidth(), dpi), UnscaleByDPI(Dialog->GetClientHeight(), dpi));
        if (Confirmed) Text = Dialog->FMemo->GetText();
      });
}

// ---- file dialog -------------------------------------------------------------------------------

namespace {

// Keeps empty parts, and an empty text gives one empty part. Filters rely on this: names and
// pattern lists alternate, so dropping a part would shift the pairs after it.
std::vector<String> SplitBar(const String& Text) {
  std::vector<String> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = Text.find(u'|', start);
    parts.push_back(Text.substr(start, end == String::npos ? String::npos : end - start));
    if (end == String::npos) return parts;
    start = end + 1;
  }
}

// Folds A to Z and leaves other characters alone, so the comparison does not depend on the user's
// language.
Char LowerAscii(Char C) { return C >= u'A' && C <= u'Z' ? Char(C + 32) : C; }

bool SameTextAt(const String& Text, size_t At, const String& Part) {
  // A part that would run past the end does not match, which also keeps the loop inside Text.
  if (At + Part.size() > Text.size()) return false;
  for (size_t i = 0; i < Part.size(); ++i)
    if (LowerAscii(Text[At + i]) != LowerAscii(Part[i])) return false;
  return true;
}

// Whether Filter lists Pattern as a whole pattern: followed by ";", "|" or the end.
bool FilterListsPattern(const String& Filter, const String& Pattern) {
  if (Pattern.empty()) return false;
  // Tries each position and then checks what follows the match: "*.jp" is not found in "*.jpg"
  // because a "g" comes next. The start needs no such check, as the caller's pattern begins with
  // "*".
  for (size_t at = 0; at + Pattern.size() <= Filter.size(); ++at) {
    if (!SameTextAt(Filter, at, Pattern)) continue;
    const size_t next = at + Pattern.size();
    if (next == Filter.size() || Filter[next] == u';' || Filter[next] == u'|') return true;
  }
  return false;
}

// Only "/" separates folders here: a backslash is a character of a name.
size_t LastDelimiter(const String& FileName) { return FileName.rfind(u'/'); }

}  // namespace

// The result keeps its closing slash: "/home/a/b.png" gives "/home/a/". A name without a folder
// gives an empty string.
String zcFileDialogFolderOf(const String& FileName) {
  const size_t at = LastDelimiter(FileName);
  return at == String::npos ? String() : FileName.substr(0, at + 1);
}

// Gives FileName the first extension of the selected file type. With "PNG|*.png|JPEG|*.jpg;*.jpeg"
// and FilterIndex 2, "a.png" becomes "a.jpg", because *.png is listed in the filter, while
// "report.v2" becomes "report.v2.jpg", because its ending is not a listed type. The name comes
// back unchanged when the type does not name one plain extension.
String zcFileDialogAutoExtension(const String& FileName, const String& Filter, Integer FilterIndex) {
  if (FilterIndex < 1) return FileName;
  const std::vector<String> parts = SplitBar(Filter);
  // FilterIndex counts from 1 and each type takes two parts, name then patterns: index 1 reads
  // part 1, index 2 part 3.
  const size_t at = 2 * size_t(FilterIndex) - 1;
  if (at >= parts.size()) return FileName;
  const String& patterns = parts[at];
  const String first = patterns.substr(0, patterns.find(u';'));
  if (first.size() < 2 || first == u"*.*") return FileName;
  const String extension = first.substr(1);
  if (extension.find_first_of(u"*?") != String::npos) return FileName;  // not one extension
  // The name's own extension: from the last dot of its name part.
  const size_t nameStart = LastDelimiter(FileName) == String::npos ? 0 : LastDelimiter(FileName) + 1;
  // The dot must lie in the name part, so in "/my.dir/file" the dot of the folder does not count
  // as the start of an extension.
  const size_t dot = FileName.rfind(u'.');
  if (dot != String::npos && dot >= nameStart && dot + 1 < FileName.size() &&
      FilterListsPattern(Filter, u"*" + FileName.substr(dot)))
    return FileName.substr(0, dot) + extension;
  return FileName + extension;
}

String zcFileDialogTitle(const String& Title, bool SaveDialog) {
  if (!Title.empty()) return Title;
  // In the language the program speaks: the desktop's chooser would use the desktop's.
  return SaveDialog ? LangGet(u"CommonDialogs", u"SaveTitle", u"Save As")
                    : LangGet(u"CommonDialogs", u"OpenTitle", u"Open");
}

// Removes the semicolon left before a closing bracket: "Images (*.png;*.jpg;)" becomes "Images
// (*.png;*.jpg)".
String zcFileDialogFilterName(const String& Name) {
  String result = Name;
  for (size_t at = 0; (at = result.find(u";)", at)) != String::npos;) result.erase(at, 1);
  return result;
}

// Joins the pattern lists of the filter, found at the odd parts, without their "*." prefixes:
// "PNG|*.png|JPEG|*.jpg;*.jpeg" gives "png;jpg;jpeg".
String zcFileDialogDefaultExt(const String& Filter) {
  const std::vector<String> parts = SplitBar(Filter);
  String result;
  for (size_t i = 1; i < parts.size(); i += 2) {
    String list = parts[i];
    for (size_t at; (at = list.find(u"*.")) != String::npos;) list.erase(at, 2);
    if (!result.empty()) result += u';';
    result += list;
  }
  if (!result.empty() && result.back() == u';') result.pop_back();
  return result;
}

TZCLFileDialog::TZCLFileDialog(TComponent* AOwner) : TComponent(AOwner), FFiles(new TZCLStringList()) {}

TZCLFileDialog::~TZCLFileDialog() { Free(FFiles); }

void TZCLFileDialog::DeclareProperties(TClassDeclaration<TZCLFileDialog>& D) {
  D.Property(u"Filter", &TZCLFileDialog::GetFilter, &TZCLFileDialog::SetFilter).Default(u"");
  D.Property(u"FilterIndex", &TZCLFileDialog::GetFilterIndex, &TZCLFileDialog::SetFilterIndex).Default(0);
  D.Property(u"MRUId", &TZCLFileDialog::GetMRUId, &TZCLFileDialog::SetMRUId).Default(u"");
  D.Property(u"Options", &TZCLFileDialog::GetOptions, &TZCLFileDialog::SetOptions);
  D.Property(u"Title", &TZCLFileDialog::GetTitle, &TZCLFileDialog::SetTitle).Default(u"");
}

// Created on demand, so it also works again after FinalizeDialogs has freed the previous list.
TZCLStringList* TZCLFileDialog::FolderMemory() {
  if (!GFolderMemory) GFolderMemory = new TZCLStringList();
  return GFolderMemory;
}

// An explicit folder wins over the one remembered under MRUId. Without either the result is empty
// and the choice is left to the dialog.
String TZCLFileDialog::GetInitialDir() const {
  if (!FInitialDir.empty()) return FInitialDir;
  if (!FMRUId.empty()) return FolderMemory()->GetValues(FMRUId);
  return String();
}

// The order of preference is the explicit folder, the folder of the preset file name, then the
// remembered one. When GetInitialDir is reached, FInitialDir is known to be empty, so it supplies
// the remembered folder.
String TZCLFileDialog::GetStartFolder() const {
  if (!FInitialDir.empty()) return FInitialDir;
  if (String folder = zcFileDialogFolderOf(FFileName); !folder.empty()) return folder;
  return GetInitialDir();
}

// The caller owns the returned object. Execute holds it just as long as the dialog runs.
TZCLFileDialogImpl* TZCLFileDialog::CreateImpl(bool SaveDialog, HWND Owner) {
  return Create<TZCLFileDialogSystemImpl>(this, SaveDialog, Owner);
}

bool TZCLFileDialog::Execute(bool SaveDialog, HWND Owner) {
  // The current directory belongs to the whole process, and it is put back whether the dialog
  // returns or raises, so running a dialog does not change how relative paths resolve.
  const String currentDir = GetCurrentDir();
  Application->ModalStarted();
  bool confirmed = false;
  // The dialog goes when the block ends; ModalFinished tells the application's listeners, which
  // may raise, so it is called on both paths rather than from a guard.
  try {
    TObjectHolder<TZCLFileDialogImpl> impl(CreateImpl(SaveDialog, Owner));
    // Emptied before the run so that earlier results cannot mix with new ones, and again after a
    // cancel in case the implementation had begun to fill it. FFileName keeps its former value on
    // a cancel.
    FFiles->Clear();
    confirmed = impl->Execute();
    if (!confirmed) FFiles->Clear();
  } catch (...) {
    Application->ModalFinished();
    SetCurrentDir(currentDir);
    throw;
  }
  Application->ModalFinished();
  SetCurrentDir(currentDir);
  if (!confirmed) return false;
  FFileName = FFiles->GetCount() > 0 ? FFiles->GetStrings(0) : String();
  if (SaveDialog && FOptions.Contains(ofAutoExtension)) {
    FFileName = zcFileDialogAutoExtension(FFileName, FFilter, FFilterIndex);
    // The extension may have changed the name, so the first entry is updated too and Files and
    // FileName stay in agreement.
    if (FFiles->GetCount() > 0) FFiles->SetStrings(0, FFileName);
  }
  // Reached on confirmation alone, so cancelling does not change the remembered folder.
  if (!FMRUId.empty()) FolderMemory()->SetValues(FMRUId, zcFileDialogFolderOf(FFileName));
  return true;
}

// ---- progress dialog ---------------------------------------------------------------------------

TZCLProgressDialog::TZCLProgressDialog(TComponent* AOwner) : TZCLForm(AOwner) {}

const TMessageTable& TZCLProgressDialog::MessageTable() {
  // Close requests go to WMClose, which turns them into a cancel request.
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(WM_CLOSE, &TZCLProgressDialog::WMClose)});
  return table;
}

TZCLProgressDialog::~TZCLProgressDialog() { Free(FAeroPeek); }

// Percentage rounded to the nearest whole number, halves away from zero: 1 of 8 is 12.5 and gives
// 13, and -1 of 8 gives -13. A total of zero or less counts as 1, so 0 of 0 gives 0 and there is
// no division by zero.
Integer TZCLProgressDialog::Percent(Int64 Position, Int64 Total) {
  if (Total <= 0) Total = 1;
  // 100 x Position overflows 64 bits near the top of the range: the product is taken wider.
  const __int128 product = __int128(100) * Position;
  __int128 q = product / Total;
  const __int128 rest = product % Total;
  // The remainder has the sign of the product, so its magnitude is compared with half the total
  // and the correction follows that sign.
  if (rest != 0 && (rest < 0 ? -rest : rest) * 2 >= Total) q += product < 0 ? -1 : 1;
  // Extreme inputs can exceed 32 bits, so the result is held at the limits and cannot wrap round.
  return Integer(std::clamp<__int128>(q, INT32_MIN, INT32_MAX));
}

void TZCLProgressDialog::Progress(Int64 Position, Int64 Total, const String& Text) {
  if (FShowProgressInCaption)
    SetCaption(u"[" + IntToStr(static_cast<long long>(Position)) + u"/" + IntToStr(static_cast<long long>(Total)) +
               u"] " + FTitle);
  // Callers report every step of long work (each resource of a project); painting at once only
  // what changed keeps the dialog from costing more than the work it shows.
  if (FProgressBar) {
    const Single value = Single(Percent(Position, Total));
    if (value != FProgressBar->GetProgress()) {
      FProgressBar->SetProgress(value);
      FProgressBar->Repaint();
    }
  }
  if (FTextLabel) {
    // A call without a text falls back to the dialog's standing text, so a step's message does not
    // stay on the label after that step.
    const String& caption = Text.empty() ? FText : Text;
    if (caption != FTextLabel->GetCaption()) {
      FTextLabel->SetCaption(caption);
      FTextLabel->Repaint();
    }
  }
  if (FAeroPeek) FAeroPeek->SetProgress(Position, Total);
}

void TZCLProgressDialog::AfterConstruction() {
  inherited::AfterConstruction();
  const Integer dpi = GetCurrentPPI();
  // Key preview lets the form's KeyDown see Escape while a child control has the focus.
  SetKeyPreview(true);
  SetPosition(poOwnerFormCenter);
  SetBorderStyle(bsToolWindow);
  SetClientHeight(ScaleByDPI(87, dpi));
  SetClientWidth(ScaleByDPI(502, dpi));
  const Integer pad = ScaleByDPI(5, dpi), margin = ScaleByDPI(3, dpi);
  // Padding and margin together take 8 units on each side, so at 96 DPI the 502 wide client leaves
  // 486 for the text and the bar.
  const Integer width = GetClientWidth() - 2 * (pad + margin);
  FTextLabel = Create<TZCLLabel>(static_cast<TComponent*>(this));
  FTextLabel->SetParent(this);
  FTextLabel->SetBounds(pad + margin, pad + margin, width, ScaleByDPI(16, dpi));
  FTextLabel->SetAutoSize(true);
  FProgressBar = Create<TZCLProgressBar>(static_cast<TComponent*>(this));
  FProgressBar->SetParent(this);
  FProgressBar->SetBounds(pad + margin, FTextLabel->GetBoundsRect().Bottom + 2 * margin, width, ScaleByDPI(18, dpi));
  FCancelButton = NewButton(this);
  FCancelButton->SetBounds(ScaleByDPI(195, dpi), ScaleByDPI(54, dpi), ScaleByDPI(115, dpi), ScaleByDPI(25, dpi));
  FCancelButton->SetCaption(TZCLDialogsStrs::ButtonCaptions[dbCancel]);
  FCancelButton->OnClick = TNotifyEvent(this, &TZCLProgressDialog::CancelButtonClick);
}

void TZCLProgressDialog::DoShow() {
  SetCaption(FTitle);
  // The taskbar progress is set up when the dialog is to show in the taskbar or there is no main
  // form. The null test keeps one object across repeated shows.
  if (!FAeroPeek && (GetShowInTaskBar() == stAlways || !Application->GetMainForm()))
    FAeroPeek = Create<TZCLAeroPeek>(static_cast<TWinControl*>(this));
  // Without an OnCancel handler there is nobody to tell, so the button is disabled.
  FCancelButton->SetEnabled(static_cast<bool>(OnCancel));
  // Resets the bar, the text and the taskbar progress before the window appears, so a second run
  // does not start with the state of the first.
  Progress(0, 0);
  inherited::DoShow();
}

// Passes on a request and does not close the window: the work goes on until the OnCancel handler
// reacts. Disabling the button first shows that the request was taken.
void TZCLProgressDialog::Cancel() {
  if (FCancelButton) FCancelButton->SetEnabled(false);
  if (OnCancel) OnCancel(this);
}

void TZCLProgressDialog::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    Key = 0;
    Cancel();
    return;
  }
  inherited::KeyDown(Key, Shift);
}

void TZCLProgressDialog::WMClose(TMessage& Message) {
  // The window never closes by itself: closing it asks to cancel.
  Message.Result = 0;
  // Goes through the button, so closing the window takes the same path as a click. The inherited
  // handler is not called, so the default closing does not happen.
  if (FCancelButton) FCancelButton->Click();
}

// ---- language dialog ---------------------------------------------------------------------------

TZCLCustomLanguageDialog::TZCLCustomLanguageDialog(TComponent* AOwner) : TZCLForm(AOwner) {}

void TZCLCustomLanguageDialog::AfterConstruction() {
  inherited::AfterConstruction();
  const Integer dpi = GetCurrentPPI();
  SetCaption(u"Select Language");
  SetPosition(poScreenCenter);
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{});  // no system buttons: the choice is made with OK
  SetStayOnTop(true);
  SetDoubleBuffered(true);
  SetClientWidth(ScaleByDPI(220, dpi));
  SetClientHeight(ScaleByDPI(75, dpi));
  auto* ok = NewButton(this);
  ok->SetCaption(u"OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetBounds(ScaleByDPI(60, dpi), GetClientHeight() - ScaleByDPI(8 + 25, dpi),
                GetClientWidth() - ScaleByDPI(120, dpi), ScaleByDPI(25, dpi));
  FImages = Create<TZCLImageList>(static_cast<TComponent*>(this));
  FImages->SetSize(16);
  FLanguageList = Create<TZCLImageComboBox>(static_cast<TComponent*>(this));
  FLanguageList->SetParent(this);
  FLanguageList->SetImages(FImages);
  const Integer m = ScaleByDPI(8, dpi);
  FLanguageList->SetBounds(m, m, GetClientWidth() - 2 * m, FLanguageList->GetHeight());
  SetActiveControl(FLanguageList);
  // Equal minimum and maximum fix the width at its present value, while the height has a lower
  // limit alone.
  GetConstraints()->SetMinWidth(GetWidth());
  GetConstraints()->SetMaxWidth(GetWidth());
  GetConstraints()->SetMinHeight(GetHeight());
}

// Fills the list sorted by language name, one item per language file, then selects a default.
// EndUpdate is called on both the normal and the failing path, as each BeginUpdate needs its
// match.
void TZCLCustomLanguageDialog::FillList() {
  TZCLImageComboBoxItems* items = FLanguageList->GetItems();
  items->BeginUpdate();
  try {
    items->Clear();
    EnumLanguages([&](TZCLIniFile* Ini, Integer Index) {
      TZCLLocalizationInfo info;
      TObjectHolder<TIcon> icon(Create<TIcon>());
      LangGetInfo(Ini, info, icon.Get());
      Integer imageIndex = -1;
      try {
        if (!icon->GetEmpty()) imageIndex = FImages->AddIcon(icon.Get());
      } catch (const Exception&) {
        imageIndex = -1;  // the language goes without its flag
      }
      // After every item it does not sort before.
      Integer at = items->GetCount();
      for (Integer i = 0; i < items->GetCount(); ++i)
        if (AnsiCompareText(info.Name, items->GetItem(i)->GetText()) < 0) {
          at = i;
          break;
        }
      TZCLImageComboBoxItem* item = items->Add(info.Name, imageIndex);
      // The language id is stored in the pointer itself, not as an address. SelectLanguage
      // searches for it with the same cast.
      item->Data = reinterpret_cast<void*>(NativeInt(info.LangId));
      // Sorting separates an item's row from its file, so the tag keeps the link that
      // SelectedFileName follows back.
      item->SetTag(Index);  // the file's index
      item->SetIndex(at);
    });
  } catch (...) {
    items->EndUpdate();
    throw;
  }
  items->EndUpdate();
  SelectDefault();
}

void TZCLCustomLanguageDialog::SelectDefault() { SelectLanguage(GetUserDefaultUILanguage()); }

// Tries the wanted language, then id 1033, then the first item of the list. An empty list gets -1,
// no selection.
void TZCLCustomLanguageDialog::SelectLanguage(Integer UserLangId) {
  TZCLImageComboBoxItem* item = nullptr;
  for (Integer wanted : {UserLangId, 1033})
    if (FLanguageList->GetItems()->FindByData(reinterpret_cast<void*>(NativeInt(wanted)), item)) {
      FLanguageList->SetItemIndex(item->GetIndex());
      return;
    }
  FLanguageList->SetItemIndex(FLanguageList->GetCount() > 0 ? 0 : -1);
}

TZCLLanguageDialog::TZCLLanguageDialog(TComponent* AOwner)
    : TZCLCustomLanguageDialog(AOwner), FFiles(new TZCLStringList()) {
  LangGetFiles(FFiles);
}

TZCLLanguageDialog::~TZCLLanguageDialog() { Free(FFiles); }

// One in-memory file object is reloaded for each language and freed at the end, so Proc must take
// what it needs during the call and not keep the pointer.
void TZCLLanguageDialog::EnumLanguages(const TEnumProc& Proc) {
  TObjectHolder<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  for (Integer i = 0; i < FFiles->GetCount(); ++i) {
    ini->LoadFromFile(FFiles->GetStrings(i));
    Proc(ini.Get(), i);
  }
}

// Goes from the selected row through the item's tag to the file list, and returns the name without
// its folder. With nothing selected the result is empty.
String TZCLLanguageDialog::SelectedFileName() const {
  const Integer index = FLanguageList->GetItemIndex();
  if (index < 0) return String();
  return ExtractFileName(FFiles->GetStrings(Integer(FLanguageList->GetItems()->GetItem(index)->GetTag())));
}

void TZCLLanguageDialog::Execute(HWND Owner) {
  TObjectHolder<TZCLLanguageDialog> dialog(CreateDialog<TZCLLanguageDialog>(Owner));
  String chosen;
  dialog->FillList();
  dialog->ShowModal();
  // The name is copied out before Reset destroys the dialog, so the language is loaded with the
  // dialog already gone. An empty name leaves the current language as it is.
  chosen = dialog->SelectedFileName();
  dialog.Reset();
  if (!chosen.empty()) LangFile()->LoadFromFile(chosen);
}

// ---- unit --------------------------------------------------------------------------------------

void RegisterDialogClasses() {
  // Gives the texts their defaults at start, so dialogs have captions even if no language is ever
  // loaded.
  TZCLDialogsStrs::SetDefaults();
  RegisterClass(TZCLFileDialog::StaticClass());
}

void FinalizeDialogs() {
  delete GFolderMemory;
  // Cleared so that a later FolderMemory call creates a new list and does not use the freed one.
  GFolderMemory = nullptr;
}
