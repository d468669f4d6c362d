object LogOnForm: TLogOnForm
  Left = 240
  Top = 160
  BorderStyle = bsDialog
  Caption = 'Oracle Logon'
  ClientHeight = 180
  ClientWidth = 355
  Color = clBtnFace
  FormStyle = fsStayOnTop
  Position = poScreenCenter
  OnActivate = FormActivate
  object GroupBox: TGroupBox
    Left = 8
    Top = 4
    Width = 339
    Height = 129
    TabOrder = 0
    object Label1: TLabel
      Left = 16
      Top = 24
      Width = 48
      Height = 13
      Caption = 'Username'
      FocusControl = UsernameEdit
    end
    object HistoryBtn: TSpeedButton
      Left = 303
      Top = 20
      Width = 21
      Height = 21
      Visible = False
      OnClick = HistoryBtnClick
    end
    object Label2: TLabel
      Left = 16
      Top = 56
      Width = 46
      Height = 13
      Caption = 'Password'
      FocusControl = PasswordEdit
    end
    object UsernameEdit: TEdit
      Left = 104
      Top = 20
      Width = 197
      Height = 21
      TabOrder = 0
    end
    object PasswordEdit: TEdit
      Left = 104
      Top = 52
      Width = 220
      Height = 21
      PasswordChar = '*'
      TabOrder = 1
    end
    object DBPanel: TPanel
      Left = 2
      Top = 86
      Width = 335
      Height = 41
      Align = alBottom
      BevelOuter = bvNone
      Caption = ''
      TabOrder = 2
      object Label3: TLabel
        Left = 14
        Top = 12
        Width = 46
        Height = 13
        Caption = 'Database'
        FocusControl = DatabaseEdit
      end
      object DatabaseEdit: TEdit
        Left = 102
        Top = 8
        Width = 220
        Height = 21
        TabOrder = 0
      end
      object AliasList: TComboBox
        Left = 102
        Top = 8
        Width = 220
        Height = 21
        Visible = False
        TabOrder = 1
      end
    end
  end
  object ButtonPanel: TPanel
    Left = 0
    Top = 136
    Width = 355
    Height = 44
    Align = alBottom
    BevelOuter = bvNone
    Caption = ''
    TabOrder = 1
    object OKBtn: TButton
      Left = 186
      Top = 8
      Width = 75
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
    end
    object CancelBtn: TButton
      Left = 268
      Top = 8
      Width = 75
      Height = 25
      Cancel = True
      Caption = 'Cancel'
      ModalResult = 2
      TabOrder = 1
    end
  end
  object HistoryPopup: TPopupMenu
    Left = 16
    Top = 140
  end
end
