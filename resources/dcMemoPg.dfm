object MemoPrintForm: TMemoPrintForm
  Left = 240
  Top = 160
  BorderStyle = bsDialog
  Caption = 'Print'
  ClientHeight = 257
  ClientWidth = 425
  Color = clBtnFace
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object gbxPrintDestination: TGroupBox
    Left = 8
    Top = 8
    Width = 409
    Height = 66
    Caption = 'File To Print:'
    TabOrder = 0
    object lblFileName: TLabel
      Left = 12
      Top = 20
      Width = 385
      Height = 13
      AutoSize = False
      Caption = ''
    end
    object PrintSelCheck: TCheckBox
      Left = 12
      Top = 40
      Width = 200
      Height = 17
      Caption = '&Print selected block'
      TabOrder = 0
      OnClick = PrintSelCheckChange
    end
  end
  object gbxOptions: TGroupBox
    Left = 8
    Top = 82
    Width = 409
    Height = 126
    Caption = 'Options:'
    TabOrder = 1
    object HeaderCheck: TCheckBox
      Left = 12
      Top = 20
      Width = 180
      Height = 17
      Caption = 'Header/page &number'
      TabOrder = 0
    end
    object LineNumbersCheck: TCheckBox
      Left = 12
      Top = 44
      Width = 180
      Height = 17
      Caption = '&Line numbers'
      TabOrder = 1
    end
    object SyntaxPrintCheck: TCheckBox
      Left = 12
      Top = 68
      Width = 180
      Height = 17
      Caption = '&Syntax print'
      TabOrder = 2
    end
    object UseColorCheck: TCheckBox
      Left = 12
      Top = 92
      Width = 180
      Height = 17
      Caption = 'Use &color'
      TabOrder = 3
    end
    object WrapLinesCheck: TCheckBox
      Left = 212
      Top = 20
      Width = 185
      Height = 17
      Caption = '&Wrap lines'
      TabOrder = 4
    end
    object ShowPrintProgress: TCheckBox
      Left = 212
      Top = 44
      Width = 185
      Height = 17
      Caption = 'Show &print progress'
      TabOrder = 5
    end
    object lblLeftMargin: TLabel
      Left = 212
      Top = 72
      Width = 70
      Height = 13
      Caption = 'Left &margin:'
      Enabled = False
      FocusControl = LeftMarginEdit
    end
    object LeftMarginEdit: TEdit
      Left = 292
      Top = 68
      Width = 60
      Height = 21
      Enabled = False
      TabOrder = 6
    end
  end
  object Panel1: TPanel
    Left = 0
    Top = 216
    Width = 425
    Height = 41
    Align = alBottom
    BevelOuter = bvNone
    Caption = ''
    TabOrder = 2
    object SetupButton: TButton
      Left = 8
      Top = 8
      Width = 75
      Height = 25
      Caption = 'Se&tup...'
      TabOrder = 0
      OnClick = SetupButtonClick
    end
    object OkButton: TButton
      Left = 180
      Top = 8
      Width = 75
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 1
      OnClick = OkButtonClick
    end
    object CancelButton: TButton
      Left = 261
      Top = 8
      Width = 75
      Height = 25
      Cancel = True
      Caption = 'Cancel'
      ModalResult = 2
      TabOrder = 2
    end
    object HelpButton: TButton
      Left = 342
      Top = 8
      Width = 75
      Height = 25
      Caption = '&Help'
      TabOrder = 3
    end
  end
  object PrinterSetup: TPrinterSetupDialog
    Left = 380
    Top = 24
  end
end
