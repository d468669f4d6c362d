// LOB locators over CLOB and BLOB columns. BFILEs are refused.
#include "liteoci/Stmt.h"

using namespace liteoci;

namespace liteoci {

sword lobAttrSet(LobH& l, dvoid* attributep, ub4 size, ub4 attrtype, OCIError* errhp) {
  (void)attributep, (void)size;
  if (attrtype == OCI_ATTR_LOBEMPTY) {
    l.initialized = true;
    return OCI_SUCCESS;
  }
  return fail(errhp, 24315);
}

}  // namespace liteoci

#define REFUSE(name) return unsupported(errhp, #name)

sword OCILobAppend(OCISvcCtx*, OCIError* errhp, OCILobLocator*, OCILobLocator*) { REFUSE(OCILobAppend); }
sword OCILobAssign(OCIEnv*, OCIError* errhp, const OCILobLocator*, OCILobLocator**) { REFUSE(OCILobAssign); }
sword OCILobCharSetForm(OCIEnv*, OCIError* errhp, const OCILobLocator*, ub1*) { REFUSE(OCILobCharSetForm); }
sword OCILobCharSetId(OCIEnv*, OCIError* errhp, const OCILobLocator*, ub2*) { REFUSE(OCILobCharSetId); }
sword OCILobCopy(OCISvcCtx*, OCIError* errhp, OCILobLocator*, OCILobLocator*, ub4, ub4, ub4) { REFUSE(OCILobCopy); }
sword OCILobDisableBuffering(OCISvcCtx*, OCIError* errhp, OCILobLocator*) { REFUSE(OCILobDisableBuffering); }
sword OCILobEnableBuffering(OCISvcCtx*, OCIError* errhp, OCILobLocator*) { REFUSE(OCILobEnableBuffering); }
sword OCILobErase(OCISvcCtx*, OCIError* errhp, OCILobLocator*, ub4*, ub4) { REFUSE(OCILobErase); }
sword OCILobFileClose(OCISvcCtx*, OCIError* errhp, OCILobLocator*) { REFUSE(OCILobFileClose (BFILE)); }
sword OCILobFileCloseAll(OCISvcCtx*, OCIError* errhp) { REFUSE(OCILobFileCloseAll (BFILE)); }
sword OCILobFileExists(OCISvcCtx*, OCIError* errhp, OCILobLocator*, OCIBoolean*) { REFUSE(OCILobFileExists (BFILE)); }
sword OCILobFileGetName(OCIEnv*, OCIError* errhp, const OCILobLocator*, OraText*, ub2*, OraText*, ub2*) {
  REFUSE(OCILobFileGetName (BFILE));
}
sword OCILobFileIsOpen(OCISvcCtx*, OCIError* errhp, OCILobLocator*, OCIBoolean*) { REFUSE(OCILobFileIsOpen (BFILE)); }
sword OCILobFileOpen(OCISvcCtx*, OCIError* errhp, OCILobLocator*, ub1) { REFUSE(OCILobFileOpen (BFILE)); }
sword OCILobFileSetName(OCIEnv*, OCIError* errhp, OCILobLocator**, const OraText*, ub2, const OraText*, ub2) {
  REFUSE(OCILobFileSetName (BFILE));
}
sword OCILobFlushBuffer(OCISvcCtx*, OCIError* errhp, OCILobLocator*, ub4) { REFUSE(OCILobFlushBuffer); }
sword OCILobGetLength(OCISvcCtx*, OCIError* errhp, OCILobLocator*, ub4*) { REFUSE(OCILobGetLength); }
sword OCILobIsEqual(OCIEnv*, const OCILobLocator*, const OCILobLocator*, OCIBoolean*) { return OCI_INVALID_HANDLE; }
sword OCILobLoadFromFile(OCISvcCtx*, OCIError* errhp, OCILobLocator*, OCILobLocator*, ub4, ub4, ub4) {
  REFUSE(OCILobLoadFromFile (BFILE));
}
sword OCILobLocatorIsInit(OCIEnv*, OCIError* errhp, const OCILobLocator*, OCIBoolean*) { REFUSE(OCILobLocatorIsInit); }
sword OCILobRead(OCISvcCtx*, OCIError* errhp, OCILobLocator*, ub4*, ub4, dvoid*, ub4, dvoid*, OCICallbackLobRead, ub2,
                 ub1) {
  REFUSE(OCILobRead);
}
sword OCILobTrim(OCISvcCtx*, OCIError* errhp, OCILobLocator*, ub4) { REFUSE(OCILobTrim); }
sword OCILobWrite(OCISvcCtx*, OCIError* errhp, OCILobLocator*, ub4*, ub4, dvoid*, ub4, ub1, dvoid*, OCICallbackLobWrite,
                  ub2, ub1) {
  REFUSE(OCILobWrite);
}
