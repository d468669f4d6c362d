/*
 * A calculator control that can also serve as a popup. Mouse, key and character input is mapped to
 * a button kind and ends in ButtonClick, which runs the arithmetic over FState, FOperator,
 * FOperand and FMemory. The displayed number is text read and written through GetEditorValue and
 * SetEditorValue, so that text is also the current operand. WM_SIZE leads to CalcSize, which picks
 * the metrics, and on to CalcLayout, which places the button rectangles that painting and hit
 * testing share. The constructor and destructor count references to the scratch bitmap and error
 * text that the instances have in common.
 */
#include "treelist/dxCalc.h"

#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Unit resources.

namespace {

// Balance of dxCalcInitialize and dxCalcFinalize calls. The bitmap and the error text below are
// kept just while it is above zero.
Integer gCalcRefs = 0;
TBitmap* gCalcBitmap = nullptr;
String gErrorText;

struct ButtonLook {
  const char* Text;
  TColor Color;
};
// Indexed by button kind, so the order must follow TdxCalcButtonKind. The decimal button takes its
// text from DecimalSeparator in CalcLayout; just its colour is used from here.
constexpr ButtonLook kLooks[dxCalcButtonCount] = {
    {"Back", clMaroon}, {"CE", clMaroon}, {"C", clMaroon},  {"MC", clRed},   {"MR", clRed},   {"MS", clRed},
    {"M+", clRed},      {"0", clBlue},    {"1", clBlue},    {"2", clBlue},   {"3", clBlue},   {"4", clBlue},
    {"5", clBlue},      {"6", clBlue},    {"7", clBlue},    {"8", clBlue},   {"9", clBlue},   {"+/-", clBlue},
    {"", clBlue},       {"/", clRed},     {"*", clRed},     {"-", clRed},    {"+", clRed},    {"sqrt", clNavy},
    {"%", clNavy},      {"1/x", clNavy},  {"=", clRed},
};

// Main-column buttons by row (1..4) and column (0..4), and the memory column.
constexpr TdxCalcButtonKind kMainGrid[4][5] = {
    {cbNum7, cbNum8, cbNum9, cbDiv, cbSqrt},
    {cbNum4, cbNum5, cbNum6, cbMul, cbPercent},
    {cbNum1, cbNum2, cbNum3, cbSub, cbRev},
    {cbNum0, cbSign, cbDecimal, cbAdd, cbEqual},
};
constexpr TdxCalcButtonKind kMemoryColumn[4] = {cbMC, cbMR, cbMS, cbMP};

// Total height of five rows of height h with six gaps. For h = 22 the gap is 4 and the result 4 +
// 5 * 26 = 134.
Integer HeightForButton(Integer h) {
  Integer g = MulDiv(h, 4, 22);
  return g + 5 * (h + g);
}

// Relies on divide, multiply, subtract and add being neighbours in the enum.
bool IsArithmetic(TdxCalcButtonKind kind) { return kind >= cbDiv && kind <= cbAdd; }

}  // namespace

void dxCalcInitialize() {
  if (gCalcRefs++ > 0) return;
  gCalcBitmap = new TBitmap();
  gErrorText = LoadStr(dxSCalcError);
}

void dxCalcFinalize() {
  // A call without a matching dxCalcInitialize is ignored, so the count cannot go negative. The
  // last user frees the bitmap.
  if (gCalcRefs == 0 || --gCalcRefs > 0) return;
  delete gCalcBitmap;
  gCalcBitmap = nullptr;
  gErrorText.clear();
}

String dxCalcErrorText() { return gErrorText; }

// ---------------------------------------------------------------------------
// The calculator.

IMPLEMENT_CLASS(TCustomdxCalculator, p) {
  p.Prop("AutoFontSize", &TCustomdxCalculator::AutoFontSize, &TCustomdxCalculator::SetAutoFontSize).Default(true);
  p.Prop("BeepOnError", &TCustomdxCalculator::BeepOnError, &TCustomdxCalculator::SetBeepOnError).Default(true);
  p.Prop("ButtonStyle", &TCustomdxCalculator::ButtonStyle, &TCustomdxCalculator::SetButtonStyle).Default(bsStandard);
  p.Prop("BorderStyle", &TCustomdxCalculator::BorderStyle, &TCustomdxCalculator::SetBorderStyle).Default(bsNone);
  p.Prop("ShowButtonFrame", &TCustomdxCalculator::ShowButtonFrame, &TCustomdxCalculator::SetShowButtonFrame)
      .Default(false);
  p.Prop("ShowFocusRect", &TCustomdxCalculator::ShowFocusRect, &TCustomdxCalculator::SetShowFocusRect).Default(true);
  p.Prop("Precision", &TCustomdxCalculator::Precision, &TCustomdxCalculator::SetPrecision).Default(13);
}

IMPLEMENT_CLASS(TdxCalculator, p) {}

TCustomdxCalculator::TCustomdxCalculator(TComponent* owner) : TdxInplacePopupControl(owner) {
  dxCalcInitialize();
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque});
  SetColor(clBtnFace);
  SetCtl3D(false);
  SetParentColor(false);
  SetParentCtl3D(false);
  SetTabStop(true);
  SetBounds(Left(), Top(), 207, 137);
  Font()->OnChange = TNotifyEvent(this, &TCustomdxCalculator::FontChanged);
  CalcLayout();
}

TCustomdxCalculator::~TCustomdxCalculator() { dxCalcFinalize(); }

void TCustomdxCalculator::FontChanged(TObject*) {
  // A font change made after loading detaches the control from its parent's font. During loading
  // ParentFont is left alone, so the streamed setting survives.
  if (!ComponentState().Contains(csLoading)) SetParentFont(false);
  Invalidate();
}

void TCustomdxCalculator::SetButtonStyle(TdxButtonStyle value) {
  if (FButtonStyle == value) return;
  FButtonStyle = value;
  Invalidate();
}

void TCustomdxCalculator::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value) return;
  FBorderStyle = value;
  // The border is a window style set in CreateParams, so an existing window has to be rebuilt;
  // without one the value waits until creation.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxCalculator::SetShowButtonFrame(bool value) {
  if (FShowButtonFrame == value) return;
  FShowButtonFrame = value;
  Invalidate();
}

void TCustomdxCalculator::SetShowFocusRect(bool value) {
  if (FShowFocusRect == value) return;
  FShowFocusRect = value;
  Invalidate();
}

void TCustomdxCalculator::CreateParams(TCreateParams& params) {
  TdxInplacePopupControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  // Without this class style Windows sends no double-click messages, so a fast second click
  // arrives as an ordinary press and counts.
  params.WindowClass.style &= ~CS_DBLCLKS;
  if (FBorderStyle == bsSingle) {
    // Every window here is new-style, so Ctl3D alone picks the edge.
    if (Ctl3D()) {
      params.Style &= ~WS_BORDER;
      params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
      params.Style |= WS_BORDER;
    }
  }
}

// ---- Metrics and layout ------------------------------------------------------

void TCustomdxCalculator::CalcSize(Integer width, Integer height) {
  // The width is converted to the height it allows at 207 to 137, and the tighter limit wins. The
  // search starts at 22 and never goes below it. For a 207 by 137 client, 22 gives 134, 23 gives
  // 139 and 24 gives 144, so 23 is nearest to 137.
  Integer target = std::min(MulDiv(width, 137, 207), height);
  Integer h = 22;
  while (std::abs(HeightForButton(h + 1) - target) < std::abs(HeightForButton(h) - target)) h++;
  FButtonHeight = h;
  FButtonWidth = MulDiv(h, 28, 22);
  FHorzOffset = FVertOffset = MulDiv(h, 4, 22);
  FWideButtonWidth = MulDiv(FButtonWidth, 17, 10);
  FFontSize = MulDiv(h, 8, 22);
  FCalcHeight = 5 * (FVertOffset + h) + FVertOffset;
  // Six columns with their gaps, two more gaps, and 4 extra pixels that set the memory column
  // apart.
  FCalcWidth = 6 * (FHorzOffset + FButtonWidth) + 2 * FHorzOffset + 4;
  CalcLayout();
}

// Places the buttons from the current metrics. It also clears pressed marks, the pending operation
// and the memory, so a resize does the same; the displayed text is not touched.
void TCustomdxCalculator::CalcLayout() {
  const Integer g = FHorzOffset, w = FButtonWidth, h = FButtonHeight;
  auto rowTop = [&](Integer r) { return FVertOffset + r * (h + FVertOffset); };
  // With w = 28 and g = 4 the memory column spans 4 to 32 and the first main column starts at 28 +
  // 12 + 4 = 44.
  auto mainLeft = [&](Integer c) { return w + 3 * g + 4 + c * (w + g); };
  for (Integer k = 0; k < dxCalcButtonCount; k++) {
    TdxCalcButton& b = FButtons[k];
    b.Kind = TdxCalcButtonKind(k);
    b.Text = k == cbDecimal ? String(1, DecimalSeparator) : String(kLooks[k].Text);
    b.FontColor = kLooks[k].Color;
    b.Down = b.Grayed = false;
  }
  for (Integer r = 0; r < 4; r++) {
    Integer top = rowTop(r + 1);
    FButtons[kMemoryColumn[r]].BtnRect = TRect{g, top, g + w, top + h};
    for (Integer c = 0; c < 5; c++) FButtons[kMainGrid[r][c]].BtnRect = TRect{mainLeft(c), top, mainLeft(c) + w, top + h};
  }
  // C ends at the right edge of the last column, CE and Back one gap left of each other.
  Integer right = mainLeft(4) + w, top = rowTop(0);
  // With the same sizes the wide buttons are 48 across: C spans 152 to 200, CE 100 to 148 and Back
  // 48 to 96.
  for (TdxCalcButtonKind k : {cbClear, cbCancel, cbBack}) {
    FButtons[k].BtnRect = TRect{right - FWideButtonWidth, top, right, top + h};
    right -= FWideButtonWidth + g;
  }
  ResetOperation();
  FMemory = 0;
  UpdateMemoryButtons();
}

TdxCalcButtonKind TCustomdxCalculator::ButtonAtPos(Integer x, Integer y) {
  for (const TdxCalcButton& b : FButtons) {
    const TRect& r = b.BtnRect;
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return b.Kind;
  }
  return cbNone;
}

// ---- Painting -----------------------------------------------------------------

void TCustomdxCalculator::Paint() {
  if (!HandleAllocated()) return;
  HDC dc = Canvas()->Handle();
  TRect client = ClientRect();
  // Starts as the whole client area and loses each button drawn. What is left is filled at the
  // end, so the background is not painted over a button and the buttons do not flicker.
  HRGN rest = CreateRectRgnIndirect(&client);
  bool focused = GetFocus() == Handle();
  TFont* font = Canvas()->Font();
  font->Assign(Font());
  if (FAutoFontSize) {
    font->SetSize(FFontSize);
    font->SetStyle(FFontSize >= 10 ? TFontStyles{fsBold} : TFontStyles{});
  }
  Canvas()->Brush()->SetColor(Color());
  for (const TdxCalcButton& b : FButtons) {
    // A skipped button stays in the remaining region, but it lies outside the clip area, so the
    // fill does not touch it.
    if (!RectVisible(dc, &b.BtnRect)) continue;
    bool flat = FButtonStyle == bsExtraFlat && b.Kind != FHotButton;
    DrawCalcButton(b, flat, FShowFocusRect && focused && b.Kind == cbEqual);
    HRGN cut = CreateRectRgnIndirect(&b.BtnRect);
    CombineRgn(rest, rest, cut, RGN_DIFF);
    DeleteObject(cut);
  }
  Canvas()->Brush()->SetColor(Color());
  FillRgn(dc, rest, Canvas()->Brush()->Handle());
  DeleteObject(rest);
}

// Draws one button off screen and copies it over in one step. It takes font and brush from the
// control's canvas, so Paint has to set them first.
void TCustomdxCalculator::DrawCalcButton(const TdxCalcButton& button, bool flat, bool focused) {
  const TRect& at = button.BtnRect;
  Integer w = at.Width(), h = at.Height();
  TBitmap* bitmap = gCalcBitmap;
  // The shared bitmap only grows.
  if (bitmap->Width() < w) bitmap->SetWidth(w);
  if (bitmap->Height() < h) bitmap->SetHeight(h);
  TRect full{0, 0, w, h};
  TRect text{2, 2, w - 2, h - 2};
  TCanvas* c = bitmap->Canvas();
  c->Font()->Assign(Canvas()->Font());
  c->Brush()->Assign(Canvas()->Brush());
  c->FillRect(full);
  // A grey button never looks pressed.
  bool down = button.Down && !button.Grayed;
  HDC dc = c->Handle();
  TRect edge = full;
  if (FButtonStyle == bsStandard) {
    DrawFrameControl(dc, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  } else if (!flat || down) {
    DrawEdge(dc, &edge, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  if (down) {
    // Centred text moves by half of this, one pixel, which matches the offset of the pressed frame
    // below.
    text.Left += 2;
    text.Top += 2;
  }
  SetBkMode(dc, TRANSPARENT);
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS;
  TColor color = button.Grayed ? clBtnShadow : button.FontColor;
  if (!Enabled()) {
    TRect shadow = text;
    OffsetRect(&shadow, 1, 1);
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    DrawText(dc, button.Text.c_str(), -1, &shadow, format);
    color = clBtnShadow;
  }
  SetTextColor(dc, ColorToRGB(color));
  DrawText(dc, button.Text.c_str(), -1, &text, format);
  if (FShowButtonFrame) {
    TRect f = full;
    InflateRect(&f, -3, -3);
    if (down) OffsetRect(&f, 1, 1);
    c->Pen()->SetColor(clBtnShadow);
    c->Brush()->SetStyle(bsClear);
    Integer corner = f.Height() - 4;
    c->RoundRect(f.Left, f.Top, f.Right, f.Bottom, corner, corner);
  }
  Canvas()->CopyRect(at, c, full);
  // Drawn after the copy, which would otherwise cover it.
  if (focused) {
    TRect r = at;
    InflateRect(&r, -3, -3);
    Canvas()->DrawFocusRect(r);
  }
}

void TCustomdxCalculator::InvalidateButton(TdxCalcButtonKind kind) {
  if (kind == cbNone || !HandleAllocated()) return;
  InvalidateRect(Handle(), &FButtons[kind].BtnRect, FALSE);
}

void TCustomdxCalculator::RepaintButton(TdxCalcButtonKind kind) {
  InvalidateButton(kind);
  // Paints at once instead of waiting for the message queue, so a key press is visible before its
  // click is handled.
  if (HandleAllocated()) UpdateWindow(Handle());
}

void TCustomdxCalculator::SetButtonDown(TdxCalcButtonKind kind, bool down, bool now) {
  if (kind == cbNone || FButtons[kind].Down == down) return;
  FButtons[kind].Down = down;
  if (now) RepaintButton(kind);
  else InvalidateButton(kind);
}

// ---- The engine -------------------------------------------------------------------

Extended TCustomdxCalculator::GetDisplay() {
  // The error text is not a number. Other unreadable text makes StrToFloat throw EConvertError,
  // which ButtonClick turns into the error state.
  if (FState == csError) return 0;
  String s = Trim(GetEditorValue());
  if (s.empty()) s = "0";
  return StrToFloat(s);
}

void TCustomdxCalculator::SetDisplay(Extended value) {
  if (value == 0) value = 0;  // no "-0"
  String s = FloatToStrF(value, ffGeneral, std::max<Integer>(2, FPrecision), 0);
  if (GetEditorValue() != s) {
    SetEditorValue(s);
    if (OnDisplayChange) OnDisplayChange(this);
  }
}

void TCustomdxCalculator::ShowResult(Extended value) {
  if (!std::isfinite(value)) Error();
  else SetDisplay(value);
}

void TCustomdxCalculator::Error() {
  FState = csError;
  SetEditorValue(gErrorText);
  if (FBeepOnError) MessageBeep(0);
  if (OnError) OnError(this);
}

void TCustomdxCalculator::ResetOperation() {
  // As the pending operator, cbEqual stands for no operation.
  FOperator = cbEqual;
  FState = csFirst;
}

void TCustomdxCalculator::CheckFirst() {
  // csFirst means the display holds a finished number. The next digit, separator or Back starts
  // over from 0 instead of editing it.
  if (FState != csFirst) return;
  FState = csValid;
  SetEditorValue("0");
}

// MC and MR are grey while the memory is zero. This affects drawing alone; ButtonClick does not
// test Grayed.
void TCustomdxCalculator::UpdateMemoryButtons() {
  bool empty = FMemory == 0;
  for (TdxCalcButtonKind k : {cbMC, cbMR}) {
    if (FButtons[k].Grayed == empty) continue;
    FButtons[k].Grayed = empty;
    InvalidateButton(k);
  }
}

// Runs one button. Operators compute just when an operand was entered (csValid). For 2 + 3 =, the
// plus stores 2 and itself, 3 makes the state csValid again, and the equals sign shows 5, stores
// it as FOperand and leaves no operation pending. OnButtonClick fires first, also for cbNone and
// in the error state.
void TCustomdxCalculator::ButtonClick(TdxCalcButtonKind button) {
  if (OnButtonClick) OnButtonClick(this, button);
  if (button == cbNone) return;
  if (FState == csError && button != cbCancel && button != cbClear) {
    Error();
    return;
  }
  // A host text that is not a number is the error state, not an exception
  // out of a key or mouse handler.
  try {
    switch (button) {
      case cbDecimal: {
        CheckFirst();
        String s = GetEditorValue();
        if (s.find(DecimalSeparator) == String::npos) SetEditorValue(s + DecimalSeparator);
        break;
      }
      case cbNum0: case cbNum1: case cbNum2: case cbNum3: case cbNum4:
      case cbNum5: case cbNum6: case cbNum7: case cbNum8: case cbNum9: {
        CheckFirst();
        String s = GetEditorValue();
        if (s == "0") s.clear();
        // The limit counts characters, the separator included, but makes room for a leading minus:
        // with a precision of 13 it becomes 14.
        Integer limit = std::max<Integer>(2, FPrecision) + Pos("-", s);
        if (Integer(s.size()) < limit) {
          SetEditorValue(s + char('0' + (button - cbNum0)));
        } else if (FBeepOnError) {
          MessageBeep(0);
        }
        break;
      }
      case cbBack: {
        CheckFirst();
        String s = GetEditorValue();
        // Removing the last digit leaves 0, and -5 becomes 0 rather than a lone minus.
        if (s.size() <= 1 || (s.size() == 2 && s[0] == '-')) SetEditorValue("0");
        else SetEditorValue(s.substr(0, s.size() - 1));
        break;
      }
      case cbSign:
        ShowResult(-GetDisplay());
        break;
      case cbCancel:
      case cbClear:
        FState = csFirst;
        SetDisplay(0);
        FOperator = cbEqual;
        break;
      case cbDiv: case cbMul: case cbSub: case cbAdd: case cbPercent: case cbEqual: {
        // After an operator the state is csFirst, so pressing another one just replaces the
        // pending operation.
        if (FState == csValid) {
          FState = csFirst;
          Extended x = GetDisplay();
          // Percent depends on the pending operation: 200 * 10 % uses 0.1 and gives 20, while 200
          // + 10 % uses 200 * 10 / 100 = 20 and gives 220.
          if (button == cbPercent) {
            if (FOperator == cbDiv || FOperator == cbMul) x = x / 100;
            else if (FOperator == cbSub || FOperator == cbAdd) x = FOperand * x / 100;
          }
          switch (FOperator) {
            case cbDiv:
              if (x == 0) Error();
              else ShowResult(FOperand / x);
              break;
            case cbMul: ShowResult(FOperand * x); break;
            case cbSub: ShowResult(FOperand - x); break;
            case cbAdd: ShowResult(FOperand + x); break;
            default: break;
          }
        }
        FOperator = button;
        FOperand = GetDisplay();
        if ((button == cbPercent || button == cbEqual) && OnResult) OnResult(this);
        break;
      }
      case cbSqrt:
      case cbRev: {
        // With an operation pending the result counts as its second operand: 2 + 9 sqrt = gives 5.
        // The state is set first because Error must be able to replace it.
        FState = IsArithmetic(FOperator) ? csValid : csFirst;
        Extended x = GetDisplay();
        if (button == cbSqrt) {
          if (x < 0) Error();
          else ShowResult(std::sqrt(x));
        } else {
          if (x == 0) Error();
          else ShowResult(1 / x);
        }
        break;
      }
      case cbMC:
      case cbMS:
      case cbMP:
        if (button == cbMC) {
          FMemory = 0;
        } else {
          FState = csFirst;
          Extended m = button == cbMS ? GetDisplay() : FMemory + GetDisplay();
          // A sum that overflows leaves the memory as it was.
          if (std::isfinite(m)) FMemory = m;
          else Error();
        }
        UpdateMemoryButtons();
        InvalidateButton(cbMC);
        InvalidateButton(cbMR);
        break;
      case cbMR:
        // Going through csFirst to csValid makes the recalled number an entered operand, so 2 + MR
        // = computes.
        FState = csFirst;
        CheckFirst();
        SetDisplay(FMemory);
        break;
      default:
        break;
    }
  } catch (EConvertError&) {
    Error();
  }
}

// ---- Clipboard ---------------------------------------------------------------------

void TCustomdxCalculator::CopyToClipboard() { Clipboard()->SetAsText(GetEditorValue()); }

void TCustomdxCalculator::PasteFromClipboard() {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  String s = Clipboard()->AsText();
  // An empty currency string would be found at position 0 forever, so the loop is skipped for it.
  if (!CurrencyString.empty())
    for (size_t at; (at = s.find(CurrencyString)) != String::npos;) s.erase(at, CurrencyString.size());
  Extended value = 0;
  if (TryStrToFloat(Trim(s), value) && std::isfinite(value)) {
    SetDisplay(value);
    // The pasted number counts as an entered operand, and a previous error ends.
    FState = csValid;
  } else {
    SetDisplay(0);
  }
}

// ---- Mouse ---------------------------------------------------------------------------

void TCustomdxCalculator::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!ComponentState().Contains(csDesigning) && !PopupMode()) {
    if (CanFocus()) SetFocus();
    else if (!GetParentForm(this) && HandleAllocated()) ::SetFocus(Handle());
  }
  if (button == mbLeft) {
    TdxCalcButtonKind kind = ButtonAtPos(x, y);
    if (kind != cbNone) {
      // Capture keeps the moves and the release coming even when the pointer leaves the control.
      SetMouseCapture(true);
      FTracking = true;
      FPressedButton = kind;
      SetButtonDown(kind, true, false);
    }
  }
  TdxInplacePopupControl::MouseDown(button, shift, x, y);
}

void TCustomdxCalculator::MouseMove(TShiftState shift, int x, int y) {
  if (FTracking) {
    // The pressed button pops up when the pointer leaves it and goes down again on return.
    if (FPressedButton != cbNone)
      SetButtonDown(FPressedButton, ButtonAtPos(x, y) == FPressedButton, false);
  } else if (FButtonStyle == bsExtraFlat && Enabled() && !Dragging()) {
    TdxCalcButtonKind hot = ButtonAtPos(x, y);
    if (hot != FHotButton) {
      InvalidateButton(FHotButton);
      FHotButton = hot;
      InvalidateButton(FHotButton);
    }
  }
  TdxInplacePopupControl::MouseMove(shift, x, y);
}

void TCustomdxCalculator::StopTracking() {
  if (!FTracking) return;
  FTracking = false;
  SetButtonDown(FPressedButton, false, false);
  SetMouseCapture(false);
}

void TCustomdxCalculator::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TdxCalcButtonKind pressed = FPressedButton;
  // Read before StopTracking releases the button. If the pointer has moved off, the button is
  // already up and no click follows.
  bool wasDown = pressed != cbNone && FButtons[pressed].Down;
  StopTracking();
  FPressedButton = cbNone;
  if (button == mbLeft && wasDown) ButtonClick(pressed);
  TdxInplacePopupControl::MouseUp(button, shift, x, y);
}

// ---- Keyboard ---------------------------------------------------------------------

void TCustomdxCalculator::KeyButton(TdxCalcButtonKind kind) {
  if (kind == cbNone) return;
  // A held key repeats its messages; the remembered button lets the click through once until KeyUp
  // clears it.
  if (kind != FKeyPressedButton) {
    SetButtonDown(FKeyPressedButton, false, true);
    FKeyPressedButton = kind;
    SetButtonDown(kind, true, true);
    if (kind != cbBack) ButtonClick(kind);
  }
  // Back repeats while its key is held.
  if (kind == cbBack) ButtonClick(kind);
}

void TCustomdxCalculator::KeyDown(Word& key, TShiftState shift) {
  TdxInplacePopupControl::KeyDown(key, shift);
  if (key == VK_INSERT && shift == TShiftState{ssShift}) PasteFromClipboard();
  else if (key == VK_INSERT && shift == TShiftState{ssCtrl}) CopyToClipboard();
  bool ctrl = shift.Contains(ssCtrl);
  TdxCalcButtonKind kind = cbNone;
  switch (key) {
    case VK_RETURN: kind = cbEqual; break;
    case VK_ESCAPE: kind = cbClear; break;
    case VK_DELETE: kind = cbCancel; break;
    case VK_F9: kind = cbSign; break;
    // Ctrl+C is left to KeyPress, where it copies instead of clearing.
    case 'C': kind = ctrl ? cbNone : cbClear; break;
    case 'R': kind = ctrl ? cbMR : cbRev; break;
    case 'L': kind = ctrl ? cbMC : cbNone; break;
    case 'M': kind = ctrl ? cbMS : cbNone; break;
    case 'P': kind = ctrl ? cbMP : cbNone; break;
    default: break;
  }
  KeyButton(kind);
}

void TCustomdxCalculator::KeyUp(Word& key, TShiftState shift) {
  SetButtonDown(FKeyPressedButton, false, true);
  FKeyPressedButton = cbNone;
  TdxInplacePopupControl::KeyUp(key, shift);
}

void TCustomdxCalculator::KeyPress(char& key) {
  TdxInplacePopupControl::KeyPress(key);
  // Ctrl+V and Ctrl+C arrive here as control characters 22 and 3.
  if (key == 22) PasteFromClipboard();
  else if (key == 3) CopyToClipboard();
  TdxCalcButtonKind kind = cbNone;
  if (key >= '0' && key <= '9') kind = TdxCalcButtonKind(cbNum0 + (key - '0'));
  else if (key == DecimalSeparator) kind = cbDecimal;
  else {
    switch (key) {
      case '/': kind = cbDiv; break;
      case '*': kind = cbMul; break;
      case '-': kind = cbSub; break;
      case '+': kind = cbAdd; break;
      case '%': kind = cbPercent; break;
      case '=': kind = cbEqual; break;
      case '@': kind = cbSqrt; break;
      case 8: kind = cbBack; break;
      default: break;
    }
  }
  KeyButton(kind);
}

// ---- Messages ---------------------------------------------------------------------

void TCustomdxCalculator::WndProc(TMessage& m) {
  if (m.Msg == WM_KILLFOCUS) {
    TdxInplacePopupControl::WndProc(m);
    // The equals button shows the focus rectangle, so it is redrawn once the base class has
    // handled the loss.
    InvalidateButton(cbEqual);
    return;
  }
  TdxInplacePopupControl::WndProc(m);
}

void TCustomdxCalculator::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      TdxInplacePopupControl::Dispatch(m);
      // Reports the background as erased, because Paint fills the whole client area itself.
      m.Result = 1;
      return;
    case WM_GETDLGCODE:
      // Asks Windows to pass the arrow keys here instead of using them to move between dialog
      // controls.
      m.Result = DLGC_WANTARROWS;
      return;
    case WM_SIZE:
      TdxInplacePopupControl::Dispatch(m);
      // Snaps the window to the size the chosen buttons need. With buttons 23 high a 207 by 137
      // client becomes 210 by 139; the WM_SIZE that follows finds the same 23, and the resizing
      // ends.
      CalcSize(ClientWidth(), ClientHeight());
      if (ClientWidth() != FCalcWidth) SetClientWidth(FCalcWidth);
      if (ClientHeight() != FCalcHeight) SetClientHeight(FCalcHeight);
      return;
    case WM_SETFOCUS:
      TdxInplacePopupControl::Dispatch(m);
      InvalidateButton(cbEqual);
      return;
    case CM_CTL3DCHANGED:
      // The edge is chosen from Ctl3D in CreateParams, so a single border needs a new window.
      if (FBorderStyle == bsSingle && HandleAllocated()) RecreateWnd();
      TdxInplacePopupControl::Dispatch(m);
      return;
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
      TdxInplacePopupControl::Dispatch(m);
      Invalidate();
      return;
    case CM_MOUSELEAVE:
      TdxInplacePopupControl::Dispatch(m);
      if (FButtonStyle == bsExtraFlat && Enabled() && !Dragging()) {
        InvalidateButton(FHotButton);
        FHotButton = cbNone;
      }
      return;
  }
  TdxInplacePopupControl::Dispatch(m);
}
