#include "core/reader.h"

#include <algorithm>
#include <charconv>

#include "core/atoms.h"
#include "core/numtext.h"

namespace ql {

namespace {

constexpr std::size_t npos = std::size_t(-1);

constexpr Lexeme kOpen = fixedLexeme(u"("), kClose = fixedLexeme(u")"), kNil = fixedLexeme(u"NIL"),
                 kQuoteWord = fixedLexeme(u"QUOTE"), kFunctionWord = fixedLexeme(u"FUNCTION"),
                 kBackquoteWord = fixedLexeme(u"BACKQUOTE"), kComma = fixedLexeme(u","),
                 kCommaAt = fixedLexeme(u",@"), kQuoteMark = fixedLexeme(u"'"),
                 kBackquoteMark = fixedLexeme(u"`");

constexpr char16_t kBalanceMessage[] = u"Нарушен баланс скобок или неверна скобочная структура";

Text decimal(std::size_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return ascii(std::string_view(buf, std::size_t(r.ptr - buf)));
}

bool hasComma(TextView x) { return x.find(u',') != TextView::npos; }
bool isCommaMark(TextView x) { return x == u"," || x == u",@"; }

TextView trimControls(TextView text) {
  std::size_t first = 0, last = text.size();
  while (first < last && text[first] <= 32) ++first;
  while (last > first && text[last - 1] <= 32) --last;
  return first == last ? text : text.substr(first, last - first);
}

// One tokenization: the scan, the checks and the rewrites, in this order.
// Every step reports a failure by returning false with the message set.
class Tokenizer {
 public:
  Tokenizer(LexemeTable& table, const TokenizeOptions& options, Text& error)
      : t_(table), opt_(options), error_(error) {}

  bool run(TextView text) {
    t_.pool.assign(kFixedLexemes);
    t_.items.clear();
    bool ok = scan(trimControls(text));
    if (ok && t_.size() > 0) {
      ok = balanced() && dotsValid();
      if (ok) emptyLists();
      ok = ok && splitCommas() && functionQuotes() && complexNumbers() && quotes() && backquotes();
      if (ok && opt_.readFlag) joinDottedLists();
    }
    if (!ok) t_.items.clear();
    return ok;
  }

 private:
  std::size_t size() const { return t_.size(); }
  TextView at(std::size_t i) const { return t_[i]; }
  bool is(std::size_t i, TextView text) const { return at(i) == text; }

  bool fail(TextView message) {
    error_ = Text(message);
    return false;
  }
  bool countError() { return fail(u"Количество лексем превышает " + decimal(opt_.limit)); }

  bool push(Lexeme lx) {
    if (size() + 1 > opt_.limit) return countError();
    t_.items.push_back(lx);
    return true;
  }
  bool insertAfter(std::size_t pos, Lexeme lx) {
    if (size() + 1 > opt_.limit) return countError();
    t_.items.insert(t_.items.begin() + std::ptrdiff_t(pos + 1), lx);
    return true;
  }
  void erase(std::size_t pos, std::size_t n = 1) {
    auto from = t_.items.begin() + std::ptrdiff_t(pos);
    t_.items.erase(from, from + std::ptrdiff_t(n));
  }
  void dropEmptied() { std::erase_if(t_.items, [](Lexeme lx) { return lx.len == 0; }); }

  // The lexeme at which a count from `from` (+1 for "(", -1 for ")")
  // returns to 0: an atom or a dot is its own end, "(" ends at its ")".
  std::size_t closeOf(std::size_t from) const {
    long depth = 0;
    for (std::size_t k = from; k < size(); ++k) {
      if (is(k, u"(")) ++depth;
      else if (is(k, u")")) --depth;
      if (depth == 0) return k;
    }
    return npos;
  }

  bool scan(TextView text) {
    t_.pool.reserve(kFixedLexemes.size() + text.size());
    Lexeme current{uint32_t(t_.pool.size()), 0};
    auto append = [&](char16_t c) {
      t_.pool.push_back(c);
      ++current.len;
    };
    auto store = [&] {
      if (current.len == 0) return true;
      if (!push(current)) return false;
      current = {uint32_t(t_.pool.size()), 0};
      return true;
    };
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      if (inString) {
        append(c);
        if (c != u'"') continue;
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          ++i;  // a doubled quote stands for one
          continue;
        }
        inString = false;
        if (!store()) return false;
        continue;
      }
      switch (c) {
        case u'"':
          if (!store()) return false;
          append(c);
          inString = true;
          break;
        case u' ':
          if (!store()) return false;
          break;
        case u'(':
          // The printer writes a complex atom's name in one piece, and a
          // part that is a pair leaves it no number to join: keep it whole.
          if (!opt_.readFlag && equalsIgnoreCase(TextView(t_.pool).substr(current.at, current.len), u"#C")) {
            if (std::size_t close = text.find(u')', i); close != TextView::npos) {
              for (; i <= close; ++i) append(text[i]);
              --i;
              break;
            }
          }
          [[fallthrough]];
        case u')':
        case u'\'':
        case u'`': {
          Lexeme mark = c == u'(' ? kOpen : c == u')' ? kClose : c == u'\'' ? kQuoteMark : kBackquoteMark;
          if (!store() || !push(mark)) return false;
          break;
        }
        default:
          if (c >= 32) append(c);  // control characters do not end a lexeme
      }
    }
    return store();
  }

  bool balanced() {
    long depth = 0;
    for (std::size_t i = 0; i < size(); ++i) {
      if (is(i, u"(")) ++depth;
      else if (is(i, u")") && --depth < 0) break;
    }
    return depth == 0 || fail(kBalanceMessage);
  }

  bool dotsValid() {
    std::size_t n = size();
    bool ok = !is(0, u".") && !is(n - 1, u".");
    for (std::size_t i = 1; ok && i + 1 < n; ++i) {
      if (!is(i, u".")) continue;
      ok = (is(i - 1, u")") || IsAtomLexeme(at(i - 1))) && (is(i + 1, u"(") || IsAtomLexeme(at(i + 1)));
    }
    return ok || fail(u"Неверная точечная запись");
  }

  void emptyLists() {
    for (std::size_t i = 0; i + 1 < size(); ++i)
      if (is(i, u"(") && is(i + 1, u")")) {
        t_.items[i] = kNil;
        t_.items[i + 1].len = 0;
      }
    dropEmptied();
  }

  bool splitCommas() {
    for (std::size_t i = size(); i-- > 0;) {
      TextView x = at(i);
      Lexeme lx = t_.items[i];
      if (x.size() < 2 || x[0] != u',' || x == u",@") continue;
      std::size_t head = x.starts_with(u",@") ? 2 : 1;
      t_.items[i] = head == 2 ? kCommaAt : kComma;
      if (!insertAfter(i, {uint32_t(lx.at + head), uint32_t(lx.len - head)})) return false;
    }
    return true;
  }

  bool numberLexeme(TextView x) const {
    return IsAtomLexeme(x) && !hasComma(x) && IsNumericText(x, opt_.decimalSep);
  }

  // The last lexeme of the element that starts at `pos`: an atom itself, a
  // list its ")", and after a comma mark the element that follows it.
  std::size_t elementEnd(std::size_t pos) const {
    if (pos >= size()) return pos - 1;
    if (!IsAtomLexeme(at(pos))) return closeOf(pos);
    if (!isCommaMark(at(pos)) || pos + 1 >= size()) return pos;
    return is(pos + 1, u"(") ? closeOf(pos + 1) : pos + 1;
  }

  // Lexeme i becomes "(" followed by `word`; ")" goes after the element
  // that followed lexeme i.
  bool wrap(std::size_t i, Lexeme word, TextView unclosed) {
    t_.items[i] = kOpen;
    if (!insertAfter(i, word)) return false;
    std::size_t end = elementEnd(i + 2);
    if (end == npos) return fail(unclosed);
    return insertAfter(end, kClose);
  }

  bool functionQuotes() {
    if (size() <= 2) return true;
    for (std::size_t i = size() - 1; i-- > 0;) {
      if (!is(i, u"#") || !is(i + 1, u"'")) continue;
      if (i + 2 >= size() || is(i + 2, u")")) return fail(u"Неверная запись #'");
      if (numberLexeme(at(i + 2))) {
        erase(i, 2);
        continue;
      }
      t_.items[i + 1] = kFunctionWord;
      t_.items[i] = kOpen;
      std::size_t end = closeOf(i + 2);
      if (end == npos) return fail(kBalanceMessage);
      if (!insertAfter(end, kClose)) return false;
    }
    return true;
  }

  bool complexNumbers() {
    if (size() <= 2) return true;
    for (std::size_t u = size() - 1; u-- > 0;) {
      if (at(u).size() != 2 || !equalsIgnoreCase(at(u), u"#C")) continue;
      if (!is(u + 1, u"(") || !IsAtomLexeme(at(u + 2)) || !IsAtomLexeme(at(u + 3)) || !is(u + 4, u")"))
        return fail(u"Ошибка в изображении комплексного числа");
      const Lexeme parts[] = {t_.items[u], kOpen, t_.items[u + 2], fixedLexeme(u" "), t_.items[u + 3], kClose};
      Lexeme joined{uint32_t(t_.pool.size()), 0};
      for (Lexeme p : parts) joined.len += p.len;
      t_.pool.reserve(t_.pool.size() + joined.len);
      for (Lexeme p : parts) t_.pool.append(TextView(t_.pool).substr(p.at, p.len));
      t_.items[u] = joined;
      for (std::size_t k = 1; k <= 4; ++k) t_.items[u + k].len = 0;
    }
    dropEmptied();
    return true;
  }

  bool quotes() {
    for (std::size_t i = size(); i-- > 0;) {
      if (!is(i, u"'")) continue;
      TextView x = at(i + 1);
      bool ok = true;
      if (is(i + 1, u"`")) ok = quoteBackquoted(i);
      else if (!IsAtomLexeme(x)) ok = wrap(i, kQuoteWord, u"Нет закрывающей скобки для QUOTE(')");
      else if (numberLexeme(x) && !x.ends_with(u'-') && !x.ends_with(u'+')) erase(i);
      else ok = wrap(i, kQuoteWord, u"Нет закрывающей скобки для QUOTE(')");
      if (!ok) return false;
    }
    return true;
  }

  // A quote before backquotes: it takes the first element after the marks.
  // With no such element, or an unclosed one, the quote stays as it is.
  bool quoteBackquoted(std::size_t i) {
    std::size_t y = i + 1;
    while (y < size() && (is(y, u"`") || is(y, u"'"))) ++y;
    if (y >= size()) return true;
    std::size_t end = is(y, u"(") ? closeOf(y) : y;
    if (end == npos) return true;
    if (!insertAfter(end, kClose)) return false;
    t_.items[i] = kOpen;
    return insertAfter(i, kQuoteWord);
  }

  bool backquotes() {
    for (std::size_t i = size(); i-- > 0;) {
      if (!is(i, u"`")) continue;
      if (numberLexeme(at(i + 1))) erase(i);
      else if (!wrap(i, kBackquoteWord, u"Нет закрывающей скобки для BACKQUOTE(`)")) return false;
    }
    return true;
  }

  // "(A . (B C))" and "(A B C)" give the same lexemes.
  void joinDottedLists() {
    for (std::size_t i = 1; i + 1 < size();) {
      if (!is(i, u".") || !is(i + 1, u"(")) {
        ++i;
        continue;
      }
      std::size_t end = closeOf(i + 1);
      if (end == npos) return;
      erase(end);
      erase(i, 2);
    }
  }

  LexemeTable& t_;
  const TokenizeOptions& opt_;
  Text& error_;
};

// The note about the lexemes from `from` on, which the read ignores.
void noteIgnored(Machine& m, std::size_t from) {
  const LexemeTable& t = m.lexemes;
  if (from >= t.size()) return;
  Text joined;
  for (std::size_t i = from; i < t.size(); ++i) {
    if (i > from) joined.push_back(u' ');
    joined.append(t[i]);
  }
  m.noteText = u"Часть входного выражения \"" + joined + u" \" игнорируется!";
}

// Reads the expression of the lexemes, which begin with "(" or ")".
class ListBuilder {
 public:
  explicit ListBuilder(Machine& m) : m_(m), t_(m.lexemes) {}

  Ref build() {
    m_.objStack.clear();
    Ref result = buildFromLexemes();
    m_.objStack.clear();
    return result;
  }

 private:
  Ref buildFromLexemes() {
    Ref root;
    Pair* current = nullptr;
    std::size_t depthLimit = std::size_t(std::clamp(m_.settings.szOst, 0, 32767));
    for (std::size_t i = 0; i < t_.size(); ++i) {
      TextView lx = t_[i];
      if (lx == u"(") {
        if (!root) {
          root = m_.cons(nullptr, nullptr);
          current = asPair(root.get());
          continue;
        }
        if (current->cdr) return dotError();
        Pair* p = m_.heap.newPair();
        (current->car ? current->cdr : current->car).init(p);
        current = p;
        if (m_.objStack.size() >= depthLimit) return m_.fail(u"Переполнение стека объектов");
        m_.objStack.push_back(p);
      } else if (lx == u")") {
        if (m_.objStack.empty()) {
          noteIgnored(m_, i + 1);
          break;
        }
        current = m_.objStack.back();
        m_.objStack.pop_back();
      } else if (lx != u".") {
        Atom* a = MakeAtom(m_, lx);
        if (!a || m_.errFlag) return m_.errState;
        TextView before = i > 0 ? t_[i - 1] : TextView();
        if (before == u"(") {
          current->car.init(m_.heap.newPair(a, nullptr));
          current = asPair(current->car);
        } else if (current->cdr) {
          return dotError();
        } else if (before == u".") {
          assignCdr(current, a);
        } else {
          current->cdr.init(m_.heap.newPair(a, nullptr));
          current = asPair(current->cdr);
        }
      }
    }
    Obj* result = root ? asPair(root.get())->car.get() : nullptr;
    return result ? Ref(result) : Ref(m_.nil);
  }

  Ref dotError() { return m_.fail(u"Read: Неверная точечная запись"); }

  Machine& m_;
  const LexemeTable& t_;
};

}  // namespace

bool IsAtomLexeme(TextView lexeme) { return lexeme != u"(" && lexeme != u")" && lexeme != u"."; }

bool tokenizeInto(LexemeTable& table, TextView text, const TokenizeOptions& options, Text& error) {
  return Tokenizer(table, options, error).run(text);
}

void Tokenize(Machine& m, TextView text, bool readFlag) {
  TokenizeOptions options{readFlag, std::size_t(std::max(m.settings.szLex, 0)), m.decimalSep};
  Text error;
  if (!tokenizeInto(m.lexemes, text, options, error)) m.fail(std::move(error));
}

Ref ReadExpr(Machine& m, TextView text) {
  m.noteText.clear();
  m.dump.depth = 0;
  Tokenize(m, text, true);
  if (m.errFlag) return m.errState;
  if (m.lexemes.size() == 0) return m.nil;
  TextView first = m.lexemes[0];
  if (first == u"(" || first == u")") return ListBuilder(m).build();
  Atom* a = MakeAtom(m, first);
  if (!a || m.errFlag) return m.errState;
  noteIgnored(m, 1);
  return a;
}

}  // namespace ql
