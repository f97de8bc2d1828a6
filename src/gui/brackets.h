// The bracket marking of the boxes one types Lisp into (the input box, the
// editors): finding the pair that a click next to a bracket marks, marking
// it, and the typing colour.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

class QPlainTextEdit;
class QTextDocument;

namespace ql {

// The pair of the bracket just before the caret (caret = characters before
// it): the 1-based positions of its "(" and its ")", inclusive. Brackets
// between double quotes do not count; comments are not known. Nothing when
// that character is no bracket or its partner is missing. Only the text
// between the pair is read, never the whole document.
std::optional<std::pair<int, int>> bracketSpan(const QTextDocument& document, int caret);

// The Click of a box: the pair of the bracket before the caret takes the
// colour ProbeSelColor gives at the mouse point (twips in the box), so a
// second click gives it back the text colour c.
void markBracketPair(QPlainTextEdit* box, int32_t mouseX, int32_t mouseY, int32_t c);

// Typed text takes the colour c, not that of a marked span before it.
void setTypingColour(QPlainTextEdit* box, int32_t c);

}  // namespace ql
