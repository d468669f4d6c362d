object TreeEditForm: TTreeEditForm
  Left = 213
  Top = 145
  Width = 381
  Height = 323
  BorderStyle = bsSizeToolWin
  Caption = 'Object Explorer'
  Color = clBtnFace
  ShowHint = True
  OnActivate = FormActivate
  OnClose = FormClose
  OnShow = FormShow
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 373
    Height = 40
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object Panel3: TPanel
      Left = 0
      Top = 0
      Width = 216
      Height = 40
      BevelOuter = bvNone
      TabOrder = 0
      object RefrBut: TSpeedButton
        Left = 3
        Top = 3
        Width = 35
        Height = 35
        Hint = 'Refresh'
        OnClick = RefrButClick
      end
      object UpBut: TSpeedButton
        Left = 38
        Top = 3
        Width = 35
        Height = 35
        Hint = 'One level up'
        OnClick = UpButClick
      end
      object InspBut: TSpeedButton
        Left = 73
        Top = 3
        Width = 35
        Height = 35
        Hint = 'Properties'
        OnClick = InspButClick
      end
      object NewBut: TSpeedButton
        Left = 108
        Top = 3
        Width = 35
        Height = 35
        Hint = 'Add item'
        OnClick = ToolButtonNewItemClick
      end
      object NewSubButton: TSpeedButton
        Left = 143
        Top = 3
        Width = 35
        Height = 35
        Hint = 'Add sub item'
        OnClick = ToolButtonNewSubItemClick
      end
      object DeleteButton: TSpeedButton
        Left = 178
        Top = 3
        Width = 35
        Height = 35
        Hint = 'Delete item'
        OnClick = ToolButtonDeleteClick
      end
    end
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 277
    Width = 373
    Height = 19
    Panels = <
      item
        Width = 50
      end>
  end
  object SplitterPanel1: TDCSplitPanel
    Left = 0
    Top = 40
    Width = 373
    Height = 237
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 1
    RightAlign = spLeft
    object TMPanel
      Left = 183
      Top = 0
      Width = 190
      Height = 237
      Align = alClient
      BevelOuter = bvNone
      TabOrder = 0
      object DCListView: TDCListView
        Left = 0
        Top = 0
        Width = 190
        Height = 237
        Align = alClient
        DragMode = dmAutomatic
        MultiSelect = True
        Options = [loProcessDelKey, loProcessInsKey, loCanEdit, loCanNavigate, loProcessDblClick, loSmartPopup, loTrackInsert, loProcessEnterKey]
        PopupMenu = PopupMenu2
        TabOrder = 0
        ViewStyle = vsList
        OnChange = DCListViewChange
        OnSelectionChanged = DCListViewSelectionChanged
      end
    end
    object TMPanel
      Left = 0
      Top = 0
      Width = 180
      Height = 237
      Align = alLeft
      BevelOuter = bvNone
      TabOrder = 1
      object TreeView: TDCTreeView
        Left = 0
        Top = 0
        Width = 180
        Height = 237
        Align = alClient
        DragMode = dmAutomatic
        Indent = 19
        MultiSelect = True
        Options = [toProcessInsKey, toProcessDelKey, toCanEdit, toCanNavigate, toProcessEnterKey, toProcessDblClick, toTrackInsert, toSmartPopup, toCheckChild]
        PopupMenu = PopupMenu1
        TabOrder = 0
        OnSelectionChanged = TreeViewSelectionChanged
      end
    end
    object TMDCSplitter
      Left = 181
      Top = 0
      Width = 3
      Height = 237
      Cursor = crHSplit
      Align = alLeft
      Beveled = True
    end
  end
  object SaveDialog: TSaveDialog
    Left = 8
    Top = 96
  end
  object OpenDialog: TOpenDialog
    Left = 40
    Top = 96
  end
  object PopupMenu1: TPopupMenu
    Left = 72
    Top = 96
    object miStayonTop: TMenuItem
      Caption = 'Stay on top'
      OnClick = StayOnTopClick
    end
  end
  object PopupMenu2: TPopupMenu
    OnPopup = PopupMenu2Popup
    Left = 104
    Top = 96
    object StayonTop1: TMenuItem
      Caption = 'Stay on top'
      OnClick = StayOnTopClick
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object LargeIconStyle1: TMenuItem
      Tag = 2
      Caption = 'Large &Icon'
      GroupIndex = 1
      RadioItem = True
      OnClick = ListStyleClick
    end
    object SmalIconStyle1: TMenuItem
      Tag = 3
      Caption = '&Smal Icon'
      GroupIndex = 1
      RadioItem = True
      OnClick = ListStyleClick
    end
    object ListStyle1: TMenuItem
      Tag = 1
      Caption = '&List'
      GroupIndex = 1
      RadioItem = True
      OnClick = ListStyleClick
    end
    object ReportStyle: TMenuItem
      Tag = 4
      Caption = '&Report'
      GroupIndex = 1
      RadioItem = True
      OnClick = ListStyleClick
    end
  end
  object DCPropStore1: TDCPropStore
    Key = 'TreeEditFormStore'
    Left = 136
    Top = 96
  end
end
