// Declarations of the Oracle call interface (OCI8 and OCI7 call sets) as the access
// layer binds them at run time, written from the publicly documented interface.
// Argument and result types match the client library's binary interface on 64-bit
// Linux: ub4 = uint32, sb4 = int32, sword = int, size_t where the API takes sizes.
//
// Both libliteoci.so (which defines these functions) and the access layer (which only
// resolves them with dlsym) include this header. The layer must not call them directly;
// it declares its pointer types with decltype, e.g.
//     using OCIStmtPrepare_t = decltype(&OCIStmtPrepare);
// The X-macro lists at the end name every export of each group in the order the
// loader resolves them.
//
// This header only grows: names and values are never changed once published.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Scalar types --------------------------------------------------------------
typedef uint8_t ub1;
// Named int8_t instead of char because the sign of plain char depends on the platform.
// OCI_ATTR_SCALE is read through this type, and a scale may be negative: rounding to hundreds is
// -2.
typedef int8_t sb1;
typedef uint16_t ub2;
typedef int16_t sb2;
typedef uint32_t ub4;
typedef int32_t sb4;
typedef int sword;
typedef unsigned int uword;
typedef int eword;
// An alias of void, so dvoid * takes any object pointer without a cast. dvoid ** does not: in C++
// a typed handle such as OCIStmt *h must be passed to OCIHandleAlloc as (dvoid **)&h.
typedef void dvoid;
// Unsigned, so bytes above 127 in non-ASCII text stay positive. In C++ a string literal or a char
// * needs a cast before it can be passed.
typedef unsigned char OraText;
// Functions that return a flag through OCIBoolean * store a whole int, so the caller's variable
// must be an int too. The address of a one-byte bool would have its neighbours overwritten.
typedef int OCIBoolean;      // the interface's "boolean": an int, 0 false
typedef sb2 OCIInd;          // null indicator: -1 null, 0 not null
typedef ub2 OCIDuration;
typedef ub2 OCITypeCode;
// An int has the width the C enum has on 64-bit Linux, so the argument is passed the same way
// without declaring the enum itself.
typedef int OCIPinOpt;       // enums of the object cache, passed as int
typedef int OCILockOpt;
typedef int OCITypeGetOpt;
typedef int OCIRefreshOpt;

// ---- Opaque handles and descriptors ----------------------------------------------
typedef struct OCIEnv OCIEnv;
// An incomplete type, like its neighbours here: code can hold pointers to it but can't take its
// size or look inside. Each being its own struct, the compiler rejects an OCIStmt * where an
// OCIError * belongs. That check is lost wherever a parameter is dvoid *, and there the OCI_HTYPE_
// or OCI_DTYPE_ argument has to tell the kind.
typedef struct OCIError OCIError;
typedef struct OCISvcCtx OCISvcCtx;
typedef struct OCIStmt OCIStmt;
typedef struct OCIBind OCIBind;
typedef struct OCIDefine OCIDefine;
typedef struct OCIDescribe OCIDescribe;
typedef struct OCIServer OCIServer;
typedef struct OCISession OCISession;
typedef struct OCITrans OCITrans;
typedef struct OCIComplexObject OCIComplexObject;
typedef struct OCISnapshot OCISnapshot;
typedef struct OCIResult OCIResult;
// Serves internal LOBs and external files alike: the OCILobFile calls take this same type, so the
// compiler doesn't tell a BFILE locator from a CLOB or BLOB one.
typedef struct OCILobLocator OCILobLocator;
typedef struct OCIParam OCIParam;
typedef struct OCIRowid OCIRowid;
typedef struct OCIType OCIType;
typedef struct OCIRef OCIRef;
typedef struct OCIString OCIString;
typedef struct OCIRaw OCIRaw;
typedef struct OCIColl OCIColl;
// The same type as OCIColl, not a new one, so a nested table goes to the OCIColl calls without a
// cast.
typedef OCIColl OCITable;
typedef struct OCIDirPathCtx OCIDirPathCtx;

// A NUMBER in its 22-byte form.
typedef struct OCINumber {
  // Bytes only, so the struct has alignment 1 and size 22 with no padding. An array of them is
  // packed: element 3 starts at byte 66.
  ub1 OCINumberPart[22];
} OCINumber;

// ---- OCI7 logon and cursor data areas ------------------------------------------
// One layout serves both; 88 bytes on 64-bit platforms. The library keeps its own
// state elsewhere and uses only the documented fields.
#define CDA_SIZE 88
// In bytes, for the host data area that orlon and olog take as a plain ub1 *. With no type to
// carry the size, the caller's buffer has to be declared with this constant.
#define HDA_SIZE 256
// The layout is fixed by the binary interface, so fields can't be moved, widened or dropped. On a
// 64-bit platform rid starts at byte 20, ose at 36, chk at 40 and rcsp at 48, and rcs9 fills the
// rest. The caller owns the memory and passes its address to each OCI7 call.
typedef struct cda_def {
  sb2 v2_rc;        // V2 return code
  ub2 ft;           // SQL function type
  ub4 rpc;          // rows processed count
  ub2 peo;          // parse error offset
  ub1 fc;           // OCI function code
  ub1 rcs1;
  ub2 rc;           // V7 return code
  ub1 wrn;          // warning flags
  ub1 rcs2;
  sword rcs3;
  struct {          // ROWID of the last row processed
    // Kept as a struct of its own for its padding: 4 + 2 + 1 bytes round up to 8, which puts rcs7
    // at byte 8 of rid. Flattened into rid, the fields would leave the same gap, but callers that
    // name rid.rd would no longer compile.
    struct {
      ub4 rcs4;     // object / block
      ub2 rcs5;     // file
      ub1 rcs6;
    } rd;
    ub4 rcs7;       // block
    ub2 rcs8;       // slot
  } rid;
  sword ose;        // operating system error
  ub1 chk;
  // Needs alignment 8, so seven bytes of padding follow chk and this starts at byte 48. As state
  // is keyed on it, a caller shouldn't overwrite it or clear the area while the cursor is open.
  dvoid *rcsp;      // private pointer; the library keys its cursor state on it
  // 56 is the offset of this field: 48 bytes up to rcsp and 8 for the pointer itself. That leaves
  // 88 - 56 = 32 bytes and makes the struct exactly CDA_SIZE. A field added above must be taken
  // off here, or the size changes under the callers.
  ub1 rcs9[CDA_SIZE - 56];
} Cda_Def;
// One type under two names, so the compiler accepts a cursor where a logon area is wanted and the
// other way round. The parameter names in the OCI7 calls are the guide to which one belongs there.
typedef Cda_Def Lda_Def;

// ---- Callback types --------------------------------------------------------------
typedef sb4 (*OCICallbackInBind)(dvoid *ictxp, OCIBind *bindp, ub4 iter, ub4 index, dvoid **bufpp,
                                 ub4 *alenp, ub1 *piecep, dvoid **indp);
// Here alenp is ub4 **, while the in-bind callback has ub4 *. For input the callback stores the
// length itself. For output it hands over the address of a length variable, which the library
// fills once the data is there, so that variable must outlive the callback.
typedef sb4 (*OCICallbackOutBind)(dvoid *octxp, OCIBind *bindp, ub4 iter, ub4 index, dvoid **bufpp,
                                  ub4 **alenp, ub1 *piecep, dvoid **indp, ub2 **rcodep);
typedef sb4 (*OCICallbackDefine)(dvoid *octxp, OCIDefine *defnp, ub4 iter, dvoid **bufpp,
                                 ub4 **alenp, ub1 *piecep, dvoid **indp, ub2 **rcodep);
// Length and piece come by value and the buffer is const: the callback consumes data the library
// has already read. It returns OCI_CONTINUE to get the next piece.
typedef sb4 (*OCICallbackLobRead)(dvoid *ctxp, const dvoid *bufp, ub4 len, ub1 piece);
// Length and piece are pointers here, since the callback supplies the data: it fills bufp and
// reports through them how much it put there and whether it was the last piece.
typedef sb4 (*OCICallbackLobWrite)(dvoid *ctxp, dvoid *bufp, ub4 *lenp, ub1 *piece);

// ---- Return codes ----------------------------------------------------------------
#define OCI_SUCCESS 0
// A success, though not zero: the call did its work and left a warning to read with OCIErrorGet. A
// test such as "rc != 0 means failure" would reject a logon that only warns ORA-28002.
#define OCI_SUCCESS_WITH_INFO 1
// Not a failure: a piecewise operation wants its next piece. The caller asks OCIStmtGetPieceInfo
// which one, supplies a buffer with OCIStmtSetPieceInfo and repeats the call that returned this.
#define OCI_NEED_DATA 99
// Positive, so a test for rc < 0 doesn't see it. An array fetch can return it together with rows:
// when 10 are asked for and 4 are left, those 4 are valid and OCI_ATTR_ROWS_FETCHED gives their
// number.
#define OCI_NO_DATA 100
// The parentheses around the negative codes keep the minus sign attached when the macro stands
// inside a larger expression. The error number and text are fetched separately with OCIErrorGet.
#define OCI_ERROR (-1)
// Kept apart from OCI_ERROR because the handle itself was unusable, so there may be no error
// record to read from it.
#define OCI_INVALID_HANDLE (-2)
// Returned in non-blocking mode while the server is still at work. The caller repeats the same
// call with the same arguments until another code comes back.
#define OCI_STILL_EXECUTING (-3123)
// The return value of a user callback that wants the operation to go on. Returning 0 from a
// callback by habit is not the same thing.
#define OCI_CONTINUE (-24200)

// ---- Modes -------------------------------------------------------------------------
#define OCI_DEFAULT 0x00
// Bit flags, joined with |: OCI_THREADED | OCI_OBJECT is 0x03.
#define OCI_THREADED 0x01
#define OCI_OBJECT 0x02
#define OCI_EVENTS 0x04
#define OCI_ENV_NO_MUTEX 0x08     // OCIEnvInit: no client-side mutexes
#define OCI_NO_UCB 0x40
// Not the same flag as OCI_ENV_NO_MUTEX, in spite of the name: 0x80 here, 0x08 there. One can't
// stand in for the other.
#define OCI_NO_MUTEX 0x80

// OCISessionBegin credentials and modes
#define OCI_CRED_RDBMS 1
#define OCI_CRED_EXT 2
// Has the same value as OCI_CRED_EXT but belongs to another argument: credentials go in credt,
// this in mode. Both are ub4, so swapping the two arguments of OCISessionBegin compiles without a
// warning.
#define OCI_SYSDBA 0x02
#define OCI_SYSOPER 0x04

// OCIStmtPrepare languages
#define OCI_NTV_SYNTAX 1
#define OCI_V7_SYNTAX 2
#define OCI_V8_SYNTAX 3

// OCIStmtExecute modes
#define OCI_BATCH_MODE 0x01
#define OCI_EXACT_FETCH 0x02
#define OCI_KEEP_FETCH_STATE 0x04
#define OCI_STMT_SCROLLABLE_READONLY 0x08
#define OCI_DESCRIBE_ONLY 0x10
// Combines with the other bits of the execute mode: with OCI_BATCH_ERRORS it makes 0x20 | 0x80 =
// 0xA0.
#define OCI_COMMIT_ON_SUCCESS 0x20
#define OCI_NON_BLOCKING 0x40
// Lets an array statement go on past rows that fail. The caller must then ask for
// OCI_ATTR_NUM_DML_ERRORS, since the failures are reported row by row, and OCI_ATTR_DML_ROW_OFFSET
// tells which row each one belongs to.
#define OCI_BATCH_ERRORS 0x80
// The first execute mode that doesn't fit in one byte, so a mode has to be kept in the ub4 the
// call declares.
#define OCI_PARSE_ONLY 0x100

// Bind and define modes
#define OCI_SB2_IND_PTR 0x01
#define OCI_DATA_AT_EXEC 0x02
// Shares 0x02 with OCI_DATA_AT_EXEC on purpose of use: that one is for the bind calls, this one
// for the define calls. A bare mode value therefore means something only together with the call it
// was given to.
#define OCI_DYNAMIC_FETCH 0x02
#define OCI_PIECEWISE 0x04

// OCIStmtFetch orientations
#define OCI_FETCH_CURRENT 0x01
// Spaced like bits, but a fetch takes one orientation, not a combination. The ordinary forward
// fetch is 0x02, so zero is not a substitute for it.
#define OCI_FETCH_NEXT 0x02
#define OCI_FETCH_FIRST 0x04
#define OCI_FETCH_LAST 0x08
#define OCI_FETCH_PRIOR 0x10
#define OCI_FETCH_ABSOLUTE 0x20
#define OCI_FETCH_RELATIVE 0x40

// Pieces (piecewise binds, defines and LOB transfers)
#define OCI_ONE_PIECE 0
// Consecutive codes, not bits, so they are compared with == and not with &. A value sent in four
// pieces uses 1, 2, 2, 3; one sent whole uses 0.
#define OCI_FIRST_PIECE 1
#define OCI_NEXT_PIECE 2
#define OCI_LAST_PIECE 3

// Bind directions in OCIStmtGetPieceInfo
#define OCI_PARAM_IN 0x01
#define OCI_PARAM_OUT 0x02

// Transactions
#define OCI_TRANS_NEW 0x00000001
#define OCI_TRANS_JOIN 0x00000002
#define OCI_TRANS_RESUME 0x00000004
#define OCI_TRANS_READONLY 0x00000100
#define OCI_TRANS_READWRITE 0x00000200
// The kind of access sits in higher bits than new, join and resume, so one of each can be joined:
// OCI_TRANS_NEW | OCI_TRANS_SERIALIZABLE is 0x401.
#define OCI_TRANS_SERIALIZABLE 0x00000400
// Goes with the flags of OCITransCommit, to commit a transaction prepared earlier, and not with
// the flags that start one.
#define OCI_TRANS_TWOPHASE 0x01000000

// LOBs
#define OCI_FILE_READONLY 1
#define OCI_LOB_BUFFER_FREE 1
#define OCI_LOB_BUFFER_NOFREE 2
#define SQLCS_IMPLICIT 1
// The character set form, csfrm, of the LOB calls. It has to match the locator, which
// OCILobCharSetForm can tell: 1 for CHAR data, 2 for national character data.
#define SQLCS_NCHAR 2

// OCIObjectFree flags
#define OCI_OBJECTFREE_FORCE 0x0001
#define OCI_OBJECTFREE_NONULL 0x0002

// OCIDescribeAny object pointer kinds
#define OCI_OTYPE_NAME 1
// OCIDescribeAny takes its object as a dvoid *, so this code alone says how the pointer is read.
// objnm_len gives a text length when the object is passed by name.
#define OCI_OTYPE_REF 2
#define OCI_OTYPE_PTR 3

// The object cache: durations, pin and lock options, free flags
#define OCI_DURATION_SESSION 10
#define OCI_PIN_ANY 3
#define OCI_PIN_RECENT 4
#define OCI_PIN_LATEST 5
// No lock is 1, not 0, so a zero-filled lock option does not mean "none".
#define OCI_LOCK_NONE 1
#define OCI_LOCK_X 2

// Type codes of the object interface
#define OCI_TYPECODE_REF 110
#define OCI_TYPECODE_DATE 12
#define OCI_TYPECODE_NUMBER 2
// Most codes of this group agree with the SQLT_ codes (NUMBER 2, DATE 12, REF 110), but not this
// one: 9 is SQLT_VCS, text with a length in front, while plain VARCHAR2 data is SQLT_CHR, 1. A
// type code can't be used as a bind type unchecked.
#define OCI_TYPECODE_VARCHAR2 9
#define OCI_TYPECODE_CHAR 96
#define OCI_TYPECODE_OBJECT 108
#define OCI_TYPECODE_CLOB 112
#define OCI_TYPECODE_BLOB 113
#define OCI_TYPECODE_BFILE 114
#define OCI_TYPECODE_NAMEDCOLLECTION 122
// Tells a nested table from a VARRAY (247), which the general OCI_TYPECODE_NAMEDCOLLECTION
// doesn't. OCI_ATTR_COLLECTION_TYPECODE is the attribute that asks for it.
#define OCI_TYPECODE_TABLE 248
#define OCI_TYPECODE_VARRAY 247

// ---- Handle types ------------------------------------------------------------------
#define OCI_HTYPE_FIRST 1
// Equal to OCI_HTYPE_FIRST, which is a bound for range checks and not a type of its own.
#define OCI_HTYPE_ENV 1
#define OCI_HTYPE_ERROR 2
#define OCI_HTYPE_SVCCTX 3
#define OCI_HTYPE_STMT 4
#define OCI_HTYPE_BIND 5
#define OCI_HTYPE_DEFINE 6
#define OCI_HTYPE_DESCRIBE 7
#define OCI_HTYPE_SERVER 8
#define OCI_HTYPE_SESSION 9
#define OCI_HTYPE_TRANS 10
#define OCI_HTYPE_COMPLEXOBJECT 11
#define OCI_HTYPE_SECURITY 12
// Must equal the highest handle type. Handles run from 1 to 12 and descriptors from 50 to 56, so
// the two ranges don't meet and a single type argument can name either, as in OCIAttrGet.
#define OCI_HTYPE_LAST 12

// ---- Descriptor types --------------------------------------------------------------
#define OCI_DTYPE_FIRST 50
#define OCI_DTYPE_LOB 50
#define OCI_DTYPE_SNAP 51
#define OCI_DTYPE_RSET 52
#define OCI_DTYPE_PARAM 53
#define OCI_DTYPE_ROWID 54
#define OCI_DTYPE_COMPLEXOBJECTCOMP 55
#define OCI_DTYPE_FILE 56
#define OCI_DTYPE_LAST 56

// The ROWID descriptor's byte image, as filled by OCIAttrGet(OCI_ATTR_ROWID) and read
// directly by the access layer. The descriptor pointer points at this image. Offsets
// are 0-based; multi-byte numbers are big-endian.
#define OCI_ROWID_IMAGE_KIND 0      // 1 = extended ROWID
// Starts at the odd offset 1, so the image can't be overlaid with a struct, which would be padded,
// or read through a ub4 *. The bytes are put together one by one: 00 01 02 03 at offsets 1 to 4
// give 0x00010203, or 66051.
#define OCI_ROWID_IMAGE_OBJECT 1    // 4 bytes: data object number
#define OCI_ROWID_IMAGE_FILE 5      // 2 bytes: relative file number
#define OCI_ROWID_IMAGE_BLOCK 7     // 4 bytes: block number
#define OCI_ROWID_IMAGE_SLOT 11     // 2 bytes: row slot
// The slot's offset 11 plus its 2 bytes. Each offset above is likewise the one before it plus that
// field's width: 1 + 4 = 5, 5 + 2 = 7, 7 + 4 = 11.
#define OCI_ROWID_IMAGE_SIZE 13

// ---- Attributes ----------------------------------------------------------------------
// Value types that OCIAttrGet writes (and OCIAttrSet reads) through attributep:
//   statement: ROW_COUNT, PARAM_COUNT, ROWS_FETCHED, PREFETCH_ROWS, PREFETCH_MEMORY: ub4;
//              SQLFNCODE, STMT_TYPE, PARSE_ERROR_OFFSET: ub2;
//              ROWID: attributep is an OCIRowid* from OCIDescriptorAlloc, filled in place.
//   parameter (OCI_DTYPE_PARAM, select-list column): DATA_SIZE, DATA_TYPE: ub2;
//              PRECISION: sb2; SCALE: sb1; IS_NULL: ub1;
//              NAME, TYPE_NAME, SCHEMA_NAME: OraText* (attributep is OraText**), length in *sizep.
//   session:   USERNAME, PASSWORD: OraText* with its length in size (OCIAttrSet).
//   service context: SERVER, SESSION: the handle itself (OCIAttrSet passes the handle as attributep;
//              OCIAttrGet writes the handle into a pointer-sized slot).
//   LOB locator: LOBEMPTY: ub4 (set only).
// Handle attributes
#define OCI_ATTR_FNCODE 1
#define OCI_ATTR_OBJECT 2
#define OCI_ATTR_NONBLOCKING_MODE 3
#define OCI_ATTR_SQLCODE 4
#define OCI_ATTR_ENV 5
#define OCI_ATTR_SERVER 6
#define OCI_ATTR_SESSION 7
#define OCI_ATTR_TRANS 8
// The running total for a query, over all fetches so far; OCI_ATTR_ROWS_FETCHED is the count of
// the last fetch alone. After fetches of 10 and 4 rows they are 14 and 4.
#define OCI_ATTR_ROW_COUNT 9
#define OCI_ATTR_SQLFNCODE 10
#define OCI_ATTR_PREFETCH_ROWS 11
#define OCI_ATTR_NESTED_PREFETCH_ROWS 12
#define OCI_ATTR_PREFETCH_MEMORY 13
#define OCI_ATTR_NESTED_PREFETCH_MEMORY 14
#define OCI_ATTR_CHAR_COUNT 15
#define OCI_ATTR_PDSCL 16
#define OCI_ATTR_PDPRC 17
#define OCI_ATTR_PARAM_COUNT 18
// Unlike the number attributes, this one gets no address of a variable to store into: the
// descriptor pointer itself is passed, and its image is filled where it lies.
#define OCI_ATTR_ROWID 19
#define OCI_ATTR_CHARSET 20
#define OCI_ATTR_NCHAR 21
#define OCI_ATTR_USERNAME 22
#define OCI_ATTR_PASSWORD 23
// Two bytes are written, not four. Given the address of a ub4, the call would leave the other half
// as it was.
#define OCI_ATTR_STMT_TYPE 24
#define OCI_ATTR_INTERNAL_NAME 25
#define OCI_ATTR_EXTERNAL_NAME 26
#define OCI_ATTR_XID 27
#define OCI_ATTR_TRANS_LOCK 28
#define OCI_ATTR_TRANS_NAME 29
#define OCI_ATTR_HEAPALLOC 30
#define OCI_ATTR_CHARSET_ID 31
#define OCI_ATTR_CHARSET_FORM 32
#define OCI_ATTR_MAXDATA_SIZE 33
#define OCI_ATTR_CACHE_OPT_SIZE 34
#define OCI_ATTR_CACHE_MAX_SIZE 35
#define OCI_ATTR_PINOPTION 36
#define OCI_ATTR_ALLOC_DURATION 37
#define OCI_ATTR_PIN_DURATION 38
#define OCI_ATTR_FDO 39
#define OCI_ATTR_POSTPROCESSING_CALLBACK 40
#define OCI_ATTR_POSTPROCESSING_CONTEXT 41
#define OCI_ATTR_ROWS_RETURNED 42
#define OCI_ATTR_FOCBK 43
#define OCI_ATTR_IN_V8_MODE 44
#define OCI_ATTR_LOBEMPTY 45
#define OCI_ATTR_SESSLANG 46
#define OCI_ATTR_NUM_DML_ERRORS 73
#define OCI_ATTR_DML_ROW_OFFSET 74
// A statement attribute, though its number falls between describe attributes 128 and 130. Useful
// after a failed parse, to point at the place in the SQL text.
#define OCI_ATTR_PARSE_ERROR_OFFSET 129
#define OCI_ATTR_SERVER_STATUS 143
#define OCI_ATTR_CURRENT_POSITION 164
#define OCI_ATTR_ROWS_FETCHED 197
#define OCI_ATTR_ENV_CHARSET_ID 207   // the environment's (client's) character set id

// Parameter (describe) attributes
#define OCI_ATTR_DATA_SIZE 1
// The numbers of the describe attributes start again from 1: this 2 is also OCI_ATTR_OBJECT. What
// a number means depends on the handle or descriptor type passed with it, so a lookup by number
// alone would mix the two sets.
#define OCI_ATTR_DATA_TYPE 2
#define OCI_ATTR_DISP_SIZE 3
// The call stores a pointer and does not copy the name into a buffer of the caller's. The length
// from *sizep should be used, without counting on a terminating NUL.
#define OCI_ATTR_NAME 4
#define OCI_ATTR_PRECISION 5
// One signed byte, while OCI_ATTR_PRECISION just above is two. Variables of the wrong width for
// either compile, since attributep is a dvoid *, and then hold wrong values.
#define OCI_ATTR_SCALE 6
#define OCI_ATTR_IS_NULL 7
#define OCI_ATTR_TYPE_NAME 8
#define OCI_ATTR_SCHEMA_NAME 9
#define OCI_ATTR_SUB_NAME 10
#define OCI_ATTR_POSITION 11
#define OCI_ATTR_NUM_COLS 102
#define OCI_ATTR_LIST_COLUMNS 103
#define OCI_ATTR_RDBA 104
#define OCI_ATTR_CLUSTERED 105
#define OCI_ATTR_PARTITIONED 106
#define OCI_ATTR_INDEX_ONLY 107
#define OCI_ATTR_LIST_ARGUMENTS 108
#define OCI_ATTR_LIST_SUBPROGRAMS 109
#define OCI_ATTR_REF_TDO 110
#define OCI_ATTR_LINK 111
#define OCI_ATTR_MIN 112
#define OCI_ATTR_MAX 113
#define OCI_ATTR_INCR 114
#define OCI_ATTR_CACHE 115
#define OCI_ATTR_ORDER 116
#define OCI_ATTR_HW_MARK 117
#define OCI_ATTR_TYPE_SCHEMA 118
#define OCI_ATTR_TIMESTAMP 119
#define OCI_ATTR_NUM_ATTRS 120
#define OCI_ATTR_NUM_PARAMS 121
#define OCI_ATTR_OBJID 122
#define OCI_ATTR_PTYPE 123
#define OCI_ATTR_PARAM 124
#define OCI_ATTR_OVERLOAD_ID 125
#define OCI_ATTR_TABLESPACE 126
#define OCI_ATTR_TDO 127
#define OCI_ATTR_LTYPE 128
#define OCI_ATTR_IS_TEMPORARY 130
#define OCI_ATTR_IS_TYPED 131
#define OCI_ATTR_DURATION 132
#define OCI_ATTR_IS_INVOKER_RIGHTS 133
#define OCI_ATTR_OBJ_NAME 134
#define OCI_ATTR_OBJ_SCHEMA 135
#define OCI_ATTR_OBJ_ID 136
#define OCI_ATTR_TYPECODE 216
#define OCI_ATTR_COLLECTION_TYPECODE 217
#define OCI_ATTR_COLLECTION_ELEMENT 227
#define OCI_ATTR_NUM_TYPE_ATTRS 228
#define OCI_ATTR_LIST_TYPE_ATTRS 229

// Statement types (OCI_ATTR_STMT_TYPE)
#define OCI_STMT_SELECT 1
#define OCI_STMT_UPDATE 2
#define OCI_STMT_DELETE 3
#define OCI_STMT_INSERT 4
#define OCI_STMT_CREATE 5
#define OCI_STMT_DROP 6
#define OCI_STMT_ALTER 7
// An anonymous PL/SQL block has one of two types by its first word, BEGIN or DECLARE. Code that
// looks for blocks must test for both 8 and 9.
#define OCI_STMT_BEGIN 8
#define OCI_STMT_DECLARE 9

// Describe parameter kinds (OCI_ATTR_PTYPE)
#define OCI_PTYPE_UNK 0
#define OCI_PTYPE_TABLE 1
#define OCI_PTYPE_VIEW 2
#define OCI_PTYPE_PROC 3
#define OCI_PTYPE_FUNC 4
#define OCI_PTYPE_PKG 5
#define OCI_PTYPE_TYPE 6
#define OCI_PTYPE_SYN 7
#define OCI_PTYPE_SEQ 8
#define OCI_PTYPE_COL 9
#define OCI_PTYPE_ARG 10
#define OCI_PTYPE_LIST 11

// ---- Data types (internal and external codes) ----------------------------------------
#define SQLT_CHR 1       // VARCHAR2
#define SQLT_NUM 2       // NUMBER
// The code gives no width: value_sz of the bind or define does, so the same 3 serves 2, 4 and 8
// byte integers.
#define SQLT_INT 3       // signed integer
#define SQLT_FLT 4       // floating point
// The buffer size of a define counts the terminator: a column of 30 bytes needs 31.
#define SQLT_STR 5       // NUL-terminated string
// One length byte and up to 21 bytes of number, 22 in all, the size of OCINumber.
#define SQLT_VNU 6       // NUMBER with length byte
#define SQLT_PDN 7
#define SQLT_LNG 8       // LONG
// The two length bytes are part of the buffer: 100 bytes of text need 102.
#define SQLT_VCS 9       // VARCHAR with 2-byte length
#define SQLT_NON 10
#define SQLT_RID 11      // ROWID
// Century and year are stored plus 100, and hours, minutes and seconds plus 1. So 1999-12-31
// 23:59:58 is the bytes 119, 199, 12, 31, 24, 60, 59.
#define SQLT_DAT 12      // 7-byte DATE
#define SQLT_VBI 15
#define SQLT_BIN 23      // RAW
#define SQLT_LBI 24      // LONG RAW
#define SQLT_UIN 68      // unsigned integer
#define SQLT_SLS 91
#define SQLT_LVC 94
#define SQLT_LVB 95
#define SQLT_AFC 96      // CHAR
#define SQLT_AVC 97      // CHARZ
#define SQLT_CUR 102     // cursor (OCI7)
// The buffer holds a pointer to an OCIRowid descriptor, not the ROWID's text as with SQLT_RID, so
// the descriptor must be allocated before the define or bind.
#define SQLT_RDD 104     // ROWID descriptor
#define SQLT_LAB 105
#define SQLT_OSL 106     // MLSLABEL
#define SQLT_NTY 108     // named type
#define SQLT_REF 110     // REF
#define SQLT_CLOB 112
#define SQLT_BLOB 113
#define SQLT_BFILEE 114
#define SQLT_CFILEE 115
#define SQLT_RSET 116    // result set (cursor)
#define SQLT_NCO 122
#define SQLT_VST 155
#define SQLT_ODT 156

// ---- OCI8 call set -------------------------------------------------------------------
sword OCIInitialize(ub4 mode, dvoid *ctxp, dvoid *(*malocfp)(dvoid *ctxp, size_t size),
                    dvoid *(*ralocfp)(dvoid *ctxp, dvoid *memptr, size_t newsize),
                    void (*mfreefp)(dvoid *ctxp, dvoid *memptr));
// The handle comes back through a dvoid **, so type is the sole record of what was made. The same
// type must be given to OCIHandleFree.
sword OCIHandleAlloc(const dvoid *parenth, dvoid **hndlpp, ub4 type, size_t xtramem_sz, dvoid **usrmempp);
sword OCIHandleFree(dvoid *hndlp, ub4 type);
// Descriptors have their own pair of calls. Freeing one with OCIHandleFree, or a handle with
// OCIDescriptorFree, is an error the compiler can't see.
sword OCIDescriptorAlloc(const dvoid *parenth, dvoid **descpp, ub4 type, size_t xtramem_sz, dvoid **usrmempp);
sword OCIDescriptorFree(dvoid *descp, ub4 type);
sword OCIEnvInit(OCIEnv **envp, ub4 mode, size_t xtramem_sz, dvoid **usrmempp);
sword OCIServerAttach(OCIServer *srvhp, OCIError *errhp, const OraText *dblink, sb4 dblink_len, ub4 mode);
sword OCIServerDetach(OCIServer *srvhp, OCIError *errhp, ub4 mode);
// Comes after OCIServerAttach, with the server set in the service context and the user's name and
// password set in the session handle through OCIAttrSet. The session is then set in the service
// context as well, before statements run on it.
sword OCISessionBegin(OCISvcCtx *svchp, OCIError *errhp, OCISession *usrhp, ub4 credt, ub4 mode);
sword OCISessionEnd(OCISvcCtx *svchp, OCIError *errhp, OCISession *usrhp, ub4 mode);
// The short way: it allocates the service context and does the attach and session start in one
// call, hence svchp as a pointer to a pointer. Such a context is ended with OCILogoff, not with
// the separate OCISessionEnd and OCIServerDetach.
sword OCILogon(OCIEnv *envhp, OCIError *errhp, OCISvcCtx **svchp, const OraText *username, ub4 uname_len,
               const OraText *password, ub4 passwd_len, const OraText *dbname, ub4 dbname_len);
sword OCILogoff(OCISvcCtx *svchp, OCIError *errhp);
sword OCIPasswordChange(OCISvcCtx *svchp, OCIError *errhp, const OraText *user_name, ub4 usernm_len,
                        const OraText *opasswd, ub4 opasswd_len, const OraText *npasswd, ub4 npasswd_len,
                        ub4 mode);
sword OCIStmtPrepare(OCIStmt *stmtp, OCIError *errhp, const OraText *stmt, ub4 stmt_len, ub4 language, ub4 mode);
// Records addresses, not values: valuep, indp and alenp are read when the statement executes, so
// they must still be there then. Positions count from 1. Lengths in alenp are ub2 and stop at
// 65535; longer data has to go by pieces or callbacks.
sword OCIBindByPos(OCIStmt *stmtp, OCIBind **bindp, OCIError *errhp, ub4 position, dvoid *valuep, sb4 value_sz,
                   ub2 dty, dvoid *indp, ub2 *alenp, ub2 *rcodep, ub4 maxarr_len, ub4 *curelep, ub4 mode);
sword OCIBindByName(OCIStmt *stmtp, OCIBind **bindp, OCIError *errhp, const OraText *placeholder, sb4 placeh_len,
                    dvoid *valuep, sb4 value_sz, ub2 dty, dvoid *indp, ub2 *alenp, ub2 *rcodep, ub4 maxarr_len,
                    ub4 *curelep, ub4 mode);
sword OCIBindObject(OCIBind *bindp, OCIError *errhp, const OCIType *type, dvoid **pgvpp, ub4 *pvszsp,
                    dvoid **indpp, ub4 *indszp);
// Adds callbacks to an existing bind, so it follows OCIBindByPos or OCIBindByName called with
// OCI_DATA_AT_EXEC.
sword OCIBindDynamic(OCIBind *bindp, OCIError *errhp, dvoid *ictxp, OCICallbackInBind icbfp, dvoid *octxp,
                     OCICallbackOutBind ocbfp);
// The skips are distances in bytes from one element to the next, not element counts. For an array
// of 40-byte structs pvskip is 40, and the value of row 3 is read at valuep + 120.
sword OCIBindArrayOfStruct(OCIBind *bindp, OCIError *errhp, ub4 pvskip, ub4 indskip, ub4 alskip, ub4 rcskip);
sword OCIStmtGetPieceInfo(OCIStmt *stmtp, OCIError *errhp, dvoid **hndlpp, ub4 *typep, ub1 *in_outp, ub4 *iterp,
                          ub4 *idxp, ub1 *piecep);
// hndlp is the bind or define handle that OCIStmtGetPieceInfo returned, with its type. alenp is
// the room or size on the way in and the actual length on the way out.
sword OCIStmtSetPieceInfo(dvoid *hndlp, ub4 type, OCIError *errhp, const dvoid *bufp, ub4 *alenp, ub1 piece,
                          const dvoid *indp, ub2 *rcodep);
// iters is the end of the range of array rows and rowoff its start: iters 10 with rowoff 4 runs
// rows 4 to 9, six of them. For a query iters is the number of rows to fetch at once, and may be 0
// to execute without fetching.
sword OCIStmtExecute(OCISvcCtx *svchp, OCIStmt *stmtp, OCIError *errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot *snap_in, OCISnapshot *snap_out, ub4 mode);
sword OCIDefineByPos(OCIStmt *stmtp, OCIDefine **defnp, OCIError *errhp, ub4 position, dvoid *valuep,
                     sb4 value_sz, ub2 dty, dvoid *indp, ub2 *rlenp, ub2 *rcodep, ub4 mode);
sword OCIDefineObject(OCIDefine *defnp, OCIError *errhp, const OCIType *type, dvoid **pgvpp, ub4 *pvszsp,
                      dvoid **indpp, ub4 *indszp);
sword OCIDefineDynamic(OCIDefine *defnp, OCIError *errhp, dvoid *octxp, OCICallbackDefine ocbfp);
sword OCIDefineArrayOfStruct(OCIDefine *defnp, OCIError *errhp, ub4 pvskip, ub4 indskip, ub4 rlskip, ub4 rcskip);
// The data goes to the addresses given in the defines, so those must be set first and still be
// valid.
sword OCIStmtFetch(OCIStmt *stmtp, OCIError *errhp, ub4 nrows, ub2 orientation, ub4 mode);
// Fills parallel arrays with room for size entries, starting at bind startloc, counted from 1. A
// negative *found means there are more binds than fitted, its absolute value being the total. Name
// lengths are ub1.
sword OCIStmtGetBindInfo(OCIStmt *stmtp, OCIError *errhp, ub4 size, ub4 startloc, sb4 *found, OraText *bvnp[],
                         ub1 bvnl[], OraText *invp[], ub1 inpl[], ub1 dupl[], OCIBind *hndl[]);
sword OCIDescribeAny(OCISvcCtx *svchp, OCIError *errhp, dvoid *objptr, ub4 objnm_len, ub1 objptr_typ,
                     ub1 info_level, ub1 objtyp, OCIDescribe *dschp);
// pos counts from 1, up to OCI_ATTR_PARAM_COUNT for a select list. The result is a descriptor, so
// it is released with OCIDescriptorFree.
sword OCIParamGet(const dvoid *hndlp, ub4 htype, OCIError *errhp, dvoid **parmdpp, ub4 pos);
sword OCIParamSet(dvoid *hdlp, ub4 htyp, OCIError *errhp, const dvoid *dscp, ub4 dtyp, ub4 pos);
sword OCITransStart(OCISvcCtx *svchp, OCIError *errhp, uword timeout, ub4 flags);
sword OCITransDetach(OCISvcCtx *svchp, OCIError *errhp, ub4 flags);
sword OCITransCommit(OCISvcCtx *svchp, OCIError *errhp, ub4 flags);
sword OCITransRollback(OCISvcCtx *svchp, OCIError *errhp, ub4 flags);
sword OCITransPrepare(OCISvcCtx *svchp, OCIError *errhp, ub4 flags);
sword OCITransForget(OCISvcCtx *svchp, OCIError *errhp, ub4 flags);
// recordno counts from 1 and the caller raises it until OCI_NO_DATA, as one failure may leave
// several records. type says whether hndlp is an error handle or an environment, which is what
// there is to ask when no error handle could be made yet.
sword OCIErrorGet(dvoid *hndlp, ub4 recordno, OraText *sqlstate, sb4 *errcodep, OraText *bufp, ub4 bufsiz,
                  ub4 type);

sword OCILobAppend(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *dst_locp, OCILobLocator *src_locp);
// Source first and destination second, the reverse of OCILobAppend and OCILobCopy. It copies the
// locator, not the LOB's data.
sword OCILobAssign(OCIEnv *envhp, OCIError *errhp, const OCILobLocator *src_locp, OCILobLocator **dst_locpp);
sword OCILobCharSetForm(OCIEnv *envhp, OCIError *errhp, const OCILobLocator *locp, ub1 *csfrm);
sword OCILobCharSetId(OCIEnv *envhp, OCIError *errhp, const OCILobLocator *locp, ub2 *csid);
// Offsets count from 1, and the amount is in characters for a CLOB and in bytes for a BLOB.
sword OCILobCopy(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *dst_locp, OCILobLocator *src_locp, ub4 amount,
                 ub4 dst_offset, ub4 src_offset);
sword OCILobDisableBuffering(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp);
sword OCILobEnableBuffering(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp);
sword OCILobErase(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 *amount, ub4 offset);
sword OCILobFileClose(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *filep);
sword OCILobFileCloseAll(OCISvcCtx *svchp, OCIError *errhp);
sword OCILobFileExists(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *filep, OCIBoolean *flag);
sword OCILobFileGetName(OCIEnv *envhp, OCIError *errhp, const OCILobLocator *filep, OraText *dir_alias,
                        ub2 *d_length, OraText *filename, ub2 *f_length);
sword OCILobFileIsOpen(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *filep, OCIBoolean *flag);
sword OCILobFileOpen(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *filep, ub1 mode);
// Takes the address of the locator pointer, unlike the other file calls, because the library may
// replace the locator while storing the name.
sword OCILobFileSetName(OCIEnv *envhp, OCIError *errhp, OCILobLocator **filepp, const OraText *dir_alias,
                        ub2 d_length, const OraText *filename, ub2 f_length);
sword OCILobFlushBuffer(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 flag);
sword OCILobGetLength(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 *lenp);
sword OCILobIsEqual(OCIEnv *envhp, const OCILobLocator *x, const OCILobLocator *y, OCIBoolean *is_equal);
sword OCILobLoadFromFile(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *dst_locp, OCILobLocator *src_filep,
                         ub4 amount, ub4 dst_offset, ub4 src_offset);
sword OCILobLocatorIsInit(OCIEnv *envhp, OCIError *errhp, const OCILobLocator *locp, OCIBoolean *is_initialized);
// *amtp is how much is wanted on entry and how much was read on return, so it must be set again
// before each new read. It counts characters for a CLOB, while bufl is in bytes: with a multi-byte
// character set, 100 characters may need several hundred bytes.
sword OCILobRead(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 *amtp, ub4 offset, dvoid *bufp,
                 ub4 bufl, dvoid *ctxp, OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm);
sword OCILobTrim(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 newlen);
sword OCILobWrite(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 *amtp, ub4 offset, dvoid *bufp,
                  ub4 buflen, ub1 piece, dvoid *ctxp, OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm);

sword OCIBreak(dvoid *hndlp, OCIError *errhp);
sword OCIServerVersion(dvoid *hndlp, OCIError *errhp, OraText *bufp, ub4 bufsz, ub1 hndltype);
// sizep matters for text attributes, whose length it receives. The call can't check the width of
// the variable behind attributep, so it has to match the list of value types above.
sword OCIAttrGet(const dvoid *trgthndlp, ub4 trghndltyp, dvoid *attributep, ub4 *sizep, ub4 attrtype,
                 OCIError *errhp);
sword OCIAttrSet(dvoid *trgthndlp, ub4 trghndltyp, dvoid *attributep, ub4 size, ub4 attrtype, OCIError *errhp);
// Lets OCI7 calls work on a session opened through OCI8. OCILdaToSvcCtx turns it back, and in
// between the session is used through the logon area.
sword OCISvcCtxToLda(OCISvcCtx *svchp, OCIError *errhp, Lda_Def *ldap);
sword OCILdaToSvcCtx(OCISvcCtx **svchpp, OCIError *errhp, Lda_Def *ldap);
// Has no output parameter: the OCIResult pointer itself becomes usable as a statement handle, and
// the caller casts it to OCIStmt * afterwards.
sword OCIResultSetToStmt(OCIResult *rsetdp, OCIError *errhp);

sword OCIObjectUnpin(OCIEnv *env, OCIError *err, dvoid *object);
sword OCIObjectLock(OCIEnv *env, OCIError *err, dvoid *object);
sword OCIObjectMarkUpdate(OCIEnv *env, OCIError *err, dvoid *object);
sword OCIObjectUnmark(OCIEnv *env, OCIError *err, dvoid *object);
sword OCIObjectMarkDelete(OCIEnv *env, OCIError *err, dvoid *instance);
sword OCIObjectFlush(OCIEnv *env, OCIError *err, dvoid *object);
sword OCIObjectCopy(OCIEnv *env, OCIError *err, const OCISvcCtx *svc, dvoid *source, dvoid *null_source,
                    dvoid *target, dvoid *null_target, OCIType *tdo, OCIDuration duration, ub1 option);
sword OCIObjectGetTypeRef(OCIEnv *env, OCIError *err, dvoid *instance, OCIRef *type_ref);
sword OCIObjectGetObjectRef(OCIEnv *env, OCIError *err, dvoid *object, OCIRef *object_ref);
// Returns a pointer to the null structure that goes with the instance. It belongs to the object
// and is not freed on its own.
sword OCIObjectGetInd(OCIEnv *env, OCIError *err, dvoid *instance, dvoid **null_struct);
sword OCIObjectExists(OCIEnv *env, OCIError *err, dvoid *ins, OCIBoolean *exist);
sword OCIObjectIsLocked(OCIEnv *env, OCIError *err, dvoid *ins, OCIBoolean *lock);
sword OCIObjectIsDirty(OCIEnv *env, OCIError *err, dvoid *ins, OCIBoolean *dirty);
sword OCIObjectRefresh(OCIEnv *env, OCIError *err, dvoid *object);
sword OCIObjectPinTable(OCIEnv *env, OCIError *err, const OCISvcCtx *svc, const OraText *schema_name,
                        ub4 s_n_length, const OraText *object_name, ub4 o_n_length, const OCIRef *scope_obj_ref,
                        OCIDuration pin_duration, dvoid **object);
sword OCIObjectNew(OCIEnv *env, OCIError *err, const OCISvcCtx *svc, OCITypeCode typecode, OCIType *tdo,
                   dvoid *table, OCIDuration duration, OCIBoolean value, dvoid **instance);
// Each pin counts, and is matched by one OCIObjectUnpin before the cache may let the object go.
sword OCIObjectPin(OCIEnv *env, OCIError *err, OCIRef *object_ref, OCIComplexObject *corhdl, OCIPinOpt pin_option,
                   OCIDuration pin_duration, OCILockOpt lock_option, dvoid **object);
sword OCIObjectFree(OCIEnv *env, OCIError *err, dvoid *instance, ub2 flags);
sword OCITypeByName(OCIEnv *env, OCIError *err, const OCISvcCtx *svc, const OraText *schema_name, ub4 s_length,
                    const OraText *type_name, ub4 t_length, const OraText *version_name, ub4 v_length,
                    OCIDuration pin_duration, OCITypeGetOpt get_option, OCIType **tdo);
// names and lengths are parallel arrays with name_count entries, which form the path to one
// attribute: two names lead to an attribute of an embedded object.
sword OCIObjectGetAttr(OCIEnv *env, OCIError *err, dvoid *instance, dvoid *null_struct, OCIType *tdo,
                       const OraText **names, const ub4 *lengths, const ub4 name_count, const ub4 *indexes,
                       const ub4 index_count, OCIInd *attr_null_status, dvoid **attr_null_struct,
                       dvoid **attr_value, OCIType **attr_tdo);
sword OCIObjectSetAttr(OCIEnv *env, OCIError *err, dvoid *instance, dvoid *null_struct, OCIType *tdo,
                       const OraText **names, const ub4 *lengths, const ub4 name_count, const ub4 *indexes,
                       const ub4 index_count, const OCIInd null_status, const dvoid *attr_null_struct,
                       const dvoid *attr_value);
OraText *OCIStringPtr(OCIEnv *env, const OCIString *vs);
// lhs is a pointer to the string pointer because a longer text can make the library reallocate it.
// A pointer taken earlier with OCIStringPtr must be fetched again after this call.
sword OCIStringAssignText(OCIEnv *env, OCIError *err, const OraText *rhs, ub4 rhs_len, OCIString **lhs);
// inum_length is the size of the integer in bytes and inum_s_flag its signedness. Both are needed
// since inum is untyped: the four bytes FF FF FF FF are -1 or 4294967295 depending on the flag.
sword OCINumberFromInt(OCIError *err, const dvoid *inum, uword inum_length, uword inum_s_flag, OCINumber *number);
sword OCINumberToInt(OCIError *err, const OCINumber *number, uword rsl_length, uword rsl_flag, dvoid *rsl);
sword OCINumberFromReal(OCIError *err, const dvoid *rnum, uword rnum_length, OCINumber *number);
sword OCINumberToReal(OCIError *err, const OCINumber *number, uword rsl_length, dvoid *rsl);
// *buf_size is the room in buf on entry and the length of the text on return, so a loop has to
// reset it each time.
sword OCINumberToText(OCIError *err, const OCINumber *number, const OraText *fmt, ub4 fmt_length,
                      const OraText *nls_params, ub4 nls_p_length, ub4 *buf_size, OraText *buf);
ub1 *OCIRawPtr(OCIEnv *env, const OCIRaw *raw);
ub4 OCIRawSize(OCIEnv *env, const OCIRaw *raw);
sword OCIRawAssignBytes(OCIEnv *env, OCIError *err, const ub1 *rhs, ub4 rhs_len, OCIRaw **lhs);
sword OCIRefAssign(OCIEnv *env, OCIError *err, const OCIRef *source, OCIRef **target);
void OCIRefClear(OCIEnv *env, OCIRef *ref);
OCIBoolean OCIRefIsNull(OCIEnv *env, const OCIRef *ref);
sword OCIRefFromHex(OCIEnv *env, OCIError *err, const OCISvcCtx *svc, const OraText *hex, ub4 length, OCIRef **ref);
// Gives the buffer size to provide for OCIRefToHex, whose hex_length is the room on entry and the
// length written on return.
ub4 OCIRefHexSize(OCIEnv *env, const OCIRef *ref);
sword OCIRefToHex(OCIEnv *env, OCIError *err, const OCIRef *ref, OraText *hex, ub4 *hex_length);
sword OCICollSize(OCIEnv *env, OCIError *err, const OCIColl *coll, sb4 *size);
// trim_num is how many elements to take off the end, not the size to keep, unlike newlen of
// OCILobTrim. Trimming 2 from a collection of 5 leaves 3.
sword OCICollTrim(OCIEnv *env, OCIError *err, sb4 trim_num, OCIColl *coll);
sb4 OCICollMax(OCIEnv *env, const OCIColl *coll);
// Indexes count from 0, unlike bind and LOB positions. *exists has to be looked at before *elem,
// because a nested table can have deleted elements inside its range.
sword OCICollGetElem(OCIEnv *env, OCIError *err, const OCIColl *coll, sb4 index, OCIBoolean *exists, dvoid **elem,
                     dvoid **elemind);
sword OCICollAssignElem(OCIEnv *env, OCIError *err, sb4 index, const dvoid *elem, const dvoid *elemind,
                        OCIColl *coll);
sword OCICollAppend(OCIEnv *env, OCIError *err, const dvoid *elem, const dvoid *elemind, OCIColl *coll);
// Leaves a hole and doesn't move later elements down, so their indexes stay valid and OCICollSize
// still counts the deleted one.
sword OCITableDelete(OCIEnv *env, OCIError *err, sb4 index, OCITable *tbl);
sword OCICacheFlush(OCIEnv *env, OCIError *err, const OCISvcCtx *svc, dvoid *context,
                    OCIRef *(*get)(dvoid *context, ub1 *last), OCIRef **ref);

// 8.1 marker: resolved only to recognise an 8.1 or later client.
sword OCIDirPathPrepare(OCIDirPathCtx *dpctx, OCISvcCtx *svchp, OCIError *errhp);

// ---- OCI7 call set -----------------------------------------------------------------------
sword orlon(Lda_Def *lda, ub1 *hda, OraText *uid, sword uidl, OraText *pswd, sword pswdl, sword audit);
// The variant of orlon that takes the connect string apart from the user name and adds a mode. lda
// and hda must both stay in place until ologof.
sword olog(Lda_Def *lda, ub1 *hda, OraText *uid, sword uidl, OraText *pswd, sword pswdl, OraText *conn,
           sword connl, ub4 mode);
sword ologof(Lda_Def *lda);
sword oerhms(Lda_Def *lda, sb2 rcode, OraText *buf, sword bufsiz);
sword oopen(Cda_Def *cursor, Lda_Def *lda, OraText *dbn, sword dbnl, sword arsize, OraText *uid, sword uidl);
// A nonzero defflg defers the parse to the execute or describe, so an error in the SQL text may
// first show up there and not in this call.
sword oparse(Cda_Def *cursor, OraText *sqlstm, sb4 sqllen, sword defflg, ub4 lngflg);
sword odefin(Cda_Def *cursor, sword pos, ub1 *buf, sword bufl, sword ftype, sword scale, sb2 *indp, OraText *fmt,
             sword fmtl, sword fmtt, ub2 *rlen, ub2 *rcode);
// Executes and fetches up to nrows in one call. With exact set, a query that doesn't return
// exactly nrows rows is an error; with cancel set, the cursor is cancelled after the fetch.
sword oexfet(Cda_Def *cursor, ub4 nrows, sword cancel, sword exact);
sword ofen(Cda_Def *cursor, sword nrows);
// Reads a part of a LONG column of the current row from offset on, so the row must have been
// fetched first.
sword oflng(Cda_Def *cursor, sword pos, ub1 *buf, sb4 bufl, sword dtype, ub4 *retl, sb4 offset);
sword oclose(Cda_Def *cursor);
// cbufl is the size of cbuf on entry and the name's length on return, so it must be reset for each
// column. Callers raise pos from 1 until the call fails for being past the last column.
sword odescr(Cda_Def *cursor, sword pos, sb4 *dbsize, sb2 *dbtype, sb1 *cbuf, sb4 *cbufl, sb4 *dsize, sb2 *prec,
             sb2 *scale, sb2 *nullok);
sword oexec(Cda_Def *cursor);
// The range works as in OCIStmtExecute: iters is the end and rowoff the start.
sword oexn(Cda_Def *cursor, sword iters, sword rowoff);
sword ocom(Lda_Def *lda);
sword orol(Lda_Def *lda);
// Turns on a commit after each statement for the logon; ocof turns it off again.
sword ocon(Lda_Def *lda);
sword ocof(Lda_Def *lda);
sword obreak(Lda_Def *lda);
// cursiz is NULL for a scalar. For a PL/SQL array it points to the current number of elements,
// with maxsiz as the room.
sword obndra(Cda_Def *cursor, OraText *sqlvar, sword sqlvl, ub1 *progv, sword progvl, sword ftype, sword scale,
             sb2 *indp, ub2 *alen, ub2 *arcode, ub4 maxsiz, ub4 *cursiz, OraText *fmt, sword fmtl, sword fmtt);
// The arrays are parallel, one entry per argument, and arrsiz holds their capacity on entry and
// the number filled on return. The onlen, rsv1ln and rsv2ln lengths are size_t, not sword as in
// the older calls.
sword odessp(Lda_Def *cursor, OraText *objnam, size_t onlen, ub1 *rsv1, size_t rsv1ln, ub1 *rsv2, size_t rsv2ln,
             ub2 *ovrld, ub2 *pos, ub2 *level, OraText **argnam, ub2 *arnlen, ub2 *dtype, ub1 *defsup, ub1 *mode,
             ub4 *dtsiz, sb2 *prec, sb2 *scale, ub1 *radix, ub4 *spare, ub4 *arrsiz);
sword opinit(ub4 mode);

#ifdef __cplusplus
}  // extern "C"
#endif

// ---- Export lists, in the loader's resolution order --------------------------------------
#define OCIAPI_OCI7_NAMES(X)                                                                           \
  X(orlon) X(ologof) X(oerhms) X(oopen) X(oparse) X(odefin) X(oexfet) X(ofen) X(oflng) X(oclose)     \
  X(odescr) X(oexec) X(oexn) X(ocom) X(orol) X(ocon) X(ocof) X(obreak) X(obndra) X(odessp)

// The caller defines X and expands the list once for each thing it needs, so tables built from it
// stay in step: with X(n) as #n, it yields the names for dlsym; with decltype(&n), the matching
// pointer types. A name must also be declared above for the second use to compile. Anything that
// indexes by position depends on the order, and each line but the last needs its trailing
// backslash.
#define OCIAPI_OCI8_NAMES(X)                                                                           \
  X(OCIInitialize) X(OCIHandleAlloc) X(OCIHandleFree) X(OCIDescriptorAlloc) X(OCIDescriptorFree)      \
  X(OCIEnvInit) X(OCIServerAttach) X(OCIServerDetach) X(OCISessionBegin) X(OCISessionEnd)             \
  X(OCILogon) X(OCILogoff) X(OCIPasswordChange) X(OCIStmtPrepare) X(OCIBindByPos) X(OCIBindByName)    \
  X(OCIBindObject) X(OCIBindDynamic) X(OCIBindArrayOfStruct) X(OCIStmtGetPieceInfo)                   \
  X(OCIStmtSetPieceInfo) X(OCIStmtExecute) X(OCIDefineByPos) X(OCIDefineObject) X(OCIDefineDynamic)   \
  X(OCIDefineArrayOfStruct) X(OCIStmtFetch) X(OCIStmtGetBindInfo) X(OCIDescribeAny) X(OCIParamGet)    \
  X(OCIParamSet) X(OCITransStart) X(OCITransDetach) X(OCITransCommit) X(OCITransRollback)             \
  X(OCITransPrepare) X(OCITransForget) X(OCIErrorGet) X(OCILobAppend) X(OCILobAssign)                 \
  X(OCILobCharSetForm) X(OCILobCharSetId) X(OCILobCopy) X(OCILobDisableBuffering)                     \
  X(OCILobEnableBuffering) X(OCILobErase) X(OCILobFileClose) X(OCILobFileCloseAll)                    \
  X(OCILobFileExists) X(OCILobFileGetName) X(OCILobFileIsOpen) X(OCILobFileOpen)                      \
  X(OCILobFileSetName) X(OCILobFlushBuffer) X(OCILobGetLength) X(OCILobIsEqual)                       \
  X(OCILobLoadFromFile) X(OCILobLocatorIsInit) X(OCILobRead) X(OCILobTrim) X(OCILobWrite) X(OCIBreak) \
  X(OCIServerVersion) X(OCIAttrGet) X(OCIAttrSet) X(OCISvcCtxToLda) X(OCILdaToSvcCtx)                 \
  X(OCIResultSetToStmt) X(OCIObjectUnpin) X(OCIObjectLock) X(OCIObjectMarkUpdate)                     \
  X(OCIObjectUnmark) X(OCIObjectMarkDelete) X(OCIObjectFlush) X(OCIObjectCopy)                        \
  X(OCIObjectGetTypeRef) X(OCIObjectGetObjectRef) X(OCIObjectGetInd) X(OCIObjectExists)               \
  X(OCIObjectIsLocked) X(OCIObjectIsDirty) X(OCIObjectRefresh) X(OCIObjectPinTable) X(OCIObjectNew)   \
  X(OCIObjectPin) X(OCIObjectFree) X(OCITypeByName) X(OCIObjectGetAttr) X(OCIObjectSetAttr)           \
  X(OCIStringPtr) X(OCIStringAssignText) X(OCINumberFromInt) X(OCINumberToInt) X(OCINumberFromReal)   \
  X(OCINumberToReal) X(OCINumberToText) X(OCIRawPtr) X(OCIRawSize) X(OCIRawAssignBytes)               \
  X(OCIRefAssign) X(OCIRefClear) X(OCIRefIsNull) X(OCIRefFromHex) X(OCIRefHexSize) X(OCIRefToHex)     \
  X(OCICollSize) X(OCICollTrim) X(OCICollMax) X(OCICollGetElem) X(OCICollAssignElem)                  \
  X(OCICollAppend) X(OCITableDelete) X(OCICacheFlush)
