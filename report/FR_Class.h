// The report object model: views (the objects a report page holds), their
// properties by name and their records in report files and prepared pages;
// report pages; the report component; the designer contract.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "report/FR_Intrp.h"
#include "report/FR_Pars.h"
#include "report/FR_Prntr.h"
#include "report/FR_Utils.h"

class TfrReport;
class TfrPage;
class TfrView;
class TfrBand;
class TfrDataset;

// ------------------------------------------------------------- constants

// Object type codes.
enum : Byte { gtMemo = 0, gtPicture = 1, gtBand = 2, gtSubReport = 3, gtLine = 4, gtAddIn = 10 };

// Band types, kept in a band view's FrameTyp.
enum TfrBandType : Integer {
  btReportTitle, btReportSummary, btPageHeader, btPageFooter, btMasterHeader, btMasterData, btMasterFooter,
  btDetailHeader, btDetailData, btDetailFooter, btSubDetailHeader, btSubDetailData, btSubDetailFooter,
  btOverlay, btColumnHeader, btColumnFooter, btGroupHeader, btGroupFooter, btCrossHeader, btCrossData,
  btCrossFooter, btChild, btNone
};
constexpr Integer frBandTypeCount = 23;
// "Report title" ... "None".
String frBandName(Integer BandType);

// Frame sides.
enum : Word { frbRight = 1, frbBottom = 2, frbLeft = 4, frbTop = 8 };
// Frame styles.
enum : Word { fsSolid = 0, fsDash = 1, fsDot = 2, fsDashDot = 3, fsDashDotDot = 4, fsDouble = 5 };

// Flags of every view, memo, picture and band views.
enum : Word {
  flStretched = 1,
  flWordWrap = 2, flWordBreak = 4, flAutoSize = 8, flTextOnly = 16, flSuppressRepeated = 32, flHideZeros = 64,
  flPictCenter = 2, flPictRatio = 4,
  flBandNewPageAfter = 2, flBandPrintIfSubsetEmpty = 4, flBandBreaked = 8, flBandOnFirstPage = 16,
  flBandOnLastPage = 32, flBandRepeatHeader = 64, flBandPrintChildIfInvisible = 128,
  flDontUndo = 0x4000,  // kept out of the designer's undo entries
  flWantHook = 0x8000,  // the band engine hands it every memo printed whole
};

// Restriction bits.
enum : Word {
  frrfDontEditMemo = 1, frrfDontEditScript = 2, frrfDontEditContents = 4, frrfDontModify = 8, frrfDontSize = 16,
  frrfDontMove = 32, frrfDontDelete = 64
};

// Inspector type words.
enum : Word {
  frdtString = 1, frdtInteger = 2, frdtFloat = 4, frdtBoolean = 8, frdtColor = 16, frdtEnum = 32,
  frdtHasEditor = 64, frdtSize = 128, frdtOneObject = 256
};

constexpr TColor clTransparentFill = TColor(0x1FFFFFFF);
// The colour names reports know, in the order lists offer them: the sixteen
// colours, "clTransparent", then the system colours.
constexpr Integer frColorNameCount = 42;
String frColorName(Integer Index);
TColor frColorValue(Integer Index);

// Texts of the views' popup items and drawings.
enum : Integer {
  frUnsupportedFormat = 53760, frMissingComponents, frUseComponents, frErrorCaption, frUndefinedSymbol
};
enum : Integer {
  frStretchedItem = 53740, frNewPageItem, frPrintIfEmptyItem, frBreakedItem, frOnFirstPageItem, frOnLastPageItem,
  frRepeatHeaderItem, frPrintChildItem, frCenterPictureItem, frKeepAspectItem, frSubReportText, frPictureText
};
// The report's default character set: the platform's DEFAULT_CHARSET.
constexpr Integer frCharset = 1;

// ---------------------------------------------------------------- objects

struct TfrProp {
  String Name;
  Word Typ = 0;
  TNotifyEvent Editor;
  std::unique_ptr<TStringList> Enum;
};

// The root of views and pages: a list of property records for the inspector.
class TfrObject {
public:
  virtual ~TfrObject();
  virtual void SetPropValue(const String& Index, const Variant& Value);
  virtual Variant GetPropValue(const String& Index);
  virtual Variant DoMethod(const String& MethodName, const Variant& Par1, const Variant& Par2, const Variant& Par3);
  virtual void DefineProperties();

  // Ignoring case; nullptr when absent.
  TfrProp* FindProperty(const String& PropName);
  void AddProperty(const String& PropName, Word PropType, TNotifyEvent PropEditor = TNotifyEvent(),
                   const String& EnumText = String());
  void ClearPropList();
  Integer PropCount() const { return Integer(FProps.size()); }
  TfrProp* Prop(Integer Index) const { return FProps[size_t(Index)].get(); }

private:
  std::vector<std::unique_ptr<TfrProp>> FProps;
};

class TfrView : public TfrObject {
public:
  TfrView();
  ~TfrView() override;

  void SetPropValue(const String& Index, const Variant& Value) override;
  Variant GetPropValue(const String& Index) override;
  Variant DoMethod(const String& MethodName, const Variant& Par1, const Variant& Par2, const Variant& Par3) override;
  void DefineProperties() override;

  virtual void DrawBackground();
  virtual void DrawFrame();
  virtual void GetBlob(TField* B) {}
  virtual void Loaded() {}
  // The virtual constructor of the class.
  virtual TfrView* CreateSame() const = 0;
  virtual void ScaleCoords();
  virtual void RestoreCoords();
  virtual void Draw(TCanvas* Canvas) = 0;
  virtual void Print(TStream* Stream);
  virtual void ExportData();
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToStream(TStream* Stream);
  virtual void DefinePopupMenu(TPopupMenu* Popup);
  // The view's area: the caller owns the region.
  virtual HRGN GetClipRgn(bool Grown);
  virtual void ShowEditor() {}
  // Views whose Flags hold flWantHook hear of every memo printed whole.
  virtual void OnHook(TfrView* View) {}

  // Copies name, type and selection; the rest through a design stream.
  void Assign(TfrView* From);
  void CreateUniqueName();
  void SetBounds(Integer Left, Integer Top, Integer Width, Integer Height);
  void BeginDraw(TCanvas* Canvas);
  // The class name written after type code 10.
  virtual String ClassName() const { return "TfrView"; }

  String BaseName = "View";
  TCanvas* Canvas = nullptr;
  TRect DRect;  // the draw rectangle of ScaleCoords, right and bottom exclusive
  std::unique_ptr<TStringList> Memo1;  // the expanded text
  Byte StreamMode = 0;                  // 0 design, 1 printing

  String Name;
  Byte Typ = gtAddIn;
  Byte ObjectVersionMajor = 0, ObjectVersionMinor = 0;
  Integer ID = 0;
  bool Selected = false;
  double ScaleX = 1.0, ScaleY = 1.0;
  Integer OffsX = 0, OffsY = 0;
  bool IsPrinting = false;  // drawn on the printer's canvas
  Integer x = 0, y = 0, dx = 0, dy = 0;
  Word Flags = flStretched;
  Word FrameTyp = 0;
  float FrameWidth = 1.0f;
  TColor FrameColor = clBlack;
  Word FrameStyle = fsSolid;
  TColor FillColor = clTransparentFill;
  Integer Format = 0;
  String FormatStr;
  bool Visible = true;
  Integer GapX = 2, GapY = 1;
  Word Restrictions = 0;
  String Tag;
  std::unique_ptr<TStringList> Memo;
  std::unique_ptr<TStringList> Script;
  Byte BandAlign = 0;
  // Set while a page is prepared: the data field the view shows.
  String DataField;
  // The band the view lies in while a report is built; of a band view, the
  // run-time band made from it, through which its script properties reach
  // that band (cleared when the build ends).
  TfrBand* Parent = nullptr;

  // The stored value of a frame width, and back; both keep to 0 ..
  // MaxFrameWidth, the widest frame the designer offers.
  static constexpr double MaxFrameWidth = 10;
  static double ValidFrameWidth(double W);
  static Integer EncodeFrameWidth(double W);
  static double DecodeFrameWidth(Integer V);

protected:
  // Runs the view's script (compiled when the page was prepared).
  void RunScript();
  // The type byte, the class name of type 10 and the record in printing
  // mode, with the Tag's expressions expanded for the time of writing.
  void WriteRecord(TStream* Stream);
  // The frame's outer right and bottom edges, scaled.
  Integer ScaledRight() const;
  Integer ScaledBottom() const;
  // The menu item toggling Bit on every selected, modifiable view of the page.
  void AddFlagItem(TPopupMenu* Popup, const String& Caption, Word Bit, bool AllSelected);
  Integer SaveX = 0, SaveY = 0, SaveDX = 0, SaveDY = 0, SaveGX = 0, SaveGY = 0;
  float SaveFW = 0;
};

class TfrStretcheable : public TfrView {
public:
  virtual Integer CalcHeight() = 0;
  virtual Integer MinHeight() = 0;
  virtual Integer RemainHeight() = 0;
  Byte DrawMode = 0;  // 0 draw all, 1 calculate only, 2 draw the part that fits
  Integer ActualHeight = 0;
};

struct TfrHighlightAttr {
  Word FontStyle = 2;
  TColor FontColor = clBlack;
  TColor FillColor = clWhite;
};

// Alignment word of a memo.
enum : Integer {
  frtaLeft = 0, frtaRight = 1, frtaCenter = 2, frtaJustify = 3, frtaHorizontal = 3,
  frtaVertical = 4, frtaMiddle = 8, frtaDown = 16
};
// Ends the last visual line of every paragraph in wrapped text.
constexpr char frParagraphMark = '\x01';

class TfrMemoView : public TfrStretcheable {
public:
  TfrMemoView();
  ~TfrMemoView() override;
  TfrView* CreateSame() const override { return new TfrMemoView; }
  String ClassName() const override { return "TfrMemoView"; }
  void SetPropValue(const String& Index, const Variant& Value) override;
  Variant GetPropValue(const String& Index) override;
  void DefineProperties() override;
  void Draw(TCanvas* Canvas) override;
  void Print(TStream* Stream) override;
  void ExportData() override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void DefinePopupMenu(TPopupMenu* Popup) override;
  void ShowEditor() override;
  void GetBlob(TField* B) override;
  Integer CalcHeight() override;
  Integer MinHeight() override;
  Integer RemainHeight() override;

  TFont* Font;
  Integer Alignment = 0;
  TfrHighlightAttr Highlight;
  String HighlightStr;
  Integer LineSpacing = 2, CharSpacing = 0;

  // Set by wrapping: font pixel height plus LineSpacing, and the height of
  // the wrapped text with both gaps.
  Integer LineHeight = 0;
  Integer TextHeight = 0;
  // Lines already printed of a memo split over pages.
  Integer LinesDone = 0;
  // The text printed last, for Suppress.
  String LastValue;
  // Working flags: drawing stops at the bottom edge; lines go to the export
  // filter; the text already holds paragraph marks.
  bool Limit = false;
  bool Exporting = false;
  bool PreWrapped = false;

  // The process-wide list that receives wrapped lines and the canvas
  // measuring is done on.
  static TStringList* WrapList();
  static TCanvas* MeasureCanvas();

private:
  void ExpandMemo();
  // Memo1 wrapped into WrapList(); sets LineHeight and TextHeight. OnlyShown stops after the lines the
  // box can show (TextHeight is then theirs), so that drawing a huge text costs what is shown of it.
  void WrapMemo(bool OnlyShown = false);
  void WrapLine(const String& S, Integer MaxWidth, Integer MaxLines);
  void OutLine(const String& S);
  void ShowMemo();
  void DrawLine(const String& Line, Integer& CurY, Integer LineH, const TRect& Clip, Integer Index, Integer Count);
  void DrawTurnedLine(const String& Line, Integer& CurX, Integer LineH, Integer Index, Integer Count);
  void SetCanvasFont(TCanvas* C, double Scale);
  Integer AutoWidthOf();
  bool HighlightOn();
  void VariableFormatClick(TObject* Sender);
  void FontClick(TObject* Sender);
  void ClearContentsClick(TObject* Sender);
};

class TfrBandView : public TfrView {
public:
  TfrBandView();
  TfrView* CreateSame() const override { return new TfrBandView; }
  String ClassName() const override { return "TfrBandView"; }
  void SetPropValue(const String& Index, const Variant& Value) override;
  Variant GetPropValue(const String& Index) override;
  Variant DoMethod(const String& MethodName, const Variant& Par1, const Variant& Par2, const Variant& Par3) override;
  void DefineProperties() override;
  void Draw(TCanvas* Canvas) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void DefinePopupMenu(TPopupMenu* Popup) override;
  HRGN GetClipRgn(bool Grown) override;

  Integer BandType() const { return FrameTyp & 0x7F; }
  void SetBandType(Integer Value) { FrameTyp = Word(Value); }
  // Where a band lies on the page whatever rectangle it was given: across the
  // page's full width from its left, a cross band down its full height.
  void SpanPage(const TfrPage* Page);
  String ChildBand;
  Integer Columns = 1, ColumnWidth = 200, ColumnGap = 20, NewColumnAfter = 1;

private:
  TRect TitleRect() const;
};

class TfrSubReportView : public TfrView {
public:
  TfrSubReportView();
  TfrView* CreateSame() const override { return new TfrSubReportView; }
  String ClassName() const override { return "TfrSubReportView"; }
  void Draw(TCanvas* Canvas) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void DefinePopupMenu(TPopupMenu*) override {}
  Integer SubPage = 0;
};

class TfrPictureView : public TfrView {
public:
  TfrPictureView();
  ~TfrPictureView() override;
  TfrView* CreateSame() const override { return new TfrPictureView; }
  String ClassName() const override { return "TfrPictureView"; }
  void SetPropValue(const String& Index, const Variant& Value) override;
  Variant GetPropValue(const String& Index) override;
  void DefineProperties() override;
  void Draw(TCanvas* Canvas) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void DefinePopupMenu(TPopupMenu* Popup) override;
  void ShowEditor() override;
  void GetBlob(TField* B) override;

  TPicture* Picture;
  Byte BlobType = 0;  // 0 bitmap, 1 none, 2 metafile, 3 icon
  // A graphic this platform cannot read (a foreign metafile): its kind and
  // bytes, written back as they were.
  Byte RawKind = 0;
  std::vector<Byte> RawGraphic;

private:
  void KeepAspectClick(TObject* Sender);
};

class TfrLineView : public TfrStretcheable {
public:
  TfrLineView();
  TfrView* CreateSame() const override { return new TfrLineView; }
  String ClassName() const override { return "TfrLineView"; }
  void DefineProperties() override;
  void Draw(TCanvas* Canvas) override;
  void Print(TStream* Stream) override;
  HRGN GetClipRgn(bool Grown) override;
  Integer CalcHeight() override;
  Integer MinHeight() override { return 1; }
  Integer RemainHeight() override { return FRemain; }

private:
  // Vertical when no wider than high; the line lies on one frame side.
  void Orient();
  Integer FRemain = 0;
};

// A view around a control of a dialog page.
class TfrControl : public TfrView {
public:
  TfrControl();
  TfrView* CreateSame() const override { return new TfrControl; }
  String ClassName() const override { return "TfrControl"; }
  void DefineProperties() override;
  void Draw(TCanvas* Canvas) override;
  void DefinePopupMenu(TPopupMenu*) override {}
  // The control painted into a bitmap drawn at the view's place.
  virtual void PaintToCanvas(TCanvas* Canvas);
  // Puts the control on the dialog form with the view's bounds.
  void PlaceControl(TWinControl* Form);
  TControl* Control = nullptr;
};

// A view around a non-visual component of a dialog page: a 28 x 28 icon.
class TfrNonVisualControl : public TfrControl {
public:
  TfrNonVisualControl();
  ~TfrNonVisualControl() override;
  TfrView* CreateSame() const override { return new TfrNonVisualControl; }
  String ClassName() const override { return "TfrNonVisualControl"; }
  void SetPropValue(const String& Index, const Variant& Value) override;
  void DefineProperties() override;
  void Draw(TCanvas* Canvas) override;
  TComponent* Component = nullptr;
  TfrVariables Variables;

private:
  std::unique_ptr<TBitmap> FBmp;
};

// ------------------------------------------------------------- the factory

// A new view of the type code; code 10 looks the class up among the add-ins
// and raises EClassNotFound when none has it. nullptr for other codes.
TfrView* frCreateObject(Byte Typ, const String& ClassName);
// The next identifier a made object takes.
Integer frNextObjectID();

// Add-in objects: views of code 10 that the factory makes by class name and
// the designer offers on its object toolbar. At most 32; none by default.
struct TfrAddInObjectInfo {
  String ClassName;
  std::function<TfrView*()> Create;
  TBitmap* ButtonBmp = nullptr;  // not owned
  String ButtonHint;
  bool IsControl = false;  // a dialog control
};
void frRegisterObject(const TfrAddInObjectInfo& Info);
void frUnRegisterObject(const String& ClassName);
Integer frAddInCount();
const TfrAddInObjectInfo& frAddIn(Integer Index);

// --------------------------------------------------------- editor hooks
// Filled while a designer window is shown; empty, their buttons do nothing.
extern TNotifyEvent frMemoEditor, frTagEditor, frRestrEditor, frHighlightEditor, frPictureEditor,
    frDataFieldEditor, frDataSourceEditor, frCrossDataSourceEditor;
// Band titles in tabs above the bands (a designer option).
extern bool frShowBandTitles;

// Replaces every "[expression]" of S with the current report's value.
void frExpandVariables(String& S);
// The page-number text and odd/even mode of a print (as PrintPreparedReport
// takes them) checked against a report of PageCount pages: an EConvertError
// that says what is wrong with the text, or that it names none of the pages.
void frCheckPagesToPrint(const String& PageNumbers, Integer Mode, Integer PageCount);
// A copy of the font turned by 90 degrees; the caller deletes it.
HFONT frCreateRotatedFont(TFont* Font);

// ------------------------------------------------------------------- pages

VELTRANE_ENUM(TfrPageType, ptReport, ptDialog);

class TfrPage : public TfrObject {
public:
  TfrPage(Integer ASize, Integer AWidth, Integer AHeight, Integer ABin, Integer AOr);
  ~TfrPage() override;
  void SetPropValue(const String& Index, const Variant& Value) override;
  Variant GetPropValue(const String& Index) override;
  void DefineProperties() override;

  // Hands the paper to Prn and takes back what it settled on.
  void ChangePaper(Integer ASize, Integer AWidth, Integer AHeight, Integer ABin, Integer AOr);
  void Clear();
  void Delete(Integer Index);
  Integer FindObjectByID(Integer ID) const;
  TfrView* FindObject(const String& Name) const;
  Integer Count() const { return Integer(Objects.size()); }
  TfrView* Object(Integer Index) const { return Objects[size_t(Index)]; }
  // Takes ownership.
  void Add(TfrView* View) { Objects.push_back(View); }

  // The band area.
  Integer LeftEdge() const;
  Integer TopEdge() const;
  Integer RightEdge() const;
  Integer BottomLimit() const;

  TfrPageType PageType = ptReport;
  Integer pgSize = 9, pgWidth = 0, pgHeight = 0;
  TRect pgMargins{0, 0, 0, 0};
  Integer pgOr = 0;
  Integer pgBin = -1;
  Word PrintToPrevPage = 0;
  Word UseMargins = 0xFFFF;
  Integer ColCount = 0, ColGap = 0;
  String Name;
  std::unique_ptr<TStringList> Script;
  TfrPrnInfo PrnInfo;
  // Dialog pages.
  Integer BorderStyle = 0;
  String Caption = "Form";
  TColor Color = TColor(0x8000000F);
  TRect FormRect{220, 120, 600, 420};  // left, top, right, bottom
  Integer Position = 1;
  // Building: prepares the run-time bands and objects, builds the page
  // into prepared pages, and frees what the build made.
  void InitReport();
  // A dialog page: its form with run-time copies of the controls, shown
  // modally when it has a visual one; Cancel stops the report.
  void InitDialog();
  void FormPage();
  void DoneReport();
  // Prints the band (nothing for a band that was not designed).
  void ShowBand(TfrBand* Band);
  // The first band of any type whose name is Name, ignoring case.
  void ShowBandByName(const String& Name);
  void NewPage();
  void NewColumn(TfrBand* Band);
  // The bottom limit while building: without the page footer's height.
  Integer BuildBottomLimit() const;
  // The run-time copy of an object, by name; nullptr when there is none.
  TfrView* FindRTObject(const String& Name) const;

  // Run time.
  // A page shown in a sub-report view is built into a list of records that
  // the view plays back beside its band, instead of onto pages of its own.
  enum TBuildMode { pmNormal, pmBuildList };
  // What a record of that list does: print the band, or move its dataset.
  enum TRecordAction : Byte { raShow, raFirst, raNext, raPrior, raStep };
  struct TRecord {
    TfrBand* Band;
    TRecordAction Action;
  };
  // Plays the record list from where it stopped; true when the page area
  // the parent gave is full and records are left.
  bool PlayRecList();
  // Shows or adds a show record, by the build mode.
  void AddRecord(TfrBand* Band, TRecordAction Action);
  TBuildMode Mode = pmNormal;
  std::vector<TRecord> RecList;
  size_t PlayFrom = 0;
  TfrBand* PendingBand = nullptr;  // printed, its sub-reports not finished
  // Set by the sub-report rounds: where the current round started and
  // whether it started on a fresh parent page.
  Integer RoundStartY = 0;
  bool FreshRound = false;
  Integer CrossColumn = 1;
  // A dialog page: its form while the report is built.
  TForm* DialogForm = nullptr;
  bool Initialised = false;
  bool Skip = false;
  Integer CurY = 0, CurBottomY = 0;
  TfrBand* Bands[frBandTypeCount] = {};  // the first band of each type's chain
  std::vector<TfrBand*> AllBands;         // every band of the build, owned
  std::vector<TfrView*> RTObjects;    // the copies the bands print, owned
  std::vector<TfrView*> HookObjects;  // copies that hear of every memo printed whole
  Integer XAdjust = 0;                // left edge plus the current column's offset
  Integer CurColumn = 0, ColWidth = 0;
  Integer RunColumns = 1;             // the page columns of the build
  Integer ColPos = 0;                 // the y every column starts at
  Integer CurPos = 1;                 // record position
  TfrBand* LastBand = nullptr;        // the band printed last

  std::vector<TfrView*> Objects;
};

// A band of a page while the report is built.
class TfrBand {
public:
  TfrBand(Integer ATyp, TfrPage* AParent);
  ~TfrBand();
  TfrBand(const TfrBand&) = delete;
  TfrBand& operator=(const TfrBand&) = delete;

  // A group header compiles the text as its condition; any other band takes
  // the dataset it names (a master data band without one takes the
  // report's Dataset in a simple report).
  void SetDataSource(const String& Text);
  // The height the band and what prints with it need now.
  Integer CalcHeight();
  // Prints the band with its events, script and child; true when a page
  // break is pending.
  bool Draw();
  // Prints the band at the page's current position.
  void DoPrint();
  // Starts or goes on with the band's sub-reports; true when one is left
  // unfinished on a full page of a parent that is itself a sub-report page.
  bool DoSubReports();
  // Whether a band of height ady at ay does not fit; it starts a new column
  // or page then unless TestOnly.
  bool CheckPageBreak(Integer ay, Integer ady, bool TestOnly);
  void PrintObjects();
  // Totals: reset after the band showing them printed, added up per record.
  void InitValues();
  void DoAggregate();
  Variant GetAggregateValue(const String& Key);
  void AddAggregateValue(const String& Key);
  bool IsDataBand() const { return Typ == btMasterData || Typ == btDetailData || Typ == btSubDetailData; }
  // Has a band view, or is the band of loose objects with some.
  bool Printable() const;

  TfrPage* Parent;
  TfrBandView* View = nullptr;
  String Name;
  Integer Typ;
  Word Flags = 0;
  bool Stretched = false, PrintIfSubsetEmpty = false, NewPageAfter = false, Breaked = false,
       PrintChildIfInvisible = false;
  bool Visible = true;
  Integer x = 0, y = 0, dx = 0, dy = 0, maxdy = 0;
  Integer DesignY = 0;
  TfrBand* Next = nullptr;
  TfrBand* Prev = nullptr;
  TfrBand* LastBand = nullptr;  // the chain's last, kept on its first
  TfrBand* ChildBand = nullptr;
  TfrBand* HeaderBand = nullptr;
  TfrBand* FooterBand = nullptr;
  TfrBand* DataBand = nullptr;
  TfrBand* AggrBand = nullptr;  // holds the totals this band shows
  std::vector<TfrView*> Objects;
  std::unique_ptr<TStringList> Memo, Script;
  TfrDataset* DataSet = nullptr;
  bool IsVirtualDS = false;
  String GroupCondition;  // postfix
  Variant LastGroupValue;
  TfrVariables Values;
  Integer Count = 0;
  Integer Positions[2] = {1, 1};  // local and global record numbers
  Integer CalculatedHeight = -1;
  bool DisableInit = false, ForceNewPage = false, ForceNewColumn = false;
  // Band columns: the column the next record takes, the x origin of the
  // first and the height of the row so far.
  Integer CurColumn = 1;
  Integer ColumnXAdjust = 0, ColumnRowHeight = 0;
  // The columns of a cross-tab row come from this dataset when set.
  TfrDataset* CrossDataSet = nullptr;
  bool IsVirtualCDS = false;
  // Holds objects of cross bands: the band prints a cross-tab row.
  bool HasCross = false;
  // Index in Objects of the first sub-report view, -1 when none.
  Integer SubIndex = -1;

private:
  // The cells of one cross band in this row, at X.
  void PrintCrossCells(TfrBand* CrossBand, Integer X);
  // The cross-tab row after the band's own objects.
  void DrawCross();
  // Prints a breaked band that does not fit over as many pages as it needs.
  void DrawPageBreak();
  // One object at the band's place.
  void PrintObject(TfrView* V, TStream* Stream);
  TStream* CurStream() const;
  bool SubStarted = false;
  std::vector<bool> SubDone;
  Integer FPrintHeight = 0;  // the height of the print under way
  // The band's own height: designed, or what its stretchable objects need.
  Integer OwnHeight();
  void StretchObjects(Integer MaxHeight);
  void UnStretchObjects();
  // Runs Fn for a view, turning an error of its values into the report's
  // error text.
  template <class Fn>
  bool Guarded(TfrView* V, Fn&& F);
  std::vector<std::pair<TfrView*, Integer>> FSavedHeights;
  // Per entry of Values: the records it took in (averages, minima, maxima).
  std::vector<Integer> FEntryCounts;
};

// Finds the aggregate calls of memos and scripts (through variables too).
class TAggregateFunctionsSplitter : public TfrFunctionSplitter {
public:
  TAggregateFunctionsSplitter(TStrings* SplitTo, TfrVariables* Variables);
  // Each bracketed expression of each line.
  void SplitMemo(TStrings* Memo);
  // The expressions of compiled script lines.
  void SplitScript(TStrings* Script);

private:
  TStrings* FSplitTo;
  TfrVariables* FVariables;
};

// The aggregate functions: code 11 SUM, 12 MIN, 13 MAX, 14 AVG, 15 COUNT.
enum : Integer { frAggSum = 11, frAggMin, frAggMax, frAggAvg, frAggCount };
void frAggregate(Integer Code, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val);
// Registers on data band D the totals that band S shows.
void frRegisterAggregates(TfrBand* D, TfrBand* S);
// The report's error text for an error met while an object's values were
// computed; sets the error flag and stops the build.
void frSetCalcError(TfrView* View, TfrBand* Band, const String& Message);

class TfrPages {
public:
  explicit TfrPages(TfrReport* Parent) : FParent(Parent) {}
  ~TfrPages();
  Integer Count() const { return Integer(FPages.size()); }
  TfrPage* operator[](Integer Index) const { return FPages[size_t(Index)]; }
  // A report page of A4 (size 9) portrait, named uniquely.
  void Add();
  void Delete(Integer Index);
  void Move(Integer OldIndex, Integer NewIndex);
  // Takes ownership; nullptr-safe append of a page made elsewhere.
  void Insert(Integer Index, TfrPage* Page);
  // Out of the list without freeing it.
  TfrPage* Extract(Integer Index);
  void Clear();
  // "Page" + the first free number from 1 to 10000 ("Page" when none is free).
  String UniqueName() const;

private:
  TfrReport* FParent;
  std::vector<TfrPage*> FPages;
};

// ------------------------------------------------------------------ report

VELTRANE_ENUM(TfrReportType, rtSimple, rtMultiple);
VELTRANE_ENUM(TfrPreviewZoom, pzDefault, pzPageWidth, pzOnePage, pzTwoPages);
VELTRANE_ENUM(TfrPreviewButton, pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit);
using TfrPreviewButtons = TSet<TfrPreviewButton>;

using TDetailEvent = TMethodEvent<void(const String& ParName, Variant& ParValue)>;
using TBeforePrintEvent = TMethodEvent<void(TStrings* Memo, TfrView* View)>;
using TBeginPageEvent = TMethodEvent<void(Integer pgNo)>;
using TEndPageEvent = TMethodEvent<void(Integer pgNo)>;
using TBeginBandEvent = TMethodEvent<void(TfrBand* Band)>;
using TEndBandEvent = TMethodEvent<void(TfrBand* Band)>;
using TProgressEvent = TMethodEvent<void(Integer n)>;
using TFunctionEventFr = TMethodEvent<void(const String& Name, const Variant& p1, const Variant& p2,
                                           const Variant& p3, Variant& Val)>;
using TBeginColumnEvent = TMethodEvent<void(TfrBand* Band)>;
using TPrintColumnEvent = TMethodEvent<void(Integer ColNo, Integer& Width)>;
using TManualBuildEvent = TMethodEvent<void(TfrPage* Page)>;
using TObjectClickEvent = TMethodEvent<void(TfrView* View)>;
using TMouseOverObjectEvent = TMethodEvent<void(TfrView* View, TCursor& Cursor)>;
using TEmptyEvent = TMethodEvent<void()>;

// The report's variables (named expressions in categories: a name with a
// leading blank is a category heading), the aliases of fields and band data
// sources, the datasets hidden from authors, and the names resolved to
// dataset fields during a build.
class TfrDataDictionary {
public:
  explicit TfrDataDictionary(TfrReport* Report = nullptr);
  ~TfrDataDictionary();
  TfrDataDictionary(const TfrDataDictionary&) = delete;
  TfrDataDictionary& operator=(const TfrDataDictionary&) = delete;

  void Clear();
  void ClearCache();
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);
  // ".frd": one version byte, then the stream.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);

  bool IsVariable(const String& Name);
  // A cached field's value, else a variable's expression evaluated; Null else.
  Variant GetValue(const String& Name);
  bool IsDataSetEnabled(const String& Name) const;
  String GetRealFieldName(const String& Alias) const;
  String GetRealDataSourceName(const String& Alias) const;
  String GetRealFieldNameNoDataSet(const String& Alias) const;
  String GetAliasName(const String& Name) const;
  void GetDataSetList(TStrings* List) const;
  void GetFieldList(const String& DataSetName, TStrings* List) const;
  void GetBandDataSourceList(TStrings* List) const;
  void GetCategoryList(TStrings* List) const;
  void GetVariablesList(const String& Category, TStrings* List) const;

  TfrVariables Variables, FieldAliases, BandDataSources;
  std::unique_ptr<TStringList> DisabledDatasets;

private:
  struct TCacheEntry {
    TDataSet* DataSet = nullptr;
    String FieldName;
  };
  TComponent* Owner() const;
  void ReadLists(TStream* Stream);
  void ReadOldLayout(TStream* Stream);
  // Older files marked the variables with a leading blank, ours the headings.
  void MarkHeadings();
  TfrReport* FReport;
  std::map<String, TCacheEntry> FCache;
};

// One prepared page: its paper, its place in the preview and the stream of
// its objects, materialised into a page only while it is drawn.
struct TfrPageInfo {
  TRect R{0, 0, 0, 0};
  Word pgSize = 0;
  Integer pgWidth = 0, pgHeight = 0;
  Byte pgOr = 0;
  Integer pgBin = 0;
  bool UseMargins = false;
  TRect pgMargins{0, 0, 0, 0};
  TfrPrnInfo PrnInfo;
  bool Visible = false;
  TMemoryStream* Stream = nullptr;
  TfrPage* Page = nullptr;
};

// The prepared pages of a report.
class TfrEMFPages {
public:
  explicit TfrEMFPages(TfrReport* Parent);
  ~TfrEMFPages();
  TfrEMFPages(const TfrEMFPages&) = delete;
  TfrEMFPages& operator=(const TfrEMFPages&) = delete;

  Integer Count() const { return Integer(FPages.size()); }
  TfrPageInfo* Pages(Integer Index) const { return FPages[size_t(Index)]; }
  TfrPageInfo* operator[](Integer Index) const { return Pages(Index); }
  void Clear();
  // A record with the page's paper and an empty object stream, at Index or
  // appended.
  void Insert(Integer Index, TfrPage* APage);
  // Appends and fires OnBeginPage.
  void Add(TfrPage* APage);
  void Delete(Integer Index);
  // The materialised page written back into the stream, and read from it.
  void ObjectsToPage(Integer Index);
  void PageToObjects(Integer Index);
  // Draws the page into DrawRect; a page that is not Visible gives back its
  // materialised objects instead.
  void Draw(Integer Index, TCanvas* Canvas, TRect DrawRect);
  void ExportData(Integer Index);
  // The object under Pos fires OnObjectClick (Click) or OnMouseOverObject;
  // true when an event ran.
  bool DoClick(Integer Index, TPoint Pos, bool Click, TCursor& Cursor);
  // The prepared-report file (".frp").
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);

  TfrReport* Parent() const { return FParent; }

private:
  void ReadOldLayout(TStream* Stream);
  // A page block up to its object stream, appended as a new record.
  TfrPageInfo* ReadPageHead(TStream* Stream, bool BinAndMargins, Int64& End);
  static void CheckMargins(TfrPageInfo* P);
  TfrReport* FParent;
  std::vector<TfrPageInfo*> FPages;
};

// Compression of prepared pages in files: a hook that does nothing here.
class TfrCompressor {
public:
  virtual ~TfrCompressor() = default;
  virtual void Compress(TStream* StreamIn, TStream* StreamOut) {}
  virtual void DeCompress(TStream* StreamIn, TStream* StreamOut) {}
  bool Enabled = false;
};
extern TfrCompressor* frCompressor;

// The base of export filters: the report hands it every prepared page and,
// through the memos, every line of text. It writes nothing itself.
struct TfrTextRec {
  TfrTextRec* Next = nullptr;
  Integer X = 0;
  String Text;
  Integer FrameTyp = 0;
  TColor FillColor = clNone;
};

class TfrExportFilter : public TObject {
  DECLARE_CLASS(TfrExportFilter, TObject)
  explicit TfrExportFilter(TStream* AStream = nullptr);
  ~TfrExportFilter() override;
  // The filter's own settings; 1 goes on.
  virtual Word ShowModal() { return 1; }
  virtual void OnBeginDoc() {}
  virtual void OnEndDoc() {}
  virtual void OnBeginPage() {}
  virtual void OnEndPage() {}
  virtual void OnData(Integer x, Integer y, TfrView* View) {}
  virtual void OnText(TRect DrawRect, Integer x, Integer y, const String& Text, Integer FrameTyp) {}
  void ClearLines();

  TStream* Stream = nullptr;
  String FileName;
  // Chains of text records, first record of each.
  std::vector<TfrTextRec*> Lines;
};
using TfrExportFilterClass = TClass;

// The registered export filters: a class, a description and a file mask such
// as "*.txt". No filter is registered in this system.
struct TfrExportFilterInfo {
  TfrExportFilterClass FilterClass = nullptr;
  String FilterDesc;
  String FilterExt;
};
std::vector<TfrExportFilterInfo>& frFilters();
// Adds a filter; at most 32 are kept.
void frRegisterExportFilter(TfrExportFilterClass FilterClass, const String& Desc, const String& Ext);

// The expression parser of report values, and the variables scripts make.
extern TfrParser frParser;
extern TfrVariables frVariables;
// While the page builder collects aggregates: unknown names stay empty.
extern bool frAggrCollecting;

// Functions of expressions, by sorted upper-case name.
class TfrFunctionLibrary {
public:
  virtual ~TfrFunctionLibrary() = default;
  // False when the name is not the library's.
  virtual bool OnFunction(const String& FName, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val);
  virtual void DoFunction(Integer FNo, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) = 0;
  TStringList* List() { return &FList; }

protected:
  // Sorted, upper case.
  void SetNames(std::initializer_list<const char*> Names);
  TStringList FList;
};

class TfrStdFunctionLibrary : public TfrFunctionLibrary {
public:
  TfrStdFunctionLibrary();
  void DoFunction(Integer FNo, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) override;
};

// The registered libraries, in registration order; the standard one first.
std::vector<TfrFunctionLibrary*>& frFunctionLibraries();
// Registers one instance of the class; a class registered already is skipped.
template <class T>
void frRegisterFunctionLibrary() {
  for (TfrFunctionLibrary* L : frFunctionLibraries())
    if (dynamic_cast<T*>(L) && typeid(*L) == typeid(T)) return;
  frFunctionLibraries().push_back(new T);
}

// The script interpreter bound to report values.
class TInterpretator : public TfrInterpretator {
public:
  void GetValue(const String& Name, Variant& Value) override;
  void SetValue(const String& Name, const Variant& Value) override;
  void DoFunction(const String& Name, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) override;
};

// The progress window's second line (the progress window sets it).
extern std::function<void(const String&)> frProgressTextHook;

class TfrReport : public TComponent {
  DECLARE_CLASS(TfrReport, TComponent)
  explicit TfrReport(TComponent* owner);
  ~TfrReport() override;

  void Clear();
  // The first object of any page (in page order) of that name, ignoring case.
  TfrView* FindObject(const String& Name) const;
  // Opens the designer; its modal result, 2 without a designer.
  TModalResult DesignReport();
  // A variable's value for expressions: OnGetValue first.
  virtual void GetVariableValue(const String& Name, Variant& Value);
  // Functions of expressions: the libraries, OnUserFunction, the procedures.
  void DoFunction(const String& Name, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val);
  // The text of a bracketed memo expression: its value in its display format
  // (after " #", else the view's own).
  void InternalOnGetValue(const String& ParName, String& ParValue);

  // Report files (".frf"), templates (".frt") and the form description's copy.
  bool LoadFromFile(const String& FName);
  void SaveToFile(const String& FName);
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);
  void LoadTemplate(const String& FName, TStrings* Desc, TBitmap* Bmp, bool Load);
  void SaveTemplate(const String& FName, TStrings* Desc, TBitmap* Bmp);
  // The report body: everything after the version byte.
  void LoadBody(TStream* Stream);
  void SaveBody(TStream* Stream);
  // LoadBody, its failures shown as the report loader shows them.
  void LoadBodyReporting(TStream* Stream);
  // The same loading without the loader's boxes: a file or stream that does
  // not read raises EReadError with the text the box would show (the report
  // then holds one empty page when its body failed). False: no such file.
  bool LoadFromFileChecked(const String& FName);
  void ReadFromStream(TStream* Stream);
  void ReadBody(TStream* Stream);
  // The version byte read and kept; false for a version newer than ours.
  bool ReadVersion(TStream* Stream);
  // Before a view prints: a blob it shows is loaded, then OnBeforePrint.
  void InternalOnBeforePrint(TStrings* Memo, TfrView* View);

  // Builds the prepared pages; false when the single-pass progress window
  // was cancelled.
  bool PrepareReport();
  virtual void DoBuildReport();
  // Builds, then shows the pages in the preview; a calculation error is
  // shown in a message box instead.
  void ShowReport();
  void ShowPreparedReport();
  // Exports the prepared pages through a filter of the class given
  // (Exception "<class> is not export filter" for any other class).
  void ExportTo(TfrExportFilterClass FilterClass, const String& FName);
  // Switches to printer NewIndex and gives every page its paper again; on
  // failure says "Printer selected is not valid", goes back and is false.
  bool ChangePrinter(Integer OldIndex, Integer NewIndex);
  // Opens the designer on prepared page Index; a change saved there goes back
  // into that page only.
  void EditPreparedReport(Integer Index);
  // Prepared pages: the ".frp" file, and printing them on the platform's
  // printer. PageNumbers: "" for all, else numbers and "a-b" ranges between
  // commas, a trailing "-" running to the last page; Mode 0 every page, 1
  // odd, 2 even pages.
  void LoadPreparedReport(const String& FName);
  void SavePreparedReport(const String& FName);
  void PrintPreparedReport(const String& PageNumbers, Integer Copies, bool Collate, Integer Mode);
  // The named printer made current, unless PrintToDefault is set or no
  // printer has the name.
  void SelectPrinter(const String& Name);
  // The counter of long work: OnProgress, or the progress window's first line.
  void InternalOnProgress(Integer Percent);
  // The export filter at work hears of every object and every line of text.
  void InternalOnExportData(TfrView* View);
  void InternalOnExportText(TRect DrawRect, Integer x, Integer y, const String& Text, Integer FrameTyp);
  // "Report preparing", after the title and " - " when there is one.
  String ProgressCaption() const;

  TfrDataset* Dataset() const { return FDataset; }
  void SetDataset(TfrDataset* Value);
  TComponent* Preview() const { return FPreview; }
  void SetPreview(TComponent* Value);

  TfrPages* Pages;
  TfrDataDictionary* Dictionary;
  TfrEMFPages* EMFPages;
  String FileName = "Untitled";
  // The last report body read stopped at the end of its stream before its
  // records did (a file cut short): the report holds what came before the cut.
  bool EndedEarly = false;
  // The last report body read had a record that did not read whole with bytes behind it (a
  // damaged file): the report holds what read whole, before it or past a record left out.
  bool Damaged = false;
  // Changed in the designer since it opened, and ever changed by a designer.
  bool Modified = false;
  bool ComponentModified = false;
  Word PrintToDefault = 0;
  Word DoublePass = 0;
  bool FinalPass = false;
  bool Terminated = false;
  bool CanRebuild = false;
  TDateTime ReportDate = 0, ReportTime = 0;
  // The filter of a running ExportTo.
  TfrExportFilter* CurrentFilter = nullptr;

  bool GrayedButtons = false;
  TfrPreviewZoom InitialZoom = pzDefault;
  bool ModalPreview = true;
  bool ModifyPrepared = true;
  TfrPreviewButtons PreviewButtons{pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit};
  TfrReportType ReportType = rtSimple;
  bool ShowProgress = true;
  bool StoreInDFM = false;
  String Title;
  // What a file the report is printed to is named after, as the user knows the
  // report (made fit for a file name); empty: the report file's name.
  String DocumentName;

  TEmptyEvent OnBeginDoc, OnEndDoc;
  TBeginPageEvent OnBeginPage;
  TEndPageEvent OnEndPage;
  TBeginBandEvent OnBeginBand;
  TEndBandEvent OnEndBand;
  TDetailEvent OnGetValue;
  TBeforePrintEvent OnBeforePrint;
  TProgressEvent OnProgress;
  TFunctionEventFr OnUserFunction;
  TBeginColumnEvent OnBeginColumn;
  TPrintColumnEvent OnPrintColumn;
  TManualBuildEvent OnManualBuild;
  TObjectClickEvent OnObjectClick;
  TMouseOverObjectEvent OnMouseOverObject;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler* Filer) override;

private:
  bool DoPrepareReport();
  void BuildBeforeModal();
  bool FSecondPass = false;
  bool FStopInFirstPass = false;
  // Runs Work inside the progress window, whose counter line starts with
  // First and reads Label at first; the window closes with the work's
  // result; the work's exception comes out after the window is closed.
  TModalResult RunWithProgress(const String& First, const String& Label, const std::function<void()>& Work);
  void PrintStep();
  void PrintPage(Integer Index, bool& FirstPage);
  String FPageNumbers;
  Integer FCopies = 1;
  bool FCollate = true;
  Integer FPrintMode = 0;
  void ReadBinaryData(TStream* Stream);
  void WriteBinaryData(TStream* Stream);
  void LoadPage(TfrPage* Page, TStream* Stream);
  // One object record of LoadBody, its type byte read; false when reading ends at it.
  bool LoadObject(Byte Typ, TStream* Stream);
  void SavePage(TfrPage* Page, TStream* Stream);
  TfrDataset* FDataset = nullptr;
  TComponent* FPreview = nullptr;
};

// ------------------------------------------------------ process-wide state

extern TfrReport* CurReport;
extern TfrReport* MasterReport;
extern TfrPage* CurPage;
extern TfrBand* CurBand;
extern TfrView* CurView;
extern Integer DocMode;  // 0 design, 1 building, previewing and printing
enum : Integer { dmDesigning = 0, dmPrinting = 1 };
extern Integer PageNo, TotalPages;
extern bool frFirstPass, frFirstPassDraw;  // first pass; nothing drawn in the first of two
extern bool frStopped, frAppendPage;
// Set by a composite report: the last page of the report it builds now
// continues on the sheet of the next report.
extern bool frCompositeAppend;
extern bool ErrorFlag;
extern String ErrorStr;
// Missing classes met while reading objects.
extern bool frMissingObjects;
extern String frMissingText;

// ---------------------------------------------------------- designer contract

class TfrReportDesigner : public TForm {
  DECLARE_CLASS(TfrReportDesigner, TForm)
  explicit TfrReportDesigner(TComponent* owner);
  virtual bool GetModified() { return false; }
  virtual void SetModified(bool Value) {}
  // Keeps the flag (true: a report's designer, false: a prepared page's).
  static TfrReportDesigner* CreateDesigner(TClass Cls, bool AsReportDesigner);
  virtual void BeforeChange() {}
  virtual void AfterChange() {}
  virtual void RedrawPage() {}
  virtual void SelectObject(const String& ObjName) {}
  // A data field or an expression the user chose, in brackets; empty when none.
  virtual String InsertDBField() { return String(); }
  virtual String InsertExpression() { return String(); }
  bool FirstInstance = true;
};

class TfrObjEditorForm : public TForm {
  DECLARE_CLASS(TfrObjEditorForm, TForm)
  explicit TfrObjEditorForm(TComponent* owner) : TForm(owner) {}
  virtual TModalResult ShowEditor(TfrView* View) { return mrOk; }
};

// A report that builds several reports, in list order, into its own
// prepared pages. The reports are not owned.
class TfrCompositeReport : public TfrReport {
  DECLARE_CLASS(TfrCompositeReport, TfrReport)
  explicit TfrCompositeReport(TComponent* owner) : TfrReport(owner) {}
  void DoBuildReport() override;
  std::vector<TfrReport*> Reports;
};

// The form a dialog page shows before the report is built.
class TfrDialogForm : public TForm {
  DECLARE_CLASS(TfrDialogForm, TForm)
  explicit TfrDialogForm(TComponent* owner) : TForm(owner) {}
};

// The designer class the designer unit registers; nullptr when none.
extern TClass frDesignerClass;
extern TfrReportDesigner* frDesigner;

void RegisterClassClasses();
