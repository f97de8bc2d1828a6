// Calling builtin handlers directly, as the dispatcher would, with argument
// lists written briefly: "\"abc\"" a string, 5 a number, NIL, (x) a list of
// one atom. Outcomes read as printed: atoms by name, lists in parentheses,
// a failure as "error: <message>".
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/atoms.h"
#include "core/builtins.h"

namespace ql {

struct BuiltinCall : ::testing::Test {
  Machine m;

  Ref arg(const std::string& text) {
    if (text.size() > 2 && text.front() == '(' && text.back() == ')')
      return m.cons(MakeAtom(m, fromUtf8(text.substr(1, text.size() - 2))), nullptr);
    return MakeAtom(m, fromUtf8(text));
  }

  Ref argList(const std::vector<std::string>& args) {
    Ref list;
    for (auto it = args.rbegin(); it != args.rend(); ++it) list = m.cons(arg(*it).get(), list.get());
    return list;
  }

  static Handler handler(std::span<const Binding> table, const std::string& name) {
    for (const Binding& b : table)
      if (toUtf8(b.name) == name) return b.handler;
    ADD_FAILURE() << "no handler for " << name;
    return [](Machine& m, Obj*) -> Ref { return m.nil; };
  }

  Ref call(std::span<const Binding> table, const std::string& name, const std::vector<std::string>& args) {
    return handler(table, name)(m, argList(args).get());
  }

  static std::string printed(Obj* x) {
    if (!x) return "NIL";
    if (x->isAtom()) return toUtf8(asAtom(x)->storedName());
    std::string out = "(";
    for (Obj* p = x; p && p->isPair(); p = asPair(p)->cdr) {
      if (p != x) out += " ";
      out += printed(asPair(p)->car);
    }
    return out + ")";
  }

  // The result as printed, or the failure; the error state is cleared.
  std::string run(std::span<const Binding> table, const std::string& name,
                  const std::vector<std::string>& args) {
    Ref r = call(table, name, args);
    if (r.get() != m.errState) return printed(r.get());
    std::string message = "error: " + toUtf8(m.errText);
    m.clearFlags();
    return message;
  }
};

}  // namespace ql
