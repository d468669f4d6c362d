/*
 * Lists the .frt files of the template folder and returns the path of the chosen one in TemplName.
 * FormShow refills the list at each showing, LB1SelectItem previews the selected template through
 * CurReport, and FormHide sets TemplName when the dialog closes with OK. An empty TemplName means
 * nothing was chosen. Captions hold bare file names, so FFolder and the extension are added back
 * wherever a path is needed.
 */
#include "reportdesigner/FR_Newrp.h"

#include "platform/Modules.h"
#include "report/FR_Class.h"
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/FR_DlgKit.h"

namespace {
// A sheet with a folded corner and a few ruled lines, the large icon of every template.
std::unique_ptr<TBitmap> TemplateIcon() {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(32, 32);
  TCanvas* C = B->Canvas();
  // Olive is the mask colour given to AddMasked, so the area around the sheet becomes transparent.
  C->Brush()->SetColor(clOlive);
  C->FillRect(TRect{0, 0, 32, 32});
  C->Brush()->SetColor(clWhite);
  C->Pen()->SetColor(clBlack);
  C->Polygon(std::vector<TPoint>{{6, 2}, {20, 2}, {26, 8}, {26, 29}, {6, 29}});
  C->MoveTo(20, 2);
  C->LineTo(20, 8);
  C->LineTo(26, 8);
  C->Pen()->SetColor(clNavy);
  for (Integer Y = 12; Y <= 24; Y += 4) {
    C->MoveTo(9, Y);
    C->LineTo(Y == 12 ? 17 : 23, Y);
  }
  return B;
}
}  // namespace

IMPLEMENT_CLASS(TfrTemplForm, p) {}

String TfrTemplForm::TemplateFolder() {
  if (!frTemplateDir.empty()) {
    String D = frTemplateDir;
    // Callers append the file name directly, so the folder must end in a separator;
    // ExtractFilePath already leaves one.
    if (D.back() != '/' && D.back() != '\\') D += "/";
    return D;
  }
  return ExtractFilePath(ParamStr(0));
}

TfrTemplForm::TfrTemplForm(TComponent* owner) : TForm(owner) {
  SetName("frTemplForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(434);
  SetClientHeight(265);
  SetCaption("New report");
  ImageList1 = new TImageList(this, 32, 32);
  ImageList1->SetName("ImageList1");
  ImageList1->AddMasked(TemplateIcon().get(), clOlive);
  LB1 = frAddControl<TListView>(this, this, "LB1", 8, 8, 225, 216);
  LB1->SetViewStyle(vsIcon);
  LB1->SetLargeImages(ImageList1);
  LB1->SetHideSelection(false);
  LB1->SetReadOnly(true);
  LB1->OnSelectItem = TLVSelectItemEvent(this, &TfrTemplForm::LB1SelectItem);
  LB1->OnDblClick = TNotifyEvent(this, &TfrTemplForm::LB1DblClick);
  GroupBox1 = frAddControl<TGroupBox>(this, this, "GroupBox1", 241, 4, 185, 220);
  GroupBox1->SetCaption("Description");
  Memo1 = frAddControl<TMemo>(this, GroupBox1, "Memo1", 8, 18, 169, 106);
  Memo1->SetReadOnly(true);
  Memo1->SetColor(clBtnFace);
  Image1 = frAddControl<TImage>(this, GroupBox1, "Image1", 8, 130, 169, 82);
  Image1->SetCenter(true);
  frAddOkCancel(this, this, 271, 232, Button1, Button2);
  OnShow = TNotifyEvent(this, &TfrTemplForm::FormShow);
  OnHide = TNotifyEvent(this, &TfrTemplForm::FormHide);
}

void TfrTemplForm::FormShow(TObject*) {
  TemplName.clear();
  FFolder = TemplateFolder();
  LB1->Items()->Clear();
  TSearchRec F;
  for (Integer R = FindFirst(FFolder + "*.frt", faAnyFile & ~faDirectory, F); R == 0; R = FindNext(F)) {
    if (F.Attr & faDirectory) continue;
    TListItem* I = LB1->Items()->Add();
    I->SetCaption(ChangeFileExt(F.Name, ""));
    I->SetImageIndex(0);
  }
  FindClose(F);
  Memo1->Lines()->Clear();
  Image1->Picture()->Assign(nullptr);
  // Nothing is selected after a refill, so OK stays disabled until LB1SelectItem finds a
  // selection.
  Button1->SetEnabled(false);
}

void TfrTemplForm::LB1SelectItem(TObject*, TListItem*, bool) {
  // The event also comes when an item loses its selection, so the list is asked for its present
  // state.
  TListItem* I = LB1->Selected();
  Button1->SetEnabled(I != nullptr);
  if (!I || !CurReport) return;
  // Lives outside the try block, so the assignment below replaces the previous template's picture
  // even after a failed load.
  TBitmap Picture;
  try {
    CurReport->LoadTemplate(FFolder + I->Caption() + ".frt", Memo1->Lines(), &Picture, false);
  } catch (const Exception&) {
    // An unreadable header leaves the description empty; choosing it reports the error.
    Memo1->Lines()->Clear();
  }
  Image1->Picture()->Assign(&Picture);
}

void TfrTemplForm::LB1DblClick(TObject*) {
  // A double click on empty space, with nothing selected, does not close the dialog.
  if (Button1->Enabled()) SetModalResult(mrOk);
}

void TfrTemplForm::FormHide(TObject*) {
  // TemplName was cleared in FormShow, so a cancelled dialog leaves it empty.
  if (ModalResult() == mrOk && LB1->Selected()) TemplName = FFolder + LB1->Selected()->Caption() + ".frt";
}
