// The designer's options: grid, units, drawing and page position on the
// first page (loaded and applied by the designer), the editors' fonts on the
// second (kept in the registry by the dialog itself).
#pragma once

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// An editor's font size from the text the options store; 10 when the text is no size an editor can show.
Integer frEditorFontSize(const String& Text);

class TfrDesOptionsForm : public TForm {
  DECLARE_CLASS(TfrDesOptionsForm, TForm)
  explicit TfrDesOptionsForm(TComponent* owner);

  TPageControl* PageControl1 = nullptr;
  TTabSheet *Tab1 = nullptr, *Tab2 = nullptr;
  TGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
            *GroupBox5 = nullptr, *GroupBox6 = nullptr, *GroupBox7 = nullptr, *GroupBox8 = nullptr;
  TCheckBox *CB1 = nullptr, *CB2 = nullptr, *CB3 = nullptr, *CB4 = nullptr, *CB5 = nullptr, *CB6 = nullptr;
  TRadioButton *RB1 = nullptr, *RB2 = nullptr, *RB3 = nullptr, *RB6 = nullptr, *RB7 = nullptr, *RB8 = nullptr,
               *RB9 = nullptr, *RB10 = nullptr, *RB11 = nullptr, *ERB1 = nullptr, *ERB2 = nullptr;
  TLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
  TComboBox *TextFontNameCB = nullptr, *TextFontSizeCB = nullptr, *ScriptFontNameCB = nullptr,
            *ScriptFontSizeCB = nullptr;
  TPanel *SampleTextPanel = nullptr, *SampleScriptPanel = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

  void ERBClick(TObject* Sender);
  void FontChange(TObject* Sender);

private:
  void Label1Click(TObject* Sender);
  void FormHide(TObject* Sender);
  // The registry section of the editor fonts: "Form\" and the designer window's name.
  static String FontSection();
};
