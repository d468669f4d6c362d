object frmSetParams: TfrmSetParams
  Left = 360
  Top = 200
  Width = 353
  Height = 350
  BorderIcons = [biSystemMenu]
  Caption = 'frmSetParams'
  Color = clBtnFace
  Position = poScreenCenter
  ShowHint = True
  OnCloseQuery = FormCloseQuery
  object Label1: TLabel
    Left = 8
    Top = 40
    Width = 78
    Height = 13
    Caption = 'Parameter Name'
    FocusControl = DBEdit1
  end
  object Label2: TLabel
    Left = 8
    Top = 68
    Width = 67
    Height = 13
    Caption = 'Params in SQL'
    FocusControl = cbParams
  end
  object DBNavigator1: TDBNavigator
    Left = 8
    Top = 6
    Width = 240
    Height = 25
    DataSource = DataSource1
    TabOrder = 0
  end
  object DBEdit1: TDBEdit
    Left = 96
    Top = 36
    Width = 237
    Height = 21
    DataField = 'PARAMNAME'
    DataSource = DataSource1
    TabOrder = 1
  end
  object cbParams: TComboBox
    Left = 96
    Top = 64
    Width = 165
    Height = 21
    Hint = 'Pick the Parameter to use'
    TabOrder = 2
  end
  object Button1: TButton
    Left = 268
    Top = 62
    Width = 65
    Height = 25
    Hint = 'Use this Parameter'
    Caption = 'Use It'
    TabOrder = 3
    OnClick = Button1Click
  end
  object GroupBox1: TGroupBox
    Left = 8
    Top = 94
    Width = 160
    Height = 180
    Caption = 'User Values'
    TabOrder = 4
    object DBMemo1: TDBMemo
      Left = 8
      Top = 18
      Width = 144
      Height = 154
      DataField = 'USRVAL'
      DataSource = DataSource1
      ScrollBars = ssVertical
      TabOrder = 0
    end
  end
  object GroupBox2: TGroupBox
    Left = 176
    Top = 94
    Width = 160
    Height = 180
    Caption = 'System Values'
    TabOrder = 5
    object DBMemo2: TDBMemo
      Left = 8
      Top = 18
      Width = 144
      Height = 154
      DataField = 'SYSVAL'
      DataSource = DataSource1
      ScrollBars = ssVertical
      TabOrder = 0
    end
  end
  object btnCancel: TBitBtn
    Left = 168
    Top = 284
    Width = 80
    Height = 25
    Kind = bkCancel
    TabOrder = 6
  end
  object btnOK: TBitBtn
    Left = 256
    Top = 284
    Width = 80
    Height = 25
    Kind = bkOK
    TabOrder = 7
  end
  object qSetParams: TOracleDataSet
    SQL.Strings = (
      'select a.*, a.rowid from UDDLKUP a'
      'where a.Recordid = :RECORDID')
    Variables.Data = {
      0300000001000000090000003A5245434F524449440500000000000000000000
      00}
    ReadBuffer = 25
    Optimize = True
    Debug = False
    StringFieldsOnly = False
    Cursor = 0
    ReadOnly = False
    LockingMode = lmCheckImmediate
    QueryAllRecords = True
    CountAllRecords = False
    CommitOnPost = True
    CachedUpdates = False
    QBEMode = False
    DesignActivation = False
    OnNewRecord = qSetParamsNewRecord
    Left = 272
    Top = 8
    object qSetParamsRECORDID: TFloatField
      FieldName = 'RECORDID'
    end
    object qSetParamsPARAMNAME: TStringField
      FieldName = 'PARAMNAME'
      Size = 100
    end
    object qSetParamsUSRVAL: TStringField
      FieldName = 'USRVAL'
      Size = 2000
    end
    object qSetParamsSYSVAL: TStringField
      FieldName = 'SYSVAL'
      Size = 2000
    end
  end
  object DataSource1: TDataSource
    DataSet = qSetParams
    Left = 304
    Top = 8
  end
end
