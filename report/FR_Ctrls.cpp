/*
 * Draws the designer's tool buttons, toolbar spacers and a combo box with a button inside it. When
 * a button paints, it picks a glyph state, and TButtonGlyph builds the image of that state on
 * first use and stores it in a list shared by glyphs of the same size. A change of picture,
 * colours, caption or font gives the stored images back, and a list goes away once its last image
 * is returned. The buttons also share an off-screen bitmap and a dither pattern, created with the
 * first button and deleted with the last.
 */
#include "report/FR_Ctrls.h"

#include <algorithm>
#include <functional>

#include "platform/Forms.h"

// ===========================================================================
// TGlyphList, TGlyphCache

IMPLEMENT_CLASS(TGlyphList, p) {}

TGlyphList::TGlyphList(Integer AWidth, Integer AHeight) : TImageList(nullptr, AWidth, AHeight) {}

// Finds the lowest freed slot, or -1 when all are taken. FUsed runs parallel to the image list,
// one flag for each image.
Integer TGlyphList::AllocateIndex() {
  for (size_t i = 0; i < FUsed.size(); ++i)
    if (!FUsed[i]) return Integer(i);
  return -1;
}

// Reuses a freed slot through ReplaceAt and appends through AddNew only when there is none. With
// FUsed at {true, false, true} the image goes into slot 1; with {true, true} AddNew returns 2 and
// FUsed grows to three. A failed append returns -1 and leaves FUsed and the count as they were.
Integer TGlyphList::Store(const std::function<Integer()>& AddNew, const std::function<void(Integer)>& ReplaceAt) {
  Integer Index = AllocateIndex();
  if (Index >= 0) {
    ReplaceAt(Index);
  } else {
    Index = AddNew();
    if (Index < 0) return -1;
    FUsed.resize(size_t(Index) + 1);
  }
  FUsed[size_t(Index)] = true;
  ++FCount;
  return Index;
}

Integer TGlyphList::AddMasked(TBitmap* Image, TColor MaskColor) {
  return Store([&] { return TImageList::AddMasked(Image, MaskColor); },
               [&](Integer I) { ReplaceMasked(I, Image, MaskColor); });
}

Integer TGlyphList::Add(TBitmap* Image, TBitmap* Mask) {
  return Store([&] { return TImageList::Add(Image, Mask); }, [&](Integer I) { Replace(I, Image, Mask); });
}

// Only marks the slot as free. The image itself stays, because removing it would shift the later
// indices, which other glyphs hold in FIndexs. An index out of range or already free is ignored,
// so the count cannot drop twice for one image.
void TGlyphList::Delete(Integer Index) {
  if (Index < 0 || size_t(Index) >= FUsed.size() || !FUsed[size_t(Index)]) return;
  FUsed[size_t(Index)] = false;
  --FCount;
}

namespace {
// Never destroyed: its lists belong to buttons of forms the application keeps to the end, and they are
// the window system's image lists, whose tables are gone by the time this file's statics would be.
TGlyphCache* GGlyphCache = nullptr;
}

TGlyphCache* frGlyphCache() { return GGlyphCache; }

TGlyphCache::~TGlyphCache() {
  for (auto* L : FLists) delete L;
}

// The cache keeps ownership of the list it hands out, and one size always maps to one list. A
// caller gives it back through ReturnList instead of deleting it.
TGlyphList* TGlyphCache::GetList(Integer AWidth, Integer AHeight) {
  for (auto* L : FLists)
    if (L->Width() == AWidth && L->Height() == AHeight) return L;
  auto* L = new TGlyphList(AWidth, AHeight);
  FLists.push_back(L);
  return L;
}

// Deletes the list only when no slot is in use, so a glyph can hand its list back without knowing
// who else draws from it. Null, or a list the cache does not hold, is left alone.
void TGlyphCache::ReturnList(TGlyphList* List) {
  if (!List || List->Count() != 0) return;
  auto It = std::find(FLists.begin(), FLists.end(), List);
  if (It == FLists.end()) return;
  FLists.erase(It);
  delete List;
}

// ===========================================================================
// TButtonGlyph

void TButtonGlyph::SetTransparentColor(TColor Value) {
  if (Value == FTransparentColor) return;
  Invalidate();
  FTransparentColor = Value;
}

// Zero and negative counts are ignored and large ones cut to 4, so 7 becomes 4. The paint code
// calls this each time it draws; without the early return for an equal value, every paint would
// throw the stored images away.
void TButtonGlyph::SetNumGlyphs(Integer Value) {
  if (Value <= 0) return;
  Value = std::min<Integer>(Value, 4);
  if (Value == FNumGlyphs) return;
  Invalidate();
  FNumGlyphs = Value;
}

// The slots must go back before the list does, since ReturnList deletes a list only at a count of
// zero. With the indices at -1 and the list pointer null, the next draw starts afresh and may pick
// a list of another size.
void TButtonGlyph::Invalidate() {
  for (auto& I : FIndexs) {
    if (I >= 0 && FGlyphList) FGlyphList->Delete(I);
    I = -1;
  }
  if (FGlyphList && GGlyphCache) GGlyphCache->ReturnList(FGlyphList);
  FGlyphList = nullptr;
}

namespace {
// The weights add up to 256, so the shift by 8 brings the sum back to 0 to 255: white stays 255
// and pure red becomes 76.
Integer GreyLevel(COLORREF C) { return (77 * GetRValue(C) + 150 * GetGValue(C) + 29 * GetBValue(C)) >> 8; }

struct TStateImage {
  TBitmap Image;
  TBitmap Mask;  // used when MaskByBitmap
  bool MaskByBitmap = false;
  TColor MaskColor = clNone;
};

// Builds the image of one state from a strip of NumGlyphs images of W x H.
void BuildStateImage(TBitmap* Original, Integer NumGlyphs, TColor Transparent, TfrGlyphState State,
                     TStateImage& Out) {
  // Integer division cuts the strip: 64 x 16 with four images gives 16 x 16 each. Both callers
  // first make sure the width is at least NumGlyphs, so W is never zero.
  Integer W = Original->Width() / NumGlyphs, H = Original->Height();
  TBitmap& Img = Out.Image;
  Img.SetSize(W, H);
  TCanvas* C = Img.Canvas();
  // Both are cut to 24 bits, as are the pixels read below, so that the comparisons look at red,
  // green and blue only.
  COLORREF Face = COLORREF(ColorToRGB(clBtnFace)) & 0xFFFFFF;
  COLORREF Key = COLORREF(ColorToRGB(Transparent)) & 0xFFFFFF;
  TRect IR{0, 0, W, H};
  auto Source = [&](Integer N) { return TRect{N * W, 0, N * W + W, H}; };
  switch (State) {
    case gsUp:
    case gsDown:
    case gsExclusive:
    case gsDisabled:
      if (State != gsDisabled || NumGlyphs >= 2) {
        // A state whose number lies past the end of the strip falls back to the first image. A
        // disabled glyph gets here only with two or more images; with a single one it is engraved
        // below.
        Integer N = State < NumGlyphs ? Integer(State) : 0;
        C->Brush()->SetColor(clBtnFace);
        C->BrushCopy(IR, Original, Source(N), Transparent);
        // BrushCopy has put the face colour where the transparent one was, so the face colour now
        // serves as the mask. Pixels of the picture that had the face colour already drop out with
        // it.
        Out.MaskColor = clBtnFace;
        break;
      }
      {
        // Engraved: every pixel that is not transparent (nor white) is ink,
        // drawn in the highlight colour one pixel down and right, then in
        // the shadow colour in place.
        std::vector<bool> Ink(size_t(W * H));
        TCanvas* G = Original->Canvas();
        for (Integer Y = 0; Y < H; ++Y)
          for (Integer X = 0; X < W; ++X) {
            COLORREF P = COLORREF(G->Pixels(X, Y)) & 0xFFFFFF;
            Ink[size_t(Y * W + X)] = P != Key && P != 0xFFFFFF;
          }
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(IR);
        TColor Hi = ColorToRGB(clBtnHighlight), Sh = ColorToRGB(clBtnShadow);
        // The highlight pass has to come first so that the shadow can overwrite it. With ink at
        // (3, 3) and (4, 4), pixel (4, 4) ends up in shadow and (5, 5) keeps the highlight. The
        // loops stop one short to keep the shifted pixel inside the image.
        for (Integer Y = 0; Y + 1 < H; ++Y)
          for (Integer X = 0; X + 1 < W; ++X)
            if (Ink[size_t(Y * W + X)]) C->SetPixels(X + 1, Y + 1, Hi);
        for (Integer Y = 0; Y < H; ++Y)
          for (Integer X = 0; X < W; ++X)
            if (Ink[size_t(Y * W + X)]) C->SetPixels(X, Y, Sh);
        Out.MaskColor = clBtnFace;
      }
      break;
    case gsInactive: {
      C->CopyRect(IR, Original->Canvas(), Source(0));
      // This state needs a mask of its own: a computed grey can equal a grey face colour, and
      // masking by colour would then punch holes into the picture. Black in the mask is drawn,
      // white is left out.
      Out.Mask.SetMonochrome(true);
      Out.Mask.SetSize(W, H);
      TCanvas* M = Out.Mask.Canvas();
      M->Brush()->SetColor(clBlack);
      M->FillRect(IR);
      for (Integer Y = 0; Y < H; ++Y)
        for (Integer X = 0; X < W; ++X) {
          COLORREF P = COLORREF(C->Pixels(X, Y)) & 0xFFFFFF;
          if (P == Key || P == Face) {
            // Left out when drawn: neither the transparent colour nor the
            // face may show as a coloured background.
            M->SetPixels(X, Y, clWhite);
            continue;
          }
          Integer G = GreyLevel(P);
          C->SetPixels(X, Y, TColor(RGB(G, G, G)));
        }
      Out.MaskByBitmap = true;
      break;
    }
  }
}
}  // namespace

// Builds the image anew on each call, without touching the shared lists. Returns false and leaves
// Image as it was when there is no picture or the strip is narrower than its number of images.
bool TButtonGlyph::GetImage(TfrGlyphState State, TBitmap* Image) {
  if (!FOriginal || FOriginal->Empty() || FOriginal->Width() < FNumGlyphs) return false;
  TStateImage S;
  BuildStateImage(FOriginal, FNumGlyphs, FTransparentColor, State, S);
  Image->Assign(&S.Image);
  return true;
}

// Returns the slot of the state's image, building it on the first request, or -1 when there is
// nothing to draw. All states of a glyph have the same size and so share one list. If adding
// fails, the index stays -1 and the next draw tries again.
Integer TButtonGlyph::CreateButtonGlyph(TfrGlyphState State) {
  if (!FOriginal || FOriginal->Empty() || FOriginal->Width() < FNumGlyphs) return -1;
  if (FIndexs[State] >= 0) return FIndexs[State];
  Integer W = FOriginal->Width() / FNumGlyphs, H = FOriginal->Height();
  if (!GGlyphCache) GGlyphCache = new TGlyphCache;
  if (!FGlyphList) FGlyphList = GGlyphCache->GetList(W, H);
  TStateImage S;
  BuildStateImage(FOriginal, FNumGlyphs, FTransparentColor, State, S);
  FIndexs[State] = S.MaskByBitmap ? FGlyphList->Add(&S.Image, &S.Mask) : FGlyphList->AddMasked(&S.Image, S.MaskColor);
  return FIndexs[State];
}

void TButtonGlyph::DrawButtonGlyph(TCanvas* Canvas, TPoint At, TfrGlyphState State) {
  Integer Index = CreateButtonGlyph(State);
  if (Index >= 0) FGlyphList->Draw(Canvas, At.X, At.Y, Index);
}

// ===========================================================================
// TfrSpeedButton

IMPLEMENT_CLASS(TfrSpeedButton, p) {
  p.Prop("Width", &TfrSpeedButton::Width, &TfrSpeedButton::SetWidth).Default(22);
  p.Prop("Height", &TfrSpeedButton::Height, &TfrSpeedButton::SetHeight).Default(22);
  p.Prop("GrayedInactive", &TfrSpeedButton::GrayedInactive, &TfrSpeedButton::SetGrayedInactive).Default(true);
  p.Prop("OnMouseEnter", &TfrSpeedButton::OnMouseEnter);
  p.Prop("OnMouseLeave", &TfrSpeedButton::OnMouseLeave);
}

namespace {
// One off-screen bitmap for every button up to its size, and the dither of
// the exclusive state, both alive while any button is.
Integer GButtonCount = 0;
TBitmap* GDrawBitmap = nullptr;
TBitmap* GPattern = nullptr;
constexpr Integer DrawBitmapSize = 100;

void CreateBrushPattern() {
  GPattern = new TBitmap;
  GPattern->SetSize(8, 8);
  TColor White = clWhite, Face = ColorToRGB(clBtnFace);
  // A checkerboard: pixels whose X and Y are both even or both odd are white, so (0, 0) and (1, 1)
  // are white and (1, 0) has the face colour.
  for (Integer Y = 0; Y < 8; ++Y)
    for (Integer X = 0; X < 8; ++X) GPattern->Canvas()->SetPixels(X, Y, (X % 2) == (Y % 2) ? White : Face);
}
}  // namespace

TfrSpeedButton::TfrSpeedButton(TComponent* owner) : TSpeedButton(owner), FGlyph(Glyph()) {
  SetBounds(0, 0, 22, 22);
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks});
  SetParentFont(true);
  // The base class's handler is saved before OnChange is redirected, because GlyphChanged still
  // has to call it.
  FBaseGlyphChange = Glyph()->OnChange;
  Glyph()->OnChange = TNotifyEvent(this, &TfrSpeedButton::GlyphChanged);
  if (GButtonCount++ == 0) {
    GDrawBitmap = new TBitmap;
    GDrawBitmap->SetSize(DrawBitmapSize, DrawBitmapSize);
    CreateBrushPattern();
  }
}

TfrSpeedButton::~TfrSpeedButton() {
  // Gives this button's slots back to the shared lists, which outlive it. The pointers are set to
  // null below because the painting code tests them.
  FGlyph.Invalidate();
  if (--GButtonCount == 0) {
    delete GDrawBitmap;
    GDrawBitmap = nullptr;
    delete GPattern;
    GPattern = nullptr;
  }
}

void TfrSpeedButton::GlyphChanged(TObject* Sender) {
  FBaseGlyphChange(Sender);  // the strip's image count
  // Needed even if colour and count stay the same, since the picture itself may differ and the
  // setters below would then keep the old images.
  FGlyph.Invalidate();
  TBitmap* G = Glyph();
  if (!G->Empty() && G->Height() > 0) {
    // The picture's own transparent colour is taken only if the width is a whole multiple of the
    // height. A 32 x 16 strip qualifies; a 16 x 17 glyph leaves a remainder and keeps the colour
    // set through ButtonGlyph.
    if (G->Width() % G->Height() == 0) FGlyph.SetTransparentColor(G->TransparentColor());
    FGlyph.SetNumGlyphs(NumGlyphs());
  }
  Invalidate();
}

void TfrSpeedButton::SetGrayedInactive(bool Value) {
  if (Value == FGrayedInactive) return;
  FGrayedInactive = Value;
  Invalidate();
}

void TfrSpeedButton::DrawGlyph(TCanvas* Canvas, Integer X, Integer Y, bool Enabled) {
  FGlyph.SetNumGlyphs(NumGlyphs());
  FGlyph.DrawButtonGlyph(Canvas, {X, Y}, Enabled ? gsUp : gsDisabled);
}

void TfrSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      // The base class updates MouseInControl during Dispatch, so comparing before and after fires
      // the events only on a real change.
      bool Was = MouseInControl();
      TSpeedButton::Dispatch(m);
      if (MouseInControl() != Was) {
        if (MouseInControl()) OnMouseEnter(this);
        else OnMouseLeave(this);
      }
      return;
    }
    case CM_ENABLEDCHANGED:
    case CM_SYSCOLORCHANGE:
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      // The dither has the face colour painted into it and must be made again when the system
      // colours change. The stored glyph images contain system colours too, hence the Invalidate
      // that follows.
      if (m.Msg == CM_SYSCOLORCHANGE && GPattern) {
        delete GPattern;
        CreateBrushPattern();
      }
      FGlyph.Invalidate();
      TSpeedButton::Dispatch(m);
      Invalidate();
      return;
    default: TSpeedButton::Dispatch(m);
  }
}

void TfrSpeedButton::Paint() {
  TRect R = ClientRect();
  // Small buttons are composed off screen and copied in one step, which avoids flicker; one wider
  // or higher than 100 pixels is painted directly. The bitmap still holds the last button's
  // pixels, which PaintTo covers by filling the whole client area first.
  if (R.Width() <= DrawBitmapSize && R.Height() <= DrawBitmapSize && GDrawBitmap) {
    PaintTo(GDrawBitmap->Canvas(), R);
    Canvas()->CopyRect(R, GDrawBitmap->Canvas(), R);
  } else {
    PaintTo(Canvas(), R);
  }
}

void TfrSpeedButton::PaintTo(TCanvas* C, const TRect& Client) {
  bool Designing = ComponentState().Contains(csDesigning);
  TButtonState St = State();
  // At design time a disabled button is shown as up, so it looks normal in the form designer. A
  // grouped button that is down but reported as up is drawn as exclusive.
  if (!Enabled() && !Designing) St = bsDisabled;
  else if (St == bsDisabled) St = bsUp;
  if (St == bsUp && Down() && GroupIndex() != 0) St = bsExclusive;
  bool Pressed = St == bsDown || St == bsExclusive;
  bool Over = MouseInControl() && Enabled();
  TRect R = Client;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  if (!Flat()) {
    DrawFrameControl(C->Handle(), &R, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (Pressed ? DFCS_PUSHED : 0));
    C->Refresh();
  } else if (Over || St == bsExclusive || (Designing && St == bsUp)) {
    TRect E = R;
    DrawEdge(C->Handle(), &E, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    C->Refresh();
    InflateRect(&R, -1, -1);
  } else {
    InflateRect(&R, -1, -1);
  }
  if (St == bsExclusive && (!Flat() || !Over) && GPattern) {
    C->Brush()->SetBitmap(GPattern);
    C->FillRect(R);
    // Taken off the brush again because the pattern is shared and can be deleted while this canvas
    // lives on.
    C->Brush()->SetBitmap(nullptr);
    C->Brush()->SetColor(clBtnFace);
  }
  TPoint Offset = Pressed ? TPoint{1, 1} : TPoint{0, 0};
  TPoint GP;
  TRect TB;
  // The layout uses Client and not the shrunken R, so glyph and caption keep their place whatever
  // frame was drawn; only Offset moves them, by one pixel when pressed.
  CalcLayout(Client, GP, TB);
  // The cast relies on both enumerations listing their states in the same order.
  TfrGlyphState GS = TfrGlyphState(St);
  // Replaces whatever state was found, so a flat button held down also turns grey until the mouse
  // is over it. TColorSelector switches this off to keep its squares in colour.
  if (Flat() && FGrayedInactive && Enabled() && !Over && !Designing) GS = gsInactive;
  FGlyph.SetNumGlyphs(NumGlyphs());
  FGlyph.DrawButtonGlyph(C, {GP.X + Offset.X, GP.Y + Offset.Y}, GS);
  String Caption = GetText();
  if (Caption.empty()) return;
  OffsetRect(&TB, Offset.X, Offset.Y);
  C->Font()->Assign(Font());
  C->Brush()->SetStyle(bsClear);
  UINT Fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  // A disabled caption is drawn twice, white one pixel down and right and then grey in place,
  // which makes it look engraved.
  if (St == bsDisabled) {
    TRect Shade = TB;
    OffsetRect(&Shade, 1, 1);
    C->Font()->SetColor(clWhite);
    DrawCanvasText(C, Caption, Shade, Fmt);
    C->Font()->SetColor(TColor(RGB(128, 128, 128)));
  }
  DrawCanvasText(C, Caption, TB, Fmt);
  C->Brush()->SetStyle(bsSolid);
}

// ===========================================================================
// Toolbar spacers

void frAlignToParent(TControl* Control, TWinControl* Parent) {
  if (!Parent || Control->ComponentState().Contains(csDestroying)) return;
  auto Side = [](TControl* C) { return C && (C->Align() == alLeft || C->Align() == alRight); };
  // A toolbar lies free in its dock: the dock's side tells its direction.
  bool Vertical = Side(Parent) || (Parent->Align() == alNone && Side(Parent->Parent()));
  Control->SetAlign(Vertical ? alTop : alLeft);
}

void frDrawDesignOutline(TCanvas* Canvas, const TRect& R) {
  Canvas->Pen()->SetStyle(psDot);
  Canvas->Pen()->SetColor(clBtnShadow);
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->Rectangle(R.Left, R.Top, R.Right, R.Bottom);
  // The styles go back to solid because the separator draws its bevel with the same pen right
  // after; the colours are not restored.
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Brush()->SetStyle(bsSolid);
}

IMPLEMENT_CLASS(TfrTBButton, p) {}

TfrTBButton::TfrTBButton(TComponent* owner) : TfrSpeedButton(owner) {
  SetAlign(alLeft);
  SetFlat(true);
}

// The alignment is worked out again on every change of parent, so a button moved from a top dock
// to a side dock switches from alLeft to alTop.
void TfrTBButton::SetParent(TWinControl* parent) {
  TfrSpeedButton::SetParent(parent);
  frAlignToParent(this, parent);
}

IMPLEMENT_CLASS(TfrTBSeparator, p) {
  p.Prop("Width", &TfrTBSeparator::Width, &TfrTBSeparator::SetWidth).Default(8);
  p.Prop("Height", &TfrTBSeparator::Height, &TfrTBSeparator::SetHeight).Default(8);
  p.Prop("DrawBevel", &TfrTBSeparator::DrawBevel, &TfrTBSeparator::SetDrawBevel).Default(true);
}

TfrTBSeparator::TfrTBSeparator(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 8, 8);
}

void TfrTBSeparator::SetParent(TWinControl* parent) {
  TGraphicControl::SetParent(parent);
  frAlignToParent(this, parent);
}

void TfrTBSeparator::SetDrawBevel(bool Value) {
  if (Value == FDrawBevel) return;
  FDrawBevel = Value;
  Invalidate();
}

void TfrTBSeparator::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  if (ComponentState().Contains(csDesigning)) frDrawDesignOutline(C, R);
  if (!FDrawBevel) return;
  Integer W = Width(), H = Height();
  auto Line = [C](TColor Colour, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    C->Pen()->SetColor(Colour);
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
  };
  // The bevel runs across the toolbar's direction: alTop means a vertical toolbar and so a
  // horizontal line. For a separator 8 wide in a horizontal one, the shadow falls on x = 3 and the
  // highlight on x = 4.
  if (Align() == alTop || Align() == alBottom) {
    Line(clBtnShadow, 2, H / 2 - 1, W - 2, H / 2 - 1);
    Line(clBtnHighlight, 2, H / 2, W - 2, H / 2);
  } else {
    Line(clBtnShadow, W / 2 - 1, 2, W / 2 - 1, H - 2);
    Line(clBtnHighlight, W / 2, 2, W / 2, H - 2);
  }
}

IMPLEMENT_CLASS(TfrTBPanel, p) {}

TfrTBPanel::TfrTBPanel(TComponent* owner) : TPanel(owner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 8, 8);
}

void TfrTBPanel::SetParent(TWinControl* parent) {
  TPanel::SetParent(parent);
  frAlignToParent(this, parent);
}

void TfrTBPanel::Paint() {
  // The panel paints first, or its background would cover the outline.
  TPanel::Paint();
  if (ComponentState().Contains(csDesigning)) frDrawDesignOutline(Canvas(), ClientRect());
}

// ===========================================================================
// TfrComboEdit

IMPLEMENT_CLASS(TfrComboEdit, p) {
  p.Prop("Glyph", &TfrComboEdit::Glyph, &TfrComboEdit::SetGlyph);
  p.Prop("ButtonEnabled", &TfrComboEdit::ButtonEnabled, &TfrComboEdit::SetButtonEnabled).Default(true);
  p.Prop("ButtonHint", &TfrComboEdit::ButtonHint, &TfrComboEdit::SetButtonHint);
  p.Prop("OnButtonClick", &TfrComboEdit::OnButtonClick);
}

TfrComboEdit::TfrComboEdit(TComponent* owner) : TComboBox(owner) {
  FHeight = 21;
  // Built inside out: a child put into a control with no window yet asks
  // for its parent's window.
  FPanel = new TPanel(this);
  FPanel->SetBevelOuter(bvNone);
  FButton = new TfrSpeedButton(this);
  FButton->SetParent(FPanel);
  FButton->SetAlign(alClient);
  FButton->OnClick = TNotifyEvent(this, &TfrComboEdit::ButtonClick);
  FPanel->SetParent(this);
  PlaceButton();
}

void TfrComboEdit::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TComboBox::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FPanel) PlaceButton();
}

void TfrComboEdit::PlaceButton() {
  // Sizing a child of a combo on no parent would ask for windows it cannot have.
  if (!Parent() && !HandleAllocated()) return;
  Integer H = Height();
  // A square set two pixels in from the top, right and bottom: a combo 120 wide and 21 high gets a
  // 17 x 17 panel at left 101.
  FPanel->SetBounds(Width() - H + 2, 2, H - 4, H - 4);
  if (!HandleAllocated()) return;
  // The edit part stops before the button, so text never runs under it.
  if (HWND Edit = GetWindow(Handle(), GW_CHILD)) {
    for (; Edit; Edit = GetWindow(Edit, GW_HWNDNEXT)) {
      if (GetClassNameStr(Edit) != "EDIT") continue;
      TRect R;
      GetWindowRect(Edit, &R);
      // GetWindowRect gives screen coordinates, but MoveWindow wants them relative to the parent;
      // the rectangle is converted as two points.
      MapWindowPoints(nullptr, Handle(), reinterpret_cast<TPoint*>(&R), 2);
      MoveWindow(Edit, R.Left, R.Top, std::max<Integer>(0, EditWidth()), R.Height(), TRUE);
      break;
    }
  }
}

void TfrComboEdit::CreateWnd() {
  TComboBox::CreateWnd();
  // The edit part exists only once the base class has made the window, and a recreated window
  // brings a new one, so it is fitted here each time.
  PlaceButton();
  UpdateButton();
}

void TfrComboEdit::SetButtonEnabled(bool Value) {
  FButtonEnabled = Value;
  UpdateButton();
}

// The button works only if both the combo and its own switch are enabled, so this runs after a
// change of either.
void TfrComboEdit::UpdateButton() { FButton->SetEnabled(Enabled() && FButtonEnabled); }

void TfrComboEdit::ButtonClick(TObject*) {
  if (CanFocus()) SetFocus();
  OnButtonClick(this);
}

void TfrComboEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_KEYDOWN:
      if (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) {
        // The form's default and cancel buttons come first.
        if (TCustomForm* F = GetParentForm(this)) {
          F->Perform(CM_DIALOGKEY, m.WParam, m.LParam);
          // The form may have closed in response to the key and taken this window with it; the
          // base class must not get the key then. Otherwise it handles the key as well.
          if (!HandleAllocated()) return;
        }
      }
      TComboBox::Dispatch(m);
      return;
    case CM_ENABLEDCHANGED:
      TComboBox::Dispatch(m);
      UpdateButton();
      return;
    case WM_SIZE:
      TComboBox::Dispatch(m);
      PlaceButton();
      return;
    default: TComboBox::Dispatch(m);
  }
}

// Makes these classes known by name, which form loading relies on, so it has to run before a form
// containing them is loaded.
void RegisterCtrlsClasses() {
  RegisterClasses({TfrSpeedButton::StaticClass(), TfrTBButton::StaticClass(), TfrTBSeparator::StaticClass(),
                   TfrTBPanel::StaticClass(), TfrComboEdit::StaticClass()});
}
