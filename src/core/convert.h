// Text conversion helpers shared by every subsystem: reading numbers from
// texts with fixed limits, the general text of a double, the dump prefix,
// quotes, colours, control characters and fixed-width cells. The number
// readers report a bad text by setting the error flag only; the calling
// builtin writes the message.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace ql {

class Machine;

double StrToDbl(Machine& m, TextView text);
float StrToSng(Machine& m, TextView text);
int32_t StrToLng(Machine& m, TextView text);
int16_t StrToInt(Machine& m, TextView text);
// A double as C's %.15G writes it, with the machine's decimal separator.
Text DblText(double v, char16_t decimalSep = u'.');
// An integer in decimal digits, "-" for a negative value.
Text decimalText(long long v);
// The dump-line prefix: by NEST, nothing, "[00012] " or one dot per level.
Text NestPrefix(int nest, int depth);
Text Unquote(TextView text);
// A colour text &HRRGGBB to the window system's value red + 256*green + 65536*blue.
uint32_t HexToRGB(Machine& m, TextView text);
Text StripCtl(TextView text);
// Cuts text into slices of `width` (the last padded with blanks) into cells,
// which are all emptied first; at least one cell is written.
void SplitCells(TextView text, std::vector<Text>& cells, int width);

}  // namespace ql
