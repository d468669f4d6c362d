object MemoPrintProgress: TMemoPrintProgress
  Left = 260
  Top = 200
  BorderStyle = bsDialog
  Caption = 'Printing Status'
  ClientHeight = 134
  ClientWidth = 356
  Color = clBtnFace
  Position = poScreenCenter
  OnCreate = FormCreate
  object btnCancel: TButton
    Left = 140
    Top = 101
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 0
  end
  object pnlInfo: TPanel
    Left = 8
    Top = 8
    Width = 340
    Height = 85
    BevelOuter = bvLowered
    BorderWidth = 5
    Caption = ''
    TabOrder = 1
    object lblPrinter: TLabel
      Left = 1
      Top = 1
      Width = 338
      Height = 17
      Align = alTop
      AutoSize = False
      Caption = 'Searching printers ...'
      WordWrap = True
    end
    object lblFileName: TLabel
      Left = 1
      Top = 18
      Width = 338
      Height = 17
      Align = alTop
      AutoSize = False
      Caption = ''
      WordWrap = True
    end
    object lblProgress: TLabel
      Left = 1
      Top = 35
      Width = 338
      Height = 17
      Align = alTop
      AutoSize = False
      Caption = 'Printing pages:    calculation ...'
      WordWrap = True
    end
    object ProgressBar: TProgressBar
      Left = 8
      Top = 62
      Width = 324
      Height = 16
      TabOrder = 0
    end
  end
end
