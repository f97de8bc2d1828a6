// The file and folder builtins by name: SYSCHDIR, SYSMKDIR, SYSERASE,
// SYSRMDIR, SYSCOPY, SYSRENAME, SYSSETATTR, SYSGETATTR and SYSDIR. Paths
// pass unchanged, relative ones from the current folder; failures carry
// the runtime's failure numbers (platform/failures.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cerrno>
#include <filesystem>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/stringatoms.h"
#include "numeric/numutil.h"
#include "platform/dirsearch.h"
#include "platform/failures.h"
#include "platform/paths.h"
#include "system/sysinfo.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// Each builtin checks its arguments in order, turns the path text into a UTF-8 path with pathOf,
// makes the system call and answers m.t, a value or a list. Problems end in m.fail with a message,
// and system errors pass through code to become failure numbers. Builtins that accept a pattern
// work from the entries findEntries returns, while twoPaths does the shared checks for copying and
// renaming. The machine's workingHome is the one piece of state changed here, and only by
// changeDir. The table at the end binds the handlers to their names.
constexpr uint32_t AnyEntry = Attr::ReadOnly | Attr::Hidden | Attr::System | 8 | Attr::Folder;

// The argument must already have passed isStringAtom; every caller checks that first.
fs::path pathOf(Obj* x) { return fs::path(toUtf8(stringText(x))); }

Text code(int err, const fs::path& path = {}) { return decimalText(failureNumber(err, path)); }

// The failure code of a name the system would see cut at a NUL.
Text cutNameCode() { return decimalText(Failure::BadFileName); }

// Accepts null and non-atoms by answering false, so it must run before bitsValue, which reads the
// atom unchecked.
bool isBitsArg(Obj* x) { return x && x->isAtom() && (asAtom(x)->cls & Cls::Bits); }

// A BITS argument's value; false beyond 16 bits.
bool bitsValue(Obj* x, uint32_t& v) {
  // The value is stored even when it is refused: 0xFFFF passes, 0x10000 answers false.
  v = bitsPattern(asAtom(x)->storedName());
  return v <= 0xFFFF;
}

// Runs inside withDumpNames. An omitted argument is tested before the type so that it gets its own
// message.
Ref changeDir(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Опущен аргумент sysChDir");
  Obj* path = first(args);
  if (!isStringAtom(path)) return m.fail(u"Аргумент sysChDir - не строка");
  // The NUL check comes first because chdir sees only the characters before a NUL and could enter
  // a different folder.
  if (!isWholePath(pathOf(path)) || ::chdir(pathOf(path).c_str()) != 0)
    return m.fail(u"sysChDir - ошибка при смене директории (" + stringText(path) + u")");
  std::error_code ec;
  // The folder is read back from the system rather than copied from the argument, so a relative
  // path such as ".." is recorded as an absolute one.
  m.workingHome = fromUtf8(fs::current_path(ec).string());
  return m.t;
}

Ref sysChDir(Machine& m, Obj* args) { return withDumpNames(m, args, u"sysChDir", u"syschDir", changeDir); }

Ref sysMkDir(Machine& m, Obj* args) {
  Obj* path = first(args);
  if (!isStringAtom(path)) return m.fail(u"sysMkDir - параметр должен быть строкой");
  if (!isWholePath(pathOf(path))) return m.fail(u"sysMkDir - ошибка. Код=" + cutNameCode());
  // The process umask reduces 0777. Only the last folder of the path is made, so a missing parent
  // is a failure, as is an existing name.
  if (::mkdir(pathOf(path).c_str(), 0777) != 0) return m.fail(u"sysMkDir - ошибка. Код=" + code(errno, pathOf(path)));
  return m.t;
}

// Deletes the files the path names (no folders, no dot-files); no match
// is a failure.
Ref sysErase(Machine& m, Obj* args) {
  Obj* path = first(args);
  if (!isStringAtom(path)) return m.fail(u"sysErase - параметр должен быть строкой");
  const auto found = findEntries(pathOf(path), Attr::ReadOnly);
  if (found.empty()) return m.fail(u"sysErase - ошибка. Код=" + decimalText(Failure::FileNotFound));
  // Stops at the first file that cannot be deleted. With three matches and a failure on the
  // second, the first is already gone and the third stays.
  for (const FoundEntry& e : found)
    if (::unlink(e.path.c_str()) != 0) return m.fail(u"sysErase - ошибка. Код=" + code(errno, e.path));
  return m.t;
}

Ref sysRmDir(Machine& m, Obj* args) {
  Obj* path = first(args);
  if (!isStringAtom(path)) return m.fail(u"sysRmDir - параметр должен быть строкой");
  const Text text = stringText(path);
  if (!anyEntry(pathOf(path), Attr::Folder))
    return m.fail(u"sysRmDir - директория " + text + u" не существует");
  // Attr::Folder is not in this mask. The rmdir below itself refuses a folder that is not empty,
  // so content this search does not match ends in the failure with a code instead of this message.
  if (anyEntry(pathOf(path) / "*.*", Attr::ReadOnly | Attr::Hidden | Attr::System | 8))
    return m.fail(u"sysRmDir - директория " + text + u" непуста");
  if (::rmdir(pathOf(path).c_str()) != 0) return m.fail(u"sysRmDir - ошибка. Код=" + code(errno, pathOf(path)));
  return m.t;
}

// The two STRING arguments of SYSCOPY and SYSRENAME, then the source's
// existence ("<missing> + source + " не существует!""); false after failing.
bool twoPaths(Machine& m, Obj* args, const char16_t* name, const char16_t* missing) {
  // The comma drops what m.fail returns and yields false; the callers then return m.errState.
  if (!isStringAtom(first(args))) return m.fail(Text(name) + u" - первый параметр должен быть строкой"), false;
  if (!isStringAtom(argAt(args, 1))) return m.fail(Text(name) + u" - второй параметр должен быть строкой"), false;
  if (!anyEntry(pathOf(first(args)), AnyEntry))
    return m.fail(Text(missing) + stringText(first(args)) + u" не существует!"), false;
  return true;
}

Ref sysCopy(Machine& m, Obj* args) {
  if (!twoPaths(m, args, u"sysCopy", u"sysCopy - файл "))
    return m.errState;
  std::error_code ec;
  const fs::path target = pathOf(argAt(args, 1));
  if (!isWholePath(target)) return m.fail(u"sysCopy - ошибка при копии Код=" + cutNameCode());
  // An existing target file is overwritten. A folder as source gets past twoPaths, but copy_file
  // takes only regular files and reports it through ec, which also keeps system errors from being
  // thrown.
  fs::copy_file(pathOf(first(args)), target, fs::copy_options::overwrite_existing, ec);
  if (ec) return m.fail(u"sysCopy - ошибка при копии Код=" + code(ec.value(), target));
  return m.t;
}

// Renames without replacing anything: an existing target is EEXIST. Where
// the file system lacks the flag, a hard link cannot replace either; a
// folder, or a file system without hard links, is checked first.
int renameNoReplace(const fs::path& from, const fs::path& to) {
  // The kernel tests for the target and renames in one step, so nothing can appear under the new
  // name in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors mean that the flag is unsupported. Others, EEXIST among them, are the
  // final answer, and falling through would retry a rename already refused.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // For a moment both names refer to the same file. If the unlink fails, both remain and its error
  // is returned.
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
  if (errno == EEXIST) return EEXIST;
  struct stat st {};
  // lstat does not follow links, so a symbolic link whose own target is missing still counts as an
  // existing name.
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Ref sysRename(Machine& m, Obj* args) {
  if (!twoPaths(m, args, u"sysRename", u"sysRename "))
    return m.errState;
  const fs::path target = pathOf(argAt(args, 1));
  if (!isWholePath(target)) return m.fail(u"sysRename - ошибка при переименовании Код=" + cutNameCode());
  // Zero means success. A target on another file system is a failure, since the content is never
  // copied across.
  if (const int err = renameNoReplace(pathOf(first(args)), target))
    return m.fail(u"sysRename - ошибка при переименовании Код=" + code(err, target));
  return m.t;
}

// Read-only is the owner's write permission; the other bits have no
// counterpart here.
Ref sysSetAttr(Machine& m, Obj* args) {
  Obj* path = first(args);
  if (!isStringAtom(path)) return m.fail(u"sysSetAttr - первый параметр должен быть строкой");
  // The search comes before the check of the second argument, so a missing file is reported even
  // when the bits are wrong too.
  const auto found = findEntries(pathOf(path), AnyEntry);
  if (found.empty()) return m.fail(u"sysSetAttr - файл/директория " + stringText(path) + u" не существует");
  uint32_t bits = 0;
  if (!isBitsArg(argAt(args, 1)) || !bitsValue(argAt(args, 1), bits))
    return m.fail(u"sysSetAttr - второй параметр должен быть битовой шкалой");
  for (const FoundEntry& e : found) {
    struct stat st {};
    if (::stat(e.path.c_str(), &st) != 0)
      return m.fail(u"sysSetAttr - ошибка при установке атрибутов Код=" + code(errno, e.path));
    // Only the owner's write bit changes: 0644 becomes 0444 with ReadOnly set, and 0444 becomes
    // 0644 without it. An error later in the loop leaves the earlier entries changed.
    const mode_t mode = (bits & Attr::ReadOnly) ? (st.st_mode & ~S_IWUSR) : (st.st_mode | S_IWUSR);
    // st_mode also carries the file type, which the mask removes: 0100444 becomes 0444.
    if (::chmod(e.path.c_str(), mode & 07777) != 0)
      return m.fail(u"sysSetAttr - ошибка при установке атрибутов Код=" + code(errno, e.path));
  }
  return m.t;
}

Ref sysGetAttr(Machine& m, Obj* args) {
  Obj* path = first(args);
  if (!isStringAtom(path)) return m.fail(u"sysGetAttr - параметр должен быть строкой");
  const auto found = findEntries(pathOf(path), AnyEntry | Attr::Archive);
  // No match answers nil, not a failure, so a program can use this to test for existence. With
  // several matches only the first is described.
  if (found.empty()) return m.nil;
  const FoundEntry& e = found.front();
  // The list is built from its end, giving (size date attributes).
  Ref tail = m.cons(bitsResult(m, e.attributes).get(), m.nil);
  tail = m.cons(MakeString(m, generalDateText(e.modified)), tail.get());
  return m.cons(MakeFixed(m, e.size), tail.get());
}

Ref sysDir(Machine& m, Obj* args) {
  Obj* mask = first(args);
  if (m.isNil(mask)) return m.fail(u"sysDir - опущены параметры");
  if (!isStringAtom(mask)) return m.fail(u"sysDir - первый параметр должен быть строкой");
  Obj* bitsArg = argAt(args, 1);
  if (m.isNil(bitsArg)) return m.fail(u"sysDir - опущены второй параметр");
  uint32_t bits = 0;
  if (!isBitsArg(bitsArg) || !bitsValue(bitsArg, bits))
    return m.fail(u"sysDir - второй параметр должен быть битовой шкалой");
  // Bits above the low six are dropped after the range check: 0x41 becomes 0x01. A value such as
  // 0x40 leaves 0, and then the filter below lists nothing.
  bits &= 0x3F;
  int failure = 0;
  // The separate failure value tells a search that went wrong from one that merely found nothing,
  // which answers nil.
  const auto found = findEntries(pathOf(mask), bits, &failure);
  if (failure) {
    const int32_t n = failureNumber(failure);
    return m.fail(u"sysDir - ошибка " + decimalText(n) + u" " + failureDescription(n));
  }
  Ref result = m.nil;
  // Walking backwards while adding at the front keeps the order of the search. An entry is listed
  // only if it shares at least one bit with the request.
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    if (it->attributes & bits) result = m.cons(MakeString(m, it->name), result.get());
  return result;
}

// SYSCHDIR has no third name here because its handler hands its own names to withDumpNames.
const Binding folderBindings[] = {
    {u"SYSCHDIR", sysChDir},
    {u"SYSMKDIR", sysMkDir, u"sysMkDir"},
    {u"SYSERASE", sysErase, u"sysErase"},
    {u"SYSRMDIR", sysRmDir, u"sysRmDir"},
    {u"SYSCOPY", sysCopy, u"sysCopy"},
    {u"SYSRENAME", sysRename, u"sysRename"},
    {u"SYSSETATTR", sysSetAttr, u"sysSetAttr"},
    {u"SYSGETATTR", sysGetAttr, u"sysGetAttr"},
    {u"SYSDIR", sysDir, u"sysDir"},
};

}  // namespace

// A const at namespace scope is otherwise private to its source file; extern makes the table
// linkable. The span only refers to the static array above.
extern const std::span<const Binding> folderTable = folderBindings;

}  // namespace ql
