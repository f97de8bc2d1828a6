// Lisp text conversions and case rules; see text.h.
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace ql {

// ---- UTF-8 ----

namespace {

struct Decoded {
  char32_t codePoint;
  size_t length;  // bytes taken: the sequence, or the maximal invalid subpart
  bool valid;
  bool cutByEnd = false;  // a sound beginning of a letter that the bytes end inside
};

// Decodes the sequence at `pos`. Overlong forms, surrogates and code points
// above U+10FFFF are rejected by narrowing the range of the second byte.
Decoded decodeUtf8At(std::string_view bytes, size_t pos) {
  const unsigned char lead = bytes[pos];
  if (lead < 0x80) return {lead, 1, true};
  int continuations;
  char32_t codePoint;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacementChar, 1, false};
  }
  size_t length = 1;
  for (; continuations > 0; --continuations, ++length) {
    if (pos + length >= bytes.size()) return {kReplacementChar, length, false, true};
    const unsigned char next = bytes[pos + length];
    if (next < low || next > high) return {kReplacementChar, length, false};
    low = 0x80;
    high = 0xBF;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return {codePoint, length, true};
}

void appendUtf16(Text& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out += static_cast<char16_t>(codePoint);
  } else {
    codePoint -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
    out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
  }
}

void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

Text fromUtf8(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    const Decoded d = decodeUtf8At(bytes, pos);
    appendUtf16(out, d.codePoint);
    pos += d.length;
  }
  return out;
}

std::string toUtf8(TextView text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      appendUtf8(out, kReplacementChar);
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
    const Decoded d = decodeUtf8At(bytes, pos);
    if (!d.valid) return false;
    pos += d.length;
  }
  return true;
}

// ---- Windows-1251 ----

namespace {

// Bytes 0x80-0xBF; 0xC0-0xFF are U+0410-U+044F. The one unassigned byte, 0x98,
// maps to the C1 control of the same value, as the system converter does.
constexpr std::array<char16_t, 64> kCp1251High = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
};

char16_t cp1251Char(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xC0) return kCp1251High[byte - 0x80];
  return static_cast<char16_t>(0x0410 + (byte - 0xC0));
}

// One character per byte, through a code page's map.
Text fromSingleByte(std::string_view bytes, char16_t (*map)(unsigned char)) {
  Text out;
  out.reserve(bytes.size());
  for (const char b : bytes) out += map(static_cast<unsigned char>(b));
  return out;
}

}  // namespace

Text fromCp1251(std::string_view bytes) { return fromSingleByte(bytes, cp1251Char); }

std::string toCp1251(TextView text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c >= 0x0410 && c <= 0x044F) {
      out += char(0xC0 + (c - 0x0410));
    } else {
      const auto* at = std::find(kCp1251High.begin(), kCp1251High.end(), c);
      out += at == kCp1251High.end() ? '?' : char(0x80 + (at - kCp1251High.begin()));
    }
  }
  return out;
}

// ---- CP866 ----

namespace {

// Bytes 0xB0-0xDF (box drawing) and 0xF0-0xFF; the letters are computed.
constexpr std::array<char16_t, 48> kCp866Boxes = {
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
};
constexpr std::array<char16_t, 16> kCp866Tail = {
    u'\u0401', u'\u0451', u'\u0404', u'\u0454', u'\u0407', u'\u0457', u'\u040E', u'\u045E',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u2116', u'\u00A4', u'\u25A0', u'\u00A0',
};

char16_t cp866Char(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xB0) return static_cast<char16_t>(0x0410 + (byte - 0x80));
  if (byte < 0xE0) return kCp866Boxes[byte - 0xB0];
  if (byte < 0xF0) return static_cast<char16_t>(0x0440 + (byte - 0xE0));
  return kCp866Tail[byte - 0xF0];
}

}  // namespace

Text fromCp866(std::string_view bytes) { return fromSingleByte(bytes, cp866Char); }

Text decodeTextFile(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  return isValidUtf8(bytes) ? fromUtf8(bytes) : fromCp1251(bytes);
}

// ---- bytes that stand for characters ----

namespace {

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The bytes of a letter cut by the start: up to three continuation bytes.
std::size_t cutHead(std::string_view bytes) {
  std::size_t n = 0;
  while (n < 3 && n < bytes.size() && isContinuation(bytes[n])) ++n;
  return n;
}

// Whether the bytes read as UTF-8: whole letters of two bytes or more
// outnumber the bytes that belong to no letter (the cut letters at the
// ends set aside). Old Windows-1251 text can hold a few byte pairs that are
// UTF-8 letters ("СЁ", "Т»"), never many; and bytes without one whole
// letter ("м" alone is a cut lead byte) are Windows-1251.
bool readsAsUtf8(std::string_view bytes, std::size_t head) {
  std::size_t letters = 0, foreign = 0;
  for (std::size_t pos = head; pos < bytes.size();) {
    const Decoded d = decodeUtf8At(bytes, pos);
    if (d.valid || d.cutByEnd) {
      if (d.valid && d.length > 1) ++letters;
      pos += d.length;
    } else {
      ++foreign;
      ++pos;
    }
  }
  return letters > foreign;
}

}  // namespace

ByteChars::ByteChars(std::string_view bytes)
    : bytes_(bytes), head_(cutHead(bytes)), utf8_(readsAsUtf8(bytes, head_)) {}

bool ByteChars::next(ByteChar& c) {
  if (at_ >= bytes_.size()) return false;
  const auto byte = static_cast<unsigned char>(bytes_[at_]);
  c = {cp1251Char(byte), 1};
  if (utf8_ && at_ < head_) {
    c = {CutLetter, head_};
  } else if (utf8_) {
    const Decoded d = decodeUtf8At(bytes_, at_);
    if (d.valid) c = {d.codePoint, d.length};
    else if (d.cutByEnd) c = {CutLetter, d.length};
  }
  at_ += c.length;
  return true;
}

Text bytesToText(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  ByteChars chars(bytes);
  for (ByteChar c; chars.next(c);)
    if (c.code != ByteChars::CutLetter) appendUtf16(out, c.code);
  return out;
}

std::size_t utf8Cut(std::string_view bytes, std::size_t n) {
  if (n >= bytes.size()) return bytes.size();
  while (n > 0 && isContinuation(bytes[n])) --n;
  return n;
}

// ---- ASCII ----

Text ascii(std::string_view bytes) {
  Text out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    out[i] = byte < 0x80 ? char16_t(byte) : kReplacementChar;
  }
  return out;
}

std::string narrowAscii(TextView text) {
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return out;
}

// ---- Case mapping ----

namespace {

// Every unit that changes case lies below U+0500.
constexpr char16_t kCaseLimit = 0x0500;

struct CaseTables {
  std::array<char16_t, kCaseLimit> upper{};
  std::array<char16_t, kCaseLimit> lower{};

  constexpr void pair(char16_t up, char16_t low) {
    upper[low] = up;
    lower[up] = low;
  }
  // Capitals first..last whose small letters start at firstLow.
  constexpr void shifted(char16_t first, char16_t last, char16_t firstLow) {
    for (char16_t c = first; c <= last; ++c) pair(c, firstLow + (c - first));
  }
  // Capital, small, capital, small... from first to last.
  constexpr void alternating(char16_t first, char16_t last) {
    for (char16_t c = first; c < last; c += 2) pair(c, c + 1);
  }
};

// Unicode's simple case mappings of the blocks text.h names.
constexpr CaseTables makeCaseTables() {
  CaseTables t;
  for (char16_t c = 0; c < kCaseLimit; ++c) t.upper[c] = t.lower[c] = c;

  t.shifted(u'A', u'Z', u'a');

  // Latin-1 Supplement and Latin Extended-A.
  t.shifted(0x00C0, 0x00D6, 0x00E0);
  t.shifted(0x00D8, 0x00DE, 0x00F8);
  t.alternating(0x0100, 0x012F);
  t.alternating(0x0132, 0x0137);
  t.alternating(0x0139, 0x0148);
  t.alternating(0x014A, 0x0177);
  t.pair(0x0178, 0x00FF);
  t.alternating(0x0179, 0x017E);
  t.lower[0x0130] = u'i';
  t.upper[0x0131] = u'I';
  t.upper[0x017F] = u'S';
  t.upper[0x00B5] = 0x039C;

  // Greek.
  t.alternating(0x0370, 0x0373);
  t.pair(0x0376, 0x0377);
  t.shifted(0x03FD, 0x03FF, 0x037B);
  t.pair(0x037F, 0x03F3);
  t.pair(0x0386, 0x03AC);
  t.shifted(0x0388, 0x038A, 0x03AD);
  t.pair(0x038C, 0x03CC);
  t.shifted(0x038E, 0x038F, 0x03CD);
  t.shifted(0x0391, 0x03A1, 0x03B1);
  t.shifted(0x03A3, 0x03AB, 0x03C3);
  t.pair(0x03CF, 0x03D7);
  t.alternating(0x03D8, 0x03EF);
  t.pair(0x03F7, 0x03F8);
  t.pair(0x03F9, 0x03F2);
  t.pair(0x03FA, 0x03FB);
  t.upper[0x03C2] = 0x03A3;  // final sigma
  t.upper[0x03D0] = 0x0392;  // symbol variants map to their letters
  t.upper[0x03D1] = 0x0398;
  t.upper[0x03D5] = 0x03A6;
  t.upper[0x03D6] = 0x03A0;
  t.upper[0x03F0] = 0x039A;
  t.upper[0x03F1] = 0x03A1;
  t.upper[0x03F5] = 0x0395;
  t.lower[0x03F4] = 0x03B8;

  // Cyrillic.
  t.shifted(0x0400, 0x040F, 0x0450);
  t.shifted(0x0410, 0x042F, 0x0430);
  t.alternating(0x0460, 0x0481);
  t.alternating(0x048A, 0x04BF);
  t.pair(0x04C0, 0x04CF);
  t.alternating(0x04C1, 0x04CE);
  t.alternating(0x04D0, 0x04FF);
  return t;
}

constexpr CaseTables kCase = makeCaseTables();

inline char16_t upperOf(char16_t c) { return c < kCaseLimit ? kCase.upper[c] : c; }
inline char16_t lowerOf(char16_t c) { return c < kCaseLimit ? kCase.lower[c] : c; }

template <char16_t (*map)(char16_t)>
Text mapped(TextView text) {
  Text out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = map(text[i]);
  return out;
}

}  // namespace

char16_t toUpperChar(char16_t c) { return upperOf(c); }
char16_t toLowerChar(char16_t c) { return lowerOf(c); }
Text toUpper(TextView text) { return mapped<upperOf>(text); }
Text toLower(TextView text) { return mapped<lowerOf>(text); }

bool equalsIgnoreCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && upperOf(a[i]) != upperOf(b[i])) return false;
  return true;
}

// FNV-1a over the upper-cased units.
size_t hashIgnoreCase(TextView text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char16_t c : text) {
    hash ^= upperOf(c);
    hash *= 1099511628211ull;
  }
  return static_cast<size_t>(hash);
}

bool isKeyboardLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= u'А' && c <= u'я');  // U+0410-U+044F: А-Я and а-я, without Ё
}

}  // namespace ql
