/*
 * Turns plugin calls into the program's own dialogs and turns the outcome back into result codes,
 * plugin strings and lists. The modal dialogs do their work through OnMainThread, which refuses
 * other threads and stops exceptions at the plugin boundary; text comes in through
 * PluginStringToStr and goes out through MakePluginString. The progress window takes another
 * route: it hands its window work to TZCLMainThread::RunProc, so other threads can drive it. Its
 * shared state is FDialog, set by Show and cleared by Close, and SetProgress needs a Show before
 * it.
 */
#include "zeph/pluginui/ZEPH.Core.Services.GUI.Dialogs.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "rtl/RTL.Variant.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.Auth.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FolderBrowser.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Objects.h"

namespace {
// Main thread only; anything raised inside answers E_UNEXPECTED.
template <class F>
HRESULT OnMainThread(F&& Body) {
  // The thread is tested before Body runs, so a call from a worker thread touches no dialog and
  // learns the reason from its own code, E_ACCESSDENIED, instead of the general E_UNEXPECTED.
  if (!IsMainThread()) return E_ACCESSDENIED;
  try {
    return Body();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// 0 stands for the main form's window.
HWND OwnerOf(HWND Window) {
  if (Window) return Window;
  TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
  // HandleAllocated is asked first, so the handle is read only from a form that already has its
  // window; without one the dialog gets a null owner.
  return main && main->HandleAllocated() ? main->GetHandle() : nullptr;
}

template <InterfaceType I>
IPtr<I> Query(IInterface* Obj) {
  void* p = nullptr;
  // QueryInterface hands over a counted reference, which Adopt takes as it is; counting it once
  // more would leak the object. Null input, a refusal and a null pointer give the same empty IPtr,
  // so callers test just the result.
  if (!Obj || Obj->QueryInterface(IIDOf<I>(), &p) < 0 || !p) return {};
  return IPtr<I>::Adopt(static_cast<I*>(p));
}

// Empty for null and for objects that are not strings.
String TextOf(IInterface* Obj) {
  auto text = Query<IZEPHString>(Obj);
  return text ? PluginStringText(text.get()) : String();
}

// Variants that the plugin owns are written only through the ABI's own routines.
class TOleVariant {
 public:
  // VariantInit gives the raw FValue a valid empty state before it is passed on as the target of
  // the conversion; the destructor's VariantClear then releases whatever the conversion stored.
  explicit TOleVariant(const Variant& Value) {
    VariantInit(&FValue);
    VariantToOleVariant(Value, FValue);
  }
  ~TOleVariant() { VariantClear(&FValue); }
  // A bitwise copy would share what FValue points to, such as a string, and both destructors would
  // then clear it.
  TOleVariant(const TOleVariant&) = delete;
  TOleVariant& operator=(const TOleVariant&) = delete;
  const VARIANT& Get() const { return FValue; }

 private:
  VARIANT FValue;
};
}  // namespace

// ---- message box ----------------------------------------------------------------------------------

HRESULT TZEPHUIMessageBox::Execute(HWND OwnerWindow, IZEPHString* Caption, IZEPHString* Text, Integer Flags) {
  return OnMainThread([&]() -> HRESULT {
    const String text = PluginStringToStr(Text);
    // Empty text is refused before a box opens. Otherwise the pressed button's identifier is
    // itself the return value, so callers must read a positive number, such as 1 for OK, as an
    // answer and not as a plain success code.
    if (text.empty()) return E_INVALIDARG;
    return ShowMessageBox(OwnerOf(OwnerWindow), text, PluginStringToStr(Caption), Cardinal(Flags));
  });
}

// ---- file and folder dialogs ----------------------------------------------------------------------

TZEPHUIFileDialogs::~TZEPHUIFileDialogs() { Free(FFileDialog); }

// Creates the dialog on first use and reuses it for later open and save calls. Because it is
// reused, title, filter, filter index and file name are set anew here; otherwise the previous
// call's values would show up in the next one. It has no owner component, so the destructor frees
// it.
TZCLFileDialog* TZEPHUIFileDialogs::PrepareFileDialog(IZEPHString* Caption, IZEPHString* Filter) {
  if (!FFileDialog) FFileDialog = Create<TZCLFileDialog>(static_cast<TComponent*>(nullptr));
  FFileDialog->SetTitle(PluginStringToStr(Caption));
  FFileDialog->SetFilter(PluginStringToStr(Filter));
  FFileDialog->SetFilterIndex(0);
  FFileDialog->SetFileName(String());
  // Each call starts from the same options, whatever the last one added.
  FFileDialog->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofEnableSizing, ofAutoExtension});
  return FFileDialog;
}

HRESULT TZEPHUIFileDialogs::OpenFile(HWND OwnerWindow, IZEPHString* Caption, IZEPHString* Filter,
                                     IPtr<IZEPHString>& FileName) {
  return OnMainThread([&]() -> HRESULT {
    // Cleared before anything can fail, so after a cancel or an exception the caller holds null
    // and not an old name.
    FileName = nullptr;
    TZCLFileDialog* dialog = PrepareFileDialog(Caption, Filter);
    if (!dialog->Execute(false, OwnerOf(OwnerWindow))) return E_FAIL;
    FileName = MakePluginString(dialog->GetFileName());
    return S_OK;
  });
}

HRESULT TZEPHUIFileDialogs::OpenFiles(HWND OwnerWindow, IZEPHString* Caption, IZEPHString* Filter,
                                      IPtr<IZEPHObjectList>& FileNames) {
  return OnMainThread([&]() -> HRESULT {
    FileNames = nullptr;
    TZCLFileDialog* dialog = PrepareFileDialog(Caption, Filter);
    // Multiple selection is added on top of the options PrepareFileDialog has just set, and that
    // method's next run takes it away again, so OpenFile and SaveFile are not affected.
    TZCLFileDialogOptions options = dialog->GetOptions();
    options.Include(ofAllowMultiSelect);
    dialog->SetOptions(options);
    if (!dialog->Execute(false, OwnerOf(OwnerWindow))) return E_FAIL;
    // The file list belongs to the reused dialog, so the plugin gets a copy that does not depend
    // on the dialog's next run.
    FileNames = IPtr<IZEPHObjectList>(TZEPHStringListAdapter::CreateCopy(dialog->GetFiles()));
    return S_OK;
  });
}

HRESULT TZEPHUIFileDialogs::SaveFile(HWND OwnerWindow, IZEPHString* Caption, IZEPHString* Filter,
                                     IPtr<IZEPHString>& FileName, Integer& FilterIndex) {
  return OnMainThread([&]() -> HRESULT {
    TZCLFileDialog* dialog = PrepareFileDialog(Caption, Filter);
    // Must follow PrepareFileDialog, which blanks the name. FileName is input as well as output,
    // so it is not cleared at the start as in OpenFile, and after a cancel it still holds the
    // proposed name.
    dialog->SetFileName(PluginStringToStr(FileName.get()));
    if (!dialog->Execute(true, OwnerOf(OwnerWindow))) return E_FAIL;
    FileName = MakePluginString(dialog->GetFileName());
    // Converts the dialog's index to the 0-based one of the interface: 1 becomes 0 and 3 becomes
    // 2, while 0 would give -1 and is raised to 0.
    FilterIndex = std::max(dialog->GetFilterIndex() - 1, 0);
    return S_OK;
  });
}

HRESULT TZEPHUIFileDialogs::Execute(HWND OwnerWindow, Integer Flags, IZEPHString* DefaultPath,
                                    IPtr<IZEPHObjectList>& Folders) {
  return OnMainThread([&]() -> HRESULT {
    Folders = nullptr;
    TZCLFolderBrowserOptions options;
    // The flags are independent bits: 1 adds the path edit, 2 the check boxes, and 3 gives both.
    if (Flags & ZEPH_UI_BROWSE_FOLDER_PATH_EDIT) options.Include(fboPathEdit);
    if (Flags & ZEPH_UI_BROWSE_FOLDER_MULTIPLE) options.Include(fboCheckBoxes);
    TObjectHolder<TZCLShellTreePaths> paths(Create<TZCLShellTreePaths>());
    bool recursive = false;
    // Confirming with no folder chosen counts as a cancel, so on S_OK the list was made from at
    // least one path. The recursive answer is required by the call but not passed on to the
    // plugin.
    if (!TZCLFolderBrowser::Execute(PluginStringToStr(DefaultPath), paths.Get(), recursive, options,
                                    OwnerOf(OwnerWindow), String()) ||
        paths->GetCount() == 0)
      return E_FAIL;
    Folders = IPtr<IZEPHObjectList>(Create<TZEPHStringListAdapter>(paths->CreatePathList()));
    return S_OK;
  });
}

// ---- input dialog ---------------------------------------------------------------------------------

HRESULT TZEPHUIInputDialog::Execute(HWND OwnerWindow, IZEPHString* Caption, IInterface* EventsHandler,
                                    IZEPHString* Prompt, VARIANT& Value) {
  try {
    IPtr<IZEPHObjectList> prompts(Create<TZEPHObjectListAdapter>(1));
    // A null prompt is replaced by an empty string object, so the list still has its one entry and
    // matches the Count of 1 passed below. The thread check is left to ExecuteMultiple.
    prompts->Add(Prompt ? static_cast<IInterface*>(Prompt) : MakePluginString(String()).get());
    return ExecuteMultiple(OwnerWindow, Caption, EventsHandler, prompts.get(), &Value, 1);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHUIInputDialog::ExecuteMultiple(HWND OwnerWindow, IZEPHString* Caption, IInterface* EventsHandler,
                                            IZEPHObjectList* Prompts, VARIANT* Values, Integer Count) {
  // Prompts and values are paired by index, so their numbers must agree: three prompts with Count
  // 2 are refused. This test comes before the thread check, so bad arguments answer E_INVALIDARG
  // on any thread.
  if (!Prompts || !Values || Count < 1 || Count != Prompts->GetCount()) return E_INVALIDARG;
  return OnMainThread([&]() -> HRESULT {
    // Held for this call only, whatever its outcome.
    struct TCallHandler {
      IPtr<IInterface>& Field;
      ~TCallHandler() { Field = nullptr; }
    } held{FEventsHandler};
    FEventsHandler = IPtr<IInterface>(EventsHandler);

    std::vector<String> prompts;
    std::vector<Variant> values;
    for (Integer i = 0; i < Count; ++i) {
      void* obj = nullptr;
      IPtr<IInterface> prompt;
      // A prompt that cannot be fetched, or is no string, becomes empty text instead of being
      // skipped; skipping it would shift the later prompts against their values.
      if (Prompts->GetObject(i, IIDOf<IInterface>(), &obj) >= 0 && obj)
        prompt = IPtr<IInterface>::Adopt(static_cast<IInterface*>(obj));
      prompts.push_back(TextOf(prompt.get()));
      values.push_back(OleVariantToVariant(Values[i]));
    }
    auto validation = [this](TObject*, Integer Index, const String& Value, bool& Accept) {
      // Without a handler that supports the events interface, Accept keeps the value the dialog
      // gave it. Otherwise the plugin sees a temporary variant that is cleared once OnValidate
      // returns, and a negative code rejects the input.
      if (auto events = Query<IZEPHUIInputDialogEvents>(FEventsHandler.get())) {
        TOleVariant value{Variant(Value)};
        Accept = events->OnValidate(value.Get(), Index) >= 0;
      }
    };
    if (!TZCLInputQueryDialog::ExecuteMultiple(PluginStringToStr(Caption), prompts, values, OwnerOf(OwnerWindow),
                                               validation))
      return E_FAIL;
    // Reached only after confirmation; until here the answers live in the local vector, so a
    // cancel leaves the plugin's variants as they were.
    for (Integer i = 0; i < Count; ++i) VariantToOleVariant(values[size_t(i)], Values[i]);
    return S_OK;
  });
}

// ---- browser sign-in ------------------------------------------------------------------------------

HRESULT TZEPHUIAuthDialog::Execute(HWND OwnerWindow, IZEPHString* Caption, IZEPHString* Text, IInterface* EventsHandler,
                                   Integer) {
  return OnMainThread([&]() -> HRESULT {
    auto events = Query<IZEPHUIAuthDialogEvents>(EventsHandler);
    // The events are mandatory here, as they supply the address to open and receive the data that
    // comes back.
    if (!events) return E_INVALIDARG;
    // Both callbacks capture events by value, so each holds its own reference to the plugin's
    // object for as long as the callback exists.
    auto onData = [events](const String& Request) {
      IPtr<IZEPHString> error;
      if (events->OnAuthorizationData(MakePluginString(Request).get(), error) < 0)
        throw EAuthorizationError(PluginStringToStr(error.get()));
    };
    // A failure code becomes an empty address, whereas onData reports a failure by raising an
    // exception that carries the plugin's text.
    auto getURL = [events]() -> String {
      IPtr<IZEPHString> url;
      return events->GetAuthorizationURL(url) >= 0 ? PluginStringToStr(url.get()) : String();
    };
    return TZCLAuthDialog::Execute(OwnerWindow, onData, getURL, PluginStringToStr(Caption), PluginStringToStr(Text))
               ? S_OK
               : E_FAIL;
  });
}

// ---- progress dialog ------------------------------------------------------------------------------

TZEPHUIProgressDialog::TZEPHUIProgressDialog(IInterface* EventsHandler)
    : FEvents(Query<IZEPHUIProgressDialogEvents>(EventsHandler)) {}

// OnCancel points at this object, so a window still open must be detached before the object goes.
// With no window, Close answers E_UNEXPECTED, which is ignored here.
TZEPHUIProgressDialog::~TZEPHUIProgressDialog() { Close(); }

bool TZEPHUIProgressDialog::CheckAccess(HRESULT& Result) {
  Result = S_OK;
  return true;
}

HRESULT TZEPHUIProgressDialog::Show() {
  if (FDialog) return E_UNEXPECTED;
  try {
    TZCLMainThread::RunProc([this] {
      // Tested again on the main thread, since two threads may both have passed the first test
      // before either window existed.
      if (FDialog) return;
      auto* dialog = Create<TZCLProgressDialog>(static_cast<TComponent*>(nullptr));
      // Links the FDialog field to the window before it is shown; SetProgress and Close test that
      // field.
      TZCLObjectLinks::RegisterWeakReference(dialog, FDialog);
      // Caption, text and the taskbar choice are read here once, so a property set after Show
      // takes effect at the next Show.
      dialog->SetTitle(PluginStringToStr(FCaption.get()));
      dialog->SetText(PluginStringToStr(FText.get()));
      if (FShowInTaskBar) dialog->SetShowInTaskBar(stAlways);
      // The dialog enables Cancel only when someone listens.
      if (FEvents) dialog->OnCancel = TNotifyEvent(this, &TZEPHUIProgressDialog::Canceled);
      dialog->Show();
    });
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHUIProgressDialog::SetProgress(Int64 Position, Int64 Total, IZEPHString* Text) {
  if (!FDialog) return E_UNEXPECTED;
  try {
    FPosition = Position;
    FTotal = Total;
    FProgressText = IPtr<IZEPHString>(Text);
    const String text = PluginStringToStr(Text);
    // The lambda captures locals by reference, which works because RunProc returns only after the
    // body has run. FDialog is tested again inside, as the window may have closed while the call
    // was waiting.
    TZCLMainThread::RunProc([&] {
      if (FDialog) FDialog->Progress(Position, Total, text);
    });
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHUIProgressDialog::Close() {
  if (!FDialog) return E_UNEXPECTED;
  try {
    TZCLMainThread::RunProc([this] {
      if (!FDialog) return;
      // The order matters: the link is removed while the field still holds the window, then the
      // field is cleared so that code running during the release finds no dialog, and OnCancel is
      // unhooked before the window is let go.
      TZCLProgressDialog* dialog = FDialog;
      TZCLObjectLinks::UnregisterWeakReference(FDialog);
      FDialog = nullptr;
      dialog->OnCancel = nullptr;
      dialog->Release();
    });
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

void TZEPHUIProgressDialog::Canceled(TObject*) {
  if (FEvents) FEvents->OnCanceled();
}

IPtr<IInterface> TZEPHUIProgressDialog::DoGetValueAsObject(Integer PropertyID) {
  switch (PropertyID) {
    case ZEPH_UI_PROGRESS_DIALOG_CAPTION:
      return FCaption;
    case ZEPH_UI_PROGRESS_DIALOG_TEXT:
      return FText;
    default:
      return TZEPHSimpleObjectAdapter::DoGetValueAsObject(PropertyID);
  }
}

void TZEPHUIProgressDialog::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID != ZEPH_UI_PROGRESS_DIALOG_CAPTION && PropertyID != ZEPH_UI_PROGRESS_DIALOG_TEXT) {
    TZEPHSimpleObjectAdapter::DoSetValueAsObject(PropertyID, Value, Result);
    return;
  }
  // Null is allowed and clears the property. An object that is not a string is refused, and the
  // former caption or text stays.
  auto text = Query<IZEPHString>(Value);
  if (Value && !text) {
    Result = E_INVALIDARG;
    return;
  }
  (PropertyID == ZEPH_UI_PROGRESS_DIALOG_CAPTION ? FCaption : FText) = text;
}

void TZEPHUIProgressDialog::DoGetValueAsVariant(Integer PropertyID, Variant& Value, HRESULT& Result) {
  if (PropertyID == ZEPH_UI_PROGRESS_DIALOG_SHOW_IN_TASKBAR) {
    Value = Variant(FShowInTaskBar ? 1 : 0);
    return;
  }
  TZEPHSimpleObjectAdapter::DoGetValueAsVariant(PropertyID, Value, Result);
}

void TZEPHUIProgressDialog::DoSetValueAsVariant(Integer PropertyID, const Variant& Value, HRESULT& Result) {
  if (PropertyID == ZEPH_UI_PROGRESS_DIALOG_SHOW_IN_TASKBAR) {
    // Any nonzero number counts as true, so a stored 5 reads back as 1.
    FShowInTaskBar = Value.AsInteger() != 0;
    return;
  }
  TZEPHSimpleObjectAdapter::DoSetValueAsVariant(PropertyID, Value, Result);
}
