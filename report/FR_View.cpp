/*
 * Shows prepared report pages in a scrolling window and lets the user zoom, search, print, save
 * and edit them. Connect takes the page collection out of the report and leaves an empty one
 * there; Disconnect gives it back for work the report does itself. FormResize computes the scale
 * and each page's rectangle without scrolling, the scroll bar handlers keep the offsets OfX and
 * OfY, and TfrPBox::Paint combines the two. PaintAllowed is off while layout or search runs.
 * TfrPreview embeds the same form in another window by borrowing its panels.
 */
#include "report/FR_View.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/Printers.h"
#include "platform/Registry.h"
#include "platform/ShellApi.h"
#include "platform/SysUtils.h"
#include "report/FR_Dock.h"
#include "report/FR_PrDlg.h"
#include "report/FR_Srch.h"

void frShowContextHelp(TCustomForm* Form, Integer Context) {
  (void)Form;
  // The context number is a control's Tag, as passed on by TfrPreviewForm::MouseDown.
  if (Application) Application->HelpCommand(HELP_CONTEXTPOPUP, Context);
}

// The zoom last chosen, shared by all previews of the program: ZoomItemClick stores it and
// ResetView applies it. A zoom of 1 is page width, 2 whole page, 3 two pages; 0 means the fixed
// scale in frPreviewLastScale.
double frPreviewLastScale = 1.0;
Byte frPreviewLastZoom = 0;

namespace {
// Consecutive string-table numbers from 53808 on, so the order of the names matters:
// frPageWidthItem is 53811 and frPageText 53824. Inserting a name in the middle would shift every
// text after it.
enum : Integer {
  frConfirmCaption = 53808, frRemovePageText, frReportFileText, frPageWidthItem, frWholePageItem,
  frTwoPagesItem, frEditPageItem, frAddPageItem, frDeletePageItem, frScaleHint, frOpenHint, frSaveHint,
  frPrintHint, frFindHint, frHelpHint, frCloseHint, frPageText
};
constexpr TColor clPageArea = TColor(0x808080);

TRect Shifted(const TRect& R, Integer DX, Integer DY) { return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

bool Meets(const TRect& A, const TRect& B) {
  // The comparisons are strict, so rectangles that merely touch, one ending at 10 where the other
  // starts at 10, do not meet.
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Toolbar glyphs, drawn on olive, which stays out.
TBitmap* NewGlyph(Integer W = 16, Integer H = 16) {
  auto* B = new TBitmap;
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetColor(clOlive);
  B->Canvas()->FillRect(TRect{0, 0, W, H});
  return B;
}

void GlyphOpen(TCanvas* C) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clYellow);
  C->Polygon({{1, 4}, {6, 4}, {7, 5}, {13, 5}, {13, 13}, {1, 13}});
  C->Brush()->SetColor(TColor(0x00C0C0));
  C->Polygon({{1, 13}, {4, 8}, {15, 8}, {13, 13}});
}

void GlyphSave(TCanvas* C) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clNavy);
  C->Rectangle(1, 1, 15, 15);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(4, 2, 12, 8);
  C->Brush()->SetColor(clSilver);
  C->Rectangle(5, 10, 11, 15);
}

void GlyphPrint(TCanvas* C) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(4, 1, 12, 7);
  C->Brush()->SetColor(clSilver);
  C->Rectangle(1, 6, 15, 13);
  C->Brush()->SetColor(clGray);
  C->FillRect(TRect{3, 10, 13, 12});
}

void GlyphFind(TCanvas* C) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clWhite);
  C->Ellipse(1, 1, 10, 10);
  C->Pen()->SetWidth(2);
  C->MoveTo(9, 9);
  C->LineTo(14, 14);
  C->Pen()->SetWidth(1);
}

void GlyphHelp(TCanvas* C) {
  C->Font()->SetName("Arial");
  C->Font()->SetSize(10);
  C->Font()->SetStyle({fsBold});
  C->Font()->SetColor(clNavy);
  // A solid brush would make TextOut fill the box behind the question mark and cover the olive
  // background.
  C->Brush()->SetStyle(bsClear);
  C->TextOut(4, 1, "?");
  C->Brush()->SetStyle(bsSolid);
}

void GlyphExit(TCanvas* C) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(TColor(0x004080));
  C->Rectangle(3, 1, 12, 15);
  C->Brush()->SetColor(clYellow);
  C->Ellipse(8, 7, 11, 10);
}

void GlyphArrow(TCanvas* C, bool Up) {
  C->Pen()->SetColor(clBlack);
  for (Integer I = 0; I < 4; ++I) {
    // LineTo leaves out its end point, so the four lines are 1, 3, 5 and 7 pixels wide. Upwards
    // the single pixel is in row 1, downwards in row 4.
    Integer Y = Up ? 1 + I : 4 - I;
    C->MoveTo(3 - I, Y);
    C->LineTo(4 + I, Y);
  }
}

void SetGlyph(TfrSpeedButton* B, void (*Draw)(TCanvas*), Integer W = 16, Integer H = 16) {
  // The bitmap lives only until this function returns. Draw is a plain function pointer, so a
  // lambda passed for it cannot capture anything.
  std::unique_ptr<TBitmap> G(NewGlyph(W, H));
  Draw(G->Canvas());
  B->SetGlyph(G.get());
}
}  // namespace

// ===========================================================================
// TfrPBox

IMPLEMENT_CLASS(TfrPBox, p) {}

TfrPBox::TfrPBox(TComponent* owner) : TPanel(owner) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetColor(clPageArea);
  // The Tag doubles as the help context sent when the page area is clicked in help mode.
  SetTag(207);
}

void TfrPBox::Dispatch(TMessage& message) {
  // The pages are painted over whatever was there: no background erase.
  if (message.Msg == WM_ERASEBKGND) {
    message.Result = 1;
    return;
  }
  TPanel::Dispatch(message);
}

// Paints in an order that avoids flicker: first the grey area with the visible pages cut out of
// the clip region, then the white page frames with their shadows, last the page contents. No pixel
// inside a page is painted grey first.
void TfrPBox::Paint() {
  TfrPreviewForm* F = Preview;
  TCanvas* C = Canvas();
  // While PaintAllowed is off the page rectangles may be half updated, so nothing is drawn;
  // whoever turned it off has to see to a repaint afterwards.
  if (!F || !F->PaintAllowed) return;
  TfrEMFPages* E = F->FEMFPages;
  TRect Client = ClientRect();
  // Also the state while the pages are lent to the report, when FEMFPages is null.
  if (!E || E->Count() == 0) {
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(Client);
    return;
  }
  HDC Dc = C->Handle();
  // GetClipRgn copies into an existing region, hence the empty one made here. It returns 1 only
  // when a clip region was set, which decides what is restored below.
  HRGN Saved = CreateRectRgn(0, 0, 0, 0);
  bool HadClip = GetClipRgn(Dc, Saved) == 1;
  std::vector<bool> Shown(size_t(E->Count()), false);
  for (Integer I = 0; I < E->Count(); ++I) {
    // Page rectangles are stored as if the view were not scrolled; the offsets, zero or negative,
    // move them into client coordinates.
    TRect R = Shifted(E->Pages(I)->R, F->OfX, F->OfY);
    // Any page that meets the client and the clip region, however far down;
    // its shadow, a pixel right of and below it, counts as the page.
    TRect WithShadow{R.Left, R.Top, R.Right + 1, R.Bottom + 1};
    if (Meets(WithShadow, Client) && RectVisible(Dc, &WithShadow)) {
      Shown[size_t(I)] = true;
      // Leaves the one-pixel frame outside the cut, as that is drawn again by Rectangle below.
      ExcludeClipRect(Dc, R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    }
  }
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clPageArea);
  C->FillRect(Client);
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetWidth(1);
  C->Pen()->SetMode(pmCopy);
  C->Pen()->SetStyle(psSolid);
  C->Brush()->SetColor(clWhite);
  // The exclusions must go before the pages are drawn, or their inside would stay clipped. A null
  // region means that there was no clipping before.
  SelectClipRgn(Dc, HadClip ? Saved : nullptr);
  DeleteObject(Saved);
  for (Integer I = 0; I < E->Count(); ++I) {
    if (!Shown[size_t(I)]) continue;
    TRect R = Shifted(E->Pages(I)->R, F->OfX, F->OfY);
    C->Rectangle(R.Left, R.Top, R.Right, R.Bottom);
    // The shadow is one more black line below and to the right of the page, starting one pixel in;
    // this is why WithShadow above is a pixel larger.
    C->MoveTo(R.Left + 1, R.Bottom);
    C->LineTo(R.Right, R.Bottom);
    C->LineTo(R.Right, R.Top + 1);
  }
  for (Integer I = 0; I < E->Count(); ++I) {
    TfrPageInfo* P = E->Pages(I);
    // Visible is set before Draw is called, here as in ResetView and FindInPages. Pages out of
    // view are passed to Draw as well, with an empty rectangle.
    P->Visible = Shown[size_t(I)];
    if (P->Visible) E->Draw(I, C, F->DrawRect(I, Shifted(P->R, F->OfX, F->OfY)));
    else E->Draw(I, C, TRect{0, 0, 0, 0});
  }
}

// A left press first offers the click to the object under the mouse and otherwise starts dragging
// the view; a right press opens the menu.
void TfrPBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseDown(Button, Shift, X, Y);
  TfrPreviewForm* F = Preview;
  if (!F || !F->FEMFPages) return;
  // DblClick sets the flag, and the press that follows is swallowed so that it neither starts a
  // drag nor clicks an object again.
  if (DFlag) {
    DFlag = false;
    return;
  }
  TfrEMFPages* E = F->FEMFPages;
  if (Button == mbLeft) {
    // Counts from 1, with 0 for a press beside the pages; DblClick relies on it to know which page
    // was meant.
    ClickedPage = 0;
    TPoint Pt{X - F->OfX, Y - F->OfY};
    for (Integer I = 0; I < E->Count(); ++I) {
      const TRect& R = E->Pages(I)->R;
      if (!PtInRect(&R, Pt)) continue;
      ClickedPage = I + 1;
      // Undoes offset and zoom: with OfX -100, a page at Left 10 and a scale of 1.5, a press at X
      // 60 is 160 in the layout, 150 into the page and 100 in unscaled page units.
      TPoint P{frRound((Pt.X - R.Left) / F->Per), frRound((Pt.Y - R.Top) / F->Per)};
      TCursor Cur = crDefault;
      // An object that takes the click ends the handling, so Down stays false and no drag begins.
      if (E->DoClick(I, P, true, Cur)) return;
      break;
    }
    Down = true;
    LastX = X;
    LastY = Y;
  } else if (Button == mbRight) {
    // ZoomBtnClick hides these items in the same menu, so they have to be shown again here.
    if (frDesignerClass)
      for (TMenuItem* M : {F->N4, F->N5, F->N6, F->N7}) M->SetVisible(true);
    TPoint S = ClientToScreen(TPoint{X, Y});
    TWinControl* Host = F->PreviewPanel->Parent();
    // A popup menu set on the control that hosts the page panel, such as a TfrPreview, takes
    // precedence over the built-in one.
    TPopupMenu* Menu = Host && Host->PopupMenu() ? Host->PopupMenu() : F->ProcMenu;
    Menu->Popup(S.X, S.Y);
  }
}

void TfrPBox::MouseMove(TShiftState Shift, int X, int Y) {
  TPanel::MouseMove(Shift, X, Y);
  TfrPreviewForm* F = Preview;
  if (!F || !F->FEMFPages) return;
  if (Down) {
    // The page follows the mouse: moving it 5 pixels right lowers the position by 5. The change
    // handlers of the scroll bars do the actual scrolling.
    F->HScrollBar->SetPosition(F->HScrollBar->Position() - (X - LastX));
    F->VScrollBar->SetPosition(F->VScrollBar->Position() - (Y - LastY));
    LastX = X;
    LastY = Y;
    return;
  }
  // The search for an object under the mouse runs on every move, so it is left out when the report
  // has no handler for it.
  if (!F->FDoc || !F->FDoc->OnMouseOverObject) return;
  TfrEMFPages* E = F->FEMFPages;
  TPoint Pt{X - F->OfX, Y - F->OfY};
  TCursor Cur = crDefault;
  bool Over = false;
  for (Integer I = 0; I < E->Count(); ++I) {
    const TRect& R = E->Pages(I)->R;
    if (!PtInRect(&R, Pt)) continue;
    TPoint P{frRound((Pt.X - R.Left) / F->Per), frRound((Pt.Y - R.Top) / F->Per)};
    // The same lookup as in MouseDown but with false for the click; its cursor is used only when
    // an object was found.
    Over = E->DoClick(I, P, false, Cur);
    break;
  }
  SetCursor(Over ? Cur : crDefault);
}

void TfrPBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseUp(Button, Shift, X, Y);
  Down = false;
}

void TfrPBox::DblClick() {
  TPanel::DblClick();
  TfrPreviewForm* F = Preview;
  // Ends the drag that the first press of the double click may have begun.
  Down = false;
  DFlag = true;
  if (!F || !F->FEMFPages || ClickedPage == 0) return;
  // Makes the clicked page current without scrolling to it, so that EditPageClick below opens that
  // page.
  F->CurPage = ClickedPage;
  F->ShowPageNum();
  if (F->N5->Visible()) F->EditPageClick(nullptr);
}

// ===========================================================================
// TfrPreviewForm

IMPLEMENT_CLASS(TfrPreviewForm, p) {
  // The stored form refers to controls and handlers by these strings. A control needs its line
  // here to have its pointer set, and a renamed member must keep the text the form uses.
  p.Field("TopPanel", &TfrPreviewForm::TopPanel);
  p.Field("Panel1", &TfrPreviewForm::Panel1);
  p.Field("ZoomBtn", &TfrPreviewForm::ZoomBtn);
  p.Field("frTBSeparator1", &TfrPreviewForm::frTBSeparator1);
  p.Field("LoadBtn", &TfrPreviewForm::LoadBtn);
  p.Field("SaveBtn", &TfrPreviewForm::SaveBtn);
  p.Field("PrintBtn", &TfrPreviewForm::PrintBtn);
  p.Field("frTBSeparator2", &TfrPreviewForm::frTBSeparator2);
  p.Field("FindBtn", &TfrPreviewForm::FindBtn);
  p.Field("HelpBtn", &TfrPreviewForm::HelpBtn);
  p.Field("frTBSeparator3", &TfrPreviewForm::frTBSeparator3);
  p.Field("ExitBtn", &TfrPreviewForm::ExitBtn);
  p.Field("PreviewPanel", &TfrPreviewForm::PreviewPanel);
  p.Field("ScrollBox1", &TfrPreviewForm::ScrollBox1);
  p.Field("RPanel", &TfrPreviewForm::RPanel);
  p.Field("VScrollBar", &TfrPreviewForm::VScrollBar);
  p.Field("PgUp", &TfrPreviewForm::PgUp);
  p.Field("PgDown", &TfrPreviewForm::PgDown);
  p.Field("BPanel", &TfrPreviewForm::BPanel);
  p.Field("Bevel1", &TfrPreviewForm::Bevel1);
  p.Field("Label1", &TfrPreviewForm::Label1);
  p.Field("HScrollBar", &TfrPreviewForm::HScrollBar);
  p.Field("ProcMenu", &TfrPreviewForm::ProcMenu);
  p.Field("N2001", &TfrPreviewForm::N2001);
  p.Field("N1501", &TfrPreviewForm::N1501);
  p.Field("N1001", &TfrPreviewForm::N1001);
  p.Field("N751", &TfrPreviewForm::N751);
  p.Field("N501", &TfrPreviewForm::N501);
  p.Field("N251", &TfrPreviewForm::N251);
  p.Field("N101", &TfrPreviewForm::N101);
  p.Field("N1", &TfrPreviewForm::N1);
  p.Field("N2", &TfrPreviewForm::N2);
  p.Field("N3", &TfrPreviewForm::N3);
  p.Field("N4", &TfrPreviewForm::N4);
  p.Field("N5", &TfrPreviewForm::N5);
  p.Field("N6", &TfrPreviewForm::N6);
  p.Field("N7", &TfrPreviewForm::N7);
  p.Field("OpenDialog", &TfrPreviewForm::OpenDialog);
  p.Field("SaveDialog", &TfrPreviewForm::SaveDialog);
  p.Method("FormResize", &TfrPreviewForm::FormResize);
  p.Method("FormKeyDown", &TfrPreviewForm::FormKeyDown);
  p.Method("FormActivate", &TfrPreviewForm::FormActivate);
  p.Method("FormDeactivate", &TfrPreviewForm::FormDeactivate);
  p.Method("FormShow", &TfrPreviewForm::FormShow);
  p.Method("FormClose", &TfrPreviewForm::FormClose);
  p.Method("VScrollBarChange", &TfrPreviewForm::VScrollBarChange);
  p.Method("HScrollBarChange", &TfrPreviewForm::HScrollBarChange);
  p.Method("PgUpClick", &TfrPreviewForm::PgUpClick);
  p.Method("PgDownClick", &TfrPreviewForm::PgDownClick);
  p.Method("ZoomBtnClick", &TfrPreviewForm::ZoomBtnClick);
  p.Method("ZoomItemClick", &TfrPreviewForm::ZoomItemClick);
  p.Method("LoadBtnClick", &TfrPreviewForm::LoadBtnClick);
  p.Method("SaveBtnClick", &TfrPreviewForm::SaveBtnClick);
  p.Method("PrintBtnClick", &TfrPreviewForm::PrintBtnClick);
  p.Method("FindBtnClick", &TfrPreviewForm::FindBtnClick);
  p.Method("HelpBtnClick", &TfrPreviewForm::HelpBtnClick);
  p.Method("ExitBtnClick", &TfrPreviewForm::ExitBtnClick);
  p.Method("EditPageClick", &TfrPreviewForm::EditPageClick);
  p.Method("AddPageClick", &TfrPreviewForm::AddPageClick);
  p.Method("DeletePageClick", &TfrPreviewForm::DeletePageClick);
  p.Method("ScrollBox1MouseWheel", &TfrPreviewForm::ScrollBox1MouseWheel);
}

TfrPreviewForm::TfrPreviewForm(TComponent* owner) : TForm(owner) {
  // The classes must be known before the stored form is loaded, and the lines after the load use
  // the controls it creates.
  RegisterViewClasses();
  InitInheritedComponent(this, inherited::StaticClass());
  // The page area is created in code and owned by the form. Preview is set before it gets a
  // parent, since its painting and mouse handling work through that pointer.
  PBox = new TfrPBox(this);
  PBox->Preview = this;
  PBox->SetParent(ScrollBox1);
  PBox->SetAlign(alClient);
  N1->SetCaption(frLoadStr(frPageWidthItem));
  N2->SetCaption(frLoadStr(frWholePageItem));
  N3->SetCaption(frLoadStr(frTwoPagesItem));
  N5->SetCaption(frLoadStr(frEditPageItem));
  N6->SetCaption(frLoadStr(frAddPageItem));
  N7->SetCaption(frLoadStr(frDeletePageItem));
  ZoomBtn->SetHint(frLoadStr(frScaleHint));
  LoadBtn->SetHint(frLoadStr(frOpenHint));
  SaveBtn->SetHint(frLoadStr(frSaveHint));
  PrintBtn->SetHint(frLoadStr(frPrintHint));
  FindBtn->SetHint(frLoadStr(frFindHint));
  HelpBtn->SetHint(frLoadStr(frHelpHint));
  ExitBtn->SetHint(frLoadStr(frCloseHint));
  SetGlyph(LoadBtn, GlyphOpen);
  SetGlyph(SaveBtn, GlyphSave);
  SetGlyph(PrintBtn, GlyphPrint);
  SetGlyph(FindBtn, GlyphFind);
  SetGlyph(HelpBtn, GlyphHelp);
  SetGlyph(ExitBtn, GlyphExit);
  SetGlyph(PgUp, [](TCanvas* C) { GlyphArrow(C, true); }, 8, 6);
  SetGlyph(PgDown, [](TCanvas* C) { GlyphArrow(C, false); }, 8, 6);
  Label1->SetCaption("");
}

TfrPreviewForm::~TfrPreviewForm() {
  // Pages not given back through Disconnect are destroyed with the form.
  delete FEMFPages;
  FEMFPages = nullptr;
}

void TfrPreviewForm::Repaint() {
  // Painted now, not when the queue next gets round to it: the commands that
  // call this have moved the view and must show where they moved it to.
  if (PBox->HandleAllocated()) PBox->Repaint();
}

void TfrPreviewForm::ShowPreview(TfrReport* ADoc) {
  Connect(ADoc);
  // InitButtons comes before ResetView because it may store the report's initial zoom, which
  // ResetView then applies.
  InitButtons();
  ResetView();
  HScrollBar->SetPosition(0);
  VScrollBar->SetPosition(0);
  HF = Application->HelpFile;
  if (ADoc->ModalPreview) ShowModal();
  else Show();
}

void TfrPreviewForm::Connect(TfrReport* ADoc) {
  FDoc = ADoc;
  // Ownership moves to the form, and the report gets an empty collection so that its pointer stays
  // usable. A second call without Disconnect in between would delete the pages shown and take that
  // empty collection.
  delete FEMFPages;
  FEMFPages = ADoc->EMFPages;
  ADoc->EMFPages = new TfrEMFPages(ADoc);
}

void TfrPreviewForm::Disconnect() {
  if (!FDoc || !FEMFPages) return;
  delete FDoc->EMFPages;
  FDoc->EMFPages = FEMFPages;
  FEMFPages = nullptr;
}

void TfrPreviewForm::InitButtons() {
  if (!FDoc) return;
  // While the designer is at work the buttons keep their visibility; in all other cases the
  // report's own choice applies.
  if (DocMode != dmDesigning || !frDesigner) {
    const TfrPreviewButtons B = FDoc->PreviewButtons;
    // Inside a TfrPreview there is no window of its own to close, so Exit and Help are shown only
    // in a free-standing preview.
    bool Own = !PreviewOwner;
    ZoomBtn->SetVisible(B.Contains(pbZoom));
    LoadBtn->SetVisible(B.Contains(pbLoad));
    SaveBtn->SetVisible(B.Contains(pbSave));
    PrintBtn->SetVisible(B.Contains(pbPrint));
    FindBtn->SetVisible(B.Contains(pbFind));
    HelpBtn->SetVisible(B.Contains(pbHelp) && Own);
    ExitBtn->SetVisible(B.Contains(pbExit) && Own);
    frTBSeparator1->SetVisible(ZoomBtn->Visible());
    frTBSeparator3->SetVisible(FindBtn->Visible() || HelpBtn->Visible());
  }
  PrintBtn->SetEnabled(Printer()->Printers()->Count() > 0);
  if (!frDesignerClass)
    for (TMenuItem* M : {N4, N5, N6, N7}) M->SetVisible(false);
  // Overrides the remembered zoom for later previews too, as it is stored in the shared variable.
  // Other settings leave the last zoom in force.
  switch (FDoc->InitialZoom) {
    case pzPageWidth: frPreviewLastZoom = 1; break;
    case pzOnePage: frPreviewLastZoom = 2; break;
    case pzTwoPages: frPreviewLastZoom = 3; break;
    default: break;
  }
  bool Gray = FDoc->GrayedButtons;
  if (frDesignerClass) {
    TRegistry Reg;
    String Key = "Software\\Corvane\\" + (Application ? Application->Title() : String()) + "\\Form\\TfrDesignerForm";
    // With a designer present its stored setting replaces the report's; without a stored value the
    // buttons are not greyed.
    Gray = false;
    // The designer's settings keep their flags as text.
    if (Reg.OpenKeyReadOnly(Key) && Reg.ValueExists("GrayButtons"))
      Gray = Reg.GetDataType("GrayButtons") == rdString ? StrToIntDef(Reg.ReadString("GrayButtons"), 0) != 0
                                                        : Reg.ReadBool("GrayButtons");
  }
  for (Integer I = 0; I < Panel1->ControlCount(); ++I)
    if (auto* B = dynamic_cast<TfrTBButton*>(Panel1->Controls(I))) B->SetGrayedInactive(Gray);
}

void TfrPreviewForm::ResetView() {
  Per = frPreviewLastScale;
  Mode = frPreviewLastZoom;
  // Clears all radio marks before setting the one that fits, as the scale may match no menu item
  // at all.
  for (Integer I = 0; I < ProcMenu->Items()->Count(); ++I) {
    TMenuItem* M = ProcMenu->Items()->Items(I);
    if (M->RadioItem()) M->SetChecked(false);
  }
  if (Mode == 1) N1->SetChecked(true);
  else if (Mode == 2) N2->SetChecked(true);
  else if (Mode == 3) N3->SetChecked(true);
  else
    for (Integer I = 0; I < ProcMenu->Items()->Count(); ++I) {
      // Tags 1 to 3 are the fitting modes and larger ones are percentages, so a scale of 1.5 marks
      // the item with Tag 150.
      TMenuItem* M = ProcMenu->Items()->Items(I);
      if (M->RadioItem() && M->Tag() > 3 && M->Tag() == Per * 100) M->SetChecked(true);
    }
  CurPage = 1;
  ShowPageNum();
  // Cleared before the bars are moved, so the change handlers compute a shift of 0 and scroll no
  // pixels; the Repaint at the end renews the whole area.
  OfX = OfY = OldH = OldV = 0;
  HScrollBar->SetPosition(0);
  VScrollBar->SetPosition(0);
  FormResize(nullptr);
  if (FEMFPages)
    for (Integer I = 0; I < FEMFPages->Count(); ++I) {
      // Resets every page to not shown; the next Paint determines again which ones are in view.
      FEMFPages->Pages(I)->Visible = false;
      FEMFPages->Draw(I, PBox->Canvas(), TRect{0, 0, 0, 0});
    }
  Repaint();
}

void TfrPreviewForm::ShowPageNum() {
  // Raised on each call, even when the number is the same as before, so a handler must not take it
  // for a change.
  OnPageChanged(this, CurPage);
  if (!FEMFPages || FEMFPages->Count() == 0) Label1->SetCaption("");
  else Label1->SetCaption(frLoadStr(frPageText) + " " + IntToStr(CurPage) + "/" + IntToStr(FEMFPages->Count()));
  // The number goes with the page shown, which is painted at once.
  if (BPanel->HandleAllocated()) BPanel->Update();
}

void TfrPreviewForm::SetToCurPage() {
  if (!FEMFPages || CurPage < 1 || CurPage > FEMFPages->Count()) return;
  // Leaves the 10-pixel gap above the page: one at Top 840 gives position 830. The scroll bar
  // limits the value, so the last pages may not reach the top.
  Integer Top = FEMFPages->Pages(CurPage - 1)->R.Top - 10;
  if (OfY != -Top) VScrollBar->SetPosition(Top);
}

// Gives the rectangle for a page's contents within its frame R. With UseMargins that is the whole
// frame, otherwise the part left after offset and margins.
TRect TfrPreviewForm::DrawRect(Integer Index, const TRect& R) const {
  TfrPageInfo* P = FEMFPages->Pages(Index);
  if (P->UseMargins) return R;
  const TfrPrnInfo& I = P->PrnInfo;
  const TRect& M = P->pgMargins;
  // Scaled from page units: Ofx 20 and a left margin of 30 at scale 0.5 start 25 pixels in. With
  // Pw 700 and a right margin of 20 the width is 650 * 0.5 = 325.
  Integer L = frRound((I.Ofx + M.Left) * Per), T = frRound((I.Ofy + M.Top) * Per);
  TRect D{L, T, L + frRound((I.Pw - M.Left - M.Right) * Per), T + frRound((I.Ph - M.Top - M.Bottom) * Per)};
  return Shifted(D, R.Left, R.Top);
}

// Computes scale, page rectangles and scroll ranges from the current window size. It runs on every
// resize and after each change of zoom or pages, and does not repaint by itself, so commands call
// Repaint after it.
void TfrPreviewForm::FormResize(TObject*) {
  if (!FDoc || !FEMFPages) return;
  TfrEMFPages* E = FEMFPages;
  // Setting the scroll ranges can trigger the change handlers, which must not paint from a
  // half-finished layout.
  PaintAllowed = false;
  Integer W = PBox->ClientWidth(), H = PBox->ClientHeight();
  Integer MaxX = 0, MaxY = 0;
  if (E->Count() > 0) {
    if (CurPage < 1 || CurPage > E->Count()) CurPage = 1;
    const TfrPrnInfo& Cur = E->Pages(CurPage - 1)->PrnInfo;
    // A page without size keeps the scale as it was.
    if (Cur.Pgw > 0 && Cur.Pgh > 0) {
      // The constants are the 10-pixel gaps: a width of 820 and a page of 800 give scale 1. For
      // two pages there are three gaps, so a width of 830 gives 800 / 1600 = 0.5.
      if (Mode == 1) Per = double(W - 20) / Cur.Pgw;
      else if (Mode == 2) Per = double(H - 20) / Cur.Pgh;
      else if (Mode == 3) Per = double(W - 30) / (2.0 * Cur.Pgw);
    }
    // A window smaller than its gaps gives a negative size, and a scale of 0 would make the mouse
    // code divide by zero.
    if (Per <= 0) Per = 0.1;
    if (Mode == 1) N1->SetChecked(true);
    else if (Mode == 2) N2->SetChecked(true);
    else if (Mode == 3) N3->SetChecked(true);
    else
      for (Integer I = 0; I < ProcMenu->Items()->Count(); ++I) {
        TMenuItem* M = ProcMenu->Items()->Items(I);
        if (M->RadioItem() && M->Tag() > 3 && M->Tag() == frRound(Per * 100)) M->SetChecked(true);
      }
    ZoomBtn->SetCaption(IntToStr(frRound(Per * 100)) + "%");
    // Pages per row.
    Integer Best = 0, Count = 0, X = 10;
    for (Integer I = 0; I < E->Count(); ++I) {
      // X is where the next page would start, including the gap after the last one. Pages of 400
      // in a width of 830 lead from 10 to 420 to 830, so two fit; a third would end at 1240.
      Integer X1 = X + frRound(E->Pages(I)->PrnInfo.Pgw * Per) + 10;
      if (X1 > W) {
        Best = std::max(Best, Count);
        Count = 0;
        X = 10;
      } else {
        X = X1;
        ++Count;
      }
    }
    Best = std::max(Best, Count);
    // A page wider than the window still gets a row of its own and is reached by scrolling.
    if (Best == 0) Best = 1;
    // The fitting modes fix the number of columns whatever the width would allow.
    if (Mode == 2) Best = 1;
    if (Mode == 3) Best = 2;
    // Placement, row by row.
    Integer Y = 10;
    for (Integer I = 0; I < E->Count();) {
      X = 10;
      Integer RowH = 0;
      for (Integer K = 0; K < Best && I < E->Count(); ++K, ++I) {
        TfrPageInfo* P = E->Pages(I);
        Integer PW = frRound(P->PrnInfo.Pgw * Per), PH = frRound(P->PrnInfo.Pgh * Per);
        // A single column is centred as long as the page is narrower than the window; otherwise it
        // starts at the left gap.
        Integer L = Best == 1 && PW < W ? (W - PW) / 2 : X;
        P->R = {L, Y, L + PW, Y + PH};
        X += PW + 10;
        RowH = std::max(RowH, PH);
        MaxX = std::max(MaxX, Integer(P->R.Right));
        MaxY = std::max(MaxY, Integer(P->R.Bottom));
      }
      // The tallest page decides the row height, so pages of mixed sizes do not overlap.
      Y += RowH + 10;
    }
  }
  // Side controls.
  PgDown->SetTop(RPanel->Height() - 16);
  PgUp->SetTop(PgDown->Top() - 16);
  VScrollBar->SetHeight(PgUp->Top() - 1);
  HScrollBar->SetWidth(BPanel->Width() - HScrollBar->Left() - (RPanel->Visible() ? VScrollBar->Width() : 0));
  // Scroll ranges.
  Integer RangeX = MaxX - W, RangeY = MaxY - H;
  // Adds the bottom or right gap only when scrolling is needed at all: pages reaching 1500 in a
  // height of 600 give 900 + 10 = 910, while pages that fit give 0 and disable the bar.
  RangeX = RangeX < 0 ? 0 : (RangeX > 0 ? RangeX + 10 : 0);
  RangeY = RangeY < 0 ? 0 : (RangeY > 0 ? RangeY + 10 : 0);
  HScrollBar->SetMax(RangeX);
  VScrollBar->SetMax(RangeY);
  HScrollBar->SetEnabled(RangeX != 0);
  VScrollBar->SetEnabled(RangeY != 0);
  // Zooming or resizing moves every page, so the view is brought back to the current one under the
  // new layout.
  SetToCurPage();
  PaintAllowed = true;
}

void TfrPreviewForm::VScrollBarChange(TObject*) {
  Integer Pos = VScrollBar->Position();
  // Shifts the pixels already drawn and leaves only the uncovered strip to paint. From 100 to 130
  // the delta is -30 and the contents move up by 30.
  Integer Delta = OldV - Pos;
  if (Delta != 0 && PBox->HandleAllocated()) ScrollWindow(PBox->Handle(), 0, Delta, nullptr, nullptr);
  OfY = -Pos;
  OldV = Pos;
  if (!FEMFPages) return;
  for (Integer I = 0; I < FEMFPages->Count(); ++I) {
    const TRect& R = FEMFPages->Pages(I)->R;
    if (R.Top + OfY < 11 && R.Bottom + OfY > 11) {
      CurPage = I + 1;
      ShowPageNum();
      break;
    }
  }
  PaintScrolled();
}

void TfrPreviewForm::HScrollBarChange(TObject*) {
  Integer Pos = HScrollBar->Position();
  Integer Delta = OldH - Pos;
  if (Delta != 0 && PBox->HandleAllocated()) ScrollWindow(PBox->Handle(), Delta, 0, nullptr, nullptr);
  // OfX must be updated before PaintScrolled, as Paint places the uncovered strip by it.
  OfX = -Pos;
  OldH = Pos;
  PaintScrolled();
}

void TfrPreviewForm::PaintScrolled() {
  // The strip a scroll uncovered, at once and at the new offsets. While the
  // layout or a search runs painting is off, and a paint then would mark the
  // strip done with nothing drawn: those repaint the whole area when they end.
  if (PaintAllowed && PBox->HandleAllocated()) PBox->Update();
}

void TfrPreviewForm::PgUpClick(TObject*) {
  if (!FEMFPages || CurPage <= 1) return;
  --CurPage;
  // Called explicitly because the previous page may be in the same row; then the position does not
  // change and no scroll handler would update the number.
  ShowPageNum();
  SetToCurPage();
}

void TfrPreviewForm::PgDownClick(TObject*) {
  if (!FEMFPages || CurPage >= FEMFPages->Count()) return;
  ++CurPage;
  ShowPageNum();
  SetToCurPage();
}

void TfrPreviewForm::ScrollBox1MouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled) {
  // One small step per wheel message, whatever the size of WheelDelta; only its sign counts.
  VScrollBar->SetPosition(VScrollBar->Position() + (WheelDelta > 0 ? -1 : 1) * VScrollBar->SmallChange());
  Handled = true;
}

void TfrPreviewForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (!FDoc || !FEMFPages) return;
  bool Ctrl = Shift.Contains(ssCtrl);
  // Moves the focus to the bar that the key belongs to, provided it is enabled and can take it.
  if ((Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN) && VScrollBar->Enabled())
    if (VScrollBar->CanFocus()) VScrollBar->SetFocus();
  if ((Key == VK_LEFT || Key == VK_RIGHT) && HScrollBar->Enabled())
    if (HScrollBar->CanFocus()) HScrollBar->SetFocus();
  bool Handled = true;
  switch (Key) {
    case VK_UP: VScrollBar->SetPosition(VScrollBar->Position() - VScrollBar->SmallChange()); break;
    case VK_DOWN: VScrollBar->SetPosition(VScrollBar->Position() + VScrollBar->SmallChange()); break;
    case VK_LEFT: HScrollBar->SetPosition(HScrollBar->Position() - HScrollBar->SmallChange()); break;
    case VK_RIGHT: HScrollBar->SetPosition(HScrollBar->Position() + HScrollBar->SmallChange()); break;
    case VK_PRIOR:
      // With Ctrl the paging keys go by whole report pages, without it by the scroll bar's large
      // step.
      if (Ctrl) PgUpClick(nullptr);
      else VScrollBar->SetPosition(VScrollBar->Position() - VScrollBar->LargeChange());
      break;
    case VK_NEXT:
      if (Ctrl) PgDownClick(nullptr);
      else VScrollBar->SetPosition(VScrollBar->Position() + VScrollBar->LargeChange());
      break;
    case VK_HOME:
      if (Ctrl) VScrollBar->SetPosition(0);
      else Handled = false;
      break;
    case VK_END:
      if (Ctrl) {
        CurPage = FEMFPages->Count();
        ShowPageNum();
        SetToCurPage();
      } else {
        Handled = false;
      }
      break;
    case VK_SPACE: ZoomBtnClick(nullptr); break;
    case VK_ESCAPE: ExitBtnClick(nullptr); break;
    case VK_F3:
      // Repeats the last search; before any search the key is left to others.
      if (!FindStr.empty()) FindNext();
      else Handled = false;
      break;
    default:
      // The shortcuts for printing and page editing follow the state of their button and menu
      // item, so they do nothing while those are disabled or hidden.
      if (Ctrl && Key == 'O') LoadBtnClick(nullptr);
      else if (Ctrl && Key == 'S') SaveBtnClick(nullptr);
      else if (Ctrl && Key == 'F') FindBtnClick(nullptr);
      else if (Ctrl && Key == 'P' && PrintBtn->Enabled()) PrintBtnClick(nullptr);
      else if (Ctrl && Key == 'E' && N5->Visible()) EditPageClick(nullptr);
      else Handled = false;
      break;
  }
  // A cleared key goes no further, so the focused scroll bar does not move a second time for the
  // same press.
  if (Handled) Key = 0;
}

// -------------------------------------------------------------------- zoom

void TfrPreviewForm::ZoomBtnClick(TObject*) {
  // Leaves just the zoom items in the shared menu; a right click on the page brings the page items
  // back when there is a designer.
  for (TMenuItem* M : {N4, N5, N6, N7}) M->SetVisible(false);
  TPoint P = ZoomBtn->ClientToScreen(TPoint{0, ZoomBtn->Height() + 2});
  ProcMenu->Popup(P.X, P.Y);
}

void TfrPreviewForm::ZoomItemClick(TObject* Sender) {
  if (!FDoc) return;
  auto* Item = dynamic_cast<TMenuItem*>(Sender);
  if (!Item) return;
  OfX = 0;
  Integer Tag = Item->Tag();
  // Tags 1 to 3 choose a fitting mode whose scale FormResize works out; any other Tag is a
  // percentage, 150 giving 1.5.
  if (Tag >= 1 && Tag <= 3) {
    Mode = Byte(Tag);
  } else {
    Mode = 0;
    Per = Tag / 100.0;
  }
  Item->SetChecked(true);
  HScrollBar->SetPosition(0);
  FormResize(nullptr);
  // Stored after FormResize, so a fitting mode is remembered together with the scale it led to.
  frPreviewLastScale = Per;
  frPreviewLastZoom = Mode;
  Repaint();
}

// ------------------------------------------------------- files and printing

void TfrPreviewForm::LoadFromFile(const String& Name) {
  if (!FDoc) return;
  // The report loads into its own collection, so it gets its pages back first, and Connect picks
  // up the result.
  Disconnect();
  try {
    FDoc->LoadPreparedReport(Name);
  } catch (...) {
    // After a failure the form takes back whatever the report holds, then passes the exception on;
    // otherwise it would be left without pages.
    Connect(FDoc);
    ResetView();
    throw;
  }
  Connect(FDoc);
  CurPage = 1;
  FormResize(nullptr);
  ShowPageNum();
  SetToCurPage();
  Repaint();
}

// Runs Work while the report owns its pages. FEMFPages is null meanwhile, so Work must not use it,
// and painting shows an empty area. The pages come back whether Work returns or throws, and the
// view starts again at page 1.
void TfrPreviewForm::WithPagesLent(const std::function<void()>& Work) {
  Disconnect();
  try {
    Work();
  } catch (...) {
    Connect(FDoc);
    ResetView();
    throw;
  }
  Connect(FDoc);
  ResetView();
}

void TfrPreviewForm::SaveToFile(const String& Name) {
  if (!FDoc) return;
  // Done without WithPagesLent because that would reset the view; saving leaves the reader at the
  // same page.
  Disconnect();
  try {
    // The extension is always replaced, so a name typed with another one still ends in .frp.
    FDoc->SavePreparedReport(ChangeFileExt(Name, ".frp"));
  } catch (...) {
    Connect(FDoc);
    throw;
  }
  Connect(FDoc);
}

void TfrPreviewForm::LoadBtnClick(TObject*) {
  if (!FDoc) return;
  OpenDialog->SetFilter(frLoadStr(frReportFileText) + " (*.frp)|*.frp");
  if (OpenDialog->Execute()) LoadFromFile(OpenDialog->FileName());
}

void TfrPreviewForm::SaveBtnClick(TObject*) {
  if (!FDoc) return;
  String Filter = frLoadStr(frReportFileText) + " (*.frp)|*.frp";
  for (const TfrExportFilterInfo& F : frFilters()) Filter += "|" + F.FilterDesc + "|" + F.FilterExt;
  SaveDialog->SetFilter(Filter);
  SaveDialog->SetFilterIndex(1);
  if (!SaveDialog->Execute()) return;
  // Filter numbers start at 1, which is the report format itself; the export filters follow from
  // 2, so number 3 is frFilters()[1].
  Integer Index = SaveDialog->FilterIndex();
  if (Index <= 1) {
    SaveToFile(SaveDialog->FileName());
    return;
  }
  if (Index - 2 >= Integer(frFilters().size())) return;
  const TfrExportFilterInfo& F = frFilters()[size_t(Index - 2)];
  // FilterExt is a mask such as "*.txt"; dropping its first character leaves the extension.
  WithPagesLent([&] { FDoc->ExportTo(F.FilterClass, ChangeFileExt(SaveDialog->FileName(), F.FilterExt.substr(1))); });
}

void TfrPreviewForm::PrintBtnClick(TObject*) {
  if (!FDoc || !PrintBtn->Enabled() || Printer()->Printers()->Count() == 0) return;
  // Remembered before the dialog opens, since the user may select another printer in it.
  Integer OldIndex = Prn->PrinterIndex();
  std::unique_ptr<TfrPrintForm> D(new TfrPrintForm(nullptr));
  if (D->ShowModal() != mrOk) return;
  // Another printer can mean another page layout, so the report is adapted and prepared again if
  // it can be. If ChangePrinter declines, nothing is printed.
  if (Prn->PrinterIndex() != OldIndex && FDoc->CanRebuild) {
    if (!FDoc->ChangePrinter(OldIndex, Prn->PrinterIndex())) return;
    // The old pages are dropped first; PrepareReport fills the collection that Connect left in the
    // report, and the next Connect fetches it.
    delete FEMFPages;
    FEMFPages = nullptr;
    FDoc->PrepareReport();
    Connect(FDoc);
  }
  // Stays empty unless the current page or a typed range was chosen.
  String Pages;
  if (D->RB2->Checked()) Pages = IntToStr(CurPage);
  else if (D->RB3->Checked()) Pages = D->E2->GetText();
  Integer Copies = StrToInt(D->E1->GetText());
  bool Collate = D->CollateCB->Checked();
  Integer OddEven = D->CB2->ItemIndex();
  // All choices have been copied out by now, so the dialog can go before printing starts.
  D.reset();
  // Pages that name nothing to print are told before a file is asked for.
  frCheckPagesToPrint(Pages, OddEven, FEMFPages ? FEMFPages->Count() : 0);
  // The PDF printer writes a file: the user names it (unless the program did)
  // and is told where it went.
  TPrinter* P = Printer();
  const Integer Index = P->PrinterIndex();
  const bool ToFile = Index >= 0 && Index < P->Printers()->Count() &&
                      P->Printers()->Strings(Index) == SPdfPrinterName && P->FileName().empty();
  if (ToFile) {
    std::unique_ptr<TSaveDialog> Ask(new TSaveDialog(nullptr));
    const String Folder = GetSpecialFolderPath(CSIDL_PERSONAL);
    ForceDirectories(Folder);
    Ask->SetInitialDir(Folder);
    // The suggested name is the document name, else the report's file name without extension, else
    // "Untitled".
    String Base = FileNameOfText(FDoc->DocumentName);
    if (Base.empty()) Base = ChangeFileExt(ExtractFileName(FDoc->FileName), "");
    if (Base.empty()) Base = "Untitled";
    Ask->SetFileName(IncludeTrailingPathDelimiter(Folder) + Base + ".pdf");
    Ask->SetFilter("PDF file (*.pdf)|*.pdf");
    Ask->SetDefaultExt("pdf");
    Ask->SetOptions(Ask->Options() + TOpenOptions{ofOverwritePrompt});
    if (!Ask->Execute()) return;
    P->SetFileName(Ask->FileName());
  }
  // Clears the file name again on every way out, exceptions included. ToFile requires an empty
  // name, so a name left behind would keep the next print from asking. Being a local object, it
  // acts only after the message below has used the name.
  struct TForget {
    TPrinter* P;
    bool On;
    ~TForget() {
      if (On) P->SetFileName("");
    }
  } Forget{P, ToFile};
  WithPagesLent([&] { FDoc->PrintPreparedReport(Pages, Copies, Collate, OddEven); });
  // Reported only if the printer really wrote to the name chosen and the file is there.
  if (ToFile && P->OutputFileName() == P->FileName() && FileExists(P->FileName()))
    MessageDlg("The report was printed to the file " + P->FileName() + ".", mtInformation, {mbOK});
}

// ----------------------------------------------------------- page editing

void TfrPreviewForm::EditPageClick(TObject*) {
  if (!FDoc || !frDesignerClass || !FDoc->ModifyPrepared || !FEMFPages || FEMFPages->Count() == 0) return;
  // CurPage counts from 1 and the report's pages from 0. CurPage is still unchanged while the
  // pages are lent, as the view is reset only afterwards.
  WithPagesLent([&] { FDoc->EditPreparedReport(CurPage - 1); });
}

void TfrPreviewForm::AddPageClick(TObject*) {
  if (!FDoc || !frDesignerClass || !FEMFPages || FDoc->Pages->Count() == 0) return;
  // The new page goes to the index of the current one and is based on the report's first page,
  // which is why a report without pages is turned away above.
  FEMFPages->Insert(CurPage - 1, (*FDoc->Pages)[0]);
  ResetView();
}

void TfrPreviewForm::DeletePageClick(TObject*) {
  // The last remaining page cannot be deleted, so the preview never becomes empty this way.
  if (!FDoc || !FEMFPages || FEMFPages->Count() <= 1) return;
  if (Application->MessageBox(frLoadStr(frRemovePageText), frLoadStr(frConfirmCaption),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  FEMFPages->Delete(CurPage - 1);
  ResetView();
}

// --------------------------------------------------------------- searching

void TfrPreviewForm::FindBtnClick(TObject*) {
  if (!FDoc) return;
  std::unique_ptr<TfrPreviewSearchForm> D(new TfrPreviewSearchForm(nullptr));
  if (D->ShowModal() != mrOk) return;
  CaseSensitive = D->CB1->Checked();
  FindStr = D->Edit1->GetText();
  // Upper-cased once here; FindInPages does the same to each text it compares.
  if (!CaseSensitive) FindStr = AnsiUpperCase(FindStr);
  // Either from the very beginning or from the current page. If that page is still the one of the
  // last hit, LastFoundObject is kept and the search goes on behind it.
  if (D->RB1->Checked()) {
    LastFoundPage = 0;
    LastFoundObject = 0;
  } else if (CurPage - 1 != LastFoundPage) {
    LastFoundPage = CurPage - 1;
    LastFoundObject = 0;
  }
  D.reset();
  FindInPages();
}

void TfrPreviewForm::FindNext() {
  // After the user has moved to another page the search continues from the top of that one. This
  // also restarts it after a search that ran past the last page.
  if (CurPage - 1 != LastFoundPage) {
    LastFoundPage = CurPage - 1;
    LastFoundObject = 0;
  }
  FindInPages();
}

// Draws page after page into a metafile in memory and looks through its text records, starting at
// record LastFoundObject of page LastFoundPage. A match has to lie within a single record, so text
// split over two records is not found.
void TfrPreviewForm::FindInPages() {
  if (!FEMFPages) return;
  TfrEMFPages* E = FEMFPages;
  PaintAllowed = false;
  StrFound = false;
  try {
    while (LastFoundPage < E->Count()) {
      TfrPageInfo* P = E->Pages(LastFoundPage);
      TMetafile Meta;
      Meta.SetWidth(P->PrnInfo.Pgw);
      Meta.SetHeight(P->PrnInfo.Pgh);
      {
        // The inner block matters: a metafile receives its records only when its canvas is
        // destroyed, and they are read right after it.
        TMetafileCanvas C(&Meta, nullptr);
        P->Visible = true;
        // Drawn at full size without zoom, so the bounds of the records are in page units and can
        // be scaled with Per later.
        E->Draw(LastFoundPage, &C, TRect{0, 0, P->PrnInfo.Pgw, P->PrnInfo.Pgh});
      }
      Integer Counter = 0;
      Meta.EnumRecords([&](const TMetafileRecord& R) {
        if (R.Type == EMR_EXTTEXTOUTA || R.Type == EMR_EXTTEXTOUTW) {
          String Text = CaseSensitive ? R.Text : AnsiUpperCase(R.Text);
          // Counter numbers all records, not just texts. After a hit it is one past the match: a
          // hit in record 7 stores 8, and the next search skips records 0 to 7. Returning false
          // stops the enumeration.
          if (!FindStr.empty() && Text.find(FindStr) != String::npos && Counter >= LastFoundObject) {
            StrFound = true;
            StrBounds = R.Bounds;
            ++Counter;
            return false;
          }
        }
        ++Counter;
        return true;
      });
      if (StrFound) {
        CurPage = LastFoundPage + 1;
        ShowPageNum();
        // Brings the match 10 pixels below the top: bounds at 200, scale 1.5 and a page at Top 10
        // give 300 + 10 - 10 = 300.
        VScrollBar->SetPosition(frRound(StrBounds.Top * Per) + P->R.Top - 10);
        HScrollBar->SetPosition(frRound(StrBounds.Left * Per) + P->R.Left - 10);
        LastFoundObject = Counter;
        break;
      }
      P->Visible = false;
      E->Draw(LastFoundPage, PBox->Canvas(), TRect{0, 0, 0, 0});
      // The record number applies only to the page where the search began; later pages are
      // searched from their first record.
      LastFoundObject = 0;
      ++LastFoundPage;
    }
  } catch (...) {
    // Without this an exception would leave the preview unable to paint.
    PaintAllowed = true;
    throw;
  }
  PaintAllowed = true;
  Repaint();
}

// -------------------------------------------------------- help and closing

void TfrPreviewForm::HelpBtnClick(TObject*) {
  FHelpMode = true;
  Screen->SetCursor(crHelp);
  // With the mouse captured, the next press arrives at the form's MouseDown instead of the control
  // under it.
  SetCapture(Handle());
  HelpBtn->Perform(CM_MOUSELEAVE, 0, 0);
}

void TfrPreviewForm::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!FHelpMode) {
    TForm::MouseDown(Button, Shift, X, Y);
    return;
  }
  // Help mode lasts for one press. The state is undone before the lookup, so it ends even if no
  // control is hit; pressing the help button itself just cancels it.
  FHelpMode = false;
  Screen->SetCursor(crDefault);
  ReleaseCapture();
  TControl* C = frControlAtPos(this, TPoint{X, Y});
  if (C && C != HelpBtn) frShowContextHelp(this, C->Tag());
}

void TfrPreviewForm::FormActivate(TObject*) {
  HF = Application->HelpFile;
  // The preview's own help file applies only while the form is active; FormDeactivate puts back
  // the name saved in HF.
  Application->HelpFile = "CVuser.hlp";
}

void TfrPreviewForm::FormDeactivate(TObject*) { Application->HelpFile = HF; }

void TfrPreviewForm::ExitBtnClick(TObject*) {
  // A modal form ends by its result, which makes ShowModal return; a normal one is closed.
  if (FDoc && FDoc->ModalPreview) SetModalResult(mrOk);
  else Close();
}

void TfrPreviewForm::FormShow(TObject*) { ReadFormSettings(this); }

void TfrPreviewForm::FormClose(TObject*, TCloseAction& Action) {
  WriteFormSettings(this);
  // A free-standing preview frees itself on closing. An embedded one belongs to its TfrPreview,
  // whose destructor deletes it.
  if (!PreviewOwner) Action = caFree;
}

// ===========================================================================
// TfrPreview

IMPLEMENT_CLASS(TfrPreview, p) {
  p.Prop("ScrollBars", &TfrPreview::ScrollBars, &TfrPreview::SetScrollBars).Default(frsbBoth);
  p.Prop("ShowToolbar", &TfrPreview::ShowToolbar, &TfrPreview::SetShowToolbar).Default(false);
  p.Prop("OnPageChanged", &TfrPreview::OnPageChanged);
}

// Hosts a TfrPreviewForm without showing it as a window: the form keeps the logic and this panel
// borrows its controls. The form has no owner, so the destructor has to delete it.
TfrPreview::TfrPreview(TComponent* owner) : TPanel(owner), FWindow(new TfrPreviewForm(nullptr)) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvLowered);
  SetCaption("");
  // Marks the form as embedded, which hides Help and Exit and keeps FormClose from freeing it.
  FWindow->PreviewOwner = this;
  FWindow->OnPageChanged = TfrPageChangedEvent(this, &TfrPreview::PageChanged);
}

TfrPreview::~TfrPreview() {
  // The page area and the toolbar go back to their window, which frees them.
  if (FWindow->PreviewPanel->Parent() == this) FWindow->PreviewPanel->SetParent(FWindow);
  if (FWindow->TopPanel->Parent() == this) FWindow->TopPanel->SetParent(FWindow);
  delete FWindow;
}

// Passes the event on with this component as sender, so users do not see the inner form.
void TfrPreview::PageChanged(TObject*, Integer PageNo) { OnPageChanged(this, PageNo); }

void TfrPreview::Connect(TfrReport* Doc) {
  // The page panel moves here before ResetView, so the layout is computed for the size it has in
  // this component.
  FWindow->PreviewPanel->SetParent(this);
  if (FShowToolbar) FWindow->TopPanel->SetParent(this);
  FWindow->Connect(Doc);
  FWindow->InitButtons();
  FWindow->CurPage = 1;
  FWindow->ResetView();
}

void TfrPreview::Disconnect() { FWindow->Disconnect(); }

Integer TfrPreview::Page() const { return FWindow->CurPage; }

void TfrPreview::SetPage(Integer Value) {
  // A number out of range is ignored; without pages AllPages is 0 and every value is refused.
  if (Value < 1 || Value > AllPages()) return;
  FWindow->CurPage = Value;
  FWindow->ShowPageNum();
  FWindow->SetToCurPage();
}

Integer TfrPreview::AllPages() const { return FWindow->EMFPages() ? FWindow->EMFPages()->Count() : 0; }

void TfrPreview::SetScrollBars(TfrScrollBars Value) {
  FScrollBars = Value;
  // Hides only the panels that hold the bars; the view can still be scrolled by dragging.
  FWindow->RPanel->SetVisible(Value == frsbVertical || Value == frsbBoth);
  FWindow->BPanel->SetVisible(Value == frsbHorizontal || Value == frsbBoth);
}

void TfrPreview::SetShowToolbar(bool Value) {
  FShowToolbar = Value;
  // The toolbar always has one of two parents, so hiding it means returning it to the inner form.
  FWindow->TopPanel->SetParent(Value ? static_cast<TWinControl*>(this) : FWindow);
}

void TfrPreview::Dispatch(TMessage& message) {
  TPanel::Dispatch(message);
  // After the base class has handled the message, so the child panels already have their new size
  // when the pages are laid out.
  if (message.Msg == WM_WINDOWPOSCHANGED || message.Msg == WM_SIZE) FWindow->FormResize(nullptr);
}

// ===========================================================================

void RegisterViewClasses() {
  // The classes of the controls used on the form are registered along with the preview's own. Each
  // TfrPreviewForm constructor calls this, so it runs more than once.
  RegisterStdCtrlsClasses();
  RegisterExtCtrlsClasses();
  RegisterDialogsClasses();
  RegisterCtrlsClasses();
  RegisterClasses({TfrPreviewForm::StaticClass(), TfrPreview::StaticClass(), TfrPBox::StaticClass()});
}
