// What the unit tests share: the handler bound to a builtin name, the
// outcome of a call read as printed ("error: <message>" for a failure), and
// the dump lines written while something runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/bindings.h"
#include "core/printer.h"
#include "support/timing.h"

namespace ql::testing {

inline Handler handlerOf(const std::string& name) {
  for (std::span<const Binding> table : allBindings())
    for (const Binding& b : table)
      if (toUtf8(b.name) == name) return b.handler;
  ADD_FAILURE() << "no handler for " << name;
  return [](Machine& m, Obj*) -> Ref { return m.nil; };
}

// The printed result, or for ERRSTATE the failure's message (the flags are
// then cleared).
inline std::string outcome(Machine& m, Obj* result) {
  if (result != m.errState) return toUtf8(printDiag(m, result));
  std::string message = "error: " + toUtf8(m.errText);
  m.clearFlags();
  return message;
}

// The dump lines written while `body` runs, one string each.
template <class F>
std::vector<std::string> dumpLines(Machine& m, F body) {
  m.dump.file = std::tmpfile();
  m.dumpOn = true;
  body();
  m.dumpOn = false;
  std::vector<std::string> lines;
  std::rewind(m.dump.file);
  std::string line;
  for (int c; (c = std::fgetc(m.dump.file)) != EOF;) {
    if (c != '\n') {
      line.push_back(char(c));
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  std::fclose(m.dump.file);
  m.dump.file = nullptr;
  return lines;
}

}  // namespace ql::testing
