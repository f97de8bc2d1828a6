// The dialog program generator: one PROG form that destroys an earlier
// dialog of the same name, creates the dialog and its controls with the
// run-time dialog builtins, runs the dialog's prologue, defines and attaches
// the handlers and shows the dialog.
#pragma once

#include <vector>

#include "core/host.h"
#include "designer/model.h"

namespace ql::design {

// The program's text for the design. A handler entry without a name after
// its DEFUN is left out, and a line saying which and why goes to leftOut.
Text dialogProgram(const Model& model, std::vector<Text>* leftOut = nullptr);
// The Generate command: asks before replacing a file, reports the handlers
// left out and the outcome.
void GenerateDialogProgram(const Model& model, Host& host, TextView path);

}  // namespace ql::design
