/*
 * Runs the open and save file dialogs and loads the stock message icons. TZCLFileDialogSystemImpl
 * passes the dialog's settings to the desktop's chooser and, where that is unavailable, hands over
 * to TZCLFileDialogOwnImpl, which shows TZCLFileDialogForm. Both append the chosen paths to the
 * dialog's file list and store the filter index, counted from 1. In the form, Prepare must come
 * first; FFolder and the name edit then hold the choice, SetFolder refills both lists, and
 * ChosenPaths turns the edit's text into paths for CanApply, DoApply and the caller.
 */
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.Impl.h"

#include <algorithm>

#include "os/OS.Dialogs.h"
#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Imaging.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

// ---- stock icons -------------------------------------------------------------------------------

TPngImage* LoadStockIcon(TZCLDialogIconKind Kind, Integer Size) {
  // Indexed by Kind, so the order must follow the enumeration's values below dikNone; the next
  // line keeps dikNone and anything above it out of the array.
  const char16_t* names[] = {u"WARNING", u"ERROR", u"INFORMATION", u"QUESTION"};
  if (Kind >= dikNone || Size <= 0) return nullptr;
  // Two sizes are stored: a request for 24 loads the 32 image, one for 48 the 64 image. The
  // picture is not resized here.
  const String name = String(u"ZCLSTOCK_") + names[Kind] + (Size <= 32 ? u"32" : u"64");
  auto* source = new TPngImage();
  try {
    TResourceStream stream(name, u"ICON");
    source->LoadFromStream(stream);
  } catch (const Exception&) {
    Free(source);
    return nullptr;  // the message goes without an icon
  }
  // The caller owns the image and must free it.
  return source;
}

// ---- implementations ---------------------------------------------------------------------------

TZCLFileDialogImpl::TZCLFileDialogImpl(TZCLFileDialog* ADialog, bool ASaveDialog, HWND AOwner)
    : Dialog(ADialog), SaveDialog(ASaveDialog), Owner(AOwner ? AOwner : Application->GetHandle()) {
  // Only a save dialog gets a default extension, taken from the filter; for opening it stays as it
  // was initialised.
  if (SaveDialog) DefaultExt = zcFileDialogDefaultExt(Dialog->GetFilter());
}

namespace {

// Where a dialog that knows no folder of its own starts: the user's documents (or home), as a
// user keeps files there, not in whatever folder the program was started from.
String DefaultFolder() {
  // A folder that is reported but does not exist is passed over, and the current directory is the
  // last resort.
  for (TUserFolder folder : {TUserFolder::Documents, TUserFolder::Home})
    if (String path = GetUserFolder(folder); !path.empty() && DirectoryExists(path)) return path;
  return GetCurrentDir();
}

// Splits "Text|*.txt|All|*.*" at the bars and pairs the parts as name and patterns, giving two
// filters. A last name without patterns is dropped, and an empty string gives no filters.
std::vector<TFileChooserFilter> FilterPairs(const String& Filter) {
  std::vector<TFileChooserFilter> pairs;
  size_t start = 0;
  std::vector<String> parts;
  for (;;) {
    const size_t end = Filter.find(u'|', start);
    parts.push_back(Filter.substr(start, end == String::npos ? String::npos : end - start));
    if (end == String::npos) break;
    start = end + 1;
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.push_back({zcFileDialogFilterName(parts[i]), parts[i + 1]});
  return pairs;
}

// Cuts off as many characters as the folder part has, so zcFileDialogFolderOf must return the
// beginning of the name unchanged.
String NamePart(const String& FileName) { return FileName.substr(zcFileDialogFolderOf(FileName).size()); }

}  // namespace

bool TZCLFileDialogSystemImpl::Execute() {
  TFileChooserRequest request;
  request.Save = SaveDialog;
  request.Owner = Owner;
  request.Title = zcFileDialogTitle(Dialog->GetTitle(), SaveDialog);
  request.DefaultExt = DefaultExt;
  request.FileName = NamePart(Dialog->GetFileName());
  request.Folder = Dialog->GetStartFolder();
  request.Filters = FilterPairs(Dialog->GetFilter());
  request.FilterIndex = Dialog->GetFilterIndex();
  const TZCLFileDialogOptions options = Dialog->GetOptions();
  request.OverwritePrompt = options.Contains(ofOverwritePrompt);
  request.MultiSelect = options.Contains(ofAllowMultiSelect);
  request.PathMustExist = options.Contains(ofPathMustExist);
  request.FileMustExist = options.Contains(ofFileMustExist);
  request.ShowHidden = options.Contains(ofForceShowHidden);
  // Messages are still processed while the chooser is open, so this program's windows can go on
  // painting although they take no input.
  request.KeepAlive = [] { Application->ProcessMessages(); };
  // The desktop's chooser sits over the window the user works in (the application's own window
  // is never shown), and that program's windows take no input until it is answered.
  if (!IsWindowVisible(request.Owner)) request.Owner = GetActiveWindow();
  // Read before the windows are disabled, since disabling takes the focus away.
  const HWND focus = GetFocus();
  const std::vector<HWND> disabled = DisableTaskWindows(nullptr);
  TFileChooserAnswer answer;
  {
    // Disabling took the keyboard from the window the user works in: it gets it back.
    TScopeGuard enable([&] {
      // Enabling comes first because a disabled window cannot take the focus. The guard also runs
      // if the chooser throws, so the windows do not stay disabled; the checks below cover a focus
      // window destroyed or hidden meanwhile.
      EnableTaskWindows(disabled);
      if (focus && IsWindow(focus) && IsWindowVisible(focus)) SetFocus(focus);
    });
    answer = RunFileChooser(request);
  }
  switch (answer.Outcome) {
    case TFileChooserOutcome::Unavailable: {
      // By now the guard has enabled the windows again, so the form starts its own modal loop from
      // a normal state.
      TZCLFileDialogOwnImpl own(Dialog, SaveDialog, Owner);
      return own.Execute();
    }
    case TFileChooserOutcome::Cancelled:
      return false;
    case TFileChooserOutcome::Chosen:
      break;
  }
  if (answer.Files.empty()) return false;
  TZCLStringList* files = Dialog->GetFiles();
  if (SaveDialog)
    files->Add(answer.Files.front());
  else
    for (const String& file : answer.Files) files->Add(file);
  // The index counts from 1; 0 means the chooser named no filter, and the dialog keeps its own.
  if (answer.FilterIndex > 0) Dialog->SetFilterIndex(answer.FilterIndex);
  return true;
}

bool TZCLFileDialogOwnImpl::Execute() {
  TObjectHolder<TZCLFileDialogForm> form(TZCLCustomForm::CreateDialog<TZCLFileDialogForm>(Owner));
  bool confirmed = false;
  // The form must be prepared before it is shown, and its choice is read while the holder still
  // keeps it alive.
  form->Prepare(Dialog, SaveDialog, Dialog->GetStartFolder());
  confirmed = form->ShowModal() == mrOk;
  if (confirmed) {
    for (const String& path : form->ChosenPaths()) Dialog->GetFiles()->Add(path);
    if (form->ChosenFilterIndex() > 0) Dialog->SetFilterIndex(form->ChosenFilterIndex());
  }
  return confirmed;
}

// ---- our own file dialog -----------------------------------------------------------------------

namespace {

// Folds the letters A to Z only; other characters, accented capitals included, must match exactly.
Char Lower(Char C) { return C >= u'A' && C <= u'Z' ? Char(C + 32) : C; }

// "*" any run, "?" one character; iterative with one back-track point.
bool GlobMatch(const String& Name, const String& Pattern) {
  // star is the position of the last "*" and mark the name position where its run ends so far. On
  // a mismatch the run grows by one character and matching resumes after the star. With "a.txt"
  // and "*.txt", "." fails against "a", mark moves to 1, and the rest then matches. Going back to
  // the last star is enough, as a longer run for an earlier one could gain nothing.
  size_t n = 0, p = 0, star = String::npos, mark = 0;
  while (n < Name.size()) {
    if (p < Pattern.size() && (Pattern[p] == u'?' || Lower(Pattern[p]) == Lower(Name[n]))) {
      ++n;
      ++p;
    } else if (p < Pattern.size() && Pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != String::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < Pattern.size() && Pattern[p] == u'*') ++p;
  // The name is used up here, so any pattern left over other than stars means no match.
  return p == Pattern.size();
}

// A plain one-column list of names: no header, no grid, kept in the order it is filled.
TZCLTreeList* NewList(TZCLFileDialogForm* Form) {
  auto* list = Create<TZCLTreeList>(static_cast<TComponent*>(Form));
  list->SetParent(Form);
  list->SetTabStop(true);
  list->GetOptionsView()->GetColumns()->SetVisible(false);
  list->GetOptionsView()->GetNodes()->SetGridLines({});
  // SetFolder sorts the names itself and puts ".." first; sorting in the list would undo that.
  list->GetOptionsBehavior()->SetSortingMode(tlsmDisabled);
  list->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  return list;
}

void FillList(TZCLTreeList* List, const std::vector<String>& Names) {
  TZCLTreeListSubClass* tree = List->GetSubClass();
  // The update is ended on the exception path too, since an unmatched BeginUpdate would leave the
  // list locked.
  tree->BeginUpdate();
  try {
    List->GetRootNode()->DeleteChildren();
    for (const String& name : Names) List->GetRootNode()->AddChild({name});
  } catch (...) {
    tree->EndUpdate();
    throw;
  }
  tree->EndUpdate();
}

}  // namespace

// Tries the patterns between semicolons one by one: with "*.jpg;*.png", "a.png" fails the first
// and matches the second. Empty parts are skipped, so an empty list matches nothing. "*.*" is
// widened because GlobMatch would demand a dot and turn down "README".
bool TZCLFileDialogForm::MatchesPatterns(const String& Name, const String& Patterns) {
  size_t start = 0;
  for (;;) {
    const size_t end = Patterns.find(u';', start);
    String one = Patterns.substr(start, end == String::npos ? String::npos : end - start);
    if (one == u"*.*") one = u"*";  // every file, dotted or not
    if (!one.empty() && GlobMatch(Name, one)) return true;
    if (end == String::npos) return false;
    start = end + 1;
  }
}

void TZCLFileDialogForm::Prepare(TZCLFileDialog* Dialog, bool SaveDialog, const String& Folder) {
  // FDialog and FSave come first because MultiSelect, asked further down, reads both.
  FDialog = Dialog;
  FSave = SaveDialog;
  SetCaption(zcFileDialogTitle(Dialog->GetTitle(), SaveDialog));
  SetClientWidth(Scaled(560));
  FFolderLabel = Create<TZCLLabel>(static_cast<TComponent*>(this));
  FFolderLabel->SetParent(this);
  FFolderLabel->SetAutoSize(true);
  FFolderList = NewList(this);
  FFolderList->GetSubClass()->OnNodeDblClicked = TZCLTreeListNodeEvent(this, &TZCLFileDialogForm::FolderDblClicked);
  FFolderList->OnKeyDown = TKeyEvent(this, &TZCLFileDialogForm::FolderKeyDown);
  FFileList = NewList(this);
  FFileList->GetSubClass()->OnFocusedNodeChanged = TNotifyEvent(this, &TZCLFileDialogForm::FileFocused);
  FFileList->GetSubClass()->OnNodeDblClicked = TZCLTreeListNodeEvent(this, &TZCLFileDialogForm::FileDblClicked);
  FFileList->OnKeyDown = TKeyEvent(this, &TZCLFileDialogForm::FileKeyDown);
  if (MultiSelect()) {
    FFileList->GetSubClass()->GetOptionsSelection()->SetMultiSelect(true);
    FFileList->GetSubClass()->OnSelectionChanged = TNotifyEvent(this, &TZCLFileDialogForm::FileSelectionChanged);
  }
  FTypeList = Create<TZCLComboBox>(static_cast<TComponent*>(this));
  FTypeList->SetParent(this);
  FTypeList->SetMode(cbmList);
  FNameEdit = Create<TZCLEdit>(static_cast<TComponent*>(this));
  FNameEdit->SetParent(this);
  FNameEdit->OnChange = TNotifyEvent(this, &TZCLFileDialogForm::NameChange);
  for (const TFileChooserFilter& pair : FilterPairs(Dialog->GetFilter())) {
    FTypeList->GetItems()->Add(pair.Name);
    FPatterns.push_back(pair.Patterns);
  }
  const Integer index = Dialog->GetFilterIndex();
  // The dialog counts filters from 1 and the list from 0: index 2 of three selects item 1. An
  // index out of range selects the first filter, and without filters nothing is selected.
  FTypeList->SetItemIndex(index >= 1 && index <= Integer(FPatterns.size()) ? index - 1 : FPatterns.empty() ? -1 : 0);
  // Attached after the first selection, so that choosing the starting filter does not fill the
  // lists before a folder is set.
  FTypeList->OnChange = TNotifyEvent(this, &TZCLFileDialogForm::TypeChange);
  FNameEdit->SetText(NamePart(Dialog->GetFileName()));
  CreateControls();
  // SetFolder reads the type list and updates the buttons, so it has to follow the creation of all
  // controls. A missing start folder is replaced by the default one.
  SetFolder(!Folder.empty() && DirectoryExists(Folder) ? Folder : DefaultFolder());
  SetActiveControl(FNameEdit);
}

void TZCLFileDialogForm::SetFolder(const String& Folder) {
  // FFolder is kept absolute and with a trailing delimiter, so elsewhere a name can simply be
  // appended to it.
  FFolder = IncludeTrailingPathDelimiter(ExpandFileName(Folder));
  FFolderLabel->SetCaption(FFolder);
  std::vector<String> folders, files;
  const bool hidden = FDialog && FDialog->GetOptions().Contains(ofForceShowHidden);
  const Integer type = FTypeList->GetItemIndex();
  const String patterns = type >= 0 && type < Integer(FPatterns.size()) ? FPatterns[size_t(type)] : String(u"*");
  zcEnumFiles(
      FFolder, String(), zcfkAll,
      [&](TZCLFindFileInfo* Info) {
        // Names that start with a dot count as hidden, folders as well as files. The type patterns
        // below apply to files alone, so every other folder stays reachable.
        if (!hidden && !Info->FileName.empty() && Info->FileName[0] == u'.') return;
        if (Info->FileKind == zcfkFolder)
          folders.push_back(Info->FileName);
        else if (MatchesPatterns(Info->FileName, patterns))
          files.push_back(Info->FileName);
      },
      false);
  auto byName = [](const String& A, const String& B) { return AnsiCompareText(A, B) < 0; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  // Added after sorting so that it stays on top; the root has no parent to go to.
  if (FFolder != u"/") folders.insert(folders.begin(), u"..");
  // The focus is dropped before FillList deletes the rows, so it does not rest on a deleted node.
  FFolderList->SetFocusedNode(nullptr);
  FillList(FFolderList, folders);
  FFolderList->SetFocusedNode(FFolderList->GetRootNode()->GetChildrenCount() > 0 ? FFolderList->GetRootNode()->GetChild(0)
                                                                                 : nullptr);
  // No file row is focused afterwards, and FileFocused ignores an empty focus, so a name already
  // typed survives a change of folder.
  FFileList->SetFocusedNode(nullptr);
  FillList(FFileList, files);
  UpdateButtonsState();
}

void TZCLFileDialogForm::CalculateLayout(TRect& R) {
  const Integer line = FNameEdit->GetHeight(), gap = Scaled(5), listHeight = Scaled(220);
  FFolderLabel->SetBounds(R.Left, R.Top, R.Width(), 0);
  // The label sizes itself, so its real bottom edge is read back after its width is set.
  R.Top = FFolderLabel->GetBoundsRect().Bottom + gap;
  const Integer half = (R.Width() - gap) / 2;
  FFolderList->SetBounds(R.Left, R.Top, half, listHeight);
  // Takes the rest of the width, odd pixel included: 546 with a gap of 5 gives 270 for folders and
  // 271 for files.
  FFileList->SetBounds(R.Left + half + gap, R.Top, R.Width() - half - gap, listHeight);
  R.Top += listHeight + gap;
  FTypeList->SetBounds(R.Left, R.Top, R.Width(), FTypeList->GetHeight());
  R.Top += FTypeList->GetHeight() + gap;
  FNameEdit->SetBounds(R.Left, R.Top, R.Width(), line);
  R.Top += line + 2 * gap;
  inherited::CalculateLayout(R);
}

// A name that starts with a delimiter is taken as a full path; any other is appended to FFolder,
// so "a.txt" in "/data/" gives "/data/a.txt".
String TZCLFileDialogForm::ChosenPath() {
  const String name = FNameEdit->GetText();
  if (name.empty()) return String();
  return IsPathDelimiter(name[0]) ? name : FFolder + name;
}

namespace {

// The names of a name box holding several in double quotes; empty when it holds one plain name.
std::vector<String> QuotedNames(const String& Text) {
  // Reads a list such as "a.txt" "b c.txt", quotes included, into two names. A missing closing
  // quote or text outside the quotes gives an empty result, and the caller then takes the box as
  // one plain name.
  std::vector<String> names;
  size_t at = Text.find_first_not_of(u' ');
  if (at == String::npos || Text[at] != u'"') return names;
  while (at != String::npos && at < Text.size()) {
    if (Text[at] != u'"') return {};  // text between the quoted names: not a list
    const size_t end = Text.find(u'"', at + 1);
    if (end == String::npos) return {};
    // An empty pair of quotes is skipped; ChosenPaths reads the first character of each name and
    // needs it to exist.
    if (end > at + 1) names.push_back(Text.substr(at + 1, end - at - 1));
    at = Text.find_first_not_of(u' ', end + 1);
  }
  return names;
}

}  // namespace

bool TZCLFileDialogForm::MultiSelect() const {
  return !FSave && FDialog && FDialog->GetOptions().Contains(ofAllowMultiSelect);
}

std::vector<String> TZCLFileDialogForm::ChosenPaths() {
  std::vector<String> paths;
  if (MultiSelect())
    for (const String& name : QuotedNames(FNameEdit->GetText()))
      paths.push_back(IsPathDelimiter(name[0]) ? name : FFolder + name);
  if (paths.empty() && !ChosenPath().empty()) paths.push_back(ChosenPath());
  return paths;
}

// Writes the selected rows in the quoted form that QuotedNames reads back. A selection of one row
// is left to FileFocused, which puts the plain name in the edit.
void TZCLFileDialogForm::FileSelectionChanged(TObject*) {
  String names;
  Integer count = 0;
  TZCLTreeListNode* root = FFileList->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i)
    if (root->GetChild(i)->GetSelected()) {
      if (count++) names += u' ';
      names += u'"' + root->GetChild(i)->GetValue(0) + u'"';
    }
  if (count > 1) FNameEdit->SetText(names);
}

// With nothing selected the item index is -1 and this gives 0, which the caller takes as no filter
// chosen.
Integer TZCLFileDialogForm::ChosenFilterIndex() { return FTypeList->GetItemIndex() + 1; }

bool TZCLFileDialogForm::CanApply() {
  if (!FNameEdit) return false;
  const std::vector<String> paths = ChosenPaths();
  // Several paths come only from MultiSelect, which has already checked FDialog. Each must name a
  // file, not a folder, in a folder that exists, whatever the options say.
  if (paths.size() > 1) {
    const bool mustExist = FDialog->GetOptions().Contains(ofFileMustExist);
    return std::all_of(paths.begin(), paths.end(), [&](const String& P) {
      return !DirectoryExists(P) && (!mustExist || FileExists(P)) && DirectoryExists(ExtractFilePath(P));
    });
  }
  const String path = ChosenPath();
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;  // applying opens the folder
  const TZCLFileDialogOptions options = FDialog ? FDialog->GetOptions() : TZCLFileDialogOptions();
  // Not asked when saving, where a new name is normal.
  if (!FSave && options.Contains(ofFileMustExist) && !FileExists(path)) return false;
  if (options.Contains(ofPathMustExist) && !DirectoryExists(ExtractFilePath(path))) return false;
  return true;
}

void TZCLFileDialogForm::DoApply() {
  // With several files the path stays empty, which skips the folder step; CanApply turns folders
  // down in such a list.
  const String path = ChosenPaths().size() > 1 ? String() : ChosenPath();
  if (!path.empty() && DirectoryExists(path)) {
    // A folder typed or chosen is opened, not returned.
    FNameEdit->SetText(String());
    SetFolder(path);
    SetModalResult(mrNone);
    // Abort raises EAbort, so the inherited apply is not reached and the form stays open on the
    // new folder.
    Abort();
  }
  if (FSave && FileExists(path) && FDialog && FDialog->GetOptions().Contains(ofOverwritePrompt) &&
      ShowMessageBox(GetHandle(),
                     Format(LangGet(u"CommonDialogs", u"OverwriteExists", u"%s already exists."), {ExtractFileName(path)}) +
                         u"\n" + LangGet(u"CommonDialogs", u"OverwriteQuestion", u"Do you want to replace it?"),
                     GetCaption(), 0x34) != mrYes)
    Abort();
  inherited::DoApply();
}

void TZCLFileDialogForm::FolderKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  // Clearing the key uses up Enter, so it does not go on to the form's default button.
  Key = 0;
  FolderActivate();
}

void TZCLFileDialogForm::FileKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  Key = 0;
  FileActivate();
}

void TZCLFileDialogForm::FolderActivate() {
  TZCLTreeListNode* node = FFolderList->GetFocusedNode();
  if (!node) return;
  // The name is copied out because SetFolder deletes the row. For ".." in "/data/docs/" the
  // trailing delimiter goes first, and ExtractFilePath then leaves "/data/"; with the delimiter
  // still there it would return the same folder.
  const String name = node->GetValue(0);
  SetFolder(name == u".." ? ExtractFilePath(ExcludeTrailingPathDelimiter(FFolder)) : FFolder + name);
}

void TZCLFileDialogForm::FileFocused(TObject*) {
  if (MultiSelect() && FFileList->GetSubClass()->GetSelectedCount() > 1) return;  // the selection names them
  if (TZCLTreeListNode* node = FFileList->GetFocusedNode()) FNameEdit->SetText(node->GetValue(0));
}

void TZCLFileDialogForm::FileActivate() {
  // The edit may have been changed since the row was focused, so the row's name is put back first.
  FileFocused(nullptr);
  if (CanApply()) {
    try {
      // If the user refuses to overwrite, DoApply raises EAbort; the modal result is then not set
      // and the dialog stays open.
      DoApply();
      SetModalResult(mrOk);
    } catch (const EAbort&) {
    }
  }
}

void TZCLFileDialogForm::TypeChange(TObject*) {
  // Reads the same folder again with the new patterns; before the first SetFolder there is nothing
  // to refill.
  if (!FFolder.empty()) SetFolder(FFolder);
}
