object frmQParams: TfrmQParams
  Left = 320
  Top = 240
  Width = 401
  Height = 214
  BorderIcons = [biSystemMenu]
  Caption = 'Query Parameters'
  Color = clBtnFace
  Position = poScreenCenter
  object Label1: TLabel
    Left = 8
    Top = 4
    Width = 377
    Height = 26
    AutoSize = False
    Caption = 'NOTE: ORACLE Dates Must be in format dd-MON-yyyy'#13#10'Right Click on any gray field to show available values'
    Font.Color = clMaroon
    ParentFont = False
  end
  object SG: TStringGrid
    Left = 0
    Top = 34
    Width = 393
    Height = 106
    ColCount = 3
    DefaultColWidth = 128
    DefaultRowHeight = 18
    FixedCols = 2
    RowCount = 2
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing, goTabs]
    TabOrder = 0
    OnMouseUp = SGMouseUp
  end
  object btnCancel: TBitBtn
    Left = 220
    Top = 150
    Width = 80
    Height = 25
    Kind = bkCancel
    TabOrder = 1
  end
  object btnOK: TBitBtn
    Left = 306
    Top = 150
    Width = 80
    Height = 25
    Kind = bkOK
    TabOrder = 2
  end
  object PopupMenu1: TPopupMenu
    Left = 16
    Top = 148
    object otString1: TMenuItem
      Caption = 'otString'
      OnClick = otString1Click
    end
    object otInteger1: TMenuItem
      Caption = 'otInteger'
      OnClick = otInteger1Click
    end
    object otFloat1: TMenuItem
      Caption = 'otFloat'
      OnClick = otFloat1Click
    end
    object otDate1: TMenuItem
      Caption = 'otDate'
      OnClick = otDate1Click
    end
  end
  object qLookup: TOracleDataSet
    SQL.Strings = (
      'select * from UDDLKUP'
      'where Recordid = :RECORDID'
      'and PARAMNAME = :PARAMNAME')
    Variables.Data = {
      0300000002000000090000003A5245434F524449440300000000000000000000
      000A0000003A504152414D4E414D45050000000000000000000000}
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
    Top = 148
  end
end
