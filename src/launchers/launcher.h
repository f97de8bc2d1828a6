// What a launcher shows: its boxes and the fatal-error window, behind a
// small interface so that the run logic is driven the same way by the
// programs and by tests. Also the error report that ends a failed run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launchers/lispserver.h"
#include "launchers/protocol.h"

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

// The error window's texts, line by line, for a launcher without windows.
std::vector<std::string> errorWindowLines(const std::string& description, const std::string& errorFile);

// Exit codes: a run that ends as the launchers say, and one that could
// not start or ended in the error report.
constexpr int RunEnded = 0, RunFailed = 1;

// The options both launchers know, in every word, whatever its letter
// case: "-o NAME" opens the protocol (then `opened` runs), "-t MS" sets the
// time limit; as the last word each only shows its box ("Ключ -o …", with
// the option in `quote`s). `other` sees every word in lower case. False
// when a protocol cannot be opened (its box shown).
struct OptionScan {
  std::string quote;
  std::function<void()> opened = [] {};
  std::function<void(const std::string& word)> other;
};
bool scanOptions(const std::vector<std::string>& words, Protocol& protocol, int32_t& timeLimit,
                 LauncherWindows& windows, const OptionScan& scan);

// Texts of the failures before the engine object exists.
std::string tooManyWordsText();
std::string serverFailureText(const automation::CallFailure& failure);

// Appends the report to "ERRORS.TXT", shows the error window, lets the
// server go; the exit code.
int reportLauncherError(LauncherWindows& windows, LispServer& server, int32_t number, const std::string& text,
                        const std::string& description);
// The same for the failed call the server keeps, with its last response.
int reportCallFailure(LauncherWindows& windows, LispServer& server);

}  // namespace ql::launchers
