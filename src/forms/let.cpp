// LET (parallel binding) and LET* (sequential binding). Dynamic variables
// are bound in the global context, all others in the lexical one. Both
// contexts are rolled back on every exit, except that global variables the
// body created survive. A function that a DEFUN, DEFUNF, SEXPR or SFEXPR
// standing directly in the body defines keeps a frozen copy of the lexical
// context as it was right after binding.
#include <vector>

#include "core/builtins.h"
#include "core/eval.h"
#include "core/numtext.h"
#include "core/structure.h"
#include "forms/support.h"

namespace ql {

namespace {

bool isDefinition(Obj* form) {
  Obj* head = first(form);
  if (!form || form->isAtom() || !head || !head->isAtom()) return false;
  const Text& name = asAtom(head)->storedName;
  for (TextView d : {u"DEFUN", u"DEFUNF", u"SEXPR", u"SFEXPR"})
    if (equalsIgnoreCase(name, d)) return true;
  return false;
}

class LetForm {
 public:
  LetForm(Machine& m, Obj* args, bool sequential)
      : m_(m), args_(args), sequential_(sequential), name_(sequential ? u"LET*" : u"LET") {}

  Ref run() {
    Ref savedLex = m_.lexCtx, savedGlob = m_.globCtx;
    Ref result = bindVariables() ? runBody() : Ref(m_.errState);
    m_.lexCtx = savedLex;
    restoreGlobals(savedGlob);
    return result;
  }

 private:
  Ref refuse(Text reason) { return m_.fail(name_ + u": " + reason); }

  // The init forms of LET see none of the new bindings, those of LET* the
  // bindings before them.
  bool bindVariables() {
    if (IsCircular(first(args_))) {
      refuse(u"Список переменных зациклен");
      return false;
    }
    Ref specs = CopyTree(m_, first(args_));
    std::vector<Ref> lexical, dynamic;
    for (Obj* p = specs.get(); !m_.isNil(p); p = asPair(p)->cdr) {
      Obj* spec = m_.car(p);
      Obj* var = m_.errFlag ? nullptr : m_.car(spec);
      if (m_.errFlag) return false;
      if (var && var->isPair()) {
        refuse(u"Одна из LET-переменных [] - не атом");
        return false;
      }
      Atom* a = asAtom(var ? var : m_.nil);
      if ((a->cls & Cls::Apval) || NumKind(atomText(a), m_.decimalSep) != 0) {
        refuse(u"Одна из LET-переменных [" + a->storedName + u"] - константа");
        return false;
      }
      Ref value = m_.isNil(rest(spec)) ? Ref(m_.nil) : EVAL(m_, argAt(spec, 1));
      if (m_.errFlag) return false;
      watchAssign(m_, a, value.get());
      Ref binding = m_.cons(a, m_.cons(value.get(), nullptr).get());
      bool isDynamic = a->tag & Tag::Dynamic;
      if (sequential_)
        push(isDynamic ? m_.globCtx : m_.lexCtx, binding.get());
      else
        (isDynamic ? dynamic : lexical).push_back(binding);
    }
    for (const Ref& b : lexical) push(m_.lexCtx, b.get());
    for (const Ref& b : dynamic) push(m_.globCtx, b.get());
    return true;
  }

  void push(Ref& ctx, Obj* binding) { ctx = m_.cons(binding, ctx.get()); }

  // Stops on an error and on a RETURN for a loop; a GO or a RETURN for a
  // PROG does not stop the body.
  Ref runBody() {
    Ref definitionCtx = CopyTree(m_, m_.lexCtx.get());
    bool protectedCtx = false;
    Obj* body = rest(args_);
    if (m_.isNil(body)) return refuse(u"Тело функции пусто");
    Ref r;
    for (Obj* p = body; !m_.isNil(p); p = asPair(p)->cdr) {
      Obj* form = m_.car(p);
      if (m_.errFlag) return m_.errState;
      r = EVAL(m_, form);
      if (m_.errFlag) return m_.errState;
      if (m_.loopSignal == -1) return r;
      if (isDefinition(form) && !m_.anyFlag() && r && r->isAtom()) {
        if (!protectedCtx) ProtectTree(m_, definitionCtx.get());
        protectedCtx = true;
        assign(asAtom(r.get())->context, definitionCtx.get());
      }
    }
    return r;
  }

  // New global variables of the body survive; the dynamic bindings made
  // here and the global bindings older than LET keep their old place.
  void restoreGlobals(const Ref& savedGlob) {
    Ref end = std::move(m_.globCtx);
    m_.globCtx = savedGlob;
    if (ListLen(m_, savedGlob.get()) >= ListLen(m_, end.get())) return;
    for (Obj* c = end.get(); c && c->isPair(); c = asPair(c)->cdr) {
      Obj* binding = asPair(c)->car;
      Obj* var = first(binding);
      if (var && (var->tag & Tag::Dynamic)) continue;
      if (findBinding(m_.globCtx.get(), var)) continue;
      push(m_.globCtx, binding);
    }
  }

  Machine& m_;
  Obj* args_;
  bool sequential_;
  Text name_;
};

Ref lspLet(Machine& m, Obj* args) { return LetForm(m, args, false).run(); }
Ref lspLetStar(Machine& m, Obj* args) { return LetForm(m, args, true).run(); }

const Binding letBindings[] = {
    {u"LET", lspLet, u"LET"},
    {u"LET*", lspLetStar, u"LET*"},
};

}  // namespace

extern const std::span<const Binding> letTable = letBindings;

}  // namespace ql
