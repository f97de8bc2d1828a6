/*
 * Builds the machine's table of builtins at start and sends calls through it. Registration gives
 * each name an entry and its atom a pointer to it; binding then fills in handlers, argument forms
 * and direct calls. A call comes in by atom or by upper-case name, returns the state atom if a
 * flag is already set, is counted when statistics are on, and reaches the handler with its
 * arguments shaped by the entry's form. Names such as CADR need no handler: they are walked letter
 * by letter.
 */
#include "core/dispatch.h"

#include <cassert>
#include <utility>

#include "core/bindings.h"
#include "core/convert.h"
#include "core/eval.h"
#include "core/printer.h"

namespace ql {

namespace {

struct FormOf {
  const char16_t* name;
  ArgForm form;
};

// A name missing from this table keeps the default form and receives its argument list unchanged.
constexpr FormOf argForms[] = {
    {u"READ", ArgForm::None},          {u"SYSARGC", ArgForm::None},
    {u"SYSCOMPNAME", ArgForm::None},   {u"SYSHOME", ArgForm::None},
    {u"SYSMODE", ArgForm::None},       {u"SYSOSVER", ArgForm::None},
    {u"SYSSYSDIR", ArgForm::None},     {u"SYSTMPDIR", ArgForm::None},
    {u"SYSWINDIR", ArgForm::None},     {u"CLS", ArgForm::Nothing},
    {u"ERRORMESSAGE", ArgForm::Nothing}, {u"REFRESH", ArgForm::Nothing},
    {u"TERPRI", ArgForm::Nothing},     {u"RDS", ArgForm::FirstOrNil},
    {u"GC", ArgForm::Gc},              {u"ECHO", ArgForm::Echo},
    {u"EQ", ArgForm::Eq},              {u"EVAL", ArgForm::Eval},
    {u"BACKQUOTE", ArgForm::Backquote},
};

// ---- the builtins run by the dispatcher itself ----

Ref tooManyArgs(Machine& m, TextView name) {
  return m.fail(u"Call_Fsubr: У функции " + Text(name) + u" более одного аргумента");
}

// CAR and CDR write their own dump lines with the first argument alone.
Ref carOrCdr(Machine& m, Obj* args, bool isCar) {
  const char16_t* name = isCar ? u"CAR" : u"CDR";
  bool dump = m.dumpOn;
  if (dump) dumpEnter(m, Text(name) + u" вход: A=" + printDiag(m, first(args)));
  Ref result;
  Obj* x = first(args);
  // The count is checked before the value, so a second argument is an error even when the first is
  // NIL. The exit line is written after a failure too.
  if (!m.isNil(rest(args))) result = tooManyArgs(m, name);
  else if (m.isNil(x)) result = m.nil;
  else result = isCar ? m.car(x) : m.cdr(x);
  if (dump) dumpLeave(m, Text(name) + u" выход: Рез=" + printDiag(m, result.get()), true);
  return result;
}

// The direct forms: CAR and CDR of one argument.
template <bool isCar>
bool carOrCdrOf(Machine& m, Obj* const* args, Ref& result) {
  // No argument count is checked here: the arity of 1 in the binding is the caller's promise of
  // exactly one.
  Obj* x = args[0];
  if (m.isNil(x)) result = m.nil;
  else result = isCar ? m.car(x) : m.cdr(x);
  return true;
}

Ref lspCar(Machine& m, Obj* args) { return carOrCdr(m, args, true); }
Ref lspCdr(Machine& m, Obj* args) { return carOrCdr(m, args, false); }
// The argument list is already the answer, so nothing is built.
Ref lspList(Machine&, Obj* args) { return args; }

Ref lspStat(Machine& m, Obj*) {
  m.statFlag = true;
  return m.t;
}

Ref lspUnstat(Machine& m, Obj*) {
  m.statFlag = false;
  return m.nil;
}

Ref lspUndumpStar(Machine& m, Obj*) {
  dumpOff(m);
  return m.nil;
}

// CAR and CDR have a null dump name because carOrCdr writes its own lines; with one, the frame
// would write them twice.
const Binding dispatcherBindings[] = {
    {u"CAR", lspCar, nullptr, {carOrCdrOf<true>, 1}},
    {u"CDR", lspCdr, nullptr, {carOrCdrOf<false>, 1}},       {u"LIST", lspList},
    {u"STAT", lspStat},   {u"UNSTAT", lspUnstat}, {u"UNDUMP*", lspUndumpStar},
};

// C..R names of two to four letters A or D.
bool isCxrName(TextView name) {
  // The lengths 4 to 6 cover CAAR up to CDDDDR; CAR and CDR, at 3, are left to their own handlers.
  if (name.size() < 4 || name.size() > 6 || name.front() != u'C' || name.back() != u'R')
    return false;
  for (char16_t c : name.substr(1, name.size() - 2))
    if (c != u'A' && c != u'D') return false;
  return true;
}

Ref cxr(Machine& m, TextView name, Obj* args) {
  if (!m.isNil(rest(args))) return tooManyArgs(m, name);
  return CxrWalk(m, first(args), name.substr(1, name.size() - 2));
}

// ---- the frame shared by every handler ----

Ref notFound(Machine& m, TextView name) {
  return m.fail(u"Call_Fsubr: Не найдена функция " + Text(name));
}


Ref runHandler(Machine& m, const BuiltinEntry& e, Obj* arg) {
  auto call = [&] { return e.handler(m, arg); };
  if (!m.dumpOn || !e.dumpName) return guardedCall(m, call);
  // Dump lines surround the call here, while both paths use guardedCall, so tracing does not
  // change how the handler is run.
  dumpEnter(m, Text(e.dumpName) + u" вход: A=" + printDiag(m, arg));
  Ref result = guardedCall(m, call);
  dumpLeave(m, Text(e.dumpName) + u" выход: Рез=" + printDiag(m, result.get()), true);
  return result;
}

Ref callEntry(Machine& m, int id, TextView name, Obj* args) {
  const BuiltinEntry& e = m.builtins[std::size_t(id)];
  // An entry can be registered without a handler; it still works if its name spells a CAR and CDR
  // chain, and otherwise ends in the error.
  if (!e.handler) return isCxrName(e.name) ? cxr(m, e.name, args) : notFound(m, name);
  switch (e.form) {
    case ArgForm::List:
      return runHandler(m, e, args);
    case ArgForm::None:
    case ArgForm::Nothing:
      return runHandler(m, e, nullptr);
    case ArgForm::FirstOrNil:
      return runHandler(m, e, m.isNil(args) ? m.nil : first(args));
    case ArgForm::Gc:
      if (!m.isNil(args)) return m.fail(u"Call_Fsubr: У функции GC аргументы недопустимы");
      return runHandler(m, e, nullptr);
    case ArgForm::Echo:
      // The temporary list lives until the full return expression ends, and so through the
      // handler's call.
      if (m.isNil(args)) return runHandler(m, e, m.cons(m.t, nullptr).get());
      return runHandler(m, e, args);
    case ArgForm::Eq:
      if (!m.isNil(args) && m.isNil(rest(args))) return m.t;
      return runHandler(m, e, args);
    case ArgForm::Eval: {
      Ref result = runHandler(m, e, args);
      if (Atom* s = m.stateAtom()) return s;
      return result;
    }
    case ArgForm::Backquote: {
      Ref result = runHandler(m, e, args);
      if (m.isNil(result.get())) return m.nil;
      if (result->isAtom()) return result;
      return first(result.get());
    }
  }
  return nullptr;
}

}  // namespace

Atom* registerBuiltin(Machine& m, TextView name, uint32_t cls) {
  Atom* a = m.objList.add(name, cls);
  Text upper = toUpper(name);
  // The id is the table's size before the push, which is the place the new entry takes. For a name
  // registered twice nothing is added, and the second atom shares the first entry.
  auto [it, added] = m.builtinIds.emplace(upper, int32_t(m.builtins.size()));
  if (added) {
    // The room must be reserved beforehand: growing the vector would move the entries and leave
    // the atoms' pointers dangling.
    assert(m.builtins.size() < m.builtins.capacity());  // atoms point at the entries
    m.builtins.push_back(BuiltinEntry{upper, cls});
    m.builtins.back().id = it->second;
  }
  a->builtin = &m.builtins[std::size_t(it->second)];
  return a;
}

namespace {

void bindHandler(Machine& m, const Binding& b) {
  auto it = m.builtinIds.find(b.name);
  // A name that was not registered is skipped without an error, so a machine that omits some
  // builtins can use the full tables.
  if (it == m.builtinIds.end()) return;
  BuiltinEntry& e = m.builtins[std::size_t(it->second)];
  // A later binding replaces all three parts. One without a direct form also removes the earlier
  // direct form, which would otherwise go on running the old code.
  e.handler = b.handler;
  e.dumpName = b.dumpName;
  assert(b.direct.arity <= MostDirectArgs);
  e.direct = b.direct;
}

// Which handlers the block bodies may run their statements by (see
// BuiltinEntry::statement), after the handlers or forms changed.
void markStatementHandlers(Machine& m) {
  for (std::size_t id = 0; id < m.builtins.size(); ++id) {
    BuiltinEntry& e = m.builtins[id];
    bool plain = e.form == ArgForm::List && int32_t(id) != m.quoteId && int32_t(id) != m.assertId;
    // This is a copy of the handler, so it goes stale if a binding changes and the marking is not
    // run again.
    e.statement = plain ? e.handler : nullptr;
  }
}

}  // namespace

void bindHostBuiltins(Machine& m) {
  if (m.host)
    for (std::span<const Binding> table : m.host->extraBindings())
      for (const Binding& b : table) bindHandler(m, b);
  markStatementHandlers(m);
}

void registerBuiltins(Machine& m) {
  // Names come first, since bindHandler skips unknown ones. Host tables come last and so override
  // the others.
  for (const BuiltinName& b : builtinRegistrations())
    if (!m.registryOmits || !m.registryOmits(b.name)) registerBuiltin(m, b.name, b.cls);
  for (const Binding& b : dispatcherBindings) bindHandler(m, b);
  for (std::span<const Binding> table : allBindings())
    for (const Binding& b : table) bindHandler(m, b);
  for (const FormOf& f : argForms) {
    auto it = m.builtinIds.find(f.name);
    if (it != m.builtinIds.end()) m.builtins[std::size_t(it->second)].form = f.form;
  }
  // QUOTE must be registered, as at() throws without it; a missing ASSERT gives -1, which matches
  // no index.
  m.quoteId = m.builtinIds.at(u"QUOTE");
  auto assertEntry = m.builtinIds.find(u"ASSERT");  // the web worker has none
  m.assertId = assertEntry == m.builtinIds.end() ? -1 : assertEntry->second;
  bindHostBuiltins(m);  // last: it marks the statement handlers once all is known
}

const BuiltinEntry& resolveBuiltin(Machine& m, Atom* a) {
  static const BuiltinEntry none{};
  Atom* named = a;
  // An atom with a value class and another class besides, whose value is itself an atom, is called
  // by that atom's name: with the value CAR it runs CAR.
  if ((a->cls & Cls::Apval) && a->cls != Cls::Apval && a->value && a->value->isAtom())
    named = asAtom(a->value);
  // The lookup is kept on the named atom, failures included, through the shared entry with id -1.
  // Since it is not kept on the calling atom, a new value there leads to a new lookup.
  if (!named->builtin) {
    auto it = m.builtinIds.find(toUpper(named->storedName()));
    named->builtin = it == m.builtinIds.end() ? &none : &m.builtins[std::size_t(it->second)];
  }
  return *named->builtin;
}

Ref Call_Fsubr(Machine& m, Atom* a, Obj* args) {
  m.mvFlag = false;
  // With a flag already set the call is neither counted nor run.
  if (Atom* s = m.stateAtom()) return s;
  if (m.statFlag) StatCount(m, callName(m, a));
  const BuiltinEntry& e = builtinEntryOf(m, a);
  if (e.id < 0) return notFound(m, callName(m, a));
  // Gives what callEntry would for this case, without the form switch and dump tests.
  if (e.form == ArgForm::List && e.handler && !m.dumpOn)  // the usual call
    return guardedCall(m, [&] { return e.handler(m, args); });
  return callEntry(m, e.id, e.name, args);
}

Ref callBuiltin(Machine& m, TextView upperName, Obj* args) {
  m.mvFlag = false;
  if (Atom* s = m.stateAtom()) return s;
  if (m.statFlag) StatCount(m, upperName);
  // The keys are upper case, so a name in lower case is not found here.
  auto it = m.builtinIds.find(Text(upperName));
  if (it == m.builtinIds.end()) return notFound(m, upperName);
  return callEntry(m, it->second, upperName, args);
}

void StatCount(Machine& m, TextView name) {
  for (auto& row : m.statTable)
    if (row.first == name) {
      ++row.second;
      return;
    }
  // A full table counts no new names.
  if (m.statTable.size() < std::size_t(m.settings.nSta)) m.statTable.emplace_back(name, 1);
}

void clearStatTable(Machine& m) { m.statTable.clear(); }

Text statisticsText(Machine& m) {
  // Sorts by rising count. From A 2, B 2, C 1 the first pass swaps A with C and gives C, B, A, so
  // equal rows can change their order.
  auto& rows = m.statTable;
  // An exchange sort: rows of equal count come out in the order users of
  // the statistics table know (a stable sort would not give it).
  for (std::size_t j = 0; j + 1 < rows.size(); ++j)
    for (std::size_t k = j + 1; k < rows.size(); ++k)
      if (rows[k].second < rows[j].second) std::swap(rows[j], rows[k]);
  Text text = u"\n*** Статистика обращений ***\n";
  for (const auto& [name, count] : rows) {
    text += name;
    // CAR gets a blank and 22 dots, which lines the counts up; names of 25 characters or more get
    // no dots.
    if (name.size() < 25) text += u" " + Text(25 - name.size(), u'.');
    text += u"  " + decimalText(count) + u"\n";
  }
  // Reading the statistics empties the table, so the next text counts from the start.
  rows.clear();
  return text;
}

Ref CxrWalk(Machine& m, Obj* x, TextView letters) {
  if (m.isNil(x)) return m.nil;
  // Letters apply from the right: for CADR they are AD, and on (1 2 3) D gives (2 3), then A gives
  // 2. NIL on the way ends the walk with NIL.
  for (std::size_t i = letters.size(); i-- > 0;) {
    x = (letters[i] == u'A' || letters[i] == u'a') ? m.car(x) : m.cdr(x);
    // Checked after each step, so a failed step's result is not walked further.
    if (m.errFlag) return m.errState;
    if (m.isNil(x)) return m.nil;
  }
  return x;
}

int ArgCount(const Machine& m, Obj* list) {
  if (m.isNil(list)) return 0;
  // A lone atom counts as one argument, but an atom ending a dotted list does not: (1 2 . 3) gives
  // 2.
  if (list->isAtom()) return 1;
  int n = 0;
  for (Obj* p = list; p && p->isPair(); p = asPair(p)->cdr) ++n;
  return n;
}

}  // namespace ql
