object frmFilter: TfrmFilter
  Left = 420
  Top = 300
  Width = 477
  Height = 234
  BorderIcons = [biSystemMenu]
  BorderStyle = bsSizeable
  Caption = 'Set Filter'
  Color = clBtnFace
  Position = poScreenCenter
  OnActivate = FormActivate
  OnClose = FormClose
  object GroupBox1: TGroupBox
    Left = 0
    Top = 0
    Width = 469
    Height = 58
    Align = alTop
    Caption = 'Filter Settings'
    TabOrder = 0
    object Label1: TLabel
      Left = 8
      Top = 17
      Width = 55
      Height = 13
      Caption = 'Field Name'
    end
    object Label2: TLabel
      Left = 168
      Top = 17
      Width = 47
      Height = 13
      Caption = 'Condition'
    end
    object Label3: TLabel
      Left = 288
      Top = 17
      Width = 27
      Height = 13
      Caption = 'Value'
    end
    object cbFldName: TComboBox
      Left = 8
      Top = 31
      Width = 153
      Height = 21
      Sorted = True
      TabOrder = 0
    end
    object cbCondition: TComboBox
      Left = 168
      Top = 31
      Width = 113
      Height = 21
      Items.Strings = (
        '='
        '>'
        '>='
        '<'
        '<='
        '<>'
        'LIKE'
        'IS NULL'
        'IS NOT NULL')
      TabOrder = 1
    end
    object edValue: TEdit
      Left = 288
      Top = 31
      Width = 173
      Height = 21
      TabOrder = 2
    end
  end
  object ToolBar1: TToolBar
    Left = 0
    Top = 58
    Width = 469
    Height = 32
    ButtonHeight = 28
    ButtonWidth = 28
    Images = ImageList1
    ShowHint = True
    TabOrder = 1
    object sBtnClear: TToolButton
      Left = 0
      Top = 2
      Hint = 'Clear Filter'
      ImageIndex = 0
      OnClick = sBtnClearClick
    end
    object sBtnAdd: TToolButton
      Left = 28
      Top = 2
      Hint = 'Add Condition'
      ImageIndex = 1
      OnClick = sBtnAddClick
    end
    object sBtnRemove: TToolButton
      Left = 56
      Top = 2
      Hint = 'Remove Condition'
      ImageIndex = 2
      OnClick = sBtnRemoveClick
    end
    object sBtnFilter: TToolButton
      Left = 84
      Top = 2
      Hint = 'Set Filter'
      ImageIndex = 3
      OnClick = sBtnFilterClick
    end
  end
  object sgFilter: TStringGrid
    Left = 0
    Top = 90
    Width = 469
    Height = 123
    Align = alClient
    Color = clInfoBk
    ColCount = 2
    DefaultRowHeight = 18
    FixedCols = 0
    FixedRows = 0
    RowCount = 1
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect]
    TabOrder = 2
  end
  object ImageList1: TImageList
  end
end
