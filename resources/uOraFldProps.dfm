object frmOraFldProps: TfrmOraFldProps
  Left = 250
  Top = 150
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Field Properties'
  Height = 343
  Width = 548
  Color = clBtnFace
  Position = poScreenCenter
  object DCGroupBar1: TDCGroupBar
    Left = 0
    Top = 0
    Width = 540
    Height = 276
    Align = alTop
    ActiveGroupIndex = 0
    object grpDescriptions: TDCOutBarGroup
      Caption = 'Field Descriptions'
      Color = clBtnFace
      object Label1: TLabel
        Left = 8
        Top = 13
        Caption = 'Field Name'
      end
      object edFieldName: TEdit
        Left = 80
        Top = 10
        Width = 160
        Height = 21
        Color = 15794175
        Font.Color = clNavy
        ParentFont = False
        ReadOnly = True
        TabStop = False
        TabOrder = 0
      end
      object Label2: TLabel
        Left = 8
        Top = 39
        Caption = 'Table Name'
      end
      object edTableName: TEdit
        Left = 80
        Top = 36
        Width = 160
        Height = 21
        Color = 15794175
        Font.Color = clNavy
        ParentFont = False
        ReadOnly = True
        TabStop = False
        TabOrder = 1
      end
      object Label3: TLabel
        Left = 8
        Top = 65
        Caption = 'Table Alias'
      end
      object edTableAlias: TEdit
        Left = 80
        Top = 62
        Width = 160
        Height = 21
        Color = 15794175
        Font.Color = clNavy
        ParentFont = False
        ReadOnly = True
        TabStop = False
        TabOrder = 2
      end
      object Label4: TLabel
        Left = 8
        Top = 91
        Caption = 'Field Type'
      end
      object edFieldType: TEdit
        Left = 80
        Top = 88
        Width = 160
        Height = 21
        Color = 15794175
        Font.Color = clNavy
        ParentFont = False
        ReadOnly = True
        TabStop = False
        TabOrder = 3
      end
      object Label5: TLabel
        Left = 8
        Top = 117
        Caption = 'Field Alias'
      end
      object edFieldAlias: TEdit
        Left = 80
        Top = 114
        Width = 160
        Height = 21
        TabOrder = 4
      end
      object cbShowField: TCheckBox
        Left = 8
        Top = 146
        Width = 97
        Height = 17
        Caption = 'Show Field'
        TabOrder = 5
      end
      object cbGroupField: TCheckBox
        Left = 120
        Top = 146
        Width = 97
        Height = 17
        Caption = 'Group Field'
        TabOrder = 6
      end
      object rgFunction: TRadioGroup
        Left = 260
        Top = 6
        Width = 130
        Height = 150
        Caption = 'Function'
        ItemIndex = 0
        Items.Strings = (
          'No Function'
          'AVG'
          'COUNT'
          'MAX'
          'MIN'
          'SUM')
        TabOrder = 7
      end
      object rgSort: TRadioGroup
        Left = 400
        Top = 6
        Width = 120
        Height = 90
        Caption = 'Sort Field'
        ItemIndex = 0
        Items.Strings = (
          'No Sort'
          'ASC'
          'DESC')
        TabOrder = 8
      end
    end
    object grpConstraint: TDCOutBarGroup
      Caption = 'Field Constraint'
      Color = clBtnFace
      object Label6: TLabel
        Left = 8
        Top = 11
        Caption = 'Field Name'
      end
      object pFieldName: TPanel
        Left = 80
        Top = 8
        Width = 160
        Height = 21
        Alignment = taLeftJustify
        BevelOuter = bvLowered
        Caption = ''
        Color = 15794175
        Font.Color = clNavy
        ParentFont = False
        TabOrder = 0
      end
      object Label8: TLabel
        Left = 260
        Top = 11
        Caption = 'Data Type'
      end
      object pDataType: TPanel
        Left = 320
        Top = 8
        Width = 120
        Height = 21
        Alignment = taLeftJustify
        BevelOuter = bvLowered
        Caption = ''
        Color = 15794175
        Font.Color = clNavy
        ParentFont = False
        TabOrder = 0
      end
      object Label7: TLabel
        Left = 8
        Top = 39
        Caption = 'Value'
      end
      object pCondition: TPanel
        Left = 80
        Top = 36
        Width = 56
        Height = 21
        Alignment = taLeftJustify
        BevelOuter = bvLowered
        Caption = '='
        Color = 15794175
        Font.Color = clNavy
        ParentFont = False
        TabOrder = 0
      end
      object edLowFieldValue: TEdit
        Left = 142
        Top = 36
        Width = 120
        Height = 21
        Hint = 'Enter Value'
        ParentShowHint = False
        ShowHint = True
        TabOrder = 1
      end
      object lblAnd: TLabel
        Left = 270
        Top = 39
        Caption = 'AND'
        Visible = False
      end
      object edHighFieldValue: TEdit
        Left = 300
        Top = 36
        Width = 120
        Height = 21
        Hint = 'Enter High Value'
        ParentShowHint = False
        ShowHint = True
        Visible = False
        TabOrder = 2
      end
      object BtnAddToSet: TButton
        Left = 270
        Top = 35
        Width = 75
        Height = 23
        Caption = 'Add to Set'
        Default = True
        Visible = False
        OnClick = BtnAddToSetClick
        TabOrder = 3
      end
      object BtnDelete: TButton
        Left = 350
        Top = 35
        Width = 60
        Height = 23
        Caption = 'Delete'
        Visible = False
        OnClick = BtnDeleteClick
        TabOrder = 4
      end
      object lbInSet: TListBox
        Left = 142
        Top = 62
        Width = 120
        Height = 62
        Hint = 'Use ''Add to Set'' to Enter Values'
        ItemHeight = 13
        ParentShowHint = False
        ShowHint = True
        Visible = False
        TabOrder = 5
        OnClick = lbInSetClick
      end
      object Conditions: TRadioGroup
        Left = 8
        Top = 128
        Width = 420
        Height = 68
        Caption = 'Conditions'
        Columns = 3
        ItemIndex = 0
        Items.Strings = (
          '='
          '>'
          '<'
          '>='
          '<='
          '<>'
          'LIKE'
          'BETWEEN'
          'IN')
        TabOrder = 6
        OnClick = ConditionsClick
      end
      object BtnBuild: TButton
        Left = 440
        Top = 134
        Width = 75
        Height = 23
        Caption = 'Build'
        OnClick = BtnBuildClick
        TabOrder = 7
      end
      object Label9: TLabel
        Left = 8
        Top = 209
        Caption = 'Constraint'
      end
      object edConstraint: TEdit
        Left = 80
        Top = 206
        Width = 350
        Height = 21
        Color = 15794175
        Font.Color = clNavy
        ParentFont = False
        ReadOnly = True
        TabStop = False
        TabOrder = 8
      end
      object BtnClear: TButton
        Left = 440
        Top = 205
        Width = 75
        Height = 23
        Caption = 'Clear'
        OnClick = BtnClearClick
        TabOrder = 9
      end
    end
  end
  object BtnCancel: TButton
    Left = 372
    Top = 283
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 1
  end
  object BtnOK: TButton
    Left = 456
    Top = 283
    Width = 75
    Height = 25
    Caption = 'OK'
    ModalResult = 1
    TabOrder = 2
  end
end
