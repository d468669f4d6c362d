// Text as characters of the database's code page, Windows-1252, whichever character set the
// client speaks: the same statements give the same answers through a client of that code page
// (the program's) and one of UTF-8 (a terminal's), and what either stores the other reads.
#include "OciTest.h"

#include <cstring>

namespace {

using ocitest::NlsLang;
using ocitest::Session;
using ocitest::TempDb;

// The part after the dot names the character set a client speaks. Session takes the whole string,
// and the tests below expect set number 873 for the first and 178 for the second.
const char* const kUtf8 = "AMERICAN_AMERICA.AL32UTF8";
const char* const kWin = "AMERICAN_AMERICA.WE8MSWIN1252";

const OraText* textOf(const char* s) { return reinterpret_cast<const OraText*>(s); }

// UTF-8 written in this file, as Windows-1252 bytes: Latin-1 and the letters and signs of
// 0x80..0x9F the cases use.
std::string to1252(const std::string& u) {
  // Only the characters the cases use stand here. A case with another sign from 0x80..0x9F needs a
  // row of its own, or the conversion reports a test failure.
  static const struct {
    char32_t cp;
    char byte;
  } kHigh[] = {{0x20AC, '\x80'}, {0x0160, '\x8A'}, {0x0152, '\x8C'}, {0x017D, '\x8E'},
               {0x0161, '\x9A'}, {0x0153, '\x9C'}, {0x017E, '\x9E'}, {0x0178, '\x9F'}};
  std::string out;
  for (size_t i = 0; i < u.size();) {
    const auto c = static_cast<unsigned char>(u[i]);
    // The lead byte alone gives the length, so the input must be whole UTF-8 of at most three
    // bytes a character. For € the bytes E2 82 AC start with 2, become 0x82 after the second and
    // 0x20AC after the third, which the table turns into 0x80.
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : (c & 0x0Fu);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(u[i + k]) & 0x3Fu);
    i += len;
    // Outside 0x80..0x9F the code page agrees with Latin-1, whose byte is the code point itself: ü
    // is C3 BC in UTF-8, decodes to 0xFC and goes out as that one byte.
    if (cp < 0x100) {
      out += static_cast<char>(cp);
      continue;
    }
    bool found = false;
    for (const auto& h : kHigh)
      if (h.cp == cp) out += h.byte, found = true;
    // The failure is recorded but the loop goes on, so the character is missing from the result
    // and the comparison that uses it may fail as well.
    if (!found) ADD_FAILURE() << "no Windows-1252 byte for U+" << std::hex << unsigned(cp);
  }
  return out;
}

// Both strings are UTF-8 as written in the source; expectBothWays converts them for the
// Windows-1252 client.
struct TextCase {
  const char* sql;
  const char* answer;  // the value, or the error's text
};

// Both sessions log on to the same database directory, so a row written through one can be read
// through the other. The tables are filled through the UTF-8 client alone, which makes each answer
// of the other client a check of what was stored as well.
class CodePageTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(utf8.logon("scott", "tiger", db.dir), OCI_SUCCESS) << utf8.error();
    ASSERT_EQ(win.logon("scott", "tiger", db.dir), OCI_SUCCESS) << win.error();
    // größe gets no value in the rows below, so it is null throughout and count(größe) is 0. Its
    // unquoted name must be folded to upper case by the code page's letters, which later tests
    // check as GRÖßE.
    ASSERT_EQ(utf8.exec("create table NAMES (NAME varchar2(20), größe number)"), OCI_SUCCESS) << utf8.error();
    for (const char* name : {"Müller", "Möller", "Åse", "Ørsted", "École", "straße", "Œuvre", "€100", "25°C", "Zoë"})
      ASSERT_EQ(utf8.exec(std::string("insert into NAMES (NAME) values ('") + name + "')"), OCI_SUCCESS)
          << name << ": " << utf8.error();
    // The other session sees the rows only once they are committed.
    ASSERT_EQ(utf8.exec("commit"), OCI_SUCCESS);
  }

  // Each statement through both clients: the UTF-8 one as written, the other in its code page.
  void expectBothWays(std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
      // EXPECT rather than ASSERT lets the remaining cases run after a mismatch. Error texts are
      // compared like values, because value() hands back the error's text when a statement fails.
      EXPECT_EQ(utf8.value(c.sql), c.answer) << "UTF-8: " << c.sql;
      // The expected answer is converted along with the statement, as this client receives its
      // results and error messages in Windows-1252 too.
      EXPECT_EQ(win.value(to1252(c.sql)), to1252(c.answer)) << "1252: " << c.sql;
    }
  }

  // Declared before the sessions, so it is destroyed after them and the database outlives its
  // connections.
  TempDb db;
  Session utf8{kUtf8}, win{kWin};
};

TEST_F(CodePageTest, LikeMatchesCharactersCaseSensitively) {
  // An underscore must take one character, not one byte: '_se' finds Åse although Å is two bytes
  // in UTF-8. A doubled escape character stands for itself, so with escape '€' the pattern 'a€€b'
  // matches 'a€b' and not 'a€€b'. A null pattern is not true for a row, which gives a count of 0.
  expectBothWays({
      {"select listagg(name, ',') within group (order by name) from names where name like 'Mül%'", "Müller"},
      {"select count(*) from dual where 'Åse' like 'Ø%'", "0"},
      {"select name from names where name like '_se'", "Åse"},
      {"select name from names where name like 'Zo_'", "Zoë"},
      {"select name from names where name like '%ße'", "straße"},
      {"select count(*) from dual where 'é' like 'É'", "0"},
      {"select count(*) from names where upper(name) like upper('mül%')", "1"},
      {"select count(*) from dual where '10% €' like '10\\% _' escape '\\'", "1"},
      {"select count(*) from dual where '10x €' like '10\\% _' escape '\\'", "0"},
      {"select count(*) from dual where 'a€b' like 'a€€b' escape '€'", "1"},
      {"select count(*) from dual where 'a€€b' like 'a€€b' escape '€'", "0"},
      {"select count(*) from dual where 'ab' like 'a\\b' escape '\\'",
       "ORA-01424: missing or illegal character following the escape character"},
      {"select count(*) from dual where 'ab' like 'ab' escape 'éé'",
       "ORA-01425: escape character must be character string of length 1"},
      {"select count(*) from dual where 'ab' like null", "0"},
  });
}

// Order goes by byte value. Ørsted is the greatest name because Ø is 0xD8, above É (0xC9), Å
// (0xC5) and Œ (0x8C). Between 'Å' and 'Ø' lie Åse and École; Ørsted is longer than 'Ø' and so
// sorts after it.
TEST_F(CodePageTest, ComparisonsAndSortingFollowTheCodePage) {
  // € is 0x80 and é 0xE9 in the code page: a UTF-8 order would put é first.
  expectBothWays({
      {"select listagg(c, ',') within group (order by c) from (select '€' c from dual union all "
       "select 'é' from dual union all select 'z' from dual)",
       "z,€,é"},
      {"select count(*) from dual where 'é' > '€'", "1"},
      {"select max(name) from names", "Ørsted"},
      {"select greatest('Öl', 'Zoo', 'Œl') from dual", "Öl"},
      {"select count(*) from names where name between 'Å' and 'Ø'", "2"},
      {"select name from names where name in ('Zoë', 'Zoe')", "Zoë"},
  });
}

TEST_F(CodePageTest, LengthsCountCharacters) {
  // lengthb shows the stored form: Müller takes 6 bytes, where UTF-8 would need 7. The sum is 5
  // for Œuvre and 5 for École.
  expectBothWays({
      {"select length('25°C') from dual", "4"},
      {"select length('€100') from dual", "4"},
      {"select lengthb('Müller') from dual", "6"},
      {"select lengthc('Zoë') from dual", "3"},
      {"select sum(length(name)) from names where name like 'Œ%' or name like 'É%'", "10"},
  });
}

TEST_F(CodePageTest, SubstringsAndPositionsCountCharacters) {
  // A negative start counts from the end. With instr it also searches backwards, yet the position
  // is still counted from the left, so the last ü of 'üxü' is at 3.
  expectBothWays({
      {"select substr('Müller', 2, 2) from dual", "ül"},
      {"select substr('Ørsted', -3) from dual", "ted"},
      {"select substr('€100', 1, 1) from dual", "€"},
      {"select instr('Müller', 'l') from dual", "3"},
      {"select instr('üxüxü', 'ü', 1, 3) from dual", "5"},
      {"select instr('üxü', 'ü', -1) from dual", "3"},
  });
}

TEST_F(CodePageTest, PaddingAndTrimmingTakeCharacters) {
  // The pad text repeats and is cut to fit: three places before é take 'üß' and then 'ü'. A length
  // below the text's own shortens it. ltrim and rtrim take a set of characters in any order, while
  // trim accepts a single one and refuses 'üé'.
  expectBothWays({
      {"select rpad('Zoë', 5, '.') from dual", "Zoë.."},
      {"select lpad('é', 4, 'üß') from dual", "üßüé"},
      {"select lpad('Müller', 3) from dual", "Mül"},
      {"select trim('ü' from 'üxü') from dual", "x"},
      {"select trim(both 'ß' from 'ßaß') from dual", "a"},
      {"select ltrim('éèabc', 'èé') from dual", "abc"},
      {"select rtrim('x€°€', '°€') from dual", "x"},
      {"select trim('üé' from 'üxü') from dual", "ORA-30001: trim set should have only one character"},
  });
}

TEST_F(CodePageTest, TranslateAndReplaceTakeCharacters) {
  // A character with no counterpart in translate's third argument is dropped: € becomes E and °
  // vanishes. replace without a replacement removes what it finds.
  expectBothWays({
      {"select translate('Müller', 'üö', 'uo') from dual", "Muller"},
      {"select translate('a€b°', '€°', 'E') from dual", "aEb"},
      {"select replace('Ørsted', 'Ø', 'Oe') from dual", "Oersted"},
      {"select replace('½\" 90°', '°') from dual", "½\" 90"},
  });
}

TEST_F(CodePageTest, CasesFollowTheCodePagesLetters) {
  // Adding or taking 0x20 does not serve for every letter: ÿ is 0xFF but Ÿ is 0x9F, and œ and Œ
  // are 0x10 apart. Conversely × (0xD7) and ÷ (0xF7) are 0x20 apart and must stay as they are. ß
  // becomes SS only under the XGERMAN sort.
  expectBothWays({
      {"select upper('Müller') from dual", "MÜLLER"},
      {"select lower('ÉCOLE') from dual", "école"},
      {"select initcap('åsa öberg') from dual", "Åsa Öberg"},
      {"select initcap('o''brien-müller') from dual", "O'Brien-Müller"},
      {"select upper('straße µ') from dual", "STRAßE µ"},  // no capital in the code page
      {"select upper('œuvre šž ÿ') from dual", "ŒUVRE ŠŽ Ÿ"},
      {"select lower('ŒŠŽŸ ÀÞ') from dual", "œšžÿ àþ"},
      {"select upper('× ÷') from dual", "× ÷"},
      {"select nls_upper('über') from dual", "ÜBER"},
      {"select nls_lower('ÜBER') from dual", "über"},
      {"select nls_initcap('élan vital') from dual", "Élan Vital"},
      {"select nls_upper('straße', 'NLS_SORT = XGERMAN') || nls_upper('ß', 'nls_sort=binary') from dual", "STRASSEß"},
      {"select nls_lower('ÄÖ', 'NLS_SORT = GERMAN') || nls_initcap('ösa', 'NLS_SORT=BINARY') from dual", "äöÖsa"},
      {"select nls_upper('x', 'SORT = X') from dual", "ORA-12702: invalid NLS parameter string used in SQL function"},
      // unquoted names are upper case by the same letters
      {"select column_name from user_tab_columns where table_name = 'NAMES' and column_id = 2", "GRÖßE"},
      {"select count(größe) from names", "0"},
  });
}

TEST_F(CodePageTest, RegularExpressionsMatchCharactersOfTheCodePage) {
  // The letter count is 6 for Ørsted and 5 for École, with € left out. The answer 3231 joins four
  // counts that ignore case: [ÿ] finds all three of 'ŸÿŸ', '[]ÿ]' holds a literal bracket and
  // finds 2, the range à-ÿ also takes Ÿ and finds 3, and [^ÿ] excludes Ÿ and leaves only the a.
  expectBothWays({
      {"select regexp_replace('Müller', '(.)', '\\1.') from dual", "M.ü.l.l.e.r."},
      {"select regexp_count('Ørsted École', '[[:upper:]]') from dual", "2"},
      {"select regexp_count('Ørsted École €', '[[:alpha:]]') from dual", "11"},
      {"select regexp_count('a€b°c', '[[:punct:]]') from dual", "2"},
      {"select count(*) from dual where regexp_like('ÉCOLE', '^é', 'i')", "1"},
      {"select regexp_count('ŠŽŸ', 'šžÿ', 1, 'i') from dual", "1"},
      {"select regexp_count('ŸÿŸ', '[ÿ]', 1, 'i') || regexp_count('Ÿ]', '[]ÿ]', 1, 'i') || "
       "regexp_count('ŸýŸ', '[à-ÿ]', 1, 'i') || regexp_count('aŸ', '[^ÿ]', 1, 'i') from dual",
       "3231"},
      {"select regexp_substr('Zoë und Åse', '\\w+$') from dual", "Åse"},
      {"select regexp_substr('Zoë und Åse', '[à-ÿ]+') from dual", "ë"},
      {"select regexp_instr('straße', 'ß') from dual", "5"},
      {"select regexp_replace('a€b', '[^[:alnum:]]', '-') from dual", "a-b"},
  });
}

TEST_F(CodePageTest, AsciiAndChrAreTheCodePagesNumbers) {
  // These are the stored byte values, not Unicode code points: € gives 128, where its code point
  // would be 8364, and chr(159) is Ÿ.
  expectBothWays({
      {"select ascii('é') from dual", "233"},
      {"select ascii('€uro') from dual", "128"},
      {"select chr(233) || chr(128) from dual", "é€"},
      {"select chr(252) || chr(223) || chr(159) from dual", "üßŸ"},
  });
}

// SQLite's own functions and operators read text as UTF-8: none answers.
TEST_F(CodePageTest, EngineFunctionsReadingUtf8AreRefused) {
  expectBothWays({
      {"select unicode('é') from dual", "ORA-00904: \"UNICODE\": invalid identifier"},
      {"select substring('éa', 2) from dual", "ORA-00904: \"SUBSTRING\": invalid identifier"},
      {"select printf('%5s', 'é') from dual", "ORA-00904: \"PRINTF\": invalid identifier"},
      {"select glob('?', 'é') from dual", "ORA-00904: \"GLOB\": invalid identifier"},
      {"select count(*) from dual where 'é' glob '?'", "ORA-00920: invalid relational operator"},
      {"select trim('éx', 'é') from dual", "ORA-00909: invalid number of arguments"},
      {"select char(233) from dual", "ORA-00936: missing expression"},
  });
}

// Binds, defines and the statement's text convert; what one client stores the other reads.
TEST_F(CodePageTest, EitherClientStoresOneByteACharacter) {
  auto insertBound = [](Session& s, const std::string& value) {
    OCIStmt* st = s.prepare("insert into NAMES (NAME) values (:n)");
    OCIBind* b = nullptr;
    // The bind gets the address of this copy, which must stay alive and unchanged until the
    // execute below has read it.
    std::string v = value;
    // The length includes the terminating null, which SQLT_STR data carries.
    OCIBindByName(st, &b, s.err, textOf(":N"), -1, v.data(), static_cast<sb4>(v.size() + 1), SQLT_STR, nullptr,
                  nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
    // OCI_DEFAULT does not commit, so the callers commit before the other client looks.
    sword rc = OCIStmtExecute(s.svc, st, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return rc;
  };
  ASSERT_EQ(insertBound(utf8, "Ærø €"), OCI_SUCCESS) << utf8.error();
  ASSERT_EQ(utf8.exec("commit"), OCI_SUCCESS);
  ASSERT_EQ(insertBound(win, "\xC6r\xF8 \x80"), OCI_SUCCESS) << win.error();
  ASSERT_EQ(win.exec("commit"), OCI_SUCCESS);
  // Both inserts must have stored the same bytes: two rows match, each 5 bytes long, although the
  // UTF-8 client sent 9 for the same text.
  EXPECT_EQ(win.value("select count(*) || ' ' || max(lengthb(name)) from names where name = '\xC6r\xF8 \x80'"), "2 5");
  EXPECT_EQ(utf8.value("select count(*) from names where name = 'Ærø €'"), "2");
  EXPECT_EQ(utf8.value("select max(name) from names where name like 'Æ%'"), "Ærø €");
  EXPECT_EQ(win.value("select max(name) from names where name like '\xC6%'"), "\xC6r\xF8 \x80");
  // the database's character set, as its parameters and the call interface give it
  EXPECT_EQ(utf8.value("select value from nls_database_parameters where parameter = 'NLS_CHARACTERSET'"),
            "WE8MSWIN1252");
}

TEST_F(CodePageTest, NamesAndErrorsReachTheClientInItsCharacterSet) {
  OCIStmt* st = utf8.prepare("select name \"Straße\", größe from names");
  // Zero iterations run the query without fetching a row, which is enough to describe its columns.
  ASSERT_EQ(OCIStmtExecute(utf8.svc, st, utf8.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  const struct {
    const char* name;
    // A text column reports the database's set, 178, even to a client whose own set is 873; a
    // number column reports 0.
    ub2 charsetId;
  } expected[] = {{"Straße", 178}, {"GRÖßE", 0}};
  for (ub4 i = 0; i < 2; ++i) {
    OCIParam* p = nullptr;
    OCIParamGet(st, OCI_HTYPE_STMT, utf8.err, reinterpret_cast<dvoid**>(&p), i + 1);
    OraText* name = nullptr;
    ub4 len = 0;
    // Starts at a value neither column reports, so the 0 expected for the number column proves
    // that the call wrote it.
    ub2 id = 99;
    OCIAttrGet(p, OCI_DTYPE_PARAM, &name, &len, OCI_ATTR_NAME, utf8.err);
    OCIAttrGet(p, OCI_DTYPE_PARAM, &id, nullptr, OCI_ATTR_CHARSET_ID, utf8.err);
    // The name is taken by its returned length, which counts bytes in the client's character set.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), len), expected[i].name);
    EXPECT_EQ(id, expected[i].charsetId);
  }
  OCIHandleFree(st, OCI_HTYPE_STMT);
  // The message quotes the name after folding, so ä has become Ä, and each client gets that letter
  // in its own encoding: 0xC4 in the code page.
  EXPECT_EQ(utf8.value("select nosuch_ä from dual"), "ORA-00904: \"NOSUCH_Ä\": invalid identifier");
  EXPECT_EQ(win.value("select nosuch_\xE4 from dual"), "ORA-00904: \"NOSUCH_\xC4\": invalid identifier");
  ub2 id = 0;
  OCIAttrGet(utf8.env, OCI_HTYPE_ENV, &id, nullptr, OCI_ATTR_ENV_CHARSET_ID, utf8.err);
  EXPECT_EQ(id, 873);
  OCIAttrGet(win.env, OCI_HTYPE_ENV, &id, nullptr, OCI_ATTR_ENV_CHARSET_ID, win.err);
  EXPECT_EQ(id, 178);
}

// A buffer too small for a text cuts it between characters, never inside one.
TEST_F(CodePageTest, TruncatedTextKeepsWholeCharacters) {
  OCIStmt* st = utf8.prepare("select 'ééé' from dual");
  ASSERT_EQ(OCIStmtExecute(utf8.svc, st, utf8.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  char buf[5] = {'x', 'x', 'x', 'x', 'x'};
  sb2 ind = 0;
  ub2 len = 0;
  OCIDefine* d = nullptr;
  // Four bytes leave three for text beside the terminating null. One é takes two of them and the
  // next would need two more, so only the first is delivered and the fetch reports the cut with
  // OCI_SUCCESS_WITH_INFO.
  OCIDefineByPos(st, &d, utf8.err, 1, buf, 4, SQLT_STR, &ind, &len, nullptr, OCI_DEFAULT);
  EXPECT_EQ(OCIStmtFetch(st, utf8.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS_WITH_INFO);
  EXPECT_STREQ(buf, "é");
  // Counted in the client's bytes: three é of two bytes each, although the database holds three
  // bytes.
  EXPECT_EQ(ind, 6);  // the whole text's length
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// A character the database cannot hold, or bytes that are no character of the client's set, are
// refused by name; a character the client's set lacks arrives as "?", as the server sends it.
TEST_F(CodePageTest, CharactersOutsideTheCodePageAreRefusedByName) {
  EXPECT_EQ(utf8.value("select 'x中' from dual"),
            "ORA-12713: Character data loss in NCHAR/CHAR conversion: U+4E2D is not in the database character set "
            "WE8MSWIN1252");
  // 0xE9 opens a three-byte sequence in UTF-8, but a t follows. The position counts from 1, and
  // the eight bytes of "select '" come before it.
  EXPECT_EQ(utf8.value("select '\xE9t\xE9' from dual"),
            "ORA-29275: partial multibyte character: byte 0xE9 at byte 9 is no character of AL32UTF8");
  EXPECT_EQ(win.value("select count(*) from names where name like '%\x81%'"), "0");  // unassigned, yet held
  Session ascii("AMERICAN_AMERICA.US7ASCII"), latin1("AMERICAN_AMERICA.WE8ISO8859P1"),
      latin9("AMERICAN_AMERICA.WE8ISO8859P15");
  for (Session* s : {&ascii, &latin1, &latin9}) ASSERT_EQ(s->logon("scott", "tiger", db.dir), OCI_SUCCESS);
  EXPECT_EQ(ascii.value("select 'caf\xE9' from dual"),
            "ORA-12713: Character data loss in NCHAR/CHAR conversion: byte 0xE9 is no character of US7ASCII");
  // Both Müller and Möller match; ü (0xFC) sorts above ö (0xF6), so the maximum is Müller.
  EXPECT_EQ(ascii.value("select max(name) from names where name like 'M_ller'"), "M?ller");
  // Only the delivery loses the sign: the first character arrives as "?" while ascii still sees
  // the stored 128 of €.
  EXPECT_EQ(latin1.value("select name || ' ' || ascii(substr(name, 1, 1)) from names where name like '_100'"),
            "?100 128");
  // In Latin-1 the byte 0x85 is the control character U+0085. Windows-1252 uses that byte for
  // another character, so passing it through unchanged would alter the text.
  EXPECT_EQ(latin1.value("select '\x85' from dual"),
            "ORA-12713: Character data loss in NCHAR/CHAR conversion: U+0085 is not in the database character "
            "set WE8MSWIN1252");
  EXPECT_EQ(latin1.value("select ascii('\xE9') from dual"), "233");
  // ISO 8859-15 has € at 0xA4 and œ at 0xBD, which must be stored as 128 and 156; the two numbers
  // are joined in the answer.
  EXPECT_EQ(latin9.value("select ascii('\xA4') || ascii('\xBD') from dual"), "128156");  // € and œ
  EXPECT_EQ(latin9.value("select chr(128) || chr(164) from dual"), "\xA4?");            // € and ¤
}

// The client's character set: NLS_LANG's, else the locale's; one it does not know fails the logon.
TEST_F(CodePageTest, TheClientsCharacterSetComesFromNlsLangOrTheLocale) {
  // A set named after the dot wins over the locale, in either letter case. GERMAN_GERMANY names
  // none, so the locale's cp1252 decides and gives 178. A locale modifier such as @euro is
  // ignored, and a locale without a set, such as de_DE, still yields one.
  const struct {
    const char* nlsLang;
    const char* locale;
    ub2 id;
  } cases[] = {{"AMERICAN_AMERICA.WE8ISO8859P15", "de_DE.UTF-8", 46}, {"german_germany.utf8", "C", 871},
               {nullptr, "de_DE.UTF-8", 873},                           {nullptr, "C", 1},
               {nullptr, "fr_FR.ISO-8859-15@euro", 46},                 {"GERMAN_GERMANY", "en_US.cp1252", 178},
               {nullptr, "de_DE", 31}};
  const char* const saved = std::getenv("LC_ALL");
  // Copied because the setenv calls below may invalidate the pointer getenv returned.
  const std::string keep = saved ? saved : "";
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    {
      // Created after setenv, so that it finds this case's locale. No logon is needed, as the set
      // is read from the environment handle.
      Session s(c.nlsLang ? c.nlsLang : "");
      ub2 id = 0;
      OCIAttrGet(s.env, OCI_HTYPE_ENV, &id, nullptr, OCI_ATTR_ENV_CHARSET_ID, s.err);
      EXPECT_EQ(id, c.id) << (c.nlsLang ? c.nlsLang : "-") << " " << c.locale;
    }
  }
  // A variable that was not set before is removed again, so later tests in the process see the
  // environment they started with.
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
  Session unknown("AMERICAN_AMERICA.KLINGON8");
  EXPECT_EQ(unknown.logon("scott", "tiger", db.dir), OCI_ERROR);
  EXPECT_EQ(unknown.code(), 12705);
}

// A CLOB's text converts too, in whole characters a buffer takes.
TEST_F(CodePageTest, ClobsConvertBothWays) {
  ASSERT_EQ(utf8.exec("create table NOTES (ID number, T clob)"), OCI_SUCCESS);
  ASSERT_EQ(utf8.exec("insert into NOTES values (1, 'Grüße €')"), OCI_SUCCESS);
  OCILobLocator* lob = nullptr;
  OCIDescriptorAlloc(utf8.env, reinterpret_cast<dvoid**>(&lob), OCI_DTYPE_LOB, 0, nullptr);
  // The row must be locked for update before its CLOB can be written through the locator.
  OCIStmt* st = utf8.prepare("select T from NOTES where ID = 1 for update");
  ASSERT_EQ(OCIStmtExecute(utf8.svc, st, utf8.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  OCIDefine* d = nullptr;
  // The define takes the address of the locator pointer, and the fetch makes that locator refer to
  // the row's CLOB. The locator is allocated separately from the statement, so it is still used
  // after the statement is freed.
  OCIDefineByPos(st, &d, utf8.err, 1, &lob, sizeof lob, SQLT_CLOB, nullptr, nullptr, nullptr, OCI_DEFAULT);
  ASSERT_EQ(OCIStmtFetch(st, utf8.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS) << utf8.error();
  OCIHandleFree(st, OCI_HTYPE_STMT);
  char buf[32] = {};
  // An amount of 0 on entry sets no limit but the buffer's size; on return it holds the bytes
  // delivered, here 11 for the 7 characters.
  ub4 amt = 0;
  ASSERT_EQ(OCILobRead(utf8.svc, utf8.err, lob, &amt, 1, buf, sizeof buf, nullptr, nullptr, 0, 1), OCI_SUCCESS);
  EXPECT_EQ(std::string(buf, amt), "Grüße €");
  amt = 0;
  // The offset counts characters from 1, so 3 is ü, whichever bytes come before it.
  ASSERT_EQ(OCILobRead(utf8.svc, utf8.err, lob, &amt, 3, buf, 3, nullptr, nullptr, 0, 1), OCI_SUCCESS);
  EXPECT_EQ(std::string(buf, amt), "ü");  // ß would not fit whole
  std::string more = "Ærø";
  amt = static_cast<ub4>(more.size());
  // The text has 7 characters, so offset 8 appends. The amount is in the client's bytes, 5 for
  // these three characters.
  ASSERT_EQ(OCILobWrite(utf8.svc, utf8.err, lob, &amt, 8, more.data(), amt, OCI_ONE_PIECE, nullptr, nullptr, 0, 1),
            OCI_SUCCESS)
      << utf8.error();
  ASSERT_EQ(utf8.exec("commit"), OCI_SUCCESS);
  // The literal is split after \xDF because the e that follows is a hexadecimal digit and would be
  // read as part of the escape.
  EXPECT_EQ(win.value("select T from NOTES"), "Gr\xFC\xDF" "e \x80\xC6r\xF8");
  more = "中";
  amt = static_cast<ub4>(more.size());
  // A CLOB write is held to the database's character set just as a statement's text is, and fails
  // with the same error number.
  EXPECT_EQ(OCILobWrite(utf8.svc, utf8.err, lob, &amt, 1, more.data(), amt, OCI_ONE_PIECE, nullptr, nullptr, 0, 1),
            OCI_ERROR);
  EXPECT_EQ(utf8.code(), 12713);
  OCIDescriptorFree(lob, OCI_DTYPE_LOB);
}

}  // namespace
