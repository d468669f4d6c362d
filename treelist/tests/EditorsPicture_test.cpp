/*
 * Builds one form with eight in-place editors stacked over painted cells, opens a date popup
 * beside it, and checks that the popup is visible and that the check boxes look different. The
 * host hands out a single text value, so the test sets it, loads an editor, then shows that editor
 * before going on to the next. The painted result can be saved as a picture for viewing by eye.
 */
#include "treelist/dxEditor.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/WinControls.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "treelist/dxGrDate.h"

namespace {

// A white grid of cells for the editors to sit on.
class TCellsHost : public TCustomdxContainer {
public:
  explicit TCellsHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String GetEditText() override { return Value; }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char) override { return true; }
  String Value;

protected:
  // Nine lines at 5, 35 and so on to 245 bound eight cells 30 pixels high. An editor 20 high
  // placed at 10 + 30 * row leaves 5 pixels free above and below.
  void Paint() override {
    Canvas()->Brush()->SetColor(clWindow);
    Canvas()->FillRect(ClientRect());
    Canvas()->Pen()->SetColor(clSilver);
    for (Integer y = 5; y <= 245; y += 30) {
      Canvas()->MoveTo(10, y);
      Canvas()->LineTo(230, y);
    }
  }
};

class TStyledButtonEdit : public TdxInplaceButtonEdit {
public:
  explicit TStyledButtonEdit(TComponent* owner) : TdxInplaceButtonEdit(owner) {}
  TdxEditButtonStyle GetEditButtonStyle() override { return Style; }
  TBitmap* GetGlyph() override { return Glyph; }
  TdxEditButtonStyle Style = ebsEllipsis;
  TBitmap* Glyph = nullptr;
};

class TValueCheckEdit : public TdxInplaceCheckEdit {
public:
  explicit TValueCheckEdit(TComponent* owner) : TdxInplaceCheckEdit(owner) {}
  // Gives the three check states from the text: "0" is 0, "1" is 1, and anything else, such as
  // "x", is 2.
  Integer GetStateByValue(const String& text) override { return text == "0" ? 0 : text == "1" ? 1 : 2; }
};

using EditorsPicture = ControlsTest;

}  // namespace

// The calendar of the current month beside every kind of editor over its cell.
TEST_F(EditorsPicture, TheCalendarBesideTheButtonCheckSpinAndDateEditors) {
  TForm* f = form(250, 270, 20, 20);
  auto* host = make<TCellsHost>(f, 0, 0, 250, 270);
  host->SetParentColor(false);
  host->SetColor(clWindow);
  f->Show();
  TBitmap glyph;
  glyph.SetWidth(10);
  glyph.SetHeight(10);
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(TRect{0, 0, 10, 10});
  glyph.Canvas()->Brush()->SetColor(clGreen);
  glyph.Canvas()->FillRect(TRect{2, 2, 8, 8});
  glyph.SetTransparentColor(clFuchsia);
  auto place = [&](TdxInplaceEdit* e, const String& value, Integer row) {
    e->SetContainer(host);
    e->SetParent(host);
    // The value has to be in the host before LoadFromContainer, as the editors share the host's
    // one Value.
    host->Value = value;
    e->LoadFromContainer();
    e->ShowAtRect(TRect{10, 10 + 30 * row, 230, 10 + 30 * row + 20});
  };
  TdxEditButtonStyle styles[] = {ebsEllipsis, ebsDown, ebsGlyph};
  const char* texts[] = {"ellipsis", "combo arrow", "glyph"};
  for (Integer i = 0; i < 3; i++) {
    auto* b = new TStyledButtonEdit(host);
    b->Style = styles[i];
    b->Glyph = &glyph;
    place(b, texts[i], i);
  }
  const char* values[] = {"0", "1", "x"};
  for (Integer i = 0; i < 3; i++) place(new TValueCheckEdit(host), values[i], 3 + i);
  place(new TdxInplaceSpinEdit(host), "42", 6);
  auto* date = new TdxInplaceDateEdit(host);
  place(date, DateToStr(Date()), 7);
  Application->ProcessMessages();

  auto* popup = new TdxGridDatePopup(nullptr);
  owned.push_back(popup);
  popup->SetShowClearButton(true);
  const TDateTime today = TruncDateTime(Date());
  // A selected day that differs from today but lies in the same month: on the 10th it is the 11th,
  // on the 25th it is the 10th.
  const TDateTime other = DatePart(3, today) == 10 ? today + 1 : EncodeDate(Word(DatePart(1, today)), Word(DatePart(2, today)), 10);
  popup->SetFirstDate(today);
  popup->SetSelStart(other);
  popup->HandleNeeded();
  // Sized first, so that SetBounds below just moves the popup.
  popup->AdjustSize();
  popup->SetBounds(290, 20, popup->Width(), popup->Height());
  popup->ShowPopup();
  Application->ProcessMessages();
  UpdateWindow(popup->Handle());
  UpdateWindow(f->Handle());
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  // Three check boxes with three looks: their middle pixels differ.
  std::vector<COLORREF> middles;
  // The check editors are the fourth to sixth children because three button editors were parented
  // first; an editor added before them would shift these indices.
  for (TControl* c : {host->Controls(3), host->Controls(4), host->Controls(5)}) {
    auto* w = static_cast<TWinControl*>(c);
    middles.push_back(cctest::pixel(w, w->ClientWidth() / 2, w->ClientHeight() / 2));
  }
  EXPECT_NE(middles[0], middles[1]);
  EXPECT_NE(middles[1], middles[2]);
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveScreenToPng((String(dir) + "/treelist-calendar-and-editors.png").c_str());
}
