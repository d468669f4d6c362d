/*
 * Rebuilds the result grid's columns from the fields of the opened query and writes the grid to a
 * file. The rebuild picks a column class by each visible field's kind and data type, and the
 * export then works on the grid as it stands. The grid is reached by a cast that gives null for a
 * control of another class.
 */
#include "dbgrid/dxDBGrid.h"
#include "dbgrid/dxGrClms.h"
#include "querybuilder/ufrmVekORAQB.h"

TdxDBGrid* TfrmVekORAQB::ResultGrid() const { return dynamic_cast<TdxDBGrid*>(ResQBGrid); }

std::vector<String> TfrmVekORAQB::ResultColumns() const {
  std::vector<String> r;
  TdxDBGrid* grid = ResultGrid();
  // A null grid ends the loop at once and gives an empty list.
  for (Integer i = 0; grid && i < grid->ColumnCount(); ++i) {
    auto* c = dynamic_cast<TdxDBTreeListColumn*>(grid->Columns(i));
    r.push_back(grid->Columns(i)->ClassName() + " " + (c ? c->FieldName() : String()));
  }
  return r;
}

void TfrmVekORAQB::SaveResults(const String& fileName, bool html) {
  if (html) ResultGrid()->SaveToHTML(fileName, true);
  else ResultGrid()->SaveToXLS(fileName, true);
}

void TfrmVekORAQB::BuildResultColumns() {
  TdxDBGrid* grid = ResultGrid();
  grid->BeginUpdate();
  try {
    grid->DestroyColumns();
    grid->DataSource()->SetDataSet(qQBResQuery);
    for (Integer i = 0; i < qQBResQuery->FieldCount(); ++i) {
      TField* f = qQBResQuery->Fields()->Fields(i);
      // A hidden field gets no column, so column and field indexes can differ.
      if (!f->Visible()) continue;
      TClass kind;
      // Asked before the data type, because a lookup field has one too and would be taken for a
      // plain field.
      if (f->FieldKind() == fkLookup) {
        kind = TdxDBGridLookupColumn::StaticClass();
      } else {
        switch (f->DataType()) {
          case ftBoolean: kind = TdxDBGridCheckColumn::StaticClass(); break;
          case ftDate:
          case ftDateTime: kind = TdxDBGridDateColumn::StaticClass(); break;
          case ftBytes:
          case ftVarBytes:
          case ftBlob:
          case ftMemo:
          case ftGraphic:
          case ftFmtMemo:
          case ftParadoxOle:
          case ftDBaseOle: kind = TdxDBGridBlobColumn::StaticClass(); break;
          case ftTypedBinary: kind = TdxDBGridButtonColumn::StaticClass(); break;
          default: kind = TdxDBGridMaskColumn::StaticClass(); break;
        }
      }
      auto* column = dynamic_cast<TdxDBTreeListColumn*>(grid->CreateColumn(kind));
      if (column) column->SetFieldName(f->FieldName());
    }
  } catch (...) {
    // Pairs with BeginUpdate on the failing path as well; otherwise the grid would stay locked
    // against updates.
    grid->EndUpdate();
    throw;
  }
  grid->EndUpdate();
}

void RegisterQBResultGridClasses() {
  RegisterGridColumnKinds();
  RegisterClasses({TdxDBGrid::StaticClass()});
}
