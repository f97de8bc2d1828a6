/*
 * Turns raw script text and option words into pieces the launchers can use. A script line is
 * trimmed, cut at its comment and added to a StatementAssembly, which reports when parentheses
 * balance; the other functions prepare texts for output. Apart from the assembly, nothing here
 * keeps state between calls.
 */
#include "launchers/statements.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>

namespace ql::launchers {

std::string argumentString(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::string lowerWord(std::string_view word) { return toUtf8(toLower(fromUtf8(word))); }

int32_t timeLimitOf(std::string_view word) {
  std::size_t k = 0;
  auto digits = [&] {
    const std::size_t from = k;
    while (k < word.size() && word[k] >= '0' && word[k] <= '9') ++k;
    return k > from;
  };
  if (k < word.size() && (word[k] == '+' || word[k] == '-')) ++k;
  bool any = digits();
  if (k < word.size() && word[k] == '.') {
    ++k;
    any = digits() || any;
  }
  if (!any) return 0;
  // `end` moves past the exponent only when it has digits: "5e" gives 5, "5e2" gives 500.
  std::size_t end = k;
  if (k < word.size() && (word[k] == 'e' || word[k] == 'E')) {
    ++k;
    if (k < word.size() && (word[k] == '+' || word[k] == '-')) ++k;
    if (digits()) end = k;
  }
  const double value = std::strtod(std::string(word.substr(0, end)).c_str(), nullptr);
  // nearbyint follows the thread's rounding mode, so it is set first: "2.5" gives 2 and "3.5"
  // gives 4.
  std::fesetround(FE_TONEAREST);
  const double whole = std::nearbyint(value);
  // Clamped before the cast, which is undefined for a double outside the int32_t range; "1e999"
  // becomes infinity and ends as INT32_MAX.
  if (!(whole > INT32_MIN)) return INT32_MIN;
  if (!(whole < INT32_MAX)) return INT32_MAX;
  return int32_t(whole);
}

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string_view trimBlanks(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

std::string cutComment(std::string_view line) {
  std::string result;
  bool inString = false;
  for (const char c : line) {
    if (c == '"') inString = !inString;
    result += c;
    const std::size_t n = result.size();
    // Tests the last two characters copied, so the marker is already in `result` and is taken off
    // again.
    if (!inString && n >= 2 && ((result[n - 2] == ';' && result[n - 1] == ';') ||
                                (result[n - 2] == '/' && result[n - 1] == '/'))) {
      result.resize(n - 2);
      break;
    }
  }
  return result;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool StatementAssembly::add(std::string_view line) {
  bool inString = false;
  for (const char c : line) {
    if (c == '"') {
      inString = !inString;
    } else if (!inString) {
      if (c == '(') ++balance_;
      if (c == ')') --balance_;
    }
    statement_ += c;
  }
  // Stands for the line break, so that words on neighbouring lines do not run together.
  if (!inString) statement_ += ' ';
  // A line without parentheses completes a statement by itself at balance 0; blank text never
  // does.
  return !blank() && balance_ == 0;
}

std::string collapseBlankLines(std::string text) {
  for (std::size_t at = 0; (at = text.find("\n\n", at)) != std::string::npos; ++at) {
    std::size_t end = at;
    while (end < text.size() && text[end] == '\n') ++end;
    // Keeps the first line feed of a run: in "a\n\n\nb" two are erased at index 2, leaving "a\nb".
    text.erase(at + 1, end - at - 1);
  }
  const std::size_t start = text.find_first_not_of('\n');
  text.erase(0, start == std::string::npos ? text.size() : start);
  return text;
}

std::vector<std::string> pieces(std::string_view text, std::size_t width) {
  std::vector<std::string> out;
  std::size_t count = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a cut never splits a
    // character. With width 79, 80 letters give pieces of 79 and 1.
    const bool starts = (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80;
    if (starts && count++ % width == 0) out.emplace_back();
    if (out.empty()) out.emplace_back();
    out.back() += text[k];
  }
  return out;
}

}  // namespace ql::launchers
