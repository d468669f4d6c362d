object frmChild: TfrmChild
  Left = 0
  Top = 0
  BorderIcons = []
  BorderStyle = bsNone
  ClientHeight = 505
  ClientWidth = 714
  Color = clBtnFace
  ShowHint = True
  OnActivate = FormActivate
  OnClose = FormClose
  OnCreate = FormCreate
  object Panel4: TPanel
    Left = 0
    Top = 0
    Width = 714
    Height = 57
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object lbParent: TLabel
      Left = 8
      Top = 40
      Width = 3
      Height = 13
      Font.Style = [fsBold]
      ParentFont = False
    end
    object ToolBar1: TToolBar
      Left = 0
      Top = 0
      Width = 714
      Height = 34
      ButtonHeight = 30
      ButtonWidth = 30
      Images = ImageList1
      TabOrder = 0
      object btnFilter: TToolButton
        Left = 0
        Top = 2
        Hint = 'Set Filter'
        ImageIndex = 0
        OnClick = btnFilterClick
      end
      object btnFilterClear: TToolButton
        Left = 30
        Top = 2
        Hint = 'Clear Filter'
        ImageIndex = 1
        OnClick = btnFilterClearClick
      end
      object btnRunReport: TToolButton
        Left = 60
        Top = 2
        Hint = 'Run Report'
        ImageIndex = 2
        OnClick = btnRunReportClick
      end
      object btnDesignReport: TToolButton
        Left = 90
        Top = 2
        Hint = 'Design Report'
        ImageIndex = 3
        OnClick = btnDesignReportClick
      end
      object btnCustomize: TToolButton
        Left = 120
        Top = 2
        Hint = 'Customize Grid'
        ImageIndex = 4
        OnClick = btnCustomizeClick
      end
      object btnSaveXLS: TToolButton
        Left = 150
        Top = 2
        Hint = 'Save XLS'
        ImageIndex = 5
        OnClick = btnSaveXLSClick
      end
      object btnSaveHTM: TToolButton
        Left = 180
        Top = 2
        Hint = 'Save HTM'
        ImageIndex = 6
        OnClick = btnSaveHTMClick
      end
      object OracleNavigator1: TOracleNavigator
        Left = 210
        Top = 2
        Width = 175
        Height = 30
        DataSource = dsRun
        VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast, nbEnterQBE, nbExecuteQBE, nbRefresh]
        TabOrder = 0
      end
      object BtnClose: TToolButton
        Left = 385
        Top = 2
        Hint = 'Exit'
        ImageIndex = 7
        OnClick = BtnCloseClick
      end
    end
  end
  object pnlErrorMsg: TPanel
    Left = 0
    Top = 473
    Width = 714
    Height = 32
    Align = alBottom
    Alignment = taLeftJustify
    TabOrder = 2
  end
  object dxDBGrid1: TdxDBGrid
    Left = 0
    Top = 57
    Width = 714
    Height = 416
    Align = alClient
    TabOrder = 1
    DataSource = dsRun
    DefaultFields = True
    Bands = <
      item
      end>
    Options = [egoColumnSizing, egoColumnMoving, egoTabThrough, egoRowSelect, egoConfirmDelete, egoCanNavigation, egoCancelOnExit, egoImmediateEditor, egoCanInsert, egoExtCustomizing, egoSmartReload, egoSmartRefresh]
    ShowHiddenInCustomizeBox = True
    SimpleCustomizeBox = True
    OnDblClick = dxDBGrid1DblClick
  end
  object qRun: TOracleDataSet
    ReadBuffer = 25
    Optimize = True
    Debug = False
    StringFieldsOnly = False
    Cursor = -11
    ReadOnly = False
    LockingMode = lmCheckImmediate
    QueryAllRecords = False
    CountAllRecords = False
    CommitOnPost = True
    CachedUpdates = False
    QBEMode = False
    Session = ChildSession
    DesignActivation = False
    Left = 24
    Top = 104
  end
  object dsRun: TDataSource
    DataSet = qRun
    Left = 56
    Top = 104
  end
  object ChildSession: TOracleSession
    Cursor = -11
    ThreadSafe = False
    Left = 88
    Top = 104
  end
  object qScript: TOracleQuery
    Session = ChildSession
    Cursor = 0
    Threaded = False
    Left = 120
    Top = 104
  end
  object SaveDialog1: TSaveDialog
    Left = 152
    Top = 104
  end
  object ImageList1: TImageList
  end
  object frReport1: TfrReport
    Dataset = dsThisView
    InitialZoom = pzDefault
    PreviewButtons = [pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit]
  end
  object dsThisView: TfrDBDataSet
    DataSet = qRun
  end
  object frDesigner1: TfrDesigner
  end
end
