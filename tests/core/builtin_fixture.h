// Calling core builtin handlers directly, as the dispatcher would: the
// argument list is written as Lisp text and read, so "((A B C) 4)" passes
// the list (A B C) and the number 4. Outcomes read as printed, a failure as
// "error: <message>". The host records what the builtins asked of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/atoms.h"
#include "core/bindings.h"
#include "core/printer.h"
#include "core/reader.h"
#include "support/lisp_test.h"

namespace ql {

struct RecordingHost : HeadlessHost {
  std::vector<int> waits;
  int breakAfterWaits = -1;  // sets the break flag after so many passes
  Machine* machine = nullptr;
  void waitPass(int ms) override {
    waits.push_back(ms);
    if (int(waits.size()) == breakAfterWaits) machine->brkFlag = true;
  }

  std::vector<std::pair<double, std::string>> progress;  // percent, label
  int hides = 0;
  void showProgress(double percent, TextView label) override {
    progress.emplace_back(percent, toUtf8(label));
  }
  void hideProgress() override { ++hides; }

  bool accept = false;  // what the appliers answer
  std::vector<Ref> applied;
  bool applyWindowPlist(Machine&, Obj* plist) override { return apply(plist); }
  bool applyDialogPlist(Obj* plist) override { return apply(plist); }
  bool applyControlPlist(Obj* plist, Atom*) override { return apply(plist); }
  bool apply(Obj* plist) {
    applied.push_back(plist);
    return accept;
  }
};

struct BuiltinTest : ::testing::Test {
  RecordingHost host;  // outlives the machine
  Machine m;

  BuiltinTest() {
    host.machine = &m;
    m.host = &host;
  }
  ~BuiltinTest() override { host.applied.clear(); }  // before the heap goes

  Ref read(const std::string& text) {
    Ref r = ReadExpr(m, fromUtf8(text));
    EXPECT_FALSE(m.errFlag) << text << ": " << toUtf8(m.errText);
    return r;
  }
  Atom* atom(const std::string& text) { return asAtom(read(text).get()); }
  std::string print(Obj* x) { return toUtf8(printDiag(m, x)); }


  Ref call(const std::string& name, Obj* args) { return testing::handlerOf(name)(m, args); }
  Ref call(const std::string& name, const std::string& args) {
    return call(name, read(args).get());
  }

  std::string outcome(const Ref& r) { return testing::outcome(m, r.get()); }
  std::string run(const std::string& name, const std::string& args) {
    return outcome(call(name, args));
  }
  std::string run(const std::string& name, Obj* args) { return outcome(call(name, args)); }

  // The argument list (x ...) of objects already made.
  Ref list(std::initializer_list<Obj*> items) {
    Ref l;
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) l = m.cons(*it, l.get());
    return l;
  }

  template <class F>
  std::vector<std::string> dumpLines(F body) {
    return testing::dumpLines(m, body);
  }
};

struct Case {
  const char* name;
  const char* args;
  const char* expected;
};

}  // namespace ql
