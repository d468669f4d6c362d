// The grid's Blob column kind and its editor.
#include "dbgrid/dxGrClms.h"

#include "platform/ImgList.h"
#include "platform/WinApi.h"

// A Blob cell is shown either as an icon or as the field's own text, and BlobPaintStyle picks
// between them: GetFieldText and GetFieldEditText supply the text, DoCustomDrawCell paints it. The
// column holds the settings, while the editor class further down keeps no copy and asks Column()
// for them on each call. Size changes go the other way, from the popup back into the column
// through StorePopupSize. An event is published with the same member given as both getter and
// setter.
IMPLEMENT_CLASS(TdxDBTreeListBlobColumn, p) {
  using T = TdxDBTreeListBlobColumn;
  p.Prop("PopupBorder", &T::PopupBorder, &T::SetPopupBorder).Default(pbDefault);
  p.Prop("BlobKind", &T::BlobKind, &T::SetBlobKind).Default(bkAuto);
  p.Prop("BlobPaintStyle", &T::BlobPaintStyle, &T::SetBlobPaintStyle).Default(bpsIcon);
  p.Prop("AlwaysSaveText", &T::AlwaysSaveText, &T::SetAlwaysSaveText).Default(false);
  p.Prop("ImmediatePopup", &T::ImmediatePopup, &T::SetImmediatePopup).Default(false);
  p.Prop("MemoMaxLength", &T::MemoMaxLength, &T::SetMemoMaxLength).Default(0);
  p.Prop("MemoScrollBars", &T::MemoScrollBars, &T::SetMemoScrollBars).Default(ssBoth);
  p.Prop("MemoWantTabs", &T::MemoWantTabs, &T::SetMemoWantTabs).Default(true);
  p.Prop("MemoWordWrap", &T::MemoWordWrap, &T::SetMemoWordWrap).Default(true);
  p.Prop("PictureAutoSize", &T::PictureAutoSize, &T::SetPictureAutoSize).Default(true);
  p.Prop("PopupWidth", &T::PopupWidth, &T::SetPopupWidth).Default(200);
  p.Prop("PopupHeight", &T::PopupHeight, &T::SetPopupHeight).Default(140);
  p.Prop("SizeablePopup", &T::SizeablePopup, &T::SetSizeablePopup).Default(true);
  p.Prop("MaxDisplayLength", &T::MaxDisplayLength, &T::SetMaxDisplayLength).Default(255);
  p.Prop("ShowExPopupItems", &T::ShowExPopupItems, &T::SetShowExPopupItems).Default(false);
  p.Prop("ShowPicturePopup", &T::ShowPicturePopup, &T::SetShowPicturePopup).Default(false);
  p.Prop("OnGetGraphicClass", &T::OnGetGraphicClass, &T::OnGetGraphicClass);
  p.Prop("OnAssignPicture", &T::OnAssignPicture, &T::OnAssignPicture);
}

IMPLEMENT_CLASS(TdxDBGridBlobColumn, p) { PublishDBGridColumnProps(p); }

// The new style is stored before the two notifications, so that code reacting to them already
// reads it. The field is notified as well as the layout because GetFieldText and GetFieldEditText
// return different strings in bpsText style. Setting the same style again costs nothing.
void TdxDBTreeListBlobColumn::SetBlobPaintStyle(TdxBlobPaintStyle value) {
  if (value == FS.BlobPaintStyle) return;
  FS.BlobPaintStyle = value;
  Changed(false);
  NotifyFieldChanged(true);
}

// The result stays null unless a handler fills it in through the third argument. The node may be
// null too, since the editor passes null when its column has no tree.
TGraphicClass TdxDBTreeListBlobColumn::GetGraphicClass(TdxTreeListNode* node) {
  TGraphicClass graphicClass = nullptr;
  OnGetGraphicClass(this, node, graphicClass);
  return graphicClass;
}

// Images come in pairs, the odd index for a cell with data and the even one before it for an empty
// cell. A fixed kind with ordinal 2 gives 2 * (2 - 1) + 1 = 3, or 2 when empty. With bkAuto the
// field's own kind is the odd number. The caller checks the range, so an index with no image draws
// nothing.
Integer TdxDBTreeListBlobColumn::GetBlobIconIndex(const String& text) {
  TField* field = Field();
  Integer index = FS.BlobKind == bkAuto ? GetBlobFieldKind(field) : 2 * (static_cast<Integer>(FS.BlobKind) - 1) + 1;
  // A blob field names itself in lower case when it holds nothing.
  bool nullText = !dynamic_cast<TStringField*>(field) && text.size() >= 3 && text[2] >= 'a' && text[2] <= 'z';
  // Index 2 is the second letter after an opening bracket: "(Memo)" has 'e' there and counts as
  // empty, "(MEMO)" has 'E' and does not. String fields are left out of this test because their
  // text is real data, in which a lower-case letter says nothing.
  if (text.empty() || nullText) index--;
  return index;
}

void TdxDBTreeListBlobColumn::DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected,
                                               bool focused, bool newItemRow, String& text, TColor& color,
                                               TFont* font, TAlignment& alignment, bool& done) {
  // This calls the root column's drawing and passes over the drop-down base, whose version would
  // paint button and text in one go and leave no room for an icon.
  TdxDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                        alignment, done);
  if (done) return;
  // The button goes first because it cuts its own width off rect. The fill, the text and the icon
  // below then stay to the left of it.
  DrawDropDownButton(canvas, rect, node, color);
  dxFillKindCell(this, canvas, rect, color);
  if (FS.BlobPaintStyle != bpsIcon) {
    dxDrawTransparentText(canvas, text, rect, DT_LEFT | DT_TOP | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS);
  } else if (TCustomImageList* images = BlobImageList()) {
    // The icon is centred in what is left of the cell: a 16 pixel image in a rect 100 wide starts
    // (100 - 16) / 2 = 42 pixels from its left edge. Without an image list the cell keeps just its
    // background and button.
    Integer index = GetBlobIconIndex(text);
    if (index >= 0 && index < images->Count())
      images->Draw(canvas, rect.Left + (rect.Width() - images->Width()) / 2,
                   rect.Top + (rect.Height() - images->Height()) / 2, index);
  }
  done = true;
}

void TdxDBTreeListBlobColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS);
  // The events are members outside FS and have to be copied one by one. A source of another column
  // kind fails the cast, and the present handlers stay.
  if (auto* column = dynamic_cast<TdxDBTreeListBlobColumn*>(source)) {
    OnGetGraphicClass = column->OnGetGraphicClass;
    OnAssignPicture = column->OnAssignPicture;
  }
}

void TdxDBTreeListBlobColumn::RestoreDefaults() {
  TdxDBTreeListDropDownColumn::RestoreDefaults();
  // The base resets its own settings, and this line those of the Blob kind. The event handlers are
  // not touched.
  FS = Settings{};
}

TClass TdxDBTreeListBlobColumn::GetEditorClass() { return TdxInplaceDBTreeListBlobEdit::StaticClass(); }

// Text style reads the whole field. A field that cannot be read as a string raises an exception,
// and the inherited text is shown in its place.
String TdxDBTreeListBlobColumn::GetFieldText() {
  TField* field = Field();
  if (FS.BlobPaintStyle != bpsText || !field) return TdxDBTreeListDropDownColumn::GetFieldText();
  String text;
  try {
    text = field->AsString();
  } catch (const Exception&) {
    return TdxDBTreeListDropDownColumn::GetFieldText();
  }
  // A negative MaxDisplayLength means no limit and 0 gives an empty text. With the default of 255,
  // a text of 300 characters loses its last 45.
  if (FS.MaxDisplayLength >= 0 && static_cast<Integer>(text.size()) > FS.MaxDisplayLength)
    text.resize(static_cast<size_t>(FS.MaxDisplayLength));
  return text;
}

// Same choice as GetFieldText but without the length cut, so that an edit starts from the full
// text and does not drop what lies past the display limit.
String TdxDBTreeListBlobColumn::GetFieldEditText(TField* field) {
  if (FS.BlobPaintStyle != bpsText || !field) return TdxDBTreeListDropDownColumn::GetFieldEditText(field);
  try {
    return field->AsString();
  } catch (const Exception&) {
    return TdxDBTreeListDropDownColumn::GetFieldEditText(field);
  }
}

IMPLEMENT_CLASS(TdxInplaceDBTreeListBlobEdit, p) {}

void TdxInplaceDBTreeListBlobEdit::DoAssignPicture(TPicture* picture) {
  TdxDBTreeListBlobColumn* column = Column();
  if (!column || !column->Field()) return;
  // The handler works on a second pointer, so the test at the end can tell whether it put another
  // picture in place of the one passed in.
  TPicture* given = picture;
  column->OnAssignPicture(column, given);
  // The popup writes its own picture: a replacement is copied into it.
  if (given != picture) picture->Assign(given);
}

// The data set has to be in edit mode before the inherited call writes to the field. It is put
// there just for the editor's current popup and a value that may be changed; the inherited save
// runs in either case.
void TdxInplaceDBTreeListBlobEdit::SaveBlob(TObject* popup) {
  TField* field = GetField();
  if (field && field->DataSet() && popup == Popup() && CanModify()) field->DataSet()->Edit();
  TdxInplaceBlobEdit::SaveBlob(popup);
}

// This is the pattern of the getters below: the column's setting wins, and an editor with no
// column falls back on the inherited value.
bool TdxInplaceDBTreeListBlobEdit::GetAlwaysSaveText() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->AlwaysSaveText() : TdxInplaceBlobEdit::GetAlwaysSaveText();
}

bool TdxInplaceDBTreeListBlobEdit::GetPictureAutoSize() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->PictureAutoSize() : TdxInplaceBlobEdit::GetPictureAutoSize();
}

// Returns 0 for the memo popup, 1 for the picture popup and -1 for neither. With bkAuto the field
// decides, by the same odd numbers the icons use: 3 is a memo and 5 a picture.
Integer TdxInplaceDBTreeListBlobEdit::GetPopupKind() {
  TdxDBTreeListBlobColumn* column = Column();
  if (!column || !column->Field()) return -1;
  switch (column->BlobKind()) {
    case bkMemo: return 0;
    case bkPict: return 1;
    case bkAuto: {
      Integer kind = GetBlobFieldKind(column->Field());
      return kind == 3 ? 0 : kind == 5 ? 1 : -1;
    }
    default: return -1;
  }
}

TField* TdxInplaceDBTreeListBlobEdit::GetField() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->Field() : TdxInplaceBlobEdit::GetField();
}

// Uses the numbering of GetBlobIconIndex but asks the field itself whether it is empty, not the
// text. A kind with ordinal 3 gives 5, or 4 for a null field. IsNull is read only while the data
// set is active.
Integer TdxInplaceDBTreeListBlobEdit::GetBlobGlyphKind() {
  TdxDBTreeListBlobColumn* column = Column();
  if (!column || column->BlobKind() == bkAuto) return TdxInplaceBlobEdit::GetBlobGlyphKind();
  Integer kind = 2 * (static_cast<Integer>(column->BlobKind()) - 1) + 1;
  TField* field = column->Field();
  if (field && field->DataSet() && field->DataSet()->Active() && field->IsNull()) kind--;
  return kind;
}

TdxBlobPaintStyle TdxInplaceDBTreeListBlobEdit::GetBlobPaintStyle() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->BlobPaintStyle() : TdxInplaceBlobEdit::GetBlobPaintStyle();
}

// The editor sits on the focused row, so that node is the one the handler is asked about.
TGraphicClass TdxInplaceDBTreeListBlobEdit::GetGraphicClass() {
  TdxDBTreeListBlobColumn* column = Column();
  if (!column) return TdxInplaceBlobEdit::GetGraphicClass();
  TCustomdxTreeList* tree = column->TreeList();
  return column->GetGraphicClass(tree ? tree->FocusedNode() : nullptr);
}

// Takes the smaller of two limits, where 0 stands for none. An inherited 100 with a column limit
// of 50 gives 50, an inherited 30 gives 30, and an inherited 0 leaves the 50 of the column.
// Negative results are raised to 0.
Integer TdxInplaceDBTreeListBlobEdit::GetMemoMaxLength() {
  Integer own = TdxInplaceBlobEdit::GetMemoMaxLength();
  TdxDBTreeListBlobColumn* column = Column();
  if (!column) return own;
  Integer limit = column->MemoMaxLength();
  if (own != 0 && (limit < 1 || own <= limit)) return own < 0 ? 0 : own;
  return limit < 0 ? 0 : limit;
}

Integer TdxInplaceDBTreeListBlobEdit::GetPopupWidth() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->PopupWidth() : TdxInplaceBlobEdit::GetPopupWidth();
}

Integer TdxInplaceDBTreeListBlobEdit::GetPopupHeight() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->PopupHeight() : TdxInplaceBlobEdit::GetPopupHeight();
}

Integer TdxInplaceDBTreeListBlobEdit::GetMemoScrollBars() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? static_cast<Integer>(column->MemoScrollBars()) : TdxInplaceBlobEdit::GetMemoScrollBars();
}

bool TdxInplaceDBTreeListBlobEdit::GetMemoWantTabs() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->MemoWantTabs() : TdxInplaceBlobEdit::GetMemoWantTabs();
}

bool TdxInplaceDBTreeListBlobEdit::GetMemoWordWrap() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->MemoWordWrap() : TdxInplaceBlobEdit::GetMemoWordWrap();
}

bool TdxInplaceDBTreeListBlobEdit::GetSizeablePopup() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->SizeablePopup() : TdxInplaceBlobEdit::GetSizeablePopup();
}

// Keeps the popup's size in the column, where GetPopupWidth and GetPopupHeight find it again.
// Without a column the size is dropped.
void TdxInplaceDBTreeListBlobEdit::StorePopupSize(Integer width, Integer height) {
  if (TdxDBTreeListBlobColumn* column = Column()) {
    column->SetPopupWidth(width);
    column->SetPopupHeight(height);
  }
}

bool TdxInplaceDBTreeListBlobEdit::GetShowExPopupItems() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->ShowExPopupItems() : TdxInplaceBlobEdit::GetShowExPopupItems();
}

bool TdxInplaceDBTreeListBlobEdit::GetShowPicturePopup() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->ShowPicturePopup() : TdxInplaceBlobEdit::GetShowPicturePopup();
}

bool TdxInplaceDBTreeListBlobEdit::GetImmediatePopup() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->ImmediatePopup() : TdxInplaceBlobEdit::GetImmediatePopup();
}

TdxPopupBorder TdxInplaceDBTreeListBlobEdit::GetPopupBorder() {
  TdxDBTreeListBlobColumn* column = Column();
  return column ? column->PopupBorder() : TdxInplaceBlobEdit::GetPopupBorder();
}

// The inherited answer and the column both go to one helper, which the other editors with a
// GetReadOnly here share, so a change to the rule belongs there.
bool TdxInplaceDBTreeListBlobEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceBlobEdit::GetReadOnly(), Column()); }
