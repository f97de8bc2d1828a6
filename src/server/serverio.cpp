// The server's READ and RDS. READ takes its lines from the client's input
// object (Set_Stinp) through a call back into the client; RDS loads a file
// expression by expression and leaves its report in the system message and
// the printed results in the response text.
#include <filesystem>

#include "core/atoms.h"
#include "core/dispatch.h"
#include "core/eval.h"
#include "core/handlers.h"
#include "core/memguard.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/textutil.h"
#include "platform/textfile.h"
#include "server/serverhost.h"
#include "startup/control.h"
#include "startup/rds.h"

namespace ql {

namespace au = automation;

namespace {

constexpr int32_t InputPastEnd = 62;

// The line before its first ";;" and then before its first "//", quotes
// regardless.
Text withoutComment(Text line) {
  for (const char16_t* mark : {u";;", u"//"})
    if (std::size_t at = line.find(mark); at != Text::npos) line.erase(at);
  return line;
}

// Adds the line's parentheses outside strings to the depth.
void countParens(TextView line, int& depth) {
  bool inString = false;
  for (char16_t c : line) {
    if (c == u'"') inString = !inString;
    else if (!inString && c == u'(') ++depth;
    else if (!inString && c == u')') --depth;
  }
}

// The client's next line; false at the end of its input. Any failure of the
// call ends the input: a client that can no longer answer never will.
bool nextClientLine(ServerHost& host, Text& line) {
  au::Variant result;
  au::CallFailure failure;
  if (!host.clientInput->invoke("ReadLine", au::Kind::Method, {}, result, failure)) return false;
  line = result.type == au::VarType::String ? fromUtf8(result.s) : Text();
  return true;
}

Text loadedSuffix(const Machine& m) {
  return m.errFlag ? u" загружен c ошибками" : m.brkFlag ? u" загрузка прервана" : u" успешно загружен";
}

Text chosenSourceFile(Machine& m) {
  ServerHost& host = serverHost(m);
  Text name = host.chooseOpenFile(u"Файлы LISP (*.lsp)|*.lsp|Файлы LISP (*.li)|*.li",
                                  host.rdsLastDir.empty() ? m.workingHome : host.rdsLastDir,
                                  u"Выбор LISP-файла");
  if (std::size_t slash = name.rfind(u'/'); slash != Text::npos) host.rdsLastDir = name.substr(0, slash);
  return name;
}

// Evaluates the file's expressions until its end, a failure or a break; a
// stop leaves the rest to give STOPSTATE.
void loadExpressions(Machine& m, SourceLines& file) {
  ServerHost& host = serverHost(m);
  Atom* csetq = MakeAtom(m, u"CSETQ");
  std::size_t counter = 0;
  Text expr, raw;
  for (;;) {
    ReadFileExpr(file, counter, expr, raw);
    if (expr.empty()) break;
    m.errFlag = false;
    host.lastExprText = expr;
    Ref x = ReadExpr(m, expr);
    m.errFlag = false;  // a reader error does not stop the load: ERRSTATE evaluates to itself
    m.errText.clear();
    Ref result = isCsetqLine(x.get(), csetq) ? csetqLine(m, expr, x.get()) : guardedEval(m, x.get());
    m.respText += ExprToStr(m, result.get()) + u"\n";
    if (m.errFlag || m.brkFlag) break;
  }
}

}  // namespace

Ref lspReadServer(Machine& m, Obj* args) {
  return withFirstArgDump(m, args, u"READ", [&]() -> Ref {
    ServerHost& host = serverHost(m);
    if (!host.clientInput) return m.nil;
    Text buffer, line;
    int depth = 0;
    do {
      if (!nextClientLine(host, line)) {
        host.flgTerm = true;
        return m.nil;
      }
      line = withoutComment(trimBlanks(line));
      countParens(line, depth);
      buffer += line + u" ";
    } while (depth != 0);
    host.lastExprText = buffer;
    m.noteText.clear();
    return ReadExpr(m, buffer);
  });
}

Ref lspRdsServer(Machine& m, Obj* file) {
  m.pendingOutput.clear();
  Text name = m.isNil(file) ? chosenSourceFile(m) : argumentText(m, file);
  if (name.empty()) return m.nil;
  name = fromUtf8(lispFilePath(m, name).string());
  Text source;
  if (!readTextFile(toUtf8(name), source)) {
    m.fail(u"RDS: Файл " + name + u" не найден!");
    return m.nil;
  }
  m.respText.clear();
  SourceLines lines(std::move(source));
  loadExpressions(m, lines);
  if (m.statFlag) clearStatTable(m);
  m.noteText = u"Файл " + name + loadedSuffix(m);
  m.busyFlag = m.brkFlag = m.stopFlag = false;
  return m.t;
}

}  // namespace ql
