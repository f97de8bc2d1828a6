// The reader. Tokenize cuts a text into lexemes, checks its parentheses and
// dots and rewrites the abbreviations ('x `x ,x ,@x #'x #C(re im) and ())
// into plain lexemes; ReadExpr builds the first expression of the lexemes
// into pairs and atoms and notes what follows it as ignored. The printer
// re-lexes its dotted text with the same tokenizer.
#pragma once

#include <cstddef>

#include "core/machine.h"

namespace ql {

struct TokenizeOptions {
  bool readFlag = true;         // join "(A . (B C))" into "(A B C)"
  std::size_t limit = std::size_t(-1);  // most lexemes allowed
  char16_t decimalSep = u'.';
};

// Fills the table from the text. On failure the table is empty, the message
// is in `error` and the result is false.
bool tokenizeInto(LexemeTable& table, TextView text, const TokenizeOptions& options, Text& error);

// Fills m.lexemes within SZLEX; a failure sets the error flag and message.
void Tokenize(Machine& m, TextView text, bool readFlag);

// Any lexeme but "(", ")" and "." (the quote marks and "" included).
bool IsAtomLexeme(TextView lexeme);

// The object of the first expression of the text: an atom, a list, NIL for
// a text without lexemes, ERRSTATE on a reader error.
Ref ReadExpr(Machine& m, TextView text);

}  // namespace ql
