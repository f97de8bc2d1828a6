/*
 * Turns a request from the dialog into a program file. buildExecutable checks the start expression
 * and the target, gathers the ticked definitions as text, draws a key and has the stub and its
 * tail written out. An entry's text is the link between dialog and build: exeEntries offers it and
 * exeProgram forms it again to see what was ticked, so both go through entryText. The target
 * itself changes only at the final rename, so a failed write leaves an existing file as it was.
 */
#include "ide/exebuilder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>

#include "core/textutil.h"
#include "numeric/math.h"
#include "platform/paths.h"
#include "startup/wrs.h"

namespace ql {

namespace fs = std::filesystem;

// Each label has one "=", near its end, which is where rowValue cuts a row; another "=" earlier in
// a label would spoil the value.
const std::array<const char16_t*, ExeParameterCount> ExeParameterLabels = {
    u"Размер стека объектов            = ", u"Размер рабочего стека            = ",
    u"Число лексем S-выражения         = ", u"Количество HASH-таблиц           = ",
    u"Количество открытых файлов       = ", u"Количество графических окон      = ",
    u"Количество BLOB-ов               = ", u"Количество COM-объектов          = ",
    u"Количество диалогов/контролов    = ", u"Время принудительного прерывания = "};

namespace {

// The system's programs, which a build must never replace.
constexpr const char* SystemPrograms[] = {"ostrane", "pellion", "drovel", "zerrow", "varnex",
                                          "varnex-front", "tellisk", "morrick", "quillane-stub"};

// The prefix keeps the two entries apart when one atom has both a definition and a saved constant.
Text entryText(const Atom* a, bool constant) {
  return constant ? u"[CONST] " + a->storedName() : u"[" + Text(definitionKind(a)) + u"] " + atomText(a);
}

// The text of a row after its first "=", trimmed.
Text rowValue(TextView row) {
  // Later "=" signs stay in the value, and a row without one gives an empty value.
  std::size_t eq = row.find(u'=');
  return eq == TextView::npos ? Text() : trimBlanks(row.substr(eq + 1));
}

// The start expression without the blanks and line breaks around it: one
// of nothing but those is no expression.
Text trimmedStart(TextView start) {
  const std::size_t from = start.find_first_not_of(u" \t\r\n");
  // substr would throw on npos, so blank input leaves here. For "  (F 1)\n" from is 2 and the last
  // kept character is at 6, which gives 5 characters.
  if (from == TextView::npos) return {};
  return Text(start.substr(from, start.find_last_not_of(u" \t\r\n") - from + 1));
}

// A file in the target's folder that exists only while it is written.
struct TempFile {
  std::string name;
  int fd = -1;
  // mkstemp fills in the X's within name itself. Sharing the target's folder keeps the later
  // rename on one file system, where it replaces the target in one step.
  explicit TempFile(const fs::path& target) : name(target.string() + ".XXXXXX") { fd = ::mkstemp(name.data()); }
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    // An empty name means keepAs has already renamed the file, so there is nothing to remove.
    if (!name.empty()) ::unlink(name.c_str());
  }
  bool write(std::string_view bytes) {
    while (!bytes.empty()) {
      // write may take fewer bytes than offered; the loop then goes on with the rest.
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(std::size_t(n));
    }
    return true;
  }
  // Gives the file its mode and its name; it then stays.
  bool keepAs(const fs::path& target) {
    // The mask can only be read by setting it, so it is put back at once. mkstemp creates the file
    // for its owner alone; a mask of 022 makes it 0755, one of 077 makes it 0700.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // The exchange clears fd before the result of close is known, so the destructor cannot close
    // it twice. A failing close counts as a failed write, since some errors show up only there.
    if (::fchmod(fd, 0755 & ~mask) != 0 || ::close(std::exchange(fd, -1)) != 0) return false;
    if (::rename(name.c_str(), target.c_str()) != 0) return false;
    name.clear();
    return true;
  }
};

}  // namespace

std::vector<ExeEntry> exeEntries(Machine& m) {
  std::vector<ExeEntry> entries;
  m.objList.forEach([&](Atom* a) {
    if (definitionKind(a)) entries.push_back({entryText(a, false), a, false});
  });
  m.objList.forEach([&](Atom* a) {
    if (isSavedConstant(a)) entries.push_back({entryText(a, true), a, true});
  });
  return entries;
}

std::array<Text, ExeParameterCount> parametersInForce(const Settings& s) {
  // Paired with ExeParameterLabels by index, so both must keep the same order.
  const int32_t values[] = {s.szOst, s.szAst, s.szLex, s.szHash, s.nFil, s.nWin, s.nBlo, s.nCom, s.nDlg, s.tInt};
  std::array<Text, ExeParameterCount> rows;
  for (std::size_t i = 0; i < ExeParameterCount; ++i)
    rows[i] = ExeParameterLabels[i] + fromUtf8(std::to_string(values[i]));
  return rows;
}

ExeProgram exeProgram(Machine& m, const ExeRequest& r) {
  ExeProgram p;
  p.caption = r.caption;
  for (std::size_t i = 0; i < ExeParameterCount; ++i) p.parameters[i] = rowValue(r.rows[i]);
  p.showWindow = r.showWindow;
  p.reportEnd = r.reportEnd;
  // A single pass, so a constant follows its own atom's definition here, unlike in the list. A
  // ticked text that no longer matches an atom is passed over.
  m.objList.forEach([&](Atom* a) {
    if (definitionKind(a) && r.ticked.contains(entryText(a, false))) p.definitions.push_back(definitionText(m, a));
    if (isSavedConstant(a) && r.ticked.contains(entryText(a, true))) p.definitions.push_back(constantText(a));
  });
  p.start = trimmedStart(r.start);
  return p;
}

uint8_t exeKey(Machine& m) {
  // A draw of 0.5 gives 127.5 and so 128; one of 0.001 gives 0.255, which rounds to 0 and becomes
  // 1.
  const int k = int(std::nearbyint(double(drawRnd(m)) * 255));
  return uint8_t(k == 0 ? 1 : k);
}

fs::path stubPath() {
  std::error_code ec;
  const fs::path dir = executableDir();
  for (const fs::path& p : {shareFolder(dir) / "quillane.stb", dir / "quillane-stub"})
    if (fs::is_regular_file(p, ec)) return p;
  return {};
}

bool isSystemProgramName(TextView fileName) {
  // Lowering comes first so that "PELLION.EXE" also loses its ending and matches.
  Text name = toLower(fileName);
  if (name.ends_with(u".exe")) name.resize(name.size() - 4);
  for (const char16_t* p : {u"ostrane", u"pellion", u"drovel", u"zerrow"})
    if (name == p) return true;
  return false;
}

bool isSystemFile(const fs::path& path) {
  std::error_code ec;
  const fs::path dir = executableDir();
  const fs::path stub = stubPath();
  // equivalent compares the files themselves, so another spelling or a link is caught too. With ec
  // a path that does not exist yet gives false instead of throwing.
  if (!stub.empty() && fs::equivalent(path, stub, ec)) return true;
  for (const char* name : SystemPrograms)
    if (fs::equivalent(path, dir / name, ec)) return true;
  return false;
}

bool writeExecutable(const fs::path& path, const fs::path& stub, const ExeProgram& p, uint8_t key) {
  std::ifstream in(stub, std::ios::binary);
  const std::string stubBytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A stub that cannot be opened ends here, as does the empty path stubPath returns when it finds
  // none.
  if (!in.good() && !in.eof()) return false;
  // The size goes into the tail as an int32_t, so a larger stub is refused.
  if (stubBytes.empty() || stubBytes.size() > INT32_MAX) return false;
  TempFile out(path);
  // The steps stop at the first failure, and the destructor of out then removes the partial file.
  return out.fd >= 0 && out.write(stubBytes) && out.write(exeTail(p, key, int32_t(stubBytes.size()))) &&
         out.keepAs(path);
}

bool buildExecutable(Machine& m, const ExeRequest& r) {
  Host& host = *m.host;
  if (trimmedStart(r.start).empty()) {
    host.message(u"Не задано стартовое выражение!");
    return false;
  }
  const Text path = trimBlanks(r.path);
  const fs::path target = fs::path(toUtf8(path));
  // Comes before the overwrite question, so a yes there cannot replace a system program.
  if (isSystemFile(target)) {
    host.message(u"Нельзя заменить программу системы Quillane: " + path);
    return false;
  }
  std::error_code ec;
  if (fs::exists(target, ec) && !host.askYesNo(u"Файл " + path + u" существует. Перезаписать?")) return false;
  host.pump();
  host.pump();
  host.statusProgress(16);
  host.pump();
  ExeProgram p = exeProgram(m, r);
  host.statusProgress(32);
  host.statusProgress(48);
  host.statusProgress(64);
  const uint8_t key = exeKey(m);
  host.statusProgress(80);
  const bool written = writeExecutable(target, stubPath(), p, key);
  // Ended before the result is looked at, so a failure does not leave the progress showing behind
  // its message.
  host.endStatusProgress();
  if (!written) {
    host.message(u"Не удалось записать файл " + path);
    return false;
  }
  host.statusProgress(100);
  host.waitPass(1000);
  host.endStatusProgress();
  host.message(u"EXE-файл сгенерирован!");
  host.refreshStatus(0);
  host.pump();
  return true;
}

}  // namespace ql
