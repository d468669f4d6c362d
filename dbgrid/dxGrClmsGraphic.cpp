// The grid's Graphic column kind and its editor.
#include "dbgrid/dxGrClms.h"

#include "treelist/dxTL.h"

// Paints the pictures of a grid column and lets the in-place editor change them. For each cell
// painted, the column loads the node's value into its one FPicture and draws from there. The
// editor takes its settings from the column it serves and falls back to its base class when there
// is none. A changed or cleared picture goes from the editor to AssignPictureToField, which puts
// the dataset into edit mode and writes the field. The graphic class used for loading comes from
// the program, through OnGetGraphicClass.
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

// The column owns both the picture and the toolbar window; the destructor deletes them.
TdxDBTreeListGraphicColumn::TdxDBTreeListGraphicColumn(TComponent* owner)
    : TdxDBTreeListColumn(owner), FPicture(new TPicture()), FPopupToolBar(new TdxPopupToolBarWindow()) {
  SetHeaderMaxLineCount(0);
}

TdxDBTreeListGraphicColumn::~TdxDBTreeListGraphicColumn() {
  delete FPopupToolBar;
  delete FPicture;
}

void TdxDBTreeListGraphicColumn::DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected,
                                                  bool focused, bool newItemRow, String& text, TColor& color,
                                                  TFont* font, TAlignment& alignment, bool& done) {
  TdxDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                        alignment, done);
  // The base call comes first so that a cell it reports as done is not painted over here.
  if (done) return;
  TCustomdxTreeListControl* tree = TreeList();
  // A custom graphic is left to the program: the designer shows none.
  bool designing = FS.CustomGraphic && ComponentState().Contains(csDesigning);
  // FPicture is shared by the whole column, so it has to be reloaded or emptied for each cell;
  // otherwise the picture of the cell painted before would show again.
  if (tree && node && !designing) LoadPicture(FPicture, GetGraphicClass(node), tree->GetNodeValue(node, GetIndex()));
  else FPicture->Assign(nullptr);
  // Pictures stand on the grid's ground; a selection shades them instead.
  canvas->Brush()->SetColor(tree ? tree->Color() : color);
  if (tree && tree->HasCellMargins()) FillCellMargins(this, canvas->Handle(), rect, canvas->Brush()->Handle(), 0);
  // The selection reaches the drawing only as shading, and only while ShadowSelection is on; with
  // it off, a selected picture looks like any other.
  DrawPicture(canvas, rect, FPicture, FS.Stretch, FS.QuickDraw, selected && FS.ShadowSelection, nullptr);
  done = true;
}

// Writes a picture to the bound field, or clears it when given null, as ClearValue does. Without a
// field or a dataset nothing happens.
void TdxDBTreeListGraphicColumn::AssignPictureToField(TPicture* picture) {
  TField* field = Field();
  if (!field || !field->DataSet()) return;
  TPicture* given = picture;
  // The handler works on the local pointer, and what that holds afterwards is saved. Clearing
  // passes null and does not raise the event.
  if (given) OnAssignPicture(this, given);
  // A dataset accepts field changes only in an editing state, so this must come before the save.
  field->DataSet()->Edit();
  SavePictureToBlobField(given, field);
}

void TdxDBTreeListGraphicColumn::SetPopupToolbarPosStored(bool value) {
  FS.PopupToolbarPosStored = value;
  // Turning storage off also forgets the position kept so far, by setting both coordinates to the
  // "no position" mark.
  if (!value) FPopupToolBarPos = TPoint{dxNoToolBarPos, dxNoToolBarPos};
}

// The result stays null unless the handler names a class. Painting asks for the node being drawn,
// the editor for the focused one.
TGraphicClass TdxDBTreeListGraphicColumn::GetGraphicClass(TdxTreeListNode* node) {
  TGraphicClass graphicClass = nullptr;
  OnGetGraphicClass(this, node, graphicClass);
  return graphicClass;
}

void TdxDBTreeListGraphicColumn::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TdxDBTreeListGraphicColumn*>(source);
  // The toolbar is copied aside before dxAssignKind and put back after it, so that call cannot
  // disturb the result. A source of another kind leaves this column with its own toolbar.
  TdxPopupToolBarWindow toolBar;
  toolBar.Assign(column ? column->FPopupToolBar : FPopupToolBar);
  dxAssignKind(this, source, FS);
  FPopupToolBar->Assign(&toolBar);
  // The header line count and the events are taken over only from another graphic column.
  if (!column) return;
  SetHeaderMaxLineCount(column->HeaderMaxLineCount());
  OnCustomClick = column->OnCustomClick;
  OnGetGraphicClass = column->OnGetGraphicClass;
  OnAssignPicture = column->OnAssignPicture;
}

void TdxDBTreeListGraphicColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  // Replaces all settings at once without running their setters. The toolbar and the events are
  // not touched here.
  FS = Settings{};
  SetHeaderMaxLineCount(0);
}

TClass TdxDBTreeListGraphicColumn::GetEditorClass() { return TdxInplaceDBTreeListGraphicEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListGraphicEdit, p) {}

TGraphicClass TdxInplaceDBTreeListGraphicEdit::GetGraphicClass() {
  TdxDBTreeListGraphicColumn* column = Column();
  if (!column) return TdxInplaceGraphicEdit::GetGraphicClass();
  TCustomdxTreeList* tree = column->TreeList();
  // The node may be null here, so a handler of OnGetGraphicClass must be ready for that.
  return column->GetGraphicClass(tree ? tree->FocusedNode() : nullptr);
}

bool TdxInplaceDBTreeListGraphicEdit::GetStretch() {
  TdxDBTreeListGraphicColumn* column = Column();
  return column ? column->Stretch() : TdxInplaceGraphicEdit::GetStretch();
}

Variant TdxInplaceDBTreeListGraphicEdit::GetValue() {
  TdxDBTreeListGraphicColumn* column = Column();
  TCustomdxTreeListControl* tree = column ? column->TreeList() : nullptr;
  // Without a tree or a focused node there is no cell to read, so the base editor's own value is
  // used.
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
  // Without a column the new position is dropped.
  if (TdxDBTreeListGraphicColumn* column = Column()) column->SetPopupToolBarPos(TPoint{x, y});
}

bool TdxInplaceDBTreeListGraphicEdit::GetPopupToolbarPosStored() {
  TdxDBTreeListGraphicColumn* column = Column();
  return column ? column->PopupToolbarPosStored() : TdxInplaceGraphicEdit::GetPopupToolbarPosStored();
}

bool TdxInplaceDBTreeListGraphicEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceGraphicEdit::GetReadOnly(), Column()); }

void TdxInplaceDBTreeListGraphicEdit::AssignPicture(TPicture* picture) {
  if (TdxDBTreeListGraphicColumn* column = Column()) column->AssignPictureToField(picture);
}

void TdxInplaceDBTreeListGraphicEdit::ClearValue() {
  if (TdxDBTreeListGraphicColumn* column = Column()) column->AssignPictureToField(nullptr);
}

bool TdxInplaceDBTreeListGraphicEdit::IsValueEmpty() {
  TdxDBTreeListGraphicColumn* column = Column();
  if (!column) return TdxInplaceGraphicEdit::IsValueEmpty();
  // Emptiness is judged by the field, not by a loaded picture; a column with no field counts as
  // empty.
  return !column->Field() || column->Field()->IsNull();
}
