object frPreviewForm: TfrPreviewForm
  Left = 100
  Top = 80
  ClientWidth = 640
  ClientHeight = 480
  Color = clBtnFace
  KeyPreview = True
  ShowHint = True
  WindowState = wsMaximized
  OnActivate = FormActivate
  OnClose = FormClose
  OnDeactivate = FormDeactivate
  OnKeyDown = FormKeyDown
  OnResize = FormResize
  OnShow = FormShow
  object TopPanel: TPanel
    Left = 0
    Top = 0
    Width = 640
    Height = 33
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object Panel1: TPanel
      Left = 2
      Top = 4
      Width = 600
      Height = 24
      BevelOuter = bvNone
      TabOrder = 0
      object ZoomBtn: TfrTBButton
        Left = 0
        Top = 0
        Width = 53
        Height = 24
        Tag = 200
        GrayedInactive = False
        Caption = '200%'
        Margin = 3
        OnClick = ZoomBtnClick
      end
      object frTBSeparator1: TfrTBSeparator
        Left = 0
        Top = 0
        Width = 8
        Height = 24
        DrawBevel = False
      end
      object LoadBtn: TfrTBButton
        Left = 0
        Top = 0
        Width = 24
        Height = 24
        Tag = 201
        GrayedInactive = False
        OnClick = LoadBtnClick
      end
      object SaveBtn: TfrTBButton
        Left = 0
        Top = 0
        Width = 24
        Height = 24
        Tag = 202
        GrayedInactive = False
        OnClick = SaveBtnClick
      end
      object PrintBtn: TfrTBButton
        Left = 0
        Top = 0
        Width = 24
        Height = 24
        Tag = 203
        GrayedInactive = False
        OnClick = PrintBtnClick
      end
      object frTBSeparator2: TfrTBSeparator
        Left = 0
        Top = 0
        Width = 8
        Height = 24
        DrawBevel = False
      end
      object FindBtn: TfrTBButton
        Left = 0
        Top = 0
        Width = 24
        Height = 24
        Tag = 204
        GrayedInactive = False
        OnClick = FindBtnClick
      end
      object HelpBtn: TfrTBButton
        Left = 0
        Top = 0
        Width = 24
        Height = 24
        Tag = 0
        GrayedInactive = False
        OnClick = HelpBtnClick
      end
      object frTBSeparator3: TfrTBSeparator
        Left = 0
        Top = 0
        Width = 8
        Height = 24
        DrawBevel = False
      end
      object ExitBtn: TfrTBButton
        Left = 0
        Top = 0
        Width = 24
        Height = 24
        Tag = 205
        GrayedInactive = False
        OnClick = ExitBtnClick
      end
    end
  end
  object PreviewPanel: TPanel
    Left = 0
    Top = 33
    Width = 640
    Height = 447
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 1
    object BPanel: TPanel
      Left = 0
      Top = 429
      Width = 640
      Height = 18
      Align = alBottom
      BevelOuter = bvNone
      TabOrder = 0
      object Bevel1: TBevel
        Left = 0
        Top = 0
        Width = 78
        Height = 18
        Tag = 206
      end
      object Label1: TLabel
        Left = 4
        Top = 2
        Width = 72
        Height = 13
        Tag = 206
        AutoSize = False
      end
      object HScrollBar: TScrollBar
        Left = 80
        Top = 1
        Width = 544
        Height = 16
        LargeChange = 200
        Max = 32000
        SmallChange = 10
        TabOrder = 0
        OnChange = HScrollBarChange
      end
    end
    object RPanel: TPanel
      Left = 624
      Top = 0
      Width = 16
      Height = 429
      Align = alRight
      BevelOuter = bvNone
      TabOrder = 1
      object VScrollBar: TScrollBar
        Left = 0
        Top = 0
        Width = 16
        Height = 396
        Kind = sbVertical
        LargeChange = 200
        Max = 32000
        SmallChange = 10
        TabOrder = 0
        OnChange = VScrollBarChange
      end
      object PgUp: TfrSpeedButton
        Left = 0
        Top = 397
        Width = 16
        Height = 16
        OnClick = PgUpClick
      end
      object PgDown: TfrSpeedButton
        Left = 0
        Top = 413
        Width = 16
        Height = 16
        OnClick = PgDownClick
      end
    end
    object ScrollBox1: TScrollBox
      Left = 0
      Top = 0
      Width = 624
      Height = 429
      Align = alClient
      BorderStyle = bsNone
      TabOrder = 2
      OnMouseWheel = ScrollBox1MouseWheel
    end
  end
  object ProcMenu: TPopupMenu
    object N2001: TMenuItem
      Caption = '200%'
      Tag = 200
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N1501: TMenuItem
      Caption = '150%'
      Tag = 150
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N1001: TMenuItem
      Caption = '100%'
      Tag = 100
      Checked = True
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N751: TMenuItem
      Caption = '75%'
      Tag = 75
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N501: TMenuItem
      Caption = '50%'
      Tag = 50
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N251: TMenuItem
      Caption = '25%'
      Tag = 25
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N101: TMenuItem
      Caption = '10%'
      Tag = 10
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N1: TMenuItem
      Tag = 1
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N2: TMenuItem
      Tag = 2
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N3: TMenuItem
      Tag = 3
      GroupIndex = 1
      RadioItem = True
      OnClick = ZoomItemClick
    end
    object N4: TMenuItem
      Caption = '-'
      GroupIndex = 1
    end
    object N5: TMenuItem
      GroupIndex = 1
      OnClick = EditPageClick
    end
    object N6: TMenuItem
      GroupIndex = 1
      OnClick = AddPageClick
    end
    object N7: TMenuItem
      GroupIndex = 1
      OnClick = DeletePageClick
    end
  end
  object OpenDialog: TOpenDialog
    Options = [ofHideReadOnly]
  end
  object SaveDialog: TSaveDialog
    Options = [ofHideReadOnly]
  end
end
