object VekSQLQBAboutForm: TVekSQLQBAboutForm
  Left = 300
  Top = 200
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'About'
  Height = 140
  Width = 260
  Color = clBtnFace
  Position = poScreenCenter
  object Label1: TLabel
    Left = 24
    Top = 24
    Caption = 'Vek SQL Builder'
    Font.Height = -16
    Font.Style = [fsBold]
    ParentFont = False
  end
  object btnOK: TButton
    Left = 88
    Top = 68
    Width = 75
    Height = 25
    Caption = 'Ok'
    Default = True
    ModalResult = 1
    TabOrder = 0
  end
end
