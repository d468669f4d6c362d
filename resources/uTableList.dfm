object frmDeleteTable: TfrmDeleteTable
  Left = 300
  Top = 150
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Delete Table'
  Height = 300
  Width = 260
  Color = clBtnFace
  Position = poScreenCenter
  object clbTables: TCheckListBox
    Left = 8
    Top = 8
    Width = 236
    Height = 212
    ItemHeight = 16
    TabOrder = 0
  end
  object btnCancel: TButton
    Left = 88
    Top = 232
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 1
  end
  object btnOK: TButton
    Left = 169
    Top = 232
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
end
