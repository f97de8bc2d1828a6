/*
 * Gives Lisp programs byte buffers, BLOBs, that they can create, search, edit, convert and list. A
 * BLOB is an atom carrying the Blob class, and its bytes sit in a slot of the machine's table that
 * is found by the atom's name at each use. A typical builtin checks its arguments, looks up the
 * slot, turns 1-based positions into offsets and works on the slot's bytes. An atom can have the
 * class without a slot, so the class check and the lookup are separate steps. Work that polls for
 * events must confirm afterwards that the buffer is still the same.
 */
#include "text/blobs.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "core/handlers.h"
#include "core/numtext.h"
#include "core/resources.h"
#include "core/stringatoms.h"
#include "numeric/numutil.h"
#include "platform/failures.h"

namespace ql {

bool Bytes::zeroed(std::size_t n) {
  if (n == 0) {
    clear();
    return true;
  }
  // calloc delivers the bytes already zero. The old buffer is replaced only once the new one
  // exists, so after a false result the object still holds what it held.
  auto* p = static_cast<uint8_t*>(std::calloc(n, 1));
  if (!p) return false;
  p_.reset(p);
  n_ = n;
  return true;
}

bool Bytes::assign(std::span<const uint8_t> bytes) {
  if (bytes.empty()) {
    clear();
    return true;
  }
  // The copy is made before the old buffer is let go, so `bytes` may even be a view into this same
  // object.
  auto* p = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (!p) return false;
  std::memcpy(p, bytes.data(), bytes.size());
  p_.reset(p);
  n_ = bytes.size();
  return true;
}

void BlobTable::renew(int size) {
  // Clearing before resizing makes all slots fresh ones; a resize alone would keep the old
  // contents of those that remain. A negative size counts as 0.
  slots.clear();
  slots.resize(std::size_t(std::max(size, 0)));
  // The slot scans run up to count, so it must not exceed the number of slots: with count 15,
  // shrinking the table to 8 brings it to 8.
  count = std::min(count, int(slots.size()));
}

void BlobTable::closeAll(Machine&) {
  // Assigning an empty slot releases the old bytes and name. The number of slots stays, and so
  // does count.
  for (BlobSlot& s : slots) s = BlobSlot();
}

BlobTable& blobTable(Machine& m) { return m.resource<BlobTable>(ResourceSlot::Blobs); }

// Returns a slot number from 1, or 0 for a non-atom and for a name without a slot. Released slots
// are skipped, and the scan is linear up to the highest slot number in use so far.
int FindBlob(Machine& m, const Obj* blob) {
  if (!blob || !blob->isAtom()) return 0;
  BlobTable& t = blobTable(m);
  const Text& name = static_cast<const Atom*>(blob)->storedName();
  for (int k = 1; k <= t.count; ++k)
    if (!t.slot(k).free && t.slot(k).name == name) return k;
  return 0;
}

// The pointer leads into the table's vector and does not survive a renew. Fetch it again after
// anything that may run other Lisp code.
BlobSlot* blobSlot(Machine& m, const Obj* blob) {
  int k = FindBlob(m, blob);
  return k ? &blobTable(m).slot(k) : nullptr;
}

namespace {

// Classes are bits of one mask, so these tests also accept an atom that carries further flags.
bool isFixed(const Obj* o) { return classOf(o) & Cls::Fixed; }
bool isString(const Obj* o) { return classOf(o) & Cls::String; }
bool isBlob(const Obj* o) { return classOf(o) & Cls::Blob; }

// A null object stands for NIL here and so reads as NIL's name.
Text nameText(Machine& m, const Obj* o) { return o ? nameOf(o) : m.nil->storedName(); }

// A value read from an atom's name by the 32-bit or the 16-bit reader;
// nothing, with the reader's error flag cleared, when the reader refuses it.
std::optional<int32_t> readLong(Machine& m, const Obj* o) {
  // The reader reports refusal through the machine's error flag. It has to be clear on entry, or a
  // good value would be taken for a refused one; it is cleared again so that the builtin can fail
  // with its own message.
  int32_t v = StrToLng(m, nameText(m, o));
  if (!m.errFlag) return v;
  m.errFlag = false;
  return std::nullopt;
}
std::optional<int32_t> readShort(Machine& m, const Obj* o) {
  // The narrower reader limits the value to 16 bits before it is widened for the caller: 40000 is
  // refused here, though readLong can hold it.
  int16_t v = StrToInt(m, nameText(m, o));
  if (!m.errFlag) return v;
  m.errFlag = false;
  return std::nullopt;
}
// A position or length: a refused value reads as 0, which every check of
// positions and lengths refuses.
int64_t position(Machine& m, const Obj* o) { return readLong(m, o).value_or(0); }

// The span borrows the string's bytes. Callers may pass a temporary string because it lives until
// the end of the full call expression; a span kept longer would dangle.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
// A STRING atom's text as the bytes a BLOB holds: UTF-8.
std::string utf8Of(const Obj* s) { return toUtf8(stringText(s)); }

// The arithmetic is in 64 bits, so a position and length near the 32-bit limit cannot overflow. In
// a BLOB of 10 bytes, position 9 with length 2 ends at 10 and fits, and length 3 does not.
bool fits(const Bytes& d, int64_t p, int64_t n) { return p >= 1 && n >= 0 && p - 1 + n <= int64_t(d.size()); }

// Does no checking itself: the position and length must have passed fits or an equal test first.
std::string_view field(const Bytes& d, int64_t start, int64_t len) {
  return {reinterpret_cast<const char*>(d.data()) + (start - 1), std::size_t(len)};
}

// A BLOB is as long as a 32-bit position can reach.
constexpr int64_t MaxBlobLength = INT32_MAX;

Ref outOfMemory(Machine& m, const char16_t* who) {
  return m.fail(Text(who) + u": " + failureDescription(Failure::OutOfMemory));
}

Ref list(Machine& m, std::initializer_list<Obj*> elements) {
  Ref head;
  // Builds from the last element because cons adds in front; head keeps the part built so far
  // referenced.
  for (auto it = std::rbegin(elements); it != std::rend(elements); ++it) head = m.cons(*it, head.get());
  return head;
}

// ---- the checks every builtin but BLOCOPY begins with ----

struct Checks {
  // The count limits lo and hi are inclusive, and equal when the number of arguments is fixed. The
  // messages are borrowed pointers, used during the check and not kept.
  const char16_t* noArgs;
  const char16_t* count;
  int lo, hi;
  const char16_t* notAtom;
  const char16_t* notBlob;
};

// The BLOB argument, or nullptr after failing.
Obj* checkBlob(Machine& m, Obj* args, const Checks& c) {
  // The order decides which message a call with several mistakes gets: no arguments, wrong count,
  // not an atom, not a BLOB. Callers answer nullptr with m.errState because the failure is already
  // recorded.
  if (m.isNil(args)) return m.fail(c.noArgs), nullptr;
  int n = ArgCount(m, args);
  if (n < c.lo || n > c.hi) return m.fail(c.count), nullptr;
  Obj* b = first(args);
  if (!isAtomArg(b)) return m.fail(c.notAtom), nullptr;
  if (!isBlob(b)) return m.fail(c.notBlob), nullptr;
  return b;
}

// ---- BLOCREATE, BLODESTROY, BLOEQ ----

Ref bloCreate(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"bloCreate: опущены аргументы");
  if (ArgCount(m, args) != 2) return m.fail(u"bloCreate: число аргументов должно быть ровно 2");
  Obj* sym = argAt(args, 0);
  Obj* size = argAt(args, 1);
  if (!isAtomArg(sym)) return m.fail(u"bloCreate: первый аргумент должен быть атомом");
  Atom* a = sym ? asAtom(sym) : m.nil;
  // An atom that is already a BLOB gets its own message; the next test refuses an atom with any
  // other class, such as a number or a string.
  if (a->cls & Cls::Blob) return m.fail(u"BLOB " + a->storedName() + u" уже существует");
  if (a->cls) return m.fail(u"bloCreate: недопустимый флаг у первого аргумента");
  if (!isFixed(size)) return m.fail(u"Второй аргумент у bloCreate должны иметь тип FIXED");
  BlobTable& t = blobTable(m);
  // Takes the lowest released slot, or the one after count when none is free. With count 3 and
  // slot 2 released it picks 2; with all three in use it picks 4, which fails in a table of three
  // slots.
  int k = 1;
  while (k <= t.count && !t.slot(k).free) ++k;
  if (k > int(t.slots.size())) return m.fail(u"bloCreate: Превышено максимальное к-во BLOB-ов");
  std::optional<int32_t> n = readLong(m, size);
  if (!n || *n < 0) return m.fail(u"bloCreate: недопустимый размер BLOB");
  Bytes data;
  // The memory is obtained before the slot, the count or the atom is touched, so a failure leaves
  // the table and the atom as they were.
  if (!data.zeroed(std::size_t(*n))) return outOfMemory(m, u"bloCreate");
  t.count = std::max(t.count, k);
  BlobSlot& s = t.slot(k);
  s.data = std::move(data);
  s.name = a->storedName();
  s.free = false;
  a->cls = Cls::Blob;
  // The atom's former property list is replaced by (Size n BLOBHANDLE k). replaceInBlob relies on
  // this order when it updates the second cell with a new length.
  assign(a->plist, list(m, {MakeAtom(m, u"Size"), size, MakeAtom(m, u"BLOBHANDLE"), MakeFixed(m, k)}).get());
  return Ref(a);
}

Ref bloDestroy(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Опущены аргументы у bloDestroy");
  if (ArgCount(m, args) != 1) return m.fail(u"Число аргументов у bloDestroy должно быть равно 1");
  Obj* b = first(args);
  if (!isAtomArg(b)) return m.fail(u"Аргумент у bloDestroy должно быть атомом");
  if (classOf(b) & Cls::Apval) return m.fail(u"Аргумент у bloDestroy не должен быть константой");
  if (!isBlob(b)) return m.fail(u"Аргумент у bloDestroy не имеет тип BLOB");
  Atom* a = asAtom(b);
  // Only the Blob bit is taken off, but the whole property list goes, including anything added to
  // it after creation.
  a->cls &= ~Cls::Blob;
  assign(a->plist, nullptr);
  // Resetting the slot frees the bytes and lets bloCreate reuse the number. count is not lowered.
  // A BLOB without a slot is still destroyed with T as the result.
  if (BlobSlot* s = blobSlot(m, a)) *s = BlobSlot();
  return m.t;
}

bool sameBytes(const Bytes& x, const Bytes& y) {
  // Sizes are compared first because std::equal reads as many bytes from the second buffer as the
  // first one has.
  return x.size() == y.size() && std::equal(x.data(), x.data() + x.size(), y.data());
}

Ref blobsEqual(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Опущены аргументы у bloEQ");
  if (ArgCount(m, args) != 2) return m.fail(u"Число аргументов у bloEQ должно быть равно 2");
  Obj* b1 = argAt(args, 0);
  Obj* b2 = argAt(args, 1);
  if (!isAtomArg(b1)) return m.fail(u"bloEQ: первый аргумент - не атом");
  if (!isBlob(b1)) return m.fail(u"bloEQ: первый аргумент - не BLOB");
  if (!isAtomArg(b2)) return m.fail(u"bloEQ: второй аргумент - не атом");
  if (!isBlob(b2)) return m.fail(u"bloEQ: второй аргумент - не BLOB");
  BlobSlot* s1 = blobSlot(m, b1);
  BlobSlot* s2 = blobSlot(m, b2);
  // A missing slot makes the answer false, even when both arguments are the same atom.
  return truth(m, s1 && s2 && sameBytes(s1->data, s2->data));
}

// ---- BLOFILL and the searches ----

Ref fillBlob(Machine& m, Obj* args) {
  Obj* b = checkBlob(m, args,
                     {u"Опущены аргументы у bloFill", u"Число аргументов у bloFill должно быть ровно 2", 2, 2,
                      u"bloFill: аргумент, задающий BLOB - не атом",
                      u"bloFill: аргумент, задающий BLOB не является BLOBом"});
  if (!b) return m.errState;
  Obj* code = argAt(args, 1);
  if (!isFixed(code)) return m.fail(u"bloFill: аргумент COD не типа FIXED");
  std::optional<int32_t> v = readShort(m, code);
  // 300 passes the 16-bit reader and is refused here, while 40000 is refused by the reader
  // already; both lead to the same message. The check precedes the lookup, so a bad code fails
  // even for a BLOB without a slot.
  if (!v || *v < 0 || *v > 255) return m.fail(u"bloFill: значение аргумента COD вне допустимого диапазона");
  BlobSlot* s = blobSlot(m, b);
  if (!s) return m.nil;
  std::fill_n(s->data.data(), s->data.size(), uint8_t(*v));
  return m.t;
}

// The position of the first occurrence of `what` at or after `start`
// (which is 1 or more), 0 when there is none.
Ref searchResult(Machine& m, const Bytes& d, int64_t start, std::span<const uint8_t> what) {
  const auto size = int64_t(d.size());
  // This comes first so that the pointer below stays inside the buffer; it also answers for an
  // empty BLOB. An empty pattern is therefore found at `start` only when `start` is a real
  // position.
  if (start > size) return MakeFixed(m, 0);
  if (what.empty()) return MakeFixed(m, start);
  const uint8_t* from = d.data() + (start - 1);
  const void* at = memmem(from, std::size_t(size - start + 1), what.data(), what.size());
  // Turns the address back into a 1-based position. In the bytes "abcabc" with start 2, "abc" is
  // found at offset 3 and the result is 4.
  return MakeFixed(m, at ? static_cast<const uint8_t*>(at) - d.data() + 1 : 0);
}

Ref bloFstr(Machine& m, Obj* args) {
  Obj* b = checkBlob(m, args,
                     {u"Опущены аргументы у bloFstr", u"Число аргументов у bloFstr должно быть 2 или 3", 2, 3,
                      u"bloFstr: аргумент, задающий BLOB - не атом",
                      u"bloFstr: аргумент, задающий BLOB не является BLOBом"});
  if (!b) return m.errState;
  const int n = ArgCount(m, args);
  Obj* second = argAt(args, 1);
  Obj* text = second;
  int64_t start = 1;
  // The class of the second argument decides between (blob text) and (blob start text), and the
  // argument count is then checked against the form chosen.
  if (isFixed(second)) {
    start = position(m, second);
    if (start <= 0) return m.fail(u"bloFstr: значение аргумента START меньше или равно 0");
    if (n == 2) return m.fail(u"bloFstr: опущен аргумент SEARCH");
    text = argAt(args, 2);
    if (!isString(text)) return m.fail(u"bloFstr: аргумент SEARCH не имеет тип STRING");
  } else if (isString(second)) {
    if (n == 3) return m.fail(u"bloFstr: лишний аргумент");
  } else {
    return m.fail(u"bloFstr: аргумент SEARCH не имеет тип STRING");
  }
  BlobSlot* s = blobSlot(m, b);
  if (!s) return m.nil;
  return searchResult(m, s->data, start, bytesOf(utf8Of(text)));
}

// What BLOFINT, BLOFBYT, BLOFLNG and BLOFFLO differ in.
struct NumberSearch {
  // One search routine serves four builtins through this description. The type name and the range
  // texts are appended to the builtin's name, so they begin with a colon.
  const char16_t* name;
  uint32_t cls;          // the class SEARCH must have
  const char16_t* notClass;
  int width;             // bytes of the image; 8 for a double
  double lo, hi;         // the integer range, unless a double is sought
  const char16_t* outOfRange;
};

// (blob start x): the first place of x's bytes.
Ref searchNumber(Machine& m, Obj* args, const NumberSearch& ns) {
  const Text name(ns.name);
  // The composed messages are temporaries that live until this call returns. Putting the Checks in
  // a variable first would leave its pointers dangling.
  Obj* b = checkBlob(m, args,
                     {(u"Опущены аргументы у " + name).c_str(),
                      (u"Число аргументов у " + name + u" должно быть ровно 3").c_str(), 3, 3,
                      (name + u": аргумент, задающий BLOB - не атом").c_str(),
                      (name + u": аргумент, задающий BLOB не является BLOBом").c_str()});
  if (!b) return m.errState;
  // START gets no class check of its own; text that readLong refuses becomes 0 and fails the test
  // below.
  int64_t start = position(m, argAt(args, 1));
  if (start <= 0) return m.fail(name + u": значение аргумента START меньше или равно 0");
  Obj* x = argAt(args, 2);
  if (!(classOf(x) & ns.cls)) return m.fail(name + ns.notClass);
  std::array<uint8_t, 8> image{};
  if (ns.width == 8) {
    // The eight bytes are the double as it lies in memory, so the search needs an exact bit match,
    // not a nearly equal number.
    double v = floatValue(asAtom(x));
    std::memcpy(image.data(), &v, 8);
  } else {
    // The value is rounded to a whole number before the range test. That test is written as a
    // negation so that a NaN, for which each comparison is false, is refused too.
    double v = std::nearbyint(ValText(asAtom(x)->storedName()));
    if (!(v >= ns.lo && v <= ns.hi)) return m.fail(name + ns.outOfRange);
    // Going through a 64-bit integer gives negative values their two's complement bits. -2 with
    // width 2 becomes the bytes FE FF, lowest byte first, as writeLittle stores numbers.
    auto bits = uint32_t(int64_t(v));
    for (int i = 0; i < ns.width; ++i) image[std::size_t(i)] = uint8_t(bits >> (8 * i));
  }
  BlobSlot* s = blobSlot(m, b);
  if (!s) return m.nil;
  return searchResult(m, s->data, start, std::span<const uint8_t>(image.data(), std::size_t(ns.width)));
}

Ref bloFint(Machine& m, Obj* args) {
  return searchNumber(m, args,
                      {u"bloFint", Cls::Fixed, u": аргумент SEARCH не имеет тип FIXED", 2, -32768, 32767,
                       u": значение аргумента SEARCH вне допустимого диапазона"});
}
Ref bloFbyt(Machine& m, Obj* args) {
  return searchNumber(m, args,
                      {u"bloFbyt", Cls::Fixed, u": аргумент SEARCH не имеет тип FIXED", 1, 0, 255,
                       u": значение аргумента BYTE вне допустимого диапазона"});
}
Ref bloFlng(Machine& m, Obj* args) {
  return searchNumber(m, args,
                      {u"bloFlng", Cls::Fixed, u": аргумент SEARCH не имеет тип FIXED", 4, -2147483648.0,
                       2147483647.0, u": значение аргумента SEARCH вне допустимого диапазона"});
}
Ref bloFflo(Machine& m, Obj* args) {
  // The range and its message stay unused here because width 8 takes the branch for doubles.
  return searchNumber(m, args, {u"bloFflo", Cls::Float, u": аргумент SEARCH не имеет тип FLOAT", 8, 0, 0, u""});
}

Ref bloFblo(Machine& m, Obj* args) {
  Obj* b = checkBlob(m, args,
                     {u"Опущены аргументы у blofblo", u"Число аргументов у blofblo должно быть ровно 3", 3, 3,
                      u"blofblo: аргумент, задающий 1-й BLOB - не атом",
                      u"blofblo: аргумент, задающий 1-й BLOB не является BLOBом"});
  if (!b) return m.errState;
  int64_t start = position(m, argAt(args, 1));
  if (start <= 0) return m.fail(u"blofblo: значение аргумента START меньше или равно 0");
  Obj* b2 = argAt(args, 2);
  if (!isBlob(b2)) return m.fail(u"blofblo: аргумент SEARCH не имеет тип BLOB");
  BlobSlot* s = blobSlot(m, b);
  BlobSlot* s2 = blobSlot(m, b2);
  if (!s || !s2) return m.nil;
  // The second BLOB's bytes are searched for in place, without a copy. An empty second BLOB is
  // found at START when that position exists.
  return searchResult(m, s->data, start, s2->data.span());
}

// ---- BLOREPLACE and BLOCOPY ----

// The next occurrence of `what` in [at, end), nullptr when there is none.
const uint8_t* nextHit(const uint8_t* at, const uint8_t* end, std::span<const uint8_t> what) {
  // An empty pattern must end the search here: memmem would find it at `at` again and again, and
  // the loops in replaced would not advance. An empty SEARCH thus replaces nothing.
  if (what.empty() || at >= end) return nullptr;
  return static_cast<const uint8_t*>(memmem(at, std::size_t(end - at), what.data(), what.size()));
}

// The output buffer is complete only after Done. The other results tell the caller which failure
// to report and that the BLOB must keep its bytes.
enum class Replaced { Done, TooLong, NoMemory, Stopped };

// A long walk over a BLOB's bytes polls Break and the time limit. Events
// may run at a poll, so the walk goes on only while the BLOB still holds
// the very buffer it began with.
class BlobWalk {
 public:
  // The buffer's address and length are kept only for comparison. The walk never reads through
  // this pointer.
  BlobWalk(Machine& m, const Obj* blob, const Bytes& d) : m_(m), blob_(blob), data_(d.data()), size_(d.size()) {}
  // Whether the walk must stop: broken off, out of time, or the BLOB changed.
  bool stopped() {
    // Most calls should end here, so stopped can be asked after each hit without a table scan.
    if (!m_.pollDue()) return false;
    if (m_.interrupted()) return true;
    // The lookup follows the poll because an event run there may have destroyed, resized or
    // recreated the BLOB. Until this returns false, the old pointers into the buffer must not be
    // read.
    const BlobSlot* s = blobSlot(m_, blob_);
    return !s || s->data.data() != data_ || s->data.size() != size_;
  }

 private:
  Machine& m_;
  const Obj* blob_;
  const uint8_t* data_;
  std::size_t size_;
};

// The bytes from `start` on with every occurrence of `what` replaced, found
// left to right without overlap. The new length is counted before anything
// is allocated; the second pass writes no further than that length, even
// if an event changed the bytes in place between the passes.
Replaced replaced(const Bytes& d, int64_t start, std::span<const uint8_t> what, std::span<const uint8_t> with,
                  BlobWalk& walk, Bytes& out) {
  // A start beyond the end is drawn back to the end, which leaves no bytes to copy and gives an
  // empty result.
  const uint8_t* from = d.data() + std::min<int64_t>(start - 1, int64_t(d.size()));
  const uint8_t* end = d.data() + d.size();
  uint64_t hits = 0;
  // The search resumes behind each hit, so hits do not overlap: "aa" occurs once in "aaa".
  for (const uint8_t* h = nextHit(from, end, what); h; h = nextHit(h + what.size(), end, what)) {
    ++hits;
    if (walk.stopped()) return Replaced::Stopped;
  }
  // With 10 bytes, 3 hits, a pattern of 2 and a replacement of 4 this is 10 - 6 + 12 = 16.
  // Subtracting first cannot go below zero because the hits are disjoint parts of the range.
  const uint64_t size = uint64_t(end - from) - hits * what.size() + hits * with.size();
  if (size > uint64_t(MaxBlobLength)) return Replaced::TooLong;
  if (!out.zeroed(std::size_t(size))) return Replaced::NoMemory;
  uint8_t* w = out.data();
  const uint8_t* const outEnd = w + size;
  const uint8_t* p = from;
  for (const uint8_t* h = nextHit(p, end, what); h; h = nextHit(p, end, what)) {
    // The poll is evaluated first, so nothing is read from a buffer that an event has replaced.
    // The room test then counts the untouched bytes before the hit together with the replacement.
    if (walk.stopped() || std::size_t(h - p) + with.size() > std::size_t(outEnd - w)) return Replaced::Stopped;
    w = std::copy(p, h, w);
    w = std::copy(with.begin(), with.end(), w);
    // The scan goes on in the source behind the hit, so text just inserted is never searched
    // again.
    p = h + what.size();
  }
  // The rest of the source must fill the output exactly. A difference means that the bytes changed
  // between the passes, and the half-valid result is dropped.
  if (end - p != outEnd - w) return Replaced::Stopped;
  std::copy(p, end, w);
  return Replaced::Done;
}

Ref replaceInBlob(Machine& m, Obj* args) {
  Obj* b = checkBlob(m, args,
                     {u"Опущены аргументы у bloReplace", u"Число аргументов у bloReplace должно быть 3 или 4", 3, 4,
                      u"bloReplace: аргумент, задающий BLOB - не атом",
                      u"bloReplace: аргумент, задающий BLOB не является BLOBом"});
  if (!b) return m.errState;
  const int n = ArgCount(m, args);
  Obj* second = argAt(args, 1);
  Obj* search = second;
  Obj* repl = argAt(args, 2);
  int64_t start = 1;
  // As in bloFstr, a FIXED second argument is START and moves SEARCH and REPLACEMENT one place to
  // the right. Then four arguments are required, otherwise three.
  if (isFixed(second)) {
    start = position(m, second);
    if (start <= 0) return m.fail(u"bloReplace: значение аргумента START меньше или равно 0");
    if (n == 3) return m.fail(u"bloReplace: опущен аргумент REPLACEMENT");
    search = argAt(args, 2);
    repl = argAt(args, 3);
    if (!isString(search)) return m.fail(u"bloReplace: аргумент SEARCH не имеет тип STRING");
  } else if (isString(second)) {
    if (n == 4) return m.fail(u"bloReplace: лишний аргумент");
  } else {
    return m.fail(u"bloReplace: аргумент SEARCH не имеет тип STRING");
  }
  if (!isString(repl)) return m.fail(u"bloReplace: аргумент REPLACEMENT не имеет тип STRING");
  BlobSlot* s = blobSlot(m, b);
  if (!s) return m.nil;
  Bytes out;
  // The walk has to record the buffer before replaced begins, since its later comparisons are
  // against this state.
  BlobWalk walk(m, b, s->data);
  switch (replaced(s->data, start, bytesOf(utf8Of(search)), bytesOf(utf8Of(repl)), walk, out)) {
    case Replaced::TooLong: return m.fail(u"bloReplace: недопустимый размер BLOB");
    case Replaced::NoMemory: return outOfMemory(m, u"bloReplace");
    // Broken off, or an event changed the BLOB meanwhile: it keeps what it holds.
    case Replaced::Stopped: return m.brkFlag ? m.stateAtom() : Ref(m.nil);
    case Replaced::Done: break;
  }
  // Events may have run during the walk, so the slot is looked up again. Done implies that the
  // last poll still found it with the same buffer.
  s = blobSlot(m, b);
  const bool resized = out.size() != s->data.size();
  // The new bytes replace the whole BLOB. What stood before START is not part of them and is gone
  // afterwards.
  s->data = std::move(out);
  Atom* a = asAtom(b);
  // In the list made by bloCreate this is the cell after Size, holding the number. It is checked
  // before use because the property list may have been changed since, and then it is left alone.
  Obj* sizeCell = rest(a->plist);
  if (resized && sizeCell && sizeCell->isPair()) assignCar(asPair(sizeCell), MakeFixed(m, int64_t(s->data.size())));
  return m.t;
}

Ref copyBlob(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Опущены аргументы у bloCopy");
  const int n = ArgCount(m, args);
  if (n < 2 || n > 5) return m.fail(u"Число аргументов у bloCopy должно быть от двух до пяти");
  Obj* src = argAt(args, 0);
  Obj* dst = argAt(args, 1);
  if (!isAtomArg(src)) return m.fail(u"bloCopy: первый аргумент - не атом");
  if (!isBlob(src)) return m.fail(u"bloCopy: первый аргумент - не BLOB");
  if (!isAtomArg(dst)) return m.fail(u"bloCopy: второй аргумент - не атом");
  if (!isBlob(dst)) return m.fail(u"bloCopy: второй аргумент - не BLOB");
  if (n > 2 && !isFixed(argAt(args, 2))) return m.fail(u"bloCopy: третий аргумент (Src) не типа FIXED");
  if (n > 3 && !isFixed(argAt(args, 3))) return m.fail(u"bloCopy: четвертый аргумент (Dest) не типа FIXED");
  if (n > 4 && !isFixed(argAt(args, 4))) return m.fail(u"bloCopy: пятый аргумент (Siz) не типа FIXED");
  BlobSlot* from = blobSlot(m, src);
  BlobSlot* to = blobSlot(m, dst);
  if (!from || !to) return m.nil;
  const auto srcLen = int64_t(from->data.size()), dstLen = int64_t(to->data.size());
  // Omitted positions mean the first byte. A number that cannot be read becomes 0 and is refused
  // below together with zero and negative ones.
  int64_t srcPos = n > 2 ? position(m, argAt(args, 2)) : 1;
  int64_t dstPos = n > 3 ? position(m, argAt(args, 3)) : 1;
  int64_t size = n > 4 ? position(m, argAt(args, 4)) : srcLen;
  // An empty source ends here too when Siz is omitted, because its length 0 becomes the size.
  if (srcPos < 1 || dstPos < 1 || size < 1) return m.fail(u"bloCopy: один из числовых аргументов неположителен");
  if (srcPos > srcLen) return m.fail(u"bloCopy: параметр SRC выходит за пределы источника");
  if (dstPos > dstLen) return m.fail(u"bloCopy: параметр DEST выходит за пределы приемника");
  // The last byte of the region is start + size - 1: from position 4, five bytes end at 8, so a
  // BLOB of 8 bytes is just long enough. All limits are checked before a byte moves.
  if (srcPos + size - 1 > srcLen) return m.fail(u"bloCopy: область копии выходит за пределы источника");
  if (dstPos + size - 1 > dstLen) return m.fail(u"bloCopy: область копии выходит за пределы приемника");
  // Source and destination may be the same BLOB with overlapping regions, which memcpy does not
  // allow.
  std::memmove(to->data.data() + (dstPos - 1), from->data.data() + (srcPos - 1), std::size_t(size));
  return m.t;
}

// ---- conversions at a byte position ----

// Whether the conversion's field holds one of the sizes allowed (a bit
// mask of sizes); the field itself must fit.
bool fieldFits(const Bytes& d, int64_t start, int64_t size, unsigned sizes) {
  // Bit n of the mask permits size n. Sizes 1, 2 and 4 make the mask 22: shifted by 2 it is 5, an
  // odd number, so 2 is allowed; shifted by 3 it is 2, so 3 is not. The limit of 32 keeps the
  // shift defined.
  return size >= 0 && size < 32 && (sizes >> size & 1u) && fits(d, start, size);
}

uint32_t readLittle(const uint8_t* p, int n) {
  uint32_t v = 0;
  // Starts with the highest byte, which is stored last: 34 12 gives 0x1234. Working byte by byte
  // makes the result independent of the processor's byte order and of alignment; n may be at most
  // 4.
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
uint32_t readBig(const uint8_t* p, int n) {
  uint32_t v = 0;
  // The first byte is the most significant: 12 34 gives 0x1234. The bit-string conversions use
  // this order and the integer conversions the other.
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}
void writeLittle(uint8_t* p, int n, uint32_t v) {
  // Bits above the n bytes are dropped, so the caller has to check the range beforehand.
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}
void writeBig(uint8_t* p, int n, uint32_t v) {
  // Fills the field from its last byte backwards, so that the lowest bits end up at the end.
  for (int i = 0; i < n; ++i) p[n - 1 - i] = uint8_t(v >> (8 * i));
}

Ref blobToString(Machine& m, Obj* args) {
  Obj* b = checkBlob(m, args,
                     {u"Опущены аргументы у blo2str", u"Число аргументов у blo2str должно быть равно 3", 3, 3,
                      u"blo2str: первый аргумент - не атом", u"blo2str: первый аргумент - не BLOB"});
  if (!b) return m.errState;
  if (!isFixed(argAt(args, 1))) return m.fail(u"blo2str: второй аргумент не типа FIXED");
  if (!isFixed(argAt(args, 2))) return m.fail(u"blo2str: третий аргумент не типа FIXED");
  BlobSlot* s = blobSlot(m, b);
  if (!s) return m.nil;
  int64_t start = position(m, argAt(args, 1)), len = position(m, argAt(args, 2));
  // A length of 0 is refused although fits would accept it.
  if (len <= 0 || !fits(s->data, start, len)) return m.fail(u"blo2str: ошибочные значения аргументов");
  // Four bytes a character at most: a longer field's first bytes already
  // make a text too long for a string.
  Text text = bytesToText(field(s->data, start, std::min<int64_t>(len, 4 * (MaxStringLength + 2))));
  for (char16_t& c : text) {
    // Control codes up to 30 become blanks, except the tab. The double quote becomes code 3, and
    // since the branches exclude each other that 3 is not blanked in turn.
    if (c <= 30 && c != 9) c = u' ';
    else if (c == u'"') c = 3;
  }
  return stringResult(m, u"blo2str", text);
}

Ref stringToBlob(Machine& m, Obj* args) {
  Obj* b = checkBlob(m, args,
                     {u"str2blo: опущены аргументы", u"Число аргументов у str2blo должно быть равно 3", 3, 3,
                      u"str2blo: первый аргумент - не атом", u"str2blo: первый аргумент - не BLOB"});
  if (!b) return m.errState;
  if (!isFixed(argAt(args, 2))) return m.fail(u"str2blo: третий аргумент не типа FIXED");
  if (!isString(argAt(args, 1))) return m.fail(u"str2blo: второй аргумент не типа STRING");
  BlobSlot* s = blobSlot(m, b);
  if (!s) return m.nil;
  // The room needed is counted in UTF-8 bytes, not characters: one Cyrillic letter takes two.
  std::string bytes = utf8Of(argAt(args, 1));
  int64_t start = position(m, argAt(args, 2));
  // The text must lie wholly inside the BLOB, which is never lengthened here; nothing is written
  // when it does not fit.
  if (bytes.empty() || !fits(s->data, start, int64_t(bytes.size())))
    return m.fail(u"str2blo: ошибочные значения аргументов");
  std::memcpy(s->data.data() + (start - 1), bytes.data(), bytes.size());
  return m.t;
}

// What the integer, bit-string and float conversions share: the common
// checks, the classes of the arguments after the BLOB, and the field.
struct Conversion {
  const char16_t* name;  // the builtin's name in its messages
  // The list of class checks below refers to an array that lives as long as the call it is written
  // in. Build a Conversion inside the call to conversionField and do not store it.
  Checks checks;
  // The classes of arguments 2.. in the order they are checked, with their messages.
  std::initializer_list<std::pair<int, const char16_t*>> classChecks;
  // Besides naming a class, a non-zero value tells conversionField that start and size stand one
  // place further right.
  uint32_t valueClass;  // the class of the value argument (argument 2 of the writers), 0 for readers
  unsigned sizes;       // the sizes allowed, a bit mask
};

// `at` points into the slot's own buffer, so a write through it changes the BLOB directly. It is
// valid until that buffer is replaced.
struct Field {
  BlobSlot* slot = nullptr;
  uint8_t* at = nullptr;
  int size = 0;
};

// The checks and the field of a conversion (blob [value] start size); the
// result is ERRSTATE after failing, NIL for a BLOB without a slot, else
// nothing and the field.
std::optional<Ref> conversionField(Machine& m, Obj* args, const Conversion& c, Field& f) {
  Obj* b = checkBlob(m, args, c.checks);
  if (!b) return Ref(m.errState);
  for (auto [n, message] : c.classChecks) {
    // Index 0 is the BLOB, so index 1 is the writers' value or the readers' start. Positions and
    // sizes must be FIXED.
    uint32_t need = n == 1 && c.valueClass ? c.valueClass : Cls::Fixed;
    if (!(classOf(argAt(args, n)) & need)) return Ref(m.fail(message));
  }
  f.slot = blobSlot(m, b);
  if (!f.slot) return Ref(m.nil);
  // Readers are called as (blob start size) and writers as (blob value start size).
  const int first = c.valueClass ? 2 : 1;
  int64_t start = position(m, argAt(args, first)), size = position(m, argAt(args, first + 1));
  if (!fieldFits(f.slot->data, start, size, c.sizes))
    return Ref(m.fail(Text(c.name) + u": ошибочные значения аргументов"));
  f.at = f.slot->data.data() + (start - 1);
  f.size = int(size);
  // No value means that the caller should go on with the field; a value is the finished result and
  // is returned unchanged.
  return std::nullopt;
}

constexpr unsigned Sizes124 = 1u << 1 | 1u << 2 | 1u << 4, Sizes1to4 = 0x1E, Sizes48 = 1u << 4 | 1u << 8;

Ref blobToFixed(Machine& m, Obj* args) {
  Field f;
  // A reply from conversionField ends the builtin at once; below this statement the field has been
  // checked for size and bounds.
  if (auto r = conversionField(
          m, args,
          {u"blo2fix",
           {u"Опущены аргументы у blo2Fix", u"Число аргументов у blo2fix должно быть равно 3", 3, 3,
            u"blo2fix: первый аргумент - не атом", u"blo2fix: первый аргумент - не BLOB"},
           {{1, u"blo2fix: второй аргумент не типа FIXED"}, {2, u"blo2fix: третий аргумент не типа FIXED"}},
           0, Sizes124},
          f))
    return *r;
  uint32_t v = readLittle(f.at, f.size);
  // One byte is unsigned while two and four bytes are signed: FF gives 255, but FF FF gives -1.
  if (f.size == 1) return MakeFixed(m, v);
  if (f.size == 2) return MakeFixed(m, int16_t(v));
  return MakeFixed(m, int32_t(v));
}

Ref fixedToBlob(Machine& m, Obj* args) {
  Field f;
  if (auto r = conversionField(
          m, args,
          {u"fix2blo",
           {u"fix2blo: опущены аргументы", u"fix2blo: число аргументов должно быть равно 4", 4, 4,
            u"fix2blo: первый аргумент - не атом", u"fix2blo: первый аргумент - не BLOB"},
           {{1, u"fix2blo: второй аргумент не типа FIXED"},
            {2, u"fix2blo: третий аргумент не типа FIXED"},
            {3, u"fix2blo: четвертый аргумент не типа FIXED"}},
           Cls::Fixed, Sizes124},
          f))
    return *r;
  Obj* n = argAt(args, 1);
  // The reader is chosen by the field's size, so two bytes take -32768 to 32767. A single byte
  // needs the further test for 0 to 255, which matches the way blobToFixed reads it back.
  std::optional<int32_t> v = f.size == 4 ? readLong(m, n) : readShort(m, n);
  if (!v || (f.size == 1 && (*v < 0 || *v > 255)))
    return m.fail(u"fix2blo: значение 2-го аргумента вне диапазона, заданного 4-м аргументом");
  writeLittle(f.at, f.size, uint32_t(*v));
  return m.t;
}

Ref blobToBits(Machine& m, Obj* args) {
  Field f;
  if (auto r = conversionField(
          m, args,
          {u"blo2bit",
           {u"Опущены аргументы у blo2bit", u"Число аргументов у blo2bit должно быть равно 3", 3, 3,
            u"blo2bit: первый аргумент - не атом", u"blo2bit: первый аргумент - не BLOB"},
           {{1, u"blo2bit: второй аргумент не типа FIXED"}, {2, u"blo2bit: третий аргумент не типа FIXED"}},
           0, Sizes1to4},
          f))
    return *r;
  uint32_t v = readBig(f.at, f.size);
  // A two-byte field is sign-extended to 32 bits: 80 01 gives 0xFFFF8001. The other sizes are not,
  // so the single byte 80 stays 0x80.
  if (f.size == 2) v = uint32_t(int32_t(int16_t(v)));
  return bitsResult(m, v);
}

Ref bitsToBlob(Machine& m, Obj* args) {
  Field f;
  if (auto r = conversionField(
          m, args,
          {u"bit2blo",
           {u"bit2blo: опущены аргументы", u"bit2blo: число аргументов должно быть равно 4", 4, 4,
            u"bit2blo: первый аргумент - не атом", u"bit2blo: первый аргумент - не BLOB"},
           {{1, u"bit2blo: второй аргумент не типа BITS"},
            {2, u"bit2blo: третий аргумент не типа FIXED"},
            {3, u"bit2blo: четвертый аргумент не типа FIXED"}},
           Cls::Bits, Sizes1to4},
          f))
    return *r;
  Obj* bits = argAt(args, 1);
  // Up to two bytes go through the 16-bit reader. Three bytes take a 32-bit value, of which
  // writeBig stores the low 24 bits: 0x12345678 leaves 34 56 78.
  std::optional<int32_t> v = f.size <= 2 ? readShort(m, bits) : readLong(m, bits);
  if (!v || (f.size == 1 && (*v < 0 || *v > 255))) return m.fail(u"bit2blo: ошибочные значения аргументов");
  writeBig(f.at, f.size, uint32_t(*v));
  return m.t;
}

Ref blobToFloat(Machine& m, Obj* args) {
  Field f;
  if (auto r = conversionField(
          m, args,
          {u"blo2flo",
           {u"Опущены аргументы у blo2flo", u"Число аргументов у blo2flo должно быть равно 3", 3, 3,
            u"blo2flo: первый аргумент - не атом", u"blo2flo: первый аргумент - не BLOB"},
           {{1, u"blo2flo: второй аргумент не типа FIXED"}, {2, u"blo2flo: третий аргумент не типа FIXED"}},
           0, Sizes48},
          f))
    return *r;
  double v;
  if (f.size == 8) {
    // memcpy is used because the field can start at any byte and need not be aligned for a double.
    std::memcpy(&v, f.at, 8);
  } else {
    // A single keeps seven decimal places, as its fixed-point text gives them.
    float single;
    std::memcpy(&single, f.at, 4);
    // The largest single has 39 digits before the point; with the sign, the point and seven
    // decimals it stays well below 64 characters.
    char buf[64];
    // The detour through text removes the tail that widening would show: the single nearest 0.1
    // widens to 0.10000000149..., prints as "0.1000000" and reads back as the double 0.1. Values
    // that round to zero at seven places become 0. Infinities and NaN skip the text.
    std::snprintf(buf, sizeof buf, "%.7f", double(single));
    v = std::isfinite(single) ? std::strtod(buf, nullptr) : double(single);
  }
  return floatResult(m, u"blo2flo", v);
}

Ref floatToBlob(Machine& m, Obj* args) {
  Field f;
  if (auto r = conversionField(
          m, args,
          {u"flo2blo",
           {u"flo2blo: опущены аргументы", u"flo2blo: число аргументов должно быть равно 4", 4, 4,
            u"flo2blo: первый аргумент - не атом", u"flo2blo: первый аргумент - не BLOB"},
           {{1, u"flo2blo: второй аргумент не типа FLOAT"},
            {2, u"flo2blo: третий аргумент не типа FIXED"},
            {3, u"flo2blo: четвертый аргумент не типа FIXED"}},
           Cls::Float, Sizes48},
          f))
    return *r;
  // The number is converted from the atom's text, straight to the width wanted: a single is not
  // first rounded to a double here.
  const Text& name = asAtom(argAt(args, 1))->storedName();
  if (f.size == 8) {
    double v = StrToDbl(m, name);
    std::memcpy(f.at, &v, 8);
  } else {
    float v = StrToSng(m, name);
    std::memcpy(f.at, &v, 4);
  }
  return m.t;
}

// ---- BLODUMP* ----

// A listing holds at most this many bytes (about 43 MB of text): a larger
// one would take more memory than one evaluation may.
constexpr int64_t MaxDumpBytes = 4 << 20;

// The character column of a listing, one column a byte. A character stands
// in the column of its first byte and the columns of its other bytes are
// blank; bytes below 31 and the pieces of a cut letter show as ".". A
// character beyond U+FFFF takes two columns, or shows as U+FFFD at the end
// of a line.
Text characterColumn(std::string_view bytes) {
  // The column starts as blanks and keeps one place a byte, so listing can use the same index for
  // a byte and its character.
  Text column(bytes.size(), u' ');
  ByteChars chars(bytes);
  std::size_t at = 0;
  for (ByteChar c; chars.next(c); at += c.length) {
    if (c.code == ByteChars::CutLetter) {
      // Each byte of a cut letter gets its own dot, unlike a whole letter, whose later bytes stay
      // blank.
      std::fill_n(column.begin() + std::ptrdiff_t(at), c.length, u'.');
    } else if (c.code < 0x10000) {
      column[at] = c.code < 31 ? u'.' : char16_t(c.code);
    } else if (at % 16 == 15) {
      // The two halves of a surrogate pair would fall on different lines here, so a single
      // replacement character stands in.
      column[at] = kReplacementChar;
    } else {
      // Two places are exchanged for the two UTF-16 units of the character, so the column keeps
      // its length. Such a character has four bytes, so the second place belongs to it as well.
      column.replace(at, 2, fromUtf8(bytes.substr(at, c.length)));
    }
  }
  return column;
}

// A listing line's template with its offset in front: eight digits at
// least, more when the offset needs them (the line then grows). The
// server's lines have no closing "|".
Text listingLine(int64_t offset, bool closed) {
  char digits[24];
  // The width is a minimum: 17 prints as "00000017", and an offset of nine digits prints whole.
  // The buffer holds any 64-bit number.
  int n = std::snprintf(digits, sizeof digits, "%08lld", static_cast<long long>(offset));
  Text line = ascii(std::string_view(digits, std::size_t(n)));
  line += u" |                         |                         |                 ";
  if (closed) line += u" |";
  return line;
}

// A line break, then sixteen bytes a line, each line ended by a break; the
// line in progress after the last byte is added too.
Text listing(std::string_view bytes, int64_t from, bool closed) {
  static constexpr char16_t hex[] = u"0123456789ABCDEF";
  const Text column = characterColumn(bytes);
  Text out = u"\n";
  out.reserve((bytes.size() / 16 + 1) * 86);
  Text line = listingLine(from, closed);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    // Without the closing bar a line is 79 characters long, with it 81, when the offset has eight
    // digits. The surplus in the line's size is how far the other columns have shifted.
    const std::size_t col = i % 16, base = line.size() - (closed ? 81 : 79);  // the offset's extra digits
    // Two groups of eight bytes, three places a byte, are separated by a bar. Byte 9 of a line
    // goes to 37 + 3 = 40, so 0x4F puts "4" at 40 and "F" at 41, and its character stands at 63 +
    // 9 = 72.
    const std::size_t at = base + (col < 8 ? 11 + 3 * col : 37 + 3 * (col - 8));
    line[at] = hex[byte >> 4];
    line[at + 1] = hex[byte & 15];
    line[base + 63 + col] = column[i];
    if (col == 15) {
      out += line;
      out += u'\n';
      // Offsets are BLOB positions, counted from 1: a dump from 1 starts its second line at 17.
      line = listingLine(from + int64_t(i) + 1, closed);
    }
  }
  // After a multiple of sixteen bytes this line is an empty template: a dump of 16 bytes from 1
  // ends with a line that has offset 17 and no bytes.
  out += line;
  out += u'\n';
  return out;
}

Ref dumpBlob(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Опущены аргументы у bloDump");
  const int n = ArgCount(m, args);
  if (n > 3) return m.fail(u"Число аргументов у bloDump должно быть не больше 3");
  // A File atom in first place selects (file blob from); otherwise the form is (blob from size).
  // The file form takes no size and runs to the end of the BLOB.
  Obj* file = classOf(first(args)) & Cls::File ? first(args) : nullptr;
  Obj* blob = file ? argAt(args, 1) : argAt(args, 0);
  Obj* from = file ? (n == 3 ? argAt(args, 2) : nullptr) : argAt(args, 1);
  Obj* size = file ? nullptr : argAt(args, 2);
  if ((file && n == 1) || !isAtomArg(blob)) return m.fail(u"bloDump: аргумент, задающий BLOB - не атом");
  if (!isBlob(blob)) return m.fail(u"bloDump: аргумент, задающий BLOB не является BLOBом");
  if (m.isNil(from)) from = MakeFixed(m, 1);
  // 0 stands for "to the end", so omitting the size and writing 0 mean the same.
  if (m.isNil(size)) size = MakeFixed(m, 0);
  if (!isFixed(from)) return m.fail(u"bloDump: аргумент FROM не типа FIXED");
  if (!isFixed(size)) return m.fail(u"bloDump: аргумент SIZE не типа FIXED");
  FileOutputs* out = file ? fileOutputs(m) : nullptr;
  if (file && !(out && out->openForOutput(asAtom(file)->storedName())))
    return m.fail(u"bloDump: выходной файл должен быть открыт в режиме OUTPUT/APPEND");
  BlobSlot* s = blobSlot(m, blob);
  if (!s) return m.nil;
  const auto length = int64_t(s->data.size());
  int64_t start = position(m, from);
  std::optional<int32_t> count = readLong(m, size);
  if (!count) return m.fail(u"bloDump: ошибочные значения аргументов");
  // From position 4 of a 10-byte BLOB a count of 0 becomes 10 + 1 - 4 = 7 bytes. A start beyond
  // the end makes this zero or less and is refused below, as is any dump of an empty BLOB.
  int64_t bytes = *count == 0 ? length + 1 - start : *count;
  if (start <= 0 || bytes <= 0 || start + bytes - 1 > length) return m.fail(u"bloDump: ошибочные значения аргументов");
  // The limit is tested before the text is built, since the listing takes several times the memory
  // of the bytes.
  if (bytes > MaxDumpBytes) return outOfMemory(m, u"bloDump");
  const bool server = m.program == Server;
  Text text = listing(field(s->data, start, bytes), start, !server);
  // A file gets the listing now, so that a failed write is this call's.
  if (out && !out->writeLineNow(asAtom(file)->storedName(), text))
    return m.fail(u"bloDump: ошибка при записи. Код=" + decimalText(failureNumber(errno)));
  // The listing is left as pending output even when it has already gone to a file.
  m.pendingOutput = std::move(text);
  // On the server a listing without a file joins the response text at once, and the exchange
  // empties the pending output so that it does not hold the same text as well.
  if (server && !out) m.respText += std::exchange(m.pendingOutput, Text());
  return m.t;
}

// The table binds this wrapper and those below it, not the workers above. Each passes two
// spellings of its name and its worker to withDumpNames; the argument checks stay in the worker.
Ref bloFill(Machine& m, Obj* args) { return withDumpNames(m, args, u"BLOFILL", u"bloFill", fillBlob); }
Ref bloEQ(Machine& m, Obj* args) { return withDumpNames(m, args, u"BLOEQ", u"bloEQ", blobsEqual); }
Ref bloReplace(Machine& m, Obj* args) { return withDumpNames(m, args, u"BLOREPLACE", u"bloReplace", replaceInBlob); }
Ref bloCopy(Machine& m, Obj* args) { return withDumpNames(m, args, u"BLOCopy", u"bloCopy", copyBlob); }
Ref blo2str(Machine& m, Obj* args) { return withDumpNames(m, args, u"BLO2STR", u"blo2str", blobToString); }
Ref str2blo(Machine& m, Obj* args) { return withDumpNames(m, args, u"STR2BLO", u"str2blo", stringToBlob); }
Ref blo2fix(Machine& m, Obj* args) { return withDumpNames(m, args, u"BLO2FIX", u"blo2fix", blobToFixed); }
Ref fix2blo(Machine& m, Obj* args) { return withDumpNames(m, args, u"FIX2BLO", u"fix2blo", fixedToBlob); }
Ref blo2bit(Machine& m, Obj* args) { return withDumpNames(m, args, u"BLO2BIT", u"blo2bit", blobToBits); }
Ref bit2blo(Machine& m, Obj* args) { return withDumpNames(m, args, u"BIT2BLO", u"bit2blo", bitsToBlob); }
Ref blo2flo(Machine& m, Obj* args) { return withDumpNames(m, args, u"BLO2FLO", u"blo2flo", blobToFloat); }
Ref flo2blo(Machine& m, Obj* args) { return withDumpNames(m, args, u"FLO2BLO", u"flo2blo", floatToBlob); }
Ref bloDump(Machine& m, Obj* args) { return withDumpNames(m, args, u"BLODUMP", u"bloDump", dumpBlob); }

// A third text appears in the rows whose function does its work directly. The rows without one
// lead to the wrappers, which supply their names themselves.
const Binding blobsBindings[] = {
    {u"BLOCREATE", bloCreate, u"BLOCREATE"}, {u"BLODESTROY", bloDestroy, u"BLODESTROY"},
    {u"BLOEQ", bloEQ},                       {u"BLOFILL", bloFill},
    {u"BLOFSTR", bloFstr, u"bloFstr"},       {u"BLOFINT", bloFint, u"bloFint"},
    {u"BLOFBYT", bloFbyt, u"bloFbyt"},       {u"BLOFLNG", bloFlng, u"bloFlng"},
    {u"BLOFFLO", bloFflo, u"bloFflo"},       {u"BLOFBLO", bloFblo, u"blofblo"},
    {u"BLOREPLACE", bloReplace},             {u"BLOCOPY", bloCopy},
    {u"BLO2STR", blo2str},                   {u"STR2BLO", str2blo},
    {u"BLO2FIX", blo2fix},                   {u"FIX2BLO", fix2blo},
    {u"BLO2BIT", blo2bit},                   {u"BIT2BLO", bit2blo},
    {u"BLO2FLO", blo2flo},                   {u"FLO2BLO", flo2blo},
    {u"BLODUMP*", bloDump},
};

}  // namespace

// Without extern the const table would be local to this file and could not be linked from
// elsewhere.
extern const std::span<const Binding> blobsTable = blobsBindings;

}  // namespace ql
