#include "startup/varlist.h"

#include <vector>

#include "core/handlers.h"
#include "core/structure.h"
#include "core/textutil.h"

namespace ql {

namespace {

constexpr int NameWidth = 31, TypeWidth = 9, ValueWidth = 34;
constexpr std::size_t MaxRows = 100;

Text border() {
  return u"+" + Text(NameWidth, u'-') + u"+" + Text(TypeWidth, u'-') + u"+" +
         Text(ValueWidth, u'-') + u"+\n";
}

Text heading() {
  return u"| Имя переменной " + Text(15, u' ') + u"| Тип     | Значение " + Text(24, u' ') + u"|\n";
}

// A string's name is matched with letter case, any other without.
bool passes(TextView name, TextView filter) {
  if (!name.empty() && name[0] == u'"') return name.find(filter) != TextView::npos;
  return toUpper(name).find(toUpper(filter)) != Text::npos;
}

// Cell k of a column; past the cells the text filled, a blank one.
Text cellAt(const std::vector<Text>& cells, std::size_t k, int width) {
  return k < cells.size() && !cells[k].empty() ? cells[k] : Text(std::size_t(width), u' ');
}

bool isBlank(TextView cell) { return cell.find_first_not_of(u' ') == TextView::npos; }

class Table {
 public:
  Table(Machine& m, Text filter) : m_(m), filter_(std::move(filter)) {}

  // One or more rows per binding that passes the filter; the type shows
  // on the first row only.
  // A context that comes back on itself lists each binding once; a long
  // one lets Break and the time limit end the table.
  void addContext(Obj* ctx, bool lexical) {
    ForEachPairOnce(ctx, [&](Pair* p) {
      if (m_.interrupted()) return false;
      Obj* binding = p->car;
      Obj* var = first(binding);
      Text name = printDiag(m_, var);
      if (!passes(name, filter_)) return true;
      Obj* cell = rest(binding);
      Text value = cell && cell->isPair() ? printDiag(m_, asPair(cell)->car) : Text(u"NIL");
      const char16_t* type = lexical                            ? u"Лексич.  "
                             : var && (var->tag & Tag::Dynamic) ? u"Динамич. "
                                                                : u"Глобальн.";
      addRows(name, value, type);
      return true;
    });
  }

  Text text;

 private:
  void addRows(TextView name, TextView value, TextView type) {
    SplitCells(name, names_, NameWidth);
    SplitCells(value, values_, ValueWidth);
    for (std::size_t k = 0; k < MaxRows; ++k) {
      Text n = cellAt(names_, k, NameWidth), v = cellAt(values_, k, ValueWidth);
      if (isBlank(n) && isBlank(v)) break;
      text += u"|" + n + u"|" + (k == 0 ? Text(type) : Text(TypeWidth, u' ')) + u"|" + v + u"|\n";
    }
  }

  Machine& m_;
  Text filter_;
  std::vector<Text> names_, values_;
};

Ref lspVarList(Machine& m, Obj* args) {
  if (ListLen(m, lexContext(m)) < 1 && ListLen(m, m.globCtx.get()) < 1) {
    m.noteText = u"Переменных нет";
    return m.nil;
  }
  Table table(m, hasArg(args, 0) ? argumentText(m, first(args)) : Text());
  table.addContext(lexContext(m), true);
  table.addContext(m.globCtx.get(), false);
  if (m.brkFlag) return m.brkState;
  m.pendingOutput += u"\n" + border() + heading() + border() + table.text + border();
  return m.t;
}

const Binding varlistBindings[] = {{u"VARLIST", lspVarList}};

}  // namespace

extern const std::span<const Binding> varlistTable = varlistBindings;

}  // namespace ql
