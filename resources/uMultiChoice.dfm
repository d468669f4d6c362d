object frmMultiChoice: TfrmMultiChoice
  Left = 380
  Top = 250
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Please Pick a Drill Down Option'
  Height = 201
  Width = 309
  Color = clBtnFace
  Position = poScreenCenter
  object DBNavigator1: TDBNavigator
    Left = 8
    Top = 6
    Width = 100
    Height = 25
    DataSource = DataSource1
    VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast]
    TabOrder = 0
  end
  object DBGrid1: TDBGrid
    Left = 8
    Top = 36
    Width = 293
    Height = 96
    DataSource = DataSource1
    Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgCancelOnExit]
    ReadOnly = True
    TabOrder = 1
    Columns = <
      item
        FieldName = 'DESCRIPTION'
        Title.Caption = 'Description'
        Width = 250
        ReadOnly = True
      end>
  end
  object btnCancel: TBitBtn
    Left = 120
    Top = 140
    Width = 85
    Height = 25
    Kind = bkCancel
    TabOrder = 2
  end
  object btnOK: TBitBtn
    Left = 216
    Top = 140
    Width = 85
    Height = 25
    Kind = bkOK
    TabOrder = 3
  end
  object DataSource1: TDataSource
    Left = 16
    Top = 140
  end
end
