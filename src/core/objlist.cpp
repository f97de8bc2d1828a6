#include "core/objlist.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/convert.h"
#include "core/numtext.h"

namespace ql {

static bool isStringKey(TextView k) { return !k.empty() && k[0] == u'"'; }

// Whether a name is decimal digits with an optional minus sign: letter
// case means nothing to it.
static bool isDigitsName(TextView k) {
  std::size_t i = k[0] == u'-' ? 1 : 0;
  return k.size() > i && digitRunEnd(k, i) == k.size();
}

static uint64_t loadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// One lane of the long-text hash: independent lanes keep the multiplier
// busy instead of waiting on one chain.
static uint64_t laneStep(uint64_t lane, uint64_t w) {
  return std::rotl((lane ^ w) * 0x9E3779B97F4A7C15ull, 31);
}

// A string's exact text, four words at a time on long texts: strings grow
// long, and a program that builds them interns every step.
static uint64_t hashExact(TextView k) {
  const char* p = reinterpret_cast<const char*>(k.data());
  std::size_t n = k.size() * sizeof(char16_t);
  uint64_t h = n * 0x9E3779B97F4A7C15ull;
  if (n >= 32) {
    uint64_t a = h, b = h ^ 0xC2B2AE3D27D4EB4Full, c = h + 0x165667B19E3779F9ull, d = ~h;
    for (; n >= 32; p += 32, n -= 32) {
      a = laneStep(a, loadWord(p));
      b = laneStep(b, loadWord(p + 8));
      c = laneStep(c, loadWord(p + 16));
      d = laneStep(d, loadWord(p + 24));
    }
    h = mixBits(a) ^ std::rotl(mixBits(b), 17) ^ std::rotl(mixBits(c), 34) ^ std::rotl(mixBits(d), 51);
  }
  for (; n >= 8; p += 8, n -= 8) h = mixBits(h ^ loadWord(p));
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  return h ^ w;
}

// A name of digits that is no indexed value ("007", "-0", 19 digits and
// more) is hashed as text, as digits have no letter case.
std::size_t ObjList::keyHash(TextView k) {
  if (k.empty()) return 0;
  if (isStringKey(k) || isDigitsName(k)) return std::size_t(mixBits(hashExact(k)));
  return std::size_t(mixBits(hashIgnoreCase(k)));
}

// The value of a canonical integer name of 18 digits at most; false for
// every other name, which the text index keeps.
bool ObjList::valueOfName(TextView k, int64_t& value) {
  const std::size_t sign = !k.empty() && k[0] == u'-' ? 1 : 0;
  const std::size_t digits = k.size() - sign;
  if (digits == 0 || digits > 18 || (k[sign] == u'0' && (digits > 1 || sign))) return false;
  if (digitRunEnd(k, sign) != k.size()) return false;
  const auto magnitude = int64_t(shortDigitsMagnitude(k));
  value = sign ? -magnitude : magnitude;
  return true;
}

bool ObjList::keyEqual(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  // Found names are mostly spelt alike: one memory compare settles them.
  if (std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0) return true;
  return !isStringKey(a) && !isStringKey(b) && equalsIgnoreCase(a, b);
}

std::size_t ObjList::slotOf(TextView name, std::size_t hash) const {
  return index_.probe(hash, [&](const Slot& s) {
    return s.nameHash == hash && keyEqual(s.atom->storedName(), name);
  });
}

// A loose atom found by any way but addLooseNumber: the list holds it from
// now on, so a pointer handed out stays good as long as the list keeps it.
Atom* ObjList::fasten(Atom* a) {
  if (a->loose) {
    a->loose = false;
    retain(a);
  }
  return a;
}

void ObjList::append(Atom* a) {
  if (walks_ == 0 && holes_ > 64 && holes_ * 2 > order_.size()) compact();
  a->listPos = uint32_t(order_.size());
  order_.push_back(a);
}

void ObjList::leaveOrder(Atom* a) {
  order_[a->listPos] = nullptr;
  ++holes_;
}

template <class Make>
Atom* ObjList::addValued(int64_t value, Make make, bool loose) {
  if (Atom* found = numbers_.find(value)) return loose ? found : fasten(found);
  numbers_.makeRoomForOne();
  Atom* a = make();  // the list keeps this reference
  if (loose) {
    a->loose = true;
    a->refs = 0;
    numbers_.addRecent(value, a);
  } else {
    numbers_.add(value, a);
  }
  append(a);
  return a;
}

Atom* ObjList::addNumber(int64_t value) {
  return addValued(value, [&] { return heap_.newNumberAtom(value); });
}

Ref ObjList::addLooseNumber(int64_t value) {
  return addValued(value, [&] { return heap_.newNumberAtom(value); }, true);
}

bool ObjList::keepsUnreferenced(Atom* a) {
  a->loose = false;
  if (a->value || a->plist || (a->tag & Tag::Dynamic) || a->cls != Cls::Fixed) {
    a->refs = 1;
    return true;
  }
  // A loose atom always carries its value: no need to read it from the name.
  numbers_.remove(a->num.i, a);
  leaveOrder(a);
  return false;
}

Atom* ObjList::add(TextView name, uint32_t cls) {
  if (int64_t value; valueOfName(name, value))
    return addValued(value, [&] { return heap_.newAtom(Text(name), cls); });
  std::size_t hash = keyHash(name);
  index_.makeRoomForOne();
  std::size_t i = slotOf(name, hash);
  if (const Slot* s = index_.at(i)) return s->atom;
  Atom* a = heap_.newAtom(Text(name), cls);  // the list keeps this reference
  index_.fill(i, Slot{a, hash});
  append(a);
  return a;
}

Atom* ObjList::find(TextView name) const {
  if (int64_t value; valueOfName(name, value)) {
    Atom* a = numbers_.find(value);
    return a ? fasten(a) : nullptr;
  }
  const Slot* s = index_.at(slotOf(name, keyHash(name)));
  return s ? s->atom : nullptr;
}

// Takes the atom out of its index; false when the index holds another
// atom under its name, or none.
bool ObjList::unindex(Atom* a) {
  if (a->nameDeferred()) return numbers_.remove(a->num.i, a);
  const TextView name = a->storedName();
  if (int64_t value; valueOfName(name, value)) return numbers_.remove(value, a);
  std::size_t i = slotOf(name, keyHash(name));
  const Slot* s = index_.at(i);
  if (!s || s->atom != a) return false;
  index_.erase(i);
  return true;
}

void ObjList::compact() const {
  if (holes_ == 0) return;
  std::size_t kept = 0;
  for (Atom* a : order_)
    if (a) {
      a->listPos = uint32_t(kept);
      order_[kept++] = a;
    }
  order_.resize(kept);
  holes_ = 0;
}

Atom* ObjList::item(std::size_t position) const {
  if (walks_ == 0) compact();
  if (holes_ == 0) return position >= 1 && position <= order_.size() ? fasten(order_[position - 1]) : nullptr;
  for (Atom* a : order_)
    if (a && --position == 0) return fasten(a);
  return nullptr;
}

void ObjList::remove(TextView name) {
  Atom* a = find(name);
  if (!a) return;
  unindex(a);
  leaveOrder(a);
  release(a);
}

void ObjList::removeAll(const std::vector<Atom*>& atoms) {
  if (atoms.empty()) return;
  for (Atom* a : atoms) {
    unindex(a);
    leaveOrder(a);
  }
  // The trim of number atoms can empty most of the text index. The value
  // index keeps its size: the numbers of the next round refill it, and
  // growing it anew would clear its pages again.
  index_.shrinkToFit();
  if (walks_ == 0) compact();
  for (Atom* a : atoms) release(a);
}

void ObjList::clear() {
  std::vector<Atom*> atoms;
  atoms.swap(order_);
  index_.clear();
  numbers_.clear();
  holes_ = 0;
  // Loose atoms are not the list's to release; they go on as plain atoms
  // while something holds them.
  for (Atom*& a : atoms)
    if (a && a->loose) {
      a->loose = false;
      a = nullptr;
    }
  for (Atom* a : atoms) release(a);
}

}  // namespace ql
