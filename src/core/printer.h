// The printer: the text of every object. DottedText writes an object in full
// dotted-pair notation; ExprToStr re-lexes that text with the tokenizer and
// writes it in list notation, upper-casing all but strings. One print shows
// at most 3000 pairs, the rest as " ... ", unless PrintUnlimited is set.
//
// ExprToStr uses the reader's lexeme table and its SZLEX limit, so a print
// too long for it fails. Messages, trace lines and dump lines print with
// printDiag instead: its own table, no lexeme limit, never an error.
#pragma once

#include "core/machine.h"

namespace ql {

inline constexpr int kPrintPairLimit = 3000;

// The dotted-pair text, with the pair count starting at 0.
Text DottedText(Machine& m, Obj* x);
// The list-notation text of a dotted text; "" with the tokenizer's error set
// when the text cannot be cut (too many lexemes, an atom named "(A").
Text ListNotation(Machine& m, TextView dotted);
Text ExprToStr(Machine& m, Obj* x);
Text printDiag(Machine& m, Obj* x);
// The text the reader reads back as x, for files the system writes: every
// pair (one met inside itself shows as " ... "), no lexeme limit, a
// string's inner quotes doubled.
Text printReadable(Machine& m, Obj* x);
// A string atom's name with its inner quotes doubled, as the reader takes it.
Text StringLiteral(TextView name);

// "(F 1 2)" gives "F 1 2": the text trimmed of blanks loses its outer
// parentheses; a text without them comes back unchanged.
Text StripOuterParens(TextView text);

// (OUTPUT x): the printed text of x as a STRING atom.
Ref lspOutput(Machine& m, Obj* args);

}  // namespace ql
