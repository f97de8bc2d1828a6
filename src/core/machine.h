// The machine: all state of one interpreter. The heap comes first so that it
// outlives every reference the other members hold. Errors, breaks and stops
// are state here, never C++ exceptions: a failing routine calls fail() and
// returns the ERRSTATE atom it gives; while a flag is set, routines return
// the matching state atom at once (stateAtom()).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/builtin_types.h"
#include "core/dump.h"
#include "core/frames.h"
#include "core/globalindex.h"
#include "core/heap.h"
#include "core/lexemes.h"
#include "core/host.h"
#include "core/modules.h"
#include "core/objlist.h"
#include "core/resources.h"
#include "core/settings.h"

namespace ql {

// The function atoms being called, innermost last. Its slots grow up to
// SZAST and stay, so that a call's push is a compare and a store.
class FuncStack {
 public:
  std::size_t size() const { return depth_; }
  bool empty() const { return depth_ == 0; }
  bool full() const { return depth_ == room_; }
  bool roomFor(std::size_t n) const { return depth_ + n <= room_; }
  Atom* back() const { return slots_[depth_ - 1]; }
  void push(Atom* a) { slots_[depth_++] = a; }
  void pop_back() { --depth_; }
  void resize(std::size_t n) { depth_ = n; }  // only to fewer entries
  // Empties the stack and keeps at most `limit` slots.
  void clear(std::size_t limit) {
    depth_ = 0;
    if (slots_.size() > limit) setRoom(limit);
  }
  // One slot more, up to `limit` in all; false when there are already as many.
  bool grow(std::size_t limit) {
    if (slots_.size() >= limit) return false;
    setRoom(std::min(limit, std::max<std::size_t>(256, 2 * slots_.size())));
    return true;
  }

 private:
  void setRoom(std::size_t n) {
    slots_.resize(n);
    room_ = n;
  }
  std::vector<Atom*> slots_;
  std::size_t depth_ = 0;
  std::size_t room_ = 0;  // slots_.size(), kept beside depth_: every call tests it
};

// Gives a table of pointers its zeroed pages straight from the kernel,
// which backs a page only once it is written: a large table kept mostly
// empty costs a run neither the zeroing nor a fault on every page.
template <class T>
struct ZeroPagesAllocator {
  static_assert(std::is_pointer_v<T>, "zero bytes are a null pointer");
  using value_type = T;
  ZeroPagesAllocator() = default;
  template <class U>
  ZeroPagesAllocator(const ZeroPagesAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocatePages(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { freePages(p, n * sizeof(T)); }
  void construct(T*) {}  // a value-initialised slot: already zero
  void construct(T* p, T v) { *p = v; }
  friend bool operator==(ZeroPagesAllocator, ZeroPagesAllocator) { return true; }
};

// The global context's list, whose every change counts among pairWrites
// and globalWrites (object.h), as the writes into its pairs do. A list set
// whole may hold pairs without the global tags; a push or a drop to a tail
// keeps them all tagged.
class GlobalContext {
 public:
  Obj* get() const { return list_.get(); }
  operator const Ref&() const { return list_; }  // NOLINT: reads as the list
  bool operator==(const Ref& r) const { return list_ == r; }
  GlobalContext& operator=(Ref list) {
    list_ = std::move(list);
    changed();
    globalPairsTagged = false;
    return *this;
  }
  // Makes `spine`, a new pair whose rest is the list, the list's head.
  void push(Ref spine) {
    tag(asPair(spine.get()));
    list_ = std::move(spine);
    changed();
  }
  // Tags a pair of the list and the binding it holds as the global context's.
  static void tag(Pair* spine) {
    spine->tag |= Tag::GlobalSpine;
    if (Obj* binding = spine->car; binding && binding->isPair()) binding->tag |= Tag::GlobalBinding;
  }
  // Makes `tail`, a tail of the list, the whole list.
  void dropTo(const Ref& tail) {
    list_ = tail;
    changed();
  }

 private:
  void changed() {
    ++pairWrites;
    ++globalWrites;
  }
  Ref list_;
};

class Machine {
 public:
  // `omits` names the system atoms and builtins a program leaves out of
  // its object list (the web worker's smaller registry); none by default.
  using NameFilter = bool (*)(TextView name);
  explicit Machine(NameFilter omits = nullptr);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  // The system atoms and the builtins, in object-list order; a fresh
  // machine has them, and initialisation adds them again after a reset
  // (otherwise it binds only the handlers of the host now in place).
  void createSystemAtoms();
  // The kept system atoms below (nil, t, ...) from one list of names: found
  // in the object list once it holds them, dropped when it is emptied.
  void findSystemAtoms();
  void dropSystemAtoms();

  Heap heap;
  ObjList objList{heap};
  NameFilter registryOmits;
  Settings settings;

  // Interpreter state. The three flags share one word (flagWord), so that
  // the test for any of them is one load; so do the watchers of every step
  // (watchWord): the dump (DumpFlag), the debugger's step mode and state,
  // and the call statistics (STAT), which count what the short routes skip.
  // Both words make stepWord, zero on a plain step with nothing to serve.
  union {
    struct {
      union {
        struct {
          bool errFlag, brkFlag, stopFlag, unusedFlag;
        };
        uint32_t flagWord;
      };
      union {
        struct {
          bool dumpOn, dbgStepMode;
          int8_t dbgState;
          bool statFlag;
        };
        uint32_t watchWord;
      };
    };
    uint64_t stepWord = 0;
  };
  Text errText;
  Text noteText;
  Text pendingOutput;  // extra output of one evaluation, printed before "==> "
  DumpState dump;

  // Evaluator state (eval.h).
  Host* host;
  // The lexical context is the list lexTail under the slots of `frames`
  // from lexFrom up (eval.h: lexContext); the others are lists.
  Ref lexTail, labelsCtx;  // binding lists, newest first
  GlobalContext globCtx;
  uint32_t lexFrom = 0;
  BindStack frames;
  CallPlans callPlans;  // lambda lists lately bound the quick way (pairlis.cpp)
  GlobalLookups globalLookups;  // eval.h: globalBinding
  GlobalIndex globalIndex;      // the global context's length and bindings
  Ref iterCtx;  // IterContext: the hidden accumulators of the innermost ITER
  // The last pairs of lists ITER's COLLECTING extended lately, each with
  // pairWrites after its append: while the count stands, it is still the
  // list's last pair (forms/accumulate.cpp). Emptied when no ITER runs.
  struct ListEnd {
    Ref list, last;
    uint64_t writes = 0;
  };
  std::array<ListEnd, 4> collectEnds;
  bool mvFlag = false;
  Ref mvList;
  int evalDepth = 0;
  uint32_t seenTick = 0;  // the ticker's tick at the last poll; 0, which no tick is, asks for one
  bool busyFlag = false;
  Ref topExpr, topResult;
  int traceIndent = 0;
  FuncStack funcStack;              // the function atoms being called, innermost last
  std::vector<int16_t> loopStack;   // 1 PROG, -1 LOOP/DOTIMES/DOLIST, -2 ITER
  bool iterInFile = true;  // ITER's FOR ... IN-FILE; the web worker turns it off
  std::shared_ptr<Debugger> debugger;  // core/debugger.h; made when it first opens
  bool echoFlag = true;   // EchoFlag: the input is echoed before its result
  bool clsFlag = false;   // ResultLineOff: no "==> " line for this input
  int globCount = 0;      // bindings in the global context
  // The global context's head, the rest after it (only compared, never
  // read: it may be gone) and the count when SETQ last counted it.
  const Obj* globCountedHead = nullptr;
  const Obj* globCountedRest = nullptr;
  int globCounted = 0;
  // FIXED atoms of small values, so the commonest arithmetic results skip
  // even the object list's value index. The collector forgets the atoms it
  // removes from the object list.
  static constexpr int64_t SmallFixedMin = -1024, SmallFixedMax = 8191;
  std::vector<Atom*, ZeroPagesAllocator<Atom*>> smallFixed =
      std::vector<Atom*, ZeroPagesAllocator<Atom*>>(std::size_t(SmallFixedMax - SmallFixedMin + 1));

  // The least atom count at which a long evaluation trims unused number
  // atoms (gc.h); the heap holds the count of the moment.
  static constexpr int32_t TrimAtomsFloor = 200000;
  // The least count of bytes in the names of new strings that makes a trim
  // due (gc.h).
  static constexpr int64_t TrimStringBytesFloor = 8 << 20;

  // The collector (gc.h) and the Lisp timer's expression.
  bool gcBusy = false;
  bool timerTickBusy = false;
  bool cycleFlag = false;
  Ref timerExpr;
  int32_t timerInterval = 0;  // ms between ticks; none unless above 0
  // The block signals (forms/blocks.h): a RETURN or GO on its way to the
  // block it addresses.
  int16_t progSignal = 0;  // -1 RETURN to the innermost PROG, +1 GO
  int16_t loopSignal = 0;  // -1 RETURN to the innermost LOOP, DOTIMES, DOLIST or ITER
  // The evaluation time limit (TINT): checked where the evaluator pumps.
  bool timeLimited = false;
  Text timeLimitNote = u";; Допустимое время вычисления истекло";
  std::chrono::steady_clock::time_point deadline;

  // Builtins (dispatch.h): entries by id, ids by upper-case name.
  std::vector<BuiltinEntry> builtins;
  std::unordered_map<Text, int32_t> builtinIds;
  int32_t quoteId = -1, assertId = -1;
  std::vector<std::pair<Text, int32_t>> statTable;  // name, count; at most NSTA rows

  // Reader and printer state (reader.h, printer.h).
  LexemeTable lexemes;          // LexemeTable: the reader's and ExprToStr's, at most SZLEX
  LexemeTable diagLexemes;      // printDiag's own table, unbounded: diagnostics disturb nothing
  std::vector<Pair*> objStack;  // ObjStack: the open lists of the read in progress
  bool printUnlimited = false;  // PrintUnlimited: no 3000-pair cut

  // The state of modules above the core (core/modules.h), made on first use.
  std::array<std::unique_ptr<ModuleState>, std::size_t(ModuleSlot::Count)> modules;
  template <class State>
  State& moduleState(ModuleSlot slot) {
    auto& state = modules[std::size_t(slot)];
    if (!state) state = std::make_unique<State>();
    return static_cast<State&>(*state);
  }

  uint64_t gensymCounter = 0;  // the last number GENSYM used; never reset (predicates.cpp)

  // Start-up state (startup/init.h, startup/control.h).
  std::FILE* journal = nullptr;  // the open journal; nullptr while it is off
  bool journalKept = false;      // the journal was open when the machine was last reset
  Text lastLoadFolder, lastSaveFolder;  // where RDS's and WRS's dialogs open
  std::vector<Text> cmdArgs;     // CmdArgTable: "" and the words of CMDLINE
  Text workingHome;              // WorkingHome: the home folder, then SYSCHDIR's folder
  Program program = Desktop;     // the server sends trace lines to respText, file names to workingHome
  Text respText;                 // the server's response text: the library report, trace lines
  double lastEvalSeconds = 0;    // the library load's duration
  std::mt19937 rnd;              // RND's sequence, seeded at initialisation

  // Atoms kept for identity tests; the object list holds them.
  Atom* nil = nullptr;
  Atom* t = nullptr;
  Atom* lambda = nullptr;
  Atom* nlambda = nullptr;
  Atom* closure = nullptr;
  Atom* errState = nullptr;
  Atom* brkState = nullptr;
  Atom* stopState = nullptr;
  Atom* except = nullptr;
  // Builtins' atoms that forms are made of (FUNCALL's quoted arguments,
  // UNLESS's NOT), held: a class another builtin gives and takes away
  // cannot let the collector take them. Found with the system atoms;
  // nullptr for a builtin the program leaves out.
  Ref quoteAtom, notAtom;
  Atom* ver = nullptr;
  Atom* restKw = nullptr;
  Atom* optionalKw = nullptr;
  Atom* keyKw = nullptr;
  Atom* auxKw = nullptr;
  Atom* wholeKw = nullptr;

  // The resource tables (core/resources.h), made on first use.
  std::array<std::unique_ptr<ResourceOwner>, std::size_t(ResourceSlot::Count)> resources;
  template <class Owner>
  Owner& resource(ResourceSlot slot) {
    auto& owner = resources[std::size_t(slot)];
    if (!owner) owner = std::make_unique<Owner>(*this);
    return static_cast<Owner&>(*owner);
  }

  std::unique_ptr<HeadlessHost> ownHost = std::make_unique<HeadlessHost>();
  char16_t decimalSep = u'.';  // the number texts' separator; "." on this build

  // The state check: the state atom of the first flag set (break, error,
  // stop), or nullptr when all are clear.
  Atom* stateAtom() const {
    if (flagWord == 0) [[likely]] return nullptr;
    if (brkFlag) return brkState;
    if (errFlag) return errState;
    if (stopFlag) return stopState;
    return nullptr;
  }
  bool anyFlag() const { return flagWord != 0; }
  // Whether a LABELS function may be about, which closes the evaluator's
  // short routes (they do not look for one). LABELS leaves the context
  // absent, never NIL, when none is; a NIL there would only close them.
  bool labelsAbout() const { return labelsCtx.get() != nullptr; }
  // Raises an error: sets the flag and the message, gives ERRSTATE.
  Atom* fail(Text message);
  void clearFlags() {
    errFlag = brkFlag = stopFlag = false;
    errText.clear();
  }

  bool isNil(const Obj* o) const { return o == nullptr || o == nil; }
  Ref cons(Obj* car, Obj* cdr) { return Ref::adopt(heap.newPair(car, cdr)); }
  int32_t cellCount() const { return heap.cellCount(); }
  int32_t atomCount() const { return heap.atomCount(); }

  // First element and rest through the checked interface: an atom other
  // than NIL raises "Аргумент CAR - атом …" and gives ERRSTATE.
  Obj* car(Obj* o) {
    if (!o || o->isPair()) return o ? asPair(o)->car.get() : nullptr;
    return carOfAtom(o);
  }
  Obj* cdr(Obj* o) {
    if (!o || o->isPair()) return o ? asPair(o)->cdr.get() : nullptr;
    return cdrOfAtom(o);
  }

  void startTimeLimit();
  void stopTimeLimit() { timeLimited = false; }
  // Sets the break flag and the note once the limit has run out.
  void checkTimeLimit();

  // The interruption poll. A ticker thread advances a shared tick about
  // every 10 ms; pollDue() is a load and a compare. When a tick is due,
  // poll() lets events run (Host::pump) and checks the time limit.
  static inline std::atomic<uint32_t> tick{1};  // advanced by the ticker (machine.cpp)
  bool pollDue() const { return seenTick != tick.load(std::memory_order_relaxed); }
  void poll();
  // For long loops inside one builtin: polls when due and tells whether the
  // evaluation was broken off. Cheap enough to call on every pass.
  bool interrupted() {
    if (pollDue()) poll();
    return brkFlag;
  }

 private:
  Obj* carOfAtom(Obj* o);
  Obj* cdrOfAtom(Obj* o);
};

// A list built front to back, each new pair linked behind the last. No
// one else sees the pairs while they are linked, so the links are no
// writes a cached lookup must hear of (GlobalLookups).
class ListTail {
 public:
  Ref head;
  // A new last pair holding `element`.
  void append(Machine& m, Obj* element) {
    Ref cell = m.cons(element, nullptr);
    if (tail_) assignUnseen(tail_->cdr, cell.get());
    else head = cell;
    tail_ = asPair(cell.get());
  }
  // `rest` after the last pair, when there is one.
  void end(Obj* rest) {
    if (tail_) assignUnseen(tail_->cdr, rest);
  }
  bool empty() const { return !tail_; }

 private:
  Pair* tail_ = nullptr;
};

}  // namespace ql
