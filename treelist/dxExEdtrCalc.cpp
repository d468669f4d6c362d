// The calc editor and its popup calculator.
#include "treelist/dxExEdtr.h"

#include "platform/Forms.h"

namespace {

// Pairs a text box with a popup calculator that uses the box's text as its display. DropDown
// creates the calculator once, configures it on each opening and hands it the focus, so further
// keys go to the calculator. Values come back through SetEditorValue, and Close hides the popup
// and reports to CalculatorClosed. The keys tested here, Alt+Up, Alt+Down and F4 without Alt, open
// it from the editor and close it from the calculator.
bool IsOpenKey(Word key, TShiftState shift) {
  const bool alt = shift.Contains(ssAlt);
  return ((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt);
}

}  // namespace

// ---- The popup calculator ------------------------------------------------------------

IMPLEMENT_CLASS(TdxPopupCalculator, p) {}

void TdxPopupCalculator::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  // CreateParams reads FFlat only while a window is being created, so an existing one must be
  // rebuilt.
  if (HandleAllocated()) RecreateWnd();
}

void TdxPopupCalculator::CreateParams(TCreateParams& p) {
  TCustomdxCalculator::CreateParams(p);
  p.Style &= ~(WS_CHILD | WS_BORDER | WS_DLGFRAME);
  p.ExStyle &= ~WS_EX_CLIENTEDGE;
  p.Style |= WS_POPUP | (FFlat ? WS_BORDER : WS_DLGFRAME);
  p.ExStyle |= FFlat ? WS_EX_TOOLWINDOW : WS_EX_CLIENTEDGE;
  p.WindowClass.style |= CS_SAVEBITS;
}

void TdxPopupCalculator::CreateWnd() {
  TCustomdxCalculator::CreateWnd();
  ::SetParent(Handle(), nullptr);
  TMessage focus{WM_SETFOCUS, 0, 0, 0};
  DefWndProc(focus);
}

String TdxPopupCalculator::GetEditorValue() { return FEditor ? FEditor->GetText() : String("0"); }

void TdxPopupCalculator::SetEditorValue(const String& value) {
  if (FEditor && FEditor->CanModify()) FEditor->SetText(value);
}

void TdxPopupCalculator::Close() {
  HidePopup();
  if (FEditor) FEditor->CalculatorClosed();
}

void TdxPopupCalculator::KeyDown(Word& key, TShiftState shift) {
  if (IsOpenKey(key, shift) || key == VK_ESCAPE) {
    key = 0;
    Close();
    return;
  }
  if (key == VK_RETURN) {
    // The base class handles Enter before Close, so anything it writes to the editor is there when
    // the editor is marked as changed.
    TCustomdxCalculator::KeyDown(key, shift);
    key = 0;
    Close();
    return;
  }
  TCustomdxCalculator::KeyDown(key, shift);
}

void TdxPopupCalculator::KeyPress(char& key) {
  // Noted beforehand because the base class receives key by reference and may change it.
  bool equal = key == '=';
  TCustomdxCalculator::KeyPress(key);
  if (equal && FQuickClose) Close();
}

// ---- The editor ---------------------------------------------------------------------

IMPLEMENT_CLASS(TdxInplaceCalcEdit, p) {}

TdxInplaceCalcEdit::TdxInplaceCalcEdit(TComponent* owner) : TdxInplaceDropDownEdit(owner) {
  dxExEdtrInitialize();
  // The calculator takes the keyboard itself.
  SetUsesPopup(false);
}

TdxInplaceCalcEdit::~TdxInplaceCalcEdit() {
  // The calculator is created without an owner, so the editor has to delete it.
  delete FCalculator;
  FCalculator = nullptr;
  dxExEdtrFinalize();
}

void TdxInplaceCalcEdit::LoadFromContainer() {
  TdxInplaceDropDownEdit::LoadFromContainer();
  FCellText = GetText();
}

void TdxInplaceCalcEdit::CalculatorClosed() {
  // If the cell held "12" and the calculator left "30", the loaded text is "12" again while the
  // editor shows "30".
  FLoadedText = FCellText;
  SetModified(true);
}

void TdxInplaceCalcEdit::DropDown() {
  if (DroppedDown() || GetReadOnly()) return;
  BeforeDropDown();
  if (!FCalculator) FCalculator = new TdxPopupCalculator(nullptr);
  TdxPopupCalculator* calc = FCalculator;
  calc->SetEditor(this);
  calc->SetOwnerEdit(this);
  calc->SetPopupMode(true);
  SetPopup(calc);
  calc->SetFlat(HasEditBorder());
  calc->SetQuickClose(GetQuickClose());
  calc->Font()->Assign(Font());
  calc->SetShowFocusRect(false);
  calc->SetButtonStyle(GetButtonStyle());
  calc->SetShowButtonFrame(GetShowButtonFrame());
  calc->SetPrecision(GetPrecision());
  // The layout comes before PopupOrigin, which places the popup by its width and height.
  calc->CalcLayout();
  calc->HandleNeeded();
  TPoint at = PopupOrigin(calc->Width(), calc->Height());
  SetWindowPos(calc->Handle(), HWND_TOP, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  SetDroppedDown(true);
  calc->ShowPopup();
  ::SetFocus(calc->Handle());
}

void TdxInplaceCalcEdit::KeyDown(Word& key, TShiftState shift) {
  if (IsOpenKey(key, shift)) {
    DropDown();
    key = 0;
    return;
  }
  TdxInplaceDropDownEdit::KeyDown(key, shift);
}
