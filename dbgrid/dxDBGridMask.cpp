// The mask column of the database grid and its editor.
#include "dbgrid/dxDBGrid.h"

IMPLEMENT_CLASS(TdxDBTreeListMaskColumn, p) {
  using T = TdxDBTreeListMaskColumn;
  p.Prop("EditMask", &T::EditMask, &T::SetEditMask).Stored(&T::IsEditMaskStored);
}

IMPLEMENT_CLASS(TdxDBGridMaskColumn, p) { PublishDBGridColumnProps(p); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListMaskEdit, p) {}

String TdxDBTreeListMaskColumn::EditMask() const {
  // An assigned mask wins even when it is empty, so a column can blank out its field's mask.
  // Without an assignment the field decides, and without a field the mask is empty.
  if (FEditMaskAssigned) return FEditMask;
  return Field() ? Field()->EditMask() : String();
}

void TdxDBTreeListMaskColumn::SetEditMask(const String& value) {
  // The test is against the mask in effect, so setting the very mask the field supplies leaves
  // FEditMaskAssigned false and the column goes on following its field.
  if (value == EditMask()) return;
  FEditMask = value;
  FEditMaskAssigned = true;
}

bool TdxDBTreeListMaskColumn::IsEditMaskStored() const {
  return FEditMaskAssigned && FEditMask != (Field() ? Field()->EditMask() : String());
}

void TdxDBTreeListMaskColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  FEditMask.clear();
  FEditMaskAssigned = false;
}

void TdxDBTreeListMaskColumn::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TdxDBTreeListMaskColumn*>(source);
  if (!column) {
    TdxDBTreeListColumn::Assign(source);
    return;
  }
  auto copy = [&] {
    TdxDBTreeListColumn::Assign(source);
    // A source that follows its field's mask makes this column follow its own field's.
    FEditMask = column->FEditMask;
    FEditMaskAssigned = column->FEditMaskAssigned;
  };
  if (TCustomdxDBTreeListControl* grid = Grid()) grid->Updating(copy);
  else copy();
}

TClass TdxDBTreeListMaskColumn::GetEditorClass() { return TdxInplaceDBTreeListMaskEdit::StaticClass(); }

String TdxInplaceDBTreeListMaskEdit::GetEditMask() {
  String mask = TdxInplaceMaskEdit::GetEditMask();
  if (auto* tree = dynamic_cast<TCustomdxTreeListControl*>(Container())) {
    auto* column = dynamic_cast<TdxDBTreeListMaskColumn*>(tree->Columns(tree->GetAbsoluteColumnIndex(tree->EditedColumn())));
    // EditMask() already falls back to the field, so this covers both the column's own mask and
    // the field's. When both come out empty, the inherited mask stands.
    if (column && !column->EditMask().empty()) mask = column->EditMask();
  }
  return mask;
}
