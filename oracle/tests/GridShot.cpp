/*
 * Puts a grid on a borderless form, lets it paint, presses Down once and returns the results as
 * text. The draw event fills a log of cells, which is read only after the pending messages have
 * been handled.
 */
#include "GridShot.h"

#include <cstdlib>
#include <map>

#include "platform/DBGrids.h"
#include "platform/Forms.h"

namespace {
struct TCellLog : TObject {
  std::map<Integer, std::map<Integer, String>> Rows;  // row top -> data column -> text
  void Draw(TObject*, const TRect& R, Integer DataCol, TColumn* C, TGridDrawState) {
    // A repaint overwrites the same cell instead of adding a second one.
    Rows[R.Top][DataCol] = C->Field() ? C->Field()->DisplayText() : "";
  }
};
}  // namespace

TGridShot ShowInDataGrid(TDataSource* Source, const char* PngName) {
  InitApplication();
  TGridShot Shot;
  TForm Form(nullptr);
  Form.SetBorderStyle(bsNone);
  Form.SetBounds(0, 0, 380, 170);
  Form.SetColor(clBtnFace);
  auto* Grid = new TDBGrid(&Form);
  Grid->SetParent(&Form);
  Grid->SetBounds(4, 4, 372, 162);
  TCellLog Log;
  Grid->OnDrawColumnCell = TDrawColumnCellEvent(&Log, &TCellLog::Draw);
  Grid->SetDataSource(Source);
  Form.Show();
  Grid->SetFocus();
  Application->ProcessMessages();
  UpdateWindow(Form.Handle());
  if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(Form.Handle(), (String(Dir) + "/" + PngName).c_str());
  for (Integer I = 0; I < Grid->Columns()->Count(); ++I)
    Shot.ColumnTitles += (I ? "," : "") + Grid->Columns()->Items(I)->Title()->Caption();
  // The map is ordered by row top, so rows come out from top to bottom in whatever order they were
  // drawn.
  for (auto& [Top, Cells] : Log.Rows) {
    String Row;
    for (auto& [Col, Text] : Cells) Row += (Col ? "," : "") + Text;
    Shot.RowTexts.push_back(Row);
  }
  // SendMessage returns after the key has been handled, so the current record can be read at once.
  SendMessage(Grid->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  if (TDataSet* DS = Source->DataSet(); DS && DS->Fields()->Count() > 0)
    Shot.CurrentAfterDown = DS->Fields()->Fields(0)->DisplayText();
  Grid->SetDataSource(nullptr);
  Form.Hide();
  return Shot;
}
