/*
 * Implements two buttons that show a picture beside their caption. TSpeedButton has no window of
 * its own: it follows the mouse through FState and FDragging, keeps one button down per group by
 * broadcasting to its parent's children, and paints itself. TBitBtn is a real window button that
 * Windows asks it to draw; it holds a hidden TSpeedButton, FEngine, which stores the glyph and
 * works out the layout. Pictures for each state are cut from the glyph strip on first use and
 * cached in FImages, so whatever alters their look has to call ClearImages.
 */
#include "platform/Buttons.h"

#include "platform/Forms.h"

IMPLEMENT_CLASS(TSpeedButton, p) {
  // Width and Height defaults repeat the 23 by 22 that the constructor sets, so the two places
  // have to change together.
  p.Prop("Width", &TSpeedButton::Width, &TSpeedButton::SetWidth).Default(23);
  p.Prop("Height", &TSpeedButton::Height, &TSpeedButton::SetHeight).Default(22);
  p.Prop("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
  p.Prop("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
  p.Prop("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
  p.Prop("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
  p.Prop("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
  p.Prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
  p.Prop("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft);
  p.Prop("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1);
  p.Prop("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
  p.Prop("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent).Default(true);
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), FGlyph(new TBitmap) {
  FControlStyle = {csCaptureMouse, csDoubleClicks};
  FWidth = 23;
  FHeight = 22;
  FParentColor = true;
  // Hooked up so that edits made directly to the bitmap, not just those through SetGlyph, drop the
  // cached pictures and repaint.
  FGlyph->OnChange = TNotifyEvent(this, &TSpeedButton::GlyphChanged);
}

TSpeedButton::~TSpeedButton() {
  ClearImages();
  delete FGlyph;
}

void TSpeedButton::ClearImages() {
  for (auto& b : FImages) {
    delete b;
    // StateImage takes a non-null slot as a finished picture, so a deleted one must be nulled or
    // it would be drawn again.
    b = nullptr;
  }
}

void TSpeedButton::GlyphChanged(TObject*) {
  ClearImages();
  // A strip of square images tells how many it holds.
  if (!FGlyph->Empty() && FGlyph->Height() > 0 && FGlyph->Width() % FGlyph->Height() == 0) {
    // A 64 by 16 strip holds 4 images. An 80 by 16 one would give 5, more than a strip may have,
    // so it counts as a single image. A 40 by 16 bitmap does not divide evenly and leaves the
    // count as it was.
    Integer n = FGlyph->Width() / FGlyph->Height();
    FNumGlyphs = n > 4 ? 1 : n;
  }
  Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* value) {
  // The contents are assigned to the button's own bitmap and ownership stays with the caller;
  // TBitBtn::SetKind deletes its bitmap right after passing it on.
  if (value) FGlyph->Assign(value);
  else FGlyph->Assign(nullptr);
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs v) {
  // Zero and negative counts are ignored, while counts above 4 are cut to 4. A new count changes
  // where the strip is cut, so the cached pictures have to go.
  if (v <= 0) return;
  if (v > 4) v = 4;
  if (v == FNumGlyphs) return;
  FNumGlyphs = v;
  ClearImages();
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout v) {
  FLayout = v;
  Invalidate();
}

void TSpeedButton::SetMargin(Integer v) {
  // -1 is the lowest value accepted and asks CalcLayout to work out the margin itself.
  if (v < -1) return;
  FMargin = v;
  Invalidate();
}

void TSpeedButton::SetSpacing(Integer v) {
  FSpacing = v;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool v) {
  FTransparent = v;
  Invalidate();
}

void TSpeedButton::SetFlat(bool v) {
  FFlat = v;
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool v) {
  if (FAllowAllUp == v) return;
  FAllowAllUp = v;
  // Broadcasts so that the other buttons of the group take over the new setting.
  UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(Integer v) {
  if (FGroupIndex == v) return;
  FGroupIndex = v;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool v) {
  // A button outside any group cannot stay down, so the request is turned into "up" before the
  // comparison.
  if (FGroupIndex == 0) v = false;
  if (v == FDown) return;
  // A down button whose group must keep one down refuses to come up through this method. It is
  // released when another button of the group goes down, by Dispatch writing FDown directly.
  if (FDown && !FAllowAllUp) return;
  FDown = v;
  FState = v ? bsExclusive : bsUp;
  Invalidate();
  // Comes after FDown is set, because the receivers read it from the sender to decide whether to
  // come up.
  if (v) UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
  // The message travels through the parent, so a button without one has nobody to tell and its
  // group has no effect yet.
  if (FGroupIndex == 0 || !Parent()) return;
  TMessage m{CM_BUTTONPRESSED, WPARAM(FGroupIndex), LPARAM(this), 0};
  Parent()->Broadcast(m);
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_BUTTONPRESSED:
      if (Integer(m.WParam) == FGroupIndex) {
        auto* sender = reinterpret_cast<TSpeedButton*>(m.LParam);
        // The broadcast reaches the sender as well; without this test it would release itself.
        if (sender != this) {
          if (sender->FDown && FDown) {
            // Set directly, since SetDown would refuse while FAllowAllUp is false.
            FDown = false;
            FState = bsUp;
            Invalidate();
          }
          // Copied even when the sender is up, which keeps the setting the same across the group.
          FAllowAllUp = sender->FAllowAllUp;
        }
      }
      return;
    case WM_LBUTTONDBLCLK:
      TGraphicControl::Dispatch(m);
      if (FDown) DblClick();
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(Word(m.WParam), GetText()) && Enabled() && Visible() && Parent() && Parent()->Showing()) {
        // The accelerator raises a click without touching FDown or FState; a result of 1 reports
        // the key as used.
        Click();
        m.Result = 1;
      } else {
        TGraphicControl::Dispatch(m);
      }
      return;
    case CM_MOUSEENTER:
      TGraphicControl::Dispatch(m);
      // Hovering changes the look of flat buttons alone, so others skip the repaint.
      if (FFlat && !FMouseInControl && Enabled()) {
        FMouseInControl = true;
        Invalidate();
      }
      return;
    case CM_MOUSELEAVE:
      TGraphicControl::Dispatch(m);
      if (FFlat && FMouseInControl) {
        FMouseInControl = false;
        Invalidate();
      }
      return;
    case CM_ENABLEDCHANGED:
    case CM_SYSCOLORCHANGE:
      // The generated disabled picture contains the system highlight and shadow colours, so it has
      // to be rebuilt when these change.
      ClearImages();
      TGraphicControl::Dispatch(m);
      Invalidate();
      return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      TGraphicControl::Dispatch(m);
      Invalidate();
      return;
    default: TGraphicControl::Dispatch(m);
  }
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  // A button already held down by its group keeps its bsExclusive look during the press.
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  // Marks that the press began here. MouseMove and MouseUp do nothing without it, so releasing a
  // press that started elsewhere makes no click.
  FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!FDragging) return;
  // Dragging off the button shows it released and coming back shows it pressed again, so the user
  // can still back out before letting go.
  TButtonState s = FDown ? bsExclusive : bsUp;
  if (x >= 0 && x < ClientWidth() && y >= 0 && y < ClientHeight()) s = FDown ? bsExclusive : bsDown;
  if (s != FState) {
    FState = s;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!FDragging) return;
  // Cleared before Click runs, so the press is already over when the click handler takes control.
  FDragging = false;
  bool doClick = x >= 0 && x < ClientWidth() && y >= 0 && y < ClientHeight();
  if (FGroupIndex == 0) {
    FState = bsUp;
    FMouseInControl = FMouseInControl && doClick;
    Invalidate();
  } else if (doClick) {
    // A down button that may not come up is left unchanged by SetDown, but the click below still
    // happens.
    SetDown(!FDown);
    if (FDown) Invalidate();
  } else {
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  }
  // Last on purpose: the handler then sees the new FDown and FState.
  if (doClick) Click();
}

namespace {
// The mask drops the top byte so that the key can be compared with pixel values masked in the same
// way.
TColor TransparentKey(TBitmap* glyph) { return ColorToRGB(glyph->TransparentColor()) & 0xFFFFFF; }

// The weights add up to 256, so the shift by 8 brings the result back to 0 to 255: white gives 255
// and pure red 76.
int Luminance(TColor c) { return (77 * GetRValue(c) + 150 * GetGValue(c) + 29 * GetBValue(c)) >> 8; }
}  // namespace

// Returns the picture for a state, or null without a glyph. The button keeps ownership, and the
// pointer is good until the next ClearImages. The number of the state serves both as cache slot
// and as place in the strip; with 4 images in 64 pixels, slot 2 is cut from x = 32.
TBitmap* TSpeedButton::StateImage(TButtonState state) {
  if (FGlyph->Empty()) return nullptr;
  Integer index = Integer(state);
  if (FImages[index]) return FImages[index];
  Integer w = FGlyph->Width() / (FNumGlyphs > 0 ? FNumGlyphs : 1), h = FGlyph->Height();
  TColor key = TransparentKey(FGlyph);
  auto* img = new TBitmap;
  img->SetWidth(w);
  img->SetHeight(h);
  TCanvas* c = img->Canvas();
  // An image of its own in the strip, else one made from the first.
  Integer source = index < FNumGlyphs ? index : 0;
  if (state == bsDisabled && FNumGlyphs < 2) {
    // Engraved: the ink of the first image in highlight, one pixel down and
    // right, under the same in shadow.
    c->Brush()->SetColor(key);
    // Filling with the key colour makes everything that is not drawn afterwards transparent.
    c->FillRect({0, 0, w, h});
    TCanvas* g = FGlyph->Canvas();
    std::vector<bool> ink(size_t(w * h));
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x) {
        TColor p = g->Pixels(x, y) & 0xFFFFFF;
        // Ink is whatever is neither background nor light; pixels with a luminance of 192 or more
        // are left out, so white areas do not turn into shadow.
        ink[size_t(y * w + x)] = p != key && Luminance(p) < 192;
      }
    TColor hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow);
    // The highlight pass has to come first, because the shadow pass then covers it where the two
    // overlap. Ink in the last column or row has no room for a highlight.
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x)
        if (ink[size_t(y * w + x)] && x + 1 < w && y + 1 < h) c->SetPixels(x + 1, y + 1, hi);
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x)
        if (ink[size_t(y * w + x)]) c->SetPixels(x, y, sh);
  } else {
    c->CopyRect({0, 0, w, h}, FGlyph->Canvas(), {source * w, 0, source * w + w, h});
  }
  img->SetTransparentColor(key);
  img->SetTransparent(true);
  FImages[index] = img;
  return img;
}

// Places glyph and caption within client and returns positions including client's own offset. It
// depends on glyph, caption, font and the layout settings but not on the pressed state; the
// callers add the one pixel shift themselves.
void TSpeedButton::CalcLayout(const TRect& client, TPoint& glyphPos, TRect& textBounds) {
  TSize glyph{0, 0};
  if (!FGlyph->Empty()) glyph = {FGlyph->Width() / (FNumGlyphs > 0 ? FNumGlyphs : 1), FGlyph->Height()};
  String caption = GetText();
  TSize text{0, 0};
  if (!caption.empty()) {
    // Measured on the screen: the button may have no window to draw on yet.
    TRect r = ScreenTextRect(Font(), caption, client.Width(), DT_SINGLELINE);
    text = {r.Width(), r.Height()};
  }
  bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
  TPoint gp, tp;
  if (horizontal) {
    // Adding 1 rounds an odd remainder up: a height of 25 with a glyph of 18 gives (25 - 18 + 1) /
    // 2 = 4.
    gp.Y = (client.Height() - glyph.cy + 1) / 2;
    tp.Y = (client.Height() - text.cy + 1) / 2;
  } else {
    gp.X = (client.Width() - glyph.cx + 1) / 2;
    tp.X = (client.Width() - text.cx + 1) / 2;
  }
  Integer spacing = FSpacing, margin = FMargin;
  // With just one of the two parts there is no gap to keep. This also replaces a spacing of -1, so
  // a lone part is centred below.
  if (text.cx == 0 || glyph.cx == 0) spacing = 0;
  Integer extent = horizontal ? client.Width() : client.Height();
  Integer glyphExtent = horizontal ? glyph.cx : glyph.cy;
  Integer textExtent = horizontal ? text.cx : text.cy;
  // Take a width of 75, a glyph of 18 and a text of 27. Spacing 4 makes a total of 49, a margin of
  // (75 - 49 + 1) / 2 = 13 and text at 35. Spacing -1 shares the free 30 pixels in thirds: margin
  // 10 and gap 10.
  if (margin == -1) {
    if (spacing == -1) {
      Integer total = glyphExtent + textExtent;
      margin = (extent - total) / 3;
      spacing = margin;
    } else {
      Integer total = glyphExtent + spacing + textExtent;
      margin = (extent - total + 1) / 2;
    }
  } else if (spacing == -1) {
    // With a fixed margin of 5 and the same sizes, 52 pixels remain after the glyph; the text is
    // centred in them with a gap of (52 - 27) / 2 = 12.
    Integer total = extent - (margin + glyphExtent);
    spacing = (total - textExtent) / 2;
  }
  switch (FLayout) {
    case blGlyphLeft:
      gp.X = margin;
      tp.X = gp.X + glyph.cx + spacing;
      break;
    case blGlyphRight:
      gp.X = client.Width() - margin - glyph.cx;
      tp.X = gp.X - spacing - text.cx;
      break;
    case blGlyphTop:
      gp.Y = margin;
      tp.Y = gp.Y + glyph.cy + spacing;
      break;
    case blGlyphBottom:
      gp.Y = client.Height() - margin - glyph.cy;
      tp.Y = gp.Y - spacing - text.cy;
      break;
  }
  glyphPos = {gp.X + client.Left, gp.Y + client.Top};
  textBounds = {tp.X + client.Left, tp.Y + client.Top, tp.X + client.Left + text.cx, tp.Y + client.Top + text.cy};
}

void TSpeedButton::Paint() {
  TCanvas* c = TGraphicControl::Canvas();
  bool designing = ComponentState().Contains(csDesigning);
  // Painting also brings FState in line with Enabled. Ending the drag here means a press begun
  // before the button was disabled makes no click on release.
  if (!Enabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  }
  bool pressed = FState == bsDown || FState == bsExclusive;
  TRect r = ClientRect();
  HDC dc = c->Handle();
  if (!FFlat) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    // DFCS_ADJUSTRECT shrinks r to the inside of the frame, so the dither below does not paint
    // over the border.
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pressed ? DFCS_PUSHED : 0));
    c->Refresh();
  } else {
    if (!FTransparent || pressed) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(clBtnFace);
      c->FillRect(r);
    }
    // At rest a flat button has no edge; in the designer it is always drawn so that the button can
    // be seen.
    if ((FMouseInControl && Enabled()) || pressed || designing) {
      TRect e = r;
      DrawEdge(dc, &e, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      c->Refresh();
    }
    InflateRect(&r, -1, -1);
  }
  // Down in a group and not under the mouse: the checked-dither look.
  if (FState == bsExclusive && (!FFlat || !FMouseInControl)) {
    TColor hi = ColorToRGB(clBtnHighlight), face = ColorToRGB(clBtnFace);
    // Colours alternate by the parity of x and y, giving a checkerboard of highlight and face.
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x)
        if ((x & 1) == (y & 1)) c->SetPixels(x, y, hi);
        else c->SetPixels(x, y, face);
  }
  TPoint offset = pressed ? TPoint{1, 1} : TPoint{0, 0};
  TPoint gp;
  TRect tb;
  // Uses the full client area, not the shrunken r, so the contents sit in the same place whichever
  // frame was drawn.
  CalcLayout(ClientRect(), gp, tb);
  if (TBitmap* img = StateImage(FState)) c->Draw(gp.X + offset.X, gp.Y + offset.Y, img);
  String caption = GetText();
  if (!caption.empty()) {
    OffsetRect(&tb, offset.X, offset.Y);
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // Disabled text is drawn twice: highlight one pixel down and right, then shadow over it
    // through the common call below.
    if (FState == bsDisabled) {
      TRect shade = tb;
      OffsetRect(&shade, 1, 1);
      c->Font()->SetColor(clBtnHighlight);
      DrawCanvasText(c, caption, shade, fmt);
      c->Font()->SetColor(clBtnShadow);
    }
    DrawCanvasText(c, caption, tb, fmt);
  }
}

// ===========================================================================
// TBitBtn

IMPLEMENT_CLASS(TBitBtn, p) {
  // The glyph is stored for custom buttons alone, since the other kinds get theirs from SetKind.
  p.Prop("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph).Stored([](TBitBtn* b) { return b->Kind() == TBitBtnKind::bkCustom; });
  p.Prop("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(TBitBtnKind::bkCustom);
  p.Prop("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
  p.Prop("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
  p.Prop("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
  p.Prop("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
}

// The engine has neither owner nor parent, so nothing else frees it and the destructor must.
TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), FEngine(new TSpeedButton(nullptr)) {}

TBitBtn::~TBitBtn() { delete FEngine; }

void TBitBtn::CreateParams(TCreateParams& params) {
  TButton::CreateParams(params);
  // The low four bits hold the button type, so they are cleared before BS_OWNERDRAW goes in;
  // or-ing it onto another type would give a different style.
  params.Style = (params.Style & ~DWORD(0xF)) | BS_OWNERDRAW;
}

void TBitBtn::SetGlyph(TBitmap* v) {
  FEngine->SetGlyph(v);
  // A glyph supplied from outside turns any kind into a custom one. SetKind avoids this by calling
  // the engine directly.
  FKind = TBitBtnKind::bkCustom;
  Invalidate();
}
void TBitBtn::SetLayout(TButtonLayout v) {
  FEngine->SetLayout(v);
  Invalidate();
}
void TBitBtn::SetMargin(Integer v) {
  FEngine->SetMargin(v);
  Invalidate();
}
void TBitBtn::SetNumGlyphs(TNumGlyphs v) {
  FEngine->SetNumGlyphs(v);
  Invalidate();
}
void TBitBtn::SetSpacing(Integer v) {
  FEngine->SetSpacing(v);
  Invalidate();
}

namespace {
// The glyph of a kind: a tick, a cross or a question mark on olive (left out when drawn).
TBitmap* KindGlyph(TBitBtnKind kind) {
  enum { none, tick, cross, question } mark = none;
  TColor colour = clBlack;
  switch (kind) {
    case TBitBtnKind::bkOK: case TBitBtnKind::bkYes: case TBitBtnKind::bkAll: mark = tick; colour = clGreen; break;
    case TBitBtnKind::bkCancel: case TBitBtnKind::bkNo: case TBitBtnKind::bkAbort: mark = cross; colour = clRed; break;
    case TBitBtnKind::bkHelp: mark = question; colour = clNavy; break;
    default: break;
  }
  // Kinds without a mark, such as Close and Retry, return null, and SetKind then clears the glyph.
  // Otherwise the caller has to delete the bitmap.
  if (mark == none) return nullptr;
  auto* b = new TBitmap;
  b->SetWidth(18);
  b->SetHeight(18);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect({0, 0, 18, 18});
  c->Pen()->SetColor(colour);
  c->Pen()->SetWidth(3);
  switch (mark) {
    case tick:
      c->MoveTo(3, 9);
      c->LineTo(7, 13);
      c->LineTo(15, 4);
      break;
    case cross:
      c->MoveTo(4, 4);
      c->LineTo(14, 14);
      c->MoveTo(14, 4);
      c->LineTo(4, 14);
      break;
    default:
      c->Font()->SetColor(colour);
      c->Font()->SetStyle({fsBold});
      c->Brush()->SetStyle(bsClear);
      c->TextOut(5, 1, "?");
      break;
  }
  return b;
}
}  // namespace

void TBitBtn::SetKind(TBitBtnKind v) {
  FKind = v;
  // Switching to custom keeps the caption, result and glyph of the previous kind as a starting
  // point.
  if (v == TBitBtnKind::bkCustom) return;
  static const struct {
    const char* caption;
    TModalResult result;
  } kinds[] = {{"", mrNone},        {"OK", mrOk},           {"Cancel", mrCancel}, {"&Help", mrNone},
               {"&Yes", mrYes},     {"&No", mrNo},          {"&Close", mrNone},   {"Abort", mrAbort},
               {"&Retry", mrRetry}, {"&Ignore", mrIgnore},  {"&All", mrAll}};
  // The kind's number is the index, so the rows must stay in the order of the enumeration.
  const auto& k = kinds[size_t(v)];
  SetCaption(k.caption);
  SetModalResult(k.result);
  // Default and Cancel are switched on here but not off again when the kind later changes.
  if (v == TBitBtnKind::bkOK || v == TBitBtnKind::bkYes) SetDefault(true);
  if (v == TBitBtnKind::bkCancel || v == TBitBtnKind::bkNo) SetCancel(true);
  TBitmap* g = KindGlyph(v);
  FEngine->SetGlyph(g);
  delete g;
  Invalidate();
}

void TBitBtn::Click() {
  // Close closes the form it sits on.
  if (FKind == TBitBtnKind::bkClose) {
    if (TCustomForm* f = GetParentForm(this)) {
      f->Close();
      // Goes straight to the base class, past TButton::Click, after the form has been told to
      // close. Without a parent form the ordinary click below is used.
      TButtonControl::Click();
      return;
    }
  }
  TButton::Click();
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& di) {
  TCanvas c;
  // The canvas borrows the device context for this one call; setting the handle to null at the end
  // lets go of it before the canvas is destroyed.
  c.SetHandle(di.hDC);
  TRect r = di.rcItem;
  bool pressed = di.itemState & ODS_SELECTED;
  bool focused = di.itemState & ODS_FOCUS;
  if (IsActive()) {
    // The button Enter would press wears a dark outline.
    c.Brush()->SetColor(cl3DDkShadow);
    c.FrameRect(r);
    InflateRect(&r, -1, -1);
  }
  c.Brush()->SetColor(clBtnFace);
  c.FillRect(r);
  DrawFrameControl(di.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pressed ? DFCS_PUSHED : 0));
  c.Refresh();
  // CalcLayout reads the caption and font of the engine, so these are copied before each layout;
  // otherwise the text would be measured with old values.
  FEngine->SetBounds(0, 0, Width(), Height());
  FEngine->SetCaption(GetText());
  FEngine->Font()->Assign(Font());
  TPoint gp;
  TRect tb;
  FEngine->CalcLayout({0, 0, Width(), Height()}, gp, tb);
  Integer off = pressed ? 1 : 0;
  // Disabled takes precedence over pressed, so a button disabled during a press still shows its
  // disabled picture.
  TButtonState state = !Enabled() ? bsDisabled : pressed ? bsDown : bsUp;
  if (TBitmap* img = FEngine->GlyphImage(state)) c.Draw(gp.X + off, gp.Y + off, img);
  String caption = GetText();
  if (!caption.empty()) {
    OffsetRect(&tb, off, off);
    c.Font()->Assign(Font());
    c.Brush()->SetStyle(bsClear);
    UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (!Enabled()) {
      TRect shade = tb;
      OffsetRect(&shade, 1, 1);
      c.Font()->SetColor(clBtnHighlight);
      DrawCanvasText(&c, caption, shade, fmt);
      c.Font()->SetColor(clBtnShadow);
    }
    DrawCanvasText(&c, caption, tb, fmt);
  }
  if (focused) {
    TRect f = r;
    // r is the inside of the frame by now, and the focus rectangle sits two pixels further in.
    InflateRect(&f, -2, -2);
    c.DrawFocusRect(f);
  }
  c.SetHandle(nullptr);
}

void TBitBtn::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_DRAWITEM:
      DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam));
      // A result of 1 tells the sender that the item has been drawn.
      m.Result = 1;
      return;
    case BM_SETSTYLE:
      // Default or not, the button stays drawn by us; it repaints for the outline.
      m.WParam = BS_OWNERDRAW;
      TButton::Dispatch(m);
      Invalidate();
      return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
      TButton::Dispatch(m);
      // The picture is drawn by this class, so a change of text, font or enabled state needs its
      // own repaint after the base class has handled it.
      Invalidate();
      return;
    default: TButton::Dispatch(m);
  }
}

void RegisterButtonsClasses() { RegisterClasses({TSpeedButton::StaticClass(), TBitBtn::StaticClass()}); }
