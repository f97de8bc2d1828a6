// Lisp text and its conversions.
// Lisp text is UTF-16 in memory; everything outside (files, pipes, paths, the
// console) is UTF-8, and old text files may be Windows-1251. Each conversion has
// exactly one home here, as do the locale-free case rules that the reader, the
// printer and the case-blind object list share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ql {

using Text = std::u16string;
using TextView = std::u16string_view;

inline constexpr char16_t kReplacementChar = u'\uFFFD';

// UTF-8 <-> UTF-16. Each maximal invalid UTF-8 subsequence becomes one U+FFFD;
// a lone surrogate becomes U+FFFD on the way out.
Text fromUtf8(std::string_view bytes);
std::string toUtf8(TextView text);
bool isValidUtf8(std::string_view bytes);

// Windows-1251, all 256 bytes; a character it has no byte for goes out as "?".
Text fromCp1251(std::string_view bytes);
std::string toCp1251(TextView text);
// The DOS Cyrillic code page 866, all 256 bytes.
Text fromCp866(std::string_view bytes);
// A text file's contents: a UTF-8 byte-order mark is dropped; valid UTF-8 is
// read as UTF-8, anything else as Windows-1251.
Text decodeTextFile(std::string_view bytes);

// Bytes that stand for characters: a BLOB's field, a block of a file. They
// are UTF-8, as the system writes them, unless most of their bytes above
// 0x7F belong to no UTF-8 letter: such bytes are old Windows-1251 data, one
// character per byte. In UTF-8 bytes a letter cut by the start or the end
// is no character, and a byte of no letter is its Windows-1251 character.
struct ByteChar {
  char32_t code;       // the character, or ByteChars::CutLetter
  std::size_t length;  // the bytes it takes, 1 to 4
};
class ByteChars {
 public:
  static constexpr char32_t CutLetter = 0xFFFFFFFF;
  explicit ByteChars(std::string_view bytes);
  // The next character; false after the last.
  bool next(ByteChar& c);

 private:
  std::string_view bytes_;
  std::size_t head_;  // the bytes of a letter cut by the start
  bool utf8_;
  std::size_t at_ = 0;
};
// The text of such bytes; a cut letter is dropped.
Text bytesToText(std::string_view bytes);
// The longest part of UTF-8 text of at most n bytes that ends between letters.
std::size_t utf8Cut(std::string_view bytes, std::size_t n);

// ASCII only, for literals and number texts: a byte above 0x7F widens to U+FFFD,
// a unit above 0x7F narrows to '?'.
Text ascii(std::string_view bytes);
std::string narrowAscii(TextView text);

// Simple one-to-one case mapping of ASCII, Latin-1 Supplement, Latin Extended-A,
// Greek and Cyrillic (U+0400-U+04FF); every other unit maps to itself.
char16_t toUpperChar(char16_t c);
char16_t toLowerChar(char16_t c);
Text toUpper(TextView text);
Text toLower(TextView text);

// Case-blind comparison: equal when the upper-cased units are equal.
// hashIgnoreCase agrees with it and does not allocate.
bool equalsIgnoreCase(TextView a, TextView b);
size_t hashIgnoreCase(TextView text);

// The 26 Latin and 32 Cyrillic letters of the keyboard rows, either case
// (Ё and ё are not among them).
bool isKeyboardLetter(char16_t c);
inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace ql
