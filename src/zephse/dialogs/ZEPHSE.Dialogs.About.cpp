/*
 * Builds the about box, the editor's variant of it and the banner that scrolls the credits.
 * Showing a form starts a timer whose first tick hands the credits text to the banner; the
 * banner's own timer then moves a scroll position that dragging also sets and painting reads.
 * Captions and link targets are filled in by LocalizeForm, which asks virtual methods for the
 * licence and history files, so the editor's box changes its links by overriding those two. The
 * update action is shared by all the boxes and must be set before one is constructed for its
 * update button to show.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.About.h"

#include <algorithm>
#include <cstdlib>

#include "os/OS.Environment.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/base/ZCL.Web.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Version.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"

namespace {
TZEPHAboutUpdateAction GUpdateAction;

const Char* const kAuthor = u"The ZEPHSE developers";
const Char* const kWebSite = u"https://www.example.com";
const Char* const kSupportMailbox = u"support@example.com";

// Inserts Suffix between the file name and its extension.
String WithSuffix(const String& FileName, const String& Suffix) {
  // The extension is cut off by its length, dot included, and put back after the suffix:
  // History.txt with "-en" becomes History-en.txt. A name without extension just gets the suffix
  // at its end.
  const String ext = ExtractFileExt(FileName);
  return FileName.substr(0, FileName.size() - ext.size()) + Suffix + ext;
}
}  // namespace

// A box that already exists keeps its button shown or hidden, as the constructor settled it, but a
// click calls whatever action is set at that moment.
void SetAboutUpdateAction(TZEPHAboutUpdateAction Action) { GUpdateAction = std::move(Action); }

// ---- banner --------------------------------------------------------------------------------------

TZEPHAboutBanner::TZEPHAboutBanner(TComponent* AOwner) : TZCLContainer(AOwner) {
  SetBorders({});
  // Without focus the banner would get no key presses, and Space could not pause it.
  SetTabStop(true);
  SetParentFont(true);
  FLines = Create<TZCLStringList>();
  FTimer = Create<TZCLTimer>(this);
  FTimer->SetEnabled(false);
  // One pixel per tick, so at most about 33 pixels a second.
  FTimer->SetInterval(30);
  FTimer->SetOnTimer(TNotifyEvent(this, &TZEPHAboutBanner::TimerTick));
  FBoldFont = Create<TFont>();
}

// The timer is owned by the banner as a component and goes with it; the list and the font have no
// owner and are freed here.
TZEPHAboutBanner::~TZEPHAboutBanner() {
  Free(FBoldFont);
  Free(FLines);
}

void TZEPHAboutBanner::DeclareProperties(TClassDeclaration<TZEPHAboutBanner>& D) {
  D.Property(u"Style", &TZEPHAboutBanner::GetStyle, &TZEPHAboutBanner::SetStyle);
}

// GetStyle casts the inherited style to TZCLStyleContent without a check, so the object made here
// must be of that class or a descendant.
TZCLStyleBackground* TZEPHAboutBanner::CreateStyle() { return Create<TZCLStyleContent>(static_cast<TObject*>(this)); }

Integer TZEPHAboutBanner::GetLineCount() const { return FLines->GetCount(); }

void TZEPHAboutBanner::Start(const String& Text) {
  FLines->SetText(Text);
  // The client height is read once, here, so the banner should have its final size before the
  // call.
  FScrollPos = GetClientHeight();
  FTimer->SetEnabled(true);
  Invalidate();
}

void TZEPHAboutBanner::TimerTick(TObject*) {
  // While the text is dragged the pointer alone sets the position. The timer keeps running, so
  // scrolling goes on from wherever the text is dropped.
  if (FDragging) return;
  // The text wraps once it has left the view completely. With 40 lines of 16 pixels it is 640
  // high: scrolling up, position -641 is past the limit and jumps to the client height, while with
  // Shift a position beyond the client height jumps to -640.
  const Integer textHeight = GetLineCount() * GetScaledLineHeight();
  // The result is negative while the key is down, because its high bit is set.
  if (GetKeyState(VK_SHIFT) < 0) {
    if (FScrollPos > GetClientHeight()) FScrollPos = -textHeight;
    ++FScrollPos;
  } else {
    if (FScrollPos < -textHeight) FScrollPos = GetClientHeight();
    --FScrollPos;
  }
  Repaint();
}

void TZEPHAboutBanner::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_SPACE) {
    // The position is left alone, so a second press resumes where the first one stopped.
    FTimer->SetEnabled(!FTimer->GetEnabled());
    // A zeroed key counts as handled.
    Key = 0;
    return;
  }
  inherited::KeyDown(Key, Shift);
}

void TZEPHAboutBanner::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::Left) return;
  if (CanFocus()) SetFocus();
  // Capture keeps the move and release messages coming when the pointer leaves the banner during a
  // drag.
  SetCapture(GetHandle());
  FPressed = true;
  FDragStart = TPoint(X, Y);
  FDragStartPos = FScrollPos;
}

void TZEPHAboutBanner::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FPressed) return;
  // Until the pointer has moved far enough on either axis this is only a press, and the text keeps
  // scrolling. Once a drag has begun the threshold no longer applies, so the text can be brought
  // back to its starting point.
  if (!FDragging && std::abs(Y - FDragStart.Y) < GetSystemMetrics(SM_CXDRAG) &&
      std::abs(X - FDragStart.X) < GetSystemMetrics(SM_CXDRAG))
    return;
  FDragging = true;
  // Measured from the press and not from the previous move, so no error builds up: pressed at Y
  // 100 with the text at 40, a pointer at Y 130 puts the text at 70.
  FScrollPos = FDragStartPos + (Y - FDragStart.Y);
  Repaint();
}

void TZEPHAboutBanner::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button != TMouseButton::Left) return;
  FPressed = false;
  // From here on TimerTick moves the text again.
  FDragging = false;
  // Released only if the banner still holds it, so that a capture taken by another window
  // meanwhile is not dropped.
  if (GetCapture() == GetHandle()) ReleaseCapture();
}

void TZEPHAboutBanner::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  TZCLStyleContent* style = GetStyle();
  // The alpha is forced to 255, since this colour fills the client area and is the covering end of
  // both gradients.
  const TAlphaColor background = style->GetColorContent1()->GetValue() | 0xFF000000u;
  canvas->GetBrush()->SetColor(TAlphaColorHelper::ToColor(background));
  canvas->FillRect(client);
  // Derived again at each paint, so a change of the control's font reaches the headings too.
  FBoldFont->Assign(GetFont());
  FBoldFont->SetStyle(TFontStyles{fsBold});
  const Integer lineHeight = GetScaledLineHeight();
  // With a clear brush the text is drawn without a filled box behind it; the brush is solid only
  // while a bullet is filled.
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  Integer y = FScrollPos;
  for (Integer i = 0; i < GetLineCount(); ++i, y += lineHeight) {
    // Lines wholly outside the view are skipped, but y still advances in the loop header, so the
    // lines after them keep their places.
    if (y + lineHeight < 0 || y > client.Bottom) continue;
    String line = FLines->GetStrings(i);
    Integer x = 0;
    // An empty line takes the heading branch and draws nothing, yet still uses up a row, which is
    // what separates the sections.
    if (!line.empty() && line[0] == u'+') {
      line.erase(0, 1);
      const Integer bullet = ScaleValue(4);
      // Centres the bullet in a square cell as wide as the line is high: with a line height of 16
      // and a bullet of 4 the offset is 6, the bullet covers 6 to 10 and the text starts at 16.
      const Integer offset = (lineHeight - bullet) / 2;
      canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
      canvas->GetBrush()->SetColor(style->GetColorTextDisabled()->GetAsColor());
      canvas->FillRect(TRect(offset, y + offset, offset + bullet, y + offset + bullet));
      canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
      canvas->GetFont()->Assign(GetFont());
      x = lineHeight;
    } else {
      canvas->GetFont()->Assign(FBoldFont);
    }
    canvas->GetFont()->SetColor(style->GetColorText()->GetAsColor());
    // Centred by the height of a fixed sample, so the offset does not depend on the letters of the
    // line.
    canvas->TextOut(x, y + (lineHeight - canvas->TextHeight(u"Wg")) / 2, line);
  }
  canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  // The text fades in at the bottom edge and out at the top one.
  const Integer fade = std::min(ScaleValue(FadeHeight), client.Height() / 2);
  const TAlphaColor clear = background & 0x00FFFFFFu;
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  // The renderer is shared, so it is tied to this canvas only until EndPaint. The gradients come
  // after the text because they have to cover it.
  render->BeginPaint(canvas);
  render->FillRectangleByGradient(TRect(client.Left, client.Top, client.Right, client.Top + fade), background, clear,
                                  true);
  render->FillRectangleByGradient(TRect(client.Left, client.Bottom - fade, client.Right, client.Bottom), clear,
                                  background, true);
  render->EndPaint();
}

// ---- form ----------------------------------------------------------------------------------------

TZEPHAboutForm::TZEPHAboutForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetUpDialog(this, u"ZEPHAboutForm", u"About", poScreenCenter, 614, 471);
  GetConstraints()->SetMinWidth(620);
  GetConstraints()->SetMinHeight(500);

  Background = PlaceAligned<TZEPHBackground>(this, this, u"Background", 0, 0, 614, 471, alClient);
  Main = PlaceAligned<TZCLPanel>(this, Background, u"Main", 0, 0, 614, 420, alClient);
  L1 = PlaceCaptioned<TZCLLabel>(this, Main, u"L1", 10, 10, 60, 15, u"E-mail:");
  lbSupport = PlaceControl<TZCLLabel>(this, Main, u"lbSupport", 80, 10, 200, 15);
  lbSupport->SetCursor(crHandPoint);
  lbSupport->OnClick = TNotifyEvent(this, &TZEPHAboutForm::LinkClick);
  L2 = PlaceCaptioned<TZCLLabel>(this, Main, u"L2", 10, 28, 60, 15, u"Author:");
  L2->GetFont()->SetStyle(TFontStyles{fsBold});
  lbAuthor = PlaceControl<TZCLLabel>(this, Main, u"lbAuthor", 80, 28, 240, 15);
  lbAuthor->GetFont()->SetStyle(TFontStyles{fsBold});
  // Both events go to one counter, so that the second press of a quick pair counts as well.
  lbAuthor->OnClick = TNotifyEvent(this, &TZEPHAboutForm::AuthorClick);
  lbAuthor->OnDblClick = TNotifyEvent(this, &TZEPHAboutForm::AuthorClick);
  // The system's name and release run long on Linux: the line keeps to the panel's right margin
  // (also as the box widens) and wraps onto a second line rather than running past the edge.
  lbWindowsVersion = PlaceControl<TZCLLabel>(this, Main, u"lbWindowsVersion", 330, 10,
                                             Main->GetClientWidth() - 10 - 330, 30, TAnchors{akLeft, akTop, akRight});
  lbWindowsVersion->SetAlignment(taRightJustify);
  lbWindowsVersion->SetAlignmentVert(taAlignTop);
  lbWindowsVersion->GetStyle()->SetWordWrap(true);
  lbWindowsVersion->SetEnabled(false);
  // Eight tenths of the form's font height in whole numbers: -15 becomes -12.
  lbWindowsVersion->GetFont()->SetHeight(GetFont()->GetHeight() * 8 / 10);
  pnlLinks = PlaceAligned<TZCLPanel>(this, Main, u"pnlLinks", 0, 396, 614, 24, alBottom);
  lbWeb = PlaceControl<TZCLLabel>(this, pnlLinks, u"lbWeb", 10, 4, 180, 15);
  lbWeb->SetCursor(crHandPoint);
  // Links open through the form so that a failed open is reported, which the label's own
  // asynchronous open would drop.
  lbWeb->OnClick = TNotifyEvent(this, &TZEPHAboutForm::LinkClick);
  L5 = PlaceCaptioned<TZCLLabel>(this, pnlLinks, u"L5", 200, 4, 120, 15, u"License");
  L5->SetCursor(crHandPoint);
  L5->OnClick = TNotifyEvent(this, &TZEPHAboutForm::LinkClick);
  L6 = PlaceCaptioned<TZCLLabel>(this, pnlLinks, u"L6", 330, 4, 120, 15, u"History");
  L6->SetCursor(crHandPoint);
  L6->OnClick = TNotifyEvent(this, &TZEPHAboutForm::LinkClick);

  FBanner = Create<TZEPHAboutBanner>(this);
  FBanner->SetName(u"Banner");
  FBanner->SetParent(Main);
  FBanner->SetAlignWithMargins(true);
  FBanner->GetMargins()->SetLeft(10);
  // Clears the labels above, the lowest of which ends at 43.
  FBanner->GetMargins()->SetTop(48);
  FBanner->GetMargins()->SetRight(10);
  FBanner->GetMargins()->SetBottom(0);
  FBanner->SetAlign(alClient);
  // Paint uses this colour for the background and for both fades, so taking the panel's colour
  // lets the text vanish into its surroundings.
  FBanner->GetStyle()->GetColorContent1()->SetValue(Main->GetStyle()->GetColorContent1()->GetValue());

  B1 = PlaceCaptioned<TZCLButton>(this, Background, u"B1", 504, 436, 100, 25, u"Ok");
  B1->SetDefault(true);
  B1->SetCancel(true);
  B1->SetModalResult(mrOk);
  btnCheckForUpdates = PlaceControl<TZCLButton>(this, Background, u"btnCheckForUpdates", 10, 436, 160, 25);
  btnCheckForUpdates->SetCaption(u"Check for updates");
  btnCheckForUpdates->SetVisible(static_cast<bool>(GUpdateAction));
  btnCheckForUpdates->OnClick = TNotifyEvent(this, &TZEPHAboutForm::CheckForUpdatesClick);
  Background->GetFooterControls()->Add(B1);
  Background->GetFooterControls()->Add(btnCheckForUpdates)->SetAlignment(taLeftJustify);

  Timer = Create<TZCLTimer>(this);
  Timer->SetName(u"Timer");
  Timer->SetEnabled(false);
  Timer->SetOnTimer(TNotifyEvent(this, &TZEPHAboutForm::TimerTick));
}

void TZEPHAboutForm::LocalizeForm() {
  inherited::LocalizeForm();
  btnCheckForUpdates->SetCaption(LangGet(u"Updater", u"B1", btnCheckForUpdates->GetCaption()));
  lbAuthor->SetCaption(kAuthor);
  // A profile beside the program (not per user) is what a portable copy runs on.
  Background->SetDescription(String(u"64-bit") + (CoreIsUserMode() ? u"" : u", Portable") + u" " + CoreBuildDateText());
  Background->SetCaption(CoreVersionText());
  lbWindowsVersion->SetCaption(GetOSVersionText());
  // The licence and history names carry the language: with them as their addresses the two
  // labels are drawn as the links they are.
  L5->SetURL(GetLicenseFileName());
  L6->SetURL(GetHistoryFileName());
  lbWeb->SetCaption(kWebSite);
  lbWeb->SetURL(kWebSite);
  lbSupport->SetCaption(kSupportMailbox);
  // Reads back the caption and description set above, so those have to be set first. The text is
  // encoded because it contains spaces and line breaks.
  const String body = Background->GetCaption() + u"\r\n" + Background->GetDescription() + u"\r\n" + GetOSVersionText();
  lbSupport->SetURL(String(u"mailto:") + kSupportMailbox + u"?subject=ZEPH Skin Editor Support&body=" +
                    zcURLEncode(body));
}

String TZEPHAboutForm::GetHistoryFileName() {
  return zcIncludeTrailingPathDelimiter(GetProgramFolder()) + u"History.txt";
}

String TZEPHAboutForm::GetLicenseFileName() {
  return zcIncludeTrailingPathDelimiter(GetProgramFolder()) + u"License.rtf";
}

void TZEPHAboutForm::DoShow() {
  inherited::DoShow();
  // Gathering the credits reads the language files, so it is left to the first tick and does not
  // hold up this call.
  Timer->SetEnabled(true);
}

void TZEPHAboutForm::TimerTick(TObject*) {
  // Switched off first, so the credits start once per showing instead of again at each interval.
  Timer->SetEnabled(false);
  FBanner->Start(BuildCreditsText());
}

void TZEPHAboutForm::LinkClick(TObject* Sender) {
  // The two file names are asked for afresh instead of being read back from the labels. Any other
  // sender must be a TZCLLabel, as the cast is unchecked.
  const String target = Sender == L5 ? GetLicenseFileName() : Sender == L6 ? GetHistoryFileName()
                                                                           : static_cast<TZCLLabel*>(Sender)->GetURL();
  ZEPHSEOpenDocument(GetHandle(), target);
}

void TZEPHAboutForm::AuthorClick(TObject*) {
  // The tag counts the clicks and is never reset, so the tenth click throws and so does each one
  // after it.
  lbAuthor->SetTag(lbAuthor->GetTag() + 1);
  if (lbAuthor->GetTag() >= 10) throw EInvalidOperation(u"Looks like you messed everything up :-)");
}

void TZEPHAboutForm::CheckForUpdatesClick(TObject* Sender) {
  // The action is tested first because calling an empty std::function throws.
  if (GUpdateAction && GUpdateAction(Sender)) SetModalResult(mrOk);
}

String TZEPHAboutForm::BuildCreditsText() {
  String text;
  auto section = [&](const String& Heading, std::initializer_list<const Char*> Items) {
    text += Heading + u"\r\n";
    // Paint strips the "+" and draws a bullet in its place; lines without it become headings.
    for (const Char* item : Items) text += String(u"+") + item + u"\r\n";
    text += u"\r\n";
  };
  section(u"Author", {kAuthor});
  section(u"Design", {u"The ZEPHSE design group"});
  section(u"Testers", {u"The ZEPHSE test group"});
  section(u"Thanks for help with the skin tools", {u"Everyone who reported faults in the skin tools"});
  section(u"Special Thanks", {u"Our users and translators"});
  section(u"3rd party libraries", {u"ZEPH runtime library", u"ZEPH control library", u"ZEPH skin engine",
                                   u"ZEPH core services", u"ZEPH media framework", u"ZEPH playlist library"});
  text += u"Translations\r\n";
  TZCLStringList* files = Create<TZCLStringList>();
  TZCLStringList* lines = Create<TZCLStringList>();
  LangGetFiles(files);
  for (Integer i = 0; i < files->GetCount(); ++i) {
    TZCLLocalizationInfo info;
    // A language file whose details cannot be read is left out of the list.
    if (LangGetInfo(files->GetStrings(i), info)) lines->Add(u"+" + info.Name + u" - " + info.Author);
  }
  // Every line starts with the same "+", so the order is that of the language names.
  lines->Sort();
  for (Integer i = 0; i < lines->GetCount(); ++i) text += lines->GetStrings(i) + u"\r\n";
  Free(lines);
  Free(files);
  text += u"\r\n";
  // Broken by hand, because the banner draws each line in one piece and does not wrap. Having no
  // "+", these lines appear in bold.
  text +=
      u"The author would like to thank everybody, who made detailed and stimulating\r\n"
      u"commentaries on the work at every stage of its development. But development\r\n"
      u"continues and we are waiting for your new ideas!\r\n\r\n";
  return text;
}

// ---- the editor's box ----------------------------------------------------------------------------

TZEPHSEAboutForm::TZEPHSEAboutForm(TComponent* AOwner) : TZEPHAboutForm(AOwner) {
  SetName(u"ZEPHSEAboutForm");
  SetCaption(String());
  SetClientWidth(625);
  // Leaves a strip under the banner for the "Powered By" row, whose bottom anchors keep it there
  // when the box is resized.
  FBanner->GetMargins()->SetBottom(24);
  L8 = PlaceCaptioned<TZCLLabel>(this, Main, u"L8", 10, 370, 80, 15, u"Powered By");
  L8->GetFont()->SetStyle(TFontStyles{fsBold});
  L8->SetAnchors(TAnchors{akLeft, akBottom});
  L9 = PlaceCaptioned<TZCLLabel>(this, Main, u"L9", 100, 370, 240, 15, u"ZEPH source editor");
  L9->SetAnchors(TAnchors{akLeft, akBottom});
  // The source editor is the project's own component: its page is the project's.
  L9->SetURL(kWebSite);
  L9->OnClick = TNotifyEvent(this, &TZEPHSEAboutForm::LinkClick);
}

String TZEPHSEAboutForm::GetHistoryFileName() {
  // The inherited call supplies the folder and the plain name. Language ID 1049 gives
  // History-ru.txt, any other language History-en.txt.
  return WithSuffix(inherited::GetHistoryFileName(), LangFile()->GetLangId() == 1049 ? u"-ru" : u"-en");
}

String TZEPHSEAboutForm::GetLicenseFileName() {
  return WithSuffix(inherited::GetLicenseFileName(), LangFile()->GetLangId() == 1049 ? u"-ru" : u"-en");
}

void TZEPHSEAboutForm::Execute() {
  // With no owner nothing else would free the form; the holder does so even when ShowModal throws.
  TObjectHolder<TZEPHSEAboutForm> form(Create<TZEPHSEAboutForm>(static_cast<TComponent*>(nullptr)));
  form->ShowModal();
}

namespace detail {
void AboutInit() {
  RegisterPropertiesLazily<TZEPHAboutBanner>();
  RegisterClasses({TZEPHAboutForm::StaticClass(), TZEPHSEAboutForm::StaticClass()});
}
}  // namespace detail
