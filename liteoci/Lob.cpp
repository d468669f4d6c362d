// LOB locators over CLOB and BLOB columns. A locator holds the value it was fetched or
// returned with; one returned by INSERT/UPDATE ... RETURNING also knows its row, so that
// writes through it reach the table. BFILEs are refused.
#include "liteoci/Stmt.h"

#include <cstring>

using namespace liteoci;

namespace liteoci {

// OCI_ATTR_LOBEMPTY is the one attribute taken; every other gets ORA-24315. It empties the value
// held in the locator and marks it initialized, but writes no row and leaves the locator's origin
// as it was.
sword lobAttrSet(LobH& l, dvoid* attributep, ub4 size, ub4 attrtype, OCIError* errhp) {
  (void)attributep, (void)size;
  if (attrtype == OCI_ATTR_LOBEMPTY) {
    l.initialized = true;
    l.content.clear();
    return OCI_SUCCESS;
  }
  return fail(errhp, 24315);
}

// Gives the locator a value and, when table, column and row id are all known, the row it came
// from. The fields are filled in either case, so hasOrigin is what decides whether refresh and
// store may use them. A null value leaves the locator uninitialized and empty.
void setLobOrigin(LobH& l, Connection& c, const std::string& owner, const std::string& table,
                  const std::string& column, int64_t rowid, const Value& v) {
  (void)c;
  l.hasOrigin = !table.empty() && !column.empty() && rowid != 0;
  l.schema = owner;
  l.table = table;
  l.column = column;
  l.rowid = rowid;
  l.initialized = !v.isNull();
  l.content = v.kind == Value::Text || v.kind == Value::Blob ? v.s : std::string();
}

// A LOB fetched by SELECT ... FOR UPDATE points at its locked row when the
// column is one of the locked table's, so that it can be written, as on the server.
void setFetchedLobOrigin(DefineH& d, ub4 row, Connection& c, const std::string& owner, const std::string& table,
                         const std::string& column, int64_t rowid, const Value& v) {
  // A null column leaves the caller's locator untouched, origin included.
  if (v.isNull()) return;
  if (!d.valuep) return;
  // A value skip of 0 means the locator pointers are packed one after another. With 8-byte
  // pointers, row 2 is then at byte 16; with a skip of 24, as in an array of structs, it is at
  // byte 48.
  size_t skip = d.skipValue ? d.skipValue : sizeof(OCILobLocator*);
  auto** slot = reinterpret_cast<OCILobLocator**>(static_cast<char*>(d.valuep) + skip * row);
  // The slot holds whatever pointer the caller put there, so it is looked up in the handle
  // registry before it is used as a locator.
  LobH* l = as<LobH>(*slot, OCI_DTYPE_LOB);
  if (!l) return;
  // The user's own schema file is SQLite's "main" database; the other schemas are attached under
  // their owner's name.
  std::string db = owner.empty() || owner == c.user ? std::string("main") : owner;
  // The select list may hold columns that are not the locked table's own, and a write through
  // those would name a column the table has not. The match is on the upper-case name, so column
  // has to come in upper case.
  std::string sql = "SELECT 1 FROM pragma_table_info(?, ?) WHERE upper(name) = ?";
  sqlite3_stmt* st = nullptr;
  bool known = false;
  if (sqlite3_prepare_v2(c.h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, db.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, column.c_str(), -1, SQLITE_TRANSIENT);
    known = sqlite3_step(st) == SQLITE_ROW;
  }
  // When the prepare failed st is still null, which sqlite3_finalize accepts as a no-op.
  sqlite3_finalize(st);
  // The real owner is stored, never "main", because dbName compares it with the user of the
  // connection at each later use.
  if (known) setLobOrigin(*l, c, owner.empty() ? c.user : owner, table, column, rowid, v);
}

}  // namespace liteoci

namespace {

// The session is checked on its own because it can be freed while the service context still points
// at it. A session that is not logged on has no connection, so null comes back for that as well.
Connection* connOf(OCISvcCtx* svchp) {
  auto* svc = as<SvcCtxH>(svchp, OCI_HTYPE_SVCCTX);
  if (!svc || !svc->session || !isHandle(svc->session, OCI_HTYPE_SESSION)) return nullptr;
  return svc->session->conn.get();
}

// The same owner gives different names on different connections: for owner A it is "main" when A
// is logged on and "A" for any other user.
std::string dbName(Connection& c, const std::string& owner) { return owner == c.user ? "main" : owner; }

// Re-reads a locator's value from its row.
bool refresh(LobH& l, Connection& c, OraError& err) {
  if (!l.hasOrigin) return true;
  // Identifiers cannot be bound as parameters, so they are quoted into the text; the row id is
  // bound.
  std::string sql = "SELECT \"" + l.column + "\" FROM \"" + dbName(c, l.schema) + "\".\"" + l.table +
                    "\" WHERE ROWID = ?";
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(c.h, sql.c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    err = sqliteError(c.h, rc, sql);
    return false;
  }
  sqlite3_bind_int64(st, 1, l.rowid);
  rc = sqlite3_step(st);
  // When no row has the id any more the step ends with SQLITE_DONE: the locator keeps its last
  // value and the call still succeeds.
  if (rc == SQLITE_ROW) {
    Row r = readRow(st);
    l.initialized = !r[0].isNull();
    // SQLite can hold a number in the column whatever its declared type; such a value is turned
    // into text.
    l.content = r[0].kind == Value::Text || r[0].kind == Value::Blob ? r[0].s : valueText(r[0], nullptr, &c);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    err = sqliteError(c.h, rc, sql);
    return false;
  }
  return true;
}

// Writes a locator's value back into its row.
bool store(LobH& l, Connection& c, OraError& err) {
  if (!l.hasOrigin) {
    err = ora(22275, "invalid LOB locator specified: it is not bound to a row (select it FOR UPDATE or RETURNING it)");
    return false;
  }
  // The transaction has to be open before the UPDATE, as otherwise SQLite would commit the
  // statement by itself and a later rollback could not undo it.
  if (!beginTxn(c, err)) return false;
  std::string sql = "UPDATE \"" + dbName(c, l.schema) + "\".\"" + l.table + "\" SET \"" + l.column +
                    "\" = ? WHERE ROWID = ?";
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(c.h, sql.c_str(), -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    // Binding by LOB type keeps the stored kind, blob or text. The explicit lengths preserve zero
    // bytes within the value, and as data() is not null even for an empty string, an emptied LOB
    // is stored as empty and not as NULL.
    if (l.lobType == SQLT_BLOB)
      sqlite3_bind_blob(st, 1, l.content.data(), static_cast<int>(l.content.size()), SQLITE_TRANSIENT);
    else
      sqlite3_bind_text(st, 1, l.content.data(), static_cast<int>(l.content.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, l.rowid);
    rc = sqlite3_step(st);
  }
  if (st) sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    err = sqliteError(c.h, rc, sql);
    // A full disk or an I/O error can make SQLite roll back the whole transaction, not only this
    // UPDATE; the error then says so.
    if (transactionLost(c)) sayTransactionLost(err);
    return false;
  }
  l.initialized = true;
  return true;
}

// What open works out for one call. It lives on the caller's stack, so the connection is unlocked
// on every return path.
struct LobCall {
  Connection* c = nullptr;
  LobH* l = nullptr;
  std::unique_lock<std::recursive_mutex> lock;  // the connection is ours for the whole call
};

// The common start of the calls that need a connection: checks the handles, locks the connection,
// clears old errors and re-reads the value from its row. After success, out.c and out.l are set
// and l->content is current. On failure the caller must return the code at once, as either pointer
// may be null.
sword open(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, LobCall& out) {
  out.l = as<LobH>(locp, OCI_DTYPE_LOB);
  if (!out.l) {
    if (isHandle(locp, OCI_DTYPE_FILE)) return fail(errhp, 22285, "BFILE locators are not supported by liteoci");
    return OCI_INVALID_HANDLE;
  }
  if (!isHandle(svchp, OCI_HTYPE_SVCCTX)) return OCI_INVALID_HANDLE;
  out.c = connOf(svchp);
  if (!out.c) return fail(errhp, 3114);
  // The lock comes before the refresh, so that no other thread can use the connection between
  // reading the value and writing it back. The mutex is recursive, which lets calls with two
  // locators open both on one connection.
  out.lock = std::unique_lock<std::recursive_mutex>(out.c->mu);
  clearErrors(errhp);
  OraError err;
  if (!refresh(*out.l, *out.c, err)) return fail(errhp, err);
  return OCI_SUCCESS;
}

// A CLOB read for a client of another character set: characters from..from+want of the value,
// converted, in pieces of whole characters that fit the buffer. The amount returned counts the
// client's bytes where its characters differ in width, else characters.
sword readConverted(LobH& l, OCIError* errhp, ub4* amtp, size_t from, size_t want, dvoid* bufp, ub4 bufl,
                    dvoid* ctxp, OCICallbackLobRead cbfp) {
  const Charset client = clientSetOf(l);
  std::string text;
  // The whole range is converted first and cut afterwards, so the buffer size is measured in the
  // client's bytes.
  textToClient(client, l.content.data() + from, want, text);
  auto piece = [&](size_t at) {
    size_t n = std::min<size_t>(bufl, text.size() - at);
    // Steps back while the first byte left out is a UTF-8 continuation byte (10xxxxxx), so that no
    // character is split. For the bytes 61 C3 A9 and a buffer of 2, the byte at 2 is A9, so n
    // drops to 1; the byte there is C3, which starts a character, and the piece is 61 alone.
    if (at + n < text.size() && charsetMaxBytes(client) > 1)
      while (n > 0 && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) --n;
    return n;
  };
  if (bufl == 0 && !text.empty()) return fail(errhp, 24801);
  size_t done = 0;
  if (cbfp) {
    while (done < text.size()) {
      const size_t n = piece(done);
      if (n == 0) return fail(errhp, 24801);  // a buffer too small for one character
      std::memcpy(bufp, text.data() + done, n);
      done += n;
      // done equals n only after the first piece. Ten bytes through a buffer of 4 come as first
      // (4), next (8) and last (10).
      const ub1 step = done == n ? OCI_FIRST_PIECE : (done >= text.size() ? OCI_LAST_PIECE : OCI_NEXT_PIECE);
      // A callback that stops the read has already been given this piece, so done includes it.
      if (cbfp(ctxp, bufp, static_cast<ub4>(n), step) != OCI_CONTINUE) break;
    }
  } else {
    done = piece(0);
    if (done) std::memcpy(bufp, text.data(), done);
  }
  *amtp = static_cast<ub4>(done);  // in a set of one byte a character, also the characters
  return OCI_SUCCESS;
}

// Returns from the function that uses it. It needs an errhp in scope, and name must be a string
// literal, since it is joined to the message by the preprocessor's literal concatenation.
#define REFUSE_FILE(name) return fail(errhp, 22285, name ": BFILE locators are not supported by liteoci")

}  // namespace

// The length is the byte count of the value in the database's character set. A client of another
// set can receive a different number of bytes from OCILobRead.
sword OCILobGetLength(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* lenp) {
  LobCall k;
  sword rc = open(svchp, errhp, locp, k);
  if (rc != OCI_SUCCESS) return rc;
  if (!lenp) return fail(errhp, 24801);
  *lenp = static_cast<ub4>(k.l->content.size());
  return OCI_SUCCESS;
}

sword OCILobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset, dvoid* bufp, ub4 bufl,
                 dvoid* ctxp, OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm) {
  (void)csid, (void)csfrm;
  LobCall k;
  sword rc = open(svchp, errhp, locp, k);
  if (rc != OCI_SUCCESS) return rc;
  if (!amtp || !bufp || offset < 1) return fail(errhp, 24801);
  const std::string& v = k.l->content;
  // Offsets count from 1, so one equal to the size still reads the last byte. An empty LOB gives
  // OCI_NO_DATA even at offset 1.
  if (offset > v.size()) {
    *amtp = 0;
    return OCI_NO_DATA;
  }
  size_t from = offset - 1;
  // An amount of 0 asks for everything from the offset on. With 10 bytes and offset 4, from is 3,
  // and both an amount of 0 and one of 20 give 7.
  size_t want = *amtp ? std::min<size_t>(*amtp, v.size() - from) : v.size() - from;
  // Only character data is converted; a BLOB's bytes go out unchanged whatever the client's set.
  if (k.l->lobType == SQLT_CLOB && k.l->env && k.l->env->converts())
    return readConverted(*k.l, errhp, amtp, from, want, bufp, bufl, ctxp, cbfp);
  if (cbfp) {
    // streaming: the callback takes each buffer-full
    size_t done = 0;
    while (done < want) {
      size_t n = std::min<size_t>(bufl, want - done);
      std::memcpy(bufp, v.data() + from + done, n);
      done += n;
      ub1 piece = done == n ? OCI_FIRST_PIECE : (done >= want ? OCI_LAST_PIECE : OCI_NEXT_PIECE);
      if (cbfp(ctxp, bufp, static_cast<ub4>(n), piece) != OCI_CONTINUE) break;
    }
    *amtp = static_cast<ub4>(done);
    return OCI_SUCCESS;
  }
  // Without a callback one buffer-full is delivered, and the amount tells the caller how far to
  // move the offset for the rest.
  size_t n = std::min<size_t>(want, bufl);
  std::memcpy(bufp, v.data() + from, n);
  *amtp = static_cast<ub4>(n);
  return OCI_SUCCESS;
}

sword OCILobWrite(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset, dvoid* bufp,
                  ub4 buflen, ub1 piece, dvoid* ctxp, OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm) {
  (void)ctxp, (void)cbfp, (void)csid, (void)csfrm, (void)piece;
  LobCall k;
  sword rc = open(svchp, errhp, locp, k);
  if (rc != OCI_SUCCESS) return rc;
  if (!amtp || offset < 1 || (!bufp && buflen)) return fail(errhp, 24801);
  // An amount of 0 means the whole buffer, and a larger amount than the buffer is cut to it.
  size_t n = *amtp ? std::min<size_t>(*amtp, buflen) : buflen;
  OraError err;
  // a CLOB's text from the client's character set: the amount stays in the client's bytes
  std::string held;
  const bool convert = k.l->lobType == SQLT_CLOB && k.l->env && k.l->env->converts();
  // The conversion comes before the value is touched, so text that cannot be converted leaves the
  // locator as it was.
  if (convert && !fromClient(*k.l, static_cast<const char*>(bufp), n, held, err)) return fail(errhp, err);
  const char* data = convert ? held.data() : static_cast<const char*>(bufp);
  const size_t size = convert ? held.size() : n;
  std::string& v = k.l->content;
  size_t from = offset - 1;
  // A write beyond the end fills the gap first, with zero bytes in a BLOB and blanks in a CLOB.
  // With 3 bytes held and offset 6, from is 5: two fill bytes are added and the data follows.
  if (v.size() < from) v.resize(from, k.l->lobType == SQLT_BLOB ? '\0' : ' ');
  // Grows only when the data passes the end, so an overwrite in the middle keeps the tail.
  if (v.size() < from + size) v.resize(from + size);
  // bufp may be null when the length is 0, and memcpy must not be given a null pointer.
  if (size) std::memcpy(&v[from], data, size);
  if (!store(*k.l, *k.c, err)) return fail(errhp, err);
  *amtp = static_cast<ub4>(n);
  return OCI_SUCCESS;
}

sword OCILobTrim(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen) {
  LobCall k;
  sword rc = open(svchp, errhp, locp, k);
  if (rc != OCI_SUCCESS) return rc;
  // Trimming can only shorten; the present length itself is accepted and changes nothing in the
  // value.
  if (newlen > k.l->content.size()) return fail(errhp, 22926, "specified trim length is greater than current LOB value's length");
  k.l->content.resize(newlen);
  OraError err;
  return store(*k.l, *k.c, err) ? OCI_SUCCESS : fail(errhp, err);
}

sword OCILobErase(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amount, ub4 offset) {
  LobCall k;
  sword rc = open(svchp, errhp, locp, k);
  if (rc != OCI_SUCCESS) return rc;
  if (!amount || offset < 1) return fail(errhp, 24801);
  std::string& v = k.l->content;
  size_t from = offset - 1;
  // Erasing does not shorten the value: it overwrites up to its end. With 10 bytes, offset 8 and
  // amount 5, from is 7 and 3 bytes are erased. An offset past the end erases none, and the amount
  // returned is 0.
  size_t n = from < v.size() ? std::min<size_t>(*amount, v.size() - from) : 0;
  for (size_t i = 0; i < n; ++i) v[from + i] = k.l->lobType == SQLT_BLOB ? '\0' : ' ';
  *amount = static_cast<ub4>(n);
  OraError err;
  return store(*k.l, *k.c, err) ? OCI_SUCCESS : fail(errhp, err);
}

sword OCILobAppend(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp, OCILobLocator* src_locp) {
  LobCall d, s;
  sword rc = open(svchp, errhp, dst_locp, d);
  // Both values are read before either is changed, and the second open locks the same connection
  // again. The source needs no origin, as it is only read; the destination does, or store refuses
  // it.
  if (rc == OCI_SUCCESS) rc = open(svchp, errhp, src_locp, s);
  if (rc != OCI_SUCCESS) return rc;
  d.l->content += s.l->content;
  OraError err;
  return store(*d.l, *d.c, err) ? OCI_SUCCESS : fail(errhp, err);
}

sword OCILobCopy(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp, OCILobLocator* src_locp, ub4 amount,
                 ub4 dst_offset, ub4 src_offset) {
  LobCall d, s;
  sword rc = open(svchp, errhp, dst_locp, d);
  if (rc == OCI_SUCCESS) rc = open(svchp, errhp, src_locp, s);
  if (rc != OCI_SUCCESS) return rc;
  if (dst_offset < 1 || src_offset < 1) return fail(errhp, 24801);
  // The part is a copy taken before the destination grows, so both locators may be the same one.
  // substr cuts the amount at the source's end: 5 bytes with offset 4 and amount 10 give 2. An
  // offset past the end gives an empty part.
  std::string part = src_offset - 1 < s.l->content.size() ? s.l->content.substr(src_offset - 1, amount) : "";
  std::string& v = d.l->content;
  size_t from = dst_offset - 1;
  if (v.size() < from) v.resize(from, d.l->lobType == SQLT_BLOB ? '\0' : ' ');
  if (v.size() < from + part.size()) v.resize(from + part.size());
  std::memcpy(&v[from], part.data(), part.size());
  OraError err;
  return store(*d.l, *d.c, err) ? OCI_SUCCESS : fail(errhp, err);
}

// Copies value and origin, so a write through either locator reaches the same row. No connection
// is used and the row is not read again.
sword OCILobAssign(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* src_locp, OCILobLocator** dst_locpp) {
  auto* src = as<LobH>(src_locp, OCI_DTYPE_LOB);
  if (!isHandle(envhp, OCI_HTYPE_ENV) || !src || !dst_locpp) return OCI_INVALID_HANDLE;
  clearErrors(errhp);
  LobH* dst = as<LobH>(*dst_locpp, OCI_DTYPE_LOB);
  // A destination that is not a live locator is replaced by a new one, handed to the caller
  // through dst_locpp.
  if (!dst) {
    dvoid* d = nullptr;
    if (OCIDescriptorAlloc(envhp, &d, OCI_DTYPE_LOB, 0, nullptr) != OCI_SUCCESS) return OCI_ERROR;
    dst = static_cast<LobH*>(d);
    *dst_locpp = static_cast<OCILobLocator*>(d);
  }
  // The assignment copies the base fields too, and the destination has to keep its own
  // environment, which decides its client character set.
  EnvH* env = dst->env;
  *dst = *src;
  dst->env = env;
  return OCI_SUCCESS;
}

// Two different locators are equal when they point at the same column of the same row; their
// contents are not compared. Without origins on both sides, a locator equals only itself.
sword OCILobIsEqual(OCIEnv* envhp, const OCILobLocator* x, const OCILobLocator* y, OCIBoolean* is_equal) {
  auto* a = as<LobH>(x, OCI_DTYPE_LOB);
  auto* b = as<LobH>(y, OCI_DTYPE_LOB);
  if (!isHandle(envhp, OCI_HTYPE_ENV) || !a || !b || !is_equal) return OCI_INVALID_HANDLE;
  *is_equal = a == b || (a->hasOrigin && b->hasOrigin && a->table == b->table && a->column == b->column &&
                         a->rowid == b->rowid && a->schema == b->schema);
  return OCI_SUCCESS;
}

// Answers from the locator's own flag, without a connection, so a change to the row since the last
// read does not show here.
sword OCILobLocatorIsInit(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, OCIBoolean* is_initialized) {
  auto* l = as<LobH>(locp, OCI_DTYPE_LOB);
  if (!l) {
    if (isHandle(locp, OCI_DTYPE_FILE)) REFUSE_FILE("OCILobLocatorIsInit");
    return OCI_INVALID_HANDLE;
  }
  if (!isHandle(envhp, OCI_HTYPE_ENV) || !is_initialized) return OCI_INVALID_HANDLE;
  clearErrors(errhp);
  *is_initialized = l->initialized ? 1 : 0;
  return OCI_SUCCESS;
}

sword OCILobCharSetForm(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub1* csfrm) {
  if (!isHandle(envhp, OCI_HTYPE_ENV) || !as<LobH>(locp, OCI_DTYPE_LOB) || !csfrm) return OCI_INVALID_HANDLE;
  clearErrors(errhp);
  *csfrm = SQLCS_IMPLICIT;
  return OCI_SUCCESS;
}

// Reports the database's character set even when the client's differs, since the content is held
// in the former.
sword OCILobCharSetId(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub2* csid) {
  if (!isHandle(envhp, OCI_HTYPE_ENV) || !as<LobH>(locp, OCI_DTYPE_LOB) || !csid) return OCI_INVALID_HANDLE;
  clearErrors(errhp);
  *csid = static_cast<ub2>(kDatabaseCharset);
  return OCI_SUCCESS;
}

// Only the flag changes. OCILobWrite stores its data in the row before it returns either way.
sword OCILobEnableBuffering(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp) {
  LobCall k;
  sword rc = open(svchp, errhp, locp, k);
  if (rc == OCI_SUCCESS) k.l->buffering = true;
  return rc;
}

sword OCILobDisableBuffering(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp) {
  LobCall k;
  sword rc = open(svchp, errhp, locp, k);
  if (rc == OCI_SUCCESS) k.l->buffering = false;
  return rc;
}

// Writes go straight to the row, so there is never anything left to flush.
sword OCILobFlushBuffer(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 flag) {
  (void)flag;
  // The open is still made, so that a bad handle or a missing connection is reported as in the
  // other calls.
  LobCall k;
  return open(svchp, errhp, locp, k);
}

// The BFILE calls from here on fail with ORA-22285 naming the call, before looking at any locator
// or connection.
sword OCILobFileClose(OCISvcCtx*, OCIError* errhp, OCILobLocator*) { REFUSE_FILE("OCILobFileClose"); }
sword OCILobFileCloseAll(OCISvcCtx*, OCIError* errhp) { REFUSE_FILE("OCILobFileCloseAll"); }
sword OCILobFileExists(OCISvcCtx*, OCIError* errhp, OCILobLocator*, OCIBoolean*) { REFUSE_FILE("OCILobFileExists"); }
sword OCILobFileGetName(OCIEnv*, OCIError* errhp, const OCILobLocator*, OraText*, ub2*, OraText*, ub2*) {
  REFUSE_FILE("OCILobFileGetName");
}
sword OCILobFileIsOpen(OCISvcCtx*, OCIError* errhp, OCILobLocator*, OCIBoolean*) { REFUSE_FILE("OCILobFileIsOpen"); }
sword OCILobFileOpen(OCISvcCtx*, OCIError* errhp, OCILobLocator*, ub1) { REFUSE_FILE("OCILobFileOpen"); }
sword OCILobFileSetName(OCIEnv*, OCIError* errhp, OCILobLocator**, const OraText*, ub2, const OraText*, ub2) {
  REFUSE_FILE("OCILobFileSetName");
}
sword OCILobLoadFromFile(OCISvcCtx*, OCIError* errhp, OCILobLocator*, OCILobLocator*, ub4, ub4, ub4) {
  REFUSE_FILE("OCILobLoadFromFile");
}
