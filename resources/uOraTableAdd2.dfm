object frmOraAddTable: TfrmOraAddTable
  Left = 300
  Top = 150
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Add Table'
  Height = 372
  Width = 284
  Color = clBtnFace
  Position = poScreenCenter
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 276
    Height = 36
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object Label1: TLabel
      Left = 8
      Top = 11
      Caption = 'Schema'
    end
    object cbSchema: TComboBox
      Left = 56
      Top = 7
      Width = 210
      Height = 21
      Style = csDropDownList
      TabOrder = 0
      OnChange = cbSchemaChange
    end
  end
  object PageControl1: TPageControl
    Left = 0
    Top = 36
    Width = 276
    Height = 262
    ActivePage = tsTables
    Align = alTop
    TabOrder = 1
    object tsTables: TTabSheet
      Caption = 'Tables'
      object clbTableList: TCheckListBox
        Left = 0
        Top = 0
        Width = 268
        Height = 234
        Align = alClient
        ItemHeight = 16
        TabOrder = 0
      end
    end
    object tsViews: TTabSheet
      Caption = 'Views'
      object clbViewList: TCheckListBox
        Left = 0
        Top = 0
        Width = 268
        Height = 234
        Align = alClient
        ItemHeight = 16
        TabOrder = 0
      end
    end
    object tsDefinedViews: TTabSheet
      Caption = 'Defined Views'
      object clbDefinedViewList: TCheckListBox
        Left = 0
        Top = 0
        Width = 268
        Height = 234
        Align = alClient
        ItemHeight = 16
        TabOrder = 0
      end
    end
  end
  object btnCancel: TButton
    Left = 110
    Top = 308
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 2
  end
  object btnOK: TButton
    Left = 192
    Top = 308
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 3
  end
end
