// Strings made from bytes in a buffer that can be read past them, for text made cell by cell
// (numbers, dates, fetched columns): most are short, and a short one is copied as a block.
#pragma once

#include "platform/System.h"

#include <cstddef>

// The N bytes at P (at most 15) as a string, where at least 16 bytes from P may be read: copied
// as one block into the string's own room, without a call.
[[gnu::always_inline]] inline String ShortStrOfReadable(const char* P, std::size_t N) {
  String R(P, 15);
  R.resize(N);
  return R;
}

// The N bytes at P as a string, where at least 16 bytes from P may be read. One expression, so
// that either way builds the result in place.
[[gnu::always_inline]] inline String StrOfReadable(const char* P, std::size_t N) {
  return N <= 15 ? ShortStrOfReadable(P, N) : String(P, N);
}
