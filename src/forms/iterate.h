// ITER and its clauses. ITER (iterate.cpp) is block -2: it sets up its
// FOR, REPEAT and GENERATING drivers, runs its body until a driver ends,
// and owns IterContext, the private context of the innermost running ITER
// where the accumulation clauses (accumulate.cpp) keep their hidden values
// and NEXT finds its generators. Numbers stay exact on their canonical
// texts until a FLOAT or a non-number takes part.
#pragma once

#include "core/machine.h"
#include "numeric/bigtext.h"

namespace ql {

constexpr int16_t IterBlock = -2;

// The context the routines below work on: IterContext or LexCtx.
enum class IterScope { Private, Lexical };

// Pushes a new binding (variable value); never looks for an existing one.
void IterBind(Machine& m, Obj* var, Obj* value, IterScope scope);
// Gives the first binding of the variable a new value; none: nothing.
void IterSet(Machine& m, Obj* var, Obj* value, IterScope scope);
// The value of the first binding of the variable; false when there is none.
bool IterGet(Machine& m, Obj* var, Ref& out, IterScope scope);
bool IterIsBound(Machine& m, Obj* var, IterScope scope);

// Whether o is the keyword atom of that upper-case name.
bool isWord(const Obj* o, TextView word);
// The n-th element of a form (0-based); NIL where the form has none.
Obj* partAt(Machine& m, Obj* form, int n);

// Number classes as ITER compares them: the class word as a whole.
bool isClass(const Obj* o, uint32_t cls);
bool isNumberAtom(const Obj* o);
// The leading-number reading of an atom's name; `ratio` reads a rational
// as the quotient of its parts. Beyond the double range: an infinity.
double leadingDouble(const Obj* o, bool ratio);
// Exact sum or product of two integer or rational names (`rational`
// chooses RatAdd/RatMul), machine integers while they fit; the interned
// result, or the failure "<who>: ..." of a computation too long.
enum class ExactOp { Add, Mul };
Ref exactResult(Machine& m, TextView who, ExactOp op, const Obj* x, const Obj* y, bool rational);
// -1, 0 or 1 by BigCmp or RatCmp on the names.
int exactCompare(const Obj* x, const Obj* y, bool rational);

}  // namespace ql
