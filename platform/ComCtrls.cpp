/*
 * Keeps the state of a family of window controls (tabs and pages, status bar, tool bar, progress
 * and track bars, up-down buttons, column headers) and paints them. Property setters store a
 * field, then repaint or lay out again; while a form is being read, much of the layout waits for
 * Loaded. Painting and mouse handling share the same rectangle functions in most controls, so what
 * is drawn and what is hit stay together, and a change to one side has to keep that. Dispatch maps
 * the system's control messages onto the same methods the properties use. Panels and header
 * sections live in collections whose Update repaints the owning control.
 */
#include "platform/ComCtrls.h"

#include <algorithm>

#include "platform/Calendars.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/TreeView.h"

namespace {
// The brush is left solid and in this colour. Text code in the Paint methods sets it to bsClear,
// so filling through here is also what makes the brush solid again for the next fill.
void FillSolid(TCanvas* c, const TRect& r, TColor color) {
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color);
  c->FillRect(r);
}
// The rectangle comes by value because DrawEdge takes a writable one; the caller's copy stays as
// it was. The edge is drawn on the handle, past the canvas, so Refresh follows, as it does after
// the direct DrawFrameControl calls in this code.
void Edge(TCanvas* c, TRect r, UINT edge, UINT flags) {
  DrawEdge(c->Handle(), &r, edge, flags);
  c->Refresh();
}
}  // namespace

// Content height is the client height wanted, so the difference between outer and client height is
// added back. A bar 29 high with a client height of 27 has a frame of 2, and content of 44 makes
// it 46. Bars aligned to the left, right or client keep their height, because the alignment
// decides it; an empty layout (0) changes nothing, and a bar that already fits is not resized.
void FitBarHeight(TWinControl* bar, Integer contentHeight) {
  TAlign a = bar->Align();
  if (contentHeight <= 0 || (a != alTop && a != alBottom && a != alNone)) return;
  Integer frame = bar->Height() - bar->GetClientRect().Height();
  if (contentHeight + frame != bar->Height()) bar->SetHeight(contentHeight + frame);
}

// ===========================================================================
// TCustomTabControl

IMPLEMENT_CLASS(TCustomTabControl, p) {
  p.Prop("HotTrack", &TCustomTabControl::HotTrack, &TCustomTabControl::SetHotTrack).Default(false);
  p.Prop("Images", &TCustomTabControl::Images, &TCustomTabControl::SetImages);
  p.Prop("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine).Default(false);
  p.Prop("TabPosition", &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition).Default(tpTop);
  p.Prop("TabHeight", &TCustomTabControl::TabHeight, &TCustomTabControl::SetTabHeight).Default(0);
  p.Prop("TabWidth", &TCustomTabControl::TabWidth, &TCustomTabControl::SetTabWidth).Default(0);
  p.Prop("Style", &TCustomTabControl::Style, &TCustomTabControl::SetStyle).Default(tsTabs);
  p.Prop("OnChange", &TCustomTabControl::OnChange);
  p.Prop("OnChanging", &TCustomTabControl::OnChanging);
}

TCustomTabControl::TCustomTabControl(TComponent* owner) : TCustomControl(owner) {
  FControlStyle = {csAcceptsControls, csDoubleClicks, csCaptureMouse, csClickEvents};
  FWidth = 289;
  FHeight = 193;
  FTabStop = true;
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
  // One link object stands for this control at the image list. The list calls it when its pictures
  // change, which ends in ImageListChange.
  FImageChangeLink = new TChangeLink;
  FImageChangeLink->OnChange = TNotifyEvent(this, &TCustomTabControl::ImageListChange);
}

TCustomTabControl::~TCustomTabControl() {
  // The list holds a pointer to the link, so the link has to be taken out of it before it is
  // deleted.
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  delete FImageChangeLink;
}

void TCustomTabControl::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // Without these two class styles the system does not repaint the whole window at each change of
  // size. The WM_SIZE case in Dispatch invalidates through TabsChanged instead.
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Image width and height enter into TabExtent and BandThickness, so a changed list needs a new
// layout and not just a repaint.
void TCustomTabControl::ImageListChange(TObject*) { TabsChanged(); }

void TCustomTabControl::Notification(TComponent* c, TOperation op) {
  TCustomControl::Notification(c, op);
  // The list is on its way out, so only the pointer is dropped. The comparison also lets notices
  // pass that come from a list used earlier and since replaced.
  if (op == opRemove && c == FImages) {
    FImages = nullptr;
    TabsChanged();
  }
}

// The link leaves the old list before it joins the new one, so setting the same list again ends
// with the link registered. FreeNotification makes the list report its own end to Notification,
// which clears FImages; without it Paint would use a freed list.
void TCustomTabControl::SetImages(TCustomImageList* v) {
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  FImages = v;
  if (v) {
    v->RegisterChanges(FImageChangeLink);
    v->FreeNotification(this);
  }
  TabsChanged();
}

void TCustomTabControl::SetHotTrack(bool v) {
  FHotTrack = v;
  Invalidate();
}
void TCustomTabControl::SetMultiLine(bool v) {
  FMultiLine = v;
  // The first visible tab matters only to a single row that scrolls, so a change of mode starts
  // again at tab 0.
  FFirstTab = 0;
  TabsChanged();
}
void TCustomTabControl::SetTabPosition(TTabPosition v) {
  FTabPosition = v;
  TabsChanged();
}
void TCustomTabControl::SetTabHeight(Smallint v) {
  // Zero means automatic, and negative values are turned into it. For side tabs one value serves
  // twice: as the height of each tab in CalcTabs and, when at least 20, as the width of the column
  // in BandThickness.
  FTabHeight = v < 0 ? 0 : v;
  TabsChanged();
}
void TCustomTabControl::SetTabWidth(Smallint v) {
  FTabWidth = v < 0 ? 0 : v;
  TabsChanged();
}
void TCustomTabControl::SetStyle(TTabStyle v) {
  FStyle = v;
  TabsChanged();
}

// Emptying FTabRects is the mark that the layout is stale: RowCount and TabRect compare its size
// with TabCount and call CalcTabs when they differ. A change that leaves the number of tabs alone,
// such as a new caption, is noticed only because it comes through here. Realign then moves the
// children, as the display area may have changed; during loading that step is left out.
void TCustomTabControl::TabsChanged() {
  FTabRects.clear();
  if (!ComponentState().Contains(csLoading)) Realign();
  Invalidate();
}

// Height of one row of tabs (width of a column for side tabs).
Integer TCustomTabControl::BandThickness() {
  // For side tabs the band is as wide as the widest tab, since the text runs across, and never
  // under 20.
  if (Vertical()) {
    Integer w = FTabHeight;
    if (w == 0) {
      for (Integer i = 0; i < TabCount(); ++i) w = std::max(w, TabExtent(i));
    }
    return std::max<Integer>(w, 20);
  }
  if (FTabHeight > 0) return FTabHeight;
  // The automatic height leaves 6 pixels around the taller of text and image. Text 13 high gives
  // 19; with images 16 high the result is 22.
  Integer h = ScreenTextExtent(Font(), "Wg").cy + 6;
  if (FImages) h = std::max<Integer>(h, FImages->Height() + 6);
  return h;
}

// A fixed TabWidth counts only for tabs at the top or bottom. Otherwise the 12 extra pixels are
// the 6 on each side by which Paint insets the text, and an image adds its width and a gap of 3. A
// caption of 40 with an image of 16 takes 40 + 12 + 16 + 3 = 71. Change these numbers together
// with those in Paint.
Integer TCustomTabControl::TabExtent(Integer index) {
  if (FTabWidth > 0 && !Vertical()) return FTabWidth;
  Integer w = ScreenTextExtent(Font(), TabCaption(index)).cx + 12;
  if (FImages && TabImageIndex(index) >= 0) w += FImages->Width() + 3;
  return w;
}

// Lays the tabs out as if each row stood alone at the edge: the rectangles hold the place along
// the row, FTabRows the row number, and TabRect later moves them to the right band. With no tabs
// it leaves one empty row and no scrolling, so FRows is at least 1 and can be used as a divisor in
// TabRect.
void TCustomTabControl::CalcTabs() {
  Integer n = TabCount();
  FTabRects.assign(size_t(n), TRect());
  FTabRows.assign(size_t(n), 0);
  FRows = 1;
  FScrolling = false;
  if (n == 0) return;
  TRect client = GetClientRect();
  Integer band = BandThickness();
  if (Vertical()) {
    // Side tabs stack down the side, text across.
    Integer rowH = FTabHeight > 0 ? FTabHeight : ScreenTextExtent(Font(), "Wg").cy + 8;
    Integer avail = client.Height() - 4;
    Integer y = 2, col = 0;
    for (Integer i = 0; i < n; ++i) {
      // The test for y > 2 lets a tab that is taller than the whole side stay at the start of its
      // column; without it such a tab would leave an empty column behind.
      if (FMultiLine && y + rowH > avail && y > 2) {
        ++col;
        y = 2;
      }
      FTabRows[size_t(i)] = col;
      FTabRects[size_t(i)] = {0, y, band, y + rowH};
      y += rowH;
    }
    FRows = col + 1;
    return;
  }
  Integer avail = client.Width() - 4;
  Integer x = 2, row = 0;
  for (Integer i = 0; i < n; ++i) {
    Integer w = TabExtent(i);
    // Wraps before a tab that would pass the end, unless it is the first of its row. With 200
    // pixels available and tabs of 80, two tabs take 2 to 82 and 82 to 162; the third would end at
    // 242, so it starts row 1 at x = 2.
    if (FMultiLine && x + w > avail && x > 2) {
      ++row;
      x = 2;
    }
    FTabRows[size_t(i)] = row;
    FTabRects[size_t(i)] = {x, 0, x + w, band};
    x += w;
  }
  FRows = row + 1;
  if (!FMultiLine && x > avail) {
    // One row that does not fit: scrolled by FFirstTab, arrows at the end.
    FScrolling = true;
    // Tabs may have been removed since the row was last scrolled, so the index is brought back
    // into range before it is used.
    FFirstTab = std::clamp<Integer>(FFirstTab, 0, n - 1);
    // All tabs shift left until the first visible one stands at 2. With three tabs of 100 and
    // FFirstTab = 1 the shift is 100: tab 1 starts at 2, tab 0 at -98, where painting and hit
    // testing skip it by its index.
    Integer shift = FTabRects[size_t(FFirstTab)].Left - 2;
    for (auto& r : FTabRects) OffsetRect(&r, -shift, 0);
  } else {
    FFirstTab = 0;
  }
}

Integer TCustomTabControl::RowCount() {
  if (FTabRects.size() != size_t(TabCount())) CalcTabs();
  return FRows;
}

// The area inside the frame, where the pages or children go. A 289 by 193 client with one row of
// tabs 19 high at the top loses 19 + 2 there, then 4 on all sides for the frame: 4, 25, 285, 189.
// Paint adds the same 4 back to find the frame, so the two insets have to stay equal. The button
// styles have no frame and keep only a gap of 4 below tabs at the top.
TRect TCustomTabControl::DisplayRect() {
  TRect r = GetClientRect();
  if (TabCount() == 0 && FStyle == tsTabs) {
    InflateRect(&r, -4, -4);
    return r;
  }
  Integer bands = BandThickness() * RowCount();
  switch (FTabPosition) {
    // The frame starts where the tabs end, two pixels in from the edge; the chosen tab
    // reaches over its first line.
    case tpTop: r.Top += bands + 2; break;
    case tpBottom: r.Bottom -= bands + 2; break;
    case tpLeft: r.Left += bands + 2; break;
    case tpRight: r.Right -= bands + 2; break;
  }
  if (FStyle == tsTabs) InflateRect(&r, -4, -4);
  else if (FTabPosition == tpTop) r.Top += 4;
  return r;
}

// Aligned children are placed in the display area through this, so an alClient tab sheet fills the
// page and leaves the tabs uncovered.
void TCustomTabControl::AdjustClientRect(TRect& r) { r = DisplayRect(); }

// A tab's rectangle in client coordinates; the selected tab's row sits next to the display area.
TRect TCustomTabControl::TabRect(Integer index) {
  // An index without a tab gives an empty rectangle, which no point can hit.
  if (index < 0 || index >= TabCount()) return TRect();
  if (FTabRects.size() != size_t(TabCount())) CalcTabs();
  TRect r = FTabRects[size_t(index)];
  Integer band = BandThickness();
  Integer sel = SelectedTab();
  Integer selRow = sel >= 0 && sel < TabCount() ? FTabRows[size_t(sel)] : 0;
  Integer row = FTabRows[size_t(index)];
  // Rows rotate so that the selected one is innermost.
  Integer pos = (row - selRow + FRows) % FRows;  // 0 = next to the display area
  Integer outer = FRows - 1 - pos;
  TRect client = GetClientRect();
  switch (FTabPosition) {
    case tpTop: OffsetRect(&r, 0, outer * band + 2); break;
    case tpBottom: r = {r.Left, client.Bottom - (outer + 1) * band - 2, r.Right, client.Bottom - outer * band - 2}; break;
    case tpLeft: r = {outer * band + 2, r.Top, outer * band + 2 + band, r.Bottom}; break;
    case tpRight:
      r = {client.Right - (outer + 1) * band - 2, r.Top, client.Right - outer * band - 2, r.Bottom};
      break;
  }
  return r;
}

// Returns -1 where no tab is. In a scrolled row, tabs before the first visible one and tabs that
// reach into the last 36 pixels, where the arrows are, do not count; Paint leaves out the same
// ones, so a tab that is not drawn cannot be clicked.
Integer TCustomTabControl::IndexOfTabAt(Integer x, Integer y) {
  for (Integer i = 0; i < TabCount(); ++i) {
    if (FScrolling && i < FFirstTab) continue;
    TRect r = TabRect(i);
    if (FScrolling && r.Right > ClientWidth() - 36) continue;
    if (PtInRect(&r, {x, y})) return i;
  }
  return -1;
}

// The handler gets allow by reference. It starts as true, so the change goes on unless a handler
// clears it.
bool TCustomTabControl::CanChange() {
  bool allow = true;
  OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() { OnChange(this); }

// The path for clicks and keys: OnChanging may refuse, then the tab changes, then OnChange reports
// it. SelectTab by itself raises neither event, so setting the property or sending TCM_SETCURSEL
// is silent. Choosing the tab that is already selected does nothing.
void TCustomTabControl::UserSelect(Integer index) {
  if (index < 0 || index == SelectedTab()) return;
  if (!CanChange()) return;
  SelectTab(index);
  Change();
}

void TCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  if (FScrolling && !FMultiLine && !Vertical()) {
    // The two scroll arrows at the end of a row that does not fit.
    Integer w = ClientWidth();
    // Each arrow is 18 wide. In a client 200 wide, x from 164 to 181 scrolls back by one tab and x
    // from 182 on scrolls forward; the ends clamp to the first and last tab.
    if (x >= w - 36 && y < BandThickness() + 2) {
      if (x < w - 18) FFirstTab = std::max<Integer>(FFirstTab - 1, 0);
      else FFirstTab = std::min<Integer>(FFirstTab + 1, TabCount() - 1);
      // Only the rectangles are stale after scrolling. The band keeps its thickness, so the
      // children need no realigning and TabsChanged is not called.
      FTabRects.clear();
      Invalidate();
      return;
    }
  }
  Integer i = IndexOfTabAt(x, y);
  if (i >= 0) {
    // The focus moves before the selection does, so a page change finds it on the tabs and not
    // inside the page that is about to be hidden.
    if (CanFocus() && !Focused()) SetFocus();
    UserSelect(i);
  }
}

void TCustomTabControl::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!FHotTrack) return;
  Integer i = IndexOfTabAt(x, y);
  // The mouse moves far more often than it changes tabs, so a repaint is asked for only when the
  // tab under it is another one. The value -1, for no tab, is also what CM_MOUSELEAVE puts back.
  if (i != FHotTab) {
    FHotTab = i;
    Invalidate();
  }
}

void TCustomTabControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case TCM_GETITEMCOUNT: m.Result = TabCount(); return;
    case TCM_GETCURSEL: m.Result = SelectedTab(); return;
    case TCM_SETCURSEL: {
      // The answer is the tab that was selected before, so it is read before the change. An index
      // out of range changes nothing but still gets that answer.
      Integer old = SelectedTab();
      Integer i = Integer(m.WParam);
      if (i >= 0 && i < TabCount()) SelectTab(i);
      m.Result = old;
      return;
    }
    case TCM_ADJUSTRECT:
      if (m.LParam) *reinterpret_cast<TRect*>(m.LParam) = DisplayRect();
      return;
    case CM_MOUSELEAVE:
      TCustomControl::Dispatch(m);
      if (FHotTab != -1) {
        FHotTab = -1;
        Invalidate();
      }
      return;
    // Without this answer the dialog keyboard handling would use the arrow keys to move between
    // controls, and WM_KEYDOWN below would not see them.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The selected tab's focus outline comes and goes with the focus.
      TCustomControl::Dispatch(m);
      if (HandleAllocated()) Invalidate();
      return;
    case WM_KEYDOWN: {
      Integer sel = SelectedTab();
      Word key = Word(m.WParam);
      // An arrow with a tab to go to is used up here, even when OnChanging refuses the change. At
      // either end of the row, and for other keys, the message goes on to the base class.
      if ((key == VK_LEFT || key == VK_UP) && sel > 0) UserSelect(sel - 1);
      else if ((key == VK_RIGHT || key == VK_DOWN) && sel + 1 < TabCount()) UserSelect(sel + 1);
      else break;
      return;
    }
    case CM_DIALOGKEY:
      // Ctrl+Tab and Ctrl+Shift+Tab walk the tabs of the control holding the focus.
      if (m.WParam == VK_TAB && (GetKeyState(VK_CONTROL) < 0) && TabCount() > 0) {
        TCustomForm* f = GetParentForm(this);
        if (f && f->ActiveControl() && (f->ActiveControl() == this || ContainsControl(f->ActiveControl()))) {
          Integer sel = SelectedTab();
          Integer n = TabCount();
          // The walk wraps at both ends: with 4 tabs, back from tab 0 gives (0 - 1 + 4) % 4 = 3
          // and forward from tab 3 gives 0. Adding n keeps the left side of the remainder from
          // going negative at tab 0.
          Integer next = GetKeyState(VK_SHIFT) < 0 ? (sel - 1 + n) % n : (sel + 1) % n;
          UserSelect(next);
          m.Result = 1;
          return;
        }
      }
      break;
    case CM_FONTCHANGED:
    case WM_SIZE:
      // The base class handles the new size or font first; the tabs are then measured with it,
      // since text widths and wrapping depend on both.
      TCustomControl::Dispatch(m);
      TabsChanged();
      return;
    default: break;
  }
  TCustomControl::Dispatch(m);
}

namespace {
// A tab's three closed sides: light towards the top and left, shadow and dark
// shadow towards the bottom and right, corners cut by a pixel.
void DrawTabEdges(TCanvas* c, const TRect& r, TTabPosition pos) {
  Integer L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
  TColor hi = clBtnHighlight, sh = clBtnShadow, dk = cl3DDkShadow;
  // Each line is a filled strip one pixel thick, whose right and bottom coordinates are just
  // outside it. For a top tab from 2, 2 to 72, 21 the light left line covers x = 2 and y from 4 to
  // 20, leaving the corner pixels to the short strip beside it.
  auto line = [&](TColor col, TRect l) { FillSolid(c, l, col); };
  switch (pos) {
    case tpTop:
      line(hi, {L, T + 2, L + 1, B});
      line(hi, {L + 1, T + 1, L + 2, T + 2});
      line(hi, {L + 2, T, R - 2, T + 1});
      line(sh, {R - 2, T + 1, R - 1, B});
      line(dk, {R - 1, T + 2, R, B});
      break;
    case tpBottom:
      line(hi, {L, T, L + 1, B - 2});
      line(sh, {L + 2, B - 2, R - 2, B - 1});
      line(dk, {L + 2, B - 1, R - 2, B});
      line(dk, {R - 2, B - 2, R - 1, B - 1});
      line(sh, {R - 2, T, R - 1, B - 2});
      line(dk, {R - 1, T, R, B - 2});
      break;
    case tpLeft:
      line(hi, {L + 2, T, R, T + 1});
      line(hi, {L + 1, T + 1, L + 2, T + 2});
      line(hi, {L, T + 2, L + 1, B - 2});
      line(sh, {L + 2, B - 2, R, B - 1});
      line(dk, {L + 2, B - 1, R, B});
      line(dk, {L + 1, B - 2, L + 2, B - 1});
      break;
    case tpRight:
      line(hi, {L, T, R - 2, T + 1});
      line(dk, {R - 2, T + 1, R - 1, T + 2});
      line(sh, {R - 2, T + 2, R - 1, B - 2});
      line(dk, {R - 1, T + 2, R, B - 2});
      line(sh, {L, B - 2, R - 2, B - 1});
      line(dk, {L, B - 1, R - 2, B});
      break;
  }
}
}  // namespace

// Order matters: background, frame, the unselected tabs, and last the selected one, which reaches
// over its neighbours and over the frame's first line. Painted earlier, it would be cut by them.
// The layout is worked out afresh at each paint.
void TCustomTabControl::Paint() {
  TCanvas* c = Canvas();
  TRect client = ClientRect();
  FillSolid(c, client, Color());
  CalcTabs();
  TRect frame = DisplayRect();
  if (FStyle == tsTabs) {
    InflateRect(&frame, 4, 4);
    Edge(c, frame, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  Integer sel = SelectedTab();
  c->Font()->Assign(Font());
  auto drawTab = [&](Integer i) {
    TRect r = TabRect(i);
    bool selected = i == sel;
    if (FStyle != tsTabs) {
      if (selected) Edge(c, r, EDGE_SUNKEN, BF_RECT);
      else if (FStyle == tsButtons) Edge(c, r, EDGE_RAISED, BF_RECT);
    } else {
      if (selected) {
        // The chosen tab stands out by two pixels and opens into the frame.
        switch (FTabPosition) {
          // The two pixels TabRect leaves at the outer edge are used here. A tab from 2, 2 to 72,
          // 21 becomes 0, 0 to 74, 22; the frame starts at y = 21, so the extra row at the bottom
          // wipes out its edge and joins tab and page.
          case tpTop: InflateRect(&r, 2, 0); r.Top -= 2; r.Bottom += 1; break;
          case tpBottom: InflateRect(&r, 2, 0); r.Bottom += 2; r.Top -= 1; break;
          case tpLeft: InflateRect(&r, 0, 2); r.Left -= 2; r.Right += 1; break;
          case tpRight: InflateRect(&r, 0, 2); r.Right += 2; r.Left -= 1; break;
        }
      }
      FillSolid(c, r, Color());
      DrawTabEdges(c, r, FTabPosition);
    }
    TRect t = r;
    InflateRect(&t, -6, -2);
    // In the button styles the selected tab looks pressed, so its contents move by one pixel with
    // the sunken edge.
    if (selected && FStyle != tsTabs) OffsetRect(&t, 1, 1);
    Integer img = TabImageIndex(i);
    if (FImages && img >= 0 && img < FImages->Count()) {
      FImages->Draw(c, t.Left, r.Top + (r.Height() - FImages->Height()) / 2, img, Enabled());
      t.Left += FImages->Width() + 3;
    }
    c->Brush()->SetStyle(bsClear);
    // Disabled grey wins over the hot colour, and that over the normal one. It is set again for
    // each tab because all tabs share the canvas font.
    c->Font()->SetColor(!Enabled() ? TColor(clGrayText) : (FHotTrack && i == FHotTab) ? TColor(clHighlight) : Font()->Color());
    DrawCanvasText(c, TabCaption(i), t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (selected && Focused()) {
      TRect f = r;
      InflateRect(&f, -3, -3);
      c->DrawFocusRect(f);
    }
  };
  // The last 36 pixels belong to the two arrows. A tab that would reach into them is left out
  // whole and not cut off.
  Integer limit = FScrolling ? ClientWidth() - 36 : 1 << 30;
  for (Integer i = 0; i < TabCount(); ++i) {
    if (i == sel) continue;
    if (FScrolling && (i < FFirstTab || TabRect(i).Right > limit)) continue;
    drawTab(i);
  }
  if (sel >= 0 && sel < TabCount() && !(FScrolling && (sel < FFirstTab || TabRect(sel).Right > limit))) drawTab(sel);
  if (FScrolling) {
    Integer w = ClientWidth();
    Integer h = std::min<Integer>(BandThickness(), 18);
    TRect left{w - 36, 2, w - 18, 2 + h}, right{w - 18, 2, w, 2 + h};
    DrawFrameControl(c->Handle(), &left, DFC_SCROLL, DFCS_SCROLLLEFT | (FFirstTab == 0 ? DFCS_INACTIVE : 0));
    DrawFrameControl(c->Handle(), &right, DFC_SCROLL, DFCS_SCROLLRIGHT);
    c->Refresh();
  }
}

// ===========================================================================
// TTabControl

IMPLEMENT_CLASS(TTabControl, p) {
  // SetTabIndex ignores an index the list has no entry for, so Tabs has to be filled before
  // TabIndex is set.
  p.Prop("Tabs", &TTabControl::Tabs, &TTabControl::SetTabs);
  p.Prop("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex).Default(-1);
}

TTabControl::TTabControl(TComponent* owner) : TCustomTabControl(owner) {
  auto* s = new TStringList;
  // The list reports its changes itself, so editing Tabs directly, line by line, also reaches
  // TabsListChanged.
  s->OnChange = TNotifyEvent(this, &TTabControl::TabsListChanged);
  FTabs = s;
}

TTabControl::~TTabControl() { delete FTabs; }

void TTabControl::SetTabs(TStrings* v) { FTabs->Assign(v); }

// Keeps the index within the list. With 3 tabs and the last selected, deleting one moves the index
// from 2 to 1; clearing the list gives -1, and the first tab added after that is selected. No
// OnChanging or OnChange comes from here.
void TTabControl::TabsListChanged(TObject*) {
  if (FTabIndex >= FTabs->Count()) FTabIndex = FTabs->Count() - 1;
  if (FTabIndex < 0 && FTabs->Count() > 0) FTabIndex = 0;
  TabsChanged();
}

Integer TTabControl::TabCount() { return FTabs->Count(); }
String TTabControl::TabCaption(Integer i) { return FTabs->Strings(i); }

// Accepts -1 (no tab selected) up to the last index and ignores the rest, leaving the selection as
// it was.
void TTabControl::SetTabIndex(Integer v) {
  if (v < -1 || v >= FTabs->Count()) return;
  FTabIndex = v;
  TabsChanged();
}

void TTabControl::SelectTab(Integer i) { SetTabIndex(i); }

// ===========================================================================
// TTabSheet

IMPLEMENT_CLASS(TTabSheet, p) {
  // Neither PageControl nor PageIndex is stored: the first follows from the parent, the second
  // from the order in which TPageControl::GetChildren hands out the pages.
  p.Prop("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl).Stored(false);
  p.Prop("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Default(0);
  p.Prop("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(true);
  p.Prop("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex).Stored(false);
}

// A new sheet is hidden until its page control makes it the active page, and fills the display
// area by its alignment.
TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  FControlStyle = {csAcceptsControls, csClickEvents, csSetCaption, csDoubleClicks};
  FAlign = alClient;
  FVisible = false;
}

TTabSheet::~TTabSheet() {
  if (FPageControl) FPageControl->RemovePage(this);
}

// The page leaves its control while it is still a whole object, as RemovePage may activate another
// page and move things about. RemovePage clears FPageControl, so the same call in the destructor
// then has nothing to do.
void TTabSheet::BeforeDestruction() {
  if (FPageControl) FPageControl->RemovePage(this);
  TWinControl::BeforeDestruction();
}

void TTabSheet::SetPageControl(TPageControl* pc) { SetParent(pc); }

// Keeps the parent and the list of pages in step. The page leaves its old control before the
// parent changes and joins the new one afterwards, so InsertPage works on a page that already has
// its parent. Under a parent that is not a page control the sheet belongs to no page list.
void TTabSheet::SetParent(TWinControl* parent) {
  auto* pc = dynamic_cast<TPageControl*>(parent);
  if (FPageControl && FPageControl != pc) FPageControl->RemovePage(this);
  TWinControl::SetParent(parent);
  if (pc && FPageControl != pc) pc->InsertPage(this);
}

void TTabSheet::Dispatch(TMessage& m) {
  // The caption is the tab's text, so a new one changes the widths of the tabs. The base class
  // goes first.
  if (m.Msg == CM_TEXTCHANGED && FPageControl) {
    TWinControl::Dispatch(m);
    FPageControl->TabsChanged();
    return;
  }
  TWinControl::Dispatch(m);
}

void TTabSheet::SetImageIndex(Integer v) {
  FImageIndex = v;
  if (FPageControl) FPageControl->TabsChanged();
}

void TTabSheet::SetTabVisible(bool v) {
  if (FTabVisible == v) return;
  FTabVisible = v;
  if (!FPageControl) return;
  // FTabVisible is already false here, so the search cannot come back to this page. It returns the
  // next page with a visible tab, wrapping at the end, or nullptr, which leaves no page active.
  if (!v && FPageControl->FActivePage == this) {
    TTabSheet* next = FPageControl->FindNextPage(this, true, true);
    FPageControl->SetActivePage(next != this ? next : nullptr);
  }
  FPageControl->TabsChanged();
}

// Counts hidden pages too, unlike TabIndex. With pages A, B and C and the tab of B hidden, C has
// page index 2 and tab index 1. Both are -1 without a page control, and TabIndex also when the
// page's own tab is hidden.
Integer TTabSheet::PageIndex() {
  if (!FPageControl) return -1;
  auto& p = FPageControl->FPages;
  return Integer(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetPageIndex(Integer v) {
  if (!FPageControl) return;
  auto& p = FPageControl->FPages;
  // The value is the index the page ends up with. Moving A to 2 in A, B, C first removes it,
  // leaving B, C, and inserts it at 2: B, C, A. Clamping to the old size less one keeps the insert
  // position within the shortened list.
  v = std::clamp<Integer>(v, 0, Integer(p.size()) - 1);
  p.erase(std::find(p.begin(), p.end(), this));
  p.insert(p.begin() + v, this);
  FPageControl->TabsChanged();
}

Integer TTabSheet::TabIndex() {
  if (!FPageControl || !FTabVisible) return -1;
  auto tabs = FPageControl->TabPages();
  return Integer(std::find(tabs.begin(), tabs.end(), this) - tabs.begin());
}

// ===========================================================================
// TPageControl

IMPLEMENT_CLASS(TPageControl, p) {
  p.Prop("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
}

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {
  // This set replaces the one of the base class and leaves out csAcceptsControls; the sheets have
  // it themselves.
  FControlStyle = {csDoubleClicks, csCaptureMouse, csClickEvents};
}

TPageControl::~TPageControl() {
  FDestroying = true;
  // Pages can outlive this part of the object, and their destructors call RemovePage through
  // FPageControl. Clearing that pointer keeps them from calling into a control that is gone.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
}

TTabSheet* TPageControl::Pages(Integer i) const {
  if (i < 0 || i >= PageCount()) TList::Error(SListIndexError, i);
  return FPages[size_t(i)];
}

// Maps tab indexes to pages: a tab index is a position in this list, not in FPages. It is built
// anew at each call, so an index holds only until a tab is shown, hidden or moved.
std::vector<TTabSheet*> TPageControl::TabPages() const {
  std::vector<TTabSheet*> r;
  for (TTabSheet* p : FPages)
    if (p->FTabVisible) r.push_back(p);
  return r;
}

// Adding a page does not activate it. The back pointer is set before TabsChanged, which may lay
// the page out.
void TPageControl::InsertPage(TTabSheet* page) {
  FPages.push_back(page);
  page->FPageControl = this;
  // Only the active page shows.
  page->SetVisible(page == FActivePage);
  TabsChanged();
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(FPages.begin(), FPages.end(), page);
  if (it == FPages.end()) return;
  TTabSheet* next = nullptr;
  // The successor is looked up while the page is still in the list, because FindNextPage starts
  // from its position. With pages A, B, C, removing the active B leads to C, and removing C leads
  // round to A. When the search comes back to the page itself, there is no successor.
  if (FActivePage == page && !FDestroying) {
    next = FindNextPage(page, true, true);
    if (next == page) next = nullptr;
  }
  FPages.erase(it);
  page->FPageControl = nullptr;
  if (FActivePage == page) {
    // FActivePage is cleared before SetActivePage runs, so the page that is leaving is no longer
    // treated as the old page: it is neither hidden nor searched for the focus.
    FActivePage = nullptr;
    if (!FDestroying && !ComponentState().Contains(csDestroying)) SetActivePage(next);
  }
  if (!FDestroying) TabsChanged();
}

// Pages go out in FPages order, and that is how their order survives saving and reading.
void TPageControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TTabSheet* p : FPages) proc(p);
}

// Tries the pages after cur in turn, wraps round, and comes to cur itself last, so it can return
// cur when no other page fits; callers have to check for that. If cur is nullptr or not in the
// list, start is chosen so that the first page tried is page 0 going forward and the last page
// going back. Returns nullptr when no page fits.
TTabSheet* TPageControl::FindNextPage(TTabSheet* cur, bool goForward, bool checkTabVisible) {
  Integer n = PageCount();
  if (n == 0) return nullptr;
  auto it = std::find(FPages.begin(), FPages.end(), cur);
  Integer start = it == FPages.end() ? (goForward ? n - 1 : 0) : Integer(it - FPages.begin());
  Integer i = start;
  do {
    i = goForward ? (i + 1) % n : (i - 1 + n) % n;
    TTabSheet* p = FPages[size_t(i)];
    if (!checkTabVisible || p->FTabVisible) return p;
  } while (i != start);
  return nullptr;
}

void TPageControl::SelectNextPage(bool goForward) {
  TTabSheet* p = FindNextPage(FActivePage, goForward, true);
  // A user's change like UserSelect: the same question beforehand and the same report afterwards.
  // A single visible page finds itself and raises nothing.
  if (p && p != FActivePage && CanChange()) {
    SetActivePage(p);
    Change();
  }
}

// Raises no events; UserSelect and SelectNextPage do that around it. A page of another control is
// ignored. Where the focus is must be found out first, then the new page is shown and takes the
// focus, and only then is the old page hidden. Hiding it earlier would take away the window that
// holds the focus.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->FPageControl != this) return;
  if (page == FActivePage) return;
  TCustomForm* form = GetParentForm(this);
  bool focusInOld = form && FActivePage && form->ActiveControl() &&
                    (form->ActiveControl() == FActivePage || FActivePage->ContainsControl(form->ActiveControl()));
  TTabSheet* old = FActivePage;
  FActivePage = page;
  if (page) {
    page->BringToFront();
    page->SetVisible(true);
    if (focusInOld && form) {
      // The focus stays on this side: the new page's first control takes it.
      TWinControl* next = page->FindNextControl(nullptr, true, true, false);
      if (next && next->CanFocus()) form->SetActiveControl(next);
      else if (CanFocus()) form->SetActiveControl(this);
    }
  } else if (focusInOld && form && CanFocus()) {
    form->SetActiveControl(this);
  }
  if (old) old->SetVisible(false);
  TabsChanged();
}

Integer TPageControl::ActivePageIndex() const {
  if (!FActivePage) return -1;
  return Integer(std::find(FPages.begin(), FPages.end(), FActivePage) - FPages.begin());
}

// An index out of range leaves no page active, whereas SelectTab ignores such an index.
void TPageControl::SetActivePageIndex(Integer v) {
  if (v >= 0 && v < PageCount()) SetActivePage(FPages[size_t(v)]);
  else SetActivePage(nullptr);
}

Integer TPageControl::TabCount() { return Integer(TabPages().size()); }
String TPageControl::TabCaption(Integer i) { return TabPages().at(size_t(i))->GetText(); }
Integer TPageControl::TabImageIndex(Integer i) { return TabPages().at(size_t(i))->FImageIndex; }
// Also -1 when the active page has its tab hidden: SetActivePage allows that, and then no tab is
// drawn as selected.
Integer TPageControl::SelectedTab() { return FActivePage ? FActivePage->TabIndex() : -1; }
void TPageControl::SelectTab(Integer i) {
  auto tabs = TabPages();
  if (i >= 0 && i < Integer(tabs.size())) SetActivePage(tabs[size_t(i)]);
}

void TPageControl::Loaded() {
  TCustomTabControl::Loaded();
  // Whatever visibility the pages were read with, only the active one shows once loading is over.
  for (TTabSheet* p : FPages) p->SetVisible(p == FActivePage);
  TabsChanged();
}

// ===========================================================================
// Status bar

IMPLEMENT_CLASS(TStatusPanel, p) {
  p.Prop("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).Default(taLeftJustify);
  p.Prop("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel).Default(pbLowered);
  p.Prop("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle).Default(psText);
  p.Prop("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
  p.Prop("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth).NoDefault();
}

TStatusPanel::TStatusPanel(TCollection* c) : TCollectionItem(c) {}

// The fields are copied directly, so there is one change notice at the end and not one for each
// property. A source of another class is left to the base class.
void TStatusPanel::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TStatusPanel*>(source)) {
    FText = s->FText;
    FWidth = s->FWidth;
    FAlignment = s->FAlignment;
    FBevel = s->FBevel;
    FStyle = s->FStyle;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

void TStatusPanel::SetText(const String& v) {
  // Programs often write the same status text again; an equal text costs no repaint.
  if (FText == v) return;
  FText = v;
  Changed(false);
}
void TStatusPanel::SetWidth(Integer v) {
  FWidth = v;
  Changed(true);
}
void TStatusPanel::SetAlignment(TAlignment v) {
  FAlignment = v;
  Changed(false);
}
void TStatusPanel::SetBevel(TStatusPanelBevel v) {
  FBevel = v;
  Changed(false);
}
void TStatusPanel::SetStyle(TStatusPanelStyle v) {
  FStyle = v;
  Changed(false);
}

IMPLEMENT_CLASS(TStatusPanels, p) {}

TStatusPanels::TStatusPanels(TStatusBar* owner) : TOwnedCollection(owner, TStatusPanel::StaticClass()) {}

// The item that changed is not looked at, since a new width moves all panels to its right. An
// owner that is not a status bar is left alone.
void TStatusPanels::Update(TCollectionItem*) {
  if (auto* sb = dynamic_cast<TStatusBar*>(Owner())) sb->Invalidate();
}

IMPLEMENT_CLASS(TStatusBar, p) {
  // The default has to match what the constructor puts in FAlign, as a value equal to the default
  // is taken as not needing to be stored.
  p.Prop("Align", &TStatusBar::Align, &TStatusBar::SetAlign).Default(alBottom);
  p.Prop("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
  p.Prop("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
  p.Prop("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
  p.Prop("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(true);
  p.Prop("OnDrawPanel", &TStatusBar::OnDrawPanel);
}

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner), FPanels(new TStatusPanels(this)) {
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
  FWidth = 150;
  FHeight = 19;
  FAlign = alBottom;
}

TStatusBar::~TStatusBar() { delete FPanels; }

void TStatusBar::SetSimplePanel(bool v) {
  FSimplePanel = v;
  Invalidate();
}
void TStatusBar::SetSimpleText(const String& v) {
  FSimpleText = v;
  Invalidate();
}
void TStatusBar::SetSizeGrip(bool v) {
  FSizeGrip = v;
  Invalidate();
}

// Panels stand 2 pixels apart and start 2 below the top; the last one stretches to the right edge,
// or keeps its own width if that reaches further. Widths of 50 and 60 in a client 300 wide give 0
// to 50 and 52 to 300. An index without a panel gives an empty rectangle.
TRect TStatusBar::PanelRect(Integer index) {
  TRect client = GetClientRect();
  Integer x = 0;
  for (Integer i = 0; i < FPanels->Count(); ++i) {
    Integer w = FPanels->Items(i)->Width();
    bool last = i == FPanels->Count() - 1;
    TRect r{x, 2, last ? std::max<Integer>(client.Right, x + w) : x + w, client.Bottom};
    if (i == index) return r;
    x += w + 2;
  }
  return TRect();
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
  if (OnDrawPanel) OnDrawPanel(this, panel, rect);
  else FillSolid(Canvas(), rect, Color());
}

void TStatusBar::Paint() {
  TCanvas* c = Canvas();
  TRect client = ClientRect();
  FillSolid(c, client, Color());
  c->Font()->Assign(Font());
  // The size grip is a square as wide as the bar is high, kept free of text and of the last panel.
  Integer gripW = FSizeGrip ? client.Height() : 0;
  auto textIn = [&](const String& text, TRect r, TAlignment a) {
    InflateRect(&r, -2, 0);
    c->Brush()->SetStyle(bsClear);
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    fmt |= a == taLeftJustify ? DT_LEFT : a == taRightJustify ? DT_RIGHT : DT_CENTER;
    DrawCanvasText(c, text, r, fmt);
  };
  if (FSimplePanel || FPanels->Count() == 0) {
    TRect r{0, 2, client.Right - gripW, client.Bottom};
    if (FSimplePanel) {
      TRect f = r;
      Frame3D(c, f, clBtnShadow, clBtnHighlight, 1);
    }
    textIn(FSimplePanel ? FSimpleText : String(), r, taLeftJustify);
  } else {
    for (Integer i = 0; i < FPanels->Count(); ++i) {
      TStatusPanel* p = FPanels->Items(i);
      TRect r = PanelRect(i);
      // PanelRect knows nothing of the grip, so the last panel is cut back here.
      if (i == FPanels->Count() - 1 && r.Right > client.Right - gripW) r.Right = client.Right - gripW;
      if (r.Left >= client.Right) break;
      // Frame3D draws the bevel and shrinks the rectangle it is given, so text and owner drawing
      // get the inside of the bevel only. A raised panel is the lowered one with the two colours
      // exchanged.
      TRect inner = r;
      if (p->Bevel() != pbNone)
        Frame3D(c, inner, p->Bevel() == pbLowered ? clBtnShadow : clBtnHighlight,
                p->Bevel() == pbLowered ? clBtnHighlight : clBtnShadow, 1);
      if (p->Style() == psOwnerDraw) DrawPanel(p, inner);
      else textIn(p->Text(), inner, p->Alignment());
    }
  }
  if (FSizeGrip) {
    TRect g{client.Right - gripW, client.Bottom - gripW, client.Right, client.Bottom};
    DrawFrameControl(c->Handle(), &g, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    c->Refresh();
  }
}

void TStatusBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case SB_SETTEXT: {
      // The low byte is the panel number; the bits above it are dropped. Number 255 stands for the
      // simple text, which also takes all texts while SimplePanel is on. A null pointer counts as
      // an empty text, and a number without a panel is answered with FALSE.
      Integer i = Integer(m.WParam & 0xFF);
      String text = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
      if (i == 255 || FSimplePanel) SetSimpleText(text);
      else if (i < FPanels->Count()) FPanels->Items(i)->SetText(text);
      else {
        m.Result = FALSE;
        return;
      }
      m.Result = TRUE;
      return;
    }
    case SB_GETTEXT:
    case SB_GETTEXTLENGTH: {
      Integer i = Integer(m.WParam & 0xFF);
      String text = FSimplePanel ? FSimpleText : i < FPanels->Count() ? FPanels->Items(i)->Text() : String();
      // The closing zero is copied too, so the caller's buffer needs one byte more than the length
      // that SB_GETTEXTLENGTH returns; the result does not count that byte.
      if (m.Msg == SB_GETTEXT && m.LParam) std::copy(text.c_str(), text.c_str() + text.size() + 1, reinterpret_cast<char*>(m.LParam));
      m.Result = LRESULT(text.size());
      return;
    }
    case SB_SIMPLE:
      SetSimplePanel(m.WParam != 0);
      return;
    case WM_SIZE:
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      Invalidate();
      return;
    default: TCustomControl::Dispatch(m);
  }
}

// ===========================================================================
// Tool buttons

IMPLEMENT_CLASS(TToolButton, p) {
  p.Prop("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
  p.Prop("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
  p.Prop("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false);
  p.Prop("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(false);
  p.Prop("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp).Default(false);
  p.Prop("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap).Default(false);
  p.Prop("Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate).Default(false);
}

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
  // Quick second presses are presses too: a check button toggles on each.
  FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption};
  FWidth = 23;
  FHeight = 22;
}

// Gives nullptr when the button has no parent or one of another class; callers test for it.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetParent(TWinControl* parent) {
  TGraphicControl::SetParent(parent);
  if (TToolBar* tb = ToolBar()) {
    // A button takes the bar's size as soon as it joins; separators and dividers keep their own
    // width.
    if (FStyle != tbsSeparator && FStyle != tbsDivider) SetBounds(Left(), Top(), tb->FButtonWidth, tb->FButtonHeight);
  }
}

void TToolButton::Notification(TComponent* c, TOperation op) {
  TGraphicControl::Notification(c, op);
  if (op == opRemove && c == reinterpret_cast<TComponent*>(FDropdownMenu)) FDropdownMenu = nullptr;
}

void TToolButton::SetDropdownMenu(TPopupMenu* v) {
  FDropdownMenu = v;
  if (v) reinterpret_cast<TComponent*>(v)->FreeNotification(this);
}

void TToolButton::SetStyle(TToolButtonStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  // A separator keeps a width of its own; a button takes the bar's.
  TToolBar* bar = ToolBar();
  // Only a width nobody has changed gives way: one equal to the bar's button width, or to 23
  // without a bar, becomes 8. A separator already set to 12 stays at 12.
  if ((v == tbsSeparator || v == tbsDivider) && Width() == (bar ? bar->FButtonWidth : 23)) SetWidth(8);
  if (bar) bar->Relayout();
  Invalidate();
}

void TToolButton::SetImageIndex(Integer v) {
  FImageIndex = v;
  Invalidate();
}

void TToolButton::SetWrap(bool v) {
  FWrap = v;
  if (TToolBar* tb = ToolBar()) tb->Relayout();
}

void TToolButton::SetIndeterminate(bool v) {
  FIndeterminate = v;
  Invalidate();
}

void TToolButton::SetGrouped(bool v) {
  FGrouped = v;
  // A button that is down when it joins a group makes the others in the group go up, as if it had
  // just been pressed.
  if (FDown) UpdateGroup();
}

// Only going down affects the group. OnClick is not raised from here; Click calls this and then
// the base class.
void TToolButton::SetDown(bool v) {
  if (v == FDown) return;
  FDown = v;
  if (v) UpdateGroup();
  Invalidate();
}

// The run of adjacent grouped check buttons around this one: the others go up.
void TToolButton::UpdateGroup() {
  TToolBar* tb = ToolBar();
  // Groups exist only for check buttons with Grouped set and on a bar, as the neighbours are found
  // through the bar's list.
  if (!tb || !FGrouped || FStyle != tbsCheck) return;
  auto& b = tb->FButtons;
  auto it = std::find(b.begin(), b.end(), this);
  if (it == b.end()) return;
  auto inGroup = [](TControl* c) {
    auto* t = dynamic_cast<TToolButton*>(c);
    return t && t->FGrouped && t->FStyle == tbsCheck;
  };
  // Goes back to the start of the run and then forward through it. A separator, another control or
  // an ungrouped button ends it: with A, B, separator, C, D, pressing D releases C but not A or B.
  // The others are changed through FDown directly, since SetDown is for the button that starts the
  // change.
  auto first = it;
  while (first != b.begin() && inGroup(*(first - 1))) --first;
  for (auto i = first; i != b.end() && inGroup(*i); ++i)
    if (*i != this) {
      auto* t = static_cast<TToolButton*>(*i);
      if (t->FDown) {
        t->FDown = false;
        t->Invalidate();
      }
    }
}

// The state changes before the base class raises OnClick, so a handler reads the new value of
// Down.
void TToolButton::Click() {
  if (FStyle == tbsCheck) {
    // A grouped button that is down stays down unless its group allows all up.
    if (!(FDown && FGrouped && !FAllowAllUp)) SetDown(!FDown);
  }
  TGraphicControl::Click();
}

void TToolButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
      TGraphicControl::Dispatch(m);
      if (!FHot) {
        FHot = true;
        Invalidate();
      }
      return;
    case CM_MOUSELEAVE:
      TGraphicControl::Dispatch(m);
      if (FHot) {
        FHot = false;
        Invalidate();
      }
      return;
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      TGraphicControl::Dispatch(m);
      Invalidate();
      return;
    default: TGraphicControl::Dispatch(m);
  }
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  // Separators and dividers never look pressed, and neither does a disabled button.
  if (button != mbLeft || !Enabled() || FStyle == tbsSeparator || FStyle == tbsDivider) return;
  FPressed = true;
  Invalidate();
}

void TToolButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  // Held and dragged off the button: the pressed look follows the mouse.
  bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
  // csLButtonDown holds only for a press that began on this button, so dragging in with the mouse
  // held down from elsewhere does not make it look pressed.
  if (shift.Contains(ssLeft) && FPressed != inside && ControlState().Contains(csLButtonDown)) {
    FPressed = inside;
    Invalidate();
  }
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The pressed look is cleared before the base class goes on, so a click handler that takes long
  // or opens a window finds the button released.
  bool wasPressed = FPressed;
  FPressed = false;
  if (wasPressed) Invalidate();
  // The click itself comes from the control's click events.
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::Paint() {
  TCanvas* c = TGraphicControl::Canvas();
  TRect r = ClientRect();
  TToolBar* tb = ToolBar();
  bool flat = tb && tb->FFlat;
  if (FStyle == tbsSeparator || FStyle == tbsDivider) {
    // On a bar that is not flat a separator is just a gap. The line is two pixels wide in the
    // middle: a width of 8 puts it at x = 3 to 5.
    if (FStyle == tbsDivider || flat) {
      Integer x = r.Width() / 2 - 1;
      TRect line{x, r.Top + 1, x + 2, r.Bottom - 1};
      Edge(c, line, EDGE_ETCHED, BF_LEFT);
    }
    return;
  }
  bool down = FDown || FPressed;
  // On a flat bar the edge appears only under the mouse or while the button is down; otherwise it
  // is there at all times.
  if (!flat || (FHot && Enabled()) || down) {
    if (flat) Edge(c, r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    else {
      TRect e = r;
      DrawFrameControl(c->Handle(), &e, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
      c->Refresh();
    }
  }
  if (FDown && !FPressed) {
    // A check button that is down shows the dithered face.
    TRect in = r;
    InflateRect(&in, -2, -2);
    // Lighting the pixels whose x and y are both even or both odd makes a checkerboard with the
    // face colour. The inset of 2 keeps it off the edge, and while the mouse holds the button the
    // plain face shows.
    TColor hi = ColorToRGB(clBtnHighlight);
    for (Integer y = in.Top; y < in.Bottom; ++y)
      for (Integer x = in.Left; x < in.Right; ++x)
        if ((x & 1) == (y & 1)) c->SetPixels(x, y, hi);
  }
  Integer off = down ? 1 : 0;
  TCustomImageList* images = tb ? tb->FImages : nullptr;
  // Later lines win: the disabled pictures replace the hot ones, which replace the normal ones.
  // The hot and disabled lists are optional.
  if (tb && FHot && tb->FHotImages) images = tb->FHotImages;
  if (tb && !Enabled() && tb->FDisabledImages) images = tb->FDisabledImages;
  bool captions = tb && tb->FShowCaptions;
  Integer imgH = 0;
  if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
    imgH = images->Height();
    Integer ix = (r.Width() - images->Width()) / 2 + off;
    Integer iy = captions ? 3 + off : (r.Height() - images->Height()) / 2 + off;
    // Pictures from a list made for disabled buttons are drawn as they are; without one, the
    // normal picture is drawn in its disabled form.
    bool enabledLook = Enabled() || (tb && tb->FDisabledImages);
    images->Draw(c, ix, iy, FImageIndex, enabledLook);
  }
  // The caption shows when the bar wants captions, and also when there is no image list at all, as
  // for a button without a bar.
  if (captions || !images) {
    String caption = GetText();
    if (!caption.empty()) {
      TRect t = r;
      // The image starts 3 from the top and the caption one pixel below it: an image 16 high puts
      // the text at 20. Without a drawn image the text is centred in the full height.
      if (images && imgH) t.Top = 3 + imgH + 1;
      OffsetRect(&t, off, off);
      c->Font()->Assign(Font());
      c->Brush()->SetStyle(bsClear);
      if (!Enabled()) c->Font()->SetColor(clGrayText);
      DrawCanvasText(c, caption, t, DT_CENTER | DT_SINGLELINE | (imgH ? DT_TOP : DT_VCENTER));
    }
  }
}

// ===========================================================================
// TToolBar

IMPLEMENT_CLASS(TToolBar, p) {
  p.Prop("Align", &TToolBar::Align, &TToolBar::SetAlign).Default(alTop);
  p.Prop("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
  p.Prop("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
  p.Prop("Images", &TToolBar::Images, &TToolBar::SetImages);
  p.Prop("DisabledImages", &TToolBar::DisabledImages, &TToolBar::SetDisabledImages);
  p.Prop("HotImages", &TToolBar::HotImages, &TToolBar::SetHotImages);
  p.Prop("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(false);
  p.Prop("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
  p.Prop("Indent", &TToolBar::Indent, &TToolBar::SetIndent).Default(0);
  p.Prop("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable).Default(true);
  p.Prop("AutoSize", &TToolBar::AutoSize, &TToolBar::SetAutoSize).Default(false);
  p.Prop("List", &TToolBar::List, &TToolBar::SetList).Default(false);
}

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks};
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
  FWidth = 150;
  FHeight = 29;
  FAlign = alTop;
  FImageChangeLink = new TChangeLink;
  FImageChangeLink->OnChange = TNotifyEvent(this, &TToolBar::ImageListChange);
}

TToolBar::~TToolBar() {
  // One link is registered with up to three lists, so it has to leave them all before it is
  // deleted.
  for (TCustomImageList* l : {FImages, FDisabledImages, FHotImages})
    if (l) l->UnRegisterChanges(FImageChangeLink);
  delete FImageChangeLink;
}

// Button sizes come from ButtonWidth and ButtonHeight and not from the images, so a repaint is
// enough here.
void TToolBar::ImageListChange(TObject*) { Invalidate(); }

void TToolBar::Notification(TComponent* c, TOperation op) {
  TCustomControl::Notification(c, op);
  if (op != opRemove) return;
  // Three separate tests, because one list may serve in more than one role.
  if (c == FImages) FImages = nullptr;
  if (c == FDisabledImages) FDisabledImages = nullptr;
  if (c == FHotImages) FHotImages = nullptr;
}

namespace {
// Takes the field by reference so that all three image properties share the order of steps: leave
// the old list, store, join the new one, ask to be told when it is freed.
void SwapImageList(TCustomImageList*& field, TCustomImageList* v, TChangeLink* link, TComponent* self) {
  if (field) field->UnRegisterChanges(link);
  field = v;
  if (v) {
    v->RegisterChanges(link);
    v->FreeNotification(self);
  }
}
}  // namespace

void TToolBar::SetImages(TCustomImageList* v) {
  SwapImageList(FImages, v, FImageChangeLink, this);
  Relayout();
}
void TToolBar::SetDisabledImages(TCustomImageList* v) {
  SwapImageList(FDisabledImages, v, FImageChangeLink, this);
  Invalidate();
}
void TToolBar::SetHotImages(TCustomImageList* v) {
  SwapImageList(FHotImages, v, FImageChangeLink, this);
  Invalidate();
}

void TToolBar::SetButtonWidth(Integer v) {
  FButtonWidth = v;
  Relayout();
}
void TToolBar::SetButtonHeight(Integer v) {
  FButtonHeight = v;
  Relayout();
}
void TToolBar::SetFlat(bool v) {
  FFlat = v;
  Invalidate();
}
void TToolBar::SetShowCaptions(bool v) {
  FShowCaptions = v;
  Relayout();
}
void TToolBar::SetIndent(Integer v) {
  FIndent = v;
  Relayout();
}
void TToolBar::SetWrapable(bool v) {
  FWrapable = v;
  Relayout();
}
void TToolBar::SetAutoSize(bool v) {
  FAutoSize = v;
  Relayout();
}
void TToolBar::SetList(bool v) {
  FList = v;
  Relayout();
}

void TToolBar::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // Only controls that root owns are passed on, in the order of the bar.
  for (TControl* c : FButtons)
    if (c->Owner() == root) proc(c);
}

void TToolBar::Loaded() {
  // Read in any order: the bar's order is where they stand, row by row. Sorted
  // before the base class ends loading, which may lay the bar out at once.
  std::stable_sort(FButtons.begin(), FButtons.end(), [](TControl* a, TControl* b) {
    return std::abs(a->Top() - b->Top()) > 4 ? a->Top() < b->Top() : a->Left() < b->Left();
  });
  TCustomControl::Loaded();
  Relayout();
}

void TToolBar::Relayout() {
  if (ComponentState().Contains(csLoading)) return;
  TRect r = GetClientRect();
  AlignControls(nullptr, r);
}

void TToolBar::AlignControls(TControl* control, TRect& rect) {
  // Placing a child or resizing the bar can lead back here, through WM_SIZE and Relayout for one;
  // FLayingOut ends such a nested call at once. The flag is also cleared when an exception leaves
  // the loop, as otherwise the bar would never be laid out again. The arguments are not used: the
  // whole row is placed each time.
  if (FLayingOut || ComponentState().Contains(csLoading)) return;
  FLayingOut = true;
  try {
    Integer avail = GetClientRect().Width();
    Integer x = FIndent, y = 0, rowH = 0;
    for (TControl* c : FButtons) {
      // Hidden controls take no room, except in the designer, where they must stay reachable.
      if (!c->Visible() && !ComponentState().Contains(csDesigning)) continue;
      auto* b = dynamic_cast<TToolButton*>(c);
      bool sep = b && (b->Style() == tbsSeparator || b->Style() == tbsDivider);
      // Buttons have the bar's size whatever their own was; separators keep their width but take
      // the button height, and other controls keep both.
      Integer w = b && !sep ? FButtonWidth : c->Width();
      Integer h = b ? FButtonHeight : c->Height();
      // A separator does not start a new row, and neither does the first control of a row, however
      // wide. In a bar 150 wide with buttons of 23 by 22, six end at 138; the seventh would end at
      // 161 and goes to x = Indent, y = 22.
      if (FWrapable && x > FIndent && x + w > avail && !sep) {
        x = FIndent;
        y += rowH;
        rowH = 0;
      }
      c->SetBounds(x, y, w, h);
      x += w;
      rowH = std::max(rowH, h);
      // Wrap ends the row after this button. The row height goes into y and starts again from 0,
      // so y + rowH below is the full height even if the last button wraps.
      if (b && b->Wrap()) {
        x = FIndent;
        y += rowH;
        rowH = 0;
      }
    }
    if (FAutoSize) FitBarHeight(this, y + rowH);
  } catch (...) {
    FLayingOut = false;
    throw;
  }
  FLayingOut = false;
}

void TToolBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_CONTROLCHANGE: {
      // FButtons follows the children: LParam tells joining from leaving. The search keeps a
      // control from being listed twice. Layout is left out while the bar is being destroyed.
      auto* c = reinterpret_cast<TControl*>(m.WParam);
      auto it = std::find(FButtons.begin(), FButtons.end(), c);
      if (m.LParam) {
        if (it == FButtons.end()) FButtons.push_back(c);
      } else if (it != FButtons.end()) {
        FButtons.erase(it);
      }
      TCustomControl::Dispatch(m);
      if (!ComponentState().Contains(csDestroying)) Relayout();
      return;
    }
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      Relayout();
      return;
    default: TCustomControl::Dispatch(m);
  }
}

void TToolBar::Paint() { FillSolid(Canvas(), ClientRect(), Color()); }

// ===========================================================================
// TProgressBar

IMPLEMENT_CLASS(TProgressBar, p) {
  p.Prop("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0);
  p.Prop("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100);
  p.Prop("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
  p.Prop("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
  p.Prop("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation).Default(pbHorizontal);
  p.Prop("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false);
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  FWidth = 150;
  FHeight = 16;
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
}

void TProgressBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.ExStyle |= WS_EX_STATICEDGE;
}

void TProgressBar::SetMin(Integer v) {
  FMin = v;
  // The other limit is dragged along so that Min is never above Max, which std::clamp in
  // SetPosition requires. The repaint comes even when the position stays, because the same
  // position now fills another share of the bar.
  if (FMax < FMin) FMax = FMin;
  SetPosition(FPosition);
  Invalidate();
}
void TProgressBar::SetMax(Integer v) {
  FMax = v;
  if (FMin > FMax) FMin = FMax;
  SetPosition(FPosition);
  Invalidate();
}
void TProgressBar::SetPosition(Integer v) {
  v = std::clamp(v, FMin, FMax);
  if (v == FPosition) return;
  FPosition = v;
  Invalidate();
}
void TProgressBar::SetOrientation(TProgressBarOrientation v) {
  FOrientation = v;
  Invalidate();
}
void TProgressBar::SetSmooth(bool v) {
  FSmooth = v;
  Invalidate();
}

void TProgressBar::StepIt() {
  // With 0 to 100, position 95 and step 10, the sum of 105 becomes 0 + 5 = 5. A step larger than
  // the range can still be past the end after that: 0 + 250 becomes 150, and the second test sends
  // it to Min. StepBy stops at the limits and does not wrap.
  Integer p = FPosition + FStep;
  // The control wraps round when a step passes the end.
  if (p > FMax) p = FMin + (p - FMax);
  if (p > FMax) p = FMin;
  SetPosition(p);
}

void TProgressBar::StepBy(Integer d) { SetPosition(FPosition + d); }

void TProgressBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case PBM_SETRANGE:
      // The old range is the answer, packed as two words, so it is taken before the fields change.
      // The new limits arrive as unsigned 16-bit words, the minimum in the low one.
      m.Result = MAKELONG(WORD(FMin), WORD(FMax));
      FMin = Integer(LOWORD(m.LParam));
      FMax = Integer(HIWORD(m.LParam));
      SetPosition(FPosition);
      Invalidate();
      return;
    // These messages answer with the value from before the change, so the result has to be set
    // first.
    case PBM_SETPOS: m.Result = FPosition; SetPosition(Integer(m.WParam)); return;
    case PBM_DELTAPOS: m.Result = FPosition; StepBy(Integer(m.WParam)); return;
    case PBM_SETSTEP: m.Result = FStep; FStep = Integer(m.WParam); return;
    case PBM_STEPIT: m.Result = FPosition; StepIt(); return;
    case PBM_GETPOS: m.Result = FPosition; return;
    default: TWinControl::Dispatch(m);
  }
}

void TProgressBar::PaintWindow(HDC dc) {
  // The canvas only borrows the device context it was called with, and is detached at the end
  // before it goes out of scope.
  TCanvas c;
  c.SetHandle(dc);
  TRect r = GetClientRect();
  FillSolid(&c, r, Color());
  InflateRect(&r, -1, -1);
  bool horizontal = FOrientation == pbHorizontal;
  Integer extent = horizontal ? r.Width() : r.Height();
  Integer span = FMax - FMin;
  // The product is made in 64 bits, as a wide range times the pixel length can pass 32. With 0 to
  // 100, position 37 and 146 pixels it is 5402 / 100 = 54. An empty range fills nothing.
  Integer filled = span > 0 ? Integer(Int64(FPosition - FMin) * extent / span) : 0;
  c.Brush()->SetColor(clHighlight);
  if (FSmooth) {
    if (horizontal) c.FillRect({r.Left, r.Top, r.Left + filled, r.Bottom});
    else c.FillRect({r.Left, r.Bottom - filled, r.Right, r.Bottom});
  } else {
    // Blocks two thirds as long as the bar is thick, two pixels apart.
    Integer thick = horizontal ? r.Height() : r.Width();
    // A thickness of 12 gives blocks of 8, one every 10 pixels. For 54 filled pixels blocks start
    // at 0, 10, 20, 30, 40 and 50; the last is drawn whole, to 58, and only the end of the bar
    // cuts a block short. A vertical bar counts from the bottom up.
    Integer block = std::max<Integer>(thick * 2 / 3, 2);
    for (Integer pos = 0; pos < filled; pos += block + 2) {
      Integer len = std::min(block, extent - pos);
      if (horizontal) c.FillRect({r.Left + pos, r.Top, r.Left + pos + len, r.Bottom});
      else c.FillRect({r.Left, r.Bottom - pos - len, r.Right, r.Bottom - pos});
    }
  }
  c.SetHandle(nullptr);
}

// ===========================================================================
// TTrackBar

IMPLEMENT_CLASS(TTrackBar, p) {
  p.Prop("Min", &TTrackBar::Min, &TTrackBar::SetMin).Default(0);
  p.Prop("Max", &TTrackBar::Max, &TTrackBar::SetMax).Default(10);
  p.Prop("Position", &TTrackBar::Position, &TTrackBar::SetPosition).Default(0);
  p.Prop("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency).Default(1);
  p.Prop("LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize).Default(1);
  p.Prop("PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize).Default(2);
  p.Prop("Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation).Default(trHorizontal);
  p.Prop("TickMarks", &TTrackBar::TickMarks, &TTrackBar::SetTickMarks).Default(tmBottomRight);
  p.Prop("TickStyle", &TTrackBar::TickStyle, &TTrackBar::SetTickStyle).Default(tsAuto);
  p.Prop("OnChange", &TTrackBar::OnChange);
}

TTrackBar::TTrackBar(TComponent* owner) : TCustomControl(owner) {
  FWidth = 150;
  FHeight = 45;
  FTabStop = true;
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
}

void TTrackBar::SetMin(Integer v) {
  FMin = v;
  if (FMax < FMin) FMax = FMin;
  SetPosition(FPosition);
  Invalidate();
}
void TTrackBar::SetMax(Integer v) {
  FMax = v;
  if (FMin > FMax) FMin = FMax;
  SetPosition(FPosition);
  Invalidate();
}
void TTrackBar::SetPosition(Integer v) {
  v = std::clamp(v, FMin, FMax);
  // OnChange comes only for a real change, whether the user or the program made it, and not while
  // the form is being read. A change of Min or Max that pushes the position raises it too.
  if (v == FPosition) return;
  FPosition = v;
  Invalidate();
  if (!ComponentState().Contains(csLoading)) OnChange(this);
}
void TTrackBar::SetFrequency(Integer v) {
  // Paint divides by the frequency and steps by it, so it must be at least 1.
  FFrequency = v < 1 ? 1 : v;
  Invalidate();
}
void TTrackBar::SetOrientation(TTrackBarOrientation v) {
  if (FOrientation == v) return;
  FOrientation = v;
  // Turning the bar exchanges width and height. During loading the bounds read from the form
  // already fit the orientation, so they are left alone.
  if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}
void TTrackBar::SetTickMarks(TTickMark v) {
  FTickMarks = v;
  Invalidate();
}
void TTrackBar::SetTickStyle(TTickStyle v) {
  FTickStyle = v;
  Invalidate();
}

// The groove is 4 thick and stops 8 short of both ends, leaving room for half the thumb. It lies
// near the side without ticks, or in the middle when both sides have them. ThumbRect, PositionAt
// and Paint all measure from it.
TRect TTrackBar::ChannelRect() {
  TRect c = GetClientRect();
  if (FOrientation == trHorizontal) {
    Integer y = FTickMarks == tmTopLeft ? c.Bottom - 18 : FTickMarks == tmBoth ? c.Height() / 2 - 2 : 10;
    return {c.Left + 8, y, c.Right - 8, y + 4};
  }
  Integer x = FTickMarks == tmTopLeft ? c.Right - 18 : FTickMarks == tmBoth ? c.Width() / 2 - 2 : 10;
  return {x, c.Top + 8, x + 4, c.Bottom - 8};
}

TRect TTrackBar::ThumbRect() {
  TRect ch = ChannelRect();
  Integer span = FMax - FMin;
  if (FOrientation == trHorizontal) {
    // The thumb is 11 wide, centred on the position. With 0 to 10, position 5 and a groove from 8
    // to 142, the centre is 8 + 5 * 134 / 10 = 75 and the thumb goes from 70 to 81. If Min equals
    // Max it rests at the start.
    Integer x = ch.Left + (span > 0 ? Integer(Int64(FPosition - FMin) * ch.Width() / span) : 0);
    return {x - 5, ch.Top - 8, x + 6, ch.Bottom + 8};
  }
  Integer y = ch.Top + (span > 0 ? Integer(Int64(FPosition - FMin) * ch.Height() / span) : 0);
  return {ch.Left - 8, y - 5, ch.Right + 8, y + 6};
}

Integer TTrackBar::PositionAt(int x, int y) {
  TRect ch = ChannelRect();
  Integer span = FMax - FMin;
  Integer len = FOrientation == trHorizontal ? ch.Width() : ch.Height();
  Integer off = FOrientation == trHorizontal ? x - ch.Left : y - ch.Top;
  if (len <= 0) return FMin;
  // The reverse of ThumbRect, rounded to the nearest position by adding half the length. In the
  // same bar x = 70 is 62 into the groove: (620 + 67) / 134 = 5. Points outside the groove give
  // values outside the range, which SetPosition clamps.
  return FMin + Integer((Int64(off) * span + len / 2) / len);
}

void TTrackBar::Paint() {
  TCanvas* c = Canvas();
  FillSolid(c, ClientRect(), Color());
  TRect ch = ChannelRect();
  Edge(c, ch, EDGE_SUNKEN, BF_RECT);
  if (FTickStyle != tsNone && FMax > FMin) {
    TRect thumb = ThumbRect();
    c->Brush()->SetColor(clBtnText);
    const Int64 span = Int64(FMax) - FMin;
    const Int64 len = FOrientation == trHorizontal ? ch.Width() : ch.Height();
    // No more ticks than pixels: a wide range would paint for ever, and
    // stepping past the largest Max would overflow.
    Int64 step = FFrequency;
    // Rounding the step up keeps the count down: a range of 1000 on 134 pixels gives (1000 + 133)
    // / 134 = 8, so 126 ticks are drawn and not 1001.
    if (len > 0 && span / step > len) step = (span + len - 1) / len;
    for (Int64 v = FMin; v <= FMax; v += step) {
      if (FOrientation == trHorizontal) {
        Integer x = ch.Left + Integer(Int64(v - FMin) * ch.Width() / span);
        // Each side is drawn unless the setting names only the other one, so tmBoth gets both. The
        // ticks sit beside the thumb's long sides, which do not move with the position.
        if (FTickMarks != tmTopLeft) c->FillRect({x, thumb.Bottom + 2, x + 1, thumb.Bottom + 5});
        if (FTickMarks != tmBottomRight) c->FillRect({x, thumb.Top - 5, x + 1, thumb.Top - 2});
      } else {
        Integer y = ch.Top + Integer(Int64(v - FMin) * ch.Height() / span);
        if (FTickMarks != tmTopLeft) c->FillRect({thumb.Right + 2, y, thumb.Right + 5, y + 1});
        if (FTickMarks != tmBottomRight) c->FillRect({thumb.Left - 5, y, thumb.Left - 2, y + 1});
      }
    }
  }
  TRect thumb = ThumbRect();
  FillSolid(c, thumb, clBtnFace);
  Edge(c, thumb, EDGE_RAISED, BF_RECT);
  if (Focused()) {
    TRect f = ClientRect();
    c->DrawFocusRect(f);
  }
}

void TTrackBar::KeyDown(Word& key, TShiftState shift) {
  // The base class comes first, so a handler may change the key or set it to 0 before it is used
  // here. Setting key to 0 at the end marks it as used; keys not listed return unchanged.
  TCustomControl::KeyDown(key, shift);
  switch (key) {
    case VK_LEFT: case VK_UP: SetPosition(FPosition - FLineSize); break;
    case VK_RIGHT: case VK_DOWN: SetPosition(FPosition + FLineSize); break;
    case VK_PRIOR: SetPosition(FPosition - FPageSize); break;
    case VK_NEXT: SetPosition(FPosition + FPageSize); break;
    case VK_HOME: SetPosition(FMin); break;
    case VK_END: SetPosition(FMax); break;
    default: return;
  }
  key = 0;
}

void TTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  if (CanFocus()) SetFocus();
  TRect thumb = ThumbRect();
  if (PtInRect(&thumb, {x, y})) {
    FTracking = true;
    return;
  }
  // A click beside the thumb pages towards the click.
  Integer at = PositionAt(x, y);
  if (at < FPosition) SetPosition(FPosition - FPageSize);
  else if (at > FPosition) SetPosition(FPosition + FPageSize);
}

void TTrackBar::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  // While dragging, the thumb's centre follows the mouse wherever the thumb was taken hold of.
  if (FTracking) SetPosition(PositionAt(x, y));
}

void TTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (FTracking) SetPosition(PositionAt(x, y));
  FTracking = false;
}

void TTrackBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case TBM_GETPOS: m.Result = FPosition; return;
    case TBM_SETPOS: SetPosition(Integer(m.LParam)); return;
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      Invalidate();
      return;
    default: TCustomControl::Dispatch(m);
  }
}

// ===========================================================================
// TUpDown

IMPLEMENT_CLASS(TUpDown, p) {
  p.Prop("Width", &TUpDown::Width, &TUpDown::SetWidth).Default(15);
  p.Prop("Height", &TUpDown::Height, &TUpDown::SetHeight).Default(22);
  p.Prop("Associate", &TUpDown::Associate, &TUpDown::SetAssociate);
  p.Prop("AlignButton", &TUpDown::AlignButton, &TUpDown::SetAlignButton).Default(udRight);
  p.Prop("Min", &TUpDown::Min, &TUpDown::SetMin).Default(0);
  p.Prop("Max", &TUpDown::Max, &TUpDown::SetMax).Default(100);
  p.Prop("Position", &TUpDown::Position, &TUpDown::SetPosition).Default(0);
  p.Prop("Increment", &TUpDown::Increment, &TUpDown::SetIncrement).Default(1);
  p.Prop("Orientation", &TUpDown::Orientation, &TUpDown::SetOrientation).Default(udVertical);
  p.Prop("Wrap", &TUpDown::Wrap, &TUpDown::SetWrap).Default(false);
  p.Prop("ArrowKeys", &TUpDown::ArrowKeys, &TUpDown::SetArrowKeys).Default(true);
  p.Prop("Thousands", &TUpDown::Thousands, &TUpDown::SetThousands).Default(true);
  p.Prop("OnClick", &TUpDown::OnClick);
  p.Prop("OnChanging", &TUpDown::OnChanging);
}

TUpDown::TUpDown(TComponent* owner) : TCustomControl(owner) {
  // csClickEvents is left out: OnClick is raised from Step, which can say which of the two buttons
  // it was.
  FControlStyle = {csCaptureMouse, csDoubleClicks};
  FWidth = 15;
  FHeight = 22;
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
}

TUpDown::~TUpDown() {
  if (FAssociate) FAssociate->RemoveFreeNotification(this);
}

void TUpDown::Notification(TComponent* c, TOperation op) {
  TCustomControl::Notification(c, op);
  if (op == opRemove && c == FAssociate) FAssociate = nullptr;
}

void TUpDown::SetAssociate(TWinControl* v) {
  // The control cannot be its own associate. While the form is being read, placing and writing the
  // text wait for Loaded, when both controls have their bounds.
  if (v == this) return;
  if (FAssociate) FAssociate->RemoveFreeNotification(this);
  FAssociate = v;
  if (v) v->FreeNotification(this);
  if (!ComponentState().Contains(csLoading)) {
    PlaceBesideAssociate();
    UpdateAssociate();
  }
}

void TUpDown::Loaded() {
  TCustomControl::Loaded();
  PlaceBesideAssociate();
  UpdateAssociate();
}

void TUpDown::PlaceBesideAssociate() {
  if (!FAssociate || FAssociate->Parent() != Parent()) return;
  // The buttons sit against the control's side, as tall as it is; the control gives up their width.
  Integer w = Width();
  TWinControl* a = FAssociate;
  if (FAlignButton == udRight) {
    // The width is taken from the control only once. An edit at 10 with width 100 and buttons of
    // 15 becomes 85 wide, with the buttons at 95. At the next call the buttons already stand at 10
    // + 85, so nothing more is taken.
    a->SetWidth(std::max<Integer>(a->Width() - (Left() == a->Left() + a->Width() ? 0 : w), 0));
    SetBounds(a->Left() + a->Width(), a->Top(), w, a->Height());
  } else {
    Integer aw = std::max<Integer>(a->Width() - w, 0);
    SetBounds(a->Left(), a->Top(), w, a->Height());
    a->SetBounds(a->Left() + w, a->Top(), aw, a->Height());
  }
}

void TUpDown::SetAlignButton(TUDAlignButton v) {
  FAlignButton = v;
  if (!ComponentState().Contains(csLoading)) PlaceBesideAssociate();
}

void TUpDown::SetMin(Smallint v) {
  FMin = v;
  Invalidate();
}
void TUpDown::SetMax(Smallint v) {
  FMax = v;
  Invalidate();
}
void TUpDown::SetOrientation(TUDOrientation v) {
  FOrientation = v;
  Invalidate();
}
void TUpDown::SetThousands(bool v) {
  FThousands = v;
  UpdateAssociate();
}

// Reading has an effect: a number typed into the associated control becomes the stored position,
// held between the limits in whichever order they stand. Thousand separators are removed first, so
// "1,234" reads as 1234. Text that is no number leaves the last position in place.
Smallint TUpDown::Position() {
  // The associated control's text is the position while it reads as a number.
  if (FAssociate) {
    String t;
    for (char ch : FAssociate->GetText())
      if (ch != ThousandSeparator) t += ch;
    Integer v;
    if (TryStrToInt(Trim(t), v)) FPosition = Smallint(std::clamp<Integer>(v, std::min(FMin, FMax), std::max(FMin, FMax)));
  }
  return FPosition;
}

void TUpDown::SetPosition(Smallint v) {
  FPosition = v;
  UpdateAssociate();
}

void TUpDown::UpdateAssociate() {
  if (!FAssociate || ComponentState().Contains(csLoading)) return;
  String t = IntToStr(FPosition);
  // Below 1000 there is nothing to separate, so plain digits do. Position takes the separators out
  // again when it reads the text back.
  if (FThousands && (FPosition >= 1000 || FPosition <= -1000)) t = FormatFloat("#,##0", FPosition);
  FAssociate->SetText(t);
}

void TUpDown::Step(TUDBtnType button) {
  bool allow = true;
  OnChanging(this, allow);
  if (!allow) return;
  Integer lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
  // With Min above Max the buttons run the other way.
  Integer dir = (button == btNext) == (FMin <= FMax) ? 1 : -1;
  // Position() is used and not the field, so a step starts from what the user has just typed. The
  // sum is an Integer and is brought into range before it is narrowed: with 0 to 100, a step up
  // from 100 gives 101, which becomes 0 with Wrap and 100 without.
  Integer p = Position() + dir * FIncrement;
  if (p > hi) p = FWrap ? lo : hi;
  if (p < lo) p = FWrap ? hi : lo;
  FPosition = Smallint(p);
  UpdateAssociate();
  Invalidate();
  OnClick(this, button);
}

void TUpDown::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  bool vertical = FOrientation == udVertical;
  TRect a = r, b = r;
  if (vertical) {
    a.Bottom = r.Height() / 2;
    b.Top = a.Bottom;
  } else {
    a.Right = r.Width() / 2;
    b.Left = a.Right;
  }
  // a is Next (up or right), b is Prev (down or left).
  if (!vertical) std::swap(a, b);
  UINT dis = Enabled() ? 0 : DFCS_INACTIVE;
  DrawFrameControl(c->Handle(), &a, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLRIGHT) | dis |
                                                   (FPressed == btNext ? DFCS_PUSHED : 0));
  DrawFrameControl(c->Handle(), &b, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLLEFT) | dis |
                                                   (FPressed == btPrev ? DFCS_PUSHED : 0));
  c->Refresh();
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  bool first = FOrientation == udVertical ? y < Height() / 2 : x >= Width() / 2;
  FPressed = first ? btNext : btPrev;
  if (FAssociate && FAssociate->CanFocus()) FAssociate->SetFocus();
  // The first step comes at once with the press; the timer then waits 400 milliseconds before it
  // repeats.
  Step(TUDBtnType(FPressed));
  SetTimer(Handle(), 1, 400, nullptr);
}

void TUpDown::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (FPressed >= 0) {
    FPressed = -1;
    if (HandleAllocated()) KillTimer(Handle(), 1);
    Invalidate();
  }
}

void TUpDown::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_TIMER:
      // Held down: repeat, faster after the first pause.
      if (m.WParam == 1 && FPressed >= 0) {
        // Setting timer 1 again replaces its interval, so later steps come every 100 milliseconds
        // until MouseUp or WM_CANCELMODE stops it.
        SetTimer(Handle(), 1, 100, nullptr);
        Step(TUDBtnType(FPressed));
      }
      return;
    case UDM_GETPOS: m.Result = Position(); return;
    case UDM_SETPOS: m.Result = FPosition; SetPosition(Smallint(m.LParam)); return;
    case WM_CANCELMODE:
      TCustomControl::Dispatch(m);
      // The release may never arrive once the mouse is taken away, so the repeat is stopped here
      // as well.
      FPressed = -1;
      if (HandleAllocated()) KillTimer(Handle(), 1);
      Invalidate();
      return;
    default: TCustomControl::Dispatch(m);
  }
}

// ===========================================================================
// THeaderControl

IMPLEMENT_CLASS(THeaderSection, p) {
  p.Prop("Alignment", &THeaderSection::Alignment, &THeaderSection::SetAlignment).Default(taLeftJustify);
  p.Prop("AllowClick", &THeaderSection::AllowClick, &THeaderSection::SetAllowClick).Default(true);
  p.Prop("MaxWidth", &THeaderSection::MaxWidth, &THeaderSection::SetMaxWidth).Default(10000);
  p.Prop("MinWidth", &THeaderSection::MinWidth, &THeaderSection::SetMinWidth).Default(0);
  p.Prop("Style", &THeaderSection::Style, &THeaderSection::SetStyle).Default(hsText);
  p.Prop("Text", &THeaderSection::Text, &THeaderSection::SetText);
  p.Prop("Width", &THeaderSection::Width, &THeaderSection::SetWidth).NoDefault();
}

THeaderSection::THeaderSection(TCollection* c) : TCollectionItem(c) {}

void THeaderSection::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<THeaderSection*>(source)) {
    // The fields are copied directly. SetWidth would clamp the new width against limits that are
    // not all copied yet.
    FText = s->FText;
    FMinWidth = s->FMinWidth;
    FMaxWidth = s->FMaxWidth;
    FWidth = s->FWidth;
    FAlignment = s->FAlignment;
    FAllowClick = s->FAllowClick;
    FStyle = s->FStyle;
    Changed(true);
    return;
  }
  TCollectionItem::Assign(source);
}

void THeaderSection::SetText(const String& v) {
  FText = v;
  Changed(false);
}
void THeaderSection::SetWidth(Integer v) {
  // If the minimum lies above the maximum, the minimum wins: 200 and 100 give a width of 200. This
  // also gives std::clamp its limits in the right order.
  v = std::clamp(v, FMinWidth, std::max(FMinWidth, FMaxWidth));
  if (v == FWidth) return;
  FWidth = v;
  Changed(true);
}
void THeaderSection::SetMinWidth(Integer v) {
  FMinWidth = v < 0 ? 0 : v;
  // A section narrower than the new minimum is widened through SetWidth, which also sends the
  // change notice; otherwise nothing visible changes.
  if (FWidth < FMinWidth) SetWidth(FMinWidth);
}
void THeaderSection::SetMaxWidth(Integer v) {
  FMaxWidth = v < FMinWidth ? FMinWidth : v;
  if (FWidth > FMaxWidth) SetWidth(FMaxWidth);
}
void THeaderSection::SetAlignment(TAlignment v) {
  FAlignment = v;
  Changed(false);
}
void THeaderSection::SetStyle(THeaderSectionStyle v) {
  FStyle = v;
  Changed(false);
}

String THeaderSection::DisplayName() { return FText.empty() ? TCollectionItem::DisplayName() : FText; }

// The place is not stored but added up from the widths before it, so it is right after any change
// of widths or order.
Integer THeaderSection::Left() {
  Integer x = 0;
  for (Integer i = 0; i < Index(); ++i) x += static_cast<THeaderSection*>(Collection()->Items(i))->FWidth;
  return x;
}

IMPLEMENT_CLASS(THeaderSections, p) {}

THeaderSections::THeaderSections(THeaderControl* owner) : TOwnedCollection(owner, THeaderSection::StaticClass()) {}

void THeaderSections::Update(TCollectionItem*) {
  if (auto* h = dynamic_cast<THeaderControl*>(Owner())) h->Invalidate();
}

IMPLEMENT_CLASS(THeaderControl, p) {
  p.Prop("Align", &THeaderControl::Align, &THeaderControl::SetAlign).Default(alTop);
  p.Prop("Sections", &THeaderControl::Sections, &THeaderControl::SetSections);
  p.Prop("HotTrack", &THeaderControl::HotTrack, &THeaderControl::SetHotTrack).Default(false);
  p.Prop("OnSectionClick", &THeaderControl::OnSectionClick);
  p.Prop("OnSectionResize", &THeaderControl::OnSectionResize);
  p.Prop("OnDrawSection", &THeaderControl::OnDrawSection);
}

THeaderControl::THeaderControl(TComponent* owner) : TCustomControl(owner), FSections(new THeaderSections(this)) {
  FControlStyle = {csCaptureMouse, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
  FWidth = 150;
  FHeight = 17;
  FAlign = alTop;
}

THeaderControl::~THeaderControl() { delete FSections; }

// A section takes its left edge but not its right: with widths 50 and 60, x = 49 is section 0, x =
// 50 is section 1, and x = 110 is past the end, -1.
Integer THeaderControl::SectionAt(Integer x) {
  Integer left = 0;
  for (Integer i = 0; i < FSections->Count(); ++i) {
    Integer w = FSections->Items(i)->Width();
    if (x >= left && x < left + w) return i;
    left += w;
  }
  return -1;
}

// Gives the section whose right edge is within 3 pixels, the one a drag will resize. With widths
// 50 and 60, x from 47 to 53 belongs to section 0. If two edges are that close, the left one is
// taken.
Integer THeaderControl::DividerAt(Integer x) {
  Integer right = 0;
  for (Integer i = 0; i < FSections->Count(); ++i) {
    right += FSections->Items(i)->Width();
    if (std::abs(x - right) <= 3) return i;
  }
  return -1;
}

void THeaderControl::Paint() {
  TCanvas* c = Canvas();
  TRect client = ClientRect();
  FillSolid(c, client, Color());
  c->Font()->Assign(Font());
  Integer x = 0;
  for (Integer i = 0; i < FSections->Count(); ++i) {
    THeaderSection* s = FSections->Items(i);
    TRect r{x, 0, x + s->Width(), client.Bottom};
    x = r.Right;
    bool pressed = i == FPressed;
    FillSolid(c, r, Color());
    Edge(c, r, pressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | (pressed ? BF_FLAT : BF_SOFT));
    // The background and edge are already drawn when the handler is called. Without a handler an
    // owner-drawn section falls back to its text.
    if (s->Style() == hsOwnerDraw && OnDrawSection) {
      OnDrawSection(this, s, r, pressed);
      continue;
    }
    TRect t = r;
    InflateRect(&t, -4, 0);
    if (pressed) OffsetRect(&t, 1, 1);
    c->Brush()->SetStyle(bsClear);
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    fmt |= s->Alignment() == taLeftJustify ? DT_LEFT : s->Alignment() == taRightJustify ? DT_RIGHT : DT_CENTER;
    DrawCanvasText(c, s->Text(), t, fmt);
  }
  // What is left to the right of the last section is drawn as one empty raised piece.
  if (x < client.Right) Edge(c, {x, 0, client.Right, client.Bottom}, EDGE_RAISED, BF_RECT | BF_SOFT);
}

void THeaderControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // Dividers are tried before sections, because their zone lies over the ends of both neighbours;
  // a press there resizes and is not a click.
  Integer d = CanSizeSections() ? DividerAt(x) : -1;
  if (d >= 0) {
    FSizing = d;
    FSizeStart = x;
    FWidthStart = FSections->Items(d)->Width();
    return;
  }
  Integer s = SectionAt(x);
  if (s >= 0 && FSections->Items(s)->AllowClick()) {
    FPressed = s;
    Invalidate();
  }
}

void THeaderControl::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  // The width is worked out from where the drag began, not from the last move, so clamping does
  // not add up. From 100 with a minimum of 50, a drag of -80 gives 50, and going back to -20 gives
  // 80.
  if (FSizing >= 0) FSections->Items(FSizing)->SetWidth(FWidthStart + x - FSizeStart);
}

void THeaderControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (FSizing >= 0) {
    Integer s = FSizing;
    // The drag is ended before the handler runs, so the handler finds the control at rest.
    // OnSectionResize comes once, at the release.
    FSizing = -1;
    FSections->Items(s)->SetWidth(FWidthStart + x - FSizeStart);
    OnSectionResize(this, FSections->Items(s));
    return;
  }
  if (FPressed >= 0) {
    Integer s = FPressed;
    FPressed = -1;
    Invalidate();
    // A click counts only if the mouse is released over the section where it was pressed; dragging
    // off cancels it.
    if (SectionAt(x) == s && y >= 0 && y < Height()) OnSectionClick(this, FSections->Items(s));
  }
}

void THeaderControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case HDM_GETITEMCOUNT: m.Result = FSections->Count(); return;
    case WM_SETCURSOR:
      if (LOWORD(m.LParam) == HTCLIENT) {
        TPoint p;
        GetCursorPos(&p);
        p = ScreenToClient(p);
        // During a drag the cursor stays as it is even if the mouse has run ahead of a divider
        // held by its limits. The result of 1 says the cursor is set, so the base class is not
        // asked.
        if ((CanSizeSections() && DividerAt(p.X) >= 0) || FSizing >= 0) {
          ::SetCursor(Screen->Cursors(crHSplit));
          m.Result = 1;
          return;
        }
      }
      break;
    default: break;
  }
  TCustomControl::Dispatch(m);
}

// ===========================================================================
// THeader

IMPLEMENT_CLASS(THeader, p) {
  // Declared again with alNone, since this constructor changes the alignment inherited from
  // THeaderControl.
  p.Prop("Align", &THeader::Align, &THeader::SetAlign).Default(alNone);
  p.Prop("AllowResize", &THeader::AllowResize, &THeader::SetAllowResize).Default(true);
  p.Prop("BorderStyle", &THeader::BorderStyle, &THeader::SetBorderStyle).Default(bsSingle);
}

THeader::THeader(TComponent* owner) : THeaderControl(owner) {
  FHeight = 25;
  FAlign = alNone;
}

void THeader::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  // The border is part of the window's style, which CreateParams sets, so an existing window has
  // to be made anew. Without one the field is enough.
  if (HandleAllocated()) RecreateWnd();
}

void THeader::CreateParams(TCreateParams& params) {
  THeaderControl::CreateParams(params);
  if (FBorderStyle == bsSingle) params.Style |= WS_BORDER;
}

// Shows flat text with dividers in place of the raised sections of the base class; mouse handling
// is inherited, so sections are resized and clicked in the same way.
void THeader::Paint() {
  TCanvas* c = Canvas();
  TRect client = ClientRect();
  FillSolid(c, client, Color());
  c->Font()->Assign(Font());
  c->Pen()->SetWidth(1);
  for (Integer i = 0; i < Sections()->Count(); ++i) {
    THeaderSection* s = Sections()->Items(i);
    TRect r{s->Left(), 0, s->Right(), client.Bottom};
    if (s->Style() == hsOwnerDraw && OnDrawSection) {
      OnDrawSection(this, s, r, i == Pressed());
    } else {
      TRect t = r;
      InflateRect(&t, -4, 0);
      c->Brush()->SetStyle(bsClear);
      UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
      fmt |= s->Alignment() == taLeftJustify ? DT_LEFT : s->Alignment() == taRightJustify ? DT_RIGHT : DT_CENTER;
      DrawCanvasText(c, s->Text(), t, fmt);
    }
    // The divider: a shadow and a light line at the section's right edge.
    FillSolid(c, {r.Right - 2, 0, r.Right - 1, client.Bottom}, clBtnShadow);
    FillSolid(c, {r.Right - 1, 0, r.Right, client.Bottom}, clBtnHighlight);
  }
}

// Registered classes can be found by name when a form is read, so this has to run before forms
// with these controls are loaded. It also calls the registration of the tree view, calendar and
// cool bar classes, so one call covers them.
void RegisterComCtrlsClasses() {
  RegisterClasses({THeaderControl::StaticClass(), THeader::StaticClass(), TTabControl::StaticClass(), TPageControl::StaticClass(), TTabSheet::StaticClass(),
                   TStatusBar::StaticClass(), TToolBar::StaticClass(), TToolButton::StaticClass(),
                   TProgressBar::StaticClass(), TTrackBar::StaticClass(), TUpDown::StaticClass()});
  RegisterTreeViewClasses();
  RegisterCalendarsClasses();
  RegisterCoolBarClasses();
}
