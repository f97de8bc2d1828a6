// A built program's payload, shared by the executable builder and the
// runtime stub: the fields of the program, their text (fields separated by
// "|", "\" and "|" escaped inside a field), the scramble over its UTF-8
// bytes, and the trailer after the stub's own bytes: the stub's length as
// a little-endian 32-bit number and the magic "QUILLANE".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/text.h"

namespace ql {

// The ten table sizes and limits a program takes, in payload order.
constexpr std::size_t ExeParameterCount = 10;
extern const std::array<const char16_t*, ExeParameterCount> ExeParameterKeys;  // "szOst=" ...

struct ExeProgram {
  Text caption;                                    // mCap
  std::array<Text, ExeParameterCount> parameters;  // the values, as typed
  bool showWindow = false;                         // fStart
  bool reportEnd = false;                          // fTerm
  std::vector<Text> definitions;                   // evaluated in turn
  Text start;                                      // the start expression
};

// The payload text and back; nothing for a text that holds no program.
Text payloadText(const ExeProgram& p);
std::optional<ExeProgram> parsePayload(TextView text);

// XORs bytes 2.. with the table from entry key on, stepping and wrapping
// 512 to 1; the first byte (the key) stays, so it undoes itself.
void scramble(std::string& bytes);

// What follows the stub's bytes in a built program: the key, the
// scrambled payload and the trailer. key is 1 to 255.
std::string exeTail(const ExeProgram& p, uint8_t key, int32_t stubLength);

// The program a built file carries; nothing without the magic, with a
// stub length beyond the file, or with an empty or unreadable payload.
std::optional<ExeProgram> readExeProgram(std::span<const uint8_t> file);

}  // namespace ql
