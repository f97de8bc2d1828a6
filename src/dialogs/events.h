// Control events: each finds its dialog by the form, its control slot by
// the Tag, brings the control atom's TEXT or VALUE up to date in place and
// evaluates (fn) or (fn k) for the handler bound with DLGSETEVENT. An error
// of the handler stays set for whoever pumped.
#pragma once

#include "core/machine.h"

namespace ql {

class DialogForm;

// Routes the form's signals to the machine's handlers.
void connectEvents(Machine& m, DialogForm* form);

// The text a box will show after a key: Backspace drops the last character
// of a text longer than one; any other key appends its character at the end.
Text predictedText(TextView text, int code);

}  // namespace ql
