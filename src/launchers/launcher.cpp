/*
 * Holds the steps the launchers share: reading options, wording failures and ending a run with an
 * error report. Both report functions release the server and return the failure exit code, so a
 * caller can return their result directly.
 */
#include "launchers/launcher.h"

#include "launchers/statements.h"

namespace ql::launchers {

std::vector<std::string> errorWindowLines(const std::string& description, const std::string& errorFile) {
  return {"Извините, ошибка!", description, "Пожалуйста, передайте разработчику содержание файла:", errorFile};
}

std::string tooManyWordsText() {
  return "В командной строке больше " + std::to_string(MaxWords) + " слов";
}

bool scanOptions(const std::vector<std::string>& words, Protocol& protocol, int32_t& timeLimit,
                 LauncherWindows& windows, const OptionScan& scan) {
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string word = lowerWord(words[k]);
    const bool last = k + 1 == words.size();
    if ((word == "-o" || word == "-t") && last)
      windows.box("Ключ " + scan.quote + word + scan.quote + " стоит в конце строки");
    if (word == "-o" && !last) {
      if (!protocol.open(words[k + 1])) {
        windows.box("Не удается открыть файл протокола " + words[k + 1]);
        return false;
      }
      scan.opened();
    }
    // The value is not skipped: in "-t 500 -s" the loop next meets "500" as a word of its own and
    // hands it to scan.other.
    if (word == "-t" && !last) timeLimit = timeLimitOf(words[k + 1]);
    scan.other(word);
  }
  return true;
}

std::string serverFailureText(const automation::CallFailure& failure) {
  return "Не удается создать объект " + std::string(LispClass) + ":\nОшибка " + std::to_string(failure.number) +
         "\n" + failure.description;
}

int reportLauncherError(LauncherWindows& windows, LispServer& server, int32_t number, const std::string& text,
                        const std::string& description) {
  // The report is written before the window opens, because closing that window may end the
  // program.
  const ErrorReport report = writeErrorReport(number, text, description);
  windows.errorWindow(report.description, report.file);
  server.release();
  return RunFailed;
}

int reportCallFailure(LauncherWindows& windows, LispServer& server) {
  // The failure and the last response are fetched while the server is still held;
  // reportLauncherError lets it go.
  const automation::CallFailure failure = server.failure();
  return reportLauncherError(windows, server, failure.number, failure.description, server.responseForReport());
}

}  // namespace ql::launchers
