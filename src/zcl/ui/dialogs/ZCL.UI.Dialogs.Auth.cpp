/*
 * Runs a modal wait while the user signs in through the browser. Execute stores the callbacks and
 * creates a local listener; once the window shows, a queued call fetches the address and opens it.
 * The listener's thread passes requests to the handler, and the first accepted one queues the
 * closing of the dialog to the UI thread. FAccepted is the state both threads share, and the
 * listener has to be gone before the dialog is.
 */
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.Auth.h"

#include "os/OS.Gdi.h"
#include "os/OS.Text.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"

const String ZCLAuthDialogCaption = u"Authorization Master";
const String ZCLAuthDialogMessage =
    u"Waiting for authorization...\r\nPlease complete authorization request in your browser.\r\n\r\n"
    u"To cancel the operation just close the window.";
const String ZCLAuthLoopbackAddress = u"http://127.0.0.1:8090/";
String ZCLAuthRedirectURL;

Word PortOfAddress(const String& Address) {
  size_t host = Address.find(u"//");
  host = host == String::npos ? 0 : host + 2;
  const size_t end = Address.find(u'/', host);
  const String authority = Address.substr(host, end == String::npos ? String::npos : end - host);
  const size_t colon = authority.rfind(u':');
  if (colon == String::npos) return 80;
  Integer port = 0;
  for (size_t i = colon + 1; i < authority.size(); ++i) {
    if (authority[i] < u'0' || authority[i] > u'9') return 80;
    port = port * 10 + (authority[i] - u'0');
    if (port > 65535) return 80;
  }
  return Word(port);
}

TZCLAuthDialog::TZCLAuthDialog(TComponent* AOwner) : TZCLForm(AOwner) {}

void TZCLAuthDialog::Initialize() {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(ScaleByDPI(512, GetCurrentPPI()));
  SetClientHeight(ScaleByDPI(160, GetCurrentPPI()));
  FURLEdit = Create<TZCLEdit>(this);
  FURLEdit->SetAlign(alBottom);
  FURLEdit->SetAlignWithMargins(true);
  FURLEdit->GetMargins()->SetAll(12);
  FURLEdit->SetReadOnly(true);
  FURLEdit->SetVisible(false);
  FURLEdit->SetParent(this);
  FServer = new TAuthServer(PortOfAddress(ZCLAuthLoopbackAddress),
                            TAuthRequestHandler(this, &TZCLAuthDialog::HandleRequest), ZCLAuthRedirectURL);
}

void TZCLAuthDialog::BeforeDestruction() {
  // The listener stops first, so that it cannot queue anything after the queue was cleared.
  Free(FServer);
  FServer = nullptr;
  // OpenURL and Accepted are queued under this dialog; a call left in the queue would run on a
  // destroyed object.
  TZCLMainThread::RemoveQueuedFor(this);
  inherited::BeforeDestruction();
}

bool TZCLAuthDialog::Execute(HWND OwnerWindow, TZCLAuthRequestHandler Handler, TZCLAuthGetURL GetURL,
                             const String& Caption, const String& Message) {
  return ExecuteDialog<TZCLAuthDialog>(
      OwnerWindow,
      [&](TZCLAuthDialog* Dialog) {
        // Both callbacks are in place before Initialize creates the listener, whose thread may
        // call HandleRequest from then on.
        Dialog->FHandler = std::move(Handler);
        Dialog->FGetURL = std::move(GetURL);
        Dialog->Initialize();
        Dialog->SetCaption(Caption.empty() ? ZCLAuthDialogCaption : ZCLAuthDialogCaption + u" - " + Caption);
        Dialog->FMessage = Message.empty() ? ZCLAuthDialogMessage : Message;
      },
      [](TZCLAuthDialog*, bool) {});
}

void TZCLAuthDialog::DoShow() {
  inherited::DoShow();
  TZCLMainThread::Queue(TThreadMethod(this, &TZCLAuthDialog::OpenURL), this);
}

void TZCLAuthDialog::OpenURL() {
  // Paints the waiting message now, before fetching the address and starting the browser hold up
  // the UI thread.
  Update();
  const String url = FGetURL ? FGetURL() : String();
  FURLEdit->SetText(url);
  ShellOpenURL(url);
}

void TZCLAuthDialog::HandleRequest(const String& Request) {
  if (FAccepted.load(std::memory_order_acquire)) return;
  // An exception leaves here before FAccepted is set, so the next request gets another try.
  if (FHandler) FHandler(Request);
  // The modal result belongs to the UI thread: it is set there, which also wakes the loop.
  if (!FAccepted.exchange(true, std::memory_order_acq_rel))
    TZCLMainThread::Queue(TThreadMethod(this, &TZCLAuthDialog::Accepted), this);
}

void TZCLAuthDialog::Accepted() { SetModalResult(mrOk); }

void TZCLAuthDialog::DblClick() {
  inherited::DblClick();
  FURLEdit->SetVisible(true);
}

void TZCLAuthDialog::PaintWindow(HDC DC) {
  inherited::PaintWindow(DC);
  const HFONT oldFont = SelectObject(DC, GetFont()->GetHandle());
  SetTextColor(DC, ColorToRGB(GetStyle()->GetColorText()->GetAsColor()));
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  TRect area = GetClientRect();
  const Integer margin = ScaleByDPI(12, GetCurrentPPI());
  area.Inflate(-margin, -margin);
  if (FURLEdit && FURLEdit->GetVisible()) area.Bottom = FURLEdit->GetTop() - margin;
  // Word-wrapped text centred vertically: measured first, then drawn at its place.
  TRect measured = area;
  DrawText(DC, FMessage, &measured, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
  TRect r = area;
  // At 96 DPI the 160 high client area leaves 136 between the margins; a text 60 high then starts
  // at 12 + (136 - 60) / 2 = 50.
  r.Top = area.Top + (area.Height() - measured.Height()) / 2;
  DrawText(DC, FMessage, &r, DT_LEFT | DT_WORDBREAK);
  SetBkMode(DC, oldMode);
  SelectObject(DC, oldFont);
}
