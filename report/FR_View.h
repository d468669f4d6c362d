// The report preview: prepared pages shown scaled, several side by side when
// they fit, scrolled, paged, zoomed, searched, printed, saved and loaded, and
// edited through the designer when one is registered. It is a window of its
// own (TfrPreviewForm) or a panel placed on a form (TfrPreview).
#pragma once

#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "report/FR_Class.h"
#include "report/FR_Ctrls.h"

class TfrPreviewForm;
class TfrPreview;

// The page area: paints the pages and takes the mouse.
class TfrPBox : public TPanel {
  DECLARE_CLASS(TfrPBox, TPanel)
  explicit TfrPBox(TComponent* owner);
  void Dispatch(TMessage& message) override;

  TfrPreviewForm* Preview = nullptr;
  bool Down = false;   // the left button drags the view
  bool DFlag = false;  // a double click: the next press is ignored
  Integer LastX = 0, LastY = 0;
  Integer ClickedPage = 0;  // 1-based, 0 none

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
};

using TfrPageChangedEvent = TMethodEvent<void(TObject* Sender, Integer PageNo)>;

class TfrPreviewForm : public TForm {
  DECLARE_CLASS(TfrPreviewForm, TForm)
  explicit TfrPreviewForm(TComponent* owner);
  ~TfrPreviewForm() override;

  TPanel* TopPanel = nullptr;
  TPanel* Panel1 = nullptr;
  TfrTBButton* ZoomBtn = nullptr;
  TfrTBSeparator* frTBSeparator1 = nullptr;
  TfrTBButton* LoadBtn = nullptr;
  TfrTBButton* SaveBtn = nullptr;
  TfrTBButton* PrintBtn = nullptr;
  TfrTBSeparator* frTBSeparator2 = nullptr;
  TfrTBButton* FindBtn = nullptr;
  TfrTBButton* HelpBtn = nullptr;
  TfrTBSeparator* frTBSeparator3 = nullptr;
  TfrTBButton* ExitBtn = nullptr;
  TPanel* PreviewPanel = nullptr;
  TScrollBox* ScrollBox1 = nullptr;
  TPanel* RPanel = nullptr;
  TScrollBar* VScrollBar = nullptr;
  TfrSpeedButton* PgUp = nullptr;
  TfrSpeedButton* PgDown = nullptr;
  TPanel* BPanel = nullptr;
  TBevel* Bevel1 = nullptr;
  TLabel* Label1 = nullptr;
  TScrollBar* HScrollBar = nullptr;
  TPopupMenu* ProcMenu = nullptr;
  TMenuItem *N2001 = nullptr, *N1501 = nullptr, *N1001 = nullptr, *N751 = nullptr, *N501 = nullptr,
            *N251 = nullptr, *N101 = nullptr;
  TMenuItem *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr, *N5 = nullptr, *N6 = nullptr,
            *N7 = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TSaveDialog* SaveDialog = nullptr;
  TfrPBox* PBox = nullptr;

  // Connects the report and shows the window, modally with ModalPreview.
  void ShowPreview(TfrReport* ADoc);
  // Takes the report's prepared pages, giving it an empty set; and back.
  void Connect(TfrReport* ADoc);
  void Disconnect();
  void InitButtons();
  void ResetView();
  void ShowPageNum();
  void SetToCurPage();
  void LoadFromFile(const String& Name);
  void SaveToFile(const String& Name);
  // The search over the pages from the search page on.
  void FindInPages();
  // Find next: from the current page, after the last hit there.
  void FindNext();

  TfrReport* Doc() const { return FDoc; }
  TfrEMFPages* EMFPages() const { return FEMFPages; }
  Integer CurPage = 1;
  Integer OfX = 0, OfY = 0, OldH = 0, OldV = 0;
  double Per = 1.0;
  Byte Mode = 0;  // 0 fixed scale, 1 page width, 2 whole page, 3 two pages
  bool PaintAllowed = true;
  // Search state.
  String FindStr;
  bool CaseSensitive = false;
  bool StrFound = false;
  TRect StrBounds{0, 0, 0, 0};
  Integer LastFoundPage = 0;
  Integer LastFoundObject = 0;
  String HF;  // the help file before the window was active
  TfrPageChangedEvent OnPageChanged;
  TfrPreview* PreviewOwner = nullptr;

  void FormResize(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void VScrollBarChange(TObject* Sender);
  void HScrollBarChange(TObject* Sender);
  void PgUpClick(TObject* Sender);
  void PgDownClick(TObject* Sender);
  void ZoomBtnClick(TObject* Sender);
  void ZoomItemClick(TObject* Sender);
  void LoadBtnClick(TObject* Sender);
  void SaveBtnClick(TObject* Sender);
  void PrintBtnClick(TObject* Sender);
  void FindBtnClick(TObject* Sender);
  void HelpBtnClick(TObject* Sender);
  void ExitBtnClick(TObject* Sender);
  void EditPageClick(TObject* Sender);
  void AddPageClick(TObject* Sender);
  void DeletePageClick(TObject* Sender);
  void ScrollBox1MouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  friend class TfrPBox;
  friend class TfrPreview;
  // The rectangle the page's objects are drawn into, from its screen rectangle.
  TRect DrawRect(Integer Index, const TRect& R) const;
  void Repaint();
  void PaintScrolled();
  // The report gets its pages back for Work, and the view shows them again
  // afterwards, also when Work fails.
  void WithPagesLent(const std::function<void()>& Work);
  bool FHelpMode = false;
  TfrReport* FDoc = nullptr;
  TfrEMFPages* FEMFPages = nullptr;
};

// The scale and zoom mode chosen last in any preview of this run.
extern double frPreviewLastScale;
extern Byte frPreviewLastZoom;

VELTRANE_ENUM(TfrScrollBars, frsbNone, frsbHorizontal, frsbVertical, frsbBoth);

// A preview placed on a form: it shows the page area (and the toolbar) of a
// hidden preview window.
class TfrPreview : public TPanel {
  DECLARE_CLASS(TfrPreview, TPanel)
  explicit TfrPreview(TComponent* owner);
  ~TfrPreview() override;
  void Connect(TfrReport* Doc);
  void Disconnect();
  Integer Page() const;
  // 1 .. AllPages(); other values are ignored.
  void SetPage(Integer Value);
  Integer AllPages() const;
  TfrScrollBars ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TfrScrollBars Value);
  bool ShowToolbar() const { return FShowToolbar; }
  void SetShowToolbar(bool Value);
  TfrPreviewForm* Window() const { return FWindow; }
  TfrPageChangedEvent OnPageChanged;
  void Dispatch(TMessage& message) override;

private:
  void PageChanged(TObject* Sender, Integer PageNo);
  TfrPreviewForm* FWindow;
  TfrScrollBars FScrollBars = frsbBoth;
  bool FShowToolbar = false;
};

// The context-popup help of a control (its tag) from the application's help file.
void frShowContextHelp(TCustomForm* Form, Integer Context);

void RegisterViewClasses();
