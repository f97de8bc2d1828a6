// The dialog program generator: one PROG form that destroys an earlier
// dialog of the same name, creates the dialog and its controls with the
// run-time dialog builtins, runs the dialog's prologue, defines and attaches
// the handlers and shows the dialog.
#pragma once

#include "core/host.h"
#include "designer/model.h"

namespace ql::design {

// The program's text for the design.
Text dialogProgram(const Model& model);
// The Generate command: asks before replacing a file, reports the outcome.
void GenerateDialogProgram(const Model& model, Host& host, TextView path);

}  // namespace ql::design
