object frmMain: TfrmMain
  Left = 200
  Top = 120
  Width = 818
  Height = 572
  Caption = 'Veltrane'
  Color = clBtnFace
  Position = poScreenCenter
  ShowHint = True
  OnCloseQuery = FormCloseQuery
  OnCreate = FormCreate
  object DCGroupBar1: TDCGroupBar
    Left = 0
    Top = 0
    Width = 810
    Height = 545
    Align = alClient
    ActiveGroupIndex = 0
    OnChange = DCGroupBar1Change
    OnChanging = DCGroupBar1Changing
    object DCOutBarGroup1: TDCOutBarGroup
      Caption = 'Run Drill Down'
      object Panel1: TPanel
        Left = 0
        Top = 0
        Width = 225
        Height = 505
        Align = alLeft
        BevelOuter = bvNone
        TabOrder = 0
        object lblBanner: TLabel
          Left = 0
          Top = 0
          Width = 225
          Height = 36
          Align = alTop
          Alignment = taCenter
          AutoSize = False
          Caption = 'VELTRANE'
          Font.Color = clNavy
          Font.Height = -24
          Font.Name = 'Arial'
          Font.Style = [fsBold]
          Layout = tlCenter
          ParentFont = False
        end
        object DBGrid1: TDBGrid
          Left = 0
          Top = 36
          Width = 225
          Height = 469
          Align = alClient
          Color = clInfoBk
          DataSource = dsPick
          OnDblClick = DBGrid1DblClick
          Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]
          ReadOnly = True
          TabOrder = 0
          TitleFont.Style = [fsBold]
          Columns = <
            item
              FieldName = 'DESCRIPTION'
              Title.Caption = 'Drill Down'
              Width = 190
            end>
        end
      end
      object Splitter1: TSplitter
        Left = 225
        Top = 0
        Width = 3
        Height = 505
        Align = alLeft
      end
      object Panel2: TPanel
        Left = 228
        Top = 0
        Width = 578
        Height = 505
        Align = alClient
        BevelOuter = bvNone
        TabOrder = 1
        object PageControl1: TPageControl
          Left = 0
          Top = 0
          Width = 578
          Height = 481
          ActivePage = tsVeltrane
          Align = alClient
          Images = ImageList1
          TabOrder = 0
          OnChange = PageControl1Change
          object tsVeltrane: TTabSheet
            Caption = 'Veltrane'
            ImageIndex = 6
            object gbStart: TGroupBox
              Left = 8
              Top = 6
              Width = 214
              Height = 186
              Caption = 'Start Date'
              TabOrder = 0
              object mcStart: TMonthCalendar
                Left = 8
                Top = 18
                Width = 198
                Height = 160
                TabOrder = 0
              end
            end
            object gbEnd: TGroupBox
              Left = 232
              Top = 6
              Width = 214
              Height = 186
              Caption = 'End Date'
              TabOrder = 1
              object mcEnd: TMonthCalendar
                Left = 8
                Top = 18
                Width = 198
                Height = 160
                TabOrder = 0
              end
            end
            object lblTool: TLabel
              Left = 8
              Top = 202
              Width = 400
              Height = 18
              AutoSize = False
              Caption = 'The Versatile Data Mining and Reporting Tool'
              Font.Color = clNavy
              Font.Height = -15
              Font.Name = 'Arial'
              Font.Style = [fsBold, fsItalic]
              ParentFont = False
            end
            object moInstructions: TMemo
              Left = 8
              Top = 226
              Width = 554
              Height = 220
              Anchors = [akLeft, akTop, akRight, akBottom]
              Color = clInfoBk
              Lines.Strings = (
                'How to run a drill down'
                ''
                '1. Choose the period on the two calendars: Start Date and End Date.'
                '   A drill down that uses :START_DATE and :END_DATE reads them from there.'
                '2. Double-click a drill down in the list on the left. Its rows open in a new tab.'
                '3. When the query needs other values, a window asks for them. Right-click'
                '   a grey field there to choose from the values offered.'
                '   A value typed for a name that holds LIKE_ (say LIKE_NAME) finds every'
                '   text that begins with it: "Ar" finds Arden and Arnold.'
                '4. Double-click a row of a result to drill down to its details. The details'
                '   take their values from the columns of that row with the same names.'
                ''
                'Switching to "Create Drill Down" closes every result tab.')
              ReadOnly = True
              ScrollBars = ssVertical
              TabOrder = 2
            end
          end
        end
        object pnlErrorMsg: TPanel
          Left = 0
          Top = 481
          Width = 578
          Height = 24
          Align = alBottom
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          TabOrder = 1
        end
      end
    end
    object DCOutBarGroup2: TDCOutBarGroup
      Caption = 'Create Drill Down'
      object Panel3: TPanel
        Left = 0
        Top = 0
        Width = 210
        Height = 505
        Align = alLeft
        BevelOuter = bvNone
        TabOrder = 0
        object ToolBar1: TToolBar
          Left = 0
          Top = 0
          Width = 210
          Height = 26
          Align = alTop
          Flat = True
          Images = ImageList2
          TabOrder = 0
          object btnNewRoot: TToolButton
            Left = 0
            Top = 0
            Hint = 'Add New Root Node'
            ImageIndex = 0
            OnClick = btnNewRootClick
          end
          object btnNewChildNode: TToolButton
            Left = 23
            Top = 0
            Hint = 'Add New Child Node'
            ImageIndex = 1
            OnClick = btnNewChildNodeClick
          end
          object btnDeleteChild: TToolButton
            Left = 46
            Top = 0
            Hint = 'Delete Child Node'
            ImageIndex = 2
            OnClick = btnDeleteChildClick
          end
        end
        object DCDBTreeView1: TDCDBTreeView
          Left = 0
          Top = 26
          Width = 210
          Height = 479
          Align = alClient
          ReadOnly = True
          ExpandOnDrag = True
          DragExpandDelay = 100
          SelectDelay = 100
          Options = [toTrackInsert, toConfirmDelete, toCheckChild]
          Root = -1
          Datasource = dsTree
          DisplayField = 'DESCRIPTION'
          RootIndexField = 'ParentId'
          ObjectIndexField = 'RecordID'
          TabOrder = 1
        end
      end
      object Splitter2: TSplitter
        Left = 210
        Top = 0
        Width = 3
        Height = 505
        Align = alLeft
      end
      object PageControl3: TPageControl
        Left = 213
        Top = 0
        Width = 593
        Height = 505
        ActivePage = tsWork
        Align = alClient
        TabOrder = 1
        object tsWork: TTabSheet
          Caption = 'Design Drill Down'
          object Panel4: TPanel
            Left = 0
            Top = 0
            Width = 585
            Height = 56
            Align = alTop
            BevelOuter = bvNone
            TabOrder = 0
            object lblDescription: TLabel
              Left = 6
              Top = 8
              Width = 53
              Height = 13
              Caption = 'Description'
              FocusControl = dbeDescription
            end
            object lblGroupName: TLabel
              Left = 330
              Top = 8
              Width = 60
              Height = 13
              Caption = 'Group Name'
              FocusControl = dbeGroupName
            end
            object lblUGroup: TLabel
              Left = 6
              Top = 34
              Width = 72
              Height = 13
              Caption = 'Security Group'
              FocusControl = dbeUGroup
            end
            object lblImgIndex: TLabel
              Left = 330
              Top = 34
              Width = 60
              Height = 13
              Caption = 'Image Index'
              FocusControl = dbeImgIndex
            end
            object dbeDescription: TDBEdit
              Left = 90
              Top = 4
              Width = 230
              Height = 21
              DataField = 'DESCRIPTION'
              DataSource = dsTree
              MaxLength = 50
              TabOrder = 0
            end
            object dbeGroupName: TDBEdit
              Left = 400
              Top = 4
              Width = 120
              Height = 21
              CharCase = ecUpperCase
              DataField = 'GROUPNAME'
              DataSource = dsTree
              MaxLength = 15
              TabOrder = 1
            end
            object dbeUGroup: TDBEdit
              Left = 90
              Top = 30
              Width = 60
              Height = 21
              Hint = 'Enter the Security Group that may access this Report'
              CharCase = ecUpperCase
              DataField = 'UGROUP'
              DataSource = dsTree
              TabOrder = 2
            end
            object dbeImgIndex: TDBEdit
              Left = 400
              Top = 30
              Width = 60
              Height = 21
              DataField = 'IMGINDEX'
              DataSource = dsTree
              TabOrder = 3
            end
          end
          object ToolBar2: TToolBar
            Left = 0
            Top = 56
            Width = 585
            Height = 26
            Align = alTop
            Flat = True
            Images = ImageList2
            TabOrder = 1
            object btnRunQuery: TToolButton
              Left = 0
              Top = 0
              Hint = 'Run Trial'
              ImageIndex = 3
              OnClick = btnRunQueryClick
            end
            object btnCancelQuery: TToolButton
              Left = 23
              Top = 0
              Hint = 'Cancel Query'
              Enabled = False
              ImageIndex = 4
              OnClick = btnCancelQueryClick
            end
            object btnFind: TToolButton
              Left = 46
              Top = 0
              Hint = 'Find'
              ImageIndex = 5
              OnClick = btnFindClick
            end
            object btnFindNext: TToolButton
              Left = 69
              Top = 0
              Hint = 'Find Next'
              ImageIndex = 6
              OnClick = btnFindNextClick
            end
            object btnReplace: TToolButton
              Left = 92
              Top = 0
              Hint = 'Replace'
              ImageIndex = 7
              OnClick = btnReplaceClick
            end
            object btnBuildQuery: TToolButton
              Left = 115
              Top = 0
              Hint = 'Build Query'
              ImageIndex = 8
              OnClick = btnBuildQueryClick
            end
            object btnHelp: TToolButton
              Left = 138
              Top = 0
              Hint = 'Help'
              ImageIndex = 9
              OnClick = btnHelpClick
            end
            object DBNavigator1: TDBNavigator
              Left = 161
              Top = 0
              Width = 230
              Height = 22
              DataSource = dsTree
              Flat = True
              TabOrder = 0
            end
            object BtnParamSet: TToolButton
              Left = 391
              Top = 0
              Hint = 'Set Query Parameter Lookup'
              ImageIndex = 10
              OnClick = BtnParamSetClick
            end
            object BtnDBA: TToolButton
              Left = 414
              Top = 0
              Hint = 'Open Database Lookup'
              ImageIndex = 11
              OnClick = BtnDBAClick
            end
          end
          object PageControl2: TPageControl
            Left = 0
            Top = 82
            Width = 585
            Height = 395
            ActivePage = tsSQL
            Align = alClient
            TabOrder = 2
            object tsBeforeScript: TTabSheet
              Caption = 'Before Script'
              object moBeforeScript: TDCMemo
                Left = 0
                Top = 0
                Width = 577
                Height = 187
                Align = alClient
                Font.Height = -13
                Font.Name = 'Courier New'
                MemoSource = msBeforeScript
                Options = [moDrawGutter, moThumbTracking, moColorSyntax, moLineNumbers, moLineNumbersOnGutter]
                TabOrder = 0
              end
            end
            object tsSQL: TTabSheet
              Caption = 'SQL Query'
              object moSQL: TDCMemo
                Left = 0
                Top = 0
                Width = 577
                Height = 187
                Align = alClient
                Font.Height = -13
                Font.Name = 'Courier New'
                MemoSource = msSqlText
                Options = [moDrawGutter, moThumbTracking, moColorSyntax, moLineNumbers, moLineNumbersOnGutter]
                TabOrder = 0
              end
              object gbTrialRun: TGroupBox
                Left = 0
                Top = 187
                Width = 577
                Height = 180
                Align = alBottom
                Caption = 'Trial Run'
                TabOrder = 1
                object ToolBar3: TToolBar
                  Left = 2
                  Top = 15
                  Width = 573
                  Height = 26
                  Align = alTop
                  Flat = True
                  Images = ImageList2
                  TabOrder = 0
                  object DBNavigator2: TDBNavigator
                    Left = 0
                    Top = 0
                    Width = 230
                    Height = 22
                    DataSource = dsTrial
                    Flat = True
                    TabOrder = 0
                  end
                  object btnShowHide: TToolButton
                    Left = 230
                    Top = 0
                    Hint = 'Show/Hide Fields'
                    Enabled = False
                    ImageIndex = 13
                    OnClick = btnShowHideClick
                  end
                  object btnDesignRep: TToolButton
                    Left = 253
                    Top = 0
                    Hint = 'DesignReport'
                    Enabled = False
                    ImageIndex = 14
                    OnClick = btnDesignRepClick
                  end
                end
                object DBGrid2: TDBGrid
                  Left = 2
                  Top = 41
                  Width = 573
                  Height = 137
                  Align = alClient
                  DataSource = dsTrial
                  TabOrder = 1
                end
              end
            end
            object tsAfterScript: TTabSheet
              Caption = 'After Script'
              object moAfterScript: TDCMemo
                Left = 0
                Top = 0
                Width = 577
                Height = 187
                Align = alClient
                Font.Height = -13
                Font.Name = 'Courier New'
                MemoSource = msAfterScript
                Options = [moDrawGutter, moThumbTracking, moColorSyntax, moLineNumbers, moLineNumbersOnGutter]
                TabOrder = 0
              end
            end
          end
        end
        object tsHelp: TTabSheet
          Caption = 'Design Help'
          object moHelp: TMemo
            Left = 0
            Top = 0
            Width = 585
            Height = 477
            Align = alClient
            Color = clInfoBk
            Lines.Strings = (
              'Writing a drill down'
              ''
              'Dates: name the parameters of the period :START_DATE and :END_DATE.'
              '  They take the dates of the Start Date and End Date calendars,'
              '  as text of the form dd-MON-yyyy:'
              '    where ORDER_DATE between :START_DATE and :END_DATE'
              ''
              'LIKE conditions: prefix the parameter :LIKE_, as in :LIKE_NAME.'
              '  A "%" is appended to the value the user types, so that every text'
              '  beginning with it matches:'
              '    where NAME like :LIKE_NAME'
              ''
              'Child queries: a child node drills down from a row of its master.'
              '  Name its parameters after the master''s key columns, as in :CUST_ID;'
              '  each takes the value of the same-named column of the row.'
              ''
              'Every other parameter is asked for when the query runs. Keep lists of'
              'values to choose from with Set Query Parameter Lookup.'
              ''
              'Scripts (Before Script, After Script): statements end with ";".'
              '  A step holding REPEAT=n runs the steps up to the one holding END'
              '  once more than n times.')
            ReadOnly = True
            ScrollBars = ssVertical
            TabOrder = 0
          end
        end
        object tsConfigure: TTabSheet
          Caption = 'Configuration'
          object gbReportDir: TGroupBox
            Left = 8
            Top = 6
            Width = 400
            Height = 48
            Caption = 'Report Directory'
            TabOrder = 0
            object edReportDir: TEdit
              Left = 8
              Top = 18
              Width = 384
              Height = 21
              TabOrder = 0
              Text = 'X:/'
            end
          end
          object gbHelpURL: TGroupBox
            Left = 8
            Top = 58
            Width = 400
            Height = 48
            Caption = 'Help URL'
            TabOrder = 1
            object edHelpURL: TEdit
              Left = 8
              Top = 18
              Width = 384
              Height = 21
              TabOrder = 0
            end
          end
          object ToolBar4: TToolBar
            Left = 416
            Top = 22
            Width = 30
            Height = 26
            Align = alNone
            Flat = True
            Images = ImageList2
            TabOrder = 2
            object btnSave: TToolButton
              Left = 0
              Top = 0
              Hint = 'Save to Registry'
              ImageIndex = 12
              OnClick = btnSaveClick
            end
          end
          object gbUsers: TGroupBox
            Left = 8
            Top = 112
            Width = 540
            Height = 318
            Caption = 'User Maintenance'
            TabOrder = 3
            object lblUsersNote: TLabel
              Left = 8
              Top = 48
              Width = 524
              Height = 13
              AutoSize = False
              Caption = 'Note : ONLY User Group 100 has access to the designer and Maintenance part of this application'
            end
            object OracleNavigator1: TOracleNavigator
              Left = 8
              Top = 18
              Width = 300
              Height = 25
              DataSource = dsUser
              TabOrder = 0
            end
            object DBCtrlGrid1: TDBCtrlGrid
              Left = 8
              Top = 66
              Width = 464
              Height = 244
              DataSource = dsUser
              PanelHeight = 61
              PanelWidth = 447
              RowCount = 4
              TabOrder = 1
              object lblUName: TLabel
                Left = 8
                Top = 6
                Width = 53
                Height = 13
                Caption = 'User Name'
              end
              object lblPWord: TLabel
                Left = 150
                Top = 6
                Width = 46
                Height = 13
                Caption = 'Password'
              end
              object lblUserGroup: TLabel
                Left = 292
                Top = 6
                Width = 110
                Height = 13
                Caption = 'Member of User Group'
              end
              object dbeUName: TDBEdit
                Left = 8
                Top = 24
                Width = 130
                Height = 21
                CharCase = ecUpperCase
                DataField = 'UNAME'
                DataSource = dsUser
                TabOrder = 0
              end
              object dbePWord: TDBEdit
                Left = 150
                Top = 24
                Width = 130
                Height = 21
                CharCase = ecUpperCase
                DataField = 'PWORD'
                DataSource = dsUser
                TabOrder = 1
              end
              object dbeUserGroup: TDBEdit
                Left = 292
                Top = 24
                Width = 80
                Height = 21
                DataField = 'UGROUP'
                DataSource = dsUser
                TabOrder = 2
              end
            end
          end
        end
      end
    end
  end
  object OracleSession1: TOracleSession
    Cursor = -17
    Left = 8
    Top = 500
  end
  object qPick: TOracleDataSet
    SQL.Strings = (
      
        'Select Description, GroupName, SQLText, BeforeScript, AfterScript, VisibleFields, RecordID, ParentID, UGroup, ImgIndex '
      'from UDDSQL '
      'where ParentID = -1'
      'and UGROUP <= :UGROUP')
    Variables.Data = {
      0300000001000000070000003A5547524F5550050000000000000000000000}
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
    Session = OracleSession1
    DesignActivation = False
    Left = 40
    Top = 500
  end
  object qGetChild: TOracleDataSet
    SQL.Strings = (
      'select * from UDDSQL'
      'where ParentID = :Child'
      'and UGROUP <= :UGROUP')
    Variables.Data = {
      0300000002000000060000003A4348494C440500000000000000000000000700
      00003A5547524F5550050000000000000000000000}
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
    Session = OracleSession1
    DesignActivation = False
    Left = 72
    Top = 500
  end
  object qTree: TOracleDataSet
    SQL.Strings = (
      'Select a.*, a.rowid '
      'from UDDSQL a')
    ReadBuffer = 25
    Optimize = True
    Debug = False
    StringFieldsOnly = False
    Cursor = 0
    ReadOnly = False
    LockingMode = lmCheckImmediate
    QueryAllRecords = False
    CountAllRecords = False
    CommitOnPost = True
    CachedUpdates = False
    QBEMode = False
    Session = OracleSession1
    DesignActivation = False
    AfterScroll = qTreeAfterScroll
    Left = 104
    Top = 500
    object qTreeRECORDID: TFloatField
      FieldName = 'RECORDID'
    end
    object qTreePARENTID: TFloatField
      FieldName = 'PARENTID'
    end
    object qTreeDESCRIPTION: TStringField
      FieldName = 'DESCRIPTION'
      Size = 50
    end
    object qTreeGROUPNAME: TStringField
      FieldName = 'GROUPNAME'
      Size = 15
    end
    object qTreeBEFORESCRIPT: TStringField
      FieldName = 'BEFORESCRIPT'
      Size = 4000
    end
    object qTreeSQLTEXT: TStringField
      FieldName = 'SQLTEXT'
      Size = 4000
    end
    object qTreeAFTERSCRIPT: TStringField
      FieldName = 'AFTERSCRIPT'
      Size = 4000
    end
    object qTreeVISIBLEFIELDS: TStringField
      FieldName = 'VISIBLEFIELDS'
      Size = 2000
    end
    object qTreeUGROUP: TFloatField
      FieldName = 'UGROUP'
    end
    object qTreeIMGINDEX: TFloatField
      FieldName = 'IMGINDEX'
    end
  end
  object qTrial: TOracleDataSet
    ReadBuffer = 25
    Optimize = True
    Debug = False
    StringFieldsOnly = False
    Cursor = -17
    ReadOnly = False
    LockingMode = lmCheckImmediate
    QueryAllRecords = True
    CountAllRecords = False
    CommitOnPost = True
    CachedUpdates = False
    QBEMode = False
    Session = OracleSession1
    DesignActivation = False
    AfterClose = qTrialAfterClose
    Left = 136
    Top = 500
  end
  object qUser: TOracleDataSet
    SQL.Strings = (
      'select a.*, a.rowid from vtuser a')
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
    Session = OracleSession1
    DesignActivation = False
    Left = 168
    Top = 500
    object qUserUNAME: TStringField
      FieldName = 'UNAME'
      Size = 25
    end
    object qUserPWORD: TStringField
      FieldName = 'PWORD'
      Size = 25
    end
    object qUserUGROUP: TFloatField
      FieldName = 'UGROUP'
    end
  end
  object qScript: TOracleQuery
    Session = OracleSession1
    Cursor = -17
    Threaded = False
    Left = 200
    Top = 500
  end
  object dsPick: TDataSource
    DataSet = qPick
    Left = 40
    Top = 468
  end
  object dsTree: TDataSource
    DataSet = qTree
    OnDataChange = dsTreeDataChange
    Left = 104
    Top = 468
  end
  object dsTrial: TDataSource
    DataSet = qTrial
    OnDataChange = dsTreeDataChange
    Left = 136
    Top = 468
  end
  object dsUser: TDataSource
    DataSet = qUser
    Left = 168
    Top = 468
  end
  object SqlParser1: TSqlParser
  end
  object msBeforeScript: TDBMemoSource
    DataField = 'BEFORESCRIPT'
    DataSource = dsTree
  end
  object msSqlText: TDBMemoSource
    DataField = 'SQLTEXT'
    DataSource = dsTree
  end
  object msAfterScript: TDBMemoSource
    DataField = 'AFTERSCRIPT'
    DataSource = dsTree
  end
  object ImageList1: TImageList
  end
  object ImageList2: TImageList
  end
end
