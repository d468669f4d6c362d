// Helpers shared by the standard control classes' window procedures.
#pragma once

#include <map>
#include <memory>

#include "platform/WinControls.h"

namespace winctl {

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// WM_COMMAND with the control's identifier and a notification code to its parent.
void Notify(HWND h, WORD code);
DWORD Style(HWND h);
// The font a control draws with (WM_SETFONT's, else the GUI font).
HFONT FontOr(HFONT f);
int FontHeight(HFONT f);
// The brush the parent gives for a WM_CTLCOLOR* question, else the system colour's.
HBRUSH CtlColor(HWND h, UINT msg, HDC dc, int defaultColor);

// Per-window state kept beside the window, dropped at WM_NCDESTROY.
template <class T>
struct StateMap {
  std::map<HWND, std::unique_ptr<T>> map;
  T* Get(HWND h) {
    auto it = map.find(h);
    return it == map.end() ? nullptr : it->second.get();
  }
  T* Make(HWND h) { return (map[h] = std::make_unique<T>()).get(); }
  void Drop(HWND h) { map.erase(h); }
};

// A combo box's list: notifications, owner drawing and clicks go to the combo.
void SetListCombo(HWND list, HWND combo);
void ResetListHover(HWND list);
// The dropped list was clicked (accept) or left (not).
void ComboListDone(HWND combo, bool accept);
// Keys of a combo box's edit field that belong to the combo box; true when taken.
bool ComboEditKey(HWND edit, UINT msg, WPARAM wp);

}  // namespace winctl
