object frFmtForm: TfrFmtForm
  Left = 200
  Top = 120
  BorderStyle = bsDialog
  ClientWidth = 357
  ClientHeight = 245
  Color = clBtnFace
  Position = poScreenCenter
  OnActivate = FormActivate
  OnClose = FormClose
  object GroupBox1: TGroupBox
    Left = 4
    Top = 4
    Width = 349
    Height = 201
    TabOrder = 0
    object Label1: TLabel
      Left = 8
      Top = 148
      Width = 100
      Height = 13
      FocusControl = DecEdit
    end
    object Label2: TLabel
      Left = 176
      Top = 148
      Width = 110
      Height = 13
      FocusControl = SplEdit
    end
    object Label3: TLabel
      Left = 8
      Top = 176
      Width = 100
      Height = 13
      FocusControl = FormatEdit
    end
    object CatLB: TListBox
      Left = 8
      Top = 16
      Width = 105
      Height = 121
      ItemHeight = 16
      TabOrder = 0
      OnClick = CatLBClick
    end
    object TypeLB: TListBox
      Left = 120
      Top = 16
      Width = 221
      Height = 121
      ItemHeight = 16
      TabOrder = 1
      OnClick = TypeLBClick
    end
    object DecEdit: TEdit
      Left = 112
      Top = 144
      Width = 41
      Height = 21
      TabOrder = 2
      Text = '0'
    end
    object SplEdit: TEdit
      Left = 300
      Top = 144
      Width = 41
      Height = 21
      MaxLength = 1
      TabOrder = 3
      OnEnter = SplEditEnter
    end
    object FormatEdit: TEdit
      Left = 112
      Top = 172
      Width = 229
      Height = 21
      TabOrder = 4
    end
  end
  object Button1: TButton
    Left = 196
    Top = 213
    Width = 75
    Height = 25
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object Button2: TButton
    Left = 278
    Top = 213
    Width = 75
    Height = 25
    Cancel = True
    ModalResult = 2
    TabOrder = 2
  end
end
