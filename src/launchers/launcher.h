// What a launcher shows: its boxes and the fatal-error window, behind a
// small interface so that the run logic is driven the same way by the
// programs and by tests. Also the error report that ends a failed run.
#pragma once

#include <cstdint>
#include <string>

#include "launchers/lispserver.h"

namespace ql::launchers {

class LauncherWindows {
 public:
  virtual ~LauncherWindows() = default;
  // A message box with one OK button.
  virtual void box(const std::string& text) = 0;
  // The fatal-error window; it returns only when closed otherwise than by
  // its "Закрыть" (which ends the program).
  virtual void errorWindow(const std::string& description, const std::string& errorFile) = 0;
};

// Exit codes: a run that ends as the launchers say, and one that could
// not start or ended in the error report.
constexpr int RunEnded = 0, RunFailed = 1;

// Texts of the failures before the engine object exists.
std::string tooManyWordsText();
std::string protocolFailureText(const std::string& name);
std::string serverFailureText(const automation::CallFailure& failure);

// Appends the report to "ERRORS.TXT", shows the error window, lets the
// server go; the exit code.
int reportLauncherError(LauncherWindows& windows, LispServer& server, int32_t number, const std::string& text,
                        const std::string& description);
// The same for the failed call the server keeps, with its last response.
int reportCallFailure(LauncherWindows& windows, LispServer& server);

}  // namespace ql::launchers
