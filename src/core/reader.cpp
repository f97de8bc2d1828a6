#include "core/reader.h"

#include <algorithm>
#include <charconv>

#include "core/atoms.h"
#include "core/numtext.h"

namespace ql {

namespace {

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
//
// The rewrites put lexemes in and take them out anywhere in the text, and
// look for where an element ends. Done on the table's array, each such step
// moved or walked the rest of the text, so a text of thousands of quotes
// took time in the square of its length. The rewrites work instead on a
// doubly linked list of the lexemes (`chain`), whose "(" know their ")":
// a step costs the same whatever the length of the text.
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
      if (ok) {
        emptyLists();
        link();
        ok = splitCommas() && functionQuotes() && complexNumbers() && quotes() && backquotes();
        if (ok && opt_.readFlag) joinDottedLists();
        if (ok) unlink();
      }
    }
    if (!ok) t_.items.clear();
    return ok;
  }

 private:
  static constexpr uint32_t None = uint32_t(-1);

  // ---- the table's array: the scan and the checks ----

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
    std::erase_if(t_.items, [](Lexeme lx) { return lx.len == 0; });
  }

  // ---- the chain: the rewrites ----

  // The chain of the table's lexemes, each "(" told its ")".
  void link() {
    std::vector<LinkedLexeme>& c = t_.chain;
    c.clear();
    uint32_t open = None;  // the innermost "(" not yet closed; its partner is the one around it till then
    for (uint32_t i = 0; i < size(); ++i) {
      c.push_back({t_.items[i], i - 1, i + 1 == size() ? None : i + 1, None});
      if (is(i, u"(")) {
        c[i].partner = open;
        open = i;
      } else if (is(i, u")")) {
        uint32_t closed = open;
        open = c[closed].partner;
        c[closed].partner = i;
      }
    }
    first_ = 0;
    last_ = uint32_t(size() - 1);
    count_ = size();
    partnersHold_ = true;
  }

  // The table's lexemes again, in the chain's order.
  void unlink() {
    t_.items.clear();
    for (uint32_t n = first_; n != None; n = next(n)) t_.items.push_back(t_.chain[n].lx);
  }

  uint32_t next(uint32_t n) const { return n == None ? None : t_.chain[n].next; }
  uint32_t prev(uint32_t n) const { return n == None ? None : t_.chain[n].prev; }
  // The text of a lexeme of the chain; None reads as the empty text.
  TextView text(uint32_t n) const {
    if (n == None) return {};
    Lexeme lx = t_.chain[n].lx;
    return TextView(t_.pool.data() + lx.at, lx.len);
  }
  bool isAt(uint32_t n, TextView s) const { return text(n) == s; }
  void set(uint32_t n, Lexeme lx) { t_.chain[n].lx = lx; }

  // The new lexeme put after n; None after failing on the count.
  uint32_t insertAfter(uint32_t n, Lexeme lx) {
    if (count_ + 1 > opt_.limit) return countError(), None;
    std::vector<LinkedLexeme>& c = t_.chain;
    const uint32_t made = uint32_t(c.size());
    c.push_back({lx, n, c[n].next, None});
    if (c[n].next != None) c[c[n].next].prev = made;
    else last_ = made;
    c[n].next = made;
    ++count_;
    return made;
  }
  void erase(uint32_t n) {
    std::vector<LinkedLexeme>& c = t_.chain;
    if (c[n].prev != None) c[c[n].prev].next = c[n].next;
    else first_ = c[n].next;
    if (c[n].next != None) c[c[n].next].prev = c[n].prev;
    else last_ = c[n].prev;
    --count_;
  }

  // The lexeme at which a count from `from` (+1 for "(", -1 for ")")
  // returns to 0: an atom or a dot is its own end, "(" ends at its ")".
  // A "(" gives its partner. A count from a ")" walks: it ends where no
  // element does, and the ")" put after that end may close another "("
  // than the one it was put for, so from then on every count walks.
  uint32_t closeOf(uint32_t from) {
    if (isAt(from, u")")) partnersHold_ = false;
    else if (!isAt(from, u"(")) return from;
    else if (partnersHold_) return t_.chain[from].partner;
    long depth = 0;
    for (uint32_t k = from; k != None; k = next(k)) {
      if (isAt(k, u"(")) ++depth;
      else if (isAt(k, u")")) --depth;
      if (depth == 0) return k;
    }
    return None;
  }

  // Puts ")" after `end` to close `open`, a "(" just made.
  bool closeAfter(uint32_t open, uint32_t end) {
    uint32_t close = insertAfter(end, kClose);
    if (close == None) return false;
    t_.chain[open].partner = close;
    return true;
  }

  bool splitCommas() {
    for (uint32_t n = last_; n != None; n = prev(n)) {
      TextView x = text(n);
      Lexeme lx = t_.chain[n].lx;
      if (x.size() < 2 || x[0] != u',' || x == u",@") continue;
      uint32_t head = x.starts_with(u",@") ? 2 : 1;
      set(n, head == 2 ? kCommaAt : kComma);
      if (insertAfter(n, {lx.at + head, lx.len - head}) == None) return false;
    }
    return true;
  }

  bool numberLexeme(TextView x) const {
    return IsAtomLexeme(x) && !hasComma(x) && IsNumericText(x, opt_.decimalSep);
  }

  // The last lexeme of the element that follows `before`: an atom itself,
  // a list its ")", and after a comma mark the element that follows it;
  // `before` when nothing follows.
  uint32_t elementEnd(uint32_t before) {
    uint32_t pos = next(before);
    if (pos == None) return before;
    if (!IsAtomLexeme(text(pos))) return closeOf(pos);
    uint32_t after = next(pos);
    if (!isCommaMark(text(pos)) || after == None) return pos;
    if (isAt(after, u")")) partnersHold_ = false;  // as after a count from a ")"
    return isAt(after, u"(") ? closeOf(after) : after;
  }

  // Lexeme n becomes "(" followed by `word`; ")" goes after the element
  // that followed lexeme n.
  bool wrap(uint32_t n, Lexeme word, TextView unclosed) {
    set(n, kOpen);
    uint32_t w = insertAfter(n, word);
    if (w == None) return false;
    uint32_t end = elementEnd(w);
    if (end == None) return fail(unclosed);
    return closeAfter(n, end);
  }

  bool functionQuotes() {
    if (count_ <= 2) return true;
    for (uint32_t n = prev(last_), before; n != None; n = before) {
      before = prev(n);
      uint32_t mark = next(n), target = next(mark);
      if (!isAt(n, u"#") || !isAt(mark, u"'")) continue;
      if (target == None || isAt(target, u")")) return fail(u"Неверная запись #'");
      if (numberLexeme(text(target))) {
        erase(n);
        erase(mark);
        continue;
      }
      set(mark, kFunctionWord);
      set(n, kOpen);
      uint32_t end = closeOf(target);
      if (end == None) return fail(kBalanceMessage);
      if (!closeAfter(n, end)) return false;
    }
    return true;
  }

  bool complexNumbers() {
    if (count_ <= 2) return true;
    std::vector<uint32_t> joined;  // emptied lexemes leave the chain once all are joined
    for (uint32_t u = prev(last_); u != None; u = prev(u)) {
      if (text(u).size() != 2 || !equalsIgnoreCase(text(u), u"#C")) continue;
      uint32_t part[5] = {u};
      for (int k = 1; k <= 4; ++k) part[k] = next(part[k - 1]);
      if (!isAt(part[1], u"(") || !IsAtomLexeme(text(part[2])) || !IsAtomLexeme(text(part[3])) ||
          !isAt(part[4], u")"))
        return fail(u"Ошибка в изображении комплексного числа");
      const Lexeme parts[] = {t_.chain[u].lx, kOpen, t_.chain[part[2]].lx, fixedLexeme(u" "),
                              t_.chain[part[3]].lx, kClose};
      Lexeme whole{uint32_t(t_.pool.size()), 0};
      for (Lexeme p : parts) whole.len += p.len;
      t_.pool.reserve(t_.pool.size() + whole.len);
      for (Lexeme p : parts) t_.pool.append(TextView(t_.pool).substr(p.at, p.len));
      set(u, whole);
      for (int k = 1; k <= 4; ++k) {
        t_.chain[part[k]].lx.len = 0;
        joined.push_back(part[k]);
      }
    }
    for (uint32_t n : joined) erase(n);
    return true;
  }

  bool quotes() {
    for (uint32_t n = last_, before; n != None; n = before) {
      before = prev(n);
      if (!isAt(n, u"'")) continue;
      TextView x = text(next(n));
      bool ok = true;
      if (isAt(next(n), u"`")) ok = quoteBackquoted(n);
      else if (!IsAtomLexeme(x)) ok = wrap(n, kQuoteWord, u"Нет закрывающей скобки для QUOTE(')");
      else if (numberLexeme(x) && !x.ends_with(u'-') && !x.ends_with(u'+')) erase(n);
      else ok = wrap(n, kQuoteWord, u"Нет закрывающей скобки для QUOTE(')");
      if (!ok) return false;
    }
    return true;
  }

  // A quote before backquotes: it takes the first element after the marks.
  // With no such element, or an unclosed one, the quote stays as it is.
  bool quoteBackquoted(uint32_t n) {
    uint32_t y = next(n);
    while (y != None && (isAt(y, u"`") || isAt(y, u"'"))) y = next(y);
    if (y == None) return true;
    if (isAt(y, u")")) partnersHold_ = false;  // as after a count from a ")"
    uint32_t end = isAt(y, u"(") ? closeOf(y) : y;
    if (end == None) return true;
    if (!closeAfter(n, end)) return false;
    set(n, kOpen);
    return insertAfter(n, kQuoteWord) != None;
  }

  bool backquotes() {
    for (uint32_t n = last_, before; n != None; n = before) {
      before = prev(n);
      if (!isAt(n, u"`")) continue;
      if (numberLexeme(text(next(n)))) erase(n);
      else if (!wrap(n, kBackquoteWord, u"Нет закрывающей скобки для BACKQUOTE(`)")) return false;
    }
    return true;
  }

  // "(A . (B C))" and "(A B C)" give the same lexemes.
  void joinDottedLists() {
    for (uint32_t n = next(first_); n != None && next(n) != None;) {
      uint32_t open = next(n);
      if (!isAt(n, u".") || !isAt(open, u"(")) {
        n = open;
        continue;
      }
      uint32_t end = closeOf(open);
      if (end == None) return;
      erase(end);
      erase(n);
      erase(open);
      n = next(open);  // an erased lexeme keeps its links
    }
  }

  LexemeTable& t_;
  const TokenizeOptions& opt_;
  Text& error_;
  uint32_t first_ = None, last_ = None;  // the chain's ends
  std::size_t count_ = 0;                // its length
  bool partnersHold_ = true;             // every "(" of the chain knows its ")"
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
