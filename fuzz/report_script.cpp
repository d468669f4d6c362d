// The report's expression parser and script interpreter on arbitrary text: an expression is turned into
// postfix and evaluated; a script is compiled and run with a bounded number of steps. Errors are the
// parser's own exceptions, never a crash or a hang.
#include "report/FR_Intrp.h"
#include "report/FR_Pars.h"

#include <cstdint>
#include <memory>

namespace {

class TScript : public TfrInterpretator {
public:
  TfrVariables Vars;
  void GetValue(const String& Name, Variant& Value) override { Value = Vars.GetVariable(Name); }
  void SetValue(const String& Name, const Variant& Value) override { Vars.SetVariable(Name, Value); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16 * 1024) return 0;
  const bool asScript = data[0] & 1;
  const String text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!asScript) {
    TfrParser p;
    p.OnGetValue = [](const String&, Variant& V) { V = 7; };
    p.OnFunction = [](const String&, const Variant&, const Variant&, const Variant&, Variant& V) { V = 1; };
    try {
      p.Calc(Variant(text));
    } catch (const Exception&) {
    }
    return 0;
  }
  TScript script;
  script.MaxSteps = 20000;
  std::unique_ptr<TStringList> from(new TStringList), to(new TStringList), errors(new TStringList);
  from->SetText(text);
  try {
    script.PrepareScript(from.get(), to.get(), errors.get());
    if (errors->Count() == 0) script.DoScript(to.get());
  } catch (const Exception&) {
  }
  return 0;
}
