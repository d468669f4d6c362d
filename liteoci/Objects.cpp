// Object types, references, collections and numbers of the object cache: not offered.
// Each call fails with an error naming it, so that a caller learns what is missing.
#include "liteoci/Internal.h"

#include <cmath>
#include <cstring>

using namespace liteoci;

// The macro is a whole return statement without its semicolon, and it reads a variable called err,
// so a function that uses it must give its error handle exactly that name. The # turns the
// argument into text and the compiler joins it to the literal that follows: REFUSE(OCIObjectPin)
// hands "OCIObjectPin (object types)" to unsupported and returns that call's result.
#define REFUSE(name) return unsupported(err, #name " (object types)")

// The error handle is the one argument REFUSE reads, so it alone has a name; the others stay
// unnamed and cause no unused-parameter warnings.
sword OCIObjectUnpin(OCIEnv*, OCIError* err, dvoid*) { REFUSE(OCIObjectUnpin); }
sword OCIObjectLock(OCIEnv*, OCIError* err, dvoid*) { REFUSE(OCIObjectLock); }
sword OCIObjectMarkUpdate(OCIEnv*, OCIError* err, dvoid*) { REFUSE(OCIObjectMarkUpdate); }
sword OCIObjectUnmark(OCIEnv*, OCIError* err, dvoid*) { REFUSE(OCIObjectUnmark); }
sword OCIObjectMarkDelete(OCIEnv*, OCIError* err, dvoid*) { REFUSE(OCIObjectMarkDelete); }
sword OCIObjectFlush(OCIEnv*, OCIError* err, dvoid*) { REFUSE(OCIObjectFlush); }
sword OCIObjectCopy(OCIEnv*, OCIError* err, const OCISvcCtx*, dvoid*, dvoid*, dvoid*, dvoid*, OCIType*, OCIDuration,
                    ub1) {
  REFUSE(OCIObjectCopy);
}
sword OCIObjectGetTypeRef(OCIEnv*, OCIError* err, dvoid*, OCIRef*) { REFUSE(OCIObjectGetTypeRef); }
sword OCIObjectGetObjectRef(OCIEnv*, OCIError* err, dvoid*, OCIRef*) { REFUSE(OCIObjectGetObjectRef); }
sword OCIObjectGetInd(OCIEnv*, OCIError* err, dvoid*, dvoid**) { REFUSE(OCIObjectGetInd); }
// The flag behind the last pointer is not written, so it tells a caller nothing after this call;
// the return code has to be tested first. The same holds for the locked and dirty queries.
sword OCIObjectExists(OCIEnv*, OCIError* err, dvoid*, OCIBoolean*) { REFUSE(OCIObjectExists); }
sword OCIObjectIsLocked(OCIEnv*, OCIError* err, dvoid*, OCIBoolean*) { REFUSE(OCIObjectIsLocked); }
sword OCIObjectIsDirty(OCIEnv*, OCIError* err, dvoid*, OCIBoolean*) { REFUSE(OCIObjectIsDirty); }
sword OCIObjectRefresh(OCIEnv*, OCIError* err, dvoid*) { REFUSE(OCIObjectRefresh); }
sword OCIObjectPinTable(OCIEnv*, OCIError* err, const OCISvcCtx*, const OraText*, ub4, const OraText*, ub4,
                        const OCIRef*, OCIDuration, dvoid**) {
  REFUSE(OCIObjectPinTable);
}
// The instance pointer is left as the caller had it. Code that tests the pointer instead of the
// status reads its own initial value.
sword OCIObjectNew(OCIEnv*, OCIError* err, const OCISvcCtx*, OCITypeCode, OCIType*, dvoid*, OCIDuration, OCIBoolean,
                   dvoid**) {
  REFUSE(OCIObjectNew);
}
sword OCIObjectPin(OCIEnv*, OCIError* err, OCIRef*, OCIComplexObject*, OCIPinOpt, OCIDuration, OCILockOpt, dvoid**) {
  REFUSE(OCIObjectPin);
}
sword OCIObjectFree(OCIEnv*, OCIError* err, dvoid*, ub2) { REFUSE(OCIObjectFree); }
sword OCITypeByName(OCIEnv*, OCIError* err, const OCISvcCtx*, const OraText*, ub4, const OraText*, ub4,
                    const OraText*, ub4, OCIDuration, OCITypeGetOpt, OCIType**) {
  REFUSE(OCITypeByName);
}
sword OCIObjectGetAttr(OCIEnv*, OCIError* err, dvoid*, dvoid*, OCIType*, const OraText**, const ub4*, const ub4,
                       const ub4*, const ub4, OCIInd*, dvoid**, dvoid**, OCIType**) {
  REFUSE(OCIObjectGetAttr);
}
sword OCIObjectSetAttr(OCIEnv*, OCIError* err, dvoid*, dvoid*, OCIType*, const OraText**, const ub4*, const ub4,
                       const ub4*, const ub4, const OCIInd, const dvoid*, const dvoid*) {
  REFUSE(OCIObjectSetAttr);
}
// The signature has neither an error handle nor a status, so a null text pointer is all this call
// can report.
OraText* OCIStringPtr(OCIEnv*, const OCIString*) { return nullptr; }
sword OCIStringAssignText(OCIEnv*, OCIError* err, const OraText*, ub4, OCIString**) { REFUSE(OCIStringAssignText); }
// The number calls take no environment, which is why the error handle comes first here.
sword OCINumberFromInt(OCIError* err, const dvoid*, uword, uword, OCINumber*) { REFUSE(OCINumberFromInt); }
sword OCINumberToInt(OCIError* err, const OCINumber*, uword, uword, dvoid*) { REFUSE(OCINumberToInt); }
sword OCINumberFromReal(OCIError* err, const dvoid*, uword, OCINumber*) { REFUSE(OCINumberFromReal); }
sword OCINumberToReal(OCIError* err, const OCINumber*, uword, dvoid*) { REFUSE(OCINumberToReal); }
// Neither the length nor the text buffer is touched, so the buffer may not even hold a terminator
// afterwards.
sword OCINumberToText(OCIError* err, const OCINumber*, const OraText*, ub4, const OraText*, ub4, ub4*, OraText*) {
  REFUSE(OCINumberToText);
}
// Null goes together with the size of 0 that OCIRawSize gives, so a loop over the bytes makes no
// pass and never reads through the pointer.
ub1* OCIRawPtr(OCIEnv*, const OCIRaw*) { return nullptr; }
ub4 OCIRawSize(OCIEnv*, const OCIRaw*) { return 0; }
sword OCIRawAssignBytes(OCIEnv*, OCIError* err, const ub1*, ub4, OCIRaw**) { REFUSE(OCIRawAssignBytes); }
sword OCIRefAssign(OCIEnv*, OCIError* err, const OCIRef*, OCIRef**) { REFUSE(OCIRefAssign); }
void OCIRefClear(OCIEnv*, OCIRef*) {}
// Each reference reads as null. This also fits OCIRefClear, which does nothing: a test for null
// after a clear gives the answer its caller expects.
OCIBoolean OCIRefIsNull(OCIEnv*, const OCIRef*) { return 1; }
sword OCIRefFromHex(OCIEnv*, OCIError* err, const OCISvcCtx*, const OraText*, ub4, OCIRef**) { REFUSE(OCIRefFromHex); }
ub4 OCIRefHexSize(OCIEnv*, const OCIRef*) { return 0; }
sword OCIRefToHex(OCIEnv*, OCIError* err, const OCIRef*, OraText*, ub4*) { REFUSE(OCIRefToHex); }
sword OCICollSize(OCIEnv*, OCIError* err, const OCIColl*, sb4*) { REFUSE(OCICollSize); }
sword OCICollTrim(OCIEnv*, OCIError* err, sb4, OCIColl*) { REFUSE(OCICollTrim); }
// An upper bound of 0 comes back without an error, as there is no handle to put one in.
sb4 OCICollMax(OCIEnv*, const OCIColl*) { return 0; }
sword OCICollGetElem(OCIEnv*, OCIError* err, const OCIColl*, sb4, OCIBoolean*, dvoid**, dvoid**) {
  REFUSE(OCICollGetElem);
}
sword OCICollAssignElem(OCIEnv*, OCIError* err, sb4, const dvoid*, const dvoid*, OCIColl*) { REFUSE(OCICollAssignElem); }
sword OCICollAppend(OCIEnv*, OCIError* err, const dvoid*, const dvoid*, OCIColl*) { REFUSE(OCICollAppend); }
sword OCITableDelete(OCIEnv*, OCIError* err, sb4, OCITable*) { REFUSE(OCITableDelete); }
// The callback that would supply the references is not called, so its context argument is not used
// either.
sword OCICacheFlush(OCIEnv*, OCIError* err, const OCISvcCtx*, dvoid*, OCIRef* (*)(dvoid*, ub1*), OCIRef**) {
  REFUSE(OCICacheFlush);
}
