object frmLogin: TfrmLogin
  Left = 300
  Top = 240
  ActiveControl = edUserName
  BorderIcons = [biSystemMenu]
  BorderStyle = bsSingle
  Caption = 'Veltrane'
  ClientHeight = 169
  ClientWidth = 344
  Color = clBtnFace
  Position = poScreenCenter
  OnCreate = FormCreate
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 105
    Height = 169
    Align = alLeft
  end
  object PageControl1: TPageControl
    Left = 105
    Top = 0
    Width = 239
    Height = 169
    ActivePage = tsLogin
    Align = alClient
    TabOrder = 0
    object tsLogin: TTabSheet
      Caption = 'Login'
      object GroupBox1: TGroupBox
        Left = 6
        Top = 4
        Width = 219
        Height = 85
        Caption = 'Login to Veltrane'
        TabOrder = 0
        object Label1: TLabel
          Left = 10
          Top = 24
          Width = 53
          Height = 13
          Caption = 'UserName'
          FocusControl = edUserName
        end
        object Label2: TLabel
          Left = 10
          Top = 54
          Width = 46
          Height = 13
          Caption = 'Password'
          FocusControl = edPassword
        end
        object edUserName: TEdit
          Left = 74
          Top = 20
          Width = 133
          Height = 21
          CharCase = ecUpperCase
          TabOrder = 0
        end
        object edPassword: TEdit
          Left = 74
          Top = 50
          Width = 133
          Height = 21
          CharCase = ecUpperCase
          PasswordChar = '*'
          TabOrder = 1
        end
      end
      object btnLogin: TBitBtn
        Left = 36
        Top = 100
        Width = 80
        Height = 25
        Kind = bkOK
        Caption = 'Login'
        TabOrder = 1
        OnClick = btnLoginClick
      end
      object btnExit: TBitBtn
        Left = 126
        Top = 100
        Width = 80
        Height = 25
        Kind = bkCancel
        Caption = 'Exit'
        TabOrder = 2
        OnClick = btnExitClick
      end
    end
    object tsConfiguration: TTabSheet
      Caption = 'Configuration'
      object Label3: TLabel
        Left = 8
        Top = 12
        Width = 77
        Height = 13
        Caption = 'Database Name'
        FocusControl = edDatabaseName
      end
      object Label4: TLabel
        Left = 8
        Top = 40
        Width = 53
        Height = 13
        Caption = 'User Name'
        FocusControl = edDBUser
      end
      object Label5: TLabel
        Left = 8
        Top = 68
        Width = 46
        Height = 13
        Caption = 'Password'
        FocusControl = edDBPassword
      end
      object edDatabaseName: TEdit
        Left = 96
        Top = 8
        Width = 127
        Height = 21
        TabOrder = 0
      end
      object edDBUser: TEdit
        Left = 96
        Top = 36
        Width = 127
        Height = 21
        TabOrder = 1
      end
      object edDBPassword: TEdit
        Left = 96
        Top = 64
        Width = 127
        Height = 21
        PasswordChar = '*'
        TabOrder = 2
      end
      object BtnSave: TButton
        Left = 148
        Top = 100
        Width = 75
        Height = 25
        Caption = 'Save'
        TabOrder = 3
        OnClick = BtnSaveClick
      end
    end
  end
  object OraUserSession: TOracleSession
    Cursor = -11
    Left = 8
    Top = 8
  end
  object qUser: TOracleDataSet
    SQL.Strings = (
      'select * from vtuser'
      'where uname = :uname'
      'and pword = :pword')
    Variables.Data = {
      0300000002000000060000003A554E414D450500000000000000000000000600
      00003A50574F5244050000000000000000000000}
    ReadBuffer = 25
    Optimize = True
    Debug = False
    StringFieldsOnly = False
    LockingMode = lmCheckImmediate
    QueryAllRecords = True
    CountAllRecords = False
    CommitOnPost = True
    CachedUpdates = False
    QBEMode = False
    Session = OraUserSession
    DesignActivation = False
    Left = 40
    Top = 8
  end
  object OracleLogon1: TOracleLogon
    Session = OraUserSession
    Retries = 3
    Options = [ldAuto, ldDatabase]
    AliasDropDownCount = 8
    HistorySize = 6
    HistoryWithPassword = False
    Left = 72
    Top = 8
  end
end
