// The window system's two standard metafile formats, read into the records
// of our own (TMetafile): the Windows metafile, with or without the placeable
// header in front, and the enhanced metafile. Not for use outside platform/.
#pragma once

#include <vector>

#include "platform/Graphics.h"

namespace winpriv {

enum class MetafileFormat { None, Windows, Enhanced };

// Which standard format data starts like; None for anything else (our own
// format among them).
MetafileFormat standardMetafileFormat(const String& data);

// What a standard metafile's header says.
struct StandardMetafile {
  bool Enhanced = false;
  // The picture's size in pixels at 96 per inch (the frame of an enhanced
  // metafile, the placeable header's box); 0 when the file names none.
  Integer Width = 0, Height = 0;
  String Description;  // an enhanced metafile's description text
};

// Checks every record of data (a standard metafile) and plays it into records
// as a metafile canvas of the picture's size would record it. Record kinds the
// platform does not draw are skipped. Raises EInvalidGraphic "Metafile is not
// valid" when the header or any record is damaged; never reads past data.
StandardMetafile readStandardMetafile(const String& data, std::vector<TMetafileRecord>& records);

}  // namespace winpriv
