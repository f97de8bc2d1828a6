/*
 * Closes the machine's resource tables by walking its owner slots in index order, and words their
 * journal lines.
 */
#include "core/resources.h"

#include "core/journal.h"
#include "core/machine.h"

namespace ql {

void journalClosed(Machine& m, ResourceKind kind, TextView atomName) {
  // Indexed by ResourceKind, so the order must match that enum: Dialog (3) picks the fourth text.
  static const char16_t* const texts[] = {u"!!! Закрыт файл ", u"!!! Закрыто окно ",
                                          u"!!! Уничтожен COM-объект ", u"!!! Уничтожен диалог ",
                                          u"!!! Уничтожена hash-таблица "};
  journalLine(m, texts[int(kind)] + Text(atomName));
}

void closeResources(Machine& m, bool byReset) {
  for (auto& owner : m.resources)
    if (owner && (!byReset || owner->closedByReset())) owner->closeAll(m);
}

FileOutputs* fileOutputs(Machine& m) {
  // The cast is unchecked: whatever fills the Files slot must derive from FileOutputs.
  return static_cast<FileOutputs*>(m.resources[std::size_t(ResourceSlot::Files)].get());
}

}  // namespace ql
