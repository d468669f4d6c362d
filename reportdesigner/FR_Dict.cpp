/*
 * Edits a report's data dictionary in a three-page dialog: variables grouped by category, dataset
 * and field aliases, and aliases of band data sources. Showing the form copies the dictionary's
 * three lists, the handlers change those copies together with the tree nodes, and OK writes them
 * back; hiding drops them, so Cancel leaves the report as it was. A node's text is also the key to
 * its list entry, so the two must change together. Typed text is stored when its field or node is
 * left, and before OK. FBusy mutes the handlers while code, not the user, changes the controls.
 */
#include "reportdesigner/FR_Dict.h"

#include <algorithm>

#include "platform/DB.h"
#include "report/FR_DBSet.h"
#include "report/FR_Utils.h"
#include "reportdesigner/FR_DlgKit.h"
#include "reportdesigner/FR_Expr.h"
#include "reportdesigner/FR_Var.h"
#include "reportdesigner/FR_Vared.h"

namespace {
enum : Integer {
  frDictCaption = 53340,
  frVariablesTab = 53341,
  frAliasesTab = 53342,
  frBandSourcesTab = 53343,
  frVariablesLabel = 53344,
  frValuesLabel = 53345,
  frExpressionText = 53346,
  frNewCategoryHint = 53347,
  frNewVariableHint = 53348,
  frEditHint = 53349,
  frDeleteHint = 53350,
  frEditListHint = 53351,
  frDatasetsRoot = 53352,
  frAllDatasetsText = 53353,
  frAppearanceText = 53354,
  frAliasText = 53355,
  frExcludeText = 53356,
  frDatasourcesRoot = 53357,
  frAllDatasourcesText = 53358
};
// Image indexes of the trees.
enum : Integer { imRoot = 0, imDataset = 1, imField = 2, imHiddenField = 4, imCategory = 5, imVariable = 6,
                 imDataSource = 7 };
// The "[None]" child that stands for a dataset's fields until the node is expanded.
void* const PlaceholderTag = reinterpret_cast<void*>(1);

// clang-format off
TArt EditArt = {
  "................", "...........KK...", "..........KrrK..", ".........KrrrK..",
  "........KYKrK...", ".......KYYYK....", "......KYYYK.....", ".....KYYYK......",
  "....KYYYK.......", "...KYYYK........", "..KSYYK.........", "..KSSK..........",
  "..KKK...........", "................", "................", "................"};
TArt DeleteArt = {
  "................", "................", "...rr......rr...", "...rrr....rrr...",
  "....rrr..rrr....", ".....rrrrrr.....", "......rrrr......", "......rrrr......",
  ".....rrrrrr.....", "....rrr..rrr....", "...rrr....rrr...", "...rr......rr...",
  "................", "................", "................", "................"};
TArt ListArt = {
  "................", "..KKKKKKKKKKKK..", "..KWWWWWWWWWWK..", "..KWKKWKKKKKWK..",
  "..KWWWWWWWWWWK..", "..KWWWKKWKKKWK..", "..KWWWWWWWWWWK..", "..KWWWKKKWKKWK..",
  "..KWWWWWWWWWWK..", "..KWKKWKKKKWWK..", "..KWWWWWWWWWWK..", "..KWWWKKKWKKWK..",
  "..KWWWWWWWWWWK..", "..KKKKKKKKKKKK..", "................", "................"};
// clang-format on

TfrSpeedButton* AddGlyphButton(TComponent* Owner, TWinControl* Parent, const char* Name, Integer L, Integer T,
                               TBitmap* Glyph, Integer Hint) {
  auto* B = frAddControl<TfrSpeedButton>(Owner, Parent, Name, L, T, 24, 24);
  B->SetGlyph(Glyph);
  B->SetHint(frLoadStr(Hint));
  return B;
}

TfrSpeedButton* AddMoveButton(TComponent* Owner, TWinControl* Parent, const char* Name, Integer T, const char* Text) {
  auto* B = frAddControl<TfrSpeedButton>(Owner, Parent, Name, 196, T, 24, 24);
  B->SetCaption(Text);
  return B;
}

// The variable list is flat and a leading space marks a category; the variables after it belong to
// it up to the next such entry. In " Sales", "Total", "Count", " Misc" the category Sales holds
// Total and Count. Order in the list therefore carries meaning.
bool IsCategoryName(const String& Name) { return !Name.empty() && Name[0] == ' '; }

// A dataset's fields by their own names.
void OwnFieldNames(TComponent* Owner, const String& DataSet, TStrings* List) {
  // A dataset that isn't found leaves the list empty.
  List->Clear();
  if (TDataSet* DS = frFindDataSet(Owner, DataSet)) DS->GetFieldNames(List);
}
}  // namespace

IMPLEMENT_CLASS(TfrDictForm, p) {}

// The name part of what NodeText builds: "Customers {Clients}" gives "Customers". With no brace,
// find returns npos and substr keeps the whole text.
String TfrDictForm::NodeName(const String& Text) { return Trim(Text.substr(0, Text.find('{'))); }

// The part between the braces. In "Customers {Clients}" Open is 10 and Close 18, so 7 characters
// are taken. A missing closing brace takes the rest; no opening brace means no alias.
String TfrDictForm::NodeAlias(const String& Text) {
  auto Open = Text.find('{');
  if (Open == String::npos) return String();
  auto Close = Text.find('}', Open + 1);
  return Text.substr(Open + 1, Close == String::npos ? String::npos : Close - Open - 1);
}

// NodeName and NodeAlias take this text apart again, which works as long as the name holds no '{'
// and the alias no '}'.
String TfrDictForm::NodeText(const String& Name, const String& Alias) {
  return Alias.empty() ? Name : Name + " {" + Alias + "}";
}

// Builds the controls and wires their events; the report's data comes in with FormShow.
TfrDictForm::TfrDictForm(TComponent* owner) : TForm(owner) {
  SetName("frDictForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetShowHint(true);
  SetClientWidth(489);
  SetClientHeight(401);
  SetCaption(frLoadStr(frDictCaption));

  // The pictures must be added in the order of the im... constants, since a node refers to them by
  // position. lpSystem takes index 3, which has no constant, and so puts lpHiddenField at 4.
  ImageList1 = new TImageList(this, 16, 16);
  ImageList1->SetName("ImageList1");
  for (TfrListPicture K : {lpFolder, lpDataset, lpField, lpSystem, lpHiddenField, lpCategory, lpVariable,
                           lpDataSource})
    ImageList1->AddMasked(frListPicture(K), clOlive);

  PageControl1 = frAddControl<TPageControl>(this, this, "PageControl1", 4, 4, 481, 361);
  auto AddSheet = [&](const char* Name, Integer Text) {
    auto* S = new TTabSheet(this);
    S->SetName(Name);
    S->SetPageControl(PageControl1);
    S->SetCaption(frLoadStr(Text));
    return S;
  };
  TabSheet1 = AddSheet("TabSheet1", frVariablesTab);
  TabSheet2 = AddSheet("TabSheet2", frAliasesTab);
  TabSheet3 = AddSheet("TabSheet3", frBandSourcesTab);
  PageControl1->SetActivePage(TabSheet1);

  // Variables.
  Label3 = frAddCaptioned<TLabel>(this, TabSheet1, "Label3", frVariablesLabel, 8, 6, 120, 14);
  NewCategoryBtn = AddGlyphButton(this, TabSheet1, "NewCategoryBtn", 8, 22, frListPicture(lpCategory),
                                  frNewCategoryHint);
  NewVarBtn = AddGlyphButton(this, TabSheet1, "NewVarBtn", 33, 22, frListPicture(lpVariable), frNewVariableHint);
  for (auto [Art, Button, Name, Left, Hint] :
       {std::tuple{&EditArt, &EditBtn, "EditBtn", 62, frEditHint}, std::tuple{&DeleteArt, &DelBtn, "DelBtn", 87,
                                                                               frDeleteHint},
        std::tuple{&ListArt, &EditListBtn, "EditListBtn", 116, frEditListHint}}) {
    // FGlyphs owns the drawn bitmaps; the buttons are handed plain pointers to them.
    FGlyphs.push_back(frArtBitmap(*Art));
    FGlyphs.back()->SetTransparent(true);
    FGlyphs.back()->SetTransparentColor(clOlive);
    *Button = AddGlyphButton(this, TabSheet1, Name, Left, 22, FGlyphs.back().get(), Hint);
  }
  NewCategoryBtn->OnClick = TNotifyEvent(this, &TfrDictForm::NewCategoryBtnClick);
  NewVarBtn->OnClick = TNotifyEvent(this, &TfrDictForm::NewVarBtnClick);
  EditBtn->OnClick = TNotifyEvent(this, &TfrDictForm::EditBtnClick);
  DelBtn->OnClick = TNotifyEvent(this, &TfrDictForm::DelBtnClick);
  EditListBtn->OnClick = TNotifyEvent(this, &TfrDictForm::EditListBtnClick);
  VarTree = frAddControl<TTreeView>(this, TabSheet1, "VarTree", 8, 50, 220, 275);
  VarTree->SetImages(ImageList1);
  // Keeps the selected variable visible while the focus is in the value list or the expression
  // field.
  VarTree->SetHideSelection(false);
  VarTree->OnEdited = TTVEditedEvent(this, &TfrDictForm::VarTreeEdited);
  VarTree->OnChange = TTVChangedEvent(this, &TfrDictForm::VarTreeChange);
  VarTree->OnKeyDown = TKeyEvent(this, &TfrDictForm::VarTreeKeyDown);
  Label4 = frAddCaptioned<TLabel>(this, TabSheet1, "Label4", frValuesLabel, 236, 6, 120, 14);
  ValCombo = frAddControl<TComboBox>(this, TabSheet1, "ValCombo", 236, 22, 229, 22);
  ValCombo->SetStyle(csOwnerDrawFixed);
  ValCombo->SetItemHeight(16);
  ValCombo->SetDropDownCount(12);
  // The combo box and the list below share this handler, which tells them apart by its Control
  // argument.
  ValCombo->OnDrawItem = TDrawItemEvent(this, &TfrDictForm::ValDrawItem);
  ValCombo->OnClick = TNotifyEvent(this, &TfrDictForm::ValComboClick);
  ValList = frAddControl<TListBox>(this, TabSheet1, "ValList", 236, 50, 229, 214);
  ValList->SetStyle(lbOwnerDrawFixed);
  ValList->SetItemHeight(16);
  ValList->OnDrawItem = TDrawItemEvent(this, &TfrDictForm::ValDrawItem);
  ValList->OnClick = TNotifyEvent(this, &TfrDictForm::ValListClick);
  ExprCB = frAddCaptioned<TCheckBox>(this, TabSheet1, "ExprCB", frExpressionText, 236, 276, 229, 17);
  ExprCB->OnClick = TNotifyEvent(this, &TfrDictForm::ExprCBClick);
  ExprEdit = frAddControl<TfrComboEdit>(this, TabSheet1, "ExprEdit", 236, 298, 229, 21);
  ExprEdit->SetStyle(csSimple);
  // Opened by ShowDefinition or ExprCBClick once the definition is an expression.
  ExprEdit->SetEnabled(false);
  ExprEdit->SetButtonHint(frLoadStr(frInsertExpressionHint));
  ExprEdit->OnButtonClick = TNotifyEvent(this, &TfrDictForm::ExprButtonClick);
  ExprEdit->OnExit = TNotifyEvent(this, &TfrDictForm::ExprEditExit);

  // Field aliases and band data sources share one layout.
  auto BuildPage = [&](TTabSheet* Sheet, TAliasPage& P, const char* ListLabel, Integer ListText,
                       const char* ListName, const char* TreeName, TfrSpeedButton** Buttons, const char* ButtonNames[4],
                       TGroupBox*& Group, const char* GroupName, TLabel*& AliasLabel, const char* AliasLabelName,
                       TEdit*& Edit, const char* EditName) {
    // The controls of both pages get the same handlers. Each handler asks PageOf which page its
    // sender belongs to and works on that TAliasPage.
    TLabel* L = frAddCaptioned<TLabel>(this, Sheet, ListLabel, ListText, 8, 6, 180, 14);
    (Sheet == TabSheet2 ? Label1 : Label6) = L;
    P.List = frAddControl<TListBox>(this, Sheet, ListName, 8, 22, 180, 305);
    P.List->SetStyle(lbOwnerDrawFixed);
    P.List->SetItemHeight(16);
    P.List->SetSorted(true);
    // MoveToTree walks the rows and takes the selected ones, so several can be moved at once.
    P.List->SetMultiSelect(true);
    P.List->SetDragMode(dmAutomatic);
    P.List->OnDrawItem = TDrawItemEvent(this, &TfrDictForm::ListDrawItem);
    P.List->OnDblClick = TNotifyEvent(this, &TfrDictForm::ListDblClick);
    P.List->OnDragOver = TDragOverEvent(this, &TfrDictForm::DragOverEvent);
    P.List->OnDragDrop = TDragDropEvent(this, &TfrDictForm::DragDropEvent);
    // Captions and positions go by button index, not by place on screen. The tops 60, 130, 90, 160
    // show the buttons from top to bottom as ">", ">>", "<", "<<". MoveClick depends on the index
    // order.
    const char* Captions[4] = {">", "<", ">>", "<<"};
    const Integer Tops[4] = {60, 130, 90, 160};
    for (Integer I = 0; I < 4; ++I) {
      Buttons[I] = AddMoveButton(this, Sheet, ButtonNames[I], Tops[I], Captions[I]);
      Buttons[I]->OnClick = TNotifyEvent(this, &TfrDictForm::MoveClick);
    }
    P.Tree = frAddControl<TTreeView>(this, Sheet, TreeName, 228, 22, 237, 225);
    P.Tree->SetImages(ImageList1);
    // A node's text joins name and alias, so it isn't edited in place; the alias is typed in the
    // field beside the tree.
    P.Tree->SetReadOnly(true);
    P.Tree->SetHideSelection(false);
    P.Tree->SetDragMode(dmAutomatic);
    P.Tree->OnChange = TTVChangedEvent(this, &TfrDictForm::AliasTreeChange);
    P.Tree->OnKeyDown = TKeyEvent(this, &TfrDictForm::TreeKeyDown);
    P.Tree->OnDragOver = TDragOverEvent(this, &TfrDictForm::DragOverEvent);
    P.Tree->OnDragDrop = TDragDropEvent(this, &TfrDictForm::DragDropEvent);
    Group = frAddCaptioned<TGroupBox>(this, Sheet, GroupName, frAppearanceText, 228, 252, 237, 75);
    AliasLabel = frAddCaptioned<TLabel>(this, Group, AliasLabelName, frAliasText, 8, 22, 40, 14);
    Edit = frAddControl<TEdit>(this, Group, EditName, 52, 18, 177, 21);
    Edit->OnExit = TNotifyEvent(this, &TfrDictForm::AliasEditExit);
    Edit->OnKeyPress = TKeyPressEvent(this, &TfrDictForm::EditKeyPress);
    P.Edit = Edit;
  };
  TfrSpeedButton* FieldButtons[4];
  const char* FieldButtonNames[4] = {"frSpeedButton1", "frSpeedButton2", "frSpeedButton3", "frSpeedButton4"};
  BuildPage(TabSheet2, FFieldPage, "Label1", frAllDatasetsText, "AllTablesLB", "FieldAliasesTree", FieldButtons,
            FieldButtonNames, GroupBox1, "GroupBox1", Label2, "Label2", Edit1, "Edit1");
  // MoveClick compares its sender with these members, so the buttons must be put in them in the
  // order they were built.
  std::tie(frSpeedButton1, frSpeedButton2, frSpeedButton3, frSpeedButton4) =
      std::tuple{FieldButtons[0], FieldButtons[1], FieldButtons[2], FieldButtons[3]};
  AllTablesLB = FFieldPage.List;
  FieldAliasesTree = FFieldPage.Tree;
  FieldAliasesTree->OnExpanding = TTVExpandingEvent(this, &TfrDictForm::FieldAliasesTreeExpanding);
  // Set for the page whose source nodes have fields below them; it turns on the placeholder
  // children and the exclude box.
  FFieldPage.Fields = true;
  FFieldPage.Image = imDataset;
  CB1 = frAddCaptioned<TCheckBox>(this, GroupBox1, "CB1", frExcludeText, 8, 48, 221, 17);
  CB1->OnClick = TNotifyEvent(this, &TfrDictForm::CB1Click);

  TfrSpeedButton* BandButtons[4];
  const char* BandButtonNames[4] = {"frSpeedButton5", "frSpeedButton6", "frSpeedButton7", "frSpeedButton8"};
  BuildPage(TabSheet3, FBandPage, "Label6", frAllDatasourcesText, "AllBandsLB", "BandDSTree", BandButtons,
            BandButtonNames, GroupBox2, "GroupBox2", Label5, "Label5", Edit2, "Edit2");
  std::tie(frSpeedButton5, frSpeedButton6, frSpeedButton7, frSpeedButton8) =
      std::tuple{BandButtons[0], BandButtons[1], BandButtons[2], BandButtons[3]};
  // PageOf recognises the band page by these members.
  AllBandsLB = FBandPage.List;
  BandDSTree = FBandPage.Tree;
  FBandPage.Fields = false;
  FBandPage.Image = imDataSource;

  frAddOkCancel(this, this, 329, 371, Button1, Button2);
  Button1->OnClick = TNotifyEvent(this, &TfrDictForm::Button1Click);
  OnShow = TNotifyEvent(this, &TfrDictForm::FormShow);
  OnHide = TNotifyEvent(this, &TfrDictForm::FormHide);
}

TfrDictForm::~TfrDictForm() = default;

// A report given through SetReport wins over the current one. Both may be null, so callers test
// the result.
TfrReport* TfrDictForm::Report() const { return FReport ? FReport : CurReport; }

TComponent* TfrDictForm::ReportOwner() const { return Report() ? Report()->Owner() : nullptr; }

// ---------------------------------------------------------------------------
// Showing and hiding.

void TfrDictForm::FormShow(TObject*) {
  // Each showing starts from fresh copies. The pages keep plain pointers to them, which must be
  // set before BuildAliasPage looks names up in Copy. Without a dictionary the copies stay empty.
  FVariables = std::make_unique<TfrVariables>();
  FFieldAliases = std::make_unique<TfrVariables>();
  FBandSources = std::make_unique<TfrVariables>();
  FFieldPage.Copy = FFieldAliases.get();
  FBandPage.Copy = FBandSources.get();
  TfrDataDictionary* Dict = Report() ? Report()->Dictionary : nullptr;
  if (Dict) {
    FVariables->Assign(Dict->Variables);
    FFieldAliases->Assign(Dict->FieldAliases);
    FBandSources->Assign(Dict->BandDataSources);
  }
  BuildVarTree();
  BuildAliasPage(FFieldPage, TDataSet::StaticClass(), frDatasetsRoot);
  BuildAliasPage(FBandPage, TfrDataset::StaticClass(), frDatasourcesRoot);

  FBusy = true;
  ValCombo->Items()->Clear();
  if (Dict) {
    TStringList L;
    Dict->GetDataSetList(&L);
    for (Integer I = 0; I < L.Count(); ++I) ValCombo->Items()->Add(L.Strings(I));
  }
  // The system variables come after the datasets, in the last row; SystemIndex counts on that.
  ValCombo->Items()->Add(frSystemVariablesText());
  ValCombo->SetItemIndex(0);
  FBusy = false;
  FillValList();
  // BuildVarTree selected its first node with the handlers muted, so the definition has to be
  // shown from here.
  ShowDefinition(VarTree->Selected());
  if (VarTree->CanFocus()) VarTree->SetFocus();
}

void TfrDictForm::FormHide(TObject*) {
  // The node and copy pointers are cleared before the lists are freed. An exit event that comes
  // later then finds no node or no copy, and stores nothing.
  FVarNode = nullptr;
  FFieldPage.Current = FBandPage.Current = nullptr;
  FFieldPage.Copy = FBandPage.Copy = nullptr;
  FVariables.reset();
  FFieldAliases.reset();
  FBandSources.reset();
}

void TfrDictForm::Button1Click(TObject*) {
  // The text fields may hold typing that no exit event has stored yet, so it goes into the copies
  // before they are written back.
  StoreExpression();
  StoreAlias(FFieldPage);
  StoreAlias(FBandPage);
  if (TfrDataDictionary* Dict = Report() ? Report()->Dictionary : nullptr) {
    for (auto [To, From] : {std::pair{&Dict->Variables, FVariables.get()},
                            std::pair{&Dict->FieldAliases, FFieldAliases.get()},
                            std::pair{&Dict->BandDataSources, FBandSources.get()}}) {
      // Entries are inserted one by one at their own index, which keeps the order that ties
      // variables to their categories.
      To->Clear();
      for (Integer I = 0; I < From->Count(); ++I) To->Insert(I, From->GetName(I), From->GetValue(I));
    }
    // Comes after the loop, when the three lists have their new contents.
    Dict->ClearCache();
  }
  SetModalResult(mrOk);
}

// ---------------------------------------------------------------------------
// Variables.

void TfrDictForm::BuildVarTree() {
  // Rebuilds the tree from FVariables. The selection is made while FBusy is set, so each caller
  // follows with ShowDefinition.
  FBusy = true;
  // Clearing the items deletes the node this points to.
  FVarNode = nullptr;
  VarTree->Items()->BeginUpdate();
  VarTree->Items()->Clear();
  // The latest category seen, which takes the variables that follow. A variable ahead of the first
  // category gets no node, but its entry stays in the list.
  TTreeNode* Category = nullptr;
  for (Integer I = 0; I < FVariables->Count(); ++I) {
    String N = FVariables->GetName(I);
    if (IsCategoryName(N)) {
      // The marking space stays in the list and is cut from the shown text; EntryOf puts it back.
      Category = VarTree->Items()->Add(nullptr, N.substr(1));
      Category->SetImageIndex(imCategory);
      Category->SetSelectedIndex(imCategory);
    } else if (Category) {
      TTreeNode* V = VarTree->Items()->AddChild(Category, N);
      V->SetImageIndex(imVariable);
      V->SetSelectedIndex(imVariable);
    }
  }
  // An empty tree shows a single "none" node. It has no entry in the list, and FNone keeps the
  // handlers from treating it as a category.
  const bool None = VarTree->Items()->Count() == 0;
  if (None) {
    TTreeNode* N = VarTree->Items()->Add(nullptr, frLoadStr(frNoneText));
    N->SetImageIndex(-1);
    N->SetSelectedIndex(-1);
  }
  SetNoneState(None);
  for (TTreeNode* N = VarTree->Items()->GetFirstNode(); N; N = N->GetNextSibling()) N->Expand(true);
  VarTree->Items()->EndUpdate();
  VarTree->SetSelected(VarTree->Items()->GetFirstNode());
  FBusy = false;
}

void TfrDictForm::SetNoneState(bool None) {
  FNone = None;
  VarTree->SetShowRoot(!None);
  VarTree->SetShowLines(!None);
  ExprCB->SetEnabled(!None);
}

// Takes the "none" node away before the first real category is added. Muted, because clearing the
// tree may change the selection.
void TfrDictForm::LeaveNoneState() {
  if (!FNone) return;
  FBusy = true;
  VarTree->Items()->Clear();
  SetNoneState(false);
  FBusy = false;
}

// Finds a node's entry by its text: a top-level node "Sales" is looked up as " Sales", a child
// "Total" as "Total". Gives -1 for no node, for the "none" node, and while the form holds no
// copies.
Integer TfrDictForm::EntryOf(TTreeNode* Node) const {
  if (!Node || FNone || !FVariables) return -1;
  return FVariables->IndexOf(Node->Parent() ? Node->Text() : " " + Node->Text());
}

// Tries Prefix1 to Prefix1000 against categories and variables alike, ignoring case, because
// VarTreeEdited refuses a name used by either. With " Category1" and "category2" present the
// result is "Category3". If the whole range is taken, the bare prefix comes back.
String TfrDictForm::FreeName(const String& Prefix) const {
  for (Integer N = 1; N <= 1000; ++N) {
    String Name = Prefix + IntToStr(N);
    bool Taken = false;
    for (Integer I = 0; I < FVariables->Count() && !Taken; ++I) {
      String E = FVariables->GetName(I);
      Taken = SameText(IsCategoryName(E) ? E.substr(1) : E, Name);
    }
    if (!Taken) return Name;
  }
  return Prefix;
}

void TfrDictForm::NewCategoryBtnClick(TObject*) {
  if (!FVariables) return;
  StoreExpression();
  LeaveNoneState();
  String Name = FreeName("Category");
  // The entry exists before the node is selected and edited, so that VarTreeEdited can find it
  // when the new name arrives.
  FVariables->Insert(FVariables->Count(), " " + Name, String());
  TTreeNode* N = VarTree->Items()->Add(nullptr, Name);
  N->SetImageIndex(imCategory);
  N->SetSelectedIndex(imCategory);
  VarTree->SetSelected(N);
  N->EditText();
}

void TfrDictForm::NewVarBtnClick(TObject*) {
  TTreeNode* Category = VarTree->Selected();
  if (!FVariables || FNone || !Category) return;
  // Saves the expression of the variable being left, before the selection moves on.
  StoreExpression();
  // With a variable selected, the new one becomes its sibling.
  if (Category->Parent()) Category = Category->Parent();
  String Name = FreeName("Variable");
  // Last of its category: before the next category's entry, or at the end.
  Integer At = FVariables->IndexOf(" " + Category->Text());
  // Steps past the category and its variables. In " A", "x", "y", " B" category A is at 0, and At
  // goes 1, 2, 3 and stops at " B", so the new entry lands at 3. A category that isn't found gives
  // -1, At becomes 0, the loop doesn't run, and the entry goes to the end.
  for (++At; At > 0 && At < FVariables->Count() && !IsCategoryName(FVariables->GetName(At));) ++At;
  FVariables->Insert(At > 0 ? At : FVariables->Count(), Name, String());
  TTreeNode* N = VarTree->Items()->AddChild(Category, Name);
  N->SetImageIndex(imVariable);
  N->SetSelectedIndex(imVariable);
  Category->Expand(false);
  // Selecting runs VarTreeChange, which looks the entry up by name; that is why it was inserted
  // first.
  VarTree->SetSelected(N);
  N->EditText();
}

void TfrDictForm::EditBtnClick(TObject*) {
  if (TTreeNode* N = VarTree->Selected(); N && !FNone) N->EditText();
}

// S is the text the tree will take over, so setting it to the node's present text refuses the
// edit. Until this returns the node still has its old name, and EntryOf can find the entry by it.
void TfrDictForm::VarTreeEdited(TObject*, TTreeNode* Node, String& S) {
  Integer I = EntryOf(Node);
  if (I < 0) {
    S = Node->Text();
    return;
  }
  // Trimming also keeps a typed leading space from turning a variable into a category.
  String New = Trim(S);
  const bool Category = !Node->Parent();
  String Key = Category ? " " + New : New;
  // Categories and variables share one set of names, compared without case. Skipping the entry
  // itself allows a change of case alone, such as "total" to "Total".
  for (Integer J = 0; J < FVariables->Count(); ++J) {
    String E = FVariables->GetName(J);
    if (J != I && SameText(IsCategoryName(E) ? E.substr(1) : E, New)) {
      S = Node->Text();  // the name is another entry's
      return;
    }
  }
  if (New.empty()) {
    S = Node->Text();
    return;
  }
  FVariables->SetName(I, Key);
  // The node must take the trimmed name, or EntryOf would no longer find its entry.
  S = New;
}

void TfrDictForm::DelBtnClick(TObject*) {
  TTreeNode* N = VarTree->Selected();
  Integer I = EntryOf(N);
  if (I < 0) return;
  // Stops StoreExpression from writing to the entry that is about to go.
  FVarNode = nullptr;
  FVariables->Delete(I);
  if (!N->Parent())
    while (I < FVariables->Count() && !IsCategoryName(FVariables->GetName(I))) FVariables->Delete(I);
  // Deleting the selected node moves the selection; the definition is shown below, once the tree
  // is settled.
  FBusy = true;
  N->Delete();
  FBusy = false;
  if (VarTree->Items()->Count() == 0) {
    // The last node is gone, so the rebuild brings back the "none" node.
    BuildVarTree();
  } else if (!VarTree->Selected()) {
    VarTree->SetSelected(VarTree->Items()->GetFirstNode());
  }
  ShowDefinition(VarTree->Selected());
}

void TfrDictForm::EditListBtnClick(TObject*) {
  if (!FVariables) return;
  // The other dialog works on the same list and must see the expression just typed.
  StoreExpression();
  std::unique_ptr<TfrVaredForm> F(new TfrVaredForm(nullptr));
  F->Doc = FVariables.get();
  if (F->ShowModal() != mrOk) return;
  // The list may have changed anywhere, so the tree is built anew and not patched.
  BuildVarTree();
  ShowDefinition(VarTree->Selected());
}

void TfrDictForm::VarTreeKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // While a name is being edited in place, the keys belong to that editor.
  if (VarTree->IsEditing()) return;
  switch (Key) {
    case VK_INSERT:
      // Insert adds a variable; with Ctrl, or with no real node selected, it adds a category.
      if (VarTree->Selected() && !FNone && !Shift.Contains(ssCtrl)) NewVarBtnClick(nullptr);
      else NewCategoryBtnClick(nullptr);
      Key = 0;
      break;
    case VK_DELETE:
      DelBtnClick(nullptr);
      Key = 0;
      break;
    case VK_RETURN:
      EditBtnClick(nullptr);
      Key = 0;
      break;
    case VK_ESCAPE:
      SetModalResult(mrCancel);
      Key = 0;
      break;
    default: break;
  }
}

void TfrDictForm::VarTreeChange(TObject*, TTreeNode* Node) {
  if (FBusy) return;
  // FVarNode is still the node being left, so its expression is stored before ShowDefinition
  // points it at the new one.
  StoreExpression();
  ShowDefinition(Node);
}

// Works out from the stored text how a definition was made: a dataset field, then a system
// variable, and failing both an expression. The combo box, list, check box and field are set to
// match, muted so that nothing is written back.
void TfrDictForm::ShowDefinition(TTreeNode* Node) {
  FBusy = true;
  const bool Variable = IsVariableNode(Node);
  FVarNode = Variable ? Node : nullptr;
  ExprCB->SetEnabled(Variable);
  if (!Variable) ExprCB->SetChecked(false);
  String Def;
  if (Integer I = EntryOf(Node); Variable && I >= 0) Def = VarToStr(FVariables->GetValue(I));
  bool Shown = false;
  // The last dot splits dataset from field, so a dataset name may contain dots itself.
  // Orders."Total" gives Orders and, without the quotes, Total.
  if (auto Dot = Def.rfind('.'); Dot != String::npos) {
    String DS = Def.substr(0, Dot), Field = Def.substr(Dot + 1);
    if (Field.size() >= 2 && Field.front() == '"' && Field.back() == '"') Field = Field.substr(1, Field.size() - 2);
    // The combo box shows aliases while the definition holds own names, so each row is translated
    // before comparing. The system row at the end is left out.
    for (Integer C = 0; C < SystemIndex(); ++C)
      if (SameText(OwnDataSetName(ValCombo->Items()->Strings(C)), DS)) {
        ValCombo->SetItemIndex(C);
        // The list is filled for the chosen combo row, so the row has to be set first.
        FillValList();
        // Row 0 is the "none" row.
        for (Integer F = 1; F < ValList->Items()->Count(); ++F)
          if (SameText(OwnFieldName(DS, ValList->Items()->Strings(F)), Field)) {
            ValList->SetItemIndex(F);
            Shown = true;
            break;
          }
        break;
      }
  }
  if (!Shown && frSystemVariableIndex(Trim(Def)) >= 0) {
    ValCombo->SetItemIndex(SystemIndex());
    FillValList();
    // One further down, because of the "none" row: system variable 0 is in row 1.
    ValList->SetItemIndex(frSystemVariableIndex(Trim(Def)) + 1);
    Shown = true;
  }
  if (Shown || Def.empty()) {
    if (Def.empty()) ValList->SetItemIndex(ValList->Items()->Count() ? 0 : -1);
    ExprCB->SetChecked(false);
    ExprEdit->SetText(String());
  } else {
    // Neither lookup matched. "Total * 1.5" splits at its dot into "Total * 1" and "5", names no
    // dataset or system variable, and so ends up here as an expression.
    ValList->SetItemIndex(ValList->Items()->Count() ? 0 : -1);
    ExprCB->SetChecked(true);
    ExprEdit->SetText(Def);
  }
  ExprEdit->SetEnabled(ExprCB->Checked());
  FBusy = false;
}

// Does nothing when no variable is shown, as EntryOf then gives -1.
void TfrDictForm::SetDefinition(const String& Value) {
  if (Integer I = EntryOf(FVarNode); I >= 0) FVariables->SetValue(I, Value);
}

void TfrDictForm::StoreExpression() {
  // With the box unticked the definition came from the list and was stored at the click; storing
  // the empty field would wipe it.
  if (FVarNode && ExprCB->Checked()) SetDefinition(ExprEdit->Text());
}

// With three datasets the combo box has four rows and this gives 3.
Integer TfrDictForm::SystemIndex() const { return ValCombo->Items()->Count() - 1; }

void TfrDictForm::FillValList() {
  ValList->Items()->Clear();
  Integer C = ValCombo->ItemIndex();
  if (C < 0) return;
  // The "none" row shifts the rest by one; ShowDefinition and ValListClick allow for it.
  ValList->Items()->Add(frLoadStr(frNoneText));
  if (C == SystemIndex()) {
    for (Integer I = 0; I < frSystemVariableCount; ++I) ValList->Items()->Add(frSystemVariableText(I));
  } else if (Report()) {
    TStringList L;
    Report()->Dictionary->GetFieldList(ValCombo->Items()->Strings(C), &L);
    for (Integer I = 0; I < L.Count(); ++I) ValList->Items()->Add(L.Strings(I));
  }
  ValList->SetItemIndex(0);
}

String TfrDictForm::OwnDataSetName(const String& Alias) const {
  return Report() ? Report()->Dictionary->GetRealFieldName(Alias) : Alias;
}

// Looks an alias up in reverse. The entries are named "dataset.field" with the alias as value, so
// with "Orders.Total" set to "Sum", Orders and Sum give Total. Without a match the name is taken
// as the field's own.
String TfrDictForm::OwnFieldName(const String& DataSet, const String& Alias) const {
  if (!Report()) return Alias;
  // Read from the report's dictionary and not from the copies, because the names in ValCombo and
  // ValList come from there too. Aliases changed on the other page count here after OK.
  const TfrVariables& A = Report()->Dictionary->FieldAliases;
  String Prefix = DataSet + ".";
  for (Integer I = 0; I < A.Count(); ++I) {
    String N = A.GetName(I);
    if (N.size() > Prefix.size() && SameText(N.substr(0, Prefix.size()), Prefix) &&
        SameText(VarToStr(A.GetValue(I)), Alias))
      return N.substr(Prefix.size());
  }
  return Alias;
}

void TfrDictForm::ValComboClick(TObject*) {
  if (FBusy) return;
  FillValList();
  // FillValList has selected the "none" row, so choosing a dataset empties the variable's
  // definition until a field is picked.
  ValListClick(ValList);
}

void TfrDictForm::ValListClick(TObject*) {
  if (FBusy || !FVarNode) return;
  Integer I = ValList->ItemIndex(), C = ValCombo->ItemIndex();
  if (I < 0 || C < 0) return;
  // Unticking the box unmuted would run ExprCBClick, which moves the list back to row 0 and clears
  // the definition.
  FBusy = true;
  ExprCB->SetChecked(false);
  ExprEdit->SetText(String());
  ExprEdit->SetEnabled(false);
  FBusy = false;
  if (I == 0) {
    SetDefinition(String());
  } else if (C == SystemIndex()) {
    SetDefinition(frSystemVariableName(I - 1));
  } else {
    String DS = OwnDataSetName(ValCombo->Items()->Strings(C));
    // The field is quoted and own names are used, giving text such as Orders."Total" that
    // ShowDefinition can take apart again.
    SetDefinition(DS + ".\"" + OwnFieldName(DS, ValList->Items()->Strings(I)) + "\"");
  }
}

void TfrDictForm::ExprCBClick(TObject*) {
  // Done even while muted, so the field follows the box whoever changes it.
  ExprEdit->SetEnabled(ExprCB->Checked());
  if (FBusy) return;
  FBusy = true;
  // An expression and a list choice exclude each other, so the list goes back to "none".
  if (ValList->Items()->Count()) ValList->SetItemIndex(0);
  FBusy = false;
  if (!ExprCB->Checked()) {
    ExprEdit->SetText(String());
    SetDefinition(String());
  } else {
    SetDefinition(ExprEdit->Text());
    if (!VarTree->Focused() && ExprEdit->CanFocus()) ExprEdit->SetFocus();
  }
}

void TfrDictForm::ExprEditExit(TObject*) { StoreExpression(); }

void TfrDictForm::ExprButtonClick(TObject*) {
  String S = ExprEdit->Text();
  if (!frEditExpression(S)) return;
  ExprEdit->SetText(S);
  // Setting the text from code raises no exit event, so it is stored here.
  StoreExpression();
}

void TfrDictForm::ValDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState) {
  TBitmap* Picture = nullptr;
  String Text;
  TCanvas* C = nullptr;
  if (Control == ValCombo) {
    C = ValCombo->Canvas();
    Text = ValCombo->Items()->Strings(Index);
    Picture = frListPicture(Index == SystemIndex() ? lpSystem : lpDataset);
  } else {
    C = ValList->Canvas();
    Text = ValList->Items()->Strings(Index);
    // The "none" row gets no picture.
    if (Index > 0) Picture = frListPicture(ValCombo->ItemIndex() == SystemIndex() ? lpSystem : lpField);
  }
  frDrawListItem(C, Rect, Picture, Text);
}

// ---------------------------------------------------------------------------
// Field aliases and band data sources.

TfrDictForm::TAliasPage& TfrDictForm::PageOf(TObject* Control) {
  // Anything not listed counts as the field page, so a band page control that shares a handler
  // must be added here.
  for (TObject* C : {static_cast<TObject*>(AllBandsLB), static_cast<TObject*>(BandDSTree),
                     static_cast<TObject*>(Edit2), static_cast<TObject*>(frSpeedButton5),
                     static_cast<TObject*>(frSpeedButton6), static_cast<TObject*>(frSpeedButton7),
                     static_cast<TObject*>(frSpeedButton8)})
    if (C == Control) return FBandPage;
  return FFieldPage;
}

// The single top node. Sources are its children and fields lie one level lower, so a node with no
// parent is the root and one with a grandparent is a field.
TTreeNode* TfrDictForm::Root(const TAliasPage& P) const { return P.Tree->Items()->GetFirstNode(); }

void TfrDictForm::BuildAliasPage(TAliasPage& P, TClass Class, Integer RootText) {
  FBusy = true;
  P.Current = nullptr;
  P.List->Items()->Clear();
  P.Tree->Items()->Clear();
  TTreeNode* R = P.Tree->Items()->Add(nullptr, frLoadStr(RootText));
  R->SetImageIndex(imRoot);
  R->SetSelectedIndex(imRoot);
  TStringList Names;
  frGetComponents(ReportOwner(), Class, &Names);
  TfrDataDictionary* Dict = Report() ? Report()->Dictionary : nullptr;
  for (Integer I = 0; I < Names.Count(); ++I) {
    const String& N = Names.Strings(I);
    // Datasets the dictionary has disabled appear on neither side.
    if (Dict && !Dict->IsDataSetEnabled(N)) continue;
    // An entry in the copy means the source is in use and belongs in the tree; the others are on
    // offer in the list. Entries that match no component get no node but stay in the copy.
    if (P.Copy->IndexOf(N) >= 0) AddSourceNode(P, N);
    else P.List->Items()->Add(N);
  }
  R->Expand(false);
  P.Tree->SetSelected(R);
  FBusy = false;
  ShowAlias(P, R);
}

// Reads the alias from Copy, so the entry must be there before the call.
TTreeNode* TfrDictForm::AddSourceNode(TAliasPage& P, const String& Name) {
  TTreeNode* N = P.Tree->Items()->AddChild(Root(P), NodeText(Name, VarToStr(P.Copy->GetVariable(Name))));
  N->SetImageIndex(P.Image);
  N->SetSelectedIndex(P.Image);
  if (P.Fields) {
    // The child makes the node expandable, and the field names are fetched when it is first
    // opened.
    TTreeNode* Placeholder = P.Tree->Items()->AddChildObject(N, frLoadStr(frNoneText), PlaceholderTag);
    Placeholder->SetImageIndex(-1);
    Placeholder->SetSelectedIndex(-1);
  }
  return N;
}

void TfrDictForm::FieldAliasesTreeExpanding(TObject*, TTreeNode* Node, bool& AllowExpansion) {
  AllowExpansion = true;
  TTreeNode* First = Node ? Node->GetFirstChild() : nullptr;
  // A first child without the tag means the fields were filled in earlier.
  if (!First || First->Data() != PlaceholderTag || !FFieldAliases) return;
  // Put back at the end and not simply cleared, so an expansion during another muted stretch
  // leaves it muted.
  const bool Busy = FBusy;
  FBusy = true;
  First->Delete();
  String DS = NodeName(Node->Text());
  TStringList Fields;
  OwnFieldNames(ReportOwner(), DS, &Fields);
  for (Integer I = 0; I < Fields.Count(); ++I) {
    String Entry = DS + "." + Fields.Strings(I);
    // A field has three states: no entry shows it under its own name, an entry with text gives its
    // alias, and an entry with empty text hides it.
    Integer E = FFieldAliases->IndexOf(Entry);
    String Alias = E >= 0 ? VarToStr(FFieldAliases->GetValue(E)) : String();
    TTreeNode* F = FieldAliasesTree->Items()->AddChild(Node, NodeText(Fields.Strings(I), Alias));
    const Integer Image = E >= 0 && Alias.empty() ? imHiddenField : imField;
    F->SetImageIndex(Image);
    F->SetSelectedIndex(Image);
  }
  FBusy = Busy;
}

// The key of a node in Copy: nothing for the root, "Orders" for "Orders {Sales}", and
// "Orders.Total" for "Total {Sum}" below it.
String TfrDictForm::EntryName(TTreeNode* Node) const {
  if (!Node || !Node->Parent()) return String();
  if (Node->Parent()->Parent()) return NodeName(Node->Parent()->Text()) + "." + NodeName(Node->Text());
  return NodeName(Node->Text());
}

void TfrDictForm::AliasTreeChange(TObject* Sender, TTreeNode* Node) {
  if (FBusy || !Node || Node->Data() == PlaceholderTag) return;
  TAliasPage& P = PageOf(Sender);
  // Current is still the node being left, so its alias is stored before ShowAlias replaces it.
  StoreAlias(P);
  ShowAlias(P, Node);
}

void TfrDictForm::ShowAlias(TAliasPage& P, TTreeNode* Node) {
  FBusy = true;
  P.Current = Node;
  P.Edit->SetText(Node && Node->Parent() ? NodeAlias(Node->Text()) : String());
  // StoreAlias writes when this flag is set, so after loading it has to mean typing by the user.
  P.Edit->SetModified(false);
  // The node's image is what records that a field is hidden.
  if (P.Fields) CB1->SetChecked(Node && Node->ImageIndex() == imHiddenField);
  FBusy = false;
}

void TfrDictForm::StoreAlias(TAliasPage& P) {
  // The Modified test matters most for fields: an empty alias hides a field, so without it merely
  // visiting an unaliased one would hide it.
  if (!P.Copy || !P.Current || !P.Current->Parent() || !P.Edit->Modified()) return;
  String Alias = P.Edit->Text();
  P.Edit->SetModified(false);
  P.Current->SetText(NodeText(NodeName(P.Current->Text()), Alias));
  P.Copy->SetVariable(EntryName(P.Current), Alias);
  if (P.Fields && P.Current->Parent()->Parent()) {
    // A field with an alias is shown again.
    P.Current->SetImageIndex(Alias.empty() ? imHiddenField : imField);
    P.Current->SetSelectedIndex(P.Current->ImageIndex());
    // Unmuted, unticking the box would run CB1Click, which deletes the entry just stored.
    FBusy = true;
    CB1->SetChecked(Alias.empty());
    FBusy = false;
  }
}

void TfrDictForm::AliasEditExit(TObject* Sender) { StoreAlias(PageOf(Sender)); }

void TfrDictForm::EditKeyPress(TObject* Sender, char& Key) {
  if (Key != '\r') return;
  StoreAlias(PageOf(Sender));
  Key = 0;
}

void TfrDictForm::CB1Click(TObject*) {
  TTreeNode* N = FFieldPage.Current;
  // The box acts on fields; the root and the dataset nodes are passed over.
  if (FBusy || !FFieldAliases || !N || !N->Parent() || !N->Parent()->Parent()) return;
  String Entry = EntryName(N);
  const bool Hide = CB1->Checked();
  // Hiding stores an empty alias, and showing removes the entry. Either way the former alias is
  // lost, so it is also cut from the node's text and the edit field.
  if (Hide) {
    FFieldAliases->SetVariable(Entry, String());
  } else if (Integer I = FFieldAliases->IndexOf(Entry); I >= 0) {
    FFieldAliases->Delete(I);
  }
  N->SetText(NodeName(N->Text()));
  N->SetImageIndex(Hide ? imHiddenField : imField);
  N->SetSelectedIndex(N->ImageIndex());
  FBusy = true;
  Edit1->SetText(String());
  Edit1->SetModified(false);
  FBusy = false;
}

void TfrDictForm::TreeKeyDown(TObject* Sender, Word& Key, TShiftState) {
  TAliasPage& P = PageOf(Sender);
  if (Key == VK_SPACE && P.Fields) {
    // The change of the box raises its click event, and CB1Click does the work.
    CB1->SetChecked(!CB1->Checked());
    Key = 0;
  } else if (Key == VK_RETURN) {
    if (P.Edit->CanFocus()) P.Edit->SetFocus();
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    SetModalResult(mrCancel);
    Key = 0;
  }
}

void TfrDictForm::MoveToTree(TAliasPage& P, bool All) {
  StoreAlias(P);
  TStrings* Items = P.List->Items();
  TTreeNode* Last = nullptr;
  // Runs from the end because rows are deleted on the way: with rows 1 and 3 selected, removing 3
  // first leaves 1 in place.
  for (Integer I = Items->Count() - 1; I >= 0; --I) {
    if (!All && !P.List->Selected(I)) continue;
    String Name = Items->Strings(I);
    // For a dataset or data source an empty value means in use without an alias.
    P.Copy->SetVariable(Name, String());
    Last = AddSourceNode(P, Name);
    Items->Delete(I);
  }
  if (!Last) return;
  Root(P)->Expand(false);
  // The loop ran upwards, so this is the topmost of the moved rows. Selecting it runs
  // AliasTreeChange, which shows it.
  P.Tree->SetSelected(Last);
}

void TfrDictForm::MoveToList(TAliasPage& P, bool All) {
  TTreeNode* Selected = P.Tree->Selected();
  if (!All) {
    // The dataset node itself, or the one a selected field belongs to.
    if (Selected && Selected->Parent() && Selected->Parent()->Parent()) Selected = Selected->Parent();
    // The root can't be moved.
    if (!Selected || !Selected->Parent()) return;
  }
  FBusy = true;
  // The node it points to may be deleted below, so alias text not yet stored is given up.
  P.Current = nullptr;
  for (TTreeNode* N = Root(P)->GetFirstChild(); N;) {
    // Fetched before N may be deleted.
    TTreeNode* Next = N->GetNextSibling();
    if (All || N == Selected) {
      String Name = NodeName(N->Text());
      // Its fields' entries go with it, listed or not.
      for (Integer I = P.Copy->Count() - 1; I >= 0; --I) {
        String E = P.Copy->GetName(I);
        // The dot keeps similar names apart: moving "Orders" removes "Orders" and "Orders.Total"
        // but leaves "Orders2.Qty", whose first seven characters are "Orders2".
        if (SameText(E, Name) || (E.size() > Name.size() && SameText(E.substr(0, Name.size() + 1), Name + ".")))
          P.Copy->Delete(I);
      }
      P.List->Items()->Add(Name);
      N->Delete();
    }
    N = Next;
  }
  // Also removes the entries that had no node in the tree.
  if (All) P.Copy->Clear();
  P.Tree->SetSelected(Root(P));
  FBusy = false;
  ShowAlias(P, Root(P));
}

void TfrDictForm::MoveClick(TObject* Sender) {
  TAliasPage& P = PageOf(Sender);
  if (!P.Copy) return;
  // Matches the captions: 1 and 5 are ">", 3 and 7 are ">>", 2 and 6 are "<", and the remaining
  // two are "<<".
  if (Sender == frSpeedButton1 || Sender == frSpeedButton5) MoveToTree(P, false);
  else if (Sender == frSpeedButton3 || Sender == frSpeedButton7) MoveToTree(P, true);
  else if (Sender == frSpeedButton2 || Sender == frSpeedButton6) MoveToList(P, false);
  else MoveToList(P, true);
}

void TfrDictForm::ListDblClick(TObject* Sender) {
  TAliasPage& P = PageOf(Sender);
  if (P.Copy) MoveToTree(P, false);
}

void TfrDictForm::DragOverEvent(TObject* Sender, TObject* Source, int, int, TDragState, bool& Accept) {
  TAliasPage& P = PageOf(Sender);
  // Drags go between the list and the tree of one page; a source on the other page matches neither
  // pair.
  Accept = (Sender == P.Tree && Source == P.List) || (Sender == P.List && Source == P.Tree);
}

void TfrDictForm::DragDropEvent(TObject* Sender, TObject* Source, int, int) {
  TAliasPage& P = PageOf(Sender);
  if (!P.Copy) return;
  // A drop does the same as the ">" and "<" buttons; where in the control it lands doesn't matter.
  if (Sender == P.Tree && Source == P.List) MoveToTree(P, false);
  else if (Sender == P.List && Source == P.Tree) MoveToList(P, false);
}

void TfrDictForm::ListDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState) {
  auto* L = static_cast<TListBox*>(Control);
  frDrawListItem(L->Canvas(), Rect, frListPicture(L == AllTablesLB ? lpDataset : lpDataSource),
                 L->Items()->Strings(Index));
}

// True after OK, when the changes are already in the dictionary. The report is set before the form
// is shown because FormShow copies from it; null falls back to the current report.
bool frShowDictionary(TfrReport* Report) {
  std::unique_ptr<TfrDictForm> F(new TfrDictForm(nullptr));
  F->SetReport(Report);
  return F->ShowModal() == mrOk;
}
