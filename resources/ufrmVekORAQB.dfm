object frmVekORAQB: TfrmVekORAQB
  Left = 150
  Top = 100
  Caption = 'Vek SQL Query Builder'
  Height = 533
  Width = 712
  Color = clBtnFace
  Font.Height = -10
  Position = poScreenCenter
  OnClose = FormClose
  object QBBar: TToolBar
    Left = 0
    Top = 0
    Width = 704
    Height = 29
    AutoSize = True
    ButtonHeight = 27
    ButtonWidth = 28
    Flat = True
    Images = ToolImages
    ParentShowHint = False
    ShowHint = True
    TabOrder = 0
    object btnDB: TToolButton
      Left = 0
      Top = 0
      Hint = 'Select Database'
      ImageIndex = 0
    end
    object edDatabase: TEdit
      Left = 28
      Top = 2
      Width = 100
      Height = 21
      Color = clSilver
      ReadOnly = True
      TabOrder = 0
      Text = 'PRODUCTION'
    end
    object ToolButton1: TToolButton
      Left = 128
      Top = 0
      Width = 8
      Style = tbsSeparator
    end
    object btnNew: TToolButton
      Left = 136
      Top = 0
      Hint = 'New Model'
      ImageIndex = 1
      OnClick = btnNewClick
    end
    object BtnAddTable: TToolButton
      Left = 164
      Top = 0
      Hint = 'Add Table'
      ImageIndex = 2
      OnClick = BtnAddTableClick
    end
    object BtnDeleteTable: TToolButton
      Left = 192
      Top = 0
      Hint = 'Delete Table'
      ImageIndex = 3
      OnClick = BtnDeleteTableClick
    end
    object ToolButton2: TToolButton
      Left = 220
      Top = 0
      Width = 8
      Style = tbsSeparator
    end
    object btnOpen: TToolButton
      Left = 228
      Top = 0
      Hint = 'Open Model'
      ImageIndex = 4
      OnClick = btnOpenClick
    end
    object btnSave: TToolButton
      Left = 256
      Top = 0
      Hint = 'Save Model'
      ImageIndex = 5
      OnClick = btnSaveClick
    end
    object ToolButton3: TToolButton
      Left = 284
      Top = 0
      Width = 8
      Style = tbsDivider
    end
    object btnPages: TToolButton
      Left = 292
      Top = 0
      Hint = 'Show Pages'
      ImageIndex = 6
      Down = True
      Style = tbsCheck
      OnClick = btnPagesClick
    end
    object ToolButton4: TToolButton
      Left = 320
      Top = 0
      Width = 8
      Style = tbsDivider
    end
    object btnSQL: TToolButton
      Left = 328
      Top = 0
      Hint = 'Generate SQL'
      ImageIndex = 7
      OnClick = btnSQLClick
    end
    object btnResults: TToolButton
      Left = 356
      Top = 0
      Hint = 'Run Current SQL'
      ImageIndex = 8
      OnClick = btnResultsClick
    end
    object ToolButton6: TToolButton
      Left = 384
      Top = 0
      Width = 8
      Style = tbsSeparator
    end
    object btnSaveHTML: TToolButton
      Left = 392
      Top = 0
      Hint = 'Save to HTML'
      ImageIndex = 9
      OnClick = btnSaveHTMLClick
    end
    object BtnSaveXLS: TToolButton
      Left = 420
      Top = 0
      Hint = 'Save to XLS'
      ImageIndex = 10
      OnClick = BtnSaveXLSClick
    end
    object ToolButton7: TToolButton
      Left = 448
      Top = 0
      Width = 8
      Style = tbsDivider
    end
    object BtnAutoJoin: TToolButton
      Left = 456
      Top = 0
      Hint = 'Auto Link Tables'
      ImageIndex = 11
      OnClick = BtnAutoJoinClick
    end
    object BtnCreateView: TToolButton
      Left = 484
      Top = 0
      Hint = 'Create View'
      ImageIndex = 12
      OnClick = BtnCreateViewClick
    end
    object ToolButton8: TToolButton
      Left = 512
      Top = 0
      Width = 8
      Style = tbsSeparator
    end
    object btnAbout: TToolButton
      Left = 520
      Top = 0
      Hint = 'About'
      ImageIndex = 13
      OnClick = btnAboutClick
    end
    object ToolButton10: TToolButton
      Left = 548
      Top = 0
      Width = 8
      Style = tbsSeparator
    end
    object ToolButton5: TToolButton
      Left = 556
      Top = 0
      Hint = 'Close and Ignore SQL'
      ImageIndex = 14
      OnClick = ToolButton5Click
    end
    object ToolButton9: TToolButton
      Left = 584
      Top = 0
      Hint = 'Close and Return SQL'
      ImageIndex = 15
      OnClick = ToolButton9Click
    end
  end
  object QBArea: TVekOraQBArea
    Left = 0
    Top = 29
    Width = 704
    Height = 260
    Align = alClient
    Color = clTeal
    QBGrid = QBGrid
    QTableFields = qQBTableFields
    TabOrder = 1
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 487
    Width = 704
    Height = 19
    Panels = <>
    SimplePanel = True
  end
  object Pages: TPageControl
    Left = 0
    Top = 293
    Width = 704
    Height = 188
    ActivePage = tsColumns
    Align = alBottom
    MultiLine = True
    TabOrder = 2
    TabPosition = tpRight
    object tsColumns: TTabSheet
      Caption = 'Columns'
      object QBGrid: TVekOraQBGrid
        Left = 0
        Top = 0
        Width = 676
        Height = 180
        Align = alClient
        DefaultRowHeight = 16
        QBArea = QBArea
        TabOrder = 0
      end
    end
    object tsSQL: TTabSheet
      Caption = 'SQL'
      object MemoSQL: TDCMemo
        Left = 0
        Top = 0
        Width = 676
        Height = 180
        Align = alClient
        Font.Height = -13
        Font.Name = 'Courier New'
        SyntaxParser = SqlParser1
        TabStops = '9,17'
        Options = [moThumbTracking, moColorSyntax]
        TabOrder = 0
      end
    end
    object tsResults: TTabSheet
      Caption = 'Results'
      object ResQBGrid: TdxDBGrid
        Left = 0
        Top = 0
        Width = 676
        Height = 180
        Align = alClient
        DataSource = dsResQuery
        DefaultFields = False
        TabOrder = 0
      end
    end
  end
  object HSplitter: TSplitter
    Left = 0
    Top = 289
    Width = 704
    Height = 4
    Cursor = crVSplit
    Align = alBottom
  end
  object dsResQuery: TDataSource
    AutoEdit = False
    DataSet = qQBResQuery
  end
  object DlgSave: TSaveDialog
    DefaultExt = 'qb'
    Filter = 'ROverive file (*.qb)|*.qb|All files (*.*)|*.*'
    Options = [ofOverwritePrompt, ofHideReadOnly]
    Title = 'Save Query'
  end
  object DlgOpen: TOpenDialog
    DefaultExt = 'qb'
    Filter = 'ROverive file (*.qb)|*.qb|All files (*.*)|*.*'
    Options = [ofHideReadOnly, ofFileMustExist]
    Title = 'Open Query'
  end
  object DlgSaveRes: TSaveDialog
    Options = [ofOverwritePrompt, ofHideReadOnly]
    Title = 'Save Results to Table'
  end
  object qQBResQuery: TOracleDataSet
    ReadBuffer = 25
    LockingMode = lmCheckImmediate
    QueryAllRecords = True
    CommitOnPost = True
  end
  object qQBTableInfo: TOracleDataSet
  end
  object qQBAutoJoin: TOracleDataSet
    SQL.Strings = (
      '  select MAX(A.TABLE_NAME) ATABLE,'
      '         MAX(A.TABLE_OWNER) AOWNER,'
      '         A.COLUMN_NAME ACOL,'
      '         MAX(B.TABLE_NAME) BTABLE,'
      '         MAX(B.TABLE_OWNER) BOWNER,'
      '         B.COLUMN_NAME BCOL'
      '  from ALL_IND_COLUMNS A,'
      '       ALL_IND_COLUMNS B'
      '  where A.COLUMN_NAME = B.COLUMN_NAME'
      '  and   A.TABLE_NAME != B.TABLE_NAME'
      '  AND   A.TABLE_NAME = :ATABLE'
      '  AND   B.TABLE_NAME = :BTABLE'
      '  GROUP BY A.COLUMN_NAME, B.COLUMN_NAME')
    Variables.Data = {
      0300000002000000070000003A415441424C4505000000000000000000000007
      0000003A425441424C45050000000000000000000000}
  end
  object qSchemaViews: TOracleDataSet
    SQL.Strings = (
      'select'
      ' OBJECT_NAME Name, OWNER,'
      ' OBJECT_TYPE Type, STATUS, LAST_DDL_TIME'
      'from SYS.ALL_OBJECTS'
      'where '
      '  OWNER = :OWNERName'
      'and OBJECT_TYPE in (''VIEW'')')
    Variables.Data = {
      03000000010000000A0000003A4F574E45524E414D4505000000000000000000
      0000}
  end
  object qSchemaTables: TOracleDataSet
    SQL.Strings = (
      'select'
      ' OBJECT_NAME Name, OWNER,'
      ' OBJECT_TYPE Type, STATUS, LAST_DDL_TIME'
      'from SYS.ALL_OBJECTS'
      'where '
      '  OWNER = :OWNERName'
      ' and OBJECT_TYPE in (''TABLE'')')
    Variables.Data = {
      03000000010000000A0000003A4F574E45524E414D4505000000000000000000
      0000}
  end
  object qDefinedViews: TOracleDataSet
    SQL.Strings = (
      'select'
      ' OBJECT_NAME Name, OWNER,'
      ' OBJECT_TYPE Type, STATUS, LAST_DDL_TIME'
      'from SYS.ALL_OBJECTS'
      'where '
      ' OWNER = :OWNERName'
      ' and OBJECT_TYPE in (''VIEW'')')
    Variables.Data = {
      03000000010000000A0000003A4F574E45524E414D4505000000000000000000
      0000}
  end
  object qQBTableFields: TOracleDataSet
    SQL.Strings = (
      'select '
      ' COLUMN_NAME Name, DATA_TYPE Type,'
      ' DATA_LENGTH Len, DATA_PRECISION Prec, DATA_SCALE Scale,'
      ' NULLABLE Nul, DATA_DEFAULT Def, COLUMN_ID ID '
      'from SYS.ALL_TAB_COLUMNS'
      'where'
      ' OWNER = :OwnerName'
      ' and TABLE_NAME = :ObjName'
      'order by '
      ' COLUMN_ID')
    Variables.Data = {
      03000000020000000A0000003A4F574E45524E414D4505000000000000000000
      0000080000003A4F424A4E414D45050000000000000000000000}
  end
  object qQBTable: TOracleDataSet
  end
  object SqlParser1: TSqlParser
  end
  object ToolImages: TImageList
  end
end
