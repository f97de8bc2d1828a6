/*
 * Appends launcher texts to a log file and failures to a separate error file. The public writers
 * lay out their lines and hand them to put(), which does nothing without an open file, converts to
 * Windows-1251 when asked, and flushes. The layout works on UTF-8, before that conversion, so
 * pieces are counted in characters in both encodings.
 */
#include "launchers/protocol.h"

#include <ctime>
#include <filesystem>

#include "launchers/statements.h"
#include "platform/text.h"

namespace ql::launchers {

namespace {
constexpr std::size_t PieceWidth = 79;
}

bool Protocol::open(const std::string& name) {
  // The new file is opened before the old one is closed, so a failed open leaves the old protocol
  // running.
  std::FILE* file = std::fopen(name.c_str(), "a");
  if (!file) return false;
  close();
  file_ = file;
  return true;
}

void Protocol::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Protocol::put(std::string_view text) {
  if (!file_) return;
  if (ansi_) {
    const std::string bytes = toCp1251(fromUtf8(text));
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
  } else {
    std::fwrite(text.data(), 1, text.size(), file_);
  }
  std::fflush(file_);
}

void Protocol::line(std::string_view text) {
  std::string out(text);
  put(out += '\n');
}

void Protocol::numbered(std::string_view text) {
  char number[16];
  // Six digits are the minimum width: the largest counter takes ten, which still fits with blank
  // and terminator.
  std::snprintf(number, sizeof number, "%06u ", ++counter_);
  line(number + std::string(text));
}

void Protocol::scriptText(std::string_view text) {
  std::string out;
  // The two added line feeds yield one empty line at the end: "x" is written as " x" and a line of
  // one blank.
  for (const std::string& l : splitLines(std::string(text) + "\n\n")) {
    const std::vector<std::string> parts = pieces(l, PieceWidth);
    if (parts.empty()) out += " \n";
    for (const std::string& p : parts) out += " " + p + "\n";
  }
  put(out);
}

void Protocol::consoleText(std::string_view text) {
  std::string out;
  const std::vector<std::string> parts = pieces(text, PieceWidth);
  if (parts.empty()) out += " \n";
  for (const std::string& p : parts) out += " " + p + "\n";
  put(out += "\n");
}

std::string stampLine(std::string_view word, int arrows) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[64], time[64];
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%X", &local);
  return "<<<<<< " + std::string(date) + " " + time + " " + std::string(word) + " " + std::string(std::size_t(arrows), '>');
}

ErrorReport writeErrorReport(int32_t number, std::string_view text, std::string_view description) {
  std::error_code ignored;
  // If the current folder cannot be found, the path is empty and the plain relative name remains.
  const std::filesystem::path file = std::filesystem::current_path(ignored) / "ERRORS.TXT";
  if (std::FILE* f = std::fopen(file.c_str(), "a")) {
    const std::string lines = "\n" + std::to_string(number) + "\n" + std::string(text) + "\n" +
                              std::string(description) + "\n\n";
    std::fwrite(lines.data(), 1, lines.size(), f);
    std::fclose(f);
  }
  return {"Код: " + std::to_string(number) + "\nОписание: " + std::string(text), file.string()};
}

}  // namespace ql::launchers
