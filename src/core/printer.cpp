#include "core/printer.h"

#include <span>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/explode.h"
#include "core/floattext.h"
#include "core/numtext.h"
#include "core/objtable.h"
#include "core/reader.h"
#include "core/structure.h"

namespace ql {

namespace {

void appendAtom(Machine& m, const Atom* a, Text& out) {
  a = shownAtom(a);  // a constant that carries its value's class prints as its value
  if (a->cls & Cls::String) {
    out += StringLiteral(a->storedName());
  } else if (a->cls & Cls::Float) {
    double v = a->numCache == NumCache::Double ? a->num.d : ValText(a->storedName());
    out += Num2FloStr(m, DblText(v));
  } else {
    out += a->storedName();
  }
}

// Writes "(" first " . " rest ")" for every pair, first elements before
// rests. A chain of rests is written in one loop, its ")" all at its end;
// the stack holds, per first element being written, the rest still to come
// and the ")" owed by then. Beyond 3000 pairs, or (unlimited) at a pair the
// text is already inside of, " ... " stands for the pair.
Text dottedText(Machine& m, Obj* x, bool unlimited) {
  struct Pending {
    Obj* rest;
    std::size_t closers;
  };
  std::vector<Pending> stack;
  std::vector<Pair*> open;  // unlimited: the pairs written "(" and not yet ")"
  Text out;
  int count = 0;
  std::size_t closers = 0;
  for (;;) {
    if (x && x->isPair()) {
      Pair* p = asPair(x);
      bool cut = unlimited ? (p->tag & WalkMark) != 0 : ++count > kPrintPairLimit;
      if (!cut) {
        out.push_back(u'(');
        if (unlimited) {
          p->tag |= WalkMark;
          open.push_back(p);
        }
        stack.push_back({p->cdr, closers + 1});
        x = p->car;
        closers = 0;
        continue;
      }
      out += u" ... ";
    } else if (x) {
      appendAtom(m, asAtom(x), out);
    } else {
      out += u"NIL";
    }
    out.append(closers, u')');
    for (; unlimited && closers > 0; --closers) {
      open.back()->tag &= uint8_t(~WalkMark);
      open.pop_back();
    }
    if (stack.empty()) return out;
    out += u" . ";
    x = stack.back().rest;
    closers = stack.back().closers;
    stack.pop_back();
  }
}

// The list notation of the lexemes of a dotted text: ". (" ... ")" becomes
// a blank and loses its ")"; ". NIL" goes; all but strings upper-cased.
// A string lexeme holds its inner quotes once; `readable` doubles them.
Text listNotation(LexemeTable& t, bool readable = false) {
  Text out;
  out.reserve(t.pool.size());
  std::vector<uint8_t>& dropped = t.scratch;  // per open "(": was it dropped?
  dropped.clear();
  bool dropNext = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    TextView lx = t[i];
    if (lx == u"(") {
      dropped.push_back(dropNext);
      if (!dropNext) out.push_back(u'(');
      dropNext = false;
    } else if (lx == u")") {
      bool drop = !dropped.empty() && dropped.back();
      if (!dropped.empty()) dropped.pop_back();
      if (!drop) out.push_back(u')');
    } else if (lx == u".") {
      if (t[i + 1] == u"(") {
        out.push_back(u' ');
        dropNext = true;
      } else if (equalsIgnoreCase(t[i + 1], u"NIL")) {
        ++i;
      } else {
        out += u" . ";
      }
    } else if (lx.starts_with(u'"')) {
      out += readable ? StringLiteral(lx) : Text(lx);
    } else {
      for (char16_t c : lx) out.push_back(toUpperChar(c));
    }
  }
  return out;
}

}  // namespace

Text DottedText(Machine& m, Obj* x) { return dottedText(m, x, m.printUnlimited); }

Text ListNotation(Machine& m, TextView dotted) {
  Tokenize(m, dotted, false);
  return m.lexemes.size() == 0 ? Text() : listNotation(m.lexemes);
}

namespace {

// Whether an atom prints as a number: a float's text is made from its
// value, and an integer's name is digits after an optional "-". Either text
// lexes as the one lexeme it is, in capitals already.
bool printsAsNumber(const Atom* a) {
  a = shownAtom(a);
  if (a->cls == Cls::Float) return true;
  return a->cls == Cls::Fixed && isDigitsName(a->storedName());
}

// Whether a symbol's name lexes as the one lexeme it is, which no rewrite
// of the lexing touches: letters and digits, "-", "_" and "*", a letter
// first. Its list notation is the name in capitals.
bool isPlainSymbol(TextView name) {
  if (name.empty() || !isKeyboardLetter(name[0])) return false;
  for (char16_t c : name)
    if (!isKeyboardLetter(c) && !isDigit(c) && c != u'-' && c != u'_' && c != u'*') return false;
  return true;
}

// Appends the list notation of an atom (nullptr for NIL) whose dotted text
// lexes as the one lexeme it is; false for any other.
bool appendPlainAtom(Machine& m, Obj* x, Text& out) {
  if (!x) {
    out += u"NIL";
    return true;
  }
  const Atom* a = shownAtom(asAtom(x));
  if (printsAsNumber(a)) {
    appendAtom(m, a, out);
    return true;
  }
  const TextView name = a->storedName();
  if (a->cls & Cls::String) {  // a string lexeme holds its text as the name does, without inner quotes
    if (name.size() < 2 || name.substr(1, name.size() - 2).find(u'"') != TextView::npos) return false;
    out += name;
    return true;
  }
  if ((a->cls & Cls::Numeric) || !isPlainSymbol(name)) return false;
  for (char16_t c : name) out.push_back(toUpperChar(c));
  return true;
}

// The list notation of x written straight from the structure, as lexing
// its dotted text gives it: false, with `out` to be dropped, where an atom
// is not plain, the 3000-pair cut or a cycle would show, or the dotted
// text has more lexemes than the table takes.
bool plainNotation(Machine& m, Obj* x, Text& out) {
  std::vector<Obj*> rests;  // per open "(": what follows the element being written
  std::size_t pairs = 0, leaves = 0;
  const auto limit = std::size_t(std::max(m.settings.szLex, 0));
  for (;;) {
    for (; x && x->isPair(); x = asPair(x)->car) {
      if (++pairs > std::size_t(kPrintPairLimit)) return false;
      out.push_back(u'(');
      rests.push_back(asPair(x)->cdr);
    }
    ++leaves;
    if (!appendPlainAtom(m, x, out)) return false;
    for (;; rests.pop_back()) {
      if (rests.empty()) return 3 * pairs + leaves <= limit;  // "(", "." and ")" a pair
      Obj* rest = rests.back();
      if (rest && rest->isPair()) {
        if (++pairs > std::size_t(kPrintPairLimit)) return false;
        out.push_back(u' ');
        rests.back() = asPair(rest)->cdr;
        x = asPair(rest)->car;
        break;
      }
      ++leaves;
      if (!m.isNil(rest)) {
        out += u" . ";
        if (!appendPlainAtom(m, rest, out)) return false;
      }
      out.push_back(u')');
    }
  }
}

}  // namespace

Text ExprToStr(Machine& m, Obj* x) {
  if (!m.printUnlimited) {
    Text text;
    if (plainNotation(m, x, text)) return text;
  }
  return ListNotation(m, DottedText(m, x));
}

Text printDiag(Machine& m, Obj* x) {
  Text dotted = dottedText(m, x, false);
  Text error;
  if (!tokenizeInto(m.diagLexemes, dotted, {.readFlag = false, .decimalSep = m.decimalSep}, error))
    return dotted;
  return listNotation(m.diagLexemes);
}

Text printReadable(Machine& m, Obj* x) {
  Text dotted = dottedText(m, x, true);
  LexemeTable table;
  Text error;
  if (!tokenizeInto(table, dotted, {.readFlag = false, .decimalSep = m.decimalSep}, error))
    return dotted;
  return listNotation(table, true);
}

Text StringLiteral(TextView name) {
  TextView inner = name.size() > 2 ? name.substr(1, name.size() - 2) : TextView();
  Text out(1, u'"');
  for (char16_t c : inner) {
    if (c == u'"') out.push_back(c);
    out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

Text StripOuterParens(TextView text) {
  TextView t = text;
  while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == u' ') t.remove_suffix(1);
  if (t.size() >= 2 && t.front() == u'(' && t.back() == u')') return Text(t.substr(1, t.size() - 2));
  return Text(text);
}

Ref lspOutput(Machine& m, Obj* args) {
  if (!args || !args->isPair()) return m.fail(u"OUTPUT: опущен аргумент");
  Text text = ExprToStr(m, first(args));
  if (m.errFlag) return m.errState;
  if (!text.starts_with(u'"')) text = u'"' + text + u'"';
  return MakeAtom(m, text);
}

const Binding readPrintBindings[] = {
    {u"OUTPUT", lspOutput},
    {u"EXPLODE", lspExplode, u"EXPLODE"},
    {u"IMPLODE", lspImplode, u"IMPLODE"},
    {u"OBJLIST", lspObjList},
};
extern const std::span<const Binding> readPrintTable = readPrintBindings;

}  // namespace ql
