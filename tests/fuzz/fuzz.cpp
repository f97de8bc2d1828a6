/*
 * Gives the fuzz targets a temporary folder to work in, input decoded as text, and a machine with
 * a short time limit. The folder is made on the first call that needs it, and the process's
 * environment and current directory are then pointed at it. Writing a scratch file or making a
 * machine goes through that same step, so either may come first.
 */
#include "fuzz.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <unistd.h>

namespace ql::fuzz {

namespace fs = std::filesystem;

const fs::path& scratchFolder() {
  static const fs::path folder = [] {
    // mkdtemp writes the final name over the six X's, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "quillane-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    fs::path f = pattern;
    ::setenv("QUILLANE_HOME", f.c_str(), 1);
    ::setenv("QUILLANE_INI", (f / "quillane.ini").c_str(), 1);
    ::setenv("QUILLANE_REGISTRY", (f / "registry.db").c_str(), 1);
    fs::current_path(f);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratchFolder(), ignored);
    });
    return f;
  }();
  return folder;
}

bool outsideWorld(TextView name) {
  static const std::set<TextView> names = {
      u"EXIT", u"RESTART", u"SLEEP*", u"READ", u"ASK", u"INPUT", u"RDS", u"WRS", u"WRITEIMAGE",
      u"DUMP*", u"LOG*", u"BLODUMP*", u"FILOPEN", u"FILPUTLINE", u"FILPUTBLO", u"LOADLIBRARY",
      u"CALLAPI", u"FREELIBRARY", u"SYSCOPY", u"SYSCHDIR", u"SYSEXEC", u"SYSMKDIR", u"SYSERASE",
      u"SYSRMDIR", u"SYSRENAME", u"SYSSETATTR", u"SYSSHELL", u"SYSTMPFILE", u"SYSGETOPENNAME",
      u"SYSGETSAVENAME", u"SYSGETCOLOR", u"SYSGETFONT", u"GRWSAVEPIC", u"GRWLOADPIC", u"GRWPRINT"};
  // The set matches whole names, the two prefixes any name that begins with them.
  return names.contains(name) || name.starts_with(u"REG") || name.starts_with(u"COM");
}

Text textOf(const uint8_t* data, size_t size) { return decodeTextFile(bytesOf(data, size)); }

fs::path scratchFile(std::string_view bytes, const char* name) {
  fs::path path = scratchFolder() / name;
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a caller opens the path; a later call with the same name replaces them.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

std::unique_ptr<Machine> sandboxedMachine(Machine::NameFilter omits) {
  // Called for its effects: the environment and current directory must be set before the machine
  // is constructed.
  scratchFolder();
  auto m = std::make_unique<Machine>(omits);
  // Short: inputs that loop until the limit would otherwise take most of
  // the fuzzing time, and their first passes give the coverage.
  m->settings.tInt = 100;
  return m;
}

}  // namespace ql::fuzz
