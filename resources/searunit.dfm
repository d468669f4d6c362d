object SrchDialog: TSrchDialog
  Left = 260
  Top = 180
  ActiveControl = SearText
  BorderStyle = bsDialog
  Caption = 'Find Text'
  ClientHeight = 262
  ClientWidth = 366
  Color = clBtnFace
  Position = poScreenCenter
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  object PageControl: TPageControl
    Left = 6
    Top = 6
    Width = 354
    Height = 212
    ActivePage = EditorFindPage
    TabOrder = 0
    object EditorFindPage: TTabSheet
      Caption = 'Find'
      object LTexttFind: TLabel
        Left = 8
        Top = 12
        Width = 66
        Height = 13
        Caption = '&Text to find:'
        FocusControl = SearText
      end
      object SearText: TDCHistoryEditor
        Left = 84
        Top = 8
        Width = 254
        Height = 21
        TabOrder = 0
      end
      object OptionsGroup: TGroupBox
        Left = 8
        Top = 38
        Width = 160
        Height = 82
        Caption = 'Options'
        TabOrder = 1
        object CaseSens: TCheckBox
          Left = 8
          Top = 16
          Width = 146
          Height = 17
          Caption = '&Case sensitive'
          TabOrder = 0
        end
        object WholeWord: TCheckBox
          Left = 8
          Top = 37
          Width = 146
          Height = 17
          Caption = '&Whole words only'
          TabOrder = 1
        end
        object RegExpr: TCheckBox
          Left = 8
          Top = 58
          Width = 146
          Height = 17
          Caption = 'Regular e&xpressions'
          TabOrder = 2
        end
      end
      object DirectionGroup: TGroupBox
        Left = 176
        Top = 38
        Width = 162
        Height = 82
        Caption = 'Direction'
        TabOrder = 2
        object dirForward: TRadioButton
          Left = 8
          Top = 20
          Width = 146
          Height = 17
          Caption = 'Forwar&d'
          Checked = True
          TabOrder = 0
          TabStop = True
        end
        object dirBackward: TRadioButton
          Left = 8
          Top = 44
          Width = 146
          Height = 17
          Caption = '&Backward'
          TabOrder = 1
        end
      end
      object ScopeGroup: TRadioGroup
        Left = 8
        Top = 126
        Width = 160
        Height = 56
        Caption = 'Scope'
        ItemIndex = 0
        Items.Strings = (
          '&Global'
          '&Selected text')
        TabOrder = 3
      end
      object OriginGroup: TRadioGroup
        Left = 176
        Top = 126
        Width = 162
        Height = 56
        Caption = 'Origin'
        ItemIndex = 1
        Items.Strings = (
          '&From cursor'
          '&Entire scope')
        TabOrder = 4
      end
    end
    object FileFindPage: TTabSheet
      Caption = 'Find in files'
      TabVisible = False
      object FileSearchText: TDCHistoryEditor
        Left = 84
        Top = 8
        Width = 254
        Height = 21
        TabOrder = 0
      end
      object FileCaseSense: TCheckBox
        Left = 8
        Top = 40
        Width = 146
        Height = 17
        Caption = 'Case sensitive'
        TabOrder = 1
      end
      object FileWholeWords: TCheckBox
        Left = 8
        Top = 60
        Width = 146
        Height = 17
        Caption = 'Whole words only'
        TabOrder = 2
      end
      object FileRegExp: TCheckBox
        Left = 8
        Top = 80
        Width = 146
        Height = 17
        Caption = 'Regular expressions'
        TabOrder = 3
      end
      object SearchOpen: TRadioButton
        Left = 176
        Top = 40
        Width = 150
        Height = 17
        Caption = 'Open files'
        TabOrder = 4
      end
      object SearchProject: TRadioButton
        Left = 176
        Top = 60
        Width = 150
        Height = 17
        Caption = 'Project files'
        TabOrder = 5
      end
      object SearchDirectory: TRadioButton
        Left = 176
        Top = 80
        Width = 150
        Height = 17
        Caption = 'Directories'
        TabOrder = 6
      end
      object DirSpec: TEdit
        Left = 8
        Top = 110
        Width = 250
        Height = 21
        TabOrder = 7
      end
      object IncludeSubDirs: TCheckBox
        Left = 8
        Top = 140
        Width = 150
        Height = 17
        Caption = 'Include subdirectories'
        TabOrder = 8
      end
      object BrowseButton: TButton
        Left = 264
        Top = 108
        Width = 75
        Height = 25
        Caption = 'Browse...'
        TabOrder = 9
      end
    end
  end
  object Panel1: TPanel
    Left = 0
    Top = 222
    Width = 366
    Height = 40
    Align = alBottom
    BevelOuter = bvNone
    Caption = ''
    TabOrder = 1
    object OKButton: TButton
      Left = 120
      Top = 6
      Width = 75
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
      OnClick = OKButtonClick
    end
    object CancelButton: TButton
      Left = 202
      Top = 6
      Width = 75
      Height = 25
      Cancel = True
      Caption = 'Cancel'
      ModalResult = 2
      TabOrder = 1
    end
    object HelpButton: TButton
      Left = 284
      Top = 6
      Width = 75
      Height = 25
      Caption = '&Help'
      TabOrder = 2
    end
  end
end
