// Report datasets over the platform's datasets, and the blob helpers that
// views showing blob fields use.
#pragma once

#include "platform/DB.h"
#include "report/FR_DSet.h"

// Blob, memo, graphic, formatted memo, OLE and typed binary fields.
bool frIsBlob(TField* Field);
// The blob's bytes into a picture, a graphic or a string list.
void frAssignBlobTo(TField* Blob, TPersistent* Obj);
// The blob's bytes into Stream, which is left at position 0.
void frAssignBlobToStream(TField* Blob, TStream* Stream);
