// The tree-list control: nodes in an ordered hierarchy, the core tree with
// its focus, update lock, option words and node-index cache, the virtual
// hooks that a derived grid fills, and the column control with its columns,
// bands and text nodes.
#pragma once

#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/LargeBlocks.h"
#include "platform/StdCtrls.h"
#include "platform/WinApi.h"
#include "platform/WinGdi.h"
#include "treelist/dxCntner.h"
#include "treelist/dxEditor.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Where item stands in list, or -1.
template <class T, class A, class U>
Integer ListIndexOf(const std::vector<T*, A>& list, const U* item) {
  auto it = std::find(list.begin(), list.end(), item);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

// What a form description, a stored layout or a caller may give as a size or a count is held within these,
// so that the layout's sums and products of them stay far from overflowing.
inline constexpr Integer dxMaxItemWidth = 100000;  // widths, indents and line widths, in pixels
inline constexpr Integer dxMaxRowHeight = 1000;    // the height of a band row of cells, in pixels
inline constexpr Integer dxMaxRowCount = 100;      // band rows, header rows, header lines and preview lines

// A proportional share of a width (MulDiv); a zero sum gives no share
// instead of MulDiv's -1, so empty layouts never yield negative widths.
Integer WidthShare(Integer a, Integer b, Integer c);

class TdxTreeListNode;
class TCustomdxTreeList;
class TdxTreeListColumn;
class TdxTreeListBand;
class TdxTreeListBands;
class TCustomdxTreeListControl;
class TdxBandsListBox;
class TdxHeadersListBox;

// Lists of nodes and of places in one. A long one (a million rows) lies in large
// blocks, wherever the heap's thresholds stand: sorts and indexing read it all over,
// and in the heap's small pages each read would miss the address cache.
using TdxNodeList = std::vector<TdxTreeListNode*, TLargeBlockAllocator<TdxTreeListNode*>>;
using TdxPlaceList = std::vector<std::uint32_t, TLargeBlockAllocator<std::uint32_t>>;

VELTRANE_EXCEPTION(EInvaliddxTreeListOperation, Exception);
[[noreturn]] void TreeListError(const String& message);

// Message texts of the tree list (string table numbers; built-in text when
// the table has none).
inline constexpr Integer dxSInvalidOwner = 38801;
String dxTLString(Integer ident);

VELTRANE_ENUM(TdxNodeAttachMode, natAdd, natAddFirst, natAddChild, natAddChildFirst, natInsert);
VELTRANE_ENUM(TdxTreeListState, tlsNormal, tlsColumnSizing, tlsEditing, tlsColumnDragging, tlsColumnPressed,
              tlsNodeDragging, tlsNodePressed, tlsHeaderButtonPressed, tlsBandSizing, tlsBandDragging,
              tlsBandPressed, tlsBandButtonPressed, tlsBandPanelSizing, tlsHeaderPanelSizing, tlsRowSizing);
VELTRANE_ENUM(TdxLookAndFeel, lfStandard, lfFlat);
VELTRANE_ENUM(TdxTreeListColumnSort, csNone, csDown, csUp);
VELTRANE_ENUM(TdxGridBandFixed, bfNone, bfLeft, bfRight);

// The option word.
inline constexpr Word tloColumnSizing = 0x0001;
inline constexpr Word tloColumnMoving = 0x0002;
inline constexpr Word tloEditing = 0x0004;
inline constexpr Word tloTabs = 0x0008;
inline constexpr Word tloTabThrough = 0x0010;
inline constexpr Word tloRowSelect = 0x0020;
inline constexpr Word tloMultiSelect = 0x0040;
inline constexpr Word tloImmediateEditor = 0x0080;
inline constexpr Word tloPreview = 0x0100;
inline constexpr Word tloDrawEndEllipsis = 0x0200;
inline constexpr Word tloAutoWidth = 0x0400;
inline constexpr Word tloExtMultiSelect = 0x0800;
inline constexpr Word tloExtCustomizing = 0x1000;
inline constexpr Word tloHideFocusRect = 0x2000;
inline constexpr Word tloAutoSort = 0x4000;
inline constexpr Word tloCaseInsensitive = 0x8000;
inline constexpr Word tloDefault = 0x0037;

// The extended option word.
inline constexpr Cardinal tlxInvertSelect = 0x00000001;
inline constexpr Cardinal tlxUseBitmap = 0x00000002;
inline constexpr Cardinal tlxBandHeaderWidth = 0x00000004;
inline constexpr Cardinal tlxAutoCalcPreviewLines = 0x00000008;
inline constexpr Cardinal tlxBandSizing = 0x00000010;
inline constexpr Cardinal tlxBandMoving = 0x00000020;
inline constexpr Cardinal tlxHorzThrough = 0x00000040;
inline constexpr Cardinal tlxVertThrough = 0x00000080;
inline constexpr Cardinal tlxCellMultiSelect = 0x00000100;
inline constexpr Cardinal tlxEnterThrough = 0x00000200;
inline constexpr Cardinal tlxEnterShowEditor = 0x00000400;
inline constexpr Cardinal tlxFullSizing = 0x00000800;
inline constexpr Cardinal tlxDragScroll = 0x00001000;
inline constexpr Cardinal tlxDragExpand = 0x00002000;
inline constexpr Cardinal tlxDragCollapse = 0x00004000;
inline constexpr Cardinal tlxRowAutoHeight = 0x00008000;
inline constexpr Cardinal tlxShowHourGlass = 0x00010000;
inline constexpr Cardinal tlxBandButtonClicking = 0x00020000;
inline constexpr Cardinal tlxBandPanelSizing = 0x00040000;
inline constexpr Cardinal tlxHeaderButtonClicking = 0x00080000;
inline constexpr Cardinal tlxHeaderPanelSizing = 0x00100000;
inline constexpr Cardinal tlxRowSizing = 0x00200000;
inline constexpr Cardinal tlxMultiSort = 0x00400000;
inline constexpr Cardinal tlxExtraOption = 0x00800000;  // set by no option setter
inline constexpr Cardinal tlxShowButtonAlways = 0x01000000;
inline constexpr Cardinal tlxAutoHeaderPanelHeight = 0x02000000;
inline constexpr Cardinal tlxKeepColumnWidth = 0x04000000;
inline constexpr Cardinal tlxAnsiSort = 0x08000000;
inline constexpr Cardinal tlxMouseScroll = 0x10000000;
inline constexpr Cardinal tlxAutoSearch = 0x20000000;
inline constexpr Cardinal tlxDefault = 0x0000303E;

using TTLExpandedEvent = TMethodEvent<void(TObject* Sender, TdxTreeListNode* Node)>;
using TTLExpandingEvent = TMethodEvent<void(TObject* Sender, TdxTreeListNode* Node, bool& Allow)>;
using TTLChangeNodeEvent = TMethodEvent<void(TObject* Sender, TdxTreeListNode* OldNode, TdxTreeListNode* Node)>;
using TTLChangeColumnEvent = TMethodEvent<void(TObject* Sender, TdxTreeListNode* Node, Integer Column)>;
using TTLCanNodeSelectedEvent = TMethodEvent<void(TObject* Sender, TdxTreeListNode* Node, bool& Allow)>;
using TdxTLCompareEvent =
    TMethodEvent<void(TObject* Sender, TdxTreeListNode* Node1, TdxTreeListNode* Node2, Integer& Compare)>;
using TdxTLGetImageIndexEvent = TMethodEvent<void(TObject* Sender, TdxTreeListNode* Node, Integer& Index)>;
using TdxTLHeaderClickEvent = TMethodEvent<void(TObject* Sender, TdxTreeListColumn* Column)>;
using TdxTLColumnClickEvent = TMethodEvent<void(TObject* Sender, TdxTreeListColumn* Column, bool& Allow)>;
using TdxTLColumnSortedEvent =
    TMethodEvent<void(TObject* Sender, TdxTreeListColumn* Column, TdxTreeListColumnSort& Sorted)>;
using TdxTLShowHeader =
    TMethodEvent<void(TObject* Sender, TdxTreeListColumn* AColumn, Integer BandIndex, Integer RowIndex, Integer ColIndex)>;
using TdxTLStartHeaderDragging = TMethodEvent<void(TObject* Sender, TdxTreeListColumn* AColumn)>;
using TdxTLHeaderMoved = TMethodEvent<void(TObject* Sender, TdxTreeListColumn* Column)>;
using TTLColumnMovedEvent = TMethodEvent<void(TObject* Sender, Integer FromIndex, Integer ToIndex)>;
using TdxTLBandEvent = TMethodEvent<void(TObject* Sender, TdxTreeListBand* Band)>;
using TdxTLCanHeaderDragging = TMethodEvent<void(TObject* Sender, TdxTreeListColumn* Column, bool& Allow)>;
using TdxTLCanBandDragging = TMethodEvent<void(TObject* Sender, TdxTreeListBand* Band, bool& Allow)>;
using TdxTLIsExistFooterCell = TMethodEvent<void(TObject* Sender, Integer AColumn, bool& AExist)>;
using TdxTLCustomDrawCell =
    TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TdxTreeListNode* ANode,
                      TdxTreeListColumn* AColumn, bool ASelected, bool AFocused, bool ANewItemRow, String& AText,
                      TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TdxTLCustomDrawHeader =
    TMethodEvent<void(TObject* Sender, TdxTreeListColumn* AColumn, TCanvas* ACanvas, TRect ARect, String& AText,
                      TColor& AColor, TFont* AFont, TAlignment& AAlignment, TdxTreeListColumnSort& ASorted,
                      bool& ADone)>;
using TdxTLCustomDrawFooter =
    TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TdxTreeListNode* ANode, TdxTreeListColumn* AColumn,
                      String& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TdxTLCustomDrawFooterNode =
    TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TdxTreeListNode* ANode, TdxTreeListColumn* AColumn,
                      Integer AFooterIndex, String& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                      bool& ADone)>;
using TdxTLCustomDrawBand =
    TMethodEvent<void(TObject* Sender, TdxTreeListBand* ABand, TCanvas* ACanvas, TRect ARect, String& AText,
                      TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TdxTLCustomDrawPreview =
    TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TdxTreeListNode* ANode, bool ASelected,
                      String& AText, TColor& AColor, TColor& ATextColor, TFont* AFont, bool& ADone)>;
using TdxTLGetLevelColor = TMethodEvent<void(TObject* Sender, Integer ALevel, TColor& AColor)>;
using TdxTLCalcRowLineHeight =
    TMethodEvent<void(TObject* Sender, TdxTreeListNode* Node, TdxTreeListColumn* Column, const String& Text,
                      Integer BoundsWidth, Integer TextHeight, Integer MaxLineCount, bool InflateFlag, bool GridFlag,
                      Integer& LineCount, Integer& LineHeight, bool& Done)>;
using TdxTLGetNodeDragText =
    TMethodEvent<void(TObject* Sender, TdxTreeListNode* Node, TdxTreeListColumn* Column, String& AText)>;

// Where a dragged header lands: band (visible position), band row, place in
// that row as ColIndex counts, and the kind of drop.
inline constexpr Integer dxhpNoPlace = -1;  // nowhere: a drop hides the column where allowed
inline constexpr Integer dxhpNoChange = -2;
inline constexpr Integer dxhpMove = -3;
struct TdxHeaderPosInfo {
  Integer Band = -1;
  Integer Row = -1;
  Integer Position = -1;
  Integer Kind = dxhpNoPlace;
  bool operator==(const TdxHeaderPosInfo&) const = default;
};
using TdxTLDragOverBand = TMethodEvent<void(TObject* Sender, TdxTreeListBand* ABand, TPoint P, bool& Accept)>;
using TdxTLDragEndBand =
    TMethodEvent<void(TObject* Sender, TdxTreeListBand* ABand, TPoint P, Integer& NewIndex, bool& Accept)>;
using TdxTLDragOverHeader =
    TMethodEvent<void(TObject* Sender, TdxTreeListColumn* AColumn, TPoint P, bool& Accept)>;
using TdxTLDragEndHeader = TMethodEvent<void(TObject* Sender, TdxTreeListColumn* AColumn, TPoint P,
                                             TdxHeaderPosInfo& NewPosInfo, bool& Accept)>;

VELTRANE_ENUM(TdxTreeListHitCode, htNone, htColumnHeader, htColumnEdge, htExpandButton, htNodeImage,
              htNodeStateImage, htNodeIndent, htCell, htRowSpace, htOutside, htGroupPanel, htBandCorner, htBand,
              htBandEdge, htHeaderCorner, htIndicator, htNewItemRow, htRowFooter, htFooter, htBandPanelEdge,
              htHeaderPanelEdge, htRowEdge, htPreview);

// What lies under a point; start values say "nothing".
struct TdxTreeListHitInfo {
  Integer Band = -1;  // visible band index
  Integer Column = -1;  // absolute column index
  TdxTreeListNode* Node = nullptr;
  Integer Row = -1;  // among the rows on screen
  Integer FooterLevel = -1;  // row footer within its row
  TdxTreeListHitCode HitCode = htOutside;
};
// The codes that count as a row's content for mouse handling.
inline bool IsHitRowContent(TdxTreeListHitCode code) {
  return code == htNodeImage || code == htNodeStateImage || code == htCell || code == htNewItemRow ||
         code == htRowFooter || code == htPreview;
}

// The pixel metrics a layout pass measures (fonts, images, flags).
struct TdxTreeListMetrics {
  bool Flat = false;
  Integer BandRowCount = 1;
  Integer HeaderPanelRowCount = 1;
  Integer HeaderLineCount = 1;
  Integer BandFontHeight = 11;
  Integer BandHeight = 0;
  Integer HeaderRowHeight = 18;
  Integer HeaderPanelHeight = 18;
  TRect DragArrowRect{0, 0, 11, 36};
  Integer GroupPanelHeight = 0;
  Integer IndicatorWidth = 0;
  Integer TextHeight = 11;
  Integer LineHeight = 18;
  Integer FooterHeight = 0;
  Integer RowFooterLineHeight = 20;
  Integer MinRowHeight = 18;
  Integer DigitWidth = 8;
  Integer ImageWidth = 0;
  Integer ImageHeight = 0;
  Integer StateImageWidth = 0;
  Integer StateImageHeight = 0;
  Integer ButtonAreaWidth = 16;
  Integer ButtonAreaHeight = 16;
  Integer LevelIndent = 16;
  Integer NewItemRowGap = 6;
  Integer NewItemRowHeight = 0;
  Integer PreviewTextHeight = 11;
};

// One visible band of a picture (index: visible band index).
struct TdxTreeListBandInfo {
  Integer Index = -1;
  TRect Rect{};
  TRect ClipRect{};
};

// One header cell on screen: its column (absolute index), band (visible
// index), row in the band and place in that row.
struct TdxTreeListHeaderInfo {
  Integer Column = -1;
  Integer Band = -1;
  Integer Row = 0;
  Integer Col = 0;
  Integer LineCount = 1;
  TRect Rect{};
  TRect ClipRect{};
  // Below a band's last row that does not reach the panel's bottom.
  TRect ExtRect{};
  bool MultiLine = false;
  bool FirstInRow = false;
  bool LastInRow = false;
  bool FirstOfAll = false;
  bool LastOfAll = false;
};

// A visible band without columns.
struct TdxTreeListEmptyBandInfo {
  Integer Index = -1;
  TRect Rect{};
  bool ClippedRight = false;
};

// One row on screen.
struct TdxTreeListRowInfo {
  TdxTreeListNode* Node = nullptr;
  bool GroupNode = false;
  bool Selected = false;
  Integer Height = 0;
  Integer FooterCount = 0;
  Integer FooterHeight = 0;
  Integer IndicatorImage = 0;
  Integer PreviewLines = 0;
  Integer PreviewHeight = 0;
  // Wrapped text lines with row auto height, else -1.
  Integer LineCount = -1;
  // Written by the row painter.
  Integer Indent = 0;
};

// The layout of one picture, read by painting and hit testing.
struct TdxTreeListViewInfo {
  TRect ClientRect{};
  TRect GroupPanelRect{};
  TRect BandsRect{};
  TRect BandIndicatorRect{};
  TRect HeadersRect{};
  TRect HeaderIndicatorRect{};
  TRect IndicatorRect{};
  TRect NewItemRowRect{};
  TRect RowsRect{};
  TRect EmptyRowsRect{};
  TRect EmptyAreaRect{};
  TRect FooterRect{};
  TRect FixedLeftRect{};
  TRect FixedRightRect{};
  Integer FixedLeftEntry = -1;
  Integer FixedRightEntry = -1;
  Integer LastScrollableEntry = -1;
  Integer ContentRight = 0;
  Integer LastRowBottom = -1;
  Integer FirstBandWidth = 0;
  Integer RowSeparatorWidth = 0;
  std::vector<TdxTreeListBandInfo> Bands;
  std::vector<TdxTreeListHeaderInfo> HeaderCells;
  std::vector<TdxTreeListEmptyBandInfo> EmptyBands;
  std::vector<TdxTreeListRowInfo> Rows;
};

// A node's sort value read where the node keeps it (GetNodeSortValues): a number
// (Int holds integers, Booleans as 0 and 1 and Currency's scaled value; Real holds
// reals and dates), Null, or a text by bytes that stay put while its list sorts.
// Type is the value's Variant type.
struct TdxSortValue {
  enum TKind : Byte { svUnread, svNull, svInteger, svCurrency, svReal, svBoolean, svText };
  TKind Kind = svUnread;
  TVarType Type = varEmpty;
  union {
    Int64 Int = 0;
    double Real;
  };
  std::string_view Text;
};

// What a node's tie-break number is (GetNodeTieKeys): none, ties must be compared;
// the node ties with every node; it comes before every number, tying with its like;
// from tieNumbers on, a kind of number that compares only with its own kind.
enum TdxTieKind : Byte { tieNoKey, tieWithAll, tieBeforeAll, tieNumbers };

// Order of two nodes in tree order (ancestors first, then sibling index at
// the first level where their paths part); A's index minus B's there.
Integer CompareNodePositions(TdxTreeListNode* A, TdxTreeListNode* B);
// Order by address, three-way over the full pointer width.
Integer ComparePointers(const void* A, const void* B);
// The places of Count nodes in the order of their addresses, to within a few hundred
// bytes (nodes that close keep the order they came in). A pass over a long list's
// nodes in that order reads memory forward instead of all over it.
void NodesInAddressOrder(TdxTreeListNode* const* Nodes, size_t Count, TdxPlaceList& Order);
// From how many nodes such a pass pays for finding the order.
inline constexpr size_t dxAddressOrderFrom = 4096;

// ---------------------------------------------------------------------------
// Resources every tree list shares, made by the unit's counted start and
// freed by its last end (every tree holds the unit open while it lives).

// Cursors registered with the screen.
inline constexpr TCursor crdxTLDelete = -1124;
inline constexpr TCursor crdxTLFullScroll = -1131;
inline constexpr TCursor crdxTLHorScroll = -1132;
inline constexpr TCursor crdxTLVerScroll = -1133;
inline constexpr TCursor crdxTLUpScroll = -1134;
inline constexpr TCursor crdxTLRightScroll = -1135;
inline constexpr TCursor crdxTLDownScroll = -1136;
inline constexpr TCursor crdxTLLeftScroll = -1137;
// Message texts of the customizing form.
inline constexpr Integer dxSCustomizeCaption = 38802;
inline constexpr Integer dxSBandsCaption = 38809;
inline constexpr Integer dxSHeadersCaption = 38810;

struct TdxTreeListUnit {
  // Indicator images: arrow, pencil, asterisk, dot, arrow with dot.
  TImageList* IndicatorImages = nullptr;
  // 0: the pixels under the drop arrows; 1 and 2: the plus and minus
  // expand-button bitmaps.
  TBitmap* Bitmaps[3] = {};
  TDragImageList* DragImages = nullptr;
  // The screen DC every layout measures text on.
  HDC ScreenDC = nullptr;
  String CustomizeCaption, BandsCaption, HeadersCaption;
  // The auto-scroll and edit timers; -1 while none runs.
  Integer ScrollTimerID = -1, EditTimerID = -1, DragTimerID = -1;
  // Direction of the horizontal auto-scroll: towards the left.
  bool HorzScrollLeft = false;
};
void dxTLInitialize();
void dxTLFinalize();
// The shared resources; empty outside the unit's lifetime.
TdxTreeListUnit& dxTLUnit();
// A canvas over the screen, for measuring text of controls with or without a
// window; unbound and released again even when measuring fails.
class TdxScreenCanvas {
public:
  TdxScreenCanvas() : FDC(GetDC(nullptr)) { FCanvas.SetHandle(FDC); }
  ~TdxScreenCanvas() {
    FCanvas.SetHandle(nullptr);
    ReleaseDC(nullptr, FDC);
  }
  TdxScreenCanvas(const TdxScreenCanvas&) = delete;
  TdxScreenCanvas& operator=(const TdxScreenCanvas&) = delete;
  TCanvas* operator->() { return &FCanvas; }
  TCanvas& operator*() { return FCanvas; }

private:
  HDC FDC;
  TCanvas FCanvas;
};

// Draws the plus and minus expand-button bitmaps in the current system colours.
void InitExpandButtonBitmaps();
// One 12 x 12 expand-button bitmap: raised edges, button face, the minus bar
// and with plus the vertical bar, in the button-text colour.
void DrawExpandButtonBitmap(TBitmap* bitmap, const TRect& rect, bool plus);
// Draws the image centred in rect when index names one of its images.
void DrawCenteredImage(TCanvas* canvas, const TRect& rect, TCustomImageList* images, Integer index);
void DrawCenteredGraphic(TCanvas* canvas, const TRect& rect, TGraphic* graphic);
// An unset rectangle: a point.
inline bool IsPointRect(const TRect& r) { return r.Left == r.Right && r.Top == r.Bottom; }
inline Integer MaxInt(Integer a, Integer b) { return a > b ? a : b; }

// ---------------------------------------------------------------------------
// Drawing routines of bands, headers, indicator cells, cell text and focus
// frames; none keeps state.

// Text formats (DrawText flags).
inline constexpr UINT dxHeaderTextFlags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
inline constexpr UINT dxHeaderMultiLineFlags = DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;
inline constexpr UINT dxCellTextFlags = DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
inline constexpr UINT dxCellMultiLineFlags = DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;
inline constexpr UINT dxPreviewTextFlags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;
UINT dxAlignmentFlags(TAlignment alignment);

// The 8 x 7 bevelled triangle of a sorted header, centred in rect.
void DrawSortMark(HDC dc, const TRect& rect, bool up);
// Frame and background of a button; rect comes back as the inner rectangle.
// A flat button sharing edges with its neighbours has flatJoint 1 (left
// shared), 2 (right shared) or 3 (both).
void DrawButtonFrame(HDC dc, TRect& rect, HBRUSH brush, bool flat, bool down, Integer flatJoint);
void DrawButton(HDC dc, const TRect& rect, HBRUSH brush, bool flat, bool down, Integer flatJoint);
void DrawHeaderButton(HDC dc, const TRect& rect, HBRUSH brush, const String& caption, bool flat, bool down,
                      bool multiLine, TAlignment alignment, TdxTreeListColumnSort sortMark, TBitmap* glyph,
                      Integer flatJoint);
// The header button composed in bitmap first; only its part inside clip reaches dc.
void DrawHeaderBuffered(HDC dc, const TRect& rect, const TRect& clip, HBRUSH brush, TBitmap* bitmap,
                        const String& caption, bool flat, bool down, bool multiLine, TAlignment alignment,
                        TdxTreeListColumnSort sortMark, TBitmap* glyph, Integer flatJoint);
// One indicator cell; imageCode 0 draws no image, else indicator image imageCode - 1.
void DrawIndicatorButton(HDC dc, const TRect& rect, const TRect& clip, HBRUSH brush, TBitmap* bitmap, bool flat,
                         Integer imageCode);
void DrawCellText(HDC dc, const TRect& rect, HBRUSH brush, const char* text, Integer length, TAlignment alignment,
                  bool endEllipsis, bool multiLine, bool buffered, TBitmap* bitmap, TColor color, bool topOffsetTwo,
                  bool keepBackground);
void DrawIndentedText(HDC dc, const TRect& rect, HBRUSH brush, const char* text, TColor textColor, TFont* font,
                      Integer indent, bool buffered, TBitmap* bitmap);
// The focus rectangle dotted black and white whatever the DC's colours.
void DrawFocusRectBW(HDC dc, const TRect& rect);
// Inverts the one-pixel frame of rect, each pixel once: a second call undoes it.
void InvertFrame(HDC dc, const TRect& rect);
// The 9 x 9 expand button of a tree row, centred across rect on line y.
void DrawTreeExpandButton(HDC dc, const TRect& rect, Integer y, bool collapsed);
// The shared plus or minus bitmap centred in rect.
void DrawExpandButtonCentered(HDC dc, const TRect& rect, bool plus);
// Sides of FillCellMargins.
inline constexpr Integer dxcmLeft = 1;
inline constexpr Integer dxcmRight = 2;
// Fills the one-pixel top and bottom margins of a cell (and its left and
// right ones as flags ask) with the brush and takes them off rect.
void FillCellMargins(TdxTreeListColumn* column, HDC dc, TRect& rect, HBRUSH brush, Integer flags);

// ---------------------------------------------------------------------------
// One row: structure only. Content, images and selection are the tree's.
class TdxTreeListNode : public TObject {
  DECLARE_CLASS(TdxTreeListNode, TObject)
  // Raises EInvaliddxTreeListOperation without an owner. Nodes come from the
  // tree's CreateNode only.
  explicit TdxTreeListNode(TCustomdxTreeList* owner);
  ~TdxTreeListNode() override;
  // Frees the subtree and unlinks the node while it is still complete, so
  // the tree's deletion hook sees the whole node.
  void BeforeDestruction() override;

  Integer Count() const { return static_cast<Integer>(FChildren.size()); }
  TdxTreeListNode* Items(Integer index) const;
  TdxTreeListNode* operator[](Integer index) const { return Items(index); }
  Integer Index() const;
  Integer IndexOf(const TdxTreeListNode* child) const;
  Integer Level() const;
  bool IsLast() const;
  bool IsVisible() const;
  bool HasAsParent(const TdxTreeListNode* node) const;
  TdxTreeListNode* GetFirstChild() const;
  TdxTreeListNode* GetLastChild() const;
  TdxTreeListNode* GetNextSibling() const;
  TdxTreeListNode* GetPrevSibling() const;
  TdxTreeListNode* GetPriorSiblingOrParent() const;
  TdxTreeListNode* GetNext() const;
  TdxTreeListNode* GetPrev() const;
  TdxTreeListNode* GetNextVisible() const;
  TdxTreeListNode* GetPriorVisible() const;
  Integer GetVisibleIndex() const;
  bool Focused() const;
  void SetFocused(bool value);
  bool Selected() const;
  void SetSelected(bool value);

  Integer ImageIndex();
  void SetImageIndex(Integer value);
  Integer SelectedIndex();
  void SetSelectedIndex(Integer value);
  Integer StateIndex();
  void SetStateIndex(Integer value);
  Variant Values(Integer column);
  void SetValues(Integer column, const Variant& value);
  String Strings(Integer column);
  void SetStrings(Integer column, const String& text);

  TdxTreeListNode* AddChild() { return InsertChild(nullptr); }
  TdxTreeListNode* InsertChild(TdxTreeListNode* beforeNode);
  bool HasChildren() const { return FHasChildren; }
  void SetHasChildren(bool value);
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool value);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  void MakeVisible();
  void MoveTo(TdxTreeListNode* destination, TdxNodeAttachMode mode);
  void AttachRootNodeTo(TdxTreeListNode* destination, Integer rootIndex);
  void MoveChildrenToRoot();
  void AddChildrenToList(TList* list) const;
  void DeleteChildren();

  TCustomdxTreeList* Owner() const { return FOwner; }
  TdxTreeListNode* Parent() const { return FParent; }
  bool Deleting() const { return FDeleting; }
  // Row height cached by the layout; 0 = not computed.
  Integer CachedHeight() const { return FHeight; }
  void SetCachedHeight(Integer value) { FHeight = value; }

private:
  friend class TCustomdxTreeList;
  // The list this node sits in: the parent's children or the tree's roots.
  TdxNodeList& Siblings() const;
  // Where node stands in list, or -1: its kept index while the list still has it
  // there, else found near it or by one search, after which the whole list is
  // numbered again, so that a walk after a change costs one numbering, not a
  // search a node.
  static Integer PlaceIn(const TdxNodeList& list, const TdxTreeListNode* node);
  // Takes the node out of its parent's (or the root) list; an emptied parent
  // loses HasChildren and Expanded.
  void Unlink();
  void FreeChildren();

  bool FDeleting = false;
  bool FExpanded = false;
  bool FHasChildren = false;
  // The node's place in its list when it was last numbered (PlaceIn); checked
  // against the list before it is believed.
  mutable Integer FIndex = -1;
  TdxNodeList FChildren;
  TCustomdxTreeList* FOwner;
  TdxTreeListNode* FParent = nullptr;
  Integer FHeight = 0;
  // The node's place in the owner's display list when it was last built; it
  // holds only while the list has this node there.
  Integer FCacheIndex = -1;
};

// ---------------------------------------------------------------------------
// The core tree list.
class TCustomdxTreeList : public TCustomdxContainer {
  DECLARE_CLASS(TCustomdxTreeList, TCustomdxContainer)
  explicit TCustomdxTreeList(TComponent* owner);
  ~TCustomdxTreeList() override;
  // Frees the nodes while the whole tree is there, so that deletion hooks and
  // handlers can still read the nodes' values.
  void BeforeDestruction() override;

  // Root nodes.
  Integer Count() const { return static_cast<Integer>(FRoots.size()); }
  TdxTreeListNode* Items(Integer index) const;
  TdxTreeListNode* Add();
  TdxTreeListNode* Insert(TdxTreeListNode* beforeNode);
  Integer IndexOfRoot(const TdxTreeListNode* node) const;
  void ClearNodes();
  TdxTreeListNode* LastVisibleNode() const;
  TdxTreeListNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }

  // Display order.
  Integer GetVisibleNodeCount();
  Integer GetVisibleIndex(const TdxTreeListNode* node);
  TdxTreeListNode* GetNodeAtVisibleIndex(Integer index);
  TdxTreeListNode* GetNextVisible(const TdxTreeListNode* node);
  bool IsNodeVisible(const TdxTreeListNode* node) const;
  static Integer CountVisibleDescendants(const TdxTreeListNode* node);

  // Focus and top node.
  TdxTreeListNode* FocusedNode() const { return FFocusedNode; }
  void SetFocusedNode(TdxTreeListNode* node);
  Integer FocusedColumn();
  void SetFocusedColumn(Integer value);
  Integer FocusedVisibleIndex();
  TdxTreeListNode* TopNode() const { return FTopNode; }
  Integer TopIndex();
  // The display index of the top node; clamped so that the last page is full.
  void SetTopIndex(Integer value);
  TdxTreeListNode* SelectionAnchor() const { return FSelectionAnchor; }
  TdxTreeListNode* GetFirstSelected();
  // Invalidates without erasing, only while the window exists.
  void InvalidateRect(const TRect& rect);
  void ResetNodeRefs();
  TdxTreeListState State() const { return FState; }
  void SetState(TdxTreeListState value);
  Integer EditedColumn() const { return FEditedColumn; }
  TdxTreeListNode* EditedNode() const { return FEditedNode; }

  // Option words.
  Word Options() const { return FOptions; }
  void SetOptions(Word value);
  Cardinal OptionsEx() const { return FOptionsEx; }
  void SetOptionsEx(Cardinal value);

  // Update lock.
  void BeginUpdate();
  void EndUpdate();
  // Runs change inside one update, which ends also when change throws.
  template <class F>
  void Updating(F&& change) {
    BeginUpdate();
    try {
      change();
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  }
  void UnlockUpdate();
  Integer LockUpdate() const { return FLockUpdate; }
  bool IsUpdateLocked() const { return FLockUpdate > 0; }
  virtual void RefreshLayout();
  virtual void BeginSelectionUpdate();
  virtual void EndSelectionUpdate();

  // Node-index cache.
  bool IsNodeIndexCacheActive() const;
  // The node's display index in the cache; -1 when the node is not displayed.
  Integer FindNodeInCache(const TdxTreeListNode* node) const;

  // Editing.
  void ShowEditor(bool immediate);
  void CloseEditor();
  void ResetEditCell();
  void HideEditor();
  void HideEditorWindow(bool refocusTree);
  void PostEditorText();
  TdxInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
  // Where the editor of a cell goes, in client coordinates: the cell less its grid lines.
  virtual TRect GetEditRect(TdxTreeListNode* node, Integer visibleColumn);

  // Layout (metrics, areas, the view info of one picture).
  const TdxTreeListMetrics& Metrics() const { return FMetrics; }
  bool Flat() const { return FMetrics.Flat; }
  Integer BandHeight() const { return FMetrics.BandHeight; }
  Integer HeaderRowHeight() const { return FMetrics.HeaderRowHeight; }
  Integer HeaderPanelHeight() const { return FMetrics.HeaderPanelHeight; }
  TRect DragArrowRect() const { return FMetrics.DragArrowRect; }
  Integer IndicatorWidth() const { return FMetrics.IndicatorWidth; }
  Integer TextHeight() const { return FMetrics.TextHeight; }
  Integer LineHeight() const { return FMetrics.LineHeight; }
  Integer FooterHeight() const { return FMetrics.FooterHeight; }
  Integer RowFooterLineHeight() const { return FMetrics.RowFooterLineHeight; }
  Integer MinRowHeight() const { return FMetrics.MinRowHeight; }
  Integer LevelIndent() const { return FMetrics.LevelIndent; }
  Integer NewItemRowHeight() const { return FMetrics.NewItemRowHeight; }
  Integer DefaultRowHeight() const { return FDefaultRowHeight; }
  virtual void SetDefaultRowHeight(Integer value);
  bool IsDefaultRowHeightAssigned() const { return FRowHeightAssigned; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  // Grid mode drops the root indent step (tree lines give way to group rows).
  bool GridMode() const { return FGridMode; }
  void SetGridMode(bool value) { SetLayoutFlag(FGridMode, value); }
  bool RootIndent() const { return FRootIndent; }
  Integer LeftCoord() const { return FLeftCoord; }
  // The horizontal offset of the scrollable bands, 0 .. scrollable width - area width.
  void SetLeftCoord(Integer value);
  bool ShowRootLevel() const { return FShowRootLevel; }
  // Answers ShowRootLevel: a level step is taken off only while the root level is hidden.
  bool IsRootLevelIndentDropped() const { return FShowRootLevel; }

  void CalcRectInfo(TdxTreeListViewInfo& info);
  void CalcViewInfo(TdxTreeListViewInfo& info);
  static void FreeViewInfo(TdxTreeListViewInfo& info);
  // (-1, -1, -1, -1) when the column has no header cell on screen.
  TRect GetCellRect(TdxTreeListNode* node, Integer visibleColumn);
  // The node's row within the rows area (indicator included); empty when it is not on screen.
  TRect GetNodeRowRect(TdxTreeListNode* node);
  // The same rectangle reaching down to the bottom of the rows area.
  TRect GetNodeRowRectToBottom(TdxTreeListNode* node);
  // Height of n rows from the top node downward (n > 0) or of -n rows above it (n < 0, negated).
  Integer GetRowsHeightFromTop(Integer n);
  Integer GetVisibleColumnIndex(Integer absoluteColumn);
  Integer GetVisibleColumnCount();
  // The indent, expand button, state image and image parts of a row, x measured
  // from the rows area's left before scrolling; clipEdge is the first cell's clip edge there.
  void CalcNodeIndentRects(TdxTreeListNode* node, Integer top, Integer bottom, Integer clipEdge,
                           TRect& imageRect, TRect& stateImageRect, TRect& buttonRect, TRect& indentRect);
  // The indent part of a row under a client point; False when none holds it.
  bool HitTestNodeIndent(const TdxTreeListViewInfo& info, TdxTreeListNode* node, Integer top, Integer bottom,
                         TPoint point, TdxTreeListHitCode& code);
  // Lines of text wrapped into width; height gets the text height + 3.
  Integer CalcTextLines(const String& text, Integer width, Integer lineHeight, Integer& height, bool gridLine,
                        bool invertSelect, TFont* font, Integer maxLines);
  // One row-footer line below a node's own part (bottom), its right edge inset by rightInset.
  TRect GetRowFooterRect(const TdxTreeListViewInfo& info, TdxTreeListNode* node, Integer footerIndex,
                         Integer bottom, Integer rightInset);
  Integer GetRowFooterCount(TdxTreeListNode* node);
  Integer GetRowFooterLevel(TdxTreeListNode* node, Integer index);
  Integer GetRowFooterCountBelow(TdxTreeListNode* node, Integer level);
  Integer GetNodeHeight(TdxTreeListNode* node, Integer lineHeight, bool noCache);
  // Tree part of a node's own cell, and that plus its state image and image widths.
  void GetNodeIndent(TdxTreeListNode* node, Integer& textLeft, Integer& imagesRight);

  // Width arithmetic of bands and columns (band arguments are visible indexes).
  Integer GetBandMinWidth(Integer visibleBand);
  // The width a band takes without automatic width.
  Integer GetBandNaturalWidth(Integer visibleBand);
  Integer GetBandsTotalWidth();
  Integer GetBandDisplayWidth(Integer visibleBand);
  virtual Integer GetColumnDisplayWidth(Integer column);
  // The display widths of the columns of one band row, in their order; each is the share of the band
  // that those before it left (the first column of the first band with the group indent).
  std::vector<Integer> GetRowDisplayWidths(Integer visibleBand, Integer row);
  Integer GetRowWidthSum(Integer visibleBand, Integer row);
  Integer GetRowMinWidthSum(Integer visibleBand, Integer row);
  TRect GetBandsAreaRect();
  Integer GetScrollableBandsWidth();
  TRect GetScrollAreaRect();
  Integer GetScrollAreaWidth();
  Integer GetBandOffset(Integer visibleBand);
  void GetBandSizingBounds(Integer visibleBand, Integer x, Integer& maxX, Integer& minX, Integer& left);
  void GetColumnSizingBounds(Integer column, Integer x, Integer& maxX, Integer& minX, Integer& left);
  void GetRowSizingBounds(TdxTreeListNode* node, Integer y, Integer& maxY, Integer& minY);
  // Height of a band panel of rowCount rows.
  Integer GetBandPanelHeight(Integer rowCount);
  // The sizing line of the band panel and of the header panel snapped to whole rows.
  Integer SnapBandPanelHeight(Integer y);
  Integer SnapHeaderPanelHeight(Integer y);
  // Band rows whose bottom lies at or above a line, and header rows for a line (at least 1).
  Integer CalcBandRowCountAt(Integer y);
  Integer CalcHeaderRowCountAt(Integer y);
  // The largest line height that keeps a node's row within height; the current one when none does.
  Integer CalcRowLineHeightAt(TdxTreeListNode* node, Integer height);
  static Integer AddSizingMargin(Integer value) { return value + 3; }
  Integer GetHeaderCellLineCount(Integer visibleBand, Integer row, Integer position);
  void ResizeBand(Integer visibleBand, Integer newWidth);
  void SetBandWidthScaled(Integer visibleBand, Integer newWidth);
  void ResizeColumn(Integer visibleBand, Integer column, Integer newWidth);
  void ResizeColumnGrowBand(Integer visibleBand, Integer column, Integer newWidth);
  // Writes the widths shown under automatic width back as the stored widths.
  void KeepDisplayWidths();

  // Scrolling counts.
  Integer VisibleRowCount() const { return FVisibleRowCount; }
  Integer FullVisibleRowCount() const { return FFullVisibleRowCount; }
  // Rows that fit a height from a node downward (then upward from the end): partly and fully.
  void CalcRowCountInHeight(TdxTreeListNode* top, Integer height, Integer& partly, Integer& fully);
  void UpdateHScrollBar();
  void UpdateVScrollBar();
  void ClampScrollPositions();
  void DropScrollBarsWhenFit();

  static bool IsInRange(Integer a, Integer b, Integer low, Integer high);

  // Rows as tab-separated lines, the header line first.
  virtual void CopyAllToStrings(TStrings* strings);
  virtual void CopySelectedToStrings(TStrings* strings);
  void CopyToClipboard();
  String GetHeaderText();
  // Pixel scrolling of the scroll area and of the rows area.
  void ScrollColumnsBy(Integer dx);
  void ScrollRowsBy(Integer dy);
  // Paints what is invalid now.
  void UpdateNow();
  // The focused column's absolute index, kept until the focus moves.
  Integer GetFocusedAbsoluteIndex();
  // The first root becomes the focused and top node, without focus events.
  void ResetToFirstNode();
  // The width left for a node's preview text beside its images.
  Integer GetTextAreaWidth(TdxTreeListNode* node);
  // The tree's scroll message handlers, for a derived grid to call.
  void Message276(TMessage& message);
  void Message277(TMessage& message);
  // The drag object of a drag over the tree while OnDragOver is assigned.
  void SetDragOverSource(TObject* source);
  void NotifyDesigner() {}
  // Starts the focused cell's editor as a delayed click does.
  void ShowFocusedEditor();
  // The screen point of the last non-client hit test.
  TPoint LastHitPoint() const { return FLastHitPoint; }
  String GetNodeText(TdxTreeListNode* node);
  // Stops the delayed show-editor timer.
  void KillEditTimer();

  // Keyboard input: starting the editor, visibility helpers and the
  // incremental search over a column's texts.
  void SetNewItemRowFocused(bool value);
  // Starts editing and hands the editor the character, the press or the click that started it.
  void ShowEditorWithChar(char ch);
  void ShowEditorWithMouse(Integer x, Integer y);
  void ShowEditorWithClick();
  // Forgets the edit cell and shows the editor again with the value reloaded.
  void ReshowEditor();
  void MakeColumnVisible(Integer absoluteIndex);
  void MakeBandVisible(Integer visibleBand);
  virtual bool IsInvertSelect() { return (FOptionsEx & tlxInvertSelect) != 0; }
  // Column -1 is the focused one; True when the start text is left after the first step.
  bool StartIncrementalSearch(Integer column, const String& text);
  void EndIncrementalSearch();
  // Mode 0 tries the focused node first, 1 searches backward and 2 forward from the next node.
  void DoIncrementalSearch(String& text, Integer mode, bool clearOnFail);
  void SyncSearchColumn();
  virtual bool FindNodeByText(Integer column, const String& text, TdxTreeListNode*& node, Integer mode);
  String SearchText() const { return FSearchText; }
  Integer SearchColumn() const { return FSearchColumn; }

  // Properties with their clamps.
  Integer CustomizingRowCount() const { return FCustomizingRowCount; }
  void SetCustomizingRowCount(Integer value);
  Integer FixedBandLineWidth() const { return FFixedBandLineWidth; }
  void SetFixedBandLineWidth(Integer value);
  Integer IndentDesc() const { return FIndentDesc; }
  void SetIndentDesc(Integer value);
  Integer PreviewLines() const { return FPreviewLines; }
  void SetPreviewLines(Integer value);
  Integer MaxRowLineCount() const { return FMaxRowLineCount; }
  void SetMaxRowLineCount(Integer value);
  Integer RowSeparatorLineWidth() const { return FRowSeparatorLineWidth; }
  void SetRowSeparatorLineWidth(Integer value);
  Integer WaitForExpandNodeTime() const { return FWaitForExpandNodeTime; }
  void SetWaitForExpandNodeTime(Integer value) { FWaitForExpandNodeTime = value; }
  bool AutoExpandOnSearch() const { return FAutoExpandOnSearch; }
  void SetAutoExpandOnSearch(bool value) { FAutoExpandOnSearch = value; }
  bool DblClkExpanding() const { return FDblClkExpanding; }
  void SetDblClkExpanding(bool value) { FDblClkExpanding = value; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  TdxLookAndFeel LookAndFeel() const { return FLookAndFeel; }
  void SetLookAndFeel(TdxLookAndFeel value);
  bool ShowBands() const { return FShowBands; }
  void SetShowBands(bool value) { SetLayoutFlag(FShowBands, value); }
  bool ShowGrid() const { return FShowGrid; }
  void SetShowGrid(bool value) { SetLayoutFlag(FShowGrid, value); }
  bool ShowHeader() const { return FShowHeader; }
  void SetShowHeader(bool value) { SetLayoutFlag(FShowHeader, value); }
  bool ShowPreviewGrid() const { return FShowPreviewGrid; }
  void SetShowPreviewGrid(bool value) { SetLayoutFlag(FShowPreviewGrid, value); }
  bool ShowRowFooter() const { return FShowRowFooter; }
  void SetShowRowFooter(bool value) { SetLayoutFlag(FShowRowFooter, value); }
  bool ShowNewItemRow() const { return FShowNewItemRow; }
  void SetShowNewItemRow(bool value);
  bool ShowIndicator() const { return FShowIndicator; }
  void SetShowIndicator(bool value) { SetLayoutFlag(FShowIndicator, value); }
  bool ShowFooter() const { return FShowFooter; }
  void SetShowFooter(bool value) { SetLayoutFlag(FShowFooter, value); }
  bool ShowHiddenInCustomizeBox() const { return FShowHiddenInCustomizeBox; }
  void SetShowHiddenInCustomizeBox(bool value) { FShowHiddenInCustomizeBox = value; }
  bool SimpleCustomizeBox() const { return FSimpleCustomizeBox; }
  void SetSimpleCustomizeBox(bool value) { FSimpleCustomizeBox = value; }
  bool HideFocusRect() const { return FHideFocusRect; }
  void SetHideFocusRect(bool value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);

  // Colours: setting one repaints.
  TColor ArrowsColor() const { return FArrowsColor; }
  void SetArrowsColor(TColor value) { SetPaintColor(FArrowsColor, value); }
  TColor AutoSearchColor() const { return FAutoSearchColor; }
  void SetAutoSearchColor(TColor value) { SetPaintColor(FAutoSearchColor, value); }
  TColor AutoSearchTextColor() const { return FAutoSearchTextColor; }
  void SetAutoSearchTextColor(TColor value) { SetPaintColor(FAutoSearchTextColor, value); }
  TColor BandColor() const { return FBandColor; }
  void SetBandColor(TColor value) { SetPaintColor(FBandColor, value); }
  TColor FixedBandLineColor() const { return FFixedBandLineColor; }
  void SetFixedBandLineColor(TColor value) { SetPaintColor(FFixedBandLineColor, value); }
  TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor value) { SetPaintColor(FGridLineColor, value); }
  TColor GroupNodeColor() const { return FGroupNodeColor; }
  void SetGroupNodeColor(TColor value) { SetPaintColor(FGroupNodeColor, value); }
  TColor GroupNodeTextColor() const { return FGroupNodeTextColor; }
  void SetGroupNodeTextColor(TColor value) { SetPaintColor(FGroupNodeTextColor, value); }
  TColor HeaderColor() const { return FHeaderColor; }
  void SetHeaderColor(TColor value) { SetPaintColor(FHeaderColor, value); }
  TColor HideSelectionColor() const { return FHideSelectionColor; }
  void SetHideSelectionColor(TColor value) { SetPaintColor(FHideSelectionColor, value); }
  TColor HideSelectionTextColor() const { return FHideSelectionTextColor; }
  void SetHideSelectionTextColor(TColor value) { SetPaintColor(FHideSelectionTextColor, value); }
  TColor HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(TColor value) { SetPaintColor(FHighlightColor, value); }
  TColor HighlightTextColor() const { return FHighlightTextColor; }
  void SetHighlightTextColor(TColor value) { SetPaintColor(FHighlightTextColor, value); }
  TColor RowFooterColor() const { return FRowFooterColor; }
  void SetRowFooterColor(TColor value) { SetPaintColor(FRowFooterColor, value); }
  TColor RowFooterTextColor() const { return FRowFooterTextColor; }
  void SetRowFooterTextColor(TColor value) { SetPaintColor(FRowFooterTextColor, value); }
  // Fonts of the band and header panels and of the preview text.
  TFont* BandFont() const { return FBandFont; }
  void SetBandFont(TFont* value) { FBandFont->Assign(value); }
  TFont* HeaderFont() const { return FHeaderFont; }
  void SetHeaderFont(TFont* value) { FHeaderFont->Assign(value); }
  TFont* PreviewFont() const { return FPreviewFont; }
  void SetPreviewFont(TFont* value) { FPreviewFont->Assign(value); }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* value);
  // The window with the keyboard focus is the tree's or one of its descendants.
  bool IsFocusInside();

  // Painting, the window procedure and the end of mouse modes.
  void WndProc(TMessage& message) override;
  // Ends whatever mouse mode the state holds (sizing, pressing, dragging).
  void CancelMode();
  // The drop arrows at the drop point (screen coordinates) and the sizing
  // line of the sizing state at the sizing position: each drawn so that a
  // second call takes it away again.
  void DrawDropArrows(bool hideDragImage);
  void DrawSizingLine();
  // The nesting pair around anything that moves pixels while feedback shows.
  void HideDragFeedback();
  void ShowDragFeedback();
  Integer DragFeedbackLock() const { return FDragFeedbackLock; }
  TPoint DropPoint() const { return FDropPoint; }
  void SetDropPoint(TPoint value) { FDropPoint = value; }
  bool ArrowsShown() const { return FArrowsShown; }
  // x of a vertical sizing line, y of a horizontal one.
  Integer SizingPos() const { return FSizingPos; }
  void SetSizingPos(Integer value) { FSizingPos = value; }
  // The work bitmap of the paint that runs; nullptr outside a paint.
  TBitmap* WorkBitmap() const { return FWorkBitmap; }
  // Pressed looks that painting shows.
  Integer PressedBand() const { return FPressedBand; }
  Integer PressedColumn() const { return FPressedColumn; }
  bool BandButtonDown() const { return FBandButtonDown; }
  bool HeaderButtonDown() const { return FHeaderButtonDown; }
  // Invalidate and update one area of the current layout at once (the new-item
  // row is only invalidated).
  void UpdateBands();
  void UpdateBandIndicator();
  void UpdateHeaders();
  void UpdateHeaderIndicator();
  void InvalidateNewItemRow();
  // Ends a band or header drag; accepted, the dragged item lands at the drop place.
  virtual void EndBandDrag(bool accept);
  virtual void EndColumnDrag(bool accept);
  // Header and band dragging: the item being dragged (absolute index, -1
  // none), its start, move step and drop place; the drag images.
  Integer DragBand() const { return FDragBand; }
  void SetDragBand(Integer band) { FDragBand = band; }
  Integer DragColumn() const { return FDragColumn; }
  void SetDragColumn(Integer column) { FDragColumn = column; }
  virtual void DoStartBandDragging(Integer band);
  virtual void DoStartHeaderDragging(Integer column);
  // Both read the pointer's position themselves.
  virtual void DragBandMove(TPoint point);
  virtual void DragHeaderMove(TPoint point);
  // point: the pointer in screen coordinates; out the drop arrows' point
  // (screen), (-100, -100) without arrows. drop (may be nullptr): an Integer*
  // for a band, a TdxHeaderPosInfo* for a header. draggedIndex: the band's
  // visible position or the column, -1 for an item from the customizing form.
  virtual void CalcDropPosition(TPoint& point, void* drop, bool isBand, Integer draggedIndex, Integer sourceIndex);
  // Over the customizing form the cursor tells whether the item may go there.
  virtual bool DragOverCustomizingForm(TPoint point, TCursor& cursor);
  virtual void DoDragOverBand(TPoint point, Integer band, bool& accept) {}
  virtual void DoDragOverHeader(TPoint point, Integer column, bool& accept) {}
  virtual void DoDragEndBand(TPoint point, Integer band, Integer& newIndex, bool& accept) {}
  virtual void DoDragEndHeader(TPoint point, Integer column, TdxHeaderPosInfo& pos, bool& accept) {}
  void CreateBandDragImage(Integer band);
  void CreateHeaderDragImage(Integer column);
  void CreateNodeDragImage(TdxTreeListNode* node, Integer column);
  void PrepareDropArrows(bool isBand);
  TDragImageList* DragImageList() const { return FDragImage; }
  // Starts the horizontal auto-scroll timer (id 1, 100 ms) in a direction.
  void StartHorzAutoScroll(bool left);
  void StopHorzAutoScroll();
  // One tick of the horizontal auto-scroll.
  void HorzAutoScrollStep();

  // The run-time customizing form: open (again), open now, close.
  void ColumnsCustomize();
  virtual bool IsCustomizing() { return FCustomizingForm != nullptr; }
  TForm* CustomizingForm() const { return FCustomizingForm; }
  TdxBandsListBox* CustomizingBandsList() const { return FCustomizingBandsList; }
  TdxHeadersListBox* CustomizingHeadersList() const { return FCustomizingHeadersList; }
  void EndColumnsCustomizing();
  // The node whose row holds a client point; nullptr when none does.
  TdxTreeListNode* GetNodeAt(Integer x, Integer y);
  // What lies under a client point, on a layout computed for this call.
  TdxTreeListHitInfo GetHitInfo(TPoint point);
  TdxTreeListHitCode GetHitTestAt(Integer x, Integer y);
  // A band may be sized: band sizing is on, the band allows it and band widths are not the headers'.
  bool CanSizeBand(Integer visibleBand);
  // Sorts the child lists Level steps down (-1: every list) by a column.
  virtual void SortNodes(Integer level, Integer column, bool descending);
  // Where the horizontal grid line under a row starts (x from the rows area's left).
  Integer GetRowLineIndent(TdxTreeListNode* node, Integer rowIndex);
  // The drag-over source of a drag over the tree while OnDragOver is assigned.
  TObject* DragOverSource() const { return FDragOverSource; }
  // Whether column kinds fill one-pixel cell margins (FillCellMargins).
  virtual bool HasCellMargins() { return false; }

  // Container answers.
  TColor GetEditColor() override;
  TFont* GetEditFont() override;
  String GetEditMask() override { return String(); }
  String GetEditText() override { return String(); }
  Integer GetEditMaxLength() override { return 0; }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char ch) override { return true; }
  void EditValueChanged() override { InvalidateSelection(); }
  bool IsEditColumnChanged() override { return FocusedColumn() != FEditedColumn; }
  bool IsFlatLookAndFeel() override { return FLookAndFeel == lfFlat; }
  bool IsImmediateEditor() override { return (FOptions & tloImmediateEditor) != 0; }
  bool IsTabsNavigation() override;
  Integer GetEditBorderStyle() override { return FShowGrid ? dxebsNone : dxebsSingle; }
  bool IsHideFocusRect() override { return (FOptions & tloHideFocusRect) != 0; }
  bool IsShowButtonAlways() override { return (FOptionsEx & tlxShowButtonAlways) != 0; }

  // Hooks a derived tree replaces (declaration order of the seam).
  virtual bool IsScrollByColumns() { return true; }
  virtual void NodeAdded(TdxTreeListNode* node);
  virtual void LayoutChanged() {}
  virtual bool IsDblClickMode() { return true; }
  virtual bool NodeHasChildren(TdxTreeListNode* node) { return node->Count() > 0; }
  virtual void ClearColumnCache() {}
  virtual void ClearNodeIndexCache();
  virtual void ClearNodeHeights();
  virtual void DoCollapsed(TdxTreeListNode* node);
  virtual void DoEdited(TdxTreeListNode* node);
  virtual void DoExpanded(TdxTreeListNode* node);
  virtual void DoCollapsing(TdxTreeListNode* node, bool& allow);
  virtual void DoEditing(TdxTreeListNode* node, bool& allow);
  virtual void DoExpanding(TdxTreeListNode* node, bool& allow);
  virtual void ApplyBandBestFit(Integer band) {}
  virtual void ApplyColumnBestFit(Integer column) {}
  virtual void DoChangeColumn(TdxTreeListNode* node, Integer column);
  virtual void DoChangeLeftCoord();
  virtual void DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node);
  virtual void DeletingNode(TdxTreeListNode* node, TdxTreeListNode* prior, bool relayout, bool isLast,
                            TdxTreeListNode* next);
  virtual void DeleteNodeColumnText(TdxTreeListNode* node, Integer columnIndex);
  virtual void LayoutCalculated() {}
  virtual void MakeColumnLayout() {}
  virtual void MakeColumnCache() {}
  virtual void UpdateNodeIndexCache();
  virtual bool FocusNode(TdxTreeListNode* node);
  virtual bool IsShowButtonAlways(Integer x, Integer y, bool deflt) { return IsShowButtonAlways(); }
  virtual void NodeChanged(TdxTreeListNode* node, bool relayout);
  virtual bool CanFocusNode() { return true; }
  virtual TdxTreeListNode* CreateNode() = 0;
  virtual Integer GetNodeImageIndex(TdxTreeListNode* node) = 0;
  virtual Integer GetNodeSelectedIndex(TdxTreeListNode* node) = 0;
  virtual Integer GetNodeStateIndex(TdxTreeListNode* node) = 0;
  virtual Variant GetNodeValue(TdxTreeListNode* node, Integer column) = 0;
  virtual String GetNodeString(TdxTreeListNode* node, Integer column) = 0;
  virtual Variant GetNodeSortValue(TdxTreeListNode* node, Integer column) { return Variant(String()); }
  // The sort values of a run of nodes of one list by a column, read where the nodes
  // keep them, for a sort of the list; a value left svUnread is asked of GetNodeSortValue.
  virtual void GetNodeSortValues(TdxTreeListNode* const* nodes, size_t count, Integer column, TdxSortValue* values);
  virtual void SetFocusedNodeAndColumn(TdxTreeListNode* node, Integer column, bool makeVisible);
  virtual void SetFocusedRowIndex(Integer index);
  virtual void SetNodeImageIndex(TdxTreeListNode* node, Integer value) = 0;
  virtual void SetNodeSelectedIndex(TdxTreeListNode* node, Integer value) = 0;
  virtual void SetNodeStateIndex(TdxTreeListNode* node, Integer value) = 0;
  virtual void SetNodeString(TdxTreeListNode* node, Integer column, const String& text) = 0;
  virtual void SetNodeValue(TdxTreeListNode* node, Integer column, const Variant& value) = 0;
  virtual void ChangeTopVisibleNode(TdxTreeListNode* node);
  virtual Integer GetGroupPanelHeight() { return 0; }
  virtual TAlignment GetBandAlignment(Integer band) { return taLeftJustify; }
  virtual Integer GetBandCount() { return 0; }
  virtual Integer GetAbsoluteBandIndex(Integer visibleBand) { return visibleBand; }
  virtual String GetBandCaption(Integer band) { return String(); }
  virtual Integer GetBandWidth(Integer band) { return 0; }
  virtual TAlignment GetVisibleBandAlignment(Integer visibleBand) { return taLeftJustify; }
  virtual Integer GetVisibleBandCount() { return 0; }
  virtual Integer GetLeftFixedBandIndex() { return -1; }
  virtual Integer GetRightFixedBandIndex() { return -1; }
  virtual Integer GetVisibleBandMinWidth(Integer visibleBand) { return 0; }
  virtual Integer GetVisibleBandWidth(Integer visibleBand) { return 0; }
  virtual String GetVisibleBandCaption(Integer visibleBand) { return String(); }
  virtual Integer GetGroupIndentWidth() { return 0; }
  virtual Integer GetVisibleBandIndex(Integer band) { return band; }
  virtual bool GetVisibleBandOnlyOwnColumns(Integer visibleBand) { return false; }
  virtual Integer GetColumnCount() { return 0; }
  virtual Integer GetColumnAt(Integer visibleBand, Integer row, Integer col) { return -1; }
  virtual TAlignment GetHeaderAlignment(Integer column) { return taLeftJustify; }
  virtual Integer GetColumnBandIndex(Integer column) { return 0; }
  virtual Integer GetAbsoluteColumnIndex(Integer visibleColumn);
  virtual Integer GetRowColumnCount(Integer visibleBand, Integer row) { return 0; }
  virtual Integer GetColumnColIndex(Integer column) { return 0; }
  virtual Integer GetHeaderMaxLineCount(Integer column) { return 1; }
  virtual Integer GetColumnMinWidth(Integer column) { return 0; }
  virtual Integer GetBandRowCount(Integer visibleBand) { return 0; }
  virtual Integer GetColumnRowIndex(Integer column) { return 0; }
  virtual TdxTreeListColumnSort GetColumnSorted(Integer column) { return csNone; }
  virtual bool GetColumnTabStop(Integer column) { return true; }
  virtual String GetHeaderCaption(Integer column) { return String(); }
  virtual String GetCellHeaderText(Integer column) { return GetHeaderCaption(column); }
  virtual Integer GetColumnWidth(Integer column) { return 0; }
  virtual TColor GetColumnColor(Integer column) { return Color(); }
  virtual TFont* GetColumnFont(Integer column) { return Font(); }
  virtual bool HasColumnFont(Integer column) { return false; }
  virtual bool HasHeaderGlyph(Integer column) { return false; }
  virtual TAlignment GetCellAlignment(TdxTreeListNode* node, Integer column) { return taLeftJustify; }
  virtual String GetCellText(TdxTreeListNode* node, Integer column) { return String(); }
  virtual String GetCellHintText(TdxTreeListNode* node, Integer column) { return String(); }
  virtual bool IsColumnMultiLine(Integer column) { return false; }
  virtual bool IsNewItemRowActive() { return true; }
  virtual Integer GetGrIndicatorWidth() { return 12; }
  virtual Integer GetColumnRowHeight(TCanvas* canvas, Integer column);
  virtual String GetPreviewText(TdxTreeListNode* node) { return String(); }
  virtual Integer GetIndicatorImage(TdxTreeListNode* node, bool selected) { return 0; }
  // Wrapped lines of a node's cells; lineHeight may be raised by CalcRowLineHeight.
  virtual Integer CalcNodeLineCount(TdxTreeListNode* node, Integer& lineHeight);
  // Answers a cell's line count itself (True) or leaves it to the tree's font.
  virtual bool CalcRowLineHeight(TdxTreeListNode* node, Integer column, const String& text, Integer boundsWidth,
                                 Integer textHeight, Integer maxLineCount, bool inflateFlag, bool gridFlag,
                                 Integer& lineCount, Integer& lineHeight) {
    return false;
  }
  virtual Integer GetMaxColumnRowHeight(TCanvas* canvas);
  virtual Integer GetPreviewLineCount(TdxTreeListNode* node);
  virtual Integer GetRowSeparatorLineWidth() { return FRowSeparatorLineWidth < 1 ? 1 : FRowSeparatorLineWidth; }
  virtual void AutoHeaderPanelRowCount() {}
  virtual bool IsGroupNode(TdxTreeListNode* node) { return false; }
  virtual TAlignment GetFooterCellAlignment(TdxTreeListNode* node, Integer column, Integer index) {
    return GetCellAlignment(node, column);
  }
  virtual String GetRowFooterText(TdxTreeListNode* node, Integer column, Integer index) { return String(); }
  virtual bool IsExistFooterCell(Integer column) { return false; }
  virtual bool IsExistRowFooter(TdxTreeListNode* node, Integer column, Integer footerIndex) { return false; }
  virtual bool HasRowFooterAtLevel(Integer level) { return false; }
  virtual bool IsAnsiSort() { return (FOptionsEx & tlxAnsiSort) != 0; }
  virtual bool IsAutoCalcPreviewLines() { return (FOptionsEx & tlxAutoCalcPreviewLines) != 0; }
  virtual bool IsAutoHeaderPanelHeight() { return (FOptionsEx & tlxAutoHeaderPanelHeight) != 0; }
  virtual bool IsAutoSearch() { return (FOptionsEx & tlxAutoSearch) != 0; }
  virtual bool IsAutoSort() { return (FOptions & tloAutoSort) != 0; }
  virtual bool IsExtraOption() { return (FOptionsEx & tlxExtraOption) != 0; }
  virtual bool IsAutoWidth() { return (FOptions & tloAutoWidth) != 0; }
  virtual bool IsBandHeaderWidth() { return (FOptionsEx & tlxBandHeaderWidth) != 0; }
  virtual bool IsCaseInsensitive() { return (FOptions & tloCaseInsensitive) != 0; }
  virtual bool IsCellMultiSelect() { return (FOptionsEx & tlxCellMultiSelect) != 0; }
  virtual bool IsDragCollapse() { return (FOptionsEx & tlxDragCollapse) != 0; }
  virtual bool IsDrawEndEllipsis() { return (FOptions & tloDrawEndEllipsis) != 0; }
  virtual bool IsDragExpand() { return (FOptionsEx & tlxDragExpand) != 0; }
  virtual bool IsDragScroll() { return (FOptionsEx & tlxDragScroll) != 0; }
  virtual bool IsEditing() { return (FOptions & tloEditing) != 0; }
  virtual bool IsEnterShowEditor() { return (FOptionsEx & tlxEnterShowEditor) != 0; }
  virtual bool IsEnterThrough() {
    return (FOptionsEx & tlxEnterThrough) != 0 && (FOptionsEx & tlxEnterShowEditor) != 0;
  }
  virtual bool IsExtCustomizing() { return (FOptions & tloExtCustomizing) != 0; }
  virtual bool IsExtMultiSelect() { return (FOptions & tloExtMultiSelect) != 0; }
  virtual bool IsHorzThrough() { return (FOptionsEx & tlxHorzThrough) != 0; }
  virtual bool HasHorzScrollBar() { return FScrollBars == ssHorizontal || FScrollBars == ssBoth; }
  virtual bool IsMouseScroll();
  virtual bool IsMultiSelect() { return (FOptions & tloMultiSelect) != 0; }
  virtual bool IsMultiSort() { return (FOptionsEx & tlxMultiSort) != 0; }
  virtual bool IsNewItemRowFocused() { return FNewItemRowFocused; }
  virtual bool CanNewItemRow() { return FShowNewItemRow && !FRoots.empty(); }
  virtual bool IsRowAutoHeight() { return (FOptionsEx & tlxRowAutoHeight) != 0 && FMaxRowLineCount != 0; }
  virtual bool IsRowSelect() { return (FOptions & tloRowSelect) != 0; }
  virtual bool IsShowHourGlass() { return (FOptionsEx & tlxShowHourGlass) != 0; }
  virtual bool IsShowRowFooter() { return FShowRowFooter; }
  virtual bool IsShowPreview() { return (FOptions & tloPreview) != 0 && FPreviewLines != 0; }
  virtual bool UseCachedNodeHeight() { return true; }
  virtual bool IsTabThrough() { return (FOptions & tloTabThrough) != 0; }
  virtual bool IsVertThrough() { return (FOptionsEx & tlxVertThrough) != 0; }
  virtual bool KeepScrollBars() { return false; }
  virtual bool HasVertScrollBar() { return FScrollBars == ssVertical || FScrollBars == ssBoth; }
  virtual bool IsUseBitmap() { return (FOptionsEx & tlxUseBitmap) != 0; }
  virtual bool IsBandButtonClicking() { return (FOptionsEx & tlxBandButtonClicking) != 0; }
  virtual bool IsFullSizing() { return (FOptionsEx & tlxFullSizing) != 0; }
  virtual bool IsBandPanelSizing() { return (FOptionsEx & tlxBandPanelSizing) != 0; }
  virtual bool CanBandSizing(Integer visibleBand) { return true; }
  // Whether the width arithmetic may size the item (the item's own Sizing).
  virtual bool GetBandSizing(Integer visibleBand) { return true; }
  virtual bool GetColumnSizing(Integer column) { return true; }
  virtual bool IsBandHeaderSizing() { return IsBandHeaderWidth() && !FShowBands; }
  virtual bool IsHeaderButtonClicking() { return (FOptionsEx & tlxHeaderButtonClicking) != 0; }
  virtual bool IsFullSizingHeaders() { return (FOptionsEx & tlxFullSizing) != 0; }
  virtual bool IsHeaderPanelSizing() { return (FOptionsEx & tlxHeaderPanelSizing) != 0; }
  virtual bool CanColumnSizing(Integer column) { return true; }
  virtual bool CanHeaderSizing(Integer column) { return (FOptions & tloColumnSizing) != 0 && CanColumnSizing(column); }
  virtual bool IsRowSizing() { return (FOptionsEx & tlxRowSizing) != 0; }
  virtual void SetBandRowCount(Integer value) {}
  virtual void SetVisibleBandWidth(Integer visibleBand, Integer width) {}
  virtual void SetHeaderPanelRowCount(Integer value) {}
  virtual void SetColumnWidth(Integer column, Integer width) {}
  virtual void ScaleHiddenBandWidths(Integer num, Integer den) {}
  virtual void ScaleHiddenColumnWidths(Integer visibleBand, Integer num, Integer den) {}
  virtual void DoBandButtonClick() {}
  virtual void DoBandClick(Integer band) {}
  virtual void DoChangedColumnsWidth() {}
  virtual void DoHeaderButtonClick() {}
  virtual void DoHeaderClick(Integer column) {}
  virtual Integer GetBandMaxRowCount() { return 5; }
  virtual Integer GetBandRowCountValue() { return 1; }
  virtual Integer GetHeaderPanelMaxRowCount() { return 4; }
  virtual Integer GetHeaderPanelRowCountValue() { return 1; }
  virtual Integer GetHeaderMinRowCount() { return 1; }
  virtual String GetNodeDragText(TdxTreeListNode* node, Integer column) { return GetCellText(node, column); }
  virtual void MoveBand(Integer fromVisible, Integer toVisible) {}
  virtual bool CanBandDragging(Integer visibleBand) { return (FOptionsEx & tlxBandMoving) != 0; }
  virtual bool IsBandDisableCustomizing(Integer band) { return false; }
  virtual void HideBand(Integer band) {}
  virtual bool IsBandHidden(Integer band) { return false; }
  virtual void ShowBand(Integer band, Integer visiblePosition) {}
  virtual bool CanHeaderDragging(Integer column) { return (FOptions & tloColumnMoving) != 0; }
  virtual Integer GetDragNodeImageWidth() { return 100; }
  virtual bool IsColumnDisableCustomizing(Integer column) { return false; }
  virtual void MoveColumnHeader(Integer column, Integer visibleBand, Integer row, Integer col) {}
  virtual void HideColumnHeader(Integer column) {}
  virtual bool IsColumnHiddenForCustomizing(Integer column) { return false; }
  virtual bool IsColumnInLayout(Integer column) { return true; }
  virtual void ShowColumnHeader(Integer visibleBand, Integer row, Integer column, Integer col) {}
  virtual void DoBeginDragNode(TdxTreeListNode* node);
  virtual Integer GetVisibleRowCount() { return FVisibleRowCount; }
  // Range 0 .. display rows - 1 (0 .. 0 when all fit), page the fully visible rows, position the top index.
  virtual void GetVScrollInfo(Integer& min, Integer& max, Integer& page, Integer& pos);
  virtual void CalcVisibleRowCounts();
  virtual void UpdateScrollBars();
  virtual TRect GetRowsRect();
  virtual bool IsLastVisibleNode(TdxTreeListNode* node) { return node && node == LastVisibleNode(); }
  virtual bool IsFirstNode(TdxTreeListNode* node) { return node && node == GetFirstNode(); }
  virtual bool CanShowEditor();
  // The text editor is the default editor of a tree without columns; it comes with the editors.
  virtual TdxInplaceEdit* CreateEditor(Integer visibleColumn) { return nullptr; }
  virtual TdxInplaceEdit* FindEditor(Integer visibleColumn) { return FInplaceEdit; }
  virtual void GetEditingText(String& text);
  virtual void SetEditingText(const String& text);
  virtual void CheckEditing(bool& allow) {}
  virtual void AppendNode() {}
  virtual void AssignEditValue(TdxTreeListNode* node, Integer column, const String& text) { DoEdited(node); }
  virtual bool CanRangeSelect() { return true; }
  virtual bool CanNodeSelected(TdxTreeListNode* node);
  virtual void ClearSelection();
  virtual Integer CompareWithAnchor(TdxTreeListNode* node);
  virtual Integer UpdateSelection();
  virtual void DoSelectedCountChange();
  virtual Integer GetSelectedCount() { return 0; }
  virtual TdxTreeListNode* GetSelectedItem(Integer index) { return nullptr; }
  virtual void InvalidateSelection();
  virtual bool IsNodeSelected(TdxTreeListNode* node) { return false; }
  virtual void SetNodeSelected(TdxTreeListNode* node, bool value) { DoSelectedCountChange(); }
  virtual void SelectNodes(TdxTreeListNode* node1, TdxTreeListNode* node2);
  virtual void SetSelectionAnchor(TdxTreeListNode* node) { FSelectionAnchor = node; }
  virtual void ClearSorting() {}
  virtual Integer CompareNodesTieBreak(TdxTreeListNode* node1, TdxTreeListNode* node2) {
    return ComparePointers(node1, node2);
  }
  // CompareNodesTieBreak's order for a run of nodes as numbers, each of a kind
  // (TdxTieKind): nodes whose numbers are of one kind break ties in the order of
  // their numbers, equal numbers keeping the nodes' order. A tree that replaces
  // CompareNodesTieBreak replaces this as well.
  virtual void GetNodeTieKeys(TdxTreeListNode* const* nodes, size_t count, std::uint64_t* keys, Byte* kinds);
  virtual Integer GetSortedColumnCount() { return 0; }
  virtual bool IsSortedColumnDesc(Integer index) { return false; }
  virtual Integer GetSortedColumnIndex(Integer index) { return index; }
  virtual bool GetMultiSort(Integer column) { return IsMultiSort(); }
  virtual bool IsCustomDrawBand() { return false; }
  virtual bool IsCustomDrawCell(TdxTreeListNode* node, Integer column) { return false; }
  virtual bool IsCustomDrawFooter(TdxTreeListNode* node, Integer column, Integer footerIndex) { return false; }
  virtual bool IsCustomDrawColumnHeader(Integer column) { return false; }
  virtual bool IsCustomDrawPreview() { return false; }
  virtual bool IsGetLevelColor() { return false; }
  virtual TColor GetGridLineColor() { return FGridLineColor == clNone ? clBtnShadow : FGridLineColor; }
  virtual void BeginDataAccess(TdxTreeListNode* node) {}
  virtual void EndDataAccess(TdxTreeListNode* node) {}
  virtual TBitmap* GetHeaderGlyph(Integer column) { return nullptr; }
  virtual void DoCustomDrawBand(Integer visibleBand, TCanvas* canvas, const TRect& rect, String& text, TColor& color,
                                TFont* font, TAlignment& alignment, bool& done) {}
  virtual void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node, Integer column,
                                bool selected, bool focused, bool newItemRow, String& text, TColor& color, TFont* font,
                                TAlignment& alignment, bool& done) {}
  virtual void DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node, Integer column,
                                  Integer footerIndex, String& text, TColor& color, TFont* font, TAlignment& alignment,
                                  bool& done) {}
  virtual void DoCustomDrawColumnHeader(Integer column, TCanvas* canvas, const TRect& rect, String& text,
                                        TColor& color, TFont* font, TAlignment& alignment,
                                        TdxTreeListColumnSort& sorted, bool& done) {}
  virtual void DoCustomDrawPreview(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node, bool selected,
                                   String& text, TColor& color, TColor& textColor, TFont* font, bool& done) {}
  virtual void DoGetLevelColor(Integer level, TColor& color) {}
  // One cell: kind 0 a row's cell, 1 a footer or row-footer cell, 2 a cell
  // of the new-item row, 3 a group row (column 0).
  virtual void DrawCell(TCanvas* canvas, const TRect& rect, TBitmap* bitmap, TdxTreeListNode* node, Integer column,
                        Integer footerIndex, bool selected, bool focused, TColor color, HBRUSH brush, bool multiLine,
                        Integer kind, bool leftMost, bool rightMost);
  virtual void DrawPreview(TCanvas* canvas, const TRect& rect, TBitmap* bitmap, TdxTreeListNode* node, TColor color,
                           TColor textColor, HBRUSH brush, bool selected);

  // Layout pass; the parts that need a window come with the painting code.
  virtual void CalcMetrics();

  // Where the tree's nodes point when it expands, scrolls or repaints.
  void MakeNodeVisible(TdxTreeListNode* node);
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }
  bool IsClearing() const { return FClearing; }
  bool IsCacheFrozen() const { return FCacheFrozen; }
  bool IsSearching() const { return FSearching; }
  void SetSearching(bool value) { FSearching = value; }

  TTLExpandedEvent OnCollapsed;
  TTLExpandingEvent OnCollapsing;
  TTLExpandedEvent OnExpanded;
  TTLExpandingEvent OnExpanding;
  TTLExpandedEvent OnDeletion;
  TTLExpandedEvent OnEdited;
  TTLExpandingEvent OnEditing;
  TTLExpandedEvent OnBeginDragNode;
  TTLCanNodeSelectedEvent OnCanNodeSelected;
  TTLChangeColumnEvent OnChangeColumn;
  TNotifyEvent OnChangeLeftCoord;
  TTLChangeNodeEvent OnChangeNode;
  TTLExpandedEvent OnChangeTopVisibleNode;
  TdxTLCompareEvent OnCompare;
  TMethodEvent<void(TObject* Sender, TColor& Color)> OnGetEditColor;
  TNotifyEvent OnEndColumnsCustomizing;
  TNotifyEvent OnSelectedCountChange;

protected:
  // First step of every tree destructor: marks the tree destroying and
  // forgets the edited cell.
  void PrepareDestroy();
  void Notification(TComponent* component, TOperation operation) override;
  void CreateParams(TCreateParams& params) override;
  void SetLayoutFlag(bool& flag, bool value);
  void SetImageList(TCustomImageList*& field, TChangeLink* link, TCustomImageList* value);
  void ImageListChange(TObject* sender);
  void SetPaintColor(TColor& field, TColor value);
  void FontChanged(TObject* sender);
  // The absolute index of the focused column; -1 when no column is focused.
  Integer FocusedAbsoluteColumn();
  void EndSearch() { EndIncrementalSearch(); }
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoExit() override;
  void CreateWnd() override;
  void Loaded() override;
  // False drops the key.
  virtual bool CanProcessKey(Word key, TShiftState shift) { return true; }
  // Visible column index of the first tab stop at or after start (the count when none), or
  // at or before it going back (-1 when none).
  Integer FindTabStop(Integer start, bool forward);
  void PageMove(Integer direction);
  void MoveFocus(Integer direction, TShiftState shift);
  // True when the move stayed within the focused row's band.
  bool MoveInBand(bool up);
  void TabToPrevRow();
  void TabToNextRow();

  // Mouse input.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // The modal panning run of a middle press: scrolls towards the pointer until ended.
  void MouseScroll();
  // Set around a header click: Shift with multiple sorting adds a column, Ctrl clears one.
  virtual void SetHeaderClickFlags(bool sortAdding, bool sortCtrl) {}
  // Node drag and drop: the tree as the source of a node and as a drop target.
  void DoStartDrag(TDragObject*& dragObject) override;
  void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
  void DoEndDrag(TObject* target, int x, int y) override;
  // The picture of the dragged node while a node drag runs.
  TDragImageList* GetDragImages() override { return FState == tlsNodeDragging ? FDragImage : nullptr; }

public:
  // -1 while a drag scrolls up, 1 down, 0 when it does not scroll.
  Integer DragScrollDirection() const { return FDragScrollRunning ? (FDragScrollUp ? -1 : 1) : 0; }

protected:

private:
  // Sizing and pressed header modes of a left press; True when the press ends there.
  bool StartHeaderMode(const TdxTreeListHitInfo& hit, bool dbl, Integer x, Integer y);
  void PressNewItemRow(TMouseButton button, const TdxTreeListHitInfo& hit, bool hadFocus);
  bool PressNode(TMouseButton button, TShiftState shift, const TdxTreeListHitInfo& hit, bool hadFocus, Integer x,
                 Integer y);
  void SelectWithModifiers(bool ctrl, bool withShift);
  void StartEditTimer();
  Integer ClampSizingPos(Integer x, Integer y);
  void MoveNodePressed(Integer x, Integer y);
  void FocusOnly(TdxTreeListNode* node);
  void StopPressScroll();
  void PressScrollTick();
  void ReleaseMouse(TMouseButton button, TShiftState shift, Integer x, Integer y);
  void StartDragScroll(bool up);
  void StopAutoScroll();
  void DragScrollTick();
  void CommitSizing(Integer x, Integer y);
  void HandleKey(Word& key, TShiftState shift);
  void HandleCtrlKey(Word key);
  void HandlePlainKey(Word key, TShiftState shift);
  void SearchKey(Word key, TShiftState shift);
  // Left and Right as tree navigation.
  void TreeKey(bool left);
  void TabForward();
  void TabBack();
  // Scrolls the scrollable bands so that left..right shows, its left edge first.
  void ScrollIntoView(Integer left, Integer right);

protected:

  TdxNodeList FRoots;
  Integer FLockUpdate = 0;
  Integer FSelectionLock = 0;
  Integer FSavedSelectedCount = 0;
  TdxTreeListNode* FFocusedNode = nullptr;
  TdxTreeListNode* FSelectionAnchor = nullptr;
  TdxTreeListNode* FTopNode = nullptr;
  TdxTreeListNode* FHotNode = nullptr;
  TdxTreeListNode* FDragNode = nullptr;
  TdxTreeListNode* FRangeSelectNode = nullptr;  // held while a range selection runs
  TdxInplaceEdit* FInplaceEdit = nullptr;
  TdxTreeListNode* FEditedNode = nullptr;
  Integer FFocusedColumn = -1;
  Integer FEditedColumn = -1;
  Integer FFocusedAbsoluteIndex = -1;
  Integer FLeftCoord = 0;
  TdxTreeListMetrics FMetrics;
  Integer FDefaultRowHeight = 18;
  bool FRowHeightAssigned = false;
  TScrollStyle FScrollBars = ssBoth;
  bool FGridMode = false;
  bool FRootIndent = true;
  Integer FVisibleRowCount = 1;
  Integer FFullVisibleRowCount = 1;
  bool FNewItemRowFocused = false;
  bool FNewItemRowClicked = false;
  Word FOptions = tloDefault;
  Cardinal FOptionsEx = tlxDefault;
  TdxTreeListState FState = tlsNormal;
  bool FCacheFrozen = false;
  bool FClearing = false;
  bool FSearching = false;
  Integer FSearchColumn = -1;
  // Raised while a search step moves the focus, so that the move keeps the search.
  Integer FSearchDepth = 0;
  // Shift with the arrows extends a selection.
  bool FRangeSelecting = false;
  // The last press: what it hit, where, the node it pressed and the one focused before it.
  TdxTreeListHitInfo FDownHitInfo;
  TPoint FDownPos{};
  Integer FSizingStart = 0;
  TdxTreeListNode* FPressedNode = nullptr;
  TdxTreeListNode* FPrevFocusedNode = nullptr;
  bool FModifierSelecting = false;
  bool FDeselectOnUp = false;
  bool FEditTimerRunning = false;
  bool FPressScrollRunning = false;
  bool FPressScrollUp = false;
  bool FDragScrollRunning = false;
  bool FDragScrollUp = false;

  // Node-index cache: the display list (each listed node keeps its index in
  // it) and the valid flag.
  TdxNodeList FDisplayList;
  bool FCacheValid = false;
  // The places of a long list of roots in the order of their nodes' addresses, as
  // last found; a sort of the roots carries it along. Any order of all the places
  // indexes the roots right: this one reads their memory forward.
  TdxPlaceList FRootsAddressOrder;
  // The scratch lists of the last long sort (about 100 bytes a node of the longest
  // list it sorted: keys, ties, texts' places and the records it ordered), kept for
  // the next: fresh, a million rows' would fault in tens of megabytes at every sort.
  struct TSortScratch;
  struct TSortScratchFree {
    void operator()(TSortScratch* scratch) const;
  };
  std::unique_ptr<TSortScratch, TSortScratchFree> FSortScratch;
  // The roots as they were when last indexed as the display list, kept while the
  // index is cleared: when no node was made or freed since and the roots are the
  // same, every root still keeps its index.
  TdxNodeList FIndexedRoots;
  std::uint64_t FIndexedRootsAt = 0;
  bool FDisplayFlat = false;
  // Nodes alive, and nodes made or freed so far.
  size_t FNodeCount = 0;
  std::uint64_t FNodeChanges = 0;
  // Some node keeps a height: clearing them has to visit every node.
  bool FHeightsCached = false;

  Integer FCustomizingRowCount = 11;
  Integer FFixedBandLineWidth = 2;
  Integer FIndentDesc = 20;
  Integer FPreviewLines = 2;
  Integer FMaxRowLineCount = -1;
  Integer FRowSeparatorLineWidth = 1;
  Integer FWaitForExpandNodeTime = 500;
  bool FAutoExpandOnSearch = true;
  bool FDblClkExpanding = true;
  TdxLookAndFeel FLookAndFeel = lfStandard;
  TBorderStyle FBorderStyle = bsSingle;
  bool FShowBands = false;
  bool FShowGrid = false;
  bool FShowHeader = true;
  bool FShowPreviewGrid = true;
  bool FShowRowFooter = false;
  bool FShowNewItemRow = false;
  bool FShowIndicator = false;
  bool FShowFooter = false;
  bool FShowHiddenInCustomizeBox = false;
  bool FSimpleCustomizeBox = false;
  bool FHideFocusRect = true;
  bool FHideSelection = true;
  // Drawing values fixed at construction.
  bool FShowExpandButtons = true;
  bool FShowTreeLines = true;
  bool FShowRootLevel = true;
  Integer FTreeLineStyle = 1;
  // Customizing form memory.
  Integer FCustomizingLastBandIndex = -1;
  Integer FCustomizingLastHeaderIndex = -1;
  Integer FCustomizingLeft = -1000;
  Integer FCustomizingTop = -1000;
  TColor FArrowsColor = 0x0000FF00;
  TColor FAutoSearchColor = clNone;
  TColor FAutoSearchTextColor = clNone;
  TColor FBandColor = clBtnFace;
  TColor FFixedBandLineColor = clWindowFrame;
  TColor FGridLineColor = clNone;
  TColor FGroupNodeColor = clBtnFace;
  TColor FGroupNodeTextColor = clNone;
  TColor FHeaderColor = clBtnFace;
  TColor FHideSelectionColor = clBtnFace;
  TColor FHideSelectionTextColor = clBtnText;
  TColor FHighlightColor = clHighlight;
  TColor FHighlightTextColor = clHighlightText;
  TColor FRowFooterColor = cl3DLight;
  TColor FRowFooterTextColor = clWindowText;
  TColor FTreeLineColor = clGrayText;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  TChangeLink* FImagesLink = nullptr;
  TChangeLink* FStateImagesLink = nullptr;
  TFont* FBandFont = nullptr;
  TFont* FHeaderFont = nullptr;
  TFont* FPreviewFont = nullptr;
  bool FAdjustingFonts = false;

  void Dispatch(TMessage& message) override;
  // Writes a scroll bar's range, page and position when one of them changed.
  void SetScrollBarInfo(int bar, Integer min, Integer max, Integer page, Integer pos);
  virtual void WriteScrollBar(int bar, const SCROLLINFO& info);
  TPoint FLastHitPoint{};

  // Painting and feedback.
  void Paint() override;
  // The group panel of a derived grid (nothing here).
  virtual void DrawGroupPanel(TCanvas* canvas, const TRect& rect, HBRUSH brush) {}
  // Drag and customizing state.
  Integer FDragBand = -1;
  Integer FDragColumn = -1;
  Byte FDropTargetFlag = 0;
  TForm* FCustomizingForm = nullptr;
  TdxBandsListBox* FCustomizingBandsList = nullptr;
  TdxHeadersListBox* FCustomizingHeadersList = nullptr;
  // The customizing form's handlers and the lists refreshed at each layout pass.
  void CustomizingFormActivate(TObject* sender);
  void CustomizingFormClose(TObject* sender, TCloseAction& action);
  void RefreshCustomizingLists();
  // The end of a band or header drag's moves and of its drop.
  void BeginItemDrag(bool isBand, Integer item);
  // Takes the drag's feedback away; True with the item and pointer when a drop is to be applied.
  bool FinishItemDrag(bool isBand, bool accept, Integer& item, TPoint& screen);
  void DragMoveStep(bool isBand);
  void AddDragImage(TBitmap* bitmap);
  void FreeDragImage();

  // What one paint shares between its steps: the view info, the canvas and
  // the brushes made once for the whole paint.
  struct TPaintContext {
    TCanvas* Canvas = nullptr;
    HDC DC = nullptr;
    TdxTreeListViewInfo Info;
    HBRUSH BandBrush = nullptr, HeaderBrush = nullptr, GroupNodeBrush = nullptr, ColorBrush = nullptr;
    HBRUSH BtnShadowBrush = nullptr;  // the system's, never deleted
    HBRUSH HighlightBrush = nullptr, TreeLineBrush = nullptr, HideSelectionBrush = nullptr;
    HBRUSH RowFooterBrush = nullptr, FixedBandLineBrush = nullptr;
    HBRUSH LevelBrush = nullptr;  // made on demand
    // One entry per header cell of the view info: the column's colour and
    // its brush, made only when the colour differs from Color.
    struct ColumnColor {
      TColor Color = 0;
      HBRUSH Brush = nullptr;
    };
    std::vector<ColumnColor> ColumnColors;
    // The brush tree lines are drawn with during the rows' first pass.
    HBRUSH LineBrush = nullptr;
    // The clip a step switched on (BeginClip) and the one it replaced.
    bool ClipActive = false;
    bool HadClip = false;
    HRGN SavedClip = nullptr;
    // Grid lines, two points each, drawn in one batch.
    std::vector<TPoint> Segments;
  };
  // The context of the paint that runs; nullptr outside a paint.
  TPaintContext* FPaint = nullptr;
  TBitmap* FWorkBitmap = nullptr;
  TFont* FSpareFont = nullptr;
  TObject* FDragOverSource = nullptr;
  // The text an incremental search has matched in the focused cell.
  String FSearchText;
  bool FBandPressedDown = false;
  bool FColumnPressedDown = false;
  Integer FDragFeedbackLock = 0;
  TPoint FDropPoint{};
  TRect FArrowsRect{};
  bool FArrowsShown = false;
  // Arrows taken away by HideDragFeedback, to come back with ShowDragFeedback.
  bool FArrowsHidden = false;
  Integer FSizingPos = 0;
  Integer FPressedBand = -1;
  Integer FPressedColumn = -1;
  bool FBandButtonDown = false;
  bool FHeaderButtonDown = false;
  // The drag image of a header or band drag and of a node drag.
  TDragImageList* FDragImage = nullptr;
  TDragImageList* FNodeDragImage = nullptr;

private:
  friend class TdxTreeListNode;
  // The steps of one paint, in the order they run.
  void DrawGroupPanelArea();
  void DrawBands();
  void DrawHeaders();
  void DrawNewItemRow();
  void DrawIndicator();
  void DrawFooter();
  void DrawNodes();
  // Helpers of the steps.
  // Runs step for every row of the paint, top down, inside the row's data access.
  void ForEachPaintRow(const std::function<void(TdxTreeListRowInfo&, Integer, Integer)>& step);
  // A band or header button: a custom-draw event may draw it itself or give
  // the colour it is filled with; else draw paints it with the brush.
  void CustomDrawButton(const TRect& rect, const TRect& clip, TColor baseColor, HBRUSH& brush,
                        const std::function<void(TColor& color, bool& done)>& event,
                        const std::function<void()>& draw);
  void BeginClip(const TRect& rect);
  void EndClip();
  void AddGridSegment(Integer x1, Integer y1, Integer x2, Integer y2);
  void DrawGridSegments(TColor color);
  void DrawTreeLine(Integer x1, Integer y1, Integer x2, Integer y2);
  TRect GetRowAreaRect(Integer left, Integer top, Integer bottom);
  HBRUSH GetLevelBrush(Integer level, TColor& color);
  void ChooseRowColors(TdxTreeListNode* node, bool selected, bool focusInside, bool isGroup, bool hasChildren,
                       Integer level, Integer cellIndex, TColor& backColor, TColor& textColor, HBRUSH& brush);
  void DrawFocusFrame(const TRect& rect, bool focusInside);
  void DrawSearchMark(HDC dc, const TRect& rect, const String& text, TAlignment alignment, TColor back,
                      bool leftMost, bool rightMost);
  void WithButtonClip(const TRect& rect, const TRect& clip, const std::function<void()>& event);
  void UsePaintFont(TFont* font);
  void CollectDisplayOrder(TdxTreeListNode* node, TdxNodeList& out);
  // The display order of a long list of roots that show no children; false for any other.
  bool IndexFlatRoots();
  // FRootsAddressOrder for the roots as they are: found again when their count
  // changed or a sample of it no longer goes forward through memory.
  const TdxPlaceList& RootsAddressOrder();
  // Empties the display list; the roots it indexed are kept for IndexFlatRoots.
  void DropDisplayList();
  // After a change of the tree that builds no cache (under the update lock, or
  // while loading): a cache built before it no longer holds, and goes.
  void ForgetStaleNodeIndexCache();
  TdxTreeListNode* WalkToVisibleIndex(Integer index);
};

// ---------------------------------------------------------------------------
// A node that keeps one string per column (by absolute column index) and
// three image indexes.
class TdxTreeListTextNode : public TdxTreeListNode {
  DECLARE_CLASS(TdxTreeListTextNode, TdxTreeListNode)
  explicit TdxTreeListTextNode(TCustomdxTreeList* owner);

  Integer FImageIndex = 0;
  Integer FSelectedIndex = -1;
  Integer FStateIndex = -1;
  // Entries beyond the end read as empty strings.
  std::vector<String> FStrings;
};

// ---------------------------------------------------------------------------
// One column: a named component, a child of its control in form descriptions.
class TdxTreeListColumn : public TComponent {
  DECLARE_CLASS(TdxTreeListColumn, TComponent)
  explicit TdxTreeListColumn(TComponent* owner);
  ~TdxTreeListColumn() override;

  // Bits of the assigned-properties mask.
  static constexpr Integer cpAlignment = 1;
  static constexpr Integer cpCaption = 2;
  static constexpr Integer cpReadOnly = 4;
  static constexpr Integer cpWidth = 8;
  static constexpr Integer cpColor = 16;
  static constexpr Integer cpFont = 32;

  TCustomdxTreeListControl* TreeList() const { return FTreeList; }
  void SetTreeList(TCustomdxTreeListControl* value);
  Integer AssignedValues() const { return FAssignedValues; }

  TAlignment Alignment();
  void SetAlignment(TAlignment value);
  String Caption();
  void SetCaption(const String& value);
  bool ReadOnly();
  void SetReadOnly(bool value);
  Integer Width();
  void SetWidth(Integer value);
  TColor Color();
  void SetColor(TColor value);
  // Follows the control's font until it is set or changed through the object.
  TFont* Font();
  void SetFont(TFont* value);
  bool FontAssigned() const { return (FAssignedValues & cpFont) != 0; }
  Integer MinWidth() const { return FMinWidth; }
  void SetMinWidth(Integer value);
  bool DisableCaption() const { return FDisableCaption; }
  void SetDisableCaption(bool value);
  bool DisableCustomizing() const { return FDisableCustomizing; }
  void SetDisableCustomizing(bool value);
  bool DisableDragging() const { return FDisableDragging; }
  void SetDisableDragging(bool value) { FDisableDragging = value; }
  bool DisableEditor() const { return FDisableEditor; }
  void SetDisableEditor(bool value) { FDisableEditor = value; }
  TAlignment HeaderAlignment() const { return FHeaderAlignment; }
  void SetHeaderAlignment(TAlignment value);
  Integer HeaderMaxLineCount() const { return FHeaderMaxLineCount; }
  void SetHeaderMaxLineCount(Integer value);
  bool Sizing() const { return FSizing; }
  void SetSizing(bool value);
  TdxTreeListColumnSort Sorted() const { return FSorted; }
  void SetSorted(TdxTreeListColumnSort value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value) { FTabStop = value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  Integer BandIndex() const { return FBandIndex; }
  void SetBandIndex(Integer value);
  Integer RowIndex() const;
  void SetRowIndex(Integer value);
  Integer StoredRowIndex() const { return FStoredRowIndex; }
  Integer ColIndex() const;
  void SetColIndex(Integer value);
  Integer LoadedSortOrder() const { return FLoadedSortOrder; }
  // Created on first read; setting nullptr frees it.
  TBitmap* HeaderGlyph();
  void SetHeaderGlyph(TBitmap* value);
  bool HasHeaderGlyph() const { return FHeaderGlyph != nullptr; }
  TdxTLCustomDrawCell OnCustomDrawCell;
  TdxTLCustomDrawHeader OnCustomDrawColumnHeader;
  // Position among the sorted columns of the control; -1 when not sorted.
  Integer GetSortedOrder() const;

  void Changed(bool allItems);
  void Assign(TPersistent* source) override;
  void SetName(const String& newName) override;
  TComponent* GetParentComponent() override;
  bool HasParent() override { return true; }
  void SetParentComponent(TComponent* value) override;
  void ReadState(TReader* reader) override;
  TMethodEvent<void(TdxTreeListColumn*)> OnNameChanged;

  // Virtual operations.
  virtual bool HasCustomDrawCell() { return OnCustomDrawCell.Assigned(); }
  virtual void DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected, bool focused,
                                bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                                bool& done) {
    OnCustomDrawCell(this, canvas, rect, node, this, selected, focused, newItemRow, text, color, font, alignment,
                     done);
  }
  virtual Integer GetIndex() const;
  virtual void SetIndex(Integer value);
  virtual bool CanEditing() { return !FDisableEditor; }
  virtual bool IsMultiLine() { return false; }
  virtual bool IsShowButtonAlways(Integer x, Integer y, bool deflt) { return false; }
  virtual TAlignment GetDefaultAlignment() { return taLeftJustify; }
  virtual String GetDefaultCaption() { return String(); }
  virtual bool GetDefaultReadOnly() { return false; }
  virtual Integer GetDefaultWidth() { return 100; }
  virtual String GetCellDisplayText(TdxTreeListNode* node, const String& valueText) { return valueText; }
  virtual Integer GetMinRowHeight(TCanvas* canvas) { return 0; }
  virtual Integer GetTextWidth(TCanvas* canvas, const String& text) { return canvas->TextWidth(text); }
  virtual void RestoreDefaults();
  // The class of the in-place editor the control creates for this column's cells.
  virtual TClass GetEditorClass();

protected:
  void DefineProperties(TFiler* filer) override;

private:
  friend class TCustomdxTreeListControl;
  friend class TdxTreeListBand;
  friend class TdxTreeListBands;
  void SetRowIndexDirect(Integer value) { FRowIndex = FStoredRowIndex = value; }
  bool IsCaptionStored();
  bool IsReadOnlyStored();
  bool IsColorStored();
  TColor DefaultColor();
  TFont* ControlFont();
  void FontObjectChanged(TObject* sender);
  // Copies the control's font without marking the font assigned.
  void CopyControlFont();
  TFont* FFont = nullptr;
  TBitmap* FHeaderGlyph = nullptr;
  TColor FColor = clWindow;
  bool FCopyingFont = false;

  TCustomdxTreeListControl* FTreeList = nullptr;
  Integer FAssignedValues = 0;
  TAlignment FAlignment = taLeftJustify;
  String FCaption;
  bool FReadOnly = false;
  Integer FWidth = 100;
  Integer FMinWidth = 20;
  bool FDisableCaption = false;
  bool FDisableCustomizing = false;
  bool FDisableDragging = false;
  bool FDisableEditor = false;
  TAlignment FHeaderAlignment = taLeftJustify;
  Integer FHeaderMaxLineCount = 1;
  bool FSizing = true;
  TdxTreeListColumnSort FSorted = csNone;
  bool FTabStop = true;
  bool FVisible = true;
  Integer FBandIndex = 0;
  Integer FRowIndex = 0;
  Integer FStoredRowIndex = 0;
  Integer FLoadedSortOrder = -1;
};

// ---------------------------------------------------------------------------
// Bands: the top level of the header layout.
class TdxTreeListBand : public TCollectionItem {
  DECLARE_CLASS(TdxTreeListBand, TCollectionItem)
  explicit TdxTreeListBand(TCollection* collection);
  ~TdxTreeListBand() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  String Caption() const { return FCaption; }
  void SetCaption(const String& value);
  bool DisableCustomizing() const { return FDisableCustomizing; }
  void SetDisableCustomizing(bool value);
  bool DisableDragging() const { return FDisableDragging; }
  void SetDisableDragging(bool value) { FDisableDragging = value; }
  TdxGridBandFixed Fixed() const { return FFixed; }
  void SetFixed(TdxGridBandFixed value);
  Integer MinWidth() const { return FMinWidth; }
  void SetMinWidth(Integer value);
  bool OnlyOwnColumns() const { return FOnlyOwnColumns; }
  void SetOnlyOwnColumns(bool value) { FOnlyOwnColumns = value; }
  bool Sizing() const { return FSizing; }
  void SetSizing(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);

  void Assign(TPersistent* source) override;
  void SetIndex(Integer value) override;
  virtual void RestoreDefaults();

  TCustomdxTreeListControl* GetTreeList() const;
  Integer VisibleIndex() const;
  Integer GetRowColumnCount(Integer row) const;
  TdxTreeListColumn* GetRowColumn(Integer row, Integer col) const;
  Integer RowCount() const;

private:
  friend class TdxTreeListBands;
  TAlignment FAlignment = taCenter;
  String FCaption;
  bool FDisableCustomizing = false;
  bool FDisableDragging = false;
  TdxGridBandFixed FFixed = bfNone;
  Integer FMinWidth = 30;
  bool FOnlyOwnColumns = false;
  bool FSizing = true;
  bool FVisible = true;
  Integer FWidth = 250;
};

class TdxTreeListBands : public TCollection {
  DECLARE_CLASS(TdxTreeListBands, TCollection)
  TdxTreeListBands(TClass itemClass, TCustomdxTreeListControl* treeList);

  TdxTreeListBand* Add() { return static_cast<TdxTreeListBand*>(TCollection::Add()); }
  TdxTreeListBand* Items(Integer index) const { return static_cast<TdxTreeListBand*>(TCollection::Items(index)); }
  TdxTreeListBand* operator[](Integer index) const { return Items(index); }
  Integer GetAbsoluteIndex(Integer visibleIndex) const;
  Integer GetVisibleIndex(Integer absoluteIndex) const;
  Integer VisibleCount() const;
  TdxTreeListBand* VisibleItems(Integer visibleIndex) const;
  TCustomdxTreeListControl* TreeList() const { return FTreeList; }

protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* item) override;

private:
  friend class TCustomdxTreeListControl;
  // Puts at most one left-fixed band first and one right-fixed band last.
  void CheckFixedBands();
  bool CacheUsable() const;
  TCustomdxTreeListControl* FTreeList;
};

// ---------------------------------------------------------------------------
// The tree list that owns columns and bands and keeps text in its nodes.
class TCustomdxTreeListControl : public TCustomdxTreeList {
  DECLARE_CLASS(TCustomdxTreeListControl, TCustomdxTreeList)
  explicit TCustomdxTreeListControl(TComponent* owner);
  ~TCustomdxTreeListControl() override;

  // Columns.
  Integer ColumnCount() const { return static_cast<Integer>(FColumns.size()); }
  TdxTreeListColumn* Columns(Integer index) const;
  TdxTreeListColumn* VisibleColumns(Integer index) const;
  Integer VisibleColumnCount() const;
  TdxTreeListColumn* ColumnByName(const String& name) const;
  TdxTreeListColumn* CreateColumn(TClass columnClass, TComponent* owner = nullptr);
  template <class C = TdxTreeListColumn>
  C* CreateColumnOf(TComponent* owner = nullptr) {
    return static_cast<C*>(CreateColumn(C::StaticClass(), owner));
  }

  // Bands and header rows.
  TdxTreeListBands* Bands() const { return FBands; }
  void SetBands(TdxTreeListBands* value);
  Integer BandMaxRowCount() const { return FBandMaxRowCount; }
  void SetBandMaxRowCount(Integer value);
  Integer BandRowCount() const { return FBandRowCount; }
  void SetBandRowCount(Integer value) override;
  bool DefaultLayout() const { return FDefaultLayout; }
  void SetDefaultLayout(bool value);
  Integer HeaderMinRowCount() const { return FHeaderMinRowCount; }
  void SetHeaderMinRowCount(Integer value);
  Integer HeaderPanelMaxRowCount() const { return FHeaderPanelMaxRowCount; }
  void SetHeaderPanelMaxRowCount(Integer value);
  Integer HeaderPanelRowCount() const { return FHeaderPanelRowCount; }
  void SetHeaderPanelRowCount(Integer value) override;

  // Editors: one per editor class, created on first use.
  TdxInplaceEdit* CreateEditor(Integer visibleColumn) override;
  TdxInplaceEdit* FindEditor(Integer visibleColumn) override;
  Integer EditorCount() const { return static_cast<Integer>(FEditors.size()); }

  // Header actions.
  bool IsColumnInLayoutOf(TdxTreeListColumn* column) const;
  void ApplyBestFit(TdxTreeListColumn* column);
  // Every column whose width was not set takes its default width again.
  void RestoreColumnsDefaults();

  // Sorted columns, in priority order.
  Integer SortedColumnCount() const { return static_cast<Integer>(FSortedColumns.size()); }
  TdxTreeListColumn* SortedColumns(Integer index) const;
  void BeginSorting() { FSortingLock++; }
  void EndSorting();
  bool IsSortingLocked() const { return FSortingLock > 0; }
  bool SortAdding() const { return FSortAdding; }
  bool SortCtrl() const { return FSortCtrl; }

  // Added virtual operations.
  virtual void ColumnMoved(Integer fromIndex, Integer toIndex);
  virtual void ResetAutoHeaderPanelHeight();
  virtual void BandsChanged();
  virtual void ColumnChanged(TdxTreeListColumn* column);
  virtual void HeaderRowsChanged();
  virtual bool CanColumnClick(TdxTreeListColumn* column);
  virtual void DoColumnClick(TdxTreeListColumn* column);
  virtual void BeforeColumnSorted(TdxTreeListColumn* column) {}
  virtual void ColumnSortedChanged(TdxTreeListColumn* column);
  virtual void RemoveColumn(TdxTreeListColumn* column);
  virtual void AssignColumns(TCustomdxTreeListControl* source);
  virtual void DestroyColumns();
  virtual void SortingChanged();

  void Dispatch(TMessage& message) override;

  // Streaming.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, Integer order) override;
  void Loaded() override;

  // Text nodes.
  TdxTreeListNode* CreateNode() override;
  Integer GetNodeImageIndex(TdxTreeListNode* node) override;
  Integer GetNodeSelectedIndex(TdxTreeListNode* node) override;
  Integer GetNodeStateIndex(TdxTreeListNode* node) override;
  Variant GetNodeValue(TdxTreeListNode* node, Integer column) override;
  String GetNodeString(TdxTreeListNode* node, Integer column) override;
  void SetNodeImageIndex(TdxTreeListNode* node, Integer value) override;
  void SetNodeSelectedIndex(TdxTreeListNode* node, Integer value) override;
  void SetNodeStateIndex(TdxTreeListNode* node, Integer value) override;
  void SetNodeString(TdxTreeListNode* node, Integer column, const String& text) override;
  void SetNodeValue(TdxTreeListNode* node, Integer column, const Variant& value) override;

  // Answers for the core.
  bool CanEditModify() override;
  // The edited cell's text; the editor's text goes back into the cell.
  String GetEditText() override;
  void AssignEditValue(TdxTreeListNode* node, Integer column, const String& text) override;
  void DoEditing(TdxTreeListNode* node, bool& allow) override;
  void LayoutChanged() override;
  void ClearColumnCache() override;
  void ClearNodeIndexCache() override;
  void ClearNodeHeights() override;
  void MakeColumnLayout() override;
  void MakeColumnCache() override;
  void UpdateNodeIndexCache() override;
  bool IsShowButtonAlways(Integer x, Integer y, bool deflt) override;
  using TCustomdxTreeList::IsShowButtonAlways;
  void ApplyBandBestFit(Integer band) override;
  void ApplyColumnBestFit(Integer column) override;
  TAlignment GetBandAlignment(Integer band) override;
  Integer GetBandCount() override { return FBands->Count(); }
  Integer GetAbsoluteBandIndex(Integer visibleBand) override { return FBands->GetAbsoluteIndex(visibleBand); }
  String GetBandCaption(Integer band) override;
  Integer GetBandWidth(Integer band) override;
  TAlignment GetVisibleBandAlignment(Integer visibleBand) override;
  Integer GetVisibleBandCount() override { return FBands->VisibleCount(); }
  Integer GetLeftFixedBandIndex() override;
  Integer GetRightFixedBandIndex() override;
  Integer GetVisibleBandMinWidth(Integer visibleBand) override;
  Integer GetVisibleBandWidth(Integer visibleBand) override;
  String GetVisibleBandCaption(Integer visibleBand) override;
  Integer GetVisibleBandIndex(Integer band) override { return FBands->GetVisibleIndex(band); }
  bool GetVisibleBandOnlyOwnColumns(Integer visibleBand) override;
  Integer GetColumnCount() override { return ColumnCount(); }
  Integer GetColumnAt(Integer visibleBand, Integer row, Integer col) override;
  TAlignment GetHeaderAlignment(Integer column) override;
  Integer GetColumnBandIndex(Integer column) override;
  Integer GetAbsoluteColumnIndex(Integer visibleColumn) override;
  Integer GetRowColumnCount(Integer visibleBand, Integer row) override;
  Integer GetColumnColIndex(Integer column) override;
  Integer GetHeaderMaxLineCount(Integer column) override;
  Integer GetColumnMinWidth(Integer column) override;
  Integer GetBandRowCount(Integer visibleBand) override;
  Integer GetColumnRowIndex(Integer column) override;
  TdxTreeListColumnSort GetColumnSorted(Integer column) override;
  bool GetColumnTabStop(Integer column) override;
  String GetHeaderCaption(Integer column) override;
  String GetCellHeaderText(Integer column) override;
  Integer GetColumnWidth(Integer column) override;
  bool HasHeaderGlyph(Integer column) override;
  TColor GetColumnColor(Integer column) override;
  TFont* GetColumnFont(Integer column) override;
  bool HasColumnFont(Integer column) override;
  TAlignment GetCellAlignment(TdxTreeListNode* node, Integer column) override;
  String GetCellText(TdxTreeListNode* node, Integer column) override { return GetNodeString(node, column); }
  bool IsColumnMultiLine(Integer column) override;
  void AutoHeaderPanelRowCount() override;
  bool IsExistFooterCell(Integer column) override;
  bool IsBandHeaderWidth() override { return FDefaultLayout || TCustomdxTreeList::IsBandHeaderWidth(); }
  bool CanBandSizing(Integer visibleBand) override;
  bool CanColumnSizing(Integer column) override;
  bool GetBandSizing(Integer visibleBand) override;
  bool GetColumnSizing(Integer column) override;
  Integer GetColumnDisplayWidth(Integer column) override;
  Integer GetColumnRowHeight(TCanvas* canvas, Integer column) override;
  Integer GetMaxColumnRowHeight(TCanvas* canvas) override;
  bool CalcRowLineHeight(TdxTreeListNode* node, Integer column, const String& text, Integer boundsWidth,
                         Integer textHeight, Integer maxLineCount, bool inflateFlag, bool gridFlag, Integer& lineCount,
                         Integer& lineHeight) override;
  void SetVisibleBandWidth(Integer visibleBand, Integer width) override;
  void SetColumnWidth(Integer column, Integer width) override;
  void ScaleHiddenBandWidths(Integer num, Integer den) override;
  void ScaleHiddenColumnWidths(Integer visibleBand, Integer num, Integer den) override;
  void DoBandButtonClick() override { OnBandButtonClick(this); }
  void DoBandClick(Integer band) override;
  void DoChangedColumnsWidth() override { OnChangedColumnsWidth(this); }
  void DoHeaderButtonClick() override { OnHeaderButtonClick(this); }
  void DoHeaderClick(Integer column) override;
  void SetHeaderClickFlags(bool sortAdding, bool sortCtrl) override {
    FSortAdding = sortAdding;
    FSortCtrl = sortCtrl;
  }
  Integer GetBandMaxRowCount() override { return FBandMaxRowCount; }
  Integer GetBandRowCountValue() override { return FBandRowCount; }
  Integer GetHeaderPanelMaxRowCount() override { return FHeaderPanelMaxRowCount; }
  Integer GetHeaderPanelRowCountValue() override { return FHeaderPanelRowCount; }
  Integer GetHeaderMinRowCount() override { return FHeaderMinRowCount < 1 ? 1 : FHeaderMinRowCount; }
  String GetNodeDragText(TdxTreeListNode* node, Integer column) override;
  void MoveBand(Integer fromVisible, Integer toVisible) override;
  bool CanBandDragging(Integer visibleBand) override;
  bool IsBandDisableCustomizing(Integer band) override;
  void HideBand(Integer band) override;
  bool IsBandHidden(Integer band) override;
  void ShowBand(Integer band, Integer visiblePosition) override;
  bool CanHeaderDragging(Integer column) override;
  bool IsColumnDisableCustomizing(Integer column) override;
  void MoveColumnHeader(Integer column, Integer visibleBand, Integer row, Integer col) override;
  void HideColumnHeader(Integer column) override;
  bool IsColumnHiddenForCustomizing(Integer column) override;
  bool IsColumnInLayout(Integer column) override;
  void ShowColumnHeader(Integer visibleBand, Integer row, Integer column, Integer col) override;
  void DoStartBandDragging(Integer band) override;
  void DoStartHeaderDragging(Integer column) override;
  void DoDragOverBand(TPoint point, Integer band, bool& accept) override;
  void DoDragOverHeader(TPoint point, Integer column, bool& accept) override;
  void DoDragEndBand(TPoint point, Integer band, Integer& newIndex, bool& accept) override;
  void DoDragEndHeader(TPoint point, Integer column, TdxHeaderPosInfo& pos, bool& accept) override;
  void ClearSorting() override;
  Integer GetSortedColumnCount() override { return SortedColumnCount(); }
  bool IsSortedColumnDesc(Integer index) override;
  Integer GetSortedColumnIndex(Integer index) override;
  bool IsCustomDrawBand() override { return OnCustomDrawBand.Assigned(); }
  bool IsCustomDrawCell(TdxTreeListNode* node, Integer column) override;
  bool IsCustomDrawFooter(TdxTreeListNode* node, Integer column, Integer footerIndex) override;
  bool IsCustomDrawColumnHeader(Integer column) override;
  bool IsCustomDrawPreview() override {
    return OnCustomDrawPreview.Assigned() || OnCustomDrawPreviewCell.Assigned();
  }
  bool IsGetLevelColor() override { return OnGetLevelColor.Assigned(); }
  TBitmap* GetHeaderGlyph(Integer column) override;
  void DoCustomDrawBand(Integer visibleBand, TCanvas* canvas, const TRect& rect, String& text, TColor& color,
                        TFont* font, TAlignment& alignment, bool& done) override;
  void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node, Integer column, bool selected,
                        bool focused, bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                        bool& done) override;
  void DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node, Integer column,
                          Integer footerIndex, String& text, TColor& color, TFont* font, TAlignment& alignment,
                          bool& done) override;
  void DoCustomDrawColumnHeader(Integer column, TCanvas* canvas, const TRect& rect, String& text, TColor& color,
                                TFont* font, TAlignment& alignment, TdxTreeListColumnSort& sorted,
                                bool& done) override;
  void DoCustomDrawPreview(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node, bool selected, String& text,
                           TColor& color, TColor& textColor, TFont* font, bool& done) override;
  void DoGetLevelColor(Integer level, TColor& color) override { OnGetLevelColor(this, level, color); }

  // Events.
  TdxTLGetImageIndexEvent OnGetImageIndex;
  TdxTLGetImageIndexEvent OnGetSelectedIndex;
  TdxTLGetImageIndexEvent OnGetStateIndex;
  TdxTLHeaderClickEvent OnHeaderClick;
  TdxTLColumnClickEvent OnColumnClick;
  TdxTLColumnSortedEvent OnGetColumnSorted;
  TdxTLShowHeader OnShowHeader;
  TdxTLStartHeaderDragging OnHideHeader;
  TdxTLHeaderMoved OnHeaderMoved;
  TTLColumnMovedEvent OnColumnMoved;
  TdxTLBandEvent OnShowBand;
  TdxTLBandEvent OnHideBand;
  TdxTLBandEvent OnBandClick;
  TdxTLCanHeaderDragging OnCanHeaderDragging;
  TdxTLCanBandDragging OnCanBandDragging;
  TdxTLBandEvent OnStartBandDragging;
  TdxTLStartHeaderDragging OnStartHeaderDragging;
  TdxTLDragOverBand OnDragOverBand;
  TdxTLDragOverHeader OnDragOverHeader;
  TdxTLDragEndBand OnDragEndBand;
  TdxTLDragEndHeader OnDragEndHeader;
  TdxTLIsExistFooterCell OnIsExistFooterCell;
  TdxTLGetNodeDragText OnGetNodeDragText;
  TdxTLCalcRowLineHeight OnCalcRowLineHeight;
  TNotifyEvent OnChangedColumnsWidth;
  TNotifyEvent OnBandButtonClick;
  TNotifyEvent OnHeaderButtonClick;
  TdxTLCustomDrawBand OnCustomDrawBand;
  TdxTLCustomDrawCell OnCustomDrawCell;
  // A second cell-draw event, run before OnCustomDrawCell; not published.
  TdxTLCustomDrawCell OnCustomDrawCellEx;
  TdxTLCustomDrawHeader OnCustomDrawColumnHeader;
  TdxTLCustomDrawFooter OnCustomDrawFooter;
  TdxTLCustomDrawFooterNode OnCustomDrawFooterNode;
  TdxTLCustomDrawPreview OnCustomDrawPreview;
  TdxTLCustomDrawPreview OnCustomDrawPreviewCell;
  TdxTLGetLevelColor OnGetLevelColor;

protected:
  // Squeezes empty header rows out of every band and puts columns beyond a
  // band's used rows into its last one.
  void NormalizeHeaderRows();
  void AddColumn(TdxTreeListColumn* column);
  void RebuildSortedColumns();
  // Column changes wait while the column layout is locked; the last unlock
  // reports one change for all columns.
  void LockColumnLayout() { FColumnLayoutLock++; }
  void UnlockColumnLayout();
  // The column DestroyColumns is freeing, while its owner tells of it: a column, never a field.
  TComponent* ColumnBeingFreed() const { return FColumnBeingFreed; }
  // What a column keeps besides its settings: the row it asks for when the
  // header panel has rows enough, and its place among the sorted columns as read.
  static void SetColumnStoredRowIndex(TdxTreeListColumn* column, Integer value) { column->FStoredRowIndex = value; }
  static void SetColumnLoadedSortOrder(TdxTreeListColumn* column, Integer value) { column->FLoadedSortOrder = value; }
  void ForEachNode(TdxTreeListNode* node, const std::function<void(TdxTreeListNode*)>& proc);
  void ForEachNode(const std::function<void(TdxTreeListNode*)>& proc);
  // Header-layout caches; empty = compute by scanning.
  bool CachesUsable() const { return !FBuildingCaches && !FBandVisibleToAbsolute.empty(); }

  std::vector<TdxTreeListColumn*> FColumns;
  std::vector<TdxTreeListColumn*> FSortedColumns;
  std::vector<TdxInplaceEdit*> FEditors;
  TdxTreeListBands* FBands = nullptr;
  Integer FBandMaxRowCount = 5;
  Integer FBandRowCount = 1;
  bool FDefaultLayout = true;
  Integer FHeaderMinRowCount = 1;
  Integer FHeaderPanelMaxRowCount = 5;
  Integer FHeaderPanelRowCount = 1;
  Integer FSortingLock = 0;
  Integer FColumnLayoutLock = 0;
  bool FSortAdding = false;
  bool FSortCtrl = false;
  bool FAutoHeaderChange = false;
  bool FAllColumnsAsChildren = false;
  bool FBuildingCaches = false;
  TComponent* FColumnBeingFreed = nullptr;
  std::vector<Integer> FBandVisibleToAbsolute;
  std::vector<Integer> FBandAbsoluteToVisible;
  std::vector<std::vector<std::vector<Integer>>> FBandRows;
  std::vector<Integer> FVisibleColumnToAbsolute;
  // Display widths by absolute column, for the band area width they were computed at.
  std::vector<Integer> FColumnWidths;
  Integer FColumnWidthsArea = -1;

private:
  friend class TdxTreeListColumn;
  friend class TdxTreeListBand;
  friend class TdxTreeListBands;
  // Stores an image index of a text node unless the node already answers it.
  void SetKeptImageIndex(TdxTreeListNode* node, Integer TdxTreeListTextNode::*field,
                         Integer (TdxTreeListNode::*current)(), Integer value);
  // Moves a column to a place in a visible band, showing it when show; one update for all.
  void PlaceColumn(TdxTreeListColumn* c, Integer visibleBand, Integer row, Integer col, bool show);
  bool FInDefaultLayout = false;
};

// ---------------------------------------------------------------------------
// Published properties and events shared by the tree list and the data grid;
// the few defaults that differ come in d; options() publishes the option
// properties at their place among them.
struct TdxTreeListPublishedDefaults {
  bool HideFocusRect = true;
  bool HideSelection = true;
  bool ShowGrid = false;
  TColor HideSelectionColor = clBtnFace;
  TColor HideSelectionTextColor = clBtnText;
};

template <class T, class F>
void PublishTreeListProperties(TPublisher<T>& p, const TdxTreeListPublishedDefaults& d, F&& options) {
  using C = TCustomdxTreeListControl;
  using B = TCustomdxTreeList;
  p.Prop("Bands", &C::Bands, &C::SetBands);
  p.Prop("BandMaxRowCount", &C::BandMaxRowCount, &C::SetBandMaxRowCount).Default(5);
  p.Prop("BandRowCount", &C::BandRowCount, &C::SetBandRowCount).Default(1);
  p.Prop("DefaultLayout", &C::DefaultLayout, &C::SetDefaultLayout).Default(true);
  p.Prop("HeaderMinRowCount", &C::HeaderMinRowCount, &C::SetHeaderMinRowCount).Default(1);
  p.Prop("HeaderPanelMaxRowCount", &C::HeaderPanelMaxRowCount, &C::SetHeaderPanelMaxRowCount).Default(5);
  p.Prop("HeaderPanelRowCount", &C::HeaderPanelRowCount, &C::SetHeaderPanelRowCount)
      .Default(1)
      .Stored([](T* t) { return (static_cast<B*>(t)->OptionsEx() & tlxAutoHeaderPanelHeight) == 0; });
  p.Prop("ArrowsColor", &B::ArrowsColor, &B::SetArrowsColor).Default(TColor(0x0000FF00)).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("AutoSearchColor", &B::AutoSearchColor, &B::SetAutoSearchColor).Default(clNone).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("AutoSearchTextColor", &B::AutoSearchTextColor, &B::SetAutoSearchTextColor).Default(clNone).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("BandColor", &B::BandColor, &B::SetBandColor).Default(clBtnFace).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("FixedBandLineColor", &B::FixedBandLineColor, &B::SetFixedBandLineColor).Default(clWindowFrame).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("GridLineColor", &B::GridLineColor, &B::SetGridLineColor).Default(clNone).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("GroupNodeColor", &B::GroupNodeColor, &B::SetGroupNodeColor).Default(clBtnFace).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("GroupNodeTextColor", &B::GroupNodeTextColor, &B::SetGroupNodeTextColor).Default(clNone).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("HeaderColor", &B::HeaderColor, &B::SetHeaderColor).Default(clBtnFace).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("HideSelectionColor", &B::HideSelectionColor, &B::SetHideSelectionColor).Default(d.HideSelectionColor).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("HideSelectionTextColor", &B::HideSelectionTextColor, &B::SetHideSelectionTextColor).Default(d.HideSelectionTextColor).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("HighlightColor", &B::HighlightColor, &B::SetHighlightColor).Default(clHighlight).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("HighlightTextColor", &B::HighlightTextColor, &B::SetHighlightTextColor).Default(clHighlightText).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("RowFooterColor", &B::RowFooterColor, &B::SetRowFooterColor).Default(cl3DLight).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("RowFooterTextColor", &B::RowFooterTextColor, &B::SetRowFooterTextColor).Default(clWindowText).Idents(ColorIdentToInt, ColorIntToIdent);
  auto ownFonts = [](T* t) { return !t->ParentFont(); };
  p.Prop("BandFont", &B::BandFont, &B::SetBandFont).Stored(ownFonts);
  p.Prop("HeaderFont", &B::HeaderFont, &B::SetHeaderFont).Stored(ownFonts);
  p.Prop("PreviewFont", &B::PreviewFont, &B::SetPreviewFont).Stored(ownFonts);
  p.Prop("BorderStyle", &B::BorderStyle, &B::SetBorderStyle).Default(bsSingle);
  p.Prop("Images", &B::Images, &B::SetImages);
  p.Prop("StateImages", &B::StateImages, &B::SetStateImages);
  options();
  p.Prop("AutoExpandOnSearch", &B::AutoExpandOnSearch, &B::SetAutoExpandOnSearch).Default(true);
  p.Prop("CustomizingRowCount", &B::CustomizingRowCount, &B::SetCustomizingRowCount).Default(11);
  p.Prop("DblClkExpanding", &B::DblClkExpanding, &B::SetDblClkExpanding).Default(true);
  p.Prop("FixedBandLineWidth", &B::FixedBandLineWidth, &B::SetFixedBandLineWidth).Default(2);
  p.Prop("HideFocusRect", &B::HideFocusRect, &B::SetHideFocusRect).Default(d.HideFocusRect);
  p.Prop("HideSelection", &B::HideSelection, &B::SetHideSelection).Default(d.HideSelection);
  p.Prop("IndentDesc", &B::IndentDesc, &B::SetIndentDesc).Default(20);
  p.Prop("LookAndFeel", &B::LookAndFeel, &B::SetLookAndFeel).Default(lfStandard);
  p.Prop("MaxRowLineCount", &B::MaxRowLineCount, &B::SetMaxRowLineCount).Default(-1);
  p.Prop("PreviewLines", &B::PreviewLines, &B::SetPreviewLines).Default(2);
  p.Prop("RowSeparatorLineWidth", &B::RowSeparatorLineWidth, &B::SetRowSeparatorLineWidth).Default(1);
  p.Prop("DefaultRowHeight", &B::DefaultRowHeight, &B::SetDefaultRowHeight)
      .Stored([](T* t) { return t->IsDefaultRowHeightAssigned(); })
      .NoDefault();
  p.Prop("ScrollBars", &B::ScrollBars, &B::SetScrollBars).Default(ssBoth);
  p.Prop("ShowBands", &B::ShowBands, &B::SetShowBands).Default(false);
  p.Prop("ShowGrid", &B::ShowGrid, &B::SetShowGrid).Default(d.ShowGrid);
  p.Prop("ShowHeader", &B::ShowHeader, &B::SetShowHeader).Default(true);
  p.Prop("ShowHiddenInCustomizeBox", &B::ShowHiddenInCustomizeBox, &B::SetShowHiddenInCustomizeBox).Default(false);
  p.Prop("ShowNewItemRow", &B::ShowNewItemRow, &B::SetShowNewItemRow).Default(false);
  p.Prop("ShowPreviewGrid", &B::ShowPreviewGrid, &B::SetShowPreviewGrid).Default(true);
  p.Prop("ShowRowFooter", &B::ShowRowFooter, &B::SetShowRowFooter).Default(false);
  p.Prop("SimpleCustomizeBox", &B::SimpleCustomizeBox, &B::SetSimpleCustomizeBox).Default(false);
  p.Prop("WaitForExpandNodeTime", &B::WaitForExpandNodeTime, &B::SetWaitForExpandNodeTime).Default(500);
  p.Prop("OnBeginDragNode", &B::OnBeginDragNode, &B::OnBeginDragNode);
  p.Prop("OnCanNodeSelected", &B::OnCanNodeSelected, &B::OnCanNodeSelected);
  p.Prop("OnChangeColumn", &B::OnChangeColumn, &B::OnChangeColumn);
  p.Prop("OnChangeLeftCoord", &B::OnChangeLeftCoord, &B::OnChangeLeftCoord);
  p.Prop("OnChangeNode", &B::OnChangeNode, &B::OnChangeNode);
  p.Prop("OnChangeTopVisibleNode", &B::OnChangeTopVisibleNode, &B::OnChangeTopVisibleNode);
  p.Prop("OnCollapsed", &B::OnCollapsed, &B::OnCollapsed);
  p.Prop("OnCollapsing", &B::OnCollapsing, &B::OnCollapsing);
  p.Prop("OnCompare", &B::OnCompare, &B::OnCompare);
  p.Prop("OnDeletion", &B::OnDeletion, &B::OnDeletion);
  p.Prop("OnEdited", &B::OnEdited, &B::OnEdited);
  p.Prop("OnEditing", &B::OnEditing, &B::OnEditing);
  p.Prop("OnEndColumnsCustomizing", &B::OnEndColumnsCustomizing, &B::OnEndColumnsCustomizing);
  p.Prop("OnExpanded", &B::OnExpanded, &B::OnExpanded);
  p.Prop("OnExpanding", &B::OnExpanding, &B::OnExpanding);
  p.Prop("OnSelectedCountChange", &B::OnSelectedCountChange, &B::OnSelectedCountChange);
  p.Prop("OnBandButtonClick", &C::OnBandButtonClick, &C::OnBandButtonClick);
  p.Prop("OnBandClick", &C::OnBandClick, &C::OnBandClick);
  p.Prop("OnCalcRowLineHeight", &C::OnCalcRowLineHeight, &C::OnCalcRowLineHeight);
  p.Prop("OnCanBandDragging", &C::OnCanBandDragging, &C::OnCanBandDragging);
  p.Prop("OnCanHeaderDragging", &C::OnCanHeaderDragging, &C::OnCanHeaderDragging);
  p.Prop("OnChangedColumnsWidth", &C::OnChangedColumnsWidth, &C::OnChangedColumnsWidth);
  p.Prop("OnColumnMoved", &C::OnColumnMoved, &C::OnColumnMoved);
  p.Prop("OnCustomDrawBand", &C::OnCustomDrawBand, &C::OnCustomDrawBand);
  p.Prop("OnCustomDrawCell", &C::OnCustomDrawCell, &C::OnCustomDrawCell);
  p.Prop("OnCustomDrawColumnHeader", &C::OnCustomDrawColumnHeader, &C::OnCustomDrawColumnHeader);
  p.Prop("OnCustomDrawFooter", &C::OnCustomDrawFooter, &C::OnCustomDrawFooter);
  p.Prop("OnCustomDrawFooterNode", &C::OnCustomDrawFooterNode, &C::OnCustomDrawFooterNode);
  p.Prop("OnCustomDrawPreview", &C::OnCustomDrawPreview, &C::OnCustomDrawPreview);
  p.Prop("OnCustomDrawPreviewCell", &C::OnCustomDrawPreviewCell, &C::OnCustomDrawPreviewCell);
  p.Prop("OnDragEndBand", &C::OnDragEndBand, &C::OnDragEndBand);
  p.Prop("OnDragEndHeader", &C::OnDragEndHeader, &C::OnDragEndHeader);
  p.Prop("OnDragOverBand", &C::OnDragOverBand, &C::OnDragOverBand);
  p.Prop("OnDragOverHeader", &C::OnDragOverHeader, &C::OnDragOverHeader);
  p.Prop("OnGetLevelColor", &C::OnGetLevelColor, &C::OnGetLevelColor);
  p.Prop("OnGetNodeDragText", &C::OnGetNodeDragText, &C::OnGetNodeDragText);
  p.Prop("OnHeaderButtonClick", &C::OnHeaderButtonClick, &C::OnHeaderButtonClick);
  p.Prop("OnHeaderClick", &C::OnHeaderClick, &C::OnHeaderClick);
  p.Prop("OnHeaderMoved", &C::OnHeaderMoved, &C::OnHeaderMoved);
  p.Prop("OnHideBand", &C::OnHideBand, &C::OnHideBand);
  p.Prop("OnHideHeader", &C::OnHideHeader, &C::OnHideHeader);
  p.Prop("OnIsExistFooterCell", &C::OnIsExistFooterCell, &C::OnIsExistFooterCell);
  p.Prop("OnShowBand", &C::OnShowBand, &C::OnShowBand);
  p.Prop("OnShowHeader", &C::OnShowHeader, &C::OnShowHeader);
  p.Prop("OnStartBandDragging", &C::OnStartBandDragging, &C::OnStartBandDragging);
  p.Prop("OnStartHeaderDragging", &C::OnStartHeaderDragging, &C::OnStartHeaderDragging);
  p.Prop("OnColumnClick", &C::OnColumnClick, &C::OnColumnClick);
}

// A tree list with columns that a form description can name: the class the
// program and the tests place on forms.
class TdxTreeList : public TCustomdxTreeListControl {
  DECLARE_CLASS(TdxTreeList, TCustomdxTreeListControl)
  explicit TdxTreeList(TComponent* owner) : TCustomdxTreeListControl(owner) {}
};

// ---------------------------------------------------------------------------
// A column whose cells edit through an edit mask.
class TdxTreeListMaskColumn : public TdxTreeListColumn {
  DECLARE_CLASS(TdxTreeListMaskColumn, TdxTreeListColumn)
  explicit TdxTreeListMaskColumn(TComponent* owner) : TdxTreeListColumn(owner) {}
  String EditMask() const { return FEditMask; }
  void SetEditMask(const String& value) { FEditMask = value; }
  void Assign(TPersistent* source) override;
  TClass GetEditorClass() override;
  void RestoreDefaults() override;

private:
  String FEditMask;
};

// The mask editor of a mask column: the column's mask, else the container's.
class TdxInplaceTreeListMaskEdit : public TdxInplaceMaskEdit {
  DECLARE_CLASS(TdxInplaceTreeListMaskEdit, TdxInplaceMaskEdit)
  explicit TdxInplaceTreeListMaskEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {}
  String GetEditMask() override;
};

// ---------------------------------------------------------------------------
// The lists of the customizing form: hidden bands or hidden columns drawn as
// header buttons, sorted, each item's object its band's or column's absolute
// index. A press dragged out of the list starts the tree's band or header drag.
class TdxCustomizingListBox : public TListBox {
  DECLARE_CLASS(TdxCustomizingListBox, TListBox)
  explicit TdxCustomizingListBox(TComponent* owner);
  TCustomdxTreeList* Tree() const { return FTree; }
  void SetTree(TCustomdxTreeList* tree);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  void Dispatch(TMessage& message) override;

  virtual void StartDragging(Integer index) {}
  virtual void CancelDragging();
  virtual void DragMove() {}
  virtual void EndDragging() {}
  virtual void FillList() {}
  // Refills, keeping the first shown item and the selection (the last item
  // when the list got shorter).
  virtual void RefreshList();
  // The absolute band or column index of an item.
  Integer ItemObject(Integer index);

protected:
  void CreateParams(TCreateParams& params) override;
  void DrawItem(Integer index, TRect rect, TOwnerDrawState state) override;
  TCustomdxTreeList* FTree = nullptr;
  bool FFlat = false;
  bool FArmed = false;
  Integer FPressedIndex = -1;
  TPoint FPressedPoint{};
};

class TdxBandsListBox : public TdxCustomizingListBox {
  DECLARE_CLASS(TdxBandsListBox, TdxCustomizingListBox)
  explicit TdxBandsListBox(TComponent* owner) : TdxCustomizingListBox(owner) {}
  void StartDragging(Integer index) override;
  void DragMove() override;
  void EndDragging() override;
  void FillList() override;
};

class TdxHeadersListBox : public TdxCustomizingListBox {
  DECLARE_CLASS(TdxHeadersListBox, TdxCustomizingListBox)
  explicit TdxHeadersListBox(TComponent* owner) : TdxCustomizingListBox(owner) {}
  void StartDragging(Integer index) override;
  void DragMove() override;
  void EndDragging() override;
  void FillList() override;
};
