#pragma once
// The about box: program name, version, links to the licence and the change history, and the
// credits scrolling through a banner. The editor shows TZEPHSEAboutForm, modal and ownerless.

#include <functional>

#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/core/ZEPH.Core.Forward.h"

// Lines scrolling upwards (downwards while Shift is held), wrapping round; "+" lines are bullets,
// the others headings in bold, fading out towards both edges. Space pauses; the pointer drags the
// text. The style's first content colour is the background, its text colours draw text and bullets.
class TZEPHAboutBanner : public TZCLContainer {
  ZCL_CLASS(TZEPHAboutBanner, TZCLContainer)
 public:
  explicit TZEPHAboutBanner(TComponent* AOwner);
  ~TZEPHAboutBanner() override;
  static void DeclareProperties(TClassDeclaration<TZEPHAboutBanner>& D);
  TZCLStyleContent* GetStyle() const { return static_cast<TZCLStyleContent*>(TZCLContainer::GetStyle()); }
  void SetStyle(TZCLStyleContent* Value) { TZCLContainer::SetStyle(Value); }
  // The height of each fading edge, at 96 DPI.
  static constexpr Integer FadeHeight = 50;

  // Sets the text, puts it just below the client area and starts scrolling.
  void Start(const String& Text);
  Integer GetScrollPos() const { return FScrollPos; }
  Integer GetLineCount() const;
  Integer GetScaledLineHeight() const { return ScaleValue(FLineHeight); }
  TZCLTimer* GetTimer() const { return FTimer; }

 protected:
  TZCLStyleBackground* CreateStyle() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  void TimerTick(TObject* Sender);

  TZCLStringList* FLines;
  TZCLTimer* FTimer;
  TFont* FBoldFont;
  Integer FLineHeight = 16;
  Integer FScrollPos = 0;
  bool FPressed = false;
  bool FDragging = false;
  TPoint FDragStart;
  Integer FDragStartPos = 0;
};

class TZEPHAboutForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHAboutForm, TZCLLocalizableForm)
 public:
  explicit TZEPHAboutForm(TComponent* AOwner);
  String GetLocalizedSection() override { return u"About"; }
  void LocalizeForm() override;

  virtual String GetHistoryFileName();
  virtual String GetLicenseFileName();

  // The credits: sections of a heading and "+" items, the translators from the languages folder.
  static String BuildCreditsText();

  TZEPHAboutBanner* GetBanner() const { return FBanner; }
  TZCLButton* GetUpdateButton() const { return btnCheckForUpdates; }
  TZCLLabel* GetLicenseLink() const { return L5; }
  TZCLLabel* GetHistoryLink() const { return L6; }
  TZCLLabel* GetWebLink() const { return lbWeb; }
  TZCLLabel* GetAuthorLabel() const { return lbAuthor; }
  TZEPHBackground* GetBackground() const { return Background; }

 protected:
  // Opens the link of a label, or says in a box what could not be opened.
  void LinkClick(TObject* Sender);
  void DoShow() override;

  TZEPHBackground* Background;
  TZCLPanel* Main;
  TZCLLabel *L1, *L2, *lbSupport, *lbAuthor, *lbWindowsVersion, *lbWeb, *L5, *L6;
  TZCLPanel* pnlLinks;
  TZCLButton* B1;
  TZCLButton* btnCheckForUpdates;
  TZCLTimer* Timer;
  TZEPHAboutBanner* FBanner;

 private:
  void TimerTick(TObject* Sender);
  void AuthorClick(TObject* Sender);
  void CheckForUpdatesClick(TObject* Sender);
};

// The update check offered by the about box; none in the editor. True closes the box.
using TZEPHAboutUpdateAction = std::function<bool(TObject* Sender)>;
void SetAboutUpdateAction(TZEPHAboutUpdateAction Action);

// The editor's about box: "Powered By" line and licence and history files by language.
class TZEPHSEAboutForm : public TZEPHAboutForm {
  ZCL_CLASS(TZEPHSEAboutForm, TZEPHAboutForm)
 public:
  explicit TZEPHSEAboutForm(TComponent* AOwner);
  String GetHistoryFileName() override;
  String GetLicenseFileName() override;

  // Creates the box without owner, shows it modally and frees it.
  static void Execute();

  TZCLLabel* GetPoweredByLink() const { return L9; }

 private:
  TZCLLabel *L8, *L9;
};

namespace detail {
void AboutInit();
}  // namespace detail
