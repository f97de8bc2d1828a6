#include "startup/wrs.h"

#include <algorithm>

#include "core/gc.h"
#include "core/printer.h"
#include "core/structure.h"
#include "core/textutil.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "startup/control.h"

namespace ql {

namespace {

constexpr uint32_t LiteralClasses = Cls::Fixed | Cls::Bits | Cls::String | Cls::Float;
constexpr std::size_t WrapAfter = 70;

// An atom as the reader takes it back: its printed name, a string's inner
// quotes doubled.
Text readableText(const Atom* a) {
  const Text& name = atomText(a);
  return a->cls & Cls::String ? StringLiteral(name) : name;
}

// A line ends after the first ")" or blank outside strings beyond its
// 70th character (the first line's 71st).
void appendWrapped(Text& out, TextView text) {
  Text line;
  std::size_t count = 0;
  bool inString = false;
  for (char16_t c : text) {
    if (c == u'"') inString = !inString;
    line.push_back(c);
    if (++count > WrapAfter && (c == u')' || c == u' ') && !inString) {
      out += line + u"\n";
      line.clear();
      count = 1;
    }
  }
  out += line + u"\n";
}

void appendDefinitions(Machine& m, Text& out) {
  m.objList.forEach([&](Atom* a) {
    if (!definitionKind(a)) return;
    out += u";;\n";
    appendWrapped(out, definitionText(m, a));
  });
}

bool reachesPairTwice(Machine& m, Obj* x) {
  m.cycleFlag = false;
  MarkTree(m, x, 1);
  bool twice = m.cycleFlag;
  MarkTree(m, x, 0);
  return twice;
}

// A value as RDS reads it back: numbers and strings as they are, other
// atoms and lists quoted. False for a value that reaches a pair twice.
bool valueText(Machine& m, Obj* value, Text& text) {
  if (value->isAtom()) {
    Atom* v = asAtom(value);
    text = (v->cls & LiteralClasses ? Text() : Text(u"'")) + readableText(v);
    return true;
  }
  if (reachesPairTwice(m, value)) return false;
  text = u"'" + printReadable(m, value);
  return true;
}

Text cyclicComment(TextView name) {
  return u";; Значение " + Text(name) + u" есть циклическая структура. Она не может быть выгружена.\n";
}

void appendConstants(Machine& m, Text& out) {
  m.objList.forEach([&](Atom* a) {
    if (isSavedConstant(a)) out += constantText(a) + u"\n";
  });
}

// Returns whether a value was left out for reaching a pair twice. A
// context that comes back on itself gives each binding once; a long one
// lets Break and the time limit end the walk.
bool appendGlobals(Machine& m, Text& out) {
  if (m.isNil(m.globCtx.get())) return false;
  out += u";;\n;; Глобальные переменные\n;;\n";
  bool cyclic = false;
  ForEachPairOnce(m.globCtx.get(), [&](Pair* p) {
    if (m.interrupted()) return false;
    Obj* binding = p->car;
    Obj* var = first(binding);
    Text name = var && var->isAtom() ? asAtom(var)->storedName() : printReadable(m, var);
    Obj* cell = rest(binding);
    Obj* value = cell && cell->isPair() && asPair(cell)->car ? asPair(cell)->car : m.nil;
    Text text;
    if (valueText(m, value, text)) out += u"(SETQ " + name + u" " + text + u")\n";
    else out += cyclicComment(name), cyclic = true;
    return true;
  });
  return cyclic;
}

// (WRS [file]): T when the file was written, NIL when no file was chosen
// or the user kept the old one.
Ref lspWrs(Machine& m, Obj* args) {
  if (m.program == Server && m.isNil(first(args))) return m.fail(u"WRS: Опущено имя файла");
  std::optional<std::filesystem::path> path = saveTarget(m, first(args), u"Файлы LISP|*.lsp", u"Выбор LISP-файла");
  if (!path) return m.nil;
  Text name = fromUtf8(path->string());
  bool cyclic = false;
  Text state = StateFileText(m, cyclic);
  if (m.brkFlag) return m.brkState;
  if (!replaceTextFile(*path, state))
    return m.fail(u"WRS: Не удалось записать файл " + name);
  m.noteText = u"Состояние сохранено в файле " + name;
  if (cyclic) m.noteText += u"\nБыли обнаружены циклические структуры. Их вызгрузка невозможна.";
  return m.t;
}

const Binding wrsBindings[] = {{u"WRS", lspWrs}};

}  // namespace

const char16_t* definitionKind(const Atom* a) {
  return a->cls & Cls::Expr    ? u"SEXPR"
         : a->cls & Cls::Fexpr ? u"SFEXPR"
         : a->cls & Cls::Macro ? u"SMACRO"
                               : nullptr;
}

Text definitionText(Machine& m, const Atom* a) {
  Text body = trimBlanks(printReadable(m, a->value));
  return u"(" + Text(definitionKind(a)) + u" " + a->storedName() + u" ( LAMBDA " +
         body.substr(std::min<std::size_t>(1, body.size())) + u" )";
}

// Constants whose value is an atom carry its class besides APVAL and print
// by its name; _VER is the system's own.
bool isSavedConstant(const Atom* a) {
  return (a->cls & Cls::Apval) && atomText(a) != a->storedName() && a->storedName() != u"_VER";
}

// A value that is neither a number nor a string (a function name such as
// CAR) is quoted, or the line would fail when it is loaded back.
Text constantText(const Atom* a) {
  const Atom* v = static_cast<const Atom*>(a->value);
  bool literal = v->cls & (Cls::Numeric | Cls::String);
  return u"(CSETQ " + a->storedName() + (literal ? u" " : u" '") + readableText(v) + u")";
}

Text StateFileText(Machine& m, bool& cyclic) {
  Text out = u";;\n;; " + atomText(m.ver) + u"\n;;\n;; Функции\n;;\n";
  appendDefinitions(m, out);
  out += u";;\n;; Константы\n;;\n";
  appendConstants(m, out);
  cyclic = appendGlobals(m, out);
  return out;
}

std::optional<std::filesystem::path> saveTarget(Machine& m, Obj* file, TextView filter, TextView title) {
  if (m.lastSaveFolder.empty()) m.lastSaveFolder = fromUtf8(homeFolder().string());
  Text name;
  if (m.isNil(file)) {
    name = m.host->chooseSaveFile(filter, m.lastSaveFolder, title);
    if (std::size_t slash = name.rfind(u'/'); slash != Text::npos) m.lastSaveFolder = name.substr(0, slash);
  } else {
    name = argumentText(m, file);
  }
  if (name.empty()) {
    m.noteText.clear();
    return std::nullopt;
  }
  std::filesystem::path path = lispFilePath(m, name);
  std::error_code ignored;
  if (std::filesystem::exists(path, ignored) &&
      !m.host->askYesNo(u"Файл " + fromUtf8(path.string()) + u" сушествует. Перезаписать (Да/Нет)?"))
    return std::nullopt;
  return path;
}

extern const std::span<const Binding> wrsTable = wrsBindings;

}  // namespace ql
