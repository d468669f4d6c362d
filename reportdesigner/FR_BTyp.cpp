/*
 * Lets the user pick the type of a new band from radio buttons. The buttons are made anew at each
 * showing, because which types are allowed depends on the current page and on IsSubreport, which
 * the caller sets first. Each button carries its type in Tag, and a click copies it to SelectedTyp
 * for the caller to read after OK.
 */
#include "reportdesigner/FR_BTyp.h"

#include <algorithm>

#include "report/FR_Class.h"
#include "report/FR_Utils.h"

namespace {
enum : Integer { frInsertBandCaption = 53510, frBandTypeGroup = 53511, frOkText = 55000, frCancelText = 55001 };
// An exclusive bound: types 0 to 21 are offered, in two columns of eleven.
constexpr Integer frChooserTypes = 22;  // report title .. child

// Bands a page holds at most once.
bool OncePerPage(Integer T) { return T <= btPageFooter || (T >= btOverlay && T <= btColumnFooter) || (T >= btCrossHeader && T <= btCrossFooter); }
}  // namespace

IMPLEMENT_CLASS(TfrBandTypesForm, p) {}

TfrBandTypesForm::TfrBandTypesForm(TComponent* owner) : TForm(owner) {
  SetName("frBandTypesForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(258);
  SetClientHeight(289);
  SetCaption(frLoadStr(frInsertBandCaption));
  GB1 = new TGroupBox(this);
  GB1->SetName("GB1");
  GB1->SetParent(this);
  GB1->SetBounds(8, 4, 242, 245);
  GB1->SetCaption(frLoadStr(frBandTypeGroup));
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetCaption(frLoadStr(frOkText));
  Button1->SetModalResult(mrOk);
  Button1->SetDefault(true);
  Button1->SetBounds(48, 257, 75, 25);
  Button2 = new TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetCaption(frLoadStr(frCancelText));
  Button2->SetModalResult(mrCancel);
  Button2->SetCancel(true);
  Button2->SetBounds(135, 257, 75, 25);
  OnShow = TNotifyEvent(this, &TfrBandTypesForm::FormShow);
}

void TfrBandTypesForm::FormShow(TObject*) {
  TBitmap Measure;
  Measure.SetSize(1, 1);
  TCanvas* C = Measure.Canvas();
  C->Font()->Assign(Font());
  Integer ColWidth = 0;
  for (Integer T = 0; T < frChooserTypes; ++T) ColWidth = std::max(ColWidth, C->TextWidth(frBandName(T)));
  ColWidth += 20;
  // The right column starts at ColWidth + 42 and 12 pixels stay free after it: with ColWidth 100
  // it runs from 142 to 242 in a width of 254.
  GB1->SetClientWidth(2 * ColWidth + 54);
  SetClientWidth(GB1->Width() + 2 * GB1->Left());
  // Read before either button moves; from the constructor's places it is 135 - 48 - 75 = 12.
  Integer Gap = Button2->Left() - Button1->Left() - Button1->Width();
  Integer Both = Button1->Width() + Gap + Button2->Width();
  Button1->SetLeft((ClientWidth() - Both) / 2);
  Button2->SetLeft(Button1->Left() + Button1->Width() + Gap);

  TfrPage* P = CurPage;
  auto Present = [&](Integer T) {
    if (!P) return false;
    for (TfrView* V : P->Objects)
      if (V->Typ == gtBand && Integer(V->FrameTyp) == T) return true;
    return false;
  };
  // Drops the buttons of an earlier showing, which would otherwise lie under the new ones.
  for (TRadioButton* B : Buttons) delete B;
  Buttons.clear();
  bool First = true;
  for (Integer T = 0; T < frChooserTypes; ++T) {
    auto* B = new TRadioButton(this);
    B->SetParent(GB1);
    // Type 11 starts the right column at row 0, and type 21 ends it at row 10, top 220.
    Integer Row = T <= 10 ? T : T - 11;
    B->SetLeft(T <= 10 ? 12 : ColWidth + 42);
    B->SetTop(20 + 20 * Row);
    B->SetWidth(C->TextWidth(frBandName(T)) + 20);
    B->SetCaption(frBandName(T));
    B->SetTag(T);
    B->OnClick = TNotifyEvent(this, &TfrBandTypesForm::TypeClick);
    bool Enabled = !(OncePerPage(T) && Present(T));
    if (IsSubreport && (T <= btPageFooter || (T >= btColumnHeader && T <= btGroupFooter))) Enabled = false;
    B->SetEnabled(Enabled);
    if (Enabled && First) {
      First = false;
      B->SetChecked(true);
      // Stored here as well, so that OK without a click returns the first enabled type.
      SelectedTyp = Byte(T);
    }
    Buttons.push_back(B);
  }
}

void TfrBandTypesForm::TypeClick(TObject* Sender) { SelectedTyp = Byte(static_cast<TComponent*>(Sender)->Tag()); }
