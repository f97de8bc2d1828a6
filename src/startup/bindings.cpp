/*
 * Collects the binding tables of the builtin modules into one list. The tables are declared here
 * by name and defined in their own modules, as consoleTable and controlTable are; allBindings
 * hands them out as a span of spans. A caller can thus walk over the builtins without including
 * the header of each module.
 */
#include "core/bindings.h"

namespace ql {

// A const object at namespace scope has internal linkage by default, hence the extern. Without it
// these lines would define objects of this file instead of referring to the modules' tables. A
// name declared here and used below but defined nowhere shows up as a link error.
extern const std::span<const Binding> evalTable;
extern const std::span<const Binding> backquoteTable;
extern const std::span<const Binding> gcTable;
extern const std::span<const Binding> stringsTable;
extern const std::span<const Binding> regexTable;
extern const std::span<const Binding> blobsTable;
extern const std::span<const Binding> hashTable;
extern const std::span<const Binding> readPrintTable;
extern const std::span<const Binding> plistTable;
extern const std::span<const Binding> listsTable;
extern const std::span<const Binding> predicatesTable;
extern const std::span<const Binding> stateTable;
extern const std::span<const Binding> arithTable;
extern const std::span<const Binding> compareTable;
extern const std::span<const Binding> exptTable;
extern const std::span<const Binding> bitsTable;
extern const std::span<const Binding> parseTable;
extern const std::span<const Binding> mathTable;
extern const std::span<const Binding> elementaryTable;
extern const std::span<const Binding> trigTable;
extern const std::span<const Binding> convertTable;
extern const std::span<const Binding> blockTable;
extern const std::span<const Binding> conditionalTable;
extern const std::span<const Binding> loopTable;
extern const std::span<const Binding> letTable;
extern const std::span<const Binding> tryTable;
extern const std::span<const Binding> variableTable;
extern const std::span<const Binding> definitionTable;
extern const std::span<const Binding> functionTable;
extern const std::span<const Binding> valueTable;
extern const std::span<const Binding> iterTable;
extern const std::span<const Binding> accumulateTable;
extern const std::span<const Binding> timerTable;
extern const std::span<const Binding> consoleTable;
extern const std::span<const Binding> outputTable;
extern const std::span<const Binding> controlTable;
extern const std::span<const Binding> rdsTable;
extern const std::span<const Binding> wrsTable;
extern const std::span<const Binding> imageTable;
extern const std::span<const Binding> varlistTable;
extern const std::span<const Binding> filesTable;
extern const std::span<const Binding> comTable;
extern const std::span<const Binding> registryTable;
extern const std::span<const Binding> sysInfoTable;
extern const std::span<const Binding> folderTable;
extern const std::span<const Binding> programTable;
extern const std::span<const Binding> enumerationTable;
extern const std::span<const Binding> dllTable;
extern const std::span<const Binding> colourTable;

// A new module needs two entries: a declaration above and a line in the array. With the
// declaration alone the program still builds, but the module's builtins are absent from the
// result.
std::span<const std::span<const Binding>> allBindings() {
  // Static storage keeps the returned span valid after the call. The array is set up once and
  // holds just pointer and length pairs; the bindings themselves stay in their modules.
  static const std::span<const Binding> tables[] = {
      evalTable,
      backquoteTable,
      gcTable,
      stringsTable,
      regexTable,
      blobsTable,
      hashTable,
      readPrintTable,
      plistTable,
      listsTable,
      predicatesTable,
      stateTable,
      arithTable,
      compareTable,
      exptTable,
      bitsTable,
      parseTable,
      mathTable,
      elementaryTable,
      trigTable,
      convertTable,
      blockTable,
      conditionalTable,
      loopTable,
      letTable,
      tryTable,
      variableTable,
      definitionTable,
      functionTable,
      valueTable,
      iterTable,
      accumulateTable,
      timerTable,
      consoleTable,
      outputTable,
      controlTable,
      rdsTable,
      wrsTable,
      imageTable,
      varlistTable,
      filesTable,
      comTable,
      registryTable,
      sysInfoTable,
      folderTable,
      programTable,
      enumerationTable,
      dllTable,
      colourTable,
  };
  // The span takes its length from the array type, so there is no count to keep in step when a
  // table is added.
  return tables;
}

}  // namespace ql
