// The program's own small images, drawn from character art when a form is
// made: the tab images of the data windows and the tool bar glyphs.
#pragma once

#include "platform/ImgList.h"

// Adds one 16 x 16 image: 16 rows of 16 characters, "." transparent, the
// other characters colours of a small palette (see AppImages.cpp).
void AddArtImage(TCustomImageList* List, const char* const Rows[16]);

// The images of the data-window tabs, by the nodes' IMGINDEX: 0 people,
// 1 orders, 2 order lines, 3 calendar, 4 chart, 5 key, 6 table, 7 magnifier.
void AddTabImages(TCustomImageList* List);

// The tool bar glyphs, by the ToolGlyph numbers.
enum TToolGlyph {
  tgNewRoot, tgNewChild, tgDelete, tgRun, tgCancel, tgFind, tgFindNext, tgReplace, tgBuildQuery, tgHelp,
  tgParamSet, tgDatabase, tgSave, tgShowHide, tgDesignReport, ToolGlyphCount
};
void AddToolImages(TCustomImageList* List);

// The data window's tool bar: 0 filter, 1 clear filter, 2 run report,
// 3 design report, 4 customize grid, 5 save XLS, 6 save HTM, 7 exit.
void AddDataWindowImages(TCustomImageList* List);
// The filter dialog's buttons: 0 clear, 1 add, 2 remove, 3 filter.
void AddFilterImages(TCustomImageList* List);
