object frPreviewSearchForm: TfrPreviewSearchForm
  Left = 250
  Top = 180
  BorderStyle = bsDialog
  ClientWidth = 302
  ClientHeight = 150
  Color = clBtnFace
  Position = poScreenCenter
  OnActivate = FormActivate
  object Label1: TLabel
    Left = 8
    Top = 12
    Width = 80
    Height = 13
    FocusControl = Edit1
  end
  object Edit1: TEdit
    Left = 8
    Top = 28
    Width = 285
    Height = 21
    TabOrder = 0
  end
  object GroupBox1: TGroupBox
    Left = 8
    Top = 56
    Width = 137
    Height = 57
    TabOrder = 1
    object CB1: TCheckBox
      Left = 8
      Top = 24
      Width = 121
      Height = 17
      TabOrder = 0
    end
  end
  object GroupBox2: TGroupBox
    Left = 156
    Top = 56
    Width = 137
    Height = 57
    TabOrder = 2
    object RB1: TRadioButton
      Left = 8
      Top = 16
      Width = 121
      Height = 17
      Checked = True
      TabOrder = 0
      TabStop = True
    end
    object RB2: TRadioButton
      Left = 8
      Top = 34
      Width = 121
      Height = 17
      TabOrder = 1
    end
  end
  object Button1: TButton
    Left = 136
    Top = 120
    Width = 75
    Height = 25
    Default = True
    ModalResult = 1
    TabOrder = 3
  end
  object Button2: TButton
    Left = 218
    Top = 120
    Width = 75
    Height = 25
    Cancel = True
    ModalResult = 2
    TabOrder = 4
  end
end
