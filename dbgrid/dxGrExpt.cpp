#include "dbgrid/dxGrExpt.h"

#include "platform/Forms.h"

#include <algorithm>
#include <exception>
#include <memory>

IMPLEMENT_CLASS(TdxDBGridExport, p) {}

// ---------------------------------------------------------------------------
// Shared reading of the grid.

std::vector<Integer> TdxDBGridExport::ShownColumns() const {
  std::vector<Integer> columns;
  for (Integer b = 0; b < Grid->GetVisibleBandCount(); b++)
    for (Integer r = 0; r < Grid->GetBandRowCount(b); r++)
      for (Integer p = 0; p < Grid->GetRowColumnCount(b, r); p++) {
        Integer c = Grid->GetColumnAt(b, r, p);
        if (TdxTreeListColumn* column = Grid->Columns(c); column && column->Visible()) columns.push_back(c);
      }
  return columns;
}

Integer TdxDBGridExport::BandPositionCount(Integer visibleBand) const {
  Integer m = 0;
  for (Integer r = 0; r < Grid->GetBandRowCount(visibleBand); r++) m += Grid->GetRowColumnCount(visibleBand, r);
  return m;
}

String TdxDBGridExport::GroupText(TdxTreeListNode* Node) const {
  TdxDBTreeListColumn* column = Grid->GroupColumns(Node->Level());
  return column ? Node->Strings(column->GetIndex()) : String();
}

TField* TdxDBGridExport::ColumnField(Integer column) const {
  auto* c = dynamic_cast<TdxDBTreeListColumn*>(Grid->Columns(column));
  return c && !c->FieldName().empty() ? c->Field() : nullptr;
}

bool TdxDBGridExport::IsMemoField(TField* field) {
  switch (field->DataType()) {
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return true;
    default: return false;
  }
}

String TdxDBGridExport::FieldText(TField* field) {
  // A memo's display text is only its kind's name, unless a handler gives it one.
  return IsMemoField(field) && !field->OnGetText.Assigned() ? field->AsString() : field->DisplayText();
}

bool TdxDBGridExport::MoveToRecordOf(TdxTreeListNode* Node) {
  auto* row = dynamic_cast<TdxDBGridNode*>(Node);
  if (!row || row->Bookmark.empty()) return false;
  if (row->Bookmark == FRecordOf) return true;
  TDataSet* ds = Grid->DataSource()->DataSet();
  if (!ds->BookmarkValid(row->Bookmark)) return false;
  // The controls are disabled and the driver puts the record back at the end.
  ds->SetBookmark(row->Bookmark);
  FRecordOf = row->Bookmark;
  return true;
}

String TdxDBGridExport::CellText(TdxTreeListNode* Node, Integer column, TField* field) {
  if (!Node) return field ? FieldText(field) : String();
  if (field && IsMemoField(field) && MoveToRecordOf(Node)) return FieldText(field);
  return Node->Strings(column);
}

void TdxDBGridExport::WriteBytes(const void* Data, size_t Count) {
  // Small writes gather in a buffer of fixed size, so that a row is not a system call per cell.
  constexpr size_t BufferSize = 64 * 1024;
  if (FBuffer.size() + Count > BufferSize) Flush();
  if (Count >= BufferSize)
    Stream->WriteBuffer(Data, static_cast<Integer>(Count));
  else
    FBuffer.append(static_cast<const char*>(Data), Count);
}

void TdxDBGridExport::Flush() {
  if (FBuffer.empty()) return;
  // Emptied also after a write error, so that the next flush does not write the same bytes again;
  // its room stays for the next rows.
  try {
    Stream->WriteBuffer(FBuffer.data(), static_cast<Integer>(FBuffer.size()));
  } catch (...) {
    FBuffer.clear();
    throw;
  }
  FBuffer.clear();
}

// ---------------------------------------------------------------------------
// The driver.

void TdxDBGridExport::SaveToFile() {
  // A failed export says so beside its reason (the grid's, the disk's or the database's), and
  // that the user's file of that name is still there.
  const bool existed = FileExists(FileName);
  try {
    WriteWholeFile();
  } catch (const EAbort&) {
    throw;
  } catch (Exception& e) {
    e.SetMessage("The export to " + FileName + " was abandoned" + (existed ? " and the old file kept" : "") + ": " +
                 e.Message());
    throw;
  }
}

void TdxDBGridExport::WriteWholeFile() {
  TBusyCursor busy;
  if (Grid) CheckGrid();
  auto* file = new TSafeFileStream(FileName);
  Stream = file;
  try {
    ExportGrid();
    Flush();
    file->Commit();
  } catch (...) {
    // The new file goes; a file of that name stays as it was.
    FBuffer.clear();
    delete Stream;
    Stream = nullptr;
    throw;
  }
  delete Stream;
  Stream = nullptr;
}

void TdxDBGridExport::ExportGrid() {
  if (!Grid || !Grid->DataSource() || !Grid->DataSource()->DataSet()) return;
  TDataSet* ds = Grid->DataSource()->DataSet();
  const bool all = ExportsAll();
  // The dataset and the grid are put back as they were, also when writing failed; the file is
  // ended once its header is out.
  Grid->WalkDataSet([&] {
    bool headerWritten = false;
    try {
      CheckRows();
      WriteHeader();
      headerWritten = true;
      CurrentRow = 0;
      WriteBandAndHeaderRows();
      if (Grid->IsGridMode() || (Grid->IsPartialLoadMode() && all)) {
        if (all) {
          WalkRows(ds);
        } else {
          for (Integer i = 0; i < Grid->GetSelectedCount(); i++) {
            ds->SetBookmark(Grid->SelectedBookmark(i));
            WriteNode(nullptr);
            CurrentRow++;
          }
        }
      } else {
        std::vector<TdxTreeListNode*> list;
        CollectNodes(list);
        for (TdxTreeListNode* node : list) {
          WriteNode(node);
          CurrentRow++;
        }
      }
      WriteFooter();
    } catch (...) {
      if (headerWritten) try {
          WriteEnd();
        } catch (...) {
        }
      throw;
    }
    WriteEnd();
  });
}

void TdxDBGridExport::WalkRows(TDataSet* ds) {
  // A grid-mode dataset holds only the records the grid showed: the walk fetches the rest, so the
  // grid is told how far it has come, and that it ended, whole or not.
  constexpr Integer Step = 1000;
  Integer rows = 0;
  auto tell = [&](bool done) {
    if (Grid->OnExportProgress.Assigned()) Grid->OnExportProgress(Grid, rows, done);
  };
  try {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      WriteNode(nullptr);
      CurrentRow++;
      if (++rows % Step == 0) tell(false);
    }
  } catch (...) {
    tell(true);
    throw;
  }
  tell(true);
}

void TdxDBGridExport::CollectNodes(std::vector<TdxTreeListNode*>& List) {
  List.clear();
  if (ExportsAll()) {
    for (Integer i = 0; i < Grid->Count(); i++) AddNodeWithChildren(List, Grid->Items(i));
    return;
  }
  for (Integer i = 0; i < Grid->GetSelectedCount(); i++)
    if (TdxTreeListNode* node = Grid->GetSelectedItem(i)) AddSelectedNode(List, node);
  std::sort(List.begin(), List.end(), [](auto* a, auto* b) { return CompareNodePointers(a, b) < 0; });
  List.erase(std::unique(List.begin(), List.end()), List.end());
  std::sort(List.begin(), List.end(), [](auto* a, auto* b) { return CompareTreeOrder(a, b) < 0; });
}

void TdxDBGridExport::AddNodeWithChildren(std::vector<TdxTreeListNode*>& List, TdxTreeListNode* Node) {
  List.push_back(Node);
  if (Node->HasChildren())
    for (Integer i = 0; i < Node->Count(); i++) AddNodeWithChildren(List, Node->Items(i));
}

void TdxDBGridExport::AddParents(std::vector<TdxTreeListNode*>& List, TdxTreeListNode* Node) {
  // Stops at the first ancestor already listed: its own ancestors are listed too.
  while (Node && std::find(List.begin(), List.end(), Node) == List.end()) {
    List.push_back(Node);
    Node = Node->Parent();
  }
}

void TdxDBGridExport::AddSelectedNode(std::vector<TdxTreeListNode*>& List, TdxTreeListNode* Node) {
  List.push_back(Node);
  AddParents(List, Node->Parent());
  if (Node->HasChildren())
    for (Integer i = 0; i < Node->Count(); i++) AddNodeWithChildren(List, Node->Items(i));
}

Integer TdxDBGridExport::CompareNodePointers(TdxTreeListNode* A, TdxTreeListNode* B) { return ComparePointers(A, B); }

Integer TdxDBGridExport::CompareTreeOrder(TdxTreeListNode* A, TdxTreeListNode* B) {
  return CompareNodePositions(A, B);
}

// ---------------------------------------------------------------------------
// Entry points.

namespace {

template <class E>
void SaveWith(TCustomdxDBGrid* grid, const String& fileName, bool saveAll) {
  std::unique_ptr<E> exporter(new E());
  exporter->FileName = fileName;
  exporter->Grid = grid;
  exporter->SaveAll = saveAll;
  exporter->SaveToFile();
}

}  // namespace

void SaveToXLS(TCustomdxDBGrid* Grid, const String& FileName, bool SaveAll) {
  SaveWith<TdxDBGridExportExcel>(Grid, FileName, SaveAll);
}

void SaveToHTML(TCustomdxDBGrid* Grid, const String& FileName, bool SaveAll) {
  SaveWith<TdxDBGridExportHTML>(Grid, FileName, SaveAll);
}

void TCustomdxDBGrid::SaveToXLS(const String& fileName, bool saveAll) { ::SaveToXLS(this, fileName, saveAll); }

void TCustomdxDBGrid::SaveToHTML(const String& fileName, bool saveAll) { ::SaveToHTML(this, fileName, saveAll); }
