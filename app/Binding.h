// Bind-variable binding and the script runner, written once for the main
// window and the data windows: each gives its dates, status panel, script
// query and lookups through a small host interface.
#pragma once

#include <memory>
#include <vector>

#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "platform/ExtCtrls.h"

class TBindingHost {
public:
  virtual ~TBindingHost() = default;
  // The period that :START_DATE and :END_DATE take.
  virtual TDateTime StartDate() = 0;
  virtual TDateTime EndDate() = 0;
  // The panel the script runner reports its steps in.
  virtual TPanel* StatusPanel() = 0;
  // The query script steps run on.
  virtual TOracleQuery* ScriptQuery() = 0;
  // Whether a value typed for a name holding "LIKE_" gets "%%" appended.
  virtual bool LikeWildcard() = 0;
  // The node whose lookup lists the parameter dialog offers, and their session.
  virtual Integer LookupNodeId() = 0;
  virtual TOracleSession* LookupSession() = 0;
  // Shows Text in the status panel at once.
  virtual void ShowStatus(const String& Text);
};

// The statement being bound: a dataset or a query, through the same three
// operations.
class TBindTarget {
public:
  TBindTarget(TOracleDataSet* DataSet) : FDataSet(DataSet) {}
  TBindTarget(TOracleQuery* Query) : FQuery(Query) {}
  // Adds Text to the SQL as one more item.
  void AddSQL(const String& Text);
  void Declare(const String& Name, Integer Type);
  void Set(const String& Name, const Variant& Value);

private:
  TOracleDataSet* FDataSet = nullptr;
  TOracleQuery* FQuery = nullptr;
};

// "dd-mmm-yyyy" with the locale's short month names: 05-Jan-2024.
String FormatDateParam(TDateTime Date);

class TfrmQParams;

// The parameter dialog asking for Names, one row each typed "otString", its
// right-click lookups those of node NodeId read on LookupSession.
std::unique_ptr<TfrmQParams> NewParamsDialog(const std::vector<String>& Names, Integer NodeId,
                                             TOracleSession* LookupSession);

// Adds SQL to the target, gives :START_DATE and :END_DATE the host's dates and
// asks for every other variable in the parameter dialog. False when the user
// cancelled it (the dates stay declared). A value that does not convert to its
// type raises the platform's conversion error.
bool BindVariables(TBindingHost& Host, TBindTarget Target, const String& SQL);

// Runs a script step by step on the host's script query: the text upper-cased
// and split at ";", one REPEAT=n ... END loop, a question after a failed step.
void RunScript(TBindingHost& Host, const String& Script);
