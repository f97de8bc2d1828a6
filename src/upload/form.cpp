#include "upload/form.h"

#include <string_view>

namespace ql::upload {

namespace {

using Body = std::span<const uint8_t>;
constexpr std::size_t FieldLimit = 1000, ValueLimit = 258, ClosingLineLimit = 100;
constexpr uint8_t CR = 13, LF = 10;

// Whether the body holds `word` at p, letter case aside.
bool holds(Body body, std::size_t p, std::string_view word) {
  if (p > body.size() || body.size() - p < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    uint8_t c = body[p + k];
    if (c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
    if (c != uint8_t(word[k])) return false;
  }
  return true;
}

std::string_view bytesOf(Body body, std::size_t from, std::size_t to) {
  return {reinterpret_cast<const char*>(body.data()) + from, to - from};
}

// Where a value that begins at p stops: at the byte `stop`, the body's end,
// or after ValueLimit characters (a UTF-8 value counts characters, any
// other one bytes).
std::size_t valueEnd(Body body, std::size_t p, uint8_t stop) {
  if (p >= body.size()) return p;
  std::size_t e = p;
  while (e < body.size() && body[e] != stop) ++e;
  if (!isValidUtf8(bytesOf(body, p, e))) return std::min(e, p + ValueLimit);
  std::size_t k = p;
  for (std::size_t chars = 0; k < e && chars < ValueLimit; ++chars)
    for (++k; k < e && (body[k] & 0xC0) == 0x80;) ++k;
  return k;
}

Text fieldText(Body body, std::size_t from, std::size_t to) {
  if (from >= to) return {};
  std::string_view bytes = bytesOf(body, from, to);
  Text text = isValidUtf8(bytes) ? fromUtf8(bytes) : fromCp1251(bytes);
  std::size_t first = text.find_first_not_of(u' '), last = text.find_last_not_of(u' ');
  return first == Text::npos ? Text() : text.substr(first, last - first + 1);
}

// The value of the part named `"name"` searched from `from`: read past the
// name's closing quote and the empty line after it. `next` moves past it.
bool readField(Body body, std::size_t from, std::string_view quotedName, Text& value, std::size_t& next) {
  for (std::size_t b = from; b <= FieldLimit; ++b) {
    if (!holds(body, b, quotedName)) continue;
    const std::size_t p = b + quotedName.size() + 4, stop = valueEnd(body, p, CR);
    value = fieldText(body, p, stop);
    next = stop + 4;
    return true;
  }
  return false;
}

bool emptyLine(Body body, std::size_t f) {
  return f + 4 <= body.size() && body[f] == CR && body[f + 1] == LF && body[f + 2] == CR && body[f + 3] == LF;
}

}  // namespace

UploadForm readForm(Body body) {
  UploadForm form;
  std::size_t s = 0;
  readField(body, 1, "\"descri\"", form.description, s);
  readField(body, s, "\"target\"", form.target, s);
  for (std::size_t b = s; b <= FieldLimit; ++b) {
    if (!holds(body, b, "filename=")) continue;
    form.hasFileName = valueEnd(body, b + 10, '"') > b + 10;
    break;
  }
  for (std::size_t f = s; f <= FieldLimit; ++f) {
    if (!emptyLine(body, f)) continue;
    form.start = (long long)(f + 4);
    break;
  }
  const long long last = (long long)body.size() - 1;
  for (long long g = last - 3; g >= 0 && g >= last - (long long)ClosingLineLimit; --g) {
    if (body[std::size_t(g)] != CR || body[std::size_t(g) + 1] != LF) continue;
    form.end = g - 1;
    form.endFound = true;
    break;
  }
  return form;
}

}  // namespace ql::upload
