// The benchmarks' table of orders in a database of the bundled client: rows
// of ten columns (numbers, texts, dates), ID 1..rows, the CITY column taking
// places values met in a scattered order.
#pragma once

#include <algorithm>
#include <vector>

#include "oracle/OracleData.h"

inline void MakeOrdersTable(TOracleSession& Session, const char* Name, int Rows, int Places) {
  Session.ExecSQL(Format("create table %s (id number(9), qty number(9), amount number(12,2), ratio number(8,4), "
                         "code varchar2(10), customer varchar2(30), city varchar2(20), note varchar2(40), "
                         "created date, shipped date)",
                         Name),
                  false);
  TOracleQuery Insert(nullptr);
  Insert.SetSession(&Session);
  Insert.SQL()->SetText(Format("insert into %s values (:id, :qty, :amount, :ratio, :code, :customer, :city, :note, "
                               ":created, :shipped)",
                               Name));
  const char* Names[] = {"id", "qty", "amount", "ratio", "code", "customer", "city", "note", "created", "shipped"};
  const int Types[] = {otInteger, otInteger, otFloat, otFloat, otString,
                       otString,  otString,  otString, otDate, otDate};
  for (int I = 0; I < 10; I++) Insert.DeclareVariable(Names[I], Types[I]);
  // In parts: the bound arrays of a million rows would take gigabytes at once.
  TDateTime Start = EncodeDate(2020, 1, 1);
  for (int From = 0; From < Rows; From += 10000) {
    std::vector<std::vector<Variant>> Columns(10);
    for (int R = From; R < std::min(Rows, From + 10000); R++) {
      Columns[0].push_back(R + 1);
      Columns[1].push_back(R % 97);
      Columns[2].push_back(double((R * 37) % 300000) / 100);
      Columns[3].push_back(double(R % 10000) / 10000);
      Columns[4].push_back(Format("C%.6d", R));
      Columns[5].push_back(Format("Customer %d", R % 5000));
      Columns[6].push_back(Format("City %.2d", (R * 37) % Places));
      Columns[7].push_back(Format("Order note number %d", R));
      Columns[8].push_back(Variant(TDateTime(Start + R % 1500)));
      Columns[9].push_back(Variant(TDateTime(Start + R % 1500 + 3)));
    }
    for (int I = 0; I < 10; I++) Insert.SetVariable(Names[I], VarArrayOf(Columns[size_t(I)]));
    Insert.Execute();
  }
  Session.Commit();
}
