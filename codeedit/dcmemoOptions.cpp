// The global memo options: the look every memo with UseGlobalOptions takes.
#include "codeedit/dcmemo.h"

// ApplyGlobalOptions copies by these names, so a property renamed or added here must be matched in
// its list and in the memo's properties.
IMPLEMENT_CLASS(TMemoEnvOptions, p) {
  using O = TMemoEnvOptions;
  p.Prop("Options", &O::Options, &O::SetOptions);
  p.Prop("KeyMapping", &O::KeyMapping, &O::SetKeyMapping);
  p.Prop("MarginPos", &O::MarginPos, &O::SetMarginPos);
  p.Prop("GutterWidth", &O::GutterWidth, &O::SetGutterWidth);
  p.Prop("GutterBrush", &O::GutterBrush, &O::SetGutterBrush);
  p.Prop("MarginPen", &O::MarginPen, &O::SetMarginPen);
  p.Prop("LineSeparator", &O::LineSeparator, &O::SetLineSeparator);
  p.Prop("LineHighlight", &O::LineHighlight, &O::SetLineHighlight);
  p.Prop("Font", &O::Font, &O::SetFont);
  p.Prop("TextStyles", &O::TextStyles, &O::SetTextStyles);
  p.Prop("Color", &O::Color, &O::SetColor).Idents(ColorIdentToInt, ColorIntToIdent);
}

// Only creates the parts. Their values and change handlers are set in SetDefaults.
TMemoEnvOptions::TMemoEnvOptions()
    : FGutterBrush(new TBrush),
      FMarginPen(new TPen),
      FLineSeparator(new TLineSeparator),
      FLineHighlight(new TLineHighlight),
      FFont(new TMemoFont(this)),
      FTextStyles(new TTextStyles(this)) {}

TMemoEnvOptions::~TMemoEnvOptions() {
  // All handlers are detached before the first delete, so no part can call PartChanged while
  // others are already gone.
  for (TGraphicsObject* o : std::initializer_list<TGraphicsObject*>{FGutterBrush, FMarginPen, FFont}) o->OnChange = nullptr;
  FLineSeparator->OnChange = nullptr;
  FLineHighlight->OnChange = nullptr;
  FTextStyles->OnChange = nullptr;
  delete FTextStyles;
  delete FFont;
  delete FLineHighlight;
  delete FLineSeparator;
  delete FMarginPen;
  delete FGutterBrush;
}

void TMemoEnvOptions::SetDefaults() {
  // Holds back Changed while the values are set one by one. This matters when defaults are set
  // again, since the parts then already have their handlers.
  FSettingDefaults = 1;
  FMarginPos = 80;
  FGutterWidth = 32;
  FOptions = TMemoOptions{moDrawMargin, moDrawGutter, moThumbTracking, moColorSyntax};
  FKeyMapping = SDefaultKeyMapping;
  FGutterBrush->SetColor(clBtnFace);
  FGutterBrush->SetStyle(bsSolid);
  FMarginPen->SetWidth(1);
  FMarginPen->SetStyle(psSolid);
  FMarginPen->SetColor(clGrayText);
  // The separator and the line highlight copy the margin pen and gutter brush, so those must have
  // their final values by now.
  FLineSeparator->Pen()->Assign(FMarginPen);
  FLineSeparator->SetOptions(TSeparatorOptions());
  FLineHighlight->Pen()->Assign(FMarginPen);
  FLineHighlight->Brush()->Assign(FGutterBrush);
  FLineHighlight->SetVisible(false);
  FFont->SetName("Courier New");
  FFont->SetSize(10);
  FFont->SetColor(clBlack);
  FColor = clWindow;
  TNotifyEvent changed(this, &TMemoEnvOptions::PartChanged);
  FGutterBrush->OnChange = changed;
  FMarginPen->OnChange = changed;
  FFont->OnChange = changed;
  FLineSeparator->OnChange = changed;
  FLineHighlight->OnChange = changed;
  FTextStyles->SetDefaults();
  FTextStyles->OnChange = changed;
  FSettingDefaults = 0;
}

// Receives changes made inside a part, such as a new pen colour, which pass through no setter of
// this class.
void TMemoEnvOptions::PartChanged(TObject*) {
  if (!FSettingDefaults) Changed();
}

// Pushes the whole set to each listed memo that uses the global options. Nothing goes out while
// the object is locked or the defaults are being set.
void TMemoEnvOptions::Changed() {
  if (IsLocked() || FSettingDefaults) return;
  TList* memos = TCustomDCMemo::MemoList();
  for (Integer i = 0; i < memos->Count(); i++) {
    auto* m = static_cast<TCustomDCMemo*>(memos->Items(i));
    if (m->UseGlobalOptions()) ApplyGlobalOptions(m);
  }
}

void TMemoEnvOptions::SetOptions(TMemoOptions Value) {
  // Setting an equal value stops here, which spares every memo a full reapply. The other plain
  // setters do the same.
  if (Value == FOptions) return;
  FOptions = Value;
  Changed();
}

void TMemoEnvOptions::SetKeyMapping(const String& Value) {
  if (Value == FKeyMapping) return;
  FKeyMapping = Value;
  Changed();
}

void TMemoEnvOptions::SetMarginPos(Integer Value) {
  if (Value == FMarginPos) return;
  FMarginPos = Value;
  Changed();
}

void TMemoEnvOptions::SetGutterWidth(Integer Value) {
  if (Value == FGutterWidth) return;
  FGutterWidth = Value;
  Changed();
}

void TMemoEnvOptions::SetMarginPen(TPen* Value) {
  // No call to Changed is needed, since the pen's own OnChange reports the assignment.
  FMarginPen->Assign(Value);
  // The margin line is at most 2 wide: a pen of width 5 ends up as 2, while 1 stays as it is.
  if (FMarginPen->Width() > 2) FMarginPen->SetWidth(2);
}

void TMemoEnvOptions::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

TMemoEnvOptions* GetMemoEnvOptions() {
  return static_cast<TMemoEnvOptions*>(GetOptionsInstance(TMemoEnvOptions::StaticClass()));
}

// Overwrites the memo's own values for all the listed properties, whether or not it has
// UseGlobalOptions set; Changed makes that test before calling.
void ApplyGlobalOptions(TCustomDCMemo* Memo) {
  CopyPropsByName(GetMemoEnvOptions(), Memo,
                  "KeyMapping,Options,MarginPos,GutterWidth,GutterBrush,MarginPen,LineSeparator,LineHighlight,Font,"
                  "Color,TextStyles");
  // Comes after the copy so that the styles are refreshed from the memo's new settings, not the
  // old ones.
  Memo->TextStyles()->RefreshFromMemo();
}
