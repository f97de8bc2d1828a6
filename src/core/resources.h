// Resource tables: the files, graphics windows, automation objects,
// dialogs, hash tables and BLOBs that Lisp programs hold open live per
// machine, each table behind one owner. The machine creates an owner the
// first time its subsystem asks for it; ResetMachine and EXIT close the
// owners in one fixed order (the order of ResourceSlot), each closed slot
// with its journal line, before the journal itself closes.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/text.h"

namespace ql {

class Machine;

// What a closed slot held, for its journal line.
enum class ResourceKind { File, Window, ComObject, Dialog, HashTable };

// "<<< <date> <time> !!! Закрыт файл NAME >>>" and the like, while the
// journal is open.
void journalClosed(Machine& m, ResourceKind kind, TextView atomName);

// The closing order.
enum class ResourceSlot { Files, Windows, ComObjects, Dialogs, HashTables, Blobs, Count };

class ResourceOwner {
 public:
  virtual ~ResourceOwner() = default;
  // Closes every open slot, writing each one's journal line.
  virtual void closeAll(Machine& m) = 0;
  // Whether ResetMachine closes the table too (EXIT always does).
  virtual bool closedByReset() const { return true; }
};

// Closes the tables in their order: for ResetMachine (byReset) or EXIT.
void closeResources(Machine& m, bool byReset);

// The file table as builtins of other modules reach it (BLODUMP* writes
// its listing to a Lisp file): a file named by its FILE atom's name.
class FileOutputs : public ResourceOwner {
 public:
  // Whether that file is open in OUTPUT or APPEND mode.
  virtual bool openForOutput(TextView atomName) = 0;
  // Writes text and "\n" to such a file and writes out all it holds; false
  // with errno set when the system refuses.
  virtual bool writeLineNow(TextView atomName, TextView text) = 0;
};

// The file table, or nullptr while none was made on this machine.
FileOutputs* fileOutputs(Machine& m);

}  // namespace ql
