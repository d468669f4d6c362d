object frmValueList: TfrmValueList
  Left = 400
  Top = 260
  Width = 214
  Height = 280
  BorderIcons = [biSystemMenu]
  Caption = 'frmValueList'
  Color = clBtnFace
  Position = poScreenCenter
  object ListBox1: TListBox
    Left = 4
    Top = 4
    Width = 198
    Height = 206
    Color = clInfoBk
    Font.Color = clNavy
    ParentFont = False
    TabOrder = 0
    OnDblClick = ListBox1DblClick
  end
  object btnCancel: TBitBtn
    Left = 8
    Top = 218
    Width = 90
    Height = 25
    Kind = bkCancel
    TabOrder = 1
  end
  object btnOK: TBitBtn
    Left = 108
    Top = 218
    Width = 90
    Height = 25
    Kind = bkOK
    TabOrder = 2
  end
end
