// SYSGETOPENNAME, SYSGETSAVENAME, SYSGETCOLOR and SYSGETFONT: the host's
// choosers asked from Lisp. A cancelled or failed dialog gives NIL and no
// error; only the arguments are refused.
#include <cstdio>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/stringatoms.h"
#include "platform/paths.h"

namespace ql {

namespace {

// The text of an argument: a string's without its quotes, another atom's
// name, "" for a pair.
Text argText(Obj* o) {
  if (!o || !o->isAtom()) return {};
  return Unquote(asAtom(o)->storedName());
}

// The folder a dialog opens in: a relative name lies in the home folder.
Text startFolder(Obj* o) {
  Text folder = argText(o);
  return folder.empty() ? folder : fromUtf8(programPath(folder).string());
}

Ref chosenFile(Machine& m, const Text& name) { return name.empty() ? Ref(m.nil) : Ref(MakeString(m, name)); }

Ref sysGetOpenName(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Параметры sysGetOpenName опущены");
  Obj* filter = hasArg(args, 1) ? argAt(args, 1) : nullptr;
  if (!isStringAtom(first(args))) return m.fail(u"Первый параметр sysGetOpenName - не строка");
  if (hasArg(args, 1) && !isStringAtom(filter)) return m.fail(u"Второй параметр sysGetOpenName - не строка");
  Text title = hasArg(args, 2) ? argText(argAt(args, 2)) : Text(u"Открыть");
  Text filterText = filter ? stringText(filter) : Text(u"Все файлы|*.*");
  return chosenFile(m, m.host->chooseOpenFile(filterText, startFolder(first(args)), title));
}

Ref sysGetSaveName(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Все параметры sysGetSaveName опущены");
  if (!hasArg(args, 1)) return m.fail(u"Второй параметр sysGetSaveName опущен");
  if (!isStringAtom(first(args))) return m.fail(u"Первый параметр sysGetSaveName - не строка");
  if (!isStringAtom(argAt(args, 1))) return m.fail(u"Второй параметр sysGetSaveName - не строка");
  Text title = hasArg(args, 2) ? argText(argAt(args, 2)) : Text(u"Сохранить как...");
  Text name = m.host->chooseSaveFile(stringText(argAt(args, 1)), startFolder(first(args)), title);
  return chosenFile(m, name);
}

// The colour as the system writes colours: "&H" and the hexadecimal
// digits of red, green, blue, red first, without leading zeros.
Ref sysGetColor(Machine& m, Obj* args) {
  if (!m.isNil(args)) return m.fail(u"У функции sysGetColor параметры недопустимы");
  std::optional<uint32_t> rgb = m.host->chooseColor(u"Цвет", std::nullopt);
  if (!rgb) return m.nil;
  char digits[16];
  std::snprintf(digits, sizeof digits, "&H%X", unsigned(*rgb & 0xFFFFFF));
  return MakeAtom(m, ascii(digits));
}

// (name size bold italic); a whole size is a FIXED, another a FLOAT.
Ref sysGetFont(Machine& m, Obj* args) {
  if (!m.isNil(args)) return m.fail(u"У функции sysGetFont параметры недопустимы");
  std::optional<FontChoice> font = m.host->chooseFont(u"Выбор фонта...", std::nullopt);
  if (!font) return m.nil;
  Ref tail = m.cons(truth(m, font->bold).get(), m.cons(truth(m, font->italic).get(), nullptr).get());
  Ref size = MakeAtom(m, DblText(font->size));
  return m.cons(MakeString(m, font->name), m.cons(size.get(), tail.get()).get());
}

const Binding commonDialogBindings[] = {
    {u"SYSGETOPENNAME", sysGetOpenName, u"sysGetOpenName"},
    {u"SYSGETSAVENAME", sysGetSaveName, u"sysGetSaveName"},
    {u"SYSGETCOLOR", sysGetColor, u"sysGetColor"},
    {u"SYSGETFONT", sysGetFont, u"sysGetFont"},
};

}  // namespace

extern const std::span<const Binding> commonDialogTable = commonDialogBindings;

}  // namespace ql
