/*
 * Makes the files behind the reply's links. VARLIST and OBJLIST gather a whole page of three
 * columns in a SnapshotPage, then take a fresh file name and write the page in one go, leaving the
 * path in the host. The dump page spans the request: beginDumpPage writes its head and points
 * m.dump.file at a temporary file, and finishDumpPage escapes what gathered there and appends it.
 * newPage and writePage throw filesystem_error when a file cannot be made or written.
 */
#include "web/snapshots.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "core/handlers.h"
#include "core/structure.h"
#include "core/textutil.h"
#include "platform/paths.h"
#include "web/html.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

const char16_t* const Head =
    u"<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";

// A new, empty page of a unique name in the Dump folder; its path, kept in
// the letter case the system chose.
std::string newPage(const char* prefix) {
  fs::path folder = homeFolder() / "Dump";
  fs::create_directories(folder);
  std::string path = (folder / (std::string(prefix) + "XXXXXX.html")).string();
  // mkstemps fills in the six X in place, and 5 is the length of the ".html" behind them. The
  // empty file stays after the close and holds the name until the page is written.
  int fd = mkstemps(path.data(), 5);
  if (fd < 0) throw fs::filesystem_error("mkstemps", path, std::error_code(errno, std::generic_category()));
  ::close(fd);
  return path;
}

// The default mode replaces the content; finishDumpPage passes app to add to the head written
// earlier. A stream that failed to open is noticed by the check after the write.
void writePage(const std::string& path, TextView text, std::ios::openmode mode = std::ios::trunc) {
  std::ofstream out(path, std::ios::binary | std::ios::out | mode);
  std::string bytes = toUtf8(text);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw fs::filesystem_error("write", path, std::error_code(EIO, std::generic_category()));
}

// For 0 to 99: 7 gives 07.
Text twoDigits(int v) { return Text(1, char16_t(u'0' + v / 10)) + char16_t(u'0' + v % 10); }

std::tm localNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

Text clockText(const std::tm& tm) {
  return twoDigits(tm.tm_hour) + u":" + twoDigits(tm.tm_min) + u":" + twoDigits(tm.tm_sec);
}

// ---- the dump page ----

Text dumpPageHead() {
  // The pre element opened here is closed by finishDumpPage. The month comes first: 9 March is
  // 03-09 on this page but 09-03 in heading.
  std::tm tm = localNow();
  return Text(Head) + u"<title>Dump-файл Quillane</title>\n</head>\n" +
         u"<pre style=\"font-size:14px;font-family:monospace;color:navy;font-weight:700;\">\n\n***\n" +
         twoDigits(tm.tm_mon + 1) + u"-" + twoDigits(tm.tm_mday) + u"-" + decimalText(tm.tm_year + 1900) +
         u" " + clockText(tm) + u"\n***\n\n";
}

// ---- snapshot pages ----

const char16_t* const Separator =
    u"<tr><td colspan=3 height=3 bgcolor=White></td></tr>\n"
    u"<tr><td colspan=3 height=2 bgcolor=Navy></td></tr>\n"
    u"<tr><td colspan=3 height=3 bgcolor=White></td></tr>\n";
const char16_t* const CellStyle = u"style=\"font-size:12px;font-family:monospace;color:navy;font-weight:700;\">";

struct Column {
  const char16_t* width;
  const char16_t* title;
};

// Escapes the text itself, so callers pass it raw; text escaped beforehand would show its entities
// on the page.
Text cell(const Column& c, TextView colour, TextView align, TextView text) {
  return u"<td width=" + Text(c.width) + u"% bgcolor=\"" + Text(colour) + u"\" align=" + Text(align) +
         u" " + CellStyle + u"\n" + htmlEscaped(text) + u"\n</td>\n";
}

// Keeps a reference to the columns, not a copy, so the array has to outlive the page, as
// varColumns and objColumns do. The file is touched only in write, which adds the end of the table
// without changing text_.
class SnapshotPage {
 public:
  SnapshotPage(const char16_t* title, TextView heading, const Column (&columns)[3])
      : columns_(columns) {
    text_ = Text(Head) + u"<title>Quillane: " + title + u"</title>\n</head>\n<table width=100%>\n" +
            u"<tr><td colspan=3 align=center style=\"font-size:16px;font-family:monospace;color:RED;"
            u"font-weight:700;\">\n" +
            htmlEscaped(heading) + u"\n</td></tr>\n" + Separator + u"<tr>\n";
    for (const Column& c : columns) text_ += cell(c, u"#EEEEEE", u"center", c.title);
    text_ += u"</tr>\n" + Text(Separator);
  }
  void row(const Text (&texts)[3], bool light) {
    text_ += u"<tr>\n";
    for (int k = 0; k < 3; ++k) text_ += cell(columns_[k], light ? u"#FFFFFF" : u"#EEEEEE", u"left", texts[k]);
    text_ += u"</tr>\n";
  }
  void write(const std::string& path) {
    writePage(path, text_ + u"<tr><td colspan=3 height=3 bgcolor=White></td></tr>\n"
                            u"<tr><td colspan=3 height=2 bgcolor=Navy></td></tr></table>\n");
  }

 private:
  const Column (&columns_)[3];
  Text text_;
};

Text heading(const char16_t* what, TextView pattern) {
  std::tm tm = localNow();
  Text date = twoDigits(tm.tm_mday) + u"-" + twoDigits(tm.tm_mon + 1) + u"-" + decimalText(tm.tm_year + 1900);
  Text text = u"Quillane:  " + Text(what);
  if (!pattern.empty()) text += u" (шаблон=" + Text(pattern) + u")";
  return text + u" " + date + u" " + clockText(tm);
}

// An empty pattern is found in every name, so a call without an argument lists everything.
Text patternOf(Machine& m, Obj* args) { return hasArg(args, 0) ? argumentText(m, first(args)) : Text(); }

const Column varColumns[3] = {{u"50", u"Символ"}, {u"10", u"Тип"}, {u"40", u"Значение"}};

Ref lspVarListWeb(Machine& m, Obj* args) {
  if (ListLen(m, lexContext(m)) < 1 && ListLen(m, m.globCtx.get()) < 1) {
    m.noteText = u"Переменных нет";
    return m.nil;
  }
  Text pattern = patternOf(m, args);
  SnapshotPage page(u"Переменные", heading(u"снимок контекстов", pattern), varColumns);
  bool light = false;
  auto rows = [&](Obj* ctx, bool lexical) {
    ForEachPairOnce(ctx, [&](Pair* p) {
      Obj* binding = p->car;
      Obj* var = first(binding);
      Text name = ExprToStr(m, var);
      if (name.find(pattern) != Text::npos) {
        // Being in the lexical context decides first; the Dynamic tag counts only for bindings of
        // the global one.
        const char16_t* kind = lexical                                   ? u"Лексический"
                               : var && var->isAtom() && (var->tag & Tag::Dynamic) ? u"Динамический"
                                                                         : u"Глобальный";
        page.row({name, kind, ExprToStr(m, first(rest(binding)))}, light);
      }
      light = !light;
      return true;
    });
  };
  rows(lexContext(m), true);
  rows(m.globCtx.get(), false);
  std::string path = newPage("asso");
  // A second VARLIST in the same request replaces the path, so the reply links the last page.
  webHost(m).varSnapshot = path;
  page.write(path);
  return m.t;
}

struct ClassName {
  uint32_t bit;
  const char16_t* name;
};
// The order here is the order in the column: an atom with the Subr and Apval bits gets
// SUBR;APVAL;.
constexpr ClassName webClassNames[] = {
    {Cls::Subr, u"SUBR"},   {Cls::Fsubr, u"FSUBR"}, {Cls::Expr, u"EXPR"},         {Cls::Fexpr, u"FEXPR"},
    {Cls::Apval, u"APVAL"}, {Cls::Fixed, u"FIXED"}, {Cls::Rational, u"RATIONAL"}, {Cls::Bits, u"BITS"},
    {Cls::String, u"STRING"}, {Cls::Float, u"FLOAT"}, {Cls::Macro, u"MACRO"},     {Cls::Hash, u"HASH"},
};

const Column objColumns[3] = {
    {u"60", u"Имя атома"}, {u"10", u"стандартные индикаторы"}, {u"20", u"дополнительные индикаторы"}};

Ref lspObjListWeb(Machine& m, Obj* args) {
  Text pattern = patternOf(m, args), upperPattern = toUpper(pattern);
  struct Row {
    Text texts[3];
  };
  std::vector<Row> rows;
  m.objList.forEach([&](Atom* a) {
    Text name = atomText(a);
    // A name that begins with a quote is matched in its own letter case, any other without regard
    // to case: the pattern car finds the atom CAR but not the string "CAR".
    bool found = name.starts_with(u'"') ? name.find(pattern) != Text::npos
                                        : toUpper(name).find(upperPattern) != Text::npos;
    if (!found) return;
    Text classes;
    for (const ClassName& c : webClassNames)
      if (a->cls & c.bit) (classes += c.name) += u';';
    // Cut after the match, so a pattern beyond the 80th character still finds the atom; the sort
    // below sees the cut name.
    if (name.size() > 80) name = name.substr(0, 80) + u"...";
    rows.push_back({{std::move(name), std::move(classes), m.isNil(a->plist) ? Text() : ExprToStr(m, a->plist)}});
  });
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.texts[0] < b.texts[0]; });
  SnapshotPage page(u"Список объектов", heading(u"снимок списка объектов", pattern), objColumns);
  bool light = false;
  for (const Row& r : rows) {
    page.row(r.texts, light);
    light = !light;
  }
  std::string path = newPage("obj");
  webHost(m).objSnapshot = path;
  page.write(path);
  return m.t;
}

Ref lspDumpStarWeb(Machine& m, Obj*) {
  // beginDumpPage has already looked at the flag for this request, so if the dump was off, a page
  // first opens with the next one.
  m.dumpOn = true;
  return m.t;
}

Ref lspStopStarWeb(Machine& m, Obj*) {
  m.stopFlag = true;
  return m.stopState;
}

const Binding snapshotBindings[] = {
    {u"VARLIST", lspVarListWeb},
    {u"OBJLIST", lspObjListWeb},
    {u"DUMP*", lspDumpStarWeb},
    {u"STOP*", lspStopStarWeb},
};

}  // namespace

void beginDumpPage(Machine& m) {
  WebHost& host = webHost(m);
  if (!m.dumpOn) return;
  host.dumpPage = newPage("dmp");
  writePage(host.dumpPage, dumpPageHead());
  // If tmpfile fails, both pointers are null and finishDumpPage takes the dump for closed.
  host.dumpLines = std::tmpfile();
  m.dump.file = host.dumpLines;
}

bool finishDumpPage(Machine& m) {
  WebHost& host = webHost(m);
  // UNDUMP* during the request has closed the lines already.
  bool open = host.dumpLines && m.dump.file == host.dumpLines;
  if (open) {
    std::string lines;
    std::rewind(host.dumpLines);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, host.dumpLines)) > 0;) lines.append(buffer, n);
    // Closing deletes the temporary file, so its lines are read first, and m.dump.file must not
    // keep the dead pointer.
    std::fclose(host.dumpLines);
    m.dump.file = nullptr;
    writePage(host.dumpPage, htmlEscaped(fromUtf8(lines)) + u"</pre></html>\n", std::ios::app);
  }
  host.dumpLines = nullptr;
  // A dump switched off during the request gets no link, even when its page was completed.
  return open && m.dumpOn && !host.dumpPage.empty();
}

const std::span<const Binding> snapshotTable = snapshotBindings;

}  // namespace ql
