#include "startup/rds.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "core/eval.h"
#include "core/journal.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/structure.h"
#include "core/textutil.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "startup/control.h"

namespace ql {

TextView SourceLines::next() {
  std::size_t start = pos_, end = text_.find_first_of(u"\r\n", pos_);
  if (end == Text::npos) end = text_.size();
  pos_ = end + 1;
  if (pos_ < text_.size() && text_[end] == u'\r' && text_[pos_] == u'\n') ++pos_;
  return TextView(text_).substr(start, end - start);
}

namespace {

// Cuts the line before the first `mark` that follows an even number of
// double quotes on it; true when it cut.
bool cutComment(Text& line, TextView mark) {
  for (std::size_t p = line.find(mark); p != Text::npos; p = line.find(mark, p + mark.size())) {
    if (std::count(line.begin(), line.begin() + std::ptrdiff_t(p), u'"') % 2 == 0) {
      line.resize(p);
      return true;
    }
  }
  return false;
}

}  // namespace

void ReadFileExpr(SourceLines& file, std::size_t& counter, Text& expr, Text& raw) {
  expr.clear();
  raw.clear();
  bool inBlockComment = false, inString = false;
  Text previous;
  int depth = 0;
  while (!file.atEnd()) {
    TextView line = file.next();
    Text work = trimBlanks(line);
    // Of a run of blank lines one is kept; leading ones are skipped.
    if (work.empty() && previous.empty()) continue;
    raw.append(line);
    raw.push_back(u'\n');
    counter += line.size() + 1;
    previous = work;
    if (inBlockComment) {
      std::size_t close = work.find(u"|#");
      if (close == Text::npos) {
        work.clear();
      } else {
        work.erase(0, close + 2);
        inBlockComment = false;
      }
    } else {
      cutComment(work, u"//");
      cutComment(work, u";");
      inBlockComment = cutComment(work, u"#|");
    }
    if (work.empty()) continue;
    for (char16_t c : trimBlanks(StripCtl(work))) {
      if (c == u'"') inString = !inString;
      expr.push_back(c);
      if (inString) continue;
      if (c == u'(') {
        ++depth;
      } else if (c == u')') {
        if (depth == 1) return;  // the rest of the line is lost
        --depth;
      }
    }
    expr.push_back(u' ');
    if (depth == 0) return;
  }
}

bool isCsetqLine(Obj* x, Atom* csetq) {
  Obj* name = argAt(x, 1);
  return x && x->isPair() && asPair(x)->car == csetq && name && name->isAtom();
}

Ref csetqLine(Machine& m, TextView expr, Obj* x) {
  Atom* constant = asAtom(argAt(x, 1));
  std::size_t blank = expr.find(u' ', 7);
  TextView valueText = expr.substr(blank == TextView::npos ? 0 : blank + 1);
  if (!valueText.empty()) valueText.remove_suffix(1);
  Ref value = EVAL(m, ReadExpr(m, valueText).get());
  if (Atom* s = m.stateAtom()) return s;
  Obj* v = value ? value.get() : m.nil;
  assign(constant->value, v);
  ProtectTree(m, v);
  constant->cls = (v->isAtom() ? asAtom(v)->cls : 0) | Cls::Apval;
  return v;
}

namespace {

// The output box gets, in this order: its text from before the load, the
// report, and what the load printed into it meanwhile; it keeps its last
// SZOUT * 1024 characters.
void showReport(Machine& m, std::size_t oldLength, TextView report) {
  Text box = m.host->outputText();
  std::size_t old = std::min(oldLength, box.size());
  Text text;
  if (old >= 2) text += box.substr(0, old) + u"\n";
  if (report.size() >= 2) text += Text(report) + u"\n";
  text += box.substr(old);
  std::size_t keep = std::size_t(m.settings.szOut) * 1024;
  if (text.size() > keep) text.erase(0, text.size() - keep);
  m.host->replaceOutput(text);
}

// Evaluates the file's expressions until its end, a failure or a break;
// returns the report of what was read and what it gave.
Text loadExpressions(Machine& m, SourceLines& file) {
  Host& host = *m.host;
  Atom* csetq = MakeAtom(m, u"CSETQ");
  std::size_t counter = 0;
  Text report, expr, raw;
  Ref result;
  for (;;) {
    ReadFileExpr(file, counter, expr, raw);
    host.statusProgress(
        file.size() ? int32_t(std::lround(100.0 * double(counter) / double(file.size()))) : 0);
    if (expr.empty()) break;
    m.errFlag = false;
    Ref x = ReadExpr(m, expr);
    if (m.echoFlag) {
      report += raw + u"\n";
      if (m.errFlag) report += u"\n" + m.errText + u"\n";
    }
    // A reader error does not stop the load: ERRSTATE evaluates to itself.
    m.errFlag = false;
    m.clsFlag = false;
    m.errText.clear();
    host.setBusyPointer(true);
    result = isCsetqLine(x.get(), csetq) ? csetqLine(m, expr, x.get()) : EVAL(m, x.get());
    host.setBusyPointer(false);
    if (m.errFlag) break;
    if (!m.clsFlag && m.echoFlag) {
      report += u"\n==> " + ExprToStr(m, result.get()) + u"\n";
      if (!m.noteText.empty()) report += u"\n" + m.noteText + u"\n";
    }
    if (m.brkFlag) break;
  }
  host.endStatusProgress();
  if (m.statFlag && !m.statTable.empty()) report += statisticsText(m);
  // The load's extra output goes into its report once; left pending, the
  // cycle would show it a second time.
  report += std::exchange(m.pendingOutput, Text());
  if (m.errFlag) report += u"\n" + m.errText + u"\n==> " + ExprToStr(m, result.get()) + u"\n";
  return report;
}

Text chooseSourceFile(Machine& m) {
  Text name =
      m.host->chooseOpenFile(u"Файлы LISP(*.lsp)|*.lsp|Файлы LISP(*.li)|*.li|Файлы LISP(*.l)|*.l",
                             m.lastLoadFolder, u"Выбор LISP-файла");
  if (std::size_t slash = name.rfind(u'/'); slash != Text::npos)
    m.lastLoadFolder = name.substr(0, slash);
  return name;
}

}  // namespace

Ref lspRds(Machine& m, Obj* file) {
  Host& host = *m.host;
  m.pendingOutput.clear();
  if (m.lastLoadFolder.empty()) m.lastLoadFolder = fromUtf8(homeFolder().string());
  Text name = m.isNil(file) ? chooseSourceFile(m) : argumentText(m, file);
  host.repaint();
  host.pump();
  if (name.empty()) {
    m.busyFlag = false;
    return m.nil;
  }
  std::filesystem::path path = programPath(name);
  name = fromUtf8(path.string());
  Text source;
  if (!readTextFile(path, source)) {
    m.fail(u"RDS: Файл " + name + u" не найден!");
    return m.nil;
  }
  host.enableBreak(true);
  host.pump();
  journalRecord(m, u"(RDS \"" + name + u"\")");
  SourceLines lines(std::move(source));
  std::size_t oldLength = host.outputText().size();
  showReport(m, oldLength, loadExpressions(m, lines));
  host.enableBreak(false);
  host.revealOutput();
  host.pump();
  m.noteText = u"Файл " + name +
               (m.errFlag   ? u" загружен c ошибками"
                : m.brkFlag ? u" загрузка прервана"
                            : u" успешно загружен");
  m.globCount = countGlobalBindings(m);
  if (m.globCount > 0) host.enableVariables();
  host.refreshStatus(0);
  host.pump();
  m.busyFlag = m.brkFlag = m.stopFlag = false;
  return m.t;
}

namespace {

const Binding rdsBindings[] = {{u"RDS", lspRds}};

}  // namespace

extern const std::span<const Binding> rdsTable = rdsBindings;

}  // namespace ql
