object InputLineForm: TInputLineForm
  Left = 280
  Top = 220
  ActiveControl = PropEdit
  BorderStyle = bsDialog
  Caption = 'Go to line Number'
  ClientHeight = 101
  ClientWidth = 290
  Color = clBtnFace
  Position = poScreenCenter
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 290
    Height = 60
    Align = alClient
    BevelOuter = bvNone
    Caption = ''
    TabOrder = 0
    object InputLabel: TLabel
      Left = 10
      Top = 10
      Width = 120
      Height = 13
      Caption = '&Enter new line number:'
      FocusControl = PropEdit
    end
    object PropEdit: TEdit
      Left = 10
      Top = 28
      Width = 270
      Height = 21
      TabOrder = 0
    end
  end
  object Panel2: TPanel
    Left = 0
    Top = 60
    Width = 290
    Height = 41
    Align = alBottom
    BevelOuter = bvNone
    Caption = ''
    TabOrder = 1
    object OkBut: TButton
      Left = 46
      Top = 8
      Width = 75
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
    end
    object CancelBut: TButton
      Left = 127
      Top = 8
      Width = 75
      Height = 25
      Cancel = True
      Caption = 'Cancel'
      ModalResult = 2
      TabOrder = 1
    end
    object HelpBut: TButton
      Left = 208
      Top = 8
      Width = 75
      Height = 25
      Caption = '&Help'
      TabOrder = 2
    end
  end
end
