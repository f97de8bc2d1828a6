// The lexeme table: the lexemes of the text the tokenizer cut last. Each
// lexeme is a span of one character pool, so that cutting and rewriting a
// text allocates nothing once the table has grown to its working size.
// The pool begins with the texts the rewrites put in (see fixedLexeme).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace ql {

struct Lexeme {
  uint32_t at = 0;   // offset in the pool
  uint32_t len = 0;  // 0: an emptied lexeme
};

// The texts that rewrites insert, kept at the start of every pool.
inline constexpr TextView kFixedLexemes = u"()NILQUOTEFUNCTIONBACKQUOTE,@ '`";

constexpr Lexeme fixedLexeme(TextView text) {
  return {uint32_t(kFixedLexemes.find(text)), uint32_t(text.size())};
}

// A lexeme in the doubly linked list that the tokenizer's rewrites work on;
// a "(" knows the ")" that closes it.
struct LinkedLexeme {
  Lexeme lx;
  uint32_t prev, next, partner;
};

struct LexemeTable {
  Text pool;
  std::vector<Lexeme> items;
  std::vector<LinkedLexeme> chain;  // the rewrites' work list, kept to spare allocations
  std::vector<uint8_t> scratch;  // a work stack for the printer's re-lexing

  std::size_t size() const { return items.size(); }
  // Positions past the end read as the empty text. Every lexeme lies
  // within the pool.
  TextView operator[](std::size_t i) const {
    return i < items.size() ? TextView(pool.data() + items[i].at, items[i].len) : TextView();
  }
};

}  // namespace ql
