#pragma once
// The filter editor: a filter tree shown as rows. A condition row compares one field with one or
// two values; a group row combines the rows indented below it with OR, AND, NOT OR or NOT AND.
// The control loads a filter group into rows and writes the valid rows back.

#include <vector>

#include "zeph/datalibrary/ZDL.Core.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Edit.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Forward.h"

// Posted to the control with a row to free (WM_USER).
constexpr Cardinal ZDL_FILTER_REMOVE_ROW = 0x0400;

class TZDLFilterControlCustomRow : public TObject {
  ZCL_CLASS(TZDLFilterControlCustomRow, TObject)
 public:
  TZDLFilterControlCustomRow(TZDLCustomFilterControl* AControl, TZDLFilterControlGroupRow* AParentGroup);
  ~TZDLFilterControlCustomRow() override;
  // Localizes when the control has a section.
  void AfterConstruction() override;

  virtual void SetTabOrders();
  // The buttons from the right edge; the width left for the editors.
  virtual Integer PlaceButtons(const TRect& Strip);
  virtual void PlaceControls(const TRect& Strip, Integer Width) = 0;
  virtual void InsertAfter(TZDLFilterControlCustomRow* NewRow);
  // Places the row at the top of Rect; returns the bottom of what it placed.
  virtual Integer Place(const TRect& Rect);
  virtual bool IsValid() const;
  virtual void Localize(const String& Section);

  TZCLComboBox* GetCombo() const { return FCombo; }
  TZCLButton* GetButton(Integer Index) const { return FButtons[Index]; }
  TZDLFilterControlGroupRow* GetParentGroup() const { return FParentGroup; }
  TZDLCustomFilterControl* GetControl() const { return FControl; }

 protected:
  void ButtonClick(TObject* Sender);
  TZCLButton* FButtons[3] = {};
  TZCLComboBox* FCombo = nullptr;
  TZDLCustomFilterControl* FControl;
  TZDLFilterControlGroupRow* FParentGroup;

 private:
  friend class TZDLFilterControlGroupRow;
};

class TZDLFilterControlDataRow : public TZDLFilterControlCustomRow {
  ZCL_CLASS(TZDLFilterControlDataRow, TZDLFilterControlCustomRow)
 public:
  TZDLFilterControlDataRow(TZDLCustomFilterControl* AControl, TZDLFilterControlGroupRow* AParentGroup);
  ~TZDLFilterControlDataRow() override;
  void SetTabOrders() override;
  void PlaceControls(const TRect& Strip, Integer Width) override;
  bool IsValid() const override;

  TZCLComboBox* GetFieldCombo() const { return FFieldCombo; }
  TZDLField* GetField() const;
  TZDLFieldFilterOperation GetOperation() const;
  // 0 or 1; nil when the editor is absent.
  TZCLCustomTextEdit* GetValueEditor(Integer Index) const { return FValueEditors[Index]; }
  void SetValueEditor(Integer Index, TZCLCustomTextEdit* Editor);
  // Selects the item and runs its handler, as a user's choice would.
  void SelectField(TZDLField* Field);
  void SelectOperation(TZDLFieldFilterOperation Operation);
  Variant ReadValue(Integer Index);
  void WriteValue(Integer Index, const Variant& Value);

 private:
  void FieldSelected(TObject*);
  void OperationSelected(TObject*);
  TZCLComboBox* FFieldCombo = nullptr;
  TZCLCustomTextEdit* FValueEditors[2] = {};
};

class TZDLFilterControlGroupRow : public TZDLFilterControlCustomRow {
  ZCL_CLASS(TZDLFilterControlGroupRow, TZDLFilterControlCustomRow)
 public:
  TZDLFilterControlGroupRow(TZDLCustomFilterControl* AControl, TZDLFilterControlGroupRow* AParentGroup);
  ~TZDLFilterControlGroupRow() override;
  void PlaceControls(const TRect& Strip, Integer Width) override;
  Integer Place(const TRect& Rect) override;
  void InsertAfter(TZDLFilterControlCustomRow* NewRow) override;
  bool IsValid() const override;
  void Localize(const String& Section) override;

  Integer GetCount() const { return static_cast<Integer>(FRows.size()); }
  TZDLFilterControlCustomRow* GetRow(Integer Index) const { return FRows[static_cast<size_t>(Index)]; }
  TZDLFieldFilterGroupOperation GetOperation() const;
  void SelectOperation(TZDLFieldFilterGroupOperation Operation);
  // Frees every child row.
  void Clear();
  bool Contains(const TZDLFilterControlCustomRow* Row) const;

 private:
  friend class TZDLFilterControlCustomRow;
  void Append(TZDLFilterControlCustomRow* Row) { FRows.push_back(Row); }
  void Insert(Integer Index, TZDLFilterControlCustomRow* Row);
  void Detach(TZDLFilterControlCustomRow* Row);
  std::vector<TZDLFilterControlCustomRow*> FRows;  // owned
};

class TZDLCustomFilterControl : public TZCLCustomControl {
  ZCL_CLASS(TZDLCustomFilterControl, TZCLCustomControl)
  VCL_MESSAGES()
 public:
  explicit TZDLCustomFilterControl(TComponent* AOwner);
  ~TZDLCustomFilterControl() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  virtual void UpdateValueEditors(TZDLFilterControlDataRow*) {}
  virtual void PopulateOperations(TZDLFilterControlDataRow*, TZCLComboBox*) {}
  virtual void PopulateFields(TZCLComboBox*) {}
  virtual void PopulateValues(TZCLComboBox*, TZDLFilterControlDataRow*) {}
  virtual void PopulateGroupOperations(TZCLComboBox*) {}
  void Localize(const String& Section, const String& Name) override;

  void BeginUpdate();
  void EndUpdate();
  void Relayout();
  // 16, 24 or 32-pixel images for the control's DPI.
  void LoadImages();
  // The root's children go at once; any other row is freed when the posted message arrives,
  // and only while it is still in the control.
  void RemoveRow(TZDLFilterControlCustomRow* Row);
  void LoadFilter(TZDLFieldFilterGroup* Group);
  void SaveFilter(TZDLFieldFilterGroup* Group);
  bool ContainsRow(const TZDLFilterControlCustomRow* Row) const;

  TZCLImageList* GetImages() const { return FImages; }
  const String& GetLocalizationSection() const { return FLocalizationSection; }
  TZDLFilterControlGroupRow* GetRootRow() const { return FRootRow; }
  Integer GetImageSize() const { return FImageSize; }

 protected:
  void ChangeScale(Integer M, Integer D, bool IsDpiChange) override;
  void Resize() override;
  void WMRemoveRow(TMessage& Message);

 private:
  void LoadGroup(TZDLFilterControlGroupRow* Row, TZDLFieldFilterGroup* Group);
  void SaveGroup(TZDLFilterControlGroupRow* Row, TZDLFieldFilterGroup* Group);
  TZCLImageList* FImages = nullptr;
  String FLocalizationSection;
  TZDLFilterControlGroupRow* FRootRow = nullptr;
  Integer FUpdateCount = 0;
  Integer FImageSize = 16;
};

struct TZDLFilterControlEditorInfo {
  Byte Editable = 0;
  Byte Numeric = 0;
  Byte InputMask = eimText;
  Byte UseComboBox = 0;
  Byte TwoValues = 0;
};

class TZDLFilterControl : public TZDLCustomFilterControl {
  ZCL_CLASS(TZDLFilterControl, TZDLCustomFilterControl)
 public:
  explicit TZDLFilterControl(TZDLDataProvider* ADataProvider);
  void UpdateValueEditors(TZDLFilterControlDataRow* Row) override;
  void PopulateOperations(TZDLFilterControlDataRow* Row, TZCLComboBox* Combo) override;
  void PopulateFields(TZCLComboBox* Combo) override;
  void PopulateValues(TZCLComboBox* Combo, TZDLFilterControlDataRow* Row) override;
  void PopulateGroupOperations(TZCLComboBox* Combo) override;
  void Localize(const String& Section, const String& Name) override;
  virtual TZDLFilterControlEditorInfo GetEditorInfo(TZDLField* Field, TZDLFieldFilterOperation Operation);

  TZDLDataProvider* GetDataProvider() const { return FDataProvider; }
  String OperationCaptions[11];

 private:
  void ValueComboNeedsItems(TObject* Sender);
  TZDLDataProvider* FDataProvider;
};
