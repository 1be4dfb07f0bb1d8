#include "zcl/ui/controls/ZCL.SynEditFrame.h"

#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.SourceEdit.h"

TZCLSynEditFrame::TZCLSynEditFrame(TComponent* AOwner) : TZCLCustomMemoContainer(AOwner) {
  TControlStyle style = GetControlStyle();
  style.Exclude(csAcceptsControls);
  SetControlStyle(style);
  SetTabStop(true);
}

TZCLSynEditFrame::~TZCLSynEditFrame() {
  // Release the editor: it keeps living with its owner, without our window procedure.
  if (FInnerControl) {
    HookInnerControl(false);
    FInnerControl->RemoveFreeNotification(this);
    FInnerControl = nullptr;
  }
}

void TZCLSynEditFrame::DeclareProperties(TClassDeclaration<TZCLSynEditFrame>& D) {
  D.Property(u"SynEdit", &TZCLSynEditFrame::GetSynEdit, &TZCLSynEditFrame::SetSynEdit);
  D.Property(u"Style", &TZCLSynEditFrame::GetStyle, &TZCLSynEditFrame::SetStyle);
  D.Property(u"StyleScrollBox", &TZCLSynEditFrame::GetStyleScrollBox, &TZCLSynEditFrame::SetStyleScrollBox);
  D.Publish(u"TabStop").Default(true);
}

TCustomSourceEdit* TZCLSynEditFrame::GetSynEdit() const { return static_cast<TCustomSourceEdit*>(FInnerControl); }

void TZCLSynEditFrame::SetSynEdit(TCustomSourceEdit* Value) {
  if (Value == FInnerControl) return;
  if (FInnerControl) {
    HookInnerControl(false);
    FInnerControl->RemoveFreeNotification(this);
  }
  FInnerControl = Value;
  if (Value) {
    Value->SetBorderStyle(bsNone);
    Value->FreeNotification(this);
    HookInnerControl(true);
  }
  Realign();
}

TScrollStyle TZCLSynEditFrame::GetScrollBars() const {
  if (!FInnerControl || GetComponentState().Contains(csLoading)) return ssNone;
  return GetSynEdit()->GetScrollBars();
}

void TZCLSynEditFrame::SetScrollBars(TScrollStyle Value) {
  if (!FInnerControl || GetSynEdit()->GetScrollBars() == Value) return;
  GetSynEdit()->SetScrollBars(Value);
  Realign();
}

void TZCLSynEditFrame::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FInnerControl) {
    FInnerControl = nullptr;
    FSavedWindowProc = TWndMethod();
    if (!GetComponentState().Contains(csDestroying)) Realign();
  }
}

void TZCLSynEditFrame::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SCROLLUPDATE) {
    SyncScrollBars();
    return;
  }
  inherited::WndProc(Message);
}

// A host's font is an edit box's (proportional): the source editor lays its text out in cells of
// one width and keeps the monospaced face it was given. Its line-number gutter, a strip nothing is
// typed into, takes the skin's colour of a disabled edit's content: the platform's button face it
// has of its own stays light in the dark appearance.
void TZCLSynEditFrame::UpdateInnerControl() {
  TCustomSourceEdit* editor = GetSynEdit();
  TFont* own = editor ? Create<TFont>() : nullptr;
  if (own) own->Assign(editor->GetFont());
  inherited::UpdateInnerControl();
  if (!own) return;
  editor->GetGutter()->SetColor(GetStyle()->GetContentColor(false));
  own->SetColor(editor->GetFont()->GetColor());
  editor->GetFont()->Assign(own);
  Free(own);
}

void RegisterSynEditFrameClasses() {
  RegisterPropertiesLazily<TZCLSynEditFrame>();
  RegisterClasses({TZCLSynEditFrame::StaticClass()});
}
