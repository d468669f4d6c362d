// The grid's Image column kind and its editor.
#include "dbgrid/dxGrClms.h"

#include "platform/ImgList.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"

// Shows a field's value as an image, a description or both, and supplies the same mapping to the
// drop-down editor. Three lists run in parallel: the position of a value in Values picks its entry
// in ImageIndexes and Descriptions. Painting, measuring and the editor all go through that lookup,
// so they agree on what a value means. The column does not own its image lists; it registers a
// change link with each and drops a list when told that it is being removed. The editor reads
// everything through its column and uses its own lists or its base class when it has none.
IMPLEMENT_CLASS(TdxDBTreeListImageColumn, p) {
  using T = TdxDBTreeListImageColumn;
  p.Prop("Images", &T::Images, &T::SetImages);
  p.Prop("LargeImages", &T::LargeImages, &T::SetLargeImages);
  p.Prop("ListWidth", &T::ListWidth, &T::SetListWidth).Default(0);
  // The three lists are stored only when they have entries.
  p.Prop("ImageIndexes", &T::ImageIndexes, &T::SetImageIndexes).Stored([](T* c) { return c->ImageIndexes()->Count() > 0; });
  p.Prop("MultiLineText", &T::MultiLineText, &T::SetMultiLineText).Default(false);
  p.Prop("Values", &T::Values, &T::SetValues).Stored([](T* c) { return c->Values()->Count() > 0; });
  p.Prop("Descriptions", &T::Descriptions, &T::SetDescriptions).Stored([](T* c) { return c->Descriptions()->Count() > 0; });
  p.Prop("ShowDescription", &T::ShowDescription, &T::SetShowDescription).Default(false);
  p.Prop("DefaultImages", &T::DefaultImages, &T::SetDefaultImages).Default(true);
  p.Prop("DropDownRows", &T::DropDownRows, &T::SetDropDownRows).Default(7);
  p.Prop("PopupBorder", &T::PopupBorder, &T::SetPopupBorder).Default(pbDefault);
  p.Prop("OnCloseUp", &T::OnCloseUp, &T::OnCloseUp);
}

IMPLEMENT_CLASS(TdxDBGridImageColumn, p) { PublishDBGridColumnProps(p); }

TdxDBTreeListImageColumn::TdxDBTreeListImageColumn(TComponent* owner)
    : TdxDBTreeListDropDownColumn(owner),
      FImagesLink(new TChangeLink()),
      FLargeImagesLink(new TChangeLink()),
      FImageIndexes(new TStringList()),
      FValues(new TStringList()),
      FDescriptions(new TStringList()) {
  // Both links lead to one handler, which tells the lists apart by the sender.
  FImagesLink->OnChange = TNotifyEvent(this, &TdxDBTreeListImageColumn::ImageListChange);
  FLargeImagesLink->OnChange = TNotifyEvent(this, &TdxDBTreeListImageColumn::ImageListChange);
  SetMinWidth(16);
}

TdxDBTreeListImageColumn::~TdxDBTreeListImageColumn() {
  // The links must be unregistered before they are deleted, or the image lists would keep pointers
  // to freed objects. The image lists themselves belong to others and are not deleted.
  if (FImages) FImages->UnRegisterChanges(FImagesLink);
  if (FLargeImages) FLargeImages->UnRegisterChanges(FLargeImagesLink);
  delete FImagesLink;
  delete FLargeImagesLink;
  delete FImageIndexes;
  delete FValues;
  delete FDescriptions;
}

// Serves both image lists: the list member comes in by reference together with the link that
// belongs to it. The link leaves the old list before the pointer is replaced, since afterwards the
// old list could no longer be reached.
void TdxDBTreeListImageColumn::SetImageList(TCustomImageList*& list, TChangeLink* link, TCustomImageList* value) {
  if (list == value) return;
  if (list) list->UnRegisterChanges(link);
  list = value;
  if (list) {
    list->RegisterChanges(link);
    // Asks the list to report its destruction, which arrives in Notification; without it the
    // member would be left dangling.
    list->FreeNotification(this);
  }
  Changed(true);
}

void TdxDBTreeListImageColumn::ImageListChange(TObject* sender) {
  // Cells are painted and measured with FImages, so a change in the large images needs no update
  // of the grid.
  if (sender == FImages) Changed(true);
}

void TdxDBTreeListImageColumn::Notification(TComponent* component, TOperation operation) {
  TdxDBTreeListDropDownColumn::Notification(component, operation);
  if (operation != opRemove) return;
  // Both members are tested because one component may serve as both lists.
  if (component == FImages) SetImages(nullptr);
  if (component == FLargeImages) SetLargeImages(nullptr);
}

// Returns the position of the first match, so a duplicate further down is never reached, or -1
// when the value is not listed.
Integer TdxDBTreeListImageColumn::IndexOfValue(const String& value) const {
  // Exactly as written: the list's own search may ignore case.
  for (Integer k = 0; k < FValues->Count(); k++)
    if (FValues->Strings(k) == value) return k;
  return -1;
}

// With Values A, B, C, ImageIndexes 5, 7, one description and DefaultImages off, B is at position
// 1 and gives image 7 and no description (-1). C is at position 2, past the end of ImageIndexes,
// so the position itself serves as image 2. With DefaultImages on, B gives image 1. An unlisted
// value gives -1 for both.
void TdxDBTreeListImageColumn::GetValueIndexes(const String& value, Integer& imageIndex, Integer& descriptionIndex) {
  Integer i = IndexOfValue(value);
  // Set before the image index, because StrToInt throws on text that is not a number;
  // DoCustomDrawCell catches that and still uses this result.
  descriptionIndex = i >= 0 && i < FDescriptions->Count() ? i : -1;
  imageIndex = !FDefaultImages && i >= 0 && i < FImageIndexes->Count() ? StrToInt(FImageIndexes->Strings(i)) : i;
}

String TdxDBTreeListImageColumn::GetDescription(const String& value) {
  // A bad image index does not keep the description from showing.
  Integer i = IndexOfValue(value);
  // A value without a description is shown as it is.
  return i >= 0 && i < FDescriptions->Count() ? FDescriptions->Strings(i) : value;
}

void TdxDBTreeListImageColumn::DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected,
                                                bool focused, bool newItemRow, String& text, TColor& color,
                                                TFont* font, TAlignment& alignment, bool& done) {
  TdxDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                        alignment, done);
  if (done) return;
  DrawDropDownButton(canvas, rect, node, color);
  dxFillKindCell(this, canvas, rect, color);
  TCustomdxTreeListControl* tree = TreeList();
  // The text passed in is used only when there is no node to read the value from.
  const String value = tree && node ? tree->GetNodeString(node, GetIndex()) : text;
  Integer imageIndex = -1, descriptionIndex = -1;
  try {
    GetValueIndexes(value, imageIndex, descriptionIndex);
  } catch (const EConvertError&) {
    // A cell paints what it can; asking the mapping itself still reports it.
    imageIndex = -1;
  }
  // Without an image list the picture area is a square as high as the cell.
  const Integer w = FImages ? FImages->Width() : rect.Height();
  // Centres the picture area: in a cell 100 wide starting at 0, a 16 wide image gets Left 42.
  // Right is filled in below, once Left is final.
  TRect area{rect.Left + (rect.Width() - w) / 2, rect.Top, 0, rect.Bottom};
  // With a description the image moves to the left edge to make room for the text.
  if (FShowDescription) area.Left = rect.Left + 1;
  area.Right = area.Left + w;
  // The index comes from user-entered lists and may lie outside the image list; then no image is
  // drawn but the description still is.
  if (FImages && imageIndex >= 0 && imageIndex < FImages->Count())
    FImages->Draw(canvas, area.Left + (area.Width() - FImages->Width()) / 2,
                  area.Top + (area.Height() - FImages->Height()) / 2, imageIndex);
  if (FShowDescription) {
    const String shown = descriptionIndex >= 0 ? FDescriptions->Strings(descriptionIndex) : value;
    // With 16 wide images the box starts 18 from the cell's left edge, and the inset below makes
    // that 19, or 20 for multi-line text.
    TRect box{rect.Left + w + 2, rect.Top, rect.Right, rect.Bottom};
    InflateRect(&box, -1, -1);
    // Takes back the inset at the top, so the text box starts level with the cell.
    box.Top--;
    // DT_NOPREFIX keeps an ampersand in the data visible instead of turning it into an underline.
    UINT flags = DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (FS.MultiLineText) {
      box.Left++;
      flags |= DT_WORDBREAK;
    } else {
      // DT_VCENTER works only together with DT_SINGLELINE, so wrapped text starts at the top. The
      // column's alignment is applied to single lines only.
      flags |= DT_SINGLELINE | DT_VCENTER;
      flags |= Alignment() == taRightJustify ? DT_RIGHT : Alignment() == taCenter ? DT_CENTER : DT_LEFT;
    }
    dxDrawTransparentText(canvas, shown, box, flags);
  }
  done = true;
}

// Measures the description that would be shown, not the raw value passed in. With neither
// description nor image list the width is 0.
Integer TdxDBTreeListImageColumn::GetTextWidth(TCanvas* canvas, const String& text) {
  Integer width = FShowDescription ? canvas->TextWidth(GetDescription(text)) : 0;
  return FImages ? width + FImages->Width() : width;
}

// Rows must be at least as high as an image; 0 means that this column asks for nothing.
Integer TdxDBTreeListImageColumn::GetMinRowHeight(TCanvas*) { return FImages ? FImages->Height() : 0; }

void TdxDBTreeListImageColumn::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TdxDBTreeListImageColumn*>(source);
  // When the source is of another kind, the column saves and restores its own lists and images
  // around dxAssignKind, so they survive the change.
  TdxDBTreeListImageColumn* from = column ? column : this;
  // These are copies, not pointers, so the steps below work even when the lists read from are the
  // ones written to.
  TStringList indexes, values, descriptions;
  indexes.Assign(from->FImageIndexes);
  values.Assign(from->FValues);
  descriptions.Assign(from->FDescriptions);
  TCustomImageList* images = from->FImages;
  TCustomImageList* largeImages = from->FLargeImages;
  bool showDescription = from->FShowDescription, defaultImages = from->FDefaultImages;
  dxAssignKind(this, source, FS);
  FImageIndexes->Assign(&indexes);
  FValues->Assign(&values);
  FDescriptions->Assign(&descriptions);
  SetImages(images);
  SetLargeImages(largeImages);
  // Set directly, without the property setters.
  FShowDescription = showDescription;
  FDefaultImages = defaultImages;
  if (column) OnCloseUp = column->OnCloseUp;
}

void TdxDBTreeListImageColumn::RestoreDefaults() {
  // The lists, ShowDescription and DefaultImages stay.
  TdxDBTreeListDropDownColumn::RestoreDefaults();
  // Comes after the base call so that the minimum of the constructor has the last word.
  SetMinWidth(16);
  FS = Settings{};
}

TClass TdxDBTreeListImageColumn::GetEditorClass() { return TdxInplaceDBTreeListImageEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListImageEdit, p) {}

// The order is image indexes, values, descriptions; the getters below rely on these positions.
TdxInplaceDBTreeListImageEdit::TdxInplaceDBTreeListImageEdit(TComponent* owner)
    : TdxInplaceImageEdit(owner), FOwnLists{new TStringList(), new TStringList(), new TStringList()} {}

TdxInplaceDBTreeListImageEdit::~TdxInplaceDBTreeListImageEdit() {
  for (TStringList* list : FOwnLists) delete list;
}

bool TdxInplaceDBTreeListImageEdit::GetDefaultImages() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->DefaultImages() : TdxInplaceImageEdit::GetDefaultImages();
}

void TdxInplaceDBTreeListImageEdit::DoCloseUp(String& value, bool& accept) {
  // The handler gets the column as sender, with the chosen value and the accept flag to work on.
  if (TdxDBTreeListImageColumn* column = Column()) column->OnCloseUp(column, value, accept);
}

bool TdxInplaceDBTreeListImageEdit::GetShowDescription() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->ShowDescription() : TdxInplaceImageEdit::GetShowDescription();
}

TCustomImageList* TdxInplaceDBTreeListImageEdit::GetImages() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->Images() : TdxInplaceImageEdit::GetImages();
}

TCustomImageList* TdxInplaceDBTreeListImageEdit::GetLargeImages() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->LargeImages() : TdxInplaceImageEdit::GetLargeImages();
}

Integer TdxInplaceDBTreeListImageEdit::GetListWidth() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->ListWidth() : TdxInplaceImageEdit::GetListWidth();
}

// A non-numeric entry in ImageIndexes raises its conversion error here; only painting swallows it.
Integer TdxInplaceDBTreeListImageEdit::GetImageIndexByValue(const String& value) {
  Integer imageIndex = -1, descriptionIndex = -1;
  GetValueIndexes(value, imageIndex, descriptionIndex);
  return imageIndex;
}

void TdxInplaceDBTreeListImageEdit::GetValueIndexes(const String& value, Integer& imageIndex,
                                                    Integer& descriptionIndex) {
  if (TdxDBTreeListImageColumn* column = Column()) column->GetValueIndexes(value, imageIndex, descriptionIndex);
  else TdxInplaceImageEdit::GetValueIndexes(value, imageIndex, descriptionIndex);
}

TStrings* TdxInplaceDBTreeListImageEdit::GetImageIndexes() {
  TdxDBTreeListImageColumn* column = Column();
  // The editor's own list stands in when there is no column, so callers get a usable list either
  // way.
  return column ? column->ImageIndexes() : FOwnLists[0];
}

TStrings* TdxInplaceDBTreeListImageEdit::GetValues() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->Values() : FOwnLists[1];
}

TStrings* TdxInplaceDBTreeListImageEdit::GetDescriptions() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->Descriptions() : FOwnLists[2];
}

Integer TdxInplaceDBTreeListImageEdit::GetDropDownRows() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->DropDownRows() : TdxInplaceImageEdit::GetDropDownRows();
}

bool TdxInplaceDBTreeListImageEdit::GetMultiLineText() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->MultiLineText() : TdxInplaceImageEdit::GetMultiLineText();
}

TdxPopupBorder TdxInplaceDBTreeListImageEdit::GetPopupBorder() {
  TdxDBTreeListImageColumn* column = Column();
  return column ? column->PopupBorder() : TdxInplaceImageEdit::GetPopupBorder();
}

bool TdxInplaceDBTreeListImageEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceImageEdit::GetReadOnly(), Column()); }
