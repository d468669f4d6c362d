object frPrintForm: TfrPrintForm
  Left = 200
  Top = 120
  ActiveControl = E1
  BorderStyle = bsDialog
  ClientWidth = 418
  ClientHeight = 248
  Color = clBtnFace
  Position = poScreenCenter
  OnClose = FormClose
  object GroupBox1: TGroupBox
    Left = 8
    Top = 4
    Width = 402
    Height = 53
    TabOrder = 0
    object Label4: TLabel
      Left = 12
      Top = 24
      Width = 40
      Height = 13
      FocusControl = CB1
    end
    object Image1: TImage
      Left = 372
      Top = 2
      Width = 16
      Height = 16
      Visible = False
    end
    object CB1: TComboBox
      Left = 56
      Top = 20
      Width = 253
      Height = 22
      Style = csOwnerDrawFixed
      ItemHeight = 16
      TabOrder = 0
      OnClick = CB1Click
      OnDrawItem = CB1DrawItem
    end
    object PropButton: TButton
      Left = 316
      Top = 19
      Width = 77
      Height = 25
      TabOrder = 1
      OnClick = PropButtonClick
    end
  end
  object GroupBox2: TGroupBox
    Left = 8
    Top = 62
    Width = 225
    Height = 141
    TabOrder = 1
    object RB1: TRadioButton
      Left = 12
      Top = 20
      Width = 200
      Height = 17
      Checked = True
      TabOrder = 0
      TabStop = True
    end
    object RB2: TRadioButton
      Left = 12
      Top = 42
      Width = 200
      Height = 17
      TabOrder = 1
    end
    object RB3: TRadioButton
      Left = 12
      Top = 66
      Width = 60
      Height = 17
      TabOrder = 2
      OnClick = RB3Click
    end
    object E2: TEdit
      Left = 76
      Top = 64
      Width = 137
      Height = 21
      TabOrder = 3
      OnEnter = E2Enter
    end
    object Label2: TLabel
      Left = 12
      Top = 92
      Width = 201
      Height = 41
      AutoSize = False
      WordWrap = True
    end
  end
  object GroupBox3: TGroupBox
    Left = 240
    Top = 62
    Width = 170
    Height = 141
    TabOrder = 2
    object Label1: TLabel
      Left = 12
      Top = 24
      Width = 96
      Height = 13
      FocusControl = E1
    end
    object E1: TEdit
      Left = 112
      Top = 20
      Width = 33
      Height = 21
      TabOrder = 0
      Text = '1'
    end
    object Panel1: TPanel
      Left = 145
      Top = 20
      Width = 13
      Height = 21
      BevelOuter = bvNone
      TabOrder = 1
      object frSpeedButton1: TfrSpeedButton
        Left = 0
        Top = 0
        Width = 13
        Height = 10
        OnClick = frSpeedButton1Click
      end
      object frSpeedButton2: TfrSpeedButton
        Left = 0
        Top = 10
        Width = 13
        Height = 11
        OnClick = frSpeedButton2Click
      end
    end
    object CollateImg: TImage
      Left = 12
      Top = 56
      Width = 76
      Height = 44
    end
    object NonCollateImg: TImage
      Left = 12
      Top = 56
      Width = 76
      Height = 44
      Visible = False
    end
    object CollateCB: TCheckBox
      Left = 96
      Top = 70
      Width = 15
      Height = 17
      Checked = True
      State = cbChecked
      TabOrder = 2
      OnClick = CollateCBClick
    end
    object Label3: TLabel
      Left = 114
      Top = 71
      Width = 48
      Height = 26
      AutoSize = False
      WordWrap = True
      OnClick = Label3Click
      OnDblClick = Label3Click
    end
  end
  object Label5: TLabel
    Left = 12
    Top = 220
    Width = 24
    Height = 13
    FocusControl = CB2
  end
  object CB2: TComboBox
    Left = 48
    Top = 216
    Width = 141
    Height = 21
    Style = csDropDownList
    TabOrder = 3
  end
  object Button1: TButton
    Left = 254
    Top = 214
    Width = 75
    Height = 25
    Default = True
    ModalResult = 1
    TabOrder = 4
  end
  object Button2: TButton
    Left = 335
    Top = 214
    Width = 75
    Height = 25
    Cancel = True
    ModalResult = 2
    TabOrder = 5
  end
  object PrinterSetupDialog1: TPrinterSetupDialog
    Left = 4
    Top = 220
  end
end
