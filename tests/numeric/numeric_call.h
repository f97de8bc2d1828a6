// Calling the numeric builtins by any of their names, with results shown as
// the printer writes them (a FLOAT as 3.0, not by its key) and a failure as
// "error: <message>".
#pragma once

#include <cstdio>

#include "core/dispatch.h"
#include "core/printer.h"
#include "core/reader.h"
#include "support/lisp_test.h"
#include "text/builtin_call.h"

namespace ql {

extern const std::span<const Binding> arithTable;
extern const std::span<const Binding> compareTable;
extern const std::span<const Binding> exptTable;
extern const std::span<const Binding> bitsTable;
extern const std::span<const Binding> parseTable;
extern const std::span<const Binding> mathTable;
extern const std::span<const Binding> elementaryTable;
extern const std::span<const Binding> trigTable;
extern const std::span<const Binding> convertTable;

struct NumericCall : BuiltinCall {
  static std::span<const Binding> tableOf(const std::string& name) {
    for (std::span<const Binding> table : {arithTable, compareTable, exptTable, bitsTable, parseTable,
                                           mathTable, elementaryTable, trigTable, convertTable})
      for (const Binding& b : table)
        if (toUtf8(b.name) == name) return table;
    ADD_FAILURE() << "no numeric builtin " << name;
    return arithTable;
  }

  Ref call(const std::string& name, const std::vector<std::string>& args) {
    return BuiltinCall::call(tableOf(name), name, args);
  }

  std::string outcome(const Ref& r) { return testing::outcome(m, r.get()); }

  std::string run(const std::string& name, const std::vector<std::string>& args) {
    return outcome(call(name, args));
  }

  // The dump lines of one call through the dispatch; `args` as typed, "2.5 0".
  std::string dumpOf(const char16_t* name, const std::string& args) {
    Ref list = ReadExpr(m, u"(" + fromUtf8(args) + u")");
    std::string lines;
    for (const std::string& line : testing::dumpLines(m, [&] { callBuiltin(m, name, list.get()); }))
      lines += line + "\n";
    m.dumpOn = false;
    m.clearFlags();
    return lines;
  }

  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* outcome;
  };

  void expectOutcomes(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      std::string shown = std::string("(") + c.name;
      for (const std::string& a : c.args) shown += " " + a;
      EXPECT_EQ(run(c.name, c.args), c.outcome) << shown << ")";
    }
  }
};

}  // namespace ql
