#include "core/dump.h"

#include "core/convert.h"
#include "core/machine.h"

namespace ql {

void dumpLine(Machine& m, TextView text) {
  if (!m.dump.file) return;
  std::string line = toUtf8(NestPrefix(m.settings.nest, m.dump.depth));
  line += toUtf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), m.dump.file);
}

void dumpOff(Machine& m) {
  if (m.dump.file) {
    std::fclose(m.dump.file);
    m.dump.file = nullptr;
  }
  m.dumpOn = false;
  m.dump.fileName.clear();
  m.host->onDumpSwitched(false);
}

}  // namespace ql
