// Objects, the view base and the factory.
#include "report/FR_Class.h"

#include <algorithm>
#include <cmath>

#include "platform/SysUtils.h"
#include "report/FR_DBSet.h"

TNotifyEvent frMemoEditor, frTagEditor, frRestrEditor, frHighlightEditor, frPictureEditor, frDataFieldEditor,
    frDataSourceEditor, frCrossDataSourceEditor;
// The designer's band title tabs: on until its options turn them off, for the program's run.
bool frShowBandTitles = true;

TfrReport* CurReport = nullptr;
TfrReport* MasterReport = nullptr;
TfrPage* CurPage = nullptr;
TfrBand* CurBand = nullptr;
TfrView* CurView = nullptr;
Integer DocMode = dmDesigning;
Integer PageNo = 0, TotalPages = 0;
bool frFirstPass = false, frFirstPassDraw = false;
bool frStopped = false, frAppendPage = false, frCompositeAppend = false;
bool ErrorFlag = false;
String ErrorStr;
bool frMissingObjects = false;
String frMissingText;

namespace {
Integer GObjectID = 0;
constexpr Integer frBandNamesFirst = 55077;
}  // namespace

// Tells the ID that the next created object will get, without using it up; frCreateObject does the
// counting.
Integer frNextObjectID() { return GObjectID; }

// The names lie in the string table in the order of the band types: type 2 is string 55079.
String frBandName(Integer BandType) { return frLoadStr(frBandNamesFirst + BandType); }

// ===========================================================================
// TfrObject

TfrObject::~TfrObject() = default;

// The base ignores a set and answers Null to a get or a call, so a class without properties or
// methods of its own needs no overrides.
void TfrObject::SetPropValue(const String&, const Variant&) {}
Variant TfrObject::GetPropValue(const String&) { return Null(); }
Variant TfrObject::DoMethod(const String&, const Variant&, const Variant&, const Variant&) { return Null(); }
void TfrObject::DefineProperties() { ClearPropList(); }

TfrProp* TfrObject::FindProperty(const String& PropName) {
  // Case does not matter and the first match wins. The pointer belongs to the list and is void
  // after ClearPropList.
  for (auto& P : FProps)
    if (SameText(P->Name, PropName)) return P.get();
  return nullptr;
}

void TfrObject::AddProperty(const String& PropName, Word PropType, TNotifyEvent PropEditor, const String& EnumText) {
  auto P = std::make_unique<TfrProp>();
  // A longer name is cut, and FindProperty then finds it only by its first 32 characters.
  P->Name = PropName.substr(0, 32);
  P->Typ = PropType;
  P->Editor = PropEditor;
  if (!EnumText.empty()) {
    P->Enum = std::make_unique<TStringList>();
    frSetListItems(EnumText, P->Enum.get());
  }
  FProps.push_back(std::move(P));
}

void TfrObject::ClearPropList() { FProps.clear(); }

// ===========================================================================
// TfrView

TfrView::TfrView()
    : Memo1(std::make_unique<TStringList>()), Memo(std::make_unique<TStringList>()),
      Script(std::make_unique<TStringList>()) {
  // Packs the default format: the decimal separator's code in the low byte and 2 in the byte above
  // it. With "." (46) the value is 46 + 512 = 558.
  Format = Integer(Byte(DecimalSeparator)) | (2 << 8);
}

TfrView::~TfrView() {
  // Keeps the global from pointing at a destroyed view.
  if (CurView == this) CurView = nullptr;
}

double TfrView::ValidFrameWidth(double W) {
  if (!(W >= 0)) return 0;  // negative, or not a number
  return std::min(W, MaxFrameWidth);
}

Integer TfrView::EncodeFrameWidth(double W) {
  // Width 2 is written as 2, 1.5 as 1500, and 0.004, which would come out as 4, as 11.
  W = ValidFrameWidth(W);
  // Whole widths go as they are; others as thousandths, which a reader
  // tells apart by their size (a thousandth of a whole width is below 11).
  if (W == std::floor(W)) return Integer(W);
  Integer T = frRound(W * 1000);
  // 1 .. 10 would read as whole widths: the thinnest such frame is 0.011.
  return T > 0 && T < 11 ? 11 : T;
}

double TfrView::DecodeFrameWidth(Integer V) {
  // A width no designer offers (a damaged file) reads as the nearest valid
  // one, so a save writes what the next load reads.
  if (V < 0) return 0;
  // The reverse of EncodeFrameWidth: 5 reads as 5.0, 1500 as 1.5 and 11 as 0.011, each held to the
  // greatest valid width.
  return ValidFrameWidth(V < 11 ? double(V) : V / 1000.0);
}

void TfrView::SetPropValue(const String& Index, const Variant& Value) {
  // Names match in any case, and an unknown name changes nothing. Flags, FrameTyp and FrameStyle
  // are cut to 16 bits.
  String S = UpperCase(Index);
  if (S == "NAME") Name = Value.AsString();
  else if (S == "LEFT") x = static_cast<Integer>(Value);
  else if (S == "TOP") y = static_cast<Integer>(Value);
  else if (S == "WIDTH") dx = static_cast<Integer>(Value);
  else if (S == "HEIGHT") dy = static_cast<Integer>(Value);
  else if (S == "FLAGS") Flags = Word(static_cast<Integer>(Value));
  else if (S == "FRAMETYP") FrameTyp = Word(static_cast<Integer>(Value));
  else if (S == "FRAMECOLOR") FrameColor = static_cast<Integer>(Value);
  else if (S == "FRAMESTYLE") FrameStyle = Word(static_cast<Integer>(Value));
  else if (S == "FILLCOLOR") FillColor = static_cast<Integer>(Value);
  else if (S == "FRAMEWIDTH") FrameWidth = float(static_cast<double>(Value));
  else if (S == "VISIBLE") Visible = static_cast<bool>(Value);
  else if (S == "MEMO") Memo->SetText(Value.AsString());
  else if (S == "GAPX") GapX = static_cast<Integer>(Value);
  else if (S == "GAPY") GapY = static_cast<Integer>(Value);
  else if (S == "STRETCHED") Flags = static_cast<bool>(Value) ? Word(Flags | flStretched) : Word(Flags & ~flStretched);
  else if (S == "BANDALIGN") BandAlign = Byte(static_cast<Integer>(Value));
}

Variant TfrView::GetPropValue(const String& Index) {
  String S = UpperCase(Index);
  if (S == "NAME") return Name;
  if (S == "LEFT") return x;
  if (S == "TOP") return y;
  if (S == "WIDTH") return dx;
  if (S == "HEIGHT") return dy;
  if (S == "FLAGS") return Integer(Flags);
  if (S == "FRAMETYP") return Integer(FrameTyp);
  if (S == "FRAMECOLOR") return Integer(FrameColor);
  if (S == "FRAMESTYLE") return Integer(FrameStyle);
  if (S == "FILLCOLOR") return Integer(FillColor);
  if (S == "FRAMEWIDTH") return double(FrameWidth);
  if (S == "VISIBLE") return Visible;
  if (S == "MEMO") return Memo->Text();
  if (S == "GAPX") return GapX;
  if (S == "GAPY") return GapY;
  if (S == "STRETCHED") return (Flags & flStretched) != 0;
  // The field is the memo's first line, or an empty text for an empty memo. It can only be read
  // under this name; a set goes through MEMO.
  if (S == "DATAFIELD") return Memo->Count() > 0 ? Memo->Strings(0) : String();
  if (S == "BANDALIGN") return Integer(BandAlign);
  return Null();
}

Variant TfrView::DoMethod(const String& MethodName, const Variant&, const Variant&, const Variant&) {
  String S = UpperCase(MethodName);
  // Print tests Visible after the script has run, so a script can keep a view off the page by
  // hiding it.
  if (S == "HIDE") Visible = false;
  else if (S == "SHOW") Visible = true;
  return Null();
}

void TfrView::DefineProperties() {
  // Starts from an empty list, so a repeated call does not enter the properties twice.
  ClearPropList();
  AddProperty("Name", frdtOneObject | frdtString);
  AddProperty("Left", frdtSize);
  AddProperty("Top", frdtSize);
  AddProperty("Width", frdtSize);
  AddProperty("Height", frdtSize);
  AddProperty("Flags", 0);
  if (Typ != gtBand && Typ != gtSubReport) {
    AddProperty("FrameTyp", frdtInteger);
    AddProperty("FrameWidth", frdtSize | frdtFloat);
    AddProperty("FrameColor", frdtColor);
    AddProperty("FrameStyle", frdtEnum, TNotifyEvent(), "psSolid;psDash;psDot;psDashDot;psDashDotDot;psDouble");
    AddProperty("FillColor", frdtColor);
    AddProperty("Tag", frdtOneObject | frdtHasEditor, frTagEditor);
    // The names stand in the order of BeginDraw's cases: alLeft is 1, alRight 2, alCenter 3 and
    // alWidth 4.
    AddProperty("BandAlign", frdtEnum, TNotifyEvent(), "alNone;alLeft;alRight;alCenter;alWidth");
  }
  AddProperty("Visible", frdtBoolean);
  AddProperty("Memo", frdtOneObject | frdtHasEditor, frMemoEditor);
  AddProperty("Restrictions", frdtHasEditor, frRestrEditor);
}

void TfrView::SetBounds(Integer Left, Integer Top, Integer Width, Integer Height) {
  x = Left;
  y = Top;
  dx = Width;
  dy = Height;
}

void TfrView::CreateUniqueName() {
  // The old name goes first so that the search cannot meet this view under it. With BaseName
  // "Memo" and Memo1 and Memo2 taken, the result is "Memo3"; without a report the first number is
  // taken. If all 10000 are in use, the name stays empty.
  Name.clear();
  for (Integer I = 1; I <= 10000; ++I) {
    String N = BaseName + IntToStr(I);
    if (!CurReport || !CurReport->FindObject(N)) {
      SetPropValue("Name", N);
      return;
    }
  }
}

void TfrView::Assign(TfrView* From) {
  // Copies by writing From to memory and reading it back here, so whatever a derived class streams
  // is copied too. Typ and Selected are not in the stream and are set by hand. Both sides use
  // StreamMode 0, the full form with format and script, and the current version, because
  // LoadFromStream reads by frVersion.
  Name = From->Name;
  Typ = From->Typ;
  Selected = From->Selected;
  TMemoryStream S;
  Byte Mode = From->StreamMode;
  Integer Version = frVersion;
  From->StreamMode = 0;
  frVersion = frCurrentVersion;
  From->SaveToStream(&S);
  S.SetPosition(0);
  StreamMode = 0;
  try {
    LoadFromStream(&S);
  } catch (...) {
    // The version is shared with any load going on around this copy, so it goes back before the
    // error passes on.
    frVersion = Version;
    From->StreamMode = Mode;
    throw;
  }
  frVersion = Version;
  From->StreamMode = Mode;
}

void TfrView::BeginDraw(TCanvas* ACanvas) {
  Canvas = ACanvas;
  CurView = this;
  // Alignment changes the view's own x, and in case 4 its width, so ScaleCoords later saves the
  // aligned values. For case 3 with page edges 50 and 750 and width 100, x = 50 + (700 - 100) / 2
  // = 350.
  if (!BandAlign || !CurPage) return;
  Integer L = CurPage->LeftEdge(), R = CurPage->RightEdge();
  switch (BandAlign) {
    case 1: x = L; break;
    case 2: x = R - dx; break;
    case 3: x = L + (R - L - dx) / 2; break;
    case 4:
      x = L;
      dx = R - L;
      break;
    default: break;
  }
}

// Scales the edge as one sum from the saved values, which ScaleCoords must have set. Rounding
// position and size apart could miss it: x 1 and width 1 at scale 1.5 give 3 here, but 2 + 2 = 4
// in parts, and neighbouring views would not meet.
Integer TfrView::ScaledRight() const { return frRound((SaveX + SaveDX) * ScaleX + OffsX); }
Integer TfrView::ScaledBottom() const { return frRound((SaveY + SaveDY) * ScaleY + OffsY); }

void TfrView::ScaleCoords() {
  // The designer works at the view's own size, so a scale left from another mode is dropped.
  if (DocMode == dmDesigning) {
    ScaleX = ScaleY = 1.0;
    OffsX = OffsY = 0;
  }
  // Saved before anything is scaled. RestoreCoords has to follow before the next call, which would
  // otherwise scale the scaled values again.
  SaveX = x;
  SaveY = y;
  SaveDX = dx;
  SaveDY = dy;
  SaveGX = GapX;
  SaveGY = GapY;
  SaveFW = FrameWidth;
  x = frRound(x * ScaleX) + OffsX;
  y = frRound(y * ScaleY) + OffsY;
  dx = frRound(dx * ScaleX);
  dy = frRound(dy * ScaleY);
  double W = SaveFW;
  // Splits the frame's width between the two sides of its line: width 3 at scale 1 gives A = 1 and
  // B = 2. The edges that have a frame move inwards by these, so DRect is the ground inside it.
  Integer A = frRound((W * ScaleX - 1) / 2), B = frRound(W * ScaleX / 2);
  Integer C = frRound((W * ScaleY - 1) / 2), D = frRound(W * ScaleY / 2);
  FrameWidth = float(W * ScaleX);
  GapX = frRound(SaveGX * ScaleX) + B;
  GapY = frRound(SaveGY * ScaleY) + D / 2;
  Integer L = x, T = y, R = ScaledRight(), Bt = ScaledBottom();
  if (FrameTyp & frbRight) R -= B;
  if (FrameTyp & frbBottom) Bt -= D;
  if (FrameTyp & frbLeft) L += A;
  if (FrameTyp & frbTop) T += C;
  // Windows leaves the right and bottom edge of a rectangle out, hence the added 1.
  DRect = {L, T, R + 1, Bt + 1};
}

void TfrView::RestoreCoords() {
  // Undoes the scaling only; DRect keeps its scaled value, and an alignment made by BeginDraw
  // stays.
  x = SaveX;
  y = SaveY;
  dx = SaveDX;
  dy = SaveDY;
  GapX = SaveGX;
  GapY = SaveGY;
  FrameWidth = SaveFW;
}

void TfrView::DrawBackground() {
  if (frFirstPassDraw || !Canvas) return;
  bool Printing = DocMode == dmPrinting;
  // On paper a transparent ground is simply not painted. On the screen it is painted white, which
  // covers what was drawn there before.
  if (Printing && FillColor == clTransparentFill) return;
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(FillColor == clTransparentFill ? clWhite : FillColor);
  if (Printing) Canvas->FillRect(TRect{x, y, ScaledRight(), ScaledBottom()});
  else Canvas->FillRect(DRect);
}

void TfrView::DrawFrame() {
  if (frFirstPassDraw || !Canvas) return;
  bool Printing = DocMode == dmPrinting;
  if (Printing && (FrameTyp & 0xF) == 0) return;
  TCanvas* C = Canvas;
  Integer R = ScaledRight(), B = ScaledBottom();
  if (!Printing && dx > 0 && dy > 0) {
    // Corner marks: 3 pixels along one edge, 4 along the other.
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(clBlack);
    // SX and SY give the direction of the arms: 1, 1 at the top left, -1, -1 at the bottom right.
    // LineTo leaves out its last pixel, so the two arms do not overlap.
    auto Corner = [C](Integer CX, Integer CY, Integer SX, Integer SY) {
      C->MoveTo(CX, CY + 3 * SY);
      C->LineTo(CX, CY);
      C->LineTo(CX + 4 * SX, CY);
    };
    Corner(x, y, 1, 1);
    Corner(R, y, -1, 1);
    Corner(x, B, 1, -1);
    Corner(R, B, -1, -1);
  }
  if ((FrameTyp & 0xF) == 0) return;
  // At least 1, so that a frame of 0.3 still shows and the loop over W below draws a line.
  Integer W = std::max(1, frRound(FrameWidth));
  C->Brush()->SetStyle(bsClear);
  C->Pen()->SetColor(FrameColor);
  C->Pen()->SetWidth(W);
  C->Pen()->SetStyle(psSolid);
  // Four solid sides go as one rectangle; the clear brush keeps the ground already painted.
  // Rectangle leaves out its right and bottom edge, hence R + 1 and B + 1.
  if ((FrameTyp & 0xF) == 0xF && FrameStyle == fsSolid) {
    C->Rectangle(x, y, R + 1, B + 1);
    C->Brush()->SetStyle(bsSolid);
    return;
  }
  struct Side {
    Word Bit;
    Integer X1, Y1, X2, Y2;
    bool Vertical;
  } Sides[] = {{frbRight, R, y, R, B, true}, {frbLeft, x, y, x, B, true}, {frbBottom, x, B, R, B, false},
               {frbTop, x, y, R, y, false}};
  auto Line = [C](Integer X1, Integer Y1, Integer X2, Integer Y2) {
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
  };
  for (const Side& S : Sides) {
    if (!(FrameTyp & S.Bit)) continue;
    // Parallel lines are shifted across the side: in x for a vertical one, in y for a horizontal
    // one.
    Integer DX = S.Vertical ? 1 : 0, DY = S.Vertical ? 0 : 1;
    if (FrameStyle == fsSolid) {
      Line(S.X1, S.Y1, S.X2, S.Y2);
    } else if (FrameStyle == fsDouble) {
      // Three strokes side by side, frame colour, ground colour and frame colour, make the double
      // frame 3 * W wide: 6 pixels for W = 2.
      C->Pen()->SetColor(FrameColor);
      Line(S.X1 - DX * W, S.Y1 - DY * W, S.X2 - DX * W, S.Y2 - DY * W);
      C->Pen()->SetColor(FillColor == clTransparentFill ? clWhite : FillColor);
      Line(S.X1, S.Y1, S.X2, S.Y2);
      C->Pen()->SetColor(FrameColor);
      Line(S.X1 + DX * W, S.Y1 + DY * W, S.X2 + DX * W, S.Y2 + DY * W);
    } else {
      static const TPenStyle Styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
      // Windows draws these dash styles only with a pen of width 1, so a thick side is made of W
      // thin lines: for W = 3 at offsets -1, 0 and 1. A style number above the table takes its
      // last entry.
      C->Pen()->SetWidth(1);
      C->Pen()->SetStyle(Styles[std::min<Word>(FrameStyle, 4)]);
      C->Brush()->SetColor(FillColor == clTransparentFill ? clWhite : FillColor);
      for (Integer I = 0; I < W; ++I) {
        Integer O = I - (W - 1) / 2;
        Line(S.X1 + DX * O, S.Y1 + DY * O, S.X2 + DX * O, S.Y2 + DY * O);
      }
      C->Pen()->SetWidth(W);
      C->Pen()->SetStyle(psSolid);
    }
  }
  C->Brush()->SetStyle(bsSolid);
}

HRGN TfrView::GetClipRgn(bool Grown) {
  TRect R{x, y, x + dx + 1, y + dy + 1};
  double W = FrameWidth;
  // Near is how far the frame reaches out to the left and top, Far to the right and bottom. A
  // solid frame of 3 gives 2 and 1; the rectangle already has one pixel more at right and bottom.
  Integer Near = FrameStyle == fsDouble ? frRound(1.5 * W) : frRound(W / 2);
  Integer Far = FrameStyle == fsDouble ? frRound((W - 1) / 2 + W) : frRound((W - 1) / 2);
  if (FrameTyp & frbLeft) R.Left -= Near;
  if (FrameTyp & frbTop) R.Top -= Near;
  if (FrameTyp & frbRight) R.Right += Far;
  if (FrameTyp & frbBottom) R.Bottom += Far;
  if (Grown) InflateRect(&R, 10, 10);
  // The caller owns the region and has to delete it.
  return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

void TfrView::RunScript() {
  if (Script->Count() == 0 || !CurReport) return;
  // One interpreter, made at the first script, serves all views.
  static TInterpretator Interp;
  Interp.DoScript(Script.get());
}

void TfrView::WriteRecord(TStream* Stream) {
  // The type, and for an add-in the class name, come first because frCreateObject needs them to
  // make the object before it can load itself.
  frWriteByte(Stream, Typ);
  if (Typ == gtAddIn) frWriteString(Stream, ClassName());
  Byte Mode = StreamMode;
  // Mode 1 makes SaveToStream write Memo1, the text prepared for this print, in place of the
  // template's memo, format and script.
  StreamMode = 1;
  try {
    SaveToStream(Stream);
  } catch (...) {
    StreamMode = Mode;
    throw;
  }
  StreamMode = Mode;
}

void TfrView::Print(TStream* Stream) {
  BeginDraw(Canvas);
  // Works on a copy, so filling in the text leaves the template's memo as it was for the next
  // print.
  Memo1->Assign(Memo.get());
  if (CurReport) CurReport->InternalOnBeforePrint(Memo1.get(), this);
  RunScript();
  // Tested only now, because the event and the script before it may change Visible.
  if (!Visible) return;
  // WriteRecord streams the Tag field itself, so it is expanded in place. The template's text is
  // put back, on failure too, or the next print would find no variables left to expand.
  String SavedTag = Tag;
  if (Tag.find('[') != String::npos) frExpandVariables(Tag);
  try {
    WriteRecord(Stream);
  } catch (...) {
    Tag = SavedTag;
    throw;
  }
  Tag = SavedTag;
}

void TfrView::ExportData() {
  if (CurReport) CurReport->InternalOnExportData(this);
}


void TfrView::LoadFromStream(TStream* Stream) {
  // The fields are read in the order SaveToStream writes them, and the version tests pass over
  // those that older files lack. Before version 23 there was no name, so one is made up.
  if (frVersion >= 23) Name = frReadString(Stream);
  else CreateUniqueName();
  if (frVersion >= 24) {
    ObjectVersionMajor = frReadByte(Stream);
    ObjectVersionMinor = frReadByte(Stream);
  }
  x = frReadCoordinate(Stream);
  y = frReadCoordinate(Stream);
  dx = frReadCoordinate(Stream);
  dy = frReadCoordinate(Stream);
  Flags = frReadWord(Stream);
  FrameTyp = frReadWord(Stream);
  FrameWidth = float(DecodeFrameWidth(frReadInteger(Stream)));
  FrameColor = frReadInteger(Stream);
  FrameStyle = frReadWord(Stream);
  FillColor = frReadInteger(Stream);
  // StreamMode has to be the one the record was written with; in mode 1 the format, the script and
  // Visible are absent, and reading them would shift all that follows.
  if (StreamMode == 0) {
    Format = frReadInteger(Stream);
    FormatStr = frReadStringByVersion(Stream);
  }
  frReadMemoByVersion(Stream, Memo.get());
  if (StreamMode == 0 && frVersion >= 23) {
    frReadMemo(Stream, Script.get());
    Visible = frReadWord(Stream) != 0;
  }
  if (frVersion >= 24) {
    Restrictions = frReadWord(Stream);
    Tag = frReadString(Stream);
    GapX = frReadCoordinate(Stream);
    GapY = frReadCoordinate(Stream);
  }
  if (ObjectVersionMajor > 1) BandAlign = frReadByte(Stream);
}

void TfrView::SaveToStream(TStream* Stream) {
  frWriteString(Stream, Name);
  // Major object version 2 tells LoadFromStream that the BandAlign byte stands at the end. An
  // object read with version 1 has no such byte and keeps its alignment.
  frWriteByte(Stream, 2);
  frWriteByte(Stream, ObjectVersionMinor);
  for (Integer V : {x, y, dx, dy}) frWriteInteger(Stream, V);
  frWriteWord(Stream, Flags);
  frWriteWord(Stream, FrameTyp);
  frWriteInteger(Stream, EncodeFrameWidth(FrameWidth));
  frWriteInteger(Stream, FrameColor);
  frWriteWord(Stream, FrameStyle);
  frWriteInteger(Stream, FillColor);
  if (StreamMode == 0) {
    frWriteInteger(Stream, Format);
    frWriteString(Stream, FormatStr);
    frWriteMemo(Stream, Memo.get());
    frWriteMemo(Stream, Script.get());
    frWriteWord(Stream, Visible ? 0xFFFF : 0);
  } else {
    // Prepared pages live in memory and hold the whole text; a file of them is checked as it is saved.
    frWriteMemo(Stream, Memo1.get(), true);
  }
  frWriteWord(Stream, Restrictions);
  frWriteString(Stream, Tag);
  frWriteInteger(Stream, GapX);
  frWriteInteger(Stream, GapY);
  frWriteByte(Stream, BandAlign);
}

namespace {
// The popup items of views toggle a flag on the views of the designer's page.
struct TFlagItem : TMenuItem {
  explicit TFlagItem(TComponent* Owner) : TMenuItem(Owner) {}
  Word Bit = 0;
  bool AllSelected = true;
  TfrView* View = nullptr;
};
}  // namespace

void TfrView::AddFlagItem(TPopupMenu* Popup, const String& Caption, Word Bit, bool AllSelected) {
  // The popup owns the item, which holds a bare pointer to the view, so the view has to live as
  // long as the item can be clicked.
  auto* M = new TFlagItem(Popup);
  M->SetCaption(Caption);
  M->Bit = Bit;
  M->AllSelected = AllSelected;
  M->View = this;
  M->SetChecked((Flags & Bit) != 0);
  M->OnClick = TNotifyEvent([](TObject* Sender) {
    auto* I = static_cast<TFlagItem*>(Sender);
    if (frDesigner) frDesigner->BeforeChange();
    I->SetChecked(!I->Checked());
    // Sets the item's new state on each view instead of flipping their flags one by one, so a
    // mixed selection ends up alike.
    auto Apply = [I](TfrView* V) {
      if (I->Checked()) V->Flags |= I->Bit;
      else V->Flags &= Word(~I->Bit);
    };
    // Acts on the whole selection and passes over views that may not be modified; without a
    // current page, or for an item of one view, only the item's own view changes.
    if (I->AllSelected && CurPage) {
      for (TfrView* V : CurPage->Objects)
        if (V->Selected && !(V->Restrictions & frrfDontModify)) Apply(V);
    } else {
      Apply(I->View);
    }
    if (frDesigner) frDesigner->AfterChange();
  });
  Popup->Items()->Add(M);
}

void TfrView::DefinePopupMenu(TPopupMenu* Popup) {
  auto* Sep = new TMenuItem(Popup);
  Sep->SetCaption("-");
  Popup->Items()->Add(Sep);
  AddFlagItem(Popup, frLoadStr(frStretchedItem), flStretched, true);
}

// ===========================================================================
// The factory

TfrView* frCreateObject(Byte Typ, const String& ClassName) {
  TfrView* V = nullptr;
  switch (Typ) {
    case gtMemo: V = new TfrMemoView; break;
    case gtPicture: V = new TfrPictureView; break;
    case gtBand: V = new TfrBandView; break;
    case gtSubReport: V = new TfrSubReportView; break;
    case gtLine: V = new TfrLineView; break;
    // An add-in is found by its exact class name, and the first match is taken. If there is none,
    // its name joins frMissingText, so the error carries the names gathered so far.
    case gtAddIn:
      for (Integer I = 0; I < frAddInCount() && !V; ++I)
        if (frAddIn(I).ClassName == ClassName) V = frAddIn(I).Create();
      if (V) {
        V->Typ = gtAddIn;
        break;
      }
      frMissingObjects = true;
      frMissingText += ClassName + '\r';
      throw EClassNotFound(frMissingText);
    // An unknown type answers null and uses up no ID, whereas a missing add-in throws.
    default: return nullptr;
  }
  V->ID = GObjectID++;
  return V;
}

namespace {
std::vector<TfrAddInObjectInfo>& AddIns() {
  // Made at the first call, so a class can register from another source's static initializer
  // whatever the order in which those run.
  static std::vector<TfrAddInObjectInfo> List;
  return List;
}
}  // namespace

void frRegisterObject(const TfrAddInObjectInfo& Info) {
  // The list takes 32 entries; a further one, or one without a Create function, is dropped without
  // a message.
  if (AddIns().size() < 32 && Info.Create) AddIns().push_back(Info);
}

void frUnRegisterObject(const String& ClassName) {
  std::erase_if(AddIns(), [&](const TfrAddInObjectInfo& I) { return I.ClassName == ClassName; });
}

Integer frAddInCount() { return Integer(AddIns().size()); }

// The index is not checked and must be below frAddInCount(). The reference may be void after the
// next registration or removal.
const TfrAddInObjectInfo& frAddIn(Integer Index) { return AddIns()[size_t(Index)]; }

// ===========================================================================
// Helpers

void frExpandVariables(String& S) {
  Integer Start = 1;
  for (;;) {
    Integer I = 0, J = 0;
    String Expr = GetBracketedVariable(S, Start, I, J);
    if (I == 0 || J == 0) return;
    String Value;
    if (CurReport) CurReport->InternalOnGetValue(Expr, Value);
    S = S.substr(0, size_t(I - 1)) + Value + S.substr(size_t(J));
    Start = I + Integer(Value.size());
  }
}

HFONT frCreateRotatedFont(TFont* Font) {
  LOGFONT F{};
  GetObject(Font->Handle(), sizeof F, &F);
  // Angles are in tenths of a degree: 900 is a quarter turn counterclockwise. The rest of the font
  // is kept, and the caller has to delete the new handle.
  F.lfEscapement = 900;
  F.lfOrientation = 900;
  return CreateFontIndirect(&F);
}
