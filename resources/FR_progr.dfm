object frProgressForm: TfrProgressForm
  Left = 300
  Top = 200
  BorderIcons = []
  BorderStyle = bsDialog
  ClientWidth = 266
  ClientHeight = 90
  Color = clBtnFace
  Position = poScreenCenter
  object Label1: TLabel
    Left = 4
    Top = 10
    Width = 258
    Height = 13
    Alignment = taCenter
    AutoSize = False
    Caption = '1'
  end
  object Label2: TLabel
    Left = 4
    Top = 30
    Width = 258
    Height = 13
    Alignment = taCenter
    AutoSize = False
  end
  object Button1: TButton
    Left = 96
    Top = 56
    Width = 75
    Height = 25
    Cancel = True
    ModalResult = 2
    TabOrder = 0
    OnClick = Button1Click
  end
end
