/*
 * Builds the designer's options dialog and keeps the editor font settings in the registry. The
 * constructor creates the controls, loads the fonts from the section named by FontSection, then
 * calls ERBClick and FontChange so that enabled states and samples match. FormHide writes the same
 * values back when the dialog ends with OK. Font sizes pass through frEditorFontSize on loading,
 * sampling and saving. The options on the first page only get starting states here and are neither
 * loaded nor stored.
 */
#include "reportdesigner/FR_DsOpt.h"

#include "platform/Registry.h"
#include "report/FR_Class.h"
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/FR_DlgKit.h"

namespace {
// A font name box over the screen's fonts and a size box, with their labels.
void AddFontBoxes(TfrDesOptionsForm* F, TGroupBox* Box, TLabel*& NameLabel, const char* NameLabelName,
                  TComboBox*& Name, const char* NameName, TLabel*& SizeLabel, const char* SizeLabelName,
                  TComboBox*& Size, const char* SizeName, Integer Top) {
  // The control pointers are references to the form's members, so each call fills in one editor's
  // set. Top places the whole row, with labels 4 pixels lower to line up with the box text.
  NameLabel = frAddTitled<TLabel>(F, Box, NameLabelName, "Font name:", 10, Top + 4, 70, 14);
  Name = frAddControl<TComboBox>(F, Box, NameName, 80, Top, 150, 21);
  // This style lets the user type a name that is not in the list, so the text, not the selected
  // index, is what gets read and saved.
  Name->SetStyle(csDropDown);
  Name->SetSorted(true);
  // Without a Screen object the list stays empty, but a name can still be typed.
  if (Screen) Name->Items()->Assign(Screen->Fonts());
  SizeLabel = frAddTitled<TLabel>(F, Box, SizeLabelName, "Size:", 240, Top + 4, 30, 14);
  Size = frAddControl<TComboBox>(F, Box, SizeName, 272, Top, 50, 21);
  for (const char* S : {"8", "9", "10", "11", "12", "14"}) Size->Items()->Add(S);
  Size->SetText("10");
  NameLabel->SetFocusControl(Name);
  SizeLabel->SetFocusControl(Size);
  // Attached after the starting size is set. FontChange reads both pairs of boxes and both sample
  // panels, and while the first pair is being built the rest do not exist yet.
  Name->OnChange = TNotifyEvent(F, &TfrDesOptionsForm::FontChange);
  Size->OnChange = TNotifyEvent(F, &TfrDesOptionsForm::FontChange);
}

// Shows Name in a font box, chosen from its list when the screen has it.
void ShowFontName(TComboBox* C, const String& Name) {
  // IndexOf gives -1 for a font the screen lacks, which clears the selection. Setting the text
  // afterwards still shows the stored name, so saving does not lose it.
  C->SetItemIndex(C->Items()->IndexOf(Name));
  C->SetText(Name);
}
}  // namespace

// Both limits are accepted. A value outside them becomes the default rather than the nearest
// limit: " 12 " gives 12, while "abc", "3" and "300" all give 10.
Integer frEditorFontSize(const String& Text) {
  constexpr Integer Default = 10;
  // Smaller cannot be read, larger leaves no room for a line: a damaged value, not a choice.
  constexpr Integer Smallest = 4, Largest = 200;
  const Integer Size = StrToIntDef(Trim(Text), Default);
  return Size >= Smallest && Size <= Largest ? Size : Default;
}

IMPLEMENT_CLASS(TfrDesOptionsForm, p) {}

String TfrDesOptionsForm::FontSection() {
  // Loading and saving both use this, so they meet in the same section as long as the designer's
  // name stays the same. The fixed name serves when no designer exists.
  return "Form\\" + (frDesigner ? frDesigner->Name() : String("TfrDesignerForm"));
}

TfrDesOptionsForm::TfrDesOptionsForm(TComponent* owner) : TForm(owner) {
  SetName("frDesOptionsForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(372);
  SetClientHeight(318);
  SetCaption("Options");
  PageControl1 = frAddControl<TPageControl>(this, this, "PageControl1", 8, 8, 356, 270);
  // Tab sheets join through SetPageControl, which also gives them their place and size, so
  // frAddControl with its parent and bounds is not used.
  Tab1 = new TTabSheet(this);
  Tab1->SetName("Tab1");
  Tab1->SetPageControl(PageControl1);
  Tab1->SetCaption("Designer");
  Tab2 = new TTabSheet(this);
  Tab2->SetName("Tab2");
  Tab2->SetPageControl(PageControl1);
  Tab2->SetCaption("Editor");
  PageControl1->SetActivePage(Tab1);

  GroupBox1 = frAddTitled<TGroupBox>(this, Tab1, "GroupBox1", "Grid", 8, 4, 160, 62);
  CB1 = frAddTitled<TCheckBox>(this, GroupBox1, "CB1", "&Show grid", 10, 18, 140, 17);
  CB2 = frAddTitled<TCheckBox>(this, GroupBox1, "CB2", "Align to &grid", 10, 38, 140, 17);
  CB1->SetChecked(true);
  CB2->SetChecked(true);
  GroupBox4 = frAddTitled<TGroupBox>(this, Tab1, "GroupBox4", "Grid size", 8, 70, 160, 80);
  RB1 = frAddTitled<TRadioButton>(this, GroupBox4, "RB1", "&4 pixels", 10, 18, 140, 17);
  RB2 = frAddTitled<TRadioButton>(this, GroupBox4, "RB2", "&8 pixels", 10, 37, 140, 17);
  RB3 = frAddTitled<TRadioButton>(this, GroupBox4, "RB3", "&18 pixels (5mm)", 10, 56, 140, 17);
  // Radio buttons exclude one another within their parent, so each group box gets its own starting
  // choice.
  RB1->SetChecked(true);
  GroupBox3 = frAddTitled<TGroupBox>(this, Tab1, "GroupBox3", "Report units", 8, 154, 160, 80);
  RB6 = frAddTitled<TRadioButton>(this, GroupBox3, "RB6", "&Pixels", 10, 18, 140, 17);
  RB7 = frAddTitled<TRadioButton>(this, GroupBox3, "RB7", "&MM", 10, 37, 140, 17);
  RB8 = frAddTitled<TRadioButton>(this, GroupBox3, "RB8", "&Inches", 10, 56, 140, 17);
  RB6->SetChecked(true);
  GroupBox2 = frAddTitled<TGroupBox>(this, Tab1, "GroupBox2", "Drawing objects", 176, 4, 164, 62);
  // Has no caption of its own: Label1 beside it stands in for one, because the text needs two
  // lines.
  CB6 = frAddControl<TCheckBox>(this, GroupBox2, "CB6", 10, 18, 16, 17);
  Label1 = frAddTitled<TLabel>(this, GroupBox2, "Label1", "Show object &contents when moving or resizing", 28, 19,
                             130, 36);
  // Sized to its caption when made: two lines beside the box instead.
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  Label1->SetBounds(28, 19, 130, 36);
  Label1->SetFocusControl(CB6);
  Label1->OnClick = TNotifyEvent(this, &TfrDesOptionsForm::Label1Click);
  // The second of two quick clicks arrives as a double click. Without this handler, such a pair
  // would toggle the box once instead of twice.
  Label1->OnDblClick = TNotifyEvent(this, &TfrDesOptionsForm::Label1Click);
  GroupBox5 = frAddTitled<TGroupBox>(this, Tab1, "GroupBox5", "Other", 176, 70, 164, 80);
  CB3 = frAddTitled<TCheckBox>(this, GroupBox5, "CB3", "Colored &buttons", 10, 18, 148, 17);
  CB4 = frAddTitled<TCheckBox>(this, GroupBox5, "CB4", "&Editing after insert", 10, 37, 148, 17);
  CB5 = frAddTitled<TCheckBox>(this, GroupBox5, "CB5", "Show band &titles", 10, 56, 148, 17);
  CB3->SetChecked(true);
  GroupBox6 = frAddTitled<TGroupBox>(this, Tab1, "GroupBox6", "Page position", 176, 154, 164, 80);
  RB9 = frAddTitled<TRadioButton>(this, GroupBox6, "RB9", "Cente&r", 10, 18, 148, 17);
  RB10 = frAddTitled<TRadioButton>(this, GroupBox6, "RB10", "Le&ft", 10, 37, 148, 17);
  RB11 = frAddTitled<TRadioButton>(this, GroupBox6, "RB11", "Rig&ht", 10, 56, 148, 17);
  RB9->SetChecked(true);

  GroupBox7 = frAddTitled<TGroupBox>(this, Tab2, "GroupBox7", "Text editor", 8, 4, 332, 126);
  ERB1 = frAddTitled<TRadioButton>(this, GroupBox7, "ERB1", "&Use object's font settings", 10, 18, 300, 17);
  ERB2 = frAddTitled<TRadioButton>(this, GroupBox7, "ERB2", "Use &fixed setting:", 10, 38, 300, 17);
  // Both buttons share one handler, which reads the resulting state and does not care which was
  // clicked.
  ERB1->OnClick = TNotifyEvent(this, &TfrDesOptionsForm::ERBClick);
  ERB2->OnClick = TNotifyEvent(this, &TfrDesOptionsForm::ERBClick);
  AddFontBoxes(this, GroupBox7, Label2, "Label2", TextFontNameCB, "TextFontNameCB", Label3, "Label3",
               TextFontSizeCB, "TextFontSizeCB", 60);
  SampleTextPanel = frAddControl<TPanel>(this, GroupBox7, "SampleTextPanel", 10, 88, 312, 30);
  GroupBox8 = frAddTitled<TGroupBox>(this, Tab2, "GroupBox8", "Script editor", 8, 136, 332, 96);
  AddFontBoxes(this, GroupBox8, Label4, "Label4", ScriptFontNameCB, "ScriptFontNameCB", Label5, "Label5",
               ScriptFontSizeCB, "ScriptFontSizeCB", 20);
  SampleScriptPanel = frAddControl<TPanel>(this, GroupBox8, "SampleScriptPanel", 10, 52, 312, 34);
  for (TPanel* P : {SampleTextPanel, SampleScriptPanel}) {
    P->SetBevelOuter(bvLowered);
    P->SetCaption("AaBbYyZz");
  }

  // Loading waits until all boxes and panels exist, because changing a box's text may run
  // FontChange, which touches all of them.
  TRegIniFile R(frDesignerRegRoot);
  const String Section = FontSection();
  ShowFontName(TextFontNameCB, R.ReadString(Section, "TextFontName", "Arial"));
  // The stored text is turned into a usable number and back, so a damaged entry shows as "10".
  TextFontSizeCB->SetText(IntToStr(frEditorFontSize(R.ReadString(Section, "TextFontSize", "10"))));
  ShowFontName(ScriptFontNameCB, R.ReadString(Section, "ScriptFontName", "Courier New"));
  ScriptFontSizeCB->SetText(IntToStr(frEditorFontSize(R.ReadString(Section, "ScriptFontSize", "10"))));
  // A single stored flag drives both buttons. When it is absent, the object's own font is used.
  const bool UseObjectFont = R.ReadBool(Section, "UseDefaultFont", true);
  ERB1->SetChecked(UseObjectFont);
  ERB2->SetChecked(!UseObjectFont);
  // Called directly so the states are right even if the assignments above raised no events. Both
  // handlers ignore their sender, so nullptr will do.
  ERBClick(nullptr);
  FontChange(nullptr);

  frAddOkCancel(this, this, 209, 286, Button1, Button2);
  OnHide = TNotifyEvent(this, &TfrDesOptionsForm::FormHide);
}

void TfrDesOptionsForm::ERBClick(TObject*) {
  // Only the text editor's boxes depend on this choice; the script editor's stay enabled. Disabled
  // boxes keep their values, and FormHide still saves them.
  const bool Fixed = ERB2->Checked();
  for (TControl* C : std::initializer_list<TControl*>{Label2, TextFontNameCB, Label3, TextFontSizeCB})
    C->SetEnabled(Fixed);
}

void TfrDesOptionsForm::FontChange(TObject*) {
  // Both samples are refreshed whichever box changed, so no sender is needed. An editor added
  // later needs its panel and boxes listed here.
  const std::pair<TPanel*, std::pair<TComboBox*, TComboBox*>> Samples[] = {
      {SampleTextPanel, {TextFontNameCB, TextFontSizeCB}}, {SampleScriptPanel, {ScriptFontNameCB, ScriptFontSizeCB}}};
  for (auto& [Panel, Boxes] : Samples) {
    TFont* F = Panel->Font();
    F->SetCharset(TFontCharset(frCharset));
    F->SetName(Boxes.first->Text());
    // Runs while the user types: on the way to "12" the lone "1" is below the smallest size, so
    // the sample shows 10 until the second digit arrives.
    F->SetSize(frEditorFontSize(Boxes.second->Text()));
  }
}

// Clicking the label acts like clicking the check box it describes.
void TfrDesOptionsForm::Label1Click(TObject*) { CB6->SetChecked(!CB6->Checked()); }

void TfrDesOptionsForm::FormHide(TObject*) {
  // Hiding happens however the dialog is closed, so any result other than OK leaves the registry
  // untouched.
  if (ModalResult() != mrOk) return;
  TRegIniFile R(frDesignerRegRoot);
  const String Section = FontSection();
  R.WriteString(Section, "TextFontName", TextFontNameCB->Text());
  // The checked size is stored, not the typed text: "abc" in the box is saved as "10".
  R.WriteString(Section, "TextFontSize", IntToStr(frEditorFontSize(TextFontSizeCB->Text())));
  R.WriteString(Section, "ScriptFontName", ScriptFontNameCB->Text());
  R.WriteString(Section, "ScriptFontSize", IntToStr(frEditorFontSize(ScriptFontSizeCB->Text())));
  // ERB1 and ERB2 exclude each other, so this one value is enough for the constructor to restore
  // both.
  R.WriteBool(Section, "UseDefaultFont", ERB1->Checked());
}
