#include "core/objlist.h"

#include <algorithm>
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

static uint64_t loadWord(const char16_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Exact names (strings, digit names) hash from a sum of their words of four
// characters, the last one padded with zeros: a polynomial in an odd base,
// which has an inverse. So the sum of a name's leading words comes back
// from the whole name's, and a string that extends another (STRCAT onto a
// long text) hashes only what it adds.
constexpr uint64_t WordBase = 0x9E3779B97F4A7C15ull;
constexpr uint64_t inverseOf(uint64_t odd) {
  uint64_t x = odd;  // right in 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}
constexpr uint64_t WordBaseInverse = inverseOf(WordBase);
static_assert(WordBase * WordBaseInverse == 1);
constexpr uint64_t WordBase2 = WordBase * WordBase, WordBase3 = WordBase2 * WordBase,
                   WordBase4 = WordBase3 * WordBase;

static uint64_t sumWords(uint64_t sum, const char16_t* p, std::size_t n) {
  // Four words a step: the chain waits on one multiply per 32 bytes.
  for (; n >= 16; p += 16, n -= 16)
    sum = sum * WordBase4 + loadWord(p) * WordBase3 + loadWord(p + 4) * WordBase2 +
          loadWord(p + 8) * WordBase + loadWord(p + 12);
  for (; n >= 4; p += 4, n -= 4) sum = sum * WordBase + loadWord(p);
  if (n == 0) return sum;
  uint64_t last = 0;
  std::memcpy(&last, p, n * sizeof(char16_t));
  return sum * WordBase + last;
}

static uint64_t exactSum(TextView k) { return sumWords(0, k.data(), k.size()); }

// The sum of `name`, which begins with all of `lead` but its last character:
// the whole words before that character are shared, so their sum is the
// lead's with its last word taken off.
static uint64_t extendedSum(TextView lead, uint64_t leadSum, TextView name) {
  const std::size_t shared = (lead.size() - 1) / 4 * 4;
  uint64_t last = 0;
  std::memcpy(&last, lead.data() + shared, (lead.size() - shared) * sizeof(char16_t));
  const uint64_t sharedSum = (leadSum - last) * WordBaseInverse;
  return sumWords(sharedSum, name.data() + shared, name.size() - shared);
}

std::size_t ObjList::spreadSum(uint64_t sum, std::size_t length) {
  return std::size_t(mixBits(sum + length * 0xC2B2AE3D27D4EB4Full));
}

// A name of digits that is no indexed value ("007", "-0", 19 digits and
// more) is hashed as text, as digits have no letter case.
std::size_t ObjList::keyHash(TextView k) {
  if (k.empty()) return 0;
  if (isStringKey(k) || isDigitsName(k)) return spreadSum(exactSum(k), k.size());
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
  const NumberIndex::Key key(value);  // mixed once for the lookup and the add
  if (Atom* found = numbers_.find(key)) return loose ? found : fasten(found);
  numbers_.makeRoomForOne();
  Atom* a = make();  // the list keeps this reference
  if (loose) {
    a->loose = true;
    a->refs = 0;
    numbers_.addRecent(key, a);
  } else {
    numbers_.add(key, a);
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
  if (isStringKey(name)) return addExact(name, exactSum(name), cls);
  if (int64_t value; valueOfName(name, value))
    return addValued(value, [&] { return heap_.newAtom(Text(name), cls); });
  return addText(name, keyHash(name), cls);
}

Atom* ObjList::addString(TextView quoted, const Atom* lead) {
  if (lead && lead->numCache == NumCache::TextSum)
    return addExact(quoted, extendedSum(lead->storedName(), lead->num.sum, quoted), Cls::String);
  return addExact(quoted, exactSum(quoted), Cls::String);
}

// A string name, whose new atom keeps the sum of its name.
Atom* ObjList::addExact(TextView name, uint64_t sum, uint32_t cls) {
  const std::size_t before = index_.size();
  Atom* a = addText(name, spreadSum(sum, name.size()), cls);
  if (index_.size() != before) {
    a->num.sum = sum;
    a->numCache = NumCache::TextSum;
  }
  return a;
}

Atom* ObjList::addText(TextView name, std::size_t hash, uint32_t cls) {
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
