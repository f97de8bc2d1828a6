// Window and module lists: ENUMWINDOWS asks the host for our shown
// top-level windows; ENUMPROCESSMODULES reads a process's executable and
// the shared objects mapped into it from /proc. Both answer (NIL) when
// they find nothing, and neither writes dump lines.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "system/sysinfo.h"

namespace ql {

namespace {

// Builds the list front to back from its first pair, so nothing found
// leaves the one-element list (NIL).
Ref listOrNil(Machine& m, const std::vector<Ref>& items) {
  return items.empty() ? m.cons(m.nil, m.nil) : listOf(m, items);
}

int32_t intArg(Machine& m, Obj* x) {
  if (!x || !x->isAtom()) return 0;
  const bool hadError = m.errFlag;
  const int32_t v = StrToLng(m, asAtom(x)->storedName());
  m.errFlag = hadError;
  return v;
}

Ref apiEnumWindows(Machine& m, Obj*) {
  std::vector<Ref> items;
  for (int64_t id : m.host->topLevelWindows()) items.emplace_back(MakeFixed(m, int32_t(uint32_t(id))));
  return listOrNil(m, items);
}

// The executable first, then each shared object mapped, in the order of
// the map, at most `max` paths.
std::vector<std::string> processModules(int32_t pid, int32_t max) {
  std::vector<std::string> paths;
  if (pid <= 0 || max < 1) return paths;
  const std::string proc = "/proc/" + std::to_string(pid);
  char exe[PATH_MAX];
  const ssize_t n = ::readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
  if (n <= 0) return paths;
  paths.emplace_back(exe, std::size_t(n));
  std::ifstream maps(proc + "/maps");
  for (std::string line; int32_t(paths.size()) < max && std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find(".so") == std::string::npos) continue;
    bool seen = false;
    for (const auto& p : paths) seen = seen || p == path;
    if (!seen) paths.push_back(path);
  }
  return paths;
}

Ref apiEnumProcessModules(Machine& m, Obj* args) {
  std::vector<Ref> items;
  for (const std::string& path : processModules(intArg(m, first(args)), intArg(m, argAt(args, 1))))
    items.emplace_back(MakeString(m, fromUtf8(path)));
  return listOrNil(m, items);
}

const Binding enumerationBindings[] = {
    {u"ENUMWINDOWS", apiEnumWindows},
    {u"ENUMPROCESSMODULES", apiEnumProcessModules},
};

}  // namespace

extern const std::span<const Binding> enumerationTable = enumerationBindings;

}  // namespace ql
