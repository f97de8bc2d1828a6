#include "core/machine.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "core/dispatch.h"
#include "core/memguard.h"

namespace ql {

namespace {

// The ticker: one thread for the process, never joined; it touches nothing
// but the tick.
void startTicker() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::thread([] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Machine::tick.fetch_add(1, std::memory_order_relaxed) + 1 == 0)
          Machine::tick.fetch_add(1, std::memory_order_relaxed);  // 0 is no tick: see seenTick
      }
    }).detach();
  });
}

}  // namespace

Machine::Machine(NameFilter omits) : registryOmits(omits), host(nullptr) {
  useThrowingGmpAllocation();
  startTicker();
  host = ownHost.get();
  // Room for every builtin at once: growing by doubling moves each entry.
  builtins.reserve(builtinRegistrations().size());
  builtinIds.reserve(builtinRegistrations().size());
  heap.signalTrimFrom(TrimAtomsFloor, TrimStringBytesFloor, &seenTick);
  createSystemAtoms();
}

namespace {

struct KeptAtom {
  const char16_t* name;
  Atom* Machine::*slot;
};

constexpr KeptAtom keptAtoms[] = {
    {u"NIL", &Machine::nil},           {u"T", &Machine::t},
    {u"LAMBDA", &Machine::lambda},     {u"NLAMBDA", &Machine::nlambda},
    {u"CLOSURE", &Machine::closure},   {u"ERRSTATE", &Machine::errState},
    {u"BRKSTATE", &Machine::brkState}, {u"STOPSTATE", &Machine::stopState},
    {u"EXCEPT", &Machine::except},     {u"_VER", &Machine::ver},
    {u"&REST", &Machine::restKw},      {u"&OPTIONAL", &Machine::optionalKw},
    {u"&KEY", &Machine::keyKw},        {u"&AUX", &Machine::auxKw},
    {u"&WHOLE", &Machine::wholeKw},
};

}  // namespace

// Runs again once the real host is known: a machine that has its atoms (and
// adding a name already present changes nothing) only takes that host's
// handlers, which spares start-up a second pass over every builtin.
void Machine::createSystemAtoms() {
  if (nil) {
    bindHostBuiltins(*this);
    return;
  }
  auto constant = [this](const char16_t* name) {
    if (!registryOmits || !registryOmits(name)) objList.add(name, Cls::Apval);
  };
  for (const char16_t* name : {u"NIL", u"T", u"LAMBDA", u"NLAMBDA", u"CLOSURE"}) constant(name);
  objList.add(u"_VER", Cls::String | Cls::Apval);
  for (const char16_t* name : {u"ERRSTATE", u"BRKSTATE", u"STOPSTATE", u"EXCEPT", u"FSUBR", u"SUBR",
                               u"EXPR", u"FEXPR", u"MACRO", u"APVAL", u"FIXED", u"BITS", u"STRING",
                               u"FLOAT", u"CPLX"})
    constant(name);
  registerBuiltin(*this, u"COMPLEX", Cls::Subr);
  registerBuiltin(*this, u"COMPLEXP", Cls::Subr);
  for (const char16_t* name : {u"WINDOW", u"FILE", u"BLOB", u"COM", u"DIALOG", u"CONTROL", u"HASH",
                               u"RATIONAL"})
    constant(name);
  registerBuiltins(*this);
  for (const char16_t* name : {u"&REST", u"&OPTIONAL", u"&KEY", u"&AUX", u"&WHOLE"}) constant(name);
  findSystemAtoms();
}

void Machine::findSystemAtoms() {
  for (const KeptAtom& k : keptAtoms) this->*k.slot = objList.find(k.name);
  quoteAtom = objList.find(u"QUOTE");
  notAtom = objList.find(u"NOT");
}

void Machine::dropSystemAtoms() {
  for (const KeptAtom& k : keptAtoms) this->*k.slot = nullptr;
  quoteAtom = notAtom = nullptr;
}

Machine::~Machine() {
  if (timerInterval > 0) host->armTimer(0, nullptr);  // its ticks would reach a dead machine
  for (auto& owner : resources) owner.reset();
  if (journal) std::fclose(journal);
  frames.popTo(0);
  objList.clear();
}

Atom* Machine::fail(Text message) {
  errFlag = true;
  errText = std::move(message);
  return errState;
}

Obj* Machine::carOfAtom(Obj* o) { return fail(u"Аргумент CAR - атом " + asAtom(o)->storedName()); }

Obj* Machine::cdrOfAtom(Obj* o) { return fail(u"Аргумент CDR - атом " + asAtom(o)->storedName()); }

}  // namespace ql

namespace ql {


void Machine::poll() {
  seenTick = tick.load(std::memory_order_relaxed);
  host->pump();
  if (timeLimited) checkTimeLimit();
}

void Machine::startTimeLimit() {
  timeLimited = settings.tInt > 0;
  if (timeLimited) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.tInt);
}

void Machine::checkTimeLimit() {
  auto now = std::chrono::steady_clock::now();
  if (now < deadline) return;
  noteText = timeLimitNote;
  brkFlag = true;
  deadline = now + std::chrono::milliseconds(settings.tInt);  // the timer keeps ticking
}

}  // namespace ql
