// The report designer: the component a data window drops, the designer
// window that fills the report engine's designer contract, and its work area
// where objects are created, selected, moved and sized with the mouse.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"
#include "report/FR_Class.h"
#include "report/FR_Color.h"
#include "report/FR_Ctrls.h"
#include "report/FR_Dock.h"
#include "reportdesigner/FR_Combo.h"
#include "reportdesigner/FR_Insp.h"

class TfrDesignerForm;

using TfrLoadReportEvent = TMethodEvent<void(TfrReport* Report, String& ReportName, bool& Opened)>;
using TfrSaveReportEvent = TMethodEvent<void(TfrReport* Report, String& ReportName, bool SaveAs, bool& Saved)>;

// Steers the designer's file commands; the last one created is the one asked.
class TfrDesigner : public TComponent {
  DECLARE_CLASS(TfrDesigner, TComponent)
  explicit TfrDesigner(TComponent* owner);
  ~TfrDesigner() override;
  bool CloseQuery = true;
  String TemplateDir;
  TfrLoadReportEvent OnLoadReport;
  TfrSaveReportEvent OnSaveReport;
};

extern TfrDesigner* frDesignerComp;
// Set by save when the report was stored (save as: a report file or a template).
extern bool frSaveDone;
extern String frTemplateDir;
// The designer's settings: "Software\Corvane\" and the program's title, in the user's registry.
extern String frDesignerRegRoot;

// The work area: paints the current page and turns the mouse into edits.
class TfrDesignerPage : public TPanel {
  DECLARE_CLASS(TfrDesignerPage, TPanel)
  explicit TfrDesignerPage(TComponent* owner);
  ~TfrDesignerPage() override;
  void Dispatch(TMessage& message) override;

  void Init();
  void SetPage();
  // Paints objects up to index Upto (all when -1) over the update region
  // (the clip box when nullptr).
  void Draw(Integer Upto, HRGN ClipRgn);
  void NormalizeObject(TfrView* V);
  void RoundCoord(Integer& X, Integer& Y);
  void GetMultipleSelected();
  // The default size of a new text object.
  TPoint DefaultTextSize() const;
  // An insertion tool is armed over the page.
  bool Inserting() const { return FCross; }

  TfrDesignerForm* FDesigner = nullptr;
  bool Down = false, Moved = false, DFlag = false, RFlag = false;
  Integer Mode = 0;  // sizing mode 1..8, 0 none
  Integer LastX = 0, LastY = 0;
  struct {
    TRect R;
    Integer X = 0;
    TfrView* Left = nullptr;
    TfrView* Right = nullptr;
  } Splitter;
  Integer RightBottom = -1;
  Integer LeftTop_X = 10000, LeftTop_Y = 10000;
  struct TSaved {
    TfrView* View;
    Integer X, Y, DX, DY;
  };
  std::vector<TSaved> Saved;
  bool FirstChange = true;
  bool CtrlAtDown = false;
  bool FieldDragged = false;  // a field is being dragged in from the field list
  // Outline display (selection display 0): the selected objects with the place they are painted at
  // until the button is released.
  std::vector<std::pair<TfrView*, TRect>> FOutlined;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;

public:
  // Fields dragged in from the insert-fields window's list.
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;

private:
  // The pointer left: a floating insertion rectangle goes out of sight.
  void MouseLeft();
  // Moves the floating rectangle (OldRect) to R, repainting both places.
  void MoveWorkRect(const TRect& R);
  void DrawHandles(TCanvas* C);
  void DrawWorkRect(TCanvas* C);
  void ClearSelection();
  void CheckSplitter(Integer X, Integer Y);
  void Insert();
  void RubberSelect();
  void MoveSelection(TShiftState Shift, Integer X, Integer Y);
  void SizeOne(Integer X, Integer Y);
  void SizeGroup(Integer X, Integer Y);
  bool NearestCorner(Integer& X, Integer& Y);
  void InsertLine();
  // The step from the last point to (X, Y), cut to whole grid steps when aligning; false when none.
  bool GridStep(Integer X, Integer Y, Integer& DX, Integer& DY) const;
  // Appends a new object on top, named uniquely and selected alone.
  void AddNew(TfrView* V);
  // The mark drawn on objects that have a script; nullptr without the resource.
  TBitmap* ScriptMark();
  std::unique_ptr<TBitmap> FScriptMark;
  bool FCross = false;   // an insertion tool armed
  bool FPencil = false;  // the line tool armed
};

// The insert-fields window's field list while that window exists: the one drag
// source the work area takes, and the field it offers.
extern TControl* frFieldsDragSource;
extern std::function<String()> frFieldsDragText;

// Stands for a dialog page while it is edited: the work area sits in it, and
// moving or sizing it sets the dialog's bounds (every move raises OnResize with no sender).
class TfrPageForm : public TForm {
  DECLARE_CLASS(TfrPageForm, TForm)
  explicit TfrPageForm(TComponent* owner);
  void Dispatch(TMessage& message) override;

protected:
  void CreateParams(TCreateParams& p) override;
};

// A key pressed in the dialog stand-in as the designer takes it: Ctrl+C copies
// (Ctrl+Insert), Ctrl+X cuts (Shift+Del), Ctrl+V pastes (Shift+Insert).
void frTranslateDialogKey(Word& Key, TShiftState& Shift);

// The pencil cursor's number in Screen->Cursors.
constexpr TCursor crPencil = 11;

// Objects copied in one designer window and pasted in the next: one
// TMemoryStream per object, freed at the end of the program.
extern TList* frClipboard;

// Designer-wide selection state.
extern Integer SelNum;
extern TfrView* LastSelected;
extern TRect OldRect, OldRect1;
extern bool MRFlag;
extern double LastFrameWidth, LastLineWidth;
extern TColor LastFrameColor, LastFillColor, LastFontColor;
extern Word LastFrameTyp, LastFontStyle, LastAlignment;
extern String LastFontName;
extern Integer LastFontSize;

// One recorded change of the current page's objects, found again by ID.
enum TfrUndoAction { acInsert, acDelete, acEdit, acZOrder };
struct TfrUndoObj {
  Integer ObjID = 0;
  std::unique_ptr<TfrView> Copy;  // delete and edit: the object as it was
  Integer Index = 0;              // its place in the page's object list
};
struct TfrUndoRec {
  TfrUndoAction Action = acEdit;
  Integer Page = 0;
  std::vector<TfrUndoObj> Objects;
  // Deleting a child band clears the reference of the band it followed: that band's ID and the name.
  std::vector<std::pair<Integer, String>> ChildLinks;
  // The page a subreport's insertion made, taken back with it: its index, and while the
  // insertion is undone the page itself.
  Integer MadePage = -1;
  std::unique_ptr<TfrPage> KeptPage;
};
// Oldest first; at most frUndoLimit entries.
using TfrUndoBuffer = std::deque<TfrUndoRec>;
constexpr Integer frUndoLimit = 100;

// Tools a program adds to every full designer's "Tools" menu and toolbar.
struct TfrToolInfo {
  String Caption;
  TBitmap* Glyph = nullptr;  // not owned
  TNotifyEvent Handler;
};
extern std::vector<TfrToolInfo> frTools;
void frRegisterTool(const String& Caption, TBitmap* Glyph, TNotifyEvent Handler);

class TfrDesignerForm : public TfrReportDesigner {
  DECLARE_CLASS(TfrDesignerForm, TfrReportDesigner)
  explicit TfrDesignerForm(TComponent* owner);
  ~TfrDesignerForm() override;

  bool GetModified() override;
  void SetModified(bool Value) override;
  void BeforeChange() override;
  void AfterChange() override;
  void RedrawPage() override;
  void SelectObject(const String& ObjName) override;
  // The data-field chooser: "[" + field + "]", or empty.
  String InsertDBField() override;
  // The expression builder: the expression in brackets (kept when it is one bracketed name), or empty.
  String InsertExpression() override;
  // A function the expression builder lists under Category.
  void RegisterFunctionDescription(const String& Name, const String& Category, const String& Description);

  void SetCurPage(Integer Value);
  Integer CurPageIndex() const { return FCurPage; }
  TfrPage* Page() const { return FPage; }
  void SetFileName(const String& Value);
  void SetGridSize(Integer Value);
  void SetShowGrid(bool Value);
  void SetGridAlign(bool Value);
  void SetUnits(Integer Value);
  void SetGrayButtons(bool Value);
  void AddTool(const String& Caption, TBitmap* Glyph, TNotifyEvent Handler);
  void MoveSubReportReferences(Integer OldIndex, Integer NewIndex);
  // A button of the object toolbar for add-in Index; hidden for dialog controls.
  void AddAddInButton(Integer Index);
  // Answers the page options in place of their dialog when set.
  std::function<TModalResult()> PageOptions;
  // The dialog form's own editor, opened by a double click on an empty dialog page.
  std::function<void()> DialogFormEditor;
  // The colour a colour button's bar shows; clTransparentColor for none.
  static TColor ButtonColor(TfrSpeedButton* B);
  // Selects every object of the page, bands too.
  void SelectAll();
  // Replays the newest entry of the undo (redo) buffer into the other one.
  void Undo();
  void Redo();
  // The formatting command of Sender's tag applied to every selected object.
  void DoClick(TObject* Sender);
  // The toolbars, commands and status bar follow the selection.
  void SelectionChanged();
  // Bits: 1 one band, 2 one text object, 4 one other object, 8 several, 16 objects on the clipboard.
  Integer SelectionKind() const;
  void EnableControls();
  void BringToFront();
  void SendToBack();
  void DeleteObjects();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // A band of the chosen type (the chooser asked), or nullptr on Cancel.
  TfrBandView* NewBand();
  // A subreport object names the page.
  bool IsSubReportPage(Integer Index) const;
  // Opens the editor of the top selected object; with Ctrl the text editor.
  void EditObject(bool TextEditor);
  // The restrictions dialog over the selection (the inspector's "Restrictions" row).
  void RestrictionsEditor(TObject* Sender);
  // The text and script editor for the top selected object.
  void TextEditor(TObject* Sender);
  // The object model's editors for the top selected object: picture, tag, highlight, and a data field
  // added as a line of its text. Picture and tag do nothing while its contents may not be edited.
  void PictureEditor(TObject* Sender);
  void TagEditor(TObject* Sender);
  void HighlightEditor(TObject* Sender);
  void DataFieldEditor(TObject* Sender);
  // The editors of the top selected band: data source (data bands), cross sources, group condition.
  void BandEditor(TObject* Sender);
  void CrossBandEditor(TObject* Sender);
  void GroupEditor(TObject* Sender);
  // Fills the object model's editor hooks with the routines above (empties those still ours).
  void BindEditors(bool Bind);
  // The selected object drawn last, or nullptr.
  TfrView* TopSelected() const;
  // The object inspector (F11).
  std::function<void()> ShowInspector;
  // "Insert DB fields": the chosen fields of one dataset as text objects in a row or a column, with
  // headers and bands when asked; one undo entry.
  void InsertFieldsClick(TObject* Sender);
  // Page options of the current report page; OK marks the report modified.
  void PageOptionsClick(TObject* Sender);
  // File commands: blank new, new from a template, open, save, save as, preview, the data dictionary
  // and the report options.
  void FileBtn1Click(TObject* Sender);
  void N23Click(TObject* Sender);
  void FileBtn2Click(TObject* Sender);
  void FileBtn3Click(TObject* Sender);
  void N20Click(TObject* Sender);
  void FileBtn4Click(TObject* Sender);
  void N42Click(TObject* Sender);
  void N8Click(TObject* Sender);
  // The options dialog over the work-area settings; OK applies them (the registry gets them on closing).
  void N14Click(TObject* Sender);
  // "Fit to grid" and the alignment palette's buttons, on the selection.
  void GB3Click(TObject* Sender);
  void AlignClick(TObject* Sender);
  // The page tabs: the right button opens their menu, the others drag a page to another place.
  void Tab1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Tab1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void Tab1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Tab1DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void Tab1DragDrop(TObject* Sender, TObject* Source, int X, int Y);
  // Moves page C to index T with its tab; subreports keep showing their pages.
  void MovePage(Integer C, Integer T);
  // Closing a modified report asks whether to save it first.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // The designer's keys; the dialog stand-in passes its keys here.
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  bool ShowPageOptions() { return PageOptions ? PageOptions() == mrOk : RunPageOptions(); }
  // The page options dialog over the current page; true (and the done flag set) when OK wrote it back.
  bool RunPageOptions();
  void SetPageTitles();
  void ResetSelection();
  void SendBandsToBack();
  // The pressed tool's tag: -1 select, 0 text, 1 picture, 2 band, 3 subreport, 4 line.
  Integer ToolTag() const;
  void PressTool(Integer Tag, bool Locked = false);
  bool ToolLocked = false;
  // Position box and units panel.
  void ShowPosition();
  // Two figures in the units shown: whole pixels "a;b", else "a.aa; b.bb".
  String PositionText(Integer A, Integer B) const;
  void AddPage();
  void AddDialogForm();
  // The command: with more than one page and a Yes, the current page goes.
  void RemovePage();
  // Removes page Index; the only page is emptied instead.
  void RemovePageAt(Integer Index);

  // Unit conversions; sizes are kept in pixels.
  static double PixelsToUnits(Integer Pixels, Integer Units);

  bool FullMode() const { return FirstInstance; }
  Integer PageType = 0;  // 0 report page, 1 dialog form
  TfrDesignerPage* PageView = nullptr;
  TfrPageForm* DialogForm = nullptr;
  String FileName;
  Integer GridSize = 4;
  bool ShowGrid = true, GridAlign = true;
  Integer Units = 0;
  bool GrayButtons = false;
  bool EditAfterInsert = true;
  Integer ShapeMode = 1;
  Integer PagePosition = 4;
  // The undo and redo histories.
  TfrUndoBuffer UndoBuffer, RedoBuffer;
  // Records Action for the selected objects (every object for z-order) and clears the redo buffer;
  // false when there was nothing to record.
  bool AddUndoAction(TfrUndoAction Action);
  // Appends an entry for the objects given with their indexes.
  void AddAction(TfrUndoBuffer& Buffer, TfrUndoAction Action, const std::vector<std::pair<TfrView*, Integer>>& List);
  void ClearUndoBuffer() { ClearBuffer(UndoBuffer); }
  void ClearRedoBuffer() { ClearBuffer(RedoBuffer); }
  void ClearBuffer(TfrUndoBuffer& Buffer);
  // The object inspector's side: refilled after every change of the selection or of an object (counted,
  // and told through OnInspectorFill); the object list it offers (the page's object names, then "Page1" ..
  // "PageN"); a name chosen in it goes to SelectObject.
  void RefillInspector();
  void GetObjectNames(TStrings* List);
  // The object inspector: the selection's common properties (the page's with nothing selected).
  TfrInspForm* Insp = nullptr;
  // Applies the inspector's row Item to the page or to every selected object.
  void InspectorModify(Integer Item);
  // Units the inspector shows sizes in: pixels on dialog pages.
  Integer InspectorUnits() const { return PageType == 0 ? Units : 0; }
  std::function<void()> OnInspectorFill;
  Integer InspectorFills = 0;

  TMainMenu* MainMenu1 = nullptr;
  TPopupMenu *Popup1 = nullptr, *Popup2 = nullptr;
  // Main menu: File, Edit, Tools, "?".
  TMenuItem *FileMenu = nullptr, *N23 = nullptr, *N19 = nullptr, *N20 = nullptr, *N17 = nullptr, *N42 = nullptr,
            *N8 = nullptr, *N9 = nullptr, *N39 = nullptr, *N10 = nullptr;
  TMenuItem *EditMenu = nullptr, *N46 = nullptr, *N48 = nullptr, *N11 = nullptr, *N12 = nullptr, *N13 = nullptr,
            *N27 = nullptr, *N28 = nullptr, *N5 = nullptr, *N29 = nullptr, *N15 = nullptr, *N30 = nullptr,
            *N32 = nullptr, *N33 = nullptr;
  TMenuItem *ToolMenu = nullptr, *N37 = nullptr, *Pan1 = nullptr, *Pan2 = nullptr, *Pan3 = nullptr, *Pan4 = nullptr,
            *Pan5 = nullptr, *Pan6 = nullptr, *Pan7 = nullptr, *Pan8 = nullptr, *MastMenu = nullptr, *N14 = nullptr;
  TMenuItem *HelpMenu = nullptr, *N22 = nullptr, *N35 = nullptr, *N34 = nullptr;
  // The work-area popup's fixed items and the page-tab popup.
  TMenuItem *N2 = nullptr, *N1 = nullptr, *N3 = nullptr, *N4 = nullptr, *N16 = nullptr, *N6 = nullptr, *N7 = nullptr;
  TMenuItem *N41 = nullptr, *N43 = nullptr, *N44 = nullptr, *N45 = nullptr;
  TfrDock *frDock1 = nullptr, *frDock2 = nullptr, *frDock3 = nullptr, *frDock4 = nullptr;
  TfrToolBar *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr,
             *Panel6 = nullptr;
  // Standard toolbar.
  TfrTBButton *FileBtn1 = nullptr, *FileBtn2 = nullptr, *FileBtn3 = nullptr, *FileBtn4 = nullptr, *CutB = nullptr,
              *CopyB = nullptr, *PstB = nullptr, *UndoB = nullptr, *RedoB = nullptr, *ZB1 = nullptr, *ZB2 = nullptr,
              *SelAllB = nullptr, *PgB1 = nullptr, *PgB2 = nullptr, *PgB3 = nullptr, *PgB4 = nullptr, *GB1 = nullptr,
              *GB2 = nullptr, *GB3 = nullptr, *HelpBtn = nullptr, *ExitB = nullptr;
  // Text toolbar.
  TfrFontComboBox* C2 = nullptr;
  TfrComboBox* C3 = nullptr;
  TfrTBButton *FnB1 = nullptr, *FnB2 = nullptr, *FnB3 = nullptr, *AlB1 = nullptr, *AlB2 = nullptr, *AlB3 = nullptr,
              *AlB4 = nullptr, *AlB5 = nullptr, *AlB6 = nullptr, *AlB7 = nullptr, *AlB8 = nullptr, *ClB2 = nullptr,
              *HlB1 = nullptr;
  // Rectangle toolbar and its line-style panel.
  TfrTBButton *FrB1 = nullptr, *FrB2 = nullptr, *FrB3 = nullptr, *FrB4 = nullptr, *FrB5 = nullptr, *FrB6 = nullptr,
              *ClB1 = nullptr, *ClB3 = nullptr, *StB1 = nullptr;
  TfrComboBox* C4 = nullptr;
  TPanel* LinePanel = nullptr;
  TfrSpeedButton* frSpeedButton[6] = {};
  // Object toolbar: OB[0] is OB1, the select tool; add-in buttons follow.
  TfrTBButton* OB[6] = {};
  std::vector<TfrTBButton*> AddInButtons;
  // Alignment palette.
  TfrTBButton* Align[10] = {};
  TScrollBox* ScrollBox1 = nullptr;
  TTabControl* Tab1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TPanel* Panel7 = nullptr;
  TPaintBox* PBox1 = nullptr;
  TImage* Image2 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  TColorSelector* ColorSelector = nullptr;
  // A menu item and the toolbar button whose glyph it shows.
  struct TfrMenuItemInfo {
    TMenuItem* MenuItem;
    TfrSpeedButton* Btn;
  };
  std::vector<TfrMenuItemInfo> MenuItems;
  // The button whose glyph Item shows; nullptr for none.
  TfrSpeedButton* MenuItemButton(TMenuItem* Item) const;

  void Resize() override;

  // The settings kept in the registry: read when the window is shown, written when it goes.
  void ReadDesignerOptions();
  void WriteDesignerOptions();
  // The "Insert data field" window while it is open.
  TForm* FieldsWindow = nullptr;
  // Opens the window (its lists filled again when it is open already) or closes and frees it;
  // the designer keeps the focus.
  void ShowFieldsWindow(bool Show);
  // A tool window was rolled up or down: the inspector and the fields window share a column
  // beside the work area when they overlap horizontally.
  void StackToolWindows(TObject* Sender);
  // The "&Toolbars" menu: opening checks what is visible; each item shows or hides its toolbar or window.
  void N37Click(TObject* Sender);
  void Pan2Click(TObject* Sender);
  // Help contents (F1); the help tool (Shift+F1): the next press on the window asks for the help topic of the
  // control under the pointer.
  void N22Click(TObject* Sender);
  void HelpBtnClick(TObject* Sender);
  void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

protected:
  // Forgets the fields window when it frees itself.
  void Notification(TComponent* Component, TOperation Operation) override;
  // Writes the settings and closes the fields window while the windows still stand: once the
  // designer's window goes, so do the tool windows it owns, and a window gone hides no more.
  void DoDestroy() override;
  // The wheel scrolls the work area 8 pixels a notch.
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

private:
  void DoShow(TObject* Sender);
  void TabChange(TObject* Sender);
  void ExitClick(TObject* Sender);
  void PgB1Click(TObject* Sender) { AddPage(); }
  void PgB2Click(TObject* Sender) { RemovePage(); }
  void PgB4Click(TObject* Sender) { AddDialogForm(); }
  void GBClick(TObject* Sender);
  void ToolClick(TObject* Sender);
  void PBox1Paint(TObject* Sender);
  void N34Click(TObject* Sender);
  // The window's controls, menus and texts (FR_DesgnForm.cpp).
  void BuildMenus();
  void BuildToolBars();
  void LinkMenuItems();
  void DrawFieldsGlyph();
  // Item drawn by the designer, showing Btn's glyph (none when nullptr).
  void LinkItem(TMenuItem* Item, TfrSpeedButton* Btn);
  // Every menu item is drawn here: its button's glyph, the text, the shortcut in a column.
  void MeasureMenuItem(TObject* Sender, TCanvas* Canvas, Integer& Width, Integer& Height);
  void DrawMenuItem(TObject* Sender, TCanvas* Canvas, TRect Rect, TOwnerDrawState State);
  TBitmap* MenuMark(bool Radio);
  // Before the work-area popup opens: the fixed items for the selection, then the objects' own items.
  void Popup1Popup(TObject* Sender);
  Integer FWidestText = 0, FWidestShortCut = 0;
  std::map<String, Integer> FMenuTextWidths;  // per parent item: its widest text
  std::unique_ptr<TBitmap> FCheckMark, FRadioMark;
  // Repaints the colour bar of the fill, font and frame buttons.
  void PaintColorButtons();
  // Paints Color (clTransparentColor: none) into a colour button's bar.
  void PaintColorButton(TfrSpeedButton* B, TColor Color);
  void ColorSelected(TObject* Sender);
  void ColorButtonClick(TObject* Sender);
  void StB1Click(TObject* Sender);
  void LineStyleClick(TObject* Sender);
  void CommandClick(TObject* Sender);
  // Moves or sizes the selection by the arrow keys; false when the key is not one of them.
  bool ArrowKey(Word Key, TShiftState Shift);
  // The one unselected non-band object nearest to S in the arrow's direction, or nullptr.
  TfrView* FindNearest(TfrView* S, Word Key) const;
  TfrSpeedButton* FColorButton = nullptr;  // the button that opened the colour selector
  bool FToolsBusy = false;                 // the toolbars follow the selection: commands ignored
  // Report tools and dialog tools swap: every object button but the select button.
  void ToggleObjectTools();
  // The dialog stand-in's handlers.
  void PageFormCloseQuery(TObject* Sender, bool& CanClose);
  std::vector<TfrView*> SelectedObjects() const;
  // After the selection moved: bounds, redraw, inspector, toolbars, position box.
  void GeometryChanged();
  bool FTabDragArmed = false;
  bool FHelpMode = false;  // the help tool waits for its click
  // A double click on the status bar's units panel steps the units.
  void StatusBar1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void StatusBar1DblClick(TObject* Sender);
  Integer FStatusPressX = 0;
  // "Save changes to <name>?" with Yes, No and Cancel.
  Integer AskSaveChanges();
  // True when the report may be replaced: unmodified, or saved or given up at the question.
  bool CheckSaved();
  // After a report was replaced: no undo, the new file name, the first page.
  void ReportReplaced(const String& Name);
  void FreeDialogForm();
  void PageFormResize(TObject* Sender);
  void PageFormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  // Undo and redo commands enabled while their buffer holds entries.
  void UpdateUndoButtons();
  void ReplayBuffer(TfrUndoBuffer& From, TfrUndoBuffer& To);
  void TakeBackMadePage(Integer Index, TfrUndoRec& Inverse);
  void FillInspector();
  void InspectorSelect(const String& Name);
  bool FInspBusy = false;  // an inspector edit is being applied
  TfrPage* FPage = nullptr;
  Integer FCurPage = 0;
  bool FBusy = false;
  bool FShown = false;
  bool FToolsPlaced = false;  // the inspector's place was read from the settings
};

// The name a band gives as the data source of DataSet: its first TfrDBDataSet on the screen's forms, then
// data modules, with the owner's name and "." before it off the report's form; empty when there is none.
String frReportDataSetName(TDataSet* DataSet);

// Sets the designer class and the designer-wide state; the end undoes it.
void frDesignerInitialize();
void frDesignerFinalize();
