// The protocol file of a launcher run and the error report both launchers
// leave in "ERRORS.TXT". Texts arrive in UTF-8; a protocol may be written in
// Windows-1251 instead, for old tools.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace ql::launchers {

class Protocol {
 public:
  Protocol() = default;
  ~Protocol() { close(); }
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  // Opens the file for appending (created when missing); it takes over
  // from a file opened before. False when it cannot be opened.
  bool open(const std::string& name);
  void close();
  bool on() const { return file_ != nullptr; }
  void writeAnsi(bool ansi) { ansi_ = ansi; }

  // A line as it is.
  void line(std::string_view text);
  // A script or input line as read, led by its number of six digits.
  void numbered(std::string_view text);
  // The windowed launcher's text: every line of it led by a blank, long
  // lines in pieces of 79 characters, a line led by a blank after it.
  void scriptText(std::string_view text);
  // The console launcher's text: led by a blank and cut into pieces of 79
  // characters (line breaks count as characters), an empty line after it.
  void consoleText(std::string_view text);

 private:
  void put(std::string_view text);

  std::FILE* file_ = nullptr;
  bool ansi_ = false;
  uint32_t counter_ = 0;
};

// "<<<<<< date time WORD >>>…": the start and end lines of a run, with the
// date and time in the locale's short forms.
std::string stampLine(std::string_view word, int arrows);
inline std::string startLine() { return stampLine("Начало", 44); }
inline std::string endLine() { return stampLine("Завершение", 40); }

// Appends the five lines of a failure to "ERRORS.TXT" in the current
// folder; the window's description, and the file's path.
struct ErrorReport {
  std::string description;
  std::string file;
};
ErrorReport writeErrorReport(int32_t number, std::string_view text, std::string_view description);

}  // namespace ql::launchers
