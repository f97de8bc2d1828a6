// PARSE: the tokens of an infix expression held in a string, as a list.
// The text is rewritten so that every operator and bracket stands between
// blanks, wrapped in one pair of brackets and read by the Lisp reader; no
// precedence is applied and nothing is evaluated.
#include "core/builtins.h"
#include "core/reader.h"
#include "core/stringatoms.h"
#include "numeric/bigtext.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

// While the text is walked, the two-character operators stand as one
// control character each.
constexpr char16_t kGreaterEqual = 1, kLessEqual = 2, kNotEqual = 3;

void replaceAll(Text& text, TextView from, TextView to) {
  for (std::size_t at = text.find(from); at != Text::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The operator a character stands for, or nothing.
Text operatorOf(char16_t c) {
  switch (c) {
    case kGreaterEqual:
      return u">=";
    case kLessEqual:
      return u"<=";
    case kNotEqual:
      return u"<>";
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'\\':
    case u'^':
    case u'>':
    case u'<':
    case u'=':
    case u'(':
    case u')':
      return Text(1, c);
    default:
      return {};
  }
}

// "a+b*(c-1)" becomes "( a + b *  ( c - 1 )  )".
Text spacedText(TextView expression) {
  Text text = NoBlanks(expression);
  replaceAll(text, u">=", Text(1, kGreaterEqual));
  replaceAll(text, u"<=", Text(1, kLessEqual));
  replaceAll(text, u"<>", Text(1, kNotEqual));
  // A sign right after an opening bracket becomes an operation with 0.
  replaceAll(text, u"(-", u"(0-");
  replaceAll(text, u"(+", u"(0+");
  Text out = u"( ", token;
  for (char16_t c : text) {
    const Text op = operatorOf(c);
    if (op.empty()) {
      token += c;
      continue;
    }
    out += token + u" " + op + u" ";
    token.clear();
  }
  return out + token + u" )";
}

bool balanced(TextView text) {
  int depth = 0;
  for (char16_t c : text) {
    if (c == u'(') ++depth;
    if (c == u')' && --depth < 0) return false;
  }
  return depth == 0;
}

Ref lspParse(Machine& m, Obj* args) {
  Obj* s = first(args);
  if (!(classOf(s) & Cls::String)) return m.fail(u"PARSE: Аргумент - не строка");
  const Text text = spacedText(stringText(s));
  if (!balanced(text)) return m.fail(u"PARSE: Не сбалансированы скобки во входном выражении");
  return ReadExpr(m, text);
}

const Binding parseBindings[] = {
    {u"PARSE", lspParse, u"PARSE"},
};

}  // namespace

extern const std::span<const Binding> parseTable = parseBindings;

}  // namespace ql
