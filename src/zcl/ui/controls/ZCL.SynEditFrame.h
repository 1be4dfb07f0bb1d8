#pragma once
// A skinned frame around a source editor: the frame draws the edit border and shows the skinned
// scroll bars, which mirror the hosted editor's scroll state (the editor reports changes with
// WM_SCROLLUPDATE) and drive it. The editor keeps its own font, with the frame's text colour. The
// editor is not owned; it may be freed at any time.

#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "vcl/VCL.Forward.h"

class TZCLSynEditFrame : public TZCLCustomMemoContainer {
  ZCL_CLASS(TZCLSynEditFrame, TZCLCustomMemoContainer)
 public:
  explicit TZCLSynEditFrame(TComponent* AOwner);
  ~TZCLSynEditFrame() override;
  static void DeclareProperties(TClassDeclaration<TZCLSynEditFrame>& D);

  TCustomSourceEdit* GetSynEdit() const;
  // Takes the editor's own border away, parents it and aligns it to the client area.
  void SetSynEdit(TCustomSourceEdit* Value);
  // The hosted editor's bars; none without an editor or while loading.
  TScrollStyle GetScrollBars() const override;
  void SetScrollBars(TScrollStyle Value) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;
  void UpdateInnerControl() override;
};

void RegisterSynEditFrameClasses();
