object frmNewNode: TfrmNewNode
  Left = 260
  Top = 180
  Width = 696
  Height = 378
  BorderIcons = [biSystemMenu]
  Caption = 'New Node'
  Color = clBtnFace
  Position = poScreenCenter
  ShowHint = True
  object GroupBox1: TGroupBox
    Left = 6
    Top = 4
    Width = 676
    Height = 70
    Caption = 'Node Identification'
    TabOrder = 0
    object Label1: TLabel
      Left = 10
      Top = 20
      Width = 53
      Height = 13
      Caption = 'Description'
      FocusControl = edNodeName
    end
    object Label2: TLabel
      Left = 336
      Top = 20
      Width = 60
      Height = 13
      Caption = 'Group Name'
      FocusControl = edGroupName
    end
    object Label3: TLabel
      Left = 10
      Top = 46
      Width = 72
      Height = 13
      Caption = 'Security Group'
      FocusControl = edUGroup
    end
    object Label4: TLabel
      Left = 336
      Top = 46
      Width = 59
      Height = 13
      Caption = 'Image Index'
      FocusControl = edImgIndex
    end
    object edNodeName: TEdit
      Left = 92
      Top = 16
      Width = 230
      Height = 21
      MaxLength = 50
      TabOrder = 0
    end
    object edGroupName: TEdit
      Left = 410
      Top = 16
      Width = 120
      Height = 21
      CharCase = ecUpperCase
      MaxLength = 15
      TabOrder = 1
    end
    object edUGroup: TEdit
      Left = 92
      Top = 42
      Width = 60
      Height = 21
      CharCase = ecUpperCase
      TabOrder = 2
    end
    object edImgIndex: TEdit
      Left = 410
      Top = 42
      Width = 44
      Height = 21
      TabOrder = 3
      Text = '0'
    end
    object UpDown1: TUpDown
      Left = 454
      Top = 42
      Width = 15
      Height = 21
      Associate = edImgIndex
      Min = 0
      Max = 15
      Position = 0
      TabOrder = 4
    end
  end
  object GroupBox2: TGroupBox
    Left = 6
    Top = 78
    Width = 676
    Height = 234
    Caption = 'SQL to Execute at this Node'
    TabOrder = 1
    object moSQLText: TDCMemo
      Left = 2
      Top = 15
      Width = 672
      Height = 217
      Align = alClient
      Font.Height = -13
      Font.Name = 'Courier New'
      Options = [moDrawGutter, moThumbTracking, moColorSyntax, moLineNumbers, moLineNumbersOnGutter]
      TabOrder = 0
    end
  end
  object ToolBar1: TToolBar
    Left = 8
    Top = 318
    Width = 30
    Height = 26
    Align = alNone
    Flat = True
    Images = ImageList1
    TabOrder = 2
    object ToolButton1: TToolButton
      Left = 0
      Top = 0
      Hint = 'Build Query'
      ImageIndex = 8
      OnClick = ToolButton1Click
    end
  end
  object btnCancel: TBitBtn
    Left = 504
    Top = 318
    Width = 84
    Height = 25
    Kind = bkCancel
    TabOrder = 3
  end
  object btnOK: TBitBtn
    Left = 596
    Top = 318
    Width = 84
    Height = 25
    Kind = bkOK
    TabOrder = 4
  end
  object ImageList1: TImageList
  end
end
