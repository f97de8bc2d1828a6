/*
 * Builds the text of a MIME package and of a desktop entry, writes both below a prefix's share
 * folder and then runs two cache tools over the folders written to. RegisterFileAssoc drives it:
 * it refuses a prefix with a line break before touching the disk, stops at the first write that
 * fails, and reaches the cache tools only once both files are in place.
 */
#include "setup/fileassoc.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/failures.h"
#include "platform/textfile.h"

extern char** environ;

namespace fs = std::filesystem;

namespace ql::setup {

namespace {

// The package names both types, so writing it for either leaves it whole.
std::string mimePackage() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const FileAssoc* assoc : {&LspAssoc(), &LiAssoc()})
    xml += "  <mime-type type=\"" + mimeType(*assoc) + "\">\n    <comment>" + assoc->description +
           "</comment>\n    <glob pattern=\"*." + assoc->extension + "\"/>\n  </mime-type>\n";
  return xml + "</mime-info>\n";
}

std::string desktopEntry(const FileAssoc& assoc, const fs::path& prefix) {
  const fs::path icon = prefix / "share/quillane/icons" / (assoc.program + ".png");
  return "[Desktop Entry]\nType=Application\nName=" + assoc.description + "\nMimeType=" + mimeType(assoc) +
         ";\nIcon=" + icon.string() + "\nExec=" + quotedExecPath((prefix / "bin" / assoc.program).string()) +
         " %f\nNoDisplay=true\n";
}

// Writes a file, making its folder; 0 or the failure number.
int32_t writeFile(const fs::path& file, const std::string& text) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return failureNumber(error.value(), file);
  // replaceFile answers only true or false, so errno is cleared first: a value left by an earlier
  // call would otherwise pass for the reason. EIO stands in when a failure sets no errno.
  errno = 0;
  if (replaceFile(file, text)) return 0;
  return failureNumber(errno ? errno : EIO, file);
}

// Runs a cache tool when the system has it, quietly: its outcome changes
// nothing.
void refresh(const char* tool, const fs::path& folder) {
  std::string program(tool), argument = folder.string();
  // posix_spawnp wants writable argument strings, so argv points into the two local copies, which
  // must live until the call returns.
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  // Descriptor 1 has to be on /dev/null before 2 is made its copy; the other way round, the tool's
  // errors would go to our standard output.
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  pid_t pid = 0;
  // Waiting reaps the child and lets one tool finish before the next starts. A tool that cannot be
  // started is passed over.
  if (posix_spawnp(&pid, tool, &quiet, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&quiet);
}

}  // namespace

const FileAssoc& LspAssoc() {
  static const FileAssoc a{"lsp", "Quillane.1", "Quillane-Application", "ostrane", "quillane-1.desktop"};
  return a;
}

const FileAssoc& LiAssoc() {
  static const FileAssoc a{"li", "Quillane.2", "Quillane-Script", "drovel", "quillane-2.desktop"};
  return a;
}

std::string mimeType(const FileAssoc& assoc) { return "text/x-quillane-" + assoc.extension; }

std::string quotedExecPath(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The second pass runs over the result of the first, so the escapes added there are doubled too.
  // The path /a$b% becomes "/a\$b%" and then "/a\\$b%%"; a single backslash in the path ends up as
  // four.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    if (c == '%') escaped += '%';
    escaped += c;
  }
  return escaped;
}

int32_t RegisterFileAssoc(const FileAssoc& assoc, const fs::path& prefix) {
  // A desktop entry is read line by line, so a break inside the path would cut the Icon or Exec
  // value short and start a new line of its own.
  if (prefix.string().find_first_of("\r\n") != std::string::npos) return Failure::BadFileName;
  const fs::path share = prefix / "share";
  if (int32_t failure = writeFile(share / "mime/packages/quillane.xml", mimePackage())) return failure;
  if (int32_t failure = writeFile(share / "applications" / assoc.entry, desktopEntry(assoc, prefix))) return failure;
  refresh("update-mime-database", share / "mime");
  refresh("update-desktop-database", share / "applications");
  return 0;
}

}  // namespace ql::setup
