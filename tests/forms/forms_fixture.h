// Evaluating special forms as the read-eval-print cycle does: the input is
// read, the block stack emptied and the form evaluated; the outcome reads as
// printed, a failure as "error: <message>", and a failure gives the contexts
// back as the cycle would. The host plays an attached debugger that records
// every watched assignment.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/eval.h"
#include "core/printer.h"
#include "core/reader.h"
#include "support/lisp_test.h"

namespace ql {

struct WatchingHost : HeadlessHost {
  bool attached = true;
  std::vector<std::string> assigned;  // "NAME=value"
  bool debuggerAttached() const override { return attached; }
  void onAssign(Atom* a, Obj* value) override {
    assigned.push_back(toUtf8(a->storedName) + "=" + toUtf8(printDiag(*machine, value)));
  }
  Machine* machine = nullptr;
};

struct FormsTest : ::testing::Test {
  WatchingHost host;  // outlives the machine
  Machine m;

  FormsTest() {
    host.machine = &m;
    m.host = &host;
  }

  Ref read(const std::string& text) {
    Ref r = ReadExpr(m, fromUtf8(text));
    EXPECT_FALSE(m.errFlag) << text << ": " << toUtf8(m.errText);
    return r;
  }

  std::string print(Obj* x) { return toUtf8(printDiag(m, x)); }

  std::string eval(const std::string& text) {
    Ref x = read(text);
    ClearLoopStack(m);
    Ref savedLex = m.lexCtx, savedGlob = m.globCtx;
    Ref r = EVAL(m, x.get());
    if (!m.anyFlag()) return print(r.get());
    std::string message = "error: " + toUtf8(m.errText);
    m.clearFlags();
    m.lexCtx = savedLex;
    m.globCtx = savedGlob;
    return message;
  }

  Atom* atom(const std::string& name) { return m.objList.find(fromUtf8(name)); }

  // The dump lines written while `body` runs that begin with one of the
  // prefixes (the evaluator's own lines are left out that way); all lines
  // without prefixes.
  template <class F>
  std::vector<std::string> dumpLines(F body, std::vector<std::string> prefixes = {}) {
    std::vector<std::string> lines;
    for (const std::string& line : testing::dumpLines(m, body)) {
      bool wanted = prefixes.empty();
      for (const std::string& p : prefixes) wanted = wanted || line.rfind(p, 0) == 0;
      if (wanted) lines.push_back(line);
    }
    return lines;
  }
};

}  // namespace ql
