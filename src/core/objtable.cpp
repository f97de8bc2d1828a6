/*
 * Builds a text table of the atoms whose names match a search text. A walk of the object list
 * copies each match into a Row of plain text, so sorting and drawing no longer need the atoms. The
 * rows are then sorted by name, split into cells of fixed width, padded and framed, and the
 * finished table is left in m.pendingOutput.
 */
#include "core/objtable.h"

#include <algorithm>
#include <vector>

#include "core/builtins.h"
#include "core/convert.h"
#include "core/printer.h"

namespace ql {

namespace {

struct ClassName {
  uint32_t bit;
  const char16_t* name;
};
constexpr ClassName kClassNames[] = {
    {Cls::Subr, u"SUBR"},         {Cls::Fsubr, u"FSUBR"},     {Cls::Expr, u"EXPR"},
    {Cls::Fexpr, u"FEXPR"},       {Cls::Apval, u"APVAL"},     {Cls::Fixed, u"FIXED"},
    {Cls::Rational, u"RATIONAL"}, {Cls::Bits, u"BITS"},       {Cls::String, u"STRING"},
    {Cls::Float, u"FLOAT"},       {Cls::Macro, u"MACRO"},     {Cls::Blob, u"BLOB"},
    {Cls::Window, u"WINDOW"},     {Cls::File, u"FILE"},       {Cls::Dialog, u"DIALOG"},
    {Cls::Control, u"CONTROL"},   {Cls::Com, u"COM"},         {Cls::Hash, u"HASH"},
    {Cls::Complex, u"CPLX"},
};

// The titles in lspObjList are spelt out to these widths (11 characters and 30 spaces fill the
// 41), so a change here needs one there.
constexpr std::size_t kNameWidth = 41, kFlagWidth = 17, kNameShown = 80;
constexpr std::size_t kWidths[] = {kNameWidth, kFlagWidth, kFlagWidth};

struct Row {
  Text columns[3];  // name, classes, property list
};

// Bits without an entry in kClassNames are left out; Cls::Subr with Cls::Fixed gives
// "SUBR;FIXED;".
Text classNames(uint32_t cls) {
  Text out;
  for (const ClassName& c : kClassNames)
    if (cls & c.bit) (out += c.name) += u';';
  return out;
}

Row rowOf(Machine& m, const Atom* a) {
  Text name = a->storedName().size() > kNameShown ? a->storedName().substr(0, kNameShown) + u"..." : a->storedName();
  Text plist = m.isNil(a->plist) ? Text() : printDiag(m, a->plist);
  return {{std::move(name), classNames(a->cls), std::move(plist)}};
}

// Strings match the search text exactly, other names without letter case.
bool selected(const Text& name, const Text& search, const Text& upperSearch) {
  // An empty search text is found in every name, so then only an empty stored name is left out.
  if (name.empty()) return false;
  if (name.starts_with(u'"')) return name.find(search) != Text::npos;
  return toUpper(name).find(upperSearch) != Text::npos;
}

bool blank(TextView cell) { return cell.find_first_not_of(u' ') == TextView::npos; }

Text border() {
  Text line = u"+";
  for (std::size_t w : kWidths) (line += Text(w, u'-')) += u'+';
  return line + u'\n';
}

// One row over as many lines as its longest column needs.
void appendRow(const Row& row, std::vector<Text> (&cells)[3], Text& out) {
  for (int k = 0; k < 3; ++k) SplitCells(row.columns[k], cells[k], int(kWidths[k]));
  // A column that has run out gives empty cells, which count as blank, so the loop ends at the
  // latest one line past the longest column.
  for (std::size_t j = 0;; ++j) {
    auto cell = [&](int k) { return j < cells[k].size() ? TextView(cells[k][j]) : TextView(); };
    if (blank(cell(0)) && blank(cell(1)) && blank(cell(2))) return;
    out += u'|';
    for (int k = 0; k < 3; ++k) {
      out += cell(k);
      // The min keeps the unsigned difference from wrapping when a cell is wider than its column.
      out.append(kWidths[k] - std::min(kWidths[k], cell(k).size()), u' ');
      out += u'|';
    }
    out += u'\n';
  }
}

}  // namespace

Ref lspObjList(Machine& m, Obj* args) {
  Text search;
  if (args && args->isPair()) {
    Obj* x = first(args) ? first(args) : m.nil;
    if (x->isAtom()) search = Unquote(atomText(asAtom(x)));
  }
  Text upperSearch = toUpper(search);
  std::vector<Row> rows;
  m.objList.forEach([&](Atom* a) {
    if (selected(a->storedName(), search, upperSearch)) rows.push_back(rowOf(m, a));
  });
  // Compares names as rowOf cut them: longer names alike in their first 80 characters tie and stay
  // in list order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.columns[0] < b.columns[0]; });

  Text out = border();
  out += u"| Имя атома " + Text(30, u' ') + u"| Станд. флаги    | Доп. флаги      |\n";
  out += border();
  std::vector<Text> cells[3];
  for (const Row& row : rows) appendRow(row, cells, out);
  out += border();
  m.pendingOutput = std::move(out);
  return m.t;
}

}  // namespace ql
