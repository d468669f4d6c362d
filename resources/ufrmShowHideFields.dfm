object frmShowHideFields: TfrmShowHideFields
  Left = 380
  Top = 220
  Width = 300
  Height = 360
  BorderIcons = [biSystemMenu]
  Caption = 'Show/Hide Fields'
  Color = clBtnFace
  Position = poScreenCenter
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 292
    Height = 28
    Align = alTop
    Caption = 'Show or Hide Returned Fields'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 0
  end
  object clbShowHide: TCheckListBox
    Left = 6
    Top = 34
    Width = 150
    Height = 250
    TabOrder = 1
  end
  object Memo1: TMemo
    Left = 164
    Top = 34
    Width = 120
    Height = 250
    Color = clInfoBk
    Lines.Strings = (
      'Check the fields the data window shows; '
      'the others are hidden.'
      ''
      'With none checked, every field shows.'
      ''
      'Post the node to keep the choice.')
    ReadOnly = True
    TabOrder = 2
  end
  object btnCancel: TBitBtn
    Left = 108
    Top = 294
    Width = 84
    Height = 25
    Kind = bkCancel
    TabOrder = 3
  end
  object btnOK: TBitBtn
    Left = 200
    Top = 294
    Width = 84
    Height = 25
    Kind = bkOK
    TabOrder = 4
  end
end
