// liteoci-sql: creates databases of the bundled client library and runs SQL scripts
// against them through its call interface.
#include "liteoci/liteoci.h"
#include "liteoci/ociapi.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns 2, which callers pass on as the exit status, so a wrong call can be told from work that
// failed, which gives 1.
int usage() {
  std::fprintf(stderr,
               "usage: liteoci-sql --create DIR USER/PASSWORD [USER/PASSWORD ...]\n"
               "       liteoci-sql --grace DIR USER [USER ...]\n"
               "       liteoci-sql USER/PASSWORD@DIR [FILE]\n");
  return 2;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  // Without this return, text of nothing but white space would pass npos to substr, which throws.
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool splitUserPassword(const std::string& s, std::string& user, std::string& pw) {
  // The first slash divides, so a password may hold slashes itself: "app/a/b" gives user "app" and
  // password "a/b". An empty half is refused.
  size_t slash = s.find('/');
  if (slash == std::string::npos) return false;
  user = s.substr(0, slash);
  pw = s.substr(slash + 1);
  return !user.empty() && !pw.empty();
}

// Takes the directory from argv[2] and the users from argv[3] on. A bad or failing entry only sets
// the status; the entries after it are still tried.
int create(int argc, char** argv) {
  if (argc < 4) return usage();
  int rc = 0;
  for (int i = 3; i < argc; ++i) {
    std::string user, pw;
    if (!splitUserPassword(argv[i], user, pw)) {
      std::fprintf(stderr, "expected USER/PASSWORD: %s\n", argv[i]);
      rc = 1;
      continue;
    }
    char err[512];
    if (LiteOciCreateUser(argv[2], user.c_str(), pw.c_str(), err, sizeof err) != 0) {
      std::fprintf(stderr, "%s\n", err);
      rc = 1;
    }
  }
  return rc;
}

// Puts passwords into their grace period.
int grace(int argc, char** argv) {
  if (argc < 4) return usage();
  int rc = 0;
  for (int i = 3; i < argc; ++i) {
    char err[512];
    if (LiteOciGracePassword(argv[2], argv[i], err, sizeof err) != 0) {
      std::fprintf(stderr, "%s\n", err);
      rc = 1;
    }
  }
  return rc;
}

// The first words of a statement, upper case, read as its text arrives: they decide whether
// ";" ends it or only a "/" line does. Only the beginning of each word is kept, enough to
// tell the keywords apart, so reading a long statement stays linear.
class FirstWords {
public:
  void feed(const std::string& text) {
    for (char c : text) feed(c);
  }
  void feed(char c) {
    // Besides saving work, this keeps count_ a valid index into words_ once the fourth word has
    // ended.
    if (count_ == kWords) return;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (inWord_) ++count_;
      inWord_ = false;
      return;
    }
    inWord_ = true;
    std::string& w = words_[count_];
    // Twelve characters exceed the longest keyword, PROCEDURE with nine, so a longer word cut
    // short cannot be mistaken for one.
    if (w.size() < kKept) w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // Can be asked at any time, since a word still being read already stands in words_. After CREATE
  // the kind is the second word, or the fourth in CREATE OR REPLACE TRIGGER, which is why four
  // words are kept.
  bool block() const {
    const std::string& w1 = words_[0];
    if (w1 == "BEGIN" || w1 == "DECLARE") return true;
    if (w1 != "CREATE") return false;
    const std::string& kind = words_[1] == "OR" ? words_[3] : words_[1];
    return kind == "PROCEDURE" || kind == "FUNCTION" || kind == "PACKAGE" || kind == "TRIGGER" || kind == "TYPE";
  }

private:
  static constexpr size_t kWords = 4, kKept = 12;
  std::string words_[kWords];
  size_t count_ = 0;
  bool inWord_ = false;
};

// Whether a piece of script holds nothing but comments and white space: comment lines after
// the last statement are no statement.
bool onlyComments(const std::string& s) {
  // Empty text counts as only comments too, and flush in splitScript relies on that to drop empty
  // pieces.
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, 2, "--") == 0) {
      // Without a newline i becomes npos, which ends the loop; an unclosed block comment below
      // ends it the same way and so still counts as a comment.
      i = s.find('\n', i);
    } else if (s.compare(i, 2, "/*") == 0) {
      i = s.find("*/", i + 2);
      if (i != std::string::npos) i += 2;
    } else if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// Splits a script into statements.
std::vector<std::string> splitScript(const std::string& script) {
  std::vector<std::string> out;
  std::string cur;
  bool blank = true;  // cur holds no more than white space
  FirstWords words;   // of cur
  bool inStr = false, inComment = false;
  char qClose = 0;  // the closing character of a q'[...]' literal, before its quote
  // Text enters cur only through here, so that words and blank keep describing what cur holds.
  auto append = [&](const std::string& text) {
    cur += text;
    words.feed(text);
    for (char ch : text) blank = blank && std::isspace(static_cast<unsigned char>(ch));
  };
  // Resets cur, blank and words together. As an empty piece is dropped, a "/" line right after a
  // ";" sends nothing.
  auto flush = [&] {
    std::string t = trim(cur);
    if (!onlyComments(t)) out.push_back(t);
    cur.clear();
    blank = true;
    words = FirstWords();
  };
  size_t from = 0;
  while (from < script.size()) {
    size_t nl = script.find('\n', from);
    if (nl == std::string::npos) nl = script.size();
    std::string line = script.substr(from, nl - from);
    from = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string tl = trim(line);
    // Ends a block as well as a plain statement, but inside an open literal or comment the line is
    // just text.
    if (!inStr && !inComment && tl == "/") {
      flush();
      continue;
    }
    // Client commands are looked for only between statements: in "update T" followed by a line
    // "set N = 1", cur is no longer blank, so the SET line stays SQL.
    if (!inStr && !inComment && blank) {
      std::string u = upper(tl);
      auto cmd = [&](const char* w) {
        size_t n = std::strlen(w);
        return u.compare(0, n, w) == 0 && (u.size() == n || std::isspace(static_cast<unsigned char>(u[n])));
      };
      if (tl.empty() || cmd("REM") || cmd("REMARK") || cmd("SET") || cmd("SPOOL") || cmd("WHENEVER") ||
          cmd("PROMPT") || cmd("EXIT") || cmd("QUIT")) {
        if (!tl.empty()) out.push_back("\x01" + tl);  // a client command
        continue;
      }
    }
    // Whether ";" splits must be known before this line's first one, as in "begin null; end;". A
    // copy reads ahead because append feeds the same text to words later.
    FirstWords ahead = words;
    ahead.feed(line);
    bool block = ahead.block();
    std::string piece;  // of this line, for cur
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (inComment) {
        piece += c;
        if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
          piece += '/';
          ++i;
          inComment = false;
        }
        continue;
      }
      if (inStr) {
        piece += c;
        // A plain literal ends at any quote. A doubled quote closes it and the second one reopens
        // it at once, so in 'it''s;x' the ";" is still inside.
        if (qClose ? c == qClose && i + 1 < line.size() && line[i + 1] == '\'' : c == '\'') {
          // Takes the quote along with the closing character; left for the next round, it would
          // open a new literal.
          if (qClose) piece += line[++i];
          inStr = false;
          qClose = 0;
        }
        continue;
      }
      auto nameChar = [&](size_t k) {
        unsigned char ch = static_cast<unsigned char>(line[k]);
        return std::isalnum(ch) || ch == '_' || ch == '$' || ch == '#';
      };
      bool quoteStart = (c == 'q' || c == 'Q') && i + 2 < line.size() && line[i + 1] == '\'';
      if (quoteStart && i > 0 && nameChar(i - 1))  // only nq'...' has a letter before it
        quoteStart = (line[i - 1] == 'n' || line[i - 1] == 'N') && (i == 1 || !nameChar(i - 2));
      if (quoteStart) {
        // q'[...]': the text runs to the closing character before a quote, ; and ' included
        char open = line[i + 2];
        // Brackets close with their partner, any other character with itself: q'!it's; ok!' ends
        // at the second "!".
        qClose = open == '[' ? ']' : open == '(' ? ')' : open == '{' ? '}' : open == '<' ? '>' : open;
        inStr = true;
        piece += line.substr(i, 3);
        i += 2;
        continue;
      }
      if (c == '\'') inStr = true;
      else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') inComment = true;
      else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-') {
        // The rest of the line is copied unread, so a quote or ";" in a line comment changes no
        // state.
        piece += line.substr(i);
        break;
      } else if (c == ';' && !block) {
        // What precedes the ";" must be in cur before the flush. The ";" itself is left out, and
        // the rest of the line starts the next statement.
        append(piece);
        piece.clear();
        flush();
        continue;
      }
      piece += c;
    }
    // Puts back the newline that cutting the line removed; without it a "--" comment would swallow
    // the next line and words would run together.
    piece += '\n';
    append(piece);
  }
  // A last statement without a terminator is still returned.
  flush();
  return out;
}

struct Oci {
  OCIEnv* env = nullptr;
  OCIError* err = nullptr;
  OCISvcCtx* svc = nullptr;

  std::string error() {
    char buf[4096] = {0};
    sb4 code = 0;
    if (OCIErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf, OCI_HTYPE_ERROR) !=
        OCI_SUCCESS)
      return "unknown error";
    return buf;
  }
};

// Runs one statement; prints query results as tab-separated lines. False on error.
bool run(Oci& o, const std::string& sql) {
  OCIStmt* st = nullptr;
  OCIHandleAlloc(o.env, reinterpret_cast<dvoid**>(&st), OCI_HTYPE_STMT, 0, nullptr);
  bool ok = false;
  do {
    if (OCIStmtPrepare(st, o.err, reinterpret_cast<const OraText*>(sql.data()), static_cast<ub4>(sql.size()),
                       OCI_NTV_SYNTAX, OCI_DEFAULT) != OCI_SUCCESS)
      break;
    ub2 type = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, o.err);
    if (type != OCI_STMT_SELECT) {
      ok = OCIStmtExecute(o.svc, st, o.err, 1, 0, nullptr, nullptr, OCI_DEFAULT) == OCI_SUCCESS;
      break;
    }
    // Zero iterations run the query without fetching, so the columns can be described and their
    // buffers defined before the first row is read.
    if (OCIStmtExecute(o.svc, st, o.err, 0, 0, nullptr, nullptr, OCI_DEFAULT) != OCI_SUCCESS) break;
    ub4 count = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, o.err);
    // Both vectors get their full size before the defines, because the library writes to these
    // addresses at each fetch; growing them later would leave it with stale pointers.
    std::vector<std::vector<char>> bufs(count);
    std::vector<sb2> inds(count);
    std::string header;
    for (ub4 i = 0; i < count; ++i) {
      OCIParam* p = nullptr;
      OCIParamGet(st, OCI_HTYPE_STMT, o.err, reinterpret_cast<dvoid**>(&p), i + 1);
      OraText* name = nullptr;
      ub4 len = 0;
      ub2 dtype = 0;
      OCIAttrGet(p, OCI_DTYPE_PARAM, &name, &len, OCI_ATTR_NAME, o.err);
      OCIAttrGet(p, OCI_DTYPE_PARAM, &dtype, nullptr, OCI_ATTR_DATA_TYPE, o.err);
      if (i) header += '\t';
      header.append(reinterpret_cast<const char*>(name), len);
      bool big = dtype == SQLT_LNG || dtype == SQLT_LBI || dtype == SQLT_CLOB || dtype == SQLT_BLOB;
      // room for the longest text in the client's character set (three bytes a character)
      bufs[i].resize(big ? 1 << 20 : 3 * 4000 + 1);
      OCIDefine* d = nullptr;
      OCIDefineByPos(st, &d, o.err, i + 1, bufs[i].data(), static_cast<sb4>(bufs[i].size()), SQLT_STR, &inds[i],
                     nullptr, nullptr, OCI_DEFAULT);
      OCIDescriptorFree(p, OCI_DTYPE_PARAM);
    }
    std::printf("%s\n", header.c_str());
    for (;;) {
      sword rc = OCIStmtFetch(st, o.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
      if (rc == OCI_NO_DATA) {
        ok = true;
        break;
      }
      // A fetch with a warning still delivers a row, so it is printed; other codes end the loop
      // with ok false.
      if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) break;
      std::string line;
      for (ub4 i = 0; i < count; ++i) {
        if (i) line += '\t';
        // An indicator of -1 marks a null, printed as an empty field: a row of 2 and null gives
        // "2", a tab and nothing more.
        if (inds[i] != -1) line += bufs[i].data();
      }
      std::printf("%s\n", line.c_str());
    }
  } while (false);
  if (!ok) {
    std::fflush(stdout);  // rows and errors in the order they came, also when both go to one file
    std::fprintf(stderr, "%s\n", o.error().c_str());
  }
  OCIHandleFree(st, OCI_HTYPE_STMT);
  return ok;
}

int script(int argc, char** argv) {
  std::string logon = argv[1];
  // The last "@" divides, so a password may contain one: "app/p@ss@/data" gives password "p@ss"
  // and directory "/data".
  size_t at = logon.rfind('@');
  std::string user, pw, db;
  if (at == std::string::npos || !splitUserPassword(logon.substr(0, at), user, pw)) return usage();
  db = logon.substr(at + 1);
  std::string text;
  if (argc > 2) {
    std::ifstream f(argv[2], std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot open %s\n", argv[2]);
      return 2;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    text = ss.str();
  } else {
    std::stringstream ss;
    ss << std::cin.rdbuf();
    text = ss.str();
  }
  Oci o;
  OCIInitialize(OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr);
  OCIEnvInit(&o.env, OCI_DEFAULT, 0, nullptr);
  OCIHandleAlloc(o.env, reinterpret_cast<dvoid**>(&o.err), OCI_HTYPE_ERROR, 0, nullptr);
  sword logged = OCILogon(o.env, o.err, &o.svc, reinterpret_cast<const OraText*>(user.data()),
                          static_cast<ub4>(user.size()), reinterpret_cast<const OraText*>(pw.data()),
                          static_cast<ub4>(pw.size()), reinterpret_cast<const OraText*>(db.data()),
                          static_cast<ub4>(db.size()));
  if (logged != OCI_SUCCESS) std::fprintf(stderr, "%s\n", o.error().c_str());
  // A logon with a warning, such as a password in its grace period, has printed its message above
  // and goes on; only a real failure stops here.
  if (logged != OCI_SUCCESS && logged != OCI_SUCCESS_WITH_INFO) {
    OCIHandleFree(o.env, OCI_HTYPE_ENV);
    return 1;
  }
  bool failed = false;
  for (const std::string& stmt : splitScript(text)) {
    // Reading the first character needs no check for emptiness, because splitScript returns no
    // empty pieces.
    if (stmt[0] == '\x01') {
      std::string cmd = stmt.substr(1);
      std::string u = upper(cmd);
      // A prefix is enough here since splitScript has already matched whole words. Commands other
      // than PROMPT, EXIT and QUIT are skipped without effect.
      if (u.rfind("PROMPT", 0) == 0) {
        std::printf("%s\n", trim(cmd.substr(6)).c_str());
        std::fflush(stdout);
      }
      // Leaves the remaining statements unrun but still logs off, and the status reflects the
      // failures so far.
      if (u.rfind("EXIT", 0) == 0 || u.rfind("QUIT", 0) == 0) break;
      continue;
    }
    if (!run(o, stmt)) failed = true;
    // Hands the rows out before a later statement can write to stderr, which keeps the two streams
    // in order.
    std::fflush(stdout);
  }
  OCILogoff(o.svc, o.err);
  OCIHandleFree(o.env, OCI_HTYPE_ENV);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--create") == 0) return create(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--grace") == 0) return grace(argc, argv);
  // An unknown option is caught here, so that it is not taken for a logon.
  if (argc < 2 || argc > 3 || argv[1][0] == '-') return usage();
  return script(argc, argv);
}
