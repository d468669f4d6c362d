object ReplDialog: TReplDialog
  Left = 260
  Top = 180
  ActiveControl = SearText
  BorderStyle = bsDialog
  Caption = 'Replace Text'
  ClientHeight = 262
  ClientWidth = 366
  Color = clBtnFace
  Position = poScreenCenter
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  object LTexttFind: TLabel
    Left = 8
    Top = 12
    Width = 66
    Height = 13
    Caption = '&Text to find:'
    FocusControl = SearText
  end
  object LReplWith: TLabel
    Left = 8
    Top = 40
    Width = 72
    Height = 13
    Caption = '&Replace with:'
    FocusControl = ReplText
  end
  object SearText: TDCHistoryEditor
    Left = 90
    Top = 8
    Width = 268
    Height = 21
    TabOrder = 0
  end
  object ReplText: TDCHistoryEditor
    Left = 90
    Top = 36
    Width = 268
    Height = 21
    TabOrder = 1
  end
  object OptionsGroup: TGroupBox
    Left = 8
    Top = 64
    Width = 170
    Height = 98
    Caption = 'Options'
    TabOrder = 2
    object CaseSens: TCheckBox
      Left = 8
      Top = 16
      Width = 156
      Height = 17
      Caption = '&Case sensitive'
      TabOrder = 0
    end
    object WholeWord: TCheckBox
      Left = 8
      Top = 35
      Width = 156
      Height = 17
      Caption = '&Whole words only'
      TabOrder = 1
    end
    object RegExpr: TCheckBox
      Left = 8
      Top = 54
      Width = 156
      Height = 17
      Caption = 'Regular e&xpressions'
      TabOrder = 2
    end
    object PromptRepl: TCheckBox
      Left = 8
      Top = 73
      Width = 156
      Height = 17
      Caption = '&Prompt on replace'
      TabOrder = 3
    end
  end
  object DirectionGroup: TGroupBox
    Left = 186
    Top = 64
    Width = 172
    Height = 98
    Caption = 'Direction'
    TabOrder = 3
    object dirForward: TRadioButton
      Left = 8
      Top = 24
      Width = 156
      Height = 17
      Caption = 'Forwar&d'
      Checked = True
      TabOrder = 0
      TabStop = True
    end
    object dirBackward: TRadioButton
      Left = 8
      Top = 52
      Width = 156
      Height = 17
      Caption = '&Backward'
      TabOrder = 1
    end
  end
  object ScopeGroup: TRadioGroup
    Left = 8
    Top = 166
    Width = 170
    Height = 54
    Caption = 'Scope'
    ItemIndex = 0
    Items.Strings = (
      '&Global'
      '&Selected text')
    TabOrder = 4
  end
  object OriginGroup: TRadioGroup
    Left = 186
    Top = 166
    Width = 172
    Height = 54
    Caption = 'Origin'
    ItemIndex = 1
    Items.Strings = (
      '&From cursor'
      '&Entire scope')
    TabOrder = 5
  end
  object Panel1: TPanel
    Left = 0
    Top = 224
    Width = 366
    Height = 38
    Align = alBottom
    BevelOuter = bvNone
    Caption = ''
    TabOrder = 6
    object OKButton: TButton
      Left = 8
      Top = 6
      Width = 75
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
      OnClick = OKButtonClick
    end
    object ReplBut: TButton
      Left = 90
      Top = 6
      Width = 100
      Height = 25
      Caption = 'Replace &All'
      ModalResult = 8
      TabOrder = 1
      OnClick = ReplButClick
    end
    object CancelButton: TButton
      Left = 202
      Top = 6
      Width = 75
      Height = 25
      Cancel = True
      Caption = 'Cancel'
      ModalResult = 2
      TabOrder = 2
    end
    object HelpButton: TButton
      Left = 284
      Top = 6
      Width = 75
      Height = 25
      Caption = '&Help'
      TabOrder = 3
    end
  end
end
