// Statements: prepare, bind, define, execute, fetch and describe.
#include "liteoci/Internal.h"
#include "liteoci/Sql.h"
#include "liteoci/Stmt.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

using namespace liteoci;

namespace liteoci {

// ---- Cursor bookkeeping ---------------------------------------------------------------

void readColumnInto(sqlite3_stmt* st, int i, Value& v) {
  // The storage class is read before any of the accessors below, because SQLite leaves the result
  // of sqlite3_column_type undefined once a conversion has taken place on the column.
  const int type = sqlite3_column_type(st, i);
  switch (type) {
    // Only the field that belongs to the kind is written. A Value reused from an earlier row may
    // still hold an old number or text in the other fields, so readers have to go by kind and not
    // by content.
    case SQLITE_INTEGER: v.kind = Value::Int; v.i = sqlite3_column_int64(st, i); break;
    case SQLITE_FLOAT: v.kind = Value::Real; v.r = sqlite3_column_double(st, i); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // The text first: asking for the bytes before it would count a conversion.
      const char* p = type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_column_text(st, i))
                                          : static_cast<const char*>(sqlite3_column_blob(st, i));
      v.kind = type == SQLITE_TEXT ? Value::Text : Value::Blob;
      // The length comes from SQLite and not from a terminator, so zero bytes inside a value
      // survive. A blob of no bytes is handed out as a null pointer, for which the empty literal
      // stands in with length 0.
      v.s.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
      break;
    }
    default: v.kind = Value::Null; v.s.clear(); break;
  }
}

// Resizes the row to the statement's column count and overwrites each value in place, so a Row
// passed in again keeps the room of its strings. The statement must stand on a row, that is, the
// last step returned SQLITE_ROW.
void readRowInto(sqlite3_stmt* st, Row& r) {
  int n = sqlite3_column_count(st);
  r.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) readColumnInto(st, i, r[static_cast<size_t>(i)]);
}

// Gives a row of its own for callers that keep it past the next step, such as the pending buffer
// and the rows of RETURNING. The values are copies, because SQLite's own pointers end with the
// next step or reset.
Row readRow(sqlite3_stmt* st) {
  Row r;
  readRowInto(st, r);
  return r;
}

// Ends the result set but keeps the prepared SQLite statement, which compile can then reuse when
// the same text is executed again. Buffered rows, their lock rowids and a deferred error go
// together: a leftover of one would be delivered with the rows of the next execution.
void finishCursor(StmtH& s) {
  if (s.st) sqlite3_reset(s.st);
  s.stepping = false;
  s.pending.clear();
  s.pendingPos = 0;
  s.lockRowids.clear();
  s.eof = true;
  s.hasDeferred = false;
}

// Goes further than finishCursor: the SQLite statement is finalized and the handle leaves its
// connection. Clearing the translated text belongs to it, since compile compares that text to
// decide on reuse. The caller holds the connection's lock where there is a connection, as
// OCIStmtPrepare does, because the connection's cursor set changes here.
void detachStatement(StmtH& s) {
  finishCursor(s);
  s.fetchPlanStale = true;
  if (s.st) sqlite3_finalize(s.st);
  s.st = nullptr;
  s.translated.clear();
  // drainCursors walks this set and dereferences each entry, so a handle has to leave it before
  // its connection pointer is cleared.
  if (s.conn) s.conn->cursors.erase(&s);
  s.conn = nullptr;
}

// Releases the bind, define and parameter handles that belong to the statement. Each is
// unregistered before its memory goes, so that a handle check cannot find an address that has been
// freed. The fetch plan holds raw pointers to the defines and is therefore marked stale first.
void freeStatementChildren(StmtH& s) {
  s.fetchPlanStale = true;
  for (BindH* b : s.binds) {
    unregisterHandle(b);
    delete b;
  }
  s.binds.clear();
  for (auto& [pos, d] : s.defines) {
    unregisterHandle(d);
    delete d;
  }
  s.defines.clear();
  for (auto& p : s.params) unregisterHandle(p.get());
  s.params.clear();
}

// Reads the rest of each open cursor into memory, so that no SQLite statement of the connection is
// left halfway through its rows. DDL needs this because SQLite refuses to drop a table that an
// active statement is reading; SELECT ... FOR UPDATE uses it to reach all its rows at execution.
// Later fetches take the rows from the buffer through nextRow and see no difference.
void drainCursors(Connection& c) {
  for (StmtH* s : c.cursors) {
    if (!s->stepping || !s->st) continue;
    // Rows already delivered are dropped first. With 5 buffered rows and pendingPos 3, the last 2
    // move to the front and pendingPos starts again at 0, after which the newly read rows are
    // appended in order.
    s->pending.erase(s->pending.begin(), s->pending.begin() + static_cast<long>(s->pendingPos));
    // Entry i of lockRowids belongs to entry i of pending, so both lose the same number of entries
    // at the front. The minimum covers a list shorter than the rows already consumed.
    if (!s->lockRowids.empty())
      s->lockRowids.erase(s->lockRowids.begin(),
                          s->lockRowids.begin() + static_cast<long>(std::min(s->pendingPos, s->lockRowids.size())));
    s->pendingPos = 0;
    for (;;) {
      int rc = sqlite3_step(s->st);
      if (rc == SQLITE_ROW) {
        s->pending.push_back(readRow(s->st));
        continue;
      }
      if (rc != SQLITE_DONE) {
        // The error is kept and not reported here, because the call that caused the draining may
        // concern another statement. nextRow returns it once the rows read before it have been
        // delivered, which is where the client would have met it.
        s->deferred = sqliteError(c.h, rc, s->translated);
        s->hasDeferred = true;
      }
      break;
    }
    sqlite3_reset(s->st);
    s->stepping = false;
  }
}

namespace {

// ---- Value conversion ------------------------------------------------------------------

std::string hexText(const std::string& bytes) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Each byte gives two digits, the high half first: the byte 0x4A becomes "4A". The loop variable
  // is unsigned so that a byte above 0x7F still shifts down to an index from 0 to 15.
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Accepts text with blanks around it, as in " 12.5 ", and refuses empty or blank text. The out
// parameter may have been written even when the result is false, so callers must look at the
// result first.
bool parseNumber(const std::string& text, double& out) {
  size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return false;
  size_t b = text.find_last_not_of(" \t\r\n");
  std::string t = text.substr(a, b - a + 1);
  if (t.empty()) return false;
  // Only plain decimal notation: no hexadecimal, no infinity.
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
      return false;
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  // The character filter alone would let "1-2" through. strtod stops at the second sign there, the
  // end pointer is not at the terminator, and the text is refused.
  return end && *end == 0;
}

}  // namespace

// A number as Oracle writes it without a format: no zero before the point (".5", "-.5"),
// plain decimals as long as they fit the 40 characters the server allows, else E notation.
std::string numberText(double x) {
  // Zero is handled apart because it has no leading digit to place; a negative zero also comes out
  // as "0". Infinities and NaN have no digits for the code below and take the library's spelling.
  if (x == 0 || !std::isfinite(x)) return x == 0 ? "0" : std::to_string(x);
  char buf[64];
  // Fifteen significant digits are kept, which hides the binary noise of a double: 0.1 prints as
  // 1.00000000000000e-01 and its digits reduce to "1". The sign is left out here and put back at
  // the end.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exp = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  // The number of digits before the point decides the layout. 1234.5 has digits "12345" and
  // exponent 3, so 4 digits precede the point: "1234.5". 0.05 has digit "5" and exponent -2,
  // giving -1 and one zero after the point: ".05". 1500 has digits "15" and 4 places, so two zeros
  // are appended.
  int intDigits = exp + 1;
  if (intDigits <= 0) {
    out = "." + std::string(static_cast<size_t>(-intDigits), '0') + digits;
  } else if (static_cast<size_t>(intDigits) >= digits.size()) {
    out = digits + std::string(static_cast<size_t>(intDigits) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(intDigits)) + "." + digits.substr(static_cast<size_t>(intDigits));
  }
  // The length is measured without the sign. 1e38 takes 39 characters and stays plain, while 1e39
  // would take 40 and becomes "1E+39"; 1.5e45 becomes "1.5E+45".
  if (out.size() > 39) {
    out = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : std::string()) + "E" +
          (exp < 0 ? "-" : "+") + (std::abs(exp) < 10 ? "0" : "") + std::to_string(std::abs(exp));
  }
  return (x < 0 ? "-" : "") + out;
}

// Gives the text a client sees. A date column is shown in the session's date format, which needs
// both the column's description and the connection; without either, or when the stored text does
// not read as a date, the text is returned as stored. NULL gives an empty string, so callers that
// must tell the two apart check the kind beforehand.
std::string valueText(const Value& v, const ColumnDesc* col, const Connection* conn) {
  switch (v.kind) {
    case Value::Null: return {};
    case Value::Int: return std::to_string(v.i);
    case Value::Real: return numberText(v.r);
    case Value::Blob: return hexText(v.s);
    case Value::Text:
      if (col && col->isDate && conn) {
        DateTime d;
        if (storedToDate(v.s, d)) return formatDate(d, conn->dateFormat, conn->dateLanguage);
      }
      return v.s;
  }
  return {};
}

// Text is converted when the whole of it is a number, else error 1722 is set. NULL and blobs both
// end in the default branch with error 932, so a caller has to deal with NULL first, as
// defineValue does.
bool valueNumber(const Value& v, double& out, OraError& err) {
  switch (v.kind) {
    case Value::Int: out = static_cast<double>(v.i); return true;
    case Value::Real: out = v.r; return true;
    case Value::Text:
      if (parseNumber(v.s, out)) return true;
      err = ora(1722);
      return false;
    default: err = ora(932, "inconsistent datatypes: expected NUMBER got BINARY"); return false;
  }
}

// Tries the stored form first and only then the session's date format, or DD-MON-RR without a
// connection. That order keeps a value stored as a date independent of the session's settings,
// while ordinary text columns can still be fetched into a date buffer.
bool valueDate(const Value& v, const Connection* conn, DateTime& d, OraError& err) {
  if (v.kind != Value::Text) {
    err = ora(932, "inconsistent datatypes: expected DATE got NUMBER");
    return false;
  }
  if (storedToDate(v.s, d)) return true;
  return parseDateFormat(v.s, conn ? conn->dateFormat : "DD-MON-RR", d, err, conn ? conn->dateLanguage : nullptr);
}

namespace {

// Address of one element in an array whose elements lie skip bytes apart: skip 24 and index 3 give
// base + 72. A null base stays null, which is how an absent indicator or length array is carried
// through. The cast widens before multiplying, so large arrays do not overflow 32 bits.
template <class T> T* at(dvoid* base, ub4 skip, ub4 index) {
  return base ? reinterpret_cast<T*>(static_cast<char*>(base) + static_cast<size_t>(skip) * index) : nullptr;
}

}  // namespace

// Reads element `iter` of a bind into a value.
bool bindValue(BindH& b, ub4 iter, const Connection* conn, Value& v, OraError& err) {
  // The value is located first and converted afterwards: either a callback supplies it in pieces,
  // or it lies in the client's array at element iter. Both ways leave a pointer and a length for
  // the switch on the bind's type. The pieces string is declared out here because buf may point
  // into it until the function returns.
  const char* buf = nullptr;
  size_t len = 0;
  sb2 ind = 0;
  std::string pieces;
  if (b.dynamic && b.icb) {
    dvoid* bufp = nullptr;
    ub4 alen = 0;
    ub1 piece = OCI_ONE_PIECE;
    dvoid* indp = nullptr;
    for (int guard = 0; guard < 1 << 20; ++guard) {
      // The outputs are cleared before each call, so a callback that leaves one of them unset does
      // not repeat the previous piece or indicator. The piece marker is deliberately carried over,
      // since the callback reads and changes it.
      bufp = nullptr;
      alen = 0;
      indp = nullptr;
      sb4 rc = b.icb(b.ictx, reinterpret_cast<OCIBind*>(&b), iter, 0, &bufp, &alen, &piece, &indp);
      if (rc != OCI_CONTINUE) {
        err = ora(1013, "user requested cancel of current operation (bind callback)");
        return false;
      }
      // A negative indicator makes the whole value NULL, even when earlier pieces have already
      // been collected.
      if (indp && *static_cast<sb2*>(indp) < 0) {
        v = Value::null();
        return true;
      }
      if (bufp && alen) pieces.append(static_cast<const char*>(bufp), alen);
      if (piece == OCI_ONE_PIECE || piece == OCI_LAST_PIECE) break;
    }
    buf = pieces.data();
    len = pieces.size();
    if (b.dty == SQLT_STR || b.dty == SQLT_AVC) len = strnlen(buf, len);
  } else {
    // The indicator is looked at before the buffer, so a NULL needs neither a buffer nor a valid
    // length.
    if (sb2* ip = at<sb2>(b.indp, b.skipInd, iter)) ind = *ip;
    if (ind < 0) {
      v = Value::null();
      return true;
    }
    // Without an explicit stride the elements lie one value size apart: with size 20, element 2
    // starts at byte 40; with a stride of 64 set by OCIBindArrayOfStruct it starts at byte 128.
    ub4 skip = b.skipValue ? b.skipValue : static_cast<ub4>(b.valueSz);
    buf = at<const char>(b.valuep, skip, iter);
    len = b.valueSz > 0 ? static_cast<size_t>(b.valueSz) : 0;
    // The length array can shorten a value but not lengthen it beyond the declared size, so
    // nothing past the element is read. Zero-terminated types ignore it and go by their
    // terminator.
    if (ub2* lp = at<ub2>(b.alenp, b.skipLen, iter)) {
      if (b.dty != SQLT_STR && b.dty != SQLT_AVC) len = std::min<size_t>(len, *lp);
    }
    if (!buf) {
      // A missing buffer is an error only when a size was declared. With size 0 the value is
      // empty, which the text and binary types turn into NULL.
      if (len) {
        err = ora(1460, "unimplemented or unreasonable conversion requested: no bind buffer");
        return false;
      }
      buf = "";
    }
  }
  // Text in the client's character set goes into the database's.
  auto text = [&](size_t n) {
    // This lambda serves all the character types, so a SQLT_CHR or SQLT_LNG bind of length 0
    // becomes NULL just as an empty zero-terminated string does.
    if (n == 0) {
      v = Value::null();
      return true;
    }
    if (!b.env || !b.env->converts()) {
      v = Value::text(std::string(buf, n));
      return true;
    }
    v = Value::text({});
    return fromClient(b, buf, n, v.s, err);
  };
  switch (b.dty) {
    case SQLT_STR:
    case SQLT_AVC:
      // An empty string is NULL.
      return text(b.dynamic ? len : strnlen(buf, len));
    case SQLT_CHR:
    case SQLT_AFC:
    case SQLT_LNG:
    case SQLT_VCS:
    case SQLT_RID: return text(len);
    case SQLT_BIN:
    case SQLT_LBI:
      v = len == 0 ? Value::null() : Value::blob(std::string(buf, len));
      return true;
    case SQLT_INT:
      // The declared size selects the integer's width. The wider ones are copied out with memcpy
      // because a client's structure array need not align them. A size such as 3 matches no case
      // and ends in the error at the bottom.
      switch (len) {
        case 1: v = Value::integer(*reinterpret_cast<const int8_t*>(buf)); return true;
        case 2: { int16_t x; std::memcpy(&x, buf, 2); v = Value::integer(x); return true; }
        case 4: { int32_t x; std::memcpy(&x, buf, 4); v = Value::integer(x); return true; }
        case 8: { int64_t x; std::memcpy(&x, buf, 8); v = Value::integer(x); return true; }
        default: break;
      }
      break;
    case SQLT_UIN:
      switch (len) {
        case 1: v = Value::integer(*reinterpret_cast<const uint8_t*>(buf)); return true;
        case 2: { uint16_t x; std::memcpy(&x, buf, 2); v = Value::integer(x); return true; }
        case 4: { uint32_t x; std::memcpy(&x, buf, 4); v = Value::integer(x); return true; }
        case 8: { uint64_t x; std::memcpy(&x, buf, 8); v = Value::integer(static_cast<int64_t>(x)); return true; }
        default: break;
      }
      break;
    case SQLT_FLT:
      if (len == 4) { float x; std::memcpy(&x, buf, 4); v = Value::real(x); return true; }
      if (len == 8) {
        double x;
        std::memcpy(&x, buf, 8);
        // SQLite would store a NaN as NULL, so a double that is not finite is refused instead of
        // being changed on its way in.
        if (!std::isfinite(x)) { err = ora(1426, "numeric overflow"); return false; }
        v = Value::real(x);
        return true;
      }
      break;
    case SQLT_CLOB:
    case SQLT_BLOB: {
      const auto* slot = reinterpret_cast<OCILobLocator* const*>(buf);
      // The buffer holds a pointer to a locator and not the data itself, so its size must be at
      // least that of a pointer before it is read. A locator that is not initialized binds as
      // NULL; otherwise its present content is copied into the value.
      LobH* l = slot && len >= sizeof(void*) ? as<LobH>(*slot, OCI_DTYPE_LOB) : nullptr;
      if (!l) {
        err = ora(22275);
        return false;
      }
      if (!l->initialized) v = Value::null();
      else v = b.dty == SQLT_CLOB ? Value::text(l->content) : Value::blob(l->content);
      return true;
    }
    case SQLT_DAT: {
      // The client's date format takes 7 bytes. A longer buffer is accepted and its rest ignored,
      // a shorter one falls through to the conversion error.
      if (len < 7) break;
      DateTime d;
      if (!ociToDate(reinterpret_cast<const ub1*>(buf), d)) {
        err = ora(1858);
        return false;
      }
      v = Value::text(dateToStored(d));
      return true;
    }
    default: break;
  }
  (void)conn;
  // Reached by bind types without a case and by sizes their case does not take, such as a SQLT_INT
  // of 3 bytes. The message names both, so either cause can be told from it.
  err = ora(1460, "unimplemented or unreasonable conversion requested (bind type " + std::to_string(b.dty) +
                      ", size " + std::to_string(len) + ")");
  return false;
}

// Stores one value into row `row` of a define. Returns 0, 1 (truncated) or -1 (error).
int defineValue(DefineH& d, ub4 row, const Value& v, const ColumnDesc& col, const Connection* conn,
                OraError& err) {
  // The indicator, length and return code are parallel arrays, each with its own stride, and any
  // of them may be absent. Each write below is therefore guarded by a check of its pointer.
  sb2* ind = at<sb2>(d.indp, d.skipInd, row);
  ub2* rlen = at<ub2>(d.rlenp, d.skipLen, row);
  ub2* rcode = at<ub2>(d.rcodep, d.skipRcode, row);
  ub4 skip = d.skipValue ? d.skipValue : static_cast<ub4>(std::max<sb4>(d.valueSz, 0));
  char* buf = at<char>(d.valuep, skip, row);
  size_t cap = d.valueSz > 0 ? static_cast<size_t>(d.valueSz) : 0;
  if (rcode) *rcode = 0;

  if (d.mode & OCI_DYNAMIC_FETCH) {
    if (!d.ocb) {
      err = ora(24374);
      return -1;
    }
    // Blobs go out as their bytes, while text is converted to the client's character set before it
    // is cut into pieces, so the offsets below count client bytes.
    std::string data = v.kind == Value::Blob ? v.s : forClient(d, v.kind == Value::Text ? v.s : valueText(v, &col, conn));
    size_t off = 0;
    ub1 piece = OCI_FIRST_PIECE;
    int idle = 0;
    // The test stands at the end because the callback must run at least once, also for NULL and
    // for empty data, to give the place for the indicator and the length.
    do {
      dvoid* pb = nullptr;
      ub4* alen = nullptr;
      dvoid* pind = nullptr;
      ub2* prc = nullptr;
      sb4 rc = d.ocb(d.octx, reinterpret_cast<OCIDefine*>(&d), row, &pb, &alen, &piece, &pind, &prc);
      if (rc != OCI_CONTINUE) {
        err = ora(1013, "user requested cancel of current operation (define callback)");
        return -1;
      }
      if (v.isNull()) {
        if (pind) *static_cast<sb2*>(pind) = -1;
        if (alen) *alen = 0;
        break;
      }
      // The callback announces the room of its buffer in the length variable, which is then
      // overwritten with the bytes placed there. With 10000 bytes and 4096 of room each time, the
      // rounds carry 4096, 4096 and 1808 bytes.
      size_t room = alen ? *alen : 0;
      size_t n = std::min(room, data.size() - off);
      if (n && pb) std::memcpy(pb, data.data() + off, n);
      else n = 0;
      if (alen) *alen = static_cast<ub4>(n);
      if (pind) *static_cast<sb2*>(pind) = 0;
      if (prc) *prc = 0;
      off += n;
      piece = OCI_NEXT_PIECE;
      idle = n ? 0 : idle + 1;
      // Three rounds in a row without a byte moved end the fetch with an error. Otherwise a
      // callback that offers no buffer or no room would keep this loop running for good.
      if (idle > 2) {
        err = ora(24345);
        return -1;
      }
    } while (off < data.size());
    return 0;
  }

  // The locator still carries the previous row's content when it is reused, so it is emptied and
  // marked uninitialized. The general NULL handling follows and still asks for an indicator.
  if (v.isNull() && (d.dty == SQLT_CLOB || d.dty == SQLT_BLOB)) {
    auto** slot = at<OCILobLocator*>(d.valuep, d.skipValue ? d.skipValue : sizeof(OCILobLocator*), row);
    if (LobH* l = slot ? as<LobH>(*slot, OCI_DTYPE_LOB) : nullptr) {
      l->initialized = false;
      l->hasOrigin = false;
      l->content.clear();
    }
  }
  if (v.isNull()) {
    if (ind) *ind = -1;
    if (rlen) *rlen = 0;
    if (rcode) *rcode = 1405;
    // Without an indicator the client would have no way to learn of the NULL, so the fetch fails.
    // With one, the NULL is a normal result, although the return code array still receives 1405.
    if (!ind) {
      err = ora(1405);
      return -1;
    }
    return 0;
  }
  if (ind) *ind = 0;
  const Charset client = clientSetOf(d);
  // Shared by the character and raw types, returning 1 when the value was cut. With a 10-byte
  // buffer and a terminator, "ABCDEFGHIJ" leaves room for 9: "ABCDEFGHI" and a zero are written,
  // the indicator gets the full length 10, and the return code 1406.
  auto putBytes = [&](const std::string& s, bool terminate, bool pad) -> int {
    size_t room = terminate ? (cap ? cap - 1 : 0) : cap;
    // The cut may fall inside a character, so for a client set of several bytes per character the
    // loop below steps back over bytes of the form 10xxxxxx. With the bytes 61 C3 A9 and room for
    // 2, the byte after the cut is A9, so n goes back to 1 and only 61 is kept.
    size_t n = std::min(room, s.size());
    // a text cut short keeps whole characters
    if (n < s.size() && charsetMaxBytes(client) > 1)
      while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    if (buf && n) std::memcpy(buf, s.data(), n);
    if (buf && pad && n < cap) std::memset(buf + n, ' ', cap - n);
    if (buf && terminate && cap) buf[n] = 0;
    // A blank-padded value reports the whole buffer as its length, the others the bytes of the
    // value without the terminator. The length array is 16 bits wide, hence the cap.
    if (rlen) *rlen = static_cast<ub2>(std::min<size_t>(pad ? cap : n, 65535));
    if (n < s.size()) {
      // The full length tells the client how large a buffer it needs. It does not fit the signed
      // 16-bit indicator above 32767, for which -2 stands.
      if (ind) *ind = s.size() > 32767 ? -2 : static_cast<sb2>(s.size());
      if (rcode) *rcode = 1406;
      return 1;
    }
    return 0;
  };
  // Stored text that needs no conversion goes straight into the buffer.
  std::string converted;
  // Returns a reference to the stored text itself or to the outer string converted, which has to
  // live until putBytes has copied from it. Date columns take the longer way because their stored
  // form has to be written in the session's format.
  auto text = [&]() -> const std::string& {
    if (v.kind == Value::Text && !(col.isDate && conn)) {
      if (client == kDatabaseCharset) return v.s;
      textToClient(client, v.s.data(), v.s.size(), converted);
      return converted;
    }
    converted = valueText(v, &col, conn);  // digits and the date format's words: ASCII
    return client == kDatabaseCharset ? converted : converted = forClient(d, converted);
  };
  switch (d.dty) {
    case SQLT_STR:
    case SQLT_AVC: return putBytes(text(), true, false);
    case SQLT_CHR:
    case SQLT_VCS:
    case SQLT_LNG: return putBytes(text(), false, false);
    case SQLT_AFC: return putBytes(text(), false, true);
    case SQLT_BIN:
    case SQLT_LBI: return putBytes(v.kind == Value::Blob || v.kind == Value::Text ? v.s : valueText(v, &col, conn),
                                   false, false);
    case SQLT_INT:
    case SQLT_UIN: {
      double x;
      if (!valueNumber(v, x, err)) return -1;
      // Fractions are rounded with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
      x = std::round(x);
      // Converting a double outside the range of int64_t is undefined, so it is clamped first. The
      // clamped number is still far outside the smaller sizes and fails their checks, while the
      // 8-byte case tests the unclamped x.
      int64_t i = static_cast<int64_t>(std::fmax(std::fmin(x, 9.2e18), -9.2e18));
      bool ok = true;
      if (!buf) ok = false;
      else if (cap == 1) ok = d.dty == SQLT_INT ? (i >= -128 && i <= 127) : (i >= 0 && i <= 255);
      else if (cap == 2) ok = d.dty == SQLT_INT ? (i >= -32768 && i <= 32767) : (i >= 0 && i <= 65535);
      else if (cap == 4) ok = d.dty == SQLT_INT ? (i >= INT32_MIN && i <= INT32_MAX) : (i >= 0 && i <= UINT32_MAX);
      else if (cap == 8) ok = std::fabs(x) < 9.2e18 && (d.dty == SQLT_INT || i >= 0);
      else {
        err = ora(1460);
        return -1;
      }
      if (!ok) {
        err = ora(1455);
        return -1;
      }
      // The range was checked against the signed or unsigned type above, so the signed temporaries
      // only carry the low bytes: 200 for a 1-byte SQLT_UIN is written as the byte C8.
      if (cap == 1) { int8_t y = static_cast<int8_t>(i); std::memcpy(buf, &y, 1); }
      else if (cap == 2) { int16_t y = static_cast<int16_t>(i); std::memcpy(buf, &y, 2); }
      else if (cap == 4) { int32_t y = static_cast<int32_t>(i); std::memcpy(buf, &y, 4); }
      else std::memcpy(buf, &i, 8);
      if (rlen) *rlen = static_cast<ub2>(cap);
      return 0;
    }
    case SQLT_FLT: {
      double x;
      if (!valueNumber(v, x, err)) return -1;
      if (!buf || (cap != 4 && cap != 8)) {
        err = ora(1460);
        return -1;
      }
      if (cap == 4) { float y = static_cast<float>(x); std::memcpy(buf, &y, 4); }
      else std::memcpy(buf, &x, 8);
      if (rlen) *rlen = static_cast<ub2>(cap);
      return 0;
    }
    case SQLT_DAT: {
      DateTime dt;
      // Since valueDate also reads the session's date format, a text column can be fetched into a
      // date buffer as long as its text follows that format.
      if (!valueDate(v, conn, dt, err)) return -1;
      if (!buf || cap < 7) {
        err = ora(1460);
        return -1;
      }
      dateToOci(dt, reinterpret_cast<ub1*>(buf));
      if (rlen) *rlen = 7;
      return 0;
    }
    case SQLT_CLOB:
    case SQLT_BLOB: {
      // The define's buffer is an array of locator pointers, so the stride without an explicit
      // skip is the size of a pointer and not valueSz. The locators must already have been
      // allocated by the client.
      auto** slot = at<OCILobLocator*>(d.valuep, d.skipValue ? d.skipValue : sizeof(OCILobLocator*), row);
      LobH* l = slot ? as<LobH>(*slot, OCI_DTYPE_LOB) : nullptr;
      if (!l) {
        err = ora(22275);
        return -1;
      }
      l->lobType = d.dty;
      // A locator reused from an earlier row must not keep pointing at that row. fetchRows sets
      // the origin afterwards for rows that were locked by SELECT ... FOR UPDATE.
      l->hasOrigin = false;
      l->initialized = true;
      l->content = v.kind == Value::Text || v.kind == Value::Blob ? v.s : valueText(v, &col, conn);
      return 0;
    }
    default:
      err = ora(932, "inconsistent datatypes: cannot fetch into type " + std::to_string(d.dty));
      return -1;
  }
}

// ---- Describe -------------------------------------------------------------------------------

void parseDeclType(const std::string& declIn, ColumnDesc& c) {
  // Turns a declared type into the description a client asks for. The name in front of the
  // parenthesis is compared by prefix in upper case, and the numbers within give precision or size
  // and scale. Text that matches nothing is described as a 4000-byte VARCHAR2.
  std::string decl = upper(declIn);
  size_t paren = decl.find('(');
  std::string head = decl.substr(0, paren);
  while (!head.empty() && head.back() == ' ') head.pop_back();
  // A scale may be negative (NUMBER(5,-2) rounds to hundreds), so "no scale" has its own mark;
  // NUMBER(*,s) is the largest precision with that scale.
  const int noScale = std::numeric_limits<int>::min();
  int p = -1, s = noScale;
  if (paren != std::string::npos) {
    // stored DDL is respaced: "NUMBER (7, - 2)"
    std::string args;
    for (char ch : decl.substr(paren))
      if (ch != ' ') args += ch;
    // "(*,2)" matches the first pattern and gives precision 38 and scale 2. "(7,-2)" gives 7 and
    // -2. "(10)" fills only the first number, and the scale keeps its mark for absent. Anything
    // that yields no number leaves the precision at -1.
    if (std::sscanf(args.c_str(), "(*,%d", &s) == 1) p = 38;
    else if (std::sscanf(args.c_str(), "(%d,%d", &p, &s) < 1) p = -1;
  }
  auto starts = [&](const char* w) { return head.rfind(w, 0) == 0; };
  // The description may be reused, so the fields a branch does not set are cleared first. The name
  // and the nullability stay as the caller left them.
  c.size = 0;
  c.precision = 0;
  c.scale = 0;
  c.isDate = false;
  // The order of these tests matters because they compare prefixes: LONG RAW has to come before
  // LONG, and CHARACTER VARYING before CHAR, or the shorter word would claim the longer type.
  if (starts("LONG RAW")) c.type = SQLT_LBI;
  else if (starts("LONG")) c.type = SQLT_LNG;
  else if (starts("VARCHAR") || starts("NVARCHAR") || starts("CHARACTER VARYING") || starts("TEXT")) {
    c.type = SQLT_CHR;
    c.size = static_cast<ub2>(p > 0 ? p : 4000);
  } else if (starts("CHAR") || starts("NCHAR") || starts("CHARACTER")) {
    c.type = SQLT_AFC;
    c.size = static_cast<ub2>(p > 0 ? p : 1);
  } else if (starts("NUMBER") || starts("NUMERIC") || starts("DECIMAL") || starts("DEC") || head == "NUM") {
    c.type = SQLT_NUM;
    c.size = 22;
    // NUMBER(7,2) gives precision 7 and scale 2, and NUMBER(7) gives scale 0. Plain NUMBER is told
    // apart by precision 0 with scale -127, the server's way of saying that any scale may occur.
    // FLOAT below uses the same scale with a precision that is not zero.
    if (p > 0) {
      c.precision = static_cast<sb2>(p);
      c.scale = static_cast<sb1>(s != noScale && s >= -84 && s <= 127 ? s : 0);
    } else {
      c.scale = -127;
    }
  } else if (starts("INT") || starts("SMALLINT") || starts("BIGINT")) {
    c.type = SQLT_NUM;
    c.size = 22;
    c.precision = 38;
  } else if (starts("FLOAT") || starts("REAL") || starts("DOUBLE")) {
    c.type = SQLT_NUM;
    c.size = 22;
    c.precision = static_cast<sb2>(p > 0 ? p : 126);
    c.scale = -127;
  } else if (starts("DATE") || starts("TIMESTAMP") || starts("DATETIME")) {
    c.type = SQLT_DAT;
    c.size = 7;
    c.isDate = true;
  } else if (starts("RAW")) {
    c.type = SQLT_BIN;
    c.size = static_cast<ub2>(p > 0 ? p : 2000);
  } else if (starts("CLOB") || starts("NCLOB")) {
    c.type = SQLT_CLOB;
    c.size = 4000;
  } else if (starts("BLOB")) {
    c.type = SQLT_BLOB;
    c.size = 4000;
  } else if (starts("BFILE")) {
    c.type = SQLT_BFILEE;
    c.size = 530;
  } else if (starts("ROWID") || starts("UROWID")) {
    c.type = SQLT_RID;
    c.size = 18;
  } else {
    c.type = SQLT_CHR;
    c.size = 4000;
  }
}

namespace {

// Types a column without a declared type, such as an expression. The hint from the translation
// comes first; the value of the first row is consulted only when there is no hint. Without a hint
// and without a row the result is VARCHAR2(4000).
void typeFromValue(const Value* v, int hint, ColumnDesc& c) {
  if (hint == SQLT_DAT) {
    parseDeclType("DATE", c);
    return;
  }
  if (hint == SQLT_RDD) {
    c.type = SQLT_RID;
    c.size = 18;
    return;
  }
  if (hint == SQLT_NUM || (!hint && v && (v->kind == Value::Int || v->kind == Value::Real))) {
    c.type = SQLT_NUM;
    c.size = 22;
    c.precision = 0;
    c.scale = -127;
    return;
  }
  DateTime d;
  // SQLite has no date type, so a text is taken for a date when it has the 19 characters of a
  // stored date and time and reads as one. A column hinted as SQLT_CHR skips this test and stays
  // text even if it looks like a date.
  if (!hint && v && v->kind == Value::Text && v->s.size() == 19 && storedToDate(v->s, d)) {
    parseDeclType("DATE", c);
    return;
  }
  if (!hint && v && v->kind == Value::Blob) {
    c.type = SQLT_BIN;
    c.size = 2000;
    return;
  }
  c.type = SQLT_CHR;
  c.size = 4000;
}

}  // namespace

// Rebuilds the column list from the prepared statement, taking for each column the best source
// there is: the translation's own description, then SQLite's declared type, then the hint or the
// first row's value. The fetch plan depends on these columns and is made anew after it.
void describe(StmtH& s, const Translation& tr, const Row* first) {
  s.fetchPlanStale = true;
  s.cols.clear();
  int n = sqlite3_column_count(s.st);
  // The server's description of each item, where the statement told it: the locked rows'
  // numbers may ride along after the items.
  const size_t items = tr.described.size();
  // The translation's list is used only when its length fits the result. One extra column is
  // allowed for FOR UPDATE; any other difference would shift the descriptions against the columns.
  const bool told = tr.describedAll && (static_cast<size_t>(n) == items || (tr.forUpdate && static_cast<size_t>(n) == items + 1));
  for (int i = 0; i < n; ++i) {
    ColumnDesc c;
    const char* name = sqlite3_column_name(s.st, i);
    const char* decl = sqlite3_column_decltype(s.st, i);
    int hint = i < static_cast<int>(tr.colHints.size()) ? tr.colHints[i] : 0;
    int fromEnd = n - 1 - i;
    // Behind a "*" the positions from the front are unknown, so the later hints are matched from
    // the end. With 10 columns and 2 tail hints, column 9 is 0 from the end and takes entry 1, and
    // column 8 takes entry 0.
    if (fromEnd < static_cast<int>(tr.colHintsTail.size()) && i >= static_cast<int>(tr.colHints.size()))
      hint = tr.colHintsTail[tr.colHintsTail.size() - 1 - static_cast<size_t>(fromEnd)];
    c.name = name ? name : "";
    // Oracle's classic limit for identifiers is 30 bytes, and clients may size their name buffers
    // by it.
    if (c.name.size() > 30) c.name.resize(30);
    if (told && static_cast<size_t>(i) < items && tr.described[i].known && hint != SQLT_RDD) {
      // Only the type comes from the translation. The name SQLite reports for the result column is
      // set aside and put back, because the assignment replaces the whole description.
      std::string name = std::move(c.name);
      c = tr.described[i].col;
      c.name = std::move(name);
    } else if (decl && hint != SQLT_RDD) {
      parseDeclType(decl, c);
    } else {
      typeFromValue(first && i < static_cast<int>(first->size()) ? &(*first)[i] : nullptr, hint, c);
    }
    c.nullable = 1;
    const char* dbn = sqlite3_column_database_name(s.st, i);
    const char* tab = sqlite3_column_table_name(s.st, i);
    const char* org = sqlite3_column_origin_name(s.st, i);
    // SQLite names a database, table and column only for a result column that is a plain
    // reference. Expressions have none and stay nullable; for the others the NOT NULL of the table
    // decides.
    if (dbn && tab && org && s.conn) {
      int notNull = 0, pk = 0, autoinc = 0;
      if (sqlite3_table_column_metadata(s.conn->h, dbn, tab, org, nullptr, nullptr, &notNull, &pk, &autoinc) ==
          SQLITE_OK)
        c.nullable = notNull ? 0 : 1;
    }
    s.cols.push_back(std::move(c));
  }
  s.described = true;
}

}  // namespace liteoci

// ---- Prepare ---------------------------------------------------------------------------------

sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language, ub4 mode) {
  (void)language, (void)mode;
  auto* s = as<StmtH>(stmtp, OCI_HTYPE_STMT);
  if (!s) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  if (!stmt && stmt_len) return fail(errhp, 900);
  {
    // The lock is created empty and taken only when the handle is attached to a connection. It is
    // needed because detachStatement changes the connection's cursor set, and it keeps its own
    // reference to the mutex while the handle's connection pointer is cleared.
    std::unique_lock<std::recursive_mutex> lock;
    if (s->conn) lock = std::unique_lock<std::recursive_mutex>(s->conn->mu);
    detachStatement(*s);
  }
  // Binds and defines belong to the old text. Their handles die here, so a client has to bind and
  // define again after each prepare.
  freeStatementChildren(*s);
  std::vector<Token> toks;
  OraError err;
  s->placeholders.clear();
  s->shownPlaceholders.clear();
  // The text in the database's character set; one it cannot hold fails the execute, as
  // text the tokens cannot read does.
  s->unreadable = !fromClient(*s, stmt ? reinterpret_cast<const char*>(stmt) : "", stmt ? stmt_len : 0, s->sql, err) ||
                  !tokenize(s->sql, toks, err);
  // Preparing succeeds even when the text could not be read; the error is kept and execute returns
  // it. A client thus meets it at the same call as other errors in its SQL.
  s->readError = err;
  if (!s->unreadable) {
    // Repeated names are listed as often as they occur, since binding by position counts
    // occurrences: ":a, :b, :a" gives three entries and allows positions 1 to 3.
    for (const Token& t : toks)
      if (t.type == Token::Bind) s->placeholders.push_back(t.text);
  }
  s->kind = classify(toks);
  s->fnCode = 0;
  s->prepared = true;
  s->described = false;
  s->executed = false;
  s->cols.clear();
  s->rowCount = 0;
  s->rowsFetched = 0;
  s->parseErrorOffset = 0;
  s->lastRowid = 0;
  return OCI_SUCCESS;
  GUARD_END(errhp)
}

// ---- Binds -------------------------------------------------------------------------------------

namespace {

// The strides between array elements of a bind or define handle.
template <class H>
sword setArraySkips(void* hp, ub4 type, OCIError* errhp, ub4 value, ub4 ind, ub4 len, ub4 rcode) {
  // Serves binds and defines alike. The handle is checked against the type passed in, so a bind
  // handle given to the define call is refused.
  auto* h = as<H>(hp, type);
  if (!h) return OCI_INVALID_HANDLE;
  clearErrors(errhp);
  h->setSkips(value, ind, len, rcode);
  return OCI_SUCCESS;
}

// An empty name means a bind by position. The arguments are checked against the placeholders found
// at prepare, so an unknown name or a position outside 1 to the number of occurrences fails here
// with 1036 and not at execution.
sword doBind(StmtH& s, OCIBind** bindp, OCIError* errhp, const std::string& name, ub4 position, dvoid* valuep,
             sb4 value_sz, ub2 dty, dvoid* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode) {
  if (!bindp) return fail(errhp, 1036, "illegal variable name/number: no bind handle pointer");
  if (!s.prepared) return fail(errhp, 24337);
  if (value_sz < 0) return fail(errhp, 1460, "unimplemented or unreasonable conversion requested: negative size");
  if (name.empty()) {
    if (position < 1 || position > s.placeholders.size()) return fail(errhp, 1036);
  } else {
    bool found = false;
    for (const std::string& p : s.placeholders)
      if (p == name) found = true;
    if (!found) return fail(errhp, 1036);
  }
  BindH* b = nullptr;
  // Binding the same name or position again finds the existing handle and overwrites its buffer,
  // so the pointer a client already holds stays valid. A bind by name and one by position are kept
  // as separate entries even if they concern the same placeholder.
  for (BindH* x : s.binds)
    if ((name.empty() && x->name.empty() && x->position == position) || (!name.empty() && x->name == name)) b = x;
  if (!b) {
    b = newHandle<BindH>(s.env, OCI_HTYPE_BIND);
    b->stmt = &s;
    s.binds.push_back(b);
  }
  // Only addresses are recorded. The values are read by bindValue at execution, so the client's
  // buffers must still exist then and may be refilled between executions without binding again.
  b->setBuffer(position, valuep, value_sz, dty, indp, rcodep);
  b->name = name;
  b->alenp = alenp;
  b->maxarrLen = maxarr_len;
  b->curelep = curelep;
  // Binding again without OCI_DATA_AT_EXEC turns the callback off, and the value is then taken
  // from the buffer.
  b->dynamic = (mode & OCI_DATA_AT_EXEC) != 0;
  *bindp = reinterpret_cast<OCIBind*>(b);
  return OCI_SUCCESS;
}

}  // namespace

sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const OraText* placeholder, sb4 placeh_len,
                    dvoid* valuep, sb4 value_sz, ub2 dty, dvoid* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len,
                    ub4* curelep, ub4 mode) {
  auto* s = as<StmtH>(stmtp, OCI_HTYPE_STMT);
  if (!s) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  if (!placeholder) return fail(errhp, 1036);
  // A negative length marks a zero-terminated name.
  std::string name = placeh_len < 0 ? std::string(reinterpret_cast<const char*>(placeholder))
                                    : std::string(reinterpret_cast<const char*>(placeholder),
                                                  static_cast<size_t>(placeh_len));
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  OraError err;
  std::string held;
  // The name must end up in the form the tokens have, in the database's character set and in upper
  // case without the colon, as doBind compares the two byte for byte: ":EmpNo" becomes "EMPNO".
  if (!fromClient(*s, name.data(), name.size(), held, err)) return fail(errhp, err);
  name = upper(held);
  if (name.empty()) return fail(errhp, 1036);
  return doBind(*s, bindp, errhp, name, 0, valuep, value_sz, dty, indp, alenp, rcodep, maxarr_len, curelep, mode);
  GUARD_END(errhp)
}

sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, ub4 position, dvoid* valuep, sb4 value_sz,
                   ub2 dty, dvoid* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode) {
  auto* s = as<StmtH>(stmtp, OCI_HTYPE_STMT);
  if (!s) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  return doBind(*s, bindp, errhp, std::string(), position, valuep, value_sz, dty, indp, alenp, rcodep, maxarr_len,
                curelep, mode);
  GUARD_END(errhp)
}

sword OCIBindArrayOfStruct(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 alskip, ub4 rcskip) {
  return setArraySkips<BindH>(bindp, OCI_HTYPE_BIND, errhp, pvskip, indskip, alskip, rcskip);
}

sword OCIBindDynamic(OCIBind* bindp, OCIError* errhp, dvoid* ictxp, OCICallbackInBind icbfp, dvoid* octxp,
                     OCICallbackOutBind ocbfp) {
  auto* b = as<BindH>(bindp, OCI_HTYPE_BIND);
  if (!b) return OCI_INVALID_HANDLE;
  clearErrors(errhp);
  b->dynamic = true;
  b->ictx = ictxp;
  b->icb = icbfp;
  b->octx = octxp;
  b->ocb = ocbfp;
  return OCI_SUCCESS;
}

sword OCIBindObject(OCIBind* bindp, OCIError* errhp, const OCIType* type, dvoid** pgvpp, ub4* pvszsp, dvoid** indpp,
                    ub4* indszp) {
  (void)bindp, (void)type, (void)pgvpp, (void)pvszsp, (void)indpp, (void)indszp;
  return unsupported(errhp, "OCIBindObject (object types)");
}

// ---- Defines -------------------------------------------------------------------------------------

sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, dvoid* valuep,
                     sb4 value_sz, ub2 dty, dvoid* indp, ub2* rlenp, ub2* rcodep, ub4 mode) {
  auto* s = as<StmtH>(stmtp, OCI_HTYPE_STMT);
  if (!s) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  if (!defnp) return fail(errhp, 1007, "variable not in select list: no define handle pointer");
  if (!s->prepared) return fail(errhp, 24337);
  // Before the statement is described its number of columns is unknown, so a position too high is
  // accepted here. fetchRows checks again and fails with 1007 at the first row.
  if (position < 1 || (s->described && position > s->cols.size())) return fail(errhp, 1007);
  if (value_sz < 0) return fail(errhp, 1460);
  // The reference adds an empty entry for a new position, which is filled right below. A position
  // defined twice keeps its handle and gets new buffers.
  DefineH*& d = s->defines[position];
  if (!d) {
    d = newHandle<DefineH>(s->env, OCI_HTYPE_DEFINE);
    d->stmt = s;
  }
  s->fetchPlanStale = true;
  d->setBuffer(position, valuep, value_sz, dty, indp, rcodep);
  d->rlenp = rlenp;
  d->mode = mode;
  // A new define drops an earlier callback, so OCIDefineDynamic has to be called after this
  // function and not before it.
  d->ocb = nullptr;
  d->octx = nullptr;
  *defnp = reinterpret_cast<OCIDefine*>(d);
  return OCI_SUCCESS;
  GUARD_END(errhp)
}

sword OCIDefineArrayOfStruct(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 rlskip, ub4 rcskip) {
  // The plan holds copies of the strides, so it has to be made again once they change.
  if (auto* d = as<DefineH>(defnp, OCI_HTYPE_DEFINE); d && d->stmt) d->stmt->fetchPlanStale = true;
  return setArraySkips<DefineH>(defnp, OCI_HTYPE_DEFINE, errhp, pvskip, indskip, rlskip, rcskip);
}

sword OCIDefineDynamic(OCIDefine* defnp, OCIError* errhp, dvoid* octxp, OCICallbackDefine ocbfp) {
  auto* d = as<DefineH>(defnp, OCI_HTYPE_DEFINE);
  if (!d) return OCI_INVALID_HANDLE;
  clearErrors(errhp);
  if (d->stmt) d->stmt->fetchPlanStale = true;
  d->octx = octxp;
  d->ocb = ocbfp;
  // Setting this flag also makes planDefine leave the column out of the direct path, so that each
  // of its rows goes through the callback in defineValue.
  d->mode |= OCI_DYNAMIC_FETCH;
  return OCI_SUCCESS;
}

sword OCIDefineObject(OCIDefine* defnp, OCIError* errhp, const OCIType* type, dvoid** pgvpp, ub4* pvszsp,
                      dvoid** indpp, ub4* indszp) {
  (void)defnp, (void)type, (void)pgvpp, (void)pvszsp, (void)indpp, (void)indszp;
  return unsupported(errhp, "OCIDefineObject (object types)");
}

// ---- Execute and fetch ---------------------------------------------------------------------------------

namespace liteoci {

namespace {

// Steps the cursor's SQLite statement; 1 row (left in the statement), 0 end, -1 error.
[[gnu::always_inline]] inline int stepRow(StmtH& s, OraError& err) {
  // SQLite starts a finished statement again from its first row when it is stepped once more. That
  // is why stepping is cleared on the end and on an error alike: the callers test it before they
  // step.
  int rc = sqlite3_step(s.st);
  if (rc == SQLITE_ROW) return 1;
  s.stepping = false;
  if (rc != SQLITE_DONE) {
    err = sqliteError(s.conn ? s.conn->h : nullptr, rc, s.translated);
    sqlite3_reset(s.st);
    return -1;
  }
  sqlite3_reset(s.st);
  return 0;
}

// Reads the next row of the cursor; 1 row, 0 end, -1 error.
int nextRow(StmtH& s, Row& row, OraError& err) {
  // The order of the three sources keeps the sequence of the result: rows buffered at execution or
  // by drainCursors, then an error met while buffering, then rows still to be stepped. The row is
  // moved out of the buffer, so it can be delivered only once.
  if (s.pendingPos < s.pending.size()) {
    row = std::move(s.pending[s.pendingPos++]);
    return 1;
  }
  if (s.hasDeferred) {
    s.hasDeferred = false;
    err = s.deferred;
    return -1;
  }
  if (!s.stepping || !s.st) return 0;
  int r = stepRow(s, err);
  if (r == 1) readRowInto(s.st, row);
  return r;
}

// Every field is set by planDefine.
void planDefine(DefinePlan& p, ub4 pos, DefineH* d, const StmtH& s) {
  // Works out per define what stays the same for all rows: addresses, strides, and whether
  // defineDirect may write the column without going through a Value. The copies go stale as soon
  // as the define or the columns change, and whoever changes them sets fetchPlanStale.
  p.d = d;
  p.pos = pos;
  p.column = static_cast<int>(pos) - 1;
  p.direct = DefinePlan::None;
  p.cap = d->valueSz > 0 ? static_cast<size_t>(d->valueSz) : 0;
  p.value = static_cast<char*>(d->valuep);
  p.valueSkip = d->skipValue ? d->skipValue : p.cap;
  p.ind = static_cast<char*>(d->indp);
  p.indSkip = d->skipInd;
  p.len = reinterpret_cast<char*>(d->rlenp);
  p.lenSkip = d->skipLen;
  p.rcode = reinterpret_cast<char*>(d->rcodep);
  p.rcodeSkip = d->skipRcode;
  p.indAndLenOnly = p.ind && p.len && !p.rcode;
  p.asciiOnly = d->env && d->env->converts();
  const ColumnDesc* col = pos >= 1 && pos <= s.cols.size() ? &s.cols[pos - 1] : nullptr;
  // Leaving here keeps the plan at None, so defineValue handles callbacks, missing buffers and
  // positions without a column.
  if ((d->mode & OCI_DYNAMIC_FETCH) || !p.value || !col) return;
  const bool isDate = col->isDate && s.conn;
  // Only pairs that need no session settings are direct. A date column fetched into a string has
  // to be written in the session's date format, and so stays with defineValue.
  if (d->dty == SQLT_FLT && p.cap == 8) p.direct = DefinePlan::Double;
  else if (d->dty == SQLT_INT && p.cap == 4) p.direct = DefinePlan::Int4;
  else if (isDate && d->dty == SQLT_DAT && p.cap >= 7) p.direct = DefinePlan::Date;
  else if (!isDate && (d->dty == SQLT_STR || d->dty == SQLT_AVC)) p.direct = DefinePlan::Text;
}

// Copies bytes instead of assigning through a pointer, because the client's strides may place a
// value at any address.
template <class T> [[gnu::always_inline]] inline void put(char* at, T v) { std::memcpy(at, &v, sizeof v); }

// Writes column p.column of the row in the statement straight into the define: 0 written,
// -1 left to defineValue (which reads it as a Value): conversions, truncation, blobs,
// damaged dates, NULLs without an indicator. Each address is worked out where it is
// written, so that nothing waits across the calls into SQLite.
[[gnu::always_inline]] inline int defineDirect(const DefinePlan& p, size_t row, sqlite3_stmt* st) {
  // The column's value taken once: each column_* call looks the column up again. The
  // connection is the session's own, used under its lock, so the unprotected value is safe.
  sqlite3_value* v = sqlite3_column_value(st, p.column);
  ub2 length;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 x = sqlite3_value_int64(v);
      if (p.direct == DefinePlan::Double) {
        put(p.value + p.valueSkip * row, static_cast<double>(x));
        length = 8;
      } else if (p.direct == DefinePlan::Int4 && x >= INT32_MIN && x <= INT32_MAX) {
        put(p.value + p.valueSkip * row, static_cast<int32_t>(x));
        length = 4;
      } else if (p.direct == DefinePlan::Text) {
        // As valueText writes an integer: its decimal digits.
        char digits[24];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, x);
        const size_t n = static_cast<size_t>(end - digits);
        // One byte is kept for the terminator: with a 4-byte buffer "123" is written here, while
        // "1234" is left to defineValue, which cuts it and reports the truncation.
        if (ec != std::errc() || n >= p.cap) return -1;
        char* buf = p.value + p.valueSkip * row;
        std::memcpy(buf, digits, n);
        buf[n] = 0;
        length = static_cast<ub2>(n);
      } else {
        return -1;
      }
      break;
    }
    case SQLITE_FLOAT:
      if (p.direct != DefinePlan::Double) return -1;
      put(p.value + p.valueSkip * row, sqlite3_value_double(v));
      length = 8;
      break;
    case SQLITE_TEXT: {
      if (p.direct != DefinePlan::Text && p.direct != DefinePlan::Date) return -1;
      const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
      const size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
      if (!t) return -1;
      char* buf = p.value + p.valueSkip * row;
      if (p.direct == DefinePlan::Date) {
        if (!storedDateToOci(t, n, reinterpret_cast<ub1*>(buf))) return -1;
        length = 7;
      } else if (n < p.cap && n <= 65535 && !(p.asciiOnly && !plainAscii(t, n))) {
        // Reached only when the text leaves room for the terminator, its length fits 16 bits, and,
        // for a client with another character set, it is plain ASCII and so needs no conversion.
        std::memcpy(buf, t, n);
        buf[n] = 0;
        length = static_cast<ub2>(n);
      } else {
        return -1;
      }
      break;
    }
    case SQLITE_NULL:
      // Only indicated: a LOB's locator or a missing indicator go through defineValue.
      if (!p.ind) return -1;
      // The value buffer is left untouched for a NULL; the client is to look at the indicator
      // first.
      put<sb2>(p.ind + p.indSkip * row, -1);
      if (p.len) put<ub2>(p.len + p.lenSkip * row, 0);
      if (p.rcode) put<ub2>(p.rcode + p.rcodeSkip * row, 1405);
      return 0;
    default: return -1;  // blobs
  }
  // The usual choice of arrays, indicator and length without return codes, was found once in
  // planDefine. It saves three tests for each value; the lines below cover the other combinations.
  if (p.indAndLenOnly) {
    put<sb2>(p.ind + p.indSkip * row, 0);
    put<ub2>(p.len + p.lenSkip * row, length);
    return 0;
  }
  if (p.ind) put<sb2>(p.ind + p.indSkip * row, 0);
  if (p.len) put<ub2>(p.len + p.lenSkip * row, length);
  if (p.rcode) put<ub2>(p.rcode + p.rcodeSkip * row, 0);
  return 0;
}

// The statement's defines in position order, planned again only when something changed them.
const std::vector<DefinePlan>& fetchPlanOf(StmtH& s) {
  // The plan is reused from fetch to fetch. Besides the entries, the highest defined position is
  // recorded, which lets fetchRows compare the defines with the select list once and not per
  // column.
  if (s.fetchPlanStale) {
    s.fetchPlan.resize(s.defines.size());
    size_t count = 0;
    s.fetchPlanLastPos = 0;
    for (auto& [pos, d] : s.defines) {
      planDefine(s.fetchPlan[count++], pos, d, s);
      s.fetchPlanLastPos = std::max(s.fetchPlanLastPos, pos);
    }
    s.fetchPlanStale = false;
  }
  return s.fetchPlan;
}

}  // namespace

namespace {

// A text cut short by a buffer of its described size: the server's values never outgrow their
// description, so this would be a value lost without a word. It fails the fetch instead.
bool outgrowsDescription(const Value& v, const ColumnDesc& col, const Connection* conn, OraError& err) {
  // Asked only after defineValue has reported a cut. In a column described as 10 long, a value of
  // 14 fails the fetch, while a value of 8 cut by a 5-byte buffer is the client's own choice and
  // remains a warning.
  if (col.type != SQLT_CHR && col.type != SQLT_AFC) return false;
  size_t length = v.kind == Value::Text ? v.s.size() : valueText(v, &col, conn).size();
  if (length <= col.size) return false;
  err = ora(1406, "fetched column value was truncated: " + std::to_string(length) +
                      " characters in a column described as " + std::to_string(col.size));
  return true;
}

}  // namespace

// Fills elements 0 to nrows - 1 of the defines. A full set gives success, or success with info
// when a value was cut. Fewer rows give OCI_NO_DATA, and the rows counted in rowsFetched are valid
// all the same. If exactly nrows rows were left, the call succeeds and only the next one reports
// the end.
sword fetchRows(StmtH& s, ub4 nrows, OCIError* errhp) {
  bool truncated = false;
  ub4 got = 0;
  Row row;  // reused: its strings keep their room from row to row
  // The defines planned once rather than once per row; a position beyond the select list
  // fails at the first row.
  const std::vector<DefinePlan>& defines = fetchPlanOf(s);
  const ub4 lastPos = s.fetchPlanLastPos;
  const bool positionsFit = (defines.empty() || defines.begin()->pos >= 1) && lastPos <= s.cols.size();
  const size_t stepColumns = s.st ? static_cast<size_t>(sqlite3_column_count(s.st)) : 0;
  OraError err;  // written only on the way out
  // A row the statement itself failed to make ends the cursor; a value that does not fit its
  // define fails only its call.
  auto rowFailed = [&] {
    // OCIStmtFetch tests this flag and answers later fetches with 1002, so that a broken cursor is
    // not taken for one that reached its end.
    s.fetchFailed = true;
    s.rowsFetched = got;
    s.rowCount += got;
    return fail(errhp, err);
  };
  // Counts only the rows completed before this one. The cursor remains usable, but the row that
  // failed has already been consumed.
  auto failAt = [&](sword code, bool fromErr) {
    s.rowsFetched = got;
    s.rowCount += got;
    return fromErr ? fail(errhp, err) : fail(errhp, code);
  };
  // Rows straight from SQLite while nothing is pending or deferred: the usual fetch, its
  // checks made once.
  if (positionsFit && lastPos <= stepColumns && s.pendingPos >= s.pending.size() && !s.hasDeferred && s.stepping &&
      s.st) {
    sqlite3_stmt* const st = s.st;
    for (; got < nrows; ++got) {
      int r = stepRow(s, err);  // at the end the cursor stops stepping: the loop below ends the call
      if (r < 0) return rowFailed();
      if (r == 0) break;
      const size_t at = got;
      for (const DefinePlan& plan : defines) {
        if (plan.direct != DefinePlan::None && defineDirect(plan, at, st) == 0) continue;
        // The Row gets its columns only when some define needs a Value. If all of them are written
        // directly, no row is built at all.
        if (row.size() < stepColumns) row.resize(stepColumns);
        readColumnInto(st, plan.column, row[plan.pos - 1]);
        int w = defineValue(*plan.d, got, row[plan.pos - 1], s.cols[plan.pos - 1], s.conn, err);
        if (w < 0 || (w > 0 && outgrowsDescription(row[plan.pos - 1], s.cols[plan.pos - 1], s.conn, err)))
          return failAt(0, true);
        if (w > 0) truncated = true;
      }
    }
  }
  for (; got < nrows; ++got) {
    // The index is taken before nextRow moves on, because it also selects the matching entry of
    // lockRowids further down. SIZE_MAX marks a row that does not come from the buffer and fails
    // that comparison.
    size_t at = s.pendingPos < s.pending.size() ? s.pendingPos : SIZE_MAX;
    // A row straight from SQLite is read column by column as its defines need it.
    const bool stepped = at == SIZE_MAX && !s.hasDeferred && s.stepping && s.st;
    int r = stepped ? stepRow(s, err) : nextRow(s, row, err);
    if (r < 0) return rowFailed();
    if (r == 0) break;
    // Stands behind the step, so a define beyond the select list goes unnoticed while the result
    // is empty: such a fetch ends with OCI_NO_DATA.
    if (!positionsFit || lastPos > (stepped ? stepColumns : row.size())) return failAt(1007, false);
    for (const DefinePlan& plan : defines) {
      const ub4 pos = plan.pos;
      DefineH* d = plan.d;
      if (stepped) {
        if (plan.direct != DefinePlan::None && defineDirect(plan, got, s.st) == 0) continue;
        if (row.size() < stepColumns) row.resize(stepColumns);
        readColumnInto(s.st, plan.column, row[pos - 1]);
      }
      int w = defineValue(*d, got, row[pos - 1], s.cols[pos - 1], s.conn, err);
      if (w < 0 || (w > 0 && outgrowsDescription(row[pos - 1], s.cols[pos - 1], s.conn, err))) return failAt(0, true);
      if (w > 0) truncated = true;
      // A LOB from a row locked by FOR UPDATE is tied to its table, column and rowid. Rows without
      // a lock rowid leave the locator without an origin.
      if (at < s.lockRowids.size() && s.conn && (d->dty == SQLT_CLOB || d->dty == SQLT_BLOB))
        setFetchedLobOrigin(*d, got, *s.conn, s.lockSchema, s.lockTable, s.cols[pos - 1].name, s.lockRowids[at],
                            row[pos - 1]);
    }
  }
  s.rowsFetched = got;
  s.rowCount += got;
  if (got < nrows) {
    s.eof = true;
    // fail is called to record 1403 in the error handle; the result is OCI_NO_DATA whatever it
    // returns.
    return fail(errhp, 1403) == OCI_ERROR ? OCI_NO_DATA : OCI_NO_DATA;
  }
  if (truncated) {
    fail(errhp, 1406);
    return OCI_SUCCESS_WITH_INFO;
  }
  return OCI_SUCCESS;
}

// The bind of slot k, by name or else by position; null when it is not bound.
BindH* slotBind(StmtH& s, const Translation& tr, size_t k) {
  // A bind by name takes precedence. Otherwise the slot's occurrence, counted from 0, is compared
  // with the position, counted from 1: in "a = :x and b = :x" a bind at position 2 serves the slot
  // whose occurrence is 1.
  BindH* b = nullptr;
  for (BindH* x : s.binds)
    if (!x->name.empty() && x->name == tr.slots[k]) b = x;
  if (!b)
    for (BindH* x : s.binds)
      if (x->name.empty() && static_cast<int>(x->position) == tr.slotOcc[k] + 1) b = x;
  return b;
}

bool numberBind(StmtH& s, const Translation& tr, size_t k) {
  BindH* b = k < tr.slots.size() ? slotBind(s, tr, k) : nullptr;
  return b && (b->dty == SQLT_INT || b->dty == SQLT_UIN || b->dty == SQLT_FLT);
}

// A statement the engine refused as nested too deeply, written again with less nesting; where
// that too is refused, the error says how deep the statement goes.
bool compileFlatter(StmtH& s, Connection& c, const Translation& tr, OraError& err) {
  // Any other error is left as it is for the caller. On success s.st holds the flatter statement
  // while s.translated keeps the text compile asked for, so the next execution with the same text
  // finds and reuses it.
  if (err.text.rfind("statement nested too deeply", 0) != 0) return false;
  Translation flat;
  if (!tr.deepTokens.empty() && flattenNesting(tr.deepTokens, c.h, flat) &&
      sqlite3_prepare_v2(c.h, flat.sql.c_str(), static_cast<int>(flat.sql.size()), &s.st, nullptr) == SQLITE_OK &&
      s.st)
    return true;
  if (s.st) sqlite3_finalize(s.st);
  s.st = nullptr;
  std::vector<Token> toks;
  OraError ignored;
  // The depth reported is that of the text as the client wrote it, not of its translation. No
  // offset goes with it, since no single place is at fault.
  tokenize(s.sql, toks, ignored);
  err = ora(900, "statement nested too deeply: its sub-queries, calls, CASE expressions and parentheses go " +
                     std::to_string(nestingDepth(toks)) + " levels deep, more than can be run");
  err.offset = -1;
  return false;
}

// Prepares the SQLite statement for the translated text and the binds' types; false with err
// on failure.
bool compile(StmtH& s, Connection& c, const Translation& tr, OraError& err) {
  // The final text depends on the types bound at this moment. Binding a parameter as a number
  // instead of a string can change it, in which case the comparison below fails and the statement
  // is prepared again.
  const std::string sql = bindTypedSql(tr.sql, [&](size_t k) { return numberBind(s, tr, k); });
  // Reuse needs the same connection as well as the same text, because a SQLite statement belongs
  // to the connection that prepared it. The old parameters are cleared so that none carries over
  // from the last execution.
  if (s.st && s.conn == &c && s.translated == sql) {
    sqlite3_reset(s.st);
    sqlite3_clear_bindings(s.st);
    return true;
  }
  if (s.st) sqlite3_finalize(s.st);
  s.st = nullptr;
  s.translated = sql;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(c.h, sql.c_str(), static_cast<int>(sql.size()), &s.st, &tail);
  if (rc != SQLITE_OK) {
    err = sqliteError(c.h, rc, sql);
    // SQLite counts the offset in the translated text; it is mapped back so that the client is
    // pointed at its own SQL.
    if (err.offset >= 0) err.offset = static_cast<int>(sourceOffset(tr, static_cast<size_t>(err.offset)));
    if (s.st) sqlite3_finalize(s.st);
    s.st = nullptr;
    if (err.code == 900 && compileFlatter(s, c, tr, err)) return true;
    return false;
  }
  // SQLite reports success without a statement when the text holds only blanks or comments.
  if (!s.st) {
    err = ora(900);
    return false;
  }
  // SQLite compiles the first statement and leaves the rest in tail. Blanks and semicolons are
  // accepted there; anything else fails with 933 at the place where it starts, so a second
  // statement is not silently dropped.
  if (tail && *tail) {
    std::string rest = tail;
    if (rest.find_first_not_of(" \t\r\n;") != std::string::npos) {
      err = ora(933);
      err.offset = static_cast<int>(sourceOffset(tr, static_cast<size_t>(tail - sql.c_str())));
      sqlite3_finalize(s.st);
      s.st = nullptr;
      return false;
    }
  }
  return true;
}

// Binds iteration `iter` of every slot.
void bindSqlite(sqlite3_stmt* st, int idx, const Value& v) {
  // Text and blobs are bound with SQLITE_TRANSIENT, so SQLite makes its own copy. bindSlotsTo
  // depends on it: its Value is gone before the statement is stepped.
  switch (v.kind) {
    case Value::Null: sqlite3_bind_null(st, idx); break;
    case Value::Int: sqlite3_bind_int64(st, idx, v.i); break;
    case Value::Real: sqlite3_bind_double(st, idx, v.r); break;
    case Value::Text: sqlite3_bind_text(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
    case Value::Blob: sqlite3_bind_blob(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
  }
}

bool bindSlotsTo(StmtH& s, sqlite3_stmt* st, const Translation& tr, ub4 iter, OraError& err);

bool bindSlots(StmtH& s, const Translation& tr, ub4 iter, OraError& err) { return bindSlotsTo(s, s.st, tr, iter, err); }

bool bindSlotsTo(StmtH& s, sqlite3_stmt* st, const Translation& tr, ub4 iter, OraError& err) {
  // Slot k feeds the parameter ?(k + 1). A slot without a bind ends the whole call with 1008; iter
  // selects the element of each client array.
  for (size_t k = 0; k < tr.slots.size(); ++k) {
    BindH* b = slotBind(s, tr, k);
    if (!b) {
      err = ora(1008);
      return false;
    }
    Value v;
    if (!bindValue(*b, iter, s.conn, v, err)) return false;
    bindSqlite(st, static_cast<int>(k) + 1, v);
  }
  return true;
}

sword executePlsql(StmtH& s, Connection& c, OCIError* errhp, ub4 mode);  // Plsql.cpp
void refineConstraintError(Connection& c, const Translation& tr, OraError& e);  // Dictionary.cpp
sword executeSpecial(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp, bool& handled);

namespace {

sword failAt(StmtH& s, OCIError* errhp, const OraError& err) {
  // Keeps the position for OCI_ATTR_PARSE_ERROR_OFFSET. An unknown position, marked by a negative
  // offset, becomes 0, and the 16-bit field caps the rest.
  s.parseErrorOffset = err.offset >= 0 ? static_cast<ub2>(std::min(err.offset, 65535)) : 0;
  return fail(errhp, err);
}

bool isDml(StmtKind k) {
  return k == StmtKind::Insert || k == StmtKind::Update || k == StmtKind::Delete || k == StmtKind::Merge;
}

// A view is made only when its query reads: a column or function that does not exist fails
// CREATE VIEW, as on the server, rather than every query of the view later. The engine takes
// such a view and finds out only when it is read, so it is read once here and dropped again.
bool viewReads(Connection& c, const Translation& tr, OraError& err) {
  static const std::string kCreate = "CREATE VIEW ";
  if (tr.kind != StmtKind::Create || tr.sql.compare(0, kCreate.size(), kCreate) != 0) return true;
  // the name, [schema.]view, each part a word or in quotes; a list of column names may follow
  size_t e = kCreate.size();
  // For "A""B"(X) the scan enters at the first quote, steps over the doubled pair and stops at the
  // parenthesis, so the name is taken with its quotes and can be put into the statements below
  // unchanged. A blank or parenthesis inside the quotes does not end it.
  while (e < tr.sql.size() && tr.sql[e] != ' ' && tr.sql[e] != '(') {
    if (tr.sql[e] == '"') {
      size_t close = tr.sql.find('"', e + 1);
      while (close != std::string::npos && close + 1 < tr.sql.size() && tr.sql[close + 1] == '"')
        close = tr.sql.find('"', close + 2);
      if (close == std::string::npos) return true;
      e = close;
    }
    ++e;
  }
  std::string name = tr.sql.substr(kCreate.size(), e - kCreate.size());
  if (name.empty()) return true;
  sqlite3_stmt* probe = nullptr;
  // Preparing is enough to make SQLite resolve all names in the view's query; no row is read.
  int rc = sqlite3_prepare_v2(c.h, ("SELECT * FROM " + name).c_str(), -1, &probe, nullptr);
  sqlite3_finalize(probe);
  if (rc == SQLITE_OK) return true;
  // The error is taken before the DROP runs, since that call replaces the connection's last error.
  // The offset is removed because it refers to the probe and not to the client's text.
  err = sqliteError(c.h, rc, tr.sql);
  err.offset = -1;
  sqlite3_exec(c.h, ("DROP VIEW " + name).c_str(), nullptr, nullptr, nullptr);
  c.columnCache.clear();
  return false;
}

// StmtKind::Other counts as DDL here, so a statement of that kind also commits the open
// transaction in execute.
bool isDdl(StmtKind k) {
  return k == StmtKind::Create || k == StmtKind::Drop || k == StmtKind::Alter || k == StmtKind::Truncate ||
         k == StmtKind::Other;
}

}  // namespace

sword afterDml(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp);  // Rows.cpp
bool checkRowLocks(StmtH& s, Connection& c, const Translation& tr, RowChange& change, ub4 iter, OraError& err);
sword writeReturning(StmtH& s, Connection& c, const Translation& tr, const Row& row, ub4 iter, OCIError* errhp);
sword afterDdl(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp);
bool beforeSelect(StmtH& s, Connection& c, const Translation& tr, OraError& err);
void afterSelectRow(StmtH& s, Connection& c, const Translation& tr);

// Runs one statement from translation to result. Blocks go to executePlsql, executeSpecial may
// take a statement over, and the rest divides into queries, MERGE and its like, DML and DDL. The
// caller holds the connection's lock. State of the previous execution is cleared before anything
// can fail, so a failed call leaves no old rows or counts behind.
sword execute(StmtH& s, Connection& c, ub4 iters, ub4 rowoff, ub4 mode, OCIError* errhp) {
  if (s.conn && s.conn != &c) detachStatement(s);
  s.conn = &c;
  s.fetchPlanStale = true;
  // Registering the handle lets drainCursors find its rows when another statement runs DDL.
  // finishCursor then closes whatever the last execution left open.
  c.cursors.insert(&s);
  finishCursor(s);
  s.fetchFailed = false;
  s.rowCount = 0;
  s.rowsFetched = 0;
  s.parseErrorOffset = 0;
  s.executed = false;

  if (s.kind == StmtKind::Begin || s.kind == StmtKind::Declare) return executePlsql(s, c, errhp, mode);
  if (s.unreadable) return failAt(s, errhp, s.readError);  // as translating would find again

  Translation tr;
  TranslateContext ctx;
  ctx.conn = &c;
  OraError err;
  if (!translate(s.sql, ctx, tr, err)) return failAt(s, errhp, err);
  std::vector<Token> toks;
  OraError ignored;
  tokenize(s.sql, toks, ignored, 8);  // the function code reads the first words only
  s.fnCode = functionCodeOf(tr.kind, toks);
  if (tr.kind == StmtKind::Unknown) {
    err = ora(900);
    err.offset = 0;
    return failAt(s, errhp, err);
  }
  // A view replaced stays dropped only once the new one is made.
  struct ReplacedView {
    Connection& c;
    bool made = false;
    ~ReplacedView() {
      // The destructor settles the savepoint on each way out of execute, including the early
      // returns: released when the new view was made, otherwise rolled back, which brings the old
      // view back. It does nothing unless a view is being replaced.
      if (!c.viewReplacing) return;
      c.viewReplacing = false;
      sqlite3_exec(c.h, made ? "RELEASE \"LITEOCI$VIEW\"" : "ROLLBACK TO \"LITEOCI$VIEW\"; RELEASE \"LITEOCI$VIEW\"",
                   nullptr, nullptr, nullptr);
      c.columnCache.clear();
    }
  } replaced{c};
  bool handled = false;
  sword rc = executeSpecial(s, c, tr, errhp, handled);
  if (handled) {
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) s.executed = true;
    if (rc == OCI_SUCCESS && (mode & OCI_COMMIT_ON_SUCCESS)) {
      if (!commitTxn(c, err)) return fail(errhp, err);
    }
    return rc;
  }

  if (tr.kind == StmtKind::Select) {
    // Row locks last until commit or rollback, so FOR UPDATE counts as the start of a transaction
    // even before a change is made. A mere describe locks nothing.
    if (tr.forUpdate && !(mode & OCI_DESCRIBE_ONLY)) c.inTxn = true;
    if (!compile(s, c, tr, err)) return failAt(s, errhp, err);
    if (!bindSlots(s, tr, 0, err)) return fail(errhp, err);
    if (mode & OCI_DESCRIBE_ONLY) {
      describe(s, tr, nullptr);
      // The locked rows' numbers ride along only in fetched rows: no item of the select list.
      if (tr.forUpdate && !s.cols.empty() && s.cols.back().name == "LITEOCI$LOCK") s.cols.pop_back();
      s.executed = true;
      return OCI_SUCCESS;
    }
    if (!beforeSelect(s, c, tr, err)) return fail(errhp, err);
    int r = sqlite3_step(s.st);
    if (r == SQLITE_ROW) {
      // The first row is read at execution, so that errors in evaluating it appear here and
      // describe has a value to type untyped columns by. It waits in the buffer and is the first
      // that nextRow delivers.
      s.pending.push_back(readRow(s.st));
      s.stepping = true;
    } else if (r != SQLITE_DONE) {
      err = sqliteError(c.h, r, tr.sql);
      if (err.offset >= 0) err.offset = static_cast<int>(sourceOffset(tr, static_cast<size_t>(err.offset)));
      sqlite3_reset(s.st);
      return failAt(s, errhp, err);
    } else {
      sqlite3_reset(s.st);
    }
    describe(s, tr, s.pending.empty() ? nullptr : &s.pending[0]);
    if (tr.forUpdate) {
      // Every row is locked at once, as the server does at execution.
      drainCursors(c);
      afterSelectRow(s, c, tr);
      // drainCursors only stores an error. With FOR UPDATE the rows belong to this call, so the
      // error fails the execution instead of a later fetch.
      if (s.hasDeferred) {
        s.hasDeferred = false;
        finishCursor(s);
        return fail(errhp, s.deferred);
      }
    }
    s.eof = false;
    s.executed = true;
    // A count above 0 asks for that many rows at once into the defines already made; with 0 the
    // client describes and defines first and then calls OCIStmtFetch.
    if (iters > 0) {
      sword f = fetchRows(s, iters, errhp);
      return f;
    }
    return OCI_SUCCESS;
  }

  // MERGE, INSERT ALL and INSERT FIRST run as the steps they were translated into
  if (tr.kind == StmtKind::Merge || !tr.mergeSteps.empty()) return executeMerge(s, c, tr, iters, rowoff, mode, errhp);
  if (isDml(tr.kind)) {
    if (iters == 0) return fail(errhp, 24333);
    if (mode & OCI_DESCRIBE_ONLY) {
      if (!compile(s, c, tr, err)) return failAt(s, errhp, err);
      s.executed = true;
      return OCI_SUCCESS;
    }
    // Remembers whether this statement is the one that opens the SQLite transaction, along with
    // the savepoints and the transaction flag as they were. abandon needs all three to restore the
    // state before the call.
    bool fresh = !c.sqlTxn;
    std::vector<std::string> savepoints = c.pendingSavepoints;
    bool wasInTxn = c.inTxn;
    if (!beginTxn(c, err)) return fail(errhp, err);
    // A statement that fails before anything was written leaves no read snapshot behind.
    auto abandon = [&] {
      // Does nothing in a transaction that was open before or once rows were changed: that work
      // belongs to the client, who decides on commit or rollback.
      if (fresh && s.rowCount == 0) {
        abandonFreshTxn(c, savepoints);
        c.inTxn = wasInTxn;
      }
    };
    // A change through a view WITH CHECK OPTION runs under the trigger that checks its rows.
    ViewCheck viewCheck(c.h, tr);
    // The trigger is made before the statement is compiled, and the object drops it at the end of
    // this block, so it covers all iterations and no other statement.
    if (viewCheck.error().code) {
      abandon();
      return fail(errhp, viewCheck.error());
    }
    if (!compile(s, c, tr, err)) {
      refineConstraintError(c, tr, err);
      abandon();
      return failAt(s, errhp, err);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs());
    // The rows an UPDATE or DELETE changes are the session's locks until its transaction ends.
    std::optional<RowChange> change;
    if (tr.kind == StmtKind::Update || tr.kind == StmtKind::Delete)
      change.emplace(c, tr.dmlTable.empty() ? 0 : objectNumber(c, tr.dmlSchema, tr.dmlTable));
    // Array execution uses elements rowoff to rowoff + iters - 1 of the binds: offset 2 and 3
    // iterations use elements 2, 3 and 4. A failure ends the loop there, and the changes of
    // earlier elements stay in the transaction.
    for (ub4 i = rowoff; i < rowoff + iters; ++i) {
      sqlite3_reset(s.st);
      // The locks are checked after binding, as the check uses the same element i, and before the
      // step, so a row held by another session is not touched.
      if (!bindSlots(s, tr, i, err) || (change && !checkRowLocks(s, c, tr, *change, i, err))) {
        if (change) change->discard();
        abandon();
        return fail(errhp, err);
      }
      std::vector<Row> returned;
      int r = sqlite3_step(s.st);
      // Rows of RETURNING are collected until the statement is done, because the count of changes
      // is settled only then. They are written to the client's buffers after afterDml has
      // succeeded.
      while (r == SQLITE_ROW) {
        returned.push_back(readRow(s.st));
        r = sqlite3_step(s.st);
      }
      // A write that waited for another session finds its snapshot stale; the first
      // statement of a transaction can simply start again.
      while (r == SQLITE_BUSY_SNAPSHOT && fresh && s.rowCount == 0 && std::chrono::steady_clock::now() < deadline) {
        // A reset keeps the parameters bound, so the statement can be stepped again without
        // binding. The retry is open only while nothing has been changed in a transaction begun
        // here; otherwise starting over would lose earlier work. It ends at the deadline.
        sqlite3_reset(s.st);
        abandonFreshTxn(c, savepoints);
        if (!beginTxn(c, err)) return fail(errhp, err);
        r = sqlite3_step(s.st);
        returned.clear();
        while (r == SQLITE_ROW) {
          returned.push_back(readRow(s.st));
          r = sqlite3_step(s.st);
        }
      }
      if (r != SQLITE_DONE && r != SQLITE_ROW) {
        err = sqliteError(c.h, r, tr.sql);
        if (err.offset >= 0) err.offset = static_cast<int>(sourceOffset(tr, static_cast<size_t>(err.offset)));
        refineConstraintError(c, tr, err);
        sqlite3_reset(s.st);
        abandon();
        return failAt(s, errhp, err);
      }
      // The count adds up over all elements of the array, while lastRowid keeps only the value of
      // the last one.
      s.rowCount += static_cast<ub4>(sqlite3_changes(c.h));
      s.lastRowid = sqlite3_last_insert_rowid(c.h);
      sqlite3_reset(s.st);
      if (change) change->keep();
      sword a = afterDml(s, c, tr, errhp);
      if (a != OCI_SUCCESS) return a;
      for (const Row& row : returned) {
        a = writeReturning(s, c, tr, row, i, errhp);
        if (a != OCI_SUCCESS) return a;
      }
    }
    s.executed = true;
    abandon();  // wrote nothing: no transaction to keep
    if (mode & OCI_COMMIT_ON_SUCCESS) {
      if (!commitTxn(c, err)) return fail(errhp, err);
    }
    return OCI_SUCCESS;
  }

  if (isDdl(tr.kind)) {
    if (mode & OCI_DESCRIBE_ONLY) {
      s.executed = true;
      return OCI_SUCCESS;
    }
    // DDL commits the open transaction first, as the server does.
    if (!commitTxn(c, err)) return fail(errhp, err);
    // Open queries are read to their end first, as their rows must still be fetchable afterwards
    // and SQLite does not drop a table while a statement reads it.
    drainCursors(c);
    if (!compile(s, c, tr, err)) return failAt(s, errhp, err);
    if (!bindSlots(s, tr, 0, err)) return fail(errhp, err);
    // CREATE TABLE ... AS SELECT makes the table and fills it, or leaves nothing behind.
    const bool fill = !tr.ctasFill.empty();
    if (fill) sqlite3_exec(c.h, "SAVEPOINT \"LITEOCI$CTAS\"", nullptr, nullptr, nullptr);
    // Rolling back to a savepoint leaves it open, so it is released as well. The column cache is
    // cleared in either case, since it may describe a table that no longer exists.
    auto undoFill = [&] {
      if (fill) sqlite3_exec(c.h, "ROLLBACK TO \"LITEOCI$CTAS\"; RELEASE \"LITEOCI$CTAS\"", nullptr, nullptr, nullptr);
      c.columnCache.clear();
    };
    int r = sqlite3_step(s.st);
    if (r != SQLITE_DONE && r != SQLITE_ROW) {
      err = sqliteError(c.h, r, tr.sql);
      sqlite3_reset(s.st);
      undoFill();
      return failAt(s, errhp, err);
    }
    sqlite3_reset(s.st);
    // The text is not kept prepared: the schema it changed moves on.
    sqlite3_finalize(s.st);
    s.st = nullptr;
    s.translated.clear();
    if (!viewReads(c, tr, err)) {
      undoFill();
      return fail(errhp, err);
    }
    if (fill) {
      if (!fillCreatedTable(s, c, tr, err)) {
        undoFill();
        return failAt(s, errhp, err);
      }
      sqlite3_exec(c.h, "RELEASE \"LITEOCI$CTAS\"", nullptr, nullptr, nullptr);
    }
    sword a = afterDdl(s, c, tr, errhp);
    if (a != OCI_SUCCESS) return a;
    // Set only after afterDdl has succeeded. Each return before this point leaves it false, and
    // the destructor of replaced restores the old view.
    replaced.made = true;
    s.executed = true;
    return OCI_SUCCESS;
  }
  return fail(errhp, 900);
}

}  // namespace liteoci

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode) {
  (void)snap_in, (void)snap_out;
  auto* svc = as<SvcCtxH>(svchp, OCI_HTYPE_SVCCTX);
  auto* s = as<StmtH>(stmtp, OCI_HTYPE_STMT);
  if (!svc || !s) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  if (!s->prepared) return fail(errhp, 24337);
  // A service context without a live session and connection is answered with 3114, before the
  // connection is dereferenced for its lock.
  if (!svc->session || !isHandle(svc->session, OCI_HTYPE_SESSION) || !svc->session->conn)
    return fail(errhp, 3114);
  // The sum is formed in 64 bits, so two large counts cannot wrap around and pass the check.
  if (static_cast<uint64_t>(iters) + rowoff > 0x7fffffffu) return fail(errhp, 1460);
  Connection& c = *svc->session->conn;
  std::lock_guard<std::recursive_mutex> lock(c.mu);
  c.breakRequested = false;  // a break before this call is not for it
  sword rc = execute(*s, c, iters, rowoff, mode, errhp);
  // A failure that took the whole transaction with it says so: its earlier changes are gone too.
  if (rc == OCI_ERROR && transactionLost(c))
    if (auto* e = as<ErrorH>(errhp, OCI_HTYPE_ERROR); e && !e->recs.empty()) sayTransactionLost(e->recs.back());
  return rc;
  GUARD_END(errhp)
}

sword OCIStmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode) {
  (void)mode;
  auto* s = as<StmtH>(stmtp, OCI_HTYPE_STMT);
  if (!s) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  // The executed flag is cleared at the start of each execution, so after a failed one a fetch is
  // refused with 24338 instead of reading an older result.
  if (!s->executed || !s->conn) return fail(errhp, 24338);
  if (s->kind != StmtKind::Select) return fail(errhp, 1002);
  if (orientation != OCI_FETCH_NEXT && orientation != OCI_DEFAULT)
    return fail(errhp, 24391, "invalid fetch operation: only OCI_FETCH_NEXT is supported");
  std::lock_guard<std::recursive_mutex> lock(s->conn->mu);
  // Asking for 0 rows is the client's way to cancel a cursor: it drops the remaining rows and ends
  // the SQLite read.
  if (nrows == 0) {
    finishCursor(*s);
    return OCI_SUCCESS;
  }
  s->rowsFetched = 0;
  // As the server: a cursor whose fetch failed is out of sequence, never at its end.
  if (s->fetchFailed) return fail(errhp, 1002);
  // The end is reported only when no buffered row is left and nothing is being stepped. The count
  // of fetched rows was set to 0 above, so it matches this empty answer.
  if (s->eof && s->pendingPos >= s->pending.size() && !s->stepping) {
    fail(errhp, 1403);
    return OCI_NO_DATA;
  }
  s->conn->breakRequested = false;
  return fetchRows(*s, nrows, errhp);
  GUARD_END(errhp)
}

sword OCIParamGet(const dvoid* hndlp, ub4 htype, OCIError* errhp, dvoid** parmdpp, ub4 pos) {
  if (htype != OCI_HTYPE_STMT) {
    if (!isHandle(hndlp, htype)) return OCI_INVALID_HANDLE;
    return unsupported(errhp, "OCIParamGet on this handle type");
  }
  auto* s = as<StmtH>(hndlp, OCI_HTYPE_STMT);
  if (!s || !parmdpp) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  if (!s->described) return fail(errhp, 24338);
  if (pos < 1 || pos > s->cols.size()) return fail(errhp, 24334, "no descriptor for this position");
  auto p = std::make_unique<ParamH>();
  p->type = OCI_DTYPE_PARAM;
  p->env = s->env;
  // The descriptor gets a copy of the column, so describing the statement again does not change
  // it. Each call makes a new one; the statement owns it until it is prepared again or freed.
  p->col = s->cols[pos - 1];
  registerHandle(p.get(), OCI_DTYPE_PARAM);
  *parmdpp = p.get();
  s->params.push_back(std::move(p));
  return OCI_SUCCESS;
  GUARD_END(errhp)
}

sword OCIParamSet(dvoid* hdlp, ub4 htyp, OCIError* errhp, const dvoid* dscp, ub4 dtyp, ub4 pos) {
  (void)hdlp, (void)htyp, (void)dscp, (void)dtyp, (void)pos;
  return unsupported(errhp, "OCIParamSet");
}

sword OCIStmtGetBindInfo(OCIStmt* stmtp, OCIError* errhp, ub4 size, ub4 startloc, sb4* found, OraText* bvnp[],
                         ub1 bvnl[], OraText* invp[], ub1 inpl[], ub1 dupl[], OCIBind* hndl[]) {
  auto* s = as<StmtH>(stmtp, OCI_HTYPE_STMT);
  if (!s) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  if (!s->prepared) return fail(errhp, 24337);
  // Distinct names in order; the text lives in the statement's placeholder list.
  std::vector<size_t> idx;
  // Gathers the first occurrence of each name: ":a, :b, :a" gives the indexes 0 and 1, and a count
  // of 2.
  for (size_t i = 0; i < s->placeholders.size(); ++i) {
    bool dup = false;
    for (size_t j : idx)
      if (s->placeholders[j] == s->placeholders[i]) dup = true;
    if (!dup) idx.push_back(i);
  }
  if (found) *found = static_cast<sb4>(idx.size());
  if (idx.empty()) {
    fail(errhp, 1403);
    return OCI_NO_DATA;
  }
  if (startloc < 1) startloc = 1;
  // The client receives pointers into these strings, so they are kept with the statement instead
  // of being made per call. They remain valid until the next prepare clears the list.
  if (s->shownPlaceholders.size() != s->placeholders.size()) {
    s->shownPlaceholders.clear();
    for (const std::string& p : s->placeholders) s->shownPlaceholders.push_back(forClient(*s, p));
  }
  // startloc counts from 1. With 5 distinct names, startloc 3 and size 2, the third and fourth
  // names are returned.
  for (ub4 k = 0; k < size && startloc - 1 + k < idx.size(); ++k) {
    const std::string& n = s->shownPlaceholders[idx[startloc - 1 + k]];
    if (bvnp) bvnp[k] = reinterpret_cast<OraText*>(const_cast<char*>(n.c_str()));
    // The client's length array has one byte per name, so longer names are reported as 255 while
    // the pointer still leads to the whole text.
    if (bvnl) bvnl[k] = static_cast<ub1>(std::min<size_t>(n.size(), 255));
    if (invp) invp[k] = nullptr;
    if (inpl) inpl[k] = 0;
    if (dupl) dupl[k] = 0;
    if (hndl) hndl[k] = nullptr;
  }
  // A negative count says that the arrays were too small for all names: 5 names with size 2 give
  // -5, from which the client can tell how much room to allocate.
  if (found && size < idx.size()) *found = -static_cast<sb4>(idx.size());
  return OCI_SUCCESS;
  GUARD_END(errhp)
}

sword OCIStmtGetPieceInfo(OCIStmt* stmtp, OCIError* errhp, dvoid** hndlpp, ub4* typep, ub1* in_outp, ub4* iterp,
                          ub4* idxp, ub1* piecep) {
  (void)stmtp, (void)hndlpp, (void)typep, (void)in_outp, (void)iterp, (void)idxp, (void)piecep;
  return unsupported(errhp, "OCIStmtGetPieceInfo (use OCIBindDynamic / OCIDefineDynamic)");
}

sword OCIStmtSetPieceInfo(dvoid* hndlp, ub4 type, OCIError* errhp, const dvoid* bufp, ub4* alenp, ub1 piece,
                          const dvoid* indp, ub2* rcodep) {
  (void)hndlp, (void)type, (void)bufp, (void)alenp, (void)piece, (void)indp, (void)rcodep;
  return unsupported(errhp, "OCIStmtSetPieceInfo (use OCIBindDynamic / OCIDefineDynamic)");
}

sword OCIDescribeAny(OCISvcCtx* svchp, OCIError* errhp, dvoid* objptr, ub4 objnm_len, ub1 objptr_typ,
                     ub1 info_level, ub1 objtyp, OCIDescribe* dschp) {
  (void)svchp, (void)objptr, (void)objnm_len, (void)objptr_typ, (void)info_level, (void)objtyp, (void)dschp;
  return unsupported(errhp, "OCIDescribeAny");
}

// ---- Statement attributes ---------------------------------------------------------------------------

namespace liteoci {

void fillRowid(RowidH& r, int64_t object, int64_t rowid);  // Rows.cpp

sword stmtAttrGet(StmtH& s, dvoid* attributep, ub4* sizep, ub4 attrtype, OCIError* errhp) {
  // The width written must match the variable behind the untyped pointer: 4 bytes for counts and 2
  // for the codes. A client that passes a narrower variable would have its neighbour overwritten.
  auto put4 = [&](ub4 v) {
    *static_cast<ub4*>(attributep) = v;
    if (sizep) *sizep = 4;
    return OCI_SUCCESS;
  };
  auto put2 = [&](ub2 v) {
    *static_cast<ub2*>(attributep) = v;
    if (sizep) *sizep = 2;
    return OCI_SUCCESS;
  };
  switch (attrtype) {
    case OCI_ATTR_ROW_COUNT: return put4(s.rowCount);
    case OCI_ATTR_ROWS_FETCHED: return put4(s.rowsFetched);
    case OCI_ATTR_SQLFNCODE: return put2(s.fnCode);
    case OCI_ATTR_STMT_TYPE: return put2(stmtTypeOf(s.kind));
    case OCI_ATTR_PARAM_COUNT: return put4(static_cast<ub4>(s.cols.size()));
    case OCI_ATTR_PARSE_ERROR_OFFSET: {
      // counted in the text as the client gave it
      const size_t at = std::min<size_t>(s.parseErrorOffset, s.sql.size());
      // The stored offset counts bytes in the database's character set. Converting the text before
      // it and taking the length of the result gives the offset in the client's own bytes.
      return put2(static_cast<ub2>(std::min<size_t>(forClient(s, s.sql.substr(0, at)).size(), 65535)));
    }
    case OCI_ATTR_PREFETCH_ROWS: return put4(s.prefetchRows);
    case OCI_ATTR_PREFETCH_MEMORY: return put4(s.prefetchMemory);
    case OCI_ATTR_ENV: *static_cast<void**>(attributep) = s.env; return OCI_SUCCESS;
    case OCI_ATTR_ROWID: {
      if (!isHandle(attributep, OCI_DTYPE_ROWID)) return fail(errhp, 24315, "illegal attribute type: not a ROWID descriptor");
      // Zero means that no row has been written since the prepare, and then there is no rowid to
      // give.
      if (!s.lastRowid) return fail(errhp, 1410, "invalid ROWID");
      fillRowid(*static_cast<RowidH*>(attributep), s.lastObject, s.lastRowid);
      return OCI_SUCCESS;
    }
    default: return fail(errhp, 24315);
  }
}

sword stmtAttrSet(StmtH& s, dvoid* attributep, ub4 size, ub4 attrtype, OCIError* errhp) {
  (void)size;
  switch (attrtype) {
    case OCI_ATTR_PREFETCH_ROWS:
      // A null pointer leaves the setting as it was and still succeeds.
      if (attributep) s.prefetchRows = *static_cast<ub4*>(attributep);
      return OCI_SUCCESS;
    case OCI_ATTR_PREFETCH_MEMORY:
      if (attributep) s.prefetchMemory = *static_cast<ub4*>(attributep);
      return OCI_SUCCESS;
    case OCI_ATTR_NESTED_PREFETCH_ROWS:
    // Accepted without effect, so that clients which set these attributes as a matter of course
    // keep working.
    case OCI_ATTR_NESTED_PREFETCH_MEMORY: return OCI_SUCCESS;
    default: return fail(errhp, 24315);
  }
}

}  // namespace liteoci
