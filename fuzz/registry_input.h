// Registry values written from a fuzz input, for the targets that read settings back.
#pragma once

#include "platform/Registry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

// Each value: a byte choosing section, name and kind, then four bytes (an integer) or a length byte and
// that many characters. Pick gives the section and the name of a byte. The registry file is written once,
// when all are in.
template <class Pick>
void WriteRegistryInput(TRegIniFile& Ini, const uint8_t* data, size_t size, Pick pick) {
  TRegistryBatch Batch;
  size_t I = 0;
  while (I < size) {
    const uint8_t Op = data[I++];
    const std::pair<String, String> Value = pick(Op);
    if (Op & 0x80) {
      size_t N = I < size ? data[I++] : 0;
      N = std::min(N, size - I);
      Ini.WriteString(Value.first, Value.second, String(reinterpret_cast<const char*>(data) + I, N));
      I += N;
    } else {
      int32_t V = 0;
      const size_t N = std::min<size_t>(4, size - I);
      std::memcpy(&V, data + I, N);
      I += N;
      Ini.WriteInteger(Value.first, Value.second, V);
    }
  }
}
