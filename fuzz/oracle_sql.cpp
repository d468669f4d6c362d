// The access layer's SQL text helpers on arbitrary text: bind variable lists, comment stripping, masking,
// the WHERE split and the query-by-example condition. Each keeps to its input and to what it promises.
#include "oracle/Oracle.h"
#include "oracle/OracleData.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const String sql(reinterpret_cast<const char*>(data), size);

  for (bool duplicates : {false, true}) {
    std::unique_ptr<TStringList> vars(Oracle::FindVariables(sql, duplicates));
    for (Integer i = 0; i < vars->Count(); ++i) {
      // Each name sits after a colon inside the text.
      const Integer at = Oracle::VariablePosition(vars.get(), i);
      if (at < 1 || at > static_cast<Integer>(sql.size()) || sql[at - 1] != ':') std::abort();
      if (vars->Strings(i).empty()) std::abort();
    }
  }

  const String stripped = OracleSQL::StripSQLComments(sql);
  if (stripped.size() > sql.size()) std::abort();
  if (OracleSQL::MaskNestedText(sql).size() != sql.size()) std::abort();

  for (const char* word : {"where", "from", "order", "group"}) {
    const Integer at = OracleSQL::FindSQLWord(word, sql);
    if (at < 0 || at > static_cast<Integer>(sql.size())) std::abort();
  }

  String head, keyword, condition, tail;
  OracleSQL::SplitWhereClause(stripped, head, keyword, condition, tail);
  if (keyword != "where" && keyword != "having") std::abort();
  if (head.size() + condition.size() + tail.size() > stripped.size()) std::abort();

  QBECondition(sql.substr(0, 200), "COL");
  return 0;
}
