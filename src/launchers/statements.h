// What both script launchers share of reading a script: the word table of
// the command line, option words, comment cuts, and the assembly of lines
// into statements by their parenthesis balance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace ql::launchers {

// The command line has at most this many words.
constexpr std::size_t MaxWords = 100;
// The words joined by one blank: the argument string.
std::string argumentString(const std::vector<std::string>& words);
// A word in lower case, for comparing with the options.
std::string lowerWord(std::string_view word);
// The value of a "-t" word: its leading number rounded to a whole number
// (halves to even); 0 when it does not begin with one.
int32_t timeLimitOf(std::string_view word);

// A line without the blanks at its ends.
std::string_view trimBlanks(std::string_view line);
// A trimmed line without its comment: outside a string ";;" or "//" ends it.
std::string cutComment(std::string_view line);

// A file's lines: cut at line feeds (a final one opens no line), carriage
// returns at their ends dropped.
std::vector<std::string> splitLines(std::string_view text);

// A statement built from lines. The balance is never reset by a complete
// statement: a surplus of ")" keeps collecting until "(" makes it up.
class StatementAssembly {
 public:
  // Adds a line; true when the statement is now complete.
  bool add(std::string_view line);
  const std::string& text() const { return statement_; }
  bool blank() const { return trimBlanks(statement_).empty(); }
  int32_t balance() const { return balance_; }
  void clear() { statement_.clear(); }
  // Drops the statement and its balance (Ctrl+Q of the console).
  void discard() {
    statement_.clear();
    balance_ = 0;
  }

 private:
  std::string statement_;
  int32_t balance_ = 0;
};

// A text without doubled line breaks and without those at its start.
std::string collapseBlankLines(std::string text);

// The characters of a UTF-8 text in pieces of at most `width` characters.
std::vector<std::string> pieces(std::string_view text, std::size_t width);

}  // namespace ql::launchers
