object frmVekORAQBSQLink: TfrmVekORAQBSQLink
  Left = 300
  Top = 200
  BorderIcons = [biSystemMenu]
  BorderStyle = bsSingle
  Caption = 'Vek SQL Builder Link Options'
  ClientHeight = 233
  ClientWidth = 386
  Color = clBtnFace
  Position = poScreenCenter
  object Label1: TLabel
    Left = 12
    Top = 12
    Caption = 'Table 1'
  end
  object Label2: TLabel
    Left = 12
    Top = 32
    Caption = 'Column 1'
  end
  object Label3: TLabel
    Left = 200
    Top = 12
    Caption = 'Table 2'
  end
  object Label4: TLabel
    Left = 200
    Top = 32
    Caption = 'Column 2'
  end
  object txtTable1: TLabel
    Left = 64
    Top = 12
    Font.Style = [fsBold]
    ParentFont = False
    Caption = 'Table 1'
  end
  object txtCol1: TLabel
    Left = 64
    Top = 32
    Font.Style = [fsBold]
    ParentFont = False
    Caption = 'Column 1'
  end
  object txtTable2: TLabel
    Left = 252
    Top = 12
    Font.Style = [fsBold]
    ParentFont = False
    Caption = 'Table 2'
  end
  object txtCol2: TLabel
    Left = 252
    Top = 32
    Font.Style = [fsBold]
    ParentFont = False
    Caption = 'Column 2'
  end
  object RadioOpt: TRadioGroup
    Left = 12
    Top = 56
    Width = 177
    Height = 130
    Caption = 'Join Operator'
    Items.Strings = (
      '='
      '<'
      '>'
      '<='
      '>='
      '<>')
    ItemIndex = 0
    TabOrder = 0
  end
  object RadioType: TRadioGroup
    Left = 200
    Top = 56
    Width = 174
    Height = 130
    Caption = 'Join Type'
    Items.Strings = (
      'Inner'
      'Left Outer'
      'Right Outer'
      'Full Outer')
    ItemIndex = 0
    TabOrder = 1
  end
  object btnOK: TButton
    Left = 206
    Top = 198
    Width = 80
    Height = 25
    Caption = '&Ok'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object btnCancel: TButton
    Left = 294
    Top = 198
    Width = 80
    Height = 25
    Cancel = True
    Caption = '&Cancel'
    ModalResult = 2
    TabOrder = 3
  end
end
