// Export of the database grid to a file: the driver that decides which rows
// are written and in which order, and its two writers, a BIFF4 worksheet
// (".xls") and an HTML 3.2 page (".htm").
#pragma once

#include "dbgrid/dxDBGrid.h"
#include "platform/Classes.h"

#include <array>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------
// The driver. A writer overrides the five writer operations; an exporter is
// made for one export and freed after it.
class TdxDBGridExport : public TObject {
  DECLARE_CLASS(TdxDBGridExport, TObject)
  TdxDBGridExport() = default;

  String FileName;
  TCustomdxDBGrid* Grid = nullptr;
  bool SaveAll = true;
  Integer CurrentRow = 0;
  // A TSafeFileStream: the file is put in place only once the export is whole.
  TFileStream* Stream = nullptr;

  // Writer operations, in their order.
  virtual void WriteHeader() {}
  virtual void WriteEnd() {}
  virtual void WriteBandAndHeaderRows() {}
  virtual void WriteFooter() {}
  // One row and the row footers below it; nullptr: the dataset's current record.
  virtual void WriteNode(TdxTreeListNode* Node) {}
  // Writes the file beside the old one and puts it in place when the export succeeded; on a failure
  // the old file stays as it was, and the error says the export was abandoned. The stream is freed
  // whatever happens.
  virtual void SaveToFile();
  virtual void ExportGrid();
  // Raises when the writer's format cannot hold the grid; runs before the file is opened.
  virtual void CheckGrid() {}
  // Raises when rows already known do not fit the format; runs before the first byte is written,
  // with the dataset's controls disabled and its position put back afterwards. Rows a dataset walk
  // has yet to fetch are checked as they are written.
  virtual void CheckRows() {}

  // The rows of load-all mode or the selected nodes, in tree order.
  void CollectNodes(std::vector<TdxTreeListNode*>& List);
  static Integer CompareNodePointers(TdxTreeListNode* A, TdxTreeListNode* B);
  static Integer CompareTreeOrder(TdxTreeListNode* A, TdxTreeListNode* B);

protected:
  // Absolute indexes of the shown columns in band, header-row, position order.
  std::vector<Integer> ShownColumns() const;
  // Column positions of a visible band, summed over its header rows.
  Integer BandPositionCount(Integer visibleBand) const;
  Integer GroupCount() const { return Grid->GroupColumnCount(); }
  // The node's text for the grouped column of its level.
  String GroupText(TdxTreeListNode* Node) const;
  // The column's field when it has a field name and a bound field.
  TField* ColumnField(Integer column) const;
  // A field's text as exported: a memo's own text, else its display text
  // (other blobs keep their "(BLOB)" names).
  static String FieldText(TField* field);
  static bool IsMemoField(TField* field);
  // The text of a row's cell: a loaded row's own text, but a memo's read from
  // its record (a row keeps only what the cell shows of it); the dataset's
  // current record's for nullptr.
  String CellText(TdxTreeListNode* Node, Integer column, TField* field);
  // SaveToFile's work: the checks, the file beside the old one, the rows, the commit.
  void WriteWholeFile();
  // Writes to the file through a small buffer that SaveToFile empties.
  void WriteBytes(const void* Data, size_t Count);
  void Flush();

  // Writes every record of the dataset, from the first, telling the grid's OnExportProgress.
  void WalkRows(TDataSet* ds);
  // Every row, or only the selected ones when there are any and SaveAll is off.
  bool ExportsAll() const { return SaveAll || Grid->GetSelectedCount() == 0; }

private:
  String FBuffer;
  // The bookmark of the loaded row the dataset was last moved to.
  String FRecordOf;
  bool MoveToRecordOf(TdxTreeListNode* Node);
  void AddNodeWithChildren(std::vector<TdxTreeListNode*>& List, TdxTreeListNode* Node);
  void AddParents(std::vector<TdxTreeListNode*>& List, TdxTreeListNode* Node);
  void AddSelectedNode(std::vector<TdxTreeListNode*>& List, TdxTreeListNode* Node);
};

// ---------------------------------------------------------------------------
// One BIFF4 worksheet: indent columns for the groups, the band and header
// rows, the rows with group rows and row footers, and a footer of formulas.
class TdxDBGridExportExcel : public TdxDBGridExport {
  DECLARE_CLASS(TdxDBGridExportExcel, TdxDBGridExport)
  TdxDBGridExportExcel() = default;

  std::array<Integer, 256> ExportColumns{};
  Integer ExportColumnCount = 0;

  void WriteHeader() override;
  void WriteEnd() override;
  void WriteBandAndHeaderRows() override;
  void WriteFooter() override;
  void WriteNode(TdxTreeListNode* Node) override;
  void CheckGrid() override;
  // Counts the loaded nodes or the selected records against the sheet's rows.
  void CheckRows() override;
  // The first export column bound to each field name, upper-cased as AnsiCompareText compares them.
  std::unordered_map<String, Integer> ExportColumnsByField() const;

private:
  // How a cell of a column's field is read, worked out once per export: a number or a text straight
  // from the record where the field's class reads it so (its display text with no event or format),
  // else through the field's AsInteger, AsFloat or display text.
  enum class TCellRead : Byte { None, Int32, Int16, UInt16, Integer, Double, Float, Text, DateTime, Label };
  struct TColumnPlan {
    TField* Field = nullptr;
    TCellRead Read = TCellRead::None;
  };
  // A string field's bytes read from a record that does not hold them in place.
  using TTextRoom = std::array<char, 257>;
  static TCellRead CellReadOf(TField* Field);
  // A cell of the dataset's current record.
  void WriteRecordCell(const TColumnPlan& Plan, Integer Col, Word XF);
  void Record(Word Type, const String& Data);
  void WriteBlank(Integer Col, Word XF);
  void WriteLabel(Integer Col, Word XF, const String& Text);
  void WriteLabel(Integer Col, Word XF, const char* Text, size_t Size);
  void WriteNumber(Integer Col, Word XF, double Value);
  void WriteInteger(Integer Col, Word XF, Int64 Value);
  void WriteFont(TFont* Font, Word ColorIndex);
  void WriteCell(TdxTreeListNode* Node, Integer Index);
  void CheckRow() const;
  // What the footer's formulas would compute over a sheet column's cells below the titles.
  struct TFooterTally {
    long double Sum = 0;
    double Min = 0, Max = 0;
    Int64 Numbers = 0, Filled = 0;
  };
  // A cell written in Col: a number, or a text (nullptr).
  void Tally(Integer Col, const double* Number);
  std::vector<TColumnPlan> FPlans;
  std::vector<TFooterTally> FTallies;
  Integer FTallyFrom = 0;
};

// ---------------------------------------------------------------------------
// One HTML 3.2 page holding a table in the grid's colours and fonts.
class TdxDBGridExportHTML : public TdxDBGridExport {
  DECLARE_CLASS(TdxDBGridExportHTML, TdxDBGridExport)
  TdxDBGridExportHTML() = default;

  void WriteHeader() override;
  void WriteEnd() override;
  void WriteBandAndHeaderRows() override;
  void WriteFooter() override;
  void WriteNode(TdxTreeListNode* Node) override;

  void WriteText(const String& S);
  // S and CR LF.
  void WriteLine(const String& S);
  static void FontStyleTags(TFont* Font, String& Open, String& Close);
  static String AlignmentName(TAlignment Alignment);
  // "&", "<", ">" and the double quote as entities, CR and LF as character references.
  static String Escape(const String& S);
  // The font's name as a style's font family.
  static String FontFamily(TFont* Font);

private:
  // The escaped text in the font's style tags; "&nbsp;" for an empty text.
  static String Styled(TFont* Font, const String& Text);
  static String Hex(TColor Color);
  String IndentCell(TColor Color) const;
  // What every data row repeats, per shown column, worked out once.
  struct DataCell {
    Integer Column = -1;
    TField* Field = nullptr;
    String Open, StyleOpen, StyleClose;
  };
  void PrepareCells();
  bool FPrepared = false;
  std::vector<DataCell> FCells;
};

// Write the grid to a worksheet or a page; the exporter is freed also on failure.
void SaveToXLS(TCustomdxDBGrid* Grid, const String& FileName, bool SaveAll);
void SaveToHTML(TCustomdxDBGrid* Grid, const String& FileName, bool SaveAll);
