// Calls into shared libraries: LOADLIBRARY (dlopen), CALLAPI (dlsym and
// one libffi call; no generated code) and FREELIBRARY (dlclose). Lisp sees
// a library as a small number into this process's table, which counts its
// loads. CALLAPI keeps the calling model programs rely on: each argument
// is one value, the list's first argument is the function's last
// parameter, at most ten; a FIXED passes as a 32-bit int, the addresses
// the builtin makes as pointers, and the result is read as a 32-bit int.
// A BLOB argument gets a zeroed buffer of its size whose bytes become the
// BLOB's after the call. A hardware fault inside the called function ends
// the call with an error instead of the process (platform/faultguard.h).
#include <dlfcn.h>
#include <ffi.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/printer.h"
#include "core/stringatoms.h"
#include "platform/faultguard.h"
#include "platform/paths.h"
#include "text/blobs.h"

namespace ql {

namespace {

constexpr int MaxArguments = 10;

struct LoadedLibrary {
  void* handle = nullptr;  // nullptr: a free number
  int loads = 0;
};

std::vector<LoadedLibrary>& libraries() {
  static std::vector<LoadedLibrary> table;
  return table;
}

// The atom a builtin sees for x (a constant stands for its value), nullptr
// for a list or nothing.
const Atom* seenAtom(Obj* x) { return x && x->isAtom() ? shownAtom(asAtom(x)) : nullptr; }

// The text of a name argument: a STRING's text, any other atom's name.
Text nameArg(Machine& m, Obj* x) {
  if (!x) return m.nil->storedName();
  if (isStringAtom(x)) return stringText(x);
  return x->isAtom() ? atomText(asAtom(x)) : ExprToStr(m, x);
}

// The library of a number argument, nullptr when the number names none.
LoadedLibrary* libraryOf(Obj* x) {
  const Atom* a = seenAtom(x);
  if (!a || a->numCache != NumCache::Int) return nullptr;
  const int64_t n = a->num.i;
  auto& table = libraries();
  if (n < 1 || n > int64_t(table.size()) || !table[std::size_t(n - 1)].handle) return nullptr;
  return &table[std::size_t(n - 1)];
}

Ref apiLoadLibrary(Machine& m, Obj* args) {
  const Text name = nameArg(m, first(args));
  const std::string path = toUtf8(name);
  void* handle = isWholePath(path) ? ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!handle) return m.fail(u"LOADLIBRARY: ошибка при загрузке библиотеки " + name);
  auto& table = libraries();
  std::size_t slot = table.size();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].handle == handle) {  // loaded before: the same number, one more load
      ++table[i].loads;
      return MakeFixed(m, int64_t(i + 1));
    }
    if (!table[i].handle && slot == table.size()) slot = i;
  }
  if (slot == table.size()) table.emplace_back();
  table[slot] = {handle, 1};
  return MakeFixed(m, int64_t(slot + 1));
}

Ref apiFreeLibrary(Machine& m, Obj* args) {
  LoadedLibrary* lib = libraryOf(first(args));
  if (!lib) return m.fail(u"FREELIBRARY: ошибка при выгрузке библиотеки " + nameArg(m, first(args)));
  ::dlclose(lib->handle);
  if (--lib->loads == 0) lib->handle = nullptr;
  return m.t;
}

// One argument as the call passes it: its ffi type and the storage its
// value points to.
struct CallArgument {
  ffi_type* type = &ffi_type_sint32;
  int32_t number = 0;   // a FIXED by value; a REF slot; 0 for anything unrecognised
  void* pointer = nullptr;
  std::string text;     // a VAL STRING's copy
  std::vector<uint8_t> buffer;  // a BLOB's scratch bytes
  int blob = 0;         // the BLOB's slot number, 0 for none

  void passPointer(void* p) {
    type = &ffi_type_pointer;
    pointer = p;
  }
};

bool isExactly(const Atom* a, uint32_t cls) { return a && a->cls == cls; }

// The value of a FIXED that fits 32 signed bits.
bool int32Value(const Atom* a, int32_t& v) {
  if (a->numCache != NumCache::Int || a->num.i < INT32_MIN || a->num.i > INT32_MAX) return false;
  v = int32_t(a->num.i);
  return true;
}

// A BLOB argument found by its name passes a zeroed buffer of the BLOB's
// size (at least one byte, so even an empty BLOB has an address); its own
// bytes are not passed in. A name that is no BLOB's passes 0.
void passBlob(Machine& m, Obj* value, CallArgument& arg) {
  arg.blob = FindBlob(m, value);
  if (!arg.blob) return;
  arg.buffer.assign(std::max<std::size_t>(blobTable(m).slot(arg.blob).data.size(), 1), 0);
  arg.passPointer(arg.buffer.data());
}

// Fills one argument from its (HEAD value) list; false for a form the call
// refuses.
bool prepareArgument(Machine& m, Obj* form, CallArgument& arg) {
  if (!form || !form->isPair() || !rest(form) || !rest(form)->isPair()) return false;
  const Atom* head = seenAtom(first(form));
  Obj* value = first(rest(form));
  const Atom* atom = seenAtom(value);
  const bool byRef = head && equalsIgnoreCase(atomText(head), u"REF");
  if (isExactly(atom, Cls::Fixed)) {
    if (!int32Value(atom, arg.number)) return false;
    if (byRef) arg.passPointer(&arg.number);
  } else if (byRef || isExactly(atom, Cls::Blob)) {
    passBlob(m, value, arg);
  } else if (isExactly(atom, Cls::String)) {
    arg.text = toUtf8(stringText(value));
    arg.passPointer(arg.text.data());
  }
  return true;
}

// What the function left in a BLOB's buffer becomes the BLOB's bytes.
void copyBack(Machine& m, const CallArgument& arg) {
  Bytes& data = blobTable(m).slot(arg.blob).data;
  std::copy_n(arg.buffer.begin(), data.size(), data.data());
}

// The call itself, run under the fault guard.
struct ForeignCall {
  ffi_cif cif;
  void* target = nullptr;
  void** values = nullptr;
  ffi_arg result = 0;
};

void runForeignCall(void* call) {
  auto* c = static_cast<ForeignCall*>(call);
  ffi_call(&c->cif, FFI_FN(c->target), &c->result, c->values);
}

const char16_t* faultText(int sig) {
  switch (sig) {
    case SIGSEGV: return u"нарушение доступа к памяти, SIGSEGV";
    case SIGBUS: return u"ошибка шины, SIGBUS";
    case SIGFPE: return u"арифметическая ошибка, SIGFPE";
    default: return u"недопустимая команда, SIGILL";
  }
}

Ref apiCallApi(Machine& m, Obj* args) {
  LoadedLibrary* lib = libraryOf(first(args));
  const Text function = nameArg(m, argAt(args, 1));
  void* target = lib ? ::dlsym(lib->handle, toUtf8(function).c_str()) : nullptr;
  if (!target) return m.fail(u"CALLAPI: ошибка при определении точки входа " + function);
  std::vector<Obj*> forms;
  for (Obj* p = rest(rest(args)); p && p->isPair(); p = asPair(p)->cdr) forms.push_back(asPair(p)->car);
  if (int(forms.size()) > MaxArguments) return m.fail(u"CALLAPI: число аргументов функции больше 10");
  std::array<CallArgument, MaxArguments> prepared;
  std::array<ffi_type*, MaxArguments> types{};
  std::array<void*, MaxArguments> values{};
  const std::size_t n = forms.size();
  for (std::size_t k = 0; k < n; ++k) {
    // The list's first argument is the last parameter.
    CallArgument& arg = prepared[n - 1 - k];
    if (!prepareArgument(m, forms[k], arg)) return m.fail(u"CALLAPI: неверный аргумент " + ExprToStr(m, forms[k]));
  }
  for (std::size_t i = 0; i < n; ++i) {
    types[i] = prepared[i].type;
    values[i] = prepared[i].type == &ffi_type_pointer ? static_cast<void*>(&prepared[i].pointer)
                                                       : static_cast<void*>(&prepared[i].number);
  }
  ForeignCall call{{}, target, values.data()};
  if (ffi_prep_cif(&call.cif, FFI_DEFAULT_ABI, unsigned(n), &ffi_type_sint32, types.data()) != FFI_OK)
    return m.fail(u"CALLAPI: ошибка при определении точки входа " + function);
  if (const int fault = runGuarded(runForeignCall, &call))
    return m.fail(u"CALLAPI: аварийное завершение функции " + function + u" (" + faultText(fault) +
                  u"); библиотека могла остаться в неисправном состоянии");
  for (std::size_t i = 0; i < n; ++i)
    if (prepared[i].blob) copyBack(m, prepared[i]);
  return MakeFixed(m, int32_t(call.result));
}

const Binding dllBindings[] = {
    {u"LOADLIBRARY", apiLoadLibrary},
    {u"FREELIBRARY", apiFreeLibrary},
    {u"CALLAPI", apiCallApi},
};

}  // namespace

extern const std::span<const Binding> dllTable = dllBindings;

}  // namespace ql
