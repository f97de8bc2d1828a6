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
  const Text& name = asAtom(head)->storedName();
  if (name.size() != 5 && name.size() != 6) return false;
  for (TextView d : {u"DEFUN", u"DEFUNF", u"SEXPR", u"SFEXPR"})
    if (equalsIgnoreCase(name, d)) return true;
  return false;
}

// Whether a form of the body may define a function: only then is the
// frozen copy of the context taken.
bool hasDefinition(Obj* body) {
  for (RestWalk walk(body); Pair* p = walk.pair(); walk.next())
    if (isDefinition(p->car)) return true;
  return false;
}

// Whether the specs are read as they stand: each (var) or (var atom). The
// copy LET binds from shows its init forms to EVAL, and only a list among
// them could come back to the program as a part of the copy.
bool plainSpecs(Obj* specs) {
  for (Obj* p = specs; p && p->isPair(); p = asPair(p)->cdr) {
    Obj* spec = asPair(p)->car;
    if (!spec || !spec->isPair()) return false;
    Obj* init = asPair(spec)->cdr;
    if (!init) continue;
    if (!init->isPair() || asPair(init)->cdr) return false;
    if (Obj* form = asPair(init)->car; form && form->isPair()) return false;
  }
  return true;
}

// The lexical bindings LET makes once all init forms are evaluated: the
// usual few held in place, without an allocation.
class PendingBindings {
 public:
  void add(Obj* var, Ref value) {
    if (count_ < InPlace) inPlace_[count_] = {var, std::move(value)};
    else more_.emplace_back(var, std::move(value));
    ++count_;
  }
  template <class Bind>
  void forEach(Bind bind) {
    for (int i = 0; i < count_; ++i) {
      auto& [var, value] = i < InPlace ? inPlace_[i] : more_[std::size_t(i - InPlace)];
      bind(var, value);
    }
  }

 private:
  static constexpr int InPlace = 8;
  std::pair<Obj*, Ref> inPlace_[InPlace];
  std::vector<std::pair<Obj*, Ref>> more_;
  int count_ = 0;
};

class LetForm {
 public:
  LetForm(Machine& m, Obj* args, bool sequential)
      : m_(m), args_(args), sequential_(sequential), name_(sequential ? u"LET*" : u"LET") {}

  Ref run() {
    Ref savedGlob = m_.globCtx;
    Ref result;
    {
      LexScope scope(m_);
      result = bindVariables() ? runBody() : Ref(m_.errState);
    }
    keepNewGlobals(m_, savedGlob);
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
    Ref specs = plainSpecs(first(args_)) ? Ref(first(args_)) : CopyTree(m_, first(args_));
    PendingBindings lexical;
    std::vector<Ref> dynamic;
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
        refuse(u"Одна из LET-переменных [" + a->storedName() + u"] - константа");
        return false;
      }
      Ref value = m_.isNil(rest(spec)) ? Ref(m_.nil) : EVAL(m_, argAt(spec, 1));
      if (m_.errFlag) return false;
      watchAssign(m_, a, value.get());
      if (sequential_)
        bindTaking(m_, a, value.detach());
      else if (a->tag & Tag::Dynamic)
        dynamic.push_back(m_.cons(a, m_.cons(value.get(), nullptr).get()));
      else
        lexical.add(a, std::move(value));
    }
    lexical.forEach([&](Obj* var, Ref& value) { bindTaking(m_, var, value.detach()); });
    for (const Ref& b : dynamic) pushGlobalPair(m_, b.get());
    return true;
  }

  // Stops on an error and on a RETURN for a loop; a GO or a RETURN for a
  // PROG does not stop the body.
  Ref runBody() {
    Obj* body = rest(args_);
    Ref definitionCtx = hasDefinition(body) ? CopyTree(m_, lexContext(m_)) : nullptr;
    bool protectedCtx = false;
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
