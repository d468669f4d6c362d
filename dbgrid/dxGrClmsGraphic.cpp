// The grid's Graphic column kind and its editor.
#include "dbgrid/dxGrClms.h"

IMPLEMENT_CLASS(TdxDBTreeListGraphicColumn, p) {
  using T = TdxDBTreeListGraphicColumn;
  p.Prop("CustomGraphic", &T::CustomGraphic, &T::SetCustomGraphic).Default(false);
  p.Prop("HeaderMaxLineCount", &T::HeaderMaxLineCount, &T::SetHeaderMaxLineCount).Default(0);
  p.Prop("PopupToolBar", &T::PopupToolBar, &T::SetPopupToolBar);
  p.Prop("PopupToolbarPosStored", &T::PopupToolbarPosStored, &T::SetPopupToolbarPosStored).Default(true);
  p.Prop("QuickDraw", &T::QuickDraw, &T::SetQuickDraw).Default(false);
  p.Prop("ShadowSelection", &T::ShadowSelection, &T::SetShadowSelection).Default(true);
  p.Prop("Stretch", &T::Stretch, &T::SetStretch).Default(true);
  p.Prop("OnCustomClick", &T::OnCustomClick, &T::OnCustomClick);
  p.Prop("OnGetGraphicClass", &T::OnGetGraphicClass, &T::OnGetGraphicClass);
  p.Prop("OnAssignPicture", &T::OnAssignPicture, &T::OnAssignPicture);
}

IMPLEMENT_CLASS(TdxDBGridGraphicColumn, p) { PublishDBGridColumnProps(p); }

TdxDBTreeListGraphicColumn::TdxDBTreeListGraphicColumn(TComponent* owner)
    : TdxDBTreeListColumn(owner), FPopupToolBar(new TdxPopupToolBarWindow()) {
  SetHeaderMaxLineCount(0);
}

TdxDBTreeListGraphicColumn::~TdxDBTreeListGraphicColumn() { delete FPopupToolBar; }

void TdxDBTreeListGraphicColumn::SetPopupToolbarPosStored(bool value) {
  FS.PopupToolbarPosStored = value;
  if (!value) FPopupToolBarPos = TPoint{dxNoToolBarPos, dxNoToolBarPos};
}

TGraphicClass TdxDBTreeListGraphicColumn::GetGraphicClass(TdxTreeListNode* node) {
  TGraphicClass graphicClass = nullptr;
  OnGetGraphicClass(this, node, graphicClass);
  return graphicClass;
}

void TdxDBTreeListGraphicColumn::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TdxDBTreeListGraphicColumn*>(source);
  TdxPopupToolBarWindow toolBar;
  toolBar.Assign(column ? column->FPopupToolBar : FPopupToolBar);
  dxAssignKind(this, source, FS);
  FPopupToolBar->Assign(&toolBar);
  if (!column) return;
  SetHeaderMaxLineCount(column->HeaderMaxLineCount());
  OnCustomClick = column->OnCustomClick;
  OnGetGraphicClass = column->OnGetGraphicClass;
  OnAssignPicture = column->OnAssignPicture;
}

void TdxDBTreeListGraphicColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  FS = Settings{};
  SetHeaderMaxLineCount(0);
}

TClass TdxDBTreeListGraphicColumn::GetEditorClass() { return TdxInplaceDBTreeListGraphicEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListGraphicEdit, p) {}

TGraphicClass TdxInplaceDBTreeListGraphicEdit::GetGraphicClass() {
  TdxDBTreeListGraphicColumn* column = Column();
  if (!column) return TdxInplaceGraphicEdit::GetGraphicClass();
  TCustomdxTreeList* tree = column->TreeList();
  return column->GetGraphicClass(tree ? tree->FocusedNode() : nullptr);
}

bool TdxInplaceDBTreeListGraphicEdit::GetStretch() {
  TdxDBTreeListGraphicColumn* column = Column();
  return column ? column->Stretch() : TdxInplaceGraphicEdit::GetStretch();
}

Variant TdxInplaceDBTreeListGraphicEdit::GetValue() {
  TdxDBTreeListGraphicColumn* column = Column();
  TCustomdxTreeListControl* tree = column ? column->TreeList() : nullptr;
  if (!tree || !tree->FocusedNode()) return TdxInplaceGraphicEdit::GetValue();
  return tree->GetNodeValue(tree->FocusedNode(), column->GetIndex());
}

void TdxInplaceDBTreeListGraphicEdit::DoCustomClick() {
  if (TdxDBTreeListGraphicColumn* column = Column()) column->OnCustomClick(column);
}

TdxPopupToolBarWindow* TdxInplaceDBTreeListGraphicEdit::GetPopupToolBar() {
  TdxDBTreeListGraphicColumn* column = Column();
  return column ? column->PopupToolBar() : TdxInplaceGraphicEdit::GetPopupToolBar();
}

TPoint TdxInplaceDBTreeListGraphicEdit::GetPopupToolBarPos() {
  TdxDBTreeListGraphicColumn* column = Column();
  return column ? column->PopupToolBarPos() : TdxInplaceGraphicEdit::GetPopupToolBarPos();
}

void TdxInplaceDBTreeListGraphicEdit::SetPopupToolBarPos(Integer x, Integer y) {
  if (TdxDBTreeListGraphicColumn* column = Column()) column->SetPopupToolBarPos(TPoint{x, y});
}

bool TdxInplaceDBTreeListGraphicEdit::GetPopupToolbarPosStored() {
  TdxDBTreeListGraphicColumn* column = Column();
  return column ? column->PopupToolbarPosStored() : TdxInplaceGraphicEdit::GetPopupToolbarPosStored();
}

bool TdxInplaceDBTreeListGraphicEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceGraphicEdit::GetReadOnly(), Column()); }
