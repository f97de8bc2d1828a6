// TRY: (TRY expr EXCEPT handler) catches an error raised while expr runs,
// rolls the variable contexts back to deep copies taken before, and runs the
// handler with the caught message still readable. Breaks and stops are
// never caught.
#include "core/builtins.h"
#include "core/eval.h"
#include "core/structure.h"
#include "forms/blocks.h"

namespace ql {

namespace {

Ref lspTry(Machine& m, Obj* args) {
  if (argAt(args, 1) != m.except) return m.fail(u"TRY: Второй аргумент - не атом EXCEPT");
  if (m.isNil(rest(rest(args)))) return m.fail(u"TRY: Отсутствует обработчик после EXCEPT");
  Ref lex = CopyTree(m, lexContext(m));
  Ref glob = CopyTree(m, m.globCtx.get());
  Ref labels = m.labelsCtx;
  Ref v = EVAL(m, first(args));
  if (!m.errFlag) return v;
  // A RETURN or GO that the error overtook is dropped with it.
  m.errFlag = false;
  clearSignals(m);
  enterLexContext(m, CopyTree(m, lex.get()).get());
  m.globCtx = CopyTree(m, glob.get());
  m.labelsCtx = labels;
  Ref result = EVAL(m, argAt(args, 2));
  if (!m.errFlag) m.errText.clear();
  return result;
}

const Binding tryBindings[] = {{u"TRY", lspTry, u"TRY"}};

}  // namespace

extern const std::span<const Binding> tryTable = tryBindings;

}  // namespace ql
