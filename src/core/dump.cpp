/*
 * Writes the trace's lines to its file and closes it, reporting failures through the host. Lines
 * go from dumpLine through writeRecord, and a refused one ends the trace. Each close first takes
 * the handle out of the dump state, so ~DumpState cannot close it again.
 */
#include "core/dump.h"

#include <cerrno>
#include <utility>

#include "core/convert.h"
#include "core/machine.h"
#include "platform/failures.h"

namespace ql {

namespace {

// Switches the trace off; the file it wrote to is handed back.
std::FILE* switchOff(Machine& m) {
  std::FILE* file = std::exchange(m.dump.file, nullptr);
  m.dumpOn = false;
  m.dump.fileName.clear();
  m.host->onDumpSwitched(false);
  return file;
}

}  // namespace

void dumpLine(Machine& m, TextView text) {
  if (!m.dump.file) return;
  std::string line = toUtf8(NestPrefix(m.settings.nest, m.dump.depth));
  line += toUtf8(text);
  line += '\n';
  // Not flushed, so a full disk may show only at a later line or the close.
  if (!writeRecord(m.dump.file, line, false)) dumpWriteFailed(m);
}

bool writeRecord(std::FILE* file, std::string_view bytes, bool flush) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return written && (!flush || std::fflush(file) == 0) && !std::ferror(file);
}

bool writeLine(std::FILE* file, TextView text) { return writeRecord(file, toUtf8(text) + "\n", true); }

void dumpWriteFailed(Machine& m) {
  // Error and name are taken first: fclose may change errno, and switchOff clears the name.
  const int32_t failure = failureNumber(errno);
  const Text name = m.dump.fileName;
  std::fclose(switchOff(m));
  m.host->message(writeFailureMessage(name, failure));
}

namespace {

void closeReported(Machine& m, std::FILE* file, const Text& name) {
  if (file && std::fclose(file) != 0) m.host->message(writeFailureMessage(name, failureNumber(errno)));
}

}  // namespace

void closeDumpFile(Machine& m) { closeReported(m, std::exchange(m.dump.file, nullptr), m.dump.fileName); }

void dumpOff(Machine& m) {
  // A copy, because switchOff empties the name before closeReported uses it.
  const Text name = m.dump.fileName;
  closeReported(m, switchOff(m), name);
}

}  // namespace ql
