// The blob editor, its glyphs and the blob field helpers.
#include "treelist/dxDBEdtr.h"

#include "platform/ImgList.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"
#include "treelist/dxExEdtr.h"

#include <algorithm>
#include <memory>

namespace {

// Shows a blob cell as an icon or as text, opens a popup to edit the blob, and writes the result
// back to the field. DropDown asks the Get virtuals for their settings, copies them into one popup
// kept for later openings, loads the field's text or picture and hooks SaveBlob and PopupClosing.
// When the popup saves, it calls SaveBlob, which takes the memo's stored text or the popup's
// picture. The helper functions map a field's type to a glyph index and put pictures into blob
// streams.
constexpr const char* kBlobGlyphs[] = {"DXINPLACE_BLOB_NULL", "DXINPLACE_BLOB", "DXINPLACE_MEMO_NULL",
                                       "DXINPLACE_MEMO",      "DXINPLACE_PICT_NULL", "DXINPLACE_PICT",
                                       "DXINPLACE_OLE_NULL",  "DXINPLACE_OLE"};

// Menu item i takes text kMenuTexts + i and keeps i as its Tag. The texts, the cases in
// PictureMenuClick and the enabled array in UpdatePictureMenu must therefore stay in one order.
constexpr Integer kMenuTexts = 38908;  // "Cu&t" .. "&Load from file..."

}  // namespace

// The first glyph is loaded once ahead of the loop only to give the list its image size. The
// static owns the list, so callers must not delete the pointer.
TCustomImageList* BlobImageList() {
  static std::unique_ptr<TImageList> list = [] {
    TBitmap load;
    load.LoadFromResourceName(HInstance, kBlobGlyphs[0]);
    auto made = std::make_unique<TImageList>(nullptr, load.Width(), load.Height());
    for (const char* name : kBlobGlyphs) {
      load.LoadFromResourceName(HInstance, name);
      // Olive is the mask colour, so those pixels let the cell's background show through.
      made->AddMasked(&load, clOlive);
    }
    return made;
  }();
  return list.get();
}

// The results are odd because the filled glyphs sit at odd indexes, each just after its empty one.
// Without a field the answer is the filled general blob.
Integer GetBlobFieldKind(TField* field) {
  if (!field) return 1;
  switch (field->DataType()) {
    case ftMemo:
    case ftFmtMemo: return 3;
    case ftGraphic: return 5;
    case ftParadoxOle:
    case ftDBaseOle: return 7;
    default: return 1;
  }
}

namespace {

// A bitmap as a field keeps it: the BMP file, in a graphic field behind the
// 8-byte header (1, 0x0100, length) that LoadPicture reads past. Other
// binary fields get the bare file, as other programs read it.
void SaveBitmapToBlobField(TBitmap* bitmap, TField* field) {
  // The file goes to memory first, because the header must state its length before the data
  // follows.
  TStringStream bmp;
  bitmap->SaveToStream(&bmp);
  const String& bytes = bmp.DataString();
  std::unique_ptr<TStream> stream(field->DataSet()->CreateBlobStream(field, bmWrite));
  if (field->DataType() == ftGraphic || field->DataType() == ftTypedBinary) {
    // The explicit length 4 keeps the zero bytes, at which a plain C string would end.
    String header = String("\x01\x00\x00\x01", 4);
    // The length goes low byte first: 70000 is 0x00011170 and is written as 70 11 01 00.
    for (int i = 0; i < 4; ++i) header += char((bytes.size() >> (8 * i)) & 0xFF);
    stream->WriteBuffer(header.data(), Integer(header.size()));
  }
  stream->WriteBuffer(bytes.data(), Integer(bytes.size()));
}

}  // namespace

void SaveGraphicToBlobField(TGraphic* graphic, TField* field) {
  std::unique_ptr<TStream> stream(field->DataSet()->CreateBlobStream(field, bmWrite));
  graphic->SaveToStream(stream.get());
}

void SavePictureToBlobField(TPicture* picture, TField* field) {
  TGraphic* graphic = picture ? picture->Graphic() : nullptr;
  // An empty graphic counts as no picture, so the field is cleared instead of receiving a stream
  // without an image. The cast below it also sends descendants of TBitmap down the bitmap path.
  if (!graphic || graphic->Empty()) field->Clear();
  else if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) SaveBitmapToBlobField(bitmap, field);
  else SaveGraphicToBlobField(graphic, field);
}

IMPLEMENT_CLASS(TdxInplaceBlobEdit, p) {}

TdxInplaceBlobEdit::TdxInplaceBlobEdit(TComponent* owner) : TdxInplaceDropDownEdit(owner) {
  // Balanced by dxExEdtrFinalize in the destructor.
  dxExEdtrInitialize();
  // The blob popup takes the keyboard itself.
  SetUsesPopup(false);
  SetClickAnywhere(true);
}

TdxInplaceBlobEdit::~TdxInplaceBlobEdit() {
  // The popup is created without an owner, so the editor must free it. The picture menu has the
  // editor as its owner and is not deleted here.
  delete FBlobPopup;
  dxExEdtrFinalize();
}

Integer TdxInplaceBlobEdit::GetBlobGlyphKind() {
  TField* field = GetField();
  if (!field) return 1;
  Integer kind = GetBlobFieldKind(field);
  // One below a filled glyph is its empty twin: a null memo field goes from 3 to 2. IsNull is
  // asked only while the dataset is active; otherwise the filled glyph stays.
  if (field->DataSet() && field->DataSet()->Active() && field->IsNull()) --kind;
  return kind;
}

String TdxInplaceBlobEdit::GetBlobText() {
  TField* field = GetField();
  return field ? field->AsString() : String();
}

void TdxInplaceBlobEdit::LoadFromContainer() {
  TdxInplaceDropDownEdit::LoadFromContainer();
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
  if (Container()) SetColor(ColorToRGB(Container()->GetEditColor()));
}

void TdxInplaceBlobEdit::SetEditRect() {
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
  WidenForButton(this, FButtonWidth);
}

void TdxInplaceBlobEdit::GetButtonRect(TRect& rect) { rect = ButtonStripRect(this, FButtonWidth); }

void TdxInplaceBlobEdit::PaintWindow(HDC dc) {
  TRect client = ClientRect();
  // The button strip is left out of the bitmap. The lower bound of 1 keeps the size valid in a
  // tiny cell: 10 pixels of client beside a 17 pixel button would give -7.
  const Integer w = std::max<Integer>(client.Width() - FButtonWidth, 1), h = std::max<Integer>(client.Height(), 1);
  TBitmap off;
  off.SetSize(w, h);
  TCanvas* c = off.Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect(TRect{0, 0, w, h});
  TRect r{1, 1, w - 1, h - 1};
  const TdxBlobPaintStyle style = GetBlobPaintStyle();
  if (style == bpsIcon) {
    TCustomImageList* images = BlobImageList();
    const Integer kind = GetBlobGlyphKind();
    // An override may return an index outside the list; then only the background is drawn.
    if (kind >= 0 && kind < images->Count())
      images->Draw(c, (r.Left + r.Right - images->Width() + 1) / 2, (r.Top + r.Bottom - images->Height() + 1) / 2,
                   kind);
  } else {
    // The default style shows the editor's own text, while bpsText asks GetBlobText, which reads
    // the field unless overridden.
    const String text = style == bpsText ? GetBlobText() : GetText();
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    DrawText(c->Handle(), text.c_str(), Integer(text.size()), &r, DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS);
  }
  BitBlt(dc, 0, 0, w, h, c->Handle(), 0, 0, SRCCOPY);
  // Taking the painted area out of the clip region confines later drawing on this DC to the button
  // strip.
  ExcludeClipRect(dc, 0, 0, w, h);
}

void TdxInplaceBlobEdit::KeyDown(Word& key, TShiftState shift) {
  const bool alt = shift.Contains(ssAlt);
  // F4 counts only without Alt, so Alt+F4 keeps its usual meaning of closing the window.
  if (((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt)) {
    DropDown();
    key = 0;
    return;
  }
  // Left and Right navigate and still reach the base method, as key stays set. Delete is zeroed,
  // so it goes no further.
  if (key == VK_LEFT) DoNavigate(true);
  else if (key == VK_RIGHT) DoNavigate(false);
  else if (key == VK_DELETE) key = 0;
  if (key) TdxInplaceDropDownEdit::KeyDown(key, shift);
}

void TdxInplaceBlobEdit::KeyPress(char& key) {
  // The first key of an immediate popup goes on to its empty memo.
  if (DroppedDown() && FBlobPopup && FBlobPopup->HandleAllocated() && GetFocus() == FBlobPopup->Handle() &&
      FBlobPopup->GetText().empty())
    PostMessage(FBlobPopup->Handle(), WM_CHAR, WPARAM(Byte(key)), 0);
  // The cell has no text to type into, so the character stops here whether or not it was passed
  // on.
  key = 0;
}

void TdxInplaceBlobEdit::Dispatch(TMessage& m) {
  // The value is painted whole: no erasing.
  if (m.Msg == WM_ERASEBKGND) {
    m.Result = 1;
    return;
  }
  TdxInplaceDropDownEdit::Dispatch(m);
  // Added after the base call, because that sets the result. Without these bits a dialog could
  // keep the arrow keys that KeyDown needs.
  if (m.Msg == WM_GETDLGCODE) m.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

// HidePopup raises this while the window is still visible, so the size is the one the user left it
// at.
void TdxInplaceBlobEdit::PopupClosing(TObject* sender) {
  auto* popup = static_cast<TCustomdxBlobPopup*>(sender);
  StorePopupSize(popup->Width(), popup->Height());
}

void TdxInplaceBlobEdit::DropDown() {
  if (DroppedDown()) return;
  const Integer kind = GetPopupKind();
  // Runs before the test for kind -1, so an editable cell without a popup still gets this call.
  if (!GetReadOnly()) BeforeDropDown();
  if (kind == -1) return;
  if (!FBlobPopup) FBlobPopup = new TCustomdxBlobPopup(nullptr);
  TCustomdxBlobPopup* popup = FBlobPopup;
  popup->SetOwnerEdit(this);
  popup->SetPopupMode(true);
  SetPopup(popup);
  popup->SetAlwaysSaveText(GetAlwaysSaveText());
  popup->SetPictureAutoSize(GetPictureAutoSize());
  popup->SetColor(Color());
  popup->Font()->Assign(Font());
  popup->SetFlat(HasEditBorder());
  popup->SetKind(kind);
  popup->SetSavedText("");
  // Save leaves the flag set, so a reused popup would never save again without this reset.
  popup->SetCancelled(false);
  popup->SetSizeablePopup(GetSizeablePopup());
  popup->SetMemoScrollBars(GetMemoScrollBars());
  popup->SetMemoWantTabs(GetMemoWantTabs());
  popup->SetMemoWordWrap(GetMemoWordWrap());
  TField* field = GetField();
  popup->HandleNeeded();
  if (kind == 0) {
    popup->SetMemoMaxLength(GetMemoMaxLength());
    // The edit control breaks lines only at CR LF, so lone line feeds have to be converted.
    const String text = AdjustLineBreaks(field ? field->AsString() : String());
    // Zero means that the text was not set. Raising here stops the opening before an incomplete
    // memo could be saved over the field.
    if (!popup->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())))
      throw EInvalidOperation("Text exceeds memo capacity");
  } else if (kind == 1) {
    popup->SetGraphicClass(GetGraphicClass());
    LoadPicture(popup->Picture(), GetGraphicClass(), field ? field->Value() : Variant(Null()));
    if (!FPictureMenu) {
      FPictureMenu = new TPopupMenu(this);
      for (Integer i = 0; i < 6; ++i) {
        auto* item = new TMenuItem(FPictureMenu);
        item->SetCaption(dxExEdtrText(kMenuTexts + i));
        item->SetTag(i);
        item->OnClick = TNotifyEvent(this, &TdxInplaceBlobEdit::PictureMenuClick);
        FPictureMenu->Items()->Add(item);
      }
      FPictureMenu->OnPopup = TNotifyEvent(this, &TdxInplaceBlobEdit::PictureMenuPopup);
    }
    UpdatePictureMenu();
    popup->SetPopupMenu(GetShowPicturePopup() ? FPictureMenu : nullptr);
  } else {
    popup->SetText(GetBlobText());
  }
  popup->SetReadOnly(GetReadOnly());
  // Must follow the loading, since Save writes only when the popup is modified. A picture popup
  // can still carry the flag from its previous opening.
  popup->SetModified(false);
  if (GetReadOnly()) popup->SetButtons(false, false, true);
  else popup->SetButtons(true, true, false);
  // SaveBlob clears this handler, so each opening has to hook it again.
  popup->OnSave = TNotifyEvent(this, &TdxInplaceBlobEdit::SaveBlob);
  popup->OnClosing = TNotifyEvent(this, &TdxInplaceBlobEdit::PopupClosing);
  const TPoint corner = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top() + Height()}) : TPoint{Left(), Top() + Height()};
  popup->PlaceFor(corner, Height(), GetPopupWidth(), GetPopupHeight());
  SetDroppedDown(true);
  popup->ShowPopup();
  ::SetFocus(popup->Handle());
}

void TdxInplaceBlobEdit::UpdatePictureMenu() {
  if (!FPictureMenu || !FBlobPopup) return;
  TGraphic* graphic = FBlobPopup->Picture()->Graphic();
  const bool has = graphic && !graphic->Empty();
  const bool changing = !FBlobPopup->ReadOnly();
  // In menu order: cut, copy, paste, delete, save, load. A read-only popup with a picture enables
  // just copy and save.
  const bool enabled[6] = {has && changing, has, changing && ClipboardHasPicture(), has && changing, has, changing};
  for (Integer i = 0; i < 6; ++i) {
    TMenuItem* item = FPictureMenu->Items()->Items(i);
    item->SetEnabled(enabled[i]);
    item->SetVisible(i < 4 || GetShowExPopupItems());
  }
}

// The picture and the clipboard may have changed since the drop-down, so the states are worked out
// again as the menu opens.
void TdxInplaceBlobEdit::PictureMenuPopup(TObject*) { UpdatePictureMenu(); }

void TdxInplaceBlobEdit::PictureMenuClick(TObject* sender) {
  if (!FBlobPopup) return;
  switch (static_cast<TComponent*>(sender)->Tag()) {
    case 0: FBlobPopup->CutPicture(); break;
    case 1: FBlobPopup->CopyPicture(); break;
    case 2: FBlobPopup->PastePicture(); break;
    case 3: FBlobPopup->DeletePicture(); break;
    case 4: FBlobPopup->SavePictureToFile(); break;
    case 5: FBlobPopup->LoadPictureFromFile(); break;
  }
}

void TdxInplaceBlobEdit::SaveBlob(TObject* sender) {
  auto* popup = static_cast<TCustomdxBlobPopup*>(sender);
  // Unhooked before anything is written, so the popup cannot call back a second time in this
  // opening.
  popup->OnSave = nullptr;
  TField* field = GetField();
  if (popup != Popup() || !field || !CanModify()) return;
  if (popup->Kind() == 0) {
    // HidePopup stored this text before hiding the window. A popup of a kind other than 0 or 1
    // writes nothing.
    field->SetAsString(popup->SavedText());
  } else if (popup->Kind() == 1) {
    TGraphic* graphic = popup->Picture()->Graphic();
    // The handler may change or replace the picture: what it leaves is written.
    if (graphic && !graphic->Empty()) DoAssignPicture(popup->Picture());
    SavePictureToBlobField(popup->Picture(), field);
  }
}
