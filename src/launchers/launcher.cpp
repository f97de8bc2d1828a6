#include "launchers/launcher.h"

#include "launchers/protocol.h"
#include "launchers/statements.h"

namespace ql::launchers {

std::string tooManyWordsText() {
  return "В командной строке больше " + std::to_string(MaxWords) + " слов";
}

std::string protocolFailureText(const std::string& name) { return "Не удается открыть файл протокола " + name; }

std::string serverFailureText(const automation::CallFailure& failure) {
  return "Не удается создать объект " + std::string(LispClass) + ":\nОшибка " + std::to_string(failure.number) +
         "\n" + failure.description;
}

int reportLauncherError(LauncherWindows& windows, LispServer& server, int32_t number, const std::string& text,
                        const std::string& description) {
  const ErrorReport report = writeErrorReport(number, text, description);
  windows.errorWindow(report.description, report.file);
  server.release();
  return RunFailed;
}

int reportCallFailure(LauncherWindows& windows, LispServer& server) {
  const automation::CallFailure failure = server.failure();
  return reportLauncherError(windows, server, failure.number, failure.description, server.responseForReport());
}

}  // namespace ql::launchers
