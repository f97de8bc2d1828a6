// The line-indexed reader: the first byte chooses the reader's settings,
// the rest is the file; every line is read in order, then some out of it.
#include "fuzz.h"
#include "platform/fstr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const auto path = ql::fuzz::scratchFile(ql::fuzz::bytesOf(data + 1, size - 1), "input.txt");
  ql::Fstr reader;
  reader.DosMode(options & 1);
  reader.CodePage(options & 2 ? 866 : 1251);
  if (options & 4) {  // the smallest tables, so that they grow at every line
    reader.InitSize(2);
    reader.ExtSize(1);
  }
  if (reader.fstrOpen(path) != 0) return 0;
  while (reader.CurrStr() != 0 && reader.CurrStr() <= reader.GlobStr()) reader.GetLine(0);
  for (int32_t n : {reader.GlobStr(), reader.GlobStr() + 1, 1, 0, -1, options % (reader.GlobStr() + 1)})
    reader.GetLine(n);
  reader.fstrClose();
  return 0;
}
