// Floating-point values and texts of number atoms: the double of an
// integer, rational or float text, the printed text of a FLOAT, and the
// text a builtin interns for a computed double.
#pragma once

#include "platform/text.h"

namespace ql {

class Machine;

// The double value of an integer, rational ("n/d") or float text.
double RatStrToDbl(Machine& m, TextView text);
// The printed text of a float: "5" gives "5.0", "1E+20" gives "1E+20.0";
// a rational text gives the general text of its value.
Text Num2FloStr(Machine& m, TextView text);
// The text a builtin makes a FLOAT result from: the general text form with
// "." as separator and ".0" appended when it has no ".", "E" or "D".
Text floatResultText(double v);

}  // namespace ql
