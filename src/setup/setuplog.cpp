/*
 * Writes and reads back the installation log. SetupLog collects finished lines in three lists,
 * stamping each when it is added, and text() joins them in a fixed order that readSetupLog relies
 * on: component lines count only until the first marker line. Both directions share the file
 * marker, so a path written by fileLine is found again by its prefix.
 */
#include "setup/setuplog.h"

#include <cstdio>

#include "platform/textfile.h"

namespace ql::setup {

namespace {

constexpr std::string_view FileMarker = "*;file;";

// Trailing carriage returns go too, so a log with "\r\n" line ends reads the same.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.remove_suffix(1);
  return line;
}

// The rest of the line from its third blank-separated word on.
std::string_view fromThirdWord(std::string_view line) {
  // A run of blanks counts as one separator: "date time  a.so id" gives "a.so id". A line with
  // fewer than three words gives an empty view, which readSetupLog skips.
  for (int word = 0; word < 2; ++word) {
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {};
    line.remove_prefix(blank);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  return line;
}

}  // namespace

std::string logStamp(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char stamp[64];
  // tm counts months from 0 and years from 1900, hence the two corrections.
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return stamp;
}

std::string componentLine(std::time_t when, std::string_view fileName, std::string_view identifier) {
  std::string name(fileName);
  // Short names are padded to 30 characters so that the identifiers line up. A longer name is kept
  // whole, and the blank after it still separates the two.
  if (name.size() < 30) name.resize(30, ' ');
  return logStamp(when) + " " + name + " " + std::string(identifier);
}

std::string markerLine(std::time_t when, std::string_view marker) {
  return logStamp(when) + " " + std::string(marker);
}

std::string fileLine(std::time_t when, std::string_view relativePath) {
  return markerLine(when, std::string(FileMarker) + std::string(relativePath));
}

void SetupLog::component(std::string_view fileName, std::string_view identifier) {
  components_.push_back(componentLine(std::time(nullptr), fileName, identifier));
}

void SetupLog::association(std::string_view marker) {
  associations_.push_back(markerLine(std::time(nullptr), marker));
}

void SetupLog::file(std::string_view relativePath) {
  files_.push_back(fileLine(std::time(nullptr), relativePath));
}

std::string SetupLog::text() const {
  std::string out;
  // Components must come first, or the reader would drop them after the first marker. The
  // installer adds its file lines before the others, so the order of calls cannot be used here.
  for (const auto* part : {&components_, &associations_, &files_})
    for (const std::string& line : *part) out += line + "\n";
  return out;
}

// Saving changes nothing in the lists, so the log can be saved early and again later with more
// lines.
bool SetupLog::save(const std::filesystem::path& path) const { return replaceFile(path, text()); }

LogContents readSetupLog(std::string_view text) {
  LogContents out;
  bool components = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a final line end, `end` is npos and substr takes all that is left, so the last line
    // is read as well.
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string_view rest = fromThirdWord(line);
    if (rest.empty()) continue;
    if (rest.front() != '*') {
      // The name ends at the first blank, which drops the padding and the identifier. Past the
      // first marker, lines that are not markers are ignored.
      if (components) out.components.emplace_back(rest.substr(0, rest.find(' ')));
      continue;
    }
    components = false;  // the component lines end at the first marker
    // A path may hold blanks: the whole rest of the line is the path.
    if (rest.starts_with(FileMarker)) out.files.emplace_back(rest.substr(FileMarker.size()));
  }
  return out;
}

}  // namespace ql::setup
