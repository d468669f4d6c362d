object frmDBA: TfrmDBA
  Left = 300
  Top = 200
  Width = 359
  Height = 439
  Caption = 'frmDBA'
  Color = clBtnFace
  Position = poScreenCenter
  ShowHint = True
  OnActivate = FormActivate
  OnClose = FormClose
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 351
    Height = 48
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object Label1: TLabel
      Left = 8
      Top = 4
      Width = 39
      Height = 13
      Caption = 'Schema'
    end
    object Label2: TLabel
      Left = 160
      Top = 4
      Width = 51
      Height = 13
      Caption = 'Find Table'
    end
    object SchemaList: TComboBox
      Left = 8
      Top = 20
      Width = 145
      Height = 21
      ItemHeight = 13
      TabOrder = 0
      OnChange = SchemaListChange
    end
    object edFindTable: TEdit
      Left = 160
      Top = 20
      Width = 125
      Height = 21
      Hint = 'Use WildCards * and ?'
      TabOrder = 1
    end
    object sBtnFindFirst: TSpeedButton
      Left = 292
      Top = 19
      Width = 25
      Height = 23
      Hint = 'Find First'
      OnClick = sBtnFindFirstClick
    end
    object sBtnFindNext: TSpeedButton
      Left = 320
      Top = 19
      Width = 25
      Height = 23
      Hint = 'Find Next'
      OnClick = sBtnFindNextClick
    end
  end
  object DBGrid1: TDBGrid
    Left = 0
    Top = 48
    Width = 351
    Height = 180
    Align = alTop
    Color = clInfoBk
    DataSource = dsTables
    Font.Color = clNavy
    Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]
    ParentFont = False
    ReadOnly = True
    TabOrder = 1
    TitleFont.Style = [fsBold]
  end
  object Splitter1: TSplitter
    Left = 0
    Top = 228
    Width = 351
    Height = 3
    Align = alTop
    Cursor = crVSplit
  end
  object DBGrid2: TDBGrid
    Left = 0
    Top = 231
    Width = 351
    Height = 181
    Align = alClient
    Color = clInfoBk
    DataSource = dsColumns
    Font.Color = clNavy
    Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]
    ParentFont = False
    ReadOnly = True
    TabOrder = 2
    TitleFont.Style = [fsBold]
  end
  object qSchema: TOracleDataSet
    SQL.Strings = (
      'select * from all_users '
      'order by username')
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
    Left = 16
    Top = 200
  end
  object qTables: TOracleDataSet
    SQL.Strings = (
      'select'
      ' OBJECT_NAME Name, OWNER,'
      ' OBJECT_TYPE Type, STATUS, LAST_DDL_TIME'
      'from SYS.ALL_OBJECTS'
      'where '
      '  OWNER = :OWNERName'
      ' and OBJECT_TYPE in (''TABLE'',''VIEW'')')
    Variables.Data = {
      03000000010000000A0000003A4F574E45524E414D4505000000000000000000
      0000}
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
    Left = 48
    Top = 200
  end
  object qColumns: TOracleDataSet
    SQL.Strings = (
      'select '
      ' COLUMN_NAME Name, DATA_TYPE Type,'
      ' DATA_LENGTH Len, DATA_PRECISION Prec, DATA_SCALE Scale,'
      ' NULLABLE Nul, DATA_DEFAULT Def, COLUMN_ID ID,'
      ' OWNER OWNERNAME,'
      ' TABLE_NAME OBJNAME'
      'from SYS.ALL_TAB_COLUMNS'
      'where'
      ' OWNER = :OwnerName'
      ' and TABLE_NAME = :ObjName'
      'order by '
      ' COLUMN_ID')
    Variables.Data = {
      03000000020000000A0000003A4F574E45524E414D4505000000000000000000
      0000080000003A4F424A4E414D45050000000000000000000000}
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
    Master = qTables
    MasterFields = 'OWNER; NAME'
    DetailFields = 'OWNERNAME; OBJNAME'
    DesignActivation = False
    Left = 80
    Top = 200
  end
  object dsTables: TDataSource
    DataSet = qTables
    Left = 48
    Top = 232
  end
  object dsColumns: TDataSource
    DataSet = qColumns
    Left = 80
    Top = 232
  end
  object ImageList1: TImageList
  end
end
