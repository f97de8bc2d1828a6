// Loading Lisp source files. ReadFileExpr cuts a source text into top-level
// expressions — comments dropped, lines joined by one blank, the rest of a
// line after a complete expression lost; RDS reads and evaluates each one,
// sets a file's constants without CSETQ's checks, and shows a report of
// the load (the lines read and their results while the echo is on, the
// pending output, the error that stopped it) in the output box.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

// A source file's text, line by line; a line ends at "\n", "\r\n" or "\r".
class SourceLines {
 public:
  explicit SourceLines(Text text) : text_(std::move(text)) {}
  bool atEnd() const { return pos_ >= text_.size(); }
  // The next line, without its end.
  TextView next();
  std::size_t size() const { return text_.size(); }

 private:
  Text text_;
  std::size_t pos_ = 0;
};

// Reads the next expression: `expr` gets its text ("" at the end of the
// file), `raw` the lines read for it, each followed by "\n", and `counter`
// grows by the characters of those lines, one for each line end.
void ReadFileExpr(SourceLines& file, std::size_t& counter, Text& expr, Text& raw);

// A top-level (CSETQ name value) of a file, and its evaluation: the value
// is the text after the blank that follows CSETQ, up to the closing
// parenthesis; the constant is set without CSETQ's checks, so a file that
// defines constants loads again.
bool isCsetqLine(Obj* x, Atom* csetq);
Ref csetqLine(Machine& m, TextView expr, Obj* x);

// (RDS [file]): `file` is the first argument or NIL, which asks for the
// file in a dialog. T when a file was loaded, also after a failure in it.
// The start-up procedure loads the command-line file through it.
Ref lspRds(Machine& m, Obj* file);

extern const std::span<const Binding> rdsTable;

}  // namespace ql
