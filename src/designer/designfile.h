// The design file (.dlg): one " ; "-separated record per line for the dialog
// and each control, then the event-code blocks between "-1 ; owner" and
// "-2 ; ". Written whole through a temporary file; read with any line break.
#pragma once

#include <optional>

#include "core/host.h"
#include "designer/model.h"

namespace ql::design {

// The file's text for the design.
Text designText(const Model& model);
// Replaces the design by the one in the text: unloads the controls, resets
// the table, the counters and the object list, and rebuilds them.
void applyDesignText(Model& model, TextView text);

// The 1-based line at which the text stops being a design the reader can
// take (the line after the last when it holds no dialog record); nothing
// for a sound design.
std::optional<size_t> damagedLine(TextView text);

// The Save command: asks before replacing a file, reports the outcome.
void WriteDesignFile(const Model& model, Host& host, TextView path);
// The Open command: asks before discarding placed controls; a file that
// cannot be read or is no sound design leaves the design as it was.
void ReadDesignFile(Model& model, Host& host, TextView path);

// The question before a file is replaced; false when the user declines.
bool mayReplace(Host& host, TextView path);
// Writes a whole text file or reports that it could not.
bool writeOrReport(Host& host, TextView path, TextView text);

}  // namespace ql::design
