// The installation log "setup.log" of tellisk and morrick. Each line begins
// with the date and time ("mm-dd-yyyy hh:mm:ss"); its third blank-separated
// word is a component's file name (followed by the identifier it was
// registered under) or a marker beginning with "*": the associations
// "*;lsp;Quillane.1", "*;li;Quillane.2" and "*;file;<path>" for every file
// the installer copied, its path taken relative to the installation folder.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ql::setup {

// "mm-dd-yyyy hh:mm:ss" of the local time `when`.
std::string logStamp(std::time_t when);

// The lines, without their line end.
std::string componentLine(std::time_t when, std::string_view fileName, std::string_view identifier);
std::string markerLine(std::time_t when, std::string_view marker);
std::string fileLine(std::time_t when, std::string_view relativePath);

// The log being written by one installer run: component lines, association
// lines and file lines are kept apart and saved in that order.
class SetupLog {
 public:
  void component(std::string_view fileName, std::string_view identifier);
  void association(std::string_view marker);
  void file(std::string_view relativePath);
  // Writes the whole log anew ("\n" line ends); false when it cannot.
  bool save(const std::filesystem::path& path) const;
  std::string text() const;

 private:
  std::vector<std::string> components_, associations_, files_;
};

// What morrick reads of a log: the component names before the first
// association line, and the paths of the file lines.
struct LogContents {
  std::vector<std::string> components;
  std::vector<std::string> files;
};
LogContents readSetupLog(std::string_view text);

}  // namespace ql::setup
