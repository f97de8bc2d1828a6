// The design file: the bytes as a .dlg file, checked and, when sound,
// taken into a design the way the Open command does; a design read must
// be written back as one that reads again.
#include <cstdlib>

#include "designer/designfile.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ql::Text text = ql::fuzz::textOf(data, size);
  if (ql::design::damagedLine(text)) return 0;
  ql::design::Model model;
  ql::design::applyDesignText(model, text);
  if (ql::design::damagedLine(ql::design::designText(model))) std::abort();
  return 0;
}
