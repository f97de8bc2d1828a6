#include "web/workspace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/handlers.h"
#include "core/memguard.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/textutil.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "startup/rds.h"
#include "startup/wrs.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

const char16_t* const NotRegistered = u"Функция доступна только зарегистрированным пользователям";

fs::path workspaceFolder(const WebHost& host) { return homeFolder() / toUtf8(u"usr_" + host.currentUser); }

std::vector<Text> listingLines(const fs::path& listing) {
  Text text;
  std::vector<Text> lines;
  if (!readTextFile(listing, text)) return lines;
  SourceLines source(std::move(text));
  while (!source.atEnd()) lines.emplace_back(source.next());
  return lines;
}

// Stores the written file under the first free number from `number` on,
// never replacing a stored file; the number it took, or -1.
long long storeWithoutReplacing(const fs::path& temp, const fs::path& folder, long long number) {
  for (int tries = 0; tries < 10000; ++tries, ++number) {
    fs::path target = folder / toUtf8(u"_" + listingNumberText(number) + u".lsp");
    if (::link(temp.c_str(), target.c_str()) == 0) {
      ::unlink(temp.c_str());
      return number;
    }
    if (errno != EEXIST) break;
  }
  ::unlink(temp.c_str());
  return -1;
}

// Writes the state file into a fresh temporary file of the folder.
bool writeTemporary(const fs::path& folder, TextView text, fs::path& temp) {
  std::string name = (folder / ".wrsXXXXXX").string();
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  std::string bytes = toUtf8(text);
  bool written = fchmod(fd, 0644) == 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  written = ::close(fd) == 0 && written;
  temp = name;
  if (!written) ::unlink(name.c_str());
  return written;
}

void appendLine(const fs::path& listing, TextView line) {
  std::ofstream out(listing, std::ios::binary | std::ios::app);
  std::string bytes = toUtf8(line) + "\n";
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

Ref lspWrsWeb(Machine& m, Obj* args) {
  WebHost& host = webHost(m);
  Obj* description = m.isNil(rest(args)) ? nullptr : first(rest(args));
  if (host.currentUser.empty()) return m.fail(u"WRS: " + Text(NotRegistered));
  Text name = argumentText(m, first(args));
  if (!isShownName(name)) return m.fail(u"WRS: Недопустимое имя");
  fs::path folder = workspaceFolder(host), listing = folder / "descript.ion";
  bool cyclic = false;
  Text state = StateFileText(m, cyclic);
  if (m.brkFlag) return m.brkState;
  std::error_code ignored;
  if (fs::exists(listing, ignored)) {
    long long highest = 0;
    for (const Text& line : listingLines(listing)) highest = std::max(highest, listingNumber(line));
    fs::path temp;
    long long number = writeTemporary(folder, state, temp) ? storeWithoutReplacing(temp, folder, highest + 2) : -1;
    if (number < 0) return m.fail(u"WRS: Не удалось записать файл " + name);
    Text text = description ? argumentText(m, description) : Text();
    appendLine(listing, listingNumberText(number) + u".lsp;" + name + u";" + decimalText(static_cast<long long>(toUtf8(state).size())) +
                            u";" + listingStamp(std::time(nullptr)) + u";" + text);
  } else if (!replaceTextFile(folder / toUtf8(name), state)) {
    return m.fail(u"WRS: Не удалось записать файл " + name);
  }
  m.noteText = u"Состояние сохранено в файле " + name;
  if (cyclic) m.noteText += u"\nБыли обнаружены циклические структуры. Их вызгрузка невозможна.";
  return m.t;
}

// The stored file of a shown name: the first listed line whose second field,
// trimmed, matches the name regardless of case; its field 2 as listed.
bool findListed(const fs::path& listing, TextView name, Text& stored, Text& shown) {
  Text wanted = toLower(name);
  for (const Text& line : listingLines(listing)) {
    if (line.starts_with(u'*')) continue;
    std::size_t first = line.find(u';');
    if (first == Text::npos) continue;
    std::size_t second = line.find(u';', first + 1);
    Text field2 = trimBlanks(TextView(line).substr(first + 1, second == Text::npos ? Text::npos : second - first - 1));
    Text field1 = line.substr(0, first);
    if (toLower(field2) != wanted || field1.find_first_of(u"/\\") != Text::npos) continue;
    stored = u"_" + field1;
    shown = field2;
    return true;
  }
  return false;
}

// Evaluates the file's expressions until its end, a failure or a break; the
// printed results go to the reply's output section.
void loadFile(Machine& m, Text source) {
  SourceLines file(std::move(source));
  Atom* csetq = MakeAtom(m, u"CSETQ");
  std::size_t counter = 0;
  Text expr, raw;
  do {
    ReadFileExpr(file, counter, expr, raw);
    if (expr.empty()) break;
    m.errFlag = false;
    Ref x = ReadExpr(m, expr);
    m.errFlag = false;
    m.errText.clear();
    Ref result = isCsetqLine(x.get(), csetq) ? csetqLine(m, expr, x.get()) : guardedEval(m, x.get());
    m.host->appendOutput(ExprToStr(m, result.get()) + u"\n");
    if (m.errFlag) break;
  } while (!m.brkFlag);
}

Ref lspRdsWeb(Machine& m, Obj* arg) {
  WebHost& host = webHost(m);
  Text name = argumentText(m, arg);
  fs::path file;
  Text shown;
  std::error_code ignored;
  if (host.libraryLoad) {
    file = toUtf8(name);
    if (!fs::is_regular_file(file, ignored)) {
      m.fail(u"RDS: Файл " + name + u" не найден!");
      return m.nil;
    }
  } else {
    if (host.currentUser.empty()) return m.fail(u"RDS: " + Text(NotRegistered));
    if (!isShownName(name)) return m.fail(u"Недопустимое имя");
    fs::path folder = workspaceFolder(host), listing = folder / "descript.ion";
    if (!fs::exists(listing, ignored)) {
      m.fail(u"RDS: Рабочее пространство USR_" + host.currentUser + u" разрушено!");
      return m.nil;
    }
    Text stored;
    if (!findListed(listing, name, stored, shown)) {
      m.fail(u"RDS: Файл " + name + u" не найден!");
      return m.nil;
    }
    file = folder / toUtf8(stored);
  }
  Text source;
  if (!readTextFile(file, source)) {
    m.fail(u"RDS: Файл " + name + u" не найден!");
    return m.nil;
  }
  loadFile(m, std::move(source));
  if (m.statFlag) m.statTable.clear();
  m.host->pump();
  m.noteText = u"Файл " + shown +
               (m.errFlag ? u" загружен c ошибками" : m.brkFlag ? u" загрузка прервана" : u" успешно загружен");
  m.host->pump();
  m.brkFlag = m.stopFlag = false;
  return m.t;
}

const Binding workspaceBindings[] = {
    {u"WRS", lspWrsWeb},
    {u"RDS", lspRdsWeb},
};

}  // namespace

const std::span<const Binding> workspaceTable = workspaceBindings;

}  // namespace ql
