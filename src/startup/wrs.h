// The state file: WRS saves the user's part of the machine as a Lisp source
// file that RDS loads back — every function and macro as SEXPR, SFEXPR or
// SMACRO, every constant whose value is an atom as a CSETQ line, every
// global variable as a SETQ line (a value that reaches a pair twice only
// as a comment). Values print whole and readable: strings with their inner
// quotes doubled, no pair or lexeme limit.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "core/builtins.h"

namespace ql {

// A function's or macro's SEXPR, SFEXPR or SMACRO line, unwrapped; the
// kind is nullptr for an atom that has no such definition.
const char16_t* definitionKind(const Atom* a);
Text definitionText(Machine& m, const Atom* a);
// A constant whose value is an atom of its own class, but _VER, and its
// CSETQ line.
bool isSavedConstant(const Atom* a);
Text constantText(const Atom* a);

// The file's text; `cyclic` tells whether a value had to be left out.
Text StateFileText(Machine& m, bool& cyclic);

// The file a saving builtin (WRS, WRITEIMAGE) writes: the argument's name,
// or without one a name chosen in the save dialog, whose folder becomes
// lastSaveFolder; a bare name lies in the home folder. Nothing when no name
// was given (the note is emptied) or the user keeps an existing file.
std::optional<std::filesystem::path> saveTarget(Machine& m, Obj* file, TextView filter, TextView title);

extern const std::span<const Binding> wrsTable;

}  // namespace ql
