/*
 * Runs the ITER loop and the NEXT generator call, and defines the binding and number helpers both
 * rely on. An ITER first walks its arguments once: each FOR clause becomes a driver, a REPEAT sets
 * a count, a GENERATING clause stores a state for NEXT, and the other forms become the body. It
 * then alternates body passes with driver steps until a driver runs out, the count is reached, or
 * a flag or signal ends it. Loop variables live in the lexical context, while generator states
 * live in a private list that each ITER replaces on entry and restores on exit, so NEXT sees the
 * states of the innermost running ITER.
 */
#include "forms/iterate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/eval.h"
#include "core/floattext.h"
#include "core/numtext.h"
#include "core/printer.h"
#include "core/statements.h"
#include "core/stringatoms.h"
#include "core/structure.h"
#include "forms/blocks.h"
#include "forms/support.h"
#include "numeric/numutil.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace ql {

// ---- IterContext and the shared number helpers ----------------------------

namespace {

// The reference is to the machine's own list head, so a binding pushed through it takes effect for
// the machine.
Ref& contextOf(Machine& m, IterScope scope) {
  if (scope == IterScope::Private) return m.iterCtx;
  lexContext(m);  // bindings go on the list, above every slot
  return m.lexTail;
}

// The shared empty text lets callers compare or measure the name of a null or a pair without a
// test, and keeps the returned reference valid.
const Text& nameText(const Obj* o) {
  static const Text none;
  return o && o->isAtom() ? atomText(static_cast<const Atom*>(o)) : none;
}


}  // namespace

void IterBind(Machine& m, Obj* var, Obj* value, IterScope scope) {
  pushBinding(m, contextOf(m, scope), var, value);
}

// Changes the binding that is already there, keeping its tag. A variable with no binding in the
// scope is left alone and no binding is made, so IterBind must have come first.
void IterSet(Machine& m, Obj* var, Obj* value, IterScope scope) {
  if (Pair* b = findBinding(contextOf(m, scope).get(), var)) setBindingValue(m, b, value, b->tag);
}

// False means no binding at all. A binding whose value cell is missing or empty still counts as
// found and yields NIL, so out is non-null whenever the result is true.
bool IterGet(Machine& m, Obj* var, Ref& out, IterScope scope) {
  Pair* b = findBinding(contextOf(m, scope).get(), var);
  if (!b) return false;
  Obj* cell = b->cdr;
  out = cell && cell->isPair() && asPair(cell)->car ? asPair(cell)->car : m.nil;
  return true;
}

bool IterIsBound(Machine& m, Obj* var, IterScope scope) {
  return findBinding(contextOf(m, scope).get(), var) != nullptr;
}

// Only the name is folded to upper case, and only in a to z, so word must be given in capitals:
// the name "downfrom" matches u"DOWNFROM", but a lower case word would match nothing.
bool isWord(const Obj* o, TextView word) {
  const Text& name = nameText(o);
  if (name.size() != word.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    if (c != word[i]) return false;
  }
  return true;
}

// A clause too short to have part n yields NIL, so the caller can evaluate the result without a
// null test.
Obj* partAt(Machine& m, Obj* form, int n) {
  Obj* x = argAt(form, n);
  return x ? x : m.nil;
}

// Tests for equality, not for a bit: an atom whose cls carries further bits beside the one asked
// for does not match.
bool isClass(const Obj* o, uint32_t cls) {
  return o && o->isAtom() && static_cast<const Atom*>(o)->cls == cls;
}

bool isNumberAtom(const Obj* o) {
  return isClass(o, Cls::Fixed) || isClass(o, Cls::Rational) || isClass(o, Cls::Float);
}

// Takes the cached number when there is one, else reads the atom's text. With ratio set, a text
// such as "1/2" is split at the slash and gives 0.5. A null or a pair gives 0, and a text too
// large for a double gives HUGE_VAL, so callers that need a finite value must test for it.
double leadingDouble(const Obj* o, bool ratio) {
  if (!o || !o->isAtom()) return 0;
  const Atom* a = static_cast<const Atom*>(o);
  if (a->cls == Cls::Float && a->numCache == NumCache::Double) return a->num.d;
  if (a->numCache == NumCache::Int) return double(a->num.i);
  bool overflow = false;
  std::size_t slash = atomText(a).find(u'/');
  if (ratio && slash != Text::npos) {
    bool over2 = false;
    double n = ValText(TextView(atomText(a)).substr(0, slash), &overflow);
    double d = ValText(TextView(atomText(a)).substr(slash + 1), &over2);
    if (overflow || over2) return HUGE_VAL;
    return n / d;
  }
  double v = ValText(atomText(a), &overflow);
  return overflow ? HUGE_VAL : v;
}

// Two small integers are added or multiplied directly, whatever rational says, since the result is
// an integer either way. When one is not small, or the machine operation overflows, the work is
// redone on the atoms' texts, where size is no limit of int64_t. Both operands must be atoms, as
// the casts are unchecked.
Ref exactResult(Machine& m, TextView who, ExactOp op, const Obj* x, const Obj* y, bool rational) {
  const Atom* a = static_cast<const Atom*>(x);
  const Atom* b = static_cast<const Atom*>(y);
  int64_t i, j, r;
  if (smallValue(a, i) && smallValue(b, j)) {
    bool over = op == ExactOp::Add ? __builtin_add_overflow(i, j, &r) : __builtin_mul_overflow(i, j, &r);
    if (!over) return FixedResult(m, r);  // loose, as arithmetic makes it: a counter leaves no trail
  }
  Text out;
  BigStatus status;
  if (rational)
    status = op == ExactOp::Add ? RatAdd(atomText(a), atomText(b), out) : RatMul(atomText(a), atomText(b), out);
  else
    status = op == ExactOp::Add ? BigAdd(atomText(a), atomText(b), out) : BigMul(atomText(a), atomText(b), out);
  return textResult(m, who, status, out);
}

// Negative, zero or positive as x is below, equal to or above y. The rational flag must be set
// when either side is a RATIONAL, since it picks the text comparison that is used once the small
// integer path does not apply.
int exactCompare(const Obj* x, const Obj* y, bool rational) {
  const Atom* a = static_cast<const Atom*>(x);
  const Atom* b = static_cast<const Atom*>(y);
  int64_t i, j;
  if (x->isAtom() && y->isAtom() && smallValue(a, i) && smallValue(b, j)) return (i > j) - (i < j);
  if (!rational) return BigCmp(nameText(x), nameText(y));
  int order = 0;
  RatCmp(nameText(x), nameText(y), order);
  return order;
}

namespace {

constexpr TextView Who = u"Iter";

Atom* failNotNumber(Machine& m) { return m.fail(u"Iter: Один из аргументов - не число"); }

// Reads fractions as quotients, so a RATIONAL can be compared with a FLOAT limit.
int compareDoubles(const Obj* x, const Obj* y) {
  double a = leadingDouble(x, true), b = leadingDouble(y, true);
  return (a > b) - (a < b);
}

Ref fixedOne(Machine& m, bool negative) { return MakeFixed(m, negative ? -1 : 1); }

// The limit of a BELOW clause: one less for an integer, the value itself
// for a FLOAT or RATIONAL (counted as TO).
Ref belowLimit(Machine& m, Obj* limit) {
  // BELOW 10 becomes an inclusive limit of 9, so that the stepping code needs only one kind of
  // limit test.
  if (!isClass(limit, Cls::Fixed)) return limit;
  return exactResult(m, Who, ExactOp::Add, limit, MakeFixed(m, -1), false);
}

// A number made a FLOAT atom, as the eight-element FOR form converts.
Ref floatOf(Machine& m, Obj* x) {
  if (isClass(x, Cls::Float)) return x;
  return floatResult(m, Who, leadingDouble(x, true));
}

// The lines of a text file: "\n", "\r\n" and "\r" end a line, and a final
// line break adds no empty line.
std::vector<Text> splitLines(const Text& text) {
  // "a\r\nb\n" gives "a" and "b": the "\n" after "\r" is skipped as part of the same break, and
  // after the last break start equals the size, so nothing is added. An empty text gives no lines
  // at all.
  std::vector<Text> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text, start, i - start);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text, start);
  return lines;
}

// One FOR clause of a running ITER.
struct Driver {
  // The kind decides which of the fields below are in use. The variable is bound to its first
  // value during setup, so the remaining, position and current fields already describe the state
  // after that first value.
  enum class Kind { Count, List, String, File };
  Kind kind = Kind::Count;
  Obj* var = nullptr;
  // Once false, the ITER ends before its next pass.
  bool active = true;
  Ref current, limit, step;  // Count: number atoms; no limit for UPFROM and DOWNFROM
  Ref remaining;             // List
  Text text;                 // String: its characters; File: unused
  std::vector<Text> lines;   // File: the lines still to give
  std::size_t position = 0;  // String: characters given; File: lines given
};

// One ITER activation: its drivers, its body and its REPEAT count.
class Iteration {
 public:
  Iteration(Machine& m, Obj* args) : m_(m), args_(args) {}

  Ref run() {
    // Only the activation that actually entered the block may pop it, hence the flag kept until
    // the end.
    bool pushed = enterBlock(m_, IterBlock);
    if (m_.dumpOn) dumpEnter(m_, u"Iter вход: A=" + printDiag(m_, args_));
    Ref result;
    if (m_.isNil(args_)) {
      result = m_.fail(u"Iter: опущены аргументы");
    } else {
      LexScope scope(m_);
      // The private list starts empty, so generators of an enclosing ITER are hidden from this
      // one, and the saved list goes back on success and failure alike.
      Ref savedIter = m_.iterCtx;
      m_.iterCtx = nullptr;
      result = m_.errFlag ? Ref(m_.errState) : setUp() ? passes() : stateResult();
      m_.iterCtx = savedIter;
    }
    if (pushed) PopLoop(m_);
    // The ends of collected lists are dropped only when no ITER is left on the loop stack, because
    // an enclosing one may still be using them.
    if (!InLoopStack(m_, IterBlock)) m_.collectEnds = {};
    if (m_.dumpOn) dumpLeave(m_, u"ITER выход: Рез=" + printDiag(m_, result.get()), true);
    return result;
  }

 private:
  // The atom of the state now set, or the error state when there is none, so a setup that stopped
  // always has something to return.
  Ref stateResult() {
    Atom* s = m_.stateAtom();
    return s ? s : m_.errState;
  }

  // A clause part's value; nullptr once a flag is set, so that setup ends
  // with the message of the failure itself.
  Ref evalPart(Obj* form, int n) {
    Ref v = EVAL(m_, partAt(m_, form, n));
    return m_.anyFlag() ? nullptr : v;
  }

  // Null means that a message or state is already set and the caller must just return false. It is
  // distinct from NIL, which is a value and is refused here as not a number.
  Ref evalNumber(Obj* form, int n) {
    Ref v = evalPart(form, n);
    if (v && !isNumberAtom(v.get())) {
      failNotNumber(m_);
      return nullptr;
    }
    return v;
  }

  // Clauses are handled left to right and bind their variables at once, so a later clause can use
  // an earlier variable: after (FOR i FROM 1 TO 3), the clause (FOR j FROM i TO 5) starts at 1. A
  // FOR or GENERATING form without a driver word in third place is taken as an ordinary body form.
  bool setUp() {
    for (Obj* p = args_; !m_.isNil(p); p = m_.cdr(p)) {
      if (m_.errFlag) return false;
      Obj* form = asPair(p)->car;
      Obj* head = first(form);
      Obj* how = argAt(form, 2);
      bool ok = true;
      if (isWord(head, u"FOR") && isDriverWord(how)) ok = setUpFor(form);
      else if (isWord(head, u"REPEAT")) ok = setUpRepeat(form);
      else if (isWord(head, u"GENERATING") && isDriverWord(how)) ok = setUpGenerator(form);
      else body_.push_back(form);
      if (!ok) return false;
    }
    return true;
  }

  static bool isDriverWord(const Obj* o) {
    for (TextView w : {u"FROM", u"UPFROM", u"DOWNFROM", u"IN", u"IN-STRING", u"IN-FILE"})
      if (isWord(o, w)) return true;
    return false;
  }

  bool refuse(Obj* form) {
    m_.fail(u"Iter: конструция " + printDiag(m_, form) + u" не распознана");
    return false;
  }

  // The shape is checked by element count: (FOR i FROM 1 TO 9) has 6 elements, the same with BY 2
  // has 8, and (FOR i UPFROM 1) has 4. The last kind leaves the driver's limit null, which marks
  // an endless counter.
  bool setUpFor(Obj* form) {
    if (repeat_) {
      m_.fail(u"Iter: предложение REPEAT должно быть единственным");
      return false;
    }
    Obj* var = argAt(form, 1);
    Obj* how = argAt(form, 2);
    int length = ListLen(m_, form);
    if (isWord(how, u"IN")) return forIn(form, var);
    if (isWord(how, u"IN-STRING")) return forInString(form, var);
    if (isWord(how, u"IN-FILE")) return m_.iterInFile ? forInFile(form, var) : refuse(form);
    if (isWord(how, u"FROM")) {
      bool to = isWord(argAt(form, 4), u"TO"), below = isWord(argAt(form, 4), u"BELOW");
      if (length == 6 && (to || below)) return forFrom(form, var, below, false);
      if (length == 8 && (to || below) && isWord(argAt(form, 6), u"BY"))
        return forFrom(form, var, below, true);
      return refuse(form);
    }
    if (length != 4) return refuse(form);
    Ref start = evalNumber(form, 3);
    if (!start) return false;
    IterBind(m_, var, start.get(), IterScope::Lexical);
    Driver& d = addDriver(Driver::Kind::Count, var);
    d.current = start;
    d.step = fixedOne(m_, isWord(how, u"DOWNFROM"));
    return true;
  }

  // The reference points into drivers_ and dies when the next driver is added, so each clause
  // evaluates its parts first and finishes with the reference before returning.
  Driver& addDriver(Driver::Kind kind, Obj* var) {
    Driver& d = drivers_.emplace_back();
    d.kind = kind;
    d.var = var;
    return d;
  }

  bool forIn(Obj* form, Obj* var) {
    Ref list = evalPart(form, 3);
    if (!list) return false;
    Driver& d = addDriver(Driver::Kind::List, var);
    // An empty list still adds its driver, already inactive and with no variable bound. The later
    // clauses are set up as usual, and then the ITER returns NIL without a pass.
    if (m_.isNil(list.get())) {
      d.active = false;
      return true;
    }
    Obj* x = m_.car(list.get());
    if (m_.errFlag) return false;
    IterBind(m_, var, x, IterScope::Lexical);
    d.remaining = asPair(list.get())->cdr;
    return true;
  }

  // The text of an IN-STRING or IN-FILE value, which must be a string.
  bool stringPart(Obj* form, Text& text) {
    Ref s = evalPart(form, 3);
    if (!s) return false;
    if (!isClass(s.get(), Cls::String)) {
      m_.fail(u"Iter: аргумент in-string - не строка " + printDiag(m_, s.get()));
      return false;
    }
    text = stringText(s.get());
    return true;
  }

  // The first character is bound here and position counts it as given. An empty string binds the
  // variable to an empty string and leaves the driver inactive, so the body does not run.
  bool forInString(Obj* form, Obj* var) {
    Text text;
    if (!stringPart(form, text)) return false;
    Driver& d = addDriver(Driver::Kind::String, var);
    d.text = std::move(text);
    d.position = 1;
    d.active = !d.text.empty();
    IterBind(m_, var, MakeString(m_, TextView(d.text).substr(0, 1)), IterScope::Lexical);
    return true;
  }

  // The whole file is read and split during setup, so changes to the file while the loop runs are
  // not seen. An empty file binds an empty string and gives no pass.
  bool forInFile(Obj* form, Obj* var) {
    Text name;
    if (!stringPart(form, name)) return false;
    std::filesystem::path path = programPath(name);
    // The error code form of exists reports a failed lookup as false instead of throwing.
    std::error_code ec;
    if (!isWholePath(path) || !std::filesystem::exists(path, ec)) {
      m_.fail(u"Iter: файл " + name + u" не существует");
      return false;
    }
    Text text;
    if (!readTextFile(path, text)) {
      m_.fail(u"Iter: файл " + name + u" не удается прочитать");
      return false;
    }
    Driver& d = addDriver(Driver::Kind::File, var);
    d.lines = splitLines(text);
    d.active = !d.lines.empty();
    Ref line = stringResult(m_, Who, d.active ? TextView(d.lines[0]) : TextView());
    if (m_.errFlag) return false;
    d.position = 1;
    IterBind(m_, var, line.get(), IterScope::Lexical);
    return true;
  }

  bool forFrom(Obj* form, Obj* var, bool below, bool withStep) {
    Ref start = evalNumber(form, 3);
    if (!start) return false;
    Ref limit = evalNumber(form, 5);
    if (!limit) return false;
    Ref step = withStep ? evalNumber(form, 7) : fixedOne(m_, false);
    if (!step) return false;
    bool anyFloat = isClass(start.get(), Cls::Float) || isClass(limit.get(), Cls::Float) ||
                    isClass(step.get(), Cls::Float);
    // stepCount chooses its arithmetic by the class of the current value. In FROM 1 TO 2 BY 0.5
    // the start is an integer, so it is made a FLOAT here; otherwise the sum would be tried on
    // integer texts.
    if (withStep && anyFloat) {
      start = floatOf(m_, start.get());
      limit = floatOf(m_, limit.get());
      step = floatOf(m_, step.get());
      if (m_.errFlag) return false;
    } else if (below) {
      bool exact = isClass(start.get(), Cls::Fixed) && isClass(step.get(), Cls::Fixed);
      // FROM 1 BELOW 10 BY 3 gets the limit 9 and gives 1, 4 and 7; the next sum, 10, is past it.
      if (exact || !withStep) limit = belowLimit(m_, limit.get());
      if (m_.errFlag) return false;
    }
    IterBind(m_, var, start.get(), IterScope::Lexical);
    Driver& d = addDriver(Driver::Kind::Count, var);
    d.current = start;
    d.limit = limit;
    d.step = step;
    return true;
  }

  bool setUpRepeat(Obj* form) {
    Ref n = evalPart(form, 1);
    if (!n) return false;
    // A value that is not an atom reads as 0, negative counts become 0, and large ones are capped
    // at 1e18 so that the conversion to int64_t cannot overflow. Rounding follows the current
    // mode, by default half to even, so 2.5 gives 2.
    double count = std::nearbyint(leadingDouble(n.get(), false));
    repeat_ = true;
    repeatCount_ = count > 1e18 ? int64_t(1e18) : int64_t(std::max(count, 0.0));
    passesMade_ = 0;
    return true;
  }

  // The state of a generator lies in IterContext under the atom "$V$".
  bool setUpGenerator(Obj* form) {
    // The state is a one-element list holding the rest of the list for IN, (step limit) for FROM,
    // and (step) for UPFROM and DOWNFROM. IterNext tells these apart by the first element alone.
    // The variable gets its first value here, so the first NEXT yields the second one: with IN and
    // the list (A B C), x starts as A and NEXT gives B.
    Obj* var = argAt(form, 1);
    Obj* how = argAt(form, 2);
    int length = ListLen(m_, form);
    Ref state;
    if (isWord(how, u"IN")) {
      Ref list = evalPart(form, 3);
      if (!list) return false;
      Obj* x = m_.car(list.get());
      if (m_.errFlag) return false;
      Obj* tail = m_.cdr(list.get());
      if (m_.errFlag) return false;
      IterBind(m_, var, x, IterScope::Lexical);
      state = m_.cons(tail, nullptr);
    } else if (isWord(how, u"FROM") && (length == 6 || length == 8)) {
      bool to = isWord(argAt(form, 4), u"TO"), below = isWord(argAt(form, 4), u"BELOW");
      if (!(to || below) || (length == 8 && !isWord(argAt(form, 6), u"BY"))) return true;
      Ref start = evalNumber(form, 3);
      if (!start) return false;
      Ref limit = evalNumber(form, 5);
      if (!limit) return false;
      Ref step = length == 8 ? evalNumber(form, 7) : fixedOne(m_, false);
      if (!step) return false;
      if (below) limit = belowLimit(m_, limit.get());
      if (m_.errFlag) return false;
      IterBind(m_, var, start.get(), IterScope::Lexical);
      state = m_.cons(step.get(), m_.cons(limit.get(), nullptr).get());
    } else if (isWord(how, u"UPFROM") || isWord(how, u"DOWNFROM")) {
      bool down = isWord(how, u"DOWNFROM");
      bool withStep = length == 6 && isWord(argAt(form, 4), u"BY");
      if (length != 4 && !withStep) return true;
      Ref start = evalNumber(form, 3);
      if (!start) return false;
      Ref step = withStep ? evalNumber(form, 5) : fixedOne(m_, down);
      if (!step) return false;
      // The direction is carried by the step's sign: DOWNFROM 10 BY 2 stores -2.
      if (withStep && down) step = negated(step.get());
      IterBind(m_, var, start.get(), IterScope::Lexical);
      state = m_.cons(step.get(), nullptr);
    } else {
      return true;  // IN-STRING, IN-FILE and other shapes make no generator
    }
    IterBind(m_, generatorAtom(var), state.get(), IterScope::Private);
    return true;
  }

  // Works on the name, so it holds for numbers of any length or class: "2" becomes "-2" and "-2"
  // becomes "2".
  Ref negated(Obj* step) {
    const Text& name = nameText(step);
    return MakeAtom(m_, !name.empty() && name[0] == u'-' ? name.substr(1) : u"-" + name);
  }

  // IterNext builds the same name to find the state, so the two must change together.
  Atom* generatorAtom(Obj* var) { return MakeAtom(m_, u"$" + nameText(var) + u"$"); }

  // ---- passes ----

  Ref passes() {
    // The value of an ITER that a driver ends is that of the last body form of the last pass, or
    // NIL when no pass was made. Drivers run side by side and the shortest decides: a list of two
    // elements beside a count from 1 to 10 gives two passes. With neither a driver nor a REPEAT,
    // only a flag or signal ends the loop.
    Ref result = m_.nil;
    for (;;) {
      for (const Driver& d : drivers_)
        if (!d.active) return result;
      if (!walkBody(result)) return result;
      if (repeat_) {
        if (++passesMade_ >= repeatCount_) return result;
      } else {
        for (Driver& d : drivers_)
          if (d.active) step(d);
      }
      betweenSteps(m_);  // polls, and trims the counter atoms of long runs
      // Catches errors raised while stepping the drivers as well as a state set between the steps,
      // before another pass can begin.
      if (m_.anyFlag()) {
        clearSignals(m_);
        return stateResult();
      }
    }
  }

  // One pass over the body; false when a flag or a signal ended the ITER.
  bool walkBody(Ref& result) {
    const bool room = statementRoom(m_);
    for (Obj* form : body_) {
      // A signal left by an earlier form must not be taken for one raised by this form.
      m_.loopSignal = 0;
      result = evalStatement(m_, form, room);
      // A state goes before any loop signal and replaces the form's value as the result.
      if (Atom* s = m_.stateAtom()) {
        clearSignals(m_);
        result = s;
        return false;
      }
      // The signal is consumed here, so it ends this ITER and not an enclosing loop as well.
      // Working out the returned value can itself set a state, which then becomes the result.
      if (m_.loopSignal) {
        m_.loopSignal = 0;
        result = returnedValue(m_, result.get());
        if (Atom* s = m_.stateAtom()) result = s;
        return false;
      }
      // The signal is left set, so it is still there for the code around the ITER after this loop
      // has ended.
      if (m_.progSignal) return false;
    }
    return true;
  }

  void setVar(Driver& d, Obj* value) { IterSet(m_, d.var, value, IterScope::Lexical); }

  // Moves a driver to its next value, or makes it inactive when none is left. A list or a counter
  // then leaves its variable at the last value given, while a string or a file leaves it as an
  // empty string.
  void step(Driver& d) {
    switch (d.kind) {
      case Driver::Kind::List:
        if (m_.isNil(d.remaining.get())) {
          d.active = false;
        } else {
          Obj* x = m_.car(d.remaining.get());
          if (m_.errFlag) return;
          setVar(d, x);
          d.remaining = asPair(d.remaining.get())->cdr;
        }
        return;
      case Driver::Kind::String: {
        // For "ab" position is 1 after setup: the first step gives "b" and position 2, and the
        // second gives an empty string and position 3, which exceeds the size and ends the driver.
        TextView rest = d.position < d.text.size() ? TextView(d.text).substr(d.position, 1) : TextView();
        setVar(d, MakeString(m_, rest));
        ++d.position;
        d.active = d.position <= d.text.size();
        return;
      }
      case Driver::Kind::File:
        if (d.position >= d.lines.size()) {
          d.active = false;
          d.lines.clear();
          setVar(d, MakeString(m_, u""));
        } else {
          Ref line = stringResult(m_, Who, d.lines[d.position++]);
          if (!m_.errFlag) setVar(d, line.get());
        }
        return;
      case Driver::Kind::Count:
        stepCount(d);
        return;
    }
  }

  // A counter steps on its texts: a FLOAT current as doubles, a rational
  // among the three exactly as rationals, else as integers. The limit is
  // included in both directions.
  void stepCount(Driver& d) {
    // Counting goes on from the driver's own value, not from the variable, so an assignment to the
    // variable in the body does not alter the count.
    Obj* c = d.current.get();
    Obj* s = d.step.get();
    Obj* b = d.limit.get();
    bool floating = isClass(c, Cls::Float);
    double x = floating ? leadingDouble(c, true) + leadingDouble(s, true) : 0;
    Ref next;
    if (!b) {
      // An infinite sum is reported as an overflow instead of becoming the next value.
      if (floating && !std::isfinite(x)) failStatus(m_, Who, BigStatus::Overflow);
      // An integral sum prints without a point and counts on as an integer.
      else if (floating) next = MakeAtom(m_, DblText(x));
      else next = exactResult(m_, Who, ExactOp::Add, c, s, isClass(c, Cls::Rational) || isClass(s, Cls::Rational));
    } else if (floating) {
      double limit = leadingDouble(b, true);
      if (leadingDouble(s, true) > 0 ? x > limit : x < limit) d.active = false;
      else next = floatResult(m_, Who, x);
    } else {
      bool rational = isClass(c, Cls::Rational) || isClass(s, Cls::Rational) || isClass(b, Cls::Rational);
      next = exactResult(m_, Who, ExactOp::Add, c, s, rational);
      if (m_.errFlag) return;
      // The sum is tested before it is stored. In FROM 1 TO 3 the sum 4 compares above 3, so the
      // driver ends and the variable stays 3. FLOAT limits are compared as doubles, since the
      // exact comparison works on integer or fraction texts.
      int order = isClass(b, Cls::Float) ? compareDoubles(next.get(), b) : exactCompare(next.get(), b, rational);
      // The sign of the step decides which side of the limit is past it: FROM 5 TO 1 BY -2 gives
      // 5, 3 and 1, and ends at -1.
      bool upward = exactCompare(s, MakeFixed(m_, 0), rational) > 0;
      if (upward ? order > 0 : order < 0) d.active = false;
    }
    if (!d.active || m_.errFlag) return;
    d.current = next;
    setVar(d, next.get());
  }

  Machine& m_;
  Obj* args_;
  std::vector<Driver> drivers_;
  std::vector<Obj*> body_;  // held by args_
  bool repeat_ = false;
  int64_t repeatCount_ = 0, passesMade_ = 0;
};

Ref Iter(Machine& m, Obj* args) { return Iteration(m, args).run(); }

// ---- NEXT -----------------------------------------------------------------

Ref failNext(Machine& m) {
  failNotNumber(m);
  return m.errState;
}

// (step): an endless counter; (step limit): a bounded one.
Ref nextCount(Machine& m, Obj* var, Atom* stateAtom, Obj* state) {
  // Unlike a FOR counter, this one steps from the variable's present value, so an assignment in
  // the body shifts the sequence. A variable that is unbound or holds no number is an error.
  Obj* step = first(state);
  Obj* limit = argAt(state, 1);
  Ref current;
  if (!IterGet(m, var, current, IterScope::Lexical)) current = m.nil;
  Obj* c = current.get();
  if (!isNumberAtom(c) || !isNumberAtom(step) || (limit && !isNumberAtom(limit))) return failNext(m);
  bool anyFloat = isClass(c, Cls::Float) || isClass(step, Cls::Float) || isClass(limit, Cls::Float);
  bool rational = isClass(c, Cls::Rational) || isClass(step, Cls::Rational) || isClass(limit, Cls::Rational);
  Ref next = anyFloat ? floatResult(m, Who, leadingDouble(c, true) + leadingDouble(step, true))
                      : exactResult(m, Who, ExactOp::Add, c, step, rational);
  if (m.errFlag) return m.errState;
  // The variable takes the new value before the limit is tested: after FROM 1 TO 2, the second
  // NEXT sets it to 3 and returns NIL.
  IterSet(m, var, next.get(), IterScope::Lexical);
  if (!limit) return next;
  int order = anyFloat ? compareDoubles(next.get(), limit) : exactCompare(next.get(), limit, rational);
  bool downward = nameText(step).starts_with(u"-");
  if (downward ? order >= 0 : order <= 0) return next;
  // A state whose first element is empty marks the generator as finished, and every later NEXT
  // returns NIL at once.
  IterSet(m, stateAtom, m.cons(nullptr, nullptr).get(), IterScope::Private);
  return m.nil;
}

// Advances the generator of a variable and returns the new value, or NIL when it has no state or
// is finished. The state's first element selects the work: a pair is the rest of a list, another
// atom than NIL is the step of a counter.
Ref IterNext(Machine& m, Obj* args) {
  Obj* var = first(args);
  Atom* stateAtom = m.objList.find(u"$" + nameText(var) + u"$");
  Ref state;
  if (!stateAtom || !IterGet(m, stateAtom, state, IterScope::Private)) return m.nil;
  Obj* head = first(state.get());
  if (m.isNil(head)) return m.nil;
  if (head->isAtom()) return nextCount(m, var, stateAtom, state.get());
  Obj* e = asPair(head)->car;
  Ref value = e ? e : m.nil;
  IterSet(m, var, value.get(), IterScope::Lexical);
  // Wrapping the tail again keeps the state's shape: ((B C)) becomes ((C)), and after C the first
  // element is empty, which ends the generator.
  IterSet(m, stateAtom, m.cons(asPair(head)->cdr, nullptr).get(), IterScope::Private);
  return value;
}

const Binding iterBindings[] = {
    {u"ITER", Iter},
    {u"NEXT", IterNext},
};

}  // namespace

// A const object at namespace scope has internal linkage by default, so extern is needed for the
// table to be reached from other source files.
extern const std::span<const Binding> iterTable = iterBindings;

}  // namespace ql
