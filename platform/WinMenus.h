// Menus of the window system: menu handles with their items, a window's menu
// bar (drawn in its non-client area) and the modal tracking of pop-up menus.
//
// A menu is tracked in a loop of its own (TrackPopupMenu, a click on the bar,
// Alt or F10): its pop-up windows never take the activation, the owner window
// hears WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP before each pop-up
// opens, WM_MENUSELECT as the selection moves, WM_MEASUREITEM/WM_DRAWITEM
// (ODT_MENU) for owner-drawn items, WM_EXITMENULOOP, and at last WM_COMMAND
// with the chosen item's command id (sent, after the menu has closed).
#pragma once

#include "platform/WinApi.h"

inline constexpr UINT MF_INSERT = 0x0000;
inline constexpr UINT MF_CHANGE = 0x0080;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_RIGHTJUSTIFY = 0x4000;
inline constexpr UINT MFT_RADIOCHECK = 0x0200;
inline constexpr UINT MF_MOUSESELECT = 0x8000;

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

inline constexpr UINT MNC_IGNORE = 0;
inline constexpr UINT MNC_CLOSE = 1;
inline constexpr UINT MNC_EXECUTE = 2;
inline constexpr UINT MNC_SELECT = 3;

inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_TYPE = 0x0010;  // fType and dwTypeData
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_FTYPE = 0x0100;
inline constexpr UINT MFT_STRING = MF_STRING;
inline constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
inline constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
inline constexpr UINT MFT_MENUBREAK = MF_MENUBREAK;
inline constexpr UINT MFT_MENUBARBREAK = MF_MENUBARBREAK;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = MF_CHECKED;
inline constexpr UINT MFS_DEFAULT = MF_DEFAULT;

// An item described whole: unlike InsertMenu, an item with a sub-menu keeps a command id of its own.
struct MENUITEMINFO {
  UINT cbSize = sizeof(MENUITEMINFO);
  UINT fMask = 0;
  UINT fType = 0;
  UINT fState = 0;
  UINT wID = 0;
  HMENU hSubMenu = nullptr;
  ULONG_PTR dwItemData = 0;
  LPSTR dwTypeData = nullptr;
  UINT cch = 0;
};

HMENU CreateMenu();       // a menu bar
HMENU CreatePopupMenu();  // a drop-down or pop-up menu
BOOL DestroyMenu(HMENU menu);  // also its sub-menus
BOOL IsMenu(HMENU menu);
// For MF_POPUP, id is the sub-menu (the menu takes it); for MF_OWNERDRAW, text
// is the item data handed back in WM_MEASUREITEM/WM_DRAWITEM.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys a sub-menu
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps a sub-menu
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // -1 for a sub-menu
HMENU GetSubMenu(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // -1 when there is no such item
int GetMenuString(HMENU menu, UINT item, LPSTR buf, int size, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);  // previous state, or -1
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);  // -1: none
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);

// The window's own system menu, made on first use with the standard items
// (Restore, Move, Size, Minimize, Maximize, a separator, Close), so that a
// program can change it; revert drops the window's copy and answers nullptr.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// A top-level window's menu bar; the client area gives it room.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// The screen rectangle of an item of the window's menu bar or of an open pop-up.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, TRect* r);

// Shows menu at (x, y) (screen) and tracks it until an item is chosen or the
// menu is cancelled. With TPM_RETURNCMD the chosen command (0: none) is the result and
// no WM_COMMAND is sent; otherwise the result is 1 when the menu ran, 0 when it could not.
int TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const TRect* rect);
// Ends the menu being tracked, choosing nothing.
BOOL EndMenu();
// The menu window of the innermost open pop-up (for tests and tools), or nullptr.
HWND GetOpenMenuWindow();
