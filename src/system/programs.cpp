// Program starts: SYSSHELL opens a document through the host and returns;
// SYSEXEC finds a program (a path as written, else in the home folder,
// then along PATH), runs it from an argument vector — never a shell — and
// waits for its exit code while the host pumps.
#include <cstdlib>
#include <filesystem>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/stringatoms.h"
#include "platform/dirsearch.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t AnyFile = Attr::ReadOnly | Attr::Hidden | Attr::System;
constexpr int MaxPathFolders = 199;

// The program a name stands for; empty when none is found.
fs::path findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return anyEntry(name, AnyFile) ? fs::path(name) : fs::path();
  std::vector<fs::path> folders{homeFolder()};
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  for (std::size_t start = 0; start <= list.size() && int(folders.size()) <= MaxPathFolders;) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) folders.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  for (const fs::path& folder : folders)
    if (anyEntry(folder / name, AnyFile)) return folder / name;
  return {};
}

Ref sysShell(Machine& m, Obj* args) {
  Obj* doc = first(args);
  if (!isStringAtom(doc)) return m.fail(u"sysShell - параметр должен быть строкой");
  // A NUL would cut the name the desktop is given: such a file is not found.
  const int32_t code = isWholePath(toUtf8(stringText(doc))) ? m.host->shellOpen(stringText(doc)) : 2;
  if (code <= 32) return m.fail(u"sysShell - ошибка. Код=" + decimalText(code));
  return m.t;
}

// The window style (third argument) has no meaning here: it is read and
// left aside.
Ref sysExec(Machine& m, Obj* args) {
  Obj* program = first(args);
  if (!isStringAtom(program)) return m.fail(u"sysExec - первый параметр должен быть строкой");
  const Text name = stringText(program);
  const fs::path found = findProgram(toUtf8(name));
  if (found.empty()) return m.fail(u"sysExec - исполняемый модуль " + name + u" недоступен");
  Obj* arguments = argAt(args, 1);
  if (!isStringAtom(arguments)) return m.fail(u"sysExec - второй параметр должен быть строкой");
  int16_t exitCode = 0;
  const Text path = fromUtf8(found.string());
  if (!ShellAndWait(path, stringText(arguments), exitCode, [&m] { m.host->pump(); }))
    return m.fail(u"sysExec - ошибка при запуске " + path);
  return MakeFixed(m, exitCode);
}

const Binding programBindings[] = {
    {u"SYSSHELL", sysShell, u"sysShell"},
    {u"SYSEXEC", sysExec, u"sysExec"},
};

}  // namespace

extern const std::span<const Binding> programTable = programBindings;

}  // namespace ql
