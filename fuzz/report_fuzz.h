// What the report fuzz targets share: the virtual printer's A4 before each input, and a stream's bytes.
#pragma once

#include "report/FR_Class.h"

#include <vector>

inline void UseVirtualA4() {
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
  Prn->SetPrinterInfo(9, 0, 0, 0, -1);
}

inline std::vector<Byte> StreamBytes(TMemoryStream& S) {
  const Byte* P = static_cast<const Byte*>(S.Memory());
  return std::vector<Byte>(P, P + S.Size());
}
