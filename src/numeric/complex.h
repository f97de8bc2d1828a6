// Complex numbers held as text: "#C(", the real part, a blank, the imaginary
// part and ")", each part an integer, rational or float text. The four
// operations take any two number texts (a real one is its own real part with
// imaginary part 0). While every part is exact they compute exactly and an
// imaginary part of 0 leaves the real part alone ("#C(1/1 2)" keeps its
// unreduced part); once a float part takes part they compute in doubles and
// the result always keeps the complex form ("#C(2.5 0)").
#pragma once

#include "numeric/bigtext.h"

namespace ql {

class Machine;

// The two part texts of a complex text; any other text is itself and "0".
void cxSplit(TextView text, Text& re, Text& im);
// True when the text is a real number text or a complex text whose parts
// are number texts (a COMPLEX atom can be made from any two atoms).
bool cxIsNumber(Machine& m, TextView text);
// The parts of a number text as doubles: a rational part by its value, any
// other by its leading number. False when a part is not a number text.
bool cxValues(Machine& m, TextView text, double& re, double& im);

// x op y into `out`. NotDigits when a part is not a number text; Overflow for
// a result beyond the digit cap or the double range, and for a division by a
// complex zero in doubles (an exact one gives 0).
BigStatus cxAdd(Machine& m, TextView x, TextView y, Text& out);
BigStatus cxSub(Machine& m, TextView x, TextView y, Text& out);
BigStatus cxMul(Machine& m, TextView x, TextView y, Text& out);
BigStatus cxDiv(Machine& m, TextView x, TextView y, Text& out);

// The argument (phase) of re + i*im, from -pi to pi, with pi carried to 15
// significant digits.
double cxArg(double re, double im);

}  // namespace ql
