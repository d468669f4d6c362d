/*
 * Lets the user draw a query and turns it into Oracle SQL. A TVekOraQBArea holds table boxes and
 * the links between them as child controls and finds them there, not in lists of its own. Ticking
 * a column or dragging it to the grid adds a column to TVekOraQBGrid, whose cells hold output,
 * constraints, sorting and grouping; dropping it on a box's list creates a TVekOraQBLink.
 * GenerateQBSQL reads the grid, the links and the boxes to write the statement. Moving a box or
 * redrawing its list calls RelinkTable, so the links follow.
 */
#include "querybuilder/uVekORAQBLib.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "oracle/OracleData.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Resources.h"
#include "querybuilder/uOraFldProps.h"
#include "querybuilder/uVekORAQBSQLink.h"

// Indexed by a link's LinkOpt, which is the ItemIndex of the options dialog's RadioOpt, so both
// have to keep the same order.
const char* const QBLinkOperators[6] = {"=", "<", ">", "<=", ">=", "<>"};
// Indexed by LinkType. Entry 0 is empty because such a link becomes a WHERE condition and not a
// join.
const char* const QBJoinTexts[4] = {"", " LEFT OUTER JOIN ", " RIGHT OUTER JOIN ", " FULL OUTER JOIN "};

namespace {
// In the order of the grid rows, since the constructor writes entry r into row r.
const char* const kGridHeadings[qbrCount] = {"Field",      "Table", "Alias", "FieldAlias", "FieldType",
                                             "Show",       "Constraint", "Sort", "Function", "Group"};
// Posted to the area by a link's "Unlink" (LParam: the link).
constexpr UINT QBM_REMOVELINK = WM_APP + 0x310;
constexpr TColor kCaptionColor = TColor(0x800000);
constexpr TColor kLinkColor = TColor(0x00FFFF);
}  // namespace

// ===========================================================================
// Field grid

IMPLEMENT_CLASS(TVekOraQBGrid, p) {
  p.Prop("isEmpty", &TVekOraQBGrid::isEmpty, &TVekOraQBGrid::SetIsEmpty).Default(true);
  p.Prop("CurrCol", &TVekOraQBGrid::CurrCol, &TVekOraQBGrid::SetCurrCol).Default(0);
  p.Prop("QBArea", &TVekOraQBGrid::QBArea, &TVekOraQBGrid::SetQBArea);
}

TVekOraQBGrid::TVekOraQBGrid(TComponent* owner) : TStringGrid(owner) {
  SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving});
  // The headings and one blank column. The blank one stays while the grid is empty, and the first
  // AddColumn fills it.
  SetColCount(2);
  SetRowCount(qbrCount);
  SetFixedCols(1);
  SetFixedRows(1);
  for (Integer r = 0; r < qbrCount; ++r) SetCell(0, r, kGridHeadings[r]);
  OnDragOver = TDragOverEvent(this, &TVekOraQBGrid::GridDragOver);
  OnDragDrop = TDragDropEvent(this, &TVekOraQBGrid::GridDragDrop);
}

// FreeNotification makes the area tell this grid when it is destroyed, and Notification then drops
// the pointer. The old area is unsubscribed first, so a change of area leaves no stale
// subscription.
void TVekOraQBGrid::SetQBArea(TVekOraQBArea* v) {
  if (FQBArea == v) return;
  if (FQBArea) FQBArea->RemoveFreeNotification(this);
  FQBArea = v;
  if (v) v->FreeNotification(this);
}

void TVekOraQBGrid::Notification(TComponent* component, TOperation operation) {
  TStringGrid::Notification(component, operation);
  if (operation == opRemove && component == FQBArea) FQBArea = nullptr;
}

// Rows 0 to 9 are all there is: no cell can be selected.
bool TVekOraQBGrid::SelectCell(Integer aCol, Integer aRow) { return aRow > qbrGroup; }

// Returns the column the field ended up in. col is a wish: -1, 0 or anything from the new last
// column on puts the field at the end. With columns 0 to 2 and col 1, the count becomes 4, last is
// 3, and column 3 is moved to 1, which shifts the old 1 and 2 to the right.
Integer TVekOraQBGrid::AddColumn(Integer col, const String& field, const String& alias, const String& table,
                              const String& type) {
  Integer target;
  // The blank column is reused, so the count stays as it is and col does not matter.
  if (FIsEmpty) {
    FIsEmpty = false;
    target = 1;
  } else {
    SetColCount(ColCount() + 1);
    Integer last = ColCount() - 1;
    if (col != -1 && col >= 1 && col < last) {
      MoveColumn(last, col);
      target = col;
    } else {
      target = last;
    }
  }
  SetCell(target, qbrField, field);
  SetCell(target, qbrFieldType, type);
  SetCell(target, qbrTable, table);
  SetCell(target, qbrAlias, alias);
  SetCell(target, qbrShow, "Show");
  SetCell(target, qbrConstraint, "");
  SetCell(target, qbrSort, "");
  SetCell(target, qbrFunction, "");
  SetCell(target, qbrGroup, "");
  return target;
}

// Compares the table name as the box gave it, owner and object, and not the alias. Returns the
// leftmost match, or -1 when there is none.
Integer TVekOraQBGrid::FindColumn(const String& table, const String& field) {
  for (Integer c = 1; c < ColCount(); ++c)
    if (GetCell(c, qbrField) == field && GetCell(c, qbrTable) == table) return c;
  return -1;
}

// Compares the field name alone: the same name from another table counts too, whatever its Show
// cell says.
bool TVekOraQBGrid::FieldShownElsewhere(Integer col) {
  String field = GetCell(col, qbrField);
  for (Integer c = 1; c < ColCount(); ++c)
    if (c != col && GetCell(c, qbrField) == field) return true;
  return false;
}

void TVekOraQBGrid::RemoveColumn(Integer col) {
  // The grid keeps its heading column and at least one other. The last field's column is therefore
  // emptied instead of deleted, and FIsEmpty tells AddColumn to reuse it.
  if (ColCount() < 3) {
    for (Integer r = 0; r < qbrCount; ++r) SetCell(1, r, "");
    FIsEmpty = true;
  } else {
    DeleteColumn(col);
  }
}

void TVekOraQBGrid::RemoveTableColumns(const String& table) {
  // Runs from the right because deleting a column shifts those after it to the left; going up
  // would skip the neighbour of a deleted one.
  for (Integer c = ColCount() - 1; c >= 1; --c)
    if (c < ColCount() && GetCell(c, qbrTable) == table) RemoveColumn(c);
}

void TVekOraQBGrid::GridDragOver(TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; }

void TVekOraQBGrid::GridDragDrop(TObject*, TObject* source, int x, int y) {
  // GridDragOver accepts any source, so the kind is tested here: only the column list of a box can
  // be dropped.
  auto* lbx = dynamic_cast<TVekOraQBLbx*>(source);
  TVekOraQBTable* box = lbx ? lbx->Box() : nullptr;
  if (!box) return;
  Integer i = lbx->ItemIndex();
  if (i < 0 || i >= lbx->Items()->Count()) return;
  // Ticked without the handler: the drop itself places the column.
  lbx->SetChecked(i, true);
  Integer col = -1, row = -1;
  MouseToCell(x, y, col, row);
  if (col == 0) return;
  // An item and its type share an index, because ReadColumns adds them together. A type list that
  // is too short gives an empty type.
  String type = i < box->FldTypes()->Count() ? box->FldTypes()->Strings(i) : String();
  AddColumn(col, lbx->Items()->Strings(i), box->Alias(), box->TableName(), type);
  Invalidate();
}

void TVekOraQBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbRight) EditColumn(x, y);
  TStringGrid::MouseDown(button, shift, x, y);
}

namespace {
// The position of text among a radio group's items; 0 when it is not there.
Integer ItemPosition(TRadioGroup* group, const String& text) {
  Integer i = group->Items()->IndexOf(text);
  return i < 0 ? 0 : i;
}
}  // namespace

void TVekOraQBGrid::EditColumn(Integer x, Integer y) {
  Integer col = -1, row = -1;
  MouseToCell(x, y, col, row);
  // Set before the test below, so after a click beside the fields CurrCol can be 0 or -1.
  FCurrCol = col;
  if (col < 1 || col >= ColCount() || FIsEmpty) return;
  auto* dlg = new TfrmOraFldProps(Application);
  // Application owns the dialog, so without a delete on both paths it would live until the program
  // ends.
  try {
    dlg->edFieldName->SetText(GetCell(col, qbrField));
    dlg->pFieldName->SetCaption(GetCell(col, qbrField));
    dlg->edTableName->SetText(GetCell(col, qbrTable));
    dlg->edTableAlias->SetText(GetCell(col, qbrAlias));
    dlg->edFieldType->SetText(GetCell(col, qbrFieldType));
    dlg->pDataType->SetCaption(GetCell(col, qbrFieldType));
    dlg->edFieldAlias->SetText(GetCell(col, qbrFieldAlias));
    dlg->rgFunction->SetItemIndex(ItemPosition(dlg->rgFunction, GetCell(col, qbrFunction)));
    dlg->cbShowField->SetChecked(!GetCell(col, qbrShow).empty());
    dlg->cbGroupField->SetChecked(!GetCell(col, qbrGroup).empty());
    dlg->rgSort->SetItemIndex(ItemPosition(dlg->rgSort, GetCell(col, qbrSort)));
    dlg->edConstraint->SetText(GetCell(col, qbrConstraint));
    if (dlg->ShowModal() == mrOk) {
      // The reverse of ItemPosition: item 0 and no selection (-1) both become an empty cell, and
      // an empty cell is shown as item 0 again.
      auto chosen = [](TRadioGroup* g) {
        Integer i = g->ItemIndex();
        return i > 0 && i < g->Items()->Count() ? g->Items()->Strings(i) : String();
      };
      SetCell(col, qbrFieldAlias, dlg->edFieldAlias->Text());
      SetCell(col, qbrFunction, chosen(dlg->rgFunction));
      // The word itself matters: GenerateQBSQL compares this cell with "Show", while for Group any
      // text counts.
      SetCell(col, qbrShow, dlg->cbShowField->Checked() ? "Show" : "");
      SetCell(col, qbrGroup, dlg->cbGroupField->Checked() ? "Group" : "");
      SetCell(col, qbrSort, chosen(dlg->rgSort));
      SetCell(col, qbrConstraint, dlg->edConstraint->Text());
    }
  } catch (...) {
    delete dlg;
    throw;
  }
  delete dlg;
}

// ===========================================================================
// SQL generation

namespace {
// Items after a keyword, separated; a line ends once it reaches 71 characters
// and after the last item. Continuation lines start with two blanks.
void QBSection(std::vector<String>& out, String line, const std::vector<String>& items, const String& sep) {
  // Without items nothing is pushed, not even the keyword, so an unused WHERE, GROUP BY or ORDER
  // BY leaves no line behind.
  for (size_t i = 0; i < items.size(); ++i) {
    bool last = i + 1 == items.size();
    line += items[i];
    if (!last) line += sep;
    // The length is tested after an item is added, so a line may run past 71 characters but an
    // item is not split. "SELECT  " has 8 characters; items of 30 and 35 with their separators
    // make 73, and the line ends there.
    if (line.size() >= 71 || last) {
      out.push_back(line);
      line = "  ";
    }
  }
}

// "A.NAME" gives "A"; a cell without a dot is taken whole.
String QBAliasOf(const String& cell) {
  auto dot = cell.find('.');
  return dot == String::npos ? cell : cell.substr(0, dot);
}

// Words Oracle reserves: a column or table spelled like one is only reached in quotes.
const char* const kQBReservedWords[] = {
    "ACCESS",   "ADD",      "ALL",       "ALTER",      "AND",       "ANY",       "AS",        "ASC",
    "AUDIT",    "BETWEEN",  "BY",        "CHAR",       "CHECK",     "CLUSTER",   "COLUMN",    "COMMENT",
    "COMPRESS", "CONNECT",  "CREATE",    "CURRENT",    "DATE",      "DECIMAL",   "DEFAULT",   "DELETE",
    "DESC",     "DISTINCT", "DROP",      "ELSE",       "EXCLUSIVE", "EXISTS",    "FILE",      "FLOAT",
    "FOR",      "FROM",     "GRANT",     "GROUP",      "HAVING",    "IDENTIFIED", "IMMEDIATE", "IN",
    "INCREMENT", "INDEX",   "INITIAL",   "INSERT",     "INTEGER",   "INTERSECT", "INTO",      "IS",
    "LEVEL",    "LIKE",     "LOCK",      "LONG",       "MAXEXTENTS", "MINUS",    "MLSLABEL",  "MODE",
    "MODIFY",   "NOAUDIT",  "NOCOMPRESS", "NOT",       "NOWAIT",    "NULL",      "NUMBER",    "OF",
    "OFFLINE",  "ON",       "ONLINE",    "OPTION",     "OR",        "ORDER",     "PCTFREE",   "PRIOR",
    "PRIVILEGES", "PUBLIC", "RAW",       "RENAME",     "RESOURCE",  "REVOKE",    "ROW",       "ROWID",
    "ROWNUM",   "ROWS",     "SELECT",    "SESSION",    "SET",       "SHARE",     "SIZE",      "SMALLINT",
    "START",    "SUCCESSFUL", "SYNONYM", "SYSDATE",    "TABLE",     "THEN",      "TO",        "TRIGGER",
    "UID",      "UNION",    "UNIQUE",    "UPDATE",     "USER",      "VALIDATE",  "VALUES",    "VARCHAR",
    "VARCHAR2", "VIEW",     "WHENEVER",  "WHERE",      "WITH"};

// Oracle upper-cases a bare name: it reads back as this one only when it is upper case already.
bool QBBareName(const String& name) {
  // EMP_1 passes all the tests. _EMP fails here because its first character is no capital letter,
  // Emp fails at the loop below, and DATE fails at the reserved words.
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')) return false;
  return std::none_of(std::begin(kQBReservedWords), std::end(kQBReservedWords),
                      [&](const char* w) { return name == w; });
}
}  // namespace

// Quotes keep the exact spelling: EMP stays EMP, while Emp becomes "Emp", which Oracle would
// otherwise read as EMP.
String QBSqlName(const String& name) { return QBBareName(name) ? name : "\"" + name + "\""; }

// Owner and object are quoted one by one, since a single pair around both would name one object
// with a dot in it. SCOTT.Emp gives SCOTT."Emp". The first dot splits; later ones belong to the
// object.
String QBSqlTableName(const String& tableName) {
  auto dot = tableName.find('.');
  if (dot == String::npos) return QBSqlName(tableName);
  return QBSqlName(tableName.substr(0, dot)) + "." + QBSqlName(tableName.substr(dot + 1));
}

// Takes off one surrounding pair of quotes. A text of a single quote character is too short to
// hold a pair and stays as it is.
String QBPlainName(const String& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// Turns the SQL spelling back into owner.object. When the owner is quoted, the dot is looked for
// right after its closing quote, so a dot inside the quotes does not split: "A.B".EMP is divided
// before EMP and gives A.B.EMP. A quoted text with no dot after the closing quote is one name.
String QBPlainTableName(const String& text) {
  size_t dot = String::npos;
  if (!text.empty() && text[0] == '"') {
    auto close = text.find('"', 1);
    if (close != String::npos && close + 1 < text.size() && text[close + 1] == '.') dot = close + 1;
  } else {
    dot = text.find('.');
  }
  if (dot == String::npos) return QBPlainName(text);
  return QBPlainName(text.substr(0, dot)) + "." + QBPlainName(text.substr(dot + 1));
}

// Returns false, after a message, when the grid is missing or empty or no column is shown. The
// statement is built in a vector and target is changed only at the end, so on false the caller's
// text is untouched.
bool GenerateQBSQL(TVekOraQBArea* area, TVekOraQBGrid* grid, TStrings* target) {
  if (!grid || grid->isEmpty()) {
    ShowMessage("Columns are not selected.");
    return false;
  }
  auto column = [&](Integer c) {
    // The alias goes in bare, as the aliases from NextAlias are single capital letters; the field
    // name is quoted where it needs it.
    return QBAliasOf(grid->Cell(c, qbrAlias)) + "." + QBSqlName(grid->Cell(c, qbrField));
  };
  std::vector<String> select;
  for (Integer c = 1; c < grid->ColCount(); ++c) {
    // A hidden column is left out of the select list only; its constraint, grouping and sorting
    // are still used below.
    if (grid->Cell(c, qbrShow) != "Show") continue;
    String item = column(c);
    String fn = grid->Cell(c, qbrFunction);
    // A.SAL with the function Sum and the field alias TOTAL becomes SUM(A.SAL) TOTAL.
    if (!fn.empty()) item = UpperCase(fn) + "(" + item + ")";
    String alias = grid->Cell(c, qbrFieldAlias);
    if (!alias.empty()) item += " " + alias;
    select.push_back(item);
  }
  if (select.empty()) {
    ShowMessage("Columns are not selected.");
    return false;
  }
  std::vector<String> out;
  QBSection(out, "SELECT  ", select, ", ");

  std::vector<TVekOraQBLink*> links = area ? area->Links() : std::vector<TVekOraQBLink*>{};
  std::vector<String> joined, joins, plain, where;
  auto operatorOf = [](TVekOraQBLink* l) {
    // LinkOpt comes from a radio group, whose ItemIndex is -1 without a selection. Clamping keeps
    // the index within the six operators, so -1 gives "=".
    return QBLinkOperators[std::clamp<Integer>(l->LinkOpt(), 0, 5)];
  };
  auto condition = [&](TVekOraQBLink* l) {
    // Boxes A and B linked on DEPTNO with LinkOpt 0 give A.DEPTNO=B.DEPTNO.
    return l->Tbl1()->Alias() + "." + QBSqlName(l->FldNam1()) + operatorOf(l) + l->Tbl2()->Alias() + "." +
           QBSqlName(l->FldNam2());
  };
  auto has = [](const std::vector<String>& v, const String& s) { return std::find(v.begin(), v.end(), s) != v.end(); };
  for (TVekOraQBLink* l : links) {
    // Type 0 links wait for the WHERE part, and a link that lacks a box has no names to write.
    if (l->LinkType() <= 0 || !l->Tbl1() || !l->Tbl2()) continue;
    String t1 = QBSqlTableName(l->Tbl1()->TableName()) + " " + l->Tbl1()->Alias();
    String t2 = QBSqlTableName(l->Tbl2()->TableName()) + " " + l->Tbl2()->Alias();
    // joined remembers the tables that the joins name, so the plain list below does not name them
    // again. The alias is part of the entry, which keeps two boxes of the same table apart.
    if (!has(joined, t1)) joined.push_back(t1);
    if (!has(joined, t2)) joined.push_back(t2);
    joins.push_back(t1 + QBJoinTexts[std::min<Integer>(l->LinkType(), 3)] + t2 + " ON " + condition(l));
  }
  if (area)
    for (TVekOraQBTable* t : area->Tables()) {
      String entry = QBSqlTableName(t->TableName()) + " " + t->Alias();
      if (!has(plain, entry) && !has(joined, entry)) plain.push_back(entry);
    }
  String line = "FROM  ";
  // Each join gets a line of its own. Afterwards line holds just the indent, so the plain tables
  // go on below the joins; without joins it still holds FROM.
  for (size_t j = 0; j < joins.size(); ++j) {
    line += joins[j];
    if (j + 1 < joins.size()) line += ", ";
    out.push_back(line);
    line = "  ";
  }
  // The last join line was ended without a comma, so it gets one when plain tables follow.
  if (!joins.empty() && !plain.empty()) out.back() += ", ";
  QBSection(out, line, plain, ", ");

  // Joins already carry their condition after ON; only the plain links add theirs here.
  for (TVekOraQBLink* l : links)
    if (l->LinkType() == 0 && l->Tbl1() && l->Tbl2()) where.push_back(condition(l));
  std::vector<String> group, order;
  for (Integer c = 1; c < grid->ColCount(); ++c) {
    if (!grid->Cell(c, qbrConstraint).empty()) where.push_back(grid->Cell(c, qbrConstraint));
    if (!grid->Cell(c, qbrGroup).empty()) group.push_back(column(c));
    String sort = grid->Cell(c, qbrSort);
    // Only DESC is written out. Any other text in the cell means ascending, which is Oracle's
    // default order.
    if (!sort.empty()) order.push_back(column(c) + (sort == "DESC" ? " DESC" : ""));
  }
  QBSection(out, "WHERE  ", where, " AND ");
  QBSection(out, "GROUP BY  ", group, ", ");
  QBSection(out, "ORDER BY  ", order, ", ");

  target->BeginUpdate();
  target->Clear();
  for (const String& l : out) target->Add(l);
  target->EndUpdate();
  return true;
}

// ===========================================================================
// Area

IMPLEMENT_CLASS(TVekOraQBArea, p) {
  p.Prop("QBGrid", &TVekOraQBArea::QBGrid, &TVekOraQBArea::SetQBGrid);
  p.Prop("QTableFields", &TVekOraQBArea::QTableFields, &TVekOraQBArea::SetQTableFields);
  p.Prop("DatabaseName", &TVekOraQBArea::DatabaseName, &TVekOraQBArea::SetDatabaseName);
  p.Prop("SystemTables", &TVekOraQBArea::SystemTables, &TVekOraQBArea::SetSystemTables).Default(false);
}

TVekOraQBArea::TVekOraQBArea(TComponent* owner) : TScrollBox(owner) {
  OnDragOver = TDragOverEvent(this, &TVekOraQBArea::AreaDragOver);
  OnDragDrop = TDragDropEvent(this, &TVekOraQBArea::AreaDragDrop);
}

// Done here, while the area's members still exist, and not left to the base destructor, so that
// the grid loses the boxes' columns too.
TVekOraQBArea::~TVekOraQBArea() { ClearArea(); }

void TVekOraQBArea::SetQBGrid(TVekOraQBGrid* v) {
  if (FQBGrid == v) return;
  if (FQBGrid) FQBGrid->RemoveFreeNotification(this);
  FQBGrid = v;
  if (v) v->FreeNotification(this);
}

void TVekOraQBArea::SetQTableFields(TDataSet* v) {
  if (FQTableFields == v) return;
  if (FQTableFields) FQTableFields->RemoveFreeNotification(this);
  FQTableFields = v;
  if (v) v->FreeNotification(this);
}

void TVekOraQBArea::Notification(TComponent* component, TOperation operation) {
  TScrollBox::Notification(component, operation);
  // The grid and the query may be destroyed before the area. Their setters asked to be told of it,
  // and clearing the pointers here keeps later calls from using freed objects.
  if (operation != opRemove) return;
  if (component == FQBGrid) FQBGrid = nullptr;
  if (component == FQTableFields) FQTableFields = nullptr;
}

void TVekOraQBArea::AreaDragOver(TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; }
void TVekOraQBArea::AreaDragDrop(TObject*, TObject*, int, int) {}

// Collected from the child controls at each call, so a new or deleted box needs no bookkeeping.
// The vector is a snapshot: it does not change when controls come or go, but its pointers can then
// be stale.
std::vector<TVekOraQBTable*> TVekOraQBArea::Tables() const {
  std::vector<TVekOraQBTable*> r;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* t = dynamic_cast<TVekOraQBTable*>(Controls(i))) r.push_back(t);
  return r;
}

std::vector<TVekOraQBLink*> TVekOraQBArea::Links() const {
  std::vector<TVekOraQBLink*> r;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* l = dynamic_cast<TVekOraQBLink*>(Controls(i))) r.push_back(l);
  return r;
}

// Searches from the last child, so of several boxes with the same table the one that stands last
// is returned; null when there is none.
TVekOraQBTable* TVekOraQBArea::FindTable(const String& tableName) const {
  for (Integer i = ControlCount() - 1; i >= 0; --i)
    if (auto* t = dynamic_cast<TVekOraQBTable*>(Controls(i)))
      if (t->TableName() == tableName) return t;
  return nullptr;
}

// Returns null when a box is missing, an index lies outside its list, or the two columns are
// already linked; showMessage decides whether the user is told of the last case. The new link has
// the area as owner and parent. The columns are marked only once the link is known to be new, so a
// refused one leaves no marks.
TVekOraQBLink* TVekOraQBArea::CreateLink(TVekOraQBTable* tbl1, TVekOraQBTable* tbl2, Integer fldN1, Integer fldN2,
                                         bool showMessage) {
  // An end outside its list would read an item that is not there.
  if (!tbl1 || !tbl2) return nullptr;
  if (fldN1 < 0 || fldN1 >= tbl1->Lbx()->Items()->Count() || fldN2 < 0 || fldN2 >= tbl2->Lbx()->Items()->Count())
    return nullptr;
  auto* link = new TVekOraQBLink(this);
  // Hidden until PlaceLink has set its bounds; otherwise it could show at its initial size in the
  // corner.
  link->SetVisible(false);
  link->SetParent(this);
  link->SetAlias1(tbl1->Alias());
  link->SetAlias2(tbl2->Alias());
  // The boxes and column indexes have to be set before LinkExists, which compares nothing else.
  link->SetTbl1(tbl1);
  link->SetTbl2(tbl2);
  link->SetFldN1(fldN1);
  link->SetFldN2(fldN2);
  link->SetFldNam1(tbl1->Lbx()->Items()->Strings(fldN1));
  link->SetFldNam2(tbl2->Lbx()->Items()->Strings(fldN2));
  // Operator 0 and type 0: a new link is an equality in the WHERE clause until its options are
  // changed.
  link->SetLinkOpt(0);
  link->SetLinkType(0);
  if (LinkExists(link)) {
    // The link is already a child of the area; deleting it also takes it out of Links().
    delete link;
    if (showMessage) ShowMessage("These tables are already linked.");
    return nullptr;
  }
  // Mark 1 makes DrawItem show the column in bold.
  tbl1->Lbx()->SetLinkMark(fldN1, 1);
  tbl2->Lbx()->SetLinkMark(fldN2, 1);
  tbl1->Lbx()->Invalidate();
  tbl2->Lbx()->Invalidate();
  link->OnDragOver = OnDragOver;
  link->OnDragDrop = OnDragDrop;
  PlaceLink(link);
  link->SetVisible(true);
  return link;
}

bool TVekOraQBArea::LinkExists(TVekOraQBLink* link) const {
  for (TVekOraQBLink* other : Links()) {
    if (other == link) continue;
    bool same = other->Tbl1() == link->Tbl1() && other->FldN1() == link->FldN1() && other->Tbl2() == link->Tbl2() &&
                other->FldN2() == link->FldN2();
    bool crossed = other->Tbl1() == link->Tbl2() && other->FldN1() == link->FldN2() &&
                   other->Tbl2() == link->Tbl1() && other->FldN2() == link->FldN1();
    if (same || crossed) return true;
  }
  return false;
}

// Tells whether a link other than exceptLink ends at this column, on either side. RemoveLink uses
// it to decide whether the column keeps its mark.
bool TVekOraQBArea::ColumnStillLinked(TVekOraQBLink* exceptLink, TVekOraQBTable* table, Integer index) const {
  for (TVekOraQBLink* l : Links()) {
    if (l == exceptLink) continue;
    if ((l->Tbl1() == table && l->FldN1() == index) || (l->Tbl2() == table && l->FldN2() == index)) return true;
  }
  return false;
}

// Works out a link's bounds and drawing case from the left edges and widths of both boxes and the
// heights ya and yb of their columns. HorzCase 1 and 4 cross the gap, with box b to the right or
// left of a; 2 and 3 go round the right edges. With la 10, lb 130 and both widths 110, ra is 120
// and the gap is 10, so the link runs from 120 to 130 in case 1.
TQBLinkPlace QBLinkPlacement(bool sameBox, Integer la, Integer wa, Integer lb, Integer wb, Integer ya, Integer yb,
                             Integer horzCase) {
  TQBLinkPlace r;
  r.HorzCase = horzCase;
  Integer ra = la + wa, rb = lb + wb;
  // Boxes this far apart are joined straight across their gap (a narrow gap gets a narrower
  // step); only closer ones are gone round, where the link runs behind a box. New boxes stand
  // 10 pixels apart, so a threshold of 15 would hide the line between any two of them.
  constexpr Integer minGap = 5;
  // A link within one box leaves and returns at its right edge. horzCase passes through unchanged,
  // as DrawLink tests for a single box before it looks at the case.
  if (sameBox) {
    r.X0 = ra, r.X1 = ra + 15;
  } else if (lb <= la) {
    // Without a gap the link starts at the nearer right edge and reaches 15 pixels past the
    // further one. With la 100, lb 50 and widths 110, rb is 160 and ra 210, so it spans 160 to 225
    // in case 3.
    if (rb + minGap <= la) r = {rb, la, 0, 0, 4, 0};
    else if (rb <= ra) r = {rb, ra + 15, 0, 0, 3, 0};
    else r = {ra, rb + 15, 0, 0, 2, 0};
  } else {
    if (ra + minGap <= lb) r = {ra, lb, 0, 0, 1, 0};
    else if (ra > rb) r = {rb, ra + 15, 0, 0, 3, 0};
    else r = {ra, rb + 15, 0, 0, 2, 0};
  }
  // The 7 extra pixels match DrawLink, which draws its ends at 7 and h - 7. With yb 40 and ya 100
  // the bounds run from 33 to 107, the height is 74, and the ends fall on 40 and 100 again. Equal
  // heights count as case 2.
  if (yb <= ya) r.Top = yb - 7, r.Bottom = ya + 7, r.VertCase = 2;
  else r.Top = ya - 7, r.Bottom = yb + 7, r.VertCase = 1;
  return r;
}

void TVekOraQBArea::PlaceLink(TVekOraQBLink* link) {
  TVekOraQBTable* a = link->Tbl1();
  TVekOraQBTable* b = link->Tbl2();
  if (!a || !b) return;
  // Item 0 is the disabled title line that the link's constructor adds first.
  if (link->Popup()->Items()->Count() > 0)
    link->Popup()->Items()->Items(0)->SetCaption(a->TableName() + " :: " + b->TableName());
  TQBLinkPlace pl = QBLinkPlacement(a == b, a->Left(), a->Width(), b->Left(), b->Width(), a->ColumnY(link->FldN1()),
                                     b->ColumnY(link->FldN2()), link->HorzCase());
  link->SetHorzCase(pl.HorzCase);
  link->SetVertCase(pl.VertCase);
  link->SetBounds(pl.X0, pl.Top, pl.X1 - pl.X0, pl.Bottom - pl.Top);
}

// Called after a move or resize and from every drawn list item, so it has to stay cheap and must
// not change the set of links.
void TVekOraQBArea::RelinkTable(TVekOraQBTable* table) {
  for (TVekOraQBLink* l : Links())
    if (l->Tbl1() == table || l->Tbl2() == table) PlaceLink(l);
}

void TVekOraQBArea::RemoveLink(TVekOraQBLink* link) {
  RemoveControl(link);
  auto clear = [&](TVekOraQBTable* t, Integer i) {
    if (!t || ColumnStillLinked(link, t, i)) return;
    t->Lbx()->SetLinkMark(i, 0);
    t->Lbx()->Invalidate();
  };
  clear(link->Tbl1(), link->FldN1());
  clear(link->Tbl2(), link->FldN2());
  delete link;
}

void TVekOraQBArea::UnlinkTable(TVekOraQBTable* table) {
  // RemoveLink changes the child controls, so the loop runs over a copy of the list.
  std::vector<TVekOraQBLink*> links = Links();
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    if ((*it)->Tbl1() == table || (*it)->Tbl2() == table) RemoveLink(*it);
}

void TVekOraQBArea::ClearArea() {
  for (Integer i = ControlCount() - 1; i >= 0; --i) {
    // Deleting a control may take others with it, so the index is checked against the current
    // count.
    if (i >= ControlCount()) continue;
    TControl* c = Controls(i);
    // The grid's columns are found by the table name, which has to be read before the box is
    // deleted.
    if (auto* t = dynamic_cast<TVekOraQBTable*>(c))
      if (FQBGrid) FQBGrid->RemoveTableColumns(t->TableName());
    delete c;
  }
  if (FQBGrid) FQBGrid->Invalidate();
}

// The click comes from a menu that the link owns, so deleting the link at once would free the
// object whose handler is still running. Posting delays the removal until that handler has
// returned.
void TVekOraQBArea::PostRemoveLink(TVekOraQBLink* link) {
  PostMessage(Handle(), QBM_REMOVELINK, 0, LPARAM(link));
}

void TVekOraQBArea::Dispatch(TMessage& message) {
  // The message's pointer is only compared with the links that exist now; it is not used before
  // one of them matches.
  if (message.Msg == QBM_REMOVELINK) {
    // The link may have gone with its box meanwhile.
    for (TVekOraQBLink* l : Links())
      if (LPARAM(l) == message.LParam) {
        RemoveLink(l);
        break;
      }
    return;
  }
  TScrollBox::Dispatch(message);
}

// ===========================================================================
// Column list

IMPLEMENT_CLASS(TVekOraQBLbx, p) {
  p.Prop("QBGrid", &TVekOraQBLbx::QBGrid, [](TVekOraQBLbx*, TVekOraQBGrid*) {});
  p.Prop("Loading", &TVekOraQBLbx::Loading, &TVekOraQBLbx::SetLoading).Default(false);
}

TVekOraQBLbx::TVekOraQBLbx(TComponent* owner) : TCheckListBox(owner) {
  // The box's font is bold. If the list took it over, linked columns would not stand out.
  SetParentFont(false);
  Font()->SetSize(8);
  Font()->SetStyle({});
  SetStyle(lbOwnerDrawFixed);
  // A size-8 line with room for the check box.
  SetItemHeight(14);
  // Without an edge the box's 22 pixels of caption and bevels leave room for
  // exactly the items, and item ys are the list's own.
  SetBorderStyle(bsNone);
  SetTabStop(false);
  OnClickCheck = TNotifyEvent(this, &TVekOraQBLbx::ColumnTicked);
}

// Null while the list has no parent or sits in something other than a box, so callers test the
// result.
TVekOraQBTable* TVekOraQBLbx::Box() const { return dynamic_cast<TVekOraQBTable*>(Parent()); }

TVekOraQBGrid* TVekOraQBLbx::QBGrid() const {
  TVekOraQBTable* box = Box();
  return box ? box->QBGrid() : nullptr;
}

// An index outside the marks reads as 0, not linked, and SetLinkMark ignores it, so callers need
// no range check.
int32_t TVekOraQBLbx::LinkMark(Integer index) const {
  return index >= 0 && size_t(index) < FLinkMarks.size() ? FLinkMarks[size_t(index)] : 0;
}

void TVekOraQBLbx::SetLinkMark(Integer index, int32_t value) {
  if (index >= 0 && size_t(index) < FLinkMarks.size()) FLinkMarks[size_t(index)] = value;
}

// Gives the height of an item's middle in the list's coordinates. With 14-pixel items and TopIndex
// 2, item 4 lies at 2 * 14 + 7 + 1 = 36. An item scrolled out of view gives -14 + 7 + 1 = -6, just
// above the list, so its link ends at the caption.
Integer TVekOraQBLbx::ItemMidY(Integer index) {
  Integer h = ItemHeight();
  if (h == 0) return 0;
  // Counts whole items: 90 pixels hold 6 of 14, and an item cut off at the lower edge is treated
  // as out of view.
  Integer visible = Height() / h;
  Integer top = TopIndex();
  if (index >= top && index <= top + visible - 1) return (index - top) * h + h / 2 + 1;
  return -h + h / 2 + 1;
}

void TVekOraQBLbx::Dispatch(TMessage& message) {
  if (message.Msg == CN_DRAWITEM) {
    // The list shows no focus rectangle.
    reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam)->itemState &= ~UINT(ODS_FOCUS);
  }
  TCheckListBox::Dispatch(message);
}

void TVekOraQBLbx::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
  if (index < 0 || index >= Items()->Count()) {
    Canvas()->FillRect(rect);
    return;
  }
  TRect check{rect.Left, rect.Top, rect.Left + GetCheckWidth(), rect.Bottom};
  DrawCheck(check, State(index), Enabled());
  rect.Left += GetCheckWidth();
  // The bold style is set before the text is drawn and taken back after it, since the next item is
  // drawn on the same canvas.
  if (LinkMark(index) == 1) Canvas()->Font()->SetStyle({fsBold});
  Canvas()->FillRect(rect);
  Canvas()->TextOut(rect.Left + 2, rect.Top, Items()->Strings(index));
  Canvas()->Font()->SetStyle({});
  // Links follow the list as it scrolls.
  if (TVekOraQBTable* box = Box())
    if (box->QBArea()) box->QBArea()->RelinkTable(box);
}

void TVekOraQBLbx::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCheckListBox::MouseDown(button, shift, x, y);
  // The inherited call comes first, so ItemIndex is already the pressed item. BeginDrag(false)
  // waits until the mouse has moved some way, which leaves plain clicks for ticking and selecting.
  if (button == mbLeft && ItemIndex() >= 0) BeginDrag(false);
}

// Carries a tick over to the grid. It works on ItemIndex, so code that calls it directly, as
// SelectAllClick does, has to select the item first.
void TVekOraQBLbx::ColumnTicked(TObject*) {
  // While Loading is set, ticks do not touch the grid.
  if (FLoading) return;
  TVekOraQBTable* box = Box();
  TVekOraQBGrid* grid = QBGrid();
  Integer i = ItemIndex();
  if (!box || !grid || i < 0 || i >= Items()->Count()) return;
  String field = Items()->Strings(i);
  if (Checked(i)) {
    String type = i < box->FldTypes()->Count() ? box->FldTypes()->Strings(i) : String();
    grid->AddColumn(-1, field, box->Alias(), box->TableName(), type);
  } else {
    // A column can stand in the grid several times, as each drop adds it again; unticking removes
    // all of them.
    for (Integer c = grid->FindColumn(box->TableName(), field); c != -1;
         c = grid->FindColumn(box->TableName(), field))
      grid->RemoveColumn(c);
  }
  grid->Invalidate();
}

// ===========================================================================
// Table box

IMPLEMENT_CLASS(TVekOraQBTable, p) {
  p.Prop("TableName", &TVekOraQBTable::TableName, &TVekOraQBTable::SetTableName);
  p.Prop("Alias", &TVekOraQBTable::Alias, &TVekOraQBTable::SetAlias);
  p.Prop("FldTypes", &TVekOraQBTable::FldTypes, [](TVekOraQBTable* t, TStringList* v) { t->FldTypes()->Assign(v); });
  // The list, the grid and the area are the box's own or its area's: read, never replaced.
  p.Prop("Lbx", &TVekOraQBTable::Lbx, [](TVekOraQBTable*, TVekOraQBLbx*) {});
  p.Prop("QBGrid", &TVekOraQBTable::QBGrid, [](TVekOraQBTable*, TVekOraQBGrid*) {});
  p.Prop("QBArea", &TVekOraQBTable::QBArea, [](TVekOraQBTable*, TVekOraQBArea*) {});
}

namespace {
// The component name of a box: what follows the owner without "$", every other character a
// name cannot hold made "_" ("My Table", EMP#X), and, as aliases are, the first of NAME,
// NAME_2, NAME_3... no other component of the area has.
String BoxComponentName(TComponent* area, String name) {
  // V$SESSION becomes VSESSION, 2ND becomes _2ND, and a second box of EMP becomes EMP_2.
  name.erase(std::remove(name.begin(), name.end(), '$'), name.end());
  auto dot = name.find('.');
  if (dot != String::npos) name = name.substr(dot + 1);
  for (char& c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128) && c != '_') c = '_';
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name = "_" + name;
  String unique = name;
  // Component names have to be unique within their owner; SetName would raise an exception on a
  // name already taken.
  for (Integer n = 2; area && area->FindComponent(unique); ++n) unique = name + "_" + IntToStr(n);
  return unique;
}
}  // namespace

// The order of the steps matters. The list has to exist before ReadColumns fills it, the columns
// have to be read before the width is measured, and the width has to be final before the buttons
// are placed from the right edge. Fails with an exception when the area has no usable column
// query.
TVekOraQBTable::TVekOraQBTable(TVekOraQBArea* area, Integer top, Integer left, const String& objectName,
                               const String& databaseName, const String& ownerName)
    : TCustomPanel(area), FQBArea(area) {
  SetName(BoxComponentName(area, objectName));
  SetCaption("");
  FFldTypes = new TStringList;
  SetParent(area);
  Font()->SetStyle({fsBold});
  Font()->SetSize(8);
  SetTop(top);
  SetLeft(left);
  // The plain owner.object text is the key by which the grid's columns and FindTable refer to this
  // box; quoting is left to QBSqlTableName.
  FTableName = ownerName + "." + objectName;
  SetHint(FTableName);
  SetShowHint(true);
  // The box is already a child of the area here, which is why NextAlias leaves itself out of the
  // comparison.
  FAlias = NextAlias();
  SetBevelInner(bvLowered);
  SetBevelOuter(bvRaised);
  SetBorderWidth(0);

  FCaption = new TPanel(this);
  FCaption->SetParent(this);
  FCaption->SetHeight(18);
  FCaption->SetAlign(alTop);
  FCaption->SetAlignment(taLeftJustify);
  FCaption->SetColor(kCaptionColor);
  FCaption->SetParentFont(false);
  FCaption->Font()->SetColor(clWhite);
  FCaption->Font()->SetStyle({fsBold});
  FCaption->Font()->SetSize(8);
  FCaption->SetBevelOuter(bvNone);
  FCaption->SetCaption(" " + objectName);
  FCaption->OnMouseDown = TMouseEvent(this, &TVekOraQBTable::CaptionMouseDown);

  FLbx = new TVekOraQBLbx(this);
  FLbx->SetParent(this);
  // Sized before the list is aligned, because alClient then takes the list's height from the box.
  SetHeight(FLbx->Height() + 22);
  FLbx->SetAlign(alClient);
  FLbx->OnDragOver = TDragOverEvent(this, &TVekOraQBTable::ListDragOver);
  FLbx->OnDragDrop = TDragDropEvent(this, &TVekOraQBTable::ListDragDrop);

  try {
    ReadColumns(ownerName, objectName);
  } catch (...) {
    // The base destructor frees the owned parts; the type list is ours.
    delete FFldTypes;
    FFldTypes = nullptr;
    throw;
  }
  FLbx->ResetLinkMarks();

  // Measuring needs the box's window, also on a window not shown yet.
  HandleNeeded();
  Canvas()->Font()->Assign(Font());
  // The least text width; a longer column name widens the box. Names are measured in the box's
  // bold font, the style that linked columns are drawn in.
  Integer w = 110;
  for (Integer i = 0; i < FLbx->Items()->Count(); ++i) w = std::max(w, Canvas()->TextWidth(FLbx->Items()->Strings(i)));
  SetWidth(FLbx->GetCheckWidth() + w + 20);
  Integer nameWidth = Canvas()->TextWidth(objectName);
  if (nameWidth > Width() - 34) SetWidth(nameWidth + 34);

  struct ButtonDef {
    const char* hint;
    const char* glyph;
    void (TVekOraQBTable::*click)(TObject*);
  };
  static const ButtonDef defs[5] = {{"Close", "CLOSEBMP", &TVekOraQBTable::CloseClick},
                                    {"Unlink", "UNLINKBMP", &TVekOraQBTable::UnlinkClick},
                                    {"Max", "MAXBMP", &TVekOraQBTable::MaxClick},
                                    {"Min", "MINBMP", &TVekOraQBTable::MinClick},
                                    {"Select All", "SELALLBMP", &TVekOraQBTable::SelectAllClick}};
  // Buttons are laid out from the right: Close stands at left0 and each next one 12 pixels further
  // left, so Select All is 48 pixels left of Close.
  Integer left0 = ClientWidth() - (BevelWidth() + 16 + BorderWidth() + 2);
  for (size_t i = 0; i < 5; ++i) {
    auto* b = new TSpeedButton(this);
    b->SetParent(FCaption);
    b->SetBounds(left0 - Integer(i) * 12, 4, 12, 12);
    b->SetMargin(-1);
    b->SetSpacing(0);
    b->Glyph()->LoadFromResourceName(HInstance, defs[i].glyph);
    b->SetHint(defs[i].hint);
    b->SetShowHint(true);
    b->OnClick = TNotifyEvent(this, defs[i].click);
    FButtons[i] = b;
  }
}

TVekOraQBTable::~TVekOraQBTable() {
  // A box destroyed in the middle of a drag has to release the pointer, the region and the
  // screen's device context itself, as MouseUp will not come.
  if (FDragging) {
    ClipCursor(nullptr);
    if (FClipRgn) DeleteObject(FClipRgn);
    if (FDC) ReleaseDC(nullptr, FDC);
  }
  delete FFldTypes;
}

TVekOraQBGrid* TVekOraQBTable::QBGrid() const { return FQBArea ? FQBArea->QBGrid() : nullptr; }

// Fills the list and the type list side by side, so string i of FFldTypes is the type of item i.
void TVekOraQBTable::ReadColumns(const String& ownerName, const String& objectName) {
  TDataSet* q = FQBArea ? FQBArea->QTableFields() : nullptr;
  if (!q) throw Exception("The query builder has no query for the columns of " + FTableName + ".");
  auto* oq = dynamic_cast<TOracleDataSet*>(q);
  if (!oq) throw Exception("The column query " + q->Name() + " has no bind variables for the owner and the object.");
  // The boxes of an area share this query, and it may still be open from the previous one. Closing
  // it lets Open run with the new owner and object.
  oq->Close();
  // A variable has to be declared before it can be set; one that the query already declares is
  // left as it is.
  if (oq->VariableIndex("OwnerName") < 0) oq->DeclareVariable("OwnerName", otString);
  if (oq->VariableIndex("ObjName") < 0) oq->DeclareVariable("ObjName", otString);
  oq->SetVariable("OwnerName", ownerName);
  oq->SetVariable("ObjName", objectName);
  oq->Open();
  TField* name = oq->FieldByName("Name");
  TField* type = oq->FieldByName("Type");
  FLbx->Items()->BeginUpdate();
  for (oq->First(); !oq->Eof(); oq->Next()) {
    FFldTypes->Add(type->AsString());
    FLbx->Items()->Add(name->AsString());
  }
  FLbx->Items()->EndUpdate();
}

// Gives the first free letter, so a letter comes back into use when its box is gone: with A and C
// taken, the next is B. Empty once all 26 are in use.
String TVekOraQBTable::NextAlias() const {
  std::vector<TVekOraQBTable*> boxes = FQBArea ? FQBArea->Tables() : std::vector<TVekOraQBTable*>{};
  for (char c = 'A'; c <= 'Z'; ++c) {
    String a(1, c);
    bool used = std::any_of(boxes.begin(), boxes.end(), [&](TVekOraQBTable* t) { return t != this && t->Alias() == a; });
    if (!used) return a;
  }
  return "";
}

// The list's coordinates go through the box and the screen to those of the area, where links are
// placed. Without an area the result stays in the box's coordinates.
Integer TVekOraQBTable::ColumnY(Integer index) {
  TPoint p{FLbx->Left(), FLbx->ItemMidY(index) + FLbx->Top()};
  if (!FQBArea) return p.Y;
  return FQBArea->ScreenToClient(ClientToScreen(p)).Y;
}

void TVekOraQBTable::UnlinkClick(TObject*) {
  if (FQBArea) FQBArea->UnlinkTable(this);
}

void TVekOraQBTable::MaxClick(TObject*) {
  // High enough for all items without scrolling: ten columns of 14 pixels give 140 + 22 = 162.
  SetHeight(FLbx->Items()->Count() * FLbx->ItemHeight() + 22);
  if (FQBArea) FQBArea->RelinkTable(this);
}

void TVekOraQBTable::MinClick(TObject*) {
  // Shows six items whatever the list holds, which at 14 pixels gives 84 + 22 = 106.
  SetHeight(6 * FLbx->ItemHeight() + 22);
  if (FQBArea) FQBArea->RelinkTable(this);
}

void TVekOraQBTable::SelectAllClick(TObject*) {
  for (Integer i = 0; i < FLbx->Items()->Count(); ++i) {
    FLbx->SetItemIndex(i);
    // Columns already ticked are passed over, or they would enter the grid a second time.
    // SetChecked does not call the click handler, so ColumnTicked is called by hand.
    if (!FLbx->Checked(i)) {
      FLbx->SetChecked(i, true);
      FLbx->ColumnTicked(FLbx);
    }
  }
}

// The box's rectangle on the screen, shifted by offset. The drag outline is drawn on the screen's
// device context and needs these coordinates.
TRect TVekOraQBTable::ScreenBounds(TPoint offset) {
  TRect r = BoundsRect();
  TPoint tl{r.Left + offset.X, r.Top + offset.Y};
  if (Parent()) tl = Parent()->ClientToScreen(tl);
  return TRect{tl.X, tl.Y, tl.X + r.Width(), tl.Y + r.Height()};
}

void TVekOraQBTable::CaptionMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
  // The caption's point in the box's own coordinates, where the moves arrive.
  TPoint p = ScreenToClient(FCaption->ClientToScreen({x, y}));
  MouseDown(button, shift, p.X, p.Y);
}

void TVekOraQBTable::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomPanel::MouseDown(button, shift, x, y);
  BringToFront();
  // The window's own stacking, so the box is drawn over the others.
  if (HandleAllocated()) SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (button != mbLeft || FDragging) return;
  // The press may have landed on the caption. With the capture here, the moves and the release
  // reach the box even when the pointer leaves it.
  SetCaptureControl(this);
  FDC = GetDC(nullptr);
  TRect limit = FQBArea ? FQBArea->BoundsRect() : BoundsRect();
  if (FQBArea && FQBArea->Parent()) {
    TPoint tl = FQBArea->Parent()->ClientToScreen(limit.TopLeft());
    limit = TRect{tl.X, tl.Y, tl.X + limit.Width(), tl.Y + limit.Height()};
  }
  // The region keeps the outline inside the area, and the cursor clip does the same for the
  // pointer.
  FClipRgn = CreateRectRgn(limit.Left, limit.Top, limit.Right, limit.Bottom);
  SelectClipRgn(FDC, FClipRgn);
  ClipCursor(&limit);
  // Both points are in the box's coordinates. The box itself stays put until the release, so their
  // difference is the distance dragged.
  FStartPoint = FCurrentPoint = TPoint{x, y};
  FFocusRect = ScreenBounds({0, 0});
  // DrawFocusRect inverts pixels, so drawing the same rectangle again removes it. From here until
  // the release FFocusRect has to be the rectangle now on the screen.
  DrawFocusRect(FDC, &FFocusRect);
  FDragging = true;
}

void TVekOraQBTable::MouseMove(TShiftState shift, int x, int y) {
  TCustomPanel::MouseMove(shift, x, y);
  if (!FDragging) return;
  // Removes the old outline, which has to happen before FFocusRect gets its new value.
  DrawFocusRect(FDC, &FFocusRect);
  FCurrentPoint = TPoint{x, y};
  FFocusRect = ScreenBounds({FCurrentPoint.X - FStartPoint.X, FCurrentPoint.Y - FStartPoint.Y});
  DrawFocusRect(FDC, &FFocusRect);
}

void TVekOraQBTable::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomPanel::MouseUp(button, shift, x, y);
  if (button == mbLeft && FDragging) {
    ReleaseCapture();
    // Takes the last outline off the screen before the box moves.
    DrawFocusRect(FDC, &FFocusRect);
    Integer dx = FCurrentPoint.X - FStartPoint.X, dy = FCurrentPoint.Y - FStartPoint.Y;
    if (dx != 0 || dy != 0) {
      Hide();
      SetBounds(Left() + dx, Top() + dy, Width(), Height());
      Show();
    }
    TRect screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ClipCursor(&screen);
    DeleteObject(FClipRgn);
    FClipRgn = nullptr;
    ReleaseDC(nullptr, FDC);
    FDC = nullptr;
    FDragging = false;
  }
  if (FQBArea) FQBArea->RelinkTable(this);
}

void TVekOraQBTable::ListDragOver(TObject*, TObject* source, int, int, TDragState, bool& accept) {
  auto* list = dynamic_cast<TCustomListBox*>(source);
  // Accepts a list that sits in a box, this one included, as columns of one box can be linked with
  // each other.
  accept = list && dynamic_cast<TVekOraQBTable*>(list->Parent());
}

void TVekOraQBTable::ListDragDrop(TObject*, TObject* source, int x, int y) {
  auto* src = dynamic_cast<TVekOraQBLbx*>(source);
  if (!src || !FQBArea) return;
  TVekOraQBTable* srcBox = src->Box();
  Integer from = src->ItemIndex();
  if (!srcBox || from < 0) return;
  Integer target = 0;
  if (FLbx->ItemHeight() != 0) {
    target = FLbx->ItemAtPos({x, y}, true);
    if (target < 0) return;  // below the last item
  }
  // For an empty list the count less 1 is -1, which the next line catches.
  target = std::min(target, FLbx->Items()->Count() - 1);
  if (target < 0) return;
  if (src == FLbx) {
    // A column may be linked to another one of its own box, but not to itself.
    if (target != from) FQBArea->CreateLink(this, this, from, target, true);
  } else {
    FQBArea->CreateLink(srcBox, this, from, target, true);
  }
}

// ===========================================================================
// Link

IMPLEMENT_CLASS(TVekOraQBLink, p) {
  p.Prop("Tbl1", &TVekOraQBLink::Tbl1, &TVekOraQBLink::SetTbl1);
  p.Prop("Tbl2", &TVekOraQBLink::Tbl2, &TVekOraQBLink::SetTbl2);
  p.Prop("FldN1", &TVekOraQBLink::FldN1, &TVekOraQBLink::SetFldN1);
  p.Prop("FldN2", &TVekOraQBLink::FldN2, &TVekOraQBLink::SetFldN2);
  p.Prop("FldNam1", &TVekOraQBLink::FldNam1, &TVekOraQBLink::SetFldNam1);
  p.Prop("FldNam2", &TVekOraQBLink::FldNam2, &TVekOraQBLink::SetFldNam2);
  p.Prop("Alias1", &TVekOraQBLink::Alias1, &TVekOraQBLink::SetAlias1);
  p.Prop("Alias2", &TVekOraQBLink::Alias2, &TVekOraQBLink::SetAlias2);
  p.Prop("LinkOpt", &TVekOraQBLink::LinkOpt, &TVekOraQBLink::SetLinkOpt);
  p.Prop("LinkType", &TVekOraQBLink::LinkType, &TVekOraQBLink::SetLinkType);
}

TVekOraQBLink::TVekOraQBLink(TComponent* owner) : TShape(owner) {
  SetBounds(0, 0, 105, 105);
  // Covers a corner until the first DrawLink replaces it with the band around the line.
  FRegion = CreateRectRgn(0, 0, 15, 15);
  Pen()->SetColor(kLinkColor);
  FPopup = new TPopupMenu(this);
  // MouseDown opens the menu itself, for either button and just on the line.
  FPopup->SetAutoPopup(false);
  auto* title = new TMenuItem(FPopup);
  // The title has to stay the first item, since PlaceLink writes the two table names into item 0.
  title->SetEnabled(false);
  FPopup->Items()->Add(title);
  auto* line = new TMenuItem(FPopup);
  line->SetCaption("-");
  FPopup->Items()->Add(line);
  auto* options = new TMenuItem(FPopup);
  options->SetCaption("Link options");
  options->OnClick = TNotifyEvent(this, &TVekOraQBLink::LinkOptionsClick);
  FPopup->Items()->Add(options);
  auto* unlink = new TMenuItem(FPopup);
  unlink->SetCaption("Unlink");
  unlink->OnClick = TNotifyEvent(this, &TVekOraQBLink::UnlinkClick);
  FPopup->Items()->Add(unlink);
}

TVekOraQBLink::~TVekOraQBLink() {
  if (FRegion) DeleteObject(FRegion);
}

void TVekOraQBLink::SetHitRegion(const std::array<TPoint, 4>& pts) {
  FHitPoly = pts;
  // The link owns the region handle. DrawLink makes a new one at each painting, so without this
  // each would leave a region behind.
  if (FRegion) DeleteObject(FRegion);
  FRegion = CreatePolygonRgn(pts.data(), 4, ALTERNATE);
}

bool TVekOraQBLink::InHitRegion(int x, int y) const { return FRegion && PtInRegion(FRegion, x, y); }

// Draws the link as three segments through four points and sets the hit region to match, so clicks
// follow the line as last painted. The points are local: y 7 is the upper column's row and h - 7
// the lower one's. firstForm says whether the middle segment falls to the right, which decides the
// shape of the band.
void TVekOraQBLink::DrawLink(TCanvas* canvas) {
  Integer w = Width(), h = Height();
  Integer hc = FHorzCase, vc = FVertCase;
  std::array<TPoint, 4> p;
  bool firstForm = true;
  // A gap narrower than two 15-pixel ends gets its step in the middle.
  Integer end = std::min<Integer>(15, w / 2);
  if (FTbl1 && FTbl1 == FTbl2) {
    // One box: a bracket that goes out from its right edge, down and back.
    p = {TPoint{0, 7}, TPoint{10, 7}, TPoint{10, h - 7}, TPoint{0, h - 7}};
  } else if ((hc == 1 && vc == 1) || (hc == 4 && vc == 2)) {
    // A gap of 10 pixels makes end 5, so both middle points lie at x 5 and the step is upright.
    p = {TPoint{0, 7}, TPoint{end, 7}, TPoint{w - end, h - 7}, TPoint{w, h - 7}};
  } else if (w >= 28 && ((hc == 2 && vc == 1) || (hc == 3 && vc == 2))) {
    // The bounds reach 15 pixels past the further right edge, so w - 15 is that box's edge, and
    // the line comes back to it from w - 5.
    p = {TPoint{0, 7}, TPoint{15, 7}, TPoint{w - 5, h - 7}, TPoint{w - 15, h - 7}};
  } else if (w >= 28 && ((hc == 3 && vc == 1) || (hc == 2 && vc == 2))) {
    p = {TPoint{w - 15, 7}, TPoint{w - 5, 7}, TPoint{15, h - 7}, TPoint{0, h - 7}};
    firstForm = false;
  } else if (w < 28 && (hc == 2 || hc == 3)) {
    // The right edges are less than 13 pixels apart, so both ends start at x 0. With edges 5
    // apart, w is 20 and the line goes down at x 8.
    p = {TPoint{0, 7}, TPoint{w - 12, 7}, TPoint{w - 12, h - 7}, TPoint{0, h - 7}};
    firstForm = false;
  } else {  // case 4 with vertical 1, or case 1 with vertical 2
    p = {TPoint{w, 7}, TPoint{w - end, 7}, TPoint{end, h - 7}, TPoint{0, h - 7}};
    firstForm = false;
  }
  canvas->Pen()->Assign(Pen());
  if (Parent()) canvas->Brush()->SetColor(Parent()->Color());
  canvas->Polyline(p.data(), 4);
  // The middle segment takes the mouse, widened by 5 pixels on each side. The corners are offset
  // across its slope: up-right and down-left where it falls to the right, mirrored where it falls
  // to the left. With the wrong form the band of a 45-degree line would shrink to nothing.
  TPoint p1 = p[1], p2 = p[2];
  if (p1.Y == p2.Y) {
    // Both ends on one row: the middle segment lies flat (a mere point across a gap of
    // twice the step's end), so the band is taken straight around it, 5 pixels each way.
    const Integer l = std::min(p1.X, p2.X), r = std::max(p1.X, p2.X);
    SetHitRegion({TPoint{l - 5, p1.Y - 5}, TPoint{r + 5, p1.Y - 5}, TPoint{r + 5, p1.Y + 5}, TPoint{l - 5, p1.Y + 5}});
  } else if (firstForm)
    SetHitRegion({TPoint{p1.X + 5, p1.Y - 5}, TPoint{p1.X - 5, p1.Y + 5}, TPoint{p2.X - 5, p2.Y + 5},
                  TPoint{p2.X + 5, p2.Y - 5}});
  else
    SetHitRegion({TPoint{p1.X - 5, p1.Y - 5}, TPoint{p1.X + 5, p1.Y + 5}, TPoint{p2.X + 5, p2.Y + 5},
                  TPoint{p2.X - 5, p2.Y - 5}});
}

void TVekOraQBLink::Paint() { DrawLink(Canvas()); }

void TVekOraQBLink::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_NCHITTEST:
    case CM_HITTEST: {
      // Only the line takes the mouse; beside it clicks reach what lies below.
      TPoint p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
      // WM_NCHITTEST brings screen coordinates, while CM_HITTEST already brings the control's own.
      if (message.Msg == WM_NCHITTEST) p = ScreenToClient(p);
      bool in = InHitRegion(p.X, p.Y);
      // A miss is HTTRANSPARENT for the window message and 0 for CM_HITTEST; both pass the mouse
      // on.
      message.Result = message.Msg == WM_NCHITTEST ? (in ? HTCLIENT : HTTRANSPARENT) : (in ? HTCLIENT : 0);
      return;
    }
  }
  TShape::Dispatch(message);
}

void TVekOraQBLink::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TShape::MouseDown(button, shift, x, y);
  if ((button == mbLeft || button == mbRight) && InHitRegion(x, y)) {
    TPoint p = ClientToScreen({x, y});
    FPopup->SetPopupComponent(this);
    FPopup->Popup(p.X, p.Y);
  }
}

void TVekOraQBLink::LinkOptionsClick(TObject*) {
  auto* dlg = new TfrmVekORAQBSQLink(Application);
  try {
    dlg->txtTable1->SetCaption(FTbl1 ? FTbl1->TableName() : String());
    dlg->txtCol1->SetCaption(FFldNam1);
    dlg->txtTable2->SetCaption(FTbl2 ? FTbl2->TableName() : String());
    dlg->txtCol2->SetCaption(FFldNam2);
    dlg->RadioOpt->SetItemIndex(FLinkOpt);
    dlg->RadioType->SetItemIndex(FLinkType);
    // The choices are kept on OK alone. GenerateQBSQL reads them later, and nothing is repainted
    // because neither changes how the line is drawn.
    if (dlg->ShowModal() == mrOk) {
      FLinkOpt = dlg->RadioOpt->ItemIndex();
      FLinkType = dlg->RadioType->ItemIndex();
    }
  } catch (...) {
    delete dlg;
    throw;
  }
  delete dlg;
}

void TVekOraQBLink::UnlinkClick(TObject*) {
  if (auto* area = dynamic_cast<TVekOraQBArea*>(Parent())) area->PostRemoveLink(this);
}

void RegisterQBLibClasses() {
  // Registered by name, so these controls can be created when a form that holds them is loaded.
  RegisterClasses({TVekOraQBArea::StaticClass(), TVekOraQBGrid::StaticClass(), TVekOraQBTable::StaticClass(),
                   TVekOraQBLbx::StaticClass(), TVekOraQBLink::StaticClass()});
}
