// The query builder's model: a scrolling area of table boxes whose column
// lists are joined by drawn links, and the field grid that the ticked columns
// go to. The generator, the model files and the window read all of it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Buttons.h"
#include "platform/CheckLst.h"
#include "platform/DB.h"
#include "platform/ExtCtrls.h"
#include "platform/Grids.h"
#include "platform/Menus.h"

class TVekOraQBArea;
class TVekOraQBTable;
class TVekOraQBLbx;
class TVekOraQBLink;

// The grid's rows, one property of a query field each.
enum TQBGridRow : Integer {
  qbrField = 0,
  qbrTable,
  qbrAlias,
  qbrFieldAlias,
  qbrFieldType,
  qbrShow,
  qbrConstraint,
  qbrSort,
  qbrFunction,
  qbrGroup,
  qbrCount
};

// ---------------------------------------------------------------------------
// The field grid: column 0 holds the row headings, every further column one
// query field.
class TVekOraQBGrid : public TStringGrid {
  DECLARE_CLASS(TVekOraQBGrid, TStringGrid)
  explicit TVekOraQBGrid(TComponent* owner);

  bool isEmpty() const { return FIsEmpty; }
  void SetIsEmpty(bool v) { FIsEmpty = v; }
  Integer CurrCol() const { return FCurrCol; }
  void SetCurrCol(Integer v) { FCurrCol = v; }
  TVekOraQBArea* QBArea() const { return FQBArea; }
  void SetQBArea(TVekOraQBArea* v);

  // col -1 appends; an empty grid always fills column 1. Answers the column filled.
  Integer AddColumn(Integer col, const String& field, const String& alias, const String& table, const String& type);
  Integer FindColumn(const String& table, const String& field);
  bool FieldShownElsewhere(Integer col);
  void RemoveColumn(Integer col);
  void RemoveTableColumns(const String& table);
  // The right-button handler: records the column under the point and edits
  // the properties of a field there.
  void EditColumn(Integer x, Integer y);

  String Cell(Integer col, TQBGridRow row) const { return GetCell(col, row); }

protected:
  bool SelectCell(Integer aCol, Integer aRow) override;
  void Notification(TComponent* component, TOperation operation) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void GridDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void GridDragDrop(TObject* sender, TObject* source, int x, int y);

private:
  bool FIsEmpty = true;
  Integer FCurrCol = 0;
  TVekOraQBArea* FQBArea = nullptr;
};

// ---------------------------------------------------------------------------
// The area: boxes and links are its children, in creation order.
class TVekOraQBArea : public TScrollBox {
  DECLARE_CLASS(TVekOraQBArea, TScrollBox)
  explicit TVekOraQBArea(TComponent* owner);
  ~TVekOraQBArea() override;
  void Dispatch(TMessage& message) override;

  TVekOraQBGrid* QBGrid() const { return FQBGrid; }
  void SetQBGrid(TVekOraQBGrid* v);
  TDataSet* QTableFields() const { return FQTableFields; }
  void SetQTableFields(TDataSet* v);
  String DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& v) { FDatabaseName = v; }
  bool SystemTables() const { return FSystemTables; }
  void SetSystemTables(bool v) { FSystemTables = v; }

  // The boxes and the links, each in child order.
  std::vector<TVekOraQBTable*> Tables() const;
  std::vector<TVekOraQBLink*> Links() const;

  TVekOraQBTable* FindTable(const String& tableName) const;
  TVekOraQBLink* CreateLink(TVekOraQBTable* tbl1, TVekOraQBTable* tbl2, Integer fldN1, Integer fldN2,
                            bool showMessage);
  bool LinkExists(TVekOraQBLink* link) const;
  bool ColumnStillLinked(TVekOraQBLink* exceptLink, TVekOraQBTable* table, Integer index) const;
  void PlaceLink(TVekOraQBLink* link);
  void RelinkTable(TVekOraQBTable* table);
  void RemoveLink(TVekOraQBLink* link);
  void UnlinkTable(TVekOraQBTable* table);
  void ClearArea();

  // The link's menu asks for its own removal later: it cannot free itself
  // while its menu is still being tracked.
  void PostRemoveLink(TVekOraQBLink* link);

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void AreaDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void AreaDragDrop(TObject* sender, TObject* source, int x, int y);

private:
  friend class TVekOraQBLink;
  TVekOraQBGrid* FQBGrid = nullptr;
  TDataSet* FQTableFields = nullptr;
  String FDatabaseName;
  bool FSystemTables = false;
};

// ---------------------------------------------------------------------------
// The column list of a box, with a link mark per item.
class TVekOraQBLbx : public TCheckListBox {
  DECLARE_CLASS(TVekOraQBLbx, TCheckListBox)
  explicit TVekOraQBLbx(TComponent* owner);
  void Dispatch(TMessage& message) override;

  TVekOraQBGrid* QBGrid() const;
  bool Loading() const { return FLoading; }
  void SetLoading(bool v) { FLoading = v; }

  // 1 while any link ends at the item.
  int32_t LinkMark(Integer index) const;
  void SetLinkMark(Integer index, int32_t value);
  void ResetLinkMarks() { FLinkMarks.assign(size_t(std::max<Integer>(0, Items()->Count())), 0); }

  // The y of an item's middle in list coordinates; scrolled-out items attach
  // just above the list.
  Integer ItemMidY(Integer index);
  TVekOraQBTable* Box() const;

  // The tick handler: the grid follows the current item's tick.
  void ColumnTicked(TObject* sender);

protected:
  void DrawItem(Integer index, TRect rect, TOwnerDrawState state) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  friend class TVekOraQBTable;
  std::vector<int32_t> FLinkMarks;
  bool FLoading = false;
};

// ---------------------------------------------------------------------------
// A table or view of the query.
class TVekOraQBTable : public TCustomPanel {
  DECLARE_CLASS(TVekOraQBTable, TCustomPanel)
  // Reads the object's columns through the area's QTableFields.
  TVekOraQBTable(TVekOraQBArea* area, Integer top, Integer left, const String& objectName,
                 const String& databaseName, const String& ownerName);
  ~TVekOraQBTable() override;

  String TableName() const { return FTableName; }
  void SetTableName(const String& v) { FTableName = v; }
  String Alias() const { return FAlias; }
  void SetAlias(const String& v) { FAlias = v; }
  TStringList* FldTypes() const { return FFldTypes; }
  TVekOraQBLbx* Lbx() const { return FLbx; }
  TVekOraQBGrid* QBGrid() const;
  TVekOraQBArea* QBArea() const { return FQBArea; }

  // The first letter A-Z no other box uses; "" when all are taken.
  String NextAlias() const;
  // The y of an item's middle in the area's client coordinates.
  Integer ColumnY(Integer index);

  TPanel* CaptionPanel() const { return FCaption; }
  // Close, Unlink, Max, Min and Select All, right to left.
  TSpeedButton* CaptionButton(Integer i) const { return FButtons[size_t(i)]; }

  void UnlinkClick(TObject* sender);
  void MaxClick(TObject* sender);
  void MinClick(TObject* sender);
  void SelectAllClick(TObject* sender);
  void CloseClick(TObject* sender) {}

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void CaptionMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void ListDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void ListDragDrop(TObject* sender, TObject* source, int x, int y);

private:
  void ReadColumns(const String& ownerName, const String& objectName);
  TRect ScreenBounds(TPoint offset);

  String FTableName, FAlias;
  TStringList* FFldTypes = nullptr;
  TVekOraQBLbx* FLbx = nullptr;
  TVekOraQBArea* FQBArea = nullptr;
  TPanel* FCaption = nullptr;
  std::array<TSpeedButton*, 5> FButtons{};
  // Moving: the screen's device context, its clip, the points and the outline.
  HDC FDC = nullptr;
  HRGN FClipRgn = nullptr;
  TPoint FStartPoint, FCurrentPoint;
  TRect FFocusRect;
  bool FDragging = false;
};

// ---------------------------------------------------------------------------
// A link between a column of one box and a column of another (or the same) box.
class TVekOraQBLink : public TShape {
  DECLARE_CLASS(TVekOraQBLink, TShape)
  explicit TVekOraQBLink(TComponent* owner);
  ~TVekOraQBLink() override;
  void Dispatch(TMessage& message) override;

  TVekOraQBTable* Tbl1() const { return FTbl1; }
  void SetTbl1(TVekOraQBTable* v) { FTbl1 = v; }
  TVekOraQBTable* Tbl2() const { return FTbl2; }
  void SetTbl2(TVekOraQBTable* v) { FTbl2 = v; }
  Integer FldN1() const { return FFldN1; }
  void SetFldN1(Integer v) { FFldN1 = v; }
  Integer FldN2() const { return FFldN2; }
  void SetFldN2(Integer v) { FFldN2 = v; }
  String FldNam1() const { return FFldNam1; }
  void SetFldNam1(const String& v) { FFldNam1 = v; }
  String FldNam2() const { return FFldNam2; }
  void SetFldNam2(const String& v) { FFldNam2 = v; }
  String Alias1() const { return FAlias1; }
  void SetAlias1(const String& v) { FAlias1 = v; }
  String Alias2() const { return FAlias2; }
  void SetAlias2(const String& v) { FAlias2 = v; }
  Integer LinkOpt() const { return FLinkOpt; }
  void SetLinkOpt(Integer v) { FLinkOpt = v; }
  Integer LinkType() const { return FLinkType; }
  void SetLinkType(Integer v) { FLinkType = v; }

  // Placement's horizontal case (1-4) and vertical case (1-2).
  Integer HorzCase() const { return FHorzCase; }
  void SetHorzCase(Integer v) { FHorzCase = v; }
  Integer VertCase() const { return FVertCase; }
  void SetVertCase(Integer v) { FVertCase = v; }
  TPopupMenu* Popup() const { return FPopup; }
  // Draws the link on a canvas of its size and renews the hit region.
  void DrawLink(TCanvas* canvas);
  const std::array<TPoint, 4>& HitPolygon() const { return FHitPoly; }
  bool InHitRegion(int x, int y) const;

  void LinkOptionsClick(TObject* sender);
  void UnlinkClick(TObject* sender);

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void SetHitRegion(const std::array<TPoint, 4>& pts);

  TVekOraQBTable* FTbl1 = nullptr;
  TVekOraQBTable* FTbl2 = nullptr;
  Integer FFldN1 = 0, FFldN2 = 0;
  String FFldNam1, FFldNam2, FAlias1, FAlias2;
  Integer FLinkOpt = 0, FLinkType = 0;
  Integer FHorzCase = 1, FVertCase = 1;
  HRGN FRegion = nullptr;
  std::array<TPoint, 4> FHitPoly{};
  TPopupMenu* FPopup = nullptr;
};

// Where a link goes: its horizontal extent and case between boxes at (left,
// width), and its vertical extent and case between the two columns' ys. A
// link of one box to itself keeps the case it had.
struct TQBLinkPlace {
  Integer X0 = 0, X1 = 0, Top = 0, Bottom = 0, HorzCase = 0, VertCase = 0;
};
TQBLinkPlace QBLinkPlacement(bool sameBox, Integer la, Integer wa, Integer lb, Integer wb, Integer ya, Integer yb,
                             Integer horzCase);

// The comparison operators by LinkOpt and the join texts by LinkType.
extern const char* const QBLinkOperators[6];
extern const char* const QBJoinTexts[4];

// A dictionary name as SQL writes it: bare when Oracle reads the bare name back as this one (an
// upper-case identifier that is no reserved word), else in double quotes.
String QBSqlName(const String& name);
// A box's TableName ("OWNER.OBJECT", split at its first ".") as SQL writes it.
String QBSqlTableName(const String& tableName);
// A name written either way, without its quotes; a bare one as it stands.
String QBPlainName(const String& text);
// OWNER.OBJECT written either way (a "." inside quotes belongs to the name), as TableName.
String QBPlainTableName(const String& text);

// The SELECT statement of the model, as lines into target. Without a shown
// field it says "Columns are not selected.", leaves target as it was and
// answers false.
bool GenerateQBSQL(TVekOraQBArea* area, TVekOraQBGrid* grid, TStrings* target);

void RegisterQBLibClasses();
