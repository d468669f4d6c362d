// The older call set. Only the message lookup is offered; every other call reports
// through the data area that this stand-in runs the newer call set only.
#include "liteoci/Internal.h"

#include <cstring>

using namespace liteoci;

namespace {

// Error 3001 (unimplemented feature) in the data area's return code fields.
sword refuse(Cda_Def* cda) {
  // The area may be null; then the return value is the only report.
  if (cda) {
    // Both fields carry the same error, positive in rc and negative in v2_rc, so a program may
    // read either one.
    cda->rc = 3001;
    cda->v2_rc = -3001;
  }
  return -3001;
}

}  // namespace

sword opinit(ub4 mode) {
  (void)mode;
  // Setting the mode succeeds, so a program gets as far as its logon call and meets the refusal
  // there.
  return 0;
}

sword oerhms(Lda_Def* lda, sb2 rcode, OraText* buf, sword bufsiz) {
  (void)lda;
  // Without room for at least the terminator nothing is written and the length is 0.
  if (!buf || bufsiz <= 0) return 0;
  // Callers may pass either return code field: -3001 and 3001 both look up 3001.
  int code = rcode < 0 ? -rcode : rcode;
  std::string msg = oraFormat(code, oraMessage(code));
  // This replaces the general text for the code that refuse sets, so the user reads which call set
  // is missing.
  if (code == 3001) msg = oraFormat(3001, "unimplemented feature: the OCI7 call set is not supported by liteoci");
  // One byte is kept for the terminator. With bufsiz 10 at most 9 bytes of the message are copied,
  // and the returned length leaves the terminator out.
  size_t n = std::min<size_t>(msg.size(), static_cast<size_t>(bufsiz) - 1);
  std::memcpy(buf, msg.data(), n);
  buf[n] = 0;
  return static_cast<sword>(n);
}

sword orlon(Lda_Def* lda, ub1*, OraText*, sword, OraText*, sword, sword) { return refuse(lda); }
sword olog(Lda_Def* lda, ub1*, OraText*, sword, OraText*, sword, OraText*, sword, ub4) { return refuse(lda); }
sword ologof(Lda_Def* lda) { return refuse(lda); }
sword oopen(Cda_Def* cursor, Lda_Def*, OraText*, sword, sword, OraText*, sword) { return refuse(cursor); }
sword oparse(Cda_Def* cursor, OraText*, sb4, sword, ub4) { return refuse(cursor); }
sword odefin(Cda_Def* cursor, sword, ub1*, sword, sword, sword, sb2*, OraText*, sword, sword, ub2*, ub2*) {
  return refuse(cursor);
}
sword oexfet(Cda_Def* cursor, ub4, sword, sword) { return refuse(cursor); }
sword ofen(Cda_Def* cursor, sword) { return refuse(cursor); }
sword oflng(Cda_Def* cursor, sword, ub1*, sb4, sword, ub4*, sb4) { return refuse(cursor); }
sword oclose(Cda_Def* cursor) { return refuse(cursor); }
sword odescr(Cda_Def* cursor, sword, sb4*, sb2*, sb1*, sb4*, sb4*, sb2*, sb2*, sb2*) { return refuse(cursor); }
sword oexec(Cda_Def* cursor) { return refuse(cursor); }
sword oexn(Cda_Def* cursor, sword, sword) { return refuse(cursor); }
sword ocom(Lda_Def* lda) { return refuse(lda); }
sword orol(Lda_Def* lda) { return refuse(lda); }
sword ocon(Lda_Def* lda) { return refuse(lda); }
sword ocof(Lda_Def* lda) { return refuse(lda); }
sword obreak(Lda_Def* lda) { return refuse(lda); }
sword obndra(Cda_Def* cursor, OraText*, sword, ub1*, sword, sword, sword, sb2*, ub2*, ub2*, ub4, ub4*, OraText*, sword,
             sword) {
  return refuse(cursor);
}
sword odessp(Lda_Def* cursor, OraText*, size_t, ub1*, size_t, ub1*, size_t, ub2*, ub2*, ub2*, OraText**, ub2*, ub2*,
             ub1*, ub1*, ub4*, sb2*, sb2*, ub1*, ub4*, ub4*) {
  return refuse(cursor);
}
