#include "toolkit/dcconsts.h"

#include "platform/Resources.h"

String DCMessage(Integer Ident) {
  String text = LoadStr(Ident);
  // The string table's lines cannot hold this text's leading line break.
  if (Ident == SDCErrorCode && !text.empty()) text = "\r\n" + text;
  return text;
}
