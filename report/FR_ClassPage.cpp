// Report pages as designed, the report component and the designer contract.
#include <algorithm>

#include "platform/SysUtils.h"
#include "report/FR_Class.h"
#include "report/FR_DBSet.h"
#include "report/FR_DSet.h"

// ===========================================================================
// TfrPage

TfrPage::TfrPage(Integer ASize, Integer AWidth, Integer AHeight, Integer ABin, Integer AOr)
    : Script(std::make_unique<TStringList>()) {
  // Virtue of going through ChangePaper even here: the pg fields start out as what the printer
  // settled on, not as the raw arguments.
  ChangePaper(ASize, AWidth, AHeight, ABin, AOr);
}

// DoneReport runs while the objects still exist, and Clear frees them afterwards. CurPage is reset
// last, so that it never points at a freed page.
TfrPage::~TfrPage() {
  DoneReport();
  Clear();
  if (CurPage == this) CurPage = nullptr;
}

// Hands the wish to the shared Prn and reads the outcome back, so the page keeps what the printer
// accepted, and Prn is left set to this paper. Mind the order of arguments: here the bin comes
// before the orientation, in SetPrinterInfo after it.
void TfrPage::ChangePaper(Integer ASize, Integer AWidth, Integer AHeight, Integer ABin, Integer AOr) {
  Prn->SetPrinterInfo(ASize, AWidth, AHeight, AOr, ABin);
  Prn->FillPrnInfo(PrnInfo);
  pgSize = Prn->PaperSize;
  pgWidth = Prn->PaperWidth;
  pgHeight = Prn->PaperHeight;
  pgOr = Prn->Orientation;
  // -1 stays: the default bin, and a file that saves back as it was read.
  pgBin = ABin == -1 ? -1 : Prn->Bin;
}

// The page owns its views. Emptying the list after the deletes keeps a second Clear, such as the
// destructor's, from freeing them twice.
void TfrPage::Clear() {
  for (TfrView* V : Objects) delete V;
  Objects.clear();
}

// Frees the object as well as its slot. Later objects move down by one, so indexes taken before
// the call no longer fit; an index out of range changes nothing.
void TfrPage::Delete(Integer Index) {
  if (Index < 0 || Index >= Count()) return;
  delete Objects[size_t(Index)];
  Objects.erase(Objects.begin() + Index);
}

// Gives a position in Objects, not the object, and it holds only until the list changes; -1 when
// no object has the ID.
Integer TfrPage::FindObjectByID(Integer ID) const {
  for (Integer I = 0; I < Count(); ++I)
    if (Objects[size_t(I)]->ID == ID) return I;
  return -1;
}

// Names compare without regard to case, and the first match in list order wins.
TfrView* TfrPage::FindObject(const String& AName) const {
  for (TfrView* V : Objects)
    if (SameText(V->Name, AName)) return V;
  return nullptr;
}

// A margin of 0 means "not set" and falls back to the printer's own offset. With UseMargins on and
// Ofx 18, a left margin of 40 gives 40 and a margin of 0 gives 18; with UseMargins off the edge is
// 0.
Integer TfrPage::LeftEdge() const {
  if (!UseMargins) return 0;
  return pgMargins.Left ? pgMargins.Left : PrnInfo.Ofx;
}

Integer TfrPage::TopEdge() const {
  if (!UseMargins) return 0;
  return pgMargins.Top ? pgMargins.Top : PrnInfo.Ofy;
}

// A coordinate from the sheet's left, not a width. With Pgw 756, a right margin of 40 gives 716;
// without one, Ofx 18 and Pw 720 give 738.
Integer TfrPage::RightEdge() const {
  if (!UseMargins) return PrnInfo.Pgw;
  return pgMargins.Right ? PrnInfo.Pgw - pgMargins.Right : PrnInfo.Ofx + PrnInfo.Pw;
}

// Follows RightEdge's rule downwards: the sheet's height, less the bottom margin if there is one,
// else the end of the printable area.
Integer TfrPage::BottomLimit() const {
  if (!UseMargins) return PrnInfo.Pgh;
  return pgMargins.Bottom ? PrnInfo.Pgh - pgMargins.Bottom : PrnInfo.Ofy + PrnInfo.Ph;
}

namespace {
// One tenth is 0.36 of a pixel: 2100 becomes 756. The 18.0 keeps the sum in floating point until
// frRound.
Integer ToDesigner(Integer Tenths) { return frRound(Tenths * 18.0 / 5 / 10); }
// The inverse, exact only up to rounding: 756 gives 2100 again, but 2101 also shows as 756 and so
// comes back as 2100.
Integer FromDesigner(Integer Pixels) { return frRound(Pixels * 10.0 * 5 / 18); }
}  // namespace

// Finds the property by its name in any case, through one chain of comparisons; a name outside the
// chain is ignored without an error.
void TfrPage::SetPropValue(const String& Index, const Variant& Value) {
  String S = UpperCase(Index);
  // The number is worked out once for the whole chain, with null and empty read as 0. Caption is
  // left out because its text need not convert to an integer.
  Integer V = Value.IsNull() || Value.IsEmpty() || S == "CAPTION" ? 0 : static_cast<Integer>(Value);
  bool Dialog = PageType == ptDialog;
  // Left and Top below shift the whole rectangle and keep its size: a form from 100 to 500 given
  // Left 120 ends at 520. Width and Height move only the right or bottom edge.
  if (S == "TYPE") PageType = TfrPageType(V);
  else if (S == "LEFT") OffsetRect(&FormRect, V - FormRect.Left, 0);
  else if (S == "TOP") OffsetRect(&FormRect, 0, V - FormRect.Top);
  else if (S == "WIDTH") {
    // On a dialog the value is form pixels. On a report page it is designer pixels, converted
    // first, and the page changes to frCustomPaper while its height is passed on as it is.
    if (Dialog) FormRect.Right = FormRect.Left + V;
    else ChangePaper(frCustomPaper, FromDesigner(V), pgHeight, pgBin, pgOr);
  } else if (S == "HEIGHT") {
    if (Dialog) FormRect.Bottom = FormRect.Top + V;
    else ChangePaper(frCustomPaper, pgWidth, FromDesigner(V), pgBin, pgOr);
  } else if (S == "BORDERSTYLE") BorderStyle = V;
  else if (S == "CAPTION") Caption = Value.AsString();
  else if (S == "COLOR") Color = V;
  else if (S == "POSITION") Position = V;
  else if (S == "SIZE") {
    // The index in the printer's paper list.
    if (V >= 0 && V < Prn->PaperSizesNum) ChangePaper(Prn->PaperSizes[size_t(V)], pgWidth, pgHeight, pgBin, pgOr);
  } else if (S == "LEFTMARGIN") pgMargins.Left = V;
  else if (S == "TOPMARGIN") pgMargins.Top = V;
  else if (S == "RIGHTMARGIN") pgMargins.Right = V;
  else if (S == "BOTTOMMARGIN") pgMargins.Bottom = V;
  else if (S == "ORIENTATION") ChangePaper(pgSize, pgWidth, pgHeight, pgBin, V);
  else if (S == "PRINTTOPREVPAGE") PrintToPrevPage = V ? 0xFFFF : 0;
  else if (S == "STRETCHTOPRINTABLE") UseMargins = V ? 0 : 0xFFFF;
  else if (S == "COLUMNS") ColCount = V;
  else if (S == "COLUMNGAP") ColGap = V;
}

// Mirrors SetPropValue, with the same names and units, so that a value read here can be written
// back there. An unknown name gives Null.
Variant TfrPage::GetPropValue(const String& Index) {
  String S = UpperCase(Index);
  bool Dialog = PageType == ptDialog;
  if (S == "TYPE") return Integer(PageType);
  if (S == "LEFT") return Integer(FormRect.Left);
  if (S == "TOP") return Integer(FormRect.Top);
  if (S == "WIDTH") return Dialog ? Integer(FormRect.Width()) : ToDesigner(pgWidth);
  if (S == "HEIGHT") return Dialog ? Integer(FormRect.Height()) : ToDesigner(pgHeight);
  if (S == "BORDERSTYLE") return BorderStyle;
  if (S == "CAPTION") return Caption;
  if (S == "COLOR") return Integer(Color);
  if (S == "POSITION") return Position;
  // An index into the current printer's paper list, not pgSize itself; the setter turns it back
  // into a size through PaperSizes. The same paper can thus have another index on another printer.
  if (S == "SIZE") return Prn->GetPaperIndex(pgSize);
  // Margins pass through unconverted both ways, unlike the paper's width and height.
  if (S == "LEFTMARGIN") return Integer(pgMargins.Left);
  if (S == "TOPMARGIN") return Integer(pgMargins.Top);
  if (S == "RIGHTMARGIN") return Integer(pgMargins.Right);
  if (S == "BOTTOMMARGIN") return Integer(pgMargins.Bottom);
  if (S == "ORIENTATION") return pgOr;
  if (S == "PRINTTOPREVPAGE") return PrintToPrevPage != 0;
  // The property is the opposite of the field: stretching to the printable area means UseMargins
  // is 0.
  if (S == "STRETCHTOPRINTABLE") return UseMargins == 0;
  if (S == "COLUMNS") return ColCount;
  if (S == "COLUMNGAP") return ColGap;
  return Null();
}

// The list depends on PageType at the time of the call, so it is emptied first and built anew; a
// page that changes its type needs another call to show the right properties.
void TfrPage::DefineProperties() {
  ClearPropList();
  AddProperty("Type", frdtEnum, TNotifyEvent(), "ptReport;ptDialog");
  if (PageType == ptReport) {
    // The choices of an enum property travel as one string with semicolons between them and none
    // at the front, as in "A;B;C".
    String Papers;
    for (Integer I = 0; I < Prn->PaperNames()->Count(); ++I)
      Papers += (I ? ";" : "") + Prn->PaperNames()->Strings(I);
    AddProperty("Size", frdtEnum, TNotifyEvent(), Papers);
    for (const char* N : {"Width", "Height", "LeftMargin", "TopMargin", "RightMargin", "BottomMargin"})
      AddProperty(N, frdtSize);
    AddProperty("Orientation", frdtEnum, TNotifyEvent(), "poPortrait;poLandscape");
    AddProperty("PrintToPrevPage", frdtBoolean);
    AddProperty("StretchToPrintable", frdtBoolean);
    AddProperty("Columns", frdtInteger);
    AddProperty("ColumnGap", frdtSize);
    AddProperty("OnBeforePrint", frdtHasEditor, frMemoEditor);
  } else {
    AddProperty("BorderStyle", frdtEnum, TNotifyEvent(), "bsDialog;bsSizeable");
    AddProperty("Caption", frdtString);
    AddProperty("Color", frdtColor);
    AddProperty("Left", frdtSize);
    AddProperty("Top", frdtSize);
    AddProperty("Width", frdtInteger);
    AddProperty("Height", frdtInteger);
    // Spelled as the stored enumeration always was.
    AddProperty("Position", frdtEnum, TNotifyEvent(), "poDesigned;poScreenSenter");
    AddProperty("OnActivate", frdtHasEditor, frMemoEditor);
  }
}

// ===========================================================================
// TfrPages

TfrPages::~TfrPages() { Clear(); }

// The list owns its pages, and each page frees its views in turn.
void TfrPages::Clear() {
  for (TfrPage* P : FPages) delete P;
  FPages.clear();
}

// Takes the lowest free number, ignoring case: beside "Page1" and "page3" the result is "Page2".
// When all numbers up to 10000 are taken, it is the bare "Page".
String TfrPages::UniqueName() const {
  for (Integer I = 1; I <= 10000; ++I) {
    String N = "Page" + IntToStr(I);
    if (std::none_of(FPages.begin(), FPages.end(), [&](TfrPage* P) { return SameText(P->Name, N); })) return N;
  }
  return "Page";
}

// The name is chosen before the page joins the list, so the page is not compared with itself. The
// bin of -1 survives ChangePaper as the default bin.
void TfrPages::Add() {
  auto* P = new TfrPage(9, 0, 0, -1, 0);
  P->Name = UniqueName();
  FPages.push_back(P);
}

// The list takes over the page and will free it. The index is clamped instead of refused: in a
// list of three, -5 inserts at the front and 99 at the end.
void TfrPages::Insert(Integer Index, TfrPage* Page) {
  Index = std::clamp<Integer>(Index, 0, Count());
  FPages.insert(FPages.begin() + Index, Page);
}

// The counterpart of Insert: the page leaves the list alive and the caller becomes responsible for
// it. A bad index gives nullptr.
TfrPage* TfrPages::Extract(Integer Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  TfrPage* P = FPages[size_t(Index)];
  FPages.erase(FPages.begin() + Index);
  return P;
}

// A bad index is harmless, since Extract then returns nullptr and deleting that does nothing.
void TfrPages::Delete(Integer Index) { delete Extract(Index); }

// NewIndex counts in the list without the moved page. From A, B, C, Move(0, 2) first leaves B, C
// and then inserts at 2, giving B, C, A.
void TfrPages::Move(Integer OldIndex, Integer NewIndex) {
  TfrPage* P = Extract(OldIndex);
  if (P) Insert(NewIndex, P);
}

// ===========================================================================
// TfrReport

IMPLEMENT_CLASS(TfrReport, p) {
  // Dataset and Preview are written through their setters, so that a streamed value registers for
  // the free notification too.
  p.Prop("Dataset", &TfrReport::Dataset, &TfrReport::SetDataset);
  p.Prop("GrayedButtons", &TfrReport::GrayedButtons).Default(false);
  p.Prop("InitialZoom", &TfrReport::InitialZoom).Default(pzDefault);
  p.Prop("ModalPreview", &TfrReport::ModalPreview).Default(true);
  p.Prop("ModifyPrepared", &TfrReport::ModifyPrepared).Default(true);
  p.Prop("Preview", &TfrReport::Preview, &TfrReport::SetPreview);
  p.Prop("PreviewButtons", &TfrReport::PreviewButtons)
      .Default(TfrPreviewButtons{pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit});
  p.Prop("ReportType", &TfrReport::ReportType).Default(rtSimple);
  p.Prop("ShowProgress", &TfrReport::ShowProgress).Default(true);
  p.Prop("StoreInDFM", &TfrReport::StoreInDFM).Default(false);
  p.Prop("Title", &TfrReport::Title);
  p.Prop("OnBeginDoc", &TfrReport::OnBeginDoc);
  p.Prop("OnEndDoc", &TfrReport::OnEndDoc);
  p.Prop("OnBeginPage", &TfrReport::OnBeginPage);
  p.Prop("OnEndPage", &TfrReport::OnEndPage);
  p.Prop("OnBeginBand", &TfrReport::OnBeginBand);
  p.Prop("OnEndBand", &TfrReport::OnEndBand);
  p.Prop("OnGetValue", &TfrReport::OnGetValue);
  p.Prop("OnBeforePrint", &TfrReport::OnBeforePrint);
  p.Prop("OnProgress", &TfrReport::OnProgress);
  p.Prop("OnUserFunction", &TfrReport::OnUserFunction);
  p.Prop("OnBeginColumn", &TfrReport::OnBeginColumn);
  p.Prop("OnPrintColumn", &TfrReport::OnPrintColumn);
  p.Prop("OnManualBuild", &TfrReport::OnManualBuild);
  p.Prop("OnObjectClick", &TfrReport::OnObjectClick);
  p.Prop("OnMouseOverObject", &TfrReport::OnMouseOverObject);
}

TfrReport::TfrReport(TComponent* owner)
    : TComponent(owner), Pages(new TfrPages(this)), Dictionary(new TfrDataDictionary(this)), EMFPages(new TfrEMFPages(this)) {}

// The report owns the three objects its constructor made. The globals are reset only if they name
// this report, as another one may be current.
TfrReport::~TfrReport() {
  delete Dictionary;
  delete EMFPages;
  delete Pages;
  if (CurReport == this) CurReport = nullptr;
  if (MasterReport == this) MasterReport = nullptr;
}

// Empties the definition only; the prepared pages in EMFPages stay.
void TfrReport::Clear() {
  Pages->Clear();
  Dictionary->Clear();
}

// Searches page by page, so a name used on two pages finds the object on the earlier one.
TfrView* TfrReport::FindObject(const String& Name) const {
  for (Integer I = 0; I < Pages->Count(); ++I)
    if (TfrView* V = (*Pages)[I]->FindObject(Name)) return V;
  return nullptr;
}

// The old dataset is released before the new one registers, so setting the same dataset again
// still ends registered. Null detaches.
void TfrReport::SetDataset(TfrDataset* Value) {
  if (FDataset) FDataset->RemoveFreeNotification(this);
  FDataset = Value;
  if (FDataset) FDataset->FreeNotification(this);
}

void TfrReport::SetPreview(TComponent* Value) {
  if (FPreview) FPreview->RemoveFreeNotification(this);
  FPreview = Value;
  if (FPreview) FPreview->FreeNotification(this);
}

// Runs when a linked component is being destroyed. Without the reset the setters would later call
// RemoveFreeNotification on a freed object.
void TfrReport::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataset) FDataset = nullptr;
  if (AComponent == FPreview) FPreview = nullptr;
}

namespace {
// The platform dataset behind the data band a band prints with.
TDataSet* BandDataSet(TfrBand* Band) {
  if (!Band || !Band->Parent) return nullptr;
  Integer Data = -1;
  // Footers and group bands have no dataset of their own here and borrow that of their data band:
  // btDetailFooter looks at btDetailData. Bands not named give nullptr.
  switch (Band->Typ) {
    case btReportSummary: case btMasterData: case btMasterFooter: case btGroupHeader: case btGroupFooter:
      Data = btMasterData; break;
    case btDetailData: case btDetailFooter: Data = btDetailData; break;
    case btSubDetailData: case btSubDetailFooter: Data = btSubDetailData; break;
    case btCrossData: case btCrossFooter: Data = btCrossData; break;
    default: return nullptr;
  }
  TfrBand* D = Band->Parent->Bands[Data];
  // A band may be fed by a dataset that is no TfrDBDataSet; the cast then gives nullptr, and so
  // does the function.
  auto* DB = D ? dynamic_cast<TfrDBDataSet*>(D->DataSet) : nullptr;
  return DB ? DB->GetDataSet() : nullptr;
}
}  // namespace

// A blob field is loaded into the view before the event, so that the handler finds the content in
// place and can still change it.
void TfrReport::InternalOnBeforePrint(TStrings* Memo, TfrView* View) {
  if (!View->DataField.empty())
    if (TDataSet* DS = BandDataSet(View->Parent))
      if (TField* F = DS->FindField(View->DataField))
        if (frIsBlob(F)) View->GetBlob(F);
  OnBeforePrint(Memo, View);
}

// Runs the designer modally on this report, adding a first page if there is none. Without a
// registered designer class nothing opens and the result is mrCancel.
TModalResult TfrReport::DesignReport() {
  if (Pages->Count() == 0) Pages->Add();
  CurReport = this;
  // A build or preview before leaves the printing mode, in which objects
  // draw as printed (memos without their design frames).
  DocMode = dmDesigning;
  // The help file belongs to the whole application, so the old one is put back on the normal way
  // out and on the exception's.
  String OldHelp = Application ? Application->HelpFile : String();
  if (Application) Application->HelpFile = "CVuser.hlp";
  TModalResult Result = mrCancel;
  if (frDesignerClass) {
    try {
      frDesigner = TfrReportDesigner::CreateDesigner(frDesignerClass, true);
      Result = frDesigner->ShowModal();
    } catch (...) {
      delete frDesigner;
      frDesigner = nullptr;
      if (Application) Application->HelpFile = OldHelp;
      throw;
    }
    delete frDesigner;
    frDesigner = nullptr;
  }
  if (Application) Application->HelpFile = OldHelp;
  return Result;
}

// ===========================================================================
// Designer contract

TClass frDesignerClass = nullptr;
// Set only while a designer is open. DesignReport resets it to nullptr, EditPreparedReport to the
// designer that was there before.
TfrReportDesigner* frDesigner = nullptr;

IMPLEMENT_CLASS(TfrReportDesigner, p) {}
IMPLEMENT_CLASS(TfrObjEditorForm, p) {}

TfrReportDesigner::TfrReportDesigner(TComponent* owner) : TForm(owner) {}

// The designer is created without an owner, so the caller must delete it. AsReportDesigner is true
// for a report's definition and false for editing one prepared page.
TfrReportDesigner* TfrReportDesigner::CreateDesigner(TClass Cls, bool AsReportDesigner) {
  auto* D = dynamic_cast<TfrReportDesigner*>(Cls->Create(nullptr));
  if (!D) throw Exception("The designer class is no report designer");
  D->FirstInstance = AsReportDesigner;
  return D;
}

void RegisterClassClasses() { RegisterClasses({TfrReport::StaticClass()}); }
