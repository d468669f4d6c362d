// The designer's commands: undo and redo, formatting through the toolbars,
// z-order and band order, deletion, the object clipboard and the keyboard.
#include <algorithm>
#include <cmath>

#include "platform/Forms.h"
#include "report/FR_DBSet.h"
#include "report/FR_Utils.h"
#include "reportdesigner/FR_BTyp.h"
#include "reportdesigner/FR_BndEd.h"
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/FR_AttrE.h"
#include "reportdesigner/FR_Edit.h"
#include "reportdesigner/FR_Expr.h"
#include "reportdesigner/FR_Flds.h"
#include "reportdesigner/FR_Funcs.h"
#include "reportdesigner/FR_GEdit.h"
#include "reportdesigner/FR_GrpEd.h"
#include "reportdesigner/FR_IFlds.h"
#include "reportdesigner/FR_Hilit.h"
#include "reportdesigner/FR_Restr.h"
#include "reportdesigner/FR_VBnd.h"

namespace {
bool IsBandView(const TfrView* V) { return V->Typ == gtBand; }
// A band keeps its band type in FrameTyp, the field that holds the frame sides for other objects.
// Code that sets or reads frame bits therefore has to pass bands by, as DoClick and
// SelectionChanged do; a frame bit written into a band would turn it into a band of another type.
Integer BandTypeOf(const TfrView* V) { return Integer(V->FrameTyp); }
// Bands a page may hold several of.
bool RepeatableBand(Integer T) {
  // The range test leans on the order of the band constants: a type placed between btMasterHeader
  // and btSubDetailFooter becomes repeatable without any change here. PasteFromClipboard drops a
  // band of any other type when the page already has one.
  return (T >= btMasterHeader && T <= btSubDetailFooter) || T == btGroupHeader || T == btGroupFooter;
}
// "Master data" -> "MasterData": the first blank goes and the letter after it is upper-cased.
String BandBaseName(const String& TypeName) {
  String S = TypeName;
  size_t Blank = S.find(' ');
  if (Blank != String::npos) {
    // In "Master data" the blank is at 6; once it is erased, index 6 holds the "d" that becomes
    // "D". A blank at the very end leaves no letter at that index, hence the size test. Later
    // blanks stay.
    S.erase(Blank, 1);
    if (Blank < S.size()) S[Blank] = char(std::toupper(static_cast<unsigned char>(S[Blank])));
  }
  return S;
}
}  // namespace

// ------------------------------------------------------------- undo and redo

void TfrDesignerForm::Undo() {
  ReplayBuffer(UndoBuffer, RedoBuffer);
}

// Undo and redo are one operation with the buffers swapped: each replay takes the last entry of
// one buffer and leaves its inverse in the other.
void TfrDesignerForm::Redo() {
  ReplayBuffer(RedoBuffer, UndoBuffer);
}

// Takes the last entry of From, records in To what will reverse it, then applies it to the current
// page. Rec.Action names what was done at the time, so the second switch does the opposite:
// acInsert removes objects, acDelete puts them back.
void TfrDesignerForm::ReplayBuffer(TfrUndoBuffer& From, TfrUndoBuffer& To) {
  if (From.empty() || !FPage) return;
  TfrUndoRec Rec = std::move(From.back());
  // An entry replays only while its own page is the current one. Otherwise it goes back into the
  // slot it was moved out of, and neither buffer nor page changes.
  if (Rec.Page != FCurPage) {
    From.back() = std::move(Rec);
    return;
  }
  From.pop_back();
  // The inverse first, so that replaying it restores what this entry overwrites.
  std::vector<std::pair<TfrView*, Integer>> List;
  TfrUndoAction Inverse = acEdit;
  for (TfrUndoObj& O : Rec.Objects) switch (Rec.Action) {
      case acInsert: {
        Inverse = acDelete;
        // Inserted and reordered objects are looked up by ID, since their index may have changed
        // since the entry was made. Edits go by index instead, with a range check.
        Integer I = FPage->FindObjectByID(O.ObjID);
        if (I >= 0) List.push_back({FPage->Object(I), I});
        break;
      }
      case acDelete:
        Inverse = acInsert;
        // The copy still belongs to the entry here. It is only lent to AddAction, and the second
        // switch gives it to the page afterwards.
        if (O.Copy) List.push_back({O.Copy.get(), O.Index});
        break;
      case acEdit:
        Inverse = acEdit;
        if (O.Index >= 0 && O.Index < FPage->Count()) List.push_back({FPage->Object(O.Index), O.Index});
        break;
      case acZOrder: {
        Inverse = acZOrder;
        Integer I = FPage->FindObjectByID(O.ObjID);
        if (I >= 0) List.push_back({FPage->Object(I), I});
        break;
      }
    }
  // Stays null when none of the entry's objects can be found, and then no inverse is recorded.
  // Otherwise it points into To, so nothing may be added to that buffer while the pointer is in
  // use below.
  TfrUndoRec* InverseRec = nullptr;
  if (!List.empty()) {
    AddAction(To, Inverse, List);
    InverseRec = &To.back();
    InverseRec->ChildLinks = Rec.ChildLinks;
  }
  auto LinkedBand = [this](Integer ID) {
    Integer I = FPage->FindObjectByID(ID);
    return I >= 0 ? dynamic_cast<TfrBandView*>(FPage->Object(I)) : nullptr;
  };
  switch (Rec.Action) {
    case acInsert:
      for (TfrUndoObj& O : Rec.Objects) {
        Integer I = FPage->FindObjectByID(O.ObjID);
        if (I >= 0) FPage->Delete(I);
      }
      // A reference is cleared only if it still names the child band of this entry; a band that
      // has been given another child since then keeps it.
      for (auto& [ID, Name] : Rec.ChildLinks)
        if (TfrBandView* B = LinkedBand(ID); B && B->ChildBand == Name) B->ChildBand.clear();
      // Has to follow the deletions above: TakeBackMadePage leaves a page alone while some
      // subreport shows it, and the subreport being undone would still count. Without an inverse
      // entry there is nothing to hold the page, so it stays in the report.
      if (InverseRec) TakeBackMadePage(Rec.MadePage, *InverseRec);
      break;
    case acDelete:
      if (Rec.KeptPage) {
        // The subreport's page goes back where it was before its view does.
        Integer At = std::clamp(Rec.MadePage, 0, CurReport->Pages->Count());
        // Runs from the last page down so that no reference is moved twice. With pages 1 and 2 to
        // shift, 2 becomes 3 first and then 1 becomes 2; the other way round, 1 would become 2 and
        // then 3 as well.
        for (Integer P = CurReport->Pages->Count() - 1; P >= At; --P) MoveSubReportReferences(P, P + 1);
        CurReport->Pages->Insert(At, Rec.KeptPage.release());
        // The inverse remembers where the page really went, so that the next replay can take it
        // out again. The copies in this entry are not in the page's list yet and get the new
        // number in the loop that follows.
        if (InverseRec) InverseRec->MadePage = At;
        for (TfrUndoObj& O : Rec.Objects)
          if (auto* S = dynamic_cast<TfrSubReportView*>(O.Copy.get()); S && S->SubPage == Rec.MadePage) S->SubPage = At;
      }
      // In list order, so every copy lands at its old index.
      for (TfrUndoObj& O : Rec.Objects)
        if (O.Copy) {
          // The clamp covers a list that has become shorter since the deletion; such an object
          // lands at the end. The release hands the copy over to the page, which owns it from then
          // on.
          Integer At = std::clamp(O.Index, 0, FPage->Count());
          FPage->Objects.insert(FPage->Objects.begin() + At, O.Copy.release());
        }
      for (auto& [ID, Name] : Rec.ChildLinks)
        if (TfrBandView* B = LinkedBand(ID)) B->ChildBand = Name;
      break;
    case acEdit:
      for (TfrUndoObj& O : Rec.Objects)
        if (O.Copy && O.Index >= 0 && O.Index < FPage->Count()) {
          // The stored state is assigned to the object already in the list, so its address and its
          // place in the order stay the same.
          TfrView* V = FPage->Object(O.Index);
          V->Assign(O.Copy.get());
        }
      break;
    case acZOrder: {
      // All pointers are gathered before any slot is written. To turn A, B back into B, A, writing
      // B into slot 0 first would give B, B, and A could no longer be found. As slots are
      // overwritten and not inserted, the indexes of an entry must be a rearrangement of the
      // places its objects hold.
      std::vector<std::pair<TfrView*, Integer>> Places;
      for (TfrUndoObj& O : Rec.Objects) {
        Integer I = FPage->FindObjectByID(O.ObjID);
        if (I >= 0) Places.push_back({FPage->Object(I), O.Index});
      }
      for (auto [V, Index] : Places)
        if (Index >= 0 && Index < FPage->Count()) FPage->Objects[size_t(Index)] = V;
      break;
    }
  }
  // MadePage is negative when the entry has no page of its own; only otherwise can the number of
  // pages have changed.
  if (Rec.MadePage >= 0) SetPageTitles();
  ResetSelection();
  PageView->GetMultipleSelected();
  RedrawPage();
  UpdateUndoButtons();
  RefillInspector();
  SelectionChanged();
}

// Undoing a subreport's insertion takes back the page it made, kept in the inverse entry for a
// redo. A page another subreport shows as well (a pasted copy) stays.
void TfrDesignerForm::TakeBackMadePage(Integer Index, TfrUndoRec& Inverse) {
  TfrPages* Pages = CurReport->Pages;
  // Only a page behind the current one is taken out, so FCurPage keeps its meaning. The same test
  // turns away the negative index of an entry that made no page.
  if (Index <= FCurPage || Index >= Pages->Count() || IsSubReportPage(Index)) return;
  Inverse.KeptPage.reset(Pages->Extract(Index));
  Inverse.MadePage = Index;
  // Upwards this time, for the same reason as the downward loop in ReplayBuffer. With five pages
  // and Index 2, four are left after the extraction, and the loop turns 3 into 2 and then 4 into
  // 3.
  for (Integer P = Index + 1; P <= Pages->Count(); ++P) MoveSubReportReferences(P, P - 1);
}

// ------------------------------------------------------ selection and enabling

Integer TfrDesignerForm::SelectionKind() const {
  // The result is a set of bits: 1 for a single band, 2 for a single memo, 4 for any other single
  // object, 8 for several objects and 16 for a filled clipboard. So K & 15 asks whether anything
  // is selected and K & 7 whether it is exactly one. EnableControls and FormKeyDown test these
  // masks.
  Integer K = 0;
  if (SelNum == 1 && FPage) {
    TfrView* V = nullptr;
    for (TfrView* W : FPage->Objects)
      if (W->Selected) V = W;
    if (V) K |= IsBandView(V) ? 1 : V->Typ == gtMemo ? 2 : 4;
  } else if (SelNum > 1) K |= 8;
  if (frClipboard && frClipboard->Count() > 0) K |= 16;
  return K;
}

void TfrDesignerForm::EnableControls() {
  Integer K = SelectionKind();
  // Frame commands need something other than a lone band, and a page of type 0. Text commands need
  // a memo or a multiple selection; DoClick then passes over the objects that are not memos.
  bool Frames = (K & (2 | 4 | 8)) && PageType == 0, Text = K & (2 | 8), Any = K & 15, Paste = K & 16,
       One = K & 7;
  for (TControl* C : std::initializer_list<TControl*>{FrB1, FrB2, FrB3, FrB4, FrB5, FrB6, ClB1, ClB3, C4, StB1})
    C->SetEnabled(Frames);
  for (TControl* C :
       std::initializer_list<TControl*>{C2, C3, FnB1, FnB2, FnB3, AlB1, AlB2, AlB3, AlB4, AlB5, AlB6, AlB7, AlB8, ClB2, HlB1})
    C->SetEnabled(Text);
  for (TControl* C : std::initializer_list<TControl*>{ZB1, ZB2, GB3, CutB, CopyB}) C->SetEnabled(Any);
  for (TMenuItem* I : {N11, N12, N27, N32, N33, N2, N1, N4}) I->SetEnabled(Any);
  PstB->SetEnabled(Paste);
  N13->SetEnabled(Paste);
  N3->SetEnabled(Paste);
  N5->SetEnabled(One);
  N7->SetEnabled(One);
}

void TfrDesignerForm::SelectionChanged() {
  if (!FPage || !C2) return;
  // Filling the boxes and setting the buttons below must not count as commands. DoClick returns at
  // once while this flag is up, so showing an object's settings does not write them back to it.
  FToolsBusy = true;
  EnableControls();
  TfrView* V = nullptr;
  if (SelNum == 1)
    for (TfrView* W : FPage->Objects)
      if (W->Selected) V = W;
  if (V && !IsBandView(V)) {
    TfrTBButton* Sides[] = {FrB1, FrB2, FrB3, FrB4};
    const Word Bits[] = {frbTop, frbLeft, frbBottom, frbRight};
    // The button order matches the Bits table here and the one DoClick uses for tags 1 to 4: top,
    // left, bottom, right.
    for (Integer I = 0; I < 4; ++I) Sides[I]->SetDown(V->FrameTyp & Bits[I]);
    C4->SetText(FloatToStrF(V->FrameWidth, ffGeneral, 2, 2));
    PaintColorButton(ClB1, V->FillColor);
    PaintColorButton(ClB3, V->FrameColor);
    if (auto* M = dynamic_cast<TfrMemoView*>(V)) {
      PaintColorButton(ClB2, M->Font->Color());
      C2->SetText(M->Font->Name());
      C3->SetText(IntToStr(M->Font->Size()));
      Integer Style = frSetFontStyle(M->Font->Style());
      FnB1->SetDown(Style & 2);
      FnB2->SetDown(Style & 1);
      FnB3->SetDown(Style & 4);
      AlB4->SetDown(M->Alignment & frtaVertical);
      // The vertical position takes two bits, and middle wins if both are set. AlB6 stands for
      // neither bit, which is why DoClick uses 0 when AlB5 and AlB7 are both up.
      AlB5->SetDown(M->Alignment & frtaMiddle);
      AlB7->SetDown(!(M->Alignment & frtaMiddle) && (M->Alignment & frtaDown));
      AlB6->SetDown(!(M->Alignment & (frtaMiddle | frtaDown)));
      TfrTBButton* Horz[] = {AlB1, AlB2, AlB3, AlB8};
      // The masked alignment is used directly as an index, so the four buttons must stand in the
      // order of the horizontal values 0 to 3.
      Horz[M->Alignment & frtaHorizontal]->SetDown(true);
    }
  } else if (SelNum > 1) {
    // Several objects may differ, so the controls show neutral values here and not those of one of
    // them.
    for (TfrTBButton* B : {FrB1, FrB2, FrB3, FrB4, FnB1, FnB2, FnB3}) B->SetDown(false);
    C4->SetText("1");
    C2->SetText("");
    C3->SetText("");
    AlB1->SetDown(true);
  }
  ShowPosition();
  SetActiveControl(nullptr);
  FToolsBusy = false;
}

// --------------------------------------------------------------- formatting

void TfrDesignerForm::DoClick(TObject* Sender) {
  if (FToolsBusy || !FPage) return;
  auto* Comp = static_cast<TComponent*>(Sender);
  // The sender's Tag selects the command, so buttons, boxes and line styles share this handler.
  // Boxes are not speed buttons: for them Down is false, and their commands read the text of the
  // box instead.
  Integer Tag = Integer(Comp->Tag());
  auto* Btn = dynamic_cast<TfrSpeedButton*>(Sender);
  bool Down = Btn && Btn->Down();
  AddUndoAction(acEdit);
  PageView->Invalidate();
  // The colour comes from the selector, not from the button, so ColorSelected can pass the colour
  // button as sender once a colour has been picked.
  TColor Chosen = ColorSelector->Color();
  double Width = 0;
  if (Tag == 6) {
    try {
      Width = frStrToFloat(C4->GetText());
    } catch (const Exception&) {
      return;
    }
  }
  // The last-used settings follow every command, selection or not.
  switch (Tag) {
    case 7: LastFontName = C2->GetText(); break;
    case 8: LastFontSize = StrToIntDef(C3->GetText(), LastFontSize); break;
    case 9: case 10: case 18: {
      // The style bits are the ones SelectionChanged shows: 2 on FnB1, 1 on FnB2 and 4 on FnB3.
      Word Bit = Tag == 9 ? 2 : Tag == 10 ? 1 : 4;
      LastFontStyle = Down ? LastFontStyle | Bit : LastFontStyle & ~Bit;
      break;
    }
    case 17: LastFontColor = Chosen; break;
    case 5: LastFillColor = Chosen; break;
    case 19: LastFrameColor = Chosen; break;
    case 20: LastFrameTyp = 15; break;
    case 21: LastFrameTyp = 0; break;
  }
  for (TfrView* V : FPage->Objects) {
    // Bands are left out because their FrameTyp is the band type. Objects locked against
    // modification keep their settings, even though the last-used values above have already
    // changed.
    if (!V->Selected || IsBandView(V) || (V->Restrictions & frrfDontModify)) continue;
    auto* M = dynamic_cast<TfrMemoView*>(V);
    switch (Tag) {
      case 7:
        if (M) M->Font->SetName(C2->GetText());
        break;
      case 8:
        // Text that is no whole number leaves each memo at its own size, while the last-used size
        // above falls back to its previous value.
        if (M) M->Font->SetSize(StrToIntDef(C3->GetText(), M->Font->Size()));
        break;
      case 9: case 10: case 18:
        if (M) {
          Integer Bit = Tag == 9 ? 2 : Tag == 10 ? 1 : 4;
          Integer Style = frSetFontStyle(M->Font->Style());
          Style = Down ? Style | Bit : Style & ~Bit;
          M->Font->SetStyle(frGetFontStyle(Style));
        }
        break;
      case 11: case 12: case 13: case 22:
        if (M) {
          Integer H = Tag == 11 ? frtaLeft : Tag == 12 ? frtaRight : Tag == 13 ? frtaCenter : frtaJustify;
          // The horizontal bits are cleared before the new ones are set, so the vertical bits
          // survive and two horizontal positions cannot mix.
          M->Alignment = (M->Alignment & ~frtaHorizontal) | H;
          LastAlignment = Word(M->Alignment);
        }
        break;
      case 14:
        if (M) {
          M->Alignment = AlB4->Down() ? M->Alignment | frtaVertical : M->Alignment & ~frtaVertical;
          LastAlignment = Word(M->Alignment);
        }
        break;
      case 15:
        if (M) {
          // This reads the state of the buttons and not the sender, as the three positions share
          // tag 15.
          Integer Vert = AlB5->Down() ? frtaMiddle : AlB7->Down() ? frtaDown : 0;
          M->Alignment = (M->Alignment & ~(frtaMiddle | frtaDown)) | Vert;
          LastAlignment = Word(M->Alignment);
        }
        break;
      case 17:
        if (M) M->Font->SetColor(Chosen);
        break;
      case 1: case 2: case 3: case 4: {
        const Word Bits[] = {frbTop, frbLeft, frbBottom, frbRight};
        Word Bit = Bits[Tag - 1];
        V->FrameTyp = Down ? V->FrameTyp | Bit : V->FrameTyp & ~Bit;
        // The last-used frame is the object's complete set of sides, not just the one toggled.
        // With several objects selected, the last one in the list decides.
        LastFrameTyp = V->FrameTyp;
        break;
      }
      case 20: V->FrameTyp = 15; break;
      case 21: V->FrameTyp = 0; break;
      case 5: V->FillColor = Chosen; break;
      case 19: V->FrameColor = Chosen; break;
      case 6:
        V->FrameWidth = float(Width);
        if (V->Typ == gtLine) LastLineWidth = Width;
        else LastFrameWidth = Width;
        break;
      // Tags 25 to 30 become frame styles 0 to 5, so the tags of the line style buttons must stay
      // consecutive.
      case 25: case 26: case 27: case 28: case 29: case 30: V->FrameStyle = Word(Tag - 25); break;
    }
  }
  RedrawPage();
  RefillInspector();
  // These two commands change all sides at once, so the four side buttons have to be read again
  // from the selected object.
  if (Tag == 20 || Tag == 21) SelectionChanged();
}

void TfrDesignerForm::ColorButtonClick(TObject* Sender) {
  auto* B = static_cast<TfrSpeedButton*>(Sender);
  LinePanel->Hide();
  // A second click on the same button closes the selector; a click on another colour button moves
  // it there.
  if (ColorSelector->Visible() && FColorButton == B) {
    ColorSelector->Hide();
    return;
  }
  // Remembered until a colour is chosen: ColorSelected paints this button and runs its command
  // through DoClick.
  FColorButton = B;
  TPoint P = ScreenToClient(B->ClientToScreen(TPoint{0, 26}));
  ColorSelector->SetLeft(P.X);
  ColorSelector->SetTop(P.Y);
  ColorSelector->SetColor(ButtonColor(B));
  ColorSelector->BringToFront();
  ColorSelector->Show();
}

void TfrDesignerForm::ColorSelected(TObject*) {
  ColorSelector->Hide();
  if (!FColorButton) return;
  PaintColorButton(FColorButton, ColorSelector->Color());
  DoClick(FColorButton);
}

TColor TfrDesignerForm::ButtonColor(TfrSpeedButton* B) {
  TCanvas* C = B->Glyph()->Canvas();
  // The current colour is read back from the button's picture. Two sample pixels that agree give
  // the colour; if they differ, the button counts as transparent.
  TColor A = C->Pixels(2, 14);
  return A == C->Pixels(1, 13) ? A : clTransparentColor;
}

void TfrDesignerForm::StB1Click(TObject*) {
  ColorSelector->Hide();
  if (LinePanel->Visible()) {
    LinePanel->Hide();
    return;
  }
  TPoint P = ScreenToClient(StB1->ClientToScreen(TPoint{0, 26}));
  LinePanel->SetLeft(P.X);
  LinePanel->SetTop(P.Y);
  LinePanel->BringToFront();
  LinePanel->Show();
}

void TfrDesignerForm::LineStyleClick(TObject* Sender) {
  LinePanel->Hide();
  DoClick(Sender);
}

// --------------------------------------------------------- z-order and bands

void TfrDesignerForm::BringToFront() {
  if (!FPage) return;
  AddUndoAction(acZOrder);
  std::vector<TfrView*> Moved;
  // The end of the list is the front. Objects are collected from back to front and appended in
  // that order, so they keep their order among themselves: A, B, C, D with A and C selected
  // becomes B, D, A, C.
  for (Integer I = 0; I < FPage->Count(); ++I) {
    TfrView* V = FPage->Object(I);
    if (V->Selected && !(V->Restrictions & frrfDontMove)) Moved.push_back(V);
  }
  auto& L = FPage->Objects;
  for (TfrView* V : Moved) {
    L.erase(std::find(L.begin(), L.end(), V));
    L.push_back(V);
  }
  // A moved band would now lie over the memos, so the bands are sorted to the bottom again before
  // drawing.
  SendBandsToBack();
  RedrawPage();
}

void TfrDesignerForm::SendToBack() {
  if (!FPage) return;
  AddUndoAction(acZOrder);
  std::vector<TfrView*> Moved;
  // Collected from the front this time, because each insertion at the start pushes the earlier
  // ones up. A, B, C, D with B and D selected inserts D and then B, giving B, D, A, C.
  for (Integer I = FPage->Count() - 1; I >= 0; --I) {
    TfrView* V = FPage->Object(I);
    if (V->Selected && !(V->Restrictions & frrfDontMove)) Moved.push_back(V);
  }
  auto& L = FPage->Objects;
  for (TfrView* V : Moved) {
    L.erase(std::find(L.begin(), L.end(), V));
    L.insert(L.begin(), V);
  }
  SendBandsToBack();
  RedrawPage();
}

void TfrDesignerForm::SendBandsToBack() {
  if (!FPage) return;
  auto& L = FPage->Objects;
  // Bands below everything, in their order; the first overlay lowest; cross bands over the other bands.
  auto BandEnd = std::stable_partition(L.begin(), L.end(), [](TfrView* V) { return IsBandView(V); });
  auto Overlay = std::find_if(L.begin(), BandEnd, [](TfrView* V) { return BandTypeOf(V) == btOverlay; });
  // Rotating shifts the bands before the overlay up by one without changing their order. Both this
  // step and the next stop at BandEnd, since BandTypeOf means nothing for the other objects.
  if (Overlay != BandEnd) std::rotate(L.begin(), Overlay, Overlay + 1);
  std::stable_partition(L.begin(), BandEnd, [](TfrView* V) {
    Integer T = BandTypeOf(V);
    return T < btCrossHeader || T > btCrossFooter;
  });
}

bool TfrDesignerForm::IsSubReportPage(Integer Index) const {
  if (!CurReport) return false;
  // All pages are searched, not only the current one, since a subreport on any page may show this
  // one.
  for (Integer P = 0; P < CurReport->Pages->Count(); ++P)
    for (TfrView* V : (*CurReport->Pages)[P]->Objects)
      if (auto* S = dynamic_cast<TfrSubReportView*>(V); S && S->SubPage == Index) return true;
  return false;
}

TfrBandView* TfrDesignerForm::NewBand() {
  std::unique_ptr<TfrBandTypesForm> F(new TfrBandTypesForm(Application));
  F->IsSubreport = IsSubReportPage(FCurPage);
  // Returns null when the dialog is cancelled. Otherwise the band is not on a page yet: adding it
  // and giving it a place is left to the caller, who owns it until then.
  if (F->ShowModal() != mrOk) return nullptr;
  auto* B = static_cast<TfrBandView*>(frCreateObject(gtBand, ""));
  B->SetBandType(F->SelectedTyp);
  B->BaseName = BandBaseName(frBandName(F->SelectedTyp));
  return B;
}

// ----------------------------------------------------------------- deletion

void TfrDesignerForm::DeleteObjects() {
  if (!FPage) return;
  // Objects that may not go stay out of the entry: undoing it must not bring back a second copy.
  for (TfrView* V : FPage->Objects)
    if (V->Selected && (V->Restrictions & frrfDontDelete)) V->Selected = false;
  const bool Recorded = AddUndoAction(acDelete);
  std::vector<std::pair<Integer, String>> Links;
  PageView->Invalidate();
  // Runs backwards because Delete shortens the list: the indexes still to be visited do not move.
  for (Integer I = FPage->Count() - 1; I >= 0; --I) {
    TfrView* V = FPage->Object(I);
    if (!V->Selected) continue;
    // Bands refer to their child band by name, so a deleted child would leave a dangling name
    // behind. Bands that are selected themselves are skipped, since they go too.
    if (IsBandView(V) && BandTypeOf(V) == btChild)
      for (TfrView* W : FPage->Objects)
        if (auto* B = dynamic_cast<TfrBandView*>(W); B && B != V && !B->Selected && B->ChildBand == V->Name) {
          Links.push_back({B->ID, B->ChildBand});
          B->ChildBand.clear();
        }
    FPage->Delete(I);
  }
  // Undo puts the references back with the bands.
  if (Recorded) UndoBuffer.back().ChildLinks = std::move(Links);
  ResetSelection();
  // The pointer may refer to an object that has just been deleted, so it must be cleared before
  // the redraw and the refresh below.
  LastSelected = nullptr;
  PageView->GetMultipleSelected();
  RedrawPage();
  RefillInspector();
  SelectionChanged();
}

// ------------------------------------------------------------ the clipboard

void TfrDesignerForm::CopyToClipboard() {
  if (!FPage) return;
  // The list holds plain pointers, so the old streams are freed by hand before it is emptied.
  for (Integer I = 0; I < frClipboard->Count(); ++I) delete static_cast<TMemoryStream*>(frClipboard->Items(I));
  frClipboard->Clear();
  for (TfrView* V : FPage->Objects) {
    if (!V->Selected) continue;
    auto* S = new TMemoryStream;
    // Each stream holds the type byte, the class name and then the object's own data. The Read
    // lambda in PasteFromClipboard expects exactly this order, so a change here needs the same
    // change there.
    frWriteByte(S, V->Typ);
    frWriteString(S, V->ClassName());
    // The object is saved in stream mode 0 and gets its own mode back afterwards. Pasting sets
    // mode 0 too before it loads, so both sides agree on the layout.
    Byte Mode = V->StreamMode;
    V->StreamMode = 0;
    V->SaveToStream(S);
    V->StreamMode = Mode;
    frClipboard->Add(S);
  }
  EnableControls();
}

void TfrDesignerForm::CutToClipboard() {
  // The copy comes first, while the objects still exist. Objects that may not be deleted are
  // copied as well but stay on the page, so pasting them later gives them a new name.
  CopyToClipboard();
  DeleteObjects();
}

void TfrDesignerForm::PasteFromClipboard() {
  if (!FPage || !frClipboard || frClipboard->Count() == 0) return;
  for (TfrView* V : FPage->Objects) V->Selected = false;
  SelNum = 0;
  Integer SavedVersion = frVersion;
  // The streams were written by this running program, so they are read as the current version,
  // whatever version was set before. The old value is put back once the last stream has been read.
  frVersion = frCurrentVersion;
  // Rewinds the stream first, because each one is read twice: once for its position and once for
  // the object that stays. The result is null if no object of the class can be made, and otherwise
  // belongs to the caller.
  auto Read = [](TMemoryStream* S) -> TfrView* {
    S->SetPosition(0);
    Byte Typ = frReadByte(S);
    String Class = frReadString(S);
    TfrView* V = frCreateObject(Typ, Class);
    if (!V) return nullptr;
    V->StreamMode = 0;
    V->LoadFromStream(S);
    return V;
  };
  // The first pass only finds the top left corner of the whole group; its objects are freed again
  // straight away.
  Integer MinX = 100000, MinY = 100000;
  for (Integer I = 0; I < frClipboard->Count(); ++I)
    if (std::unique_ptr<TfrView> V{Read(static_cast<TMemoryStream*>(frClipboard->Items(I)))}) {
      MinX = std::min(MinX, V->x);
      MinY = std::min(MinY, V->y);
    }
  Integer G = std::max(1, GridSize);
  // The scroll position is rounded down to a whole grid step, so pasted objects keep their
  // alignment: position 30 with a grid of 8 gives 24.
  Integer ScrollX = PageType == 0 ? std::max(0, ScrollBox1->HorzScrollBar()->Position()) / G * G : 0;
  Integer ScrollY = PageType == 0 ? std::max(0, ScrollBox1->VertScrollBar()->Position()) / G * G : 0;
  for (Integer I = 0; I < frClipboard->Count(); ++I) {
    TfrView* V = Read(static_cast<TMemoryStream*>(frClipboard->Items(I)));
    if (!V) continue;
    // Checked before the object joins the page, so that it cannot find itself. The name is looked
    // up in the whole report, not just on this page.
    if (CurReport->FindObject(V->Name)) V->CreateUniqueName();
    if (IsBandView(V) && !RepeatableBand(BandTypeOf(V))) {
      bool Taken = std::any_of(FPage->Objects.begin(), FPage->Objects.end(), [&](TfrView* W) {
        return IsBandView(W) && BandTypeOf(W) == BandTypeOf(V);
      });
      if (Taken) {
        delete V;
        continue;
      }
    }
    // The group moves as one, its corner going to the visible part of the page. Objects at x 40
    // and 100 with ScrollX 24 end up at 24 and 84.
    V->x = V->x - MinX + ScrollX;
    V->y = V->y - MinY + ScrollY;
    V->Selected = true;
    ++SelNum;
    FPage->Add(V);
  }
  frVersion = SavedVersion;
  LastSelected = nullptr;
  if (SelNum == 1)
    for (TfrView* V : FPage->Objects)
      if (V->Selected) LastSelected = V;
  SendBandsToBack();
  PageView->GetMultipleSelected();
  RedrawPage();
  // An insertion is recorded after the fact, once the new objects exist and are selected and the
  // bands have been sorted down. Edits and deletions are recorded beforehand.
  AddUndoAction(acInsert);
  RefillInspector();
  SelectionChanged();
}

// ------------------------------------------------------------ inserting fields

String frReportDataSetName(TDataSet* DataSet) {
  if (!DataSet) return String();
  std::vector<TComponent*> Roots;
  if (Screen) {
    for (Integer I = 0; I < Screen->FormCount(); ++I) Roots.push_back(Screen->Forms(I));
    for (Integer I = 0; I < Screen->DataModuleCount(); ++I) Roots.push_back(Screen->DataModules(I));
  }
  // The report's owner need not be a form of the screen.
  TComponent* Home = CurReport ? CurReport->Owner() : nullptr;
  // The search avoids listing the owner twice. It goes last if it was not among the screen's forms
  // and modules, and the first match wins.
  if (Home && std::find(Roots.begin(), Roots.end(), Home) == Roots.end()) Roots.push_back(Home);
  for (TComponent* Root : Roots)
    for (Integer I = 0; I < Root->ComponentCount(); ++I) {
      auto* R = dynamic_cast<TfrDBDataSet*>(Root->Components(I));
      if (!R) continue;
      // A data source that has a dataset takes precedence; the component's own DataSet counts only
      // without one.
      TDataSet* Over = R->DataSource() && R->DataSource()->DataSet() ? R->DataSource()->DataSet() : R->DataSet();
      if (Over != DataSet) continue;
      // Components of the report's owner go by their bare name, all others need the name of their
      // form or module in front, as in Form1.Name.
      return Root == Home ? R->Name() : Root->Name() + "." + R->Name();
    }
  return String();
}

void TfrDesignerForm::InsertFieldsClick(TObject*) {
  if (!FPage || PageType != 0) return;
  std::unique_ptr<TfrInsertFieldsForm> F(new TfrInsertFieldsForm(Application));
  if (F->ShowModal() != mrOk || !F->DataSet || F->FieldsL->SelCount() == 0) return;
  TDataSet* DS = F->DataSet;
  const bool Horz = F->HorzRB->Checked(), Headers = F->HeaderCB->Checked(), Bands = F->BandCB->Checked();
  const Integer Left = FPage->LeftEdge(), Top = FPage->TopEdge(), Grid = GridSize;
  const TPoint Size = PageView->DefaultTextSize();
  Integer X = Left, Y = Top;
  for (TfrView* V : FPage->Objects) V->Selected = false;
  SelNum = 0;
  // A bitmap of one pixel is enough: it is never drawn on and only lends its canvas for measuring
  // text.
  TBitmap Measure;
  Measure.SetSize(1, 1);
  TCanvas* C = Measure.Canvas();
  auto NewMemo = [&](Integer MX, Integer MY, bool Bold, const String& Text, const String& WidthOf) {
    auto* M = static_cast<TfrMemoView*>(frCreateObject(gtMemo, ""));
    if (!LastFontName.empty()) M->Font->SetName(LastFontName);
    M->Font->SetSize(LastFontSize);
    if (Bold) M->Font->SetStyle(TFontStyles{fsBold});
    M->Memo->Add(Text);
    // The canvas needs the memo's font before measuring, bold included. With a grid of 8, a text
    // 45 wide gives a memo of 40, and one 5 wide gives 8.
    C->Font()->Assign(M->Font);
    // Whole grid steps, never none.
    Integer W = std::max(Grid, C->TextWidth(WidthOf) / Grid * Grid);
    M->SetBounds(MX, MY, W, Size.Y);
    FPage->Add(M);
    M->CreateUniqueName();
    M->Selected = true;
    ++SelNum;
    return M;
  };
  std::vector<TfrView*> HeaderMemos, DataMemos;
  // The memos name the dataset as chosen (a report dataset by its own name);
  // field aliases belong to the dataset itself.
  const String DSName = F->DataSetName.empty() ? DS->Name() : F->DataSetName;
  for (Integer I = 0; I < F->FieldsL->Items()->Count(); ++I) {
    if (!F->FieldsL->Selected(I)) continue;
    const String Alias = F->FieldsL->Items()->Strings(I);
    // The list shows aliases; the memo names the field itself.
    String Field = Alias;
    // Aliases are stored under "dataset.field". If Orders.CustNo has the alias Number, choosing
    // Number yields the field CustNo. The comparison ignores case, and a name without an alias is
    // used as it stands.
    const String Prefix = DS->Name() + ".";
    for (Integer A = 0; A < CurReport->Dictionary->FieldAliases.Count(); ++A) {
      const String Name = CurReport->Dictionary->FieldAliases.GetName(A);
      if (SameText(Name.substr(0, Prefix.size()), Prefix) &&
          SameText(CurReport->Dictionary->FieldAliases.GetValue(A).AsString(), Alias))
        Field = Name.substr(Prefix.size());
    }
    Integer Chars = 0;
    // A closed dataset has no fields to ask: its header shows the field's name.
    String Label = Field;
    if (TField* Fld = DS->FindField(Field)) {
      Chars = Fld->DisplayWidth();
      Label = Fld->DisplayLabel();
    }
    // A width of 0, as for a closed dataset or an unknown field, and one above 255 are both
    // replaced by 6 characters.
    if (Chars == 0 || Chars > 255) Chars = 6;
    // The memo's text looks like [Orders."CustNo"], but its width is measured from a row of equals
    // signs as long as the field's display width, not from this text.
    const String DataText = "[" + DSName + ".\"" + Field + "\"]", DataWidth(size_t(Chars), '=');
    TfrView* Last = nullptr;
    if (Headers) {
      TfrView* H = NewMemo(X, Y, true, Label, Label + "   ");
      HeaderMemos.push_back(H);
      // In a row the data memo stands 72 below its header; in a column it stands to the right of
      // the header, two grid steps away. The data band further down uses the same 72, so the two
      // must change together.
      Integer DX = Horz ? X : X + 2 * Grid + H->dx, DY = Horz ? Y + 72 : Y;
      Last = NewMemo(DX, DY, false, DataText, DataWidth);
    } else Last = NewMemo(X, Y, false, DataText, DataWidth);
    DataMemos.push_back(Last);
    // The next field starts one grid step after the data memo, to the right in a row and below in
    // a column.
    if (Horz) X += Grid + Last->dx;
    else Y += Grid + Last->dy;
  }
  // Too wide for the page: the row is scaled into the width between the margins.
  const Integer Width = FPage->RightEdge() - Left;
  const Integer Right = DataMemos.back()->x + DataMemos.back()->dx - Left;
  if (Horz && Right > Width && Right > 0) {
    // Both position and width shrink by the same factor. With 700 available and 1000 needed, K is
    // 0.7, and a memo 300 from the left edge and 200 wide moves to 210 and becomes 140 wide. A
    // header is moved alike but only cut to the width of its data memo.
    const double K = double(Width) / Right;
    for (size_t I = 0; I < DataMemos.size(); ++I) {
      TfrView* M = DataMemos[I];
      M->x = Left + frRound((M->x - Left) * K);
      M->dx = frRound(M->dx * K);
      if (I < HeaderMemos.size()) {
        TfrView* H = HeaderMemos[I];
        H->x = Left + frRound((H->x - Left) * K);
        H->dx = std::min(H->dx, M->dx);
      }
    }
  }
  if (Bands) {
    // In a row all headers lie on one line, so this is the height of a single line and serves both
    // bands. In a column the last memo is the lowest, and the one data band spans all the fields.
    TfrView* Lowest = Headers ? HeaderMemos.back() : DataMemos.back();
    const Integer H = Lowest->y + Lowest->dy - Top;
    auto NewBand = [&](Integer Type, Integer BY) {
      auto* B = static_cast<TfrBandView*>(frCreateObject(gtBand, ""));
      B->SetBandType(Type);
      B->BaseName = BandBaseName(frBandName(Type));
      B->SetBounds(0, BY, FPage->PrnInfo.Pgw, H);
      FPage->Add(B);
      B->CreateUniqueName();
      B->Selected = true;
      ++SelNum;
      return B;
    };
    if (Headers && Horz) {
      bool HasHeader = std::any_of(FPage->Objects.begin(), FPage->Objects.end(),
                                   [](TfrView* V) { return IsBandView(V) && BandTypeOf(V) == btPageHeader; });
      // A page header already on the page is kept, as it is not one of the repeatable bands. The
      // data band is added in any case and is tied to the dataset by name.
      if (!HasHeader) NewBand(btPageHeader, Top);
      NewBand(btMasterData, Top + 72)->FormatStr = frReportDataSetName(DS);
    } else NewBand(btMasterData, Top)->FormatStr = frReportDataSetName(DS);
    SendBandsToBack();
  }
  // SelNum is 1 only when a single data memo was made, without header or bands.
  LastSelected = SelNum == 1 ? DataMemos.back() : nullptr;
  PageView->GetMultipleSelected();
  AddUndoAction(acInsert);
  RedrawPage();
  RefillInspector();
  SelectionChanged();
  SetModified(true);
}

// ------------------------------------------------------------ editing

void TfrDesignerForm::EditObject(bool TextEditor) {
  if (!FPage || SelNum != 1) return;
  TfrView* V = nullptr;
  // Searches from the end of the list, the front of the page.
  for (Integer I = FPage->Count() - 1; I >= 0 && !V; --I)
    if (FPage->Object(I)->Selected) V = FPage->Object(I);
  if (!V) return;
  if (TextEditor) {
    // The text editor is reached through its global hook, which BindEditors points at TextEditor.
    // With the hook unset nothing opens.
    if (frMemoEditor) frMemoEditor(nullptr);
  } else if (V->Restrictions & frrfDontEditContents) {
    return;
  } else if (auto* S = dynamic_cast<TfrSubReportView*>(V)) {
    // A subreport has no dialog: editing it opens the page it shows. The method leaves here
    // because the current page is then a different one.
    Tab1->SetTabIndex(S->SubPage);
    SetCurPage(S->SubPage);
    return;
  } else if (IsBandView(V)) {
    Integer T = BandTypeOf(V);
    // Data bands, group headers and cross data bands have editors of their own.
    if (T == btMasterData || T == btDetailData || T == btSubDetailData) BandEditor(nullptr);
    else if (T == btGroupHeader) GroupEditor(nullptr);
    else if (T == btCrossData) CrossBandEditor(nullptr);
    else PageView->DFlag = false;
  } else V->ShowEditor();
  RedrawPage();
  ShowPosition();
  SetActiveControl(nullptr);
}

void TfrDesignerForm::RestrictionsEditor(TObject*) {
  std::unique_ptr<TfrRestrictionsForm> F(new TfrRestrictionsForm(Application));
  if (F->ShowEditor(nullptr) != mrOk) return;
  RedrawPage();
  SelectionChanged();
}

TfrView* TfrDesignerForm::TopSelected() const {
  if (FPage)
    for (Integer I = FPage->Count() - 1; I >= 0; --I)
      if (FPage->Object(I)->Selected) return FPage->Object(I);
  return nullptr;
}

void TfrDesignerForm::BindEditors(bool Bind) {
  // Each pair joins a global hook with the method of this form that serves it, so objects can open
  // their editors without knowing the designer.
  const std::pair<TNotifyEvent*, TNotifyEvent> Hooks[] = {
      {&frMemoEditor, TNotifyEvent(this, &TfrDesignerForm::TextEditor)},
      {&frRestrEditor, TNotifyEvent(this, &TfrDesignerForm::RestrictionsEditor)},
      {&frPictureEditor, TNotifyEvent(this, &TfrDesignerForm::PictureEditor)},
      {&frTagEditor, TNotifyEvent(this, &TfrDesignerForm::TagEditor)},
      {&frHighlightEditor, TNotifyEvent(this, &TfrDesignerForm::HighlightEditor)},
      {&frDataFieldEditor, TNotifyEvent(this, &TfrDesignerForm::DataFieldEditor)},
      {&frDataSourceEditor, TNotifyEvent(this, &TfrDesignerForm::BandEditor)},
      {&frCrossDataSourceEditor, TNotifyEvent(this, &TfrDesignerForm::CrossBandEditor)}};
  // When unbinding, a hook is cleared only if it still points at this form; one that has been
  // taken over by someone else is left alone.
  for (auto& [Hook, Ours] : Hooks)
    if (Bind) *Hook = Ours;
    else if (*Hook == Ours) *Hook = TNotifyEvent();
}

void TfrDesignerForm::PictureEditor(TObject*) {
  TfrView* V = TopSelected();
  if (!V || (V->Restrictions & frrfDontEditContents)) return;
  std::unique_ptr<TfrGEditorForm> F(new TfrGEditorForm(Application));
  if (F->ShowEditor(V) == mrOk) AfterChange();
}

void TfrDesignerForm::TagEditor(TObject*) {
  TfrView* V = TopSelected();
  if (!V || (V->Restrictions & frrfDontEditContents)) return;
  std::unique_ptr<TfrAttrEditorForm> F(new TfrAttrEditorForm(Application));
  if (F->ShowEditor(V) == mrOk) AfterChange();
}

void TfrDesignerForm::HighlightEditor(TObject*) {
  auto* M = dynamic_cast<TfrMemoView*>(TopSelected());
  if (!M) return;
  std::unique_ptr<TfrHilightForm> F(new TfrHilightForm(Application));
  F->Load(M);
  if (F->ShowModal() != mrOk) return;
  // Recorded after OK but before Store, so a cancelled dialog leaves no undo entry and the entry
  // holds the old state.
  AddUndoAction(acEdit);
  F->Store(M);
  AfterChange();
}

namespace {
// Runs an editor of band V; true on OK.
template <class TEditor>
bool RunBandEditor(TfrView* V) {
  // The editors expect a band, so an empty selection or any other object ends here, before a form
  // is made.
  if (!V || V->Typ != gtBand) return false;
  std::unique_ptr<TEditor> F(new TEditor(Application));
  return F->ShowEditor(V) == mrOk;
}
}  // namespace

void TfrDesignerForm::BandEditor(TObject*) {
  if (RunBandEditor<TfrBandEditorForm>(TopSelected())) AfterChange();
}

void TfrDesignerForm::CrossBandEditor(TObject*) {
  if (RunBandEditor<TfrVBandEditorForm>(TopSelected())) AfterChange();
}

void TfrDesignerForm::GroupEditor(TObject*) {
  if (RunBandEditor<TfrGroupEditorForm>(TopSelected())) AfterChange();
}

void TfrDesignerForm::DataFieldEditor(TObject*) {
  TfrView* V = TopSelected();
  if (!V) return;
  String S = InsertDBField();
  if (S.empty()) return;
  // Comes after the field dialog, so cancelling it changes nothing, and before the memo gets its
  // new line.
  BeforeChange();
  V->Memo->Add(S);
  AfterChange();
}

void TfrDesignerForm::TextEditor(TObject*) {
  TfrView* V = TopSelected();
  if (!V) return;
  std::unique_ptr<TfrEditorForm> F(new TfrEditorForm(Application));
  // The form calls back into the designer for expressions and fields. The lambdas hold this, which
  // is fine because the form is gone when the method returns.
  F->InsertExpression = [this] { return InsertExpression(); };
  F->InsertDBField = [this] { return InsertDBField(); };
  if (F->ShowEditor(V) != mrOk) return;
  RedrawPage();
  RefillInspector();
  ShowPosition();
}

String TfrDesignerForm::InsertDBField() {
  std::unique_ptr<TfrFieldsForm> F(new TfrFieldsForm(nullptr));
  if (F->ShowModal() != mrOk || F->DBField.empty()) return String();
  return "[" + F->DBField + "]";
}

String TfrDesignerForm::InsertExpression() {
  String S;
  // "[Total]" is returned unchanged. "A+B" becomes "[A+B]". "[A]+[B]" also begins and ends with
  // brackets, but the second opening bracket shows it is more than one name, so it becomes
  // "[[A]+[B]]".
  if (!frEditExpression(S) || S.empty()) return String();
  // One bracketed name stays as it is; anything else is bracketed as a whole.
  if (S.front() == '[' && S.back() == ']' && S.find('[', 1) == String::npos) return S;
  return "[" + S + "]";
}

void TfrDesignerForm::RegisterFunctionDescription(const String& Name, const String& Category,
                                                  const String& Description) {
  frInstalledFunctions().Add(Name, Category, Description);
}

void TfrDesignerForm::CommandClick(TObject* Sender) {
  // Toolbar buttons and menu items share this handler and are told apart by their address. A
  // sender that is not in the chain does nothing.
  if (Sender == UndoB || Sender == N46) Undo();
  else if (Sender == RedoB || Sender == N48) Redo();
  else if (Sender == CutB || Sender == N11 || Sender == N2) CutToClipboard();
  else if (Sender == CopyB || Sender == N12 || Sender == N1) CopyToClipboard();
  else if (Sender == PstB || Sender == N13 || Sender == N3) PasteFromClipboard();
  else if (Sender == N27 || Sender == N4) DeleteObjects();
  else if (Sender == SelAllB || Sender == N28 || Sender == N16) SelectAll();
  else if (Sender == ZB1 || Sender == N32) BringToFront();
  else if (Sender == ZB2 || Sender == N33) SendToBack();
  else if (Sender == N5 || Sender == N7) EditObject(false);
}

// ------------------------------------------------------------- the keyboard

void TfrDesignerForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  const TShiftState None{}, Ctrl{ssCtrl}, ShiftOnly{ssShift};
  TWinControl* Active = ActiveControl();
  bool InBox = Active && (Active == C2 || Active == C3 || Active == C4);
  // Handled before the test for the boxes, so Escape works there too. While the page view has Down
  // set, the key does nothing.
  if (Key == VK_ESCAPE) {
    if (!PageView->Down) {
      PressTool(-1);
      PageView->Perform(CM_MOUSELEAVE, 0, 0);
      PageView->Invalidate();
    }
    return;
  }
  if (Key == VK_RETURN && (Active == C3 || Active == C4)) {
    // Enter applies the size or width typed in the box. Setting Key to 0 marks the key as used up.
    DoClick(Active);
    Key = 0;
    return;
  }
  // Typing in the toolbar's boxes is theirs.
  if (InBox) return;
  Integer Kind = SelectionKind();
  auto Done = [&] { Key = 0; };
  if (Key == VK_F11 && Shift == None) {
    if (ShowInspector) ShowInspector();
    Done();
  } else if (Key == VK_INSERT && Shift == None) {
    if (PageType == 0) ShowFieldsWindow(true);
    Done();
  } else if (Key == VK_DELETE && Shift == None) {
    if (Kind & 15) DeleteObjects();
    Done();
  } else if (Key == VK_RETURN && (Shift == None || Shift == Ctrl)) {
    EditObject(Shift == Ctrl);
    Done();
  } else if (Shift == Ctrl && Key >= '1' && Key <= '9') {
    if (C4->Enabled()) {
      // The digit goes through the width box, so the command runs just as if it had been typed
      // there.
      C4->SetText(String(1, char(Key)));
      DoClick(C4);
    }
    Done();
  } else if (Shift == Ctrl && (Key == 'F' || Key == 'D')) {
    if (FrB5->Enabled()) DoClick(Key == 'F' ? FrB5 : FrB6);
    Done();
  } else if (Shift == Ctrl && Key == 'G') {
    SetShowGrid(!ShowGrid);
    Done();
  } else if (Shift == Ctrl && (Key == 'B' || Key == 'I' || Key == 'U')) {
    if (SelNum == 1 && FnB1->Enabled()) {
      TfrTBButton* B = Key == 'B' ? FnB1 : Key == 'I' ? FnB2 : FnB3;
      // DoClick reads the button's state, so the button has to be flipped first, as a mouse click
      // would have done.
      B->SetDown(!B->Down());
      DoClick(B);
    }
    Done();
  } else if (Key == VK_DELETE && Shift == ShiftOnly) {
    if (Kind & 15) CutToClipboard();
    Done();
  } else if (Key == VK_INSERT && Shift == Ctrl) {
    if (Kind & 15) CopyToClipboard();
    Done();
  } else if (Key == VK_INSERT && Shift == ShiftOnly) {
    if (Kind & 16) PasteFromClipboard();
    Done();
  } else if ((Key == VK_PRIOR || Key == VK_NEXT) && Shift == None) {
    TControlScrollBar* Bar = ScrollBox1->VertScrollBar();
    // Only the upper end of the page is guarded here: at position 120, Page Up gives 0 and not
    // -80.
    Bar->SetPosition(std::max(0, Bar->Position() + (Key == VK_PRIOR ? -200 : 200)));
    Done();
  } else if (ArrowKey(Key, Shift)) Done();
}

// Finds the object nearest to S in the arrow's direction, or null. Each candidate gets a distance
// along the arrow plus one across it, and the smallest sum wins; on a tie the one earlier in the
// list stays. Bands and selected objects do not count.
TfrView* TfrDesignerForm::FindNearest(TfrView* S, Word Key) const {
  // Down and Up measure across the vertical axis; Left and Right the same turned.
  bool Vertical = Key == VK_DOWN || Key == VK_UP;
  bool Forward = Key == VK_DOWN || Key == VK_RIGHT;
  auto Span = [&](const TfrView* V, bool Along) {
    // Along: the extent in the arrow's axis; else across it.
    bool Y = Vertical == Along;
    return Y ? std::pair<Integer, Integer>{V->y, V->y + V->dy} : std::pair<Integer, Integer>{V->x, V->x + V->dx};
  };
  auto [L, R] = Span(S, false);
  auto [T, B] = Span(S, true);
  TfrView* Best = nullptr;
  // Also the limit of the search: an object whose distance is 10000 or more is not found.
  Integer BestDist = 10000;
  for (TfrView* O : FPage->Objects) {
    if (O == S || O->Selected || IsBandView(O)) continue;
    auto [OL, OR] = Span(O, false);
    auto [OT, OB] = Span(O, true);
    // Only what lies in the arrow's direction counts.
    if (Forward ? OT <= T : OB >= B) continue;
    Integer Side;
    if (OR < L) Side = L - OR;
    else if (OL > R) Side = OL - R;
    else if (OL <= L && OR >= R) Side = 0;
    else Side = OL - L;
    // Objects that overlap S along the arrow are measured between matching edges, others by the
    // gap. For Down with S from 10 to 30, an object starting at 50 counts 20, and one starting at
    // 20 counts 10.
    Integer Along = Forward ? (OT < B ? OT - T : OT - B) : (T < OB ? B - OB : T - OB);
    Integer D = Side + Along;
    if (D < BestDist) {
      BestDist = D;
      Best = O;
    }
  }
  return Best;
}

bool TfrDesignerForm::ArrowKey(Word Key, TShiftState Shift) {
  // The result tells whether the key was an arrow, not whether anything moved. FormKeyDown uses up
  // the key on true, so arrows with nothing to do are still swallowed.
  if (Key != VK_LEFT && Key != VK_RIGHT && Key != VK_UP && Key != VK_DOWN) return false;
  if (!FPage || SelNum == 0) return true;
  Integer DX = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : 0, DY = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : 0;
  if (Shift == TShiftState{ssCtrl} || Shift == TShiftState{ssShift}) {
    bool Size = Shift == TShiftState{ssShift};
    // One undo entry per key press, made before the selected objects change.
    AddUndoAction(acEdit);
    PageView->Invalidate();
    for (TfrView* V : FPage->Objects) {
      if (!V->Selected) continue;
      if (Size && !(V->Restrictions & frrfDontSize)) {
        V->dx += DX;
        V->dy += DY;
      } else if (!(V->Restrictions & frrfDontMove)) {
        V->x += DX;
        V->y += DY;
      }
    }
    PageView->GetMultipleSelected();
    ShowPosition();
    RedrawPage();
    return true;
  }
  if (SelNum != 1 || !(Shift == TShiftState{} || Shift == TShiftState{ssAlt})) return true;
  TfrView* S = nullptr;
  for (TfrView* V : FPage->Objects)
    if (V->Selected) S = V;
  TfrView* O = S ? FindNearest(S, Key) : nullptr;
  if (!O) return true;
  if (Shift == TShiftState{}) {
    // A plain arrow hands the selection over to the object found. SelNum stays 1, and as only the
    // selection changes, no undo entry is made.
    S->Selected = false;
    O->Selected = true;
    LastSelected = O;
    PageView->GetMultipleSelected();
  } else if (!(S->Restrictions & frrfDontMove)) {
    // Flush against the found object, when it lies wholly beyond on that side.
    bool Beyond = Key == VK_RIGHT  ? O->x >= S->x + S->dx
                  : Key == VK_LEFT ? O->x + O->dx <= S->x
                  : Key == VK_DOWN ? O->y >= S->y + S->dy
                                   : O->y + O->dy <= S->y;
    if (Beyond) {
      // Recorded only when the object will really be set against the other. For Right, S at x 10
      // and 20 wide with O at 50 moves to 30, so its right edge meets O.
      AddUndoAction(acEdit);
      if (Key == VK_RIGHT) S->x = O->x - S->dx;
      else if (Key == VK_LEFT) S->x = O->x + O->dx;
      else if (Key == VK_DOWN) S->y = O->y - S->dy;
      else S->y = O->y + O->dy;
    }
  }
  RedrawPage();
  RefillInspector();
  SelectionChanged();
  return true;
}

// ------------------------------------------------------------ the inspector

namespace {
// One line of the inspector while it is being put together. Enum is borrowed from the object's
// property, so a row must not be used after that property list has been rebuilt. Read tells a
// value not yet taken from one that is empty.
struct TInspRow {
  String Name;
  Word Typ = 0;
  TNotifyEvent Editor;
  TStringList* Enum = nullptr;
  String Value = "-";
  bool Read = false;
};

std::vector<TInspRow> PropRows(TfrObject* O) {
  // Made afresh: the editor hooks in the list are the ones bound now.
  O->DefineProperties();
  std::vector<TInspRow> R;
  for (Integer I = 0; I < O->PropCount(); ++I) {
    TfrProp* P = O->Prop(I);
    R.push_back({P->Name, P->Typ, P->Editor, P->Enum.get()});
  }
  return R;
}

void ReadValues(std::vector<TInspRow>& Rows, TfrObject* O) {
  for (TInspRow& R : Rows) {
    String Text;
    // A property with an editor that is not a string has no plain text to show, so its name in
    // brackets stands in for the value.
    if ((R.Typ & frdtHasEditor) && !(R.Typ & frdtString)) Text = "(" + R.Name + ")";
    else {
      Variant V = O->GetPropValue(R.Name);
      Text = VarIsEmpty(V) || VarIsNull(V) ? String() : V.AsString();
    }
    // The first object sets the value, and each later one may only confirm it. Left at 10, 10 and
    // 20 ends up empty, and once empty the value cannot come back.
    if (!R.Read) {
      R.Value = Text;
      R.Read = true;
    } else if (R.Value != Text) R.Value.clear();
  }
}
}  // namespace

void TfrDesignerForm::FillInspector() {
  if (!Insp || !FPage) return;
  Insp->ClearProperties();
  Insp->CurObject = nullptr;
  std::vector<TInspRow> Rows;
  std::vector<TfrObject*> Objects;
  if (SelNum == 0) {
    Objects.push_back(FPage);
    Rows = PropRows(FPage);
    Insp->CurObject = FPage;
    Insp->CurObjectName = "Page" + IntToStr(FCurPage + 1);
  } else {
    // SelNum and the Selected flags must agree: a count above 0 with no object flagged would leave
    // the list empty, and Objects[0] below would be invalid.
    for (TfrView* V : FPage->Objects)
      if (V->Selected) Objects.push_back(V);
    Rows = PropRows(Objects[0]);
    for (size_t I = 1; I < Objects.size(); ++I) {
      std::vector<TInspRow> Other = PropRows(Objects[I]);
      // Keeps only the properties that every selected object has, compared by name. Type, editor
      // and list of values come from the first object.
      std::erase_if(Rows, [&](const TInspRow& R) {
        return std::none_of(Other.begin(), Other.end(), [&](const TInspRow& O) { return O.Name == R.Name; });
      });
    }
    if (Objects.size() > 1) std::erase_if(Rows, [](const TInspRow& R) { return R.Typ & frdtOneObject; });
    if (Objects.size() == 1) {
      Insp->CurObject = Objects[0];
      Insp->CurObjectName = static_cast<TfrView*>(Objects[0])->Name;
    } else Insp->CurObjectName.clear();
  }
  std::stable_sort(Rows.begin(), Rows.end(), [](const TInspRow& A, const TInspRow& B) { return CompareText(A.Name, B.Name) < 0; });
  for (TfrObject* O : Objects) ReadValues(Rows, O);
  Integer U = InspectorUnits();
  for (TInspRow& R : Rows) {
    Word Typ = R.Typ;
    String Value = R.Value;
    // Sizes are kept in pixels and shown in the chosen unit; unit 0 is pixels. Values that are
    // empty because the objects differ must not be converted, or they would show as 0.
    if ((Typ & frdtSize) && !Value.empty() && Value != "-") {
      double Pixels = StrToFloatDef(Value, 0);
      Value = U == 0 ? FloatToStrF(Pixels, ffGeneral, 4, 0) : FloatToStrF(PixelsToUnits(Integer(std::lround(Pixels)), U), ffFixed, 4, 2);
    }
    // A row with no type flag besides the size gets its number type here: a fraction for units, a
    // whole number for pixels.
    if (Typ == frdtSize) Typ |= U != 0 ? frdtFloat : frdtInteger;
    if (Typ & frdtHasEditor) Insp->AddProperty(R.Name, Value, R.Editor, R.Enum, Typ);
    else Insp->AddProperty(R.Name, Value, TNotifyEvent(), R.Enum, Typ);
  }
  Insp->ItemsChanged();
}

void TfrDesignerForm::InspectorSelect(const String& Name) { SelectObject(Name); }

void TfrDesignerForm::InspectorModify(Integer Item) {
  if (!Insp || !FPage || Item < 0 || Item >= Insp->Count()) return;
  String Name = Insp->RowName(Item);
  Word Typ = Insp->Row(Item)->DataType;
  Variant Value = Insp->GetItemValue(Item);
  Integer U = InspectorUnits();
  // The way back from the displayed unit to whole pixels. In unit 1, 10 gives 36; in unit 2, 1
  // gives 91.44 and so 91. Unit 0 is only rounded.
  auto ToPixels = [&](const Variant& V) -> Variant {
    double D = V.AsDouble();
    if (U == 1) D = D * 18 / 5;
    else if (U == 2) D = D * 25.4 * 18 / 5;
    return Integer(std::lround(D));
  };
  FInspBusy = true;
  if (SelNum == 0) {
    if (Typ & frdtSize) Value = ToPixels(Value);
    if (SameText(Name, "Type") && FPage->Count() > 0) {
      if (Application->MessageBox("This will delete all objects on this page.", "Warning", MB_YESNO | MB_ICONWARNING) !=
          IDYES) {
        // The user declined: the flag must come down before leaving, and refilling shows the old
        // type again in place of the one just entered.
        FInspBusy = false;
        RefillInspector();
        return;
      }
      FPage->Clear();
    }
    FPage->SetPropValue(Name, Value);
    SetModified(true);
    FPage->ChangePaper(FPage->pgSize, FPage->pgWidth, FPage->pgHeight, FPage->pgBin, FPage->pgOr);
    bool TypeChanged = SameText(Name, "Type");
    // For a new page type the flag is lowered before SetCurPage runs; for other page properties it
    // stays up until that call is over.
    FInspBusy = !TypeChanged;
    SetCurPage(FCurPage);
  } else {
    AddUndoAction(acEdit);
    for (TfrView* V : FPage->Objects) {
      if (!V->Selected) continue;
      if (SameText(Name, "Name")) {
        String New = Value.AsString();
        // A name already used in the report is refused. With several objects selected, the first
        // one takes the new name and the others then find it taken.
        if (CurReport->FindObject(New) || (V->Restrictions & frrfDontModify)) continue;
        String Old = V->Name;
        V->SetPropValue(Name, New);
        // Bands know their child only by name, so every band in the report that named the old one
        // has to follow the renaming.
        for (Integer P = 0; P < CurReport->Pages->Count(); ++P)
          for (TfrView* W : (*CurReport->Pages)[P]->Objects)
            if (auto* B = dynamic_cast<TfrBandView*>(W); B && B->ChildBand == Old) B->ChildBand = New;
        continue;
      }
      if ((SameText(Name, "Left") || SameText(Name, "Top")) && (V->Restrictions & frrfDontMove)) continue;
      if ((SameText(Name, "Width") || SameText(Name, "Height")) && (V->Restrictions & frrfDontSize)) continue;
      // Sizes on a page of another type are not in display units and go to the object as entered.
      V->SetPropValue(Name, (Typ & frdtSize) && PageType == 0 ? ToPixels(Value) : Value);
    }
  }
  FInspBusy = false;
  RefillInspector();
  PageView->GetMultipleSelected();
  RedrawPage();
  ShowPosition();
}
