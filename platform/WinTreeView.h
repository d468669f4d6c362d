// The tree view window class (WC_TREEVIEW): items in a hierarchy with
// images, state images, lines and expand buttons, in-place label editing
// and custom drawing, answering the TVM_* messages and telling its parent
// through WM_NOTIFY (TVN_*, NM_*), as the original control does.
#pragma once

#include "platform/WinApi.h"

using HIMAGELIST = struct HIMAGELIST__*;
using HTREEITEM = struct _TREEITEM*;

// Registers the class once; the class library's tree view does it before its window.
void RegisterTreeViewClass();
inline constexpr LPCSTR WC_TREEVIEW = "SysTreeView32";

// Style bits share one DWORD with the general window styles, which take the high 16 bits, so these
// stay within the low 16. They combine with OR: buttons, lines and lines at the root together give
// 0x0007.
inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_EDITLABELS = 0x0008;
inline constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
inline constexpr DWORD TVS_RTLREADING = 0x0040;
inline constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
inline constexpr DWORD TVS_CHECKBOXES = 0x0100;
inline constexpr DWORD TVS_TRACKSELECT = 0x0200;
inline constexpr DWORD TVS_SINGLEEXPAND = 0x0400;
inline constexpr DWORD TVS_INFOTIP = 0x0800;
inline constexpr DWORD TVS_FULLROWSELECT = 0x1000;
inline constexpr DWORD TVS_NOSCROLL = 0x2000;
inline constexpr DWORD TVS_NONEVENHEIGHT = 0x4000;

// These four are marker values, not pointers to items, and must not be dereferenced. The cast
// through std::intptr_t sign-extends them, so they sit at the very top of the address space at
// either pointer width, away from real items. TVI_ROOT stands in for a parent; the other three
// stand in for the sibling to insert after. They are const rather than constexpr because a
// constant expression may not contain reinterpret_cast.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFD));

// Bits for TVITEM::mask, naming the fields that take part in a call. A field whose bit is clear is
// ignored whatever it holds, so setting a field without its bit has no effect.
inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_IMAGE = 0x0002;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr UINT TVIF_CHILDREN = 0x0040;
inline constexpr UINT TVIF_INTEGRAL = 0x0080;
// Set by the parent in its answer to TVN_GETDISPINFO to make the control keep the supplied values
// instead of asking again.
inline constexpr UINT TVIF_DI_SETITEM = 0x1000;

inline constexpr UINT TVIS_FOCUSED = 0x0001;
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_CUT = 0x0004;
inline constexpr UINT TVIS_DROPHILITED = 0x0008;
inline constexpr UINT TVIS_BOLD = 0x0010;
inline constexpr UINT TVIS_EXPANDED = 0x0020;
inline constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
inline constexpr UINT TVIS_EXPANDPARTIAL = 0x0080;
// Holds a number, not separate flags: the one-based overlay image index shifted left by 8. Overlay
// 2 is 0x0200, and zero means no overlay.
inline constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
// The state image index shifted left by 12, so image 3 is 0x3000. Four bits allow 1 to 15, with
// zero for no state image. TVIS_USERMASK covers the same bits, so private flags kept there would
// change the state image.
inline constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
inline constexpr UINT TVIS_USERMASK = 0xF000;

// A value for TVITEM::cChildren that leaves the parent to say, through TVN_GETDISPINFO, whether
// the item has children and so needs a button.
inline constexpr int I_CHILDRENCALLBACK = -1;

// Carries item data both ways: into the control on insert and set, out of it on get. With the
// default mask of 0 no field is selected, so callers must set the mask first. When text is read,
// pszText must point to the caller's buffer and cchTextMax give its size.
struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  // Limits which bits of state count. To clear TVIS_BOLD, put the bit here and leave it out of
  // state; bits absent from the mask keep their value.
  UINT stateMask = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
  // Item height as a multiple of the standard row height, used only with TVIF_INTEGRAL. It starts
  // at 1 because a row of zero height makes no sense.
  int iIntegral = 1;
};
using TVITEMEX = TVITEM;
using TTVItem = TVITEM;

// Where a new item goes and what it holds. hInsertAfter takes a sibling's handle or one of
// TVI_FIRST, TVI_LAST and TVI_SORT.
struct TVINSERTSTRUCT {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEM item;
};
using TTVInsertStruct = TVINSERTSTRUCT;

// Message numbers are fixed offsets from this base, and the gaps between them belong to the
// platform's numbering, so don't close them up. TVM_SETITEMHEIGHT, for example, is 0x1100 + 27 =
// 0x111B.
inline constexpr UINT TVM_FIRST = 0x1100;
inline constexpr UINT TVM_INSERTITEM = TVM_FIRST + 0;
inline constexpr UINT TVM_DELETEITEM = TVM_FIRST + 1;
inline constexpr UINT TVM_EXPAND = TVM_FIRST + 2;
inline constexpr UINT TVM_GETITEMRECT = TVM_FIRST + 4;
inline constexpr UINT TVM_GETCOUNT = TVM_FIRST + 5;
inline constexpr UINT TVM_GETINDENT = TVM_FIRST + 6;
inline constexpr UINT TVM_SETINDENT = TVM_FIRST + 7;
inline constexpr UINT TVM_GETIMAGELIST = TVM_FIRST + 8;
inline constexpr UINT TVM_SETIMAGELIST = TVM_FIRST + 9;
inline constexpr UINT TVM_GETNEXTITEM = TVM_FIRST + 10;
inline constexpr UINT TVM_SELECTITEM = TVM_FIRST + 11;
inline constexpr UINT TVM_GETITEM = TVM_FIRST + 12;
inline constexpr UINT TVM_SETITEM = TVM_FIRST + 13;
inline constexpr UINT TVM_EDITLABEL = TVM_FIRST + 14;
inline constexpr UINT TVM_GETEDITCONTROL = TVM_FIRST + 15;
inline constexpr UINT TVM_GETVISIBLECOUNT = TVM_FIRST + 16;
inline constexpr UINT TVM_HITTEST = TVM_FIRST + 17;
inline constexpr UINT TVM_CREATEDRAGIMAGE = TVM_FIRST + 18;
inline constexpr UINT TVM_SORTCHILDREN = TVM_FIRST + 19;
inline constexpr UINT TVM_ENSUREVISIBLE = TVM_FIRST + 20;
inline constexpr UINT TVM_SORTCHILDRENCB = TVM_FIRST + 21;
inline constexpr UINT TVM_ENDEDITLABELNOW = TVM_FIRST + 22;
inline constexpr UINT TVM_SETITEMHEIGHT = TVM_FIRST + 27;
inline constexpr UINT TVM_GETITEMHEIGHT = TVM_FIRST + 28;
inline constexpr UINT TVM_SETBKCOLOR = TVM_FIRST + 29;
inline constexpr UINT TVM_SETTEXTCOLOR = TVM_FIRST + 30;
inline constexpr UINT TVM_GETBKCOLOR = TVM_FIRST + 31;
inline constexpr UINT TVM_GETTEXTCOLOR = TVM_FIRST + 32;
inline constexpr UINT TVM_GETITEMSTATE = TVM_FIRST + 39;
inline constexpr UINT TVM_SETLINECOLOR = TVM_FIRST + 40;
inline constexpr UINT TVM_GETLINECOLOR = TVM_FIRST + 41;

// The action is a two-bit number with modifier flags above it. Since TVE_TOGGLE equals collapse
// and expand together, mask with TVE_ACTIONMASK and compare for equality; testing a single bit
// would take a toggle for an expand. 0x8001 masks to 1, a collapse, with the reset flag left over.
inline constexpr WPARAM TVE_COLLAPSE = 0x0001;
inline constexpr WPARAM TVE_EXPAND = 0x0002;
inline constexpr WPARAM TVE_TOGGLE = 0x0003;
inline constexpr WPARAM TVE_EXPANDPARTIAL = 0x4000;
inline constexpr WPARAM TVE_COLLAPSERESET = 0x8000;
inline constexpr WPARAM TVE_ACTIONMASK = 0x0003;

inline constexpr WPARAM TVSIL_NORMAL = 0;
inline constexpr WPARAM TVSIL_STATE = 2;

// Consecutive codes, not flags, so they can't be combined. TVM_GETNEXTITEM takes them to choose a
// relation, and TVM_SELECTITEM accepts the few that name something settable, such as TVGN_CARET.
inline constexpr WPARAM TVGN_ROOT = 0x0000;
inline constexpr WPARAM TVGN_NEXT = 0x0001;
inline constexpr WPARAM TVGN_PREVIOUS = 0x0002;
inline constexpr WPARAM TVGN_PARENT = 0x0003;
inline constexpr WPARAM TVGN_CHILD = 0x0004;
inline constexpr WPARAM TVGN_FIRSTVISIBLE = 0x0005;
inline constexpr WPARAM TVGN_NEXTVISIBLE = 0x0006;
inline constexpr WPARAM TVGN_PREVIOUSVISIBLE = 0x0007;
inline constexpr WPARAM TVGN_DROPHILITE = 0x0008;
inline constexpr WPARAM TVGN_CARET = 0x0009;
inline constexpr WPARAM TVGN_LASTVISIBLE = 0x000A;

inline constexpr UINT TVHT_NOWHERE = 0x0001;
inline constexpr UINT TVHT_ONITEMICON = 0x0002;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TVHT_ONITEMINDENT = 0x0008;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// Equals 0x0046: icon, label and state icon, but not the indent, the button or the space to the
// right. Test it with a bitwise AND, as a hit sets just one of the three.
inline constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr UINT TVHT_ABOVE = 0x0100;
inline constexpr UINT TVHT_BELOW = 0x0200;
inline constexpr UINT TVHT_TORIGHT = 0x0400;
inline constexpr UINT TVHT_TOLEFT = 0x0800;

// The caller fills pt in client coordinates; the control answers in flags and hItem, which is null
// when the point is on no item.
struct TVHITTESTINFO {
  TPoint pt;
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};
using TTVHitTestInfo = TVHITTESTINFO;

using PFNTVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
// lpfnCompare is given the lParam values of two items, not their handles, followed by the lParam
// stored here. Items therefore need an lParam that is enough to order them.
struct TVSORTCB {
  HTREEITEM hParent = nullptr;
  PFNTVCOMPARE lpfnCompare = nullptr;
  LPARAM lParam = 0;
};
using TTVSortCB = TVSORTCB;

// Notification codes count down from -400 and are held unsigned, so this is 0xFFFFFE70 and
// TVN_SELCHANGED is UINT(-402). Compare them with a UINT code to avoid signed and unsigned
// mismatches.
inline constexpr UINT TVN_FIRST = UINT(-400);
inline constexpr UINT TVN_SELCHANGING = TVN_FIRST - 1;
inline constexpr UINT TVN_SELCHANGED = TVN_FIRST - 2;
inline constexpr UINT TVN_GETDISPINFO = TVN_FIRST - 3;
inline constexpr UINT TVN_SETDISPINFO = TVN_FIRST - 4;
inline constexpr UINT TVN_ITEMEXPANDING = TVN_FIRST - 5;
inline constexpr UINT TVN_ITEMEXPANDED = TVN_FIRST - 6;
inline constexpr UINT TVN_BEGINDRAG = TVN_FIRST - 7;
inline constexpr UINT TVN_BEGINRDRAG = TVN_FIRST - 8;
inline constexpr UINT TVN_DELETEITEM = TVN_FIRST - 9;
inline constexpr UINT TVN_BEGINLABELEDIT = TVN_FIRST - 10;
inline constexpr UINT TVN_ENDLABELEDIT = TVN_FIRST - 11;
inline constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;

// How a selection came about (NMTREEVIEW::action of TVN_SELCHANG*).
inline constexpr UINT TVC_UNKNOWN = 0x0000;
inline constexpr UINT TVC_BYMOUSE = 0x0001;
inline constexpr UINT TVC_BYKEYBOARD = 0x0002;

// hdr must stay the first member: WM_NOTIFY passes a pointer to the NMHDR, which the receiver
// casts to this type once it has checked the code. The same holds for the other notification
// structures below.
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
  TPoint ptDrag;
};
using TNMTreeView = NMTREEVIEW;

struct NMTVDISPINFO {
  NMHDR hdr;
  TVITEM item;
};
using TTVDispInfo = NMTVDISPINFO;

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
using TTVKeyDown = NMTVKEYDOWN;

// The handler may overwrite clrText and clrTextBk during item pre-paint, and the control draws
// with what it finds there afterwards. iLevel is the item's depth, zero at the root.
struct NMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0;
  COLORREF clrTextBk = 0;
  int iLevel = 0;
};
using TNMTVCustomDraw = NMTVCUSTOMDRAW;
// An item pre-paint answer: draw the item without its images.
inline constexpr LRESULT TVCDRF_NOIMAGES = 0x00010000;
