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

}  // namespace ql
