object frmInput: TfrmInput
  Left = 300
  Top = 200
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Enter'
  Height = 130
  Width = 300
  Color = clBtnFace
  Position = poScreenCenter
  object Label1: TLabel
    Left = 8
    Top = 12
    Caption = 'View Name'
  end
  object edInputText: TEdit
    Left = 8
    Top = 30
    Width = 276
    Height = 21
    TabOrder = 0
  end
  object btnOK: TButton
    Left = 128
    Top = 64
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object btnCancel: TButton
    Left = 209
    Top = 64
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 2
  end
end
