// Evaluating special forms as the read-eval-print cycle does: the input is
// read, the block stack emptied and the form evaluated; the outcome reads as
// printed, a failure as "error: <message>", and a failure gives the contexts
// back as the cycle would. The host records the watched assignments the
// debugger reports (no run is in progress, so none of them waits).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/debugger.h"
#include "core/eval.h"
#include "core/printer.h"
#include "core/reader.h"
#include "support/lisp_test.h"

namespace ql {

struct WatchingHost : HeadlessHost {
  std::vector<std::string> assigned;  // "NAME=value"
  // A watch stop is "\nСимвол:   name\nЗначение: value\n\n".
  void debuggerAppend(TextView text) override {
    const std::string block = toUtf8(text), name = "Символ:   ", value = "\nЗначение: ";
    std::size_t at = block.find(name), to = block.find(value);
    if (at == std::string::npos || to == std::string::npos) return;
    std::string var = toUtf8(toUpper(fromUtf8(block.substr(at + name.size(), to - at - name.size()))));
    std::size_t end = block.find('\n', to + value.size());
    assigned.push_back(var + "=" + block.substr(to + value.size(), end - to - value.size()));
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
    LexMark savedLex = saveLex(m);
    const uint32_t base = m.frames.size();
    Ref savedGlob = m.globCtx;
    Ref r = EVAL(m, x.get());
    if (!m.anyFlag()) return print(r.get());
    std::string message = "error: " + toUtf8(m.errText);
    m.clearFlags();
    restoreLex(m, savedLex, base);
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
